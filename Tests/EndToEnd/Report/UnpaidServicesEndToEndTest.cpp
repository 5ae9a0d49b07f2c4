// The unpaid services report as a new user meets it against the demo server:
// opened from the Reports menu's Finances group, it previews and prints what
// each service still owes, with the aging by division worked out from the
// same rows, exact to the cent.
#include "ReportEndToEndSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Finances/Report.UI.UnpaidServices.h"
#include "Modules/Finances/Report.UnpaidServices.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace UnpaidServicesEndToEndTestLocal {

class UnpaidServicesEndToEnd : public TReportEndToEnd
{
protected:
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    TKalmoraUnpaidServicesReportModuleForm *Open()
    {
        return OpenFromMenu<TKalmoraUnpaidServicesReportModuleForm>(
            "M_401", "REPORTS", "Finances", "Accounts Receivable by Services (Unpaid Services)...");
    }

    // Amounts in adjacent columns of one line of the laid-out text.
    static QRegularExpression Columns(QStringList AAmounts)
    {
        for (QString &a : AAmounts)
            a = QStringLiteral("\\$?") + QRegularExpression::escape(a);
        return QRegularExpression(AAmounts.join(QStringLiteral("\\s+")));
    }
};

} // namespace UnpaidServicesEndToEndTestLocal

using namespace UnpaidServicesEndToEndTestLocal;

TEST_F(UnpaidServicesEndToEnd, PreviewsAndPrintsWhatTheSouthClinicsServicesStillOwe)
{
    auto *form = Open();
    ASSERT_TRUE(form) << Res->Shown.join('\n').toStdString();
    EXPECT_EQ(form->edtStartDate->AsDate(), QDate(1900, 1, 1));
    EXPECT_EQ(form->edtEndDate->AsDate(), QDate::currentDate());
    EXPECT_TRUE(form->chkShowInvoicedServicesOnly->isChecked());
    ChooseByName(form->cbxDivision, QStringLiteral("South Clinic"));
    const QString text = PreviewText(form, QStringLiteral("unpaid.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Accounts Receivable by Services (Unpaid Services)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Okafor, Ines"))) << text.toStdString();
    // Okafor's $80.00 less the $30.00 cheque, 45 days overdue; $95.50, 130 days.
    EXPECT_TRUE(Columns({"80.00", "30.00", "0.00", "50.00"}).match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(Columns({"95.50", "0.00", "0.00", "95.50"}).match(text).hasMatch()) << text.toStdString();
    // The division: due, then under 30, 30-59, 60-89, 90-119, 120 and over.
    EXPECT_TRUE(Columns({"145.50", "0.00", "50.00", "0.00", "0.00", "95.50"}).match(text).hasMatch()) << text.toStdString();

    form->actPrint->trigger();
    const QString printed = ReportPdfText(Dir.filePath(QStringLiteral("printed.pdf")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Okafor, Ines"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("145.50"))) << printed.toStdString();
}

// Services 0, 29, 30, 59, 60, 89, 90, 119 and 120 days old of a division of
// their own land in the aging columns under 30, 30-59, 60-89, 90-119 and 120
// and over by their edges; cents add up exactly.
TEST_F(UnpaidServicesEndToEnd, TheDivisionAgingPutsEachServiceInItsColumnExactToTheCent)
{
    Server.Exec(QStringLiteral("INSERT INTO DIVISION (ID, CODE, DESCRIPTION, DELETED) VALUES (99851, 'AGE', 'Aging "
                               "Clinic', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DELETED) VALUES (990051, "
                               "'PT', 'Marsh', 'Ivo', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, DIVISION_ID) VALUES (99851, 990051, "
                               "'Wrist', 99851)"));
    const struct
    {
        int Days;
        const char *Amount;
    } services[] = {{0, "0.10"},  {29, "0.40"}, {30, "0.80"},  {59, "0.20"},  {60, "1.00"},
                    {89, "2.00"}, {90, "4.00"}, {119, "8.00"}, {120, "16.00"}};
    int id = 99850;
    for (const auto &s : services) {
        ++id;
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT, CHARGED) "
                                   "VALUES (?, 99851, date('now', ?), ?, ?)"),
                    {id, QStringLiteral("-%1 days").arg(s.Days), QLatin1String(s.Amount), QLatin1String(s.Amount)});
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                   "(?, ?, 990051, ?, 'Y')"),
                    {id, id, QLatin1String(s.Amount)});
    }
    auto *form = Open();
    ASSERT_TRUE(form) << Res->Shown.join('\n').toStdString();
    form->chkShowInvoicedServicesOnly->setChecked(false);
    ChooseByName(form->cbxDivision, QStringLiteral("Aging Clinic"));
    const QString text = PreviewText(form, QStringLiteral("aging.pdf"));
    EXPECT_TRUE(Columns({"32.50", "0.50", "1.00", "3.00", "12.00", "16.00"}).match(text).hasMatch()) << text.toStdString();
}

