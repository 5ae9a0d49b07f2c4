// The providers area of the development server on the demo data: the zoned
// contact lists, the searches by name, company, phone, licence and category,
// one billing row per payor and one compensation row per fee, copying
// compensation, the treatment locations and deleting locations.
#include "KalmoraAppTransportClient.h"
#include "DemoServerTest.h"
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraServices.h"
#include "Variants.h"
#include "DB.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace ProvidersServerTestLocal {

// Signs a client transport in to the demo server, calls its services as a user would, and checks
// the replies against SQL run directly on the server's database. Column and Call turn replies into
// text, while Server.Scalar and Server.Exec bypass the services to count, prepare or verify rows.
// The tests of rights set a privilege, sign in, try the action and then compare the stored rows.
// They sign in again after a privilege changes, so each attempt runs in a session begun with those
// rights. IDs such as 5101 and 5131 belong to demo rows, so editing the demo data can change the
// expected answers.
const QString Contact = QStringLiteral("SERVICE_CONTACT");
const QString Lookup = QStringLiteral("SERVICE_LOOKUP");

class ProvidersServer : public TDemoServerTest
{
protected:
    void SignIn(const QString &AUser, const QString &APassword)
    {
        SignInTransport(Client, Server.Port(), AUser, APassword, 1);
    }

    // Turns the reply into text, so IDs, counts and multi-line lists all compare as strings: one
    // deleted location is "1".
    QString Call(const QString &AService, const QString &AFunc, const QVariantList &AArgs)
    {
        return VarToStr(Client->CallFunc(AService, AFunc, AArgs));
    }

    // Opens the query, walks it from the first row and collects one column as text in the order
    // served. A null dataset gives an empty list, just as a query without rows does, so callers
    // check the size or the contents. The dataset is freed here.
    QStringList Column(const QString &AService, const QString &AFunc, const QStringList &AParams,
                       const QVariantList &AArgs, const QString &AColumn)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(AService, AFunc, AParams, AArgs));
        QStringList out;
        if (ds)
            for (ds->First(); !ds->Eof(); ds->Next())
                out << ds->FieldByName(AColumn)->AsString();
        return out;
    }

    // An answer that is not a number becomes 0, which the tests pass as ZoneID for a list not
    // narrowed to one zone. A wrong zone name can therefore show up as too many rows.
    int Zone(const QString &AName)
    {
        return Server.Scalar(QStringLiteral("SELECT ID FROM ZONE WHERE DESCRIPTION = ?"), {AName}).toInt();
    }
};

// Every demo doctor and other contact has the row of its own table, so
// the contact lists show each one.
TEST_F(ProvidersServer, EveryDemoDoctorAndOtherContactIsListed)
{
    // Pairs each stored contact type with the query that lists it.
    for (const auto &[type, func] : {std::pair{"DR", "DOCTOR"}, std::pair{"XX", "OTHER"}}) {
        // The contacts are read from CONTACT alone, so one whose row in the type's own table is
        // absent still counts here. A null DELETED counts as live. With no contacts the split
        // gives one empty entry, which the size check below rejects.
        const QStringList contacts =
            Server
                .Scalar(
                    QStringLiteral("SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM CONTACT WHERE CONTACT_TYPE = ? AND "
                                   "COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID)"),
                    {QLatin1String(type)})
                .toString()
                .split(u',');
        // Keeps the comparison from passing on two lists that are nearly empty.
        ASSERT_GE(contacts.size(), 8) << type;
        QStringList listed =
            Column(Contact, QLatin1String(func), {QStringLiteral("ZoneID")}, {0}, QStringLiteral("ID"));
        // The served order is not under test, so the IDs are sorted to match the SQL. The
        // comparison is by number because text would put "10" before "9".
        std::sort(listed.begin(), listed.end(),
                  [](const QString &l, const QString &r) { return l.toInt() < r.toInt(); });
        // The streamed query runs only when the comparison fails, and names the contacts the list
        // left out. For an empty list, the 0 gives NOT IN a member to compare with.
        EXPECT_EQ(listed.join(u',').toStdString(), contacts.join(u',').toStdString())
            << type << ": "
            << Server
                   .Scalar(
                       QStringLiteral(
                           "SELECT GROUP_CONCAT(ID || ' ' || COALESCE(DISPLAY_NAME, LAST_NAME, COMPANY_NAME, '') || "
                           "'') FROM CONTACT WHERE CONTACT_TYPE = ? AND ID NOT IN (%1)")
                           .arg(listed.isEmpty() ? QStringLiteral("0") : listed.join(u',')),
                       {QLatin1String(type)})
                   .toString()
                   .toStdString();
    }
}

