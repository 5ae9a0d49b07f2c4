/*
 * Runs the dialog that discharges one incident, or all active ones, of a client and posts the
 * functional testing fees that go with it. Opening the view calls LoadDischarge, which fills the
 * lists and picks incident and providers; a later change of incident goes through IncidentChanged.
 * Both end in LoadFunctionalFees, which decides whether the fee section shows and keeps its rows
 * in FDischargeFuncDataSet. OK starts DischargeIncident, which asks and checks first, then has the
 * server discharge, and only then posts the fees through PostFunctionalFees. The four FModifier
 * values found while loading are added to the charges there.
 */
#include "Records/KalmoraDischargeIncidentDialogModule.h"

#include "Accounts/KalmoraReportingFeePoster.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Graphics/OrbelGradient.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraDischargeIncidentDialogModuleLocal {

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
// The two heights also serve as the switch for the fee section: ApplyHeight shows it when
// FClientHeight is above ShortHeight.
constexpr int ShortHeight = 350;
constexpr int TallHeight = 598;

TKalmoraModuleRegistrar<TKalmoraDischargeIncidentModule> DischargeIncidentRegistrar;

} // namespace KalmoraDischargeIncidentDialogModuleLocal

TKalmoraDischargeIncidentDialogModuleForm::TKalmoraDischargeIncidentDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraDischargeIncidentDialogModuleForm"));
    setWindowTitle(QStringLiteral("Discharge Incident"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddTitleStrip(root, QStringLiteral("Discharge Client Incident"));
    // The three builders add their parts to root from top to bottom, so their order is the order
    // on screen. They also create the controls that the connections and handlers below use, and so
    // must run first.
    BuildDischargeFields(root);
    BuildFunctionalFeesGroup(root);
    BuildBillingAndButtons(root);
    connect(btnOK, &QPushButton::clicked, this, [this] { DischargeIncident(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });

    cbxIncidents->OnChange = [this](QObject *) {
        // LoadDischarge fills and sets this list itself. Without the check, that would start
        // IncidentChanged in the middle of the load and query the fees an extra time.
        if (!IsUpdating())
            IncidentChanged();
    };
    OnViewInitialize = [this](QObject *, TKCustomModule *AModule) {
        // A context that is not set reads as 0, which LoadDischarge takes as "no client" or "no
        // incident given".
        if (AModule)
            LoadDischarge(AModule->GetContexts(QStringLiteral("ClientID")).toInt(),
                          AModule->GetContexts(QStringLiteral("IncidentID")).toInt());
    };
    // The fee section stays hidden until LoadFunctionalFees has found rows for it.
    grpFunctionalFees->hide();
    lblBillingProvider->hide();
    cbxBillingProvider->hide();
    resize(560, FClientHeight);
    // Live spelling on the comment, as on every other comment box.
    if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
        KalmoraGlobalResources->SpellCheck()->AttachEdit(edtDischargeComment);
}

// The incident and its discharge dates, status, comment and provider.
void TKalmoraDischargeIncidentDialogModuleForm::BuildDischargeFields(QVBoxLayout *ARoot)
{
    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 16, 0);
    int row = 0;
    // Puts a caption and its control on one grid line. The row number is raised only when the
    // control is added, so both get the same row and the next call starts a new one.
    const auto add = [&](const QString &ACaption, QWidget *AControl) {
        auto *l = new TKControlLabel(this);
        l->SetCaption(ACaption);
        l->SetFocusControl(AControl);
        grid->addWidget(l, row, 0);
        grid->addWidget(AControl, row++, 1);
        return l;
    };
    cbxIncidents = new TKComboBox(this);
    cbxIncidents->setObjectName(QStringLiteral("cbxIncidents"));
    cbxIncidents->SetStyle(kbsDropdownList);
    add(QStringLiteral(" Incidents"), cbxIncidents);
    edtDischargeStartDate = new TKCalendarEdit(this);
    edtDischargeStartDate->setObjectName(QStringLiteral("edtDischargeStartDate"));
    add(QStringLiteral(" Discharge Start Date"), edtDischargeStartDate);
    edtDischargeDate = new TKCalendarEdit(this);
    edtDischargeDate->setObjectName(QStringLiteral("edtDischargeDate"));
    add(QStringLiteral(" Discharge Date"), edtDischargeDate);
    cbxDischargeStatus = new TKComboBox(this);
    cbxDischargeStatus->setObjectName(QStringLiteral("cbxDischargeStatus"));
    cbxDischargeStatus->SetStyle(kbsDropdownList);
    add(QStringLiteral(" Discharge Status"), cbxDischargeStatus);
    edtDischargeComment = new TKMemo(this);
    edtDischargeComment->setObjectName(QStringLiteral("edtDischargeComment"));
    edtDischargeComment->SetMaxLength(4096);
    edtDischargeComment->setMinimumHeight(60);
    add(QStringLiteral(" Discharge Comment"), edtDischargeComment);
    cbxDischargeProvider = new TKComboBox(this);
    cbxDischargeProvider->setObjectName(QStringLiteral("cbxDischargeProvider"));
    cbxDischargeProvider->SetStyle(kbsDropdownList);
    add(QStringLiteral(" Discharge Provider"), cbxDischargeProvider);
    ARoot->addLayout(grid);
}

// The functional testing fees a discharge reports, each with its modifier.
void TKalmoraDischargeIncidentDialogModuleForm::BuildFunctionalFeesGroup(QVBoxLayout *ARoot)
{
    grpFunctionalFees = new QGroupBox(QStringLiteral("Discharge Functional Testing Fee(s)"), this);
    grpFunctionalFees->setObjectName(QStringLiteral("grpFunctionalFees"));
    auto *fees = new QVBoxLayout(grpFunctionalFees);
    dsFunctionalFees = new TDataSource(this);
    grdFunctionalFees = new TKDBGrid(grpFunctionalFees);
    grdFunctionalFees->setObjectName(QStringLiteral("grdFunctionalFees"));
    grdFunctionalFees->SetOptions({kgoHeader, kgoMultiSelect, kgoSelectRow, kgoColumnMoving});
    grdFunctionalFees->AutoAppendAtEof = false;
    grdFunctionalFees->SetDBOptions({kdoBufferRecords});
    const auto text = [this](const char *AField, const char *ACaption, int AWidth) {
        auto *c = grdFunctionalFees->AddColumn<TKDBTextColumn>();
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        // This set replaces the column's options and leaves out kcoCanEdit, so code and
        // description are for reading; the user's entry goes into colModifier.
        c->SetOptions({kcoCanClick, kcoCanMove});
        return c;
    };
    text("FEE_CODE", "Code", 80);
    text("FEE_DESCRIPTION", "Description", 240);
    auto *required = grdFunctionalFees->AddColumn<TKDBCheckBoxColumn>();
    required->SetFieldName(QStringLiteral("MODIFIER_REQUIRED"));
    required->Header()->SetCaption(QStringLiteral("Modifier\nRequired"));
    required->SetWidth(70);
    required->SetOptions({kcoCanClick, kcoCanMove});
    colModifier = grdFunctionalFees->AddColumn<TKDBComboBoxColumn>();
    colModifier->setObjectName(QStringLiteral("colModifier"));
    colModifier->SetFieldName(QStringLiteral("MODIFIER"));
    colModifier->Header()->SetCaption(QStringLiteral("Modifier"));
    colModifier->SetWidth(120);
    colModifier->DropDownCount = 20;
    colModifier->DropDownWidth = 372;
    fees->addWidget(grdFunctionalFees);
    ARoot->addWidget(grpFunctionalFees, 1);
}

// The billing provider of those fees, what happens to the client's future, and OK and Cancel.
void TKalmoraDischargeIncidentDialogModuleForm::BuildBillingAndButtons(QVBoxLayout *ARoot)
{
    auto *lower = new QGridLayout;
    lower->setContentsMargins(16, 0, 16, 0);
    lblBillingProvider = new QLabel(QStringLiteral(" Billing Provider"), this);
    cbxBillingProvider = new TKComboBox(this);
    cbxBillingProvider->setObjectName(QStringLiteral("cbxBillingProvider"));
    cbxBillingProvider->SetStyle(kbsDropdownList);
    lower->addWidget(lblBillingProvider, 0, 0);
    lower->addWidget(cbxBillingProvider, 0, 1);
    chkDeleteFutureAppointments = new TKCheckBox(this);
    chkDeleteFutureAppointments->setObjectName(QStringLiteral("chkDeleteFutureAppointments"));
    chkDeleteFutureAppointments->SetCaption(QStringLiteral("Delete future appointment(s)?"));
    chkDeleteFutureAppointments->setMinimumSize(220, 22);
    chkNoFurtherContact = new TKCheckBox(this);
    chkNoFurtherContact->setObjectName(QStringLiteral("chkNoFurtherContact"));
    chkNoFurtherContact->SetCaption(QStringLiteral("No further contact"));
    chkNoFurtherContact->setMinimumSize(160, 22);
    lower->addWidget(chkDeleteFutureAppointments, 1, 1);
    lower->addWidget(chkNoFurtherContact, 2, 1);
    ARoot->addLayout(lower);
    AddModuleButtonRow(this, ARoot, {{&btnOK, "btnOK", "OK"}, {&btnCancel, "btnCancel", "Cancel"}});
    btnOK->setDefault(true);
}

TKalmoraDischargeIncidentDialogModuleForm::~TKalmoraDischargeIncidentDialogModuleForm()
{
    // The spell checker has to let go of the comment box while the box still exists.
    if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
        KalmoraGlobalResources->SpellCheck()->DetachEdit(edtDischargeComment);
    // The members, the fee rows among them, are destroyed before Qt deletes the child widgets, so
    // the grid must not stay bound to them.
    grdFunctionalFees->SetDataSource(nullptr);
}

bool TKalmoraDischargeIncidentDialogModuleForm::Ask(const QString &AInstruction, bool AContinue)
{
    // A set OnQuestion replaces the message box. With neither a handler nor KalmoraCustomResources
    // the answer is no, so an action that cannot be confirmed does not go ahead.
    if (OnQuestion)
        return OnQuestion(AInstruction, AContinue);
    return KalmoraCustomResources
           && KalmoraCustomResources->ShowConfirmation(QStringLiteral("Confirmation"), QString(), AInstruction, AContinue);
}

void TKalmoraDischargeIncidentDialogModuleForm::Hint(QWidget *AControl, const QString &AMessage)
{
    if (OnHint)
        OnHint(AControl, AMessage);
    else if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, QString(), AMessage);
}

