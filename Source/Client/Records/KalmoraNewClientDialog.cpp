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
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace KalmoraNewClientDialogLocal {
const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
const QString Contact = QStringLiteral("SERVICE_CONTACT");

} // namespace KalmoraNewClientDialogLocal

// Stays long: one dialog's controls laid out in reading order, row by row.
TKalmoraNewClientDialogForm::TKalmoraNewClientDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraNewClientDialogForm"));
    setWindowTitle(QStringLiteral("New Client"));
    dsContact = new TKDataSource(this);
    dsClient = new TKDataSource(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddDialogTitleStrip(this, root, QStringLiteral("New Client"));
    auto *columns = new QHBoxLayout;
    columns->setContentsMargins(12, 6, 12, 6);
    root->addLayout(columns, 1);
    auto *left = new QVBoxLayout, *middle = new QVBoxLayout, *right = new QVBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(middle, 1);
    columns->addLayout(right, 1);
    QGridLayout *grid = nullptr;
    QWidget *box = nullptr;
    int row = 0;
    const auto group = [&](QVBoxLayout *AColumn, const QString &ACaption) {
        auto *g = new QGroupBox(ACaption, this);
        AColumn->addWidget(g);
        grid = new QGridLayout(g);
        box = g;
        row = 0;
    };
    const auto add = [&](const QString &ACaption, QWidget *AControl) {
        auto *label = new QLabel(ACaption, box);
        grid->addWidget(label, row, 0);
        grid->addWidget(AControl, row++, 1);
        return label;
    };
    const auto wide = [&](QWidget *AControl) { grid->addWidget(AControl, row++, 1); };
    const auto named = [&](auto *AControl, const char *AName) {
        AControl->setObjectName(QString::fromLatin1(AName));
        return AControl;
    };
    const auto bound = [&](auto *AControl, TKDataSource *ASource, const char *AName, const char *AField) {
        named(AControl, AName);
        AControl->SetDataSource(ASource);
        AControl->SetFieldName(QString::fromLatin1(AField));
        return AControl;
    };
    const auto text = [&](TKDataSource *ASource, const char *AName, const char *AField, int ALength) {
        auto *e = bound(new TKTextEdit(box), ASource, AName, AField);
        e->SetMaxLength(ALength);
        return e;
    };
    const auto phone = [&](TKDataSource *ASource, const char *AName, const char *AField) {
        auto *e = bound(new TKPhoneEdit(box), ASource, AName, AField);
        e->SetMaxLength(16);
        return e;
    };
    const auto check = [&](TKDataSource *ASource, const char *AName, const char *AField, const char *ACaption) {
        auto *c = bound(new TKCheckBox(box), ASource, AName, AField);
        c->SetCaption(QString::fromLatin1(ACaption));
        c->setMinimumSize(c->fontMetrics().horizontalAdvance(QString::fromLatin1(ACaption)) + 24, 22);
        return c;
    };
    const auto email = [&](const char *AName, const char *AField) {
        auto *e = bound(new TKButtonEdit(box), dsContact, AName, AField);
        e->SetMaxLength(64);
        e->SetCharCase(TEditCharCase::ecLowerCase);
        e->OnButtonClick = [this, e](QObject *) { edtHomeEmailButtonClick(e); };
        return e;
    };
    const auto label = [&](const char *AName, const char *AText) {
        return named(new QLabel(QString::fromLatin1(AText), box), AName);
    };

    group(left, QStringLiteral("Client"));
    add(QStringLiteral(" Salutation"), cbxSalutation = bound(new TKComboBox(box), dsContact, "cbxSalutation", "SALUTATION"));
    add(QStringLiteral(" First Name"), edtFirstName = text(dsContact, "edtFirstName", "FIRST_NAME", 32));
    add(QStringLiteral(" Middle Name"), edtMiddleName = text(dsContact, "edtMiddleName", "MIDDLE_NAME", 32));
    wide(chkMiddlePreferred = check(dsContact, "chkMiddlePreferred", "IS_MIDDLE_PREFERRED", "Preferred?"));
    add(QStringLiteral(" Last Name"), edtLastName = text(dsContact, "edtLastName", "LAST_NAME", 32));
    add(QStringLiteral(" Gender"), cbxGender = bound(new TKComboBox(box), dsClient, "cbxGender", "GENDER"));
    add(QStringLiteral(" Birth Date"), edtBirthDate = bound(new TKCalendarEdit(box), dsClient, "edtBirthDate", "BIRTH_DATE"));
    btnCheckDuplicates = named(new QPushButton(QStringLiteral("Check duplicates"), box), "btnCheckDuplicates");
    grid->addWidget(btnCheckDuplicates, row - 1, 2);
    add(QStringLiteral(" File #"), edtFileNumber = text(dsClient, "edtFileNumber", "FILE_NUMBER", 32));
    add(QStringLiteral(" Street"), memStreet = bound(new TKMemo(box), dsContact, "memStreet", "STREET"));
    memStreet->SetMaxLength(128);
    memStreet->setMaximumHeight(48);
    add(QStringLiteral(" City"), edtCity = text(dsContact, "edtCity", "CITY", 32));
    lblRegion = add(QStringLiteral(" Region"), cbxRegion = bound(new TKComboBox(box), dsContact, "cbxRegion", "REGION_ID"));
    lblPostalCode = add(QStringLiteral(" Postal Code"), edtPostalCode = text(dsContact, "edtPostalCode", "POSTAL_CODE", 26));
    add(QStringLiteral(" Country"), cbxCountry = bound(new TKComboBox(box), dsContact, "cbxCountry", "COUNTRY_ID"));
    left->addStretch();

    group(middle, QStringLiteral("Contact"));
    add(QStringLiteral(" Home Email"), edtHomeEmail = email("edtHomeEmail", "HOME_EMAIL"));
    wide(chkHomeEmailContact = check(dsClient, "chkHomeEmailContact", "HOMEEMAIL_CONTACT", "Contact?"));
    add(QStringLiteral(" Work Email"), edtWorkEmail = email("edtWorkEmail", "WORK_EMAIL"));
    wide(chkWorkEmailContact = check(dsClient, "chkWorkEmailContact", "WORKEMAIL_CONTACT", "Contact?"));
    add(QStringLiteral(" Home Phone"), edtHomePhone = phone(dsContact, "edtHomePhone", "HOME_PHONE"));
    add(QStringLiteral(" Work Phone"), edtWorkPhone = phone(dsContact, "edtWorkPhone", "WORK_PHONE"));
    add(QStringLiteral(" Other Phone"), edtOtherPhone = phone(dsContact, "edtOtherPhone", "OTHER_PHONE"));
    add(QStringLiteral(" Fax"), edtFax = phone(dsContact, "edtFax", "FAX"));
    const QStringList phones{QStringLiteral("Home=H"), QStringLiteral("Work=W"), QStringLiteral("Other=O"),
                             QStringLiteral("Fax=F"), QStringLiteral("<None>=X")};
    add(QStringLiteral("Auto Call Phone#"),
        cbxAutoCallPhone = bound(new TKComboBox(box), dsContact, "cbxAutoCallPhone", "AUTOCALL_PHONE"));
    add(QStringLiteral("Auto Text Phone#"),
        cbxAutoTextPhone = bound(new TKComboBox(box), dsContact, "cbxAutoTextPhone", "AUTOTEXT_PHONE"));
    cbxAutoCallPhone->SetItems(phones);
    cbxAutoTextPhone->SetItems(phones);
    add(QStringLiteral("Family Physician"),
        cbxFamilyDoctor = bound(new TKComboBox(box), dsClient, "cbxFamilyDoctor", "FAMILY_DOCTORID"));
    cbxFamilyDoctor->SetDropdownWidth(400);
    auto *doctorActions = new TCustomActionList(this);
    actAddFamilyDoctor = doctorActions->Add(QStringLiteral("actAddFamilyDoctor"), QStringLiteral("New"));
    actAddFamilyDoctor->SetHint(QStringLiteral("New family doctor"));
    actEditFamilyDoctor = doctorActions->Add(QStringLiteral("actEditFamilyDoctor"), QStringLiteral("Edit"));
    actEditFamilyDoctor->SetHint(QStringLiteral("Edit family doctor"));
    auto *doctorBar = new QHBoxLayout;
    for (TCustomAction *a : doctorActions->List()) {
        auto *b = new QToolButton(box);
        b->setDefaultAction(a);
        doctorBar->addWidget(b);
    }
    grid->addLayout(doctorBar, row - 1, 2);
    wide(lblDoctorPhone = label("lblDoctorPhone", "Phone:"));
    wide(lblDoctorFax = label("lblDoctorFax", "Fax:"));
    group(middle, QStringLiteral("Emergency Contact"));
    add(QStringLiteral(" First Name"),
        edtEmergencyFirstName = text(dsClient, "edtEmergencyFirstName", "EMERGENCY_CONTACT_FIRSTNAME", 32));
    add(QStringLiteral(" Last Name"),
        edtEmergencyLastName = text(dsClient, "edtEmergencyLastName", "EMERGENCY_CONTACT_LASTNAME", 32));
    add(QStringLiteral(" Phone"), edtEmergencyPhone = phone(dsClient, "edtEmergencyPhone", "EMERGENCY_PHONE"));
    add(QStringLiteral("Relationship"),
        edtEmergencyRelationship = text(dsClient, "edtEmergencyRelationship", "EMERGENCY_RELATIONSHIP", 64));
    wide(chkRelationshipIsSpouse = check(dsClient, "chkRelationshipIsSpouse", "RELATIONSHIP_IS_SPOUSE", "Spouse?"));
    middle->addStretch();

    group(right, QStringLiteral("Incident"));
    add(QStringLiteral(" Provider"), cbxProviders = named(new TKComboBox(box), "cbxProviders"));
    add(QStringLiteral(" Incident Description"), edtIncidentDescription = named(new TKTextEdit(box), "edtIncidentDescription"));
    edtIncidentDescription->SetMaxLength(128);
    add(QStringLiteral(" Division"), cbxDivisions = named(new TKComboBox(box), "cbxDivisions"));
    add(QStringLiteral(" Appointment Color"), cbxApptColors = named(new TKComboBox(box), "cbxApptColors"));
    TKalmoraIntakeDialogParts::DrawColors(this, cbxApptColors);
    add(QStringLiteral(" Referral Source"), edtReferralSource = named(new TKButtonEdit(box), "edtReferralSource"));
    add(QStringLiteral(" Referral Date"), edtReferralDate = named(new TKCalendarEdit(box), "edtReferralDate"));
    add(QStringLiteral(" Usual Fee Code"), cbxFeeCodes = named(new TKComboBox(box), "cbxFeeCodes"));
    cbxFeeCodes->SetDropdownCount(20);
    cbxFeeCodes->SetDropdownWidth(400);
    add(QStringLiteral(" Assessment Date"), edtAssessmentDate = named(new TKCalendarEdit(box), "edtAssessmentDate"));
    add(QStringLiteral(" Client notes"), edtClientNotes = named(new TKMemo(box), "edtClientNotes"));
    edtClientNotes->SetMaxLength(1024);
    right->addStretch();

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 6, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(980, 560);

    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCheckDuplicates, &QPushButton::clicked, this, [this] { btnCheckDuplicatesClick(); });
    dsContact->OnChange = [this](QObject *) { dsContactChange(); };
    dsClient->OnChange = [this](QObject *) { dsContactChange(); };
    dsContact->OnRequestDefaultValue = [](QObject *, const QString &, QString &) {};
    dsClient->OnRequestDefaultValue = [](QObject *, const QString &, QString &) {};
    actAddFamilyDoctor->OnExecute = [this](TCustomAction *) { actAddFamilyDoctorExecute(); };
    actEditFamilyDoctor->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(TKalmoraIntakeDialogParts::BoxValue(cbxFamilyDoctor) > 0);
    };
    actEditFamilyDoctor->OnExecute = [this](TCustomAction *) { actEditFamilyDoctorExecute(); };
    cbxFamilyDoctor->OnListItemChange = [this](QObject *, const QString &) { cbxFamilyDoctorListItemChange(); };
    cbxCountry->OnListItemChange = [this](QObject *, const QString &) { cbxCountryListItemChange(); };
    cbxRegion->OnListSource = [this](QObject *, TStrings *AList) {
        const int chosen = TKalmoraIntakeDialogParts::BoxValue(cbxCountry);
        const int country = chosen > 0 ? chosen : KalmoraPracticeCountry();
        AList->SetText(GetCountryRegions(country));
    };
    cbxApptColors->OnListItemChange = [this](QObject *, const QString &) { cbxApptColorsListItemChange(); };
    edtReferralSource->OnButtonClick = [this](QObject *) { edtReferralSourceButtonClick(); };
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
    edtReferralSource->OnChange = [this](QObject *) {
        if (edtReferralSource->AsValue().isEmpty())
            FReferralSourceTag = 0;
    };
    KFormCreate();
}

