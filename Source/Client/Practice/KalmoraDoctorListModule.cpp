/*
 * Builds two contact lists, doctors and other contacts, from one shared base form. Each
 * constructor sets the type, service functions and texts, then adds columns, searches and actions.
 * A search passes its text and the current zone to a service function, and the result is shown in
 * the list. Flagging by category asks for a category, clears the earlier search and flags the IDs
 * the service returns. The helpers at the top hold what both forms share: captions, postal code
 * format, the category question and the order of the actions.
 */
#include "KalmoraDoctorListModule.h"

#include "KalmoraClasses.User.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"

#include "EditMask.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraSearchContactByCategoryDialog.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace KalmoraDoctorListModuleLocal {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int ContactLogs = KalmoraScreens::ContactLogs;

// What both lists differ in, besides their columns and searches.
struct TListTexts
{
    // Filled by position, so a new text must be added at the same place in both calls of
    // SetCaptions. The texts are read as Latin-1.
    const char *Single, *Plural, *NewCaption, *Print, *Labels, *Logs, *Documents, *Delete;
};

// Renames actions the base form has already made, so it must run after the base constructor.
// Single and plural are worked into the flag captions: "doctor" and "doctors" give "Flag current
// doctor" and "Flag all doctors".
void SetCaptions(TKalmoraContactListModuleForm *AForm, const TListTexts &ATexts)
{
    TKalmoraContactListModuleForm::SetActionCaptions({
        {AForm->actNewRecord, QString::fromLatin1(ATexts.NewCaption)},
        {AForm->actSelectCurrent, QStringLiteral("Flag current %1").arg(QLatin1String(ATexts.Single))},
        {AForm->actDeselectCurrent, QStringLiteral("Unflag current %1").arg(QLatin1String(ATexts.Single))},
        {AForm->actSelectAll, QStringLiteral("Flag all %1").arg(QLatin1String(ATexts.Plural))},
        {AForm->actDeselectAll, QStringLiteral("Unflag all %1").arg(QLatin1String(ATexts.Plural))},
        {AForm->actPrint, QString::fromLatin1(ATexts.Print)},
        {AForm->actDeleteRecords, QString::fromLatin1(ATexts.Delete)}});
}

// The postal code shown through the practice's own format.
void FormatPostalCode(TKalmoraContactListModuleForm *AForm, TKDBTextColumn *AColumn)
{
    // The handler runs when a cell is drawn and changes the text it is handed by reference. The
    // form is captured by pointer, which holds as long as the column belongs to that form's grid.
    AColumn->OnCellFormatting = [AForm](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        if (AText.isEmpty())
            return;
        // Asked for at each cell and not kept, so a changed format shows at the next drawing. An
        // empty text or an empty mask leaves the cell as it came.
        const QString mask = AForm->PostalCodeFormat(-1);
        if (mask.isEmpty())
            return;
        bool valid = false;
        AText = ApplyEditMask(mask, AText, valid, QLatin1Char('*'));
    };
}

// Returns false when no category was chosen, and the callers then leave the list untouched. On
// true, ACategoryID holds the choice.
bool PickCategory(QObject *AOwner,
                  const std::function<bool(const QString &, const QString &, int &)> &AHook,
                  const QString &ACaption, const QString &ACategories, int &ACategoryID)
{
    // A hook, when set, replaces the dialog altogether, and its answer is passed on as it is.
    if (AHook)
        return AHook(ACaption, ACategories, ACategoryID);
    // The dialog lives on the stack and is gone on return, so its owner does not come to delete it
    // a second time.
    TKalmoraSearchContactByCategoryDialogForm dialog(AOwner);
    return dialog.Execute(ACaption, ACategories, ACategoryID);
}

