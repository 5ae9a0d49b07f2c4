// The therapy groups area: a group is a contact of type "GP" with a client
// row under the same ID and one incident whose treatment plan holds the
// group's weekly schedule days. Served here: the group's incident row and its
// save, the providers, schedule days and members of the group record, the
// group list with its code search, the pick lists of the group screens, the
// group codes listing and the demo groups.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <QTime>

namespace KalmoraServerGroupsArea {

using namespace KalmoraServerAreaHelpers;
using TCall = TKalmoraServer::TCall;

// Reads and saves therapy groups in SQLite and answers each request as a stream of rows or as
// plain text. Most reads build one SELECT from shared text pieces: GroupIncidentOf finds the
// group's incident, PlanOf the plan of that incident, and GroupFrom joins both to the contact and
// client rows. SetGroupIncident is the one handler here that writes, and it walks the same chain
// from group to incident to plan to schedule days. The listing runs several small queries per
// group instead of one. Register ties the handlers to their names and rights, while CreateSchema
// and LoadDemo prepare the tables and sample groups the handlers read.
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Housekeeping = QLatin1String(KalmoraServiceNames::Housekeeping);
const QString Report = QLatin1String(KalmoraServiceNames::Report);

// The group's incident: its first one that was not archived.
const QString GroupIncidentOf =
    QStringLiteral("(SELECT MIN(X.ID) FROM INCIDENT X WHERE X.CLIENT_ID = %1 AND COALESCE(X.DELETED, 'N') <> 'Y')");
// The incident's treatment plan.
const QString PlanOf = QStringLiteral("(SELECT MIN(P.ID) FROM INCIDENT_TREATMENTPLAN P WHERE P.INCIDENT_ID = %1 AND "
                                      "COALESCE(P.DELETED, 'N') <> 'Y')");

// Turns a date in any of the forms a caller may send into ISO text, the form the DATE columns are
// given here. A value that Qt cannot read as a date is tried as a count of days from 30 December
// 1899: 45000.75 loses its fraction and becomes 2023-03-15. Whatever fits neither form comes back
// as an invalid QVariant, which binds as NULL, so a mistyped date is not reported but stored as no
// date.
QVariant DateOrNull(const QVariant &AValue)
{
    if (AValue.isNull() || !AValue.isValid())
        return QVariant();
    QDate d = AValue.toDate();
    if (!d.isValid()) {
        bool ok = false;
        const double day = AValue.toDouble(&ok);
        // Zero and negative counts are taken as no date; without the test a 0 would be stored as
        // 1899-12-30.
        if (ok && day > 0)
            d = QDate(1899, 12, 30).addDays(qint64(day));
    }
    return d.isValid() ? QVariant(d.toString(Qt::ISODate)) : QVariant();
}

// Empty text is stored as NULL, so queries need not tell the two apart. Blanks are not trimmed
// here: a value of spaces stays text unless the caller trims it first, as SetGroupIncident does
// for the description.
QVariant TextOrNull(const QVariant &AValue)
{
    const QString text = VarToStr(AValue);
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The client's discharge date when none of its incidents is still open.
QString ClientDischargeOf(const QString &AClient)
{
    // AClient is put into the SQL as it stands, in both subqueries, so it must be a column
    // expression such as M.CLIENT_ID and not a value from a request. With incidents discharged on
    // 2024-01-10 and 2024-03-05 the result is 2024-03-05; one more incident without a discharge
    // date makes it NULL. A client without incidents also gives NULL, since MAX over no rows is
    // NULL.
    return QStringLiteral("(CASE WHEN EXISTS (SELECT 1 FROM INCIDENT O WHERE O.CLIENT_ID = %1 AND O.DISCHARGE_DATE IS "
                          "NULL AND COALESCE(O.DELETED, 'N') <> 'Y') THEN NULL ELSE (SELECT MAX(D.DISCHARGE_DATE) FROM "
                          "INCIDENT D WHERE D.CLIENT_ID = %1 AND COALESCE(D.DELETED, 'N') <> 'Y') END)")
        .arg(AClient);
}

// ---------------------------------------------------------------- the group record

// "GROUP_INCIDENT" (GroupID): the group's incident with its treatment plan
// and the client row's fee type and usual fee; no row without an incident.
TSOAReply GroupIncident(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("GroupID")});
    // The lone bind is the group ID inside GroupIncidentOf. For a group without an incident MIN
    // gives NULL, and I.ID = NULL matches nothing, hence no row. A missing plan or client row
    // costs no row, since both are left joins and merely leave their columns NULL. I.ID and P.ID
    // have no aliases, so the order of the columns is what tells them apart.
    return CatalogueRows(server, call, Contact, QStringLiteral("GROUP_INCIDENT"),
                         QStringLiteral("SELECT I.CLIENT_ID, I.ID, I.DESCRIPTION, I.SERVICELOCATION_ID, I.TREATMENTLOCATION_ID, "
                                        "I.FUNCTIONALITYLEVEL_ID, I.APPOINTMENTCOLOR_ID, P.ID, P.FREQ, P.DURATION_PERIOD, "
                                        "P.PAYOR_ID, P.EXPIRY_DATE, I.DISCHARGE_DATE, I.DISCHARGE_CATEGORYID, "
                                        "I.DISCHARGE_PROVIDERID, I.DISCHARGE_COMMENT, C.GROUP_FEETYPEID, C.GROUP_FEEID FROM "
                                        "INCIDENT I LEFT JOIN CLIENT C ON C.ID = I.CLIENT_ID LEFT JOIN INCIDENT_TREATMENTPLAN P "
                                        "ON P.ID = %1 WHERE I.ID = %2")
                             .arg(PlanOf.arg(QStringLiteral("I.ID")), GroupIncidentOf.arg(QStringLiteral("?"))),
                         {call.Param(QStringLiteral("GroupID"))});
}

