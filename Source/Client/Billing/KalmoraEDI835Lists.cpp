/*
 * Provides two list screens for EDI835 data: payors, which are shown read-only and can be matched
 * to payor contacts, and claim codes, which are edited in the grid. Each form sets up its columns,
 * actions and grid handlers in the constructor and loads its rows later, in
 * KCustomModuleFormViewInitialize, through a query on the Housekeeping service. Matching goes out
 * as a server action with the current row's data. Claim code edits are marked as changed under the
 * list's name, and deletions go to the server as an archive call.
 */
#include "Billing/KalmoraEDI835Lists.h"

#include "Billing/KalmoraEDI835SelectPayorDialog.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "DB.h"
#include "Editors/OrbelEdit.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Kalmora.Resources.Core.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QPushButton>

namespace KalmoraEDI835ListsLocal {

const TKalmoraModuleRegistrar<TKalmoraEDI835PayorListModule> PayorRegistrar;
const TKalmoraModuleRegistrar<TKalmoraEDI835ClaimCodeListModule> ClaimCodeRegistrar;

const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString PayorFunc = QStringLiteral("EDI835_PAYOR");
const QString PayorListName = QStringLiteral("List.EDI835Payors");
const QString ClaimCodeFunc = QStringLiteral("EDI835_CLAIMCODE");
// Used both to open the list and to mark it changed, so the two calls must keep sharing this one
// name.
const QString ClaimCodeListName = QStringLiteral("EDI835.ClaimCodes");

// The list base's own record actions a list does not offer: hidden, and
// kept off when the base's update would offer them again (a key reaches an
// enabled action though it is hidden).
void HideActions(std::initializer_list<TCustomAction *> AActions)
{
    for (TCustomAction *a : AActions) {
        a->SetVisible(false);
        a->SetEnabled(false);
        // Setting OnUpdate replaces a handler the action already had, so an action listed here can
        // no longer be enabled by its own update.
        a->OnUpdate = [](TCustomAction *A) { A->SetEnabled(false); };
    }
}

} // namespace KalmoraEDI835ListsLocal

// ---------------------------------------------------------------- ERA payors

TKalmoraEDI835PayorListModule::TKalmoraEDI835PayorListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("payor(s)");
}

TKalmoraEDI835PayorListModuleForm::TKalmoraEDI835PayorListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraEDI835PayorListModuleForm"));
    setWindowTitle(QStringLiteral("Kalmora EDI835 Payor"));
    // Each pair holds the address of a column member, so the loop fills colName, colStreet and
    // colCity themselves. The order of the pairs is the order in which the columns are added.
    // Editing is taken away and sorting allowed.
    for (auto [column, field] : {std::pair{&colName, "PAYOR_NAME"}, std::pair{&colStreet, "STREET"}, std::pair{&colCity, "CITY"}}) {
        *column = grdList->AddColumn<TKDBTextColumn>();
        (*column)->SetFieldName(QString::fromLatin1(field));
        (*column)->SetOptions((*column)->Options() - kcoCanEdit + kcoCanSort);
    }
    colName->SetOptions(colName->Options() + kcoAutoSize);
    FColumnsSortOnClick = true;
    KalmoraEDI835ListsLocal::HideActions({actNewRecord, actDeleteRecords, actSep1, actSelectCurrent, actDeselectCurrent,
                                                actSelectAll, actDeselectAll, actSep2, actPrint});
    colFlags->SetVisible(false);
    // Hiding the New action does not stop the grid from starting a row by itself; refusing here
    // does.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    actMatchPayors = actPublics->Add(QLatin1String(KalmoraScreenActions::EDI835MatchPayors.Action),
                                     QStringLiteral("Matching payors"));
    actMatchPayors->SetHint(QStringLiteral("Matching payors"));
    // The update handler decides when the action can be used, the execute handler does the
    // matching.
    actMatchPayors->OnUpdate = [this](TCustomAction *) { actMatchPayorsUpdate(); };
    actMatchPayors->OnExecute = [this](TCustomAction *) { actMatchPayorsExecute(); };
}

// The base form is initialized first, then the columns are set up, and the list is opened last.
void TKalmoraEDI835PayorListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    namespace L = KalmoraEDI835ListsLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    InitColumns(L::Housekeeping, L::PayorFunc);
    OpenList(L::PayorListName, CreateQuery(L::Housekeeping, L::PayorFunc, {}, {}), true);
}

void TKalmoraEDI835PayorListModuleForm::actMatchPayorsUpdate()
{
    // The empty test comes first, so Offers is not asked while there is no payor to match.
    actMatchPayors->SetEnabled(!grdList->IsEmpty() && Offers(KalmoraScreenActions::EDI835MatchPayors));
}

// Links the current ERA payor to the payor contacts the user checks; the
// contacts linked already show checked.
void TKalmoraEDI835PayorListModuleForm::actMatchPayorsExecute()
{
    const int row = grdList->CurrentRow();
    const int era = VarToInt(grdList->FieldByName(QStringLiteral("ID"), row));
    // Without a positive ID there is no payor to link, so it stops before any server call.
    if (era <= 0)
        return;
    // The list goes into the dialog as the contacts already linked and is read afterwards as the
    // ones the user left checked.
    QStringList payors = VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("EraGroup"), {era}));
    TKalmoraEDI835SelectPayorDialogForm dialog;
    dialog.btnIgnore->setText(QStringLiteral("Cancel"));
    const QString name = VarToStr(grdList->FieldByName(QStringLiteral("PAYOR_NAME"), row));
    const QString street = VarToStr(grdList->FieldByName(QStringLiteral("STREET"), row));
    const QString city = VarToStr(grdList->FieldByName(QStringLiteral("CITY"), row));
    // Confirming with nothing checked is treated like Cancel: no action is sent and the existing
    // links are not touched from here.
    if (!dialog.Execute(name, street, city, payors) || payors.isEmpty())
        return;
    // The name is sent in upper case, street and city as the grid holds them. The contacts travel
    // as one string, so "12" and "15" become "12,15". Without a logged-in user the user ID is -1.
    CallAction(
        KalmoraScreenActions::EDI835MatchPayors, QLatin1String(KalmoraServiceNames::Operation),
        QLatin1String(KalmoraFunctionNames::CreateEDI835Payor),
        {era, name.toUpper(), street, city, payors.join(QLatin1Char(',')), LoginUser() ? LoginUser()->ID() : -1});
}

