/*
 * Lets the user choose and maintain the servers kept in the XML configuration, and hands the
 * chosen name, host and port to the start-up. Execute loads the entries from the document, returns
 * a lone server at once if asked to, and otherwise shows the dialog and writes the choice back as
 * the top host and port. FEntries owns the entries while the sorted list box holds plain pointers
 * to them, so an entry must leave the list before it is freed. Adding, changing or deleting one
 * rewrites the server section and saves the document immediately.
 */
#include "Shell/KalmoraAvailableServersDialog.h"

#include "Finally.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraServerInfoDialog.h"
#include "Shell/KalmoraStartup.h"
#include "ListControls/OrbelListBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDomDocument>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString RootTag = QStringLiteral("kalmora3");
const QString ServersTag = QStringLiteral("servers");

// A missing child gives an empty string, the same as an empty one.
QString ChildText(const QDomElement &AParent, const QString &ATag)
{
    return AParent.firstChildElement(ATag).text();
}

// The child element of that name, made when missing.
QDomElement EnsureChild(QDomDocument &ADoc, QDomElement &AParent, const QString &ATag)
{
    QDomElement child = AParent.firstChildElement(ATag);
    if (child.isNull()) {
        child = ADoc.createElement(ATag);
        AParent.appendChild(child);
    }
    return child;
}

// Removes the old children first, because appending alone would join the new text to the old: host
// "a" set to "b" would read "ab".
void SetText(QDomDocument &ADoc, QDomElement &AElement, const QString &AText)
{
    while (!AElement.firstChild().isNull())
        AElement.removeChild(AElement.firstChild());
    AElement.appendChild(ADoc.createTextNode(AText));
}

// Appends without looking for a child of that name, so it suits newly created elements;
// EnsureChild with SetText is the pair for existing ones.
void AddTextChild(QDomDocument &ADoc, QDomElement &AParent, const QString &ATag, const QString &AText)
{
    QDomElement child = ADoc.createElement(ATag);
    child.appendChild(ADoc.createTextNode(AText));
    AParent.appendChild(child);
}

// The top element, made under the document root when missing.
QDomElement EnsureTop(QDomDocument &ADoc)
{
    QDomElement top = ADoc.documentElement();
    if (top.isNull()) {
        top = ADoc.createElement(RootTag);
        ADoc.appendChild(top);
    }
    return top;
}

} // namespace

const QString TKalmoraAvailableServersDialogForm::DefaultServerName = QStringLiteral("Default Server");
const QString TKalmoraAvailableServersDialogForm::DefaultHost = QStringLiteral("127.0.0.1");

TKalmoraAvailableServersDialogForm::TKalmoraAvailableServersDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraAvailableServersDialogForm"));
    setWindowTitle(QStringLiteral("Kalmora Available Servers"));
    if (KalmoraGlobalResources) {
        Config = KalmoraGlobalResources->Config();
        ConfigFile = KalmoraGlobalResources->ConfigFileName();
    }

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Available Servers"));

    auto *body = new QHBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    auto *left = new QVBoxLayout;
    lbxServers = new TKListBox(this);
    lbxServers->setObjectName(QStringLiteral("lbxServers"));
    lbxServers->setMinimumSize(260, 180);
    TStringList *items = lbxServers->Items();
    // Ignoring case makes the lookup in LoadServerList treat "Main" and "MAIN" as one description.
    // Duplicates are accepted by the list itself, so adding or renaming to a description already
    // there still keeps its own line.
    items->SetCaseSensitive(false);
    items->SetDuplicates(dupAccept);
    items->SetSorted(true);
    left->addWidget(lbxServers, 1);
    lblServer = new QLabel(this);
    lblServer->setObjectName(QStringLiteral("lblServer"));
    lblHostPort = new QLabel(this);
    lblHostPort->setObjectName(QStringLiteral("lblHostPort"));
    left->addWidget(lblServer);
    left->addWidget(lblHostPort);
    body->addLayout(left, 1);

    auto *buttons = new QVBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Add"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnModify = new QPushButton(QStringLiteral("Modify"), this);
    btnModify->setObjectName(QStringLiteral("btnModify"));
    btnConnect = new QPushButton(QStringLiteral("Connect"), this);
    btnConnect->setObjectName(QStringLiteral("btnConnect"));
    btnConnect->setDefault(true);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnAdd, btnDelete, btnModify})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnConnect);
    buttons->addWidget(btnClose);
    body->addLayout(buttons);
    root->addLayout(body, 1);
    resize(440, 320);

    connect(btnAdd, &QPushButton::clicked, this, &TKalmoraAvailableServersDialogForm::btnAddClick);
    connect(btnModify, &QPushButton::clicked, this, &TKalmoraAvailableServersDialogForm::btnModifyClick);
    connect(btnDelete, &QPushButton::clicked, this, &TKalmoraAvailableServersDialogForm::btnDeleteClick);
    // Connect is the default button, so it can be pressed with nothing selected; the dialog then
    // stays open.
    connect(btnConnect, &QPushButton::clicked, this, [this] {
        if (Selected())
            SetModalResult(mrOk);
    });
    connect(btnClose, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    lbxServers->OnChange = [this](QObject *) { UpdateDetails(); };
    lbxServers->installEventFilter(this);
}

