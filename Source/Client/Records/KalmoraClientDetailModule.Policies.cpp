// The client record's "Policy/Claim" incident page: for each payor of the
// incident, the claim row "Client.PolicyHolder.Claim" and the policy holder's
// contact row "Client.PolicyHolder", the adjusters and the copy of the policy
// numbers into earlier invoices.
//
// The screen saves its datasets in the order of their names, so the holder is
// always sent before the claim: a new spouse or other holder gets its contact
// ID in the first step, and the claim takes it in the second.
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraRecordsParts.h"

#include "KalmoraClasses.User.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Exceptions.h"
#include "Finally.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraFlowLayout.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraCopyPolicyClaimDialog.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraClientDetailModulePolicies {

using KalmoraRecordsParts::Labelled;

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The order of these two names carries the save order: the first is a prefix of the second and
// therefore sorts before it. A new name that sorted the claim first would send it before the
// holder's contact exists.
const QString PolicyHolderName = QStringLiteral("Client.PolicyHolder");
const QString PolicyClaimName = QStringLiteral("Client.PolicyHolder.Claim");
// The policy page has its own screen right. It is tested for access when the page button is shown,
// and for edit when the fields and the adjuster actions are released.
constexpr int PolicyClaimRight = KalmoraScreens::ClientPolicies;
constexpr int CopyToInvoicesRight = KalmoraActionRights::CopyPolicyToInvoices;
constexpr int OtherContactModule = KalmoraScreens::OtherContactRecord;


using KalmoraRecordsParts::Bound;

// Indexed by the button position of rbxPolicyHolder: 0 client, 1 guardian, 2 spouse, 3 other. The
// order must stay the same as that of the radio items in BuildPolicyHolderGroup, because the code
// compares positions as well as these codes.
const char *const HolderTypes[] = {"PT", "GU", "SP", "PO"};

} // namespace KalmoraClientDetailModulePolicies

// ---- layout ----------------------------------------------------------------------------

// The page: the party chooser over the claim, adjuster and holder groups.
void TKalmoraClientDetailModuleForm::BuildPolicyClaimPage()
{
    auto *outer = new QVBoxLayout(tshPolicyClaim);
    outer->setContentsMargins(0, 0, 0, 0);
    // Both sources are created before the groups, which pass them on to every bound control they
    // build.
    dsPolicyClaim = new TKDataSource(this);
    dsPolicyClaim->setObjectName(QStringLiteral("dsPolicyClaim"));
    dsPolicyHolder = new TKDataSource(this);
    dsPolicyHolder->setObjectName(QStringLiteral("dsPolicyHolder"));

    auto *top = new QHBoxLayout;
    cbxParty = new TKComboBox(tshPolicyClaim);
    cbxParty->setObjectName(QStringLiteral("cbxParty"));
    // A pure list: the party can be chosen but not typed, so the selected index is enough to find
    // the payor.
    cbxParty->SetStyle(kbsDropdownList);
    cbxParty->setMinimumWidth(280);
    KalmoraAddCaptioned(top, QStringLiteral(" Policy/Claim information for :"), cbxParty);
    top->addStretch();
    outer->addLayout(top);

    auto *body = new QWidget(tshPolicyClaim);
    // ShowPolicyClaim finds this widget by its name to switch it off when there is no party.
    // Changing the name here alone would end that without any error. The party chooser lies
    // outside it and is not switched off with it.
    body->setObjectName(QStringLiteral("pnlPolicyClaim"));
    outer->addWidget(body, 1);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(4, 0, 4, 0);
    // The claim and adjuster beside the holder while they fit, the holder
    // under them when not, so the page never scrolls sideways.
    auto *groups = new QWidget(body);
    groups->setObjectName(QStringLiteral("pnlPolicyClaimGroups"));
    auto *flow = new TKalmoraFlowLayout(groups);
    flow->SetFillRows(true);
    auto *claim = new QWidget(groups);
    claim->setObjectName(QStringLiteral("pnlPolicyClaimLeft"));
    auto *claimColumn = new QVBoxLayout(claim);
    claimColumn->setContentsMargins(0, 0, 0, 0);
    claimColumn->addWidget(BuildClaimDetailsGroup(claim));
    claimColumn->addWidget(BuildAdjusterGroup(claim));
    claimColumn->addStretch(1);
    flow->addWidget(claim);
    flow->addWidget(BuildPolicyHolderGroup(groups));
    column->addWidget(groups);
    auto *buttons = new QHBoxLayout;
    btnCopyPolicyClaim = new QPushButton(QStringLiteral("Copy Policy/Group/ID/Claim Numbers to old invoice(s)"), body);
    btnCopyPolicyClaim->setObjectName(QStringLiteral("btnCopyPolicyClaim"));
    btnInsuranceEligibility = new QPushButton(QStringLiteral("Insurance Eligibility"), body);
    btnInsuranceEligibility->setObjectName(QStringLiteral("btnInsuranceEligibility"));
    buttons->addWidget(btnCopyPolicyClaim);
    buttons->addWidget(btnInsuranceEligibility);
    buttons->addStretch();
    column->addLayout(buttons);
    column->addStretch(1);

    // Must stay last: the handlers are attached to the controls, actions and buttons created
    // above, and these pointers are not tested there.
    HookPolicyClaimEvents();
}

