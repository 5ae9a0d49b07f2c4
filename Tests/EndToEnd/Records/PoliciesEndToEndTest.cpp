// The client record's billing-rule and policy/claim pages against the
// development server with its demo payors: rules listed with their parties,
// a changed percentage kept, a new rule's defaults and party choice, moves
// that keep IDs and ordinals, archive delete; claims shown for a payor, a new
// spouse holder saved before its claim, the page refused without parties.
#include "ClientRecordEndToEnd.h"
#include "../../Support/ModalSteps.h"
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraNewContactDialog.h"
#include "FormControls/OrbelLabel.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientDetailModule.h"
#include "StringList.h"
#include "Variants.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace PoliciesEndToEndTestLocal {

// Works the billing-rule and policy/claim pages of a client's record through their real controls
// and checks the outcome twice: in the form, and after ApplyChanges by SQL on the server. Tests
// open a record on one of its incident pages, change controls or call the form's handlers, then
// save. They rely on fixed demo rows, such as client 101 with incident 301 and rules 501 and 502,
// and take IDs from 1000 up as newly drawn from a sequence. A second fixture moves an incident to
// another office before anyone signs in, to see how the user's rights there affect the same pages.
class PoliciesEndToEnd : public TClientRecordEndToEnd
{
protected:
    // Opens a client's record on the given incident page of its active incident.
    TKalmoraClientDetailModuleForm *OpenPage(int AClientID, int APage)
    {
        // A record that fails to open comes back as null, so callers assert the result before
        // using it. Page 4 is the billing rules, page 5 the policy and claim.
        TKalmoraClientDetailModuleForm *record = OpenRecord(AClientID);
        if (record)
            record->IncidentPageButtonClick(APage);
        return record;
    }
    static QString Field(TKalmoraClientDetailModuleForm *ARecord, const char *AName)
    {
        // Reads the dataset's current row, so the answer depends on where the cursor stands; move
        // to the rule first.
        return ARecord->dsBillingRules->DataSet()->FieldByName(QString::fromLatin1(AName))->AsString();
    }
    static QStringList Captions(const QStringList &AItems)
    {
        // List entries have the form "caption=value", and the part before the first '=' is kept:
        // "Name=253" gives "Name".
        QStringList out;
        for (const QString &i : AItems)
            out << i.section(QLatin1Char('='), 0, 0);
        return out;
    }
};

} // namespace PoliciesEndToEndTestLocal

using namespace PoliciesEndToEndTestLocal;

TEST_F(PoliciesEndToEnd, TheBillingRulesPageListsTheIncidentsPartiesAndKeepsAChangedPercentage)
{
    TKalmoraClientDetailModuleForm *record = OpenPage(101, 4);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pgcIncidents->currentWidget(), record->tshBillingRules);
    TDataSet *rules = record->dsBillingRules->DataSet();
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->RecordCount(), 2);
    EXPECT_EQ(record->grdBillingRules->FieldByName(QStringLiteral("DISPLAY_NAME"), 0), QStringLiteral("Blue Prairie Health"));
    EXPECT_EQ(record->grdBillingRules->FieldByName(QStringLiteral("PARTY_ID"), 1), QStringLiteral("101"));
    const QStringList parties = Captions(record->colParty->Items);
    EXPECT_TRUE(parties.contains(QStringLiteral("Blue Prairie Health"))) << parties.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(parties.contains(QStringLiteral("Anderson, Paul")));
    // The column stores the party's ID; the lookup turns it into the caption the user reads.
    EXPECT_EQ(record->colParty->LookupText(QStringLiteral("251")), QStringLiteral("Blue Prairie Health"));
    // The payor's details show; its style 17 asks for box 24H but the first row never the Medicare code.
    EXPECT_EQ(record->edtPartyStreet->AsValue(), QStringLiteral("400 Capitol Ave"));
    EXPECT_EQ(record->grpPayorPortion->title(), QStringLiteral("Payor Portion"));
    EXPECT_FALSE(record->cbxMedicareType->isVisibleTo(record));
    EXPECT_TRUE(record->edtBox24H->isVisibleTo(record));

    // ChangeValue counts as an edit by the user: the rules' dataset is then reported as changed,
    // which is what ApplyChanges has to save.
    record->edtPercentage->ChangeValue(QStringLiteral("75"));
    EXPECT_TRUE(record->ChangedDataSetNames().contains(QStringLiteral("Client.Incident.BillingRules")));
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PERCENTAGE FROM INCIDENT_BILLINGRULE WHERE ID = 501")).toString(),
              QStringLiteral("75"));

    // A screenshot of the page as a user sees it.
    record->resize(1280, 800);
    record->grab().toImage().save(QDir::temp().filePath(QStringLiteral("BillingRulesPage.png")));

    // Closing the module and opening the record anew makes the value come from the server and not
    // from the form that was just edited.
    Manager->ActiveModule()->Close();
    record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(4);
    // Compared as a number, so "75" and "75.00" are equal.
    EXPECT_EQ(VarToStr(record->dsBillingRule->ValueByName(QStringLiteral("PERCENTAGE"))).toDouble(), 75.0);
}