TKalmoraAvailableServersDialogForm::~TKalmoraAvailableServersDialogForm()
{
    // The list box is a child widget and is destroyed only after this class's own members,
    // FEntries among them. Clearing the handler keeps a late change from calling into a form
    // already half gone.
    lbxServers->OnChange = nullptr;
}

// ---- the list ----------------------------------------------------------------

int TKalmoraAvailableServersDialogForm::ServerCount() const
{
    return lbxServers->Items()->Count();
}

const TKalmoraServerSettings *TKalmoraAvailableServersDialogForm::Servers(int AIndex) const
{
    // The list's index is -1 when nothing is selected, so this range test is also what makes
    // Selected return null then.
    if (AIndex < 0 || AIndex >= ServerCount())
        return nullptr;
    return static_cast<const TKalmoraServerSettings *>(lbxServers->Items()->Objects(AIndex));
}

const TKalmoraServerSettings *TKalmoraAvailableServersDialogForm::Selected() const
{
    return Servers(lbxServers->ItemIndex());
}

void TKalmoraAvailableServersDialogForm::SelectServer(int AIndex)
{
    lbxServers->SetItemIndex(AIndex);
    UpdateDetails();
}

// Takes ownership. The list gets the raw pointer, which stays valid when FEntries grows because
// the entry has its own allocation. The sorted list decides the index, so positions in the list
// and in FEntries need not agree.
void TKalmoraAvailableServersDialogForm::AddEntry(std::unique_ptr<TKalmoraServerSettings> AEntry, bool ASelect)
{
    TKalmoraServerSettings *entry = AEntry.get();
    FEntries.push_back(std::move(AEntry));
    const int index = lbxServers->Items()->AddObject(entry->Description, entry);
    if (ASelect)
        SelectServer(index);
}

void TKalmoraAvailableServersDialogForm::ClearEntries()
{
    // Selection first, then the lines, then the owners: in another order the list could still hand
    // out pointers to freed entries.
    lbxServers->SetItemIndex(-1);
    lbxServers->Items()->Clear();
    FEntries.clear();
}

void TKalmoraAvailableServersDialogForm::UpdateDetails()
{
    if (const TKalmoraServerSettings *entry = Selected()) {
        lblServer->setText(QStringLiteral("Server: ") + entry->Description);
        lblHostPort->setText(QStringLiteral("Host: ") + entry->Host + QStringLiteral("   Port: ") + entry->Port);
    } else {
        lblServer->clear();
        lblHostPort->clear();
    }
}

void TKalmoraAvailableServersDialogForm::UpdateButtons()
{
    const bool any = ServerCount() > 0;
    btnConnect->setEnabled(any);
    btnDelete->setEnabled(any);
}

