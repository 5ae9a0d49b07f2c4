// A save names its rows by the table's key: the program's own save request,
// sent straight at the demo server by a clinician, keyed by a column that
// holds Null in every row or a value several rows share, reaches no row; a
// held note refuses every write of another session; a refused save keeps
// nothing of what its field probe or its paired stored file wrote. Rows are
// compared before and after each call.
#include "../ServerFixture.h"
#include "Core/KalmoraServerCatalogue.h"

#include "SOAPool.h"
#include "Variants.h"

#include <QDateTime>

#include <atomic>
#include <functional>

namespace SaveKeyTestLocal {

bool RefusedForItsKey(const TSOAReply &AReply)
{
    return !AReply.Ok && AReply.ErrorText.contains(QLatin1String("are saved by their key"));
}

// A save of rows of one table: each row its kind and every field's value
// before and after (the key's among them).
struct TSavedRow
{
    TUpdateStatus Kind;
    QVariantList Before, After;
};

TSOARequest Save(const QString &AToken, const QString &AService, const QString &AFunc, const QString &ATable,
                 const QString &AKeyFields, const QStringList &AFields, const QList<TSavedRow> &ARows)
{
    TSOAChangeSet set;
    set.TableName = ATable;
    set.KeyFields = AKeyFields;
    const QStringList keys = AKeyFields.split(QLatin1Char(';'));
    for (const QString &f : AFields)
        set.Fields.append({f, ftString, 0, ATable.section(QLatin1Char(';'), 0, 0) + QLatin1Char('.') + f,
                           keys.contains(f), false});
    for (const TSavedRow &row : ARows) {
        TSOAChange c;
        c.Kind = row.Kind;
        c.OriginalValues = row.Before;
        c.Values = row.After;
        set.Changes.push_back(c);
    }
    return SaveRequest(AToken, AService, AFunc, set);
}

class SaveKeys : public TDemoSignedInTest
{
protected:
    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("cadams"), QStringLiteral("Claire#2026")},
                {QStringLiteral("dprice"), QStringLiteral("Dana#2026")},
                {QStringLiteral("admin"), QStringLiteral("admin")},
                {QStringLiteral("nobody"), QStringLiteral("Nobody#2026")}};
    }

    QVariant Scalar(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }

    TSOAReply Call(const QString &AUser, const char *AService, const char *AFunc, const QVariantList &AArgs)
    {
        TSOARequest r;
        r.Service = QString::fromLatin1(AService);
        r.Func = QString::fromLatin1(AFunc);
        r.Token = Tokens.value(AUser);
        r.Args = AArgs;
        return Pool.Call(r);
    }

    int UserID(const char *AName)
    {
        return Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = ?"), {QString::fromLatin1(AName)}).toInt();
    }

    // The user's rights of a screen at every office.
    void Grant(const char *AUser, int AModule, int AMask)
    {
        const int user = UserID(AUser);
        for (const QString &office : VarToStr(Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS"))).split(u','))
            Server.SetPrivilege(user, office.toInt(), AModule, AMask);
    }
};

} // namespace SaveKeyTestLocal

using namespace SaveKeyTestLocal;

