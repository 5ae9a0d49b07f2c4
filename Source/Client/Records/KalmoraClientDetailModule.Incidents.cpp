// The client record's Incidents tab: the incident selector and its page
// buttons, the incident grid with its flags and active mark, the incident
// details with their "same as" rules, the referral source, the division's
// billing location and the appointment colour, and the incident actions.
//
// The grid and the detail controls share the one dataset "Client.Incident";
// edits stay in it until the screen's next save. FUpdating guards every change
// handler while the tab moves the selector, the grid or the page.
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraRecordsParts.h"

#include "Calendar/OrbelCalendars.h"
#include "Colors.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "DateUtils.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraFlowLayout.h"
#include "Shell/KalmoraGridFlags.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraReferralSourceDialog.h"
#include "StringList.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <utility>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraClientDetailModuleIncidents {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ClientIncident = QStringLiteral("Client.Incident");
const QString ClientDetailName = QStringLiteral("Client.Detail");
// The three rights below are asked for on top of the edit right on this screen; having either one
// alone leaves the action disabled.
constexpr int NewIncidentRight = KalmoraActionRights::NewIncidents;
constexpr int CopyIncidentRight = KalmoraActionRights::CopyIncident;
constexpr int DeleteIncidentRight = KalmoraActionRights::DeleteIncident;
constexpr int DoctorModule = KalmoraScreens::DoctorRecord;
// Positions in the toolbar image list that both image columns use. IncidentFlagImage and
// IncidentActiveImage return them, or -1 for a row without the mark.
constexpr int FlagImage = 2;
constexpr int ActiveImage = 54;

// The server greys a line by wrapping its caption in "{*" and "*}".
QStringList StripGreyMarkers(const QStringList &ALines)
{
    // Works on "caption=value" lines and leaves the value alone. "{*Knee*}=17" splits into
    // "{*Knee*}" and "=17"; the caption is 8 characters long, so mid(2, 4) gives "Knee" and the
    // result is "Knee=17".
    QStringList out;
    for (QString line : ALines) {
        // The last "=" is the separator, so a description that contains one itself stays whole.
        const int eq = line.lastIndexOf(QLatin1Char('='));
        QString caption = eq >= 0 ? line.left(eq) : line;
        if (caption.startsWith(QLatin1String("{*")) && caption.endsWith(QLatin1String("*}")))
            caption = caption.mid(2, caption.size() - 4);
        // A line without "=" goes out as a bare caption, and both markers must be present for
        // either to be removed.
        out << (eq >= 0 ? caption + line.mid(eq) : caption);
    }
    return out;
}

// The server writes the incidents' dates in the program's short date format.
QString ShortDateFormat()
{
    // Passed with each "ClientIncidents" lookup, so the selector and the previous-incident list
    // write their dates alike.
    return FormatSettings().ShortDateFormat;
}

// The name of a contact's display text: up to its first "|", trimmed.
QString NamePart(const QString &AText)
{
    // "North Clinic | Fax" gives "North Clinic"; a text without a bar is returned whole, trimmed.
    // An empty text gives an empty name.
    const int bar = AText.indexOf(QLatin1Char('|'));
    return (bar >= 0 ? AText.left(bar) : AText).trimmed();
}

using KalmoraRecordsParts::Bound;

// The shared Bound helper plus a caption. TDetailColumns::Check calls it with the current column
// as the parent.
TKCheckBox *Check(QWidget *AParent, TKDataSource *ASource, const char *AName, const char *AField, const char *ACaption)
{
    auto *c = Bound<TKCheckBox>(AParent, ASource, AName, AField);
    c->SetCaption(QString::fromLatin1(ACaption));
    return c;
}

// The details' columns as they fill: a bold group caption, then a caption
// beside each control, wide rows in the control column.
struct TDetailColumns
{
    // BuildIncidentDetails fills these three by position, so their order must match its braces;
    // the members after them start at their defaults.
    QWidget *Parent;
    TKalmoraFlowLayout *Flow;
    TKDataSource *Source;
    // Null until Next is called. Group, Add and Wide use Grid without a test, so a column has to
    // be started before anything is put into it.
    QWidget *Column = nullptr;
    QGridLayout *Grid = nullptr;
    // The next free row of Grid. Code that adds to Grid directly, as the physician group does with
    // its button bar, has to advance it too.
    int Row = 0;

    // Starts a new column in the flow layout and counts its rows from 0. From here on the other
    // methods fill the new column; the previous one can no longer be reached through this struct.
    void Next(const char *AName)
    {
        Column = new QWidget(Parent);
        Column->setObjectName(QString::fromLatin1(AName));
        Flow->addWidget(Column);
        Grid = new QGridLayout(Column);
        Grid->setContentsMargins(0, 0, 0, 0);
        // The control column takes the spare width, while the captions keep theirs.
        Grid->setColumnStretch(1, 1);
        Row = 0;
    }
    void Group(const char *ACaption)
    {
        // The caption spans both columns and takes a row of its own.
        Grid->addWidget(new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromLatin1(ACaption)), Column), Row++, 0, 1,
                        2);
    }
    void Add(const QString &ACaption, QWidget *AControl)
    {
        // The label and the control share one row: Row is read for the label and advanced only
        // with the control. The focus link lets the label lead to its control.
        auto *l = new TKControlLabel(Column);
        l->SetCaption(ACaption);
        l->SetFocusControl(AControl);
        Grid->addWidget(l, Row, 0);
        // A box keeps a readable width: narrower, the columns stack.
        AControl->setMinimumWidth(qMax(AControl->minimumWidth(), 120));
        Grid->addWidget(AControl, Row++, 1);
    }
    void Wide(QWidget *AControl)
    {
        // Contact lines wrap rather than widen the column.
        if (auto *label = qobject_cast<QLabel *>(AControl))
            label->setWordWrap(true);
        Grid->addWidget(AControl, Row++, 1);
    }
    template <class T> T *Bound(const char *AName, const char *AField)
    {
        // Qualified on purpose: inside the struct the plain name would find this member template
        // instead of the shared helper.
        return KalmoraRecordsParts::Bound<T>(Column, Source, AName, AField);
    }
    TKCheckBox *Check(const char *AName, const char *AField, const char *ACaption)
    {
        // The namespace is spelled out because the member's name hides the free function; an
        // unqualified call would look no further than this struct.
        return KalmoraClientDetailModuleIncidents::Check(Column, Source, AName, AField, ACaption);
    }
    QLabel *Label(const char *AName) { return Named(new QLabel(Column), AName); }
};

} // namespace KalmoraClientDetailModuleIncidents

namespace ClientIncidentsLocal = KalmoraClientDetailModuleIncidents;

// ---- layout ----------------------------------------------------------------------

// The tab: the incident selector over the incident pages, the first page
// the incidents' list beside the current incident's details.
void TKalmoraClientDetailModuleForm::BuildIncidentsTab()
{
    // The tab scrolls rather than widening the whole record to its own size.
    auto *outer = new QVBoxLayout(tshIncidents);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(tshIncidents);
    scroll->setObjectName(QStringLiteral("sbxIncidents"));
    // The content follows the width of the visible area, which is what lets the flow layouts
    // inside wrap instead of being scrolled sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto *content = new QWidget(scroll);
    scroll->setWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(4, 4, 4, 4);

    // Has to come first: it makes the stack and the ten page widgets that the builders below fill.
    BuildIncidentSelector(content, column);
    // The incident's source comes first: every page binds its controls to it.
    dsIncidents = new TDataSource(this);
    // dsIncidents feeds the grid and dsIncident the bound controls. LoadIncidents gives both the
    // same dataset, so the grid's current row is also the row being edited.
    dsIncident = AddRecordSource("dsIncident");
    // Made before the web page's group, which lays it out with its other switches.
    chkWebAllowAllFeeCodes = new TKCheckBox(tshIncidentWeb);
    chkWebAllowAllFeeCodes->setObjectName(QStringLiteral("chkWebAllowAllFeeCodes"));
    chkWebAllowAllFeeCodes->SetCaption(QStringLiteral("Can book other than usual fee code"));
    BuildStatisticsPage();
    BuildTreatmentPlansPage();
    BuildTasksPage();
    BuildDischargePage();
    BuildIntakePage();
    BuildAuthProvidersPage();
    BuildBillingRulesPage();
    BuildPolicyClaimPage();

    // Page 1: the grid beside the details.
    // The incident toolbar over the grid and the details side by side.
    auto *listPage = new QVBoxLayout(tshIncidentList);
    listPage->setContentsMargins(0, 0, 0, 0);
    auto *listRow = new QHBoxLayout;

    // Creates actIncidents and its actions, whose handlers BuildIncidentActions sets later; the
    // two calls can't change places.
    BuildIncidentsToolbar(listPage);
    listPage->addLayout(listRow, 1);
    BuildIncidentsGrid(listRow);

    auto *details = new QWidget(tshIncidentList);
    details->setObjectName(QStringLiteral("pnlIncidentDetails"));
    listRow->addWidget(details, 2);
    BuildIncidentDetails(details);

    // Hooks the handlers once the toolbar, the grids and the details exist.
    BuildIncidentActions();
    BuildIncidentTabPublicActions();
    // The pairs copy the pointers as they stand now, so this has to follow the builders that
    // create the grids and the action lists. Taken earlier, the array would hold pointers not yet
    // set.
    const std::pair<QWidget *, TCustomActionList *> popups[] = {{grdIncidents, actIncidents},
                                                                 {grdDiagnoses, actIncidentDiagnosis},
                                                                 {grdTreatmentPlan, actTreatmentPlans},
                                                                 {grdBillingRules, actBillingRules}};
    for (const auto &[grid, actions] : popups)
        AttachActionsPopup(grid, actions);
}

