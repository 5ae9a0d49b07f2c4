// Revisioned lookup caches against prepared answers.
#include "FakeResources.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"

#include <QDate>
#include <QJsonObject>
#include <thread>

namespace {
// Runs the lookup caches against tables queued in a fake resources module and compares both the
// returned "text=value" lines and the arguments that were sent. Prepared answers are used up in
// the order they were queued, so an answer has to be queued before the lookup that consumes it.
// What a lookup leaves in the cache is the starting point for the next one in the same test, which
// makes the order of the steps part of each test. The last test works on a bare dataset cache
// without a module.
const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
const QString Names = QStringLiteral("ClientGroupNames");
const QString Schedule = QStringLiteral("ScheduleClientGroupNames");
const QString Fees = QStringLiteral("FeesByRev");

struct TName
{
    int ID;
    QString Name;
    QDate Birth;
    const char *Deleted = "N";
    int Revision = 0;
};

// Values go in by position, so their order has to match the declared fields: ID, name, birth date,
// revision, deleted mark. An invalid date is stored as a null value, which is how {} in a row
// comes to mean "no birth date".
TMemTable *NameRows(const QString &AFunc, const std::vector<TName> &ARows)
{
    TMemTable *t = TFakeResources::Table(Lookup, AFunc);
    for (const TName &r : ARows)
        t->AppendRecord({r.ID, r.Name, r.Birth.isValid() ? QVariant(r.Birth) : QVariant(), r.Revision,
                         QString::fromLatin1(r.Deleted)});
    return t;
}

struct TFee
{
    int ID;
    const char *Code, *Description;
    double Rate;
    const char *Location = "";
    int LocationID = 0;
    const char *Package = "N";
    int FeeType = 2;
    const char *Deleted = "N";
};

// Fields are set by name here, so only the trailing defaults of TFee depend on the order of its
// members. A row such as {2, "97140", "Manual therapy", 0} is a general fee of type 2 that is
// neither a package nor deleted.
TMemTable *FeeRows(const std::vector<TFee> &ARows)
{
    TMemTable *t = TFakeResources::Table(Lookup, Fees);
    for (const TFee &f : ARows) {
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetValue(f.ID);
        t->FieldByName(QStringLiteral("CODE"))->SetValue(QString::fromLatin1(f.Code));
        t->FieldByName(QStringLiteral("DESCRIPTION"))->SetValue(QString::fromLatin1(f.Description));
        t->FieldByName(QStringLiteral("RATE"))->SetAsCurrency(Currency::FromDouble(f.Rate));
        t->FieldByName(QStringLiteral("LOCATION"))->SetValue(QString::fromLatin1(f.Location));
        t->FieldByName(QStringLiteral("LOCATION_ID"))->SetValue(f.LocationID);
        t->FieldByName(QStringLiteral("IS_PACKAGE"))->SetValue(QString::fromLatin1(f.Package));
        t->FieldByName(QStringLiteral("FEE_TYPEID"))->SetValue(f.FeeType);
        t->FieldByName(QStringLiteral("DELETED"))->SetValue(QString::fromLatin1(f.Deleted));
        t->Post();
    }
    return t;
}

class Caches : public ::testing::Test
{
protected:
    TFakeResources R;
    // Bound to R's caches, so R has to stay declared before it: members are initialised in
    // declaration order.
    TKalmoraLocalCaches &C = *R.Caches();

    // The revision is the last argument of these requests. LastCall returns null for a function
    // that was not called yet, so use this only after a lookup.
    QVariant SentRev(const QString &AFunc) { return R.LastCall(AFunc)->Args.last(); }
};
} // namespace