// A clinician keys a save by a column that holds Null in every row, or by a
// value several rows share: the notes' co-provider, the documents'
// co-provider, the services of a signed note, the date of a signed note's
// stored copy (two stored files of his own dated alike beside it), and the
// date of a note another clinician holds locked. Each is refused before any
// row is read or written, whatever the column's values.
TEST_F(SaveKeys, ASaveKeyedByAnyColumnButTheTablesKeyIsRefusedAndChangesNoRow)
{
    // Every client in Dana Price's view: a note out of it is not hers to lock at all (ClientScopeServerTest).
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_CLIENTS = 'N' WHERE NAME = 'dprice'"));
    // A note of Claire Adams's own, unsigned, held by Dana Price.
    const QVariant held = Scalar(QStringLiteral("SELECT MIN(ID) FROM PROGRESS_NOTE WHERE PROVIDER_ID = 221 AND "
                                                "COALESCE(STATUS_PRIMARY, '') <> 'C'"));
    ASSERT_FALSE(held.isNull());
    const TSOAReply locked = Call(QStringLiteral("dprice"), "SERVICE_SECURITY", "LockProcess",
                                  {10016, held, QDateTime::currentDateTime()});
    ASSERT_TRUE(locked.Ok && VarToStr(locked.Value).isEmpty()) << locked.ErrorText.toStdString();
    // Two stored files of his own, dated like the signed note's stored copy.
    const QVariant copyDate = Scalar(QStringLiteral("SELECT DOC_DATE FROM DOC_STORAGE WHERE ID = 9041"));
    for (int id : {990401, 990402})
        Server.Exec(QStringLiteral("INSERT INTO DOC_STORAGE (ID, DOC_DATE, STORAGE_CONTENT) VALUES (?, ?, 'mine')"),
                    {id, copyDate});
    ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE WHERE CO_PROVIDERID IS NULL")).toInt(),
              Scalar(QStringLiteral("SELECT COUNT(*) FROM PROGRESS_NOTE")).toInt());
    const struct
    {
        const char *What, *Service, *Func, *Table, *Key, *Column;
        QVariant KeyValue, Written;
    } saves[] = {
        {"every note's co-provider (Null)", "SERVICE_DOCUMENTATION", "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE",
         "CO_PROVIDERID", "SUBJECTIVE_TEXT", QVariant(), QStringLiteral("Rewritten.")},
        {"every document's co-provider (Null)", "SERVICE_DOCUMENTATION", "DOCUMENT_DETAIL", "DOCUMENT", "CO_PROVIDERID",
         "DESCRIPTION", QVariant(), QStringLiteral("Rewritten.")},
        {"the signed note's services", "SERVICE_DOCUMENTATION", "PROGRESSNOTE_SERVICE", "PROGRESSNOTE_SERVICE",
         "PROGRESSNOTE_ID", "UNITS", 904, 9},
        {"the date of the signed note's stored copy", "SERVICE_STORAGE", "STORAGE_DETAIL", "DOC_STORAGE", "DOC_DATE",
         "STORAGE_CONTENT", copyDate, QByteArray("%PDF-1.4 forged")},
        {"the date of a note another clinician holds", "SERVICE_DOCUMENTATION", "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE",
         "SERVICE_DATE", "SUBJECTIVE_TEXT",
         Scalar(QStringLiteral("SELECT SERVICE_DATE FROM PROGRESS_NOTE WHERE ID = ?"), {held}),
         QStringLiteral("Mine now.")},
    };
    for (const auto &s : saves) {
        SCOPED_TRACE(s.What);
        const QString table = QString::fromLatin1(s.Table), key = QString::fromLatin1(s.Key),
                      column = QString::fromLatin1(s.Column);
        // The stored value of the first row the key finds, as the editor read it.
        const QVariant before = Scalar(QStringLiteral("SELECT \"%1\" FROM %2 WHERE \"%3\" IS ? ORDER BY ROWID LIMIT 1")
                                           .arg(column, table, key),
                                       {s.KeyValue});
        const QByteArray rows = DatabaseHash(Server);
        const TSOAReply reply = Pool.Call(Save(Tokens.value(QStringLiteral("cadams")), QString::fromLatin1(s.Service),
                                               QString::fromLatin1(s.Func), table, key, {key, column},
                                               {{usModified, {s.KeyValue, before}, {s.KeyValue, s.Written}}}));
        EXPECT_TRUE(RefusedForItsKey(reply)) << (reply.Ok ? "saved" : reply.ErrorText.toStdString());
        EXPECT_EQ(DatabaseHash(Server), rows);
    }
    // Keyed by ID, the held note still names its holder.
    const QByteArray rows = DatabaseHash(Server);
    const TSOAReply byID = Pool.Call(
        Save(Tokens.value(QStringLiteral("cadams")), QStringLiteral("SERVICE_DOCUMENTATION"),
             QStringLiteral("PROGRESSNOTE_DETAIL"), QStringLiteral("PROGRESS_NOTE"), QStringLiteral("ID"),
             {QStringLiteral("ID"), QStringLiteral("SUBJECTIVE_TEXT")},
             {{usModified,
               {held, Scalar(QStringLiteral("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = ?"), {held})},
               {held, QStringLiteral("Mine now.")}}}));
    EXPECT_TRUE(byID.ErrorText.contains(QLatin1String("locked by dprice"))) << byID.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server), rows);
}

