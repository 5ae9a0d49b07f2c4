/*
 * Builds and runs the record screen of a payor, with its billing and claim preferences, interest
 * rules, adjusters and payor numbers. The contact row in dsContact and the payor row in dsPayor
 * share one id; PairChanged decides which of them a save sends. Both rows are loaded together
 * under BeginUpdate, while the two grids are read when their tab opens. Changing tabs saves. For a
 * new payor, BeforeApply draws an id and stores it in both rows and in the module's PayorID
 * context, which GetPayorID reads.
 */
#include "Practice/KalmoraPayorDetailModule.h"

#include "Billing/KalmoraInvoiceStyle.h"
#include "DB.h"
#include "EditMask.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraInvoiceReprint.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraRecordsParts.h"
#include "Shell/KalmoraActionRows.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraPayorDetailModuleLocal {
using KalmoraRecordsParts::Bound;
using KalmoraRecordsParts::Check;

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// These four names identify the data sets when they are bound, marked as changed, forgotten and
// saved. The calls must use the same text, or a mark would refer to a set that is not bound.
const QString PayorContact = QStringLiteral("Payor.Contact");
const QString PayorDetail = QStringLiteral("Payor.Detail");
const QString PayorAdjusters = QStringLiteral("Payor.PayorAdjusters");
const QString PayorNumbers = QStringLiteral("Payor.Numbers");
constexpr int OtherContactModule = KalmoraScreens::OtherContactRecord; // the rights of adjusters
constexpr int InterestRight = KalmoraScreens::OfficeInterestSettings;

// A page grid of labelled controls, filled column by column.
struct TPayorPageGrid
{
    QWidget *Page;
    QGridLayout *Grid;
    // Next free row of the current column pair; Group, Add and Wide each take one. Captions go in
    // Column and controls in the column to its right.
    int Row = 0;
    int Column = 0;
    // Making the grid with the page as parent installs it as the page's layout and leaves the page
    // to delete it. The struct itself is only needed while the page is being built.
    explicit TPayorPageGrid(QWidget *APage) : Page(APage), Grid(new QGridLayout(APage))
    {
        Grid->setContentsMargins(8, 8, 8, 8);
        Grid->setHorizontalSpacing(6);
    }
    void Group(const QString &ACaption)
    {
        // The caption is escaped because it stands between bold tags: an & or < in it would
        // otherwise be read as markup.
        Grid->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(ACaption.toHtmlEscaped()), Page), Row++, Column, 1, 2);
    }
    QWidget *Add(const QString &ACaption, QWidget *AControl)
    {
        auto *l = new TKControlLabel(Page);
        l->SetCaption(ACaption);
        // This link is also how labels are found again later: the constructor,
        // BuildDataPreferencesTab and RefreshFieldWarnings search the labels for the one whose
        // focus control is a given edit.
        l->SetFocusControl(AControl);
        Grid->addWidget(l, Row, Column);
        Grid->addWidget(AControl, Row++, Column + 1);
        // The controls take the width; captions keep what their text needs.
        Grid->setColumnStretch(Column + 1, 1);
        // The label is returned for callers that show and hide it together with its control, as is
        // done for the clearing house.
        return l;
    }
    void Wide(QWidget *AControl) { Grid->addWidget(AControl, Row++, Column, 1, 2); }
    void NextColumn()
    {
        // A caption and its control take a grid column each, so the next pair starts two further
        // on, from 0 to 2, and again at the top row.
        Column += 2;
        Row = 0;
    }
    // The row count is one past the last row, so the stretch falls on an empty row and pushes the
    // controls to the top. Call it last: a control added afterwards could land in the stretching
    // row.
    void Finish() { Grid->setRowStretch(Grid->rowCount(), 1); }
};

// A payor flag: its field and its box's caption.
struct TPayorFlag
{
    const char *Field, *Caption;
};

// The choices of the claim's boxes 33 and of the time in and out, on the paper and the electronic claim alike.
QStringList Box33Choices()
{
    // Entries have the form caption=value, here and in the other choice lists: the left part is
    // for the user, the right part is what the field holds.
    return {QStringLiteral("Billing Location=B"), QStringLiteral("Managing/Billing Provider=A"),
            QStringLiteral("Treating Provider=C")};
}

QStringList TimeInOutChoices()
{
    return {QStringLiteral("None=N"), QStringLiteral("Standard Format=Y"), QStringLiteral("Military Format=M")};
}

bool ElectronicStyle(int AStyle)
{
    // These three styles bring up the clearing house. The -1 that SelectedStyle gives for an empty
    // box is not among them, so no choice counts as not electronic.
    return AStyle == 9 || AStyle == 10 || AStyle == 17;
}

QStringList InvoiceStyleItems()
{
    // The style list is delivered in a TStringList while the combo boxes take a QStringList, so
    // the lines are copied over in their order.
    TStringList list;
    GetInvoiceStyleList(&list);
    QStringList items;
    for (int i = 0; i < list.Count(); ++i)
        items << list.Strings(i);
    return items;
}

} // namespace KalmoraPayorDetailModuleLocal

namespace PayorDetailLocal = KalmoraPayorDetailModuleLocal;

TKCustomModuleFormClass TKalmoraPayorDetailModule::FormClass()
{
    return ModuleFormClassOf<TKalmoraPayorDetailModuleForm>();
}

// ---------------------------------------------------------------------------

// Stays long: the screen's settings, then one call per page.
TKalmoraPayorDetailModuleForm::TKalmoraPayorDetailModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDetailModuleForm(AOwner, AParent)
    , FSelectedAdjusters(std::make_unique<TStringList>())
    , FDefaultValues(std::make_unique<TStringList>())
{
    using namespace KalmoraPayorDetailModuleLocal;
    setObjectName(QStringLiteral("KalmoraPayorDetailModuleForm"));
    setWindowTitle(QStringLiteral("Payor"));
    // The flag fields of the payor hold Y and N, so these are the two texts the check boxes have
    // to read and write.
    CheckBoxTrueString = QStringLiteral("Y");
    CheckBoxFalseString = QStringLiteral("N");
    dsContact = AddRecordSource("dsContact");
    dsPayor = AddRecordSource("dsPayor");
    // Both sources report to the same method, because what has to be sent depends on the state of
    // both rows and not only on the one that changed.
    dsContact->OnChange = [this](QObject *) { PairChanged(dsContact); };
    dsPayor->OnChange = [this](QObject *) { PairChanged(dsPayor); };

    tshGeneral->SetCaption(QStringLiteral("Payor"));
    // The pages must exist before the Build calls below, which use them as parents for their
    // controls.
    tshDataPreferences = AddDetailPage("tshDataPreferences", QStringLiteral("Data Preferences"));
    tshBillingPreferences = AddDetailPage("tshBillingPreferences", QStringLiteral("Billing Preferences"));
    tshHCFAPreferences = AddDetailPage("tshHCFAPreferences", QStringLiteral("HCFA Preferences"));
    tshEDIPreferences = AddDetailPage("tshEDIPreferences", QStringLiteral("EDI Preferences"));
    tshAdjusters = AddDetailPage("tshAdjusters", QStringLiteral("Adjusters"));
    tshPayorNumbers = AddDetailPage("tshPayorNumbers", QStringLiteral("Payor Numbers"));
    tshDefaultBillingRule = AddDetailPage("tshDefaultBillingRule", QStringLiteral("Default Billing Rule"));
    tshInterest = AddDetailPage("tshInterest", QStringLiteral("Interest"));

    BuildPayorTab();
    BuildPreferenceTabs();
    BuildBillingRuleTab();
    BuildInterestTab();
    BuildAdjustersTab();
    BuildPayorNumbersTab();
    BuildPublicActions();

    // Comes after the Build calls, since it works on labels that must already exist, and before
    // the loop below, which then sets five captions again. In the other order those five could be
    // lost.
    InitLabels(Contact, QStringLiteral("CONTACT_DETAIL"), dsContact, true);
    InitLabels(Contact, QStringLiteral("PAYOR_DETAIL"), dsPayor, true);
    // The captions the screen gives itself win over the catalogue's.
    for (TKControlLabel *l : findChildren<TKControlLabel *>()) {
        // The postal code and region captions come from the practice's settings when these hold
        // one. Without settings, or with an empty text, they fall back to Zip Code and State.
        if (l->FocusControl() == edtCompanyName)
            l->SetCaption(QStringLiteral(" Name"));
        else if (l->FocusControl() == edtWorkEmail)
            l->SetCaption(QStringLiteral(" Email"));
        else if (l->FocusControl() == edtWorkPhone)
            l->SetCaption(QStringLiteral(" Phone"));
        else if (l->FocusControl() == edtPostalCode)
            l->SetCaption(QLatin1Char(' ')
                          + (GlobalSettings() && !GlobalSettings()->PostalCodeCaption().isEmpty()
                                 ? GlobalSettings()->PostalCodeCaption()
                                 : QStringLiteral("Zip Code")));
        else if (l->FocusControl() == cbxRegion)
            l->SetCaption(QLatin1Char(' ')
                          + (GlobalSettings() && !GlobalSettings()->RegionCaption().isEmpty() ? GlobalSettings()->RegionCaption()
                                                                                              : QStringLiteral("State")));
    }

    ApplyRecordDefaults();

    // Leaving a tab saves it.
    pgcDetails->OnChanging = [this](QObject *, TKCustomPage *, TKCustomPage *&) { ApplyChanges(); };
    // Runs when the new page is already active. The save in OnChanging may just have given a new
    // payor its id and name, so the caption and key information are shown again. The adjuster
    // flags are dropped before the grids are read, and the two grid tabs are read anew each time
    // they are opened.
    pgcDetails->OnChange = [this](QObject *Sender) {
        pgcDetailsChange(Sender);
        ShowCaption(0, QString(), -1);
        ShowKeyInformation(GetPayorID(), -1);
        ClearAdjusterFlags();
        if (pgcDetails->ActivePage() == tshAdjusters)
            LoadAdjusters();
        else if (pgcDetails->ActivePage() == tshPayorNumbers)
            LoadPayorNumbers();
    };
}

TKalmoraPayorDetailModuleForm::~TKalmoraPayorDetailModuleForm()
{
    // The handlers are taken off and the grids let go of their sources before the child controls
    // are destroyed. Otherwise a change raised during destruction could call back into a form
    // whose own members are already gone.
    if (pgcDetails) {
        pgcDetails->OnChange = nullptr;
        pgcDetails->OnChanging = nullptr;
    }
    dsContact->OnChange = nullptr;
    dsPayor->OnChange = nullptr;
    if (grdAdjusters)
        grdAdjusters->SetDataSource(nullptr);
    if (grdGroupNumbers)
        grdGroupNumbers->SetDataSource(nullptr);
}

// ---- building ------------------------------------------------------------------------

