// The quality-measure and functional-limitation entry against scripted
// server answers: the discharge entry's caption, fee list and skipped rows;
// a measure fee shared by two measures posted once and the 3288F bundle
// (any letter case) opened and posted with it; the function modifiers'
// merge; the OK checks; and fees that could not be posted named at the end
// while the others are posted and the batch committed.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "Accounts/Kalmora3088FBundleDialog.h"
#include "Accounts/KalmoraNewPQRSFuncTreatmentDialog.h"
#include "DB.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QLabel>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace NewPQRSFuncTreatmentDialogTestLocal {

const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
const QString Operation = QStringLiteral("SERVICE_OPERATION");
// Passed to Execute or put into the scripted tables, then looked for again in the arguments of the
// recorded calls.
constexpr int Incident = 303, Batch = 41, Party = 253;

using TRow = QList<QPair<QString, QVariant>>;

// Records the bundle dialogs opened, by their title.
class TRecordedBundle : public TKalmora3088FBundleDialogForm
{
public:
    TRecordedBundle(QObject *AOwner, QStringList &ATitles)
        : TKalmora3088FBundleDialogForm(AOwner), FTitles(ATitles)
    {
    }
    // The title is taken at destruction, when the dialog has finished its run and the caption is
    // final; the label still exists because the base class is destroyed after this body.
    ~TRecordedBundle() override { FTitles << lblTitle->text(); }

private:
    // A reference to the list in the entry dialog, so the titles survive the bundle dialog that
    // wrote them.
    QStringList &FTitles;
};

// The entry dialog with two seams replaced: ShowModal runs the test's steps, and
// CreateBundleDialog returns a bundle that records its title. The rest is the real form.
class TScriptedEntry : public TKalmoraNewPQRSFuncTreatmentDialogForm
{
public:
    using TKalmoraNewPQRSFuncTreatmentDialogForm::TKalmoraNewPQRSFuncTreatmentDialogForm;
    std::function<void(TScriptedEntry &)> Steps;
    // Tells a run that ended before the dialog opened from one that opened it, which the return
    // value of Execute alone does not.
    bool Shown = false;
    QStringList BundleTitles;
    TModalResult ShowModal() override
    {
        Shown = true;
        if (Steps)
            Steps(*this);
        // A dialog left at 0 by a refused OK comes back as Cancel, so a test whose last press
        // fails sees Execute return false rather than hang.
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }

protected:
    std::unique_ptr<TKalmora3088FBundleDialogForm> CreateBundleDialog() override
    {
        // The bundle keeps its own ShowModal, so tests use measures that need no modifier; the
        // bundle then hands back its fees without being shown.
        return std::make_unique<TRecordedBundle>(this, BundleTitles);
    }
};

// Works on the current record, so the caller moves the cursor first. Post ends the edit, and the
// value is in the row before OK is pressed.
void SetField(TDataSet *ds, const char *AField, const QVariant &AValue)
{
    ds->Edit();
    ds->FieldByName(QString::fromLatin1(AField))->SetValue(AValue);
    ds->Post();
}

class NewPQRSFuncTreatmentDialog : public ::testing::Test
{
protected:
    TFakeScreenResources Res;

    // The tests start with this right granted. The test of the OK checks signs in again without it
    // to get the refusal for another provider's services.
    void SetUp() override { Res.SignInWith({{23110, 0x8000}}); }

