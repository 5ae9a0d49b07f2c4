/*
 * Edits one provider: contact and detail fields, pictures, and three grids with billing numbers,
 * compensation and timesheet status. The constructor gives the base record form its names, builds
 * the pages, lets the base set itself up and adds the actions last. Fields are bound to the
 * contact or the detail data set, while a grid is queried when its page is in front. An edit marks
 * its data set as changed by name, and applying sends what is marked. Work that needs a provider
 * ID, such as attaching a picture, copying rates or calling an outside service, saves first and
 * then goes on with the ID.
 */
#include "KalmoraProviderDetailModule.h"

#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraPictureFile.h"
#include "Records/KalmoraRecordsParts.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"

#include "Calendar/OrbelCalendars.h"
#include "Currency.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "Finally.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Images/OrbelDBImage.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "Kalmora3rdPartyClients.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraScannerFactory.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraProviderDetailModuleLocal {

// The set names tie loading and saving together: a grid is filled under one in ShowGridRows and
// its edits are marked under the same one in MarkChanged. Use these constants in both places,
// since a differing string would mark another set.
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ContactSet = QStringLiteral("Provider.Contact");
const QString DetailSet = QStringLiteral("Provider.Detail");
const QString BillingNoSet = QStringLiteral("Provider.PayorBillingNo");
const QString CompensationSet = QStringLiteral("Provider.ProviderCompensation");
const QString TimesheetSet = QStringLiteral("Provider.TimeSheet");
// BasisFields and BasisCaptions run in parallel: index 1 is BY_VISIT with the caption Visit. A new
// basis needs an entry at the same place in both, and the loop bound of 6 in BuildCompensationPage
// raised with them.
const char *const BasisFields[] = {"BY_HOURLY", "BY_VISIT", "BY_QUANTITY", "BY_FIXEDRATE", "BY_UNIT", "BY_PERCENTAGE"};
const char *const BasisCaptions[] = {"Hourly", "Visit", "Quantity", "Fixed Rate", "Unit", "Percentage"};
constexpr int ProviderRecord = KalmoraScreens::ProviderDetail;
// The compensation grid is opened for editing by this right, not by the provider record's own edit
// right that the other two grids use.
constexpr int CompensationRight = KalmoraActionRights::ProviderCompensation;
constexpr int PhysiotecRight = KalmoraActionRights::HomeExerciseSetup;


using KalmoraRecordsParts::Bound;

using KalmoraRecordsParts::Check;

// Shows a message through the shared resources. Without them the message is dropped and the caller
// simply carries on, so a caller must not count on the user having seen it.
void Show(TMsgDlgType AType, const QString &ATitle, const QString &AInstruction, const QString &AContent = QString())
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, AContent);
}

} // namespace KalmoraProviderDetailModuleLocal

// ---------------------------------------------------------------- copy options

TKalmoraCompensationCopyOptionDialogForm::TKalmoraCompensationCopyOptionDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setWindowTitle(QStringLiteral("Compensation copy options"));
    auto *root = NewDialogStripColumn(this);
    rbAll = new QRadioButton(QStringLiteral("Copy to all"), this);
    rbProducts = new QRadioButton(QStringLiteral("Copy to products only"), this);
    rbNonProducts = new QRadioButton(QStringLiteral("Copy to non-products only"), this);
    // One button is checked from the start, so Option has a definite answer even when the user
    // presses OK at once: 0, copy to all.
    rbAll->setChecked(true);
    for (QRadioButton *b : {rbAll, rbProducts, rbNonProducts})
        root->addWidget(b);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    // Enter accepts the dialog.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    root->addLayout(buttons);
    // Both buttons just set the modal result; Execute reads it after ShowModal returns and asks
    // for the option then.
    connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

// Gives 1 for products, 2 for non-products and 0 for all. The number goes unchanged to the
// CopyCompensation operation, so the values are part of that call.
int TKalmoraCompensationCopyOptionDialogForm::Option() const
{
    return rbProducts->isChecked() ? 1 : rbNonProducts->isChecked() ? 2 : 0;
}

// Cancelling gives -1, because 0 is already a real choice. Callers have to test for below 0, not
// for 0.
int TKalmoraCompensationCopyOptionDialogForm::Execute()
{
    return ShowModal() == mrOk ? Option() : -1;
}

// ---------------------------------------------------------------- form

QStringList TKalmoraProviderDetailModuleForm::RefQualifiers()
{
    // Each entry is a caption, an equals sign and the code, the same form as the holiday pay list
    // further down, whose chosen value is compared with P. Keep equals signs out of the captions
    // so that the code can still be told apart.
    return {QStringLiteral("State License Number=0B"),
            QStringLiteral("Blue Cross Provider Number (4010A1 only)=1A"),
            QStringLiteral("Blue Shield Provider Number (4010A1 only)=1B"),
            QStringLiteral("Medicare Provider Number (4010A1 only)=1C"),
            QStringLiteral("Medicaid Provider Number (4010A1 only)=1D"),
            QStringLiteral("Provider UPIN Number=1G"),
            QStringLiteral("CHAMPUS Identification Number (4010A1 only)=1H"),
            QStringLiteral("Facility ID Number (4010A1 only)=1J"),
            QStringLiteral("Preferred Provider Organization Number (4010A1 only)=B3"),
            QStringLiteral("Health Maintenance Organization Code Number (4010A1 only)=BQ"),
            QStringLiteral("Employer's Identification Number (4010A1 only)=EI"),
            QStringLiteral("Clinic Number (4010A1 only)=FH"),
            QStringLiteral("Provider Commercial Number=G2"),
            QStringLiteral("Provider Site Number (4010A1 only)=G5"),
            QStringLiteral("Location Number=LU"),
            QStringLiteral("Social Security Number (4010A1 only)=SY"),
            QStringLiteral("Unique Supplier Identification Number (4010A1 only)=U3"),
            QStringLiteral("State Industrial Accident Provider Number (4010A1 only)=X5")};
}

// Turns a stored rate into cell text: 15 gets a percent sign behind it when the row is paid by
// percentage and a dollar sign in front otherwise, with the digits as Currency writes them.
QString TKalmoraProviderDetailModuleForm::RateText(const QString &ARate, bool APercentage)
{
    Currency rate;
    // A blank or unreadable rate leaves the cell empty, so no sign stands there without an amount.
    if (ARate.trimmed().isEmpty() || !Currency::TryParse(ARate, rate))
        return QString();
    return APercentage ? rate.ToString() + QLatin1Char('%') : QLatin1Char('$') + rate.ToString();
}

// Decides whether an edit really altered a compensation value; CompensationEdited uses the answer
// to choose whether to put the signed-in user on the row. Rates are compared as amounts, other
// fields as exact text.
bool TKalmoraProviderDetailModuleForm::CompensationChanged(const QString &AField, const QString &AOld, const QString &ANew)
{
    if (AField == QLatin1String("RATE")) {
        // 10 and 10.00 are one amount.
        Currency oldRate, newRate;
        // Both sides are parsed before either result is looked at, since comparing as amounts
        // needs two valid numbers.
        const bool oldOk = Currency::TryParse(AOld, oldRate), newOk = Currency::TryParse(ANew, newRate);
        if (oldOk && newOk)
            return !(oldRate == newRate);
        // Reached when at least one side is not a number. Going from empty to 10 counts as a
        // change, while a few blanks in place of an empty text do not.
        return AOld.trimmed() != ANew.trimmed();
    }
    return AOld != ANew;
}