// Claim numbers and preapproval.
QWidget *TKalmoraClientDetailModuleForm::BuildClaimDetailsGroup(QWidget *ABody)
{
    using namespace KalmoraClientDetailModulePolicies;
    // Every field in this group is bound to the claim row, so it changes with the payor and not
    // with the policy holder.
    auto *claim = new QGroupBox(QStringLiteral("Claim Details"), ABody);
    auto *g = new QGridLayout(claim);
    TKDataSource *ds = dsPolicyClaim;
    Labelled(g, 0, QStringLiteral(" Policy# (Box 11/9d)"),
             edtPolicyNumber = Bound<TKTextEdit>(claim, ds, "edtPolicyNumber", "POLICY_NUMBER"));
    Labelled(g, 1, QStringLiteral(" Group# (Box 11c)"),
             edtGroupNumber = Bound<TKTextEdit>(claim, ds, "edtGroupNumber", "GROUP_NUMBER"));
    Labelled(g, 2, QStringLiteral(" ID# (Box 1a/9a)"),
             edtIDNumber = Bound<TKTextEdit>(claim, ds, "edtIDNumber", "ID_NUMBER"));
    Labelled(g, 3, QStringLiteral(" Claim/Auth# (Box 23)"),
             edtClaimNumber = Bound<TKTextEdit>(claim, ds, "edtClaimNumber", "CLAIM_NUMBER"));
    Labelled(g, 4, QStringLiteral(" Referral Number"),
             edtReferralNumber = Bound<TKTextEdit>(claim, ds, "edtReferralNumber", "REFERRAL_NUMBER"));
    Labelled(g, 5, QStringLiteral(" Medicare Tracking#"),
             edtMedicareTrackingNumber =
                 Bound<TKTextEdit>(claim, ds, "edtMedicareTrackingNumber", "MEDICARE_TRACKING_NUMBER"));
    edtMedicareTrackingNumber->SetMaxLength(80);
    // Each item is a caption and the stored code. OK is the one code with an effect elsewhere on
    // the page: it alone releases the date field below. NO is the code WritePolicyHolder gives to
    // a new claim row.
    rbxPreapproval = KalmoraRecordsParts::BoundRadioGroup(
        claim, ds, "rbxPreapproval", "PREAPPROVAL_TYPE", QStringLiteral("Claim Details"),
        {"Pending=PD", "No preapproval=NO", "Preapproved as of=OK", "Denied=XX", "Preapproval waived=WV"}, 2);
    rbxPreapproval->setMinimumHeight(80);
    rbxPreapproval->Loaded();
    g->addWidget(rbxPreapproval, 6, 0, 1, 2);
    Labelled(g, 7, QStringLiteral(" Preapproved as of"),
             edtPreapprovalDate = Bound<TKCalendarEdit>(claim, ds, "edtPreapprovalDate", "PREAPPROVAL_DATE"));
    return claim;
}

// Builds the adjuster list with its phone and fax lines and the two actions under it. Only the
// adjuster's ID belongs to the claim; the phone and fax are plain labels that have to be filled by
// code.
QWidget *TKalmoraClientDetailModuleForm::BuildAdjusterGroup(QWidget *ABody)
{
    using namespace KalmoraClientDetailModulePolicies;
    auto *adjuster = new QGroupBox(QStringLiteral("Adjuster"), ABody);
    auto *g = new QGridLayout(adjuster);
    // Kept in a local of the exact type because OnRefill is set on it; the member cbxAdjuster is
    // assigned from it further down, before the list can be used.
    auto *adjusters = Bound<KalmoraRecordsParts::TKalmoraRefilledComboBox>(adjuster, dsPolicyClaim, "cbxAdjuster",
                                                                           "ADJUSTER_ID");
    // Adjusters added from another screen meanwhile are offered too.
    adjusters->OnRefill = [this] {
        // While this guard lives, IsUpdating is true and the handlers that test it return at once,
        // so exchanging the list is not taken for a choice by the user.
        TPageUpdating updating(this);
        cbxAdjuster->SetItems(VarToLines(
            CallFunc(KalmoraClientDetailModulePolicies::Lookup, QStringLiteral("PayorAdjusters"), {GetPayorID()})));
    };
    Labelled(g, 0, QStringLiteral(" Adjuster"), cbxAdjuster = adjusters);
    cbxAdjuster->SetStyle(kbsDropdownList);
    lblAdjusterPhone = new QLabel(QStringLiteral("Phone:"), adjuster);
    lblAdjusterPhone->setObjectName(QStringLiteral("lblAdjusterPhone"));
    lblAdjusterFax = new QLabel(QStringLiteral("Fax:"), adjuster);
    lblAdjusterFax->setObjectName(QStringLiteral("lblAdjusterFax"));
    g->addWidget(lblAdjusterPhone, 1, 1);
    g->addWidget(lblAdjusterFax, 2, 1);
    actAdjusters = new TCustomActionList(this);
    actAddAdjuster = actAdjusters->Add(QStringLiteral("actAddAdjuster"), QStringLiteral("New"));
    actAddAdjuster->SetHint(QStringLiteral("New adjuster"));
    actEditAdjuster = actAdjusters->Add(QStringLiteral("actEditAdjuster"), QStringLiteral("Edit"));
    actEditAdjuster->SetHint(QStringLiteral("Edit current adjuster"));
    auto *bar = new QHBoxLayout;
    // Each button takes its text, hint and enabled state from its action, so later changes are
    // made to the action and the buttons follow.
    for (TCustomAction *a : actAdjusters->List()) {
        auto *b = new QToolButton(adjuster);
        b->setDefaultAction(a);
        bar->addWidget(b);
    }
    bar->addStretch();
    g->addLayout(bar, 3, 1);
    return adjuster;
}

