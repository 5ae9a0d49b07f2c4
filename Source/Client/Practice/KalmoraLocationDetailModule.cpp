/*
 * Builds and runs the record screen of one office. The constructor sets the names and rights that
 * the inherited contact record form works with, then makes the pages, whose editors are bound to
 * the contact and detail sources. LoadLookups, DetailOpened and RecordLoaded fill the lists,
 * attach the pictures and read the taxes. Changes pass through BeforeApply, which holds them back
 * while the opening hours contradict each other. The pictures have a source of their own,
 * dsImages, so that they can be emptied for a new office apart from the other fields.
 */
#include "KalmoraLocationDetailModule.h"

#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraPictureFile.h"
#include "Records/KalmoraRecordsParts.h"
#include "KalmoraClasses.User.h"
#include "KalmoraLocationListModule.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraImageTable.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Images/OrbelDBImage.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraLocationDetailModuleLocal {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The same strings name the sets to the base class and to MarkChanged, ShowGridRows and
// MarkChangedOnEdit; a set renamed in one place only would no longer match.
const QString ContactSet = QStringLiteral("Office.Contact");
const QString DetailSet = QStringLiteral("Office.Detail");
const QString TaxSet = QStringLiteral("Office.Tax");
// One screen ID serves twice: as the record module of the form and as the key for the add, edit
// and delete rights.
constexpr int OfficeRecord = KalmoraScreens::OfficeDetail;
// Interest settings have a right of their own, so a user may work on the office without seeing
// that page.
constexpr int InterestRight = KalmoraScreens::OfficeInterestSettings;


using KalmoraRecordsParts::Bound;

using KalmoraRecordsParts::Check;

} // namespace KalmoraLocationDetailModuleLocal

TKalmoraLocationDetailModuleForm::TKalmoraLocationDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactRecordForm(AOwner, AParent)
{
    using namespace KalmoraLocationDetailModuleLocal;
    setObjectName(QStringLiteral("KalmoraLocationDetailModuleForm"));
    setWindowTitle(QStringLiteral("Location "));
    FContactType = QStringLiteral("LO");
    FIDContext = QStringLiteral("LocationID");
    FContactSetName = ContactSet;
    FDetailSetName = DetailSet;
    FDetailFunc = QStringLiteral("LOCATION_DETAIL");
    FDetailParam = QStringLiteral("LocationID");
    FListModuleName = QStringLiteral("M_2_6");
    FNewCaption = QStringLiteral("New Office");
    FDeleteQuestion = QStringLiteral("Are you sure you want to delete this location?");
    FRecordModuleID = OfficeRecord;
    FNavigationFunc = QStringLiteral("Locations");
    FSetsLoginRegion = true;
    // A changed hour is checked anew.
    dsDetail->OnChange = [this](QObject *) {
        // Cleared on a change so that hours corrected to another wrong pair are reported again
        // instead of being refused in silence.
        FHoursReported = false;
        // This handler fills the OnChange slot, so SourceChanged has to be called from here to
        // hear of the change.
        SourceChanged(dsDetail);
    };

    // Both must exist before the pages are built: PictureBox binds to dsImages and PictureButtons
    // adds its actions to actImages.
    dsImages = new TDataSource(this);
    actImages = new TCustomActionList(this);
    BuildOfficePage();
    BuildLocationPage();
    BuildTaxesPage();
    BuildBillingSheetPage();
    BuildInterestPage();
    BuildPortalPage();
    // The tax rows are read only when their page is in front, which spares the query for users who
    // never open it. RecordLoaded covers the case of a record changing while the page is already
    // showing.
    HookRecordPages(nullptr, [this] {
        if (pgcDetails->ActivePage() == tshTaxes)
            LoadTaxes();
    });

    InitContactRecord();
    // Set after InitContactRecord, so this caption stands whatever that call gave the label.
    FPayorNoLabel->SetCaption(QStringLiteral(" NPI #"));

    BuildActions();
}

