/*
 * Checks what data-bound columns show, which editors they supply and what they report to their
 * grid. Display and editor tests use free-standing columns and pass the value in as text, so no
 * dataset is needed; the others bind columns through TGridTable and read back fields, captions or
 * a painted image. Number and date texts follow the default QLocale, which the number tests set to
 * US English before comparing.
 */
#include "DBGridFixtures.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "ListControls/OrbelComboBox.h"

#include <QLocale>
#include <gtest/gtest.h>

TEST(DBColumns, DisplayTexts)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TKDBComboBoxColumn Combo;
    // An item reads as shown text, an optional part after "|", then "=" and the stored value. "ps"
    // finds PS regardless of case and shows "Painless" without "no pain"; a value outside the list
    // shows nothing.
    Combo.Items = {QStringLiteral("Painful=PL"), QStringLiteral("Painless|no pain=PS")};
    EXPECT_EQ(Combo.GetDisplayText(0, QStringLiteral("ps")), QStringLiteral("Painless"));
    EXPECT_EQ(Combo.GetDisplayText(0, QStringLiteral("XX")), QString());

    TKDBNumberColumn Number;
    Number.Precision = 2;
    Number.FormatMask = QStringLiteral("$#,0.00");
    EXPECT_EQ(Number.GetDisplayText(0, QStringLiteral("1234.5")), QStringLiteral("$1,234.50"));
    Number.HideWhenZero = true;
    Number.EmptyCaption = QStringLiteral("-");
    // Zero is judged by value and not by spelling, so "0" and "0.00" both give way to the empty
    // caption.
    EXPECT_EQ(Number.GetDisplayText(0, QStringLiteral("0")), QStringLiteral("-"));
    EXPECT_EQ(Number.GetDisplayText(0, QStringLiteral("0.00")), QStringLiteral("-"));
    // Without a precision the mask still shows the cents, never nothing; a column of
    // whole numbers without a mask shows a fraction rounded.
    Number.Precision = 0;
    EXPECT_EQ(Number.GetDisplayText(0, QStringLiteral("12.5")), QStringLiteral("$12.50"));
    Number.FormatMask.clear();
    // With neither mask nor decimals, 12.5 becomes 13: the half is rounded up, not to the even 12.
    EXPECT_EQ(Number.GetDisplayText(0, QStringLiteral("12.5")), QStringLiteral("13"));

    TKDBTextColumn Text;
    Text.TextBefore = QStringLiteral("<");
    Text.TextAfter = QStringLiteral(">");
    Text.EmptyCaption = QStringLiteral("none");
    // A line break of two characters collapses into one space, keeping the text on a single line.
    // The empty caption below comes without the "<" and ">" that surround a real value.
    EXPECT_EQ(Text.GetDisplayText(0, QStringLiteral("a\r\nb")), QStringLiteral("<a b>"));
    EXPECT_EQ(Text.GetDisplayText(0, QString()), QStringLiteral("none"));
}

TEST(DBColumns, CheckBoxWritesTheGridStringsEvenWhenEmpty)
{
    TGridTable T(1);
    auto *Name = T.Grid->Columns()->Add<TKDBCheckBoxColumn>();
    Name->SetFieldName(QStringLiteral("NAME"));
    T.Attach();
    T.Grid->TrueString = QStringLiteral("Y");
    T.Grid->FalseString = QString();
    // Storing "Y" first makes the second write a real change: the empty false string must replace
    // it and not be taken for a missing value.
    T.Grid->SetCell(0, 0, T.Grid->TrueString);
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 0), QStringLiteral("Y"));
    T.Grid->SetCell(0, 0, T.Grid->FalseString);
    EXPECT_EQ(T.Grid->FieldByName(QStringLiteral("NAME"), 0), QString());
}