// The holder: type, claim-side facts and the holder's contact.
QWidget *TKalmoraClientDetailModuleForm::BuildPolicyHolderGroup(QWidget *ABody)
{
    using namespace KalmoraClientDetailModulePolicies;
    auto *holder = new QGroupBox(QStringLiteral("  Policy Holder"), ABody);
    holder->setObjectName(QStringLiteral("grpPolicyHolder"));
    auto *g = new QGridLayout(holder);
    // Places a field in the right half of the grid, starting at column 2, in the same rows as the
    // left half. Its first parameter is not used; the grid comes from the capture. Row 3 is left
    // out on the right because the "Preferred?" box sits there.
    const auto labelledRight = [g](QGridLayout *, int ARow, const QString &ACaption, QWidget *AControl) {
        Labelled(g, ARow, ACaption, AControl, 2);
    };
    // The order of the items gives the positions 0 to 3 by which HolderTypes is indexed. An item
    // added or moved here has to be matched there and in PolicyHolderTypeChanged,
    // CreateNewPolicyHolder and CompletePolicyClaim.
    rbxPolicyHolder = KalmoraRecordsParts::BoundRadioGroup(holder, dsPolicyClaim, "rbxPolicyHolder",
                                                           "POLICYHOLDER_CONTACTTYPE", QStringLiteral("  Policy Holder"),
                                                           {"Client=PT", "Guardian=GU", "Spouse=SP", "Other=PO"}, 4);
    rbxPolicyHolder->setMinimumHeight(48);
    rbxPolicyHolder->Loaded();
    g->addWidget(rbxPolicyHolder, 0, 0, 1, 4);
    // The group mixes two rows. Name, address, phones and emails belong to the holder's contact
    // (h); gender, birthdate, employer, relationship and SSN are kept on the claim (c). This is
    // why a change of holder has to clear and refill the second set separately.
    TKDataSource *c = dsPolicyClaim;
    TKDataSource *h = dsPolicyHolder;
    Labelled(g, 1, QStringLiteral(" Salutation"),
             cbxHolderSalutation = Bound<TKComboBox>(holder, h, "cbxHolderSalutation", "SALUTATION"));
    Labelled(g, 2, QStringLiteral(" First Name"),
             edtHolderFirstName = Bound<TKTextEdit>(holder, h, "edtHolderFirstName", "FIRST_NAME"));
    Labelled(g, 3, QStringLiteral(" Middle Name"),
             edtHolderMiddleName = Bound<TKTextEdit>(holder, h, "edtHolderMiddleName", "MIDDLE_NAME"));
    chkHolderMiddlePreferred =
        KalmoraRecordsParts::Check(holder, h, "chkHolderMiddlePreferred", "IS_MIDDLE_PREFERRED", "Preferred?");
    g->addWidget(chkHolderMiddlePreferred, 3, 2);
    Labelled(g, 4, QStringLiteral(" Last Name"),
             edtHolderLastName = Bound<TKTextEdit>(holder, h, "edtHolderLastName", "LAST_NAME"));
    Labelled(g, 5, QStringLiteral(" Street"),
             edtHolderStreet = Bound<TKTextEdit>(holder, h, "edtHolderStreet", "STREET"));
    Labelled(g, 6, QStringLiteral(" City"), edtHolderCity = Bound<TKTextEdit>(holder, h, "edtHolderCity", "CITY"));
    Labelled(g, 7, QStringLiteral(" State"),
             cbxHolderRegion = Bound<TKComboBox>(holder, h, "cbxHolderRegion", "REGION_ID"));
    Labelled(g, 8, QStringLiteral(" Zip Code"),
             edtHolderPostalCode = Bound<TKTextEdit>(holder, h, "edtHolderPostalCode", "POSTAL_CODE"));
    Labelled(g, 9, QStringLiteral(" Country"),
             cbxHolderCountry = Bound<TKComboBox>(holder, h, "cbxHolderCountry", "COUNTRY_ID"));
    labelledRight(g, 1, QStringLiteral(" Home Phone"),
             edtHolderHomePhone = Bound<TKPhoneEdit>(holder, h, "edtHolderHomePhone", "HOME_PHONE"));
    labelledRight(g, 2, QStringLiteral(" Work Phone"),
             edtHolderWorkPhone = Bound<TKPhoneEdit>(holder, h, "edtHolderWorkPhone", "WORK_PHONE"));
    labelledRight(g, 4, QStringLiteral(" Home Email"),
             edtHolderHomeEmail = Bound<TKTextEdit>(holder, h, "edtHolderHomeEmail", "HOME_EMAIL"));
    labelledRight(g, 5, QStringLiteral(" Work Email"),
             edtHolderWorkEmail = Bound<TKTextEdit>(holder, h, "edtHolderWorkEmail", "WORK_EMAIL"));
    for (TKTextEdit *e : {edtHolderHomeEmail, edtHolderWorkEmail}) {
        e->SetMaxLength(64);
        KalmoraFitEmail(e);
    }
    labelledRight(g, 6, QStringLiteral(" Gender"),
             cbxHolderGender = Bound<TKComboBox>(holder, c, "cbxHolderGender", "POLICYHOLDER_GENDER"));
    labelledRight(g, 7, QStringLiteral(" Birthdate"),
             edtHolderBirthDate = Bound<TKCalendarEdit>(holder, c, "edtHolderBirthDate", "POLICYHOLDER_BIRTHDATE"));
    labelledRight(g, 8, QStringLiteral(" Employer"),
             edtHolderEmployer = Bound<TKTextEdit>(holder, c, "edtHolderEmployer", "POLICYHOLDER_EMPLOYER"));
    labelledRight(g, 9, QStringLiteral(" Relationship"),
             cbxHolderRelationship =
                 Bound<TKComboBox>(holder, c, "cbxHolderRelationship", "POLICYHOLDER_RELATIONSHIP"));
    cbxHolderRelationship->SetStyle(kbsDropdownList);
    // Two of these codes are also set by code: F for a client who is his own policy holder, and S
    // when the spouse is chosen.
    cbxHolderRelationship->SetItems(QStringList{QStringLiteral("Other=X"), QStringLiteral("Parent=P"),
                                                QStringLiteral("Spouse=S"), QStringLiteral("Self=F"),
                                                QStringLiteral("Domestic partner=D")});
    labelledRight(g, 10, QStringLiteral(" SSN"),
             edtHolderSSN = Bound<TKTextEdit>(holder, c, "edtHolderSSN", "POLICYHOLDER_SSN"));
    edtHolderSSN->SetMaxLength(32);
    return holder;
}

