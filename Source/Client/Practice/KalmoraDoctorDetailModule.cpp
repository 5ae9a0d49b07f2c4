/*
 * Builds the doctor record screen on top of the shared contact record form, which is told by the
 * fields set in the constructor which data sets, service functions and texts belong to doctors.
 * Fields on the first page are bound either to the contact row or to the doctor's detail row. The
 * second page holds a grid of payor numbers that is queried when that page is active, be it on a
 * page change or on loading a record. Edits there are kept back from saving until the doctor has
 * an ID above zero.
 */
#include "KalmoraDoctorDetailModule.h"

#include "Records/KalmoraRecordsParts.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraDoctorDetailModuleLocal {

// These strings are built at program start, ahead of the registrar at the end of the file, because
// objects in one source file are initialised in the order they are defined.
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// One key ties together the change marks on the grid columns, the showing of rows and the check in
// BeforeApply. Change it here and not by hand in one of those places.
const QString BillingNoSet = QStringLiteral("Doctor.PayorBillingNo");


using KalmoraRecordsParts::Bound;

} // namespace KalmoraDoctorDetailModuleLocal

// Each entry has a single equals sign, with the caption before it and the code after it, so
// "Provider UPIN Number=1G" pairs that caption with 1G. Keep equals signs out of new captions. The
// entries are sorted by code.
QStringList TKalmoraDoctorDetailModuleForm::Qualifiers()
{
    return {QStringLiteral("State License Number=0B"),
            QStringLiteral("Blue Shield Provider Number (4010A1 only)=1B"),
            QStringLiteral("Medicare Provider Number (4010A1 only)=1C"),
            QStringLiteral("Medicaid Provider Number (4010A1 only)=1D"),
            QStringLiteral("Provider UPIN Number=1G"),
            QStringLiteral("CHAMPUS Identification Number (4010A1 only)=1H"),
            QStringLiteral("Employer's Identification Number (4010A1 only)=EI"),
            QStringLiteral("Provider Commercial Number=G2"),
            QStringLiteral("Location Number (4010A1 only)=LU"),
            QStringLiteral("Provider Plan Network Identification Number (4010A1 only)=N5"),
            QStringLiteral("Social Security Number (4010A1 only)=SY"),
            QStringLiteral("State Industrial Accident Provider Number (4010A1 only)=X5"),
            QStringLiteral("Taxonomy Code=ZZ")};
}

// The base fields are filled first, then the pages are built, and after that the record is
// initialised. LoadLookups, DetailOpened and RecordLoaded use controls without a null check, so
// both pages must exist before one of them runs.
TKalmoraDoctorDetailModuleForm::TKalmoraDoctorDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactRecordForm(AOwner, AParent)
{
    using namespace KalmoraDoctorDetailModuleLocal;
    setObjectName(QStringLiteral("KalmoraDoctorDetailModuleForm"));
    setWindowTitle(QStringLiteral("Doctor"));
    FContactType = QStringLiteral("DR");
    FIDContext = QStringLiteral("DoctorID");
    FContactSetName = QStringLiteral("Doctor.Contact");
    FDetailSetName = QStringLiteral("Doctor.Detail");
    FDetailFunc = QStringLiteral("DOCTOR_DETAIL");
    FDetailParam = QStringLiteral("DoctorID");
    // Must equal the ModuleName of the doctor list module.
    FListModuleName = QStringLiteral("M_A_6");
    FNewCaption = QStringLiteral("New Doctor");
    FArchiveTag = QStringLiteral("TBL_DOCTOR");
    FDeleteQuestion = QStringLiteral("Are you sure you want to delete this doctor?");
    FRecordModuleID = KalmoraScreens::DoctorRecord;
    FNavigationFunc = QStringLiteral("Doctors");

    BuildPhysiciansPage();
    BuildPayorNumbersPage();
    // Both callbacks capture the form and read its members when they run, so they see the controls
    // as they are then. The second one skips the query unless the payor page is the active one.
    HookRecordPages([this] { edtSearchPayor->clear(); },
                    [this] {
                        if (pgcDetails->ActivePage() == tshPayorNumbers)
                            LoadBillingNumbers();
                    });

    InitContactRecord();

    BuildActions();
}