TEST(DBColumns, BindingReplacesOnlyTheMirroredCaption)
{
    TGridTable T(1);
    auto *A = T.Grid->Columns()->Add<TKDBTextColumn>();
    auto *B = T.Grid->Columns()->Add<TKDBTextColumn>();
    A->SetFieldName(QStringLiteral("NAME"));
    B->SetFieldName(QStringLiteral("NAME"));
    // Both columns start on NAME, but this one gets a caption of its own. After the move to AGE,
    // the first column's caption follows the field name while this one keeps "Patient".
    B->Header()->SetCaption(QStringLiteral("Patient"));
    T.Attach();
    A->SetFieldName(QStringLiteral("AGE"));
    B->SetFieldName(QStringLiteral("AGE"));
    EXPECT_EQ(A->Header()->Caption(), QStringLiteral("AGE"));
    EXPECT_EQ(B->Header()->Caption(), QStringLiteral("Patient"));
    A->SetFieldName(QStringLiteral("MISSING"));
    // An unknown field name is no error: the column simply has no field, and its cells read as
    // empty.
    EXPECT_EQ(A->Field(), nullptr);
    EXPECT_EQ(T.Grid->GetCells(0, 0), QString());
}

TEST(DBGridPaint, ThousandRowsRenderWithHeaderIndicatorAndFooter)
{
    TGridTable T(1000);
    T.Grid->SetOptions(T.Grid->Options() + kgoFooter + kgoIndicator + kgoHeader + kgoGrid);
    T.Attach();
    // The test adds no columns itself, so it looks up the third one only after Attach. The sum has
    // to be calculated before the footer caption can be checked.
    TKCustomColumn *Fee = T.Grid->Columns()->Items(2);
    Fee->Footer()->SetFormulaKind(kfkSum);
    T.Grid->CalculateFooter(false);
    EXPECT_FALSE(Fee->Footer()->Caption().isEmpty());
    T.Grid->SetCurrentRow(3);
    const QImage Image = T.Grid->Paint();
    Image.save(QStringLiteral("/tmp/dbgrid-1000.png"));
    // Something other than the background shows in the header, the body and the footer.
    auto Painted = [&](int Y) {
        // Magenta stands for the background. The scan stops at the first pixel of another colour,
        // so a single drawn pixel is enough for a line to count as painted.
        for (int X = 0; X < Image.width(); ++X)
            if (Image.pixel(X, Y) != QColor(Qt::magenta).rgb())
                return true;
        return false;
    };
    EXPECT_TRUE(Painted(T.Grid->GetHeaderRect().center().y()));
    EXPECT_TRUE(Painted(T.Grid->GetBodyRect().top() + 5));
    EXPECT_TRUE(Painted(T.Grid->GetFooterRect().center().y()));
}

TEST(DBColumns, SpinColumnShowsNumbersWithoutAMask)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TKDBNumberSpinColumn Spin;
    Spin.TextBefore = QStringLiteral("x");
    EXPECT_EQ(Spin.GetDisplayText(0, QStringLiteral("12")), QStringLiteral("x12"));
    // Without decimals the fraction is rounded, 12.5 to 13; with Precision 1 it shows in full. The
    // prefix "x" belongs to the display text only: the hint leaves it out, and so does the empty
    // caption.
    EXPECT_EQ(Spin.GetDisplayText(0, QStringLiteral("12.5")), QStringLiteral("x13"));
    Spin.Precision = 1;
    EXPECT_EQ(Spin.GetDisplayText(0, QStringLiteral("12.5")), QStringLiteral("x12.5"));
    EXPECT_EQ(Spin.GetHintText(0, QStringLiteral("12.5")), QStringLiteral("12.5"));
    Spin.HideWhenZero = true;
    Spin.EmptyCaption = QStringLiteral("none");
    EXPECT_EQ(Spin.GetDisplayText(0, QStringLiteral("0")), QStringLiteral("none"));
}

