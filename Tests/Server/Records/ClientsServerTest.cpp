// The clients area of the development server: the listing by revision over
// contact, client and incident rows, the guardian by its own ID, and the
// guardian that stays while it holds a policy; the providers offered by the
// lookup; the cards a client has not kept and the portal password's right.
#include "KalmoraAppTransportClient.h"
#include "DemoServerTest.h"
#include "Core/KalmoraServer.h"
#include "Catalogue/KalmoraServices.h"
#include "Variants.h"
#include "TransportSignIn.h"

#include <QDate>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests act on the server as a client program would, by opening rows, editing them and sending
// them back or by calling a function, and then read the stored values straight from the database.
// SaveClient and Listing cover the two exchanges that several tests share. Tests about rights sign
// the same Client in again as another user, so everything after that point runs under that user's
// rights.
class ClientsServer : public TDemoServerTest
{
protected:
    // Saves values into the client's record as its screen does.
    void SaveClient(int AClientID, const QList<QPair<QString, QVariant>> &AValues)
    {
        const QString contact = QStringLiteral("SERVICE_CONTACT");
        std::unique_ptr<TDataSet> rows(
            Client->OpenQuery(contact, QStringLiteral("CLIENT_DETAIL"), {QStringLiteral("ClientID")}, {AClientID}));
        // Edit needs a current row. The exception also stops the save at once, where a gtest check
        // would merely record a failure and carry on.
        if (!rows || rows->IsEmpty())
            throw std::runtime_error("no row");
        // Edit, SetValue and Post change the local copy of the row. The server learns of it
        // through ApplyChange, which names its target as service and function joined by a dot,
        // SERVICE_CONTACT.CLIENT_DETAIL.
        rows->Edit();
        for (const auto &v : AValues)
            rows->FieldByName(v.first)->SetValue(v.second);
        rows->Post();
        Client->ApplyChange(contact + QStringLiteral(".CLIENT_DETAIL"), rows.get());
    }

    // The listing's rows by ID, each as "DISPLAY_NAME|DELETED|HOME_PHONE"; the revision in ARev.
    QMap<int, QString> Listing(int AOption, int ALocation, int &ARev)
    {
        // This form of OpenQuery returns the new revision and hands the rows out through the
        // pointer, so both results of one call are at hand.
        TSOAClientQuery *rows = nullptr;
        const QVariant rev = Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("ClientListingByRev"),
                                               {AOption, ALocation, ARev}, rows);
        // Takes ownership before the first return, so the rows are freed on each way out.
        std::unique_ptr<TDataSet> keep(rows);
        // A QMap keeps its keys sorted, so callers can compare keys() with an ascending list
        // whatever order the rows came in.
        QMap<int, QString> out;
        EXPECT_TRUE(rows);
        if (!rows)
            return out;
        EXPECT_EQ(rows->FieldCount(), 26);
        for (rows->First(); !rows->Eof(); rows->Next())
            out.insert(rows->FieldByName(QStringLiteral("ID"))->AsInteger(),
                       rows->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString() + QLatin1Char('|')
                           + rows->FieldByName(QStringLiteral("DELETED"))->AsString() + QLatin1Char('|')
                           + rows->FieldByName(QStringLiteral("HOME_PHONE"))->AsString());
        // ARev is both input and output: the next call with the same variable asks for what
        // changed since this one. When no rows came back it keeps its old value.
        ARev = VarToInt(rev);
        return out;
    }
};

} // namespace

TEST_F(ClientsServer, ListingByRevisionSendsOnlyWhatChanged)
{
    // Starting at -1 asks for the full listing, as a client does that has nothing yet.
    int rev = -1;
    QMap<int, QString> rows = Listing(1, 1, rev);
    EXPECT_TRUE(rows.contains(101));
    EXPECT_FALSE(rows.contains(105)) << "discharged";
    EXPECT_FALSE(rows.contains(108)) << "the other office";
    EXPECT_GT(rev, 0);
    // Kept to show two things: the revision stands still while nothing changes, and it moves on
    // after the updates below.
    const int first = rev;

    // Nothing changed: nothing comes.
    EXPECT_TRUE(Listing(1, 1, rev).isEmpty());
    EXPECT_EQ(rev, first);

    // A phone, a birth date and an incident: each stamps its client.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET HOME_PHONE = '2175559999' WHERE ID = 102"));
    Server.Exec(QStringLiteral("UPDATE CLIENT SET BIRTH_DATE = '1979-09-24' WHERE ID = 103"));
    // The listing shows clients, not incidents. Incident 306 belongs to client 107, and a change
    // to it has to bring that client's row.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DESCRIPTION = 'Knee pain' WHERE ID = 306"));
    rows = Listing(1, 1, rev);
    // Exactly the three touched clients: 102 by its contact, 103 by its client row and 107 by its
    // incident. One more key would mean that unchanged rows are sent again.
    EXPECT_EQ(rows.keys(), (QList<int>{102, 103, 107}));
    EXPECT_EQ(rows.value(102), QStringLiteral("Baker, Susan|N|2175559999"));
    EXPECT_GT(rev, first);

    // An archived client leaves the listing as a deleted row; a renamed one keeps its place.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET DELETED = 'Y' WHERE ID = 104"));
    // Only the first name is written, yet the listing must show the new display name, so that has
    // to follow from the name's parts.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET FIRST_NAME = 'Sue' WHERE ID = 102"));
    rows = Listing(1, 1, rev);
    // section(1, 1) cuts the second part, DELETED, out of "name|deleted|phone"; section(0, 0)
    // below cuts out the name.
    EXPECT_EQ(rows.value(104).section(QLatin1Char('|'), 1, 1), QStringLiteral("Y"));
    EXPECT_EQ(rows.value(102).section(QLatin1Char('|'), 0, 0), QStringLiteral("Baker, Sue"));

    // All offices, every option: the other office's clients too.
    int all = -1;
    rows = Listing(0, -1, all);
    EXPECT_TRUE(rows.contains(108));
    EXPECT_TRUE(rows.contains(105));
    // Client 104 came as a deleted row to a caller who already had him. A listing from scratch has
    // nothing to take back and leaves him out.
    EXPECT_FALSE(rows.contains(104));
}

