/*
 * Serves many small code lists with one generic list form, driven by table descriptions. Four Add
 * functions fill a hash keyed by screen ID, built on the first call of KalmoraCodeTables::Find and
 * constant from then on. The base form keeps a pointer to its description in FTable and derives
 * columns, captions, search box, delete key and print action from it. When the view initialises,
 * BeforeLoad runs first and the rows are read afterwards. Modifiers, fee types, coding edits, ICD
 * conversions, goals and holidays have their own form classes for what a description cannot
 * express.
 */
#include "KalmoraCodeTableLists.h"


#include "DB.h"
#include "Editors/OrbelEdit.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace KalmoraCodeTableListsLocal {

using K = TKalmoraCodeColumnKind;

// Shared by the tables that need nothing special in these two columns. The form looks columns up
// by field name: CODE carries the search edit and DESCRIPTION gets the auto-size option, so
// renaming either field here would silently drop that behaviour.
const TKalmoraCodeTableColumn Code{"CODE", "Code", K::Text, 16};
const TKalmoraCodeTableColumn Description{"DESCRIPTION", "Description", K::Text, 128};

const char *const HK = KalmoraServiceNames::Housekeeping;

// Captions of the flag, print and delete actions that say "Select" for "Flag".
QStringList SelectCaptions(const QString &ANew, const QString &AOne, const QString &AMany, const QString &APrint,
                           const QString &ADelete)
{
    // The order is a contract with the action array in ApplyCaptions, which pairs captions and
    // actions by position. With "race" and "races" the second entry becomes "Select current race"
    // and the fifth "Deselect all races". An empty APrint is passed on as it is, and ApplyCaptions
    // then skips the print action.
    return {ANew,
            QStringLiteral("Select current ") + AOne,
            QStringLiteral("Deselect current ") + AOne,
            QStringLiteral("Select all ") + AMany,
            QStringLiteral("Deselect all ") + AMany,
            APrint,
            ADelete};
}

// Starting point for the tables: Housekeeping service, code and description columns, hidden print
// action and the delete action's own shortcut. Callers overwrite what differs.
TKalmoraCodeTable PlainTable(const char *AQuery, const char *ADataSet, const char *ATag, const char *ASeq)
{
    // The values go by position, so a change in the member order of TKalmoraCodeTable must be
    // carried over here. Members not listed keep whatever defaults the struct gives them.
    return TKalmoraCodeTable{HK, AQuery, false, ADataSet, ATag, ASeq, "", "", 0, TKalmoraCodePrint::Hidden,
                             TKalmoraCodeDeleteKey::Shortcut, {Code, Description}, {}, {}};
}

// Takes its table by value and returns the changed copy, so it can wrap a PlainTable call
// directly. Report name, report ID and print mode are set together because Build needs all three
// for a listing: the name to print and the ID to check the user's right.
TKalmoraCodeTable ListedTable(TKalmoraCodeTable d, const char *AReport, int AID)
{
    d.Report = AReport;
    d.ReportID = AID;
    d.Print = TKalmoraCodePrint::Listing;
    return d;
}

// Body parts, injuries, categories, statuses, modifiers and fee types.
void AddClinicalCodeTables(QHash<int, TKalmoraCodeTable> &t)
{
    // A search function gives this table the code search box, and the delete key is handled by the
    // grid instead of by the action's shortcut.
    TKalmoraCodeTable d = ListedTable(PlainTable("BODYPART", "List.BodyPart", "TBL_BODYPART", "SEQ_BODYPART"), "BodyParts", KalmoraScreens::BodyPartsReport);
    d.SearchFunc = "SearchBodyPartByCode";
    d.DeleteKey = TKalmoraCodeDeleteKey::Grid;
    d.FocusGridOnActivate = true;
    d.Captions = {"New body part", "Flag current body part", "Unflag current body part", "Flag all body parts",
                  "Unflag all body parts", "Print body parts listing", "Delete selected body part(s)"};
    t.insert(KalmoraScreens::BodyParts, d);

    d = ListedTable(PlainTable("INJURY", "List.Injury", "TBL_INJURY", "SEQ_INJURY"), "Injuries", KalmoraScreens::InjuriesReport);
    d.SearchFunc = "SearchInjuryByCode";
    d.DeleteKey = TKalmoraCodeDeleteKey::Grid;
    d.FocusGridOnActivate = true;
    d.Captions = {"New injury", "Flag current injury", "Unflag current injury", "Flag all injuries",
                  "Unflag all injuries", "Print injury listing", "Delete selected injury(s)"};
    t.insert(KalmoraScreens::Injuries, d);

    // Assigning a whole new table to d drops everything set for the previous one. Search function,
    // grid delete key and focus flag of the injuries therefore do not carry over, and a setting
    // must be repeated for each table that wants it.
    d = ListedTable(PlainTable("CONTACT_CATEGORY", "List.ContactCategory", "TBL_CONTACTCATEGORY", "SEQ_CONTACTCATEGORY"),
                "ContactCategories", KalmoraScreens::ContactCategoriesReport);
    d.Captions = {"Add a new contact category",      "Flag current contact category",
                  "Unflag current contact category", "Flag all contact categories",
                  "Unflag all contact categories",   "Print contact category listing",
                  "Delete selected contact category(s)"};
    t.insert(KalmoraScreens::ContactCategories, d);

    d = ListedTable(PlainTable("DISCHARGE_CATEGORY", "List.DischargeCategory", "TBL_DISCHARGECATEGORY", "SEQ_DISCHARGECATEGORY"),
                "DischargeCategories", KalmoraScreens::DischargeCategoriesReport);
    d.Captions = {"New discharge status",          "Flag current diacharge status",  "Unflag current discharge status",
                  "Flag all discharge status",     "Unflag all discharge status",    "Print discharge status listing",
                  "Delete selected discharge status"};
    t.insert(KalmoraScreens::DischargeStatus, d);

    d = ListedTable(PlainTable("SERVICE_LOCATION", "List.ServiceLocationCategory", "TBL_SERVICELOCATION",
                      "SEQ_SERVICELOCATIONCATEGORY"),
                "ServiceLocations", KalmoraScreens::ServiceLocationsReport);
    d.Captions = {"New service location",        "Flag current service location",  "Unflag service location",
                  "Flag all service locations",  "Unflag all service locations",   "Print service location listing",
                  "Delete selected service location(s)"};
    t.insert(KalmoraScreens::LocationCodes, d);

    d = ListedTable(PlainTable("COLLECTION_STATUS", "List.CollectionStatus", "TBL_COLLECTIONSTATUS", "SEQ_COLLECTIONSTATUS"),
                "CollectionStatus", KalmoraScreens::CollectionStatusReport);
    d.Captions = {"New collection status",        "Flag current collection status",  "Unflag current collection status",
                  "Flag all collection status",   "Unflag all collection status",    "Print collection status listing",
                  "Delete selected collection status"};
    t.insert(KalmoraScreens::CollectionStatus, d);

    d = ListedTable(PlainTable("MODIFIER", "List.Modifier", "TBL_MODIFIER", "SEQ_MODIFIER"), "Modifiers", KalmoraScreens::ModifiersReport);
    // The code column is spelled out instead of using the shared one because it forces upper case.
    // TKalmoraModifierListModuleForm finds BRING_FORWARD and PQRS_FUNC by these field names.
    d.Columns = {{"CODE", "Code", K::UpperText, 16},
                 Description,
                 {"BRING_FORWARD", "Bring Forward", K::Check},
                 {"ALLOW_FOR_FUNC", "Allow for Func", K::Check},
                 {"PQRS_FUNC", "MIPS/FUNC", K::Check}};
    // Each entry is a field name in upper case, an equals sign and the value, the form
    // grdListDefaultValue searches for. The values also respect the exclusion kept by
    // TKalmoraModifierListModuleForm: a new row starts with only one of the two flags at Y.
    d.Defaults = {"BRING_FORWARD=Y", "PQRS_FUNC=N", "ALLOW_FOR_FUNC=N"};
    d.Captions = {"New modifier",           "Flag current modifier",  "Unflag current modifier", "Flag all modifiers",
                  "Unflag all modifiers",   "Print modifier listing", "Delete selected modifier(s)"};
    t.insert(KalmoraScreens::Modifiers, d);

    d = PlainTable("FEE_TYPE", "List.FeeType", "TBL_FEETYPE", "SEQ_FEETYPE");
    // Combo items are written as caption=stored value and separated by a bar, so "Drive=D" shows
    // Drive and keeps D. COLOR is the field name by which the fee type form finds the column to
    // attach its colour dialog.
    d.Columns = {Description,
                 {"CATEGORY", "Category", K::Combo, 0, "Drive=D|Admin=A|Group=G|Lunch=L"},
                 {"COLOR", "Color", K::Color},
                 {"SHOW_CHARGE_ICON", "Show Charge Icon", K::Check}};
    // STYLE has no column in this list. Its default can still reach a new row, because
    // grdListDefaultValue answers by field name and does not ask whether a column exists.
    d.Defaults = {"STYLE=1", "SHOW_CHARGE_ICON=Y"};
    d.Captions = SelectCaptions("Add a new fee type", "fee type", "fee types", "", "Delete selected fee type(s)");
    t.insert(KalmoraScreens::FeeTypes, d);
}

