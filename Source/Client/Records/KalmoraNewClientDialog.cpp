/*
 * Collects a new client's contact, client and first incident data in one modal form and saves it
 * only after OK. Execute resets the state, fills the lists, opens two blank records, shows the
 * form and then saves under one new number: contact and client rows first, the incident next, a
 * note last. The contact, client and emergency fields are bound to dsContact or dsClient, while
 * the incident fields are plain controls read at saving. FFilling is raised while lists and
 * records load, so that the change handlers do not take loading for typing.
 */
#include "Records/KalmoraNewClientDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Graphics/OrbelUtils.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraFormText.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace KalmoraNewClientDialogLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);

TKTextEdit *Text(TKalmoraIntakeGroups &R, TKDataSource *ASource, const char *AName, const char *AField, int ALength)
{
    auto *e = R.Bound(new TKTextEdit(R.Box), ASource, AName, AField);
    e->SetMaxLength(ALength);
    return e;
}

// The phone and fax boxes of the client and the emergency contact are built here, so they share
// the limit of 16 characters.
TKPhoneEdit *Phone(TKalmoraIntakeGroups &R, TKDataSource *ASource, const char *AName, const char *AField)
{
    auto *e = R.Bound(new TKPhoneEdit(R.Box), ASource, AName, AField);
    e->SetMaxLength(16);
    return e;
}

// A record's data set shown without the change tracking firing on the swap.
void AttachQuietly(TKDataSource *ASource, TDataSet *ADataSet)
{
    // The earlier state is put back rather than simply switched on, so a source that was disabled
    // before the swap stays disabled.
    const bool tracking = ASource->Enabled();
    ASource->SetEnabled(false);
    ASource->SetDataSet(ADataSet);
    ASource->SetEnabled(tracking);
}