// The selector bar ("INCIDENT:", the selector and the page buttons) and the
// incident pages under it.
void TKalmoraClientDetailModuleForm::BuildIncidentSelector(QWidget *AContent, QVBoxLayout *AColumn)
{
    using namespace KalmoraClientDetailModuleIncidents;
    pnlIncidentSelector = new QWidget(AContent);
    pnlIncidentSelector->setObjectName(QStringLiteral("pnlIncidentSelector"));
    auto *bar = new QHBoxLayout(pnlIncidentSelector);
    bar->setContentsMargins(0, 0, 0, 0);
    // Made before its caption, since the caption is built for this box and takes its minimum
    // height from it; the order in the bar comes from the addWidget calls.
    cbxIncidents = new TKComboBox(pnlIncidentSelector);
    // As tall as the selector, so the caption stands level with its text.
    QLabel *caption = KalmoraCaptionFor(cbxIncidents, QStringLiteral("INCIDENT:"));
    caption->setMinimumHeight(cbxIncidents->sizeHint().height());
    bar->addWidget(caption, 0, Qt::AlignTop);
    cbxIncidents->setObjectName(QStringLiteral("cbxIncidents"));
    cbxIncidents->SetStyle(kbsDropdownList);
    cbxIncidents->setMinimumWidth(280);
    // The selector keeps its own height when the page buttons take two rows.
    bar->addWidget(cbxIncidents, 0, Qt::AlignTop);
    pnlIncidentButtons = new QWidget(pnlIncidentSelector);
    pnlIncidentButtons->setObjectName(QStringLiteral("pnlIncidentButtons"));
    // The page buttons wrap onto a second row rather than widen the record.
    auto *buttons = new TKalmoraFlowLayout(pnlIncidentButtons);
    bar->addWidget(pnlIncidentButtons, 1);
    AColumn->addWidget(pnlIncidentSelector);

    pgcIncidents = new QStackedWidget(AContent);
    pgcIncidents->setObjectName(QStringLiteral("pgcIncidents"));
    AColumn->addWidget(pgcIncidents, 1);
    // Makes a page and adds it to the stack. The object name is the same as the member's, which
    // keeps the widgets findable by name.
    const auto page = [this](const char *AName) {
        auto *p = new QWidget(pgcIncidents);
        p->setObjectName(QString::fromLatin1(AName));
        pgcIncidents->addWidget(p);
        return p;
    };
    // The pages are added in page-number order, so stack index 0 is page 1 and index 9 is page 10.
    // A stack shows the first widget added to it, so the tab starts on the incidents' list.
    tshIncidentList = page("tshIncidentList");
    tshStatistics = page("tshStatistics");
    tshTreatmentPlans = page("tshTreatmentPlans");
    tshBillingRules = page("tshBillingRules");
    tshPolicyClaim = page("tshPolicyClaim");
    tshDischarge = page("tshDischarge");
    tshTasks = page("tshTasks");
    tshIntake = page("tshIntake");
    tshAuthProviders = page("tshAuthProviders");
    tshIncidentWeb = page("tshIncidentWeb");
    // Only the page showing sizes the tab: a wide page that is not showing
    // (the billing rules) must not widen the incidents' list.
    const auto sizeByShownPage = [this](int AShown) {
        for (int i = 0; i < pgcIncidents->count(); ++i)
            pgcIncidents->widget(i)->setSizePolicy(i == AShown ? QSizePolicy::Preferred : QSizePolicy::Ignored,
                                                   i == AShown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    };
    // The first page became current before the signal was connected, so the rule is applied once
    // by hand.
    sizeByShownPage(pgcIncidents->currentIndex());
    connect(pgcIncidents, &QStackedWidget::currentChanged, this, sizeByShownPage);
    // Page number -> caption; shown in the bar's order.
    static const struct
    {
        int Page;
        const char *Caption;
    } pageButtons[] = {{2, "Statistics"},    {8, "Intake"}, {3, "Tx Plan"},         {4, "Billing Rules"},
                       {5, "Policy/Claim"}, {7, "Tasks"},  {9, "Auth. Providers"}, {6, "Discharge"},
                       {10, "Portal"}};
    // One slot for each of the pages 2 to 10. Page 1, the list, has no button.
    FIncidentPageButtons = QList<QPushButton *>(9, nullptr);
    for (const auto &b : pageButtons) {
        auto *button = new QPushButton(QString::fromLatin1(b.Caption), pnlIncidentButtons);
        button->setObjectName(QStringLiteral("btnIncidentPage%1").arg(b.Page));
        button->setCheckable(true);
        buttons->addWidget(button);
        // The slot is the page number less 2, whatever the order on the bar: Intake is page 8 and
        // goes into slot 6, though it is the second button shown. IncidentPageButton reverses
        // this.
        FIncidentPageButtons[b.Page - 2] = button;
        const int pageNumber = b.Page;
        // A checkable button flips itself when clicked, so that is undone first. ShowIncidentPage
        // then checks it when the page is really put up; a click turned down, for example because
        // unsaved changes could not be sent, leaves it unchecked.
        connect(button, &QPushButton::clicked, this, [this, pageNumber, button] {
            // The button shows the page that is showing, not the click.
            button->setChecked(false);
            IncidentPageButtonClick(pageNumber);
        });
    }
}

// Makes the actions with their captions and hints and a button for each; what they do and when
// they are enabled is set in BuildIncidentActions. The buttons are made by walking the action
// list, so the order of the Add calls is the order on the toolbar.
void TKalmoraClientDetailModuleForm::BuildIncidentsToolbar(QVBoxLayout *AListPage)
{
    using namespace KalmoraClientDetailModuleIncidents;
    actIncidents = new TCustomActionList(this);
    actNewIncident = actIncidents->Add(QStringLiteral("actNewIncident"), QStringLiteral("New incident"));
    actSelectIncident = actIncidents->Add(QStringLiteral("actSelectIncident"), QStringLiteral("Flag current incident"));
    actDeselectIncident =
        actIncidents->Add(QStringLiteral("actDeselectIncident"), QStringLiteral("Unflag current incident"));
    actSelectAllIncidents = actIncidents->Add(QStringLiteral("actSelectAllIncidents"), QStringLiteral("Flag all incidents"));
    actDeselectAllIncidents =
        actIncidents->Add(QStringLiteral("actDeselectAllIncidents"), QStringLiteral("Unflag all incidents"));
    // The doubled ampersand shows as a single one; alone it would mark a shortcut letter.
    actCopyCreateIncident =
        actIncidents->Add(QStringLiteral("actCopyCreateIncident"), QStringLiteral("Copy && Create Incident"));
    actCopyCreateIncident->SetHint(QStringLiteral("Create incident and copy current incident info to it"));
    actFoto = actIncidents->Add(QStringLiteral("actFoto"), QStringLiteral("Register FOTO Patient"));
    actFoto->SetHint(QStringLiteral("Register patient to FOTO website"));
    // "Selected" means flagged: the action works on FIncidentSelection, not on the row under the
    // cursor.
    actDeleteIncidents =
        actIncidents->Add(QStringLiteral("actDeleteIncidents"), QStringLiteral("Delete selected incident(s)"));
    // The actions wrap onto further rows in a narrow window.
    auto *toolbar = new TKalmoraFlowLayout;
    for (TCustomAction *a : actIncidents->List()) {
        auto *b = new QToolButton(tshIncidentList);
        b->setDefaultAction(a);
        toolbar->addWidget(b);
    }
    AListPage->addLayout(toolbar);
}

void TKalmoraClientDetailModuleForm::BuildIncidentsGrid(QHBoxLayout *AListRow)
{
    using namespace KalmoraClientDetailModuleIncidents;
    grdIncidents = new TKDBGrid(tshIncidentList);
    grdIncidents->setObjectName(QStringLiteral("grdIncidents"));
    grdIncidents->SetOptions({kgoMultiSelect, kgoSelectRow});
    grdIncidents->AutoAppendAtEof = false;
    grdIncidents->setMinimumWidth(260);
    grdIncidents->setMaximumWidth(360);
    AListRow->addWidget(grdIncidents, 1);
    // With no resources yet the columns start with an empty image list; LoadIncidents hands them
    // the images again.
    const QList<QImage> toolImages = KalmoraGlobalResources ? KalmoraGlobalResources->imgToolBars : QList<QImage>();
    // The order of the AddColumn calls makes the flag column 0, the description column 1 and the
    // active mark column 2. The click and formatting handlers below test for these numbers.
    colIncidentFlag = grdIncidents->AddColumn<TKDBImageColumn>();
    colIncidentFlag->setObjectName(QStringLiteral("colIncidentFlag"));
    // Bound to ID just to have a field; the handlers replace both the image index and the cell
    // text, so the number itself is not shown.
    colIncidentFlag->SetFieldName(QStringLiteral("ID"));
    colIncidentFlag->SetImages(toolImages);
    colIncidentFlag->SetWidth(24);
    colIncidentFlag->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &,
                                          int &AIndex, bool &) { AIndex = IncidentFlagImage(ARow); };
    colIncidentDescription = grdIncidents->AddColumn<TKDBTextColumn>();
    colIncidentDescription->setObjectName(QStringLiteral("colIncidentDescription"));
    colIncidentDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    colIncidentDescription->SetWidth(260);
    // The description takes what the two marks leave, so the active mark
    // stays in sight however narrow the list.
    colIncidentDescription->SetOptions(colIncidentDescription->Options() + kcoAutoSize);
    colIncidentActive = grdIncidents->AddColumn<TKDBImageColumn>();
    colIncidentActive->setObjectName(QStringLiteral("colIncidentActive"));
    colIncidentActive->SetFieldName(QStringLiteral("ID"));
    colIncidentActive->SetImages(toolImages);
    colIncidentActive->SetWidth(24);
    colIncidentActive->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &,
                                            int &AIndex, bool &) { AIndex = IncidentActiveImage(ARow); };
    // An image column draws the picture its cell text names: the row's flag and
    // active mark, not the incident's ID.
    colIncidentFlag->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &,
                                               TKCellState) { AText = QString::number(IncidentFlagImage(ARow)); };
    colIncidentActive->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &,
                                                 TKCellState) { AText = QString::number(IncidentActiveImage(ARow)); };
    // The test goes by the row being painted, not the current one, so each line takes its colour
    // from its own DISCHARGE_DATE. Column 1 alone is greyed, leaving the two marks as they are.
    grdIncidents->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &, TColor &AColor, QFont &,
                                            TKCellState) {
        // A discharged incident is shown in grey.
        if (ACol == 1 && !grdIncidents->FieldByName(QStringLiteral("DISCHARGE_DATE"), ARow).isEmpty())
            AColor = clBtnShadow;
    };
    // A click in column 2 makes the row's incident the active one, and a click in column 0 turns
    // its flag over. A negative row is no incident, and clicks are ignored while the tab is moving
    // things itself.
    grdIncidents->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ARow < 0 || IsUpdating())
            return;
        if (ACol == 2) {
            ActivateIncident(ARow);
        } else if (ACol == 0 && !grdIncidents->MultiSelecting()) {
            const QString id = grdIncidents->FieldByName(QStringLiteral("ID"), ARow);
            if (id.isEmpty())
                return;
            // The last argument is the new state: an ID not found in the selection has index -1,
            // so it becomes flagged, and one that is found becomes unflagged.
            SetIDFlag(FIncidentSelection.get(), id, FIncidentSelection->IndexOf(id) < 0);
            grdIncidents->update();
        }
    };
    // The grid's multi-selection is tied to the same FIncidentSelection that the flag column draws
    // and the toolbar actions use.
    BindSelectionToIDFlags(grdIncidents, FIncidentSelection.get(), [this] { grdIncidents->update(); });
    // The row being left is checked before the move, while it is still the dataset's current one.
    // When the tab moves the grid itself no check is made.
    grdIncidents->OnBeforeChangeRow = [this](QObject *, int, int &, bool &AAllow) {
        if (!IsUpdating())
            AAllow = ValidateIncident();
    };
    // The dataset already stands on the new row here, so its fields give the incident and the
    // office that SelectIncident needs. An empty dataset has no row to read and is passed over.
    grdIncidents->OnAfterChangeRow = [this](QObject *, int) {
        if (IsUpdating())
            return;
        TDataSet *ds = dsIncidents->DataSet();
        if (ds && !ds->IsEmpty())
            SelectIncident(ds->FieldByName(QStringLiteral("ID"))->AsInteger(),
                           ds->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger());
    };
}