// Salutations, comment categories, districts, goals, tasks, networks, storage types and holidays.
void AddContactCodeTables(QHash<int, TKalmoraCodeTable> &t)
{
    TKalmoraCodeTable d = PlainTable("SALUTATION", "List.Salutation", "TBL_SALUTATION", "SEQ_SALUTATION");
    d.Columns = {Description};
    // Inert leaves the print action visible but disables it on every update, whereas Hidden, the
    // PlainTable setting, removes it from view.
    d.Print = TKalmoraCodePrint::Inert;
    t.insert(KalmoraScreens::Salutations, d);

    d = PlainTable("COMMENT_CATEGORY", "List.CommentCategory", "TBL_COMMENTCATEGORY", "SEQ_COMMENTCATEGORY");
    d.Columns = {Description};
    d.Captions = SelectCaptions("Add a new contact log category", "contact log category", "contact log categories", "",
                                "Delete selected contact log category(s)");
    t.insert(KalmoraScreens::ContactLogCategories, d);

    d = ListedTable(PlainTable("DISTRICT", "List.Districts", "TBL_DISTRICT", "SEQ_DISTRICT"), "Districts", KalmoraScreens::DistrictsReport);
    d.Captions = SelectCaptions("New district", "district", "districts", "Print district list",
                                "Delect selected district(s)");
    t.insert(KalmoraScreens::Areas, d);

    d = ListedTable(PlainTable("GOAL", "List.Goals", "TBL_GOAL", "SEQ_GOAL"), "GoalListing", KalmoraScreens::GoalListingReport);
    // The provider type combo has no items here. TKalmoraGoalListModuleForm::BeforeLoad fetches
    // them before the rows are read.
    d.Columns = {Code, {"DESCRIPTION", "Description", K::Text, 2048}, {"PROVIDERTYPE_ID", "Provider Type", K::Combo}};
    d.Captions = SelectCaptions("New goal", "goal", "goals", "Print goal list", "Delete selected goal(s)");
    t.insert(KalmoraScreens::Goals, d);

    d = ListedTable(PlainTable("FUNCTIONALITY_LEVEL", "List.FunctionalityLevels", "TBL_FUNCTIONALITYLEVEL", "FunctionalityLevel"),
                "FunctionalityLevels", KalmoraScreens::FunctionalityLevelsReport);
    d.Captions = SelectCaptions("New functionality level", "functionality level", "functionality levels",
                                "Print functionality level list", "Delete selected funcationality levels");
    // Index 2 is the caption of actDeselectCurrent in ApplyCaptions. Only that one text departs
    // from the pattern built by SelectCaptions, so it is replaced after the call.
    d.Captions[2] = QStringLiteral("Deselect functionality level");
    t.insert(KalmoraScreens::FunctionalityLevels, d);

    d = ListedTable(PlainTable("SATISFACTION", "List.Satisfactions", "TBL_SATISFACTION", "SEQ_SATISFACTION"), "Satisfactions",
                KalmoraScreens::SatisfactionsReport);
    d.Defaults = {};
    d.Captions = SelectCaptions("Add a new survey", "survey", "surveys", "Print survey list", "Delete selected survey(s)");
    t.insert(KalmoraScreens::Surveys, d);

    d = ListedTable(PlainTable("TASK", "List.Tasks", "TBL_TASK", "SEQ_TASK"), "Tasks", KalmoraScreens::TasksReport);
    d.Columns = {Description};
    d.Captions = SelectCaptions("New task", "task", "tasks", "Print task list", "Delete selected task(s)");
    t.insert(KalmoraScreens::Tasks, d);

    d = PlainTable("NETWORK", "List.Network", "TBL_NETWORK", "SEQ_NETWORK");
    d.Columns = {Description};
    d.Captions = SelectCaptions("Add a new network", "network", "networks", "", "Delete selected network(s)");
    t.insert(KalmoraScreens::Networks, d);

    d = PlainTable("STORAGE_TYPE", "List.StorageType", "TBL_DOCUMENTTYPE", "SEQ_STORAGETYPE");
    // This redirects the query, the column setup and any search to another service. Archiving is
    // not affected: DeleteRecords calls Housekeeping for every table and uses the archive tag
    // given above.
    d.Service = KalmoraServiceNames::Documentation;
    d.Columns = {Description,
                 {"SHOW_AS", "Show as", K::Combo, 0, "Progress note=P|Document=D|None=N"},
                 {"ALL_CAN_VIEW", "All can view", K::Check}};
    d.Defaults = {"SHOW_AS=N", "ALL_CAN_VIEW=N"};
    d.Captions = SelectCaptions("Add a new document type", "document type", "document types", "",
                                "Delete selected document type(s)");
    // InitColumns runs at the end of the column setup in Build instead of when the view
    // initialises. The two places test this flag in opposite ways, so it runs in one of them and
    // not in both.
    d.CaptionsAtCreation = true;
    t.insert(KalmoraScreens::DocumentTypes, d);

    d = PlainTable("HOLIDAYS", "List.Holiday", "TBL_HOLIDAYS", "SEQ_HOLIDAY");
    d.Columns = {{"HOLIDAY_DATE", "Date", K::Date}, Description, {"PAYROLL_HOURS", "# of Hours", K::Number}};
    // LoadList then sends pending edits before it reads the rows again, and gives up the reload if
    // they are refused.
    d.SendEditsBeforeLoad = true;
    d.Captions = SelectCaptions("Add a new holiday", "holiday", "holidays", "", "Delete selected holiday(s)");
    t.insert(KalmoraScreens::Holidays, d);
}

