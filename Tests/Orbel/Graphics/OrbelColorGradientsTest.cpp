/*
 * Checks how a gradient turns its colour and opacity keys into lookup tables and paints from them.
 * Keys sit on a scale of 0 to 999; the table calls spread them over an array of the caller's
 * length, and Draw and Blend lay the colours between two points. Later tests cover the text lists
 * that build keys, and the classes tied to a control, whose keys follow their list. Images are
 * filled with a known colour first and read back after the painter's scope has closed. Tests that
 * create widgets need a running QApplication.
 */
#include "Graphics/OrbelColorGradients.h"
#include "Graphics/OrbelGradient.h"
#include "Graphics/OrbelGraphics.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

TColor At(const QImage &Img, int X, int Y) { return QColorToColor(Img.pixelColor(X, Y)); }

// 0x00RRGGBB entry of a table made with SwapRedBlue.
quint32 Swapped(TColor C) { return quint32(((C & 0xFF) << 16) | (C & 0xFF00) | ((C >> 16) & 0xFF)); }

TEST(OrbelColorGradients, BayerMatrix)
{
    // The first row is pinned literally because the order of the thresholds, not just their set,
    // makes the dither pattern.
    const std::array<quint8, 16> Row0 = {0, 128, 32, 160, 8, 136, 40, 168, 2, 130, 34, 162, 10, 138, 42, 170};
    EXPECT_EQ(DitherMatrix()[0], Row0);
    // Every threshold 0..255 appears once.
    std::array<int, 256> Seen{};
    for (const auto &Row : DitherMatrix())
        for (quint8 V : Row)
            ++Seen[V];
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), 1), 256);
}

TEST(OrbelColorGradients, LinearRedToBlue)
{
    // Keys given to the constructor are spread evenly, so two of them land on 0 and 999.
    TKColorGradient G({clRed, clBlue});
    ASSERT_EQ(G.GetColorKey(1)->Position(), 999);
    QImage Img(200, 4, QImage::Format_ARGB32);
    Img.fill(Qt::white);
    {
        QPainter P(&Img);
        G.Draw(P, Img.rect(), QPoint(0, 0), QPoint(100, 0), kgsLinear, false, 0, 1);
    }
    EXPECT_EQ(At(Img, 0, 2), clRed);
    EXPECT_NE(At(Img, 99, 2), clBlue);
    // Past the second point the last colour goes on rather than starting over.
    for (int X = 100; X < 200; ++X)
        EXPECT_EQ(At(Img, X, 2), clBlue) << X;
    EXPECT_EQ(Img.pixelColor(150, 1).alpha(), 255);
    // Half way the channels meet in the middle.
    const TColor Mid = At(Img, 50, 0);
    EXPECT_NEAR(Mid & 0xFF, 128, 2);
    EXPECT_NEAR((Mid >> 16) & 0xFF, 127, 2);
}

TEST(OrbelColorGradients, SymmetricalAndReverse)
{
    TKColorGradient G({clRed, clBlue});
    TKColorArray T(GradientTableSize);
    // The mirrored table runs through the keys in its first half and back in the second, so both
    // entries beside the middle hold the last key's colour.
    G.GetColors(T, kgoSymmetrical, 1, false);
    EXPECT_EQ(T.front(), quint32(clRed));
    EXPECT_EQ(T[4095], quint32(clBlue));
    EXPECT_EQ(T[4096], quint32(clBlue));
    EXPECT_EQ(T.back(), quint32(clRed));
    G.GetColors(T, kgoSymmetrical | kgoReverse, 1, false);
    EXPECT_EQ(T.front(), quint32(clBlue));
    EXPECT_EQ(T[4095], quint32(clRed));
    // The last argument asks for red and blue exchanged, which gives 0x00RRGGBB entries.
    G.GetColors(T, kgoReverse, 1, true);
    EXPECT_EQ(T.front(), Swapped(clBlue));
    EXPECT_EQ(T.back(), Swapped(clRed));
}

