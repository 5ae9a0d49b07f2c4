// A multi-select grid whose selection is its screen's flags: rows selected
// with Ctrl or Shift, by a drag or with the keyboard are flagged rows, and the
// grid shows selected exactly the rows that are flagged, so the rows a user
// selects are the rows the screen's actions act on.
#pragma once

#include "Grid/OrbelDBGrid.h"
#include "StringList.h"

#include <functional>

// The one step of every flag list of IDs: flags (AFlag) or unflags AID in
// AFlags. An empty ID is never flagged. True when the list changed.
inline bool SetIDFlag(TStrings *AFlags, const QString &AID, bool AFlag)
{
    if (!AFlags || AID.isEmpty())
        return false;
    const int at = AFlags->IndexOf(AID);
    if (AFlag && at < 0) {
        AFlags->Add(AID);
        return true;
    }
    if (!AFlag && at >= 0) {
        AFlags->Delete(at);
        return true;
    }
    return false;
}

// AFlagged answers whether a row is flagged; ASetFlag flags or unflags it
// (a row that cannot be flagged is left as it is).
inline void BindSelectionToFlags(TKCustomGridControl *AGrid, std::function<bool(int)> AFlagged,
                                 std::function<void(int, bool)> ASetFlag)
{
    AGrid->OnGetSelected = [AFlagged = std::move(AFlagged)](QObject *, int ARow, bool &ASelected) {
        ASelected = AFlagged(ARow);
    };
    AGrid->OnSetSelected = [ASetFlag = std::move(ASetFlag)](QObject *, int ARow, bool ASelected) {
        ASetFlag(ARow, ASelected);
    };
}

// The common case: a data-aware grid whose flags are the "ID" texts of its
// rows in AFlags; a row without an ID cannot be flagged. AChanged runs after
// each change (a repaint, the status line).
inline void BindSelectionToIDFlags(TKDBGrid *AGrid, TStrings *AFlags, std::function<void()> AChanged = {})
{
    const auto id = [AGrid](int ARow) { return AGrid->FieldByName(QStringLiteral("ID"), ARow); };
    BindSelectionToFlags(
        AGrid, [id, AFlags](int ARow) { const QString key = id(ARow); return !key.isEmpty() && AFlags->IndexOf(key) >= 0; },
        [id, AFlags, AChanged = std::move(AChanged)](int ARow, bool AFlag) {
            const QString key = id(ARow);
            if (key.isEmpty())
                return;
            SetIDFlag(AFlags, key, AFlag);
            if (AChanged)
                AChanged();
        });
}
