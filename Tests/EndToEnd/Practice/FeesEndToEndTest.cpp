// Fees and recurring charges against the development server with its demo
// data: the monthly brace rental is posted to the cent through the 80 % rule
// of its incident, one batch per charge, and nothing is posted twice; a
// package charge is priced by the package, never by its rows' own rates.
#include "ListControls/OrbelComboBox.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Practice/KalmoraFeeDetailModule.h"
#include "Pages/OrbelPageControl.h"
#include "Practice/KalmoraFeeListModule.h"
#include "Practice/KalmoraFeePackageDetailModule.h"
#include "Practice/KalmoraRecurringChargeListModule.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QCoreApplication>
#include <QDate>
#include <QHash>
#include <QAbstractButton>
#include <QRadioButton>
#include <QToolBar>
#include <QTableWidget>
#include <memory>
#include <cstdlib>
#include <QApplication>
#include <QTest>
#include <QFocusEvent>
#include <gtest/gtest.h>

namespace FeesEndToEndLocal {

// Each test gets a server of its own and a signed-in client, and reaches the screens through the
// module manager. The helpers read the tables straight from the server by SQL, so a check on what
// was posted does not rest on what a screen shows. DueRows is the exception: it asks through the
// client's own query.
class FeesEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        // The database lives in memory, so what a test inserts, updates or deletes is gone with
        // the server and cannot reach another test.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The demo rules cover this year; the tests must not depend on the date.
        Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET RULE_COVERAGEFROM = NULL, RULE_COVERAGETO = NULL"));
        // A fatal failure inside SignIn ends just SignIn itself; the macro passes it on, so that
        // the set-up does not go on without a session.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // Continue/Cancel questions are kept and continued.
        Res->TaskDialogRunner = [this, answer = Res->TaskDialogRunner](TKTaskDialog &d) {
            // The button decides: a dialog that offers "Continue" is noted and answered with its
            // first button, another one goes to the runner that was there before.
            if (d.CustomButtons()->IndexOf(QStringLiteral("Continue")) >= 0) {
                Questions << d.Content();
                return TaskDialogFirstButtonID;
            }
            // The old runner was copied into the capture before the assignment replaced it, so
            // this call reaches the old one and does not call itself again.
            return answer(d);
        };
    }
    // The contents of the Continue dialogs in the order they were asked; the size tells how often
    // the user was asked.
    QStringList Questions;

    // Shows a module by its name and hands back its form. AParams and AArgs are parallel: the
    // value at a position belongs to the name at the same position. The result is null when no
    // module is active or when its form is of another class, so callers assert it before use.
    template <class TForm>
    TForm *Open(const QString &AName, const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        Manager->ShowModule(AName, AParams, AArgs);
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }

    // Finds the charge by its incident and takes a single value, so a test must keep to one charge
    // per incident: the demo has one on 301, and the tests put theirs on 302. With no charge the
    // result is 0.
    int Charge(int AIncident)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM RECURRING_CHARGE WHERE INCIDENT_ID = ?"), {AIncident}).toInt();
    }
    // Gives the split of a batch as text, each fee as party:amount with a space between, for
    // example "251:77.88 101:19.47", so one comparison covers parties and amounts together.
    QString Fees(int ABatch)
    {
        return Server
            .Scalar(QStringLiteral("SELECT GROUP_CONCAT(F.PARTY_ID || ':' || F.AMOUNT, ' ') FROM TRANSACTION_FEE F JOIN "
                                   "SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE T.BATCH_ID = ? ORDER BY F.ID"),
                    {ABatch})
            .toString();
    }
    // The value stays a QVariant so that two readings can be compared as they are, also when the
    // charge has no date yet.
    QVariant LastCharged(int ACharge)
    {
        return Server.Scalar(QStringLiteral("SELECT LAST_CHARGED_DATE FROM RECURRING_CHARGE WHERE ID = ?"), {ACharge});
    }
    // The rows the next run would post for the charge.
    int DueRows(int ACharge)
    {
        // The server decides what is due, by the same rules a run would meet. The data set belongs
        // to the caller and is freed here; -1 stands for no data set at all, so a failed query
        // cannot pass for "nothing due".
        std::unique_ptr<TDataSet> due(Res->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("RECURRINGCHARGE"),
                                                     {QStringLiteral("RecurringChargeID"), QStringLiteral("CheckModifiers")},
                                                     {ACharge, QStringLiteral("Y")}));
        return due ? due->RecordCount() : -1;
    }
    // Reads the counter batch numbers are drawn from, not the number of stored batches. It also
    // moves when a batch is taken and nothing is posted in it, which is what the tests need to
    // tell apart.
    int Batches()
    {
        return Server.Scalar(QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_BATCH'")).toInt();
    }
};

} // namespace FeesEndToEndLocal

using FeesEndToEnd = FeesEndToEndLocal::FeesEndToEnd;

// Two runs over the same selection. The first posts both charges and moves their dates; the second
// finds nothing due, because of those dates, and must leave the batch counter and the services as
// they are.
TEST_F(FeesEndToEnd, TheDemoRentalIsPostedToTheCentOncePerPeriodOneBatchPerCharge)
{
    // A second charge on another incident with an 80 % payor.
    Server.Exec(QStringLiteral("INSERT INTO RECURRING_CHARGE (INCIDENT_ID, FEE_ID, PROVIDER_ID, RATE, DAY_OF_MONTH, "
                               "PERIOD_IN_MONTH, HOLD, DELETED) SELECT 302, ID, 222, 10, 15, 1, 'N', 'N' FROM FEE WHERE "
                               "CODE = 'BRACE-RENT'"));
    // The list is opened after the insert, so that both charges can be among its rows.
    auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
    ASSERT_TRUE(list);
    ASSERT_GE(list->grdList->RowCount(), 2);
    // An action's enabled state is worked out in Update. It is called by hand before the state is
    // read, here and after each change of the selection, since no idle loop runs in between.
    list->actProcess->Update();
    EXPECT_FALSE(list->actProcess->isEnabled()); // nothing flagged
    list->actSelectAll->Execute();
    list->actProcess->Update();
    ASSERT_TRUE(list->actProcess->isEnabled());
    // The run asks before it posts; the runner from SetUp answers with Continue, so the call does
    // not wait for a user.
    list->ProcessSelected();
    SaveShot(list, "30-recurring-charges", {1100, 720});
    // The module pane at 1366: the grid scrolls sideways and every cell
    // shows whole; a fee reads as the fee lookup names it, code and name.
    ASSERT_NO_FATAL_FAILURE(ExpectWholeCells(list, {1100, 720}, list->grdList));
    // The cell itself holds the raw field value; the column turns it into code and name, so the
    // text is asked of the column.
    EXPECT_EQ(list->colFee->GetDisplayText(0, list->grdList->Cells(list->colFee->Index(), 0)),
              QStringLiteral("BRACE-RENT - Knee brace rental (monthly)"));
    // One question for two charges: the user is asked once for the run, not once for each charge.
    ASSERT_EQ(Questions.size(), 1);
    EXPECT_TRUE(Questions.first().contains(QLatin1String("during the current period.\r\n\r\nAre you sure to continue")));

    const int rental = Charge(301), other = Charge(302);
    // The service is found by its incident alone. That is enough because each of the two incidents
    // has a single service, as the count of 2 at the end confirms.
    const int rentalBatch =
        Server.Scalar(QStringLiteral("SELECT BATCH_ID FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 301")).toInt();
    const int otherBatch =
        Server.Scalar(QStringLiteral("SELECT BATCH_ID FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 302")).toInt();
    // A missing service reads as batch 0. Both must be above 0 first, or the inequality below
    // could hold with one of them not posted.
    EXPECT_GT(rentalBatch, 0);
    EXPECT_GT(otherBatch, 0);
    EXPECT_NE(rentalBatch, otherBatch);
    // $97.35 at 80 %: the payor $77.88, the client the rest.
    EXPECT_EQ(Fees(rentalBatch), QStringLiteral("251:77.88 101:19.47"));
    // The shares must add up to the whole charge: 77.88 + 19.47 = 97.35, or 9735 cents. Comparing
    // whole cents shows a cent lost or gained by rounding.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SUM(F.AMOUNT) * 100 FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION "
                                           "T ON T.ID = F.TRANSACTION_ID WHERE T.BATCH_ID = ?"),
                            {rentalBatch})
                  .toInt(),
              9735);
    // The service itself carries the full amount for one unit; the 80 % split shows in its fees
    // alone.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT AMOUNT || '/' || UNITS FROM SERVICE_TRANSACTION "
                                           "WHERE BATCH_ID = ?"),
                            {rentalBatch})
                  .toString(),
              QStringLiteral("97.35/1"));
    const QDate today = QDate::currentDate();
    // The date stored is the charge's own day in the current month, not the day of the run. The
    // rental falls on the 1st and the added charge, with DAY_OF_MONTH 15, on the 15th, whatever
    // day the test runs.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LAST_CHARGED_DATE FROM RECURRING_CHARGE WHERE ID = ?"), {rental}).toDate(),
              QDate(today.year(), today.month(), 1));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LAST_CHARGED_DATE FROM RECURRING_CHARGE WHERE ID = ?"), {other}).toDate(),
              QDate(today.year(), today.month(), 15));

    // Nothing is due any more: no batch, no commit, nothing posted.
    const int batches = Batches();
    // The same charges are flagged again on purpose: it is their new dates, not an empty
    // selection, that must keep the second run from posting.
    list->actSelectAll->Execute();
    list->ProcessSelected();
    // An unchanged counter shows that the run did not even draw a batch number.
    EXPECT_EQ(Batches(), batches);
    // Still the two services of the first run, one for each incident.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID IN (301, 302)")).toInt(),
              2);
}

