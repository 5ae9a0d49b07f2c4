#include "Records/KalmoraRecordsParts.h"

#include "Kalmora.Resources.Core.h"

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

} // namespace KalmoraRecordsParts
