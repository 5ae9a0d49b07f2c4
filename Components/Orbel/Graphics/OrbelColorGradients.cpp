/*
 * Turns sorted lists of colour and opacity keys into lookup tables and paints gradients from them,
 * into raw 32-bit buffers or through a QPainter. Key edits report to the gradient, which re-sorts
 * when a position may have changed and then raises OnChange; BeginUpdate and EndUpdate fold a
 * batch of edits into one notification. Drawing has two stages: a walk along the keys fills a
 * table of GradientTableSize entries, then a per-pixel pass derives a table index from the two
 * points and the style. Canvas drawing goes through a temporary ARGB image, and the dithered
 * variants share one threshold matrix.
 */
#include "Graphics/OrbelColorGradients.h"
#include "Graphics/OrbelGraphics.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

// Grows the 2x2 pattern to 16x16 in three doublings. Each one multiplies the old values by 4 and
// adds a different 0..3 per quadrant, so the result holds every value 0..255 exactly once. The
// threshold test in Dithered relies on this to round up the right share of pixels.
TKDitherMatrix BuildDitherMatrix()
{
    // B2 = ((0, 2), (3, 1)); B2n = ((4Bn, 4Bn + 2), (4Bn + 3, 4Bn + 1)).
    std::vector<std::vector<int>> B = {{0, 2}, {3, 1}};
    while (B.size() < 16) {
        const size_t N = B.size();
        std::vector<std::vector<int>> Next(2 * N, std::vector<int>(2 * N));
        for (size_t Y = 0; Y < N; ++Y)
            for (size_t X = 0; X < N; ++X) {
                Next[Y][X] = 4 * B[Y][X];
                Next[Y][X + N] = 4 * B[Y][X] + 2;
                Next[Y + N][X] = 4 * B[Y][X] + 3;
                Next[Y + N][X + N] = 4 * B[Y][X] + 1;
            }
        B = std::move(Next);
    }
    TKDitherMatrix M;
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            M[Y][X] = quint8(B[Y][X]);
    return M;
}

const TKDitherMatrix Bayer = BuildDitherMatrix();

// Multiply then divide, rounding half away from zero.
int MulDiv(int A, int B, int C)
{
    // A zero divisor gives -1 instead of a division by zero.
    if (C == 0)
        return -1;
    // The product is taken in 64 bits, and half the divisor is added to the magnitude before
    // dividing: 5 * 1 / 2 gives 3 and -5 * 1 / 2 gives -3.
    const qint64 P = qint64(A) * B;
    const bool Negative = (P < 0) != (C < 0);
    const qint64 Q = (std::llabs(P) + std::llabs(qint64(C)) / 2) / std::llabs(qint64(C));
    return int(Negative ? -Q : Q);
}

struct TRGB
{
    int R = 0, G = 0, B = 0;
};

// Red is the lowest byte of the resolved colour and blue the third.
TRGB ToRGB(TColor Color)
{
    const TColor C = ColorToRGB(Color);
    return TRGB{C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF};
}

