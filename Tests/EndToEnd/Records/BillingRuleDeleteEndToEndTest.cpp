// "Delete selected billing rule(s)" on the client record's billing-rules page,
// run by a user holding only the client record and the billing rules: an
// edit of another rule still on the screen reaches the server before the
// page is read anew, and when that edit cannot be sent nothing is archived
// and the typed value stays.
#include "ClientRecordEndToEnd.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBGrid.h"
#include "UserTyping.h"
#include "Variants.h"

#include <QTest>
#include <gtest/gtest.h>

namespace BillingRuleDeleteEndToEndTestLocal {

class BillingRuleDelete : public TClientRecordEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The client record (10011) and its billing rules (10033), at every office.
        const QString password = QStringLiteral("Bill#2026!");
        const int user = Server.AddUser(QStringLiteral("biller"), password, QStringLiteral("Bea Biller"), 1);
        const QStringList offices = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")).toString().split(u',');
        for (const QString &office : offices)
            for (const int right : {10011, 10033})
                Server.SetPrivilege(user, office.toInt(), right, 0x8000 | 7);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("biller"), password, 1, true));
    }
    // The rules page of client 101's incident, its two rules listed.
    TKalmoraClientDetailModuleForm *OpenRules()
    {
        TKalmoraClientDetailModuleForm *record = OpenRecord(101);
        if (!record)
            return nullptr;
        record->IncidentPageButtonClick(4);
        EXPECT_EQ(record->dsBillingRules->DataSet()->RecordCount(), 2);
        return record;
    }
    // Types APercent over the first rule's percentage, then flags the second
    // rule by its row: the typed value is still only on the screen.
    static void EditFirstAndFlagSecond(TKalmoraClientDetailModuleForm *ARecord, const QString &APercent)
    {
        TKDBGrid *grid = ARecord->grdBillingRules;
        grid->SetCurrentRow(0);
        TypeAsUser(ARecord->edtPercentage, APercent);
        grid->setFocus();
        grid->SetCurrentRow(1);
        ARecord->actSelectBillingRule->trigger();
        ASSERT_EQ(ARecord->Selection()->Count(), 1);
    }
    QString Rule(int ARow, const char *AField)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM INCIDENT_BILLINGRULE WHERE ID = ?").arg(QLatin1String(AField)),
                             {ARow}).toString();
    }
};

} // namespace BillingRuleDeleteEndToEndTestLocal

using namespace BillingRuleDeleteEndToEndTestLocal;

TEST_F(BillingRuleDelete, AnotherRulesTypedPercentageIsSavedBeforeTheFlaggedRuleIsArchived)
{
    TKalmoraClientDetailModuleForm *record = OpenRules();
    ASSERT_TRUE(record);
    TDataSet *rules = record->dsBillingRules->DataSet();
    rules->First();
    const int first = rules->FieldByName(QStringLiteral("ID"))->AsInteger();
    rules->Next();
    const int second = rules->FieldByName(QStringLiteral("ID"))->AsInteger();
    ASSERT_NE(Rule(first, "PERCENTAGE").toDouble(), 65.0);
    ASSERT_NO_FATAL_FAILURE(EditFirstAndFlagSecond(record, QStringLiteral("65")));

    ASSERT_TRUE(record->actDeleteBillingRule->isEnabled());
    record->actDeleteBillingRule->trigger();

    EXPECT_EQ(Rule(first, "PERCENTAGE").toDouble(), 65.0) << "the typed percentage reached the server";
    EXPECT_EQ(Rule(second, "DELETED"), QStringLiteral("Y")) << "the flagged rule is archived";
    rules = record->dsBillingRules->DataSet();
    ASSERT_EQ(rules->RecordCount(), 1);
    EXPECT_EQ(VarToStr(record->dsBillingRule->ValueByName(QStringLiteral("PERCENTAGE"))).toDouble(), 65.0)
        << "the page read anew shows it";
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
}

TEST_F(BillingRuleDelete, NothingIsArchivedAndTheTypedPercentageStaysWhenItCannotBeSaved)
{
    TKalmoraClientDetailModuleForm *record = OpenRules();
    ASSERT_TRUE(record);
    TDataSet *rules = record->dsBillingRules->DataSet();
    rules->First();
    const int first = rules->FieldByName(QStringLiteral("ID"))->AsInteger();
    rules->Next();
    const int second = rules->FieldByName(QStringLiteral("ID"))->AsInteger();
    ASSERT_NO_FATAL_FAILURE(EditFirstAndFlagSecond(record, QStringLiteral("65")));
    // Someone else changed the edited rule meanwhile: the save is refused.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_BILLINGRULE SET PERCENTAGE = 70 WHERE ID = ?"), {first});

    record->actDeleteBillingRule->trigger();
    EXPECT_FALSE(Res->Shown.isEmpty()) << "the refusal is told to the user";
    Res->Shown.clear();

    EXPECT_NE(Rule(second, "DELETED"), QStringLiteral("Y")) << "nothing is archived while the edit cannot be saved";
    rules = record->dsBillingRules->DataSet();
    ASSERT_EQ(rules->RecordCount(), 2) << "the page is not read anew";
    rules->First();
    EXPECT_EQ(rules->FieldByName(QStringLiteral("PERCENTAGE"))->AsString().toDouble(), 65.0) << "the typed value stays";
    EXPECT_TRUE(record->ChangedDataSetNames().contains(QStringLiteral("Client.Incident.BillingRules")));
}