// A refused charge differs from one that is not due: it is due, so a batch is taken for it, but no
// row gets through the rules. It must be reported and stay due, or the month's rental would be
// lost unnoticed.
TEST_F(FeesEndToEnd, AChargeWhoseRowsAreAllRefusedCommitsItsBatchAndIsOfferedAgainWithItsDate)
{
    // An incident without any billing rule: the rules refuse every row.
    Server.Exec(QStringLiteral("DELETE FROM BILLING_RULE WHERE INCIDENT_ID = 301"));
    auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
    ASSERT_TRUE(list);
    const int batches = Batches();
    const QVariant before = LastCharged(Charge(301));
    // ProcessCharges takes the IDs directly and returns what became of the run, so the test can
    // see the skipped charges without reading a message.
    const TKalmoraRecurringChargeRun run = list->ProcessCharges({QString::number(Charge(301))});
    // A refused charge is a skipped one and does not break off the run.
    EXPECT_FALSE(run.Stopped);
    ASSERT_EQ(run.Skipped.size(), 1);
    EXPECT_TRUE(run.Skipped.first().contains(QLatin1String("Knee brace rental"))) << run.Skipped.first().toStdString();
    EXPECT_GT(Batches(), batches); // one batch taken
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 301")).toInt(), 0);
    // Had the date moved on, the charge would count as charged for this period and would not be
    // offered again.
    EXPECT_EQ(LastCharged(Charge(301)), before);
    // One row due again shows the same from the server's side.
    EXPECT_EQ(DueRows(Charge(301)), 1);
}

// Here the failure comes from the posting call itself, not from the rules. Each refusal is told to
// the user, and the charges after it still get their turn.
TEST_F(FeesEndToEnd, AServiceTheServerRefusesIsToldAndTheRunGoesOn)
{
    Server.Exec(QStringLiteral("INSERT INTO RECURRING_CHARGE (INCIDENT_ID, FEE_ID, PROVIDER_ID, RATE, DAY_OF_MONTH, "
                               "PERIOD_IN_MONTH, HOLD, DELETED) SELECT 302, ID, 222, 10, 1, 1, 'N', 'N' FROM FEE WHERE "
                               "CODE = 'BRACE-RENT'"));
    // The server refuses every service, as it does one it may not post.
    int asked = 0;
    // Registering under the same service and function name puts this answer in place of the real
    // one. The access of the real function is read and handed on, so the call passes the same
    // rights check and the refusal comes from the answer.
    Server.RegisterFunction(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateTransaction"),
                            [&asked](TKalmoraServer &, TKalmoraServer::TCall &) {
                                // Counts the postings that reach the server. The counter is a
                                // local captured by reference, so the function may be called just
                                // as long as this test's body runs.
                                ++asked;
                                TSOAReply reply;
                                // A created service would be answered with its ID; 0 says that
                                // there is none, and the client must take it as a failure.
                                reply.Value = 0;
                                return reply;
                            }, Server.FunctionAccess(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateTransaction")));
    auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
    ASSERT_TRUE(list);
    // The order matters: with two charges in the run, the second call can happen just when the
    // first refusal did not end it.
    const int first = Charge(302), second = Charge(301);
    const QVariant before = LastCharged(first);
    const TKalmoraRecurringChargeRun run = list->ProcessCharges({QString::number(first), QString::number(second)});
    EXPECT_FALSE(run.Stopped);
    EXPECT_EQ(asked, 2); // the second charge was still tried
    // One message for each refused charge, not one for the whole run.
    ASSERT_EQ(Res->Shown.size(), 2);
    for (const QString &shown : Res->Shown) {
        // The text shown is kept with a "|" between the heading and the body, so a single prefix
        // covers both.
        EXPECT_TRUE(shown.startsWith(QLatin1String("Failed to create service charge.|Billing provider is missing")))
            << shown.toStdString();
        // The message names the fee, so that the user knows which charge was meant.
        EXPECT_TRUE(shown.contains(QLatin1String("the service fee (Knee brace rental"))) << shown.toStdString();
    }
    // These messages were expected and are checked, so they are taken off the list and none is
    // left over from this test.
    Res->Shown.clear();
    // Nothing posted: both keep their dates and are offered again.
    EXPECT_EQ(LastCharged(first), before);
    // Each charge is still due with its one row, so the next run offers both again.
    EXPECT_EQ(DueRows(first), 1);
    EXPECT_EQ(DueRows(second), 1);
}

// The grid must ask the host for the notes when it gets the focus, without a change of row. The
// focus therefore starts in the name edit and then moves to the grid, and calls made before that
// move are thrown away.
TEST_F(FeesEndToEnd, TheGridTakingTheFocusShowsTheNotesOfItsRow)
{
    auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
    ASSERT_TRUE(list);
    ASSERT_GE(list->grdList->RowCount(), 1);
    QList<QVariantList> notes;
    // Notes are shown by the host, so the request can be caught here; other host calls are let go
    // unrecorded.
    OnHostCall = [&notes](const QString &AFunc, const QVariantList &Args) {
        if (AFunc == QLatin1String("ShowNotes"))
            notes << Args;
    };
    list->show();
    // Qt gives keyboard focus just within the active window, and offscreen no window system
    // activates one.
    QApplication::setActiveWindow(list->window());
    // The focus has to be elsewhere first; a grid that already has it would get no focus event
    // from setFocus.
    list->edtName->setFocus();
    QApplication::processEvents();
    list->UserSettings()->SetShowNotesInListView(true);
    list->Module()->SetContexts(QStringLiteral("ContextID"), 1);
    // Showing the form, the setting and the context may already have asked for notes. After
    // clearing, what is counted comes from the focus alone.
    notes.clear();
    list->grdList->setFocus();
    QApplication::processEvents();
    // Exactly one request: none would leave the notes of another client standing, two would load
    // them twice.
    ASSERT_EQ(notes.size(), 1);
    // The first argument is the client of the current row, not the ID of the charge.
    EXPECT_EQ(notes.first().value(0).toInt(),
              list->grdList->FieldByName(QStringLiteral("CLIENT_ID"), list->grdList->CurrentRow()).toInt());
    // The handler holds a reference to the local list above. It is taken off before that list
    // goes, so a later host call cannot write into it.
    OnHostCall = nullptr;
}

TEST_F(FeesEndToEnd, TheGridShowsTheRateAsMoneyAndThePeriodInMonths)
{
    auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
    ASSERT_TRUE(list);
    int row = -1;
    // The rental's row is looked up by its ID, so the test does not depend on the order of the
    // grid. Without a match row stays -1 and the assertion below ends the test.
    for (int r = 0; r < list->grdList->RowCount(); ++r)
        if (list->grdList->FieldByName(QStringLiteral("ID"), r).toInt() == Charge(301))
            row = r;
    ASSERT_GE(row, 0);
    QHash<QString, QString> shown;
    for (int i = 0; i < list->grdList->Columns()->Count(); ++i) {
        // Columns without a field behind them fail the cast and are left out; they have no field
        // name to be kept under.
        auto *column = qobject_cast<TKDBCustomColumn *>(list->grdList->Columns()->GetItem(i));
        if (column)
            shown.insert(column->FieldName(),
                         column->GetDisplayText(row, list->grdList->FieldByName(column->FieldName(), row)));
    }
    // Both texts come from the columns' display formats: the stored 97.35 reads as "$97.35", and
    // the stored period 1 as "Every 1 Month(s)".
    EXPECT_EQ(shown.value(QStringLiteral("RATE")), QStringLiteral("$97.35"));
    EXPECT_EQ(shown.value(QStringLiteral("PERIOD_IN_MONTH")), QStringLiteral("Every 1 Month(s)"));
}

// Three prices compete here: 999 on the items, 500 on the charge and the prices the package works
// out. The first two are set so far from the expected amounts that either would show at once.
TEST_F(FeesEndToEnd, APackageChargeIsPricedByThePackageNotByItsRowsOwnRates)
{
    // The package's items carry rates of their own that must not be asked for.
    Server.Exec(QStringLiteral("UPDATE FEE_PACKAGE SET RATE = 999 WHERE PACKAGE_ID = (SELECT ID FROM FEE WHERE CODE = "
                               "'PKG-NM')"));
    // The charge is on incident 302, which keeps the lookup by incident unique beside the demo
    // rental on 301.
    Server.Exec(QStringLiteral("INSERT INTO RECURRING_CHARGE (INCIDENT_ID, FEE_ID, PROVIDER_ID, RATE, DAY_OF_MONTH, "
                               "PERIOD_IN_MONTH, HOLD, DELETED) SELECT 302, ID, 222, 500, 1, 1, 'N', 'N' FROM FEE WHERE "
                               "CODE = 'PKG-NM'"));
    auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
    ASSERT_TRUE(list);
    const TKalmoraRecurringChargeRun run = list->ProcessCharges({QString::number(Charge(302))});
    // On a failure the reasons of the skipped charges are printed, since the list itself would
    // just say that it is not empty.
    EXPECT_TRUE(run.Skipped.isEmpty()) << run.Skipped.join(QLatin1Char('\n')).toStdString();
    // Re-education: $32 a unit; ultrasound: $18.50 per 15 minutes for 15 minutes.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(AMOUNT, ' ') FROM (SELECT AMOUNT FROM SERVICE_TRANSACTION "
                                           "WHERE INCIDENT_ID = 302 ORDER BY GROUP_INDEX)"))
                  .toString(),
              QStringLiteral("18.5 32"));
    // Two services but one distinct batch: the package is one charge, and one charge means one
    // batch.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT BATCH_ID) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = "
                                           "302"))
                  .toInt(),
              1);
}