TEST_F(PoliciesEndToEnd, ANewRuleTakesItsDefaultsAndThePartysRuleAndAMoveKeepsIDsAndOrdinals)
{
    // With the setting on, the new rule below starts with action "R0"; the Medicare test turns it
    // off and gets "R2".
    Res->GlobalSettings()->SetEnforceBillingRule(true);
    TKalmoraClientDetailModuleForm *record = OpenPage(101, 4);
    ASSERT_TRUE(record);
    TDataSet *rules = record->dsBillingRules->DataSet();
    ASSERT_TRUE(rules && rules->RecordCount() == 2);
    record->NewBillingRule();
    ASSERT_EQ(rules->RecordCount(), 3);
    // A click on the arrow of its Name cell opens it for choosing the party.
    TKDBGrid *grid = record->grdBillingRules;
    // The arrow sits at the right end of the cell, so the click goes half a cell height in from
    // the right edge: in a cell 20 pixels high whose right edge is at 200, at x = 190.
    const QRect cell = grid->GetCellRect(record->colParty->Index(), grid->CurrentRow());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - cell.height() / 2, cell.center().y()));
    ASSERT_TRUE(grid->InplaceEdit()) << "the new rule's Name cell opens no editor";
    EXPECT_TRUE(grid->InplaceEdit()->isVisible());
    // The editor is closed before the party is set from code, so no open edit stands in the way of
    // the checks that follow.
    grid->EndEditing();
    EXPECT_EQ(Field(record, "TAKE_ACTION"), QStringLiteral("R0"));
    EXPECT_EQ(Field(record, "TELUS_PROVPLAN_EXHAUSTED"), QStringLiteral("Y"));
    EXPECT_EQ(Field(record, "RENEW_TYPE"), QStringLiteral("N"));
    EXPECT_EQ(Field(record, "PAYMENT_TO"), QStringLiteral("PROVORG"));
    EXPECT_EQ(Field(record, "INCIDENT_ID"), QStringLiteral("301"));
    EXPECT_GE(Field(record, "ORDINAL").toInt(), 1000) << "from SEQ_ORDINAL: the new party comes last";
    // Kept because the rule is looked up on the server and flagged for deletion by this ID later,
    // after other rows have been current.
    const int newID = Field(record, "ID").toInt();
    EXPECT_GE(newID, 1000);

    // The workers' comp payor: 100 %, 12 visits, "R1", three months of coverage
    // counted from today (no start date, no assessment date); style 19 asks nothing more.
    record->grdBillingRules->ApplyChange(QStringLiteral("PARTY_ID"), 2, QStringLiteral("253"));
    record->ChooseBillingParty(253);
    EXPECT_EQ(Field(record, "PERCENTAGE").toDouble(), 100.0);
    EXPECT_EQ(Field(record, "VISITS"), QStringLiteral("12"));
    EXPECT_EQ(Field(record, "TAKE_ACTION"), QStringLiteral("R1"));
    // Three months means 90 days here, not calendar months: counted from 1 March it ends on 30
    // May.
    EXPECT_EQ(rules->FieldByName(QStringLiteral("COVERAGE_TO"))->AsDate(), QDate::currentDate().addDays(90));
    EXPECT_EQ(record->edtPartyStreet->AsValue(), QStringLiteral("12 Harbor Street"));
    EXPECT_FALSE(record->cbxMedicareType->isVisibleTo(record));
    ASSERT_TRUE(record->ApplyChanges());
    // The ID was already assigned when the row was created, so the saved rule can be found by it.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM INCIDENT_BILLINGRULE WHERE ID = ?"), {newID}).toInt(), 253);

    // Rule 2 (the client) moves up: row 1 keeps ID 501 and ordinal 1 with the client's share.
    rules->SetRecNo(2);
    // False moves the rule up. The contents change places while the rows stay: before, 501 held
    // payor 251 and 502 held client 101; afterwards 501 holds 101 and 502 holds 251, with ordinals
    // 1 and 2 where they were. The cursor follows the moved rule to record 1.
    record->MoveBillingRule(false);
    EXPECT_EQ(rules->RecNo(), 1);
    EXPECT_EQ(Field(record, "ID"), QStringLiteral("501"));
    EXPECT_EQ(Field(record, "ORDINAL"), QStringLiteral("1"));
    EXPECT_EQ(Field(record, "PARTY_ID"), QStringLiteral("101"));
    EXPECT_EQ(Field(record, "PERCENTAGE").toDouble(), 100.0);
    // The client as party: no client group, the first group named for the client.
    EXPECT_FALSE(record->grpClientPortion->isVisibleTo(record));
    EXPECT_EQ(record->grpPayorPortion->title(), QStringLiteral("Client Portion"));
    EXPECT_EQ(record->grpPartyInformation->title(), QStringLiteral("Client Information"));
    // The choices for the action depend on the kind of party; this one is worded for a client.
    EXPECT_TRUE(record->cbxTakeAction->Items()->ToQStringList().contains(QStringLiteral("Continue charging this client=R2")));
    ASSERT_TRUE(record->ApplyChanges());
    // Both rows are read back, since a move that saved only one of them would leave the same party
    // on two rules.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM INCIDENT_BILLINGRULE WHERE ID = 501")).toInt(), 101);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM INCIDENT_BILLINGRULE WHERE ID = 502")).toInt(), 251);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ORDINAL FROM INCIDENT_BILLINGRULE WHERE ID = 502")).toInt(), 2);

    // Deleting archives the flagged rule without a question.
    record->Selection()->Add(QString::number(newID));
    record->DeleteBillingRules();
    // No ApplyChanges comes in between, so the deletion reaches the server at once. The row
    // remains there marked 'Y', while the page drops it and clears the selection.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM INCIDENT_BILLINGRULE WHERE ID = ?"), {newID}).toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(record->dsBillingRules->DataSet()->RecordCount(), 2);
    EXPECT_EQ(record->Selection()->Count(), 0);
}