void TKalmoraDischargeIncidentDialogModuleForm::Warn(const QString &ATitle, const QString &AInstruction,
                                                     const QString &AContent)
{
    if (OnWarning)
        OnWarning(ATitle, AInstruction, AContent);
    else if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction, AContent);
}

void TKalmoraDischargeIncidentDialogModuleForm::CloseWith(int AResult)
{
    // The result is stored before the form hides, so whoever reacts to the hiding can already read
    // it.
    setProperty("ModalResult", AResult);
    hide();
}

void TKalmoraDischargeIncidentDialogModuleForm::ApplyHeight()
{
    // With ShortHeight, 350 > 350 is false and the section is hidden; with TallHeight, 598 > 350
    // shows it. Group, label and provider box switch together, since the billing provider is used
    // for these fees alone.
    const bool fees = FClientHeight > KalmoraDischargeIncidentDialogModuleLocal::ShortHeight;
    grpFunctionalFees->setVisible(fees);
    lblBillingProvider->setVisible(fees);
    cbxBillingProvider->setVisible(fees);
    resize(width(), FClientHeight);
}

// Fills the form for a client. An incident of 0 or less means the client's last one. Lists that do
// not depend on the client are filled before the early returns, so they are there even when no
// client is given.
void TKalmoraDischargeIncidentDialogModuleForm::LoadDischarge(int AClientID, int AIncidentID)
{
    using namespace KalmoraDischargeIncidentDialogModuleLocal;
    BeginUpdate();
    // Ends the update on every way out, the early returns included; otherwise IsUpdating would
    // stay true and later changes of incident would be ignored.
    TFinally done{[this] { EndUpdate(); }};
    FClientID = AClientID;
    int incident = AIncidentID;
    QStringList incidents = VarToLines(ClientActiveIncidents(-1, AClientID, false));
    // The entry for all incidents has the value 0 and is offered only when there is at least one
    // active incident to discharge.
    if (!incidents.isEmpty())
        incidents.prepend(QStringLiteral("<All Active Incidents>=0"));
    cbxIncidents->SetItems(incidents);
    cbxDischargeStatus->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("DISCHARGE_CATEGORY"), -1})));
    edtDischargeDate->SetAsDate(QDate::currentDate());
    cbxDischargeProvider->SetItems(
        VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {LoginUser() ? LoginUser()->ID() : -1})));
    if (AClientID <= 0)
        return;
    std::unique_ptr<TDataSet> client(OpenQuery(Operation, QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                               {QStringLiteral("ClientID")}, {AClientID}));
    if (!client)
        return;
    const QString name = client->IsEmpty() ? QString() : client->FieldByName(QStringLiteral("DISPLAY_FULLNAME"))->AsString();
    // Without a given incident, the one the server names as the client's last is used.
    if (incident <= 0 && !client->IsEmpty())
        incident = client->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
    int billing = -1, primary = -1;
    if (incident > 0) {
        std::unique_ptr<TDataSet> detail(
            OpenQuery(Contact, QStringLiteral("INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}, {incident}));
        if (!detail)
            return;
        if (!detail->IsEmpty()) {
            billing = detail->FieldByName(QStringLiteral("BILLING_PROVIDERID"))->AsInteger();
            primary = detail->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->AsInteger();
        }
    }
    // Runs after the provider list is filled, because the value is looked up among its items. With
    // no primary provider the box is left as the list set it.
    if (primary > 0)
        cbxDischargeProvider->SetAsInteger(primary);
    cbxIncidents->SetAsInteger(incident);
    // An incident that is not in the list, for example one that is no longer active, leaves
    // nothing selected. Index 0 is then taken, which is the entry for all active incidents.
    if (cbxIncidents->ItemIndex() < 0 && cbxIncidents->Items()->Count() > 0)
        cbxIncidents->SetItemIndex(0);
    lblTitle->setText(QStringLiteral("Discharge %1's Incident").arg(name));
    cbxBillingProvider->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("BillableProviders"))));
    // The incident's own billing provider comes first, then its primary provider. The primary one
    // need not be billable, so when it is not in this list the box is emptied instead of holding a
    // value without an item.
    if (billing > 0) {
        cbxBillingProvider->SetAsInteger(billing);
    } else if (primary > 0) {
        cbxBillingProvider->SetAsInteger(primary);
        if (cbxBillingProvider->ItemIndex() < 0)
            cbxBillingProvider->ClearValue();
    }
    colModifier->Items = VarToLines(CallFunc(Lookup, QStringLiteral("ModifierCodesByFunc")));
    // The value is read back from the box instead of using the local incident, because the
    // fallback to index 0 may have changed it to 0.
    LoadFunctionalFees(cbxIncidents->AsInteger());
}

