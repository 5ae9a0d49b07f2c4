/*
 * Builds the main window and links it to the module manager, which calls back as screens are
 * checked, created, shown, changed and closed. FormCreate makes the widgets first, then connects
 * the callbacks and puts on the signed-out look. When a screen becomes active again,
 * ModuleMgrChange empties the caption, notes and tool bar, and ModuleMgrShowModule fills caption
 * and tool bar from the screen's form. FActived, the signed-in state, and FLocked, set by the host
 * functions such as Suspend and Lock, are shared by the Update methods, which turn them into
 * enabled or disabled items.
 */
#include "Shell/KalmoraMain.h"

#include "Colors.h"
#include "Containers/OrbelCollection.h"
#include "Containers/OrbelWinXPBar.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraInstantReminders.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraModuleMenus.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraTheme.h"
#include "KalmoraVersion.h"
#include "Application/OrbelInstanceControl.h"
#include "Modules/OrbelFormContainer.h"
#include "TitleBar/OrbelTitleBar.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDomDocument>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSettings>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTextStream>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

constexpr TColor clWorkSpace = 6179907;
constexpr TColor clCaptionBar = 5390907;
constexpr TColor clSideBar = 4207662;
constexpr TColor clSideBarHeader = 6968908;
constexpr TColor clHeaderLine = 3550503;
constexpr TColor clSideBarFont = 13680776;
constexpr TColor clMainDockBar = 16052204;

// The maker's and the remote-support service's web sites.
const QString MakerSite = QStringLiteral("https://www.quorvane.example");
const QString RemoteSupportSite = QStringLiteral("https://remote-support.example");


// A toolbar picture of the data module as an icon (none without one).
QIcon MainToolBarIcon(int AIndex)
{
    TKalmoraGlobalResources *res = GlobalResources();
    // The list must be longer than the index: "Back" asks for picture 101 and so needs at least
    // 102 pictures. Otherwise the action gets an empty icon and shows its text alone.
    if (!res || AIndex < 0 || AIndex >= res->imgToolBars.size())
        return QIcon();
    return QIcon(QPixmap::fromImage(res->imgToolBars.at(AIndex)));
}

// QColor's name() gives the "#rrggbb" form that style sheets accept; the notes grid takes its two
// colours this way.
QString CssColor(TColor AColor)
{
    return ColorToQColor(AColor).name();
}

} // namespace

namespace KalmoraMainLocal {

// The handle between the side bar and the work space, shaded from the side
// bar's colour to the caption bar's. Painted here rather than by a style
// sheet on the splitter: a style sheet there would hand every widget of every
// screen in the work space to the style-sheet style, which keeps rule caches
// per widget (some 10 MB for a client record alone).
class TSideBarSplitterHandle : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The gradient runs from the left edge to the right edge along the top line, so the shade
        // changes across the handle and stays the same down its height.
        QLinearGradient shade(rect().topLeft(), rect().topRight());
        shade.setColorAt(0, ColorToQColor(clSideBar));
        shade.setColorAt(1, ColorToQColor(clCaptionBar));
        painter.fillRect(rect(), shade);
    }
};

class TSideBarSplitter : public QSplitter
{
public:
    using QSplitter::QSplitter;

protected:
    // QSplitter calls this itself when it needs a handle for a child, so the shaded handle appears
    // without further wiring. The splitter is the handle's parent and frees it.
    QSplitterHandle *createHandle() override { return new TSideBarSplitterHandle(orientation(), this); }
};

// The hot-key line of the status bar. A line wider than the window shows the
// entries that fit whole instead of one cut in the middle; the whole line is
// its tool tip then.
class THotKeyLine : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *Event) override
    {
        // Shown() returns the unchanged text when the line fits, so equality means that QLabel can
        // paint it as usual. Otherwise the shortened line is drawn here and text() keeps the whole
        // line for the tool tip.
        const QString shown = Shown();
        if (shown == text()) {
            QLabel::paintEvent(Event);
            return;
        }
        QTextDocument doc;
        Prepare(doc, shown);
        QPainter painter(this);
        const QRect area = contentsRect();
        // Centres the line vertically: with an area 20 high and a document 14 high it starts 3
        // below the top.
        painter.translate(area.left(), area.top() + (area.height() - doc.size().height()) / 2);
        QAbstractTextDocumentLayout::PaintContext context;
        // A paint context starts with a palette of its own; the label's palette is handed over so
        // that the shortened line has the same text colour as the full one.
        context.palette = palette();
        doc.documentLayout()->draw(&painter, context);
    }
    bool event(QEvent *Event) override
    {
        // A line that fits leaves the event to QLabel. For a shortened one the rich text goes
        // through a document first, so the tip shows the plain words without the markup.
        if (Event->type() == QEvent::ToolTip && Shown() != text()) {
            QTextDocument doc;
            doc.setHtml(text());
            QToolTip::showText(static_cast<QHelpEvent *>(Event)->globalPos(), doc.toPlainText(), this);
            return true;
        }
        return QLabel::event(Event);
    }

private:
    void Prepare(QTextDocument &ADoc, const QString &AText) const
    {
        // Measuring in Shown() and drawing in paintEvent both go through here. Font and margin
        // must be the same for both, or a line measured as fitting would be drawn too wide.
        ADoc.setDefaultFont(font());
        ADoc.setDocumentMargin(0);
        ADoc.setHtml(AText);
    }
    // The whole line when it fits, else the entries ("<b>F9</b> [New client]") that do.
    QString Shown() const
    {
        const int room = contentsRect().width();
        QTextDocument doc;
        Prepare(doc, text());
        if (doc.idealWidth() <= room)
            return text();
        QString shown;
        // Each entry reaches from one bold mark to the next, and the last one to the end of the
        // text. Entries are added from the left until the next would pass the room: with entries
        // 80, 90 and 100 wide and room for 200, the first two stay. Text before the first bold
        // mark is left out, and when not even the first entry fits the result is empty.
        for (qsizetype from = text().indexOf(QLatin1String("<b>")); from >= 0;) {
            const qsizetype next = text().indexOf(QLatin1String("<b>"), from + 1);
            const QString longer = shown + text().mid(from, next < 0 ? -1 : next - from);
            Prepare(doc, longer);
            if (doc.idealWidth() > room)
                break;
            shown = longer;
            from = next;
        }
        return shown;
    }
};

} // namespace KalmoraMainLocal

QString KalmoraProductTitle()
{
    return QStringLiteral("Kalmora");
}

// Host functions get argument lists of varying length. A missing argument becomes an invalid
// QVariant, which converts to an empty string, so ShowHotKeys without arguments empties the line
// instead of reading past the list.
QVariant KalmoraArg(const QVariantList &Args, int Index)
{
    return Index >= 0 && Index < Args.size() ? Args.at(Index) : QVariant();
}

int KalmoraMaxInstances(const QDomDocument *AConfig)
{
    if (!AConfig)
        return 1;
    const QDomNodeList sections = AConfig->elementsByTagName(QStringLiteral("kalmora3"));
    for (int i = 0; i < sections.size(); ++i) {
        // The first section that has an "instances" element decides, even when its value is
        // unusable: " 3 " gives 3, while "0", "-2" or "two" give 1 and later sections are not
        // looked at. No configuration or no such element gives 1 as well.
        const QDomElement instances = sections.at(i).firstChildElement(QStringLiteral("instances"));
        if (instances.isNull())
            continue;
        bool ok = false;
        const int value = instances.text().trimmed().toInt(&ok);
        return ok && value > 0 ? value : 1;
    }
    return 1;
}

TKalmoraMainForm::TKalmoraMainForm(QWidget *AParent)
    : TKalmoraApplicationForm(AParent)
{
    FormCreate();
}

TKalmoraMainForm::~TKalmoraMainForm()
{
    // Screens must not call back into a half-destroyed window.
    if (ModuleMgr) {
        // The callbacks hold a pointer to this window, and deleting the manager takes its screens
        // down too. They are therefore emptied before the delete, not after it.
        ModuleMgr->OnModuleCallFunc = nullptr;
        ModuleMgr->OnChange = nullptr;
        ModuleMgr->OnShowModule = nullptr;
        ModuleMgr->OnChanging = nullptr;
        ModuleMgr->OnEnableModule = nullptr;
        ModuleMgr->OnStart = nullptr;
        ModuleMgr->OnActivateModule = nullptr;
        // The screens go first, while the work space they live in still exists.
        delete ModuleMgr;
        // ActiveEmbeddedForm, the hot keys and the event filter test this pointer for null, so it
        // is cleared instead of being left dangling for the rest of the destruction.
        ModuleMgr = nullptr;
    }
    if (FRegisteredSessionNotification)
        UnregisterSessionNotification();
}

