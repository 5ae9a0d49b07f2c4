// The general ledger posting and audit trail against the development
// server: the ledger handlers' filters, the "KMGLSUM.TXT" lines, the one-
// account trail, and the report opened from the Reports menu over the demo
// year, previewed and read back from its PDF.
#include "DB.h"
#include "KalmoraClasses.User.h"
#include "Classic/KalmoraGeneralLedgerTrailReport.h"
#include "ReportEndToEndSupport.h"
#include "ReportPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <memory>

namespace LedgerTrailEndToEndTestLocal {

// SetUp puts one debit and one credit with known amounts into the second quarter of 2025, so tests
// can compare exact figures. Rows asks the server directly, while Open gives the form for the
// export, the one-account trail and the office's title block. The demo data is used only for loose
// checks, since its dates move with today.
class LedgerTrail : public TReportPreviewEndToEnd
{
protected:
    void SetUp() override
    {
        TReportPreviewEndToEnd::SetUp();
        // Two accounts kept per office, both posted to at the north office ("07") in the second quarter of 2025.
        Server.Exec(QStringLiteral("UPDATE LOCATION SET GL_SUFFIX_CODE = '07' WHERE ID = 2"));
        // Both accounts have USE_SUFFIX set, so their export lines carry the office's suffix 07
        // set just above.
        Server.Exec(QStringLiteral("INSERT INTO LEDGERACCOUNT (ID, CODE, DESCRIPTION, REVENUE_ACCOUNT, USE_SUFFIX, DELETED) "
                                   "VALUES (3790, '5100', 'Bank deposits', 'N', 'Y', 'N'), (3791, '5200', 'Clinic revenue', "
                                   "'Y', 'Y', 'N')"));
        // The payment method leads to account 3790 and the fee below to account 3791. This is how
        // the deposit and the service each reach their ledger account.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENTMETHOD (ID, CODE, DESCRIPTION, STYLE, LEDGERACCOUNT_ID) VALUES (3790, "
                                   "'WIRE', 'Wire transfer', 'P', 3790)"));
        Server.Exec(QStringLiteral("INSERT INTO FEE (ID, CODE, DESCRIPTION, LEDGERACCOUNT_ID, RATE, DELETED) VALUES (3790, "
                                   "'97750', 'Functional test', 3791, 310.40, 'N')"));
        // The payment date, May 2, lies in the quarter but the entry date, July 3, does not, so
        // the two date types give different results for this row.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, COMMITTED, CREATED_BY, CREATED_AT) VALUES (3790, "
                                   "3700, 3701, 2, '2025-05-02', 3790, 2500, 'Deposit', 'Y', 1, '2025-07-03T08:00:00')"));
        // Dated on the last day of the quarter and entered that day at 16:00. It must be found by
        // service date and by entry date, so the end day counts in full both ways.
        Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                   "PROVIDER_ID, SERVICELOCATION_ID, VISITS, QUANTITY, UNITS, AMOUNT, CHARGED, CREATED_BY, "
                                   "CREATED_AT) VALUES (3790, 3701, '2025-06-30', 3790, 'Functional test', 221, 2, 1, 1, 1, "
                                   "310.40, 310.40, 1, '2025-06-30T16:00:00')"));
        // Its charge line: what the service is charged is what its lines are.
        Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, VISITS, UNITS, POSTED) "
                                   "VALUES (3790, 3790, 3700, 310.40, 1, 1, 'Y')"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        // Done before a test opens the form, so the form is created with several offices allowed.
        Res->GlobalSettings()->SetAllowMultipleSites(true);
    }

    // Opens the module by its code without the menu. The result is null if no module is active or
    // the form is of another class.
    TKalmoraGeneralLedgerTrailReportForm *Open()
    {
        Manager->ShowModule(QStringLiteral("M_402"));
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        return qobject_cast<TKalmoraGeneralLedgerTrailReportForm *>(module->Form());
    }

    // The dates are typed as text in the form's month/day/year manner, for example "4/1/2025", so
    // the form's own reading of dates is tested too.
    static void Period(TKalmoraGeneralLedgerTrailReportForm *AForm, const char *AFrom, const char *ATo)
    {
        AForm->edtStartDate->setText(QString::fromLatin1(AFrom));
        AForm->edtEndDate->setText(QString::fromLatin1(ATo));
    }

    // The rows of a ledger function over the second quarter of 2025, with the given filters.
    QStringList Rows(const QString &AFunc, const QStringList &ANames, const QVariantList &AValues)
    {
        QStringList names{QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("ActionID")};
        QVariantList values{QDate(2025, 4, 1), QDate(2025, 6, 30), 30120};
        // The extra filters are added after the three fixed parameters. Names and values are
        // paired by position, so both lists must have the same length.
        std::unique_ptr<TDataSet> ds(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), AFunc, names + ANames, values + AValues));
        QStringList rows;
        if (!ds)
            return rows;
        // The two server functions return different columns, and the end of the function's name
        // tells which to read. An account gives code/balance, such as "5200/-310.4"; a trail row
        // gives description/debits/credits, such as "Wire transfer - Deposit/2500/0".
        const bool accounts = AFunc.endsWith(QLatin1String("Accounts"));
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << (accounts ? ds->FieldByName(QStringLiteral("LEDGER_CODE"))->AsString() + u'/' +
                                    ds->FieldByName(QStringLiteral("BALANCE"))->AsCurrency().ToString()
                              : ds->FieldByName(QStringLiteral("FEE_DESCRIPTION"))->AsString() + u'/' +
                                    ds->FieldByName(QStringLiteral("DEBITS_AMOUNT"))->AsCurrency().ToString() + u'/' +
                                    ds->FieldByName(QStringLiteral("CREDITS_AMOUNT"))->AsCurrency().ToString());
        return rows;
    }
};

} // namespace LedgerTrailEndToEndTestLocal

