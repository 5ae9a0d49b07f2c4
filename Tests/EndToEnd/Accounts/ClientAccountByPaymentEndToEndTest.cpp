// Emily Dawson's account by payment against the development server with its
// demo data (her cash payment of the evaluation, applied to it, and an
// overpaid co-payment of $35.50 not applied), opened from her record as a
// user would: the tree and its totals, the search, the flag rules over a
// reload, and deleting payments, applied amounts and reversals, each checked
// in the calls the screen makes and in the ledger.
#include "ClientEndToEnd.h"
#include "Accounts/KalmoraClientActivityByPaymentModule.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.User.h"
#include "Records/KalmoraClientDetailModule.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace ClientAccountByPaymentEndToEndLocal {

using TForm = TKalmoraClientActivityByPaymentModuleForm;
// The SQL in SetUp and AddPayment writes 104 and 304 out as literals, so a change to these
// constants has to be made there too.
constexpr int Emily = 104;
constexpr int Ankle = 304;

// Fixture for the account by payment screen. Tests act on the real form, then compare three
// records: Asked holds the questions put to the user, Calls the service calls, and Stored reads
// the ledger behind the screen's back.
class ClientAccountByPaymentEndToEnd : public TClientEndToEnd
{
protected:
    // Sign-in comes after the server start, the hooks after sign-in because they hang on Res and
    // Manager, and the id lookups last. The ids are looked up rather than fixed, so a test
    // compares against whatever the demo data was given.
    void SetUp() override
    {
        // The database lives in memory and is started for each test, so payments voided or
        // inserted by one test don't reach the next.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // A fatal failure inside SignIn only returns from SignIn; the macro makes it end SetUp as
        // well.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // Task dialogs are answered here instead of being shown. The trimmed content is kept as
        // the question, or the instruction when the content is blank, and Answer (yes unless a
        // test changes it) is returned.
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << (d.Content().trimmed().isEmpty() ? d.Instruction() : d.Content().trimmed());
            return Answer;
        };
        // The screen's calls are kept, then made.
        const auto call = Manager->OnModuleCallFunc;
        // The previous handler is captured by value before it is replaced. Calling
        // Manager->OnModuleCallFunc from inside the lambda would call the lambda itself without
        // end.
        Manager->OnModuleCallFunc = [this, call](TKModuleManager *M, TKCustomModule *C, const QString &AService,
                                                 const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            // Calls without a service name are passed on but not kept. Arguments are joined with
            // bars and empty ones keep their place, so the arguments 7, empty and -1 read
            // "(7||-1)".
            if (!AService.isEmpty())
                Calls << AFunc + QLatin1Char('(') + VarToStrList(Args).join(QLatin1Char('|')) + QLatin1Char(')');
            call(M, C, AService, AFunc, Args, Result);
        };
        // Only the latest status text is kept, so a test reads the status as it stands after its
        // last step.
        OnHostCall = [this](const QString &AFunc, const QVariantList &Args) {
            if (AFunc == QLatin1String("ShowStatus"))
                Status = VarToStr(Args.value(0));
        };
        // The applied line is found through the fee it pays, and its header through the line.
        PaidLine = Stored(QStringLiteral("SELECT ID FROM PAYMENT WHERE TRANSACTIONFEE_ID = 6401")).toInt();
        PaidHeader = Stored(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = %1").arg(PaidLine)).toInt();
        // A line without a fee is money not applied. The order by ID makes the pick the same on
        // every run.
        OpenLine = Stored(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID "
                                         "WHERE H.INCIDENT_ID = 304 AND P.TRANSACTIONFEE_ID IS NULL ORDER BY P.ID"))
                       .toInt();
        OpenHeader = Stored(QStringLiteral("SELECT PAYMENTHEADER_ID FROM PAYMENT WHERE ID = %1").arg(OpenLine)).toInt();
        RefundedHeader = Stored(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE DESCRIPTION = 'Card payment refunded'")).toInt();
        // A reversal is a payment header of its own that points back to the reversed one through
        // REVERSAL_OF.
        Refund = Stored(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE REVERSAL_OF = %1").arg(RefundedHeader)).toInt();
        Location = Res->User() ? Res->User()->LoginLocationID() : -1;
        // toInt() turns an empty lookup into 0, and a single 0 makes the whole product 0, so one
        // check covers all six ids.
        ASSERT_GT(PaidLine * PaidHeader * OpenLine * OpenHeader * RefundedHeader * Refund, 0) << "the demo account";
    }
    static QStringList VarToStrList(const QVariantList &Args)
    {
        QStringList texts;
        for (const QVariant &a : Args)
            texts << VarToStr(a);
        return texts;
    }

    // Opens the client record first and runs its action, which is expected to leave the account
    // screen as the active module. Returns null when either form is not the expected one, so
    // callers assert the result before using it.
    TForm *OpenFromRecord()
    {
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                            {Emily, 1});
        auto *record = Manager->ActiveModule()
                           ? qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form())
                           : nullptr;
        if (!record)
            return nullptr;
        record->actActivityByPayment->Execute();
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
    // "kind:ID" of every row, children indented.
    static QStringList Rows(TForm *F)
    {
        // Two blanks per level, so a line directly under a payment reads "  2:ID". Rows without a
        // transaction are left out. The kinds used in this file are 6 for a payment, 7 for a
        // write-off, 2 for an applied line, 8 for an unapplied one and 11 for a reversal.
        QStringList rows;
        for (int r = 0; r < F->grdPayments->RowCount(); ++r)
            if (const auto *t = F->TransactionOf(r))
                rows << QString(F->grdPayments->GetLevel(r) * 2, QLatin1Char(' ')) +
                            QStringLiteral("%1:%2").arg(t->TransType).arg(t->ID);
        return rows;
    }
    // Kind and ID are both needed, because headers and lines come from different tables and may
    // share a number. Row numbers shift when the tree reloads, so tests look the row up again each
    // time instead of keeping it. Returns -1 when there is no such row.
    static int RowOf(TForm *F, int AKind, int AID)
    {
        for (int r = 0; r < F->grdPayments->RowCount(); ++r)
            if (const auto *t = F->TransactionOf(r); t && t->TransType == AKind && t->ID == AID)
                return r;
        return -1;
    }
    static QString Shown(TForm *F, TKCustomColumn *AColumn, int ARow)
    {
        return F->grdPayments->GetCellDisplayText(AColumn->Index(), ARow);
    }
    // ASSERT_GE needs a function returning void. When the row is missing it records the failure
    // and leaves Flag only; the calling test goes on.
    void Flag(TForm *F, int AKind, int AID, bool AFlag = true)
    {
        const int row = RowOf(F, AKind, AID);
        ASSERT_GE(row, 0) << AKind << ":" << AID;
        F->grdPayments->SetSelected(row, AFlag);
    }
    // A cash payment of Emily's for the ankle, not applied; its header.
    int AddPayment(const char *ADescription, const char *AAmount)
    {
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                                   "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED) VALUES (104, 304, 104, 1, "
                                   "'2026-11-05', (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CASH'), ?, ?, 'N', 'N')"),
                    {QLatin1String(AAmount), QLatin1String(ADescription)});
        // The header just inserted has the highest ID, as nothing else adds headers between the
        // two statements.
        const int header = Stored(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
        // The line carries the full amount and no fee, which is what makes the payment an
        // unapplied one.
        Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, TRANSACTIONFEE_ID, AMOUNT, DELETED) VALUES (?, "
                                   "NULL, ?, 'N')"),
                    {header, QLatin1String(AAmount)});
        return header;
    }
    QVariant Stored(const QString &ASql) { return Server.Scalar(ASql); }
    // Reads the VOIDED flag, "Y" or "N", of a header; it does not void anything.
    QString Void(int AHeader) { return Stored(QStringLiteral("SELECT VOIDED FROM PAYMENT_HEADER WHERE ID = %1").arg(AHeader)).toString(); }
    // The calls of one function the screen made.
    QStringList CallsOf(const QString &AFunc) const
    {
        QStringList calls;
        // The opening bracket is part of the match, so asking for VoidPaymentHeader does not also
        // return the calls of VoidPaymentHeaders.
        for (const QString &c : Calls)
            if (c.startsWith(AFunc + QLatin1Char('(')))
                calls << c;
        return calls;
    }

    // The demo's card payment refunded the next day.
    QStringList RefundRows() const
    {
        return {QStringLiteral("6:%1").arg(RefundedHeader), QStringLiteral("  11:%1").arg(Refund)};
    }

    // Filled by SetUp; a header variable names a PAYMENT_HEADER row and a line variable a PAYMENT
    // row.
    int PaidLine = 0, PaidHeader = 0, OpenLine = 0, OpenHeader = 0, RefundedHeader = 0, Refund = 0, Location = -1;
    // Both lists grow through the whole test. A test with several deletions clears them in between
    // to see one step's questions and calls alone.
    QStringList Asked, Calls;
    int Answer = mrYes;
    QString Status;
};


