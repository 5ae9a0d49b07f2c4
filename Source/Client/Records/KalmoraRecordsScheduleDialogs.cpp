// Plugs the client record's new-client, new-incident and ICD-9 to ICD-10
// dialogs into the seams of the appointment book's client and clinical
// actions. The program does it while it loads.
#include "Records/KalmoraICD9ToICD10Dialog.h"
#include "Records/KalmoraNewClientDialog.h"
#include "Records/KalmoraNewIncidentDialog.h"
#include "Schedule/KalmoraScheduleActions.h"

namespace KalmoraRecordsScheduleDialogsLocal {

struct TInstaller
{
    TInstaller()
    {
        Seams::Set(KalmoraScheduleSeams::NewClient, std::function<int(int, int)>([](int ALocationID, int AProviderID) {
            TKalmoraNewClientDialogForm dialog;
            int client = -1;
            return dialog.Execute(ALocationID, client, AProviderID) ? client : -1;
        }));
        Seams::Set(KalmoraScheduleSeams::NewIncident,
                   std::function<int(const QString &, int, int, int)>(
                       [](const QString &AClientName, int AClientID, int ALocationID, int AProviderID) {
                           TKalmoraNewIncidentDialogForm dialog;
                           return dialog.Execute(AClientName, AClientID, ALocationID, AProviderID);
                       }));
        Seams::Set(KalmoraScheduleSeams::ICD9ToICD10, std::function<bool(int)>([](int AIncidentID) {
            TKalmoraICD9ToICD10DialogForm dialog;
            return dialog.Execute(AIncidentID);
        }));
    }
};
const TInstaller Installer;

} // namespace KalmoraRecordsScheduleDialogsLocal
