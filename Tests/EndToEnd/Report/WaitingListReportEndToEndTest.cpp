// The waiting list report against the demo server: opened from the waiting
// list screen's print action, it runs the server's template over the demo
// entries and the weekdays chosen, with no page when nothing fits.
#include "ClientEndToEnd.h"
#include "Classic/KalmoraWaitingListReport.h"
#include "ReportPages.h"
#include "Schedule/KalmoraWaitingListModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <gtest/gtest.h>

namespace WaitingListReportEndToEndTestLocal {

// Fixture that signs in to a freshly started demo server and replaces two report seams, so a run
// needs no real printer and leaves its page count behind for the test to read.
class WaitingListReportEndToEnd : public TClientEndToEnd
{
protected:
    // One entry per report output, holding its page count. Declared before Output, whose callback
    // appends to it, so it is destroyed after that override.
    QList<int> Pages;
    TSeamOverride Printers{KalmoraReportSeams::PrinterNames,
                           std::function([] { return QStringList{QStringLiteral("Front Desk")}; })};
    TSeamOverride Output{KalmoraReportSeams::Output, std::function([this](TKalmoraReportDialog *ADialog, int) {
                             Pages << ADialog->PreparedPages().Count();
                             const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
                             // The count check keeps Pages[0] from being read when the report came
                             // out with no page.
                             if (!shots.isEmpty() && ADialog->PreparedPages().Count() > 0)
                                 RenderPreparedPage(ADialog->PreparedPages().Pages[0], 96)
                                     .save(QDir(shots).filePath(QStringLiteral("waiting-list-preview.png")));
                         })};

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure inside SignIn returns only from SignIn; the macro ends SetUp too, and
        // GoogleTest then skips the test body.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

} // namespace WaitingListReportEndToEndTestLocal

using WaitingListReportEndToEnd = WaitingListReportEndToEndTestLocal::WaitingListReportEndToEnd;

TEST_F(WaitingListReportEndToEnd, ThePrintActionOpensTheReportThatRunsOverTheDemoEntries)
{
    Manager->ShowModule(QStringLiteral("M_A_4"));
    auto *list = qobject_cast<TKalmoraWaitingListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->actPrint->Execute());
    // Asked for again because the print action has made the report's module the active one; list
    // belongs to the module before it.
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Update();
    auto *form = qobject_cast<TKalmoraWaitingListReportForm *>(module->Form());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Waiting List Options"));
    EXPECT_FALSE(form->actPrint->isEnabled()) << "no weekday chosen";

    form->actSelectAll->trigger();
    form->cbxLocation->setCurrentIndex(0); // every office
    form->cbxClientRange->setCurrentIndex(0); // expired ones too
    ASSERT_TRUE(form->Run(2));
    // Exactly one output proves the callback ran once, and stops the test before last() could be
    // called on an empty list.
    ASSERT_EQ(Pages.size(), 1);
    EXPECT_GE(Pages.last(), 1);
    EXPECT_TRUE(Res->Shown.isEmpty());
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("waiting-list-options.png")));
}
