// The claim file's settings on the demo server: the practice's record of
// setting 8, made on first read and saved back, and the clearing houses of a
// setting, a new one stored with its defaults and a soft-deleted one no
// longer listed.
#include "DemoServerTest.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <memory>

namespace ClaimSettingsServerTestLocal {

// Each test opens a dataset through the client transport, edits it locally, sends the change back
// with ApplyChange and then checks the outcome, by SQL run on the server's database and in one
// test also by opening the dataset again. The service named here is used both to open a dataset
// and, with ".FUNCTION" appended, to save it, so both halves of the round trip address the same
// one.
const QString Lookup = QStringLiteral("SERVICE_LOOKUP");

class ClaimSettingsServer : public TDemoServerTest
{
protected:
    // Hands the caller a raw pointer to own; the tests put it straight into a unique_ptr.
    TDataSet *Open(const char *AFunc, int ASetting)
    {
        return Client->OpenQuery(ClaimSettingsServerTestLocal::Lookup, QString::fromLatin1(AFunc), {QStringLiteral("SettingID")}, {ASetting});
    }
};

} // namespace ClaimSettingsServerTestLocal

using ClaimSettingsServerTestLocal::ClaimSettingsServer;

TEST_F(ClaimSettingsServer, SettingEightIsMadeOnFirstReadAndSavedBack)
{
    std::unique_ptr<TDataSet> s(Open("INVOICE_SETTING", 8));
    ASSERT_TRUE(s);
    ASSERT_EQ(s->RecordCount(), 1);
    s->Edit();
    s->FieldByName(QStringLiteral("AUTO_ASSIGN_FILENAME"))->SetAsString(QStringLiteral("Y"));
    s->FieldByName(QStringLiteral("COMPANY_NAME"))->SetAsString(QStringLiteral("Riverside Billing"));
    s->Post();
    Client->ApplyChange(ClaimSettingsServerTestLocal::Lookup + QStringLiteral(".INVOICE_SETTING"), s.get());
    // Joining the two columns checks both at once: in SQL a null on either side makes the whole
    // result null, which would not match.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT AUTO_ASSIGN_FILENAME || COMPANY_NAME FROM INVOICE_SETTING WHERE ID = 8"))
                  .toString(),
              QStringLiteral("YRiverside Billing"));
    // The parameter is SettingID, so a call that names it "Setting" must fail instead of running
    // without it.
    EXPECT_THROW(Client->OpenQuery(ClaimSettingsServerTestLocal::Lookup, QStringLiteral("INVOICE_SETTING"), {QStringLiteral("Setting")}, {8}), std::exception);
}

TEST_F(ClaimSettingsServer, ClearingHousesOfASettingWithoutTheDeletedOnes)
{
    const int before = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CLEARING_HOUSE WHERE INVOICESETTING_ID = 8 AND "
                                                    "COALESCE(DELETED, 'N') <> 'Y'")).toInt();
    std::unique_ptr<TDataSet> c(Open("CLEARING_HOUSE", 8));
    ASSERT_TRUE(c);
    ASSERT_EQ(c->RecordCount(), before);
    // The edit below needs a row to mark as deleted.
    ASSERT_GT(before, 0);
    const int first = c->FieldByName(QStringLiteral("ID"))->AsInteger();
    c->Edit();
    c->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("Y"));
    c->FieldByName(QStringLiteral("DELETE_STAMP"))->SetAsDateTime(QDateTime::currentDateTime());
    c->FieldByName(QStringLiteral("DELETED_BY"))->SetAsInteger(1);
    c->Post();
    c->Append();
    // The ID is drawn from the server's sequence before saving, so the new row can be looked up by
    // it after the reload.
    const int id = Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                    {QStringLiteral("SEQ_CLEARINGHOUSE"), 1})
                       .toInt();
    c->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    c->FieldByName(QStringLiteral("INVOICESETTING_ID"))->SetAsInteger(8);
    c->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QStringLiteral("Lakeside Claims"));
    c->FieldByName(QStringLiteral("RUNNING_MODE"))->SetAsString(QStringLiteral("T"));
    c->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
    c->Post();
    Client->ApplyChange(ClaimSettingsServerTestLocal::Lookup + QStringLiteral(".CLEARING_HOUSE"), c.get());

    c.reset(Open("CLEARING_HOUSE", 8));
    ASSERT_TRUE(c);
    // One row went and one came, so the count stays the same whether or not the changes worked;
    // the two lookups below tell the difference.
    EXPECT_EQ(c->RecordCount(), before);
    EXPECT_FALSE(c->Locate(QStringLiteral("ID"), first));
    ASSERT_TRUE(c->Locate(QStringLiteral("ID"), id));
    EXPECT_EQ(c->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), QStringLiteral("Lakeside Claims"));
    // The deleted row is still in the table, marked 'Y' by user 1, which joins to "Y1".
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED || DELETED_BY FROM CLEARING_HOUSE WHERE ID = ?"), {first}).toString(),
              QStringLiteral("Y1"));
    c.reset(Open("CLEARING_HOUSE", 7));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->RecordCount(), 0);
}