// Clients send their short date format in the program's own words
// ("m/d/yyyy"); the month must not come out as the letter or as minutes.
TEST_F(ClientsServer, IncidentListsDateTheirIncidentsInTheClientsFormat)
{
    // The 20th cannot be taken for a month, and the single-digit month shows whether a zero is put
    // in front, so a wrong reading of the format stands out.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET CONTACT_DATE = '2026-05-20' WHERE ID = 303"));
    // The first two formats differ only in the case of the m and must give the same date. The
    // empty one falls back to month/day/year.
    const struct
    {
        const char *Format;
        const char *Date;
    } cases[] = {{"m/d/yyyy", "5/20/2026"}, {"M/d/yyyy", "5/20/2026"}, {"dd.MM.yyyy", "20.05.2026"}, {"", "5/20/2026"}};
    for (const auto &c : cases) {
        const QString lines = VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ClientIncidents"),
                                                        {103, -1, -1, QString::fromLatin1(c.Format)}));
        // One blank between the date and the description, as the record rewrites the line.
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.Date) + QLatin1Char(' '))) << c.Format << ": "
                                                                                    << lines.toStdString();
        // Two blanks in a row would mean that the line is put together differently from the way
        // the record writes it.
        EXPECT_FALSE(lines.contains(QStringLiteral("  "))) << lines.toStdString();
    }
}

TEST_F(ClientsServer, GuardianByItsIDAndKeptWhileItHoldsAPolicy)
{
    // Asks by the guardian's own ID, 151; the row leads back to client 104. The client's record
    // below has to name the same guardian, so the link is checked from both ends.
    std::unique_ptr<TDataSet> guardian(Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CLIENT_GUARDIAN"),
                                                         {QStringLiteral("GuardianID")}, {151}));
    ASSERT_TRUE(guardian);
    ASSERT_EQ(guardian->RecordCount(), 1);
    EXPECT_EQ(guardian->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger(), 104);
    std::unique_ptr<TDataSet> detail(Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CLIENT_DETAIL"),
                                                       {QStringLiteral("ClientID")}, {104}));
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("CLIENT_GUARDIANID"))->AsInteger(), 151);
    EXPECT_EQ(detail->FieldByName(QStringLiteral("FAMILYDOCTOR"))->AsString(), QStringLiteral("Lindqvist, Erik"));
    // The parameter is called ClientID. A name the query does not know must raise an error and not
    // be passed over, which could return rows for no particular client.
    EXPECT_THROW(Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CLIENT_DETAIL"),
                                   {QStringLiteral("PatientID")}, {104}),
                 std::exception);

    // Makes the guardian the policyholder on an incident, which is the tie that has to prevent the
    // deletion.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICYHOLDER_CONTACTID) "
                               "VALUES (304, 1, 151)"));
    // A deletion that is held back is reported as 0 and not as an exception; 1 below means it was
    // done.
    EXPECT_EQ(VarToInt(Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("DeleteClientGuardian"), {151})), 0);
    Server.Exec(QStringLiteral("DELETE FROM INCIDENT_POLICYCLAIM"));
    EXPECT_EQ(VarToInt(Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("DeleteClientGuardian"), {151})), 1);
    // Reads the client again, since the earlier data set is a copy from before the deletion. His
    // reference to the guardian must be gone as well and read as 0.
    detail.reset(Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CLIENT_DETAIL"),
                                   {QStringLiteral("ClientID")}, {104}));
    EXPECT_EQ(detail->FieldByName(QStringLiteral("CLIENT_GUARDIANID"))->AsInteger(), 0);
}

TEST_F(ClientsServer, ProvidersAreThePracticesProviderContactsUntilAProviderTableHasRows)
{
    // The answer is one text with a line "name=ID" for each provider. The -1 stands for no
    // particular user, so the list is not narrowed down.
    const auto providers = [this] {
        return VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Providers"), {-1}));
    };
    // The providers area's demo providers come along; these two are the clients area's.
    EXPECT_TRUE(providers().contains(QStringLiteral("Adams, Claire=221\nBrooks, Martin=222")));
    // Marks the contact as deleted without removing it; that has to be enough to take the provider
    // off the list.
    Server.Exec(QStringLiteral("UPDATE CONTACT SET DELETED = 'Y' WHERE ID = 222"));
    EXPECT_TRUE(providers().contains(QStringLiteral("Adams, Claire=221")));
    // Looks for the ID with its equals sign, so the check does not depend on how the name is
    // written.
    EXPECT_FALSE(providers().contains(QStringLiteral("=222")));
}

