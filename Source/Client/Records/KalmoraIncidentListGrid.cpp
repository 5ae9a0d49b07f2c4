/*
 * Binds a grid's rows to a string list of flagged IDs, so a flag follows a row by its ID and not
 * by its position. Clicks and FlagRows change that list, and RowFlagImage reads it back when a
 * flag cell is drawn, which is why the changes end in a repaint. New rows get their ID, incident
 * and live mark from the default-value handler, which reads CallFunc and IncidentID at that
 * moment, so both must be set before a row is added. Archiving only marks a row, and the same call
 * brings it back.
 */
#include "Records/KalmoraIncidentListGrid.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraGridFlags.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDateTime>
#include <QFont>

TKalmoraIncidentListGrid::TKalmoraIncidentListGrid(TKDBGrid *AGrid, TStringList *ASelection, const QString &AField,
                                                   const QString &ACaption, const QString &ASequence, QObject *AOwner)
    : QObject(AOwner), Grid(AGrid), Selection(ASelection), Sequence(ASequence)
{
    Grid->SetOptions({kgoHeader, kgoGrid, kgoMultiSelect, kgoSelectRow, kgoUseDefaultValues});
    Grid->AutoAppendAtEof = false;
    Grid->SetDBOptions({kdoBufferRecords});
    Grid->TrueString = QStringLiteral("Y");
    Grid->FalseString = QStringLiteral("N");
    colFlag = Grid->AddColumn<TKDBImageColumn>();
    colFlag->SetFieldName(QStringLiteral("ID"));
    colFlag->SetWidth(24);
    // The flag column has no caption of its own (an empty one would show the field name).
    colFlag->Header()->SetCaption(QStringLiteral(" "));
    if (KalmoraGlobalResources)
        colFlag->SetImages(KalmoraGlobalResources->imgToolBars);
    colFlag->OnBeforeEdit = [](QObject *, int, bool &AAccept) { AAccept = false; };
    colFlag->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &, int &AIndex,
                                  bool &) { AIndex = FlagImage(ARow); };
    // The column is bound to ID, but its cell text becomes the image number, "2" for a flagged row
    // and "-1" for the others.
    colFlag->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = QString::number(FlagImage(ARow));
    };
    colValue = Grid->AddColumn<TKDBComboBoxColumn>();
    colValue->SetFieldName(AField);
    colValue->Header()->SetCaption(ACaption);
    colValue->SetWidth(320);
    colValue->Style = TKDBComboStyle::kbsDropdownList;
    // The user picks each row's measure or provider in the cell.
    colValue->SetOptions(colValue->Options() + kcoCanEdit);
    colValue->OnAfterEdit = [this](TKCustomColumn *, int, const QString &) {
        if (OnChanged)
            OnChanged();
    };
    Grid->OnCellClick = [this](QObject *, int ACol, int ARow) {
        // Column 0 is the flag column only because it is added first; a column added before it
        // would break this test. A negative row is no data row, and a click made while several
        // rows are being selected leaves the flags alone.
        if (ACol == 0 && ARow >= 0 && !Grid->MultiSelecting())
            ToggleRowFlag(Grid, Selection, ARow);
    };
    if (Selection)
        BindSelectionToIDFlags(Grid, Selection, [this] { Grid->update(); });
    Grid->OnDefaultValue = [this](QObject *, const QString &AFieldName, QString &AValue) {
        const QString f = AFieldName.toUpper();
        // Without CallFunc the ID is left as it came in, since no number can be drawn from the
        // sequence.
        if (f == QLatin1String("ID") && CallFunc)
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {Sequence, 1}));
        else if (f == QLatin1String("INCIDENT_ID"))
            AValue = QString::number(IncidentID);
        else if (f == QLatin1String("DELETED"))
            AValue = QStringLiteral("N");
    };
}

TDataSet *TKalmoraIncidentListGrid::DataSet() const
{
    return Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
}

bool TKalmoraIncidentListGrid::IsEmpty() const
{
    TDataSet *ds = DataSet();
    return !ds || ds->IsEmpty();
}

void TKalmoraIncidentListGrid::AddRow()
{
    // What is typed in the current row goes in first, as flagging and
    // deleting take it.
    Grid->ApplyChanges();
    Grid->AddRow(1, nullptr, true);
    if (OnChanged)
        OnChanged();
}

