/*
 * Builds and runs a dialog that finds scheduled appointments and blockings by a set of criteria
 * and shows them in a coloured grid, with a second tab for available times. The constructor only
 * creates the widgets, and the view-initialise event later loads the lists, because they depend on
 * the module's contexts and the logged-in user. A search checks the criteria, turns the date
 * controls into a range, runs a query and keeps the dataset in FResult. The grid is a picture of
 * that dataset, row for record, and the painting, flagging and enabling code reads values back
 * through RowValue. Flagged appointments are held in FSelections by ID, and UpdateActions derives
 * the enabled actions from those flags, the current row and the user's rights.
 */
#include "KalmoraFindAppointmentDialogModule.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DisplayScale.h"
#include "Finally.h"
#include "Graphics/OrbelGradient.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAvailableTimesPage.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.Colors.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QAction>
#include <QFontMetrics>
#include <QPainter>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTime>
#include <QToolBar>
#include <QVBoxLayout>

namespace KalmoraFindAppointmentDialogModuleLocal {

// Constructed during static initialisation, so the form class is handed to the registrar without
// any function here having to be called.
const TKalmoraModuleRegistrar<TKalmoraFindAppointmentDialogModule> Registrar;

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The order must match the header labels in BuildGrid, which are assigned by position. ColumnCount
// has to stay last because it sizes the table and bounds the loop in PaintRow. A new column needs
// a label and also a cell in FillGrid, since PaintRow uses the item of each column without testing
// it for null.
enum Column { colFlag, colNote, colNumberLine, colDate, colTime, colDescription, colIncident, colResources,
              colFeecode, colStatus, colWeb, ColumnCount };

// Makes a list line in the name=value form the combo boxes take, so "All Clients" becomes "<All
// Clients>=0". The value 0 is what ComboInt also returns for an empty box, and btnHistoryClick
// searches for the bracketed name "<Any Status>", so the brackets are part of the contract.
QString ChoiceAll(const QString &AText, int AValue = 0)
{
    return QLatin1Char('<') + AText + QStringLiteral(">=") + QString::number(AValue);
}

// The lowest byte is red, so 0xF4EFEC gives red 0xEC, green 0xEF and blue 0xF4. Passing a stored
// value straight to QColor would swap red and blue.
QColor Q(quint32 AColor)
{
    // stored colours are 0x00BBGGRR
    return QColor(int(AColor & 0xFF), int((AColor >> 8) & 0xFF), int((AColor >> 16) & 0xFF));
}

} // namespace KalmoraFindAppointmentDialogModuleLocal

// SearchAppointments registers its result under this key and SearchResult looks it up by the same
// key.
const QString TKalmoraFindAppointmentDialogModuleForm::SearchDataSetName = QStringLiteral("Search.Appointment");
TKalmoraFinderMessaging TKalmoraFindAppointmentDialogModuleForm::Messaging;

TKalmoraFindAppointmentDialogModuleForm::TKalmoraFindAppointmentDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraFindAppointmentDialogModuleForm"));
    setWindowTitle(QStringLiteral("Find Appointments"));
    BuildForm();
    // Contexts are read in this handler and not in the constructor, which leaves the combo boxes
    // with just their fixed lists until the event arrives.
    OnViewInitialize = [this](QObject *Sender, TKCustomModule *AModule) {
        KCustomModuleFormViewInitialize(Sender, AModule);
    };
}

TKalmoraFindAppointmentDialogModuleForm::~TKalmoraFindAppointmentDialogModuleForm()
{
    // Repeats the call made in CloseWith, so that a form destroyed without passing through
    // CloseWith still ends the wait.
    if (KalmoraCustomResources)
        KalmoraCustomResources->EndWait(true);
}

// ---------------------------------------------------------------------------
// Form

void TKalmoraFindAppointmentDialogModuleForm::BuildForm()
{
    // The steps depend on each other. BuildPages creates tshAppointments, which is the parent of
    // nearly everything after it, CreateCriteria must run before PlaceCriteria can lay the
    // controls out, and BuildGrid must have made the toolbar and table before they are added to
    // the page.
    resize(980, 640);
    BuildPages();
    auto *page = new QVBoxLayout(tshAppointments);
    auto *criteria = new QGroupBox(QStringLiteral("Find scheduled appointments or blockings"), tshAppointments);
    auto *grid = new QGridLayout(criteria);
    CreateCriteria(criteria);
    PlaceCriteria(criteria, grid);
    page->addWidget(criteria);

    BuildGrid(tshAppointments);
    page->addWidget(tbrAppointments);
    page->addWidget(grdAppointments, 1);
    page->addLayout(BuildButtons());

    // The fixed lists are filled before ConnectCriteria attaches the change handlers, so filling
    // them cannot start a reload or move the radio buttons.
    FillCriteriaLists();
    DrawCriteriaLists();
    ConnectCriteria();
    pcMain->setCurrentWidget(tshAppointments);
}

void TKalmoraFindAppointmentDialogModuleForm::BuildPages()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    // The title bar is optional. Without one the tab control simply takes the whole height of the
    // outer layout.
    if (TitleBar) {
        outer->addWidget(TitleBar);
        auto *title = new QLabel(QStringLiteral("Find Appointments"), TitleBar);
        title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 15px;"));
        // Centres the caption vertically by hand because the label is not in a layout. A bar 40
        // high with a label 20 high puts it at y = 10. The position is computed once and does not
        // follow a later change of the bar's height.
        title->move(16, (TitleBar->height() - title->sizeHint().height()) / 2);
    }
    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(8, 4, 8, 0);
    body->addWidget(pcMain);
    outer->addLayout(body, 1);

    tshAppointments = new QWidget(pcMain);
    tshAppointments->setObjectName(QStringLiteral("tshAppointments"));
    pcMain->addTab(tshAppointments, QStringLiteral("Appointments"));
    tsAvailableTimes = new TKalmoraAvailableTimesPage(pcMain);
    tsAvailableTimes->setObjectName(QStringLiteral("tsAvailableTimes"));
    pcMain->addTab(tsAvailableTimes, QStringLiteral("Available Times"));
    // The available times page cannot close the dialog itself, so its request is treated like the
    // Close button.
    connect(tsAvailableTimes, &TKalmoraAvailableTimesPage::CloseRequested, this, [this] { CloseWith(mrCancel); });
}

void TKalmoraFindAppointmentDialogModuleForm::CreateCriteria(QGroupBox *ACriteria)
{
    // Takes the member pointer by reference, so the call both creates the box and stores it in the
    // form. The group box is the parent and deletes the controls.
    const auto combo = [&](TKComboBox *&ABox, const char *AName) {
        ABox = new TKComboBox(ACriteria);
        ABox->setObjectName(QString::fromLatin1(AName));
        ABox->setMinimumWidth(200);
    };
    combo(cbxLocations, "cbxLocations");
    combo(cbxResources, "cbxResources");
    combo(cbxClients, "cbxClients");
    combo(cbxIncidents, "cbxIncidents");
    combo(cbxDivisions, "cbxDivisions");
    combo(cbxStatusOption, "cbxStatusOption");
    combo(cbxAppointmentStatus, "cbxAppointmentStatus");
    combo(cbxColors, "cbxColors");
    combo(cbxWithInOptions, "cbxWithInOptions");
    // These two boxes hold short words and share a row with other controls, so they override the
    // width of 200 set by the helper.
    cbxStatusOption->setMinimumWidth(90);
    cbxWithInOptions->setMinimumWidth(90);
    chkNewClientOnly = new QCheckBox(QStringLiteral(" Show clients with no services only"), ACriteria);
    edtStartingOn = new TKCalendarEdit(ACriteria);
    edtStartingOn->setObjectName(QStringLiteral("edtStartingOn"));
    // This button and rbxEndingOn have the same parent, so Qt keeps them exclusive and checking
    // one unchecks the other. The range code relies on that when it tests "within" first. Giving
    // them different parents would let both be checked.
    rbxWithIn = new QRadioButton(QStringLiteral("within"), ACriteria);
    edtWithIn = new QLineEdit(ACriteria);
    edtWithIn->setObjectName(QStringLiteral("edtWithIn"));
    edtWithIn->setMaximumWidth(50);
    rbxEndingOn = new QRadioButton(QStringLiteral("ending on"), ACriteria);
    edtEndingOn = new TKCalendarEdit(ACriteria);
    edtEndingOn->setObjectName(QStringLiteral("edtEndingOn"));
    chkIncludeDeletedAppointments = new QCheckBox(QStringLiteral("Include deleted appointment(s)"), ACriteria);
    chkIncludeDeletedResources = new QCheckBox(QStringLiteral("Include deleted resource(s)"), ACriteria);
    chkShowWebApptOnly = new QCheckBox(QStringLiteral("Show web booked appointments only"), ACriteria);
}