void TKalmoraPayorDetailModuleForm::BuildPayorTab()
{
    using namespace KalmoraPayorDetailModuleLocal;
    // Name, address, phones and email are bound to dsContact; the contact person, identifier, web
    // site and billing choices to dsPayor. Edits on this one page can therefore change either row
    // or both, which PairChanged sorts out.
    TPayorPageGrid g(tshGeneral);
    QWidget *p = tshGeneral;
    g.Group(QStringLiteral("Name"));
    g.Add(QStringLiteral(" Name"), edtCompanyName = Bound<TKTextEdit>(p, dsContact, "edtCompanyName", "COMPANY_NAME"));
    g.Add(QStringLiteral(" Contact"), edtContactName = Bound<TKTextEdit>(p, dsPayor, "edtContactName", "CONTACT_NAME"));
    g.Add(QStringLiteral(" Identifier"), edtIdentifier = Bound<TKTextEdit>(p, dsPayor, "edtIdentifier", "IDENTIFIER"));
    g.Group(QStringLiteral("Address"));
    g.Add(QStringLiteral(" Street"), edtStreet = Bound<TKMemo>(p, dsContact, "edtStreet", "STREET"));
    g.Add(QStringLiteral(" City"), edtCity = Bound<TKTextEdit>(p, dsContact, "edtCity", "CITY"));
    g.Add(QStringLiteral(" State"), cbxRegion = Bound<TKComboBox>(p, dsContact, "cbxRegion", "REGION_ID"));
    g.Add(QStringLiteral(" Zip Code"), edtPostalCode = Bound<TKTextEdit>(p, dsContact, "edtPostalCode", "POSTAL_CODE"));
    g.Add(QStringLiteral(" Country"), cbxCountry = Bound<TKComboBox>(p, dsContact, "cbxCountry", "COUNTRY_ID"));
    g.Add(QStringLiteral(" Zone"), cbxZone = Bound<TKComboBox>(p, dsContact, "cbxZone", "ZONE_ID"));
    g.NextColumn();
    g.Group(QStringLiteral("Phone Numbers"));
    g.Add(QStringLiteral(" Phone"), edtWorkPhone = Bound<TKPhoneEdit>(p, dsContact, "edtWorkPhone", "WORK_PHONE"));
    g.Add(QStringLiteral(" Fax"), edtFax = Bound<TKPhoneEdit>(p, dsContact, "edtFax", "FAX"));
    g.Add(QStringLiteral(" Other phone"), edtOtherPhone = Bound<TKPhoneEdit>(p, dsContact, "edtOtherPhone", "OTHER_PHONE"));
    g.Group(QStringLiteral("E-mail"));
    g.Add(QStringLiteral(" Email"), edtWorkEmail = Bound<TKButtonEdit>(p, dsContact, "edtWorkEmail", "WORK_EMAIL"));
    edtWorkEmail->SetCharCase(TEditCharCase::ecLowerCase);
    g.Add(QStringLiteral(" Web site"), edtWebSite = Bound<TKButtonEdit>(p, dsPayor, "edtWebSite", "WEBSITE"));
    g.Group(QStringLiteral("Billing"));
    g.Add(QStringLiteral(" Invoice Style"),
          cbxPrimaryInvoiceStyle = Bound<TKComboBox>(p, dsPayor, "cbxPrimaryInvoiceStyle", "PRIMARY_INVOICESTYLEID"));
    g.Add(QStringLiteral(" Kind"), cbxBillingKind = Bound<TKComboBox>(p, dsPayor, "cbxBillingKind", "BILLINGKIND_ID"));
    g.Add(QStringLiteral(" Subsequent Invoice Style"),
          cbxSubsequentInvoiceStyle = Bound<TKComboBox>(p, dsPayor, "cbxSubsequentInvoiceStyle", "SUBSEQUENT_INVOICESTYLEID"));
    // The label is kept because UpdateClearingHouse hides it together with its box.
    lblClearingHouse = g.Add(QStringLiteral(" Clearing House"),
                             cbxClearingHouse = Bound<TKComboBox>(p, dsPayor, "cbxClearingHouse", "CLEARINGHOUSE_ID"));
    g.Add(QStringLiteral(" Network"), cbxNetwork = Bound<TKComboBox>(p, dsPayor, "cbxNetwork", "NETWORK_ID"));
    g.Finish();
    // These fields hold the id of a choice, so the boxes are set to choosing from the list instead
    // of typing a text that has no id behind it.
    for (TKComboBox *c : {cbxPrimaryInvoiceStyle, cbxSubsequentInvoiceStyle, cbxBillingKind, cbxClearingHouse, cbxNetwork,
                          cbxRegion, cbxCountry, cbxZone})
        c->SetStyle(kbsDropdownList);

    // Loading a record can change these boxes as well. The three methods called here test
    // IsUpdating first, so the rules below them apply to a choice by the user and not to stored
    // values being shown.
    cbxPrimaryInvoiceStyle->OnChange = [this](QObject *) { cbxPrimaryInvoiceStyleListItemChange(); };
    cbxSubsequentInvoiceStyle->OnChange = [this](QObject *) { cbxSubsequentInvoiceStyleListItemChange(); };
    cbxCountry->OnChange = [this](QObject *) { cbxCountryListItemChange(); };
    // The list is typed as TKCustomEdit because a text edit and three phone edits meet only in
    // that base class.
    for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{edtPostalCode, edtWorkPhone, edtFax, edtOtherPhone}) {
        e->OnExit = [this](QObject *) { RefreshFieldWarnings(); };
        // The picture list, picture index and text are filled in for a bad value only. The early
        // returns leave them as they came, so a good value brings no warning of its own.
        e->OnShowHint = [this](QObject *S, QList<QImage> &I, int &X, QString &M) {
            auto *edit = qobject_cast<TKCustomEdit *>(S);
            if (!edit)
                return;
            const bool postal = edit == edtPostalCode;
            const QString text = edit->AsValue().trimmed();
            // A postal code is bad when it is not empty, a mask is known for the country and
            // MatchEditMask gives more than 0. Without a mask, every code passes. The phone edits
            // are judged by IsValidPhoneNumber alone.
            const bool bad = postal ? !text.isEmpty() && !FPostalMask.isEmpty() && MatchEditMask(FPostalMask, text) > 0
                                    : !IsValidPhoneNumber(edit->AsValue());
            if (!bad)
                return;
            I = KalmoraResourceImages(TKalmoraImageList::Status);
            X = 1;
            M = postal ? QStringLiteral("Bad Postal/Zip code") : QStringLiteral("Bad phone number");
        };
    }
    edtWorkEmail->OnButtonClick = [this](QObject *) {
        const QString address = edtWorkEmail->AsValue().trimmed();
        if (!address.isEmpty() && KalmoraGlobalResources)
            KalmoraGlobalResources->OpenFile(this, QStringLiteral("mailto:") + address);
    };
    edtWebSite->OnButtonClick = [this](QObject *) {
        const QString address = edtWebSite->AsValue().trimmed();
        if (address.isEmpty() || !KalmoraGlobalResources)
            return;
        // An address that begins with http, in either case and so with https too, is opened as it
        // stands. Any other text gets the scheme put in front, so a bare host name is opened as a
        // web page and not as a file.
        KalmoraGlobalResources->OpenFile(this, address.startsWith(QStringLiteral("http"), Qt::CaseInsensitive)
                                                   ? address
                                                   : QStringLiteral("http://") + address);
    };
}

void TKalmoraPayorDetailModuleForm::BuildPreferenceTabs()
{
    BuildDataPreferencesTab();
    BuildBillingPreferencesTab();
    BuildHCFAPreferencesTab();
    BuildEDIPreferencesTab();
    // Hidden until a record is loaded; KCustomModuleFormViewInitialize then shows the box and its
    // label if the practice works with groups.
    cbxGroupAttendance->setVisible(false);
}

// A flag box a line for each field, the first box of a field kept by name.
void TKalmoraPayorDetailModuleForm::AddFlags(KalmoraPayorDetailModuleLocal::TPayorPageGrid &APage,
                                             std::initializer_list<KalmoraPayorDetailModuleLocal::TPayorFlag> AFlags)
{
    using namespace KalmoraPayorDetailModuleLocal;
    for (const TPayorFlag &f : AFlags) {
        const QString field = QString::fromLatin1(f.Field);
        // The page's name is part of the box's name because a field can have a box on two pages.
        // ONE_DATE_PER_CLAIM_FORM, for example, appears on both the HCFA and the EDI page, and
        // each box needs a name of its own.
        TKCheckBox *box = Check(APage.Page, dsPayor, QStringLiteral("chk%1_%2").arg(field).arg(APage.Page->objectName()).toLatin1().constData(),
                                f.Field, f.Caption);
        APage.Wide(box);
        // A later box for the same field does not replace the first. BuildPreferenceTabs builds
        // the HCFA page before the EDI page, so a field they share leads to its HCFA box.
        if (!FlagBoxes.contains(field))
            FlagBoxes.insert(field, box);
    }
}

TKComboBox *TKalmoraPayorDetailModuleForm::AddChoice(KalmoraPayorDetailModuleLocal::TPayorPageGrid &APage, const char *ACaption,
                                                     const char *AName, const char *AField, const QStringList &AItems)
{
    using namespace KalmoraPayorDetailModuleLocal;
    // Choices made here belong to the payor row. The box is returned for a caller that needs it
    // later; most callers only want it on the page.
    auto *c = Bound<TKComboBox>(APage.Page, dsPayor, AName, AField);
    c->SetStyle(kbsDropdownList);
    c->SetItems(AItems);
    APage.Add(QString::fromLatin1(ACaption), c);
    return c;
}

// What service entry asks for.
void TKalmoraPayorDetailModuleForm::BuildDataPreferencesTab()
{
    using namespace KalmoraPayorDetailModuleLocal;
    TPayorPageGrid g(tshDataPreferences);
    AddFlags(g, {{"ALWAYS_CHARGE", "Always charge this payor?"},
              {"BODYPART_REQUIRED", "Require Body Part code in Service entry"},
              {"DIAGNOSIS_REQUIRED", "Require Diagnosis code in Service entry"},
              {"INJURY_REQUIRED", "Require Injury code in Service entry"},
              {"SERVICELOCATION_REQUIRED", "Require service location in Service entry"},
              {"NOTBILL_FROM_CLIENT", "Can't bill from client screen"},
              {"SHOW_TOTALFEE_ONLY", "Show total fee only on the invoices"},
              {"TAX_EXEMPT", "Tax Exempt"}});
    cbxGroupAttendance = AddChoice(g, " Group Attendance", "cbxGroupAttendance", "GROUP_ATTENDANCE",
                               {QStringLiteral("None=X"), QStringLiteral("Names Only=N"), QStringLiteral("Names & Dates=D")});
    // AddChoice returns the box and not its label, so the label is looked up by its focus control.
    // It is needed to show and hide both together.
    for (TKControlLabel *l : tshDataPreferences->findChildren<TKControlLabel *>())
        if (l->FocusControl() == cbxGroupAttendance)
            lblGroupAttendance = l;
    AddFlags(g, {{"DO_NOT_SHOW_PROVIDERINFO", "Do not show provider info."}});
    g.Finish();
    // These three boxes are set or blocked by the invoice style, so they get members of their own.
    // They are taken from FlagBoxes after AddFlags has filled it; a field name that is not in
    // there would give a null pointer.
    chkAlwaysCharge = FlagBoxes.value(QStringLiteral("ALWAYS_CHARGE"));
    chkServiceLocationRequired = FlagBoxes.value(QStringLiteral("SERVICELOCATION_REQUIRED"));
    chkNotBillFromClient = FlagBoxes.value(QStringLiteral("NOTBILL_FROM_CLIENT"));
}

// Billing preferences, with the United States group.
void TKalmoraPayorDetailModuleForm::BuildBillingPreferencesTab()
{
    using namespace KalmoraPayorDetailModuleLocal;
    TPayorPageGrid g(tshBillingPreferences);
    gbxUSBillingPreferences = new QWidget(tshBillingPreferences);
    gbxUSBillingPreferences->setObjectName(QStringLiteral("gbxUSBillingPreferences"));
    TPayorPageGrid us(gbxUSBillingPreferences);
    // The group is a grid inside a grid. Without margins of its own, its controls line up with the
    // boxes the page adds below it.
    us.Grid->setContentsMargins(0, 0, 0, 0);
    AddChoice(us, " Diagnostic Coding System", "cbxDiagnosticCodingSystem", "DIAGNOSTIC_CODING_SYSTEM",
          {QStringLiteral("ICD9=09"), QStringLiteral("ICD10=10")});
    AddFlags(us, {{"BILLED_UNDER_MANAGINGPROVIDER", "All services to be billed under managing provider"},
               {"ENABLE_CCI_CHECKING", "Enable CCI Checking"},
               {"SEND_RENDERINGPROVIDER", "Send rendering provider when it is same as billing provider"},
               {"HCFA_SEND_FLR", "Always send FLR following the assessment code"},
               {"INCIDENT_PHYSICIAN_REQUIRED", "Incident physician is required"},
               {"AUTO_PREDICTIVE_WRITEOFF", "Auto write-off to Predictive"},
               {"USE_TREATMENTPLAN_AUTHINFO", "Use treatment plan authorization information"}});
    g.Wide(gbxUSBillingPreferences);
    AddFlags(g, {{"NOT_BILL_IFEXISTS_OPENED_PNOTES", "Do not invoice charges with incomplete daily notes"},
              {"HIDE_CLIENT_INFO", "Hide patient information"}});
    g.Finish();
}