// ---------------------------------------------------------------- claim codes

TKalmoraEDI835ClaimCodeListModule::TKalmoraEDI835ClaimCodeListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("code(s)");
}

// Unlike the payor list, this one keeps the New and Delete actions and lets the user edit its
// three columns. The choices for colPaymentTypes are not set here, since they need a server lookup
// made when the view is initialized.
TKalmoraEDI835ClaimCodeListModuleForm::TKalmoraEDI835ClaimCodeListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    namespace L = KalmoraEDI835ListsLocal;
    setObjectName(QStringLiteral("KalmoraEDI835ClaimCodeListModuleForm"));
    setWindowTitle(QStringLiteral("EDI835 Claim Code Listing"));
    colClaimCode = grdList->AddColumn<TKDBComboBoxColumn>();
    colClaimCode->SetFieldName(QStringLiteral("CLAIM_CODE"));
    // Both %1 markers take the same code, giving entries such as "CO=CO", where the text shown and
    // the value stored are equal.
    for (const char *code : {"CO", "CR", "OA", "PI", "PR"})
        colClaimCode->Items << QStringLiteral("%1=%1").arg(QLatin1String(code));
    colClaimCode->SetCharCase(TEditCharCase::ecUpperCase);
    colReasonCode = grdList->AddColumn<TKDBTextColumn>();
    colReasonCode->SetFieldName(QStringLiteral("REASON_CODE"));
    colReasonCode->SetCharCase(TEditCharCase::ecUpperCase);
    colPaymentTypes = grdList->AddColumn<TKDBComboBoxColumn>();
    colPaymentTypes->SetFieldName(QStringLiteral("PAYMENTMETHOD_ID"));
    colPaymentTypes->Style = TKDBComboStyle::kbsDropdownList;
    colPaymentTypes->SetOptions(colPaymentTypes->Options() + kcoAutoSize);
    // The list type is spelled out because the columns are of different classes and a plain brace
    // list could not deduce a common one.
    for (TKDBCustomColumn *c : std::initializer_list<TKDBCustomColumn *>{colClaimCode, colReasonCode, colPaymentTypes})
        c->SetOptions(c->Options() + kcoCanEdit);
    L::HideActions({actSelectCurrent, actDeselectCurrent, actSelectAll, actDeselectAll, actSep2, actPrint});
    // Fills fields of a new row. The ID is drawn from a server sequence, so the row has its key
    // from the start; the payment type begins at -1, the "<Do not pay>" entry. Other fields are
    // left alone.
    grdList->OnDefaultValue = [this](QObject *, const QString &AField, QString &AValue) {
        if (AField == QLatin1String("ID"))
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_EDI835_CLAIMCODE"), 1}));
        else if (AField == QLatin1String("PAYMENTMETHOD_ID"))
            AValue = QStringLiteral("-1");
    };
    grdList->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &) {
        // Columns after the flags and the status are the code's own.
        if (ACol > 1)
            MarkChanged(KalmoraEDI835ListsLocal::ClaimCodeListName);
    };
    // Sends the Delete key through the same action as the menu or button, then sets Key to 0 so
    // that the grid does not handle the key again.
    grdList->OnKeyDown = [this](QObject *, int &Key, TKShiftState) {
        if (Key == Qt::Key_Delete) {
            actDeleteRecords->Execute();
            Key = 0;
        }
    };
}

void TKalmoraEDI835ClaimCodeListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    namespace L = KalmoraEDI835ListsLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    InitColumns(L::Housekeeping, L::ClaimCodeFunc);
    // Entries have the form text=value. The two fixed choices, -1 and -2, enclose the payment
    // types from the lookup, and -1 must stay in step with the default given to new rows. The
    // items are set before the list opens, so the stored IDs have their texts when rows appear.
    colPaymentTypes->Items = QStringList{QStringLiteral("<") + QStringLiteral("Do not pay") + QStringLiteral(">=-1")} +
                             VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("PaymentTypes"),
                                                 {QString(), -1, -1, KalmoraPracticeCountry()})) +
                             QStringList{QStringLiteral("<") + QStringLiteral("Transfer to next payor") + QStringLiteral(">=-2")};
    OpenList(L::ClaimCodeListName, CreateQuery(L::Housekeeping, L::ClaimCodeFunc, {}, {}), true);
}

// Moves the focus to the grid so that typing and the Delete key reach it at once; a hidden or
// disabled grid is left alone.
void TKalmoraEDI835ClaimCodeListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    if (grdList->isVisible() && grdList->isEnabled())
        grdList->setFocus();
}

// Archives the records on the server, passing the IDs on exactly as received. The result tells
// whether the form has a module, not how many records were archived.
bool TKalmoraEDI835ClaimCodeListModuleForm::DeleteRecords(const QString &AIDs)
{
    CallFunc(KalmoraEDI835ListsLocal::Housekeeping, QStringLiteral("ArchiveRecord"),
             {QStringLiteral("TBL_EDI835_CLAIMCODES"), AIDs});
    return Module() != nullptr;
}