// ---------------------------------------------------------------------------
// The fee record screen.

namespace FeesEndToEndLocal {

// Adds a record of the calls the screens make, so that a test can check what was sent and not just
// what ended up stored. The calls still reach the server and are answered by it.
class FeeRecordEndToEnd : public FeesEndToEnd
{
protected:
    // Server calls of the screens by function: the argument lists.
    QHash<QString, QList<QVariantList>> Calls;

    void SetUp() override
    {
        // The base set-up comes first, so the record starts after the sign-in.
        FeesEndToEnd::SetUp();
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            // Noted before the call is made, so a call that fails on the server is in the record
            // as well.
            Calls[AFunc] << Args;
            // A call without a service name has no server function behind it: it is recorded, and
            // Result is left as it came. The others must be passed on here, or the screens would
            // get no answers.
            if (!AService.isEmpty())
                Result = Res->CallFunc(AService, AFunc, Args);
        };
    }
    // The tests name fees by code and leave the IDs to the demo data. An unknown code gives 0.
    int Fee(const char *ACode)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
    }
    // AFeeID -1 opens a fee that is not saved yet. APage goes along as the page to start on: the
    // payor rate tests pass 2, and the provider types are opened with 4. The result is null when
    // the screen did not come up.
    TKalmoraFeeDetailModuleForm *OpenFee(int AFeeID, int APage = 1)
    {
        return Open<TKalmoraFeeDetailModuleForm>(QStringLiteral("M_0_7"),
                                                 {QStringLiteral("FeeID"), QStringLiteral("LocationID"),
                                                  QStringLiteral("ActivePage")},
                                                 {AFeeID, -1, APage});
    }
    // The fee shown in the work space beside the side bar on a 1366x768 screen.
    TKalmoraFeeDetailModuleForm *OpenOnALaptop(int AFeeID)
    {
        TKalmoraFeeDetailModuleForm *fee = OpenFee(AFeeID);
        if (fee) {
            // This leaves 1166 by 648 pixels for the form. Showing it and letting the events run
            // has the layout done before a test measures positions and widths.
            fee->resize(1366 - 200, 768 - 120);
            fee->show();
            QCoreApplication::processEvents();
        }
        return fee;
    }
    // Flattens the controls into one list: for each position its rate, followed by its extension
    // if it has one. The list is therefore longer than the number of positions, and a test can
    // compare the whole state at once.
    static QList<bool> Enabled(const TKalmoraRateControls &AControls)
    {
        QList<bool> out;
        for (int i = 0; i < AControls.Rates.size(); ++i) {
            out << AControls.Rates[i]->isEnabled();
            // A position without an extension holds a null pointer and adds no entry.
            if (AControls.Extensions[i])
                out << AControls.Extensions[i]->isEnabled();
        }
        return out;
    }
};

} // namespace FeesEndToEndLocal

using FeeRecordEndToEnd = FeesEndToEndLocal::FeeRecordEndToEnd;

TEST_F(FeeRecordEndToEnd, TheRateTypeEnablesItsEditsAndASavedFeeNeedsOne)
{
    // The demo gives this fee rate type 9. The group is read and set by the type's ID as text,
    // which is not the position of the button.
    auto *fee = OpenFee(Fee("97035"));
    ASSERT_TRUE(fee);
    SaveShot(fee, "32-fee-record", {1100, 720});
    EXPECT_EQ(fee->Rate.Group->AsValue(), QStringLiteral("9"));
    // Per items: only its rate and its count.
    fee->Rate.Group->SetAsValue(QStringLiteral("7"));
    // Read in pairs as Enabled builds them: the first rate is off, then the second rate and its
    // extension are on, and the rest is off.
    EXPECT_EQ(Enabled(fee->Rate), (QList<bool>{false, true, true, false, false, false, false, false, false}));
    // With the choice taken away no type can rule an edit out, so all nine are enabled. The state
    // is refreshed by an explicit call here, as the selection is cleared by index and not by
    // value.
    fee->Rate.Group->SetItemIndex(-1);
    fee->UpdateRateControls();
    EXPECT_EQ(Enabled(fee->Rate), QList<bool>(9, true));

    // A typed default quantity empties the default visits, and the reverse.
    fee->edtVisits->ChangeValue(QStringLiteral("1"));
    // The two exclude each other, and the last one typed wins: visits 1 gives way to quantity 2,
    // and that gives way to visits 3. This is why the row saved below has visits 3 and no
    // quantity.
    fee->edtQuantity->ChangeValue(QStringLiteral("2"));
    EXPECT_TRUE(fee->edtVisits->AsValue().isEmpty());
    fee->edtVisits->ChangeValue(QStringLiteral("3"));
    EXPECT_TRUE(fee->edtQuantity->AsValue().isEmpty());

    // Without a rate type the saved fee cannot be left.
    EXPECT_FALSE(fee->CheckDataIntegrity());
    EXPECT_EQ(fee->LastHint(), QStringLiteral("Please select a fee rate."));
    // Changing is asked before the module is left and answers false to keep the user there. It
    // runs the same check, so without a rate type nothing is saved.
    EXPECT_FALSE(fee->Changing(Manager->ActiveModule(), nullptr));
    fee->Rate.Group->SetAsValue(QStringLiteral("8"));
    // With a type chosen, leaving is allowed and stores the fee on the way; the test makes no
    // separate call to save.
    ASSERT_TRUE(fee->Changing(Manager->ActiveModule(), nullptr));
    // In SQL a NULL makes the whole joined text NULL, so the quantity is replaced by "-". The
    // expected "8/3/-" reads as type 8, 3 visits and no quantity.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT EXTENSIONTYPE_ID || '/' || VISITS || '/' || COALESCE(QUANTITY, '-') "
                                           "FROM FEE WHERE CODE = '97035'"))
                  .toString(),
              QStringLiteral("8/3/-"));
}

