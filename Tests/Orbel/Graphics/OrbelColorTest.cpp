/*
 * Pins the colour helpers: the stored form with red in the low byte, conversions to and from
 * QColor, names, HLS and HTML notation, and the decoding of text entities. Results are compared
 * with literals, with each other in round trips, and with the web colours Qt knows. Two number
 * orders meet here: plain colour strings put blue first, HTML strings red first. StringToColor and
 * ParseHexColor throw EConvertError on unreadable text, whereas the HTML name functions report a
 * miss by their return value.
 */
#include "Graphics/OrbelGraphics.h"

#include "Exceptions.h"

#include <gtest/gtest.h>

#include <QPalette>
#include <QGuiApplication>

namespace {

int R(TColor C) { return C & 0xFF; }
int G(TColor C) { return (C >> 8) & 0xFF; }
int B(TColor C) { return (C >> 16) & 0xFF; }

TEST(OrbelColor, StoredFormAndQColor)
{
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(TColor(0x00332211)), QColor(0x11, 0x22, 0x33));
    // The alpha of 0x44 is dropped; the stored form has no place for it.
    EXPECT_EQ(QColorToColor(QColor(0x11, 0x22, 0x33, 0x44)), TColor(0x332211));
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
}

TEST(OrbelColor, ColourNamesAndNumbers)
{
    EXPECT_EQ(StringToColor("clBtnFace"), clBtnFace);
    EXPECT_EQ(StringToColor("clyellow"), clYellow);
    EXPECT_EQ(StringToColor("$00FF0000"), clBlue);
    EXPECT_EQ(StringToColor("255"), clRed);
    // A system colour can also be written as a number with the high byte set. It comes back as the
    // symbolic value, not resolved to RGB.
    EXPECT_EQ(StringToColor("$FF00000F"), clBtnFace);
    EXPECT_THROW(StringToColor("clNoSuchColour"), EConvertError);
    EXPECT_THROW(StringToColor("red"), EConvertError);
    EXPECT_EQ(ColorToString(clBtnShadow), "clBtnShadow");
    EXPECT_EQ(ColorToString(TColor(0x123456)), "$00123456");
}

TEST(OrbelColor, HLSRoundTripAndHueWrap)
{
    quint8 H, S, L;
    ColorToHLS(clRed, H, S, L);
    EXPECT_EQ(H, 0);
    // The three values run on a scale of 240, so pure red has lightness 120 and blue a hue of 2/3
    // · 240 = 160.
    EXPECT_EQ(S, 240);
    EXPECT_EQ(L, 120);
    EXPECT_EQ(HLSToColor(H, S, L), clRed);
    ColorToHLS(clBlue, H, S, L);
    EXPECT_EQ(H, 160);
    ColorToHLS(clGray, H, S, L);
    EXPECT_EQ(S, 0);
    EXPECT_EQ(HLSToColor(H, S, L), clGray);
    EXPECT_EQ(HLSToColor(0, 0, 0), clBlack);

    // Hue is a circle, so 239 must join up with 0 at these saturations and lightnesses.
    for (int Sat : {0, 60, 240})
        for (int Lum : {30, 120, 200})
            EXPECT_EQ(HLSToColor(239, quint8(Sat), quint8(Lum)), HLSToColor(0, quint8(Sat), quint8(Lum)));

    for (TColor C : {TColor(0x3366CC), TColor(0x10A040), TColor(0xF0E0D0)}) {
        ColorToHLS(C, H, S, L);
        const TColor Back = HLSToColor(H, S, L);
        // HLS steps are coarser than the colour channels, so a round trip may be off by up to 3.
        EXPECT_NEAR(R(Back), R(C), 3);
        EXPECT_NEAR(G(Back), G(C), 3);
        EXPECT_NEAR(B(Back), B(C), 3);
    }
}

