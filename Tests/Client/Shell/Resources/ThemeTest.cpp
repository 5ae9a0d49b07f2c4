// The product theme on nested controls and the flat schemes' footer drawing.
#include "ResourcesTestSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelPanel.h"
#include "Graphics/OrbelGraphics.h"
#include "Grid/OrbelRenders.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The combo box sits below a plain widget inside a panel, so the theme has to walk through
// controls it does not style itself to reach it.
TEST(Theme, ReachesNestedControlsWithScaledSizes)
{
    TTestResources r;
    QWidget form;
    auto *outer = new TKPanel(&form);
    auto *inner = new QWidget(outer);
    auto *combo = new TKComboBox(inner);
    ApplyKalmoraTheme(&form, 1.5);
    EXPECT_EQ(outer->Color(), TColor(0xF4EFEC));
    // 18 at normal size, times 1.5.
    EXPECT_EQ(combo->ItemHeight(), 27);
    EXPECT_EQ(combo->ItemHighlightColor(), TColor(0xAC815E));
    EXPECT_EQ(combo->font().family(), r.SystemFont().family());

    // Applying the theme again sets 18 and not 27 times something: sizes come from the base value,
    // so repeated calls do not add up.
    ApplyKalmoraTheme(&form, 1.0);
    EXPECT_EQ(combo->ItemHeight(), 18);
}

TEST(Theme, PhoneCalendarAndPageControl)
{
    TTestResources r;
    QWidget form;
    auto *phone = new TKPhoneEdit(&form);
    phone->SetFormatStyle(TKPhoneFormatStyle::kfsLocal);
    auto *calendar = new TKCalendarEdit(&form);
    auto *pages = new TKPageControl(&form);
    ApplyKalmoraTheme(&form, 1.0);
    // Phone numbers keep their formatting unless the setting turns it off.
    EXPECT_EQ(phone->FormatStyle(), TKPhoneFormatStyle::kfsLocal);
    EXPECT_EQ(calendar->CalendarColors().TitleBackColor, TColor(0xAC815E));
    EXPECT_EQ(calendar->CalendarColors().SelectedBackColor, TColor(0xAC815E));
    const QString family = r.SystemFont().family();
    EXPECT_EQ(pages->TabHighlightFont().family(), family);
    EXPECT_EQ(pages->TabEnabledFont().family(), family);
    EXPECT_EQ(pages->TabDisabledFont().family(), family);

    ASSERT_NE(r.GlobalSettings(), nullptr);
    // The setting is read while the theme is applied, so a form already themed changes only when
    // the theme is applied again.
    r.GlobalSettings()->SetNoPhoneFormat(true);
    ApplyKalmoraTheme(&form, 1.0);
    EXPECT_EQ(phone->FormatStyle(), TKPhoneFormatStyle::kfsNone);
}

TEST(Theme, FlatFooterDrawing)
{
    TTestResources r;
    ASSERT_NE(r.FlatGridScheme, nullptr);
    EXPECT_EQ(r.FlatGridScheme->HighlightColor(), TColor(0xAC815E));
    EXPECT_EQ(r.FlatGridScheme->FocusedCellColor(), TColor(0x6A564C));
    // The read-only scheme leaves the focused cell in the default colour but has footer drawing of
    // its own.
    EXPECT_EQ(r.FlatGridScheme_ReadOnly->FocusedCellColor(), clDefault);
    EXPECT_TRUE(bool(r.FlatGridScheme_ReadOnly->OnDrawColumnFooter));

    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The cell covers x 0 to 9 and y 0 to 7. The handler may change it, which is how it keeps room
    // for its line.
    QRect cell(0, 0, 10, 8);
    bool handled = false;
    r.FlatGridScheme->OnDrawColumnFooter(nullptr, nullptr, p, cell, true, handled);
    EXPECT_FALSE(handled); // the grid draws the rest
    // One column narrower, 10 to 9: the column at x 9 now belongs to the line, and the grid will
    // not draw over it.
    EXPECT_EQ(cell.width(), 9);
    const QRect splitter(12, 0, 8, 10);
    r.FlatGridScheme->OnDrawFooterSplitter(nullptr, nullptr, p, splitter, handled);
    // The splitter is drawn completely by the handler, so the grid is told to leave it.
    EXPECT_TRUE(handled);
    p.end();
    EXPECT_EQ(img.pixelColor(9, 8), ColorToQColor(0xE9DED8)); // line down to the bottom plus one
    EXPECT_EQ(img.pixelColor(3, 3), QColor(Qt::white));         // footer colour default: no fill
    // The point lies inside the splitter, which spans x 12 to 19 and y 0 to 9.
    EXPECT_EQ(img.pixelColor(15, 5), ColorToQColor(BlendColors(clBlack, 0xE9DED8, 10)));
}

}