void TKalmoraClientDetailModuleForm::BuildIncidentActions()
{
    using namespace KalmoraClientDetailModuleIncidents;
    // Handlers that read fields of the current incident put this test first, so that no field is
    // asked of an absent or empty dataset.
    const auto validCurrent = [this]() {
        TDataSet *ds = dsIncidents->DataSet();
        return ds && !ds->IsEmpty();
    };
    // Three conditions: a saved client, the edit right for this screen at the current location,
    // and the separate right to make incidents.
    actNewIncident->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetClientID() >= 1 && Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, Context("LocationID"))
                      && Granted(NewIncidentRight, KALMORA_PERMISSION_ACCESS, -1));
    };
    actNewIncident->OnExecute = [this](TCustomAction *) { NewIncident(); };
    // Makes the update handler for one of the four flag actions. The handler keeps a reference to
    // AAction, so it may be given only objects that outlive it, such as the KalmoraScreenActions
    // entries below.
    const auto flagUpdate = [this, validCurrent](const TKalmoraScreenAction &AAction) {
        return [this, validCurrent, &AAction](TCustomAction *A) {
            A->SetEnabled(GetClientID() > 0 && validCurrent() && Offers(AAction));
        };
    };
    actSelectIncident->OnUpdate = flagUpdate(KalmoraScreenActions::ClientFlagIncident);
    actDeselectIncident->OnUpdate = flagUpdate(KalmoraScreenActions::ClientUnflagIncident);
    actSelectAllIncidents->OnUpdate = flagUpdate(KalmoraScreenActions::ClientFlagAllIncidents);
    actDeselectAllIncidents->OnUpdate = flagUpdate(KalmoraScreenActions::ClientUnflagAllIncidents);
    // Flags or unflags the current row. Typed details are put into the row first, and the grid is
    // repainted because the flag lives in FIncidentSelection and not in the dataset.
    const auto flagCurrent = [this](bool AFlag) {
        dsIncident->ApplyChanges();
        TDataSet *ds = dsIncidents->DataSet();
        if (!ds || ds->IsEmpty())
            return;
        SetIDFlag(FIncidentSelection.get(), ds->FieldByName(QStringLiteral("ID"))->AsString(), AFlag);
        grdIncidents->update();
    };
    actSelectIncident->OnExecute = [flagCurrent](TCustomAction *) { flagCurrent(true); };
    actDeselectIncident->OnExecute = [flagCurrent](TCustomAction *) { flagCurrent(false); };
    actSelectAllIncidents->OnExecute = [this](TCustomAction *) {
        dsIncident->ApplyChanges();
        // Starts from an empty selection, so that each ID is added once whatever was flagged
        // before.
        FIncidentSelection->Clear();
        if (TDataSet *ds = dsIncidents->DataSet()) {
            // The walk moves the dataset that the grid and the details share. The record number is
            // kept and put back, or the tab would be left on the last incident.
            const int keep = ds->RecNo();
            for (ds->First(); !ds->Eof(); ds->Next())
                if (!ds->FieldByName(QStringLiteral("ID"))->IsNull())
                    FIncidentSelection->Add(ds->FieldByName(QStringLiteral("ID"))->AsString());
            ds->SetRecNo(keep);
        }
        grdIncidents->update();
    };
    actDeselectAllIncidents->OnExecute = [this](TCustomAction *) {
        dsIncident->ApplyChanges();
        FIncidentSelection->Clear();
        grdIncidents->update();
    };
    // Asks for the same conditions as a new incident, plus a current incident to copy and the copy
    // right in place of the one for new incidents.
    actCopyCreateIncident->OnUpdate = [this, validCurrent](TCustomAction *A) {
        A->SetEnabled(validCurrent() && GetClientID() >= 1
                      && Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, Context("LocationID"))
                      && Granted(CopyIncidentRight, KALMORA_PERMISSION_ACCESS, -1));
    };
    actCopyCreateIncident->OnExecute = [this](TCustomAction *) { CopyCreateIncident(); };
    // Needs a flagged incident and a list of two rows or more: with one incident the action stays
    // off even when that incident is flagged.
    actDeleteIncidents->OnUpdate = [this](TCustomAction *A) {
        TDataSet *ds = dsIncidents->DataSet();
        A->SetEnabled(GetClientID() >= 1 && FIncidentSelection->Count() > 0 && ds && ds->RecordCount() >= 2
                      && Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, Context("LocationID"))
                      && Granted(DeleteIncidentRight, KALMORA_PERMISSION_ACCESS, -1));
    };
    actDeleteIncidents->OnExecute = [this](TCustomAction *) { DeleteIncidents(); };
    // The order of the tests matters: validCurrent shows that the dataset exists and has a row
    // before the last one reads its service location. The right is asked for at that location, not
    // at the screen's LocationID.
    actFoto->OnUpdate = [this, validCurrent](TCustomAction *A) {
        A->SetEnabled(validCurrent() && GetClientID() > 0
                      && Granted(KalmoraActionRights::OutcomeSurvey, KALMORA_PERMISSION_ACCESS,
                                 dsIncidents->DataSet()->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger()));
    };
    actFoto->OnExecute = [this](TCustomAction *) { RegisterFotoPatient(); };
}

void TKalmoraClientDetailModuleForm::BuildIncidentTabPublicActions()
{
    using namespace KalmoraClientDetailModuleIncidents;
    // The screen's public actions of the incident tab (made in the toolbar's order by BuildPublicActions).
    actNewProgressNote->OnUpdate = [this](TCustomAction *A) {
        // Off while the user has no settings, unlike the other screens' checks.
        A->SetEnabled((GetClientID() > 0 || IsModified()) && UserSettings() && !ChargesAndNotesExclusive()
                      && Offers(KalmoraScreenActions::ClientNewProgressNote));
    };
    actNewProgressNote->OnExecute = [this](TCustomAction *) { NewProgressNote(); };
    actSearchAppointment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetClientID() > 0 && Offers(KalmoraScreenActions::ClientSearchAppointments));
    };
    // Changes are applied before the search opens. It starts from the client and the current
    // location.
    actSearchAppointment->OnExecute = [this](TCustomAction *) {
        ApplyChanges();
        FindAppointment(GetClientID(), Context("LocationID"), -1, -1, -1, false);
    };
    actDischargeClient->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetClientID() > 0 && Offers(KalmoraScreenActions::ClientDischarge));
    };
    actDischargeClient->OnExecute = [this](TCustomAction *) {
        // The discharge acts on the incident held in the context. The module is updated afterwards
        // only when the Incidents tab is the one showing.
        DischargeIncident(GetClientID(), GetIncidentID());
        if (pgcDetails->ActivePage() == tshIncidents && Module())
            Module()->Update();
    };

    // The selector: leaving the incident needs its required fields.
    cbxIncidents->OnAcceptListItem = [this](QObject *, int, bool &AAccept) { AAccept = ValidateIncident(); };
    // Code that moves the selector does so inside BeginUpdate and EndUpdate, so that it doesn't
    // come back here. A choice by the user goes on to ChooseIncident, which refuses -1 and puts
    // the old line back if the change can't go through.
    cbxIncidents->OnChange = [this](QObject *) {
        if (!IsUpdating())
            ChooseIncident(cbxIncidents->ItemIndex());
    };
}

void TKalmoraClientDetailModuleForm::BuildIncidentDetails(QWidget *AParent)
{
    using namespace KalmoraClientDetailModuleIncidents;
    // Two columns of groups, side by side while they fit beside the list and
    // one under the other when not, so the tab never scrolls sideways.
    auto *columns = new TKalmoraFlowLayout(AParent, 12);
    columns->SetFillRows(true);
    columns->setContentsMargins(4, 0, 4, 0);
    // One struct goes by reference through all the group builders, so each carries on in the row
    // where the last one stopped.
    TDetailColumns R{AParent, columns, dsIncident};
    R.Next("pnlIncidentDetailsLeft");
    BuildIncidentDetailsGroup(R);
    BuildPhysicianDetailsGroup(R);
    BuildReferralDetailsGroup(R);
    // The row after the last one takes the spare height. This has to happen before the next call
    // of Next, which replaces Grid and sets Row back to 0.
    R.Grid->setRowStretch(R.Row, 1);
    R.Next("pnlIncidentDetailsRight");
    BuildBillingDetailsGroup(R);
    BuildAdministrativeDetailsGroups(R);
    R.Grid->setRowStretch(R.Row, 1);

    // Comes last because the rules connect controls from different groups, such as the physician
    // box with the referral's check boxes.
    HookIncidentDetailRules();
}

void TKalmoraClientDetailModuleForm::BuildIncidentDetailsGroup(KalmoraClientDetailModuleIncidents::TDetailColumns &R)
{
    R.Group("Incident Details");
    // Bound like the others but hidden below. It still has a use in the layout:
    // BuildReferralDetailsGroup takes its size hint to limit the height of the referral date, so
    // this group must be built first.
    edtIncidentNumber = R.Bound<TKTextEdit>("edtIncidentNumber", "INCIDENT_NUMBER");
    edtIncidentNumber->hide(); // the practice numbers incidents itself
    // The suggestions for this box and the web description are one list, fetched in LoadIncidents.
    R.Add(QStringLiteral(" Description"),
        cbxIncidentDescription = R.Bound<TKComboBox>("cbxIncidentDescription", "DESCRIPTION"));
    cbxIncidentDescription->SetStyle(kbsText);
    R.Add(QStringLiteral(" Web Description"),
        cbxWebDescription = R.Bound<TKComboBox>("cbxWebDescription", "WEB_DESCRIPTION"));
    cbxWebDescription->SetStyle(kbsText);
    R.Add(QStringLiteral(" Primary Provider"),
        cbxPrimaryProvider = R.Bound<TKComboBox>("cbxPrimaryProvider", "PRIMARY_PROVIDERID"));
    R.Add(QStringLiteral(" Provider Type"), cbxProviderType = R.Bound<TKComboBox>("cbxProviderType", "PROVIDERTYPE_ID"));
    R.Add(QStringLiteral(" Cause of Injury"),
        cbxCauseOfInjury = R.Bound<TKComboBox>("cbxCauseOfInjury", "CAUSE_OF_LOST"));
    // The field holds the letter after the "=": Work Related is stored as W, for example.
    cbxCauseOfInjury->SetItems(QStringList{QStringLiteral("Auto=A"), QStringLiteral("Work Related=W"),
                                           QStringLiteral("Other=X")});
    // Has no lookup of its own: FillIncidentLookups copies the lines of cbxRegion into it.
    R.Add(QStringLiteral(" Place of Injury"),
        cbxPlaceOfInjury = R.Bound<TKComboBox>("cbxPlaceOfInjury", "PLACE_OF_INJURY"));
    // Its list depends on the incident shown, so it is not among FIncidentLookups;
    // HookIncidentBoxRules fetches it when the box drops down.
    R.Add(QStringLiteral(" Previous Incident"),
        cbxPreviousIncident = R.Bound<TKComboBox>("cbxPreviousIncident", "PREVIOUS_INCIDENTID"));
}

// The incident physician with its New and Edit buttons and the same-as-family-physician box.
void TKalmoraClientDetailModuleForm::BuildPhysicianDetailsGroup(KalmoraClientDetailModuleIncidents::TDetailColumns &R)
{
    R.Group("Physician Details");
    R.Add(QStringLiteral(" Incident Physician"),
        cbxIncidentDoctor = R.Bound<TKComboBox>("cbxIncidentDoctor", "INCIDENT_DOCTORID"));
    cbxIncidentDoctor->SetDropdownWidth(400);
    // These three labels are not bound to fields. ShowDoctorLabels fills them from the physician's
    // ID, and has to be called again whenever that ID changes.
    R.Wide(lblIncidentDoctorPhone = R.Label("lblIncidentDoctorPhone"));
    R.Wide(lblIncidentDoctorFax = R.Label("lblIncidentDoctorFax"));
    R.Wide(lblIncidentDoctorCredentials = R.Label("lblIncidentDoctorCredentials"));
    actIncidentDoctor = new TCustomActionList(this);
    actAddIncidentDoctor = actIncidentDoctor->Add(QStringLiteral("actAddIncidentDoctor"), QStringLiteral("New"));
    actAddIncidentDoctor->SetHint(QStringLiteral("New incident doctor"));
    actEditIncidentDoctor = actIncidentDoctor->Add(QStringLiteral("actEditIncidentDoctor"), QStringLiteral("Edit"));
    actEditIncidentDoctor->SetHint(QStringLiteral("Edit incident doctor"));
    auto *doctorBar = new QHBoxLayout;
    // Each button takes its caption, hint and enabled state from its action, so the update
    // handlers need to deal with the actions alone.
    for (TCustomAction *a : actIncidentDoctor->List()) {
        auto *b = new QToolButton(R.Column);
        b->setDefaultAction(a);
        doctorBar->addWidget(b);
    }
    chkSameAsFamilyDoctor = R.Check("chkSameAsFamilyDoctor", "SAME_AS_FAMILYDOCTOR", "Same as Family Physician");
    doctorBar->addWidget(chkSameAsFamilyDoctor);
    // Add and Wide accept a widget, and this is a layout, so it is placed by hand; Row is advanced
    // here to keep the next entry from landing on top of it.
    R.Grid->addLayout(doctorBar, R.Row++, 1);
}

void TKalmoraClientDetailModuleForm::BuildReferralDetailsGroup(KalmoraClientDetailModuleIncidents::TDetailColumns &R)
{
    R.Group("Referral Details");
    // The text in this box is shown shortened: RefreshIncidentDetails puts just the name part of
    // REFERRAL_SOURCE into it.
    R.Add(QStringLiteral(" Referral Source"),
        edtReferralSource = R.Bound<TKButtonEdit>("edtReferralSource", "REFERRAL_SOURCE"));
    R.Wide(lblReferralPhone = R.Label("lblReferralPhone"));
    R.Wide(lblReferralFax = R.Label("lblReferralFax"));
    R.Wide(lblReferralCompany = R.Label("lblReferralCompany"));
    R.Add(QStringLiteral(" Referral Date"), edtReferralDate = R.Bound<TKCalendarEdit>("edtReferralDate", "REFERRAL_DATE"));
    // Keeps the calendar box as low as an ordinary text box. The measure is the hidden incident
    // number, which the first group made.
    edtReferralDate->setMaximumHeight(edtIncidentNumber->sizeHint().height());
    // Both boxes can be ticked together only as long as the two physicians are the same one;
    // ReferralSameAs and ChooseReferralSource untick the one that no longer fits.
    R.Wide(chkReferralSameAsDoctor = R.Check("chkReferralSameAsDoctor", "REFERRAL_SAME_AS_DOCTOR",
                                         "Same as Family Physician"));
    R.Wide(chkReferralSameAsIncidentDoctor = R.Check("chkReferralSameAsIncidentDoctor",
                                                 "REFERRAL_SAME_AS_INCIDENTDOCTOR", "Same as Incident Physician"));
}