    // What the server says of the incident, and the lists the dialog fills.
    void AnswerCheck(int AResult, const QStringList &AFunctionModifiers = {}, int AWarning = 0)
    {
        // RESULT steers the dialog: in these tests 99 opens the discharge entry, 1 and 2 the
        // ordinary one, and -1 opens none.
        TRow row{{"RESULT", AResult}, {"WARNING", AWarning}, {"SERVICE_DATE", QDate(2026, 12, 1)},
                 {"PROVIDER_ID", 221}, {"BILLINGPROVIDER_ID", 221}, {"SERVICELOCATION_ID", 3}};
        // The fields are numbered from 1, so {GP, KX} becomes FUNC_MODIFIER_CODE1 = GP and
        // FUNC_MODIFIER_CODE2 = KX; an empty string in the list keeps its place as a blank slot.
        for (int i = 0; i < AFunctionModifiers.size(); ++i)
            row << qMakePair(QStringLiteral("FUNC_MODIFIER_CODE%1").arg(i + 1), QVariant(AFunctionModifiers.at(i)));
        Res.Answer("CheckIncidentPQRSFunc", QVariant(), TFakeResources::Table(Operation, QStringLiteral("CheckIncidentPQRSFunc"), {row}));
        // Lists travel as text, one "caption=value" per line, and the value after the equals sign
        // is what the dialog stores.
        Res.Answer("ModifierCodesByFunc", QStringLiteral("CH - 0 percent=CH\r\nCI - 1 to 19 percent=CI\r\n8P - not done=8P"));
        Res.Answer("ClientIncidents", QStringLiteral("Knee=303"));
        Res.Answer("Providers", QStringLiteral("Lee, Dana=221\r\nPark, Sam=222"));
        Res.Answer("BillableProviders", QStringLiteral("Lee, Dana=221"));
        Res.Answer("Description", QStringLiteral("Office=3"));
    }
    // One fee posted as the server would: a rule in effect, a rate, a transaction.
    void AnswerPosting(int ATransaction)
    {
        // Answers under one name are used up in the order they were queued, so a test with several
        // fees calls this once per fee, in posting order.
        Res.Answer("BILLING_RULES", QVariant(),
                   TFakeResources::Table(Operation, QStringLiteral("BILLING_RULES"),
                        {{{"CLIENT_ID", 103}, {"PARTY_ID", Party}, {"INVOICESTYLE_ID", 9}, {"RULE_PERCENTAGE", 100},
                          {"RULE_ACTION", "R0"}}}));
        Res.Answer("INCIDENT_RATE", QVariant(),
                   TFakeResources::Table(Operation, QStringLiteral("INCIDENT_RATE"), {{{"RATE", "0.01"}, {"RATE_4", "0.0100"}}}));
        // The answer is the new transaction's number, which the fee line, or the removal of a
        // refused transaction, then refers to.
        Res.Answer("CreateTransaction", ATransaction);
    }
    static TMemTable *Funcs(const char *AFunc, const QList<TRow> &ARows)
    {
        return TFakeResources::Table(Lookup, QString::fromLatin1(AFunc), ARows);
    }
    // The fee and the four modifiers of every "CreateTransaction" sent.
    QStringList Posted() const
    {
        QStringList out;
        for (const TFakeCall &c : Res.CallsOf(QStringLiteral("CreateTransaction")))
            out << QStringLiteral("%1:%2/%3/%4/%5")
                       .arg(VarToStr(c.Args.value(3)), VarToStr(c.Args.value(13)), VarToStr(c.Args.value(14)),
                            VarToStr(c.Args.value(15)), VarToStr(c.Args.value(16)));
        return out;
    }
};

} // namespace NewPQRSFuncTreatmentDialogTestLocal

using namespace NewPQRSFuncTreatmentDialogTestLocal;

