// Actions a screen offers under a right, sent as the screen sends them by the
// demo's user who holds just that right: the server takes them and the rows
// change, a user who may only open the screen is refused with nothing
// changed, and the administrator (the control) is taken as well.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraActionRights.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "SOADataStream.h"
#include "Variants.h"

#include <functional>

namespace OfferedActionsServerTestLocal {

// An action, the users it is offered to (taken, the rows changed) and those
// it is not (refused, nothing changed).
struct TCase
{
    // Printed by SCOPED_TRACE in Check, so a failed expectation names its case.
    const char *What;
    // Runs before every send, once for each user, so it must bring the rows back to their start
    // whatever the user before left behind.
    std::function<void()> Prepare;
    // Is given the user's name, not a token; the token is looked up when the request is built.
    std::function<TSOAReply(const QString &)> Send;
    // Asked only after a send that should be taken. It reads the rows back and is true once they
    // show the change.
    std::function<bool()> Done;
    // Names as they key Tokens, so each must be signed in before Check runs.
    QStringList Takes, Refuses;
};

// The helpers act on two sides. Int and Exec go straight to the server's database and name no
// user, while Call goes through Pool with one user's token. A case is thus prepared and verified
// outside the rights it tests.
class OfferedActions : public TDemoSignedInTest
{
protected:
    // The ID that AddUser gives the "reader" account, 0 until SetUp has run. SetPrivilege takes
    // this ID, while Call and Check go by the name.
    int Reader = 0;

    // Name and password pairs. "reader" cannot stand here, since its account exists only once
    // SetUp has added it; it signs in there.
    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("admin"), QStringLiteral("admin")},
                {QStringLiteral("maria"), QStringLiteral("Maria#2026")},
                {QStringLiteral("cadams"), QStringLiteral("Claire#2026")},
                {QStringLiteral("jpatel"), QStringLiteral("Jay#2026")}};
    }

    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function only, so the failure is
        // asked for before its server and office are used.
        TDemoSignedInTest::SetUp();
        if (HasFatalFailure())
            return;
        // Opens the client record and its policy page, changes nothing.
        Reader = Server.AddUser(QStringLiteral("reader"), QStringLiteral("Reader#2026"), QStringLiteral("Rae Reader"), Office);
        // Access alone, with no add, edit or delete bit, on each of the three modules. A refusal
        // of this user then comes from the missing right and not from a screen closed to him.
        for (int module : {10010, 10011, 10031})
            Server.SetPrivilege(Reader, Office, module, KalmoraRightBits::Access);
        // The rights are granted before the session opens. The macro makes SetUp itself stop when
        // SignIn fails, and the test body is then not run.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("reader"), QStringLiteral("Reader#2026")));
    }

    // The queries with MIN or MAX yield one row holding NULL when nothing matches, not an empty
    // result. Callers therefore assert that the ID is above 0 before they build on it.
    int Int(const QString &ASql, const QVariantList &ABinds = {}) { return VarToInt(Server.Scalar(ASql, ABinds)); }
    void Exec(const QString &ASql, const QVariantList &ABinds = {}) { Server.Exec(ASql, ABinds); }

    void Check(const std::vector<TCase> &ACases);

    // AAction: the declared screen action the screen sends it under.
    TSOAReply Call(const QString &AUser, const char *AService, const char *AFunc, const QVariantList &AArgs,
                   const TKalmoraScreenAction *AAction = nullptr)
    {
        TSOARequest r;
        r.Service = QString::fromLatin1(AService);
        r.Func = QString::fromLatin1(AFunc);
        // A name that was never signed in finds no token here, and a refusal would then say
        // nothing about rights.
        r.Token = Tokens.value(AUser);
        r.Args = AArgs;
        // Without an action the request keeps its default Action, as the table row, paragraph and
        // CreateParagraph calls below do.
        if (AAction)
            r.Action = AAction->Name();
        return Pool.Call(r);
    }
};

// One offered action: who the screen offers it to, how the records look
// first, what is sent and what the rows then say.
struct TOffered
{
    const char *What;
    // Only those the screen offers the action to. The administrator and "reader" are added when
    // the entry becomes a TCase, so they are not listed here.
    QStringList Users;
    std::function<void()> Prepare;
    std::function<TSOAReply(const QString &)> Send;
    std::function<bool()> Done;
};

