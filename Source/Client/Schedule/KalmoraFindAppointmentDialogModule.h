// "Find Appointments": booked appointments and blockings searched by
// location, resource, client, incident, division, status, colour and date
// range, listed with flags that outlive a new search, and worked on from the
// list (edit, go to the book, print, cancel, delete, undelete, back to
// pending); beside it the page of free times.
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QWidget;
class TDataSet;
class TKCalendarEdit;
class TKComboBox;
class QPainter;
class QRect;
class TKalmoraAvailableTimesPage;

// What a flag remembers of its row, so that rows no longer listed are still
// worked on with the right rights.
struct TKalmoraFinderSelection
{
    int LocationID = 0;
    bool Blocking = false;
};

// The date range the criteria give.
struct TKalmoraFinderRange
{
    QDateTime StartDate;
    QDateTime EndDate;
};

// Client messaging as the finder reaches it; tests replace it.
struct TKalmoraFinderMessaging
{
    std::function<void(int WCID, int LocationID)> UpdateWiredClient;
    std::function<void(int ClientID, int IncidentID, int LocationID, const QString &AText)> ClientText;
    std::function<void(int ContactID, const QString &AText)> StaffText;
};

class TKalmoraFindAppointmentDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraFindAppointmentDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraFindAppointmentDialogModuleForm() override;

    static constexpr int ModuleID = KalmoraActionRights::FindAppointments;
    static const QString SearchDataSetName;

    // The range from a start, the "within" count and unit or the "ending on"
    // text (none checked: the start day alone).
    static TKalmoraFinderRange ComputeRange(const QDate &AStart, bool AWithin, const QString &ACount,
                                            const QString &AUnit, bool AEndingOn, const QString &AEndText);
    // The colour a row is painted with.
    static quint32 AppointmentColor(quint32 ARowColor, bool ABlocking, quint32 ADefaultBlocking,
                                    quint32 ADefaultAppointment);
    // A heading of the resource list ("All Providers", negative value): a
    // line across the row with the name in bold over it.
    static void DrawResourceHeading(QPainter &ACanvas, const QRect &ARect, const QString &AName, bool ASelected);

    // ---- criteria and search ---------------------------------------------
    // False (with the hint at its control) when a criterion is missing.
    bool CheckCriteria();
    TKalmoraFinderRange CurrentRange() const;
    void SearchAppointments();
    void btnSearchClick();
    void btnQuickHistoryClick();
    void btnTodayClick();
    void btnHistoryClick();
    void btnPrintClick();
    void DateHeaderClick();
    bool SortDescending() const { return FSortDescending; }
    QString SearchModuleName() const { return FModuleName; }
    TDataSet *SearchResult() const;

    void LocationChange();
    void ClientOrResourceChange();
    void StatusChange();
    void StatusOptionChange();
    void WithInClick();
    void EndingOnClick();

    // ---- grid and flags --------------------------------------------------------
    int RowCount() const;
    int CurrentRow() const;
    void SetCurrentRow(int ARow);
    bool IsFlagged(int ARow) const;
    void SetFlag(int ARow, bool AFlagged);
    void ToggleFlag(int ARow);
    void SelectAll();
    void DeselectAll();
    const QMap<QString, TKalmoraFinderSelection> &Selections() const { return FSelections; }
    // The row's value of a result field.
    QVariant RowValue(int ARow, const char *AField) const;
    // The colour and status image the grid shows for a row.
    quint32 RowColor(int ARow) const;
    int RowStatusImage(int ARow) const;
    // The enabled states of the actions, as the toolbar shows them.
    void UpdateActions();
    // Whether a click on the status cell of the row opens the status menu.
    bool StatusMenuAllowed(int ARow) const;

    // ---- actions ---------------------------------------------------------------
    void actEditAppointmentExecute();
    void actGotoSchedulerExecute();
    void actCancelAppointmentsExecute();
    void actDeleteAppointmentExecute();
    void actUndeleteAppointmentExecute();
    void actPendingExecute();

    // The last warning hint shown at a control (tests and the hint window).
    QString LastHint;
    QPointer<QWidget> LastHintControl;
    // How many flagged blockings the last bulk cancel passed over.
    int LastSkippedBlockings = 0;

    static TKalmoraFinderMessaging Messaging;

    QTabWidget *pcMain = nullptr;
    QWidget *tshAppointments = nullptr;
    TKalmoraAvailableTimesPage *tsAvailableTimes = nullptr;
    TKComboBox *cbxLocations = nullptr;
    TKComboBox *cbxResources = nullptr;
    TKComboBox *cbxClients = nullptr;
    QCheckBox *chkNewClientOnly = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKComboBox *cbxDivisions = nullptr;
    TKComboBox *cbxStatusOption = nullptr;
    TKComboBox *cbxAppointmentStatus = nullptr;
    TKComboBox *cbxColors = nullptr;
    TKCalendarEdit *edtStartingOn = nullptr;
    QRadioButton *rbxWithIn = nullptr;
    QLineEdit *edtWithIn = nullptr;
    TKComboBox *cbxWithInOptions = nullptr;
    QRadioButton *rbxEndingOn = nullptr;
    TKCalendarEdit *edtEndingOn = nullptr;
    QCheckBox *chkIncludeDeletedAppointments = nullptr;
    QCheckBox *chkIncludeDeletedResources = nullptr;
    QCheckBox *chkShowWebApptOnly = nullptr;
    QToolBar *tbrAppointments = nullptr;
    QTableWidget *grdAppointments = nullptr;
    QPushButton *btnQuickHistory = nullptr;
    QPushButton *btnToday = nullptr;
    QPushButton *btnHistory = nullptr;
    QPushButton *btnSearch = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnClose = nullptr;
    QMenu *popAppointmentStatus = nullptr;
    QAction *actEditAppointment = nullptr;
    QAction *actSelectCurrent = nullptr;
    QAction *actDeselectCurrent = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actDeselectAll = nullptr;
    QAction *actGotoScheduler = nullptr;
    QAction *actDeleteAppointment = nullptr;
    QAction *actUndeleteAppointment = nullptr;
    QAction *actCancelAppointments = nullptr;
    QAction *actPending = nullptr;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule);
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildForm();
    void BuildPages();
    void CreateCriteria(QGroupBox *ACriteria);
    void PlaceCriteria(QGroupBox *ACriteria, QGridLayout *AGrid);
    QHBoxLayout *BuildButtons();
    void FillCriteriaLists();
    void DrawCriteriaLists();
    void ConnectCriteria();
    void BuildGrid(QWidget *AParent);
    bool AskCancellationNote(QString &ANote, bool &AContactLog, bool &ATextProvider);
    void TellOfCancellation(TDataSet *ds, int location, bool textProvider, const QString &reason);
    void LoadClients(int ALocationID, bool AChoiceAll);
    void LoadIncidents(int ALocationID, int AClientID);
    void LoadResources(int ALocationID);
    void LoadDivisions();
    void LoadColors();
    void FillStatuses(bool AChoiceAll);
    void FillGrid();
    // "Pending" and "Today's": pending appointments of every resource from
    // today to AEndDate.
    void SearchPending(const QDate &AEndDate);
    void PaintRow(int ARow);
    void FollowClient();
    void Hint(QWidget *AControl, const QString &AText);
    void HideHint();
    void CloseWith(int AModalResult);
    bool GrantedAt(int ARight, int ALocationID) const;
    int ContextInt(const char *AName) const;
    int ComboInt(TKComboBox *ABox) const;
    bool HasValue(TKComboBox *ABox) const;
    void LocateRow(int AApptID);
    // Runs the search again after a bulk change, keeping the flags.
    void SearchAgain();
    void UpdateWiredPairs(const QMap<QString, int> &APairs);
    QString ClientText() const;

    QString FModuleName;
    QMap<QString, TKalmoraFinderSelection> FSelections;
    bool FShowDischargedClients = false;
    bool FDefaultToAllOperatingHours = false;
    bool FSortDescending = false;
    bool FFinderUpdating = false;
    TDataSet *FResult = nullptr; // owned by the form's named datasets
};

class TKalmoraFindAppointmentDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(int ApptID MEMBER FApptID)
    Q_PROPERTY(int TreatmentPlanScheduleID MEMBER FTreatmentPlanScheduleID)
    Q_PROPERTY(int WaitingListID MEMBER FWaitingListID)
    Q_PROPERTY(bool NoAvailableTimes MEMBER FNoAvailableTimes)
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_0_H"); }
    static int ID() { return KalmoraActionRights::FindAppointments; }
    static int GroupIndex() { return 0; }
    static QString Caption() { return QStringLiteral("Find Appointments"); }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraFindAppointmentDialogModuleForm>();
    }

    int FClientID = -1;
    int FIncidentID = -1;
    int FLocationID = -1;
    int FApptID = -1;
    int FTreatmentPlanScheduleID = -1;
    int FWaitingListID = -1;
    bool FNoAvailableTimes = false;
};