QString TKalmoraMainForm::BaseCaption() const
{
    // A build without a comment shows no empty parentheses, as the splash does.
    const QString comment = QStringLiteral(KALMORA_VERSION_COMMENT);
    return KalmoraProductTitle() + QStringLiteral(" V") + QStringLiteral(KALMORA_VERSION)
        + (comment.isEmpty() ? QString() : QStringLiteral(" (") + comment + QStringLiteral(")"));
}

void TKalmoraMainForm::FormCreate()
{
    TKalmoraApplicationForm::FormCreate();
    // Menus, pop-ups, tool buttons and the status bar are drawn by the
    // program's own theme, selected once by its name.
    if (!qobject_cast<TKalmoraTheme *>(QApplication::style()))
        SelectToolbarTheme(QStringLiteral("KalmoraTheme"));
    // Everything below relies on the widgets, actions and module manager made here:
    // ConnectModuleManager and ConnectCaptionBar set callbacks on them, and ResetMainWindow uses
    // them without null checks.
    CreateComponents();
    if (auto *res = GlobalResources()) {
        QFont f = font();
        // Takes over the family alone; the size and weight of the window's own font stay.
        f.setFamily(res->SystemFont().family());
        setFont(f);
        res->SetVersion(QStringLiteral(KALMORA_VERSION));
    }
    FNotes.Clear();
    // The result is kept because the suspend and resume handlers do nothing without a
    // registration, and the destructor undoes it just when it was made.
    FRegisteredSessionNotification = RegisterSessionNotification();
    setWindowTitle(BaseCaption());
    ConnectModuleManager();
    ConnectCaptionBar();
    ResetMainWindow();
    HotKeys->clear();
    // ResetMainWindow has hidden the hot-key line; here it is shown again, empty, while its
    // picture stays hidden until a screen supplies a text.
    HotKeys->setVisible(true);
    LayoutStatusBar();
    InstantReminders = new TKalmoraInstantReminderScheduler(this, ModuleMgr);
    // Key preview and the caption bar's focus are seen through one filter.
    qApp->installEventFilter(this);
    // Three note lines until the user's settings say otherwise.
    SetNotesRowHeights(3);
    RestoreWindowPlacement();
}