// The order matters: the pages create the SSN label, the SSN edit and the timesheet page that the
// settings block below changes, so that block has to stay after the builders.
TKalmoraProviderDetailModuleForm::TKalmoraProviderDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactRecordForm(AOwner, AParent)
{
    using namespace KalmoraProviderDetailModuleLocal;
    setObjectName(QStringLiteral("KalmoraProviderDetailModuleForm"));
    setWindowTitle(QStringLiteral("Provider"));
    // The same type code is passed again in FNavigationArgs below; the two belong together.
    FContactType = QStringLiteral("PR");
    FIDContext = QStringLiteral("ProviderID");
    FContactSetName = ContactSet;
    FDetailSetName = DetailSet;
    FDetailFunc = QStringLiteral("PROVIDER_DETAIL");
    FDetailParam = QStringLiteral("ProviderID");
    FListModuleName = QStringLiteral("M_2_7");
    FNewCaption = QStringLiteral("New Provider");
    FArchiveTag = QStringLiteral("TBL_PROVIDER");
    FDeleteQuestion = QStringLiteral("Are you sure you want to delete this provider?");
    FRecordModuleID = ProviderRecord;
    FNavigationFunc = QStringLiteral("Contact");
    FNavigationArgs = {QStringLiteral("PR")};

    BuildProviderPage();
    BuildWebInformationPage();
    BuildBillingNoPage();
    BuildCompensationPage();
    BuildTimesheetPage();
    BuildInsigPage();
    // Hands over two callbacks: the first empties the search boxes of the billing and compensation
    // pages, the second loads the grid of the page in front.
    HookRecordPages(
        [this] {
            edtSearchPayor->clear();
            edtSearchCode->clear();
        },
        [this] { LoadPageGrid(); });

    InitContactRecord();
    // The practice's settings can rename the SSN field and give its format. With no caption set,
    // the label from BuildProviderPage stays. Without settings the timesheet page is hidden, just
    // as when timesheets are switched off.
    if (GlobalSettings()) {
        if (!GlobalSettings()->SSNCaption().isEmpty())
            FSSNLabel->SetCaption(QLatin1Char(' ') + GlobalSettings()->SSNCaption());
        edtSSN->SetDisplayFormat(GlobalSettings()->SSNFormat());
        tshTimesheet->SetTabVisible(GlobalSettings()->TimeSheetEnabled());
    } else {
        tshTimesheet->SetTabVisible(false);
    }

    BuildActions();
}

// The first page: name, address, phones and e-mail; billing and other
// particulars; the photo and the signature.
void TKalmoraProviderDetailModuleForm::BuildProviderPage()
{
    using namespace KalmoraProviderDetailModuleLocal;
    tshGeneral->SetCaption(QStringLiteral("Provider"));
    QWidget *p = tshGeneral;
    // Rows appear in the order they are added, and NextColumn moves on to the next column. Moving
    // a line here therefore moves its field on the screen.
    TKalmoraRecordPageGrid g(p);
    g.Group(QStringLiteral("Name"));
    AddFirstNameRows(g, p);
    AddLastNameRows(g, p);
    // The licensing name stands among the contact's name rows but is kept in the detail set. The
    // data source given to Bound decides which set an edit lands in, so check it when moving or
    // copying a row.
    g.Add(QStringLiteral(" Licensing Name"),
          edtLicensingName = Bound<TKTextEdit>(p, dsDetail, "edtLicensingName", "LICENSING_NAME"));
    g.Group(QStringLiteral("Address"));
    AddAddressRows(g, p);
    g.Add(QStringLiteral(" Zone"), cbxZone = Bound<TKComboBox>(p, dsContact, "cbxZone", "ZONE_ID"));
    g.Group(QStringLiteral("Phone Numbers"));
    g.Add(QStringLiteral(" Home Phone"), edtHomePhone = Bound<TKPhoneEdit>(p, dsContact, "edtHomePhone", "HOME_PHONE"));
    g.Add(QStringLiteral(" Work Phone"), edtWorkPhone = Bound<TKPhoneEdit>(p, dsContact, "edtWorkPhone", "WORK_PHONE"));
    g.Add(QStringLiteral(" Other Phone"), edtOtherPhone = Bound<TKPhoneEdit>(p, dsContact, "edtOtherPhone", "OTHER_PHONE"));
    g.Group(QStringLiteral("Email"));
    g.Add(QStringLiteral(" Home Email"), edtHomeEmail = EmailEdit(p, dsContact, "edtHomeEmail", "HOME_EMAIL"));
    g.Add(QStringLiteral(" Work Email"), edtWorkEmail = EmailEdit(p, dsContact, "edtWorkEmail", "WORK_EMAIL"));
    g.NextColumn();
    g.Group(QStringLiteral("Billing"));
    // The label is kept because RecordLoaded writes its caption again with each loaded record.
    lblLicense = g.Add(QStringLiteral(" NPI #"), edtLicense = Bound<TKTextEdit>(p, dsDetail, "edtLicense", "LICENSE"));
    g.Add(QStringLiteral(" Secondary License#"),
          edtSecondaryLicense = Bound<TKTextEdit>(p, dsDetail, "edtSecondaryLicense", "SECONDARY_LICENSE"));
    g.Add(QStringLiteral(" Employee #"), edtEmployeeNo = Bound<TKTextEdit>(p, dsDetail, "edtEmployeeNo", "EMPLOYEE_NO"));
    g.Add(QStringLiteral(" Taxonomy Code"),
          edtTaxonomyCode = Bound<TKTextEdit>(p, dsDetail, "edtTaxonomyCode", "TAXONOMY_CODE"));
    g.Add(QStringLiteral(" Provider Type"),
          cbxProviderType = Bound<TKComboBox>(p, dsDetail, "cbxProviderType", "PROVIDERTYPE_ID"));
    g.Add(QStringLiteral(" Office Code"),
          cbxServiceLocation = Bound<TKComboBox>(p, dsDetail, "cbxServiceLocation", "SERVICELOCATION_ID"));
    g.Add(QStringLiteral(" Supervising Provider"),
          cbxSupervisingProvider = Bound<TKComboBox>(p, dsDetail, "cbxSupervisingProvider", "SUPERVISING_PROVIDERID"));
    // The four modifier boxes share one row, so they sit in a widget of their own that the page
    // grid takes as a single field.
    auto *modifiers = new QWidget(p);
    auto *modifierRow = new QHBoxLayout(modifiers);
    modifierRow->setContentsMargins(0, 0, 0, 0);
    const char *const modifierFields[] = {"MODIFIER1", "MODIFIER2", "MODIFIER3", "MODIFIER4"};
    for (int i = 0; i < 4; ++i) {
        cbxModifiers[i] = Bound<TKComboBox>(modifiers, dsDetail, modifierFields[i], modifierFields[i]);
        // Names count from 1 like the fields: index 0 is cbxModifier1 on MODIFIER1, index 3 is
        // cbxModifier4 on MODIFIER4.
        cbxModifiers[i]->setObjectName(QStringLiteral("cbxModifier%1").arg(i + 1));
        modifierRow->addWidget(cbxModifiers[i]);
    }
    g.Add(QStringLiteral(" Modifiers"), modifiers);
    g.AddBelow(chkCanNotBill = Check(p, dsDetail, "chkCanNotBill", "CAN_NOT_BILL", "Can not bill using this provider"));
    g.Group(QStringLiteral("Other"));
    g.Add(QStringLiteral(" Birthdate"), edtBirthDate = Bound<TKCalendarEdit>(p, dsDetail, "edtBirthDate", "BIRTH_DATE"));
    g.Add(QStringLiteral(" Start Date"), edtStartDate = Bound<TKCalendarEdit>(p, dsDetail, "edtStartDate", "START_DATE"));
    // Label and edit are both kept, as the constructor replaces the caption and sets the display
    // format from the settings.
    FSSNLabel = g.Add(QStringLiteral(" SSN"), edtSSN = Bound<TKTextEdit>(p, dsDetail, "edtSSN", "SSN"));
    g.Add(QStringLiteral(" Patient Virtual Link"),
          edtVirtualTreatmentLink = Bound<TKTextEdit>(p, dsDetail, "edtVirtualTreatmentLink", "VIRTUAL_TREATMENT_LINK"));
    g.Add(QStringLiteral(" Provider Virtual Link"),
          edtProviderVirtualLink = Bound<TKTextEdit>(p, dsDetail, "edtProviderVirtualLink", "PROVIDER_VIRTUAL_LINK"));
    g.AddBelow(chkAIEnabled = Check(p, dsDetail, "chkAIEnabled", "AI_ENABLED", "AI Enabled"));
    g.AddBelow(chkOwnProviderType = Check(p, dsDetail, "chkOwnProviderType", "WAITINGLIST_OWN_PROVIDERTYPE",
                                          "Only show own provider type in waiting list"));
    // The flag is shown for information and cannot be changed on this page. SetReadOnly repeats
    // this, because switching the whole form to editable could otherwise open it.
    chkAIEnabled->SetReadOnly(true);
    g.NextColumn();
    BuildPictures(g);
    g.Finish();
    // The phone edits are gathered once they exist; the loop below then refreshes the warnings
    // whenever the user leaves one of them.
    PhoneEdits = {edtHomePhone, edtWorkPhone, edtOtherPhone};
    BindWarnings();
    for (TKCustomEdit *e : PhoneEdits)
        e->OnExit = [this](QObject *) { UpdateWarnings(); };

    // Has to come after BuildPictures, which creates the actions that get their handlers here.
    BindPictureActions();
}

