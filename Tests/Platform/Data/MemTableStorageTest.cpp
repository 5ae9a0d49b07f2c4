// How the in-memory table keeps its cells: texts in shared blocks that may
// be read out, outlive the table and be rewritten; integer columns that
// start narrow and widen when a value needs it.
#include "MemTable.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<TMemTable> TextTable()
{
    auto t = std::make_unique<TMemTable>();
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("TEXT", ftWideMemo);
    t->CreateDataSet();
    return t;
}

QString TextOf(int id, int round)
{
    // Rows 0-9 share one text; the others differ, some past a block's size.
    if (id < 10)
        return QStringLiteral("shared %1").arg(round);
    const int length = id % 7 == 0 ? 40000 : 200 + id;
    return QString(length, QChar(u'a' + (id + round) % 26)) + QString::number(id);
}

} // namespace

TEST(MemTableStorage, TextsReadOutOutliveTheTableAndDetachOnChange)
{
    auto t = TextTable();
    t->AppendRecord({1, QStringLiteral("Smith")});
    t->AppendRecord({2, QString(70000, u'x')}); // longer than a block
    t->AppendRecord({3, QStringLiteral("")});
    t->AppendRecord({4, QVariant()});
    t->First();
    QString first = t->FieldByName("TEXT")->AsString();
    first.append(QStringLiteral(" Jr"));
    t->First();
    EXPECT_EQ(t->FieldByName("TEXT")->AsString(), QStringLiteral("Smith"));
    t->Next();
    const QString longText = t->FieldByName("TEXT")->AsString();
    t->Next();
    EXPECT_FALSE(t->FieldByName("TEXT")->IsNull());
    EXPECT_TRUE(t->FieldByName("TEXT")->AsString().isEmpty());
    t->Next();
    EXPECT_TRUE(t->FieldByName("TEXT")->IsNull());

    t.reset();
    EXPECT_EQ(first, QStringLiteral("Smith Jr"));
    EXPECT_EQ(longText, QString(70000, u'x'));
    EXPECT_EQ(longText.utf16()[longText.size()], 0); // terminated as QString expects
}

TEST(MemTableStorage, RewrittenTextsStayRightThroughCompaction)
{
    auto t = TextTable();
    TField *id = t->FieldByName("ID");
    TField *text = t->FieldByName("TEXT");
    for (int i = 0; i < 60; ++i)
        t->AppendRecord({i, TextOf(i, 0)});
    t->First();
    const QString heldBefore = text->AsString();
    // Enough rewrites that the texts no cell refers to outweigh the live
    // ones several times over: the store is compacted on the way.
    for (int round = 1; round <= 12; ++round) {
        t->First();
        while (!t->Eof()) {
            t->Edit();
            text->SetAsString(TextOf(id->AsInteger(), round));
            t->Post();
            t->Next();
        }
    }
    t->Last();
    t->Delete(); // a logged delete keeps its text for the change log
    t->MergeChangeLog();
    EXPECT_EQ(heldBefore, TextOf(0, 0));
    int rows = 0;
    for (t->First(); !t->Eof(); t->Next(), ++rows)
        ASSERT_EQ(text->AsString(), TextOf(id->AsInteger(), 12)) << "row " << id->AsInteger();
    EXPECT_EQ(rows, 59);
    // Memory stays in proportion to what is live.
    EXPECT_LT(t->MemoryUsage(), 59 * 41000 * 2 * 3);

    t->SetIndexFieldNames("TEXT");
    t->First();
    EXPECT_EQ(id->AsInteger(), 40); // 252 "a"s and "40" sort before 40,000 "a"s
}

TEST(MemTableStorage, IntegerColumnsWidenWhenAValueNeedsIt)
{
    TMemTable t;
    t.FieldDefs().Add("N", ftInteger);
    t.FieldDefs().Add("DAY", ftDate);
    t.CreateDataSet();
    const qint64 values[] = {0, -1, 2147483647, -2147483647 - 1, 5000000000LL, -7, qint64(1) << 62};
    for (qint64 v : values) {
        t.Append();
        t.FieldByName("N")->SetAsLargeInt(v);
        t.FieldByName("DAY")->SetValue(QDate(2024, 2, 29));
        t.Post();
    }
    t.Append();
    t.Post(); // all Null
    t.First();
    for (qint64 v : values) {
        EXPECT_EQ(t.FieldByName("N")->AsLargeInt(), v);
        EXPECT_EQ(t.FieldByName("DAY")->AsDate(), QDate(2024, 2, 29));
        t.Next();
    }
    EXPECT_TRUE(t.FieldByName("N")->IsNull());
    EXPECT_TRUE(t.FieldByName("DAY")->IsNull());

    t.SetIndexFieldNames("N:D");
    t.First();
    EXPECT_EQ(t.FieldByName("N")->AsLargeInt(), qint64(1) << 62);
    t.Last();
    EXPECT_TRUE(t.FieldByName("N")->IsNull());
}