// Where the user left the window (its state too); maximised at first start.
// Kept on this computer, not with the user's settings: it is the screen's.
void TKalmoraMainForm::RestoreWindowPlacement()
{
    // At first start the stored value is missing, so restoreGeometry gets an empty array and
    // returns false, and the defaults below apply. Scope and names must match those in
    // SaveWindowPlacement, or the stored placement is not found.
    QSettings settings(QSettings::UserScope, QStringLiteral("Kalmora"), QStringLiteral("MainWindow"));
    if (restoreGeometry(settings.value(QStringLiteral("Geometry")).toByteArray()))
        return;
    // The screen's whole work area as the normal size too: without a window
    // manager (or when it ignores the request) the window still fills the
    // screen instead of opening at a fraction of it.
    if (const QScreen *scr = screen())
        setGeometry(scr->availableGeometry());
    // Adds the maximised flag to the present state instead of replacing it, so other state flags
    // are kept.
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TKalmoraMainForm::SaveWindowPlacement()
{
    QSettings settings(QSettings::UserScope, QStringLiteral("Kalmora"), QStringLiteral("MainWindow"));
    settings.setValue(QStringLiteral("Geometry"), saveGeometry());
}

void TKalmoraMainForm::CreateComponents()
{
    // The order matters. CreateMenus makes the menus and ModuleMenus, CreateSideBar the splitter
    // that CreateWorkSpace puts its panel into, and CreateModuleManager comes last because it
    // hands the menu bar and the shortcut bar on to ModuleMenus.
    CreateMenus();
    CreateSideBar();
    CreateWorkSpace();
    CreateStatusBar();
    CreateNotesMenu();
    AutoLogoutTimer = new QTimer(this);
    // Each tick adds 20 seconds to FIdleCounter, so idle time is measured in steps of 20: a limit
    // of one minute, 60 seconds, is reached on the third tick without input. The timer is not
    // started here but by AutoLogout, once a user with an interval above zero is signed in.
    AutoLogoutTimer->setInterval(20000);
    connect(AutoLogoutTimer, &QTimer::timeout, this, [this] { AutoLogoutTimerTimer(); });
    CreateModuleManager();
}

void TKalmoraMainForm::CreateMenus()
{
    MainMenu = new QMenuBar(this);
    setMenuBar(MainMenu);
    // Each entry names the member that receives the menu. The object names are more than labels:
    // ResetMainWindow compares them with "GENERAL" and "HELP" to decide which menus stay usable
    // while signed out, so renaming one there or here alone would disable it.
    const struct
    {
        QMenu **Menu;
        const char *Caption;
        const char *Name;
    } items[] = {{&General, "&File", "GENERAL"},           {&Operations, "&Operations", "OPERATIONS"},
                 {&Actions, "&Actions", "ACTIONS"},        {&Reports, "&Reports", "REPORTS"},
                 {&PDFForms, "For&ms", "PDFFORMS"},        {&WordDocuments, "&Documents", "WORDDOCUMENTS"},
                 {&Settings, "&Settings", "SETTINGS"},     {&Housekeeping, "Hous&ekeeping", "HOUSEKEEPING"},
                 {&Help, "&Help", "HELP"}};
    // Each menu has a letter of its own, so Alt and that letter reach it
    // without the mouse.
    for (const auto &item : items) {
        *item.Menu = MainMenu->addMenu(QString::fromLatin1(item.Caption));
        (*item.Menu)->setObjectName(QString::fromLatin1(item.Name));
        (*item.Menu)->menuAction()->setObjectName(QString::fromLatin1(item.Name));
    }
    // Both functions add to menus that the loop above has created, so they cannot run before it.
    CreateFileMenu();
    CreateHelpMenu();
    connect(General, &QMenu::aboutToShow, this, [this] { UpdateFileActions(); });
    connect(Help, &QMenu::aboutToShow, this, [this] { UpdateFileActions(); });
    // The template list is read again each time the menu opens.
    connect(WordDocuments, &QMenu::aboutToShow, this, [this] { ModuleMenus->DocumentsMenuPopup(WordDocuments); });
}

void TKalmoraMainForm::CreateFileMenu()
{
    actSignIn = General->addAction(QStringLiteral("Sign in"), this, [this] { SignIn(); });
    actSignout = General->addAction(QStringLiteral("Sign out"), this, [this] { SignOut(); });
    actResetPassword = General->addAction(QStringLiteral("Reset Password"), this, [this] { ResetPassword(); });
    General->addSeparator();
    actAvailabeServers =
        General->addAction(QStringLiteral("Available servers..."), this, [this] { AvailableServers(); });
    actConnectTo = General->addAction(QStringLiteral("Connect to server..."), this, [this] { ConnectToServer(); });
    General->addSeparator();
    // The object exists from here on, but its menu bar, shortcut bar, module manager and lock test
    // are filled in later by CreateModuleManager.
    ModuleMenus = new TKalmoraModuleMenus(this);
    actImportWordTemplate = General->addAction(QStringLiteral("Import Word Template ..."), this,
                                               [this] { ModuleMenus->ImportWordTemplate(); });
    actRemoveDocuments = General->addAction(QStringLiteral("Remove imported document(s)..."), this,
                                            [this] { ModuleMenus->RemoveImportedDocuments(); });
    General->addSeparator();
    actExit = General->addAction(QStringLiteral("Exit"), this, [this] {
        // The active screen is asked before the close starts, so a refusal leaves the window as it
        // was. closeEvent puts the same question again and adds CheckDataIntegrity, since a window
        // can be closed without this item.
        if (auto *form = ActiveEmbeddedForm(); form && !form->SendOrDiscardChanges())
            return;
        close();
    });
}

void TKalmoraMainForm::CreateHelpMenu()
{
    // The address is captured by value because the action outlives this call. OpenWebPage, when
    // set, takes the place of opening through the resources; with neither present a click does
    // nothing. Hidden items join WebActions as well, so the lock covers them if they are shown
    // later.
    const auto addWeb = [this](const QString &ACaption, const QString &AUrl, bool AVisible) {
        QAction *a = Help->addAction(ACaption, this, [this, AUrl] {
            if (OpenWebPage)
                OpenWebPage(AUrl);
            else if (auto *res = GlobalResources())
                res->OpenFile(this, AUrl);
        });
        a->setVisible(AVisible);
        WebActions << a;
    };
    addWeb(QStringLiteral("Learning Center..."), MakerSite + QStringLiteral("/learningcenter/"), true);
    addWeb(QStringLiteral("Release notes..."), MakerSite + QStringLiteral("/releases"), true);
    addWeb(QStringLiteral("Integrated forms update..."), MakerSite + QStringLiteral("/forms"), true);
    addWeb(QStringLiteral("Most recent newsletter"), MakerSite + QStringLiteral("/newsletter_us.pdf"), false);
    addWeb(QStringLiteral("ICD10 Information"), MakerSite + QStringLiteral("/icd10/index.html"), false);
    Help->addSeparator();
    addWeb(QStringLiteral("Request Remote Assistance..."), RemoteSupportSite + QStringLiteral("/Customer/Code.aspx"),
           true);
    WebActions << Help->addAction(QStringLiteral("Pending form(s)"));
    Help->addSeparator();
    actAbout = Help->addAction(QStringLiteral("About..."), this, [this] { ModuleMgr->ShowModule(QStringLiteral("M_ABOUT")); });
    // UpdateFileActions disables the entries of WebActions while the window is locked. "About"
    // belongs there although it opens a screen and not a web page.
    WebActions << actAbout;
}

// The splitter and the quick-access side bar with the key information below it.
void TKalmoraMainForm::CreateSideBar()
{
    Splitter = new KalmoraMainLocal::TSideBarSplitter(Qt::Horizontal, this);
    // Without this a drag past the minimum width of 120 would fold the side bar away to nothing;
    // now the drag stops at that width.
    Splitter->setChildrenCollapsible(false);
    Splitter->setHandleWidth(4);
    setCentralWidget(Splitter);

    SideBar = new TKHeaderPanel(Splitter);
    SideBar->setObjectName(QStringLiteral("SideBar"));
    SideBar->SetCaption(QStringLiteral("  Quick Access"));
    SideBar->SetHeaderSize(32);
    SideBar->SetColor(clSideBar);
    SideBar->SetBorderColor(clSideBar);
    SideBar->SetHeaderColor(clSideBarHeader);
    SideBar->SetHeaderLineColor(clHeaderLine);
    SideBar->setMinimumWidth(120);
    auto *sideLayout = new QVBoxLayout(SideBar);
    // The top margin leaves the panel's own header free: a header of 32 puts the first widget at
    // 34.
    sideLayout->setContentsMargins(0, SideBar->HeaderSize() + 2, 0, 4);
    sideLayout->setSpacing(4);
    QuickAccessBar = new TKWinXPBar(SideBar);
    QuickAccessBar->setObjectName(QStringLiteral("QuickAccessBar"));
    // The group's header names what it holds; its items show the screens' pictures.
    QuickAccessBar->SetCaption(QStringLiteral("Shortcuts"));
    if (auto *res = GlobalResources())
        QuickAccessBar->SetImageList(res->imgModules);
    // The shortcuts scroll in the room the key information leaves them instead of running under the photo.
    auto *quickAccess = new QScrollArea(SideBar);
    quickAccess->setObjectName(QStringLiteral("QuickAccessScroll"));
    quickAccess->setFrameShape(QFrame::NoFrame);
    quickAccess->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    quickAccess->setWidgetResizable(true);
    quickAccess->viewport()->setAutoFillBackground(false);
    quickAccess->setWidget(QuickAccessBar);
    // The stretch of 1 gives the shortcuts the height that is left over, while the photo and key
    // information below have none and keep to their own needs.
    sideLayout->addWidget(quickAccess, 1);
    // Must run before the next two lines, which place the pnlPhotos and pnlKeyInfo panels it
    // provides.
    CreateKeyInformation(SideBar);
    sideLayout->addWidget(pnlPhotos);
    sideLayout->addWidget(pnlKeyInfo);
}

// The right side: caption bar, tool bars and the space the screens open in.
void TKalmoraMainForm::CreateWorkSpace()
{
    pnlWorkSpace = new QWidget(Splitter);
    pnlWorkSpace->setObjectName(QStringLiteral("pnlWorkSpace"));
    pnlWorkSpace->setAutoFillBackground(true);
    QPalette pal = pnlWorkSpace->palette();
    pal.setColor(QPalette::Window, ColorToQColor(clWorkSpace));
    pnlWorkSpace->setPalette(pal);
    auto *wsLayout = new QVBoxLayout(pnlWorkSpace);
    wsLayout->setContentsMargins(0, 0, 0, 0);
    wsLayout->setSpacing(0);
    CreateCaptionBar();
    wsLayout->addWidget(CaptionBar);
    CreateDockBar();
    wsLayout->addWidget(MainDockBar);

    ModuleSpace = new TKFormContainer(pnlWorkSpace);
    ModuleSpace->setObjectName(QStringLiteral("ModuleSpace"));
    ModuleSpace->setAutoFillBackground(true);
    // Uses the same palette as the panel around it, so no edge shows between the two while no
    // screen is open.
    ModuleSpace->setPalette(pal);
    wsLayout->addWidget(ModuleSpace, 1);
    // The title label is in no layout. PlaceBrandTitle sizes and centres it, and has to be called
    // again when the text or the window's size changes.
    lblModuleSpace = new QLabel(ModuleSpace);
    lblModuleSpace->setObjectName(QStringLiteral("lblModuleSpace"));
    QFont titleFont = lblModuleSpace->font();
    titleFont.setBold(true);
    titleFont.setPointSize(24);
    lblModuleSpace->setFont(titleFont);
    lblModuleSpace->setStyleSheet(QStringLiteral("color:white;"));
    lblModuleSpace->setTextFormat(Qt::PlainText);

    // Adding the two again fixes their order: side bar at index 0, work space at index 1. The
    // stretch factor and the sizes below go by these indexes, so that a wider window gives its
    // extra width to the work space.
    Splitter->addWidget(SideBar);
    Splitter->addWidget(pnlWorkSpace);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({190, 1000});
    // Dragging the handle resizes the side bar without a resize event for the window, so the first
    // status panel has to be brought to the new width from here.
    connect(Splitter, &QSplitter::splitterMoved, this, [this] { LayoutStatusBar(); });
}

// The caption bar and the client notes grid it holds.
void TKalmoraMainForm::CreateCaptionBar()
{
    CaptionBar = new TKCaptionBar(pnlWorkSpace);
    CaptionBar->setObjectName(QStringLiteral("CaptionBar"));
    // A starting height. UpdateSettings replaces it with one worked out from the number of note
    // lines the user has chosen.
    CaptionBar->setFixedHeight(89);
    CaptionBar->SetColor(clCaptionBar);
    CaptionBar->SetBorderColor(clCaptionBar);
    CaptionBar->SetDropDownHighlightColor(clCaptionBar);
    CaptionBar->SetDropDownCount(20);
    CaptionBar->SetTitleHeight(30);
    CaptionBar->SetDefaultTitleWidth(220);
    if (auto *res = GlobalResources())
        CaptionBar->SetImages(res->imgModules32);

    // The grid is a child of the caption bar but in no layout; resizeEvent gives it the bar's
    // AlignmentRect. The first column is fixed at 18 and the second takes the remaining width.
    grdNotes = new QTableWidget(0, 2, CaptionBar);
    grdNotes->setObjectName(QStringLiteral("grdNotes"));
    grdNotes->setShowGrid(false);
    grdNotes->horizontalHeader()->hide();
    grdNotes->verticalHeader()->hide();
    grdNotes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdNotes->setSelectionMode(QAbstractItemView::SingleSelection);
    grdNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNotes->setColumnWidth(0, 18);
    grdNotes->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdNotes->setFrameShape(QFrame::NoFrame);
    grdNotes->setStyleSheet(QStringLiteral("QTableWidget{background:%1;color:%2;}")
                                .arg(CssColor(clCaptionBar), CssColor(clSideBarFont)));
    grdNotes->setContextMenuPolicy(Qt::CustomContextMenu);
    grdNotes->installEventFilter(this);
}

// The main tool bar and the navigation between open screens.
void TKalmoraMainForm::CreateDockBar()
{
    MainDockBar = new QWidget(pnlWorkSpace);
    MainDockBar->setObjectName(QStringLiteral("MainDockBar"));
    MainDockBar->setAutoFillBackground(true);
    QPalette dockPal = MainDockBar->palette();
    dockPal.setColor(QPalette::Window, ColorToQColor(clMainDockBar));
    MainDockBar->setPalette(dockPal);
    auto *dockLayout = new QHBoxLayout(MainDockBar);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    MainToolBar = new QToolBar(MainDockBar);
    MainToolBar->setObjectName(QStringLiteral("MainToolBar"));
    MainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    NaviToolBar = new QToolBar(MainDockBar);
    NaviToolBar->setObjectName(QStringLiteral("NaviToolBar"));
    NaviToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    dockLayout->addWidget(MainToolBar, 1);
    dockLayout->addWidget(NaviToolBar, 0);
    actPriorModule = NaviToolBar->addAction(QStringLiteral("Back"), this, [this] {
        if (auto *res = GlobalResources())
            res->HideMessage();
        // Moves one step back among the open screens, as 1 in "Next" moves one step forward.
        // UpdateNavigation disables the buttons at either end.
        ModuleMgr->GotoModule(-1);
    });
    actNextModule = NaviToolBar->addAction(QStringLiteral("Next"), this, [this] {
        if (auto *res = GlobalResources())
            res->HideMessage();
        ModuleMgr->GotoModule(1);
    });
    actCloseModule = NaviToolBar->addAction(QStringLiteral("Close"), this, [this] {
        if (auto *res = GlobalResources())
            res->HideMessage();
        // The last open screen is not closed: with two active screens the current one goes, with
        // one nothing happens. The navigation is refreshed in either case.
        if (ModuleMgr->ActiveCount() > 1)
            if (TKCustomModule *m = ModuleMgr->ActiveModule())
                m->Close();
        UpdateNavigation();
    });
    actPriorModule->setIcon(MainToolBarIcon(101));
    actNextModule->setIcon(MainToolBarIcon(102));
    actCloseModule->setIcon(MainToolBarIcon(103));
}

void TKalmoraMainForm::CreateStatusBar()
{
    StatusBar = new QStatusBar(this);
    setStatusBar(StatusBar);
    StatusPanel0 = new QLabel(StatusBar);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    imgHotKeys = new QLabel(StatusBar);
    imgHotKeys->setObjectName(QStringLiteral("imgHotKeys"));
    // value(0) yields an empty image when the list has no pictures, where indexing would fail.
    imgHotKeys->setPixmap(
        QPixmap::fromImage(KalmoraBuildImageList(TKalmoraImageList::KeyInformation, 16).value(0)));
    imgHotKeys->hide();
    HotKeys = new KalmoraMainLocal::THotKeyLine(StatusBar);
    HotKeys->setObjectName(QStringLiteral("HotKeys"));
    HotKeys->setTextFormat(Qt::RichText);
    // A screen's hot-key line can be longer than the screen is wide: it ends
    // at the window's edge rather than widening the window past the screen.
    HotKeys->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The first panel is kept as wide as the side bar by LayoutStatusBar, so the hot keys start
    // under the work space. The order in which the three are added is their order on screen.
    StatusBar->addWidget(StatusPanel0);
    StatusBar->addWidget(imgHotKeys);
    StatusBar->addWidget(HotKeys, 1);
}

void TKalmoraMainForm::CreateNotesMenu()
{
    popNotes = new QMenu(this);
    actNewNotes = popNotes->addAction(QStringLiteral("New Notes"), this, [this] { NewNote(); });
    actDeleteNotes = popNotes->addAction(QStringLiteral("Delete Selected Notes"), this, [this] { DeleteNote(); });
    actEditNotes = popNotes->addAction(QStringLiteral("Edit Selected Notes"), this, [this] { EditNote(); });
    popNotes->addSeparator();
    actTreatmentPlan = popNotes->addAction(QStringLiteral("Treatment Plan..."), this, [this] { OpenTreatmentPlan(); });
    actTreatmentPlan->setToolTip(QStringLiteral("Client treatment plan"));
    actNewNotes->setIcon(MainToolBarIcon(104));
    actDeleteNotes->setIcon(MainToolBarIcon(105));
    actEditNotes->setIcon(MainToolBarIcon(106));
    actTreatmentPlan->setIcon(MainToolBarIcon(107));
    // The note actions depend on the state at that moment, so they are worked out when the menu is
    // about to open and not kept up to date in between.
    connect(popNotes, &QMenu::aboutToShow, this, [this] { UpdateNotesActions(); });
}

void TKalmoraMainForm::CreateModuleManager()
{
    ModuleMgr = new TKModuleManager(this);
    ModuleMgr->SetOptions(moIgnoreIfNoFormClass);
    ModuleMgr->SetMainForm(this);
    ModuleMenus->MainMenu = MainMenu;
    ModuleMenus->QuickAccessBar = QuickAccessBar;
    ModuleMenus->ModuleMgr = ModuleMgr;
    // Passed as a function, not as a value, so ModuleMenus reads the lock as it is at the moment
    // it asks.
    ModuleMenus->LockState = [this] { return FLocked; };
    if (auto *res = GlobalResources())
        ModuleMenus->Images = res->imgModules;
}

void TKalmoraMainForm::ConnectModuleManager()
{
    // These callbacks drop the manager argument and pass the rest on. Answers go back through the
    // reference parameters, such as Allow, the created form, the modal result and a call's result,
    // so the handlers must keep taking them by reference.
    ModuleMgr->OnAuthenticateModule = [this](TKModuleManager *, TKCustomModuleClass c, bool &Allow) {
        ModuleMgrAuthenticateModule(c, Allow);
    };
    ModuleMgr->OnCreateForm = [this](TKModuleManager *, TKCustomModule *m, TKCustomModuleFormClass fc,
                                     TKCustomModuleForm *&f) { ModuleMgrCreateForm(m, fc, f); };
    ModuleMgr->OnShowModule = [this](TKModuleManager *, TKCustomModule *m, TModalResult &r) {
        ModuleMgrShowModule(m, r);
    };
    ModuleMgr->OnChange = [this](TKModuleManager *, TKCustomModule *m) { ModuleMgrChange(m); };
    ModuleMgr->OnChanging = [this](TKModuleManager *, TKCustomModule *s, TKCustomModule *d, bool &Allow) {
        ModuleMgrChanging(s, d, Allow);
    };
    ModuleMgr->OnInitModule = [this](TKModuleManager *, TKCustomModule *m) { ModuleMgrInitModule(m); };
    ModuleMgr->OnEnableModule = [this](TKModuleManager *, int id, bool e) { ModuleMgrEnableModule(id, e); };
    ModuleMgr->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *m, const QString &s, const QString &f,
                                         const QVariantList &a, QVariant &r) { ModuleMgrCallFunc(m, s, f, a, r); };
    ModuleMgr->OnModulePosition = [](TKModuleManager *, TKCustomModule *m, TKModulePosition &p) {
        // A newly opened screen replaces the history after the current one.
        if (qobject_cast<TKalmoraEmbeddedModule *>(m))
            p = spStayOnTop;
    };
    ModuleMgr->OnStart = [this](TKModuleManager *) { ModuleMgrStart(); };
    ModuleMgr->OnActivateModule = [this](TKModuleManager *, TKCustomModule *m) { ModuleMgrActivateModule(m); };
}

