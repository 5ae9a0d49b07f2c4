/*
 * Prints the invoices of given contacts again: the reprint dialog supplies a date or number range,
 * one lookup per contact adds its invoice lines to a shared list, and the whole list goes to the
 * printing in a single call. The lines stay grouped by contact unless the dialog asks for number
 * order. Cancelling the dialog or finding nothing ends the run before anything is printed.
 */
#include "Shell/KalmoraInvoiceReprint.h"

#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDate>
#include <algorithm>
#include <QString>
#include <QStringList>

void SortInvoiceLinesByNumber(QStringList &ALines)
{
    // Reads the text before the first '='. Where that is no number toLongLong gives 0, so such a
    // line sorts ahead of the positive numbers.
    const auto number = [](const QString &ALine) { return ALine.section(QLatin1Char('='), 0, 0).trimmed().toLongLong(); };
    // Stable, so lines with the same number keep the order in which they were gathered.
    std::stable_sort(ALines.begin(), ALines.end(),
                     [&number](const QString &A, const QString &B) { return number(A) < number(B); });
}

bool ReproduceContactInvoices(TKalmoraEmbeddedModuleForm &AForm, const QList<int> &AContactIDs, bool AWaitBox)
{
    int mode = -1, division = -1, location = -1;
    QDate start, end;
    QString from, to;
    bool byNumber = false;
    if (!AForm.ExecuteInvoiceReprintDialog(mode, start, end, from, to, division, location, byNumber))
        return false;
    QStringList lines;
    {
        // Kept for the guard below, so that EndWait is called only after a BeginWait of this run.
        const bool wait = AWaitBox && KalmoraCustomResources;
        if (wait)
            KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while gathering the data..."));
        // Closes the wait box when the block is left, also when a lookup throws, and so before the
        // message or the printing.
        const TFinally done([wait] {
            if (wait && KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
        });
        // The dialog answers 0 for a date range, 1 for a number range.
        for (const int id : AContactIDs) {
            if (mode == 0)
                lines << VarToLines(AForm.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("InvoicesByDate"),
                                                   {id, start, end, division, location, -1}));
            else if (mode == 1)
                lines << VarToLines(AForm.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("InvoicesByNumber"),
                                                   {id, from, to, division, location, -1}));
        }
    }
    if (lines.isEmpty()) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Reproduce Invoice(s)"),
                                                QStringLiteral("Failed to reproduce Invoice(s)!"),
                                                QStringLiteral("Can not find any invoice."));
        return false;
    }
    if (byNumber)
        SortInvoiceLinesByNumber(lines);
    AForm.PrintInvoices(-1, location, lines.join(QStringLiteral("\r\n")), true);
    return true;
}