TEST_F(ClientsServer, AUserWhoSeesOnlyHisOwnRecordsGetsHisOwnProvider)
{
    // The users' numbers are looked up by name instead of being assumed. A failed lookup would
    // give 0, which the ASSERT below catches for the user the test is mainly about.
    const int cadams = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'")).toInt();
    const int admin = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    ASSERT_GT(cadams, 0);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'S', PROVIDER_ID = 221 WHERE ID = ?"), {cadams});
    // The administrator gets the same provider as the first user but another view type. His list
    // must stay complete, which shows that the view type decides and not the provider entered.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'A', PROVIDER_ID = 221 WHERE ID = ?"), {admin});
    const auto providers = [this](int AUser) {
        return VarToStr(Client->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Providers"), {AUser}));
    };
    // Compares the whole text, so a second provider on a further line would fail the test.
    EXPECT_EQ(providers(cadams), QStringLiteral("Adams, Claire=221"));
    EXPECT_EQ(providers(admin), providers(-1)) << "a user who sees all records sees every provider";
    EXPECT_TRUE(providers(-1).contains(QStringLiteral("Brooks, Martin=222")));
}

// The billing rules, the claims and the stored cards are pages of their own
// rights: a user who may edit the client record but not the page changes
// nothing of it, whatever call he makes.
TEST_F(ClientsServer, TheRecordsMoneyPagesChangeOnlyWithTheirOwnEditRight)
{
    const int office = 1;
    const int clerk = Server.AddUser(QStringLiteral("recclerk"), QStringLiteral("recclerk-pw"), QString(), office);
    // The clerk gets wide rights on the client record, 10011, and none of the rights listed in the
    // table below. A refusal is then down to the page and not to the record.
    Server.SetPrivilege(clerk, office, 10011, 0x8000 | 1 | 2 | 4);
    const QString contact = QStringLiteral("SERVICE_CONTACT");
    // One entry for each page: how its rows are opened, the field to change and its new value, the
    // right that guards it, and a query that reads the stored value past the client.
    const struct
    {
        const char *Function;
        QStringList Params;
        QVariantList Args;
        const char *Field;
        QVariant Value;
        int Right;
        const char *Stored;
    } pages[] = {
        {"INCIDENT_BILLINGRULE", {QStringLiteral("IncidentID")}, {301}, "PERCENTAGE", QStringLiteral("50"), 10033,
         "SELECT PERCENTAGE FROM INCIDENT_BILLINGRULE WHERE ID = 501"},
        {"INCIDENT_POLICYCLAIM", {QStringLiteral("IncidentID"), QStringLiteral("PayorID")}, {301, 251}, "POLICY_NUMBER",
         QStringLiteral("FORGED-1"), 10031, "SELECT POLICY_NUMBER FROM INCIDENT_POLICYCLAIM WHERE INCIDENT_ID = 301"},
        {"CLIENT_DETAIL", {QStringLiteral("ClientID")}, {101}, "CARD1_ACCOUNTNO", QStringLiteral("5500000000000004"), 10027,
         "SELECT CARD1_ACCOUNTNO FROM CLIENT WHERE ID = 101"},
    };
    // The parameter is auto because the struct of the table has no name. It opens the rows,
    // changes one field of the current row and sends them back, so the server has to judge by the
    // field that changed.
    const auto save = [&](const auto &APage, const QVariant &AValue) {
        std::unique_ptr<TDataSet> rows(
            Client->OpenQuery(contact, QLatin1String(APage.Function), APage.Params, APage.Args));
        if (!rows || rows->IsEmpty())
            throw std::runtime_error("no row");
        rows->Edit();
        rows->FieldByName(QLatin1String(APage.Field))->SetValue(AValue);
        rows->Post();
        Client->ApplyChange(contact + QLatin1Char('.') + QLatin1String(APage.Function), rows.get());
    };
    // A fatal failure inside the helper leaves just the helper. The macro passes it on, so the
    // test does not go on as the user who was signed in before.
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("recclerk"), QStringLiteral("recclerk-pw"), office));
    for (const auto &page : pages) {
        // The error alone would not show that nothing was written; comparing with the value from
        // before does.
        const QString before = Server.Scalar(QLatin1String(page.Stored)).toString();
        EXPECT_THROW(save(page, page.Value), std::exception) << page.Function;
        EXPECT_EQ(Server.Scalar(QLatin1String(page.Stored)).toString(), before) << page.Function;
    }
    // Archiving a rule is a change of the page too.
    EXPECT_THROW(Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ArchiveRecord"),
                                  {QStringLiteral("TBL_INCIDENTBILLINGRULE"), 501}),
                 std::exception);
    // COALESCE reads an empty mark as N, so a rule that never had the mark set counts as not
    // deleted.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM INCIDENT_BILLINGRULE WHERE ID = 501")),
              QStringLiteral("N"));
    // Copying the claim's numbers into the invoices needs the copy's own right.
    EXPECT_THROW(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CopyPolicyClaimToInvoices"), {301, 251}),
                 std::exception);
    // A new client comes with its cards' "Primary?" boxes unticked: that is no
    // payment information.
    std::unique_ptr<TDataSet> fresh(Client->OpenQuery(contact, QStringLiteral("CLIENT_DETAIL"), {QStringLiteral("ClientID")}, {-1}));
    ASSERT_TRUE(fresh);
    // The query for client -1 supplies the columns and Append the row, so the client is created
    // through the same call that saves changes.
    fresh->Append();
    fresh->FieldByName(QStringLiteral("ID"))->SetValue(195);
    fresh->FieldByName(QStringLiteral("LOCATION_ID"))->SetValue(office);
    // These two fields belong to the cards, which the clerk may not edit. An N on a new record
    // must not count as a change to them, or he could not add any client.
    fresh->FieldByName(QStringLiteral("CARD1_IS_PRIMARY"))->SetValue(QStringLiteral("N"));
    fresh->FieldByName(QStringLiteral("CARD2_IS_PRIMARY"))->SetValue(QStringLiteral("N"));
    fresh->Post();
    EXPECT_NO_THROW(Client->ApplyChange(contact + QStringLiteral(".CLIENT_DETAIL"), fresh.get()));
    fresh.reset();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLIENT WHERE ID = 195")).toInt(), 1);
    // The record's other fields still save.
    std::unique_ptr<TDataSet> detail(Client->OpenQuery(contact, QStringLiteral("CLIENT_DETAIL"), {QStringLiteral("ClientID")}, {101}));
    ASSERT_TRUE(detail);
    detail->Edit();
    detail->FieldByName(QStringLiteral("OCCUPATION"))->SetValue(QStringLiteral("Carpenter"));
    detail->Post();
    EXPECT_NO_THROW(Client->ApplyChange(contact + QStringLiteral(".CLIENT_DETAIL"), detail.get()));
    // CLIENT_DETAIL also carries the cards. The refusal above therefore has to depend on the
    // fields changed and not on the function called.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT OCCUPATION FROM CLIENT WHERE ID = 101")), QStringLiteral("Carpenter"));
    detail.reset();

    // Adds to the clerk's rights the one named by each table entry. The sign-in follows, so the
    // new session starts with them.
    for (const auto &page : pages)
        Server.SetPrivilege(clerk, office, page.Right, 0x8000 | 2);
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("recclerk"), QStringLiteral("recclerk-pw"), office));
    for (const auto &page : pages) {
        // The same saves that were refused before now go through, which ties the refusals to the
        // missing rights and not to a mistake in the values.
        EXPECT_NO_THROW(save(page, page.Value)) << page.Function;
        EXPECT_EQ(Server.Scalar(QLatin1String(page.Stored)).toString(), page.Value.toString()) << page.Function;
    }
}

