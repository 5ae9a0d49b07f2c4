// Pending forms on the development server: PDF forms clients filled in
// arrive as document rows with their packed PDF under the same storage ID
// and no client. They are listed, edited, purged, or attached to a client
// through the ordinary document record.
#include "Core/KalmoraServer.h"

#include "KalmoraGlobals.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>

namespace KalmoraServerPendingFormsArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);

// A form still waiting: not deleted and not attached to anybody.
const char *const Waiting = "COALESCE(D.DELETED, 'N') <> 'Y' AND COALESCE(D.CONTACT_ID, 0) <= 0";

// "IMPORTED_FORMS" ("CategoryID", "UserID"; 0 for all): the waiting forms,
// newest first. A form assigned to nobody is listed for every user.
TSOAReply ImportedForms(TKalmoraServer &server, TCall &call)
{
    CheckParams(call, {QStringLiteral("CategoryID"), QStringLiteral("UserID")});
    QString where = QLatin1String(Waiting);
    QVariantList binds;
    const int category = VarToInt(call.Param(QStringLiteral("CategoryID")));
    if (category > 0) {
        where += QStringLiteral(" AND D.DOCTYPE_ID = ?");
        binds << category;
    }
    const int user = VarToInt(call.Param(QStringLiteral("UserID")));
    if (user > 0) {
        where += QStringLiteral(" AND (D.USER_ID = ? OR COALESCE(D.USER_ID, 0) <= 0)");
        binds << user;
    }
    return CatalogueRows(server, call, Documentation, QStringLiteral("IMPORTED_FORMS"),
                         QStringLiteral("SELECT D.ID, D.DOC_DATE, D.CREATE_DATE, D.DESCRIPTION, D.DOCTYPE_ID, D.USER_ID "
                                        "FROM DOCUMENT D WHERE %1 ORDER BY D.CREATE_DATE DESC, D.ID DESC")
                             .arg(where),
                         binds);
}

// "IMPORTED_FORM" ("DocumentID"): one waiting form as its edit dialog shows
// it; saved through the generic apply of the DOCUMENT table.
TSOAReply ImportedForm(TKalmoraServer &server, TCall &call)
{
    return CatalogueRowsOfID(server, call, Documentation, QStringLiteral("IMPORTED_FORM"), QStringLiteral("DocumentID"),
                         QStringLiteral("SELECT D.ID, D.DESCRIPTION, D.DOCTYPE_ID, D.USER_ID, D.CREATE_DATE FROM "
                                        "DOCUMENT D WHERE D.ID = ? AND %1")
                             .arg(QLatin1String(Waiting)));
}

// "PurgeDocuments" (IDs joined by ","): waiting forms are removed for good
// (they were never part of a record); answers how many went. A document of
// a client is never purged here.
TSOAReply PurgeDocuments(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("DOCUMENT"), 4);
    const QList<int> ids = IDList(call.Arg(0));
    if (ids.isEmpty())
        return Value(0);
    int purged = 0;
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("DELETE FROM DOCUMENT WHERE ID IN (SELECT D.ID FROM DOCUMENT D WHERE D.ID IN (%1) AND %2)")
                    .arg(IDsIn(), QLatin1String(Waiting)),
                {IDArray(ids)});
        purged = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
    });
    return Value(purged);
}

// "PurgeStorages" (IDs joined by ","): the stored files of those IDs that
// no document or progress note points at any more; answers how many went.
TSOAReply PurgeStorages(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("DOC_STORAGE"), 4);
    const QList<int> ids = IDList(call.Arg(0));
    if (ids.isEmpty())
        return Value(0);
    int purged = 0;
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db,
                QStringLiteral("DELETE FROM DOC_STORAGE WHERE ID IN (%1) AND NOT EXISTS (SELECT 1 FROM DOCUMENT D WHERE "
                               "D.ID = DOC_STORAGE.ID OR D.STORAGE_ID = DOC_STORAGE.ID) AND NOT EXISTS (SELECT 1 FROM "
                               "PROGRESS_NOTE N WHERE N.STORAGE_ID = DOC_STORAGE.ID)")
                    .arg(IDsIn()),
                {IDArray(ids)});
        purged = SQLScalar(db, QStringLiteral("SELECT changes()")).toInt();
    });
    return Value(purged);
}

