/*
 * Shows the measures in a grid whose columns are built from a table, and lets the user change only
 * the Default tick. The constructor builds the columns and sets the grid's handlers; initializing
 * the view then loads the fee codes and the rows. Accepted edits and posted rows both mark the
 * list as changed under the same list name. Deleting records archives them through the
 * housekeeping service.
 */
#include "Billing/KalmoraMeasureListModule.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraMeasureListModuleLocal {

const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString ListFunc = QStringLiteral("MEASURE");
const QString ListName = QStringLiteral("List.Measure");

// Chooses the grid column class and its setup in BuildColumns; a new kind needs a case there, or
// its column pointer stays null.
enum class TKind { Text, Kind, Check, FeeCode };

struct TColumnRow
{
    const char *Group;
    const char *Caption;
    const char *Field;
    TKind Kind;
};

// Table order is column order. Rows of one group must stay adjacent, because a group ends when the
// title changes; a split group would appear twice under the same title. Text and Kind each set a
// single member pointer, so a second row of either would replace the first.
const TColumnRow Columns[] = {
    {"", "Description", "DESCRIPTION", TKind::Text},
    {"", "MIPS/FUNC", "PQRS_FUNC", TKind::Kind},
    {"", "Require\r\nModifiers", "MODIFIER_REQUIRED", TKind::Check},
    {"Initial", "Fee Code 1", "INIT_FEECODE_1", TKind::FeeCode},
    {"Initial", "Fee Code 2", "INIT_FEECODE_2", TKind::FeeCode},
    {"10th Visit/ReEval", "MIPS Code", "PQRS_REEVAL_FEECODE", TKind::FeeCode},
    {"10th Visit/ReEval", "FLR Code 1", "EVERY_10_VISITS_FEECODE_1", TKind::FeeCode},
    {"10th Visit/ReEval", "FLR Code 2", "EVERY_10_VISITS_FEECODE_2", TKind::FeeCode},
    {"Discharge", "Fee Code 1", "DISCHARGE_FEECODE_1", TKind::FeeCode},
    {"Discharge", "Fee Code 2", "DISCHARGE_FEECODE_2", TKind::FeeCode},
    {"", "Every Visit\r\nFee Code", "EVERY_VISIT_FEECODE", TKind::FeeCode},
    {"", "Default", "DEFAULT_TO_IMPORT", TKind::Check},
    {"", "High\r\nPriority", "HIGH_PRIORITY", TKind::Check},
};

} // namespace KalmoraMeasureListModuleLocal

TKalmoraMeasureListModule::TKalmoraMeasureListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("measurement(s)");
}

TKalmoraMeasureListModuleForm::TKalmoraMeasureListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraMeasureListModuleForm"));
    setWindowTitle(QStringLiteral("Measure"));
    // Sets colDefault, which the edit handler below compares against.
    BuildColumns();
    colFlags->SetVisible(false);
    colStatus->SetVisible(false);
    for (TCustomAction *a : {actNewRecord, actDeleteRecords, actSep1, actSelectCurrent, actDeselectCurrent, actSelectAll,
                             actDeselectAll, actSep2, actPrint})
        a->SetVisible(false);
    grdList->OnBeforeEdit = [this](QObject *S, int ACol, int ARow, bool &Accept) {
        grdListBeforeEdit(S, ACol, ARow, Accept);
        // This can only narrow the answer: a refusal by the inherited handler stands, and its
        // consent counts for the Default column alone.
        Accept = Accept && grdList->Columns()->GetItem(ACol) == colDefault;
    };
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdList->OnEditAccept = [this](QObject *, int, int, QString &, bool &AAccept) {
        if (AAccept)
            MarkChanged(KalmoraMeasureListModuleLocal::ListName);
    };
    // Measures no longer used stay listed, in grey.
    grdList->OnCellFormatting = [this](QObject *S, int ACol, int ARow, QString &AText, TColor &ATextColor, QFont &AFont,
                                       TKCellState AState) {
        // The inherited formatting runs first, so that the grey set below is not overwritten by
        // it.
        grdListCellFormatting(S, ACol, ARow, AText, ATextColor, AFont, AState);
        if (grdList->FieldByName(QStringLiteral("NO_LONGER_USED"), ARow) == QLatin1String("Y"))
            ATextColor = clBtnShadow;
    };
}

