/*
 * Creates a first or further incident for a client, and holds the layout, colour, phone and
 * referral helpers that intake dialogs share. Execute fills the lists, binds an empty
 * INCIDENT_DETAIL row to dsIncident, runs the form and on OK has SaveIncident number the row,
 * preset it and send it. In between, dsIncident collects the edits, and its Modified state decides
 * whether OK is enabled. The family doctor, incident physician and referral handlers call one
 * another to keep the three "same as" boxes in step; FUpdating holds them off while code, not the
 * user, changes the controls.
 */
#include "Records/KalmoraNewIncidentDialog.h"
#include "Records/KalmoraRecordsParts.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "DisplayScale.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Graphics/OrbelUtils.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "KalmoraGlobals.Colors.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraReferralSourceDialog.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraNewIncidentDialogLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Phone = QStringLiteral("Phone:");
const QString Fax = QStringLiteral("Fax:");

} // namespace KalmoraNewIncidentDialogLocal

// ---- shared parts ------------------------------------------------------------------------

QList<QVBoxLayout *> TKalmoraIntakeDialogParts::AddColumns(QVBoxLayout *ARoot, int ACount)
{
    // The row takes the spare height of the root, and the equal stretch factors share its width
    // evenly among the columns.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 6, 12, 6);
    ARoot->addLayout(row, 1);
    QList<QVBoxLayout *> columns;
    for (int i = 0; i < ACount; ++i) {
        columns << new QVBoxLayout;
        row->addLayout(columns.back(), 1);
    }
    return columns;
}

// Starts a new group box and makes it the target of the calls that follow. Add and Wide write to
// Grid at Row, so a group has to be started before either is used.
void TKalmoraIntakeGroups::Group(QVBoxLayout *AColumn, const char *ACaption)
{
    auto *g = new QGroupBox(QString::fromLatin1(ACaption), Form);
    AColumn->addWidget(g);
    Grid = new QGridLayout(g);
    Box = g;
    Row = 0;
}

QLabel *TKalmoraIntakeGroups::Add(const char *ACaption, QWidget *AControl)
{
    auto *label = new QLabel(QString::fromLatin1(ACaption), Box);
    Grid->addWidget(label, Row, 0);
    // Row moves on only here, after the label has been placed, so that the caption and its control
    // share a row.
    Grid->addWidget(AControl, Row++, 1);
    return label;
}

// Leaves the caption column empty, which lines the control up with the captioned ones above it.
void TKalmoraIntakeGroups::Wide(QWidget *AControl)
{
    Grid->addWidget(AControl, Row++, 1);
}

// Only makes the check box inside the current Box. The caller still has to place it, through Wide
// or in a layout of its own.
TKCheckBox *TKalmoraIntakeGroups::Check(TKDataSource *ASource, const char *AName, const char *AField, const char *ACaption)
{
    return KalmoraRecordsParts::Check(Box, ASource, AName, AField, ACaption);
}

QLabel *TKalmoraIntakeGroups::Label(const char *AName, const char *AText)
{
    return Named(new QLabel(QString::fromLatin1(AText), Box), AName);
}

// Loads the colour list as "description=ID" lines, with the colour itself in the line's object
// slot. A row "Blue" with ID 7 becomes "Blue=7". If the query gives no dataset, the list stays
// empty.
void TKalmoraIntakeDialogParts::FillAppointmentColors(TKalmoraDialogForm *AForm, TKComboBox *ABox)
{
    ABox->Items()->Clear();
    std::unique_ptr<TDataSet> ds(AForm->OpenQuery(KalmoraNewIncidentDialogLocal::Lookup, QStringLiteral("APPOINTMENT_COLOR"),
                                                  {}, {}));
    if (!ds)
        return;
    // The object slot carries an integer cast to a pointer. It must never be dereferenced or
    // freed; ChosenColor casts it back.
    for (ds->First(); !ds->Eof(); ds->Next())
        ABox->Items()->AddObject(ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=')
                                     + ds->FieldByName(QStringLiteral("ID"))->AsString(),
                                 reinterpret_cast<void *>(qintptr(ds->FieldByName(QStringLiteral("COLOR"))->AsInteger())));
}

