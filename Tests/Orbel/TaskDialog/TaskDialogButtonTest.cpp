// Command-link captions and the flat task dialog button.
#include "TaskDialog/OrbelTaskDialogButton.h"

#include <QDialog>
#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

// Checks how captions break into lines, how large a command link's text block is measured, and how
// the flat button behaves when pressed and in its states. Splitting and measuring are free
// functions tried without a widget, and the expected sizes come from the same fonts' metrics. The
// click test needs a dialog as the button's parent, because the modal result is read back from
// that dialog.
TEST(TaskDialogButton, LineBreakMarkers)
{
    struct Case
    {
        QString Text;
        bool Marker;
        QStringList Lines;
    } cases[] = {
        {QStringLiteral("Word\\nSentence"), true, {QStringLiteral("Word"), QStringLiteral("Sentence")}},
        {QStringLiteral("  Word \\n  a sentence  "), true, {QStringLiteral("Word"), QStringLiteral("a sentence")}},
        {QStringLiteral("C:\\new"), false, {QStringLiteral("C:\\new")}},
        {QStringLiteral("Save\r\nKeeps the changes"), false, {QStringLiteral("Save"), QStringLiteral("Keeps the changes")}},
        // A lone carriage return loses no character of the next line.
        {QStringLiteral("Save\rKeeps"), false, {QStringLiteral("Save"), QStringLiteral("Keeps")}},
        // A bare line feed breaks no line.
        {QStringLiteral("Save\nKeeps"), false, {QStringLiteral("Save\nKeeps")}},
        {QStringLiteral("One line"), false, {QStringLiteral("One line")}},
    };
    for (const Case &c : cases) {
        // The path "C:\new" holds the same backslash and n as a marker but has to stay whole, so a
        // plain search for those two characters would fail here. A real CR LF splits the text yet
        // does not count as a marker.
        EXPECT_EQ(HasLineBreakMarker(c.Text), c.Marker) << c.Text.toStdString();
        QStringList lines;
        SplitCommandLinkText(c.Text, lines);
        EXPECT_EQ(lines, c.Lines) << c.Text.toStdString();
    }
}

TEST(TaskDialogButton, CommandLinkTextBlock)
{
    QFont heading(QStringLiteral("DejaVu Sans"), 11);
    heading.setBold(true);
    const QFont body(QStringLiteral("DejaVu Sans"), 9);
    const QFontMetrics hm(heading), bm(body);

    const QSize one = MeasureCommandLinkText(QStringLiteral("C:\\new"), heading, body);
    EXPECT_EQ(one.height(), hm.height());
    EXPECT_NEAR(one.width(), hm.horizontalAdvance(QStringLiteral("C:\\new")), 1);

    const QSize two = MeasureCommandLinkText(QStringLiteral("Word\\nA much longer sentence"), heading, body);
    // Heading line, a gap of 10, body line, then 2 more. With lines of 18 and 15 that makes 45.
    EXPECT_EQ(two.height(), hm.height() + 10 + bm.height() + 2);
    // The body line is the wider one here, and it brings 8 extra pixels that a caption of one line
    // does not get.
    EXPECT_NEAR(two.width(), bm.horizontalAdvance(QStringLiteral("A much longer sentence")) + 8, 1);
}

TEST(TaskDialogButton, ClickSetsTheDialogResultBeforeItsHandlerAndCloses)
{
    QDialog dialog;
    auto *b = new TKTaskDialogButton(&dialog);
    b->SetCaption(QStringLiteral("Go"));
    b->SetModalResult(101);
    b->setGeometry(0, 0, 100, 30);
    // -1 is no result used here, so a handler that did not run shows up as a mismatch.
    int seen = -1;
    b->OnClick = [&](QObject *) { seen = dialog.result(); };
    dialog.show();
    b->setFocus();
    for (int key : {Qt::Key_Space, Qt::Key_Return}) {
        // The previous key closed the dialog, so it has to be shown again before the next one.
        dialog.show();
        seen = -1;
        QTest::keyClick(b, Qt::Key(key));
        EXPECT_EQ(seen, 101);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 101);
    }
    // Without a modal result the dialog stays open.
    dialog.show();
    b->SetModalResult(0);
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(TaskDialogButton, StatesPickBorderAndPicture)
{
    QWidget host;
    TKTaskDialogButton b(&host);
    QPixmap normal(16, 16), disabled(16, 16);
    normal.fill(Qt::green);
    disabled.fill(Qt::gray);
    b.SetPicture(normal);
    b.SetBorderColorHot(0xFFE16C);
    b.SetBorderColorDown(0x00FF00);
    EXPECT_EQ(b.CurrentBorderColor(), clNone);
    // Copies of a pixmap share its cache key, so equal keys prove the same picture without
    // comparing pixels.
    EXPECT_EQ(b.CurrentPicture().cacheKey(), normal.cacheKey());

    b.setEnabled(false);
    EXPECT_EQ(b.CurrentBorderColor(), clNone);
    EXPECT_EQ(b.CurrentPicture().cacheKey(), normal.cacheKey()); // no disabled picture yet
    b.SetPictureDisabled(disabled);
    EXPECT_EQ(b.CurrentPicture().cacheKey(), disabled.cacheKey());

    b.SetCaption(QStringLiteral("&Save\\nKeeps it"));
    // The letter comes from the heading, although the caption also has a second line.
    EXPECT_EQ(b.Accelerator(), QLatin1Char('S'));
}