// An empty or invalid date becomes a null variant, so the service receives "no date" and not an
// invalid QDate.
QVariant DateOrNull(TKCalendarEdit *AEdit)
{
    const QDate d = AEdit->AsDate();
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace KalmoraNewClientDialogLocal

TKalmoraNewClientDialogForm::TKalmoraNewClientDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraNewClientDialogForm"));
    setWindowTitle(QStringLiteral("New Client"));
    // Both sources must exist before the groups are built, because the bound controls are given
    // them on creation.
    dsContact = new TKDataSource(this);
    dsClient = new TKDataSource(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddDialogTitleStrip(this, root, QStringLiteral("New Client"));
    const QList<QVBoxLayout *> columns = TKalmoraIntakeDialogParts::AddColumns(root, 3);
    TKalmoraIntakeGroups rows{this};
    BuildClientGroup(rows, columns[0]);
    BuildContactGroup(rows, columns[1]);
    BuildEmergencyGroup(rows, columns[1]);
    BuildIncidentGroup(rows, columns[2]);

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 6, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // The handlers are attached to buttons, boxes and actions made by the Build methods and the
    // button row, so this has to follow all of them.
    ConnectHandlers();
    ConnectReferralSource();
    resize(980, 560);
    // Comes last because it hands the default values to the two sources created above.
    KFormCreate();
}

// One box on screen mixes two records: name and address go to the contact, while gender, birth
// date and file number go to the client.
void TKalmoraNewClientDialogForm::BuildClientGroup(TKalmoraIntakeGroups &R, QVBoxLayout *AColumn)
{
    using namespace KalmoraNewClientDialogLocal;
    R.Group(AColumn, "Client");
    R.Add(" Salutation", cbxSalutation = R.Bound(new TKComboBox(R.Box), dsContact, "cbxSalutation", "SALUTATION"));
    R.Add(" First Name", edtFirstName = Text(R, dsContact, "edtFirstName", "FIRST_NAME", 32));
    R.Add(" Middle Name", edtMiddleName = Text(R, dsContact, "edtMiddleName", "MIDDLE_NAME", 32));
    R.Wide(chkMiddlePreferred = R.Check(dsContact, "chkMiddlePreferred", "IS_MIDDLE_PREFERRED", "Preferred?"));
    R.Add(" Last Name", edtLastName = Text(R, dsContact, "edtLastName", "LAST_NAME", 32));
    R.Add(" Gender", cbxGender = R.Bound(new TKComboBox(R.Box), dsClient, "cbxGender", "GENDER"));
    R.Add(" Birth Date", edtBirthDate = R.Bound(new TKCalendarEdit(R.Box), dsClient, "edtBirthDate", "BIRTH_DATE"));
    btnCheckDuplicates = Named(new QPushButton(QStringLiteral("Check duplicates"), R.Box), "btnCheckDuplicates");
    // R.Row - 1 is the row just added, here Birth Date; a row inserted between the two calls would
    // pull the button away from its field.
    R.Grid->addWidget(btnCheckDuplicates, R.Row - 1, 2);
    R.Add(" File #", edtFileNumber = Text(R, dsClient, "edtFileNumber", "FILE_NUMBER", 32));
    R.Add(" Street", memStreet = R.Bound(new TKMemo(R.Box), dsContact, "memStreet", "STREET"));
    memStreet->SetMaxLength(128);
    memStreet->setMaximumHeight(48);
    R.Add(" City", edtCity = Text(R, dsContact, "edtCity", "CITY", 32));
    // The region and postal code labels are kept because Execute replaces their text with the
    // captions from the global settings.
    lblRegion = R.Add(" Region", cbxRegion = R.Bound(new TKComboBox(R.Box), dsContact, "cbxRegion", "REGION_ID"));
    lblPostalCode =
        R.Add(" Postal Code", edtPostalCode = Text(R, dsContact, "edtPostalCode", "POSTAL_CODE", 26));
    R.Add(" Country", cbxCountry = R.Bound(new TKComboBox(R.Box), dsContact, "cbxCountry", "COUNTRY_ID"));
    AColumn->addStretch();
}

void TKalmoraNewClientDialogForm::BuildContactGroup(TKalmoraIntakeGroups &R, QVBoxLayout *AColumn)
{
    using namespace KalmoraNewClientDialogLocal;
    const auto email = [&](const char *AName, const char *AField) {
        auto *e = R.Bound(new TKButtonEdit(R.Box), dsContact, AName, AField);
        e->SetMaxLength(64);
        e->SetCharCase(TEditCharCase::ecLowerCase);
        // The edit passes itself along, so one handler serves both the home and the work address.
        e->OnButtonClick = [this, e](QObject *) { edtHomeEmailButtonClick(e); };
        return e;
    };
    R.Group(AColumn, "Contact");
    R.Add(" Home Email", edtHomeEmail = email("edtHomeEmail", "HOME_EMAIL"));
    // The address is a contact field, but the permission to use it is a client field, so the two
    // lines write to different records.
    R.Wide(chkHomeEmailContact = R.Check(dsClient, "chkHomeEmailContact", "HOMEEMAIL_CONTACT", "Contact?"));
    R.Add(" Work Email", edtWorkEmail = email("edtWorkEmail", "WORK_EMAIL"));
    R.Wide(chkWorkEmailContact = R.Check(dsClient, "chkWorkEmailContact", "WORKEMAIL_CONTACT", "Contact?"));
    R.Add(" Home Phone", edtHomePhone = Phone(R, dsContact, "edtHomePhone", "HOME_PHONE"));
    R.Add(" Work Phone", edtWorkPhone = Phone(R, dsContact, "edtWorkPhone", "WORK_PHONE"));
    R.Add(" Other Phone", edtOtherPhone = Phone(R, dsContact, "edtOtherPhone", "OTHER_PHONE"));
    R.Add(" Fax", edtFax = Phone(R, dsContact, "edtFax", "FAX"));
    // Both boxes offer the same lines, with the code after the equals sign. "<None>" has a code of
    // its own, X, so a deliberate "none" differs from a box left empty.
    const QStringList phones{QStringLiteral("Home=H"), QStringLiteral("Work=W"), QStringLiteral("Other=O"),
                             QStringLiteral("Fax=F"), QStringLiteral("<None>=X")};
    R.Add("Auto Call Phone#",
          cbxAutoCallPhone = R.Bound(new TKComboBox(R.Box), dsContact, "cbxAutoCallPhone", "AUTOCALL_PHONE"));
    R.Add("Auto Text Phone#",
          cbxAutoTextPhone = R.Bound(new TKComboBox(R.Box), dsContact, "cbxAutoTextPhone", "AUTOTEXT_PHONE"));
    cbxAutoCallPhone->SetItems(phones);
    cbxAutoTextPhone->SetItems(phones);
    BuildFamilyDoctorRows(R);
}

// The family physician's box with its New and Edit buttons, then the doctor's phone and fax.
void TKalmoraNewClientDialogForm::BuildFamilyDoctorRows(TKalmoraIntakeGroups &R)
{
    R.Add("Family Physician",
          cbxFamilyDoctor = R.Bound(new TKComboBox(R.Box), dsClient, "cbxFamilyDoctor", "FAMILY_DOCTORID"));
    cbxFamilyDoctor->SetDropdownWidth(400);
    auto *doctorActions = new TCustomActionList(this);
    actAddFamilyDoctor = doctorActions->Add(QStringLiteral("actAddFamilyDoctor"), QStringLiteral("New"));
    actAddFamilyDoctor->SetHint(QStringLiteral("New family doctor"));
    actEditFamilyDoctor = doctorActions->Add(QStringLiteral("actEditFamilyDoctor"), QStringLiteral("Edit"));
    actEditFamilyDoctor->SetHint(QStringLiteral("Edit family doctor"));
    auto *doctorBar = new QHBoxLayout;
    // Each button takes its text, hint and enabled state from its action, so the OnUpdate handler
    // of the Edit action also greys its button.
    for (TCustomAction *a : doctorActions->List()) {
        auto *b = new QToolButton(R.Box);
        b->setDefaultAction(a);
        doctorBar->addWidget(b);
    }
    // As with the duplicates button, R.Row - 1 places the bar beside the row just added, the
    // Family Physician box.
    R.Grid->addLayout(doctorBar, R.Row - 1, 2);
    R.Wide(lblDoctorPhone = R.Label("lblDoctorPhone", "Phone:"));
    R.Wide(lblDoctorFax = R.Label("lblDoctorFax", "Fax:"));
}

void TKalmoraNewClientDialogForm::BuildEmergencyGroup(TKalmoraIntakeGroups &R, QVBoxLayout *AColumn)
{
    using namespace KalmoraNewClientDialogLocal;
    R.Group(AColumn, "Emergency Contact");
    R.Add(" First Name",
          edtEmergencyFirstName = Text(R, dsClient, "edtEmergencyFirstName", "EMERGENCY_CONTACT_FIRSTNAME", 32));
    R.Add(" Last Name",
          edtEmergencyLastName = Text(R, dsClient, "edtEmergencyLastName", "EMERGENCY_CONTACT_LASTNAME", 32));
    R.Add(" Phone", edtEmergencyPhone = Phone(R, dsClient, "edtEmergencyPhone", "EMERGENCY_PHONE"));
    R.Add("Relationship",
          edtEmergencyRelationship = Text(R, dsClient, "edtEmergencyRelationship", "EMERGENCY_RELATIONSHIP", 64));
    R.Wide(chkRelationshipIsSpouse =
               R.Check(dsClient, "chkRelationshipIsSpouse", "RELATIONSHIP_IS_SPOUSE", "Spouse?"));
    AColumn->addStretch();
}

// These controls are bound to no record: SaveFirstIncident reads them directly. Filling them in
// alone does not enable OK, since dsContactChange asks only the two data sources.
void TKalmoraNewClientDialogForm::BuildIncidentGroup(TKalmoraIntakeGroups &R, QVBoxLayout *AColumn)
{
    using namespace KalmoraNewClientDialogLocal;
    R.Group(AColumn, "Incident");
    R.Add(" Provider", cbxProviders = Named(new TKComboBox(R.Box), "cbxProviders"));
    R.Add(" Incident Description", edtIncidentDescription = Named(new TKTextEdit(R.Box), "edtIncidentDescription"));
    edtIncidentDescription->SetMaxLength(128);
    R.Add(" Division", cbxDivisions = Named(new TKComboBox(R.Box), "cbxDivisions"));
    R.Add(" Appointment Color", cbxApptColors = Named(new TKComboBox(R.Box), "cbxApptColors"));
    TKalmoraIntakeDialogParts::DrawColors(this, cbxApptColors);
    R.Add(" Referral Source", edtReferralSource = Named(new TKButtonEdit(R.Box), "edtReferralSource"));
    R.Add(" Referral Date", edtReferralDate = Named(new TKCalendarEdit(R.Box), "edtReferralDate"));
    R.Add(" Usual Fee Code", cbxFeeCodes = Named(new TKComboBox(R.Box), "cbxFeeCodes"));
    cbxFeeCodes->SetDropdownCount(20);
    cbxFeeCodes->SetDropdownWidth(400);
    R.Add(" Assessment Date", edtAssessmentDate = Named(new TKCalendarEdit(R.Box), "edtAssessmentDate"));
    R.Add(" Client notes", edtClientNotes = Named(new TKMemo(R.Box), "edtClientNotes"));
    edtClientNotes->SetMaxLength(1024);
    AColumn->addStretch();
}

void TKalmoraNewClientDialogForm::ConnectHandlers()
{
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCheckDuplicates, &QPushButton::clicked, this, [this] { btnCheckDuplicatesClick(); });
    dsContact->OnChange = [this](QObject *) { dsContactChange(); };
    dsClient->OnChange = [this](QObject *) { dsContactChange(); };
    dsContact->OnRequestDefaultValue = [](QObject *, const QString &, QString &) {};
    dsClient->OnRequestDefaultValue = [](QObject *, const QString &, QString &) {};
    actAddFamilyDoctor->OnExecute = [this](TCustomAction *) { actAddFamilyDoctorExecute(); };
    actEditFamilyDoctor->OnUpdate = [this](TCustomAction *A) {
        // Edit needs a chosen doctor, whose ID is above 0; actEditFamilyDoctorExecute makes the
        // same test again before it runs.
        A->SetEnabled(TKalmoraIntakeDialogParts::BoxValue(cbxFamilyDoctor) > 0);
    };
    actEditFamilyDoctor->OnExecute = [this](TCustomAction *) { actEditFamilyDoctorExecute(); };
    cbxFamilyDoctor->OnListItemChange = [this](QObject *, const QString &) { cbxFamilyDoctorListItemChange(); };
    cbxCountry->OnListItemChange = [this](QObject *, const QString &) { cbxCountryListItemChange(); };
    cbxRegion->OnListSource = [this](QObject *, TStrings *AList) {
        // The list follows the country in the box, and the practice's own country when none is
        // chosen: a box value of -1 gives the practice's regions.
        const int chosen = TKalmoraIntakeDialogParts::BoxValue(cbxCountry);
        const int country = chosen > 0 ? chosen : KalmoraPracticeCountry();
        AList->SetText(GetCountryRegions(country));
    };
    cbxApptColors->OnListItemChange = [this](QObject *, const QString &) { cbxApptColorsListItemChange(); };
}