TKDBImage *TKalmoraLocationDetailModuleForm::PictureBox(QWidget *AParent, const char *AName, const char *AField, const char *ACaption)
{
    // Bound to dsImages and not to dsDetail: NewRecord can then detach the pictures without
    // touching the other detail fields.
    return RecordPicture(AParent, dsImages, AName, AField, ACaption, QSize(160, 120));
}

QWidget *TKalmoraLocationDetailModuleForm::PictureButtons(QWidget *AParent, const char *AField, const char *ALoad, const char *AClear)
{
    // The field name is the key to everything here: it must be a field of the detail dataset, it
    // completes the action names (LOGO gives actLoadLOGO and actClearLOGO), and the handlers keep
    // their own copy because they run long after this method has returned.
    const QString field = QString::fromLatin1(AField);
    TCustomAction *load = actImages->Add(QStringLiteral("actLoad") + field, QString::fromLatin1(ALoad));
    TCustomAction *clear = actImages->Add(QStringLiteral("actClear") + field, QString::fromLatin1(AClear));
    load->OnExecute = [this, field](TCustomAction *) {
        // A set OnChoosePicture answers in place of the file dialog. In the dialog the billing
        // sheet is limited to jpg files; the other pictures pass an empty filter.
        const QString file = OnChoosePicture ? OnChoosePicture(field)
                                             : KalmoraChoosePictureFile(this, field == QLatin1String("BILLING_SHEET")
                                                                                    ? QStringLiteral("jpg (*.jpg *.jpeg)")
                                                                                    : QString());
        // An empty name or a file that does not exist leaves the record untouched.
        if (!file.isEmpty() && QFile::exists(file))
            LoadPictureFile(field, file);
    };
    clear->OnExecute = [this, field](TCustomAction *) { ClearPicture(field); };
    // The logo and the QR code are part of the office record: only a user who
    // may edit offices changes them. The billing sheet stays open to all.
    if (field != QLatin1String("BILLING_SHEET")) {
        using namespace KalmoraLocationDetailModuleLocal;
        // Loading also asks PendingOrSaved, because LoadPictureFile may have to create the office
        // record first. Clearing needs no such test: ClearPicture itself does nothing while the
        // office has no ID.
        load->OnUpdate = [this](TCustomAction *A) {
            A->SetEnabled(PendingOrSaved() && Granted(OfficeRecord, KALMORA_PERMISSION_EDIT));
        };
        clear->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(OfficeRecord, KALMORA_PERMISSION_EDIT)); };
    }
    return ActionButtonBox(AParent, {load, clear});
}

