// The payment journal as a new user meets it against the demo server: opened
// from the Reports menu's Finances group, run for the Harbor Clinic's day
// three days ago it lists the payor's cheque, the client's cash and the
// write-off with their method summary, in the preview, its spreadsheet and
// on paper; the server applies every filter the screen sends and refuses an
// office without the report's right; a user who reports on himself prints
// only the payments of his own incidents.
#include "../../Platform/Reporting/ReportTestSupport.h"
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "Currency.h"
#include "DB.h"
#include "Exceptions.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Finances/Report.PaymentJournal.h"
#include "Modules/Finances/Report.UI.PaymentJournal.h"
#include "ReportPreview.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace PaymentJournalEndToEndTestLocal {

// Worked out once when the program starts, so the screen, the direct queries and the table of
// cases share the same day.
const QDate PaymentDay = QDate::currentDate().addDays(-3);

// An amount as the rows below are written: "15.00".
QString PaymentAmount(Currency AValue)
{
    // Always two decimals, because the tests compare amounts as text: 15 has to read "15.00" to
    // match.
    return AValue.FormatFloat(QStringLiteral("0.00"));
}

// Offers two ways to the same data: OpenForHarborClinic drives the real screen, while Rows puts
// the query to the server directly and so can send values and names that the screen would not.
// Both are set to one division and one day, on which the demo data holds three payments: 200.00,
// 35.25 and 15.00.
class PaymentJournalEndToEnd : public TReportEndToEnd
{
protected:
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    TKalmoraPaymentJournalReportModuleForm *OpenForHarborClinic()
    {
        auto *form = OpenFromMenu<TKalmoraPaymentJournalReportModuleForm>("M_405", "REPORTS", "Finances",
                                                                            "Payment Journal...");
        // The caller gets the null and asserts on it; touching the boxes here would crash before
        // the test could report the failure.
        if (!form)
            return nullptr;
        // The same day at both ends makes the period exactly one day long.
        form->edtStartDate->SetAsDate(PaymentDay);
        form->edtEndDate->SetAsDate(PaymentDay);
        ChooseByName(form->cbxDivision, QStringLiteral("Harbor Clinic"));
        // -1 asks for every location. A disabled box is left with the value the screen gave it.
        if (form->cbxLocation->isEnabled())
            form->cbxLocation->SetAsInteger(-1);
        return form;
    }

    // The journal's rows as the server answers them, with these parameters
    // changed from the screen's defaults for the Harbor Clinic's day.
    QStringList Rows(const QVariantMap &AChanges, const QString &AFunc = QStringLiteral("PaymentJournal"))
    {
        // Two pairs of dates are sent. With DateType 2 the cases below treat StartDate and EndDate
        // as the day of entry, and StartFrom and EndTo as the day the payment occurred. PayorRange
        // and PaymentMethodStyleID start at 3, which lets both kinds through, so that without
        // changes the query returns the whole day.
        QVariantMap params{{"StartDate", PaymentDay},
                           {"EndDate", PaymentDay},
                           {"DateType", 1},
                           {"StartFrom", PaymentDay},
                           {"EndTo", PaymentDay},
                           {"PayorRange", 3},
                           {"PaymentMethodStyleID", 3},
                           {"ShowDeletedPayments", "N"},
                           {"ShowUserAndStamp", "N"},
                           {"ShowReversalsOnly", "N"},
                           {"PaymentDesc", "%"},
                           {"DivisionID", HarborClinic()},
                           {"ActionID", 30050},
                           {"SecurityUserID", 1}};
        // -1 means "no filter" for these IDs.
        for (const char *id : {"PayorID", "ClientID", "LedgerAccountID", "PaymentMethodID", "ProviderID",
                               "CollectionStatusID", "LocationID", "NetworkID", "ZoneID", "UserID"})
            params.insert(QLatin1String(id), -1);
        // Applied last so that they win over the defaults: insert replaces a value under an
        // existing key. A name not listed above is added and sent as well, which the test with
        // "Color" uses.
        for (auto it = AChanges.begin(); it != AChanges.end(); ++it)
            params.insert(it.key(), it.value());
        // keys() and values() of a QVariantMap come in the same sorted order, so each name meets
        // its own value. The unique_ptr frees the result even if reading a field throws.
        std::unique_ptr<TDataSet> ds(Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), AFunc, params.keys(),
                                                    params.values()));
        QStringList rows;
        // FLAG is looked up with FindField first, because not each function asked here needs to
        // return that column. Where it is present and 0 the row is a deleted payment and reads,
        // for example, "35.25 deleted".
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << PaymentAmount(ds->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency()) +
                        (ds->FindField(QStringLiteral("FLAG")) && ds->FieldByName(QStringLiteral("FLAG"))->AsInteger() == 0
                             ? QStringLiteral(" deleted")
                             : QString());
        return rows;
    }

    // Found by its description, so no ID of the demo data is fixed here; it is queried again on
    // each call.
    int HarborClinic() { return Server.Scalar(QStringLiteral("SELECT ID FROM DIVISION WHERE DESCRIPTION = 'Harbor Clinic'")).toInt(); }
};

