/*
 * Prepares the progress and treatment notes in two stages. BeforePrepare first settles the
 * batches: it replaces the note list with what the batch query returns, unless exactly one note
 * was given, and sets the batch count from it. PrepareDatasets then runs for a batch index, reads
 * that entry of the list and adds the datasets and flags the template prints. The shared base
 * holds the batch query and the note and services datasets, and the two reports differ through
 * Compact, GroupByProvider and their own datasets. WriteOptions puts the chosen options on an XML
 * node.
 */
#include "Modules/Clinical/Report.ProgressNote.h"

#include "DB.h"
#include "Exceptions.h"
#include "Finally.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDomElement>
#include <memory>

namespace ReportProgressNoteLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);

} // namespace ReportProgressNoteLocal

// ---- what both reports share ------------------------------------------------------------------

bool TKalmoraCustomNoteReport::BeforePrepare()
{
    if (!Resources())
        return false;
    // One given note is its own batch; anything else is the server's to group.
    if (ProgressNotes.size() != 1) {
        // An empty list means selection by criteria, two or more notes mean the given ones;
        // OpenBatches tells them apart by looking at the list, so it has to run before the list is
        // cleared.
        try {
            const std::unique_ptr<TDataSet> rows(OpenBatches());
            if (!rows)
                return false;
            // In the compact form an entry is a whole group of IDs in one text, otherwise a single
            // ID; PrepareDatasets relies on the same distinction.
            const QString field = Compact() ? QStringLiteral("NOTE_IDS") : QStringLiteral("NOTE_ID");
            ProgressNotes.clear();
            for (rows->First(); !rows->Eof(); rows->Next())
                ProgressNotes << rows->FieldByName(field)->AsString();
        } catch (const Exception &) {
            // An exception can strike halfway through the rows; dropping the partial list gives a
            // count of 0 instead of a print with notes left out.
            ProgressNotes.clear();
        }
    }
    // The count must follow the final list, since batch indexes are used as positions in it.
    SetBatchCount(int(ProgressNotes.size()));
    return TKalmoraCustomReport::BeforePrepare();
}

// Runs in one of two modes. With notes given, their IDs go into a queue and the criteria are
// neutralised; without them the queue is -1 and the criteria select the notes. The caller owns the
// dataset returned.
TDataSet *TKalmoraCustomNoteReport::OpenBatches()
{
    const bool given = !ProgressNotes.isEmpty();
    const int queue = given ? Resources()->BeginQueue(ProgressNotes.join(QLatin1Char(','))) : -1;
    // Ends the queue when the method is left, by return or by exception. As the guard goes only
    // after the return value is made, the queue still exists while the query is opened.
    const TFinally release([this, given, queue] {
        if (given)
            Resources()->EndQueue(queue);
    });
    // Fills both date parameters when notes are given, where the report's own period plays no
    // part.
    const QDateTime now = QDateTime::currentDateTime();
    const QStringList names{QStringLiteral("NotesQueueID"), QStringLiteral("StartDate"),     QStringLiteral("EndDate"),
                            QStringLiteral("StatusCode"),   QStringLiteral("DisplayOrder"),  QStringLiteral("ProviderID"),
                            QStringLiteral("PayorID"),      QStringLiteral("DivisionID"),    QStringLiteral("BillingLocationID"),
                            QStringLiteral("IsVelmara"),    QStringLiteral("GroupNotesByProvider"),
                            QStringLiteral("IsCompact"),    QStringLiteral("IncidentID"),    QStringLiteral("LocationID"),
                            QStringLiteral("ActionID"),     QStringLiteral("UserID")};
    // Pairs by position with the 16 names above. Given notes turn the status into "*" and the
    // provider, payor, division, billing location, report and user into -1; IncidentID works the
    // other way round and is sent only with given notes. DisplayOrder and the grouping flags apply
    // in both modes.
    const QVariantList values{queue,
                              given ? now : StartDate,
                              given ? now : EndDate,
                              given ? QStringLiteral("*") : StatusCode,
                              DisplayOrder,
                              given ? -1 : ProviderID,
                              given ? -1 : PayorID,
                              given ? -1 : DivisionID,
                              given ? -1 : BillingLocationID,
                              BoolToYN(Resources()->IsVelmara()),
                              GroupByProvider(),
                              BoolToYN(Compact()),
                              given ? IncidentID : -1,
                              -1,
                              given ? -1 : ReportID(),
                              given ? -1 : Resources()->Session().UserID};
    return OpenQuery(ReportProgressNoteLocal::ServiceReport, QStringLiteral("ProgressNoteID"), names, values);
}