// Fee 72 is marked MODIFIER_REQUIRED and gets none, yet OK goes through: at a discharge a row
// without a modifier is skipped, not refused.
TEST_F(NewPQRSFuncTreatmentDialog, ADischargeEntryPostsOnlyTheDischargeFeesWithAModifier)
{
    AnswerCheck(99, {QStringLiteral("GP")});
    Res.Answer("DISCHARGE_PQRSFUNC_FEECODES", QVariant(),
               Funcs("DISCHARGE_PQRSFUNC_FEECODES",
                     {{{"FEE_ID", 71}, {"FEE_CODE", "G8980"}, {"FEE_DESCRIPTION", "Discharge status"}, {"MODIFIER_REQUIRED", "Y"}},
                      {{"FEE_ID", 72}, {"FEE_CODE", "G8979"}, {"FEE_DESCRIPTION", "Goal status"}, {"MODIFIER_REQUIRED", "Y"}}}));
    AnswerPosting(501);
    TScriptedEntry dialog;
    dialog.Steps = [](TScriptedEntry &D) {
        EXPECT_EQ(D.windowTitle(), QStringLiteral("Discharge Treatment"));
        EXPECT_EQ(D.lblTitle->text(), QStringLiteral("Discharge Treatment"));
        EXPECT_FALSE(D.Measures()) << "no measures at a discharge";
        ASSERT_TRUE(D.Funcs());
        D.Funcs()->First();
        SetField(D.Funcs(), "MODIFIER", QStringLiteral("CI"));
        // The second row keeps no modifier: a discharge does not ask for it.
        D.btnOK->click();
    };
    EXPECT_TRUE(dialog.Execute(Batch, 103, Incident, 221, QDate(2026, 12, 1), -1));
    EXPECT_TRUE(dialog.Discharging());
    // A discharge has its own fee query; neither the ordinary fee list nor the measures may be
    // asked for.
    EXPECT_EQ(Res.CallCount(QStringLiteral("PQRSFUNC_FEECODES")), 0);
    EXPECT_EQ(Res.CallCount(QStringLiteral("INCIDENT_PQRS_MEASURES")), 0);
    // The incident's GP comes first and the row's CI takes the next slot. Fee 72 is absent because
    // its row had no modifier.
    EXPECT_EQ(Posted(), QStringList{QStringLiteral("71:GP/CI//")});
    const TFakeCall *check = Res.LastCall(QStringLiteral("CheckIncidentPQRSFunc"));
    ASSERT_TRUE(check);
    EXPECT_EQ(check->Args, (QVariantList{Batch, Incident, -1, 221}));
    const TFakeCall *create = Res.LastCall(QStringLiteral("CreateTransaction"));
    ASSERT_TRUE(create);
    // QList::value returns an empty variant for an index out of range, so the count is asserted
    // before single positions are read.
    ASSERT_EQ(create->Args.size(), 36);
    EXPECT_EQ(create->Args.value(31).toInt(), Batch);
    EXPECT_EQ(create->Args.value(32).toInt(), 221) << "the billing provider";
    EXPECT_EQ(create->Args.value(6).toInt(), 3) << "the location code";
    const TFakeCall *line = Res.LastCall(QStringLiteral("CreateTransactionFee"));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->Args.size(), 14);
    EXPECT_EQ(line->Args.value(1).toInt(), Party);
    EXPECT_EQ(line->Args.value(8).toInt(), 9) << "the party's invoice style";
    EXPECT_EQ(Res.LastCall(QStringLiteral("CommitPQRSFuncTransactions"))->Args, QVariantList{Batch});
    EXPECT_TRUE(dialog.FailedFees().isEmpty());
}

// Three measures are filled in with two different fees, and the bundle adds one more, so three
// transactions are expected from five mentions of a fee.
TEST_F(NewPQRSFuncTreatmentDialog, AMeasureFeeIsPostedOnceAndThe3288FBundleGoesWithIt)
{
    AnswerCheck(1);
    // The same query is asked twice: this first answer fills the measures' fee list, and the empty
    // one queued below is for the functional fees.
    Res.Answer("PQRSFUNC_FEECODES", QVariant(),
               Funcs("PQRSFUNC_FEECODES",
                     {{{"MEASURE_GROUPID", 2}, {"FEE_ID", 81}, {"FEE_CODE", "G8730"}, {"FEE_DESCRIPTION", "Pain\r\ndocumented"}},
                      {{"MEASURE_GROUPID", 3}, {"FEE_ID", 83}, {"FEE_CODE", "3288f"}, {"FEE_DESCRIPTION", "Falls risk"}}}));
    // Groups 2 and 4 will share fee 81, though the fee list names it for group 2 only; group 3
    // gets the fee that opens the bundle.
    Res.Answer("INCIDENT_PQRS_MEASURES", QVariant(),
               Funcs("INCIDENT_PQRS_MEASURES",
                     {{{"GROUP_ID", 2}, {"DESCRIPTION", "Pain Assessment"}, {"MODIFIER_REQUIRED", "N"}},
                      {{"GROUP_ID", 4}, {"DESCRIPTION", "Pain Follow-Up"}, {"MODIFIER_REQUIRED", "N"}},
                      {{"GROUP_ID", 3}, {"DESCRIPTION", "Falls: Risk Assessment"}, {"MODIFIER_REQUIRED", "N"}}}));
    Res.Answer("PQRSFUNC_FEECODES", QVariant(), Funcs("PQRSFUNC_FEECODES", {}));
    // The bundle: the first fee is the pain fee already chosen, the second a new one.
    Res.Answer("BUNDLE_3288F", QVariant(),
               Funcs("BUNDLE_3288F", {{{"ID", 81}, {"CODE", "G8730"}, {"MODIFIER", "GP"}},
                                      {{"ID", 85}, {"CODE", "97530"}, {"MODIFIER", "GP"}}}));
    for (int t : {601, 602, 603})
        AnswerPosting(t);
    TScriptedEntry dialog;
    QStringList hints;
    dialog.Steps = [&hints](TScriptedEntry &D) {
        ASSERT_TRUE(D.Measures());
        // An item reads "code|description=fee ID". The line break inside "Pain\r\ndocumented" has
        // become a space, as a break would cut the item in two.
        EXPECT_EQ(D.colFeeCodes->Items,
                  (QStringList{QStringLiteral("G8730|Pain documented=81"), QStringLiteral("3288f|Falls risk=83")}));
        // Runs parallel to the items above: entry 0, fee 81, belongs to group 2 and entry 1, fee
        // 83, to group 3.
        EXPECT_EQ(D.FeeGroups(), (QList<int>{2, 3}));
        // Pressed before a fee is chosen, so the check must refuse and leave the dialog open for
        // the steps that follow.
        D.btnOK->click();
        hints << D.HintText();
        EXPECT_EQ(D.ModalResult(), 0);
        TDataSet *m = D.Measures();
        m->First();
        SetField(m, "FEE_ID", 81);
        m->Next();
        SetField(m, "FEE_ID", 81);
        m->Next();
        SetField(m, "FEE_ID", 83);
        SetField(m, "MODIFIER", QStringLiteral("8P"));
        D.btnOK->click();
    };
    EXPECT_TRUE(dialog.Execute(Batch, 103, Incident, 221, QDate(), 1));
    EXPECT_EQ(hints, QStringList{QStringLiteral("Fee code is missing.")});
    EXPECT_EQ(dialog.BundleTitles, QStringList{QStringLiteral("3088F Bundle for Falls: Risk Assessment")});
    // 81 once for both measures and not again for the bundle; 83 with its modifier; 85 from the bundle.
    EXPECT_EQ(Posted(), (QStringList{QStringLiteral("81:///"), QStringLiteral("83:8P///"), QStringLiteral("85:///")}));
    EXPECT_EQ(Res.CallCount(QStringLiteral("CommitPQRSFuncTransactions")), 1);
}