TEST_F(PoliciesEndToEnd, AMedicarePartyAsksForItsTypeOnlyAfterTheFirstRowAndRenewalControlsFollowTheKind)
{
    Res->GlobalSettings()->SetEnforceBillingRule(false);
    TKalmoraClientDetailModuleForm *record = OpenPage(102, 4);
    ASSERT_TRUE(record);
    TDataSet *rules = record->dsBillingRules->DataSet();
    ASSERT_TRUE(rules && rules->RecordCount() == 2);
    rules->First();
    // The cursor was moved from code; this call brings the detail controls in line with the first
    // rule before they are checked.
    record->ShowBillingRule();
    EXPECT_EQ(Field(record, "PARTY_ID"), QStringLiteral("252"));
    EXPECT_FALSE(record->cbxMedicareType->isVisibleTo(record)) << "style 9 on the first row";
    record->NewBillingRule();
    EXPECT_EQ(Field(record, "TAKE_ACTION"), QStringLiteral("R2"));
    // The same payor as on the first row, so the difference in the Medicare field can only come
    // from the rule's position.
    record->grdBillingRules->ApplyChange(QStringLiteral("PARTY_ID"), 2, QStringLiteral("252"));
    record->ChooseBillingParty(252);
    EXPECT_EQ(rules->RecNo(), 3);
    EXPECT_TRUE(record->cbxMedicareType->isVisibleTo(record)) << "style 9 on the third row";

    // "Never" to "Every=M": the day combo reads "1st"; to "Every=Y": month 1, day 1.
    record->rbxCoverageRenewal->SetItemIndex(2);
    record->CoverageRenewalChanged();
    EXPECT_EQ(record->cbxRenewDay->AsValue(), QStringLiteral("1"));
    EXPECT_EQ(record->cbxRenewDay->AsText(), QStringLiteral("1st"));
    EXPECT_FALSE(record->edtRenewDay->isEnabled());
    record->rbxCoverageRenewal->SetItemIndex(1);
    record->CoverageRenewalChanged();
    EXPECT_EQ(record->cbxRenewMonth->AsValue(), QStringLiteral("1"));
    // A yearly renewal takes its day from this number field, a monthly one from the combo, for
    // which the field was disabled above.
    EXPECT_EQ(record->edtRenewDay->AsValue(), QStringLiteral("1"));
    EXPECT_FALSE(record->lblYearlyRenewalRequired->isVisibleTo(record));
    record->cbxRenewMonth->ChangeValue(QStringLiteral("4"));
    // The highest day follows the month: 30 for April, 28 for February, so 29 February cannot be
    // chosen as a yearly date.
    EXPECT_EQ(record->edtRenewDay->Max(), 30);
    record->cbxRenewMonth->ChangeValue(QStringLiteral("2"));
    EXPECT_EQ(record->edtRenewDay->Max(), 28);
    ASSERT_TRUE(record->ApplyChanges());
    // The ordinal from the sequence, 1000 or more, tells the new rule from the incident's two
    // earlier ones. The text reads yearly, month 2, day 1.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT RENEW_TYPE || '/' || RENEW_MONTH || '/' || RENEW_DAY FROM "
                                           "INCIDENT_BILLINGRULE WHERE INCIDENT_ID = 302 AND ORDINAL >= 1000"))
                  .toString(),
              QStringLiteral("Y/2/1"));
}