// Also changes ServiceType: an empty one becomes "N" for good. Both PrepareDatasets call this
// before passing ServiceType to a query, so the queries do not get the empty text.
bool TKalmoraCustomNoteReport::ShowServices()
{
    if (ServiceType.isEmpty())
        ServiceType = QStringLiteral("N");
    return ServiceType == QLatin1String("Y") || ServiceType == QLatin1String("P") || ServiceType == QLatin1String("D");
}

// An index outside the list gives an empty text and so 0, as does a group: " 42 " becomes 42, but
// "12,15" is no number and becomes 0.
int TKalmoraCustomNoteReport::BatchNote(int ABatchIndex) const
{
    return ProgressNotes.value(ABatchIndex).trimmed().toInt();
}

// Reads the resources without checking them, so callers must have done that. The sixth parameter
// is "Y" only for country ID 2.
void TKalmoraCustomNoteReport::AddNoteDataSet(int ANoteID, bool AShowBodyChart)
{
    using namespace ReportProgressNoteLocal;
    AddDataSet(QStringLiteral("ProgressNote"),
               OpenQuery(ServiceReport, QStringLiteral("ProgressNote"),
                         {QStringLiteral("NoteID"), QStringLiteral("ShowBodyChart"), QStringLiteral("IncludePayorID"),
                          QStringLiteral("IncludePhysicianSign"), QStringLiteral("IncludeClientSignature"),
                          QStringLiteral("IsUSEdition")},
                         {ANoteID, BoolToYN(AShowBodyChart), BoolToYN(IncludePayorID), BoolToYN(IncludeDoctorSignature),
                          BoolToYN(IncludeClientSignature), BoolToYN(Resources()->CountryID() == 2)}));
}

// Sends ServiceType as it stands, which is why ShowServices has to run earlier in the same
// preparation.
void TKalmoraCustomNoteReport::AddServices(int ANoteID)
{
    AddDataSet(QStringLiteral("PerformedServices"),
               CreateQuery(ReportProgressNoteLocal::ServiceReport, QStringLiteral("ProgressNoteServices"),
                           {QStringLiteral("NoteID"), QStringLiteral("ServiceType"), QStringLiteral("IncludeLocationCode")},
                           {ANoteID, ServiceType, BoolToYN(IncludeLocationCode)}));
}

// ---- the progress note ---------------------------------------------------------------------------

TKalmoraCustomProgressNoteReport::TKalmoraCustomProgressNoteReport(QObject *AOwner)
    : TKalmoraCustomNoteReport(AOwner)
{
}

