// The appointment and blocking editor: one appointment or blocking entered
// or changed, or an existing one turned into a series. The dialog reads the
// office's book settings and lists, checks the input (with the server's
// plausibility check of an appointment) and writes it back into the
// appointment handed in; the caller books or changes it.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Seams.h"
#include "Colors.h"

#include <QString>
#include <bitset>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class TKCalendarEdit;
class TKComboBox;
namespace KalmoraAppointmentDialogLocal {
struct TChoice;
}
class TKMemo;
class TKSpinEdit;
class TKTextEdit;
class TKalmoraAppointment;
class TStrings;

enum TKalmoraDayOfWeek { idwMonday, idwTuesday, idwWednesday, idwThursday, idwFriday, idwSaturday, idwSunday };
// Monday is the lowest bit.
using TKalmoraDayOfWeekSet = std::bitset<7>;

// The last day of a series that ends after ACount days ("D"), weeks ("W")
// or calendar months ("M", clipped to the month's last day); the start
// date for anything else.
QDate KalmoraSeriesEndDate(const QDate &AStart, int ACount, const QString &APeriod);

class TKalmoraAppointmentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraAppointmentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraAppointmentDialogForm() override;

    // ---- entry points (True on OK; the appointment and outputs written) ----
    bool AddAppointment(int LocationID, const QString &ResType, QString &BookOption, bool &CopyNotes,
                        TStrings *OtherResources, TKalmoraAppointment *Appointment);
    bool EditAppointment(int LocationID, bool &UpdateRecurrence, TKalmoraAppointment *Appointment);
    bool AddBlocking(int LocationID, const QString &ResourceType, QString &BookOption, bool &CopyNotes,
                     TStrings *OtherResources, TKalmoraAppointment *Blocking);
    bool EditBlocking(int LocationID, TKalmoraAppointment *Blocking);
    bool RecurAppointment(int LocationID, QString &BookOption, bool &CopyNotes, TKalmoraAppointment *Appointment);

    void HideHint();
    void LoadColors();
    QString LookUpFees(int ALocationID);
    void LoadOtherResources(int ResourceID, const QString &ResourceType);

    // ---- the modal run: tests answer it in place of a user ----------------
    TModalResult ShowModal() override;

    // The header of the last field-validation balloon and the control it
    // points at (empty and null when none).
    QString LastHint() const { return FLastHint; }
    QWidget *LastHintControl() const { return FLastHintControl; }

    // ---- handlers ---------------------------------------------------------
    void btnOKClick();
    void cbxClientsListItemChange();
    void cbxIncidentsListItemChange();
    void cbxFeeCodesListItemChange();
    void cbxBlockingFeeCodesListItemChange();
    void cbxColorsListItemChange(bool ABlocking);
    void StartOrDurationChange(bool ABlocking);
    void ResourceListItemChange(TKComboBox *ACombo, const QString &AType);
    void DateChange(bool ABlocking);
    void rbxRecurrOnlyOnceClick();
    void rbxRecurrDayOfWeekClick();
    void rbxRecurrDayClick();
    void rbxEveryWeekClick();
    void rbxRecurrWeekClick();
    void rbxEndClick();
    void rbxExpiryDateClick();
    void edtEndDurationButtonClick();
    void cbxEndPeriodChange();
    void edtExpiryDateChange();
    void WeekdayClick(int ADay);
    void chkAllowOverbookingClick();
    void btnSelectAllClick();

    // ---- state read by the callers and tests ------------------------------
    int Interval() const { return FInterval; }
    int FeeDuration() const { return FFeeDuration; }
    TKalmoraDayOfWeekSet ValidDayOfWeek() const { return FValidDayOfWeek; }
    // The colour the colour combo of the shown page displays.
    TColor ShownColor(bool ABlocking) const { return ABlocking ? FBlockShownColor : FShownColor; }

    // ---- components -------------------------------------------------------
    QLabel *lblTitle = nullptr;
    QTabWidget *pgcAppointment = nullptr;
    QWidget *tshAppointment = nullptr;
    QWidget *tshBlocking = nullptr;
    QWidget *tshRecurrence = nullptr;
    QWidget *tsResources = nullptr;
    TKComboBox *cbxClients = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKComboBox *cbxProviders = nullptr;
    TKComboBox *cbxRooms = nullptr;
    TKComboBox *cbxEquipment = nullptr;
    TKCalendarEdit *edtDate = nullptr;
    TKComboBox *cbxStartTime = nullptr;
    TKSpinEdit *edtDuration = nullptr;
    TKComboBox *cbxEndTime = nullptr;
    TKMemo *memApptNotes = nullptr;
    QLabel *lblApptColor = nullptr;
    TKComboBox *cbxColors = nullptr;
    TKComboBox *cbxFeeCodes = nullptr;
    TKComboBox *cbxTreatmentLocations = nullptr;
    QCheckBox *chkAtHome = nullptr;
    QCheckBox *chkConfirmed = nullptr;
    QCheckBox *chkTelehealth = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKCalendarEdit *edtBlockDate = nullptr;
    TKComboBox *cbxBlockStartTime = nullptr;
    TKSpinEdit *edtBlockDuration = nullptr;
    TKComboBox *cbxBlockEndTime = nullptr;
    QLabel *lblBlockingColor = nullptr;
    TKComboBox *cbxBlockColors = nullptr;
    TKComboBox *cbxBlockProviders = nullptr;
    TKComboBox *cbxBlockRooms = nullptr;
    TKComboBox *cbxBlockEquipment = nullptr;
    TKMemo *memBlockingNotes = nullptr;
    TKComboBox *cbxBlockingFeeCodes = nullptr;
    QCheckBox *chkDoNotCountAsAvailableTime = nullptr;
    QRadioButton *rbxRecurrOnlyOnce = nullptr;
    QRadioButton *rbxRecurrDayOfWeek = nullptr;
    QCheckBox *chkWeekdays[7] = {}; // Monday .. Sunday
    QRadioButton *rbxRecurrDay = nullptr;
    TKComboBox *cbxRecurrenceDay = nullptr;
    QRadioButton *rbxEveryWeek = nullptr;
    TKSpinEdit *edtRecurrenceWeek = nullptr;
    QRadioButton *rbxRecurrWeek = nullptr;
    TKComboBox *cbxRecurrenceWeek = nullptr;
    QLabel *lblOccurs = nullptr;
    QGroupBox *gbxOccurs = nullptr;
    QRadioButton *rbxEnd = nullptr;
    TKSpinEdit *edtEndDuration = nullptr;
    TKComboBox *cbxEndPeriod = nullptr;
    QRadioButton *rbxExpiryDate = nullptr;
    TKCalendarEdit *edtExpiryDate = nullptr;
    QCheckBox *chkAllowOverbooking = nullptr;
    QCheckBox *chkStopWhenError = nullptr;
    QCheckBox *chkCopyNotes = nullptr;
    QListWidget *chklstResources = nullptr;
    QPushButton *btnSelectAll = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void KFormCreate() override;

