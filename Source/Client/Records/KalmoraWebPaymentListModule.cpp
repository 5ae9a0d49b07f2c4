/*
 * Shows portal payments in a grid for one location or for all, pending or completed, and applies
 * the flagged pending ones through server calls. The module's context holds the chosen LocationID
 * and Option, and LoadList reads both from there, so a new choice has to be stored before the list
 * is loaded. Applying works from the flagged IDs, then drops the flags and reloads the list if the
 * server accepted at least one payment.
 */
#include "Records/KalmoraWebPaymentListModule.h"
#include "FieldFormat.h"

#include "Colors.h"
#include "DB.h"
#include "Exceptions.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "LocaleFormat.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace KalmoraWebPaymentListModuleLocal {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString ListFunc = QStringLiteral("WEB_PAYMENT");
constexpr int ApplyRight = KalmoraActionRights::ApplyWebPayments;

} // namespace KalmoraWebPaymentListModuleLocal

TKalmoraWebPaymentModule::TKalmoraWebPaymentModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("payment(s)");
}

// The numbers after the equals signs are the option values tested further down: 0 for pending
// payments, 1 for completed ones.
TKalmoraWebPaymentListModuleForm::TKalmoraWebPaymentListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraWebListModuleForm({QStringLiteral("Pending Payments=0"), QStringLiteral("Completed Payments=1")}, AOwner,
                                AParent)
{
    namespace L = KalmoraWebPaymentListModuleLocal;
    setObjectName(QStringLiteral("KalmoraWebPaymentListModuleForm"));
    setWindowTitle(QStringLiteral("Kalmora Online Payments"));
    // QComboBox emits activated only when the user picks an entry, so setting the index from code
    // does not start a reload through this connection.
    connect(cbxLocations, &QComboBox::activated, this, [this](int) { cbxLocationsChange(); });

    colClientName = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colClientName", "DISPLAY_NAME", "Client Name");
    colCreateStamp = KalmoraAddListColumn<TKDBDateColumn>(grdList, "colCreateStamp", "CREATE_STAMP", "Payment Date/Time");
    colCreateStamp->DisplayFormat = FieldFormat::WithSettingsClock(StampFormat());
    colApprovedAmount = KalmoraAddListColumn<TKDBNumberColumn>(grdList, "colApprovedAmount", "APPROVED_AMOUNT", "Approved Amount");
    colApprovedAmount->Precision = 2;
    colApprovedAmount->FormatMask = LocaleFormat::MoneyMask();
    colSaleID = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colSaleID", "SALE_ID", "Sale ID");
    colApprovalCode = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colApprovalCode", "APPROVAL_CODE", "Approval Code");
    colPostStamp = KalmoraAddListColumn<TKDBDateColumn>(grdList, "colPostStamp", "POST_STAMP", "Post Time");
    colPostStamp->DisplayFormat = FieldFormat::WithSettingsClock(StampFormat());
    colUserName = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colUserName", "USER_NAME", "User");
    colLocation = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colLocation", "LOCATION", "Location");

    actNewRecord->SetVisible(false);
    actDeleteRecords->SetVisible(false);
    actPrint->SetVisible(false);
    actSelectCurrent->SetCaption(QStringLiteral("Select current payment"));
    actDeselectCurrent->SetCaption(QStringLiteral("Deselect current payment"));
    actSelectAll->SetCaption(QStringLiteral("Select all payments"));
    actDeselectAll->SetCaption(QStringLiteral("Deselect all payments"));
    actApplyPayments = actPublics->Add(QStringLiteral("actApplyPayments"), QStringLiteral("Apply selected payment(s)"));
    actApplyPayments->OnExecute = [this](TCustomAction *A) { actApplyPaymentsExecute(A); };
    actApplyPayments->OnUpdate = [this](TCustomAction *A) { actApplyPaymentsUpdate(A); };
}

TKalmoraWebPaymentListModuleForm::~TKalmoraWebPaymentListModuleForm() = default;

void TKalmoraWebPaymentListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraWebListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    InitColumns(KalmoraWebPaymentListModuleLocal::Operation, KalmoraWebPaymentListModuleLocal::ListFunc);
    BeginUpdate();
    {
        // The block ends before EndUpdate, so the box's signals are back on by the time the first
        // load runs. Without it, clear, addItem and setCurrentIndex would each announce index
        // changes from a half-filled box.
        const QSignalBlocker block(cbxLocations);
        cbxLocations->clear();
        // The data value 0 stands for all locations. Being added first, this entry also guarantees
        // that index 0 exists for the fallback below.
        cbxLocations->addItem(QStringLiteral("<All Locations>"), 0);
        for (const QString &line : UserLocations(TKalmoraWebPaymentModule::ID())) {
            QString name, value;
            ParseOption(line, name, value);
            cbxLocations->addItem(name, value.toInt());
        }
        // findData returns -1 for an ID that is not among the user's locations, and the box then
        // shows its first entry.
        const int at = cbxLocations->findData(Context("LocationID"));
        cbxLocations->setCurrentIndex(at < 0 ? 0 : at);
    }
    EndUpdate();
    LoadList();
}