// The referral source is chosen with its button only; typing is ignored, deleting clears the choice.
void TKalmoraNewClientDialogForm::ConnectReferralSource()
{
    edtReferralSource->OnButtonClick = [this](QObject *) { edtReferralSourceButtonClick(); };
    // Every typed character is replaced by a null one, so text gets in only through the button's
    // dialog.
    edtReferralSource->OnKeyPress = [](QObject *, QChar &AKey) { AKey = QChar(); };
    edtReferralSource->OnKeyDown = [this](QObject *, int &AKey, Qt::KeyboardModifiers) {
        if (AKey == Qt::Key_Backspace || AKey == Qt::Key_Delete) {
            // No referral any more; the name shown stays.
            AKey = 0;
            FReferralSourceTag = 0;
        } else if (AKey == Qt::Key_Escape) {
            AKey = 0;
        }
    };
    // An emptied box also drops the ID, so no referral source is saved behind a blank name.
    edtReferralSource->OnChange = [this](QObject *) {
        if (edtReferralSource->AsValue().isEmpty())
            FReferralSourceTag = 0;
    };
}

TKalmoraNewClientDialogForm::~TKalmoraNewClientDialogForm()
{
    // The sources are children of the form and are deleted only in the QObject destructor, after
    // the record members are gone. Detaching them here keeps them from pointing at freed data
    // sets.
    dsContact->SetDataSet(nullptr);
    dsClient->SetDataSet(nullptr);
}