TEST_F(ProvidersServer, ListsFollowTheZoneAndSearchesAnswerIDs)
{
    // ZoneID 0 must bring providers of different zones together; the Zone B list below must then
    // drop Hart and keep Okafor.
    const QStringList all = Column(Contact, QStringLiteral("PROVIDER"), {QStringLiteral("ZoneID")}, {0},
                                   QStringLiteral("DISPLAY_NAME"));
    EXPECT_TRUE(all.contains(QStringLiteral("Hart, Emily")));
    EXPECT_TRUE(all.contains(QStringLiteral("Okafor, Daniel")));
    const QStringList zoneB = Column(Contact, QStringLiteral("PROVIDER"), {QStringLiteral("ZoneID")},
                                     {Zone(QStringLiteral("Zone B"))}, QStringLiteral("DISPLAY_NAME"));
    EXPECT_TRUE(zoneB.contains(QStringLiteral("Okafor, Daniel")));
    EXPECT_FALSE(zoneB.contains(QStringLiteral("Hart, Emily")));
    // A doctor with only a company is listed under it.
    EXPECT_TRUE(Column(Contact, QStringLiteral("DOCTOR"), {QStringLiteral("ZoneID")}, {0}, QStringLiteral("DISPLAY_NAME"))
                    .contains(QStringLiteral("Capital Sports Medicine")));
    EXPECT_TRUE(Column(Contact, QStringLiteral("OTHER"), {QStringLiteral("ZoneID")}, {0}, QStringLiteral("CATEGORY"))
                    .contains(QStringLiteral("Employer")));
    // A parameter that matches nothing is refused, not ignored.
    EXPECT_ANY_THROW(Column(Contact, QStringLiteral("DOCTOR"), {QStringLiteral("Zone")}, {0}, QStringLiteral("ID")));

    // One search: the function called, its arguments and the exact text it must answer, empty when
    // nothing matches.
    struct TCase
    {
        const char *Func;
        QVariantList Args;
        const char *Expected;
    };
    // The last argument is the zone. "HAR" with 0 finds 5101, but the shorter "HA" with Zone B
    // finds nothing, since Hart is not listed there. The phone cases give one number with a dash
    // and one as bare digits, and both must match.
    const TCase cases[] = {
        {"SearchContactByName", {"HAR", "PR", 0}, "5101"},
        {"SearchContactByName", {"HA", "PR", Zone(QStringLiteral("Zone B"))}, ""},
        {"SearchContactByName", {"MOR", "DR", -1}, "5111"},
        {"SearchDoctorByCompanyName", {"CAPITAL", 0}, "5113"},
        {"SearchDoctorByPhone", {"555-0152", 0}, "5112"},
        {"SearchDoctorByLicense", {"1538", 0}, "5111"},
        {"SearchDoctorByLicense", {"9999", 0}, ""},
        {"SearchOtherByCompanyName", {"PRAIRIE C", 0}, "5122"},
        {"SearchOtherByPhone", {"2175550161", 0}, "5121"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Call(Contact, QString::fromLatin1(c.Func), c.Args), QString::fromLatin1(c.Expected)) << c.Func;
    // The category's ID is taken from contact 5121's own row, so the test does not depend on how
    // categories are numbered.
    const int employer = Server.Scalar(QStringLiteral("SELECT CATEGORY_ID FROM OTHER WHERE ID = 5121")).toInt();
    // The demo's employers: Prairie Case Management's office and the two of the clients.
    EXPECT_EQ(Call(Lookup, QStringLiteral("SearchContactByCategory"), {employer, 0}),
              QStringLiteral("5121\r\n211\r\n212"));
    // The same search through the other service, with the category passed as text instead of a
    // number. Both must give the same IDs in the same order, with 5121 ahead of 211 and 212.
    EXPECT_EQ(Call(Contact, QStringLiteral("SearchOtherByCategory"), {QString::number(employer), 0}),
              QStringLiteral("5121\r\n211\r\n212"));
    EXPECT_TRUE(Call(Lookup, QStringLiteral("DoctorCompanyNames"), {}).contains(QStringLiteral("Lakeside Family Medicine")));
}

TEST_F(ProvidersServer, PerPayorAndPerFeeRowsAndCopyingCompensation)
{
    // The expected size counts live payors and not stored billing rows, because the lists must
    // hold a row for a payor even where no number is stored.
    const int payors = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE CONTACT_TYPE = 'PA' AND "
                                                    "COALESCE(DELETED, 'N') <> 'Y'")).toInt();
    ASSERT_GT(payors, 0);
    EXPECT_EQ(Column(Contact, QStringLiteral("PROVIDER_BILLINGNO"), {QStringLiteral("ProviderID")}, {5101},
                     QStringLiteral("PAYOR_ID")).size(), payors);
    EXPECT_EQ(Column(Contact, QStringLiteral("DOCTOR_BILLINGNO"), {QStringLiteral("DoctorID")}, {5111},
                     QStringLiteral("PAYOR_ID")).size(), payors);
    const int fees = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM FEE WHERE COALESCE(DELETED, 'N') <> 'Y'")).toInt();
    // Copying needs a second fee as its target; with one fee, the expected count of fees - 1 would
    // be 0 and would prove nothing.
    ASSERT_GT(fees, 1);
    const QStringList feeIDs = Column(Contact, QStringLiteral("COMPENSATION"),
                                      {QStringLiteral("ProviderID"), QStringLiteral("CountryID")}, {5101, 2},
                                      QStringLiteral("FEE_ID"));
    // Fatal on a mismatch, because feeIDs[0] is indexed below. An empty list must not get that
    // far.
    ASSERT_EQ(feeIDs.size(), fees);
    EXPECT_EQ(Column(Contact, QStringLiteral("PROVIDER_TIMESHEETSTATUS"), {QStringLiteral("ProviderID")}, {5101},
                     QStringLiteral("STATUS")).value(0), QStringLiteral("P"));

    // Nothing to copy from a fee without a rule; a rule goes to every other fee.
    EXPECT_EQ(Call(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CopyCompensation"), {5101, feeIDs[0], 0}),
              QStringLiteral("0"));
    // Gives the first fee the rule that the copy above found absent. OR REPLACE lets the insert
    // succeed if a row with the same key exists.
    Server.Exec(
        QStringLiteral("INSERT OR REPLACE INTO COMPENSATION (PROVIDER_ID, FEE_ID, BY_VISIT, RATE) VALUES (5101, ?, "
                       "'Y', 12.5)"),
        {feeIDs[0]});
    // The answer counts the fees copied to, leaving out the source: with 5 fees it would be "4".
    EXPECT_EQ(Call(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CopyCompensation"), {5101, feeIDs[0], 0}),
              QString::number(fees - 1));
    // The source's rule plus the fees - 1 copies make one matching row per fee. The rate 12.5 has
    // an exact binary form, so comparing it with = is reliable.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM COMPENSATION WHERE PROVIDER_ID = 5101 AND BY_VISIT = "
                                           "'Y' AND RATE = 12.5")).toInt(), fees);
}