// "SetGroupIncident": creates or updates the group's incident and its
// treatment plan, carries the fee type and usual fee to the client row and
// answers the incident and treatment plan now in use.
TSOAReply SetGroupIncident(TKalmoraServer &server, TCall &call)
{
    // The position of a name here is the index arg(i) uses below, so a new parameter belongs at
    // the end; one put in the middle would shift every later value into the wrong column. The
    // argument declaration in Register lists its entries in this same order and has to move along
    // with it.
    static const QStringList names{
        QStringLiteral("GroupID"),         QStringLiteral("Description"),     QStringLiteral("LocationID"),
        QStringLiteral("FeeTypeID"),       QStringLiteral("FeeID"),           QStringLiteral("FunctionLevelID"),
        QStringLiteral("ColorID"),         QStringLiteral("PayorID"),         QStringLiteral("ExpiryDate"),
        QStringLiteral("Freq"),            QStringLiteral("Duration"),        QStringLiteral("DischargeDate"),
        QStringLiteral("DischargeCategoryID"), QStringLiteral("DischargeProviderID"),
        QStringLiteral("DischargeComment"), QStringLiteral("TreatmentLocationID")};
    CheckParams(call, names);
    const auto arg = [&](int i) { return ParamOrArg(call, names[i], i); };
    const int group = VarToInt(arg(0));
    // A new group gets its incident under the right that made the group (add
    // or edit of the group record); a group's incident changes under edit.
    {
        using namespace KalmoraRightBits;
        // Registration lets in anyone with the add or the edit right; this narrows it to edit once
        // the group has an incident. An archived incident does not count, so a group whose
        // incidents are all archived is handled as a new one. The check comes before any write,
        // and its refusal names the right that was missing.
        const bool exists = server.Scalar(QStringLiteral("SELECT ") + GroupIncidentOf.arg(QStringLiteral("?")), {group}).toInt() > 0;
        if (!server.HoldsRight(call.Session, {{KalmoraScreens::GroupRecord, exists ? Edit : AddOrEdit}}, -1))
            throw Exception(server.WriteRefusal(exists ? QStringLiteral("edit") : QStringLiteral("add"),
                                                {KalmoraScreens::GroupRecord}));
    }
    // Declared outside the lambdas, which fill them by reference, because the answer is written
    // after the transaction has ended.
    int incident = 0, plan = 0;
    // The group must be a contact of type GP that is not deleted. This is tested before the
    // transaction starts, so an unknown ID, or the ID of an ordinary client, ends here without an
    // incident being made for it.
    server.Run([&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = ? AND CONTACT_TYPE = 'GP' AND "
                                         "COALESCE(DELETED, 'N') <> 'Y'"),
                      {group})
                .toInt() == 0)
            throw Exception(QStringLiteral("Group <%1> not found.").arg(group));
        // Incident, client row, plan and schedule days refer to one another, so they are changed
        // in one transaction. Otherwise a failure halfway could leave an incident without its
        // plan.
        InTransaction(db, [&] {
            // Looked up again on this connection, inside the transaction, as the earlier query
            // only served to choose the right. No incident gives NULL, which toInt turns into 0.
            incident = SQLScalar(db, QStringLiteral("SELECT ") + GroupIncidentOf.arg(QStringLiteral("?")), {group}).toInt();
            // Bound by position, so these nine values must stay in the order of the nine columns
            // in the text below, with the incident ID added last for the WHERE. All nine are
            // overwritten, and a NULL clears its column: saving without a discharge date reopens a
            // discharged group.
            const QVariantList incidentValues{TextOrNull(VarToStr(arg(1)).trimmed()),
                                              IDOrNull(arg(2)),
                                              IDOrNull(arg(5)),
                                              IDOrNull(arg(6)),
                                              DateOrNull(arg(11)),
                                              IDOrNull(arg(12)),
                                              IDOrNull(arg(13)),
                                              TextOrNull(arg(14)),
                                              IDOrNull(arg(15))};
            const QString columns = QStringLiteral("DESCRIPTION = ?, SERVICELOCATION_ID = ?, FUNCTIONALITYLEVEL_ID = ?, "
                                                   "APPOINTMENTCOLOR_ID = ?, DISCHARGE_DATE = ?, DISCHARGE_CATEGORYID = "
                                                   "?, DISCHARGE_PROVIDERID = ?, DISCHARGE_COMMENT = ?, "
                                                   "TREATMENTLOCATION_ID = ?");
            // The INSERT sets just the keys and the values that belong to creation; the UPDATE
            // after it fills in the rest for new and existing incidents alike. The contact date
            // and the billing location are therefore written once, and a later change of the
            // group's location leaves the billing location as it was.
            if (incident <= 0) {
                incident = KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("INCIDENT"));
                SQLExec(db, QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, CONTACT_DATE, BILLINGLOCATION_ID) "
                                           "VALUES (?, ?, ?, ?)"),
                        {incident, group, QDate::currentDate().toString(Qt::ISODate), IDOrNull(arg(2))});
            }
            SQLExec(db, QStringLiteral("UPDATE INCIDENT SET %1 WHERE ID = ?").arg(columns),
                    incidentValues + QVariantList{incident});
            // The client row carries the same ID as the group's contact, so the group ID is its
            // key here.
            SQLExec(db, QStringLiteral("UPDATE CLIENT SET GROUP_FEETYPEID = ?, GROUP_FEEID = ? WHERE ID = ?"),
                    {IDOrNull(arg(3)), IDOrNull(arg(4)), group});
            // Must follow the creation of the incident, since the plan is found by the incident's
            // ID. An incident made just above has no plan yet, which gives 0 and leads to the
            // INSERT below.
            plan = SQLScalar(db, QStringLiteral("SELECT ") + PlanOf.arg(QStringLiteral("?")), {incident}).toInt();
            // The frequency stays NULL when none was sent, because converting it would store a 0
            // over the value the plan holds; a 0 that was really sent is stored. The period is cut
            // to its first character to fit its one-letter column, so "Week" becomes "W". Payor
            // and period are not covered by the COALESCE in the UPDATE below: a NULL for either
            // clears it.
            const QVariantList planValues{IDOrNull(arg(7)), DateOrNull(arg(8)),
                                          arg(9).isNull() ? QVariant() : QVariant(VarToInt(arg(9))),
                                          TextOrNull(VarToStr(arg(10)).left(1))};
            if (plan <= 0) {
                SQLExec(db, QStringLiteral("INSERT INTO INCIDENT_TREATMENTPLAN (INCIDENT_ID, CONTACT_TYPE, "
                                           "START_DATE) VALUES (?, 'GP', ?)"),
                        {incident, QDate::currentDate().toString(Qt::ISODate)});
                // The plan's ID is assigned by SQLite, unlike the incident's, which comes from
                // NextTableID. It has to be read straight after the INSERT on the same connection,
                // because any other insert would replace the value.
                plan = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
            }
            // The group record never shows the plan's expiry and frequency and
            // sends them as Null: Null keeps what the plan holds.
            SQLExec(db,
                    QStringLiteral("UPDATE INCIDENT_TREATMENTPLAN SET PAYOR_ID = ?, EXPIRY_DATE = COALESCE(?, "
                                   "EXPIRY_DATE), FREQ = COALESCE(?, FREQ), DURATION_PERIOD = ? WHERE ID = ?"),
                    planValues + QVariantList{plan});
            // Schedule days made before the plan existed follow it.
            SQLExec(db, QStringLiteral("UPDATE TREATMENTPLAN_DAY SET INCIDENT_ID = ? WHERE TREATMENTPLAN_ID = ?"),
                    {incident, plan});
        });
    });
    // Both IDs are answered, as a caller saving a new group cannot know them before; the plan ID
    // is the key TREATMENTPLAN_SCHEDULE asks for. The values follow the order of the function's
    // fields in the catalogue.
    TSOAReply r;
    TSOADataStreamWriter w(CatalogueFunctionFields(Contact, QStringLiteral("SetGroupIncident")));
    w.AddRow(QVariantList{incident, plan});
    r.ResultStream = w.Finish();
    return r;
}

