// The client account by service against the development server, as a user
// goes: from the demo client's record "Activity by services" (F5) opens the
// account of her hip with its two services, the invoiced evaluation with her
// share paid and the unapplied rest of the cheque; two charge lines are
// flagged and paid with F12 and the view comes back with the payment and
// the dues reduced.
#include "../Records/ClientRecordEndToEnd.h"
#include "Accounts/KalmoraClientActivityByServiceModule.h"
#include "Billing/KalmoraSubmissionRemittanceHistoryDialogModule.h"
#include "DB.h"
#include "Finally.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "LocaleFormat.h"
#include "ModalSteps.h"
#include "Shell/KalmoraCommentDialog.h"

#include <QLabel>
#include "StringList.h"
#include "ListControls/OrbelComboBox.h"

#include <QApplication>
#include <QMap>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace ClientActivityByServiceEndToEndTestLocal {

// The queries and expected jump texts below write 112 and 310 out in full, so a change of either
// value has to be made there too.
constexpr int DemoClient = 112, DemoIncident = 310;

// Scans the rows the grid shows now and gives the first match, or -1 if there is none. The type is
// needed beside the ID because IDs repeat between tables: 300000 below is both a service (type 1)
// and a charge line (type 2). The tests also ask for 5 as invoice, 6 as payment on a charge line
// and 8 as unapplied payment. Opening or closing a service shifts the rows, so look a row up again
// rather than keep its number.
int RowOf(TKalmoraClientActivityByServiceModuleForm *F, int AType, int AID)
{
    // The null test skips a row that has no transaction behind it.
    for (int row = 0; row < F->grdTransactions->RowCount(); ++row)
        if (const TKalmoraTransaction *t = F->TransactionOf(row); t && t->TransType == AType && t->ID == AID)
            return row;
    return -1;
}

// Gives -1 when no transaction is found. None of the expected dues is negative, so a missing row
// fails the comparison instead of being read through a null pointer.
Currency DueOf(TKalmoraClientActivityByServiceModuleForm *F, int AType, int AID)
{
    const TKalmoraTransaction *t = F->TransactionOf(RowOf(F, AType, AID));
    return t ? t->Due : Currency(-1);
}


class ClientActivityByServiceEndToEnd : public TClientRecordEndToEnd
{
protected:
    // A test may replace the shared dialog hooks with lambdas that refer to its own local
    // variables. Putting a default set back here also covers a test that a failed ASSERT left
    // early, so no later test calls into variables that are gone.
    void TearDown() override
    {
        KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();
        TClientRecordEndToEnd::TearDown();
    }
};

