// What the invoice option dialogs, the new-contact dialog and the documents
// kept for contacts ask of the server: the parties and styles to invoice,
// the fee types, the contact record with its display name, the document
// types, a contact's documents and their stored files, and deleting them.
// Demo: a doctor and a payor with a packed PDF and a plain JPEG each.
#include "Core/KalmoraServerArea.h"
#include "Catalogue/KalmoraActionRights.h"
#include "Core/KalmoraServer.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Billing/KalmoraServer.Invoices.h"
#include "Accounts/KalmoraServer.Ledger.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QSet>
#include <QSqlQuery>

namespace KalmoraServerAccountsArea {

using KalmoraServerAreaHelpers::IDArray;
using KalmoraServerAreaHelpers::IDsIn;
using KalmoraServerAreaHelpers::DeclaredTableRows;
using KalmoraServerAreaHelpers::FieldRows;
using KalmoraServerAreaHelpers::CheckParams;
using KalmoraServerAreaHelpers::PositiveIDList;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Storage = QLatin1String(KalmoraServiceNames::Storage);
using TCall = TKalmoraServer::TCall;

constexpr auto Answer = KalmoraServerAreaHelpers::Value;

// "caption=value" lines of a two-column statement.
TSOAReply LinesOf(TKalmoraServer &server, const QString &ASql, const QVariantList &ABinds = {})
{
    return Answer(KalmoraServerAreaHelpers::NameValueLines(server, ASql, ABinds));
}

// The name a contact is shown under.
const QString ContactName = QStringLiteral(
    "COALESCE(NULLIF(C.DISPLAY_NAME, ''), NULLIF(C.COMPANY_NAME, ''), TRIM(COALESCE(C.LAST_NAME, '') || ', ' || "
    "COALESCE(C.FIRST_NAME, ''), ', '))");

// ---------------------------------------------------------------- invoicing

// "PARTY_INVOICESTYLE" ("PartyID"): the style the party is invoiced with:
// a payor's own, else the one its incidents' rules give.
TSOAReply PartyInvoiceStyle(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("PartyID")});
    const int party = VarToInt(call.Param(QStringLiteral("PartyID")));
    bool payorStyle = false;
    bool rules = false;
    server.Run([&](QSqlDatabase &db) {
        payorStyle = TKalmoraServer::TableColumns(db, QStringLiteral("PAYOR")).contains(QLatin1String("PRIMARY_INVOICESTYLEID"));
        rules = TKalmoraServer::TableColumns(db, QStringLiteral("INCIDENT_BILLINGRULE")).contains(QLatin1String("INVOICESTYLE_ID"));
    });
    QStringList styles;
    if (payorStyle)
        styles << QStringLiteral("(SELECT P.PRIMARY_INVOICESTYLEID FROM PAYOR P WHERE P.ID = C.ID)");
    if (rules)
        styles << QStringLiteral("(SELECT R.INVOICESTYLE_ID FROM INCIDENT_BILLINGRULE R WHERE R.PARTY_ID = C.ID AND "
                                 "R.INVOICESTYLE_ID IS NOT NULL ORDER BY R.ID DESC LIMIT 1)");
    const QString style = styles.isEmpty() ? QStringLiteral("NULL")
                          : styles.size() == 1 ? styles.first()
                                               : QStringLiteral("COALESCE(%1)").arg(styles.join(QStringLiteral(", ")));
    const QList<TSOAFieldInfo> fields = CatalogueFunctionFields(Lookup, QStringLiteral("PARTY_INVOICESTYLE"));
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1, %2 FROM CONTACT C WHERE C.ID = ?").arg(style, ContactName),
        {party});
}

// The live fee lines of an incident's posted services not on an invoice yet,
// of the fee lines named when named.
QString OpenFeeLines(const QList<int> &AFeeLines, QVariantList &ABinds)
{
    QString sql = QStringLiteral("FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID WHERE "
                                 "T.INCIDENT_ID = ? AND NOT (%1) AND %2")
                      .arg(KalmoraInvoicedFeeCondition(), KalmoraPaymentLedger::LiveChargeLineCondition());
    if (!AFeeLines.isEmpty()) {
        sql += QStringLiteral(" AND F.ID IN (%1)").arg(IDsIn());
        ABinds << IDArray(AFeeLines);
    }
    return sql;
}

