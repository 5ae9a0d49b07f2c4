// The payors area of the development server: the demo payors in their zones
// with adjusters and numbers at every office, a row per office for a payor
// without numbers yet, the name and criteria searches, and archiving that
// keeps payors with open billing and needs the payor screen's delete right.
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "TransportSignIn.h"
#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Variants.h"

#include <gtest/gtest.h>

#include <memory>

namespace PayorsServerTestLocal {

const QString Contact = QStringLiteral("SERVICE_CONTACT");

// Google Test builds a new fixture object for each test, so every case starts its own server on
// its own in-memory database, and rows or users added by one test can't be seen by another. A test
// signs in first, then checks answers through Client and reads or prepares tables directly through
// Server, which skips the rights of the signed-in user.
class PayorsServer : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    // Declared after Server because members are destroyed in reverse order, so the client goes
    // away while the server still exists. It is null until SignIn has run.
    std::unique_ptr<TKalmoraAppTransportClient> Client;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        // Port 0 leaves the choice of a free port to the system, which is why SignIn asks
        // Server.Port() for the actual one.
        Server.Start(QStringLiteral(":memory:"), 0, true);
    }
    // A fatal assertion in a helper only leaves that helper, so callers wrap this in
    // ASSERT_NO_FATAL_FAILURE to stop the test when sign-in fails. Calling it again signs in anew,
    // as the tests do after changing rights.
    void SignIn(const QString &AUser, const QString &APassword)
    {
        SignInTransport(Client, Server.Port(), AUser, APassword, 1);
    }
    // Collects the ID column in the order the server returned the rows, so comparing with a list
    // also checks the sorting. A null dataset gives an empty list, just like a query without rows.
    QStringList IDs(const QString &AFunc, const QStringList &AParams, const QVariantList &AArgs)
    {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Contact, AFunc, AParams, AArgs));
        QStringList out;
        for (ds ? ds->First() : void(); ds && !ds->Eof(); ds->Next())
            out << ds->FieldByName(QStringLiteral("ID"))->AsString();
        return out;
    }
};

} // namespace PayorsServerTestLocal


using PayorsServerTestLocal::PayorsServer;

TEST_F(PayorsServer, DemoPayorsHaveZonesAdjustersAndNumbersAtEveryOffice)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
    // MIN makes this a single row. If the zone were missing, the result would be NULL and turn
    // into 0, the value used below to ask for payors of all zones.
    const int zoneA = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM ZONE WHERE DESCRIPTION = 'Zone A'")).toInt();
    const QStringList inZone = IDs(QStringLiteral("PAYOR"), {QStringLiteral("ZoneID")}, {zoneA});
    EXPECT_EQ(inZone, (QStringList{"272", "271"}));
    EXPECT_GT(IDs(QStringLiteral("PAYOR"), {QStringLiteral("ZoneID")}, {0}).size(), inZone.size());
    EXPECT_EQ(IDs(QStringLiteral("PAYOR_ADJUSTER"), {QStringLiteral("PayorID")}, {271}), (QStringList{"282", "281"}));
    // Counted from the table instead of written as a number, so adding a demo office doesn't break
    // the checks below.
    const int offices = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt();
    std::unique_ptr<TDataSet> numbers(
        Client->OpenQuery(PayorsServerTestLocal::Contact, QStringLiteral("PAYOR_GROUPNUMBER"), {QStringLiteral("PayorID")}, {273}));
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->RecordCount(), offices);
    EXPECT_FALSE(numbers->FieldByName(QStringLiteral("LOCATION"))->AsString().isEmpty());

    // A payor without numbers gets an empty row per office to edit.
    std::unique_ptr<TDataSet> fresh(
        Client->OpenQuery(PayorsServerTestLocal::Contact, QStringLiteral("PAYOR_GROUPNUMBER"), {QStringLiteral("PayorID")}, {251}));
    EXPECT_EQ(fresh->RecordCount(), offices);
    // Same function and same value as above, with only the parameter name changed: an unknown name
    // must be refused, not ignored.
    EXPECT_THROW(Client->OpenQuery(PayorsServerTestLocal::Contact, QStringLiteral("PAYOR_GROUPNUMBER"), {QStringLiteral("Payor")}, {251}),
                 std::exception);
}