// The claim form.
void TKalmoraPayorDetailModuleForm::BuildHCFAPreferencesTab()
{
    using namespace KalmoraPayorDetailModuleLocal;
    TPayorPageGrid g(tshHCFAPreferences);
    QWidget *p = tshHCFAPreferences;
    // The check box shares its row with the prefix text, so both go into a row layout instead of
    // through AddFlags. That is why the box is entered in FlagBoxes by hand.
    auto *box19 = new QHBoxLayout;
    chkShowLastDoctorVisit = Check(p, dsPayor, "chkShowLastDoctorVisit", "SHOW_LASTVISIT_DATE",
                                   "Show last doctor visit date in box 19.   Prefix text");
    FlagBoxes.insert(QStringLiteral("SHOW_LASTVISIT_DATE"), chkShowLastDoctorVisit);
    edtPrefixText = Bound<TKTextEdit>(p, dsPayor, "edtPrefixText", "PREFIX_TEXT");
    box19->addWidget(chkShowLastDoctorVisit);
    box19->addWidget(edtPrefixText);
    // Going past Add and Wide means the row has to be counted up here, or the next control would
    // land in the same cells.
    g.Grid->addLayout(box19, g.Row++, g.Column, 1, 2);
    cbxDateFormatBox19 = Bound<TKComboBox>(p, dsPayor, "cbxDateFormatBox19", "DATEFORMAT_IN_BOX19");
    g.Wide(KalmoraCaptionFor(cbxDateFormatBox19, QStringLiteral("Last Doctor Visit Date Format")));
    cbxDateFormatBox19->SetStyle(kbsDropdownList);
    // The format is shown in capitals and stored in small letters, so MM/DD/YY is kept as
    // mm/dd/yy. The last choice stores NA in place of a format.
    cbxDateFormatBox19->SetItems(QStringList{
        QStringLiteral("MM/DD/YYYY=mm/dd/yyyy"), QStringLiteral("MMDDYYYY=mmddyyyy"), QStringLiteral("DD/MM/YYYY=dd/mm/yyyy"),
        QStringLiteral("DDMMYYYY=ddmmyyyy"), QStringLiteral("YYYY/MM/DD=yyyy/mm/dd"), QStringLiteral("YYYYMMDD=yyyymmdd"),
        QStringLiteral("MM/DD/YY=mm/dd/yy"), QStringLiteral("MMDDYY=mmddyy"), QStringLiteral("DD/MM/YY=dd/mm/yy"),
        QStringLiteral("DDMMYY=ddmmyy"), QStringLiteral("YY/MM/DD=yy/mm/dd"), QStringLiteral("YYMMDD=yymmdd"),
        QStringLiteral("No date required=NA")});
    g.Wide(cbxDateFormatBox19);
    AddFlags(g, {{"INCLUDE_DATE_SIGNED_IN_BOX31", "Include Date Signed in Box 31 of eHCFA"},
              {"SHOW_CLIENT_SIGNATURE_DATE", "Show client signature date in Box 12"},
              {"ONE_DATE_PER_CLAIM_FORM", "One claim form/submission per date"},
              {"ONE_PROVIDER_PER_CLAIM_FORM", "Only one treating provider per claim form/submission"},
              {"SEND_OTHER", "Send OTHER even if no CAUSE OF INJURY is selected"},
              {"ENABLE_BOX_24H", "Enable Box 24H"},
              {"USE_SSN_IN_BOX25", "Use SSN In Box 25"},
              {"HCFA_NOT_INCLUDE_TAXONOMY_CODE", "Do not show taxonomy codes on HCFA-1500 red form"},
              {"NOT_INCLUDE_SUBSEQUENT_PAYOR", "Do not include other payor"},
              {"HCFA_NOT_SHOW_PAYORINFO", "Do not show payor info"},
              {"PQRSFUNC_REQUIRED", "MIPS/FUNC reporting is required"},
              {"SHOW_PRIMARYID_IN_BOX9A", "Show Primary Insured's ID in Box 9A"}});
    // These two exclude each other through the handlers set at the end of this method, so each
    // needs a member. The EXCLUDE_LOOP2310C field has a second box on the EDI page under another
    // caption.
    chkHCFAIncludeBox32 = Check(p, dsPayor, "chkHCFAIncludeBox32", "HCFA_INCLUDE_BOX32", "Include Box 32 always");
    chkHCFAExcludeBox32 = Check(p, dsPayor, "chkHCFAExcludeBox32", "EXCLUDE_LOOP2310C", "Exclude box 32 always");
    g.Wide(chkHCFAIncludeBox32);
    g.Wide(chkHCFAExcludeBox32);
    FlagBoxes.insert(QStringLiteral("HCFA_INCLUDE_BOX32"), chkHCFAIncludeBox32);
    FlagBoxes.insert(QStringLiteral("EXCLUDE_LOOP2310C"), chkHCFAExcludeBox32);
    AddFlags(g, {{"HCFA_ENABLE_BOX30", "Enable Box 30 for 2014 forms"},
              {"BOX14_INJURYDATE", "Box 14 to contain Injury Date"},
              {"EXCLUDE_MIPS_IN_CLAIMS", "Don\u2019t include MIPS in claims submissions"}});
    g.NextColumn();
    AddChoice(g, " Box 31 show", "cbxBox31", "HCFA_31_SHOW",
          {QStringLiteral("Managing/Billing Provider Name=M"), QStringLiteral("Clinic Name=C"),
           QStringLiteral("Treating Provider Name=T"), QStringLiteral("SIGNATURE ON FILE=Z"), QStringLiteral("<None>=X")});
    AddChoice(g, " Box 29 Special contents", "cbxBox29", "FORCE_BOX29_TOBE_0",
          {QStringLiteral("Force to $0=Y"), QStringLiteral("Do not include client payments=X"),
           QStringLiteral("Do not include adjustments=Z"), QStringLiteral("None of the above=N")});
    AddChoice(g, " Box 26 show", "cbxBox26", "HCFA_BOX26_SHOW",
          {QStringLiteral("File#=FO"), QStringLiteral("Invoice#=IN"), QStringLiteral("File#-Invoice#=FI")});
    // The two box 33 fields and the time in and out also have a combo box on the EDI page. Taking
    // the items from the shared functions keeps both pages offering the same values for one field.
    AddChoice(g, " Box 33a/33b show", "cbxBox33ab", "HCFA_33AB_SHOW", Box33Choices());
    AddChoice(g, " Box 33 show", "cbxBox33", "HCFA_33_SHOW", Box33Choices());
    g.Add(QStringLiteral(" Text show on forms when not primary"),
          Bound<TKTextEdit>(p, dsPayor, "edtTextNextToPayorName", "TEXT_NEXTTO_PAYORNAME"));
    AddChoice(g, " Box 15 show", "cbxBox15", "BOX15_SHOW",
          {QStringLiteral("Initial treatment date=I"), QStringLiteral("Assessment date=A"), QStringLiteral("Injury date=J"),
           QStringLiteral("Last XRay date=X")});
    AddChoice(g, " Include time in/out on each service", "cbxTimeInOutHCFA", "INCLUDE_TIMEINOUT", TimeInOutChoices());
    g.Finish();
    // The handlers are attached last, so making and filling the controls above can't set them off
    // while some of the members they use are still null.
    chkHCFAIncludeBox32->OnChange = [this](QObject *) { chkHCFAIncludeBox32Change(); };
    chkHCFAExcludeBox32->OnChange = [this](QObject *) { chkHCFAExcludeBox32Change(); };
    chkShowLastDoctorVisit->OnChange = [this](QObject *) { chkShowLastDoctorVisitChange(); };
    for (const char *f : {"NOT_BILL_IFEXISTS_OPENED_PNOTES", "HIDE_CLIENT_INFO"})
        if (TKCheckBox *b = FlagBoxes.value(QString::fromLatin1(f)))
            b->OnChange = [this](QObject *) { chkShowLastDoctorVisitChange(); };
}

// The electronic claim.
void TKalmoraPayorDetailModuleForm::BuildEDIPreferencesTab()
{
    using namespace KalmoraPayorDetailModuleLocal;
    TPayorPageGrid g(tshEDIPreferences);
    QWidget *p = tshEDIPreferences;
    // Six of these fields also have a box on the HCFA page, the one per date and one per provider
    // flags among them. Both boxes are bound to the same field of dsPayor, so it is one setting
    // shown twice and not two settings.
    AddFlags(g, {{"EDI837_SUPERVISINGPROVIDER", "Include incident primary provider information"},
              {"EDI837_CLIENTPAIDAMT_ONLOOP2300", "Include patient paid amounts on loop 2300"},
              {"NOT_SHOW_SERVICEOFFICE_NPI",
               "Don't include service office NPI in Loop 2310C when it is the same as the billing office NPI"},
              {"EDI_SSN_2010CA", "Loop 2010CA: Include Patient Identifier (SSN)"},
              {"ONE_DATE_PER_CLAIM_FORM", "One claim form/submission per date"},
              {"ONE_PROVIDER_PER_CLAIM_FORM", "Only one treating provider per claim form/submission"},
              {"NOT_INCLUDE_SUBSEQUENT_PAYOR", "Do not include other payor"},
              {"PQRSFUNC_REQUIRED", "MIPS/FUNC reporting is required"},
              {"EXCLUDE_MIPS_IN_CLAIMS", "Don\u2019t include MIPS in claims submissions"},
              {"EXCLUDE_LOOP2310C", "Exclude loop 2310C (Box 32): Service facility location information"},
              {"EDI_NOT_ADJUST_TO_NEGATIVE", "Never adjust to less than $0.00 during EDI835 posting"},
              {"EDI_EXCLUDE_ADJUSTMENT", "Don't send claim level adjustment information"},
              {"EDI_INCLUDE_CLAIMNUMBER", "Loop 2010BA/2010CA: Include Claim Number"},
              {"SEND_BOTH_DN_DK", "Send both Referring and Ordering Provider"},
              {"INCLUDE_SERVICEDATE_RANGE", "Include service date range in Loop 2400/DTP02"}});
    g.NextColumn();
    AddChoice(g, " Loop 2010AA to contain", "cbxLoop2010AA", "EDI_LOOP2010AA",
          {QStringLiteral("Service Location=SL"), QStringLiteral("Billing Location=BL"), QStringLiteral("Billing Provider=BP")});
    AddFlags(g, {{"EDI_EXCLUDE_NAME", "Exclude the name from this loop"}});
    AddChoice(g, " Box 33a/33b show", "cbxEDIBox33ab", "HCFA_33AB_SHOW", Box33Choices());
    AddChoice(g, " Box 33 show", "cbxEDIBox33", "HCFA_33_SHOW", Box33Choices());
    AddChoice(g, " Include time in/out on each service", "cbxTimeInOutEDI", "INCLUDE_TIMEINOUT", TimeInOutChoices());
    g.Add(QStringLiteral(" Pay to Name (EDI Loop 2010AB)"),
          Bound<TKTextEdit>(p, dsPayor, "edtPayToName", "EDI_LOOP2010AB_NAME"));
    g.Add(QStringLiteral(" Pay to Street Address"), Bound<TKMemo>(p, dsPayor, "edtPayToStreet", "EDI_LOOP2010AB_STREET"));
    g.Add(QStringLiteral(" Pay to City"), Bound<TKTextEdit>(p, dsPayor, "edtPayToCity", "EDI_LOOP2010AB_CITY"));
    // The regions offered here and the mask of the zip below come from
    // KCustomModuleFormViewInitialize. Both are read for country id 2, whatever country the
    // payor's own address has.
    g.Add(QStringLiteral(" Pay to State"), cbxPayToState = Bound<TKComboBox>(p, dsPayor, "cbxPayToState", "EDI_LOOP2010AB_REGIONID"));
    cbxPayToState->SetStyle(kbsDropdownList);
    g.Add(QStringLiteral(" Pay to Zip"), edtPayToZip = Bound<TKTextEdit>(p, dsPayor, "edtPayToZip", "EDI_LOOP2010AB_ZIP"));
    g.Finish();
}