// The first page: name, address, phones, other particulars, opening days
// and hours, the logo.
void TKalmoraLocationDetailModuleForm::BuildOfficePage()
{
    using namespace KalmoraLocationDetailModuleLocal;
    tshGeneral->SetCaption(QStringLiteral("Office"));
    QWidget *p = tshGeneral;
    TKalmoraRecordPageGrid g(p);
    g.Group(QStringLiteral("Name"));
    g.Add(QStringLiteral(" Facility Name"), edtCompanyName = Bound<TKTextEdit>(p, dsContact, "edtCompanyName", "COMPANY_NAME"));
    g.Add(QStringLiteral(" Email"), edtWorkEmail = EmailEdit(p, dsContact, "edtWorkEmail", "WORK_EMAIL"));
    g.Add(QStringLiteral(" Web site"), edtWebSite = WebsiteEdit(p, dsDetail, "edtWebSite", "WEBSITE"));
    g.Group(QStringLiteral("Address"));
    AddAddressRows(g, p);
    g.Add(QStringLiteral(" Zone"), cbxZone = Bound<TKComboBox>(p, dsContact, "cbxZone", "ZONE_ID"));
    g.Group(QStringLiteral("Phone Numbers"));
    g.Add(QStringLiteral(" Phone"), edtWorkPhone = Bound<TKPhoneEdit>(p, dsContact, "edtWorkPhone", "WORK_PHONE"));
    g.Add(QStringLiteral(" Fax"), edtFax = Bound<TKPhoneEdit>(p, dsContact, "edtFax", "FAX"));
    g.NextColumn();
    g.Group(QStringLiteral("Other"));
    g.AddBelow(chkBillingLocation = Check(p, dsDetail, "chkBillingLocation", "USED_FOR_BILLINGLOCATION",
                                          "Always use this location as billing location"));
    g.Add(QStringLiteral(" Internal Location Code"), edtCode = Bound<TKTextEdit>(p, dsDetail, "edtCode", "CODE"));
    edtCode->SetMaxLength(16);
    g.Add(QStringLiteral(" Tax ID/Business #"),
          edtBusinessNumber = Bound<TKTextEdit>(p, dsDetail, "edtBusinessNumber", "BUSINESS_NUMBER"));
    // The label is kept in a member because the constructor sets its caption again later.
    FPayorNoLabel = g.Add(QStringLiteral(" NPI #"), edtPayorNo = Bound<TKTextEdit>(p, dsDetail, "edtPayorNo", "PAYOR_NO"));
    g.Add(QStringLiteral(" Admin Contact"), edtAdminContact = Bound<TKTextEdit>(p, dsDetail, "edtAdminContact", "ADMIN_CONTACT"));
    g.Add(QStringLiteral(" GL Suffix Code"), edtGLSuffixCode = Bound<TKTextEdit>(p, dsDetail, "edtGLSuffixCode", "GL_SUFFIX_CODE"));
    g.Add(QStringLiteral(" Comments"), edtComments = Bound<TKMemo>(p, dsDetail, "edtComments", "COMMENTS"));
    g.AddBelow(chkSSN = Check(p, dsDetail, "chkSSN", "SSN", "SSN"));
    g.Group(QStringLiteral("This Location is open:"));
    // The first text of a pair is both the field and the name of the check box, the second its
    // caption. The order fixes the index in chkDays: 0 is Sunday, 6 is Saturday.
    const char *const days[][2] = {{"SUNDAY", "Sunday"},     {"MONDAY", "Monday"}, {"TUESDAY", "Tuesday"},
                                   {"WEDNESDAY", "Wednesday"}, {"THURSDAY", "Thursday"}, {"FRIDAY", "Friday"},
                                   {"SATURDAY", "Saturday"}};
    auto *dayBox = new QWidget(p);
    auto *dayRow = new QHBoxLayout(dayBox);
    dayRow->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 7; ++i) {
        chkDays[i] = Check(dayBox, dsDetail, days[i][0], days[i][0], days[i][1]);
        dayRow->addWidget(chkDays[i]);
    }
    g.AddBelow(dayBox);
    g.Add(QStringLiteral(" First appointment starts at"),
          cbxStartTime = Bound<TKComboBox>(p, dsDetail, "cbxStartTime", "START_TIME"));
    g.Add(QStringLiteral(" Last appointment ends at"), cbxEndTime = Bound<TKComboBox>(p, dsDetail, "cbxEndTime", "END_TIME"));
    // Both combo boxes take the same list, so the start and end values that HoursValid compares
    // come from one scale.
    const QStringList timeSlots = VarToLines(BuildTimeSlotList(QStringLiteral("12:00 AM"), 24, 5));
    for (TKComboBox *times : {cbxStartTime, cbxEndTime}) {
        times->SetItems(timeSlots);
        times->SetRefusedKeyHint(SInvalidTime);
    }
    g.Add(QStringLiteral(" Show time labels every"),
          edtLabelInterval = Bound<TKSpinEdit>(p, dsDetail, "edtLabelInterval", "APPOINTMENT_LABEL_INTERVAL"));
    // The spin edit runs from 5 to 60 in steps of 5. DetailOpened disables it for an office that
    // is already scheduled.
    edtLabelInterval->SetMin(5);
    edtLabelInterval->SetMax(60);
    edtLabelInterval->SetStep(5);
    g.NextColumn();
    g.Group(QStringLiteral("Logo"));
    g.AddBelow(imgLogo = PictureBox(p, "imgLogo", "LOGO", "No Picture"));
    g.AddBelow(PictureButtons(p, "LOGO", "Load logo image", "Clear logo image"));
    g.AddBelow(chkNameInLogo = Check(p, dsDetail, "chkNameInLogo", "NAME_INCLUDED_IN_LOGO", "Name included in logo"));
    g.Finish();
    PhoneEdits = {edtWorkPhone, edtFax};
    BindWarnings();

}

