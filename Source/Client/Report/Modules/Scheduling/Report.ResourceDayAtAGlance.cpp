/*
 * Turns the day, resource, location and switches set on the report into report variables, one
 * server query and saved option nodes. Three tables of member pointers carry the switches, so
 * WriteOptions and PrepareDatasets loop over them instead of naming the fields one by one.
 * ModuleName and TemplateFlags are virtual: a derived report supplies another module row, and with
 * it another ID and report name, or another list of template switches, and reuses the rest.
 * PrepareDatasets needs the options filled beforehand and stops at once when the report has no
 * Resources.
 */
#include "Modules/Scheduling/Report.ResourceDayAtAGlance.h"

#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/Report.LocationText.h"
#include "Kit/Report.Modules.h"
#include "Modules/Scheduling/Report.OfficeDayAtAGlance.h"
#include "Catalogue/KalmoraServiceNames.h"

namespace ReportResourceDayAtAGlanceLocal {

using TReport = TKalmoraCustomResourceDayAtAGlanceReport;

// The node strings are what WriteOptions writes, so a renamed one no longer matches options stored
// under the old name. They do not all follow the fields: IncludeReferringPhysician is saved as
// "includereferringdoctor". A new switch needs a row here, and one in each table below that should
// pass it on.
const TReport::TFlag SavedFlags[] = {
    {"suppressincidentinfo", &TReport::SuppressIncidentInfo, "chkSuppressIncidentInfo"},
    {"includebalance", &TReport::IncludeBalances, "chkIncludeBalances"},
    {"showclientaddress", &TReport::ShowClientAddress, "chkShowClientAddress"},
    {"includereferringdoctor", &TReport::IncludeReferringPhysician, "chkIncludeReferringPhysician"},
    {"showdivisioninfo", &TReport::ShowDivisionInfo, "chkShowDivisionInfo"},
    {"showdiagnosisinfo", &TReport::ShowDiagnosisInfo, "chkShowDiagnosisInfo"},
    {"suppressphoneno", &TReport::SuppressPhoneNumber, "chkSuppressPhoneNumber"},
    {"includingfundinglimits", &TReport::IncludeFundingLimits, "chkIncludeFundingLimits"},
    {"showclientnotes", &TReport::ShowClientNotes, "chkShowClientNotes"},
    {"showcolorscheme", &TReport::ShowColorScheme, "chkShowColorScheme"},
    {"showfeecode", &TReport::ShowFeeCode, "chkShowFeeCode"},
    {"includefutureappts", &TReport::IncludeFutureAppts, "chkIncludeFutureAppts"},
    {"showoverdueeval", &TReport::ShowOverdueEval, "chkShowOverdueEval"},
    {"includebirthdate", &TReport::IncludeBirthdate, "chkIncludeBirthdate"},
    {"includeemails", &TReport::IncludeEmails, "chkIncludeEmails"},
};

// The query's switches in the order the server function takes them.
const std::pair<const char *, bool TReport::*> QueryFlags[] = {
    {"SuppressIncidentInformation", &TReport::SuppressIncidentInfo},
    {"IncludeBalances", &TReport::IncludeBalances},
    {"IncludeFundingLimits", &TReport::IncludeFundingLimits},
    {"SuppressPhoneNO", &TReport::SuppressPhoneNumber},
    {"IncludeEmails", &TReport::IncludeEmails},
    {"ShowDivisionInfo", &TReport::ShowDivisionInfo},
    {"ShowClientNotes", &TReport::ShowClientNotes},
    {"ShowClientAddress", &TReport::ShowClientAddress},
    {"ShowDiagnosisInfo", &TReport::ShowDiagnosisInfo},
    {"IncludeRefPhysician", &TReport::IncludeReferringPhysician},
    {"IncludeFutureAppts", &TReport::IncludeFutureAppts},
    {"ShowColorScheme", &TReport::ShowColorScheme},
    {"ShowFeeCode", &TReport::ShowFeeCode},
    {"ShowOverdueEval", &TReport::ShowOverdueEval},
};

// The template's switches.
const TReport::TTemplateFlag DayTemplateFlags[] = {
    {"ShowClientAddress", &TReport::ShowClientAddress},
    {"ShowDiagnosisInfo", &TReport::ShowDiagnosisInfo},
    {"IncludeFundingLimits", &TReport::IncludeFundingLimits},
    {"IncludeFutureAppts", &TReport::IncludeFutureAppts},
    {"IncludeBirthdate", &TReport::IncludeBirthdate},
};

} // namespace ReportResourceDayAtAGlanceLocal