// Uses five grid columns: labels in 0 and 2, controls in 1 and in 3 to 4. Controls on the right
// that need the full width span two columns, and the two composite rows are nested horizontal
// layouts.
void TKalmoraFindAppointmentDialogModuleForm::PlaceCriteria(QGroupBox *ACriteria, QGridLayout *AGrid)
{
    const auto label = [&](const QString &AText, int ARow, int ACol) {
        AGrid->addWidget(new QLabel(AText, ACriteria), ARow, ACol);
    };
    label(QStringLiteral("for the location"), 0, 0);
    AGrid->addWidget(cbxLocations, 0, 1);
    label(QStringLiteral("for the resource"), 1, 0);
    AGrid->addWidget(cbxResources, 1, 1);
    label(QStringLiteral("for the client"), 2, 0);
    AGrid->addWidget(cbxClients, 2, 1);
    AGrid->addWidget(chkNewClientOnly, 3, 1);
    label(QStringLiteral("for the incident"), 4, 0);
    AGrid->addWidget(cbxIncidents, 4, 1);
    label(QStringLiteral("with division"), 0, 2);
    AGrid->addWidget(cbxDivisions, 0, 3, 1, 2);
    label(QStringLiteral("that"), 1, 2);
    auto *status = new QHBoxLayout;
    status->addWidget(cbxStatusOption);
    status->addWidget(new QLabel(QStringLiteral("appointment status"), ACriteria));
    status->addWidget(cbxAppointmentStatus);
    AGrid->addLayout(status, 1, 3, 1, 2);
    label(QStringLiteral("with color scheme"), 2, 2);
    AGrid->addWidget(cbxColors, 2, 3, 1, 2);
    label(QStringLiteral("starting on"), 3, 2);
    AGrid->addWidget(edtStartingOn, 3, 3);
    auto *within = new QHBoxLayout;
    within->addWidget(rbxWithIn);
    within->addWidget(edtWithIn);
    within->addWidget(cbxWithInOptions);
    within->addWidget(rbxEndingOn);
    within->addWidget(edtEndingOn);
    AGrid->addLayout(within, 4, 3, 1, 2);
    AGrid->addWidget(chkIncludeDeletedAppointments, 5, 1);
    AGrid->addWidget(chkIncludeDeletedResources, 5, 3);
    AGrid->addWidget(chkShowWebApptOnly, 6, 1);
}

// The stretch pushes Search, Print and Close to the right and leaves the three quick searches on
// the left. The returned layout has no owner until BuildForm adds it to the page layout.
QHBoxLayout *TKalmoraFindAppointmentDialogModuleForm::BuildButtons()
{
    auto *buttons = new QHBoxLayout;
    const auto button = [&](QPushButton *&AButton, const char *AName, const QString &ACaption) {
        AButton = new QPushButton(ACaption, tshAppointments);
        AButton->setObjectName(QString::fromLatin1(AName));
        buttons->addWidget(AButton);
    };
    button(btnQuickHistory, "btnQuickHistory", QStringLiteral("Pending"));
    button(btnToday, "btnToday", QStringLiteral("Today's"));
    button(btnHistory, "btnHistory", QStringLiteral("History"));
    buttons->addStretch(1);
    button(btnSearch, "btnSearch", QStringLiteral("Search"));
    button(btnPrint, "btnPrint", QStringLiteral("Print ..."));
    button(btnClose, "btnClose", QStringLiteral("Close"));
    return buttons;
}

void TKalmoraFindAppointmentDialogModuleForm::FillCriteriaLists()
{
    // Fixed lists of the criteria.
    cbxStatusOption->SetItems(QStringList{QStringLiteral("have=0"), QStringLiteral("don't have=1")});
    cbxWithInOptions->SetItems(QStringList{QStringLiteral("days=D"), QStringLiteral("weeks=W"),
                                           QStringLiteral("months=M"), QStringLiteral("years=Y")});
    // A first filling without the "any" line. The view initialisation fills the list again with
    // it, once the label settings are wanted.
    FillStatuses(false);
}

void TKalmoraFindAppointmentDialogModuleForm::DrawCriteriaLists()
{
    cbxIncidents->OnDrawListItem = [this](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect, int &,
                                          bool &Handled) {
        DrawMarkedListItem(*cbxIncidents->Items(), Canvas, ARect, Selected, Index);
        Handled = true;
    };
    // Resources show the picture of their kind (provider, room, equipment);
    // the "All ..." lines head their kind's resources.
    cbxResources->OnDrawListItem = [this](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect,
                                          int &AImageIndex, bool &Handled) {
        TStrings *items = cbxResources->Items();
        if (Index < 0 || Index >= items->Count())
            return;
        // Resource IDs are positive, heading lines are negative and the "<Any Resource>" line is
        // 0. Zero matches neither branch below and is left to the combo box's normal drawing.
        const int value = items->ValueFromIndex(Index).toInt();
        // The object slot holds the resource type as a plain integer, put there by LoadResources,
        // and not a pointer. Type 2 gives picture 37, and the clamp keeps any other number within
        // 35 to 38, so a type of 9 shows picture 38.
        if (value > 0)
            AImageIndex = 35 + qBound(0, int(qintptr(items->Objects(Index))), 3);
        else if (value < 0) {
            DrawResourceHeading(Canvas, ARect, items->Names(Index), Selected);
            Handled = true;
        }
    };
    if (KalmoraGlobalResources)
        cbxResources->SetImages(KalmoraGlobalResources->imgSchedule);
    cbxColors->OnDrawListItem = [this](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect, int &,
                                       bool &Handled) {
        // Falls back to colour 0 and a scale of 1.0 when the global settings or resources do not
        // exist, so the list can still be drawn.
        DrawColorListItem(*cbxColors->Items(), Canvas, ARect,
                          GlobalSettings() ? TColor(GlobalSettings()->DefaultAppointmentColor()) : TColor(0),
                          float(KalmoraGlobalResources ? KalmoraGlobalResources->ScaleFactor() : 1.0), Selected, Index);
        Handled = true;
    };
    cbxColors->OnMeasureDropdownWidth = [](QObject *, int, int, int &AWidth) {
        AWidth += ScaleByFactor(16, float(KalmoraGlobalResources ? KalmoraGlobalResources->ScaleFactor() : 1.0));
    };
}