// Connects the page's controls with its methods. Most handlers first test IsUpdating, which is how
// the loading methods can fill controls without starting a choice, a refill or a mark. New
// handlers that react to the user need the same test.
void TKalmoraClientDetailModuleForm::HookPolicyClaimEvents()
{
    using namespace KalmoraClientDetailModulePolicies;
    cbxParty->OnChange = [this](QObject *) {
        if (!IsUpdating())
            ChoosePolicyParty();
    };
    // The test of the data source is needed as well: a button also changes when the claim row is
    // shown, and running PolicyHolderTypeChanged then would replace the stored holder's data.
    rbxPolicyHolder->OnClick = [this](QObject *) {
        if (!IsUpdating() && !dsPolicyClaim->Updating())
            PolicyHolderTypeChanged();
    };
    // The date has a meaning only with the code OK. With any other choice it is switched off and
    // emptied, so no old date stays beside "Pending" or "Denied".
    rbxPreapproval->OnClick = [this](QObject *) {
        const bool asOf = rbxPreapproval->AsValue() == QLatin1String("OK");
        edtPreapprovalDate->setEnabled(asOf);
        if (!asOf)
            edtPreapprovalDate->SetAsValue(QString());
    };
    // The two null arguments are for labels this page does not have; only phone and fax are shown.
    cbxAdjuster->OnChange = [this](QObject *) {
        if (!IsUpdating())
            ShowContactLabels(cbxAdjuster->AsInteger(), lblAdjusterPhone, lblAdjusterFax, nullptr, nullptr);
    };
    // Postal code and phones are checked on leaving the field, and the result is shown through the
    // hint handler. LoadPolicyClaim and PolicyHolderTypeChanged run the same check after they have
    // exchanged the holder.
    for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{edtHolderPostalCode, edtHolderHomePhone, edtHolderWorkPhone}) {
        e->OnExit = [this](QObject *) { CheckPolicyHolderContactFields(); };
        e->OnShowHint = [this](QObject *S, QList<QImage> &I, int &X, QString &M) { FieldShowHint(S, I, X, M); };
    }
    // A new country changes both the postal code mask and the list of regions. During loading the
    // handler stays out, because LoadPolicyHolder sets the two itself.
    cbxHolderCountry->OnChange = [this](QObject *) {
        if (IsUpdating())
            return;
        const int country = cbxHolderCountry->AsInteger();
        SetPostalMask(edtHolderPostalCode, PostalCodeFormat(country));
        KalmoraOfferDependentLines(cbxHolderRegion, VarToLines(GetCountryRegions(country)));
    };
    // Shared by both data sources, so a change in either row marks both names: the claim carries
    // the holder's ID and has to be saved along with the contact. Without an incident or a payor
    // the marks are withdrawn, since there is nothing the rows could belong to.
    const auto changed = [this](QObject *) {
        // The second test keeps writes made during a save from marking the same data as changed
        // again.
        if (IsUpdating() || IsApplying())
            return;
        const QStringList names{KalmoraClientDetailModulePolicies::PolicyHolderName,
                                KalmoraClientDetailModulePolicies::PolicyClaimName};
        if (GetIncidentID() > 0 && GetPayorID() > 0)
            MarkChanged(names);
        else
            ForgetChange(names);
    };
    dsPolicyClaim->OnChange = changed;
    dsPolicyHolder->OnChange = changed;
    // The labels are emptied first, so the phone of the previous payor's adjuster does not remain
    // when the new one has no claim row. The date field's state is set again from the code now
    // shown.
    dsPolicyClaim->OnRefresh = [this](QObject *) {
        ShowAdjusterLabels(QString(), QString());
        TDataSet *ds = dsPolicyClaim->DataSet();
        if (GetPayorID() > 0 && ds && !ds->IsEmpty())
            ShowContactLabels(ds->FieldByName(QStringLiteral("ADJUSTER_ID"))->AsInteger(), lblAdjusterPhone,
                              lblAdjusterFax, nullptr, nullptr);
        const bool asOf = rbxPreapproval->AsValue() == QLatin1String("OK");
        edtPreapprovalDate->setEnabled(asOf);
    };
    // Both rights are required: editing contacts, because an adjuster is a contact, and editing
    // policies at the incident's location, because the adjuster is used on the claim. The lambda
    // is copied into both actions, so it outlives this method.
    const auto adjusterRights = [this] {
        return GetPayorID() > 0 && Granted(OtherContactModule, KALMORA_PERMISSION_EDIT, -1)
               && Granted(PolicyClaimRight, KALMORA_PERMISSION_EDIT, Context("LocationID"));
    };
    actAddAdjuster->OnUpdate = [adjusterRights](TCustomAction *A) { A->SetEnabled(adjusterRights()); };
    actAddAdjuster->OnExecute = [this](TCustomAction *) { AddAdjuster(); };
    actEditAdjuster->OnUpdate = [this, adjusterRights](TCustomAction *A) {
        A->SetEnabled(adjusterRights() && cbxAdjuster->AsInteger() > 0);
    };
    actEditAdjuster->OnExecute = [this](TCustomAction *) { EditAdjuster(); };
    connect(btnCopyPolicyClaim, &QPushButton::clicked, this, [this] { CopyPolicyClaimToInvoices(); });
    connect(btnInsuranceEligibility, &QPushButton::clicked, this, [this] { InsuranceEligibility(); });
}

// ---- loading -----------------------------------------------------------------------------

int TKalmoraClientDetailModuleForm::GetPayorID() const
{
    return Context("PayorID");
}