// A provider's and a doctor's numbers at a payor are listed for every payor
// on reading and stored only by the save that first types one: opening the
// record writes nothing, and a number typed for a payor not stored yet is kept.
TEST_F(ProvidersServer, APayorNumberIsStoredByItsFirstSaveAndNotByReading)
{
    // Describes one of the two billing tables: its name, which is also the query's name, the
    // query's parameter, the owner column and the owner's ID.
    struct TCase
    {
        const char *Func, *Param, *Owner;
        int ID;
    };
    for (const TCase &c : {TCase{"PROVIDER_BILLINGNO", "ProviderID", "PROVIDER_ID", 5101},
                           TCase{"DOCTOR_BILLINGNO", "DoctorID", "DOCTOR_ID", 5111}}) {
        SCOPED_TRACE(c.Func);
        // The names go into the SQL as text because a placeholder can bind only values, not tables
        // or columns. They come from the fixed cases above.
        const QString table = QLatin1String(c.Func), owner = QLatin1String(c.Owner);
        // Clears the owner's numbers first, so that the counts below start from 0 whatever the
        // demo data holds.
        Server.Exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, owner), {c.ID});
        // Gives the row count and the numbers as one text: "0:" for none, "1:NB-77" for one.
        // COALESCE is needed because GROUP_CONCAT over no rows is NULL, and joining NULL would
        // turn the whole text into NULL.
        const auto stored = [&] {
            return Server
                .Scalar(QStringLiteral("SELECT COUNT(*) || ':' || COALESCE(GROUP_CONCAT(BILLING_NO), '') FROM %1 "
                                       "WHERE %2 = ?")
                            .arg(table, owner),
                        {c.ID})
                .toString();
        };
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(Contact, table, {QLatin1String(c.Param)}, {c.ID}));
        ASSERT_TRUE(rows && !rows->IsEmpty());
        // Rows were just listed though the table was emptied, so they were made up for reading;
        // the count shows that none was written.
        EXPECT_EQ(stored(), QStringLiteral("0:"));
        rows->First();
        rows->Edit();
        rows->FieldByName(QStringLiteral("BILLING_NO"))->SetValue(QStringLiteral("NB-77"));
        rows->Post();
        // The edit above is made on the opened dataset, and this call sends it to the server under
        // the name of service, dot and table.
        Client->ApplyChange(Contact + QLatin1Char('.') + table, rows.get());
        // A count of 1 also shows that the other payors' rows, listed but not edited, were not
        // stored along with this one.
        EXPECT_EQ(stored(), QStringLiteral("1:NB-77"));
        EXPECT_TRUE(Column(Contact, table, {QLatin1String(c.Param)}, {c.ID}, QStringLiteral("BILLING_NO"))
                        .contains(QStringLiteral("NB-77")));
    }
}