// Lays out the photo and the signature with their buttons. The actions are just created here;
// BindPictureActions gives them their conditions and handlers.
void TKalmoraProviderDetailModuleForm::BuildPictures(TKalmoraRecordPageGrid &g)
{
    using namespace KalmoraProviderDetailModuleLocal;
    QWidget *p = tshGeneral;
    g.Group(QStringLiteral("Pictures"));
    // The pictures have a data source of their own, which is empty until DetailOpened hands it the
    // detail set. Both images read from it, while StorePicture writes through dsDetail to the same
    // set.
    dsImages = new TDataSource(this);
    imgPhoto = RecordPicture(p, dsImages, "imgPhoto", "PHOTO", "No Photo", QSize(150, 150));
    imgSignature = RecordPicture(p, dsImages, "imgSignature", "SIGNATURE", "", QSize(150, 150));
    actImages = new TCustomActionList(this);
    actLoadPhoto = actImages->Add(QStringLiteral("actLoadPhoto"), QStringLiteral("Load provider photo"));
    actClearPhoto = actImages->Add(QStringLiteral("actClearPhoto"), QStringLiteral("Clear provider photo"));
    actScanPhoto = actImages->Add(QStringLiteral("actScanPhoto"), QStringLiteral("Scan provider picture"));
    actLoadSignature = actImages->Add(QStringLiteral("actLoadSignature"), QStringLiteral("Load signature image"));
    actClearSignature = actImages->Add(QStringLiteral("actClearSignature"), QStringLiteral("Clear Signature image"));
    g.AddBelow(imgPhoto);
    g.AddBelow(ActionButtonBox(p, {actLoadPhoto, actScanPhoto, actClearPhoto}));
    g.AddBelow(imgSignature);
    g.AddBelow(ActionButtonBox(p, {actLoadSignature, actClearSignature}));
}

// Gives the picture actions their behaviour: OnUpdate decides whether a button can be pressed and
// OnExecute does the work through LoadPhotoFile, LoadSignatureFile, ScanPhoto or ClearPicture.
void TKalmoraProviderDetailModuleForm::BindPictureActions()
{
    using namespace KalmoraProviderDetailModuleLocal;
    // The right to add is enough as well as the right to edit, since a picture can be attached to
    // a provider who is just being created.
    const auto editRight = [this] {
        return Granted(ProviderRecord, KALMORA_PERMISSION_ADD) || Granted(ProviderRecord, KALMORA_PERMISSION_EDIT);
    };
    // Loading and scanning are also open for a provider not yet saved, because these paths go
    // through SaveIfNew before they store the picture.
    for (TCustomAction *a : {actLoadPhoto, actScanPhoto, actLoadSignature})
        a->OnUpdate = [this, editRight](TCustomAction *A) { A->SetEnabled(PendingOrSaved() && editRight()); };
    // Clearing needs a saved provider and a picture to clear; with an empty PHOTO field the button
    // stays grey.
    actClearPhoto->OnUpdate = [this, editRight](TCustomAction *A) {
        A->SetEnabled(RecordID() > 0 && !VarToStr(dsDetail->ValueByName(QStringLiteral("PHOTO"))).isEmpty() && editRight());
    };
    actClearSignature->OnUpdate = [this, editRight](TCustomAction *A) {
        A->SetEnabled(RecordID() > 0 && !VarToStr(dsDetail->ValueByName(QStringLiteral("SIGNATURE"))).isEmpty()
                      && editRight());
    };
    // OnChoosePicture, when set, answers in place of the file dialog and is told whether a photo
    // is wanted. The dialog gets a list of image types for the photo and an empty filter for the
    // signature.
    const auto choose = [this](bool APhoto) {
        if (OnChoosePicture)
            return OnChoosePicture(APhoto);
        return KalmoraChoosePictureFile(this, APhoto ? QStringLiteral("Image files (*.jpeg *.jpg *.bmp *.ico *.png)")
                                                     : QString());
    };
    actLoadPhoto->OnExecute = [this, choose](TCustomAction *) {
        const QString file = choose(true);
        // An empty name means nothing was chosen. The file is also checked for existence, because
        // the name may come from the callback and not from a dialog.
        if (!file.isEmpty() && QFile::exists(file))
            LoadPhotoFile(file);
    };
    actLoadSignature->OnExecute = [this, choose](TCustomAction *) {
        const QString file = choose(false);
        if (!file.isEmpty() && QFile::exists(file))
            LoadSignatureFile(file);
    };
    actScanPhoto->OnExecute = [this](TCustomAction *) { ScanPhoto(); };
    actClearPhoto->OnExecute = [this](TCustomAction *) { ClearPicture(QStringLiteral("PHOTO")); };
    actClearSignature->OnExecute = [this](TCustomAction *) { ClearPicture(QStringLiteral("SIGNATURE")); };

}

// The biography is a plain field of the detail set, so it loads and saves with the detail and has
// no branch in LoadPageGrid.
void TKalmoraProviderDetailModuleForm::BuildWebInformationPage()
{
    using namespace KalmoraProviderDetailModuleLocal;
    tshWebInformation = AddDetailPage("tshWebInformation", QStringLiteral("Web Information"));
    TKalmoraRecordPageGrid w(tshWebInformation);
    w.Add(QStringLiteral(" Biography"),
          edtWebInformation = Bound<TKMemo>(tshWebInformation, dsDetail, "edtWebInformation", "WEB_INFORMATION"));
    edtWebInformation->setMinimumSize(480, 240);
    w.Finish();

}

// Builds the grid with the provider's numbers per payor. The rows are not fetched here but by
// LoadBillingNumbers, once the page is in front.
void TKalmoraProviderDetailModuleForm::BuildBillingNoPage()
{
    using namespace KalmoraProviderDetailModuleLocal;
    tshBillingNo = AddDetailPage("tshBillingNo", QStringLiteral("Billing #'s"));
    grdBillingNo = AddPayorNumbersGrid(tshBillingNo, QStringLiteral("<b>Billing # info per payor</b>"), edtSearchPayor,
                                       dsBillingNo);
    // Payor name and city just tell which payor a row belongs to and are created with false as the
    // last argument; the columns to be filled in get true.
    AddGridColumn<TKDBTextColumn>(grdBillingNo, "colPayorName", "PAYOR_NAME", QStringLiteral("Payor Name"), false);
    AddGridColumn<TKDBTextColumn>(grdBillingNo, "colPayorCity", "CITY", QStringLiteral("Payor City"), false);
    AddGridColumn<TKDBCheckBoxColumn>(grdBillingNo, "colAuthorized", "AUTHORIZED", QStringLiteral("Authorized"), true);
    AddGridColumn<TKDBCheckBoxColumn>(grdBillingNo, "colExclude2420A", "EXCLUDE_LOOP_2420A",
                                      QStringLiteral("Exclude\nLoop 2420A"), true);
    colRefQualifier = AddGridColumn<TKDBComboBoxColumn>(grdBillingNo, "colRefQualifier", "REF_QUALIFIER",
                                                        QStringLiteral("Qualifier (REF01)"), true);
    colRefQualifier->Items = RefQualifiers();
    AddGridColumn<TKDBTextColumn>(grdBillingNo, "colRefID", "REF_ID", QStringLiteral("ID (REF02)"), true);
    AddGridColumn<TKDBCheckBoxColumn>(grdBillingNo, "colRefForceSend", "REF_FORCESEND", QStringLiteral("Force Send"), true);
    AddGridColumn<TKDBTextColumn>(grdBillingNo, "colBillingNo", "BILLING_NO", QStringLiteral("HCFA 24J (upper)"), true);
    AddGridColumn<TKDBTextColumn>(grdBillingNo, "colBillingNo2", "BILLING_NO2", QStringLiteral("HCFA 24J (lower)"), true);
    AddGridColumn<TKDBCheckBoxColumn>(grdBillingNo, "colNM109ForceSend", "LOOP2310B_NM109_FORCESEND",
                                      QStringLiteral("Force Send"), true);
    AddGridColumn<TKDBTextColumn>(grdBillingNo, "colQualifier", "QUALIFIER", QStringLiteral("HCFA 24I"), true);
    AddGridColumn<TKDBTextColumn>(grdBillingNo, "colGroupNo", "GROUP_NO", QStringLiteral("HCFA Box 33b"), true);
    // Counting from 0, column 2 is colAuthorized, so payor name and city are left out and edits in
    // the columns from there on mark the billing set. LoadBillingNumbers passes the same 2. Put a
    // new fixed column next to those two and raise both numbers.
    MarkChangedOnEdit(ColumnsFrom(grdBillingNo, 2), BillingNoSet);

}

