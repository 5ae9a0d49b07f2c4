/*
 * Lists the functional tests in one editable column on top of the shared list form. Opening the
 * view loads the rows through the housekeeping service, puts the hooks for new and posted records
 * on the dataset and only then hands it to the base class's list. Deleting does not go through the
 * dataset here: the IDs are sent to the service's archive call.
 */
#include "Records/KalmoraFunctionalTestListModule.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Records/KalmoraOptionListModule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace KalmoraFunctionalTestListModuleLocal {
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString ListFunc = QStringLiteral("FUNCTIONAL_TEST");
const QString ListName = QStringLiteral("List.FunctionalTest");
} // namespace KalmoraFunctionalTestListModuleLocal

TKalmoraFunctionalTestListModule::TKalmoraFunctionalTestListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("Tests");
}

TKalmoraFunctionalTestListModuleForm::TKalmoraFunctionalTestListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraFunctionalTestListModuleForm"));
    setWindowTitle(QStringLiteral("Functional Test"));
    colDescription = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colDescription", "DESCRIPTION", "Description");
    colDescription->SetMaxLength(128);
    colDescription->SetOptions(colDescription->Options() + kcoAutoSize);
    actPrint->SetVisible(false);
}

void TKalmoraFunctionalTestListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    namespace L = KalmoraFunctionalTestListModuleLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    InitColumns(L::Housekeeping, L::ListFunc);
    // Opened through its declaration, which names the table its edits go to;
    // a dataset read only from the stream has none and its edits were lost.
    TDataSet *rows = OpenQuery(L::Housekeeping, L::ListFunc, QStringList(), QVariantList());
    if (rows) {
        // The source lets go of its present dataset before the new one gets its hooks and goes to
        // OpenList.
        dsGrid->SetDataSet(nullptr);
        rows->OnNewRecord = [this](TDataSet &D) {
            // The key comes from the sequence service as soon as the record is created, so a row
            // already has its ID when it is first posted.
            D.FieldByName(QStringLiteral("ID"))->SetAsString(
                VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                  {QStringLiteral("FunctionalTest"), 1})));
        };
        rows->AfterPost = [this](TDataSet &) {
            // A post made while the form is updating itself does not mark the list as changed.
            if (!IsUpdating())
                MarkChanged(KalmoraFunctionalTestListModuleLocal::ListName);
        };
    }
    OpenList(L::ListName, rows, true);
}

bool TKalmoraFunctionalTestListModuleForm::DeleteRecords(const QString &AIDs)
{
    CallFunc(KalmoraFunctionalTestListModuleLocal::Housekeeping, QStringLiteral("ArchiveRecord"),
             {QStringLiteral("TBL_FUNCTIONALTEST"), AIDs});
    return true;
}

namespace KalmoraFunctionalTestListModuleLocal {
// Nothing else in this file refers to this object: its purpose is that its constructor runs during
// static initialisation.
const TKalmoraModuleRegistrar<TKalmoraFunctionalTestListModule> Registrar;
} // namespace KalmoraFunctionalTestListModuleLocal