void TKalmoraMainForm::ModuleMgrActivateModule(TKCustomModule *AModule)
{
    // Back, Next, Close and a reopened entry make an existing screen active
    // without opening it again: its form goes back into the work space with
    // its own toolbar and caption, as when it was first shown.
    auto *form = AModule ? qobject_cast<TKalmoraEmbeddedModuleForm *>(AModule->Form()) : nullptr;
    // A form that already fills the work space is left alone; running ModuleMgrChange for it again
    // would wipe the notes and the caption it has set. When the forms differ, the change comes
    // first and the showing second, because the change clears what the showing fills.
    if (form && qobject_cast<TKalmoraEmbeddedModule *>(AModule) && ModuleSpace->Form() != form) {
        ModuleMgrChange(AModule);
        TModalResult result = 0;
        ModuleMgrShowModule(AModule, result);
    }
    UpdateNavigation();
}

QString TKalmoraMainForm::CaptionText(TKCustomModule *AModule) const
{
    // A caption already in the bar wins. Otherwise the class caption is used without its folder:
    // "Clients\Visits" is cut after the first backslash and gives "Visits", "A\B\C" gives "B\C",
    // and a caption without a backslash stays whole.
    QString text = CaptionBar->Caption();
    if (text.isEmpty() && AModule && AModule->ClassType()) {
        // Module captions carry their menu folder before the first backslash.
        text = AModule->ClassType()->Caption();
        const int slash = text.indexOf(u'\\');
        if (slash >= 0)
            text = text.mid(slash + 1);
    }
    return text;
}