// On a laptop's screen the Fee page draws every caption whole, beside its box.
TEST_F(FeeRecordEndToEnd, TheFeePageDrawsItsCaptionsWhole)
{
    auto *fee = OpenOnALaptop(Fee("97035"));
    ASSERT_TRUE(fee);
    // The labels are collected by their class, at any depth of the page, so a caption added later
    // is measured too.
    const QList<TKControlLabel *> labels = fee->tshGeneral->findChildren<TKControlLabel *>();
    ASSERT_FALSE(labels.isEmpty());
    for (const TKControlLabel *label : labels) {
        // Visibility is asked relative to the form: a label that the screen hides has no room
        // reserved and would fail for nothing.
        if (!label->isVisibleTo(fee))
            continue;
        SCOPED_TRACE(label->Caption().toStdString());
        // The room needed is measured with the label's own font and on the text as drawn, not on
        // the raw caption.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->DisplayText()));
        // The box is the control the label leads to. A label without one is checked for its width
        // alone.
        if (const QWidget *box = label->FocusControl()) {
            // Both rectangles are in the coordinates of their parent, so the comparison means
            // something for a label and a box that share one.
            EXPECT_FALSE(label->geometry().intersects(box->geometry()));
        }
    }
}

TEST_F(FeeRecordEndToEnd, EachRateRadioStandsBesideItsRateAndEachRateShowsItsPlaces)
{
    auto *fee = OpenOnALaptop(Fee("97035"));
    ASSERT_TRUE(fee);
    const TKalmoraRateControls &rate = fee->Rate;
    // The radios and the rates are paired by index, so there must be as many of one as of the
    // other before the loop runs.
    ASSERT_EQ(rate.Group->ButtonCount(), rate.Rates.size());
    QWidget *box = rate.Group->parentWidget();
    for (int i = 0; i < rate.Rates.size(); ++i) {
        SCOPED_TRACE(i);
        const QWidget *radio = rate.Group->GetButtons(i);
        // The radio sits inside the group, one level deeper than the rate edits, so its centre is
        // mapped to the group's parent before the two heights are compared.
        const int radioMiddle = radio->mapTo(box, radio->rect().center()).y();
        const int rateMiddle = rate.Rates[i]->geometry().center().y();
        // Two pixels are allowed, since the centres of controls with different heights round
        // differently.
        EXPECT_LE(std::abs(radioMiddle - rateMiddle), 2);
        const QString text = rate.Rates[i]->FormatDisplayText(rate.Rates[i]->AsValue());
        EXPECT_TRUE(text.startsWith(u'$')) << text.toStdString();
        // A four-place rate shows all four places, a two-place one two.
        EXPECT_EQ(text.size() - text.lastIndexOf(u'.') - 1, rate.Rates[i]->Precision()) << text.toStdString();
    }
}

TEST_F(FeeRecordEndToEnd, ChargeTaxesAreSentOnePerCellAfterASave)
{
    // Only the demo's sales tax and this one: the office demo's taxes would add columns.
    Server.Exec(QStringLiteral("DELETE FROM TAX WHERE CODE <> 'ST'"));
    Server.Exec(QStringLiteral("INSERT INTO TAX (CODE, DESCRIPTION, COUNTRY_ID) VALUES ('GST', 'Goods tax', 2)"));
    const int fee = Fee("E0730");
    auto *form = OpenFee(fee);
    ASSERT_TRUE(form);
    // One row for each office and one column for each tax, after a first column that holds no tax:
    // two taxes make three columns.
    ASSERT_EQ(form->grdTaxes->rowCount(), 2);
    ASSERT_EQ(form->grdTaxes->columnCount(), 3);
    form->ToggleTaxCell(0, 1);
    // Switched on and off again, the cell looks as it did at the start but has been touched. It
    // must be sent as "N", while a cell left alone is sent empty.
    form->ToggleTaxCell(1, 2);
    form->ToggleTaxCell(1, 2);
    // What loading the screen called is dropped, so that just the calls of the save are counted.
    Calls.clear();
    ASSERT_TRUE(form->ApplyChanges());
    QStringList cells;
    // The fourth argument of the call is the cell's flag.
    for (const QVariantList &args : Calls.value(QStringLiteral("UpdateFeeTax")))
        cells << args.value(3).toString();
    // The cells go out row by row: (0,1) set is "Y", (0,2) and (1,1) untouched are empty, and
    // (1,2) toggled twice is "N".
    EXPECT_EQ(cells, (QStringList{QStringLiteral("Y"), QString(), QString(), QStringLiteral("N")}));
    // Of the four calls just the "Y" leaves a row; empty and "N" store none.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FEE_TAX WHERE FEE_ID = ?"), {fee}).toInt(), 1);

    // A stored tax the country does not know ends the loading; what was set stays.
    Server.Exec(QStringLiteral("INSERT INTO FEE_TAX (FEE_ID, LOCATION_ID, TAX_ID) VALUES (?, 2, 999)"), {fee});
    // Tax 999 is not in the TAX table, so it has no column to go to. The load throws, and the cell
    // set before must still read "Y".
    EXPECT_ANY_THROW(form->LoadChargeTaxes(-1));
    EXPECT_EQ(form->TaxCell(0, 1), QStringLiteral("Y"));

    // A country without taxes: no columns, no rows, no calls.
    Server.Exec(QStringLiteral("UPDATE TAX SET COUNTRY_ID = 1"));
    // The stray tax 999 is still stored, yet this load goes through: without taxes the grid has no
    // cells to fill.
    form->LoadChargeTaxes(-1);
    EXPECT_EQ(form->grdTaxes->columnCount(), 1);
    EXPECT_EQ(form->grdTaxes->rowCount(), 0);
    Calls.clear();
    ASSERT_TRUE(form->ApplyChanges());
    // The save itself succeeds with an empty grid; there is just nothing to send for the taxes.
    EXPECT_TRUE(Calls.value(QStringLiteral("UpdateFeeTax")).isEmpty());
}

