// New records made on the client record against the development server with
// its demo data, rows compared before and after: "New Client" from an open
// client (with a guardian) adds the new client's rows with the practice's
// defaults and leaves the open client, his guardian and his incidents as they
// were; a new policy holder stores the practice's contact defaults; a measure row added in the measures dialog is a live row, and the
// first "Delete selected" archives it, as it does a stored row without the flag.
#include "ClientRecordEndToEnd.h"
#include "../../Support/ModalSteps.h"
#include "Accounts/KalmoraIncidentMeasureDialog.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Records/KalmoraClientDetailModule.h"
#include "StringList.h"

#include <QApplication>
#include <QPushButton>
#include <gtest/gtest.h>

namespace NewRecordsEndToEndTestLocal {

class NewRecordsEndToEnd : public TClientRecordEndToEnd
{
protected:
    void SetUp() override
    {
        TClientRecordEndToEnd::SetUp();
        // The practice's settings and defaults, as the program loads them after signing in.
        if (Res)
            Res->LoadSettings();
    }
    // The rows of a client: his contact, client and guardian rows and his incidents.
    QString ClientRows(int AClientID)
    {
        return RowsText(QStringLiteral("CONTACT"), QStringLiteral("ID = ?"), {AClientID}) + u'\n'
               + RowsText(QStringLiteral("CLIENT"), QStringLiteral("ID = ?"), {AClientID}) + u'\n'
               + RowsText(QStringLiteral("CLIENT_GUARDIAN"), QStringLiteral("CLIENT_ID = ?"), {AClientID}) + u'\n'
               + RowsText(QStringLiteral("CONTACT"),
                          QStringLiteral("ID IN (SELECT ID FROM CLIENT_GUARDIAN WHERE CLIENT_ID = ?)"), {AClientID})
               + u'\n' + RowsText(QStringLiteral("INCIDENT"), QStringLiteral("CLIENT_ID = ?"), {AClientID});
    }
    QString Stored(const QString &ASql, const QVariantList &ABinds = {})
    {
        return Server.Scalar(ASql, ABinds).toString();
    }
};

} // namespace NewRecordsEndToEndTestLocal

using namespace NewRecordsEndToEndTestLocal;

TEST_F(NewRecordsEndToEnd, NewClientFromAnOpenClientAddsHisOwnRowsAndLeavesTheOpenClientAlone)
{
    // Emily Dawson: a minor with her mother as guardian, and incidents.
    const int emily = 104;
    ASSERT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE CLIENT_ID = ?"), {emily}).toInt(), 0);
    const QString before = ClientRows(emily);
    const int contacts = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT")).toInt();
    TKalmoraClientDetailModuleForm *record = OpenRecord(emily, false);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->edtGuardianFirstName->AsValue(), QStringLiteral("Rachel"));

    // A party picked on the policy page belongs to the open client.
    ASSERT_TRUE(record->cbxParty);
    record->cbxParty->SetItems({QStringLiteral("Client=1")});
    record->cbxParty->SetItemIndex(0);
    ASSERT_EQ(record->cbxParty->ItemIndex(), 0);
    record->actNewClient->Update();
    ASSERT_TRUE(record->actNewClient->Enabled());
    record->actNewClient->Execute();
    EXPECT_TRUE(record->edtGuardianFirstName->AsValue().isEmpty()) << "the guardian shown is the open client's";
    EXPECT_EQ(record->cbxParty->ItemIndex(), -1) << "the policy page's party is the open client's";
    EXPECT_TRUE(record->cbxSalutation->hasFocus()) << "the new client starts at the salutation";
    record->edtFirstName->ChangeValue(QStringLiteral("Nora"));
    record->edtLastName->ChangeValue(QStringLiteral("Quill"));
    record->edtGuardianFirstName->ChangeValue(QStringLiteral("Owen"));
    record->edtGuardianLastName->ChangeValue(QStringLiteral("Quill"));
    ASSERT_TRUE(record->ApplyChanges());

    const int id = record->GetClientID();
    EXPECT_GT(id, 0);
    EXPECT_NE(id, emily);
    EXPECT_EQ(ClientRows(emily), before) << "the open client's rows are as they were";
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT")).toInt(), contacts + 2)
        << "a contact row for the client and one for the guardian";
    EXPECT_EQ(Stored(QStringLiteral("SELECT FIRST_NAME || ' ' || LAST_NAME || ':' || CONTACT_TYPE FROM CONTACT WHERE "
                                    "ID = ?"),
                     {id}),
              QStringLiteral("Nora Quill:PT"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE CLIENT_ID = ?"), {id}), QStringLiteral("0"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE ID = ? AND BIRTH_DATE IS NULL"), {id}),
              QStringLiteral("1"))
        << "nothing of the open client's goes with the new one";
    // The practice's defaults of the new client's rows, as the screen showed them.
    EXPECT_EQ(Stored(QStringLiteral("SELECT WEB_APPROVED FROM CLIENT WHERE ID = ?"), {id}), QStringLiteral("Y"));
    EXPECT_EQ(Stored(QStringLiteral("SELECT COUNTRY_ID FROM CONTACT WHERE ID = ?"), {id}),
              QString::number(Res->CountryID()));
    EXPECT_EQ(Stored(QStringLiteral("SELECT USER_ID FROM CLIENT WHERE ID = ?"), {id}), QString::number(Res->User()->ID()));
    // The guardian typed is the new client's own.
    EXPECT_EQ(Stored(QStringLiteral("SELECT C.FIRST_NAME || ':' || C.CONTACT_TYPE FROM CLIENT_GUARDIAN G JOIN CONTACT C ON "
                                    "C.ID = G.ID WHERE G.CLIENT_ID = ?"),
                     {id}),
              QStringLiteral("Owen:GU"));
}

