/*
 * Holds pictures as rows of 1 or 3 bytes per pixel in a QImage and changes them in place. The base
 * class owns the buffer, the palette, the stream format and the builders of tone tables, while the
 * 24-bit class applies those tables and adds blending, masks, blurs, scaling and drawing. Allocate
 * sets the buffer and the size fields together, and the derived constructors and LoadFromStream
 * call it. Effects that take a rectangle first clip it to the picture and then walk the pixels,
 * whose bytes lie in the order blue, green, red. Some of them read neighbours that the same pass
 * has already changed, so the direction of the walk is part of the result.
 */
#include "Graphics/OrbelChannels.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// The lightness step: below 128 darkens, above brightens, 128 leaves.
inline quint8 LightStep(int V, int F)
{
    // For V = 200 a factor of 64 gives 100, and a factor of 192 adds 55 * 64 / 128 = 27 to give
    // 227. A factor of 0 gives black.
    if (F < 128)
        return quint8((V * F) >> 7);
    if (F > 128)
        return quint8(V + (((255 - V) * (F - 128)) >> 7));
    return quint8(V);
}

// The white-alpha rule for one mask byte.
inline void MaskLight(uchar *P, int M)
{
    // Makes 127 neutral like 128; LightStep alone would turn 200 into 198.
    if (M == 127)
        return;
    for (int I = 0; I < 3; ++I)
        P[I] = LightStep(P[I], M);
}

// Largest picture a channel accepts (bytes); larger asks fail like the system's.
constexpr qint64 MaxChannelBytes = qint64(1) << 30;

void ReadExactly(QIODevice &Stream, void *Data, qint64 Size)
{
    // A short read counts as an error, so callers never go on with half-filled data.
    if (Size > 0 && Stream.read(static_cast<char *>(Data), Size) != Size)
        throw EStreamError(QStringLiteral("Stream read error"));
}

template <typename T> T ReadLE(QIODevice &Stream)
{
    // The stream is little-endian whatever the machine is; WriteLE is the counterpart.
    T V;
    ReadExactly(Stream, &V, sizeof V);
    return qFromLittleEndian(V);
}

template <typename T> void WriteLE(QByteArray &Out, T V)
{
    V = qToLittleEndian(V);
    Out.append(reinterpret_cast<const char *>(&V), sizeof V);
}

} // namespace

// ---- TKChannel ------------------------------------------------------------------

TKChannel::TKChannel(int AWidth, int AHeight, TKChannelMode AMode) : FMode(AMode)
{
    // A grey ramp until a stream brings its own palette.
    for (int I = 0; I < 256; ++I)
        FPalette[I] = TKPaletteEntry{quint8(I), quint8(I), quint8(I), 0};
}

TKChannel::~TKChannel() = default;

void TKChannel::Allocate(int AWidth, int AHeight, quint8 ABytesPerPixel)
{
    // The painter works on FHandle and has to end before that image is replaced.
    FCanvas.reset();
    FHandle = QImage();
    // A negative height only tells the row order of a stream; the channel keeps the plain number
    // of rows.
    const int H = std::abs(AHeight);
    if (AWidth < 0)
        throw EKChannel(QStringLiteral("Create DIB Section Failed!"));
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, stored as 16.
    const int Bpl = ((AWidth * ABytesPerPixel + 3) / 4) * 4;
    if (qint64(AWidth) * ABytesPerPixel * H > MaxChannelBytes)
        throw EKChannel(QStringLiteral("Create DIB Section Failed!"));
    // A width or height of 0 is allowed and leaves FHandle null, which is why other methods test
    // for that.
    if (AWidth > 0 && H > 0) {
        FHandle = QImage(AWidth, H, ABytesPerPixel == 3 ? QImage::Format_BGR888 : QImage::Format_Grayscale8);
        // Flop, the streams and CreateCopy move whole padded rows, so the image's row length must
        // be exactly the one computed here.
        if (FHandle.isNull() || FHandle.bytesPerLine() != Bpl)
            throw EKChannel(QStringLiteral("Create DIB Section Failed!"));
        std::memset(FHandle.bits(), 0, size_t(FHandle.sizeInBytes())); // row padding included
    }
    FWidth = AWidth;
    FHeight = H;
    FBytesPerPixel = ABytesPerPixel;
    FBytesPerScanLine = Bpl;
}

void TKChannel::Changed()
{
    if (OnChange)
        OnChange(this);
}

uchar *TKChannel::Image() { return FHandle.isNull() ? nullptr : FHandle.bits(); }

const uchar *TKChannel::Image() const { return FHandle.isNull() ? nullptr : FHandle.constBits(); }

QPainter *TKChannel::Canvas()
{
    if (FHandle.isNull())
        return nullptr;
    // Made on first use and then kept, so repeated calls share one painter and its settings until
    // Allocate drops it.
    if (!FCanvas)
        FCanvas = std::make_unique<QPainter>(&FHandle);
    return FCanvas.get();
}

// Packs the bytes with the first one lowest: blue 0x10, green 0x20, red 0x30 give 0x302010. That
// is the reverse of a TColor, whose low byte is red. A point outside gives 0, the same as a black
// pixel.
int TKChannel::GetPixel(int X, int Y) const
{
    if (!Extents().contains(X, Y))
        return 0;
    const uchar *P = Pixel(X, Y);
    int V = 0;
    for (int I = FBytesPerPixel - 1; I >= 0; --I)
        V = (V << 8) | P[I];
    return V;
}

