// The new-service dialog against the development server's demo practice:
// pre-filling from the incident, the required marks, the party grid under
// Paul Anderson's 80 % rule with the office tax, typed party amounts, a
// package posted in one batch and group, the checks on OK in their order, a
// posting that fails half-way and is taken back, and the whole road from the
// client record's "New Treatment".
// The several-entries dialog gives its batch back on Escape and on closing.
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraBillingPartyGrid.h"
#include "Accounts/KalmoraNewTreatmentDialog.h"
#include "Accounts/KalmoraNewTreatmentSplittingDialog.h"
#include "Accounts/KalmoraMutipleNewTreatmentDialog.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraBillingRules.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraGlobals.Errors.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientDetailModule.h"
#include "StringList.h"
#include "Variants.h"

#include "ClientEndToEnd.h"
#include "ModalSteps.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace NewTreatmentDialogEndToEndLocal {

// Runs the user's steps in place of the modal loop.
class TStepDialog : public TKalmoraNewTreatmentDialogForm
{
public:
    using TKalmoraNewTreatmentDialogForm::TKalmoraNewTreatmentDialogForm;
    // The test's part as the user. It runs synchronously inside Add or Adjust, so what it captures
    // by reference only has to outlive that call; when left unset, the dialog behaves as if
    // cancelled.
    std::function<void(TStepDialog &)> Steps;
    // No event loop runs and nothing is put on screen here, so a step can click OK and read
    // ModalResult() or HintText() in its next statement.
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        // Only mrOk counts as accepted. A dialog that a failed check would have kept open has no
        // mrOk when the steps end, and so goes back to the caller as a cancel instead of hanging
        // the test.
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
    using TKalmoraNewTreatmentDialogForm::ApplyCharges;
};

// The server's answers, with one function made to fail on its n-th call.
class TFailingResources : public TEndToEndResources
{
public:
    QString FailFunc;
    // Calls is at least 1 when it is compared, so the default 0 never matches and nothing fails
    // until a test sets both the name and the number.
    int FailAt = 0;
    // Counts calls of the chosen function only and is not reset when a test changes FailFunc.
    int Calls = 0;
    using TEndToEndResources::CallFunc;
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override
    {
        // The order of the two conditions matters: other functions must not move the counter. With
        // FailAt = 3 the first and second matching calls pass, the third throws before it reaches
        // the base class, so the server never sees it, and a fourth would pass again because the
        // test is for equality.
        if (AFunc == FailFunc && ++Calls == FailAt)
            throw EKalmoraException(QStringLiteral("The line could not be written."));
        return TEndToEndResources::CallFunc(AServiceName, AFunc, Args);
    }
};

// Each test gets a fresh fixture with its own server. Most tests drive a TStepDialog through
// RunAdd; those that need the client record or the several-entries dialog use the real modal
// dialog and hand their steps to WhenShown before opening it. The outcome is then read from the
// database with Postings or Server.Scalar, not from the dialog alone.
class NewTreatmentEndToEnd : public TClientEndToEnd
{
protected:
    using TStepDialog = NewTreatmentDialogEndToEndLocal::TStepDialog;
    // Row IDs in the demo practice: the client, his incident and the paying party. The SQL and the
    // grid lookups below depend on them.
    static constexpr int Paul = 101, BackPain = 301, Insurer = 251;
    // A fixed day keeps the results independent of the day the tests run. It lies after the
    // discharge date of 2026-03-01 that one test gives the incident.
    static inline const QDate ServiceDay{2026, 6, 15};
    // Not owned: it points into the resources handed over to SignIn, and lets a test arm a failure
    // through the concrete type.
    TFailingResources *Failing = nullptr;

    void SetUp() override
    {
        // The database lives in memory, so the rules, fees and users a test changes are gone with
        // its server.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        auto res = std::make_unique<TFailingResources>();
        // The raw pointer has to be taken before the move in the next statement, which leaves res
        // empty.
        Failing = res.get();
        // A fatal failure inside a helper returns from that helper only; the macro makes SetUp
        // stop as well, so no test goes on without a signed-in user.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, false, std::move(res)));
    }

    int Fee(const char *ACode)
    {
        // Fees are looked up by code, so the tests do not depend on row IDs, and fees that a test
        // inserts itself are found in the same way.
        return Server.Scalar(QStringLiteral("SELECT ID FROM FEE WHERE CODE = ?"), {QString::fromLatin1(ACode)}).toInt();
    }

    // Opens the entry for Paul's back pain on the service day with a fee item.
    static void Enter(TKalmoraNewTreatmentDialogForm &D, int AFeeID)
    {
        // The date goes in before the fee, so the service day already stands when the fee is
        // chosen and its charge is worked out.
        D.edtServiceDate->SetAsDate(ServiceDay);
        // SetAsDate fills the editor, and ChangeValue then hands it its own value, in the same way
        // the fee is entered in the next step.
        D.edtServiceDate->ChangeValue(D.edtServiceDate->AsValue());
        D.cbxFeeCodes->ChangeValue(QString::number(AFeeID));
    }

    // Runs Add for Paul's back pain; the steps run while it shows.
    int RunAdd(const std::function<void(TStepDialog &)> &ASteps, int AIncidentID = BackPain)
    {
        // A new dialog for every run, so rules changed in the database between two runs are read
        // afresh. Rows, charges and controls seen in the steps must not be used after RunAdd
        // returns.
        TStepDialog dialog;
        dialog.Steps = ASteps;
        QDate date;
        QString fees;
        // Add writes through these references; RunAdd drops what comes back. A test that checks
        // them calls Add on a dialog of its own.
        int batch = 0, provider = 0, force = 7;
        // Gives the incident's ID after a posting and -1 after a cancel.
        return dialog.Add(-1, -1, Paul, AIncidentID, date, fees, batch, provider, force);
    }

    static int PartyRow(const TKalmoraNewTreatmentDialogForm &D, int AParty)
    {
        // The row's Tag holds the party's ID, so tests need not know the order in which the grid
        // lists the parties. A party without a row gives -1, which must not be used as a row
        // index.
        for (int r = 0; r < D.grdBillingParties->RowCount(); ++r)
            if (D.grdBillingParties->GetRows(r)->Tag == AParty)
                return r;
        return -1;
    }

    static Currency Cell(const TKalmoraNewTreatmentDialogForm &D, int ACol, int ARow)
    {
        // Reads the text the user sees and parses it back, so the comparisons are made on the
        // amounts as shown, to the cent.
        return ParseTypedAmount(D.grdBillingParties->GetCells(ACol, ARow));
    }

    static QStringList Headers(TKGrid *AGrid)
    {
        QStringList h;
        // Goes over all columns in grid order without asking whether they are visible; a hidden
        // column would still be listed.
        for (int i = 0; i < AGrid->Columns()->Count(); ++i)
            h << AGrid->Columns()->GetItem(i)->Header()->Caption();
        return h;
    }