// A biller whose rights hold at the first office only opens a client of
// that office whose incident is served at the second: the incident's billing
// rules and claims are the second office's, and she changes neither; the
// biller of both offices does.
TEST_F(ClientsServer, TheRecordsMoneyPagesChangeOnlyWithTheRightAtTheIncidentsOffice)
{
    // Takes the office with the highest number as the second one. The ASSERT makes sure it is not
    // office 1, since otherwise the test would move nothing.
    const int other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM LOCATIONS")).toInt();
    ASSERT_NE(other, 1);
    // Client 101 stays where he is and only his incident moves. The office of the client and the
    // office of the incident now differ, which is the case the server has to tell apart.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = ? WHERE ID = 301"), {other});
    const QString contact = QStringLiteral("SERVICE_CONTACT");
    // As in the test before, but without the right, since these users bring their rights from the
    // demo data. The stored cards are left out because they are kept on the client and not on an
    // incident.
    const struct
    {
        const char *Function;
        QStringList Params;
        QVariantList Args;
        const char *Field;
        const char *Stored;
    } pages[] = {
        {"INCIDENT_BILLINGRULE", {QStringLiteral("IncidentID")}, {301}, "PERCENTAGE",
         "SELECT PERCENTAGE FROM INCIDENT_BILLINGRULE WHERE ID = 501"},
        {"INCIDENT_POLICYCLAIM", {QStringLiteral("IncidentID"), QStringLiteral("PayorID")}, {301, 251}, "POLICY_NUMBER",
         "SELECT POLICY_NUMBER FROM INCIDENT_POLICYCLAIM WHERE INCIDENT_ID = 301"},
    };
    const auto save = [&](const auto &APage, const QVariant &AValue) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(contact, QLatin1String(APage.Function), APage.Params, APage.Args));
        if (!rows || rows->IsEmpty())
            throw std::runtime_error("no row");
        rows->Edit();
        rows->FieldByName(QLatin1String(APage.Field))->SetValue(AValue);
        rows->Post();
        Client->ApplyChange(contact + QLatin1Char('.') + QLatin1String(APage.Function), rows.get());
    };
    // The demo's biller of the main office, and the biller of both.
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("lchen"), QStringLiteral("Lena#2026"), 1));
    for (const auto &page : pages) {
        const QString before = Server.Scalar(QLatin1String(page.Stored)).toString();
        // The value 40 serves as a percentage and as a policy number alike; what matters is that
        // it can be found again in the stored field.
        EXPECT_THROW(save(page, QStringLiteral("40")), std::exception) << page.Function;
        EXPECT_EQ(Server.Scalar(QLatin1String(page.Stored)).toString(), before) << page.Function;
    }
    // Archiving goes through another service than the save, so it needs its own check against the
    // incident's office.
    EXPECT_THROW(Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ArchiveRecord"),
                                  {QStringLiteral("TBL_INCIDENTBILLINGRULE"), 501}),
                 std::exception);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM INCIDENT_BILLINGRULE WHERE ID = 501")),
              QStringLiteral("N"));
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("jpatel"), QStringLiteral("Jay#2026"), 1));
    for (const auto &page : pages) {
        EXPECT_NO_THROW(save(page, QStringLiteral("40"))) << page.Function;
        // The second biller makes the same change to the same incident and it is stored, so the
        // incident's move did not block the pages for everybody.
        EXPECT_EQ(Server.Scalar(QLatin1String(page.Stored)).toString(), QStringLiteral("40")) << page.Function;
    }
}