// "Flag by category" joins the flags before Print, the labels follow Print,
// and a separator stands before the contact's own pages; Delete goes last
// (the list base).
void PlaceAfterFlags(TCustomActionList *AList, const QList<TCustomAction *> &APrinting,
                     const QList<TCustomAction *> &AOwnPages)
{
    // Each call moves one action behind all the others, so the order in the list becomes the order
    // at the end. For doctors this gives separator, Print, Print labels. Actions that are not
    // named keep their place ahead of them, which is how "Flag by category" comes to stand before
    // Print.
    for (TCustomAction *a : APrinting)
        AList->MoveToEnd(a);
    // Added between the two loops so that it falls between the two groups; made earlier or later
    // it would stand in the wrong place.
    AList->Add(QStringLiteral("actSep3"), QStringLiteral("-"));
    for (TCustomAction *a : AOwnPages)
        AList->MoveToEnd(a);
}

} // namespace KalmoraDoctorListModuleLocal

// ---------------------------------------------------------------- doctors

TKalmoraDoctorListModule::TKalmoraDoctorListModule(QObject *AOwner) : TKalmoraContactListModule(AOwner)
{
    FUnitName = QStringLiteral("doctor(s)");
}

// The texts and names are set before the build methods run. The searches read FContactType when
// they are used and not when they are made.
TKalmoraDoctorListModuleForm::TKalmoraDoctorListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraDoctorListModuleForm"));
    setWindowTitle(QStringLiteral("Doctor"));
    // Also sent with the search by last name, as both lists share that service function and differ
    // there in the contact type.
    FContactType = QStringLiteral("DR");
    FListFunc = QStringLiteral("DOCTOR");
    FListName = QStringLiteral("List.Doctor");
    FRecordModuleID = KalmoraScreens::DoctorRecord;
    FArchiveTag = QStringLiteral("TBL_DOCTOR");
    FDeleteQuestion = QStringLiteral("Are you sure you want to delete the doctor(s)?");
    FPhoneFields = {QStringLiteral("WORK_PHONE"), QStringLiteral("FAX")};
    FDetailHotKey = QStringLiteral("Doctor Detail");

    BuildDoctorColumns();
    BuildDoctorSearches();
    BuildDoctorActions();
}

// Columns are added first and then set up together by InitColumns. The ones kept in local
// variables need something more than that afterwards.
void TKalmoraDoctorListModuleForm::BuildDoctorColumns()
{
    using namespace KalmoraDoctorListModuleLocal;
    TKDBTextColumn *name = AddColumn("colDisplayName", "DISPLAY_NAME");
    AddColumn("colCompanyName", "COMPANY_NAME");
    TKDBTextColumn *street = AddColumn("colStreet", "STREET");
    street->SetOptions(street->Options() + kcoAutoSize);
    AddColumn("colCity", "CITY");
    AddColumn("colRegion", "REGION");
    TKDBTextColumn *postal = AddColumn("colPostalCode", "POSTAL_CODE");
    AddColumn("colWorkPhone", "WORK_PHONE");
    AddColumn("colFax", "FAX");
    TKDBTextColumn *license = AddColumn("colLicense", "LICENSE");
    colZone = AddZoneColumn();
    InitColumns(Contact, QStringLiteral("DOCTOR"));
    // Caption and width are set after InitColumns, so that nothing it assigns can replace them.
    license->Header()->SetCaption(QStringLiteral("NPI #"));
    name->SetWidth(160);
    FormatPostalCode(this, postal);
}

// Each search is a function stored with its edit, and it reads the zone at the time of the search,
// so a changed zone counts without rebuilding anything. Last name and company are sent in upper
// case; phone and NPI go as typed.
void TKalmoraDoctorListModuleForm::BuildDoctorSearches()
{
    using namespace KalmoraDoctorListModuleLocal;
    edtLastName = AddSearchEdit("edtLastName", QStringLiteral("Last Name"), 1,
                                [this](const QString &T) {
                                    return CallFunc(Contact, QStringLiteral("SearchContactByName"),
                                                    {T.toUpper(), FContactType, ZoneID()});
                                });
    edtCompanyName = AddSearchEdit("edtCompanyName", QStringLiteral("Company Name"), 2, [this](const QString &T) {
        return CallFunc(Contact, QStringLiteral("SearchDoctorByCompanyName"), {T.toUpper(), ZoneID()});
    });
    edtPhone = AddSearchEdit("edtPhone", QStringLiteral("Work Phone"), 3, [this](const QString &T) {
        return CallFunc(Contact, QStringLiteral("SearchDoctorByPhone"), {T, ZoneID()});
    });
    edtLicense = AddSearchEdit("edtLicense", QStringLiteral("NPI #"), 4, [this](const QString &T) {
        return CallFunc(Contact, QStringLiteral("SearchDoctorByLicense"), {T, ZoneID()});
    });
}