TEST_F(ProvidersServer, TreatmentLocationsAndDeletingLocations)
{
    // Compares whole lists, so the order of the names is checked as well as their presence.
    EXPECT_EQ(Column(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("TREATMENT_LOCATION"), {}, {},
                     QStringLiteral("COMPANY_NAME")),
              (QStringList{"Main gym", "Pool"}));
    // Each line is a name, an equals sign and the ID, joined by CR LF.
    EXPECT_EQ(Call(Lookup, QStringLiteral("TreatmentLocations"), {}), QStringLiteral("Main gym=5131\r\nPool=5132"));
    EXPECT_EQ(Call(Contact, QStringLiteral("SearchContactByName"), {"PO", "TL", -1}), QStringLiteral("5132"));
    // The sign-in offices are the offices listed, each with a row per tax.
    EXPECT_EQ(Column(Contact, QStringLiteral("LOCATION"), {}, {}, QStringLiteral("CODE")), (QStringList{"MAIN", "NORTH"}));
    EXPECT_EQ(Call(Contact, QStringLiteral("SearchLocationByName"), {"NOR"}), QStringLiteral("2"));
    const int taxes = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM TAX")).toInt();
    EXPECT_GE(taxes, 2);
    // Office 1 must list one row for each row of TAX.
    EXPECT_EQ(Column(Contact, QStringLiteral("LOCATION_TAX"), {QStringLiteral("LocationID"), QStringLiteral("CountryID")},
                     {1, 2}, QStringLiteral("TAX_ID")).size(),
              taxes);
    // A location with a client under it stays.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET LOCATION_ID = 5131 WHERE ID = (SELECT MIN(ID) FROM CLIENT)"));
    // Both locations are asked for, but 5131 has just been given a client. The call must skip it
    // and still archive 5132, so the answer is 1 and not an error.
    EXPECT_EQ(Call(Contact, QStringLiteral("DeleteLocation"), {"5131,5132"}), QStringLiteral("1"));
    EXPECT_EQ(Call(Lookup, QStringLiteral("TreatmentLocations"), {}), QStringLiteral("Main gym=5131"));
}