void TKalmoraIntakeDialogParts::DrawColors(TKalmoraDialogForm *AForm, TKComboBox *ABox)
{
    // Both handlers keep plain pointers to the form and the box, so the form has to live as long
    // as the box can still draw. The scale factor is read on each call, not stored, so a later
    // change of scale is picked up.
    ABox->OnDrawListItem = [AForm, ABox](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect, int &,
                                         bool &Handled) {
        DrawColorListItem(*ABox->Items(), Canvas, ARect, 0, float(AForm->ScaleFactor()), Selected, Index);
        Handled = true;
    };
    ABox->OnMeasureDropdownWidth = [AForm](QObject *, int, int, int &AWidth) {
        AWidth += ScaleByFactor(16, float(AForm->ScaleFactor()));
    };
}

quint32 TKalmoraIntakeDialogParts::ChosenColor(const TKComboBox *ABox)
{
    // An index outside the list, such as -1 for no choice, gives colour 0. A caller cannot tell
    // that from an entry whose colour really is 0.
    const int i = ABox->ItemIndex();
    if (i < 0 || i >= ABox->Items()->Count())
        return 0;
    return quint32(reinterpret_cast<qintptr>(ABox->Items()->Objects(i)));
}

void TKalmoraIntakeDialogParts::ShowContactPhoneFax(TKalmoraDialogForm *AForm, int AContactID, QLabel *APhone, QLabel *AFax)
{
    using namespace KalmoraNewIncidentDialogLocal;
    // The bare captions go in first, so each early return below leaves clean labels instead of the
    // numbers of the contact shown before. Callers pass -1 on purpose to blank them.
    APhone->setText(Phone);
    AFax->setText(Fax);
    if (AContactID <= 0)
        return;
    std::unique_ptr<TDataSet> ds(AForm->OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")},
                                                  {AContactID}));
    if (!ds || ds->IsEmpty())
        return;
    ds->First();
    // Each field is looked up separately, so a row without one of them still shows the other
    // number.
    if (TField *f = ds->FindField(QStringLiteral("WORK_PHONE")))
        APhone->setText(Phone + QLatin1Char(' ') + FormatPhone(f->AsString()));
    if (TField *f = ds->FindField(QStringLiteral("FAX")))
        AFax->setText(Fax + QLatin1Char(' ') + FormatPhone(f->AsString()));
}

bool TKalmoraIntakeDialogParts::RunReferralDialog(TKalmoraDialogForm *AForm, const TReferralDialog &AReplacement,
                                                  int &ContactID, QString &ContactType, QString &ContactName,
                                                  QString &WorkPhone, QString &Fax)
{
    // A replacement takes over the whole run, with the same in and out arguments, and the real
    // dialog is then not created.
    if (AReplacement)
        return AReplacement(ContactID, ContactType, ContactName, WorkPhone, Fax);
    TKalmoraReferralSourceDialogForm dialog(AForm, AForm);
    return dialog.Execute(ContactID, ContactType, ContactName, WorkPhone, Fax);
}

int TKalmoraIntakeDialogParts::BoxValue(const TKComboBox *ABox)
{
    // Gives the chosen ID as a number, or -1 when the value is empty or not numeric: "12" gives
    // 12, "abc" gives -1. A stored 0 comes back as 0, so callers that need a real record test for
    // more than 0.
    const QString v = TKCustomComboBox::ValuePart(ABox->AsValue());
    bool ok = false;
    const int id = v.toInt(&ok);
    return v.isEmpty() || !ok ? -1 : id;
}

// ---- the dialog ---------------------------------------------------------------------------

TKalmoraNewIncidentDialogForm::TKalmoraNewIncidentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    using namespace KalmoraNewIncidentDialogLocal;
    setObjectName(QStringLiteral("KalmoraNewIncidentDialogForm"));
    setWindowTitle(QStringLiteral("New Incident"));
    dsIncident = new TKDataSource(this);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("New Incident"));

    // dsIncident has to exist before this point, because the groups bind each control to it by
    // field name. BindControls comes after the builders and the button row, since it attaches
    // handlers to the controls they make.
    const QList<QVBoxLayout *> columns = TKalmoraIntakeDialogParts::AddColumns(root, 2);
    TKalmoraIntakeGroups groups{this, dsIncident};
    BuildDetailsColumn(groups, columns[0]);
    BuildReferralColumn(groups, columns[1]);
    BuildInvoicingRow(groups, root);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 6, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(760, 480);
    BindControls();
    // A virtual call made in a constructor runs this class's version, so an override in a derived
    // class would not be reached from here.
    KFormCreate();
}