void TKChannel::SetPixel(int X, int Y, int Color)
{
    if (!Extents().contains(X, Y))
        return;
    uchar *P = Pixel(X, Y);
    for (int I = 0; I < FBytesPerPixel; ++I)
        P[I] = uchar(Color >> (8 * I));
}

uchar *TKChannel::GetLine(int Y)
{
    return (Y >= 0 && Y < FHeight) ? Pixel(0, Y) : nullptr;
}

void TKChannel::GetScanLine(int Y, void *Line) const
{
    // Copies the pixels without the row padding, so Line needs room for width times bytes per
    // pixel.
    if (Y >= 0 && Y < FHeight && Line)
        std::memcpy(Line, Pixel(0, Y), size_t(FWidth) * FBytesPerPixel);
}

void TKChannel::SetLine(int Y, const void *Line)
{
    if (Y >= 0 && Y < FHeight && Line)
        std::memcpy(Pixel(0, Y), Line, size_t(FWidth) * FBytesPerPixel);
}

void TKChannel::Flop()
{
    if (FHandle.isNull())
        return;
    std::vector<uchar> Row(FBytesPerScanLine);
    // Swaps rows in pairs from the outside in; with 5 rows, 0 and 4 and then 1 and 3 change places
    // and row 2 stays.
    for (int Top = 0, Bottom = FHeight - 1; Top < Bottom; ++Top, --Bottom) {
        uchar *A = Pixel(0, Top), *B = Pixel(0, Bottom);
        std::memcpy(Row.data(), A, FBytesPerScanLine);
        std::memcpy(A, B, FBytesPerScanLine);
        std::memcpy(B, Row.data(), FBytesPerScanLine);
    }
}

void TKChannel::LoadFromStream(QIODevice &Stream)
{
    const quint32 HeaderSize = ReadLE<quint32>(Stream);
    // A header size of 0 stands for an empty picture: the channel keeps what it had and Changed is
    // not called.
    if (HeaderSize == 0)
        return;
    qint32 W, H;
    // Filled as a copy, so a stream that breaks off in the palette leaves the channel's own one
    // untouched.
    TKPalette Palette = FPalette;
    // The short bitmap header has 16-bit sizes and palette entries of 3 bytes; the 40-byte one
    // below has 32-bit sizes and entries of 4 bytes.
    if (HeaderSize == 12) {
        W = ReadLE<qint16>(Stream);
        H = ReadLE<qint16>(Stream);
        ReadLE<quint16>(Stream); // planes
        ReadLE<quint16>(Stream); // bits per pixel
        uchar Triples[768];
        ReadExactly(Stream, Triples, sizeof Triples);
        for (int I = 0; I < 256; ++I)
            Palette[I] = TKPaletteEntry{Triples[3 * I], Triples[3 * I + 1], Triples[3 * I + 2], 0};
    } else if (HeaderSize == 40) {
        W = ReadLE<qint32>(Stream);
        H = ReadLE<qint32>(Stream);
        uchar Rest[28];
        ReadExactly(Stream, Rest, sizeof Rest);
        // Rest begins at byte 12 of the header, so offset 20 is byte 32, the number of colours
        // used. There 0 means the full 256.
        quint32 Used = qFromLittleEndian<quint32>(Rest + 20);
        if (Used == 0)
            Used = 256;
        if (Used > 65536)
            throw EKChannel(QStringLiteral("Invalid Header Format!"));
        // Entries past 256 are read and dropped, because the pixels start only after the last one.
        // With fewer than 256 the remaining entries keep their old colours.
        for (quint32 I = 0; I < Used; ++I) {
            uchar E[4];
            ReadExactly(Stream, E, 4);
            if (I < 256)
                Palette[I] = TKPaletteEntry{E[0], E[1], E[2], E[3]};
        }
    } else {
        throw EKChannel(QStringLiteral("Invalid Header Format!"));
    }
    // Pixels are read with this channel's own depth.
    Allocate(W, H, FBytesPerPixel ? FBytesPerPixel : 3);
    // A channel in another mode still had to read past the palette, but keeps its own.
    if (FMode == cmColorChannel)
        FPalette = Palette;
    if (Size() > 0)
        ReadExactly(Stream, FHandle.bits(), Size());
    // A positive height stores the bottom row first.
    if (H > 0)
        Flop();
    Changed();
}

void TKChannel::LoadFromFileStream(QIODevice &Stream)
{
    char FileHeader[14];
    // The file header is skipped without a check; what follows must start with the size of the
    // bitmap header.
    ReadExactly(Stream, FileHeader, sizeof FileHeader);
    LoadFromStream(Stream);
}

void TKChannel::LoadFromFile(const QString &FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, File.errorString()));
    LoadFromFileStream(File);
}

void TKChannel::LoadFromResourceID(int Id) { LoadFromResourceName(QString::number(Id)); }

void TKChannel::LoadFromResourceName(const QString &Name)
{
    QFile File(QStringLiteral(":/") + Name);
    if (!File.exists())
        File.setFileName(QStringLiteral(":/") + Name + QStringLiteral(".bmp"));
    if (!File.open(QIODevice::ReadOnly))
        throw EKChannel(QStringLiteral("Resource %1 not found").arg(Name));
    // A bitmap file carries a file header in front of the bitmap itself.
    if (File.peek(2) == "BM")
        LoadFromFileStream(File);
    else
        LoadFromStream(File);
}