// Returns the first line that holds the caption, with runs of blanks reduced to one, so that
// column padding does not matter to the caller. Without a match it returns an empty string, on
// which the callers' endsWith and contains checks fail.
QString JournalLine(const QString &AText, const QString &ACaption)
{
    for (const QString &l : AText.split(u'\n'))
        if (l.contains(ACaption))
            return l.simplified();
    return QString();
}

} // namespace PaymentJournalEndToEndTestLocal

using namespace PaymentJournalEndToEndTestLocal;

// Takes one screen through preview, spreadsheet and paper. Printing comes last because it closes
// the screen.
TEST_F(PaymentJournalEndToEnd, PreviewSpreadsheetAndPrintListTheHarborClinicsPayments)
{
    auto *form = OpenForHarborClinic();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Payment Journal Options"));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    if (!shots.isEmpty())
        form->grab().save(QDir(shots).filePath(QStringLiteral("payment-journal-options.png")));

    const QString text = PreviewText(form, QStringLiteral("journal.pdf"));
    ASSERT_TRUE(form->MainReport()->PreviewForm());
    const QString pdf = Dir.filePath(QStringLiteral("journal.pdf"));
    // The dot does not match a line break, so payor, client, method, description and amount all
    // have to stand in one row of the report.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Northwind Mutual +Kerr, Aiden +Cheque +EOB 7781 .*200\\.00"))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Kerr, Aiden +Kerr, Aiden +Cash .*35\\.25"))))
        << text.toStdString();
    // The pattern stops at "Write-o", so it does not depend on how the PDF text gives the end of
    // that word.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Northwind Mutual +Kerr, Aiden +Write-o.* write-o.* \\$15\\.00")))) << text.toStdString();
    // The three payments added up: 200.00 + 35.25 + 15.00 = 250.25.
    EXPECT_TRUE(JournalLine(text, QStringLiteral("Total for")).endsWith(QStringLiteral("250.25"))) << text.toStdString();
    // The method summary: count, clients' and payors' shares, payments, adjustments, total.
    EXPECT_TRUE(JournalLine(text.mid(text.indexOf(QStringLiteral("Summary by Payment Method"))), QStringLiteral("Cheque"))
                    .endsWith(QStringLiteral("$200.00 $0.00 $200.00")))
        << text.toStdString();
    // "Cash" and "Cheque" also occur in the rows of the journal, so the search starts at the
    // heading of the summary; otherwise JournalLine would return the payment's own row.
    EXPECT_TRUE(JournalLine(text.mid(text.indexOf(QStringLiteral("Summary by Payment Method"))), QStringLiteral("Cash"))
                    .contains(QStringLiteral("35.25")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Harbor Clinic"))) << text.toStdString();
    if (!shots.isEmpty())
        QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                       QStringLiteral("-singlefile"), pdf,
                                                       QDir(shots).filePath(QStringLiteral("payment-journal-preview"))});

    const QString xlsx = Dir.filePath(QStringLiteral("journal.xlsx"));
    ASSERT_TRUE(form->MainReport()->ExportXLSXFile(xlsx, false));
    // The cells come back as text with a bar between them, which the pattern below relies on: an
    // amount has to fill its cell from bar to bar, line end or text end. A dollar sign and
    // trailing zeros are allowed, so 200 matches "$200.00" but not "2000". The amount is escaped
    // so that the dot in 35.25 is taken literally.
    const QString cells = ReportXlsxCells(xlsx);
    ASSERT_FALSE(cells.isEmpty()) << "openpyxl reads the export";
    for (const char *amount : {"200", "35.25", "15"})
        EXPECT_TRUE(cells.contains(QRegularExpression(QStringLiteral("\\|\\$?%1(\\.0+)?(\\||\n|$)")
                                                          .arg(QRegularExpression::escape(QLatin1String(amount))))))
            << amount << "\n" << cells.toStdString();

    form->actPrint->trigger();
    EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << "printing closes the screen";
    // Reads the file the print job wrote, to show that the journal also reached the printer with
    // its rows.
    const QString printed = ReportPdfText(Dir.filePath(QStringLiteral("printed.pdf")));
    EXPECT_TRUE(printed.contains(QStringLiteral("Payment Journal"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("EOB 7781"))) << printed.toStdString();
}

// Asks the server without the screen, so that a filter is tested by itself and not together with
// what the screen makes of it.
TEST_F(PaymentJournalEndToEnd, TheServerAppliesTheFilters)
{
    const int payor = Server.Scalar(QStringLiteral("SELECT ID FROM CONTACT WHERE COMPANY_NAME = 'Northwind Mutual'")).toInt();
    const int cash = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'")).toInt();
    // Each case names the changes to the defaults in Rows and the amounts that must remain. In
    // PayorRange 1 stands for clients, 2 for payors, 3 for both and 0 for neither;
    // PaymentMethodStyleID 1 leaves the payments and 2 the adjustments, here the 15.00 write-off.
    // Choosing one method goes with style 0. The two DateType 2 cases differ only in EndTo: ending
    // the day before loses all three rows, ending on the day keeps them.
    const struct
    {
        const char *Case;
        QVariantMap Changes;
        QStringList Rows;
    } cases[] = {
        {"all", {}, {"200.00", "35.25", "15.00"}},
        {"client payments", {{"PayorRange", 1}}, {"35.25"}},
        {"payor payments", {{"PayorRange", 2}}, {"200.00", "15.00"}},
        {"neither kind", {{"PayorRange", 0}}, {}},
        {"payments", {{"PaymentMethodStyleID", 1}}, {"200.00", "35.25"}},
        {"adjustments", {{"PaymentMethodStyleID", 2}}, {"15.00"}},
        {"one method", {{"PaymentMethodID", cash}, {"PaymentMethodStyleID", 0}}, {"35.25"}},
        {"one payor", {{"PayorID", payor}}, {"200.00", "15.00"}},
        {"description in any case", {{"PaymentDesc", "%eob%7781%"}}, {"200.00"}},
        {"separators only filter nothing", {{"PaymentDesc", ""}}, {"200.00", "35.25", "15.00"}},
        {"no collection status", {{"CollectionStatusID", 0}}, {"200.00", "35.25", "15.00"}},
        {"a collection status", {{"CollectionStatusID", 1}}, {}},
        {"reversals only", {{"ShowReversalsOnly", "Y"}}, {}},
        {"another day", {{"StartDate", PaymentDay.addDays(1)}, {"EndDate", PaymentDay.addDays(1)}}, {}},
        {"entered that day, occurred earlier", {{"DateType", 2}, {"EndTo", PaymentDay.addDays(-1)}}, {}},
        {"entered that day, occurred then", {{"DateType", 2}}, {"200.00", "35.25", "15.00"}},
        {"entered by another user", {{"UserID", 2}}, {}},
    };
    for (const auto &c : cases) {
        // Both lists are sorted because the order of the rows is not part of the test; the
        // expected one is copied first, as the table is const.
        QStringList rows = Rows(c.Changes);
        QStringList want = c.Rows;
        rows.sort();
        want.sort();
        EXPECT_EQ(rows, want) << c.Case;
    }

    // A deleted payment shows only when asked, flagged, outside the summaries.
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET VOIDED = 'Y' WHERE AMOUNT = '35.25' AND CLIENT_ID = "
                               "(SELECT ID FROM CONTACT WHERE DISPLAY_NAME = 'Kerr, Aiden')"));
    // Has to come after the table, whose cases count on the 35.25 being undeleted. By default two
    // of the three payments are left.
    EXPECT_EQ(Rows({}).size(), 2);
    // Asked for, the payment comes back with its mark. The ledger account summary below leaves it
    // out even so: cheque and cash share an account, so counting it would give 235.25 there and
    // not 200.00.
    EXPECT_TRUE(Rows({{"ShowDeletedPayments", "Y"}}).contains(QStringLiteral("35.25 deleted")));
    // Cash and cheque share one ledger account; the write-off method has none.
    EXPECT_EQ(Rows({{"ShowDeletedPayments", "Y"}}, QStringLiteral("PaymentJournalSummaryByLedgerAccount")),
              (QStringList{QStringLiteral("15.00"), QStringLiteral("200.00")}));
}