// The source given to each control decides which row it edits: dsContact for names, company, zone,
// phones and email, dsDetail for contact name, web site, NPI and category. A field moved to the
// wrong source would look for its column in the other row.
void TKalmoraDoctorDetailModuleForm::BuildPhysiciansPage()
{
    using namespace KalmoraDoctorDetailModuleLocal;
    tshGeneral->SetCaption(QStringLiteral("Physicians"));
    QWidget *p = tshGeneral;
    TKalmoraRecordPageGrid g(p);
    g.Group(QStringLiteral("Name"));
    AddFirstNameRows(g, p);
    g.Add(QStringLiteral(" Middle Name"), edtMiddleName = Bound<TKTextEdit>(p, dsContact, "edtMiddleName", "MIDDLE_NAME"));
    AddLastNameRows(g, p);
    g.Add(QStringLiteral(" Company Name"), cbxCompanyName = Bound<TKComboBox>(p, dsContact, "cbxCompanyName", "COMPANY_NAME"));
    g.Group(QStringLiteral("Address"));
    AddAddressRows(g, p);
    g.Add(QStringLiteral(" Zone"), cbxZone = Bound<TKComboBox>(p, dsContact, "cbxZone", "ZONE_ID"));
    // Rows added from here on go to the next column of the page, so the order of the calls is the
    // layout.
    g.NextColumn();
    g.Group(QStringLiteral("Contact Information"));
    g.Add(QStringLiteral(" Phone"), edtWorkPhone = Bound<TKPhoneEdit>(p, dsContact, "edtWorkPhone", "WORK_PHONE"));
    g.Add(QStringLiteral(" Fax"), edtFax = Bound<TKPhoneEdit>(p, dsContact, "edtFax", "FAX"));
    g.Add(QStringLiteral(" Other Phone"), edtOtherPhone = Bound<TKPhoneEdit>(p, dsContact, "edtOtherPhone", "OTHER_PHONE"));
    g.Add(QStringLiteral(" Email"), edtWorkEmail = EmailEdit(p, dsContact, "edtWorkEmail", "WORK_EMAIL"));
    g.Add(QStringLiteral(" Contact Name"), edtContactName = Bound<TKTextEdit>(p, dsDetail, "edtContactName", "CONTACT_NAME"));
    g.Add(QStringLiteral(" Web site"), edtWebSite = WebsiteEdit(p, dsDetail, "edtWebSite", "WEBSITE"));
    g.Group(QStringLiteral("Billing"));
    lblLicense = g.Add(QStringLiteral(" NPI #"), edtLicense = Bound<TKTextEdit>(p, dsDetail, "edtLicense", "LICENSE"));
    g.Group(QStringLiteral("Category"));
    g.Add(QStringLiteral(" Category"), cbxCategory = Bound<TKComboBox>(p, dsDetail, "cbxCategory", "CATEGORY_ID"));
    g.Finish();
    // Filled after the three edits are made, since the list copies the pointers and they are null
    // before that.
    PhoneEdits = {edtWorkPhone, edtFax, edtOtherPhone};
    BindWarnings();
}

// Billing numbers per payor, found by the payor's name.
void TKalmoraDoctorDetailModuleForm::BuildPayorNumbersPage()
{
    using namespace KalmoraDoctorDetailModuleLocal;
    tshPayorNumbers = AddDetailPage("tshPayorNumbers", QStringLiteral("Payor #'s"));
    grdBillingNo = AddPayorNumbersGrid(tshPayorNumbers, QStringLiteral("<b>Billing # info per payor </b>"), edtSearchPayor,
                                       dsBillingNo);
    auto *payorName = AddGridColumn<TKDBTextColumn>(grdBillingNo, "colPayorName", "PAYOR_NAME", QStringLiteral("Payor Name"), false);
    // Adds the auto-size flag to the options the column already has instead of replacing them.
    payorName->SetOptions(payorName->Options() + kcoAutoSize);
    AddGridColumn<TKDBTextColumn>(grdBillingNo, "colPayorCity", "CITY", QStringLiteral("Payor City"), false);
    auto *number = AddGridColumn<TKDBTextColumn>(grdBillingNo, "colBillingNo", "BILLING_NO", QStringLiteral("Payor #"), true);
    colQualifier = AddGridColumn<TKDBComboBoxColumn>(grdBillingNo, "colQualifier", "QUALIFIER", QStringLiteral("Qualifier"), true);
    colQualifier->Items = Qualifiers();
    // The two columns named here are the ones created with true as their last argument; payor name
    // and city get false and are left out of the change marks.
    MarkChangedOnEdit({number, colQualifier}, BillingNoSet);
}

