// Limits how many copies of the program run at once for one user. Each
// counted copy holds a lock file of its own (a slot) and listens on a local
// socket; only live copies hold their slot, so a copy that crashed never
// blocks a start. A copy beyond the limit tells the copy that registered last
// (or any live one) to bring its main window to the front, and ends before
// showing its own.
#pragma once

#include "Exceptions.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

class EInstanceControl : public Exception
{
public:
    using Exception::Exception;
};

using TKGetMaxInstancesEvent = std::function<void(QObject *Sender, quint32 &MaxInstances)>;
// LastInstanceHandle: the process id of the copy being brought to the front,
// 0 when no live copy answered.
using TKMaxInstancesReachedEvent = std::function<void(QObject *Sender, quint64 LastInstanceHandle)>;

class TKInstanceControl : public QObject
{
    Q_OBJECT
public:
    // Raises EInstanceControl when another one exists in the process.
    explicit TKInstanceControl(QObject *Owner = nullptr);
    ~TKInstanceControl() override;

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }
    // The path copies are counted under; the running program's by default.
    QString ProgramPath() const { return FProgramPath; }
    void SetProgramPath(const QString &Value) { FProgramPath = Value; }

    // The check, run once the owner is built. A refused copy hides its
    // windows, fires OnMaxInstancesReached, asks the front copy to raise its
    // window and asks the application to quit.
    void Loaded();

    // Whether this copy counts itself (holds a slot).
    bool Counted() const { return FSlot >= 0; }
    // Whether Loaded refused this copy: the program must not show its main window.
    bool Refused() const { return FRefused; }

    // The record name of a program path: every "\" and then every space removed.
    static QString MappingNameOf(const QString &ProgramPath);
    // Copies of ProgramPath running now (live slots).
    static int RunningCopies(const QString &ProgramPath);

    TKGetMaxInstancesEvent OnGetMaxInstances;
    TKMaxInstancesReachedEvent OnMaxInstancesReached;

private:
    void Register(int Slot);
    // Brings the main windows of this copy to the front.
    static void RaiseOwnWindows();

    bool FEnabled = true;
    bool FRefused = false;
    int FSlot = -1;
    QString FProgramPath;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer *FServer = nullptr;
};