// The incident, administrative and physician details.
void TKalmoraNewIncidentDialogForm::BuildDetailsColumn(TKalmoraIntakeGroups &AGroups,
                                                       QVBoxLayout *AColumn)
{
    AGroups.Group(AColumn, "Incident Details");
    // Each control is created, stored in its member and bound to its field in one expression. The
    // hidden number still uses up row 0 of the grid, so Description goes to row 1.
    QLabel *numberLabel = AGroups.Add(" Incident Number", AGroups.Bound(edtIncidentNumber = new TKTextEdit(AGroups.Box), "edtIncidentNumber", "INCIDENT_NUMBER"));
    edtIncidentNumber->SetMaxLength(32);
    // The number is the server's; the boxes below take its place.
    numberLabel->hide();
    edtIncidentNumber->hide();
    AGroups.Add(" Description", AGroups.Bound(edtDescription = new TKTextEdit(AGroups.Box), "edtDescription", "DESCRIPTION"));
    edtDescription->SetMaxLength(128);
    AGroups.Add(" Primary Provider", AGroups.Bound(cbxPrimaryProvider = new TKComboBox(AGroups.Box), "cbxPrimaryProvider", "PRIMARY_PROVIDERID"));
    AGroups.Add(" Cause of Injury", AGroups.Bound(cbxCauseOfInjury = new TKComboBox(AGroups.Box), "cbxCauseOfInjury", "CAUSE_OF_LOST"));

    AGroups.Group(AColumn, "Administrative Details");
    AGroups.Add(" Division", AGroups.Bound(cbxDivision = new TKComboBox(AGroups.Box), "cbxDivision", "DIVISION_ID"));
    AGroups.Add(" Appointment Color",
                AGroups.Bound(cbxAppointmentColor = new TKComboBox(AGroups.Box), "cbxAppointmentColor", "APPOINTMENTCOLOR_ID"));
    shpAppointmentColor = new QWidget(AGroups.Box);
    shpAppointmentColor->setObjectName(QStringLiteral("shpAppointmentColor"));
    shpAppointmentColor->setFixedSize(22, 22);
    shpAppointmentColor->setAutoFillBackground(true);
    // Add has already moved Row on, so the swatch goes one row back to stand beside the colour
    // box. With Division in row 0 and the colour in row 1, Row is 2 here and the swatch lands in
    // row 1, column 2.
    AGroups.Grid->addWidget(shpAppointmentColor, AGroups.Row - 1, 2);
    TKalmoraIntakeDialogParts::DrawColors(this, cbxAppointmentColor);

    AGroups.Group(AColumn, "Physician Details");
    AGroups.Add(" Incident Physician", AGroups.Bound(cbxIncidentDoctor = new TKComboBox(AGroups.Box), "cbxIncidentDoctor", "INCIDENT_DOCTORID"));
    cbxIncidentDoctor->SetDropdownWidth(400);
    AGroups.Wide(lblDoctorPhone = AGroups.Label("lblDoctorPhone"));
    AGroups.Wide(lblDoctorFax = AGroups.Label("lblDoctorFax"));
    AGroups.Wide(chkSameAsFamilyDoctor = AGroups.Check("chkSameAsFamilyDoctor", "SAME_AS_FAMILYDOCTOR", "Same as Family Physician"));
    AColumn->addStretch();
}

// The referral and location details.
void TKalmoraNewIncidentDialogForm::BuildReferralColumn(TKalmoraIntakeGroups &AGroups,
                                                        QVBoxLayout *AColumn)
{
    AGroups.Group(AColumn, "Referral Details");
    // Unlike the other controls here, this box is not bound to a field: it shows a name, while the
    // incident stores an ID. SetReferral passes that ID to dsIncident by hand.
    edtReferralSource = new TKButtonEdit(AGroups.Box);
    edtReferralSource->setObjectName(QStringLiteral("edtReferralSource"));
    AGroups.Add(" Referral Source", edtReferralSource);
    AGroups.Wide(lblReferralPhone = AGroups.Label("lblReferralPhone"));
    AGroups.Wide(lblReferralFax = AGroups.Label("lblReferralFax"));
    AGroups.Add(" Referral Date", AGroups.Bound(edtReferralDate = new TKCalendarEdit(AGroups.Box), "edtReferralDate", "REFERRAL_DATE"));
    AGroups.Wide(chkReferralSameAsDoctor =
                     AGroups.Check("chkReferralSameAsDoctor", "REFERRAL_SAME_AS_DOCTOR", "Same as Family Physician"));
    AGroups.Wide(chkSameAsIncidentPhysician =
                     AGroups.Check("chkSameAsIncidentPhysician", "REFERRAL_SAME_AS_INCIDENTDOCTOR", "Same as Incident Physician"));

    AGroups.Group(AColumn, "Locaton Details");
    AGroups.Add(" Billing Location", AGroups.Bound(cbxBillingLocation = new TKComboBox(AGroups.Box), "cbxBillingLocation", "BILLINGLOCATION_ID"));
    AGroups.Add(" Service Location", AGroups.Bound(cbxServiceLocation = new TKComboBox(AGroups.Box), "cbxServiceLocation", "SERVICELOCATION_ID"));
    AColumn->addStretch();
}