// Rows marked deleted are left out. Where two providers share an ordinal, the row ID decides, so
// the order stays the same from one call to the next.
TSOAReply GroupProviders(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("GroupID")});
    return CatalogueRows(server, call, Contact, QStringLiteral("GROUP_PROVIDER"),
                         QStringLiteral("SELECT ID, GROUP_ID, RESOURCE_ID, ORDINAL FROM GROUP_PROVIDER WHERE GROUP_ID = ? AND "
                                        "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ORDINAL, ID"),
                         {call.Param(QStringLiteral("GroupID"))});
}

// Takes the plan's ID, not the group's; callers get it from GROUP_INCIDENT or from the answer of
// SetGroupIncident. DAY_OF_WEEK counts from 1 for Monday and DAY_TIME is minutes after midnight,
// as PlanSessions reads them, so sorting by the raw numbers puts the sessions in weekly order.
TSOAReply TreatmentPlanSchedule(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("TreatmentPlanID")});
    return CatalogueRows(server, call, Contact, QStringLiteral("TREATMENTPLAN_SCHEDULE"),
                         QStringLiteral("SELECT ID, FEE_ID, INCIDENT_ID, TREATMENTPLAN_ID, DAY_OF_WEEK, DAY_TIME, DURATION, "
                                        "SERVICELOCATION_ID, SCHEDULED FROM TREATMENTPLAN_DAY WHERE TREATMENTPLAN_ID = ? AND "
                                        "COALESCE(DELETED, 'N') <> 'Y' ORDER BY DAY_OF_WEEK, DAY_TIME, ID"),
                         {call.Param(QStringLiteral("TreatmentPlanID"))});
}

// Client members refer to a client; other members carry their own name.
TSOAReply GroupMemberRows(TKalmoraServer &server, TCall &call, bool AClients)
{
    CheckParams(call, {QStringLiteral("GroupID")});
    // The two conditions split the members without overlap: a CLIENT_ID above zero goes to
    // GROUP_CLIENT, while NULL, zero or less goes to GROUP_MEMBER. Members marked inactive are
    // included and carry the mark in INACTIVED, whereas the codes listing drops them. For members
    // who are no clients a plain NULL stands in for the discharge date, so both answers have the
    // same number of columns.
    return CatalogueRows(server, call, Contact, AClients ? QStringLiteral("GROUP_CLIENT") : QStringLiteral("GROUP_MEMBER"),
                         QStringLiteral("SELECT M.ID, M.GROUP_ID, M.CLIENT_ID, M.LAST_NAME, M.FIRST_NAME, M.INACTIVED, %1 FROM "
                                        "GROUP_MEMBER M WHERE M.GROUP_ID = ? AND COALESCE(M.DELETED, 'N') <> 'Y' AND %2 ORDER BY "
                                        "M.ID")
                             .arg(AClients ? ClientDischargeOf(QStringLiteral("M.CLIENT_ID")) : QStringLiteral("NULL"),
                                  AClients ? QStringLiteral("COALESCE(M.CLIENT_ID, 0) > 0")
                                           : QStringLiteral("COALESCE(M.CLIENT_ID, 0) <= 0")),
                         {call.Param(QStringLiteral("GroupID"))});
}

// ---------------------------------------------------------------- the group list

// The groups of a list option: 0 all, 1 active (incident not discharged), 2 discharged.
QString OptionCondition(int AOptions)
{
    // The text starts with AND and names the alias I, so it can only follow GroupFrom, whose WHERE
    // is already open. A group without an incident counts as active, because the left join leaves
    // its discharge date NULL. Any option other than 1 or 2 adds no condition and lists all
    // groups.
    if (AOptions == 1)
        return QStringLiteral(" AND I.DISCHARGE_DATE IS NULL");
    if (AOptions == 2)
        return QStringLiteral(" AND I.DISCHARGE_DATE IS NOT NULL");
    return QString();
}

// The placeholder takes the expression for the incident's ID, normally GroupIncidentOf over G.ID.
// Queries built on this text rely on the aliases G, C and I. The left join keeps groups that have
// no incident yet, while the inner join on CLIENT drops a group contact without a client row.
const QString GroupFrom = QStringLiteral(
    "FROM CONTACT G JOIN CLIENT C ON C.ID = G.ID LEFT JOIN INCIDENT I ON I.ID = %1 WHERE G.CONTACT_TYPE = 'GP' AND "
    "COALESCE(G.DELETED, 'N') <> 'Y' AND COALESCE(C.DELETED, 'N') <> 'Y'");