void TKChannel::SaveToStream(QIODevice &Stream) const
{
    QByteArray Out;
    // Room for the 40-byte header, 256 palette entries of 4 bytes and the pixels. The layout is
    // the one that LoadFromStream reads in its 40-byte branch.
    Out.reserve(40 + 1024 + Size());
    WriteLE<quint32>(Out, 40);
    WriteLE<qint32>(Out, FWidth);
    WriteLE<qint32>(Out, FHeight);
    WriteLE<quint16>(Out, 1);
    WriteLE<quint16>(Out, quint16(FBytesPerPixel * 8)); // the true depth of the pixels that follow
    WriteLE<quint32>(Out, 0);                           // compression
    WriteLE<quint32>(Out, 0);
    WriteLE<qint32>(Out, 0);
    WriteLE<qint32>(Out, 0);
    WriteLE<quint32>(Out, 256); // colours used
    WriteLE<quint32>(Out, 0);
    for (const TKPaletteEntry &E : FPalette) {
        Out.append(char(E.Blue));
        Out.append(char(E.Green));
        Out.append(char(E.Red));
        Out.append(char(0));
    }
    // Bottom row first, as the positive height says; loading turns it back.
    for (int Y = FHeight - 1; Y >= 0; --Y)
        Out.append(reinterpret_cast<const char *>(Pixel(0, Y)), FBytesPerScanLine);
    // Everything goes out in one write, so a partly written picture shows up as an error here.
    if (Stream.write(Out) != Out.size())
        throw EStreamError(QStringLiteral("Stream write error"));
}

void TKChannel::SaveToFile(const QString &FileName) const
{
    QFile File(FileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, File.errorString()));
    // LoadFromFile skips these 14 bytes without looking at them, so for reading back only their
    // number counts.
    QByteArray FileHeader(14, '\0');
    FileHeader[0] = char(0x34);
    FileHeader[1] = char(0x12);
    File.write(FileHeader);
    SaveToStream(File);
}

// Moves each tone away from the middle in proportion to its distance. With Value 128, tone 200
// moves by 128 * 72 / 256 = 36 to 236, and tone 50 by 39 to 11. A negative Value pulls the tones
// towards the middle instead.
void TKChannel::ContrastTable(int Value, TKToneTable &Table) const
{
    for (int I = 0; I < 256; ++I) {
        const int D = Value * std::abs(128 - I) / 256;
        Table[I] = quint8(ClampByte(I < 127 ? I - D : I + D));
    }
}

// Moves each tone by a share of the way to white or to black, so the ends do not overshoot: Value
// 128 turns 100 into 177, and -128 turns it into 50.
void TKChannel::LightnessTable(int Value, TKToneTable &Table) const
{
    for (int I = 0; I < 256; ++I)
        Table[I] = quint8(ClampByte(Value < 0 ? I - ((I * -Value) >> 8) : I + ((Value * (255 - I)) >> 8)));
}

void TKChannel::GammaTable(TKToneTable &Table, double Gamma) const
{
    // Set apart because the logarithm of 0 is not finite. The others become 255 * (I / 255) ^ (1 /
    // Gamma), so a Gamma of 2 turns 64 into 128, and a Gamma of 0 turns everything above 0 into
    // 255.
    Table[0] = 0;
    for (int I = 1; I < 256; ++I) {
        // A gamma of 0 makes the exponent 0.
        const double E = Gamma == 0 ? 0.0 : std::log(I / 255.0) / Gamma;
        Table[I] = quint8(ClampByte(int(std::nearbyint(std::exp(E) * 255))));
    }
}

// Adds the same amount to each tone and stops at 0 and 255: with Value -80, tone 50 becomes 0.
void TKChannel::ShiftTable(int Value, TKToneTable &Table) const
{
    const int A = std::min(std::abs(Value), 255);
    for (int I = 0; I < 256; ++I)
        Table[I] = quint8(Value < 0 ? std::max(I - A, 0) : std::min(I + A, 255));
}

// Does nothing here, so Contrast, Lightness, RGB and Gamma change pixels only in a channel class
// that overrides it.
void TKChannel::ApplyTables(const QRect &, const TKToneTable &, const TKToneTable &, const TKToneTable &) {}

// Like the three methods after it, works out one table of 256 results per colour and leaves the
// pixels to ApplyTables, so the formula runs 256 times per colour however large the area is.
void TKChannel::Contrast(const QRect &ARect, int R, int G, int B)
{
    TKToneTable TR, TG, TB;
    ContrastTable(R, TR);
    ContrastTable(G, TG);
    ContrastTable(B, TB);
    ApplyTables(ARect, TR, TG, TB);
}

void TKChannel::Lightness(const QRect &ARect, int R, int G, int B)
{
    TKToneTable TR, TG, TB;
    LightnessTable(R, TR);
    LightnessTable(G, TG);
    LightnessTable(B, TB);
    ApplyTables(ARect, TR, TG, TB);
}

void TKChannel::RGB(const QRect &ARect, int R, int G, int B)
{
    TKToneTable TR, TG, TB;
    ShiftTable(R, TR);
    ShiftTable(G, TG);
    ShiftTable(B, TB);
    ApplyTables(ARect, TR, TG, TB);
}

