// The discharge dialog against the development server: an incident without
// functional reporting only discharges; one with reporting fees asks for
// modifiers, refuses "All Active Incidents" with a modifier, and posts each
// fee with a modifier as one unit through the rule in effect, committing the
// batch even when posting fails.
#include "ClientRecordEndToEnd.h"
#include "../../Support/EventLoopWait.h"
#include "DB.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraDischargeIncidentDialogModule.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QDate>
#include <QDir>
#include <QImage>
#include <QGroupBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace DischargeEndToEndTestLocal {

class DischargeEndToEnd : public TClientRecordEndToEnd
{
protected:
    // Owned by the fixture so that TearDown can destroy it in time; a further Open replaces it.
    std::unique_ptr<TKalmoraDischargeIncidentDialogModuleForm> Dialog;
    // What the dialog would have asked or shown, in order, filled by the hooks set in Open.
    // Comparing a whole list with one expected text also proves that nothing else was shown.
    QStringList Questions, Hints, Warnings;
    // Read each time a question comes, so a test can change it after Open.
    bool Answer = true;

    // The dialog's live datasets go before the connection does.
    void TearDown() override
    {
        Dialog.reset();
        TClientRecordEndToEnd::TearDown();
    }

    // The hooks are set before LoadDischarge, so that a message raised during loading is collected
    // too. The dialog is never shown; the tests call its methods directly.
    TKalmoraDischargeIncidentDialogModuleForm *Open(int AClientID, int AIncidentID)
    {
        // The billing demo charged some incidents; these tests count only the
        // charges the discharge posts.
        Server.Exec(QStringLiteral("DELETE FROM TRANSACTION_FEE WHERE TRANSACTION_ID IN (SELECT ID FROM "
                                   "SERVICE_TRANSACTION WHERE INCIDENT_ID = ?)"),
                    {AIncidentID});
        // The charges go after their fees: the statement above finds the fees through
        // SERVICE_TRANSACTION, and in the opposite order it would match nothing and leave them
        // behind.
        Server.Exec(QStringLiteral("DELETE FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ?"), {AIncidentID});
        Dialog = std::make_unique<TKalmoraDischargeIncidentDialogModuleForm>();
        Dialog->OnQuestion = [this](const QString &AInstruction, bool) {
            Questions << AInstruction;
            return Answer;
        };
        Dialog->OnHint = [this](QWidget *, const QString &AMessage) { Hints << AMessage; };
        Dialog->OnWarning = [this](const QString &, const QString &AInstruction, const QString &AContent) {
            Warnings << AInstruction + QLatin1Char('|') + AContent;
        };
        Dialog->LoadDischarge(AClientID, AIncidentID);
        return Dialog.get();
    }
    QString Scalar(const QString &ASql) { return Server.Scalar(ASql).toString(); }
    // Sets a fee row's modifier as the grid's editor does.
    void SetModifier(const char *AFeeCode, const QString &AModifier)
    {
        int row = -1;
        for (int r = 0; r < Dialog->grdFunctionalFees->RowCount(); ++r)
            if (Dialog->grdFunctionalFees->FieldByName(QStringLiteral("FEE_CODE"), r) == QLatin1String(AFeeCode))
                row = r;
        // The row is still -1 when the grid has no fee with this code; stopping here keeps
        // ApplyChange from being called with it.
        ASSERT_GE(row, 0);
        Dialog->grdFunctionalFees->ApplyChange(QStringLiteral("MODIFIER"), row, AModifier);
        // Reads the modifier back from the grid, so a change that did not take effect is reported
        // here and not as a puzzling result of the discharge.
        ASSERT_EQ(Dialog->grdFunctionalFees->FieldByName(QStringLiteral("MODIFIER"), row), AModifier);
    }
};

} // namespace DischargeEndToEndTestLocal

using namespace DischargeEndToEndTestLocal;

TEST_F(DischargeEndToEnd, TheCommentIsSpellCheckedWhileTheDialogLives)
{
    ASSERT_TRUE(KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck());
    TKalmoraSpellChecker *spelling = KalmoraGlobalResources->SpellCheck();
    TKalmoraDischargeIncidentDialogModuleForm *d = Open(101, 301);
    QWidget *comment = d->edtDischargeComment;
    EXPECT_TRUE(spelling->Attached(comment));
    // Destroying the dialog must also end the attachment, or the checker would go on listing a
    // field that no longer exists.
    Dialog.reset();
    EXPECT_FALSE(spelling->Attached(comment));
}

