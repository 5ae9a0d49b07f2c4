#include "Application/OrbelInstanceControl.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace {
TKInstanceControl *TheInstance = nullptr;

// On X the server ignores a focus request stamped before the last focus
// change, and a copy asked to come forward has seen no event of its own
// since another program took the focus, so its request would be dropped.
// The user has just asked for this program by starting it again: the focus
// is taken at the server's time.
void TakeFocusOnX(QWidget *AWindow)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || !AWindow->windowHandle())
        return;
    xcb_connection_t *connection = x11->connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, xcb_window_t(AWindow->winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
}

// Slots beyond this are never looked at; no site runs that many copies.
constexpr quint32 MaxSlots = 256;
const QByteArray RaiseMessage = QByteArrayLiteral("raise\n");

QString RecordFolder()
{
    QString Dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (Dir.isEmpty())
        Dir = QDir::tempPath();
    return Dir + QStringLiteral("/kalmora-copies");
}

// The record name may hold "/" and other characters a file name cannot, so
// files and sockets are named by its hash.
QString RecordKey(const QString &ProgramPath)
{
    const QByteArray Name = TKInstanceControl::MappingNameOf(ProgramPath).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(Name, QCryptographicHash::Sha1).toHex().left(24));
}

QString SlotLockPath(const QString &Key, int Slot)
{
    return RecordFolder() + QStringLiteral("/%1.%2.lock").arg(Key).arg(Slot);
}

QString SlotSocketName(const QString &Key, int Slot)
{
    return QStringLiteral("kalmora-%1-%2").arg(Key).arg(Slot);
}

QString LastSlotPath(const QString &Key)
{
    return RecordFolder() + QStringLiteral("/%1.last").arg(Key);
}

void EnsureRecordFolder()
{
    QDir Dir;
    if (!Dir.mkpath(RecordFolder()))
        throw EInstanceControl(QStringLiteral("Cannot create the folder %1").arg(RecordFolder()));
}

// Whether the slot is held by a live copy: its lock cannot be taken. A lock
// left by a dead copy is stale and taken over.
bool SlotLive(const QString &Key, int Slot)
{
    QLockFile Probe(SlotLockPath(Key, Slot));
    Probe.setStaleLockTime(0);
    if (Probe.tryLock(0)) {
        Probe.unlock();
        return false;
    }
    return Probe.error() == QLockFile::LockFailedError;
}

// Asks the copy on Slot to raise its window; its process id, 0 when it did not answer.
quint64 AskToRaise(const QString &Key, int Slot)
{
    QLocalSocket Socket;
    Socket.connectToServer(SlotSocketName(Key, Slot));
    if (!Socket.waitForConnected(1000))
        return 0;
    Socket.write(RaiseMessage);
    Socket.flush();
    quint64 Pid = 0;
    if (Socket.waitForReadyRead(2000)) {
        const QByteArray Answer = Socket.readLine().trimmed();
        Pid = Answer.toULongLong();
    }
    Socket.disconnectFromServer();
    return Pid;
}
} // namespace

TKInstanceControl::TKInstanceControl(QObject *Owner) : QObject(Owner)
{
    if (TheInstance)
        throw EInstanceControl(QStringLiteral("Only one copy of this component can be dropped on a form!"));
    TheInstance = this;
    FProgramPath = QCoreApplication::applicationFilePath();
}

TKInstanceControl::~TKInstanceControl()
{
    if (TheInstance == this)
        TheInstance = nullptr;
    if (FServer)
        FServer->close();
    if (FLock)
        FLock->unlock();
}

QString TKInstanceControl::MappingNameOf(const QString &ProgramPath)
{
    QString Name = ProgramPath;
    Name.remove(QLatin1Char('\\'));
    Name.remove(QLatin1Char(' '));
    return Name;
}

int TKInstanceControl::RunningCopies(const QString &ProgramPath)
{
    const QString Key = RecordKey(ProgramPath);
    const QDir Dir(RecordFolder());
    int Count = 0;
    const QStringList Files = Dir.entryList({Key + QStringLiteral(".*.lock")}, QDir::Files);
    for (const QString &File : Files) {
        bool Ok = false;
        const int Slot = File.section(QLatin1Char('.'), 1, 1).toInt(&Ok);
        if (Ok && SlotLive(Key, Slot))
            ++Count;
    }
    return Count;
}

