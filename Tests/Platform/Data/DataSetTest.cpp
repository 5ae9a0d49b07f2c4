/*
 * Checks the in-memory table through its public interface: cursor and edit states, field
 * conversions, locating, filters, sorting, bookmarks, data links, calculated fields and the change
 * log. Tests build their own tables, mostly with MakeTable, so nothing carries over from one to
 * the next. Small helpers turn the view order, the current row and an error's text into plain
 * values to compare. Two parameterized suites run an action on a fresh table and compare the
 * outcome with the row of expectations that came with it.
 */
#include "MemTable.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// ID, NAME, AMOUNT, VISIT, ACTIVE; rows (1, Adams), (2, baker), (3, Clark)...
std::unique_ptr<TMemTable> MakeTable(int rows = 3)
{
    auto t = std::make_unique<TMemTable>();
    // AppendRecord below hands over its values by position, so its list has to follow the order of
    // these definitions.
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("NAME", ftWideString, 30);
    t->FieldDefs().Add("AMOUNT", ftCurrency);
    t->FieldDefs().Add("VISIT", ftDate);
    t->FieldDefs().Add("ACTIVE", ftBoolean);
    t->CreateDataSet();
    // The mixed letter case is deliberate test data: a plain byte order would put baker and davis
    // after Evans, while a sort that ignores case keeps the rows in ID order.
    static const char *names[] = {"Adams", "baker", "Clark", "davis", "Evans"};
    // Logging stays off while the rows load, so they count as the original state. It has to be on
    // again before the table is returned, or the change log tests would record nothing.
    t->SetLogChanges(false);
    for (int i = 1; i <= rows; ++i)
        t->AppendRecord({i, QString::fromLatin1(names[(i - 1) % 5]), CurrencyToVariant(Currency(i * 10)),
                         QDate(2024, 1, i), i % 2 == 1});
    t->SetLogChanges(true);
    // Appending leaves the cursor on the last row; the tests count on starting at ID 1.
    t->First();
    return t;
}

// Walks the rows with the real cursor, so the result is the view as filtered and sorted, not the
// stored order. Call it only in browse state, because First posts or drops an open record.
QList<int> Ids(TDataSet &ds)
{
    QList<int> out;
    const TBookmark bm = ds.GetBookmark();
    ds.DisableControls();
    ds.First();
    while (!ds.Eof()) {
        out << ds.FieldByName("ID")->AsInteger();
        ds.Next();
    }
    // In an empty view there is no row to return to, and GotoBookmark raises an error for a
    // bookmark it cannot find.
    if (ds.BookmarkValid(bm))
        ds.GotoBookmark(bm);
    // Controls come back only after the cursor is restored, so links hear of one change and find
    // the row they had before.
    ds.EnableControls();
    return out;
}

int CurrentId(TDataSet &ds)
{
    return ds.FieldByName("ID")->AsInteger();
}

// Runs the action and returns the text of the Exception it raises. An action that succeeds gives
// "<no error>", so a missing error shows up as a readable mismatch. Exceptions of other types pass
// through to the test framework.
std::string Message(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const Exception &e) {
        return e.Message().toStdString();
    }
    return "<no error>";
}

// Counts what a data-aware control hears.
class CountingLink : public TDataLink
{
public:
    int Changed = 0, Scrolled = 0, Records = 0, Editing = 0, Activations = 0;
protected:
    void DataSetChanged() override { ++Changed; }
    void DataSetScrolled(int) override { ++Scrolled; }
    void RecordChanged(TField *) override { ++Records; }
    void EditingChanged() override { ++Editing; }
    void ActiveChanged() override { ++Activations; }
};

} // namespace

// ---------------------------------------------------------------------------

struct StateCase
{
    // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char *Name;
    int Rows;
    std::function<void(TMemTable &)> Act;
    TDataSetState State;
    int Count;
    // Counts from 1 in view order; -1 means there is no current row.
    int RecNo;
    QList<int> Order; // IDs in view order after the act
};

class DataSetStates : public ::testing::TestWithParam<StateCase> {};

TEST_P(DataSetStates, EndsInExpectedStateAndPosition)
{
    const StateCase &c = GetParam();
    auto t = MakeTable(c.Rows);
    c.Act(*t);
    EXPECT_EQ(t->State(), c.State);
    EXPECT_EQ(t->RecordCount(), c.Count);
    EXPECT_EQ(t->RecNo(), c.RecNo);
    // Ids moves the cursor, which would end an open insert, so the order is compared only once the
    // table is back in browse state. A case that ends in dsInsert has its Order ignored.
    if (t->State() == dsBrowse) {
        EXPECT_EQ(Ids(*t), c.Order);
    }
}

