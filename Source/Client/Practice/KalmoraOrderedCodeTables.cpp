/*
 * Moves a row of a code table up or down by having the server exchange it with its neighbour. The
 * base form owns both actions and the whole move; a derived form supplies the module id, the
 * server function, the captions and, through OrderArgs, the form of the two keys. MoveCurrent
 * reloads the list only when the server reports a change, and it moves no row in the grid itself.
 */
#include "KalmoraOrderedCodeTables.h"

#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraModule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

TKalmoraOrderedListModuleForm::TKalmoraOrderedListModuleForm(QObject *AOwner, QWidget *AParent, int AModuleID,
                                                             const QString &AOrderFunc, const QString &AUpCaption,
                                                             const QString &ADownCaption)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, AModuleID)
    , FOrderFunc(AOrderFunc)
{
    actMoveUp = actPublics->Add(QStringLiteral("actMoveUp"), AUpCaption);
    actMoveUp->SetHint(AUpCaption);
    actMoveDown = actPublics->Add(QStringLiteral("actMoveDown"), ADownCaption);
    actMoveDown->SetHint(ADownCaption);
    // The focus test stands outside CanMove, so CanMove still answers for the row while another
    // control has the focus.
    actMoveUp->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(CanMove(-1) && grdList->hasFocus()); };
    actMoveDown->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(CanMove(1) && grdList->hasFocus()); };
    actMoveUp->OnExecute = [this](TCustomAction *) { MoveCurrent(-1); };
    actMoveDown->OnExecute = [this](TCustomAction *) { MoveCurrent(1); };
}

bool TKalmoraOrderedListModuleForm::CanMove(int AStep) const
{
    TKCustomModule *module = Module();
    if (!module || grdList->IsEmpty() || !Granted(module->ClassType()->ID(), KALMORA_PERMISSION_EDIT, -1))
        return false;
    const int row = grdList->CurrentRow();
    // Of 5 rows, row 0 can't go up and row 4 can't go down. A current row below 0 fails both
    // tests.
    return AStep < 0 ? row > 0 : row >= 0 && row < grdList->RowCount() - 1;
}

bool TKalmoraOrderedListModuleForm::MoveCurrent(int AStep)
{
    TKCustomModule *module = Module();
    // The list is read anew in its new order: an unsaved edit goes first.
    if (!module || !SendChanges())
        return false;
    // Any negative step counts as -1 and any other as 1, so a move spans one place. The bounds are
    // tested again below, as a caller need not have asked CanMove.
    const int row = grdList->CurrentRow(), other = row + (AStep < 0 ? -1 : 1);
    if (row < 0 || other < 0 || other >= grdList->RowCount())
        return false;
    // The key is kept as text now, because the row number belongs to the neighbour after the
    // reload.
    const QString moved = RowID(row);
    const QVariantList args = OrderArgs(moved, RowID(other));
    bool changed = false;
    if (!args.isEmpty()) {
        changed = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), FOrderFunc, args)) > 0;
        // The new order comes from the server: the rows keep their keys, so
        // nothing that changes a key is ever sent back.
        if (changed) {
            // Has to be set before the reload, which is what brings the list back to the moved
            // row.
            SetContextID(moved.toInt());
            module->Update();
        }
    }
    if (grdList->isVisible() && grdList->isEnabled())
        grdList->setFocus(Qt::OtherFocusReason);
    return changed;
}

// ---------------------------------------------------------------------------

TKalmoraSatisfactionListModuleForm::TKalmoraSatisfactionListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraOrderedListModuleForm(AOwner, AParent, KalmoraScreens::Surveys, QStringLiteral("ChangeSatisfactionOrder"),
                                    QStringLiteral("Move Up"), QStringLiteral("Move Down"))
{
}

QVariantList TKalmoraSatisfactionListModuleForm::OrderArgs(const QString &AMovedID, const QString &AOtherID) const
{
    // Survey keys go as numbers. A text that is no number, a key of 0 or less, or the same key
    // twice gives an empty list, and MoveCurrent then makes no call.
    bool ok1 = false, ok2 = false;
    const int moved = AMovedID.trimmed().toInt(&ok1), other = AOtherID.trimmed().toInt(&ok2);
    if (!ok1 || !ok2 || moved <= 0 || other <= 0 || moved == other)
        return {};
    return {moved, other};
}

TKalmoraTaskListModuleForm::TKalmoraTaskListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraOrderedListModuleForm(AOwner, AParent, KalmoraScreens::Tasks, QStringLiteral("ChangeTaskOrder"),
                                    QStringLiteral("Move up"), QStringLiteral("Move down"))
{
}

QVariantList TKalmoraTaskListModuleForm::OrderArgs(const QString &AMovedID, const QString &AOtherID) const
{
    // Task keys go as the texts of the cells, without a test of their content. The list has two
    // entries in each case, so MoveCurrent goes on to the server call.
    return {AMovedID, AOtherID};
}

TKalmoraSatisfactionListModule::TKalmoraSatisfactionListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("survey(s)");
}

TKalmoraTaskListModule::TKalmoraTaskListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("task(s)");
}

namespace KalmoraOrderedCodeTablesLocal {
const TKalmoraModuleRegistrar<TKalmoraSatisfactionListModule> SatisfactionRegistrar;
const TKalmoraModuleRegistrar<TKalmoraTaskListModule> TaskRegistrar;
} // namespace KalmoraOrderedCodeTablesLocal