void TKalmoraLocationDetailModuleForm::BuildLocationPage()
{
    using namespace KalmoraLocationDetailModuleLocal;
    tshLocation = AddDetailPage("tshLocation", QStringLiteral("Location"));
    QWidget *l = tshLocation;
    TKalmoraRecordPageGrid t(l);
    t.Add(QStringLiteral(" Area"), cbxDistrict = Bound<TKComboBox>(l, dsDetail, "cbxDistrict", "DISTRICT_ID"));
    t.Add(QStringLiteral(" Longitude"), edtLongitude = CoordinateEdit(l, dsDetail, "edtLongitude", "LONGITUDE"));
    t.Add(QStringLiteral(" Latitude"), edtLatitude = CoordinateEdit(l, dsDetail, "edtLatitude", "LATITUDE"));
    t.Group(QStringLiteral("QRCode"));
    t.AddBelow(imgQRCode = PictureBox(l, "imgQRCode", "QRCODE", ""));
    t.AddBelow(PictureButtons(l, "QRCODE", "Load QRCode image", "Clear QRCode image"));
    t.Finish();
    // The areas are read again whenever the list opens.
    cbxDistrict->OnDropdown = [this](QObject *) {
        // LoadLookups has filled this list already, so the stored area can be shown before the
        // list is ever opened. Reading it again here brings in areas added since, at the cost of
        // one call for each opening.
        cbxDistrict->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("OfficeDistricts"))));
    };
}

void TKalmoraLocationDetailModuleForm::BuildTaxesPage()
{
    using namespace KalmoraLocationDetailModuleLocal;
    tshTaxes = AddDetailPage("tshTaxes", QStringLiteral("Taxes"));
    auto *page = new QVBoxLayout(tshTaxes);
    grdTaxes = AddPageGrid(tshTaxes, page, "grdTaxes", dsTaxes);
    colTaxStatus = AddGridColumn<TKDBImageColumn>(grdTaxes, "colTaxStatus", "TAX_ID", QStringLiteral("!"), false);
    colTaxStatus->SetWidth(21);
    colTaxStatus->SetAlignment(taCenter);
    colTaxStatus->SetImages(KalmoraResourceImages(TKalmoraImageList::Status));
    // The column draws the image its text names, not the tax's ID.
    colTaxStatus->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &,
                                            TKCellState) { AText = QString::number(TaxStatusImage(ARow)); };
    AddGridColumn<TKDBTextColumn>(grdTaxes, "colTaxCode", "CODE", QStringLiteral("Code"), false);
    AddGridColumn<TKDBTextColumn>(grdTaxes, "colTaxDescription", "DESCRIPTION", QStringLiteral("Description"), false);
    auto *rate = AddGridColumn<TKDBNumberColumn>(grdTaxes, "colTaxRate", "TAX_RATE", QStringLiteral("Rate"), true);
    rate->Precision = 3;
    AddGridColumn<TKDBTextColumn>(grdTaxes, "colRegistration", "REGISTRATION_NUMBER", QStringLiteral("Registration #"),
                                  true);
    // Kept in a member because its items come later, from LoadLookups.
    colLedgerAccount = AddGridColumn<TKDBComboBoxColumn>(grdTaxes, "colLedgerAccount", "LEDGER_ACCOUNT_ID",
                                                         QStringLiteral("Ledger Account"), true);
    // Counted from 0, column 3 is the rate. Status, code and description stand before it and are
    // not watched; rate, registration number and ledger account are. A column put in before the
    // rate moves this number.
    MarkChangedOnEdit(ColumnsFrom(grdTaxes, 3), TaxSet);
}