private:
    void CreateComponents();
    QWidget *CreateAppointmentPage();
    QWidget *CreateBlockingPage();
    // A choice of provider, room or equipment checks the resource's time.
    void HookResourceCombos(TKComboBox *AProviders, TKComboBox *ARooms, TKComboBox *AEquipment);
    QWidget *CreateRecurrencePage();
    void AddWeekdayChecks(QWidget *APage, QVBoxLayout *APageLayout);
    void AddPeriodRows(QWidget *APage, QVBoxLayout *APageLayout);
    void AddOccursGroup(QWidget *APage, QVBoxLayout *APageLayout);
    void ConnectRecurrence();
    QWidget *CreateResourcesPage();
    void ShowPages(bool AAppointment, bool ABlocking, bool ARecurrence, bool AResources, QWidget *AActive);
    // Reads the office's book settings into the time lists of a page; false
    // without a settings row. AReadDays fills FValidDayOfWeek.
    bool LoadLocationSchedule(bool ABlocking, bool AReadDays);
    void LoadResources(TKComboBox *AProviders, TKComboBox *ARooms, TKComboBox *AEquipment,
                       const TKalmoraAppointment *A);
    void SetShownColor(bool ABlocking, TColor AColor);
    TColor ColorOfLine(TKComboBox *ACombo) const;
    int FeeDurationOf(int AFeeID);
    void ShowDuration(bool ABlocking, int AStart, int ADuration);
    void SetOccursLabel(const QDate &ADate);
    bool ClientNotListed(const QString &ATitle, const QString &AInstruction);
    bool ClientWritable(int AClientID);
    void LoadIncidents(int AClientID);
    void AttachSpellCheck(QWidget *AMemo);
    void DetachSpellCheck(QWidget *AMemo);
    void SetResourcesCaption();
    int ResourceOfType(const TKalmoraAppointment &A) const;
    void LoadFees(TKComboBox *ACombo, int AFeeID);
    bool OpenAppointment(int LocationID, TKalmoraAppointment &A, bool AAdd);
    bool OpenBlocking(int LocationID, TKalmoraAppointment &A, bool AAdd);
    void BeginOpen(int LocationID, const TKalmoraAppointment &A, bool AAdd, bool ABlocking);
    void LoadFeeAndResources(const TKalmoraAppointment &A, bool AAdd, bool ABlocking);
    void ShowOpenedDuration(const TKalmoraAppointment &A, bool AAdd, bool ABlocking);
    void ShowNoteAndColour(const TKalmoraAppointment &A, bool ABlocking);
    bool RunWithNotes(TKMemo *ANotes);
    bool AddEntry(bool ABlocking, int LocationID, const QString &AResourceType, QString &BookOption, bool &CopyNotes,
                  TStrings *OtherResources, TKalmoraAppointment *AEntry);
    // ---- recurrence page --------------------------------------------------
    void LoadRecurrence(const TKalmoraAppointment &A, bool ARecur);
    bool CheckRecurrence();
    void StoreRecurrence(TKalmoraAppointment &A, QString &BookOption, bool &CopyNotes, bool ARecur);
    void ChooseSeriesEnd(bool AByCount);
    void StoreOtherResources(TStrings *OtherResources);
    void ClearRecurrenceChoices(bool AKeepWeekdays);
    void SetWeekdaysEnabled(bool AEnabled);
    void ChooseSeriesOption(QWidget *AChoice);
    void SwitchToCountEnd();
    // ---- validation -------------------------------------------------------
    bool Fail(QWidget *APage, QWidget *AControl, const QString &AMessage, bool AFocus = true);
    bool CheckDuration(QWidget *APage, TKSpinEdit *AEdit, TKComboBox *AFee, const QString &AKind);
    bool CheckAppointmentPage();
    bool CheckBlockingPage();
    bool ServerCheck();
    void WriteAppointment(TKalmoraAppointment &A);
    void WriteBlocking(TKalmoraAppointment &A);
    bool PageShown(QWidget *APage) const;
    int ComboInt(TKComboBox *ACombo, int ADefault = -1) const;
    std::vector<KalmoraAppointmentDialogLocal::TChoice> ShownChoices(bool ABlocking,
                                                                     const TKalmoraAppointment &A) const;
    void KeepChoicesLeftAlone(const std::vector<KalmoraAppointmentDialogLocal::TChoice> &AShown,
                              const TKalmoraAppointment &AStored, TKalmoraAppointment &A) const;

    int FLocationID = 0;
    int FAppointmentID = 0;
    TKalmoraDayOfWeekSet FValidDayOfWeek;
    bool FShowAllClients = false;
    QString FShowDischargedClients;
    QString FResourceType;
    TColor FDefaultColor = 0;
    int FFeeDuration = 0;
    int FInterval = 15;
    int FWiredClientID = 0;
    TColor FShownColor = 0xFFFFFF;
    TColor FBlockShownColor = 0xFFFFFF;
    int FRecurTag = 0; // the Tag of rbxRecurrDayOfWeek
    int FSelectAllTag = 0;
    QString FLastHint;
    QWidget *FLastHintControl = nullptr;
};

// The question a "CheckAppointment" result asks before a booking ("Continue"
// or Cancel); empty for 0 and positive results.
QString KalmoraCheckAppointmentQuestion(int AResult);

namespace KalmoraScheduleSeams {
// The appointment dialog's modal run; tests answer it in place of a user.
constexpr TSeam<TModalResult(TKalmoraAppointmentDialogForm &)> AppointmentDialogModal{"Schedule.AppointmentDialog.Modal"};
} // namespace KalmoraScheduleSeams