    int Postings(const QString &AWhere = QStringLiteral("1"))
    {
        // AWhere goes into the statement as SQL text while the incident is bound as a parameter.
        // The default 1 is true for every row. A condition containing OR needs its own brackets,
        // because it is joined on with AND. Services without a positive batch number are not
        // counted, so the result is not the incident's full number of services.
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ? AND BATCH_ID > 0 AND %1")
                                 .arg(AWhere),
                             {BackPain})
            .toInt();
    }
};

} // namespace NewTreatmentDialogEndToEndLocal

using NewTreatmentEndToEnd = NewTreatmentDialogEndToEndLocal::NewTreatmentEndToEnd;

// The incident is passed as -1, so the dialog has to find one itself. The other arguments start
// with values Add would not choose, which tells a value it wrote from one it left alone.
TEST_F(NewTreatmentEndToEnd, AddWithOnlyAClientPrefillsTheIncidentAndHidesTheForcedEntry)
{
    // Has to be set before the dialog opens; the forced entry's box is expected to be hidden with
    // this setting at N.
    Res->GlobalSettings()->SetPQRSFLREntryProtection(QStringLiteral("N"));
    // RunAdd would throw away the returned references, which are what this test checks at its end.
    TStepDialog dialog;
    bool checked = false;
    dialog.Steps = [&checked](TStepDialog &D) {
        EXPECT_EQ(D.cbxIncidents->AsValue(), QString::number(BackPain)) << "the client's newest open incident";
        EXPECT_EQ(D.lblTitle->text(), QStringLiteral("New Treatments for Anderson, Paul"));
        // isHidden() reports a control's own hiding. isVisible() would be false for every control
        // here, since the dialog itself is never put on screen.
        EXPECT_TRUE(D.cbxForcePQRSFuncEntry->isHidden());
        EXPECT_EQ(D.ClientID(), Paul);
        EXPECT_EQ(D.cbxTreatingProviders->AsValue(), QStringLiteral("221")) << "the incident's provider";
        // Without this flag the test would pass even if the steps never ran and none of the
        // expectations above were tried.
        checked = true;
        D.btnCancel->click();
    };
    QDate date(2020, 1, 1);
    QString fees = QStringLiteral("x");
    int batch = 5, provider = 9, force = 7;
    // On a cancel the batch becomes -1, the fee list is emptied and the forced entry goes from 7
    // to 0, while the caller's date and provider keep their values.
    EXPECT_EQ(dialog.Add(-1, -1, Paul, -1, date, fees, batch, provider, force), -1);
    EXPECT_TRUE(checked);
    EXPECT_EQ(force, 0);
    EXPECT_EQ(batch, -1);
    EXPECT_TRUE(fees.isEmpty());
    EXPECT_EQ(date, QDate(2020, 1, 1)) << "unchanged on cancel";
    EXPECT_EQ(provider, 9);
}

// One dialog goes through four fees in turn, so each check also shows that the marks of the fee
// before it were taken away again.
TEST_F(NewTreatmentEndToEnd, RequiredMarksFollowTheCountTypeAndATimedFeeNeedsItsDuration)
{
    Server.Exec(QStringLiteral("UPDATE FEE SET UNIT_DURATION = 20 WHERE CODE = 'GRP-VISIT'"));
    Server.Exec(QStringLiteral("UPDATE FEE SET EXTENSIONTYPE_ID = 10, UNIT_DURATION = 20 WHERE CODE = 'GRP-VISIT'"));
    // 97112 and the changed GRP-VISIT both count as type 10 and differ in the unit duration:
    // without one the user must give units, with one of 20 he must give the duration.
    const int quantity = Fee("E0730"), units = Fee("97112"), unitsTimed = Fee("GRP-VISIT"), timed = Fee("97035");
    RunAdd([&](TStepDialog &D) {
        Enter(D, quantity);
        EXPECT_FALSE(D.lblQuantityRequired->isHidden());
        EXPECT_TRUE(D.lblUnitsRequired->isHidden());
        D.cbxFeeCodes->ChangeValue(QString::number(units));
        EXPECT_FALSE(D.lblUnitsRequired->isHidden()) << "type 10 without a unit duration";
        EXPECT_TRUE(D.lblDurationRequired->isHidden());
        D.cbxFeeCodes->ChangeValue(QString::number(unitsTimed));
        EXPECT_TRUE(D.lblUnitsRequired->isHidden());
        EXPECT_FALSE(D.lblDurationRequired->isHidden()) << "type 10 with a unit duration of 20";
        D.cbxFeeCodes->ChangeValue(QString::number(timed));
        // F4 tells the fee's usage rule over the description in its own
        // balloon, for half a minute.
        ASSERT_TRUE(D.actFeeUsageRule->isEnabled());
        // A disabled QAction ignores trigger(), so the check above has to stop the test first;
        // otherwise the missing balloon would look like a fault of the hint.
        D.actFeeUsageRule->trigger();
        ASSERT_TRUE(D.UsageHint->Active());
        EXPECT_EQ(D.UsageHint->Header(), QStringLiteral("Fee Usage Rule: "));
        EXPECT_EQ(D.UsageHint->Hint(), QStringLiteral("\nBill one unit per 15 minutes of direct contact."));
        EXPECT_EQ(D.UsageHint->ShownImageIndex(), 12);
        // The limit is 500 at a scale factor of 1 and grows with the factor: at 1.25 it is 625.
        EXPECT_EQ(D.UsageHint->MaxWidth, qRound(500 * D.ScaleFactor()));
        EXPECT_TRUE(D.UsageHint->HideTimer()->isActive());
        EXPECT_EQ(D.UsageHint->HideTimer()->interval(), 30000);
        EXPECT_FALSE(KalmoraGlobalResources->BalloonHint()->Active()) << "the checks' balloon is left alone";
        // Fires the timer's signal by name, since code outside QTimer cannot emit it. The direct
        // connection runs the handlers before the call returns, so the test need not wait the 30
        // seconds.
        QMetaObject::invokeMethod(D.UsageHint->HideTimer(), "timeout", Qt::DirectConnection);
        EXPECT_FALSE(D.UsageHint->Active()) << "gone when its time is up";
        EXPECT_FALSE(D.UsageHint->Window()->isVisible());
        // The steps run without the dialog on screen. It has to be really shown first, or the
        // hide() below would change nothing and could not take the balloon with it.
        D.show();
        D.actFeeUsageRule->trigger();
        ASSERT_TRUE(D.UsageHint->Active());
        D.hide();
        EXPECT_FALSE(D.UsageHint->Active()) << "and with its dialog";
        // The timed fee chosen last is still in place; with its duration emptied, OK has exactly
        // the required value missing.
        D.edtDuration->SetAsValue(QString());
        D.btnOK->click();
        EXPECT_EQ(D.HintText(), QStringLiteral("Fee duration is required"));
        EXPECT_EQ(D.HintControl(), D.edtDuration);
        EXPECT_NE(D.ModalResult(), mrOk);
    });
    // Counted after the dialog has gone: the refused OK left nothing on the server.
    EXPECT_EQ(Postings(), 0);
    Res->Shown.clear();
}