// The statement and invoicing choices below the groups.
void TKalmoraNewIncidentDialogForm::BuildInvoicingRow(TKalmoraIntakeGroups &AGroups,
                                                      QVBoxLayout *ARoot)
{
    auto *below = new QHBoxLayout;
    below->setContentsMargins(12, 0, 12, 0);
    // Check makes its control inside Box, which still points to the last group. These controls sit
    // below the groups, so the dialog itself becomes their parent.
    AGroups.Box = this;
    chkDoNotProduceStatement =
        AGroups.Check("chkDoNotProduceStatement", "DO_NOT_PRODUCE_STATEMENT", "Don't produce statement");
    cbxDoNotInvoice = AGroups.Bound(new TKComboBox(this), "cbxDoNotInvoice", "DO_NOT_INVOICE");
    // Each entry is "caption=value", so the user reads "Auto invoice" while the value behind it is
    // A.
    cbxDoNotInvoice->SetItems(QStringList{QStringLiteral("Invoice as normal=N"), QStringLiteral("Don't invoice=Y"),
                                          QStringLiteral("Auto invoice=A")});
    below->addWidget(chkDoNotProduceStatement);
    KalmoraAddCaptioned(below, QStringLiteral(" Invoicing"), cbxDoNotInvoice);
    below->addStretch();
    ARoot->addLayout(below);
}

void TKalmoraNewIncidentDialogForm::BindControls()
{
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    dsIncident->OnChange = [this](QObject *) { btnOK->setEnabled(dsIncident->Modified()); };
    cbxDivision->OnListItemChange = [this](QObject *, const QString &) { cbxDivisionListItemChange(); };
    cbxIncidentDoctor->OnListItemChange = [this](QObject *, const QString &) { cbxIncidentDoctorListItemChange(); };
    // This handler does not look at FUpdating, so the swatch also follows changes made while
    // Execute fills the form.
    cbxAppointmentColor->OnListItemChange = [this](QObject *, const QString &) {
        QPalette p = shpAppointmentColor->palette();
        p.setColor(QPalette::Window, ColorToQColor(TColor(TKalmoraIntakeDialogParts::ChosenColor(cbxAppointmentColor))));
        shpAppointmentColor->setPalette(p);
    };
    chkSameAsFamilyDoctor->OnClick = [this](QObject *) { chkSameAsFamilyDoctorChange(); };
    chkReferralSameAsDoctor->OnClick = [this](QObject *) { chkReferralSameAsDoctorChange(); };
    chkSameAsIncidentPhysician->OnClick = [this](QObject *) { chkSameAsIncidentPhysicianChange(); };
    edtReferralSource->OnButtonClick = [this](QObject *) { edtReferralSourceButtonClick(); };
    edtReferralSource->OnChange = [this](QObject *) { edtReferralSourceChange(); };
    // Only the dialog and the "same as" boxes fill the referral.
    edtReferralSource->OnKeyPress = [](QObject *, QChar &AKey) { AKey = QChar(); };
    // Backspace and Delete clear the whole referral rather than one character, because the name
    // stands for a single chosen contact. Setting the key to 0 keeps the box from handling it as
    // well.
    edtReferralSource->OnKeyDown = [this](QObject *, int &AKey, Qt::KeyboardModifiers) {
        if (AKey == Qt::Key_Backspace || AKey == Qt::Key_Delete) {
            AKey = 0;
            // The pending ID has to go before ClearReferralSource runs, since that ends by setting
            // OK from what dsIncident still holds as modified.
            dsIncident->RemoveChange(QStringLiteral("REFERRALSOURCE_ID"));
            ClearReferralSource();
        } else if (AKey == Qt::Key_Escape) {
            AKey = 0;
        }
    };
}