void TKalmoraWebPaymentListModuleForm::LoadList()
{
    const int location = Context("LocationID");
    const int option = Context("Option");
    // The location is worth a column only when rows of several offices can be mixed; with one
    // office chosen it would be the same in each row.
    colLocation->SetVisible(location <= 0);
    TDataSet *rows = OpenQuery(KalmoraWebPaymentListModuleLocal::Operation, KalmoraWebPaymentListModuleLocal::ListFunc,
                               {QStringLiteral("Option"), QStringLiteral("LocationID")}, {option, location});
    // The grid lets go of its present data set before OpenList receives the new one. When the
    // query returned nothing, the grid is not detached here.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QStringLiteral("List.WebPayment"), rows, true);
    // Post time and user belong to payments already applied, so both columns are hidden for option
    // 0.
    colPostStamp->SetVisible(option != 0);
    colUserName->SetVisible(option != 0);
}

void TKalmoraWebPaymentListModuleForm::cbxLocationsChange()
{
    // Leaves during a BeginUpdate/EndUpdate stretch, and when no entry is current, since there
    // would be no location ID to read.
    if (IsUpdating() || cbxLocations->currentIndex() < 0)
        return;
    // Must come before LoadList, which takes the location from the context and not from the box.
    SetContext("LocationID", cbxLocations->currentData().toInt());
    LoadList();
}

// Enables the action only with at least one flagged row, in the pending list, and with the apply
// right at the location shown in the box. That location is 0 for all offices or when no entry is
// current.
void TKalmoraWebPaymentListModuleForm::actApplyPaymentsUpdate(TCustomAction *Sender)
{
    const int location = cbxLocations->currentIndex() >= 0 ? cbxLocations->currentData().toInt() : 0;
    Sender->SetEnabled(Selections()->Count() > 0 && Context("Option") == 0
                       && Granted(KalmoraWebPaymentListModuleLocal::ApplyRight, KALMORA_PERMISSION_ACCESS, location));
}

void TKalmoraWebPaymentListModuleForm::actApplyPaymentsExecute(TCustomAction *)
{
    // Repeats the selection and option tests of the update handler, so a call that arrives while
    // the action should be disabled sends nothing to the server.
    if (Selections()->Count() == 0 || Context("Option") != 0 || !KalmoraCustomResources)
        return;
    TKalmoraCustomResources *res = KalmoraCustomResources;
    // The loop runs over its own list of IDs, taken before the first server call, so later changes
    // to the selection do not disturb it.
    const QStringList ids = Selections()->ToQStringList();
    int applied = 0;
    res->BeginWait(QStringLiteral("Please wait while applying pending payment(s)..."));
    try {
        for (const QString &id : ids) {
            // Each payment is its own call, so those applied earlier stay counted when a later one
            // fails. An answer above 0 counts as applied, -1 ends the run, and others are passed
            // over. With five flagged and answers 1, 0, 1, -1, applied ends at 2 and the fifth ID
            // is not sent.
            const int answer = VarToInt(CallFunc(KalmoraWebPaymentListModuleLocal::Operation,
                                                 QStringLiteral("ApplyWebPendingPayment"), {id}));
            if (answer == -1) {
                res->EndWait();
                res->ShowMessage(mtError, QStringLiteral("Web payments"),
                                 QStringLiteral("Client Portal Payment Method is missing."), QString());
                break;
            }
            if (answer > 0)
                ++applied;
        }
    } catch (...) {
        // An exception can come after some payments went through. The wait notice is closed, the
        // flags are dropped and the list is reloaded if needed before the same exception is passed
        // on to the caller.
        res->EndWait();
        ClearSelections();
        if (applied > 0)
            LoadList();
        throw;
    }
    res->EndWait();
    // Flags go even for payments that were refused or not reached, so a second attempt needs them
    // flagged again.
    ClearSelections();
    if (applied > 0)
        LoadList();
}

namespace KalmoraWebPaymentListModuleLocal {
// Nothing here uses this object by name; it exists for what its constructor does at program start.
const TKalmoraModuleRegistrar<TKalmoraWebPaymentModule> Registrar;
} // namespace KalmoraWebPaymentListModuleLocal
