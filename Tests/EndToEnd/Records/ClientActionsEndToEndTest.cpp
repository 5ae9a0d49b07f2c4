// The client record's public actions against the development server: their
// order and shortcuts, a delete the server refuses, an unsaved client given
// up, the statement of a new client and the published operations.
#include "ClientRecordEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Classic/KalmoraInvoiceStyleReport.h"
#include "KalmoraClasses.Charges.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Variants.h"

#include <QApplication>
#include <QKeySequence>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ClientActionsEndToEndTestLocal {



// Drives the open client record through its actions and judges the result by three things: the
// messages gathered in Res->Shown, the module the Manager has active, and the rows on the Server.
// Billing dialogs are answered by callbacks in the shared set KalmoraBillingDialogs(), so a test
// must install its callback before it starts the action. Messages pile up, so a test clears
// Res->Shown before it counts them again. Invoices reach the invoice screen as "number=style" with
// a negative number, and posting there gives them a positive one.
class ClientActionsEndToEnd : public TClientRecordEndToEnd
{
protected:
    // The invoice output screen the invoices were handed to, if it is active.
    TKalmoraInvoiceStyleReportDialog *InvoiceScreen()
    {
        // Null means either that no module is active or that its form is of another kind, so a
        // caller can read null as "no invoices were handed over".
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraInvoiceStyleReportDialog *>(module->Form()) : nullptr;
    }
    // Posts the screen's invoices with Post Only and leaves it.
    void PostAndLeave(TKalmoraInvoiceStyleReportDialog *AScreen)
    {
        // AScreen must be the form of the active module. The module is fetched before the action
        // runs, so that Close reaches the invoice screen's own module whatever the action does to
        // the active one.
        TKCustomModule *module = Manager->ActiveModule();
        AScreen->actPostOnly->trigger();
        EXPECT_EQ(AScreen->property("ModalResult").toInt(), 1);
        module->Close();
    }
    void TearDown() override
    {
        // Callbacks installed by a test may hold references to its local variables, which are gone
        // once the test body has returned. Putting an empty set in place first keeps the base
        // class's TearDown and the tests after it from calling them.
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        TClientRecordEndToEnd::TearDown();
    }
};

} // namespace ClientActionsEndToEndTestLocal

using namespace ClientActionsEndToEndTestLocal;

// The captions are compared as one whole list, so an action added, renamed or moved fails here
// until the expected list is changed with it.
TEST_F(ClientActionsEndToEnd, ThePublicActionsStandInTheirOrderWithTheirShortcuts)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101, false);
    ASSERT_TRUE(record);
    QStringList captions;
    for (TCustomAction *a : record->actPublics->List())
        captions << a->Caption();
    // A "-" is the caption of a separator. Separators count like any other entry, which is why the
    // two in a row after "Body map" must both be listed.
    const QStringList expected{
        "New Client", "-", "Print client profile", "Print Statement", "Print Client Statements",
        "Print client label(s)", "-", "New Treatment", "Invoicing", "Payments", "-", "Activity by services",
        "Activity by invoices", "Activity by payment", "Activity by progress note", "Create a new progress note",
        "Activity by document", "Contact logs", "Activity by goal", "-", "Client schedule",
        "Search client appointment(s)", "-", "Client Account Summary", "Discharge client incident", "-",
        "Launch Wibbi", "Register/Update Wibbi client", "Show Wibbi client info", "-", "Body map", "-", "-",
        "Send to The Ziraz Avuvev", "Send messages", "-", "Delete current client"};
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(record->actNewClient->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(record->actProduceInvoice->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(record->actActivityByProgressNote->shortcut(), QKeySequence(Qt::Key_F7));
    // The main window finds the published operations by name.
    QVariant answer;
    // The call is resolved at run time by name and argument types: the method has to be invokable
    // with a QVariantList and return a QVariant. If either changes, invokeMethod returns false and
    // the assertion stops the test before the answer is read.
    ASSERT_TRUE(QMetaObject::invokeMethod(record, "NewTreatment", Q_RETURN_ARG(QVariant, answer),
                                          Q_ARG(QVariantList, QVariantList{-1})));
    EXPECT_TRUE(answer.toBool()) << "Paul Anderson has incidents";
}

// Takes three clients through the same DeleteClient call: one with a booking, one without, and one
// never saved. Only the second may end up flagged as deleted.
TEST_F(ClientActionsEndToEnd, ARefusedDeleteKeepsTheClientAndAnUnsavedOneIsGivenUp)
{
    // An appointment to come keeps the client.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION) VALUES (9002, 1, 1, 102, 302, '2099-01-05', "
                               "540, 30)"));
    TKalmoraClientDetailModuleForm *record = OpenRecord(102, false);
    ASSERT_TRUE(record);
    // A refusal is seen in three ways: exactly one message with the numbered reasons, the record
    // still the active form, and no deleted flag on the server.
    record->DeleteClient();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Failed to Delete Client(s)!|Possible Reason(s):\r\n\r\n1) "
                                                            "Client(s) has unbilled service(s), or")));
    EXPECT_TRUE(Res->Shown.first().contains(QLatin1String("4) Client(s) has appointment(s) booked.")));
    Res->Shown.clear();
    EXPECT_EQ(Manager->ActiveModule() ? Manager->ActiveModule()->Form() : nullptr, record) << "the screen stays";
    // Compared as "not Y", so that a flag never filled in passes as well as one that holds another
    // value.
    EXPECT_NE(Server.Scalar(QStringLiteral("SELECT DELETED FROM CLIENT WHERE ID = 102")).toString(), QStringLiteral("Y"));

    // A client without bookings goes.
    Manager->ActiveModule()->Close();
    record = OpenRecord(107, false);
    ASSERT_TRUE(record);
    record->DeleteClient();
    // Here the flag is read from the CONTACT row, which carries the same ID as the client.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM CONTACT WHERE ID = 107")).toString(), QStringLiteral("Y"));

    // A new client not saved yet is simply given up.
    record = OpenRecord(-1, false);
    ASSERT_TRUE(record);
    // An unsaved client has no row to look up, so the deleted contacts are counted before and
    // after. The count cannot be expected to be zero, since client 107 was flagged a few lines
    // above.
    const int before = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE DELETED = 'Y'")).toInt();
    record->DeleteClient();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE DELETED = 'Y'")).toInt(), before);
    // The old pointer is only compared, not followed, because its form may be gone by now. No
    // active module at all is as good as another form.
    EXPECT_TRUE(!Manager->ActiveModule() || Manager->ActiveModule()->Form() != record);
}