void TKalmoraClientDetailModuleForm::BuildBillingDetailsGroup(KalmoraClientDetailModuleIncidents::TDetailColumns &R)
{
    R.Group("Billing Details");
    R.Add(QStringLiteral(" Usual Fee Code"), cbxUsualFee = R.Bound<TKComboBox>("cbxUsualFee", "FEE_ID"));
    cbxUsualFee->SetDropdownCount(20);
    cbxUsualFee->SetDropdownWidth(420);
    // Negative prices are refused at the box.
    R.Add(QStringLiteral(" Usual Fee Price"), edtUsualFeePrice = R.Bound<TKNumericEdit>("edtUsualFeePrice", "FEE_PRICE"));
    edtUsualFeePrice->SetAllowNegative(false);
    R.Add(QStringLiteral(" Billing Provider"),
        cbxBillingProvider = R.Bound<TKComboBox>("cbxBillingProvider", "BILLING_PROVIDERID"));
    R.Add(QStringLiteral(" Usual Duration"), edtUsualDuration = R.Bound<TKNumericEdit>("edtUsualDuration", "DURATION"));
    edtUsualDuration->SetAllowNegative(false);
    // The duration is a whole number: no decimals and, by the line above, no minus sign.
    edtUsualDuration->SetPrecision(0);
    R.Add(QStringLiteral(" Collection Rep"), cbxCollectionRep = R.Bound<TKComboBox>("cbxCollectionRep", "COLLECTIONREP_ID"));
    R.Add(QStringLiteral(" Collection Status"),
        cbxCollectionStatus = R.Bound<TKComboBox>("cbxCollectionStatus", "COLLECTIONSTATUS_ID"));
}

// The administrative and location groups.
void TKalmoraClientDetailModuleForm::BuildAdministrativeDetailsGroups(KalmoraClientDetailModuleIncidents::TDetailColumns &R)
{
    R.Group("Administrative Details");
    R.Add(QStringLiteral(" Division"), cbxDivision = R.Bound<TKComboBox>("cbxDivision", "DIVISION_ID"));
    R.Add(QStringLiteral(" Appointment Color"),
        cbxAppointmentColor = R.Bound<TKComboBox>("cbxAppointmentColor", "APPOINTMENTCOLOR_ID"));

    R.Group("Location Details");
    // This box is locked when the division prescribes a location; see DivisionChanged and
    // RefreshIncidentDetails.
    R.Add(QStringLiteral(" Billing Location"),
        cbxBillingLocation = R.Bound<TKComboBox>("cbxBillingLocation", "BILLINGLOCATION_ID"));
    R.Add(QStringLiteral(" Service Location"),
        cbxServiceLocation = R.Bound<TKComboBox>("cbxServiceLocation", "SERVICELOCATION_ID"));
    R.Add(QStringLiteral(" Treatment Location"),
        cbxTreatmentLocation = R.Bound<TKComboBox>("cbxTreatmentLocation", "TREATMENTLOCATION_ID"));
    for (TKComboBox *c : {cbxBillingLocation, cbxServiceLocation, cbxTreatmentLocation})
        c->SetDropdownWidth(400);
    R.Wide(chkAtHome = R.Check("chkAtHome", "AT_HOME", "At home"));
    R.Wide(chkShowClientResponsible =
             R.Check("chkShowClientResponsible", "SHOW_CLIENTRESPONSIBLE", "Always show client responsible"));
    R.Wide(chkDoNotProduceStatement =
             R.Check("chkDoNotProduceStatement", "DO_NOT_PRODUCE_STATEMENT", "Do not produce statement"));
    // A choice of three rather than a check box: N invoices as normal, Y does not invoice and A
    // invoices automatically. Code that treats the field as yes or no would lose A. The box has no
    // caption beside it, as its lines speak for themselves.
    R.Wide(cbxDoNotInvoice = R.Bound<TKComboBox>("cbxDoNotInvoice", "DO_NOT_INVOICE"));
    cbxDoNotInvoice->SetItems(QStringList{QStringLiteral("Invoice as normal=N"), QStringLiteral("Don't invoice=Y"),
                                          QStringLiteral("Auto invoice=A")});
    R.Wide(chkChargeInterest = R.Check("chkChargeInterest", "CHARGE_INTEREST", "Charge Interest"));
}

// Rules that tie the details together.
void TKalmoraClientDetailModuleForm::HookIncidentDetailRules()
{
    using namespace KalmoraClientDetailModuleIncidents;
    // Each refresh of the source sets the labels, locks and colour again, which the bound controls
    // can't do by themselves.
    dsIncident->OnRefresh = [this](QObject *) { RefreshIncidentDetails(); };
    // Runs for edits in any control bound to dsIncident, on the details as well as on the other
    // incident pages that share the source. Changes made while the tab updates itself are left
    // out.
    dsIncident->OnChange = [this](QObject *) {
        if (IsUpdating())
            return;
        // Edits go straight into the row so that the grid and the selector follow.
        const QVariant discharge = dsIncident->ValueByName(QStringLiteral("DISCHARGE_DATE"));
        TField *dischargeField = dsIncident->FieldByName(QStringLiteral("DISCHARGE_DATE"));
        // The old date has to be read before ApplyChanges. Until then the source holds the typed
        // value and the field the stored one; afterwards both are the same and a discharge could
        // not be noticed.
        const QVariant before = dischargeField ? dischargeField->Value() : QVariant();
        dsIncident->ApplyChanges();
        // The dates are compared as text. Setting, changing or clearing the date all count as a
        // difference.
        if (dischargeField && VarToStr(before) != VarToStr(discharge))
            FClientDischarged = true;
        // Without a saved client there is no incident to store, so the mark is taken away instead
        // of being set.
        if (GetClientID() <= 0)
            ForgetChange(ClientIncident);
        else
            MarkChanged(ClientIncident);
    };
    HookPhysicianAndReferralRules();
    HookIncidentBoxRules();
}

// The physicians' boxes and the referral, which only its dialog and the copies fill.
void TKalmoraClientDetailModuleForm::HookPhysicianAndReferralRules()
{
    // Only ticking the box acts: the family physician's value is copied, even if it is empty.
    // Unticking leaves the incident physician as it is.
    chkSameAsFamilyDoctor->OnClick = [this](QObject *) {
        if (IsUpdating() || !chkSameAsFamilyDoctor->Checked())
            return;
        cbxIncidentDoctor->ChangeValue(cbxFamilyDoctor->AsValue());
    };
    cbxIncidentDoctor->OnChange = [this](QObject *) {
        if (!IsUpdating())
            IncidentDoctorChanged();
    };
    // This box and the next call the same method; true stands for the family physician and false
    // for the incident physician. Unticking either leaves the referral in place.
    chkReferralSameAsDoctor->OnClick = [this](QObject *) {
        if (!IsUpdating() && chkReferralSameAsDoctor->Checked())
            ReferralSameAs(true);
    };
    chkReferralSameAsIncidentDoctor->OnClick = [this](QObject *) {
        if (!IsUpdating() && chkReferralSameAsIncidentDoctor->Checked())
            ReferralSameAs(false);
    };
    edtReferralSource->OnButtonClick = [this](QObject *) { ChooseReferralSource(); };
    // Typed characters are swallowed, because a name typed by hand would have no REFERRALSOURCE_ID
    // to go with it.
    edtReferralSource->OnKeyPress = [](QObject *, QChar &AKey) {
        // Only the dialog and the copies fill the referral.
        AKey = QChar();
    };
    // Backspace or Delete removes the whole referral at once, not one character. Escape is
    // swallowed. Other keys pass, so the user can still leave the box.
    edtReferralSource->OnKeyDown = [this](QObject *, int &AKey, Qt::KeyboardModifiers) {
        if (AKey == Qt::Key_Backspace || AKey == Qt::Key_Delete) {
            AKey = 0;
            ClearReferralSource();
        } else if (AKey == Qt::Key_Escape) {
            AKey = 0;
        }
    };
}

// Division, fee, colour, location and previous incident, and the incident doctor's actions.
void TKalmoraClientDetailModuleForm::HookIncidentBoxRules()
{
    using namespace KalmoraClientDetailModuleIncidents;
    // Makes a fetch function for a plain lookup. It keeps its own copies of the name and the
    // arguments, since it is called long after this method has returned.
    const auto lookup = [this](const QString &AFunc, const QVariantList &AArgs = {}) {
        return [this, AFunc, AArgs] { return VarToLines(CallFunc(Lookup, AFunc, AArgs)); };
    };
    // Each list is fetched with the incidents (FillIncidentLookups) and again whenever it opens.
    FIncidentLookups = {
        {cbxPrimaryProvider, [this] {
             // The user is asked for on each fetch and not when the table is built, so a login
             // after the form was made still counts. With nobody logged in, -1 is sent.
             return VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {LoginUser() ? LoginUser()->ID() : -1}));
         }},
        {cbxProviderType, lookup(QStringLiteral("ProviderTypes"))},
        {cbxIncidentDoctor, lookup(QStringLiteral("Doctors"))},
        {cbxDivision, lookup(QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1})},
        {cbxBillingLocation, lookup(QStringLiteral("UserLocations_CodeName"), {-1})},
        {cbxServiceLocation, lookup(QStringLiteral("UserLocations_CodeName"), {TKalmoraClientDetailModule::ID()})},
        {cbxTreatmentLocation, lookup(QStringLiteral("TreatmentLocations"))},
        {cbxAppointmentColor, [this] { return FetchAppointmentColors(); }},
        {cbxCollectionRep, lookup(QStringLiteral("Providers"), {-1})},
        {cbxCollectionStatus, lookup(QStringLiteral("Description"), {QStringLiteral("COLLECTION_STATUS"), -1})},
        {cbxUsualFee, [this] { return VarToLines(LookUpFees(-1, true)); }},
        {cbxBillingProvider, lookup(QStringLiteral("BillableProviders"))},
    };
    // The same function serves the first fill and each later opening, so a box can't show one list
    // at first and another when it is opened.
    for (const auto &[box, fetch] : FIncidentLookups)
        FetchOnOpen(box, fetch);
    cbxDivision->OnChange = [this](QObject *) {
        if (!IsUpdating())
            DivisionChanged();
    };
    // Has no IsUpdating test, unlike its neighbours, so the web switch follows the fee also when
    // code changes the box.
    cbxUsualFee->OnChange = [this](QObject *) { UsualFeeChanged(); };
    cbxAppointmentColor->OnChange = [this](QObject *) {
        if (!IsUpdating())
            AppointmentColorChanged();
    };
    // ValidateIncident points its hint at this box when it has no location. Choosing one hides the
    // message on show.
    cbxServiceLocation->OnChange = [this](QObject *) {
        if (!IsUpdating() && KalmoraGlobalResources)
            KalmoraGlobalResources->HideMessage();
    };
    // The current incident's ID goes along as the third argument, where the selector sends -1, so
    // the list is fetched anew for each incident. RefreshIncidentDetails calls this handler
    // directly as well.
    cbxPreviousIncident->OnDropdown = [this](QObject *) {
        TDataSet *ds = dsIncidents->DataSet();
        if (!ds || ds->IsEmpty())
            return;
        cbxPreviousIncident->SetItems(ClientIncidentsLocal::StripGreyMarkers(VarToLines(
            CallFunc(ClientIncidentsLocal::Lookup, QStringLiteral("ClientIncidents"),
                     {GetClientID(), -1, ds->FieldByName(QStringLiteral("ID"))->AsInteger(),
                      ClientIncidentsLocal::ShortDateFormat()}))));
    };

    actAddIncidentDoctor->OnUpdate = [this](TCustomAction *A) {
        // The new doctor becomes the incident's: without an incident it would be nobody's.
        A->SetEnabled(HasIncidentRow() && Granted(DoctorModule, KALMORA_PERMISSION_ADD, -1));
    };
    actAddIncidentDoctor->OnExecute = [this](TCustomAction *) { AddIncidentDoctor(); };
    // An empty box offers nobody to edit. The handler below also insists on an ID above 0 before
    // it opens the record.
    actEditIncidentDoctor->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!cbxIncidentDoctor->AsValue().isEmpty() && Granted(DoctorModule, KALMORA_PERMISSION_EDIT, -1));
    };
    actEditIncidentDoctor->OnExecute = [this](TCustomAction *) {
        if (cbxIncidentDoctor->AsInteger() > 0)
            OpenDoctor(cbxIncidentDoctor->AsInteger());
    };
}