void TKalmoraFindAppointmentDialogModuleForm::ConnectCriteria()
{
    // Handlers that reload lists or touch other controls have their own method, while the rest
    // only take down the hint. The hint goes away on each edit because it refers to the state of
    // the criteria before the change.
    cbxLocations->OnListItemChange = [this](QObject *, const QString &) { LocationChange(); };
    cbxClients->OnListItemChange = [this](QObject *, const QString &) { ClientOrResourceChange(); };
    cbxResources->OnListItemChange = [this](QObject *, const QString &) { ClientOrResourceChange(); };
    cbxAppointmentStatus->OnListItemChange = [this](QObject *, const QString &) { StatusChange(); };
    cbxStatusOption->OnListItemChange = [this](QObject *, const QString &) { StatusOptionChange(); };
    for (TKComboBox *c : {cbxIncidents, cbxDivisions, cbxColors})
        c->OnListItemChange = [this](QObject *, const QString &) { HideHint(); };
    // Choosing a unit implies that the user wants the "within" range, so the radio button follows
    // the choice.
    cbxWithInOptions->OnListItemChange = [this](QObject *, const QString &) {
        HideHint();
        rbxWithIn->setChecked(true);
    };
    // textEdited is emitted for typing but not for setText or clear. The quick searches clear this
    // field from code, and with textChanged that would switch the range back to "within".
    connect(edtWithIn, &QLineEdit::textEdited, this, [this] {
        HideHint();
        rbxWithIn->setChecked(true);
    });
    edtEndingOn->OnChange = [this](QObject *) {
        HideHint();
        // An emptied end date must not select "ending on", and neither must a change made from
        // code under FFinderUpdating, such as the clearing in WithInClick.
        if (!FFinderUpdating && !edtEndingOn->GetAsValue().isEmpty())
            rbxEndingOn->setChecked(true);
    };
    edtStartingOn->OnChange = [this](QObject *) { HideHint(); };
    // clicked is emitted for user actions and not for setChecked. That lets SearchPending and
    // btnHistoryClick check a button from code without WithInClick or EndingOnClick overwriting
    // the fields they have just set.
    connect(rbxWithIn, &QRadioButton::clicked, this, [this] { WithInClick(); });
    connect(rbxEndingOn, &QRadioButton::clicked, this, [this] { EndingOnClick(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnQuickHistory, &QPushButton::clicked, this, [this] { btnQuickHistoryClick(); });
    connect(btnToday, &QPushButton::clicked, this, [this] { btnTodayClick(); });
    connect(btnHistory, &QPushButton::clicked, this, [this] { btnHistoryClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
}

void TKalmoraFindAppointmentDialogModuleForm::BuildGrid(QWidget *AParent)
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    tbrAppointments = new QToolBar(AParent);
    tbrAppointments->setObjectName(QStringLiteral("tbrAppointments"));
    // An empty caption falls back to the hint, which is how actGotoScheduler gets its text. The
    // function object is copied into the connection because the parameter is gone by the time the
    // action is triggered.
    const auto action = [&](QAction *&AAction, const char *AName, const QString &ACaption, const QString &AHint,
                            std::function<void()> AExecute) {
        AAction = new QAction(ACaption.isEmpty() ? AHint : ACaption, this);
        AAction->setObjectName(QString::fromLatin1(AName));
        AAction->setToolTip(AHint);
        connect(AAction, &QAction::triggered, this, [AExecute] { AExecute(); });
    };
    action(actEditAppointment, "actEditAppointment", QStringLiteral("Edit appointment"),
           QStringLiteral("Edit current appointment"), [this] { actEditAppointmentExecute(); });
    action(actSelectCurrent, "actSelectCurrent", QStringLiteral("Select"), QStringLiteral("Select current appointment"),
           [this] { SetFlag(CurrentRow(), true); });
    action(actDeselectCurrent, "actDeselectCurrent", QStringLiteral("Deselect"), QStringLiteral("Deselect current appointment"),
           [this] { SetFlag(CurrentRow(), false); });
    action(actSelectAll, "actSelectAll", QStringLiteral("Select all"), QStringLiteral("Select all appointments"), [this] { SelectAll(); });
    action(actDeselectAll, "actDeselectAll", QStringLiteral("Deselect all"), QStringLiteral("Deselect all appointments"),
           [this] { DeselectAll(); });
    action(actGotoScheduler, "actGotoScheduler", QString(), QStringLiteral("Goto scheduler"),
           [this] { actGotoSchedulerExecute(); });
    action(actDeleteAppointment, "actDeleteAppointment", QStringLiteral("Delete"), QStringLiteral("Delete selected appointment(s)"),
           [this] { actDeleteAppointmentExecute(); });
    action(actUndeleteAppointment, "actUndeleteAppointment", QStringLiteral("Undelete"),
           QStringLiteral("Undelete current appointment/blocking"), [this] { actUndeleteAppointmentExecute(); });
    action(actCancelAppointments, "actCancelAppointments", QStringLiteral("Cancel"), QStringLiteral("Cancel selected appointment(s)"),
           [this] { actCancelAppointmentsExecute(); });
    // Toolbar order is set here and not by the order of creation above. Cancel stands before
    // Delete although it is created after it.
    for (QAction *a : {actEditAppointment, actSelectCurrent, actDeselectCurrent, actSelectAll, actDeselectAll,
                       actGotoScheduler, actCancelAppointments, actDeleteAppointment, actUndeleteAppointment})
        tbrAppointments->addAction(a);

    popAppointmentStatus = new QMenu(this);
    popAppointmentStatus->setObjectName(QStringLiteral("popAppointmentStatus"));
    actPending = popAppointmentStatus->addAction(QStringLiteral("Pending"));
    actPending->setObjectName(QStringLiteral("actPending"));
    connect(actPending, &QAction::triggered, this, [this] { actPendingExecute(); });
    // The other statuses stay in the menu, hidden: the finder only puts an
    // appointment back to pending.
    for (const char *caption : {"Arrived", "Complete", "Cancelled", "Late", "Did Not Attend", "Rebook", "Hold"})
        popAppointmentStatus->addAction(QString::fromLatin1(caption))->setVisible(false);

    // Starts without rows. FillGrid sets the row count from the dataset after each search.
    grdAppointments = new QTableWidget(0, ColumnCount, AParent);
    grdAppointments->setObjectName(QStringLiteral("grdAppointments"));
    grdAppointments->setHorizontalHeaderLabels({QString(), QStringLiteral("!"), QStringLiteral("#"),
                                                QStringLiteral("Date"), QStringLiteral("Time"),
                                                QStringLiteral("Client/Description"), QStringLiteral("Incident"),
                                                QStringLiteral("Resource(s)"), QStringLiteral("Fee code"),
                                                QStringLiteral("Status"), QStringLiteral("Web")});
    grdAppointments->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAppointments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grdAppointments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAppointments->verticalHeader()->hide();
    grdAppointments->setShowGrid(true);
    grdAppointments->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: white; background: %1; } "
                                                  "QHeaderView::section { background: %2; }")
                                       .arg(Q(0xF4EFEC).name(), Q(0xE9DED8).name()));
    // The description takes up the remaining width. The other columns keep explicit widths, which
    // FillGrid may enlarge to fit their text.
    grdAppointments->horizontalHeader()->setSectionResizeMode(colDescription, QHeaderView::Stretch);
    for (int c : {colFlag, colNote, colNumberLine, colWeb})
        grdAppointments->setColumnWidth(c, 34);
    grdAppointments->setColumnWidth(colStatus, 52);
    grdAppointments->setColumnWidth(colDate, 190);
    // Mouse presses on cells are delivered to the viewport of a scroll area and not to the table,
    // so the filter has to sit on the viewport.
    grdAppointments->viewport()->installEventFilter(this);
    // Only the date column can be sorted, because the sort is done by the query and there are just
    // two query variants, ascending and descending by direction.
    connect(grdAppointments->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int ASection) {
        if (ASection == colDate)
            DateHeaderClick();
    });
    connect(grdAppointments, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        // Refreshes the enabled state first, so the test on the next line reflects the rights at
        // the location of the row that was double-clicked.
        UpdateActions();
        if (actGotoScheduler->isEnabled())
            actGotoSchedulerExecute();
    });
    connect(grdAppointments, &QTableWidget::currentCellChanged, this, [this] { UpdateActions(); });
}

// Turns plain clicks in two columns into commands. A click in the flag column toggles the flag,
// and one in the status column opens the status menu if StatusMenuAllowed agrees. Clicks with
// Shift or Ctrl, and clicks outside the cells, go on to the normal handling so that extended
// selection keeps working.
bool TKalmoraFindAppointmentDialogModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    if (grdAppointments && AWatched == grdAppointments->viewport() && AEvent->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(AEvent);
        const QModelIndex index = grdAppointments->indexAt(e->position().toPoint());
        if (index.isValid() && !(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            // The row is made current before the event may be swallowed below, because the table
            // would then no longer see the press and would not move the current cell itself. The
            // actions would otherwise refer to the previous row.
            grdAppointments->setCurrentCell(index.row(), index.column());
            if (index.column() == colFlag) {
                ToggleFlag(index.row());
                return true;
            }
            if (index.column() == colStatus && StatusMenuAllowed(index.row())) {
                popAppointmentStatus->popup(grdAppointments->viewport()->mapToGlobal(e->position().toPoint()));
                return true;
            }
        }
    }
    return TKalmoraDialogModuleForm::eventFilter(AWatched, AEvent);
}

// ---------------------------------------------------------------------------
// Initialisation

int TKalmoraFindAppointmentDialogModuleForm::ContextInt(const char *AName) const
{
    // Gives -1 without a module. Callers treat anything below 1 as not set, so they need no
    // separate test for a missing module.
    return Module() ? VarToInt(Module()->GetContexts(QString::fromLatin1(AName))) : -1;
}

int TKalmoraFindAppointmentDialogModuleForm::ComboInt(TKComboBox *ABox) const
{
    // An empty box and the "all" line both give 0, which means no restriction for the callers.
    // Text that is not a number also gives 0. Use HasValue to tell an empty box from a chosen
    // "all".
    return ABox->ValueExists() ? ABox->GetAsValue().toInt() : 0;
}

