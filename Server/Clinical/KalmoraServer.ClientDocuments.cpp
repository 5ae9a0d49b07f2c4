// A client's documents on the development server: the one list of its
// written documents and stored files with the screen's four filters, putting
// deleted ones back, the client's text about a document on the portal, the
// stored files the storage export writes out, and what a stored file may be.
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraActionRights.h"

#include "KalmoraGlobals.h"
#include "KalmoraStoredFiles.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "SOADataStream.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QSqlQuery>

namespace KalmoraServerClientDocumentsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// The document kinds of the type filter that are not kinds of their own.
constexpr int AllDocuments = -9;
constexpr int AllCustomized = -8;

const QString PersonName = QStringLiteral(
    "COALESCE(NULLIF(%1.DISPLAY_NAME, ''), NULLIF(TRIM(COALESCE(%1.LAST_NAME, '') || ', ' || COALESCE(%1.FIRST_NAME, "
    "''), ', '), ''), %1.COMPANY_NAME)");

// The column expression of each field of "DOCUMENT".
QString ListColumn(const QString &AName)
{
    static const QHash<QString, QString> derived{
        {QStringLiteral("PROVIDER_NAME"), PersonName.arg(QStringLiteral("P"))},
        {QStringLiteral("STATUS"), QStringLiteral("COALESCE(D.STATUS, D.STATUS_PRIMARY)")},
        {QStringLiteral("WEB"), QStringLiteral("COALESCE(D.WEB, 'N')")},
        {QStringLiteral("DOCUMENTNAME_ID"), QStringLiteral("COALESCE(D.DOCUMENTNAME_ID, 0)")},
        {QStringLiteral("USER_NAME"), QStringLiteral("U.NAME")},
        {QStringLiteral("DOCTYPE_DESCRIPTION"), QStringLiteral("ST.DESCRIPTION")},
        // Published while it points at its portal copy, as "DOCUMENT_DETAIL" says.
        {QStringLiteral("CLIENT_PORTAL"), QStringLiteral("CASE WHEN COALESCE(D.STORAGE_ID, 0) > 0 THEN 'Y' ELSE 'N' END")},
        {QStringLiteral("BY_CLIENT"), QStringLiteral("COALESCE(D.BY_CLIENT, 'N')")},
        {QStringLiteral("LOCKED"), QStringLiteral("COALESCE(D.LOCKED, 'N')")},
        {QStringLiteral("CREATE_DATE"), QStringLiteral("substr(D.CREATE_DATE, 1, 10)")},
    };
    return derived.value(AName, QStringLiteral("D.") + AName);
}

// The kind filter: -9 every document, 0 stored files, -8 customized
// documents, -1..-5 one built-in form, above 0 the stored files of one type.
void KindFilter(int AKind, QStringList &AWhere, QVariantList &ABinds)
{
    if (AKind == AllDocuments)
        return;
    if (AKind == AllCustomized) {
        AWhere << QStringLiteral("COALESCE(D.DOCUMENTNAME_ID, 0) > 0");
    } else if (AKind > 0) {
        AWhere << QStringLiteral("COALESCE(D.DOCUMENTNAME_ID, 0) = 0 AND D.DOCTYPE_ID = ?");
        ABinds << AKind;
    } else {
        AWhere << QStringLiteral("COALESCE(D.DOCUMENTNAME_ID, 0) = ?");
        ABinds << AKind;
    }
}

