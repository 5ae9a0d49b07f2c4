#include "DisplayScale.h"

#include <QtGlobal>

#include <cmath>
#include <cstdlib>

namespace {

// Multiply then divide with rounding half away from zero, as the platform's
// MulDiv does.
int MulDivRounded(int A, int B, int C)
{
    if (C == 0)
        return -1;
    const qint64 P = qint64(A) * B;
    const qint64 Half = std::llabs(qint64(C)) / 2;
    const bool Negative = (P < 0) != (C < 0);
    const qint64 Q = (std::llabs(P) + Half) / std::llabs(qint64(C));
    return int(Negative ? -Q : Q);
}

} // namespace

int ScaleByFactor(int Value, float Factor)
{
    if (!(Factor > 1.0f))
        return Value;
    return MulDivRounded(Value, int(std::nearbyint(double(Factor) * 100.0)), 100);
}
