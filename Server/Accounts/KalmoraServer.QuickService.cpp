// Quick service entry on the development server: the service rows of a
// progress note or document, the codes chosen per fee, the fee details a new
// row takes, the rows still to be charged, and the incident's code
// requirements. A charge made from a row is linked to it by the database
// itself (the row ID travels in the charge's reference), so every poster and
// every removal of charges keeps the link right.
#include "Core/KalmoraServer.h"
#include "Schedule/KalmoraServer.Schedule.h"
#include "Core/KalmoraServerArea.h"

#include "Exceptions.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QSqlQuery>

namespace KalmoraServerQuickServiceArea {

using TCall = TKalmoraServer::TCall;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::FieldRows;

// The two service names under which the handlers are registered and their fields looked up. They
// stand above Registrar because statics of one source file are set up from top to bottom.
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);

// What differs between notes and documents.
struct TKind
{
    // Starts the function names and is also stored as KIND in NOTE_SERVICE_STATISTIC, so changing
    // it would cut the stored codes off from their notes.
    const char *Prefix;    // "PROGRESSNOTE" / "DOCUMENT"
    const char *Table;     // the service rows
    // Used in the queries and in CreateSchema alike, so the column made and the column read stay
    // the same.
    const char *NoteKey;   // their note column
    const char *Param;     // the note's parameter name
    // Joined as a subquery N, so both kinds must give the same column names; what a kind does not
    // have is given as NULL.
    const char *NoteSql;   // note N: INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, START_TIME, APPOINTMENT_ID
};

// Of takes this object by reference as a template argument, and Charges tells the kinds apart by
// its address. A copy of it would be treated as a document.
const TKind NoteKind{"PROGRESSNOTE", "PROGRESSNOTE_SERVICE", "PROGRESSNOTE_ID", "ProgressNoteID",
                     "SELECT ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, TIME_IN AS START_TIME, APPOINTMENT_ID FROM "
                     "PROGRESS_NOTE"};
// DOC_DATE is renamed to fit the shared queries. With no start time and no appointment here, the
// charges made from a document carry neither.
const TKind DocumentKind{"DOCUMENT", "DOCUMENT_SERVICE", "DOCUMENT_ID", "DocumentID",
                         "SELECT ID, INCIDENT_ID, DOC_DATE AS SERVICE_DATE, PROVIDER_ID, NULL AS START_TIME, NULL AS "
                         "APPOINTMENT_ID FROM DOCUMENT"};

// Joins the kind's prefix and a suffix to the function's name: DocumentKind with "_CHARGE" gives
// "DOCUMENT_CHARGE", the name Register uses for it.
QString Name(const TKind &AKind, const char *ASuffix)
{
    return QLatin1String(AKind.Prefix) + QLatin1String(ASuffix);
}

// Runs a query and answers its rows in the declared fields of a function. AFieldsOf lets a
// function borrow another's fields, as the document calls do from the note's.
TSOAReply Stream(TKalmoraServer &server, TCall &call, const QString &AService, const QString &AFunc,
                 const QString &ASql, const QVariantList &ABinds, const QString &AFieldsOf = QString())
{
    // The queries give bare NULLs and unnamed expressions, so their columns fit the fields by
    // position: a column added or moved in a query must follow the declaration.
    return FieldRows(server, call, ScheduleDeclaredFields(AService, AFieldsOf.isEmpty() ? AFunc : AFieldsOf),
        ASql,
        ABinds);
}