// Two cases traced: inserting 9 with the cursor on row 2 of 1, 2, 3 gives 1, 9, 2, 3 and leaves
// RecNo at 2. Edit on an empty table opens an insert instead; the open record has RecNo 1 but is
// not in RecordCount, which stays 0. Leaving an open insert by moving posts it only if a field was
// assigned.
INSTANTIATE_TEST_SUITE_P(
    Table, DataSetStates,
    ::testing::Values(
        StateCase{"AppendPostOnEmpty", 0, [](TMemTable &t) { t.Append(); t.FieldByName("ID")->SetAsInteger(7); t.Post(); },
                  dsBrowse, 1, 1, {7}},
        StateCase{"InsertCancelOnEmpty", 0, [](TMemTable &t) { t.Insert(); t.FieldByName("ID")->SetAsInteger(7); t.Cancel(); },
                  dsBrowse, 0, -1, {}},
        StateCase{"EditOnEmptyInserts", 0, [](TMemTable &t) { t.Edit(); }, dsInsert, 0, 1, {}},
        StateCase{"InsertGoesBeforeCurrent", 3, [](TMemTable &t) { t.SetRecNo(2); t.Insert(); t.FieldByName("ID")->SetAsInteger(9); t.Post(); },
                  dsBrowse, 4, 2, {1, 9, 2, 3}},
        StateCase{"AppendGoesLast", 3, [](TMemTable &t) { t.First(); t.Append(); t.FieldByName("ID")->SetAsInteger(9); t.Post(); },
                  dsBrowse, 4, 4, {1, 2, 3, 9}},
        StateCase{"DeleteMiddleLandsOnNext", 3, [](TMemTable &t) { t.SetRecNo(2); t.Delete(); }, dsBrowse, 2, 2, {1, 3}},
        StateCase{"DeleteLastLandsOnNewLast", 3, [](TMemTable &t) { t.Last(); t.Delete(); }, dsBrowse, 2, 2, {1, 2}},
        StateCase{"DeleteOnlyRowEmpties", 1, [](TMemTable &t) { t.Delete(); }, dsBrowse, 0, -1, {}},
        StateCase{"DeleteWhileInsertingCancels", 2, [](TMemTable &t) { t.Append(); t.Delete(); }, dsBrowse, 2, 2, {1, 2}},
        StateCase{"EditCancelKeepsRow", 2, [](TMemTable &t) { t.Edit(); t.FieldByName("ID")->SetAsInteger(5); t.Cancel(); },
                  dsBrowse, 2, 1, {1, 2}},
        StateCase{"UntouchedAppendIsDroppedOnMove", 2, [](TMemTable &t) { t.Append(); t.First(); }, dsBrowse, 2, 1, {1, 2}},
        StateCase{"TouchedAppendIsPostedOnMove", 2, [](TMemTable &t) { t.Append(); t.FieldByName("ID")->SetAsInteger(5); t.First(); },
                  dsBrowse, 3, 1, {1, 2, 5}},
        StateCase{"PostWithIndexFollowsRecord", 3, [](TMemTable &t) {
                      // With the name changed to Zed, row 1 sorts behind baker and Clark, and the
                      // cursor goes with it to position 3.
                      t.SetIndexFieldNames("NAME");
                      t.First(); // Adams
                      t.Edit();
                      t.FieldByName("NAME")->SetAsString("Zed");
                      t.Post();
                  }, dsBrowse, 3, 3, {2, 3, 1}},
        StateCase{"AppendWithDescendingIndex", 3, [](TMemTable &t) {
                      // The view starts as 3, 2, 1. The new 2 ties with the stored one and goes
                      // behind it; the order alone could not show which is which, but RecNo 3
                      // does.
                      t.SetIndexFieldNames("ID:D");
                      t.Append();
                      t.FieldByName("ID")->SetAsInteger(2);
                      t.FieldByName("NAME")->SetAsString("second two");
                      t.Post();
                  }, dsBrowse, 4, 3, {3, 2, 2, 1}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(DataSet, CursorFlagsAtTheEnds)
{
    auto t = MakeTable(2);
    EXPECT_TRUE(t->Bof());
    t->Next();
    // Reaching the last row does not set Eof; only a further Next does, and the cursor then stays
    // on that row. A loop on Eof would otherwise skip the last row.
    EXPECT_FALSE(t->Eof());
    t->Next();
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(CurrentId(*t), 2);
    // MoveBy returns the distance really covered: from row 2 there is just one row to go back, so
    // -5 yields -1.
    EXPECT_EQ(t->MoveBy(-5), -1);
    EXPECT_TRUE(t->Bof());
    auto empty = MakeTable(0);
    EXPECT_TRUE(empty->Bof() && empty->Eof() && empty->IsEmpty());
}

TEST(DataSet, ErrorsCarryTheClassicTexts)
{
    auto t = MakeTable(1);
    EXPECT_EQ(Message([&] { t->FieldByName("NOPE"); }), "Field 'NOPE' not found");
    // FindField answers an unknown name with null, where FieldByName raises an error.
    EXPECT_EQ(t->FindField("nope"), nullptr);
    EXPECT_EQ(t->FindField("name"), t->FieldByName("NAME")); // names ignore case
    EXPECT_EQ(Message([&] { t->FieldByName("ID")->SetAsInteger(3); }), "Dataset not in edit or insert mode");
    // Edit must come first: outside an edit the state error just checked would be raised and the
    // conversion never reached. A failed conversion leaves the edit open, so the next bad value
    // can be tried at once.
    t->Edit();
    EXPECT_EQ(Message([&] { t->FieldByName("ID")->SetAsString("abc"); }), "'abc' is not a valid integer value");
    EXPECT_EQ(Message([&] { t->FieldByName("VISIT")->SetAsString("13/45/2024"); }), "'13/45/2024' is not a valid date");
    t->Cancel();
    auto empty = MakeTable(0);
    EXPECT_EQ(Message([&] { empty->Delete(); }), "Cannot perform this operation on an empty dataset");
    empty->Close();
    EXPECT_EQ(Message([&] { empty->First(); }), "Cannot perform this operation on a closed dataset");

    t->FieldByName("NAME")->SetRequired(true);
    t->Append();
    t->FieldByName("ID")->SetAsInteger(4);
    EXPECT_EQ(Message([&] { t->Post(); }), "Field 'NAME' must have a value");
    EXPECT_EQ(t->State(), dsInsert); // nothing lost: the record stays open
}

TEST(DataSet, FieldValuesConvertBothWays)
{
    auto t = MakeTable(1);
    t->Edit();
    TField *amount = t->FieldByName("AMOUNT");
    amount->SetAsString("$1,234.5");
    // Raw counts ten-thousandths: 1,234.5 times 10,000 is 12,345,000.
    EXPECT_EQ(amount->AsCurrency(), Currency::FromRaw(12345000));
    EXPECT_EQ(amount->DisplayText(), "$1,234.50");
    // Brackets mean a negative amount on the way in as well as on display.
    amount->SetAsString("(12.34)");
    EXPECT_EQ(amount->AsCurrency(), -Currency::FromRaw(123400));
    EXPECT_EQ(amount->DisplayText(), "($12.34)");
    amount->SetAsString(amount->DisplayText()); // what the display shows reads back
    EXPECT_EQ(amount->AsCurrency(), -Currency::FromRaw(123400));
    // In binary the sum is slightly more than 0.3; at four places it becomes 0.3000, which is 3000
    // raw.
    amount->SetAsFloat(0.1 + 0.2); // rounded once to four places
    EXPECT_EQ(amount->AsCurrency().Raw(), 3000);
    amount->SetAsCurrency(Currency::FromRaw(123456));
    EXPECT_EQ(amount->Text(), "12.3456"); // the editor shows every stored place

    TField *visit = t->FieldByName("VISIT");
    visit->SetAsString("5/14/1961");
    EXPECT_EQ(visit->Value().toDate(), QDate(1961, 5, 14));
    EXPECT_EQ(visit->AsString(), "5/14/1961");
    visit->SetDisplayFormat("yyyy-mm-dd");
    EXPECT_EQ(visit->DisplayText(), "1961-05-14");
    // An invalid QVariant stands for Null, and reading Null as text gives an empty string, not an
    // error.
    visit->SetValue(QVariant());
    EXPECT_TRUE(visit->IsNull());
    EXPECT_EQ(visit->AsString(), "");

    TField *active = t->FieldByName("ACTIVE");
    active->SetAsString("f");
    EXPECT_FALSE(active->AsBoolean());
    EXPECT_EQ(active->AsString(), "False");
    t->Post();
    t->Edit();
    // AMOUNT was posted as 12.3456 before this second edit, yet OldValue still gives the loaded
    // 10: it does not mean the value the current edit began with.
    EXPECT_EQ(amount->OldValue(), CurrencyToVariant(Currency(10))); // as loaded
    t->Cancel();
}

TEST(DataSet, LocateAndLookup)
{
    struct Case
    {
        const char *Fields;
        QVariant Values;
        TLocateOptions Options;
        int Expected; // ID found, 0 for none
    };
    // Several field names pair with the list's values by position, and all must match: 2 with
    // "Clark" finds nothing. Letter case counts and the whole text must match unless the options
    // say otherwise.
    const Case cases[] = {
        {"NAME", "Clark", {}, 3},
        {"NAME", "clark", {}, 0},
        {"NAME", "clark", loCaseInsensitive, 3},
        {"NAME", "Cla", {}, 0},
        {"NAME", "cla", TLocateOptions(loCaseInsensitive | loPartialKey), 3},
        {"ID;NAME", QVariantList{2, "baker"}, {}, 2},
        {"ID;NAME", QVariantList{2, "Clark"}, {}, 0},
        {"AMOUNT", CurrencyToVariant(Currency(30)), {}, 3},
        {"VISIT", QDate(2024, 1, 2), {}, 2},
        {"ID", "x", {}, 0}, // a value the field cannot hold finds nothing
    };
    for (const Case &c : cases) {
        auto t = MakeTable(5);
        // Starting on the last row shows that the search covers rows before the cursor, since the
        // rows to be found all lie above it.
        t->Last();
        const bool found = t->Locate(c.Fields, c.Values, c.Options);
        EXPECT_EQ(found, c.Expected != 0) << c.Fields << " " << c.Values.toString().toStdString();
        // After a miss the cursor must still be on 5. No case looks for 5, so a hit cannot be
        // confused with staying put.
        EXPECT_EQ(CurrentId(*t), c.Expected ? c.Expected : 5) << c.Fields;
    }
    auto t = MakeTable(5);
    // Lookup returns a field of the matching row without going there; no match gives an invalid
    // QVariant.
    EXPECT_EQ(t->Lookup("NAME", "davis", "ID").toInt(), 4);
    EXPECT_FALSE(t->Lookup("NAME", "nobody", "ID").isValid());
    EXPECT_EQ(CurrentId(*t), 1); // the cursor stays
}

TEST(DataSet, FilterExpressions)
{
    // Dates are quoted and read month first, so '1/3/2024' is January 3 and keeps rows 3 to 5. A
    // trailing * matches any ending, and square brackets may enclose a field name.
    const std::pair<const char *, QList<int>> cases[] = {
        {"NAME = 'Clark'", {3}},
        {"ID <> 1", {2, 3, 4, 5}},
        {"ID >= 2 and ID < 4", {2, 3}},
        {"ID = 1 or NAME = 'Evans'", {1, 5}},
        {"not (ID > 2)", {1, 2}},
        {"AMOUNT > 25", {3, 4, 5}},
        {"VISIT >= '1/3/2024'", {3, 4, 5}},
        {"ACTIVE = true", {1, 3, 5}},
        {"NAME = 'C*'", {3}},
        {"NOTE is null", {1, 2, 3, 4, 5}},
        {"NAME is not null and [ID] = 4", {4}},
    };
    for (const auto &[text, expected] : cases) {
        auto src = MakeTable(5);
        auto t = std::make_unique<TMemTable>();
        t->CopyStructure(src.get());
        // NOTE exists only in the target, and the load with false keeps this structure, so NOTE is
        // Null in all five rows for the "is null" case.
        t->CreateField("NOTE", ftWideString, 10);
        t->LoadFromDataSet(src.get(), false);
        t->SetFilter(text);
        t->SetFiltered(true);
        EXPECT_EQ(Ids(*t), expected) << text;
        EXPECT_EQ(t->RecordCount(), expected.size()) << text;
    }
    auto t = MakeTable(5);
    // The text is checked as soon as it is set, even though filtering is still off.
    EXPECT_THROW(t->SetFilter("ID = = 2"), EDatabaseError);
    EXPECT_THROW(t->SetFilter("MISSING = 2"), EDatabaseError);

    // The predicate and the expression both apply; an edit that leaves the
    // filter takes the row out of view.
    t->SetOnFilterRecord([](TDataSet &ds, bool &accept) { accept = ds.FieldByName("ID")->AsInteger() != 3; });
    t->SetFilter("ID > 1");
    t->SetFiltered(true);
    // The predicate removes 3 and the expression removes 1.
    EXPECT_EQ(Ids(*t), (QList<int>{2, 4, 5}));
    t->First();
    t->Edit();
    // Once posted, ID 0 fails "ID > 1"; the row leaves the view and the cursor lands on the next
    // visible one, 4.
    t->FieldByName("ID")->SetAsInteger(0);
    t->Post();
    EXPECT_EQ(Ids(*t), (QList<int>{4, 5}));
    EXPECT_EQ(CurrentId(*t), 4);
    t->SetFiltered(false);
    EXPECT_EQ(t->RecordCount(), 5);
}

// Hostile or runaway filter texts end in a clear error, never in a crash;
// long flat chains of conditions still work.
TEST(DataSet, FilterExpressionLimits)
{
    auto t = MakeTable(5);
    const QString deepBrackets = QString(100000, QLatin1Char('('));
    QString deepNot;
    for (int i = 0; i < 100000; ++i)
        deepNot += QStringLiteral("not ");
    // The second and third texts are well formed, so it is their depth that must be refused,
    // before nesting can exhaust the call stack. The twenty-digit number is beyond 64 bits.
    const QString bad[] = {
        deepBrackets,
        deepBrackets + QStringLiteral("ID = 1") + QString(100000, QLatin1Char(')')),
        deepNot + QStringLiteral("ACTIVE"),
        QStringLiteral("VISIT = 99999999999999999999"),
        QStringLiteral("VISIT < -3000000"),
        QStringLiteral("ID = 99999999999999999999"),
    };
    for (const QString &text : bad)
        EXPECT_THROW(t->SetFilter(text), EDatabaseError) << text.left(40).toStdString();

    // Moderate nesting has to keep working, so the depth limit must lie above 200.
    t->SetFilter(QString(200, QLatin1Char('(')) + QStringLiteral("ID = 2") + QString(200, QLatin1Char(')')));
    t->SetFiltered(true);
    EXPECT_EQ(Ids(*t), (QList<int>{2}));

    QStringList terms;
    // Even terms ask for ID 4 and odd ones for 1000001 up to 1099999, which no row has, so only
    // row 4 passes. A flat chain this long must not count as nesting.
    for (int i = 0; i < 100000; ++i)
        terms << QStringLiteral("ID = %1").arg(i % 2 == 0 ? 4 : 1000000 + i);
    t->SetFilter(terms.join(QStringLiteral(" or ")));
    EXPECT_EQ(Ids(*t), (QList<int>{4}));
    // A boolean field can be a condition by itself. ACTIVE holds for 1, 3 and 5, and "ID > 1"
    // removes the first. Filtering is still on, so the new text applies at once.
    t->SetFilter(QStringLiteral("ID > 1 and ") + QStringList(10000, QStringLiteral("ACTIVE")).join(QStringLiteral(" and ")));
    EXPECT_EQ(Ids(*t), (QList<int>{3, 5}));
}

TEST(DataSet, BookmarksSurviveSortAndFilter)
{
    auto t = MakeTable(5);
    t->SetRecNo(2); // baker
    const TBookmark bm = t->GetBookmark();
    t->SetRecNo(4);
    const TBookmark later = t->GetBookmark();
    // The sign tells which bookmark comes first in the current view, so the same pair compares the
    // other way round after the descending sort.
    EXPECT_LT(t->CompareBookmarks(bm, later), 0);

    t->SetIndexFieldNames("NAME:D");
    EXPECT_GT(t->CompareBookmarks(bm, later), 0); // davis now sorts before baker
    t->GotoBookmark(bm);
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "baker");

    t->SetFilter("ID <> 2");
    t->SetFiltered(true);
    // A bookmark belongs to the record, not to a position: it is invalid while the filter hides
    // the row and valid again when the row returns.
    EXPECT_FALSE(t->BookmarkValid(bm));
    EXPECT_EQ(Message([&] { t->GotoBookmark(bm); }), "Record not found");
    t->SetFiltered(false);
    EXPECT_TRUE(t->BookmarkValid(bm));

    t->GotoBookmark(bm);
    t->Delete();
    // Deleting ends the bookmark of that row for good but leaves those of other rows usable;
    // EmptyTable ends the rest.
    EXPECT_FALSE(t->BookmarkValid(bm));
    EXPECT_TRUE(t->BookmarkValid(later));
    t->EmptyTable();
    EXPECT_FALSE(t->BookmarkValid(later));
}

TEST(DataSet, SortOrdersNullsFirstAndIgnoresCase)
{
    auto t = MakeTable(5);
    // Only ID gets a value, so NAME and ACTIVE are Null and this row leads both sorts.
    t->Append();
    t->FieldByName("ID")->SetAsInteger(6);
    t->Post();
    t->SetIndexFieldNames("NAME");
    EXPECT_EQ(Ids(*t), (QList<int>{6, 1, 2, 3, 4, 5}));
    // Null comes first, then False, then True. DESC applies to ID alone: 6, then 4 and 2, then 5,
    // 3 and 1.
    t->SetIndexFieldNames("ACTIVE;ID DESC");
    EXPECT_EQ(Ids(*t), (QList<int>{6, 4, 2, 5, 3, 1}));
    t->SetIndexFieldNames("");
    EXPECT_EQ(Ids(*t), (QList<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_THROW(t->SetIndexFieldNames("NOPE"), EDatabaseError);
    // The refused name leaves the earlier setting, here no index, in place.
    EXPECT_EQ(t->IndexFieldNames(), "");
}

// Texts equal but for letter case sort upper case first (last when
// descending), then in natural order; short and long texts, "" and Null.
TEST(DataSet, SortTiesGoByLetterCaseThenNaturalOrder)
{
    auto t = MakeTable(0);
    // IDs count from 1 in this order, so b is 1 and the two equal "a" texts are 3 and 9. A nullptr
    // becomes Null, which must sort apart from the empty text.
    const char *names[] = {"b", "B", "a", "A", "ab", nullptr, "", "Ab", "a", "Abcde", "abcde"};
    int id = 0;
    for (const char *n : names)
        t->AppendRecord({++id, n ? QVariant(QString::fromLatin1(n)) : QVariant(), QVariant(), QVariant(), QVariant()});
    t->SetIndexFieldNames("NAME");
    EXPECT_EQ(Ids(*t), (QList<int>{6, 7, 4, 3, 9, 8, 5, 10, 11, 2, 1}));
    t->SetIndexFieldNames("NAME:D");
    // This mirrors the ascending order except for 3 and 9: their texts are identical, so they keep
    // their natural order in both directions.
    EXPECT_EQ(Ids(*t), (QList<int>{1, 2, 11, 10, 5, 8, 3, 9, 4, 7, 6}));
    // ACTIVE is Null in each row, so the first key always ties and NAME must decide exactly as it
    // does alone.
    t->SetIndexFieldNames("ACTIVE;NAME");
    EXPECT_EQ(Ids(*t), (QList<int>{6, 7, 4, 3, 9, 8, 5, 10, 11, 2, 1}));
}

TEST(DataSet, DisableControlsSendsOneChangeAtTheEnd)
{
    auto t = MakeTable(3);
    TDataSource source;
    source.SetDataSet(t.get());
    CountingLink link;
    link.SetDataSource(&source);
    ASSERT_TRUE(link.Active());
    int sourceChanges = 0;
    source.OnDataChange = [&](TDataSource &, TField *) { ++sourceChanges; };

    // The calls nest: with two of them, the first EnableControls must still keep the links silent.
    t->DisableControls();
    t->DisableControls();
    for (int i = 0; i < 3; ++i)
        t->AppendRecord({10 + i, "x"});
    t->First();
    t->Next();
    t->EnableControls();
    EXPECT_TRUE(t->ControlsDisabled());
    EXPECT_EQ(link.Changed + link.Scrolled + link.Records, 0);
    t->EnableControls();
    EXPECT_FALSE(t->ControlsDisabled());
    // However many rows were added or visited, the outermost EnableControls sends a single
    // DataSetChanged and no scroll or record notices.
    EXPECT_EQ(link.Changed, 1);
    EXPECT_EQ(link.Scrolled + link.Records, 0);
    EXPECT_EQ(sourceChanges, 1);

    // Without batching each step is heard: a field change, the state.
    t->Edit();
    EXPECT_EQ(link.Editing, 1);
    t->FieldByName("NAME")->SetAsString("y");
    EXPECT_EQ(link.Records, 2); // the edit itself, then the field
    t->Post();
    // Leaving the edit state is heard as well, so an Edit and Post pair counts two.
    EXPECT_EQ(link.Editing, 2);
    t->Close();
    EXPECT_FALSE(link.Active());
}

TEST(DataSet, DataLinkBufferWindowFollowsTheCursor)
{
    auto t = MakeTable(5);
    TDataSource source;
    source.SetDataSet(t.get());
    CountingLink link;
    link.SetDataSource(&source);
    // A window as large as the table lets the link reach each row by index.
    link.SetBufferCount(t->RecordCount());
    EXPECT_EQ(link.RecordCount(), 5);
    // Painting re-points the active record without moving the cursor.
    link.SetActiveRecord(3);
    // The index counts from 0, so 3 is the fourth row.
    EXPECT_EQ(CurrentId(*t), 4);
    // Puts the active record back on the cursor's row before the table is changed.
    link.SetActiveRecord(0);
    t->Append();
    // RecordCount leaves out the record being inserted, so the window needs one more place: 5 + 1
    // = 6.
    link.SetBufferCount(t->RecordCount() + 1); // what a grid does while inserting
    EXPECT_EQ(link.RecordCount(), 6);
    EXPECT_EQ(link.ActiveRecord(), 5); // the record being inserted has a row
    t->Cancel();

    link.SetBufferCount(2);
    // With two places the window now shows IDs 4 and 5. The cursor's row has index 1, and index 0
    // reads ID 4.
    t->Last();
    EXPECT_EQ(link.ActiveRecord(), 1);
    EXPECT_EQ(link.RecordCount(), 2);
    link.SetActiveRecord(0);
    EXPECT_EQ(CurrentId(*t), 4);
}

TEST(DataSet, EventsFireInTheClassicOrder)
{
    auto t = MakeTable(2);
    QStringList log;
    // Makes a handler that adds the given name to the log, which it holds by reference.
    auto note = [&](const char *what) { return [&log, what](TDataSet &) { log << what; }; };
    t->BeforeInsert = note("BeforeInsert");
    t->OnNewRecord = [&](TDataSet &ds) { log << "OnNewRecord"; ds.FieldByName("ID")->SetAsInteger(99); };
    t->AfterInsert = note("AfterInsert");
    t->BeforePost = note("BeforePost");
    t->AfterPost = note("AfterPost");
    t->BeforeDelete = note("BeforeDelete");
    t->AfterDelete = note("AfterDelete");
    t->Append();
    EXPECT_FALSE(t->Modified()); // defaults alone do not make a change
    // An explicit Post stores the record although it is not Modified, whereas moving away would
    // drop it. Delete then removes that same row, so 1 and 2 remain.
    t->Post();
    t->Delete();
    EXPECT_EQ(log, (QStringList{"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost", "AfterPost",
                                "BeforeDelete", "AfterDelete"}));
    EXPECT_EQ(Ids(*t), (QList<int>{1, 2}));
}

TEST(DataSet, CalculatedAndLookupFields)
{
    auto names = MakeTable(3);
    auto t = std::make_unique<TMemTable>();
    t->CreateField("CLIENT_ID", ftInteger);
    t->CreateField("QTY", ftInteger);
    TField *twice = t->CreateField("TWICE", ftInteger, 0, fkCalculated);
    TField *name = t->CreateField("CLIENT_NAME", ftWideString, 30, fkLookup);
    // The field gets a plain pointer and the test keeps ownership; names is declared before t and
    // so outlives it.
    name->SetLookupDataSet(names.get());
    name->KeyFields = "CLIENT_ID";
    name->LookupKeyFields = "ID";
    name->LookupResultField = "NAME";
    // TWICE can be assigned inside this handler even while browsing; the same assignment from
    // outside raises the "cannot be modified" error checked below.
    t->OnCalcFields = [](TDataSet &ds) {
        ds.FieldByName("TWICE")->SetAsInteger(ds.FieldByName("QTY")->AsInteger() * 2);
    };
    t->CreateDataSet();
    // Only the two stored fields get values. CLIENT_ID 2 finds ID 2 in the other table and shows
    // "baker", and QTY 5 gives 10.
    t->AppendRecord({2, 5});
    t->AppendRecord({3, 7});
    t->First();
    EXPECT_EQ(twice->AsInteger(), 10);
    EXPECT_EQ(name->AsString(), "baker");
    t->Next();
    EXPECT_EQ(twice->AsInteger(), 14);
    EXPECT_EQ(name->AsString(), "Clark");
    t->Edit();
    t->FieldByName("QTY")->SetAsInteger(1);
    EXPECT_EQ(twice->AsInteger(), 2); // recalculated while editing
    t->Cancel();
    EXPECT_EQ(Message([&] { twice->SetAsInteger(1); }), "Field 'TWICE' cannot be modified");
    EXPECT_EQ(Message([&] { t->SetIndexFieldNames("TWICE"); }), "Field 'TWICE' cannot be used in an index");
}

// ---------------------------------------------------------------------------
// Change log

struct LogCase
{
    const char *Name;
    std::function<void(TMemTable &)> Act;
    // Expected entries as "kind:ID:NAME[<-ID:NAME original]".
    QStringList Expected;
};

namespace {
QString Describe(const TChangeLogEntry &e)
{
    // Kind is the index, so these words must stay in the order of its numeric values.
    static const char *kinds[] = {"unmodified", "modified", "inserted", "deleted"};
    QString s = QString::fromLatin1(kinds[e.Kind]) + ':' + e.Values[0].toString() + ':' + e.Values[1].toString();
    // An inserted row has no original values, so its text ends without the "<-" part.
    if (!e.OriginalValues.isEmpty())
        s += "<-" + e.OriginalValues[0].toString() + ':' + e.OriginalValues[1].toString();
    return s;
}
// Leaves the cursor on the edited row, which the cases that call Delete straight afterwards rely
// on. ASSERT_TRUE returns from this helper alone, so the calling test goes on after a failed
// Locate.
void EditName(TMemTable &t, int id, const QString &name)
{
    ASSERT_TRUE(t.Locate("ID", id));
    t.Edit();
    t.FieldByName("NAME")->SetAsString(name);
    t.Post();
}
} // namespace

class ChangeLogRules : public ::testing::TestWithParam<LogCase> {};

TEST_P(ChangeLogRules, LogsWhatTheServerMustApply)
{
    auto t = MakeTable(3);
    EXPECT_EQ(t->ChangeCount(), 0); // loading is not logged
    GetParam().Act(*t);
    QStringList got;
    for (const TChangeLogEntry &e : t->ChangeLog())
        got << Describe(e);
    EXPECT_EQ(got, GetParam().Expected);
    EXPECT_EQ(t->ChangeCount(), GetParam().Expected.size());
    EXPECT_EQ(t->UpdatesPending(), !GetParam().Expected.isEmpty());
}

// Entries record that a row was touched, not whether it differs in the end: X and then Adams again
// is still "modified". Repeated edits share one entry that keeps the first original, while Edit
// and Post without an assignment leave no entry.
INSTANTIATE_TEST_SUITE_P(
    Table, ChangeLogRules,
    ::testing::Values(
        LogCase{"EditBackToLoadedValueStillModified", [](TMemTable &t) { EditName(t, 1, "X"); EditName(t, 1, "Adams"); },
                {"modified:1:Adams<-1:Adams"}},
        LogCase{"SeveralEditsAreOneEntryWithFirstOriginal", [](TMemTable &t) { EditName(t, 2, "X"); EditName(t, 2, "Y"); },
                {"modified:2:Y<-2:baker"}},
        LogCase{"InsertThenDeleteLeavesNothing", [](TMemTable &t) {
                    // AppendRecord leaves the cursor on the new row, so Delete hits that row, and
                    // the insert and the delete cancel each other.
                    t.AppendRecord({9, "new"});
                    t.Delete();
                }, {}},
        LogCase{"InsertedThenModifiedThenDeletedLeavesNothing", [](TMemTable &t) {
                    t.AppendRecord({9, "new"});
                    EditName(t, 9, "newer");
                    t.Delete();
                }, {}},
        LogCase{"EditThenDeleteCarriesOriginalValues", [](TMemTable &t) {
                    // The entry holds both states: X as the row was when deleted, and Clark as it
                    // was loaded.
                    EditName(t, 3, "X");
                    t.Delete();
                }, {"deleted:3:X<-3:Clark"}},
        LogCase{"InsertedThenModifiedIsOneInsert", [](TMemTable &t) {
                    t.AppendRecord({9, "new"});
                    EditName(t, 9, "newer");
                }, {"inserted:9:newer"}},
        LogCase{"EditWithoutAssignmentLogsNothing", [](TMemTable &t) { t.Edit(); t.Post(); }, {}},
        LogCase{"EntriesKeepTheOrderOfFirstChange", [](TMemTable &t) {
                    // The changes go from the last row to the first, so a log sorted by row would
                    // not match the expected order.
                    t.Last();
                    t.Delete();
                    t.AppendRecord({9, "new"});
                    EditName(t, 1, "X");
                }, {"deleted:3:Clark<-3:Clark", "inserted:9:new", "modified:1:X<-1:Adams"}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(ChangeLog, MergeAcceptsAndCancelRestoresTheLoadedState)
{
    auto t = MakeTable(3);
    EditName(*t, 2, "X");
    t->AppendRecord({9, "new"});
    ASSERT_TRUE(t->Locate("ID", 1));
    t->Delete();
    EXPECT_EQ(t->UpdateStatus(), usModified); // landed on the edited row 2
    // All three kinds of change are undone together: the edit of 2, the added 9 and the deleted 1.
    t->CancelUpdates();
    EXPECT_EQ(t->ChangeCount(), 0);
    EXPECT_EQ(Ids(*t), (QList<int>{1, 2, 3}));
    ASSERT_TRUE(t->Locate("ID", 2));
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "baker");

    EditName(*t, 2, "X");
    t->Last();
    t->Delete();
    // Merging makes the present state the new starting point, so the cancel that follows changes
    // nothing and the next edit logs X, not baker, as its original.
    t->MergeChangeLog();
    EXPECT_EQ(t->ChangeCount(), 0);
    t->CancelUpdates(); // nothing left to undo
    EXPECT_EQ(Ids(*t), (QList<int>{1, 2}));
    ASSERT_TRUE(t->Locate("ID", 2));
    EXPECT_EQ(t->FieldByName("NAME")->AsString(), "X");
    EditName(*t, 2, "Y");
    EXPECT_EQ(Describe(t->ChangeLog().at(0)), "modified:2:Y<-2:X");
}

TEST(MemTable, LoadAndCopyStructure)
{
    auto src = MakeTable(4);
    src->SetFilter("ID > 1");
    src->SetFiltered(true);
    // The filter leaves 2, 3 and 4, so position 2 is ID 3; the check below expects the source to
    // be there still after the copy.
    src->SetRecNo(2);
    TMemTable copy;
    copy.LoadFromDataSet(src.get());
    EXPECT_EQ(copy.FieldCount(), 5);
    EXPECT_EQ(copy.FieldByName("AMOUNT")->DataType(), ftCurrency);
    EXPECT_EQ(Ids(copy), (QList<int>{2, 3, 4})); // what the source's cursor sees
    EXPECT_EQ(copy.ChangeCount(), 0);
    EXPECT_EQ(CurrentId(*src), 3); // the source keeps its place
    // Emptying removes the rows but leaves the table open.
    copy.EmptyTable();
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(copy.Active());
}

TEST(DataSet, ControlsSurviveTheirDataSetGoing)
{
    // A control that reads its dataset whenever it hears of a change.
    class ReadingLink : public TDataLink
    {
    public:
        int Seen = 0;
    protected:
        void ActiveChanged() override
        {
            // The notice comes when a dataset goes as well as when it arrives, so the link may
            // have none, or a closed one, at this point.
            if (DataSet() && DataSet()->Active())
                Seen += DataSet()->RecordCount();
        }
    };
    TDataSource source;
    ReadingLink link;
    link.SetDataSource(&source);
    {
        // The table is destroyed at the end of this block while the source and the link live on.
        // Its going must clear the source's pointer, or both would be left holding a dead dataset.
        auto t = MakeTable(2);
        source.SetDataSet(t.get());
        EXPECT_TRUE(link.Active());
        EXPECT_EQ(link.Seen, 2);
    }
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(source.DataSet(), nullptr);
}

TEST(MemTable, DefinitionsAndAddedFieldsMakeOneStructure)
{
    TMemTable t;
    t.FieldDefs().Add("ID", ftInteger);
    t.FieldDefs().Add("NAME", ftWideString, 20);
    // Fields created directly come after the defined ones, so LABEL gets index 2.
    t.CreateField("LABEL", ftWideString, 30, fkCalculated);
    t.OnCalcFields = [](TDataSet &ds) {
        ds.FieldByName("LABEL")->SetAsString(ds.FieldByName("NAME")->AsString() + "!");
    };
    t.CreateDataSet();
    ASSERT_EQ(t.FieldCount(), 3);
    EXPECT_EQ(t.Fields()[0]->FieldName(), "ID");
    EXPECT_EQ(t.FieldByName("LABEL")->Index(), 2);
    t.AppendRecord({1, "Ann"});
    EXPECT_EQ(t.FieldByName("LABEL")->AsString(), "Ann!");
    t.CreateDataSet(); // again: a fresh, empty table of the same structure
    EXPECT_TRUE(t.IsEmpty());
    // Creating the table again must reuse the fields, not add the two definitions a second time.
    EXPECT_EQ(t.FieldCount(), 3);
}