// "DOCUMENT" ("ClientID", "IncidentID" 0 all, "ProviderID" 0 all, "Status"
// "*" all / "C" / "U" / "X" / "#" the deleted, "DocTypeID", "SortByCreateDate",
// "UserID"): the client's documents and stored files, newest first by the
// chosen date.
TSOAReply DocumentList(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ClientID"), QStringLiteral("IncidentID"), QStringLiteral("ProviderID"),
                       QStringLiteral("Status"), QStringLiteral("DocTypeID"), QStringLiteral("SortByCreateDate"),
                       QStringLiteral("UserID")});
    QStringList where{QStringLiteral("D.CONTACT_ID = ?")};
    QVariantList binds{ParamID(call, QStringLiteral("ClientID"))};
    const QString status = VarToStr(call.Param(QStringLiteral("Status"))).trimmed();
    where << (status == QLatin1String("#") ? QStringLiteral("COALESCE(D.DELETED, 'N') = 'Y'")
                                           : QStringLiteral("COALESCE(D.DELETED, 'N') <> 'Y'"));
    if (!status.isEmpty() && status != QLatin1String("*") && status != QLatin1String("#")) {
        where << QStringLiteral("COALESCE(D.STATUS, D.STATUS_PRIMARY) = ?");
        binds << status;
    }
    for (const char *param : {"IncidentID", "ProviderID"})
        if (const int id = ParamID(call, QLatin1String(param)); id > 0) {
            where << (param[0] == 'I' ? QStringLiteral("D.INCIDENT_ID = ?") : QStringLiteral("D.PROVIDER_ID = ?"));
            binds << id;
        }
    KindFilter(call.HasParam(QStringLiteral("DocTypeID")) ? ParamID(call, QStringLiteral("DocTypeID")) : AllDocuments,
               where, binds);
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Documentation, QStringLiteral("DOCUMENT"));
    QStringList select;
    for (const TSOAFieldInfo &f : fields)
        select << ListColumn(f.Name.toUpper());
    const QString order = ParamYes(call, QStringLiteral("SortByCreateDate")) ? QStringLiteral("D.CREATE_DATE DESC, D.ID DESC")
                                                                              : QStringLiteral("D.DOC_DATE DESC, D.ID DESC");
    return CatalogueRows(server, call, Documentation, QStringLiteral("DOCUMENT"),
                         QStringLiteral("SELECT %1 FROM DOCUMENT D LEFT JOIN CONTACT P ON P.ID = D.PROVIDER_ID LEFT JOIN "
                                        "KALMORA_USERS U ON U.ID = D.USER_ID LEFT JOIN DOCUMENT_TYPE ST ON ST.ID = "
                                        "D.DOCTYPE_ID WHERE %2 ORDER BY %3")
                             .arg(select.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")), order),
                         binds);
}

// "RestoreDocuments" (IDs joined by ","): deleted documents come back to
// the client's record; the number restored.
TSOAReply RestoreDocuments(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("DOCUMENT"), 4);
    const QList<int> ids = IDList(call.Arg(0));
    if (ids.isEmpty())
        return Value(0);
    int restored = 0;
    server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("UPDATE DOCUMENT SET DELETED = 'N', DELETE_STAMP = NULL, DELETED_BY = "
                                                 "NULL WHERE ID IN (%1) AND DELETED = 'Y'")
                                      .arg(IDsIn()),
                              {IDArray(ids)});
        restored = q.numRowsAffected();
    });
    return Value(restored);
}

// "TEXT_DOCUMENT_CLIENT" ("DocumentID"): what the text about a published
// document needs: the client's texting ID and first name, the incident's
// office with its texting account and name.
TSOAReply TextDocumentClient(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("DocumentID")});
    const QHash<QString, QString> expr{
        {QStringLiteral("WC_ID"), QStringLiteral("C.WC_ID")},
        {QStringLiteral("CONTACT_ID"), QStringLiteral("D.CONTACT_ID")},
        {QStringLiteral("INCIDENT_ID"), QStringLiteral("D.INCIDENT_ID")},
        {QStringLiteral("FIRST_NAME"), QStringLiteral("C.FIRST_NAME")},
        {QStringLiteral("LAST_NAME"), QStringLiteral("C.LAST_NAME")},
        {QStringLiteral("SERVICELOCATION_ID"), QStringLiteral("O.ID")},
        {QStringLiteral("LOCATION"), QStringLiteral("L.COMPANY_NAME")},
        {QStringLiteral("PROVIDER"), QStringLiteral("P.FIRST_NAME")},
        {QStringLiteral("WC_BRANCH_ACCT"), QStringLiteral("O.WC_BRANCH_ACCT")},
    };
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Documentation, QStringLiteral("TEXT_DOCUMENT_CLIENT"));
    const QString select = DeclaredSelect(fields, expr);
    return CatalogueRows(
        server, call, Documentation, QStringLiteral("TEXT_DOCUMENT_CLIENT"),
        QStringLiteral("SELECT %1 FROM DOCUMENT D JOIN CONTACT C ON C.ID = D.CONTACT_ID LEFT JOIN INCIDENT I ON I.ID = "
                       "D.INCIDENT_ID LEFT JOIN CLIENT CL ON CL.ID = D.CONTACT_ID LEFT JOIN CONTACT P ON P.ID = D.PROVIDER_ID "
                       "LEFT JOIN LOCATION O ON O.ID = COALESCE(I.SERVICELOCATION_ID, CL.LOCATION_ID) LEFT JOIN "
                       "LOCATIONS L ON L.ID = O.ID WHERE D.ID = ? "
                       "AND COALESCE(D.DELETED, 'N') <> 'Y'")
            .arg(select),
        {ParamID(call, QStringLiteral("DocumentID"))});
}