// Page 8 looks into slot 6, matching the table filled in BuildIncidentSelector. Page 1 and numbers
// outside 2 to 10 give null, and so does a call before the buttons exist, so callers test the
// result.
QPushButton *TKalmoraClientDetailModuleForm::IncidentPageButton(int APage) const
{
    return APage >= 2 && APage <= 10 ? FIncidentPageButtons.value(APage - 2) : nullptr;
}

// ---- loading ------------------------------------------------------------------------

int TKalmoraClientDetailModuleForm::LastIncidentID() const
{
    // The active incident is kept in the client's own row, not in the incident rows. No client
    // row, no such field or a null value all give -1, which matches no incident.
    TDataSet *client = DataSetByName(ClientIncidentsLocal::ClientDetailName);
    if (!client || client->IsEmpty())
        return -1;
    TField *f = client->FindField(QStringLiteral("LAST_INCIDENTID"));
    return f && !f->IsNull() ? f->AsInteger() : -1;
}

// Fetches the lists that don't depend on the incident shown. LoadIncidents runs it after its query
// has succeeded and before the rows are attached, so that the stored IDs find their captions.
void TKalmoraClientDetailModuleForm::FillIncidentLookups()
{
    for (const auto &[box, fetch] : FIncidentLookups)
        box->SetItems(fetch());
    // Copies the region list as it stands, so cbxRegion has to be filled before this runs.
    cbxPlaceOfInjury->SetItems(*cbxRegion->Items());
    FillDischargeLookups();
    // A practice that takes no intakes is not offered the page.
    if (QPushButton *b = IncidentPageButton(8))
        b->setVisible(GlobalSettings() && GlobalSettings()->ShowClientIntake());
}

// Opens the client's incidents and connects them to the grid, the details and the selector.
// Nothing reacts to the moves until the inner block ends; then the details are refreshed once and
// the page asked for is shown.
void TKalmoraClientDetailModuleForm::LoadIncidents()
{
    using namespace KalmoraClientDetailModuleIncidents;
    FIncidentSelection->Clear();
    ShowDoctorLabels(-1, lblIncidentDoctorPhone, lblIncidentDoctorFax, lblIncidentDoctorCredentials);
    ShowReferralLabels(-1);
    {
        // The guard releases the update lock on each of the returns in this block, as well as at
        // its normal end. Those returns leave the whole method, so the refresh below it runs only
        // after a full load.
        BeginUpdate();
        TFinally done{[this] { EndUpdate(); }};
        if (!Module())
            return;
        cbxIncidents->ClearValue();
        // No saved client: grid, source and selector are emptied and the details locked, so
        // nothing of the previous client stays in view.
        if (GetClientID() <= 0) {
            grdIncidents->SetDataSource(nullptr);
            AddDataSource(ClientIncident, dsIncident, nullptr, false);
            cbxIncidents->Clear();
            dsIncident->Clear();
            LockIncidentDetails();
            return;
        }
        const QStringList descriptions = VarToLines(CallFunc(Lookup, QStringLiteral("IncidentDescriptions")));
        cbxIncidentDescription->SetItems(descriptions);
        cbxWebDescription->SetItems(descriptions);
        TDataSet *incidents =
            OpenQuery(Contact, QStringLiteral("INCIDENT"), {QStringLiteral("ClientID")}, {GetClientID()});
        // If the query fails, the datasets and the grid keep what they had; the selector has
        // already been cleared.
        if (!incidents)
            return;
        FillIncidentLookups();
        // The images may not have been there when the columns were built, so they are set again
        // now.
        if (KalmoraGlobalResources) {
            colIncidentFlag->SetImages(KalmoraGlobalResources->imgToolBars);
            colIncidentActive->SetImages(KalmoraGlobalResources->imgToolBars);
        }
        // The grid lets go of the previous dataset before AddDataSource puts the new one in its
        // place.
        grdIncidents->SetDataSource(nullptr);
        // The grid's source and the details' source share the dataset; the
        // form owns it through the details. No defaults in the details: a
        // new incident takes the practice's when it is made (NewIncident).
        AddDataSource(ClientIncident, dsIncident, incidents, false);
        dsIncidents->SetDataSet(incidents);
        grdIncidents->SetDataSource(dsIncidents);
        // No defaults in the details: a client without an incident shows
        // empty, locked details, never a "New Incident" that is none.
        LoadIncidentSelector(false);
    }
    // LoadIncidentSelector was told not to refresh, because the update lock was still on. It is
    // done here, after the lock is released.
    RefreshIncidentDetails();
    // No page asked for (0 or less): the page shown stays.
    const int page = Context("SubActivePage");
    if (page >= 1 && page <= 10)
        ShowIncidentPage(page);
}

// Rebuilds the selector's list and decides which incident is current: the one in the context, else
// the client's active one, else the first in the list. The result goes into the context and moves
// the shared dataset. ARefreshDetails also brings the details, the notes and the key information
// up to date.
void TKalmoraClientDetailModuleForm::LoadIncidentSelector(bool ARefreshDetails)
{
    using namespace KalmoraClientDetailModuleIncidents;
    int id = GetIncidentID();
    if (id <= 0)
        id = LastIncidentID();
    cbxIncidents->SetItems(StripGreyMarkers(
        VarToLines(CallFunc(Lookup, QStringLiteral("ClientIncidents"), {GetClientID(), -1, -1, ShortDateFormat()}))));
    int index = -1;
    // With lines ending in "=12" and "=17" and an id of 17, index becomes 1. The test for an id
    // above 0 keeps a line without a usable value from matching a client who has no current
    // incident.
    for (int i = 0; i < cbxIncidents->Items()->Count(); ++i)
        if (KalmoraLineValue(cbxIncidents->Items()->Strings(i)) == id && id > 0)
            index = i;
    // The wanted incident is not in the list, perhaps deleted meanwhile, so the first line is
    // taken and id changes to match. In the example above, an id of 20 ends as index 0 and id 12.
    if (index < 0 && cbxIncidents->Items()->Count() > 0) {
        index = 0;
        id = KalmoraLineValue(cbxIncidents->Items()->Strings(0));
    }
    // An empty list leaves no incident, and the context says so with -1 rather than keeping an old
    // ID.
    if (index < 0)
        id = -1;
    cbxIncidents->SetItemIndex(index);
    SetContext("IncidentID", id);
    TDataSet *ds = dsIncidents->DataSet();
    // Locate moves the dataset, and the grid with it. LocationID changes only when the row is
    // found; otherwise the previous location stays.
    if (ds && !ds->IsEmpty() && id > 0 && ds->Locate(QStringLiteral("ID"), id)) {
        SetContext("LocationID", ds->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger());
        grdIncidents->update();
    }
    dsIncident->SetDataSet(ds);
    if (ARefreshDetails) {
        RefreshIncidentDetails();
        ShowNotes(GetClientID(), QStringLiteral("PT"), id);
        ShowKeyInformation(GetClientID(), id);
    }
}

// Follows a row change in the grid or a new incident. The dataset already stands on the row, so
// there is no Locate; the context, the selector and the details are brought into line with it.
void TKalmoraClientDetailModuleForm::SelectIncident(int AIncidentID, int ALocationID)
{
    {
        // Without the lock, setting the selector's index would start ChooseIncident for a move
        // that has already been made.
        BeginUpdate();
        TFinally done{[this] { EndUpdate(); }};
        SetContext("IncidentID", AIncidentID);
        dsIncident->SetDataSet(dsIncidents->DataSet());
        for (int i = 0; i < cbxIncidents->Items()->Count(); ++i)
            if (KalmoraLineValue(cbxIncidents->Items()->Strings(i)) == AIncidentID)
                cbxIncidents->SetItemIndex(i);
        // With no incident the location of the last one stays in force for the permission checks.
        if (AIncidentID > 0)
            SetContext("LocationID", ALocationID);
    }
    // Runs after the lock is released.
    RefreshIncidentDetails();
}

// Switches to the incident in line AIndex of the selector. It returns false, with the selector
// back on the old line, when the incident being left is not valid or its changes could not be
// sent. On success the dataset, the context, the details and the page shown all move together.
bool TKalmoraClientDetailModuleForm::ChooseIncident(int AIndex)
{
    using namespace KalmoraClientDetailModuleIncidents;
    if (AIndex < 0 || AIndex >= cbxIncidents->Items()->Count())
        return false;
    if (IsUpdating())
        return false;
    const int previous = GetIncidentID();
    // Another incident replaces the one shown only once it is valid and what
    // waits unsaved went.
    bool keep = false;
    // Choosing the incident already shown needs no check and sends nothing, but the steps below
    // still run and read its page again.
    if (KalmoraLineValue(cbxIncidents->Items()->Strings(AIndex)) != previous) {
        keep = !ValidateIncident();
        // Sending needs a module. The typed values are moved into the row first, or SendChanges
        // would not see them.
        if (!keep && Module()) {
            dsIncident->ApplyChanges();
            keep = !SendChanges();
        }
    }
    if (keep) {
        // The selector keeps the incident being left.
        BeginUpdate();
        // The control already shows the line the user picked, so the line of the previous incident
        // is looked up by its ID and set again under the lock.
        for (int i = 0; i < cbxIncidents->Items()->Count(); ++i)
            if (KalmoraLineValue(cbxIncidents->Items()->Strings(i)) == previous)
                cbxIncidents->SetItemIndex(i);
        EndUpdate();
        return false;
    }
    // Flags name rows of the incident being left.
    ClearAllSelections();
    // Setting the index and moving the dataset below would otherwise set off the selector's and
    // the grid's own change handlers.
    BeginUpdate();
    {
        TFinally done{[this] { EndUpdate(); }};
        cbxIncidents->SetItemIndex(AIndex);
        const int id = KalmoraLineValue(cbxIncidents->Items()->Strings(AIndex));
        if (Module()) {
            dsIncident->ApplyChanges();
            ApplyChanges();
            SetContext("IncidentID", id);
        }
        TDataSet *ds = dsIncidents->DataSet();
        // The new row's service location becomes the current one, so rights and defaults follow
        // the incident. When no row is found the location is left as it was.
        if (id > 0 && ds && ds->Locate(QStringLiteral("ID"), id))
            SetContext("LocationID", ds->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger());
        dsIncident->SetDataSet(ds);
    }
    RefreshIncidentDetails();
    // The page still shows the incident being left, so it is loaded again, after the context and
    // the dataset have moved.
    ReloadIncidentPage();
    return true;
}

// Works on the page that is showing and does not change it. On the list page there is nothing to
// load, as the grid shares the dataset.
void TKalmoraClientDetailModuleForm::ReloadIncidentPage()
{
    // The other pages load with their own screens; the list page only
    // takes the focus back.
    if (pgcIncidents->currentWidget() == tshIncidentList && grdIncidents->isVisible())
        grdIncidents->setFocus();
    else if (ShownIncidentPage() >= 2)
        LoadIncidentPage(ShownIncidentPage());
}

// Puts up a page by its number, 1 to 10, and loads it unless it is the list. No right is checked
// here and nothing is sent; IncidentPageButtonClick does both before it calls this.
void TKalmoraClientDetailModuleForm::ShowIncidentPage(int APage)
{
    // Position in the array is the page number less 1. The same array stands in
    // IncidentPageButtonClick, so a page added or moved has to be changed in both, and in the
    // button table.
    QWidget *pages[] = {tshIncidentList, tshStatistics, tshTreatmentPlans, tshBillingRules, tshPolicyClaim,
                        tshDischarge,    tshTasks,      tshIntake,         tshAuthProviders, tshIncidentWeb};
    if (APage < 1 || APage > 10)
        return;
    pgcIncidents->setCurrentWidget(pages[APage - 1]);
    // Checks the shown page's button and unchecks the others. For page 1 no button matches, so all
    // of them end unchecked.
    for (int p = 2; p <= 10; ++p)
        if (QPushButton *b = IncidentPageButton(p))
            b->setChecked(p == APage);
    // The claim page starts without a payor. The reset comes before LoadIncidentPage, so that the
    // load can't pick up the payor of an earlier visit.
    if (APage == 5)
        SetContext("PayorID", -1);
    if (APage == 1 && grdIncidents->isVisible())
        grdIncidents->setFocus();
    if (APage >= 2)
        LoadIncidentPage(APage);
}