TEST_F(PayorsServer, NameAndCriteriaSearches)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin")));
    // The search answers with the found IDs as text, and with an empty string when nothing
    // matches.
    const auto byName = [this](const QString &AText, int AZone) {
        return VarToStr(Client->CallFunc(PayorsServerTestLocal::Contact, QStringLiteral("SearchContactByName"), {AText, QStringLiteral("PA"), AZone}));
    };
    EXPECT_EQ(byName(QStringLiteral("LAKE"), 0), QStringLiteral("271"));
    // Payor 271 belongs to Zone A, so the text that found it a line earlier must find nothing once
    // limited to Zone B.
    EXPECT_EQ(byName(QStringLiteral("LAKE"),
                     Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM ZONE WHERE DESCRIPTION = 'Zone B'")).toInt()),
              QString());
    // If the text reached a LIKE pattern unescaped, a lone percent sign would match every name.
    EXPECT_EQ(byName(QStringLiteral("%"), 0), QString()) << "wildcards are plain text";

    const int government = Server.Scalar(QStringLiteral("SELECT ID FROM PAYOR_BILLINGKIND WHERE DESCRIPTION = 'Government'")).toInt();
    // Values are matched to these names by position, and -1 leaves a criterion out. So {-1,
    // government, -1, -1} filters by Kind alone, and {17, -1, -1, -1} by InvoiceStyleID alone.
    const QStringList params{QStringLiteral("InvoiceStyleID"), QStringLiteral("Kind"), QStringLiteral("Network"),
                             QStringLiteral("ClearingHouseID")};
    EXPECT_EQ(IDs(QStringLiteral("SearchPayorByInvoiceStyleKind"), params, {-1, government, -1, -1}), QStringList{"273"});
    // Checked with contains, so other payors with the same style may appear too.
    EXPECT_TRUE(IDs(QStringLiteral("SearchPayorByInvoiceStyleKind"), params, {17, -1, -1, -1}).contains(QStringLiteral("272")));
    EXPECT_THROW(Client->OpenQuery(PayorsServerTestLocal::Contact, QStringLiteral("SearchPayorByInvoiceStyleKind"), {QStringLiteral("Style")}, {17}),
                 std::exception);
}

TEST_F(PayorsServer, ArchivingPayorsNeedsTheirRightAndKeepsOpenBilling)
{
    const int office = 1;
    const int clerk = Server.AddUser(QStringLiteral("clerk"), QStringLiteral("clerk-pw"), QString(), office);
    // The mask has bit 2 but not bit 4, the delete bit, so this clerk can't archive yet.
    Server.SetPrivilege(clerk, office, 10021, 0x8000 | 2);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("clerk"), QStringLiteral("clerk-pw")));
    EXPECT_THROW(Client->CallFunc(PayorsServerTestLocal::Contact, QStringLiteral("ArchivePartyRecord"), {QStringLiteral("271")}), std::exception);
    // The exception alone doesn't prove that nothing was written, so the flag is read back from
    // the table.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM CONTACT WHERE ID = 271")).toString(), "N");

    // Now bit 4 is set and bit 2 is not, which shows that archiving depends on the delete bit
    // alone.
    Server.SetPrivilege(clerk, office, 10021, 0x8000 | 4);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("clerk"), QStringLiteral("clerk-pw")));
    // An open balance of 30 on 272 makes it the one payor of the three that must stay.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, PARTY_ID, BALANCE, DELETED) VALUES (9701, 272, '30', 'N')"));
    // A blocked payor doesn't fail the call: of three IDs, 272 is skipped and the result counts
    // the two archived.
    EXPECT_EQ(VarToInt(Client->CallFunc(PayorsServerTestLocal::Contact, QStringLiteral("ArchivePartyRecord"), {QStringLiteral("271,272,273")})), 2);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM (SELECT ID FROM CONTACT WHERE ID IN (271, 272, 273) "
                                           "AND DELETED = 'Y' ORDER BY ID)"))
                  .toString(),
              "271,273");
}

