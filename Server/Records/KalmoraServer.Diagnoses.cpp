// The diagnoses area: an incident's ordered diagnoses with their 7th
// letters, the code lists the diagnosis grid offers (by code and by
// description, body parts, injuries), a code's 7th-letter entries and
// whether it is delisted. Demo codes and the first incidents' diagnoses.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QSqlQuery>

namespace KalmoraServerDiagnosesArea {

using namespace KalmoraServerAreaHelpers;

// Both names are built during static initialisation, ahead of the registrar at the end of the
// file, because objects of one translation unit are initialised in order of definition.
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

using TCall = TKalmoraServer::TCall;

// "INCIDENT_DIAGNOSIS" (IncidentID): the incident's diagnoses in their order,
// each with the letter of its 7th-letter entry.
TSOAReply IncidentDiagnoses(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    // The alias R handed over here and the DR in the LETTER_7TH expression must match the aliases
    // in the FROM clause. The LEFT JOIN keeps diagnoses without a 7th-letter entry, which an inner
    // join would drop: demo row 601 comes back with a null letter. A row without ORDINAL sorts by
    // its ID instead, and R.ID also settles equal ordinals, so the order is stable.
    return DeclaredRows(server, call, Contact, QStringLiteral("INCIDENT_DIAGNOSIS"), QStringLiteral("R"),
                        QStringLiteral("INCIDENT_DIAGNOSIS"),
                        {{QStringLiteral("LETTER_7TH"), QStringLiteral("DR.LETTER_7TH")}},
                        QStringLiteral("FROM INCIDENT_DIAGNOSIS R LEFT JOIN DIAGNOSIS_RECURRENCE DR ON "
                                       "DR.ID = R.DIAGNOSISRECURRENCE_ID WHERE R.INCIDENT_ID = ? AND "
                                       "COALESCE(R.DELETED, 'N') <> 'Y' ORDER BY COALESCE(R.ORDINAL, R.ID), R.ID"),
                        {VarToInt(ParamOrArg(call, QStringLiteral("IncidentID"), 0))});
}

// "DiagnosisRecurrence" (DiagnosisID): the 7th-letter entries of the code.
TSOAReply DiagnosisRecurrence(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("DiagnosisID")});
    // Entries hang on the code's text, not on the diagnosis ID, so the ID is first turned into its
    // code: 704 gives S83.511 and thus entries 741 (A), 742 (D) and 743 (S). Diagnosis rows
    // sharing a code share its entries; 702 has none and selects no rows.
    return CatalogueRows(server, call, Lookup, QStringLiteral("DiagnosisRecurrence"),
        QStringLiteral("SELECT DR.ID, DR.LETTER_7TH, DR.DESCRIPTION FROM DIAGNOSIS_RECURRENCE DR JOIN DIAGNOSIS D "
            "ON D.CODE = DR.DIAGNOSIS_CODE WHERE D.ID = ? AND COALESCE(DR.DELETED, 'N') <> 'Y' ORDER BY "
            "DR.LETTER_7TH"),
        {VarToInt(ParamOrArg(call, QStringLiteral("DiagnosisID"), 0))});
}

// The code tables a lookup may name, upper case; empty for any other name.
QString CodeTable(const QVariant &AName)
{
    const QString table = VarToStr(AName).trimmed().toUpper();
    // A table name cannot be bound as an SQL parameter, so CodeByID and Codes insert it into the
    // statement text. This list limits what can get there. A table added here needs CODE and ID
    // columns, as both queries select them.
    static const QStringList codeTables{QStringLiteral("DIAGNOSIS"), QStringLiteral("BODYPART"), QStringLiteral("INJURY"),
                                       QStringLiteral("FEE"),       QStringLiteral("MODIFIER"), QStringLiteral("DIVISION")};
    // The normalised name is returned, not the caller's spelling: " fee " becomes FEE.
    return codeTables.contains(table) ? table : QString();
}

// "CodeByID" (table, ID): the code of a row of one of the code tables.
TSOAReply CodeByID(TKalmoraServer &server, TCall &call)
{
    const QString table = CodeTable(call.Arg(0));
    if (table.isEmpty())
        return TSOAReply::Error(QStringLiteral("Unknown code table <%1>.").arg(VarToStr(call.Arg(0))));
    // Unlike Codes, this does not test DELETED, so a record that still refers to a deleted row can
    // show its code.
    return Value(server.Scalar(QStringLiteral("SELECT CODE FROM %1 WHERE ID = ?").arg(table), {VarToInt(call.Arg(1))})
                     .toString());
}

