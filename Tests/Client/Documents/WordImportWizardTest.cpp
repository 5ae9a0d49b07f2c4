// The Word template import wizard: its field list, the first page's checks,
// the bookmark grid and what Import writes.
#include "Clinical/KalmoraWordImportWizardDialogModule.h"
#include "Clinical/KalmoraWordIntegration.h"

#include "DocxReadBack.h"
#include "Editors/OrbelButtonEdit.h"
#include "KalmoraUtils.h"
#include "ServerlessResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Wizard/OrbelWizard.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TWizardForm = TKalmoraWordImportWizardDialogModuleForm;

// Checks the two choice lists by value and by position, then splits expressions into function and
// field and joins them again.
TEST(WordImportWizardTest, FieldAndFunctionChoices)
{
    const TKalmoraWordChoices &fields = WordTemplateFields();
    // An assert rather than an expect: the fixed positions read below, up to 291, must exist
    // before they are indexed.
    ASSERT_EQ(fields.size(), 294);
    const std::pair<QString, QString> expected[] = {
        {QStringLiteral("Client Salutation"), QStringLiteral("INCIDENT.SALUTATION")},
        {QStringLiteral("Client Zip Code"), QStringLiteral("#FormatPostalCode(INCIDENT.POSTAL_CODE)")},
        {QStringLiteral("Guardian Fax"), QStringLiteral("#FormatPhoneNumber(INCIDENT.GUARDIAN_FAX)")},
        {QStringLiteral("Incident Division"), QStringLiteral("INCIDENT.DIVISION")},
        {QStringLiteral("4th Diagnosis Description"), QStringLiteral("INCIDENT_DIAGNOSIS.DESCRIPTION(4)")},
        {QStringLiteral("3rd Body Parts Code"), QStringLiteral("INCIDENT_BODYPARTS.CODE(3)")},
        {QStringLiteral("12h Goal Description"), QStringLiteral("INCIDENT_GOALS.DESCRIPTION(12)")},
        {QStringLiteral("12th Goal Met"), QStringLiteral("INCIDENT_GOALS.MET(12)")},
        {QStringLiteral("Current Date"), QStringLiteral("CurrentDate")},
    };
    for (const auto &item : expected)
        EXPECT_TRUE(fields.contains(item)) << item.first.toStdString();
    EXPECT_EQ(fields.first(), std::pair(QStringLiteral("Client Salutation"), QStringLiteral("INCIDENT.SALUTATION")));
    // The middle positions catch an entry inserted or moved between the ends, which the contains()
    // checks above would miss.
    EXPECT_EQ(fields[197], std::pair(QStringLiteral("Last Progress Note Plan"), QStringLiteral("INCIDENT.LAST_PLANNOTE")));
    EXPECT_EQ(fields[291], std::pair(QStringLiteral("20th Goal Term"), QStringLiteral("INCIDENT_GOALS.GOAL_TERM(20)")));
    EXPECT_EQ(fields.last(), std::pair(QStringLiteral("Current Time"), QStringLiteral("CurrentTime")));
    ASSERT_EQ(WordTemplateFunctions().size(), 8);
    EXPECT_EQ(WordTemplateFunctions()[5], std::pair(QStringLiteral("MM/DD/YYYY"), QStringLiteral("@MMDDYYYY")));

    const std::tuple<const char *, const char *, const char *> names[] = {
        {"@UpperCase(INCIDENT.DISPLAY_NAME)", "@UpperCase", "INCIDENT.DISPLAY_NAME"},
        {"@UpperCase()", "@UpperCase", ""},
        {"#FormatPhoneNumber(INCIDENT.HOME_PHONE)", "", "#FormatPhoneNumber(INCIDENT.HOME_PHONE)"},
        {"CurrentDate", "", "CurrentDate"},
    };
    // Only an @ function is split off. A # function stays part of the field, and "@UpperCase()"
    // gives an empty field yet must be rebuilt with its parentheses. The last check joins the
    // parts again and expects the exact source text.
    for (const auto &[expression, func, field] : names) {
        QString f, n;
        TWizardForm::DecodeName(QLatin1String(expression), f, n);
        EXPECT_EQ(f, QLatin1String(func)) << expression;
        EXPECT_EQ(n, QLatin1String(field)) << expression;
        EXPECT_EQ(TWizardForm::EncodeName(f, n), QLatin1String(expression));
    }
}