// Builds the list of rates per fee code. Six check boxes give the basis of the rate and act like
// radio buttons within a row: BasisTicked clears the others when one is ticked.
void TKalmoraProviderDetailModuleForm::BuildCompensationPage()
{
    using namespace KalmoraProviderDetailModuleLocal;
    tshCompensation = AddDetailPage("tshCompensation", QStringLiteral("Compensation"));
    auto *page = new QVBoxLayout(tshCompensation);
    page->addWidget(new QLabel(QStringLiteral("<b>Compensation per fee code</b>"), tshCompensation));
    auto *top = new QHBoxLayout;
    edtSearchCode = SearchEdit(tshCompensation, "edtSearchCode", QStringLiteral("Fee Code"), 200);
    btnCopyCompensation = new QPushButton(QStringLiteral("Copy"), tshCompensation);
    btnCopyCompensation->setObjectName(QStringLiteral("btnCopyCompensation"));
    top->addWidget(edtSearchCode);
    top->addStretch();
    top->addWidget(btnCopyCompensation);
    page->addLayout(top);
    grdCompensation = AddPageGrid(tshCompensation, page, "grdCompensation", dsCompensation);
    AddGridColumn<TKDBTextColumn>(grdCompensation, "colFeeCode", "CODE", QStringLiteral("Fee Code"), false);
    AddGridColumn<TKDBTextColumn>(grdCompensation, "colFeeDescription", "DESCRIPTION", QStringLiteral("Fee Description"),
                                  false);
    for (int i = 0; i < 6; ++i) {
        // The field name doubles as the column's name, so a basis column can be found by either.
        auto *c = AddGridColumn<TKDBCheckBoxColumn>(grdCompensation, BasisFields[i], BasisFields[i],
                                                    QString::fromLatin1(BasisCaptions[i]), true);
        const QString field = QString::fromLatin1(BasisFields[i]);
        // The field name is captured by value, since the handler runs long after this loop has
        // ended.
        c->OnEditExit = [this, field](TKCustomColumn *, int, const QString &AOld, const QString &ANew, bool AAccept) {
            // An edit the user gave up changes nothing, so it must neither clear the other bases
            // nor mark the set.
            if (!AAccept)
                return;
            // Just ticking clears the other boxes. Taking a tick away leaves them alone, so a row
            // can end up with no basis.
            if (ANew == QLatin1String("Y"))
                BasisTicked(field);
            CompensationEdited(field, AOld, ANew);
        };
    }
    colRate = AddGridColumn<TKDBNumberColumn>(grdCompensation, "colRate", "RATE", QStringLiteral("Rate"), true);
    colRate->Precision = 2;
    // The sign is worked out from the row being drawn, not from the current one. It follows
    // BY_PERCENTAGE: ticking Percentage turns the dollar sign into a percent sign with the rate
    // itself unchanged.
    colRate->OnDisplayText = [this](QObject *, int ARow, QString &AText) {
        AText = RateText(grdCompensation->FieldByName(QStringLiteral("RATE"), ARow),
                         grdCompensation->FieldByName(QStringLiteral("BY_PERCENTAGE"), ARow) == QLatin1String("Y"));
    };
    // The column is kept because LoadLookups fills its list of ledger accounts later.
    colLedgerAccount = AddGridColumn<TKDBComboBoxColumn>(grdCompensation, "colLedgerAccount", "LEDGERACCOUNT_ID",
                                                         QStringLiteral("Expense GL"), true);
    AddGridColumn<TKDBCheckBoxColumn>(grdCompensation, "colBillingSheet", "BILLING_SHEET",
                                      QStringLiteral("Billing sheet"), true);
    // These three columns get the plain edit handler, without the clearing of other boxes. They
    // are looked up by field name, so their position in the grid does not matter.
    for (const char *field : {"RATE", "LEDGERACCOUNT_ID", "BILLING_SHEET"}) {
        TKCustomColumn *c = nullptr;
        for (int i = 0; i < grdCompensation->Columns()->Count(); ++i)
            if (auto *d = qobject_cast<TKDBCustomColumn *>(grdCompensation->Columns()->GetItem(i));
                d && d->FieldName() == QLatin1String(field))
                c = d;
        // A field without a column is passed over. After renaming a field in this list or in the
        // grid, its edits would silently stop being marked.
        if (!c)
            continue;
        const QString name = QString::fromLatin1(field);
        c->OnEditExit = [this, name](TKCustomColumn *, int, const QString &AOld, const QString &ANew, bool AAccept) {
            if (AAccept)
                CompensationEdited(name, AOld, ANew);
        };
    }
    // Text typed into the search box is looked up in the CODE column, the fee code shown first in
    // the grid.
    LocateOnSearch(edtSearchCode, grdCompensation, QStringLiteral("CODE"));
    connect(btnCopyCompensation, &QPushButton::clicked, this, [this] { CopyCompensation(); });

}

// Builds the holiday pay fields with the timesheet list below them. The fields belong to the
// detail set; the list has a set of its own, filled by LoadTimesheetStatuses.
void TKalmoraProviderDetailModuleForm::BuildTimesheetPage()
{
    using namespace KalmoraProviderDetailModuleLocal;
    tshTimesheet = AddDetailPage("tshTimesheet", QStringLiteral("Timesheet"));
    auto *page = new QVBoxLayout(tshTimesheet);
    // The page stacks its parts from top to bottom, so the field rows get a widget of their own to
    // stand above the grid.
    auto *fields = new QWidget(tshTimesheet);
    TKalmoraRecordPageGrid t(fields);
    t.Group(QStringLiteral("Holiday Pay"));
    t.Add(QStringLiteral(" Base on"), cbxHolidayPay = Bound<TKComboBox>(fields, dsDetail, "cbxHolidayPay", "HOLIDAY_PAY"));
    // The codes behind the equals signs are what the field holds. P is the one that opens the two
    // hour fields; RecordLoaded and HolidayPayChanged both compare with it.
    cbxHolidayPay->SetItems(QStringList{QStringLiteral("Full Time=F"), QStringLiteral("Part Time=P"),
                                        QStringLiteral("Not Applicable=X")});
    t.Add(QStringLiteral(" Hours worked"),
          edtWorkedHours = Bound<TKSpinEdit>(fields, dsDetail, "edtWorkedHours", "WORKED_HOURS"));
    t.Add(QStringLiteral(" Out of Possible Hours"),
          edtOutOfPossibleHours = Bound<TKSpinEdit>(fields, dsDetail, "edtOutOfPossibleHours", "OUTOFPOSSIBLE_HOURS"));
    // Hours can be set from 0 to 9999 in both boxes.
    for (TKSpinEdit *e : {edtWorkedHours, edtOutOfPossibleHours}) {
        e->SetMin(0);
        e->SetMax(9999);
    }
    t.Add(QStringLiteral(" Default Posting Client"),
          cbxDefaultPostingClient =
              Bound<TKComboBox>(fields, dsDetail, "cbxDefaultPostingClient", "DEFAULT_TIMESHEET_CLIENTID"));
    t.Finish();
    page->addWidget(fields);
    page->addWidget(new QLabel(QStringLiteral("<b>Time sheet</b>"), tshTimesheet));
    grdTimesheet = AddPageGrid(tshTimesheet, page, "grdTimesheet", dsTimesheet);
    AddGridColumn<TKDBTextColumn>(grdTimesheet, "colTimesheetStatus", "DESCRIPTION", QStringLiteral("Status"), false);
    auto *paid = AddGridColumn<TKDBComboBoxColumn>(grdTimesheet, "colPaid", "STATUS", QStringLiteral("Paid/Unpaid"), true);
    paid->Items = {QStringLiteral("Paid=P"), QStringLiteral("Unpaid=U")};
    // Just the paid column can be edited, so it alone marks the timesheet set.
    MarkChangedOnEdit({paid}, TimesheetSet);
    // HolidayPayChanged touches both hour boxes, so it is connected after they have been created.
    cbxHolidayPay->OnChange = [this](QObject *) { HolidayPayChanged(); };

}