// The fee is 97.35. The payor's 80 % is 77.88 and the client's rest is 19.47, which add up to the
// charge again. The tax is worked out for each party on its own share and rounded to the cent.
TEST_F(NewTreatmentEndToEnd, PartyGridSplitsEightyPercentWithTheOfficeTaxToTheCent)
{
    const int brace = Fee("BRACE-RENT");
    RunAdd([&](TStepDialog &D) {
        Enter(D, brace);
        ASSERT_EQ(D.ChargeCount(), 1);
        EXPECT_EQ(D.Charge(0)->Amount(), Currency::Parse(QStringLiteral("97.35")));
        EXPECT_EQ(Headers(D.grdBillingParties),
                  (QStringList{QStringLiteral("Charged to"), QStringLiteral("Amount"), QStringLiteral("GST"),
                               QStringLiteral("Total"), QStringLiteral("Visits"), QStringLiteral("Units")}));
        // Asserted before use, because Cell would otherwise be asked for row -1.
        const int payor = PartyRow(D, Insurer), client = PartyRow(D, Paul);
        ASSERT_GE(payor, 0);
        ASSERT_GE(client, 0);
        EXPECT_EQ(Cell(D, 1, payor), Currency::Parse(QStringLiteral("77.88")));
        EXPECT_EQ(Cell(D, 1, client), Currency::Parse(QStringLiteral("19.47")));
        // Guards the rounding: the two shares must give back the charge exactly, with no cent lost
        // or gained.
        EXPECT_EQ(Cell(D, 1, payor) + Cell(D, 1, client), D.Charge(0)->Amount());
        // The figures agree with a tax of 5 %: 77.88 gives 3.894, rounded to 3.89, and a total of
        // 81.77. For the client 19.47 gives 0.9735, rounded to 0.97, and a total of 20.44.
        EXPECT_EQ(Cell(D, 2, payor), Currency::Parse(QStringLiteral("3.89")));
        EXPECT_EQ(Cell(D, 3, payor), Currency::Parse(QStringLiteral("81.77")));
        EXPECT_EQ(Cell(D, 3, client), Currency::Parse(QStringLiteral("20.44")));
        // The index depends on the tax column. With GST shown the total is the fourth column;
        // without it, as in the last run below, the header list puts it one place earlier.
        EXPECT_EQ(D.TotalColumn(), 3);
    });
    // A tax-exempt party pays no tax; an office without taxes has no tax column.
    Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET TAX_EXEMPT = 'Y' WHERE INCIDENT_ID = ? AND PARTY_ID = ?"),
                {BackPain, Insurer});
    RunAdd([&](TStepDialog &D) {
        Enter(D, brace);
        const int payor = PartyRow(D, Insurer);
        EXPECT_EQ(Cell(D, 3, payor), Cell(D, 1, payor));
    });
    // Removes the taxes altogether, unlike the exemption above, which keeps the column and only
    // leaves the payor's share untaxed.
    Server.Exec(QStringLiteral("DELETE FROM LOCATION_TAX"));
    RunAdd([&](TStepDialog &D) {
        Enter(D, brace);
        EXPECT_EQ(Headers(D.grdBillingParties),
                  (QStringList{QStringLiteral("Charged to"), QStringLiteral("Amount"), QStringLiteral("Total"),
                               QStringLiteral("Visits"), QStringLiteral("Units")}));
    });
    Res->Shown.clear();
}

// A typed amount is judged against the whole charge and against its sign, and a refusal leaves
// both the reason and the old share in place.
TEST_F(NewTreatmentEndToEnd, TypedPartyAmountsStayBetweenZeroAndTheCharge)
{
    // A rate of 40 makes the shares whole: 32 for the payor at 80 % and 8 for the client.
    Server.Exec(QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE, EXTENSIONTYPE_ID, IS_PACKAGE, COUNTRY_ID, "
                               "LOCATION_ID, DELETED) VALUES ('T40', 'Forty dollar visit', 40, 6, 'N', 2, 0, 'N')"));
    const int fee = Fee("T40");
    RunAdd([&](TStepDialog &D) {
        Enter(D, fee);
        ASSERT_EQ(D.Charge(0)->Amount(), Currency(40));
        const int payor = PartyRow(D, Insurer), client = PartyRow(D, Paul);
        QString reason;
        // 50 is more than the charge of 40, whatever the other party pays.
        EXPECT_FALSE(D.AcceptPartyAmount(payor, QStringLiteral("50"), reason));
        EXPECT_EQ(reason, QStringLiteral("Amount can not exceed the total amount of $40.00"));
        EXPECT_EQ(Cell(D, 1, payor), Currency(32)) << "the old value stays";
        EXPECT_FALSE(D.AcceptPartyAmount(payor, QStringLiteral("-10"), reason)) << "the opposite sign";
        // The upper limit itself is allowed: 40 of 40 moves the whole charge to the client.
        EXPECT_TRUE(D.AcceptPartyAmount(client, QStringLiteral("40"), reason));
        const TKalmoraCharge &c = *D.Charge(0);
        const TKalmoraBillingRuleEntry *e = nullptr;
        // The grid shows only amounts; the charge's own entry for the client is looked up by party
        // to see what the typed value did to the fields that get posted.
        for (int i = 0; i < c.RuleCount(); ++i)
            if (c.GetBillingRuleEntry(i)->PartyID == Paul)
                e = c.GetBillingRuleEntry(i);
        ASSERT_TRUE(e);
        // With the full charge the client also takes all its visits and units, and the parts that
        // a deductible or co-pay had worked out are set to zero, as the typed amount replaces
        // them.
        EXPECT_EQ(e->Charge, Currency(40));
        EXPECT_EQ(e->Visits, c.Visits);
        EXPECT_EQ(e->Units, c.Units);
        EXPECT_TRUE(e->ClientDeductible.IsZero());
        EXPECT_TRUE(e->ClientCoPay.IsZero());
    });
    // Changes the rule between two runs; the next dialog reads it when it opens.
    Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET CHARGE_TO_CLIENT_ONLY = 'Y' WHERE INCIDENT_ID = ?"), {BackPain});
    RunAdd([&](TStepDialog &D) {
        Enter(D, fee);
        const int payor = PartyRow(D, Insurer), client = PartyRow(D, Paul);
        QString reason;
        // Under this rule 5 would be within the charge, yet the payor may hold nothing but 0. In
        // turn the client may not be set to 0, since the fee would then have nobody to bear it.
        EXPECT_FALSE(D.AcceptPartyAmount(payor, QStringLiteral("5"), reason));
        EXPECT_EQ(reason, QStringLiteral(" The fee must be charged to the client only."));
        EXPECT_TRUE(D.AcceptPartyAmount(payor, QStringLiteral("0"), reason));
        EXPECT_FALSE(D.AcceptPartyAmount(client, QStringLiteral("0"), reason));
        EXPECT_EQ(reason, QStringLiteral(" The fee must be charged to the client only."));
    });
    Res->Shown.clear();
}

