// The incident charts area: converting an incident's ICD-9 diagnoses to
// ICD-10 (the proposals of the conversion table, stored beside the old code
// or in its place), the marks of an incident's, a progress note's and a
// document's body map, and joining a client to therapy groups with the groups' treatment
// plans.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Records/KalmoraServer.Clients.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QHash>
#include <QSqlQuery>

namespace KalmoraServerRecordChartsArea {

using namespace KalmoraServerAreaHelpers;

// Answers calls for one incident, progress note, document or client: replacing or adding diagnosis
// codes, reading and saving body chart marks, and enrolling a client in therapy groups. Register
// ties service and function names to handlers and to the right a call needs; the writing handlers
// then check rights again for the exact change asked. The three body charts share one reader and
// one writer, steered by a TBodyMapTable that names the tables and columns. State lives in the
// database, reached through server.Run, so handlers keep nothing between calls. CreateSchema makes
// the mark and group plan tables that LoadDemo and the handlers use.
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
constexpr int BodyMapRight = KalmoraScreens::ClientBodyMap;
constexpr int NoteBodyMapRight = KalmoraScreens::ProgressNoteBodyMap;
constexpr int DocumentBodyMapRight = KalmoraScreens::DocumentBodyMap;
using TCall = TKalmoraServer::TCall;

// ---------------------------------------------------------------- ICD-9 to ICD-10

// "INCIDENT_ICD9TOICD10" (IncidentID): the incident's diagnoses with their
// codes; the ICD-10 choice starts empty.
TSOAReply IncidentICD9ToICD10(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Lookup, QStringLiteral("INCIDENT_ICD9TOICD10"));
    // Gives the SQL expression behind a declared field. A diagnosis without a code type is
    // reported as '09', and DELETED is the constant 'N' because the query below already leaves
    // deleted rows out.
    const QHash<QString, QString> columns{{QStringLiteral("ID"), QStringLiteral("R.ID")},
                                          {QStringLiteral("CODE"), QStringLiteral("D.CODE")},
                                          {QStringLiteral("DESCRIPTION"), QStringLiteral("D.DESCRIPTION")},
                                          {QStringLiteral("CODE_TYPE"), QStringLiteral("COALESCE(D.CODE_TYPE, '09')")},
                                          {QStringLiteral("DELETED"), QStringLiteral("'N'")}};
    const QString select = DeclaredSelect(fields, columns);
    // Rows follow their ORDINAL; a row without one falls back to its ID, so it normally lands
    // after numbered rows: ordinals 1 and 2 come before an unnumbered row with ID 661. The final
    // R.ID keeps ties in a stable order.
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM INCIDENT_DIAGNOSIS R JOIN DIAGNOSIS D ON D.ID = R.DIAGNOSIS_ID WHERE "
            "R.INCIDENT_ID = ? AND COALESCE(R.DELETED, 'N') <> 'Y' ORDER BY COALESCE(R.ORDINAL, R.ID), R.ID")
            .arg(select),
        {VarToInt(ParamOrArg(call, QStringLiteral("IncidentID"), 0))});
}

// Condition on a DIAGNOSIS aliased D, to be spliced into a larger statement. It holds two
// placeholders, so callers must bind the country twice, at the point where the text lands. A code
// without a country fits every country: with 2 bound, a null COUNTRY_ID compares 2 = 2 and passes,
// while 1 compares 1 = 2 and fails.
QString CountryFilter()
{
    return QStringLiteral("COALESCE(D.COUNTRY_ID, ?) = ? AND COALESCE(D.DELETED, 'N') <> 'Y'");
}

// "ICD10" (country): every ICD-10 code as "code description=diagnosis ID".
TSOAReply ICD10(TKalmoraServer &server, TCall &call)
{
    // A missing, zero or negative country falls back to country 2.
    const int country = VarToInt(call.Arg(0)) > 0 ? VarToInt(call.Arg(0)) : 2;
    return Value(NameValueLines(server,
                                QStringLiteral("SELECT D.CODE || ' ' || COALESCE(D.DESCRIPTION, ''), D.ID FROM DIAGNOSIS D "
                                               "WHERE D.CODE_TYPE = '10' AND %1 ORDER BY D.CODE, D.ID")
                                    .arg(CountryFilter()),
                                {country, country}));
}