TSOAReply Groups(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("Options")});
    // Without the parameter the list shows all groups, discharged ones included.
    const int options = call.HasParam(QStringLiteral("Options")) ? VarToInt(call.Param(QStringLiteral("Options"))) : 0;
    // Each piece has its placeholder filled before the pieces are joined, so the %1 of the column
    // list cannot be mixed up with the %1 of GroupFrom. The office ID falls back to the client
    // row's location when the incident names none, but the office name is read through the
    // incident alone and is then NULL.
    return CatalogueRows(server, call, Contact, QStringLiteral("GROUP"),
                         QStringLiteral("SELECT G.ID, C.CODE, G.COMPANY_NAME, (SELECT T.DESCRIPTION FROM GROUP_TYPE T WHERE T.ID "
                                        "= C.GROUPTYPE_ID), I.DESCRIPTION, (SELECT L.COMPANY_NAME FROM LOCATIONS L WHERE L.ID = "
                                        "I.SERVICELOCATION_ID), (SELECT TL.COMPANY_NAME FROM CONTACT TL WHERE TL.ID = "
                                        "I.TREATMENTLOCATION_ID), (SELECT P.EXPIRY_DATE FROM INCIDENT_TREATMENTPLAN P WHERE P.ID "
                                        "= %1), COALESCE(I.SERVICELOCATION_ID, C.LOCATION_ID), I.TREATMENTLOCATION_ID, "
                                        "I.DISCHARGE_DATE ")
                                 .arg(PlanOf.arg(QStringLiteral("I.ID"))) +
                             GroupFrom.arg(GroupIncidentOf.arg(QStringLiteral("G.ID"))) + OptionCondition(options) +
                             QStringLiteral(" ORDER BY UPPER(G.COMPANY_NAME), G.ID"),
                         {});
}

// "SearchGroupByCode" (code, options): the IDs of the groups whose code
// starts with the text, one per line.
TSOAReply SearchGroupByCode(TKalmoraServer &server, TCall &call)
{
    // The text is upper-cased to meet UPPER(C.CODE) in the query, which makes the search ignore
    // case. Typing "ba" becomes BA% and finds the demo codes BACK1 and BAL2; an empty text becomes
    // a bare % and finds every group that has a code, within the option.
    const QString code = VarToStr(ParamOrArg(call, QStringLiteral("Code"), 0)).trimmed().toUpper();
    // The 1 is the position of the argument, not a default option.
    const int options = VarToInt(ParamOrArg(call, QStringLiteral("Options"), 1));
    // LikeLiteral works together with the ESCAPE clause, so that a % or _ typed by the user is
    // matched as a character and not as a wildcard. The closing % is added after the escaping;
    // added before, it would be escaped too and only exact codes would match.
    return Value(IDLines(server,
                         QStringLiteral("SELECT G.ID ") + GroupFrom.arg(GroupIncidentOf.arg(QStringLiteral("G.ID"))) +
                             OptionCondition(options) +
                             QStringLiteral(" AND UPPER(C.CODE) LIKE ? ESCAPE '\\' ORDER BY UPPER(C.CODE), G.ID"),
                         {LikeLiteral(code) + QLatin1Char('%')}));
}

// ---------------------------------------------------------------- pick lists

TSOAReply GroupMembers(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("UserID"), QStringLiteral("TreatmentPayor")});
    // Discharged clients stay in the pick list, with the date in the last column, so the caller
    // can mark or hide them. That date is worked out by subqueries for each client row.
    return CatalogueRows(server, call, Lookup, QStringLiteral("GroupMembers"),
                         QStringLiteral("SELECT C.ID, C.DISPLAY_NAME, C.BIRTH_DATE, NULL, %1 FROM CONTACT C WHERE "
                                        "C.CONTACT_TYPE = 'PT' AND COALESCE(C.DELETED, 'N') <> 'Y' ORDER BY UPPER(C.DISPLAY_NAME), "
                                        "C.ID")
                             .arg(ClientDischargeOf(QStringLiteral("C.ID"))),
                         {});
}

// Answers at most one row, as the group type's ID is the key; an unknown type gives an empty
// result and no error.
TSOAReply DetailPhrase(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("GroupTypeID")});
    return CatalogueRows(server, call, Lookup, QStringLiteral("DetailPhrase"),
                         QStringLiteral("SELECT DETAIL_PHRASE FROM GROUP_TYPE WHERE ID = ?"),
                         {call.Param(QStringLiteral("GroupTypeID"))});
}

// ---------------------------------------------------------------- group codes listing