// The package opens into two charges. The second must reckon with what the first one uses up,
// although neither is posted yet.
TEST_F(NewTreatmentEndToEnd, APackageCarriesUsageOverAndPostsInOneBatchAndGroup)
{
    const int package = Fee("PKG-NM");
    int incident = RunAdd([&](TStepDialog &D) {
        Enter(D, package);
        ASSERT_EQ(D.ChargeCount(), 2);
        EXPECT_FALSE(D.edtDuration->isEnabled()) << "counts belong to the single charges";
        // Finds the payor's entry in a charge. The cast on the null pointer is needed because both
        // returns of a lambda must deduce the same pointer type.
        const auto payorOf = [](const TKalmoraCharge *c) {
            for (int i = 0; i < c->RuleCount(); ++i)
                if (c->GetBillingRuleEntry(i)->PartyID == Insurer)
                    return c->GetBillingRuleEntry(i);
            return static_cast<TKalmoraBillingRuleEntry *>(nullptr);
        };
        const TKalmoraBillingRuleEntry *first = payorOf(D.Charge(0)), *second = payorOf(D.Charge(1));
        ASSERT_TRUE(first && second);
        // A first share of zero would make the carry-over checks below pass without proving
        // anything.
        EXPECT_GT(first->Charge, Currency());
        // The used totals run on through the list: if the first charge starts at 0 used and takes
        // 40, the second must start at 40, and likewise for visits and units. Otherwise two
        // charges entered together could each count against the same remaining limit.
        EXPECT_EQ(second->TotalUsedAmount, first->TotalUsedAmount + first->Charge);
        EXPECT_EQ(second->TotalUsedVisits, first->TotalUsedVisits + first->Visits);
        EXPECT_EQ(second->TotalUsedUnits, first->TotalUsedUnits + first->Units);
        D.btnSelectAll->click();
        D.btnOK->click();
        EXPECT_EQ(D.HintText(), QString());
        EXPECT_EQ(D.ModalResult(), mrOk);
    });
    EXPECT_EQ(incident, BackPain);
    EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 2);
    // Three results in one string: the number of different batches, the number of different
    // groups, and the smallest outcome of GROUP_INDEX > 0, which is 0 or 1. So 1:1:1 means one
    // batch, one group and a positive group number.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT BATCH_ID) || ':' || COUNT(DISTINCT GROUP_INDEX) || ':' "
                                           "|| MIN(GROUP_INDEX > 0) FROM SERVICE_TRANSACTION WHERE BATCH_ID > 0"))
                  .toString(),
              QStringLiteral("1:1:1"));
    // The inner query sorts by ID, the order in which the rows were written, before the codes are
    // joined into one string.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(F.CODE, ',') FROM (SELECT FEE_ID FROM SERVICE_TRANSACTION "
                                           "WHERE BATCH_ID > 0 ORDER BY ID) T JOIN FEE F ON F.ID = T.FEE_ID"))
                  .toString(),
              QStringLiteral("97035,97112")) << "posted in list order";
    // The sequence stands at the batch that was used, so the package drew one number and none was
    // taken and left unused after it.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT VALUE FROM SEQUENCES WHERE NAME = 'SEQ_BATCH'")).toInt(),
              Server.Scalar(QStringLiteral("SELECT MAX(BATCH_ID) FROM SERVICE_TRANSACTION")).toInt());
    Res->Shown.clear();
}

// A package's code the user declines at the coding-edit question is left out
// and the rest posts: the entry no longer fails as if a code could not be
// written, which made such a package impossible to post.
TEST_F(NewTreatmentEndToEnd, APackageCodeDeclinedAtTheCodingEditIsLeftOutAndTheRestPosts)
{
    // The pair inserted next is looked at only for rules with this check switched on.
    Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET ENABLE_CCI_CHECKING = 'Y' WHERE INCIDENT_ID = ?"), {BackPain});
    // Makes the package's own two codes a pair that may not be billed together, so posting it must
    // raise the question once.
    Server.Exec(QStringLiteral("INSERT INTO CCI_CODEPAIR (FEE_ID, FEE_CODE, CCI_FEEID, CCI_FEECODE, PAYOR_ID, COUNTRY_ID, "
                               "CHECK_OPTION, CCI_OPTION, CCI_MODIFIER) VALUES (?, '97112', ?, '97035', 0, 0, 0, '0', '')"),
                {Fee("97112"), Fee("97035")});
    const int package = Fee("PKG-NM");
    RunAdd([&](TStepDialog &D) {
        Enter(D, package);
        ASSERT_EQ(D.ChargeCount(), 2);
        D.btnSelectAll->click();
        D.btnOK->click();
        // Declining one code still counts as a completed entry, so the dialog closes with OK.
        EXPECT_EQ(D.ModalResult(), mrOk);
    });
    // Exactly one message: the question itself. A report of a failed posting would come on top of
    // it.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().contains(QStringLiteral("is not permitted by"))) << Res->Shown.first().toStdString();
    Res->Shown.clear();
    // Joining the codes checks the count and the identity together; a second committed service
    // would appear after a comma.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(F.CODE, ',') FROM SERVICE_TRANSACTION T JOIN FEE F ON "
                                           "F.ID = T.FEE_ID WHERE T.BATCH_ID > 0 AND T.BATCH_COMMITTED = 'Y'"))
                  .toString(),
              QStringLiteral("97035"));
}

// Two checks, each with everything else in order: first a right the user lacks, which marks a
// control, then a question about the incident, which stops the posting without a hint.
TEST_F(NewTreatmentEndToEnd, OKStopsAtTheFirstFailingCheck)
{
    // Another performing provider without the right to enter services of others.
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk-pass-1"), QStringLiteral("Clerk"), 1);
    // None of the rights given here lets the clerk enter services for others, which is what the
    // check must notice.
    for (int right : {21800, 21900, 20010, 10000})
        Server.SetPrivilege(clerk, 1, right, 0x8000 | 7);
    // Signing in again uses the same resources object, so the server and the Failing pointer stay
    // valid while the user's rights change.
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("clerk"), QStringLiteral("clerk-pass-1"), 1), 0);
    const int brace = Fee("BRACE-RENT");
    RunAdd([&](TStepDialog &D) {
        Enter(D, brace);
        D.btnSelectAll->click();
        D.btnOK->click();
        EXPECT_EQ(D.HintText(), QStringLiteral("You are not allowed to create/modify services for other providers"));
        // The provider was filled in from the incident and is not the clerk, so the balloon has to
        // point at that field.
        EXPECT_EQ(D.HintControl(), D.cbxTreatingProviders);
    });
    // Back to the administrator, so the missing right cannot be what stops the second part.
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1), 0);

    // A discharged incident asks first; Cancel posts nothing.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = '2026-03-01' WHERE ID = ?"), {BackPain});
    QString asked;
    // Answers the task dialog without showing it and keeps its text. The variable it writes to is
    // local to the test and must outlive every dialog run below.
    Res->TaskDialogRunner = [&asked](TKTaskDialog &d) {
        asked = d.Content().trimmed();
        return int(mrCancel);
    };
    RunAdd([&](TStepDialog &D) {
        Enter(D, brace);
        D.btnSelectAll->click();
        D.btnOK->click();
        EXPECT_NE(D.ModalResult(), mrOk);
        // No balloon: the entry stopped because of the answer, not because of an earlier field
        // check.
        EXPECT_EQ(D.HintText(), QString());
    });
    EXPECT_EQ(asked, QStringLiteral("The service incident was discharged,\nDo you want to continue to process?"));
    EXPECT_EQ(Postings(), 0);
}

