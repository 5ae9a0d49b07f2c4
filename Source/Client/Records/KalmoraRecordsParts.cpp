/*
 * Shows the messages about client deletion and disconnection, and creates and opens today's
 * progress note. The note's path runs from the server call through the refusal check and the
 * access check to an optional view log entry and the opening. A refusal, an answer of 0 or less,
 * or a missing right ends it before anything is logged or opened.
 */
#include "Records/KalmoraRecordsParts.h"

#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>

namespace KalmoraRecordsParts {

void ShowClientsNotDeleted()
{
    if (!KalmoraCustomResources)
        return;
    KalmoraCustomResources->ShowMessage(
        mtWarning, QStringLiteral("Delete Client(s)"), QStringLiteral("Failed to Delete Client(s)!"),
        QStringList{QStringLiteral("Possible Reason(s):"), QString(),
                    QStringLiteral("1) Client(s) has unbilled service(s), or"),
                    QStringLiteral("2) Client(s) has unpaid invoice(s), or"),
                    QStringLiteral("3) Client(s) has overpayments, or"),
                    QStringLiteral("4) Client(s) has appointment(s) booked.")}
            .join(QStringLiteral("\r\n")));
}

void ShowClientsDisconnected()
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(
            mtInformation, QStringLiteral("The WiredClient"),
            QStringLiteral("The selected client(s) have been disconnected from Ziraz Avuvev successfully."), QString());
}

bool TellProgressNoteRefused(int ANote)
{
    // Only -1 and -3 are told here; a note ID, 0 or another negative answer such as -2 gives false
    // without a message.
    if (ANote != -1 && ANote != -3)
        return false;
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(
            mtWarning, QStringLiteral("Create new progress note"), QStringLiteral("Failed to create progress note."),
            ANote == -1 ? QStringLiteral("Progress note provider is missing.")
                        : QStringLiteral("You are not allow to create/modify daily notes for other providers."));
    // Also reached without a resources object, so the caller stops on a refusal even when no
    // message could be shown.
    return true;
}

void CreateTodaysProgressNote(TKalmoraEmbeddedModuleForm &AForm, int AIncidentID, int AClientID,
                              const TKalmoraScreenAction *AAction)
{
    constexpr int ProgressNoteScreen = KalmoraScreens::NoteEditor;
    const QString documentation = QLatin1String(KalmoraServiceNames::Documentation);
    const QVariantList args{AIncidentID, -1, -1, QDate::currentDate(), QStringLiteral("N"), 0, -1};
    // Both ways send the same arguments; an action from the caller only changes which call carries
    // them.
    const int note =
        VarToInt(AAction ? AForm.CallAction(*AAction, documentation, QStringLiteral("CreateProgressNote"), args)
                         : AForm.CallFunc(documentation, QStringLiteral("CreateProgressNote"), args));
    if (TellProgressNoteRefused(note))
        return;
    // The right is checked after the server has answered, so it governs the logging and opening,
    // not the creation.
    if (note <= 0 || !AForm.Granted(ProgressNoteScreen, KALMORA_PERMISSION_ACCESS, -1))
        return;
    if (AForm.GlobalSettings() && AForm.GlobalSettings()->RecordViewLog())
        AForm.CallFunc(documentation, QStringLiteral("LogDocument"), {note, -1, QDateTime::currentDateTime(), 1, 0});
    AForm.OpenProgressNote(note, AClientID, !AForm.ChargesAndNotesExclusive());
}

} // namespace KalmoraRecordsParts