QString DayName(int ADayOfWeek)
{
    // Day 1 is Monday and 7 is Sunday, so day 3 reads names[2], Wednesday. Any other number, such
    // as the 0 of an empty column, gives an empty text instead of reading outside the array.
    static const char *const names[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    return ADayOfWeek >= 1 && ADayOfWeek <= 7 ? QString::fromLatin1(names[ADayOfWeek - 1]) : QString();
}

// The open groups the listing asks for, one column per value it shows of a
// group, by code.
// AOffices: the offices whose groups the run shows (ReportOfficeList; none:
// every office's).
QSqlQuery ListedGroups(QSqlDatabase &db, int AGroupID, const QList<int> &AOffices, int AProviderID)
{
    // The plan expression fills both %1 marks, once to find the expiry date and once as PLAN_ID,
    // which the caller hands to PlanSessions. The columns have aliases because the caller reads
    // them by name. A group without an incident passes the discharge test here, but it has no plan
    // and so no sessions, and the listing then drops it.
    QString sql = QStringLiteral("SELECT G.ID, C.CODE, G.COMPANY_NAME, (SELECT T.DESCRIPTION FROM GROUP_TYPE T WHERE "
                                 "T.ID = C.GROUPTYPE_ID) AS GROUP_TYPE, I.DESCRIPTION AS INCIDENT, (SELECT "
                                 "L.COMPANY_NAME FROM LOCATIONS L WHERE L.ID = I.SERVICELOCATION_ID) AS LOCATION, "
                                 "(SELECT P.EXPIRY_DATE FROM INCIDENT_TREATMENTPLAN P WHERE P.ID = %1) AS "
                                 "EXPIRY_DATE, %1 AS PLAN_ID ")
                      .arg(PlanOf.arg(QStringLiteral("I.ID"))) +
                  GroupFrom.arg(GroupIncidentOf.arg(QStringLiteral("G.ID"))) +
                  QStringLiteral(" AND I.DISCHARGE_DATE IS NULL");
    // Values are appended in the same order as the question marks they fill; a new condition with
    // a bind must add its text and its value at the same point. An ID of zero or less means that
    // filter is off.
    QVariantList binds;
    if (AGroupID > 0) {
        sql += QStringLiteral(" AND G.ID = ?");
        binds << AGroupID;
    }
    // The office condition comes as finished text without binds, so it may stand between the other
    // two filters. An empty text means no limit by office.
    if (const QString offices = OfficeCondition(QStringLiteral("I.SERVICELOCATION_ID"), AOffices); !offices.isEmpty())
        sql += QStringLiteral(" AND ") + offices;
    if (AProviderID > 0) {
        // EXISTS keeps a group to one row even when several of its resources belong to the
        // provider; a join would repeat it. GROUP_PROVIDER holds resource IDs, so the provider is
        // reached through RESOURCE.
        sql += QStringLiteral(" AND EXISTS (SELECT 1 FROM GROUP_PROVIDER GP JOIN RESOURCE R ON R.ID = GP.RESOURCE_ID "
                              "WHERE GP.GROUP_ID = G.ID AND COALESCE(GP.DELETED, 'N') <> 'Y' AND R.PROVIDER_ID = ?)");
        binds << AProviderID;
    }
    sql += QStringLiteral(" ORDER BY UPPER(C.CODE), G.ID");
    return SQLExec(db, sql, binds);
}

// The plan's sessions as "Day h:mm AP (n min)" lines; ADayBits gets the
// week days they fall on (DayBit).
QStringList PlanSessions(QSqlDatabase &db, const QVariant &APlanID, int &ADayBits)
{
    QStringList schedule;
    // Reset here, so a caller may reuse its variable. A plan without sessions, or a NULL plan ID,
    // which matches no row, leaves 0 and an empty list.
    ADayBits = 0;
    QSqlQuery d = SQLExec(db, QStringLiteral("SELECT DAY_OF_WEEK, DAY_TIME, DURATION FROM TREATMENTPLAN_DAY WHERE "
                                             "TREATMENTPLAN_ID = ? AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY "
                                             "DAY_OF_WEEK, DAY_TIME"),
                          {APlanID});
    // Built once over the query and read again after every next(), always giving the row the query
    // stands on.
    const TServerRow session(d);
    while (d.next()) {
        const int day = session.Int(QStringLiteral("DAY_OF_WEEK"));
        ADayBits |= WeekdayBit(day);
        // DAY_TIME holds minutes after midnight, hence the factor 60. A row with day 1, time 840
        // and duration 60 becomes "Monday 2:00 PM (60 min)". The C locale keeps the AM and PM
        // texts the same whatever the language of the server machine.
        const QTime at = QTime(0, 0).addSecs(session.Int(QStringLiteral("DAY_TIME")) * 60);
        schedule << QStringLiteral("%1 %2 (%3 min)")
                        .arg(DayName(day), QLocale::c().toString(at, QStringLiteral("h:mm AP")))
                        .arg(session.Int(QStringLiteral("DURATION")));
    }
    return schedule;
}

// The texts a one-column statement gives for the group AGroupID, one a line.
QString GroupLines(QSqlDatabase &db, const QString &ASql, int AGroupID)
{
    // ASql must have a single question mark, for the group ID, and set its own order. The lines
    // are joined with CR LF and no break at the end; no rows give an empty text, while a NULL name
    // still takes up an empty line.
    QStringList out;
    QSqlQuery m = SQLExec(db, ASql, {AGroupID});
    while (m.next())
        out << m.value(0).toString(); // the only column
    return out.join(QStringLiteral("\r\n"));
}

TSOAReply GroupCodesListing(TKalmoraServer &server, TCall &call)
{
    DeclareParams(call, {QStringLiteral("DayOfWeeks"), QStringLiteral("ShowGroupClients"), QStringLiteral("GroupCodeID"),
                       QStringLiteral("ProviderID"), QStringLiteral("LocationID"), QStringLiteral("ActionID"),
                       QStringLiteral("UserID")});
    // A set of week days, one bit each, compared below with the bits PlanSessions collects.
    const int days = VarToInt(call.Param(QStringLiteral("DayOfWeeks")));
    const bool members = VarToStr(call.Param(QStringLiteral("ShowGroupClients"))) == QLatin1String("Y");
    const int groupID = VarToInt(call.Param(QStringLiteral("GroupCodeID")));
    const int provider = VarToInt(call.Param(QStringLiteral("ProviderID")));
    // A run for all offices by a user whose right holds at some shows those.
    const QList<int> offices = ReportOfficeList(call, QStringLiteral("LocationID"));
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Report, QStringLiteral("GroupCodesListing"));
    TSOAReply r;
    server.Run([&](QSqlDatabase &db) {
        TSOADataStreamWriter w(fields);
        // A caller that wants just the column definitions gets a stream with fields and no rows,
        // and none of the queries below are run.
        if (call.DefinitionsOnly()) {
            r.ResultStream = w.Finish();
            return;
        }
        QSqlQuery q = ListedGroups(db, groupID, offices, provider);
        const TServerRow group(q);
        // The outer query stays open while the helpers run their own queries on the same
        // connection, each with its own QSqlQuery.
        while (q.next()) {
            const int id = group.Int(QStringLiteral("ID"));
            int bits = 0;
            const QStringList schedule = PlanSessions(db, group[QStringLiteral("PLAN_ID")], bits);
            // A group is kept when at least one of its sessions falls on a day asked for, and it
            // then shows all its sessions: one held on Tuesday and Thursday, asked for by Thursday
            // alone, is listed with both. A group without sessions has no bits and never appears,
            // and an empty day set lists nothing. Testing this first spares the provider and
            // member queries for dropped groups.
            if ((bits & days) == 0)
                continue;
            const QString providers =
                GroupLines(db,
                           QStringLiteral("SELECT R.DESCRIPTION FROM GROUP_PROVIDER GP JOIN RESOURCE R ON R.ID = "
                                          "GP.RESOURCE_ID WHERE GP.GROUP_ID = ? AND COALESCE(GP.DELETED, 'N') <> 'Y' ORDER "
                                          "BY GP.ORDINAL, GP.ID"),
                           id);
            QString clients, others;
            // The member names are queried on request only; otherwise both columns stay empty but
            // keep their place in the row.
            if (members) {
                clients = GroupLines(db,
                                     QStringLiteral("SELECT C.DISPLAY_NAME FROM GROUP_MEMBER M JOIN CONTACT C ON C.ID = "
                                                    "M.CLIENT_ID WHERE M.GROUP_ID = ? AND COALESCE(M.DELETED, 'N') <> 'Y' "
                                                    "AND COALESCE(M.INACTIVED, 'N') <> 'Y' ORDER BY UPPER(C.DISPLAY_NAME)"),
                                     id);
                // TRIM with ', ' removes any commas and blanks at either end, so a missing half of
                // the name leaves no stray comma: last name Volunteer without a first name gives
                // "Volunteer", first name Vera alone gives "Vera".
                others = GroupLines(db,
                                    QStringLiteral("SELECT TRIM(COALESCE(M.LAST_NAME, '') || ', ' || COALESCE(M.FIRST_NAME, "
                                                   "''), ', ') FROM GROUP_MEMBER M WHERE M.GROUP_ID = ? AND "
                                                   "COALESCE(M.CLIENT_ID, 0) <= 0 AND COALESCE(M.DELETED, 'N') <> 'Y' AND "
                                                   "COALESCE(M.INACTIVED, 'N') <> 'Y' ORDER BY UPPER(M.LAST_NAME)"),
                                    id);
            }
            // The values go by position into the GroupCodesListing fields of the catalogue, so a
            // new column has to be added at the same place in both.
            w.AddRow(QVariantList{id, group[QStringLiteral("CODE")], group[QStringLiteral("COMPANY_NAME")],
                                  group[QStringLiteral("GROUP_TYPE")], group[QStringLiteral("INCIDENT")],
                                  group[QStringLiteral("LOCATION")], providers, clients, others,
                                  schedule.join(QStringLiteral("\r\n")), DateOrNull(group[QStringLiteral("EXPIRY_DATE")])});
        }
        r.ResultStream = w.Finish();
    });
    return r;
}