void TKalmoraLocationDetailModuleForm::BuildBillingSheetPage()
{
    using namespace KalmoraLocationDetailModuleLocal;
    tshBillingSheet = AddDetailPage("tshBillingSheet", QStringLiteral("Billing sheet"));
    auto *page = new QVBoxLayout(tshBillingSheet);
    imgBillingSheet = PictureBox(tshBillingSheet, "imgBillingSheet", "BILLING_SHEET", "");
    // Replaces the size of 160 by 120 that PictureBox asks for, since a whole sheet has to be
    // readable here.
    imgBillingSheet->setFixedSize(420, 300);
    page->addWidget(imgBillingSheet);
    page->addWidget(PictureButtons(tshBillingSheet, "BILLING_SHEET", "Load billing sheet", "Clear billing sheet"));
    page->addStretch();
}

void TKalmoraLocationDetailModuleForm::BuildInterestPage()
{
    using namespace KalmoraLocationDetailModuleLocal;
    tshInterest = AddDetailPage("tshInterest", QStringLiteral("Interest"));
    QWidget *l = tshInterest;
    TKalmoraRecordPageGrid t(l);
    // The editors of this page are made without regard to rights; LoadLookups hides the page or
    // makes them read-only. The provider list is filled there too, the fee list in DetailOpened.
    t.Add(QStringLiteral(" Interest Rate %"), edtInterestRate = Bound<TKTextEdit>(l, dsDetail, "edtInterestRate", "INTEREST_RATE"));
    t.Add(QStringLiteral(" # of due days after which to charge interest"),
          edtInterestDueDays = Bound<TKSpinEdit>(l, dsDetail, "edtInterestDueDays", "INTEREST_DUEDAYS"));
    edtInterestDueDays->SetMin(0);
    edtInterestDueDays->SetMax(9999);
    t.Add(QStringLiteral(" $ Minimum amount to charge"),
          edtInterestMinimum = Bound<TKTextEdit>(l, dsDetail, "edtInterestMinimum", "INTEREST_MINIMUM_CHARGE"));
    t.Add(QStringLiteral(" Fee Code to use for interest charge"),
          cbxInterestFee = Bound<TKComboBox>(l, dsDetail, "cbxInterestFee", "INTEREST_FEEID"));
    t.Add(QStringLiteral(" Beneficial Provider"),
          cbxInterestProvider = Bound<TKComboBox>(l, dsDetail, "cbxInterestProvider", "INTEREST_PROVIDERID"));
    t.AddBelow(chkInterestAutoBilled = Check(l, dsDetail, "chkInterestAutoBilled", "INTEREST_AUTOBILLED",
                                             "Services should be billed automatically"));
    t.Finish();
}

void TKalmoraLocationDetailModuleForm::BuildPortalPage()
{
    using namespace KalmoraLocationDetailModuleLocal;
    tshPortal = AddDetailPage("tshPortal", QStringLiteral("Portal"));
    auto *page = new QVBoxLayout(tshPortal);
    // The memo is made before its caption, which needs it as an argument, though the caption
    // stands above it on the page.
    edtPortalDescription = Bound<TKMemo>(tshPortal, dsDetail, "edtPortalDescription", "PORTAL_DESCRIPTION");
    page->addWidget(KalmoraCaptionFor(edtPortalDescription, QStringLiteral("The office's description, address and phone "
                                                                           "number appear on the client portal.")));
    edtPortalDescription->SetMaxLength(1024);
    page->addWidget(edtPortalDescription);
}