// Runs each case for its refused users and then for its taken ones, with a fresh Prepare before
// every send. The first client record case makes four sends: "reader" is refused, then "maria",
// "cadams" and "admin" are taken. Expectations do not stop the loop, so one failing user does not
// hide the next.
void OfferedActions::Check(const std::vector<TCase> &ACases)
{
    for (const TCase &c : ACases) {
        SCOPED_TRACE(c.What);
        for (const QString &refused : c.Refuses) {
            SCOPED_TRACE(refused.toStdString());
            c.Prepare();
            // Taken after Prepare, whose own writes would otherwise count as a change made by the
            // refused call.
            const QByteArray before = DatabaseHash(Server);
            EXPECT_FALSE(c.Send(refused).Ok);
            // A refusal must also leave the data alone: a call that wrote first and then answered
            // with an error would pass the line above and fail here.
            EXPECT_EQ(DatabaseHash(Server), before);
        }
        for (const QString &taken : c.Takes) {
            SCOPED_TRACE(taken.toStdString());
            // Needed for each taken user as well: the row the first one marked deleted would make
            // Done true for the second, even if his call did nothing.
            c.Prepare();
            const TSOAReply reply = c.Send(taken);
            EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
            // An Ok reply is not enough, since a call can answer well and write nothing; the rows
            // have the last word.
            EXPECT_TRUE(c.Done());
        }
    }
}

} // namespace OfferedActionsServerTestLocal

using namespace OfferedActionsServerTestLocal;