// The merge adds the row's modifier behind the incident's, once, and fits it into four slots.
TEST_F(NewPQRSFuncTreatmentDialog, TheRowsModifierJoinsTheIncidentsFunctionModifiers)
{
    const struct
    {
        QStringList Incident;
        const char *Row;
        const char *Posted;
    } cases[] = {
        {{}, "CI", "91:CI///"},
        {{QStringLiteral("GP")}, "CI", "91:GP/CI//"},
        {{QStringLiteral("GP"), QStringLiteral("CI")}, "CI", "91:GP/CI//"},
        {{QStringLiteral("GP"), QStringLiteral(""), QStringLiteral("KX")}, "CI", "91:GP/CI/KX/"},
        {{QStringLiteral("GP"), QStringLiteral("KX"), QStringLiteral("59"), QStringLiteral("76")}, "CI", "91:GP/KX/59/CI"},
        {{QStringLiteral("GP"), QStringLiteral("KX")}, "", "91:GP/KX//"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Row) + " on " + c.Incident.join(QLatin1Char(',')).toStdString());
        // The recorder is shared by the cases, and without this Posted would also list the fees of
        // the earlier ones.
        Res.Calls.clear();
        AnswerCheck(2, c.Incident);
        // Empty for the measures' fees; the functional fee comes with the second answer of this
        // name, so the order of the two must stay.
        Res.Answer("PQRSFUNC_FEECODES", QVariant(), Funcs("PQRSFUNC_FEECODES", {}));
        Res.Answer("INCIDENT_PQRS_MEASURES", QVariant(), Funcs("INCIDENT_PQRS_MEASURES", {}));
        Res.Answer("PQRSFUNC_FEECODES", QVariant(),
                   Funcs("PQRSFUNC_FEECODES", {{{"FEE_ID", 91}, {"FEE_CODE", "G8978"}, {"MODIFIER_REQUIRED", "N"}}}));
        AnswerPosting(700);
        TScriptedEntry dialog;
        const QString row = QString::fromLatin1(c.Row);
        dialog.Steps = [row](TScriptedEntry &D) {
            D.Funcs()->First();
            SetField(D.Funcs(), "MODIFIER", row);
            D.btnOK->click();
        };
        EXPECT_TRUE(dialog.Execute(Batch, 103, Incident, 221, QDate(), 0));
        EXPECT_EQ(Posted(), QStringList{QString::fromLatin1(c.Posted)});
    }
}