// "ICD10ByICD9" (ICD-9 code without points, country): the ICD-10 codes the
// conversion table proposes for it, as in "ICD10".
TSOAReply ICD10ByICD9(TKalmoraServer &server, TCall &call)
{
    // Brings the code to the form the query gives M.ICD9: no points, upper case. Both "722.10" and
    // "72210" become "72210" and so find a table row stored as "722.10". Changing the
    // normalisation on one side only would lose matches.
    const QString code = VarToStr(call.Arg(0)).trimmed().remove(QLatin1Char('.')).toUpper();
    const int country = VarToInt(call.Arg(1)) > 0 ? VarToInt(call.Arg(1)) : 2;
    // One ICD-9 code may answer several lines, one for each joined diagnosis; a proposed code that
    // has no ICD-10 row in DIAGNOSIS drops out of the join. The code is bound first because its
    // placeholder precedes the two of CountryFilter.
    return Value(NameValueLines(server,
                                QStringLiteral("SELECT D.CODE || ' ' || COALESCE(D.DESCRIPTION, ''), D.ID FROM ICD9_ICD10 M "
                                               "JOIN DIAGNOSIS D ON UPPER(D.CODE) = UPPER(M.ICD10) AND D.CODE_TYPE = '10' "
                                               "WHERE UPPER(REPLACE(M.ICD9, '.', '')) = ? AND COALESCE(M.DELETED, 'N') <> "
                                               "'Y' AND %1 ORDER BY D.CODE, D.ID")
                                    .arg(CountryFilter()),
                                {code, country, country}));
}

// "ICD9TOICD10" (incident diagnosis or -1, ICD-10 diagnosis, 7th-letter
// entry, incident): -1 adds the ICD-10 diagnosis after the incident's
// others; a row of the incident gets the new code in place of the old.
TSOAReply ICD9ToICD10(TKalmoraServer &server, TCall &call)
{
    const int row = VarToInt(call.Arg(0));
    const int diagnosis = VarToInt(call.Arg(1));
    // The recurrence is optional: zero or less is stored as null rather than as a reference to row
    // 0.
    const QVariant recurrence = VarToInt(call.Arg(2)) > 0 ? QVariant(VarToInt(call.Arg(2))) : QVariant();
    const int incident = VarToInt(call.Arg(3));
    // Replacing the code of an existing row asks for right 2 (change), adding a row for right 1
    // (add). Any row number of zero or less counts as an add, not just -1.
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT_DIAGNOSIS"), row > 0 ? 2 : 1);
    if (diagnosis <= 0)
        return TSOAReply::Error(QStringLiteral("No ICD-10 diagnosis given."));
    server.Run([&](QSqlDatabase &db) {
        // Refuses an ID that is unknown or belongs to another code type, so an ICD-9 diagnosis
        // cannot be stored through this call. The exception leaves the lambda before anything is
        // written.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DIAGNOSIS WHERE ID = ? AND CODE_TYPE = '10'"), {diagnosis})
                .toInt()
            == 0)
            throw Exception(QStringLiteral("Diagnosis %1 is no ICD-10 code.").arg(diagnosis));
        if (row > 0) {
            // The incident is part of the condition, so a row ID belonging to another incident
            // changes nothing. ORDINAL is not touched, which keeps the new code at the old one's
            // place in the list.
            SQLExec(db, QStringLiteral("UPDATE INCIDENT_DIAGNOSIS SET DIAGNOSIS_ID = ?, DIAGNOSISRECURRENCE_ID = ? WHERE "
                                       "ID = ? AND INCIDENT_ID = ?"),
                    {diagnosis, recurrence, row, incident});
            return;
        }
        // The new row goes last: the highest ORDINAL of the incident plus one, or 1 when there is
        // none yet. Deleted rows count towards the maximum too, so their numbers are not given out
        // again while they exist. The incident is bound twice, once as the column value and once
        // for the subquery.
        SQLExec(db,
                QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, DIAGNOSIS_ID, DIAGNOSISRECURRENCE_ID, "
                               "DELETED, ORDINAL) VALUES (?, ?, ?, ?, 'N', (SELECT COALESCE(MAX(ORDINAL), 0) + 1 FROM "
                               "INCIDENT_DIAGNOSIS WHERE INCIDENT_ID = ?))"),
                {KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("INCIDENT_DIAGNOSIS")), incident, diagnosis,
                 recurrence, incident});
    });
    return Value(QVariant());
}

// ---------------------------------------------------------------- body map

// Marks of a body chart, kept per incident, progress note and document in tables
// of one shape.
struct TBodyMapTable
{
    // Owner is the column that points to the incident, note or document; OwnerTable is where
    // SetBodyMark looks that owner up, and OwnerName is the word its error message uses. Service
    // and Function name the catalogue entry whose fields BodyMarks answers. Table and column names
    // are pasted into SQL as text, since identifiers cannot be bound, so they must stay constants
    // of the program and never come from a call.
    const char *Table, *Owner, *OwnerTable, *OwnerName, *Service, *Function;
};
// The initialisers are matched by position, and all six members are plain character pointers, so
// the compiler would not notice two swapped entries.
const TBodyMapTable IncidentMarks{"INCIDENT_BODYMAP", "INCIDENT_ID", "INCIDENT", "incident", KalmoraServiceNames::Operation,
                                  "INCIDENT_BODYMAP"};
