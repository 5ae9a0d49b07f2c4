/*
 * Builds a dialog for entering services against a progress note or a document, and for ticking the
 * diagnosis, body part and injury lines that belong to each fee. The service rows live in a data
 * set bound to the upper grid, while the ticks live in FStatistics, a map from fee id to a set of
 * line ids, and the lower grid only shows the set of the current row's fee. Moving between rows,
 * choosing a fee, adding or deleting a row therefore ends in RefreshStatisticChecks. Loading has a
 * fixed order: provider lists, incident, statistics lines, then services, because each step uses
 * what the one before it filled. The base form holds the behaviour, and the note-kind subclass
 * supplies the queries, with names taken from a small table per kind.
 */
#include "Accounts/KalmoraNewQuickServiceDialogModule.h"

#include "DB.h"
#include "FieldFormat.h"
#include "KalmoraGlobals.h"
#include "LocaleFormat.h"
#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelGradient.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelGrid.h"
#include "FieldValue.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraNewIncidentStatisticsDialog.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraNewQuickServiceDialogModuleLocal {

// Namespace-level objects, so both dialog kinds are registered by static construction and no code
// here has to call anything.
const TKalmoraModuleRegistrar<TKalmoraNewProgressNoteQuickServiceDialogModule> NoteRegistrar;
const TKalmoraModuleRegistrar<TKalmoraNewDocumentQuickServiceDialogModule> DocumentRegistrar;
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
// The name under which LoadServices adds the service rows, Services finds them and MarkChanged
// flags them. All three must use the same text.
const QString DataSetName = QStringLiteral("Quick.Service");
constexpr int OtherProvidersRight = KalmoraActionRights::PostForOtherProviders;

// The statistics grid's columns.
enum : int { colCheck, colDiagCode, colDiagDescrip, col7thLetter, colBodyPart, colInjury, colOrignalCheck, colDeleted };

// The kinds of code a line carries: 1 diagnosis, 2 body part, 4 injury.
int Kinds(bool ADiagnosis, bool ABodyPart, bool AInjury)
{
    // The results are bit flags, so a line can carry several kinds: a diagnosis with an injury
    // gives 1 | 4 = 5, and a line with none gives 0.
    return (ADiagnosis ? 1 : 0) | (ABodyPart ? 2 : 0) | (AInjury ? 4 : 0);
}

} // namespace KalmoraNewQuickServiceDialogModuleLocal

// The operations that differ between notes and documents, by name.
struct TKalmoraNoteKindQuickServiceDialogModuleForm::TNoteTables
{
    // Func puts this in front of a suffix to form query names, so the server must offer the same
    // set of suffixes for both kinds.
    const char *Prefix;   // "PROGRESSNOTE" / "DOCUMENT"
    const char *Param;    // "ProgressNoteID" / "DocumentID"
    const char *Update;   // the statistics update
    // The column of a service row that holds the owning note's key. GetDefaultValue recognises it
    // by this name and fills it from the context.
    const char *NoteField;
};

namespace KalmoraNewQuickServiceDialogModuleLocal {
using TNoteTables = TKalmoraNoteKindQuickServiceDialogModuleForm::TNoteTables;
const TNoteTables NoteTables{"PROGRESSNOTE", "ProgressNoteID", "UpdateProgressNoteStatistics", "PROGRESSNOTE_ID"};
const TNoteTables DocumentTables{"DOCUMENT", "DocumentID", "UpdateDocumentStatistics", "DOCUMENT_ID"};
} // namespace KalmoraNewQuickServiceDialogModuleLocal

