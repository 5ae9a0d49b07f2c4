/*
 * Sets up a grid for an incident's diagnosis rows and reacts to what the user does in it. The
 * constructor adds the columns and hangs the handlers on the grid, while the owner supplies
 * callbacks for server calls, questions and change notices. A picked code passes AcceptDiagnosis
 * first and UpdateRecurrence after the edit, which asks for the 7th letter and stores it on the
 * same row. Editing and moving work on the current record of the grid's data set, and Selection
 * holds the flags. CallFunc must be set before FillLists, which otherwise does nothing.
 */
#include "Records/KalmoraDiagnosisGrid.h"
#include "Records/KalmoraDialognosisRecurrenceDialog.h"
#include "Records/KalmoraIncidentListGrid.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraGridFlags.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFont>

namespace KalmoraDiagnosisGridLocal {

// ADefault: the column a new row opens its editor on.
TKDBComboBoxColumn *Combo(TKDBGrid *AGrid, const char *AName, const char *ACaption, const char *AField, int AWidth,
                          bool ADefault = false)
{
    auto *c = AGrid->AddColumn<TKDBComboBoxColumn>();
    c->setObjectName(QString::fromLatin1(AName));
    c->Header()->SetCaption(QString::fromLatin1(ACaption));
    c->SetFieldName(QString::fromLatin1(AField));
    c->SetWidth(AWidth);
    c->Style = TKDBComboStyle::kbsDropdownList;
    // Codes, body parts and injuries are picked in place.
    c->SetOptions(c->Options() + kcoCanEdit);
    c->SetDefault(ADefault);
    return c;
}

} // namespace KalmoraDiagnosisGridLocal

TKalmoraDiagnosisGrid::TKalmoraDiagnosisGrid(TKDBGrid *AGrid, TStringList *ASelection, QObject *AOwner)
    : QObject(AOwner), Grid(AGrid), Selection(ASelection)
{
    using namespace KalmoraDiagnosisGridLocal;
    // Headed columns: codes, body parts and injuries are otherwise told apart by their looks only.
    Grid->SetOptions({kgoHeader, kgoColumnResizing, kgoMultiSelect, kgoSelectRow, kgoUseDefaultValues});
    Grid->AutoAppendAtEof = false;
    Grid->SetDBOptions({kdoBufferRecords});
    colFlag = Grid->AddColumn<TKDBImageColumn>();
    colFlag->setObjectName(QStringLiteral("colDiagnosisFlag"));
    // ID only ties the column to a field. The two handlers below put the row's FlagImage in its
    // place, once as the picture index and once as the cell text.
    colFlag->SetFieldName(QStringLiteral("ID"));
    colFlag->SetWidth(24);
    colFlag->Header()->SetCaption(QStringLiteral(" "));
    if (KalmoraGlobalResources)
        colFlag->SetImages(KalmoraGlobalResources->imgToolBars);
    colFlag->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &, int &AIndex,
                                  bool &) { AIndex = FlagImage(ARow); };
    colFlag->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = QString::number(FlagImage(ARow));
    };
    // Both code columns edit DIAGNOSIS_ID, so a code picked in one also changes what the other
    // shows for that row.
    colDiagnosis = Combo(Grid, "colDiagnosis", "Diagnosis", "DIAGNOSIS_ID", 110, true);
    colDescription = Combo(Grid, "colDescription", "Description", "DIAGNOSIS_ID", 260);
    col7th = Grid->AddColumn<TKDBTextColumn>();
    col7th->setObjectName(QStringLiteral("col7th"));
    col7th->SetFieldName(QStringLiteral("LETTER_7TH"));
    col7th->SetWidth(36);
    col7th->Header()->SetCaption(QStringLiteral("7th"));
    colBodyPart = Combo(Grid, "colBodyPart", "Body Part", "BODYPART_ID", 120);
    colInjury = Combo(Grid, "colInjury", "Injury", "INJURY_ID", 120);
    for (TKDBComboBoxColumn *c : {colDiagnosis, colDescription, colBodyPart, colInjury}) {
        c->DropDownCount = 20;
        c->DropDownWidth = 400;
    }

    // Either column can change the code, so both need the delisted check before and the 7th-letter
    // choice after. UpdateRecurrence gets false because the row's old entry belonged to the former
    // code.
    for (TKDBComboBoxColumn *c : {colDiagnosis, colDescription}) {
        c->OnEditAccept = [this](TKCustomColumn *, int, QString &AValue, bool &AAccept) {
            AAccept = AcceptDiagnosis(AValue);
        };
        c->OnAfterEdit = [this](TKCustomColumn *, int, const QString &) {
            UpdateRecurrence(false);
            if (OnChanged)
                OnChanged();
        };
    }
    for (TKDBComboBoxColumn *c : {colBodyPart, colInjury})
        c->OnAfterEdit = [this](TKCustomColumn *, int, const QString &) {
            if (OnChanged)
                OnChanged();
        };
    // The 7th letter is never typed: it comes from the code's entries.
    col7th->OnBeforeEdit = [](QObject *, int, bool &AAccept) { AAccept = false; };
    Grid->OnCellClick = [this](QObject *, int ACol, int ARow) {
        // A negative row is no data row, so there is nothing to choose a letter for or to flag.
        if (ARow < 0)
            return;
        if (ACol == col7th->Index()) {
            UpdateRecurrence(true);
            if (OnChanged)
                OnChanged();
        } else if (ACol == 0 && !Grid->MultiSelecting()) {
            TKalmoraIncidentListGrid::ToggleRowFlag(Grid, Selection, ARow);
        }
    };
    if (Selection)
        BindSelectionToIDFlags(Grid, Selection, [this] { Grid->update(); });
    // The swap asks here about each field. Refusing ID and ORDINAL leaves them in place while the
    // rest trades: rows with ORDINAL 1 and 2 keep those numbers and exchange their code, letter,
    // body part and injury.
    Grid->OnSwappingRows = [](QObject *, int, int, const QString &AFieldName, QString &, bool &AAllow) {
        AAllow = AFieldName.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0
                 && AFieldName.compare(QLatin1String("ORDINAL"), Qt::CaseInsensitive) != 0;
    };
    // A new ID is drawn from the server's sequence, so without CallFunc it gets no default.
    // IncidentID must be set before a row is added, or the row carries the initial -1.
    Grid->OnDefaultValue = [this](QObject *, const QString &AFieldName, QString &AValue) {
        const QString f = AFieldName.toUpper();
        if (f == QLatin1String("ID") && CallFunc)
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_INCIDENT_DIAGNOSIS"), 1}));
        else if (f == QLatin1String("INCIDENT_ID"))
            AValue = QString::number(IncidentID);
        else if (f == QLatin1String("DELETED"))
            AValue = QStringLiteral("N");
    };
    // A row marked deleted in the dialog is drawn struck out.
    Grid->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &, TColor &, QFont &AFont, TKCellState) {
        // Column 0 is left out because it holds the flag picture, not text of the row.
        if (ACol > 0 && !Grid->FieldByName(QStringLiteral("DELETE_STAMP"), ARow).isEmpty())
            AFont.setStrikeOut(true);
    };
}

