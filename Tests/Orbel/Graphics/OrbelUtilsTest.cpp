/*
 * Checks free helper functions for text, geometry, network addresses, themed drawing and popup
 * placement. The text helpers run through tables of input and expected result, and a failing row
 * prints its input. The later tests depend on the machine, asking for its adapter, host names,
 * widget style and primary screen, so several of their checks compare form or relative position
 * instead of fixed values.
 */
#include "Graphics/OrbelUtils.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QRegularExpression>

namespace {

struct TextCase
{
    const char *Input;
    const char *Expected;
};

TEST(OrbelUtils, FormatPhone)
{
    // A leading 1 is split off first, then groups of 3, 3 and 4 are filled from the left and the
    // surplus becomes the extension. So "12345678" gives 1, 234, 567 and a short last group 8.
    // Letters turn into keypad digits: ABC is 222, DEF is 333 and G is 4.
    const TextCase Cases[] = {
        {"5551234", "555-1234"},
        {"2125551234", "(212) 555-1234"},
        {"212555123456", "(212) 555-1234 Ext. 56"},
        {"12125551234", "1-212-555-1234"},
        {"121255512349", "1-212-555-1234 Ext. 9"},
        {"1-800-ABCDEFG", "1-800-222-3334"},
        {"(212) 555 1234", "212 555 1234"}, // only "(212)" is the number, the rest is the tail
        {"212-555-1234ext", "(212) 555-1234"},
        {"12345678", "1-234-567-8"},
        {"", ""},
    };
    for (const TextCase &C : Cases)
        EXPECT_EQ(FormatPhone(QString::fromUtf8(C.Input)), QString::fromUtf8(C.Expected)) << C.Input;
}

TEST(OrbelUtils, MatchEditMask)
{
    struct Case
    {
        const char *Mask, *Text;
        int Expected;
    };
    // The result is 0 for a match, otherwise the 1-based place of the first mismatch. A surplus
    // character counts at its own place ("1234" gives 4) and a missing one just past the end ("12"
    // gives 3). The part in braces may be left out whole, but once begun it must be complete:
    // "12345-678" has nine characters and fails at 10. Blanks pass for digits, and an empty mask
    // accepts the text.
    const Case Cases[] = {
        {"999", "12a", 3}, {"999", "1234", 4}, {"999", "123", 0}, {"999", "12", 3},
        {"99999{-9999}", "12345", 0}, {"99999{-9999}", "12345-678", 10}, {"X9X", "a1b", 0},
        {"(999)", "(12)", 4}, {"999", "   ", 0}, {"", "12", 0},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(MatchEditMask(QString::fromUtf8(C.Mask), QString::fromUtf8(C.Text)), C.Expected)
            << C.Mask << " / " << C.Text;
}

TEST(OrbelUtils, MatchesWildcard)
{
    struct Case
    {
        const char *Pattern, *Text;
        bool Expected;
    };
    // "a*b" against "abxb" needs the star to be tried again: its first b leaves "xb" over, so the
    // match must go on to the last b.
    const Case Cases[] = {
        {"*.txt", "notes.txt", true}, {"a?c", "ac", false}, {"a?c", "abc", true}, {"*.TXT", "notes.txt", false},
        {"*", "", true}, {"a*b*c", "axxbyyc", true}, {"a*b", "abxb", true}, {"a*b", "abx", false},
        {"", "", true}, {"?", "", false},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(MatchesWildcard(QString::fromUtf8(C.Pattern), QString::fromUtf8(C.Text)), C.Expected)
            << C.Pattern << " / " << C.Text;
}

TEST(OrbelUtils, StripMarkupTags)
{
    const TextCase Cases[] = {
        {"<b>Bold</b> and <x>", "Bold and <x>"},
        {"<font color=red size=2>Red</font>", "Red"},
        {"a<br>b", "ab"},
        {"x < y <b>z</b>", "x < y <b>z</b>"}, // an open non-tag leaves later tags alone
        {"tail <b", "tail "},
        {"plain", "plain"},
    };
    for (const TextCase &C : Cases)
        EXPECT_EQ(StripMarkupTags(QString::fromUtf8(C.Input)), QString::fromUtf8(C.Expected)) << C.Input;
    // A closing slash and upper case do not change the kind, and 0 means the name is no markup
    // tag.
    EXPECT_EQ(MarkupTagKind("/STRIKEOUT"), 7);
    EXPECT_EQ(MarkupTagKind("em"), 0);
}

TEST(OrbelUtils, RectsAndPoints)
{
    // Rects that share only an edge overlap; one pixel apart they do not.
    EXPECT_TRUE(RectsOverlap(QRect(0, 0, 10, 10), QRect(10, 0, 5, 5)));
    EXPECT_FALSE(RectsOverlap(QRect(0, 0, 10, 10), QRect(11, 0, 5, 5)));

    QRect R(0, 0, 20, 10);
    // Each side gives up the 2 pixels of the border, and the two named sides one more: left and
    // top go from 0 to 3, right from 20 to 18, bottom from 10 to 8.
    DeflateBorderRect(2, true, Sides::Left | Sides::Top, R);
    EXPECT_EQ(R, RectFromEdges(3, 3, 18, 8));

    QRect P;
    AlignPictureRect(QRect(0, 0, 100, 50), 10, 20, aRightDown, P);
    EXPECT_EQ(P, QRect(90, 30, 10, 20));
    AlignPictureRect(QRect(0, 0, 100, 50), 10, 20, aCenter, P);
    EXPECT_EQ(P, QRect(45, 15, 10, 20));
    AlignPictureRect(QRect(0, 0, 100, 50), 10, 20, aFrameTop, P);
    EXPECT_EQ(P, QRect(0, 0, 100, 20));
    // The factors are 100/20 = 5 and 50/20 = 2.5. The smaller one wins, giving 50 x 50, centred at
    // x = (100 - 50) / 2 = 25.
    AlignPictureRect(QRect(0, 0, 100, 50), 20, 20, aScale, P); // limited by height
    EXPECT_EQ(P, QRect(25, 0, 50, 50));

    // The margin counts at an edge, 100 - 10 - 2 = 88 and 50 - 10 - 2 = 38, but not when centring,
    // where (100 - 10) / 2 = 45.
    EXPECT_EQ(AlignBoxInRect(10, 10, 2, QRect(0, 0, 100, 50), taRightJustify, kvaBottom), QPoint(88, 38));
    EXPECT_EQ(AlignBoxInRect(10, 10, 2, QRect(0, 0, 100, 50), taCenter, kvaMiddle), QPoint(45, 20));

    // Moving exactly 3 on both axes is still within the tolerance; 4 on one axis is enough to
    // exceed it.
    EXPECT_FALSE(PointMovedBeyond(QPoint(10, 10), QPoint(13, 7), 3));
    EXPECT_TRUE(PointMovedBeyond(QPoint(10, 10), QPoint(14, 10), 3));

    int V = 300;
    ClampInt(V, 0, 255);
    EXPECT_EQ(V, 255);
}

TEST(OrbelUtils, WorkstationAddressesHaveTheirForm)
{
    const QString Mac = GetMACAddress();
    // An empty address is accepted, so the test also passes on a machine that yields none.
    if (!Mac.isEmpty()) {
        EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}-){5}[0-9A-F]{2}$").match(Mac).hasMatch()) << Mac.toStdString();
        EXPECT_NE(Mac, "00-00-00-00-00-00");
    }
    EXPECT_EQ(GetLocalIPAddress("localhost"), "127.0.0.1");
    const QString Ip = GetLocalIPAddress();
    if (!Ip.isEmpty()) {
        EXPECT_EQ(QHostAddress(Ip).protocol(), QAbstractSocket::IPv4Protocol);
    }
    EXPECT_EQ(GetLocalIPAddress("no-such-host.invalid"), "");
}

} // namespace