void TKalmoraIncidentListGrid::FlagRows(TKDBGrid *AGrid, TStringList *ASelection, bool AFlag, bool AAll)
{
    AGrid->ApplyChanges();
    TDataSet *ds = AGrid->DataSource() ? AGrid->DataSource()->DataSet() : nullptr;
    if (!ds || ds->IsEmpty())
        return;
    if (AAll) {
        // The list is emptied first in both cases: unflagging all needs nothing more, and flagging
        // all then adds each ID to an empty list, with no leftovers of rows that are gone.
        ASelection->Clear();
        if (AFlag) {
            // The walk moves the data set's current row, so its number is kept and set again
            // afterwards.
            const int keep = ds->RecNo();
            for (ds->First(); !ds->Eof(); ds->Next())
                if (!ds->FieldByName(QStringLiteral("ID"))->IsNull())
                    ASelection->Add(ds->FieldByName(QStringLiteral("ID"))->AsString());
            ds->SetRecNo(keep);
        }
    } else {
        SetIDFlag(ASelection, ds->FieldByName(QStringLiteral("ID"))->AsString(), AFlag);
    }
    AGrid->update();
}

void TKalmoraIncidentListGrid::ToggleRowFlag(TKDBGrid *AGrid, TStringList *ASelection, int ARow)
{
    const QString id = AGrid->FieldByName(QStringLiteral("ID"), ARow);
    // An ID not yet in the list (index -1) is flagged, a listed one unflagged; the grid is redrawn
    // only when SetIDFlag answers true.
    if (SetIDFlag(ASelection, id, ASelection->IndexOf(id) < 0))
        AGrid->update();
}

int TKalmoraIncidentListGrid::RowFlagImage(TKDBGrid *AGrid, const TStringList *ASelection, int ARow)
{
    const QString id = AGrid->FieldByName(QStringLiteral("ID"), ARow);
    return !id.isEmpty() && ASelection->IndexOf(id) >= 0 ? 2 : -1;
}

bool TKalmoraIncidentListGrid::ToggleDeleted(TDataSet *ds, int AUserID)
{
    // A row without the flag (added before rows stored it) is a live row.
    const bool archive = ds->FieldByName(QStringLiteral("DELETED"))->AsString() != QLatin1String("Y");
    ds->Edit();
    if (archive) {
        ds->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("Y"));
        ds->FieldByName(QStringLiteral("DELETE_STAMP"))->SetAsDateTime(QDateTime::currentDateTime());
        ds->FieldByName(QStringLiteral("DELETED_BY"))->SetAsInteger(AUserID);
    } else {
        ds->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
        ds->FieldByName(QStringLiteral("DELETE_STAMP"))->Clear();
        ds->FieldByName(QStringLiteral("DELETED_BY"))->Clear();
    }
    ds->Post();
    return archive;
}

void TKalmoraIncidentListGrid::ToggleFlaggedDeleted(TDataSet *ds, TStringList *ASelection, int AUserID)
{
    const int keep = ds->RecNo();
    // Each row flips on its own state: with one live and one archived row flagged, the first is
    // archived and the second comes back. An ID that is not found is skipped.
    for (int i = 0; i < ASelection->Count(); ++i)
        if (ds->Locate(QStringLiteral("ID"), ASelection->Strings(i).toInt()))
            ToggleDeleted(ds, AUserID);
    // The place is restored by row number, so it must still exist: with row 5 kept and 4 rows
    // left, the cursor stays where the loop ended.
    if (keep >= 1 && keep <= ds->RecordCount())
        ds->SetRecNo(keep);
    ASelection->Clear();
}

void TKalmoraIncidentListGrid::StrikeOutArchived(TKDBGrid *AGrid, int AFirstColumn)
{
    // This takes the grid's single OnCellFormatting handler and replaces one set before. It looks
    // at DELETE_STAMP, which ToggleDeleted fills and clears together with the DELETED mark.
    AGrid->OnCellFormatting = [AGrid, AFirstColumn](QObject *, int ACol, int ARow, QString &, TColor &, QFont &AFont,
                                                    TKCellState) {
        if (ACol >= AFirstColumn && !AGrid->FieldByName(QStringLiteral("DELETE_STAMP"), ARow).isEmpty())
            AFont.setStrikeOut(true);
    };
}