TEST_F(PayorsServer, ReadingNumbersWritesNothingForAUserWhoMayNotEditPayors)
{
    const int viewer = Server.AddUser(QStringLiteral("viewer"), QStringLiteral("viewer-pw"), QString(), 1);
    // None of the bits 1, 2 or 4 is granted here.
    Server.SetPrivilege(viewer, 1, 10021, 0x8000);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("viewer"), QStringLiteral("viewer-pw")));
    std::unique_ptr<TDataSet> numbers(Client->OpenQuery(PayorsServerTestLocal::Contact, QStringLiteral("PAYOR_GROUPNUMBER"),
                                                        {QStringLiteral("PayorID")}, {251}));
    ASSERT_TRUE(numbers);
    EXPECT_EQ(numbers->RecordCount(), Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt());
    // The rows counted above were made up for the answer only; the table must still hold none for
    // this payor.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PAYOR_GROUPNUMBER WHERE PAYOR_ID = 251")).toInt(), 0);
}

TEST_F(PayorsServer,
       APayorsInterestSettingsChangeOnlyWithTheInterestEditRight) {
  const int office = 1;
  const int clerk = Server.AddUser(
      QStringLiteral("clerk"), QStringLiteral("clerk-pw"), QString(), office);
  // The clerk may edit payors in full, but the separate interest right 11600 comes without its
  // edit bit, 2. A refusal below can therefore only come from the interest right.
  Server.SetPrivilege(clerk, office, 10021, 0x8000 | 1 | 2);
  Server.SetPrivilege(clerk, office, 11600, 0x8000);
  Server.Exec(QStringLiteral("UPDATE PAYOR SET INTEREST_RATE = '5', "
                             "INTEREST_DUEDAYS = 30 WHERE ID = 271"));
  // Joins the three settings into one text, such as "lake.example|5|30". COALESCE is needed for
  // WEBSITE because joining a NULL would make the whole text NULL; the other two were set just
  // above.
  const auto stored = [this] {
    return Server
        .Scalar(QStringLiteral("SELECT COALESCE(WEBSITE, '') || '|' || "
                               "INTEREST_RATE || '|' || INTEREST_DUEDAYS "
                               "FROM PAYOR WHERE ID = 271"))
        .toString();
  };
  // Makes the same round trip as an edit screen: fetch the row, change one field, post it locally,
  // then send the dataset back. The unchanged interest fields travel along with it.
  const auto save = [this](const char *AField, const QVariant &AValue) {
    std::unique_ptr<TDataSet> payor(Client->OpenQuery(
        PayorsServerTestLocal::Contact, QStringLiteral("PAYOR_DETAIL"),
        {QStringLiteral("PayorID")}, {271}));
    // Throwing makes the saves expected to succeed fail when the row is missing, instead of
    // passing with nothing sent.
    if (!payor || payor->IsEmpty())
      throw std::runtime_error("no payor row");
    payor->Edit();
    payor->FieldByName(QLatin1String(AField))->SetValue(AValue);
    payor->Post();
    Client->ApplyChange(PayorsServerTestLocal::Contact +
                            QStringLiteral(".PAYOR_DETAIL"),
                        payor.get());
  };
  ASSERT_NO_FATAL_FAILURE(
      SignIn(QStringLiteral("clerk"), QStringLiteral("clerk-pw")));
  const QString before = stored();
  // Without the edit bit of the interest right: the rate and the due days stay.
  EXPECT_THROW(save("INTEREST_RATE", QStringLiteral("9")), std::exception);
  EXPECT_THROW(save("INTEREST_DUEDAYS", 10), std::exception);
  EXPECT_EQ(stored(), before);
  // The payor's other settings still save, the interest ones sent back as they
  // were.
  EXPECT_NO_THROW(save("WEBSITE", QStringLiteral("lake.example")));
  EXPECT_EQ(stored(), QStringLiteral("lake.example|5|30"));

  // Adding bit 2 to the interest right is the only change, so the save refused earlier must now go
  // through and turn 30 into 10.
  Server.SetPrivilege(clerk, office, 11600, 0x8000 | 2);
  ASSERT_NO_FATAL_FAILURE(
      SignIn(QStringLiteral("clerk"), QStringLiteral("clerk-pw")));
  EXPECT_NO_THROW(save("INTEREST_DUEDAYS", 10));
  EXPECT_EQ(stored(), QStringLiteral("lake.example|5|10"));
}