// Until it is saved, a new client is known by the ID -1, and that value is what the statement
// module must receive.
TEST_F(ClientActionsEndToEnd, ANewClientsStatementNamesClientMinusOneAndHasNoWordDocument)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(-1, false);
    ASSERT_TRUE(record);
    QVariant answer;
    ASSERT_TRUE(QMetaObject::invokeMethod(record, "ShowWordDocument", Q_RETURN_ARG(QVariant, answer),
                                          Q_ARG(QVariantList, QVariantList{-1})));
    EXPECT_FALSE(answer.toBool());
    record->actPrintAccountStatements->Execute();
    TKCustomModule *statements = Manager->ActiveModule();
    ASSERT_TRUE(statements);
    ASSERT_EQ(statements->ClassType()->ModuleName(), QStringLiteral("AccountStatements"));
    // The contexts are read with conversions that treat a missing value differently: a missing
    // PayorIDs also reads as an empty string, while a missing IncidentID would read as 0, so -1
    // shows that it was really passed.
    EXPECT_EQ(statements->GetContexts(QStringLiteral("ClientIDs")).toString(), QStringLiteral("-1"));
    EXPECT_EQ(statements->GetContexts(QStringLiteral("PayorIDs")).toString(), QString());
    EXPECT_EQ(statements->GetContexts(QStringLiteral("IncidentID")).toInt(), -1);
}

TEST_F(ClientActionsEndToEnd, NoServiceEntryWithoutAnIncidentAndNoLabelWithoutAGuardian)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(-1, false);
    ASSERT_TRUE(record);
    // Update makes the action work out its enabled state anew; without it the next line might read
    // a state from before the record was opened.
    record->actNewTreatment->Update();
    EXPECT_FALSE(record->actNewTreatment->Enabled());
    Manager->ActiveModule()->Close();

    // Paul Anderson has no guardian: on the Guardian tab his label is not printed either.
    record = OpenRecord(101, false);
    ASSERT_TRUE(record);
    record->pgcDetails->SetActivePage(record->tshGuardian);
    // Execute is called even though nothing should be printed. The record staying the active form
    // shows that no print module was opened, and the empty message list that the user is not told
    // anything.
    record->actPrintLabel->Execute();
    EXPECT_EQ(Manager->ActiveModule() ? Manager->ActiveModule()->Form() : nullptr, record);
    EXPECT_TRUE(Res->Shown.isEmpty());
}