void TKalmoraDiagnosisGrid::FillLists(int ACountryID)
{
    using namespace KalmoraDiagnosisGridLocal;
    if (!CallFunc)
        return;
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    colDiagnosis->Items = VarToLines(CallFunc(lookup, QStringLiteral("DiagnosisByCode"), {ACountryID}));
    colDescription->Items = VarToLines(CallFunc(lookup, QStringLiteral("DiagnosisByDescription"), {ACountryID}));
    colBodyPart->Items = VarToLines(CallFunc(lookup, QStringLiteral("BodyParts"), {}));
    colInjury->Items = VarToLines(CallFunc(lookup, QStringLiteral("Injuries"), {}));
}

TDataSet *TKalmoraDiagnosisGrid::DataSet() const
{
    return Grid->DataSource() ? Grid->DataSource()->DataSet() : nullptr;
}

bool TKalmoraDiagnosisGrid::ConfirmDelisted()
{
    return KalmoraCustomResources
           && KalmoraCustomResources->ShowConfirmation(QStringLiteral("Diagnostic code checking..."),
                                                       QStringLiteral("This could result in denial of claims."),
                                                       QStringLiteral("You have selected a delisted diagnostic code."),
                                                       true);
}

// Decides whether the picked value may go into the row. Text that is not a whole number, such as
// an empty value, is accepted without asking the server.
bool TKalmoraDiagnosisGrid::AcceptDiagnosis(const QString &AValue)
{
    bool ok = false;
    const int id = AValue.trimmed().toInt(&ok);
    if (!ok || !CallFunc)
        return true;
    if (VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("DiagnosisDelisted"), {id})) != QLatin1String("Y"))
        return true;
    // With no AskDelisted set, a delisted code is refused.
    return AskDelisted && AskDelisted();
}

void TKalmoraDiagnosisGrid::UpdateRecurrence(bool AKeep)
{
    TDataSet *ds = DataSet();
    if (!ds || ds->IsEmpty())
        return;
    const int diagnosis = ds->FieldByName(QStringLiteral("DIAGNOSIS_ID"))->AsInteger();
    int id = AKeep ? ds->FieldByName(QStringLiteral("DIAGNOSISRECURRENCE_ID"))->AsInteger() : -1;
    // The choice gets -1 for "no entry", so a row without a stored one must not pass 0.
    if (AKeep && id <= 0)
        id = -1;
    QString letter;
    if (ChooseRecurrence)
        ChooseRecurrence(diagnosis, id, letter);
    // KalmoraStoreRecurrence writes fields and posts, which needs an edit state. A row already in
    // edit or insert keeps that state, so its pending values are posted together with the letter.
    if (ds->State() != dsEdit && ds->State() != dsInsert)
        ds->Edit();
    KalmoraStoreRecurrence(ds, id, letter);
    Grid->update();
}

bool TKalmoraDiagnosisGrid::CanMove(bool ADown) const
{
    TDataSet *ds = DataSet();
    if (!ds || ds->IsEmpty())
        return false;
    // RecNo counts from 1, row from 0. With 3 records, RecNo 3 gives row 2, which cannot go down
    // (2 < 2 fails) but can go up.
    const int row = ds->RecNo() - 1;
    return ADown ? row < ds->RecordCount() - 1 : row >= 1;
}

void TKalmoraDiagnosisGrid::Move(bool ADown)
{
    if (!CanMove(ADown))
        return;
    TDataSet *ds = DataSet();
    // Pending edits are written back while their row is still in its old place, so that they move
    // along with it.
    Grid->ApplyChanges();
    const int row = ds->RecNo() - 1;
    const int to = ADown ? row + 1 : row - 1;
    Grid->SwapRows(row, to);
    // The cursor follows the moved row: moving RecNo 3 up gives row 2 and to 1, so RecNo becomes 2
    // and a repeated move carries the same diagnosis on.
    ds->SetRecNo(to + 1);
    Grid->setFocus();
    if (OnChanged)
        OnChanged();
}

void TKalmoraDiagnosisGrid::Flag(bool AFlag, bool AAll)
{
    TKalmoraIncidentListGrid::FlagRows(Grid, Selection, AFlag, AAll);
}

int TKalmoraDiagnosisGrid::FlagImage(int ARow) const
{
    return TKalmoraIncidentListGrid::RowFlagImage(Grid, Selection, ARow);
}
