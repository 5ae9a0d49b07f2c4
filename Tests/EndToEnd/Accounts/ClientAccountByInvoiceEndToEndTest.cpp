// Emily Dawson's account by invoice against the development server with
// its demo data (invoice 4401 of her first two visits, the first one paid at
// the desk, $35.50 of hers not applied yet, a third visit not invoiced),
// opened from her record as a user would: the tree and its
// totals, the flag rules, payments over two invoices, deleting an unapplied
// payment, moving one to another incident, changing an invoice's style and
// the reload when a background answer comes in.
#include "InvoiceStyleNames.h"
#include "Classic/KalmoraGenericReceiptReport.h"
#include "ReportPrint.h"
#include "AccountTreeRows.h"
#include "ClientEndToEnd.h"
#include "StuckClaimStyle.h"
#include "Accounts/KalmoraClientActivityByInvoiceModule.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraModuleMenus.h"
#include "MemTable.h"
#include "Messages.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraClientDetailModule.h"
#include "SOATransportClient.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>

namespace ClientAccountByInvoiceEndToEndLocal {

using TForm = TKalmoraClientActivityByInvoiceModuleForm;
// Client and incident of the demo data. The SQL texts below write 104 and 304 out, so changing
// these constants alone is not enough.
constexpr int Emily = 104;
constexpr int Ankle = 304;

// Adds nothing to the base class; it lets a test register one plain style under several style
// numbers.
class TFakeStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
};

// Opens the account view on a fresh in-memory server and looks up the demo invoice and payments
// the tests work on. Questions go to Asked and get their answers from Answers or Answer, and the
// host's status text goes to Status, so a test can compare what the user would read with what the
// server has stored.
class ClientAccountByInvoiceEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // Questions are kept and answered by the test.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            // A dialog without content is recorded by its instruction, so a question that has just
            // a heading is still seen.
            Asked << (d.Content().trimmed().isEmpty() ? d.Instruction() : d.Content().trimmed());
            // Answers are used up in order, one per question; once the list is empty, Answer
            // applies to whatever is asked next.
            if (!Answers.isEmpty())
                return Answers.takeFirst();
            return Answer;
        };
        // With this setting off the payment action has to choose between its two dialogs by what
        // is flagged, which the payments test relies on.
        if (GlobalSettings())
            GlobalSettings()->SetAlwaysUseMultiServicePaymentPanel(false);
        Invoice = Stored(QStringLiteral("SELECT ID FROM INVOICE WHERE INVOICE_NO = 4401")).toInt();
        PaidLine = Stored(QStringLiteral("SELECT ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6401")).toInt();
        PaidHeader = Stored(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6401")).toInt();
        // A payment line without a fee line is money not applied yet; here that is the 35.50.
        OpenLine = Stored(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                         "WHERE H.INCIDENT_ID = 304 AND P.TRANSACTIONFEE_ID IS NULL"))
                       .toInt();
        OpenHeader = Stored(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = %1").arg(OpenLine)).toInt();
        // A row that is not found reads as 0 and makes the whole product 0, so one check covers
        // all five lookups.
        ASSERT_GT(Invoice * PaidLine * PaidHeader * OpenLine * OpenHeader, 0) << "the demo account";
        // Keeps the latest status text only; an empty one is kept too, and tells that the view has
        // cleared its status.
        OnHostCall = [this](const QString &AFunc, const QVariantList &Args) {
            if (AFunc == QLatin1String("ShowStatus"))
                Status = VarToStr(Args.value(0));
        };
    }
    TKalmoraGlobalSettings *GlobalSettings() const { return Res ? Res->GlobalSettings() : nullptr; }

    // The view as the client record's "Activity by invoices" opens it.
    TForm *OpenFromRecord()
    {
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                            {Emily, 1});
        // Null if no module is active or if the active one is some other form; the test then stops
        // at its own assertion.
        auto *record = Manager->ActiveModule()
                           ? qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form())
                           : nullptr;
        if (!record)
            return nullptr;
        // The action opens the view as a new active module, which is why the result is read from
        // the manager.
        record->actActivityByInvoice->Execute();
        return Active();
    }
    // Opens the view directly with its incident, without passing through the client record.
    TForm *Open()
    {
        Manager->ShowModule(QStringLiteral("M_0_2"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                            {Emily, Ankle});
        return Active();
    }
    // The open view, or null while a different kind of form is active.
    TForm *Active() const
    {
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    // A row reads "kind:ID", with two spaces before it when it lies under another row. The kinds
    // used here are 5 for an invoice, 2 for a service line, 6 for a payment on an invoice, 7 for
    // the group of unapplied money and 8 for a payment in that group.
    static QStringList Rows(TForm *F) { return AccountTreeRows(F); }
    // Gives -1 if the row is not in the tree. Row numbers shift when invoices open, close or
    // reload, so the tests look them up again instead of keeping them.
    static int RowOf(TForm *F, int AKind, int AID) { return AccountTreeRowOf(F, AKind, AID); }
    QVariant Stored(const QString &ASql) { return Server.Scalar(ASql); }

    // A second invoice of the incident: the third visit, to a party in a style.
    void SecondInvoice(int AParty, int AStyle)
    {
        // The ID 7302 and the number 1002 are fixed, and the tests use both: rows are found by the
        // ID, while calls to the server name the number.
        Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, "
                                   "PARTY_ID, INVOICESTYLE_ID, AMOUNT, BALANCE, POSTED, DELETED) VALUES (7302, 1002, 0, "
                                   "'2026-11-03', 104, 304, ?, ?, '48.00', '48.00', 'Y', 'N')"),
                    {AParty, AStyle});
        Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, "
                                   "DESCRIPTION, AMOUNT) VALUES (7302, 5403, 6403, '2026-11-02', 'Manual therapy', '48.00')"));
    }
    QString Id(int AKind, int AID) const { return QStringLiteral("%1:%2").arg(AKind).arg(AID); }

    // A header is a payment entry and a line is the part of it on one service. Rows of kind 6
    // carry the header's ID, rows of kind 8 the line's ID.
    int Invoice = 0, PaidLine = 0, PaidHeader = 0, OpenLine = 0, OpenHeader = 0;
    QStringList Asked;
    int Answer = mrYes;
    QList<int> Answers; // taken first, one per question
    QString Status;
};

} // namespace ClientAccountByInvoiceEndToEndLocal

using namespace ClientAccountByInvoiceEndToEndLocal;