TEST(DBColumns, EditorsTakeTheColumnsSettings)
{
    TKDBNumberColumn Number;
    Number.AllowNegative = true;
    Number.Precision = 3;
    // BeginEditing passes the column's settings on to its editor, so the properties are set before
    // the call and the editor is inspected after it. The spin, combo and button columns below
    // follow the same order.
    Number.BeginEditing();
    auto *NumberEdit = dynamic_cast<TKNumericEdit *>(Number.Editor());
    ASSERT_NE(NumberEdit, nullptr);
    EXPECT_TRUE(NumberEdit->AllowNegative());
    EXPECT_EQ(NumberEdit->Precision(), 3);

    TKDBNumberSpinColumn Spin;
    Spin.Max = 10;
    Spin.Min = 1;
    Spin.Precision = 1;
    Spin.Step = 0.5;
    Spin.BeginEditing();
    auto *SpinEdit = dynamic_cast<TKSpinEdit *>(Spin.Editor());
    ASSERT_NE(SpinEdit, nullptr);
    EXPECT_EQ(SpinEdit->Max(), 10);
    EXPECT_EQ(SpinEdit->Min(), 1);
    EXPECT_EQ(SpinEdit->Precision(), 1);
    EXPECT_EQ(SpinEdit->Step(), 0.5);

    TKDBComboBoxColumn Combo;
    Combo.Items = {QStringLiteral("Painful=PL"), QStringLiteral("Painless=PS")};
    Combo.DropDownCount = 3;
    QObject *HintSender = nullptr;
    Combo.OnItemHint = [&](QObject *Sender, int, QString &AHint) {
        HintSender = Sender;
        AHint = QStringLiteral("hint");
    };
    Combo.BeginEditing();
    auto *ComboEdit = dynamic_cast<TKComboBox *>(Combo.Editor());
    ASSERT_NE(ComboEdit, nullptr);
    EXPECT_EQ(ComboEdit->Items()->Count(), 2);
    EXPECT_EQ(ComboEdit->DropdownCount(), 3);
    QString Hint;
    // Calling the editor's event directly shows that it is wired to the column's handler, and that
    // the sender handed on is the editor, not the column.
    ComboEdit->OnItemHint(ComboEdit, 0, Hint);
    EXPECT_EQ(Hint, QStringLiteral("hint"));
    EXPECT_EQ(HintSender, ComboEdit);

    TKDBButtonColumn Button;
    // RGB32 carries no alpha, so transparency has to come from a colour. The bottom-left pixel of
    // this 6 by 6 image is 0, 5 and white: white turns transparent, while the black dot at 2, 2
    // stays opaque.
    QImage Glyph(6, 6, QImage::Format_RGB32);
    Glyph.fill(Qt::white);
    Glyph.setPixel(2, 2, qRgb(0, 0, 0));
    Button.SetGlyph(Glyph);
    // A plain bitmap's bottom-left colour shows through.
    EXPECT_EQ(qAlpha(Button.Glyph().pixel(0, 5)), 0);
    EXPECT_EQ(qAlpha(Button.Glyph().pixel(2, 2)), 255);
    QString Clicked;
    Button.OnButtonClick = [&](QObject *, const QString &AText) { Clicked = AText; };
    Button.BeginEditing();
    auto *ButtonEdit = dynamic_cast<TKButtonEdit *>(Button.Editor());
    ASSERT_NE(ButtonEdit, nullptr);
    EXPECT_FALSE(ButtonEdit->Glyph().isNull());
    ButtonEdit->SetAsValue(QStringLiteral("typed"));
    // The editor's event passes only a sender, yet the column's handler receives the text: it is
    // what the editor holds at that moment, "typed".
    ButtonEdit->OnButtonClick(ButtonEdit);
    EXPECT_EQ(Clicked, QStringLiteral("typed"));

    TKDBColorColumn Colour;
    // Colour and check columns have no editor, so callers must expect null here. Date and phone
    // columns supply theirs even without BeginEditing.
    EXPECT_EQ(Colour.Editor(), nullptr);
    TKDBDateColumn Date;
    EXPECT_NE(dynamic_cast<TKCalendarEdit *>(Date.Editor()), nullptr);
    TKDBPhoneColumn Phone;
    EXPECT_NE(dynamic_cast<TKPhoneEdit *>(Phone.Editor()), nullptr);
    TKDBCheckBoxColumn Check;
    EXPECT_EQ(Check.Editor(), nullptr);
}