TEST(OrbelColorGradients, BeforeTheFirstKey)
{
    TKColorGradient G;
    G.BeginUpdate();
    auto *A = G.AddColorKey();
    A->SetPosition(700);
    A->SetColor(clBlue);
    auto *B = G.AddColorKey();
    B->SetPosition(300);
    B->SetColor(clRed);
    G.EndUpdate();
    // A was added first but sits at 700. Sorting keeps the key objects themselves, so the pointer
    // can be compared.
    ASSERT_EQ(G.GetColorKey(0), B); // kept sorted by position

    TKColorArray T(1000); // one entry per position
    G.GetColors(T, 0, 1, false);
    for (int I = 0; I <= 300; ++I)
        EXPECT_EQ(T[I], quint32(clRed)) << I;
    EXPECT_EQ(T[999], quint32(clBlue));

    // Now the colours also run from 700 over the end to 300, a way of 600 positions. Position 0 is
    // 300 into it, so each channel has moved by 127.5, cut to 127: blue 255 - 127 = 0x80, red
    // 0x7F.
    G.SetSeamless(true);
    G.GetColors(T, 0, 1, false);
    EXPECT_EQ(T[0], quint32(0x80007F)); // half way from the last key (blue) to the first (red)
    EXPECT_EQ(T[300], quint32(clRed));
}

TEST(OrbelColorGradients, IterationsRepeatTheColours)
{
    TKColorGradient G({clBlack, clWhite});
    TKColorArray T(1000);
    // Two runs in 1000 entries move two positions per entry, so entry 500 starts the second run at
    // position 0.
    G.GetColors(T, 0, 2, false);
    EXPECT_EQ(T[0], quint32(clBlack));
    EXPECT_EQ(T[500], quint32(clBlack));
    // Entry 499 stands at position 998: 255 · 998 / 999 = 254.7, truncated to 254.
    EXPECT_EQ(T[499] & 0xFF, 254u);
    // The property is clamped to 1..100, while the count passed to GetColors below is taken as
    // given.
    G.SetColorIterations(0);
    EXPECT_EQ(G.ColorIterations(), 1);
    G.SetColorIterations(500);
    EXPECT_EQ(G.ColorIterations(), 100);
    G.GetColors(T, 0, 1000, false); // a step past the whole table still wraps into it
    EXPECT_EQ(T[1], quint32(clBlack));
}

TEST(OrbelColorGradients, TablesWithoutKeys)
{
    TKColorGradient G;
    TKColorArray T(4);
    G.GetColors(T, 0, 1, false);
    EXPECT_EQ(T[2], 0x00FFFFFFu);
    TKColor64Array T64(3);
    G.GetColors64(T64, 0, 1, false);
    EXPECT_EQ(T64[0].R, 65535);
    TKOpacityArray O(3);
    // The last argument is the value that stands for opaque; without keys every entry gets it.
    G.GetOpacities(O, 0, 1, 256);
    EXPECT_EQ(O[1], 256);
    G.AssignOpacities({128});
    // One key fills the whole table. Keys count in 256ths, so 128 becomes 128 · 65536 / 256 =
    // 32768.
    G.GetOpacities(O, 0, 1, 65536);
    EXPECT_EQ(O[1], 32768);
    // A system colour is resolved to its RGB value before it enters the table.
    G.AssignColors({clBtnFace});
    G.GetColors(T, 0, 1, false);
    EXPECT_EQ(T[0], quint32(ColorToRGB(clBtnFace)));

    G.AssignOpacities({0, 256});
    TKOpacityArray Ramp(1000);
    G.GetOpacities(Ramp, 0, 1, 256);
    EXPECT_EQ(Ramp[0], 0);
    EXPECT_EQ(Ramp[500], 128);
    EXPECT_EQ(Ramp[999], 256);
}

