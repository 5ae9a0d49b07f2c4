// The client search area: the client list's searches (by name, numbers,
// phone, policy, invoice, health number, birth date, e-mail, guardian and
// SSN, always within the listing option and office the list shows), the
// criteria by which the list flags clients, the copy of a client, and the
// first incident the quick new-client dialog opens.
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Records/KalmoraServer.Clients.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>

namespace KalmoraServerRecordSearchArea {

using namespace KalmoraServerAreaHelpers;

// Handlers here answer functions of the Contact service, and the area registrar at the end of the
// file hands the server the hooks that prepare columns, register the handlers and fill in demo
// values. The three searches start from the SQL tail that ListedClients builds and append their
// own conditions to it. SQL text and bind list grow side by side, so a condition must add its
// values in the order of its question marks, after the listing's own. The two writes check the
// caller's right first, then do their inserts and updates in one transaction.
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
using TCall = TKalmoraServer::TCall;

// The clients a listing option and office show: 0 all, 1 active, 2
// discharged, 3 unapproved; an office of 0 or below means every office. The
// current incident is the newest one not archived, as in the listing.
QString ListedClients(const QList<int> &AOffices, int AOption, int ALocation, QVariantList &ABinds)
{
    // The newest incident is the highest ID not marked deleted: of incidents 5, 7 and 9 with 9
    // deleted, 7 is joined. Left joins keep contacts that have no CLIENT row or no incident. A
    // null DELETED counts as 'N'. The text ends inside its WHERE, so whatever is appended must
    // begin with AND.
    QString sql = QStringLiteral(
        "FROM CONTACT C LEFT JOIN CLIENT CL ON CL.ID = C.ID LEFT JOIN INCIDENT I ON I.ID = (SELECT MAX(X.ID) FROM "
        "INCIDENT X WHERE X.CLIENT_ID = C.ID AND COALESCE(X.DELETED, 'N') <> 'Y') WHERE C.CONTACT_TYPE = 'PT' AND "
        "COALESCE(C.DELETED, 'N') <> 'Y' AND COALESCE(CL.DELETED, 'N') <> 'Y'");
    // The incident's date is taken first, then the contact's, then an empty string, so a client
    // without any discharge date compares as active instead of dropping out on a null.
    const QString discharge = QStringLiteral("COALESCE(I.DISCHARGE_DATE, C.DISCHARGE_DATE, '')");
    // Option 0 and any number other than 1, 2 and 3 add no clause. For option 3 a missing approval
    // flag reads as 'Y', so just clients explicitly marked 'N' are listed.
    if (AOption == 1)
        sql += QStringLiteral(" AND %1 = ''").arg(discharge);
    else if (AOption == 2)
        sql += QStringLiteral(" AND %1 <> ''").arg(discharge);
    else if (AOption == 3)
        sql += QStringLiteral(" AND COALESCE(CL.WEB_APPROVED, C.WEB_APPROVED, 'Y') = 'N'");
    // Only the offices the caller may list: "every office" is every one of those.
    if (ALocation > 0) {
        // The CLIENT row's office wins over the contact's. A client with neither fails this
        // comparison and is not listed under a single office.
        sql += QStringLiteral(" AND COALESCE(CL.LOCATION_ID, C.LOCATION_ID) = ?");
        // An office outside the caller's list is bound as -1 in place of the number asked for, so
        // the query still runs but does not show that office's clients.
        ABinds << (AOffices.contains(ALocation) ? ALocation : -1);
    } else {
        // Clients with no office, stored as null or as 0 or below, belong to the "every office"
        // listing whatever offices the caller may list.
        sql += QStringLiteral(" AND (COALESCE(CL.LOCATION_ID, C.LOCATION_ID, 0) <= 0 OR COALESCE(CL.LOCATION_ID, "
                              "C.LOCATION_ID) IN (%1))")
                   .arg(IDsIn());
        ABinds << IDArray(AOffices);
    }
    // ABinds now holds the office value for this text. Callers put their own binds behind it,
    // because their conditions follow it in the statement.
    return sql;
}

// The offices a search may find clients at: where the caller holds one of
// the searching screens' rights.
QList<int> SearchOffices(TKalmoraServer &server, const TCall &call)
{
    // These are the same three screens that Register names in the read rights of the searches; a
    // screen added in one place needs adding in the other.
    return KalmoraClientListOffices(server, call.Session,
                                    {KalmoraScreens::ClientList, KalmoraScreens::ClientRecord, KalmoraScreens::Schedule});
}

// A LIKE pattern that finds the text anywhere, its wildcards taken literally.
QString Containing(const QString &AText)
{
    // Upper case here pairs with UPPER() around the column in the conditions, and the escaped
    // wildcards need the ESCAPE clause beside LIKE. The text " bak " becomes %BAK%.
    return QLatin1Char('%') + LikeLiteral(AText.trimmed().toUpper()) + QLatin1Char('%');
}


// "SearchClient" (mode, text, listing option, office): the IDs of the
// clients found, one per line, in name order.
TSOAReply SearchClient(TKalmoraServer &server, TCall &call)
{
    const int mode = VarToInt(call.Arg(0));
    const QString text = VarToStr(call.Arg(1)).trimmed();
    QVariantList binds;
    const QString from = ListedClients(SearchOffices(server, call), VarToInt(call.Arg(2)), VarToInt(call.Arg(3)), binds);
    // An empty text would turn into the pattern %%, which matches every listed client, so it
    // answers an empty list instead.
    if (text.isEmpty())
        return Value(QString());
    // This holds one question mark. Each %1 it replaces in a condition below therefore needs one
    // value in "own", and a single arg() call fills all the %1 places at once.
    const QString like = QStringLiteral(" LIKE ? ESCAPE '\\'");
    QString where;
    QVariantList own;
    // Each case sets the condition and its values together. Birth dates have a function of their
    // own, and a number without a case ends in the error reply.
    switch (mode) {
    // The name is tried as displayed and as first name, blank, last name, so "susan b" finds a
    // client whose display name is written last name first. Two patterns mean two values.
    case 1:
        where = QStringLiteral("(UPPER(C.DISPLAY_NAME)%1 OR UPPER(COALESCE(C.FIRST_NAME, '') || ' ' || "
                               "COALESCE(C.LAST_NAME, ''))%1)")
                    .arg(like);
        own << Containing(text) << Containing(text);
        break;
    case 2:
        where = QStringLiteral("UPPER(COALESCE(CL.FILE_NUMBER, C.FILE_NUMBER, ''))") + like;
        own << Containing(text);
        break;
    case 3: {
        // Both sides are compared without punctuation: "555-01" becomes 55501 and finds a home
        // phone stored as (416) 555-0100. A text without digits would match any phone, so it
        // answers nothing. Digits hold no LIKE wildcards, hence no ESCAPE here.
        const QString digits = Digits(text);
        if (digits.isEmpty())
            return Value(QString());
        where = QStringLiteral("REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(COALESCE(C.HOME_PHONE, ''), '(', ''), ')', ''), "
                               "'-', ''), ' ', ''), '.', '') LIKE ?");
        own << QLatin1Char('%') + digits + QLatin1Char('%');
        break;
    }
    // EXISTS keeps a client with several matching policies to one line in the answer, which a
    // plain join would not. All the client's incidents are looked at, not just the current one
    // joined as I.
    case 4:
        where = QStringLiteral("EXISTS (SELECT 1 FROM INCIDENT_POLICYCLAIM P JOIN INCIDENT PI ON PI.ID = P.INCIDENT_ID "
                               "WHERE PI.CLIENT_ID = C.ID AND (UPPER(COALESCE(P.POLICY_NUMBER, ''))%1 OR "
                               "UPPER(COALESCE(P.CLAIM_NUMBER, ''))%1 OR UPPER(COALESCE(P.ID_NUMBER, ''))%1))")
                    .arg(like);
        own << Containing(text) << Containing(text) << Containing(text);
        break;
    case 5: {
        bool ok = false;
        // Text that is no whole number, such as "12a", or one too large for an int fails the
        // conversion and answers an empty list, not an error.
        const int number = text.toInt(&ok);
        if (!ok || number <= 0)
            return Value(QString());
        where = QStringLiteral("EXISTS (SELECT 1 FROM INVOICE V WHERE V.CLIENT_ID = C.ID AND V.INVOICE_NO = ? AND "
                               "COALESCE(V.DELETED, 'N') <> 'Y')");
        own << number;
        break;
    }
    // A health number must match in full, though blanks and letter case do not count: "hn 4412
    // 0871" finds HN44120871.
    case 6:
        where = QStringLiteral("UPPER(REPLACE(COALESCE(CL.HEALTH_NUMBER, ''), ' ', '')) = ?");
        own << QString(text).remove(QLatin1Char(' ')).toUpper();
        break;
    case 8:
        where = QStringLiteral("(UPPER(COALESCE(C.HOME_EMAIL, ''))%1 OR UPPER(COALESCE(C.WORK_EMAIL, ''))%1)").arg(like);
        own << Containing(text) << Containing(text);
        break;
    // Guardians are matched in the form "last, first", so "baker, s" works while "susan baker"
    // does not. Guardian links marked deleted are left out.
    case 9:
        where = QStringLiteral("EXISTS (SELECT 1 FROM CLIENT_GUARDIAN G JOIN CONTACT GC ON GC.ID = G.ID WHERE "
                               "G.CLIENT_ID = C.ID AND COALESCE(G.DELETED, 'N') <> 'Y' AND "
                               "UPPER(COALESCE(GC.LAST_NAME, '') || ', ' || COALESCE(GC.FIRST_NAME, ''))%1)")
                    .arg(like);
        own << Containing(text);
        break;
    // The whole number is compared with hyphens and blanks removed on both sides, so 123456789
    // finds 123-45-6789.
    case 10:
        where = QStringLiteral("REPLACE(REPLACE(COALESCE(CL.SSN, ''), '-', ''), ' ', '') = ?");
        own << QString(text).remove(QLatin1Char('-')).remove(QLatin1Char(' '));
        break;
    default:
        return TSOAReply::Error(QStringLiteral("Unknown search mode %1.").arg(mode));
    }
    // The listing's binds come before the mode's because its text comes first in the statement.
    // Both texts go in through one arg() call, so neither is searched for further % markers. The
    // ID settles the order of clients with equal names.
    return Value(IDLines(server,
                         QStringLiteral("SELECT C.ID %1 AND %2 ORDER BY C.DISPLAY_NAME COLLATE NOCASE, C.ID").arg(from, where),
                         binds + own));
}

// "SearchClientByBirthDate" (date, listing option, office).
TSOAReply SearchClientByBirthDate(TKalmoraServer &server, TCall &call)
{
    const QDate born = VarToDate(call.Arg(0));
    // A date that cannot be read answers an empty list before any query is run.
    if (!born.isValid())
        return Value(QString());
    QVariantList binds;
    const QString from = ListedClients(SearchOffices(server, call), VarToInt(call.Arg(1)), VarToInt(call.Arg(2)), binds);
    // This value belongs to the question mark appended after the listing's text. The first ten
    // characters of the stored date are compared, so "1980-05-17 00:00:00" matches 1980-05-17.
    binds << born.toString(Qt::ISODate);
    return Value(IDLines(server,
                         QStringLiteral("SELECT C.ID %1 AND SUBSTR(COALESCE(CL.BIRTH_DATE, C.BIRTH_DATE, ''), 1, 10) = ? "
                                        "ORDER BY C.DISPLAY_NAME COLLATE NOCASE, C.ID")
                             .arg(from),
                         binds));
}

// "SearchClientByCriteria" (ProviderID, DivisionID, ServiceLocationID,
// EmailOption, ClientOption): the clients whose current incident has the
// provider and division, at the office; EmailOption 1 with an e-mail, -1
// without, 0 either. -1 leaves a criterion out.
TSOAReply SearchClientByCriteria(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ProviderID"), QStringLiteral("DivisionID"), QStringLiteral("ServiceLocationID"),
                       QStringLiteral("EmailOption"), QStringLiteral("ClientOption")});
    // The index is the place of the value when the call sends its values without names, so it must
    // follow the order of the names checked above.
    const auto param = [&](const char *AName, int AIndex) {
        return VarToInt(ParamOrArg(call, QString::fromLatin1(AName), AIndex));
    };
    const int provider = param("ProviderID", 0), division = param("DivisionID", 1);
    const int location = param("ServiceLocationID", 2), email = param("EmailOption", 3);
    QVariantList binds;
    // The office goes through ListedClients rather than a clause of its own, so it is held to the
    // caller's offices just as in the text searches; -1 there means every office.
    QString sql = QStringLiteral("SELECT C.ID, C.DISPLAY_NAME, NULL, COALESCE(CL.LOCATION_ID, C.LOCATION_ID) ")
                  + ListedClients(SearchOffices(server, call), param("ClientOption", 4), location, binds);
    // Zero leaves the criterion out just as -1 does. Once a provider or division is asked for,
    // clients without a current incident drop out, since their joined columns are null.
    if (provider > 0) {
        sql += QStringLiteral(" AND I.PRIMARY_PROVIDERID = ?");
        binds << provider;
    }
    if (division > 0) {
        sql += QStringLiteral(" AND I.DIVISION_ID = ?");
        binds << division;
    }
    // The two addresses are joined before the test, so either one is enough to count as having
    // e-mail, and a pair holding just blanks counts as none.
    const QString mail = QStringLiteral("TRIM(COALESCE(C.HOME_EMAIL, '') || COALESCE(C.WORK_EMAIL, ''))");
    if (email > 0)
        sql += QStringLiteral(" AND %1 <> ''").arg(mail);
    else if (email < 0)
        sql += QStringLiteral(" AND %1 = ''").arg(mail);
    sql += QStringLiteral(" ORDER BY C.DISPLAY_NAME COLLATE NOCASE, C.ID");
    return CatalogueRows(server, call, Contact, call.Request.Func, sql, binds);
}

