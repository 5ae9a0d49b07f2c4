// A signed clinical record stays as it was signed, whichever server function
// is asked to change it and whoever asks; signing follows the signing rights;
// a resent creation makes one document.
#include "DemoServerTest.h"
#include "Core/KalmoraServerDB.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <QDateTime>
#include <QSqlQuery>

#include <functional>
#include <memory>
#include <stdexcept>

namespace ClinicalIntegrityServerTestLocal {

const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
// Paul Anderson's back pain under Claire Adams (221): the incomplete note 903,
// the lumbar evaluation 803 and the knee assessment 60400 (customized).
constexpr int Note = 903, Form = 803, Custom = 60400, Incident = 301;
constexpr int Author = 221, CoProvider = 222, Colleague = 223;

// The rights a clinician works with: the editors, the body maps, the
// portal and signing, but neither signing for others nor others' records.
const std::pair<int, int> ClinicianRights[] = {
    {10016, 0x8000 | 1 | 2 | 4}, {10017, 0x8000 | 1 | 2 | 4}, {10029, 0x8000}, {10034, 0x8000},
    {22012, 0x8000},             {22600, 0x8000},             {22601, 0x8000},
};

// A test user with a session of its own. Client owns the connection, which makes the struct
// movable but not copyable; AddUser fills it in. Provider 0 stands for a user without a provider.
struct TUser
{
    const char *Name;
    int Provider;
    bool Rights;
    std::unique_ptr<TKalmoraAppTransportClient> Client;
};

// One way of changing a record's content.
struct TWrite
{
    const char *What;
    char Record; // 'N' the note, 'F' the form, 'C' the customized document
    // Where has one placeholder, bound to Row. Together they pick the rows whose image is compared
    // before and after the write.
    const char *Table, *Where;
    int Row;
    // Makes the change through the given user's session with the given text. A refusal has to
    // arrive as an exception; returning normally counts as accepted.
    std::function<void(TKalmoraAppTransportClient &, const QString &)> Write;
};

// Fixture with four signed-in users on the same three records. The tests set the records' state
// directly in the database, act through a user's client and then compare the stored rows, so the
// result does not rest on the server's answer alone.
class ClinicalIntegrityServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        // The list is filled before AddUser and the tests take references into it; a later
        // push_back could move the elements and leave such references dangling.
        FUsers.push_back({"author", Author, true, nullptr});
        FUsers.push_back({"coprovider", CoProvider, true, nullptr});
        FUsers.push_back({"colleague", Colleague, true, nullptr});
        FUsers.push_back({"frontdesk", 0, false, nullptr});
        for (TUser &u : FUsers)
            ASSERT_NO_FATAL_FAILURE(AddUser(u));
        // Each record has its co-provider.
        Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET CO_PROVIDERID = ? WHERE ID = ?"), {CoProvider, Note});
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET CO_PROVIDERID = ? WHERE ID IN (?, ?)"), {CoProvider, Form, Custom});
        // The form's copy is stored under the form's own number, 803. The stored-copy write opens
        // this row and changes it, so it has to exist.
        Server.Exec(QStringLiteral("INSERT OR REPLACE INTO DOC_STORAGE (ID, STORAGE_CONTENT) VALUES (?, X'0102')"), {Form});
    }

    void AddUser(TUser &AUser)
    {
        const QString name = QString::fromLatin1(AUser.Name);
        const int id = Server.AddUser(name, name, name, 1);
        // Provider 0 is saved as NULL, so the front desk belongs to no provider at all.
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"),
                    {AUser.Provider > 0 ? QVariant(AUser.Provider) : QVariant(), id});
        // For the front desk a mask of 0x8000 | 1 | 2 | 4, that is 0x8007, shrinks to 0x8000.
        // Masks that are just 0x8000 pass unchanged.
        for (const auto &[module, mask] : ClinicianRights)
            Server.SetPrivilege(id, 1, module, AUser.Rights ? mask : (mask & 0x8000));
        ASSERT_NO_FATAL_FAILURE(SignInTransport(AUser.Client, Server.Port(), name, name, 1));
    }

    // Compares the characters, not the pointers. An unknown name throws rather than returning a
    // null user; inside a try block that would count as a refusal, so names have to match FUsers
    // exactly.
    TUser &User(const char *AName)
    {
        for (TUser &u : FUsers)
            if (qstrcmp(u.Name, AName) == 0)
                return u;
        throw std::logic_error("no such user");
    }

    // Every column of the rows, as SQLite spells their values.
    QString Image(const QString &ATable, const QString &AWhere, const QVariantList &ABinds)
    {
        QStringList rows;
        Server.Run([&](QSqlDatabase &db) {
            // quote() spells NULL as the word NULL and a blob as hex. Without it one NULL column
            // would turn the whole concatenated row into NULL, and changes in the other columns
            // would go unseen.
            QStringList columns;
            for (const QString &c : TKalmoraServer::TableColumns(db, ATable))
                columns << QStringLiteral("quote(\"%1\")").arg(c);
            // Sorting by the spelled-out row gives the same order for the same contents, so two
            // images differ only when the data does.
            QSqlQuery q = SQLExec(db,
                                  QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY 1")
                                      .arg(columns.join(QStringLiteral(" || '|' || ")), ATable, AWhere),
                                  ABinds);
            while (q.next())
                rows << q.value(0).toString();
        });
        return rows.join(QLatin1Char('\n'));
    }

    // Writes the statuses straight into the database, past the server functions under test: C for
    // signed, X for unsigned, on both providers' sides and the note as a whole.
    void SetNoteSigned(bool ASigned)
    {
        const QString s = ASigned ? QStringLiteral("C") : QStringLiteral("X");
        Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = ?, STATUS_SECONDARY = ?, NOTE_STATUS = ? "
                                   "WHERE ID = ?"),
                    {s, s, s, Note});
    }

    // Sets the lock in the same statement, so a call without ALocked also unlocks the document.
    void SetDocumentSigned(int ADocument, bool ASigned, bool ALocked = false)
    {
        const QString s = ASigned ? QStringLiteral("C") : QStringLiteral("X");
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET STATUS_PRIMARY = ?, STATUS_SECONDARY = ?, STATUS = ?, LOCKED = ? "
                                   "WHERE ID = ?"),
                    {s, s, s, ALocked ? QStringLiteral("Y") : QStringLiteral("N"), ADocument});
    }

    // Opens a function's rows, changes one field of the first and saves them.
    static void Save(TKalmoraAppTransportClient &AClient, const QString &AService, const QString &AFunc,
                     const QStringList &AParams, const QVariantList &AValues, const QString &AField, const QVariant &AValue)
    {
        // The client's answer is owned here and freed on every way out, including an exception
        // from ApplyChange.
        std::unique_ptr<TDataSet> ds(AClient.OpenQuery(AService, AFunc, AParams, AValues));
        // A fatal failure returns from Save without an exception. The test is marked failed, but a
        // caller's try block sees no refusal.
        ASSERT_TRUE(ds && !ds->IsEmpty()) << AFunc.toStdString();
        ds->First();
        ds->Edit();
        ds->FieldByName(AField)->SetValue(AValue);
        ds->Post();
        // The rows go back under the name they were opened by, service and function joined with a
        // dot, as in SERVICE_DOCUMENTATION.DOCUMENT_DETAIL. An exception passes through to the
        // caller, who reads it as a refusal.
        AClient.ApplyChange(AService + QLatin1Char('.') + AFunc, ds.get());
    }

    // Every function that can change a record's content, on the note, the
    // form and the customized document.
    std::vector<TWrite> ContentWrites()
    {
        // The writes run after this function has returned, so the lambdas copy doc and byID
        // instead of referring to them.
        const QString doc = Documentation;
        const QStringList byID{QStringLiteral("DocumentID")};
        return {
            {"the note's text by the generic apply", 'N', "PROGRESS_NOTE", "ID = ?", Note,
             [=](TKalmoraAppTransportClient &c, const QString &v) {
                 Save(c, doc, QStringLiteral("PROGRESSNOTE_DETAIL"), {QStringLiteral("ID")}, {Note},
                      QStringLiteral("SUBJECTIVE_TEXT"), v);
             }},
            {"the note's text by UpdateRecord", 'N', "PROGRESS_NOTE", "ID = ?", Note,
             [=](TKalmoraAppTransportClient &c, const QString &v) {
                 // The value stands between single quotes in the assignment text, so callers pass
                 // texts without an apostrophe, such as changed 9.
                 c.CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("UpdateRecord"),
                            {QStringLiteral("TBL_PROGRESSNOTE"), QStringLiteral("PLAN_TEXT='%1'").arg(v),
                             QStringLiteral("ID=%1").arg(Note)});
             }},
            {"a form's document row", 'F', "DOCUMENT", "ID = ?", Form,
             [=](TKalmoraAppTransportClient &c, const QString &v) {
                 Save(c, doc, QStringLiteral("DOCUMENT_DETAIL"), byID, {Form}, QStringLiteral("DESCRIPTION"), v);
             }},
            {"a form's canned record", 'F', "CANNED_DOCUMENT", "ID = ?", Form,
             [=](TKalmoraAppTransportClient &c, const QString &v) {
                 Save(c, doc, QStringLiteral("CANNED_DOCUMENT"), byID, {Form}, QStringLiteral("CHIEF_COMPLAINT"), v);
             }},
            {"a form's own record", 'F', "LUMBAR_EVALUATION", "ID = ?", Form,
             [=](TKalmoraAppTransportClient &c, const QString &v) {
                 Save(c, doc, QStringLiteral("LUMBAR_EVALUATION"), byID, {Form}, QStringLiteral("ADDITIONAL_TESTS"), v);
             }},
            {"a form's item grid", 'F', "DOCUMENT_ROM", "DOCUMENT_ID = ?", Form,
             [=](TKalmoraAppTransportClient &c, const QString &v) {
                 Save(c, doc, QStringLiteral("DOCUMENT_ROM"), {QStringLiteral("DocumentID"), QStringLiteral("Kind")},
                      {Form, 2}, QStringLiteral("AROM"), v.left(16));
             }},
            {"a form's goals", 'F', "DOCUMENT_GOALS", "DOCUMENT_ID = ?", Form,
             [=](TKalmoraAppTransportClient &c, const QString &v) {
                 Save(c, doc, QStringLiteral("DOCUMENT_GOAL_BYTERM"), {QStringLiteral("DocumentID"), QStringLiteral("Kind")},
                      {Form, 0}, QStringLiteral("GOAL_TEXT"), v);
             }},
            {"a form's stored copy", 'F', "DOC_STORAGE", "ID = ?", Form,
             [=](TKalmoraAppTransportClient &c, const QString &v) {
                 Save(c, QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"), {QStringLiteral("StorageID")},
                      {Form}, QStringLiteral("STORAGE_CONTENT"), v.toUtf8());
             }},
            {"a customized document's row", 'C', "DOCUMENT", "ID = ?", Custom,
             [=](TKalmoraAppTransportClient &c, const QString &v) {
                 Save(c, doc, QStringLiteral("DOCUMENT_DETAIL"), byID, {Custom}, QStringLiteral("DESCRIPTION"), v);
             }},
            {"a customized document's value by SetFieldValue", 'C', "CUSTOM_DOCUMENT_VALUE", "DOCUMENT_ID = ?", Custom,
             [=, this](TKalmoraAppTransportClient &c, const QString &v) {
                 // The section is looked up in the database each time the write runs, because the
                 // row is addressed by section, field and table together; reading it past the
                 // client keeps the user's rights out of the lookup.
                 const int section = Server
                                         .Scalar(QStringLiteral("SELECT SECTION_ID FROM CUSTOM_DOCUMENT_VALUE WHERE "
                                                                "DOCUMENT_ID = ? AND FIELD_ID = 60318 AND TABLE_ID = -1"),
                                                 {Custom})
                                         .toInt();
                 // This function saves by itself, without Edit, Post and ApplyChange. It is called
                 // as a query, so the returned rows have to be owned and freed although nothing
                 // reads them.
                 std::unique_ptr<TDataSet> r(c.OpenQuery(
                     doc, QStringLiteral("SetFieldValue"),
                     {QStringLiteral("DocumentID"), QStringLiteral("SectionID"), QStringLiteral("FieldID"),
                      QStringLiteral("TableID"), QStringLiteral("RowID"), QStringLiteral("Value")},
                     {Custom, section, 60318, -1, -1, v}));
             }},
        };
    }

    std::vector<TUser> FUsers;
};