// Draws a heading as a horizontal rule with the bold name over it. With a top of 20 and a height
// of 16 the rule lies at y = 28. The painter state is saved and restored so that the bold font and
// the pen do not carry over to the next list line.
void TKalmoraFindAppointmentDialogModuleForm::DrawResourceHeading(QPainter &ACanvas, const QRect &ARect,
                                                                  const QString &AName, bool ASelected)
{
    const QColor back = ASelected ? ColorToQColor(clHighlight) : QColor(Qt::white);
    const QColor ink = ASelected ? ColorToQColor(clHighlightText) : QColor(Qt::black);
    ACanvas.save();
    ACanvas.fillRect(ARect, back);
    const int middle = ARect.top() + ARect.height() / 2;
    ACanvas.setPen(ink);
    ACanvas.drawLine(ARect.left(), middle, ARect.right(), middle);
    QFont bold = ACanvas.font();
    bold.setBold(true);
    ACanvas.setFont(bold);
    // The name sits on a patch of the background, so the line stops at it.
    const QString text = QStringLiteral(" %1 ").arg(AName);
    const QFontMetrics fm(bold);
    // The patch starts two bold spaces in from the left edge, so a short piece of the rule stays
    // visible before the name. It is as wide as the text with its surrounding spaces.
    const QRect box(ARect.left() + fm.horizontalAdvance(QStringLiteral("  ")), ARect.top(),
                    fm.horizontalAdvance(text), ARect.height());
    ACanvas.fillRect(box, back);
    ACanvas.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
    ACanvas.restore();
}

bool TKalmoraFindAppointmentDialogModuleForm::HasValue(TKComboBox *ABox) const
{
    // Unlike ComboInt this counts the value "0" as present, so a chosen "<All ...>" line passes
    // CheckCriteria while an empty box does not.
    return ABox->ValueExists() && !ABox->GetAsValue().isEmpty();
}

bool TKalmoraFindAppointmentDialogModuleForm::GrantedAt(int ARight, int ALocationID) const
{
    return Granted(ARight, 0x8000, ALocationID);
}

// Decides which tabs are shown, hands the context to the available times page and then loads the
// criteria with their defaults. The second half is skipped when the appointments tab is hidden.
void TKalmoraFindAppointmentDialogModuleForm::KCustomModuleFormViewInitialize(QObject *, TKCustomModule *AModule)
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    // While this is set, LocationChange and ClientOrResourceChange do not reload dependent lists.
    // Without it, each value set below could trigger queries that the explicit Load calls repeat.
    FFinderUpdating = true;
    BeginUpdate();
    // Runs on each way out, including the early return for a hidden appointments tab, so
    // BeginUpdate always gets its EndUpdate. UpdateActions comes last, when the flag is off and
    // the final state is in place.
    TFinally done{[this] {
        FFinderUpdating = false;
        EndUpdate();
        UpdateActions();
    }};
    FModuleName = QStringLiteral("ApptSearchResult");
    FDefaultToAllOperatingHours = false;
    const int planSchedule = ContextInt("TreatmentPlanScheduleID");
    const int waitingList = ContextInt("WaitingListID");
    const bool noAvailable = AModule && AModule->GetContexts(QStringLiteral("NoAvailableTimes")).toBool();
    // A treatment plan schedule or a waiting list entry in the context means that a time is being
    // looked for, so only the available times are of use and the appointments tab is hidden.
    const bool showAppointments = planSchedule <= 0 && waitingList <= 0;
    pcMain->setTabVisible(pcMain->indexOf(tshAppointments), showAppointments);
    pcMain->setTabVisible(pcMain->indexOf(tsAvailableTimes), !noAvailable);
    pcMain->setCurrentWidget(showAppointments ? static_cast<QWidget *>(tshAppointments) : tsAvailableTimes);

    int location = ContextInt("LocationID");
    // Without a usable location in the context, the user's login location is taken for both tabs.
    if (location < 1 && LoginUser())
        location = LoginUser()->LoginLocationID();
    if (!noAvailable) {
        TKalmoraAvailableTimesContext context;
        context.ClientID = ContextInt("ClientID");
        context.IncidentID = ContextInt("IncidentID");
        context.LocationID = location;
        context.TreatmentPlanScheduleID = planSchedule;
        context.WaitingListID = waitingList;
        tsAvailableTimes->Setup(context);
    }
    if (!showAppointments)
        return;

    if (UserSettings()) {
        // These settings must be read before LoadIncidents below, which passes
        // FShowDischargedClients to its lookup.
        FDefaultToAllOperatingHours = UserSettings()->ScheduleDefaultToAllOperatingHours();
        FShowDischargedClients = YNToBool(UserSettings()->ScheduleShowDischargedClients());
    }
    // The default range starts tomorrow and, with the "1 week" set further down, ends seven days
    // later. Opened on 10 March it covers 11 March to 18 March.
    edtStartingOn->SetAsDate(QDate::currentDate().addDays(1));

    TStringList locations;
    locations.SetText(VarToStr(CallFunc(Lookup, QStringLiteral("UserLocations"), {ModuleID})));
    // "All Locations" is offered only when there is a choice. One location stays a single line and
    // the box is disabled, while two become three lines and the box is enabled.
    if (locations.Count() > 1)
        locations.Insert(0, ChoiceAll(QStringLiteral("All Locations")));
    cbxLocations->SetItems(locations);
    cbxLocations->setEnabled(locations.Count() > 1);
    cbxLocations->SetAsInteger(location);
    // If the wanted location is not in the user's list, the first line is taken so that the box
    // does not start out empty and the loads have a line to start from.
    if (!cbxLocations->ValueExists() && cbxLocations->Items()->Count() > 0)
        cbxLocations->SetItemIndex(0);

    // Clients come before incidents because the incident list depends on the client that
    // LoadClients has just selected.
    LoadClients(location, true);
    LoadIncidents(location, ComboInt(cbxClients));
    LoadResources(location);
    cbxStatusOption->SetItemIndex(0);
    // The list is refilled with "<Any Status>" in front before index 0 is selected, which makes
    // that the default. The status option is set to "have" just above, and the "any" line belongs
    // to that option.
    FillStatuses(true);
    cbxAppointmentStatus->SetItemIndex(0);
    rbxWithIn->setChecked(true);
    edtWithIn->setText(QStringLiteral("1"));
    cbxWithInOptions->SetAsValue(QStringLiteral("W"));
    LoadDivisions();
    LoadColors();
}

void TKalmoraFindAppointmentDialogModuleForm::LoadClients(int ALocationID, bool AChoiceAll)
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    TStringList lines;
    if (Caches())
        lines.SetText(Caches()->LookupClientGroupNames(ALocationID, QStringLiteral("CG")));
    if (AChoiceAll)
        lines.Insert(0, ChoiceAll(QStringLiteral("All Clients")));
    cbxClients->SetItems(lines);
    // Preselects the client from the context. The lower bound turns -1, meaning no context, into 0
    // for "<All Clients>", and a client who is not in this location's list falls back to 0 as
    // well.
    cbxClients->SetAsInteger(qMax(ContextInt("ClientID"), 0));
    if (!cbxClients->ValueExists())
        cbxClients->SetAsInteger(0);
    // Setting the value from code is not relied on to fire the change handler, so the dependent
    // check box is brought into line explicitly.
    FollowClient();
}

void TKalmoraFindAppointmentDialogModuleForm::FollowClient()
{
    // "Clients with no services only" makes sense just for a search over all clients. With a
    // single client chosen it is disabled and also unchecked, since a disabled but checked box
    // would still be sent with the query.
    const bool any = cbxClients->ValueExists() && cbxClients->GetAsValue() == QLatin1String("0");
    chkNewClientOnly->setEnabled(any);
    if (!any)
        chkNewClientOnly->setChecked(false);
}

void TKalmoraFindAppointmentDialogModuleForm::LoadIncidents(int ALocationID, int AClientID)
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    TStringList lines;
    // The lookup needs a single client. For 0 the list has only the line "<All Active Incidents>",
    // and no call is made. Either way the selection goes back to 0, so an incident of the previous
    // client is not kept.
    if (AClientID > 0) {
        lines.SetText(ClientActiveIncidents(ALocationID, AClientID, FShowDischargedClients));
        lines.Insert(0, ChoiceAll(QStringLiteral("All Incidents")));
    } else {
        lines.Add(ChoiceAll(QStringLiteral("All Active Incidents")));
    }
    StripItemMarkers(lines);
    cbxIncidents->SetItems(lines);
    cbxIncidents->SetAsInteger(0);
}

