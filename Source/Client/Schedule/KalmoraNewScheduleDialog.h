// The dialog through which the appointment finder books the free times it
// found: it lists the times and asks what they share (client, incident, fee
// and note of appointments; description, fee, note and the availability
// flag of blockings). It books nothing itself: the caller books each time.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Seams.h"

#include <QDate>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QWidget;
class TStrings;

class TKalmoraNewScheduleDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewScheduleDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewScheduleDialogForm() override;

    // Each line of ASchedules carries a TKalmoraAvailableSchedule. True when
    // "Book" passed its checks, with the var parameters written; false on
    // Cancel or when a record the dialog needs cannot be read.
    bool AddAppointment(TStrings *ASchedules, int TreatmentPlanScheduleID, int ClientID, const QDate &StartDate,
                        const QDate &EndDate, int Duration, int &IncidentID, int &FeeID, int &TreatmentLocationID,
                        QString &ClientName, QString &Notes);
    // ALocations: the ids (decimal text) of the locations searched.
    bool AddAppointmentByProvider(TStrings *ALocations, TStrings *ASchedules, int TreatmentPlanScheduleID, int ClientID,
                                  const QDate &StartDate, const QDate &EndDate, int Duration, int &IncidentID,
                                  int &FeeID, int &TreatmentLocationID, QString &ClientName, QString &Notes);
    bool AddBlocking(TStrings *ASchedules, const QString &ResType, const QDate &StartDate, const QDate &EndDate,
                     int Duration, int &FeeID, QString &Description, QString &Notes, bool &DoNotCountAsAvailableTime);

    void btnOKClick();
    void cbxClientsListItemChange();
    void cbxIncidentsListItemChange();
    void cbxBlockingFeeCodesListItemChange();

    TModalResult ShowModal() override;

    QString LastHint() const { return FLastHint; }
    int LocationID() const { return FLocationID; }
    int FeeTypeID() const { return FFeeTypeID; }

    QLabel *lblTitle = nullptr;
    QTableWidget *grdAvailableTimes = nullptr;
    QTabWidget *pgcSchedule = nullptr;
    QWidget *tshAppointment = nullptr;
    QComboBox *cbxClients = nullptr;
    QComboBox *cbxIncidents = nullptr;
    QLineEdit *edtDuration = nullptr;
    QPlainTextEdit *memApptNotes = nullptr;
    QComboBox *cbxFeeCodes = nullptr;
    QWidget *tshBlocking = nullptr;
    QLineEdit *edtDescription = nullptr;
    QLineEdit *edtBlockDuration = nullptr;
    QPlainTextEdit *memBlockingNotes = nullptr;
    QComboBox *cbxBlockingFeeCodes = nullptr;
    QCheckBox *chkDoNotCountAsAvailableTime = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    bool OpenAppointment(const QList<int> &ALocations, TStrings *ASchedules, int TreatmentPlanScheduleID, int ClientID,
                         const QDate &StartDate, const QDate &EndDate, int Duration, int &IncidentID, int &FeeID,
                         int &TreatmentLocationID, QString &ClientName, QString &Notes);
    void ReadPlan(int ATreatmentPlanScheduleID, int &IncidentID, int &AFeeType, int &FeeID, int &TreatmentLocationID);
    void ReadGroupIncident(int AGroupID, int &IncidentID, int &AFeeType, int &FeeID);
    void FillScheduleClients(const QList<int> &ALocations);
    bool ChooseIncidentAndFee(int AClientID, int &IncidentID, int FeeID);
    void BuildAvailableTimesGrid();
    void BuildAppointmentPage();
    void BuildBlockingPage();
    void FillGrid(TStrings *ASchedules, const QDate &AStartDate, const QDate &AEndDate, bool AShowLocation);
    void ShowPage(QWidget *APage);
    void ShowHint(QWidget *APage, QWidget *AControl, const QString &AMessage);
    void HideHint();
    // "caption=value" lines into a combo; a line's value is its data.
    static void FillCombo(QComboBox *ACombo, const QString &ALines);
    static void SelectValue(QComboBox *ACombo, int AValue);
    void LoadFees(QComboBox *ACombo, int AServiceLocationID);
    bool LoadIncidents(int AClientID);

    int FLocationID = -1;
    int FFeeTypeID = -1;
    QString FLastHint;
};

namespace KalmoraScheduleSeams {
// The new schedule dialog's modal run; tests answer it in place of a user.
constexpr TSeam<TModalResult(TKalmoraNewScheduleDialogForm &)> NewScheduleDialogModal{"Schedule.NewScheduleDialog.Modal"};
} // namespace KalmoraScheduleSeams