// A row gives the member that receives the action, its name, caption and hint, then the test that
// enables it and the work it does. Separators have a dash as caption and null for the rest.
// Labels, contact logs and documents go through SavedThen, while New and Delete call their methods
// directly. RecordID() is read when an action runs, so a later record is used correctly.
void TKalmoraDoctorDetailModuleForm::BuildActions()
{
    AddActionRows(actPublics, {
        {&actNewDoctor, "actNewDoctor", "New doctor", "New doctor", -1,
         [this] { return Granted(KalmoraScreens::DoctorRecord, KALMORA_PERMISSION_ADD); }, [this] { NewRecord(); }},
        {nullptr, "Sep1", "-", nullptr, -1, nullptr, nullptr},
        {&actPrintLabel, "actPrintLabel", "Print doctor label(s)", "Print label for current doctor", -1,
         RecordGranted(KalmoraScreens::PhysicianLabelsReport, KALMORA_PERMISSION_ACCESS), SavedThen([this] { PrintContactLabel(RecordID(), -1); }, true)},
        {nullptr, "actSep2", "-", nullptr, -1, nullptr, nullptr},
        {&actDoctorContactLogs, "actDoctorContactLogs", "Doctor contact logs", "Doctor contact logs", -1,
         RecordGranted(KalmoraScreens::ContactLogs, KALMORA_PERMISSION_ACCESS), SavedThen([this] { OpenContactLogs(RecordID()); })},
        {&actDocuments, "actDocuments", "Doctor Documents", "Doctor Documents", -1, RecordGranted(KalmoraScreens::DoctorActivityByDocument, KALMORA_PERMISSION_ACCESS),
         SavedThen([this] { Launch(QStringLiteral("M_X_8"), {QStringLiteral("ContactID")}, {RecordID()}); }, true)},
        {nullptr, "Sep3", "-", nullptr, -1, nullptr, nullptr},
        {&actDeleteDoctor, "actDeleteDoctor", "Delete current doctor", "Delete current doctor", -1,
         RecordGranted(KalmoraScreens::DoctorRecord, KALMORA_PERMISSION_DELETE), [this] { DeleteRecord(); }},
    });
}

void TKalmoraDoctorDetailModuleForm::LoadLookups()
{
    using namespace KalmoraDoctorDetailModuleLocal;
    TKalmoraContactRecordForm::LoadLookups();
    cbxCompanyName->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("DoctorCompanyNames"))));
}

// The category choices are fetched again whenever the detail row is opened. The data set passed in
// is not needed for this.
void TKalmoraDoctorDetailModuleForm::DetailOpened(TDataSet *)
{
    using namespace KalmoraDoctorDetailModuleLocal;
    cbxCategory->SetItems(
        VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("CONTACT_CATEGORY"), -1})));
}

// Runs after a record is loaded. Payor numbers are fetched at once just when their page is
// showing; otherwise the page callback set in the constructor fetches them when the user goes
// there, which spares a query.
void TKalmoraDoctorDetailModuleForm::RecordLoaded()
{
    lblLicense->SetCaption(QStringLiteral(" NPI #"));
    RefreshCaption();
    if (pgcDetails->ActivePage() == tshPayorNumbers)
        LoadBillingNumbers();
}

void TKalmoraDoctorDetailModuleForm::LoadBillingNumbers()
{
    using namespace KalmoraDoctorDetailModuleLocal;
    // Without a module there is nothing to load for, so the method leaves before any service call.
    if (!Module())
        return;
    // The column setup and the query name the same service function, so the columns match the rows
    // that follow.
    InitColumns(Contact, QStringLiteral("DOCTOR_BILLINGNO"), grdBillingNo->Columns());
    // The query also runs for a doctor without an ID yet. The test for an ID of zero or less is
    // handed on below and must agree with the one in BeforeApply.
    TDataSet *rows = OpenQuery(Contact, QStringLiteral("DOCTOR_BILLINGNO"), {QStringLiteral("DoctorID")}, {RecordID()});
    // Numbers belong to a saved doctor only.
    ShowGridRows(BillingNoSet, dsBillingNo, grdBillingNo, rows, RecordID() <= 0, 2);
}

void TKalmoraDoctorDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // The numbers are loaded on demand, so the grid may have no data set if its page was not
    // opened; the availability test covers that. This step comes before the base handles the call.
    if (ADataSetName.isEmpty() && grdBillingNo->IsDataSetAvailable())
        grdBillingNo->ApplyChanges();
    // The base decides first and the test below can then only turn the answer to false, so a
    // refusal by the base stands. For the billing set, an ID of -1 or 0 is refused and an ID of 1
    // leaves the base's answer as it is. Letter case in the name does not matter.
    TKalmoraContactRecordForm::BeforeApply(ADataSetName, AAllow);
    if (ADataSetName.compare(KalmoraDoctorDetailModuleLocal::BillingNoSet, Qt::CaseInsensitive) == 0 && RecordID() <= 0)
        AAllow = false;
}

namespace KalmoraDoctorDetailModuleLocal {
// Constructing this object at program start is what registers the module; nothing else in this
// file refers to it.
const TKalmoraModuleRegistrar<TKalmoraDoctorDetailModule> Registrar;
} // namespace KalmoraDoctorDetailModuleLocal