// The walk along the keys shared by the colour and opacity tables. Emit gets
// the entry index, t (0..999) and the segment's start and end positions and
// values.
template <typename V, typename EmitFn>
void WalkKeys(int N, const std::vector<int> &Pos, const std::vector<V> &Val, bool Seamless,
              TKColorGradientOptions Options, int KeyIterations, int Iterations, EmitFn Emit)
{
    // Needs at least two keys in ascending order, since Pos[1] is read unchecked; the callers
    // handle none and one themselves. With positions in 0..999, Emit then gets SP <= T < EP, so it
    // can divide by EP - SP.
    const int Count = int(Pos.size());
    // A symmetrical table is walked for its first half only, rounded up so that the middle entry
    // of an odd size is included; MirrorHalf fills the rest.
    const int M = (Options & kgoSymmetrical) ? (N + 1) / 2 : N;
    if (Iterations < 1)
        Iterations = 1;
    // A advances by Step per entry and wraps at Total, and T is A / M. With M = 4 and one pass,
    // Step is 1000 and Total 4000, so T runs 0, 250, 500, 750; with two passes it runs 0, 500, 0,
    // 500.
    const qint64 Step = qint64(KeyIterations) * 1000 * Iterations;
    const qint64 Total = qint64(M) * 1000;
    // Starting at Total sends the first turn through the restart branch, which sets up the first
    // segment.
    qint64 A = Total;
    int SP = 0, EP = 0, Next = 0;
    V SV{}, EV{};
    for (int K = 0; K < M; ++K) {
        if (A >= Total) {
            A %= Total;
            // With seamless keys at 200 and 900 the opening segment runs from -100 to 200, so T =
            // 0 already lies a third of the way from the last value to the first.
            if (Pos[0] > 0) {
                // Before the first key: from the last key (wrapping) or flat.
                SP = Seamless ? Pos[Count - 1] - 1000 : 0;
                SV = Seamless ? Val[Count - 1] : Val[0];
                EP = Pos[0];
                EV = Val[0];
                Next = 0;
            } else {
                SP = Pos[0];
                SV = Val[0];
                EP = Pos[1];
                EV = Val[1];
                // Next is the index of the key at the segment's end, EP.
                Next = 1;
            }
        }
        const int T = int(A / M);
        // This must loop: one step can jump over several keys, and keys sharing a position form
        // empty segments that have to be passed over.
        while (EP <= T && Next < Count) {
            SP = EP;
            SV = EV;
            ++Next;
            if (Next < Count) {
                EP = Pos[Next];
                EV = Val[Next];
            } else if (Seamless) {
                // An end beyond 1000 is out of reach for T, which is at most 999, and keeps the
                // span above zero even when the last key sits at 999.
                EP = Pos[0] + 1001;
                EV = Val[0];
            } else {
                EP = 1001; // flat after the last key
                EV = Val[Count - 1];
            }
        }
        // In a symmetrical table the reversal stays within the first half, so the finished table
        // runs from the last key to the first and back again.
        Emit((Options & kgoReverse) ? M - 1 - K : K, T, SP, EP, SV, EV);
        A += Step;
    }
}

template <typename T> void MirrorHalf(std::vector<T> &Table, TKColorGradientOptions Options)
{
    if (!(Options & kgoSymmetrical))
        return;
    const int N = int(Table.size()), M = (N + 1) / 2;
    // With five entries M is 3: entry 0 goes to 4, 1 to 3, and 2 onto itself.
    for (int J = 0; J < M; ++J)
        Table[N - 1 - J] = Table[J];
}

// The nearest table index, halves going to the even neighbour.
inline int NearestIndex(double V)
{
    constexpr int Last = GradientTableSize - 1;
    // The negated test also sends NaN to 0. Both end tests come before the cast, so far-off
    // positions cannot overflow int and pixels beyond the two points take the end entries.
    if (!(V > 0))
        return 0;
    if (V >= Last)
        return Last;
    int I = int(V);
    const double Fraction = V - I;
    // 2.5 stays at 2, while 3.5 becomes 4.
    if (Fraction > 0.5 || (Fraction == 0.5 && (I & 1)))
        ++I;
    return I;
}

// The table entry of every pixel of ClipRect.
template <typename PixelFn>
void ForEachGradientPixel(const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
                          TKColorGradientStyle Style, PixelFn Fn)
{
    if (Style != kgsLinear && Style != kgsRadial && Style != kgsSinuous)
        return;
    const double Dx = Point2.x() - Point1.x();
    double Dy = Point2.y() - Point1.y();
    // Coinciding points would make the length zero and the divisions below fail, so they count as
    // one pixel apart vertically.
    if (Dx == 0 && Dy == 0)
        Dy = 1;
    const double Len2 = Dx * Dx + Dy * Dy, Len = std::sqrt(Len2);
    for (int Y = ClipRect.top(); Y <= ClipRect.bottom(); ++Y) {
        const double Ry = Y - Point1.y();
        switch (Style) {
        // The pixel's offset from Point1 is projected onto the line to Point2: 0 at Point1 and
        // GradientTableSize at Point2, which NearestIndex cuts to the last entry.
        case kgsLinear: {
            // Along the row the position grows by a constant step.
            const double Base = GradientTableSize * Ry * Dy / Len2, Step = GradientTableSize * Dx / Len2;
            for (int X = ClipRect.left(); X <= ClipRect.right(); ++X)
                Fn(X, Y, NearestIndex(Base + (X - Point1.x()) * Step));
            break;
        }
        case kgsRadial:
            for (int X = ClipRect.left(); X <= ClipRect.right(); ++X) {
                const double Rx = X - Point1.x();
                Fn(X, Y, NearestIndex(GradientTableSize * std::sqrt(Rx * Rx + Ry * Ry) / Len));
            }
            break;
        default:
            // The squared distance ratio needs no root and changes slowly near Point1: half way to
            // Point2 it is a quarter of the table, where the radial style is at half.
            for (int X = ClipRect.left(); X <= ClipRect.right(); ++X) {
                const double Rx = X - Point1.x();
                Fn(X, Y, NearestIndex(GradientTableSize * (Rx * Rx + Ry * Ry) / Len2));
            }
            break;
        }
    }
}