// Picks existing records from the demo's data, describes each action as a TOffered over them,
// widens these into TCases with the two control users and hands them to Check. The records hang
// together: the client is read from the incident, and the rows made for the cases point at one or
// the other.
TEST_F(OfferedActions, TheRightAScreenOffersAnActionUnderIsTheRightTheServerTakes)
{
    const QString frontDesk = QStringLiteral("maria"), clinician = QStringLiteral("cadams"),
                  biller = QStringLiteral("jpatel");
    // A client of the clinician's own (his view), with an incident.
    const int incident = Int(QStringLiteral("SELECT MIN(I.ID) FROM INCIDENT I JOIN CONTACT C ON C.ID = I.CLIENT_ID "
                                            "WHERE I.PRIMARY_PROVIDERID = 221 AND COALESCE(I.DELETED, 'N') <> 'Y' "
                                            "AND C.LOCATION_ID = ?"),
                             {Office});
    // Nothing below means anything without an incident: its ID is written into most of the
    // prepared rows.
    ASSERT_GT(incident, 0);
    // Read from the incident and not picked apart from it, so that a call naming the client and a
    // row of the incident speaks of the same record.
    const int client = Int(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident});
    const int other = Int(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'XX'"));
    const int payor = Int(QStringLiteral("SELECT MAX(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA'"));
    const int provider = Int(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PR'"));
    const int diagnosis = Int(QStringLiteral("SELECT MIN(ID) FROM DIAGNOSIS"));
    ASSERT_GT(other, 0);
    ASSERT_GT(payor, 0);
    ASSERT_GT(provider, 0);
    const auto token = [this](const QString &AUser) { return Tokens.value(AUser); };
    // The row stays and only its flag changes, so the flag is read and not the row's absence. A
    // NULL flag counts as not deleted. The table name is put into the text because SQL cannot bind
    // one; the ID is bound.
    const auto deleted = [this](const char *ATable, int AID) {
        return Server.Scalar(QStringLiteral("SELECT DELETED FROM %1 WHERE ID = ?").arg(QLatin1String(ATable)), {AID})
                   .toString()
               == QLatin1String("Y");
    };
    // For inserts: exactly one row must carry the ID, so none and a doubled one both fail.
    const auto there = [this](const char *ATable, int AID) {
        return Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(QLatin1String(ATable)), {AID}) == 1;
    };
    // One fixed ID serves every table. Each Prepare that uses it first deletes that ID from its
    // own table, so neither an earlier user nor an earlier run of the case can clash with it.
    const int row = 99701;
    const int note = Int(QStringLiteral("SELECT MIN(ID) FROM PROGRESS_NOTE"));
    ASSERT_GT(note, 0);
    const QStringList editors{frontDesk, clinician};
    // The lambdas hold the IDs and helpers above by reference. That holds because Check runs them
    // before this test returns; cases kept any longer would need copies.
    const std::vector<TOffered> offered = {
        {"a new client contact row under the record's edit right", editors,
         [&] { Exec(QStringLiteral("DELETE FROM CLIENT_CONTACT WHERE ID = ?"), {row}); },
         [&](const QString &AUser) {
             // Each field is given as name, old value, new value. A new row has no old values,
             // hence the empty QVariant in the middle, and usInserted marks the change as an
             // insert.
             return Pool.Call(SaveChange(token(AUser), "SERVICE_CONTACT", "CLIENT_CONTACT", "CLIENT_CONTACT", "ID",
                                         {{"ID", QVariant(), row}, {"CLIENT_ID", QVariant(), client},
                                          {"CONTACT_ID", QVariant(), other},
                                          {"REFERENCE_NO", QVariant(), QStringLiteral("R-17")}},
                                         usInserted));
         },
         [&] { return there("CLIENT_CONTACT", row); }},
        // The record's deletes are its declared actions, sent under their names.
        {"client contacts deleted under the record's edit right", editors,
         [&] {
             // Delete and then insert, not an update: the first run finds no such row, and later
             // ones find it marked 'Y'. Both end with one live row.
             Exec(QStringLiteral("DELETE FROM CLIENT_CONTACT WHERE ID = ?"), {row});
             Exec(QStringLiteral("INSERT INTO CLIENT_CONTACT (ID, CLIENT_ID, CONTACT_ID, DELETED) VALUES (?, ?, ?, 'N')"),
                  {row, client, other});
         },
         [&](const QString &AUser) {
             // The row's ID travels as text beside the table's own "TBL_" name, and Call adds the
             // name of the declared action.
             return Call(AUser, "SERVICE_HOUSEKEEPING", "ArchiveRecord",
                         {QStringLiteral("TBL_CLIENTCONTACT"), QString::number(row)},
                         &KalmoraScreenActions::ClientDeleteContacts);
         },
         [&] { return deleted("CLIENT_CONTACT", row); }},
        {"an incident's diagnoses deleted under the record's edit right", editors,
         [&] {
             // The same reset for a row that hangs on the incident; diagnosis only fills the link.
             Exec(QStringLiteral("DELETE FROM INCIDENT_DIAGNOSIS WHERE ID = ?"), {row});
             Exec(QStringLiteral("INSERT INTO INCIDENT_DIAGNOSIS (ID, INCIDENT_ID, DIAGNOSIS_ID, DELETED) VALUES (?, ?, ?, 'N')"),
                  {row, incident, diagnosis});
         },
         [&](const QString &AUser) {
             return Call(AUser, "SERVICE_HOUSEKEEPING", "ArchiveRecord",
                         {QStringLiteral("TBL_INCIDENTDIAGNOSIS"), QString::number(row)},
                         &KalmoraScreenActions::ClientDeleteDiagnoses);
         },
         [&] { return deleted("INCIDENT_DIAGNOSIS", row); }},
        {"a new incident measure row under the record's edit right", editors,
         [&] { Exec(QStringLiteral("DELETE FROM INCIDENT_MEASURE WHERE ID = ?"), {row}); },
         [&](const QString &AUser) {
             return Pool.Call(SaveChange(token(AUser), "SERVICE_OPERATION", "INCIDENT_MEASURE", "INCIDENT_MEASURE", "ID",
                                         {{"ID", QVariant(), row}, {"INCIDENT_ID", QVariant(), incident}},
                                         usInserted));
         },
         [&] { return there("INCIDENT_MEASURE", row); }},
        {"incident measures deleted under the record's edit right", editors,
         [&] {
             Exec(QStringLiteral("DELETE FROM INCIDENT_MEASURE WHERE ID = ?"), {row});
             // DELETED is left out here and in the provider rows below. If it stays NULL,
             // deleted() reads that as a live row, so Done still turns true only on 'Y'.
             Exec(QStringLiteral("INSERT INTO INCIDENT_MEASURE (ID, INCIDENT_ID) VALUES (?, ?)"), {row, incident});
         },
         [&](const QString &AUser) {
             return Call(AUser, "SERVICE_HOUSEKEEPING", "ArchiveRecord",
                         {QStringLiteral("TBL_INCIDENTMEASURE"), QString::number(row)},
                         &KalmoraScreenActions::ClientDeleteMeasures);
         },
         [&] { return deleted("INCIDENT_MEASURE", row); }},
        {"a new authorized provider row under the record's edit right", editors,
         [&] { Exec(QStringLiteral("DELETE FROM INCIDENT_PROVIDER WHERE ID = ?"), {row}); },
         [&](const QString &AUser) {
             return Pool.Call(SaveChange(token(AUser), "SERVICE_CONTACT", "INCIDENT_PROVIDER", "INCIDENT_PROVIDER", "ID",
                                         {{"ID", QVariant(), row}, {"INCIDENT_ID", QVariant(), incident},
                                          {"PROVIDER_ID", QVariant(), provider}},
                                         usInserted));
         },
         [&] { return there("INCIDENT_PROVIDER", row); }},
        {"authorized providers deleted under the record's edit right", editors,
         [&] {
             Exec(QStringLiteral("DELETE FROM INCIDENT_PROVIDER WHERE ID = ?"), {row});
             Exec(QStringLiteral("INSERT INTO INCIDENT_PROVIDER (ID, INCIDENT_ID, PROVIDER_ID) VALUES (?, ?, ?)"),
                  {row, incident, provider});
         },
         [&](const QString &AUser) {
             return Call(AUser, "SERVICE_HOUSEKEEPING", "ArchiveRecord",
                         {QStringLiteral("TBL_INCIDENTPROVIDER"), QString::number(row)},
                         &KalmoraScreenActions::ClientDeleteProviders);
         },
         [&] { return deleted("INCIDENT_PROVIDER", row); }},
        {"treatment plans deleted under the record's edit right", editors,
         [&] {
             Exec(QStringLiteral("DELETE FROM INCIDENT_TREATMENTPLAN WHERE ID = ?"), {row});
             Exec(QStringLiteral("INSERT INTO INCIDENT_TREATMENTPLAN (ID, INCIDENT_ID, VISITS, DELETED) VALUES (?, ?, 6, 'N')"),
                  {row, incident});
         },
         [&](const QString &AUser) {
             // Plans have a call of their own, which names the client as well as the row. The row
             // belongs to this client because client was read from the incident that Prepare hangs
             // it on.
             return Call(AUser, "SERVICE_CONTACT", "DeleteTreatmentPlans", {client, QString::number(row)},
                         &KalmoraScreenActions::ClientDeleteTreatmentPlans);
         },
         [&] { return deleted("INCIDENT_TREATMENTPLAN", row); }},
        {"a policy number for a payor with no claim row yet under the policy page's edit right",
         {biller, frontDesk},
         [&] {
             // The row is known by its incident and payor, not by an ID of its own, so the pair is
             // what gets cleared. Without this the second user would insert a pair that the first
             // had already made.
             Exec(QStringLiteral("DELETE FROM INCIDENT_POLICYCLAIM WHERE INCIDENT_ID = ? AND PAYOR_ID = ?"),
                  {incident, payor});
         },
         [&](const QString &AUser) {
             // The key is two columns joined by a semicolon, and both are among the fields sent.
             return Pool.Call(SaveChange(token(AUser), "SERVICE_CONTACT", "INCIDENT_POLICYCLAIM", "INCIDENT_POLICYCLAIM",
                                         "INCIDENT_ID;PAYOR_ID",
                                         {{"INCIDENT_ID", QVariant(), incident}, {"PAYOR_ID", QVariant(), payor},
                                          {"POLICY_NUMBER", QVariant(), QStringLiteral("PX-4410")}},
                                         usInserted));
         },
         [&] {
             // Compares the number itself and not just the presence of a row, so a row saved
             // without its policy number fails.
             return Server.Scalar(QStringLiteral("SELECT POLICY_NUMBER FROM INCIDENT_POLICYCLAIM WHERE INCIDENT_ID = ? "
                                                 "AND PAYOR_ID = ?"),
                                  {incident, payor})
                        .toString()
                    == QLatin1String("PX-4410");
         }},
        {"a comment on a colleague's note under the notes' add right",
         {clinician},
         [&] {
             // Makes the note a colleague's: its provider becomes 225, while the incident it is
             // moved to was chosen by provider 221. COMMENTS goes back to NULL because the text
             // left by the first taken user would otherwise satisfy Done for the administrator.
             Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET PROVIDER_ID = 225, CO_PROVIDERID = 225, COMMENTS = NULL, "
                                 "STATUS_PRIMARY = 'X', STATUS_SECONDARY = NULL, NOTE_STATUS = 'X', DELETED = 'N', "
                                 "INCIDENT_ID = ? WHERE ID = ?"),
                  {incident, note});
         },
         [&](const QString &AUser) {
             // A change to an existing row: the ID is the same before and after and only finds the
             // note. The empty old value of COMMENTS agrees with the NULL that Prepare wrote. The
             // dataset's name and the table's differ here, unlike in the inserts above.
             return Pool.Call(SaveChange(token(AUser), "SERVICE_DOCUMENTATION", "PROGRESSNOTE_DETAIL", "PROGRESS_NOTE",
                                         "ID", {{"ID", note, note}, {"COMMENTS", QVariant(), QStringLiteral("Call back")}},
                                         usModified));
         },
         [&] {
             return Server.Scalar(QStringLiteral("SELECT COMMENTS FROM PROGRESS_NOTE WHERE ID = ?"), {note}).toString()
                    == QLatin1String("Call back");
         }},
    };
    // The control, the administrator, is taken too; a user who may only
    // open the screen is refused.
    std::vector<TCase> cases;
    // For the comment case, Users is "cadams" alone, so Takes becomes "cadams" and "admin", and
    // Refuses is "reader".
    for (const TOffered &o : offered)
        cases.push_back({o.What, o.Prepare, o.Send, o.Done, o.Users + QStringList{QStringLiteral("admin")},
                         {QStringLiteral("reader")}});
    Check(cases);
}