// Checks the document before it touches the list, so a false return means that a warning was
// requested and no entry was added. The top host and port are required even when the server
// section has its own, because they serve as fallback and as the mark of the current server.
bool TKalmoraAvailableServersDialogForm::LoadServerList()
{
    if (!Config) {
        ShowWarning(QStringLiteral("Kalmora"), QStringLiteral("Kalmora config file is not found."));
        return false;
    }
    QDomElement top = Config->documentElement();
    if (top.isNull() || top.tagName() != RootTag) {
        ShowWarning(QStringLiteral("Kalmora"), QStringLiteral("<kalmora3> tag is missing in config file."));
        return false;
    }
    const QDomElement host = top.firstChildElement(QStringLiteral("host"));
    if (host.isNull() || host.text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Kalmora"), QStringLiteral("tag <host> is missing/empty in config file."));
        return false;
    }
    const QDomElement port = top.firstChildElement(QStringLiteral("port"));
    if (port.isNull() || port.text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Kalmora"), QStringLiteral("tag <port> is missing/empty in config file."));
        return false;
    }
    FTopHost = host.text().trimmed();
    FTopPort = port.text().trimmed();

    QDomElement servers = EnsureChild(*Config, top, ServersTag);
    // An empty section gets one server made from the top host and port, so a successful load gives
    // at least one entry.
    if (servers.firstChildElement().isNull()) {
        // Kept in memory only until the list is saved.
        QDomElement server = Config->createElement(QStringLiteral("server"));
        AddTextChild(*Config, server, QStringLiteral("description"), DefaultServerName);
        AddTextChild(*Config, server, QStringLiteral("host"), FTopHost);
        AddTextChild(*Config, server, QStringLiteral("port"), FTopPort);
        servers.appendChild(server);
    }

    lbxServers->Items()->BeginUpdate();
    // Each child element is read as a server, whatever its tag is called.
    for (QDomElement e = servers.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto entry = std::make_unique<TKalmoraServerSettings>();
        entry->Description = ChildText(e, QStringLiteral("description"));
        const QDomElement h = e.firstChildElement(QStringLiteral("host"));
        // Only a missing element falls back to the top value. One that is present but blank stays
        // blank here and is dealt with when Execute takes the entry: a blank host becomes the
        // default host, and a blank port goes through PortOf.
        entry->Host = h.isNull() ? FTopHost : h.text().trimmed();
        const QDomElement p = e.firstChildElement(QStringLiteral("port"));
        entry->Port = p.isNull() ? FTopPort : p.text().trimmed();
        // A description met before (in any letter case) keeps its first entry.
        if (lbxServers->Items()->IndexOf(entry->Description) >= 0)
            continue;
        AddEntry(std::move(entry), false);
    }
    lbxServers->Items()->EndUpdate();

    // Preselects the server last written to the top of the file. Both texts must match exactly,
    // and with several matches the first in sorted order wins. Without a match Execute selects the
    // first line.
    for (int i = 0; i < ServerCount(); ++i)
        if (Servers(i)->Host == FTopHost && Servers(i)->Port == FTopPort) {
            SelectServer(i);
            break;
        }
    return true;
}

// "8080" gives 8080. "0" and "-5" are numbers, so they give the default port silently; "abc", a
// blank text and "70000" give it with a warning.
int TKalmoraAvailableServersDialogForm::PortOf(const TKalmoraServerSettings &AEntry)
{
    bool ok = false;
    const int port = AEntry.Port.toInt(&ok);
    if (ok && port <= 0)
        return DefaultPort;
    if (!ok || port > 65535) {
        // A hand-edited file must not stop the start-up.
        ShowWarning(QStringLiteral("Kalmora"),
                    QStringLiteral("The port \"%1\" of the server \"%2\" is not a valid port number.")
                        .arg(AEntry.Port, AEntry.Description),
                    QStringLiteral("The default port %1 is used.").arg(DefaultPort));
        return DefaultPort;
    }
    return port;
}