TEST(OrbelColorGradients, BlendingUsesTheOpacities)
{
    // Equal keys give one colour everywhere, so the result depends on the opacity alone.
    TKColorGradient G({clRed, clRed});
    QImage Img(10, 4, QImage::Format_RGB32);
    Img.fill(Qt::white);
    {
        QPainter P(&Img);
        G.Blend(P, Img.rect(), QPoint(0, 0), QPoint(10, 0), kgsLinear, false, 0, 1); // no opacity keys: opaque
    }
    EXPECT_EQ(At(Img, 5, 1), clRed);

    G.AssignOpacities({128, 128});
    Img.fill(Qt::white);
    {
        QPainter P(&Img);
        G.Blend(P, Img.rect(), QPoint(0, 0), QPoint(10, 0), kgsLinear, false, 0, 1);
    }
    EXPECT_EQ(At(Img, 5, 1), TColor(0x8080FF)); // 255 + 128 · (0 - 255) / 256, truncated

    // Dithered blending stays within one step of the plain one.
    QImage Dith(10, 4, QImage::Format_RGB32);
    Dith.fill(Qt::white);
    {
        QPainter P(&Dith);
        G.Blend(P, Dith.rect(), QPoint(0, 0), QPoint(10, 0), kgsLinear, true, 0, 1);
    }
    EXPECT_NEAR(Dith.pixelColor(5, 1).green(), 0x80, 1);
}

TEST(OrbelColorGradients, GeometryOfTheStyles)
{
    TKColorGradient G({clBlack, clWhite});
    QImage Img(20, 20, QImage::Format_ARGB32);
    Img.fill(Qt::green);
    {
        QPainter P(&Img);
        G.Draw(P, QRect(0, 0, 20, 1), QPoint(0, 0), QPoint(10, 0), kgsLinear, false, 0, 1); // one row: nothing
        G.Draw(P, QRect(0, 0, 20, 20), QPoint(0, 0), QPoint(0, 0), kgsNormal, false, 0, 1); // not a buffer style
    }
    EXPECT_EQ(Img.pixelColor(3, 0), QColor(Qt::green));
    EXPECT_EQ(Img.pixelColor(3, 10), QColor(Qt::green));

    {
        QPainter P(&Img);
        // Equal points: as if the second were one pixel below the first.
        G.Draw(P, QRect(0, 0, 20, 20), QPoint(5, 5), QPoint(5, 5), kgsLinear, false, 0, 1);
    }
    // The axis points down, so the column does not matter: row 5 is the start, row 6 the end, and
    // rows above keep the first colour.
    EXPECT_EQ(At(Img, 12, 5), clBlack);
    EXPECT_EQ(At(Img, 12, 6), clWhite);
    EXPECT_EQ(At(Img, 12, 2), clBlack);

    {
        QPainter P(&Img);
        // The points are 6 and 8 apart, and the root of 36 + 64 is the radius.
        G.Draw(P, QRect(0, 0, 20, 20), QPoint(10, 10), QPoint(16, 18), kgsRadial, false, 0, 1); // radius 10
    }
    EXPECT_EQ(At(Img, 10, 10), clBlack);
    EXPECT_EQ(At(Img, 10, 0), clWhite);
    EXPECT_EQ(At(Img, 16, 10), At(Img, 10, 16)); // circles
    {
        QPainter P(&Img);
        // Pixel (15, 10) is 5 of 10 away: 0.5 · 0.5 · 255 = 63.75.
        G.Draw(P, QRect(0, 0, 20, 20), QPoint(10, 10), QPoint(20, 10), kgsSinuous, false, 0, 1);
    }
    // Squared distance: a quarter of the way at half the radius.
    EXPECT_NEAR(At(Img, 15, 10) & 0xFF, 64, 2);
}