// Reads the incident's parties again and returns whether there are any. The payor in context is
// reset to -1, so ShowPolicyClaim starts with the first party instead of one left from another
// incident.
bool TKalmoraClientDetailModuleForm::FillPolicyParties()
{
    using namespace KalmoraClientDetailModulePolicies;
    TPageUpdating updating(this);
    cbxParty->Clear();
    cbxParty->SetItems(
        VarToLines(CallFunc(Lookup, QStringLiteral("IncidentBillingParty"), {GetIncidentID(), QStringLiteral("N"), QStringLiteral("N")})));
    SetContext("PayorID", -1);
    return cbxParty->Items()->Count() > 0;
}

// Called to learn whether the page may open, and fills the party list on the way. With no party
// the user gets the likely reason and the focus goes back to the incident list if that is visible.
bool TKalmoraClientDetailModuleForm::CanShowPolicyClaim()
{
    if (FillPolicyParties())
        return true;
    ShowWarning(QStringLiteral("Client Detail"), QStringLiteral("Retrieving Client Policy/Claim Data Failed!"),
                QStringLiteral("Possible Reason(s):\r\n\r\nThe client doesn't have billing rules."));
    if (grdIncidents->isVisible())
        grdIncidents->setFocus();
    return false;
}

// Shows the page for the current incident: sets the page button, chooses a party, puts it into the
// context and loads its policy. It relies on a party list that is already filled.
void TKalmoraClientDetailModuleForm::ShowPolicyClaim()
{
    using namespace KalmoraClientDetailModulePolicies;
    if (QPushButton *b = IncidentPageButton(5))
        b->setChecked(true);
    if (!Module())
        return;
    TPageUpdating updating(this);
    // Button 1 is the guardian. It can be chosen only if the client has a guardian contact,
    // because CompletePolicyClaim raises an exception for a guardian without an ID.
    rbxPolicyHolder->SetButtonEnabled(1, FGuardianContactID > 0);
    const int count = cbxParty->Items()->Count();
    if (QWidget *body = tshPolicyClaim->findChild<QWidget *>(QStringLiteral("pnlPolicyClaim")))
        body->setEnabled(count > 0);
    const int payor = GetPayorID();
    // The first party is the default and a payor already in context wins if it is in the list.
    // With parties 12, 30 and 45, payor 30 gives index 1, payor 99 gives index 0, and an empty
    // list gives -1.
    int index = count > 0 ? 0 : -1;
    if (payor >= 1)
        for (int i = 0; i < count; ++i)
            if (KalmoraLineValue(cbxParty->Items()->Strings(i)) == payor)
                index = i;
    cbxParty->SetItemIndex(index);
    SetContext("PayorID", index >= 0 ? KalmoraLineValue(cbxParty->Items()->Strings(index)) : -1);
    // Also called with -1 when there is no party, so the fields do not keep showing another
    // incident's policy.
    LoadPolicyClaim(GetPayorID());
}

// Follows a choice in the party list. The updating guard spans the whole method, so setting the
// index back below does not call it again.
void TKalmoraClientDetailModuleForm::ChoosePolicyParty()
{
    TPageUpdating updating(this);
    // Another party's policy replaces the one shown only once what waits
    // unsaved went; while it is refused the party shown stays chosen.
    if (!SendChanges()) {
        // The context has not been changed yet at this point, so GetPayorID still gives the party
        // whose policy is on the screen, and the list is turned back to it.
        for (int i = 0; i < cbxParty->Items()->Count(); ++i)
            if (KalmoraLineValue(cbxParty->Items()->Strings(i)) == GetPayorID())
                cbxParty->SetItemIndex(i);
        return;
    }
    // From here the old party is left: the context takes the new payor first and the load follows
    // with it.
    const int index = cbxParty->ItemIndex();
    SetContext("PayorID", index >= 0 ? KalmoraLineValue(cbxParty->Items()->Strings(index)) : -1);
    LoadPolicyClaim(GetPayorID());
}

// Loads the claim row of one payor and then the holder it names. The claim has to come first,
// since the holder's ID and type are read from it.
void TKalmoraClientDetailModuleForm::LoadPolicyClaim(int APayorID)
{
    using namespace KalmoraClientDetailModulePolicies;
    // Saves what is still waiting before the rows it belongs to are exchanged.
    ApplyChanges();
    TDataSet *claim = OpenQuery(Contact, QStringLiteral("INCIDENT_POLICYCLAIM"),
                                {QStringLiteral("IncidentID"), QStringLiteral("PayorID")}, {GetIncidentID(), APayorID});
    // Without an answer the page keeps the rows it had.
    if (!claim)
        return;
    TPageUpdating updating(this);
    // The adjusters depend on the payor, so the list is exchanged before the claim row with its
    // ADJUSTER_ID is attached to the control.
    cbxAdjuster->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("PayorAdjusters"), {APayorID})));
    AddDataSource(PolicyClaimName, dsPolicyClaim, claim);
    int holder = claim->IsEmpty() ? 0 : claim->FieldByName(QStringLiteral("POLICYHOLDER_CONTACTID"))->AsInteger();
    QString type = claim->IsEmpty() ? QString() : claim->FieldByName(QStringLiteral("POLICYHOLDER_CONTACTTYPE"))->AsString();
    // A payor without a claim row or stored holder starts with the client himself. For payor 12
    // and client 501 with no row, holder becomes 501 and type PT. Without a payor both stay as
    // read.
    if (APayorID > 0 && holder <= 0) {
        holder = GetClientID();
        type = QStringLiteral("PT");
    }
    // Set under the updating guard, so the click handler does not treat the stored type as a new
    // choice by the user.
    rbxPolicyHolder->SetAsValue(type);
    LoadPolicyHolder(holder, type);
    CheckPolicyHolderContactFields();
}