using LedgerTrail = LedgerTrailEndToEndTestLocal::LedgerTrail;

TEST_F(LedgerTrail, TheLedgerHandlersApplyEveryFilter)
{
    const QString accounts = QStringLiteral("GeneralLedgerPostingAuditTrailAccounts");
    const QString trail = QStringLiteral("GeneralLedgerPostingAuditTrail");
    // Expected rows are compared in order as well as in content. Debits count as positive and
    // credits as negative: the deposit of 2500 gives 5100/2500 and the charge of 310.40 gives
    // 5200/-310.4, as the amount's text drops the last zero. An empty list means that the filter
    // must exclude both.
    const struct
    {
        const char *Case;
        QString Func;
        QStringList Names;
        QVariantList Values;
        QStringList Expected;
    } cases[] = {
        {"all accounts", accounts, {}, {}, {QStringLiteral("5100/2500"), QStringLiteral("5200/-310.4")}},
        {"one account", accounts, {QStringLiteral("LedgerAccountID")}, {3791}, {QStringLiteral("5200/-310.4")}},
        {"another office", accounts, {QStringLiteral("LocationID")}, {1}, {}},
        {"another zone", accounts, {QStringLiteral("ZoneID")}, {2}, {}},
        {"the client's zone", accounts, {QStringLiteral("ZoneID")}, {1}, {QStringLiteral("5100/2500"), QStringLiteral("5200/-310.4")}},
        {"another user", accounts, {QStringLiteral("UserID")}, {2}, {}},
        // The deposit was entered in July: by entry date only the charge is in the quarter.
        {"by entry date", accounts, {QStringLiteral("DateType")}, {2}, {QStringLiteral("5200/-310.4")}},
        {"trail of one account", trail, {QStringLiteral("LedgerAccountID")}, {3790},
         {QStringLiteral("Wire transfer - Deposit/2500/0")}},
        {"trail of the revenue account", trail, {QStringLiteral("LedgerAccountID"), QStringLiteral("UserID")}, {3791, 1},
         {QStringLiteral("97750 Functional test/0/310.4")}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Rows(c.Func, c.Names, c.Values), c.Expected) << c.Case;
    // The demo's cash account carries Quinn Harper's cash payments as debits.
    std::unique_ptr<TDataSet> demo(Res->OpenQuery(
        QStringLiteral("SERVICE_REPORT"), accounts,
        {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("LocationID"), QStringLiteral("ActionID")},
        {QDate::currentDate().addYears(-1), QDate::currentDate(), 2, 30120}));
    ASSERT_TRUE(demo);
    bool cash = false;
    // Once the account has been found, cash stays true for the remaining rows. The amount is a
    // lower limit, so further cash payments in the demo data do not break the test.
    for (demo->First(); !demo->Eof(); demo->Next())
        cash = cash || (demo->FieldByName(QStringLiteral("LEDGER_CODE"))->AsString() == QLatin1String("1000") &&
                        demo->FieldByName(QStringLiteral("DEBITS_AMOUNT"))->AsCurrency() >= Currency(400));
    EXPECT_TRUE(cash);
    // A filter the ledger does not know is the caller's mistake.
    EXPECT_ANY_THROW(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), accounts, {QStringLiteral("PayorID")}, {1}));
    Res->Shown.clear();
}