// "InvoicingPayors" (incident, fee lines): the parties the open fee lines
// are charged to, "name=ID".
TSOAReply InvoicingPayors(TKalmoraServer &server, TCall &call)
{
    QVariantList binds{VarToInt(call.Arg(0))};
    const QString from = OpenFeeLines(PositiveIDList(call.Arg(1)), binds);
    return LinesOf(server,
                   QStringLiteral("SELECT %1, C.ID FROM CONTACT C WHERE C.ID IN (SELECT F.PARTY_ID %2) ORDER BY "
                                  "C.CONTACT_TYPE = 'PT', 1 COLLATE NOCASE")
                       .arg(ContactName, from),
                   binds);
}

// "IncidentBillingParty" (incident, include client, include inactive): the
// parties of the incident's billing rules, "name=ID", in rule order; with
// inactive ones included (the payment screens), also the parties its posted
// services are charged to, so that whoever owes for them can be chosen to
// pay; with the client included, the incident's client is among them.
TSOAReply IncidentBillingParty(TKalmoraServer &server, TCall &call)
{
    const bool withClient = VarToStr(call.Arg(1)) == QLatin1String("Y");
    const bool withInactive = VarToStr(call.Arg(2)) == QLatin1String("Y");
    QString sql = QStringLiteral("SELECT %1, C.ID FROM INCIDENT_BILLINGRULE R JOIN CONTACT C ON C.ID = R.PARTY_ID WHERE "
                                 "R.INCIDENT_ID = ?")
                      .arg(ContactName);
    if (!withClient)
        sql += QStringLiteral(" AND C.CONTACT_TYPE <> 'PT'");
    if (!withInactive)
        sql += QStringLiteral(" AND COALESCE(R.DELETED, 'N') <> 'Y'");
    sql += QStringLiteral(" GROUP BY C.ID ORDER BY MIN(COALESCE(R.ORDINAL, R.ID)), MIN(R.ID)");
    const int incident = VarToInt(call.Arg(0));
    if (!withClient && !withInactive)
        return LinesOf(server, sql, {incident});
    QStringList lines, ids;
    const auto add = [&](QSqlQuery &q) {
        while (q.next())
            if (!ids.contains(q.value(1).toString())) {
                lines << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
                ids << q.value(1).toString();
            }
    };
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery rules = SQLExec(db, sql, {incident});
        add(rules);
        if (withInactive) {
            QSqlQuery charged = SQLExec(
                db,
                QStringLiteral("SELECT %1, C.ID FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                               "F.TRANSACTION_ID JOIN CONTACT C ON C.ID = F.PARTY_ID WHERE T.INCIDENT_ID = ? AND %2%3 "
                               "GROUP BY C.ID ORDER BY MIN(T.SERVICE_DATE), MIN(F.ID)")
                    .arg(ContactName, KalmoraPaymentLedger::LiveChargeLineCondition(),
                         withClient ? QString() : QStringLiteral(" AND C.CONTACT_TYPE <> 'PT'")),
                {incident});
            add(charged);
        }
        // The client may always pay himself: he comes last when nothing above names him.
        if (withClient) {
            QSqlQuery client = SQLExec(
                db,
                QStringLiteral("SELECT %1, C.ID FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE I.ID = ?")
                    .arg(ContactName),
                {incident});
            add(client);
        }
    });
    TSOAReply reply;
    reply.Value = lines.join(QStringLiteral("\r\n"));
    return reply;
}

// ---------------------------------------------------------------- contacts

// "CONTACT_DETAIL" ("ContactID"): the contact's row with the names it is
// shown under; saved through the generic apply of the CONTACT table.
TSOAReply ContactDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ContactID")});
    return DeclaredTableRows(server, call, Contact, QStringLiteral("CONTACT_DETAIL"), QStringLiteral("CONTACT T"),
                             QStringLiteral("CONTACT"),
                             {{QStringLiteral("DISPLAY_FULLNAME"),
                               QString(ContactName).replace(QStringLiteral("C."), QStringLiteral("T."))}},
                             QStringLiteral("T.ID = ?"), {VarToInt(call.Param(QStringLiteral("ContactID")))});
}

// ---------------------------------------------------------------- documents