void TKChannel::Gamma(const QRect &ARect, double R, double G, double B)
{
    TKToneTable TR, TG, TB;
    GammaTable(TR, R);
    GammaTable(TG, G);
    GammaTable(TB, B);
    ApplyTables(ARect, TR, TG, TB);
}

void TKChannel::Invert(const QRect &) {}

// ---- TKChannel8 -----------------------------------------------------------------

TKChannel8::TKChannel8(int AWidth, int AHeight, TKChannelMode AMode) : TKChannel(AWidth, AHeight, AMode)
{
    // Allocated here and not in the base constructor, which does not know the number of bytes per
    // pixel.
    Allocate(AWidth, AHeight, 1);
}

// ---- TKChannel24 ----------------------------------------------------------------

TKChannel24::TKChannel24(int AWidth, int AHeight, TKChannelMode AMode) : TKChannel(AWidth, AHeight, AMode)
{
    Allocate(AWidth, AHeight, 3);
}

std::unique_ptr<TKChannel24> TKChannel24::CreateFromHandle(const QImage &HBmp)
{
    // A null image has size 0 by 0 and gives an empty channel, not an error.
    auto C = std::make_unique<TKChannel24>(HBmp.width(), HBmp.height());
    if (!HBmp.isNull()) {
        // Converted first, so that the bytes have the blue, green, red order that the effects rely
        // on. Rows are copied one by one, without padding.
        const QImage Src = HBmp.convertToFormat(QImage::Format_BGR888);
        for (int Y = 0; Y < C->FHeight; ++Y)
            std::memcpy(C->Pixel(0, Y), Src.constScanLine(Y), size_t(C->FWidth) * 3);
    }
    return C;
}

std::unique_ptr<TKChannel24> TKChannel24::CreateCopy(const TKChannel24 &AChannel)
{
    auto C = std::make_unique<TKChannel24>(AChannel.FWidth, AChannel.FHeight, AChannel.FMode);
    // Both pictures have the same size and so the same row length, which lets the whole buffer be
    // copied at once.
    if (C->Size() > 0)
        std::memcpy(C->FHandle.bits(), AChannel.FHandle.constBits(), size_t(C->Size()));
    C->FPalette = AChannel.FPalette;
    return C;
}

void TKChannel24::ApplyTables(const QRect &ARect, const TKToneTable &TableR, const TKToneTable &TableG,
                              const TKToneTable &TableB)
{
    // When the rectangle lies outside the picture, the intersection has its bottom above its top
    // and the loops do not run. The other effects rely on this too.
    const QRect R = ARect.intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            uchar *P = Pixel(X, Y);
            P[0] = TableB[P[0]];
            P[1] = TableG[P[1]];
            P[2] = TableR[P[2]];
        }
}

void TKChannel24::Lighten(const QRect &Area, int Factor)
{
    const QRect R = Area.intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        // The step is the same for the three colours, so a row is treated as one run of bytes.
        uchar *P = Pixel(R.left(), Y);
        for (int I = 0; I < R.width() * 3; ++I)
            P[I] = LightStep(P[I], Factor);
    }
}

void TKChannel24::Luminosity(int L)
{
    LuminosityRect(Extents(), L);
}

void TKChannel24::LuminosityRect(const QRect &ARect, int L)
{
    // Shifts the range -128 to 127 onto factors 0 to 255, where 128 leaves the picture alone. That
    // is L = 0, which is skipped.
    ClampInt(L, -128, 127);
    if (L != 0)
        Lighten(ARect, L + 128);
}

// Walks the pixels that a channel placed at APos covers inside ARect; Fn gets
// this channel's pixel and the other channel's coordinates.
template <typename F>
void TKChannel24::ForEachMasked(const QRect &ARect, const QPoint &APos, const TKChannel &AChannel, F Fn)
{
    const QRect Placed(APos, QSize(AChannel.Width(), AChannel.Height()));
    // Clipping to Placed as well keeps the coordinates handed to Fn inside the other channel. With
    // APos at (10, 5), pixel (12, 6) reads its pixel (2, 1).
    const QRect R = ARect.intersected(Extents()).intersected(Placed);
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X)
            Fn(Pixel(X, Y), X - APos.x(), Y - APos.y());
}

void TKChannel24::WhiteAlphaChannel(const QRect &ARect, const QPoint &APos, const TKChannel &AAlphaChannel)
{
    if (AAlphaChannel.Mode() != cmAlphaChannel)
        return;
    ForEachMasked(ARect, APos, AAlphaChannel,
                  [&](uchar *P, int AX, int AY) { MaskLight(P, AAlphaChannel.ByteAt(AX, AY)); });
}