// Serves both forms with the same dataset names. The plain form works with one note ID; the
// compact form leaves that at 0 and passes the batch's text of IDs instead.
bool TKalmoraCustomProgressNoteReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportProgressNoteLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    const bool services = ShowServices();
    const QString batch = ProgressNotes.value(ABatchIndex);
    // These zeros are what the compact form sends to the single-note queries, and what the plain
    // form sends as order.
    int note = 0, chart = 0, order = 0;
    // Feeds the Goals, TestResults and CompactProgressNote queries alike, so a change to it
    // reaches all three.
    QString goals = batch;
    if (!CompactVersion) {
        note = BatchNote(ABatchIndex);
        // Holds the note's ID when the body chart is wanted and 0 when not, so one number serves
        // as both switch and query parameter.
        chart = PrintBodyChart ? note : 0;
        AddDataSet(QStringLiteral("LocationInfoData"),
                   OpenQuery(ServiceLookup, QStringLiteral("NoteReportTitleInfo"),
                             {QStringLiteral("NoteID"), QStringLiteral("UserID")}, {note, Resources()->Session().UserID}));
        // The ID list "0" stands for no notes, which keeps the dataset present under its name even
        // when goals are not printed.
        if (!PrintGoals)
            goals = QStringLiteral("0");
    } else {
        // A group may hold several notes, so the title comes from the report's title location and
        // not from a note.
        AddDataSet(QStringLiteral("LocationInfoData"),
                   OpenQuery(ServiceLookup, QStringLiteral("ReportTitleInfo"), {QStringLiteral("LocationID")},
                             {Resources()->TitleLocationID()}));
        order = DisplayOrder;
    }
    AddDataSet(QStringLiteral("Goals"), CreateQuery(ServiceReport, QStringLiteral("ProgressNoteGoals"),
                                                    {QStringLiteral("NoteIDs"), QStringLiteral("NoMetGoals"),
                                                     QStringLiteral("TodayGoalsOnly")},
                                                    {goals, BoolToYN(NoMetGoals), BoolToYN(TodayGoalsOnly)}));
    // Same "0" list as above when test results are switched off; the dataset is still added.
    AddDataSet(QStringLiteral("TestResults"), CreateQuery(ServiceReport, QStringLiteral("ProgressNoteTestResults"),
                                                          {QStringLiteral("NoteIDs")},
                                                          {IncludeTestResults ? goals : QStringLiteral("0")}));
    AddDataSet(QStringLiteral("Captions"), CreateQuery(ServiceReport, QStringLiteral("ProgressNoteCaption"),
                                                       {QStringLiteral("NoteID"), QStringLiteral("IsCompactVersion")},
                                                       {note, BoolToYN(CompactVersion)}));
    // The names are those the template looks up, so renaming one here needs the same change there.
    // The compact form removes space lines whatever the option says; the option itself stays
    // unchanged and WriteOptions still writes it as chosen.
    const std::pair<const char *, bool> flags[] = {
        {"ShowCompactVersion", CompactVersion}, {"IncludeInOutDuration", IncludeInOutDuration},
        {"IncludeVisitCount", IncludeVisitCount}, {"IncludeRefAssessmentDates", IncludeRefAssessmentDates},
        {"IncludeESignature", IncludeESignature}, {"PrintGoals", PrintGoals},
        {"NoBlankSections", NoBlankSections}, {"ObjectiveGoals", ObjectiveGoals},
        {"RemoveSpaceLines", RemoveSpaceLines || CompactVersion}, {"ShowServicesPerformed", services},
        {"NoIncidentInfo", NoIncidentInfo}, {"IncludeProviderNameInFooter", IncludeProviderNameInFooter}};
    for (const auto &[name, value] : flags)
        AddParam(QLatin1String(name), rptBoolean, value);
    // True only when the body chart is wanted and the batch's text gave a positive ID; the compact
    // form is always false here.
    AddNoteDataSet(note, chart > 0);
    AddDataSet(QStringLiteral("BodyChart"),
               CreateQuery(ServiceReport, QStringLiteral("ProgressNoteBodyChart"), {QStringLiteral("NoteID")}, {chart}));
    AddServices(note);
    // Added in both forms. It takes the text of IDs and repeats the print options as parameters,
    // so an option that affects the notes may need passing here as well as in the single-note
    // queries above.
    AddDataSet(QStringLiteral("CompactProgressNote"),
               OpenQuery(ServiceReport, QStringLiteral("CompactProgressNote"),
                         {QStringLiteral("NoteIDs"), QStringLiteral("ServiceType"), QStringLiteral("PrintGoals"),
                          QStringLiteral("NoMetGoals"), QStringLiteral("TodayGoalsOnly"), QStringLiteral("PrintTestResults"),
                          QStringLiteral("IncludePayorID"), QStringLiteral("DisplayOrder"),
                          QStringLiteral("IncludePhysicianSign"), QStringLiteral("IncludeLocationCode"),
                          QStringLiteral("IsUSEdition")},
                         {goals, ServiceType, BoolToYN(PrintGoals), BoolToYN(NoMetGoals), BoolToYN(TodayGoalsOnly),
                          BoolToYN(IncludeTestResults), BoolToYN(IncludePayorID), order, BoolToYN(IncludeDoctorSignature),
                          BoolToYN(IncludeLocationCode), BoolToYN(Resources()->CountryID() == 2)}));
    return answer;
}