// The role editor lists a role's function rights as the server answers them:
// every right the Actions menu enables an entry on is among them under its
// name, so a practice can give its biller "Transfer Balance".
TEST_F(OfferedActions, TheRoleEditorOffersEveryRightTheActionsMenuAsks)
{
    // Asks for the rights of the Billing role as a query, indexes the answer by right ID and then
    // looks up each grantable right in it. The check runs one way: further rights in the answer
    // are no failure.
    TSOARequest r;
    r.Kind = TSOARequest::rkQuery;
    r.Service = QStringLiteral("SERVICE_SECURITY");
    r.Func = QStringLiteral("FUNC_PERMISSIONS");
    r.Statement = QStringLiteral("@FUNC_PERMISSIONS");
    r.Token = Tokens.value(QStringLiteral("admin"));
    const int billing = Int(QStringLiteral("SELECT ID FROM KALMORA_ROLES WHERE DESCRIPTION = 'Billing'"));
    ASSERT_GT(billing, 0);
    // The parameter called UserID carries the role's ID here, sent together with the privilege
    // type "R".
    r.Params = {TSOAParam{QStringLiteral("UserID"), ftInteger, billing},
                TSOAParam{QStringLiteral("LocationID"), ftInteger, Office},
                TSOAParam{QStringLiteral("PrivilegeType"), ftString, QStringLiteral("R")}};
    const TSOAReply reply = Pool.Call(r);
    ASSERT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
    TSOADataStreamReader rows(reply.ResultStream);
    const QList<TSOAFieldInfo> fields = rows.Fields();
    // Columns are found by name, so their order in the answer may change; -1 stands for a column
    // that is not there.
    qsizetype action = -1, description = -1;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].Name == QLatin1String("ACTION_ID"))
            action = i;
        if (fields[i].Name == QLatin1String("DESCRIPTION"))
            description = i;
    }
    // Must come before the loop below: a -1 cast to size_t would index far past the end of values.
    ASSERT_GE(action, 0);
    ASSERT_GE(description, 0);
    QHash<int, QString> offered;
    // One buffer that every NextRow fills again, so what is kept from a row has to be copied out
    // before the next, as insert does.
    std::vector<QVariant> values(size_t(fields.size()) + 1);
    while (rows.NextRow(values.data()))
        offered.insert(VarToInt(values[size_t(action)]), VarToStr(values[size_t(description)]));
    // Asserting that the ID is present comes first, because value() gives an empty string for a
    // missing key and would blur a missing right with an unnamed one.
    for (const TKalmoraGrantableRight &right : KalmoraGrantableRights()) {
        SCOPED_TRACE(right.Description);
        ASSERT_TRUE(offered.contains(right.ID)) << right.ID;
        EXPECT_FALSE(offered.value(right.ID).trimmed().isEmpty());
    }
    // These three are held to their exact wording; the loop above asks only that a name is not
    // blank.
    EXPECT_EQ(offered.value(KalmoraActionRights::TransferBalance), QStringLiteral("Transfer Balance"));
    EXPECT_EQ(offered.value(KalmoraActionRights::TransferUnappliedPayments),
              QStringLiteral("Transfer Unapplied Payment(s)"));
    EXPECT_EQ(offered.value(KalmoraActionRights::ProduceReceipts), QStringLiteral("Produce Receipts"));
}