TEST_F(ClientAccountByInvoiceEndToEnd, TheDemoClientsInvoicesOpenFromHerRecordAndFlagAllLeavesTheirLinesAlone)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("IncidentID")).toInt(), Ankle) << "her last incident";
    EXPECT_EQ(form->cbxIncidents->currentData().toInt(), Ankle);
    // The lines of the closed invoice are not loaded yet, whereas the unapplied payment is already
    // listed under its group.
    EXPECT_EQ(Rows(form), (QStringList{Id(5, Invoice), Id(7, Ankle), "  " + Id(8, OpenLine)}));
    const int invoice = RowOf(form, 5, Invoice);
    EXPECT_EQ(form->grdInvoices->Cells(form->colDescription->Index(), invoice),
              QStringLiteral("Invoice #4401 (Generic Invoice)"));
    EXPECT_EQ(form->grdInvoices->Cells(form->colChargedTo->Index(), invoice), QStringLiteral("Dawson, Emily"));
    // $155.00 billed, $110.00 paid on it and $35.50 not applied; the rows
    // owe $45.00 on the invoice less the $35.50 (the $48.00 of a service not
    // invoiced yet is on no row here).
    EXPECT_EQ(form->colBilled->Footer()->Caption(), QStringLiteral("$155.00"));
    EXPECT_EQ(form->colPaid->Footer()->Caption(), QStringLiteral("$145.50"));
    EXPECT_EQ(form->colDue->Footer()->Caption(), QStringLiteral("$9.50"));
    EXPECT_TRUE(form->FHasOverpayments);

    // The lines of an invoice come when it opens.
    form->grdInvoices->SetExpanded(invoice, true);
    // Opening brings in both service lines and, after them, the desk payment made on this invoice.
    EXPECT_EQ(Rows(form), (QStringList{Id(5, Invoice), "  2:6401", "  2:6402", "  " + Id(6, PaidHeader), Id(7, Ankle),
                                       "  " + Id(8, OpenLine)}));
    const TKalmoraTransaction *paid = form->TransactionOf(RowOf(form, 2, 6401));
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->Paid, Currency::Parse(QStringLiteral("110.00")));
    EXPECT_EQ(paid->Due, Currency());
    // The row itself is known by its payment entry; the lines of that entry on this invoice are
    // kept here, for actions that work line by line.
    EXPECT_EQ(form->TransactionOf(RowOf(form, 6, PaidHeader))->InvoicePayments, QString::number(PaidLine));
    // The open invoices are kept in the module's context, from where a reload can open them again.
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("ExpandLevel0")).toString(), QString::number(Invoice));

    // A flagged line of an open invoice keeps its flag over a reload; once
    // the invoice is closed, its lines do not come back and the flag goes.
    form->grdInvoices->SetSelected(RowOf(form, 2, 6402), true);
    // The total of 2 is the same with the invoice open or closed: its lines do not add to it,
    // though a flagged one counts as flagged.
    EXPECT_EQ(Status, QStringLiteral("2 transaction(s) (1 flagged)"));
    // The reload builds the rows anew, so the line is looked up again before its flag is read.
    form->RefreshInvoices();
    EXPECT_TRUE(form->grdInvoices->GetSelected(RowOf(form, 2, 6402)));
    EXPECT_EQ(form->FInvoiceFeeSelections->CommaText(), QStringLiteral("6402"));
    form->grdInvoices->SetExpanded(RowOf(form, 5, Invoice), false);
    EXPECT_EQ(Status, QStringLiteral("2 transaction(s)")) << "a line of a closed invoice is not counted";
    form->RefreshInvoices();
    // With the invoice closed, its lines were not fetched by the reload, and a flag without a row
    // is dropped.
    EXPECT_EQ(form->FInvoiceFeeSelections->Count(), 0);
    form->grdInvoices->SetExpanded(RowOf(form, 5, Invoice), true);

    // "Flag all lines": the invoice, the group and its payment, no line under an invoice.
    form->actSelectAll->Execute();
    EXPECT_EQ(form->FInvoiceSelections->CommaText(), QString::number(Invoice));
    // The flagged group is kept as the incident's ID, separately from the payments flagged in it.
    EXPECT_EQ(form->FOverpaymentHeader, QString::number(Ankle));
    EXPECT_EQ(form->FOverpaymentSelections->CommaText(), QString::number(OpenLine));
    // Adding the two counts checks in one step that both lists are empty.
    EXPECT_EQ(form->FInvoiceFeeSelections->Count() + form->FPaymentHeaderSelections->Count(), 0);
    EXPECT_EQ(Status, QStringLiteral("2 transaction(s) (2 flagged)")) << "the payment of the closed group is not counted";
    // A line under a flagged group stays flagged while the group is.
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), false);
    EXPECT_TRUE(form->grdInvoices->GetSelected(RowOf(form, 8, OpenLine)));
    form->resize(1100, 420);
    SaveShot(form, "57-client-account-by-invoice");

    // A deleted invoice shows among all, struck out, and takes no flag.
    form->actDeselectAll->Execute();
    // The invoice is added and then marked as deleted directly in the database, so the view learns
    // of it from the reload that the new option triggers.
    SecondInvoice(Emily, 2);
    Server.Exec(QStringLiteral("UPDATE INVOICE SET DELETED = 'Y' WHERE ID = 7302"));
    form->cbxOption->setCurrentIndex(form->cbxOption->findData(QStringLiteral("X")));
    // Setting the index in code does not emit activated, the signal for a choice made by the user,
    // so it is sent by hand.
    emit form->cbxOption->activated(form->cbxOption->currentIndex());
    const int deleted = RowOf(form, 5, 7302);
    ASSERT_GE(deleted, 0);
    EXPECT_TRUE(form->TransactionOf(deleted)->Deleted);
    form->actSelectAll->Execute();
    EXPECT_FALSE(form->grdInvoices->GetSelected(deleted));
    EXPECT_EQ(form->FInvoiceSelections->CommaText(), QString::number(Invoice));
    // The unpaid view leaves it out.
    form->cbxOption->setCurrentIndex(form->cbxOption->findData(QStringLiteral("Y")));
    emit form->cbxOption->activated(form->cbxOption->currentIndex());
    EXPECT_EQ(RowOf(form, 5, 7302), -1);
    EXPECT_EQ(form->FInvoiceSelections->Count(), 0) << "a new option starts without flags";
    // A message box would have been recorded here, so none of the steps above reported a problem.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ClientAccountByInvoiceEndToEnd, PaymentsOverServicesOfTwoInvoicesGoToApplyPaymentsEvenWithTheSettingOff)
{
    SecondInvoice(Emily, 2);
    TForm *form = Open();
    ASSERT_TRUE(form);
    QStringList recorded, single;
    // Both hooks note their arguments and answer false, as if the user had cancelled, so nothing
    // is posted and the flags can be extended step by step.
    form->Operations.RecordIncidentPayment = [&recorded](int AIncident, int AClient, TStrings *AServices) {
        recorded << QStringLiteral("%1/%2/%3").arg(AIncident).arg(AClient).arg(AServices->CommaText());
        return false;
    };
    form->Operations.ProduceIncidentPayment = [&single](int AClient, int &, const TStrings *AServices) {
        single << QStringLiteral("%1/%2").arg(AClient).arg(AServices->CommaText());
        return false;
    };
    // Nothing flagged, setting off: the payment dialog for the client alone.
    form->actPayment->Execute();
    // The part after the slash is the list of services; it is empty, as nothing is flagged.
    EXPECT_EQ(single, QStringList{QStringLiteral("104/")});
    // One invoice: still the payment dialog, with its lines.
    form->grdInvoices->SetSelected(RowOf(form, 5, Invoice), true);
    form->actPayment->Execute();
    // The invoice was not opened, and its lines are still handed over; value(1) gives an empty
    // string if the second call did not come.
    EXPECT_EQ(single.value(1), QStringLiteral("104/6401,6402"));
    EXPECT_TRUE(recorded.isEmpty());
    // A line of the other invoice too: Apply Payments with both invoices' lines.
    form->grdInvoices->SetExpanded(RowOf(form, 5, 7302), true);
    form->grdInvoices->SetSelected(RowOf(form, 2, 6403), true);
    form->actPayment->Execute();
    // Reads as incident, client and services: two lines from the flagged invoice and the one line
    // flagged under the other.
    EXPECT_EQ(recorded, QStringList{QStringLiteral("304/104/6401,6402,6403")});
    // The third click did not go to the single payment dialog as well.
    EXPECT_EQ(single.size(), 2);
}