TEST_F(ClientAccountByPaymentEndToEnd, TheDemoClientsPaymentsOpenFromHerRecordWithWhatTheyPaid)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("IncidentID")).toInt(), Ankle) << "her last incident";
    EXPECT_EQ(form->cbxIncidents->currentData().toInt(), Ankle);
    EXPECT_EQ(Rows(form), (QStringList{QStringLiteral("6:%1").arg(PaidHeader), QStringLiteral("  2:%1").arg(PaidLine),
                                       QStringLiteral("6:%1").arg(OpenHeader), QStringLiteral("  8:%1").arg(OpenLine)}
                           + RefundRows()));
    // The header shows what is left of the payment, so the $20.00 refund below it brings it to
    // $0.00.
    EXPECT_EQ(Shown(form, form->colPaid, RowOf(form, 6, RefundedHeader)), QStringLiteral("$0.00")) << "all handed back";
    EXPECT_EQ(Shown(form, form->colPaid, RowOf(form, 11, Refund)), QStringLiteral("($20.00)"));
    const int paid = RowOf(form, 2, PaidLine);
    EXPECT_EQ(Shown(form, form->colCode, paid), QStringLiteral("97161"));
    EXPECT_EQ(Shown(form, form->colCharged, paid), QStringLiteral("$110.00"));
    EXPECT_EQ(Shown(form, form->colPaid, paid), QStringLiteral("$110.00"));
    // A due amount of nothing is shown as an empty cell, not as "$0.00".
    EXPECT_EQ(Shown(form, form->colDue, paid), QString()) << "nothing is owed on it";
    EXPECT_EQ(Shown(form, form->colPaid, RowOf(form, 6, OpenHeader)), QStringLiteral("$35.50"));
    EXPECT_EQ(Shown(form, form->colChargedTo, RowOf(form, 6, OpenHeader)), QStringLiteral("Dawson, Emily"));
    // 3 payments, $145.50 kept; owed: $45.00 and $48.00 less the $35.50.
    EXPECT_EQ(form->colQuantity->Footer()->Caption(), QStringLiteral("3"));
    // $110.00 and $35.50, plus $0.00 for the refunded card payment. The footer adds up the
    // payments only; adding their lines as well would count the money twice.
    EXPECT_EQ(form->colPaid->Footer()->Caption(), QStringLiteral("$145.50"));
    EXPECT_EQ(form->colDue->Footer()->Caption(), QStringLiteral("$57.50"));
    EXPECT_EQ(Status, QStringLiteral("3 transaction(s)"));
    SaveShot(form, "client-account-by-payment", QSize(1000, 360));

    // The filter: her own payments are all of them, the payors' none.
    form->cbxOptions->setCurrentIndex(2);
    // Setting the index from code does not emit activated(), which Qt keeps for a choice made by
    // the user, so the test emits it itself.
    emit form->cbxOptions->activated(2);
    EXPECT_TRUE(Rows(form).isEmpty());
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("Options")).toInt(), 2);
    form->cbxOptions->setCurrentIndex(1);
    emit form->cbxOptions->activated(1);
    // Three payments with one child row each.
    EXPECT_EQ(Rows(form).size(), 6);
}

