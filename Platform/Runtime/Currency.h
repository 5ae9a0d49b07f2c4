// Money: a 64-bit count of ten-thousandths. Stored amounts never pass through
// double; FromDouble is the only door in from floating point.
#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>
#include <compare>
#include <concepts>

class Currency
{
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() noexcept = default;
    // Whole units; any integer type, but never bool or floating point.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Currency(T units) noexcept : FValue(static_cast<qint64>(units) * Scale) {}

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

    constexpr Currency operator-() const noexcept { return FromRaw(-FValue); }
    constexpr Currency operator+() const noexcept { return *this; }
    friend constexpr Currency operator+(Currency a, Currency b) noexcept { return FromRaw(a.FValue + b.FValue); }
    friend constexpr Currency operator-(Currency a, Currency b) noexcept { return FromRaw(a.FValue - b.FValue); }
    // The eight-place product is rounded back to four places half away from
    // zero, as the classic currency multiply did.
    friend Currency operator*(Currency a, Currency b);
    // Quotient rounded half away from zero to four places; EZeroDivide on 0.
    friend Currency operator/(Currency a, Currency b);

    Currency &operator+=(Currency o) noexcept { FValue += o.FValue; return *this; }
    Currency &operator-=(Currency o) noexcept { FValue -= o.FValue; return *this; }
    Currency &operator*=(Currency o) { return *this = *this * o; }
    Currency &operator/=(Currency o) { return *this = *this / o; }

    friend constexpr bool operator==(Currency a, Currency b) noexcept = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) noexcept = default;

private:
    qint64 FValue = 0;
};

Q_DECLARE_METATYPE(Currency)

QVariant CurrencyToVariant(Currency value);
// Currency, integers, doubles (rounded to four places), numeric strings,
// bool (1/0); Null and the empty text give 0. Anything else: EConvertError.
Currency VariantToCurrency(const QVariant &value);