TEST(DBColumns, DateColumnHidesTheZeroDateAndShowsNothingForNonDates)
{
    TKDBDateColumn Date;
    Date.HideWhenEmpty = true;
    Date.DateEmptyCaption = QStringLiteral("never");
    Date.TextBefore = QStringLiteral("on ");
    // 12/30/1899 is the zero date. Its caption keeps the prefix, giving "on never", unlike the
    // empty caption of text and spin columns. An empty or unreadable value shows nothing at all,
    // not even the prefix.
    EXPECT_EQ(Date.GetDisplayText(0, QStringLiteral("12/30/1899")), QStringLiteral("on never"));
    EXPECT_EQ(Date.GetDisplayText(0, QString()), QString());
    EXPECT_EQ(Date.GetDisplayText(0, QStringLiteral("not a date")), QString());
    EXPECT_EQ(Date.GetDisplayText(0, QStringLiteral("3/5/2024")), QStringLiteral("on 3/5/2024"));
    Date.DisplayFormat = QStringLiteral("yyyy-mm-dd hh:nn");
    // In this format mm is the month and nn the minutes, and the input is read month first:
    // 3/5/2024 10:30 becomes 2024-03-05 10:30.
    EXPECT_EQ(Date.GetDisplayText(0, QStringLiteral("3/5/2024 10:30")), QStringLiteral("on 2024-03-05 10:30"));
    // The hint for an empty value is the empty-date caption, although the cell itself shows
    // nothing.
    EXPECT_EQ(Date.GetHintText(0, QString()), QStringLiteral("never"));
}

// A data-aware grid reports what happens to its columns, as every grid does:
// a column sorted (the screen re-orders its dataset), resized and moved.
TEST(DBGrid, ColumnsSortedResizedAndMovedAreReported)
{
    TGridTable T(2);
    auto *Name = T.Grid->Columns()->Add<TKDBTextColumn>();
    Name->SetFieldName(QStringLiteral("NAME"));
    auto *Age = T.Grid->Columns()->Add<TKDBTextColumn>();
    Age->SetFieldName(QStringLiteral("AGE"));
    T.Attach();
    // The handlers are attached after the setup, so only the three changes below are recorded. The
    // bool is formatted as a number, which makes an ascending sort of column 0 "sort 0 1".
    QStringList told;
    T.Grid->OnSortColumn = [&](QObject *, int ACol, bool Ascending) { told << QStringLiteral("sort %1 %2").arg(ACol).arg(Ascending); };
    T.Grid->OnColumnResize = [&](QObject *, int ACol) { told << QStringLiteral("resize %1").arg(ACol); };
    T.Grid->OnColumnMove = [&](QObject *, int ACol, int, int) { told << QStringLiteral("move %1").arg(ACol); };
    Name->SetSorted(true);
    // The width must really differ for a resize to be reported. This comes before the move, while
    // the column still has index 1; the move then reports that old index, not its new position 0.
    Age->SetWidth(Age->Width() + 20);
    Age->SetPosition(0);
    EXPECT_TRUE(told.contains(QStringLiteral("sort 0 1"))) << told.join(',').toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("resize 1"))) << told.join(',').toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("move 1"))) << told.join(',').toStdString();
    // Sorting reorders no row: the screen does that.
    EXPECT_EQ(T.Names(), QStringLiteral("Name 0,Name 1"));
}