// The owner table is spelled PROGRESS_NOTE, with an underscore that the mark table and its owner
// column do not have.
const TBodyMapTable NoteMarks{"PROGRESSNOTE_BODYMAP", "PROGRESSNOTE_ID", "PROGRESS_NOTE", "progress note",
                              KalmoraServiceNames::Documentation, "PROGRESSNOTE_BODYMAP"};
const TBodyMapTable DocumentMarks{"DOCUMENT_BODYMAP", "DOCUMENT_ID", "DOCUMENT", "document", KalmoraServiceNames::Documentation,
                                  "DOCUMENT_BODYMAP"};

// Puts the table's name for @T and its owner column for @O, wherever they occur: "FROM @T WHERE @O
// = ?" becomes "FROM INCIDENT_BODYMAP WHERE INCIDENT_ID = ?". Call values belong in the
// placeholders, not in the template.
QString MarksSql(const TBodyMapTable &ATable, const QString &ASql)
{
    return QString(ASql).replace(QStringLiteral("@T"), QLatin1String(ATable.Table)).replace(QStringLiteral("@O"),
                                                                                            QLatin1String(ATable.Owner));
}

TSOAReply BodyMarks(TKalmoraServer &server, TCall &call, const TBodyMapTable &ATable, const QString &AParam)
{
    CheckParams(call, {AParam});
    // Ordering by ID gives the marks in the order they were added, since new marks take rising
    // IDs.
    return CatalogueRows(server, call, QLatin1String(ATable.Service), QLatin1String(ATable.Function),
        MarksSql(ATable, QStringLiteral("SELECT ID, COORD_X, COORD_Y, PAIN_LEVEL, HOW_OFTEN, SYMPTOM_SHARP, "
            "SYMPTOM_DULLACHE, SYMPTOM_NUMB, SYMPTOM_SHOOTING, SYMPTOM_BURNING, "
            "SYMPTOM_TINGLING, SYMPTOM_DESCRIPTION FROM @T WHERE @O = ? ORDER BY ID")),
        {VarToInt(ParamOrArg(call, AParam, 0))});
}

// "INCIDENT_BODYMAP" (IncidentID): the incident's marks.
TSOAReply IncidentBodyMap(TKalmoraServer &server, TCall &call)
{
    return BodyMarks(server, call, IncidentMarks, QStringLiteral("IncidentID"));
}

// "PROGRESSNOTE_BODYMAP" (ProgressNoteID): the note's marks.
TSOAReply ProgressNoteBodyMap(TKalmoraServer &server, TCall &call)
{
    return BodyMarks(server, call, NoteMarks, QStringLiteral("ProgressNoteID"));
}

// "DOCUMENT_BODYMAP" (DocumentID): the document's marks.
TSOAReply DocumentBodyMap(TKalmoraServer &server, TCall &call)
{
    return BodyMarks(server, call, DocumentMarks, QStringLiteral("DocumentID"));
}

// Whether the mark is stored with exactly these values (x, y, pain level,
// six symptoms, how often, description).
bool BodyMarkAsStored(TKalmoraServer &server, const TBodyMapTable &ATable, int AID, int AOwner, const QVariantList &AValues)
{
    bool same = false;
    server.Run([&](QSqlDatabase &db) {
        // The columns stand in the order in which SetBodyMark builds its value list, with
        // HOW_OFTEN after the symptoms, unlike the query in BodyMarks. The comparison below goes
        // by position, so this list and the one in SetBodyMark must change together.
        QSqlQuery q = SQLExec(db, MarksSql(ATable, QStringLiteral("SELECT COORD_X, COORD_Y, PAIN_LEVEL, SYMPTOM_SHARP, "
                                                                  "SYMPTOM_DULLACHE, SYMPTOM_NUMB, SYMPTOM_SHOOTING, "
                                                                  "SYMPTOM_BURNING, SYMPTOM_TINGLING, HOW_OFTEN, "
                                                                  "SYMPTOM_DESCRIPTION FROM @T WHERE ID = ? AND @O = ?")),
                              {AID, AOwner});
        // No such mark for this owner: the result stays false, and SetBodyMark goes on to its
        // ordinary right check.
        if (!q.next())
            return;
        // qFuzzyCompare measures the difference relative to the smaller value, so it is useless
        // when one side is 0. Adding 1 to both cures that: 0 against 1e-13 would fail, but 1
        // against 1 + 1e-13 passes. Tiny rounding differences from sending a coordinate back and
        // forth therefore do not count as a change.
        same = qFuzzyCompare(1 + q.value(0).toDouble(), 1 + AValues.at(0).toDouble())
               && qFuzzyCompare(1 + q.value(1).toDouble(), 1 + AValues.at(1).toDouble());
        // The remaining nine values, indexes 2 to 10, are compared as text, stopping at the first
        // difference.
        for (int i = 2; same && i < AValues.size(); ++i)
            same = VarToStr(q.value(i)) == VarToStr(AValues.at(i));
    });
    return same;
}