// The exports of the Actions menu read every client's stored files or notes
// under their own right, which the menu offers them on (or a screen that
// shows those records, as the demo's front desk holds): a user holding just
// the export's right reads its client list and records; one holding another
// right only is refused.
TEST_F(OfferedActions, AnExportReadsItsRecordsUnderTheRightItIsOfferedOn)
{
    // Adds a user with Access on just the modules given and signs him in. It cannot stop the test
    // by itself, so each call is wrapped in ASSERT_NO_FATAL_FAILURE.
    const auto user = [this](const QString &AName, std::initializer_list<int> AModules) {
        const int id = Server.AddUser(AName, QStringLiteral("Export#2026"), AName, Office);
        for (int module : AModules)
            Server.SetPrivilege(id, Office, module, KalmoraRightBits::Access);
        SignIn(AName, QStringLiteral("Export#2026"));
    };
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("storer"), {KalmoraActionRights::StorageExport}));
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("noter"), {KalmoraActionRights::ProgressNoteExport}));
    // Holds one right, though none of those under test, so his refusals are not merely those of an
    // account without any rights.
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("stranger"), {30010}));
    // The document must be live, have its stored content and belong to a client of this office;
    // COALESCE lets a NULL name ID count as 0 and a NULL flag as not deleted. With such a document
    // there is a row for the export to return.
    const int stored = Int(QStringLiteral("SELECT MIN(D.ID) FROM DOCUMENT D JOIN DOC_STORAGE S ON S.ID = D.ID JOIN CONTACT C "
                                          "ON C.ID = D.CONTACT_ID WHERE COALESCE(D.DOCUMENTNAME_ID, 0) = 0 AND "
                                          "COALESCE(D.DELETED, 'N') <> 'Y' AND C.LOCATION_ID = ?"),
                           {Office});
    ASSERT_GT(stored, 0);
    // The document's own client, so that the storage export asked for him has at least this
    // document to list.
    const int client = Int(QStringLiteral("SELECT CONTACT_ID FROM DOCUMENT WHERE ID = ?"), {stored});
    // Found apart from the client above, who need not have any notes: this one has at least one
    // live note.
    const int noted = Int(QStringLiteral("SELECT MIN(I.CLIENT_ID) FROM PROGRESS_NOTE N JOIN INCIDENT I ON I.ID = "
                                         "N.INCIDENT_ID JOIN CONTACT C ON C.ID = I.CLIENT_ID WHERE COALESCE(N.DELETED, "
                                         "'N') <> 'Y' AND C.LOCATION_ID = ?"),
                          {Office});
    ASSERT_GT(noted, 0);
    // Answers with the number of rows, or -1 when the call was refused. The two must stay apart: 0
    // means the server took the call and found nothing, which is neither the reading nor the
    // refusal expected below.
    const auto read = [this](const QString &AUser, const char *AService, const char *AFunc, const char *AParam,
                             const QVariant &AValue) {
        TSOARequest r;
        r.Kind = TSOARequest::rkQuery;
        r.Service = QString::fromLatin1(AService);
        r.Func = QString::fromLatin1(AFunc);
        r.Statement = QLatin1Char('@') + r.Func;
        r.Token = Tokens.value(AUser);
        // CLIENT_EXPORT takes no parameter, and its entries pass a null name, so Params stays
        // empty.
        if (AParam)
            r.Params = {TSOAParam{QString::fromLatin1(AParam), ftUnknown, AValue}};
        const TSOAReply reply = Pool.Call(r);
        int rows = -1;
        if (reply.Ok) {
            rows = 0;
            TSOADataStreamReader answer(reply.ResultStream);
            std::vector<QVariant> values(size_t(answer.Fields().size()) + 1);
            // Rows are counted by reading the stream to its end; their values are not looked at.
            while (answer.NextRow(values.data()))
                ++rows;
        }
        return rows;
    };
    const struct
    {
        const char *User;
        const char *Service;
        const char *Func;
        const char *Param;
        QVariant Value;
    } reads[] = {
        {"storer", "SERVICE_LOOKUP", "CLIENT_EXPORT", nullptr, QVariant()},
        {"storer", "SERVICE_LOOKUP", "STORAGE_EXPORT", "ClientID", client},
        {"storer", "SERVICE_STORAGE", "STORAGE_DETAIL", "StorageID", QString::number(stored)},
        {"noter", "SERVICE_LOOKUP", "CLIENT_EXPORT", nullptr, QVariant()},
        {"noter", "SERVICE_LOOKUP", "PROGRESSNOTE_EXPORT", "ClientID", noted},
        {"maria", "SERVICE_LOOKUP", "PROGRESSNOTE_EXPORT", "ClientID", noted},
        {"admin", "SERVICE_STORAGE", "STORAGE_DETAIL", "StorageID", QString::number(stored)},
    };
    // Each entry is sent twice with the same arguments, by its own user and by "stranger". The
    // first must bring rows, which shows that the arguments are good, so the refusal of the second
    // is about the right.
    for (const auto &r : reads) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(r.User), QLatin1String(r.Func)).toStdString());
        EXPECT_GT(read(QString::fromLatin1(r.User), r.Service, r.Func, r.Param, r.Value), 0);
        // Expects -1 and not just "no rows": an empty answer of 0 would mean that the call was let
        // through.
        EXPECT_EQ(read(QStringLiteral("stranger"), r.Service, r.Func, r.Param, r.Value), -1) << "taken without the right";
    }
}