// Print comes from the base form and is given new handlers here; the other actions are new. They
// have different conditions: flagging by category needs rows and no update in progress, labels
// need at least one flagged row, and contact logs and documents work on the focused row.
void TKalmoraDoctorListModuleForm::BuildDoctorActions()
{
    using namespace KalmoraDoctorListModuleLocal;
    SetCaptions(this, {"doctor", "doctors", "New doctor", "Print doctor listing", "", "", "",
                       "Delete selected doctor(s)"});
    actPrint->SetHint(QStringLiteral("Print selected doctor(s)"));
    actPrint->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(KalmoraScreens::PhysicianListingReport, KALMORA_PERMISSION_ACCESS)); };
    actPrint->OnExecute = [this](TCustomAction *) { PrintListing(QStringLiteral("PhysicianListing")); };
    AddActionRows(
        actPublics,
        {
            {&actFlagByCategory, "actFlagByCategory", "Flag doctor(s) by category", nullptr, -1,
             [this] { return !grdList->IsEmpty() && !IsUpdating(); }, [this] { FlagByCategory(); }},
            {&actPrintLabel, "actPrintLabel", "Print doctor label(s)", nullptr, -1,
             [this] { return Selections()->Count() > 0 && Granted(KalmoraScreens::PhysicianLabelsReport, KALMORA_PERMISSION_ACCESS); },
             [this] { PrintFlaggedLabels(); }},
            {&actDoctorContactLogs, "actDoctorContactLogs", "Doctor contact logs", nullptr, -1,
             FocusedRowGranted(ContactLogs), ForCurrentRow([this](int AID) { OpenContactLogs(AID); })},
            {&actDocuments, "actDocuments", "Doctor Documents", nullptr, -1, FocusedRowGranted(KalmoraScreens::DoctorActivityByDocument),
             ForCurrentRow([this](int AID) { Launch(QStringLiteral("M_X_8"), {QStringLiteral("ContactID")}, {AID}); })},
        });
    // Must follow AddActionRows, because the new actions are null until then. The tail of the list
    // becomes separator, Print, labels, separator, contact logs, documents.
    PlaceAfterFlags(actPublics, {actSep2, actPrint, actPrintLabel}, {actDoctorContactLogs, actDocuments});
}

// This and the three methods below run the search tied to their edit from code, with the given
// text in place of typing.
bool TKalmoraDoctorListModuleForm::SearchByLastName(const QString &AText)
{
    return SearchWith(edtLastName, AText);
}

bool TKalmoraDoctorListModuleForm::SearchByCompanyName(const QString &AText)
{
    return SearchWith(edtCompanyName, AText);
}

bool TKalmoraDoctorListModuleForm::SearchByPhone(const QString &AText)
{
    return SearchWith(edtPhone, AText);
}

bool TKalmoraDoctorListModuleForm::SearchByLicense(const QString &AText)
{
    return SearchWith(edtLicense, AText);
}