// A mark (ID, owner, x, y, pain level, sharp, dull ache, numb, shooting,
// burning, tingling, how often, description): ID 0 adds a mark, another ID
// changes it; ratios of -1 remove it (and add nothing for a mark never
// stored). Answers the mark's ID, 0 when none remains.
TSOAReply SetBodyMark(TKalmoraServer &server, TCall &call, const TBodyMapTable &ATable)
{
    const int id = VarToInt(call.Arg(0));
    const int owner = VarToInt(call.Arg(1));
    const double x = VarToFloat(call.Arg(2)), y = VarToFloat(call.Arg(3));
    // One negative coordinate is enough to mean removal, even if the other lies on the chart.
    const bool removed = x < 0 || y < 0;
    // A mark that was drawn and taken away before it was ever saved has nothing to delete, so the
    // answer comes before any right is asked.
    if (removed && id <= 0)
        return Value(0);
    // Coordinates are fractions of the chart's width and height, with 0 and 1 both allowed: (0.4,
    // 1) is accepted, (0.4, 1.2) is refused. The test stands after the removal flag but applies to
    // removals as well, so (-1, 5) is refused for a stored mark.
    if (x > 1 || y > 1)
        return TSOAReply::Error(QStringLiteral("A mark lies outside the chart."));
    const int pain = VarToInt(call.Arg(4));
    const int often = VarToInt(call.Arg(11));
    // The list starts here in the column order that the UPDATE, the INSERT and BodyMarkAsStored
    // share. A pain level outside 0 to 10 is stored as null instead of failing the call: 10 is
    // kept, 11 becomes null.
    QVariantList values{x, y, pain >= 0 && pain <= 10 ? QVariant(pain) : QVariant()};
    // Arguments 5 to 10 are the six symptoms, sharp to tingling. Only a capital "Y" counts as yes;
    // any other text, "y" included, counts as no.
    for (int i = 5; i <= 10; ++i)
        values << BoolToYN(VarToStr(call.Arg(i)) == QLatin1String("Y"));
    // How often is kept only from 1 to 4, else null. The description is cut to 8192 characters
    // before the comparison with the stored mark, so an overlong text sent again still equals what
    // was saved from it.
    values << (often >= 1 && often <= 4 ? QVariant(often) : QVariant()) << VarToStr(call.Arg(12)).left(8192);
    // The chart sends back every mark it shows: one sent as stored asks no
    // right, so a user who may only add marks can save the new ones.
    if (!removed && id > 0 && !server.HasRight(call.Session, server.TableModules(QLatin1String(ATable.Table)), 2)
        && BodyMarkAsStored(server, ATable, id, owner, values))
        return Value(id);
    // The right depends on what happens to the mark: 4 to remove, 2 to change, 1 to add. An
    // unchanged mark sent by a user without right 2 has already been answered above and does not
    // get here.
    server.CheckWriteRight(call.Session, QLatin1String(ATable.Table), removed ? 4 : id > 0 ? 2 : 1);
    // Stays 0 for a removal and for a change that finds no row.
    int answer = 0;
    server.Run([&](QSqlDatabase &db) {
        if (removed) {
            // The owner must match as well, so a mark ID paired with another incident, note or
            // document deletes nothing.
            SQLExec(db, MarksSql(ATable, QStringLiteral("DELETE FROM @T WHERE ID = ? AND @O = ?")), {id, owner});
            return;
        }
        if (id > 0) {
            // The eleven values fill the SET list in order, and the ID and owner appended to them
            // fill the WHERE.
            SQLExec(db, MarksSql(ATable, QStringLiteral("UPDATE @T SET COORD_X = ?, COORD_Y = ?, PAIN_LEVEL = ?, "
                                                        "SYMPTOM_SHARP = ?, SYMPTOM_DULLACHE = ?, SYMPTOM_NUMB = ?, "
                                                        "SYMPTOM_SHOOTING = ?, SYMPTOM_BURNING = ?, SYMPTOM_TINGLING = ?, "
                                                        "HOW_OFTEN = ?, SYMPTOM_DESCRIPTION = ? WHERE ID = ? AND @O = ?")),
                    values + QVariantList{id, owner});
            // SQLite's changes() reports the rows touched by the latest INSERT, UPDATE or DELETE
            // on this connection, so it must be read directly after the UPDATE, inside the same
            // Run. A matched row counts even if its values were already the same. The result is 0
            // when the mark is gone or belongs to another owner.
            answer = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt() > 0 ? id : 0;
            return;
        }
        // Checked only for a new mark, which would otherwise be stored under an owner that does
        // not exist. A change is already tied to its owner by the WHERE above.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(QLatin1String(ATable.OwnerTable)),
                      {owner})
                .toInt()
            == 0)
            throw Exception(QStringLiteral("Unknown %1 %2.").arg(QLatin1String(ATable.OwnerName)).arg(owner));
        // No ID is given, since the table numbers its own marks. The owner comes first and the
        // eleven values follow, which makes twelve for the twelve placeholders.
        SQLExec(db, MarksSql(ATable, QStringLiteral("INSERT INTO @T (@O, COORD_X, COORD_Y, PAIN_LEVEL, SYMPTOM_SHARP, "
                                                    "SYMPTOM_DULLACHE, SYMPTOM_NUMB, SYMPTOM_SHOOTING, SYMPTOM_BURNING, "
                                                    "SYMPTOM_TINGLING, HOW_OFTEN, SYMPTOM_DESCRIPTION) VALUES (?, ?, ?, ?, "
                                                    "?, ?, ?, ?, ?, ?, ?, ?)")),
                QVariantList{owner} + values);
        // The mark's ID is an INTEGER PRIMARY KEY, hence the rowid itself. It must be read on the
        // same connection and before any further insert, or it would name another row.
        answer = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
    });
    return Value(answer);
}

