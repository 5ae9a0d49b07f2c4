// The lists many report option screens show (provider, division, location,
// zone, payor, client, user and the like): one row each of how the list is
// named, captioned, filled and checked, so a screen only says which it shows.
#include "Kit/KalmoraReportOptionDialog.h"

#include "Billing/KalmoraInvoiceStyle.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QGroupBox>

namespace KalmoraReportOptionDialogLists {

using TKind = TKalmoraReportOptionDialogModuleForm::TOptionList;

// How a list is filled: from "SERVICE_LOOKUP" Func with Args, or by a step of its own.
enum class TFill { Lookup, Provider, Division, Location, ScreenLocation, ClientGroups, PaymentTypes, InvoiceStyles };

using TForm = TKalmoraReportOptionDialogModuleForm;

// Ties a list kind to what NewOptionList, FillOptionList and CheckOptionList look up for it. The
// strings are plain pointers that nobody frees, so they must point to literals.
struct TListRow
{
    TKind Kind;
    // A pointer to member rather than to a combo box: the table is shared by all forms, and
    // NewOptionList applies it to the form at hand.
    TKComboBox *TForm::*Field;
    const char *Name, *Caption;
    TFill Fill;
    // Read for the Lookup fill only, where it must be set; the other fills leave it null.
    const char *Func;
    // Passed on by the Lookup and Division fills. The payor billing kinds are the exception: their
    // argument, the country, is known only at run time.
    QVariantList Args;
    const char *None;    // a first line ahead of the All entry, or nullptr
    const char *All;     // nullptr: the fill brings its own
    const char *Missing; // nullptr: the location's rights check
};

// Built on the first call and kept for the whole run, so the references RowOf hands out stay
// valid. Location and ScreenLocation share cbxLocation; a form that creates both is left with the
// later one in that field.
const QList<TListRow> &Rows()
{
    const auto text = [](const char *AText) { return QVariant(QString::fromLatin1(AText)); };
    static const QList<TListRow> rows = {
        {TKind::Provider, &TForm::cbxProvider, "cbxProvider", "  Provider",
         TFill::Provider, nullptr, {}, nullptr, nullptr, "Provider is missing."},
        {TKind::Division, &TForm::cbxDivision, "cbxDivision", "  Division",
         TFill::Division, nullptr, {text("DIVISION"), -1}, nullptr, "All Divisions", "Division is missing."},
        {TKind::Location, &TForm::cbxLocation, "cbxLocation", "  Location",
         TFill::Location, nullptr, {}, nullptr, nullptr, nullptr},
        {TKind::ScreenLocation, &TForm::cbxLocation, "cbxLocation", "  Location",
         TFill::ScreenLocation, nullptr, {}, nullptr, nullptr, nullptr},
        {TKind::Zone, &TForm::cbxZone, "cbxZone", "  Zone",
         TFill::Lookup, "Description", {text("ZONE")}, nullptr, "All Zones", "Zone is missing."},
        {TKind::Payor, &TForm::cbxPayor, "cbxPayor", "  Payor",
         TFill::Lookup, "Contact", {text("PA")}, nullptr, "All Payors", "Payor is missing."},
        {TKind::Client, &TForm::cbxClient, "cbxClient", "  Client",
         TFill::ClientGroups, nullptr, {}, nullptr, "All Clients", "Client is missing."},
        {TKind::User, &TForm::cbxUser, "cbxUser", "  User",
         TFill::Lookup, "Users", {}, nullptr, "All Users", "User is missing"},
        {TKind::Network, &TForm::cbxNetwork, "cbxNetwork", "  Network",
         TFill::Lookup, "Description", {text("NETWORK"), -1}, nullptr, "All Networks", "Network is missing."},
        {TKind::PayorBillingKind, &TForm::cbxPayorBillingKind, "cbxPayorBillingKind", "  Payor Billing Kind",
         TFill::Lookup, "PayorBillingKind", {}, nullptr, "All Billing Kinds", "Payor billing kind is missing."},
        {TKind::Adjuster, &TForm::cbxAdjuster, "cbxAdjuster", "  Adjuster",
         TFill::Lookup, "Contact", {text("AJ")}, nullptr, "All Adjusters", "Adjuster is missing."},
        {TKind::CollectionStatus, &TForm::cbxCollectionStatus, "cbxCollectionStatus", "  Collection Status",
         TFill::Lookup, "Description", {text("COLLECTION_STATUS"), -1}, "<NO COLLECTION STATUS>=0",
         "All Collection Status", "Collection status is missing."},
        {TKind::CollectionRep, &TForm::cbxCollectionRep, "cbxCollectionRep", "  Collection Representative",
         TFill::Lookup, "Providers", {-1}, nullptr,
         "All Collection Representatives", "Collection representative is missing."},
        {TKind::ContactLogCategory, &TForm::cbxContactLogCategory, "cbxContactLogCategory", "  Contact Log Category",
         TFill::Lookup, "CommentCategory", {}, "<NONE>=0", "All Categories", "Contact log category is missing."},
        {TKind::LedgerAccount, &TForm::cbxLedgerAccount, "cbxLedgerAccount", "  Ledger Account",
         TFill::Lookup, "LedgerAccountList", {}, nullptr, "All Ledger Accounts", "Ledger account must NOT be blank!"},
        {TKind::PaymentMethod, &TForm::cbxPaymentMethod, "cbxPaymentMethod", "  Payment Method",
         TFill::PaymentTypes, nullptr, {}, nullptr, "All Payment Methods", "Payment method is missing."},
        {TKind::FeeType, &TForm::cbxFeeType, "cbxFeeType", "  Fee Type",
         TFill::Lookup, "FeeType", {}, nullptr, "All Fee Types", "Service type is missing."},
        {TKind::InvoiceStyle, &TForm::cbxInvoiceStyle, "cbxInvoiceStyle", "  Invoice Style",
         TFill::InvoiceStyles, nullptr, {}, nullptr, "All Invoice Styles", "Invoice style is missing."},
    };
    return rows;
}

// AKind must have a row, as reaching the end is undefined behaviour. Own has none, so it has to be
// sorted out before the call, and a combo box must have been registered by NewOptionList before
// its kind is looked up.
const TListRow &RowOf(TKind AKind)
{
    for (const TListRow &row : Rows())
        if (row.Kind == AKind)
            return row;
    Q_UNREACHABLE();
}

} // namespace KalmoraReportOptionDialogLists