TEST_F(ClientAccountByInvoiceEndToEnd, DeletingAnUnappliedPaymentVoidsItsEntryAndWarnsWhenTheEntryHoldsMore)
{
    // A second entry, partly applied already: deleting its unapplied money takes the applied part along.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENT_DATE, "
                               "PAYMENTMETHOD_ID, AMOUNT, VOIDED) VALUES (7410, 104, 304, 104, '2026-11-25', 1, '15.00', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES "
                               "(7511, 7410, NULL, '10.00', 'N'), (7512, 7410, 6402, '5.00', 'N')"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    const struct
    {
        // The view flags the payment line, while the deletion is checked on the entry that holds
        // it.
        int Payment, Header;
        bool Caution;
    } cases[] = {{OpenLine, OpenHeader, false}, {7511, 7410, true}};
    for (const auto &c : cases) {
        Asked.clear();
        form->grdInvoices->SetSelected(RowOf(form, 8, c.Payment), true);
        form->actDeleteServices->Execute();
        ASSERT_GE(Asked.size(), 1) << c.Payment;
        EXPECT_EQ(Asked.first(), QStringLiteral("Are you sure you want to delete selected payment(s)?"));
        // The first entry consists of unapplied money alone and needs one confirmation; the second
        // needs the caution too. Answer stays mrYes, so both are confirmed.
        EXPECT_EQ(Asked.size(), c.Caution ? 2 : 1) << c.Payment;
        if (c.Caution) {
            EXPECT_TRUE(Asked.last().contains(QLatin1String("CAUTION: When deleting unapplied payment(s).")));
        }
        // The whole entry is voided and not just the flagged line.
        EXPECT_EQ(Stored(QStringLiteral("SELECT VOIDED FROM PAYMENT_HEADER WHERE ID = %1").arg(c.Header)).toString(),
                  QStringLiteral("Y"))
            << c.Payment;
        EXPECT_EQ(RowOf(form, 8, c.Payment), -1) << "reloaded";
    }
    EXPECT_FALSE(form->FHasOverpayments);
    // With both unapplied payments gone the group has no content left, and its row goes as well.
    EXPECT_EQ(RowOf(form, 7, Ankle), -1) << Rows(form).join(QLatin1Char(' ')).toStdString();
    // 155.00 billed less the 110.00 still paid at the desk leaves 45.00; the 5.00 no longer counts
    // as paid.
    EXPECT_EQ(Stored(QStringLiteral("SELECT BALANCE FROM INVOICE WHERE ID = %1").arg(Invoice)).toInt(), 45)
        << "the voided $5.00 is owed again";
}

TEST_F(ClientAccountByInvoiceEndToEnd, AnUnappliedPaymentMovesToAnotherIncidentOnlyWhenTheFunctionIsAvailable)
{
    // A second incident of the same client, as the destination of the transfer.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, DELETED) VALUES "
                               "(9303, 104, 'Left knee', 1, 'N')"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    // The argument -1 only asks whether the function can be used now; 1 carries it out.
    const auto available = [form] {
        QVariant answer;
        EXPECT_TRUE(CallPublishedMethod(form, QStringLiteral("TransferPayment"), {-1}, answer));
        return answer.toBool();
    };
    EXPECT_FALSE(available()) << "nothing flagged";
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    EXPECT_TRUE(available());
    // The row's transaction is changed in place, so one condition can be tried without changing
    // the stored payment.
    form->TransactionOf(RowOf(form, 8, OpenLine))->ContactType = QStringLiteral("PA");
    EXPECT_FALSE(available()) << "a payor's money";
    form->TransactionOf(RowOf(form, 8, OpenLine))->ContactType = QStringLiteral("PT");
    // The list replaces the rights given before, so each call has to name all that are wanted.
    Rights({10012});
    EXPECT_FALSE(available()) << "without right 20045";
    Rights({10012, 20045});
    ASSERT_TRUE(available());

    // Reversing hands the unapplied payments first, then the lines of flagged payments.
    form->grdInvoices->SetExpanded(RowOf(form, 5, Invoice), true);
    // This payment is applied to the invoice; it adds the lines of its entry to the reversal, not
    // the entry's ID.
    form->grdInvoices->SetSelected(RowOf(form, 6, PaidHeader), true);
    QString reversed;
    form->Operations.ReversePaymentList = [&reversed](TStrings *APayments) { reversed = APayments->CommaText(); };
    Rights({10012, 20045, 20040});
    QVariant done;
    ASSERT_TRUE(CallPublishedMethod(form, QStringLiteral("ReversePayments"), {1}, done));
    EXPECT_EQ(reversed, QStringLiteral("%1,%2").arg(OpenLine).arg(PaidLine));
    // The transfer is meant for a single unapplied payment, so the applied one loses its flag
    // first.
    form->grdInvoices->SetSelected(RowOf(form, 6, PaidHeader), false);

    // Plays the dialog: it checks which payment is offered, fills in the destination and the
    // amount, and answers true for OK.
    form->Operations.TransferPaymentDialog = [this](int APayment, int &AIncident, Currency &AAmount) {
        EXPECT_EQ(APayment, OpenLine);
        AIncident = 9303;
        AAmount = Currency::Parse(QStringLiteral("10.00"));
        return true;
    };
    QVariant answer;
    ASSERT_TRUE(CallPublishedMethod(form, QStringLiteral("TransferPayment"), {1}, answer));
    // 10.00 of the 35.50 moves away and 25.50 stays on the original line.
    EXPECT_EQ(VarToCurrency(Stored(QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE ID = %1").arg(OpenLine)).toString()),
              Currency::Parse(QStringLiteral("25.50")));
    // The moved part is a new payment line that names the original as its source and belongs to an
    // entry of incident 9303. The database joins the amount as "10", without decimals.
    EXPECT_EQ(Stored(QStringLiteral("SELECT H.INCIDENT_ID || ':' || P.AMOUNT FROM PAYMENT P JOIN PAYMENT_HEADER H ON "
                                    "H.ID = P.PAYMENTHEADER_ID WHERE P.SOURCE_ID = %1")
                         .arg(OpenLine))
                  .toString(),
              QStringLiteral("9303:10"));
    EXPECT_EQ(form->TransactionOf(RowOf(form, 8, OpenLine))->Paid, Currency::Parse(QStringLiteral("25.50"))) << "reloaded";
}

TEST_F(ClientAccountByInvoiceEndToEnd, ChangeInvoiceStyleListsTheOtherEnabledStylesOfAPayorsInvoice)
{
    // The same plain class is registered under the three style numbers used here; the registrars
    // are locals that last until the test ends.
    const TKalmoraInvoiceStyleRegistrar<TFakeStyle> generic(2),
        claim(19), edi(17);
    QVariantList sent;
    // Replaces the server function by one that notes its arguments and changes nothing. It takes
    // over the access entry of the function it replaces, so the rights needed for the call stay
    // the same.
    Server.RegisterFunction(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("ChangeInvoiceStyle"),
                            [&sent](TKalmoraServer &, TKalmoraServer::TCall &call) {
                                sent = {call.Arg(0), call.Arg(1)};
                                return TSOAReply();
                            }, Server.FunctionAccess(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("ChangeInvoiceStyle")));
    // Party 241 is a payor, in contrast to the first invoice, which is charged to the client.
    SecondInvoice(241, 19);
    TForm *form = Open();
    ASSERT_TRUE(form);
    QMenu popup;
    // Makes the row current, builds its context menu and gives back the style submenu, or null if
    // there is none.
    const auto styleMenu = [form, &popup](int ARow) {
        form->grdInvoices->SetCurrentRow(ARow);
        form->BuildPopupMenu(&popup);
        for (QAction *a : popup.actions())
            if (a->menu() && a->text() == QLatin1String("Change Invoice Style"))
                return a->menu();
        // The cast gives both return statements the same type; with a plain nullptr the lambda's
        // return type could not be deduced.
        return static_cast<QMenu *>(nullptr);
    };
    EXPECT_FALSE(styleMenu(RowOf(form, 5, Invoice))) << "the client's own invoice";
    QMenu *menu = styleMenu(RowOf(form, 5, 7302));
    ASSERT_TRUE(menu);
    QStringList names;
    for (QAction *a : menu->actions())
        names << a->text();
    // Every other enabled style of the program.
    const QStringList others = OtherInvoiceStyleNames(19);
    EXPECT_EQ(names, others);
    // indexOf gives -1 for a name that is not there, which the call of at() on the next line must
    // not receive.
    ASSERT_GE(names.indexOf(QStringLiteral("EDI837P (5010A1) Invoice")), 0);
    menu->actions().at(names.indexOf(QStringLiteral("EDI837P (5010A1) Invoice")))->trigger();
    // The server is given the invoice by its number, 1002, and the new style by its number, 17;
    // the style name is for the menu alone.
    EXPECT_EQ(sent, (QVariantList{QStringLiteral("1002"), 17}));
    // A credit invoice takes no other style.
    Server.Exec(QStringLiteral("UPDATE INVOICE_LINE SET AMOUNT = '-5.00' WHERE INVOICE_ID = 7302"));
    // The line was changed in the database, so the view has to reload before it can treat the
    // invoice as a credit.
    form->RefreshInvoices();
    EXPECT_FALSE(styleMenu(RowOf(form, 5, 7302)));
}

TEST_F(ClientAccountByInvoiceEndToEnd, ABackgroundAnswerReloadsTheView)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    // The payment is written straight to the database; the open view cannot know of it until
    // something makes it reload.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (ID, CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENT_DATE, "
                               "PAYMENTMETHOD_ID, AMOUNT, VOIDED) VALUES (7420, 104, 304, 104, '2026-11-26', 1, '3.00', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, AMOUNT, DELETED) VALUES (7520, 7420, '3.00', "
                               "'N')"));
    EXPECT_EQ(RowOf(form, 8, 7520), -1);
    // The message is only queued here and is delivered when the events are processed on the next
    // line.
    PostMessage(form, WM_SOA_ASYNC_RESULT, 0, -1);
    QCoreApplication::processEvents();
    EXPECT_GE(RowOf(form, 8, 7520), 0);
    // The reload must not leave the module suspended.
    EXPECT_FALSE(form->Module()->Suspended());
}

