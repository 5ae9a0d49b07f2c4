/*
 * Sets up the shared contact list for contacts of type "TL" and adds a name search, opening of a
 * record and deletion. The constructor fills the base form's settings, then adds the columns and
 * the search box. Opening goes through Launch to the record module "M_X_D", handing it the ID as
 * LocationID. Deletion sends the whole ID list to the Contact service in one call and compares the
 * count that comes back with the count sent.
 */
#include "KalmoraTreatmentLocationListModule.h"

#include "KalmoraClasses.User.h"
#include "KalmoraLocationListModule.h"
#include "Shell/KalmoraResources.h"

#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QLineEdit>

namespace KalmoraTreatmentLocationListModuleLocal {
constexpr int TreatmentLocationRecord = KalmoraScreens::TreatmentLocationDetail;
} // namespace KalmoraTreatmentLocationListModuleLocal

TKalmoraTreatmentLocationListModule::TKalmoraTreatmentLocationListModule(QObject *AOwner)
    : TKalmoraContactListModule(AOwner)
{
    FUnitName = QStringLiteral("location(s)");
}

TKalmoraTreatmentLocationListModuleForm::TKalmoraTreatmentLocationListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTreatmentLocationListModuleForm"));
    setWindowTitle(QStringLiteral("Treatment Location"));
    FContactType = QStringLiteral("TL");
    FListFunc = QStringLiteral("TREATMENT_LOCATION");
    FListName = QStringLiteral("List.TreatmentLocation");
    FRecordModuleID = KalmoraTreatmentLocationListModuleLocal::TreatmentLocationRecord;
    FPhoneFields = {QStringLiteral("WORK_PHONE"), QStringLiteral("FAX")};
    FDetailHotKey = QStringLiteral("Treatment Location Detail");
    FZoned = false;

    AddPlaceColumns();
    InitColumns(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("TREATMENT_LOCATION"));
    edtName = AddSearchEdit("edtName", QStringLiteral("Name"), 1, [this](const QString &AText) {
        // The text is upper-cased before it goes to the server. FContactType is read when the
        // search runs, so the search follows the type set above.
        return CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("SearchContactByName"),
                        {AText.toUpper(), FContactType, -1});
    });

    SetActionCaptions({{actNewRecord, QStringLiteral("Add a new treatment location")},
                       {actSelectCurrent, QStringLiteral("Select current treatment location")},
                       {actDeselectCurrent, QStringLiteral("Deselect current treatment location")},
                       {actSelectAll, QStringLiteral("Select all treatment locations")},
                       {actDeselectAll, QStringLiteral("Deselect all treatment locations")},
                       {actDeleteRecords, QStringLiteral("Delete selected treatment location(s)")}});
    actPrint->SetVisible(false);
}

void TKalmoraTreatmentLocationListModuleForm::SearchAll()
{
    ShowAllRows(QLatin1String(KalmoraServiceNames::Housekeeping), QStringList(), QVariantList());
}

bool TKalmoraTreatmentLocationListModuleForm::SearchByName(const QString &AName)
{
    return SearchWith(edtName, AName);
}

void TKalmoraTreatmentLocationListModuleForm::OpenRecord(int AID)
{
    // The access right is asked for positive IDs, which name existing records; zero or a negative
    // ID goes straight to Launch.
    if (AID > 0 && !Granted(FRecordModuleID, KALMORA_PERMISSION_ACCESS))
        return;
    // Both strings must match the record module: "M_X_D" is its ModuleName and LocationID its
    // property.
    Launch(QStringLiteral("M_X_D"), {QStringLiteral("LocationID")}, {AID});
}

bool TKalmoraTreatmentLocationListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!Module())
        return false;
    // Empty parts are not counted, so "12,15," counts as 2. If the server then answers 1, one
    // location was kept and the message appears.
    const int flagged = int(AIDs.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
    const int deleted =
        VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("DeleteLocation"), {AIDs}));
    // A refusal is told, not passed over.
    if (deleted < flagged)
        KalmoraOfficeMessages::FailedToDelete();
    // True even after a partial refusal; false is returned only when there is no module.
    return true;
}

namespace KalmoraTreatmentLocationListModuleLocal {
// Built during static initialization, so no other code has to refer to it.
const TKalmoraModuleRegistrar<TKalmoraTreatmentLocationListModule> Registrar;
} // namespace KalmoraTreatmentLocationListModuleLocal