// "Code" (table): the live rows of one of the code tables as "code=ID" lines, by code
// (the fee's default modifiers are picked from them).
TSOAReply Codes(TKalmoraServer &server, TCall &call)
{
    const QString table = CodeTable(call.Arg(0));
    if (table.isEmpty())
        return TSOAReply::Error(QStringLiteral("Unknown code table <%1>.").arg(VarToStr(call.Arg(0))));
    // True when the table has a DELETED column at all; it says nothing about single rows. Naming a
    // missing column would make the query fail.
    bool archived = false;
    // The lambda writes the flag by reference, so Run must have executed it by the time the query
    // below is put together.
    server.Run([&](QSqlDatabase &db) {
        archived = TKalmoraServer::TableColumns(db, table).contains(QLatin1String("DELETED"));
    });
    // The second placeholder becomes either the DELETED condition or nothing, leaving a plain
    // "SELECT CODE, ID FROM FEE ORDER BY CODE" for a table without that column.
    return Value(NameValueLines(server, QStringLiteral("SELECT CODE, ID FROM %1%2 ORDER BY CODE")
                                            .arg(table, archived ? QStringLiteral(" WHERE COALESCE(DELETED, 'N') <> 'Y'")
                                                                 : QString())));
}

// The incident's diagnoses need a read right of the client work screens, while the code tables are
// registered as session reads, each with a text saying what is read.
void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        {Contact, "INCIDENT_DIAGNOSIS", IncidentDiagnoses, ReadRight(KalmoraScreens::ClientWork())},
        {Lookup, "DiagnosisRecurrence", DiagnosisRecurrence, SessionRead("a code table the screens pick from")},
        {Lookup, "CodeByID", CodeByID, SessionRead("a code of a code table")},
        {Lookup, "Code", Codes, SessionRead("a code table the screens pick from")},
    });
    RegisterHandlers(server, {
        {Lookup, "DiagnosisByCode", [](TKalmoraServer &s, TCall &c) {
            // The country is bound twice: once to stand in for a null COUNTRY_ID, once to compare.
            // With 2, rows of country 2 and rows without a country match, rows of country 1 do
            // not. Delisted codes stay in the list; DiagnosisDelisted tells them apart.
            return Value(NameValueLines(s,
                               QStringLiteral("SELECT CODE, ID FROM DIAGNOSIS WHERE COALESCE(COUNTRY_ID, ?) = ? AND COALESCE(DELETED, 'N') <> 'Y' "
                                              "ORDER BY CODE"),
                               {VarToInt(c.Arg(0)), VarToInt(c.Arg(0))}));
        }, SessionRead("a code table the screens pick from")},
        {Lookup, "DiagnosisByDescription", [](TKalmoraServer &s, TCall &c) {
            // Same country rule as DiagnosisByCode, but the description is the name part of each
            // line. Two codes with equal descriptions give two lines that differ only in the ID.
            return Value(NameValueLines(s,
                               QStringLiteral("SELECT DESCRIPTION, ID FROM DIAGNOSIS WHERE COALESCE(COUNTRY_ID, ?) = ? AND COALESCE(DELETED, "
                                              "'N') <> 'Y' ORDER BY "
                                              "DESCRIPTION"),
                               {VarToInt(c.Arg(0)), VarToInt(c.Arg(0))}));
        }, SessionRead("a code table the screens pick from")},
        {Lookup, "BodyParts", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM BODYPART WHERE COALESCE(DELETED, 'N') <> 'Y' "
                                                          "ORDER BY DESCRIPTION")));
        }, SessionRead("a code table the screens pick from")},
        {Lookup, "Injuries", [](TKalmoraServer &s, TCall &) {
            return Value(NameValueLines(s, QStringLiteral("SELECT DESCRIPTION, ID FROM INJURY WHERE COALESCE(DELETED, 'N') <> 'Y' "
                                                          "ORDER BY DESCRIPTION")));
        }, SessionRead("a code table the screens pick from")},
        {Lookup, "DiagnosisDelisted", [](TKalmoraServer &s, TCall &c) {
            const QString delisted =
                s.Scalar(QStringLiteral("SELECT DELISTED FROM DIAGNOSIS WHERE ID = ?"), {VarToInt(c.Arg(0))}).toString();
            // Just an exact "Y" counts as delisted; a null DELISTED reads as an empty string and
            // so as not delisted. In the demo data 701 is delisted, 702 is not.
            return Value(BoolToYN(delisted == QLatin1String("Y")));
        }, SessionRead("whether a diagnosis code is delisted")},
    });
}