// "CONTACT_DOCUMENTS" ("ContactID", "DocTypeID" (0 all), "SortByCreateDate"
// "Y"/"N"): the contact's documents, newest first by the chosen date.
TSOAReply ContactDocuments(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ContactID"), QStringLiteral("DocTypeID"), QStringLiteral("SortByCreateDate")});
    QString where = QStringLiteral("T.CONTACT_ID = ? AND COALESCE(T.DELETED, 'N') <> 'Y'");
    QVariantList binds{VarToInt(call.Param(QStringLiteral("ContactID")))};
    const int type = VarToInt(call.Param(QStringLiteral("DocTypeID")));
    if (type > 0) {
        where += QStringLiteral(" AND T.DOCTYPE_ID = ?");
        binds << type;
    }
    const bool byCreation = VarToStr(call.Param(QStringLiteral("SortByCreateDate"))) == QLatin1String("Y");
    return DeclaredTableRows(server, call, Documentation, QStringLiteral("CONTACT_DOCUMENTS"),
                             QStringLiteral("DOCUMENT T LEFT JOIN KALMORA_USERS U ON U.ID = T.USER_ID LEFT JOIN "
                                            "STORAGE_TYPE S ON S.ID = T.DOCTYPE_ID"),
                             QStringLiteral("DOCUMENT"),
                             {{QStringLiteral("USER_NAME"), QStringLiteral("U.NAME")},
                              {QStringLiteral("DOCTYPE_DESCRIPTION"), QStringLiteral("S.DESCRIPTION")}},
                             where, binds,
                             byCreation ? QStringLiteral("T.CREATE_DATE DESC, T.ID DESC")
                                        : QStringLiteral("T.DOC_DATE DESC, T.ID DESC"));
}

// The rules of the documents' rows on each write DeleteDocuments makes:
// the archiving, the portal mark cleared and the portal copy removed.
void GuardArchivedDocuments(QSqlDatabase &db, const QList<int> &AIDs, const TKalmoraServer::TRowGuard &ADocuments,
                            const TKalmoraServer::TRowGuard &ACopies)
{
    using TKind = TKalmoraServer::TRowWrite::TKind;
    const QStringList id{QStringLiteral("ID")};
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT ID, STORAGE_ID, COALESCE(DOCUMENTNAME_ID, 0) FROM DOCUMENT WHERE ID IN "
                                         "(%1)")
                              .arg(IDsIn()),
                          {IDArray(AIDs)});
    while (q.next()) {
        const QVariant document = q.value(0), storage = q.value(1);
        if (ADocuments) {
            ADocuments(db, {TKind::Archive, QStringLiteral("DOCUMENT"), id, {document}, {}, {}});
            if (VarToInt(storage) > 0)
                ADocuments(db, {TKind::Update, QStringLiteral("DOCUMENT"), id, {document},
                                {QStringLiteral("STORAGE_ID"), QStringLiteral("CLIENTPORTAL_DATE")}, {QVariant(), QVariant()}});
        }
        if (ACopies && q.value(2).toInt() != 0 && VarToInt(storage) > 0 && VarToInt(storage) != VarToInt(document))
            ACopies(db, {TKind::Delete, QStringLiteral("DOC_STORAGE"), id, {storage}, {}, {}});
    }
}

// "DeleteDocuments" (IDs joined by ","): the documents are archived and
// leave the client portal: a form's portal copy goes (a stored file keeps
// its content, which is the file itself).
// The documents screen of each kind of contact; a client's documents go by
// the owners of DOCUMENT that are none of these.
struct TDocumentsScreen
{
    const char *Kind;
    int Module;
};
constexpr TDocumentsScreen DocumentsScreens[] = {{"DR", KalmoraScreens::DoctorActivityByDocument}, {"PR", KalmoraScreens::ProviderActivityByDocument}, {"PA", KalmoraScreens::PayorActivityByDocument}, {"XX", KalmoraScreens::OtherContactActivityByDocument}};