// Only builds widgets and connects handlers. Loading waits for OnViewInitialize, since a virtual
// call made during base construction would reach the empty base versions of OpenServices and its
// companions instead of the subclass's queries.
TKalmoraNewQuickServiceDialogModuleForm::TKalmoraNewQuickServiceDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraNewQuickServiceDialogModuleForm"));
    setWindowTitle(QStringLiteral("Quick Service Entry"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddTitleStrip(root, QStringLiteral(" New Treatments For "));
    lblTimes = new QLabel(this);
    lblTimes->setObjectName(QStringLiteral("lblTimes"));
    lblTimes->setContentsMargins(16, 0, 16, 0);
    root->addWidget(lblTimes);

    auto *fields = new QGridLayout;
    fields->setContentsMargins(16, 0, 16, 0);
    // Takes the member pointer by reference, so each call both creates the box and stores it in
    // the form's field.
    const auto add = [&](const char *ACaption, TKComboBox *&ABox, const char *AName, int ARow) {
        ABox = new TKComboBox(this);
        ABox->setObjectName(QString::fromLatin1(AName));
        ABox->SetStyle(kbsDropdownList);
        auto *l = new TKControlLabel(this);
        l->SetCaption(QString::fromLatin1(ACaption));
        l->SetFocusControl(ABox);
        fields->addWidget(l, ARow, 0);
        fields->addWidget(ABox, ARow, 1);
    };
    add("Incidents", cbxIncidents, "cbxIncidents", 0);
    // The incident is fixed by the context, so the box only displays it. Its value is still read
    // by btnNewIncidentStatisticsClick.
    cbxIncidents->setEnabled(false);
    add(" Treating Provider", cbxTreatingProviders, "cbxTreatingProviders", 1);
    add(" Billing Provider", cbxBillingProviders, "cbxBillingProviders", 2);
    cbxTreatingProviders->OnListItemChange = [this](QObject *, const QString &) { FHint.Hide(); };
    fields->setColumnStretch(1, 1);
    root->addLayout(fields);
    CreateServicesGrid(root);
    CreateStatisticsGroup(root);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    cbxForcePQRSFuncEntry = new QComboBox(this);
    cbxForcePQRSFuncEntry->setObjectName(QStringLiteral("cbxForcePQRSFuncEntry"));
    cbxForcePQRSFuncEntry->addItem(QStringLiteral("None"), 0);
    cbxForcePQRSFuncEntry->addItem(QStringLiteral("Initial/Interim"), 1);
    cbxForcePQRSFuncEntry->addItem(QStringLiteral("Discharge"), -1);
    auto *force = new QLabel(QStringLiteral(" Force MIPS/Functional Entry"), this);
    force->setBuddy(cbxForcePQRSFuncEntry);
    // The label has no member variable. LoadIncident finds it by this object name, so the two
    // strings must stay equal.
    force->setObjectName(QStringLiteral("lblForcePQRSFuncEntry"));
    buttons->addWidget(force);
    buttons->addWidget(cbxForcePQRSFuncEntry);
    // Both stay hidden until LoadIncident finds that the incident and the global settings call for
    // them.
    force->setVisible(false);
    cbxForcePQRSFuncEntry->setVisible(false);
    buttons->addStretch(1);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    OnViewInitialize = [this](QObject *, TKCustomModule *) { ViewInitialize(); };
    OnViewActivate = [this](QObject *, TKCustomModule *) { grdServices->setFocus(); };
    resize(760, 560);
}

TKalmoraNewQuickServiceDialogModuleForm::~TKalmoraNewQuickServiceDialogModuleForm()
{
    // FSource is a member and is destroyed before the QWidget base deletes its child widgets.
    // Without this line the grid would outlive its data source while still pointing at it.
    grdServices->SetDataSource(nullptr);
}

void TKalmoraNewQuickServiceDialogModuleForm::CreateServicesGrid(QVBoxLayout *ARoot)
{
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(16, 0, 16, 0);
    const auto tool = [&](const char *AName, const char *AText, const char *AHint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(AName));
        b->setText(QString::fromLatin1(AText));
        b->setToolTip(QString::fromLatin1(AHint));
        bar->addWidget(b);
        return b;
    };
    btnNewService = tool("actNewService", "New", "Add a new service");
    btnDeleteService = tool("actDeleteService", "Delete", "Delete current service");
    bar->addStretch(1);
    ARoot->addLayout(bar);
    connect(btnNewService, &QToolButton::clicked, this, [this] { actNewServiceExecute(); });
    connect(btnDeleteService, &QToolButton::clicked, this, [this] { actDeleteServiceExecute(); });

    // Has no data set yet. LoadServices attaches one and only then connects the grid, so the grid
    // stays unbound if loading stops early.
    FSource = std::make_unique<TDataSource>(this);
    grdServices = new TKDBGrid(this);
    grdServices->setObjectName(QStringLiteral("grdServices"));
    grdServices->SetOptions({kgoHeader, kgoGrid, kgoFooter, kgoSelectRow});
    // New rows have to come from actNewServiceExecute, which gives them their key and note id. A
    // row appended by the grid itself would have neither.
    grdServices->AutoAppendAtEof = false;
    grdServices->TrueString = QStringLiteral("Y");
    grdServices->FalseString = QStringLiteral("N");
    // Sets up one bound column and gives it the guard for charged rows. It returns the base column
    // type, hence the casts where a caller needs combo box settings.
    const auto column = [this](TKDBCustomColumn *AColumn, const char *AName, const char *AField, const char *ACaption,
                               int AWidth) {
        AColumn->setObjectName(QString::fromLatin1(AName));
        AColumn->SetFieldName(QString::fromLatin1(AField));
        AColumn->Header()->SetCaption(QString::fromLatin1(ACaption));
        AColumn->SetWidth(AWidth);
        // Rows already charged are read-only.
        AColumn->OnBeforeEdit = [this](QObject *, int, bool &AAccept) { AAccept = !CurrentRowCharged(); };
        return AColumn;
    };
    colFeeCode = static_cast<TKDBComboBoxColumn *>(
        column(grdServices->AddColumn<TKDBComboBoxColumn>(), "colFeeCode", "FEE_ID", "Fee Code", 110));
    colFeeCode->Style = TKDBComboStyle::kbsDropdownList;
    colFeeCode->DropDownCount = 20;
    colFeeCode->DropDownWidth = 420;
    // The editor's texts are fee ids. A first choice of 57 arrives as old "" and new "57", and
    // becomes FeeChosen(57, 0), because an empty string converts to 0. Cancelled edits, emptied
    // values and an unchanged fee do nothing.
    colFeeCode->OnEditExit = [this](TKCustomColumn *, int, const QString &AOld, const QString &ANew, bool AAccept) {
        if (AAccept && !ANew.isEmpty() && AOld.compare(ANew, Qt::CaseInsensitive) != 0)
            FeeChosen(ANew.toInt(), AOld.toInt());
    };
    // Replaces the guard set by the helper with one that refuses each edit, since FeeChosen fills
    // the description from the fee's details.
    column(grdServices->AddColumn<TKDBTextColumn>(), "colFeeDescription", "DESCRIPTION", "Fee Description", 200)
        ->OnBeforeEdit = [](QObject *, int, bool &AAccept) { AAccept = false; };
    column(grdServices->AddColumn<TKDBNumberColumn>(), "colUnits", "UNITS", "Units", 50);
    column(grdServices->AddColumn<TKDBNumberColumn>(), "colDuration", "DURATION", "Duration", 70);
    auto *location = static_cast<TKDBComboBoxColumn *>(column(grdServices->AddColumn<TKDBComboBoxColumn>(),
                                                              "colServiceLocation", "SERVICELOCATION_ID",
                                                              "Location Code", 100));
    location->Style = TKDBComboStyle::kbsDropdownList;
    for (int i = 1; i <= 4; ++i) {
        // The names are held in local arrays because the helper receives raw pointers into them.
        // For i = 1 they are colModifier1 and MODIFIER_CODE1, and the field name must match the
        // ones FeeChosen writes.
        const QByteArray name = "colModifier" + QByteArray::number(i);
        const QByteArray field = "MODIFIER_CODE" + QByteArray::number(i);
        const QByteArray caption = "Modifier " + QByteArray::number(i) + "\nChange";
        static_cast<TKDBComboBoxColumn *>(column(grdServices->AddColumn<TKDBComboBoxColumn>(), name.constData(),
                                                 field.constData(), caption.constData(), 70))
            ->Style = TKDBComboStyle::kbsDropdown;
    }
    ARoot->addWidget(grdServices, 2);
}