TEST_F(ClientAccountByInvoiceEndToEnd, DeleteVoidsClaimsFirstThenDeletesInvoicesAndUnappliesPaymentLines)
{
    // Style 21 belongs to a claim that refuses to be voided, so its invoice has to survive the
    // deletion.
    const TKalmoraInvoiceStyleRegistrar<TStuckClaim> telus(21);
    SecondInvoice(241, 21);
    TForm *form = Open();
    ASSERT_TRUE(form);
    QStringList validated;
    // Answering true lets the deletion go on; the hook receives the numbers of both flagged
    // invoices in one call.
    form->Operations.ValidateInvoiceEdit = [&validated](const QString &ANumbers) {
        validated << ANumbers;
        return true;
    };
    // Both invoices and the desk payment of the first: the stuck claim stays,
    // the client's invoice goes, and "No" unapplies only the flagged payment.
    form->grdInvoices->SetSelected(RowOf(form, 5, Invoice), true);
    form->grdInvoices->SetSelected(RowOf(form, 5, 7302), true);
    form->grdInvoices->SetExpanded(RowOf(form, 5, Invoice), true);
    form->grdInvoices->SetSelected(RowOf(form, 6, PaidHeader), true);
    // In the order of the questions: OK to the notice about the claim, No to the whole batch, and
    // Yes to unapplying the selected payment.
    Answers = {int(mrOk), int(mrNo), int(mrYes)};
    form->actDeleteServices->Execute();
    EXPECT_EQ(validated, QStringList{QStringLiteral("4401,1002")});
    ASSERT_EQ(Asked.size(), 3);
    EXPECT_EQ(Asked.at(0), QStringLiteral("One or more Telus eClaims can not be voided."));
    EXPECT_TRUE(Asked.at(1).startsWith(QLatin1String("Do you want to unapply the whole payment batch?")));
    EXPECT_EQ(Asked.at(2), QStringLiteral("Are you sure you want to unapply selected payment(s)?"));
    // One text shows both results: 4401 is marked deleted and 1002, the stuck claim, is not.
    EXPECT_EQ(Stored(QStringLiteral("SELECT GROUP_CONCAT(INVOICE_NO || DELETED) FROM INVOICE WHERE CLIENT_ID = 104"))
                  .toString(),
              QStringLiteral("4401Y,1002N"));
    // The money is not lost with the invoice: the entry has one line with the full 110 and no
    // service attached.
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM PAYMENT WHERE PAYMENTHEADER_ID = %1 AND TRANSACTIONFEE_ID IS "
                                    "NULL AND DELETED = 'N' AND AMOUNT = 110")
                         .arg(PaidHeader))
                  .toInt(),
              1)
        << "the desk payment is unapplied money of its entry again";
    EXPECT_EQ(form->FInvoiceSelections->Count() + form->FPaymentHeaderSelections->Count(), 0) << "reloaded";

    // Yes, then Continue: every line of the whole payment entry.
    Server.Exec(QStringLiteral("UPDATE INVOICE SET DELETED = 'N' WHERE INVOICE_NO = 4401"));
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (%1, "
                               "6402, '20.00', 'N')")
                    .arg(OpenHeader));
    form->RefreshInvoices();
    form->grdInvoices->SetExpanded(RowOf(form, 5, Invoice), true);
    form->grdInvoices->SetSelected(RowOf(form, 6, OpenHeader), true);
    Asked.clear();
    // Yes chooses the whole batch; the confirmation that follows has its own buttons, and the
    // first of them continues.
    Answers = {int(mrYes), TaskDialogFirstButtonID};
    form->actDeleteServices->Execute();
    EXPECT_EQ(Asked.value(1), QStringLiteral("CONFIRM: You have asked to unapply the whole payment batch."));
    // 35.50 + 20.00 = 55.50: the released amount joins the open line instead of making a second
    // one.
    EXPECT_EQ(VarToCurrency(Stored(QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE ID = %1").arg(OpenLine)).toString()),
              Currency::Parse(QStringLiteral("55.50")))
        << "added to the entry's one unapplied line";
}

TEST_F(ClientAccountByInvoiceEndToEnd, TheApplyOverpaymentsPanelShowsThePaymentAndWhatItWouldTake)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    QVariant answer;
    // Called by its name with 1, which carries the function out and opens the panel.
    ASSERT_TRUE(CallPublishedMethod(form, QStringLiteral("ApplyOverpayments"), {1}, answer));
    // isHidden looks at the panel's own state, so the check does not depend on the form being on
    // the screen.
    ASSERT_FALSE(form->gbxApplyOverpayments->isHidden());
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    EXPECT_EQ(form->edtTotalOverpayments->text(), QStringLiteral("$35.50"));
    EXPECT_TRUE(form->edtAppliedPayments->text().isEmpty()) << "no service flagged";
    // Enabled holds what the last Update worked out, so Update is called before each reading.
    form->actAutoApplyOldest->Update();
    EXPECT_TRUE(form->actAutoApplyOldest->Enabled());
    // The invoice still owes $45.00: the payment would take all of its $35.50.
    form->grdInvoices->SetSelected(RowOf(form, 5, Invoice), true);
    // The smaller of the two sums applies: 35.50 of payment against 45.00 still owed.
    EXPECT_EQ(form->edtAppliedPayments->text(), QStringLiteral("$35.50"));
    form->actApplyPayment->Update();
    form->actAutoApplyOldest->Update();
    EXPECT_TRUE(form->actApplyPayment->Enabled());
    // Once a service is flagged the user has chosen where the money goes, and the automatic choice
    // of the oldest is switched off.
    EXPECT_FALSE(form->actAutoApplyOldest->Enabled());
    QString applied;
    // Notes the payment and the services and answers false, so nothing is posted and the panel
    // keeps its state for the next step.
    form->Operations.ApplyOverpaymentToService = [&applied](TKalmoraTransaction *APayment, TStrings *AServices) {
        applied = QStringLiteral("%1:%2").arg(APayment->ID).arg(AServices->CommaText());
        return false;
    };
    form->actApplyPayment->Execute();
    // The flagged invoice is handed over as its service lines, including 6401, which is already
    // paid.
    EXPECT_EQ(applied, QStringLiteral("%1:6401,6402").arg(OpenLine));
    form->btnClose->click();
    EXPECT_TRUE(form->gbxApplyOverpayments->isHidden());
    // Closing the panel also clears the flags that were set for it.
    EXPECT_EQ(form->FOverpaymentSelections->Count() + form->FInvoiceSelections->Count(), 0);

    // Flagging the group flags its payment; the invoice's lines fetched for
    // the amounts come in only once the group's rows are all flagged.
    form->RefreshInvoices();
    // The reload and the reopened panel give the group flag a fresh start, without flags from the
    // steps before.
    ASSERT_TRUE(CallPublishedMethod(form, QStringLiteral("ApplyOverpayments"), {1}, answer));
    form->grdInvoices->SetSelected(RowOf(form, 5, Invoice), true);
    form->grdInvoices->SetSelected(RowOf(form, 7, Ankle), true);
    EXPECT_EQ(form->FOverpaymentSelections->CommaText(), QString::number(OpenLine));
    EXPECT_TRUE(form->grdInvoices->GetSelected(RowOf(form, 8, OpenLine)));
    EXPECT_EQ(form->edtAppliedPayments->text(), QStringLiteral("$35.50"));
    form->btnClose->click();

    // A comment on the unapplied payment is kept and shown without a reload.
    form->grdInvoices->SetCurrentRow(RowOf(form, 8, OpenLine));
    // Checks the heading that names the payment, gives back the new text and accepts.
    form->Operations.CommentDialog = [](const QString &ATitle, QString &AText) {
        EXPECT_TRUE(ATitle.startsWith(QLatin1String("Write comments for Overpayment on ")));
        AText = QStringLiteral("Keep for the next visit");
        return true;
    };
    form->actComments->Execute();
    EXPECT_EQ(Stored(QStringLiteral("SELECT COMMENTS FROM PAYMENT WHERE ID = %1").arg(OpenLine)).toString(),
              QStringLiteral("Keep for the next visit"));
    EXPECT_EQ(form->grdInvoices->GetCell(form->colStatus->Index(), RowOf(form, 8, OpenLine))->GetAsInteger(), 5);
}