// The steps build on each other: opening the services makes rows for their charge lines, the flags
// on those lines feed the payment, and the last totals count the payment in.
TEST_F(ClientActivityByServiceEndToEnd, TheDemoClientsAccountOpensFromHisRecordAndAPaymentReducesTheDues)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->actActivityByService);
    EXPECT_EQ(record->actActivityByService->shortcut(), QKeySequence(Qt::Key_F5));
    ASSERT_TRUE(record->actActivityByService->Execute());
    // The action leaves the account view as the active module, so the view is fetched from the
    // manager and not from the record.
    TKCustomModule *module = Manager->ActiveModule();
    ASSERT_TRUE(module);
    EXPECT_EQ(module->ClassType()->ModuleName(), QStringLiteral("M_0_3"));
    auto *f = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(module->Form());
    ASSERT_TRUE(f);
    f->show();
    QCoreApplication::processEvents();

    EXPECT_EQ(module->GetContexts(QStringLiteral("IncidentID")).toInt(), DemoIncident) << "the client's last incident";
    EXPECT_EQ(f->ContactType(), QStringLiteral("PT"));
    ASSERT_GE(RowOf(f, 1, 5301), 0);
    ASSERT_GE(RowOf(f, 1, 5302), 0);
    // The evaluation was charged at 110.00, made up of 22.00 for her and 88.00 for the insurer.
    // With 22.00 paid, 88.00 stays due.
    EXPECT_EQ(DueOf(f, 1, 5301), Currency::Parse(QStringLiteral("88.00"))) << "her $22.00 paid by the cheque";
    EXPECT_EQ(DueOf(f, 1, 5302), Currency::Parse(QStringLiteral("45.00")));
    // Looks up the IDs of payments and invoices on the server, as this test knows those rows only
    // by what they belong to or by their number.
    const auto id = [this](const char *ASql) { return Server.Scalar(QString::fromLatin1(ASql)).toInt(); };
    // A payment row without a TRANSACTIONFEE_ID is money not yet put to a charge line. The query
    // expects one such row for the client, since a single value is read.
    const int unapplied = id("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                             "H.CLIENT_ID = 112 AND P.TRANSACTIONFEE_ID IS NULL");
    ASSERT_GE(RowOf(f, 8, unapplied), 0) << "the cheque's unapplied $28.00";
    EXPECT_TRUE(f->HasOverpayments());
    // The footer adds up both services: 110.00 for the evaluation and 45.00 for the other make
    // 155.00.
    EXPECT_EQ(f->colCharged->Footer()->Caption(), LocaleFormat::FormatMoney(Currency(155), 2));

    // The evaluation: the two shares, the cheque and both invoices.
    f->grdTransactions->SetExpanded(RowOf(f, 1, 5301), true);
    EXPECT_GE(RowOf(f, 2, 6301), 0);
    EXPECT_GE(RowOf(f, 2, 6302), 0);
    EXPECT_GE(RowOf(f, 6, id("SELECT ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6302")), 0);
    // The grid knows an invoice by its ID, not by its number, so the number is turned into the ID
    // first.
    EXPECT_GE(RowOf(f, 5, id("SELECT ID FROM INVOICE WHERE INVOICE_NO = 95301")), 0);
    EXPECT_GE(RowOf(f, 5, id("SELECT ID FROM INVOICE WHERE INVOICE_NO = 95302")), 0);
    f->grdTransactions->SetExpanded(RowOf(f, 1, 5302), true);
    f->resize(1200, 420);
    SaveShot(f, "55-client-activity-by-service");

    // Two charge lines of two services flagged: F12 takes the multi-service
    // payment; $25.00 on each line is posted to the payment ledger.
    f->SelectionClick(RowOf(f, 2, 6301));
    // 6301 belongs to service 5301 and 6303 to service 5302, so the payment has to span two
    // services.
    f->SelectionClick(RowOf(f, 2, 6303));
    QStringList offered;
    // Stands in for the payment dialog. The action hands over the flagged rows, and the hook
    // answers through the references: the payment's details in APayment and the share of each line
    // in that line's Applied.
    KalmoraActivitiesDialogs().ApplyByIncident = [&](QObject *, TStrings *ARows, int AIncident, int AClient, int &,
                                                     TKalmoraPayment &APayment, TKalmoraPayment &, QDateTime &,
                                                     QString &) {
        EXPECT_EQ(AIncident, DemoIncident);
        EXPECT_EQ(AClient, DemoClient);
        APayment.TypeID = 1;
        APayment.Date = QDate(2026, 12, 5);
        // The amount equals the sum of the shares set below, 2 x 25.00.
        APayment.Amount = Currency(50);
        APayment.Description = QStringLiteral("Visa");
        for (int i = 0; i < ARows->Count(); ++i) {
            offered << ARows->Strings(i);
            // Each string is a charge line's ID and the object beside it is the transaction
            // itself, so writing Applied here reaches the row the action will post. The share is
            // given as text, as if typed in.
            static_cast<TKalmoraTransaction *>(ARows->Objects(i))->Applied = QStringLiteral("25.00");
        }
        // True accepts the payment; the reduced dues checked after Execute depend on it.
        return true;
    };
    ASSERT_TRUE(f->actPayment->Execute());
    // The comparison includes the order, so the lines must be offered as 6301 and then 6303, with
    // no others.
    EXPECT_EQ(offered, (QStringList{QStringLiteral("6301"), QStringLiteral("6303")}));
    EXPECT_EQ(DueOf(f, 1, 5301), Currency::Parse(QStringLiteral("63.00")));
    EXPECT_EQ(DueOf(f, 1, 5302), Currency::Parse(QStringLiteral("20.00")));
    EXPECT_TRUE(f->Flagged(RowOf(f, 2, 6301))) << "a payment keeps the flags for the reload";
    // $72.00 applied and the cheque's $28.00 still unapplied.
    EXPECT_EQ(f->colPaid->Footer()->Caption(), LocaleFormat::FormatMoney(Currency(100), 2));
    // The hook refers to the local list of offered rows, so it is dropped as soon as the payment
    // is done.
    KalmoraActivitiesDialogs() = TKalmoraActivitiesDialogs();

    // The evaluation flagged: the label splits its money between her and her insurer.
    f->SelectionClick(RowOf(f, 1, 5301));
    EXPECT_EQ(f->lblTotalCharges->text(),
              QStringLiteral("Client charged: $22.00, $0.00 unpaid. Insurer(s) charged: $88.00, $63.00 unpaid."));
    SaveShot(f, "56-client-activity-by-service-flagged");
}