// This grid is not bound to data. Its row r stands for the line whose id is FStatisticIDs[r], so
// rows must not be sorted, added or removed without changing that list too.
void TKalmoraNewQuickServiceDialogModuleForm::CreateStatisticsGroup(QVBoxLayout *ARoot)
{
    using namespace KalmoraNewQuickServiceDialogModuleLocal;
    auto *group = new QGroupBox(QStringLiteral("Statistics"), this);
    group->setObjectName(QStringLiteral("gbxStatistics"));
    auto *inner = new QVBoxLayout(group);
    grdStatistics = new TKGrid(group);
    grdStatistics->setObjectName(QStringLiteral("grdStatistics"));
    grdStatistics->SetOptions({kgoHeader, kgoGrid});
    grdStatistics->TrueString = QStringLiteral("Y");
    grdStatistics->FalseString = QStringLiteral("N");
    const auto text = [this](const char *AName, const char *ACaption, int AWidth) {
        auto *c = grdStatistics->AddColumn<TKTextColumn>();
        c->SetName(QString::fromLatin1(AName));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetWidth(AWidth);
        return c;
    };
    // Columns must be added in the order of the col constants, as cells are read by those numbers.
    // The tick column has to be first, because other methods write it as column 0.
    auto *check = grdStatistics->AddColumn<TKCheckBoxColumn>();
    check->SetName(QStringLiteral("colCheck"));
    check->SetWidth(24);
    check->SetOptions({kcoCanClick, kcoCanEdit});
    // A tick is stored under the row's fee, so it is refused while no fee is chosen. It is also
    // refused on a charged row.
    check->OnBeforeEdit = [this](QObject *, int, bool &AAccept) { AAccept = CurrentFee() > 0 && !CurrentRowCharged(); };
    check->OnAfterEdit = [this](TKCustomColumn *, int ARow, const QString &AValue) {
        SetStatisticChecked(ARow, AValue == QLatin1String("Y"));
    };
    text("colDiagCode", "Diagnosis", 80);
    text("colDiagDescrip", "Diagnosis Description", 260);
    text("col7thLetter", "7th", 36);
    text("colBodyPart", "Body Part", 80);
    text("colInjury", "Injury", 80);
    // Hidden columns still take up their index. Dropping this one would shift colDeleted and break
    // the strikeout below.
    text("colOrignalCheck", "", 0)->SetVisible(false);
    text("colDeleted", "", 0)->SetVisible(false);
    // Lines flagged as deleted stay in the list but are drawn struck out. The font is set both
    // ways on each call, so a normal row never keeps the strikeout of another.
    grdStatistics->OnCellFormatting = [this](QObject *, int, int ARow, QString &, TColor &, QFont &AFont, TKCellState) {
        AFont.setStrikeOut(grdStatistics->GetCells(colDeleted, ARow) == QLatin1String("Y"));
    };
    inner->addWidget(grdStatistics);
    auto *buttons = new QHBoxLayout;
    btnSelectAll = new QPushButton(QStringLiteral("Select All"), group);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    buttons->addWidget(btnSelectAll);
    btnNewIncidentStatistics = new QPushButton(QStringLiteral("New Incident Diagnosis, Injury, Body part Codes"), group);
    btnNewIncidentStatistics->setObjectName(QStringLiteral("btnNewIncidentStatistics"));
    buttons->addWidget(btnNewIncidentStatistics);
    buttons->addStretch(1);
    connect(btnNewIncidentStatistics, &QPushButton::clicked, this, [this] { btnNewIncidentStatisticsClick(); });
    inner->addLayout(buttons);
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    auto *margin = new QHBoxLayout;
    margin->setContentsMargins(16, 0, 16, 0);
    margin->addWidget(group);
    ARoot->addLayout(margin, 1);
}