TEST_F(ClientAccountByInvoiceEndToEnd, ABalanceMovedToTheClientOffersHisUnappliedMoneyAsTheSettingSays)
{
    QStringList calls;
    // Makes a server function that notes its call as "Name(arg,arg)" and gives a fixed answer. The
    // notes go to calls, which therefore has to outlive the registered functions' use; the answer
    // is copied into each of them.
    const auto record = [&calls](const char *AFunc, const QVariant &AAnswer) {
        return [&calls, AFunc, AAnswer](TKalmoraServer &, TKalmoraServer::TCall &call) {
            QStringList args;
            for (int i = 0; i < call.Request.Args.size(); ++i)
                args << VarToStr(call.Arg(i));
            calls << QLatin1String(AFunc) + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
            TSOAReply r;
            r.Value = AAnswer;
            return r;
        };
    };
    const QString op = QStringLiteral("SERVICE_OPERATION");
    // Looks up the access entry of the real function, so the recorder is called under the same
    // rights.
    const auto entry = [this, &op](const char *AFunc) { return Server.FunctionAccess(op, QLatin1String(AFunc)); };
    // The answer "T1" is a mark: it has to turn up again in the call that applies the overpayment.
    Server.RegisterFunction(op, QStringLiteral("TransferBalance"), record("TransferBalance", QStringLiteral("T1")),
                            entry("TransferBalance"));
    // This sum has to appear in the question as $8.75.
    Server.RegisterFunction(op, QStringLiteral("GetIncidentClientOverpayment"),
                            record("GetIncidentClientOverpayment", QStringLiteral("8.75")),
                            entry("GetIncidentClientOverpayment"));
    Server.RegisterFunction(op, QStringLiteral("ApplyEntryOverpayment"), record("ApplyEntryOverpayment", 1),
                            entry("ApplyEntryOverpayment"));
    TForm *form = Open();
    ASSERT_TRUE(form);
    // Supplies the comment and accepts; the date stays as it was proposed.
    form->Operations.AskTransferComment = [](QDateTime &, QString &AComment) {
        AComment = QStringLiteral("Insurer declined");
        return true;
    };
    // Z offers the newest and O the oldest services, while N offers nothing. The last case keeps Z
    // but moves the balance to party 241, so no question may come although the setting would allow
    // one.
    const struct
    {
        const char *Setting;
        int Party;
        const char *Question; // empty: none asked
    } cases[] = {
        {"Z", -1, "This patient has $8.75 in overpayments. Would you like newest automatically applied to the service(s)?"},
        {"O", -1, "This patient has $8.75 in overpayments. Would you like oldest automatically applied to the service(s)?"},
        {"N", -1, ""},
        {"Z", 241, ""},
    };
    for (const auto &c : cases) {
        Res->GlobalSettings()->SetApplyOverpaymentAfterEntry(QString::fromLatin1(c.Setting));
        calls.clear();
        Asked.clear();
        // The invoice is flagged again in each round, because the transfer before it removed the
        // flags.
        form->grdInvoices->SetSelected(RowOf(form, 5, Invoice), true);
        form->TransferBalance(c.Party);
        ASSERT_FALSE(calls.isEmpty()) << c.Setting << c.Party;
        // The two lines of the invoice travel as one comma-separated argument, followed by the
        // party.
        EXPECT_TRUE(calls.first().startsWith(QStringLiteral("TransferBalance(6401,6402,%1,").arg(c.Party)))
            << calls.first().toStdString();
        // Beginning and end are compared separately, which leaves out the arguments between them,
        // such as the date.
        EXPECT_TRUE(calls.first().endsWith(QLatin1String(",Insurer declined,Y)"))) << calls.first().toStdString();
        const bool asked = *c.Question != 0;
        EXPECT_EQ(Asked, asked ? QStringList{QString::fromLatin1(c.Question)} : QStringList()) << c.Setting << c.Party;
        if (asked) {
            // Answer is mrYes, so the offer is accepted: the call names the incident, the mark
            // "T1" from the transfer and the setting.
            EXPECT_EQ(calls.last(), QStringLiteral("ApplyEntryOverpayment(304,T1,%1)").arg(QLatin1String(c.Setting)));
        }
        EXPECT_EQ(form->FInvoiceSelections->Count(), 0) << "flags go after the transfer";
    }
}