TEST_F(UnpaidServicesEndToEnd, OptionsGoToTheReportAsTheScreenShowsThem)
{
    auto *form = Open();
    ASSERT_TRUE(form) << Res->Shown.join('\n').toStdString();
    // The invoice date as basis asks for invoiced services only, whatever the
    // disabled box shows.
    form->chkShowInvoicedServicesOnly->setChecked(false);
    form->rbxByInvoiceDate->setChecked(true);
    EXPECT_FALSE(form->chkShowInvoicedServicesOnly->isEnabled());
    form->rbxShowPayorOnly->setChecked(true);
    EXPECT_FALSE(form->cbxContactLogCategory->isEnabled());
    PreviewText(form, QStringLiteral("options.pdf"));
    auto *report = dynamic_cast<TKalmoraUnpaidServicesReport *>(form->MainReport());
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->ShowInvoicedServicesOnly);
    EXPECT_EQ(report->DateType, 2);
    EXPECT_EQ(report->ReportType, 4);
    EXPECT_EQ(report->ContactLogCategoryID, -2);
    EXPECT_FALSE(report->ExcludeCompletedTasks);
    EXPECT_EQ(report->Payor.ID, -1);
    // In the United States the rejection history gives way to predictive values.
    EXPECT_TRUE(form->chkShowRejectionHistory->isHidden());
    EXPECT_FALSE(report->ShowRejectionHistory);
    EXPECT_EQ(report->RejectionTypeID, -1);
    EXPECT_TRUE(report->RejectionTypeDesc().isEmpty());

    // The end before the start is refused at the end date.
    form->edtEndDate->SetAsDate(QDate(1899, 12, 31));
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("The ending date cannot be earlier than starting date."));
    EXPECT_EQ(form->LastHintControl(), form->edtEndDate);
}

// The description of a rejection or held history, with a typed code.
TEST(UnpaidServicesReport, RejectionTypeDescNamesTheHistoryAndItsCode)
{
    const struct
    {
        bool History;
        int Type;
        const char *Name, *Code, *Desc;
    } cases[] = {
        {true, 2, "Have a specific rejection code", "CO45", "Show Rejected Fees: Have a specific rejection code \"CO45\""},
        {true, 6, "Have a specific held code", "ABC", "Show Held Fees: Have a specific held code \"ABC\""},
        {true, 1, "Have been rejected at least once", "", "Show Rejected Fees: Have been rejected at least once"},
        {false, 2, "Have a specific rejection code", "CO45", ""},
    };
    for (const auto &c : cases) {
        TKalmoraUnpaidServicesReport report;
        report.ShowRejectionHistory = c.History;
        report.RejectionTypeID = c.Type;
        report.RejectionTypeName = QLatin1String(c.Name);
        report.RejectionCode = QLatin1String(c.Code);
        EXPECT_EQ(report.RejectionTypeDesc(), QLatin1String(c.Desc)) << c.Type;
    }
}

// In Canada the rejection/held history takes the place of predictive values:
// its list follows the box, the code box opens for the specific-code kinds
// and keeps what is typed in capitals.
TEST_F(UnpaidServicesEndToEnd, InCanadaTheRejectionHistoryChoosesTheRejectedFees)
{
    Res->SetCountryID(1);
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->chkShowRejectionHistory->isHidden());
    EXPECT_TRUE(form->chkUsePredictiveValues->isHidden());
    EXPECT_FALSE(form->cbxRejectionType->isEnabled());
    form->chkShowRejectionHistory->setChecked(true);
    EXPECT_TRUE(form->cbxRejectionType->isEnabled());
    EXPECT_FALSE(form->edtRejectionCode->isEnabled()) << "the first kind needs no code";
    // Chosen as from the list: the value changes and the screen hears it.
    form->cbxRejectionType->ChangeValue(QStringLiteral("2"));
    ASSERT_TRUE(form->edtRejectionCode->isEnabled());
    // The demo's denial of Okafor's manual therapy gave CO 50.
    QTest::keyClicks(form->edtRejectionCode, QStringLiteral("co50"));
    EXPECT_EQ(form->edtRejectionCode->text(), QStringLiteral("CO50"));
    PreviewText(form, QStringLiteral("rejected.pdf"));
    auto *report = dynamic_cast<TKalmoraUnpaidServicesReport *>(form->MainReport());
    ASSERT_TRUE(report);
    EXPECT_EQ(report->RejectionTypeID, 2);
    EXPECT_EQ(report->RejectionTypeDesc(), QStringLiteral("Show Rejected Fees: Have a specific rejection code \"CO50\""));

    form->chkShowRejectionHistory->setChecked(false);
    PreviewText(form, QStringLiteral("cleared.pdf"));
    EXPECT_EQ(report->RejectionTypeID, -1);
    EXPECT_TRUE(report->RejectionCode.isEmpty());
    EXPECT_TRUE(report->RejectionTypeDesc().isEmpty());
}