void TKalmoraPayorDetailModuleForm::BuildBillingRuleTab()
{
    using namespace KalmoraPayorDetailModuleLocal;
    TPayorPageGrid g(tshDefaultBillingRule);
    QWidget *p = tshDefaultBillingRule;
    g.Group(QStringLiteral("Coverage Renewal"));
    rbxCoverageRenewal = new TKRadioGroup(p);
    rbxCoverageRenewal->setObjectName(QStringLiteral("rbxCoverageRenewal"));
    rbxCoverageRenewal->SetCaption(QStringLiteral("Coverage Renewal"));
    TStringList items;
    // The order of the items matters: rbxCoverageRenewalChange takes index 1 to mean Every and
    // anything else to mean no renewal.
    items.Add(QStringLiteral("Never=N"));
    items.Add(QStringLiteral("Every=Y"));
    rbxCoverageRenewal->SetItems(items);
    rbxCoverageRenewal->SetDataSource(dsPayor);
    rbxCoverageRenewal->SetFieldName(QStringLiteral("BILLINGRULE_RENEWTYPE"));
    rbxCoverageRenewal->setMinimumSize(140, 72);
    rbxCoverageRenewal->Loaded();
    rbxCoverageRenewal->SetItemIndex(0);
    auto *renewal = new QHBoxLayout;
    renewal->addWidget(rbxCoverageRenewal);
    cbxRenewalMonths = Bound<TKComboBox>(p, dsPayor, "cbxRenewalMonths", "BILLINGRULE_RENEWMONTH");
    cbxRenewalMonths->SetStyle(kbsDropdownList);
    QStringList months;
    // Gives January=1 up to December=12. The English locale is named so that the captions don't
    // follow the language of the computer, like the other captions of the screen.
    for (int m = 1; m <= 12; ++m)
        months << QStringLiteral("%1=%2").arg(QLocale(QLocale::English).monthName(m)).arg(m);
    cbxRenewalMonths->SetItems(months);
    renewal->addWidget(cbxRenewalMonths);
    edtRenewalDay = Bound<TKSpinEdit>(p, dsPayor, "edtRenewalDay", "BILLINGRULE_RENEWDAY");
    renewal->addWidget(KalmoraCaptionFor(edtRenewalDay, QStringLiteral("and Day")));
    // 1 to 31 is only the range to start with. Once a month is known,
    // cbxRenewalMonthsListItemChange lowers the upper end to what that month allows.
    edtRenewalDay->SetMin(1);
    edtRenewalDay->SetMax(31);
    edtRenewalDay->SetStep(1);
    edtRenewalDay->setMaximumWidth(60);
    renewal->addWidget(edtRenewalDay);
    renewal->addStretch();
    g.Grid->addLayout(renewal, g.Row++, g.Column, 1, 2);
    // A precision below 0 and an empty format leave the edit's own settings alone. The total
    // visits pass 0 and so take whole numbers. None of the amounts made here may be negative.
    const auto amount = [&](const char *ACaption, const char *AName, const char *AField, const char *AFormat, int APrecision) {
        auto *e = Bound<TKNumericEdit>(p, dsPayor, AName, AField);
        e->SetAllowNegative(false);
        if (APrecision >= 0)
            e->SetPrecision(APrecision);
        if (*AFormat)
            e->SetDisplayFormat(QString::fromLatin1(AFormat));
        g.Add(QString::fromLatin1(ACaption), e);
        return e;
    };
    g.Group(QStringLiteral("Payor Portion"));
    // In this format %% stands for one percent sign, so 80 is shown as 80.00 %.
    amount(" Percentage", "edtPercentage", "BILLINGRULE_PERCENTAGE", "%2.2f %%", -1);
    amount(" Amount Per Day", "edtAmountPerDay", "BILLINGRULE_AMOUNTPERDAY", "", -1);
    amount(" Total Visits", "edtVisits", "BILLINGRULE_VISITS", "", 0);
    amount(" Total Amount", "edtTotalAmount", "BILLINGRULE_TOTALAMOUNT", "", -1);
    amount(" Total Units", "edtUnits", "BILLINGRULE_UNITS", "", -1);
    amount(" Units Per Day", "edtUnitsPerDay", "BILLINGRULE_UNITPERDAY", "%2.2f", -1);
    g.NextColumn();
    g.Group(QStringLiteral("Coverage Date"));
    // The length of the coverage is kept in two fields, a number and a unit: 6 here with M in the
    // period box stands for six months.
    auto *duration = Bound<TKSpinEdit>(p, dsPayor, "edtDuration", "BILLINGRULE_DURATION");
    duration->SetStep(1);
    g.Add(QStringLiteral(" For"), duration);
    auto *period = Bound<TKComboBox>(p, dsPayor, "cbxDurationPeriod", "BILLINGRULE_DURATIONPERIOD");
    period->SetStyle(kbsDropdownList);
    period->SetItems(QStringList{QStringLiteral("Day(s)=D"), QStringLiteral("Week(s)=W"), QStringLiteral("Month(s)=M"),
                                 QStringLiteral("Year(s)=Y")});
    g.Add(QStringLiteral(" "), period);
    g.Group(QStringLiteral("Client Portion"));
    amount(" Daily Co-Pay", "edtCoPay", "BILLINGRULE_COPAY", "", -1);
    amount(" Deductible", "edtDeductible", "BILLINGRULE_DEDUCTIBLE", "", -1);
    auto *action = Bound<TKComboBox>(p, dsPayor, "cbxTakeAction", "BILLINGRULE_TAKEACTION");
    action->SetStyle(kbsDropdownList);
    action->SetItems(QStringList{QStringLiteral("Charge next payor=R0"), QStringLiteral("Continue charging this payor=R2"),
                                 QStringLiteral("No further charges=R1")});
    g.Add(QStringLiteral(" Action to be taken when rule exceeded"), action);
    g.Wide(chkAcceptAssignment = Check(p, dsPayor, "chkAcceptAssignment", "BILLINGRULE_ACCEPTASSIGNMENT", "Accept Assignment"));
    g.Wide(chkPaymentToClient = Check(p, dsPayor, "chkPaymentToClient", "PAYMENT_TO_CLIENT", "Payment to Client"));
    g.Wide(Check(p, dsPayor, "chkShowWarning", "BILLINGRULE_WARNING", "Show Warning"));
    g.Finish();
    // Attached after SetItemIndex(0) above, so that selecting Never for a start does not run the
    // rule that empties the month and the day.
    rbxCoverageRenewal->OnChange = [this](QObject *) { rbxCoverageRenewalChange(); };
    cbxRenewalMonths->OnChange = [this](QObject *) { cbxRenewalMonthsListItemChange(); };
}

void TKalmoraPayorDetailModuleForm::BuildInterestTab()
{
    using namespace KalmoraPayorDetailModuleLocal;
    TPayorPageGrid g(tshInterest);
    QWidget *p = tshInterest;
    g.Group(QStringLiteral("Calculation Info"));
    edtInterestDueDays = Bound<TKNumericEdit>(p, dsPayor, "edtInterestDueDays", "INTEREST_DUEDAYS");
    // Due days are whole days, so the edit takes no decimals.
    edtInterestDueDays->SetPrecision(0);
    g.Add(QStringLiteral(" # of due days after which to charge interest"), edtInterestDueDays);
    edtInterestRate = Bound<TKNumericEdit>(p, dsPayor, "edtInterestRate", "INTEREST_RATE");
    edtInterestRate->SetDisplayFormat(QStringLiteral("%2.2f %%"));
    g.Add(QStringLiteral(" Interest Rate %"), edtInterestRate);
    edtInterestMinimum = Bound<TKNumericEdit>(p, dsPayor, "edtInterestMinimum", "INTEREST_MINIMUM_CHARGE");
    g.Add(QStringLiteral(" $ Minimum amount to charge"), edtInterestMinimum);
    for (TKNumericEdit *e : {edtInterestDueDays, edtInterestRate, edtInterestMinimum})
        e->SetAllowNegative(false);
    g.Group(QStringLiteral("Financial Info"));
    cbxInterestFee = Bound<TKComboBox>(p, dsPayor, "cbxInterestFee", "INTEREST_FEEID");
    cbxInterestFee->SetDropdownCount(20);
    cbxInterestFee->SetDropdownWidth(420);
    g.Add(QStringLiteral(" Fee Code to use for interest charge"), cbxInterestFee);
    cbxInterestProvider = Bound<TKComboBox>(p, dsPayor, "cbxInterestProvider", "INTEREST_PROVIDERID");
    cbxInterestProvider->SetDropdownWidth(420);
    g.Add(QStringLiteral(" Beneficial Provider"), cbxInterestProvider);
    g.Wide(chkInterestAutoBilled =
               Check(p, dsPayor, "chkInterestAutoBilled", "INTEREST_AUTOBILLED", "Services should be billed automatically"));
    g.Finish();
    for (TKComboBox *c : {cbxInterestFee, cbxInterestProvider})
        c->SetStyle(kbsDropdownList);
}

// Stays long: the adjuster grid with its columns, defaults and edit rules in one place.
void TKalmoraPayorDetailModuleForm::BuildAdjustersTab()
{
    auto *column = new QVBoxLayout(tshAdjusters);
    // The actions have to exist before the tool bar that is made from them, and the grid before
    // BindAdjusterGrid attaches its handlers.
    BuildAdjusterActions();
    column->addWidget(ActionListToolBar(tshAdjusters, actAdjusters, QStringLiteral("tbrAdjusters")));
    column->addWidget(BuildAdjusterGrid(), 1);
    BindAdjusterGrid();
    // The menu is empty for now. Change fills it from the adjuster actions and the payor's own
    // actions.
    popAdjusters = new QMenu(this);
    grdAdjusters->setContextMenuPolicy(Qt::CustomContextMenu);
    // The signal gives a position inside the grid while popup wants one on the screen, hence the
    // conversion.
    connect(grdAdjusters, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { popAdjusters->popup(grdAdjusters->mapToGlobal(APos)); });
}