bool TKalmoraAvailableServersDialogForm::Execute(bool AutoConnect, bool AllowConnect, QString &AServerName,
                                                 QString &AHost, int &APort)
{
    // The defaults are set before anything can fail, so the caller's values are filled in on a
    // false return as well.
    AServerName = DefaultServerName;
    AHost = DefaultHost;
    APort = DefaultPort;
    ClearEntries();
    UpdateDetails();
    // Empties the list on each way out, exceptions included, so the next call starts from the file
    // again.
    TFinally cleanup{[this] { ClearEntries(); }};

    if (!LoadServerList())
        return false;

    // Copies the values out, since the entries themselves are gone once the cleanup has run. The
    // name, host and port each fall back on their own.
    const auto take = [&](const TKalmoraServerSettings &entry) {
        AServerName = entry.Description.isEmpty() ? DefaultServerName : entry.Description;
        AHost = entry.Host.isEmpty() ? DefaultHost : entry.Host;
        APort = PortOf(entry);
    };
    // Counted after repeated descriptions were dropped, so two sections with the same name still
    // connect without the dialog. Nothing is written to the file on this path.
    if (ServerCount() == 1 && AutoConnect) {
        take(*Servers(0));
        return true;
    }

    if (!Selected() && ServerCount() > 0)
        SelectServer(0);
    btnConnect->setVisible(AllowConnect);
    UpdateButtons();
    // The selection is tested again because the user may have deleted entries while the dialog was
    // open.
    if (ShowModal() != mrOk || !Selected())
        return false;
    const TKalmoraServerSettings &chosen = *Selected();
    take(chosen);
    // Storing the choice as the top host and port is what lets the next LoadServerList find and
    // preselect it.
    QDomElement top = EnsureTop(*Config);
    QDomElement host = EnsureChild(*Config, top, QStringLiteral("host"));
    SetText(*Config, host, chosen.Host);
    QDomElement port = EnsureChild(*Config, top, QStringLiteral("port"));
    SetText(*Config, port, chosen.Port);
    SaveDocument();
    if (AHost.isEmpty())
        AHost = DefaultHost;
    if (APort <= 0)
        APort = DefaultPort;
    return true;
}

void TKalmoraAvailableServersDialogForm::SaveServerList()
{
    if (!Config)
        return;
    QDomElement top = EnsureTop(*Config);
    QDomElement servers = EnsureChild(*Config, top, ServersTag);
    // The section is emptied and rebuilt from the list, so it ends up in sorted order and without
    // the repeated descriptions that loading skipped. The rest of the document stays as it is.
    while (!servers.firstChild().isNull())
        servers.removeChild(servers.firstChild());
    for (int i = 0; i < ServerCount(); ++i) {
        const TKalmoraServerSettings *entry = Servers(i);
        QDomElement server = Config->createElement(QStringLiteral("server"));
        AddTextChild(*Config, server, QStringLiteral("description"), entry->Description);
        AddTextChild(*Config, server, QStringLiteral("host"), entry->Host);
        AddTextChild(*Config, server, QStringLiteral("port"), entry->Port);
        servers.appendChild(server);
    }
    SaveDocument();
}

void TKalmoraAvailableServersDialogForm::SaveDocument()
{
    if (!Config)
        return;
    // Without a known file name this falls back to a relative one, which resolves against the
    // current directory.
    const QString name = ConfigFile.isEmpty() ? QStringLiteral("KalmoraClient3.config") : ConfigFile;
    QFile file(name);
    // The whole document is written, indented by 2. A failure only leads to a warning: the changes
    // stay in the list and in the document in memory, and the caller goes on.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(Config->toByteArray(2)) < 0) {
        ShowWarning(QStringLiteral("Kalmora"), QStringLiteral("The server list could not be saved."),
                    name + QStringLiteral(": ") + file.errorString());
    }
}

// ---- buttons ------------------------------------------------------------------

void TKalmoraAvailableServersDialogForm::btnAddClick()
{
    QString description, host;
    QString port = QString::number(DefaultPort);
    if (EditServer(QStringLiteral("New Server Setting"), description, host, port)) {
        auto entry = std::make_unique<TKalmoraServerSettings>();
        entry->Description = description;
        entry->Host = host.trimmed();
        entry->Port = port.trimmed();
        AddEntry(std::move(entry), true);
        SaveServerList();
        UpdateButtons();
    }
    lbxServers->setFocus();
}

