#include "Shell/KalmoraInvoiceReprint.h"

#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Variants.h"

#include <QDate>
#include <QString>
#include <QStringList>

bool ReproduceContactInvoices(TKalmoraEmbeddedModuleForm &AForm, const QList<int> &AContactIDs, int ALocationID,
                              bool AWaitBox)
{
    int mode = 0, division = -1, location = ALocationID;
    QDate start, end;
    QString from, to;
    bool byNumber = false;
    if (!AForm.ExecuteInvoiceReprintDialog(mode, start, end, from, to, division, location, byNumber))
        return false;
    QStringList lines;
    {
        const bool wait = AWaitBox && KalmoraCustomResources;
        if (wait)
            KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while gathering the data..."));
        const TFinally done([wait] {
            if (wait && KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
        });
        for (const int id : AContactIDs)
            lines << VarToLines(mode == 0 ? AForm.CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicesByDate"),
                                                           {id, start, end, division, location, -1})
                                          : AForm.CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicesByNumber"),
                                                           {id, from, to, division, location, -1}));
    }
    if (lines.isEmpty()) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Reproduce Invoice(s)"),
                                                QStringLiteral("Failed to reproduce Invoice(s)!"),
                                                QStringLiteral("Can not find any invoice."));
        return false;
    }
    if (byNumber)
        lines.sort();
    AForm.PrintInvoices(-1, location, lines.join(QStringLiteral("\r\n")), true);
    return true;
}