// Builds the page with the provider's Insig account. The e-mail and password typed here are what
// AuthorizeInsig exchanges for the API token, which is a field of the detail set like them.
void TKalmoraProviderDetailModuleForm::BuildInsigPage()
{
    using namespace KalmoraProviderDetailModuleLocal;
    tshInsig = AddDetailPage("tshInsig", QStringLiteral("Insig Teletherapy"));
    TKalmoraRecordPageGrid t(tshInsig);
    t.Group(QStringLiteral("Insig Teletherapy"));
    t.Add(QStringLiteral(" Email"), edtInsigUserName = Bound<TKTextEdit>(tshInsig, dsDetail, "edtInsigUserName", "INSIG_USERNAME"));
    t.Add(QStringLiteral(" Password"),
          edtInsigPassword = Bound<TKTextEdit>(tshInsig, dsDetail, "edtInsigPassword", "INSIG_PASSWORD"));
    // The password starts out masked; a null character in its place means plain text, which is how
    // the Show button tells the two states apart.
    edtInsigPassword->SetPasswordChar(QLatin1Char('*'));
    btnShowPassword = new QPushButton(QStringLiteral("Show"), tshInsig);
    btnShowPassword->setObjectName(QStringLiteral("btnShowPassword"));
    t.AddBelow(btnShowPassword);
    t.Add(QStringLiteral(" API Token"),
          edtInsigApiToken = Bound<TKTextEdit>(tshInsig, dsDetail, "edtInsigApiToken", "INSIG_APITOKEN"));
    btnAuthorize = new QPushButton(QStringLiteral("Authorize"), tshInsig);
    btnAuthorize->setObjectName(QStringLiteral("btnAuthorize"));
    t.AddBelow(btnAuthorize);
    auto *notice = new QLabel(QStringLiteral("The provider must sign up with Insig first, then be authorized here "
                                             "before appointments are sent to Insig."),
                              tshInsig);
    notice->setWordWrap(true);
    t.AddBelow(notice);
    t.Finish();
    connect(btnShowPassword, &QPushButton::clicked, this, [this] {
        // The state is read before it is changed. The button then names the next step: after
        // showing the password it says Hide, after masking it Show.
        const bool hidden = !edtInsigPassword->PasswordChar().isNull();
        edtInsigPassword->SetPasswordChar(hidden ? QChar() : QLatin1Char('*'));
        btnShowPassword->setText(hidden ? QStringLiteral("Hide") : QStringLiteral("Show"));
    });
    connect(btnAuthorize, &QPushButton::clicked, this, [this] { AuthorizeInsig(); });

}

// Fills the action list. A row holds the member to set, the object name, the caption, the test for
// the right and the handler; rows with a dash for a caption are separators.
void TKalmoraProviderDetailModuleForm::BuildActions()
{
    using namespace KalmoraProviderDetailModuleLocal;
    // Returns a test and not a result, so the right is looked up when the test is called and not
    // while the menu is being built.
    const auto granted = [this](int AModuleID, int APermission) -> std::function<bool()> {
        return [=, this] { return Granted(AModuleID, APermission); };
    };
    // The Wibbi rows carry no test for a right. Registering, activating and deactivating are shown
    // or hidden in KCustomModuleFormViewActivate instead, where the login location and its
    // configuration are known.
    AddActionRows(actPublics, {
        {&actNewProvider, "actNewProvider", "New provider", nullptr, -1, granted(ProviderRecord, KALMORA_PERMISSION_ADD),
         [this] { NewRecord(); }},
        {nullptr, "actSep1", "-", nullptr, -1, nullptr, nullptr},
        {&actPrintLabel, "actPrintLabel", "Print provider label(s)", nullptr, -1,
         RecordGranted(KalmoraScreens::ProviderLabelsReport, KALMORA_PERMISSION_ACCESS), SavedThen([this] { PrintContactLabel(RecordID(), -1); })},
        {&actShowProviderList, "actShowProviderList", "Show all providers", nullptr, -1,
         granted(KalmoraScreens::Providers, KALMORA_PERMISSION_ACCESS), [this] { ShowAll(); }},
        {nullptr, "actSep2", "-", nullptr, -1, nullptr, nullptr},
        {&actProviderContactLogs, "actProviderContactLogs", "Provider contact logs", nullptr, -1,
         RecordGranted(KalmoraScreens::ContactLogs, KALMORA_PERMISSION_ACCESS), SavedThen([this] { OpenContactLogs(RecordID()); })},
        {&actDocuments, "actDocuments", "Provider Documents", nullptr, -1, RecordGranted(KalmoraScreens::ProviderActivityByDocument, KALMORA_PERMISSION_ACCESS),
         SavedThen([this] { LaunchGranted(KalmoraScreens::ProviderActivityByDocument, {QStringLiteral("ContactID")}, {RecordID()}); })},
        {nullptr, "actSep3", "-", nullptr, -1, nullptr, nullptr},
        {&actPhysiotecRegisterProvider, "actPhysiotecRegisterProvider", "Register/Update Wibbi provider", nullptr, -1,
         nullptr, [this] { RegisterPhysiotecProvider(); }, QKeySequence(), false},
        {&actPhysiotecProviderInfo, "actPhysiotecProviderInfo", "Show Wibbi provider info", nullptr, -1, nullptr, nullptr,
         QKeySequence(), false},
        {&actPhysiotecActivateProvider, "actPhysiotecActivateProvider", "Activate Wibbi provider", nullptr, -1, nullptr,
         [this] { ActivatePhysiotecProvider(true); }, QKeySequence(), false},
        {&actDeactivatePhysiotecProvider, "actDeactivatePhysiotecProvider", "Deactivate Wibbi provider", nullptr, -1,
         nullptr, [this] { ActivatePhysiotecProvider(false); }, QKeySequence(), false},
        {nullptr, "actSep4", "-", nullptr, -1, nullptr, nullptr},
        {&actWiredClient, "actWiredClient", "Send to The Ziraz Avuvev", nullptr, -1,
         RecordGranted(KalmoraActionRights::MessagingServiceRegistration, KALMORA_PERMISSION_ACCESS), [this] { SendToWiredClient(); }},
        {&actMessaging, "actMessaging", "Send Messages", nullptr, -1, granted(KalmoraActionRights::SendMessages, KALMORA_PERMISSION_ACCESS),
         [this] { SendMessages(); }},
        {nullptr, "actSep5", "-", nullptr, -1, nullptr, nullptr},
        {&actDeleteProvider, "actDeleteProvider", "Delete current provider", nullptr, -1,
         RecordGranted(ProviderRecord, KALMORA_PERMISSION_DELETE), [this] { DeleteRecord(); }},
    }, TKalmoraActionHint::Caption);
}