TEST_F(ClientAccountByPaymentEndToEnd, APaymentWithNothingLeftShowsZeroAndAWriteOffWithNothingShowsNothing)
{
    // The co-payment refunded: it holds nothing now, and the refund shows under it.
    Res->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("ReversePayment"),
                  {QString::number(OpenLine), QStringLiteral("2026-11-06"), -1, QStringLiteral("Refund"), QString(),
                   QString(), 1});
    // The refund's ID is not known beforehand, so it is found through the header it reverses.
    const int reversal = Stored(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE REVERSAL_OF = %1").arg(OpenHeader)).toInt();
    ASSERT_GT(reversal, 0);
    // A write-off differs from a payment by its method and by WRITE_OFF = 'Y'; with an amount of 0
    // it tests the empty cell below.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                               "PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION, WRITE_OFF, VOIDED) VALUES (104, 304, 104, 1, "
                               "'2026-11-07', (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'WO'), '0', 'Nothing "
                               "written off', 'Y', 'N')"));
    const int writeOff = Stored(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // The reversal takes the place of the unapplied line: row 8 of the co-payment is gone and row
    // 11 stands there instead.
    EXPECT_EQ(Rows(form), (QStringList{QStringLiteral("6:%1").arg(PaidHeader), QStringLiteral("  2:%1").arg(PaidLine),
                                       QStringLiteral("6:%1").arg(OpenHeader), QStringLiteral("  11:%1").arg(reversal)}
                           + RefundRows() + QStringList{QStringLiteral("7:%1").arg(writeOff)}));
    EXPECT_EQ(Shown(form, form->colPaid, RowOf(form, 6, OpenHeader)), QStringLiteral("$0.00"));
    EXPECT_EQ(Shown(form, form->colPaid, RowOf(form, 7, writeOff)), QString());
    EXPECT_EQ(Shown(form, form->colPaid, RowOf(form, 11, reversal)), QStringLiteral("($35.50)"));

    // One flagged reversal is voided without a question; the money is back.
    form->grdPayments->SetExpanded(RowOf(form, 6, OpenHeader), true);
    Flag(form, 11, reversal);
    // Drops the calls made while the screen opened, so that what is found afterwards comes from
    // the deletion.
    Calls.clear();
    form->actDeleteServices->Execute();
    EXPECT_TRUE(Asked.isEmpty()) << Asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(CallsOf(QStringLiteral("VoidReversePayment")), QStringList{QStringLiteral("VoidReversePayment(%1)").arg(reversal)});
    EXPECT_EQ(Void(reversal), QStringLiteral("Y"));
    // With the reversal voided, the same unapplied line is back under its payment, with its old
    // ID.
    EXPECT_EQ(Rows(form), (QStringList{QStringLiteral("6:%1").arg(PaidHeader), QStringLiteral("  2:%1").arg(PaidLine),
                                       QStringLiteral("6:%1").arg(OpenHeader), QStringLiteral("  8:%1").arg(OpenLine)}
                           + RefundRows() + QStringList{QStringLiteral("7:%1").arg(writeOff)}));
    EXPECT_EQ(Shown(form, form->colPaid, RowOf(form, 6, OpenHeader)), QStringLiteral("$35.50"));
}