// Reference lists: CCI, waiting lists, inventory adjustments, races, codes, zones, reasons and provider types.
void AddReferenceCodeTables(QHash<int, TKalmoraCodeTable> &t)
{
    TKalmoraCodeTable d = PlainTable("CCI", "CCI", "TBL_CCI", "SEQ_CCI");
    // The country goes along as a query parameter, and new rows get it as the default of
    // COUNTRY_ID.
    d.CountryParam = true;
    d.DeleteKey = TKalmoraCodeDeleteKey::Grid;
    // With this off, InitColumns is called neither in Build nor at view initialisation, so the
    // headers keep the captions listed below.
    d.CatalogueCaptions = false;
    // Both fee code combos and the modifier combo are filled by
    // TKalmoraCCIListModuleForm::BeforeLoad. Only the option column has a fixed list, stored as 0
    // or 1.
    d.Columns = {{"FEE_CODE1", "Fee Code1", K::Combo},
                 {"FEE_CODE2", "Fee Code2", K::Combo},
                 {"CCI_OPTION", "Option", K::Combo, 0, "Not allowed=0|Allowed but the Modifier is required=1"},
                 {"MODIFIER", "Required Modifier", K::Combo}};
    d.Captions = SelectCaptions("New CCI", "CCI", "CCIs", "", "Delete selected CCI(s)");
    t.insert(KalmoraScreens::CCIEditListing, d);

    d = PlainTable("WAITINGLIST_TYPE", "List.WaitingListTypes", "TBL_WAITINGLIST_TYPE", "SEQ_WAITINGLIST_TYPE");
    d.Service = KalmoraServiceNames::Schedule;
    d.Columns = {Description};
    // Build clears the delete action's shortcut and puts no key handler in its place, so these
    // rows are deleted through the action itself.
    d.DeleteKey = TKalmoraCodeDeleteKey::None;
    d.Captions = SelectCaptions("New waiting list type", "waiting list type", "waiting list types", "",
                                "Delete selected waiting list type(s)");
    t.insert(KalmoraScreens::WaitingListTypes, d);

    d = PlainTable("INVENTORY_ADJUSTMENTTYPES", "List.InventoryAdjustmentTypes", "TBL_INVENTORY_ADJUSTMENTTYPE",
              "SEQ_INVENTORYADJUSTMENTTYPE");
    d.Captions = SelectCaptions("Add a new inventory adjustment type", "inventory adjustment type",
                                "inventory adjustment types", "", "Delete selected inventory adjustment type(s)");
    t.insert(KalmoraScreens::InventoryAdjustmentTypes, d);

    d = PlainTable("RACE", "List.Race", "TBL_RACE", "SEQ_RACE");
    d.Columns = {Description};
    d.Captions = SelectCaptions("New Race Record", "race", "races", "", "Delete selected race(s)");
    t.insert(KalmoraScreens::Race, d);

    d = PlainTable("ICD9_ICD10", "List.ICD9ICD10", "TBL_ICD9_ICD10", "SEQ_ICD");
    // The two descriptions cannot be edited by the user. TKalmoraICD9toICD10ListModuleForm writes
    // them when the code next to them changes, and it relies on these four field names.
    d.Columns = {{"ICD9", "ICD9", K::Combo},
                 {"DESCRIPTION9", "ICD9 Description", K::ReadOnly},
                 {"ICD10", "ICD10", K::Combo},
                 {"DESCRIPTION10", "ICD10 Description", K::ReadOnly}};
    d.FocusGridOnActivate = true;
    d.Captions = SelectCaptions("New ICD9/ICD10 conversion", "conversion record", "conversion records", "",
                                "Delete selected conversion record(s)");
    t.insert(KalmoraScreens::ICD9ToICD10ConversionTable, d);

    d = PlainTable("ZONE", "List.Zones", "TBL_ZONE", "SEQ_ZONE");
    // No captions are given for this table, so ApplyCaptions leaves the hints of all its actions
    // as the base form made them.
    d.Columns = {Description};
    t.insert(KalmoraScreens::Zones, d);

    d = PlainTable("APPOINTMENT_REASON", "List.AppointmentReason", "TBL_APPOINTMENTREASON", "SEQ_APPOINTMENTREASON");
    d.Columns = {{"SHORT_DESCRIPTION", "Short Description", K::Text, 256}, {"DESCRIPTION", "Description", K::Text, 1024}};
    d.FocusGridOnActivate = true;
    t.insert(KalmoraScreens::CancelRebookNoShowReasons, d);

    d = PlainTable("INCIDENT_DESCRIPTION", "List.IncidentDescription", "TBL_INCIDENTDESCRIPTION", "SEQ_INCIDENT_DESCRITPIONS");
    d.Columns = {Description};
    d.Print = TKalmoraCodePrint::Inert;
    // Accepted cell edits in this list do not lead to a MarkChanged call from grdListEditAccept.
    d.MarkOnAccept = false;
    t.insert(KalmoraScreens::IncidentDescriptions, d);

    d = PlainTable("PROVIDER_TYPE", "List.ProviderType", "TBL_PROVIDERTYPE", "SEQ_PROVIDERTYPE");
    d.DeleteKey = TKalmoraCodeDeleteKey::Grid;
    d.Captions = SelectCaptions("New provider type", "provider type", "provider types", "",
                                "Delete selected provider type(s)");
    t.insert(KalmoraScreens::ProviderTypes, d);
}