// Creates the combo box and stores it in the form. A kind from the table takes its object name and
// member from its row; an Own list takes both from the box and is not entered in FOptionLists or
// FOptionListOrder, so the fill and check methods do not cover it and the screen has to do both.
TKComboBox *TKalmoraReportOptionDialogModuleForm::NewOptionList(const TOptionListBox &ABox, QWidget *AParent)
{
    using namespace KalmoraReportOptionDialogLists;
    auto *list = new TKComboBox(AParent);
    const bool own = ABox.Kind == TOptionList::Own;
    list->setObjectName(QLatin1String(own ? ABox.Name : RowOf(ABox.Kind).Name));
    (own ? *ABox.Field : this->*RowOf(ABox.Kind).Field) = list;
    if (ABox.Kind != TOptionList::Own) {
        FOptionLists.insert(list, ABox.Kind);
        // FOptionLists finds a kind by combo box; this second list keeps the order of creation, in
        // which the fill and the check without a list argument run.
        FOptionListOrder << list;
    }
    return list;
}

// Returns the next free row, so a caller can go on below. Two boxes from row 0, the first with an
// Under widget, take rows 0, 1 and 2 and return 3.
int TKalmoraReportOptionDialogModuleForm::AddOptionListRows(QGridLayout *AGrid, int ARow,
                                                            std::initializer_list<TOptionListBox> ABoxes)
{
    for (const TOptionListBox &box : ABoxes) {
        // The grid should already be set on its widget, since parentWidget gives null before that.
        TKComboBox *list = NewOptionList(box, AGrid->parentWidget());
        const char *caption =
            box.Kind == TOptionList::Own ? box.Caption : KalmoraReportOptionDialogLists::RowOf(box.Kind).Caption;
        AGrid->addWidget(KalmoraCaptionFor(list, QLatin1String(caption)), ARow, 0);
        AGrid->addWidget(list, ARow++, 1);
        if (box.Under)
            AGrid->addWidget(box.Under, ARow++, 1);
    }
    return ARow;
}

// The group has no parent yet, so the caller must place it in a layout or widget that takes
// ownership. The grid is built on the group first, which makes the group the parent of the lists.
QGroupBox *TKalmoraReportOptionDialogModuleForm::OptionListGroup(std::initializer_list<TOptionListBox> ABoxes,
                                                                 const QString &ACaption)
{
    auto *group = new QGroupBox(ACaption);
    auto *grid = new QGridLayout(group);
    AddOptionListRows(grid, 0, ABoxes);
    grid->setColumnStretch(1, 1);
    return group;
}