// The OK checks are met one after another, each press curing the fault before it: the right, the
// provider, the measure's modifier, then the functional fee's.
TEST_F(NewPQRSFuncTreatmentDialog, TheChecksOfOKAndMIPSNotRequired)
{
    AnswerCheck(1);
    Res.Answer("PQRSFUNC_FEECODES", QVariant(),
               Funcs("PQRSFUNC_FEECODES", {{{"MEASURE_GROUPID", 2}, {"FEE_ID", 81}, {"FEE_CODE", "G8730"}}}));
    // The row already carries fee 81, so the missing-fee check passes and the missing modifier is
    // what stops OK.
    Res.Answer("INCIDENT_PQRS_MEASURES", QVariant(),
               Funcs("INCIDENT_PQRS_MEASURES",
                     {{{"GROUP_ID", 2}, {"DESCRIPTION", "Pain Assessment"}, {"MODIFIER_REQUIRED", "Y"}, {"FEE_ID", 81}}}));
    Res.Answer("PQRSFUNC_FEECODES", QVariant(),
               Funcs("PQRSFUNC_FEECODES", {{{"FEE_ID", 91}, {"FEE_CODE", "G8978"}, {"MODIFIER_REQUIRED", "Y"}}}));
    AnswerPosting(801);
    TScriptedEntry dialog;
    QStringList hints;
    QList<QWidget *> at;
    dialog.Steps = [&](TScriptedEntry &D) {
        // Presses OK, keeps the hint and the control it points at, and expects the dialog to stay
        // open; the lists are compared after the run.
        const auto ok = [&] {
            D.btnOK->click();
            hints << D.HintText();
            at << D.HintControl();
            EXPECT_EQ(D.ModalResult(), 0);
        };
        // Services of another provider need the right.
        ok();
        // Granted while the dialog is open: the next press gets past the first check, so the right
        // is read at the press and not only on opening.
        Res.SignInWith({{23110, 0x8000}});
        D.cbxProviders->ClearValue();
        ok();
        // Provider 222 is in the provider list but is not the incident's own 221, so the value
        // posted below proves the choice was used.
        D.cbxProviders->SetAsInteger(222);
        ok();
        // Without the measures their modifiers are not needed; the functional fee's still is.
        D.chkPQRSNotRequired->SetChecked(true);
        // The handler is called directly after the box is set, so that the grid is read-only
        // before the next press.
        D.chkPQRSNotRequiredClick();
        EXPECT_TRUE(D.grdPQRS->ReadOnly);
        ok();
        SetField(D.Funcs(), "MODIFIER", QStringLiteral("CH"));
        D.btnOK->click();
    };
    // Replaces the rights given in SetUp before the dialog runs, which makes the first press fail.
    Res.SignInWith({});
    EXPECT_TRUE(dialog.Execute(Batch, 103, Incident, 221, QDate(), 1));
    EXPECT_EQ(hints, (QStringList{QStringLiteral("You are not allowed to create/modify services for other providers"),
                                  QStringLiteral("Provider is missing."), QStringLiteral("A modifier is required."),
                                  QStringLiteral("A modifier is required.")}));
    // The last two hints have the same text; only the control tells the measures' grid from the
    // functional one.
    EXPECT_EQ(at, (QList<QWidget *>{static_cast<QWidget *>(dialog.cbxProviders), dialog.cbxProviders, dialog.grdPQRS,
                                    dialog.grdFuncs}));
    EXPECT_EQ(Posted(), QStringList{QStringLiteral("91:CH///")}) << "no measure fee";
    EXPECT_EQ(Res.LastCall(QStringLiteral("CreateTransaction"))->Args.value(5).toInt(), 222);
}

