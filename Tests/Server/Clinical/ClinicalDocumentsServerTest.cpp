// The clinical document area of the development server: creating a built-in
// form's document with its records, deleting a published one and the title
// block of the document report.
#include "DemoServerTest.h"
#include "DB.h"
#include "Core/KalmoraServerDB.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <QSqlQuery>

#include <memory>

namespace ClinicalDocumentsServerTestLocal {

const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
// Paul Anderson's low back pain under Claire Adams (221); 222 is another provider.
constexpr int Incident = 301;
constexpr int DemoProvider = 221;
constexpr int OtherProvider = 222;

// Fixture whose admin acts as provider 221: the tests call the server as a user with a provider of
// his own, so that documents for 222 count as another provider's and need a right of their own.
class ClinicalDocumentsServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because the lines after it already use Server. FAdmin has to
        // be read before the UPDATE that binds it.
        TDemoServerTest::SetUp();
        FAdmin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"), {DemoProvider, FAdmin});
    }

    // A positive answer is the new document's ID. The tests also expect 0 when the incident
    // already has a document of that kind, -1 for another provider without the right and -2 when
    // no provider can be found.
    int Create(int AProvider, int AKind)
    {
        return VarToInt(Client->CallFunc(Documentation, QStringLiteral("CreateDocument"), {Incident, AProvider, AKind}));
    }

    // Reads the first value as a number, so it serves for single IDs such as MAX(ID) as well as
    // for counts. A NULL comes out as 0.
    int Count(const QString &ASql, const QVariantList &ABinds)
    {
        return Server.Scalar(ASql, ABinds).toInt();
    }

    int FAdmin = 0;
};

TEST_F(ClinicalDocumentsServer, ANewFormGetsItsCannedAndOwnRecordsOnceAnIncident)
{
    // The demo already holds one document of each kind on the incident.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DELETED = 'Y' WHERE INCIDENT_ID = ?"), {Incident});
    // Taken away before the cases run, or the last case would not get its -1; the same right is
    // given back further down to show that it alone made the difference.
    Server.SetPrivilege(FAdmin, 1, 21503, 0);
    // The order counts: the second case repeats kind -3 and gets 0 because the first has just
    // created one. Answer is read when Created is false, as a created document's ID is not known
    // beforehand.
    const struct
    {
        const char *What;
        int Provider, Kind;
        bool Created;
        int Answer;
    } cases[] = {
        {"a lumbar evaluation", DemoProvider, -3, true, 0},
        {"a second one of the kind", DemoProvider, -3, false, 0},
        {"a discharge summary", DemoProvider, -5, true, 0},
        {"another provider's", OtherProvider, -1, false, -1},
    };
    for (const auto &c : cases) {
        const int id = Create(c.Provider, c.Kind);
        if (!c.Created) {
            EXPECT_EQ(id, c.Answer) << c.What;
            continue;
        }
        ASSERT_GT(id, 0) << c.What;
        // One query checks kind, provider, contact and status together; a wrong value in any of
        // them makes the count 0 instead of 1.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID = ? AND DOCUMENTNAME_ID = ? AND "
                                       "PROVIDER_ID = ? AND CONTACT_ID = 101 AND STATUS = 'X'"),
                        {id, c.Kind, c.Provider}),
                  1)
            << c.What;
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CANNED_DOCUMENT WHERE ID = ?"), {id}), 1) << c.What;
    }
    // The demo's discharge summary is marked deleted but its row remains, so the newest one is
    // taken by the highest ID.
    const int discharge = Count(QStringLiteral("SELECT MAX(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -5"), {});
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DISCHARGE_SUMMARY WHERE ID = ?"), {discharge}), 1);
    Server.SetPrivilege(FAdmin, 1, 21503, 0x8000);
    EXPECT_GT(Create(OtherProvider, -1), 0) << "with the right to, for another provider";
    // Provider -1 names nobody, and with the incident's primary provider cleared there is none to
    // fall back on, hence -2.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET PRIMARY_PROVIDERID = NULL WHERE ID = ?"), {Incident});
    EXPECT_EQ(Create(-1, -2), -2) << "nobody to write it";
}

TEST_F(ClinicalDocumentsServer, ADischargeSummaryStartsFromTheLatestGoalsNoneMet)
{
    // Today's re-evaluation is the latest document with goals.
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DOC_DATE, "
                               "DOCUMENTNAME_ID, DELETED) VALUES (3210, 101, ?, ?, DATE('now'), -4, 'N')"),
                {Incident, DemoProvider});
    // Only the first goal is met, so it is the one that shows MET being reset: 'Walk 1 km' goes in
    // with Y and has to come out as N, while its text and kind are carried over.
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT_GOALS (ID, DOCUMENT_ID, GOAL_TEXT, KIND, MET) VALUES (3201, 3210, "
                               "'Walk 1 km', 0, 'Y'), (3202, 3210, 'Lift 10 kg', 1, 'N')"));
    const int id = VarToInt(Client->CallFunc(Documentation, QStringLiteral("CreateDischargeSummary"), {Incident}));
    ASSERT_GT(id, 0) << "a second discharge summary is made on request";
    QStringList goals;
    Server.Run([&](QSqlDatabase &db) {
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT GOAL_TEXT || '|' || KIND || '|' || MET FROM DOCUMENT_GOALS "
                                                 "WHERE DOCUMENT_ID = ? ORDER BY KIND"),
                              {id});
        while (q.next())
            goals << q.value(0).toString();
    });
    EXPECT_EQ(goals, (QStringList{QStringLiteral("Walk 1 km|0|N"), QStringLiteral("Lift 10 kg|1|N")}));
}