TKalmoraNewIncidentDialogForm::~TKalmoraNewIncidentDialogForm()
{
    // The dataset member is destroyed after this body but before the QObject base deletes its
    // children, so dsIncident must let go of it here.
    dsIncident->SetDataSet(nullptr);
}

void TKalmoraNewIncidentDialogForm::KFormCreate()
{
    TKalmoraDialogForm::KFormCreate();
    if (!dsIncident)
        return;
    // Default values are optional: without the resources, or without a list for INCIDENT,
    // dsIncident keeps the state it had.
    if (KalmoraCustomResources)
        if (TStringList *defaults = KalmoraCustomResources->GetDBDefaultValues(QStringLiteral("INCIDENT")))
            dsIncident->SetDefaultValues(*defaults);
}

// Stays long: fills every list the dialog offers before it shows.
int TKalmoraNewIncidentDialogForm::Execute(const QString &ClientName, int ClientID, int LocationID, int ProviderID)
{
    using namespace KalmoraNewIncidentDialogLocal;
    // Stays -1 unless the form ends with mrOk and SaveIncident supplies a number.
    int result = -1;
    FClientID = ClientID;
    FLocationID = LocationID;
    FProviderID = ProviderID;
    const QString title = QStringLiteral("New Incident for %1").arg(ClientName);
    setWindowTitle(title);
    lblTitle->setText(title);
    ClearReferralSource();
    TKalmoraUser *user = LoginUser();
    // The login location replaces a missing one only in the field, which SaveIncident uses. The
    // presets below work with the caller's LocationID. With LocationID 0, login location 3 and no
    // billing location of the user's own, both boxes stay unset, but the row is saved with 3 as
    // the starting value for each.
    if (FLocationID < 1 && user)
        FLocationID = user->LoginLocationID();

    // Keeps the division, doctor and "same as" handlers quiet while the lists and the bound row go
    // in. Otherwise filling the form could fetch phone numbers or change a referral the user never
    // touched.
    FUpdating = true;
    const int billing = user && user->BillingLocationID() > 0 ? user->BillingLocationID() : LocationID;
    FillLists(user);
    PresetLocations(billing, LocationID);
    ShowContactPhoneFax(-1, lblDoctorPhone, lblDoctorFax);
    ShowContactPhoneFax(-1, lblReferralPhone, lblReferralFax);
    TKalmoraIntakeDialogParts::FillAppointmentColors(this, cbxAppointmentColor);
    btnOK->setEnabled(false);

    LoadFamilyDoctor(ClientID);
    // ID -1 asks for a row that does not exist, which yields an empty dataset with the right
    // fields for SaveIncident to append to.
    FIncident.reset(OpenQuery(Contact, QStringLiteral("INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}, {-1}));
    dsIncident->SetDataSet(FIncident.get());
    // Binding pushed the empty row into the boxes; the presets are no change.
    PresetLocations(billing, LocationID);
    FUpdating = false;
    // The OnChange of dsIncident is not held back by FUpdating, so OK is switched off once more
    // after the filling. From here on, a change by the user turns it on.
    btnOK->setEnabled(false);

    const int modal = OnShowModal ? OnShowModal(this) : ShowModal();
    if (modal == mrOk && FIncident)
        result = SaveIncident(ClientID, ProviderID, user);
    // Detach first, then free: in the other order dsIncident would for a moment point to a deleted
    // dataset.
    dsIncident->SetDataSet(nullptr);
    FIncident.reset();
    return modal == mrOk ? result : -1;
}

void TKalmoraNewIncidentDialogForm::FillLists(TKalmoraUser *AUser)
{
    using namespace KalmoraNewIncidentDialogLocal;
    // Without a logged-in user the provider list is requested for user -1.
    const int userID = AUser ? AUser->ID() : -1;
    if (KalmoraGlobalResources)
        cbxCauseOfInjury->SetItems(KalmoraGlobalResources->CauseOfInjury());
    else
        cbxCauseOfInjury->SetItems(QStringList{QStringLiteral("Auto=A"), QStringLiteral("Work Related=W"),
                                               QStringLiteral("Other=X")});
    cbxPrimaryProvider->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {userID})));
    const auto lines = [this](const char *AFunc, const QVariantList &Args) {
        return VarToLines(CallFunc(Lookup, QString::fromLatin1(AFunc), Args));
    };
    cbxBillingLocation->SetItems(lines("UserLocations", {-1}));
    cbxServiceLocation->SetItems(lines("UserLocations", {KalmoraScreens::ClientRecord}));
    cbxIncidentDoctor->SetItems(lines("Doctors", {}));
    cbxDivision->SetItems(lines("Description", {QStringLiteral("DIVISION"), -1}));
}