void TKalmoraMainForm::CaptionBarEnter()
{
    auto *form = ActiveEmbeddedForm();
    TKCustomModule *module = ModuleMgr->ActiveModule();
    if (!form || !qobject_cast<TKalmoraEmbeddedModule *>(module))
        return;
    QString text = CaptionText(module);
    int image = CaptionBar->ImageIndex();
    // The form may alter text and image through the references. When it returns false the bar is
    // left as it is.
    if (form->ModuleOptions(0, text, image)) {
        CaptionBar->BeginUpdate();
        CaptionBar->SetCaption(text);
        CaptionBar->SetImageIndex(image);
        CaptionBar->EndUpdate();
    }
}

// The first argument of ModuleOptions tells the form what is asked: 0 for the caption and picture
// to show, 1 for the entries of the drop-down list, 2 for whether a chosen title is accepted, 3
// for what a changed title becomes. Text and image go in with the present values and may come back
// altered; in the questions other than 2, false means that the altered values are not used.
void TKalmoraMainForm::ConnectCaptionBar()
{
    // This suspends the module manager while the list is open, not the window: FLocked is
    // untouched. The close-up handler below is its counterpart and must stay paired with it.
    CaptionBar->OnDropdown = [this](QObject *) { ModuleMgr->Suspend(); };
    CaptionBar->OnCloseUp = [this](QObject *) {
        ModuleMgr->Resume();
        ModuleMgr->Activate();
    };
    CaptionBar->OnListSource = [this](QObject *, const QString &, const QString &, TStrings *AList) {
        if (auto *res = GlobalResources())
            res->HideMessage();
        auto *form = ActiveEmbeddedForm();
        if (!form || !AList)
            return;
        QString text = AList->Text();
        int image = CaptionBar->ImageIndex();
        if (form->ModuleOptions(1, text, image))
            AList->SetText(text);
    };
    CaptionBar->OnAcceptCaption = [this](QObject *, const QString &ATitle, const QString &AID, bool &Accept) {
        auto *form = ActiveEmbeddedForm();
        if (!form)
            return;
        // Under the lock a title is refused without asking the form, since accepting one could
        // switch the screen to another record.
        if (FLocked) {
            Accept = false;
            return;
        }
        // Title and ID travel to the form as one text: the title "North" with the ID "42" becomes
        // "North=42", and without an ID it is just "North".
        QString text = ATitle;
        if (!AID.isEmpty())
            text += u'=' + AID;
        int image = CaptionBar->ImageIndex();
        Accept = form->ModuleOptions(2, text, image);
        if (Accept)
            CaptionBar->SetImageIndex(image);
    };
    CaptionBar->OnCaptionChange = [this](QObject *, QString &ATitle, QString &AID) {
        auto *form = ActiveEmbeddedForm();
        if (!form)
            return;
        QString text = ATitle;
        if (!AID.isEmpty())
            text += u'=' + AID;
        int image = CaptionBar->ImageIndex();
        if (form->ModuleOptions(3, text, image)) {
            // Takes the form's answer apart at the first equals sign: "North=42" gives the title
            // "North" and the ID "42", and "North" alone clears the ID. ShowCaption replaces
            // equals signs inside a caption so that the first one is the separator.
            const int eq = text.indexOf(u'=');
            ATitle = eq < 0 ? text : text.left(eq);
            AID = eq < 0 ? QString() : text.mid(eq + 1);
            CaptionBar->SetImageIndex(image);
        }
    };
}

bool TKalmoraMainForm::CheckRunningCopies()
{
    // The control is made once and kept, so a later call returns the verdict already reached
    // instead of starting another check.
    if (!itInstance) {
        itInstance = new TKInstanceControl(this);
        itInstance->OnGetMaxInstances = [](QObject *, quint32 &AMax) {
            const auto *res = GlobalResources();
            AMax = quint32(KalmoraMaxInstances(res ? res->Config() : nullptr));
        };
        // The copy that ends says why: on its error stream when a running copy
        // came to the front, to the user when none answered.
        itInstance->OnMaxInstancesReached = [](QObject *, quint64 AHandle) {
            // With a window handle the running copy has come forward and the line on the error
            // stream is enough. A handle of zero means none answered, so the user is shown a
            // message as well.
            QTextStream(stderr) << "Kalmora is running already on this workstation"
                                << (AHandle ? ": its window is brought to the front." : ".") << Qt::endl;
            if (!AHandle && KalmoraCustomResources)
                KalmoraCustomResources->ShowMessage(mtInformation, QStringLiteral("Kalmora"),
                                                    QStringLiteral("Kalmora is running already on this workstation."),
                                                    QString());
        };
        // Both handlers are set before this call, so neither is missing if the control asks for
        // the limit or reports a refusal from here.
        itInstance->Loaded();
    }
    return !itInstance->Refused();
}

void TKalmoraMainForm::UpdateFileActions()
{
    for (QAction *a : std::as_const(WebActions))
        a->setEnabled(!FLocked);
    UpdateSessionActions();
    actImportWordTemplate->setEnabled(ModuleMenus->CanImportWordTemplate());
    actRemoveDocuments->setEnabled(ModuleMenus->CanRemoveImportedDocuments());
}

// The File items that follow the sign-in and the lock; none has a key, so
// they are set when the lock changes and when the menu opens.
void TKalmoraMainForm::UpdateSessionActions()
{
    // A password is reset inside a session and a server is chosen outside one, so the two items
    // are not enabled together here. The list of available servers depends on the lock alone.
    actResetPassword->setEnabled(FActived && !FLocked);
    actAvailabeServers->setEnabled(!FLocked);
    actConnectTo->setEnabled(!FActived);
    // A locked screen is not left through the menu: only signing in again goes on.
    if (actExit)
        actExit->setEnabled(!FLocked);
}

TKalmoraEmbeddedModuleForm *TKalmoraMainForm::ActiveEmbeddedForm() const
{
    // Null covers three cases: the manager is gone, no screen is active, or the active form is not
    // an embedded one. Callers take null to mean that there is nothing to save or to ask.
    return ModuleMgr ? qobject_cast<TKalmoraEmbeddedModuleForm *>(ModuleMgr->ActiveForm()) : nullptr;
}

bool TKalmoraMainForm::UserGranted(int AModuleID, int APermission) const
{
    TKalmoraUser *user = KalmoraCustomResources ? KalmoraCustomResources->User() : nullptr;
    // A user object alone is not a sign-in: its ID must be above zero. Without a user the answer
    // is no.
    return user && user->ID() > 0 && user->Granted(AModuleID, APermission, -1);
}

// ---------------------------------------------------------------------------
// The signed-out look.

void TKalmoraMainForm::ResetMainWindow()
{
    // Runs at start-up and after a session ends, so it must cope with widgets in either state. An
    // error in the first half skips the remaining steps there, yet the bars are still hidden and
    // the title is still shown below.
    try {
        actSignIn->setEnabled(true);
        actSignout->setEnabled(false);
        actResetPassword->setEnabled(false);
        actConnectTo->setEnabled(true);
        MainToolBar->clear();
        grdNotes->setRowCount(0);
        CaptionBar->Clear();
        for (QAction *a : MainMenu->actions()) {
            // A top-level entry without a submenu gets an empty name and is disabled with the
            // rest; File and Help stay open, since signing in is done from File.
            const QString name = a->menu() ? a->menu()->objectName() : QString();
            a->setEnabled(name == QLatin1String("GENERAL") || name == QLatin1String("HELP"));
        }
        ModuleMenus->ResetIntegrations();
    } catch (...) {
        // The look below is restored whatever failed above.
    }
    HotKeys->clear();
    HotKeys->hide();
    imgHotKeys->hide();
    SideBar->hide();
    MainDockBar->hide();
    CaptionBar->hide();
    StatusPanel0->clear();
    setWindowTitle(BaseCaption());
    QString title = KalmoraProductTitle();
    lblModuleSpace->setText(title);
    lblModuleSpace->show();
    PlaceBrandTitle();
}