// "PROGRESSNOTE_SERVICE" / "DOCUMENT_SERVICE": the note's service rows with
// their fee's code and description and the incident they are charged to.
TSOAReply Services(TKalmoraServer &server, TCall &call, const TKind &AKind)
{
    CheckParams(call, {QLatin1String(AKind.Param)});
    // The left joins keep a service row in the list even when its fee, note or incident is not
    // found; those values are then empty. A row not yet charged gives 0 for its charge, the same
    // test Charges makes with "< 1".
    const QString sql =
        QStringLiteral("SELECT S.ID, S.%1, S.FEE_ID, S.UNITS, S.DURATION, S.MODIFIER_CODE1, S.MODIFIER_CODE2, "
                       "S.MODIFIER_CODE3, S.MODIFIER_CODE4, S.SERVICELOCATION_ID, F.CODE, F.DESCRIPTION, "
                       "COALESCE(S.SERVICETRANSACTION_ID, 0), COALESCE(F.TIMED_FEECODE, 'N'), NULL, I.DESCRIPTION, "
                       "I.ID, NULL, I.PRIMARY_PROVIDERID, I.BILLING_PROVIDERID, F.EXTENSIONTYPE_ID FROM %2 S LEFT JOIN "
                       "FEE F ON F.ID = S.FEE_ID LEFT JOIN (%3) N ON N.ID = S.%1 LEFT JOIN INCIDENT I ON I.ID = "
                       "N.INCIDENT_ID WHERE S.%1 = ? ORDER BY S.ID")
            .arg(QLatin1String(AKind.NoteKey), QLatin1String(AKind.Table), QLatin1String(AKind.NoteSql));
    return Stream(server, call, Documentation, Name(AKind, "_SERVICE"), sql,
                  {VarToInt(call.Param(QLatin1String(AKind.Param)))});
}