// Joins last and first name with a comma; with a last name alone, no comma is added.
QString TKalmoraProviderDetailModuleForm::DisplayName() const
{
    const QString last = Field(dsContact, "LAST_NAME"), first = Field(dsContact, "FIRST_NAME");
    QString name = last;
    if (!first.isEmpty())
        name += QStringLiteral(", ") + first;
    // With both names empty, a provider without an ID reads as the new-provider caption and a
    // saved one as No Name in angle brackets.
    if (last.isEmpty() && first.isEmpty())
        name = RecordID() < 1 ? FNewCaption : QStringLiteral("<No Name>");
    return name;
}

// Fills the lists that do not depend on the provider shown. The service locations do depend on him
// and are asked for in DetailOpened.
void TKalmoraProviderDetailModuleForm::LoadLookups()
{
    using namespace KalmoraProviderDetailModuleLocal;
    TKalmoraContactRecordForm::LoadLookups();
    colLedgerAccount->Items = VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("LEDGERACCOUNT"), -1}));
    cbxProviderType->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("ProviderTypes"))));
    cbxSupervisingProvider->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1})));
    // The modifier codes are fetched once and shared by the four boxes, which saves three calls.
    const QStringList modifiers = VarToLines(CallFunc(Lookup, QStringLiteral("ModifierCodes")));
    for (TKComboBox *c : cbxModifiers)
        c->SetItems(modifiers);
    // The list of clients serves the timesheet page alone, so it is not requested while that page
    // is hidden.
    if (GlobalSettings() && GlobalSettings()->TimeSheetEnabled())
        cbxDefaultPostingClient->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Contact"), {QStringLiteral("CG")})));
}

// Runs with the freshly opened detail set and brings up to date what hangs on it: the office
// codes, the Authorize button and the source of the pictures.
void TKalmoraProviderDetailModuleForm::DetailOpened(TDataSet *ADetail)
{
    using namespace KalmoraProviderDetailModuleLocal;
    // The location the provider already has is sent along with the request, and -1 for a new
    // provider or an empty detail. That is why this list is fetched again for each opened detail.
    const int current = RecordID() > 0 && ADetail && !ADetail->IsEmpty()
                            ? ADetail->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger()
                            : -1;
    cbxServiceLocation->SetItems(
        VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("SERVICE_LOCATION"), current})));
    // A stored token means the provider was authorized before, so the button offers to do it
    // again.
    const bool token = ADetail && !ADetail->IsEmpty()
                       && !ADetail->FieldByName(QStringLiteral("INSIG_APITOKEN"))->AsString().isEmpty();
    btnAuthorize->setText(token ? QStringLiteral("Reauthorize") : QStringLiteral("Authorize"));
    // From here on the photo and signature show the new record; without this they would stay on
    // the previous set.
    dsImages->SetDataSet(ADetail);
}

// Brings the controls in line with a record that has just been loaded, then fills the grid in
// front.
void TKalmoraProviderDetailModuleForm::RecordLoaded()
{
    lblLicense->SetCaption(QStringLiteral(" NPI #"));
    // The hour boxes are enabled or disabled directly, without HolidayPayChanged, which may clear
    // their values. Loading must leave the stored hours as they are.
    const bool partTime = cbxHolidayPay->AsValue() == QLatin1String("P");
    edtWorkedHours->setEnabled(partTime);
    edtOutOfPossibleHours->setEnabled(partTime);
    RefreshCaption();
    LoadPageGrid();
}

// Queries the grid of the active page and no other, so a record opened on the first page costs no
// grid query. The timesheet branch repeats the settings test that decides whether the page is
// visible.
void TKalmoraProviderDetailModuleForm::LoadPageGrid()
{
    TKCustomPage *page = pgcDetails->ActivePage();
    if (page == tshBillingNo)
        LoadBillingNumbers();
    else if (page == tshCompensation)
        LoadCompensation();
    else if (page == tshTimesheet && GlobalSettings() && GlobalSettings()->TimeSheetEnabled())
        LoadTimesheetStatuses();
}

// Reads the Wibbi login of the current location each time the form is activated and decides from
// it whether the Wibbi actions are shown.
void TKalmoraProviderDetailModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraProviderDetailModuleLocal;
    TKalmoraContactRecordForm::KCustomModuleFormViewActivate(Sender, AModule);
    // The old login is dropped first, so that a location without a configuration cannot go on
    // using the values of the one before.
    FClmID.clear();
    FUserName.clear();
    FPassword.clear();
    if (!Module() || !LoginUser())
        return;
    // The configuration is needed just inside this method, so the data set is owned here and freed
    // on return. The grid queries further down hand theirs to ShowGridRows instead.
    std::unique_ptr<TDataSet> config(OpenQuery(Lookup, QStringLiteral("PHYSIOTEC_CONFIG"), {QStringLiteral("LocationID")},
                                               {LoginUser()->LoginLocationID()}));
    if (config && !config->IsEmpty()) {
        FClmID = config->FieldByName(QStringLiteral("FACILITY_NUMBER"))->AsString();
        FUserName = config->FieldByName(QStringLiteral("USER_NAME"))->AsString();
        FPassword = config->FieldByName(QStringLiteral("PW"))->AsString();
    }
    // The facility number, user name and password must all be there, and the user needs the
    // exercise right at the login location. One empty value hides the three actions.
    const bool shown = !FClmID.isEmpty() && !FUserName.isEmpty() && !FPassword.isEmpty()
                       && Granted(PhysiotecRight, KALMORA_PERMISSION_ACCESS, LoginUser()->LoginLocationID());
    for (TCustomAction *a : {actPhysiotecRegisterProvider, actPhysiotecActivateProvider, actDeactivatePhysiotecProvider})
        a->SetVisible(shown);
}

// The base sets the whole form, so the AI box is locked again afterwards; the order must not be
// turned round.
void TKalmoraProviderDetailModuleForm::SetReadOnly(bool Value)
{
    TKalmoraContactRecordForm::SetReadOnly(Value);
    chkAIEnabled->SetReadOnly(true);
}

// Writes cells still being edited back to their data sets before the base goes on, so that the
// last typed value is part of what is sent.
void TKalmoraProviderDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // An empty name stands for applying everything; with a single set named, the grids are left
    // alone. Grids without a data set, such as those whose page was not opened, are skipped.
    if (ADataSetName.isEmpty())
        for (TKDBGrid *grid : {grdBillingNo, grdCompensation, grdTimesheet})
            if (grid->IsDataSetAvailable())
                grid->ApplyChanges();
    TKalmoraContactRecordForm::BeforeApply(ADataSetName, AAllow);
}

// ---------------------------------------------------------------- grids

void TKalmoraProviderDetailModuleForm::LoadBillingNumbers()
{
    using namespace KalmoraProviderDetailModuleLocal;
    if (!Module())
        return;
    // The rows go to ShowGridRows together with the set name under which later edits are marked.
    TDataSet *rows = OpenQuery(Contact, QStringLiteral("PROVIDER_BILLINGNO"), {QStringLiteral("ProviderID")}, {RecordID()});
    // Read-only unless the provider is saved and the user may edit providers. The 2 matches the
    // two fixed columns, payor name and city.
    ShowGridRows(BillingNoSet, dsBillingNo, grdBillingNo, rows,
                 !(RecordID() >= 1 && Granted(ProviderRecord, KALMORA_PERMISSION_EDIT)), 2);
}

void TKalmoraProviderDetailModuleForm::LoadCompensation()
{
    using namespace KalmoraProviderDetailModuleLocal;
    if (!Module())
        return;
    // The rates are asked for by provider and country.
    TDataSet *rows = OpenQuery(Contact, QStringLiteral("COMPENSATION"),
                               {QStringLiteral("ProviderID"), QStringLiteral("CountryID")}, {RecordID(), BuildCountry()});
    // Here access to the compensation right opens the grid; the right to edit providers is not
    // enough. The 2 covers fee code and description, which stay fixed.
    ShowGridRows(CompensationSet, dsCompensation, grdCompensation, rows,
                 RecordID() <= 0 || !Granted(CompensationRight, KALMORA_PERMISSION_ACCESS), 2);
}

