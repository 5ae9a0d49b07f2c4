/*
 * Searches the offices by name and opens, adds and deletes them through the contact service. The
 * constructor fills in the settings the inherited list form works from, then adds the columns and
 * the search box, and last gives the inherited actions their own captions and handlers. New and
 * existing offices both end in OpenRecord, which launches the record screen with a LocationID.
 * DeleteRecords compares the number of offices the server deleted with the number asked for, and
 * warns when they differ.
 */
#include "KalmoraLocationListModule.h"

#include "KalmoraClasses.User.h"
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

namespace KalmoraLocationListModuleLocal {
constexpr int OfficeRecord = KalmoraScreens::OfficeDetail;
} // namespace KalmoraLocationListModuleLocal

void KalmoraOfficeMessages::CantAddLocation()
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Office"), QStringLiteral("Can't add new location"),
                                            QStringLiteral("Possible Reason(s):\n\nAllowing mutiple site option is disabled."));
}

void KalmoraOfficeMessages::FailedToDelete()
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Office"),
                                            QStringLiteral("Failed to delete location(s)!"),
                                            QStringLiteral("Possible Reason(s):\n\nThere are clients under the location(s)."));
}

TKalmoraLocationListModule::TKalmoraLocationListModule(QObject *AOwner) : TKalmoraContactListModule(AOwner)
{
    FUnitName = QStringLiteral("location(s)");
}

TKalmoraLocationListModuleForm::TKalmoraLocationListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraContactListModuleForm(AOwner, AParent)
{
    using namespace KalmoraLocationListModuleLocal;
    setObjectName(QStringLiteral("KalmoraLocationListModuleForm"));
    setWindowTitle(QStringLiteral("Location List"));
    FContactType = QStringLiteral("LO");
    FListFunc = QStringLiteral("LOCATION");
    FListName = QStringLiteral("List.Location");
    FRecordModuleID = OfficeRecord;
    FPhoneFields = {QStringLiteral("WORK_PHONE"), QStringLiteral("FAX")};
    FDetailHotKey = QStringLiteral("Location Detail");
    FDeleteQuestion = QStringLiteral("Are you sure you want to delete the location(s)?");
    FZoned = false;

    AddColumn("colCode", "CODE");
    AddPlaceColumns();
    InitColumns(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("LOCATION"));
    // The text is upper-cased before it goes to the server, so "main" and "Main" are both sent as
    // "MAIN".
    edtName = AddSearchEdit("edtName", QStringLiteral("Name"), 1, [this](const QString &AText) {
        return CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("SearchLocationByName"), {AText.toUpper()});
    });

    SetActionCaptions({{actNewRecord, QStringLiteral("New location")},
                       {actSelectCurrent, QStringLiteral("Flag current location")},
                       {actDeselectCurrent, QStringLiteral("Unflag current location")},
                       {actSelectAll, QStringLiteral("Flag all locations")},
                       {actDeselectAll, QStringLiteral("Unflag all locations")},
                       {actPrint, QStringLiteral("Print location listing")},
                       {actDeleteRecords, QStringLiteral("Delete selected location(s)")}});
    actNewRecord->OnExecute = [this](TCustomAction *) { NewLocation(); };
    // Printing needs at least one row and the access right to the office list itself, not to the
    // office record.
    actPrint->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!grdList->IsEmpty() && Granted(KalmoraScreens::Offices, KALMORA_PERMISSION_ACCESS));
    };
    actPrint->OnExecute = [this](TCustomAction *) { PrintListing(QStringLiteral("Offices")); };
}

void TKalmoraLocationListModuleForm::SearchAll()
{
    ShowAllRows(QLatin1String(KalmoraServiceNames::Contact), QStringList(), QVariantList());
}

bool TKalmoraLocationListModuleForm::SearchByName(const QString &AName)
{
    return SearchWith(edtName, AName);
}

void TKalmoraLocationListModuleForm::OpenRecord(int AID)
{
    LaunchGranted(KalmoraLocationListModuleLocal::OfficeRecord, {QStringLiteral("LocationID")}, {AID});
}

void TKalmoraLocationListModuleForm::NewLocation()
{
    // An empty grid skips the check, so a first office can be added whatever the settings say.
    // With rows present, missing global settings count as a single site.
    if (!grdList->IsEmpty() && !(GlobalSettings() && GlobalSettings()->AllowMultipleSites())) {
        KalmoraOfficeMessages::CantAddLocation();
        return;
    }
    // -1 is also what FLocationID starts with in the record module, so the screen opens without a
    // saved office.
    OpenRecord(-1);
}

bool TKalmoraLocationListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!Module() || !KalmoraCustomResources || !KalmoraCustomResources->ShowConfirmation(FDeleteQuestion))
        return false;
    // Empty parts are not counted: "12,,15," gives 2, and an empty text gives 0 and ends here
    // without a server call.
    const int flagged = int(AIDs.split(QLatin1Char(','), Qt::SkipEmptyParts).size());
    if (flagged == 0)
        return false;
    const int deleted = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("DeleteLocation"), {AIDs}));
    // With 3 flagged and 2 deleted the warning appears, yet the result is true because the list
    // has changed. With 0 deleted the warning appears and the result is false.
    if (deleted != flagged)
        KalmoraOfficeMessages::FailedToDelete();
    return deleted > 0;
}

namespace KalmoraLocationListModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraLocationListModule> Registrar;
} // namespace KalmoraLocationListModuleLocal