// Gives 0 when no module is attached, which is why callers treat values below 1 as absent.
int TKalmoraNewQuickServiceDialogModuleForm::Context(const char *AName) const
{
    return Module() ? VarToInt(Module()->GetContexts(QString::fromLatin1(AName))) : 0;
}

// The set is registered only once LoadServices has opened it, so callers test the result for null
// before using it.
TDataSet *TKalmoraNewQuickServiceDialogModuleForm::Services() const
{
    return DataSetByName(KalmoraNewQuickServiceDialogModuleLocal::DataSetName);
}

// Runs the loading steps in the order they depend on each other. If the incident or the client
// can't be opened it stops, leaving no service set, and the row actions then return without
// effect.
void TKalmoraNewQuickServiceDialogModuleForm::ViewInitialize()
{
    using namespace KalmoraNewQuickServiceDialogModuleLocal;
    // Times are minutes of the day, and the line is shown only when both are at least 1. For 540
    // and 585 the duration reads 45 mins.
    const int in = Context("TimeIn"), out = Context("TimeOut");
    lblTimes->setVisible(in >= 1 && out >= 1);
    if (in >= 1 && out >= 1)
        lblTimes->setText(QStringLiteral("Time in: %1 / Time out: %2 / Duration: %3 mins")
                              .arg(FieldFormat::DisplayMinuteOfDay(in), FieldFormat::DisplayMinuteOfDay(out))
                              .arg(out - in));
    // The lists go in before LoadIncident, which selects providers in these boxes and asks whether
    // the selected value exists.
    cbxTreatingProviders->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1})));
    cbxBillingProviders->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("BillableProviders"))));
    const int incident = Context("IncidentID");
    if (!LoadIncident(incident))
        return;
    std::unique_ptr<TDataSet> client(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("CONTACT_DETAIL"),
                                               {QStringLiteral("ContactID")}, {Context("ClientID")}));
    if (!client)
        return;
    FClientName = FieldValue::Text(client.get(), "DISPLAY_NAME");
    lblTitle->setText(QStringLiteral("New Treatments for %1").arg(FClientName));
    // Must come before LoadServices, which copies FLastTransactionStatistics for uncharged fees
    // and ticks the rows created here.
    LoadIncidentStatistics(incident);
    cbxIncidents->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("ClientIncidents"),
                                               {Context("ClientID"), -1, -1, FormatSettings().ShortDateFormat})));
    cbxIncidents->SetAsInteger(incident);
    LoadServices();
}

// The providers, the force choice and the drop-downs from the incident.
bool TKalmoraNewQuickServiceDialogModuleForm::LoadIncident(int AIncidentID)
{
    using namespace KalmoraNewQuickServiceDialogModuleLocal;
    std::unique_ptr<TDataSet> detail(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DETAIL"),
                                               {QStringLiteral("IncidentID")}, {AIncidentID}));
    if (!detail)
        return false;
    const int primary = FieldValue::Integer(detail.get(), "PRIMARY_PROVIDERID");
    const int treating = Context("TreatingProviderID");
    // The provider given by the context wins, and the incident's primary provider is used when
    // there is none. This has to be set before the loop below, whose candidate list reads the box.
    cbxTreatingProviders->SetAsInteger(treating >= 1 ? treating : primary);
    // Candidates in order of preference. The box is tested before each attempt, so the first one
    // that gives an existing value stays. With an incident billing provider of 0 and a context
    // provider of 12 in the list, 0 is skipped, 12 is set, and the treating and primary providers
    // are not tried.
    for (const int candidate : {FieldValue::Integer(detail.get(), "BILLING_PROVIDERID"), Context("BillingProviderID"),
                                cbxTreatingProviders->ValueExists() ? cbxTreatingProviders->AsInteger() : 0, primary}) {
        if (cbxBillingProviders->ValueExists())
            break;
        if (candidate > 0)
            cbxBillingProviders->SetAsInteger(candidate);
    }
    // The choice is shown only when the incident has at least one measure, global settings are
    // available and their protection setting is not "N".
    const bool force = FieldValue::Integer(detail.get(), "MEASURE_COUNT") >= 1 && GlobalSettings()
                       && GlobalSettings()->PQRSFLREntryProtection() != QLatin1String("N");
    cbxForcePQRSFuncEntry->setVisible(force);
    if (auto *label = findChild<QLabel *>(QStringLiteral("lblForcePQRSFuncEntry")))
        label->setVisible(force);
    const int location = FieldValue::Integer(detail.get(), "SERVICELOCATION_ID");
    // The fee list depends on the incident's service location, so it can be filled only after the
    // incident has been read.
    colFeeCode->Items = VarToLines(LookUpFees(location, true));
    const QStringList locations =
        VarToLines(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("SERVICE_LOCATION"), -1}));
    const QStringList modifiers = VarToLines(CallFunc(Lookup, QStringLiteral("ModifierCodes")));
    // Apart from the fee column, filled above, a combo box column that isn't the location gets the
    // modifier codes. A new combo box column of another sort would need its own case here.
    for (int c = 0; c < grdServices->Columns()->Count(); ++c) {
        auto *column = qobject_cast<TKDBComboBoxColumn *>(grdServices->Columns()->GetItem(c));
        if (!column || column == colFeeCode)
            continue;
        column->Items = column->FieldName() == QLatin1String("SERVICELOCATION_ID") ? locations : modifiers;
    }
    return true;
}

