// Billing sheets: the forms a clinician fills in during a visit, for a range
// of days, one sheet per appointment (plain or in columns) or a grid page per
// resource listing its clients. Opened from the Reports menu, or by the
// appointment book for one appointment's client, day and office.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

class TKalmoraBillingSheetsReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraBillingSheetsReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::BillingSheetsReport;

    QLineEdit *edtProduceFrom = nullptr;
    QLineEdit *edtProduceTo = nullptr;
    QRadioButton *rbxSeparatedStyle = nullptr;
    QRadioButton *rbxGridStyle = nullptr;
    QRadioButton *rbxSeparatedCoulmnarStyle = nullptr;
    QRadioButton *rbxShowByClientName = nullptr;
    QRadioButton *rbxShowByAppointmentTime = nullptr;
    QCheckBox *chkShowPatientSignature = nullptr;
    QCheckBox *chkShowTherapistSignature = nullptr;
    QCheckBox *chkShowIncidentPhysician = nullptr;
    QCheckBox *chkShowClientNotes = nullptr;
    QCheckBox *chkShowBillingRuleNotes = nullptr;
    QCheckBox *chkShowPayorNotes = nullptr;
    QCheckBox *chkShowScheduleNotes = nullptr;
    QCheckBox *chkShowAppointmentNotes = nullptr;
    QCheckBox *chkIncludeEmails = nullptr;
    QCheckBox *chkShowInjuryInfo = nullptr;
    QComboBox *cbxShowWith = nullptr;
    QLineEdit *edtAppts = nullptr;
    QComboBox *cbxClient = nullptr;
    QLabel *lblLocation = nullptr;
    QComboBox *cbxLocation = nullptr;
    QComboBox *cbxResource = nullptr;

    QString ReportName(int) override { return QStringLiteral("BillingSheets"); }
    int BatchCount() override;
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DisableControls() override;
    void LoadOptions() override;
    void SaveOptions() override;
    QString GetFaxRecipientList() override;
    // The resources of an office under their kinds' headings (-1: none).
    void LoadResourceList(int ALocationID);

    const QStringList &Appointments() const { return FAppointments; }
    const QStringList &ResourceBatches() const { return FResources; }

protected:
    void DialogShow() override;

private:
    void BuildDateGroup();
    void BuildStyleGroup();
    void BuildDetailGroup();
    void BuildShowGroup();
    void FillLocations();
    void FillClients();
    bool Separated() const;
    bool GridStyle() const { return !Separated(); }
    int ContextInt(const char *AName) const;
    int LocationValue() const;
    // The saved options in the order they are first written.
    void WriteOptions(QDomElement ARoot);
    // What one batch prints: an appointment of its resource, or a resource's grid.
    struct TBatch
    {
        bool Grid = false;
        int Appointment = 0, Resource = 0, ShowWith = 0, FutureAppts = 0, Location = 0;
    };
    void AddBatchParams(const TBatch &ABatch);
    void AddBatchDataSets(const TBatch &ABatch);

    QStringList FAppointments; // "appointment=resource"
    QStringList FResources;    // "resource name=resource"
    QStringList FClientItems;
};

class TKalmoraBillingSheetsReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(QDateTime ProduceDate MEMBER FProduceDate)
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return KalmoraScreens::BillingSheetsReport; }
    static QString ModuleName() { return QStringLiteral("M_419"); }
    static QString Category() { return QStringLiteral("REPORTS"); }
    static QString Caption() { return QStringLiteral("Scheduling\\Billing Sheets..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraBillingSheetsReportForm>(); }

    QDateTime FProduceDate;
    int FClientID = 0;
    int FLocationID = 0;
};
