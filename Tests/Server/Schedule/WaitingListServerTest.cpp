// The waiting list on the development server: the list per office or for
// all the user's offices, the order change and its right, the name search,
// and the report's matching of preferred days and times to the weekday set
// and the time of day.
#include "../ServerFixture.h"

#include "Catalogue/KalmoraServices.h"

#include <QDate>

namespace WaitingListServerTestLocal {

// Sets up two offices, Office and North, where the admin holds rights at both and the clerk only
// at Office, so a test can tell one office's list from all of them. Entry and Prefer write rows
// straight into the database, while List and Report read them back through the signed-in client C
// and flatten each result to a single string, so one comparison checks both the rows and their
// order.
class WaitingListServer : public ServerTest
{
protected:
    // The client that List, Report and the tests' calls go through. SetUp signs it in as the
    // admin; a test that needs another user's view replaces it.
    std::unique_ptr<TKalmoraAppTransportClient> C;
    int North = 0;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        // Starts the server and fills in Office, Admin and Clerk, so the lines that use them must
        // come after it.
        ServerTest::SetUp();
        North = Server.AddLocation(QStringLiteral("North"), QStringLiteral("N"));
        for (int office : {Office, North}) {
            Server.SetPrivilege(Admin, office, 10090, 0x8000);
            Server.SetPrivilege(Admin, office, 10091, 0x8000 | 2);
            Server.SetPrivilege(Admin, office, 31070, 0x8000);
        }
        // The clerk gets 10090 at Office but not 10091, and the order change test expects the
        // clerk's call to throw.
        Server.SetPrivilege(Clerk, Office, 10090, 0x8000);
        C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    }
    // Creates a new client for each entry and returns the entry's ID. MAX(ID) finds the row just
    // written because nothing else inserts between the two statements. Without AExpiry the expiry
    // date is stored as NULL.
    int Entry(const QString &ALast, int AOffice, int AOrdinal, const QVariant &AExpiry = QVariant())
    {
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME, DISPLAY_NAME) VALUES "
                                   "('PT', 'X', ?, ?)"),
                    {ALast, ALast + QStringLiteral(", X")});
        const int client = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (CLIENT_ID, SERVICELOCATION_ID, ORDINAL, EXPIRY_DATE, "
                                   "DURATION, SCHEDULED) VALUES (?, ?, ?, ?, 30, 'N')"),
                    {client, AOffice, AOrdinal, AExpiry});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM WAITING_LIST")).toInt();
    }
    // Adds a preferred time to an entry. Times are minutes from midnight, so 540 is 9:00, and a
    // null start and end mean any time. Days run up to 7 for Sunday, with 3 for Wednesday; -1
    // matches whichever day the report asks for.
    void Prefer(int AEntry, const QVariant &ADay, const QVariant &AStart, const QVariant &AEnd)
    {
        Server.Exec(QStringLiteral("INSERT INTO WAITINGLIST_SCHEDULE (WAITINGLIST_ID, DAY_OF_WEEK, START_TIME, END_TIME, "
                                   "PREFERRED_TYPE) VALUES (?, ?, ?, ?, 'I')"),
                    {AEntry, ADay, AStart, AEnd});
    }
    // "client name" of each row, joined by "|".
    std::string List(const QVariant &ALocation, const char *AActive = "Y")
    {
        // UserID is the admin's even when C is signed in as the clerk; the provider type test
        // depends on that mismatch.
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("WAITING_LIST"),
            {QStringLiteral("ActiveList"), QStringLiteral("LocationID"), QStringLiteral("UserID")},
            {QString::fromLatin1(AActive), ALocation, Admin}));
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("CLIENT_NAME")->AsString();
        return out.join(QLatin1Char('|')).toStdString();
    }
    // "client@day/start" of each report row, joined by "|".
    std::string Report(int ADays, int ATime, int ARange = -1)
    {
        // ADays is a bit set starting with Sunday as 1, so Wednesday is 8 and 127 is the whole
        // week. ATime is in minutes from midnight, or -1 for no time filter. ARange 1 leaves out
        // expired entries, 2 gives only those, and -1 gives both.
        std::unique_ptr<TSOAClientQuery> q(C->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("WaitingList"),
            {QStringLiteral("DayOfWeeks"), QStringLiteral("ExcludeDischargedPatients"), QStringLiteral("ClientRange"),
             QStringLiteral("WaitingListTypeID"), QStringLiteral("TimeOfDay"), QStringLiteral("ProviderID"),
             QStringLiteral("LocationID"), QStringLiteral("ActionID"), QStringLiteral("UserID")},
            {ADays, QStringLiteral("N"), ARange, -1, ATime, -1, -1, 31070, Admin}));
        QStringList out;
        for (q->First(); !q->Eof(); q->Next())
            out << q->FieldByName("CLIENT_NAME")->AsString().section(QLatin1Char(','), 0, 0) + QLatin1Char('@') +
                       q->FieldByName("DAY_OF_WEEK")->AsString() + QLatin1Char('/') +
                       q->FieldByName("START_TIME")->AsString();
        return out.join(QLatin1Char('|')).toStdString();
    }
};

} // namespace WaitingListServerTestLocal