TEST_F(Caches, NameListFollowsRevisions)
{
    R.Answer(Names, 4,
             NameRows(Names, {{1203, QStringLiteral("Smith, Ann "), QDate(1961, 5, 14)},
                              {5, QStringLiteral("brown, Bo"), {}},
                              {8, QStringLiteral("  "), {}}}));
    // The order ignores case ("brown" before "Smith"), the trailing space of "Smith, Ann " is
    // gone, a birth date follows the name after a bar, and the blank name is left as a single
    // space.
    EXPECT_EQ(C.LookupClientGroupNames(QString()),
              QStringLiteral(" =8\r\nbrown, Bo=5\r\nSmith, Ann|5/14/1961=1203\r\n"));
    // An empty selector goes out as "CG", and -1 asks for everything because nothing is held yet.
    EXPECT_EQ(R.LastCall(Names)->Args, (QVariantList{QStringLiteral("CG"), -1}));

    // Same revision with rows, then a newer revision without rows: nothing moves.
    R.Answer(Names, 4, NameRows(Names, {{77, QStringLiteral("Ghost"), {}}}));
    R.Answer(Names, 9, NameRows(Names, {}));
    // This lookup takes the "Ghost" answer and the next one takes the empty answer of revision 9;
    // both must return the old list.
    const QString held = C.LookupClientGroupNames(QStringLiteral("CG"));
    EXPECT_EQ(C.LookupClientGroupNames(QStringLiteral("CG")), held);
    EXPECT_FALSE(held.contains(QStringLiteral("Ghost")));
    EXPECT_EQ(SentRev(Names), 4);

    // Changes: one removed, one renamed, an unknown deletion ignored, one added.
    R.Answer(Names, 6,
             NameRows(Names, {{1203, QString(), {}, "Y"},
                              {5, QStringLiteral("Adams, Al"), {}},
                              {99, QString(), {}, "Y"},
                              {12, QStringLiteral("Cole, Cy"), QDate(2001, 12, 3)}}));
    // Revision 6 still counts as newer than the held one, because the 9 that came without rows was
    // not adopted.
    EXPECT_EQ(C.LookupClientGroupNames(QString()),
              QStringLiteral(" =8\r\nAdams, Al=5\r\nCole, Cy|12/3/2001=12\r\n"));
    // A request carries the revision held before its answer arrives. It is 4 here, and the new 6
    // shows up only in the lookup after this one.
    EXPECT_EQ(SentRev(Names), 4);
    R.Answer(Names, 6, NameRows(Names, {}));
    C.LookupClientGroupNames(QString());
    EXPECT_EQ(SentRev(Names), 6);

    // Selectors are cached apart.
    R.Answer(Names, 2, NameRows(Names, {{5, QStringLiteral("Adams, Al"), {}}}));
    // The "PT" list starts from -1 and revision 2, although the "CG" list already stands at 6.
    EXPECT_EQ(C.LookupClientGroupNames(QStringLiteral("PT")), QStringLiteral("Adams, Al=5\r\n"));
    EXPECT_EQ(R.LastCall(Names)->Args, (QVariantList{QStringLiteral("PT"), -1}));
}

TEST_F(Caches, FailedRebuildIsAskedForAgain)
{
    // An ID twice in one rebuild: the lookup fails, and the next one asks for everything.
    R.Answer(Names, 3, NameRows(Names, {{1, QStringLiteral("A"), {}}, {1, QStringLiteral("B"), {}}}));
    EXPECT_THROW(C.LookupClientGroupNames(QString()), Exception);
    R.Answer(Names, 3, NameRows(Names, {{1, QStringLiteral("A"), {}}}));
    EXPECT_EQ(C.LookupClientGroupNames(QString()), QStringLiteral("A=1\r\n"));
    // Had the failed rebuild kept its revision, 3 would be sent here and the server could leave
    // out rows the cache never stored.
    EXPECT_EQ(SentRev(Names), -1);
    // The lock was released by the failure: another thread gets through.
    std::thread other([&] { C.Clientlisting()->Lock(QStringLiteral("0.1"), false), C.Clientlisting()->Unlock(); });
    // The thread uses C by reference and has to be joined before the test ends; destroying a
    // joinable std::thread terminates the process.
    other.join();
}

TEST_F(Caches, ScheduleNamesRebuildOnOrder)
{
    // Puts a leading row with ID 0 in front of the names; it carries the revision and, in the
    // deleted column, the rebuild order. The answer's own value stays null, so the cache has to
    // get both from that row.
    auto answer = [](int rev, const char *rebuild, std::vector<TName> rows) {
        rows.insert(rows.begin(), TName{0, QString(), {}, rebuild, rev});
        return NameRows(Schedule, rows);
    };
    R.Answer(Schedule, QVariant(), answer(5, "N", {{1, QStringLiteral("Ann"), {}}, {2, QStringLiteral("Bo"), {}}}));
    EXPECT_EQ(C.LookupClientGroupNames(3, QString()), QStringLiteral("Ann=1\r\nBo=2\r\n"));
    EXPECT_EQ(R.LastCall(Schedule)->Args, (QVariantList{3, QStringLiteral("CG"), -1}));

    R.Answer(Schedule, QVariant(), answer(5, "N", {{3, QStringLiteral("Cy"), {}}}));
    // Revision 5 is already held and no rebuild is ordered, so the row for "Cy" is ignored.
    EXPECT_EQ(C.LookupClientGroupNames(3, QString()), QStringLiteral("Ann=1\r\nBo=2\r\n"));
    // A rebuild order wins over the revision.
    R.Answer(Schedule, QVariant(), answer(5, "Y", {{3, QStringLiteral("Cy"), {}}}));
    // The revision is still 5, yet the list is replaced as a whole: Ann and Bo are gone without
    // having been marked deleted.
    EXPECT_EQ(C.LookupClientGroupNames(3, QString()), QStringLiteral("Cy=3\r\n"));
    EXPECT_EQ(SentRev(Schedule), 5);
}