// Handles a single mark for each call, with the thirteen arguments described at SetBodyMark; the
// second one is the incident.
TSOAReply SetIncidentBodyMap(TKalmoraServer &server, TCall &call)
{
    return SetBodyMark(server, call, IncidentMarks);
}

// "SetProgressNoteBodyMap": as "SetIncidentBodyMap", for a note's marks.
TSOAReply SetProgressNoteBodyMap(TKalmoraServer &server, TCall &call)
{
    return SetBodyMark(server, call, NoteMarks);
}

// "SetDocumentBodyMap" (ID, document, ...): one mark of a document's chart.
TSOAReply SetDocumentBodyMap(TKalmoraServer &server, TCall &call)
{
    return SetBodyMark(server, call, DocumentMarks);
}

// ---------------------------------------------------------------- groups

// "JoinGroupList" (client): the therapy groups the client has not joined,
// as "name=ID" lines.
TSOAReply JoinGroupList(TKalmoraServer &server, TCall &call)
{
    const int client = VarToInt(ParamOrArg(call, QStringLiteral("ClientID"), 0));
    // Only a membership that is neither inactive nor deleted hides a group, so a group the client
    // has left is offered again. ORDER BY 1 sorts by the name shown, which is the company name or,
    // where that is null, the display name.
    return Value(NameValueLines(server,
                                QStringLiteral("SELECT COALESCE(G.COMPANY_NAME, G.DISPLAY_NAME), G.ID FROM CONTACT G WHERE "
                                               "G.CONTACT_TYPE = 'GP' AND COALESCE(G.DELETED, 'N') <> 'Y' AND NOT EXISTS "
                                               "(SELECT 1 FROM GROUP_MEMBER M WHERE M.GROUP_ID = G.ID AND M.CLIENT_ID = ? "
                                               "AND COALESCE(M.INACTIVED, 'N') <> 'Y' AND COALESCE(M.DELETED, 'N') <> 'Y') "
                                               "ORDER BY 1"),
                                {client}));
}