void TKalmoraFindAppointmentDialogModuleForm::LoadResources(int ALocationID)
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    TStringList lines;
    // The service returns a JSON array as text. Text that does not parse gives an empty array, so
    // the list ends up empty and no exception is raised.
    const QJsonArray list =
        QJsonDocument::fromJson(VarToStr(CallFunc(Lookup, QStringLiteral("Resources"),
                                                  {ALocationID, QString(), QStringLiteral("N"),
                                                   LoginUser() ? LoginUser()->ID() : -1}))
                                    .toUtf8())
            .array();
    for (const QJsonValue &v : list) {
        const QJsonObject o = v.toObject();
        const int type = o.value(QStringLiteral("resourcetype")).toInt();
        // Type 3 is left out of this list, so it cannot be chosen as a criterion here.
        if (type == 3)
            continue;
        // The type travels in the object slot as an integer cast to a pointer, and the drawing
        // handler casts it back. It must never be dereferenced or freed.
        lines.AddObject(o.value(QStringLiteral("description")).toString() + QLatin1Char('=') +
                            QString::number(o.value(QStringLiteral("id")).toInt()),
                        reinterpret_cast<void *>(qintptr(type)));
    }
    // With a single resource there is no "any" line and that resource becomes the selection. With
    // two or more, "<Any Resource>" is first and is the default.
    if (lines.Count() > 1)
        lines.Insert(0, ChoiceAll(QStringLiteral("Any Resource")));
    cbxResources->SetItems(lines);
    if (lines.Count() > 0)
        cbxResources->SetItemIndex(0);
    TKalmoraUser *user = LoginUser();
    // Locks the resource for users of view type "S" who have a provider ID. They keep whatever the
    // line above selected, although code such as SearchPending can still set the box.
    cbxResources->SetReadOnly(user && user->ViewType() == QLatin1String("S") && user->ProviderID() > 0);
}

void TKalmoraFindAppointmentDialogModuleForm::LoadDivisions()
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    TStringList lines;
    lines.SetText(VarToStr(CallFunc(Lookup, QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1})));
    lines.Insert(0, ChoiceAll(QStringLiteral("All Divisions")));
    cbxDivisions->SetItems(lines);
    cbxDivisions->SetAsInteger(0);
}

void TKalmoraFindAppointmentDialogModuleForm::LoadColors()
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    TStringList lines;
    // This dataset is needed only while the lines are copied, so it is freed at the end of the
    // method. A null result leaves the list with the two fixed lines added below.
    std::unique_ptr<TDataSet> ds(OpenQuery(Lookup, QStringLiteral("APPOINTMENT_COLOR"), QStringList(), QVariantList()));
    if (ds)
        for (ds->First(); !ds->Eof(); ds->Next())
            lines.AddObject(ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=') +
                                ds->FieldByName(QStringLiteral("ID"))->AsString(),
                            reinterpret_cast<void *>(qintptr(ds->FieldByName(QStringLiteral("COLOR"))->AsInteger())));
    const int regular = GlobalSettings() ? GlobalSettings()->DefaultAppointmentColor() : 0;
    // Both fixed lines are inserted at 0, so the one inserted last ends up on top: "<Any Color>",
    // then the regular colour, then the colours from the query. The object slot carries the colour
    // number that is drawn, not a pointer.
    lines.InsertObject(0, QStringLiteral("Regular appointment color=-1"), reinterpret_cast<void *>(qintptr(regular)));
    lines.InsertObject(0, ChoiceAll(QStringLiteral("Any Color")), reinterpret_cast<void *>(qintptr(0xFFFFFF)));
    cbxColors->SetItems(lines);
    cbxColors->SetAsInteger(0);
}

void TKalmoraFindAppointmentDialogModuleForm::FillStatuses(bool AChoiceAll)
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    TKalmoraGlobalSettings *gs = GlobalSettings();
    // Three captions can be renamed in the global settings. An empty setting keeps the built-in
    // word, while a label "Running late" gives "Running late=L". The code after the equals sign
    // never changes, so the query and the comparisons are independent of the captions.
    const auto label = [](const QString &AText, const char *AFallback) {
        return AText.isEmpty() ? QString::fromLatin1(AFallback) : AText;
    };
    QStringList lines{QStringLiteral("Blockings=B"), QStringLiteral("Pending=P"), QStringLiteral("Arrived=A"),
                      QStringLiteral("Complete=C"), QStringLiteral("Client Cancelled=X"),
                      QStringLiteral("Therapist Cancelled=T"),
                      label(gs ? gs->ApptLaterLabel() : QString(), "Late") + QStringLiteral("=L"),
                      QStringLiteral("Did Not Attend=N"),
                      label(gs ? gs->ApptRebookLabel() : QString(), "Rebook") + QStringLiteral("=R"),
                      label(gs ? gs->ApptHoldLabel() : QString(), "Hold") + QStringLiteral("=H")};
    // Puts the "any" line first, so callers that then select index 0 get "<Any Status>" with
    // AChoiceAll and "Blockings" without it.
    if (AChoiceAll)
        lines.prepend(ChoiceAll(QStringLiteral("Any Status")));
    cbxAppointmentStatus->SetItems(lines);
}

// ---------------------------------------------------------------------------
// Criteria changes

void TKalmoraFindAppointmentDialogModuleForm::Hint(QWidget *AControl, const QString &AText)
{
    // The text and control are remembered even if there are no global resources to show the hint,
    // so the outcome of a failed check can still be read from the form.
    LastHint = AText;
    LastHintControl = AControl;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AText, QString());
}

void TKalmoraFindAppointmentDialogModuleForm::HideHint()
{
    LastHint.clear();
    LastHintControl = nullptr;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}

void TKalmoraFindAppointmentDialogModuleForm::LocationChange()
{
    HideHint();
    // The view initialisation loads the three lists itself in the same order, so a change of
    // location made there must not load them a second time.
    if (FFinderUpdating)
        return;
    const int location = ComboInt(cbxLocations);
    // The "all clients" line is offered only if the location list has more than one line. The
    // incidents are loaded after the clients, because a new location can change the selected
    // client.
    LoadClients(location, cbxLocations->Items()->Count() > 1);
    LoadIncidents(location, ComboInt(cbxClients));
    LoadResources(location);
}

void TKalmoraFindAppointmentDialogModuleForm::ClientOrResourceChange()
{
    HideHint();
    // Runs even during an update, as it only adjusts a check box and queries nothing. The incident
    // reload below is held back then. Note that a change of resource also reloads the incidents
    // and so resets the chosen incident to 0.
    FollowClient();
    if (!FFinderUpdating)
        LoadIncidents(ComboInt(cbxLocations), ComboInt(cbxClients));
}

void TKalmoraFindAppointmentDialogModuleForm::StatusChange()
{
    HideHint();
    // Only the blocking status affects other criteria. For any other status the client, incident,
    // division and colour stay as chosen.
    if (cbxAppointmentStatus->GetAsValue() != QLatin1String("B"))
        return;
    // Blockings have no client, incident, division or colour scheme.
    for (TKComboBox *c : {cbxClients, cbxIncidents, cbxDivisions, cbxColors})
        c->SetAsInteger(0);
    chkNewClientOnly->setChecked(false);
}

void TKalmoraFindAppointmentDialogModuleForm::StatusOptionChange()
{
    HideHint();
    // The "0" line may vanish with the refill below, so the box is cleared first and does not hold
    // a value that is no longer in its list.
    if (cbxAppointmentStatus->GetAsValue() == QLatin1String("0"))
        cbxAppointmentStatus->ClearValue();
    // "Any status" goes with "have" only, because not having any status would be no useful
    // condition. After the refill the first line is selected, which is "<Any Status>" for "have"
    // and "Blockings" for "don't have".
    FillStatuses(cbxStatusOption->GetAsValue() == QLatin1String("0"));
    cbxAppointmentStatus->SetItemIndex(0);
}

// Goes back to the default of one week and drops the end date, so that only one kind of range is
// filled in. The flag keeps the end date's change handler from selecting the other button during
// the clearing.
void TKalmoraFindAppointmentDialogModuleForm::WithInClick()
{
    HideHint();
    edtWithIn->setText(QStringLiteral("1"));
    cbxWithInOptions->SetAsValue(QStringLiteral("W"));
    cbxWithInOptions->setFocus();
    FFinderUpdating = true;
    edtEndingOn->SetAsValue(QString());
    FFinderUpdating = false;
}

// The counterpart of WithInClick: the count and unit are emptied, and the user is taken to the
// date that CheckCriteria now requires.
void TKalmoraFindAppointmentDialogModuleForm::EndingOnClick()
{
    HideHint();
    edtWithIn->clear();
    cbxWithInOptions->ClearValue();
    edtEndingOn->setFocus();
}