TEST_F(ClientAccountByInvoiceEndToEnd, TheServerRefusesEveryChangeWithoutItsRightAndKeepsTheAccount)
{
    const int user = Res->User()->ID();
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, DELETED) VALUES "
                               "(9303, 104, 'Left knee', 1, 'N')"));
    const QString open = QString::number(OpenLine);
    // Each of these queries gives "ok" while the row is untouched and NULL once it has changed, so
    // all cases can be compared in the same way.
    const QString invoiceKept = QStringLiteral("SELECT CASE WHEN DELETED = 'N' THEN 'ok' END FROM INVOICE WHERE INVOICE_NO = 4401");
    const QString paidKept = QStringLiteral("SELECT CASE WHEN TRANSACTIONFEE_ID = 6401 AND DELETED = 'N' THEN 'ok' END FROM "
                                            "PAYMENT WHERE ID = %1")
                                 .arg(PaidLine);
    // A VOIDED that was never filled in counts as not voided.
    const QString entryKept =
        QStringLiteral("SELECT CASE WHEN COALESCE(VOIDED, 'N') = 'N' THEN 'ok' END FROM PAYMENT_HEADER WHERE ID = %1").arg(OpenHeader);
    // This watches the amount, since a transfer would lower the 35.50 of the line.
    const QString moneyKept = QStringLiteral("SELECT CASE WHEN AMOUNT = 35.5 THEN 'ok' END FROM PAYMENT WHERE ID = %1").arg(OpenLine);
    const struct
    {
        int Right;
        const char *Func;
        QVariantList Args;
        QString Unchanged; // a query whose answer must stay "ok"
    } cases[] = {
        {20013, "DeleteInvoices", {QStringLiteral("4401")}, invoiceKept},
        {20015, "UnapplyPayments", {QString::number(PaidLine)}, paidKept},
        {20015, "UnapplyPaymentHeaders", {QString::number(PaidHeader)}, paidKept},
        {20014, "VoidPaymentHeader", {OpenHeader, QString(), -1, QString(), QString(), 1}, entryKept},
        {20014, "VoidPayments", {open, QString(), -1, QString(), QString(), 1}, entryKept},
        {20045, "TransferPayment", {OpenLine, 9303, QStringLiteral("5.00"), 1}, moneyKept},
    };
    // The functions are called directly and not through the view, whose disabled actions would
    // hide whether the server itself refuses.
    for (const auto &c : cases) {
        // Takes away just the right of this case; it is given back at the end of the round, so
        // each refusal is due to that one right.
        Server.SetPrivilege(user, 1, c.Right, 0);
        EXPECT_THROW(Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), QLatin1String(c.Func), c.Args), Exception) << c.Func;
        EXPECT_EQ(Stored(c.Unchanged).toString(), QStringLiteral("ok")) << c.Func;
        Server.SetPrivilege(user, 1, c.Right, 0x8000 | 7);
    }
    // With the right, money goes only to another incident (of this client or another), and no more than there is.
    const QString op = QStringLiteral("SERVICE_OPERATION"), transfer = QStringLiteral("TransferPayment");
    // The payment already belongs to this incident, so moving it there is refused.
    EXPECT_THROW(Res->CallFunc(op, transfer, {OpenLine, Ankle, QStringLiteral("5.00"), 1}), Exception);
    // 40.00 is more than the 35.50 the line holds.
    EXPECT_THROW(Res->CallFunc(op, transfer, {OpenLine, 9303, QStringLiteral("40.00"), 1}), Exception);
    // The exact remainder may go. The refused calls before it have taken nothing, or the full
    // 35.50 would not be there.
    EXPECT_GT(VarToInt(Res->CallFunc(op, transfer, {OpenLine, 9303, QStringLiteral("35.50"), 1})), 0);
    EXPECT_EQ(Stored(QStringLiteral("SELECT DELETED FROM PAYMENT WHERE ID = %1").arg(OpenLine)).toString(), QStringLiteral("Y"))
        << "all of it moved";
    Res->Shown.clear();
}