void TKalmoraNewIncidentDialogForm::PresetLocations(int ABilling, int ALocationID)
{
    // An ID of 0 or less means there is nothing to preset, and the box keeps what it has. Execute
    // calls this twice, as binding the empty row in between wipes the first presets.
    if (ABilling > 0)
        cbxBillingLocation->SetAsInteger(ABilling);
    if (ALocationID > 0)
        cbxServiceLocation->SetAsInteger(ALocationID);
}

// The client's family doctor, for the same-as-family-physician boxes.
void TKalmoraNewIncidentDialogForm::LoadFamilyDoctor(int AClientID)
{
    using namespace KalmoraNewIncidentDialogLocal;
    // Reset first, so a client that cannot be read, or one without a family doctor, does not
    // inherit the doctor of an earlier run. An ID of -1 means none, and the handlers test for more
    // than 0.
    FFamilyDoctorID = -1;
    FFamilyDoctorName.clear();
    std::unique_ptr<TDataSet> client(OpenQuery(Contact, QStringLiteral("CLIENT_DETAIL"), {QStringLiteral("ClientID")},
                                               {AClientID}));
    if (client && !client->IsEmpty()) {
        client->First();
        if (TField *f = client->FindField(QStringLiteral("FAMILY_DOCTORID")))
            FFamilyDoctorID = f->IsNull() ? -1 : f->AsInteger();
        if (TField *f = client->FindField(QStringLiteral("FAMILYDOCTOR")))
            FFamilyDoctorName = f->AsString();
    }
}

// Appends the incident under a new number with the caller's locations and sends it; answers the number.
int TKalmoraNewIncidentDialogForm::SaveIncident(int AClientID, int AProviderID, TKalmoraUser *AUser)
{
    using namespace KalmoraNewIncidentDialogLocal;
    // The ID is drawn from the sequence before the row is filled, so it can be stored in the row
    // and also returned to the caller.
    const int result = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                               {QStringLiteral("SEQ_INCIDENT"), 1}));
    TDataSet *ds = FIncident.get();
    dsIncident->Append();
    ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(result);
    ds->FieldByName(QStringLiteral("CLIENT_ID"))->SetAsInteger(AClientID);
    // The caller's provider is not preset for a user whose view type is "S" and who has a provider
    // ID. For that user the field is left to the default values and the box.
    const bool selfView = AUser && AUser->ViewType() == QLatin1String("S") && AUser->ProviderID() > 0;
    if (AProviderID > 0 && !selfView)
        ds->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->SetAsInteger(AProviderID);
    ds->FieldByName(QStringLiteral("BILLINGLOCATION_ID"))
        ->SetAsInteger(AUser && AUser->BillingLocationID() > 0 ? AUser->BillingLocationID() : FLocationID);
    // The service location falls back step by step: the location settled in Execute, then the
    // user's service location, then the login location. With FLocationID 0, service location 0 and
    // login location 4, the row gets 4.
    int service = FLocationID;
    if (service < 1 && AUser)
        service = AUser->ServiceLocationID() >= 1 ? AUser->ServiceLocationID() : AUser->LoginLocationID();
    ds->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->SetAsInteger(service);
    if (AUser)
        ds->FieldByName(QStringLiteral("USER_ID"))->SetAsInteger(AUser->ID());
    ds->FieldByName(QStringLiteral("CREATE_STAMP"))->SetAsDateTime(QDateTime::currentDateTime());
    ds->Post();
    // The edits collected from the controls are applied after the presets above, so the order
    // decides which of the two the row ends up with. Applying them can leave the row in edit
    // state, hence the second Post before it is sent.
    dsIncident->ApplyChanges();
    if (ds->State() != dsBrowse)
        ds->Post();
    ApplyChange(Contact, QStringLiteral("INCIDENT_DETAIL"), ds);
    return result;
}