void TKalmoraPayorDetailModuleForm::BuildAdjusterActions()
{
    using namespace KalmoraPayorDetailModuleLocal;
    // dsAdjusters does not exist yet, as BuildAdjusterGrid makes it later. That is fine because
    // the lambda captures the form and reads the member only when an action is updated. The rows
    // below copy this lambda and the next one, since both are locals of a method that has long
    // returned by then.
    const auto hasRows = [this] { return GetPayorID() > 0 && dsAdjusters->DataSet() && !dsAdjusters->DataSet()->IsEmpty(); };
    const auto granted = [this](int APermission) { return Granted(PayorDetailLocal::OtherContactModule, APermission, -1); };
    actAdjusters = new TCustomActionList(this);
    AddActionRows(actAdjusters, {
        {&actNewAdjuster, "actNewAdjuster", "New adjuster", "New Adjuster", -1,
         [=, this] { return GetPayorID() > 0 && granted(KALMORA_PERMISSION_ADD); }, [this] { NewAdjuster(); }},
        {&actEditAdjuster, "actEditAdjuster", "Edit current adjuster", "Edit current adjuster", -1,
         [=, this] { return hasRows() && grdAdjusters->hasFocus() && granted(KALMORA_PERMISSION_EDIT); },
         [this] { EditAdjuster(); }},
        {nullptr, "actAdjusterSep1", "-", nullptr, -1, nullptr, nullptr},
        {&actSelectAdjuster, "actSelectAdjuster", "Flag current adjuster", "Select current adjuster", -1, hasRows,
         [this] { FlagAdjusters(true, false); }},
        {&actDeselectAdjuster, "actDeselectAdjuster", "Unflag current adjuster", "Deselect current adjuster", -1, hasRows,
         [this] { FlagAdjusters(false, false); }},
        {&actSelectAllAdjusters, "actSelectAllAdjusters", "Flag all adjusters", "Select all adjusters", -1, hasRows,
         [this] { FlagAdjusters(true, true); }},
        {&actDeselectAllAdjusters, "actDeselectAllAdjusters", "Unflag all adjusters", "Deselect all adjusters", -1, hasRows,
         [this] { FlagAdjusters(false, true); }},
        {nullptr, "actAdjusterSep2", "-", nullptr, -1, nullptr, nullptr},
        {&actPrintAdjusterLabels, "actPrintAdjusterLabels", "Print adjuster label(s)", "Print label(s) for selected adjuster(s)",
         -1,
         [this] {
             // No payor id is asked for here: PrintAdjusterLabels saves first and tests the id
             // itself.
             return dsAdjusters->DataSet() && !dsAdjusters->DataSet()->IsEmpty() && FSelectedAdjusters->Count() > 0
                    && Granted(KalmoraScreens::OtherContactLabelsReport, KALMORA_PERMISSION_ACCESS, -1);
         },
         [this] { PrintAdjusterLabels(); }},
        {nullptr, "actAdjusterSep3", "-", nullptr, -1, nullptr, nullptr},
        {&actDeleteAdjusters, "actDeleteAdjusters", "Delete selected adjuster(s)", "Delete current selected adjuster(s)", -1,
         [=, this] { return FSelectedAdjusters->Count() > 0 && GetPayorID() > 0 && granted(KALMORA_PERMISSION_DELETE); },
         [this] { DeleteAdjusters(); }},
    });
}

// The payor's adjusters, edited in place, a flag column before them.
QWidget *TKalmoraPayorDetailModuleForm::BuildAdjusterGrid()
{
    using namespace KalmoraPayorDetailModuleLocal;
    dsAdjusters = new TDataSource(this);
    grdAdjusters = new TKDBGrid(tshAdjusters);
    grdAdjusters->setObjectName(QStringLiteral("grdAdjusters"));
    grdAdjusters->SetOptions({kgoColumnMoving, kgoColumnResizing, kgoGrid, kgoHeader, kgoMultiSelect, kgoNavigateCell,
                              kgoSelectRow, kgoUseDefaultValues});
    // Tab moves between the adjuster's cells, as typing a row wants.
    grdAdjusters->WantTabs = true;
    // The flag column is added first and so has index 0. BindAdjusterGrid knows it by that number,
    // so a column added in front of it would break both the click on a flag and the marking of
    // edits.
    colFlag = grdAdjusters->AddColumn<TKDBImageColumn>();
    colFlag->setObjectName(QStringLiteral("colFlag"));
    colFlag->SetWidth(24);
    colFlag->SetOptions({kcoCanClick});
    colFlag->SetImages(KalmoraResourceImages(TKalmoraImageList::ToolBars));
    // The flag is no field of the row. The cell's text is the index of a picture, 2 when the row's
    // id is in FSelectedAdjusters and -1 for none. It is worked out as the cell is drawn, so a
    // change in the list shows after a repaint.
    colFlag->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = FSelectedAdjusters->IndexOf(grdAdjusters->FieldByName(QStringLiteral("ID"), ARow)) >= 0 ? QStringLiteral("2")
                                                                                                        : QStringLiteral("-1");
    };
    const auto text = [this](const char *AName, const char *AField, const char *ACaption) {
        auto *c = grdAdjusters->AddColumn<TKDBTextColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        // Adds to the options the column came with; setting only this one would drop the others.
        c->SetOptions(c->Options() + kcoCanEdit);
        return c;
    };
    const auto phone = [this](const char *AName, const char *AField, const char *ACaption) {
        auto *c = grdAdjusters->AddColumn<TKDBPhoneColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetOptions(c->Options() + kcoCanEdit);
        c->SetWidth(110);
        return c;
    };
    colSalutation = grdAdjusters->AddColumn<TKDBComboBoxColumn>();
    colSalutation->setObjectName(QStringLiteral("colSalutation"));
    colSalutation->SetFieldName(QStringLiteral("SALUTATION"));
    colSalutation->Header()->SetCaption(QStringLiteral("Salutation"));
    colSalutation->SetOptions(colSalutation->Options() + kcoCanEdit);
    colFirstName = text("colFirstName", "FIRST_NAME", "First Name");
    colLastName = text("colLastName", "LAST_NAME", "Last Name");
    colLastName->SetOptions(colLastName->Options() + kcoAutoSize);
    colPhone = phone("colPhone", "WORK_PHONE", "Direct Phone #");
    colOtherPhone = phone("colOtherPhone", "OTHER_PHONE", "Other Phone");
    colFax = phone("colFax", "FAX", "Direct Fax #");
    colEmail = grdAdjusters->AddColumn<TKDBButtonColumn>();
    colEmail->setObjectName(QStringLiteral("colEmail"));
    colEmail->SetFieldName(QStringLiteral("WORK_EMAIL"));
    colEmail->Header()->SetCaption(QStringLiteral("Email Address"));
    colEmail->SetCharCase(TEditCharCase::ecLowerCase);
    colEmail->SetOptions(colEmail->Options() + kcoCanEdit);
    colEmail->SetWidth(180);
    colEmail->OnButtonClick = [this](QObject *, const QString &AText) {
        if (!AText.trimmed().isEmpty() && KalmoraGlobalResources)
            KalmoraGlobalResources->OpenFile(this, QStringLiteral("mailto:") + AText.trimmed());
    };
    grdAdjusters->SetDataSource(dsAdjusters);
    return grdAdjusters;
}

// The adjuster grid's defaults, flags and edits.
void TKalmoraPayorDetailModuleForm::BindAdjusterGrid()
{
    // The id is drawn from SEQ_CONTACT while the row is being added and kept in FAdjusterID, from
    // where OnDefaultValue gives the same number to ID and ADJUSTER_ID. If the row has already
    // been refused, no number is used up.
    grdAdjusters->OnAddingRow = [this](QObject *, int &, QObject *&, bool &Allow) {
        if (Allow)
            FAdjusterID = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                            {QStringLiteral("SEQ_CONTACT"), 1}));
    };
    // Field names are compared in capitals. The user's own region goes before the payor's, and the
    // country is the practice's. A field without a rule takes the payor's contact value that
    // LoadAdjusters put in FDefaultValues, so a new adjuster starts with the payor's CITY, for
    // example; a name not in there gives an empty text.
    grdAdjusters->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        const QString field = AField.toUpper();
        if (field == QLatin1String("ID") || field == QLatin1String("ADJUSTER_ID"))
            AValue = QString::number(FAdjusterID);
        else if (field == QLatin1String("PAYOR_ID"))
            AValue = QString::number(GetPayorID());
        else if (field == QLatin1String("CONTACT_TYPE"))
            AValue = QStringLiteral("AJ");
        else if (field == QLatin1String("REGION_ID"))
            AValue = LoginUser() && LoginUser()->RegionID() > 0 ? QString::number(LoginUser()->RegionID())
                                                                : FDefaultValues->Values(QStringLiteral("REGION_ID"));
        else if (field == QLatin1String("COUNTRY_ID"))
            AValue = QString::number(KalmoraPracticeCountry());
        else
            AValue = FDefaultValues->Values(field);
    };
    // Column 0 is the flag and holds no data, so it marks nothing. Any other accepted edit marks
    // the adjusters as changed, which makes the next save send them; an edit that was already
    // refused does not.
    grdAdjusters->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &Accept) {
        if (ACol != 0 && Accept)
            MarkChanged(PayorDetailLocal::PayorAdjusters);
    };
    // The selection is held by id in FSelectedAdjusters and not by row number. The grid's
    // selection, the flag pictures, the label print and the delete therefore work from one list.
    // Rows without an id can't be selected.
    grdAdjusters->OnGetSelected = [this](QObject *, int ARow, bool &ASelected) {
        ASelected = FSelectedAdjusters->IndexOf(grdAdjusters->FieldByName(QStringLiteral("ID"), ARow)) >= 0;
    };
    grdAdjusters->OnSetSelected = [this](QObject *, int ARow, bool ASelected) {
        const QString id = grdAdjusters->FieldByName(QStringLiteral("ID"), ARow);
        if (!id.isEmpty())
            SetSelection(FSelectedAdjusters.get(), id, nullptr, ASelected, ARow);
    };
    grdAdjusters->OnSelectingRow = [this](QObject *, int ARow, bool, bool &Allow) {
        Allow = Allow && !grdAdjusters->FieldByName(QStringLiteral("ID"), ARow).isEmpty();
    };
    // A click on the flag turns it over: an id missing from the list is put in, one that is there
    // is taken out. While several rows are being selected the click is left alone, since the grid
    // then reports them through OnSetSelected.
    grdAdjusters->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol != 0 || ARow < 0 || grdAdjusters->MultiSelecting())
            return;
        const QString id = grdAdjusters->FieldByName(QStringLiteral("ID"), ARow);
        if (id.isEmpty())
            return;
        SetSelection(FSelectedAdjusters.get(), id, nullptr, FSelectedAdjusters->IndexOf(id) < 0, ARow);
        grdAdjusters->update();
    };
}