// Diagnoses, divisions, ledger accounts and payment methods.
void AddAccountCodeTables(QHash<int, TKalmoraCodeTable> &t)
{
    TKalmoraCodeTable d = ListedTable(PlainTable("DIAGNOSIS", "List.Diagnosis", "TBL_DIAGNOSIS", "SEQ_DIAGNOSIS"), "DiagnosticCodes", KalmoraScreens::DiagnosticCodesReport);
    d.CountryParam = true;
    d.SearchFunc = "SearchDiagnosisByCode";
    d.DeleteKey = TKalmoraCodeDeleteKey::Grid;
    d.FocusGridOnActivate = true;
    // LOCATION is created but hidden by its last value, so the field still has a column, and its
    // default of N is given below. DELISTED is shown as a check box that cannot be edited.
    d.Columns = {Code,
                 Description,
                 {"CODE_TYPE", "Code Type", K::Combo, 0, "ICD9=09|ICD10=10|OTHER=XX"},
                 {"LOCATION", "Location", K::Check, 0, "", true},
                 {"OCCURRENCE", "Occurrence", K::Check},
                 {"DELISTED", "Delisted", K::ReadOnlyCheck}};
    d.Defaults = {"LOCATION=N", "OCCURRENCE=N", "DELISTED=N"};
    d.Captions = {"New diagnosis", "Flat current diagnosis", "Unflag current diagnosis", "Flag all diagnosis",
                  "Unflag all diagnosis", "Print diagnosis listing", "Delete selected diagnosis(s)"};
    t.insert(KalmoraScreens::DiagnosticCodes, d);

    d = ListedTable(PlainTable("DIVISION", "List.Division", "TBL_DIVISION", "SEQ_DIVISION"), "Divisions", KalmoraScreens::DivisionsReport);
    d.Columns = {Code,
                 Description,
                 {"LEDGERACCOUNT_ID", "Ledger Account", K::Combo},
                 {"BILLINGLOCATION_ID", "Billing Location", K::Combo},
                 {"FEE_ID", "Usual Fee Code", K::Combo}};
    d.Captions = {"New division",          "Flag current division",  "Unflag current division", "Flag all divisions",
                  "Unflag all divisions",  "Print division listing", "Delete selected division(s)"};
    t.insert(KalmoraScreens::Divisions, d);

    d = ListedTable(PlainTable("LEDGERACCOUNT", "List.LedgerAccount", "TBL_LEDGERACCOUNT", "SEQ_LEDGERACCOUNT"), "LedgerAccounts",
                KalmoraScreens::LedgerAccountsReport);
    d.Columns = {Code, Description, {"REVENUE_ACCOUNT", "Revenue Account", K::Check}, {"USE_SUFFIX", "Use Suffix", K::Check}};
    d.Defaults = {"REVENUE_ACCOUNT=N", "USE_SUFFIX=N"};
    d.Captions = {"New leger account",          "Flag current ledger account",  "Unflag current ledger account",
                  "Flag all ledger accounts",   "Unflag all ledger accounts",   "Print ledger account listing",
                  "Delete selected ledger account(s)"};
    t.insert(KalmoraScreens::LedgerAccounts, d);

    d = ListedTable(PlainTable("PAYMENTMETHOD", "List.PaymentMethod", "TBL_PAYMENTMETHOD", "SEQ_PAYMENTMETHOD"), "PaymentMethods",
                KalmoraScreens::PaymentMethodsReport);
    d.CountryParam = true;
    // In the card type list the caption and the stored text can differ: "Debit card" is kept as
    // XCDebitCard. Changing a caption is harmless to existing rows, while changing the part after
    // the equals sign would leave them without a matching item.
    d.Columns = {Code,
                 Description,
                 {"STYLE", "Style", K::Combo, 0, "Payment=P|Adjustment=A"},
                 {"LEDGERACCOUNT_ID", "Ledger Account", K::Combo},
                 {"XC", "Card Type", K::Combo, 0,
                  "American Express=American Express|Debit card=XCDebitCard|Diners Club=Diners Club|Discover=Discover|"
                  "MasterCard=MasterCard|UnionPay=UnionPay|Visa=VISA"}};
    d.Defaults = {"STYLE=P"};
    d.Captions = SelectCaptions("New payment type", "payment", "payment types", "Print payment types",
                                "Delete selected payment type(s)");
    t.insert(KalmoraScreens::PaymentAdjustmentMethods, d);
}

QHash<int, TKalmoraCodeTable> BuildTables()
{
    // The order of the four calls matters only if two tables use the same screen ID: QHash::insert
    // replaces the earlier entry without notice, so each ID must be used once.
    QHash<int, TKalmoraCodeTable> t;
    AddClinicalCodeTables(t);
    AddContactCodeTables(t);
    AddReferenceCodeTables(t);
    AddAccountCodeTables(t);
    return t;
}

const QHash<int, TKalmoraCodeTable> &Tables()
{
    // A function-local static is built on first use, and the language guarantees that this happens
    // once even if several threads arrive together. Since nothing changes the hash later, pointers
    // into it stay valid.
    static const QHash<int, TKalmoraCodeTable> tables = BuildTables();
    return tables;
}

} // namespace KalmoraCodeTableListsLocal

// Returns a pointer into the constant hash, which the caller must not delete and may keep for as
// long as the program runs. An ID without a table gives nullptr.
const TKalmoraCodeTable *KalmoraCodeTables::Find(int AModuleID)
{
    const auto &tables = KalmoraCodeTableListsLocal::Tables();
    auto it = tables.constFind(AModuleID);
    return it == tables.constEnd() ? nullptr : &it.value();
}

// Packs red into the lowest byte, green into the next and blue into the third, and drops alpha.
// Red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023. QColor's own rgb value has red and
// blue the other way round, so it cannot be used in its place.
int KalmoraCodeTables::ColorToStored(const QColor &AColor)
{
    return AColor.red() | (AColor.green() << 8) | (AColor.blue() << 16);
}

// Reverses ColorToStored and also accepts colour names. 33023 gives back red 255, green 128 and
// blue 0. Text that is not a whole number, or is negative, is tried as a name such as "red", and
// what Qt does not recognise, including empty text, becomes white.
QColor KalmoraCodeTables::StoredToColor(const QString &AText)
{
    bool ok = false;
    const int value = AText.trimmed().toInt(&ok);
    // Bits above the lowest 24 are masked off, so a larger number still yields a colour.
    if (ok && value >= 0)
        return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
    const QColor named(AText.trimmed());
    return named.isValid() ? named : QColor(Qt::white);
}

// Makes an empty horizontal strip owned by APanel, ready for AddLocationChoice.
QWidget *KalmoraCodeTables::NewOptionBar(QWidget *APanel, const QString &AName)
{
    auto *bar = new QWidget(APanel);
    bar->setObjectName(AName);
    bar->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 3, 6, 3);
    // Index 0 puts the bar above everything already in the panel, and a second bar would land
    // above the first. If the panel has no vertical layout, the bar is still created and returned
    // as its child, but no layout positions it.
    if (auto *panel = qobject_cast<QVBoxLayout *>(APanel->layout()))
        panel->insertWidget(0, bar);
    return bar;
}