// An entry is all or nothing until it is committed: the first charge was already written when the
// second one fails, and it must go too.
TEST_F(NewTreatmentEndToEnd, AFailedFeeLineTakesTheWholeEntryBackAndASecondOKPostsOnce)
{
    const int package = Fee("PKG-NM");
    // The first charge writes two lines (insurer and client); the third
    // call is the second charge's first line.
    Failing->FailFunc = QStringLiteral("CreateTransactionFee");
    // Calls starts at 0 and only counts this function, so the number fits the first OK only.
    Failing->FailAt = 3;
    QStringList seen;
    int incident = RunAdd([&](TStepDialog &D) {
        Enter(D, package);
        D.btnSelectAll->click();
        D.btnOK->click();
        EXPECT_NE(D.ModalResult(), mrOk) << "the dialog stays open";
        // Looked at inside the steps, between the two clicks; after the second OK the state left
        // by the failure could no longer be seen.
        EXPECT_EQ(Postings(), 0) << "no posting of the entry remains";
        // Kept for the check after the dialog, then emptied, so the second OK starts with no old
        // messages.
        seen = Res->Shown;
        Res->Shown.clear();
        // Ends the failures for the retry, which uses the same dialog and the same charges.
        Failing->FailFunc.clear();
        D.btnOK->click();
        EXPECT_EQ(D.ModalResult(), mrOk);
    });
    EXPECT_FALSE(seen.isEmpty()) << "the user is told";
    EXPECT_EQ(incident, BackPain);
    // Two and not three: had the first charge stayed behind, the second OK would have posted it
    // again.
    EXPECT_EQ(Postings(), 2);
    EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 2);
    // Taking a service back must remove its fee lines as well; a line whose service is gone would
    // be counted here.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE WHERE TRANSACTION_ID NOT IN (SELECT ID "
                                           "FROM SERVICE_TRANSACTION)"))
                  .toInt(),
              0);
    Res->Shown.clear();
}

// Here the client record opens the real dialog with its modal loop, so the steps are handed to
// WhenShown instead of RunAdd.
TEST_F(NewTreatmentEndToEnd, NewTreatmentFromTheClientRecordPostsAPackageThatShowsNextTime)
{
    // The record's action reaches the dialog through the registered runners, so they must be in
    // place before it is executed.
    RegisterAccountsDialogRunners();
    const int package = Fee("PKG-NM");
    // Names and values are two parallel lists: the client's ID is the first pair and the location
    // the second.
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Paul, 1});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    // Brings the action's state up to date with the record just opened, before it is asked whether
    // it is enabled.
    record->actNewTreatment->Update();
    ASSERT_TRUE(record->actNewTreatment->Enabled());
    bool posted = false;
    // Has to be set up before Execute(), which does not return until the dialog is closed.
    WhenShown<TKalmoraNewTreatmentDialogForm>([&](TKalmoraNewTreatmentDialogForm *D) {
        EXPECT_EQ(D->cbxIncidents->AsValue(), QString::number(BackPain));
        D->edtServiceDate->SetAsDate(ServiceDay);
        D->edtServiceDate->ChangeValue(D->edtServiceDate->AsValue());
        D->cbxFeeCodes->ChangeValue(QString::number(package));
        D->btnSelectAll->click();
        SaveShot(D, "37-new-treatment-dialog", QSize(1060, 720));
        D->btnOK->click();
        posted = D->ModalResult() == mrOk;
        // Ends the modal loop when a check has kept the dialog open; without it Execute() would
        // never return and the test would hang instead of failing.
        if (!posted)
            D->SetModalResult(mrCancel);
    });
    record->actNewTreatment->Execute();
    EXPECT_TRUE(posted);
    Res->Shown.clear();
    // The second opening checks that the posted services are read back from the server by a new
    // dialog.
    WhenShown<TKalmoraNewTreatmentDialogForm>([&](TKalmoraNewTreatmentDialogForm *D) {
        EXPECT_EQ(D->grdCurrentTransactions->RowCount(), 2);
        // Minutes and units do not add up: no count total.
        EXPECT_EQ(D->grdCurrentTransactions->Columns()->GetItem(1)->Footer()->Caption(), QString());
        // Row 0 is 97112, the charge the package posts second, so the list begins with the later
        // one.
        EXPECT_EQ(D->grdCurrentTransactions->GetCells(2, 0), QStringLiteral("1 unit(s)"));
        EXPECT_EQ(D->grdCurrentTransactions->GetCells(3, 0), QStringLiteral("97112"));
        EXPECT_EQ(D->cbxFeeCodes->AsValue(), QString::number(package)) << "the last services were the package";
        D->btnCancel->click();
    });
    record->actNewTreatment->Execute();
    Res->Shown.clear();
}

// The splitting dialog takes each amount by itself and checks the sum on its OK only; its changes
// reach the entry's grid only if it is accepted.
TEST_F(NewTreatmentEndToEnd, AManualSplitMustAddUpAndCancelKeepsTheShares)
{
    // A rate of 250 splits into 200 and 50, so a changed share is easy to tell from an original
    // one.
    Server.Exec(QStringLiteral("INSERT INTO FEE (CODE, DESCRIPTION, RATE, EXTENSIONTYPE_ID, IS_PACKAGE, COUNTRY_ID, "
                               "LOCATION_ID, DELETED) VALUES ('T250', 'Assessment', 250, 6, 'N', 2, 0, 'N')"));
    const int fee = Fee("T250");
    RunAdd([&](TStepDialog &D) {
        Enter(D, fee);
        const int payor = PartyRow(D, Insurer), client = PartyRow(D, Paul);
        ASSERT_EQ(Cell(D, 1, payor), Currency(200));
        QString hint;
        WhenShown<TKalmoraNewTreatmentSplittingDialogForm>([&](TKalmoraNewTreatmentSplittingDialogForm *S) {
            // The row numbers were found in the entry's grid and are used in the split's grid too,
            // so both must list the parties in the same order. 150 and 50 are each allowed, but
            // they make 200 and not 250.
            EXPECT_TRUE(S->AcceptPartyAmount(payor, QStringLiteral("150")));
            EXPECT_TRUE(S->AcceptPartyAmount(client, QStringLiteral("50")));
            S->btnOK->click();
            // Read while the dialog is still open, before Cancel ends it.
            hint = S->HintText();
            S->btnCancel->click();
        });
        // Two parties only: the button stays off, the split is opened directly.
        D.btnSplittingClick();
        EXPECT_EQ(hint, QStringLiteral("The total amount should be equal to $250.00"));
        EXPECT_EQ(Cell(D, 1, payor), Currency(200)) << "Cancel leaves the shares";
        EXPECT_EQ(Cell(D, 1, client), Currency(50));
    });
    Res->Shown.clear();
}

