/*
 * Builds the options screens of the contact listings and passes their choices to the reports.
 * Other contacts and physicians share one form that asks for a category and a zone, and differ in
 * the layout record they give its constructor; providers have a form with a zone and a
 * compensation switch. The controls are created in the constructor, their lists are loaded when
 * the view is initialised, and ApplyOptions requires a selection in each list before it writes to
 * the report.
 */
#include "Modules/Listings/Report.UI.ContactListings.h"

#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>

namespace ReportUIContactListingsLocal {

// Never read here: constructing them at program start is their whole use.
const TKalmoraModuleRegistrar<TKalmoraOtherContactListingReportModule> OtherContactListing;
const TKalmoraModuleRegistrar<TKalmoraPhysicianListingReportModule> PhysicianListing;
const TKalmoraModuleRegistrar<TKalmoraProviderListingReportModule> ProviderListing;

using namespace KalmoraReportControls;

// Looks the key up in the report module table, so a window title is changed there and not in the
// forms.
QString Caption(const char *AModule)
{
    return QString::fromLatin1(KalmoraReportModuleRow(QString::fromLatin1(AModule)).OptionsCaption);
}

} // namespace ReportUIContactListingsLocal

// ---------------------------------------------------------------- category and zone

TKalmoraCategoryListingModuleForm::TKalmoraCategoryListingModuleForm(QObject *AOwner, QWidget *AParent,
                                                                     const TLayout &ALayout)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent), FCategoryMissing(QString::fromLatin1(ALayout.CategoryMissing))
{
    using namespace ReportUIContactListingsLocal;
    setWindowTitle(Caption(ALayout.Module));
    // Each row holds the address of the member pointer, which stays unset until ListGroup creates
    // the control. Building the rows first lets the layout choose their order without repeating
    // them.
    const TButtonRow<TKComboBox> category{&cbxCategory, "cbxCategory", ALayout.CategoryCaption};
    const TButtonRow<TKComboBox> zone{&cbxZone, "cbxZone", "  Zone"};
    const QString caption = QStringLiteral("Show Options ");
    // ZoneFirst changes only the order on screen; initialisation and checks reach the boxes
    // through their members and do not depend on it.
    tshGeneral = AddGeneralPage(pgcOptions, {ALayout.ZoneFirst ? ListGroup(caption, {zone, category})
                                                               : ListGroup(caption, {category, zone})});
    actExport->setVisible(true);
}

void TKalmoraCategoryListingModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // The lists are fetched here, not in the constructor, so building the form causes no lookup of
    // its own.
    cbxCategory->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"),
                                    {QStringLiteral("CONTACT_CATEGORY"), -1}));
    cbxZone->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"), {QStringLiteral("ZONE")}));
    // Added after SetItems, which would otherwise replace the entry. The category's entry is shown
    // as "<All Categories>", and the report removes the brackets when it prints.
    AddItemAllToOptionList(cbxCategory, QStringLiteral("All Categories"), true);
    AddItemAllToOptionList(cbxZone, QStringLiteral("All Zones"), true);
}

bool TKalmoraCategoryListingModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // The message was copied from the layout by the constructor, because the layout is a temporary
    // that is gone by now. The category is checked before the zone even where the zone is shown
    // first.
    if (!CheckRequired(cbxCategory, cbxCategory->AsValue(), FCategoryMissing))
        return false;
    if (!CheckRequired(cbxZone, cbxZone->AsValue(), QStringLiteral("Zone is missing.")))
        return false;
    // Asks for the common base of both reports, so this one method serves other contacts and
    // physicians alike.
    if (auto *r = ReportOfClass<TKalmoraCategoryListingReport>(AReport)) {
        // The shown text goes along with the ID because the report prints it. For all categories
        // the ID is -1 and the name still has its brackets, which CategoryDescription expects to
        // cut.
        const TListChoice category = ShownTextChoice(cbxCategory);
        r->CategoryID = category.ID;
        r->CategoryName = category.Name;
        const TListChoice zone = ShownTextChoice(cbxZone);
        r->ZoneID = zone.ID;
        r->ZoneName = zone.Name;
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}

// The layout gives the module key, the category caption, the message for a missing category and
// ZoneFirst; false puts the category above the zone.
TTKalmoraOtherContactListingReportModuleForm::TTKalmoraOtherContactListingReportModuleForm(QObject *AOwner,
                                                                                           QWidget *AParent)
    : TKalmoraCategoryListingModuleForm(AOwner, AParent,
                                        {"OtherContactlisting", "  Contact Category", "Contact category is missing.", false})
{
}

// Must be a class derived from TKalmoraCategoryListingReport, or the shared ApplyOptions would
// pass it by without setting category and zone.
TKalmoraReportClass TTKalmoraOtherContactListingReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraOtherContactListingReport>;
}

// True puts the zone above the category, the reverse of the other contacts screen.
TTKalmoraPhysicianListingReportModuleForm::TTKalmoraPhysicianListingReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCategoryListingModuleForm(AOwner, AParent,
                                        {"PhysicianListing", " Category", "Physician category is missing.", true})
{
}

TKalmoraReportClass TTKalmoraPhysicianListingReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPhysicianListingReport>;
}

// ---------------------------------------------------------------- providers

TTKalmoraProviderListingReportModuleForm::TTKalmoraProviderListingReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIContactListingsLocal;
    setWindowTitle(Caption("ProviderListing"));
    // The check box pointer is set by this call, so setChecked further down must stay after it.
    QGroupBox *details = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "), {{&chkShowCompensationInfo, "chkShowCompensationInfo", " Show compensation information"}});
    tshGeneral = AddGeneralPage(pgcOptions, {details, ListGroup(QStringLiteral("Show Options "),
                                                                {{&cbxZone, "cbxZone", "  Zone"}})});
    // Compensation is left out unless the user asks for it, in line with the report's own default.
    chkShowCompensationInfo->setChecked(false);
    actExport->setVisible(true);
}

TKalmoraReportClass TTKalmoraProviderListingReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraProviderListingReport>;
}

void TTKalmoraProviderListingReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Loads the zones before the "All Zones" entry is added, as in the category form.
    cbxZone->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"), {QStringLiteral("ZONE")}));
    AddItemAllToOptionList(cbxZone, QStringLiteral("All Zones"), true);
}

bool TTKalmoraProviderListingReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckRequired(cbxZone, cbxZone->AsValue(), QStringLiteral("Zone is missing.")))
        return false;
    if (auto *r = ReportOfClass<TKalmoraProviderListingReport>(AReport)) {
        // Affects the printed listing only: the report sends the switch as off when it exports.
        r->ShowCompensationInfo = chkShowCompensationInfo->isChecked();
        const TListChoice zone = ShownTextChoice(cbxZone);
        r->ZoneID = zone.ID;
        r->ZoneName = zone.Name;
    }
    // Reached also when the report is of another class, so the common options are applied in
    // either case.
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