using namespace WaitingListServerTestLocal;

TEST_F(WaitingListServer, ListsOneOfficeOrEveryOfficeOfTheUserInWaitingOrder)
{
    // Brown goes in before Adams with the higher ordinal, so the expected order can't come from
    // insertion order.
    Entry(QStringLiteral("Brown"), Office, 2);
    Entry(QStringLiteral("Adams"), Office, 1);
    Entry(QStringLiteral("North"), North, 1);
    const int booked = Entry(QStringLiteral("Booked"), Office, 3);
    Server.Exec(QStringLiteral("UPDATE WAITING_LIST SET SCHEDULED = 'Y' WHERE ID = ?"), {booked});
    EXPECT_EQ(List(Office), "Adams, X|Brown, X");
    EXPECT_EQ(List(Office, "N"), "Adams, X|Brown, X|Booked, X");
    // Location 0 merges the offices by ordinal: Adams and North both have 1 and come before Brown
    // with 2.
    EXPECT_EQ(List(0), "Adams, X|North, X|Brown, X");
    // a parameter that filters nothing is refused
    EXPECT_THROW(C->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("WAITING_LIST"),
                              {QStringLiteral("ActiveList"), QStringLiteral("Office")}, {QStringLiteral("Y"), Office}),
                 Exception);
}