TEST_F(PoliciesEndToEnd, AnIncidentWithoutBillingPartiesHasNoPolicyPage)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(104);
    ASSERT_TRUE(record);
    record->IncidentPageButtonClick(5);
    // Messages are collected in a list the test can read, with title and text joined by '|'.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first().toStdString(), "Retrieving Client Policy/Claim Data Failed!|Possible Reason(s):\r\n\r\n"
                                                "The client doesn't have billing rules.\r\n");
    Res->Shown.clear();
    // The refusal leaves the user on the incident list instead of an empty claim page.
    EXPECT_EQ(record->pgcIncidents->currentWidget(), record->tshIncidentList);
}

TEST_F(PoliciesEndToEnd, APayorWithoutClaimShowsTheClientAsHolderAndANewSpouseIsSavedBeforeItsClaim)
{
    // Has to run before the record opens, because the form works from the data it loaded then. An
    // emergency contact marked as spouse supplies the defaults for a spouse as holder.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET EMERGENCY_CONTACT_FIRSTNAME = 'Tom', EMERGENCY_CONTACT_LASTNAME = "
                               "'Baker', EMERGENCY_PHONE = '2175559876', RELATIONSHIP_IS_SPOUSE = 'Y' WHERE ID = 102"));
    TKalmoraClientDetailModuleForm *record = OpenPage(102, 5);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->pgcIncidents->currentWidget(), record->tshPolicyClaim);
    // The incident has two billing rules, yet the payor is the only party offered for a claim.
    ASSERT_EQ(Captions(record->cbxParty->Items()->ToQStringList()), QStringList{QStringLiteral("Medicare Part B")});
    EXPECT_EQ(record->GetPayorID(), 252);
    // No claim row: the client holds the policy, read-only, as "Self".
    EXPECT_EQ(record->rbxPolicyHolder->AsValue(), QStringLiteral("PT"));
    EXPECT_EQ(record->cbxHolderRelationship->AsValue(), QStringLiteral("F"));
    EXPECT_EQ(record->cbxHolderRelationship->AsText(), QStringLiteral("Self"));
    EXPECT_EQ(record->edtHolderFirstName->AsValue(), QStringLiteral("Susan"));
    EXPECT_FALSE(record->edtHolderFirstName->isEnabled());
    EXPECT_FALSE(record->cbxHolderRelationship->isEnabled());
    EXPECT_FALSE(record->rbxPolicyHolder->GetButtonEnabled(1)) << "no guardian";
    record->resize(1280, 800);
    record->grab().toImage().save(QDir::temp().filePath(QStringLiteral("PolicyClaimPage.png")));

    // Index 2 makes the spouse the holder, and the handler is called by hand after the change from
    // code. Name and phone come from the emergency contact set above; the street was not set there
    // and comes from the demo data.
    record->rbxPolicyHolder->SetItemIndex(2);
    record->PolicyHolderTypeChanged();
    EXPECT_EQ(record->edtHolderFirstName->AsValue(), QStringLiteral("Tom"));
    EXPECT_EQ(record->edtHolderLastName->AsValue(), QStringLiteral("Baker"));
    EXPECT_EQ(record->cbxHolderRelationship->AsValue(), QStringLiteral("S"));
    EXPECT_EQ(record->edtHolderStreet->AsValue(), QStringLiteral("88 Elm Avenue"));
    EXPECT_TRUE(record->edtHolderFirstName->isEnabled());
    record->edtPolicyNumber->ChangeValue(QStringLiteral("MCR-1"));
    // The order matters and is compared too: the claim stores the holder's contact ID, so the
    // holder has to be saved first.
    EXPECT_EQ(record->ChangedDataSetNames(),
              (QStringList{QStringLiteral("Client.PolicyHolder"), QStringLiteral("Client.PolicyHolder.Claim")}));
    ASSERT_TRUE(record->ApplyChanges());
    const int holder = Server.Scalar(QStringLiteral("SELECT POLICYHOLDER_CONTACTID FROM INCIDENT_POLICYCLAIM WHERE "
                                                    "INCIDENT_ID = 302 AND PAYOR_ID = 252"))
                           .toInt();
    EXPECT_GE(holder, 1000) << "from SEQ_CONTACT";
    // Joining with || gives NULL as soon as one part is NULL, so a match also shows that each of
    // these columns was filled.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CONTACT_TYPE || ':' || FIRST_NAME || ' ' || LAST_NAME || ':' || "
                                           "HOME_PHONE FROM CONTACT WHERE ID = ?"),
                            {holder})
                  .toString(),
              QStringLiteral("SP:Tom Baker:2175559876"));
    // Only the policy number was typed; "NO" for the preapproval and "S" for the relationship were
    // filled in by the form.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PREAPPROVAL_TYPE || ':' || POLICYHOLDER_CONTACTTYPE || ':' || "
                                           "POLICY_NUMBER || ':' || POLICYHOLDER_RELATIONSHIP FROM INCIDENT_POLICYCLAIM "
                                           "WHERE INCIDENT_ID = 302 AND PAYOR_ID = 252"))
                  .toString(),
              QStringLiteral("NO:SP:MCR-1:S"));
}