void TKalmoraDoctorListModuleForm::FlagByCategory()
{
    using namespace KalmoraDoctorListModuleLocal;
    // Fetched anew on each use, since this form keeps no category list of its own.
    const QString categories =
        VarToStr(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("CONTACT_CATEGORY"), -1}));
    int category = -1;
    // The question comes before any clearing, so cancelling keeps the present search and its
    // results.
    if (!PickCategory(this, OnPickCategory, QStringLiteral("Find Doctor by Category"), categories, category))
        return;
    // Named with its class to call that version directly and pass by any override further down.
    TKalmoraListModuleForm::ClearSearchResults();
    edtLastName->clear();
    // The zone limits the flagging as it limits the searches. This function is on the lookup
    // service, while the searches by text use the contact service.
    FlagIDs(CallFunc(Lookup, QStringLiteral("SearchDoctorByCategory"), {category, ZoneID()}));
}

void TKalmoraDoctorListModuleForm::OpenRecord(int AID)
{
    OpenDoctor(AID);
}

// ---------------------------------------------------------------- other contacts

TKalmoraOtherContactListModule::TKalmoraOtherContactListModule(QObject *AOwner) : TKalmoraContactListModule(AOwner)
{
    FUnitName = QStringLiteral("contact(s)");
}

// Same order as in the doctor list: settings first, then columns, searches and actions.
TKalmoraOtherContactListModuleForm::TKalmoraOtherContactListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraOtherContactListModuleForm"));
    setWindowTitle(QStringLiteral("Other Contact List "));
    FContactType = QStringLiteral("XX");
    FListFunc = QStringLiteral("OTHER");
    FListName = QStringLiteral("List.OtherContact");
    FRecordModuleID = KalmoraScreens::OtherContactRecord;
    FArchiveTag = QStringLiteral("TBL_OTHER");
    FDeleteQuestion = QStringLiteral("Are you sure you want to delete the contact(s)?");
    FPhoneFields = {QStringLiteral("WORK_PHONE"), QStringLiteral("FAX")};
    FDetailHotKey = QStringLiteral("Contact detail");

    BuildOtherColumns();
    BuildOtherSearches();
    BuildOtherActions();
}

void TKalmoraOtherContactListModuleForm::BuildOtherColumns()
{
    using namespace KalmoraDoctorListModuleLocal;
    TKDBTextColumn *name = AddColumn("colDisplayName", "DISPLAY_NAME");
    AddColumn("colCategory", "CATEGORY");
    TKDBTextColumn *company = AddColumn("colCompanyName", "COMPANY_NAME");
    // The company column gets the auto-size flag here, where the doctor list gives it to the
    // street, a column this list does not have.
    company->SetOptions(company->Options() + kcoAutoSize);
    AddColumn("colCity", "CITY");
    AddColumn("colRegion", "REGION");
    TKDBTextColumn *postal = AddColumn("colPostalCode", "POSTAL_CODE");
    AddColumn("colWorkPhone", "WORK_PHONE");
    colZone = AddZoneColumn();
    InitColumns(Contact, QStringLiteral("OTHER"));
    // Set after InitColumns for the same reason as in the doctor list.
    name->SetWidth(160);
    FormatPostalCode(this, postal);
}