// Runs the ten writes in both states by each of the four users, 80 combinations in all. The
// expected outcome is worked out from the state, the record and the user rather than listed.
TEST_F(ClinicalIntegrityServer, ASignedRecordRefusesEveryChangeAndStaysByteIdentical)
{
    const std::vector<TWrite> writes = ContentWrites();
    // Gives each write its own text. With a repeated one, an accepted write could store what is
    // already there and look like no change.
    int n = 0;
    for (const TWrite &w : writes)
        for (const bool isSigned : {true, false})
            for (TUser &u : FUsers) {
                // A signed stored copy is the locked document's.
                if (w.Record == 'N')
                    SetNoteSigned(isSigned);
                else
                    SetDocumentSigned(w.Record == 'F' ? Form : Custom, isSigned,
                                      isSigned && QLatin1String(w.Table) == QLatin1String("DOC_STORAGE"));
                const QString table = QLatin1String(w.Table), where = QLatin1String(w.Where);
                // Taken after the status was set, so that the test's own UPDATE is not counted as
                // a change by the write.
                const QString before = Image(table, where, {w.Row});
                const QString value = QStringLiteral("changed %1").arg(++n);
                bool refused = false;
                try {
                    w.Write(*u.Client, value);
                } catch (const std::exception &) {
                    refused = true;
                }
                const std::string what = std::string(w.What) + (isSigned ? ", signed, " : ", unsigned, ") + u.Name;
                // A note neither of whose providers is the user's takes the
                // right to other providers' notes, which nobody here holds.
                const bool othersNote = w.Record == 'N' && u.Provider != Author && u.Provider != CoProvider;
                // The colleague, provider 223, shows the difference between the records: unsigned,
                // he may change the form and the customized document, but not the note, whose
                // providers are 221 and 222. The front desk lacks the rights and is refused
                // throughout.
                const bool accepted = !isSigned && u.Rights && !othersNote;
                EXPECT_EQ(refused, !accepted) << what;
                if (accepted) {
                    EXPECT_NE(Image(table, where, {w.Row}), before) << what;
                } else {
                    // Being refused is not enough: the rows must be the same in every column,
                    // which also catches a write that saved something before it failed.
                    EXPECT_EQ(Image(table, where, {w.Row}), before) << what;
                }
            }
}