TEST_F(ClientAccountByPaymentEndToEnd, DeletingVoidsFlaggedPaymentsThenUnappliesOtherPaymentsLines)
{
    // Inserted before the screen opens, so the first load already contains it.
    const int third = AddPayment("Card at the desk", "20.00");
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    const QString location = QString::number(Location);

    // One payment: "VoidPaymentHeader" after the question; it leaves the tree.
    Flag(form, 6, third);
    form->actDeleteServices->Execute();
    EXPECT_EQ(Asked, QStringList{QStringLiteral("Are you sure you want to delete the whole selected payment(s)?")});
    // Six arguments are sent: the header, an empty one, -1, two empty ones and the user's login
    // location. A changed order or a dropped empty argument would break this text.
    EXPECT_EQ(CallsOf(QStringLiteral("VoidPaymentHeader")),
              QStringList{QStringLiteral("VoidPaymentHeader(%1||-1|||%2)").arg(third).arg(location)});
    EXPECT_EQ(Void(third), QStringLiteral("Y"));
    EXPECT_EQ(RowOf(form, 6, third), -1) << "the voided payment left the reloaded tree";
    // The voided payment must also leave the selection, or a later deletion would still count it.
    EXPECT_EQ(form->FPaymentHeaderSelections->Count(), 0);

    // A payment and an applied line of another payment: the payment goes
    // whole, the line is unapplied after its own question.
    const int fourth = AddPayment("Cheque in the mail", "15.00");
    const int fifth = AddPayment("Second cheque", "5.00");
    // The two payments were written straight to the database, so the screen has no rows to flag
    // until it reloads.
    form->RefreshPayments();
    Asked.clear();
    Calls.clear();
    Flag(form, 6, fourth);
    Flag(form, 6, fifth);
    // The payment is opened before its line is flagged, as flags on lines depend on whether their
    // payment is open.
    form->grdPayments->SetExpanded(RowOf(form, 6, PaidHeader), true);
    Flag(form, 2, PaidLine);
    // Five payments are the three of the demo and the two new ones, the third being voided by now.
    // Three flags are two payments and one line.
    EXPECT_EQ(Status, QStringLiteral("5 transaction(s) (3 flagged)"));
    form->actDeleteServices->Execute();
    EXPECT_EQ(Asked, (QStringList{QStringLiteral("Are you sure you want to delete the whole selected payment(s)?"),
                                  QStringLiteral("Are you sure you want to unapply selected payment(s)?")}));
    // Several payments go in one call with their ids joined by a comma, through
    // VoidPaymentHeaders; a single one went through VoidPaymentHeader above.
    EXPECT_EQ(CallsOf(QStringLiteral("VoidPaymentHeaders")),
              QStringList{QStringLiteral("VoidPaymentHeaders(%1,%2||-1|||%3)").arg(fourth).arg(fifth).arg(location)});
    EXPECT_EQ(CallsOf(QStringLiteral("UnapplyPayments")), QStringList{QStringLiteral("UnapplyPayments(%1)").arg(PaidLine)});
    // The two flags are joined into one text, so "YY" means both are voided.
    EXPECT_EQ(Void(fourth) + Void(fifth), QStringLiteral("YY"));
    // Unapplying marks the line as deleted; the row stays in the table.
    EXPECT_EQ(Stored(QStringLiteral("SELECT DELETED FROM PAYMENT WHERE ID = %1").arg(PaidLine)).toString(), QStringLiteral("Y"));
    EXPECT_EQ(Shown(form, form->colPaid, RowOf(form, 6, PaidHeader)), QStringLiteral("$110.00"))
        << "the money stays with the payment, unapplied";
    EXPECT_EQ(RowOf(form, 2, PaidLine), -1);
}