// "CloneContact" (client): a new client with the client's contact and client
// details (not the file number); the copy's ID, 0 for an unknown client.
TSOAReply CloneContact(TKalmoraServer &server, TCall &call)
{
    // The 1 is the right to add, as in the registration of this function; the changes below use 2
    // for editing.
    server.CheckWriteRight(call.Session, QStringLiteral("CLIENT"), 1);
    const int source = VarToInt(call.Arg(0));
    int id = 0;
    server.Run([&](QSqlDatabase &db) {
        // An unknown or deleted contact, or one that is not of type 'PT', leaves id at 0, and that
        // is the answer.
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = ? AND CONTACT_TYPE = 'PT' AND "
                                         "COALESCE(DELETED, 'N') <> 'Y'"),
                      {source})
                .toInt()
            == 0)
            return;
        // The column names are read from the table itself, so a column added later is copied
        // without a change here. One that must not be shared between two clients has to be put
        // into the list below.
        const auto columns = [&](const QString &ATable, const QStringList &AFresh) {
            QStringList kept;
            for (const QString &c : TKalmoraServer::TableColumns(db, ATable))
                if (!AFresh.contains(c))
                    kept << Quoted(c);
            return kept.join(QStringLiteral(", "));
        };
        // These values belong to the source alone: its keys, deletion marks and active incident. A
        // column left out takes the table's default in the copy. DELETED must be here also because
        // the contact insert names it itself, and a column may not appear twice.
        const QStringList fresh{QStringLiteral("ID"), QStringLiteral("FILE_NUMBER"), QStringLiteral("DELETED"),
                                QStringLiteral("DELETE_STAMP"), QStringLiteral("DELETED_BY"),
                                QStringLiteral("LAST_TRANSACTIONID"), QStringLiteral("ACTIVE_INCIDENTID"),
                                QStringLiteral("WC_ID"), QStringLiteral("PHYSIOTEC_ID")};
        InTransaction(db, [&] {
            // One new ID serves both rows, since a CLIENT row is joined to its contact by equal
            // IDs. The transaction keeps a contact from being stored without its client details if
            // the second insert fails.
            id = KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("CONTACT"));
            const QString contact = columns(QStringLiteral("CONTACT"), fresh);
            // The same column list fills both %1 places, which keeps the target and source columns
            // in step.
            SQLExec(db, QStringLiteral("INSERT INTO CONTACT (ID, DELETED, %1) SELECT ?, 'N', %1 FROM CONTACT WHERE ID = ?")
                            .arg(contact),
                    {id, source});
            const QString client = columns(QStringLiteral("CLIENT"), fresh);
            // A source without a CLIENT row selects nothing, so no row is added and the copy has
            // none either. DELETED is not set here; the searches read a null as 'N'.
            SQLExec(db, QStringLiteral("INSERT INTO CLIENT (ID, %1) SELECT ?, %1 FROM CLIENT WHERE ID = ?").arg(client),
                    {id, source});
        });
    });
    return Value(id);
}