TKalmoraNewClientDialogForm::~TKalmoraNewClientDialogForm()
{
    dsContact->SetDataSet(nullptr);
    dsClient->SetDataSet(nullptr);
}

void TKalmoraNewClientDialogForm::KFormCreate()
{
    TKalmoraDialogForm::KFormCreate();
    if (!dsContact || !KalmoraCustomResources)
        return;
    TStringList contact;
    contact.Add(QStringLiteral("CONTACT_TYPE=PT"));
    if (TStringList *defaults = KalmoraCustomResources->GetDBDefaultValues(QStringLiteral("CONTACT")))
        contact.AddStrings(*defaults);
    dsContact->SetDefaultValues(contact);
    if (TStringList *defaults = KalmoraCustomResources->GetDBDefaultValues(QStringLiteral("CLIENT")))
        dsClient->SetDefaultValues(*defaults);
}

// Stays long: fills the lists, runs the dialog, then saves the client, its first incident and note in turn.
bool TKalmoraNewClientDialogForm::Execute(int LocationID, int &ClientID, int ProviderID)
{
    using namespace KalmoraNewClientDialogLocal;
    FReferralType.clear();
    FReferralSourceTag = 0;
    TKalmoraUser *user = LoginUser();
    FLocationID = LocationID >= 1 ? LocationID : (user ? user->LoginLocationID() : -1);
    btnOK->setEnabled(false);
    ShowDoctorPhoneFax(QString(), QString());
    if (TKalmoraGlobalSettings *settings = GlobalSettings()) {
        lblRegion->setText(QLatin1Char(' ') + settings->RegionCaption());
        lblPostalCode->setText(QLatin1Char(' ') + settings->PostalCodeCaption());
    }
    ClientID = -1;

    FFilling = true;
    cbxGender->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Gender"))));
    cbxSalutation->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Salutations"))));
    cbxCountry->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Country"))));
    cbxDivisions->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1})));
    cbxFeeCodes->SetItems(VarToLines(LookUpFees(-1, true)));
    cbxProviders->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {user ? user->ID() : -1})));
    if (ProviderID > 0)
        cbxProviders->SetAsInteger(ProviderID);
    TKalmoraIntakeDialogParts::FillAppointmentColors(this, cbxApptColors);

    const int country = KalmoraPracticeCountry();
    FContact.reset(OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {-1}));
    {
        int contactCountry = country;
        if (FContact && !FContact->IsEmpty())
            if (TField *f = FContact->FindField(QStringLiteral("COUNTRY_ID")); f && f->AsInteger() > 0)
                contactCountry = f->AsInteger();
        cbxRegion->SetItems(VarToLines(GetCountryRegions(contactCountry)));
        edtPostalCode->SetDisplayFormat(PostalCodeFormat(country));
        const bool tracking = dsContact->Enabled();
        dsContact->SetEnabled(false);
        dsContact->SetDataSet(FContact.get());
        dsContact->SetEnabled(tracking);
    }
    FClient.reset(OpenQuery(Contact, QStringLiteral("CLIENT_DETAIL"), {QStringLiteral("ClientID")}, {-1}));
    LoadFamilyDoctors();
    {
        const bool tracking = dsClient->Enabled();
        dsClient->SetEnabled(false);
        dsClient->SetDataSet(FClient.get());
        dsClient->SetEnabled(tracking);
    }
    FFilling = false;
    btnOK->setEnabled(false);

    const int modal = OnShowModal ? OnShowModal(this) : ShowModal();
    if (modal == mrOk && FContact && FClient) {
        TKalmoraGlobalSettings *settings = GlobalSettings();
        ClientID = VarToInt(CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_CONTACT"), 1}));
        dsContact->Append();
        FContact->FieldByName(QStringLiteral("ID"))->SetAsInteger(ClientID);
        FContact->Post();
        dsClient->Append();
        FClient->FieldByName(QStringLiteral("ID"))->SetAsInteger(ClientID);
        FClient->FieldByName(QStringLiteral("LOCATION_ID"))->SetAsInteger(FLocationID);
        if (settings && settings->AutoFileNumber())
            FClient->FieldByName(QStringLiteral("FILE_NUMBER"))
                ->SetAsString(VarToStr(CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                                {QStringLiteral("SEQ_FILENUMBER"), 1})));
        FClient->Post();
        // What was typed wins over what was set above.
        dsContact->ApplyChanges();
        if (FContact->State() != dsBrowse)
            FContact->Post();
        dsClient->ApplyChanges();
        if (FClient->State() != dsBrowse)
            FClient->Post();
        ApplyChange(Contact, QStringLiteral("CONTACT_DETAIL"), FContact.get());
        ApplyChange(Contact, QStringLiteral("CLIENT_DETAIL"), FClient.get());

        const QString description = edtIncidentDescription->AsValue().trimmed().isEmpty()
                                        ? QStringLiteral("New Incident")
                                        : edtIncidentDescription->AsValue();
        const bool selfView = user && user->ViewType() == QLatin1String("S") && user->ProviderID() > 0;
        const int provider = selfView ? user->ProviderID() : TKalmoraIntakeDialogParts::BoxValue(cbxProviders);
        const int division = TKalmoraIntakeDialogParts::BoxValue(cbxDivisions);
        int billing = user && user->BillingLocationID() > 0 ? user->BillingLocationID() : FLocationID;
        if (division > 0) {
            const int own = VarToInt(CallFunc(Lookup, QStringLiteral("DivisionBillingLocation"), {division}));
            if (own > 0)
                billing = own;
        }
        const auto date = [](TKCalendarEdit *AEdit) {
            const QDate d = AEdit->AsDate();
            return d.isValid() ? QVariant(d) : QVariant();
        };
        CallFunc(Contact, QStringLiteral("UpdateClientIncident"),
                 {ClientID, -1, provider, description, division, TKalmoraIntakeDialogParts::BoxValue(cbxApptColors),
                  FReferralSourceTag, date(edtReferralDate), date(edtAssessmentDate),
                  TKalmoraIntakeDialogParts::BoxValue(cbxFeeCodes), billing});
        const QString note = edtClientNotes->AsValue();
        if (!note.trimmed().isEmpty())
            CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("SetContactNote"), {ClientID, -1, note});
    }
    dsContact->SetDataSet(nullptr);
    dsClient->SetDataSet(nullptr);
    FContact.reset();
    FClient.reset();
    if (modal != mrOk)
        ClientID = -1;
    return modal == mrOk;
}