void TKalmoraOtherContactListModuleForm::BuildOtherSearches()
{
    using namespace KalmoraDoctorListModuleLocal;
    // The searches are numbered from left to right. Number 2 is left free here because the
    // category combo uses it in SearchByCategory.
    edtLastName = AddSearchEdit("edtLastName", QStringLiteral("Last Name"), 1, [this](const QString &T) {
        return CallFunc(Contact, QStringLiteral("SearchContactByName"), {T.toUpper(), FContactType, ZoneID()});
    });
    // The panel is the parent and so deletes the combo.
    cbxCategory = new QComboBox(pnlSearch);
    cbxCategory->setObjectName(QStringLiteral("cbxCategory"));
    cbxCategory->setMinimumWidth(140);
    // Both widgets go in just before the last item of the row, the caption first. With 4 items the
    // caption takes index 3, the count grows to 5, the combo takes index 4, and the old last item
    // ends at 5. Doing this between the two AddSearchEdit calls puts the combo after the last
    // name. Without a horizontal layout neither is inserted.
    if (auto *row = qobject_cast<QHBoxLayout *>(pnlSearch->layout())) {
        row->insertWidget(row->count() - 1, KalmoraCaptionFor(cbxCategory, QStringLiteral("Category:")));
        row->insertWidget(row->count() - 1, cbxCategory);
    }
    // The activated signal comes from a choice by the user and not from setCurrentIndex, so
    // resetting the combo in code starts no search. The blank first entry has no data and is
    // passed over by the isValid test.
    connect(cbxCategory, &QComboBox::activated, this, [this](int) {
        if (!IsUpdating() && cbxCategory->currentData().isValid())
            SearchByCategory(cbxCategory->currentData().toString());
    });
    // Sends the combo's events through the form's own event filter before the combo handles them.
    cbxCategory->installEventFilter(this);
    edtCompanyName = AddSearchEdit("edtCompanyName", QStringLiteral("Company Name"), 3, [this](const QString &T) {
        return CallFunc(Contact, QStringLiteral("SearchOtherByCompanyName"), {T.toUpper(), ZoneID()});
    });
    edtPhone = AddSearchEdit("edtPhone", QStringLiteral("Work Phone"), 4, [this](const QString &T) {
        return CallFunc(Contact, QStringLiteral("SearchOtherByPhone"), {T, ZoneID()});
    });
}

// Works as in the doctor list, with one more condition: flagging by category is enabled just while
// the grid has the focus.
void TKalmoraOtherContactListModuleForm::BuildOtherActions()
{
    using namespace KalmoraDoctorListModuleLocal;
    SetCaptions(this, {"contact", "contacts", "New contact", "Print contact listing", "", "", "",
                       "Delete selected contact(s)"});
    actPrint->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(KalmoraScreens::OtherContactlistingReport, KALMORA_PERMISSION_ACCESS)); };
    actPrint->OnExecute = [this](TCustomAction *) { PrintListing(QStringLiteral("OtherContactlisting")); };
    AddActionRows(
        actPublics,
        {
            {&actFlagByCategory, "actFlagByCategory", "Flag contact(s) by category", nullptr, -1,
             [this] { return !grdList->IsEmpty() && !IsUpdating() && grdList->hasFocus(); },
             [this] { FlagByCategory(); }},
            {&actPrintLabels, "actPrintLabels", "Print selected contact label(s)", nullptr, -1,
             [this] { return Selections()->Count() > 0 && Granted(KalmoraScreens::OtherContactLabelsReport, KALMORA_PERMISSION_ACCESS); },
             [this] { PrintFlaggedLabels(); }},
            {&actContactLogs, "actContactLogs", "Contact logs", nullptr, -1, FocusedRowGranted(ContactLogs),
             ForCurrentRow([this](int AID) { OpenContactLogs(AID); })},
            {&actDocuments, "actDocuments", "Contact Documents", nullptr, -1, FocusedRowGranted(KalmoraScreens::OtherContactActivityByDocument),
             ForCurrentRow([this](int AID) { Launch(QStringLiteral("M_X_B"), {QStringLiteral("ContactID")}, {AID}); })},
        });
    // Moves the actions made above, so it has to come after them.
    PlaceAfterFlags(actPublics, {actSep2, actPrint, actPrintLabels}, {actContactLogs, actDocuments});
}

// Loads the categories once for two uses: the raw text is kept for the dialog in FlagByCategory,
// and its lines fill the combo.
void TKalmoraOtherContactListModuleForm::LoadLookups()
{
    FCategories = VarToStr(CallFunc(KalmoraDoctorListModuleLocal::Lookup, QStringLiteral("Description"),
                                    {QStringLiteral("CONTACT_CATEGORY"), -1}));
    // Clearing and refilling change the current index, and the blocker keeps those signals from
    // reaching listeners until the method ends.
    const QSignalBlocker block(cbxCategory);
    cbxCategory->clear();
    // The blank entry must stay at index 0, since StartSearch and FlagByCategory go back to that
    // index to show that no category is chosen.
    cbxCategory->addItem(QString());
    // Splits at runs of line breaks of either kind, so blank lines give no entries.
    for (const QString &line : FCategories.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
        // The last equals sign separates caption and ID, so a caption may contain one itself:
        // "A=B=7" is cut at index 3 into "A=B" and "7". A line without the sign gives -1 and one
        // that starts with its only sign gives 0; both are skipped.
        const int eq = line.lastIndexOf(QLatin1Char('='));
        if (eq > 0)
            cbxCategory->addItem(line.left(eq), line.mid(eq + 1));
    }
}