// A client who asked that his cards not be kept keeps none: the mark empties
// both cards and every card typed for him later; only the payment page's
// edit right sets it, as it does the cards.
TEST_F(ClientsServer, AClientWhoseCardsAreNotKeptKeepsNone)
{
    const int office = 1;
    const int clerk = Server.AddUser(QStringLiteral("cardclerk"), QStringLiteral("cardclerk-pw"), QString(), office);
    // Rights on the client record without the payment page's own right, 10027, which the test
    // grants later.
    Server.SetPrivilege(clerk, office, 10011, 0x8000 | 1 | 2 | 4);
    const auto save = [&](const QList<QPair<QString, QVariant>> &AValues) { SaveClient(101, AValues); };
    // Joins 16 columns, 8 for each card, into one text with bars between them, so a single
    // comparison covers both cards. COALESCE is needed because in SQL a NULL in a || chain makes
    // the whole result NULL.
    const auto cards = [&] {
        QStringList parts;
        for (const char *card : {"CARD1_", "CARD2_"})
            for (const char *column : {"TYPEID", "ACCOUNTNO", "SECURITYCODE", "NAME", "MONTH", "YEAR",
                                       "BILLINGADDRESS", "IS_PRIMARY"})
                parts << QStringLiteral("COALESCE(%1%2, '')").arg(QLatin1String(card), QLatin1String(column));
        return Server.Scalar(QStringLiteral("SELECT %1 FROM CLIENT WHERE ID = 101").arg(parts.join(QStringLiteral(" || '|' || "))))
            .toString();
    };
    const QString onFile = cards();
    // There must be a card on file at the start, or emptying the cards would prove nothing.
    ASSERT_TRUE(onFile.contains(QLatin1String("4111111111111111")));
    // Both cards emptied: 15 bars separate the 16 values, and the eighth value of each card,
    // IS_PRIMARY, is N and not empty.
    const QString none = QStringLiteral("|||||||N||||||||N");

    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("cardclerk"), QStringLiteral("cardclerk-pw"), office));
    // Setting the mark would wipe the cards, so it counts as a change to them and is refused
    // without the page's right.
    EXPECT_THROW(save({{QStringLiteral("NOT_RETAIN_CREDITCARD_INFO"), QStringLiteral("Y")}}), std::exception);
    EXPECT_EQ(cards(), onFile);
    // Compared with Y and not with N, because a mark that was never set may also be empty.
    EXPECT_NE(Server.Scalar(QStringLiteral("SELECT NOT_RETAIN_CREDITCARD_INFO FROM CLIENT WHERE ID = 101")).toString(),
              QStringLiteral("Y"));

    Server.SetPrivilege(clerk, office, 10027, 0x8000 | 2);
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("cardclerk"), QStringLiteral("cardclerk-pw"), office));
    EXPECT_NO_THROW(save({{QStringLiteral("NOT_RETAIN_CREDITCARD_INFO"), QStringLiteral("Y")}}));
    // The save sent nothing but the mark. Clearing the card columns is the server's work.
    EXPECT_EQ(cards(), none);
    // A card typed while the mark stands is not kept either.
    EXPECT_NO_THROW(save({{QStringLiteral("CARD2_ACCOUNTNO"), QStringLiteral("5500000000000004")},
                          {QStringLiteral("CARD2_NAME"), QStringLiteral("Paul Anderson")},
                          {QStringLiteral("CARD2_IS_PRIMARY"), QStringLiteral("Y")}}));
    // The save is accepted, but number, name and primary box are dropped again. Refusing it would
    // be a different behaviour, which the EXPECT_NO_THROW above rules out.
    EXPECT_EQ(cards(), none);
    // The mark taken off, a card is kept again.
    EXPECT_NO_THROW(save({{QStringLiteral("NOT_RETAIN_CREDITCARD_INFO"), QStringLiteral("N")},
                          {QStringLiteral("CARD1_ACCOUNTNO"), QStringLiteral("5500000000000004")}}));
    // The mark was taken off in the same save that brought the card, so the server has to go by
    // the mark as it will be after the save and not by the stored one.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CARD1_ACCOUNTNO FROM CLIENT WHERE ID = 101")).toString(),
              QStringLiteral("5500000000000004"));
}

// The portal password is changed only with the right that shows it, whatever
// call makes the change; the rest of the record still saves without it.
TEST_F(ClientsServer, TheClientsPortalPasswordChangesOnlyWithItsOwnRight)
{
    const int office = 1;
    // Sets a known user name and password, so the checks below can compare both in one text and
    // see which of the two has changed.
    Server.Exec(QStringLiteral("UPDATE CLIENT SET WEB_USERNAME = 'paul.a', WEB_PASSWORD = 'Portal#1' WHERE ID = 101"));
    const auto stored = [&] {
        return Server.Scalar(QStringLiteral("SELECT WEB_USERNAME || '|' || WEB_PASSWORD FROM CLIENT WHERE ID = 101"))
            .toString();
    };
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("maria"), QStringLiteral("Maria#2026"), office));
    EXPECT_THROW(SaveClient(101, {{QStringLiteral("WEB_PASSWORD"), QStringLiteral("Forged#2")}}), std::exception);
    // Emptying the password is a change as well and needs the same right as a new one.
    EXPECT_THROW(SaveClient(101, {{QStringLiteral("WEB_PASSWORD"), QVariant()}}), std::exception);
    EXPECT_EQ(stored(), QStringLiteral("paul.a|Portal#1"));
    // The user name beside it is not covered by the right. It changes here and the password stays
    // as it was.
    EXPECT_NO_THROW(SaveClient(101, {{QStringLiteral("WEB_USERNAME"), QStringLiteral("paul.anderson")}}));
    EXPECT_EQ(stored(), QStringLiteral("paul.anderson|Portal#1"));

    const int keeper = Server.AddUser(QStringLiteral("portalkeeper"), QStringLiteral("portalkeeper-pw"), QString(), office);
    // The keeper may edit the record through 10011 and also gets 23190, the right the password
    // depends on. The first alone would be the position of the user who was refused above.
    Server.SetPrivilege(keeper, office, 10011, 0x8000 | 2);
    Server.SetPrivilege(keeper, office, 23190, 0x8000);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("portalkeeper"),
                                            QStringLiteral("portalkeeper-pw"), office));
    EXPECT_NO_THROW(SaveClient(101, {{QStringLiteral("WEB_PASSWORD"), QStringLiteral("Renewed#3")}}));
    EXPECT_EQ(stored(), QStringLiteral("paul.anderson|Renewed#3"));
}

