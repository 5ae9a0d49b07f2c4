// The code-table lists of practice set-up: one small lookup table per screen
// (body parts, injuries, modifiers, fee types, holidays ...), all shown whole
// in the editable grid, rows added and edited in place and flagged rows
// archived on the server. One descriptor per table holds what the screens
// share; a member's own behaviour (code search, exclusive flags, colours,
// combos filled from lookups) lives in its form class.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

#include <QColor>
#include <QHash>
#include <QStringList>
#include <functional>

class TKComboBox;

class QLineEdit;
class TKDBCustomColumn;

enum class TKalmoraCodeColumnKind { Text, UpperText, Combo, Check, ReadOnlyCheck, Date, Number, Color, ReadOnly, Button };

struct TKalmoraCodeTableColumn
{
    const char *Field;
    const char *Caption;
    TKalmoraCodeColumnKind Kind = TKalmoraCodeColumnKind::Text;
    int MaxLength = 0;
    // Combo items, "caption=value" lines joined by "|".
    const char *Items = "";
    bool Hidden = false;
};

// How the print action behaves: a listing report, hidden, or the base's
// action left without a handler (shown disabled).
enum class TKalmoraCodePrint { Listing, Hidden, Inert };
// Where the Delete key deletes: the action's shortcut, the grid's key
// handler, or nowhere.
enum class TKalmoraCodeDeleteKey { Shortcut, Grid, None };

struct TKalmoraCodeTable
{
    const char *Service;
    const char *Query;
    bool CountryParam;
    const char *DataSet;
    const char *ArchiveTable;
    const char *Sequence;
    const char *SearchFunc; // "" for lists without the code search
    const char *Report;     // "" without a listing report
    int ReportID;
    TKalmoraCodePrint Print;
    TKalmoraCodeDeleteKey DeleteKey;
    QList<TKalmoraCodeTableColumn> Columns;
    // "FIELD=value" defaults of a new row besides its "ID".
    QStringList Defaults;
    // New, flag current, unflag current, flag all, unflag all, print, delete;
    // an empty text keeps the list base's caption.
    QStringList Captions;
    bool CatalogueCaptions = true;
    // The catalogue's captions taken once, when the form is made, instead of
    // at every opening.
    bool CaptionsAtCreation = false;
    bool SendEditsBeforeLoad = false;
    bool FocusGridOnActivate = false;
    // An accepted cell edit marks the dataset at once (else only the post does).
    bool MarkOnAccept = true;
};

namespace KalmoraCodeTables {
// The member tables by module ID.
const TKalmoraCodeTable *Find(int AModuleID);
// A colour as the stored decimal (red in the low byte) and back.
int ColorToStored(const QColor &AColor);
QColor StoredToColor(const QString &AText);
// A bar above a list's grid (first in APanel's layout) with a row layout of
// its own, painted in the window colour.
QWidget *NewOptionBar(QWidget *APanel, const QString &AName);
// The location box of such a bar ("cbxLocations" under its caption, at least
// 220 wide); choosing a location runs AChosen with its ID, except while
// AForm fills its boxes.
TKComboBox *AddLocationChoice(TKalmoraModuleForm *AForm, QWidget *ABar, const QString &ACaption,
                              std::function<void(int)> AChosen);
} // namespace KalmoraCodeTables

class TKalmoraCodeTableListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    TKalmoraCodeTableListModuleForm(QObject *AOwner, QWidget *AParent, int AModuleID);
    // For screens that share a module ID and so bring their own table (the
    // table must outlive the form).
    TKalmoraCodeTableListModuleForm(QObject *AOwner, QWidget *AParent, const TKalmoraCodeTable &ATable);

    const TKalmoraCodeTable &Table() const { return *FTable; }
    TKDBCustomColumn *ColumnOf(const QString &AField) const { return FColumns.value(AField); }
    int ColumnIndexOf(const QString &AField) const;

    // Code search (lists with a search function only).
    QLineEdit *edtCode = nullptr;
    TCustomAction *actSearch = nullptr;

    // Loads the whole table (view initialisation).
    virtual void SearchAll();
    virtual void LoadList();
    // Opens the member's query and shows it (flags and hits cleared).
    void OpenTable();
    bool SearchByCode(const QString &AText);
    virtual void ResetSearch();

    bool DeleteRecords(const QString &AIDs) override;
    void ClearSearchResults() override;

    // Grid events.
    virtual void grdListDefaultValue(const QString &AFieldName, QString &ADefaultValue);
    virtual void grdListEditAccept(int ACol, int ARow, QString &AValue, bool &AAccept);
    // A cell's value was set (typed, ticked or chosen).
    virtual void grdListChange(int ACol, int ARow);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    // Lookups the combo columns need, before the list loads.
    virtual void BeforeLoad() {}
    // A search function's answer for a text (the diagnosis list adds the country).
    virtual QVariant CallSearch(const QString &AFunc, const QString &AText);
    void SetComboItems(const QString &AField, const QString &ALines);
    // The text the search box holds when it is left (a test's way in).
    void SearchBoxLeft(QLineEdit *ABox, int ASearchBy);

    const TKalmoraCodeTable *FTable = nullptr;
    QHash<QString, TKDBCustomColumn *> FColumns;