// Writes the chosen values, not the ones worked out for printing. The element names are the stored
// form of the options, so whatever reads the node depends on their spelling.
bool TKalmoraCustomProgressNoteReport::WriteOptions(QDomElement &Node)
{
    WriteOption(&Node, QStringLiteral("reporttype"), CompactVersion);
    WriteOption(&Node, QStringLiteral("includeinoutduration"), IncludeInOutDuration);
    WriteOption(&Node, QStringLiteral("includerefassessmentdate"), IncludeRefAssessmentDates);
    WriteOption(&Node, QStringLiteral("includesignature"), IncludeESignature);
    WriteOption(&Node, QStringLiteral("removespacelines"), RemoveSpaceLines);
    WriteOption(&Node, QStringLiteral("includevisitcount"), IncludeVisitCount);
    // Carries the service code itself, such as "N" or "P", where the elements around it carry a
    // yes or no choice.
    WriteOption(&Node, QStringLiteral("showservicesperformed"), ServiceType);
    WriteOption(&Node, QStringLiteral("printgoals"), PrintGoals);
    WriteOption(&Node, QStringLiteral("includepayorid"), IncludePayorID);
    WriteOption(&Node, QStringLiteral("printbodychart"), PrintBodyChart);
    WriteOption(&Node, QStringLiteral("nometgoals"), NoMetGoals);
    WriteOption(&Node, QStringLiteral("physiciansign"), IncludeDoctorSignature);
    WriteOption(&Node, QStringLiteral("locationcode"), IncludeLocationCode);
    WriteOption(&Node, QStringLiteral("testresults"), IncludeTestResults);
    WriteOption(&Node, QStringLiteral("noblanksections"), NoBlankSections);
    WriteOption(&Node, QStringLiteral("objectivegoals"), ObjectiveGoals);
    WriteOption(&Node, QStringLiteral("todaygoalsonly"), TodayGoalsOnly);
    WriteOption(&Node, QStringLiteral("includeclientsignature"), IncludeClientSignature);
    WriteOption(&Node, QStringLiteral("noincidentinfo"), NoIncidentInfo);
    return true;
}

// ---- the treatment note ---------------------------------------------------------------------------

TKalmoraCustomTreatmentNoteReport::TKalmoraCustomTreatmentNoteReport(QObject *AOwner)
    : TKalmoraCustomNoteReport(AOwner)
{
    // These three replace the shared defaults of 0, true and false; a caller that sets them after
    // construction still wins.
    DisplayOrder = 1;
    NoBlankSections = false;
    RemoveSpaceLines = true;
}

// The only place the provider choice takes effect on the batches: OpenBatches passes this "Y" or
// "N" to the server, while the progress note always answers "N".
QString TKalmoraCustomTreatmentNoteReport::GroupByProvider() const
{
    return BoolToYN(GroupNotesByProvider);
}