TEST_F(ClientAccountByInvoiceEndToEnd, PrintAndEditPaymentWorkOnTheFlaggedPaymentsOrInvoices)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    QStringList printed;
    // The last argument tells the two receipt functions apart; it appears as 0 or 1 at the end of
    // the note.
    form->Operations.PrintPaymentReceipt = [&printed](const QString &AHeaders, const QString &APayments, bool AWith) {
        printed << QStringLiteral("receipt %1|%2|%3").arg(AHeaders, APayments).arg(AWith);
    };
    form->Operations.PrintInvoices = [&printed](const QString &AInvoices) { printed << QStringLiteral("invoices ") + AInvoices; };
    form->actPrint->Update();
    EXPECT_FALSE(form->actPrint->Enabled()) << "nothing flagged";
    form->grdInvoices->SetExpanded(RowOf(form, 5, Invoice), true);
    form->grdInvoices->SetSelected(RowOf(form, 6, PaidHeader), true);
    // One applied and one unapplied payment: the receipt names the first by its entry and the
    // second by its line.
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    form->actPrint->Execute();
    QVariant answer;
    // The same payments through the other function, which asks for the receipt with its last
    // argument true.
    ASSERT_TRUE(CallPublishedMethod(form, QStringLiteral("ProducePaymentReceipts"), {1}, answer));
    form->grdInvoices->SetSelected(RowOf(form, 5, Invoice), true);
    form->actPrint->Update();
    EXPECT_FALSE(form->actPrint->Enabled()) << "invoices and payments together";
    form->actDeselectAll->Execute();
    form->grdInvoices->SetSelected(RowOf(form, 5, Invoice), true);
    form->actPrint->Execute();
    // "Edit Payment" works on the one flagged payment when it is the current row.
    form->actDeselectAll->Execute();
    QStringList edited;
    // Notes which of the two IDs was given; the one that does not apply is -1. Answering false
    // leaves the payment unchanged.
    form->Operations.EditPaymentMethod = [&edited](int AHeader, int APayment) {
        edited << QStringLiteral("%1/%2").arg(AHeader).arg(APayment);
        return false;
    };
    form->grdInvoices->SetSelected(RowOf(form, 8, OpenLine), true);
    // The flag and the current row are set apart on purpose, since the action needs them to be the
    // same row.
    form->grdInvoices->SetCurrentRow(RowOf(form, 5, Invoice));
    form->actEditPayment->Update();
    EXPECT_FALSE(form->actEditPayment->Enabled()) << "the flagged payment is not the current row";
    form->grdInvoices->SetCurrentRow(RowOf(form, 8, OpenLine));
    form->actEditPayment->Execute();
    form->actDeselectAll->Execute();
    form->grdInvoices->SetSelected(RowOf(form, 6, PaidHeader), true);
    form->grdInvoices->SetCurrentRow(RowOf(form, 6, PaidHeader));
    form->actEditPayment->Execute();
    // The unapplied payment is edited by its line and the applied one by its whole entry.
    EXPECT_EQ(edited, (QStringList{QStringLiteral("-1/%1").arg(OpenLine), QStringLiteral("%1/-1").arg(PaidHeader)}));

    // In the order of the steps: Print for the payments, the receipt function for the same
    // payments, then Print for the invoice.
    EXPECT_EQ(printed, (QStringList{QStringLiteral("receipt %1|%2|0").arg(PaidHeader).arg(OpenLine),
                                    QStringLiteral("receipt %1|%2|1").arg(PaidHeader).arg(OpenLine),
                                    QStringLiteral("invoices 4401=2")}));
}

TEST_F(ClientAccountByInvoiceEndToEnd, AnotherIncidentStartsAfreshWithItsOwnTransferTargets)
{
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, DELETED) VALUES "
                               "(9303, 104, 'Left knee', 1, 'N')"));
    // Answers by incident: one target for 9303 and three for any other, so a list kept from the
    // previous incident would be noticed.
    Server.RegisterFunction(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("IncidentTransferParty"),
                            [](TKalmoraServer &, TKalmoraServer::TCall &call) {
                                TSOAReply r;
                                r.Value = VarToInt(call.Arg(0)) == 9303
                                              ? QStringLiteral("Client=-1")
                                              : QStringLiteral("Client=-1\r\nPrairie Mutual Insurance=241\r\nNext payor=x");
                                return r;
                            }, Server.FunctionAccess(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("IncidentTransferParty")));
    TForm *form = Open();
    ASSERT_TRUE(form);
    TCustomActionList *targets = form->ModuleActions(20080, nullptr);
    ASSERT_TRUE(targets);
    QStringList parties;
    for (TCustomAction *a : targets->List())
        parties << a->Caption() + QLatin1Char('=') + a->data().toString();
    // "x" is not a number, so the third target gets -1, the same value as the client.
    EXPECT_EQ(parties, (QStringList{"Client=-1", "Prairie Mutual Insurance=241", "Next payor=-1"}));
    // Targets are usable only with something flagged, and Enabled is brought up to date by Update
    // alone, hence the call before each reading.
    targets->Actions(1)->Update();
    EXPECT_FALSE(targets->Actions(1)->Enabled()) << "nothing flagged";
    form->grdInvoices->SetSelected(RowOf(form, 5, Invoice), true);
    targets->Actions(1)->Update();
    EXPECT_TRUE(targets->Actions(1)->Enabled());
    form->grdInvoices->SetExpanded(RowOf(form, 5, Invoice), true);

    // The other incident: no flags, nothing open, its own targets and rows.
    form->cbxIncidents->setCurrentIndex(form->cbxIncidents->findData(9303));
    // The signal is sent by hand, because setting the index in code does not count as a choice by
    // the user.
    emit form->cbxIncidents->activated(form->cbxIncidents->currentIndex());
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("IncidentID")).toInt(), 9303);
    EXPECT_TRUE(form->Module()->GetContexts(QStringLiteral("ExpandLevel0")).toString().isEmpty());
    EXPECT_EQ(form->FInvoiceSelections->Count(), 0);
    // The new incident has neither invoices nor unapplied money, so not even a group row is left.
    EXPECT_EQ(form->grdInvoices->RowCount(), 0);
    EXPECT_TRUE(Status.isEmpty());
    // The list is asked for again instead of being read through the earlier pointer, as changing
    // the incident gives the view new targets.
    EXPECT_EQ(form->ModuleActions(20080, nullptr)->Count(), 1);
}

TEST_F(ClientAccountByInvoiceEndToEnd, GoingBackToTheViewRestoresItsIncidentFilterAndOpenInvoices)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    // A filter and an open invoice are set, so that restoring them differs from opening the view
    // with its defaults.
    form->cbxOption->setCurrentIndex(form->cbxOption->findData(QStringLiteral("Y")));
    emit form->cbxOption->activated(form->cbxOption->currentIndex());
    form->grdInvoices->SetExpanded(RowOf(form, 5, Invoice), true);
    // Kept to check later that going back leads to this same module and not to a new one.
    TKCustomModule *view = form->Module();
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Emily, 1});
    ASSERT_NE(Manager->ActiveModule(), view);
    // The argument -1 goes one step back in the order in which the modules were shown.
    ASSERT_TRUE(Manager->ActiveModule()->GotoModule(-1));
    ASSERT_EQ(Manager->ActiveModule(), view);
    // The form is asked for again, so the checks do not rely on it having survived while another
    // module was active.
    form = Active();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->cbxIncidents->currentData().toInt(), Ankle);
    EXPECT_EQ(form->cbxOption->currentData().toString(), QStringLiteral("Y"));
    EXPECT_TRUE(form->grdInvoices->GetExpanded(RowOf(form, 5, Invoice)));
    // The open state alone would not be enough: the lines under the invoice have to be loaded
    // again too.
    EXPECT_GE(RowOf(form, 2, 6402), 0) << "its lines come back with it";
}