void TKalmoraNewClientDialogForm::KFormCreate()
{
    TKalmoraDialogForm::KFormCreate();
    if (!dsContact || !KalmoraCustomResources)
        return;
    TStringList contact;
    // The contact type goes in before the configured defaults, so the list holds it even when
    // there are no defaults for CONTACT.
    contact.Add(QStringLiteral("CONTACT_TYPE=PT"));
    if (TStringList *defaults = KalmoraCustomResources->GetDBDefaultValues(QStringLiteral("CONTACT")))
        contact.AddStrings(*defaults);
    dsContact->SetDefaultValues(contact);
    if (TStringList *defaults = KalmoraCustomResources->GetDBDefaultValues(QStringLiteral("CLIENT")))
        dsClient->SetDefaultValues(*defaults);
}

// Answers true when the form was closed with OK; ClientID is then the new number, and -1 after a
// cancel. ProviderID preselects a provider when it is above 0.
bool TKalmoraNewClientDialogForm::Execute(int LocationID, int &ClientID, int ProviderID)
{
    FReferralType.clear();
    FReferralSourceTag = 0;
    TKalmoraUser *user = LoginUser();
    // A location below 1 falls back to the user's login location: 0 with a user logged in at 3
    // gives 3, and without a user it gives -1.
    FLocationID = LocationID >= 1 ? LocationID : (user ? user->LoginLocationID() : -1);
    btnOK->setEnabled(false);
    ShowDoctorPhoneFax(QString(), QString());
    if (TKalmoraGlobalSettings *settings = GlobalSettings()) {
        lblRegion->setText(QLatin1Char(' ') + settings->RegionCaption());
        lblPostalCode->setText(QLatin1Char(' ') + settings->PostalCodeCaption());
    }
    ClientID = -1;

    // While this is set, dsContactChange and the doctor and country handlers return without
    // acting. It must be cleared before the form is shown, or typing would never enable OK.
    FFilling = true;
    FillLists(user, ProviderID);
    OpenBlankRecords();
    FFilling = false;
    btnOK->setEnabled(false);

    // A handler in OnShowModal takes the place of the real modal loop and answers the modal result
    // itself.
    const int modal = OnShowModal ? OnShowModal(this) : ShowModal();
    if (modal == mrOk && FContact && FClient) {
        // The number comes first because both the incident and the note are stored under it.
        ClientID = SaveClient();
        SaveFirstIncident(ClientID, user);
        const QString note = edtClientNotes->AsValue();
        // Trimming only decides whether there is a note at all; the text is sent as it was typed.
        if (!note.trimmed().isEmpty())
            CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("SetContactNote"), {ClientID, -1, note});
    }
    // The sources let go of the records before these are freed, after OK and after cancel alike.
    // The next Execute opens new ones.
    dsContact->SetDataSet(nullptr);
    dsClient->SetDataSet(nullptr);
    FContact.reset();
    FClient.reset();
    if (modal != mrOk)
        ClientID = -1;
    return modal == mrOk;
}