TKComboBox *KalmoraCodeTables::AddLocationChoice(TKalmoraModuleForm *AForm, QWidget *ABar, const QString &ACaption,
                                                 std::function<void(int)> AChosen)
{
    // The cast is unchecked, so ABar must have a horizontal box layout, as the bars from
    // NewOptionBar do.
    auto *bar = static_cast<QHBoxLayout *>(ABar->layout());
    // The box is created before its caption because KalmoraCaptionFor takes it as an argument. The
    // caption is still added to the row first and so stands in front of it.
    auto *box = new TKComboBox(ABar);
    bar->addWidget(KalmoraCaptionFor(box, ACaption));
    box->setObjectName(QStringLiteral("cbxLocations"));
    box->setMinimumWidth(220);
    bar->addWidget(box);
    box->OnListItemChange = [AForm, box, AChosen](QObject *, const QString &) {
        // Changes made while the form is updating are not choices by the user and are not
        // reported. The ValueExists test keeps text without a matching item from being passed on
        // as a number. The form is captured as a plain pointer and must live as long as the box
        // can raise this event.
        if (!AForm->IsUpdating() && box->ValueExists())
            AChosen(box->AsInteger());
    };
    return box;
}

// ---------------------------------------------------------------------------

TKalmoraCodeTableListModuleForm::TKalmoraCodeTableListModuleForm(QObject *AOwner, QWidget *AParent, int AModuleID)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    FTable = KalmoraCodeTables::Find(AModuleID);
    // The assertion vanishes in release builds, and Build reads through FTable at once. The module
    // ID must therefore have an entry in the tables.
    Q_ASSERT(FTable);
    Build(AModuleID);
}

// For a description that is not in the hash. Only its address is kept, so ATable must outlive the
// form, and passing a temporary would leave FTable dangling.
TKalmoraCodeTableListModuleForm::TKalmoraCodeTableListModuleForm(QObject *AOwner, QWidget *AParent,
                                                                 const TKalmoraCodeTable &ATable)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    FTable = &ATable;
    Build(0);
}

// Sets the form up once, from the constructors. Columns come first because the search edit is
// attached to one of them. Rows and looked-up combo items are not touched here; they wait for the
// view to initialise.
void TKalmoraCodeTableListModuleForm::Build(int AModuleID)
{
    setObjectName(QStringLiteral("KalmoraCodeTableListModuleForm%1").arg(AModuleID));
    grdList->SetOptions(grdList->Options() + kgoUseDefaultValues);
    BuildColumns();
    ApplyCaptions();
    if (FTable->CatalogueCaptions && FTable->CaptionsAtCreation)
        InitColumns(QString::fromLatin1(FTable->Service), QString::fromLatin1(FTable->Query));

    // SearchFunc is dereferenced to see whether it holds any text, so it must point to a string
    // and may not be null. A table with a search function must also have a CODE column, since the
    // edit is attached to it.
    if (*FTable->SearchFunc) {
        // The search box is the code column's in-place edit, in the grid's input row.
        edtCode = AddColumnSearchEdit(FColumns.value(QStringLiteral("CODE")), QStringLiteral("edtCode"), 128, [this] {
            // The lambda reads edtCode through the form when it fires, which is why it can refer
            // to a member that is only assigned when AddColumnSearchEdit returns. A failed search
            // keeps the cursor in the box.
            if (!SearchByCode(edtCode->text()))
                edtCode->setFocus();
        });
        // Lets eventFilter see focus entering and leaving the box, which start and end a search.
        edtCode->installEventFilter(this);
        actSearch = actPublics->Add(QStringLiteral("actSearch"), QStringLiteral("Search"));
        actSearch->setShortcut(QKeySequence(Qt::Key_F3));
        actSearch->SetVisible(false);
        actSearch->OnExecute = [this](TCustomAction *) { edtCode->setFocus(); };
        // Replaces the handler of the new record action so that the search text and the found IDs
        // are dropped first. The usual actNewRecordExecute then does the work.
        actNewRecord->OnExecute = [this](TCustomAction *A) {
            ResetSearch();
            actNewRecordExecute(A);
        };
    }

    // Shortcut keeps what the base form set up. Grid clears it and reacts to Delete only as a key
    // press reported by the grid. None clears it without a substitute.
    switch (FTable->DeleteKey) {
    case TKalmoraCodeDeleteKey::Shortcut:
        break;
    case TKalmoraCodeDeleteKey::Grid:
        actDeleteRecords->setShortcut(QKeySequence());
        // The action is executed instead of deleting directly, so key and button take the same
        // path. Key is passed by reference, and setting it to 0 keeps the caller from seeing
        // Delete again.
        grdList->OnKeyDown = [this](QObject *, int &Key, TKShiftState) {
            if (Key == Qt::Key_Delete) {
                actDeleteRecords->Execute();
                Key = 0;
            }
        };
        break;
    case TKalmoraCodeDeleteKey::None:
        actDeleteRecords->setShortcut(QKeySequence());
        break;
    }

    switch (FTable->Print) {
    case TKalmoraCodePrint::Hidden:
        actPrint->SetVisible(false);
        break;
    case TKalmoraCodePrint::Inert:
        actPrint->OnUpdate = [](TCustomAction *A) { A->SetEnabled(false); };
        break;
    case TKalmoraCodePrint::Listing: {
        const QString report = QString::fromLatin1(FTable->Report);
        // The report's screen ID doubles as the permission that is checked before printing is
        // allowed.
        const int right = FTable->ReportID;
        // The modifier list asks for the right only, empty list or not.
        const bool rightOnly = AModuleID == KalmoraScreens::Modifiers;
        // Right and emptiness are evaluated on each update, so the action follows the list as rows
        // come and go. The values are captured by copy because the locals are gone when the
        // handler runs.
        actPrint->OnUpdate = [this, right, rightOnly](TCustomAction *A) {
            A->SetEnabled((rightOnly || !grdList->IsEmpty()) && Granted(right, KALMORA_PERMISSION_ACCESS, -1));
        };
        actPrint->OnExecute = [this, report](TCustomAction *) { PrintListing(report); };
        break;
    }
    }

    // The grid's events are passed to methods of the form, which leave out the sender.
    grdList->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        grdListDefaultValue(AField, AValue);
    };
    grdList->OnEditAccept = [this](QObject *, int ACol, int ARow, QString &AValue, bool &AAccept) {
        grdListEditAccept(ACol, ARow, AValue, AAccept);
    };
    grdList->OnChange = [this](QObject *, int ACol, int ARow) { grdListChange(ACol, ARow); };
}