void TKalmoraMainForm::PlaceBrandTitle()
{
    if (!lblModuleSpace || !ModuleSpace)
        return;
    // The title shrinks to the work space rather than run off its edges.
    constexpr int Margin = 16;
    QFont font = lblModuleSpace->font();
    // Each call starts from 24 points again, so the title grows back when the window is widened.
    // It shrinks a point at a time and stops at 9, even if it is still too wide: a work space 300
    // wide leaves room for 268.
    font.setPointSize(24);
    const int room = qMax(1, ModuleSpace->width() - 2 * Margin);
    while (font.pointSize() > 9 && QFontMetrics(font).horizontalAdvance(lblModuleSpace->text()) > room)
        font.setPointSize(font.pointSize() - 1);
    lblModuleSpace->setFont(font);
    lblModuleSpace->adjustSize();
    // Half of the spare width goes to the left: 800 for a label of 300 gives 250. When the label
    // is the wider one, the position stops at 0 so that its beginning stays in view.
    lblModuleSpace->move(qMax(0, (ModuleSpace->width() - lblModuleSpace->width()) / 2),
                         qMax(0, (ModuleSpace->height() - lblModuleSpace->height()) / 2));
}

void TKalmoraMainForm::LayoutStatusBar()
{
    if (!SideBar || !StatusPanel0)
        return;
    // The panel ends where the work space begins: a side bar of 190 and a handle of 4 make it 194.
    // A hidden side bar counts as 0, so the hot keys move to the left edge.
    const int size = (SideBar->isVisible() ? SideBar->width() + Splitter->handleWidth() : 0);
    StatusPanel0->setFixedWidth(qMax(0, size));
}

void TKalmoraMainForm::resizeEvent(QResizeEvent *Event)
{
    TKalmoraApplicationForm::resizeEvent(Event);
    PlaceBrandTitle();
    if (grdNotes && CaptionBar)
        grdNotes->setGeometry(CaptionBar->AlignmentRect());
    LayoutStatusBar();
}

// ---------------------------------------------------------------------------
// Module-manager events.

void TKalmoraMainForm::ModuleMgrAuthenticateModule(TKCustomModuleClass AModuleClass, bool &Allow)
{
    // A missing class is refused. Classes with an ID below 1 are outside the permission check and
    // open for anyone; the others go through MayOpenModule.
    Allow = AModuleClass
        && (AModuleClass->ID() < 1 || TKalmoraModuleMenus::MayOpenModule(AModuleClass->ID()));
}

void TKalmoraMainForm::ModuleMgrCreateForm(TKCustomModule *AModule, TKCustomModuleFormClass AFormClass,
                                            TKCustomModuleForm *&AForm)
{
    // A form that is already there is kept, and modules that are not embedded get none here. The
    // embedded form is created by the work space's container, in which ModuleMgrShowModule later
    // displays it.
    if (!AForm && AFormClass && qobject_cast<TKalmoraEmbeddedModule *>(AModule))
        AForm = qobject_cast<TKCustomModuleForm *>(ModuleSpace->CreateForm(AFormClass, AModule));
}

TCustomActionList *TKalmoraMainForm::BuildToolbar(TKCustomModule *AModule, TKalmoraEmbeddedModuleForm *AForm)
{
    // Painting stops while the buttons are replaced, which avoids flicker. Both ways out of this
    // method have to switch it on again, or the tool bar would stay frozen; a new early return
    // needs the same.
    MainToolBar->setUpdatesEnabled(false);
    MainToolBar->clear();
    TCustomActionList *list = AForm->ModuleActions(0, nullptr);
    if (!list) {
        MainToolBar->setUpdatesEnabled(true);
        return nullptr;
    }
    const int tag = AModule->ClassType() ? AModule->ClassType()->ID() : 0;
    const int groupIndex = AModule->ClassType() ? AModule->ClassType()->GroupIndex() : 0;
    for (TCustomAction *action : list->List()) {
        if (!action->Visible())
            continue;
        if (action->Caption() == QLatin1String("-")) {
            MainToolBar->addSeparator();
            continue;
        }
        if (list->Images && action->ImageIndex() >= 0 && action->ImageIndex() < list->Images->size())
            action->setIcon(QIcon(QPixmap::fromImage(list->Images->at(action->ImageIndex()))));
        // The same method answers two questions: with 0 and no action it returns the screen's
        // whole list, with -1 and an action the list for that action's drop-down. A list here
        // makes the action a button with a menu, no list a plain entry.
        if (AForm->ModuleActions(-1, action)) {
            auto *button = new QToolButton(MainToolBar);
            button->setDefaultAction(action);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setPopupMode(QToolButton::MenuButtonPopup);
            auto *menu = new QMenu(button);
            // The menu is filled when it opens, not now, so it reflects the screen's state at that
            // time. ID and group are captured by value, because ToolbarDropdownPopup has to look
            // the screen's class up again.
            connect(menu, &QMenu::aboutToShow, this,
                    [this, menu, action, tag, groupIndex] { ToolbarDropdownPopup(menu, action, tag, groupIndex); });
            button->setMenu(menu);
            MainToolBar->addWidget(button);
        } else {
            MainToolBar->addAction(action);
        }
    }
    MainToolBar->setUpdatesEnabled(true);
    return list;
}

void TKalmoraMainForm::ToolbarDropdownPopup(QMenu *AMenu, TCustomAction *AAction, int ATag, int AGroupIndex)
{
    // Clearing deletes the separators, which the menu owns, but merely takes out actions that
    // belong to another owner. A menu that fails one of the tests below therefore stays empty
    // instead of showing old entries.
    AMenu->clear();
    // The drop-down belongs to a numbered screen that is still the active one.
    if (ATag <= 0 || !TKModuleManager::ModuleByID(ATag, AGroupIndex) || !AAction
        || !qobject_cast<TKalmoraEmbeddedModule *>(ModuleMgr->ActiveModule()))
        return;
    auto *form = ActiveEmbeddedForm();
    if (!form)
        return;
    TCustomActionList *list = form->ModuleActions(-1, AAction);
    if (!list)
        return;
    for (TCustomAction *action : list->List()) {
        if (action->Caption() == QLatin1String("-"))
            AMenu->addSeparator();
        else
            AMenu->addAction(action);
    }
}

