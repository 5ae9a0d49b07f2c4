// A flagged list of one incident's rows that name one thing each (its
// measures, its authorized providers): a flag column and a drop-down column,
// new rows keyed from a sequence and tied to the incident, flags by row ID.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class TDataSet;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDBImageColumn;
class TStringList;

class TKalmoraIncidentListGrid : public QObject
{
    Q_OBJECT
public:
    // Builds the flag column and the drop-down column of AField on AGrid;
    // new rows take their ID from ASequence; flags go into ASelection (not owned).
    TKalmoraIncidentListGrid(TKDBGrid *AGrid, TStringList *ASelection, const QString &AField, const QString &ACaption,
                             const QString &ASequence, QObject *AOwner = nullptr);

    TKDBGrid *Grid = nullptr;
    TStringList *Selection = nullptr;
    TKDBImageColumn *colFlag = nullptr;
    TKDBComboBoxColumn *colValue = nullptr;
    QString Sequence;
    // The incident new rows belong to.
    int IncidentID = -1;

    std::function<QVariant(const QString &AService, const QString &AFunc, const QVariantList &Args)> CallFunc;
    // An accepted edit of the drop-down column.
    std::function<void()> OnChanged;

    TDataSet *DataSet() const;
    bool IsEmpty() const;
    // One new row with its editor open.
    void AddRow();
    void Flag(bool AFlag, bool AAll) { FlagRows(Grid, Selection, AFlag, AAll); }
    int FlagImage(int ARow) const { return RowFlagImage(Grid, Selection, ARow); }

    // Flags of a grid's rows by their IDs, shared with the other flagged
    // grids of the incident pages: the current row or all of them; a click
    // toggles a row; a row without ID is never flagged.
    static void FlagRows(TKDBGrid *AGrid, TStringList *ASelection, bool AFlag, bool AAll);
    static void ToggleRowFlag(TKDBGrid *AGrid, TStringList *ASelection, int ARow);
    // Image 2 of the toolbar images for a flagged row, -1 otherwise.
    static int RowFlagImage(TKDBGrid *AGrid, const TStringList *ASelection, int ARow);
    // Archives the current row ("DELETED" "Y", now, the user) or brings an
    // archived one back (mark, stamp and user cleared); true when archived now.
    static bool ToggleDeleted(TDataSet *ds, int AUserID);
    // ToggleDeleted on every flagged row (flags by "ID"); the current row
    // stays and the flags are cleared.
    static void ToggleFlaggedDeleted(TDataSet *ds, TStringList *ASelection, int AUserID);
    // Draws a row with a "DELETE_STAMP" struck out from column AFirstColumn on.
    static void StrikeOutArchived(TKDBGrid *AGrid, int AFirstColumn);
};
