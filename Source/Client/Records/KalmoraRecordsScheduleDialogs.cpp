// Plugs the client record's new-client, new-incident and ICD-9 to ICD-10
// dialogs into the hooks of the appointment book's client and clinical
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
        TKalmoraScheduleDialogs::NewClient = [](int ALocationID, int AProviderID) {
            TKalmoraNewClientDialogForm dialog;
            int client = -1;
            return dialog.Execute(ALocationID, client, AProviderID) ? client : -1;
        };
        TKalmoraScheduleDialogs::NewIncident = [](const QString &AClientName, int AClientID, int ALocationID,
                                                  int AProviderID) {
            TKalmoraNewIncidentDialogForm dialog;
            return dialog.Execute(AClientName, AClientID, ALocationID, AProviderID);
        };
        TKalmoraScheduleDialogs::ICD9ToICD10 = [](int AIncidentID) {
            TKalmoraICD9ToICD10DialogForm dialog;
            return dialog.Execute(AIncidentID);
        };
    }
};
const TInstaller Installer;

} // namespace KalmoraRecordsScheduleDialogsLocal