TEST_F(FeeRecordEndToEnd, APayorRateIsOnePerPayorAndStartsAsTheFeesRule)
{
    auto *fee = OpenFee(Fee("97112"), 2);
    ASSERT_TRUE(fee);
    fee->pgcDetails->SetActivePage(fee->tshPayorRates);
    SaveShot(fee, "33-fee-payor-rates", {1100, 720});
    // The demo fee has one payor rate, that of payor 251. The counts and refusals below build on
    // it.
    ASSERT_EQ(fee->grdPayorRates->RowCount(), 1);
    // The four default-modifier lists offer every live modifier of the practice.
    const int modifiers =
        Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM MODIFIER WHERE COALESCE(DELETED, 'N') <> 'Y'")).toInt();
    ASSERT_GT(modifiers, 0);
    ASSERT_EQ(fee->cbxModifiers.size(), 4);
    // std::as_const keeps the loop from detaching the shared Qt list.
    for (TKComboBox *m : std::as_const(fee->cbxModifiers))
        EXPECT_EQ(m->Items()->Count(), modifiers);
    EXPECT_FALSE(fee->CanChoosePayor(251)); // has its rate already
    EXPECT_TRUE(fee->CanChoosePayor(252));
    fee->actNewPayorRate->Update();
    ASSERT_TRUE(fee->actNewPayorRate->isEnabled());
    fee->actNewPayorRate->Execute();
    ASSERT_EQ(fee->grdPayorRates->RowCount(), 2);
    const int row = fee->grdPayorRates->CurrentRow();
    // The new row is prefilled from the fee: allowed, with the fee's rate type 10 and its rate of
    // 32.
    EXPECT_EQ(fee->grdPayorRates->FieldByName(QStringLiteral("FEE_ALLOWED"), row), QStringLiteral("Y"));
    EXPECT_EQ(fee->grdPayorRates->FieldByName(QStringLiteral("EXTENSIONTYPE_ID"), row), QStringLiteral("10"));
    // Compared as money, since the same rate may be written as "32" or "32.00".
    EXPECT_EQ(Currency::Parse(fee->grdPayorRates->FieldByName(QStringLiteral("RATE"), row)), Currency(32));
    // The same rule at the moment of taking a payor over: 251 is refused because it has a rate,
    // while 252 is free.
    EXPECT_FALSE(fee->AcceptPayor(251));
    EXPECT_TRUE(fee->AcceptPayor(252));
    // AcceptPayor says whether the payor may be used; the test writes the field itself, and does
    // so before the save.
    fee->grdPayorRates->ApplyChange(QStringLiteral("PAYOR_ID"), row, QStringLiteral("252"));
    // The rate per subsequent unit belongs to the per-unit type only.
    fee->UpdatePayorRateControls();
    // isHidden tells the state of the edit itself and holds even when the form around it is not on
    // the screen.
    EXPECT_FALSE(fee->edtRatePerSubsequentUnit->isHidden());
    fee->PayorRate.Group->SetAsValue(QStringLiteral("6"));
    EXPECT_TRUE(fee->edtRatePerSubsequentUnit->isHidden());
    ASSERT_TRUE(fee->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYOR_RATE WHERE FEE_ID = ? AND PAYOR_ID = 252"),
                            {Fee("97112")})
                  .toInt(),
              1);

    // The flag actions and a click in the flag column keep the rates' flags.
    ASSERT_EQ(fee->grdPayorRates->RowCount(), 2);
    fee->actFlagAllPayorRates->Update();
    ASSERT_TRUE(fee->actFlagAllPayorRates->isEnabled());
    fee->actFlagAllPayorRates->Execute();
    // The counts from here on: flagging all gives 2, unflagging row 1 gives 1, a click on row 1
    // flags it again for 2, and a click on row 0 unflags that one for 1.
    EXPECT_EQ(fee->PayorSelection()->Count(), 2);
    fee->grdPayorRates->SetCurrentRow(1);
    fee->actUnflagPayorRate->Execute();
    EXPECT_EQ(fee->PayorSelection()->Count(), 1);
    // The arguments after the sender are column and row; column 0 is the one with the flags, and a
    // click there toggles.
    fee->grdPayorRates->OnCellClick(nullptr, 0, 1);
    EXPECT_EQ(fee->PayorSelection()->Count(), 2);
    fee->grdPayorRates->OnCellClick(nullptr, 0, 0);
    EXPECT_EQ(fee->PayorSelection()->Count(), 1);
    // The click also makes its row the current one, as a click in another column would.
    EXPECT_EQ(fee->grdPayorRates->CurrentRow(), 0);
    fee->actUnflagAllPayorRates->Execute();
    EXPECT_EQ(fee->PayorSelection()->Count(), 0);

    // On a fee not saved yet nothing of the tab can be done.
    auto *fresh = OpenFee(-1, 2);
    ASSERT_TRUE(fresh);
    for (TCustomAction *a : {fresh->actNewPayorRate, fresh->actDeletePayorRates, fresh->actFlagPayorRate,
                             fresh->actFlagAllPayorRates, fresh->actNewProviderType}) {
        a->Update();
        EXPECT_FALSE(a->isEnabled()) << a->Caption().toStdString();
    }
}

// A new payor rate starts at the fee's stored rate, not at one typed and not
// yet saved; the rate grid taking the focus shows its current row again.
TEST_F(FeeRecordEndToEnd, ANewPayorRateTakesTheStoredRateAndTheGridsFocusShowsItsRow)
{
    auto *fee = OpenFee(Fee("97112"), 2);
    ASSERT_TRUE(fee);
    fee->pgcDetails->SetActivePage(fee->tshPayorRates);
    ASSERT_EQ(fee->grdPayorRates->RowCount(), 1);
    // Position 4 belongs to rate type 10, the type of this fee.
    fee->Rate.Rates[4]->ChangeValue(QStringLiteral("99"));
    // The typed 99 must have reached the form's data for the test to mean anything: otherwise the
    // 32 below would prove nothing about which of the two is taken.
    ASSERT_EQ(VarToCurrency(fee->dsFee->ValueByName(QStringLiteral("RATE"))), Currency(99)) << "typed, not saved";
    fee->actNewPayorRate->Update();
    ASSERT_TRUE(fee->actNewPayorRate->Execute());
    const int row = fee->grdPayorRates->CurrentRow();
    EXPECT_EQ(Currency::Parse(fee->grdPayorRates->FieldByName(QStringLiteral("RATE"), row)), Currency(32));

    // The row changes under the rate edits; the grid's focus shows it.
    TDataSet *rates = fee->dsPayorRates->DataSet();
    ASSERT_TRUE(rates);
    rates->Edit();
    rates->FieldByName(QStringLiteral("PREDICTIVE_USE_ONLY"))->SetAsString(QStringLiteral("Y"));
    rates->Post();
    // The event is sent by hand, so the test needs neither a shown form nor an active window.
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(fee->grdPayorRates, &in);
    // dsPayorRate feeds the edits and holds the current row alone. The "Y" can get there just by
    // being taken over from the list when the grid gets the focus.
    EXPECT_EQ(VarToStr(fee->dsPayorRate->ValueByName(QStringLiteral("PREDICTIVE_USE_ONLY"))), QStringLiteral("Y"));
}

// The Provider Types tab chosen on a shown fee lists the fee's types (the page
// control tells a form of a new page only while it is shown, as the user sees it).
TEST_F(FeeRecordEndToEnd, TheProviderTypesTabChosenOnAnOpenFeeListsItsTypes)
{
    const int feeID = Fee("97112");
    // Whichever type has the lowest ID will do; the test needs one that exists, not a particular
    // one.
    const int type = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER_TYPE")).toInt();
    Server.Exec(QStringLiteral("INSERT INTO FEE_PROVIDERTYPE (ID, FEE_ID, PROVIDERTYPE_ID, DELETED) VALUES (88002, ?, ?, 'N')"),
                {feeID, type});
    // The form must be shown before the tab is chosen, hence the laptop variant and not OpenFee.
    auto *fee = OpenOnALaptop(feeID);
    ASSERT_TRUE(fee);
    fee->pgcDetails->SetActivePage(fee->tshProviderTypes);
    EXPECT_EQ(fee->grdProviderTypes->RowCount(), 1);
}