// A client with business still open stays, whichever call archives him.
TEST_F(ClientsServer, ArchivingAClientRecordKeepsAClientWithAppointmentsToCome)
{
    // Two clients who differ in one point: 191 gets an appointment and 190 does not. Contact and
    // client share their number, which lets the test archive a client by either table.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME) VALUES "
                               "(190, 'PT', 'Quill', 'Ada', 'Quill, Ada'), (191, 'PT', 'Quill', 'Ben', 'Quill, Ben')"));
    Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (190, 1), (191, 1)"));
    // The date is counted from today, so the appointment lies ahead on whatever day the test runs.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, CLIENT_ID, APPOINTMENT_DATE, "
                               "START_TIME, DURATION) VALUES (1, 1, 191, ?, 600, 30)"),
                {QDate::currentDate().addDays(3).toString(Qt::ISODate)});
    const auto archive = [this](const char *ATag, int AID) {
        return Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ArchiveRecord"),
                                {QLatin1String(ATag), AID});
    };
    // The table's name is put into the text with arg() because SQL parameters can stand for values
    // but not for names. The ID is passed as a parameter.
    const auto deleted = [this](const char *ATable, int AID) {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM %1 WHERE ID = ?").arg(QLatin1String(ATable)),
                             {AID})
            .toString();
    };
    // Archiving the contact would take the client away just as well, so both tags must be refused.
    // Both tables are looked at each time, in case one was marked before the call failed.
    for (const char *tag : {"TBL_CLIENT", "TBL_CONTACT"}) {
        EXPECT_THROW(archive(tag, 191), std::exception) << tag;
        EXPECT_EQ(deleted("CLIENT", 191), QStringLiteral("N"));
        EXPECT_EQ(deleted("CONTACT", 191), QStringLiteral("N"));
    }
    // The counterpart without an appointment can be archived, so it is the appointment that holds
    // 191 back.
    EXPECT_NO_THROW(archive("TBL_CLIENT", 190));
    EXPECT_EQ(deleted("CLIENT", 190), QStringLiteral("Y"));
    // This call takes its IDs as text and reports a client it keeps with 0, where ArchiveRecord
    // raises an exception.
    EXPECT_EQ(VarToInt(Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("ArchivePartyRecord"), {QStringLiteral("191")})),
              0);
}

// Deleting a goal or test row of a sheet marks it: a save that marks or
// unmarks one needs the sheets' delete right, other edits their edit right;
// a closed sheet takes no change.
TEST_F(ClientsServer, MarkingAGoalDeletedNeedsTheSheetsDeleteRight)
{
    const int office = 1;
    const int clinician = Server.AddUser(QStringLiteral("goalie"), QStringLiteral("goalie-pw1!"), QString(), office);
    // The first grant leaves out the 4 that is added further down; that difference alone separates
    // the refused deletion from the accepted one.
    Server.SetPrivilege(clinician, office, 10700, 0x8000 | 1 | 2);
    const int header = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT_GOAL_HEADER")).toInt();
    ASSERT_GT(header, 0);
    const QString documentation = QStringLiteral("SERVICE_DOCUMENTATION");
    // Changes one field in the first goal of the sheet. Marking a goal deleted takes the same path
    // as editing its text, so the server has to look at the field to know which right is needed.
    const auto save = [&](const char *AField, const QVariant &AValue) {
        std::unique_ptr<TDataSet> goals(Client->OpenQuery(documentation, QStringLiteral("INCIDENT_GOALS"),
                                                          {QStringLiteral("IncidentGoalHeaderID"), QStringLiteral("UserID")},
                                                          {header, clinician}));
        if (!goals || goals->IsEmpty())
            throw std::runtime_error("no goal rows");
        goals->First();
        goals->Edit();
        goals->FieldByName(QLatin1String(AField))->SetValue(AValue);
        goals->Post();
        Client->ApplyChange(documentation + QStringLiteral(".INCIDENT_GOALS"), goals.get());
    };
    // Reads mark and text of the sheet's first goal by ORDINAL, then ID. This must be the row that
    // save changes; otherwise the comparisons would look at another goal.
    const QString first = QStringLiteral("SELECT COALESCE(DELETED, 'N') || '|' || DESCRIPTION FROM INCIDENT_GOAL WHERE "
                                         "INCIDENTGOALHEADER_ID = %1 ORDER BY ORDINAL, ID LIMIT 1")
                              .arg(header);
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("goalie"), QStringLiteral("goalie-pw1!"), office));
    const QString before = Server.Scalar(first).toString();
    EXPECT_THROW(save("DELETED", QStringLiteral("Y")), std::exception);
    EXPECT_EQ(Server.Scalar(first).toString(), before);
    // The same user on the same row may still change the text, so the refusal above concerned the
    // mark and not the sheet.
    EXPECT_NO_THROW(save("DESCRIPTION", QStringLiteral("Walk 500 m")));
    EXPECT_EQ(Server.Scalar(first).toString(), QStringLiteral("N|Walk 500 m"));

    Server.SetPrivilege(clinician, office, 10700, 0x8000 | 1 | 2 | 4);
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("goalie"), QStringLiteral("goalie-pw1!"), office));
    EXPECT_NO_THROW(save("DELETED", QStringLiteral("Y")));
    // The goal is marked and keeps its text, so the row is still there to be read.
    EXPECT_EQ(Server.Scalar(first).toString(), QStringLiteral("Y|Walk 500 m"));

    // A sheet dated after its incident's discharge is closed for everyone.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET DISCHARGE_DATE = (SELECT DATE(SERVICE_DATE, '-1 day') FROM "
                               "INCIDENT_GOAL_HEADER WHERE ID = ?) WHERE ID = (SELECT INCIDENT_ID FROM "
                               "INCIDENT_GOAL_HEADER WHERE ID = ?)"),
                {header, header});
    // The discharge now lies one day before the sheet's date. The user still holds the rights that
    // let him edit and delete a moment ago, so the refusal comes from the dates.
    EXPECT_THROW(save("DESCRIPTION", QStringLiteral("Run 5 km")), std::exception);
    EXPECT_EQ(Server.Scalar(first).toString(), QStringLiteral("Y|Walk 500 m"));
}

