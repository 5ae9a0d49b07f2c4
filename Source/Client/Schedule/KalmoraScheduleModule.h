// The appointment book: one location's (or, read only, every location's)
// day or week as a grid of resource columns by time slots, with the
// location, resource and incident selectors, the day and week calendars and
// the current-client view above it. The book reloads itself when another
// sign-in changes its location's schedule (the schedule push subject).
#pragma once

#include "KalmoraClasses.Schedule.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Currency.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QFontMetrics>
#include <QHash>
#include <QPoint>
#include <QRect>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QKeySequence;
class QHBoxLayout;
class QLabel;
class QMenu;
class QFont;
class QTimer;
class TKBalloonHint;
class QToolButton;
class QWidget;
class TKComboBox;
class TKCalendarEdit;
class TStringList;
class TKWeekCalendarEdit;
class TKGrid;
class TKCustomColumn;
class TKFlatStyleExRender;
class QJsonObject;
class TDataSet;
class TKalmoraCharge;
class TKalmoraChargeBatch;
namespace KalmoraScheduleGridLocal {
struct TResourceFields;
}
namespace KalmoraScheduleModuleActionsLocal {
struct TClientActionRow;
}

// One conflict of a booking answer as a line of the conflict report:
// "<weekday, month dd, yyyy> at <time>=<resource>[ at <location>]".
QString KalmoraConflictLine(const QJsonObject &AConflict);
// The answer's conflicts, in array order, added as lines.
void KalmoraAddConflictLines(const QJsonObject &AAnswer, QStringList &ALines);
// The book's warnings (title, instruction, content); the content form of a
// reason ("Possible Reason(s):", an empty line, the reason); the text of a
// day whose timesheet was started.
void KalmoraScheduleWarn(const QString &ATitle, const QString &AInstruction, const QString &AContent);
QString KalmoraScheduleReasons(const QString &AText);
QString KalmoraTimesheetStartedText();
// The text sent to a client once an appointment is booked: the practice's
// message, a line break and the appointment read from its detail row.
QString KalmoraApptBookedText(const QString &AMessage, TDataSet *ADetail);

enum class TKalmoraApptDragState { adsNone, adsResizing, adsMoving, adsCutting, adsCopying };

// The cut or copied appointment of the book.
struct TKalmoraScheduleClipBoard
{
    TKalmoraAppointment Appointment;
    // The resource of the column it was cut or copied from.
    int ApptResourceID = 0;
};

// What the service entry dialog is handed for a service the book could not
// post by itself (a code or the provider split is missing).
// Where an appointment stands in its column: appointments whose times
// overlap share the width side by side, each in a lane of its own from the
// top of its slot (sub-rows included) to its last row.
struct TKalmoraApptLane
{
    int ID = 0;
    int TopRow = -1;   // the slot's row (the parent of a sub-row)
    int FirstRow = -1; // the row the appointment was placed on
    int LastRow = -1;
    int Lane = 0;
    int Lanes = 1;
};

struct TKalmoraTreatmentAdjustment
{
    int BatchID = 0;
    QDate ServiceDate;
    int IncidentID = 0, LocationID = 0, ClientID = 0, FeeID = 0, ApptID = 0, FeePackageID = 0, GroupIndex = 0;
    int ProviderID = 0, BillingProviderID = 0, LocationCodeID = 0, TreatmentLocationID = 0;
    QString ClientName, FeeDescription;
    bool AtHome = false;
    int Duration = 0, Visits = 0, Quantity = 0;
    Currency Units;
    QString Modifier1, Modifier2, Modifier3, Modifier4;
    bool ProgressNoteRequired = false, SplitInfoRequired = false;
};

class TKalmoraApptDragBox;
class TKalmoraScheduleEdit;

class TKalmoraScheduleModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID READ ClientID WRITE SetClientID)
    Q_PROPERTY(int IncidentID READ IncidentID WRITE SetIncidentID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(int ResourceID MEMBER FResourceID)
    Q_PROPERTY(QString ResourceType MEMBER FResourceType)
    Q_PROPERTY(QDateTime CurrentDate READ CurrentDateTime WRITE SetCurrentDateTime)
    Q_PROPERTY(int ApptID MEMBER FApptID)
    Q_PROPERTY(int Row MEMBER FRow)
    Q_PROPERTY(int Col MEMBER FCol)
    Q_PROPERTY(int HorzOffset MEMBER FHorzOffset)
    Q_PROPERTY(int VertOffset MEMBER FVertOffset)
    Q_PROPERTY(int TimeSlot MEMBER FTimeSlot)
    Q_PROPERTY(bool Shift MEMBER FShift)
    Q_PROPERTY(bool FocusAppt MEMBER FFocusAppt)
    Q_PROPERTY(bool CurrentClientMode MEMBER FCurrentClientMode)
    Q_PROPERTY(QString ClientName READ ClientName)
    Q_PROPERTY(int ServiceLocationID MEMBER FServiceLocationID)
    Q_PROPERTY(int ClientProviderID MEMBER FClientProviderID)
    Q_PROPERTY(bool ClientIsDeleted MEMBER FClientIsDeleted)
    Q_PROPERTY(bool ClientIsOnHold MEMBER FClientIsOnHold)
    Q_PROPERTY(QString ContactType MEMBER FContactType)
    Q_PROPERTY(QString Gender MEMBER FGender)

public:
    explicit TKalmoraScheduleModule(QObject *AOwner = nullptr);
    static QString ModuleName() { return QStringLiteral("M_A_3"); }
    static int ID() { return KalmoraScreens::Schedule; }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Schedule"); }
    static int LargeImageIndex() { return 18; }
    static int SmallImageIndex() { return 34; }
    static TKCustomModuleFormClass FormClass();

    int ClientID() const { return FClientID; }
    // A new client is looked up ("UpdateLastScheduleClient"); 0 or less
    // clears the client's values. Either way an unset location takes the
    // client's service location.
    void SetClientID(int Value);
    int IncidentID() const { return FIncidentID; }
    // 0 or less keeps the incident.
    void SetIncidentID(int Value)
    {
        if (Value > 0)
            FIncidentID = Value;
    }
    QDateTime CurrentDateTime() const { return FCurrentDate.startOfDay(); }
    void SetCurrentDateTime(const QDateTime &Value) { FCurrentDate = Value.date(); }
    QDate CurrentDate() const { return FCurrentDate; }
    void SetCurrentDate(const QDate &Value) { FCurrentDate = Value; }
    QString ClientName() const { return FClientName; }

    int FClientID = 0;
    int FIncidentID = 0;
    int FLocationID = 0;
    int FResourceID = 0;
    QString FResourceType;
    QDate FCurrentDate = QDate::currentDate();
    int FApptID = 0;
    int FRow = 0;
    int FCol = 0;
    int FHorzOffset = -1;
    int FVertOffset = -1;
    int FTimeSlot = -1;
    bool FShift = true;
    bool FFocusAppt = false;
    bool FCurrentClientMode = false;
    QString FClientName;
    int FServiceLocationID = 0;
    int FClientProviderID = 0;
    bool FClientIsDeleted = false;
    bool FClientIsOnHold = false;
    QString FContactType;
    QString FGender;
};

class TKalmoraScheduleModuleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraScheduleModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraScheduleModuleForm() override;

    // ---- components ---------------------------------------------------------
    QWidget *gbxOptionBar = nullptr;
    // The selectors' captions; each calendar's shows and hides with it.
    QLabel *lblLocation = nullptr;
    QLabel *lblResource = nullptr;
    QLabel *lblDay = nullptr;
    QLabel *lblWeek = nullptr;
    TKComboBox *cbxLocations = nullptr;
    TKComboBox *cbxResources = nullptr;
    TKCalendarEdit *edtDayCalendar = nullptr;
    TKWeekCalendarEdit *edtWeekCalendar = nullptr;
    QToolButton *btnCurrentClientMode = nullptr;
    QLabel *lblIncident = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKGrid *grdSchedules = nullptr;
    TKCustomColumn *colTimeSlot = nullptr;
    TKFlatStyleExRender *ScheduleStyle = nullptr;
    QTimer *Timer = nullptr;
    // Hints over notes; cancelled on resize, scroll and reload.
    TKBalloonHint *BalloonHint = nullptr;
    TCustomActionList *actAppointment = nullptr;
    TCustomActionList *actAppointmentStatus = nullptr;
    TCustomActionList *actNewClientIncident = nullptr;
    QMenu *popGridMenu = nullptr;
    QMenu *popAppointmentStatus = nullptr;
    QMenu *menuApplyColorScheme = nullptr;

    // Actions named as the book's menus and toolbar know them.
    TCustomAction *Action(const QString &AName) const;

    // ---- operations of the book ----------------------------------------------
    void LoadSchedule();
    void RefreshSchedule();
    void SaveViewPosition();
    void ReloadIfChanged();
    void EndUpdate() override;
    void BeginEditing() { BeginUpdate(); }
    void EndEditing() { EndUpdate(); }
    bool IsDropDownOpen() const;
    void ClearClipboard();
    void ResetDragState();
    bool IsScheduleCell(int ACol, int ARow) const;
    TKalmoraAppointment *LocateAppointment(int AApptID) const;
    void GotoDate(const QDate &ADate);
    void SelectAppointmentClient(const TKalmoraAppointment *Appt);
    void LoadResources(int ALocationID);
    void AutoZoom(bool ARepaint);
    // A day's title shortened to fit the width of the day's columns.
    QString FittedDayTitle(const QString &ATitle, int ADayGroup, const QFontMetrics &AMetrics) const;
    int FirstColumnOfDay(int ADay, int ACol) const;
    int LastColumnOfDay(int ADay, int ACol) const;
    int EdgeColumnOfDay(int ADay, int ACol, int AStep) const;
    std::optional<int> ResourceMinDuration(int AResourceID);
    // The appointment's box from the cell: its rectangle and rows (-1 and an
    // empty rectangle outside the grid or for an empty cell).
    void GetAppointmentRect(int ACol, int ARow, QRect &ARect, int &ALastRow, int &AUnbrokenRow, int &AFirstRow,
                            int &AColumn) const;
    QRect AppointmentTextRect(const QRect &R) const;
    // The lanes of a resource column, in the order of their first rows, and
    // the one of an appointment (null when it is not in the column).
    const std::vector<TKalmoraApptLane> &ColumnLanes(int ACol) const;
    const TKalmoraApptLane *LaneOf(int ACol, int AApptID) const;
    QRect LaneRect(int ACol, const TKalmoraApptLane &ALane) const;
    // The row to select for a press at X in cell (ACol, ARow): a row holding
    // the appointment drawn under the point (the nearest to ARow), or -1 when
    // none is drawn there.
    int AppointmentRowAt(int ACol, int ARow, int X) const;

    // ---- painting --------------------------------------------------------------
    // Given its lane, an appointment standing beside others shows its start
    // time and client on lines of their own.
    void DrawAppointment(QPainter &Canvas, int ACol, bool WithDragMark, bool Partial, const QRect &Rect, int ARow,
                         const TKalmoraApptLane *ALane = nullptr);
    void DrawAppointmentText(QPainter &Canvas, const TKalmoraAppointment &Appt, QRect Text, const QRect &Rect,
                             int AFirstRow, const TKalmoraApptLane *ALane, TKalmoraColor AColor);
    // The icons of an appointment's first line, from the right: status, note,
    // billing rule, contact, progress note, document, service.
    // AUser: whose book (no user shows every icon).
    static QList<int> AppointmentIcons(const TKalmoraAppointment &Appt, const TKalmoraUserSettings *AUser = nullptr);
    // How the box is dimmed (the alpha mixed with black, 0 for none), its
    // text's font and the text.
    int AppointmentFade(const TKalmoraAppointment &Appt, bool WithDragMark) const;
    QFont AppointmentFont(const TKalmoraAppointment &Appt, const QFont &ABase) const;
    static QString AppointmentCaption(const TKalmoraAppointment &Appt);
    // The font a start time is drawn in within AWidth: AFont, or a smaller
    // one (down to three quarters of its size) in which the time fits.
    static QFont FittedTimeFont(const QFont &AFont, const QString &ATime, int AWidth);
    // A time without its day period ("8:30" of "8:30 AM"): what a lane too
    // narrow for the whole time shows, since the time column tells the period.
    static QString WithoutDayPeriod(const QString &ATime);
    // The line a side-by-side box's icons (AIcon square) go on: its time's
    // (0) while the time (AKeep) and one icon fit there; else the line below
    // its ATextLines lines when the box (AHeight from the icons' first line)
    // holds it; else none (-1).
    static int SideBySideIconLine(int ATextWidth, int AKeep, int AIcon, int AHeight, int ALineHeight,
                                  int ATextLines);
    // The caption as the cell shows it: appointments that share their slot
    // with others (the slot has sub-rows) each lead with their start time.
    QString AppointmentCellText(const TKalmoraAppointment &Appt, int AFirstRow);
    // Drawn as by an inverting pen: the same frame drawn twice is gone.
    void DrawDragFrame(const QRect &R, bool Highlight);
    // The frame DrawDragFrame shows now (empty when none).
    QRect DragFrame() const { return FDragFrameShown ? FDragFrame : QRect(); }
    // The drop-down lines: an all-of-a-type resource line as a section
    // header, the others with their type's picture; marked incidents greyed.
    void DrawResourceListItem(QPainter &Canvas, int Index, bool Selected, QRect &ARect, int &AImageIndex,
                              bool &Handled);
    void DrawIncidentListItem(QPainter &Canvas, int Index, bool Selected, QRect &ARect, bool &Handled);
    void DrawBlockCornerMark(QPainter &Canvas, TKalmoraColor AColor, const QRect &R);
    void InvalidateGridRect(const QRect *R);
    // The caption of a drop-down line of the resource selector (for owner drawing).
    void PreparePopupMenu();
    void PrepareColorSchemeMenu();

    // ---- selectors and navigation -------------------------------------------------
    void LocationChange();
    void ResourceChange();
    void IncidentChange();
    void CalendarChange(bool AWeekCalendar);
    void DropDownCloseUp(bool ACancel);
    void NextDay(int ADelta);
    void NextWeek(int ADelta);
    void CurrentClientModeClick();

    // ---- module hooks -----------------------------------------------------------
    void EventOccurred(int AEventID, int AEventResult) override;
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void GetHotKeys(QString &AText) override;

    // ---- state read by the editing and painting ------------------------------------
    TKalmoraScheduleModule *ScheduleModule() const;
    const std::vector<std::unique_ptr<TKalmoraTimeSlot>> &TimeSlots() const { return FTimeSlots; }
    const std::vector<std::unique_ptr<TKalmoraResourceSchedule>> &ResourceSchedules() const { return FResourceSchedules; }
    int AppointmentCount() const { return int(FAppointments.size()); }
    TKalmoraAppointment *CurrentAppointment() const { return FCurrentAppointment.get(); }
    bool DataChanged() const { return FDataChanged; }
    // How many loads the book has run (a reload is seen by its change).
    int LoadCount() const { return FLoadCount; }
    void SetDataChanged(bool Value) { FDataChanged = Value; }
    bool DayMode() const;
    void SetDayMode(bool Value);
    int AppointmentLabelInterval() const { return FAppointmentLabelInterval; }
    int StartTime() const { return FStartTime; }
    int EndTime() const { return FEndTime; }
    TKalmoraApptDragState DragState() const { return FDragState; }
    void SetDragState(TKalmoraApptDragState Value) { FDragState = Value; }
    TKalmoraScheduleClipBoard *ClipBoard() const { return FApptClipBoard.get(); }
    void SetClipBoard(const TKalmoraAppointment &Appt, TKalmoraApptDragState AState);
    // The drag box state the painting needs: shown and the appointment dragged.
    bool DragBoxVisible = false;
    TKalmoraAppointment *FDragAppointment = nullptr;
    // The current minute of the day the painting uses (tests fix it).
    std::function<int()> NowMinutes;
    // The resource line's type number (0 provider .. 3 group), -1 unknown.
    int ResourceTypeOf(int AResourceID) const { return FResourceTypes.value(AResourceID, -1); }
    // The time slot of a row (the parent's for a sub-row), null outside.
    TKalmoraTimeSlot *SlotOf(int ARow) const;
    TKalmoraResourceSchedule *ScheduleOf(int ACol) const;
    TKalmoraAppointment *AppointmentAt(int ACol, int ARow) const;
    bool IsSubRow(int ARow) const;

    // ---- booking (KalmoraScheduleModule.Booking.cpp) ----------------------------
    // Each returns True when the server took the change.
    bool BookAppointment(int LocationID, const QString &ResourceType, TKalmoraAppointment *Appointment);
    bool BookBlocking(int LocationID, const QString &ResourceType, TKalmoraAppointment *Blocking);
    bool UpdateAppointment(int LocationID, TKalmoraAppointment *Appointment);
    bool UpdateBlocking(int LocationID, TKalmoraAppointment *Blocking);
    bool ResourceAuthorized(int IncidentID, int ResourceID);
    // The server's booking checks asked in order; false when one is declined.
    bool CheckAppointment(int IncidentID, int ResourceID, const QDate &ADate, int ATime, int AApptID);
    bool BookWaitingList(int ACol, int ClientID, int StartTime, int EndTime, bool ExactMatch, int &BookedClientID,
                         int &BookedWiredClientID);
    void NewAppointment();
    void QuickNewAppointment();
    void NewBlocking();
    void QuickNewBlocking();
    void EditAppointment();
    // The header of the last balloon a booking action showed on the book.
    QString LastBookingHint;
    // The conflict lines of the last booking through the editor.
    QStringList LastConflictReport;
    // The conflict report "ConflictAppts" with the lines.
    void ShowConflicts(const QString &AResourceName, const QStringList &ALines);

    // ---- launchers, notifications, client and clinical actions
    // (KalmoraScheduleModule.Actions.cpp) ------------------------------------------
    void ClientDetail();
    void NewTreatment();
    void Invoicing();
    void Payment();
    void EmailNotification();
    void PhoneCallNotification();
    void TimeSheet();
    void NewClient();
    void NewIncident();
    void NewProgressNote();
    void UpdateIncidentStatus();
    void SendWiredClient();
    void SendToTeletherapy();
    // The incident selector's value (0 without one).
    int IncidentSelectorValue() const;
    // The provider of the current cell: the column's for provider and group
    // columns, else the appointment's there (-1 for none).
    int CurrentCellProvider() const;

    // ---- status changes, notes and charging (KalmoraScheduleModule.Status.cpp) --
    // True when the server took the status (an answer above 0).
    bool ChangeAppointmentStatus(int ApptID, const QString &Status, int StartTime, int Duration, int CheckInTime,
                                 const QString &Note, bool AddToContactLog, const QString &ContactLogText);
    // The status action of the current cell's appointment.
    void SetAppointmentStatus(const QString &AStatus);
    void CheckInOut(bool ACheckOut);
    void ConfirmAppointment();
    // True when the user said Yes and the server was asked.
    bool DeleteAppointment(int ApptID, const QString &Description, bool AskForRecurrence);
    void DeleteCurrentAppointment();
    // Posts the appointment's services in one batch; true when one was posted.
    bool ChargeAppointment(TKalmoraAppointment *Appointment);
    // Commits the charge batch, or takes back what this attempt posted in it
    // when ADiscard (and when the commit fails).
    void CloseChargeBatch(TKalmoraChargeBatch &ABatch, bool ADiscard);
    // Offers the client's overpayments for the services just posted.
    void OfferOverpayment(int AIncidentID, const TStringList &AFees);
    void ChangeAppointmentNotes(int ApptID, const QString &Description, const QString &Notes,
                                const QDateTime &NoteDate, const QString &NoteUserName);
    void ChangeSchedulingNotes(TKalmoraResourceSchedule *Schedule);
    void DeleteSchedulingNote();
    void MoveToWaitingList();
    void CheckWaitingList();

    // ---- editing with the pointer and the keys (KalmoraScheduleModule.Editing.cpp) --
    void grdSchedulesSelectCell(int ACol, int ARow);
    // True when the press started a resize (the grid then selects nothing).
    bool grdSchedulesBeforeMouseDown(Qt::MouseButton Button, int X, int Y);
    void grdSchedulesMouseDown(Qt::MouseButton Button, int X, int Y);
    void grdSchedulesMouseMove(Qt::MouseButtons Buttons, int X, int Y);
    void grdSchedulesMouseUp(Qt::MouseButton Button, int X, int Y);
    void grdSchedulesDblClick(int X, int Y);
    void grdSchedulesHeaderMouseDown(Qt::MouseButton Button, int X, int Y, int ACol);
    void grdSchedulesHeaderMouseUp(int X, int Y, int ACol);
    // True when the key was consumed.
    bool grdSchedulesKeyDown(int Key);
    void grdSchedulesScrollColumn(const QRect &ScrollRect, int AColumn, int &Delta);
    // The drop of the drag box: its left and top on the screen.
    void MoveAppointment(int X, int Y);
    void ChangeAppointmentDescription(int ApptID, const QString &Text);
    void CutAppointment();
    void CopyAppointment();
    void PasteAppointment();
    void RecurAppointment();
    bool RecurrAppointment(int LocationID, TKalmoraAppointment *Appointment);
    void ApplyAppointmentColor(int ASchemeID);
    void ShowAppointmentDetail();
    // The detail lines of an "AppointmentDetail" row (the balloon's text).
    QString AppointmentDetailText(TDataSet *ds) const;
    TKalmoraApptDragBox *ApptDragBox() const { return FApptDragBox; }
    TKalmoraScheduleEdit *InplaceEdit() const { return FInplaceEdit; }
    // The last balloon of the detail: header and text.
    QString LastDetailHeader, LastDetailText;
    // Where the status menu last opened (screen).
    QPoint LastStatusMenuPos;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewDeactivate(QObject *Sender, TKCustomModule *AModule) override;
    void ViewShowing();
    void ViewResume();
    bool event(QEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void showEvent(QShowEvent *AEvent) override;

private:
    // Steps of the appointment detail text and of moving an appointment.
    void AddClientDetailLines(TDataSet *ds, QStringList &lines) const;
    bool ConfirmMove(const TKalmoraAppointment &A, const QString &AOldResourceName,
                     const TKalmoraResourceSchedule &ATarget, int ANewStart);
    void SendMove(const TKalmoraAppointment &A, int AOldCol, int AOldResource, int ANewResource, const QDate &ANewDay,
                  int ANewStart);
    // Steps of SetAppointmentStatus: the note the status asks for and who is
    // told of it.
    struct TStatusNote
    {
        QString Note, Reason, StaffName;
        int StaffID = 0, StaffWired = 0;
        bool ContactLog = false, TextProvider = false;
    };
    static bool StatusFits(const TKalmoraAppointment &ACell, const QString &S, bool AHasSchedule);
    bool AskStatusNote(TKalmoraAppointment &A, const QString &S, bool AWithReason, TStatusNote &ANote);
    // The appointment's note, its date and author as stored: a status call
    // stores the note it is sent, and another desk may have written one
    // since the book loaded. False when the appointment is gone.
    bool ReadStoredNote(TKalmoraAppointment &A);
    // An editor opens on the stored values; the appointment as it opened.
    TKalmoraAppointment OpenOnStored(TKalmoraAppointment &A);
    void WarnOtherAppointmentsThatDay(const TKalmoraAppointment &A);
    void ShowStatus(int AApptID, const QString &S, bool AArrival, int ACheckIn);
    void ChargeOnStatus(TKalmoraAppointment &A, bool AArrival);
    void TellOfCancellation(const TKalmoraAppointment &A, bool ACancel, const TStatusNote &ANote);
    // What became of one service of ChargeAppointment.
    enum class TChargeOutcome { Posted, NotPosted, Stop, Skipped };
    TChargeOutcome ChargeRow(TDataSet *r, TKalmoraAppointment &A, TKalmoraChargeBatch &ABatch, int ACountry,
                             TStringList &AFees);
    std::optional<TChargeOutcome> PriceCharge(TKalmoraCharge &ACharge, const TKalmoraAppointment &A, int APackage,
                                              const QVariant &ARate, const QString &ADescription);
    void ScrollToCurrentCellOnceSized();
    void CreateEditingActions();
    TCustomAction *EditingAction(TCustomActionList *AList, const char *AName, const QString &ACaption);
    bool EditGranted(int ARight);
    // A declared action of the book, offered at the book's office.
    bool BookOffers(const TKalmoraScreenAction &AAction);
    void CreateStatusActions();
    void CreateAppointmentActions();
    void CreateNoteActions();
    void CreateClipboardActions();
    void BindEditingEvents();
    TKalmoraAppointment *CellAppointment() const;
    void StaffContact(const TKalmoraAppointment &A, int &AContactID, int &AMessagingID, QString &AFirstName) const;
    void TextStaff(int AContactID, const QString &AText);
    void TextClient(int AClientID, int AIncidentID, int ALocationID, const QString &AText);
    void OfferWaitingList(int ACol, const TKalmoraAppointment &A);
    QString CancellationLogText(const TKalmoraAppointment &A) const;
    void StampNote(int ApptID, const QString &ANote, bool ABlankBefore);
    // A text of the appointment's row (its note, a blocking's text) as stored.
    std::optional<QString> StoredText(int AID, const char *AColumn);
    // A text the user left as its dialog opened takes what is stored now,
    // which another desk may have written while the dialog was open (a note
    // the change needs never takes a blank one: ANeeded); true when AValue
    // took it.
    bool KeepStoredIfLeft(int AID, const char *AColumn, const QString &AOpened, QString &AValue, bool ANeeded = false);
    void ShowDragBox(int X, int Y);
    void EndInplaceEdit(bool AApply);
    TKalmoraApptDragBox *FApptDragBox = nullptr;
    TKalmoraScheduleEdit *FInplaceEdit = nullptr;
    bool FHeaderDown = false;
    // Where the grid was last pressed (viewport coordinates).
    QPoint FPressPoint{-1, -1};
    void CreateComponents();
    void CreateSelectors();
    int InitialLocation(const QStringList &ALocations);
    void KeepToListedLocation(const QStringList &ALocations);
    void ForgetUnlistedLocation(const QStringList &ALocations);
    void FillSelectors(const QStringList &ALocations, bool ADayMode);
    void LayOutSelectors(QHBoxLayout *ABar);
    void CreateBookGrid();
    void CreatePopupMenus();
    void ConnectSelectors();
    void CreateActions();
    void CreateBookingActions();
    void CreateClientActions();
    TCustomAction *ClientAction(const char *AName, const QString &ACaption, const QKeySequence &AKey);
    int ActionClientID();
    int ActionLocationID();
    bool ActionGranted(int ARight);
    void CreateActivityLaunchers();
    std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> ClientRecordActionRows();
    std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> PrintActionRows();
    std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> ClientServiceActionRows();
    std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> NotificationActionRows();
    std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> ClinicalActionRows();
    std::vector<KalmoraScheduleModuleActionsLocal::TClientActionRow> ClientContactActionRows();
    // The action's deleted-client message; true when the client is deleted.
    bool RefuseDeletedClient(const QString &ATitle, const QString &AInstruction);
    // AType: a TMsgDlgType.
    void Message(int AType, const QString &ATitle, const QString &AInstruction, const QString &AContent);
    bool MayBookForClient(const QString &AInstruction);
    bool BookThroughEditor(bool ABlocking, int LocationID, const QString &ResourceType, TKalmoraAppointment *A);
    static TKalmoraAppointment ForOtherResource(const TKalmoraAppointment &A, const QString &AResourceType,
                                                int AResourceID);
    int ChooseWaitingListEntry(const TKalmoraResourceSchedule &ASchedule, int AClientID, int AStartTime, int AEndTime,
                               bool AExactMatch, int &AEntryStart);
    int BookSingleAppointment(int ALocation, const TKalmoraAppointment &A, int AWaitingListID);
    int QuickBookingIncident();
    bool ReadIncidentDefaults(TKalmoraAppointment &A);
    void SetResourceIDs(TKalmoraAppointment &A, int AResourceID) const;
    void SetOpenWeekdays(TKalmoraAppointment &A) const;
    bool InWorkingHours(const TKalmoraResourceSchedule *ASchedule, int AStartTime, const QString &ATitle);
    QString SendAppointment(int ALocationID, const TKalmoraAppointment &A, int AWaitingListID,
                            const QString &ABookOption, bool ACopyNotes);
    QString SendBlocking(int ALocationID, const TKalmoraAppointment &A, const QString &ABookOption, bool ACopyNotes);
    void ShowBooked(const QDate &ADate, int AApptID);
    void MessageClientAfterBooking(int AWiredClientID, int ALocationID, int AApptID, int AClientID, int AIncidentID,
                                   bool AClientFromDetail);
    QString ResourceNameOf(int AResourceID) const;
    void BindGridEvents();
    void BindCellEvents();
    void BindHeaderEvents();
    void ScheduleUpdateMessage(qintptr ALocation, qintptr ASession);
    // Reads one LOCATION_SCHEDULE row into the form; false without a row.
    bool ReadLocationSettings(int ALocationID, bool AAtInitialisation);
    void FillIncidents(int ALocation, int AClient);
    void ShowCurrentClientButton();
    void ClearAppointments();
    // Steps of LoadSchedule.
    void ClearBook(bool AScrollHome);
    void LoadedDays(QDate &AStart, QDate &AEnd) const;
    void AddResourceColumns(TDataSet *AResources, bool AAllLocations, int ALocation, int AResource);
    void AddResourceColumn(const TKalmoraResourceSchedule &ASchedule,
                           const KalmoraScheduleGridLocal::TResourceFields &AFields, int ALocation, int AResource);
    void AddTimeSlotRows(int &ASlotRow);
    void PlaceAppointments(TDataSet *ds, bool AAllLocations, int &CurrentRow, int &CurrentCol);
    // Steps of PlaceAppointments.
    int SlotStart(int AStart, int ARow, int AInterval) const;
    int FreeRowOfSlot(int ACol, int ARow, int &CurrentRow);
    TKalmoraAppointment *KeepAppointment(TKalmoraAppointmentFields &AFields, int ACol, int ARow, int &CurrentRow,
                                         int &CurrentCol);
    void CoverCells(int ACol, int ARow, const TKalmoraAppointment &AAppointment);
    void RestoreView(int CurrentRow, int CurrentCol, int SlotRow);
    // Steps of RestoreView.
    int RestoredColumn();
    void AdoptCurrentCellAppointment(int &CurrentRow, int &CurrentCol);
    void PlaceCurrentAppointmentRect(int &CurrentRow, int &CurrentCol);
    void RestoreScrollOffsets();
    void SetCalendarDate(bool AWeek, const QDate &ADate);
    // Runs a load with context Shift on, resetting it also on failure.
    void ShiftedLoad();
    int LocationValue() const;
    int ResourceValue() const;
    // Painting handlers.
    void CellColoring(int ACol, int ARow, int &CellColor, int CellState);
    void TimeCellFormatting(int ACol, int ARow, QString &AText);
    void DrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &CellRect, bool &Handled);
    void PostDraw(QPainter &Canvas);
    void DrawAppointments(QPainter &Canvas, const QRect &AVisible);
    void DrawAppointmentIcons(QPainter &Canvas, const TKalmoraAppointment &A, const QRect &ARect, QRect &AText,
                              const TKalmoraApptLane *ALane, bool AGreyed);
    void DrawCheckMarks(QPainter &Canvas, const TKalmoraAppointment &A, const QRect &Rect, int AFade);
    int AppointmentLastRow(int AFirstRow, const TKalmoraAppointment &Appt) const;
    void BuildLanes() const;
    void PostDrawCell(QPainter &Canvas, int ACol, int ARow, const QRect &CellRect);
    QString CellHint(int ACol, int ARow);

    int FAppointmentLabelInterval = 15;
    int FStartTime = 0;
    int FEndTime = 1440;
    QString FEmailSubject, FEmailHeader, FEmailFooter, FEmailFromAddress, FEmailFromFullName;
    bool FEmailUseClientName = false;
    bool FMondayEnabled = false, FTuesdayEnabled = false, FWednesdayEnabled = false, FThursdayEnabled = false,
         FFridayEnabled = false, FSaturdayEnabled = false, FSundayEnabled = false;
    std::vector<std::unique_ptr<TKalmoraTimeSlot>> FTimeSlots;
    std::vector<std::unique_ptr<TKalmoraResourceSchedule>> FResourceSchedules;
    std::map<int, std::unique_ptr<TKalmoraAppointment>> FAppointments;
    std::unique_ptr<TKalmoraAppointment> FCurrentAppointment;
    // Built on first use after a load (index: column).
    mutable std::vector<std::vector<TKalmoraApptLane>> FLanes;
    mutable bool FLanesBuilt = false;
    // A press in the body is being turned into a selection (the lane under
    // the pointer picks the row).
    bool FPressing = false;
    int FColumnWidth = 180;
    int FRowHeight = 23;
    QRect FDragRect;
    QRect FDragFrame;
    bool FDragFrameHighlight = false;
    bool FDragFrameShown = false;
    TKalmoraApptDragState FDragState = TKalmoraApptDragState::adsNone;
    TKalmoraResourceSchedule *FDragResource = nullptr;
    QPoint FDragStartPoint{-1, -1};
    int FDragCol = -1;
    int FDragRow = -1;
    std::unique_ptr<TKalmoraScheduleClipBoard> FApptClipBoard;
    bool FShowDischargedClients = false;
    bool FSelectingHeader = false;
    bool FDataChanged = false;
    bool FDestroying = false;
    bool FSettingCalendar = false;
    bool FDayMode = false;
    int FLoadCount = 0;
    // The last load scrolled to the current cell before the book was shown
    // at its size: done again once it is.
    bool FScrollWhenSized = false;
    QHash<int, int> FResourceTypes;
    QHash<QString, TCustomAction *> FActions;
};

namespace KalmoraScheduleSeams {
// Texts to a provider and to a client; unset, through the messaging service
// (tests read them instead).
constexpr TSeam<void(int AContactID, const QString &AText)> TextStaff{"Schedule.Book.TextStaff"};
constexpr TSeam<void(int AClientID, int AIncidentID, int ALocationID, const QString &AText)> TextClient{
    "Schedule.Book.TextClient"};
// The adjustment of a service the book could not charge (true when saved
// there); unset, the service entry dialog's, and without that it is not posted.
constexpr TSeam<bool(TKalmoraScheduleModuleForm &, const TKalmoraTreatmentAdjustment &)> AdjustTreatment{
    "Schedule.Book.AdjustTreatment"};
} // namespace KalmoraScheduleSeams