// Shows one contact as the policy holder and sets which fields can be edited. It is used for a
// stored holder as well as for one just chosen; the type decides which facts are copied from the
// client or guardian.
void TKalmoraClientDetailModuleForm::LoadPolicyHolder(int AContactID, const QString &AContactType)
{
    using namespace KalmoraClientDetailModulePolicies;
    if (!Module())
        return;
    // For a new spouse or other holder the ID is -1. CreateNewPolicyHolder adds a contact only
    // when the dataset attached here has no row.
    TDataSet *holder = OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {AContactID});
    if (!holder)
        return;
    TPageUpdating updating(this);
    // A contact without a country, or no contact at all, is treated as living in the practice's
    // country, so the mask and the regions are set in either case.
    int country = holder->IsEmpty() ? 0 : holder->FieldByName(QStringLiteral("COUNTRY_ID"))->AsInteger();
    if (country <= 0)
        country = KalmoraPracticeCountry();
    SetPostalMask(edtHolderPostalCode, PostalCodeFormat(country));
    cbxHolderRegion->SetItems(VarToLines(GetCountryRegions(country)));
    // Salutations, countries and genders are copied from the lists of the client's own fields,
    // before the contact row is attached, so its codes find their captions.
    cbxHolderSalutation->SetItems(cbxSalutation->Items()->ToQStringList());
    cbxHolderCountry->SetItems(cbxCountry->Items()->ToQStringList());
    cbxHolderGender->SetItems(cbxGender->Items()->ToQStringList());
    AddDataSource(PolicyHolderName, dsPolicyHolder, holder);
    // Client and guardian are kept elsewhere in the record. Their contact is shown here but
    // locked, so that it is edited in one place only.
    const bool own = AContactType == QLatin1String("PT") || AContactType == QLatin1String("GU");
    dsPolicyHolder->SetEnabled(!own);
    // The claim-side facts of a client who holds his own policy are taken from his fields on the
    // screen, which may hold entries not saved yet; the relationship becomes F, Self.
    if (AContactType == QLatin1String("PT")) {
        edtHolderEmployer->SetAsValue(cbxEmployer->AsText());
        cbxHolderGender->SetAsValue(cbxGender->AsValue());
        edtHolderBirthDate->SetAsValue(edtBirthDate->AsValue());
        cbxHolderRelationship->SetAsValue(QStringLiteral("F"));
        edtHolderSSN->SetAsValue(edtSSN->AsValue());
    } else if (AContactType == QLatin1String("GU")) {
        edtHolderSSN->SetAsValue(edtGuardianSSN->AsValue());
        edtHolderBirthDate->SetAsValue(edtGuardianBirthDate->AsValue());
        cbxHolderGender->SetAsValue(cbxGuardianGender->AsValue());
    }
    // Employer and relationship are locked for the client alone, the other three facts for the
    // guardian too. For type GU, notClient is true and own is true, so the first two can be typed
    // and the others not.
    const bool notClient = AContactType != QLatin1String("PT");
    edtHolderEmployer->setEnabled(notClient);
    cbxHolderRelationship->setEnabled(notClient);
    for (QWidget *w : {static_cast<QWidget *>(cbxHolderGender), static_cast<QWidget *>(edtHolderBirthDate),
                       static_cast<QWidget *>(edtHolderSSN)})
        w->setEnabled(!own);
}

// Reacts to a new holder type: drops the old holder's facts, loads the matching contact and fills
// in suggestions from the record. The stored claim is not written here; that is done through
// WritePolicyHolder.
void TKalmoraClientDetailModuleForm::PolicyHolderTypeChanged()
{
    using namespace KalmoraClientDetailModulePolicies;
    const int index = rbxPolicyHolder->ItemIndex();
    if (index < 0 || index > 3)
        return;
    // Client and guardian have contacts already. Spouse and other get -1 and thus start without
    // one; the ID is drawn later in CreateNewPolicyHolder.
    const int holder = index == 0 ? GetClientID() : index == 1 ? FGuardianContactID : -1;
    // These five facts belong to the claim row and would otherwise stay from the previous holder.
    // They must be cleared before LoadPolicyHolder, which fills several of them again; the other
    // order would wipe what it has just set.
    for (const char *tag : {"POLICYHOLDER_EMPLOYER", "POLICYHOLDER_GENDER", "POLICYHOLDER_BIRTHDATE",
                            "POLICYHOLDER_RELATIONSHIP", "POLICYHOLDER_SSN"})
        dsPolicyClaim->ClearTag(QString::fromLatin1(tag));
    LoadPolicyHolder(holder, QString::fromLatin1(HolderTypes[index]));
    if (index == 1) {
        // The guardian's values are copied from the screen over those just loaded, so entries not
        // saved yet are shown as well. The guard keeps this copying from counting as an edit,
        // since the guardian's data is only displayed here.
        TPageUpdating updating(this);
        const struct
        {
            TKCustomEdit *To, *From;
        } shown[] = {{edtHolderFirstName, edtGuardianFirstName},   {edtHolderMiddleName, edtGuardianMiddleName},
                     {edtHolderLastName, edtGuardianLastName},     {edtHolderStreet, edtGuardianStreet},
                     {edtHolderCity, edtGuardianCity},             {edtHolderPostalCode, edtGuardianPostalCode},
                     {cbxHolderCountry, cbxGuardianCountry},       {cbxHolderRegion, cbxGuardianRegion},
                     {edtHolderHomePhone, edtGuardianHomePhone},   {edtHolderWorkPhone, edtGuardianWorkPhone},
                     {edtHolderHomeEmail, edtGuardianHomeEmail},   {edtHolderWorkEmail, edtGuardianWorkEmail},
                     {edtHolderSSN, edtGuardianSSN},               {edtHolderBirthDate, edtGuardianBirthDate},
                     {cbxHolderGender, cbxGuardianGender}};
        for (const auto &s : shown)
            s.To->SetAsValue(s.From->AsValue());
    } else if (index == 2) {
        // If the emergency contact is marked as the spouse, name and phone are taken from there.
        // If not, only the client's home phone is suggested and the name stays empty.
        if (chkSpouse->Checked()) {
            edtHolderFirstName->ChangeValue(edtEmergencyFirstName->AsValue());
            edtHolderLastName->ChangeValue(edtEmergencyLastName->AsValue());
            edtHolderHomePhone->ChangeValue(edtEmergencyPhone->AsValue());
        } else {
            edtHolderHomePhone->ChangeValue(edtHomePhone->AsValue());
        }
        cbxHolderRelationship->ChangeValue(QStringLiteral("S"));
        edtHolderStreet->ChangeValue(edtStreet->AsValue());
        edtHolderCity->ChangeValue(edtCity->AsValue());
        edtHolderPostalCode->ChangeValue(edtPostalCode->AsValue());
        // The country goes in before the region, because the country's change handler replaces the
        // list of regions. In the other order the region would be set against the old list.
        cbxHolderCountry->ChangeValue(cbxCountry->AsValue());
        cbxHolderRegion->ChangeValue(cbxRegion->AsValue());
    } else if (index == 3) {
        // For another holder the client's address, phones and emails are suggested. Name and
        // relationship are left to the user, as nothing in the record tells them.
        edtHolderStreet->ChangeValue(edtStreet->AsValue());
        edtHolderCity->ChangeValue(edtCity->AsValue());
        edtHolderPostalCode->ChangeValue(edtPostalCode->AsValue());
        cbxHolderCountry->ChangeValue(cbxCountry->AsValue());
        cbxHolderRegion->ChangeValue(cbxRegion->AsValue());
        edtHolderHomePhone->ChangeValue(edtHomePhone->AsValue());
        edtHolderWorkPhone->ChangeValue(edtWorkPhone->AsValue());
        edtHolderHomeEmail->ChangeValue(edtHomeEmail->AsValue());
        edtHolderWorkEmail->ChangeValue(edtWorkEmail->AsValue());
    }
    // The marks follow the holder now shown.
    CheckPolicyHolderContactFields();
}