TEST_F(ProvidersServer, CompensationRatesChangeOnlyWithTheCompensationRight)
{
    const int clerk = Server.AddUser(QStringLiteral("payclerk"), QStringLiteral("payclerk-pw"), QString(), 1);
    // This right is not enough for the rates: both attempts below must fail until 23010 is added.
    Server.SetPrivilege(clerk, 1, 11151, 0x8000 | 1 | 2);
    // Kept as text because saveRate compares it with the row's FEE_ID read by AsString.
    const QString fee = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM FEE WHERE COALESCE(DELETED, 'N') <> 'Y'")).toString();
    // Gives the provider a rate that can be changed and copied. A fee without a rule would leave
    // the copy with nothing to do, and the test could not tell that from a refusal.
    Server.Exec(QStringLiteral("INSERT OR REPLACE INTO COMPENSATION (PROVIDER_ID, FEE_ID, BY_VISIT, RATE) VALUES (5101, ?, 'Y', "
                               "12.5)"),
                {fee});
    // Sums up the provider's rates as count and total, such as "1/12.5" for a single one. A copied
    // rule raises the count and an edited rate moves the total, so either write shows. TOTAL gives
    // 0.0 where SUM would give NULL for no rates.
    const auto rates = [this] {
        return Server.Scalar(QStringLiteral("SELECT COUNT(RATE) || '/' || TOTAL(RATE) FROM COMPENSATION WHERE PROVIDER_ID = 5101"))
            .toString();
    };
    // Changes the fee's rate to 99 and sends it. An exception from the server passes through to
    // the caller, where the expectations catch it.
    const auto saveRate = [this, &fee] {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(ProvidersServerTestLocal::Contact, QStringLiteral("COMPENSATION"),
                                                         {QStringLiteral("ProviderID"), QStringLiteral("CountryID")},
                                                         {5101, 2}));
        // The empty loop does the positioning: it stops on the row of the fee, which is then
        // edited.
        for (rows->First(); !rows->Eof() && rows->FieldByName(QStringLiteral("FEE_ID"))->AsString() != fee; rows->Next()) {
        }
        rows->Edit();
        rows->FieldByName(QStringLiteral("RATE"))->SetValue(QStringLiteral("99"));
        rows->Post();
        Client->ApplyChange(ProvidersServerTestLocal::Contact + QStringLiteral(".COMPENSATION"), rows.get());
    };
    // A fatal gtest failure inside a helper leaves only the helper, so this wrapper is needed to
    // end the test when signing in fails.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("payclerk"), QStringLiteral("payclerk-pw"), 1));
    const QString before = rates();
    EXPECT_THROW(Call(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CopyCompensation"), {5101, fee, 0}), std::exception);
    EXPECT_THROW(saveRate(), std::exception);
    // A refusal must also leave no trace: neither the copy nor the save may have written before it
    // threw.
    EXPECT_EQ(rates(), before);

    // Adds the second right to the same user, and nothing else changes, so the save that now
    // succeeds can be put down to it.
    Server.SetPrivilege(clerk, 1, 23010, 0x8000);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("payclerk"), QStringLiteral("payclerk-pw"), 1));
    EXPECT_NO_THROW(saveRate());
    EXPECT_NE(rates(), before);
}

