// The accounts receivable by invoice report as a new user meets it against
// the demo server: opened from the Reports menu's Finances group, it previews
// what the demo's invoices still owe by age and division, and keeps its
// server work queue while only options outside the queue's key change.
#include "ReportEndToEndSupport.h"

#include "Calendar/OrbelCalendars.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Finances/Report.AccountsReceivable.h"
#include "Modules/Finances/Report.UI.AccountsReceivable.h"
#include "SOAClientConnection.h"

#include <QCheckBox>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace AccountsReceivableEndToEndTestLocal {

class AccountsReceivableEndToEnd : public TReportEndToEnd
{
protected:
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    TKalmoraAccountsReceivableReportModuleForm *Open()
    {
        return OpenFromMenu<TKalmoraAccountsReceivableReportModuleForm>("M_400", "REPORTS", "Finances",
                                                                         "Accounts Receivable by Invoice...");
    }

    int QueueRows(int AQueue)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM RECEIVABLES_QUEUE WHERE QUEUE_ID = ?"), {AQueue}).toInt();
    }
};

} // namespace AccountsReceivableEndToEndTestLocal

using namespace AccountsReceivableEndToEndTestLocal;

TEST_F(AccountsReceivableEndToEnd, PreviewsWhatTheDemoInvoicesStillOweByAgeAndDivision)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->edtAsOfDate->AsDate(), QDate::currentDate());
    EXPECT_TRUE(form->rbxShowAllByClient->isChecked());
    EXPECT_TRUE(form->chkUseShade->isChecked());
    EXPECT_FALSE(form->chkGroupClients->isEnabled());
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("accounts-receivable-options.png")));

    // A note and a contact log entry of Okafor's print under her name.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_NOTES (CONTACT_ID, NOTE, NOTE_DATE, DELETED) VALUES (142, 'Pays by "
                               "cheque monthly', date('now', '-3 days'), 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO CONTACT_LOG (CONTACT_ID, CONTACT_DATE, COMMENT, COMPLETED, USER_ID, DELETED) "
                               "VALUES (142, date('now', '-2 days'), 'Statement resent', 'N', 1, 'N')"));
    ChooseByName(form->cbxDivision, QStringLiteral("South Clinic"));
    const QString text = PreviewText(form, QStringLiteral("ar.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Pays by cheque monthly"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Statement resent"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Accounts Receivable by Invoice"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Okafor, Ines"))) << text.toStdString();
    // $80.00 less the $30.00 cheque, 45 days old; $95.50, 130 days old.
    // Amounts in columns: invoiced, paid, due, then 0-29 ... 120 and over.
    const auto columns = [](QStringList AAmounts) {
        for (QString &a : AAmounts)
            a = QStringLiteral("\\$?") + QRegularExpression::escape(a);
        return QRegularExpression(AAmounts.join(QStringLiteral("\\s+")));
    };
    const QRegularExpression first = columns({"80.00", "30.00", "50.00", "0.00", "50.00", "0.00", "0.00", "0.00"});
    const QRegularExpression second = columns({"95.50", "0.00", "95.50", "0.00", "0.00", "0.00", "0.00", "95.50"});
    EXPECT_TRUE(first.match(text).hasMatch()) << text.toStdString();
    EXPECT_TRUE(second.match(text).hasMatch()) << text.toStdString();
    const QRegularExpression division = columns({"145.50", "0.00", "50.00", "0.00", "0.00", "95.50"});
    EXPECT_TRUE(text.contains(QStringLiteral("South Clinic"))) << text.toStdString();
    EXPECT_TRUE(division.match(text).hasMatch()) << text.toStdString();
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-singlefile"),
                           Dir.filePath(QStringLiteral("ar.pdf")),
                           QDir(shots).filePath(QStringLiteral("accounts-receivable-preview"))});

    // The spreadsheet export holds the same amounts.
    const QString xlsx = Dir.filePath(QStringLiteral("ar.xlsx"));
    ASSERT_TRUE(form->MainReport()->ExportXLSXFile(xlsx, false));
    const QString cells = ReportXlsxCells(xlsx);
    ASSERT_FALSE(cells.isEmpty()) << "openpyxl reads the export";
    // A cell holds an amount as a number (80, 95.5) or as money text ($95.50).
    for (const char *amount : {"80", "30", "50", "95.5", "145.5"})
        EXPECT_TRUE(cells.contains(QRegularExpression(
            QStringLiteral("(^|\\|)\\$?%1%2(\\||\n|$)")
                .arg(QRegularExpression::escape(QLatin1String(amount)),
                     QLatin1String(amount).contains(u'.') ? QStringLiteral("0*") : QStringLiteral("(\\.0*)?")),
            QRegularExpression::MultilineOption)))
            << amount << "\n" << cells.toStdString();

    // As of 100 days ago only the older invoice was out, and nothing was paid on it.
    form->edtAsOfDate->SetAsDate(QDate::currentDate().addDays(-100));
    const QString earlier = PreviewText(form, QStringLiteral("earlier.pdf"));
    EXPECT_FALSE(earlier.contains(QStringLiteral("80.00"))) << earlier.toStdString();
    EXPECT_TRUE(earlier.contains(QStringLiteral("95.50"))) << earlier.toStdString();
}