// Rebuilds the grid rows, their ids and the default codes together. FStatistics is left alone, so
// ticks already made survive a reload, but the rows come back unticked and the caller must run
// RefreshStatisticChecks afterwards.
void TKalmoraNewQuickServiceDialogModuleForm::LoadIncidentStatistics(int AIncidentID)
{
    using namespace KalmoraNewQuickServiceDialogModuleLocal;
    grdStatistics->ClearRows(true);
    FStatisticIDs.clear();
    FLastTransactionStatistics.clear();
    std::unique_ptr<TDataSet> lines(OpenQuery(Operation, QStringLiteral("TRANSACTION_STATISTICS"),
                                              {QStringLiteral("IncidentID"), QStringLiteral("TransactionID"),
                                               QStringLiteral("IncludeDelisted")},
                                              {AIncidentID, -1, QStringLiteral("N")}));
    if (!lines)
        return;
    for (lines->First(); !lines->Eof(); lines->Next()) {
        const int id = FieldValue::Integer(lines.get(), "ID");
        // Added in step with the grid row below, which keeps list index and row number equal.
        FStatisticIDs << id;
        // The values follow the order of the col constants. The empty one fills colOrignalCheck.
        grdStatistics->AddCells({QStringLiteral("N"), FieldValue::Text(lines.get(), "DIAGNOSIS"), FieldValue::Text(lines.get(), "DESCRIPTION"),
                                 FieldValue::Text(lines.get(), "LETTER_7TH"), FieldValue::Text(lines.get(), "BODYPART"),
                                 FieldValue::Text(lines.get(), "INJURY"), QString(), FieldValue::Text(lines.get(), "DELETED")});
        // Lines the query marks as selected become the starting codes for a fee that has none of
        // its own.
        if (FieldValue::Text(lines.get(), "SELECTED") == QLatin1String("Y"))
            FLastTransactionStatistics.insert(id, Kinds(!FieldValue::Text(lines.get(), "DIAGNOSIS").isEmpty(),
                                                        !FieldValue::Text(lines.get(), "BODYPART").isEmpty(),
                                                        !FieldValue::Text(lines.get(), "INJURY").isEmpty()));
    }
}

// Opens the note's rows, then builds one code set per fee in two passes: defaults for uncharged
// fees, then the codes stored for the note. The map is keyed by fee and not by row, so two rows
// with the same fee share a set.
void TKalmoraNewQuickServiceDialogModuleForm::LoadServices()
{
    using namespace KalmoraNewQuickServiceDialogModuleLocal;
    TDataSet *services = OpenServices(Context("ContextID"));
    if (!services)
        return;
    AddDataSet(DataSetName, services);
    FSource->SetDataSet(services);
    grdServices->SetDataSource(FSource.get());
    FStatistics.clear();
    for (services->First(); !services->Eof(); services->Next()) {
        const int fee = FieldValue::Integer(services, "FEE_ID");
        // Each fee gets its own copy of the defaults, so ticking a line for one fee doesn't change
        // another. Charged rows get no defaults.
        if (fee > 0 && FieldValue::Integer(services, "SERVICETRANSACTION_ID") < 1 && !FStatistics.contains(fee))
            FStatistics.insert(fee, std::make_shared<TCodes>(FLastTransactionStatistics));
    }
    services->First();
    std::unique_ptr<TDataSet> chosen(OpenServiceStatistics(Context("ContextID")));
    for (; chosen && !chosen->Eof(); chosen->Next()) {
        const int fee = FieldValue::Integer(chosen.get(), "FEE_ID");
        if (fee <= 0)
            continue;
        // Covers a fee without an entry as well as one whose pointer is null, so the insert
        // further down can use the pointer directly. A record with a fee but no line id still
        // leaves the fee with a set.
        if (!FStatistics.value(fee) || !FStatistics.contains(fee))
            FStatistics.insert(fee, std::make_shared<TCodes>());
        if (const int id = FieldValue::Integer(chosen.get(), "ID"); id > 0)
            FStatistics[fee]->insert(id, Kinds(FieldValue::Integer(chosen.get(), "DIAGNOSIS_ID") > 0, FieldValue::Integer(chosen.get(), "BODYPART_ID") > 0,
                                               FieldValue::Integer(chosen.get(), "INJURY_ID") > 0));
    }
    RefreshStatisticChecks();
    UpdateTotals();
    // Connected last, so the loop above doesn't redraw the ticks for each row it passes. From here
    // on, moving to another row shows that row's fee.
    services->AfterScroll = [this](TDataSet &) { RefreshStatisticChecks(); };
}