// Creates one grid column for each description, in the listed order, and records it in FColumns
// under its field name. ColumnOf, ColumnIndexOf and SetComboItems users depend on those names, so
// a field should occur once per table.
void TKalmoraCodeTableListModuleForm::BuildColumns()
{
    using K = TKalmoraCodeColumnKind;
    for (const TKalmoraCodeTableColumn &c : FTable->Columns) {
        TKDBCustomColumn *column = nullptr;
        switch (c.Kind) {
        case K::Combo: {
            auto *combo = grdList->AddColumn<TKDBComboBoxColumn>();
            combo->Style = TKDBComboStyle::kbsDropdownList;
            // "Payment=P|Adjustment=A" becomes two items. Without a fixed list the items stay
            // unset, for SetComboItems to fill later.
            if (*c.Items)
                combo->Items = QString::fromLatin1(c.Items).split(QLatin1Char('|'));
            column = combo;
            break;
        }
        case K::Check:
        case K::ReadOnlyCheck:
            column = grdList->AddColumn<TKDBCheckBoxColumn>();
            break;
        case K::Date:
            column = grdList->AddColumn<TKDBDateColumn>();
            break;
        case K::Number:
            column = grdList->AddColumn<TKDBNumberColumn>();
            break;
        case K::Button:
            column = grdList->AddColumn<TKDBButtonColumn>();
            break;
        case K::Color: {
            auto *colour = grdList->AddColumn<TKDBColorColumn>();
            column = colour;
            break;
        }
        // Text, UpperText and ReadOnly all end up as text columns. Their differences are applied
        // below through the character case and the edit option.
        default: {
            auto *text = grdList->AddColumn<TKDBTextColumn>();
            column = text;
            break;
        }
        }
        const QString field = QString::fromLatin1(c.Field);
        column->setObjectName(QStringLiteral("col") + field);
        column->SetFieldName(field);
        column->Header()->SetCaption(QString::fromLatin1(c.Caption));
        // Zero stands for no limit given, and the column's own maximum is left alone.
        if (c.MaxLength > 0)
            column->SetMaxLength(c.MaxLength);
        if (c.Kind == K::UpperText)
            column->SetCharCase(TEditCharCase::ecUpperCase);
        // Lists keep the query's order: a click never sorts.
        TKColumnOptions options = column->Options() - kcoCanSort;
        // Read-only kinds merely miss the edit option. Code can still write to such cells with
        // ApplyChange, as the ICD form does for its descriptions.
        if (c.Kind != K::ReadOnly && c.Kind != K::ReadOnlyCheck)
            options = options + kcoCanEdit;
        column->SetOptions(options);
        if (c.Hidden)
            column->SetVisible(false);
        FColumns.insert(field, column);
    }
    // Runs after the loop because it adds to the options set there. Tables without a DESCRIPTION
    // field, such as CCI, are simply skipped.
    if (TKDBCustomColumn *description = FColumns.value(QStringLiteral("DESCRIPTION")))
        description->SetOptions(description->Options() + kcoAutoSize);
}

void TKalmoraCodeTableListModuleForm::ApplyCaptions()
{
    // The array order must match the order of the captions in the tables and in SelectCaptions.
    TCustomAction *const actions[] = {actNewRecord,   actSelectCurrent, actDeselectCurrent, actSelectAll,
                                      actDeselectAll, actPrint,         actDeleteRecords};
    // Fewer than seven captions are allowed, and surplus ones are ignored so that the array is not
    // overrun. An empty caption leaves the action's present hint.
    for (int i = 0; i < FTable->Captions.size() && i < 7; ++i)
        if (!FTable->Captions[i].isEmpty())
            actions[i]->SetHint(FTable->Captions[i]);
}

// Searches the grid for the column each time, so the result is its current position and not the
// one it was created at. An unknown field gives a null column, which ends the loop at once and
// returns -1.
int TKalmoraCodeTableListModuleForm::ColumnIndexOf(const QString &AField) const
{
    TKDBCustomColumn *column = FColumns.value(AField);
    for (int i = 0; column && i < grdList->Columns()->Count(); ++i)
        if (grdList->Columns()->GetItem(i) == column)
            return i;
    return -1;
}

void TKalmoraCodeTableListModuleForm::SetComboItems(const QString &AField, const QString &ALines)
{
    // If the field has no column, or its column is not a combo, the cast gives null and the call
    // does nothing. ALines holds one item per line, as the lookups deliver it.
    if (auto *combo = qobject_cast<TKDBComboBoxColumn *>(FColumns.value(AField)))
        combo->Items = VarToLines(ALines);
}

// ---- view ------------------------------------------------------------------

void TKalmoraCodeTableListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    // The inherited setup comes first. BeforeLoad must precede the reading of rows so that the
    // combos have their items when the rows arrive.
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (FTable->CatalogueCaptions && !FTable->CaptionsAtCreation)
        InitColumns(QString::fromLatin1(FTable->Service), QString::fromLatin1(FTable->Query));
    BeforeLoad();
    // Tables with a search start through SearchAll, which also resets the search contexts on the
    // module. The others have no such contexts to reset.
    if (*FTable->SearchFunc)
        SearchAll();
    else
        LoadList();
}

void TKalmoraCodeTableListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    if (FTable->FocusGridOnActivate && grdList->isVisible() && grdList->isEnabled())
        grdList->setFocus(Qt::OtherFocusReason);
}

void TKalmoraCodeTableListModuleForm::LoadList()
{
    // The rows are read anew: an edit the server refused stays on screen.
    if (FTable->SendEditsBeforeLoad && Module() && !SendChanges())
        return;
    OpenTable();
}

// Runs the table's query and hands the rows to the list, without sending pending edits. LoadList
// and SearchAll see to that beforehand.
void TKalmoraCodeTableListModuleForm::OpenTable()
{
    QStringList params;
    QVariantList args;
    // Names and values are parallel lists, so each parameter must be added to both at the same
    // position.
    if (FTable->CountryParam) {
        params << QStringLiteral("CountryID");
        args << KalmoraPracticeCountry();
    }
    TDataSet *rows =
        CreateQuery(QString::fromLatin1(FTable->Service), QString::fromLatin1(FTable->Query), params, args);
    // The grid is detached from its former data set only when the query has delivered a new one,
    // and before OpenList is given it.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QString::fromLatin1(FTable->DataSet), rows, true);
}

// Returns to the full list: kind 0 and a blank text replace the last search in the module's
// contexts, and then the rows are read. Unlike LoadList it sends pending edits for every table,
// and it does nothing without a module or when they are refused.
void TKalmoraCodeTableListModuleForm::SearchAll()
{
    TKCustomModule *module = Module();
    if (!module || !SendChanges())
        return;
    module->SetContexts(QStringLiteral("SearchBy"), 0);
    module->SetContexts(QStringLiteral("SearchContext"), QString());
    OpenTable();
}

// ---- searches ----------------------------------------------------------------

QVariant TKalmoraCodeTableListModuleForm::CallSearch(const QString &AFunc, const QString &AText)
{
    // Searches go to the service that also delivers the rows, so a table's search function must
    // exist there.
    return CallFunc(QString::fromLatin1(FTable->Service), AFunc, {AText});
}

// Finds the matching record IDs on the server and moves to the first one. The result tells whether
// a record was found, and is also false if there is no module or the pending edits were refused.
bool TKalmoraCodeTableListModuleForm::SearchBy(int AKind, const QString &AFunc, const QString &AText)
{
    TKCustomModule *module = Module();
    if (!module || !SendChanges())
        return false;
    // The contexts record the search as typed, while the server gets the text in upper case: "ab1"
    // is kept as "ab1" and searched as "AB1".
    module->SetContexts(QStringLiteral("SearchBy"), AKind);
    module->SetContexts(QStringLiteral("SearchContext"), AText);
    // Old results must go before new IDs are added, or SearchFirst would start from the previous
    // search.
    ClearSearchResults();
    // The service answers with one ID per line, and surrounding blanks are trimmed before the IDs
    // are stored.
    const QStringList ids = VarToLines(CallSearch(AFunc, AText.toUpper()));
    for (const QString &id : ids)
        SearchResults()->Add(id.trimmed());
    return SearchFirst();
}