// The Payor Rates and Provider Types tabs carry their actions on a toolbar in
// the order of the screen's design, and the payor rates also on the tab's
// pop-up menu; a user adds, flags and deletes through them.
TEST_F(FeeRecordEndToEnd, PayorRatesAndProviderTypesAreAddedAndDeletedFromTheirTabs)
{
    const int feeID = Fee("97112");
    const int type = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER_TYPE")).toInt();
    Server.Exec(QStringLiteral("INSERT INTO FEE_PROVIDERTYPE (ID, FEE_ID, PROVIDERTYPE_ID, DELETED) VALUES (88001, ?, ?, 'N')"),
                {feeID, type});
    auto *fee = OpenFee(feeID, 2);
    ASSERT_TRUE(fee);
    // Turns a bar or a menu into a list of object names with "-" for a separator, so order and
    // grouping are compared in one go.
    const auto names = [](const QList<QAction *> &AActions) {
        QStringList out;
        for (QAction *a : AActions)
            out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return out;
    };
    auto *rateBar = fee->findChild<QToolBar *>(QStringLiteral("tbrPayorRates"));
    auto *typeBar = fee->findChild<QToolBar *>(QStringLiteral("tbrProviderTypes"));
    ASSERT_TRUE(rateBar && typeBar);
    const QStringList rateOrder{"actNewPayorRate",      "-", "actFlagPayorRate", "actUnflagPayorRate",
                                "actFlagAllPayorRates", "actUnflagAllPayorRates", "-", "actDeletePayorRates"};
    EXPECT_EQ(names(rateBar->actions()), rateOrder);
    EXPECT_EQ(names(typeBar->actions()),
              (QStringList{"actNewProviderType", "actDeleteProviderTypes", "-", "actFlagProviderType",
                           "actUnflagProviderType", "actFlagAllProviderTypes", "actUnflagAllProviderTypes"}));
    // A right click on the rate grid opens the tab's menu.
    emit fee->grdPayorRates->customContextMenuRequested(QPoint(4, 4));
    // The entries are read while the menu is open, and it is closed right after, so that it does
    // not hold the input of the steps that follow.
    const QStringList menu = names(fee->popPayorRates->actions());
    fee->popPayorRates->hide();
    // The toolbar's eight entries and one more separator make the first nine of the menu; what
    // follows them belongs to the screen.
    EXPECT_EQ(menu.mid(0, rateOrder.size() + 1), rateOrder + QStringList{"-"});
    EXPECT_GT(menu.size(), rateOrder.size() + 1) << "the screen's actions follow";

    // Presses the real button on the bar, not the action, so a missing or disabled button is
    // found. The action is updated first, as its state may be out of date. An assertion in here
    // ends just the lambda, which is why the callers wrap it in ASSERT_NO_FATAL_FAILURE.
    const auto click = [](QToolBar *ABar, TCustomAction *AAction) {
        AAction->Update();
        auto *button = qobject_cast<QAbstractButton *>(ABar->widgetForAction(AAction));
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled()) << AAction->Caption().toStdString();
        button->click();
    };
    // Reads the rates past the screen as payor:deleted, joined by commas. A NULL in DELETED counts
    // as N.
    const auto rates = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(PAYOR_ID || ':' || COALESCE(DELETED, 'N')) FROM "
                                            "(SELECT * FROM PAYOR_RATE WHERE FEE_ID = ? ORDER BY PAYOR_ID)"),
                             {feeID})
            .toString();
    };
    fee->pgcDetails->SetActivePage(fee->tshPayorRates);
    ASSERT_EQ(fee->grdPayorRates->RowCount(), 1);
    ASSERT_NO_FATAL_FAILURE(click(rateBar, fee->actNewPayorRate));
    ASSERT_EQ(fee->grdPayorRates->RowCount(), 2);
    ASSERT_TRUE(fee->AcceptPayor(252));
    fee->grdPayorRates->ApplyChange(QStringLiteral("PAYOR_ID"), fee->grdPayorRates->CurrentRow(), QStringLiteral("252"));
    // Saved before the deletion, so that both rates exist on the server and can be seen to change
    // there.
    ASSERT_TRUE(fee->ApplyChanges());
    EXPECT_EQ(rates(), QStringLiteral("251:N,252:N"));
    // Flag all from the pop-up menu, delete from the toolbar: no question.
    emit fee->grdPayorRates->customContextMenuRequested(QPoint(4, 4));
    QAction *flagAll = nullptr;
    for (QAction *a : fee->popPayorRates->actions())
        if (a->objectName() == QLatin1String("actFlagAllPayorRates"))
            flagAll = a;
    ASSERT_TRUE(flagAll);
    ASSERT_TRUE(flagAll->isEnabled());
    flagAll->trigger();
    fee->popPayorRates->hide();
    EXPECT_EQ(fee->PayorSelection()->Count(), 2);
    ASSERT_NO_FATAL_FAILURE(click(rateBar, fee->actDeletePayorRates));
    // Deleting marks the rows and keeps them: both are still stored with "Y", while the grid below
    // no longer lists them.
    EXPECT_EQ(rates(), QStringLiteral("251:Y,252:Y"));
    EXPECT_EQ(fee->grdPayorRates->RowCount(), 0);

    // The fee is opened again on another page, so the form and its toolbar are looked up anew and
    // the earlier pointers are not used any further.
    fee = OpenFee(feeID, 4);
    ASSERT_TRUE(fee);
    typeBar = fee->findChild<QToolBar *>(QStringLiteral("tbrProviderTypes"));
    ASSERT_TRUE(typeBar);
    ASSERT_EQ(fee->grdProviderTypes->RowCount(), 1);
    fee->actNewProviderType->Update();
    EXPECT_TRUE(fee->actNewProviderType->isEnabled());
    ASSERT_NO_FATAL_FAILURE(click(typeBar, fee->actFlagAllProviderTypes));
    ASSERT_NO_FATAL_FAILURE(click(typeBar, fee->actDeleteProviderTypes));
    // As with the rates, the row remains and carries the mark.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM FEE_PROVIDERTYPE WHERE ID = 88001"))
                  .toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(fee->grdProviderTypes->RowCount(), 0);
}

TEST_F(FeeRecordEndToEnd, TheFeeListShowsTheDemoFeesAndANewFeeSavedFromItIsLocated)
{
    auto *list = Open<TKalmoraFeeListModuleForm>(QStringLiteral("M_5_5"));
    ASSERT_TRUE(list);
    QStringList codes;
    for (int r = 0; r < list->grdList->RowCount(); ++r)
        codes << list->grdList->FieldByName(QStringLiteral("CODE"), r);
    EXPECT_TRUE(codes.contains(QStringLiteral("BRACE-RENT")));
    EXPECT_TRUE(codes.contains(QStringLiteral("97112")));
    // A package is stored in the same table as the fees, so the list has to leave it out.
    EXPECT_FALSE(codes.contains(QStringLiteral("PKG-NM")));
    // The toolbar's actions by their names, Delete last.
    QStringList shown;
    // The order of the action list is the order of the toolbar. Separators have "-" as their
    // caption and are left out, as are hidden actions.
    for (TCustomAction *a : list->actPublics->List())
        if (a->Visible() && a->Caption() != QLatin1String("-"))
            shown << a->Caption();
    EXPECT_EQ(shown.join(u'|').toStdString(), "New fee|Flag current fee|Unflag current fee|Flag all fees|Unflag all "
                                              "fees|Print fee listing|Delete selected fee(s)");
    // The search takes the start of a code and does not mind the case: "e07" finds E0730.
    EXPECT_TRUE(list->SearchByCode(QStringLiteral("e07")));
    SaveShot(list, "31-fee-list", {1100, 720});

    list->actNewRecord->Execute();
    auto *fee = qobject_cast<TKalmoraFeeDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(fee);
    EXPECT_EQ(fee->GetFeeCaption(), QStringLiteral("New Fee Code"));
    // An untouched new fee may be left without a question; the demand for a rate type starts once
    // something was typed, as the check after the two edits shows.
    EXPECT_TRUE(fee->CheckDataIntegrity()); // nothing typed yet
    fee->edtCode->ChangeValue(QStringLiteral("97750"));
    fee->edtDescription->ChangeValue(QStringLiteral("Physical performance test"));
    EXPECT_FALSE(fee->CheckDataIntegrity());
    fee->Rate.Group->SetAsValue(QStringLiteral("6"));
    // Position 0 is the rate of type 6, the type just chosen.
    fee->Rate.Rates[0]->ChangeValue(QStringLiteral("55.25"));
    ASSERT_TRUE(fee->Changing(Manager->ActiveModule(), nullptr));
    // Before the save the fee had no ID of its own; it is read afterwards, and the list must find
    // the fee by it.
    const int id = fee->GetFeeID();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CODE || '/' || RATE || '/' || IS_PACKAGE || '/' || EXTENSIONTYPE_ID "
                                           "FROM FEE WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("97750/55.25/N/6"));
    fee->actShowFeeList->Execute();
    auto *back = qobject_cast<TKalmoraFeeListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(back);
    // The application is never active offscreen: activate the list as the window would.
    back->DoViewActivate();
    // Coming back, the list stands on the new fee, without a search by the user.
    EXPECT_EQ(back->grdList->FieldByName(QStringLiteral("ID"), back->grdList->CurrentRow()).toInt(), id);
}

