// The evaluation forms on the development server: an item grid lists every
// item of the document's kind with its scores, a new document's rows are
// made when someone who may edit it opens it, and only then.
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <memory>

namespace EvaluationFormsServerTestLocal {

const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
// A new cervical evaluation of Paul Anderson, with nothing of its own yet.
constexpr int NewDocument = 3198;

class EvaluationFormsServer : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        Server.Exec(QStringLiteral("INSERT INTO DOCUMENT (ID, CONTACT_ID, INCIDENT_ID, PROVIDER_ID, DESCRIPTION, DOC_DATE, "
                                   "DOCUMENTNAME_ID, DELETED) VALUES (?, 101, 301, 221, 'Cervical Evaluation', "
                                   "DATE('now'), -2, 'N')"),
                    {NewDocument});
    }

    // "DESCRIPTION=VALUE" per row of an item grid.
    QStringList Rows(const char *AFunction, int ADocument, int AKind, const char *AValue)
    {
        QStringList names{QStringLiteral("DocumentID")};
        QVariantList values{ADocument};
        if (AKind >= 0) {
            names << QStringLiteral("Kind");
            values << AKind;
        }
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Documentation, QString::fromLatin1(AFunction), names, values));
        QStringList out;
        if (!ds)
            return out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=')
                       + ds->FieldByName(QString::fromLatin1(AValue))->AsString();
        return out;
    }

    int Stored(const char *ATable)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                 .arg(QLatin1String(ATable),
                                      QLatin1String(QByteArray(ATable).startsWith("DOCUMENT_") ? "DOCUMENT_ID" : "ID")),
                             {NewDocument})
            .toInt();
    }
};

TEST_F(EvaluationFormsServer, AGridListsTheItemsOfItsKindWithTheDocumentsScores)
{
    const struct
    {
        const char *Function;
        int Document, Kind;
        const char *Value;
        int Count;
        const char *First;
    } cases[] = {
        {"DOCUMENT_STRENGTH", 801, 0, "STRENGTH_LEVEL", 10, "Shoulder Flexion=4/5"},
        {"DOCUMENT_MOYOTOMES", 802, 1, "LEFT_LEVEL", 8, "C1-2 Neck Flexion="},
        {"DOCUMENT_MOYOTOMES", 803, 2, "LEFT_LEVEL", 6, "L2 Hip Flexion="},
        {"DOCUMENT_ROM", 802, 1, "AROM", 6, "Flexion=40"},
        {"DOCUMENT_DERMATOMES", 803, 2, "LEFT_VALUE", 6, "L2 Anterior Thigh="},
        {"DOCUMENT_SPECIALTEST", 803, -1, "LEFT_DEGREES", 5, "Straight Leg Raise=45"},
        {"DOCUMENT_PALPATION", 803, -1, "PLACE", 4, "Muscle Spasm=Left L4-L5 paraspinals"},
        {"DOCUMENT_POSTURE", 802, -1, "STANDING", 6, "Head="},
    };
    for (const auto &c : cases) {
        const QStringList rows = Rows(c.Function, c.Document, c.Kind, c.Value);
        ASSERT_EQ(rows.size(), c.Count) << c.Function << " " << c.Document;
        EXPECT_EQ(rows.first(), QString::fromLatin1(c.First)) << c.Function;
    }
    EXPECT_TRUE(Rows("DOCUMENT_FUNCTIONALTEST", 803, -1, "SCORE").contains(QStringLiteral("Oswestry Disability Index=42")));
    // A parameter the grid does not know is refused.
    EXPECT_ANY_THROW(Client->OpenQuery(Documentation, QStringLiteral("DOCUMENT_POSTURE"),
                                       {QStringLiteral("DocumentID"), QStringLiteral("Kind")}, {802, 1}));
}

TEST_F(EvaluationFormsServer, ANewDocumentsRowsAreMadeForAnEditorOnly)
{
    const int reader = Server.AddUser(QStringLiteral("reader"), QStringLiteral("reader"), QStringLiteral("Reader"), 1);
    Server.SetPrivilege(reader, 1, 10017, 0x8000);
    std::unique_ptr<TKalmoraAppTransportClient> readerClient;
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(readerClient, Server.Port(), QStringLiteral("reader"), QStringLiteral("reader"), 1));
    std::unique_ptr<TDataSet> own(readerClient->OpenQuery(Documentation, QStringLiteral("CERVICAL_EVALUATION"),
                                                         {QStringLiteral("DocumentID")}, {NewDocument}));
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->IsEmpty());
    std::unique_ptr<TDataSet> items(readerClient->OpenQuery(Documentation, QStringLiteral("DOCUMENT_DERMATOMES"),
                                                           {QStringLiteral("DocumentID"), QStringLiteral("Kind")},
                                                           {NewDocument, 1}));
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->IsEmpty());
    EXPECT_EQ(Stored("CERVICAL_EVALUATION"), 0);
    EXPECT_EQ(Stored("DOCUMENT_DERMATOMES"), 0);

    // The editor's opening makes them, once.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<TDataSet> record(Client->OpenQuery(Documentation, QStringLiteral("CERVICAL_EVALUATION"),
                                                          {QStringLiteral("DocumentID")}, {NewDocument}));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->RecordCount(), 1);
        EXPECT_EQ(Rows("DOCUMENT_DERMATOMES", NewDocument, 1, "RIGHT_VALUE").size(), 6);
    }
    EXPECT_EQ(Stored("CERVICAL_EVALUATION"), 1);
    EXPECT_EQ(Stored("DOCUMENT_DERMATOMES"), 6);
    // A deleted document gets nothing.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DELETED = 'Y' WHERE ID = ?"), {NewDocument});
    EXPECT_TRUE(Rows("DOCUMENT_POSTURE", NewDocument, -1, "STANDING").isEmpty());
    EXPECT_EQ(Stored("DOCUMENT_POSTURE"), 0);
}

} // namespace EvaluationFormsServerTestLocal