bool TKalmoraCodeTableListModuleForm::SearchByCode(const QString &AText)
{
    // Kind 1 marks a search by code in the SearchBy context. SearchBoxLeft uses the same number.
    return SearchBy(1, QString::fromLatin1(FTable->SearchFunc), AText);
}

void TKalmoraCodeTableListModuleForm::ResetSearch()
{
    ClearSearchResults();
    // edtCode exists only for tables with a search function, while this method can be called for
    // any of them.
    if (edtCode)
        edtCode->clear();
}

void TKalmoraCodeTableListModuleForm::ClearSearchResults()
{
    TKalmoraListModuleForm::ClearSearchResults();
}

void TKalmoraCodeTableListModuleForm::SearchBoxLeft(QLineEdit *ABox, int ASearchBy)
{
    // An empty box may be left freely, so passing through it starts no search.
    if (!ABox || ABox->text().isEmpty())
        return;
    // Only kind 1 has a search here; another kind counts as not found.
    const bool found = ASearchBy == 1 ? SearchByCode(ABox->text()) : false;
    // A code without a match pulls the focus back to the box. Its FocusIn then goes through
    // eventFilter, which clears the text for a new attempt. A box that is no longer visible is
    // left alone.
    if (!found && ABox->isVisible())
        ABox->setFocus();
}

bool TKalmoraCodeTableListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Entering the box discards the previous search, and leaving it runs the new one. The events
    // are only observed: they go on to the base class, whose answer is returned, so the edit still
    // handles its own focus.
    if (edtCode && AWatched == edtCode) {
        if (AEvent->type() == QEvent::FocusIn)
            ResetSearch();
        else if (AEvent->type() == QEvent::FocusOut)
            SearchBoxLeft(edtCode, 1);
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

// ---- rows ---------------------------------------------------------------------

bool TKalmoraCodeTableListModuleForm::DeleteRecords(const QString &AIDs)
{
    // Rows are archived under the table's tag and not removed by this form. The call goes to
    // Housekeeping even for lists read from another service, such as document types and waiting
    // list types.
    CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
             {QString::fromLatin1(FTable->ArchiveTable), AIDs});
    return true;
}

// Supplies the value of one field of a new row. The special fields are tried first and return
// early, so an entry for ID or ORDINAL in a table's defaults would have no effect.
void TKalmoraCodeTableListModuleForm::grdListDefaultValue(const QString &AFieldName, QString &ADefaultValue)
{
    // The key comes from the table's own sequence on the server. This name is compared without
    // regard to case, while COUNTRY_ID and ORDINAL must match exactly.
    if (AFieldName.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0) {
        ADefaultValue =
            VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                              {QString::fromLatin1(FTable->Sequence), 1}));
        return;
    }
    // Tables that do not use the country fall through to their listed defaults.
    if (AFieldName == QLatin1String("COUNTRY_ID") && FTable->CountryParam) {
        ADefaultValue = QString::number(KalmoraPracticeCountry());
        return;
    }
    // Ordered tables keep their order in an ordinal of its own sequence.
    if (AFieldName == QLatin1String("ORDINAL")) {
        ADefaultValue =
            VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {QStringLiteral("SEQ_ORDINAL"), 1}));
        return;
    }
    // The equals sign is part of the key so that a field name cannot match a longer one that
    // begins with it. For "show_as" the key is "SHOW_AS=", and "SHOW_AS=N" yields "N". Without a
    // match the grid's value stays as it was, and with several the last one counts.
    const QString key = AFieldName.toUpper() + QLatin1Char('=');
    for (const QString &line : FTable->Defaults)
        if (line.startsWith(key))
            ADefaultValue = line.mid(key.size());
}

void TKalmoraCodeTableListModuleForm::grdListEditAccept(int ACol, int, QString &, bool &AAccept)
{
    // Marks the data set as changed once an edit has been accepted. Edits in columns 0 and 1,
    // refused edits and tables with MarkOnAccept off are passed over. Neither the value nor the
    // verdict is altered.
    if (ACol >= 2 && AAccept && FTable->MarkOnAccept)
        MarkChanged(QString::fromLatin1(FTable->DataSet));
}

// Empty because a plain list has nothing to do after a change. The modifier and ICD forms have
// their own versions.
void TKalmoraCodeTableListModuleForm::grdListChange(int, int) {}

// ---------------------------------------------------------------------------
// Modifiers: "Bring Forward" and "MIPS/FUNC" exclude each other.

TKalmoraModifierListModuleForm::TKalmoraModifierListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Modifiers)
{
}

// Clears the other flag when one of the pair is set. Ticking Bring Forward on a row whose
// PQRS_FUNC is Y writes N there, and the same holds the other way round. Unticking changes
// nothing, so both flags may be N.
void TKalmoraModifierListModuleForm::grdListChange(int ACol, int ARow)
{
    const QString bringForward = QStringLiteral("BRING_FORWARD"), pqrs = QStringLiteral("PQRS_FUNC");
    QString other;
    // The event is identified by the column's present position. A change in some other column
    // leaves other empty, and the method ends.
    if (ACol == ColumnIndexOf(bringForward))
        other = pqrs;
    else if (ACol == ColumnIndexOf(pqrs))
        other = bringForward;
    if (other.isEmpty() || ARow < 0)
        return;
    const QString edited = other == pqrs ? bringForward : pqrs;
    // Reads the cell after the change, so anything but Y means that the flag was just cleared and
    // the other may stay.
    if (grdList->FieldByName(edited, ARow) != QLatin1String("Y"))
        return;
    grdList->ApplyChange(other, ARow, QStringLiteral("N"));
    grdList->update();
}

// ---------------------------------------------------------------------------
// Fee types: the colour cell keeps the colour as a decimal with red lowest.

TKalmoraFeeTypeListModuleForm::TKalmoraFeeTypeListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::FeeTypes)
{
    // The base constructor has already built the columns, so COLOR can be found here. The row is
    // looked up at the click, not now.
    if (auto *colour = qobject_cast<TKDBColorColumn *>(ColumnOf(QStringLiteral("COLOR"))))
        colour->OnButtonClick = [this](QObject *, const QString &) { EditColor(grdList->CurrentRow()); };
}

// Returns true only with a usable colour in AChosen. A function registered under the FeeTypeColor
// seam takes the place of the dialog, so the colour can be chosen without a user. Cancelling the
// dialog leaves AChosen untouched.
bool TKalmoraFeeTypeListModuleForm::ChooseColor(const QColor &AInitial, QColor &AChosen)
{
    if (const auto choose = Seams::Find(KalmoraCodeTableSeams::FeeTypeColor))
        return choose(AInitial, AChosen);
    QColorDialog dialog(AInitial, this);
    dialog.setOption(QColorDialog::DontUseNativeDialog, false);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    AChosen = dialog.selectedColor();
    return AChosen.isValid();
}