inline uchar *PixelAt(uchar *Origin, int Pitch, int X, int Y)
{
    // The offsets are widened before multiplying, so a large buffer does not overflow int.
    return Origin + qsizetype(Y) * Pitch + qsizetype(X) * 4;
}

// V is 8.8 fixed point and D a matrix value 0..255. The whole part goes up by one where D is below
// the fraction: 0x4080 gives 65 on half of the matrix cells and 64 on the others. The cap matters
// for 0xFFFF, which could otherwise reach 256.
inline int Dithered(quint16 V, int D) { return std::min((V >> 8) + (D < (V & 0xFF) ? 1 : 0), 255); }

// A runs from 0 (keep C) to 256 (exactly Colour): C = 100, Colour = 200 and A = 128 give 150. The
// division truncates towards zero.
inline uchar BlendByte(int C, int Colour, int A) { return uchar(C + (A * (Colour - C)) / 256); }

// The painter's target as an image that can be read back, with the
// painter's translation.
QImage *ReadableImage(QPainter &Canvas, QPoint &Offset)
{
    // Only a QImage of 32 bits per pixel under a plain translation qualifies, because the caller
    // copies a rectangle pixel for pixel; scaling or rotation would break that match. Offset is
    // set only on success.
    const QTransform &T = Canvas.deviceTransform();
    if (T.type() > QTransform::TxTranslate || !Canvas.device() || Canvas.device()->devType() != QInternal::Image)
        return nullptr;
    QImage *Img = static_cast<QImage *>(Canvas.device());
    if (Img->depth() != 32)
        return nullptr;
    Offset = QPoint(int(T.dx()), int(T.dy()));
    return Img;
}

} // namespace

const TKDitherMatrix &DitherMatrix() { return Bayer; }

// ---- Keys -----------------------------------------------------------------------

void TKGradientPositionKey::SetPosition(int Value)
{
    // Clamping comes before the comparison, so an out-of-range value that lands on the current
    // position raises no change.
    Value = std::clamp(Value, 0, 999);
    if (Value == FPosition)
        return;
    FPosition = Value;
    // A moved key can break the order, so this goes through Change, which sorts; colour and
    // opacity edits use KeyValueChanged, which does not.
    if (FOwner)
        FOwner->Change();
}

void TKGradientPositionKey::Assign(const TKGradientPositionKey &Source) { SetPosition(Source.Position()); }

void TKGradientColorKey::SetColor(TColor Value)
{
    if (Value == FColor)
        return;
    FColor = Value;
    if (FOwner)
        FOwner->KeyValueChanged();
}

void TKGradientColorKey::Assign(const TKGradientPositionKey &Source)
{
    TKGradientPositionKey::Assign(Source);
    // A key of another kind passes on its position only.
    if (auto *C = dynamic_cast<const TKGradientColorKey *>(&Source))
        SetColor(C->Color());
}

void TKGradientOpacityKey::SetOpacity(int Value)
{
    if (Value == FOpacity)
        return;
    FOpacity = Value;
    if (FOwner)
        FOwner->KeyValueChanged();
}

void TKGradientOpacityKey::Assign(const TKGradientPositionKey &Source)
{
    TKGradientPositionKey::Assign(Source);
    if (auto *O = dynamic_cast<const TKGradientOpacityKey *>(&Source))
        SetOpacity(O->Opacity());
}

// ---- TKColorGradient ------------------------------------------------------------

TKColorGradient::TKColorGradient(const std::vector<TColor> &AColors) { AssignColors(AColors); }

TKColorGradient::~TKColorGradient() = default;

void TKColorGradient::AssignColors(const std::vector<TColor> &AColors)
{
    BeginUpdate();
    ClearColorKeys();
    const int N = int(AColors.size()) - 1;
    for (int K = 0; K <= N; ++K) {
        TKGradientColorKey *Key = AddColorKey();
        // Positions are spread evenly and SetPosition trims the last one: three colours land on 0,
        // 500 and 999. A single colour goes to 0, which also avoids dividing by zero.
        Key->SetPosition(N > 0 ? K * 1000 / N : 0);
        Key->SetColor(AColors[K]);
    }
    EndUpdate();
}