// ---------------------------------------------------------------------------
// Search

TKalmoraFinderRange TKalmoraFindAppointmentDialogModuleForm::ComputeRange(const QDate &AStart, bool AWithin,
                                                                          const QString &ACount, const QString &AUnit,
                                                                          bool AEndingOn, const QString &AEndText)
{
    // Turns the text of the range controls into two midnights. It reads no controls itself, so the
    // result depends on the arguments, today's date and the two-digit year setting. An invalid
    // start becomes today, and with neither kind of range chosen the end equals the start.
    TKalmoraFinderRange r;
    const QDate start = AStart.isValid() ? AStart : QDate::currentDate();
    r.StartDate = start.startOfDay();
    r.EndDate = r.StartDate;
    if (AWithin) {
        bool ok = false;
        int n = ACount.trimmed().toInt(&ok);
        // A count that is not a whole number is taken as 1. CheckCriteria stops only an empty
        // count, so text such as "abc" does get this far.
        if (!ok)
            n = 1;
        const QString unit = AUnit.trimmed().toUpper();
        // Two weeks from 1 March end on 15 March. Months and years follow the calendar, so one
        // month from 31 January 2024 ends on 29 February 2024. Any other unit, including an empty
        // one, counts as days.
        if (unit == QLatin1String("W"))
            r.EndDate = start.addDays(7 * n).startOfDay();
        else if (unit == QLatin1String("M"))
            r.EndDate = start.addMonths(n).startOfDay(); // clipped to the month's last day
        else if (unit == QLatin1String("Y"))
            r.EndDate = start.addMonths(12 * n).startOfDay();
        else
            r.EndDate = r.StartDate.addSecs(qint64(n) * 24 * 3600);
    } else if (AEndingOn) {
        QDate end;
        // Tries the general date reader first, which places two-digit years by the configured
        // limit, then month/day/year and last the ISO form. If none gives a valid date, the end is
        // today.
        if (!TextToDate(AEndText.trimmed(), end, ReadTwoDigitYearMax()))
            end = QDate::fromString(AEndText.trimmed(), QStringLiteral("M/d/yyyy"));
        if (!end.isValid())
            end = QDate::fromString(AEndText.trimmed(), Qt::ISODate);
        r.EndDate = (end.isValid() ? end : QDate::currentDate()).startOfDay();
    }
    return r;
}

TKalmoraFinderRange TKalmoraFindAppointmentDialogModuleForm::CurrentRange() const
{
    // A date the control recognises is passed on in ISO form, which cannot be confused between day
    // and month. Otherwise the raw text goes along and ComputeRange tries to read it.
    const QDate end = edtEndingOn->AsDate();
    return ComputeRange(edtStartingOn->AsDate(), rbxWithIn->isChecked(), edtWithIn->text(),
                        cbxWithInOptions->ValueExists() ? cbxWithInOptions->GetAsValue() : QString(),
                        rbxEndingOn->isChecked(), end.isValid() ? end.toString(Qt::ISODate) : edtEndingOn->GetAsValue());
}

// Evaluates all conditions into a table and reports the first failure in table order, so the user
// gets one hint at a time, placed at the control concerned. The division and colour are not
// checked, since an empty box there simply counts as 0. The status option and status must be set
// or empty together.
bool TKalmoraFindAppointmentDialogModuleForm::CheckCriteria()
{
    const bool optionSet = HasValue(cbxStatusOption);
    const bool statusSet = HasValue(cbxAppointmentStatus);
    const struct
    {
        bool Failed;
        const char *Message;
        QWidget *Control;
    } checks[] = {
        {!HasValue(cbxLocations), "Location is missing.", cbxLocations},
        {!HasValue(cbxResources), "Resource is missing.", cbxResources},
        {!HasValue(cbxClients), "Client is missing.", cbxClients},
        {!optionSet && statusSet, "Please select a status option.", cbxStatusOption},
        {optionSet && !statusSet, "Please select an appointment status.", cbxAppointmentStatus},
        {!HasValue(cbxIncidents), "Incident is missing.", cbxIncidents},
        {edtStartingOn->GetAsValue().trimmed().isEmpty(), "Start date is missing.", edtStartingOn},
        {rbxWithIn->isChecked() && edtWithIn->text().trimmed().isEmpty(), "Within range is missing.", edtWithIn},
        {rbxWithIn->isChecked() && !HasValue(cbxWithInOptions), "Within range option is required.", cbxWithInOptions},
        {rbxEndingOn->isChecked() && edtEndingOn->GetAsValue().trimmed().isEmpty(), "End date is missing.",
         edtEndingOn},
    };
    for (const auto &c : checks)
        if (c.Failed) {
            Hint(c.Control, QString::fromLatin1(c.Message));
            return false;
        }
    return true;
}

void TKalmoraFindAppointmentDialogModuleForm::SearchAppointments()
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    // Both searching and printing go through this check, which has already shown its hint when it
    // returns false.
    if (!CheckCriteria())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including the return for a null dataset.
    TFinally restore{[] { QApplication::restoreOverrideCursor(); }};
    const TKalmoraFinderRange range = CurrentRange();
    // Names and values are matched by position, so a parameter must be added at the same place in
    // both lists. The sort direction is part of the query name and not a parameter. Check boxes
    // are sent as Y/N text.
    TDataSet *ds = OpenQuery(
        Schedule, FSortDescending ? QStringLiteral("SEARCH_APPOINTMENT_DEC") : QStringLiteral("SEARCH_APPOINTMENT_ASC"),
        {QStringLiteral("LocationID"), QStringLiteral("ResourceID"), QStringLiteral("ClientID"),
         QStringLiteral("IncidentID"), QStringLiteral("DivisionID"), QStringLiteral("StatusOption"),
         QStringLiteral("Status"), QStringLiteral("ColorID"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
         QStringLiteral("NewAppointments"), QStringLiteral("IncludeDeletedAppointments"),
         QStringLiteral("IncludeDeletedResources"), QStringLiteral("UserID"), QStringLiteral("WebApptOnly")},
        {ComboInt(cbxLocations), ComboInt(cbxResources), ComboInt(cbxClients), ComboInt(cbxIncidents),
         ComboInt(cbxDivisions), ComboInt(cbxStatusOption), cbxAppointmentStatus->GetAsValue(), ComboInt(cbxColors),
         range.StartDate, range.EndDate, BoolToYN(chkNewClientOnly->isChecked()),
         BoolToYN(chkIncludeDeletedAppointments->isChecked()), BoolToYN(chkIncludeDeletedResources->isChecked()),
         LoginUser() ? LoginUser()->ID() : -1, BoolToYN(chkShowWebApptOnly->isChecked())});
    // A failed query leaves FResult and the grid as they were, so the previous result stays on
    // screen.
    if (!ds)
        return;
    // FResult must point to the new dataset before FillGrid runs, because the cell texts are read
    // through it. Flags are kept by appointment ID, so rows that were flagged before a new search
    // or a re-sort come back flagged.
    FResult = ds;
    AddDataSet(SearchDataSetName, ds);
    FillGrid();
    grdAppointments->setFocus();
    UpdateActions();
}

TDataSet *TKalmoraFindAppointmentDialogModuleForm::SearchResult() const
{
    return DataSetByName(SearchDataSetName);
}

void TKalmoraFindAppointmentDialogModuleForm::btnSearchClick()
{
    // The name has no effect on the search. It is handed to the report as SearchModule when the
    // user prints, so each way of searching sets its own.
    FModuleName = QStringLiteral("ApptSearchResult");
    SearchAppointments();
}

// Shared by the Pending and Today's buttons. It overwrites the resource, status and dates but
// leaves the location, client and other criteria as the user chose them.
void TKalmoraFindAppointmentDialogModuleForm::SearchPending(const QDate &AEndDate)
{
    FModuleName = QStringLiteral("PendingAppointments");
    cbxResources->SetAsInteger(0);
    cbxAppointmentStatus->SetAsValue(QStringLiteral("P"));
    edtWithIn->clear();
    cbxWithInOptions->ClearValue();
    // Checked after the count and unit are cleared, so that a handler which selects "within"
    // during the clearing cannot win. The end date is then set to match this button.
    rbxEndingOn->setChecked(true);
    edtStartingOn->SetAsDate(QDate::currentDate());
    edtEndingOn->SetAsDate(AEndDate);
    SearchAppointments();
}