void TKalmoraLocationDetailModuleForm::BuildActions()
{
    using namespace KalmoraLocationDetailModuleLocal;
    // A row gives the member to fill, the name, the caption, the test that enables the action and
    // the work it does. Separators have no member, test or work. The tests are functions, so
    // rights and record ID are asked afresh whenever a test runs. Deleting needs an ID of at least
    // 1, as an unsaved office has nothing to delete.
    AddActionRows(actPublics, {
        {&actNewLocation, "actNewLocation", "New location", nullptr, -1,
         [this] { return Granted(OfficeRecord, KALMORA_PERMISSION_ADD); }, [this] { NewRecord(); }},
        {nullptr, "actSep1", "-", nullptr, -1, nullptr, nullptr},
        {&actShowLocationList, "actShowLocationList", "Show all locations", nullptr, -1,
         [this] { return Granted(KalmoraScreens::Offices, KALMORA_PERMISSION_ACCESS); }, [this] { ShowAll(); }},
        {nullptr, "actSep2", "-", nullptr, -1, nullptr, nullptr},
        {&actDeleteLocation, "actDeleteLocation", "Delete current location", nullptr, -1,
         [this] { return RecordID() >= 1 && Granted(OfficeRecord, KALMORA_PERMISSION_DELETE); }, [this] { DeleteRecord(); }},
    }, TKalmoraActionHint::Caption);
}

QString TKalmoraLocationDetailModuleForm::DisplayName() const
{
    // The short internal code wins over the facility name: code "DT2" with name "Downtown" shows
    // as "DT2". With both empty the caption for a new office is used.
    QString name = Field(dsDetail, "CODE");
    if (name.isEmpty())
        name = Field(dsContact, "COMPANY_NAME");
    return name.isEmpty() ? FNewCaption : name;
}

void TKalmoraLocationDetailModuleForm::LoadLookups()
{
    using namespace KalmoraLocationDetailModuleLocal;
    TKalmoraContactRecordForm::LoadLookups();
    cbxDistrict->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("OfficeDistricts"))));
    colLedgerAccount->Items = VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("LEDGERACCOUNT"), -1}));
    // The first entry is written as text, equals sign and value, so -1 stands for the managing
    // provider instead of one person from the list.
    cbxInterestProvider->SetItems(QStringList{QStringLiteral("<Managing Provider>=-1")}
                                  + VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1})));
    // Two rights work together: access shows the page, edit opens its fields. A user with access
    // alone sees the settings but can't change them.
    const bool interest = Granted(InterestRight, KALMORA_PERMISSION_ACCESS);
    tshInterest->SetTabVisible(interest);
    const bool interestEdit = Granted(InterestRight, KALMORA_PERMISSION_EDIT);
    // The element type is spelled out because the editors are of different classes, from which the
    // compiler could not deduce one common type.
    for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{edtInterestRate, edtInterestDueDays, edtInterestMinimum,
                                                                 cbxInterestFee, cbxInterestProvider})
        e->SetReadOnly(!interestEdit);
    // The check box is not in the list above and has to follow the same right by itself.
    chkInterestAutoBilled->SetReadOnly(!interestEdit);
}

void TKalmoraLocationDetailModuleForm::DetailOpened(TDataSet *ADetail)
{
    cbxInterestFee->SetItems(VarToLines(LookUpFees(-1, true)));
    // Attaches the pictures to the dataset just opened; without this they would stay empty after
    // NewRecord had detached them, or keep showing another dataset.
    dsImages->SetDataSet(ADetail);
    // A missing or empty detail counts as not scheduled, so the label interval stays open for a
    // new office. SCHEDULED of 1 or more locks it.
    const bool scheduled = ADetail && !ADetail->IsEmpty() && ADetail->FieldByName(QStringLiteral("SCHEDULED"))->AsInteger() >= 1;
    edtLabelInterval->setEnabled(!scheduled);
}

void TKalmoraLocationDetailModuleForm::RecordLoaded()
{
    // The flag belongs to the record shown before; kept, it would silence the message for wrong
    // hours in this one.
    FHoursReported = false;
    RefreshCaption();
    // No page change happens when the tax page is already in front, so without this call it would
    // go on showing the previous office's taxes.
    if (pgcDetails->ActivePage() == tshTaxes)
        LoadTaxes();
}

