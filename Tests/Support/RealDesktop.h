// The real programs on a virtual X display, driven as a user's hands drive
// them: an Xvfb of the size asked, the development server on fresh demo data
// as a process of its own, and `kalmora` on that display (the xcb platform,
// not offscreen) with its widget probe (Shell/KalmoraWidgetProbe.h). A test
// finds windows by title (xdotool search), asks the probe where a widget or
// an entry of a list is, clicks, scrolls and types through the X server
// (xdotool sends XTest events, so modality, popups and focus work as on a
// desktop), reads the server's database file, and saves screenshots.
//   KALMORA_PROGRAM, KALMORA_SERVER_PROGRAM: the programs (default: the build
//   folder's Source/kalmora and Server/kalmora-server, beside Tests/).
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QPoint>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace RealDesktop {

// A place on the screen the probe answered: a widget, an entry of a list, a
// grid's cell. Found is false when nothing matched; Hidden when the entry
// exists but is scrolled out of its list.
struct TPlace
{
    bool Found = false;
    bool Hidden = false;
    QRect Rect;
    QJsonObject Answer;

    QPoint Center() const { return Rect.center(); }
    QString Text() const { return Answer.value(QStringLiteral("text")).toString(); }
    // The drop-down or date box's button, empty for other widgets.
    QRect Button() const;
};

// Runs ACondition every 50 ms until it holds; false once AMs passed.
bool WaitUntil(const std::function<bool()> &ACondition, int AMs);

class TRealDesktop
{
public:
    // AScreen: the virtual screen's size; AWork: an empty folder for the
    // programs' files (configuration, logs, the probe's socket).
    TRealDesktop(const QSize &AScreen, const QString &AWork);
    ~TRealDesktop();
    TRealDesktop(const TRealDesktop &) = delete;
    TRealDesktop &operator=(const TRealDesktop &) = delete;

    // Xvfb, the server and the program, up to the program's probe answering;
    // false with Error() when a tool is missing or anything does not start.
    bool Start();
    const QString &Error() const { return FError; }
    QSize Screen() const { return FScreen; }
    QString Display() const;
    // The program's own output so far (its log), for failure messages.
    QString ProgramLog() const;
    bool ProgramRunning() const;
    // The program started once more on the same display, workstation files
    // and user, as a user starting it a second time; waits up to AMs for it
    // to end and answers its exit code (-1: it still ran and was ended), with
    // what it wrote in AOutput.
    int RunAnotherCopy(int AMs, QString *AOutput = nullptr);

    // ---- the program's probe
    // One request ("cmd" and its fields); an empty list without an answer.
    QJsonArray Ask(const QJsonObject &ARequest);
    // The first shown widget matching AQuery (see the probe's "find"),
    // waited for up to AMs.
    TPlace Find(const QJsonObject &AQuery, int AMs = 10000);
    // The entry of a list, menu, grid, page control or calendar (the probe's
    // "item"), waited for up to AMs; Hidden answers at once.
    TPlace Item(const QJsonObject &AQuery, int AMs = 10000);
    // The texts of a list's or menu's entries (for failure messages).
    QStringList Items(const QJsonObject &AQuery);
    // The shown top-level windows, the active modal one first.
    QJsonArray Windows();
    // "class 'title' at x,y wxh" of every shown window, for failure messages.
    QString WindowList();

    // ---- the X server
    // The id of a shown window whose title matches the regular expression,
    // waited for up to AMs; 0 when none appeared (xdotool search).
    qulonglong WaitWindow(const QString &ATitle, int AMs = 15000);
    bool WindowShown(const QString &ATitle);
    void Click(const QPoint &AAt, int AButton = 1, int ACount = 1);
    // Rolls the wheel over AAt: positive down, negative up.
    void Wheel(const QPoint &AAt, int ASteps);
    void Key(const QStringList &AKeys);
    void Type(const QString &AText);
    // Saves the whole screen as AName.png in AFolder; the file's path.
    QString Shot(const QString &AFolder, const QString &AName);

    // ---- the server's database (read only, beside the running server)
    QVariant Scalar(const QString &ASql, const QVariantList &AArgs = {});
    // A change of the day's set-up written beside the running server, before
    // anybody signs in (what a clinic had set up before the day); false when
    // the statement failed.
    bool SetUp(const QString &ASql, const QVariantList &AArgs = {});
    // Where the claims uploaded to the demo's clearing house land (its relay
    // runs on a free port of the test's own).
    QString ClaimInbox() const;

private:
    bool Fail(const QString &AError);
    bool StartDisplay();
    bool StartRelay();
    bool StartProgram();
    QProcessEnvironment ProgramEnvironment() const;
    bool Xdo(const QStringList &AArgs, QByteArray *AOutput = nullptr);

    struct TParts;
    std::unique_ptr<TParts> F;
    QSize FScreen;
    QString FWork;
    QString FError;
};

} // namespace RealDesktop
