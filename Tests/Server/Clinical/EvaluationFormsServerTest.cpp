// The evaluation forms on the development server: an item grid lists every
// item of the document's kind with its scores; reading a new document writes
// nothing, its first save stores the rows it fills in.
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <memory>

namespace EvaluationFormsServerTestLocal {

// Reads and saves evaluation forms through the client and checks the outcome both in the returned
// datasets and by counting rows in the database. SetUp adds one document without form rows, so the
// counts for it start at zero. Rows flattens an item grid into text for comparison, and Stored
// counts what has really been written. The demo's own documents serve the listing test, and the
// added one serves the test of the first save, whose steps build on each other in order.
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
        // Names and values are matched by position, so the two lists must grow together.
        QStringList names{QStringLiteral("DocumentID")};
        QVariantList values{ADocument};
        // A negative kind leaves the parameter out altogether, because a grid without kinds, such
        // as the posture one, refuses a call that names it.
        if (AKind >= 0) {
            names << QStringLiteral("Kind");
            values << AKind;
        }
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Documentation, QString::fromLatin1(AFunction), names, values));
        QStringList out;
        // No dataset gives an empty list, so the caller sees it as a wrong row count and not as a
        // crash.
        if (!ds)
            return out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=')
                       + ds->FieldByName(QString::fromLatin1(AValue))->AsString();
        return out;
    }

    int Stored(const char *ATable)
    {
        // A table cannot be a bound parameter, so its name goes into the text. The item tables
        // hold several rows per document under DOCUMENT_ID; a form's main table shares the
        // document's ID, so CERVICAL_EVALUATION is searched by ID = 3198.
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?")
                                 .arg(QLatin1String(ATable),
                                      QLatin1String(QByteArray(ATable).startsWith("DOCUMENT_") ? "DOCUMENT_ID" : "ID")),
                             {NewDocument})
            .toInt();
    }
};

TEST_F(EvaluationFormsServer, AGridListsTheItemsOfItsKindWithTheDocumentsScores)
{
    // A case with Kind -1 sends no kind. An expected text ending in "=" means that the item is
    // listed although it has no score, as with "Head=".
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
        // This has to stop the test on a mismatch, because first() below must not be called on an
        // empty list.
        ASSERT_EQ(rows.size(), c.Count) << c.Function << " " << c.Document;
        EXPECT_EQ(rows.first(), QString::fromLatin1(c.First)) << c.Function;
    }
    EXPECT_TRUE(Rows("DOCUMENT_FUNCTIONALTEST", 803, -1, "SCORE").contains(QStringLiteral("Oswestry Disability Index=42")));
    // A parameter the grid does not know is refused.
    EXPECT_ANY_THROW(Client->OpenQuery(Documentation, QStringLiteral("DOCUMENT_POSTURE"),
                                       {QStringLiteral("DocumentID"), QStringLiteral("Kind")}, {802, 1}));
}

TEST_F(EvaluationFormsServer, ReadingANewFormWritesNothingAndItsFirstSaveStoresTheRow)
{
    const auto open = [this](const char *AFunction, int AKind) {
        QStringList names{QStringLiteral("DocumentID")};
        QVariantList values{NewDocument};
        if (AKind >= 0) {
            names << QStringLiteral("Kind");
            values << AKind;
        }
        return std::unique_ptr<TDataSet>(Client->OpenQuery(Documentation, QLatin1String(AFunction), names, values));
    };
    // The second pass reads again after the first, so it would also show a read that changed what
    // the next one gets.
    for (int pass = 0; pass < 2; ++pass) {
        std::unique_ptr<TDataSet> record = open("CERVICAL_EVALUATION", -1);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->RecordCount(), 1);
        EXPECT_EQ(Rows("DOCUMENT_DERMATOMES", NewDocument, 1, "RIGHT_VALUE").size(), 6);
    }
    // One record and six items were listed above, yet neither table may hold a row for this
    // document.
    EXPECT_EQ(Stored("CERVICAL_EVALUATION"), 0);
    EXPECT_EQ(Stored("DOCUMENT_DERMATOMES"), 0);

    // A score saved the first time stores its item's row; saved again, it changes it.
    for (const char *value : {"IT", "DD"}) {
        // The grid is opened anew for each value: the first pass edits an item with no stored row,
        // the second edits the row stored by the first.
        std::unique_ptr<TDataSet> items = open("DOCUMENT_DERMATOMES", 1);
        ASSERT_TRUE(items && !items->IsEmpty());
        items->First();
        items->Edit();
        items->FieldByName(QStringLiteral("RIGHT_VALUE"))->SetAsString(QLatin1String(value));
        items->Post();
        Client->ApplyChange(Documentation + QStringLiteral(".DOCUMENT_DERMATOMES"), items.get());
        // The count is 1 after both passes: more would mean that the second save inserted another
        // row, or that the unscored items were stored as well.
        EXPECT_EQ(Stored("DOCUMENT_DERMATOMES"), 1) << value;
        EXPECT_EQ(Rows("DOCUMENT_DERMATOMES", NewDocument, 1, "RIGHT_VALUE").first(),
                  QStringLiteral("C4 Top of Shoulder=%1").arg(QLatin1String(value)));
    }
    std::unique_ptr<TDataSet> record = open("CERVICAL_EVALUATION", -1);
    record->Edit();
    record->FieldByName(QStringLiteral("DISCIPLINE"))->SetAsString(QStringLiteral("PT"));
    record->Post();
    Client->ApplyChange(Documentation + QStringLiteral(".CERVICAL_EVALUATION"), record.get());
    // Read from the table itself, so the value must have reached the row with the document's ID
    // and not just the client's dataset.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DISCIPLINE FROM CERVICAL_EVALUATION WHERE ID = ?"), {NewDocument})
                  .toString(),
              QStringLiteral("PT"));
    // A deleted document lists nothing.
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DELETED = 'Y' WHERE ID = ?"), {NewDocument});
    EXPECT_TRUE(Rows("DOCUMENT_POSTURE", NewDocument, -1, "STANDING").isEmpty());
    std::unique_ptr<TDataSet> gone = open("CERVICAL_EVALUATION", -1);
    // Either no dataset or an empty one is accepted here, unlike the earlier opening, where one
    // record was required.
    EXPECT_TRUE(!gone || gone->IsEmpty());
}

} // namespace EvaluationFormsServerTestLocal