TEST_F(PoliciesEndToEnd, AClaimShowsItsAdjusterAndANewAdjusterIsLinkedToThePayor)
{
    TKalmoraClientDetailModuleForm *record = OpenPage(103, 5);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetPayorID(), 253);
    EXPECT_EQ(record->edtPolicyNumber->AsValue(), QStringLiteral("WC-99812"));
    EXPECT_EQ(record->rbxPreapproval->AsValue(), QStringLiteral("OK"));
    EXPECT_EQ(record->cbxAdjuster->AsText(), QStringLiteral("Reyes, Carmen"));
    EXPECT_EQ(record->lblAdjusterPhone->text(), QStringLiteral("Phone: (217) 555-0407"));
    EXPECT_EQ(record->lblAdjusterFax->text(), QStringLiteral("Fax: (217) 555-0408"));
    // A preapproval other than "Preapproved as of" shows no date.
    record->rbxPreapproval->SetItemIndex(3);
    // Setting the index from code is followed by running the click handler directly, which clears
    // and disables the date.
    record->rbxPreapproval->OnClick(record->rbxPreapproval);
    EXPECT_FALSE(record->edtPreapprovalDate->isEnabled());
    EXPECT_TRUE(record->edtPreapprovalDate->AsValue().isEmpty());

    // The copy goes to the server only after "Process".
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, DELETED) "
                               "VALUES (262, 'AJ', 'Novak', 'Ines', 'Novak, Ines', 'N')"));
    // The contact's ID goes first and the payor's second; the result is the contact's ID.
    const int added = VarToInt(Res->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("AddPayorAdjuster"), {262, 253}));
    EXPECT_EQ(added, 262);
    // The lookup returns one text with a "caption=value" entry per line, separated by CR and LF.
    EXPECT_TRUE(Captions(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PayorAdjusters"), {253})
                             .toString()
                             .split(QStringLiteral("\r\n")))
                    .contains(QStringLiteral("Novak, Ines")));
}