TEST_F(PaymentJournalEndToEnd, TheServerRefusesAnOfficeWithoutTheRightAndAnUnknownParameter)
{
    // Rows lets the server's refusal out as an exception. The first is about the office, the
    // second about a name the query does not know.
    EXPECT_ANY_THROW(Rows({{"LocationID", 99}}));
    EXPECT_ANY_THROW(Rows({{"Color", 1}}));
    // Rows sends ShowDeletedPayments with "N" in any case; what differs here is the function,
    // which does not accept the parameter at all, whatever its value.
    EXPECT_ANY_THROW(Rows({{"ShowDeletedPayments", "N"}}, QStringLiteral("PaymentJournalSummaryByAge")))
        << "the age summary takes no deleted-payment switches";
    // A message shown along the way has to be one of the two expected refusals, so an unrelated
    // error that also throws does not go unnoticed when it is shown.
    for (const QString &shown : Res->Shown)
        EXPECT_TRUE(shown.contains(QStringLiteral("not allowed")) || shown.contains(QStringLiteral("Unknown parameter")))
            << shown.toStdString();
    Res->Shown.clear();
}

// Aiden Kerr's cash payment was deleted by the administrator: with the
// screen's "Show user & timestamp for deleted payments" ticked (its
// default) the journal prints who deleted it; unticked, the server sends
// neither and the line is not printed.
TEST_F(PaymentJournalEndToEnd, PreviewsWhoDeletedAPaymentOnlyWhenTheScreenAsksForIt)
{
    // Fills in all that the printed line needs: the mark, the time and the user, whose name is
    // expected as "deleted by admin".
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET VOIDED = 'Y', VOIDED_AT = datetime('now', '-2 days'), VOIDED_BY = "
                               "(SELECT MIN(ID) FROM KALMORA_USERS WHERE NAME = 'admin') WHERE AMOUNT = '35.25' AND "
                               "CLIENT_ID = (SELECT ID FROM CONTACT WHERE DISPLAY_NAME = 'Kerr, Aiden')"));
    const QString shots = qEnvironmentVariable("KALMORA_REPORT_SCREENSHOTS");
    // The ticked run goes first and uses the screen untouched; the second opens it again and
    // changes one box.
    for (const bool ticked : {true, false}) {
        auto *form = OpenForHarborClinic();
        ASSERT_TRUE(form);
        // Both boxes have to be ticked when the screen opens, or the first run would not test the
        // defaults and the click below would tick the box instead of clearing it.
        ASSERT_TRUE(form->chkShowDeletedPayments->isChecked());
        ASSERT_TRUE(form->chkShowUserAndStamp->isChecked());
        // click() goes the way of a user and sends the button's clicked signal, which setChecked
        // would not.
        if (!ticked)
            form->chkShowUserAndStamp->click();
        const QString pdf = QStringLiteral("journal-deleted-%1.pdf").arg(int(ticked));
        const QString text = PreviewText(form, pdf);
        // The payment itself is listed in both runs; only the name of the user who deleted it
        // follows the box, which is why the next check compares with ticked.
        EXPECT_TRUE(text.contains(QStringLiteral("Paid at the desk (deleted)"))) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("deleted by admin")), ticked) << text.toStdString();
        if (ticked && !shots.isEmpty())
            QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                           QStringLiteral("-singlefile"), Dir.filePath(pdf),
                                                           QDir(shots).filePath(QStringLiteral("payment-journal-deleted-preview"))});
    }
}