// "JoinGroups" (client, group IDs joined by ",", incident): the client
// becomes a member of each group, and the incident named (the one the record
// shows, when it is the client's), else the client's active incident, gets
// the group's plans.
TSOAReply JoinGroups(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT_TREATMENTPLAN"), 1);
    const int client = VarToInt(call.Arg(0));
    // Empty parts are dropped, so "12,,15," gives just "12" and "15".
    const QStringList groups = VarToStr(call.Arg(1)).split(QLatin1Char(','), Qt::SkipEmptyParts);
    int joined = 0;
    server.Run([&](QSqlDatabase &db) {
        QVariant incident;
        // The incident sent by the screen is used only if it belongs to this client and is not
        // deleted. This keeps the plans off another client's incident.
        if (const int shown = VarToInt(call.Arg(2)); shown > 0)
            incident = SQLScalar(db,
                                 QStringLiteral("SELECT ID FROM INCIDENT WHERE ID = ? AND CLIENT_ID = ? AND "
                                                "COALESCE(DELETED, 'N') <> 'Y'"),
                                 {shown, client});
        // No usable incident was named, so the client's active one is looked up. The expression is
        // built around a placeholder and needs the client bound twice. The result may still be
        // null, which the loop below allows for.
        if (incident.isNull() || !incident.isValid())
            incident = SQLScalar(db, QStringLiteral("SELECT ") + KalmoraClientActiveIncidentSql(QStringLiteral("?")),
                                 {client, client});
        // Memberships and their plans go into one transaction, so a failure at a later group does
        // not leave the earlier ones half joined.
        InTransaction(db, [&] {
            for (const QString &text : groups) {
                bool ok = false;
                const int group = text.trimmed().toInt(&ok);
                // Text that is no number, a number of zero or less, or a contact that is no group
                // is passed over, and the remaining groups are still joined. The query runs only
                // once the number itself is acceptable.
                if (!ok || group <= 0
                    || SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = ? AND CONTACT_TYPE = 'GP'"),
                                 {group})
                               .toInt()
                           == 0)
                    continue;
                // A client who is already an active member gets neither a second membership nor a
                // second set of plans. This also covers a group named twice in one call: the
                // second pass finds the row the first inserted, so "12,12" counts as one.
                if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM GROUP_MEMBER WHERE GROUP_ID = ? AND CLIENT_ID = ? "
                                                 "AND COALESCE(INACTIVED, 'N') <> 'Y'"),
                              {group, client})
                        .toInt()
                    > 0)
                    continue;
                SQLExec(db, QStringLiteral("INSERT INTO GROUP_MEMBER (ID, GROUP_ID, CLIENT_ID, INACTIVED) VALUES (?, ?, ?, "
                                           "'N')"),
                        {KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("GROUP_MEMBER")), group, client});
                // Counted before the plans are looked at, so the answer is the number of
                // memberships added, not of plans copied.
                ++joined;
                // Without an incident there is nothing to attach plans to; the membership stands
                // on its own.
                if (incident.isNull())
                    continue;
                // Copies all plans of the group in one statement; a group without plans inserts
                // nothing. The group itself becomes the payor. The plan takes effect and starts
                // today and expires 90 days later. Because these are copies, later edits to the
                // group's plans do not reach clients who have already joined.
                SQLExec(db, QStringLiteral("INSERT INTO INCIDENT_TREATMENTPLAN (INCIDENT_ID, FEE_CODE, VISITS, UNITS, "
                                           "PAYOR_ID, REF_NO, COMMENTS, EFFECTIVE_DATE, START_DATE, EXPIRY_DATE, "
                                           "CONTACT_TYPE, DELETED) SELECT ?, P.FEE_CODE, P.VISITS, P.UNITS, P.GROUP_ID, "
                                           "P.REF_NO, P.COMMENTS, ?, ?, ?, 'GP', 'N' FROM GROUP_TREATMENTPLAN P WHERE "
                                           "P.GROUP_ID = ? ORDER BY P.ID"),
                        {incident, QDate::currentDate().toString(Qt::ISODate), QDate::currentDate().toString(Qt::ISODate),
                         QDate::currentDate().addDays(90).toString(Qt::ISODate), group});
            }
        });
    });
    return Value(joined);
}

// ---------------------------------------------------------------- area

void CreateSchema(TKalmoraServer &server)
{
    // The three tables come from one template, so the shared SQL above fits them all.
    // AUTOINCREMENT keeps SQLite from reusing the ID of a deleted mark; a screen still holding an
    // old ID therefore cannot hit a newer mark. IF NOT EXISTS leaves an existing table as it is,
    // so a column added here would not appear in a database already created.
    for (const TBodyMapTable *t : {&IncidentMarks, &NoteMarks, &DocumentMarks})
        server.Exec(MarksSql(*t, QStringLiteral(
            "CREATE TABLE IF NOT EXISTS @T (ID INTEGER PRIMARY KEY AUTOINCREMENT, @O INTEGER, COORD_X "
            "FLOAT, COORD_Y FLOAT, PAIN_LEVEL INTEGER, HOW_OFTEN INTEGER, SYMPTOM_SHARP VARCHAR(1), SYMPTOM_DULLACHE "
            "VARCHAR(1), SYMPTOM_NUMB VARCHAR(1), SYMPTOM_SHOOTING VARCHAR(1), SYMPTOM_BURNING VARCHAR(1), SYMPTOM_TINGLING "
            "VARCHAR(1), SYMPTOM_DESCRIPTION TEXT)")));
    // The plans a therapy group hands to every client who joins it.
    server.Exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS GROUP_TREATMENTPLAN (ID INTEGER PRIMARY KEY, GROUP_ID INTEGER, FEE_CODE VARCHAR(16), "
        "VISITS INTEGER, UNITS INTEGER, REF_NO VARCHAR(64), COMMENTS TEXT)"));
}

