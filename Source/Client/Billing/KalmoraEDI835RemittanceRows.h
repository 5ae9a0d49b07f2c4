// The rows an 835 reading makes, saved as the import saves them: the payment
// groups, then the service lines, then their adjustments, each set in parts,
// so that a large file never becomes one save the server must hold whole,
// and no part holds the server's database long from other users' calls.
// The server posts nothing of a batch that arrived short (a part that
// failed), so a save failing half way posts nothing, and what it saved is
// discarded.
#pragma once

#include "Billing/KalmoraEDI835Reader.h"

#include <QString>

#include <functional>

class QDateTime;
class TDataSet;

struct TKalmoraRemittanceRowSaver
{
    // Rows of the first part, and the fewest and most of any: each part is
    // sized from the time the one before took, to take about PartMs (short:
    // on a loaded machine a part's save is descheduled many times over).
    static constexpr int FirstPartRows = 100, LeastPartRows = 25, MostPartRows = 500;
    static constexpr qint64 PartMs = 10;

    // An empty set of the function ("REMITTANCE_GROUP", "REMITTANCE",
    // "REMITTANCE_ADJUSTMENT") for the next part, owned by the saver; null
    // ends the save with EAbort.
    std::function<TDataSet *(const QString &AFunc)> Open;
    // Sends the part's appended rows.
    std::function<void(const QString &AFunc, TDataSet *ARows)> Apply;
    // After each part saved (a screen keeps painting).
    std::function<void()> PartSaved;
    // Removes what was saved of the batch when a part failed, so a stopped
    // import leaves no rows of a batch nobody posts.
    std::function<void()> Discard;

    // The reader's rows under the batch; the first part of each set goes
    // into the set given (opened for the run), when there is one.
    void Save(const TKalmoraEDI835Reader &AReader, int ABatchID, const QDateTime &AStamp, TDataSet *AGroups = nullptr,
              TDataSet *ALines = nullptr, TDataSet *AAdjustments = nullptr) const;

    void SaveParts(const TKalmoraEDI835Reader &AReader, int ABatchID, const QDateTime &AStamp, TDataSet *AGroups,
                   TDataSet *ALines, TDataSet *AAdjustments) const;

    static void AppendGroup(TDataSet *AGroups, const TKalmoraRemittanceGroup &AGroup, int ABatchID, const QDateTime &AStamp);
    static void AppendLine(TDataSet *ALines, const TKalmoraRemittanceLine &ALine, const TKalmoraRemittanceClaim &AClaim,
                           const TKalmoraRemittanceProcedure &AProcedure, int ABatchID);
    static void AppendAdjustment(TDataSet *AAdjustments, const TKalmoraRemittanceAdjustment &AAdjustment);
};