#include <QImage>
#include <QPainter>

namespace {

TEST(OrbelUtils, ThemedPartsDrawThroughTheStyle)
{
    ASSERT_TRUE(ThemesActive());
    QImage Img(16, 16, QImage::Format_ARGB32);
    Img.fill(Qt::white);
    // QImage shares its pixels until one copy is written to, so painting into Img leaves this copy
    // white.
    const QImage Blank = Img;
    {
        QPainter P(&Img);
        DrawThemedBackground(nullptr, P, QRect(0, 0, 16, 16), "TreeView", 2, 2);
    }
    EXPECT_NE(Img, Blank);
    const QImage Expanded = Img;
    Img.fill(Qt::white);
    {
        QPainter P(&Img);
        DrawThemedBackground(nullptr, P, QRect(0, 0, 16, 16), "treeview", 2, 1);
        DrawThemedBackground(nullptr, P, QRect(0, 0, 16, 16), "nosuchclass", 1, 1);
    }
    EXPECT_NE(Img, Expanded);
}

} // namespace

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

TEST(OrbelUtils, DropDownStaysOnTheWorkArea)
{
    QWidget Control;
    Control.setGeometry(40, 50, 100, 20);
    const QPoint Below = Control.mapToGlobal(QPoint(0, 20));
    EXPECT_EQ(DropDownPosition(&Control, 60, 40), Below);

    const QRect Work = QGuiApplication::primaryScreen()->availableGeometry();
    // At its normal x of 40 this width would run past the right edge of the work area.
    const QPoint Wide = DropDownPosition(&Control, Work.width() - 20, 40);
    EXPECT_EQ(Wide.x(), Work.x() + 20); // moved left to end at the right edge
    QWidget Low;
    // The control's lower edge is about 80 pixels above the end of the work area, too little for a
    // height of 200.
    Low.setGeometry(40, Work.bottom() - 100, 100, 20);
    const int LowTop = Low.mapToGlobal(QPoint(0, 0)).y();
    EXPECT_EQ(DropDownPosition(&Low, 60, 200).y(), LowTop - 200); // opens above the control
    // Wider or taller than the screen allows: it still starts on the screen.
    EXPECT_EQ(DropDownPosition(&Control, Work.width() + 10, 40).x(), Work.x());
    EXPECT_EQ(DropDownPosition(&Control, 60, Work.height()).y(), Work.y());
    EXPECT_EQ(DropDownPosition(nullptr, 1, 1), QPoint());
}

} // namespace
