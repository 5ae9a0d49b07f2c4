// The printed CMS-1500 forms (the legacy and the 2014 edition) from the demo
// server's claim rows through the stored templates: box 19 shows the
// payor's prefix and the last doctor visit in the payor's format, and the
// payor's block at the top is left out for a payor that wants none.
#include "Core/KalmoraServer.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "ReportEngine.h"
#include "ReportPages.h"
#include "TransportSignIn.h"
#include "Variants.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace ClaimFormTemplateEndToEndTestLocal {

// Prints an invoice's claim form the way a client would, from rows fetched over the transport and
// a stored template, and hands back the first page's text lines. Each test gets its own in-memory
// server and a signed-in client. FormTexts queues the invoice, queries rows for that queue and
// runs them through the report engine, so payor or incident changes must be stored before it is
// called.
class ClaimFormTemplate : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraAppTransportClient> Client;

    void SetUp() override
    {
        // Port 0 lets the system choose a free port, so the sign-in has to ask Server.Port() for
        // the real one after the start.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignInTransport(Client, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    void TearDown() override
    {
        // The tear-down also runs after a failed set-up, when Client may still be null. It stops
        // before the server it is connected to.
        if (Client)
            Client->Stop();
        Server.Stop();
    }

    // Every text the first form of invoice 3000 prints, one entry a line.
    QStringList FormTexts(const QString &ATemplate)
    {
        // Every call makes a new queue, whose ID ties the invoice rows below to this run.
        const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), ATemplate,
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("UsingInvoiceStyleID")},
                                                         {queue, ATemplate == QLatin1String("HCFARedForm2") ? 19 : 7}));
        std::unique_ptr<TDataSet> listing(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("HCFAeBill"),
                                                            {QStringLiteral("InvoiceQueueID")}, {-1}));
        std::unique_ptr<TDataSet> title(Client->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ReportTitleInfo"),
                                                          {QStringLiteral("LocationID"), QStringLiteral("UseForcedBillingLocation")},
                                                          {-1, QStringLiteral("N")}));
        // The markers can't pass for a form: each case of the test expects a box 19 line or the
        // payor's name, and a marker has neither.
        if (!rows || !listing || !title)
            return {QStringLiteral("<no rows>")};
        QFile file(QStringLiteral(":/kalmora/templates/%1.xml").arg(ATemplate));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no template>")};
        // Declared after the data sets, the report is destroyed before them; it is given plain
        // pointers while the unique_ptrs keep ownership.
        TKReport report;
        report.AddDataSet(QStringLiteral("Invoice"), rows.get());
        report.AddDataSet(QStringLiteral("HCFAeBill"), listing.get());
        report.AddDataSet(QStringLiteral("LocationInfoData"), title.get());
        report.LoadFromXml(file.readAll(), ATemplate);
        report.PrepareReport();
        QStringList texts;
        // An empty list reports a form without pages, and the return keeps Pages[0] from being
        // read.
        if (report.PreparedPages().Count() == 0)
            return texts;
        for (const auto &o : report.PreparedPages().Pages[0].Objects)
            for (const auto &l : o.Lines) {
                QString line;
                // Runs are joined without a blank, as they are pieces of one printed line;
                // trimming then cuts the prefix's trailing blank when no date follows.
                for (const auto &r : l.Runs)
                    line += r.Text;
                texts << line.trimmed();
            }
        return texts;
    }
};

} // namespace ClaimFormTemplateEndToEndTestLocal

using ClaimFormTemplateEndToEndTestLocal::ClaimFormTemplate;

TEST_F(ClaimFormTemplate, BoxNineteenAndThePayorBlockFollowThePayor)
{
    const int payor = Server.Scalar(QStringLiteral("SELECT PARTY_ID FROM INVOICE WHERE INVOICE_NO = 3000")).toInt();
    const QString name = Server.Scalar(QStringLiteral("SELECT COMPANY_NAME FROM CONTACT WHERE ID = ?"), {payor}).toString();
    // Every text starts with an empty string, so an empty name would make the search below succeed
    // on anything.
    ASSERT_FALSE(name.isEmpty());
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET LAST_DOCTOR_VISIT = '2026-01-07' WHERE ID = (SELECT INCIDENT_ID FROM INVOICE "
                               "WHERE INVOICE_NO = 3000)"));
    const auto named = [&name](const QStringList &ATexts) {
        for (const QString &t : ATexts)
            if (t.startsWith(name))
                return true;
        return false;
    };
    // Box19 is the full line expected; empty means no line at all. "NA" leaves the prefix without
    // a date, while ShowVisit "N" drops the prefix too.
    const struct {
        const char *ShowVisit, *Format, *LeaveOutPayor;
        QString Box19;
    } cases[] = {
        {"Y", "mmddyyyy", "N", QStringLiteral("Last seen 01072026")},
        {"Y", "yyyy/mm/dd", "Y", QStringLiteral("Last seen 2026/01/07")},
        {"Y", "NA", "N", QStringLiteral("Last seen")},
        {"N", "mmddyyyy", "N", QString()},
    };
    for (const char *form : {"HCFARedForm", "HCFARedForm2"})
        for (const auto &c : cases) {
            // All the payor's settings are written on each pass, so no case inherits a value from
            // the one before.
            Server.Exec(QStringLiteral("UPDATE PAYOR SET SHOW_LASTVISIT_DATE = ?, PREFIX_TEXT = 'Last seen ', DATEFORMAT_IN_BOX19 = "
                                       "?, HCFA_NOT_SHOW_PAYORINFO = ? WHERE ID = ?"),
                        {QLatin1String(c.ShowVisit), QLatin1String(c.Format), QLatin1String(c.LeaveOutPayor), payor});
            const QStringList texts = FormTexts(QLatin1String(form));
            ASSERT_FALSE(texts.isEmpty()) << form;
            const QStringList box19 = texts.filter(QRegularExpression(QStringLiteral("^Last seen")));
            // Comparing whole lists also catches a line printed twice or one that should be
            // absent.
            EXPECT_EQ(box19, c.Box19.isEmpty() ? QStringList() : QStringList{c.Box19})
                << form << " " << c.ShowVisit << " " << c.Format;
            // The name must appear exactly when the flag is "N"; the second case has "Y" and still
            // expects its box 19 line, so the two settings are seen to work apart.
            EXPECT_EQ(named(texts), QLatin1String(c.LeaveOutPayor) == QLatin1String("N")) << form << " " << c.LeaveOutPayor;
        }
}