// A service another user deleted meanwhile: the server deletes nothing,
// answers 0, and the screen says so. The administrator holds the right to
// delete services (20011); the demo's front desk role does not.
// A service row opens and closes by a click on its "+" as a user clicks it,
// its charge lines loaded when it first opens.
TEST_F(ClientActivityByServiceEndToEnd, AClickOnAServicesPlusOpensAndClosesIt)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->actActivityByService->Execute());
    auto *f = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(f);
    f->resize(1200, 420);
    f->show();
    QApplication::setActiveWindow(f->window());
    QCoreApplication::processEvents();
    const int row = RowOf(f, 1, 5301);
    ASSERT_GE(row, 0);
    // The service must start closed, or the first click would close it and the checks below would
    // be the wrong way round.
    ASSERT_FALSE(f->grdTransactions->GetExpanded(row));
    // Works out the middle of the box afresh for each click, from where the service's row is at
    // that moment. The point is in the coordinates of the viewport, which is why the clicks go
    // there and not to the grid.
    const auto plus = [&] {
        const QRect cell = f->grdTransactions->GetCellRect(f->colTreeNode->Index(), RowOf(f, 1, 5301));
        return f->colTreeNode->GetTreeBoxRect(cell, 0).center();
    };
    QTest::mouseClick(f->grdTransactions->viewport(), Qt::LeftButton, Qt::NoModifier, plus());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f->grdTransactions->GetExpanded(RowOf(f, 1, 5301)));
    EXPECT_GE(RowOf(f, 2, 6301), 0) << "its charge lines";
    QTest::mouseClick(f->grdTransactions->viewport(), Qt::LeftButton, Qt::NoModifier, plus());
    QCoreApplication::processEvents();
    EXPECT_FALSE(f->grdTransactions->GetExpanded(RowOf(f, 1, 5301)));
}

TEST_F(ClientActivityByServiceEndToEnd, DeletingAServiceAnotherUserDeletedSaysNothingWasChanged)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->actActivityByService->Execute());
    auto *f = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(f);
    // The charge lines are loaded while they still exist on the server, so the view goes on
    // holding a service that is deleted behind its back.
    f->grdTransactions->SetExpanded(RowOf(f, 1, 5302), true);
    ASSERT_GE(RowOf(f, 2, 6303), 0);
    f->SelectionClick(RowOf(f, 1, 5302));
    // The charge lines refer to the service by TRANSACTION_ID, so they are deleted before it.
    Server.Exec(QStringLiteral("DELETE FROM TRANSACTION_FEE WHERE TRANSACTION_ID = 5302"));
    Server.Exec(QStringLiteral("DELETE FROM SERVICE_TRANSACTION WHERE ID = 5302"));
    ASSERT_TRUE(f->actDeleteServices->Execute()) << "the right to delete is held";
    // The whole list is compared: this one message must have been shown and no other.
    EXPECT_EQ(Res->Shown, QStringList{QStringLiteral("Nothing was changed.|")});
    Res->Shown.clear();
}