void TKalmoraPayorDetailModuleForm::BuildPayorNumbersTab()
{
    auto *column = new QVBoxLayout(tshPayorNumbers);
    dsGroup = new TDataSource(this);
    grdGroupNumbers = new TKDBGrid(tshPayorNumbers);
    grdGroupNumbers->setObjectName(QStringLiteral("grdGroupNumbers"));
    grdGroupNumbers->SetOptions({kgoColumnResizing, kgoGrid, kgoHeader, kgoNavigateCell});
    // The check columns of this grid hold Y and N like the flags of the payor row, but the grid
    // has its own pair of texts and needs them set too.
    grdGroupNumbers->TrueString = QStringLiteral("Y");
    grdGroupNumbers->FalseString = QStringLiteral("N");
    // A length of 0 sets no limit. Without AEdit the column keeps the options it came with, which
    // is used for the location, as that names the row and is not for typing.
    const auto text = [this](const char *AName, const char *AField, const QString &ACaption, int ALength, bool AEdit) {
        auto *c = grdGroupNumbers->AddColumn<TKDBTextColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(ACaption);
        if (ALength > 0)
            c->SetMaxLength(ALength);
        if (AEdit)
            c->SetOptions(c->Options() + kcoCanEdit);
        return c;
    };
    const auto check = [this](const char *AName, const char *AField, const QString &ACaption) {
        auto *c = grdGroupNumbers->AddColumn<TKDBCheckBoxColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(ACaption);
        c->SetWidth(90);
        // The office's EDI choices are ticked here, by click or Space.
        c->SetOptions(c->Options() + kcoCanEdit);
        return c;
    };
    TKDBTextColumn *location = text("colLocation", "LOCATION", QStringLiteral("Location"), 0, false);
    location->SetOptions(location->Options() + kcoAutoSize);
    text("colGroupNumber", "GROUP_NUMBER", QStringLiteral("Payor #\nHCFA Box 32b & 33b"), 32, true);
    check("colUsePayorNumber", "USE_PAYORNUMBER_EDI_2301C", QStringLiteral("Payor#\nEDI837 2310C"));
    colNPI = text("colNPI", "NPI", QStringLiteral("Override NPI #\nHCFA Box 32a & 33a"), 32, true);
    colEDI2010AA = check("colEDI2010AA", "EDI_2010AA", QStringLiteral("Override NPI #\nEDI 2010AA"));
    // Both columns are built hidden, and LoadPayorNumbers shows them.
    colNPI->SetVisible(false);
    colEDI2010AA->SetVisible(false);
    text("colVendorNumber", "VENDOR_NUMBER", QStringLiteral("Vendor #"), 64, true);
    text("colUserName", "USER_NAME", QStringLiteral("User name"), 16, true);
    text("colPassCode", "PASS_CODE", QStringLiteral("Pass code"), 16, true);
    grdGroupNumbers->SetDataSource(dsGroup);
    column->addWidget(grdGroupNumbers, 1);
    // The user fills in the rows the server delivers and can't add any.
    grdGroupNumbers->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // Column 0 is the location, which can't be edited; an edit accepted in a later column marks
    // the numbers for the next save.
    grdGroupNumbers->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &Accept) {
        if (ACol > 0 && Accept)
            MarkChanged(PayorDetailLocal::PayorNumbers);
    };
}

// Stays long: one run of action settings in menu order.
void TKalmoraPayorDetailModuleForm::BuildPublicActions()
{
    using namespace KalmoraPayorDetailModuleLocal;
    const int payorModule = TKalmoraPayorDetailModule::ID();
    // A new payor that has edits but no id yet counts as well, because the steps behind these
    // actions save first and only then ask for the id.
    const auto pendingOrSaved = [this] { return IsModified() || GetPayorID() > 0; };
    const auto recordGranted = [=, this](int ARight, int APermission) -> std::function<bool()> {
        return [=, this] { return pendingOrSaved() && Granted(ARight, APermission, -1); };
    };
    // Saves first (AShowNotes: then shows the payor's notes) and needs a saved payor.
    const auto saved = [this](bool AShowNotes, std::function<void(int APayorID)> AStep) -> std::function<void()> {
        // The id is read after ApplyChanges and not before: for a new payor it is -1 until the
        // save gives it one. The step is copied into the returned function, which lives on in the
        // action.
        return [this, AShowNotes, AStep] {
            ApplyChanges();
            if (AShowNotes)
                ShowPayorNotes();
            if (GetPayorID() > 0)
                AStep(GetPayorID());
        };
    };
    AddActionRows(actPublics, {
        {&actNewPayor, "actNewPayor", "New payor", "New payor", -1,
         [this, payorModule] { return Granted(payorModule, KALMORA_PERMISSION_ADD, -1); }, [this] { NewPayor(); }},
        {nullptr, "Sep1", "-", nullptr, -1, nullptr, nullptr},
        {&actPrintAccountStatements, "actPrintAccountStatements", "Print Account Statements", "Print account statements", -1,
         [this] { return Granted(KalmoraScreens::AccountStatementsReport, KALMORA_PERMISSION_ACCESS, -1); },
         saved(true, [this](int AID) { PrintAccountStatements(QString::number(AID), QString(), -1, -1); })},
        {&actPrintLabel, "actPrintLabel", "Print payor label(s)", "Print label for current payor", -1,
         recordGranted(KalmoraScreens::PayorLabelsReport, KALMORA_PERMISSION_ACCESS), saved(true, [this](int AID) { PrintContactLabel(AID, -1); })},
        {nullptr, "Sep2", "-", nullptr, -1, nullptr, nullptr},
        {&actProduceInvoices, "actProduceInvoices", "Produce invoice(s)", "Product invoices for the payor", -1,
         [this] { return GetPayorID() > 0 && Granted(KalmoraActionRights::PayorInvoicing, KALMORA_PERMISSION_ACCESS, -1); },
         [this] {
             // The primary style is taken from the box as it stands now. The notes come up only
             // when ProducePayorInvoice reports success.
             if (ProducePayorInvoice(GetPayorID(), cbxPrimaryInvoiceStyle->AsInteger()))
                 ShowNotes(GetPayorID(), QStringLiteral("PA"), -1);
         },
         QKeySequence(Qt::Key_F11)},
        {nullptr, "Sep3", "-", nullptr, -1, nullptr, nullptr},
        {&actActivityByServices, "actActivityByServices", "Activity by Services", "Activity by Services", -1,
         recordGranted(KalmoraScreens::PayorServices, KALMORA_PERMISSION_ACCESS), saved(false, [this](int AID) { OpenPayorServices(AID, QString()); }),
         QKeySequence(Qt::Key_F5)},
        {&actActivityByInvoices, "actActivityByInvoices", "Activity by Invoices", "Activity by Invoices", -1,
         recordGranted(KalmoraScreens::PayorInvoices, KALMORA_PERMISSION_ACCESS), saved(false, [this](int AID) { OpenPayorInvoices(AID, QString()); }),
         QKeySequence(Qt::Key_F6)},
        {&actActivityByPayment, "actActivityByPayment", "Activity by Payment", "Activity by Payment", -1,
         recordGranted(KalmoraScreens::PayorPayments, KALMORA_PERMISSION_ACCESS), saved(false, [this](int AID) { OpenPayorPayments(AID, QString()); })},
        {&actPayorContactLogs, "actPayorContactLogs", "Payor Contact Logs", "Payor Contact Logs", -1,
         recordGranted(KalmoraScreens::ContactLogs, KALMORA_PERMISSION_ACCESS), saved(true, [this](int AID) { OpenContactLogs(AID); })},
        {&actDocuments, "actDocuments", "Payor Documents", "Payor Documents", -1, recordGranted(KalmoraScreens::PayorActivityByDocument, KALMORA_PERMISSION_ACCESS),
         [this] {
             // Written out instead of using saved, because this step shows the caption and key
             // information but leaves the payor's notes closed.
             ApplyChanges();
             ShowCaption(0, QString(), -1);
             ShowKeyInformation(GetPayorID(), -1);
             if (GetPayorID() > 0)
                 LaunchGranted(KalmoraScreens::PayorActivityByDocument, {QStringLiteral("ContactID")}, {GetPayorID()});
         }},
        {nullptr, "Sep4", "-", nullptr, -1, nullptr, nullptr},
        {&actDeletePayor, "actDeletePayor", "Delete current payor", "Delete current payor", -1,
         recordGranted(payorModule, KALMORA_PERMISSION_DELETE), [this] { DeletePayor(); }},
    });
}

// ---- opening -----------------------------------------------------------------------------

void TKalmoraPayorDetailModuleForm::ApplyRecordDefaults()
{
    // New rows take the payor's contact type; binding the rows (AddDataSource)
    // adds the practice's table defaults as the settings hold them now.
    TStringList contactDefaults;
    contactDefaults.Add(QStringLiteral("CONTACT_TYPE=PA"));
    dsContact->SetDefaultValues(contactDefaults);
    // The payor row gets no default of its own here. Clearing removes what an earlier binding
    // left, so a reload starts from an empty list again.
    dsPayor->DefaultValues().Clear();
}

int TKalmoraPayorDetailModuleForm::GetPayorID() const
{
    // The id lives in the module's context and not in the form. Without a module the answer is -1,
    // and a context that holds no number gives 0. Both mean that there is no saved payor, which is
    // why callers test for more than 0 or less than 1.
    TKCustomModule *m = Module();
    return m ? m->GetContexts(QStringLiteral("PayorID")).toInt() : -1;
}

void TKalmoraPayorDetailModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraPayorDetailModuleLocal;
    // The order below matters: rights and choice lists first, then the two rows, and last the
    // rules that look at the loaded values.
    TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    const int payor = GetPayorID();
    // Without the access right the interest tab is hidden. With access but without the edit right
    // it is shown and its controls are read-only.
    tshInterest->SetTabVisible(Granted(InterestRight, KALMORA_PERMISSION_ACCESS, -1));
    const bool interestReadOnly = !Granted(InterestRight, KALMORA_PERMISSION_EDIT, -1);
    for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{edtInterestRate, edtInterestDueDays, edtInterestMinimum,
                                                                 cbxInterestFee, cbxInterestProvider})
        e->SetReadOnly(interestReadOnly);
    chkInterestAutoBilled->SetReadOnly(interestReadOnly);

    colSalutation->Items = VarToLines(CallFunc(Lookup, QStringLiteral("Salutations")));
    cbxBillingKind->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("PayorBillingKind"), {KalmoraPracticeCountry()})));
    cbxNetwork->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("NetWorks"))));
    cbxCountry->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Country"))));
    QStringList providers = VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1}));
    // The server's list has no entry for the managing provider, so one is put in front, with -1
    // where the others have a provider's id.
    providers.prepend(QStringLiteral("<Managing Provider>=-1"));
    cbxInterestProvider->SetItems(providers);
    cbxZone->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("ZONE")})));
    const QStringList styles = InvoiceStyleItems();
    cbxPrimaryInvoiceStyle->SetItems(styles);
    cbxSubsequentInvoiceStyle->SetItems(styles);
    cbxClearingHouse->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("ClearingHouses"), {8})));
    cbxPayToState->SetItems(VarToLines(GetCountryRegions(2)));
    ApplyRecordDefaults();
    edtPayToZip->SetDisplayFormat(PostalCodeFormat(2));

    // Until EndUpdate, PairChanged and the handlers that test IsUpdating do nothing. Showing the
    // stored values therefore marks no change and does not apply the invoice style or country
    // rules to them. The early returns below must call EndUpdate too, or the form would go on
    // ignoring the user's edits.
    BeginUpdate();
    {
        TDataSet *contact = OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {payor});
        if (!contact) {
            EndUpdate();
            return;
        }
        // The country decides the postal mask and the regions, so it is read from the opened row
        // before that row is bound. The country box's own handler can't do it, as it stands still
        // during the update. A new payor takes the practice's country.
        const int country = payor < 1 || contact->IsEmpty()
                                ? KalmoraPracticeCountry()
                                : contact->FieldByName(QStringLiteral("COUNTRY_ID"))->AsInteger();
        FPostalMask = PostalCodeFormat(country);
        edtPostalCode->SetDisplayFormat(FPostalMask);
        cbxRegion->SetItems(VarToLines(GetCountryRegions(country)));
        AddDataSource(PayorContact, dsContact, contact);
    }
    {
        TDataSet *detail = OpenQuery(Contact, QStringLiteral("PAYOR_DETAIL"), {QStringLiteral("PayorID")}, {payor});
        if (!detail) {
            EndUpdate();
            return;
        }
        // Filled before the payor row is bound, so that the stored fee finds its line in the list.
        cbxInterestFee->SetItems(VarToLines(LookUpFees(-1, true)));
        AddDataSource(PayorDetail, dsPayor, detail);
    }
    // Called directly because the style handlers did nothing during the update.
    UpdateClearingHouse();
    EndUpdate();

    // Repeats only the blocking of the always charge box for styles 3 and 13. Its stored value is
    // left alone here, whereas a choice by the user would clear it.
    const int primary = SelectedStyle(cbxPrimaryInvoiceStyle);
    chkAlwaysCharge->setEnabled(primary != 3 && primary != 13);
    chkShowLastDoctorVisitChange();
    const bool groups = GlobalSettings() && GlobalSettings()->GroupEnabled();
    cbxGroupAttendance->setVisible(groups);
    if (lblGroupAttendance)
        lblGroupAttendance->setVisible(groups);
    RefreshFieldWarnings();
    // A reload while one of these two tabs is open raises no page change, so the grid has to be
    // read from here.
    if (pgcDetails->ActivePage() == tshAdjusters)
        LoadAdjusters();
    else if (pgcDetails->ActivePage() == tshPayorNumbers)
        LoadPayorNumbers();
}