// Adds up all service rows and writes the sums into the footers. Rows of 2 units for 30 minutes
// and 1 unit for 15 minutes give "3" and "45 min(s)", and an empty set gives zeros.
void TKalmoraNewQuickServiceDialogModuleForm::UpdateTotals()
{
    TDataSet *services = Services();
    if (!services)
        return;
    int units = 0, minutes = 0;
    if (!services->IsEmpty()) {
        const TBookmark at = services->GetBookmark();
        // The walk moves the cursor the user sees. The handler is removed so ticks aren't redrawn
        // for each row, and it is put back only after the jump to the bookmark, so that jump
        // doesn't trigger it either.
        const auto saved = services->AfterScroll;
        services->AfterScroll = nullptr;
        for (services->First(); !services->Eof(); services->Next()) {
            units += services->FieldByName(QStringLiteral("UNITS"))->AsInteger();
            minutes += services->FieldByName(QStringLiteral("DURATION"))->AsInteger();
        }
        services->GotoBookmark(at);
        services->AfterScroll = saved;
    }
    for (int c = 0; c < grdServices->Columns()->Count(); ++c) {
        auto *column = qobject_cast<TKDBCustomColumn *>(grdServices->Columns()->GetItem(c));
        const QString field = column ? column->FieldName() : QString();
        if (field == QLatin1String("DESCRIPTION"))
            column->Footer()->SetCaption(QStringLiteral("Total: "));
        else if (field == QLatin1String("UNITS"))
            column->Footer()->SetCaption(QString::number(units));
        else if (field == QLatin1String("DURATION"))
            column->Footer()->SetCaption(QString::number(minutes) + QStringLiteral(" min(s)"));
    }
}

// Returns 0 when there is no set or no row. Callers take 0 to mean that there is nothing to attach
// codes to.
int TKalmoraNewQuickServiceDialogModuleForm::CurrentFee() const
{
    TDataSet *services = Services();
    return services && !services->IsEmpty() ? FieldValue::Integer(services, "FEE_ID") : 0;
}

// A row counts as charged once it carries a transaction id of 1 or more. The edit guards, deletion
// and fee changes all rely on this test.
bool TKalmoraNewQuickServiceDialogModuleForm::CurrentRowCharged() const
{
    TDataSet *services = Services();
    return services && !services->IsEmpty()
           && FieldValue::Integer(services, "SERVICETRANSACTION_ID") >= 1;
}

void TKalmoraNewQuickServiceDialogModuleForm::RefreshStatisticChecks()
{
    // value() returns a null pointer for an unknown fee without adding it to the map, and null
    // simply leaves the rows unticked.
    const std::shared_ptr<TCodes> codes = FStatistics.value(CurrentFee());
    for (int r = 0; r < grdStatistics->RowCount(); ++r)
        grdStatistics->SetCells(0, r, BoolToYN(codes && codes->contains(FStatisticIDs.value(r))));
}

// Derives the kinds from the displayed texts, so an empty cell means the kind is absent: a row
// with only a body part gives 2.
int TKalmoraNewQuickServiceDialogModuleForm::CodesOfRow(int ARow) const
{
    using namespace KalmoraNewQuickServiceDialogModuleLocal;
    return Kinds(!grdStatistics->GetCells(colDiagCode, ARow).isEmpty(), !grdStatistics->GetCells(colBodyPart, ARow).isEmpty(),
                 !grdStatistics->GetCells(colInjury, ARow).isEmpty());
}

// Stores or removes one line for the current fee and sets the cell to match. It repeats the checks
// of the edit guard and also tests the row range, so FStatisticIDs.at can't be called out of
// bounds.
void TKalmoraNewQuickServiceDialogModuleForm::SetStatisticChecked(int ARow, bool AChecked)
{
    const int fee = CurrentFee();
    if (fee <= 0 || ARow < 0 || ARow >= FStatisticIDs.size() || CurrentRowCharged())
        return;
    // A reference to the map's slot, which the subscript creates when missing. Assigning to it
    // below therefore stores the new set in the map itself.
    std::shared_ptr<TCodes> &codes = FStatistics[fee];
    if (!codes)
        codes = std::make_shared<TCodes>();
    if (AChecked)
        codes->insert(FStatisticIDs.at(ARow), CodesOfRow(ARow));
    else
        codes->remove(FStatisticIDs.at(ARow));
    grdStatistics->SetCells(0, ARow, BoolToYN(AChecked));
    FHint.Hide();
}

void TKalmoraNewQuickServiceDialogModuleForm::btnSelectAllClick()
{
    const int fee = CurrentFee();
    if (fee <= 0)
        return;
    std::shared_ptr<TCodes> &codes = FStatistics[fee];
    if (!codes)
        codes = std::make_shared<TCodes>();
    // Writes the set and the cells in one pass, so no separate refresh is needed. Inserting an id
    // that is already there just stores its kinds again.
    for (int r = 0; r < FStatisticIDs.size(); ++r) {
        codes->insert(FStatisticIDs.at(r), CodesOfRow(r));
        grdStatistics->SetCells(0, r, QStringLiteral("Y"));
    }
    FHint.Hide();
}

void TKalmoraNewQuickServiceDialogModuleForm::btnNewIncidentStatisticsClick()
{
    const int incident = cbxIncidents->ValueExists() ? cbxIncidents->AsInteger() : 0;
    if (incident <= 0) {
        FHint.Show(cbxIncidents, QStringLiteral("Incident is missing."));
        return;
    }
    // The dialog exists only while this function runs. It is handed to Seams::Call with the
    // incident, and a false result leaves the current lines as they are.
    const auto edit = [](int AIncidentID) {
        TKalmoraNewIncidentStatisticsDialogForm dialog;
        return dialog.Execute(AIncidentID);
    };
    if (!Seams::Call(KalmoraQuickServiceSeams::NewIncidentStatistics, edit, incident))
        return;
    LoadIncidentStatistics(incident);
    // Needed because the reload sets the rows to "N". The ticks are restored from FStatistics by
    // line id.
    RefreshStatisticChecks();
}