void TKalmoraNewIncidentDialogForm::Hint(QWidget *AControl, const QString &AMessage)
{
    // OnHint takes the place of the real hint. With neither a handler nor the resources, the
    // message is dropped.
    if (OnHint)
        OnHint(AControl, AMessage);
    else if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, QString(), AMessage);
}

void TKalmoraNewIncidentDialogForm::btnOKClick()
{
    // What is required comes from the global settings; without them the form closes unchecked. The
    // tests stop at the first gap, so the user gets one hint at a time, at the control that needs
    // filling.
    TKalmoraGlobalSettings *settings = GlobalSettings();
    if (settings && settings->DivisionRequired() && TKalmoraIntakeDialogParts::BoxValue(cbxDivision) <= 0) {
        Hint(cbxDivision, QStringLiteral("Division is required."));
        return;
    }
    if (settings && settings->ReferralSourceRequired() && edtReferralSource->AsValue().trimmed().isEmpty()) {
        Hint(edtReferralSource, QStringLiteral("Referral source is required."));
        return;
    }
    if (settings && settings->ReferralDateRequired() && !edtReferralDate->AsDate().isValid()) {
        Hint(edtReferralDate, QStringLiteral("Referral date is required."));
        return;
    }
    SetModalResult(mrOk);
}

// A division with a billing location of its own fixes that box. If division 4 answers location 9,
// the box shows 9 and is locked. With no division, or an answer of 0 or less, the box is unlocked
// again and keeps the value it had.
void TKalmoraNewIncidentDialogForm::cbxDivisionListItemChange()
{
    if (FUpdating)
        return;
    const int division = TKalmoraIntakeDialogParts::BoxValue(cbxDivision);
    int location = -1;
    if (division > 0)
        location = VarToInt(CallFunc(KalmoraNewIncidentDialogLocal::Lookup, QStringLiteral("DivisionBillingLocation"),
                                     {division}));
    if (location > 0)
        cbxBillingLocation->ChangeValue(QString::number(location));
    cbxBillingLocation->setEnabled(location <= 0);
}

void TKalmoraNewIncidentDialogForm::ShowContactPhoneFax(int AContactID, QLabel *APhone, QLabel *AFax)
{
    TKalmoraIntakeDialogParts::ShowContactPhoneFax(this, AContactID, APhone, AFax);
}

void TKalmoraNewIncidentDialogForm::cbxIncidentDoctorListItemChange()
{
    if (FUpdating)
        return;
    const int doctor = TKalmoraIntakeDialogParts::BoxValue(cbxIncidentDoctor);
    ShowContactPhoneFax(doctor, lblDoctorPhone, lblDoctorFax);
    // Picking another doctor contradicts the tick, so it is cleared. That cannot empty the doctor
    // box, because chkSameAsFamilyDoctorChange returns at once when the box is not checked.
    if (FFamilyDoctorID > 0 && FFamilyDoctorID != doctor && chkSameAsFamilyDoctor->Checked())
        chkSameAsFamilyDoctor->SetChecked(false);
    // The referral is tied to the incident physician, so it has to move too. The handler is called
    // directly because the tick itself has not changed. With family doctor 5 and a new choice of
    // 8, the referral becomes 8.
    if (chkSameAsIncidentPhysician->Checked())
        chkSameAsIncidentPhysicianChange();
}

void TKalmoraNewIncidentDialogForm::chkSameAsFamilyDoctorChange()
{
    // Clearing the tick changes nothing: the doctor taken over earlier stays in the box.
    if (FUpdating || !chkSameAsFamilyDoctor->Checked())
        return;
    // Without a known family doctor the box is emptied. The handler is then called directly, so
    // that the phone, the fax and a linked referral follow the new value.
    cbxIncidentDoctor->ChangeValue(FFamilyDoctorID > 0 ? QString::number(FFamilyDoctorID) : QString());
    cbxIncidentDoctorListItemChange();
}

void TKalmoraNewIncidentDialogForm::SetReferral(int AContactID, const QString &AName)
{
    // Records the ID as a pending change, or withdraws it when there is no contact, so that no 0
    // or -1 is stored as a referral source.
    if (AContactID > 0)
        dsIncident->SetChange(QStringLiteral("REFERRALSOURCE_ID"), QString::number(AContactID), true);
    else
        dsIncident->RemoveChange(QStringLiteral("REFERRALSOURCE_ID"));
    // The tag has to be set before the name, since edtReferralSourceChange looks up the phone and
    // fax by the tag.
    FReferralSourceTag = AContactID;
    edtReferralSource->SetAsValue(AName);
    edtReferralSourceChange();
    btnOK->setEnabled(dsIncident->Modified());
}