void TKalmoraNewClientDialogForm::FillLists(TKalmoraUser *AUser, int AProviderID)
{
    using namespace KalmoraNewClientDialogLocal;
    cbxGender->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Gender"))));
    cbxSalutation->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Salutations"))));
    cbxCountry->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Country"))));
    cbxDivisions->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1})));
    cbxFeeCodes->SetItems(VarToLines(LookUpFees(-1, true)));
    // The providers depend on the user, with -1 standing for nobody logged in. The list is filled
    // before the preselection below, which chooses from it.
    cbxProviders->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {AUser ? AUser->ID() : -1})));
    if (AProviderID > 0)
        cbxProviders->SetAsInteger(AProviderID);
    TKalmoraIntakeDialogParts::FillAppointmentColors(this, cbxApptColors);
}

// Empty contact and client records to type into; the regions follow the contact's country.
void TKalmoraNewClientDialogForm::OpenBlankRecords()
{
    using namespace KalmoraNewClientDialogLocal;
    const int country = KalmoraPracticeCountry();
    FContact.reset(OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {-1}));
    int contactCountry = country;
    // A country already on the contact record wins over the practice's country; a missing field,
    // an empty record or a value of 0 or less leaves the practice's.
    if (FContact && !FContact->IsEmpty())
        if (TField *f = FContact->FindField(QStringLiteral("COUNTRY_ID")); f && f->AsInteger() > 0)
            contactCountry = f->AsInteger();
    cbxRegion->SetItems(VarToLines(GetCountryRegions(contactCountry)));
    edtPostalCode->SetDisplayFormat(PostalCodeFormat(country));
    AttachQuietly(dsContact, FContact.get());
    FClient.reset(OpenQuery(Contact, QStringLiteral("CLIENT_DETAIL"), {QStringLiteral("ClientID")}, {-1}));
    // The doctors are listed before the client record is attached, so the box bound to
    // FAMILY_DOCTORID has its lines when the record arrives.
    LoadFamilyDoctors();
    AttachQuietly(dsClient, FClient.get());
}