void Register(TKalmoraServer &server)
{
    // Names the screen right behind each mark table. SetBodyMark asks for these modules by table
    // name when it decides whether an unchanged mark may pass.
    server.SetTableModules(QStringLiteral("INCIDENT_BODYMAP"), {BodyMapRight});
    server.SetTableModules(QStringLiteral("PROGRESSNOTE_BODYMAP"), {NoteBodyMapRight});
    server.SetTableModules(QStringLiteral("DOCUMENT_BODYMAP"), {DocumentBodyMapRight});
    RegisterHandlers(server, {
        {Lookup, "INCIDENT_ICD9TOICD10", IncidentICD9ToICD10, ReadRight(KalmoraScreens::ClientWork())},
        {Lookup, "ICD10", ICD10, SessionRead("a code table the screens pick from")},
        {Lookup, "ICD10ByICD9", ICD10ByICD9, SessionRead("a code table the screens pick from")},
        // The conversion's own right, which every screen offering it asks.
        {Contact, "ICD9TOICD10", ICD9ToICD10,
         WriteRight({KalmoraActionRights::ConvertICD9ToICD10}, KalmoraRightBits::Access)
             .And(TableWrite(QStringLiteral("INCIDENT_DIAGNOSIS"), KalmoraRightBits::AddOrEdit))},
    });
    // The mark writers are registered with AnyChange because one function adds, changes and
    // removes; which of the three rights applies is known only after SetBodyMark has read the ID
    // and the coordinates.
    RegisterHandlers(server, {
        {Operation, "INCIDENT_BODYMAP", IncidentBodyMap, ReadRight({KalmoraScreens::ClientRecord, BodyMapRight})},
        {Operation, "SetIncidentBodyMap", SetIncidentBodyMap,
         TableWrite(QStringLiteral("INCIDENT_BODYMAP"), KalmoraRightBits::AnyChange)},
        {Documentation, "PROGRESSNOTE_BODYMAP", ProgressNoteBodyMap,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {NoteBodyMapRight}))},
        {Documentation, "SetProgressNoteBodyMap", SetProgressNoteBodyMap,
         TableWrite(QStringLiteral("PROGRESSNOTE_BODYMAP"), KalmoraRightBits::AnyChange)},
        {Documentation, "DOCUMENT_BODYMAP", DocumentBodyMap,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {DocumentBodyMapRight}))},
        {Documentation, "SetDocumentBodyMap", SetDocumentBodyMap,
         TableWrite(QStringLiteral("DOCUMENT_BODYMAP"), KalmoraRightBits::AnyChange)},
        {Lookup, "JoinGroupList", JoinGroupList, ReadRight({KalmoraScreens::ClientRecord})},
        {Contact, "JoinGroups", JoinGroups,
         TableWrite(QStringLiteral("INCIDENT_TREATMENTPLAN"), KalmoraRightBits::Add)},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("SetIncidentBodyMap"),
                            KalmoraServerArguments::Declared({"Mark=id", "Incident=id!@INCIDENT", "-", "-",
                                                              "Pain=integer", "-", "-", "-", "-", "-", "-",
                                                              "Often=integer"}));
    // Entries go by position and must follow the argument numbers SetBodyMark reads: Pain is
    // argument 4 and Often argument 11, counted from 0. The "-" entries hold the places of the
    // coordinates and the six symptoms; leaving one out would shift the checks that follow onto
    // the wrong arguments.
    server.DeclareArguments(Documentation, QStringLiteral("SetProgressNoteBodyMap"),
                            KalmoraServerArguments::Declared({"Mark=id", "Note=id!@PROGRESS_NOTE", "-", "-",
                                                              "Pain=integer", "-", "-", "-", "-", "-", "-",
                                                              "Often=integer"}));
    server.DeclareArguments(Documentation, QStringLiteral("SetDocumentBodyMap"),
                            KalmoraServerArguments::Declared({"Mark=id", "Document=id!@DOCUMENT", "-", "-",
                                                              "Pain=integer", "-", "-", "-", "-", "-", "-",
                                                              "Often=integer"}));
    server.DeclareArguments(Contact, QStringLiteral("ICD9TOICD10"),
                            KalmoraServerArguments::Declared({"Row=id", "Diagnosis=id!", "Recurrence=id",
                                                              "Incident=id!@INCIDENT"}));
    // Incident names no table here, unlike in the declarations above: JoinGroups looks it up
    // itself and falls back to the active incident when it does not fit.
    server.DeclareArguments(Contact, QStringLiteral("JoinGroups"),
                            KalmoraServerArguments::Declared({"Client=id!@CONTACT", "Groups=ids", "Incident=id"}));
}