// A provider type's daily activities are the practice's set-up: the client
// record's and the notes' rights do not reach them.
TEST_F(ProvidersServer, DailyActivitiesChangeOnlyWithTheirOwnRight)
{
    const int clerk = Server.AddUser(QStringLiteral("frontclerk"), QStringLiteral("frontclerk-pw"), QString(), 1);
    // Gives the user every bit these tests use on both rights, so the refusal below cannot come
    // from a bit left out here.
    Server.SetPrivilege(clerk, 1, 10011, 0x8000 | 1 | 2 | 4);
    Server.SetPrivilege(clerk, 1, 10080, 0x8000 | 1 | 2 | 4);
    // Picks the type from the activities themselves, so that it has at least one row to rename.
    const int type = Server.Scalar(QStringLiteral("SELECT MIN(PROVIDERTYPE_ID) FROM DAILY_ACTIVITIES")).toInt();
    // Lists the descriptions by ID with a bar between them, which puts the activity that rename
    // edits at the front.
    const auto stored = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(DESCRIPTION, '|') FROM (SELECT DESCRIPTION FROM "
                                            "DAILY_ACTIVITIES WHERE PROVIDERTYPE_ID = ? ORDER BY ID)"),
                             {type})
            .toString();
    };
    // Renames only the first activity the service lists and sends the change; exceptions reach the
    // caller.
    const auto rename = [&] {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"),
                                                         QStringLiteral("DAILY_ACTIVITIES"),
                                                         {QStringLiteral("ProviderTypeID")}, {type}));
        rows->First();
        rows->Edit();
        rows->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Renamed"));
        rows->Post();
        Client->ApplyChange(QStringLiteral("SERVICE_HOUSEKEEPING.DAILY_ACTIVITIES"), rows.get());
    };
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("frontclerk"),
                                            QStringLiteral("frontclerk-pw"), 1));
    const QString before = stored();
    EXPECT_ANY_THROW(rename());
    EXPECT_EQ(stored(), before);

    // Bit 2 is the edit right, which is enough for changing a description.
    Server.SetPrivilege(clerk, 1, 12201, 0x8000 | 2);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("frontclerk"),
                                            QStringLiteral("frontclerk-pw"), 1));
    EXPECT_NO_THROW(rename());
    // The trailing bar ties the new text to the whole first description and needs another activity
    // after it.
    EXPECT_TRUE(stored().startsWith(QStringLiteral("Renamed|")));
}


// Archiving an office or a treatment location takes the delete right of its
// own screens: a user who may delete clients (who also own contact rows)
// archives neither; one who may delete treatment locations archives those
// and no office.
TEST_F(ProvidersServer, LocationsAreArchivedOnlyWithTheirOwnScreensDeleteRight)
{
    // Lists the IDs of offices (LO) and treatment locations (TL) not yet archived, so one text
    // shows a change to either kind.
    const auto live = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM CONTACT WHERE CONTACT_TYPE IN "
                                            "('LO', 'TL') AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID)"))
            .toString();
    };
    const QString before = live();
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk"), QString(), 1);
    // Bit 4 is the delete right. The user gets it for clients only, so the refusal is about which
    // records it covers, not about a missing delete bit.
    Server.SetPrivilege(clerk, 1, 10010, 0x8000 | 4);
    Server.SetPrivilege(clerk, 1, 10011, 0x8000 | 4);
    SignIn(QStringLiteral("clerk"), QStringLiteral("clerk"));
    EXPECT_ANY_THROW(Client->CallFunc(Contact, QStringLiteral("DeleteLocation"), {"5131,5132"}));
    EXPECT_EQ(live(), before);

    Server.SetPrivilege(clerk, 1, 12301, 0x8000 | 4);
    SignIn(QStringLiteral("clerk"), QStringLiteral("clerk"));
    // The list mixes an office, 2, with a treatment location, 5132. The call must not fail as a
    // whole: it archives the one the user may delete and answers 1.
    EXPECT_EQ(Call(Contact, QStringLiteral("DeleteLocation"), {"2,5132"}), QStringLiteral("1"));
    // The count alone does not say which one was archived, so the rows are read as well.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM CONTACT WHERE ID IN (2, 5132) AND DELETED = 'Y'"))
                  .toString(),
              QStringLiteral("5132"));
}