TEST_F(ClientActionsEndToEnd, TheDuplicateCheckNeedsNameAndBirthDateAndCountsTheOthers)
{
    // A new client typed in as Paul Anderson already is.
    TKalmoraClientDetailModuleForm *record = OpenRecord(-1, false);
    ASSERT_TRUE(record);
    // Neither value is typed yet. The button comes on once birth date and last name are both
    // there, although the first name is still blank, and goes off again when the last name is
    // emptied below.
    EXPECT_FALSE(record->btnCheckDuplicate->isEnabled());
    record->edtBirthDate->SetAsDate(QDate(1968, 2, 11));
    record->edtLastName->ChangeValue(QStringLiteral("Anderson"));
    ASSERT_TRUE(record->btnCheckDuplicate->isEnabled());
    record->btnCheckDuplicate->click();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("1 client duplicate(s) found!|")));
    Res->Shown.clear();
    record->edtLastName->ChangeValue(QString());
    EXPECT_FALSE(record->btnCheckDuplicate->isEnabled());
    // The birth date typed above is still an unsaved change, so it is dropped before the module is
    // closed.
    record->ClearChanges();
    Manager->ActiveModule()->Close();

    // Paul Anderson himself has no double.
    record = OpenRecord(101, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->btnCheckDuplicate->isEnabled());
    // The stored client matches his own name and birth date. Zero found therefore shows that the
    // record being checked is left out of the count.
    record->CheckDuplicates();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("No client duplicate(s) found!|")));
    Res->Shown.clear();
}

TEST_F(ClientActionsEndToEnd, InvoicingMakesTheClientsInvoicesOnceAndHandsThemToTheInvoiceScreen)
{
    // Yusuf Ibrahim pays his two services at the second office himself.
    int asked = 0;
    // Answers in place of the dialog. The client comes in by value; the other choices are
    // references, through which the callback hands back what the user would have entered, and
    // returning true stands for OK. The values checked are those the dialog would open with.
    KalmoraBillingDialogs().ProduceClientInvoice =
        [&asked](QObject *, int AClient, int &ADivision, int &AIncident, int &ALocation, int &AProvider,
                 int &ADateOption, QDateTime &, QDateTime &, QDateTime &AInvoiceDate, QString &ANote, int &AFeeType) {
            ++asked;
            EXPECT_EQ(AClient, 109);
            EXPECT_EQ((QList<int>{ADivision, AIncident, ALocation, AProvider, ADateOption, AFeeType}),
                      (QList<int>{-1, -1, -1, -1, 0, -1}));
            AInvoiceDate = QDateTime(QDate::currentDate(), QTime(0, 0));
            ANote = QStringLiteral("Thank you");
            return true;
        };
    TKalmoraClientDetailModuleForm *record = OpenRecord(109, false);
    ASSERT_TRUE(record);
    record->actProduceInvoice->Update();
    ASSERT_TRUE(record->actProduceInvoice->Enabled());
    record->actProduceInvoice->Execute();
    EXPECT_EQ(asked, 1);
    TKalmoraInvoiceStyleReportDialog *screen = InvoiceScreen();
    ASSERT_TRUE(screen);
    TKCustomModule *invoice = Manager->ActiveModule();
    ASSERT_EQ(invoice->ClassType()->ModuleName(), QStringLiteral("Invoice"));
    EXPECT_EQ(screen->windowTitle(), QStringLiteral("Invoice Options"));
    const QString lines = invoice->GetContexts(QStringLiteral("Invoices")).toString();
    // The pattern spans the whole text, so it accepts a single entry such as "-12=2" and fails on
    // a second one. A line break after the entry does no harm, because $ also matches just before
    // a final newline.
    const QRegularExpressionMatch line = QRegularExpression(QStringLiteral("^(-\\d+)=2$")).match(lines);
    ASSERT_TRUE(line.hasMatch()) << lines.toStdString();
    EXPECT_GT(invoice->GetContexts(QStringLiteral("BatchID")).toInt(), 0);
    EXPECT_FALSE(invoice->GetContexts(QStringLiteral("IsReproducing")).toBool());
    // The captured negative number is the invoice's INVOICE_NO only until it is posted, so the
    // lookups that use it must come before PostAndLeave.
    const QVariantList number{line.captured(1).toInt()};
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INVOICE WHERE INVOICE_NO = ?"), number).toInt(), 109);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT INVOICE_NOTE FROM INVOICE WHERE INVOICE_NO = ?"), number).toString(),
              QStringLiteral("Thank you"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID "
                                           "WHERE V.INVOICE_NO = ?"),
                            number)
                  .toInt(),
              2);
    // Posted, the invoice keeps its lines under a positive number.
    PostAndLeave(screen);
    // Looked up by client, since the number captured earlier no longer applies after posting.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE CLIENT_ID = 109 AND INVOICE_NO > 0 AND "
                                           "POSTED = 'Y'"))
                  .toInt(),
              1);

    // Asked again, nothing is left: the reasons, and no second invoice.
    record = OpenRecord(109, false);
    ASSERT_TRUE(record);
    record->actProduceInvoice->Execute();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Nothing to invoice!|Possible Reason(s):")));
    Res->Shown.clear();
    // Counts posted and unposted invoices alike, so a leftover with a negative number would show
    // up too.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE CLIENT_ID = 109")).toInt(), 1);
}