// Appends the contact and client rows under a new number and sends them; answers the number.
int TKalmoraNewClientDialogForm::SaveClient()
{
    using namespace KalmoraNewClientDialogLocal;
    TKalmoraGlobalSettings *settings = GlobalSettings();
    // One value of SEQ_CONTACT serves both rows: if it answers 512, the contact and the client
    // both have ID 512, which is what ties them together.
    const int clientID = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                           {QStringLiteral("SEQ_CONTACT"), 1}));
    dsContact->Append();
    FContact->FieldByName(QStringLiteral("ID"))->SetAsInteger(clientID);
    FContact->Post();
    dsClient->Append();
    FClient->FieldByName(QStringLiteral("ID"))->SetAsInteger(clientID);
    FClient->FieldByName(QStringLiteral("LOCATION_ID"))->SetAsInteger(FLocationID);
    // With automatic numbering a value is drawn from a second sequence, SEQ_FILENUMBER; otherwise
    // the field is left to what the user typed.
    if (settings && settings->AutoFileNumber())
        FClient->FieldByName(QStringLiteral("FILE_NUMBER"))
            ->SetAsString(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                            {QStringLiteral("SEQ_FILENUMBER"), 1})));
    FClient->Post();
    // What was typed wins over what was set above.
    dsContact->ApplyChanges();
    // Applying the editors' values can leave the record open for editing, so it is posted again,
    // but only if it is not back in the browse state.
    if (FContact->State() != dsBrowse)
        FContact->Post();
    dsClient->ApplyChanges();
    if (FClient->State() != dsBrowse)
        FClient->Post();
    // Up to here the rows are posted only in the local data sets; these two calls send them to the
    // service.
    ApplyChange(Contact, QStringLiteral("CONTACT_DETAIL"), FContact.get());
    ApplyChange(Contact, QStringLiteral("CLIENT_DETAIL"), FClient.get());
    return clientID;
}

// The client's first incident; a self-viewing provider is its own provider, a division may bill elsewhere.
void TKalmoraNewClientDialogForm::SaveFirstIncident(int AClientID, TKalmoraUser *AUser)
{
    using namespace KalmoraNewClientDialogLocal;
    // A blank description, spaces included, becomes "New Incident"; any other is passed on exactly
    // as typed.
    const QString description = edtIncidentDescription->AsValue().trimmed().isEmpty()
                                    ? QStringLiteral("New Incident")
                                    : edtIncidentDescription->AsValue();
    // View type "S" counts only together with a provider ID above 0. The provider box is then
    // ignored, whatever it shows.
    const bool selfView = AUser && AUser->ViewType() == QLatin1String("S") && AUser->ProviderID() > 0;
    const int provider = selfView ? AUser->ProviderID() : TKalmoraIntakeDialogParts::BoxValue(cbxProviders);
    const int division = TKalmoraIntakeDialogParts::BoxValue(cbxDivisions);
    // The division's billing location wins, then the user's, then the form's location. With
    // division 7, user 4 and form 2 the result is 7; if the division answers 0 it is 4, and if the
    // user has none either it is 2.
    int billing = AUser && AUser->BillingLocationID() > 0 ? AUser->BillingLocationID() : FLocationID;
    if (division > 0) {
        const int own = VarToInt(CallFunc(Lookup, QStringLiteral("DivisionBillingLocation"), {division}));
        if (own > 0)
            billing = own;
    }
    // The values are passed by position, so their order must match what the service expects. A
    // referral ID of 0 means no referral source.
    CallFunc(Contact, QStringLiteral("UpdateClientIncident"),
             {AClientID, -1, provider, description, division, TKalmoraIntakeDialogParts::BoxValue(cbxApptColors),
              FReferralSourceTag, DateOrNull(edtReferralDate), DateOrNull(edtAssessmentDate),
              TKalmoraIntakeDialogParts::BoxValue(cbxFeeCodes), billing});
}