// Works with one note per batch throughout, since this report keeps the base's Compact of false
// and its batch list holds single IDs.
bool TKalmoraCustomTreatmentNoteReport::PrepareDatasets(int ABatchIndex)
{
    using namespace ReportProgressNoteLocal;
    if (!Resources())
        return false;
    const bool answer = TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
    const bool services = ShowServices();
    const int note = BatchNote(ABatchIndex);
    AddDataSet(QStringLiteral("LocationInfoData"),
               OpenQuery(ServiceLookup, QStringLiteral("NoteReportTitleInfo"),
                         {QStringLiteral("NoteID"), QStringLiteral("UserID")}, {note, Resources()->Session().UserID}));
    // The compact flag is fixed at "N" because this report has no compact form.
    AddDataSet(QStringLiteral("Captions"), CreateQuery(ServiceReport, QStringLiteral("ProgressNoteCaption"),
                                                       {QStringLiteral("NoteID"), QStringLiteral("IsCompactVersion")},
                                                       {note, QStringLiteral("N")}));
    // The captions answer the progress note's title; this report heads with
    // the practice's own treatment note title.
    const TKalmoraGlobalSettings *settings = Resources()->GlobalSettings();
    // Missing settings and an empty title both fall back to the fixed text; the null test has to
    // come first in the condition.
    AddParam(QStringLiteral("ReportTitle"), rptString,
             settings && !settings->TreatmentNoteReportTitle().isEmpty() ? settings->TreatmentNoteReportTitle()
                                                                         : QStringLiteral("TREATMENT NOTE"));
    const std::pair<const char *, bool> flags[] = {
        {"IncludeInOutDuration", IncludeInOutDuration}, {"IncludeVisitCount", IncludeVisitCount},
        {"IncludeRefAssessmentDates", IncludeRefAssessmentDates}, {"IncludeESignature", IncludeESignature},
        {"NoBlankSections", NoBlankSections}, {"ShowServicesPerformed", services},
        {"RemoveSpaceLines", RemoveSpaceLines}, {"NoIncidentInfo", NoIncidentInfo}};
    for (const auto &[name, value] : flags)
        AddParam(QLatin1String(name), rptBoolean, value);
    // This report has no body chart option, so the shared query is told to leave the chart out.
    AddNoteDataSet(note, false);
    // Uses its own query under the shared dataset name Goals, and takes a single NoteID where the
    // progress note passes a list of IDs.
    AddDataSet(QStringLiteral("Goals"), CreateQuery(ServiceReport, QStringLiteral("TreatmentNoteGoals"),
                                                    {QStringLiteral("NoteID"), QStringLiteral("NoMetGoals"),
                                                     QStringLiteral("TodayGoalsOnly")},
                                                    {note, BoolToYN(NoMetGoals), BoolToYN(TodayGoalsOnly)}));
    // Relies on the ShowServices call above having replaced an empty ServiceType with "N".
    AddServices(note);
    return answer;
}

// Uses the same element names as the progress note for the options both have, so keep the two in
// step when renaming one.
bool TKalmoraCustomTreatmentNoteReport::WriteOptions(QDomElement &Node)
{
    WriteOption(&Node, QStringLiteral("includeinoutduration"), IncludeInOutDuration);
    WriteOption(&Node, QStringLiteral("includerefassessmentdate"), IncludeRefAssessmentDates);
    WriteOption(&Node, QStringLiteral("includesignature"), IncludeESignature);
    WriteOption(&Node, QStringLiteral("includevisitcount"), IncludeVisitCount);
    WriteOption(&Node, QStringLiteral("showservicesperformed"), ServiceType);
    WriteOption(&Node, QStringLiteral("includepayorid"), IncludePayorID);
    WriteOption(&Node, QStringLiteral("nometgoals"), NoMetGoals);
    WriteOption(&Node, QStringLiteral("physiciansign"), IncludeDoctorSignature);
    WriteOption(&Node, QStringLiteral("locationcode"), IncludeLocationCode);
    WriteOption(&Node, QStringLiteral("noblanksections"), NoBlankSections);
    WriteOption(&Node, QStringLiteral("todaygoalsonly"), TodayGoalsOnly);
    WriteOption(&Node, QStringLiteral("includeclientsignature"), IncludeClientSignature);
    WriteOption(&Node, QStringLiteral("noincidentinfo"), NoIncidentInfo);
    // Belongs to this report alone; it changes how notes are grouped into batches and is not among
    // the template flags.
    WriteOption(&Node, QStringLiteral("groupnotesbyprovider"), GroupNotesByProvider);
    return true;
}