// "UpdateClientIncident" (client, incident, provider, description, division,
// colour, referral contact, referral date, assessment date, usual fee,
// billing location): incident -1 opens a new incident of the client, any
// other is changed. Answers the incident's ID.
TSOAReply UpdateClientIncident(TKalmoraServer &server, TCall &call)
{
    const int client = VarToInt(call.Arg(0));
    int incident = VarToInt(call.Arg(1));
    // Registration accepts the right to add or to edit; here the one that fits the call is
    // demanded, 1 for a new incident and 2 for a change.
    server.CheckWriteRight(call.Session, QStringLiteral("INCIDENT"), incident > 0 ? 2 : 1);
    QString description = VarToStr(call.Arg(3)).trimmed().left(128);
    // Arguments 2 to 10 stand in the order of the nine question marks in the SET text below. A
    // value moved in one must be moved in the other.
    const QVariantList values{IDOrNull(call.Arg(2)),    description,
                              IDOrNull(call.Arg(4)),    IDOrNull(call.Arg(5)),
                              IDOrNull(call.Arg(6)),    IsoDateOrNull(VarToDate(call.Arg(7))),
                              IsoDateOrNull(VarToDate(call.Arg(8))),  IDOrNull(call.Arg(9)),
                              IDOrNull(call.Arg(10))};
    server.Run([&](QSqlDatabase &db) {
        const QVariant office = SQLScalar(db, QStringLiteral("SELECT COALESCE(CL.LOCATION_ID, C.LOCATION_ID) FROM CONTACT C "
                                                             "LEFT JOIN CLIENT CL ON CL.ID = C.ID WHERE C.ID = ? AND "
                                                             "C.CONTACT_TYPE = 'PT'"),
                                          {client});
        // A null office does not prove the client unknown, since a contact may have no office. The
        // second query tells the two apart before anything is written.
        if (office.isNull() && SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = ?"), {client}).toInt() == 0)
            throw Exception(QStringLiteral("Unknown client %1.").arg(client));
        // A null clears the other fields, but the billing location keeps its stored value when
        // none is sent.
        const QString set = QStringLiteral("PRIMARY_PROVIDERID = ?, DESCRIPTION = ?, DIVISION_ID = ?, APPOINTMENTCOLOR_ID = "
                                           "?, REFERRALSOURCE_ID = ?, REFERRAL_DATE = ?, ASSESSMENT_DATE = ?, FEE_ID = ?, "
                                           "BILLINGLOCATION_ID = COALESCE(?, BILLINGLOCATION_ID)");
        InTransaction(db, [&] {
            // Any ID of 0 or below opens an incident, not just -1. The insert stores the fixed
            // facts, among them the client's office and today's date, and the update after it
            // fills in the rest for new and changed incidents alike.
            if (incident <= 0) {
                incident = KalmoraServerSecuritySequences::NextTableID(db, QStringLiteral("INCIDENT"));
                SQLExec(db, QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, SERVICELOCATION_ID, CONTACT_DATE, "
                                           "CREATE_STAMP, USER_ID, DELETED) VALUES (?, ?, ?, ?, ?, ?, 'N')"),
                        {incident, client, office, QDate::currentDate().toString(Qt::ISODate),
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                         call.Session.UserID});
            }
            SQLExec(db, QStringLiteral("UPDATE INCIDENT SET %1 WHERE ID = ? AND CLIENT_ID = ?").arg(set),
                    values + QVariantList{incident, client});
            SQLExec(db, QStringLiteral("UPDATE CLIENT SET ACTIVE_INCIDENTID = ? WHERE ID = ?"), {incident, client});
        });
    });
    // The lambda holds this variable by reference, so a new incident's ID reaches the caller here.
    return Value(incident);
}