// Four fees fail or succeed at different stages, and one failure must not stop the next fee or the
// commit.
TEST_F(NewPQRSFuncTreatmentDialog, FeesThatCouldNotBePostedAreNamedAndTheOthersCommitted)
{
    AnswerCheck(2);
    Res.Answer("PQRSFUNC_FEECODES", QVariant(), Funcs("PQRSFUNC_FEECODES", {}));
    Res.Answer("INCIDENT_PQRS_MEASURES", QVariant(), Funcs("INCIDENT_PQRS_MEASURES", {}));
    QList<TRow> fees;
    // The ID is 90 plus the last digit of the code: G8978 gives 98, G8979 gives 99, G8980 gives 90
    // and G8981 gives 91.
    for (const char *code : {"G8978", "G8979", "G8980", "G8981"})
        fees << TRow{{"FEE_ID", 90 + QByteArray(code).right(1).toInt()}, {"FEE_CODE", code}, {"MODIFIER", "CH"}};
    Res.Answer("PQRSFUNC_FEECODES", QVariant(), Funcs("PQRSFUNC_FEECODES", fees));
    // G8978: its fee line is refused; G8979: no rule in effect; G8980: no rate; G8981 posts.
    AnswerPosting(901);
    Res.Fail("CreateTransactionFee", QStringLiteral("exception\r\nEXCEPTION_GENERAL\r\nThe party is closed."));
    Res.Answer("BILLING_RULES", QVariant(), TFakeResources::Table(Operation, QStringLiteral("BILLING_RULES"), {}));
    // This rule is for G8980, which gets past the rule check and then stops at the empty rate
    // answer below.
    Res.Answer("BILLING_RULES", QVariant(),
               TFakeResources::Table(Operation, QStringLiteral("BILLING_RULES"), {{{"PARTY_ID", Party}, {"RULE_PERCENTAGE", 100}}}));
    Res.Answer("INCIDENT_RATE", QVariant(), TFakeResources::Table(Operation, QStringLiteral("INCIDENT_RATE"), {}));
    AnswerPosting(904);
    TScriptedEntry dialog;
    dialog.Steps = [](TScriptedEntry &D) { D.btnOK->click(); };
    EXPECT_TRUE(dialog.Execute(Batch, 103, Incident, 221, QDate(), 0));
    // G8978 and G8981 reach this call; the other two stop earlier, at the rule and at the rate.
    EXPECT_EQ(Res.CallCount(QStringLiteral("CreateTransaction")), 2);
    const TFakeCall *deleted = Res.LastCall(QStringLiteral("DeleteBatchTransaction"));
    ASSERT_TRUE(deleted);
    // Transaction 901 existed before its fee line was refused, so it has to be taken out of the
    // batch before the commit.
    EXPECT_EQ(deleted->Args, (QVariantList{Batch, QStringLiteral("901")}));
    EXPECT_EQ(dialog.FailedFees(),
              (QStringList{QStringLiteral("G8978: the fee line was refused"),
                           QStringLiteral("G8979: no billing rule in effect on the service date"),
                           QStringLiteral("G8980: no rate")}));
    EXPECT_EQ(Res.CallCount(QStringLiteral("CommitPQRSFuncTransactions")), 1);
    ASSERT_FALSE(Res.Messages.isEmpty());
    EXPECT_TRUE(Res.Messages.last().startsWith(QStringLiteral("New PQRS/Func Treatment|Some fees could not be posted.|")));
    EXPECT_TRUE(Res.Messages.last().contains(QLatin1String("G8980: no rate")));
}

TEST_F(NewPQRSFuncTreatmentDialog, NothingToReportAndTheMissingMeasuresWarning)
{
    // Nothing to report: true without a dialog; with the warning, false.
    AnswerCheck(-1);
    TScriptedEntry quiet;
    EXPECT_TRUE(quiet.Execute(Batch, 103, Incident, 221, QDate(), 0));
    EXPECT_FALSE(quiet.Shown);
    // The result is the same as above and only the warning differs, so the warning alone turns the
    // answer to false.
    AnswerCheck(-1, {}, -1);
    TScriptedEntry warned;
    EXPECT_FALSE(warned.Execute(Batch, 103, Incident, 221, QDate(), 0));
    EXPECT_FALSE(warned.Shown);
    ASSERT_FALSE(Res.Messages.isEmpty());
    EXPECT_EQ(Res.Messages.last(), QStringLiteral("Incident Measure|Warning: This Medicare client does not have any "
                                                  "MIPS/Functional Reporting measures attached.|"));
    // No answer at all, and a cancelled run: false, nothing posted; a new batch is drawn when none is given.
    Res.Answer("GetValue", 77);
    // No answer to the incident check is queued for this run, and the batch passed is 0, so the
    // number 77 is drawn for it first.
    TScriptedEntry unanswered;
    EXPECT_FALSE(unanswered.Execute(0, 103, Incident, 221, QDate(), 0));
    EXPECT_EQ(unanswered.BatchID(), 77);
    EXPECT_EQ(Res.CallCount(QStringLiteral("CreateTransaction")), 0);
    EXPECT_EQ(Res.CallCount(QStringLiteral("CommitPQRSFuncTransactions")), 0);
}