// Clears what an earlier search left behind, apart from the control the new search comes from. The
// category has a branch of its own because it must not go through the base version or the reset of
// the combo at the end.
void TKalmoraOtherContactListModuleForm::StartSearch(QWidget *AKeep)
{
    // Entering the category keeps the phone; the text edits empty the category too.
    if (AKeep == cbxCategory) {
        TKalmoraListModuleForm::ClearSearchResults();
        edtLastName->clear();
        edtCompanyName->clear();
        // With the old results gone no contact is current, so context, notes and key information
        // are all set back to -1; otherwise they would still show the former contact.
        SetContextID(-1);
        FNoteContactID = -1;
        ShowNotes(-1, FContactType, -1);
        ShowKeyInformation(-1, -1);
        return;
    }
    TKalmoraContactListModuleForm::StartSearch(AKeep);
    // Silences the combo while it goes back to the blank entry, so that the reset is not taken for
    // a change by a listener.
    const QSignalBlocker block(cbxCategory);
    cbxCategory->setCurrentIndex(0);
}

bool TKalmoraOtherContactListModuleForm::SearchByLastName(const QString &AText)
{
    return SearchWith(edtLastName, AText);
}

// The combo is not made by AddSearchEdit, so there is no stored search to run and the service is
// called here. The 2 fills the gap between last name (1) and company name (3). The ID stays text,
// as it was cut from the lookup line.
bool TKalmoraOtherContactListModuleForm::SearchByCategory(const QString &ACategoryID)
{
    return ShowSearchResults(2, ACategoryID,
                             CallFunc(KalmoraDoctorListModuleLocal::Contact, QStringLiteral("SearchOtherByCategory"),
                                      {ACategoryID, ZoneID()}),
                             cbxCategory);
}

bool TKalmoraOtherContactListModuleForm::SearchByCompanyName(const QString &AText)
{
    return SearchWith(edtCompanyName, AText);
}

bool TKalmoraOtherContactListModuleForm::SearchByPhone(const QString &AText)
{
    return SearchWith(edtPhone, AText);
}

// Uses the categories kept by LoadLookups, so the dialog and the combo offer the same list. As in
// the doctor list, cancelling changes nothing.
void TKalmoraOtherContactListModuleForm::FlagByCategory()
{
    using namespace KalmoraDoctorListModuleLocal;
    int category = -1;
    if (!PickCategory(this, OnPickCategory, QStringLiteral("Find Contact by Category"), FCategories, category))
        return;
    TKalmoraListModuleForm::ClearSearchResults();
    edtLastName->clear();
    {
        // The inner block ends the silence before FlagIDs runs, so the combo's signals work again
        // from there on.
        const QSignalBlocker block(cbxCategory);
        cbxCategory->setCurrentIndex(0);
    }
    FlagIDs(CallFunc(Lookup, QStringLiteral("SearchContactByCategory"), {category, ZoneID()}));
}

void TKalmoraOtherContactListModuleForm::OpenRecord(int AID)
{
    OpenOtherContact(AID);
}

namespace KalmoraDoctorListModuleLocal {
// These two objects register their modules when they are constructed at program start, which is
// why nothing calls them by name.
const TKalmoraModuleRegistrar<TKalmoraDoctorListModule> DoctorListRegistrar;
const TKalmoraModuleRegistrar<TKalmoraOtherContactListModule> OtherContactListRegistrar;
} // namespace KalmoraDoctorListModuleLocal