// A provider type's activity is deleted and restored by marking it, under the
// delete right of the activities: that right alone marks and unmarks it, and
// neither it changes the text nor the edit right alone deletes, not even
// beside a change of the text.
TEST_F(ProvidersServer, ActivitiesAreMarkedDeletedAndRestoredUnderTheirDeleteRight)
{
    const int type = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROVIDER_TYPE")).toInt();
    // Gives every activity of the type, deleted ones included, as description and mark in order of
    // ID. A null mark reads as N.
    const auto rows = [&] {
        return Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(DESCRIPTION || ':' || COALESCE(DELETED, 'N')) FROM "
                                            "(SELECT * FROM DAILY_ACTIVITIES WHERE PROVIDERTYPE_ID = ? ORDER BY ID)"),
                             {type})
            .toString();
    };
    // Each row's change as the activities dialog sends it.
    const auto save = [&](const std::function<void(TDataSet &)> &AChange) {
        std::unique_ptr<TDataSet> set(Client->OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"),
                                                        QStringLiteral("DAILY_ACTIVITIES"),
                                                        {QStringLiteral("ProviderTypeID")}, {type}));
        // A failed assertion leaves only this lambda, and so without an exception. The callers
        // that expect a throw then fail as well.
        ASSERT_TRUE(set);
        // Applies the change to every row and sends them together, so a refusal has to leave all
        // the rows as they were.
        for (set->First(); !set->Eof(); set->Next()) {
            set->Edit();
            AChange(*set);
            set->Post();
        }
        Client->ApplyChange(QStringLiteral("SERVICE_HOUSEKEEPING.DAILY_ACTIVITIES"), set.get());
    };
    // Marks the live rows deleted and restores the deleted one.
    const auto toggle = [](TDataSet &ARow) {
        // Anything other than Y counts as live, an empty mark included.
        const bool live = ARow.FieldByName(QStringLiteral("DELETED"))->AsString() != QLatin1String("Y");
        ARow.FieldByName(QStringLiteral("DELETED"))->SetAsString(live ? QStringLiteral("Y") : QStringLiteral("N"));
        if (live) {
            // The time and the user go with the mark: they are set on deleting and emptied on
            // restoring, so a live row keeps no trace of a deletion.
            ARow.FieldByName(QStringLiteral("DELETE_STAMP"))->SetAsDateTime(QDateTime::currentDateTime());
            ARow.FieldByName(QStringLiteral("DELETED_BY"))->SetAsInteger(1);
        } else {
            ARow.FieldByName(QStringLiteral("DELETE_STAMP"))->Clear();
            ARow.FieldByName(QStringLiteral("DELETED_BY"))->Clear();
        }
    };
    const auto rename = [](TDataSet &ARow) {
        ARow.FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Renamed"));
    };
    const QString demo = QStringLiteral("Treatment sessions:N,Documentation and charting:N,Team meeting:N,Home visits:Y");
    // Fatal, because the texts expected after toggling are written out for exactly these four
    // rows.
    ASSERT_EQ(rows(), demo);
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk"), QString(), 1);
    // The same right is tried with one bit at a time: 2 for edit, then 4 for delete. Toggles tells
    // whether marking must succeed.
    const struct
    {
        const char *Case;
        int Right;
        bool Toggles;
    } cases[] = {{"edit alone", 0x8000 | 2, false}, {"delete alone", 0x8000 | 4, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Case);
        // Both cases set the same right for the same user, so the second mask must replace the
        // first. If the edit bit stayed, the refused rename in the second case would go through.
        Server.SetPrivilege(clerk, 1, 12201, c.Right);
        SignIn(QStringLiteral("clerk"), QStringLiteral("clerk"));
        const QString before = rows();
        if (!c.Toggles) {
            EXPECT_ANY_THROW(save(toggle));
            EXPECT_EQ(rows(), before);
            // Sends both changes in each row, so the edit right held for the text cannot carry the
            // delete mark through with it.
            EXPECT_ANY_THROW(save([&](TDataSet &ARow) {
                rename(ARow);
                toggle(ARow);
            })) << "a text change beside the marks still deletes";
            EXPECT_EQ(rows(), before);
            continue;
        }
        EXPECT_ANY_THROW(save(rename)) << "a text change stays an edit";
        EXPECT_EQ(rows(), before);
        // One save deletes the three live activities and restores Home visits, so it covers both
        // directions. The second save undoes it and must give the demo text again.
        EXPECT_NO_THROW(save(toggle));
        EXPECT_EQ(rows(), QStringLiteral("Treatment sessions:Y,Documentation and charting:Y,Team meeting:Y,Home visits:N"));
        EXPECT_NO_THROW(save(toggle));
        EXPECT_EQ(rows(), demo);
    }
}

