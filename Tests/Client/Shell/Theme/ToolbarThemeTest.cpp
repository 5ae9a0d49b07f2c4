// The toolbar and menu theme: its colour set-up, item colours, metrics,
// shared glyphs, painting and selection by name.
#include "Shell/KalmoraTheme.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QStyleFactory>
#include <gtest/gtest.h>

namespace {

TEST(ToolbarTheme, ColoursOnAFullColourDisplay)
{
    TKalmoraTheme theme;
    // The argument is the colour depth in bits. The colours below are worked out by this call, so
    // it comes before any of them is read.
    theme.SetupColorCache(32);
    EXPECT_EQ(theme.StatusBarColor, 16052204);
    EXPECT_EQ(theme.ToolbarColor, 16052204);
    EXPECT_EQ(theme.ToolBarHilightColor, 11305310);
    EXPECT_EQ(theme.PopupOutterBorderColor, 15326936);
    // ColorToRGB turns the system colour constant into its actual value, which is the form the
    // theme keeps.
    EXPECT_EQ(theme.PopupInnerBorderColor, ColorToRGB(clWindow));
    // The separator stands out from the toolbar it is drawn on.
    EXPECT_NE(theme.ToolbarSeparatorColor, 15326936);
    EXPECT_LT(QColor(ColorToQColor(theme.ToolbarSeparatorColor)).lightness(),
              QColor(ColorToQColor(theme.ToolbarColor)).lightness());
    EXPECT_EQ(theme.PopupSeparatorColor, theme.ToolbarSeparatorColor);

    TKThemeItemInfo menuHot;
    menuHot.MenuItem = true;
    menuHot.Hover = true;
    // Fill and frame of a menu item under the mouse are the same colour, so the item shows as one
    // plain block.
    EXPECT_EQ(theme.GetItemColor(menuHot), 11305310);
    EXPECT_EQ(theme.GetItemFrameColor(menuHot), 11305310);

    TKThemeItemInfo button;
    EXPECT_EQ(theme.GetItemColor(button), clNone); // a plain button shows the toolbar
    button.ToolbarStyle = true;
    EXPECT_EQ(theme.GetItemColor(button), theme.ToolbarColor);
    EXPECT_EQ(theme.GetItemFrameColor(button), ColorToRGB(clBtnShadow));
    // The same item is used again, so the flag is cleared first. Otherwise the hover colours would
    // be tested together with ToolbarStyle.
    button.ToolbarStyle = false;
    button.Hover = true;
    EXPECT_NE(theme.GetItemColor(button), clNone);
    EXPECT_EQ(theme.GetItemFrameColor(button), 11305310);
}

TEST(ToolbarTheme, FewColoursUseSystemColours)
{
    TKalmoraTheme theme;
    // At 8 bits the theme has to fall back on the 16 basic colours, since other shades might not
    // be shown exactly.
    theme.SetupColorCache(8);
    EXPECT_EQ(theme.ToolbarSeparatorColor, theme.PopupSeparatorColor);
    // Every colour is one the display shows.
    const QList<TColor> vga = {clBlack, clMaroon, clGreen, clOlive, clNavy, clPurple, clTeal, clGray,
                               clSilver, clRed,   clLime,  clYellow, clBlue, clFuchsia, clAqua, clWhite};
    // The whole table is walked, so a shade added to any state later is caught too. clNone is
    // allowed because it means that nothing is filled.
    for (const auto &row : theme.BtnItemColors)
        for (TColor c : row)
            EXPECT_TRUE(c == clNone || vga.contains(c)) << std::hex << c;
    EXPECT_TRUE(vga.contains(theme.ToolbarColor));

    // Setting up again replaces the earlier colours. The toolbar colour has a channel of 244,
    // which falls between steps 29 and 30 of a 5-bit channel, about 239 and 247, so it cannot stay
    // as it was.
    theme.SetupColorCache(16);
    EXPECT_NE(theme.ToolbarColor, 16052204); // the nearest of 5-6-5 channels
}

// One item gathers its flags step by step, which shows their rank: pushed wins over selected and
// hot, and disabled wins over pushed.
TEST(ToolbarTheme, StatesMetricsAndMargins)
{
    TKThemeItemInfo i;
    EXPECT_EQ(ThemeButtonState(i), TKThemeButtonState::Normal);
    i.Hover = true;
    EXPECT_EQ(ThemeButtonState(i), TKThemeButtonState::Hot);
    i.Selected = true;
    EXPECT_EQ(ThemeButtonState(i), TKThemeButtonState::SelectedHot);
    i.Pushed = true;
    EXPECT_EQ(ThemeButtonState(i), TKThemeButtonState::Pushed);
    i.Enabled = false;
    // Selected is still set, so the disabled state is the selected one. The hover flag no longer
    // counts for a button.
    EXPECT_EQ(ThemeButtonState(i), TKThemeButtonState::SelectedDisabled);
    // Unlike a button, a disabled menu item keeps its hover state.
    EXPECT_EQ(ThemeMenuState(i), TKThemeMenuState::DisabledHot);

    // Pairs of index and expected value. Indexes the theme does not answer, such as 0, 11 and 64,
    // give -1.
    const std::pair<int, int> metrics[] = {{10, 12}, {20, 8},  {21, 3}, {33, 3}, {34, 3}, {35, 3}, {32, 5},
                                           {36, 2},  {37, 2},  {61, 2}, {62, 2}, {50, 6}, {60, 1}, {66, 1},
                                           {65, 14}, {0, -1},  {11, -1}, {64, -1}};
    for (const auto &[index, value] : metrics)
        EXPECT_EQ(TKalmoraTheme::GetIntegerMetrics(index), value) << index;

    TKalmoraTheme theme;
    // The order is left, top, right, bottom: 1 at the sides and 3 above and below. The other index
    // tried gives no margins.
    EXPECT_EQ(theme.GetMargins(2), QMargins(1, 3, 1, 3));
    EXPECT_EQ(theme.GetMargins(1), QMargins());
    EXPECT_EQ(theme.GetPopupShadowType(), 2);
}

TEST(ToolbarTheme, GlyphsSharedAndFreedWithTheLastTheme)
{
    // This holds only if no theme is alive from another test, so each test has to free the themes
    // it makes.
    ASSERT_EQ(TKalmoraTheme::GlyphUsers(), 0);
    auto *first = new TKalmoraTheme();
    // The address of the data is kept to show that the second theme loads nothing new. It must not
    // be used once the last theme is gone.
    const QImage *glyphs = TKalmoraTheme::Glyphs().constData();
    ASSERT_FALSE(TKalmoraTheme::Glyphs().isEmpty());
    auto *second = new TKalmoraTheme();
    EXPECT_EQ(TKalmoraTheme::Glyphs().constData(), glyphs); // loaded once
    EXPECT_EQ(TKalmoraTheme::GlyphUsers(), 2);
    // The count goes from 2 to 1, so the glyphs stay. Only the second delete brings it to 0 and
    // frees them.
    delete first;
    EXPECT_FALSE(TKalmoraTheme::Glyphs().isEmpty());
    delete second;
    EXPECT_EQ(TKalmoraTheme::GlyphUsers(), 0);
    EXPECT_TRUE(TKalmoraTheme::Glyphs().isEmpty());
}

TEST(ToolbarTheme, PaintsPopupBorderSeparatorAndStatusBar)
{
    TKalmoraTheme theme;
    theme.SetupColorCache(32);
    QImage img(60, 30, QImage::Format_RGB32);
    img.fill(Qt::black);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter p(&img);
        // The line from x 5 to 20 is the stretch of the top border where the popup joins its
        // parent item. Pixel 10 lies in it and pixel 30 outside.
        theme.PaintPopupNCArea(p, QRect(0, 0, 60, 30), QLine(5, 0, 20, 0));
    }
    EXPECT_EQ(img.pixelColor(30, 0), ColorToQColor(15326936));        // outer border
    EXPECT_EQ(img.pixelColor(10, 0), ColorToQColor(theme.ToolbarColor)); // joined to its parent item
    EXPECT_EQ(img.pixelColor(30, 15), ColorToQColor(theme.PopupInnerBorderColor));