// Fixed IDs with INSERT OR IGNORE make this repeatable: a row whose ID already exists is left as
// it stands, edits included.
void LoadDemo(TKalmoraServer &server)
{
    RunInTransaction(server, [&](QSqlDatabase &db) {
        const struct
        {
            int ID;
            const char *Code, *Description, *Delisted;
        } codes[] = {
            {701, "M54.5", "Low back pain", "Y"},
            {702, "M54.50", "Low back pain, unspecified", "N"},
            {703, "M75.41", "Impingement syndrome of right shoulder", "N"},
            {704, "S83.511", "Sprain of anterior cruciate ligament of right knee", "N"},
            {705, "S93.401", "Sprain of unspecified ligament of right ankle", "N"},
            {706, "M54.2", "Cervicalgia", "N"},
        };
        // Country 2 and code type '10' are the same for all the demo codes, so the country-bound
        // lists offer them for country 2 only.
        for (const auto &c : codes)
            SQLExec(db,
                    QStringLiteral("INSERT OR IGNORE INTO DIAGNOSIS (ID, CODE, DESCRIPTION, COUNTRY_ID, CODE_TYPE, "
                                   "DELISTED) VALUES (?, ?, ?, 2, '10', ?)"),
                    {c.ID, QString::fromLatin1(c.Code), QString::fromLatin1(c.Description),
                     QString::fromLatin1(c.Delisted)});
        // Code must repeat the text of a diagnosis above exactly, since DiagnosisRecurrence joins
        // on it.
        const struct
        {
            int ID;
            const char *Code, *Letter, *Description;
        } letters[] = {
            {741, "S83.511", "A", "Initial encounter"}, {742, "S83.511", "D", "Subsequent encounter"},
            {743, "S83.511", "S", "Sequela"},           {744, "S93.401", "A", "Initial encounter"},
            {745, "S93.401", "D", "Subsequent encounter"}, {746, "S93.401", "S", "Sequela"},
        };
        for (const auto &l : letters)
            SQLExec(db,
                    QStringLiteral("INSERT OR IGNORE INTO DIAGNOSIS_RECURRENCE (ID, DIAGNOSIS_CODE, LETTER_7TH, "
                                   "DESCRIPTION, DELETED) VALUES (?, ?, ?, ?, 'N')"),
                    {l.ID, QString::fromLatin1(l.Code), QString::fromLatin1(l.Letter),
                     QString::fromLatin1(l.Description)});
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO BODYPART (ID, CODE, DESCRIPTION) VALUES (721, 'LS', "
                                   "'Lumbar spine'), (722, 'KN', 'Knee'), (723, 'SH', 'Shoulder'), (724, 'AN', "
                                   "'Ankle'), (725, 'CS', 'Cervical spine')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INJURY (ID, CODE, DESCRIPTION) VALUES (731, 'SP', "
                                   "'Sprain'), (732, 'ST', 'Strain'), (733, 'FX', 'Fracture'), (734, 'CT', "
                                   "'Contusion')"));
        // The rows point at IDs inserted above, while incidents 301 and 303 are not created here.
        // A 7th-letter entry has to belong to the row's own code: 603 pairs diagnosis 704 with
        // entry 741, both S83.511, and so shows the letter A. ORDINAL starts again at 1 for each
        // incident.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, DIAGNOSIS_ID, "
                                   "DIAGNOSISRECURRENCE_ID, BODYPART_ID, INJURY_ID, DELETED, ORDINAL) VALUES (601, "
                                   "301, 702, NULL, 721, 732, 'N', 1), (602, 301, 706, NULL, 725, 732, 'N', 2), (603, "
                                   "303, 704, 741, 722, 731, 'N', 1)"));
    });
}

} // namespace KalmoraServerDiagnosesArea

namespace {
// Constructing this static object hands Register and LoadDemo to the server; nothing else in this
// file calls them.
const TKalmoraServerAreaRegistrar DiagnosesArea({"Diagnoses", nullptr, KalmoraServerDiagnosesArea::Register,
                                                 KalmoraServerDiagnosesArea::LoadDemo});
} // namespace