void TKalmoraNewClientDialogForm::dsContactChange()
{
    if (!FFilling)
        btnOK->setEnabled(dsContact->Modified() || dsClient->Modified());
}

void TKalmoraNewClientDialogForm::btnOKClick()
{
    const QString last = edtLastName->AsValue().trimmed();
    const QDate born = edtBirthDate->AsDate();
    if (last.isEmpty() || !born.isValid()) {
        SetModalResult(mrOk);
        return;
    }
    const int found = VarToInt(CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("CheckDuplicatedClients"),
                                        {-1, last.toUpper(), born}));
    if (found > 0 && KalmoraCustomResources
        && KalmoraCustomResources->ShowValidation(QStringLiteral("Duplicated client(s) were found."),
                                                  QStringLiteral("Do you want to fix it now or later?"))) {
        if (edtLastName->isVisible())
            edtLastName->setFocus();
        return;
    }
    SetModalResult(mrOk);
}

void TKalmoraNewClientDialogForm::btnCheckDuplicatesClick()
{
    const QString last = edtLastName->AsValue().trimmed();
    const QDate born = edtBirthDate->AsDate();
    if (last.isEmpty() || !born.isValid() || !KalmoraCustomResources)
        return;
    const int found = VarToInt(CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("CheckDuplicatedClients"),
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
    const bool filling = FFilling;
    FFilling = true;
    cbxFamilyDoctor->SetItems(VarToLines(
        CallFunc(KalmoraNewClientDialogLocal::Lookup, QStringLiteral("Doctors"))));
    FFilling = filling;
}

void TKalmoraNewClientDialogForm::ShowDoctorPhoneFax(const QString &APhone, const QString &AFax)
{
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
    const auto &run = KalmoraBillingDialogs().NewContact;
    if (!run)
        return;
    QString phone, fax, license;
    int category = -1;
    const int id = run(this, -1, QStringLiteral("New Family Doctor"), QStringLiteral("DR"), QStringList(), phone, fax,
                       license, category);
    if (id <= 0)
        return;
    CallFunc(KalmoraNewClientDialogLocal::Contact, QStringLiteral("AddDoctorContact"), {id, license, category});
    LoadFamilyDoctors();
    cbxFamilyDoctor->ChangeValue(QString::number(id));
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
    if (FFilling)
        return;
    const int country = TKalmoraIntakeDialogParts::BoxValue(cbxCountry);
    edtPostalCode->SetDisplayFormat(PostalCodeFormat(country));
    cbxRegion->SetItems(VarToLines(GetCountryRegions(country)));
}

void TKalmoraNewClientDialogForm::cbxApptColorsListItemChange()
{
    quint32 color = ResolveColorRef(TKalmoraIntakeDialogParts::ChosenColor(cbxApptColors)) & 0xFFFFFF;
    // Black means no colour of its own.
    if (color == 0)
        color = 0xFFFFFF;
    QPalette p = cbxApptColors->palette();
    p.setColor(QPalette::Base, ColorToQColor(TColor(color)));
    p.setColor(QPalette::Text, ContrastTextColor(color) ? Qt::white : Qt::black);
    cbxApptColors->setPalette(p);
}

void TKalmoraNewClientDialogForm::edtReferralSourceButtonClick()
{
    int id = FReferralSourceTag;
    QString type = FReferralType, name, phone, fax;
    if (TKalmoraIntakeDialogParts::RunReferralDialog(this, OnReferralSourceDialog, id, type, name, phone, fax)) {
        FReferralType = type;
        edtReferralSource->SetAsValue(name);
        FReferralSourceTag = id;
    }
    if (edtReferralSource->isVisible())
        edtReferralSource->setFocus();
}

void TKalmoraNewClientDialogForm::edtHomeEmailButtonClick(TKButtonEdit *AEdit)
{
    const QString address = AEdit ? AEdit->AsValue().trimmed() : QString();
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + address));
}