void TKalmoraNewQuickServiceDialogModuleForm::actNewServiceExecute()
{
    TDataSet *services = Services();
    if (!services)
        return;
    // Finishes a pending edit first, so the values typed in the current row are posted before the
    // cursor leaves it.
    if (services->State() == dsEdit || services->State() == dsInsert)
        services->Post();
    services->Append();
    // The list names the key columns of both note kinds. FindField returns null for a column this
    // set lacks, so that name is skipped.
    for (const char *field : {"ID", KalmoraNewQuickServiceDialogModuleLocal::NoteTables.NoteField,
                              KalmoraNewQuickServiceDialogModuleLocal::DocumentTables.NoteField})
        if (TField *f = services->FindField(QString::fromLatin1(field)))
            f->SetValue(GetDefaultValue(QString::fromLatin1(field)));
    services->Post();
    MarkChanged(KalmoraNewQuickServiceDialogModuleLocal::DataSetName);
    // The new row has no fee yet, so this clears the ticks that were shown for the row left
    // behind.
    RefreshStatisticChecks();
}

void TKalmoraNewQuickServiceDialogModuleForm::actDeleteServiceExecute()
{
    FHint.Hide();
    TDataSet *services = Services();
    if (!services || services->IsEmpty() || CurrentRowCharged())
        return;
    // Done before Delete, because afterwards CurrentFee would read a different row. The key
    // remains with a null pointer, which is why other methods test the pointer as well as the key.
    if (auto it = FStatistics.find(CurrentFee()); it != FStatistics.end())
        it.value().reset();
    services->Delete();
    MarkChanged(KalmoraNewQuickServiceDialogModuleLocal::DataSetName);
    RefreshStatisticChecks();
    UpdateTotals();
}

// The row takes the fee's details; its codes come from the fee it held, or
// from the incident's latest charge for a first fee. The previous fee is the
// editor's old value: the grid has written the new one into the row by now.
void TKalmoraNewQuickServiceDialogModuleForm::FeeChosen(int AFeeID, int APreviousFeeID)
{
    using namespace KalmoraNewQuickServiceDialogModuleLocal;
    TDataSet *services = Services();
    if (!services || services->IsEmpty() || AFeeID <= 0 || CurrentRowCharged())
        return;
    const int before = APreviousFeeID;
    services->Edit();
    services->FieldByName(QStringLiteral("FEE_ID"))->SetAsInteger(AFeeID);
    // Units and modifiers are cleared before the lookup, so values of the former fee don't stay
    // behind when no details are found.
    services->FieldByName(QStringLiteral("UNITS"))->Clear();
    for (int i = 1; i <= 4; ++i)
        services->FieldByName(QStringLiteral("MODIFIER_CODE%1").arg(i))->Clear();
    std::unique_ptr<TDataSet> detail(OpenFeeDetail(AFeeID));
    if (detail && !detail->IsEmpty()) {
        // A field missing from the service set is skipped, but the fee details must contain all
        // six, as FieldByName is used on them without a check.
        for (const char *field : {"DESCRIPTION", "UNITS", "DURATION", "TIMED_FEECODE", "EXTENSIONTYPE_ID", "SERVICELOCATION_ID"})
            if (TField *to = services->FindField(QString::fromLatin1(field)))
                to->SetValue(detail->FieldByName(QString::fromLatin1(field))->AsVariant());
        // For a package fee the modifiers stay blank, as cleared above.
        if (FieldValue::Text(detail.get(), "IS_PACKAGE") != QLatin1String("Y"))
            for (int i = 1; i <= 4; ++i)
                services->FieldByName(QStringLiteral("MODIFIER_CODE%1").arg(i))
                    ->SetAsString(FieldValue::Text(detail.get(), QStringLiteral("MODIFIER%1").arg(i).toLatin1().constData()));
    }
    // Posted before UpdateTotals, which moves through the rows and should add up finished values.
    services->Post();
    MarkChanged(DataSetName);
    // A first fee starts with a copy of the defaults, unless a set for that fee already exists, as
    // when another row uses it.
    if (before <= 0) {
        if (!FStatistics.value(AFeeID))
            FStatistics.insert(AFeeID, std::make_shared<TCodes>(FLastTransactionStatistics));
    } else if (before != AFeeID) {
        // Changing fee 12 to 40 takes the set away from 12 and stores it under 40, so the user's
        // ticks follow the row. Choosing the same fee again reaches neither branch.
        FStatistics.insert(AFeeID, FStatistics.take(before));
    }
    RefreshStatisticChecks();
    UpdateTotals();
}

void TKalmoraNewQuickServiceDialogModuleForm::btnCancelClick()
{
    // Drops the change marks made by the row actions before the dialog closes with a cancel
    // result.
    ClearChanges();
    Close(mrCancel);
}

// Hides the form without destroying it. The result is stored first, so code that reacts to the
// hiding can already read it from the property.
void TKalmoraNewQuickServiceDialogModuleForm::Close(int AResult)
{
    setProperty("ModalResult", AResult);
    hide();
}

// ---- the two kinds of note ------------------------------------------------------------------------