TEST_F(FeeRecordEndToEnd, TheFirstItemSavesANewPackageAndMovesKeepIDsAndOrdinals)
{
    // As with a fee, -1 opens a package that is not stored yet.
    auto *package = Open<TKalmoraFeePackageDetailModuleForm>(QStringLiteral("M_0_8"), {QStringLiteral("FeeID")}, {-1});
    ASSERT_TRUE(package);
    package->edtCode->ChangeValue(QStringLiteral("PKG-X"));
    package->edtDescription->ChangeValue(QStringLiteral("Evaluation package"));
    package->actNewItem->Update();
    ASSERT_TRUE(package->actNewItem->isEnabled());
    // An item refers to its package by ID, so a new package has to be stored before its first item
    // can exist. NewItem does this on its own: the test makes no call to save before it checks the
    // ID.
    ASSERT_TRUE(package->NewItem());
    const int id = package->GetFeeID();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT IS_PACKAGE || CODE FROM FEE WHERE ID = ?"), {id}).toString(),
              QStringLiteral("YPKG-X"));
    QStringList seqs;
    // The first argument of GetValue is the name of the sequence asked. The package is a row among
    // the fees, so its ID must come from SEQ_FEECODE.
    for (const QVariantList &args : Calls.value(QStringLiteral("GetValue")))
        seqs << args.value(0).toString();
    EXPECT_TRUE(seqs.contains(QStringLiteral("SEQ_FEECODE")));
    const int first = package->grdItems->CurrentRow();
    EXPECT_EQ(package->grdItems->FieldByName(QStringLiteral("PACKAGE_ID"), first).toInt(), id);

    // A fee with rate 0 leaves the item's rate empty.
    Server.Exec(QStringLiteral("UPDATE FEE SET RATE = 0, DURATION = 0 WHERE CODE = 'GRP-VISIT'"));
    package->grdItems->ApplyChange(QStringLiteral("FEE_ID"), first, QString::number(Fee("GRP-VISIT")));
    package->FeeChosen(first);
    // A 0 in the fee means "no rate" or "no duration" here and is not copied as a number; the
    // visits start at 1.
    EXPECT_TRUE(package->grdItems->FieldByName(QStringLiteral("RATE"), first).isEmpty());
    EXPECT_TRUE(package->grdItems->FieldByName(QStringLiteral("DURATION"), first).isEmpty());
    EXPECT_EQ(package->grdItems->FieldByName(QStringLiteral("VISITS"), first), QStringLiteral("1"));

    ASSERT_TRUE(package->NewItem());
    const int second = package->grdItems->CurrentRow();
    package->grdItems->ApplyChange(QStringLiteral("FEE_ID"), second, QString::number(Fee("97035")));
    package->FeeChosen(second);
    // Both are remembered before the move. ID and ordinal belong to the place in the list and must
    // stay there, while the fee and its details change places.
    const QString firstID = package->grdItems->FieldByName(QStringLiteral("ID"), first);
    const QString firstOrdinal = package->grdItems->FieldByName(QStringLiteral("ORDINAL"), first);
    package->actMoveUp->Update();
    ASSERT_TRUE(package->actMoveUp->isEnabled());
    package->MoveItem(-1);
    EXPECT_EQ(package->grdItems->FieldByName(QStringLiteral("ID"), first), firstID);
    EXPECT_EQ(package->grdItems->FieldByName(QStringLiteral("ORDINAL"), first), firstOrdinal);
    // The second item's fee is now in the first row, under the first row's old ID and ordinal.
    EXPECT_EQ(package->grdItems->FieldByName(QStringLiteral("FEE_ID"), first).toInt(), Fee("97035"));
    ASSERT_TRUE(package->ApplyChanges());
    SaveShot(package, "34-fee-package", {1100, 720});
    // The inner query sorts by ordinal before the codes are joined. GRP-VISIT was added first, so
    // 97035 in front shows that the move was stored.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(F.CODE, ' ') FROM (SELECT FEE_ID FROM FEE_PACKAGE WHERE "
                                           "PACKAGE_ID = ? ORDER BY ORDINAL) P JOIN FEE F ON F.ID = P.FEE_ID"),
                            {id})
                  .toString(),
              QStringLiteral("97035 GRP-VISIT"));
}

// "New Fee" from an open fee shows the practice's defaults for a fee (fee
// type 2, ledger account 6, a progress note required) and stores them in
// the new row, not NULL; the open fee's row stays as it was.
TEST_F(FeeRecordEndToEnd, ANewFeeStoresTheDefaultsItShowsAndLeavesTheOpenFeeAlone)
{
    // The practice's settings and defaults, as the program loads them after signing in.
    Res->LoadSettings();
    const int open = Fee("97112");
    ASSERT_GT(open, 0);
    // The whole row is kept as text, so a change in a column nobody thought of would show too.
    const QString before = RowsText(QStringLiteral("FEE"), QStringLiteral("ID = ?"), {open});
    const int fees = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FEE")).toInt();
    TKalmoraFeeDetailModuleForm *fee = OpenOnALaptop(open);
    ASSERT_TRUE(fee);
    fee->actNewFee->Update();
    ASSERT_TRUE(fee->actNewFee->Enabled());
    fee->actNewFee->Execute();
    // The form is the same one, now turned to the new fee, so the pointer stays in use. The
    // defaults must be visible before anything is typed.
    EXPECT_EQ(fee->cbxFeeType->AsInteger(), 2);
    EXPECT_EQ(fee->cbxLedgerAccount->AsInteger(), 6);
    auto *note = fee->findChild<TKCheckBox *>(QStringLiteral("chkProgressNoteRequired"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->Checked());

    fee->edtCode->ChangeValue(QStringLiteral("97750"));
    fee->edtDescription->ChangeValue(QStringLiteral("Physical performance test"));
    fee->Rate.Group->SetAsValue(QStringLiteral("6"));
    fee->Rate.Rates[0]->ChangeValue(QStringLiteral("55.25"));
    ASSERT_TRUE(fee->ApplyChanges());
    const int id = fee->GetFeeID();
    ASSERT_GT(id, 0);
    // A new ID together with one more row shows that the fee was inserted and did not overwrite
    // the open one.
    EXPECT_NE(id, open);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FEE")).toInt(), fees + 1);
    // A default that was shown but not stored would be NULL and read as "-", so "97750/2/6/Y"
    // stands for all three being stored.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CODE || '/' || COALESCE(FEE_TYPEID, '-') || '/' || "
                                           "COALESCE(LEDGERACCOUNT_ID, '-') || '/' || COALESCE(PROGRESSNOTE_REQUIRED, '-') "
                                           "FROM FEE WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("97750/2/6/Y"));
    EXPECT_EQ(RowsText(QStringLiteral("FEE"), QStringLiteral("ID = ?"), {open}), before);
}

// A click on a rate position, of the fee's own rule or of a payor's, goes on
// to the rate of that position, ready for typing.
TEST_F(FeeRecordEndToEnd, AClickOnARatePositionGoesOnToItsRate)
{
    // A clerk who may see and edit fees, nothing more.
    const int clerk = Server.AddUser(QStringLiteral("feeclerk"), QStringLiteral("f33-clerk"), QString(), 1);
    Server.SetPrivilege(clerk, 1, 11061, 0x8000 | 2);
    // Signing in again replaces the administrator's session from SetUp, and the screen opened next
    // works with the clerk's rights.
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("feeclerk"), QStringLiteral("f33-clerk"), 1, true));
    auto *fee = OpenOnALaptop(Fee("97112"));
    ASSERT_TRUE(fee);
    // The same controls exist twice, for the fee's own rule and for a payor's. Each is paired with
    // the page that must be in front for its rate to take the focus.
    const struct
    {
        TKalmoraRateControls *Controls;
        TKCustomPage *Page;
    } groups[] = {{&fee->Rate, fee->tshGeneral}, {&fee->PayorRate, fee->tshPayorRates}};
    for (const auto &g : groups) {
        fee->pgcDetails->SetActivePage(g.Page);
        // Without an active window Qt reports no focus widget, and the check below would fail
        // whatever the screen does.
        QApplication::setActiveWindow(fee->window());
        QCoreApplication::processEvents();
        for (const int position : {1, 3}) {
            // A real click on the button, not SetAsValue: moving on to the rate is the answer to
            // the user's click.
            g.Controls->Group->GetButtons(position)->click();
            QCoreApplication::processEvents();
            QWidget *focus = QApplication::focusWidget();
            TKNumericEdit *rate = g.Controls->Rates[position];
            // The numeric edit may hand the focus to an edit inside it, so a descendant counts as
            // well.
            EXPECT_TRUE(focus && (focus == rate || rate->isAncestorOf(focus)))
                << (g.Page == fee->tshGeneral ? "fee's rate " : "payor rate ") << position;
        }
    }
}