// A comment on a service is saved with its attachment flag and shows on the
// row at once; one on the unapplied payment is saved without the flag.
TEST_F(ClientActivityByServiceEndToEnd, CommentsOnAServiceAndAnUnappliedPaymentAreSaved)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->actActivityByService->Execute());
    auto *f = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(f);
    const int unapplied = Server
                              .Scalar(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON "
                                                     "H.ID = P.PAYMENTHEADER_ID WHERE H.CLIENT_ID = 112 AND "
                                                     "P.TRANSACTIONFEE_ID IS NULL"))
                              .toInt();
    // Attachment serves twice: it tells whether the dialog should offer the check box at all, and
    // what to set it to when it does.
    struct TCase
    {
        int Kind, ID;
        const char *Title, *Comment;
        bool Attachment;
    } cases[] = {{1, 5301, "Write comments for Service: ", "Send the referral with the claim", true},
                 {8, unapplied, "Write comments for Overpayment on ", "Keep for the next visit", false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Comment);
        const int row = RowOf(f, c.Kind, c.ID);
        ASSERT_GE(row, 0);
        f->grdTransactions->SetCurrentRow(row);
        // The action's enabled state depends on the current row, so it is refreshed after the row
        // is chosen and before it is read.
        f->actComments->Update();
        ASSERT_TRUE(f->actComments->Enabled());
        QString title;
        bool attachmentShown = false;
        // The steps are set up before Execute because they have to run while the dialog is open.
        // The title and the check box's visibility are copied out here, since they describe the
        // dialog only while it is on screen.
        WhenShown<TKalmoraCommentDialogForm>([&](TKalmoraCommentDialogForm *d) {
            title = d->lblTitle->text();
            attachmentShown = d->chkAttachmentIncluded->isVisible();
            d->edtComments->setPlainText(QString::fromLatin1(c.Comment));
            if (attachmentShown)
                d->chkAttachmentIncluded->setChecked(c.Attachment);
            d->btnOK->click();
        });
        f->actComments->Execute();
        EXPECT_TRUE(title.startsWith(QLatin1String(c.Title))) << title.toStdString();
        EXPECT_EQ(attachmentShown, c.Attachment);
        // The row number from before the dialog is used again, so this also expects the row to
        // stay where it was.
        EXPECT_EQ(f->TransactionOf(row)->Comments, QString::fromLatin1(c.Comment));
    }
    // Joining the two columns lets one value check both. A NULL in either makes the whole result
    // NULL, so a missing flag fails here too.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMMENTS || '|' || ATTACHMENT_INCLUDED FROM SERVICE_TRANSACTION "
                                           "WHERE ID = 5301"))
                  .toString(),
              QStringLiteral("Send the referral with the claim|Y"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMMENTS FROM PAYMENT WHERE ID = %1").arg(unapplied)).toString(),
              QStringLiteral("Keep for the next visit"));
}