private:
    void Build(int AModuleID);
    void BuildColumns();
    void ApplyCaptions();
    bool SearchBy(int AKind, const QString &AFunc, const QString &AText);
};

// ---------------------------------------------------------------------------
// Members with behaviour of their own.

class TKalmoraModifierListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraModifierListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    void grdListChange(int ACol, int ARow) override;
};

namespace KalmoraCodeTableSeams {
// Chooses in place of the colour dialog when set (tests).
constexpr TSeam<bool(const QColor &AInitial, QColor &AChosen)> FeeTypeColor{"Practice.FeeTypeList.ColorChooser"};
} // namespace KalmoraCodeTableSeams

class TKalmoraFeeTypeListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraFeeTypeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    // Runs the colour choice for a row and writes the stored number.
    void EditColor(int ARow);

protected:
    // The system colour dialog, fully open; false when cancelled.
    virtual bool ChooseColor(const QColor &AInitial, QColor &AChosen);
};

class TKalmoraCCIListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraCCIListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    void BeforeLoad() override;
};

class TKalmoraICD9toICD10ListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraICD9toICD10ListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    void grdListChange(int ACol, int ARow) override;

protected:
    void BeforeLoad() override;
};

class TKalmoraGoalListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraGoalListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    void BeforeLoad() override;
};

class TKalmoraHolidayListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraHolidayListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    void BeforeLoad() override;
};

// ---------------------------------------------------------------------------
// Members that differ only by their table: a form class each, as the module
// registry opens forms by class.

class TKalmoraBodyPartListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraBodyPartListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::BodyParts)
    {
    }
};

class TKalmoraInjuryListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraInjuryListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Injuries)
    {
    }
};

class TKalmoraContactCategoryListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraContactCategoryListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::ContactCategories)
    {
    }
};

class TKalmoraDischargeCategoryListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraDischargeCategoryListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::DischargeStatus)
    {
    }
};

class TKalmoraServiceLocationListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraServiceLocationListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::LocationCodes)
    {
    }
};

class TKalmoraCollectionStatusListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraCollectionStatusListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::CollectionStatus)
    {
    }
};

class TKalmoraSalutationListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraSalutationListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Salutations)
    {
    }
};

class TKalmoraCommentCategoryListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraCommentCategoryListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::ContactLogCategories)
    {
    }
};

class TKalmoraDistrictListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraDistrictListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Areas)
    {
    }
};

class TKalmoraFunctionalityLevelListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraFunctionalityLevelListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::FunctionalityLevels)
    {
    }
};

class TKalmoraNetworkListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraNetworkListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Networks)
    {
    }
};

class TKalmoraDocumentTypeListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraDocumentTypeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::DocumentTypes)
    {
    }
};

class TKalmoraWaitingListTypeListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraWaitingListTypeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::WaitingListTypes)
    {
    }
};

class TKalmoraInventoryAdjustmentTypeListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraInventoryAdjustmentTypeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::InventoryAdjustmentTypes)
    {
    }
};

class TKalmoraRaceListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraRaceListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Race)
    {
    }
};

class TKalmoraZoneListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraZoneListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::Zones)
    {
    }
};

class TKalmoraAppointmentReasonListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraAppointmentReasonListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::CancelRebookNoShowReasons)
    {
    }
};

class TKalmoraIncidentDescriptionListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraIncidentDescriptionListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraCodeTableListModuleForm(AOwner, AParent, KalmoraScreens::IncidentDescriptions)
    {
    }
};


// ---------------------------------------------------------------------------
// Module classes.

#define KALMORA_CODE_TABLE_MODULE_BODY(FormName, Id, Name, CaptionText, Unit, Large, Small)                           \
public:                                                                                                                \
    explicit FormName##Module(QObject *AOwner = nullptr) : TKalmoraListModule(AOwner) { FUnitName = Unit; }           \
    static int ID() { return Id; }                                                                                     \
    static QString ModuleName() { return QStringLiteral(Name); }                                                       \
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }                                               \
    static QString Caption() { return QStringLiteral(CaptionText); }                                                   \
    static int LargeImageIndex() { return Large; }                                                                     \
    static int SmallImageIndex() { return Small; }                                                                     \
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<FormName##ModuleForm>(); }

class TKalmoraBodyPartListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraBodyPartList, KalmoraScreens::BodyParts, "M_1_1", "Clinical\\Body Parts",
                                   QStringLiteral("body part(s)"), 13, -1)
};
class TKalmoraInjuryListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraInjuryList, KalmoraScreens::Injuries, "M_1_9", "Clinical\\Injuries", QStringLiteral("injury(s)"),
                                   14, 1)
};
class TKalmoraContactCategoryListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraContactCategoryList, KalmoraScreens::ContactCategories, "M_2_2", "Contacts\\Contact Categories",
                                   QStringLiteral("category(s)"), -1, -1)
};
class TKalmoraDischargeCategoryListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraDischargeCategoryList, KalmoraScreens::DischargeStatus, "M_4_1", "Discharge\\Discharge Status",
                                   QStringLiteral("category(s)"), -1, -1)
};
class TKalmoraServiceLocationListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraServiceLocationList, KalmoraScreens::LocationCodes, "M_5_9", "Financial\\Location Codes",
                                   QStringLiteral("location(s)"), -1, -1)
};
class TKalmoraCollectionStatusListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraCollectionStatusList, KalmoraScreens::CollectionStatus, "M_5_2", "Financial\\Collection Status",
                                   QStringLiteral("Status").toLower(), -1, -1)
};
class TKalmoraModifierListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraModifierList, KalmoraScreens::Modifiers, "M_5_A", "Financial\\Modifiers",
                                   QStringLiteral("modifier(s)"), -1, -1)
};
class TKalmoraFeeTypeListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraFeeTypeList, KalmoraScreens::FeeTypes, "M_5_7", "Financial\\Fee Types", QStringLiteral("type(s)"),
                                   -1, -1)
};
class TKalmoraSalutationListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraSalutationList, KalmoraScreens::Salutations, "M_2_A", "Contacts\\Salutations",
                                   QStringLiteral("salutation(s)"), -1, -1)
};
class TKalmoraCommentCategoryListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraCommentCategoryList, KalmoraScreens::ContactLogCategories, "M_9_1", "Tasks\\Contact Log Categories",
                                   QStringLiteral("category(s)"), -1, -1)
};
class TKalmoraDistrictListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraDistrictList, KalmoraScreens::Areas, "M_2_1", "Contacts\\Areas", QStringLiteral("district(s)"),
                                   -1, -1)
};
class TKalmoraGoalListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraGoalList, KalmoraScreens::Goals, "M_1_7", "Clinical\\Goals", QStringLiteral("goal(s)"), -1, -1)
};
class TKalmoraFunctionalityLevelListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraFunctionalityLevelList, KalmoraScreens::FunctionalityLevels, "M_1_6", "Clinical\\Functionality Levels",
                                   QStringLiteral("level(s)"), -1, -1)
};
class TKalmoraNetworkListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraNetworkList, KalmoraScreens::Networks, "M_2_5", "Contacts\\Networks",
                                   QStringLiteral("network(s)"), -1, -1)
};
class TKalmoraDocumentTypeListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraDocumentTypeList, KalmoraScreens::DocumentTypes, "M_1_4", "Clinical\\Document Types",
                                   QStringLiteral("type(s)"), 31, 43)
public:
    static int GroupID() { return 5; }
};
class TKalmoraHolidayListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraHolidayList, KalmoraScreens::Holidays, "M_7_2", "Scheduler\\Holidays",
                                   QStringLiteral("holiday(s)"), -1, -1)
};
class TKalmoraCCIListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraCCIList, KalmoraScreens::CCIEditListing, "M_5_1", "Financial\\CCI Edit Listing", QString(), -1, -1)
};
class TKalmoraWaitingListTypeListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraWaitingListTypeList, KalmoraScreens::WaitingListTypes, "M_7_8", "Scheduler\\Waiting List Types",
                                   QStringLiteral("type(s)"), -1, -1)
};
class TKalmoraInventoryAdjustmentTypeListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraInventoryAdjustmentTypeList, KalmoraScreens::InventoryAdjustmentTypes, "M_6_1",
                                   "Inventory\\Inventory Adjustment Types", QStringLiteral("type(s)"), -1, -1)
};
class TKalmoraRaceListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraRaceList, KalmoraScreens::Race, "M_2_9", "Contacts\\Race", QStringLiteral("race(s)"), -1, -1)
};
class TKalmoraICD9toICD10ListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraICD9toICD10List, KalmoraScreens::ICD9ToICD10ConversionTable, "M_1_8", "Clinical\\ICD9 to ICD10 Conversion Table",
                                   QStringLiteral("code(s)"), -1, -1)
};
class TKalmoraZoneListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraZoneList, KalmoraScreens::Zones, "M_2_B", "Contacts\\Zones", QStringLiteral("zone(s)"), -1, -1)
};
class TKalmoraAppointmentReasonListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraAppointmentReasonList, KalmoraScreens::CancelRebookNoShowReasons, "M_7_0",
                                   "Scheduler\\Cancel/Rebook/No Show Reasons", QStringLiteral("reason(s)"), -1, -1)
};
class TKalmoraIncidentDescriptionListModule : public TKalmoraListModule
{
    Q_OBJECT
    KALMORA_CODE_TABLE_MODULE_BODY(TKalmoraIncidentDescriptionList, KalmoraScreens::IncidentDescriptions, "M_2_4", "Contacts\\Incident Descriptions",
                                   QStringLiteral("description(s)"), -1, -1)
};

#undef KALMORA_CODE_TABLE_MODULE_BODY