// The note editor's rule on other providers' notes: a note is a colleague's
// only when its provider and its co-provider are both set and neither is the
// user's. A clinician with the editor's edit right but not the right to
// other providers' notes changes a colleague's note that has no co-provider;
// with one set, the note stays as it was; the front desk changes neither.
TEST_F(ClinicalIntegrityServer, AColleaguesNoteWithoutACoProviderTakesTheEditRightAlone)
{
    const std::vector<TWrite> writes = ContentWrites();
    const struct
    {
        const char *User;
        // 0 is stored as NULL, no co-provider. In the table below CoProvider means the constant
        // 222, not this field.
        int CoProvider;
        bool Accepted;
    } cases[] = {
        {"colleague", 0, true},
        {"colleague", CoProvider, false},
        {"frontdesk", 0, false},
    };
    int n = 0;
    for (const auto &c : cases)
        for (const TWrite &w : writes) {
            if (w.Record != 'N')
                continue;
            const std::string what = std::string(w.What) + ", " + c.User + (c.CoProvider ? ", co-provider set" : "");
            SetNoteSigned(false);
            Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET CO_PROVIDERID = ? WHERE ID = ?"),
                        {c.CoProvider > 0 ? QVariant(c.CoProvider) : QVariant(), Note});
            const QString before = Image(QLatin1String(w.Table), QLatin1String(w.Where), {w.Row});
            bool refused = false;
            try {
                w.Write(*User(c.User).Client, QStringLiteral("written by a colleague %1").arg(++n));
            } catch (const std::exception &) {
                refused = true;
            }
            EXPECT_EQ(refused, !c.Accepted) << what;
            EXPECT_EQ(Image(QLatin1String(w.Table), QLatin1String(w.Where), {w.Row}) != before, c.Accepted) << what;
        }
}