// "..._FEEDETAIL": what a row takes from the fee chosen on it.
TSOAReply FeeDetail(TKalmoraServer &server, TCall &call, const TKind &AKind)
{
    // All three parameters are checked, but the query goes by FeeID alone: the answer does not
    // depend on the note or on CheckModifiers.
    CheckParams(call, {QLatin1String(AKind.Param), QStringLiteral("FeeID"), QStringLiteral("CheckModifiers")});
    // A deleted or unknown fee gives no row at all. Null units become 1, while a stored 0 is
    // passed on as it is. Both kinds use the fields declared for the progress note.
    return Stream(server, call, Documentation, Name(AKind, "_FEEDETAIL"),
                  QStringLiteral("SELECT COALESCE(IS_PACKAGE, 'N'), DURATION, COALESCE(UNITS, 1), NULL, NULL, NULL, "
                                 "NULL, NULL, DESCRIPTION, COALESCE(TIMED_FEECODE, 'N'), EXTENSIONTYPE_ID FROM FEE "
                                 "WHERE ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                  {VarToInt(call.Param(QStringLiteral("FeeID")))}, QStringLiteral("PROGRESSNOTE_FEEDETAIL"));
}

// "..._INCIDENTSTATISTICS": the codes chosen per fee of the note; a fee
// chosen with no codes comes once with ID 0.
TSOAReply ChosenCodes(TKalmoraServer &server, TCall &call, const TKind &AKind)
{
    CheckParams(call, {QLatin1String(AKind.Param)});
    // Example: fee 7 with codes 11 and 12 and fee 8 chosen without codes give three rows, with IDs
    // 11, 12 and 0. The 0 comes from the NULL that UpdateCodes stores, and the left join keeps
    // that row although no diagnosis line fits it.
    return Stream(server, call, Operation, Name(AKind, "_INCIDENTSTATISTICS"),
                  QStringLiteral("SELECT COALESCE(C.STATISTIC_ID, 0), C.FEE_ID, D.DIAGNOSIS_ID, D.BODYPART_ID, "
                                 "D.INJURY_ID FROM NOTE_SERVICE_STATISTIC C LEFT JOIN INCIDENT_DIAGNOSIS D ON D.ID = "
                                 "C.STATISTIC_ID WHERE C.KIND = ? AND C.NOTE_ID = ? ORDER BY C.FEE_ID, C.ID"),
                  {QLatin1String(AKind.Prefix), VarToInt(call.Param(QLatin1String(AKind.Param)))},
                  QStringLiteral("PROGRESSNOTE_INCIDENTSTATISTICS"));
}

// "UpdateProgressNoteStatistics" / "UpdateDocumentStatistics" (note, fee,
// comma list of code lines): the fee's codes on the note become the list.
TSOAReply UpdateCodes(TKalmoraServer &server, TCall &call, const TKind &AKind)
{
    // Checked on the kind's own service table before any value is read, so a caller without the
    // right learns nothing from the messages below.
    server.CheckWriteRight(call.Session, QLatin1String(AKind.Table), 2);
    const int note = VarToInt(call.Arg(0));
    const int fee = VarToInt(call.Arg(1));
    QVariantList lines;
    // The whole list is read before the database is touched, so a bad code leaves the stored ones
    // as they were. "11, 12,,15" gives 11, 12 and 15; a part of blanks alone is not skipped and is
    // refused as invalid.
    for (const QString &part : VarToStr(call.Arg(2)).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("Invalid statistics code <%1>.").arg(part.trimmed()));
        lines << id;
    }
    // The arguments are declared in Register, but a note or fee of 0 or below is refused here too,
    // since the delete below goes by these numbers.
    if (note <= 0 || fee <= 0)
        throw Exception(QStringLiteral("Invalid note <%1> or fee <%2>.").arg(note).arg(fee));
    server.Run([&](QSqlDatabase &db) {
        // The delete and the inserts belong together: without the transaction, a failed insert
        // would leave the fee with part of its codes.
        if (!db.transaction())
            throw Exception(QStringLiteral("Cannot start a transaction"));
        try {
            // KIND is part of the key because a progress note and a document may have the same ID.
            SQLExec(db, QStringLiteral("DELETE FROM NOTE_SERVICE_STATISTIC WHERE KIND = ? AND NOTE_ID = ? AND FEE_ID = ?"),
                    {QLatin1String(AKind.Prefix), note, fee});
            // An empty list still leaves one row, with a null code. It records that the fee was
            // chosen without codes, which ChosenCodes answers with ID 0; with no row the fee would
            // vanish from that answer.
            if (lines.isEmpty())
                lines << QVariant();
            for (const QVariant &line : lines)
                SQLExec(db, QStringLiteral("INSERT INTO NOTE_SERVICE_STATISTIC (KIND, NOTE_ID, FEE_ID, STATISTIC_ID) "
                                           "VALUES (?, ?, ?, ?)"),
                        {QLatin1String(AKind.Prefix), note, fee, line});
        } catch (...) {
            // Undoes the delete as well, so the codes from before the call are back when the
            // caller sees the error.
            db.rollback();
            throw;
        }
        // Reached only when every row went in, as the catch above throws on.
        CommitTransaction(db);
    });
    return KalmoraServerAreaHelpers::Value(1);
}

// "PROGRESSNOTE_CHARGE" / "DOCUMENT_CHARGE": one row per service row not yet
// charged (a package gives its member fees), priced by the incident later.
TSOAReply Charges(TKalmoraServer &server, TCall &call, const TKind &AKind)
{
    // CheckModifiers must be a known parameter, but the query below does not use it.
    CheckParams(call, {QLatin1String(AKind.Param), QStringLiteral("CheckModifiers")});
    // PF is the fee on the row, P a member of it when it is a package, and F the fee charged. A
    // plain fee gives one line from the row's values, with 0 or null units as 1; a package of
    // three members gives three, with the package's rate, duration and units and no modifiers. A
    // package without live members gives none. The row's ID goes into one of the two last link
    // columns by kind, and Qt fills the lowest markers first, so the gap before %5 does no harm.
    const QString sql =
        QStringLiteral(
            "SELECT N.INCIDENT_ID, N.SERVICE_DATE, CASE WHEN P.ID IS NULL THEN 0 ELSE PF.ID END, CASE WHEN P.ID IS "
            "NULL THEN NULL ELSE PF.ID END, F.ID, F.DESCRIPTION, N.PROVIDER_ID, I.BILLING_PROVIDERID, "
            "S.SERVICELOCATION_ID, P.RATE, CASE WHEN P.ID IS NULL THEN S.DURATION ELSE P.DURATION END, "
            "COALESCE(P.QUANTITY, 1), COALESCE(P.VISITS, 1), CASE WHEN P.ID IS NULL THEN COALESCE(NULLIF(S.UNITS, 0), 1) "
            "ELSE COALESCE(P.UNITS, 1) END, CASE WHEN P.ID IS NULL THEN S.MODIFIER_CODE1 END, CASE WHEN P.ID IS NULL "
            "THEN S.MODIFIER_CODE2 END, CASE WHEN P.ID IS NULL THEN S.MODIFIER_CODE3 END, CASE WHEN P.ID IS NULL THEN "
            "S.MODIFIER_CODE4 END, 'N', COALESCE(F.SPLITINFO_REQUIRED, 'N'), CASE WHEN P.ID IS NULL THEN 0 ELSE "
            "COALESCE(P.ORDINAL, 0) END, I.SERVICELOCATION_ID, I.TREATMENTLOCATION_ID, COALESCE(I.AT_HOME, 'N'), NULL, "
            "N.START_TIME, 'N', 'N', 'N', N.APPOINTMENT_ID, %5, %6, NULL FROM %1 S JOIN (%3) N ON N.ID = S.%2 JOIN "
            "INCIDENT I ON I.ID = N.INCIDENT_ID JOIN FEE PF ON PF.ID = S.FEE_ID LEFT JOIN FEE_PACKAGE P ON "
            "PF.IS_PACKAGE = 'Y' AND P.PACKAGE_ID = PF.ID AND COALESCE(P.DELETED, 'N') <> 'Y' JOIN FEE F ON F.ID = "
            "COALESCE(P.FEE_ID, PF.ID) WHERE S.%2 = ? AND COALESCE(S.SERVICETRANSACTION_ID, 0) < 1 AND "
            "(COALESCE(PF.IS_PACKAGE, 'N') <> 'Y' OR P.ID IS NOT NULL) ORDER BY S.ID, COALESCE(P.ORDINAL, 0), P.ID")
            .arg(QLatin1String(AKind.Table), QLatin1String(AKind.NoteKey), QLatin1String(AKind.NoteSql))
            .arg(&AKind == &NoteKind ? QStringLiteral("S.ID") : QStringLiteral("NULL"),
                 &AKind == &NoteKind ? QStringLiteral("NULL") : QStringLiteral("S.ID"));
    // Both kinds answer in the fields of the appointment's charge, so a column changed in the
    // query must still fit that declaration.
    return Stream(server, call, Operation, Name(AKind, "_CHARGE"), sql,
                  {VarToInt(call.Param(QLatin1String(AKind.Param)))}, QStringLiteral("APPOINTMENT_CHARGE"));
}

// "INCIDENT_STATISTICS_REQUIREMENT" (IncidentID): which codes the parties
// paying the incident's services ask for.
TSOAReply StatisticsRequirement(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("IncidentID")});
    // One row per billing rule of the incident, in their order, and none when it has no rules. A
    // null requirement is answered as N, and the rows are not merged here.
    return Stream(server, call, Documentation, QStringLiteral("INCIDENT_STATISTICS_REQUIREMENT"),
                  QStringLiteral("SELECT COALESCE(DIAGNOSIS_REQUIRED, 'N'), COALESCE(BODYPART_REQUIRED, 'N'), "
                                 "COALESCE(INJURY_REQUIRED, 'N'), COALESCE(SERVICELOCATION_REQUIRED, 'N') FROM "
                                 "BILLING_RULE WHERE INCIDENT_ID = ? ORDER BY ORDINAL, ID"),
                  {VarToInt(call.Param(QStringLiteral("IncidentID")))});
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        using KalmoraServerAreaHelpers::EnsureTable;
        // Both tables are made alike but for the note column, which is what lets each query above
        // serve either kind through TKind.
        for (const TKind *kind : {&NoteKind, &DocumentKind})
            EnsureTable(db, QLatin1String(kind->Table),
                        {{kind->NoteKey, "INTEGER"}, {"FEE_ID", "INTEGER"}, {"UNITS", "INTEGER"}, {"DURATION", "INTEGER"},
                         {"MODIFIER_CODE1", "VARCHAR(16)"}, {"MODIFIER_CODE2", "VARCHAR(16)"},
                         {"MODIFIER_CODE3", "VARCHAR(16)"}, {"MODIFIER_CODE4", "VARCHAR(16)"},
                         {"SERVICELOCATION_ID", "INTEGER"}, {"SERVICETRANSACTION_ID", "INTEGER"}});
        // STATISTIC_ID may stay null: that is how a fee chosen without codes is kept. KIND holds
        // the prefix from TKind.
        EnsureTable(db, QStringLiteral("NOTE_SERVICE_STATISTIC"),
                    {{"KIND", "VARCHAR(16)"}, {"NOTE_ID", "INTEGER"}, {"FEE_ID", "INTEGER"}, {"STATISTIC_ID", "INTEGER"}});
        // The two columns the triggers below go by: REFERENCE_ID for a progress note's row,
        // SOURCE_ID for a document's.
        EnsureTable(db, QStringLiteral("SERVICE_TRANSACTION"), {{"REFERENCE_ID", "INTEGER"}, {"SOURCE_ID", "INTEGER"}});
        // A charge names the note row it was made from in its reference and
        // the document row in its source; removing the charge frees the row.
        SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS QUICK_SERVICE_LINK AFTER INSERT ON SERVICE_TRANSACTION "
                                   "BEGIN UPDATE PROGRESSNOTE_SERVICE SET SERVICETRANSACTION_ID = NEW.ID WHERE "
                                   "NEW.REFERENCE_ID > 0 AND ID = NEW.REFERENCE_ID; UPDATE DOCUMENT_SERVICE SET "
                                   "SERVICETRANSACTION_ID = NEW.ID WHERE NEW.SOURCE_ID > 0 AND ID = NEW.SOURCE_ID; END"));
        // A charge replaced by an edit (posted anew with the old one as its
        // original, then the old one removed) keeps the note's, document's or
        // timesheet's row: the row moves to the replacement, so nothing charges
        // it again. Removing a charge nothing replaces frees a note's or
        // document's row (a timesheet's block stays charged).
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name = "
                                         "'QUICK_SERVICE_UNLINK'"))
                .toInt()
            > 0)
            SQLExec(db, QStringLiteral("DROP TRIGGER QUICK_SERVICE_UNLINK"));
        // Example: charge 500 of note row 9061 is replaced by 510, whose original is 500. When 500
        // is deleted, 510 takes over reference 9061 if it has none, and the row then points to
        // 510. With no replacement MAX gives NULL, which Charges reads as not charged; the
        // timesheet's update has an EXISTS so that it keeps its value instead. IF NOT EXISTS
        // leaves a trigger already in the database as it is, so a change of this text does not
        // reach it.
        SQLExec(db, QStringLiteral(
                        "CREATE TRIGGER IF NOT EXISTS QUICK_SERVICE_RELINK AFTER DELETE ON SERVICE_TRANSACTION BEGIN "
                        "UPDATE SERVICE_TRANSACTION SET REFERENCE_ID = OLD.REFERENCE_ID WHERE ORIGINAL_TRANSACTION_ID = "
                        "OLD.ID AND OLD.REFERENCE_ID > 0 AND COALESCE(REFERENCE_ID, 0) < 1; "
                        "UPDATE SERVICE_TRANSACTION SET SOURCE_ID = OLD.SOURCE_ID WHERE ORIGINAL_TRANSACTION_ID = OLD.ID "
                        "AND OLD.SOURCE_ID > 0 AND COALESCE(SOURCE_ID, 0) < 1; "
                        "UPDATE PROGRESSNOTE_SERVICE SET SERVICETRANSACTION_ID = (SELECT MAX(R.ID) FROM "
                        "SERVICE_TRANSACTION R WHERE R.ORIGINAL_TRANSACTION_ID = OLD.ID) WHERE SERVICETRANSACTION_ID = "
                        "OLD.ID; UPDATE DOCUMENT_SERVICE SET SERVICETRANSACTION_ID = (SELECT MAX(R.ID) FROM "
                        "SERVICE_TRANSACTION R WHERE R.ORIGINAL_TRANSACTION_ID = OLD.ID) WHERE SERVICETRANSACTION_ID = "
                        "OLD.ID; UPDATE TIMESHEET_CHARGED SET TRANSACTION_ID = (SELECT MAX(R.ID) FROM SERVICE_TRANSACTION "
                        "R WHERE R.ORIGINAL_TRANSACTION_ID = OLD.ID) WHERE TRANSACTION_ID = OLD.ID AND EXISTS (SELECT 1 "
                        "FROM SERVICE_TRANSACTION R WHERE R.ORIGINAL_TRANSACTION_ID = OLD.ID); END"));
    });
}