// Adds the columns the handlers above rely on to tables that may have been created without them:
// the dates and fee that UpdateClientIncident writes, and the health number and SSN that search
// modes 6 and 10 compare.
void CreateSchema(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        // An empty column list means the table does not exist, and then nothing is added; a column
        // already there is left as it is.
        const auto ensure = [&](const char *ATable, const char *AColumn, const char *AType) {
            const QStringList columns = TKalmoraServer::TableColumns(db, QString::fromLatin1(ATable));
            if (!columns.isEmpty() && !columns.contains(QLatin1String(AColumn)))
                TKalmoraServer::EnsureColumn(db, QString::fromLatin1(ATable), QString::fromLatin1(AColumn),
                                             QString::fromLatin1(AType));
        };
        for (const char *column : {"ASSESSMENT_DATE", "REFERRAL_DATE"})
            ensure("INCIDENT", column, "DATE");
        ensure("INCIDENT", "FEE_ID", "INTEGER");
        ensure("INCIDENT", "BODY_MAP", "BLOB");
        ensure("CLIENT", "HEALTH_NUMBER", "VARCHAR(32)");
        ensure("CLIENT", "SSN", "VARCHAR(32)");
    });
}

// Ties each function name to its handler and the right it needs. The declared arguments are
// positional, so their order must stay that of the call.Arg numbers the handlers read.
void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
        {Contact, "SearchClient", SearchClient,
         ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord, KalmoraScreens::Schedule})},
        {Contact, "SearchClientByBirthDate", SearchClientByBirthDate,
         ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord, KalmoraScreens::Schedule})},
        {Contact, "SearchClientByCriteria", SearchClientByCriteria,
         ReadRight({KalmoraScreens::ClientList, KalmoraScreens::ClientRecord, KalmoraScreens::Schedule})},
        {Contact, "CloneContact", CloneContact, TableWrite(QStringLiteral("CLIENT"), KalmoraRightBits::Add)},
        {Contact, "UpdateClientIncident", UpdateClientIncident,
         TableWrite(QStringLiteral("INCIDENT"), KalmoraRightBits::AddOrEdit)},
    });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Contact, QStringLiteral("CloneContact"), KalmoraServerArguments::Declared({"Client=id!"}));
    // Client is argument 0 and Location argument 10, matching the handler's reads.
    server.DeclareArguments(Contact, QStringLiteral("UpdateClientIncident"),
                            KalmoraServerArguments::Declared({"Client=id!@CONTACT", "Incident=id", "Provider=id",
                                                              "INCIDENT.DESCRIPTION", "Division=id@DIVISION",
                                                              "Colour=id", "Referral=id@CONTACT", "ReferralDate=date",
                                                              "AssessmentDate=date", "Fee=id@FEE",
                                                              "Location=id@LOCATIONS"}));
}

// Numbers the searches find: Susan Baker's health number and Paul
// Anderson's social security number.
void LoadDemo(TKalmoraServer &server)
{
    // The test for null leaves a number already entered untouched, so loading the demo again
    // changes nothing.
    server.Exec(QStringLiteral("UPDATE CLIENT SET HEALTH_NUMBER = 'HN44120871' WHERE ID = 102 AND HEALTH_NUMBER IS NULL"));
    server.Exec(QStringLiteral("UPDATE CLIENT SET SSN = '123-45-6789' WHERE ID = 101 AND SSN IS NULL"));
}

} // namespace KalmoraServerRecordSearchArea

namespace {
// Being a namespace-level object, it is constructed as the program starts, and it carries the
// area's name and its three functions.
const TKalmoraServerAreaRegistrar RecordSearchArea({"RecordSearch", KalmoraServerRecordSearchArea::CreateSchema,
                                                    KalmoraServerRecordSearchArea::Register,
                                                    KalmoraServerRecordSearchArea::LoadDemo});
} // namespace