// A provider deleted on the provider screen (its own row archived) leaves
// every pick list of providers, and comes back when restored.
TEST_F(ProvidersServer, ADeletedProviderLeavesEveryProviderPickList)
{
    const int clerk = Server.AddUser(QStringLiteral("provclerk"), QStringLiteral("provclerk-pw"), QString(), 1);
    Server.SetPrivilege(clerk, 1, 11151, 0x8000 | 2 | 4);
    SignIn(QStringLiteral("provclerk"), QStringLiteral("provclerk-pw"));
    // The services that offer providers to choose from, each with the arguments for its list.
    const struct
    {
        const char *Service, *Function;
        QVariantList Args;
    } lists[] = {{"SERVICE_LOOKUP", "Providers", {-1}},
                 {"SERVICE_LOOKUP", "Contact", {"PR"}},
                 {"SERVICE_REPORT", "Providers", {}}};
    // Splits the answer into lines and counts those ending in "=5101". The equals sign and the end
    // anchor keep out longer IDs such as 15101 or 51012. Exactly one line must match, so an entry
    // listed twice fails the checks that expect it.
    const auto listed = [&](const char *AService, const char *AFunc, const QVariantList &AArgs) {
        return Call(QLatin1String(AService), QLatin1String(AFunc), AArgs)
                   .split(QRegularExpression(QStringLiteral("\r?\n")))
                   .filter(QRegularExpression(QStringLiteral("=5101$")))
                   .size() == 1;
    };
    // Shows that each list holds the provider beforehand; without this, its absence after
    // archiving would prove nothing.
    for (const auto &l : lists)
        EXPECT_TRUE(listed(l.Service, l.Function, l.Args)) << l.Function;
    // The answer is not used: a refusal would throw and fail the test, and the lists below show
    // whether the archiving took effect.
    Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ArchiveRecord"),
                     {QStringLiteral("TBL_PROVIDER"), 5101});
    for (const auto &l : lists)
        EXPECT_FALSE(listed(l.Service, l.Function, l.Args)) << l.Function;
    // Restored whole: its contact row went with it and comes back with it.
    Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("RestoreRecord"),
                     {QStringLiteral("TBL_PROVIDER"), 5101});
    for (const auto &l : lists)
        EXPECT_TRUE(listed(l.Service, l.Function, l.Args)) << l.Function;
}

} // namespace ProvidersServerTestLocal