void TKalmoraMainForm::ModuleMgrShowModule(TKCustomModule *AModule, TModalResult &AModalResult)
{
    auto *embedded = qobject_cast<TKalmoraEmbeddedModule *>(AModule);
    auto *form = AModule ? qobject_cast<TKalmoraEmbeddedModuleForm *>(AModule->Form()) : nullptr;
    if (embedded && form) {
        CaptionBar->show();
        MainDockBar->show();
        lblModuleSpace->hide();
        ModuleSpace->ShowFormEx(form, kfaClient);
        // BuildToolbar returns null when the form offers no action list. The navigation is still
        // refreshed, but the form is not asked for a caption.
        if (!BuildToolbar(AModule, form)) {
            UpdateNavigation();
            return;
        }
        QString text = CaptionText(AModule);
        // Starts from -1, the value ModuleMgrChange puts into the bar, so the previous screen's
        // picture is not carried over when the form names none.
        int image = -1;
        if (form->ModuleOptions(0, text, image)) {
            CaptionBar->BeginUpdate();
            CaptionBar->SetCaption(text);
            CaptionBar->SetImageIndex(image);
            CaptionBar->EndUpdate();
        }
        AModalResult = 0;
        UpdateNavigation();
        return;
    }
    // What is left must be a dialog module. An embedded module whose form is not an embedded form
    // also arrives here and ends in the exception.
    if (!qobject_cast<TKalmoraCustomDialogModule *>(AModule))
        throw Exception(QStringLiteral("Module <") + QString::fromLatin1(AModule->metaObject()->className())
                        + QStringLiteral("> is not supported."));
    AModalResult = 0;
    // The dialog's own event loop may free its module (a closed dialog's
    // deferred deletion), so the screen ID is read before and the module is
    // touched afterwards only while it still exists.
    const int screenID = AModule->ClassType() ? AModule->ClassType()->ID() : -1;
    QPointer<TKCustomModule> module(AModule);
    if (auto *dialog = qobject_cast<TKalmoraCustomDialogModuleForm *>(AModule->Form())) {
        QPointer<TKalmoraCustomDialogModuleForm> guard(dialog);
        // Qt applies a window's modality when it is shown, so it must be set before show().
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        // This waits without returning to the caller while events, and with them the dialog, go on
        // working. It ends when the dialog is hidden or deleted; a deleted one leaves the result
        // at 0, since its property can no longer be read.
        while (guard && guard->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (guard)
            AModalResult = guard->property("ModalResult").toInt();
        if (module)
            module->Close();
    }
    // The active form is looked up after the dialog's module has been closed, so the event goes to
    // the screen that is active by then, with the dialog's ID and result.
    NotifyActiveScreen(screenID, AModalResult);
}

void TKalmoraMainForm::NotifyActiveScreen(int AEventID, int AEventResult)
{
    if (auto *form = ActiveEmbeddedForm())
        form->EventOccurred(AEventID, AEventResult);
}

void TKalmoraMainForm::ModuleMgrChange(TKCustomModule *AModule)
{
    // A dialog opens over the current screen, whose caption, notes and tool bar must stay, so
    // nothing is cleared for it.
    if (!qobject_cast<TKalmoraEmbeddedModule *>(AModule))
        return;
    ClearKeyInformation();
    grdNotes->setRowCount(0);
    FNotes.Clear();
    CaptionBar->BeginUpdate();
    CaptionBar->SetCaption(QString());
    CaptionBar->SetDisplayFormat(QString());
    CaptionBar->SetImageIndex(-1);
    CaptionBar->SetDropDownWidth(0);
    if (CaptionBar->Items())
        CaptionBar->Items()->Clear();
    CaptionBar->EndUpdate();
    MainToolBar->clear();
    // The documents menu is shown for screens of group 1 and hidden for the others, also when the
    // module has no class.
    WordDocuments->menuAction()->setVisible(AModule->ClassType() && AModule->ClassType()->GroupID() == 1);
    // Comes last, because what the form writes into the caption or the notes while changing would
    // be wiped by the clearing above.
    if (auto *form = qobject_cast<TKalmoraEmbeddedModuleForm *>(AModule->Form()))
        form->Change(AModule);
}

void TKalmoraMainForm::ModuleMgrChanging(TKCustomModule *Src, TKCustomModule *Dest, bool &Allow)
{
    // For a source that is not an embedded screen, Allow keeps the value the manager passed in.
    if (!qobject_cast<TKalmoraEmbeddedModule *>(Src))
        return;
    if (auto *form = qobject_cast<TKalmoraEmbeddedModuleForm *>(Src->Form()))
        Allow = form->Changing(Src, Dest);
}

void TKalmoraMainForm::ModuleMgrInitModule(TKCustomModule *AModule)
{
    if (!qobject_cast<TKalmoraModule *>(AModule))
        return;
    if (auto *form = qobject_cast<TKalmoraModuleForm *>(AModule->Form()))
        form->Initialize(AModule);
}

void TKalmoraMainForm::ModuleMgrEnableModule(int AModuleID, bool Enabled)
{
    for (TKalmoraMenuAction *a : ModuleMenus->Actions())
        if (a->Tag == AModuleID)
            a->setEnabled(Enabled);
}

void TKalmoraMainForm::ModuleMgrCallFunc(TKCustomModule *, const QString &AService, const QString &AFunc,
                                          const QVariantList &Args, QVariant &Result)
{
    // A service and a function together go to the server through the resources. A function alone
    // is looked up on this window, so an empty service with "ShowStatus" is a call to the window
    // itself. Without a function name the result is emptied, so the caller does not see an old
    // value.
    if (!AService.isEmpty() && !AFunc.isEmpty())
        Result = KalmoraCustomResources ? KalmoraCustomResources->CallFunc(AService, AFunc, Args) : QVariant();
    else if (!AFunc.isEmpty())
        Result = CallPublishedMethod(nullptr, AFunc, Args);
    else
        Result = QVariant();
}

QVariant TKalmoraMainForm::CallPublishedMethod(QObject *AForm, const QString &AName, const QVariantList &Args)
{
    QVariant result;
    // The leading colons pick the free function; without them the name would find this method
    // again. A null form means the window itself, and a failed call returns an empty value
    // whatever was left in the result.
    if (!::CallPublishedMethod(AForm ? AForm : this, AName, Args, result))
        return QVariant();
    return result;
}

void TKalmoraMainForm::UpdateNavigation()
{
    // Hot keys of the menus act only while their items are enabled, so the
    // items follow the active screen and the lock, not only an open menu.
    ModuleMenus->UpdateActions();
    TKCustomModule *active = ModuleMgr->ActiveModule();
    actPriorModule->setEnabled(!FLocked && active && !ModuleMgr->IsFirstModule(active));
    actNextModule->setEnabled(!FLocked && active && !ModuleMgr->IsLastModule(active));
    // A screen that is both first and last is the sole one and cannot be closed. On the first of
    // three screens "Back" is off while "Next" and "Close" are on.
    actCloseModule->setEnabled(!FLocked && active
                               && !(ModuleMgr->IsFirstModule(active) && ModuleMgr->IsLastModule(active)));
}

// ---------------------------------------------------------------------------
// Keys and closing.

bool TKalmoraMainForm::HandleModuleHotKey(QKeyEvent *Event)
{
    // Tab is left to move the focus, even if a module has it as its key. A locked window opens no
    // screens by key.
    if (FLocked || Event->key() == Qt::Key_Tab || !ModuleMgr)
        return false;
    const TKCustomModuleClass c = TKModuleManager::ModuleByKey(Event->key(), Event->modifiers());
    if (!c || c->ID() <= 0)
        return false;
    ModuleMgr->ShowModule(c->ID(), c->GroupIndex());
    return true;
}

void TKalmoraMainForm::keyPressEvent(QKeyEvent *Event)
{
    // Reached by keys that come to the window itself, which eventFilter deliberately passes over;
    // keys for a focused child are tried there first.
    if (!HandleModuleHotKey(Event))
        TKalmoraApplicationForm::keyPressEvent(Event);
}

bool TKalmoraMainForm::event(QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && FLocked)
        return TKalmoraApplicationForm::event(Event);
    // The values beginning with WM_ are the messages that PostMessage sends to this window. The
    // lock above holds back key presses alone, so idle sign-out and suspend also work while the
    // window is locked.
    switch (int(Event->type())) {
    case QEvent::StatusTip:
        // The status bar keeps its two panels: an action's hint shows as its
        // tool tip, and a status message would hide panel 0 and push the
        // screen's hot keys under the side bar.
        return true;
    case WM_KALMORA_AUTOLOGOUT:
        HandleAutoLogoutMessage();
        return true;
    case WM_KALMORA_POWER_SUSPEND:
        HandlePowerSuspend();
        return true;
    case WM_KALMORA_POWER_RESUME:
        HandlePowerResume();
        return true;
    default:
        break;
    }
    return TKalmoraApplicationForm::event(Event);
}

void TKalmoraMainForm::closeEvent(QCloseEvent *Event)
{
    // Stays true if the form's checks throw, so an error there does not keep the window open; it
    // is the form's plain refusal that does.
    bool canClose = true;
    try {
        if (auto *form = ActiveEmbeddedForm()) {
            // When the desktop session ends nobody can be asked, so the questions are skipped and
            // SignOutUser applies the pending changes on its own.
            if (!FSessionEnding)
                canClose = form->SendOrDiscardChanges() && form->CheckDataIntegrity();
        }
        if (canClose)
            SignOutUser();
    } catch (...) {
        // The window always closes when allowed.
    }
    const QDir temp(QDir::tempPath());
    // The result of each removal is ignored, so a file that cannot be deleted does not hold up
    // closing.
    for (const QString &name : temp.entryList({QStringLiteral("_km*.*")}, QDir::Files))
        QFile::remove(temp.filePath(name));
    if (canClose) {
        SaveWindowPlacement();
        Event->accept();
    } else
        Event->ignore();
}

// ---------------------------------------------------------------------------
// Host functions.

QVariant TKalmoraMainForm::ShowHotKeys(const QVariantList &Args)
{
    const QString text = KalmoraArg(Args, 0).toString();
    HotKeys->setText(text);
    HotKeys->setVisible(true);
    // The picture goes with the text: an empty text hides it, while the line itself stays visible
    // and blank.
    imgHotKeys->setVisible(!text.isEmpty());
    return QVariant();
}

QVariant TKalmoraMainForm::ShowStatus(const QVariantList &Args)
{
    StatusPanel0->setText(Args.isEmpty() ? QString() : u' ' + Args.at(0).toString());
    return QVariant();
}

QVariant TKalmoraMainForm::ShowCaption(const QVariantList &Args)
{
    // Expects the ID, the caption and the picture index in this order; a shorter list changes
    // nothing.
    if (Args.size() < 3)
        return QVariant();
    CaptionBar->BeginUpdate();
    CaptionBar->SetImageIndex(Args.at(2).toInt());
    QString caption = Args.at(1).toString();
    // An equals sign separates the caption from the ID in the bar's text, so one inside the
    // caption is replaced first. The caption "Visits" with the ID 42 is then set as "Visits=42".
    caption.replace(u'=', QStringLiteral("<equal>"));
    const QVariant id = Args.at(0);
    // A null or negative ID leaves the caption on its own. Text that is not a number converts to 0
    // and so is still appended.
    if (id.isValid() && !id.isNull() && id.toInt() >= 0)
        CaptionBar->SetCaption(caption + u'=' + id.toString());
    else
        CaptionBar->SetCaption(caption);
    CaptionBar->EndUpdate();
    return QVariant();
}