// ICD-9 codes still on Sean Gallagher's and Susan Baker's incidents with the
// ICD-10 codes proposed for them, two marks on Paul's back, and two therapy
// groups with their plans.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        // Fixed IDs with OR IGNORE make the load repeatable: rows already present are kept, not
        // overwritten.
        SQLExec(db, QStringLiteral(
                        "INSERT OR IGNORE INTO DIAGNOSIS (ID, CODE, DESCRIPTION, COUNTRY_ID, CODE_TYPE, DELISTED) VALUES "
                        "(761, '722.10', 'Displacement of lumbar intervertebral disc without myelopathy', 2, '09', "
                        "'N'), (762, '840.4', 'Sprain of rotator cuff', 2, '09', 'N'), (763, 'M51.26', 'Other "
                        "intervertebral disc displacement, lumbar region', 2, '10', 'N'), (764, 'M51.27', 'Other "
                        "intervertebral disc displacement, lumbosacral region', 2, '10', 'N'), (765, 'S46.011', "
                        "'Strain of muscle(s) and tendon(s) of the rotator cuff of right shoulder', 2, '10', 'N')"));
        // These rows have no fixed ID to collide on, so NOT EXISTS prevents duplicates. 722.10 has
        // two proposals and 840.4 has one, so ICD10ByICD9 can be seen answering both several lines
        // and a single one.
        SQLExec(db, QStringLiteral("INSERT INTO ICD9_ICD10 (ICD9, ICD10) SELECT V.A, V.B FROM (SELECT '722.10' AS A, "
                                   "'M51.26' AS B UNION ALL SELECT '722.10', 'M51.27' UNION ALL SELECT '840.4', "
                                   "'S46.011') V WHERE NOT EXISTS (SELECT 1 FROM ICD9_ICD10 X WHERE X.ICD9 = V.A AND "
                                   "X.ICD10 = V.B)"));
        // The 7th-letter entries are tied to the code's text, S46.011, not to the ID of its
        // diagnosis.
        SQLExec(db, QStringLiteral("INSERT INTO DIAGNOSIS_RECURRENCE (DIAGNOSIS_CODE, LETTER_7TH, DESCRIPTION, "
                                   "DELETED) SELECT 'S46.011', V.L, V.D, 'N' FROM (SELECT 'A' AS L, 'Initial "
                                   "encounter' AS D UNION ALL SELECT 'D', 'Subsequent encounter' UNION ALL SELECT "
                                   "'S', 'Sequela') V WHERE NOT EXISTS (SELECT 1 FROM DIAGNOSIS_RECURRENCE X WHERE "
                                   "X.DIAGNOSIS_CODE = 'S46.011' AND X.LETTER_7TH = V.L)"));
        // Uses the two ICD-9 diagnoses inserted above, leaving one code to convert on each of two
        // incidents.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, DIAGNOSIS_ID, DELETED, "
                                   "ORDINAL) VALUES (661, 306, 761, 'N', 1), (662, 302, 762, 'N', 1)"));
        // Marks number themselves, so a repeated load is recognised by the incident already having
        // some. If all its marks were removed, the next load adds these two again.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT_BODYMAP WHERE INCIDENT_ID = 301")).toInt() == 0)
            SQLExec(db, QStringLiteral("INSERT INTO INCIDENT_BODYMAP (INCIDENT_ID, COORD_X, COORD_Y, PAIN_LEVEL, "
                                       "SYMPTOM_SHARP, SYMPTOM_DULLACHE, SYMPTOM_NUMB, SYMPTOM_SHOOTING, "
                                       "SYMPTOM_BURNING, SYMPTOM_TINGLING, HOW_OFTEN, SYMPTOM_DESCRIPTION) VALUES "
                                       "(301, 0.375, 0.47, 6, 'N', 'Y', 'N', 'N', 'N', 'N', 4, 'Constant ache across "
                                       "the low back'), (301, 0.36, 0.66, 4, 'N', 'N', 'N', 'Y', 'N', 'Y', 2, "
                                       "'Shooting pain down the left leg when sitting')"));
        // Type 'GP' is what makes a contact a therapy group for JoinGroupList and JoinGroups.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, DISPLAY_NAME, "
                                   "LOCATION_ID, DELETED) VALUES (251901, 'GP', 'Back School', 'Back School', 1, 'N'), "
                                   "(251902, 'GP', 'Balance and Falls Prevention', 'Balance and Falls Prevention', 1, "
                                   "'N')"));
        // One plan for each group above, matched by GROUP_ID. Joining 251901 copies the plan of 8
        // visits to the client's incident, and joining 251902 the one of 10.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO GROUP_TREATMENTPLAN (ID, GROUP_ID, FEE_CODE, VISITS, UNITS, "
                                   "REF_NO, COMMENTS) VALUES (1, 251901, '97150', 8, 8, 'GRP-BACK', 'Back school, "
                                   "eight weekly classes'), (2, 251902, '97150', 10, 10, 'GRP-BAL', 'Balance "
                                   "class, ten sessions')"));
    });
}

} // namespace KalmoraServerRecordChartsArea

namespace {
// Constructed while the program's static objects are initialised, it hands over the area's name
// and its three entry functions, so nothing else here has to call them.
const TKalmoraServerAreaRegistrar RecordChartsArea({"RecordCharts", KalmoraServerRecordChartsArea::CreateSchema,
                                                    KalmoraServerRecordChartsArea::Register,
                                                    KalmoraServerRecordChartsArea::LoadDemo});
} // namespace