// A new goal sheet offers the goals still open on the last one; a clinician
// who brings the therapeutic interventions forward finds each goal's last
// ones written in, anyone else starts them empty.
TEST_F(ClientsServer, ANewGoalSheetBringsForwardTheInterventionsOnlyForAUserWhoAsks)
{
    // The newest sheet of the incident is the one a new sheet takes its goals from. Its number is
    // also used below to recognise the new sheet.
    const int last = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT_GOAL_HEADER WHERE INCIDENT_ID = 301")).toInt();
    ASSERT_GT(last, 0);
    // Gives the goals of the last sheet one known text, so it is easy to tell whether it was
    // brought forward.
    Server.Exec(QStringLiteral("UPDATE INCIDENT_GOAL SET COMMENTS = 'Bridging, ten times' WHERE INCIDENTGOALHEADER_ID = ?"),
                {last});
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1));
    const int user = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'")).toInt();
    // Makes sure the user has a settings row without touching one that exists. The UPDATE in the
    // loop would otherwise find nothing to change and the Y pass would fail.
    Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {user});
    const QString documentation = QStringLiteral("SERVICE_DOCUMENTATION");
    // Opening the header for an incident and a date hands back a sheet for that day, with tomorrow
    // chosen here. The check on its number shows that it is a new one and not the last sheet
    // again.
    std::unique_ptr<TDataSet> header(Client->OpenQuery(
        documentation, QStringLiteral("INCIDENT_GOAL_HEADER"),
        {QStringLiteral("IncidentID"), QStringLiteral("ServiceDate"), QStringLiteral("IEPExpiryDate"),
         QStringLiteral("TriannualDueDate")},
        {301, QDate::currentDate().addDays(1), QVariant(), QVariant()}));
    ASSERT_TRUE(header && !header->IsEmpty());
    const int sheet = header->FieldByName(QStringLiteral("ID"))->AsInteger();
    ASSERT_GT(sheet, last);
    // The setting is switched between two queries for the same sheet, so the server has to read it
    // anew for each query.
    for (const char *setting : {"N", "Y"}) {
        Server.Exec(QStringLiteral("UPDATE USER_SETTINGS SET BRINGFORWARD_GOAL_COMMENTS = ? WHERE USERID = ?"),
                    {QLatin1String(setting), user});
        std::unique_ptr<TDataSet> goals(Client->OpenQuery(documentation, QStringLiteral("INCIDENTGOALS_CREATENEW"),
                                                          {QStringLiteral("IncidentGoalHeaderID"), QStringLiteral("UserID")},
                                                          {sheet, user}));
        // Without this check a sheet with no goals would pass, since the loop below would compare
        // nothing.
        ASSERT_TRUE(goals && !goals->IsEmpty()) << setting;
        for (goals->First(); !goals->Eof(); goals->Next())
            EXPECT_EQ(goals->FieldByName(QStringLiteral("COMMENTS"))->AsString(),
                      *setting == 'Y' ? QStringLiteral("Bridging, ten times") : QString())
                << setting;
    }
}

// "All offices" in the client list means all of the user's offices: a user
// who may list the clients of the main office only sees none of the north
// office's, by listing or by search.
TEST_F(ClientsServer, TheListAndItsSearchesShowOnlyTheOfficesTheUserMayList)
{
    const int clerk = Server.AddUser(QStringLiteral("mainonly"), QStringLiteral("mainonly-pw1!"), QString(), 1);
    // The right to list clients, 10010, is given at office 1 only. Client 108 belongs to the other
    // office.
    Server.SetPrivilege(clerk, 1, 10010, 0x8000);
    // Searching by the client's real last name makes sure that the search could find him if the
    // rights allowed it.
    const QString name = Server.Scalar(QStringLiteral("SELECT LAST_NAME FROM CONTACT WHERE ID = 108")).toString();
    // The answer is a text with one ID on each line. Skipping empty parts turns an empty answer
    // into an empty list, and contains() on the list compares whole entries, so 108 does not match
    // 1080.
    const auto found = [this](const QString &AName, int ALocation) {
        return VarToStr(Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("SearchClient"),
                                         {1, AName, 0, ALocation}))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    int rev = -1;
    // First the administrator finds the client by listing and by search. Without this, his absence
    // further down could just as well mean that he is not there at all.
    ASSERT_TRUE(Listing(0, -1, rev).contains(108)) << "the administrator lists every office";
    EXPECT_TRUE(found(name, -1).contains(QStringLiteral("108")));
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("mainonly"), QStringLiteral("mainonly-pw1!"), 1));
    // Back to -1 for a full listing. With the administrator's revision the clerk would get only
    // later changes, and 108 would be missing for the wrong reason.
    rev = -1;
    const QMap<int, QString> all = Listing(0, -1, rev);
    EXPECT_TRUE(all.contains(101));
    EXPECT_FALSE(all.contains(108));
    rev = -1;
    // Naming the other office outright must give no more than asking for all offices does.
    EXPECT_TRUE(Listing(0, 2, rev).isEmpty());
    EXPECT_FALSE(found(name, -1).contains(QStringLiteral("108")));
    EXPECT_TRUE(found(name, 2).isEmpty());
}