// The demo's Grace Sutton: her exercise of 2026-12-07 went to Summit Ridge
// Health on a 5010 claim and came back paid. "Submission & Remittance
// History ..." on the charge line shows both; a charge line never claimed
// shows two empty grids.
TEST_F(ClientActivityByServiceEndToEnd, TheHistoryOfAChargeLineShowsItsClaimAndItsRemittance)
{
    // Checks the starting point first: Currency() is zero, so the invoice must have no balance
    // left before the history is looked at.
    EXPECT_EQ(Currency::Parse(Server.Scalar(QStringLiteral("SELECT BALANCE FROM INVOICE WHERE INVOICE_NO = 3000 AND "
                                                           "CLIENT_ID = 3000")).toString()),
              Currency())
        << "paid and written off by the remittance";
    // Her own part of the service, never claimed.
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (300001, "
                               "300000, 3000, '5.00', 'Y')"));
    TKalmoraClientDetailModuleForm *record = OpenRecord(3000, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->actActivityByService->Execute());
    auto *f = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(f);
    f->grdTransactions->SetExpanded(RowOf(f, 1, 300000), true);
    // Both lines belong to service 300000. The second was inserted before the record was opened,
    // so it is there when the service loads its charge lines.
    ASSERT_GE(RowOf(f, 2, 300000), 0);
    ASSERT_GE(RowOf(f, 2, 300001), 0);

    struct TShown
    {
        QStringList Headers, Submissions, Remittances;
        int Fee = 0;
    };
    // Turns each row into one text by reading the named fields from the data, whatever the grid's
    // columns show. A remittance row becomes "V3000P275S300000|36|1|Y": reference, amount, code
    // and applied.
    const auto rows = [](TKDBGrid *AGrid, const QStringList &AFields) {
        QStringList lines;
        for (int row = 0; row < AGrid->RowCount(); ++row) {
            QStringList values;
            for (const QString &field : AFields)
                values << AGrid->FieldByName(field, row);
            lines << values.join(QLatin1Char('|'));
        }
        return lines;
    };
    // Opens the history for one charge line and returns what it showed. The hook reads the dialog
    // and closes it during Execute, so the copy is complete when Execute returns.
    const auto history = [&](int AFee) {
        TShown shown;
        Manager->OnShowModule = [&](TKModuleManager *, TKCustomModule *AModule, TModalResult &) {
            auto *d = qobject_cast<TKalmoraSubmissionRemittanceHistoryDialogModuleForm *>(AModule->Form());
            // A failed ASSERT leaves only this hook, not the test. The copy then stays empty with
            // Fee at 0, and the checks on Fee below fail as well.
            ASSERT_TRUE(d) << "the history dialog opens";
            // The charge line is read from the dialog's own context, which proves that the current
            // row was passed on.
            shown.Fee = AModule->GetContexts(QStringLiteral("TransactionFeeID")).toInt();
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Submission & Remittance History"));
            for (const char *name : {"colSubmissionReference", "colPayeeNumber", "colPractitionerNumber"})
                shown.Headers << d->grdSubmission->GetColumnByName(QLatin1String(name))->Header()->Caption();
            shown.Submissions = rows(d->grdSubmission, {QStringLiteral("REFERENCE_NO"), QStringLiteral("AMOUNT"),
                                                         QStringLiteral("PAYEE_NUMBER"), QStringLiteral("PRACTITIONER_NUMBER"),
                                                         QStringLiteral("CLAIM_NUMBER")});
            shown.Remittances = rows(d->grdRemittance, {QStringLiteral("REFERENCE_NO"), QStringLiteral("AMOUNT"),
                                                         QStringLiteral("CODE"), QStringLiteral("APPLIED")});
            if (shown.Fee == 300000)
                SaveShot(d, "submission-remittance-history");
            AModule->Close();
        };
        f->grdTransactions->SetCurrentRow(RowOf(f, 2, AFee));
        f->actHistory->Update();
        EXPECT_TRUE(f->actHistory->Enabled());
        f->actHistory->Execute();
        // The hook writes to a local variable of this call, so it must be gone before the call
        // returns.
        Manager->OnShowModule = nullptr;
        return shown;
    };

    const TShown claimed = history(300000);
    EXPECT_EQ(claimed.Fee, 300000);
    EXPECT_EQ(claimed.Headers, (QStringList{QStringLiteral("Unique ID"), QStringLiteral("Payor ID"), QStringLiteral("Member ID")}));
    // The claim was sent for 45 and the remittance below carries 36; the same reference on both
    // ties them together.
    EXPECT_EQ(claimed.Submissions, QStringList{QStringLiteral("V3000P275S300000|45|SRH01|SRH3000|3000")});
    EXPECT_EQ(claimed.Remittances, QStringList{QStringLiteral("V3000P275S300000|36|1|Y")});

    const TShown never = history(300001);
    EXPECT_EQ(never.Fee, 300001);
    EXPECT_TRUE(never.Submissions.isEmpty());
    EXPECT_TRUE(never.Remittances.isEmpty());
}