// A spouse made the policy holder on the policy page is a new contact: it
// stores the practice's contact defaults the screen showed for it.
TEST_F(NewRecordsEndToEnd, ANewPolicyHolderStoresThePracticesContactDefaults)
{
    Server.Exec(QStringLiteral("UPDATE CLIENT SET EMERGENCY_CONTACT_FIRSTNAME = 'Tom', EMERGENCY_CONTACT_LASTNAME = "
                               "'Baker', RELATIONSHIP_IS_SPOUSE = 'Y' WHERE ID = 102"));
    TKalmoraClientDetailModuleForm *record = OpenRecord(102);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(5);
    ASSERT_EQ(record->GetPayorID(), 252);
    record->rbxPolicyHolder->SetItemIndex(2);
    record->PolicyHolderTypeChanged();
    record->edtPolicyNumber->ChangeValue(QStringLiteral("MCR-1"));
    ASSERT_TRUE(record->ApplyChanges());
    const int holder = Server.Scalar(QStringLiteral("SELECT POLICYHOLDER_CONTACTID FROM INCIDENT_POLICYCLAIM WHERE "
                                                    "INCIDENT_ID = 302 AND PAYOR_ID = 252"))
                           .toInt();
    ASSERT_GT(holder, 0);
    const TStringList *defaults = Res->GetDBDefaultValues(QStringLiteral("CONTACT"));
    ASSERT_TRUE(defaults);
    for (const char *field : {"COUNTRY_ID", "IS_MIDDLE_PREFERRED", "AUTOCALL_PHONE", "AUTOTEXT_PHONE"}) {
        const QString name = QString::fromLatin1(field);
        ASSERT_GE(defaults->IndexOfName(name), 0) << field;
        EXPECT_EQ(Stored(QStringLiteral("SELECT %1 FROM CONTACT WHERE ID = ?").arg(name), {holder}), defaults->Values(name))
            << field;
    }
    EXPECT_EQ(Stored(QStringLiteral("SELECT CONTACT_TYPE || ':' || FIRST_NAME FROM CONTACT WHERE ID = ?"), {holder}),
              QStringLiteral("SP:Tom"));
}

// The measures dialog: a row added there is stored live, and "Delete selected"
// archives it; so it does a stored row that has no flag at all.
TEST_F(NewRecordsEndToEnd, AMeasureRowAddedOrStoredWithoutAFlagIsArchivedByTheFirstDelete)
{
    const int incident = 301;
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_MEASURE (ID, INCIDENT_ID, MEASURE_GROUPID) VALUES (990, ?, 1)"),
                {incident});
    int added = 0;
    {
        TKalmoraIncidentMeasureDialogForm dialog;
        WhenShown<TKalmoraIncidentMeasureDialogForm>([&added](TKalmoraIncidentMeasureDialogForm *D) {
            D->actNewMeasure->Execute();
            TDataSet *rows = D->dsMeasures->DataSet();
            ASSERT_TRUE(rows);
            rows->Last();
            D->grdMeasures->ApplyChange(QStringLiteral("MEASURE_GROUPID"), rows->RecNo() - 1, QStringLiteral("3"));
            D->grdMeasures->ApplyChanges();
            added = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
            EXPECT_EQ(rows->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
            D->btnOK->click();
        });
        ASSERT_TRUE(dialog.Execute(incident));
    }
    ASSERT_GT(added, 0);
    EXPECT_EQ(Stored(QStringLiteral("SELECT DELETED FROM INCIDENT_MEASURE WHERE ID = ?"), {added}), QStringLiteral("N"));

    {
        TKalmoraIncidentMeasureDialogForm dialog;
        WhenShown<TKalmoraIncidentMeasureDialogForm>([added](TKalmoraIncidentMeasureDialogForm *D) {
            TDataSet *rows = D->dsMeasures->DataSet();
            ASSERT_TRUE(rows);
            for (int id : {990, added}) {
                ASSERT_TRUE(rows->Locate(QStringLiteral("ID"), id)) << id;
                D->actSelectCurrent->Execute();
            }
            D->actDeleteMeasures->Update();
            ASSERT_TRUE(D->actDeleteMeasures->Enabled());
            D->actDeleteMeasures->Execute();
            D->btnOK->click();
        });
        ASSERT_TRUE(dialog.Execute(incident));
    }
    EXPECT_EQ(Stored(QStringLiteral("SELECT GROUP_CONCAT(ID || ':' || COALESCE(DELETED, '-'), ',') FROM (SELECT * FROM "
                                    "INCIDENT_MEASURE WHERE ID IN (990, ?) ORDER BY ID)"),
                     {added}),
              QStringLiteral("%1:Y,%2:Y").arg(qMin(990, added)).arg(qMax(990, added)));
}