TEST_F(PoliciesEndToEnd, ANewAdjusterComesFromTheContactDialogWithThePayorsFieldsAndIsChosenForTheClaim)
{
    // The runners have to be registered before the action executes, since it is they that let it
    // open the contact dialog.
    RegisterAccountsDialogRunners();
    TKalmoraClientDetailModuleForm *record = OpenPage(103, 5);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->GetPayorID(), 253);
    // Update makes the action work out anew whether it is enabled for the payor shown.
    record->actAddAdjuster->Update();
    ASSERT_TRUE(record->actAddAdjuster->Enabled());
    QString street;
    // Set up before Execute, which does not return until the dialog has closed. The steps run
    // while it is open: they note the default street, fill in the fields and press OK.
    WhenShown<TKalmoraNewContactDialogForm>([&street](TKalmoraNewContactDialogForm *D) {
        street = D->edtStreet->AsValue();
        D->edtLastName->ChangeValue(QStringLiteral("Novak"));
        D->edtFirstName->ChangeValue(QStringLiteral("Ines"));
        D->edtWorkPhone->ChangeValue(QStringLiteral("2175550499"));
        D->edtFax->ChangeValue(QStringLiteral("2175550498"));
        D->btnOK->click();
    });
    record->actAddAdjuster->Execute();
    EXPECT_EQ(street, QStringLiteral("12 Harbor Street")) << "the payor's address is the default";
    const int added = record->cbxAdjuster->AsInteger();
    ASSERT_GT(added, 261);
    EXPECT_EQ(record->cbxAdjuster->AsText(), QStringLiteral("Novak, Ines"));
    EXPECT_EQ(record->lblAdjusterPhone->text(), QStringLiteral("Phone: (217) 555-0499"));
    EXPECT_EQ(record->lblAdjusterFax->text(), QStringLiteral("Fax: (217) 555-0498"));
    // The contact and its link to the payor are on the server before the record itself is saved;
    // ApplyChanges below only has to store the choice in the claim.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT C.CONTACT_TYPE || ':' || L.PAYOR_ID FROM CONTACT C JOIN PAYOR_ADJUSTER "
                                           "L ON L.ID = C.ID WHERE C.ID = ?"),
                            {added})
                  .toString(),
              QStringLiteral("AJ:253"));
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ADJUSTER_ID FROM INCIDENT_POLICYCLAIM WHERE INCIDENT_ID = 303 AND "
                                           "PAYOR_ID = 253"))
                  .toInt(),
              added);

    // An adjuster linked elsewhere meanwhile is offered when the list opens.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, DELETED) "
                               "VALUES (9262, 'AJ', 'Okafor', 'Ben', 'Okafor, Ben', 'N')"));
    Server.Exec(QStringLiteral("INSERT INTO PAYOR_ADJUSTER (PAYOR_ID, ID) VALUES (253, 9262)"));
    // The list still holds what was loaded earlier. Opening it fetches the entries again, and the
    // chosen adjuster must survive that.
    EXPECT_FALSE(Captions(record->cbxAdjuster->Items()->ToQStringList()).contains(QStringLiteral("Okafor, Ben")));
    record->cbxAdjuster->DropDown();
    EXPECT_TRUE(Captions(record->cbxAdjuster->Items()->ToQStringList()).contains(QStringLiteral("Okafor, Ben")));
    record->cbxAdjuster->CloseUp(true);
    EXPECT_EQ(record->cbxAdjuster->AsInteger(), added);
    EXPECT_TRUE(record->ChangedDataSetNames().isEmpty()) << "refilling the list is no edit";
}