// A click on a page button, as opposed to a page put up by the program. It checks the right, sends
// what is unsaved, refreshes the incident list and then opens the page. A step that fails leaves
// the current page showing.
void TKalmoraClientDetailModuleForm::IncidentPageButtonClick(int APage)
{
    QWidget *pages[] = {tshIncidentList, tshStatistics, tshTreatmentPlans, tshBillingRules, tshPolicyClaim,
                        tshDischarge,    tshTasks,      tshIntake,         tshAuthProviders, tshIncidentWeb};
    using namespace KalmoraScreenActions;
    // The right needed for each page, again at the page number less 1. The null at the front means
    // that page 1 needs none.
    static constexpr const TKalmoraScreenAction *shows[] = {nullptr,
                                                            &ClientIncidentPage2,
                                                            &ClientIncidentPage3,
                                                            &ClientIncidentPage4,
                                                            &ClientIncidentPage5,
                                                            &ClientIncidentPage6,
                                                            &ClientIncidentPage7,
                                                            &ClientIncidentPage8,
                                                            &ClientIncidentPage9,
                                                            &ClientIncidentPage10};
    // APage is used as an index without a range test, so callers must pass 1 to 10; the buttons
    // pass 2 to 10. A click on the page already showing does nothing.
    if (!Module() || GetClientID() <= 0 || pgcIncidents->currentWidget() == pages[APage - 1]
        || (shows[APage - 1] && !Offers(*shows[APage - 1])))
        return;
    dsIncident->ApplyChanges();
    // The incident's page is read anew: what waits unsaved goes first.
    if (!SendChanges())
        return;
    ClearAllSelections();
    // The discharge and tasks pages open directly, without fetching the selector's list again.
    if (APage == 6 || APage == 7) {
        SetContext("SubActivePage", APage);
        ShowIncidentPage(APage);
        return;
    }
    BeginUpdate();
    {
        TFinally done{[this] { EndUpdate(); }};
        LoadIncidentSelector(true);
    }
    // The refreshed list may turn out empty, and the pages that get this far need an incident to
    // show.
    if (cbxIncidents->ItemIndex() < 0)
        return;
    if (APage == 5 && !CanShowPolicyClaim())
        return;
    // Remembered so that a later LoadIncidents comes back to this page.
    SetContext("SubActivePage", APage);
    ShowIncidentPage(APage);
    FocusIncidentPage(APage);
}

// Returns "description=ID" lines for the box and fills a second table from ID to colour value on
// the way. AppointmentColorChanged reads that table, so both are replaced together.
QStringList TKalmoraClientDetailModuleForm::FetchAppointmentColors()
{
    // The appointment colours come with their colour values.
    FAppointmentColors.clear();
    // Cleared before the query, so that a failed fetch leaves both tables empty rather than one of
    // them outdated.
    FAppointmentColorValues.clear();
    if (std::unique_ptr<TDataSet> colors{
            OpenQuery(KalmoraClientDetailModuleIncidents::Lookup, QStringLiteral("APPOINTMENT_COLOR"), QVariantList())}) {
        for (colors->First(); !colors->Eof(); colors->Next()) {
            const int id = colors->FieldByName(QStringLiteral("ID"))->AsInteger();
            // A colour "Green" with ID 4 becomes the line "Green=4", and its colour is filed under
            // 4.
            FAppointmentColors << colors->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=')
                                      + QString::number(id);
            // Read as a large integer, because an unsigned 32-bit colour may be greater than a
            // signed int can hold.
            FAppointmentColorValues.insert(id, quint32(colors->FieldByName(QStringLiteral("COLOR"))->AsLargeInt()));
        }
    }
    return FAppointmentColors;
}

void TKalmoraClientDetailModuleForm::FocusIncidentPage(int APage)
{
    // A page opened by its button is worked from its first control.
    QWidget *first = APage == 2 ? static_cast<QWidget *>(edtInjuryDate) : APage == 9 ? grdProviders : nullptr;
    // Pages without a first control named above leave the focus alone, and so does a control that
    // is hidden or disabled.
    if (first && first->isVisible() && first->isEnabled())
        first->setFocus();
}

// Rewrites the selector's current line from the incident row after an edit, without asking the
// server. It assumes that the dataset's current row is the incident in the selector.
void TKalmoraClientDetailModuleForm::RefreshIncidentSelectorItem()
{
    if (IsUpdating() || cbxIncidents->ItemIndex() < 0)
        return;
    const int index = cbxIncidents->ItemIndex();
    TDataSet *ds = dsIncidents->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    // The ID part is kept as it is and only the caption is built anew, so the line still leads to
    // the same incident.
    const QString value = TKCustomComboBox::ValuePart(cbxIncidents->Items()->Strings(index));
    const QDate contact = ds->FieldByName(QStringLiteral("CONTACT_DATE"))->AsDate();
    // A row without a contact date and with the description "Knee" gives " Knee"; trimmed below
    // and joined with the value 17 it becomes "Knee=17".
    const QString caption = (contact.isValid() ? FieldFormat::DisplayDate(contact) : QString())
                            + QLatin1Char(' ') + ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
    QStringList items = cbxIncidents->Items()->ToQStringList();
    items[index] = caption.trimmed() + QLatin1Char('=') + value;
    // Replacing the list can move the index, so it is set again, and the lock keeps both steps
    // from being taken for a choice by the user.
    BeginUpdate();
    cbxIncidents->SetItems(items);
    cbxIncidents->SetItemIndex(index);
    EndUpdate();
}

// Tells whether the current incident may be left. A service location is required in any case.
// Division, referral source and referral date are required by the practice's settings, and the
// user may put those off. No incident or no row counts as valid.
bool TKalmoraClientDetailModuleForm::ValidateIncident()
{
    TDataSet *ds = dsIncidents ? dsIncidents->DataSet() : nullptr;
    if (GetIncidentID() <= 0 || !ds || ds->IsEmpty())
        return true;
    // The referral date is read from the dataset further down, so typed values have to be in the
    // row first.
    dsIncident->ApplyChanges();
    const auto toListPage = [this] {
        pgcDetails->SetActivePage(tshIncidents);
        ShowIncidentPage(1);
    };
    if (dsIncident->ValueByName(QStringLiteral("SERVICELOCATION_ID")).toString().isEmpty()
        || VarToInt(dsIncident->ValueByName(QStringLiteral("SERVICELOCATION_ID"))) <= 0) {
        // The page changes before the hint is shown, because the hint belongs to a box on the list
        // page.
        toListPage();
        ShowFieldHint(cbxServiceLocation, QString(), QStringLiteral("Service location is missing."));
        return false;
    }
    // Without settings none of the three fields is required.
    TKalmoraGlobalSettings *settings = GlobalSettings();
    const bool division = settings && settings->DivisionRequired()
                          && VarToStr(dsIncident->ValueByName(QStringLiteral("DIVISION_ID"))).isEmpty();
    const bool referral = settings && settings->ReferralSourceRequired()
                          && VarToInt(dsIncident->ValueByName(QStringLiteral("REFERRALSOURCE_ID"))) <= 0;
    const QDate referralDate = ds->FieldByName(QStringLiteral("REFERRAL_DATE"))->AsDate();
    const bool date = settings && settings->ReferralDateRequired() && !referralDate.isValid();
    // Each entry numbers itself by the count so far: if the referral source and date are open but
    // the division is filled, the list reads "1) Referral Source" and "2) Referral Date".
    QStringList missing;
    if (division)
        missing << QStringLiteral("%1) Incident Division").arg(missing.size() + 1);
    if (referral)
        missing << QStringLiteral("%1) Referral Source").arg(missing.size() + 1);
    if (date)
        missing << QStringLiteral("%1) Referral Date").arg(missing.size() + 1);
    if (missing.isEmpty())
        return true;
    // True although fields are open: the user chose not to fill them now, so the move goes ahead.
    if (!FixRequiredFieldsNow(missing.join(QStringLiteral("\r\n"))))
        return true;
    toListPage();
    // Set as well as shown, so that a reload stays on the list page, where the open fields are.
    SetContext("SubActivePage", 1);
    // The focus goes to the first open field in the order of the list shown to the user.
    QWidget *first = division ? static_cast<QWidget *>(cbxDivision)
                     : referral ? static_cast<QWidget *>(edtReferralSource)
                                : static_cast<QWidget *>(edtReferralDate);
    if (first->isVisible() && first->isEnabled())
        first->setFocus();
    return false;
}

bool TKalmoraClientDetailModuleForm::FixRequiredFieldsNow(const QString &AContent)
{
    // True means the user will fill the fields now, so the caller refuses to leave. Where no
    // dialog can be shown the answer is true too, which keeps the requirement in force.
    return !KalmoraCustomResources
           || KalmoraCustomResources->ShowValidation(QStringLiteral("The following field(s) are required:"), AContent);
}

void TKalmoraClientDetailModuleForm::ShowWarning(const QString &ATitle, const QString &AInstruction,
                                                 const QString &AContent)
{
    // With no KalmoraCustomResources the warning is dropped without a word, so callers can't count
    // on its having been seen.
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction, AContent);
}

// ---- incident actions ---------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::NewIncident()
{
    using namespace KalmoraClientDetailModuleIncidents;
    TDataSet *ds = dsIncidents->DataSet();
    if (!ds || GetClientID() <= 0)
        return;
    // The incident being left is brought up to date and checked before a row is appended, as the
    // new row replaces it as the current one.
    dsIncident->ApplyChanges();
    if (!ValidateIncident())
        return;
    // Declared outside the block because the selection at the end, after the lock is released,
    // needs it.
    int id = 0;
    {
        BeginUpdate();
        // Runs on leaving the block even when something in it throws, so the lock does not stay
        // on.
        TFinally done{[this] {
            EndUpdate();
            if (GetClientID() > 0)
                MarkChanged(ClientIncident);
            grdIncidents->update();
        }};
        // The ID is drawn from the server's sequence before the row is made, so the selector, the
        // context and the active mark can refer to the incident before it is saved.
        id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                         {QStringLiteral("SEQ_INCIDENT"), 1}));
        const int location = Context("LocationID");
        ds->Append();
        // A field the dataset does not have is skipped, so the list of values may name more fields
        // than the query returns.
        const auto set = [ds](const char *AField, const QVariant &AValue) {
            if (TField *f = ds->FindField(QString::fromLatin1(AField)))
                f->SetValue(AValue);
        };
        // The server's defaults of a new incident (invoicing, statements,
        // web booking, the user's own provider), then this screen's own.
        bool billingDefault = false;
        if (const TStringList *defaults =
                KalmoraCustomResources ? KalmoraCustomResources->GetDBDefaultValues(QStringLiteral("INCIDENT")) : nullptr)
            for (int i = 0; i < defaults->Count(); ++i) {
                TField *f = ds->FindField(defaults->Names(i));
                // Defaults for unknown fields or with an empty value are skipped. The values set
                // further down come later and win over a default for the same field.
                if (!f || defaults->ValueFromIndex(i).isEmpty())
                    continue;
                f->SetText(defaults->ValueFromIndex(i));
                // Remembers that a default has filled the billing location, so that the screen's
                // location does not overwrite it.
                billingDefault |= f->FieldName().compare(QLatin1String("BILLINGLOCATION_ID"), Qt::CaseInsensitive) == 0;
            }
        set("ID", id);
        set("CLIENT_ID", GetClientID());
        set("DESCRIPTION", QStringLiteral("New Incident"));
        // With a screen location of 5 and a default billing location of 3, the incident is billed
        // at 3 and served at 5. Without the default both are 5. When the location is not above 0,
        // neither is set here.
        if (location > 0) {
            if (!billingDefault)
                set("BILLINGLOCATION_ID", location);
            set("SERVICELOCATION_ID", location);
        }
        set("USER_ID", LoginUser() ? LoginUser()->ID() : QVariant());
        set("CREATE_STAMP", QDateTime::currentDateTime());
        set("CONTACT_DATE", QDate::currentDate());
        ds->Post();
        // The selector gets the new line at once; the server's list follows at the next refill.
        QStringList items = cbxIncidents->Items()->ToQStringList();
        // Built to the pattern of the other lines, date, blank, description, "=" and ID, so that
        // KalmoraLineValue can read it. The description is taken back from the posted row.
        items << FieldFormat::DisplayDate(QDate::currentDate()) + QLatin1Char(' ')
                     + ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=') + QString::number(id);
        cbxIncidents->SetItems(items);
        // The new line was added last, so it is the one chosen; under the lock this does not start
        // ChooseIncident.
        cbxIncidents->SetItemIndex(items.size() - 1);
        grdIncidents->SetModified(true);
        ColorAppointmentCombo(0);
        SetContext("IncidentID", id);
        TDataSet *client = DataSetByName(ClientDetailName);
        if (client && !client->IsEmpty()) {
            // The new incident becomes the client's active one. LastIncidentID reads this field,
            // so the active mark moves with it.
            if (TField *f = client->FindField(QStringLiteral("LAST_INCIDENTID"))) {
                client->Edit();
                f->SetAsInteger(id);
                client->Post();
            }
        }
        FNewActiveIncident = id;
    }
    // Called after the lock is released. The dataset still stands on the appended row, which is
    // where the location comes from.
    SelectIncident(id, ds->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->AsInteger());
}