TEST_F(ClinicalDocumentsServer, DeletingAPublishedFormWithdrawsItsPortalCopy)
{
    // Document 803 has its copy under another ID, 3203, which deleting removes. Document 805 has
    // the storage ID 805, its own number: that row is the file itself and stays.
    const struct
    {
        const char *What;
        int Document, Storage;
        bool CopyStays;
    } cases[] = {
        {"a form's portal copy goes", 803, 3203, false},
        {"a stored file is its own copy", 805, 805, true},
    };
    for (const auto &c : cases) {
        Server.Exec(QStringLiteral("INSERT OR REPLACE INTO DOC_STORAGE (ID, STORAGE_CONTENT) VALUES (?, X'01')"),
                    {c.Storage});
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET STORAGE_ID = ?, CLIENTPORTAL_DATE = DATE('now'), "
                                   "DOCUMENTNAME_ID = ? WHERE ID = ?"),
                    {c.Storage, c.CopyStays ? 0 : -3, c.Document});
        Client->CallFunc(Documentation, QStringLiteral("DeleteDocuments"), {QString::number(c.Document)});
        // The document row survives, marked deleted, with its storage link and portal date emptied
        // in both cases; only the DOC_STORAGE row differs.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID = ? AND DELETED = 'Y' AND STORAGE_ID IS "
                                       "NULL AND CLIENTPORTAL_DATE IS NULL"),
                        {c.Document}),
                  1)
            << c.What;
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {c.Storage}), c.CopyStays ? 1 : 0)
            << c.What;
    }
}

TEST_F(ClinicalDocumentsServer, TheReportTitleIsTheOfficeOfTheDocumentsIncident)
{
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO LOCATIONS (ID, CODE, COMPANY_NAME) VALUES (3201, 'DOCS', "
                               "'Documents Annex')"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = 3201 WHERE ID = ?"), {Incident});
    // No incident can be found through document -1, so there is no office to take from it and the
    // title falls back to the clinic's name.
    const struct
    {
        int Document;
        const char *Office;
    } cases[] = {{801, "Documents Annex"}, {-1, "Kalmora Demo Clinic"}};
    for (const auto &c : cases) {
        std::unique_ptr<TDataSet> title(Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"),
                                                          QStringLiteral("DocReportTitleInfo"),
                                                          {QStringLiteral("DocumentID"), QStringLiteral("UserID")},
                                                          {c.Document, FAdmin}));
        ASSERT_TRUE(title && !title->IsEmpty()) << c.Document;
        EXPECT_EQ(title->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString(), QLatin1String(c.Office)) << c.Document;
    }
}

// The clinician prints her note and her document: their heading names the
// office where the incident is served only while the practice asks for the
// service location, else the office she signed in at.
TEST_F(ClinicalDocumentsServer, NoteAndDocumentHeadingsNameTheServiceOfficeOnlyWhileThePracticeAsks)
{
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO LOCATIONS (ID, CODE, COMPANY_NAME) VALUES (3201, 'DOCS', "
                               "'Documents Annex')"));
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = 3201 WHERE ID = ?"), {Incident});
    // Replaces the fixture's session with the clinician's. The macro is needed because a fatal
    // failure inside a helper ends just the helper, not the test.
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1));
    const int clinician = Count(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'"), {});
    // An unset setting is stored as NULL and has to act like N. Every case is checked on both
    // reports, which makes six checks.
    const struct
    {
        const char *Setting, *Office;
    } cases[] = {{"Y", "Documents Annex"}, {"N", "Kalmora Demo Clinic"}, {nullptr, "Kalmora Demo Clinic"}};
    const std::pair<const char *, std::pair<const char *, int>> reports[] = {
        {"DocReportTitleInfo", {"DocumentID", 801}}, {"NoteReportTitleInfo", {"NoteID", 901}}};
    for (const auto &c : cases) {
        Server.Exec(QStringLiteral("UPDATE KALMORA SET REPORT_DOC_USE_SERVICELOCATION = ?"),
                    {c.Setting ? QVariant(QLatin1String(c.Setting)) : QVariant()});
        for (const auto &[function, record] : reports) {
            std::unique_ptr<TDataSet> title(Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QLatin1String(function),
                                                              {QLatin1String(record.first), QStringLiteral("UserID")},
                                                              {record.second, clinician}));
            ASSERT_TRUE(title && !title->IsEmpty()) << function;
            EXPECT_EQ(title->FieldByName(QStringLiteral("COMPANY_NAME"))->AsString(), QLatin1String(c.Office))
                << function << " with the setting " << (c.Setting ? c.Setting : "unset");
        }
    }
}

} // namespace ClinicalDocumentsServerTestLocal