void TKalmoraNewIncidentDialogForm::chkReferralSameAsDoctorChange()
{
    if (FUpdating || !chkReferralSameAsDoctor->Checked())
        return;
    FReferralType = QStringLiteral("DR");
    SetReferral(FFamilyDoctorID, FFamilyDoctorID > 0 ? FFamilyDoctorName : QString());
    // Both referral ticks may stay on while they mean the same contact. If the family doctor is 5
    // and the incident physician 8, the other tick is cleared, with FUpdating set so that its
    // handler does not run.
    if (FFamilyDoctorID != TKalmoraIntakeDialogParts::BoxValue(cbxIncidentDoctor) && chkSameAsIncidentPhysician->Checked()) {
        FUpdating = true;
        chkSameAsIncidentPhysician->SetChecked(false);
        FUpdating = false;
    }
}

void TKalmoraNewIncidentDialogForm::chkSameAsIncidentPhysicianChange()
{
    if (FUpdating || !chkSameAsIncidentPhysician->Checked())
        return;
    // The mirror of chkReferralSameAsDoctorChange, with the physician chosen in the box as the
    // source. Without a choice the ID is -1, and SetReferral then withdraws the referral and
    // blanks the name.
    const int doctor = TKalmoraIntakeDialogParts::BoxValue(cbxIncidentDoctor);
    FReferralType = QStringLiteral("DR");
    SetReferral(doctor, doctor > 0 ? cbxIncidentDoctor->AsText() : QString());
    if (FFamilyDoctorID > 0 && FFamilyDoctorID != doctor && chkReferralSameAsDoctor->Checked()) {
        FUpdating = true;
        chkReferralSameAsDoctor->SetChecked(false);
        FUpdating = false;
    }
}

void TKalmoraNewIncidentDialogForm::edtReferralSourceButtonClick()
{
    // The dialog works on local copies that start with the current contact and type, so a cancel
    // leaves the referral as it is.
    int id = FReferralSourceTag;
    QString type = FReferralType, name, phone, fax;
    const bool ok = TKalmoraIntakeDialogParts::RunReferralDialog(this, OnReferralSourceDialog, id, type, name, phone, fax);
    if (ok) {
        FReferralType = type;
        SetReferral(id, name);
        // These lines must follow SetReferral, which rewrites both labels from the contact record.
        // The numbers returned by the dialog are the ones that remain.
        lblReferralPhone->setText(KalmoraNewIncidentDialogLocal::Phone + QLatin1Char(' ') + FormatPhone(phone));
        lblReferralFax->setText(KalmoraNewIncidentDialogLocal::Fax + QLatin1Char(' ') + FormatPhone(fax));
        // Ticks that no longer match the chosen contact are cleared. With family doctor 5,
        // physician 8 and contact 8 chosen, only the family doctor tick goes.
        FUpdating = true;
        if (FFamilyDoctorID > 0 && FFamilyDoctorID != id)
            chkReferralSameAsDoctor->SetChecked(false);
        if (TKalmoraIntakeDialogParts::BoxValue(cbxIncidentDoctor) != id)
            chkSameAsIncidentPhysician->SetChecked(false);
        FUpdating = false;
    }
    if (edtReferralSource->isVisible())
        edtReferralSource->setFocus();
}

void TKalmoraNewIncidentDialogForm::edtReferralSourceChange()
{
    // Looks up by the tag, not by the text in the box, so the tag has to be current before this
    // runs.
    ShowContactPhoneFax(FReferralSourceTag, lblReferralPhone, lblReferralFax);
}

void TKalmoraNewIncidentDialogForm::ClearReferralSource()
{
    edtReferralSource->SetAsValue(QString());
    FReferralSourceTag = -1;
    FReferralType = QStringLiteral("XX");
    ShowContactPhoneFax(-1, lblReferralPhone, lblReferralFax);
    // Execute calls this before a dataset is bound, and OK is then left alone. Later, the referral
    // that was cleared may have been the only change, so OK is set again from what remains.
    if (btnOK && dsIncident->DataSet())
        btnOK->setEnabled(dsIncident->Modified());
}