// Gives each test a wizard on a small document in a temporary program folder. Form is declared
// last, so it is destroyed before Resources and Dir, which it may still need.
class WordImportWizard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // The override is set before the form is built, and its path ends in a slash.
        SetProgramFolderOverride(Dir.path() + QLatin1Char('/'));
        Doc = Dir.filePath(QStringLiteral("Letter.docx"));
        // ClientName encloses text and Seen is empty; they become grid rows 0 and 1 in that order.
        ASSERT_TRUE(DocxReadBack::MakeDocx(
            Doc, QStringLiteral("<w:p><w:bookmarkStart w:id=\"1\" w:name=\"ClientName\"/><w:r><w:t>x</w:t></w:r>"
                                "<w:bookmarkEnd w:id=\"1\"/><w:bookmarkStart w:id=\"2\" w:name=\"Seen\"/>"
                                "<w:bookmarkEnd w:id=\"2\"/></w:p>")));
        Form = std::make_unique<TWizardForm>();
    }
    void TearDown() override { SetProgramFolderOverride(QString()); }
    void Next() { Form->Wizard->ButtonClick(TKWizardButtonKind::bkNext); }
    QString Cell(int ARow, int AColumn) const
    {
        // Column 0 shows its value directly. The other columns keep the expression under UserRole
        // while their text is the readable choice. The cell must exist, since item() returns null
        // otherwise.
        return Form->grdBookmarks->item(ARow, AColumn)->data(AColumn == 0 ? Qt::DisplayRole : Qt::UserRole).toString();
    }

    QTemporaryDir Dir;
    QString Doc;
    TServerlessResources Resources;
    std::unique_ptr<TWizardForm> Form;
};

// Each step cures the previous complaint and meets the next one, so the hints also prove the order
// of the checks.
TEST_F(WordImportWizard, NextChecksTheFirstPageInOrder)
{
    const std::pair<QString, const char *> steps[] = {
        {QString(), "File is missing."},
        {QStringLiteral("/nowhere/Letter.docx"), "File does not exist."},
        {QStringLiteral("DOC"), "Menu caption is missing."},
    };
    for (const auto &[file, hint] : steps) {
        // "DOC" is a marker for the path of the fixture's document.
        Form->edtFileName->SetText(file == QLatin1String("DOC") ? Doc : file);
        Next();
        EXPECT_EQ(Form->Wizard->ActivePage(), Form->tshSelectFile) << hint;
        EXPECT_EQ(Form->Hint().Text(), QLatin1String(hint));
    }
    // The bookmarks are already in the grid although the missing caption still holds the wizard on
    // the first page.
    ASSERT_EQ(Form->grdBookmarks->rowCount(), 2);
    Form->edtMenuCaption->setText(QStringLiteral("Letter to Doctor"));
    // Editing the caption clears the hint at once, before Next is pressed again.
    EXPECT_TRUE(Form->Hint().Text().isEmpty());
    Next();
    EXPECT_EQ(Form->Wizard->ActivePage(), Form->tshFields);
    Form->Wizard->ButtonClick(TKWizardButtonKind::bkCancel);
    EXPECT_EQ(Form->property("ModalResult").toInt(), int(mrCancel));
    // Cancelling from the second page must leave no descriptor on disk.
    EXPECT_FALSE(QFile::exists(TemplateDescriptorFileName(Doc)));
}

TEST_F(WordImportWizard, ImportWritesTheGridAndAReimportShowsIt)
{
    // As the file button does: the document loads, then the user names it.
    Form->edtFileName->SetText(Doc);
    Form->LoadDocument(Doc);
    Form->edtMenuCaption->setText(QStringLiteral("Letter"));
    Next();
    ASSERT_EQ(Form->Wizard->ActivePage(), Form->tshFields);
    // A function without a field is a valid row; it is saved as "@UpperCase()".
    Form->SetRow(0, QStringLiteral("@UpperCase"), QString());
    // Choosing the same file again keeps what the grid holds.
    Form->LoadDocument(Doc);
    EXPECT_EQ(Cell(0, 1), QStringLiteral("@UpperCase"));
    Form->SetRow(1, QString(), QStringLiteral("CurrentDate"));
    // The cell shows the caption "Current Date", while the file below gets the expression
    // CurrentDate.
    EXPECT_EQ(Form->grdBookmarks->item(1, 2)->text(), QStringLiteral("Current Date"));
    Form->Wizard->ButtonClick(TKWizardButtonKind::bkFinish);
    EXPECT_EQ(Form->property("ModalResult").toInt(), 1);
    QFile file(TemplateDescriptorFileName(Doc));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Elements follow the grid's row order, and the function keeps its empty parentheses.
    EXPECT_TRUE(file.readAll().contains("<BookmarkList><ClientName>@UpperCase()</ClientName><Seen>CurrentDate</Seen>"));

    // The second form has its own empty grid, so its caption and mapping must come from the
    // descriptor just written.
    auto again = std::make_unique<TWizardForm>();
    again->LoadDocument(Doc);
    EXPECT_EQ(again->edtMenuCaption->text(), QStringLiteral("Letter"));
    EXPECT_EQ(again->Mapping(), QStringList({QStringLiteral("ClientName=@UpperCase()"), QStringLiteral("Seen=CurrentDate")}));
}

} // namespace