// The time-per-unit setting, changed while the fee is open, reaches the fee's
// own edit and its payor rate's alike when the screen is shown again.
TEST_F(FeeRecordEndToEnd, TimePerUnitFollowsTheSettingOnTheFeeAndItsPayorRate)
{
    auto *fee = OpenFee(Fee("97112"), 2);
    ASSERT_TRUE(fee);
    TKalmoraGlobalSettings *settings = Res->GlobalSettings();
    const bool was = settings->TimePerUnitEnabled();
    // First the opposite of the current setting, so that there is a real change to follow, then
    // the old one, which also puts the setting back.
    for (const bool on : {!was, was}) {
        settings->SetTimePerUnitEnabled(on);
        // Tells the form that its module is shown again, which is the moment it reads the setting
        // anew.
        fee->Change(Manager->ActiveModule());
        EXPECT_EQ(fee->edtUnitDuration->isEnabled(), on);
        EXPECT_EQ(fee->edtPayorUnitDuration->isEnabled(), on);
    }
}

// The Inventory tab totals the stock of the offices below the grid, and a
// minimum typed into a row changes its total at once.
TEST_F(FeeRecordEndToEnd, TheInventoryFooterTotalsTheOfficesAndFollowsAnEditedMinimum)
{
    const int product = Fee("E0730");
    // Each office gets the same figures, so the totals are multiples of the number of rows and the
    // test need not know how many offices there are.
    Server.Exec(QStringLiteral("UPDATE FEE_INVENTORY SET QTY_ONHAND = 4, QTY_MINIMUM = 2, QTY_REORDER = 5 WHERE FEE_ID = ?"),
                {product});
    auto *fee = OpenOnALaptop(product);
    ASSERT_TRUE(fee);
    fee->pgcDetails->SetActivePage(fee->tshInventory);
    QCoreApplication::processEvents();
    TKDBGrid *grid = fee->grdInventory;
    const int rows = grid->RowCount();
    ASSERT_GT(rows, 0);
    // Columns 1, 2 and 3 are the stock on hand, the minimum and the reorder quantity. With three
    // offices, for example, their footers read 12, 6 and 15.
    const auto footer = [grid](int ACol) { return grid->Columns()->GetItem(ACol)->Footer()->Caption(); };
    EXPECT_EQ(footer(1), QString::number(4 * rows));
    EXPECT_EQ(footer(2), QString::number(2 * rows));
    EXPECT_EQ(footer(3), QString::number(5 * rows));

    QApplication::setActiveWindow(fee->window());
    grid->setFocus();
    // Column 2 of row 0 is the minimum of the first office.
    grid->EditCell(2, 0, true);
    ASSERT_TRUE(grid->InplaceEdit());
    // With the old 2 selected, the typed 7 replaces it; otherwise the two digits would stand side
    // by side.
    grid->InplaceEdit()->SelectAll();
    // The keys go to the widget that has the focus, which is the editor in the cell and not the
    // grid.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    // One office has 7 and the others keep 2: with three offices 2 * 2 + 7 = 11. No save comes
    // before this check.
    EXPECT_EQ(footer(2), QString::number(2 * (rows - 1) + 7));
}

// Processing posts each flagged charge as a service of its own provider: it is
// offered only when each is the user's own provider's, or he may post others'
// services, as the server asks of the posting. A clerk who is the rental's
// provider may process it, but not beside another provider's charge; the
// administrator (the control) may process both.
TEST_F(FeesEndToEnd, ProcessingIsOfferedOnlyForChargesTheUserMayPost)
{
    // The rental gets the clerk's provider, 221, while the added charge on 302 belongs to 222.
    Server.Exec(QStringLiteral("UPDATE RECURRING_CHARGE SET PROVIDER_ID = 221 WHERE INCIDENT_ID = 301"));
    Server.Exec(QStringLiteral("INSERT INTO RECURRING_CHARGE (INCIDENT_ID, FEE_ID, PROVIDER_ID, RATE, DAY_OF_MONTH, "
                               "PERIOD_IN_MONTH, HOLD, DELETED) SELECT 302, ID, 222, 10, 15, 1, 'N', 'N' FROM FEE WHERE "
                               "CODE = 'BRACE-RENT'"));
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("Clerk#2026"), QStringLiteral("Cy Clerk"), 1);
    // The link from the user to his provider is set before he signs in below, so it is in place
    // when his session starts.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 221 WHERE ID = ?"), {clerk});
    Server.SetPrivilege(clerk, 1, 10200, 0x8000 | 1 | 2);
    for (int right : {21300, 20010, 10010, 10011})
        Server.SetPrivilege(clerk, 1, right, 0x8000);
    // Both tells whether processing must still be offered once the two charges are flagged
    // together.
    const struct
    {
        const char *User, *Password;
        bool Both;
    } users[] = {{"clerk", "Clerk#2026", false}, {"admin", "admin", true}};
    for (const auto &u : users) {
        SCOPED_TRACE(u.User);
        ASSERT_GT(Res->SignIn(QString::fromLatin1(u.User), QString::fromLatin1(u.Password), 1), 0);
        auto *list = Open<TKalmoraRecurringChargeListModuleForm>(QStringLiteral("M_B_U"));
        ASSERT_TRUE(list);
        list->ClearSelections();
        // One charge is flagged first. For the clerk this is the case that must work, so a refusal
        // below can come from the second charge alone.
        list->Selections()->Add(QString::number(Charge(301)));
        list->actProcess->Update();
        EXPECT_TRUE(list->actProcess->isEnabled()) << "the user's own provider's charge";
        list->Selections()->Add(QString::number(Charge(302)));
        list->actProcess->Update();
        // One charge of another provider is enough to withdraw the whole run from the clerk; his
        // own is not processed apart from it.
        EXPECT_EQ(list->actProcess->isEnabled(), u.Both) << "beside another provider's";
        list->ClearSelections();
        // The module is closed so that the next user gets a list opened under his own rights and
        // not the one left by the user before.
        Manager->CloseModule(QStringLiteral("M_B_U"));
    }
}