TEST_F(PoliciesEndToEnd, TheHoldersBadPhoneAndEmailAreMarked)
{
    // One phone number has too few digits and the address lacks its '@'. They are stored before
    // the record opens, so the marks have to appear on loading, without an edit.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET HOME_PHONE = '21755', HOME_EMAIL = 'susan.example.com' WHERE ID = 102"));
    TKalmoraClientDetailModuleForm *record = OpenPage(102, 5);
    ASSERT_TRUE(record);
    // Finds the label tied to the edit and returns its image: 1 is the mark, -1 no image. A
    // missing label gives -2, so it cannot pass for an unmarked field.
    const auto mark = [record](QWidget *AEdit) {
        for (TKControlLabel *l : record->findChildren<TKControlLabel *>())
            if (l->FocusControl() == AEdit)
                return l->ImageIndex();
        return -2;
    };
    EXPECT_EQ(mark(record->edtHolderHomePhone), 1);
    EXPECT_EQ(mark(record->edtHolderHomeEmail), 1);
    EXPECT_EQ(mark(record->edtHolderWorkPhone), -1);
    // "Other" takes the client's address and phones as edits: a good number clears the mark.
    record->rbxPolicyHolder->SetItemIndex(3);
    record->PolicyHolderTypeChanged();
    record->edtHolderHomePhone->ChangeValue(QStringLiteral("2175550111"));
    // The focus never really leaves the field in this test, so the exit handler, where the number
    // is checked again, is run by hand. The e-mail address was not touched and keeps its mark.
    record->edtHolderHomePhone->OnExit(record->edtHolderHomePhone);
    EXPECT_EQ(mark(record->edtHolderHomePhone), -1);
    EXPECT_EQ(mark(record->edtHolderHomeEmail), 1);
}

// "New billing rule" opens the new row with its party ("Name") cell in edit;
// the party is picked from the cell's list with the mouse (a click as the
// window system delivers it, the record's window modal) and Enter takes it:
// its address fills in and the rule is saved with it. On a rule already
// there, typing into the Name cell opens it, completing the party's name.
TEST_F(PoliciesEndToEnd, ANewRulesPartyIsPickedFromTheNameCellsListWithTheMouse)
{
    TKalmoraClientDetailModuleForm *record = OpenPage(102, 4);
    ASSERT_TRUE(record);
    record->setWindowModality(Qt::ApplicationModal);
    record->show();
    QApplication::setActiveWindow(record);
    // Focus and key strokes depend on the window being active, and activation may take a while to
    // arrive.
    ASSERT_TRUE(QTest::qWaitForWindowActive(record));
    TKDBGrid *grid = record->grdBillingRules;
    const int name = record->colParty->Index();
    // Both are needed: the grid is in edit mode, and the open cell is the Name cell of the current
    // row and not some other one.
    const auto editingName = [&] {
        return grid->GridState().Contains(kgtEditing) && grid->EditingCell() == QPoint(name, grid->CurrentRow());
    };
    // Counted before the new rule, so the test can tell that saving adds exactly one row.
    const int rules = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_BILLINGRULE WHERE INCIDENT_ID = 302")).toInt();

    record->actNewBillingRule->trigger();
    ASSERT_TRUE(editingName()) << "the new rule's Name cell is open";
    auto *combo = qobject_cast<TKComboBox *>(record->colParty->Editor());
    ASSERT_TRUE(combo && combo->isVisible());
    QTest::mousePress(combo->Button(), Qt::LeftButton);
    QTest::mouseRelease(combo->Button(), Qt::LeftButton);
    TKComboBoxDropDownList *list = combo->DropDownList();
    ASSERT_TRUE(list && list->ItemCount() > 0);
    // An application-modal window blocks input to windows outside its own family; a list that did
    // not belong to the record would never get the click.
    ASSERT_TRUE(list->parentWidget() && list->parentWidget()->window() == record) << "the list belongs to the record";
    const QString line = list->Items()->Strings(0);
    // The value after the last '=' is the party's ID, compared below with what the rule stores.
    const QString party = line.section(u'=', -1);
    // Sent to the native window's handle and not to the widget, so the click takes Qt's usual
    // route for window events, including the blocking by a modal window.
    QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {}, list->ItemRect(0).center());
    EXPECT_FALSE(combo->DropDownList()) << "the click picked";
    QTest::keyClick(combo->EditWindow(), Qt::Key_Return);
    TDataSet *ds = record->dsBillingRules->DataSet();
    EXPECT_EQ(Field(record, "PARTY_ID"), party);
    // One of the two is enough, as a party need not have both a city and a phone number.
    EXPECT_FALSE(Field(record, "CITY").isEmpty() && Field(record, "PHONE").isEmpty()) << "the party's address follows";
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_BILLINGRULE WHERE INCIDENT_ID = 302")).toInt(),
              rules + 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM INCIDENT_BILLINGRULE WHERE ID = ?"),
                            {ds->FieldByName(QStringLiteral("ID"))->AsInteger()})
                  .toString(),
              party);

    // The first rule's Name cell: typing the first letters of a party opens
    // the cell and completes the name.
    grid->EndEditing();
    ds->First();
    grid->setFocus();
    const QString first = record->colParty->Items.value(0).section(u'=', 0, 0);
    ASSERT_FALSE(first.isEmpty());
    // The key goes to the grid itself, so the current column decides which cell opens.
    grid->SetCurrentColumn(name);
    QTest::keyClick(grid, first.at(0).toLatin1());
    ASSERT_TRUE(editingName()) << "typing opens the Name cell";
    EXPECT_TRUE(first.startsWith(combo->Text().left(1))) << combo->Text().toStdString();
}