// The screens whose delete right deletes the documents: one list per kind
// of contact the documents belong to.
QList<QList<int>> DocumentsDeleters(TKalmoraServer &server, const QList<int> &AIDs)
{
    QSet<QString> kinds;
    if (!AIDs.isEmpty())
        server.Run([&](QSqlDatabase &db) {
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT DISTINCT COALESCE(C.CONTACT_TYPE, '') FROM DOCUMENT D LEFT JOIN "
                                                 "CONTACT C ON C.ID = D.CONTACT_ID WHERE D.ID IN (%1)")
                                      .arg(IDsIn()),
                                  {IDArray(AIDs)});
            while (q.next())
                kinds.insert(q.value(0).toString().trimmed().toUpper());
        });
    QList<int> clientScreens = server.TableModules(QStringLiteral("DOCUMENT"));
    for (const TDocumentsScreen &s : DocumentsScreens)
        clientScreens.removeAll(s.Module);
    QList<QList<int>> deleters;
    for (const QString &kind : std::as_const(kinds)) {
        QList<int> modules = clientScreens;
        for (const TDocumentsScreen &s : DocumentsScreens)
            if (kind == QLatin1String(s.Kind))
                modules = {s.Module};
        deleters << modules;
    }
    return deleters;
}

// The entry: the delete right of a screen that deletes the documents named
// (all of the table's owners when none is found).
TKalmoraAccess DocumentsDelete()
{
    return ResolvedRight(TKalmoraFunctionKind::Write,
                         [](TKalmoraServer &server, const TSOARequest &ARequest,
                            const TKalmoraServerSession &) -> std::optional<std::vector<TKalmoraRight>> {
                             QList<int> modules;
                             for (const QList<int> &kind : DocumentsDeleters(server, PositiveIDList(ARequest.Args.value(0))))
                                 for (int m : kind)
                                     if (!modules.contains(m))
                                         modules << m;
                             // No stored document named deletes nothing: a screen's
                             // delete of a document never saved, under its list's right.
                             if (modules.isEmpty()) {
                                 std::vector<TKalmoraRight> rights =
                                     server.TableRights(QStringLiteral("DOCUMENT"), KalmoraRightBits::Delete);
                                 rights.push_back({KalmoraScreens::ClientDocuments, KalmoraRightBits::Delete});
                                 return rights;
                             }
                             std::vector<TKalmoraRight> rights;
                             for (int m : std::as_const(modules))
                                 rights.push_back({m, KalmoraRightBits::Delete});
                             return rights;
                         });
}

// Each document is deleted under the delete right of the screen that lists
// documents of its contact's kind, every one before any goes.
void CheckDocumentsDeletable(TKalmoraServer &server, const TKalmoraServerSession &ASession, const QList<int> &AIDs)
{
    for (const QList<int> &modules : DocumentsDeleters(server, AIDs))
        if (!server.HasWriteRight(ASession, modules, KalmoraRightBits::Delete))
            throw Exception(
                server.WriteRefusal(QStringLiteral("delete"), server.TableModules(QStringLiteral("DOCUMENT"))));
}

TSOAReply DeleteDocuments(TKalmoraServer &server, TCall &call)
{
    const QList<int> ids = PositiveIDList(call.Arg(0));
    if (ids.isEmpty())
        return Answer(0);
    CheckDocumentsDeletable(server, call.Session, ids);
    const QVariantList binds{QDateTime::currentDateTime(), call.Session.UserID, IDArray(ids)};
    // The rules of signed records hold here as on every write of their rows.
    const TKalmoraServer::TRowGuard documents = server.RowGuard(QStringLiteral("DOCUMENT"), call.Session);
    const TKalmoraServer::TRowGuard copies = server.RowGuard(QStringLiteral("DOC_STORAGE"), call.Session);
    int archived = 0;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        GuardArchivedDocuments(db, ids, documents, copies);
        SQLExec(db,
                QStringLiteral("DELETE FROM DOC_STORAGE WHERE ID IN (SELECT D.STORAGE_ID FROM DOCUMENT D WHERE D.ID IN "
                               "(%1) AND COALESCE(D.DOCUMENTNAME_ID, 0) <> 0 AND D.STORAGE_ID > 0 AND D.STORAGE_ID <> D.ID)")
                    .arg(IDsIn()),
                {IDArray(ids)});
        SQLExec(db,
                QStringLiteral("UPDATE DOCUMENT SET STORAGE_ID = NULL, CLIENTPORTAL_DATE = NULL WHERE ID IN (%1) AND "
                               "COALESCE(DELETED, 'N') <> 'Y'")
                    .arg(IDsIn()),
                {IDArray(ids)});
        SQLExec(db,
                QStringLiteral("UPDATE DOCUMENT SET DELETED = 'Y', DELETE_STAMP = ?, DELETED_BY = ? WHERE ID IN (%1)")
                    .arg(IDsIn()),
                binds);
        archived = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
    });
    return Answer(archived);
}