// The ICD-9 to ICD-10 conversion writes the incident's diagnoses only for a
// user who holds the conversion's right, as its screens ask.
TEST_F(ClientsServer, ConvertingDiagnosesNeedsTheConversionsRight)
{
    const int clerk = Server.AddUser(QStringLiteral("coder"), QStringLiteral("coder-pw1!"), QString(), 1);
    // The clerk may edit the client record, but that right does not cover the conversion, although
    // it writes to one of the client's incidents.
    Server.SetPrivilege(clerk, 1, 10011, 0x8000 | 1 | 2);
    // Takes an ICD-10 code that exists in the table, so the call cannot fail for want of a valid
    // code.
    const int icd10 = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM DIAGNOSIS WHERE CODE_TYPE = '10'")).toInt();
    ASSERT_GT(icd10, 0);
    const QString count = QStringLiteral("SELECT COUNT(*) FROM INCIDENT_DIAGNOSIS WHERE INCIDENT_ID = 301");
    const int before = Server.Scalar(count).toInt();
    const auto convert = [&] {
        return Client->CallFunc(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("ICD9TOICD10"), {-1, icd10, QVariant(), 301});
    };
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("coder"), QStringLiteral("coder-pw1!"), 1));
    EXPECT_THROW(convert(), std::exception);
    // The number of diagnoses must be unchanged after the refusal, so nothing was written before
    // the right was checked.
    EXPECT_EQ(Server.Scalar(count).toInt(), before);
    Server.SetPrivilege(clerk, 1, 22900, 0x8000);
    ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("coder"), QStringLiteral("coder-pw1!"), 1));
    EXPECT_NO_THROW(convert());
    // The identical call now adds exactly one diagnosis, which ties the earlier refusal to right
    // 22900.
    EXPECT_EQ(Server.Scalar(count).toInt(), before + 1);
}

// A doctor or other contact made from a client screen joins its own list
// (and so the listings and referral reports) with the license and category
// picked; a crafted call naming a contact of another kind changes nothing.
TEST_F(ClientsServer, AContactMadeFromAClientScreenJoinsItsOwnList)
{
    const int office = 1;
    const int clerk = Server.AddUser(QStringLiteral("intake"), QStringLiteral("intake-pw1!"), QString(), office);
    Server.SetPrivilege(clerk, office, 10041, 0x8000 | 1);
    Server.SetPrivilege(clerk, office, 10051, 0x8000 | 1);
    const int category = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT_CATEGORY")).toInt();
    ASSERT_GT(category, 0);
    // The two contacts exist without a row in DOCTOR or OTHER, so the rows found later can only
    // come from the calls.
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME) VALUES (88101, 'DR', 'Wu', "
                               "'Lin'), (88102, 'XX', 'Lakeview', 'School')"));
    ASSERT_NO_FATAL_FAILURE(
        SignInTransport(Client, Server.Port(), QStringLiteral("intake"), QStringLiteral("intake-pw1!"), office));
    const QString contact = QStringLiteral("SERVICE_CONTACT");
    // Success is reported by returning the contact's own ID.
    EXPECT_EQ(VarToInt(Client->CallFunc(contact, QStringLiteral("AddDoctorContact"), {88101, QStringLiteral("L-1"), category})),
              88101);
    EXPECT_EQ(VarToInt(Client->CallFunc(contact, QStringLiteral("AddOtherContact"), {88102, -1})), 88102);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LICENSE || '|' || CATEGORY_ID FROM DOCTOR WHERE ID = 88101")).toString(),
              QStringLiteral("L-1|%1").arg(category));
    // The category -1 sent above means that none was picked and must be stored as NULL, not as the
    // number -1.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM OTHER WHERE ID = 88102 AND CATEGORY_ID IS NULL")).toInt(), 1);
    // Goes through the query behind each list as a client would, since a row in the table alone
    // does not prove that the contact is listed.
    for (const auto &[func, id] : {std::pair{"DOCTOR", 88101}, std::pair{"OTHER", 88102}}) {
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(contact, QLatin1String(func), {QStringLiteral("ZoneID")}, {0}));
        ASSERT_TRUE(rows);
        bool listed = false;
        for (rows->First(); !rows->Eof(); rows->Next())
            listed = listed || rows->FieldByName(QStringLiteral("ID"))->AsInteger() == id;
        EXPECT_TRUE(listed) << func;
    }

    // A client is no doctor: the call is refused and nothing is written.
    const int client = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PT'")).toInt();
    // Remembers licence and category of the client's contact. COALESCE keeps an empty value from
    // turning the joined text into NULL, which would hide a change to the other one.
    const QString before = Server.Scalar(QStringLiteral("SELECT COALESCE(LICENSE, '') || '|' || COALESCE(CONTACTCATEGORY_ID, '') "
                                                        "FROM CONTACT WHERE ID = ?"),
                                         {client})
                               .toString();
    // The ID exists and the category is valid, so what is wrong with the call is the kind of
    // contact.
    EXPECT_ANY_THROW(Client->CallFunc(contact, QStringLiteral("AddDoctorContact"), {client, QStringLiteral("X"), category}));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COALESCE(LICENSE, '') || '|' || COALESCE(CONTACTCATEGORY_ID, '') FROM "
                                           "CONTACT WHERE ID = ?"),
                            {client})
                  .toString(),
              before);
    // The contact is unchanged, and no doctor row may have been added for the client either.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCTOR WHERE ID = ?"), {client}).toInt(), 0);
}