TEST_F(LedgerTrail, TheSummaryExportWritesOneLinePerAccountAndSuffix)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxLedgerAccount->currentText(), QStringLiteral("<All Ledger Accounts>"));
    EXPECT_EQ(form->cbxUser->currentText(), QStringLiteral("<All Users>"));
    Period(form, "4/1/2025", "6/30/2025");
    form->cbxLocation->setCurrentIndex(0); // all offices
    // The caller owns the returned list, so it is put into a unique_ptr. It is kept to be compared
    // with the written file below.
    std::unique_ptr<QStringList> lines(form->GetExportList());
    ASSERT_TRUE(lines);
    // After the S come the office's suffix, the end date, the signed amount with two decimals, the
    // account code and the start date. Dates are month, day, year without separators: June 30,
    // 2025 becomes 06302025. The sign is always written, so the deposit is +2500.00.
    EXPECT_EQ(*lines, (QStringList{QStringLiteral("S,07,06302025,+2500.00,5100,04012025"),
                                   QStringLiteral("S,07,06302025,-310.40,5200,04012025")}));

    // Print with the export box ticked writes the file the user picks, under the proposed name.
    ASSERT_TRUE(form->chkExport->isEnabled());
    form->chkExport->setChecked(true);
    form->UpdatePrintStyle();
    // Folder and file name are static members, because the form makes the writer itself through
    // the factory and the test never holds the object. They have to be set before the print is
    // triggered.
    TFolderExportWriter::Folder = Dir.path();
    TFolderExportWriter::FileName = QStringLiteral("ledger.txt");
    // Puts the test's writer in place of the one that would ask the user for a file. It is a named
    // variable so that it still exists when the print below runs.
    const TSeamOverride writers(KalmoraReportSeams::ExportWriterFactory,
                                std::function([]() -> TKalmoraExportFileWriter * { return new TFolderExportWriter; }));
    form->actPrint->trigger();
    // The proposed name and the chosen name differ on purpose: the form must offer KMGLSUM.TXT and
    // still write to ledger.txt.
    EXPECT_EQ(TFolderExportWriter::Offered, QStringLiteral("KMGLSUM.TXT"));
    QFile file(Dir.filePath(QStringLiteral("ledger.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Accepts either kind of line end and skips empty parts, so a line break at the end of the
    // file does not count as a further line.
    EXPECT_EQ(QString::fromLatin1(file.readAll()).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts),
              *lines);
    EXPECT_TRUE(Modes.isEmpty()) << "an export prints nothing";
}

TEST_F(LedgerTrail, OneAccountShowsItsTrailAndCannotBeExported)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    Period(form, "4/1/2025", "6/30/2025");
    form->cbxLocation->setCurrentIndex(0); // all offices
    // The account is found by its ID, not by its place in the list, which depends on the other
    // accounts.
    form->cbxLedgerAccount->setCurrentIndex(form->cbxLedgerAccount->findData(3791));
    EXPECT_FALSE(form->chkExport->isEnabled());
    // The export holds one line for each account in the summary, so with a single account chosen
    // there is no list at all. The unique_ptr frees the list should one be returned.
    EXPECT_EQ(std::unique_ptr<QStringList>(form->GetExportList()), nullptr);
    ASSERT_TRUE(form->Run(2));
    TDataSet *trail = form->DataSetByName(QStringLiteral("LedgerTrail"));
    TDataSet *accounts = form->DataSetByName(QStringLiteral("LedgerAccounts"));
    ASSERT_TRUE(trail && accounts);
    if (!trail->Active())
        trail->Open();
    // Choosing one account swaps the roles of the datasets: the trail holds the single charge and
    // the account summary is empty.
    EXPECT_EQ(trail->RecordCount(), 1);
    EXPECT_EQ(accounts->RecordCount(), 0);
    EXPECT_TRUE(accounts->FindField(QStringLiteral("BALANCE"))) << "an empty table with the summary's layout";
    EXPECT_EQ(form->FindParam(QStringLiteral("ReportType"))->Value.toInt(), 2);
    EXPECT_EQ(form->FindParam(QStringLiteral("LedgerAccountDesc"))->Value.toString(),
              QStringLiteral("Ledger Account: 5200 Clinic revenue"));

    // A start after the end cannot run.
    Period(form, "7/1/2025", "6/30/2025");
    EXPECT_FALSE(form->actPrint->isEnabled());
    EXPECT_FALSE(form->actPreview->isEnabled());
    Period(form, "6/1/2025", "6/30/2025");
    EXPECT_TRUE(form->actPreview->isEnabled());
    // The north office's own title block, since the user signed in at the main office.
    ASSERT_GE(form->cbxLocation->findData(2), 0);
    form->cbxLocation->setCurrentIndex(form->cbxLocation->findData(2));
    ASSERT_TRUE(form->Run(2));
    TDataSet *title = form->DataSetByName(QStringLiteral("LocationInfoData"));
    ASSERT_TRUE(title);
    if (!title->Active())
        title->Open();
    // The title block follows the office chosen in the form, 2, and not office 1, where the user
    // signed in.
    EXPECT_EQ(title->FieldByName(QStringLiteral("ID"))->AsInteger(), 2);
    EXPECT_EQ(form->FindParam(QStringLiteral("LocationDesc"))->Value.toString(), QStringLiteral("Location: ") + form->cbxLocation->currentText());
}

