/*
 * Builds the options screens of the set-up listings and passes what the user picks to the report.
 * Each constructor creates the controls, the view initialisation fills or preselects the lists,
 * and ApplyOptions checks the choices before copying them into the report. The body parts,
 * functionality levels, goals and injuries screens only pass a module key to their shared
 * template. The key must be the one the matching module class is declared with, since the window
 * caption is looked up by it.
 */
#include "Modules/Listings/Report.UI.CodeListings.h"

#include "Kalmora.Resources.Core.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Listings/Report.CodeListings.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>

namespace ReportUICodeListingsLocal {

// These objects are read nowhere here; they exist for what their constructors do at program start,
// one for each module.
const TKalmoraModuleRegistrar<TKalmoraBodyPartsReportModule> BodyParts;
const TKalmoraModuleRegistrar<TKalmoraDiagnosticCodesReportModule> DiagnosticCodes;
const TKalmoraModuleRegistrar<TKalmoraFunctionalityLevelsReportModule> FunctionalityLevels;
const TKalmoraModuleRegistrar<TKalmoraGoalsReportModule> Goals;
const TKalmoraModuleRegistrar<TKalmoraInjuriesReportModule> Injuries;
const TKalmoraModuleRegistrar<TKalmoraPayorListingReportModule> PayorListing;

using namespace KalmoraReportControls;

} // namespace ReportUICodeListingsLocal

TTKalmoraBodyPartsReportModuleForm::TTKalmoraBodyPartsReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPlainListingReportModuleForm(AOwner, AParent, "BodyParts")
{
}

TKalmoraFunctionalityLevelsReportModuleForm::TKalmoraFunctionalityLevelsReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPlainListingReportModuleForm(AOwner, AParent, "FunctionalityLevels")
{
}

// The key is "GoalListing", unlike the class name, and is the same string
// TKalmoraGoalsReportModule carries.
TKalmoraGoalsReportModuleForm::TKalmoraGoalsReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPlainListingReportModuleForm(AOwner, AParent, "GoalListing")
{
}

TKalmoraInjuriesReportModuleForm::TKalmoraInjuriesReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPlainListingReportModuleForm(AOwner, AParent, "Injuries")
{
}

// ---------------------------------------------------------------- diagnostic codes

TKalmoraDiagnosticCodesReportModuleForm::TKalmoraDiagnosticCodesReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUICodeListingsLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"DiagnosticCodes").OptionsCaption));
    // The group receives the address of cbxCodeType and sets the pointer while building the page,
    // so the combo box can be used only after this statement.
    tshGeneral = AddGeneralPage(pgcOptions, {ListGroup(QStringLiteral("Show Options "),
                                                       {{&cbxCodeType, "cbxCodeType", "  Code Type"}})});
    // Each entry holds the shown text, an equals sign and the code. They are strings, so "09"
    // keeps its leading zero.
    cbxCodeType->SetItems({QStringLiteral("<All Types>=99"), QStringLiteral("ICD9=09"), QStringLiteral("ICD10=10")});
    actExport->setVisible(false);
}

// Must name the class that ApplyOptions asks ReportOfClass for; with another one the options would
// not reach the report.
TKalmoraReportClass TKalmoraDiagnosticCodesReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraDiagnosticCodesReport>;
}

void TKalmoraDiagnosticCodesReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Selects "<All Types>", the first entry, so the required check passes unless the user changes
    // the selection. It follows the base call so that this choice is the one left standing.
    cbxCodeType->SetItemIndex(0);
}

// Returning false leaves the report untouched, because the check comes before the first
// assignment.
bool TKalmoraDiagnosticCodesReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckRequired(cbxCodeType, cbxCodeType->AsValue(), QStringLiteral("Diagnostic code type is missing.")))
        return false;
    // A report of another class gives null here: its fields are skipped, but the base options are
    // still applied.
    if (auto *r = ReportOfClass<TKalmoraDiagnosticCodesReport>(AReport)) {
        // The country comes from the resources, not from the screen, and is 0 when there are none.
        r->CountryID = Resources() ? Resources()->CountryID() : 0;
        r->CodeType = cbxCodeType->AsValue();
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}

// ---------------------------------------------------------------- payors

TTKalmoraPayorListingReportModuleForm::TTKalmoraPayorListingReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUICodeListingsLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"PayorListing").OptionsCaption));
    // Sets chkShowAdjuster through its address, as the list group below does for cbxZone;
    // ApplyOptions relies on both.
    QGroupBox *details = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "), {{&chkShowAdjuster, "chkShowAdjuster", " Show adjuster information"}});
    tshGeneral = AddGeneralPage(pgcOptions, {details, ListGroup(QStringLiteral("Show Options "),
                                                                {{&cbxZone, "cbxZone", "  Zone"}})});
    actExport->setVisible(true);
}

TKalmoraReportClass TTKalmoraPayorListingReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraPayorListingReport>;
}

void TTKalmoraPayorListingReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // The list is loaded first and the "All Zones" entry added afterwards, since setting the items
    // puts a new list in place.
    cbxZone->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"), {QStringLiteral("ZONE")}));
    AddItemAllToOptionList(cbxZone, QStringLiteral("All Zones"), true);
}

bool TTKalmoraPayorListingReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    // The zone is required even for a listing of all zones: "All Zones" is an entry to be chosen,
    // not an empty box.
    if (!CheckRequired(cbxZone, cbxZone->AsValue(), QStringLiteral("Zone is missing.")))
        return false;
    if (auto *r = ReportOfClass<TKalmoraPayorListingReport>(AReport)) {
        r->ShowAdjuster = chkShowAdjuster->isChecked();
        // ID and name are taken from one choice, so the zone that filters the query and the zone
        // named on the report agree.
        const TListChoice zone = ShownTextChoice(cbxZone);
        r->ZoneID = zone.ID;
        r->ZoneName = zone.Name;
    }
    // The base options come last and give the final result, so true here still depends on them.
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
