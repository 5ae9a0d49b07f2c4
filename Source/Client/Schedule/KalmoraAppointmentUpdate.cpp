#include "KalmoraAppointmentUpdate.h"

#include "DB.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <memory>

namespace KalmoraAppointmentUpdateLocal {

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);

void Show(const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Edit Appointment"), AInstruction, AContent);
}

} // namespace KalmoraAppointmentUpdateLocal

bool KalmoraResourceAuthorized(TKalmoraModuleForm &AForm, int IncidentID, int ResourceID)
{
    std::unique_ptr<TDataSet> ds(AForm.OpenQuery(KalmoraAppointmentUpdateLocal::Schedule,
                                                 QStringLiteral("RESOURCE_AUTHORIZED"),
                                                 {QStringLiteral("IncidentID"), QStringLiteral("ResourceID")},
                                                 {IncidentID, ResourceID}));
    if (!ds || ds->IsEmpty())
        return true;
    const QString result = ds->FieldByName(QStringLiteral("RESULT"))->AsString().trimmed().toUpper();
    if (result == QLatin1String("Y") || result == QLatin1String("T") || result == QLatin1String("1") ||
        result == QLatin1String("TRUE"))
        return true;
    return KalmoraCustomResources &&
           KalmoraCustomResources->ShowConfirmation(
               QStringLiteral("%1 is NOT Authorized to provide services for %2. Do you want to continue?")
                   .arg(ds->FieldByName(QStringLiteral("PROVIDER"))->AsString(),
                        ds->FieldByName(QStringLiteral("PAYOR"))->AsString()));
}

bool KalmoraSendAppointmentUpdate(TKalmoraModuleForm &AForm, const TKalmoraAppointment &A, bool AUpdateRecurrence)
{
    using namespace KalmoraAppointmentUpdateLocal;
    if (A.ProviderResourceID > 0 && !KalmoraResourceAuthorized(AForm, A.IncidentID, A.ProviderResourceID))
        return false;
    const QString failed = QStringLiteral("Failed to change appointment!");
    try {
        const int r = VarToInt(AForm.CallFunc(
            Schedule, QStringLiteral("UpdateAppointment"),
            {A.ID, A.IncidentID, A.StartDate.startOfDay(), A.StartTime, A.Duration, A.ProviderResourceID,
             A.RoomResourceID, A.EquipmentResourceID, A.ColorID, A.Notes, BoolToYN(A.Confirmed), A.FeeID,
             A.TreatmentLocationID, BoolToYN(A.AtHome), BoolToYN(A.TeleHealth), BoolToYN(AUpdateRecurrence)}));
        QString reason;
        if (r == -1)
            reason = QStringLiteral("Please note that the scheduler for this day cannot be changed since the Timesheet "
                                    "has already been initialized.");
        else if (r == -3)
            reason = QStringLiteral("Scheduling this provider type is not allowed for this incident.");
        else if (r == -5)
            reason = QStringLiteral("The appointment's resource(s) are not the location's scheduled resource(s).");
        else if (r == 0)
            // Another workstation deleted it while the editor was open: nothing was stored.
            reason = QStringLiteral("The appointment has been deleted.");
        if (!reason.isEmpty()) {
            Show(failed, reason);
            return false;
        }
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &E) {
        Show(failed, QStringLiteral("Possible Reason(s):\n\n") + ScheduleConflictMessage(E, A.StartTime, A.Duration));
        return false;
    }
    return true;
}