TEST_F(LedgerTrail, AUserPreviewsTheDemoLedgerFromTheReportsMenu)
{
    // In the menu text "&&" stands for one visible ampersand, as a single one would mark a
    // shortcut key. The window title below has it once.
    auto *form = OpenFromMenu<TKalmoraGeneralLedgerTrailReportForm>("M_402", "REPORTS", "Finances",
                                                                    "General Ledger Posting && Audit Trail...");
    ASSERT_TRUE(form);
    Manager->ActiveModule()->Update();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("General Ledger Posting & Audit Trail Options"));
    // Visibility is required only if the form itself is shown, since a child of a hidden form
    // counts as not visible.
    EXPECT_TRUE(form->chkExport->isVisible() || !form->isVisible());
    // Only the start is changed, to a year ago; the end stays as the form proposes it. The demo
    // entries are dated relative to today, so a fixed period would miss them in time.
    form->edtStartDate->setText(QDate::currentDate().addYears(-1).toString(QStringLiteral("M/d/yyyy")));
    ASSERT_TRUE(form->actPreview->isEnabled());
    form->actPreview->trigger();
    // No message may have come up. If one has, its text is printed with the failure.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    // The list must hold exactly one entry, so the click ran the report once, in mode 2, the
    // preview.
    ASSERT_EQ(Modes, QList<int>{2});
    const QString text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("General Ledger Posting & Audit Trail"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Treatment revenue")));
    EXPECT_TRUE(text.contains(QStringLiteral("Cash")));
    EXPECT_TRUE(text.contains(QStringLiteral("All Ledger Accounts")));
}