// ---- saving ------------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::CreateNewPolicyHolder()
{
    const int index = rbxPolicyHolder->ItemIndex();
    TDataSet *holder = dsPolicyHolder->DataSet();
    if ((index != 2 && index != 3) || !holder || !holder->IsEmpty())
        return;
    // The ID is drawn from the server's contact sequence before the row is saved, so the claim can
    // be given the same ID right away.
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_CONTACT"), 1}));
    holder->Append();
    holder->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    holder->FieldByName(QStringLiteral("CONTACT_TYPE"))
        ->SetAsString(QString::fromLatin1(KalmoraClientDetailModulePolicies::HolderTypes[index]));
    holder->Post();
    // The claim is linked only after the contact row has been posted.
    WritePolicyHolder(rbxPolicyHolder->AsValue(), id);
}

// Writes incident, payor, holder type and holder ID into the claim row, and creates that row if
// the payor has none. CreateNewPolicyHolder and CompletePolicyClaim both go through here, so the
// four values are set in one place.
void TKalmoraClientDetailModuleForm::WritePolicyHolder(const QString &AContactType, int AContactID)
{
    TDataSet *claim = dsPolicyClaim->DataSet();
    if (!claim)
        return;
    // A payor without claim row gets one: no preapproval yet.
    if (claim->IsEmpty()) {
        claim->Append();
        claim->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(GetIncidentID());
        claim->FieldByName(QStringLiteral("PAYOR_ID"))->SetAsInteger(GetPayorID());
        claim->FieldByName(QStringLiteral("PREAPPROVAL_TYPE"))->SetAsString(QStringLiteral("NO"));
        claim->Post();
    }
    // The keys are written again for a row that was there before, so every claim leaves this
    // method with the incident and payor now shown.
    claim->Edit();
    claim->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(GetIncidentID());
    claim->FieldByName(QStringLiteral("PAYOR_ID"))->SetAsInteger(GetPayorID());
    claim->FieldByName(QStringLiteral("POLICYHOLDER_CONTACTTYPE"))->SetAsString(AContactType);
    claim->FieldByName(QStringLiteral("POLICYHOLDER_CONTACTID"))->SetAsInteger(AContactID);
    claim->Post();
}

// Fills in the holder of the claim from the type chosen on the screen. A missing ID raises an
// exception, so no claim is written with a holder type but without the holder it refers to.
void TKalmoraClientDetailModuleForm::CompletePolicyClaim()
{
    TDataSet *claim = dsPolicyClaim->DataSet();
    if (!claim)
        return;
    const int index = rbxPolicyHolder->ItemIndex();
    int holder = 0;
    if (index == 0) {
        holder = GetClientID();
        if (holder <= 0)
            throw Exception(QStringLiteral("Bug: Client ID is not defined!"));
    } else if (index == 1) {
        holder = FGuardianContactID;
        if (holder <= 0)
            throw Exception(QStringLiteral("Bug: Guardian ID is not defined!"));
    } else {
        // Spouse and other take the ID from the contact row, which CreateNewPolicyHolder or an
        // earlier save must have supplied. A group without a selected button, index -1, comes here
        // as well.
        TDataSet *contact = dsPolicyHolder->DataSet();
        holder = contact && !contact->IsEmpty() ? contact->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
        if (holder <= 0)
            throw Exception(QStringLiteral("Bug: Policy Holder ID is not defined!"));
    }
    // Without a selected button the type is written as empty text, since HolderTypes must not be
    // read at -1.
    WritePolicyHolder(index >= 0 ? QString::fromLatin1(KalmoraClientDetailModulePolicies::HolderTypes[index]) : QString(),
                      holder);
}

// ---- adjusters and copying -----------------------------------------------------------------

void TKalmoraClientDetailModuleForm::ShowAdjusterLabels(const QString &APhone, const QString &AFax)
{
    lblAdjusterPhone->setText(APhone.isEmpty() ? QStringLiteral("Phone:") : QStringLiteral("Phone: ") + FormatPhone(APhone));
    lblAdjusterFax->setText(AFax.isEmpty() ? QStringLiteral("Fax:") : QStringLiteral("Fax: ") + FormatPhone(AFax));
}