void TKChannel24::ColorAlphaChannel(const QRect &ARect, const QPoint &APos, TColor AColor,
                                    const TKChannel &AAlphaChannel, int AAlpha)
{
    if (AAlphaChannel.Mode() != cmAlphaChannel)
        return;
    const TColor C = ColorToRGB(AColor);
    const int Target[3] = {(C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF}; // blue, green, red
    ForEachMasked(ARect, APos, AAlphaChannel, [&](uchar *P, int AX, int AY) {
        // For a byte of 100, a target of 200, a mask of 128 and AAlpha 255, the step is 100 * 128
        // * 255 / 65536 = 49, which gives 149.
        const int M = AAlphaChannel.ByteAt(AX, AY);
        for (int I = 0; I < 3; ++I)
            P[I] = M == 255 ? uchar(Target[I]) : uchar(P[I] + (Target[I] - P[I]) * M * AAlpha / 65536);
    });
}

void TKChannel24::ColorChannel(const QRect &ARect, const QPoint &APos, const TKChannel &AColorChannel, int AAlpha)
{
    if (AColorChannel.Mode() != cmColorChannel || AColorChannel.BytesPerPixel() != 1)
        return;
    ForEachMasked(ARect, APos, AColorChannel, [&](uchar *P, int AX, int AY) {
        // Here the channel's byte is an index into its palette, not a tone, hence the test for one
        // byte per pixel.
        const TKPaletteEntry &E = AColorChannel.Palette()[AColorChannel.ByteAt(AX, AY)];
        const int Target[3] = {E.Blue, E.Green, E.Red};
        // AAlpha 256 gives the full palette colour. Rounding up leans to the brighter side: at
        // 128, a byte of 100 with target 101 becomes 101, but 101 with target 100 stays.
        for (int I = 0; I < 3; ++I)
            P[I] = uchar(ClampByte(P[I] + int(std::ceil((Target[I] - P[I]) * AAlpha / 256.0))));
    });
}

void TKChannel24::AlphaColorChannel(const QRect &ARect, const QPoint &APos, const TKChannel &AColorChannel,
                                    const TKChannel &AAlphaChannel, int AAlpha)
{
    // The sizes must match because ForEachMasked bounds the coordinates by the colour channel
    // only, and the same ones are used to read the mask.
    if (AColorChannel.Mode() != cmColorChannel || AColorChannel.BytesPerPixel() != 1
        || AAlphaChannel.Mode() != cmAlphaChannel || AColorChannel.Width() != AAlphaChannel.Width()
        || AColorChannel.Height() != AAlphaChannel.Height())
        return;
    ForEachMasked(ARect, APos, AColorChannel, [&](uchar *P, int AX, int AY) {
        const TKPaletteEntry &E = AColorChannel.Palette()[AColorChannel.ByteAt(AX, AY)];
        const int Target[3] = {E.Blue, E.Green, E.Red};
        // When mask and AAlpha are both 255 the colour is written directly; the division by 65536
        // would fall just short, taking 100 to 199 for a target of 200.
        const int M = AAlphaChannel.ByteAt(AX, AY);
        for (int I = 0; I < 3; ++I)
            P[I] = (M == 255 && AAlpha == 255) ? uchar(Target[I])
                                               : uchar(P[I] + (Target[I] - P[I]) * M * AAlpha / 65536);
    });
}

void TKChannel24::AlphaChannelFrame(const QRect &AClip, const QRect &RGBArea, const TKChannel &AAlphaChannel)
{
    const int AW = AAlphaChannel.Width(), AH = AAlphaChannel.Height();
    if (AAlphaChannel.Mode() != cmAlphaChannel || AW == 0 || AH == 0 || RGBArea.width() < AW
        || RGBArea.height() < AH)
        return;
    // The first half of the mask runs from the near edge, the last half ends at
    // the far edge and its middle line stretches over what lies between.
    auto MaskIndex = [](int I, int Length, int MaskLength) {
        const int Half = MaskLength / 2, FromEnd = Length - 1 - I;
        if (I < Half)
            return I;
        if (FromEnd < MaskLength - 1 - Half)
            return MaskLength - 1 - FromEnd;
        return Half;
    };
    const QRect R = RGBArea.intersected(AClip).intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        // Counted from RGBArea and not from the clipped rectangle, so a partial repaint shows the
        // same piece of the frame.
        const int AY = MaskIndex(Y - RGBArea.top(), RGBArea.height(), AH);
        for (int X = R.left(); X <= R.right(); ++X)
            MaskLight(Pixel(X, Y), AAlphaChannel.ByteAt(MaskIndex(X - RGBArea.left(), RGBArea.width(), AW), AY));
    }
}

void TKChannel24::AlphaChannelAlign(const QRect &AClip, const QRect &ARect, TColor AColor,
                                    const TKChannel &AAlphaChannel, TChannelAlign AAlign)
{
    if (AAlphaChannel.Mode() != cmAlphaChannel || AAlphaChannel.Width() == 0 || AAlphaChannel.Height() == 0)
        return;
    QRect Placed;
    AlignPictureRect(ARect, AAlphaChannel.Width(), AAlphaChannel.Height(), AAlign, Placed);
    const QRect Clip = AClip.intersected(ARect);
    // Relies on the frame values standing next to each other in the enum, from aFrame to
    // aFrameBottom. Frames only lighten or darken; AColor has no effect on them.
    if (AAlign >= aFrame && AAlign <= aFrameBottom) {
        AlphaChannelFrame(Clip, Placed, AAlphaChannel);
        return;
    }
    auto PlaceAt = [&](const QPoint &Pos) {
        // clNone lets the mask bytes lighten or darken the picture; any other colour is blended in
        // with the mask as its strength.
        if (AColor == clNone)
            WhiteAlphaChannel(Clip, Pos, AAlphaChannel);
        else
            ColorAlphaChannel(Clip, Pos, AColor, AAlphaChannel, 255);
    };
    // Tiles start at the corner of ARect, and Clip cuts those that stick out. The steps cannot be
    // 0, since an empty mask was turned away above; otherwise the loops would not end.
    if (AAlign == aTile) {
        for (int Y = ARect.top(); Y <= ARect.bottom(); Y += AAlphaChannel.Height())
            for (int X = ARect.left(); X <= ARect.right(); X += AAlphaChannel.Width())
                PlaceAt(QPoint(X, Y));
    } else {
        PlaceAt(Placed.topLeft());
    }
}

