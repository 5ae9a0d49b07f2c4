// A client's contact log against the development server with its demo data,
// as a new user would try it: "Schedule" opens the appointment book on
// today's date, and "Produce invoice" invoices the client's open services.
#include "Practice/KalmoraContactLogListModule.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "Core/KalmoraServer.h"

#include "ClientEndToEnd.h"

#include <QDate>
#include <gtest/gtest.h>

namespace ContactLogEndToEndLocal {

// Opens the contact log of a demo client through the module manager and runs its actions by their
// caption, as a click would, then checks the screen that became active or the rows in the server's
// database. The invoice dialog is replaced through KalmoraBillingDialogs(), which is shared by the
// whole program, so TearDown puts the defaults back for the tests that follow.
class ContactLogEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
    void TearDown() override
    {
        // The replacement set by a test refers to a local variable of that test, so it must not
        // stay in place after it.
        KalmoraBillingDialogs() = TKalmoraBillingDialogs();
        TClientEndToEnd::TearDown();
    }
    TKalmoraContactLogListModuleForm *OpenLog(int AContactID)
    {
        Manager->ShowModule(TKalmoraContactLogListModule::ModuleName(), {QStringLiteral("ContactID")}, {AContactID});
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraContactLogListModuleForm *>(module->Form()) : nullptr;
    }
    // A failed ASSERT leaves just this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    static void Run(TKalmoraContactLogListModuleForm *ALog, const char *ACaption)
    {
        TCustomAction *action = ALog->ContactActions.value(QString::fromLatin1(ACaption));
        ASSERT_TRUE(action);
        // An action works out whether it is visible and enabled when it is updated, so this comes
        // before the check.
        action->Update();
        ASSERT_TRUE(action->isVisible() && action->isEnabled()) << ACaption;
        action->Execute();
    }
};

} // namespace ContactLogEndToEndLocal

using ContactLogEndToEnd = ContactLogEndToEndLocal::ContactLogEndToEnd;

TEST_F(ContactLogEndToEnd, ScheduleOpensTheClientsBookOnToday)
{
    TKalmoraContactLogListModuleForm *log = OpenLog(109);
    ASSERT_TRUE(log);
    ASSERT_NO_FATAL_FAILURE(Run(log, "Schedule"));
    auto *book = qobject_cast<TKalmoraScheduleModule *>(Manager->ActiveModule());
    ASSERT_TRUE(book);
    EXPECT_EQ(book->GetContexts(QStringLiteral("ClientID")).toInt(), 109);
    EXPECT_EQ(book->CurrentDate(), QDate::currentDate());
}

TEST_F(ContactLogEndToEnd, ProduceInvoiceInvoicesTheClientsOpenServices)
{
    const QString open = QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE CLIENT_ID = 109");
    const int before = Server.Scalar(open).toInt();
    int asked = 0;
    // Stands in for the dialog: it sets the invoice date, leaves the other values as they were
    // passed in, and returns true as if the user had accepted.
    KalmoraBillingDialogs().ProduceClientInvoice = [&asked](QObject *, int AClient, int &, int &, int &, int &, int &,
                                                            QDateTime &, QDateTime &, QDateTime &AInvoiceDate, QString &, int &) {
        ++asked;
        EXPECT_EQ(AClient, 109);
        AInvoiceDate = QDateTime(QDate::currentDate(), QTime(0, 0));
        return true;
    };
    TKalmoraContactLogListModuleForm *log = OpenLog(109);
    ASSERT_TRUE(log);
    ASSERT_NO_FATAL_FAILURE(Run(log, "Produce invoice"));
    EXPECT_EQ(asked, 1);
    // Compared with the count from before, so invoices already in the demo data do not matter.
    EXPECT_EQ(Server.Scalar(open).toInt(), before + 1);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = L.INVOICE_ID "
                                           "WHERE V.CLIENT_ID = 109"))
                  .toInt(),
              2);
}