TEST(OrbelColorGradients, KeysAndNotifications)
{
    TKColorGradient G;
    int Changes = 0;
    G.OnChange = [&](TKColorGradient *) { ++Changes; };
    TKGradientColorKey *K = G.AddColorKey();
    EXPECT_EQ(K->Color(), clBlack);
    K->SetPosition(1000);
    EXPECT_EQ(K->Position(), 999);
    K->SetPosition(-4);
    EXPECT_EQ(K->Position(), 0);
    const int Before = Changes;
    // Two edits inside the bracket must arrive as one notification, at EndUpdate.
    G.BeginUpdate();
    K->SetColor(clRed);
    G.SetSeamless(true);
    EXPECT_EQ(Changes, Before);
    G.EndUpdate();
    EXPECT_EQ(Changes, Before + 1);

    // Returns the index the key had, or -1 for a key that is not in the list. The object lives on,
    // so the second call may still pass the pointer.
    EXPECT_EQ(G.RemoveColorKey(K), 0);
    EXPECT_EQ(G.RemoveColorKey(K), -1);
    delete K; // handed to the caller
    G.DeleteColorKey(3);

    TKColorGradient Copy({clRed, clLime, clBlue});
    Copy.SetColorIterations(3);
    G.Assign(Copy);
    EXPECT_EQ(G.ColorKeyCount(), 3);
    EXPECT_EQ(G.GetColorKey(1)->Color(), clLime);
    EXPECT_EQ(G.GetColorKey(1)->Position(), 500);
    EXPECT_EQ(G.ColorIterations(), 3);
    EXPECT_TRUE(G.Seamless()); // not copied
}

TEST(OrbelGradient, ColourAndOpacityLists)
{
    TKColorGradient G;
    TStringList Lines;
    for (int I = 0; I < 7; ++I)
        Lines.Add("clRed");
    GradientColorKeysFromList(G, Lines, clNone);
    ASSERT_EQ(G.ColorKeyCount(), 7);
    // Lines without a step are set 141 apart, which leaves the last key at 846, short of 999.
    for (int I = 0; I < 7; ++I)
        EXPECT_EQ(G.GetColorKey(I)->Position(), 141 * I);

    Lines.Clear();
    Lines.Add("clRed=500"); // the first step is ignored
    Lines.Add("$00FF0000=300");
    Lines.Add("clLime=600"); // would reach 900
    Lines.Add("clWhite=200"); // would reach 1100: ends the list
    Lines.Add("clBlack=1");
    GradientColorKeysFromList(G, Lines, clNone);
    // Steps add up to 0, 300 and 900. The fourth line stops the reading, so clBlack is not reached
    // although 900 + 1 would fit.
    ASSERT_EQ(G.ColorKeyCount(), 3);
    EXPECT_EQ(G.GetColorKey(0)->Position(), 0);
    EXPECT_EQ(G.GetColorKey(1)->Position(), 300);
    EXPECT_EQ(G.GetColorKey(1)->Color(), clBlue);
    EXPECT_EQ(G.GetColorKey(2)->Position(), 900);

    Lines.Clear();
    Lines.Add("clYellow=50");
    GradientColorKeysFromList(G, Lines, clNone);
    ASSERT_EQ(G.ColorKeyCount(), 1);
    EXPECT_EQ(G.GetColorKey(0)->Color(), clYellow);
    Lines.Clear();
    // An empty list gives no key when the default colour is clNone, and a single key otherwise.
    GradientColorKeysFromList(G, Lines, clNone);
    EXPECT_EQ(G.ColorKeyCount(), 0);
    GradientColorKeysFromList(G, Lines, clGray);
    EXPECT_EQ(G.ColorKeyCount(), 1);

    Lines.Add("128=100"); // the step counts from the first line on
    Lines.Add("300=400");
    Lines.Add("x=abc");
    Lines.Add("0=600");
    GradientOpacityKeysFromList(G, Lines);
    // The first key is at 100, the second at 100 + 400 = 500 with 300 capped to 256. The
    // unreadable line still makes a key: its step counts as 0 and its opacity as 256. The last
    // line would reach 1100 and is dropped.
    ASSERT_EQ(G.OpacityKeyCount(), 3);
    EXPECT_EQ(G.GetOpacityKey(0)->Position(), 100);
    EXPECT_EQ(G.GetOpacityKey(0)->Opacity(), 128);
    EXPECT_EQ(G.GetOpacityKey(1)->Opacity(), 256);
    EXPECT_EQ(G.GetOpacityKey(2)->Position(), 500);
    EXPECT_EQ(G.GetOpacityKey(2)->Opacity(), 256);
}