int TKalmoraPayorDetailModuleForm::SelectedStyle(TKComboBox *ACombo) const
{
    // An empty box or a text that is no number gives -1, which matches none of the style numbers
    // tested, so the style rules then do nothing.
    const QString value = ACombo->AsValue().trimmed();
    bool ok = false;
    const int style = value.toInt(&ok);
    return ok ? style : -1;
}

// ---- change tracking and saving ------------------------------------------------------------

void TKalmoraPayorDetailModuleForm::PairChanged(TKDataSource *)
{
    using namespace KalmoraPayorDetailModuleLocal;
    // Changes during a load or a save come from the program and not from the user.
    if (IsUpdating() || IsApplying())
        return;
    // Both rows are looked at, whichever one reported, so the marks are rebuilt from the present
    // state. When the last pending edit is taken back, the marks are dropped again.
    const bool contact = HasPendingEdits(dsContact);
    const bool payor = HasPendingEdits(dsPayor);
    if (!contact && !payor) {
        ForgetChange(QStringList{PayorContact, PayorDetail});
    } else if (GetPayorID() > 0) {
        // An existing payor sends only the row that changed.
        contact ? (void)MarkChanged(PayorContact) : (void)ForgetChange(PayorContact);
        // The casts to void give both arms of the conditional the same type, whatever the two
        // calls return.
        payor ? (void)MarkChanged(PayorDetail) : (void)ForgetChange(PayorDetail);
    } else {
        // A new payor is always saved as the pair.
        MarkChanged(QStringList{PayorContact, PayorDetail});
    }
}

void TKalmoraPayorDetailModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    using namespace KalmoraPayorDetailModuleLocal;
    TKalmoraDetailModuleForm::BeforeApply(ADataSetName, AAllow);
    if (!AAllow)
        return;
    // An empty name is taken as the start of the whole save. Both grids then finish the cell or
    // row being edited, so that what was typed last is part of what is sent.
    if (ADataSetName.isEmpty()) {
        grdAdjusters->ApplyChanges();
        grdGroupNumbers->ApplyChanges();
    } else if (ADataSetName == PayorContact && GetPayorID() < 1) {
        // The id is drawn at the contact set only, because PairChanged marks a new payor as the
        // pair and this one call writes the id to both rows. It also sets the PayorID context, so
        // the test above is false from then on and no second id is drawn.
        ApplyNewPayorID();
    }
}

void TKalmoraPayorDetailModuleForm::ApplyNewPayorID()
{
    // One number serves as ID in both rows: if the sequence gives 512, the contact row and the
    // payor row both get 512.
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_CONTACT"), 1}));
    for (TKDataSource *source : {dsContact, dsPayor}) {
        TDataSet *ds = source->DataSet();
        if (!ds)
            continue;
        // The user may have typed in only one of the two rows, leaving the other set without any.
        // It gets its row here, since a new payor is saved as a pair.
        if (ds->IsEmpty())
            source->Append();
        else
            ds->Edit();
        ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        ds->Post();
    }
    if (TKCustomModule *module = Module()) {
        TKCustomModule *previous = module->NextModule(-1);
        // When the module before this one is M_A_2, its search text and search kind are reset and
        // the new id becomes its context, so that it no longer holds on to the former search.
        if (previous && previous->ClassType()->ModuleName() == QLatin1String("M_A_2")) {
            previous->SetContexts(QStringLiteral("SearchContext"), QString());
            previous->SetContexts(QStringLiteral("SearchBy"), 0);
            previous->SetContexts(QStringLiteral("ContextID"), id);
        }
        // From here on GetPayorID answers with the new id, and the rest of the save treats the
        // payor as an existing one.
        module->SetContexts(QStringLiteral("PayorID"), id);
    }
}

// ---- rules of the controls ----------------------------------------------------------------

void TKalmoraPayorDetailModuleForm::cbxPrimaryInvoiceStyleListItemChange()
{
    // While a record loads, the stored flags must stay as they are; the rules below are for a
    // style the user has just chosen.
    if (IsUpdating())
        return;
    const int style = SelectedStyle(cbxPrimaryInvoiceStyle);
    // Styles 3 and 13 rule out always charging: the box is cleared here and blocked further down.
    // Style 12 requires the service location and stops billing from the client screen, and 14 does
    // only the latter. Changing from 12 to another style opens the service location box again but
    // leaves it ticked.
    if (style == 3 || style == 13)
        chkAlwaysCharge->SetChecked(false);
    if (style == 12) {
        chkServiceLocationRequired->SetChecked(true);
        chkNotBillFromClient->SetChecked(true);
    }
    if (style == 14)
        chkNotBillFromClient->SetChecked(true);
    chkAlwaysCharge->setEnabled(style != 3 && style != 13);
    chkServiceLocationRequired->setEnabled(style != 12);
    UpdateClearingHouse();
}

void TKalmoraPayorDetailModuleForm::cbxSubsequentInvoiceStyleListItemChange()
{
    if (!IsUpdating())
        UpdateClearingHouse();
}

void TKalmoraPayorDetailModuleForm::UpdateClearingHouse()
{
    // One electronic style is enough: a primary 9 with a subsequent 3 shows the box, as does the
    // reverse. The box is only hidden, so a clearing house chosen earlier keeps its value.
    const bool shown = PayorDetailLocal::ElectronicStyle(SelectedStyle(cbxPrimaryInvoiceStyle))
                       || PayorDetailLocal::ElectronicStyle(SelectedStyle(cbxSubsequentInvoiceStyle));
    cbxClearingHouse->setVisible(shown);
    if (lblClearingHouse)
        lblClearingHouse->setVisible(shown);
}

void TKalmoraPayorDetailModuleForm::chkHCFAIncludeBox32Change()
{
    // The box ticked last wins and the other one is cleared. Clearing it can run the other
    // handler, whose test then fails because its box is no longer ticked, so the two don't call
    // each other without end. Having both boxes off is allowed.
    if (chkHCFAIncludeBox32->Checked() && chkHCFAExcludeBox32->Checked())
        chkHCFAExcludeBox32->SetChecked(false);
}

void TKalmoraPayorDetailModuleForm::chkHCFAExcludeBox32Change()
{
    if (chkHCFAExcludeBox32->Checked() && chkHCFAIncludeBox32->Checked())
        chkHCFAIncludeBox32->SetChecked(false);
}

void TKalmoraPayorDetailModuleForm::chkShowLastDoctorVisitChange()
{
    // The prefix text and the date format only count while the last visit is shown. They are
    // blocked but not emptied, so ticking the box again brings back what was there.
    edtPrefixText->setEnabled(chkShowLastDoctorVisit->Checked());
    cbxDateFormatBox19->setEnabled(edtPrefixText->isEnabled());
}

void TKalmoraPayorDetailModuleForm::rbxCoverageRenewalChange()
{
    // With Never the month and the day are blocked and emptied. With Every an empty one is set to
    // 1, so choosing it for the first time gives January 1, while a stored month 7 and day 15 stay
    // as they are. The tests for empty also avoid writing a value that would change nothing.
    const bool every = rbxCoverageRenewal->ItemIndex() == 1;
    cbxRenewalMonths->setEnabled(every);
    if (!every && !cbxRenewalMonths->AsValue().isEmpty())
        cbxRenewalMonths->ChangeValue(QString());
    edtRenewalDay->setEnabled(cbxRenewalMonths->isEnabled());
    if (!every && !edtRenewalDay->AsValue().isEmpty())
        edtRenewalDay->ChangeValue(QString());
    if (every && cbxRenewalMonths->AsValue().isEmpty())
        cbxRenewalMonths->ChangeValue(QStringLiteral("1"));
    if (every && edtRenewalDay->AsValue().isEmpty())
        edtRenewalDay->ChangeValue(QStringLiteral("1"));
    // Fits the range of the day to the month that may just have been filled in above.
    cbxRenewalMonthsListItemChange();
}

void TKalmoraPayorDetailModuleForm::cbxRenewalMonthsListItemChange()
{
    // April allows 30 days and December 31. With no month, or a number outside 1 to 12, the range
    // stays as it was; QDate would give 0 days for such a month.
    const int month = cbxRenewalMonths->AsInteger();
    if (month < 1 || month > 12)
        return;
    // February is capped at 28 in every year: the renewal must come every year.
    edtRenewalDay->SetMax(month == 2 ? 28 : QDate(QDate::currentDate().year(), month, 1).daysInMonth());
    edtRenewalDay->SetMin(1);
}

void TKalmoraPayorDetailModuleForm::cbxCountryListItemChange()
{
    // While a record loads, the mask and the regions are set by the loading code itself. An empty
    // box gives no country to look up, so the former mask and regions stay.
    if (IsUpdating() || !Module() || cbxCountry->AsValue().isEmpty())
        return;
    const int country = cbxCountry->AsInteger();
    FPostalMask = PostalCodeFormat(country);
    edtPostalCode->SetDisplayFormat(FPostalMask);
    // The regions belong to the country, so those of the former one are replaced together with the
    // postal mask.
    KalmoraOfferDependentLines(cbxRegion, VarToLines(GetCountryRegions(country)));
    // The postal code already typed is now measured against the new mask, so its warning can
    // appear or go without the user touching the field.
    RefreshFieldWarnings();
}

void TKalmoraPayorDetailModuleForm::RefreshFieldWarnings()
{
    // The results are kept in FWarned under the object name of each edit, and FieldWarned reads
    // them from there. The loop below then shows them at the labels: picture 1 for a warning, -1
    // for none. A label gets its picture list at its first warning only.
    const QString postal = edtPostalCode->AsValue().trimmed();
    FWarned.insert(edtPostalCode->objectName(),
                   !postal.isEmpty() && !FPostalMask.isEmpty() && MatchEditMask(FPostalMask, postal) > 0);
    FWarned.insert(edtWorkPhone->objectName(), !IsValidPhoneNumber(edtWorkPhone->AsValue()));
    FWarned.insert(edtFax->objectName(), !IsValidPhoneNumber(edtFax->AsValue()));
    for (TKControlLabel *label : tshGeneral->findChildren<TKControlLabel *>()) {
        // A label whose focus control is no edit, or is missing, gives null here and is skipped by
        // the next test.
        auto *edit = qobject_cast<TKCustomEdit *>(label->FocusControl());
        if (edit != edtPostalCode && edit != edtWorkPhone && edit != edtFax)
            continue;
        const bool warned = FieldWarned(edit);
        if (warned && label->Images().isEmpty())
            label->SetImages(KalmoraResourceImages(TKalmoraImageList::Status));
        label->SetImageIndex(warned ? 1 : -1);
    }
}

bool TKalmoraPayorDetailModuleForm::FieldWarned(TKCustomEdit *AEdit) const
{
    // A null edit and one that has not been tested both count as not warned.
    return AEdit && FWarned.value(AEdit->objectName(), false);
}

// ---- public operations ---------------------------------------------------------------------

QString TKalmoraPayorDetailModuleForm::DisplayName() const
{
    // Read from the edit and not from the row, so a name that is typed but not saved yet is
    // already used for the caption.
    const QString name = edtCompanyName->AsValue().trimmed();
    if (!name.isEmpty())
        return name;
    return GetPayorID() < 1 ? QStringLiteral("New Payor") : QStringLiteral("<No Name>");
}