// Saves one field at a time to a signed note as its author, so each refusal or acceptance belongs
// to that field. The end of the test covers a save that carries the signed status along with a
// comment.
TEST_F(ClinicalIntegrityServer, ASignedNoteTakesOnlyWhatStaysOpenEachUnderItsRight)
{
    SetNoteSigned(true);
    TUser &author = User("author");
    const int authorID = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'author'")).toInt();
    const struct
    {
        const char *What, *Field;
        // The two body maps differ in their bytes, since saving the same map again would leave the
        // row unchanged whether accepted or not.
        QVariant Value;
        int Right; // taken away first (0: none)
        bool Accepted;
    } cases[] = {
        {"a comment", "COMMENTS", QStringLiteral("Called the client back."), 0, true},
        {"the client's signature", "SIGNATURE", QByteArray("\x42\x4d signed"), 0, true},
        {"the body map with its right", "BODY_MAP", QByteArray("\x89PNG map"), 0, true},
        {"the body map without its right", "BODY_MAP", QByteArray("\x89PNG other"), 10029, false},
        {"the time in", "TIME_IN", 600, 0, false},
        {"a status through a save", "STATUS_PRIMARY", QStringLiteral("X"), 0, false},
    };
    for (const auto &c : cases) {
        // The right goes away for this case alone and comes back as 0x8000, the mask
        // ClinicianRights gives 10029, so later cases start with the full set.
        if (c.Right)
            Server.SetPrivilege(authorID, 1, c.Right, 0);
        const QString before = Image(QStringLiteral("PROGRESS_NOTE"), QStringLiteral("ID = ?"), {Note});
        bool refused = false;
        try {
            Save(*author.Client, Documentation, QStringLiteral("PROGRESSNOTE_DETAIL"), {QStringLiteral("ID")}, {Note},
                 QLatin1String(c.Field), c.Value);
        } catch (const std::exception &) {
            refused = true;
        }
        EXPECT_EQ(refused, !c.Accepted) << c.What;
        EXPECT_EQ(Image(QStringLiteral("PROGRESS_NOTE"), QStringLiteral("ID = ?"), {Note}) == before, !c.Accepted)
            << c.What;
        if (c.Right)
            Server.SetPrivilege(authorID, 1, c.Right, 0x8000);
    }
    // The statuses a signing client saves back are the ones stored: nothing changes.
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = 'X' WHERE ID = ?"), {Note});
    // The order matters: the rows are opened while the status is X, and the database is set to C
    // behind them. Setting C in the rows is then a real change that matches what is stored, unlike
    // the X case above, which differs from the stored C.
    std::unique_ptr<TDataSet> ds(author.Client->OpenQuery(Documentation, QStringLiteral("PROGRESSNOTE_DETAIL"),
                                                          {QStringLiteral("ID")}, {Note}));
    ASSERT_TRUE(ds && !ds->IsEmpty());
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = 'C' WHERE ID = ?"), {Note});
    ds->Edit();
    ds->FieldByName(QStringLiteral("STATUS_PRIMARY"))->SetAsString(QStringLiteral("C"));
    ds->FieldByName(QStringLiteral("COMMENTS"))->SetAsString(QStringLiteral("Signed after the visit."));
    ds->Post();
    EXPECT_NO_THROW(author.Client->ApplyChange(Documentation + QStringLiteral(".PROGRESSNOTE_DETAIL"), ds.get()));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COMMENTS FROM PROGRESS_NOTE WHERE ID = ?"), {Note}).toString(),
              QStringLiteral("Signed after the visit."));
}