void TKalmoraAvailableServersDialogForm::btnModifyClick()
{
    const int index = lbxServers->ItemIndex();
    // Servers hands out read-only pointers, but the entry itself was created non-const by this
    // form, so it may be changed through the cast. With no selection the pointer is null and
    // nothing happens.
    auto *entry = const_cast<TKalmoraServerSettings *>(Servers(index));
    if (!entry)
        return;
    // The editor works on copies, so cancelling leaves the entry as it was.
    QString description = entry->Description, host = entry->Host, port = entry->Port;
    if (!EditServer(QStringLiteral("Modify Server Setting"), description, host, port))
        return;
    entry->Description = description;
    entry->Host = host.trimmed();
    entry->Port = port.trimmed();
    // The new description goes to its sorted place.
    TStringList *items = lbxServers->Items();
    // Deleting the line does not free the entry, which FEntries still owns, so the same pointer
    // goes back in under its new text. With lines "Alpha", "Main" and "Test", renaming "Alpha" to
    // "Zeta" moves it from index 0 to 2, and AddObject returns the place to select.
    lbxServers->SetItemIndex(-1);
    items->Delete(index);
    SelectServer(items->AddObject(entry->Description, entry));
    SaveServerList();
}

void TKalmoraAvailableServersDialogForm::btnDeleteClick()
{
    int index = lbxServers->ItemIndex();
    const TKalmoraServerSettings *entry = Servers(index);
    if (!entry)
        return;
    lbxServers->SetItemIndex(-1);
    lbxServers->Items()->Delete(index);
    // The owner lets go last, after the line with its pointer has left the list. Entries are
    // matched by address, so another one with the same description survives.
    std::erase_if(FEntries, [entry](const auto &e) { return e.get() == entry; });
    SaveServerList();
    // The selection stays at the same position, or moves up when the last line went: deleting
    // index 2 of three selects 1. Deleting the only line gives -1, which clears the details.
    if (index >= ServerCount())
        index = ServerCount() - 1;
    SelectServer(index);
    UpdateButtons();
}

// Double click and Enter bypass the button, so its state is checked here: Execute hides it when
// connecting is not allowed, and choosing by those routes must then do nothing.
void TKalmoraAvailableServersDialogForm::ConnectSelectedServer()
{
    if (Selected() && !btnConnect->isHidden() && btnConnect->isEnabled())
        SetModalResult(mrOk);
}

bool TKalmoraAvailableServersDialogForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == lbxServers) {
        if (AEvent->type() == QEvent::MouseButtonDblClick) {
            ConnectSelectedServer();
            return true;
        }
        if (AEvent->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(AEvent)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                ConnectSelectedServer();
                // Enter is consumed even when it could not connect, so it does not travel on to
                // the dialog's own key handling.
                return true;
            }
            if (key == Qt::Key_Escape) {
                SetModalResult(mrCancel);
                return true;
            }
        }
    }
    return TKalmoraDialogForm::eventFilter(AWatched, AEvent);
}

bool TKalmoraAvailableServersDialogForm::EditServer(const QString &ATitle, QString &Description, QString &Host,
                                                    QString &Port)
{
    TKalmoraServerInfoDialogForm dialog(this);
    return dialog.Execute(ATitle, Description, Host, Port);
}

void TKalmoraAvailableServersDialogForm::ShowWarning(const QString &ATitle, const QString &AInstruction,
                                                     const QString &AContent)
{
    // Without the resources object the message is dropped, and the callers carry on with their
    // fallback or their false result.
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction, AContent);
}

// ---- start-up -------------------------------------------------------------------

TKalmoraShellHooks KalmoraDefaultShellHooks()
{
    TKalmoraShellHooks hooks;
    // A new dialog is made for each call, so it picks up the configuration as it stands when the
    // server is chosen, not when the hooks are built.
    hooks.SelectServer = [](bool AutoConnect, bool AllowConnect, QString &AServerName, QString &AHost, int &APort) {
        TKalmoraAvailableServersDialogForm dialog;
        return dialog.Execute(AutoConnect, AllowConnect, AServerName, AHost, APort);
    };
    return hooks;
}