void TKalmoraNewQuickServiceDialogModuleForm::UpdateStatistics(int, const QString &, const QString &) {}
// The base versions open nothing. Callers accept null: LoadServices stops, and FeeChosen keeps the
// fee with its details left as they are.
TDataSet *TKalmoraNewQuickServiceDialogModuleForm::OpenCharges(int) { return nullptr; }
QVariant TKalmoraNewQuickServiceDialogModuleForm::GetDefaultValue(const QString &) { return QVariant(); }
TDataSet *TKalmoraNewQuickServiceDialogModuleForm::OpenServices(int) { return nullptr; }
TDataSet *TKalmoraNewQuickServiceDialogModuleForm::OpenServiceStatistics(int) { return nullptr; }
TDataSet *TKalmoraNewQuickServiceDialogModuleForm::OpenFeeDetail(int) { return nullptr; }

// The table given here is the only difference between the two kinds; all queries below take their
// names from it.
TKalmoraNoteKindQuickServiceDialogModuleForm::TKalmoraNoteKindQuickServiceDialogModuleForm(const TNoteTables &ATables,
                                                                                           QObject *AOwner,
                                                                                           QWidget *AParent)
    : TKalmoraNewQuickServiceDialogModuleForm(AOwner, AParent), FTables(ATables)
{
}

// For progress notes "_CHARGE" gives PROGRESSNOTE_CHARGE, for documents DOCUMENT_CHARGE.
QString TKalmoraNoteKindQuickServiceDialogModuleForm::Func(const char *ASuffix) const
{
    return QLatin1String(FTables.Prefix) + QLatin1String(ASuffix);
}

void TKalmoraNoteKindQuickServiceDialogModuleForm::UpdateStatistics(int ANoteID, const QString &AFeeID,
                                                                    const QString &ALineIDs)
{
    CallFunc(KalmoraNewQuickServiceDialogModuleLocal::Operation, QLatin1String(FTables.Update),
             {ANoteID, AFeeID, ALineIDs});
}

TDataSet *TKalmoraNoteKindQuickServiceDialogModuleForm::OpenCharges(int ANoteID)
{
    return OpenQuery(KalmoraNewQuickServiceDialogModuleLocal::Operation, Func("_CHARGE"),
                     {QLatin1String(FTables.Param), QStringLiteral("CheckModifiers")}, {ANoteID, QStringLiteral("Y")});
}

// Supplies values for a new service row. Names other than the row id and this kind's own note
// column give an invalid variant.
QVariant TKalmoraNoteKindQuickServiceDialogModuleForm::GetDefaultValue(const QString &AFieldName)
{
    // Each request draws one number from a sequence on the server, such as
    // SEQ_PROGRESSNOTE_SERVICE, so a row has its key before it is saved.
    if (AFieldName == QLatin1String("ID"))
        return CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                        {QStringLiteral("SEQ_") + Func("_SERVICE"), 1});
    if (AFieldName == QLatin1String(FTables.NoteField))
        return Context("ContextID");
    return QVariant();
}

// LoadServices hands this set to AddDataSet, whereas the sets from OpenServiceStatistics and
// OpenFeeDetail are held by a unique_ptr and freed after reading.
TDataSet *TKalmoraNoteKindQuickServiceDialogModuleForm::OpenServices(int ANoteID)
{
    return OpenQuery(KalmoraNewQuickServiceDialogModuleLocal::Documentation, Func("_SERVICE"),
                     {QLatin1String(FTables.Param)}, {ANoteID});
}

// Returns the codes for the whole note in one query. LoadServices assigns them to fees by the
// FEE_ID in each record.
TDataSet *TKalmoraNoteKindQuickServiceDialogModuleForm::OpenServiceStatistics(int ANoteID)
{
    return OpenQuery(KalmoraNewQuickServiceDialogModuleLocal::Operation, Func("_INCIDENTSTATISTICS"),
                     {QLatin1String(FTables.Param)}, {ANoteID});
}

// The note id goes along with the fee, so the server can take the note into account when it
// returns units, duration and modifiers.
TDataSet *TKalmoraNoteKindQuickServiceDialogModuleForm::OpenFeeDetail(int AFeeID)
{
    return OpenQuery(KalmoraNewQuickServiceDialogModuleLocal::Documentation, Func("_FEEDETAIL"),
                     {QLatin1String(FTables.Param), QStringLiteral("FeeID"), QStringLiteral("CheckModifiers")},
                     {Context("ContextID"), AFeeID, QStringLiteral("Y")});
}

TKalmoraNewProgressNoteQuickServiceDialogModuleForm::TKalmoraNewProgressNoteQuickServiceDialogModuleForm(QObject *AOwner,
                                                                                                         QWidget *AParent)
    : TKalmoraNoteKindQuickServiceDialogModuleForm(KalmoraNewQuickServiceDialogModuleLocal::NoteTables, AOwner, AParent)
{
}

// Differs from the progress note dialog only in passing DocumentTables, so behaviour needed by
// both belongs in the base classes.
TKalmoraNewDocumentQuickServiceDialogModuleForm::TKalmoraNewDocumentQuickServiceDialogModuleForm(QObject *AOwner,
                                                                                                 QWidget *AParent)
    : TKalmoraNoteKindQuickServiceDialogModuleForm(KalmoraNewQuickServiceDialogModuleLocal::DocumentTables, AOwner,
                                                   AParent)
{
}