TEST_F(ClinicalIntegrityServer, ASaveCannotSignALockedCopyCannotGoAndAStoredFileStaysOpen)
{
    TUser &author = User("author");
    // Both records start unsigned, so a refusal can come from the attempt to sign and not from a
    // signature already there.
    SetDocumentSigned(Form, false);
    SetNoteSigned(false);
    const QString document = Image(QStringLiteral("DOCUMENT"), QStringLiteral("ID = ?"), {Form});
    const QString note = Image(QStringLiteral("PROGRESS_NOTE"), QStringLiteral("ID = ?"), {Note});
    EXPECT_ANY_THROW(Save(*author.Client, Documentation, QStringLiteral("DOCUMENT_DETAIL"), {QStringLiteral("DocumentID")},
                          {Form}, QStringLiteral("STATUS_SECONDARY"), QStringLiteral("C")));
    EXPECT_ANY_THROW(author.Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("UpdateRecord"),
                                             {QStringLiteral("TBL_PROGRESSNOTE"), QStringLiteral("STATUS_PRIMARY='C'"),
                                              QStringLiteral("ID=%1").arg(Note)}));
    EXPECT_EQ(Image(QStringLiteral("DOCUMENT"), QStringLiteral("ID = ?"), {Form}), document);
    EXPECT_EQ(Image(QStringLiteral("PROGRESS_NOTE"), QStringLiteral("ID = ?"), {Note}), note);
    // A stored file's statuses read signed, yet it is no signed record: it stays open.
    EXPECT_NO_THROW(Save(*author.Client, Documentation, QStringLiteral("DOCUMENT_DETAIL"), {QStringLiteral("DocumentID")},
                         {60601}, QStringLiteral("DESCRIPTION"), QStringLiteral("Referral, both pages")));
    // The number 60601 is used for the document above and for its file here, as a stored document
    // and its content share one ID.
    EXPECT_NO_THROW(Save(*author.Client, QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"),
                         {QStringLiteral("StorageID")}, {60601}, QStringLiteral("STORAGE_CONTENT"), QByteArray("%PDF-1.4")));
    // The re-evaluation is signed and locked: its copy stays.
    const QString copy = Image(QStringLiteral("DOC_STORAGE"), QStringLiteral("ID = 804"), {});
    EXPECT_ANY_THROW(author.Client->CallFunc(QStringLiteral("SERVICE_CLIENTSTORAGE"), QStringLiteral("DeleteStorage"), {804}));
    EXPECT_EQ(Image(QStringLiteral("DOC_STORAGE"), QStringLiteral("ID = 804"), {}), copy);
}

