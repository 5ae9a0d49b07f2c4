/*
 * Builds and drives the shared parts of security detail forms: privilege tabs, "view self" check
 * boxes, new record IDs and the way back to a list. A form first adds the tabs, then keeps the
 * returned list and passes it to the functions that register their data, fill their locations and
 * find the tab of a page. No state is held here; everything works on the form, tabs, boxes or
 * modules passed in.
 */
#include "Shell/KalmoraSecurityDetailParts.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Exceptions.h"
#include "FormControls/OrbelCheckBox.h"
#include "Shell/KalmoraDetailModule.h"
#include "Shell/KalmoraSecurityRolePrivileges.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QVBoxLayout>

namespace {
const QString ContextID = QStringLiteral("ContextID");
} // namespace

// The table's order sets both the page order and the order of the returned list, which
// PrivilegeTabOfPage relies on. The pages own the tabs through their layouts, so the list's
// pointers last only as long as the pages.
QList<TKalmoraPrivilegeTab *> AddPrivilegeTabs(TKalmoraDetailModuleForm *AForm, const TKalmoraPrivilegeOwner &AOwner,
                                               const QString &AReportsCaption)
{
    const struct
    {
        TKalmoraPrivilegeCategory Category;
        const char *Page;
        QString Caption;
    } pages[] = {{TKalmoraPrivilegeCategory::Data, "tshData", QStringLiteral("Data")},
                 {TKalmoraPrivilegeCategory::Functions, "tshFunctions", QStringLiteral("Functions")},
                 {TKalmoraPrivilegeCategory::Reports, "tshReports", AReportsCaption},
                 {TKalmoraPrivilegeCategory::Settings, "tshSettings", QStringLiteral("Settings")}};
    QList<TKalmoraPrivilegeTab *> tabs;
    for (const auto &p : pages) {
        TKCustomPage *page = AForm->AddDetailPage(p.Page, p.Caption);
        auto *l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        auto *tab = new TKalmoraPrivilegeTab(AForm, p.Category, AOwner, page);
        l->addWidget(tab);
        tabs << tab;
    }
    return tabs;
}

TKalmoraPrivilegeTab *PrivilegeTabOfPage(const QList<TKalmoraPrivilegeTab *> &ATabs, int APageIndex)
{
    // Page 0 is not a privilege page, so the index is shifted by one: with four tabs, pages 1 to 4
    // give entries 0 to 3, and 0, 5 or -1 give null.
    return APageIndex >= 1 && APageIndex <= ATabs.size() ? ATabs[APageIndex - 1] : nullptr;
}

QString ResetPrivilegeTabs(TKalmoraModuleForm *AForm, const QList<TKalmoraPrivilegeTab *> &ATabs)
{
    for (TKalmoraPrivilegeTab *tab : ATabs)
        AForm->AddDataSource(tab->DataSetName(), tab->dsPrivileges, nullptr);
    // The locations are requested once and shared by all tabs, after every data source is
    // registered. The text is also returned, so the caller need not ask the server again.
    const QString locations =
        VarToStr(AForm->CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Locations")));
    for (TKalmoraPrivilegeTab *tab : ATabs)
        tab->SetLocations(locations);
    return locations;
}

void UnlockPrivilegeLocations(const QList<TKalmoraPrivilegeTab *> &ATabs)
{
    for (TKalmoraPrivilegeTab *tab : ATabs) {
        tab->cbxLocations->SetReadOnly(false);
        tab->cbxLocations->SetButtonEnabled(true);
    }
}

// Each box is tied to its own field of ASource. The boxes are not placed in a layout here; that is
// left to the caller, who gets them in table order.
QList<TKCheckBox *> NewViewSelfBoxes(QWidget *AParent, TKDataSource *ASource)
{
    const struct
    {
        const char *Name;
        const char *Field;
        const char *Caption;
    } boxes[] = {{"chkViewSelfReports", "VIEW_SELF_REPORTS", "View Self Reports"},
                 {"chkViewSelfSchedules", "VIEW_SELF_SCHEDULES", "View Self Schedules"},
                 {"chkViewSelfClients", "VIEW_SELF_CLIENTS", "View Self Clients"},
                 {"chkViewSelfProgressNotes", "VIEW_SELF_PROGRESSNOTES", "View Self ProgressNotes & Documents"},
                 {"chkViewSelfContactLogs", "VIEW_SELF_CONTACTLOGS", "View Self Contact logs"}};
    QList<TKCheckBox *> out;
    for (const auto &b : boxes) {
        auto *check = new TKCheckBox(AParent);
        check->setObjectName(QString::fromLatin1(b.Name));
        check->SetCaption(QString::fromLatin1(b.Caption));
        check->SetDataSource(ASource);
        check->SetFieldName(QString::fromLatin1(b.Field));
        check->setMinimumHeight(20);
        out << check;
    }
    return out;
}

// "S" lets the boxes follow AEditable and keeps their marks, "A" disables them even on an editable
// form, and any other value changes nothing.
void ApplyViewSelfRule(const QList<TKCheckBox *> &ABoxes, const QString &AViewType, bool AEditable, bool AUncheck)
{
    if (AViewType == QLatin1String("S")) {
        for (TKCheckBox *box : ABoxes)
            box->setEnabled(AEditable);
    } else if (AViewType == QLatin1String("A")) {
        for (TKCheckBox *box : ABoxes) {
            // With AUncheck false the boxes are locked but their marks stay as they are.
            if (AUncheck)
                box->SetChecked(false);
            box->setEnabled(false);
        }
    }
}

int AppendSecurityRecordID(TKalmoraModuleForm *AForm, TKDataSource *ASource, const QString &AFailMessage)
{
    const int id = VarToInt(AForm->CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                            {QStringLiteral("SEQ_USER"), 1}));
    // The ID is checked before anything is appended, so a failed request leaves the data set
    // without a half-made record.
    if (id <= 0)
        throw Exception(AFailMessage);
    ASource->Append();
    ASource->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    ASource->Post();
    return id;
}

TKCustomModule *PreviousSecurityList(TKCustomModule *AModule, const QString &AListName)
{
    // Only the module directly before this one counts; a list of that name further back is not
    // found.
    TKCustomModule *previous = AModule ? AModule->NextModule(-1) : nullptr;
    return previous && previous->ClassType() && previous->ClassType()->ModuleName() == AListName ? previous : nullptr;
}

void SetSecurityListContext(TKCustomModule *AList, int AID)
{
    // A missing list, or one without this context, is silently left alone, so callers may pass the
    // result of PreviousSecurityList unchecked.
    if (AList && AList->ContextExists(ContextID))
        AList->SetContexts(ContextID, AID);
}

void ShowSecurityList(TKalmoraDetailModuleForm *AForm, const QString &AListName, int AID)
{
    TKCustomModule *module = AForm->Module();
    if (!module)
        return;
    if (TKCustomModule *list = PreviousSecurityList(module, AListName)) {
        // A refused check leaves the form open and the list's context unchanged.
        if (!AForm->CheckDataIntegrity())
            return;
        // The list gets the ID before the detail module closes, and nothing of the form is used
        // after Close.
        SetSecurityListContext(list, AID);
        module->Close();
        return;
    }
    // Reached only when the wanted list is not the module just before; this form then stays open
    // here and LocateInList takes over.
    AForm->LocateInList(AListName, AID);
}