// The document designer's dialogs: the table layout deletes its row
// descriptions under the add or the edit right it lets them be typed under,
// and the section links are marked deleted under the delete right that
// offers it, whatever else the designer holds.
TEST_F(OfferedActions, TheDesignDialogsDeleteUnderTheRightsTheyOfferDeletingOn)
{
    using namespace KalmoraRightBits;
    constexpr int design = 10032;
    // Unlike the users of the exports test, these differ by the bits they hold on one module, not
    // by the modules.
    const auto user = [this](const QString &AName, int AMask) {
        const int id = Server.AddUser(AName, QStringLiteral("Design#2026"), AName, Office);
        Server.SetPrivilege(id, Office, design, AMask);
        SignIn(AName, QStringLiteral("Design#2026"));
    };
    // The four masks separate the two deletes. "typist" has add without delete and "editor" edit
    // without delete, "looker" has delete without either, and "pruner" holds both add and delete.
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("typist"), Access | Add));
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("editor"), Access | Edit));
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("pruner"), Access | Add | Delete));
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("looker"), Access | Delete));
    const int table = Int(QStringLiteral("SELECT MIN(ID) FROM TABLES WHERE TABLE_TYPE = 'X'"));
    ASSERT_GT(table, 0);
    const int row = 99801;
    // Makes the row afresh for every send, because a taken call leaves it marked 'Y' under the
    // same ID.
    const auto newRow = [&] {
        Exec(QStringLiteral("DELETE FROM TABLE_ROW WHERE ID = ?"), {row});
        Exec(QStringLiteral("INSERT INTO TABLE_ROW (ID, TABLE_ID, DESCRIPTION) VALUES (?, ?, 'Left knee')"), {row, table});
    };
    // Sent without a declared action, so the request carries only the table's name and the row.
    const auto archiveRow = [&](const QString &AUser) {
        return Call(AUser, "SERVICE_HOUSEKEEPING", "ArchiveRecord", {QStringLiteral("TBL_TABLEROW"), QString::number(row)});
    };
    const int link = Int(QStringLiteral("SELECT MIN(ID) FROM DOCUMENT_SECTIONS"));
    ASSERT_GT(link, 0);
    // Works on a link the demo already has, so it is reset and not recreated. The stamp and the
    // user are cleared with the flag, so that no send starts from traces of the one before.
    const auto unmarked = [&] {
        Exec(QStringLiteral("UPDATE DOCUMENT_SECTIONS SET DELETED = 'N', DELETE_STAMP = NULL, DELETED_BY = NULL WHERE ID = ?"),
             {link});
    };
    const auto markLink = [&](const QString &AUser) {
        // The delete goes out as an ordinary field change from 'N' to 'Y', not through
        // ArchiveRecord. The old value 'N' is the one unmarked has just written.
        return Pool.Call(SaveChange(Tokens.value(AUser), "SERVICE_DOCUMENTATION", "DOCUMENT_SECTIONS", "DOCUMENT_SECTIONS",
                                    "ID", {{"ID", link, link}, {"DELETED", QStringLiteral("N"), QStringLiteral("Y")}},
                                    usModified));
    };
    // The two cases mirror each other: "typist" is taken for the row and refused for the link,
    // "looker" the other way round. A server that asked one and the same right for both would fail
    // one of them. "reader" was given nothing on the design module.
    const std::vector<TCase> cases = {
        {"a table's row descriptions deleted", newRow, archiveRow,
         [&] {
             return Server.Scalar(QStringLiteral("SELECT DELETED FROM TABLE_ROW WHERE ID = ?"), {row}).toString()
                    == QLatin1String("Y");
         },
         {QStringLiteral("typist"), QStringLiteral("editor"), QStringLiteral("admin")},
         {QStringLiteral("looker"), QStringLiteral("reader")}},
        {"a design's section link marked deleted", unmarked, markLink,
         [&] {
             return Server.Scalar(QStringLiteral("SELECT DELETED FROM DOCUMENT_SECTIONS WHERE ID = ?"), {link}).toString()
                    == QLatin1String("Y");
         },
         {QStringLiteral("pruner"), QStringLiteral("looker"), QStringLiteral("admin")},
         {QStringLiteral("typist"), QStringLiteral("editor")}},
    };
    Check(cases);
}