// Withdrawing from the portal lets go of the copy, then deletes it; a file a
// record still points at (a stored document's own, a copy still published)
// is that record's, whoever holds the right to delete stored files.
TEST_F(ClinicalIntegrityServer, AStoredFileIsDeletedOnlyOnceNoRecordHoldsIt)
{
    constexpr int Copy = 99001;
    SetNoteSigned(false);
    Server.Exec(QStringLiteral("INSERT INTO DOC_STORAGE (ID, STORAGE_CONTENT) VALUES (?, X'0304')"), {Copy});
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STORAGE_ID = ? WHERE ID = ?"), {Copy, Note});
    const auto deleteStorage = [this](int AStorage) {
        Client->CallFunc(QStringLiteral("SERVICE_CLIENTSTORAGE"), QStringLiteral("DeleteStorage"), {AStorage});
    };
    // The two are held in different ways: 60601 by the stored document of the same number, the
    // copy by the note's STORAGE_ID.
    for (const int held : {60601, Copy}) {
        const std::string file = Image(QStringLiteral("DOC_STORAGE"), QStringLiteral("ID = ?"), {held}).toStdString();
        // Without this check a file that does not exist would give two equal empty images and pass
        // as kept.
        EXPECT_FALSE(file.empty()) << held;
        EXPECT_ANY_THROW(deleteStorage(held)) << held;
        EXPECT_EQ(Image(QStringLiteral("DOC_STORAGE"), QStringLiteral("ID = ?"), {held}).toStdString(), file) << held;
    }
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STORAGE_ID = NULL WHERE ID = ?"), {Note});
    EXPECT_NO_THROW(deleteStorage(Copy));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {Copy}).toInt(), 0);
}

TEST_F(ClinicalIntegrityServer, ArchivingANoteTakesTheNoteEditorsDeleteRight)
{
    const int colleague = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'colleague'")).toInt();
    Server.SetPrivilege(colleague, 1, 10080, 0x8000 | 4); // the notes screen's delete is not the editor's
    // Bit 4 is left out: the editor's other bits and the delete bit on 10080 must not be enough to
    // archive. It is added back further down, and the same call then goes through.
    Server.SetPrivilege(colleague, 1, 10016, 0x8000 | 1 | 2);
    const auto archive = [&](const char *AFunc) {
        User("colleague").Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QLatin1String(AFunc),
                                           {QStringLiteral("TBL_PROGRESSNOTE"), QString::number(Note)});
    };
    EXPECT_ANY_THROW(archive("ArchiveRecord"));
    // DELETED may be NULL, which counts as not deleted, so NULL and N both read as N.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM PROGRESS_NOTE WHERE ID = ?"), {Note})
                  .toString(),
              QStringLiteral("N"));
    Server.SetPrivilege(colleague, 1, 10016, 0x8000 | 1 | 2 | 4);
    SetNoteSigned(true);
    EXPECT_NO_THROW(archive("ArchiveRecord")) << "a signed note is deleted as any other";
    EXPECT_NO_THROW(archive("RestoreRecord"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM PROGRESS_NOTE WHERE ID = ?"), {Note})
                  .toString(),
              QStringLiteral("N"));
}

// Signing as a user: the answer, or "refused".
QString Signed(TKalmoraAppTransportClient &AClient, const char *AFunc, int ARecord, int AProvider, int ACoProvider,
               const char *ALetter)
{
    try {
        // Both sign functions take the record, provider, co-provider, a -1 and the status letter,
        // and the current time last; SignProgressNote takes one more number before the time. The
        // order has to match, since the arguments carry no names.
        QVariantList args{ARecord, AProvider, ACoProvider, -1, QString::fromLatin1(ALetter)};
        if (qstrcmp(AFunc, "SignProgressNote") == 0)
            args << 45;
        args << QDateTime::currentDateTime();
        return VarToStr(AClient.CallFunc(Documentation, QLatin1String(AFunc), args));
    } catch (const std::exception &) {
        // Turns a refusal into a text, so a table can list it next to the letters C, X and U. Any
        // standard exception ends up here, so a call that failed for another reason also reads as
        // refused.
        return QStringLiteral("refused");
    }
}