// Deletes the flagged incidents on the server after a confirmation, then clears the flags and
// updates the module. Unsaved changes are sent first; if that fails, nothing is deleted.
void TKalmoraClientDetailModuleForm::DeleteIncidents()
{
    using namespace KalmoraClientDetailModuleIncidents;
    if (!Module())
        return;
    dsIncident->ApplyChanges();
    if (!SendChanges())
        return;
    if (FIncidentSelection->Count() > 0) {
        if (!KalmoraCustomResources
            || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the incident(s)?")))
            return;
        // The server gets all flagged IDs as one comma-separated text and answers with the number
        // it deleted.
        const int deleted = VarToInt(CallFunc(Contact, QStringLiteral("DeleteIncidents"), {FIncidentSelection->CommaText()}));
        // With three incidents flagged and two deleted the warning appears, and the two are gone
        // all the same; the update below shows what is left.
        if (deleted < FIncidentSelection->Count())
            ShowWarning(QStringLiteral("Delete Incident(s)"), QStringLiteral("Failed to Delete Incident(s)!"),
                        QStringLiteral("Possible Reason(s):\r\n\r\n1) Incident(s) has unbilled service(s), or\r\n2) "
                                       "Incident(s) has unpaid invoice(s), or\r\n3) Incident(s) has overpayments, "
                                       "or\r\n4) Incident(s) has appointment(s) booked."));
    }
    ClearAllSelections();
    // Also reached when nothing was flagged, in which case it is just a reload.
    Module()->Update();
}

// The server makes the copy from its own stored rows, so changes on the screen have to be sent
// first or the copy would lack them.
void TKalmoraClientDetailModuleForm::CopyCreateIncident()
{
    if (!Module())
        return;
    dsIncident->ApplyChanges();
    if (!SendChanges())
        return;
    if (GetIncidentID() <= 0)
        return;
    const int id = VarToInt(CallFunc(ClientIncidentsLocal::Contact, QStringLiteral("CopyCreateIncident"),
                                     {GetIncidentID(), QStringLiteral("N"), QStringLiteral(">> ")}));
    if (id <= 0)
        return;
    // Set before the update, because LoadIncidentSelector prefers the incident in the context; the
    // reload then opens on the copy.
    SetContext("IncidentID", id);
    Module()->Update();
}

// Serves both the drawing and the cell text of the active column, so the two agree. A row without
// an ID gets no mark, even when the client has no active incident.
int TKalmoraClientDetailModuleForm::IncidentActiveImage(int ARow) const
{
    const QString id = grdIncidents->FieldByName(QStringLiteral("ID"), ARow);
    return !id.isEmpty() && id.toInt() == LastIncidentID() ? ClientIncidentsLocal::ActiveImage : -1;
}

// Flags are looked up by the ID's text, the form in which FIncidentSelection keeps them, so
// sorting or reloading the rows does not move a flag to another incident.
int TKalmoraClientDetailModuleForm::IncidentFlagImage(int ARow) const
{
    const QString id = grdIncidents->FieldByName(QStringLiteral("ID"), ARow);
    return !id.isEmpty() && FIncidentSelection->IndexOf(id) >= 0 ? ClientIncidentsLocal::FlagImage : -1;
}

// Makes the incident in ARow the client's active one. The server decides: the mark moves only when
// it answers with an ID above 0. The row clicked does not become the edited one here.
void TKalmoraClientDetailModuleForm::ActivateIncident(int ARow)
{
    using namespace KalmoraClientDetailModuleIncidents;
    if (GetClientID() <= 0 || !Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, Context("LocationID")))
        return;
    dsIncident->ApplyChanges();
    ApplyChanges();
    TDataSet *client = DataSetByName(ClientDetailName);
    const QString id = grdIncidents->FieldByName(QStringLiteral("ID"), ARow);
    if (client && !client->IsEmpty() && !id.isEmpty()) {
        const int active =
            VarToInt(CallFunc(Contact, QStringLiteral("ActivateClientIncident"), {GetClientID(), id.toInt()}));
        TField *f = client->FindField(QStringLiteral("LAST_INCIDENTID"));
        // The ID the server returned is written into the client's row, so LastIncidentID is right
        // without a reload. A read-only client row is left as it is.
        if (active > 0 && f && !client->ReadOnly()) {
            client->Edit();
            f->SetAsInteger(active);
            client->Post();
            MarkChanged(ClientIncident);
        }
    }
    grdIncidents->update();
}

// Opens today's note for the incident in the selector when this tab is showing, and otherwise for
// the client's active incident as the server has it.
void TKalmoraClientDetailModuleForm::NewProgressNote()
{
    using namespace KalmoraClientDetailModuleIncidents;
    if (Module()) {
        dsIncident->ApplyChanges();
        ApplyChanges();
    }
    // Tested after the changes are applied, since a new client may only then have an ID.
    if (GetClientID() <= 0)
        return;
    // On another tab the selector is out of sight, so its incident is not taken; -1 leads to the
    // query below.
    int incident = pgcDetails->ActivePage() == tshIncidents ? KalmoraLineValue(cbxIncidents->AsValue()) : -1;
    if (incident < 1) {
        std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                               {QStringLiteral("ClientID")}, {GetClientID()}));
        if (!ds)
            return;
        // A client with no row in the answer goes on with -1; what follows from that is left to
        // CreateTodaysProgressNote.
        incident = ds->IsEmpty() ? -1 : ds->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
    }
    KalmoraRecordsParts::CreateTodaysProgressNote(*this, incident, GetClientID(),
                                                  &KalmoraScreenActions::ClientNewProgressNote);
}

// ---- details ---------------------------------------------------------------------------

void TKalmoraClientDetailModuleForm::ShowReferralLabels(int AContactID)
{
    // Without a contact just the captions stand, so the labels keep their place and show nothing
    // of an earlier referral.
    if (AContactID <= 0) {
        lblReferralPhone->setText(QStringLiteral("Phone:"));
        lblReferralFax->setText(QStringLiteral("Fax:"));
        lblReferralCompany->setText(QStringLiteral("Company:"));
        return;
    }
    ShowContactLabels(AContactID, lblReferralPhone, lblReferralFax, nullptr, lblReferralCompany);
}

// Brings the parts that are not bound to fields in line with the current row: labels, locks, the
// colour and the shortened referral name. It runs after each change of incident and on each
// refresh of the source, so it must be able to run repeatedly on the same row.
void TKalmoraClientDetailModuleForm::RefreshIncidentDetails()
{
    TDataSet *ds = dsIncidents ? dsIncidents->DataSet() : nullptr;
    // The billing rule and claim pages are editable by the rights at the
    // office of the incident shown, not of the one the screen opened on.
    if (const int location = Context("LocationID"); location > 0 && GetClientID() > 0)
        CheckIncidentPageRights(location);
    // The labels are emptied before the row is looked at, so the return for an empty list leaves
    // none of the last incident's contacts behind.
    ShowDoctorLabels(-1, lblIncidentDoctorPhone, lblIncidentDoctorFax, lblIncidentDoctorCredentials);
    ShowReferralLabels(-1);
    LockIncidentDetails();
    if (!ds || ds->IsEmpty()) {
        // A colour of 0 paints the box white again.
        ColorAppointmentCombo(0);
        return;
    }
    ColorAppointmentCombo(quint32(ds->FieldByName(QStringLiteral("COLOR"))->AsLargeInt()));
    // The list depends on the incident shown; filled now, the stored previous
    // incident shows its caption before the list is ever dropped down.
    if (cbxPreviousIncident->OnDropdown)
        cbxPreviousIncident->OnDropdown(cbxPreviousIncident);
    // The box is open only where there are several sites and the division prescribes no location.
    // A stored 7 locks it; an empty field, 0 or -1 is below 1 and leaves it open. DivisionChanged
    // applies the same rule while editing.
    cbxBillingLocation->setEnabled(MultipleSites()
                                   && ds->FieldByName(QStringLiteral("DIVISION_BILLINGLOCATIONID"))->AsInteger() < 1);
    // The switch is about codes other than the usual one, so it needs a usual fee code.
    // UsualFeeChanged keeps the same rule while editing.
    chkWebAllowAllFeeCodes->setEnabled(ds->FieldByName(QStringLiteral("FEE_ID"))->AsInteger() > 0);
    ShowDoctorLabels(ds->FieldByName(QStringLiteral("INCIDENT_DOCTORID"))->AsInteger(), lblIncidentDoctorPhone,
                     lblIncidentDoctorFax, lblIncidentDoctorCredentials);
    // The row may hold the physician's whole display text, as ReferralSameAs stores it; the box
    // shows just the name.
    edtReferralSource->SetAsValue(
        ClientIncidentsLocal::NamePart(ds->FieldByName(QStringLiteral("REFERRAL_SOURCE"))->AsString()));
    ShowReferralLabels(ds->FieldByName(QStringLiteral("REFERRALSOURCE_ID"))->AsInteger());
}

bool TKalmoraClientDetailModuleForm::HasIncidentRow() const
{
    // The source itself may still be null, so it is tested before its dataset.
    TDataSet *ds = dsIncidents ? dsIncidents->DataSet() : nullptr;
    return GetClientID() > 0 && ds && ds->Active() && !ds->IsEmpty();
}

// What is typed into the details of no incident belongs to no row and would
// be dropped by the next incident, so they take nothing until "New incident"
// makes one; with an incident they follow the screen's edit right there.
void TKalmoraClientDetailModuleForm::LockIncidentDetails()
{
    const bool editable =
        HasIncidentRow() && Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, Context("LocationID"));
    dsIncident->SetReadOnly(!editable);
    // The button is switched separately, since setting the source to read-only is about the bound
    // values and this button opens a dialog.
    edtReferralSource->SetButtonEnabled(editable);
}

// Keeps the labels and the "same as" boxes true after the incident physician has changed.
void TKalmoraClientDetailModuleForm::IncidentDoctorChanged()
{
    const int doctor = cbxIncidentDoctor->AsValue().isEmpty() ? -1 : cbxIncidentDoctor->AsInteger();
    ShowDoctorLabels(doctor, lblIncidentDoctorPhone, lblIncidentDoctorFax, lblIncidentDoctorCredentials);
    // The box claims that the two physicians are the same, so it is unticked as soon as they
    // differ.
    if (cbxIncidentDoctor->AsValue() != cbxFamilyDoctor->AsValue() && chkSameAsFamilyDoctor->Checked())
        chkSameAsFamilyDoctor->SetChecked(false);
    // The referral was taken from the incident physician, so it is copied again from the new one;
    // an empty physician clears it.
    if (chkReferralSameAsIncidentDoctor->Checked())
        ReferralSameAs(false);
}