QVariant TKalmoraMainForm::ShowCaptionHint(const QVariantList &Args)
{
    const QString text = KalmoraArg(Args, 0).toString();
    if (!text.isEmpty())
        if (auto *res = GlobalResources()) {
            const QRect r = CaptionBar->TitleRect();
            res->ShowHint(mtWarning, CaptionBar, &r, text, QString());
        }
    return QVariant();
}

QVariant TKalmoraMainForm::ClearCaptions(const QVariantList &)
{
    if (CaptionBar->Items())
        CaptionBar->Items()->Clear();
    return QVariant();
}

QVariant TKalmoraMainForm::Suspend(const QVariantList &)
{
    MainToolBar->hide();
    actSignIn->setEnabled(false);
    actSignout->setEnabled(false);
    // Set before the two updates, which read it. The lock is a flag and not a count: one Resume or
    // Unlock ends it however often it was set. Suspend and Lock return true, Resume and Unlock
    // false, which is the new state of the lock.
    FLocked = true;
    UpdateNavigation();
    UpdateSessionActions();
    return true;
}

QVariant TKalmoraMainForm::Resume(const QVariantList &)
{
    MainToolBar->show();
    // Which of the two items is enabled is worked out again from the user, not remembered from
    // before Suspend, so a session that ended in between is shown correctly.
    const bool signedIn = KalmoraCustomResources && KalmoraCustomResources->User()
        && KalmoraCustomResources->User()->ID() > 0;
    actSignIn->setEnabled(!signedIn);
    actSignout->setEnabled(signedIn);
    FLocked = false;
    UpdateNavigation();
    UpdateSessionActions();
    return false;
}

QVariant TKalmoraMainForm::Lock(const QVariantList &)
{
    // The lighter form of Suspend: the tool bar stays visible, and the sign-in and sign-out items
    // keep their state.
    FLocked = true;
    UpdateNavigation();
    UpdateSessionActions();
    return true;
}

QVariant TKalmoraMainForm::Unlock(const QVariantList &)
{
    FLocked = false;
    UpdateNavigation();
    UpdateSessionActions();
    return false;
}

QVariant TKalmoraMainForm::UpdateSettings(const QVariantList &)
{
    if (!KalmoraCustomResources)
        return QVariant();
    // Must come first, because the menus, the note lines and the idle limit below are taken from
    // the loaded settings.
    KalmoraCustomResources->LoadSettings();
    ModuleMenus->BuildModuleMenus();
    PDFForms->menuAction()->setVisible(false);
    TKalmoraUser *user = KalmoraCustomResources->User();
    if (user && user->Settings()) {
        int n = user->Settings()->MaxNotesLines();
        if (n <= 0)
            n = 3;
        // The bar's height is that of its title parts plus the note rows: 3 lines of 24 add 72. A
        // setting of zero or less counts as 3 lines.
        CaptionBar->setFixedHeight(CaptionBar->TitleHeight() + CaptionBar->TitleTop() + CaptionBar->TitleBottom()
                                   + n * grdNotes->verticalHeader()->defaultSectionSize());
        SetNotesRowHeights(n);
        // The setting is in minutes and FIdleLimit in seconds, so 10 is compared with 600. An
        // unchanged limit leaves the running timer and its count alone. After a sign-in the limit
        // is still 0, and this is where the timer starts.
        if (user->Settings()->AutoLogoutInterval() * 60 != FIdleLimit) {
            AutoLogout({false});
            // AutoLogout clears the limit just when the timer was running, so it is reset here for
            // the other case too. The call below then sets a new limit if the interval is above
            // zero.
            FIdleLimit = 0;
            AutoLogout({true});
        }
    }
    return QVariant();
}

// The application-wide filter sees events of other windows as well. Comparing the receiver with
// the focus widget makes the cast to QWidget valid, and the window() test leaves keys typed in a
// separate dialog alone. The focus event of the caption bar is noticed but not consumed.
bool TKalmoraMainForm::eventFilter(QObject *AWatched, QEvent *Event)
{
    // (The window filters the whole application's events, see FormCreate.)
    if (AWatched == CaptionBar && Event->type() == QEvent::FocusIn)
        CaptionBarEnter();
    // Key preview: the window sees a key before the screen that has the
    // focus (once, at the focus widget), so module hot keys work anywhere.
    if (Event->type() == QEvent::KeyPress && AWatched != this && AWatched == QApplication::focusWidget()
        && static_cast<QWidget *>(AWatched)->window() == this && HandleModuleHotKey(static_cast<QKeyEvent *>(Event)))
        return true;
    // Escape in the notes strip hands the focus back to the screen.
    if (AWatched == grdNotes && Event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
        if (auto *form = ModuleMgr ? ModuleMgr->ActiveForm() : nullptr)
            form->setFocus();
        return true;
    }
    return TKalmoraApplicationForm::eventFilter(AWatched, Event);
}

// ---------------------------------------------------------------------------
// The signed-in look (run by the module manager's start).

QString TKalmoraMainForm::SignedInCaption() const
{
    QString server;
    if (auto *res = GlobalResources())
        server = res->ServerName();
    TKalmoraUser *user = KalmoraCustomResources ? KalmoraCustomResources->User() : nullptr;
    // Both values are filled in by one arg call, so a percent sign with a digit in the server's
    // name is not mistaken for the place of the user's name.
    QString caption = BaseCaption() + QStringLiteral(", ")
        + QStringLiteral("Server: %1, Current User: %2").arg(server, user ? user->Name() : QString());
    // A duration of 5 adds "expires in 5 day(s)"; zero or less adds nothing.
    if (user && user->Duration() > 0)
        caption += QStringLiteral(", ") + QStringLiteral("expires in %1 day(s)").arg(user->Duration());
    return caption;
}

QString TKalmoraMainForm::StartUpModuleName(const QString &AStartUpScreen)
{
    if (AStartUpScreen == QLatin1String("C"))
        return QStringLiteral("M_A_1");
    if (AStartUpScreen == QLatin1String("S"))
        return QStringLiteral("M_A_3");
    if (AStartUpScreen == QLatin1String("T"))
        return QStringLiteral("M_A_A");
    // An unknown or empty setting yields an empty name, which ShowSignedInLook takes as having no
    // start screen. The letters are compared with their case.
    return QString();
}

void TKalmoraMainForm::ShowSignedInLook()
{
    TKalmoraUser *user = KalmoraCustomResources ? KalmoraCustomResources->User() : nullptr;
    const QString startName =
        user && user->Settings() ? StartUpModuleName(user->Settings()->StartUpScreen()) : QString();
    TKCustomModuleClass start = startName.isEmpty() ? nullptr : TKModuleManager::ModuleByName(startName);
    // There is no start screen when the setting names none, the module is not registered, or the
    // user may not open it. The window then shows the side bar without caption bar and tool bars.
    // The null test must stand first, as it protects the call to ID().
    const bool noStart = !start || !TKalmoraModuleMenus::MayOpenModule(start->ID());
    SideBar->show();
    CaptionBar->setVisible(!noStart);
    actSignIn->setEnabled(false);
    actSignout->setEnabled(true);
    actResetPassword->setEnabled(true);
    actConnectTo->setEnabled(false);
    // The side bar gets 190 and the work space the rest: a window 1190 wide gives it 1000. The
    // lower bound of 1 keeps the size positive in a very narrow window.
    Splitter->setSizes({190, qMax(1, width() - 190)});
    ClearKeyInformation();
    for (QAction *a : MainMenu->actions())
        a->setEnabled(true);
    try {
        if (!noStart)
            ModuleMgr->ShowModule(startName);
    } catch (...) {
        // A start screen that fails to open still leaves the window looking signed in, and the
        // error goes on to the caller. SignIn marks the session active in that case too, so that
        // it can be signed out.
        MainDockBar->setVisible(!noStart);
        lblModuleSpace->hide();
        throw;
    }
    MainDockBar->setVisible(!noStart);
    lblModuleSpace->hide();
    // Needed because the side bar has just become visible, and the first status panel takes its
    // width from it.
    LayoutStatusBar();
}