void TKalmoraReportOptionDialogModuleForm::FillOptionLists(std::initializer_list<TKComboBox *> ALists)
{
    for (TKComboBox *list : ALists)
        FillOptionList(list);
}

// Covers the lists registered so far, so it has to follow the NewOptionList calls.
void TKalmoraReportOptionDialogModuleForm::FillOptionLists()
{
    for (TKComboBox *list : FOptionListOrder)
        FillOptionList(list);
}

// Fills by the row's TFill and then adds the fixed entries. The user and the global resources may
// be null; the fills that need their ids send 0 then.
void TKalmoraReportOptionDialogModuleForm::FillOptionList(TKComboBox *AList)
{
    using namespace KalmoraReportOptionDialogLists;
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    const TKalmoraUser *user = LoginUser();
    const TKalmoraGlobalResources *global = GlobalResources();
    const int country = global ? global->CountryID() : 0;
    const TListRow &row = RowOf(FOptionLists.value(AList));
    switch (row.Fill) {
    case TFill::Lookup:
        AList->SetItems(ListLines(lookup, QLatin1String(row.Func),
                                  row.Kind == TOptionList::PayorBillingKind ? QVariantList{country} : row.Args));
        break;
    case TFill::Provider:
        FillProviderList(AList);
        break;
    case TFill::Division:
        FillDivisionList(AList, row.Args, false);
        break;
    // Both location fills send the report's module id; this one adds the user's id, ScreenLocation
    // leaves it out.
    case TFill::Location:
        FillLocationList(AList, {ReportModuleID(), user ? user->ID() : 0});
        break;
    case TFill::ScreenLocation:
        FillLocationList(AList, {ReportModuleID()});
        break;
    case TFill::ClientGroups:
        // Every office's clients and groups, whatever office he signed in
        // at: the server leaves out those of offices where he holds no right.
        AList->SetItems(VarToLines(Caches() ? Caches()->LookupClientGroupNames(QStringLiteral("CG")) : QString()));
        break;
    case TFill::PaymentTypes:
        AList->SetItems(ListLines(lookup, QStringLiteral("PaymentTypes"),
                                  {QString(), user ? user->ID() : 0, user ? user->LoginLocationID() : 0, country}));
        break;
    case TFill::InvoiceStyles:
        AList->SetItems(InvoiceStyleLines());
        break;
    }
    // Fixed entries come after the fill, as they are not part of the lines it brings. Contact Log
    // Category has both: the line <NONE>=0 goes in at position 0, then All Categories is added.
    if (row.None)
        AList->Items()->Insert(0, QLatin1String(row.None));
    if (row.All)
        AddItemAllToOptionList(AList, QLatin1String(row.All), true);
}

// Stops at the first list that fails, so the order of ALists decides which failure comes first.
bool TKalmoraReportOptionDialogModuleForm::CheckOptionLists(std::initializer_list<TKComboBox *> ALists,
                                                            const QString &ALocationMessage)
{
    for (TKComboBox *list : ALists)
        if (!CheckOptionList(list, ALocationMessage))
            return false;
    return true;
}

// The same stop at the first failure, but over the registered lists in creation order.
bool TKalmoraReportOptionDialogModuleForm::CheckOptionLists(const QString &ALocationMessage)
{
    for (TKComboBox *list : FOptionListOrder)
        if (!CheckOptionList(list, ALocationMessage))
            return false;
    return true;
}

// The rows without a Missing text are the two location kinds, which are judged by the rights to
// the locations instead of by a missing value; ALocationMessage is used for them alone.
bool TKalmoraReportOptionDialogModuleForm::CheckOptionList(TKComboBox *AList, const QString &ALocationMessage)
{
    const char *missing = KalmoraReportOptionDialogLists::RowOf(FOptionLists.value(AList)).Missing;
    if (!missing)
        return CheckLocationRights(AList, ALocationMessage);
    // Without the providers (self-reports) the provider list is the user's own.
    if (FOptionLists.value(AList) == TOptionList::Provider && !AList->isEnabled())
        return true;
    return CheckRequired(AList, AList->AsValue(), QLatin1String(missing));
}