    // The image is made white again so that pixels the separator leaves untouched can be
    // recognised.
    img.fill(Qt::white);
    {
        QPainter p(&img);
        // With a gutter of 20 the line starts at 20 + 9 = 29, so x 25 is still white and x 30 is
        // on the line. Row 4 is the middle of the 9 rows.
        theme.PaintSeparator(p, QRect(0, 0, 60, 9), false, false, 20);
    }
    EXPECT_EQ(img.pixelColor(5, 2), ColorToQColor(theme.ToolbarColor)); // the image gutter
    EXPECT_EQ(img.pixelColor(25, 4), QColor(Qt::white));                 // line starts 9 after it
    EXPECT_EQ(img.pixelColor(30, 4), ColorToQColor(theme.PopupSeparatorColor));

    {
        QPainter p(&img);
        theme.PaintStatusBar(p, QRect(0, 20, 60, 10));
    }
    EXPECT_EQ(img.pixelColor(40, 25), ColorToQColor(16052204));
}

TEST(ToolbarTheme, MenuDrawnWithGutter)
{
    auto *theme = new TKalmoraTheme();
    QMenu menu;
    menu.setStyle(theme);
    menu.addAction(QStringLiteral("Open"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Close"))->setCheckable(true);
    // The menu is never popped up, so it has to be given its size before it is drawn into the
    // picture.
    menu.adjustSize();
    const QImage shot = menu.grab().toImage();
    // Three points are sampled clear of the text: the gutter at the left, the body near the right
    // edge and the border in the top row.
    EXPECT_EQ(shot.pixelColor(4, shot.height() / 2), ColorToQColor(theme->ToolbarColor));
    EXPECT_EQ(shot.pixelColor(shot.width() - 5, 6), ColorToQColor(theme->PopupInnerBorderColor));
    EXPECT_EQ(shot.pixelColor(shot.width() / 2, 0), ColorToQColor(theme->PopupOutterBorderColor));
    // A widget does not own its style. The menu has to let go of the theme before it is deleted,
    // as the menu itself lives until the end of the test.
    menu.setStyle(nullptr);
    delete theme;
}

TEST(ToolbarTheme, SelectedByName)
{
    EXPECT_TRUE(ToolbarThemeNames().contains(QStringLiteral("KalmoraTheme")));
    // An unknown name gives null and no substitute style, so callers have to check the result.
    EXPECT_EQ(CreateToolbarTheme(QStringLiteral("NoSuchTheme")), nullptr);
    std::unique_ptr<QStyle> style(CreateToolbarTheme(QStringLiteral("KalmoraTheme")));
    ASSERT_NE(qobject_cast<TKalmoraTheme *>(style.get()), nullptr);
    EXPECT_EQ(static_cast<TKalmoraTheme *>(style.get())->Name(), QStringLiteral("KalmoraTheme"));
    // This theme is freed before the application gets one of its own.
    style.reset();

    EXPECT_FALSE(SelectToolbarTheme(QStringLiteral("NoSuchTheme")));
    // The style belongs to the whole process, so its name is kept to put it back for the tests
    // that follow.
    const QString before = QApplication::style()->name();
    ASSERT_TRUE(SelectToolbarTheme(QStringLiteral("KalmoraTheme")));
    EXPECT_NE(qobject_cast<TKalmoraTheme *>(QApplication::style()), nullptr);
    // The application owns its style and deletes the old one when another is set. This frees the
    // selected theme and with it its hold on the shared glyphs. Fusion stands in when the earlier
    // style had no name.
    QApplication::setStyle(QStyleFactory::create(before.isEmpty() ? QStringLiteral("Fusion") : before));
}

}