void TKChannel24::Flip()
{
    // Swaps pixels from both ends of each row towards the middle; in an odd width the middle one
    // stays.
    for (int Y = 0; Y < FHeight; ++Y)
        for (int L = 0, R = FWidth - 1; L < R; ++L, --R)
            std::swap_ranges(Pixel(L, Y), Pixel(L, Y) + 3, Pixel(R, Y));
}

void TKChannel24::Resize(TKChannel24 &AChannel) const
{
    if (FWidth == 0 || FHeight == 0 || AChannel.FWidth == 0 || AChannel.FHeight == 0)
        return;
    // Each source pixel fills the block up to where the next one starts, so
    // the target is covered to its last row and column.
    const double Dx = double(AChannel.FWidth) / FWidth, Dy = double(AChannel.FHeight) / FHeight;
    for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X) {
            // Going from 2 to 5 columns, source column 0 fills 0 and 1, and column 1 fills 2 to 4.
            // When shrinking, each block is still at least one pixel and later source pixels
            // overwrite earlier ones: from 5 to 2 columns, source columns 2 and 4 remain.
            const int L = int(X * Dx), T = int(Y * Dy);
            const int R = std::max(int((X + 1) * Dx), L + 1), B = std::max(int((Y + 1) * Dy), T + 1);
            const QRect Block = RectFromEdges(L, T, R, B).intersected(AChannel.Extents());
            const uchar *S = Pixel(X, Y);
            for (int TY = Block.top(); TY <= Block.bottom(); ++TY)
                for (int TX = Block.left(); TX <= Block.right(); ++TX)
                    std::memcpy(AChannel.Pixel(TX, TY), S, 3);
        }
}

void TKChannel24::Tile(TKChannel24 &AChannel) const
{
    // An empty source would make the % below divide by 0.
    if (FWidth == 0 || FHeight == 0)
        return;
    for (int Y = 0; Y < AChannel.FHeight; ++Y)
        for (int X = 0; X < AChannel.FWidth; ++X)
            std::memcpy(AChannel.Pixel(X, Y), Pixel(X % FWidth, Y % FHeight), 3);
}

void TKChannel24::Draw(QPainter &DC, int X, int Y) const
{
    if (!FHandle.isNull())
        DC.drawImage(X, Y, FHandle);
}

void TKChannel24::Stretch(QPainter &DC, int X, int Y, int W, int H) const
{
    if (!FHandle.isNull())
        DC.drawImage(QRect(X, Y, W, H), FHandle);
}

void TKChannel24::DrawRect(QPainter &DC, int X, int Y, const QRect &ARect) const
{
    // After clipping, the top left of the part that is left is what lands on X, Y.
    const QRect R = ARect.intersected(Extents());
    if (!R.isEmpty())
        DC.drawImage(QPoint(X, Y), FHandle, R);
}

void TKChannel24::TileDraw(QPainter &DC, int X, int Y, int W, int H) const
{
    if (FHandle.isNull() || W <= 0 || H <= 0)
        return;
    // Built off-screen by doubling, then copied at once.
    QImage Buffer(W, H, QImage::Format_RGB32);
    {
        QPainter P(&Buffer);
        P.drawImage(0, 0, FHandle);
        // Each pass copies what is already there: a width of 10 fills 100 in four copies, at 10,
        // 20, 40 and 80. The row must be complete before the next loop doubles it downwards. Both
        // loops need a start above 0, which a non-null FHandle ensures.
        for (int Filled = FWidth; Filled < W; Filled *= 2)
            P.drawImage(Filled, 0, Buffer, 0, 0, Filled, FHeight);
        for (int Filled = FHeight; Filled < H; Filled *= 2)
            P.drawImage(0, Filled, Buffer, 0, 0, W, Filled);
    }
    DC.drawImage(X, Y, Buffer);
}

void TKChannel24::CopyRect(const TKChannel24 &AChannel, int StartX, int StartY, const QRect &ARect)
{
    const QRect R = ARect.intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            // The start point belongs to the top left of the clipped rectangle: with StartX 4 and
            // R starting at 10, column 12 reads source column 6. Pixels whose source lies outside
            // AChannel stay as they are.
            const int SX = StartX + X - R.left(), SY = StartY + Y - R.top();
            if (AChannel.Extents().contains(SX, SY))
                std::memcpy(Pixel(X, Y), AChannel.Pixel(SX, SY), 3);
        }
}

void TKChannel24::SplitBlur(const QRect &ARect, int A)
{
    if (A == 0)
        return;
    const QRect R = ARect.intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        // The two sides differ at the edge. Upwards the pixel's own row is used unless Y - A lies
        // below the top row, while downwards the distance is cut to the last row. With A = 3 and
        // top 0, row 3 uses itself and row 4 uses row 1.
        const int YU = R.top() < Y - A ? Y - A : Y, YD = std::min(Y + A, R.bottom());
        for (int X = R.left(); X <= R.right(); ++X) {
            const int XL = R.left() < X - A ? X - A : X, XR = std::min(X + A, R.right());
            // Takes the mean of four corner pixels. The picture is changed in place, so the
            // corners above have already been blurred in this pass.
            const uchar *P1 = Pixel(XL, YU), *P2 = Pixel(XR, YU), *P3 = Pixel(XL, YD), *P4 = Pixel(XR, YD);
            uchar *P = Pixel(X, Y);
            for (int I = 0; I < 3; ++I)
                P[I] = uchar((P1[I] + P2[I] + P3[I] + P4[I]) >> 2);
        }
    }
}