void TKalmoraFindAppointmentDialogModuleForm::btnQuickHistoryClick()
{
    SearchPending(QDate::currentDate().addMonths(12));
}

void TKalmoraFindAppointmentDialogModuleForm::btnTodayClick()
{
    // Start and end are the same day, because SearchPending always starts today.
    SearchPending(QDate::currentDate());
}

void TKalmoraFindAppointmentDialogModuleForm::btnHistoryClick()
{
    FModuleName = QStringLiteral("ApptSearchResult");
    cbxStatusOption->SetAsValue(QStringLiteral("0"));
    // The "<Any Status>" line is absent after the option "don't have" was in use. It has to be
    // back in the list before the value "0" is selected, or there would be no line for it.
    if (cbxAppointmentStatus->Items()->IndexOfName(QStringLiteral("<Any Status>")) < 0)
        FillStatuses(true);
    cbxAppointmentStatus->SetAsValue(QStringLiteral("0"));
    edtWithIn->clear();
    cbxWithInOptions->ClearValue();
    rbxEndingOn->setChecked(true);
    // A fixed early date stands for the beginning of the history, and the search runs from there
    // up to today.
    edtStartingOn->SetAsDate(QDate(2000, 1, 1));
    edtEndingOn->SetAsDate(QDate::currentDate());
    SearchAppointments();
}

void TKalmoraFindAppointmentDialogModuleForm::DateHeaderClick()
{
    // The order is changed by running the query again and not by sorting the table. Row r must
    // stay record r + 1 of the dataset, and sorting the cells alone would make RowValue read the
    // wrong appointment.
    FSortDescending = !FSortDescending;
    SearchAppointments();
}

void TKalmoraFindAppointmentDialogModuleForm::btnPrintClick()
{
    if (!CheckCriteria())
        return;
    // The report receives the criteria and not the rows of the grid, so it reflects the controls
    // as they are now, even if they changed after the last search.
    const TKalmoraFinderRange range = CurrentRange();
    const QString report = QStringLiteral("ApptSearchResult");
    // Checked before launching, so that an installation without the report gets a message instead
    // of an attempt to open it.
    if (!IsModuleNameRegistered(report)) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Print"),
                                                QStringLiteral("The search result report is not installed."),
                                                QString());
        return;
    }
    // Names and values pair up by position as in SearchAppointments, but the check boxes go as
    // booleans here and some names differ, such as ShowDeletedAppointments.
    Launch(report,
           {QStringLiteral("LocationID"), QStringLiteral("ResourceID"), QStringLiteral("ClientID"),
            QStringLiteral("IncidentID"), QStringLiteral("DivisionID"), QStringLiteral("StatusOption"),
            QStringLiteral("Status"), QStringLiteral("ColorID"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
            QStringLiteral("SearchModule"), QStringLiteral("NewAppointments"), QStringLiteral("ShowDeletedAppointments"),
            QStringLiteral("ShowDeletedResources"), QStringLiteral("ShowWebApptOnly")},
           {ComboInt(cbxLocations), ComboInt(cbxResources), ComboInt(cbxClients), ComboInt(cbxIncidents),
            ComboInt(cbxDivisions), ComboInt(cbxStatusOption), cbxAppointmentStatus->GetAsValue(), ComboInt(cbxColors),
            range.StartDate, range.EndDate, FModuleName, chkNewClientOnly->isChecked(),
            chkIncludeDeletedAppointments->isChecked(), chkIncludeDeletedResources->isChecked(),
            chkShowWebApptOnly->isChecked()});
}

// ---------------------------------------------------------------------------
// Grid

int TKalmoraFindAppointmentDialogModuleForm::RowCount() const
{
    return grdAppointments->rowCount();
}

int TKalmoraFindAppointmentDialogModuleForm::CurrentRow() const
{
    // Is -1 while no cell is current. SetFlag, RowValue and UpdateActions all accept that, so
    // callers need no check of their own.
    return grdAppointments->currentRow();
}

void TKalmoraFindAppointmentDialogModuleForm::SetCurrentRow(int ARow)
{
    grdAppointments->setCurrentCell(ARow, KalmoraFindAppointmentDialogModuleLocal::colDescription);
    // Called directly because the table emits no change signal if the cell was already the current
    // one.
    UpdateActions();
}

QVariant TKalmoraFindAppointmentDialogModuleForm::RowValue(int ARow, const char *AField) const
{
    // Rows outside the result, or a form that has not searched yet, give a null variant, as does
    // an unknown field name further down.
    if (!FResult || ARow < 0 || ARow >= FResult->RecordCount())
        return QVariant();
    // Grid rows count from 0 and records from 1, so row 0 is record 1. Despite being const, this
    // moves the dataset's cursor, so a loop that steps through FResult with Next must not call it.
    FResult->SetRecNo(ARow + 1);
    TField *f = FResult->FindField(QString::fromLatin1(AField));
    return f ? f->AsVariant() : QVariant();
}

quint32 TKalmoraFindAppointmentDialogModuleForm::AppointmentColor(quint32 ARowColor, bool ABlocking,
                                                                  quint32 ADefaultBlocking,
                                                                  quint32 ADefaultAppointment)
{
    // Picks the first colour that is not 0: the row's own, then the default for its kind, then a
    // built-in one. Zero means "not set", so black cannot be chosen as a stored colour. With
    // everything at 0 a blocking gets 0x800080, a purple, and an appointment gets 0x80FFFF, a
    // light yellow, both in blue-green-red order.
    if (ARowColor != 0)
        return ARowColor;
    const quint32 fallback = ABlocking ? ADefaultBlocking : ADefaultAppointment;
    if (fallback != 0)
        return fallback;
    return ABlocking ? 0x800080 : 0x80FFFF;
}

quint32 TKalmoraFindAppointmentDialogModuleForm::RowColor(int ARow) const
{
    TKalmoraGlobalSettings *gs = GlobalSettings();
    return AppointmentColor(quint32(VarToInt(RowValue(ARow, "COLOR"))),
                            VarToStr(RowValue(ARow, "STATUS")) == QLatin1String("B"),
                            gs ? quint32(gs->DefaultBlockingColor()) : 0,
                            gs ? quint32(gs->DefaultAppointmentColor()) : 0);
}

int TKalmoraFindAppointmentDialogModuleForm::RowStatusImage(int ARow) const
{
    const QString status = VarToStr(RowValue(ARow, "STATUS"));
    // Blockings have a fixed picture because "B" marks a kind of entry, while the other codes are
    // mapped by the appointment class.
    return status == QLatin1String("B") ? 2 : TKalmoraAppointment::StatusImageOf(status);
}

bool TKalmoraFindAppointmentDialogModuleForm::IsFlagged(int ARow) const
{
    return FSelections.contains(VarToStr(RowValue(ARow, "ID")));
}

void TKalmoraFindAppointmentDialogModuleForm::SetFlag(int ARow, bool AFlagged)
{
    if (ARow < 0 || ARow >= RowCount())
        return;
    // The location and the blocking mark are stored with the ID, so code that works on the flagged
    // entries can get them without finding the row again. Inserting an ID that is already flagged
    // just refreshes its entry.
    const QString id = VarToStr(RowValue(ARow, "ID"));
    if (AFlagged)
        FSelections.insert(id, {VarToInt(RowValue(ARow, "LOCATION_ID")),
                                VarToStr(RowValue(ARow, "STATUS")) == QLatin1String("B")});
    else
        FSelections.remove(id);
    // The flag's picture changes with the row, and the delete and cancel actions depend on whether
    // any flag is left, so both are refreshed here.
    PaintRow(ARow);
    UpdateActions();
}

void TKalmoraFindAppointmentDialogModuleForm::ToggleFlag(int ARow)
{
    SetFlag(ARow, !IsFlagged(ARow));
}

void TKalmoraFindAppointmentDialogModuleForm::SelectAll()
{
    for (int r = 0; r < RowCount(); ++r)
        SetFlag(r, true);
}

void TKalmoraFindAppointmentDialogModuleForm::DeselectAll()
{
    // Removes the flags of the rows now in the grid. An ID flagged in an earlier search that is
    // not in the present result stays in FSelections.
    for (int r = 0; r < RowCount(); ++r)
        SetFlag(r, false);
}