// "Produce Receipts..." on two flagged invoices opens the generic receipt,
// whose preview holds one receipt per invoice with what was paid on it.
TEST_F(ClientAccountByInvoiceEndToEnd, ProduceReceiptsPreviewsAReceiptForEachFlaggedInvoice)
{
    // The directory is removed when the test ends, so the PDF is read before that.
    QTemporaryDir dir;
    QString pdf;
    // Takes the place of the report output: the prepared pages are written to a PDF file. The path
    // is set only here, so an empty one later means that the preview never reached its output.
    const TSeamOverride output(KalmoraReportSeams::Output, std::function([&](TKalmoraReportDialog *ADialog, int) {
                                   TKPrintOptions options;
                                   options.OutputFileName = pdf = dir.filePath(QStringLiteral("receipts.pdf"));
                                   PrintReport(ADialog->PreparedPages(), options);
                               }));
    SecondInvoice(Emily, 2);
    TForm *form = Open();
    ASSERT_TRUE(form);
    for (const int invoice : {Invoice, 7302})
        form->grdInvoices->SetSelected(RowOf(form, 5, invoice), true);
    // As the Actions menu's "Produce Receipts..." calls the open view.
    QVariant answer;
    ASSERT_TRUE(CallPublishedMethod(form, QStringLiteral("ProduceReceipts"), {0}, answer));
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    module->Update(); // the dialog hears of its showing
    auto *receipt = module ? qobject_cast<TKalmoraGenericReceiptReportForm *>(module->Form()) : nullptr;
    ASSERT_TRUE(receipt);
    // In spite of its name this context holds invoice numbers, one per line; the second invoice
    // has the ID 7302 and appears as 1002.
    EXPECT_EQ(module->GetContexts(QStringLiteral("InvoiceIDs")).toString(), QStringLiteral("4401\r\n1002"));
    EXPECT_EQ(receipt->InvoiceList(), (QStringList{"4401", "1002"}));
    ASSERT_TRUE(receipt->actPreview->isEnabled());
    receipt->actPreview->trigger();
    ASSERT_FALSE(pdf.isEmpty());
    QProcess text;
    // Needs the pdftotext program on the machine; "-" as the output file sends the text to
    // standard output, where the test reads it.
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Also false if the program could not be started, so a machine without it stops here and not
    // at the text checks.
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(pages.contains(QStringLiteral("Invoice No. 4401"))) << pages.toStdString();
    EXPECT_TRUE(pages.contains(QStringLiteral("Invoice No. 1002"))) << pages.toStdString();
    EXPECT_TRUE(pages.contains(QStringLiteral("Dawson, Emily"))) << pages.toStdString();
    EXPECT_TRUE(pages.contains(QStringLiteral("110.00"))) << "paid on the first invoice";
}

// The desk payment that paid the first visit pays the third visit's invoice
// too. A biller flags it under the invoice shown second and opens the first
// invoice; the view brought up to date (as after a reprint or an edited
// payment) keeps the flag under the invoice chosen and the same open rows,
// and unapplying the flagged payments takes that invoice's line only.
TEST_F(ClientAccountByInvoiceEndToEnd, AFlagUnderTheSecondInvoiceOfAPaymentComesBackUnderIt)
{
    // A user with just two rights, so the test also shows that viewing and unapplying need no more
    // than these.
    const int biller = Server.AddUser(QStringLiteral("biller"), QStringLiteral("B1ller#2026"), QStringLiteral("Bo Biller"), 1);
    for (const int right : {10012, 20015})
        Server.SetPrivilege(biller, 1, right, 0x8000 | 1 | 2 | 4);
    // Signs in again in place of the admin of SetUp; what follows runs under the biller's rights.
    ASSERT_GT(Res->SignIn(QStringLiteral("biller"), QStringLiteral("B1ller#2026"), 1), 0);
    SecondInvoice(104, 1);
    // The second line of the desk payment's entry, on the service of the other invoice; the same
    // entry thus has a row under both invoices.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (ID, PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (9911, "
                               "%1, 6403, '10.00', 'N')")
                    .arg(PaidHeader));
    // Keeps the entry equal to the sum of its lines: 110.00 + 10.00 = 120.00.
    Server.Exec(QStringLiteral("UPDATE PAYMENT_HEADER SET AMOUNT = AMOUNT + 10 WHERE ID = %1").arg(PaidHeader));
    TForm *form = Open();
    ASSERT_TRUE(form);
    for (const int invoice : {Invoice, 7302})
        form->grdInvoices->SetExpanded(RowOf(form, 5, invoice), true);
    // The payment's rows, one under each invoice, and the flagged rows with the invoice above them.
    const auto paymentRows = [form, this] {
        // The two rows have the same kind and ID, so a lookup by these alone cannot tell them
        // apart; this gives the numbers of both.
        QList<int> rows;
        for (int r = 0; r < form->grdInvoices->RowCount(); ++r)
            if (const auto *t = form->TransactionOf(r); t && t->TransType == 6 && t->ID == PaidHeader)
                rows << r;
        return rows;
    };
    // Describes each flagged row together with the invoice above it, which is what distinguishes
    // the two payment rows; a row without a parent gets 0.
    const auto flagged = [form] {
        QStringList out;
        for (int r = 0; r < form->grdInvoices->RowCount(); ++r)
            if (const auto *t = form->TransactionOf(r); t && form->grdInvoices->GetRows(r)->Selected)
                out << QStringLiteral("%1:%2 under %3").arg(t->TransType).arg(t->ID).arg(t->Parent() ? t->Parent()->ID : 0);
        return out;
    };
    ASSERT_EQ(paymentRows().size(), 2);
    const int second = paymentRows().last();
    // Which invoice is shown second is read from the tree and not assumed, and the fee lines to
    // check are chosen from it further down.
    const int secondInvoice = form->TransactionOf(second)->Parent()->ID;
    form->grdInvoices->SetSelected(second, true);
    const QStringList chosenFlags = flagged();
    ASSERT_EQ(chosenFlags, QStringList{QStringLiteral("6:%1 under %2").arg(PaidHeader).arg(secondInvoice)});
    // All rows as they stand, so the comparison after the update also shows whether both invoices
    // are still open.
    const QStringList chosen = Rows(form);

    form->Module()->Update();
    EXPECT_EQ(Rows(form), chosen);
    EXPECT_EQ(flagged(), chosenFlags);

    // What the desk payment pays of a charge line.
    const auto paid = [this](int AFee) {
        // The amount is worked out by the ledger's own expression for payments applied to a line,
        // not by adding up rows in the test.
        return VarToCurrency(Stored(QStringLiteral("SELECT %1 FROM TRANSACTION_FEE F WHERE F.ID = %2")
                                        .arg(KalmoraPaymentLedger::LineAppliedSql(KalmoraPaymentLedger::TApplied::Payments))
                                        .arg(AFee)));
    };
    const int flaggedFee = secondInvoice == 7302 ? 6403 : 6401, otherFee = secondInvoice == 7302 ? 6401 : 6403;
    const Currency otherPaid = paid(otherFee);
    // Both lines have to be paid beforehand; otherwise a zero afterwards would prove nothing.
    ASSERT_GT(paid(flaggedFee), Currency());
    ASSERT_GT(otherPaid, Currency());
    Answers = {int(mrNo), int(mrYes)}; // the individual payments, confirmed
    form->actDeleteServices->Execute();
    EXPECT_EQ(paid(flaggedFee), Currency()) << "the flagged invoice's line is unapplied";
    EXPECT_EQ(paid(otherFee), otherPaid) << "the other invoice keeps its payment";
}