TEST_F(AccountsReceivableEndToEnd, TheQueueIsKeptWhileItsOptionsStayAndDroppedWhenTheyChange)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    PreviewText(form, QStringLiteral("first.pdf"));
    auto *report = dynamic_cast<TKalmoraAccountsReceivableReport *>(form->MainReport());
    ASSERT_TRUE(report);
    const int first = report->QueueID();
    ASSERT_GT(first, 0);
    EXPECT_GT(QueueRows(first), 0);

    form->chkUseShade->setChecked(false);
    PreviewText(form, QStringLiteral("second.pdf"));
    EXPECT_EQ(report->QueueID(), first) << "shading is not part of the queue's key";

    form->edtOverDueDays->setValue(60);
    PreviewText(form, QStringLiteral("third.pdf"));
    const int second = report->QueueID();
    EXPECT_NE(second, first);
    EXPECT_EQ(QueueRows(first), 0) << "the replaced queue is dropped";
    EXPECT_GT(QueueRows(second), 0);
}

TEST_F(AccountsReceivableEndToEnd, SummaryOnlySendsNoDetailsAndAHalfAttendanceRangeIsRefused)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    form->chkShowPaymentHistory->setChecked(true);
    form->chkShowSummaryOnly->setChecked(true);
    EXPECT_FALSE(form->chkShowPaymentHistory->isEnabled());
    EXPECT_FALSE(form->cbxContactLogCategory->isEnabled());
    PreviewText(form, QStringLiteral("summary.pdf"));
    auto *report = dynamic_cast<TKalmoraAccountsReceivableReport *>(form->MainReport());
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->ShowPaymentHistory);
    EXPECT_FALSE(report->ShowClientNotes);
    EXPECT_FALSE(report->ExcludeCompletedTasks);
    EXPECT_EQ(report->ContactLogCategoryID, -2);
    EXPECT_TRUE(report->ContactLogCategoryName.isEmpty());
    EXPECT_FALSE(report->ScheduleTo.isValid()) << "no attendance range";

    form->edtScheduleTo->SetAsDate(QDate::currentDate());
    form->actPreview->trigger();
    EXPECT_EQ(form->LastHint(), QStringLiteral("Date is missing."));
    EXPECT_EQ(form->LastHintControl(), form->edtScheduleFrom);
}

namespace AccountsReceivableEndToEndTestLocal {

// A biller holding the report's right at both offices, signed in at the main
// office; the fund's $88.00 invoice 95301 is billed at the second office.
class AccountsReceivableBillerOfBothOffices : public AccountsReceivableEndToEnd
{
protected:
    QList<QVariant> SentLocations;
    // The parameters of the last "ARBatches" sent.
    QMap<QString, QVariant> Sent;
    TSeamOverride SentSeam{SOARequestSentSeam, std::function([this](const TSOARequest &ARequest, const TSOAReply &) {
                               if (ARequest.Func != QLatin1String("ARBatches"))
                                   return;
                               Sent.clear();
                               for (const TSOAParam &p : ARequest.Params) {
                                   Sent.insert(p.Name, p.Value);
                                   if (p.Name == QLatin1String("LocationID"))
                                       SentLocations << p.Value;
                               }
                           })};

    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT BILLINGLOCATION_ID FROM INVOICE WHERE INVOICE_NO = 95301")).toInt(), 2);
        const int biller = Server.AddUser(QStringLiteral("biller"), QStringLiteral("Biller#2026"), QStringLiteral("Biller"), 1);
        for (const int office : {1, 2})
            Server.SetPrivilege(biller, office, 30010, KALMORA_PERMISSION_ACCESS);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("biller"), QStringLiteral("Biller#2026"), 1));
    }
};

} // namespace AccountsReceivableEndToEndTestLocal