// ---------------------------------------------------------------- area

void CreateSchema(TKalmoraServer &server)
{
    // All of this can run again on a database that already has the table. The triggers are TEMP,
    // so they live no longer than their connection and must be created anew each time. Their WHEN
    // test compares with IS NOT, which also catches a NULL display name, and it fails once the
    // names agree, so the UPDATE inside a trigger does not set off another round.
    server.Run([&](QSqlDatabase &db) {
        // Records 2's treatment plans; the group's plan adds its frequency.
        SQLExec(db, QStringLiteral(
                        "CREATE TABLE IF NOT EXISTS INCIDENT_TREATMENTPLAN (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                        "INCIDENT_ID INTEGER, FEE_ID INTEGER, VISITS INTEGER, UNITS INTEGER, PAYOR_ID INTEGER, REF_NO "
                        "VARCHAR(64), COMMENTS TEXT, EFFECTIVE_DATE DATE, START_DATE DATE, EXPIRY_DATE DATE, "
                        "CONTRACT_START DATE, CONTRACT_END DATE, CONTACT_TYPE VARCHAR(2), DELETED VARCHAR(1), FEE_CODE "
                        "VARCHAR(16), FREQ INTEGER, DURATION_PERIOD VARCHAR(1))"));
        // If the table was already there, the CREATE above changed nothing, and it may lack the
        // two columns the group's plan needs. They are then added one by one, leaving existing
        // rows with NULL in them.
        const QStringList have = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT_TREATMENTPLAN"));
        if (!have.contains(QLatin1String("FREQ")))
            TKalmoraServer::EnsureColumn(db, QStringLiteral("INCIDENT_TREATMENTPLAN"), QStringLiteral("FREQ"),
                                         QStringLiteral("INTEGER"));
        if (!have.contains(QLatin1String("DURATION_PERIOD")))
            TKalmoraServer::EnsureColumn(db, QStringLiteral("INCIDENT_TREATMENTPLAN"),
                                         QStringLiteral("DURATION_PERIOD"), QStringLiteral("VARCHAR(1)"));
        // A group's display name is its name, as the name lookups read it.
        for (const char *when : {"INSERT", "UPDATE"})
            SQLExec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS GROUPS_NAME_%1 AFTER %1 ON CONTACT WHEN "
                                       "NEW.CONTACT_TYPE = 'GP' AND NEW.COMPANY_NAME IS NOT NULL AND NEW.DISPLAY_NAME IS NOT "
                                       "NEW.COMPANY_NAME BEGIN "
                                       "UPDATE CONTACT SET DISPLAY_NAME = NEW.COMPANY_NAME WHERE ID = NEW.ID; END")
                            .arg(QString::fromLatin1(when)));
    });
}

