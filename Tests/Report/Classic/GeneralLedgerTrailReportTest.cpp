// The ledger summary's export when the server answers no rows at all (no
// connection for the report service): the user is told, and nothing is
// written that would pass for a ledger with nothing posted.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"

#include "Classic/KalmoraGeneralLedgerTrailReport.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>

namespace GeneralLedgerTrailReportTestLocal {

// The trail's options screen opened by a user holding its report right.
class GeneralLedgerTrailReportTest : public ::testing::Test
{
protected:
    TScreenHost Host;
    TKalmoraGeneralLedgerTrailReportForm *Open()
    {
        Host.Resources.SignInWith({{30120, 0x8000}});
        TKCustomModule *module = Host.Open(QStringLiteral("M_402"));
        return module ? qobject_cast<TKalmoraGeneralLedgerTrailReportForm *>(module->Form()) : nullptr;
    }
};

} // namespace GeneralLedgerTrailReportTestLocal

using GeneralLedgerTrailReportTestLocal::GeneralLedgerTrailReportTest;

TEST_F(GeneralLedgerTrailReportTest, ASummaryTheServerDidNotAnswerIsNoExport)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    ASSERT_EQ(form->cbxLedgerAccount->currentData().toInt(), -1) << "all ledger accounts";
    EXPECT_EQ(std::unique_ptr<QStringList>(form->GetExportList()), nullptr);
    ASSERT_EQ(Host.Resources.Messages.size(), 1);
    EXPECT_TRUE(Host.Resources.Messages[0].startsWith(QLatin1String("Export File|Failed to export the ledger summary.|")))
        << Host.Resources.Messages[0].toStdString();
}

// An empty or unreadable end date is no range: Print and Preview stay off
// instead of running the trail up to today.
TEST_F(GeneralLedgerTrailReportTest, AnEmptyEndDateKeepsPrintOff)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->actPrint->isEnabled());
    for (const char *end : {"", "13/45/2024", "1/1/1990"}) {
        form->edtEndDate->setText(QString::fromLatin1(end));
        EXPECT_FALSE(form->actPrint->isEnabled()) << end;
        EXPECT_FALSE(form->actPreview->isEnabled()) << end;
    }
    form->edtEndDate->setText(form->edtStartDate->text());
    EXPECT_TRUE(form->actPrint->isEnabled());
}