// Copies a physician into the referral: the family physician for true, the incident physician for
// false. The values go straight into the row, so the box, the labels and the change mark are
// brought up to date by hand.
void TKalmoraClientDetailModuleForm::ReferralSameAs(bool AFamilyDoctor)
{
    TDataSet *ds = dsIncidents->DataSet();
    if (!ds || !ds->Active())
        return;
    // The family physician belongs to the client's row; without one there is nothing to copy, and
    // the referral stays as it is.
    if (AFamilyDoctor) {
        TDataSet *client = DataSetByName(ClientIncidentsLocal::ClientDetailName);
        if (!client || client->IsEmpty())
            return;
    }
    TKComboBox *source = AFamilyDoctor ? cbxFamilyDoctor : cbxIncidentDoctor;
    TKComboBox *other = AFamilyDoctor ? cbxIncidentDoctor : cbxFamilyDoctor;
    const int id = source->AsValue().isEmpty() ? -1 : source->AsInteger();
    // Typed values are put into the row before it is edited directly, so that they are not lost or
    // written over the referral later.
    dsIncident->ApplyChanges();
    ds->Edit();
    if (id > 0) {
        ds->FieldByName(QStringLiteral("REFERRAL_SOURCE"))->SetAsString(source->AsText());
        ds->FieldByName(QStringLiteral("REFERRALSOURCE_ID"))->SetAsInteger(id);
    } else {
        // An empty physician clears the name, the ID and the numbers together, so no part of the
        // old referral remains.
        for (const char *f : {"REFERRAL_SOURCE", "REFERRALSOURCE_ID", "REFERRAL_PHONE", "REFERRAL_FAX"})
            ds->FieldByName(QString::fromLatin1(f))->Clear();
    }
    // Set to "DR" in both cases, with or without a physician.
    ds->FieldByName(QStringLiteral("REFERRAL_TYPE"))->SetAsString(QStringLiteral("DR"));
    ds->Post();
    edtReferralSource->SetAsValue(ClientIncidentsLocal::NamePart(id > 0 ? source->AsText() : QString()));
    ShowReferralLabels(id);
    const int otherID = other->AsValue().isEmpty() ? -1 : other->AsInteger();
    TKCheckBox *otherBox = AFamilyDoctor ? chkReferralSameAsIncidentDoctor : chkReferralSameAsDoctor;
    // The other box may stay ticked only if it names the same physician. With the family physician
    // 8 copied and an incident physician 8 both stay; with an incident physician 9 its box is
    // unticked. The lock keeps that from starting another copy.
    if (otherID != id && otherBox->Checked()) {
        BeginUpdate();
        otherBox->SetChecked(false);
        EndUpdate();
    }
    if (GetClientID() > 0)
        MarkChanged(ClientIncidentsLocal::ClientIncident);
}

// The arguments carry the current referral in and the chosen one out; false means they are not to
// be used. When OnReferralSourceDialog is set it answers in place of the dialog.
bool TKalmoraClientDetailModuleForm::ExecuteReferralSourceDialog(int &AContactID, QString &AContactType,
                                                                 QString &AContactName, QString &AWorkPhone,
                                                                 QString &AFax)
{
    if (OnReferralSourceDialog)
        return OnReferralSourceDialog(AContactID, AContactType, AContactName, AWorkPhone, AFax);
    TKalmoraReferralSourceDialogForm dialog(this);
    return dialog.Execute(AContactID, AContactType, AContactName, AWorkPhone, AFax);
}

void TKalmoraClientDetailModuleForm::ChooseReferralSource()
{
    TDataSet *ds = dsIncidents->DataSet();
    // The guard puts the focus back into the box on every way out, including a cancelled dialog.
    TFinally focusBack{[this] {
        if (edtReferralSource->isVisible())
            edtReferralSource->setFocus();
    }};
    if (!ds || !ds->Active() || ds->IsEmpty()
        || !Granted(TKalmoraClientDetailModule::ID(), KALMORA_PERMISSION_EDIT, Context("LocationID")))
        return;
    dsIncident->ApplyChanges();
    int id = ds->FieldByName(QStringLiteral("REFERRALSOURCE_ID"))->AsInteger();
    QString type = ds->FieldByName(QStringLiteral("REFERRAL_TYPE"))->AsString();
    // These go in empty; just the ID and the type are preset from the row.
    QString name, phone, fax;
    if (!ExecuteReferralSourceDialog(id, type, name, phone, fax))
        return;
    ds->Edit();
    // A choice without an ID empties the field instead of storing 0 or -1.
    if (id > 0)
        ds->FieldByName(QStringLiteral("REFERRALSOURCE_ID"))->SetAsInteger(id);
    else
        ds->FieldByName(QStringLiteral("REFERRALSOURCE_ID"))->Clear();
    ds->FieldByName(QStringLiteral("REFERRAL_TYPE"))->SetAsString(type);
    ds->FieldByName(QStringLiteral("REFERRAL_PHONE"))->SetAsString(phone);
    ds->FieldByName(QStringLiteral("REFERRAL_FAX"))->SetAsString(fax);
    ds->Post();
    // REFERRAL_SOURCE is not among the fields set above. The name gets into the row by way of this
    // box and the ApplyChanges at the end, so that last step can't be dropped.
    edtReferralSource->ChangeValue(ClientIncidentsLocal::NamePart(name));
    ShowReferralLabels(id);
    BeginUpdate();
    // A box stays ticked only if its physician is the contact just chosen; an empty physician
    // counts as -1. This is done under the lock, and nothing is ticked here, even when the contact
    // matches.
    if ((cbxFamilyDoctor->AsValue().isEmpty() ? -1 : cbxFamilyDoctor->AsInteger()) != id)
        chkReferralSameAsDoctor->SetChecked(false);
    if ((cbxIncidentDoctor->AsValue().isEmpty() ? -1 : cbxIncidentDoctor->AsInteger()) != id)
        chkReferralSameAsIncidentDoctor->SetChecked(false);
    EndUpdate();
    dsIncident->ApplyChanges();
    if (GetClientID() > 0)
        MarkChanged(ClientIncidentsLocal::ClientIncident);
}

void TKalmoraClientDetailModuleForm::ClearReferralSource()
{
    TDataSet *ds = dsIncidents->DataSet();
    if (ds && ds->Active() && !ds->IsEmpty()) {
        dsIncident->ApplyChanges();
        ds->Edit();
        // The ID and the name become null, while the type and the numbers below become empty
        // texts.
        ds->FieldByName(QStringLiteral("REFERRALSOURCE_ID"))->Clear();
        ds->FieldByName(QStringLiteral("REFERRAL_SOURCE"))->Clear();
        for (const char *f : {"REFERRAL_TYPE", "REFERRAL_PHONE", "REFERRAL_FAX"})
            ds->FieldByName(QString::fromLatin1(f))->SetAsString(QString());
        ds->Post();
    }
    edtReferralSource->SetAsValue(QString());
    ShowReferralLabels(-1);
    // The referral is no longer anyone's copy, so both boxes are unticked; the lock keeps their
    // handlers out of it.
    BeginUpdate();
    chkReferralSameAsDoctor->SetChecked(false);
    chkReferralSameAsIncidentDoctor->SetChecked(false);
    EndUpdate();
    if (GetClientID() > 0)
        MarkChanged(ClientIncidentsLocal::ClientIncident);
}

// A division may prescribe the billing location. The location found is put into the box and also
// kept in the row, so that RefreshIncidentDetails can lock the box again later without asking the
// server.
void TKalmoraClientDetailModuleForm::DivisionChanged()
{
    int location = -1;
    const int division = cbxDivision->AsValue().isEmpty() ? -1 : cbxDivision->AsInteger();
    if (division > 0) {
        location = VarToInt(CallFunc(ClientIncidentsLocal::Lookup, QStringLiteral("DivisionBillingLocation"), {division}));
        // With a prescribed location of 7 the box changes to 7 and is locked below. With none it
        // keeps its value and is open if there are several sites.
        if (location > 0)
            cbxBillingLocation->ChangeValue(QString::number(location));
    }
    cbxBillingLocation->setEnabled(MultipleSites() && location <= 0);
    TDataSet *ds = dsIncidents->DataSet();
    if (ds && !ds->IsEmpty()) {
        dsIncident->ApplyChanges();
        ds->Edit();
        // Written also when it is -1: that replaces the location of the former division, which
        // would otherwise lock the box at the next refresh.
        ds->FieldByName(QStringLiteral("DIVISION_BILLINGLOCATIONID"))->SetAsInteger(location);
        ds->Post();
    }
}

// With a usual fee code the switch is free to choose. Without one it is ticked and locked, as
// there is no usual code to hold the booking to.
void TKalmoraClientDetailModuleForm::UsualFeeChanged()
{
    chkWebAllowAllFeeCodes->setEnabled(true);
    if (cbxUsualFee->AsValue().isEmpty()) {
        chkWebAllowAllFeeCodes->SetChecked(true);
        chkWebAllowAllFeeCodes->setEnabled(false);
    }
}

void TKalmoraClientDetailModuleForm::ColorAppointmentCombo(quint32 AColor)
{
    // 0 stands for white, as does no colour at all.
    const TColor rgb = AColor == 0 ? TColor(0xFFFFFF) : ColorToRGB(TColor(AColor));
    // The lowest byte is red, then green, then blue: 0x0000FF gives red 255, green 0 and blue 0.
    // Reading it the other way round would swap red and blue.
    const QColor background(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
    const QColor text = ContrastTextColor(rgb) ? QColor(Qt::white) : QColor(Qt::black);
    // The style sheet takes names of the form #rrggbb, so the red from the example above is
    // written as #ff0000.
    cbxAppointmentColor->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                           .arg(background.name(), text.name()));
    // The colour is also kept as a number on the widget, so it can be read without taking the
    // style sheet apart.
    cbxAppointmentColor->setProperty("KalmoraColor", QVariant::fromValue(quint32(rgb)));
}

void TKalmoraClientDetailModuleForm::AppointmentColorChanged()
{
    // An emptied box keeps its former colour, on the screen and in the row.
    if (cbxAppointmentColor->AsValue().isEmpty())
        return;
    // FetchAppointmentColors fills this table. An ID that is not in it gives 0, which is painted
    // white.
    const quint32 color = FAppointmentColorValues.value(cbxAppointmentColor->AsInteger(), 0);
    ColorAppointmentCombo(color);
    TDataSet *ds = dsIncidents->DataSet();
    if (ds && ds->Active() && !ds->IsEmpty()) {
        dsIncident->ApplyChanges();
        ds->Edit();
        // The colour value is stored beside the colour's ID, because RefreshIncidentDetails paints
        // from COLOR and does not look the ID up.
        ds->FieldByName(QStringLiteral("COLOR"))->SetAsLargeInt(color);
        ds->Post();
    }
}

void TKalmoraClientDetailModuleForm::AddIncidentDoctor()
{
    if (!Module())
        return;
    // Filled by the dialog. The numbers go to the labels, and the license and category to the
    // server call below.
    QString phone, fax, license;
    int category = -1;
    const int id = ExecuteNewContactDialog(-1, QStringLiteral("New Incident Doctor"), QStringLiteral("DR"), QStringList(),
                                           phone, fax, license, category);
    if (id <= 0)
        return;
    // The contact already exists at this point; this call adds the physician's details to it, and
    // comes before the list of doctors is fetched again.
    CallFunc(ClientIncidentsLocal::Contact, QStringLiteral("AddDoctorContact"), {id, license, category});
    BeginUpdate();
    {
        TFinally done{[this] { EndUpdate(); }};
        // The new physician has to be in the list before the box is set to the ID, or there would
        // be no line to show for it.
        cbxIncidentDoctor->SetItems(VarToLines(CallFunc(ClientIncidentsLocal::Lookup, QStringLiteral("Doctors"))));
        lblIncidentDoctorPhone->setText(QStringLiteral("Phone: ") + FormatPhone(phone));
        lblIncidentDoctorFax->setText(QStringLiteral("Fax: ") + FormatPhone(fax));
    }
    // Set after the lock is released, because the box's change handler does nothing while the tab
    // is updating, and it has to deal with the new physician like any other choice.
    cbxIncidentDoctor->ChangeValue(QString::number(id));
}