void TKalmoraNewClientDialogForm::dsContactChange()
{
    // Both sources report here and both are asked, so OK stays enabled while either record is
    // modified, whichever one reported the change.
    if (!FFilling)
        btnOK->setEnabled(dsContact->Modified() || dsClient->Modified());
}

void TKalmoraNewClientDialogForm::btnOKClick()
{
    const QString last = edtLastName->AsValue().trimmed();
    const QDate born = edtBirthDate->AsDate();
    // The search needs a last name and a valid birth date. Without both there is nothing to
    // compare, and the form is accepted at once.
    if (last.isEmpty() || !born.isValid()) {
        SetModalResult(mrOk);
        return;
    }
    const int found = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("CheckDuplicatedClients"),
                                        {-1, last.toUpper(), born}));
    // A true answer to the question keeps the form open, with the cursor in the last name. A false
    // answer lets the client be saved despite the matches.
    if (found > 0 && KalmoraCustomResources
        && KalmoraCustomResources->ShowValidation(QStringLiteral("Duplicated client(s) were found."),
                                                  QStringLiteral("Do you want to fix it now or later?"))) {
        if (edtLastName->isVisible())
            edtLastName->setFocus();
        return;
    }
    SetModalResult(mrOk);
}

// Runs the same search as btnOKClick but only reports the count; it neither closes the form nor
// changes a field.
void TKalmoraNewClientDialogForm::btnCheckDuplicatesClick()
{
    const QString last = edtLastName->AsValue().trimmed();
    const QDate born = edtBirthDate->AsDate();
    if (last.isEmpty() || !born.isValid() || !KalmoraCustomResources)
        return;
    const int found = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("CheckDuplicatedClients"),
                                        {-1, last.toUpper(), born}));
    const QString title = QStringLiteral("Check Client Duplicate(s)");
    if (found > 0)
        KalmoraCustomResources->ShowMessage(mtWarning, title, QStringLiteral("%1 client duplicate(s) found!").arg(found),
                                            QString());
    else
        KalmoraCustomResources->ShowMessage(mtInformation, title, QStringLiteral("No client duplicate(s) found!"), QString());
}

void TKalmoraNewClientDialogForm::LoadFamilyDoctors()
{
    // The earlier value is restored instead of false, because Execute calls this while its own
    // filling is still going on; clearing the flag here would let the rest of the loading count as
    // typing.
    const bool filling = FFilling;
    FFilling = true;
    cbxFamilyDoctor->SetItems(VarToLines(
        CallFunc(KalmoraNewClientDialogLocal::Lookup, QStringLiteral("Doctors"))));
    FFilling = filling;
}

void TKalmoraNewClientDialogForm::ShowDoctorPhoneFax(const QString &APhone, const QString &AFax)
{
    // An empty number leaves the bare caption, which also serves as the reset at the start of
    // Execute.
    lblDoctorPhone->setText(APhone.isEmpty() ? QStringLiteral("Phone:") : QStringLiteral("Phone: ") + FormatPhone(APhone));
    lblDoctorFax->setText(AFax.isEmpty() ? QStringLiteral("Fax:") : QStringLiteral("Fax: ") + FormatPhone(AFax));
}

void TKalmoraNewClientDialogForm::cbxFamilyDoctorListItemChange()
{
    if (FFilling)
        return;
    TKalmoraIntakeDialogParts::ShowContactPhoneFax(this, TKalmoraIntakeDialogParts::BoxValue(cbxFamilyDoctor),
                                                   lblDoctorPhone, lblDoctorFax);
}