void TKalmoraFeeTypeListModuleForm::EditColor(int ARow)
{
    // A click counts only on an existing row and with edit permission for this module. The checks
    // stand before the dialog so that nobody picks a colour that could not be stored.
    if (ARow < 0 || grdList->IsEmpty() || !Module() || !Granted(Module()->ClassType()->ID(), KALMORA_PERMISSION_EDIT, -1))
        return;
    QColor chosen;
    if (!ChooseColor(KalmoraCodeTables::StoredToColor(grdList->FieldByName(QStringLiteral("COLOR"), ARow)), chosen))
        return;
    // Stored as the decimal that StoredToColor reads back as the dialog's starting colour next
    // time.
    grdList->ApplyChange(QStringLiteral("COLOR"), ARow, QString::number(KalmoraCodeTables::ColorToStored(chosen)));
    // The data set is marked here directly, because the colour comes from a dialog and not from
    // text accepted in the cell.
    MarkChanged(QString::fromLatin1(FTable->DataSet));
    grdList->update();
}

// ---------------------------------------------------------------------------
// Coding edits: both fee codes and the modifier come from lookups.

TKalmoraCCIListModuleForm::TKalmoraCCIListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::CCIEditListing)
{
}

void TKalmoraCCIListModuleForm::BeforeLoad()
{
    // One lookup serves both fee code columns, which offer the same items for the practice's
    // country.
    const QString fees = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("CCIFee"),
                                           {KalmoraPracticeCountry()}));
    SetComboItems(QStringLiteral("FEE_CODE1"), fees);
    SetComboItems(QStringLiteral("FEE_CODE2"), fees);
    SetComboItems(QStringLiteral("MODIFIER"),
                  VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ModifierCodes"))));
}

// ---------------------------------------------------------------------------
// ICD-9 to ICD-10: a chosen code brings its description.

TKalmoraICD9toICD10ListModuleForm::TKalmoraICD9toICD10ListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::ICD9ToICD10ConversionTable)
{
}

// Fills both code combos before the rows are read. The ICD10 list depends on the practice's
// country, whereas the ICD9 list is requested without one.
void TKalmoraICD9toICD10ListModuleForm::BeforeLoad()
{
    SetComboItems(QStringLiteral("ICD9"), VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ICD9Codes"))));
    SetComboItems(QStringLiteral("ICD10"), VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ICD10Codes"),
                                                             {KalmoraPracticeCountry()})));
}

// Keeps each description in step with the code beside it. Changes in other columns return early,
// which includes the description columns this method writes to.
void TKalmoraICD9toICD10ListModuleForm::grdListChange(int ACol, int ARow)
{
    QString code, description;
    if (ACol == ColumnIndexOf(QStringLiteral("ICD9"))) {
        code = QStringLiteral("ICD9");
        description = QStringLiteral("DESCRIPTION9");
    } else if (ACol == ColumnIndexOf(QStringLiteral("ICD10"))) {
        code = QStringLiteral("ICD10");
        description = QStringLiteral("DESCRIPTION10");
    } else {
        return;
    }
    // The code is read from the row after the change. If it was cleared, the description is
    // emptied too, and no call to the server is made.
    const QString value = grdList->FieldByName(code, ARow);
    const QString text = value.isEmpty()
                             ? QString()
                             : VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ICDDescription"),
                                                 {value, KalmoraPracticeCountry()}));
    // The description columns are closed to the user, so this call is the way the form fills them
    // in.
    grdList->ApplyChange(description, ARow, text);
    grdList->update();
}

// ---------------------------------------------------------------------------

TKalmoraGoalListModuleForm::TKalmoraGoalListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Goals)
{
}

void TKalmoraGoalListModuleForm::BeforeLoad()
{
    // Stored provider type IDs can be matched to names only when the items are present, so they
    // are fetched ahead of the rows.
    SetComboItems(QStringLiteral("PROVIDERTYPE_ID"),
                  VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ProviderTypes"))));
}

TKalmoraHolidayListModuleForm::TKalmoraHolidayListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Holidays)
{
}

void TKalmoraHolidayListModuleForm::BeforeLoad()
{
    // Payroll hours matter only where timesheets are kept.
    TKDBCustomColumn *hours = ColumnOf(QStringLiteral("PAYROLL_HOURS"));
    // Without global settings the column is hidden, just as when timesheets are off. It is set
    // both ways on each run, so a changed setting takes effect when the view next initialises.
    if (hours)
        hours->SetVisible(GlobalSettings() && GlobalSettings()->TimeSheetEnabled());
}

// ---------------------------------------------------------------------------

namespace KalmoraCodeTableListsLocal {
// These objects are never used by name; constructing them during static initialisation is their
// whole purpose. A list that opens TKalmoraCodeTableListModuleForm by module ID also needs a table
// under that ID, because the constructor looks it up.
const TKalmoraModuleRegistrar<TKalmoraBodyPartListModule> R01;
const TKalmoraModuleRegistrar<TKalmoraInjuryListModule> R02;
const TKalmoraModuleRegistrar<TKalmoraContactCategoryListModule> R03;
const TKalmoraModuleRegistrar<TKalmoraDischargeCategoryListModule> R04;
const TKalmoraModuleRegistrar<TKalmoraServiceLocationListModule> R05;
const TKalmoraModuleRegistrar<TKalmoraCollectionStatusListModule> R06;
const TKalmoraModuleRegistrar<TKalmoraModifierListModule> R07;
const TKalmoraModuleRegistrar<TKalmoraFeeTypeListModule> R08;
const TKalmoraModuleRegistrar<TKalmoraSalutationListModule> R09;
const TKalmoraModuleRegistrar<TKalmoraCommentCategoryListModule> R10;
const TKalmoraModuleRegistrar<TKalmoraDistrictListModule> R11;
const TKalmoraModuleRegistrar<TKalmoraGoalListModule> R12;
const TKalmoraModuleRegistrar<TKalmoraFunctionalityLevelListModule> R13;
const TKalmoraModuleRegistrar<TKalmoraNetworkListModule> R14;
const TKalmoraModuleRegistrar<TKalmoraDocumentTypeListModule> R15;
const TKalmoraModuleRegistrar<TKalmoraHolidayListModule> R16;
const TKalmoraModuleRegistrar<TKalmoraCCIListModule> R17;
const TKalmoraModuleRegistrar<TKalmoraWaitingListTypeListModule> R18;
const TKalmoraModuleRegistrar<TKalmoraInventoryAdjustmentTypeListModule> R19;
const TKalmoraModuleRegistrar<TKalmoraRaceListModule> R20;
const TKalmoraModuleRegistrar<TKalmoraICD9toICD10ListModule> R21;
const TKalmoraModuleRegistrar<TKalmoraZoneListModule> R22;
const TKalmoraModuleRegistrar<TKalmoraAppointmentReasonListModule> R23;
const TKalmoraModuleRegistrar<TKalmoraIncidentDescriptionListModule> R24;
} // namespace KalmoraCodeTableListsLocal
