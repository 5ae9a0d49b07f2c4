/*
 * Maps Qt input flags to the shift set, and builds and rescales fonts through the integer helper
 * at the end.
 */
#include "Grid/OrbelGridTypes.h"

#include <cstdlib>

// Read whenever a default font is built, so a change reaches only fonts created later.
QString DefaultFontName = QStringLiteral("Segoe UI");
int DefaultFontSize = 9;

// The result never contains ssDouble.
TKShiftState KShiftState(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons)
{
    TKShiftState S;
    if (Modifiers & Qt::ShiftModifier)
        S.Include(ssShift);
    if (Modifiers & Qt::AltModifier)
        S.Include(ssAlt);
    if (Modifiers & Qt::ControlModifier)
        S.Include(ssCtrl);
    if (Buttons & Qt::LeftButton)
        S.Include(ssLeft);
    if (Buttons & Qt::RightButton)
        S.Include(ssRight);
    if (Buttons & Qt::MiddleButton)
        S.Include(ssMiddle);
    return S;
}

TKFont::TKFont() : QFont(DefaultFontName, DefaultFontSize) {}

TKFont::TKFont(const QString &Family, int PointSize, TColor Color) : QFont(Family, PointSize), Color(Color) {}

void TKFont::Scale(int M, int D)
{
    if (M == D)
        return;
    // QFont reports -1 for the unit not in use; the floor of 1 keeps the size valid.
    if (pointSize() > 0)
        setPointSize(qMax(1, KMulDiv(pointSize(), M, D)));
    else if (pixelSize() > 0)
        setPixelSize(qMax(1, KMulDiv(pixelSize(), M, D)));
}

TKFont DefaultKFont()
{
    return TKFont(DefaultFontName, DefaultFontSize);
}

int KMulDiv(int A, int B, int C)
{
    if (C == 0)
        return -1;
    // The 64-bit product cannot overflow. Rounding works on magnitudes: -5 * 1 / 2 gives (5 + 1) /
    // 2 = 3, then -3.
    const qint64 P = qint64(A) * B;
    const qint64 Half = std::llabs(qint64(C)) / 2;
    const bool Negative = (P < 0) != (C < 0);
    const qint64 Q = (std::llabs(P) + Half) / std::llabs(qint64(C));
    return int(Negative ? -Q : Q);
}