void TKalmoraNewClientDialogForm::actAddFamilyDoctorExecute()
{
    // The contact dialog is reached through a replaceable function; when none is set, the New
    // button does nothing.
    const auto &run = KalmoraBillingDialogs().NewContact;
    if (!run)
        return;
    QString phone, fax, license;
    int category = -1;
    const int id = run(this, -1, QStringLiteral("New Family Doctor"), QStringLiteral("DR"), QStringList(), phone, fax,
                       license, category);
    if (id <= 0)
        return;
    // The contact is registered as a doctor before the list is read again, so that the new entry
    // can be among the lines when it is chosen below.
    CallFunc(KalmoraNewClientDialogLocal::Contact, QStringLiteral("AddDoctorContact"), {id, license, category});
    LoadFamilyDoctors();
    cbxFamilyDoctor->ChangeValue(QString::number(id));
    // The labels take the numbers returned by the dialog, so they show what was just entered
    // there.
    ShowDoctorPhoneFax(phone, fax);
}

void TKalmoraNewClientDialogForm::actEditFamilyDoctorExecute()
{
    const int doctor = TKalmoraIntakeDialogParts::BoxValue(cbxFamilyDoctor);
    const auto &run = KalmoraBillingDialogs().NewContact;
    if (doctor <= 0 || !run)
        return;
    QString phone, fax, license;
    int category = -1;
    // Here the dialog gets the chosen doctor's ID instead of -1. An answer of 0 or less means
    // nothing was accepted, and the box and labels stay as they are.
    const int id = run(this, doctor, QStringLiteral("Edit Family Doctor"), QStringLiteral("DR"), QStringList(), phone,
                       fax, license, category);
    if (id <= 0)
        return;
    LoadFamilyDoctors();
    cbxFamilyDoctor->ChangeValue(QString::number(id));
    ShowDoctorPhoneFax(phone, fax);
}

void TKalmoraNewClientDialogForm::cbxCountryListItemChange()
{
    // While the form loads, OpenBlankRecords sets the regions and the postal code format itself,
    // so this handler stays out of the way.
    if (FFilling)
        return;
    const int country = TKalmoraIntakeDialogParts::BoxValue(cbxCountry);
    edtPostalCode->SetDisplayFormat(PostalCodeFormat(country));
    KalmoraOfferDependentLines(cbxRegion, VarToLines(GetCountryRegions(country)));
}

void TKalmoraNewClientDialogForm::cbxApptColorsListItemChange()
{
    // Only the lower 24 bits, the colour proper, are kept, so that the test for black below is not
    // misled by anything in the top byte.
    quint32 color = ResolveColorRef(TKalmoraIntakeDialogParts::ChosenColor(cbxApptColors)) & 0xFFFFFF;
    // Black means no colour of its own.
    if (color == 0)
        color = 0xFFFFFF;
    QPalette p = cbxApptColors->palette();
    p.setColor(QPalette::Base, ColorToQColor(TColor(color)));
    // The text colour is worked out from the colour finally used: black was turned into 0xFFFFFF
    // above, so the contrast is judged against white.
    p.setColor(QPalette::Text, ContrastTextColor(color) ? Qt::white : Qt::black);
    cbxApptColors->setPalette(p);
}

void TKalmoraNewClientDialogForm::edtReferralSourceButtonClick()
{
    // The dialog works on copies, so cancelling it leaves the referral source, its type and the
    // name shown untouched.
    int id = FReferralSourceTag;
    QString type = FReferralType, name, phone, fax;
    if (TKalmoraIntakeDialogParts::RunReferralDialog(this, OnReferralSourceDialog, id, type, name, phone, fax)) {
        FReferralType = type;
        edtReferralSource->SetAsValue(name);
        // The ID is stored after the text, because the box's OnChange handler sets it to 0 when
        // the text is empty.
        FReferralSourceTag = id;
    }
    if (edtReferralSource->isVisible())
        edtReferralSource->setFocus();
}

void TKalmoraNewClientDialogForm::edtHomeEmailButtonClick(TKButtonEdit *AEdit)
{
    const QString address = AEdit ? AEdit->AsValue().trimmed() : QString();
    // The address goes to the system's mail program as a mailto link; a box that is empty or holds
    // only spaces opens nothing.
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address));
}