void TKColorGradient::AssignOpacities(const std::vector<int> &AOpacities)
{
    BeginUpdate();
    ClearOpacityKeys();
    const int N = int(AOpacities.size()) - 1;
    for (int K = 0; K <= N; ++K) {
        TKGradientOpacityKey *Key = AddOpacityKey();
        Key->SetPosition(N > 0 ? K * 1000 / N : 0);
        Key->SetOpacity(AOpacities[K]);
    }
    EndUpdate();
}

TKGradientColorKey *TKColorGradient::AddColorKey()
{
    FColorKeys.push_back(std::make_unique<TKGradientColorKey>(this));
    // The pointer is taken before sorting, since afterwards the last element may be another key.
    // It stays valid because sorting moves the unique_ptrs, not the keys.
    TKGradientColorKey *Key = FColorKeys.back().get();
    SortColorKeys();
    Change();
    return Key;
}

TKGradientOpacityKey *TKColorGradient::AddOpacityKey()
{
    FOpacityKeys.push_back(std::make_unique<TKGradientOpacityKey>(this));
    TKGradientOpacityKey *Key = FOpacityKeys.back().get();
    SortOpacityKeys();
    Change();
    return Key;
}

void TKColorGradient::DeleteColorKey(int Index)
{
    if (Index < 0 || Index >= ColorKeyCount())
        return;
    FColorKeys.erase(FColorKeys.begin() + Index);
    Change();
}

void TKColorGradient::DeleteOpacityKey(int Index)
{
    if (Index < 0 || Index >= OpacityKeyCount())
        return;
    FOpacityKeys.erase(FOpacityKeys.begin() + Index);
    Change();
}

int TKColorGradient::RemoveColorKey(TKGradientColorKey *ColorKey)
{
    const int Index = IndexOfColorKey(ColorKey);
    if (Index >= 0) {
        // Ownership is given up before the erase, so the key is not destroyed and the caller
        // becomes responsible for it. DeleteColorKey, in contrast, destroys it. The result is the
        // former index, or -1 when the key is not in this gradient.
        FColorKeys[Index].release();
        FColorKeys.erase(FColorKeys.begin() + Index);
        Change();
    }
    return Index;
}

int TKColorGradient::RemoveOpacityKey(TKGradientOpacityKey *OpacityKey)
{
    const int Index = IndexOfOpacityKey(OpacityKey);
    if (Index >= 0) {
        FOpacityKeys[Index].release();
        FOpacityKeys.erase(FOpacityKeys.begin() + Index);
        Change();
    }
    return Index;
}

void TKColorGradient::ClearColorKeys()
{
    FColorKeys.clear();
    Change();
}

void TKColorGradient::ClearOpacityKeys()
{
    FOpacityKeys.clear();
    Change();
}

int TKColorGradient::IndexOfColorKey(const TKGradientColorKey *ColorKey) const
{
    for (int I = 0; I < ColorKeyCount(); ++I)
        if (FColorKeys[I].get() == ColorKey)
            return I;
    return -1;
}

int TKColorGradient::IndexOfOpacityKey(const TKGradientOpacityKey *OpacityKey) const
{
    for (int I = 0; I < OpacityKeyCount(); ++I)
        if (FOpacityKeys[I].get() == OpacityKey)
            return I;
    return -1;
}

TKGradientColorKey *TKColorGradient::GetColorKey(int Index) const
{
    return (Index >= 0 && Index < ColorKeyCount()) ? FColorKeys[Index].get() : nullptr;
}

void TKColorGradient::SetColorKey(int Index, const TKGradientColorKey &Value)
{
    // The pointer is fetched once, because Assign sets the position first and the sort that
    // follows may move the key to another index.
    if (TKGradientColorKey *Key = GetColorKey(Index))
        Key->Assign(Value);
}

TKGradientOpacityKey *TKColorGradient::GetOpacityKey(int Index) const
{
    return (Index >= 0 && Index < OpacityKeyCount()) ? FOpacityKeys[Index].get() : nullptr;
}

void TKColorGradient::SetOpacityKey(int Index, const TKGradientOpacityKey &Value)
{
    if (TKGradientOpacityKey *Key = GetOpacityKey(Index))
        Key->Assign(Value);
}