void TKalmoraMeasureListModuleForm::BuildColumns()
{
    namespace L = KalmoraMeasureListModuleLocal;
    // Ungrouped columns get no group ID, so with the present table Initial is 1, 10th Visit/ReEval
    // is 2 and Discharge is 3.
    int group = 0;
    QString lastGroup;
    for (const L::TColumnRow &row : L::Columns) {
        TKDBCustomColumn *column = nullptr;
        switch (row.Kind) {
        case L::TKind::Text:
            column = colDescription = grdList->AddColumn<TKDBTextColumn>();
            colDescription->SetOptions(colDescription->Options() + kcoAutoSize);
            break;
        case L::TKind::Kind:
            column = colPqrsFunc = grdList->AddColumn<TKDBComboBoxColumn>();
            colPqrsFunc->Items = {QStringLiteral("MIPS=P"), QStringLiteral("FUNC=F")};
            break;
        case L::TKind::Check:
            column = grdList->AddColumn<TKDBCheckBoxColumn>();
            column->SetAlignment(taCenter);
            break;
        case L::TKind::FeeCode:
            // Collected so that the view's initialization can fill their choices later; the codes
            // are not loaded yet when the form is constructed.
            FeeCodeColumns << grdList->AddColumn<TKDBComboBoxColumn>();
            column = FeeCodeColumns.last();
            break;
        }
        column->SetFieldName(QString::fromLatin1(row.Field));
        column->Header()->SetCaption(QString::fromLatin1(row.Caption));
        if (*row.Group) {
            if (lastGroup != QLatin1String(row.Group))
                ++group;
            lastGroup = QString::fromLatin1(row.Group);
            column->Header()->SetGroupID(group);
            column->Header()->SetGroupTitle(lastGroup);
        } else
            lastGroup.clear();
        // Only the Default tick is the user's to change.
        const bool editable = QLatin1String(row.Field) == QLatin1String("DEFAULT_TO_IMPORT");
        // The edit option is removed explicitly from every other column, whatever its class sets
        // by default.
        column->SetOptions(editable ? column->Options() + kcoCanEdit : column->Options() - kcoCanEdit);
        // The cast holds only while DEFAULT_TO_IMPORT is a Check row in the table; another kind
        // there would make it invalid.
        if (editable)
            colDefault = static_cast<TKDBCheckBoxColumn *>(column);
    }
}

void TKalmoraMeasureListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    namespace L = KalmoraMeasureListModuleLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    InitColumns(L::Housekeeping, L::ListFunc);
    // One call fetches the codes, and the same list then serves every fee code column.
    const QStringList feeCodes = VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("MeasureFeeCodes"), {}));
    for (TKDBComboBoxColumn *column : FeeCodeColumns)
        column->Items = feeCodes;
    TDataSet *rows = CreateQuery(L::Housekeeping, L::ListFunc, {}, {});
    if (rows) {
        // The grid's source lets go of its previous dataset before the new rows are opened; this
        // is skipped when the query gives nothing.
        dsGrid->SetDataSet(nullptr);
        // A tick reaches the rows without an editor when the grid posts it.
        rows->AfterPost = [this](TDataSet &) {
            // Posts made while the form itself is updating are not the user's changes and must not
            // mark the list.
            if (!IsUpdating())
                MarkChanged(KalmoraMeasureListModuleLocal::ListName);
        };
    }
    OpenList(L::ListName, rows, true);
}

// The inherited deletion runs first, then the same IDs go to the server to be archived in
// TBL_MEASURE. The result is true whatever either call answers.
bool TKalmoraMeasureListModuleForm::DeleteRecords(const QString &AIDs)
{
    TKalmoraListModuleForm::DeleteRecords(AIDs);
    CallFunc(KalmoraMeasureListModuleLocal::Housekeeping, QStringLiteral("ArchiveRecord"),
             {QStringLiteral("TBL_MEASURE"), AIDs});
    return true;
}

namespace KalmoraMeasureListModuleLocal {
// Nothing refers to this object by name; it exists for its constructor, which runs during static
// initialization.
const TKalmoraModuleRegistrar<TKalmoraMeasureListModule> Registrar;
} // namespace KalmoraMeasureListModuleLocal