void TKalmoraProviderDetailModuleForm::LoadTimesheetStatuses()
{
    using namespace KalmoraProviderDetailModuleLocal;
    if (!Module())
        return;
    TDataSet *rows =
        OpenQuery(Contact, QStringLiteral("PROVIDER_TIMESHEETSTATUS"), {QStringLiteral("ProviderID")}, {RecordID()});
    // The same condition as for the billing numbers, but with a single fixed column, the status
    // description.
    ShowGridRows(TimesheetSet, dsTimesheet, grdTimesheet, rows,
                 !(RecordID() >= 1 && Granted(ProviderRecord, KALMORA_PERMISSION_EDIT)), 1);
}

// Called when a basis box is ticked, before CompensationEdited stamps the row and marks the set.
void TKalmoraProviderDetailModuleForm::BasisTicked(const QString &AField)
{
    using namespace KalmoraProviderDetailModuleLocal;
    TDataSet *rows = dsCompensation->DataSet();
    if (!rows || rows->IsEmpty())
        return;
    // One basis per row.
    rows->Edit();
    // The whole row is set in one edit: ticking BY_VISIT writes Y there and N to the other five
    // fields, whatever they held before.
    for (const char *field : BasisFields)
        rows->FieldByName(QString::fromLatin1(field))
            ->SetAsString(BoolToYN(AField == QLatin1String(field)));
    rows->Post();
    // The whole grid is repainted, since the other boxes of the row and the sign of its rate may
    // have changed as well.
    grdCompensation->update();
}

// Common end of each accepted edit in the compensation grid: puts the user on the row if the value
// changed, then marks the set for saving.
void TKalmoraProviderDetailModuleForm::CompensationEdited(const QString &AField, const QString &AOld, const QString &ANew)
{
    using namespace KalmoraProviderDetailModuleLocal;
    TDataSet *rows = dsCompensation->DataSet();
    // The user ID is written for real changes only. Typing 10.00 over 10 leaves the former user on
    // the row, while the set is still marked below.
    if (rows && !rows->IsEmpty() && CompensationChanged(AField, AOld, ANew) && LoginUser()) {
        rows->Edit();
        rows->FieldByName(QStringLiteral("USER_ID"))->SetAsInteger(LoginUser()->ID());
        rows->Post();
    }
    // Without a provider ID there is nothing the rates could belong to, so nothing is marked.
    if (RecordID() > 0)
        MarkChanged(CompensationSet);
}

// Copies the rate of the current row to other fee codes by a server operation, after the user has
// chosen the range and confirmed.
void TKalmoraProviderDetailModuleForm::CopyCompensation()
{
    // The provider is read anew after the copy: what waits unsaved goes first.
    if (!SendChanges())
        return;
    // Taken after SendChanges, not before, because saving may put another data set behind the
    // source.
    TDataSet *rows = dsCompensation->DataSet();
    if (RecordID() <= 0 || !rows || rows->IsEmpty())
        return;
    // The fee is read before the dialogs open and identifies the row to copy from.
    const int fee = rows->FieldByName(QStringLiteral("FEE_ID"))->AsInteger();
    int option = -1;
    // The callback, when set, answers in place of the dialog and follows the same numbers: 0, 1,
    // 2, or below 0 to stop.
    if (OnCopyOption) {
        option = OnCopyOption(QStringLiteral("Compensation copy options"));
    } else {
        TKalmoraCompensationCopyOptionDialogForm dialog(this);
        option = dialog.Execute();
    }
    // A cancelled choice ends here without a second question. Without the shared resources no
    // confirmation can be asked, so nothing is copied.
    if (option < 0 || !KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to copy compensation rates?")))
        return;
    // A result above 0 reloads the module, so the grid shows the copied rates. On 0 or less the
    // screen is left as it is.
    if (VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CopyCompensation"),
                          {RecordID(), fee, option}))
        > 0)
        Module()->Update();
}

// Opens the two hour boxes for part-time pay and closes them for the other choices.
void TKalmoraProviderDetailModuleForm::HolidayPayChanged()
{
    const bool partTime = cbxHolidayPay->AsValue() == QLatin1String("P");
    // A user who switches from P to F or X loses the hours, since they count for part time alone.
    // While a record is being loaded, IsUpdating keeps the stored values from being wiped.
    if (!IsUpdating() && !partTime) {
        edtWorkedHours->ChangeValue(QString());
        edtOutOfPossibleHours->ChangeValue(QString());
    }
    edtWorkedHours->setEnabled(partTime);
    edtOutOfPossibleHours->setEnabled(partTime);
}

// ---------------------------------------------------------------- pictures

// A new provider is saved before a picture is attached to him.
void TKalmoraProviderDetailModuleForm::SaveIfNew()
{
    using namespace KalmoraProviderDetailModuleLocal;
    if (RecordID() > 0)
        return;
    // Both sets are marked even if nothing has been typed, so that there is something to send and
    // the provider gets his ID.
    MarkChanged({ContactSet, DetailSet});
    ApplyChanges();
}

// Writes a picture to the detail set and marks it for saving; empty bytes clear the field. Loading
// a file also marks the contact set, while scanning and clearing do not.
void TKalmoraProviderDetailModuleForm::StorePicture(const QString &AField, const QByteArray &ABytes, bool AMarkContact)
{
    using namespace KalmoraProviderDetailModuleLocal;
    TDataSet *detail = dsDetail->DataSet();
    if (!detail)
        return;
    // A provider whose detail row does not exist yet gets one here; otherwise the current row is
    // edited.
    if (detail->IsEmpty())
        detail->Append();
    else
        detail->Edit();
    // Clear leaves the field empty instead of storing a picture of zero bytes, and an empty field
    // is what disables the clear buttons.
    if (ABytes.isEmpty())
        detail->FieldByName(AField)->Clear();
    else
        detail->FieldByName(AField)->SetAsBytes(ABytes);
    detail->Post();
    MarkChanged(DetailSet);
    if (AMarkContact)
        MarkChanged(ContactSet);
    // Both images are redrawn, whichever field was written.
    imgPhoto->update();
    imgSignature->update();
}

bool TKalmoraProviderDetailModuleForm::LoadPhotoFile(const QString &AFileName)
{
    using namespace KalmoraProviderDetailModuleLocal;
    if (!Module())
        return false;
    // Refused before anything is created or sent.
    if (QFileInfo(AFileName).size() > MaxPhotoSize) {
        // Reached for files above MaxPhotoSize; one of exactly that size is still accepted. A new
        // provider is not saved for a refused photo.
        Show(mtError, QStringLiteral("Loading photo"), QStringLiteral("Photo is too large."),
             QStringLiteral("The photo file size can not exceed 100 Kilobytes (102400 Bytes)."));
        return false;
    }
    // The file is read before SaveIfNew, so the bytes are at hand when the record is saved and its
    // detail set may be replaced.
    const QByteArray bytes = KalmoraReadPictureFile(AFileName);
    SaveIfNew();
    StorePicture(QStringLiteral("PHOTO"), bytes, true);
    return true;
}

// Works like LoadPhotoFile, but sets no limit on the file size.
bool TKalmoraProviderDetailModuleForm::LoadSignatureFile(const QString &AFileName)
{
    using namespace KalmoraProviderDetailModuleLocal;
    if (!Module())
        return false;
    const QByteArray bytes = KalmoraReadPictureFile(AFileName);
    SaveIfNew();
    StorePicture(QStringLiteral("SIGNATURE"), bytes, true);
    return true;
}

void TKalmoraProviderDetailModuleForm::ScanPhoto()
{
    using namespace KalmoraProviderDetailModuleLocal;
    QByteArray stream;
    QString format;
    // A cancelled or empty scan stops before SaveIfNew, so it does not create a provider.
    if (!ExecuteScannerDialog(stream, format) || stream.isEmpty())
        return;
    SaveIfNew();
    StorePicture(QStringLiteral("PHOTO"), stream, false);
}

// Stores empty bytes, which StorePicture turns into a cleared field. A provider without an ID is
// left untouched, and no record is created for him.
void TKalmoraProviderDetailModuleForm::ClearPicture(const QString &AField)
{
    if (RecordID() > 0)
        StorePicture(AField, QByteArray(), false);
}

// ---------------------------------------------------------------- outside services