TEST_F(WaitingListServer, OrderChangeSwapsPositionsWithinAnOfficeAndNeedsTheEditRight)
{
    const int a = Entry(QStringLiteral("Adams"), Office, 1);
    const int b = Entry(QStringLiteral("Brown"), Office, 2);
    const int n = Entry(QStringLiteral("North"), North, 3);
    EXPECT_EQ(C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeWaitingListOrder"), {a, b}).toInt(), 1);
    EXPECT_EQ(List(Office), "Brown, X|Adams, X");
    // Entries of different offices aren't swapped, and neither is an ID without an entry; both
    // answer 0 instead of throwing.
    EXPECT_EQ(C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeWaitingListOrder"), {a, n}).toInt(), 0);
    EXPECT_EQ(C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeWaitingListOrder"), {a, 999}).toInt(),
              0);
    auto clerk = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    EXPECT_THROW(clerk->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeWaitingListOrder"), {a, b}),
                 Exception);
    // A second swap of a and b would have put Adams first again, so the unchanged order shows that
    // the refused call did nothing.
    EXPECT_EQ(List(Office), "Brown, X|Adams, X");
}

TEST_F(WaitingListServer, NameSearchAnswersTheEntriesOfTheClientsFound)
{
    const int a = Entry(QStringLiteral("Adams"), Office, 1);
    const int b = Entry(QStringLiteral("Adler"), North, 2);
    Entry(QStringLiteral("Brown"), Office, 3);
    Entry(QStringLiteral("Ad%x"), Office, 4);
    // Returns the matching entry IDs, not client IDs, separated by CR LF.
    const auto search = [this](int ALocation, const QString &AText) {
        return C->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SearchWaitingListClient"),
                           {QStringLiteral("Y"), ALocation, AText})
            .toString()
            .toStdString();
    };
    // The case of the text doesn't matter. Adler also starts with "ad" but waits at North. The
    // fourth entry's ID is a + 3 because the IDs are consecutive in a fresh database.
    EXPECT_EQ(search(Office, QStringLiteral("ad")), QString::number(a).toStdString() + "\r\n" +
                                                         QString::number(a + 3).toStdString());
    EXPECT_EQ(search(0, QStringLiteral("adl")), QString::number(b).toStdString());
    // The percent sign is matched literally; as a wildcard it would find Adams too.
    EXPECT_EQ(search(Office, QStringLiteral("Ad%")), QString::number(a + 3).toStdString());
    EXPECT_EQ(search(Office, QStringLiteral("zed")), "");
}

TEST_F(WaitingListServer, ReportMatchesPreferredDaysAndTimesToTheChosenOnes)
{
    const int wed = Entry(QStringLiteral("Wed"), Office, 1);
    Prefer(wed, 3, 540, 720);   // Wednesday 9:00 to 12:00
    const int sun = Entry(QStringLiteral("Sun"), North, 2);
    Prefer(sun, 7, QVariant(), QVariant()); // Sunday, any time
    Entry(QStringLiteral("Any"), Office, 3); // no preferred time: any day, any time
    // Expired yesterday, which is what the two ARange checks below tell apart.
    const int old = Entry(QStringLiteral("Old"), Office, 4, QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    Prefer(old, -1, 480, 600);

    // Wednesday (8) and Sunday (1)
    EXPECT_EQ(Report(9, -1), "Wed@3/540|Sun@7/|Any@/|Old@-1/480");
    // 570 is 9:30, inside both 540 to 720 and 480 to 600; Sun drops out because only Wednesday is
    // asked for.
    EXPECT_EQ(Report(8, 570), "Wed@3/540|Any@/|Old@-1/480");
    // The end time is exclusive: at 720 the range 540 to 720 no longer matches.
    EXPECT_EQ(Report(8, 720), "Any@/");
    // Monday and Friday only
    EXPECT_EQ(Report(34, -1), "Any@/|Old@-1/480");
    // 500 is 8:20, before Wed's start at 540 but within Old's 480 to 600, so only the expiry keeps
    // Old out here.
    EXPECT_EQ(Report(127, 500, 1), "Sun@7/|Any@/");
    EXPECT_EQ(Report(127, 500, 2), "Old@-1/480");
    // With no day chosen, even the entry without a preferred time is left out.
    EXPECT_EQ(Report(0, -1), "");
}

TEST_F(WaitingListServer, AProviderWhoSeesOnlyHerOwnTypeListsEntriesForThatTypeAndForAnyone)
{
    // the clerk is provider 9801 (type 81); 9802 shares her type, 9803 has another
    Server.Exec(QStringLiteral("INSERT OR REPLACE INTO PROVIDER (ID, PROVIDERTYPE_ID, WAITINGLIST_OWN_PROVIDERTYPE) "
                               "VALUES (9801, 81, 'N'), (9802, 81, 'N'), (9803, 82, 'N')"));
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 9801 WHERE ID = ?"), {Clerk});
    const struct
    {
        const char *Name;
        int Provider;
    } entries[] = {{"Same", 9802}, {"Other", 9803}, {"Anyone", 0}};
    for (const auto &e : entries) {
        // The element's offset in the array gives ordinals 1, 2 and 3, which keep the list in
        // array order.
        const int id = Entry(QString::fromLatin1(e.Name), Office, 1 + int(&e - entries));
        // Provider 0 is stored as NULL, an entry open to anyone.
        Server.Exec(QStringLiteral("UPDATE WAITING_LIST SET PROVIDER_ID = NULLIF(?, 0) WHERE ID = ?"), {e.Provider, id});
    }
    C = SignedIn(QStringLiteral("clerk"), QStringLiteral("clerkpw"));
    EXPECT_EQ(List(Office), "Same, X|Other, X|Anyone, X");
    Server.Exec(QStringLiteral("UPDATE PROVIDER SET WAITINGLIST_OWN_PROVIDERTYPE = 'Y' WHERE ID = 9801"));
    // Takes effect without a new sign-in. Other is hidden because provider 9803 has type 82, not
    // the clerk's 81.
    EXPECT_EQ(List(Office), "Same, X|Anyone, X");
    // the setting is the signed-in provider's: another user's ID sent along changes nothing
    C = SignedIn(QStringLiteral("admin"), QStringLiteral("s3cret!"));
    EXPECT_EQ(List(Office), "Same, X|Other, X|Anyone, X");
}