// One request naming a table again and again ("T;T;...", a key for each)
// would write its rows once for every time it is named: it is refused.
TEST_F(SaveKeys, ASaveNamesEachTableOnce)
{
    constexpr int Times = 2000;
    const QVariant client = Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PT'"));
    QStringList tables, keys;
    for (int i = 0; i < Times; ++i) {
        tables << QStringLiteral("CONTACT_LOG");
        keys << QStringLiteral("ID");
    }
    const QByteArray rows = DatabaseHash(Server);
    const TSOAReply reply = Pool.Call(Save(Tokens.value(QStringLiteral("admin")), QStringLiteral("SERVICE_CONTACT"),
                                           QStringLiteral("CONTACTLOG_DETAIL"), tables.join(u';'), keys.join(u';'),
                                           {QStringLiteral("ID"), QStringLiteral("CONTACT_ID"), QStringLiteral("COMMENT")},
                                           {{usInserted, {QVariant(), QVariant(), QVariant()},
                                             {QVariant(), client, QStringLiteral("Called.")}}}));
    EXPECT_FALSE(reply.Ok);
    EXPECT_TRUE(reply.ErrorText.contains(QLatin1String("names each table once"))) << reply.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server), rows);
}

// A save over two tables is one save: the second table refused (keyed by
// a column that is not its key), the first table's rows are not written either.
TEST_F(SaveKeys, ASaveOverTwoTablesRefusedForTheSecondWritesNeither)
{
    TSOAChangeSet set;
    set.TableName = QStringLiteral("SALUTATION;CONTACT_LOG");
    set.KeyFields = QStringLiteral("ID;COMMENT");
    set.Fields.append({QStringLiteral("ID"), ftInteger, 0, QStringLiteral("SALUTATION.ID"), true, false});
    set.Fields.append({QStringLiteral("DESCRIPTION"), ftString, 0, QStringLiteral("SALUTATION.DESCRIPTION"), false, false});
    set.Fields.append({QStringLiteral("COMMENT"), ftString, 0, QStringLiteral("CONTACT_LOG.COMMENT"), true, false});
    TSOAChange c;
    c.Kind = usInserted;
    c.OriginalValues = {QVariant(), QVariant(), QVariant()};
    c.Values = {990701, QStringLiteral("Dr"), QStringLiteral("Called.")};
    set.Changes.push_back(c);
    const QString admin = Tokens.value(QStringLiteral("admin"));
    const QByteArray rows = DatabaseHash(Server);
    const TSOAReply reply = Pool.Call(SaveRequest(admin, QStringLiteral("SERVICE_OPERATION"),
                                                  QStringLiteral("CreateInvoiceBatch"), set));
    EXPECT_TRUE(RefusedForItsKey(reply)) << (reply.Ok ? "saved" : reply.ErrorText.toStdString());
    EXPECT_EQ(DatabaseHash(Server), rows);
    // The first table alone is saved.
    const TSOAReply alone = Pool.Call(Save(admin, QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CreateInvoiceBatch"),
                                           QStringLiteral("SALUTATION"), QStringLiteral("ID"),
                                           {QStringLiteral("ID"), QStringLiteral("DESCRIPTION")},
                                           {{usInserted, {QVariant(), QVariant()}, {990701, QStringLiteral("Dr")}}}));
    EXPECT_TRUE(alone.Ok) << alone.ErrorText.toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SALUTATION WHERE ID = 990701")).toInt(), 1);
}

