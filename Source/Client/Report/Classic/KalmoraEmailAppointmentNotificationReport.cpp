/*
 * Feeds two printed lists, e-mail notifications and phone calls, from choices their opener has
 * stored in the module. Both forms share PrepareChoices, which turns the module's fields into
 * report parameters and one query; each PrepareData only names the operation, the dataset and how
 * an open end is worded, then hands over to the base class. Nothing is read from widgets here.
 */
#include "Classic/KalmoraEmailAppointmentNotificationReport.h"

#include "DB.h"
#include "Kit/KalmoraCustomReport.h"
#include "KalmoraGlobals.h"
#include "Catalogue/KalmoraServiceNames.h"


namespace KalmoraEmailAppointmentNotificationReportLocal {
// Only the two concrete modules are registered; their common base just carries the choices.
const TKalmoraModuleRegistrar<TKalmoraEmailAppointmentNotificationReportModule> EmailRegistrar;
const TKalmoraModuleRegistrar<TKalmoraPhoneCallReportModule> PhoneRegistrar;

// The program's short date, as every report header shows a date.
QString ShortDate(const QDate &ADate)
{
    return TKalmoraCustomReport::HeaderDate(ADate);
}

// Reduces the loosely typed end to a plain date, with an invalid date meaning no end. A date-time
// of May 3, 14:30 gives May 3, while the number 0, a null or a value of another type gives the
// open end.
QDate EndOf(const QVariant &AEnd)
{
    if (!AEnd.isValid() || AEnd.isNull())
        return QDate();
    if (AEnd.typeId() == QMetaType::QDateTime)
        return AEnd.toDateTime().date();
    if (AEnd.typeId() == QMetaType::QDate)
        return AEnd.toDate();
    return QDate(); // 0: an open end
}
} // namespace KalmoraEmailAppointmentNotificationReportLocal

TKalmoraNotificationReportModule *TKalmoraNotificationReportForm::Choices() const
{
    // Casts to the shared base, so the same call serves both forms; null without a fitting module.
    return qobject_cast<TKalmoraNotificationReportModule *>(Module());
}

QString TKalmoraNotificationReportForm::GetFaxRecipientList()
{
    const TKalmoraNotificationReportModule *m = Choices();
    // Both 0, the default, and -1, the all-item, fail this test, so recipients are looked up only
    // for one particular client.
    return m && m->FClientID > 0 ? GetFaxRecipients(m->FClientID, 2) : QString();
}

void TKalmoraNotificationReportForm::PrepareChoices(const QString &AFunc, const QString &ADataSet, bool AOpenEndText)
{
    using namespace KalmoraEmailAppointmentNotificationReportLocal;
    const TKalmoraNotificationReportModule *m = Choices();
    // Without choices neither parameters nor a dataset are added, though the calling PrepareData
    // still goes on to the base class.
    if (!m)
        return;
    // an all-item is described by the text inside its angle brackets
    const auto describe = [this](int AID, const QString &ADesc) {
        return AID == -1 ? GetItemAllDescription(ADesc) : ADesc;
    };
    // A missing start means tomorrow, and a given one loses its time of day.
    const QDate start = m->FStartDate.isValid() ? m->FStartDate.date() : QDate::currentDate().addDays(1);
    const QDate end = EndOf(m->FEndDate);
    AddParam(QStringLiteral("StartDate"), rptString, ShortDate(start));
    AddParam(QStringLiteral("EndDate"), rptString,
             end.isValid() ? ShortDate(end) : AOpenEndText ? QStringLiteral("<End>") : QString());
    AddParam(QStringLiteral("ResourceDesc"), rptString, describe(m->FResourceID, m->FResourceDesc));
    AddParam(QStringLiteral("DivisionDesc"), rptString, describe(m->FDivisionID, m->FDivisionDesc));
    AddParam(QStringLiteral("LocationDesc"), rptString, describe(m->FLocationID, m->FLocationDesc));
    AddParam(QStringLiteral("ClientDesc"), rptString, describe(m->FClientID, m->FClientDesc));
    AddParam(QStringLiteral("NewClientOnly"), rptString, BoolToYN(m->FNewClientOnly));
    // Values follow the order of the names. Both dates are sent as the first moment of their day,
    // and an open end as an empty QVariant, whatever text the report shows for it.
    TDataSet *query = CreateQuery(
        QLatin1String(KalmoraServiceNames::Operation), AFunc,
        {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("LocationID"), QStringLiteral("ResourceID"),
         QStringLiteral("DivisionID"), QStringLiteral("ClientID"), QStringLiteral("NewClientOnly")},
        {QVariant(start.startOfDay()), end.isValid() ? QVariant(end.startOfDay()) : QVariant(), m->FLocationID,
         m->FResourceID, m->FDivisionID, m->FClientID, BoolToYN(m->FNewClientOnly)});
    AddDataSet(ADataSet, query);
}

TKalmoraEmailAppointmentNotificationReportForm::TKalmoraEmailAppointmentNotificationReportForm(QObject *AOwner,
                                                                                               QWidget *AParent)
    : TKalmoraNotificationReportForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraEmailAppointmentNotificationReportForm"));
    setWindowTitle(QStringLiteral("Email Appointment Notification Options"));
}

bool TKalmoraEmailAppointmentNotificationReportForm::PrepareData(int AMode)
{
    // The operation and the dataset bear different names here, and true prints an open end as
    // "<End>".
    PrepareChoices(QStringLiteral("ApptNotification"), QStringLiteral("EmailNotification"), true);
    return TKalmoraReportDialog::PrepareData(AMode);
}

TKalmoraPhoneCallReportForm::TKalmoraPhoneCallReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraNotificationReportForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraPhoneCallReportForm"));
    setWindowTitle(QStringLiteral("Phone Calls"));
}

bool TKalmoraPhoneCallReportForm::PrepareData(int AMode)
{
    // False leaves the end date blank in the report when the end is open.
    PrepareChoices(QStringLiteral("PhoneCalls"), QStringLiteral("PhoneCalls"), false);
    return TKalmoraReportDialog::PrepareData(AMode);
}
