// User reminders: the list of the signed-in user's pending or completed
// reminders, and the dialog that adds a reminder for chosen users or for
// every user of an office, or edits one, with its recurrence (days of the
// week, a day of each month, a day of a month each year) and expiry date.
// The server stores them and works out when each one is next due; the main
// window's instant reminders show them when they are.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <array>

class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QRadioButton;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;
class TKCustomPage;
class TKDBDateColumn;
class TKDBTextColumn;
class TKMemo;
class TKPageControl;
class QVBoxLayout;

// ---------------------------------------------------------------------------
// The reminder record as the dialog and the server exchange it.

struct TKalmoraReminderValues
{
    QDateTime ReminderDateTime;
    QString Notes;
    int LocationID = -1;
    // "1" once, "W" days of the week, "D" a day of each month, "M" every year.
    QString Recurrence = QStringLiteral("1");
    int Month = 0;
    int Day = 0;
    // "Y"/"N", Monday first.
    std::array<QString, 7> Days{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                                QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")};
    // Invalid: no expiry.
    QDate ExpiryDate;
};

// The time a new reminder proposes: the next full hour after now. Past
// 23:00 that hour is tomorrow's midnight, never today's.
QDateTime ProposedReminderTime(const QDateTime &ANow);

// The trigger time sent with a reminder: the reminder time for a one-off;
// otherwise the earlier of the reminder time and the recurrence's next run.
// Invalid when the recurrence has ended (nothing is to be saved).
QDateTime ReminderTriggerTime(const TKalmoraReminderValues &AValues, const QDateTime &ANow = QDateTime());

// The bounds the reminder report asks for: from the start of the first day
// to the last millisecond of the last one, so reminders due in the last
// second of the day are in.
void ReminderReportRange(const QDate &AStart, const QDate &AEnd, QDateTime &AFrom, QDateTime &ATo);

// ---------------------------------------------------------------------------
// The reminder dialog.

class TKalmoraReminderDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraReminderDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Fill the dialog from the values, run it and, after OK, write them back
    // and fill AUsers with the user IDs to remind (-1: every user of the
    // location). Add answers False without showing anything when the server
    // lists no users.
    bool Add(int AUserID, TKalmoraReminderValues &AValues, QList<int> &AUsers);
    bool Edit(int AReminderID, int AUserID, TKalmoraReminderValues &AValues, QList<int> &AUsers);

    // ---- components ---------------------------------------------------------
    QLabel *lblTitle = nullptr;
    TKPageControl *pgcReminder = nullptr;
    TKCustomPage *tshGeneral = nullptr;
    TKCustomPage *tshAdvanced = nullptr;
    TKCalendarEdit *edtDate = nullptr;
    TKComboBox *cbxTimes = nullptr;
    TKMemo *memNotes = nullptr;
    QRadioButton *rbxUser = nullptr;
    QListWidget *cblUsers = nullptr;
    QMenu *popUsers = nullptr;
    QAction *popSelectAll = nullptr;
    QAction *popDeselectAll = nullptr;
    TKComboBox *cbxUsers = nullptr;
    QRadioButton *rbxLocation = nullptr;
    TKComboBox *cbxLocations = nullptr;
    QRadioButton *rbxOnceOnly = nullptr;
    QRadioButton *rbxWeeks = nullptr;
    // Monday first, as the reminder's day flags.
    std::array<TKCheckBox *, 7> chkDays{};
    QRadioButton *rbxDays = nullptr;
    TKComboBox *cbxDays = nullptr;
    QRadioButton *rbxMonthDay = nullptr;
    TKComboBox *cbxMonths = nullptr;
    TKComboBox *cbxDaysOfMonth = nullptr;
    TKCalendarEdit *edtExpiryDate = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    int ReminderID() const { return FReminderID; }
    bool IsReadOnly() const { return FReadOnly; }
    bool EditMode() const { return FEditMode; }
    // The validation hint on show (empty when hidden) and its control.
    QString ValidationMessage() const { return FValidationMessage; }
    QWidget *ValidationControl() const { return FValidationControl; }

    // ---- handlers ------------------------------------------------------------
    void btnOKClick();
    void rbxOnceOnlyClick();
    void rbxWeeksClick();
    void rbxDaysClick();
    void rbxMonthDayClick();
    void rbxUserClick();
    void rbxLocationClick();
    void popSelectAllClick();
    void popDeselectAllClick();
    void edtDateChange();

protected:
    void KFormCreate() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    virtual void ShowValidationHint(QWidget *AControl, TKCustomPage *APage, const QString &AMessage);
    virtual void HideValidationHint();

private:
    void BuildPages(QVBoxLayout *ARoot);
    void BuildGeneralPage();
    QGroupBox *BuildRemindToGroup();
    void BuildAdvancedPage();
    QHBoxLayout *BuildDayBoxes(QGroupBox *AGroup);
    void ConnectHandlers();
    bool RunReminderDialog(int AReminderID, int AUserID, TKalmoraReminderValues &AValues, QList<int> &AUsers);
    bool FillUsers(int AUserID);
    void FillLocations();
    void ApplyRecurrence(const TKalmoraReminderValues &AValues);
    void ReadBack(TKalmoraReminderValues &AValues, QList<int> &AUsers) const;
    void SetDayBoxes(bool AEnabled, bool AUntick);
    void MakeReadOnly();

    int FReminderID = -1;
    bool FReadOnly = false;
    bool FEditMode = false;
    QString FValidationMessage;
    QPointer<QWidget> FValidationControl;
};

// ---------------------------------------------------------------------------
// The reminder list.

class TKalmoraReminderListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraReminderListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraReminderListModuleForm() override;

    TKDBTextColumn *colReminderMessage = nullptr;
    TKDBDateColumn *colNextReminderTime = nullptr;
    TKDBTextColumn *colRecurrence = nullptr;
    TKDBTextColumn *colEnteredBy = nullptr;
    TKDBDateColumn *colActiveTime = nullptr;

    // "Pending Reminders=0" and "Completed Reminders=1".
    const QStringList &ViewOptions() const { return FViewOptions; }

    void NewReminder();
    void EditReminder();
    bool DeleteRecords(const QString &AIDs) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;

    void actNewRecordExecute(TCustomAction *Sender);
    void actPrintUpdate(TCustomAction *Sender);
    void actPrintExecute(TCustomAction *Sender);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    int ViewOption() const;
    // Works out the trigger time and sends the reminder once per user, then
    // reloads; nothing when the recurrence has ended.
    void SaveReminder(int AReminderID, const TKalmoraReminderValues &AValues, const QList<int> &AUsers);

    QStringList FViewOptions;
};

class TKalmoraReminderListModule : public TKalmoraListModule
{
    Q_OBJECT
    // 0 pending reminders, 1 completed reminders.
    Q_PROPERTY(int ViewOption MEMBER FViewOption)

public:
    explicit TKalmoraReminderListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::Reminders; }
    static QString ModuleName() { return QStringLiteral("M_A_8"); }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Reminders"); }
    static int LargeImageIndex() { return 1; }
    static int SmallImageIndex() { return 35; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraReminderListModuleForm>(); }

    int FViewOption = 0;
};
