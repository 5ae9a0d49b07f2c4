// The PDF and Excel export dialogs: OK only for the required extension, the
// browse result as a full path with it, and what Execute hands back.
#include "Kit/KalmoraExportDialogs.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace ExportDialogsTestLocal {

// Lets a test play the user of an export dialog without a window. Execute reaches ShowModal, which
// hands the dialog to Answer; there the test types, browses, ticks boxes and returns the modal
// result. BrowseClick reaches ChooseFile, which records the proposed name and returns Chosen. With
// no Answer set the dialog is cancelled.
template <class TBase>
class TAnswered : public TBase
{
public:
    std::function<TModalResult(TAnswered &)> Answer;
    QString Chosen, Proposed;
    TModalResult ShowModal() override { return Answer ? Answer(*this) : mrCancel; }

protected:
    QString ChooseFile(const QString &AProposed) override
    {
        Proposed = AProposed;
        return Chosen;
    }
};

} // namespace ExportDialogsTestLocal

using namespace ExportDialogsTestLocal;

TEST(ExportDialogs, OkFollowsTheExtensionAndBrowsingAppendsIt)
{
    TAnswered<TKalmoraPDFExportDialogForm> d;
    QString file = QStringLiteral("Daily Reconciliation");
    bool open = false;
    std::vector<std::pair<QString, bool>> states;
    d.Answer = [&](auto &f) {
        // The incoming name is only proposed for browsing, not filled into the edit.
        EXPECT_TRUE(f.edtFileName->text().isEmpty());
        // The extension is compared without regard to case and must match whole, so "a.pdfx"
        // fails. "a" comes last because browsing below proposes the text left in the edit.
        for (const char *t : {"a.PDF", "a.pdfx", "a.pdf", "a"}) {
            f.edtFileName->setText(QString::fromLatin1(t));
            states.push_back({QString::fromLatin1(t), f.btnOK->isEnabled()});
        }
        f.Chosen = QDir::current().filePath(QStringLiteral("notes.txt"));
        f.BrowseClick();
        EXPECT_EQ(f.Proposed, QStringLiteral("a")); // the edit's text is proposed
        f.chkOpenAfterExport->setChecked(true);
        return mrOk;
    };
    ASSERT_TRUE(d.Execute(file, open));
    EXPECT_EQ(states, (std::vector<std::pair<QString, bool>>{
                          {"a.PDF", true}, {"a.pdfx", false}, {"a.pdf", true}, {"a", false}}));
    // The extension is added after ".txt", not put in its place.
    EXPECT_EQ(file, QDir::current().absoluteFilePath(QStringLiteral("notes.txt.pdf")));
    EXPECT_TRUE(open);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("PDF Export"));
    EXPECT_EQ(d.ProposedName(), QStringLiteral("Daily Reconciliation.pdf"));

    // Cancel changes nothing.
    d.Answer = nullptr;
    QString kept = QStringLiteral("x");
    EXPECT_FALSE(d.Execute(kept, open));
    EXPECT_EQ(kept, QStringLiteral("x"));
}

TEST(ExportDialogs, TheExcelDialogTakesItsStyle)
{
    TAnswered<TKalmoraXLSExportDialogForm> d;
    d.Answer = [](auto &f) {
        f.edtFileName->setText(QStringLiteral("/tmp/book.XLSX"));
        return mrOk;
    };
    QString file = QStringLiteral("Aging.pdf");
    // Starts true to show that Execute writes back the unticked box.
    bool open = true;
    ASSERT_TRUE(d.Execute(file, open, true));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Excel Workbook Export"));
    EXPECT_EQ(d.Filter(), QStringLiteral("Excel Workbook (*.xlsx)|*.xlsx"));
    // Here the known ".pdf" is replaced, not extended to "Aging.pdf.xlsx".
    EXPECT_EQ(d.ProposedName(), QStringLiteral("Aging.xlsx"));
    EXPECT_EQ(file, QStringLiteral("/tmp/book.XLSX"));
    EXPECT_FALSE(open);

    d.Answer = [](auto &f) {
        // The dialog object is reused, and the earlier "/tmp/book.XLSX" must not leave OK enabled.
        EXPECT_FALSE(f.btnOK->isEnabled());
        f.edtFileName->setText(QStringLiteral("old.xls"));
        return mrOk;
    };
    // The third argument picks the style: true for .xlsx, false for .xls.
    ASSERT_TRUE(d.Execute(file, open, false));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Excel 97-2003 Workbook Export"));
    EXPECT_EQ(file, QStringLiteral("old.xls"));
}