void TKChannel24::GaussianBlur(const QRect &ARect, int A)
{
    // Repeats the four-corner blur with distances A, A - 1 and so on down to 1. An A of 0 or less
    // does nothing.
    for (int I = A; I >= 1; --I)
        SplitBlur(ARect, I);
}

void TKChannel24::MaskSplitBlur(const TKChannel24 &AMask, const QRect &ARect, int A)
{
    if (A == 0)
        return;
    // The mask lies on the picture with both origins together, so only the area that both have is
    // treated. The blur still reads corner pixels that the mask itself leaves out.
    const QRect R = ARect.intersected(Extents()).intersected(AMask.Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        const int YU = R.top() < Y - A ? Y - A : Y, YD = std::min(Y + A, R.bottom());
        for (int X = R.left(); X <= R.right(); ++X) {
            const uchar *M = AMask.Pixel(X, Y);
            // Only grey mask pixels that are not white.
            if (!(M[0] == M[1] && M[1] == M[2]) || M[2] == 255)
                continue;
            const int XL = R.left() < X - A ? X - A : X, XR = std::min(X + A, R.right());
            const uchar *P1 = Pixel(XL, YU), *P2 = Pixel(XR, YU), *P3 = Pixel(XL, YD), *P4 = Pixel(XR, YD);
            uchar *P = Pixel(X, Y);
            for (int I = 0; I < 3; ++I)
                P[I] = uchar((P1[I] + P2[I] + P3[I] + P4[I]) >> 2);
        }
    }
}

void TKChannel24::Blur(const QRect &ARect, int A)
{
    const QRect R = ARect.intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            uchar *P = Pixel(X, Y);
            // Each neighbour is averaged into the running value, so later ones weigh more: 100
            // followed by two neighbours of 200 gives 150 and then 175. The last one visited, at
            // the lower right, counts half. The work grows with the square of 2 * A + 1.
            int V[3] = {P[0], P[1], P[2]};
            for (int Dx = -A; Dx <= A; ++Dx)
                for (int Dy = -A; Dy <= A; ++Dy) {
                    if (!R.contains(X + Dx, Y + Dy))
                        continue;
                    const uchar *N = Pixel(X + Dx, Y + Dy);
                    for (int I = 0; I < 3; ++I)
                        V[I] = (V[I] + N[I]) >> 1;
                }
            for (int I = 0; I < 3; ++I)
                P[I] = uchar(V[I]);
        }
}

void TKChannel24::Smooth(const QRect &ARect, int W)
{
    const QRect R = ARect.intersected(Extents());
    // W + 4 is the divisor below, so W = -4 has to be turned away.
    if (R.isEmpty() || W + 4 == 0)
        return;
    for (int Y = R.top(); Y <= R.bottom(); ++Y) {
        // A missing neighbour is taken from the other side.
        const int Up = Y == R.top() ? std::min(Y + 1, R.bottom()) : Y - 1;
        const int Down = Y == R.bottom() ? std::max(Y - 1, R.top()) : Y + 1;
        for (int X = R.left(); X <= R.right(); ++X) {
            const int Left = X == R.left() ? std::min(X + 1, R.right()) : X - 1;
            const int Right = X == R.right() ? std::max(X - 1, R.left()) : X + 1;
            // W is the weight of the pixel against its four neighbours. With neighbours of 100 and
            // a pixel of 200, W = 4 gives 1200 / 8 = 150. W = -8 gives -1200 / -4 = 300, cut to
            // 255, so a weight below -4 sharpens.
            uchar *P = Pixel(X, Y);
            const uchar *L = Pixel(Left, Y), *Rt = Pixel(Right, Y), *U = Pixel(X, Up), *D = Pixel(X, Down);
            for (int I = 0; I < 3; ++I)
                P[I] = uchar(ClampByte((L[I] + Rt[I] + U[I] + D[I] + W * P[I]) / (W + 4)));
        }
    }
}

void TKChannel24::Noise(const QRect &ARect, int A)
{
    if (A <= 0)
        return;
    const QRect R = ARect.intersected(Extents());
    QRandomGenerator *Random = QRandomGenerator::global();
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            // Each colour gets its own random step, so the noise is coloured. For A = 10 the step
            // runs from -5 to 4.
            uchar *P = Pixel(X, Y);
            for (int I = 0; I < 3; ++I)
                P[I] = uchar(ClampByte(P[I] + int(Random->bounded(A)) - A / 2));
        }
}

void TKChannel24::MergeColor(const QRect &ARect, TColor Color, int P)
{
    const TColor C = ColorToRGB(Color);
    const int Target[3] = {(C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF};
    const QRect R = ARect.intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            // P is the percentage of the picture that stays: 75 turns 100 with a target of 200
            // into 125, 100 changes nothing and 0 fills with the colour.
            uchar *Px = Pixel(X, Y);
            for (int I = 0; I < 3; ++I)
                Px[I] = uchar(ClampByte((Px[I] * P + Target[I] * (100 - P)) / 100));
        }
}

