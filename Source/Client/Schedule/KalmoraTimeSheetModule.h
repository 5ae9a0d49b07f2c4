// The timesheet editor: one provider's day cut into time blocks, where the
// provider records what really happened (status, fee, client/incident,
// comment, mileage) and finally attests the day. The day is guarded by the
// server's process lock: another user's lock makes it read-only here, and
// changes made elsewhere reach it as process notices.
#pragma once

#include "Colors.h"
#include "Finally.h"
#include "Shell/KalmoraDetailModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QList>
#include <memory>

class QCheckBox;
class TKBalloonHint;
class QLabel;
class QPainter;
class QPushButton;
class TKCalendarEdit;
class TDataSource;
class TKDBComboBoxColumn;
class TKDBCustomColumn;
class TKDBGrid;

// One copied timesheet entry, pasted into the flagged blocks.
class TKalmoraTimeSheetClipBoard : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Status MEMBER FStatus)
    Q_PROPERTY(QString FeeID MEMBER FFeeID)
    Q_PROPERTY(QString IncidentID MEMBER FIncidentID)
    Q_PROPERTY(QString Comments MEMBER FComments)
    Q_PROPERTY(QString FeeCategory MEMBER FFeeCategory)
    Q_PROPERTY(QString ClientRequired MEMBER FClientRequired)
    Q_PROPERTY(QString CommentRequired MEMBER FCommentRequired)
    Q_PROPERTY(QString TimesheetType MEMBER FTimesheetType)
    Q_PROPERTY(int FormType MEMBER FFormType)
public:
    using QObject::QObject;
    QString FStatus;
    QString FFeeID;
    QString FIncidentID;
    QString FComments;
    QString FFeeCategory;
    QString FClientRequired;
    QString FCommentRequired;
    QString FTimesheetType;
    int FFormType = -1;
};

class TKalmoraTimesheetModuleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraTimesheetModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraTimesheetModuleForm() override;

    TKCalendarEdit *edtScheduleDate = nullptr;
    QLabel *lblLockedBy = nullptr;
    QPushButton *btnFinalize = nullptr;
    QCheckBox *chkShowDischargedIncidents = nullptr;
    TKDBGrid *grdTimeSheet = nullptr;
    TDataSource *dsTimeSheet = nullptr;
    TKDBComboBoxColumn *colStatus = nullptr;
    TKDBComboBoxColumn *colActualFeeCode = nullptr;
    TKDBComboBoxColumn *colIncident = nullptr;
    TKDBCustomColumn *colFlag = nullptr;
    TKDBCustomColumn *colStartTime = nullptr;
    TKDBCustomColumn *colComment = nullptr;
    TKDBCustomColumn *colStartMile = nullptr;
    TKDBCustomColumn *colStopMile = nullptr;
    TKDBCustomColumn *colMileageComment = nullptr;

    TCustomAction *actSave = nullptr;
    TCustomAction *actRefresh = nullptr;
    TCustomAction *actAdjustTimeSheet = nullptr;
    TCustomAction *actInsertTimeSheet = nullptr;
    TCustomAction *actPrint = nullptr;
    TCustomAction *actTimeSheetActivitiesGoals = nullptr;
    TCustomAction *actCommunicatorForm = nullptr;
    TCustomAction *actContactLogs = nullptr;
    TCustomAction *actUnlock = nullptr;
    TCustomAction *actDelete = nullptr;
    TCustomAction *actGroupAttendance = nullptr;
    TCustomAction *actCopy = nullptr;
    TCustomAction *actPaste = nullptr;
    TCustomAction *actClear = nullptr;
    TCustomAction *actSelectCurrent = nullptr;
    TCustomAction *actDeselectCurrent = nullptr;
    TCustomAction *actSelectAll = nullptr;
    TCustomAction *actDeselectAll = nullptr;
    TCustomAction *actClientIncidentInfo = nullptr;
    TKBalloonHint *BalloonHint = nullptr;
    // Copy, paste, clear and the information balloon: the grid's pop-up menu only.
    TCustomActionList *actPrivate = nullptr;

    // The loaded timesheet (0 or less when none) and its state: empty open,
    // "F" finalized, "P" posted.
    int TimeSheetHeaderID() const { return FTimeSheetHeaderID; }
    const QString &Status() const { return FStatus; }
    QString LockedBy() const;
    bool GridReadOnly() const;
    // How many times the day's blocks were read from the server.
    int Loads() const { return FLoads; }
    // Between activation (locked, edit state set) and deactivation.
    bool Active() const { return FActive; }

    void btnFinalizeClick();
    // The first failing check of one grid row, shown at its cell.
    bool ValidateRow(int ARow);
    void UpdateEditState();
    // A new status of a row, given to its entry.
    void StatusChanged(int ARow, const QString &AStatus);
    QList<int> EntryFollowingRows(int ARow) const;
    // A new actual fee of a row: what the fee asks, given to its entry.
    void FeeChanged(int ARow, const QString &AFeeID);
    // A new client/incident of a row: asked before (activities and goals of
    // the old one) and given to its entry after.
    void IncidentEditAccept(int ARow, const QString &AIncidentID);
    void IncidentChanged(int ARow, const QString &AIncidentID);
    // The colour a cell is drawn in to show a value still missing (0 none).
    TColor MissingValueColor(int ACol, int ARow) const;
    // A row whose actual fee is the one of the row above.
    bool ContinuationRow(int ARow) const;
    // Flagged rows, in the order they were flagged.
    const QList<int> &Selections() const { return FSelections; }
    // Whether a line of the client/incident list may be chosen.
    bool IncidentItemAccepted(int AIndex) const;
    const TKalmoraTimeSheetClipBoard *ClipBoard() const { return FClipBoard.get(); }
    void actGroupAttendanceExecute();
    void actTimeSheetActivitiesGoalsExecute();
    void actCopyExecute();
    void actPasteExecute();
    void actClearExecute();
    void actClientIncidentInfoExecute();
    void ProcessUpdateMessage(int AProcessID, int ARecordID);
    void edtScheduleDateAcceptDate(const QDate &ADate, bool &AAccept);

    void actRefreshExecute();
    void actAdjustTimeSheetExecute();
    void actInsertTimeSheetExecute();
    void actDeleteExecute();
    void actUnlockExecute();
    void actPrintExecute();
    void actContactLogsExecute();

    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void EventOccurred(int AEventID, int AEventResult) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void GetHotKeys(QString &AText) override;
    void Change(TKCustomModule *AModule) override;