TEST_F(ClientActionsEndToEnd, AnInvoiceReceiptAPayorsAndAnIncidentsInvoicesAreMadeByTheServer)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(109, false);
    ASSERT_TRUE(record);
    // The amount of the one invoice handed to the invoice screen in the
    // style given, which is then posted; -1 when the screen has no such invoice.
    const auto invoiced = [this](const char *AStyle) {
        TKalmoraInvoiceStyleReportDialog *screen = InvoiceScreen();
        if (!screen)
            return -1.0;
        const QString lines = Manager->ActiveModule()->GetContexts(QStringLiteral("Invoices")).toString();
        // The style is put into an anchored pattern: "2" accepts "-12=2" but not "-12=19" or two
        // entries.
        const bool one =
            QRegularExpression(QStringLiteral("^-\\d+=") + QLatin1String(AStyle) + QLatin1Char('$')).match(lines).hasMatch();
        EXPECT_TRUE(one) << lines.toStdString();
        // The part before "=" is the invoice number, so "-12=2" gives -12. The amount has to be
        // read before PostAndLeave, because posting changes that number and the query would then
        // find no row.
        const double amount = Server.Scalar(QStringLiteral("SELECT AMOUNT FROM INVOICE WHERE INVOICE_NO = ?"),
                                            {lines.section(QLatin1Char('='), 0, 0).toInt()})
                                  .toDouble();
        PostAndLeave(screen);
        return one ? amount : -1.0;
    };

    // A payment of nothing with an invoice receipt, paid by someone else: no receipt.
    int party = 241;
    // The callback holds party by reference, so setting party further down changes who pays
    // without installing it again.
    KalmoraBillingDialogs().IncidentPayment = [&party](QObject *, const QString &, bool, TKalmoraPayment &APayment,
                                                       int &AParty, int &AIncident) {
        APayment.ProduceInvoiceReceipt = true;
        AParty = party;
        AIncident = 308;
        return true;
    };
    int incident = 308;
    EXPECT_FALSE(record->ProduceIncidentPayment(109, true, incident, nullptr));
    // With no invoice left behind by the refused receipt, the one checked next can only come from
    // the second call.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE CLIENT_ID = 109")).toInt(), 0);
    // Paid by the client himself: his services are invoiced as the receipt.
    party = 109;
    EXPECT_TRUE(record->ProduceIncidentPayment(109, true, incident, nullptr));
    EXPECT_DOUBLE_EQ(invoiced("2"), 156.0);

    // The insurer's share of Diego Castillo's services, in its own style.
    KalmoraBillingDialogs().ProducePayorInvoice =
        [](QObject *, int APayor, const QString &, int &, int &, int &ABilling, int &, int &, int &, QDateTime &, QDateTime &,
           QDateTime &AInvoiceDate, QString &, int &) {
            EXPECT_EQ(APayor, 241);
            EXPECT_EQ(ABilling, 1) << "the login location";
            AInvoiceDate = QDateTime(QDate::currentDate(), QTime(0, 0));
            return true;
        };
    record = OpenRecord(103, false);
    ASSERT_TRUE(record);
    // Invoicing the insurer takes only its share. The client's own part of the same services stays
    // open and is invoiced further down.
    EXPECT_TRUE(record->ProducePayorInvoice(241, -1));
    // Zero means that no wait state is left open once the invoice has been made.
    EXPECT_EQ(Res->WaitCount(), 0);
    // Together with the 40.6 of the client's own invoice below this makes 203.0, so the insurer
    // bears 80 percent and the client 20. A tolerance is used because such amounts have no exact
    // binary form.
    EXPECT_NEAR(invoiced("19"), 162.4, 0.001);
    EXPECT_FALSE(record->ProducePayorInvoice(241, -1));
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Nothing to invoice!|"))) << "all billed";
    Res->Shown.clear();

    // His own share, through the incident's invoice.
    KalmoraBillingDialogs().ProduceIncidentInvoice = [](QObject *, const QString &, int &AIncident, int &, int &AParty,
                                                        int &, int &, int &, QDateTime &, QDateTime &, QDateTime &AInvoiceDate,
                                                        QString &, int &) {
        EXPECT_EQ(AIncident, 303);
        // Naming the client himself as the paying party is what selects his share rather than the
        // insurer's.
        AParty = 103;
        AInvoiceDate = QDateTime(QDate::currentDate(), QTime(0, 0));
        return true;
    };
    record = OpenRecord(103, false);
    ASSERT_TRUE(record);
    incident = 303;
    EXPECT_TRUE(record->ProduceIncidentInvoice(incident, QString()));
    EXPECT_NEAR(invoiced("2"), 40.6, 0.001);
    // Both shares are billed by now, so the check returns false, and it tells the user the reason
    // itself.
    EXPECT_FALSE(record->CheckUnbilledServicesByIncident(303, QString()));
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Nothing to invoice!|")));
    Res->Shown.clear();
}