void TKalmoraLocationDetailModuleForm::LoadTaxes()
{
    using namespace KalmoraLocationDetailModuleLocal;
    if (!Module())
        return;
    // Names and values pair up by position: LocationID takes RecordID(), CountryID takes
    // BuildCountry().
    TDataSet *rows = OpenQuery(Contact, QStringLiteral("LOCATION_TAX"),
                               {QStringLiteral("LocationID"), QStringLiteral("CountryID")}, {RecordID(), BuildCountry()});
    // The last argument tells ShowGridRows that the office has no ID yet.
    ShowGridRows(TaxSet, dsTaxes, grdTaxes, rows, RecordID() <= 0);
}

int TKalmoraLocationDetailModuleForm::TaxStatusImage(int ARow) const
{
    // A tax charged at a rate but booked to no ledger account is marked.
    const QString rate = grdTaxes->FieldByName(QStringLiteral("TAX_RATE"), ARow).trimmed();
    // Zero and negative IDs count as no account.
    const bool noAccount = VarToInt(grdTaxes->FieldByName(QStringLiteral("LEDGER_ACCOUNT_ID"), ARow)) <= 0;
    // The condition covers the whole left side of the question mark. Rate "5" with account 0 gives
    // image 1; rate "5" with account 12, or an empty rate, gives -1. Only empty text counts as no
    // rate, so "0" without an account is marked too.
    return !rate.isEmpty() && noAccount ? 1 : -1;
}

bool TKalmoraLocationDetailModuleForm::HoursValid() const
{
    // Hours are wrong only when both are set, that is at least 1, and the start is not before the
    // end. Start 20 with end 10 fails, and so does 20 with 20; start 20 with end 0 passes, because
    // an open end can't contradict the start.
    const int start = VarToInt(dsDetail->ValueByName(QStringLiteral("START_TIME")));
    const int end = VarToInt(dsDetail->ValueByName(QStringLiteral("END_TIME")));
    return !(start >= 1 && end >= 1 && start >= end);
}

void TKalmoraLocationDetailModuleForm::ReportHours()
{
    // Set before the page change, the focus move and the message, since any of them may lead to
    // another check while this one is still reporting.
    FHoursReported = true;
    // The page comes to the front first: a control on a hidden page can't take the focus.
    pgcDetails->SetActivePage(tshGeneral);
    if (CanTakeFocus(cbxEndTime))
        cbxEndTime->setFocus();
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Office"), QStringLiteral("Invalid office close time."),
                                            QString());
}

bool TKalmoraLocationDetailModuleForm::CheckDataIntegrity()
{
    // Answers false for as long as the hours are wrong, but shows the message only the first time.
    // A caller must go by the answer, not by whether the user saw a message.
    if (HoursValid())
        return true;
    if (!FHoursReported)
        ReportHours();
    return false;
}

void TKalmoraLocationDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    using namespace KalmoraLocationDetailModuleLocal;
    // The hours check and the tax grid belong to the call with an empty name; a call that names a
    // dataset goes straight to the base class.
    if (ADataSetName.isEmpty()) {
        // Hours that end before they start are never sent.
        if (!HoursValid()) {
            if (!FHoursReported)
                ReportHours();
            // Returning here also skips the base class, so nothing after this point can prepare
            // data that is not to be sent.
            AAllow = false;
            return;
        }
        // Grid changes are applied before the base class goes on, so they are in the rows by then.
        // The test is needed because the tax rows are not loaded until their page has been in
        // front.
        if (grdTaxes->IsDataSetAvailable())
            grdTaxes->ApplyChanges();
    }
    TKalmoraContactRecordForm::BeforeApply(ADataSetName, AAllow);
}