// "STORAGE_DETAIL" ("StorageID"): the stored file of a document, as it was sent.
TSOAReply StorageDetail(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("StorageID")});
    return DeclaredTableRows(server, call, Storage, QStringLiteral("STORAGE_DETAIL"), QStringLiteral("DOC_STORAGE T"),
                             QStringLiteral("DOC_STORAGE"), {}, QStringLiteral("T.ID = ?"),
                             {VarToInt(call.Param(QStringLiteral("StorageID")))});
}

// ---------------------------------------------------------------- area

void CreateSchema(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        // The storage types are the document types the code screen keeps:
        // STORAGE_TYPE, which the reports join, reads and adds to them.
        KalmoraServerAreaHelpers::EnsureTable(db, QStringLiteral("DOCUMENT_TYPE"),
                                              {{"DESCRIPTION", "VARCHAR(128)"}, {"DELETED", "VARCHAR(1)"}});
        SQLExec(db, QStringLiteral("CREATE VIEW IF NOT EXISTS STORAGE_TYPE AS SELECT ID, DESCRIPTION, DELETED FROM "
                                   "DOCUMENT_TYPE"));
        SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS STORAGE_TYPE_ADD INSTEAD OF INSERT ON STORAGE_TYPE BEGIN "
                                   "INSERT INTO DOCUMENT_TYPE (ID, DESCRIPTION, DELETED) VALUES (NEW.ID, "
                                   "NEW.DESCRIPTION, NEW.DELETED); END"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS FEE_TYPE (ID INTEGER PRIMARY KEY, DESCRIPTION "
                                   "VARCHAR(128), DELETED VARCHAR(1), DELETE_STAMP DATETIME, DELETED_BY INTEGER)"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS DOC_STORAGE (ID INTEGER PRIMARY KEY, STORAGE_CONTENT BLOB)"));
        const QStringList document = TKalmoraServer::TableColumns(db, QStringLiteral("DOCUMENT"));
        const char *const documentColumns[][2] = {{"CREATE_DATE", "DATETIME"}, {"DELETED", "VARCHAR(1)"},
                                                  {"DELETE_STAMP", "DATETIME"}, {"DELETED_BY", "INTEGER"}};
        for (const auto &c : documentColumns)
            if (!document.isEmpty() && !document.contains(QLatin1String(c[0])))
                TKalmoraServer::EnsureColumn(db, QStringLiteral("DOCUMENT"), QString::fromLatin1(c[0]),
                                             QString::fromLatin1(c[1]));
        // A document knows when it came in; a contact other than a client
        // or guardian saved without a display name is shown by its last and
        // first name, or its company.
        SQLExec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ACCOUNTS_DOCUMENT_CREATED AFTER INSERT ON "
                                   "DOCUMENT WHEN NEW.CREATE_DATE IS NULL BEGIN UPDATE DOCUMENT SET CREATE_DATE = "
                                   "datetime('now', 'localtime') WHERE ID = NEW.ID; END"));
        const QString name = QStringLiteral(
            "COALESCE(NULLIF(TRIM(COALESCE(NEW.LAST_NAME, '') || CASE WHEN COALESCE(NEW.LAST_NAME, '') <> '' AND "
            "COALESCE(NEW.FIRST_NAME, '') <> '' THEN ', ' ELSE '' END || COALESCE(NEW.FIRST_NAME, '')), ''), "
            "NEW.COMPANY_NAME)");
        for (const char *event : {"INSERT", "UPDATE"})
            SQLExec(db, QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS ACCOUNTS_CONTACT_NAME_%1 AFTER %1 ON CONTACT "
                                       "WHEN NEW.CONTACT_TYPE NOT IN ('PT', 'GU') AND COALESCE(NEW.DISPLAY_NAME, '') = '' AND "
                                       "(%2) IS NOT NULL "
                                       "BEGIN UPDATE CONTACT SET DISPLAY_NAME = %2 WHERE ID = NEW.ID; END")
                            .arg(QLatin1String(event), name));
    });
}

