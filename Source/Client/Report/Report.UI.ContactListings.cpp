/*
 * Builds the options screen of the other contact listing report, which asks for a contact category
 * and a zone, and hands both choices to the report. The constructor makes the two lists,
 * KCustomModuleFormViewInitialize fills them for the module, and ApplyOptions checks them and
 * copies the ID and name of each choice into the report. The list pointers are null until the
 * constructor has built the general page, so nothing may touch them earlier.
 */
#include "Report.UI.ContactListings.h"

#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QAction>

namespace ReportUIContactListingsLocal {

const TKalmoraModuleRegistrar<TKalmoraOtherContactListingReportModule> OtherContactListing;

using namespace KalmoraReportControls;

} // namespace ReportUIContactListingsLocal

TTKalmoraOtherContactListingReportModuleForm::TTKalmoraOtherContactListingReportModuleForm(QObject *AOwner,
                                                                                           QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIContactListingsLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"OtherContactlisting").OptionsCaption));
    tshGeneral = AddGeneralPage(pgcOptions, {ListGroup(QStringLiteral("Show Options "),
                                                       {{&cbxCategory, "cbxCategory", "  Contact Category"},
                                                        {&cbxZone, "cbxZone", "  Zone"}})});
    actExport->setVisible(true);
}

TKalmoraReportClass TTKalmoraOtherContactListingReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraOtherContactListingReport>;
}

void TTKalmoraOtherContactListingReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    cbxCategory->SetItems(ListLines(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Description"),
                                    {QStringLiteral("CONTACT_CATEGORY"), -1}));
    cbxZone->SetItems(ListLines(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Description"), {QStringLiteral("ZONE")}));
    // The catch-all entries go in after SetItems has loaded the looked-up lines, because setting
    // the items again would replace the list and lose them.
    AddItemAllToOptionList(cbxCategory, QStringLiteral("All Categories"), true);
    AddItemAllToOptionList(cbxZone, QStringLiteral("All Zones"), true);
}

bool TTKalmoraOtherContactListingReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // Both checks come before the report is touched, so a missing choice leaves its category and
    // zone as they were. A missing category ends the method before the zone is looked at.
    if (!CheckRequired(cbxCategory, cbxCategory->AsValue(), QStringLiteral("Contact category is missing.")))
        return false;
    if (!CheckRequired(cbxZone, cbxZone->AsValue(), QStringLiteral("Zone is missing.")))
        return false;
    // A report of another class skips the copy but still goes on to the base ApplyOptions.
    if (auto *r = ReportOfClass<TKalmoraCustomOtherContactListingReport>(AReport)) {
        const TListChoice category = ShownTextChoice(cbxCategory);
        r->CategoryID = category.ID;
        r->CategoryName = category.Name;
        const TListChoice zone = ShownTextChoice(cbxZone);
        r->ZoneID = zone.ID;
        r->ZoneName = zone.Name;
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
