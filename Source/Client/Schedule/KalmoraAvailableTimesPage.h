// The "Available Times" page of the appointment finder: free times of the
// chosen resources, grouped by date, checked and booked in one go.
#pragma once

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QToolBar;
class QVBoxLayout;
class TDataSet;
class TKalmoraAvailableSchedule;
class TKalmoraModuleForm;
class TStringList;
namespace KalmoraAvailableTimesPageBookingLocal {
struct TLocationEntry;
}

// What the finder was opened with; the page fills itself from it.
struct TKalmoraAvailableTimesContext
{
    int ClientID = -1;
    int IncidentID = -1;
    int LocationID = -1;
    int TreatmentPlanScheduleID = -1;
    int WaitingListID = -1;
    // The screen whose requests, rights and reports the page uses; null: the
    // module form the page is placed on, else one of its own.
    TKalmoraModuleForm *Form = nullptr;
};

class TKalmoraAvailableTimesPage : public QWidget
{
    Q_OBJECT
public:
    explicit TKalmoraAvailableTimesPage(QWidget *AParent = nullptr);
    ~TKalmoraAvailableTimesPage() override;

    // Called once by the finder after it has read its contexts: the user's
    // locations, the weekday hours and, for a treatment plan slot or a
    // waiting-list entry, the pre-filled search.
    void Setup(const TKalmoraAvailableTimesContext &AContext);

    // ---- free-time search -------------------------------------------------
    void LoadLocationResources(const QString &ResType, int ResourceID);
    void SearchAvailableTimes(const QString &Locations, const QString &Resources, int FeeID, const QDate &EndDate,
                              const QDate &StartDate, int Duration, const QString &ResType);
    void LoadTreatmentPlanSchedule(int TreatmentPlanScheduleID);
    void LoadWaitingList(int WaitingListID);
    // Answer rows turned into start times appended to FAvailableSchedules.
    void CollectDatedTimes(TDataSet *ADataSet, const QString &ResType);
    void CollectWeeklyTimes(TDataSet *ADataSet, const QString &ResType);
    void AddAvailableTime(int LocationID, int ResourceID, int DayOfWeek, const QString &ResType,
                          const QString &ResourceName, const QString &LocationName, int Ordinal, int Duration,
                          int AvailableTime, const QDate &AvailableDate, const QDate &EndDate, const QDate &StartDate);
    // The key checked times are booked in: location, ordinal, date (or the
    // weekday) and time.
    static QString SortKey(const TKalmoraAvailableSchedule &ASchedule, bool AByWeekday = false);
    // "Every Monday" ... or the date as "dddd, mmmm d, yyyy".
    static QString DayText(const TKalmoraAvailableSchedule &ASchedule, const QString &ADateFormat);

    // ---- controls' actions -------------------------------------------------
    void btnSearchTimesClick();
    void btnScheduleClick();
    void btnBlockClick();
    void actPreviousDateExecute();
    void actNextDateExecute();
    bool PreviousDateEnabled() const;
    bool NextDateEnabled() const;
    // Checks or unchecks a result row as a click in its check column does.
    void SetRowChecked(int ARow, bool AChecked);
    bool RowChecked(int ARow) const;
    void lstLocationsClickCheck();
    // "RESOURCE_AUTHORIZED": true, or the user's answer to the payor's refusal.
    bool ResourceAuthorized(int IncidentID, int ResourceID);

    // The checked locations' ids as "3,7" and the checked resources' ids.
    QString CheckedLocationIDs() const;
    QString CheckedResourceIDs() const;
    static QString CheckedIDs(const QListWidget *AList);
    // The weekday grid: minute of a start or end cell (0 when empty) and
    // whether the location works that day (row 0 Monday ... 6 Sunday).
    int DayStartTime(int ARow) const;
    int DayEndTime(int ARow) const;
    void SetDayTimes(int ARow, int AStart, int AEnd);
    bool DayAvailable(int ARow) const;

    // The warning shown at a control by the last failed check (tests read it).
    QString LastHint() const { return FLastHint; }
    QWidget *LastHintControl() const { return FLastHintControl; }
    // The conflict lines of the last booking run.
    QStringList LastConflictLines() const { return FLastConflictLines; }

    // ---- state --------------------------------------------------------------
    std::vector<std::unique_ptr<TKalmoraAvailableSchedule>> FAvailableSchedules;
    QList<QPair<QString, int>> FScheduleUniqueDates; // key -> first grid row of its group
    int FScheduleUniqueDateIndex = -1;
    std::unique_ptr<TStringList> FScheduleSelection; // sort key -> checked time
    bool FDefaultToAllOperatingHours = false;
    TKalmoraAvailableTimesContext FContext;