// A note one session holds is written by no other session, however the
// write comes: a change, an archive ("delete" in its list) or a delete for
// good; each refusal names the holder and no row changes.
TEST_F(SaveKeys, AHeldNoteRefusesAChangeAnArchiveAndADeleteOfAnotherSession)
{
    const TSOAReply locked = Call(QStringLiteral("cadams"), "SERVICE_SECURITY", "LockProcess",
                                  {10016, 903, QDateTime::currentDateTime()});
    ASSERT_TRUE(locked.Ok && VarToStr(locked.Value).isEmpty()) << locked.ErrorText.toStdString();
    const QVariant text = Scalar(QStringLiteral("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = 903"));
    const QString admin = Tokens.value(QStringLiteral("admin"));
    const auto save = [&](TUpdateStatus AKind) {
        return Pool.Call(Save(admin, QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("PROGRESSNOTE_DETAIL"),
                              QStringLiteral("PROGRESS_NOTE"), QStringLiteral("ID"),
                              {QStringLiteral("ID"), QStringLiteral("SUBJECTIVE_TEXT")},
                              {{AKind, {903, text}, {903, QStringLiteral("Mine now.")}}}));
    };
    const struct
    {
        const char *What;
        std::function<TSOAReply()> Try;
    } writes[] = {
        {"a save's change", [&] { return save(usModified); }},
        {"a save's delete", [&] { return save(usDeleted); }},
        {"archived", [&] { return Call(QStringLiteral("admin"), "SERVICE_HOUSEKEEPING", "ArchiveRecord",
                                       {QStringLiteral("TBL_PROGRESSNOTE"), QStringLiteral("903")}); }},
        {"deleted", [&] { return Call(QStringLiteral("admin"), "SERVICE_HOUSEKEEPING", "DeleteRecord",
                                      {QStringLiteral("TBL_PROGRESSNOTE"), QStringLiteral("903")}); }},
        {"changed", [&] { return Call(QStringLiteral("admin"), "SERVICE_HOUSEKEEPING", "UpdateRecord",
                                      {QStringLiteral("TBL_PROGRESSNOTE"), QStringLiteral("SUBJECTIVE_TEXT='Mine'"),
                                       QStringLiteral("ID=903")}); }},
    };
    for (const auto &w : writes) {
        SCOPED_TRACE(w.What);
        const QByteArray rows = DatabaseHash(Server);
        const TSOAReply reply = w.Try();
        EXPECT_FALSE(reply.Ok);
        EXPECT_TRUE(reply.ErrorText.contains(QLatin1String("locked by cadams"))) << reply.ErrorText.toStdString();
        EXPECT_EQ(DatabaseHash(Server), rows);
    }
}

// A stored file and its document are saved one after the other under one
// ID. A refused document takes back only the stored file its own session
// inserted under that ID: not the signed note's copy a stored file of the
// session's merely names in another column, and not another session's file
// still waiting for its document.
TEST_F(SaveKeys, ARefusedDocumentTakesBackOnlyTheStoredFileItsSessionInserted)
{
    const QString cadams = Tokens.value(QStringLiteral("cadams"));
    const QByteArray before = DatabaseHash(Server);
    // A stored file of his own whose date reads like the signed note's copy's ID.
    const TSOAReply dated = Pool.Call(Save(cadams, QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"),
                                           QStringLiteral("DOC_STORAGE"), QStringLiteral("DOC_DATE"),
                                           {QStringLiteral("DOC_DATE"), QStringLiteral("STORAGE_CONTENT")},
                                           {{usInserted, {QVariant(), QVariant()}, {QStringLiteral("9041"), QByteArray("scan")}}}));
    EXPECT_TRUE(RefusedForItsKey(dated)) << dated.ErrorText.toStdString();
    // Then a document save that fails: two new rows of that ID.
    const QStringList fields{QStringLiteral("ID"), QStringLiteral("DESCRIPTION")};
    const TSavedRow twice{usInserted, {QVariant(), QVariant()}, {9041, QStringLiteral("Referral letter")}};
    const auto document = [&](const QString &AToken, const TSavedRow &ARow, int ACount) {
        QList<TSavedRow> rows;
        for (int i = 0; i < ACount; ++i)
            rows << ARow;
        return Pool.Call(Save(AToken, QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("DOCUMENT_DETAIL"),
                              QStringLiteral("DOCUMENT"), QStringLiteral("ID"), fields, rows));
    };
    EXPECT_FALSE(document(cadams, twice, 2).Ok);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = 9041")).toInt(), 1);
    EXPECT_EQ(DatabaseHash(Server), before);

    // Dana's file waits for its document while Claire's document is refused:
    // only Claire's own file goes.
    const auto file = [&](const QString &AToken, int AID) {
        return Pool.Call(Save(AToken, QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"),
                              QStringLiteral("DOC_STORAGE"), QStringLiteral("ID"),
                              {QStringLiteral("ID"), QStringLiteral("STORAGE_CONTENT")},
                              {{usInserted, {QVariant(), QVariant()}, {AID, QByteArray("scan")}}}));
    };
    const auto stored = [&](int AID) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {AID}).toInt();
    };
    const TSOAReply waiting = file(Tokens.value(QStringLiteral("dprice")), 990502);
    ASSERT_TRUE(waiting.Ok) << waiting.ErrorText.toStdString();
    const TSOAReply own = file(cadams, 990501);
    ASSERT_TRUE(own.Ok) << own.ErrorText.toStdString();
    EXPECT_FALSE(document(cadams, {usInserted, {QVariant(), QVariant()}, {990501, QStringLiteral("Referral letter")}}, 2).Ok);
    EXPECT_EQ(stored(990501), 0);
    EXPECT_EQ(stored(990502), 1) << "another session's waiting file";
    EXPECT_EQ(stored(9041), 1);
}