void TKalmoraPayorDetailModuleForm::ShowPayorNotes()
{
    ShowNotes(GetPayorID(), QStringLiteral("PA"), -1);
    ShowKeyInformation(GetPayorID(), -1);
}

void TKalmoraPayorDetailModuleForm::NewPayor()
{
    TKCustomModule *module = Module();
    // The check and the save both come before PayorID becomes -1, as the save still needs the old
    // id. If either fails, the old payor stays on the screen with its edits.
    if (!module || !CheckDataIntegrity())
        return;
    // Reloading for no payor drops what waits unsaved: it goes first.
    if (!SendChanges())
        return;
    module->SetContexts(QStringLiteral("PayorID"), -1);
    // Reloading for no payor empties every control to its default.
    module->Update();
    ShowCaption(0, QString(), -1);
    ShowNotes(-1, QStringLiteral("PA"), -1);
    ShowKeyInformation(-1, -1);
    pgcDetails->SetActivePage(tshGeneral);
    if (edtCompanyName->isVisible())
        edtCompanyName->setFocus();
}

void TKalmoraPayorDetailModuleForm::DeletePayor()
{
    TKCustomModule *module = Module();
    if (!module)
        return;
    // A payor without an id has nothing on the server, so no question is asked and the screen just
    // closes. A saved one needs the user's yes and an answer above 0 from the server; otherwise
    // the record stays open.
    const int payor = GetPayorID();
    if (payor > 0) {
        if (!KalmoraCustomResources
            || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete this payor?")))
            return;
        if (VarToInt(CallFunc(PayorDetailLocal::Contact, QStringLiteral("ArchivePartyRecord"), {payor})) <= 0) {
            KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Delete Payor(s)"),
                                                QStringLiteral("Failed to Delete Payor(s)!"),
                                                QStringLiteral("Possible Reason(s):\r\n\r\n1) Payor(s) has unbilled "
                                                               "service(s), or\r\n2) Payor(s) has unpaid invoice(s), "
                                                               "or\r\n3) Payor(s) has overpayments."));
            return;
        }
    }
    // Pending edits are dropped before closing, so that the close finds nothing left to save for a
    // payor that has just been archived.
    ClearChanges();
    module->Close();
}

QVariant TKalmoraPayorDetailModuleForm::ProduceInvoices(const QVariantList &Args)
{
    // With -1 as first argument the call only answers whether invoices may be produced and runs
    // nothing. The action is updated first, because its enabled state may be older than the
    // present record. No argument, or another value, runs the action.
    if (!Args.isEmpty() && VarToInt(Args.first()) == -1) {
        actProduceInvoices->Update();
        return actProduceInvoices->isEnabled();
    }
    return actProduceInvoices->Execute();
}

QVariant TKalmoraPayorDetailModuleForm::ReproduceInvoices(const QVariantList &Args)
{
    // -1 asks for permission here as well: it takes a saved payor and the right to reproduce
    // invoices.
    if (!Args.isEmpty() && VarToInt(Args.first()) == -1)
        return GetPayorID() >= 1 && Granted(KalmoraActionRights::ReproduceInvoices, KALMORA_PERMISSION_ACCESS, -1);
    // Saves first, so the invoices are made for the payor as shown. A new payor gets its id here,
    // which the next line tests.
    ApplyChanges();
    return GetPayorID() > 0 && ReproduceContactInvoices(*this, {GetPayorID()}, false);
}

// ---- adjusters ---------------------------------------------------------------------------------

void TKalmoraPayorDetailModuleForm::ClearAdjusterFlags()
{
    // The grid must be repainted, because the flag cells are drawn from this list and don't notice
    // that it changed.
    FSelectedAdjusters->Clear();
    if (grdAdjusters)
        grdAdjusters->update();
}

void TKalmoraPayorDetailModuleForm::LoadAdjusters()
{
    using namespace KalmoraPayorDetailModuleLocal;
    FDefaultValues->Clear();
    {
        // This set is read only for the defaults of new adjusters and is freed at the end of the
        // block. It is read from the server and not from dsContact, so unsaved edits don't get
        // into the defaults.
        std::unique_ptr<TDataSet> contact(
            OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {GetPayorID()}));
        if (!contact)
            return;
        // Each field becomes a FIELD=value line, the form in which OnDefaultValue looks it up by
        // name. A payor without a row leaves the list empty, and the defaults that depend on it
        // are then empty too.
        if (!contact->IsEmpty())
            for (int i = 0; i < contact->FieldCount(); ++i)
                FDefaultValues->Add(contact->Fields().Fields(i)->FieldName() + QLatin1Char('=') + contact->Fields().Fields(i)->AsString());
    }
    ClearAdjusterFlags();
    if (!Module())
        return;
    TKalmoraEmbeddedModuleForm::InitColumns(Contact, QStringLiteral("PAYOR_ADJUSTER"), grdAdjusters->Columns());
    // Stands after InitColumns, so these two captions hold whatever that call sets.
    colPhone->Header()->SetCaption(QStringLiteral("Phone"));
    colEmail->Header()->SetCaption(QStringLiteral("Email"));
    AddDataSource(PayorAdjusters, dsAdjusters,
                  OpenQuery(Contact, QStringLiteral("PAYOR_ADJUSTER"), {QStringLiteral("PayorID")}, {GetPayorID()}));
}

void TKalmoraPayorDetailModuleForm::LoadPayorNumbers()
{
    using namespace KalmoraPayorDetailModuleLocal;
    if (!Module())
        return;
    // From the first load on, the two columns that were built hidden are shown.
    colNPI->SetVisible(true);
    colEDI2010AA->SetVisible(true);
    AddDataSource(PayorNumbers, dsGroup,
                  OpenQuery(Contact, QStringLiteral("PAYOR_GROUPNUMBER"), {QStringLiteral("PayorID")}, {GetPayorID()}));
}

void TKalmoraPayorDetailModuleForm::NewAdjuster()
{
    // The row being edited is finished before another one is added. Adding then goes through
    // OnAddingRow, which draws the new adjuster's id.
    grdAdjusters->ApplyChanges();
    grdAdjusters->AddRow(1, nullptr, true);
}

void TKalmoraPayorDetailModuleForm::EditAdjuster()
{
    // The payor is read anew after the dialog: what waits unsaved goes first.
    if (!SendChanges())
        return;
    // An empty cell or an empty grid gives no number and so 0, and the dialog is not opened.
    const int id = grdAdjusters->FieldByName(QStringLiteral("ID"), grdAdjusters->CurrentRow()).toInt();
    if (id <= 0)
        return;
    // The dialog fills these through its arguments; an adjuster has no use for them, but the call
    // needs variables to write to.
    QString phone, fax, license;
    int category = -1;
    // A result above 0 means that a contact was saved, and only then is the payor reloaded. The
    // module is asked for again, since the dialog may have been open for a long time.
    if (ExecuteNewContactDialog(id, QStringLiteral("Edit Adjuster"), QStringLiteral("AJ"), {}, phone, fax, license, category) > 0
        && Module())
        Module()->Update();
}

void TKalmoraPayorDetailModuleForm::FlagAdjusters(bool AFlag, bool AAll)
{
    grdAdjusters->ApplyChanges();
    // For all rows the range runs from 0 to the last one; otherwise both ends are the current row.
    // In an empty grid the last row is -1 and the loop does not start, and a current row of -1 is
    // stopped by the test for r >= 0.
    const int first = AAll ? 0 : grdAdjusters->CurrentRow();
    const int last = AAll ? grdAdjusters->RowCount() - 1 : grdAdjusters->CurrentRow();
    for (int r = first; r <= last && r >= 0; ++r) {
        const QString id = grdAdjusters->FieldByName(QStringLiteral("ID"), r);
        if (!id.isEmpty())
            SetSelection(FSelectedAdjusters.get(), id, nullptr, AFlag, r);
    }
    grdAdjusters->update();
}

void TKalmoraPayorDetailModuleForm::PrintAdjusterLabels()
{
    // Saves first, so adjusters just typed are on the server before their labels are asked for.
    // The flagged ids then go as one text with commas.
    ApplyChanges();
    ShowPayorNotes();
    if (GetPayorID() > 0)
        PrintLabels(QString::number(GetPayorID()), FSelectedAdjusters->CommaText(), QStringLiteral("N"));
}

void TKalmoraPayorDetailModuleForm::DeleteAdjusters()
{
    TKCustomModule *module = Module();
    if (!module)
        return;
    // The adjusters are read anew after the delete: an unsaved edit goes first.
    if (!SendChanges())
        return;
    // The flagged ids go to the server in a single call as one text with commas. Answering no
    // leaves the flags as they are.
    if (FSelectedAdjusters->Count() > 0) {
        if (!KalmoraCustomResources
            || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete selected adjuster(s)?")))
            return;
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_CONTACT"), FSelectedAdjusters->CommaText()});
    }
    // The flags go before the reload, or the list would keep the ids of adjusters that are no
    // longer there.
    ClearAdjusterFlags();
    module->Update();
}

// ---- what the main window asks ---------------------------------------------------------------

void TKalmoraPayorDetailModuleForm::ShowCaption(int ACaptionID, const QString &, int AImageIndex)
{
    // The name handed in is ignored and DisplayName used instead, which is why callers pass an
    // empty text.
    TKalmoraDetailModuleForm::ShowCaption(ACaptionID, DisplayName(), AImageIndex);
}

// The base class answers first and its result is what is returned; the cases below only adjust
// AOption, the text that is passed in and out.
bool TKalmoraPayorDetailModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraDetailModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    switch (OptionID) {
    case 0:
        // Saves before answering, so that a new payor is already named with its id, in the form
        // name=512.
        ApplyChanges();
        AOption = DisplayName() + QLatin1Char('=') + QString::number(GetPayorID());
        ShowPayorNotes();
        break;
    case 1:
        // The list of payors is fetched when the caller has none yet, or when an edit is waiting,
        // since that edit may change a name in the list.
        if (AOption.isEmpty() || IsModified()) {
            ApplyChanges();
            AOption = VarToStr(CallFunc(PayorDetailLocal::Lookup, QStringLiteral("Contact"), {QStringLiteral("PA")}));
        }
        break;
    case 3:
        if (TKCustomModule *module = Module()) {
            QString name, value;
            // AOption comes in as name=id, and the id picked from it is the payor to change to. It
            // is put in the context before the reload, and the text is then written anew from the
            // record that was loaded.
            const int id = ParseOption(AOption, name, value);
            if (CheckDataIntegrity() && id > 0) {
                module->SetContexts(QStringLiteral("PayorID"), id);
                module->Update();
                AOption = DisplayName() + QLatin1Char('=') + QString::number(id);
                ShowPayorNotes();
            } else if (!CheckDataIntegrity()) {
                // The data check failed and the screen stays where it is, so the present payor is
                // written back in place of the one chosen.
                AOption = DisplayName() + QLatin1Char('=') + QString::number(GetPayorID());
            }
        }
        break;
    default:
        break;
    }
    return result;
}

void TKalmoraPayorDetailModuleForm::Change(TKCustomModule *AModule)
{
    TKalmoraDetailModuleForm::Change(AModule);
    // Emptied first, so that a second call does not list the entries twice. The adjuster actions
    // come first, then a separator and the payor's own actions.
    popAdjusters->clear();
    BuildActionMenu(popAdjusters, actAdjusters);
    popAdjusters->addSeparator();
    BuildActionMenu(popAdjusters, actPublics);
    // The edit right is checked for a saved payor only; with no id yet there is nothing to edit,
    // and adding has a right of its own.
    if (GetPayorID() > 0)
        CheckEditRights(-1);
}

namespace {
const TKalmoraModuleRegistrar<TKalmoraPayorDetailModule> PayorDetailRegistrar;
} // namespace