void Register(TKalmoraServer &server)
{
    // The right given here is checked for the handler as a whole. For SetGroupIncident it is the
    // wider add or edit, since which one applies depends on whether the group has an incident, and
    // the handler looks that up itself. GROUP_INCIDENT can also be read under the schedule's
    // right.
    RegisterHandlers(server, {
        {Contact, "GROUP_INCIDENT", GroupIncident,
         ReadRight({KalmoraScreens::GroupList, KalmoraScreens::GroupRecord, KalmoraScreens::Schedule})},
        {Contact, "SetGroupIncident", SetGroupIncident,
         WriteRight({KalmoraScreens::GroupRecord}, KalmoraRightBits::AddOrEdit)},
        {Contact, "GROUP_PROVIDER", GroupProviders,
         ReadRight({KalmoraScreens::GroupList, KalmoraScreens::GroupRecord})},
        {Contact, "TREATMENTPLAN_SCHEDULE", TreatmentPlanSchedule,
         ReadRight({KalmoraScreens::GroupList, KalmoraScreens::GroupRecord})},
    });
    // Two names share one function; the lambdas fix the flag that selects client members or the
    // others, since a handler takes just the server and the call.
    RegisterHandlers(server, {
        {Contact, "GROUP_CLIENT", [](TKalmoraServer &s, TCall &c) {
            return GroupMemberRows(s, c, true);
        }, ReadRight({KalmoraScreens::GroupList, KalmoraScreens::GroupRecord})},
        {Contact, "GROUP_MEMBER", [](TKalmoraServer &s, TCall &c) {
            return GroupMemberRows(s, c, false);
        }, ReadRight({KalmoraScreens::GroupList, KalmoraScreens::GroupRecord})},
    });
    RegisterHandlers(server, {
        {Contact, "GROUP", Groups,
         ReadRight({KalmoraScreens::GroupList, KalmoraScreens::GroupRecord, KalmoraScreens::Schedule, KalmoraScreens::DeletedItems})},
        {Housekeeping, "SearchGroupByCode", SearchGroupByCode,
         ReadRight({KalmoraScreens::GroupList, KalmoraScreens::GroupRecord})},
    });
    // These lists carry a session marking with a stated reason in place of a screen's right, and
    // they answer names with IDs as text instead of a row stream.
    RegisterHandlers(server, {
        {Lookup, "GroupTypes", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM GROUP_TYPE WHERE COALESCE(DELETED, "
                                                          "'N') <> 'Y' ORDER BY UPPER(DESCRIPTION)")));
        }, SessionRead("a code list the screens pick from")},
        {Lookup, "GroupNames", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT COMPANY_NAME, ID FROM CONTACT WHERE CONTACT_TYPE = 'GP' "
                                                          "AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY UPPER(COMPANY_NAME)")));
        }, SessionRead("the group names a list picks from")},
    });
    RegisterHandlers(server, {
        {Lookup, "DetailPhrase", DetailPhrase, ReadRight({KalmoraScreens::GroupList, KalmoraScreens::GroupRecord})},
        {Lookup, "GroupMembers", GroupMembers, ReadRight({KalmoraScreens::GroupList, KalmoraScreens::GroupRecord})},
        {Report, "GroupCodesListing", GroupCodesListing, ReportRight({KalmoraScreens::GroupCodesListingReport})},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Contact, QStringLiteral("SetGroupIncident"),
                            KalmoraServerArguments::Declared({"GroupID=id!@CONTACT", "INCIDENT.DESCRIPTION", "LocationID=id",
                                                              "FeeTypeID=id", "FeeID=id@FEE", "FunctionLevelID=id",
                                                              "ColorID=id", "PayorID=id@CONTACT", "ExpiryDate=date",
                                                              "Freq=integer", "-", "DischargeDate=date",
                                                              "DischargeCategoryID=id", "DischargeProviderID=id"}));
}

// One sample group. The ID serves as contact and client ID and, times ten, as the start of the IDs
// of its providers, days and members. Type is a GROUP_TYPE ID, so it must be among those LoadDemo
// inserts.
struct TDemoGroup
{
    int ID;
    const char *Code, *Name, *Description;
    int Type;
    bool Discharged;
};

// A group: its contact and client rows, an incident with a weekly treatment
// plan, the book's providers (AResources) unless discharged, two members
// (of AClients) and a volunteer who is no client.
void AddDemoGroup(QSqlDatabase &db, const TDemoGroup &g, const QVariant &AOffice, const QList<int> &AResources,
                  const QList<int> &AClients)
{
    // Contact and client rows with this ID that already exist are kept as they are. The incident
    // and plan further down have no such guard, so calling this twice would give the group a
    // second incident; LoadDemo prevents that with its own check.
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, "
                               "DELETED) VALUES (?, 'GP', ?, ?, 'N')"),
            {g.ID, QString::fromLatin1(g.Name), QString::fromLatin1(g.Name)});
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CLIENT (ID, CODE, GROUPTYPE_ID, LOCATION_ID, "
                               "ATTENDANCE_REQUIRED, DELETED) VALUES (?, ?, ?, ?, 'Y', 'N')"),
            {g.ID, QString::fromLatin1(g.Code), g.Type, AOffice});
    // Numbered after the rows there, not by the sequence, which the
    // demos of other areas would overtake.
    const int incident = SQLScalar(db, QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM INCIDENT")).toInt();
    SQLExec(db, QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, SERVICELOCATION_ID, "
                               "BILLINGLOCATION_ID, CONTACT_DATE, DISCHARGE_DATE) VALUES (?, ?, ?, ?, ?, ?, "
                               "?)"),
            {incident, g.ID, QString::fromLatin1(g.Description), AOffice, AOffice,
             QDate::currentDate().addMonths(-3).toString(Qt::ISODate),
             g.Discharged ? QVariant(QDate::currentDate().addDays(-7).toString(Qt::ISODate)) : QVariant()});
    SQLExec(db, QStringLiteral("INSERT INTO INCIDENT_TREATMENTPLAN (INCIDENT_ID, CONTACT_TYPE, START_DATE, "
                               "EXPIRY_DATE, DURATION_PERIOD) VALUES (?, 'GP', ?, ?, 'W')"),
            {incident, QDate::currentDate().addMonths(-3).toString(Qt::ISODate),
             QDate::currentDate().addMonths(6).toString(Qt::ISODate)});
    // Read before the next INSERT, which would replace the value; the schedule days below need
    // this ID.
    const int plan = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
    // Gives each group a block of ten IDs: group 9001 starts at 90010, so its providers and its
    // client members take 90010 and 90011 in their own tables. Offsets must stay below 10, or they
    // would run into the block of group 9002.
    const int ordinalBase = g.ID * 10;
    // The discharge test is part of the loop condition, so a discharged group gets no providers at
    // all.
    for (int i = 0; i < AResources.size() && !g.Discharged; ++i)
        SQLExec(db, QStringLiteral("INSERT INTO GROUP_PROVIDER (ID, GROUP_ID, RESOURCE_ID, ORDINAL, DELETED) "
                                   "VALUES (?, ?, ?, ?, 'N')"),
                {ordinalBase + i, g.ID, AResources[i], ordinalBase + i});
    // Tuesdays and Thursdays at 10:00 for an hour, Balance on Mondays at 14:00.
    const QList<QPair<int, int>> days = g.ID == 9002 ? QList<QPair<int, int>>{{1, 840}}
                                                     : QList<QPair<int, int>>{{2, 600}, {4, 600}};
    // Day and start time come from the pairs above, in the units PlanSessions reads: {4, 600} is
    // Thursday at 10:00.
    for (int i = 0; i < days.size(); ++i)
        SQLExec(db, QStringLiteral("INSERT INTO TREATMENTPLAN_DAY (ID, INCIDENT_ID, TREATMENTPLAN_ID, "
                                   "DAY_OF_WEEK, DAY_TIME, DURATION, SERVICELOCATION_ID, SCHEDULED, DELETED) "
                                   "VALUES (?, ?, ?, ?, ?, 60, ?, 'N', 'N')"),
                {ordinalBase + i, incident, plan, days[i].first, days[i].second, AOffice});
    // Adding the group ID shifts the choice, so the groups do not all share the same two clients.
    // With three clients, 9001 takes indexes 1 and 2, and 9002 takes 2 and 0. With one client a
    // single member is added, and with none the loop does not start, so the modulo never divides
    // by zero.
    for (int i = 0; i < AClients.size() && i < 2; ++i)
        SQLExec(db, QStringLiteral("INSERT INTO GROUP_MEMBER (ID, GROUP_ID, CLIENT_ID, INACTIVED, DELETED) "
                                   "VALUES (?, ?, ?, 'N', 'N')"),
                {ordinalBase + i, g.ID, AClients[(i + g.ID) % AClients.size()]});
    // Without a CLIENT_ID this row is answered by GROUP_MEMBER and not by GROUP_CLIENT. Offset 5
    // keeps its ID clear of the client members at 0 and 1.
    SQLExec(db, QStringLiteral("INSERT INTO GROUP_MEMBER (ID, GROUP_ID, LAST_NAME, FIRST_NAME, INACTIVED, "
                               "DELETED) VALUES (?, ?, 'Volunteer', 'Vera', 'N', 'N')"),
            {ordinalBase + 5, g.ID});
}