// The jumps to the client's other screens open them for the client and
// incident shown: the schedule on today, the appointment search at the
// signed-in user's location; Enter opens the client's record. The menu
// shows them without pictures.
TEST_F(ClientActivityByServiceEndToEnd, TheJumpsOpenTheClientsOtherScreensForTheIncidentShown)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->actActivityByService->Execute());
    auto *f = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(f && f->LoginUser());
    f->show();
    QCoreApplication::processEvents();
    // The screen asked for is noted with the contexts a case names, and not opened.
    QStringList names;
    QString opened;
    // Runs when a jump is about to change the module. It writes down the target's name and then
    // the contexts listed in names at that moment, such as "M_0_2 ClientID=112 IncidentID=310".
    Manager->OnChanging = [&](TKModuleManager *, TKCustomModule *, TKCustomModule *ATarget, bool &AAllow) {
        opened = ATarget->ClassType()->ModuleName();
        for (const QString &name : names)
            opened += QLatin1Char(' ') + name + QLatin1Char('=') + ATarget->GetContexts(name).toString();
        // Refusing the change keeps this account view active, so each jump starts from the same
        // screen.
        AAllow = false;
    };
    // Clears the hook on every way out, a failed ASSERT included. It is declared after names and
    // opened, so it runs before these are destroyed.
    const TFinally stop([this] { Manager->OnChanging = nullptr; });
    // Today at midnight is put through QVariant because the hook turns the context into text the
    // same way; both sides then have the same format.
    const QString today = QVariant(QDateTime(QDate::currentDate(), QTime())).toString();
    const QString location = QString::number(f->LoginUser()->LoginLocationID());
    using A = TKalmoraClientJumpActions;
    const struct TCase
    {
        // A pointer to member lets the table name an action before there is an object. It is
        // applied to the form below, which works because the form's class derives from the one
        // that declares the actions.
        TCustomAction *A::*Action;
        // Both the expected text and the list of contexts to read. It is split at spaces, so no
        // value in it may contain one.
        QString Opened;
    } cases[] = {
        {&A::actActivityByInvoice, QStringLiteral("M_0_2 ClientID=112 IncidentID=310")},
        {&A::actActivityByPayment, QStringLiteral("M_0_4 ClientID=112 IncidentID=310")},
        {&A::actActivityByGoal, QStringLiteral("M_X_C ClientID=112 IncidentID=310")},
        {&A::actClientContactLogs, QStringLiteral("M_0_X ContactID=112")},
        {&A::actClientSchedule,
         QStringLiteral("M_A_3 ClientID=112 LocationID=0 IncidentID=310 ResourceID=-1 CurrentDate=") + today},
        {&A::actSearchAppointment, QStringLiteral("M_0_H LocationID=%1 ClientID=112 IncidentID=-1 "
                                                  "TreatmentPlanScheduleID=-1 WaitingListID=-1 NoAvailableTimes=false")
                                       .arg(location)},
        {&A::actClientAccountSummary, QStringLiteral("M_X_1 ClientID=112 IncidentID=-1")},
        {&A::actDischargeClient, QStringLiteral("M_X_2 ClientID=112 IncidentID=310")},
    };
    for (const TCase &c : cases) {
        TCustomAction *action = f->*c.Action;
        ASSERT_TRUE(action);
        SCOPED_TRACE(action->objectName().toStdString());
        EXPECT_EQ(action->ImageIndex(), -1);
        names.clear();
        // From "M_0_2 ClientID=112 IncidentID=310" the module name is dropped and the part before
        // each equals sign kept, giving ClientID and IncidentID.
        for (const QString &context : c.Opened.split(QLatin1Char(' ')).mid(1))
            names << context.section(QLatin1Char('='), 0, 0);
        // Emptied first, so that a jump that opens nothing cannot pass on the text of the one
        // before.
        opened.clear();
        EXPECT_TRUE(action->Execute());
        EXPECT_EQ(opened, c.Opened);
    }
    names = QStringList{QStringLiteral("ClientID")};
    opened.clear();
    f->grdTransactions->setFocus();
    QTest::keyClick(f->grdTransactions, Qt::Key_Return);
    EXPECT_EQ(opened, QStringLiteral("M_0_1 ClientID=112"));

    // A jump that waits for a positive client opens nothing without one and
    // its screen once there is one.
    int client = 0;
    const QString type = QStringLiteral("CL");
    TKalmoraClientJumpActions actions;
    // These jumps take their client and incidents from functions instead of the form. The client
    // function reads the local variable at each call, so one object can be tried with several
    // clients.
    const TKalmoraClientJumps waiting{*f, actions, [&] { return client; }, [] { return 310; }, [] { return 310; },
                                      [](int) { return true; }, type};
    names = QStringList{QStringLiteral("ClientID")};
    for (const auto jump : {TKalmoraClientJump::Payments, TKalmoraClientJump::ProgressNotes,
                            TKalmoraClientJump::SearchAppointments}) {
        SCOPED_TRACE(static_cast<int>(jump));
        // Zero and a negative number are both tried, as the rule asks for a positive client and
        // not just for one other than zero.
        for (const int none : {0, -1}) {
            client = none;
            opened.clear();
            waiting.Row(jump, "", "", false, true).Run();
            EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
        }
        client = DemoClient;
        waiting.Row(jump, "", "", false, true).Run();
        // Only the client is checked, because the three jumps lead to different screens.
        EXPECT_TRUE(opened.contains(QStringLiteral("ClientID=112"))) << opened.toStdString();
    }
}