void TKalmoraFindAppointmentDialogModuleForm::FillGrid()
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    const int rows = FResult ? FResult->RecordCount() : 0;
    // Deletes the old items, which the table owns, so a shorter result leaves no old texts behind.
    grdAppointments->clearContents();
    grdAppointments->setRowCount(rows);
    const QLocale english(QLocale::English);
    for (int r = 0; r < rows; ++r) {
        // Creates an item for each column, even for empty ones, because PaintRow sets colours and
        // icons on the items directly.
        const auto set = [&](int ACol, const QString &AText) {
            grdAppointments->setItem(r, ACol, new QTableWidgetItem(AText));
        };
        set(colFlag, QString());
        const QString notes = VarToStr(RowValue(r, "NOTES"));
        set(colNote, QString());
        // The column itself has no text. The notes appear as a tooltip, and PaintRow adds the
        // picture that shows there are some.
        if (!notes.isEmpty())
            grdAppointments->item(r, colNote)->setToolTip(notes);
        set(colNumberLine, QString::number(r + 1));
        // The date is written in English whatever the system language, for example "Monday, March
        // 3, 2025".
        const QDate date = RowValue(r, "SCHEDULE_DATE").toDate();
        set(colDate, english.toString(date, QStringLiteral("dddd, MMMM d, yyyy")));
        set(colTime, FieldFormat::DisplayMinuteOfDay(VarToInt(RowValue(r, "START_TIME"))));
        set(colDescription, VarToStr(RowValue(r, "DESCRIPTION")));
        set(colIncident, VarToStr(RowValue(r, "INCIDENT")));
        set(colResources, VarToStr(RowValue(r, "RESOURCE_NAME")));
        set(colFeecode, VarToStr(RowValue(r, "FEE_CODE")));
        set(colStatus, QString());
        set(colWeb, QString());
        grdAppointments->item(r, colWeb)->setCheckState(
            VarToStr(RowValue(r, "WEB_BYCLIENT")) == QLatin1String("Y") ? Qt::Checked : Qt::Unchecked);
        // Comes after all cells of the row are set, since painting needs every item to exist.
        PaintRow(r);
    }
    // The key columns show their text on one line; the description takes the rest.
    const QAbstractItemView *view = grdAppointments;
    // The widths are asked for through the base class pointer above because QTableView makes
    // sizeHintForColumn protected, while QAbstractItemView has it public.
    const QHeaderView *header = grdAppointments->horizontalHeader();
    for (int c : {colDate, colTime, colIncident, colResources, colFeecode}) {
        const int need = qMax(view->sizeHintForColumn(c), header->sectionSizeHint(c));
        // Columns only grow here. A date column at 190 stays at 190 for a need of 150 and becomes
        // 230 for a need of 230, so a new search does not undo a width the user has enlarged.
        grdAppointments->setColumnWidth(c, qMax(grdAppointments->columnWidth(c), need));
    }
}

void TKalmoraFindAppointmentDialogModuleForm::PaintRow(int ARow)
{
    using namespace KalmoraFindAppointmentDialogModuleLocal;
    // The test for the flag cell covers a row that exists but has not been filled yet.
    if (ARow < 0 || ARow >= RowCount() || !grdAppointments->item(ARow, colFlag))
        return;
    const quint32 color = RowColor(ARow);
    const bool deleted = VarToStr(RowValue(ARow, "DELETED")) == QLatin1String("Y");
    const QBrush back(Q(color));
    // Black or white text is chosen from the row colour, so that it stays readable on any
    // background.
    const QBrush fore(ContrastTextColor(color) ? QColor(Qt::white) : QColor(Qt::black));
    const auto icon = [](const QList<QImage> *AList, int AIndex) {
        // A missing list or an index outside it gives an empty icon, so an unknown status shows no
        // picture instead of failing.
        return AList && AIndex >= 0 && AIndex < AList->size() ? QIcon(QPixmap::fromImage(AList->at(AIndex))) : QIcon();
    };
    TKalmoraGlobalResources *g = KalmoraGlobalResources;
    for (int c = 0; c < ColumnCount; ++c) {
        QTableWidgetItem *item = grdAppointments->item(ARow, c);
        item->setBackground(back);
        item->setForeground(fore);
        QFont f = item->font();
        // Deleted entries are struck through in every column. The font is set in both cases, so a
        // repaint also removes the line again.
        f.setStrikeOut(deleted);
        item->setFont(f);
    }
    const bool flagged = IsFlagged(ARow);
    // Keeps the flag state as data on the cell, so it can be read without interpreting the icon or
    // the text. The status cell does the same with its picture number.
    grdAppointments->item(ARow, colFlag)->setData(Qt::UserRole, flagged);
    grdAppointments->item(ARow, colFlag)->setIcon(flagged ? icon(g ? &g->imgNotes : nullptr, 2) : QIcon());
    // Comes out as the flag sign for a flagged row and as empty text otherwise, so flags remain
    // visible when no pictures are available.
    grdAppointments->item(ARow, colFlag)->setText(flagged || !g ? (flagged ? QStringLiteral("\u2691") : QString())
                                                               : QString());
    if (!VarToStr(RowValue(ARow, "NOTES")).isEmpty())
        grdAppointments->item(ARow, colNote)->setIcon(icon(g ? &g->imgSchedule : nullptr, 9));
    const int image = RowStatusImage(ARow);
    grdAppointments->item(ARow, colStatus)->setData(Qt::UserRole, image);
    grdAppointments->item(ARow, colStatus)->setIcon(icon(g ? &g->imgSchedule : nullptr, image));
    grdAppointments->item(ARow, colStatus)->setToolTip(VarToStr(RowValue(ARow, "STATUS")));
}

void TKalmoraFindAppointmentDialogModuleForm::LocateRow(int AApptID)
{
    // Stops at the first row with this ID. If there is none, the current row stays where it is,
    // and the grid gets the focus either way.
    for (int r = 0; r < RowCount(); ++r)
        if (VarToInt(RowValue(r, "ID")) == AApptID) {
            SetCurrentRow(r);
            grdAppointments->scrollToItem(grdAppointments->item(r, KalmoraFindAppointmentDialogModuleLocal::colDate));
            break;
        }
    grdAppointments->setFocus();
}

void TKalmoraFindAppointmentDialogModuleForm::UpdateActions()
{
    // Must run after anything that changes the current row, the flags or the result. Without a
    // current row, all the actions below are disabled, even if some appointments are flagged.
    const int row = CurrentRow();
    const bool focused = RowCount() > 0 && row >= 0;
    // Rights are checked at the row's own location, because a search over all locations can mix
    // rows for which the user has different rights.
    const int location = focused ? VarToInt(RowValue(row, "LOCATION_ID")) : 0;
    const bool blocking = focused && VarToStr(RowValue(row, "STATUS")) == QLatin1String("B");
    const bool deleted = focused && VarToStr(RowValue(row, "DELETED")) == QLatin1String("Y");
    actEditAppointment->setEnabled(focused && !blocking && GrantedAt(KalmoraActionRights::BookAppointments, location));
    actSelectCurrent->setEnabled(focused);
    actDeselectCurrent->setEnabled(focused);
    actSelectAll->setEnabled(focused);
    actDeselectAll->setEnabled(focused);
    actGotoScheduler->setEnabled(focused && GrantedAt(KalmoraScreens::Schedule, location));
    // Delete and Cancel work on the flagged entries and not on the current row, so they depend on
    // FSelections. Their rights are not tested here.
    actDeleteAppointment->setEnabled(focused && !FSelections.isEmpty());
    actCancelAppointments->setEnabled(focused && !FSelections.isEmpty());
    // Only a deleted row can be undeleted, and blockings and appointments have separate rights for
    // it.
    actUndeleteAppointment->setEnabled(focused && deleted && GrantedAt(blocking ? KalmoraActionRights::UndeleteBlockings : KalmoraActionRights::UndeleteAppointments, location));
}

bool TKalmoraFindAppointmentDialogModuleForm::StatusMenuAllowed(int ARow) const
{
    // The status can be changed only for an appointment that is neither a blocking nor deleted,
    // and only with the right at its location. An invalid row gives false, so no menu opens for
    // it.
    if (ARow < 0 || ARow >= RowCount())
        return false;
    return VarToStr(RowValue(ARow, "STATUS")) != QLatin1String("B") &&
           VarToStr(RowValue(ARow, "DELETED")) != QLatin1String("Y") &&
           GrantedAt(KalmoraActionRights::ChangeAppointmentStatus, VarToInt(RowValue(ARow, "LOCATION_ID")));
}

void TKalmoraFindAppointmentDialogModuleForm::CloseWith(int AModalResult)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->EndWait(true);
    // The result is stored as a property before hiding, so that code reacting to the hide can
    // already read it. The form is only hidden here and not destroyed.
    setProperty("ModalResult", AModalResult);
    hide();
}