TEST_F(Caches, FeeCodesWithRatesPackagesAndOffices)
{
    R.User()->Signin(QStringLiteral("tok"), QJsonObject{{"userid", 7}, {"loginlocationid", 12}});
    auto rights = std::make_unique<TMemTable>();
    rights->CreateField(QStringLiteral("SECURITY_ID"), ftString, 32);
    rights->CreateField(QStringLiteral("PRIVILEGE"), ftInteger);
    rights->Open();
    // Keys are office and right number. Office 12 gets the mask that shows rates, while the mask
    // of 1 at office 4 is not enough for them.
    rights->AppendRecord({QStringLiteral("12.21800"), 0x8000});
    rights->AppendRecord({QStringLiteral("4.21800"), 1});
    rights->First();
    R.User()->LoadPermissions(rights.get());

    R.Answer(Fees, 10,
             FeeRows({{1, "97110", "Therapeutic\r\nexercise", 0},
                      {2, "97140", "Manual therapy", 0},
                      {3, "PKG1", "Ten visits", 400, "", 0, "Y"},
                      {4, "97110", "Therapeutic exercise", 50, "", 12},
                      {5, "S100", "Supply", 5, "MAIN", 0, "N", 3}}));
    // Fee 1 gives way to fee 4, which has the same code and belongs to office 12. Fee 2 has a rate
    // of 0 and shows none, the package is left out, and fee type 0 lets types 2 and 3 through. The
    // line break in a description must not reach the list, where it would split an entry.
    EXPECT_EQ(C.LookupFeeCodes(QStringLiteral("ID"), 12, false, 0),
              QStringLiteral("97110|Therapeutic exercise - $50.00=4\r\n"
                             "97140|Manual therapy=2\r\n"
                             "S100|Supply - $5.00 (MAIN)=5\r\n"));
    EXPECT_EQ(R.LastCall(Fees)->Args, (QVariantList{2, -1}));

    // No rate right at office 4; packages included; one fee type.
    R.Answer(Fees, 10, FeeRows({}));
    // With CODE as the key field, fees 1 and 4 give two identical lines, and both are kept. Fee 5
    // is of type 3 and drops out.
    EXPECT_EQ(C.LookupFeeCodes(QStringLiteral("CODE"), 4, true, 2),
              QStringLiteral("97110|Therapeutic exercise=97110\r\n"
                             "97110|Therapeutic exercise=97110\r\n"
                             "97140|Manual therapy=97140\r\n"
                             "PKG1|Ten visits=PKG1\r\n"));

    // Merged changes: a deletion, a renamed code that sorts first, a new fee.
    R.Answer(Fees, 11,
             FeeRows({{5, "", "", 0, "", 0, "N", 3, "Y"},
                      {2, "00001", "Manual therapy", 0},
                      {6, "97530", "Activities", 0}}));
    EXPECT_EQ(C.LookupFeeCodes(QStringLiteral("ID"), 4, false, 0),
              QStringLiteral("00001|Manual therapy=2\r\n"
                             "97110|Therapeutic exercise=1\r\n"
                             "97110|Therapeutic exercise=4\r\n"
                             "97530|Activities=6\r\n"));
    EXPECT_EQ(SentRev(Fees), 10);
    // The merge moves the held revision to 11, while the request that fetched it still sent 10.
    EXPECT_EQ(C.FeeListing()->Rev, 11);
    C.FeeListing()->Dataset()->First();
    // The dataset itself is in code order after the merge, not only the text built from it.
    EXPECT_EQ(C.FeeListing()->FieldByName(QStringLiteral("CODE"))->AsString(), QStringLiteral("00001"));
}

TEST(DataSetCache, CopiesNeverRaise)
{
    TKalmoraDataSetCache c;
    EXPECT_THROW(c.FieldByName(QStringLiteral("ID")), Exception);
    // Without a dataset, a search just finds nothing, whereas asking for a field raises.
    EXPECT_FALSE(c.Locate(QStringLiteral("ID"), 1));
    auto *held = new TMemTable;
    held->CreateField(QStringLiteral("ID"), ftInteger);
    held->Open();
    c.SetDataset(held);

    TMemTable row;
    row.CreateField(QStringLiteral("ID"), ftInteger);
    row.CreateField(QStringLiteral("EXTRA"), ftString, 8);
    row.Open();
    row.AppendRecord({1, QStringLiteral("x")});
    EXPECT_FALSE(c.AddRecord(&row)); // a field the cache lacks
    // The failed copy is undone completely: no half-filled record stays behind, and the table is
    // not left in insert mode, where later calls would work on the pending row.
    EXPECT_EQ(held->RecordCount(), 0);
    EXPECT_EQ(held->State(), dsBrowse);
}