TEST_F(ClinicalIntegrityServer, SigningTakesTheSigningRightAndTheSignersOwnProvider)
{
    // Takes the co-provider's side away from both records, which leaves the provider's signature
    // as the one to be given.
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET CO_PROVIDERID = NULL, STATUS_SECONDARY = NULL WHERE ID = ?"),
                {Note});
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET CO_PROVIDERID = NULL, STATUS_SECONDARY = NULL WHERE ID = ?"), {Form});
    const int colleague = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'colleague'")).toInt();
    // The refusals come before the author's signatures. Once a record is signed, a refusal could
    // come from that and would say nothing about the signer's right.
    const struct
    {
        const char *What, *User, *Func;
        int Record, Provider;
        const char *Expected;
    } steps[] = {
        {"the front desk cannot sign", "frontdesk", "SignProgressNote", Note, Author, "refused"},
        {"nor sign a document", "frontdesk", "SignDocument", Form, Author, "refused"},
        {"a colleague cannot sign for the author", "colleague", "SignProgressNote", Note, Author, "refused"},
        {"nor the author's document", "colleague", "SignDocument", Form, Author, "refused"},
        {"the author signs his note", "author", "SignProgressNote", Note, Author, "C"},
        {"and his document", "author", "SignDocument", Form, Author, "C"},
    };
    for (const auto &s : steps) {
        const QString table = QLatin1String(s.Func) == QLatin1String("SignDocument") ? QStringLiteral("DOCUMENT")
                                                                                      : QStringLiteral("PROGRESS_NOTE");
        const QString before = Image(table, QStringLiteral("ID = ?"), {s.Record});
        EXPECT_EQ(Signed(*User(s.User).Client, s.Func, s.Record, s.Provider, -1, "C"), QLatin1String(s.Expected))
            << s.What;
        if (QLatin1String(s.Expected) == QLatin1String("refused")) {
            EXPECT_EQ(Image(table, QStringLiteral("ID = ?"), {s.Record}), before) << s.What;
        }
    }
    // With the rights to others' notes and to sign for any provider the
    // colleague signs the note in the author's name.
    SetNoteSigned(false);
    // Both rights are given at once, so this shows that the two together suffice, not which of
    // them is needed for what.
    Server.SetPrivilege(colleague, 1, 21500, 0x8000);
    Server.SetPrivilege(colleague, 1, 21502, 0x8000);
    EXPECT_EQ(Signed(*User("colleague").Client, "SignProgressNote", Note, Author, -1, "C"), QStringLiteral("C"));
    // The note still belongs to the author: signing for him must not make the colleague its
    // provider.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM PROGRESS_NOTE WHERE ID = ?"), {Note}).toInt(), Author);
}

TEST_F(ClinicalIntegrityServer, TheCoProviderSignsHisSideOnly)
{
    SetNoteSigned(false);
    // Signed on the provider's side and open on the co-provider's, with 222 still set as
    // co-provider by SetUp.
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = 'C' WHERE ID = ?"), {Note});
    EXPECT_EQ(Signed(*User("colleague").Client, "SignProgressNote", Note, -1, CoProvider, "C"), QStringLiteral("refused"));
    EXPECT_EQ(Signed(*User("coprovider").Client, "SignProgressNote", Note, -1, Colleague, "C"), QStringLiteral("refused"))
        << "naming another co-provider changes a signed note";
    EXPECT_EQ(Signed(*User("coprovider").Client, "SignProgressNote", Note, -1, CoProvider, "C"), QStringLiteral("C"));
    EXPECT_EQ(Signed(*User("coprovider").Client, "SignProgressNote", Note, Author, -1, "X"), QStringLiteral("refused"))
        << "the provider's side is not his";
}