void TKColorGradient::AssignColorKeysFrom(const TKColorGradient &Gradient)
{
    // Clearing the keys of the same object would empty the source before it is copied.
    if (&Gradient == this)
        return;
    BeginUpdate();
    ClearColorKeys();
    for (const auto &Source : Gradient.FColorKeys)
        AddColorKey()->Assign(*Source);
    EndUpdate();
}

void TKColorGradient::AssignOpacityKeysFrom(const TKColorGradient &Gradient)
{
    if (&Gradient == this)
        return;
    BeginUpdate();
    ClearOpacityKeys();
    for (const auto &Source : Gradient.FOpacityKeys)
        AddOpacityKey()->Assign(*Source);
    EndUpdate();
}

void TKColorGradient::Assign(const TKColorGradient &Source)
{
    // The nested updates of the two key copies only lower the level, so listeners hear of the
    // whole copy once, at the last EndUpdate.
    BeginUpdate();
    AssignColorKeysFrom(Source);
    AssignOpacityKeysFrom(Source);
    SetColorIterations(Source.ColorIterations());
    SetOpacityIterations(Source.OpacityIterations());
    EndUpdate();
}

void TKColorGradient::SetSeamless(bool Value)
{
    if (Value == FSeamless)
        return;
    FSeamless = Value;
    KeyValueChanged();
}

void TKColorGradient::SetColorIterations(int Value)
{
    // At least 1, so the walk always advances. This count multiplies the Iterations argument given
    // to GetColors: 2 here and 3 there repeat the keys six times.
    Value = std::clamp(Value, 1, 100);
    if (Value == FColorIterations)
        return;
    FColorIterations = Value;
    KeyValueChanged();
}

void TKColorGradient::SetOpacityIterations(int Value)
{
    Value = std::clamp(Value, 1, 100);
    if (Value == FOpacityIterations)
        return;
    FOpacityIterations = Value;
    KeyValueChanged();
}

void TKColorGradient::BeginUpdate() { ++FUpdateLevel; }

void TKColorGradient::EndUpdate()
{
    // A surplus call leaves the level at 0 instead of making it negative, which would block
    // Change. The outermost call notifies even if nothing was altered.
    if (FUpdateLevel > 0)
        --FUpdateLevel;
    Change();
}

void TKColorGradient::Change()
{
    if (FUpdateLevel != 0)
        return;
    // Sorting comes before the notification, so a handler that builds tables finds the keys in the
    // order WalkKeys needs.
    SortColorKeys();
    SortOpacityKeys();
    DoChange();
}

void TKColorGradient::KeyValueChanged()
{
    // Nothing is lost during an update, since the closing EndUpdate notifies anyway.
    if (FUpdateLevel == 0)
        DoChange();
}

void TKColorGradient::DoChange()
{
    if (OnChange)
        OnChange(this);
}

void TKColorGradient::SortColorKeys()
{
    // A stable sort keeps keys that share a position in their existing order, which decides the
    // colours on either side of a hard edge.
    std::stable_sort(FColorKeys.begin(), FColorKeys.end(),
                     [](const auto &A, const auto &B) { return A->Position() < B->Position(); });
}

void TKColorGradient::SortOpacityKeys()
{
    std::stable_sort(FOpacityKeys.begin(), FOpacityKeys.end(),
                     [](const auto &A, const auto &B) { return A->Position() < B->Position(); });
}

// ---- Tables -----------------------------------------------------------------------

void TKColorGradient::GetColors(TKColorArray &ColorArray, TKColorGradientOptions Options, int Iterations,
                                bool SwapRedBlue) const
{
    // The caller sets the table's size beforehand; an empty one is left alone.
    const int N = int(ColorArray.size());
    if (N == 0)
        return;
    // Red is in the lowest byte by default; swapped, blue is lowest, which is the order the buffer
    // routines write out.
    auto Pack = [SwapRedBlue](int R, int G, int B) {
        return SwapRedBlue ? quint32(B | (G << 8) | (R << 16)) : quint32(R | (G << 8) | (B << 16));
    };
    if (FColorKeys.empty()) {
        std::fill(ColorArray.begin(), ColorArray.end(), 0x00FFFFFFu);
        return;
    }
    if (FColorKeys.size() == 1) {
        const TRGB C = ToRGB(FColorKeys[0]->Color());
        std::fill(ColorArray.begin(), ColorArray.end(), Pack(C.R, C.G, C.B));
        return;
    }
    std::vector<int> Pos;
    std::vector<TRGB> Val;
    for (const auto &K : FColorKeys) {
        Pos.push_back(K->Position());
        Val.push_back(ToRGB(K->Color()));
    }
    WalkKeys(N, Pos, Val, FSeamless, Options, FColorIterations, Iterations,
             [&](int Index, int T, int SP, int EP, const TRGB &S, const TRGB &E) {
                 // F is the way through the segment in 256ths, 0..255 because T stays below EP.
                 // From 0 to 255 over keys at 0 and 999, T = 500 gives F = 128 and a channel value
                 // of 127.
                 const int F = ((T - SP) * 256) / (EP - SP);
                 ColorArray[Index] = Pack(S.R + ((E.R - S.R) * F) / 256, S.G + ((E.G - S.G) * F) / 256,
                                          S.B + ((E.B - S.B) * F) / 256);
             });
    MirrorHalf(ColorArray, Options);
}

