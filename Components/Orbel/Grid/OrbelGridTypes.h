// Small value types shared by the scroll control, the column model, the style
// renders and the grid engine: enumeration sets, the shift state of key and
// mouse input, a font that carries its colour, and the platform's integer
// scaling.
#pragma once

#include "Graphics/OrbelTypes.h"

#include <QFont>
#include <QString>
#include <cmath>
#include <functional>
#include <initializer_list>

class QObject;

using TNotifyEvent = std::function<void(QObject *Sender)>;

// A set of enumeration values, bit n standing for the value of ordinal n.
template <typename E>
class TKEnumSet
{
public:
    constexpr TKEnumSet() = default;
    constexpr TKEnumSet(std::initializer_list<E> Values)
    {
        for (E v : Values)
            FBits |= Bit(v);
    }
    constexpr bool Contains(E Value) const { return (FBits & Bit(Value)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr TKEnumSet &Include(E Value) { FBits |= Bit(Value); return *this; }
    constexpr TKEnumSet &Exclude(E Value) { FBits &= ~Bit(Value); return *this; }
    constexpr TKEnumSet operator+(E Value) const { TKEnumSet s(*this); return s.Include(Value); }
    constexpr TKEnumSet operator-(E Value) const { TKEnumSet s(*this); return s.Exclude(Value); }
    constexpr TKEnumSet operator+(TKEnumSet Other) const { TKEnumSet s; s.FBits = FBits | Other.FBits; return s; }
    constexpr TKEnumSet operator-(TKEnumSet Other) const { TKEnumSet s; s.FBits = FBits & ~Other.FBits; return s; }
    constexpr TKEnumSet operator*(TKEnumSet Other) const { TKEnumSet s; s.FBits = FBits & Other.FBits; return s; }
    constexpr bool operator==(const TKEnumSet &Other) const = default;
    constexpr quint32 Bits() const { return FBits; }
    static constexpr TKEnumSet FromBits(quint32 Bits) { TKEnumSet s; s.FBits = Bits; return s; }

private:
    static constexpr quint32 Bit(E Value) { return quint32(1) << int(Value); }
    quint32 FBits = 0;
};

using TKDrawStates = TKEnumSet<TKDrawState>;

// Keys and buttons held during an input event.
enum TKShiftKey { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TKShiftState = TKEnumSet<TKShiftKey>;
TKShiftState KShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = Qt::NoButton);

// A font with its text colour, as the controls keep it.
class TKFont : public QFont
{
public:
    TKFont();
    TKFont(const QString &Family, int PointSize, TColor Color = clWindowText);
    explicit TKFont(const QFont &Font, TColor Color = clWindowText) : QFont(Font), Color(Color) {}

    bool operator==(const TKFont &Other) const
    {
        return Color == Other.Color && QFont::operator==(Other);
    }
    bool operator!=(const TKFont &Other) const { return !(*this == Other); }

    // Point size (pixels when the font was set in pixels) times M / D.
    void Scale(int M, int D);

    TColor Color = clWindowText;
};

// The library-wide defaults of the fonts the controls create themselves.
extern QString DefaultFontName;
extern int DefaultFontSize;
TKFont DefaultKFont();

// Multiply then divide, rounding half away from zero.
int KMulDiv(int A, int B, int C);
// Rounds half to even, as the client's Round does.
inline int KRound(double Value) { return int(std::nearbyint(Value)); }