// A save asks the function it names where its fields are stored only when
// that function is a read the caller may make: a function open to anyone
// and a report never run for it. What the read writes while it is asked (a
// list that stores its default rows when first read) is undone: the save is
// refused for want of the table's right and the database stays as it was.
TEST_F(SaveKeys, ASavesFieldProbeRunsOnlyReadsAndKeepsNothingTheyWrite)
{
    constexpr int Module = 10016;
    Grant("nobody", Module, 0x8000);
    std::atomic<int> read{0}, open{0}, report{0};
    const auto fields = [](std::atomic<int> &ACount) {
        return [&ACount](TKalmoraServer &server, TKalmoraServer::TCall &call) {
            ++ACount;
            TSOAReply reply;
            server.Run([&](QSqlDatabase &db) {
                reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT ID, DESCRIPTION FROM SALUTATION"), {},
                                                        call.DefinitionsOnly(), QStringLiteral("SALUTATION"),
                                                        QStringLiteral("ID"));
            });
            return reply;
        };
    };
    Server.RegisterFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("ProbedRead"), fields(read), ReadRight({Module}));
    Server.RegisterFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("ProbedOpen"), fields(open),
                            OpenCall("a test of the save's field probe"));
    Server.RegisterFunction(QStringLiteral("SERVICE_TEST"), QStringLiteral("ProbedReport"), fields(report),
                            ReportRight({Module}));
    const QString nobody = Tokens.value(QStringLiteral("nobody"));
    const auto save = [&](const char *AFunc) {
        return Pool.Call(Save(nobody, QStringLiteral("SERVICE_TEST"), QString::fromLatin1(AFunc),
                              QStringLiteral("SALUTATION"), QStringLiteral("ID"),
                              {QStringLiteral("ID"), QStringLiteral("DESCRIPTION")},
                              {{usInserted, {QVariant(), QVariant()}, {990601, QStringLiteral("Dr")}}}));
    };
    const QByteArray before = DatabaseHash(Server);
    for (const char *func : {"ProbedRead", "ProbedOpen", "ProbedReport"})
        EXPECT_FALSE(save(func).Ok) << func;
    EXPECT_EQ(read.load(), 1);
    EXPECT_EQ(open.load(), 0);
    EXPECT_EQ(report.load(), 0);
    EXPECT_EQ(DatabaseHash(Server), before);

    // The invoice formats' list stores its default rows when first read; a
    // user who may read it but not change it saves it in vain.
    Server.Exec(QStringLiteral("DELETE FROM INVOICE_FORMAT WHERE ID > 0"));
    Grant("nobody", 40030, 0x8000);
    const QByteArray formats = DatabaseHash(Server);
    const TSOAReply refused = Pool.Call(Save(nobody, QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("INVOICE_FORMAT"),
                                             QStringLiteral("INVOICE_FORMAT"), QStringLiteral("ID"),
                                             {QStringLiteral("ID"), QStringLiteral("TOP_MARGIN")},
                                             {{usModified, {0, 0}, {0, 5}}}));
    EXPECT_FALSE(refused.Ok);
    EXPECT_EQ(DatabaseHash(Server), formats);
}

// The client saves a function's rows keyed as the function declares: every
// declared function over one table names that table's key, so the rule
// above refuses no save the program makes.
TEST_F(SaveKeys, EveryFunctionTheClientSavesNamesItsTablesKey)
{
    QStringList others;
    Server.Run([&](QSqlDatabase &db) {
        for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions) {
            if (fn.Table.isEmpty() || fn.Keys.isEmpty())
                continue;
            QStringList declared = SplitFieldNames(fn.Keys.toUpper()), key = TKalmoraServer::TableKey(db, fn.Table);
            declared.sort();
            key.sort();
            if (declared != key)
                others << fn.Service + QLatin1Char('.') + fn.Func + QStringLiteral(" over ") + fn.Table +
                              QStringLiteral(": ") + fn.Keys + QStringLiteral(" (key ") + key.join(u';') +
                              QLatin1Char(')');
        }
    });
    EXPECT_TRUE(others.isEmpty()) << others.join(u'\n').toStdString();
}