TEST_F(ClientAccountByPaymentEndToEnd, FlagsOfChildrenSurviveAReloadOnlyUnderAnOpenOrFlaggedPayment)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    // "Flag all lines" flags the payments only.
    form->actSelectAllLines->Execute();
    EXPECT_EQ(form->FPaymentHeaderSelections->Count(), 3);
    // The other three selections are added up, so a flag in any one of them fails the check.
    EXPECT_EQ(form->FAppliedPaymentSelections->Count() + form->FUnappliedPaymentSelections->Count()
                  + form->FReversePaymentSelections->Count(),
              0);
    EXPECT_EQ(Status, QStringLiteral("3 transaction(s) (3 flagged)"));
    form->actDeselectAllLines->Execute();
    // A flagged payment takes its lines along; one of them cannot be unflagged on its own.
    form->grdPayments->SetExpanded(RowOf(form, 6, PaidHeader), true);
    Flag(form, 6, PaidHeader);
    // Only the payment was flagged here; its line was added to the applied selection by the form.
    EXPECT_EQ(form->FAppliedPaymentSelections->CommaText(), QString::number(PaidLine));
    // The attempt has to be without effect, since the line is still covered by its flagged
    // payment.
    Flag(form, 2, PaidLine, false);
    EXPECT_TRUE(form->grdPayments->GetSelected(RowOf(form, 2, PaidLine)));
    // Two flags are the payment and its one line. With all payments closed, the status above
    // counted the three payments alone.
    EXPECT_EQ(Status, QStringLiteral("3 transaction(s) (2 flagged)")) << "the line of an open payment counts";
    form->actDeselectAllLines->Execute();
    EXPECT_EQ(Status, QStringLiteral("3 transaction(s)"));

    // A flagged line of an open payment keeps its flag over a reload; closed, it loses it.
    Flag(form, 2, PaidLine);
    form->RefreshPayments();
    EXPECT_TRUE(form->grdPayments->GetSelected(RowOf(form, 2, PaidLine)));
    // The open payments are kept in the module's context as header ids, which is how a reload
    // knows what to open again.
    EXPECT_EQ(form->Module()->GetContexts(QStringLiteral("ExpandLevel0")).toString(), QString::number(PaidHeader));
    form->Module()->SetContexts(QStringLiteral("ExpandLevel0"), QString());
    // Emptying the context is not enough: the form holds its own copy of the open payments, and
    // Load reads it anew. The reload then treats the payment as closed and drops the flag of its
    // line.
    form->FExpandLevel0.Load(form->Module());
    form->RefreshPayments();
    EXPECT_EQ(form->FAppliedPaymentSelections->Count(), 0);
    EXPECT_FALSE(form->grdPayments->GetSelected(RowOf(form, 2, PaidLine)));
}