// The stock paragraphs: "Paragraph" makes one under the paragraphs' own
// right and "Delete Paragraph/Category" archives one under its own, which the
// editors offer them on, whatever the user holds of the notes' add and
// delete bits.
TEST_F(OfferedActions, TheStockParagraphsAreWrittenUnderTheirOwnRights)
{
    using namespace KalmoraRightBits;
    // Everyone here gets Access and Edit on module 10016, so the users differ only in the
    // paragraph right; 0 for ARight grants none.
    const auto user = [this](const QString &AName, int ARight) {
        const int id = Server.AddUser(AName, QStringLiteral("Para#2026"), AName, Office);
        Server.SetPrivilege(id, Office, 10016, Access | Edit);
        if (ARight > 0)
            Server.SetPrivilege(id, Office, ARight, Access);
        SignIn(AName, QStringLiteral("Para#2026"));
    };
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("author"), KalmoraActionRights::EditParagraphs));
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("remover"), KalmoraActionRights::DeleteParagraphs));
    // The control: the same rights on the notes as the other two but no paragraph right, so he
    // must be refused both actions.
    ASSERT_NO_FATAL_FAILURE(user(QStringLiteral("writer"), 0));
    const int paragraph = Int(QStringLiteral("SELECT MIN(ID) FROM PARAGRAPH_DETAIL WHERE COALESCE(DELETED, 'N') <> 'Y'"));
    ASSERT_GT(paragraph, 0);
    const QString made = QStringLiteral("Heel slides");
    // The test does not know the new paragraph's ID, so it finds the row by its description.
    // Prepare clears that description before each send, and a count of exactly 1 also catches a
    // paragraph made twice.
    const auto count = [&] {
        return Int(QStringLiteral("SELECT COUNT(*) FROM PARAGRAPH_DETAIL WHERE DESCRIPTION = ?"), {made});
    };
    const std::vector<TCase> cases = {
        {"a paragraph made from the note's text",
         [&] { Exec(QStringLiteral("DELETE FROM PARAGRAPH_DETAIL WHERE DESCRIPTION = ?"), {made}); },
         [&](const QString &AUser) {
             // The description searched for is passed on its own, apart from the paragraph's
             // longer text in the last argument.
             return Call(AUser, "SERVICE_DOCUMENTATION", "CreateParagraph",
                         {-1, -1, -1, QStringLiteral("Knee"), made, QStringLiteral("Heel slides, 3 x 10.")});
         },
         [&] { return count() == 1; },
         {QStringLiteral("author"), QStringLiteral("admin")},
         {QStringLiteral("remover"), QStringLiteral("writer")}},
        {"a paragraph deleted",
         [&] { Exec(QStringLiteral("UPDATE PARAGRAPH_DETAIL SET DELETED = 'N' WHERE ID = ?"), {paragraph}); },
         [&](const QString &AUser) {
             return Call(AUser, "SERVICE_HOUSEKEEPING", "ArchiveRecord",
                         {QStringLiteral("TBL_PARAGRAPH_DETAIL"), QString::number(paragraph)});
         },
         [&] {
             return Server.Scalar(QStringLiteral("SELECT DELETED FROM PARAGRAPH_DETAIL WHERE ID = ?"), {paragraph}).toString()
                    == QLatin1String("Y");
         },
         {QStringLiteral("remover"), QStringLiteral("admin")},
         {QStringLiteral("author"), QStringLiteral("writer")}},
    };
    // "author" and "remover" swap places between the two cases, so neither right can stand in for
    // the other.
    Check(cases);
}