// The book's demo may lay out its providers after this area: the first two
// then join the active demo groups as they are made.
void JoinLaterDemoProviders(QSqlDatabase &db, const QVariant &AOffice)
{
    // The counter lives in a table because the trigger has no other place to remember how many
    // providers have joined. It starts at 0 and has to exist before the first provider is
    // inserted, as the trigger compares and reads it.
    SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO SEQUENCES (NAME, VALUE) VALUES ('DEMO_GROUP_PROVIDERS', 0)"));
    // The first provider adds rows 90010 and 90020 and raises the counter to 1, the second adds
    // 90011 and 90021, and the third finds 2 and is ignored. These are the IDs AddDemoGroup would
    // have used. Group 9003 is left out because it is discharged. The office is written into the
    // text as a number, since a trigger's body and condition cannot hold bound values.
    SQLExec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS GROUPS_DEMO_PROVIDERS AFTER INSERT ON "
                               "RESOURCE WHEN NEW.RESOURCE_TYPE = 'P' AND NEW.LOCATION_ID = %1 AND (SELECT "
                               "VALUE FROM SEQUENCES WHERE NAME = 'DEMO_GROUP_PROVIDERS') < 2 BEGIN INSERT "
                               "INTO GROUP_PROVIDER (ID, GROUP_ID, RESOURCE_ID, ORDINAL, DELETED) SELECT "
                               "G.ID * 10 + S.VALUE, G.ID, NEW.ID, G.ID * 10 + S.VALUE, 'N' FROM (SELECT "
                               "9001 AS ID UNION SELECT 9002) G, SEQUENCES S WHERE S.NAME = "
                               "'DEMO_GROUP_PROVIDERS'; UPDATE SEQUENCES SET VALUE = VALUE + 1 WHERE NAME = "
                               "'DEMO_GROUP_PROVIDERS'; END")
                    .arg(AOffice.toInt()));
}

void LoadDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        // Any group type at all, even one entered by a user, means the demo is not loaded, so it
        // neither repeats nor mixes with real groups.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM GROUP_TYPE")).toInt() > 0)
            return;
        const QVariant office = SQLScalar(db, QStringLiteral("SELECT MIN(ID) FROM LOCATIONS"));
        // The group types are what the check above looks for. Stored without the groups, they
        // would keep the demo from ever being completed, so all of it goes in one transaction.
        InTransaction(db, [&] {
            SQLExec(db, QStringLiteral("INSERT INTO GROUP_TYPE (ID, DESCRIPTION, DETAIL_PHRASE, DELETED) VALUES (1, "
                                       "'Exercise class', 'Exercise focus', 'N'), (2, 'Social skills', 'Skill "
                                       "target', 'N'), (3, 'Education', '', 'N')"));
            // The IDs 9001 and 9002 also appear in the trigger of JoinLaterDemoProviders, and 9002
            // decides the weekly days in AddDemoGroup; a change here has to be made there as well.
            const TDemoGroup groups[] = {
                {9001, "BACK1", "Back School", "Low back care in a group", 1, false},
                {9002, "BAL2", "Balance Class", "Falls prevention", 1, false},
                {9003, "SOC3", "Social Circle", "Social skills for teens", 2, true},
            };
            // Providers of the demo book, when it has any.
            QList<int> resources;
            // The table may not exist yet at this point, and a SELECT on it would then fail; an
            // empty column list shows that. The limit of two matches the number of providers the
            // later trigger lets in.
            if (!TKalmoraServer::TableColumns(db, QStringLiteral("RESOURCE")).isEmpty())
                resources = KalmoraServerRows::SQLIntColumn(
                    db,
                    QStringLiteral("SELECT ID FROM RESOURCE WHERE RESOURCE_TYPE = 'P' AND LOCATION_ID = ? AND "
                                   "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 2"),
                    {office});
            const QList<int> clients = KalmoraServerRows::SQLIntColumn(
                db, QStringLiteral("SELECT ID FROM CONTACT WHERE CONTACT_TYPE = 'PT' AND COALESCE(DELETED, 'N') <> 'Y' "
                                   "ORDER BY ID LIMIT 3"));
            for (const TDemoGroup &g : groups)
                AddDemoGroup(db, g, office, resources, clients);
            // Used only when no provider was found. With providers already joined, the trigger
            // would try to insert the same GROUP_PROVIDER IDs again.
            if (resources.isEmpty())
                JoinLaterDemoProviders(db, office);
        });
    });
}

} // namespace KalmoraServerGroupsArea

namespace {
// Constructed at program start, which is how the area makes itself known. The entries are its
// name, schema step, handler registration and demo data; an area without schema or demo passes
// nullptr there.
const TKalmoraServerAreaRegistrar GroupsArea({"Groups", KalmoraServerGroupsArea::CreateSchema,
                                              KalmoraServerGroupsArea::Register, KalmoraServerGroupsArea::LoadDemo});
} // namespace
