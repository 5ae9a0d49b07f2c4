/*
 * Exercises in-memory pictures of 24 and 8 bits per pixel: their memory layout, drawing through a
 * canvas, streams and files, tone tables, blurs, masks and geometry. Pixels are read and written
 * as integers with red in the high byte and blue in the low one, while rows in memory start with
 * blue. The effects mostly change a channel in place, so a test builds the same picture twice with
 * Pattern, alters one and compares it with the other. Expected values are worked out in integers,
 * because the rounding is part of what is checked.
 */
#include "Graphics/OrbelChannels.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QPainter>
#include <QtEndian>

namespace {

// A 24-bit channel whose pixel (x, y) holds distinct bytes that no blur keeps.
std::unique_ptr<TKChannel24> Pattern(int W, int H)
{
    // The result depends on the position alone, so a second call of the same size gives an
    // identical reference. Pixel (1, 1) has blue 9 + 5 + 1 = 15, green 30 + 1 + 7 = 38 and red 10
    // + 3 = 13.
    auto C = std::make_unique<TKChannel24>(W, H);
    for (int Y = 0; Y < H; ++Y)
        for (int X = 0; X < W; ++X)
            C->SetPixel(X, Y, ((X * X * 9 + Y * Y * 5 + X) & 0xFF) | ((Y * 30 + X * X + 7) << 8) | ((X * 10 + Y * Y * 3) << 16));
    return C;
}

int Blue(int P) { return P & 0xFF; }

TEST(OrbelChannels, LayoutAndPixelAccess)
{
    // Rows are padded to a multiple of 4 bytes: 5 pixels of 3 bytes make 15, rounded up to 16, and
    // 5 single bytes become 8.
    EXPECT_EQ(TKChannel24(5, 2).BytesPerScanLine(), 16);
    EXPECT_EQ(TKChannel8(5, 2).BytesPerScanLine(), 8);
    TKChannel24 C(5, -3); // a negative height counts as its size
    EXPECT_EQ(C.Height(), 3);
    EXPECT_EQ(C.Size(), 48);
    EXPECT_EQ(C.Extents(), QRect(0, 0, 5, 3));

    uchar *P = C.GetLine(1) + 3 * 2;
    P[0] = 1; // blue
    P[1] = 2; // green
    P[2] = 3; // red
    EXPECT_EQ(C.GetPixel(2, 1), 0x030201);
    C.SetPixel(4, 2, 0x0A0B0C);
    // Pixel 4 starts at byte 4 * 3 = 12, and the lowest byte of the integer, the blue one, is
    // stored first.
    EXPECT_EQ(C.GetLine(2)[12], 0x0C);
    EXPECT_EQ(C.GetPixel(5, 0), 0); // outside
    // Unlike a negative height, a negative width is refused with an exception.
    EXPECT_THROW(TKChannel24(-1, 1), EKChannel);
}

TEST(OrbelChannels, CanvasDrawsIntoThePixels)
{
    TKChannel24 C(6, 4);
    C.Canvas()->fillRect(QRect(1, 1, 2, 2), QColor(10, 20, 30));
    EXPECT_EQ(C.GetPixel(1, 1), 0x0A141E); // red, green, blue from the high byte down
    // The filled rectangle covers x = 1 and 2 only, so the pixel at 3 still holds the 0 a new
    // channel starts with.
    EXPECT_EQ(C.GetPixel(3, 1), 0);
    TKChannel8 M(6, 4);
    M.Canvas()->fillRect(QRect(0, 0, 6, 4), QColor(200, 200, 200));
    EXPECT_EQ(M.GetPixel(5, 3), 200);
}

TEST(OrbelChannels, SaveAndLoadKeepThePicture)
{
    auto Original = Pattern(5, 3);
    QBuffer Stream;
    Stream.open(QIODevice::ReadWrite);
    Original->SaveToStream(Stream);
    const QByteArray Bytes = Stream.data();
    // 40 + 1024 bytes stand before the pixels, whose 3 padded rows of 16 bytes make 48, giving
    // 1112 in all.
    ASSERT_EQ(Bytes.size(), 40 + 1024 + Original->Size());
    EXPECT_EQ(qFromLittleEndian<quint16>(Bytes.constData() + 14), 24); // the true depth

    // A buffer has one position for reading and writing, and saving left it at the end, so it must
    // be rewound before loading.
    Stream.seek(0);
    // Starts at 1x1 so that the load has to take its size from the stream. The change event must
    // come once for the whole load, not once for each step.
    TKChannel24 Back(1, 1);
    int Changes = 0;
    Back.OnChange = [&](TKChannel *) { ++Changes; };
    Back.LoadFromStream(Stream);
    EXPECT_EQ(Changes, 1);
    ASSERT_EQ(Back.Width(), 5);
    ASSERT_EQ(Back.Height(), 3);
    for (int Y = 0; Y < 3; ++Y)
        for (int X = 0; X < 5; ++X)
            EXPECT_EQ(Back.GetPixel(X, Y), Original->GetPixel(X, Y)) << X << "," << Y;

    TKChannel8 Mask(3, 2);
    Mask.SetPixel(0, 0, 9);
    Mask.SetPixel(2, 1, 200);
    QBuffer MaskStream;
    MaskStream.open(QIODevice::ReadWrite);
    Mask.SaveToStream(MaskStream);
    EXPECT_EQ(qFromLittleEndian<quint16>(MaskStream.data().constData() + 14), 8);
    MaskStream.seek(0);
    TKChannel8 MaskBack(1, 1);
    MaskBack.LoadFromStream(MaskStream);
    EXPECT_EQ(MaskBack.GetPixel(0, 0), 9);
    EXPECT_EQ(MaskBack.GetPixel(2, 1), 200);
}

TEST(OrbelChannels, FilesCarryTheirOwnHeader)
{
    auto Original = Pattern(4, 4);
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("channel.bmp");
    Original->SaveToFile(Name);
    QFile F(Name);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    // The file begins with two marker bytes, the little-endian form of 0x1234, which the plain
    // stream does not have.
    EXPECT_EQ(F.read(2), QByteArray("\x34\x12", 2));
    F.close();
    TKChannel24 Back(1, 1);
    Back.LoadFromFile(Name);
    EXPECT_EQ(Back.GetPixel(3, 0), Original->GetPixel(3, 0));
}

TEST(OrbelChannels, BadStreamsFailCleanly)
{
    TKChannel24 C(2, 2);
    // The first four bytes are read as a little-endian header size, here 17, which is not
    // accepted.
    QByteArray Bad("\x11\x00\x00\x00", 4);
    QBuffer B1(&Bad);
    B1.open(QIODevice::ReadOnly);
    try {
        C.LoadFromStream(B1);
        FAIL() << "no exception";
    } catch (const EKChannel &E) {
        EXPECT_EQ(E.Message(), "Invalid Header Format!");
    }

    QByteArray Empty(4, '\0'); // header size 0 loads nothing
    QBuffer B2(&Empty);
    B2.open(QIODevice::ReadOnly);
    C.LoadFromStream(B2);
    // The channel keeps its former size, so an empty header is neither an error nor a reset.
    EXPECT_EQ(C.Width(), 2);

    QBuffer Full;
    Full.open(QIODevice::ReadWrite);
    Pattern(8, 8)->SaveToStream(Full);
    // The header is whole, but only 10 of the 8 * 24 = 192 pixel bytes are left, so the load fails
    // as a stream error and not as a format error.
    QByteArray Cut = Full.data().left(40 + 1024 + 10);
    QBuffer B3(&Cut);
    B3.open(QIODevice::ReadOnly);
    EXPECT_THROW(C.LoadFromStream(B3), EStreamError);
}

TEST(OrbelChannels, ToneTables)
{
    TKChannel24 C(1, 1);
    TKToneTable T;
    // At 256 the distance from the middle value 128 doubles: 100 becomes 128 - 56 = 72, and 200
    // would become 272 and is held at 255.
    C.ContrastTable(256, T);
    EXPECT_EQ(T[0], 0);
    EXPECT_EQ(T[100], 72);
    EXPECT_EQ(T[128], 128);
    EXPECT_EQ(T[200], 255);
    // Moves each value half way to black, so 200 gives 100. With +128 it goes half way to white:
    // 55 + 200 / 2 = 155.
    C.LightnessTable(-128, T);
    EXPECT_EQ(T[200], 100);
    C.LightnessTable(128, T);
    EXPECT_EQ(T[55], 155);
    C.GammaTable(T, 0);
    EXPECT_EQ(T[0], 0);
    EXPECT_EQ(T[1], 255);
    C.GammaTable(T, 1);
    EXPECT_EQ(T[77], 77);
    C.ShiftTable(-300, T);
    EXPECT_EQ(T[255], 0);
    C.ShiftTable(10, T);
    EXPECT_EQ(T[250], 255);
    EXPECT_EQ(T[5], 15);

    auto P = Pattern(3, 3);
    // Adds 10 to blue only. The rectangle starts at (1, 1), so (0, 0) stays as it was, while (2,
    // 2) goes from 58 to 68.
    P->RGB(QRect(1, 1, 5, 5), 0, 0, 10); // clipped to the picture
    EXPECT_EQ(Blue(P->GetPixel(0, 0)), Blue(Pattern(3, 3)->GetPixel(0, 0)));
    EXPECT_EQ(Blue(P->GetPixel(2, 2)), Blue(Pattern(3, 3)->GetPixel(2, 2)) + 10);
    const int Before = P->GetPixel(1, 2);
    P->Invert(P->Extents());
    EXPECT_EQ(P->GetPixel(1, 2), Before);
}

TEST(OrbelChannels, Luminosity)
{
    auto P = Pattern(4, 3);
    auto Same = Pattern(4, 3);
    P->Luminosity(0);
    EXPECT_EQ(std::memcmp(P->Image(), Same->Image(), P->Size()), 0);
    P->Luminosity(-128);
    for (int X = 0; X < 4; ++X)
        EXPECT_EQ(P->GetPixel(X, 2), 0);
    auto W = Pattern(4, 3);
    W->Luminosity(127);
    const int V = Blue(Same->GetPixel(1, 1));
    // Blue 15 moves towards white by (240 * 127) >> 7 = 238 and ends at 253.
    EXPECT_EQ(Blue(W->GetPixel(1, 1)), V + (((255 - V) * 127) >> 7));
}

TEST(OrbelChannels, SplitBlurUsesTheRectsEdges)
{
    auto P = Pattern(6, 6);
    auto O = Pattern(6, 6);
    P->SplitBlur(P->Extents(), 1);
    // Top-left: itself, right, below and lower-right.
    const int Mean = (Blue(O->GetPixel(0, 0)) + Blue(O->GetPixel(1, 0)) + Blue(O->GetPixel(0, 1))
                      + Blue(O->GetPixel(1, 1))) / 4;
    // Neighbours beyond the edge are replaced by edge pixels, so the corner averages 0, 10, 5 and
    // 15: 30 / 4 = 7 in integers.
    EXPECT_EQ(Blue(P->GetPixel(0, 0)), Mean);
    // Second column still uses itself as its left neighbour (on the blurred first row).
    auto Row = Pattern(6, 1);
    auto RowO = Pattern(6, 1);
    Row->SplitBlur(Row->Extents(), 1);
    // In a single row the lines above and below are the row itself, so each side counts twice: (2
    // * 10 + 2 * 38) / 4 = 24.
    EXPECT_EQ(Blue(Row->GetPixel(1, 0)), (2 * Blue(RowO->GetPixel(1, 0)) + 2 * Blue(RowO->GetPixel(2, 0))) / 4);
    // The blur works in place from left to right, so the left neighbour is the already blurred 24:
    // (2 * 24 + 2 * 84) / 4 = 54.
    EXPECT_EQ(Blue(Row->GetPixel(2, 0)), (2 * Blue(Row->GetPixel(1, 0)) + 2 * Blue(RowO->GetPixel(3, 0))) / 4);

    auto Z = Pattern(6, 6);
    Z->SplitBlur(Z->Extents(), 0);
    EXPECT_EQ(std::memcmp(Z->Image(), O->Image(), Z->Size()), 0);
}

TEST(OrbelChannels, MaskSplitBlurOnlyUnderGreyMaskPixels)
{
    auto P = Pattern(4, 4);
    auto O = Pattern(4, 4);
    TKChannel24 Mask(4, 4);
    // White mask pixels leave the picture alone, so a blur can come only from the two pixels set
    // below, and only the one with equal channels counts.
    Mask.Canvas()->fillRect(QRect(0, 0, 4, 4), Qt::white);
    Mask.SetPixel(2, 2, 0x404040); // grey: blurred
    Mask.SetPixel(1, 1, 0x102030); // coloured: left alone
    P->MaskSplitBlur(Mask, P->Extents(), 1);
    for (int Y = 0; Y < 4; ++Y)
        for (int X = 0; X < 4; ++X)
            if (X != 2 || Y != 2) {
                EXPECT_EQ(P->GetPixel(X, Y), O->GetPixel(X, Y)) << X << "," << Y;
            }
    EXPECT_NE(P->GetPixel(2, 2), O->GetPixel(2, 2));
}

TEST(OrbelChannels, AlphaMasks)
{
    TKChannel24 C(4, 1);
    for (int X = 0; X < 4; ++X)
        C.SetPixel(X, 0, 0x646464);
    TKChannel8 Mask(2, 1);
    Mask.SetPixel(0, 0, 255);
    Mask.SetPixel(1, 0, 0);
    // The 2x1 mask is laid at x = 1 and covers pixels 1 and 2. Mask 255 lifts 100 by (155 * 127)
    // >> 7 = 153 to 253, and mask 0 gives black.
    C.WhiteAlphaChannel(C.Extents(), QPoint(1, 0), Mask);
    EXPECT_EQ(C.GetPixel(0, 0), 0x646464); // not covered
    EXPECT_EQ(Blue(C.GetPixel(1, 0)), 100 + (((255 - 100) * 127) >> 7));
    EXPECT_EQ(C.GetPixel(2, 0), 0);
    EXPECT_EQ(C.GetPixel(3, 0), 0x646464);

    TKChannel8 NotAMask(2, 1, cmColorChannel);
    TKChannel24 D(2, 1);
    D.WhiteAlphaChannel(D.Extents(), QPoint(0, 0), NotAMask); // wrong mode: nothing
    EXPECT_EQ(D.GetPixel(0, 0), 0);

    D.ColorAlphaChannel(D.Extents(), QPoint(0, 0), clRed, Mask, 255);
    EXPECT_EQ(D.GetPixel(0, 0), 0xFF0000); // full mask: the colour itself (red in the high byte)
    EXPECT_EQ(D.GetPixel(1, 0), 0);
}

TEST(OrbelChannels, GeometryAndColourEffects)
{
    auto P = Pattern(3, 2);
    auto O = Pattern(3, 2);
    P->Flip();
    // Flip mirrors left to right, so column 0 gets column 2 of the same row. Flop then swaps the
    // rows, and both together bring (2, 1) to (0, 0).
    EXPECT_EQ(P->GetPixel(0, 1), O->GetPixel(2, 1));
    P->Flop();
    EXPECT_EQ(P->GetPixel(0, 0), O->GetPixel(2, 1));

    TKChannel24 Big(6, 4);
    // The target's own size sets the scale, here twice as large each way, and the corners must
    // come from the matching corners.
    O->Resize(Big);
    EXPECT_EQ(Big.GetPixel(0, 0), O->GetPixel(0, 0));
    EXPECT_EQ(Big.GetPixel(5, 3), O->GetPixel(2, 1));

    TKChannel24 Tiled(7, 5);
    O->Tile(Tiled);
    // Tiling wraps by the source size of 3x2: (6, 4) falls on (0, 0), and (4, 3) on (1, 1).
    EXPECT_EQ(Tiled.GetPixel(6, 4), O->GetPixel(0, 0));
    EXPECT_EQ(Tiled.GetPixel(4, 3), O->GetPixel(1, 1));

    TKChannel24 G(1, 1);
    G.SetPixel(0, 0, 0x0A6432); // red 10, green 100, blue 50
    G.GrayScale(G.Extents());
    EXPECT_EQ(G.GetPixel(0, 0), 0x444444); // (30 · 10 + 59 · 100 + 11 · 50) / 100 = 67.5 rounds to 68
}

} // namespace
