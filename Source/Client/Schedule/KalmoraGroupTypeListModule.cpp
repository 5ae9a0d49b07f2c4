/*
 * Shows the group types as a grid that is edited in place and saved through the list screen it
 * derives from. The constructor lays out the two columns and ties the grid's events to the
 * handlers below; the initialize step then prepares the columns and loads the rows. RefreshList
 * sends pending edits before it replaces the rows, so nothing typed is lost by a reload. An
 * accepted cell edit marks the same named set that RefreshList opens, so both must keep using that
 * one name.
 */
#include "KalmoraGroupTypeListModule.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraGroupTypeListModuleLocal {

const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString ListSet = QStringLiteral("List.GroupType");

} // namespace KalmoraGroupTypeListModuleLocal

TKalmoraGroupTypeListModule::TKalmoraGroupTypeListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("type(s)");
}

TKalmoraGroupTypeListModuleForm::TKalmoraGroupTypeListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraGroupTypeListModuleForm"));
    setWindowTitle(QStringLiteral("Group Type List"));
    grdList->SetOptions(grdList->Options() + kgoUseDefaultValues);
    // Makes a column whose object name is "col" plus the field name, such as "colDESCRIPTION".
    // Cells are opened for editing and sorting by the column is turned off.
    const auto column = [this](const char *AField, const char *ACaption, int ALength) {
        auto *c = grdList->AddColumn<TKDBTextColumn>();
        c->setObjectName(QStringLiteral("col") + QString::fromLatin1(AField));
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetMaxLength(ALength);
        c->SetOptions(c->Options() - kcoCanSort + kcoCanEdit);
        return c;
    };
    TKDBTextColumn *description = column("DESCRIPTION", "Description", 128);
    description->SetOptions(description->Options() + kcoAutoSize);
    column("DETAIL_PHRASE", "Detail Phrase", 32)->SetWidth(174);

    actNewRecord->SetHint(QStringLiteral("New group type"));
    actSelectCurrent->SetHint(QStringLiteral("Select current group type"));
    actDeselectCurrent->SetHint(QStringLiteral("Deselect current group type"));
    actSelectAll->SetHint(QStringLiteral("Select all group types"));
    actDeselectAll->SetHint(QStringLiteral("Deselect all group types"));
    actDeleteRecords->SetHint(QStringLiteral("Delete selected group type(s)"));
    actPrint->SetVisible(false);
    actSep2->SetVisible(false);
    // The action gives up its shortcut; Delete reaches it through the grid's key handler below, so
    // the key acts on rows only when the grid receives it.
    actDeleteRecords->setShortcut(QKeySequence());
    grdList->OnKeyDown = [this](QObject *, int &Key, TKShiftState) {
        if (Key == Qt::Key_Delete) {
            actDeleteRecords->Execute();
            // Zero marks the key as used up, so the grid does not act on it as well.
            Key = 0;
        }
    };
    grdList->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        grdListDefaultValue(AField, AValue);
    };
    grdList->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &AAccept) {
        grdListEditAccept(ACol, AAccept);
    };
}

void TKalmoraGroupTypeListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    InitColumns(KalmoraGroupTypeListModuleLocal::Housekeeping, QStringLiteral("GROUP_TYPE"));
    RefreshList();
}

void TKalmoraGroupTypeListModuleForm::RefreshList()
{
    // The rows are read anew: an edit the server refused stays on screen.
    if (!Module() || !SendChanges())
        return;
    TDataSet *rows = CreateQuery(KalmoraGroupTypeListModuleLocal::Housekeeping, QStringLiteral("GROUP_TYPE"), {}, {});
    // The grid lets go of the old rows before OpenList brings the new ones. When the query gives
    // nothing, the grid is still on its present rows at that call.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(KalmoraGroupTypeListModuleLocal::ListSet, rows, true);
}

void TKalmoraGroupTypeListModuleForm::grdListDefaultValue(const QString &AFieldName, QString &AValue)
{
    // Only the key field gets a default; for other fields AValue stays as it came in. The number
    // is fetched from the server for a single row at a time.
    if (AFieldName.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                   {QStringLiteral("SEQ_GROUPTYPE"), 1}));
}

void TKalmoraGroupTypeListModuleForm::grdListEditAccept(int ACol, bool AAccept)
{
    // The flag and status columns change nothing of the types.
    if (AAccept && ACol > 1)
        MarkChanged(KalmoraGroupTypeListModuleLocal::ListSet);
}

bool TKalmoraGroupTypeListModuleForm::DeleteRecords(const QString &AIDs)
{
    // The base class runs first and its result is not used. The rows are then archived on the
    // server, with AIDs handed on unchanged in one call.
    TKalmoraListModuleForm::DeleteRecords(AIDs);
    if (Module())
        CallFunc(KalmoraGroupTypeListModuleLocal::Housekeeping, QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_GROUPTYPE"), AIDs});
    return true;
}

namespace KalmoraGroupTypeListModuleLocal {
// Constructed while the program starts, which is what registers the module. Nothing refers to it
// by name, so it must not be removed as unused.
const TKalmoraModuleRegistrar<TKalmoraGroupTypeListModule> Registrar;
} // namespace KalmoraGroupTypeListModuleLocal