void TKInstanceControl::Loaded()
{
    if (!FEnabled || Counted() || FRefused)
        return;
    EnsureRecordFolder();
    quint32 MaxInstances = 1;
    if (OnGetMaxInstances)
        OnGetMaxInstances(this, MaxInstances);
    MaxInstances = qMin(MaxInstances, MaxSlots);

    const QString Key = RecordKey(FProgramPath);
    for (int Slot = 0; Slot < int(MaxInstances); ++Slot) {
        auto Lock = std::make_unique<QLockFile>(SlotLockPath(Key, Slot));
        // Only a dead owner makes a lock stale, never its age.
        Lock->setStaleLockTime(0);
        if (Lock->tryLock(0)) {
            FLock = std::move(Lock);
            Register(Slot);
            return;
        }
        if (Lock->error() != QLockFile::LockFailedError)
            throw EInstanceControl(QStringLiteral("Cannot lock %1").arg(SlotLockPath(Key, Slot)));
    }

    // Over the limit: this copy does not count itself and ends.
    FRefused = true;
    for (QWidget *W : QApplication::topLevelWidgets())
        W->hide();

    // The copy that registered last, else any live one.
    int LastSlot = -1;
    {
        QFile Last(LastSlotPath(Key));
        if (Last.open(QIODevice::ReadOnly))
            LastSlot = Last.readAll().trimmed().toInt();
    }
    quint64 Handle = 0;
    if (LastSlot >= 0)
        Handle = AskToRaise(Key, LastSlot);
    for (int Slot = int(MaxSlots) - 1; Slot >= 0 && Handle == 0; --Slot)
        if (Slot != LastSlot && QFile::exists(SlotLockPath(Key, Slot)) && SlotLive(Key, Slot))
            Handle = AskToRaise(Key, Slot);

    if (OnMaxInstancesReached)
        OnMaxInstancesReached(this, Handle);
    // Queued, so it also ends a program whose event loop has not started yet.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void TKInstanceControl::Register(int Slot)
{
    FSlot = Slot;
    const QString Key = RecordKey(FProgramPath);
    const QString SocketName = SlotSocketName(Key, Slot);
    // The slot's lock is ours, so a socket file left under its name belongs
    // to a dead copy.
    QLocalServer::removeServer(SocketName);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *Socket = FServer->nextPendingConnection()) {
            connect(Socket, &QLocalSocket::disconnected, Socket, &QObject::deleteLater);
            connect(Socket, &QLocalSocket::readyRead, Socket, [Socket] {
                while (Socket->canReadLine()) {
                    if (Socket->readLine() != RaiseMessage)
                        continue;
                    Socket->write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
                    Socket->flush();
                    RaiseOwnWindows();
                }
            });
        }
    });
    // Without the socket the copy still counts; it just cannot be raised.
    FServer->listen(SocketName);

    QSaveFile Last(LastSlotPath(Key));
    if (Last.open(QIODevice::WriteOnly)) {
        Last.write(QByteArray::number(Slot));
        Last.commit();
    }
}

void TKInstanceControl::RaiseOwnWindows()
{
    // The main window comes forward, and over it the dialog the user was in
    // (a sign-in, a modal screen), which takes the keyboard.
    QWidget *Main = nullptr;
    for (QWidget *W : QApplication::topLevelWidgets())
        if (W->isVisible() && !W->parentWidget() && W->windowType() == Qt::Window) {
            Main = W;
            break;
        }
    QWidget *Front = QApplication::activeModalWidget();
    if (!Front)
        Front = QApplication::activeWindow();
    if (!Front)
        Front = Main;
    if (!Front)
        return;
    for (QWidget *W : {Main, Front}) {
        if (!W)
            continue;
        if (W->isMinimized())
            W->setWindowState(W->windowState() & ~Qt::WindowMinimized);
        W->raise();
    }
    Front->activateWindow();
    TakeFocusOnX(Front);
}