TEST(OrbelGradient, ControlGradientFollowsItsControl)
{
    QWidget Control;
    Control.resize(120, 40);
    TKControlGradient G(&Control);
    EXPECT_EQ(G.GradientStyle(), kgsRadial);
    EXPECT_FALSE(G.Enabled());
    int Changes = 0;
    G.OnChange = [&](TKColorGradient *) { ++Changes; };
    // Changing the list rebuilds the keys at once, without a separate call.
    G.Colors().Add("clRed=");
    G.Colors().Add("clBlue=");
    EXPECT_EQ(G.ColorKeyCount(), 2);
    // The end point is derived from the control's size: its width at first, its height for top to
    // bottom. Custom stretch keeps a point set by hand instead.
    EXPECT_EQ(G.Point2X(), 120);
    EXPECT_EQ(G.Point2Y(), 0);
    EXPECT_GT(Changes, 0);
    G.SetStretch(gsTopToBottom);
    EXPECT_EQ(G.Point2X(), 0);
    EXPECT_EQ(G.Point2Y(), 40);
    G.SetStretch(gsCustom);
    G.SetPoint2X(7);
    EXPECT_EQ(G.Point2X(), 7);

    TKControlGradient Other(nullptr);
    Other.Assign(G);
    EXPECT_EQ(Other.Stretch(), gsCustom);
    EXPECT_EQ(Other.Point2X(), 7);
    EXPECT_EQ(Other.Colors().Count(), 2);
    EXPECT_EQ(Other.ColorKeyCount(), 2);
}

TEST(OrbelGradient, GradientControlPaints)
{
    TKGradient Strip;
    EXPECT_EQ(Strip.size(), QSize(192, 64));
    Strip.resize(100, 10);
    Strip.SetGradientStyle(kgsNormal);
    Strip.Colors().Add("clBtnShadow=");
    Strip.Colors().Add("clBtnFace=");
    QImage Img(100, 10, QImage::Format_ARGB32);
    Img.fill(Qt::magenta);
    Strip.render(&Img);
    EXPECT_EQ(At(Img, 0, 5), ColorToRGB(clBtnShadow));
    // The last column is 99 of 100 steps along, so the end colour itself is not reached.
    EXPECT_EQ(At(Img, 99, 5), InterpolateColor(clBtnShadow, clBtnFace, 0.99));

    Strip.SetGradientStyle(kgsLinear);
    Strip.SetPoint1X(0);
    Strip.SetPoint2X(100);
    Strip.SetPoint2Y(0);
    Strip.Colors().Clear();
    Strip.Colors().Add("clRed");
    Strip.Colors().Add("clBlue");
    // The border takes the outermost pixels, which is why the gradient is probed at columns 1 and
    // 98.
    Strip.SetBorderColor(clLime);
    Strip.render(&Img);
    EXPECT_EQ(At(Img, 0, 5), clLime);
    EXPECT_GT(Img.pixelColor(1, 5).red(), 240);
    EXPECT_LT(Img.pixelColor(1, 5).blue(), 16);
    EXPECT_GT(Img.pixelColor(98, 5).blue(), 240);
    EXPECT_LT(Img.pixelColor(98, 5).red(), 16);

    // Disabled, the control fills with its plain colour; column 50 would otherwise be a mix of red
    // and blue.
    Strip.setEnabled(false);
    Strip.SetColor(clYellow);
    Strip.render(&Img);
    EXPECT_EQ(At(Img, 50, 5), clYellow);
}

} // namespace