// A discharged incident in the incident chooser loses its marks and keeps a
// note of them, which draws it grey; an open one is drawn as usual.
TEST_F(ClientActivityByServiceEndToEnd, ADischargedIncidentIsGreyInTheChooser)
{
    // The incident is added before the record is opened, so that the chooser finds it when it
    // fills its list.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, CONTACT_DATE, DESCRIPTION, DISCHARGE_DATE, DELETED) "
                               "VALUES (?, '2025-01-02', 'Old sprain', '2025-03-01', 'N')"),
                {DemoClient});
    const int closed = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT WHERE DESCRIPTION = 'Old sprain'")).toInt();
    TKalmoraClientDetailModuleForm *record = OpenRecord(DemoClient, false);
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->actActivityByService->Execute());
    auto *f = qobject_cast<TKalmoraClientActivityByServiceModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(f);
    TStrings *items = f->cbxIncidents->Items();
    QMap<int, bool> grey;
    for (int i = 0; i < items->Count(); ++i) {
        EXPECT_FALSE(items->Strings(i).contains(QLatin1String("{*"))) << items->Strings(i).toStdString();
        // An item's value is the incident's ID, and the object beside it is the note that makes it
        // grey; an item without an object counts as open.
        grey.insert(items->ValueFromIndex(i).toInt(), items->Objects(i) != nullptr);
    }
    // Both incidents must be in the list before their colour is tested. QMap gives false for a
    // missing key, so an absent demo incident would otherwise pass as not grey.
    ASSERT_TRUE(grey.contains(closed));
    ASSERT_TRUE(grey.contains(DemoIncident));
    EXPECT_TRUE(grey.value(closed));
    EXPECT_FALSE(grey.value(DemoIncident));
}

} // namespace ClientActivityByServiceEndToEndTestLocal