TEST_F(NewTreatmentEndToEnd, WithoutTheRightToSeeAmountsTheMoneyColumnsAreHidden)
{
    const int clerk = Server.AddUser(QStringLiteral("front"), QStringLiteral("front-pass-1"), QStringLiteral("Front"), 1);
    // The only right the user gets; the one for seeing amounts is left out.
    Server.SetPrivilege(clerk, 1, 20010, 0x8000 | 7);
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("front"), QStringLiteral("front-pass-1"), 1), 0);
    RunAdd([&](TStepDialog &D) {
        Enter(D, Fee("BRACE-RENT"));
        TKColumns *cols = D.grdBillingParties->Columns();
        // The columns are hidden and not removed, so the count stays at six and the indexes 1 to 3
        // still mean amount, tax and total.
        ASSERT_EQ(cols->Count(), 6);
        for (int i : {1, 2, 3})
            EXPECT_FALSE(cols->GetItem(i)->Visible()) << cols->GetItem(i)->Header()->Caption().toStdString();
        EXPECT_TRUE(cols->GetItem(0)->Visible());
        EXPECT_TRUE(D.btnSplitting->isHidden());
        EXPECT_TRUE(D.edtAmount->isHidden());
        // Starts as true, so a false can only come from the handler, which is called directly as
        // the grid would do before editing.
        bool accept = true;
        D.grdBillingParties->OnBeforeEdit(D.grdBillingParties, 1, 0, accept);
        EXPECT_FALSE(accept) << "no party amount is typed";
        // The list's wide column takes the hidden amount's width once, however
        // often the incident is chosen again.
        TKCustomColumn *wide = D.grdCurrentTransactions->Columns()->GetItem(1);
        // Taken when the incident has already been chosen once, so the hidden amount's width is in
        // it. Each further run of the handler must start from the same base and not add that width
        // again.
        const int width = wide->Width();
        for (int i = 0; i < 2; ++i)
            D.cbxIncidents->OnChange(D.cbxIncidents);
        EXPECT_EQ(wide->Width(), width);
    });
    Res->Shown.clear();
}

// An adjustment comes with its service, day and batch already fixed by the caller, unlike Add,
// which draws its own batch.
TEST_F(NewTreatmentEndToEnd, AdjustShowsTheServiceLockedAndPostsItInTheBooksBatch)
{
    const int brace = Fee("BRACE-RENT");
    // Passed by pointer and so kept alive for the whole call; its one ID must come back as the
    // ticked row and, at the end, as the posted statistic.
    TStringList statistics;
    statistics.Add(QStringLiteral("601"));
    TStepDialog dialog;
    dialog.Steps = [this](TStepDialog &D) {
        // The fee and the day belong to the service being adjusted, so the user may not change
        // them.
        EXPECT_FALSE(D.cbxFeeCodes->isEnabled());
        EXPECT_FALSE(D.edtServiceDate->isEnabled());
        EXPECT_EQ(D.lblTitle->text(), QStringLiteral("New Treatments for Anderson, Paul"));
        EXPECT_EQ(D.grdStatistics->GetCells(TKalmoraNewTreatmentDialogForm::colCheck, 0), QStringLiteral("Y"));
        EXPECT_EQ(D.grdStatistics->GetCells(TKalmoraNewTreatmentDialogForm::colCheck, 1), QStringLiteral("N"));
        // A later change refreshes the states: the single charge's counts open again.
        D.cbxModifier1->ChangeValue(QString());
        EXPECT_TRUE(D.edtVisits->isEnabled());
        D.btnOK->click();
        EXPECT_EQ(D.HintText(), QString());
        // Joined into one string so that a failure prints the messages themselves.
        EXPECT_EQ(Res->Shown.join(QLatin1Char('\n')).toStdString(), "");
    };
    // The batch number 4711 comes from the caller, and the service has to be posted under exactly
    // this number, which all queries below use to find it.
    EXPECT_TRUE(dialog.Adjust(4711, ServiceDay, BackPain, 1, Paul, brace, -1, 0, 0, 221, 0, 0, 0,
                              QStringLiteral("Anderson, Paul"), QStringLiteral("Knee brace rental (monthly)"),
                              QStringLiteral("N"), 0, 1, 1, Currency(1), QString(), QString(), QString(), QString(),
                              false, false, &statistics));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE BATCH_ID = 4711")).toInt(), 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT BATCH_COMMITTED FROM SERVICE_TRANSACTION WHERE BATCH_ID = 4711")).toString(),
              QStringLiteral("Y"));
    // Converted to Currency so the comparison is made on exact amounts and not on floating-point
    // numbers.
    EXPECT_EQ(VarToCurrency(Server.Scalar(QStringLiteral("SELECT AMOUNT FROM SERVICE_TRANSACTION WHERE BATCH_ID = 4711"))),
              Currency::Parse(QStringLiteral("97.35")));
    // Only the ticked statistic is stored; the second row was shown unticked and must not appear
    // here.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(STATISTIC_ID) FROM TRANSACTION_STATISTIC WHERE "
                                           "TRANSACTION_ID IN (SELECT ID FROM SERVICE_TRANSACTION WHERE BATCH_ID = 4711)"))
                  .toString(),
              QStringLiteral("601"));
    Res->Shown.clear();
}

// A committed charge is not taken back, in contrast to a failure while the lines are being
// written. The dialog has to remember what is committed, so that the retry leaves it out.
TEST_F(NewTreatmentEndToEnd, AfterAFailedCommitASecondOKPostsOnlyWhatWasNotCommitted)
{
    const int package = Fee("PKG-NM");
    Failing->FailFunc = QStringLiteral("CommitTransaction");
    // Each charge is committed by its own call: the first passes and the second throws, with both
    // services already written.
    Failing->FailAt = 2;
    QStringList seen;
    RunAdd([&](TStepDialog &D) {
        Enter(D, package);
        D.btnSelectAll->click();
        D.btnOK->click();
        EXPECT_NE(D.ModalResult(), mrOk);
        EXPECT_EQ(Postings(), 1) << "the first charge stays committed, the second is taken back";
        EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 1);
        seen = Res->Shown;
        Res->Shown.clear();
        Failing->FailFunc.clear();
        D.btnOK->click();
        EXPECT_EQ(D.ModalResult(), mrOk);
    });
    EXPECT_FALSE(seen.isEmpty()) << "the failed commit is reported";
    EXPECT_EQ(Postings(), 2) << "never one twice";
    EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 2);
    // Two rows could also be the first code posted twice; two different fees rule that out.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT FEE_ID) FROM SERVICE_TRANSACTION WHERE BATCH_ID > 0"))
                  .toInt(),
              2);
    Res->Shown.clear();
}

// The refusal comes twice: as a message when the fee is chosen, which still leaves the charge in
// the dialog, and again on OK, which then posts nothing.
TEST_F(NewTreatmentEndToEnd, AFeeThePayorDoesNotAllowIsRefusedBeforeAnythingIsPosted)
{
    const int brace = Fee("BRACE-RENT");
    // The payor's rate equals the fee's own 97.35, so the refusal can only come from FEE_ALLOWED
    // being N.
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_RATE (FEE_ID, PAYOR_ID, RATE, EXTENSIONTYPE_ID, FEE_ALLOWED, DELETED) "
                               "VALUES (?, ?, 97.35, 6, 'N', 'N')"),
                {brace, Insurer});
    RunAdd([&](TStepDialog &D) {
        Enter(D, brace);
        // Already filled by Enter, before any button is pressed.
        ASSERT_FALSE(Res->Shown.isEmpty());
        EXPECT_EQ(Res->Shown.first().trimmed(),
                  QStringLiteral("Invalid fee code.|Fee: BRACE-RENT is disallowed for Blue Prairie Health"));
        // Emptied so that the message found after OK is known to come from OK.
        Res->Shown.clear();
        D.btnSelectAll->click();
        D.btnOK->click();
        EXPECT_NE(D.ModalResult(), mrOk);
        ASSERT_FALSE(Res->Shown.isEmpty());
        EXPECT_TRUE(Res->Shown.last().startsWith(QStringLiteral("Invalid fee code.|Fee Code: BRACE-RENT")))
            << Res->Shown.last().toStdString();
    });
    EXPECT_EQ(Postings(), 0);
    Res->Shown.clear();
}