namespace PoliciesEndToEndTestLocal {

// A client of the main office whose incident is served at the second: the
// incident's money pages follow the rights at the second office.
class IncidentOfAnotherOffice : public TClientRecordEndToEnd
{
protected:
    void SetUp() override
    {
        // Starts the server without signing in, because the user differs from test to test. The
        // incident is moved before any record is opened, so the form sees the second office from
        // the start.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = 2 WHERE ID = 301"));
    }
    // The billing rule and claim pages as the user finds them; ReadOnly both.
    void ExpectPagesReadOnly(const char *AUser, const char *APassword, bool AReadOnly)
    {
        // Signs in at office 1, where the client belongs, though incident 301 is now served at
        // office 2. The grid and both datasets are checked, because a grid that refuses edits
        // would not by itself stop changes made through the detail controls.
        ASSERT_NO_FATAL_FAILURE(SignIn(QLatin1String(AUser), QLatin1String(APassword), 1, true));
        TKalmoraClientDetailModuleForm *record = OpenRecord(101);
        ASSERT_TRUE(record);
        record->IncidentPageButtonClick(4);
        EXPECT_EQ(record->grdBillingRules->ReadOnly, AReadOnly);
        EXPECT_EQ(record->dsBillingRule->ReadOnly(), AReadOnly);
        record->IncidentPageButtonClick(5);
        EXPECT_EQ(record->dsPolicyClaim->ReadOnly(), AReadOnly);
    }
};

} // namespace PoliciesEndToEndTestLocal

// The demo's biller of the main office only.
TEST_F(IncidentOfAnotherOffice, TheMoneyPagesAreReadOnlyForABillerOfTheOtherOfficeOnly)
{
    // The record itself still opens for this user; only the money pages of the incident are closed
    // to changes.
    ExpectPagesReadOnly("lchen", "Lena#2026", true);
}

// The biller of both offices, the control.
TEST_F(IncidentOfAnotherOffice, TheMoneyPagesAreEditableForABillerOfBothOffices)
{
    // The same incident and the same steps with rights at both offices show that the read-only
    // state comes from the user's rights and not from moving the incident.
    ExpectPagesReadOnly("jpatel", "Jay#2026", false);
}