TEST_F(ClinicalIntegrityServer, UnsigningFollowsThePracticeSettingAndTheSigningRight)
{
    SetNoteSigned(false);
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET STATUS_PRIMARY = 'C', NOTE_STATUS = 'C', CO_PROVIDERID = NULL, "
                               "STATUS_SECONDARY = NULL WHERE ID = ?"),
                {Note});
    TKalmoraAppTransportClient &author = *User("author").Client;
    // The setting is tried first with the signing right in place, then switched to N before the
    // right is taken away, so that each refusal has a single cause. The last call has neither
    // obstacle and returns X.
    Server.Exec(QStringLiteral("UPDATE KALMORA SET PROGRESSNOTE_READONLY_COMPLETED = 'Y' WHERE ID = 1"));
    EXPECT_EQ(Signed(author, "SignProgressNote", Note, Author, -1, "X"), QStringLiteral("refused"))
        << "signed notes stay read-only";
    Server.Exec(QStringLiteral("UPDATE KALMORA SET PROGRESSNOTE_READONLY_COMPLETED = 'N' WHERE ID = 1"));
    const int authorID = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'author'")).toInt();
    Server.SetPrivilege(authorID, 1, 22600, 0);
    EXPECT_EQ(Signed(author, "SignProgressNote", Note, Author, -1, "X"), QStringLiteral("refused"))
        << "without the signing right";
    Server.SetPrivilege(authorID, 1, 22600, 0x8000);
    EXPECT_EQ(Signed(author, "SignProgressNote", Note, Author, -1, "X"), QStringLiteral("X"));

    // A locked document is unlocked only once it is unsigned, by its editor.
    SetDocumentSigned(Form, true, true);
    // Has to follow SetDocumentSigned, which marks the co-provider's side as signed too. Clearing
    // it leaves the author's signature as the one to withdraw.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET CO_PROVIDERID = NULL, STATUS_SECONDARY = NULL WHERE ID = ?"), {Form});
    const auto unlock = [&](const char *AUser) {
        try {
            User(AUser).Client->CallFunc(Documentation, QStringLiteral("UnlockDocument"), {Form});
            return true;
        } catch (const std::exception &) {
            return false;
        }
    };
    EXPECT_FALSE(unlock("author")) << "still signed";
    Server.Exec(QStringLiteral("UPDATE KALMORA SET DOCUMENT_READONLY_COMPLETED = 'Y' WHERE ID = 1"));
    // Documents are unsigned with the letter U where notes take X.
    EXPECT_EQ(Signed(*User("author").Client, "SignDocument", Form, Author, -1, "U"), QStringLiteral("refused"));
    Server.Exec(QStringLiteral("UPDATE KALMORA SET DOCUMENT_READONLY_COMPLETED = 'N' WHERE ID = 1"));
    EXPECT_EQ(Signed(*User("author").Client, "SignDocument", Form, Author, -1, "U"), QStringLiteral("U"));
    // The front desk tries first, while the document is unsigned but still locked; after the
    // author's call there would be no lock left to refuse.
    EXPECT_FALSE(unlock("frontdesk"));
    EXPECT_TRUE(unlock("author"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LOCKED FROM DOCUMENT WHERE ID = ?"), {Form}).toString(),
              QStringLiteral("N"));
}

// The request ID goes in as an extra last argument. Sending the same call again has to return the
// first document's ID and add no row; a new request ID makes a new document.
TEST_F(ClinicalIntegrityServer, ACreationResentWithItsRequestIDMakesOneDocument)
{
    // CreateDocument makes one document of a kind for an incident, so the existing one of kind -2
    // has to go before the first call can succeed.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DELETED = 'Y' WHERE INCIDENT_ID = ? AND DOCUMENTNAME_ID = -2"),
                {Incident});
    const QString count = QStringLiteral("SELECT COUNT(*) FROM DOCUMENT");
    const struct
    {
        const char *Func;
        QVariantList Args;
    } calls[] = {
        {"CreateDocument", {Incident, Author, -2}},
        {"CreateDischargeSummary", {Incident}},
        {"CreateCustomDocument", {60300, Incident, Author}},
    };
    TKalmoraAppTransportClient &author = *User("author").Client;
    for (const auto &c : calls) {
        const int before = Server.Scalar(count).toInt();
        // The function's name keeps the three request IDs apart, so one function's answer cannot
        // be taken for another's.
        const QVariantList args = c.Args + QVariantList{QStringLiteral("request-%1").arg(QLatin1String(c.Func))};
        const int first = VarToInt(author.CallFunc(Documentation, QLatin1String(c.Func), args));
        ASSERT_GT(first, 0) << c.Func;
        EXPECT_EQ(VarToInt(author.CallFunc(Documentation, QLatin1String(c.Func), args)), first) << c.Func;
        EXPECT_EQ(Server.Scalar(count).toInt(), before + 1) << c.Func;
    }
    // Another request makes another.
    const int second = VarToInt(author.CallFunc(Documentation, QStringLiteral("CreateDischargeSummary"),
                                                {Incident, QStringLiteral("another request")}));
    EXPECT_GT(second, 0);
    // Three summaries: the demo's own, the one from the loop and this one; the resent request
    // added none.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE INCIDENT_ID = ? AND DOCUMENTNAME_ID = -5 "
                                           "AND COALESCE(DELETED, 'N') <> 'Y'"),
                            {Incident})
                  .toInt(),
              3);
}

} // namespace ClinicalIntegrityServerTestLocal