// An office carries the same interest settings as a payor, under the same right.
TEST_F(PayorsServer, AnOfficesInterestSettingsChangeOnlyWithTheInterestEditRight)
{
    const int office = 1;
    const int clerk = Server.AddUser(QStringLiteral("officeclerk"), QStringLiteral("officeclerk-pw"), QString(), office);
    // Right 11141 plays the part for offices that 10021 plays for payors, while 11600 guards the
    // interest fields of both.
    Server.SetPrivilege(clerk, office, 11141, 0x8000 | 1 | 2);
    Server.SetPrivilege(clerk, office, 11600, 0x8000);
    Server.Exec(QStringLiteral("UPDATE LOCATION SET INTEREST_RATE = '5', INTEREST_DUEDAYS = 30 WHERE ID = ?"), {office});
    const auto stored = [&] {
        return Server
            .Scalar(QStringLiteral("SELECT COALESCE(ADMIN_CONTACT, '') || '|' || INTEREST_RATE || '|' || INTEREST_DUEDAYS "
                                   "FROM LOCATION WHERE ID = ?"),
                    {office})
            .toString();
    };
    // The same fetch, edit, post and send steps as for a payor, on the office's own detail row.
    const auto save = [&](const char *AField, const QVariant &AValue) {
        std::unique_ptr<TDataSet> row(Client->OpenQuery(PayorsServerTestLocal::Contact, QStringLiteral("LOCATION_DETAIL"),
                                                        {QStringLiteral("LocationID")}, {office}));
        if (!row || row->IsEmpty())
            throw std::runtime_error("no office row");
        row->Edit();
        row->FieldByName(QLatin1String(AField))->SetValue(AValue);
        row->Post();
        Client->ApplyChange(PayorsServerTestLocal::Contact + QStringLiteral(".LOCATION_DETAIL"), row.get());
    };
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("officeclerk"), QStringLiteral("officeclerk-pw")));
    const QString before = stored();
    EXPECT_THROW(save("INTEREST_RATE", QStringLiteral("9")), std::exception);
    EXPECT_THROW(save("INTEREST_DUEDAYS", 10), std::exception);
    // Compares all three settings at once, so a refused save that still wrote part of the row
    // would show here.
    EXPECT_EQ(stored(), before);
    EXPECT_NO_THROW(save("ADMIN_CONTACT", QStringLiteral("Mia")));
    // Only the first part differs from the starting values, which shows that sending back an
    // unchanged rate and due days isn't taken for an interest edit.
    EXPECT_EQ(stored(), QStringLiteral("Mia|5|30"));

    Server.SetPrivilege(clerk, office, 11600, 0x8000 | 2);
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("officeclerk"), QStringLiteral("officeclerk-pw")));
    EXPECT_NO_THROW(save("INTEREST_DUEDAYS", 10));
    EXPECT_EQ(stored(), QStringLiteral("Mia|5|10"));
}