// A waiting form is edited on its list under that list's edit right, and
// attached to a client (its client, incident and provider filled in) under
// the import's own right.
std::optional<std::vector<TKalmoraRight>> WaitingFormRights(TKalmoraServer &server, const TKalmoraServerSession &,
                                                            const TSOAChangeSet &AChanges, const TSOAChange &AChange)
{
    if (AChange.Kind != usModified)
        return std::nullopt;
    QVariant id;
    for (qsizetype i = 0; i < AChanges.Fields.size(); ++i)
        if (AChanges.Fields[i].Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            id = AChange.OriginalValues.value(i);
    if (VarToInt(id) <= 0
        || server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT D WHERE D.ID = ? AND %1").arg(QLatin1String(Waiting)),
                         {id})
                   .toInt()
               == 0)
        return std::nullopt;
    return std::vector<TKalmoraRight>{{KalmoraScreens::PendingForms, KalmoraRightBits::Edit}, {KalmoraActionRights::ImportPendingForms, KalmoraRightBits::Access}};
}

// Attaching a waiting form to a client is done once: a stored file of a
// client never goes to another client, whatever a screen opened before the
// import (or a second import of the same row) sends.
void CheckAttachedOnce(QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite)
{
    if (AWrite.Kind != TKalmoraServer::TRowWrite::TKind::Update
        || TKalmoraServer::TRowWrite::ColumnAt(AWrite.Columns, QStringLiteral("CONTACT_ID")) < 0)
        return;
    const int stored = VarToInt(AWrite.StoredValue(db, QStringLiteral("CONTACT_ID")));
    if (stored > 0 && VarToInt(AWrite.Written(QStringLiteral("CONTACT_ID"))) != stored)
        throw Exception(QStringLiteral("This form is no longer waiting: it was imported to a client already."));
}

void Register(TKalmoraServer &server)
{
    server.SetEditRule(QStringLiteral("DOCUMENT"), WaitingFormRights);
    server.GuardRows(QStringLiteral("DOCUMENT"), [](TKalmoraServer &, const TKalmoraServerSession &) {
        return TKalmoraServer::TRowGuard(CheckAttachedOnce);
    });
    RegisterHandlers(server, {
                                 {Documentation, "IMPORTED_FORMS", ImportedForms, ReadRight({KalmoraScreens::PendingForms, KalmoraActionRights::ImportPendingForms})},
                                 {Documentation, "IMPORTED_FORM", ImportedForm, ReadRight({KalmoraScreens::PendingForms, KalmoraActionRights::ImportPendingForms})},
                                 {Documentation, "PurgeDocuments", PurgeDocuments,
                                  TableWrite(QStringLiteral("DOCUMENT"), KalmoraRightBits::Delete)},
                                 {QLatin1String(KalmoraServiceNames::Storage), "PurgeStorages", PurgeStorages,
                                  TableWrite(QStringLiteral("DOC_STORAGE"), KalmoraRightBits::Delete)},
                             });
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Documentation, QStringLiteral("PurgeDocuments"),
                            KalmoraServerArguments::Declared({"Documents=ids"}));
    server.DeclareArguments(QLatin1String(KalmoraServiceNames::Storage), QStringLiteral("PurgeStorages"),
                            KalmoraServerArguments::Declared({"Storages=ids"}));
}

// Two forms filled in on the client portal and waiting: an intake
// questionnaire for nobody yet and a consent form for the administrator.
void LoadDemo(TKalmoraServer &server)
{
    const QDate today = QDate::currentDate();
    const struct
    {
        int ID;
        const char *Title;
        int DaysAgo;
        int Type;
        int User;
    } forms[] = {{60901, "Intake questionnaire", 2, 1, 0}, {60902, "Consent to treatment", 1, 1, 1}};
    for (const auto &f : forms) {
        const QDate day = today.addDays(-f.DaysAgo);
        server.Exec(QStringLiteral("INSERT OR IGNORE INTO DOCUMENT (ID, DESCRIPTION, DOC_DATE, CREATE_DATE, DOCTYPE_ID, "
                                   "USER_ID, FILE_TYPE, COMPRESSED, STATUS_PRIMARY, DELETED, WEB) VALUES (?, ?, ?, ?, ?, ?, "
                                   "'PDF', 'Y', 'P', 'N', 'Y')"),
                    {f.ID, QString::fromLatin1(f.Title), day.toString(Qt::ISODate),
                     day.toString(Qt::ISODate) + QStringLiteral(" 09:15:30"), f.Type,
                     f.User > 0 ? QVariant(f.User) : QVariant()});
        QByteArray pdf = DemoPdf(QString::fromLatin1(f.Title));
        CompressStream(pdf, 3);
        server.Exec(QStringLiteral("INSERT OR IGNORE INTO DOC_STORAGE (ID, STORAGE_CONTENT) VALUES (?, ?)"), {f.ID, pdf});
    }
}

const TKalmoraServerAreaRegistrar Registrar({"PendingForms", nullptr, Register, LoadDemo, true});

} // namespace KalmoraServerPendingFormsArea