void Register(TKalmoraServer &server)
{
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        // The client's and payor's records produce invoices too (20020, 20021).
        {Lookup, "PARTY_INVOICESTYLE", PartyInvoiceStyle,
         ReadRight(KalmoraScreens::With(KalmoraScreens::AccountViews(),
                                        {KalmoraActionRights::ProduceInvoices, KalmoraActionRights::ReproduceInvoices, KalmoraActionRights::ClientInvoicing, KalmoraActionRights::PayorInvoicing}))},
        {Lookup, "InvoicingPayors", InvoicingPayors,
         ReadRight(KalmoraScreens::With(KalmoraScreens::AccountViews(),
                                        {KalmoraActionRights::ProduceInvoices, KalmoraActionRights::ReproduceInvoices, KalmoraActionRights::ClientInvoicing, KalmoraActionRights::PayorInvoicing}))},
        {Lookup, "IncidentBillingParty", IncidentBillingParty,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ClientViews(), KalmoraScreens::AccountViews()))},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        {Lookup, "FeeType", [](TKalmoraServer &s, TCall &) {
            return LinesOf(s, QStringLiteral("SELECT DESCRIPTION, ID FROM FEE_TYPE WHERE COALESCE(DELETED, 'N') <> 'Y' "
                                             "ORDER BY DESCRIPTION COLLATE NOCASE"));
        }, SessionRead("the fee types every fee list picks from")},
        {Lookup, "StorageTypes", [](TKalmoraServer &s, TCall &) {
            return LinesOf(s, QStringLiteral("SELECT DESCRIPTION, ID FROM DOCUMENT_TYPE WHERE COALESCE(DELETED, 'N') <> 'Y' "
                                             "ORDER BY DESCRIPTION COLLATE NOCASE"));
        }, SessionRead("the kinds of stored documents the lists pick from")},
    });
    KalmoraServerAreaHelpers::RegisterHandlers(server, {
        // The office and treatment location records are contact records too,
        // and the quick service entries of notes and documents show the client.
        {Contact, "CONTACT_DETAIL", ContactDetail,
         ReadRight(KalmoraScreens::With(KalmoraScreens::ContactViews(), {KalmoraScreens::OfficeDetail, KalmoraScreens::TreatmentLocationDetail, KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))
             .OrNewRecord("ContactID", {{KalmoraScreens::ClientRecord, KalmoraRightBits::Add}})},
        {Documentation, "CONTACT_DOCUMENTS", ContactDocuments, ReadRight({KalmoraScreens::DoctorActivityByDocument, KalmoraScreens::ProviderActivityByDocument, KalmoraScreens::PayorActivityByDocument, KalmoraScreens::OtherContactActivityByDocument})},
        {Documentation, "DeleteDocuments", DeleteDocuments, DocumentsDelete()},
        {Storage, "STORAGE_DETAIL", StorageDetail,
         ReadRight({KalmoraScreens::ClientRecord, KalmoraScreens::ClientDocuments, KalmoraScreens::DocumentEditor, KalmoraScreens::Notes, KalmoraScreens::DoctorActivityByDocument, KalmoraScreens::ProviderActivityByDocument, KalmoraScreens::PayorActivityByDocument, KalmoraScreens::OtherContactActivityByDocument, KalmoraActionRights::ClientPortalAvailability, KalmoraScreens::DocumentsReport, KalmoraScreens::PendingForms,
                    KalmoraActionRights::StorageExport})},
    });
    server.AllowChanges(QStringLiteral("DOCUMENT"));
    server.AllowChanges(QStringLiteral("DOC_STORAGE"));
    server.AllowChanges(QStringLiteral("CONTACT"));
    // The storage screens send a new document's file, then its row: a row
    // refused takes its file with it.
    server.PairSaves(QStringLiteral("DOC_STORAGE"), QStringLiteral("DOCUMENT"));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Documentation, QStringLiteral("DeleteDocuments"),
                            KalmoraServerArguments::Declared({"Documents=ids"}));
}

// The demo's doctor and payor of the documents, under IDs of their own so
// that no other area's demo rows meet them, whichever loads first.
constexpr int DemoDoctorID = 9301;
constexpr int DemoPayorID = 9501;