// Creates a contact of type AJ, links it to the payor and selects it on the claim. If the dialog
// gives no ID, nothing has been linked and the claim stays as it was.
void TKalmoraClientDetailModuleForm::AddAdjuster()
{
    using namespace KalmoraClientDetailModulePolicies;
    const int payor = GetPayorID();
    if (payor <= 0)
        return;
    // The payor's own fields are the new adjuster's defaults.
    QStringList defaults;
    // Each field of the payor's contact becomes one "FIELD=value" text for the dialog. If the
    // query gives nothing, the dialog simply starts without defaults.
    if (std::unique_ptr<TDataSet> ds{
            OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {payor})}) {
        if (!ds->IsEmpty())
            for (TField *f : ds->Fields())
                defaults << f->FieldName() + QLatin1Char('=') + f->AsString();
    }
    QString phone, fax, license;
    int category = -1;
    // The first argument -1 asks for a new contact; EditAdjuster passes an existing ID instead.
    // Phone and fax come back through the arguments and are used for the labels below.
    const int id = ExecuteNewContactDialog(-1, QStringLiteral("New Adjuster"), QStringLiteral("AJ"), defaults, phone, fax,
                                           license, category);
    if (id <= 0)
        return;
    // The link to the payor is stored before the list is read again, because that list holds the
    // payor's adjusters and would lack the new one.
    CallFunc(Contact, QStringLiteral("AddPayorAdjuster"), {id, payor});
    {
        // The block ends the updating guard before the new adjuster is selected. The selection has
        // to count as a real change, because under the guard the data source's handler would
        // return without marking the claim.
        TPageUpdating updating(this);
        cbxAdjuster->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("PayorAdjusters"), {payor})));
        ShowAdjusterLabels(phone, fax);
    }
    cbxAdjuster->ChangeValue(QString::number(id));
}

// Edits the selected adjuster's contact. The claim refers to him by ID only and that does not
// change, so just the two labels are renewed, and only if the dialog returned a positive ID.
void TKalmoraClientDetailModuleForm::EditAdjuster()
{
    const int adjuster = cbxAdjuster->AsInteger();
    if (adjuster <= 0)
        return;
    QString phone, fax, license;
    int category = -1;
    if (ExecuteNewContactDialog(adjuster, QStringLiteral("Edit Adjuster"), QStringLiteral("AJ"), QStringList(), phone, fax,
                                license, category)
        > 0)
        ShowAdjusterLabels(phone, fax);
}

bool TKalmoraClientDetailModuleForm::ExecuteCopyPolicyClaimDialog()
{
    TKalmoraCopyPolicyClaimDialogForm dialog(this, this);
    return dialog.Execute();
}

// Copies the policy numbers of the current claim into earlier invoices. The server gets only the
// incident and payor IDs, so what is on the screen has to be saved first.
void TKalmoraClientDetailModuleForm::CopyPolicyClaimToInvoices()
{
    ApplyChanges();
    // The tests run from left to right, so the dialog opens only when both an incident and a payor
    // are there, and its refusal ends the method.
    if (GetIncidentID() <= 0 || GetPayorID() <= 0 || !ExecuteCopyPolicyClaimDialog())
        return;
    // Set after the dialog, so the user does not work in it under a wait cursor; the guard takes
    // the cursor back even if the call raises an exception.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFinally restore{[] { QApplication::restoreOverrideCursor(); }};
    CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CopyPolicyClaimToInvoices"),
             {GetIncidentID(), GetPayorID()});
}

// ---- rights ----------------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::CheckIncidentPageRights(int ALocationID)
{
    using namespace KalmoraClientDetailModulePolicies;
    constexpr int BillingRulesRight = KalmoraScreens::ClientBillingRules;
    // Pages are addressed by number: 4 is the billing rules and 5 the policy page, the same number
    // ShowPolicyClaim uses. A page without a button is passed over.
    if (QPushButton *b = IncidentPageButton(4))
        b->setVisible(Granted(BillingRulesRight, KALMORA_PERMISSION_ACCESS, -1));
    if (QPushButton *b = IncidentPageButton(5))
        b->setVisible(Granted(PolicyClaimRight, KALMORA_PERMISSION_ACCESS, -1));
    // Decided again for each incident shown, at its service location: the
    // record's own edit right there as well, as the screen's read-only state.
    const bool record = Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, ALocationID);
    // The right to edit the record is a condition for both pages. A user who may edit billing
    // rules but not the record at this location gets them read-only.
    const bool rules = record && Granted(BillingRulesRight, KALMORA_PERMISSION_EDIT, ALocationID);
    // The grid and its data source are locked together, so neither the grid nor the source behind
    // it takes changes.
    if (grdBillingRules) {
        grdBillingRules->ReadOnly = !rules;
        dsBillingRule->SetReadOnly(!rules);
    }
    const bool claims = record && Granted(PolicyClaimRight, KALMORA_PERMISSION_EDIT, ALocationID);
    // These controls exist only once the policy page has been built; dsPolicyClaim is the first of
    // them to be created and stands for all. The two radio groups are locked by themselves in
    // addition to the data sources.
    if (dsPolicyClaim) {
        dsPolicyClaim->SetReadOnly(!claims);
        dsPolicyHolder->SetReadOnly(!claims);
        rbxPolicyHolder->SetReadOnly(!claims);
        rbxPreapproval->SetReadOnly(!claims);
        // Copying has its own right and does not depend on the edit right, so it may be open while
        // the claim fields are read-only.
        btnCopyPolicyClaim->setEnabled(Granted(CopyToInvoicesRight, KALMORA_PERMISSION_ACCESS, -1));
    }
}