void TKColorGradient::GetColors64(TKColor64Array &ColorArray, TKColorGradientOptions Options, int Iterations,
                                  bool SwapRedBlue) const
{
    const int N = int(ColorArray.size());
    if (N == 0)
        return;
    // Swapping puts blue into the field R and red into B; the buffer routines depend on that.
    auto Pack = [SwapRedBlue](int R, int G, int B) {
        return SwapRedBlue ? TKColor64{quint16(B), quint16(G), quint16(R), 0}
                           : TKColor64{quint16(R), quint16(G), quint16(B), 0};
    };
    if (FColorKeys.empty()) {
        std::fill(ColorArray.begin(), ColorArray.end(), TKColor64{65535, 65535, 65535, 0});
        return;
    }
    if (FColorKeys.size() == 1) {
        const TRGB C = ToRGB(FColorKeys[0]->Color());
        std::fill(ColorArray.begin(), ColorArray.end(), Pack(C.R * 256, C.G * 256, C.B * 256));
        return;
    }
    std::vector<int> Pos;
    std::vector<TRGB> Val;
    for (const auto &K : FColorKeys) {
        Pos.push_back(K->Position());
        Val.push_back(ToRGB(K->Color()));
    }
    WalkKeys(N, Pos, Val, FSeamless, Options, FColorIterations, Iterations,
             [&](int Index, int T, int SP, int EP, const TRGB &S, const TRGB &E) {
                 // Channels are 8.8 fixed point, so the fraction lost in GetColors survives for
                 // dithering: the same 0 to 255 ramp at T = 500 gives F = 32800 and 32671, that is
                 // 127 and 159/256. The products stay within int.
                 const int F = ((T - SP) * 65536) / (EP - SP);
                 ColorArray[Index] = Pack(S.R * 256 + ((E.R - S.R) * F) / 256, S.G * 256 + ((E.G - S.G) * F) / 256,
                                          S.B * 256 + ((E.B - S.B) * F) / 256);
             });
    MirrorHalf(ColorArray, Options);
}

void TKColorGradient::GetOpacities(TKOpacityArray &OpacityArray, TKColorGradientOptions Options, int Iterations,
                                   int Max) const
{
    const int N = int(OpacityArray.size());
    if (N == 0)
        return;
    if (FOpacityKeys.empty()) {
        std::fill(OpacityArray.begin(), OpacityArray.end(), Max);
        return;
    }
    if (FOpacityKeys.size() == 1) {
        // A key opacity of 256 stands for full and yields Max itself.
        std::fill(OpacityArray.begin(), OpacityArray.end(), Max * FOpacityKeys[0]->Opacity() / 256);
        return;
    }
    std::vector<int> Pos, Val;
    for (const auto &K : FOpacityKeys) {
        Pos.push_back(K->Position());
        Val.push_back(K->Opacity());
    }
    WalkKeys(N, Pos, Val, FSeamless, Options, FOpacityIterations, Iterations,
             [&](int Index, int T, int SP, int EP, int S, int E) {
                 // Max sets the scale of the result. The way through the segment is first
                 // expressed in parts of Max, then weighted by the opacity difference; 64 bits
                 // keep the products from overflowing at a Max of 65536.
                 OpacityArray[Index] = int((qint64(S) * Max + qint64(MulDiv(T - SP, Max, EP - SP)) * (E - S)) / 256);
             });
    MirrorHalf(OpacityArray, Options);
}

// ---- Buffers ----------------------------------------------------------------------