// Makes a handler with the plain signature that registration takes from a function that also needs
// a kind. The kind and the function are fixed at compile time, so each pair is a function of its
// own and no state is kept.
template <const TKind &K, TSOAReply (*F)(TKalmoraServer &, TCall &, const TKind &)>
TSOAReply Of(TKalmoraServer &server, TCall &call)
{
    return F(server, call, K);
}

void Register(TKalmoraServer &server)
{
    // The reads share one list of rights, the clinical views and both quick service rights,
    // whichever kind they answer for. The two writes ask for the edit right on their own table
    // instead, the table UpdateCodes checks once more.
    KalmoraServerAreaHelpers::RegisterHandlers(
        server, {{Documentation, "PROGRESSNOTE_SERVICE", Of<NoteKind, Services>,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))},
                 {Documentation, "DOCUMENT_SERVICE", Of<DocumentKind, Services>,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))},
                 {Documentation, "PROGRESSNOTE_FEEDETAIL", Of<NoteKind, FeeDetail>,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))},
                 {Documentation, "DOCUMENT_FEEDETAIL", Of<DocumentKind, FeeDetail>,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))},
                 {Operation, "PROGRESSNOTE_INCIDENTSTATISTICS", Of<NoteKind, ChosenCodes>,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))},
                 {Operation, "DOCUMENT_INCIDENTSTATISTICS", Of<DocumentKind, ChosenCodes>,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))},
                 {Operation, "UpdateProgressNoteStatistics", Of<NoteKind, UpdateCodes>,
                  TableWrite(QStringLiteral("PROGRESSNOTE_SERVICE"), KalmoraRightBits::Edit)},
                 {Operation, "UpdateDocumentStatistics", Of<DocumentKind, UpdateCodes>,
                  TableWrite(QStringLiteral("DOCUMENT_SERVICE"), KalmoraRightBits::Edit)},
                 {Operation, "PROGRESSNOTE_CHARGE", Of<NoteKind, Charges>,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))},
                 {Operation, "DOCUMENT_CHARGE", Of<DocumentKind, Charges>,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))},
                 {Documentation, "INCIDENT_STATISTICS_REQUIREMENT", StatisticsRequirement,
                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))}});
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("UpdateProgressNoteStatistics"),
                            KalmoraServerArguments::Declared({"Note=id!", "Fee=id", "-"}));
    // The three places are those UpdateCodes reads with Arg(0) to Arg(2): the document, the fee
    // and the list of codes. The list is taken apart and checked there.
    server.DeclareArguments(Operation, QStringLiteral("UpdateDocumentStatistics"),
                            KalmoraServerArguments::Declared({"Document=id!", "Fee=id", "-"}));
}