TEST_F(ClientAccountByPaymentEndToEnd, TheSearchAddsHitsUntilClearedAndCtrlDownWraps)
{
    TForm *form = OpenFromRecord();
    ASSERT_TRUE(form);
    form->edtDescription->setText(QStringLiteral("desk"));
    form->Search();
    EXPECT_EQ(form->lblFoundPayments->text(), QStringLiteral("There is 1 payment found."));
    EXPECT_FALSE(form->lblFoundPayments->isHidden());
    // The search also moves the current row to the hit.
    EXPECT_EQ(form->grdPayments->CurrentRow(), RowOf(form, 6, PaidHeader));
    // "pay" finds the co-payment and the card payment; the hits add up.
    form->edtDescription->setText(QStringLiteral(" pay "));
    form->Search();
    // One hit from "desk" and two from "pay" make three. The blanks around "pay" must be ignored,
    // or "payment" would not match.
    EXPECT_EQ(form->lblFoundPayments->text(), QStringLiteral("There are 3 payments found."));
    QTest::keyClick(form->grdPayments, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(form->grdPayments, Qt::Key_Down, Qt::ControlModifier);
    QTest::keyClick(form->grdPayments, Qt::Key_Down, Qt::ControlModifier);
    // Starting on the first of three hits, the three key presses go to the second, the third and
    // back to the first.
    EXPECT_EQ(form->grdPayments->CurrentRow(), RowOf(form, 6, PaidHeader)) << "wrapped to the first hit";
    QTest::keyClick(form->grdPayments, Qt::Key_Up, Qt::ControlModifier);
    // Going up from the first hit wraps the other way, to the last one, index 2 counted from 0.
    EXPECT_EQ(form->FSearchIndex, 2);
    // Nothing found: the label stays hidden.
    form->ClearSearch();
    form->edtDescription->setText(QStringLiteral("nothing like it"));
    form->Search();
    // The three earlier hits were cleared before this search; as hits add up, they would otherwise
    // still be found.
    EXPECT_TRUE(form->lblFoundPayments->isHidden());
}

} // namespace ClientAccountByPaymentEndToEndLocal