TKalmoraCustomResourceDayAtAGlanceReport::TKalmoraCustomResourceDayAtAGlanceReport(QObject *AOwner)
    : TKalmoraCustomReport(AOwner)
{
}

std::span<const TKalmoraCustomResourceDayAtAGlanceReport::TFlag> TKalmoraCustomResourceDayAtAGlanceReport::Flags()
{
    return ReportResourceDayAtAGlanceLocal::SavedFlags;
}

std::span<const TKalmoraCustomResourceDayAtAGlanceReport::TTemplateFlag>
TKalmoraCustomResourceDayAtAGlanceReport::TemplateFlags() const
{
    return ReportResourceDayAtAGlanceLocal::DayTemplateFlags;
}

// ModuleName is resolved on the actual object, so the day sheets get their own ID from this same
// body.
int TKalmoraCustomResourceDayAtAGlanceReport::ReportID()
{
    return KalmoraReportModuleRow(ModuleName()).ID;
}

// The first template of the module row, whatever the batch. PrepareDatasets also passes it as the
// query's name, so template and server query go by one name.
QString TKalmoraCustomResourceDayAtAGlanceReport::ReportName(int)
{
    return KalmoraReportModuleTemplates(KalmoraReportModuleRow(ModuleName())).value(0);
}

QString TKalmoraCustomResourceDayAtAGlanceReport::ResourceDescription() const
{
    return ResourceText(ResourceID, ResourceName);
}

QString TKalmoraCustomResourceDayAtAGlanceReport::ResourceText(int AResourceID, const QString &AResourceName)
{
    // Indexed by ID + 3: -3 gives "All Equipment", -1 "All Providers", 0 "All Resources". The
    // texts and the range test must change together, or the index leaves the array.
    static const char *const all[] = {"All Equipment", "All Rooms", "All Providers", "All Resources"};
    if (AResourceID >= -3 && AResourceID <= 0)
        return QLatin1String(all[AResourceID + 3]);
    return QStringLiteral("Resource: ") + AResourceName;
}

bool TKalmoraCustomResourceDayAtAGlanceReport::WriteOptions(QDomElement &Node)
{
    TKalmoraCustomReport::WriteOptions(Node);
    // Flags is static, so a derived report saves these same nodes even when its template reads
    // other switches.
    for (const TFlag &flag : Flags())
        WriteOption(&Node, QLatin1String(flag.Node), this->*flag.Field);
    return true;
}

bool TKalmoraCustomResourceDayAtAGlanceReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportResourceDayAtAGlanceLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    UseChosenTitleLocation(LocationID, false);
    AddParam(QStringLiteral("ProduceDate"), rptString, TKalmoraCustomOfficeDayAtAGlanceReport::ProduceDateText(ProduceDate));
    for (const auto &[name, field] : TemplateFlags())
        AddParam(QLatin1String(name), rptBoolean, this->*field);
    AddParam(QStringLiteral("ResourceDesc"), rptString, ResourceDescription());
    AddParam(QStringLiteral("LocationDesc"), rptString,
             KalmoraChosenLocationText(LocationID, LocationName));
    // Names and values are matched by position, so both lists must grow in step: day and resource,
    // then QueryFlags, then location and user, 18 of each. The day goes in as a date here, while
    // the template got it as text. IncludeBirthdate is a template variable only and is not sent
    // with the query.
    QStringList names{QStringLiteral("ProduceDate"), QStringLiteral("ResourceID")};
    QVariantList values{ProduceDate, ResourceID};
    for (const auto &[name, field] : QueryFlags) {
        names << QLatin1String(name);
        values << BoolToYN(this->*field);
    }
    names << QStringLiteral("LocationID") << QStringLiteral("UserID");
    values << LocationID << Resources()->Session().UserID;
    AddDataSet(QStringLiteral("ScheduleResource"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), ReportName(ABatchIndex), names, values));
    return answer;
}