// The payor's rule alone (80 % with a daily co-pay of 20), and a $20 co-pay
// taken at the desk before the charge: the client's share is the co-pay and
// the fifth the payor leaves, and the co-pay pays it.
TEST_F(NewTreatmentEndToEnd, APayorRuleAloneLeavesTheClientHisCoPayWhichTheDeskCoPayPays)
{
    RegisterAccountsDialogRunners();
    // Takes out the client's own rule, so his share must follow from the payor's rule alone.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_BILLINGRULE SET DELETED = 'Y' WHERE INCIDENT_ID = ? AND PARTY_ID = ?"),
                {BackPain, Paul});
    Server.Exec(QStringLiteral("UPDATE INCIDENT_BILLINGRULE SET CO_PAY = 20 WHERE INCIDENT_ID = ? AND PARTY_ID = ?"),
                {BackPain, Insurer});
    // The payment is on the client's account before the service exists, with the client as the
    // paying party.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT_HEADER (CLIENT_ID, INCIDENT_ID, PARTY_ID, LOCATION_ID, PAYMENT_DATE, "
                               "AMOUNT, DESCRIPTION, COMMITTED, VOIDED) VALUES (?, ?, ?, 1, ?, '20', 'Co-pay at the desk', "
                               "'Y', 'N')"),
                {Paul, BackPain, Paul, ServiceDay.toString(Qt::ISODate)});
    // The header was just inserted and this server belongs to this test alone, so the highest ID
    // is the new one.
    const int copay = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM PAYMENT_HEADER")).toInt();
    // The row names no fee line, which marks the 20 as not yet applied; the last check expects no
    // money left in that state.
    Server.Exec(QStringLiteral("INSERT INTO PAYMENT (PAYMENTHEADER_ID, AMOUNT, DELETED) VALUES (?, '20', 'N')"), {copay});
    Res->GlobalSettings()->SetApplyOverpaymentAfterEntry(QStringLiteral("O"));
    // Questions that come up on the way are answered with yes, so the co-pay may be applied after
    // the entry.
    Res->AnswerQuestions = true;
    const int fee = Fee("97110");
    Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {Paul, 1});
    auto *record = qobject_cast<TKalmoraClientDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(record);
    // Start at zero and are filled in the steps. If a charge or a party's row is missing they stay
    // zero, and the checks after the dialog fail without the steps having to break off.
    Currency amount, payor, client;
    WhenShown<TKalmoraNewTreatmentDialogForm>([&](TKalmoraNewTreatmentDialogForm *D) {
        D->edtServiceDate->SetAsDate(ServiceDay);
        D->edtServiceDate->ChangeValue(D->edtServiceDate->AsValue());
        D->cbxFeeCodes->ChangeValue(QString::number(fee));
        if (D->ChargeCount() == 1)
            amount = D->Charge(0)->Amount();
        const int p = PartyRow(*D, Insurer), c = PartyRow(*D, Paul);
        if (p >= 0)
            payor = Cell(*D, 1, p);
        if (c >= 0)
            client = Cell(*D, 1, c);
        D->btnOK->click();
        if (D->ModalResult() != mrOk)
            D->SetModalResult(mrCancel);
    });
    record->actNewTreatment->Execute();
    // The formula below takes the co-pay off first, which makes sense only for a charge above 20.
    ASSERT_GT(amount, Currency(20));
    // For a charge of 100 the co-pay leaves 80, of which the payor bears 64; the client is left
    // with 36, his 20 and the remaining fifth of 16.
    EXPECT_EQ(payor, ((amount - Currency(20)) * Currency::Parse(QStringLiteral("0.8"))).RoundToCents())
        << "80 % of what the co-pay leaves";
    EXPECT_EQ(client, amount - payor) << "the co-pay and the rest";
    // Follows the money from the payment row to the fee line and on to its service, so only what
    // was applied to this client's share of this fee is summed. Without a match the sum is 0 and
    // not null.
    const QString paidSql = QStringLiteral(
        "SELECT COALESCE(SUM(P.AMOUNT), 0) FROM PAYMENT P JOIN TRANSACTION_FEE F ON F.ID = P.TRANSACTIONFEE_ID "
        "JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE P.PAYMENTHEADER_ID = ? AND F.PARTY_ID = ? "
        "AND T.FEE_ID = ? AND COALESCE(P.DELETED, 'N') <> 'Y'");
    EXPECT_EQ(Server.Scalar(paidSql, {copay, Paul, fee}).toDouble(), 20.0) << "the desk co-pay paid the client's share";
    // A rest that was not applied would still stand in a row without a fee line.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(SUM(AMOUNT), 0) FROM PAYMENT WHERE PAYMENTHEADER_ID = ? AND "
                                           "TRANSACTIONFEE_ID IS NULL AND COALESCE(DELETED, 'N') <> 'Y'"),
                            {copay})
                  .toDouble(),
              0.0)
        << "nothing left unapplied";
    Res->Shown.clear();
}

// Escape and the window's close button end the several-entries dialog as its
// Cancel does: what its "Add" posted leaves the server with the batch.
TEST_F(NewTreatmentEndToEnd, EscapeOrCloseTakesTheSeveralEntriesBatchBack)
{
    const int brace = Fee("BRACE-RENT");
    // The key goes to the control that has the focus, as it would from the keyboard, or to the
    // dialog itself when none has it.
    const std::pair<const char *, std::function<void(QWidget *)>> ends[] = {
        {"Escape", [](QWidget *D) { QTest::keyClick(D->focusWidget() ? D->focusWidget() : D, Qt::Key_Escape); }},
        {"close button", [](QWidget *D) { D->close(); }},
    };
    // Both ways run against the same server, so a batch left behind by the first would also show
    // in the second's count of two.
    for (const auto &e : ends) {
        SCOPED_TRACE(e.first);
        const auto &end = e.second;
        // Stays at -1 if the steps never run, which the check for 2 then reports.
        int posted = -1;
        bool closed = false;
        TKalmoraMultipleNewTreatmentDialogForm dialog;
        WhenShown<TKalmoraMultipleNewTreatmentDialogForm>([&](TKalmoraMultipleNewTreatmentDialogForm *D) {
            // The entry is filled in anew before each Add, and both services go into the batch of
            // this one dialog.
            for (int i = 0; i < 2; ++i) {
                Enter(*D, brace);
                D->btnAdd->click();
            }
            // Counts what is not committed yet, with a missing flag taken as N, so it proves the
            // rows were on the server before the dialog ended.
            posted = Postings(QStringLiteral("COALESCE(BATCH_COMMITTED, 'N') <> 'Y'"));
            end(D);
            // Noted before the fallback below, which hides a dialog that stayed open so that Add
            // can return and the test can fail in order.
            closed = !D->isVisible();
            if (!closed)
                D->hide();
        });
        QDate date;
        QString fees;
        int batch = 0, provider = 0, force = 7;
        // Ending the dialog in this way must look like a cancel to the caller.
        EXPECT_EQ(dialog.Add(-1, -1, Paul, BackPain, date, fees, batch, provider, force), -1);
        EXPECT_EQ(posted, 2) << "each Add posted its service";
        EXPECT_TRUE(closed);
        EXPECT_EQ(Postings(), 0) << "the batch was deleted";
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE WHERE TRANSACTION_ID NOT IN "
                                               "(SELECT ID FROM SERVICE_TRANSACTION)"))
                      .toInt(),
                  0);
    }
    Res->Shown.clear();
}