// Takes over the provider and the fees of the newly picked incident. Unlike the first load, it
// empties the provider box when the incident has no primary provider, so that the former
// incident's provider is not kept by mistake.
void TKalmoraDischargeIncidentDialogModuleForm::IncidentChanged()
{
    using namespace KalmoraDischargeIncidentDialogModuleLocal;
    if (cbxIncidents->ItemIndex() < 0)
        return;
    BeginUpdate();
    TFinally done{[this] { EndUpdate(); }};
    const int incident = cbxIncidents->AsInteger();
    std::unique_ptr<TDataSet> detail(
        OpenQuery(Contact, QStringLiteral("INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}, {incident}));
    if (!detail)
        return;
    const int primary = detail->IsEmpty() ? 0 : detail->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->AsInteger();
    if (primary > 0)
        cbxDischargeProvider->SetAsInteger(primary);
    else
        cbxDischargeProvider->ClearValue();
    LoadFunctionalFees(incident);
}

// Reloads the fee rows for an incident and sizes the form to match. A RESULT of 0 or more means
// there are fees to look for; a missing row counts as -1.
void TKalmoraDischargeIncidentDialogModuleForm::LoadFunctionalFees(int AIncidentID)
{
    using namespace KalmoraDischargeIncidentDialogModuleLocal;
    // The old rows are released from the outside in: first the grid, then the data source, and
    // only then the data set itself, so neither points at deleted rows.
    grdFunctionalFees->SetDataSource(nullptr);
    dsFunctionalFees->SetDataSet(nullptr);
    FDischargeFuncDataSet.reset();
    std::unique_ptr<TDataSet> check(OpenQuery(Operation, QStringLiteral("CheckIncidentPQRSFunc"),
                                              {QStringLiteral("BatchID"), QStringLiteral("IncidentID"),
                                               QStringLiteral("ForcePQRSFUNC"), QStringLiteral("ProviderID")},
                                              {-1, AIncidentID, 0, -1}));
    if (!check)
        return;
    FResult = check->IsEmpty() ? -1 : check->FieldByName(QStringLiteral("RESULT"))->AsInteger();
    const auto code = [&](const char *AName) {
        return check->IsEmpty() ? QString() : check->FieldByName(QString::fromLatin1(AName))->AsString().trimmed();
    };
    // The incident's own modifiers are kept for PostFunctionalFees, trimmed, and empty when the
    // check returned no row.
    FModifier1 = code("FUNC_MODIFIER_CODE1");
    FModifier2 = code("FUNC_MODIFIER_CODE2");
    FModifier3 = code("FUNC_MODIFIER_CODE3");
    FModifier4 = code("FUNC_MODIFIER_CODE4");
    if (FResult >= 0)
        FDischargeFuncDataSet.reset(OpenQuery(Lookup, QStringLiteral("DISCHARGE_PQRSFUNC_FEECODES"),
                                              {QStringLiteral("IncidentID")}, {AIncidentID}));
    // The form stays short when the check says no, the query gives nothing or it has no rows. In
    // these cases the grid stays unbound, as left above.
    if (FResult < 0 || !FDischargeFuncDataSet || FDischargeFuncDataSet->IsEmpty()) {
        FClientHeight = ShortHeight;
    } else {
        FClientHeight = TallHeight;
        dsFunctionalFees->SetDataSet(FDischargeFuncDataSet.get());
        grdFunctionalFees->SetDataSource(dsFunctionalFees);
    }
    ApplyHeight();
}

// The rule for joining the modifiers belongs to the poster, so the form passes the call on and
// does not keep a second copy of it.
QStringList TKalmoraDischargeIncidentDialogModuleForm::ChargeModifiers(const QStringList &AIncidentModifiers,
                                                                       const QString &ARowModifier)
{
    return TKalmoraReportingFeePoster::ChargeModifiers(AIncidentModifiers, ARowModifier);
}

QString TKalmoraDischargeIncidentDialogModuleForm::FeeDisallowedText(const QString &AServerMessage)
{
    return TKalmoraReportingFeePoster::FeeDisallowedText(AServerMessage);
}

// Posts one charge for each fee row with a modifier and collects the codes of failed ones in
// AFailedFees. FDischargeFuncDataSet must be set on entry; it is gone on return, whatever the
// result.
bool TKalmoraDischargeIncidentDialogModuleForm::PostFunctionalFees(int AIncidentID, QStringList &AFailedFees)
{
    using namespace KalmoraDischargeIncidentDialogModuleLocal;
    TDataSet *fees = FDischargeFuncDataSet.get();
    int batch = 0;
    // The batch is committed whatever ends the posting, so the fees posted so far count.
    TFinally finish{[&] {
        // A batch below 1 means no number was drawn, so there is nothing to commit.
        if (batch >= 1)
            CallFunc(Operation, QStringLiteral("CommitPQRSFuncTransactions"), {batch});
        // The posted rows are dropped, again grid first and data set last, so they cannot be
        // posted a second time.
        grdFunctionalFees->SetDataSource(nullptr);
        dsFunctionalFees->SetDataSet(nullptr);
        FDischargeFuncDataSet.reset();
    }};
    TKalmoraReportingFeePoster poster(KalmoraCustomResources);
    // The poster's warnings go through Warn, so a handler set in OnWarning receives them too.
    poster.OnWarning = [this](const QString &ATitle, const QString &AInstruction, const QString &AContent) {
        Warn(ATitle, AInstruction, AContent);
    };
    TKalmoraReportingFee fee;
    // These values are the same for all rows and are set once; the loop fills in batch, fee,
    // description and modifiers.
    fee.IncidentID = AIncidentID;
    fee.ServiceDate = edtDischargeDate->AsDate();
    fee.ProviderID = cbxDischargeProvider->AsInteger();
    fee.BillingProviderID = cbxBillingProvider->AsInteger();
    for (fees->First(); !fees->Eof(); fees->Next()) {
        // The batch number is drawn on the first row and kept for the rest, so all charges of one
        // discharge share it and a single commit covers them.
        if (batch < 1)
            batch = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                      {QStringLiteral("SEQ_BATCH"), 1}));
        const QString own = fees->FieldByName(QStringLiteral("MODIFIER"))->AsString().trimmed();
        // A row without a modifier is left out, not charged without one. The user has been asked
        // about this before if the row required a modifier.
        if (own.isEmpty())
            continue;
        fee.BatchID = batch;
        fee.FeeID = fees->FieldByName(QStringLiteral("FEE_ID"))->AsInteger();
        fee.Description = fees->FieldByName(QStringLiteral("FEE_DESCRIPTION"))->AsString();
        fee.Modifiers = ChargeModifiers({FModifier1, FModifier2, FModifier3, FModifier4}, own);
        switch (poster.Post(fee)) {
        // NoRules ends the posting at once, while a failed fee line is only noted and the next row
        // is tried. With three fees where the second fails, the first and third are still posted
        // and the second is listed.
        case TKalmoraReportingFeeResult::NoRules:
            return false;
        case TKalmoraReportingFeeResult::FeeLineFailed:
            AFailedFees << fees->FieldByName(QStringLiteral("FEE_CODE"))->AsString();
            break;
        default:
            break;
        }
    }
    return true;
}

// Carries out the discharge and returns true once the form has closed with mrOk. Every question
// and check comes before the server call, so a refusal up to there leaves the incident as it was.
bool TKalmoraDischargeIncidentDialogModuleForm::DischargeIncident()
{
    using namespace KalmoraDischargeIncidentDialogModuleLocal;
    if (!Ask(QStringLiteral("Are you sure you want to discharge selected incident(s)?"), false))
        return false;
    if (cbxIncidents->ItemIndex() < 0) {
        Hint(cbxIncidents, QStringLiteral("Incident is missing."));
        return false;
    }
    if (!edtDischargeDate->AsDate().isValid()) {
        Hint(edtDischargeDate, QStringLiteral("Discharge date is missing."));
        return false;
    }
    if (cbxDischargeProvider->AsInteger() <= 0) {
        Hint(cbxDischargeProvider, QStringLiteral("Provider is missing."));
        return false;
    }
    if (chkDeleteFutureAppointments->Checked()
        && !Ask(QStringLiteral("Are you sure you want to delete all future appointments?"), false))
        return false;
    // A modifier still in the open cell editor has to reach the data set before the rows are
    // searched.
    grdFunctionalFees->ApplyChanges();
    TDataSet *fees = FDischargeFuncDataSet.get();
    // Visibility is tested relative to the form, so the answer depends on the fee section and not
    // on whether the form itself is on screen.
    const bool hasRows = fees && !fees->IsEmpty() && grpFunctionalFees->isVisibleTo(this);
    bool entered = false;
    // One modifier is enough to end the search. The cursor is left somewhere inside the rows,
    // which is why each later pass starts with First again.
    if (hasRows)
        for (fees->First(); !fees->Eof() && !entered; fees->Next())
            entered = !fees->FieldByName(QStringLiteral("MODIFIER"))->AsString().trimmed().isEmpty();
    const int incident = cbxIncidents->AsInteger();
    if (entered) {
        // Fees are charged to a single incident. The entry for all active incidents has the value
        // 0, so it can be discharged without modifiers but is refused here with them.
        if (incident < 1) {
            Hint(cbxIncidents, QStringLiteral("Incident is missing."));
            return false;
        }
        for (fees->First(); !fees->Eof(); fees->Next())
            if (fees->FieldByName(QStringLiteral("MODIFIER"))->AsString().trimmed().isEmpty()
                && fees->FieldByName(QStringLiteral("MODIFIER_REQUIRED"))->AsString() == QLatin1String("Y")) {
                // One question covers all rows that lack a required modifier: with two such rows
                // the user is asked at the first, and break skips the second.
                if (!Ask(QStringLiteral("Some functional modifiers have not been entered."), true))
                    return false;
                break;
            }
    } else if (hasRows && !Ask(QStringLiteral("No functional modifiers have been entered."), true)) {
        return false;
    }
    // Start date and status are optional and go to the server as null when not given: an invalid
    // date, or a status of 0 or less. Discharge date and provider have been checked above.
    const int answer = VarToInt(CallFunc(
        Contact, QStringLiteral("DischargeIncident"),
        {incident, FClientID, edtDischargeStartDate->AsDate().isValid() ? QVariant(edtDischargeStartDate->AsDate()) : QVariant(),
         edtDischargeDate->AsDate(), cbxDischargeStatus->AsInteger() > 0 ? QVariant(cbxDischargeStatus->AsInteger()) : QVariant(),
         cbxDischargeProvider->AsInteger(), edtDischargeComment->AsValue(),
         BoolToYN(chkDeleteFutureAppointments->Checked()),
         BoolToYN(chkNoFurtherContact->Checked())}));
    // A positive answer is handed on as the client whose outside services need updating; other
    // values update nothing.
    if (answer > 0 && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().UpdateWiredClient(answer, -1);
    // No modifiers means no charges, so the discharge alone completes the work.
    if (!entered || !hasRows) {
        CloseWith(mrOk);
        return true;
    }
    QStringList failed;
    // The call deletes the rows that fees points to, so the pointer must not be used from here on.
    if (!PostFunctionalFees(incident, failed))
        return false;
    // Failed fees do not undo the discharge. The user gets their codes in one message, such as
    // "Fee Code(s): A, B", and the form still closes with mrOk.
    if (!failed.isEmpty())
        Warn(QStringLiteral("Discharge Incident"), QStringLiteral("Some functional fees could not be posted."),
             QStringLiteral("Fee Code(s): ") + failed.join(QStringLiteral(", ")));
    CloseWith(mrOk);
    return true;
}