void TKChannel24::MiddleBitMap(const TKChannel24 &AChannel)
{
    // Pixels are paired by position, so pictures of different size are left alone. The mean is
    // rounded down: 101 and 200 give 150.
    if (AChannel.FWidth != FWidth || AChannel.FHeight != FHeight)
        return;
    for (int Y = 0; Y < FHeight; ++Y)
        for (int X = 0; X < FWidth; ++X) {
            uchar *P = Pixel(X, Y);
            const uchar *O = AChannel.Pixel(X, Y);
            for (int I = 0; I < 3; ++I)
                P[I] = uchar((P[I] + O[I]) >> 1);
        }
}

void TKChannel24::Morph(const TKChannel24 &AChannel, int StartX, int StartY, const QRect &ARect, double Kf)
{
    // 0 keeps this picture and 1 takes the other one; 0.25 turns 100 against 200 into 125.
    Kf = std::clamp(Kf, 0.0, 1.0);
    const QRect R = ARect.intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            const int SX = StartX + X - R.left(), SY = StartY + Y - R.top();
            if (!AChannel.Extents().contains(SX, SY))
                continue;
            uchar *P = Pixel(X, Y);
            const uchar *O = AChannel.Pixel(SX, SY);
            for (int I = 0; I < 3; ++I)
                P[I] = uchar(ClampByte(int(std::nearbyint((1 - Kf) * P[I] + Kf * O[I]))));
        }
}

namespace {

// Weight of the picture (0 where the colour is full) at a pixel of the rect.
double GradientWeight(const QRect &R, int X, int Y, TKGradientKind Kind)
{
    // At least 1, as both are divisors. With gdRight and a width of 100 the weight falls from 0.99
    // in the first column to 0 in the last, so the full colour stands at the side named. The
    // centre kinds have 0 in the middle and rise towards both edges.
    const int W = std::max(R.width(), 1), H = std::max(R.height(), 1);
    double T;
    switch (Kind) {
    case gdRight: T = double(R.right() - X) / W; break;
    case gdLeft: T = double(X - R.left()) / W; break;
    case gdTop: T = double(Y - R.top()) / H; break;
    case gdBottom: T = double(R.bottom() - Y) / H; break;
    case gdVCenter: T = double(std::abs(X - (R.left() + R.width() / 2))) / std::max(R.width() / 2, 1); break;
    default: T = double(std::abs(Y - (R.top() + R.height() / 2))) / std::max(R.height() / 2, 1); break;
    }
    return std::min(T, 1.0);
}

} // namespace

void TKChannel24::Gradient(const QRect &ARect, TColor Color, TKGradientKind Kind)
{
    const TColor C = ColorToRGB(Color);
    const int Target[3] = {(C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF};
    const QRect R = ARect.intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            // Measured over the clipped rectangle, so the gradient spans the visible part when
            // ARect reaches beyond the picture.
            const double T = GradientWeight(R, X, Y, Kind);
            uchar *P = Pixel(X, Y);
            for (int I = 0; I < 3; ++I)
                P[I] = uchar(ClampByte(int(std::nearbyint(Target[I] * (1 - T) + T * P[I]))));
        }
}

void TKChannel24::Gradient(const TKChannel24 &AChannel, TKGradientKind Kind)
{
    // The other picture takes the place of the colour and is read at the same coordinates, hence
    // the equal sizes. It shows fully where the weight is 0.
    if (AChannel.FWidth != FWidth || AChannel.FHeight != FHeight)
        return;
    const QRect R = Extents();
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            const double T = GradientWeight(R, X, Y, Kind);
            uchar *P = Pixel(X, Y);
            const uchar *O = AChannel.Pixel(X, Y);
            for (int I = 0; I < 3; ++I)
                P[I] = uchar(ClampByte(int(std::nearbyint(O[I] * (1 - T) + T * P[I]))));
        }
}

void TKChannel24::Wave(const QRect &ARect, int xDiv, int yDiv, double RatioVal)
{
    if (xDiv == 0 || yDiv == 0)
        return;
    const QRect R = ARect.intersected(Extents());
    if (R.isEmpty())
        return;
    // Source pixels can lie in rows and columns already overwritten, so they are read from an
    // untouched copy.
    const QImage Copy = FHandle.copy();
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            // The row decides the sideways shift and the column the vertical one, each up to
            // RatioVal pixels. With RatioVal 10 and yDiv 20, row 31 reads 10 columns to the right.
            // Positions beyond the rectangle repeat its border pixels.
            const int SX = std::clamp(int(std::nearbyint(std::sin(double(Y) / yDiv) * RatioVal + X)), R.left(),
                                      R.right());
            const int SY = std::clamp(int(std::nearbyint(Y + RatioVal * std::sin(double(X) / xDiv))), R.top(),
                                      R.bottom());
            std::memcpy(Pixel(X, Y), Copy.constScanLine(SY) + SX * 3, 3);
        }
}

void TKChannel24::GrayScale(const QRect &ARect)
{
    const QRect R = ARect.intersected(Extents());
    for (int Y = R.top(); Y <= R.bottom(); ++Y)
        for (int X = R.left(); X <= R.right(); ++X) {
            uchar *P = Pixel(X, Y);
            // The weights add up to 100, so white stays 255 and a grey pixel keeps its tone. Pure
            // green becomes 59 * 255 / 100, rounded to 150.
            const uchar G = uchar(std::nearbyint((30.0 * P[2] + 59.0 * P[1] + 11.0 * P[0]) / 100.0));
            P[0] = P[1] = P[2] = G;
        }
}