    // ---- controls -----------------------------------------------------------
    QListWidget *lstLocations = nullptr;
    QComboBox *cbxResourceType = nullptr;
    QListWidget *lstResources = nullptr;
    QComboBox *cbxResourceAndOr = nullptr;
    QSpinBox *edtDuration = nullptr;
    QComboBox *cbxFeeCodes = nullptr;
    QDateEdit *edtAvailableStarting = nullptr;
    QRadioButton *rbxAvailableWithIn = nullptr;
    QLineEdit *edtAvailableWithIn = nullptr;
    QComboBox *cbxAvailableWithIn = nullptr;
    QRadioButton *rbxAvailableEnding = nullptr;
    QDateEdit *edtAvailableEnding = nullptr;
    QCheckBox *chkShowAllAvailableOnly = nullptr;
    QPushButton *btnSearchTimes = nullptr;
    QTableWidget *grdDayOfWeek = nullptr;
    QTableWidget *grdAvailableTimes = nullptr;
    QToolBar *tbrAvailableTimes = nullptr;
    QAction *actPreviousDate = nullptr;
    QAction *actNextDate = nullptr;
    QPushButton *btnSchedule = nullptr;
    QPushButton *btnBlock = nullptr;
    QPushButton *btnAvailableClose = nullptr;

Q_SIGNALS:
    // "Close" of the page: the finder ends as with its own Close.
    void CloseRequested();

private:
    TKalmoraModuleForm *Form();
    void BuildControls();
    void BuildResourceCriteria(QGridLayout *ACriteria, int &ARow);
    void BuildDateCriteria(QGridLayout *ACriteria, int &ARow);
    void BuildDayOfWeekGrid();
    void BuildResults(QVBoxLayout *AResults);
    void ConnectControls();
    // Steps of SearchAvailableTimes.
    TDataSet *QueryAvailableTimes(const QString &Locations, const QString &Resources, int FeeID, const QDate &EndDate,
                                  const QDate &StartDate, int Duration, const QString &ResType);
    void FillFoundTimes(bool AWeekly);
    void FillDefaults(TKalmoraModuleForm *form);
    void UseOneLocation(int ALocationID, const QString &AName);
    void ShowHint(QWidget *AControl, const QString &AMessage);
    void HideHint();
    void UpdateDateActions();
    void CurrentRowChanged(int ARow);
    void FocusGroup(int AIndex);
    // The search's range from the starting date and "within" or "ending on",
    // cut to the year the search walks; AskedRangeEnd is the range as asked.
    QDate RangeEnd(const QDate &AStart) const;
    QDate AskedRangeEnd(const QDate &AStart) const;
    void SetEnding(const QDate &AExpiry);
    void SetDayRow(int ARow, bool AAvailable);
    void SetTimeItems(const QString &ALines);
    void CollectTimes(TDataSet *ADataSet, const QString &ResType, bool AWeekly);
    void SetSearchButtons(bool ASearching);
    void Book(bool ABlocking);
    // What the booking dialog chose for every time booked.
    struct TBooking
    {
        bool Blocking = false, Weekly = false, DoNotCount = true;
        QDate Start, End;
        int Duration = 0, IncidentID = 0, FeeID = 0, TreatmentLocationID = -1;
        QString ResType, ClientName, Notes, Description;
        double Expiry = 0;
    };
    // Where one time is booked: location, resources and weekday.
    struct TBookedAt
    {
        int Location = -1, Provider = -1, Room = -1, Equipment = -1;
        bool Days[7] = {};
    };
    bool AskBooking(TBooking &b, const QList<KalmoraAvailableTimesPageBookingLocal::TLocationEntry> &AEntries);
    void BookTime(const TBooking &b, const KalmoraAvailableTimesPageBookingLocal::TLocationEntry &AEntry,
                  TKalmoraAvailableSchedule &s, QStringList &ALines);
    void BookBlockingAt(const TBooking &b, const TKalmoraAvailableSchedule &s, const TBookedAt &at,
                        QStringList &ALines);
    void BookAppointmentAt(const TBooking &b, const TKalmoraAvailableSchedule &s, const TBookedAt &at,
                           QStringList &ALines);

    std::unique_ptr<TKalmoraModuleForm> FOwnForm;
    QPointer<TKalmoraModuleForm> FForm;
    bool FUpdating = false;
    bool FSearchedWeekly = false;
    QString FSearchedResType;
    QDate FSearchedStart, FSearchedEnd;
    QStringList FTimeItems; // "h:mm AM=minute" lines of the weekday grid's drop-downs
    QString FLastHint;
    QPointer<QWidget> FLastHintControl;
    QStringList FLastConflictLines;
};