void TKColorGradient::Draw32(uchar *Origin, int Pitch, const QRect &ClipRect, const QPoint &Point1,
                             const QPoint &Point2, TKColorGradientStyle Style, TKColorGradientOptions Options,
                             int Iterations) const
{
    TKColorArray Colors(GradientTableSize);
    // The swapped order puts blue in the low byte, so the bytes go out as blue, green, red.
    GetColors(Colors, Options, Iterations, true);
    ForEachGradientPixel(ClipRect, Point1, Point2, Style, [&](int X, int Y, int I) {
        const quint32 C = Colors[I];
        uchar *P = PixelAt(Origin, Pitch, X, Y);
        P[0] = uchar(C);
        P[1] = uchar(C >> 8);
        P[2] = uchar(C >> 16);
        P[3] = 0;
    });
}

void TKColorGradient::DrawDithered32(uchar *Origin, int Pitch, const QRect &ClipRect, const QPoint &Point1,
                                     const QPoint &Point2, TKColorGradientStyle Style,
                                     TKColorGradientOptions Options, int Iterations) const
{
    TKColor64Array Colors(GradientTableSize);
    GetColors64(Colors, Options, Iterations, true);
    ForEachGradientPixel(ClipRect, Point1, Point2, Style, [&](int X, int Y, int I) {
        const TKColor64 &C = Colors[I];
        // The mask repeats the matrix every 16 pixels, counted from the buffer's origin.
        const int D = Bayer[Y & 15][X & 15];
        uchar *P = PixelAt(Origin, Pitch, X, Y);
        // The field R holds blue here, because the table was asked for with red and blue swapped.
        P[0] = uchar(Dithered(C.R, D));
        P[1] = uchar(Dithered(C.G, D));
        P[2] = uchar(Dithered(C.B, D));
        P[3] = 0;
    });
}

void TKColorGradient::Blend32(uchar *Origin, int Pitch, const QRect &ClipRect, const QPoint &Point1,
                              const QPoint &Point2, TKColorGradientStyle Style, TKColorGradientOptions Options,
                              int Iterations) const
{
    TKColorArray Colors(GradientTableSize);
    TKOpacityArray Opacities(GradientTableSize);
    GetColors(Colors, Options, Iterations, true);
    // A Max of 256 matches BlendByte, where 256 replaces the pixel completely. The fourth byte of
    // each pixel is left as it was.
    GetOpacities(Opacities, Options, Iterations, 256);
    ForEachGradientPixel(ClipRect, Point1, Point2, Style, [&](int X, int Y, int I) {
        const quint32 C = Colors[I];
        const int A = Opacities[I];
        uchar *P = PixelAt(Origin, Pitch, X, Y);
        P[0] = BlendByte(P[0], int(C & 0xFF), A);
        P[1] = BlendByte(P[1], int((C >> 8) & 0xFF), A);
        P[2] = BlendByte(P[2], int((C >> 16) & 0xFF), A);
    });
}

void TKColorGradient::BlendDithered32(uchar *Origin, int Pitch, const QRect &ClipRect, const QPoint &Point1,
                                      const QPoint &Point2, TKColorGradientStyle Style,
                                      TKColorGradientOptions Options, int Iterations) const
{
    TKColor64Array Colors(GradientTableSize);
    TKOpacityArray Opacities(GradientTableSize);
    GetColors64(Colors, Options, Iterations, true);
    GetOpacities(Opacities, Options, Iterations, 65536);
    ForEachGradientPixel(ClipRect, Point1, Point2, Style, [&](int X, int Y, int I) {
        const TKColor64 &C = Colors[I];
        const int D = Bayer[Y & 15][X & 15];
        const int O = Opacities[I];
        // The opacity is dithered with the same threshold as the colour. It needs no cap at 255:
        // 65536 gives 256, BlendByte's full weight, and 65535 gives at most 256 too.
        const int A = (O >> 8) + (D < (O & 0xFF) ? 1 : 0);
        uchar *P = PixelAt(Origin, Pitch, X, Y);
        P[0] = BlendByte(P[0], Dithered(C.R, D), A);
        P[1] = BlendByte(P[1], Dithered(C.G, D), A);
        P[2] = BlendByte(P[2], Dithered(C.B, D), A);
    });
}

// ---- Canvas ---------------------------------------------------------------------

