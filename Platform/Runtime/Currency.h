// Money: a 64-bit count of ten-thousandths. Stored amounts never pass through
// double; FromDouble is the only door in from floating point.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <concepts>
#include <limits>
#include <type_traits>

class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() noexcept = default;
    // Whole units; any integer type, but never bool or floating point.
    // EOverflow beyond the range, as for every sum below.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Currency(T units)
    {
        if constexpr (std::is_unsigned_v<T>) {
            if (units > static_cast<std::make_unsigned_t<qint64>>(std::numeric_limits<qint64>::max() / Scale))
                ThrowOverflow();
        }
        if (__builtin_mul_overflow(static_cast<qint64>(units), Scale, &FValue))
            ThrowOverflow();
    }

    static constexpr Currency FromRaw(qint64 raw) noexcept
    {
        Currency c;
        c.FValue = raw;
        return c;
    }
    // Rounded half away from zero to four places.
    static Currency FromDouble(double value);

    constexpr qint64 Raw() const noexcept { return FValue; }
    double ToDouble() const noexcept { return static_cast<double>(FValue) / Scale; }
    bool IsZero() const noexcept { return FValue == 0; }

    // Half to even at two places: 0.125 -> 0.12, 0.375 -> 0.38.
    Currency RoundToCents() const;
    // Half away from zero at 0..4 places.
    Currency RoundTo(int decimals) const;
    // Drops the places beyond `decimals` (0..4), toward zero.
    Currency Truncate(int decimals) const;

    // Accepts "1234.5678", "-0.0001", "12", ".5", "+3", "1,234.50" (thousands
    // separators), surrounding blanks. More decimals round half away from
    // zero to four.
    static bool TryParse(const QString &text, Currency &value);
    // Like TryParse, throwing EConvertError on bad text.
    static Currency Parse(const QString &text);

    // Shortest exact text: "1234.5678", "-0.0001", "12".
    QString ToString() const;
    // Format masks: sections "positive;negative;zero", '0' digit, '#' optional
    // digit, ',' thousands separators, '.' decimal point, quoted literals and
    // any other character as itself. Rounds half away from zero to the places
    // the mask shows.
    QString FormatFloat(const QString &format) const;

    // Sums, differences and negations that leave the range raise EOverflow:
    // a wrapped amount would be posted as money nobody paid.
    constexpr Currency operator-() const
    {
        if (FValue == std::numeric_limits<qint64>::min())
            ThrowOverflow();
        return FromRaw(-FValue);
    }
    constexpr Currency operator+() const noexcept { return *this; }
    friend constexpr Currency operator+(Currency a, Currency b)
    {
        qint64 sum = 0;
        if (__builtin_add_overflow(a.FValue, b.FValue, &sum))
            ThrowOverflow();
        return FromRaw(sum);
    }
    friend constexpr Currency operator-(Currency a, Currency b)
    {
        qint64 difference = 0;
        if (__builtin_sub_overflow(a.FValue, b.FValue, &difference))
            ThrowOverflow();
        return FromRaw(difference);
    }
    // The eight-place product is rounded back to four places half away from
    // zero, as the classic currency multiply did.
    friend Currency operator*(Currency a, Currency b);
    // Quotient rounded half away from zero to four places; EZeroDivide on 0.
    friend Currency operator/(Currency a, Currency b);

    constexpr Currency &operator+=(Currency o) { return *this = *this + o; }
    constexpr Currency &operator-=(Currency o) { return *this = *this - o; }
    Currency &operator*=(Currency o) { return *this = *this * o; }
    Currency &operator/=(Currency o) { return *this = *this / o; }

    friend constexpr bool operator==(Currency a, Currency b) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) noexcept = default;

private:
    // Raises EOverflow (out of line, so this header needs no exception types).
    [[noreturn]] static void ThrowOverflow();

    qint64 FValue = 0;
};

Q_DECLARE_METATYPE(Currency)

QVariant CurrencyToVariant(Currency value);
// Currency, integers, doubles (rounded to four places), numeric strings,
// bool (1/0); Null and the empty text give 0. Anything else: EConvertError.
Currency VariantToCurrency(const QVariant &value);