// A payor that requires the incident's physician: a clerk entering a
// service of an incident that names none is told and nothing is posted;
// once the incident names its physician the same entry posts.
TEST_F(NewTreatmentEndToEnd, APayorThatRequiresTheIncidentPhysicianTakesNoChargeWithoutOne)
{
    const int clerk = Server.AddUser(QStringLiteral("poster"), QStringLiteral("poster-pass-1"), QStringLiteral("Poster"), 1);
    // Enough to enter a service, but not to delete one, which matters when the begun service has
    // to be taken back.
    for (int right : {20010, 23110, 10000})
        Server.SetPrivilege(clerk, 1, right, 0x8000 | 7);
    Res->SignOut();
    ASSERT_GT(Res->SignIn(QStringLiteral("poster"), QStringLiteral("poster-pass-1"), 1), 0);
    Server.Exec(QStringLiteral("UPDATE PAYOR SET INCIDENT_PHYSICIAN_REQUIRED = 'Y' WHERE ID = ?"), {Insurer});
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET INCIDENT_DOCTORID = NULL WHERE ID = ?"), {BackPain});
    const int brace = Fee("BRACE-RENT");
    // Counts the incident's services with or without a batch, which Postings does not, so a begun
    // service that lost its batch number would be noticed too.
    const QVariant servicesBefore =
        Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ?"), {BackPain});
    RunAdd([&](TStepDialog &D) {
        Enter(D, brace);
        D.btnSelectAll->click();
        D.btnOK->click();
        EXPECT_NE(D.ModalResult(), mrOk) << "the dialog stays open";
        EXPECT_EQ(Postings(), 0);
        // Told why, and the service it began is taken back under the
        // poster's own right (he may not delete services).
        ASSERT_FALSE(Res->Shown.isEmpty());
        EXPECT_TRUE(Res->Shown.join(u'#').contains(QStringLiteral("Incident physician is required.")))
            << Res->Shown.join(u'#').toStdString();
        // The last message tells the user that the begun service is gone, after the one that gave
        // the reason.
        EXPECT_TRUE(Res->Shown.last().contains(QStringLiteral("removed again"))) << Res->Shown.last().toStdString();
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ?"), {BackPain}),
                  servicesBefore);
        Res->Shown.clear();
        // The incident changes on the server while the dialog stays open, so the second OK has to
        // take notice of it. The contact with the lowest ID among the DR entries will do.
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET INCIDENT_DOCTORID = (SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = "
                                   "'DR') WHERE ID = ?"),
                    {BackPain});
        D.btnOK->click();
        EXPECT_EQ(D.ModalResult(), mrOk);
    });
    EXPECT_EQ(Postings(QStringLiteral("BATCH_COMMITTED = 'Y'")), 1);
    // The messages were emptied before the second OK, so this shows that it went through without a
    // word.
    EXPECT_EQ(Res->Shown, QStringList());
}

// The several entries' "Remove" takes back a service the dialog just posted
// under the right that posted it: the demo's biller, who may not delete
// services, removes the first of the two he added, and the administrator
// (the control) alike; nothing is told, the other stays in the batch.
TEST_F(NewTreatmentEndToEnd, TheBillerRemovesAServiceHeJustAddedInTheSeveralEntries)
{
    const int brace = Fee("BRACE-RENT");
    // The same steps for both users; only the right to delete services differs between them.
    for (const auto &[user, password] : {std::pair{"jpatel", "Jay#2026"}, std::pair{"admin", "admin"}}) {
        SCOPED_TRACE(user);
        ASSERT_GT(Res->SignIn(QString::fromLatin1(user), QString::fromLatin1(password), 1), 0);
        // Picks the services still waiting for their commit, and is used both in Postings and in
        // the query for the service to remove.
        const QString pending = QStringLiteral("COALESCE(BATCH_COMMITTED, 'N') <> 'Y'");
        int removed = 0, left = -1;
        bool gone = false;
        TKalmoraMultipleNewTreatmentDialogForm dialog;
        WhenShown<TKalmoraMultipleNewTreatmentDialogForm>([&](TKalmoraMultipleNewTreatmentDialogForm *D) {
            for (int i = 0; i < 2; ++i) {
                Enter(*D, brace);
                D->btnAdd->click();
            }
            // The lowest ID among the waiting services is the first of the two just added. This
            // relies on no waiting service being left over from the pass before.
            removed = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ? AND %1")
                                        .arg(pending),
                                    {BackPain})
                          .toInt();
            TKGrid *grid = D->grdCurrentTransactions;
            grid->setFocus();
            // The row is found by its transaction ID, so the test does not depend on the order of
            // the list.
            for (int r = 0; r < grid->RowCount(); ++r)
                if (D->RowTransactionID(r) == removed) {
                    grid->SetCurrentRow(r);
                    // The handler is called as well, since the Remove button depends on the
                    // service that is selected.
                    if (grid->OnSelectCell)
                        grid->OnSelectCell(grid, 0, r);
                }
            EXPECT_TRUE(D->btnRemove->isEnabled()) << "offered on a service the dialog posted";
            D->btnRemove->click();
            // Asks for the row itself and not for its batch, so a service merely moved out of the
            // batch would not pass as removed.
            gone = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE ID = ?"), {removed})
                       .toInt()
                   == 0;
            left = Postings(pending);
            // Ends the dialog as the user would; the hide() after it is only there so that Add
            // returns if Cancel should leave it open.
            D->btnCancelClick();
            if (D->isVisible())
                D->hide();
        });
        QDate date;
        QString fees;
        int batch = 0, provider = 0, force = 7;
        dialog.Add(-1, -1, Paul, BackPain, date, fees, batch, provider, force);
        EXPECT_GT(removed, 0);
        EXPECT_TRUE(gone) << "the removed service left the batch";
        EXPECT_EQ(left, 1) << "the other stays";
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        Res->Shown.clear();
        // Also the starting point of the next pass, which must find no waiting services but its
        // own.
        EXPECT_EQ(Postings(pending), 0) << "Cancel took the rest back";
    }
}