void TKColorGradient::Draw(QPainter &Canvas, const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
                           TKColorGradientStyle Style, bool Dithered, TKColorGradientOptions Options,
                           int Iterations) const
{
    Render(Canvas, ClipRect, Point1, Point2, Style, Dithered, Options, Iterations, false);
}

void TKColorGradient::Blend(QPainter &Canvas, const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
                            TKColorGradientStyle Style, bool Dithered, TKColorGradientOptions Options,
                            int Iterations) const
{
    Render(Canvas, ClipRect, Point1, Point2, Style, Dithered, Options, Iterations, true);
}

void TKColorGradient::Render(QPainter &Canvas, const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
                             TKColorGradientStyle Style, bool Dithered, TKColorGradientOptions Options,
                             int Iterations, bool Blending) const
{
    // Styles the buffer routines do not draw leave the canvas alone.
    if (ClipRect.width() < 1 || ClipRect.height() < 2 || (Style != kgsLinear && Style != kgsRadial && Style != kgsSinuous))
        return;
    // The buffer covers just the clip rectangle, so both points are shifted by its corner; the
    // gradient stays in place relative to the canvas.
    const QRect Local(QPoint(0, 0), ClipRect.size());
    const QPoint P1 = Point1 - ClipRect.topLeft(), P2 = Point2 - ClipRect.topLeft();
    QImage Buffer(ClipRect.size(), QImage::Format_ARGB32);
    if (Buffer.isNull())
        return;

    QPoint Offset;
    // The target is looked up only for blending, as plain drawing never reads the background.
    QImage *Target = Blending ? ReadableImage(Canvas, Offset) : nullptr;
    if (Blending && !Target) {
        // A canvas that cannot be read back: the gradient's opacity goes into
        // the alpha of the picture and the painter composes it.
        Buffer.fill(Qt::black);
        std::invoke(Dithered ? &TKColorGradient::DrawDithered32 : &TKColorGradient::Draw32, this, Buffer.bits(),
                    int(Buffer.bytesPerLine()), Local, P1, P2, Style, Options, Iterations);
        TKOpacityArray Opacities(GradientTableSize);
        // Only the colours are dithered on this path; the opacity comes from the 256-step table.
        // The cap at 255 below is needed because 256 would wrap to 0 in a byte and turn full
        // opacity into full transparency.
        GetOpacities(Opacities, Options, Iterations, 256);
        ForEachGradientPixel(Local, P1, P2, Style, [&](int X, int Y, int I) {
            PixelAt(Buffer.bits(), int(Buffer.bytesPerLine()), X, Y)[3] = uchar(std::min(Opacities[I], 255));
        });
        // The painter's own composition mode stays in force here, since the background still has
        // to be mixed in.
        Canvas.drawImage(ClipRect.topLeft(), Buffer);
        return;
    }

    if (Blending) {
        // The rectangle is in the painter's coordinates, so the translation is added to find the
        // same pixels in the image. The copy is separate memory, and the target changes only
        // through the painter.
        Buffer = Target->copy(ClipRect.translated(Offset)).convertToFormat(QImage::Format_ARGB32);
        // A failed copy or conversion gives a null image, whose size cannot match.
        if (Buffer.size() != ClipRect.size())
            return;
        std::invoke(Dithered ? &TKColorGradient::BlendDithered32 : &TKColorGradient::Blend32, this, Buffer.bits(),
                    int(Buffer.bytesPerLine()), Local, P1, P2, Style, Options, Iterations);
    } else {
        std::invoke(Dithered ? &TKColorGradient::DrawDithered32 : &TKColorGradient::Draw32, this, Buffer.bits(),
                    int(Buffer.bytesPerLine()), Local, P1, P2, Style, Options, Iterations);
        // The buffer routines leave alpha 0; on the canvas the picture is opaque.
        for (int Y = 0; Y < Buffer.height(); ++Y) {
            uchar *Line = Buffer.scanLine(Y);
            for (int X = 0; X < Buffer.width(); ++X)
                Line[4 * X + 3] = 0xFF;
        }
    }
    const QPainter::CompositionMode Mode = Canvas.compositionMode();
    // The buffer already holds the final pixels, background included. Source mode replaces the
    // canvas with them; composing them over it would mix a partly transparent background in twice.
    // The painter's mode is put back afterwards.
    Canvas.setCompositionMode(QPainter::CompositionMode_Source);
    Canvas.drawImage(ClipRect.topLeft(), Buffer);
    Canvas.setCompositionMode(Mode);
}
