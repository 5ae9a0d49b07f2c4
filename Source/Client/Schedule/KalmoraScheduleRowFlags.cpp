/*
 * Marks rows of a grid by keeping their IDs in a string list passed in from outside, and draws a
 * picture on the rows whose ID is listed. The list is the single store: painting, counting and the
 * comma text read it, while clicks, the grid's selection and the bulk commands change it. Flags
 * set on single rows go through the form's SetSelection, but clearing empties the list directly.
 * Changes made here end with a repaint of the grid and then OnChanged, if one is set.
 */
#include "KalmoraScheduleRowFlags.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraGridFlags.h"
#include "Shell/KalmoraImageTable.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"

TKalmoraScheduleRowFlags::TKalmoraScheduleRowFlags(TKalmoraModuleForm *AForm, TKDBGrid *AGrid, TStrings *AList)
    : FForm(AForm), FGrid(AGrid), FList(AList)
{
}

TKDBImageColumn *TKalmoraScheduleRowFlags::AddColumn(const char *AName)
{
    auto *column = FGrid->AddColumn<TKDBImageColumn>();
    column->setObjectName(QString::fromLatin1(AName));
    column->SetName(QString::fromLatin1(AName));
    column->SetFieldName(QStringLiteral("ID"));
    column->SetImages(KalmoraGlobalResources && !KalmoraGlobalResources->imgToolBars.isEmpty()
                          ? KalmoraGlobalResources->imgToolBars
                          : KalmoraBuildImageList(TKalmoraImageList::ToolBars,
                                                  KalmoraImageListBaseSize(TKalmoraImageList::ToolBars)));
    column->SetWidth(26);
    column->SetOptions(column->Options() - kcoCanEdit);
    // The picture is chosen from the list at paint time, so after a change of flags
    // FGrid->update() is enough and no row data is touched. The handlers set here capture this
    // object, which must live as long as the grid can call them.
    column->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &,
                                 int &AIndex, bool &) { AIndex = IsFlagged(ARow) ? 2 : -1; };
    FGrid->OnCellClick = [this](QObject *, int ACol, int ARow) {
        // The flag column is recognised by position 0, not by name, so it has to stay the first
        // column.
        if (ACol != 0 || ARow < 0 || FGrid->MultiSelecting())
            return;
        const QString id = FGrid->FieldByName(QStringLiteral("ID"), ARow);
        if (id.isEmpty() || id.toInt() <= 0)
            return;
        // An ID not yet in the list gives true and is flagged; one already there gives false and
        // is unflagged.
        FForm->SetSelection(FList, id, nullptr, FList->IndexOf(id) < 0, ARow);
        FGrid->update();
        if (OnChanged)
            OnChanged();
    };
    BindSelectionToFlags(FGrid, [this](int ARow) { return IsFlagged(ARow); },
                         [this](int ARow, bool AFlag) {
                             const QString id = FGrid->FieldByName(QStringLiteral("ID"), ARow);
                             if (id.isEmpty() || id.toInt() <= 0)
                                 return;
                             FForm->SetSelection(FList, id, nullptr, AFlag, ARow);
                             FGrid->update();
                             if (OnChanged)
                                 OnChanged();
                         });
    return column;
}

bool TKalmoraScheduleRowFlags::IsFlagged(int ARow) const
{
    const QString id = FGrid->FieldByName(QStringLiteral("ID"), ARow);
    return !id.isEmpty() && FList->IndexOf(id) >= 0;
}

void TKalmoraScheduleRowFlags::Flag(bool AFlag, bool AAll)
{
    if (!FGrid->IsDataSetAvailable())
        return;
    FGrid->ApplyChanges();
    const auto flag = [this, AFlag](int ARow) {
        const QString id = FGrid->FieldByName(QStringLiteral("ID"), ARow);
        if (!id.isEmpty() && id.toInt() > 0)
            FForm->SetSelection(FList, id, nullptr, AFlag, ARow);
    };
    // Unflagging all empties the list at once, which also drops IDs whose rows the grid does not
    // currently hold. Flagging all has to walk the rows, because their IDs come from the grid.
    if (AAll && !AFlag)
        FList->Clear();
    else if (AAll)
        for (int row = 0; row < FGrid->RowCount(); ++row)
            flag(row);
    else if (FGrid->CurrentRow() >= 0)
        flag(FGrid->CurrentRow());
    FGrid->update();
    if (OnChanged)
        OnChanged();
}

int TKalmoraScheduleRowFlags::Count() const
{
    return FList->Count();
}

QStringList TKalmoraScheduleRowFlags::IDs() const
{
    QStringList ids;
    for (int i = 0; i < FList->Count(); ++i)
        ids << FList->Strings(i);
    return ids;
}

// IDs 4 and 9 give "4,9"; with nothing flagged the text is empty.
QString TKalmoraScheduleRowFlags::CommaIDs() const
{
    return IDs().join(QLatin1Char(','));
}

void TKalmoraScheduleRowFlags::Clear()
{
    FList->Clear();
    FGrid->update();
    if (OnChanged)
        OnChanged();
}