// Sean Gallagher's visit of 10 December: a note with two services not yet charged.
void LoadDemo(TKalmoraServer &server)
{
    // Note 906 stands for the whole set, so loading again adds nothing and does not run into the
    // fixed IDs below.
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE WHERE ID = 906")).toInt() > 0)
        return;
    // The times fit each other: 660 less 600 is the treatment duration of 60.
    server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, SERVICE_DATE, PROVIDER_ID, INCIDENT_ID, TIME_IN, TIME_OUT, "
                               "TREATMENT_DURATION, NOTE_STATUS, DELETED) VALUES (906, '2026-12-10', 221, 306, 600, "
                               "660, 60, 'X', 'N')"));
    // SERVICETRANSACTION_ID is left out and so null, which is what makes both rows open for
    // PROGRESSNOTE_CHARGE. Their durations of 30 each add up to the note's 60.
    server.Exec(QStringLiteral("INSERT INTO PROGRESSNOTE_SERVICE (ID, PROGRESSNOTE_ID, FEE_ID, UNITS, DURATION, "
                               "SERVICELOCATION_ID) VALUES (9061, 906, 7, 2, 30, NULL), (9062, 906, 8, 2, 30, NULL)"));
}

// Hands the area's schema, handlers and demo data to the server under one name. It stands last so
// that the constants and kinds above are set up before it.
const TKalmoraServerAreaRegistrar Registrar({"QuickService", CreateSchema, Register, LoadDemo, true});

} // namespace KalmoraServerQuickServiceArea