// "STORAGE_EXPORT" ("ClientID"): the client's live stored files with content.
TSOAReply StorageExport(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("ClientID")});
    return CatalogueRows(server, call, Lookup, QStringLiteral("STORAGE_EXPORT"),
                         QStringLiteral("SELECT D.ID, C.FIRST_NAME, C.LAST_NAME, D.FILE_TYPE, COALESCE(D.COMPRESSED, 'N') "
                                        "FROM DOCUMENT D JOIN CONTACT C ON C.ID = D.CONTACT_ID JOIN DOC_STORAGE S ON S.ID = "
                                        "D.ID WHERE D.CONTACT_ID = ? AND COALESCE(D.DOCUMENTNAME_ID, 0) = 0 AND "
                                        "COALESCE(D.DELETED, 'N') <> 'Y' ORDER BY D.ID"),
                         {ParamID(call, QStringLiteral("ClientID"))});
}

// ---------------------------------------------------------------- stored files

// The position of the field a save writes into AColumn (by its origin's column
// or its name); -1 when the save writes none.
qsizetype FieldOfColumn(const TSOAChangeSet &AChanges, const QString &AColumn)
{
    for (qsizetype i = 0; i < AChanges.Fields.size(); ++i) {
        const TSOAFieldInfo &f = AChanges.Fields[i];
        const QString origin = f.Origin.mid(f.Origin.indexOf(QLatin1Char('.')) + 1).trimmed();
        if (f.Name.compare(AColumn, Qt::CaseInsensitive) == 0 || origin.compare(AColumn, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The values a save writes into AColumn: of added rows, and of changed rows
// where the column changed.
QVariantList WrittenValues(const TSOAChangeSet &AChanges, const QString &AColumn)
{
    QVariantList values;
    const qsizetype at = FieldOfColumn(AChanges, AColumn);
    if (at < 0)
        return values;
    for (const TSOAChange &c : AChanges.Changes) {
        const QVariant now = c.Values.value(at);
        if (c.Kind == usInserted
            || (c.Kind == usModified && (now != c.OriginalValues.value(at) || now.isValid() != c.OriginalValues.value(at).isValid())))
            values << now;
    }
    return values;
}

void CheckStoredSize(qint64 ASize)
{
    if (ASize > KalmoraStoredFileLimit)
        throw Exception(QStringLiteral("The file is too large to store (%1 MB): a stored file may have at most %2 MB.")
                            .arg(double(ASize) / (1 << 20), 0, 'f', 1)
                            .arg(KalmoraStoredFileLimit >> 20));
}

// A stored file beyond the limit, told by its size as sent: refused before
// its bytes are decoded (eight of 60 MB decoded at once held the others).
void CheckSentStoredContent(const TSOAChangeSet &AHead, const QByteArray &AChanges)
{
    if (const qsizetype at = FieldOfColumn(AHead, QStringLiteral("STORAGE_CONTENT")); at >= 0)
        for (const qsizetype size : SOAChangesWrittenSizes(AChanges, at))
            CheckStoredSize(size);
}

// A stored file's content: no content at all is a record without a file (the
// storage dialogs save one), but an empty file is refused, and so is one
// beyond the limit.
void CheckStoredContent(const TSOAChangeSet &AChanges)
{
    for (const QVariant &content : WrittenValues(AChanges, QStringLiteral("STORAGE_CONTENT"))) {
        if (!content.isValid() || content.isNull())
            continue;
        const qint64 size = content.typeId() == QMetaType::QString ? content.toString().toUtf8().size()
                                                                   : content.toByteArray().size();
        if (size == 0)
            throw Exception(QStringLiteral("The file is empty: there is nothing to store. Choose the file again."));
        CheckStoredSize(size);
    }
}

// A stored file's type: one the program opens, or none (a file without an
// extension is kept, and never opened).
void CheckStoredFileType(const TSOAChangeSet &AChanges)
{
    for (const QVariant &type : WrittenValues(AChanges, QStringLiteral("FILE_TYPE"))) {
        const QString text = VarToStr(type);
        if (text.isEmpty() || KalmoraOpenableFileType(text))
            continue;
        QString shown;
        for (const QChar c : text.left(16))
            shown += c.isPrint() ? c : QLatin1Char('?');
        throw Exception(QStringLiteral("Files of this kind are not stored: <%1>. Store documents, pictures, sound or "
                                       "films of a kind the program opens.")
                            .arg(shown));
    }
}

// WEB "Y": the document came in over the web, a form the client filled in
// on the portal (it stays so once the form is attached to the record).
void CreateSchema(TKalmoraServer &server)
{
    server.EnsureColumn(QStringLiteral("DOCUMENT"), QStringLiteral("WEB"), QStringLiteral("VARCHAR(1)"));
}

void Register(TKalmoraServer &server)
{
    RegisterHandlers(server, {
                                 {Documentation, "DOCUMENT", DocumentList,
                                  ReadRight(KalmoraScreens::With(KalmoraScreens::ClinicalViews(), {KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments}))},
                                 {Documentation, "RestoreDocuments", RestoreDocuments,
                                  TableWrite(QStringLiteral("DOCUMENT"), KalmoraRightBits::Delete)},
                                 {Documentation, "TEXT_DOCUMENT_CLIENT", TextDocumentClient,
                                  ReadRight(KalmoraScreens::ClinicalViews())},
                                 {Lookup, "STORAGE_EXPORT", StorageExport,
                                  ReadRight(KalmoraScreens::ExportRights(KalmoraActionRights::StorageExport))},
                             });
    server.AddSentSaveCheck(QStringLiteral("DOC_STORAGE"), CheckSentStoredContent);
    server.AddSaveCheck(QStringLiteral("DOC_STORAGE"), CheckStoredContent);
    server.AddSaveCheck(QStringLiteral("DOCUMENT"), CheckStoredFileType);
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Documentation, QStringLiteral("RestoreDocuments"),
                            KalmoraServerArguments::Declared({"Documents=ids"}));
}

// Paul Anderson's stored files (incident 301): a packed PDF, a plain JPEG, a
// DOCX, a WPD, a home-exercise program PDF, a deleted scan and a locked
// customized document whose PDF is kept.
void LoadDemo(TKalmoraServer &server)
{
    if (server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 301")).toInt() == 0
        || server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID BETWEEN 60600 AND 60699")).toInt() > 0)
        return;
    const QDate today = QDate::currentDate();
    struct TDemoFile
    {
        int ID, DaysAgo, Kind;
        const char *Type, *Description, *Location, *Deleted, *Locked;
        QByteArray Content;
        bool Packed;
        int Program;
    };
    const TDemoFile files[] = {
        {60601, 25, 0, "PDF", "Referral from Dr. Hartley", "/home/frontdesk/scans/referral.pdf", "N", "N",
         DemoPdf(QStringLiteral("Referral from Dr. Hartley")), true, 0},
        {60602, 20, 0, "JPEG", "Photo of the knee brace", "/home/frontdesk/photos/brace.jpeg", "N", "N",
         DemoJpeg(QColor(170, 200, 230)), false, 0},
        {60603, 18, 0, "DOCX", "Letter to the employer", "/home/frontdesk/letters/employer.docx", "N", "N",
         QByteArrayLiteral("PK\x03\x04 demo letter"), false, 0},
        {60604, 16, 0, "WPD", "Old intake form", "/home/frontdesk/archive/intake.wpd", "N", "N",
         QByteArrayLiteral("\xff" "WPC demo intake"), false, 0},
        {60605, 10, 0, "PDF", "Home exercise program", "", "N", "N", DemoPdf(QStringLiteral("Home exercise program")),
         true, 6060},
        {60606, 8, 0, "JPEG", "Blurred scan", "", "Y", "N", DemoJpeg(QColor(120, 120, 120)), false, 0},
        {60607, 5, 60690, "", "Return to work report", "", "N", "Y", DemoPdf(QStringLiteral("Return to work report")),
         true, 0},
    };
    for (const TDemoFile &f : files) {
        QByteArray content = f.Content;
        if (f.Packed)
            CompressStream(content, 3);
        const QString day = today.addDays(-f.DaysAgo).toString(Qt::ISODate);
        server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                                   "CREATE_DATE, STATUS_PRIMARY, STATUS_SECONDARY, STATUS, DOCUMENTNAME_ID, FILE_TYPE, "
                                   "DOCTYPE_ID, LOCATION, COMPRESSED, LOCKED, PHYSIOTEC_PROGRAMID, USER_ID, DELETED) VALUES "
                                   "(?, 101, 301, 221, ?, ?, ?, 'C', 'C', 'C', ?, ?, ?, ?, ?, ?, ?, 1, ?)"),
                    {f.ID, QString::fromLatin1(f.Description), day, day + QStringLiteral(" 09:00:00"),
                     f.Kind > 0 ? QVariant(f.Kind) : QVariant(),
                     *f.Type ? QVariant(QString::fromLatin1(f.Type)) : QVariant(), f.Kind > 0 ? QVariant() : QVariant(2),
                     *f.Location ? QVariant(QString::fromUtf8(f.Location)) : QVariant(), BoolToYN(f.Packed),
                     QString::fromLatin1(f.Locked), f.Program > 0 ? QVariant(f.Program) : QVariant(),
                     QString::fromLatin1(f.Deleted)});
        server.Exec(QStringLiteral("INSERT OR REPLACE INTO DOC_STORAGE (ID, STORAGE_CONTENT) VALUES (?, ?)"),
                    {f.ID, content});
    }
}

const TKalmoraServerAreaRegistrar Registrar({"ClientDocuments", CreateSchema, Register, LoadDemo, true});

} // namespace KalmoraServerClientDocumentsArea