void TKalmoraLocationDetailModuleForm::NewRecord()
{
    // Wrong hours keep the user on the present office, where they can be corrected.
    if (!Module() || !CheckDataIntegrity())
        return;
    // Changes to the present office go out before the form turns to a new one; if that fails, the
    // form stays where it is.
    if (!SendChanges())
        return;
    // With a saved office on show, a further one needs AllowMultipleSites. Missing global settings
    // count as not allowed. Without a saved office the question does not arise, so the first
    // office can be entered.
    if (RecordID() > 0 && !(GlobalSettings() && GlobalSettings()->AllowMultipleSites())) {
        KalmoraOfficeMessages::CantAddLocation();
        return;
    }
    TKalmoraContactRecordForm::NewRecord();
    // The pictures show empty for the new office; the row shown before keeps
    // its own, so nothing is sent for it.
    if (RecordID() <= 0)
        dsImages->SetDataSet(nullptr);
}

void TKalmoraLocationDetailModuleForm::RecordCreated(int AID)
{
    Q_UNUSED(AID);
    // Undoes the detaching in NewRecord: the new office now has its own detail row, and the
    // pictures can show and take its fields.
    dsImages->SetDataSet(dsDetail->DataSet());
}

bool TKalmoraLocationDetailModuleForm::DeleteOnServer(int AID)
{
    // Only an answer above 0 means the office is gone; anything else shows the failure message and
    // reports false to the caller.
    if (VarToInt(CallFunc(KalmoraLocationDetailModuleLocal::Contact, QStringLiteral("DeleteLocation"), {AID})) > 0)
        return true;
    KalmoraOfficeMessages::FailedToDelete();
    return false;
}

bool TKalmoraLocationDetailModuleForm::LoadPictureFile(const QString &AField, const QString &AFileName)
{
    using namespace KalmoraLocationDetailModuleLocal;
    if (!Module())
        return false;
    const bool logo = AField == QLatin1String("LOGO"), qrCode = AField == QLatin1String("QRCODE");
    // The limit holds for the logo and the QR code; a billing sheet may be of any size. A file of
    // exactly MaxPictureSize still passes.
    if ((logo || qrCode) && QFileInfo(AFileName).size() > MaxPictureSize) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(
                mtWarning, logo ? QStringLiteral("Clinic Logo") : QStringLiteral("Clinic QRCode"),
                logo ? QStringLiteral("Failed to import logo file.") : QStringLiteral("Failed to import QRCode file."),
                logo ? QStringLiteral("The logo file size can not exceed 100kb.")
                     : QStringLiteral("The QRCode file size can not exceed 100kb."));
        return false;
    }
    const QByteArray bytes = KalmoraReadPictureFile(AFileName);
    // A picture needs a row to be stored in, so a new office gets its record at this point, before
    // the user has saved anything.
    if (RecordID() <= 0)
        CreateRecord();
    // Fetched after CreateRecord and not before, since creating the record may give the source its
    // dataset. If there is still none, the picture is not stored and the answer is false.
    TDataSet *detail = dsDetail->DataSet();
    if (!detail)
        return false;
    detail->Edit();
    detail->FieldByName(AField)->SetAsBytes(bytes);
    detail->Post();
    MarkChanged({ContactSet, DetailSet});
    return true;
}

void TKalmoraLocationDetailModuleForm::ClearPicture(const QString &AField)
{
    TDataSet *detail = dsDetail->DataSet();
    // An office without an ID or without a detail row has no stored picture to clear.
    if (RecordID() <= 0 || !detail || detail->IsEmpty())
        return;
    detail->Edit();
    detail->FieldByName(AField)->Clear();
    // With the logo gone there is nothing left for the name to be included in, so the flag is
    // reset in the same edit and both changes are posted together.
    if (AField == QLatin1String("LOGO"))
        detail->FieldByName(QStringLiteral("NAME_INCLUDED_IN_LOGO"))->SetAsString(QStringLiteral("N"));
    detail->Post();
    MarkChanged(KalmoraLocationDetailModuleLocal::DetailSet);
}

namespace KalmoraLocationDetailModuleLocal {
// Nothing refers to this object by name; constructing it at program start is what counts. The
// constants at the top of the file are set up before it, since objects of one namespace scope are
// initialized in the order they stand.
const TKalmoraModuleRegistrar<TKalmoraLocationDetailModule> Registrar;
} // namespace KalmoraLocationDetailModuleLocal