TEST(OrbelColor, InterpolateColorRoundsHalfToEven)
{
    EXPECT_EQ(InterpolateColor(clBlack, clWhite, 0.0), clBlack);
    EXPECT_EQ(InterpolateColor(clBlack, clWhite, 1.0), clWhite);
    // 0.5 · 1 = 0.5 rounds to 0; 0.5 · 3 = 1.5 rounds to 2.
    EXPECT_EQ(InterpolateColor(TColor(0), TColor(0x030101), 0.5), TColor(0x020000));
}

TEST(OrbelColor, HTMLColourNames)
{
    EXPECT_EQ(HTMLColorToColor("AliceBlue"), TColor(0xFFF8F0));
    EXPECT_EQ(HTMLColorToColor("nosuchcolour"), clNone);
    EXPECT_EQ(HTMLColorToColor("transparent"), clWhite);
    // Green reads the same in both byte orders; the next line is the one that tells them apart.
    EXPECT_EQ(HTMLColorToColor("$00FF00"), clLime);
    EXPECT_EQ(HTMLColorToColor("$FF0000"), clRed); // numbers read as 0xRRGGBB
    EXPECT_EQ(HTMLColorToColor("clRed"), clNone);
    EXPECT_EQ(LookupHTMLColorName("lightgrey"), "#D3D3D3");
    EXPECT_EQ(LookupHTMLColorName("lightgray"), "");
    EXPECT_EQ(LookupHTMLColorName("grey"), "");
    EXPECT_EQ(ColorToHTMLColor(clRed), "#FF0000");
    EXPECT_EQ(ColorToHTMLColor(TColor(0x0A0B0C)), "#0C0B0A");
    EXPECT_EQ(ParseHexColor("#00ff00"), clLime);
    EXPECT_EQ(ParseHexColor("#102030"), TColor(0x302010));
    EXPECT_THROW(ParseHexColor("#12"), EConvertError);
    EXPECT_THROW(ParseHexColor("#zz0000"), EConvertError);
}

TEST(OrbelColor, EveryTableColourMatchesItsWebColour)
{
    // Cross-check the table against the web colour keywords Qt knows: each
    // name that is in the table has the same value, and only the alternative
    // spellings are missing.
    const QStringList Missing = {"grey", "darkgrey", "dimgrey", "slategrey", "darkslategrey", "lightslategrey",
                                 "lightgray"};
    int Found = 0;
    for (const QString &Name : QColor::colorNames()) {
        // Its transparency cannot be expressed as #RRGGBB, so there is nothing to compare.
        if (Name == "transparent")
            continue;
        const QString Value = LookupHTMLColorName(Name);
        if (Missing.contains(Name)) {
            EXPECT_EQ(Value, "") << Name.toStdString();
            continue;
        }
        EXPECT_EQ(Value, QColor::fromString(Name).name().toUpper()) << Name.toStdString();
        Found += !Value.isEmpty();
    }
    EXPECT_EQ(Found, 140);
}

TEST(OrbelColor, EntitiesDecodeUntilAnUnknownName)
{
    struct Case
    {
        const char16_t *In, *Out;
    };
    // After a replacement the search goes on from the ampersand just produced. In the second case
    // that ampersand begins another entity and ends up as a less-than sign. In the first it takes
    // the following text up to the next semicolon as an unknown name, which ends the decoding.
    const Case Cases[] = {
        {u"a &amp; b &lt; c", u"a & b &lt; c"},
        {u"&amp;lt;", u"<"},
        {u"x &unknown; &lt;", u"x &unknown; &lt;"},
        {u"&lt;b&gt;", u"<b>"},
        {u"50&gt", u"50>"},
        {u"20&deg;C &para; &copy; &trade; &plusmn;1", u"20\u00B0C \u00B6 \u00A9 \u2122 \u00B11"},
        {u"a&nbsp;b&car;c&ret;", u"a b\nc\r"},
        {u"&LT;", u"&LT;"},
    };
    for (const Case &C : Cases) {
        QString T = QString::fromUtf16(C.In);
        DecodeMarkupEntities(T);
        EXPECT_EQ(T, QString::fromUtf16(C.Out)) << T.toStdString();
    }
}

} // namespace