// A user who reports on himself, holding the journal's right at one office
// of three, prints the Harbor Clinic's day from the real screen: without a
// provider of his own he sees none of its payments (the screen sends every
// provider from its empty list); as the provider of Aiden Kerr's incident
// he sees its payments; as another provider none.
TEST_F(PaymentJournalEndToEnd, AUserWhoReportsOnHimselfPrintsOnlyHisOwnIncidentsPayments)
{
    // Aiden Kerr's incidents, whose payments the day lists, are one provider's.
    const int kerrs = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER")).toInt();
    // Smallest and largest ID serve as two different providers; with a single provider in the
    // database they would be the same, and the ASSERT below stops the test.
    const int other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PROVIDER")).toInt();
    ASSERT_TRUE(kerrs > 0 && other != kerrs);
    // Works back from the cheque "EOB 7781": its client, then the incidents of that client's
    // payments. Giving them one provider makes the day's payments belong entirely to him, so the
    // listed case can expect the cash as well as the cheque.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = ? WHERE ID IN (SELECT INCIDENT_ID FROM PAYMENT_HEADER "
                               "WHERE CLIENT_ID = (SELECT CLIENT_ID FROM PAYMENT_HEADER WHERE DESCRIPTION LIKE 'EOB 7781%'))"),
                {kerrs});
    const int user = Server.AddUser(QStringLiteral("selfjournal"), QStringLiteral("S3lf#2026"), QStringLiteral("Sam Self"), 1);
    // The right is granted at office 1 alone, under the number Rows sends as ActionID.
    Server.SetPrivilege(user, 1, 30050, 0x8000 | 1 | 2 | 4);
    // An empty QVariant is bound as NULL, so the first user has no provider. Listed tells whether
    // the day's payments must appear.
    const struct
    {
        const char *Case;
        QVariant Provider;
        bool Listed;
    } cases[] = {{"no provider of his own", QVariant(), false},
                 {"the provider of Kerr's incident", kerrs, true},
                 {"another provider", other, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // The account is changed before the sign-in, so each case starts a session that already
        // has its provider.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = ? WHERE ID = ?"),
                    {c.Provider, user});
        ASSERT_GT(Res->SignIn(QStringLiteral("selfjournal"), QStringLiteral("S3lf#2026"), 1), 0);
        auto *form = OpenForHarborClinic();
        ASSERT_TRUE(form);
        // Only a listed case can go through PreviewText; in the others there is no preview whose
        // text could be read.
        if (c.Listed) {
            const QString text = PreviewText(form, QStringLiteral("self.pdf"));
            EXPECT_TRUE(text.contains(QStringLiteral("EOB 7781"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("35.25"))) << text.toStdString();
        } else {
            // None of the day's payments is his: the screen has nothing to print.
            form->actPreview->trigger();
            // Compared with the whole list, so this has to be the one message shown, and no other
            // error may stand beside it.
            EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("There is nothing to print.|")});
        }
        // Without clearing, the message of the first case would still be in the list when the
        // third compares it.
        Res->Shown.clear();
        // Closes the screen of this session, so that the next case opens its own under the new
        // sign-in. The check for null covers the case that no module is active any more.
        if (TKCustomModule *module = Manager->ActiveModule())
            module->Close();
    }
}