// Without reporting, CheckResult is negative and the dialog keeps its low form, 350 high against
// 598 for an incident with fees. Discharging then writes the date and provider but posts no
// charge.
TEST_F(DischargeEndToEnd, AnIncidentWithoutFunctionalReportingOnlyDischarges)
{
    TKalmoraDischargeIncidentDialogModuleForm *d = Open(101, 301);
    EXPECT_LT(d->CheckResult(), 0);
    EXPECT_EQ(d->ClientHeight(), 350);
    // Asks whether the group would be visible if the dialog were. As the dialog is not shown,
    // isVisible() would be false in either case and prove nothing.
    EXPECT_FALSE(d->grpFunctionalFees->isVisibleTo(d));
    EXPECT_EQ(d->cbxIncidents->AsInteger(), 301);
    // The items have the form text=ID, and ID 0 stands for all active incidents.
    EXPECT_EQ(d->cbxIncidents->Items()->Strings(0), QStringLiteral("<All Active Incidents>=0"));
    // The preselected provider is the one that the discharge later writes to DISCHARGE_PROVIDERID.
    EXPECT_EQ(d->cbxDischargeProvider->AsInteger(), 221);
    EXPECT_TRUE(d->lblTitle->text().startsWith(QLatin1String("Discharge ")));
    ASSERT_TRUE(d->DischargeIncident());
    EXPECT_EQ(Questions, QStringList{QStringLiteral("Are you sure you want to discharge selected incident(s)?")});
    EXPECT_EQ(d->property("ModalResult").toInt(), int(mrOk));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = 301")),
              QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DISCHARGE_PROVIDERID FROM INCIDENT WHERE ID = 301")), QStringLiteral("221"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 301")).toInt(), 0);
}

TEST_F(DischargeEndToEnd, FeesWithoutModifiersAskAndContinueOnlyDischarges)
{
    TKalmoraDischargeIncidentDialogModuleForm *d = Open(103, 303);
    EXPECT_EQ(d->ClientHeight(), 598);
    ASSERT_TRUE(d->FunctionalFees());
    EXPECT_EQ(d->FunctionalFees()->RecordCount(), 2);
    // Cancel on the modifier question leaves everything as it was.
    Answer = true;
    // Says yes to everything except the question about missing modifiers, so the refusal comes
    // from that question alone.
    Dialog->OnQuestion = [this](const QString &AInstruction, bool) {
        Questions << AInstruction;
        return !AInstruction.startsWith(QLatin1String("No functional"));
    };
    EXPECT_FALSE(d->DischargeIncident());
    EXPECT_EQ(Questions.last(), QStringLiteral("No functional modifiers have been entered."));
    // The empty date shows that the question is asked before anything is written.
    EXPECT_TRUE(Scalar(QStringLiteral("SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = 303")).isEmpty());
    Dialog->OnQuestion = [this](const QString &AInstruction, bool) {
        Questions << AInstruction;
        return true;
    };
    // The same dialog is used again: a refusal leaves it ready for another attempt, and with every
    // question answered yes it discharges.
    ASSERT_TRUE(d->DischargeIncident());
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = 303")).isEmpty());
    // Both fees still lack a modifier, so neither may become a charge.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303")).toInt(), 0);
}