bool TKalmoraProviderDetailModuleForm::SavedForPhysiotec()
{
    // Saves what is pending and tells whether the provider has an ID now. The Wibbi user number is
    // derived from that ID, so callers stop on false.
    if (!Module())
        return false;
    ApplyChanges();
    return RecordID() > 0;
}

// Logs in to Wibbi and runs one step with the client, the provider's user number there and whether
// that number is already registered. Registering and activating share this, so login and lookup
// are written once.
void TKalmoraProviderDetailModuleForm::WithPhysiotec(const std::function<void(TKalmoraWibbiClient &, int, bool)> &AStep)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the normal cursor back when the method is left, whichever way that happens; each
    // override needs its own restore.
    TFinally cursor{[] { QApplication::restoreOverrideCursor(); }};
    const int user = PhysiotecID(RecordID());
    const std::unique_ptr<TKalmoraWibbiClient> platform = WibbiLogin(FClmID, FUserName, FPassword);
    // Without a login the step is not run at all. The provider counts as registered when looking
    // him up returns something.
    if (platform)
        AStep(*platform, user, !platform->ExtractProvider(user).isEmpty());
}

// Sends the provider's name and work e-mail to Wibbi, as an update when he is known there and as a
// new registration otherwise.
void TKalmoraProviderDetailModuleForm::RegisterPhysiotecProvider()
{
    using namespace KalmoraProviderDetailModuleLocal;
    if (!SavedForPhysiotec())
        return;
    // Checked in this order, one at a time: with both names missing, the user is told about the
    // first name and, on the next try, about the last.
    const std::pair<TKCustomEdit *, const char *> required[] = {
        {edtFirstName, "First name is missing."}, {edtLastName, "Last name is missing."}, {edtWorkEmail, "Email is required."}};
    for (const auto &[edit, text] : required)
        if (edit->AsValue().trimmed().isEmpty()) {
            // The edits are on the first page, so it is brought forward before the hint is shown
            // at one of them.
            pgcDetails->SetActivePage(tshGeneral);
            ShowFieldHint(edit, QString::fromLatin1(text));
            return;
        }
    WithPhysiotec([this](TKalmoraWibbiClient &platform, int user, bool registered) {
        const QString last = edtLastName->AsValue(), first = edtFirstName->AsValue(), email = edtWorkEmail->AsValue();
        // Both calls return an error text, and an empty text means success.
        const QString error = registered ? platform.UpdateProvider(user, last, first, email)
                                         : platform.RegisterProvider(user, last, first, email);
        if (!error.isEmpty())
            Show(mtError, QStringLiteral("Wibbi"),
                 registered ? QStringLiteral("Failed to update provider.") : QStringLiteral("Failed to register provider."),
                 error);
        else if (registered)
            Show(mtInformation, QStringLiteral("Wibbi"), QStringLiteral("Physio has been updated successfully."));
        else
            Show(mtInformation, QStringLiteral("Wibbi"), QStringLiteral("Physio has been registered successfully."),
                 QStringLiteral("A email is sent to the provider to create login password."));
    });
}

// Switches the provider on or off in Wibbi; the flag picks both the call and the closing message.
void TKalmoraProviderDetailModuleForm::ActivatePhysiotecProvider(bool AActivate)
{
    using namespace KalmoraProviderDetailModuleLocal;
    if (!SavedForPhysiotec())
        return;
    WithPhysiotec([AActivate](TKalmoraWibbiClient &platform, int user, bool registered) {
        // A provider unknown to Wibbi cannot be switched, so the user is told and no call is made.
        if (!registered) {
            Show(mtError, QStringLiteral("Wibbi"), QStringLiteral("Physio has not been registered."));
            return;
        }
        const QString error = AActivate ? platform.ActivateProvider(user) : platform.DeactivateProvider(user);
        if (!error.isEmpty())
            Show(mtError, QStringLiteral("Wibbi"), error);
        else
            Show(mtInformation, QStringLiteral("Wibbi"),
                 AActivate ? QStringLiteral("Physio has been activated.") : QStringLiteral("Physio has been deactivated."));
    });
}

// Saves the provider, registers him as staff with the messaging service and stores the staff
// number that comes back in WC_ID of the contact.
void TKalmoraProviderDetailModuleForm::SendToWiredClient()
{
    using namespace KalmoraProviderDetailModuleLocal;
    if (!Module())
        return;
    // A new provider is marked as changed even with nothing typed, so that applying gives him the
    // ID the registration needs.
    if (RecordID() <= 0)
        MarkChanged({ContactSet, DetailSet});
    ApplyChanges();
    const QString name = QStringLiteral("Provider name is required for sending data to the wired client.");
    // These fields are checked after saving. If one is missing, the provider stays saved but is
    // not sent.
    const std::pair<TKCustomEdit *, QString> required[] = {
        {edtLastName, name},
        {edtFirstName, name},
        {edtWorkEmail, QStringLiteral("Provider email is required for sending data to the wired client.")}};
    for (const auto &[edit, text] : required)
        if (edit->AsValue().trimmed().isEmpty()) {
            pgcDetails->SetActivePage(tshGeneral);
            ShowFieldHint(edit, text);
            return;
        }
    // Stays at -1 if neither the callback nor the resources are there, and then ends like a failed
    // registration: nothing is stored and no success is reported.
    int staff = -1;
    if (OnRegisterWiredStaff)
        staff = OnRegisterWiredStaff(RecordID());
    else if (KalmoraGlobalResources)
        staff = KalmoraGlobalResources->OutsideServices().RegisterWiredStaff(RecordID());
    if (staff <= 0)
        return;
    TDataSet *contact = dsContact->DataSet();
    if (!contact || contact->IsEmpty())
        return;
    contact->Edit();
    contact->FieldByName(QStringLiteral("WC_ID"))->SetAsInteger(staff);
    contact->Post();
    MarkChanged(ContactSet);
    // Just the contact set is sent, as the staff number is the one thing changed since the save
    // above.
    ApplyDataSetChanges(ContactSet);
    Show(mtInformation, QStringLiteral("The WiredClient"),
         QStringLiteral("Provider data has been sent to the wired client successfully!"));
}

// Saves first so that a new provider can have an ID to send to; without one, or without the
// resources, nothing opens.
void TKalmoraProviderDetailModuleForm::SendMessages()
{
    ApplyChanges();
    if (RecordID() > 0 && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().WiredStaffMessaging(RecordID(), QString(), false);
}

// Gets an API token for the e-mail and password on the page. Both are checked first, and the first
// empty one gets the focus and a hint.
void TKalmoraProviderDetailModuleForm::AuthorizeInsig()
{
    // Blanks around the e-mail are dropped, but the password is passed exactly as typed, since
    // blanks may belong to it.
    const QString email = edtInsigUserName->AsValue().trimmed(), password = edtInsigPassword->AsValue();
    if (email.isEmpty()) {
        edtInsigUserName->setFocus();
        ShowFieldHint(edtInsigUserName, QStringLiteral("Email is required."));
        return;
    }
    if (password.isEmpty()) {
        edtInsigPassword->setFocus();
        ShowFieldHint(edtInsigPassword, QStringLiteral("Password is required."));
        return;
    }
    QString token;
    if (OnCreateInsigApiToken) {
        token = OnCreateInsigApiToken(email, password);
    } else if (KalmoraGlobalResources) {
        KalmoraGlobalResources->BeginWait(QStringLiteral("Please wait while authorizing..."));
        // Ends the wait display when this block is left, also if the call throws.
        TFinally wait{[] { KalmoraGlobalResources->EndWait(); }};
        token = KalmoraGlobalResources->OutsideServices().CreateInsigApiToken(email, password);
    }
    // Without a token the stored one and the button stay as they were.
    if (token.isEmpty())
        return;
    // The token goes into the bound edit and is not applied here; it is sent when the record is
    // next saved.
    edtInsigApiToken->ChangeValue(token);
    btnAuthorize->setText(QStringLiteral("Reauthorize"));
}

namespace KalmoraProviderDetailModuleLocal {
// Not used by name: its work is done in its constructor, when the program's static objects are
// built. Do not remove it as unused.
const TKalmoraModuleRegistrar<TKalmoraProviderDetailModule> Registrar;
} // namespace KalmoraProviderDetailModuleLocal