protected:
    bool event(QEvent *AEvent) override;
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewDeactivate(QObject *Sender, TKCustomModule *AModule) override;

private:
    // Suspends the module while a dialog is over the screen; it resumes when
    // the returned guard goes.
    [[nodiscard]] auto SuspendModule()
    {
        if (Module())
            Module()->Suspend();
        return TFinally{[this] {
            if (Module())
                Module()->Resume();
        }};
    }
    void BuildOptionBar(class QVBoxLayout *ARoot);
    void BuildGrid(class QVBoxLayout *ARoot);
    void FitStatusColumn();
    void BuildActions();
    void BuildGridRules();
    void BuildSelectActions();
    void BuildPrivateActions();
    TCustomAction *AddAction(TCustomActionList *AList, const char *AName, const char *ACaption, const char *AHint,
                             std::function<void()> ARun);
    void CancelBalloon();
    void DrawIncidentItem(QPainter &ACanvas, int AIndex, bool ASelected, const QRect &ARect) const;
    void FlagCellClick(int ACol, int ARow);
    // The rows a paste or clear writes into: the flagged ones, else the current one.
    QList<int> TargetRows() const;
    int ProviderID() const;
    QDate ScheduleDate() const;
    int Context(const char *AName) const;
    void LoadIncidents();
    void LoadTimeSheet(int AProviderID, int AStartTime, int AStopTime, const QDate &ADate);
    void LockTimeSheet();
    void UnlockTimeSheet();
    void Resumed();
    bool TimesheetExists();
    void UpdateModule();
    bool SwitchProvider(int AProviderID);
    bool AskNewTimeSheet(const QDate &ADay, int AInterval, int &AStart, int &AStop);
    // A warning at a cell of the grid.
    void CellHint(TKDBCustomColumn *AColumn, int ARow, const QString &AText);
    QString Cell(const char *AField, int ARow) const;
    void WriteCell(const char *AField, int ARow, const QString &AValue);
    bool FinalizeChecks();
    void FinalizeAnswer(int AResult, const QString &AFeeID);
    void Warn(const QString &ATitle, const QString &AInstruction, const QString &AContent);
    bool Refused(const QString &AInstruction);

    int FTimeSheetHeaderID = 0;
    QString FStatus;
    QString FProviderName;
    QList<int> FSelections;
    std::unique_ptr<TKalmoraTimeSheetClipBoard> FClipBoard;
    // Per line of the client/incident list: a discharged incident, shown
    // but not chosen.
    QList<bool> FIncidentDischarged;
    int FIncidentDropdownFirstColumnWidth = 0;
    bool FStatusChanged = false;
    int FLoads = 0;
    bool FActive = false;
    // The timesheet whose lock this screen holds, and whether the notice of
    // taking it is still to come.
    int FHeldLock = 0;
    bool FOwnLockNotice = false;
};

class TKalmoraTimesheetModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int ProviderID MEMBER FProviderID)
    Q_PROPERTY(QDateTime ScheduleDate MEMBER FScheduleDate)
    Q_PROPERTY(int StartTime MEMBER FStartTime)
    Q_PROPERTY(int StopTime MEMBER FStopTime)
    Q_PROPERTY(int ContextID MEMBER FContextID)
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::Timesheets; }
    static QString ModuleName() { return QStringLiteral("M_X_7"); }
    static int LargeImageIndex() { return 30; }
    static QString DisplayFormat() { return QStringLiteral("%s (Time sheet)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraTimesheetModuleForm>(); }

    int FProviderID = 0;
    QDateTime FScheduleDate;
    int FStartTime = 0;
    int FStopTime = 0;
    int FContextID = 0;
};