TEST_F(DischargeEndToEnd, AModifierPostsOneUnitThroughTheRuleInEffectAndCommitsTheBatch)
{
    TKalmoraDischargeIncidentDialogModuleForm *d = Open(103, 303);
    ASSERT_TRUE(d->FunctionalFees());
    SetModifier("97161", QStringLiteral("GP"));
    // "All Active Incidents" cannot take a modifier.
    d->cbxIncidents->SetItemIndex(0);
    EXPECT_FALSE(d->DischargeIncident());
    // The refusal comes as a single hint, not as an exception or a warning.
    EXPECT_EQ(Hints, QStringList{QStringLiteral("Incident is missing.")});
    d->cbxIncidents->SetAsInteger(303);
    // The incident is set from code here, so the change is reported to the dialog by hand. The
    // modifier is then entered again instead of being expected to survive the switch.
    d->IncidentChanged();
    SetModifier("97161", QStringLiteral("GP"));
    ASSERT_TRUE(d->DischargeIncident());
    EXPECT_TRUE(Warnings.isEmpty()) << Warnings.join(QLatin1Char('\n')).toStdString() << Questions.join(QLatin1Char('|')).toStdString() << Hints.join(QLatin1Char('|')).toStdString();
    // In the expected 97161/59/GP/1/221 the entered GP stands in the second modifier, after 59 in
    // the first, followed by one unit and the provider 221.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT F.CODE || '/' || T.MODIFIER1 || '/' || T.MODIFIER2 || '/' || T.UNITS || '/' || "
                                    "T.PROVIDER_ID FROM SERVICE_TRANSACTION T JOIN FEE F ON F.ID = T.FEE_ID WHERE "
                                    "T.INCIDENT_ID = 303")),
              QStringLiteral("97161/59/GP/1/221"));
    // The workers' comp payor pays: its rule covers today.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT F.PARTY_ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                                    "F.TRANSACTION_ID WHERE T.INCIDENT_ID = 303")),
              QStringLiteral("253"));
    // The batch number is taken from the posted charge, so the count below proves that this very
    // batch was recorded, and recorded once.
    const int batch = Server.Scalar(QStringLiteral("SELECT BATCH_ID FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = 303")).toInt();
    EXPECT_GT(batch, 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PQRSFUNC_BATCH WHERE BATCH_ID = ?"), {batch}).toInt(), 1);
}

TEST_F(DischargeEndToEnd, TheBatchIsCommittedEvenWhenACreateTransactionFails)
{
    TKalmoraDischargeIncidentDialogModuleForm *d = Open(103, 303);
    ASSERT_TRUE(d->FunctionalFees());
    SetModifier("97161", QStringLiteral("CH"));
    // Makes the server refuse each CreateTransaction call until ClearFailures, while the discharge
    // itself and the batch still go through.
    Server.FailFunction(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateTransaction"),
                        QStringLiteral("EXCEPTION\nEXCEPTION_GENERAL\nThe charge was refused."));
    // The server's refusal is passed on to the caller. The checks below show what remains all the
    // same: the discharge date and the batch.
    EXPECT_ANY_THROW(d->DischargeIncident());
    Server.ClearFailures();
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT DISCHARGE_DATE FROM INCIDENT WHERE ID = 303")).isEmpty());
    // Counts without a condition, so a second batch would fail here too.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PQRSFUNC_BATCH")).toInt(), 1);
    Res->Shown.clear();
}

TEST_F(DischargeEndToEnd, TheRecordThatOpenedTheDischargeShowsItAfterOK)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    // Fetches the active module's form at every call instead of using record, since the view is
    // initialised again in between. Without a form or the row it answers false, so a wait simply
    // goes on.
    const auto discharged = [this] {
        auto *form = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
        TDataSet *rows = form ? form->dsIncidents->DataSet() : nullptr;
        return rows && rows->Locate(QStringLiteral("ID"), 301)
               && !rows->FieldByName(QStringLiteral("DISCHARGE_DATE"))->AsString().isEmpty();
    };
    EXPECT_FALSE(discharged());
    // This dialog is opened by the fixture and not from the record, so the record learns of the
    // discharge only through EventOccurred below.
    TKalmoraDischargeIncidentDialogModuleForm *d = Open(101, 301);
    ASSERT_TRUE(d->DischargeIncident());
    // Cancelled (result 0) the record stays as it was; OK (1) reads it again.
    record->EventOccurred(TKalmoraDischargeIncidentModule::ID(), 0);
    // Gives a reload that was wrongly started the chance to run before the record is checked as
    // unchanged.
    QCoreApplication::processEvents();
    EXPECT_FALSE(discharged());
    record->EventOccurred(TKalmoraDischargeIncidentModule::ID(), 1);
    // The new reading need not be finished when EventOccurred returns, so the result is waited
    // for.
    EXPECT_TRUE(WaitFor(discharged, 5000)) << "the record's view is initialised again";
    Manager->ActiveModule()->Form()->resize(1280, 800);
    // The picture is only for looking at; no check depends on it.
    Manager->ActiveModule()->Form()->grab().toImage().save(QDir::temp().filePath(QStringLiteral("DischargedRecord.png")));
}
