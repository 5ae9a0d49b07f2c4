// The lists of the batch notification dialogs: the appointments chosen for
// e-mail ("ApptNotification") and for reminder calls ("PhoneCalls"), with the
// choices they were made with.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>

// The choices both lists are opened with.
class TKalmoraNotificationReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(QDateTime StartDate MEMBER FStartDate)
    Q_PROPERTY(QVariant EndDate MEMBER FEndDate)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(int ResourceID MEMBER FResourceID)
    Q_PROPERTY(int DivisionID MEMBER FDivisionID)
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(bool NewClientOnly MEMBER FNewClientOnly)
    Q_PROPERTY(QString LocationDesc MEMBER FLocationDesc)
    Q_PROPERTY(QString ResourceDesc MEMBER FResourceDesc)
    Q_PROPERTY(QString DivisionDesc MEMBER FDivisionDesc)
    Q_PROPERTY(QString ClientDesc MEMBER FClientDesc)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;

    // Left invalid, it makes the form start from tomorrow; only the date part is used.
    QDateTime FStartDate;
    QVariant FEndDate; // a date-time, or 0 for an open end
    // For this and the next two IDs, -1 is the all-item, whose description is cut down to the text
    // inside its angle brackets.
    int FLocationID = -1;
    int FResourceID = -1;
    int FDivisionID = -1;
    // Starts at 0, unlike the IDs above: 0 is not the all-item, so its description is printed as
    // it stands, and it brings up no fax recipients.
    int FClientID = 0;
    bool FNewClientOnly = false;
    // Printed beside the filters without any lookup, so whoever sets an ID must set the matching
    // text too, or the report names a different choice than the query used.
    QString FLocationDesc, FResourceDesc, FDivisionDesc, FClientDesc;
};

// Common ground of both lists. It leaves PrepareData to the derived forms, which call
// PrepareChoices with their own names.
class TKalmoraNotificationReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    using TKalmoraReportDialog::TKalmoraReportDialog;
    QString GetFaxRecipientList() override;

protected:
    // Looked up anew at each call and not stored; null when the module is not one of the
    // notification modules.
    TKalmoraNotificationReportModule *Choices() const;
    // The parameters and the query "SERVICE_OPERATION" AFunc as the dataset ADataSet.
    void PrepareChoices(const QString &AFunc, const QString &ADataSet, bool AOpenEndText);
};

// Pairs the "ApptNotification" report with the operation of the same name and spells out an open
// end.
class TKalmoraEmailAppointmentNotificationReportForm : public TKalmoraNotificationReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraEmailAppointmentNotificationReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    bool PrepareData(int AMode) override;
    QString ReportName(int) override { return QStringLiteral("ApptNotification"); }
};

// Adds no choices of its own; it gives the inherited ones an identity and a form.
class TKalmoraEmailAppointmentNotificationReportModule : public TKalmoraNotificationReportModule
{
    Q_OBJECT
public:
    using TKalmoraNotificationReportModule::TKalmoraNotificationReportModule;
    static int ID() { return KalmoraScreens::AppointmentReminderListReport; }
    static QString ModuleName() { return QStringLiteral("ApptNotification"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QStringLiteral("Email Appointment Notification Options"); }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraEmailAppointmentNotificationReportForm>();
    }
};

// Differs from the e-mail form in its names and in leaving an open end blank.
class TKalmoraPhoneCallReportForm : public TKalmoraNotificationReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraPhoneCallReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    bool PrepareData(int AMode) override;
    QString ReportName(int) override { return QStringLiteral("PhoneCalls"); }
};

// Takes the same properties as the e-mail module, so an opener can fill either one in the same
// way.
class TKalmoraPhoneCallReportModule : public TKalmoraNotificationReportModule
{
    Q_OBJECT
public:
    using TKalmoraNotificationReportModule::TKalmoraNotificationReportModule;
    static int ID() { return 0; }
    static QString ModuleName() { return QStringLiteral("PhoneCalls"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QStringLiteral("Phone Calls"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPhoneCallReportForm>(); }
};