void DemoContact(QSqlDatabase &db, int AID, const QString &AType, const QString &ACompany, const QString &ALast,
                 const QString &AFirst)
{
    SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO CONTACT (ID, CONTACT_TYPE, COMPANY_NAME, LAST_NAME, FIRST_NAME, "
                               "COUNTRY_ID) VALUES (?, ?, ?, ?, ?, 2)"),
            {AID, AType, ACompany.isEmpty() ? QVariant() : ACompany, ALast.isEmpty() ? QVariant() : ALast,
             AFirst.isEmpty() ? QVariant() : AFirst});
}


void LoadDemo(TKalmoraServer &server)
{
    server.Run([&](QSqlDatabase &db) {
        // These four, whichever area's demo types came first.
        SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO DOCUMENT_TYPE (ID, DESCRIPTION) VALUES (1, 'Correspondence'), "
                                   "(2, 'Referral'), (3, 'Contract'), (4, 'Scanned form')"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO FEE_TYPE (ID, DESCRIPTION) VALUES (1, 'Treatment'), (2, "
                                   "'Assessment'), (3, 'Supplies')"));
        const int doctor = DemoDoctorID, payor = DemoPayorID;
        DemoContact(db, doctor, QStringLiteral("DR"), QStringLiteral("Riverside Orthopaedics"), QStringLiteral("Hartley"),
                    QStringLiteral("Miriam"));
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO DOCTOR (ID) VALUES (?)"), {doctor});
        DemoContact(db, payor, QStringLiteral("PA"), QStringLiteral("Northwind Mutual Insurance"), QString(), QString());
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO SEQUENCES (NAME, VALUE) VALUES ('SEQ_DOCUMENT', 0)"));
        const struct
        {
            int Contact;
            const char *Description;
            int Type;
            bool Pdf;
            QColor Color;
        } documents[] = {{doctor, "Referral letter", 2, true, QColor()},
                         {doctor, "Signed consent (photo)", 4, false, QColor(200, 190, 160)},
                         {payor, "Provider agreement", 3, true, QColor()},
                         {payor, "Fax cover (scan)", 1, false, QColor(180, 200, 220)}};
        for (const auto &d : documents) {
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE CONTACT_ID = ? AND DESCRIPTION = ?"),
                          {d.Contact, QString::fromLatin1(d.Description)})
                    .toInt()
                > 0)
                continue;
            const int id = SQLScalar(db, QStringLiteral("SELECT MAX(COALESCE((SELECT MAX(ID) FROM DOCUMENT), 0), (SELECT "
                                                        "VALUE FROM SEQUENCES WHERE NAME = 'SEQ_DOCUMENT')) + 1"))
                               .toInt();
            SQLExec(db, QStringLiteral("UPDATE SEQUENCES SET VALUE = ? WHERE NAME = 'SEQ_DOCUMENT'"), {id});
            // The PDF is stored packed, the picture as it came from the scanner.
            QByteArray content = d.Pdf ? KalmoraServerAreaHelpers::DemoPdf(QString::fromLatin1(d.Description)) : KalmoraServerAreaHelpers::DemoJpeg(d.Color);
            if (d.Pdf)
                CompressStream(content, 3);
            SQLExec(db, QStringLiteral("INSERT INTO DOC_STORAGE (ID, STORAGE_CONTENT) VALUES (?, ?)"), {id, content});
            SQLExec(db, QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, DESCRIPTION, DOC_DATE, STATUS_PRIMARY, "
                                       "STATUS_SECONDARY, FILE_TYPE, DOCTYPE_ID, LOCATION, COMPRESSED, USER_ID) VALUES "
                                       "(?, ?, ?, ?, 'C', 'C', ?, ?, ?, ?, 1)"),
                    {id, d.Contact, QString::fromLatin1(d.Description), QDate::currentDate().addDays(-id),
                     d.Pdf ? QStringLiteral("PDF") : QStringLiteral("JPEG"), d.Type,
                     d.Pdf ? QStringLiteral("/home/frontdesk/Documents/letter.pdf") : QString(),
                     BoolToYN(d.Pdf)});
        }
    });
}

const TKalmoraServerAreaRegistrar AccountsArea({"Accounts", CreateSchema, Register, LoadDemo});

} // namespace KalmoraServerAccountsArea

QByteArray KalmoraServerAreaHelpers::DemoJpeg(const QColor &AColor)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(AColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}