// With several sites the screen sends the office chosen, and the run lists
// that office's invoices alone whatever other offices the biller holds.
TEST_F(AccountsReceivableBillerOfBothOffices, TheOfficeChosenListsItsOwnInvoicesAlone)
{
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    auto *form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->cbxLocation->isEnabled());
    const struct
    {
        int Office;
        bool Lists88;
    } cases[] = {{1, false}, {2, true}, {-1, true}};
    for (const auto &c : cases) {
        form->cbxLocation->SetAsInteger(c.Office);
        ASSERT_EQ(form->cbxLocation->AsInteger(), c.Office);
        SentLocations.clear();
        const QString text = PreviewText(form, QStringLiteral("office%1.pdf").arg(c.Office));
        EXPECT_EQ(SentLocations, QList<QVariant>{c.Office}) << c.Office;
        EXPECT_TRUE(text.contains(QStringLiteral("Accounts Receivable by Invoice"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("95301")), c.Lists88) << c.Office << "\n" << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("88.00")), c.Lists88) << c.Office << "\n" << text.toStdString();
    }
}

// A practice of one site offers no office to choose: the run is for all
// offices (-1, no name) and lists the invoices of every office where the
// biller holds the report's right, the second office's $88.00 among them (a
// biller of the main office alone does not get it: ReportOfficeServerTest).
TEST_F(AccountsReceivableBillerOfBothOffices, OneSiteRunsForEveryOfficeOfTheBillersRight)
{
    Res->GlobalSettings()->SetAllowMultipleSites(false);
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->cbxLocation->isEnabled()) << "one site";
    const QString both = PreviewText(form, QStringLiteral("both.pdf"));
    EXPECT_EQ(SentLocations, QList<QVariant>{-1});
    EXPECT_TRUE(both.contains(QStringLiteral("95301"))) << both.toStdString();
}

// The demo practice runs with several sites: with the settings the program
// loads from the demo server, the biller signed in at the main office finds
// the office list open on that office, and the run leaves out the second
// office's $88.00 invoice.
TEST_F(AccountsReceivableBillerOfBothOffices, TheDemoOffersTheOfficeSignedInAtAndLeavesTheOtherOfficeOut)
{
    Res->LoadSettings();
    ASSERT_TRUE(Res->GlobalSettings()->AllowMultipleSites());
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->cbxLocation->isEnabled());
    ASSERT_EQ(form->cbxLocation->AsInteger(), 1);
    const QString text = PreviewText(form, QStringLiteral("main.pdf"));
    EXPECT_EQ(SentLocations, QList<QVariant>{1});
    EXPECT_TRUE(text.contains(QStringLiteral("Accounts Receivable by Invoice"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("95301"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("88.00"))) << text.toStdString();
}

// A ticked " Use predictive values" is sent as ticked whichever page the
// biller prints from: the Printer page in front hides the box from view,
// not from the report.
TEST_F(AccountsReceivableBillerOfBothOffices, UsePredictiveValuesIsSentAsTickedFromThePrinterPage)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->chkUsePredictiveValues->isEnabled());
    form->chkUsePredictiveValues->setChecked(true);
    for (int page = 0; page < form->pgcOptions->PageCount(); ++page) {
        form->pgcOptions->SetActivePageIndex(page);
        PreviewText(form, QStringLiteral("predictive%1.pdf").arg(page));
        std::printf("page %d: UsePredictiveValues \"%s\"\n", page, qPrintable(Sent.value(QStringLiteral("UsePredictiveValues")).toString()));
        EXPECT_EQ(Sent.value(QStringLiteral("UsePredictiveValues")).toString(), QStringLiteral("Y")) << "page " << page;
    }
}

// Signed in at the main office, the biller finds a client of the second
// office in the client list (both offices hold his report right) and runs
// the report for that client alone.
TEST_F(AccountsReceivableBillerOfBothOffices, TheClientListHoldsTheClientsOfBothOfficesOfHisRight)
{
    const int client = Server.Scalar(QStringLiteral("SELECT I.CLIENT_ID FROM INVOICE V JOIN INCIDENT I ON I.ID = V.INCIDENT_ID "
                                                    "WHERE V.INVOICE_NO = 95301"))
                           .toInt();
    Server.Exec(QStringLiteral("UPDATE CONTACT SET LOCATION_ID = 2 WHERE ID = ?"), {client});
    auto *form = Open();
    ASSERT_TRUE(form);
    form->cbxClient->SetAsInteger(client);
    ASSERT_EQ(form->cbxClient->AsInteger(), client) << "the second office's client is not offered";
    form->cbxLocation->SetAsInteger(-1);
    const QString text = PreviewText(form, QStringLiteral("client.pdf"));
    EXPECT_EQ(Sent.value(QStringLiteral("ClientID")).toInt(), client);
    EXPECT_TRUE(text.contains(QStringLiteral("95301"))) << text.toStdString();
}
