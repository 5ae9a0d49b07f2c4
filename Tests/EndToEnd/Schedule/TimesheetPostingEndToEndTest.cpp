// Timesheet posting against the development server with its demo data: a
// provider's day of appointments becomes a timesheet, finalized; "Post
// Timesheet..." charges every occurred appointment in one committed batch
// and marks the timesheet posted, so a second posting finds nothing; a visit
// the posting could not charge keeps the day open for the next posting.
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Core/KalmoraServer.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraTimeSheetPostDialogModule.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include "ClientEndToEnd.h"

#include <QPushButton>
#include <QTest>
#include <memory>
#include <gtest/gtest.h>

namespace TimesheetPostingEndToEndLocal {

class TimesheetPostingEndToEnd : public TClientEndToEnd
{
protected:
    int Provider = 0;
    QDate Day;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET RULE_COVERAGEFROM = NULL, RULE_COVERAGETO = NULL"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // The book's first provider column works for the first provider.
        Server.Exec(QStringLiteral("UPDATE RESOURCE SET PROVIDER_ID = (SELECT MIN(ID) FROM PROVIDER) WHERE ID = (SELECT "
                                   "MIN(ID) FROM RESOURCE WHERE RESOURCE_TYPE = 'P')"));
        // The demo provider with the most booked clients, and his first such day.
        Provider = Server.Scalar(QStringLiteral("SELECT R.PROVIDER_ID FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = "
                                                "A.RESOURCE_ID WHERE R.PROVIDER_ID > 0 AND A.CLIENT_ID IS NOT NULL AND "
                                                "A.FEE_ID > 0 GROUP BY R.PROVIDER_ID ORDER BY COUNT(*) DESC LIMIT 1"))
                       .toInt();
        Day = QDate::fromString(Server.Scalar(QStringLiteral("SELECT MIN(A.APPOINTMENT_DATE) FROM APPOINTMENT A JOIN "
                                                             "RESOURCE R ON R.ID = A.RESOURCE_ID WHERE R.PROVIDER_ID = ? "
                                                             "AND A.CLIENT_ID IS NOT NULL AND A.FEE_ID > 0"),
                                              {Provider})
                                    .toString()
                                    .left(10),
                                Qt::ISODate);
    }
    // The day's timesheet as the editor opens it; its header.
    int OpenDay()
    {
        std::unique_ptr<TDataSet> rows(Res->OpenQuery(
            QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("TIME_SHEET"),
            {QStringLiteral("ProviderID"), QStringLiteral("ScheduleDate"), QStringLiteral("StartTime"),
             QStringLiteral("StopTime"), QStringLiteral("UserID")},
            {Provider, QVariant(Day.startOfDay()), 0, 0, 1}));
        return rows && !rows->IsEmpty() ? rows->FieldByName(QStringLiteral("TIMESHEET_HEADERID"))->AsInteger() : 0;
    }
    // What the provider records (every appointment occurred, the rest
    // unscheduled), attested; call through ASSERT_NO_FATAL_FAILURE.
    void FinalizeDay(int AHeader)
    {
        Server.Exec(QStringLiteral("UPDATE TIME_SHEET SET STATUS = CASE WHEN APPOINTMENT_ID IS NULL THEN 'U' ELSE 'O' END "
                                   "WHERE TIMESHEET_HEADERID = ?"),
                    {AHeader});
        std::unique_ptr<TDataSet> done(Res->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"),
                                                      QStringLiteral("FinalizeTimeSheet"),
                                                      {QStringLiteral("TimeSheetHeaderID"), QStringLiteral("UserID")},
                                                      {AHeader, 1}));
        ASSERT_TRUE(done);
        ASSERT_EQ(done->FieldByName(QStringLiteral("RESULT"))->AsInteger(), 1);
    }
    int Post(TKalmoraTimeSheetPostDialogModuleForm &AForm)
    {
        AForm.cbxProviders->SetItems(QStringList{QStringLiteral("<All Providers>=-1")});
        AForm.cbxProviders->SetAsInteger(-1);
        AForm.edtDate->SetAsDate(Day);
        QTest::mouseClick(AForm.btnPost, Qt::LeftButton);
        return AForm.property("ModalResult").toInt();
    }
    QVariant Scalar(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }
};

} // namespace TimesheetPostingEndToEndLocal

using TimesheetPostingEndToEnd = TimesheetPostingEndToEndLocal::TimesheetPostingEndToEnd;

TEST_F(TimesheetPostingEndToEnd, AFinalizedDayIsChargedInOneCommittedBatchAndMarkedPosted)
{
    ASSERT_GT(Provider, 0);
    ASSERT_TRUE(Day.isValid());
    const int header = OpenDay();
    ASSERT_GT(header, 0);
    const int appointments = Scalar(QStringLiteral("SELECT COUNT(DISTINCT APPOINTMENT_ID) FROM TIME_SHEET WHERE "
                                                   "TIMESHEET_HEADERID = ? AND FEE_ID > 0 AND INCIDENT_ID > 0"),
                                    {header})
                                 .toInt();
    ASSERT_GT(appointments, 0);
    ASSERT_NO_FATAL_FAILURE(FinalizeDay(header));

    TKalmoraTimeSheetPostDialogModuleForm form;
    EXPECT_EQ(Post(form), mrOk);
    const int batch = Scalar(QStringLiteral("SELECT BATCH_ID FROM TIMESHEET_HEADER WHERE ID = ?"), {header}).toInt();
    ASSERT_GT(batch, 0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT STATUS FROM TIMESHEET_HEADER WHERE ID = ?"), {header}).toString(),
              QStringLiteral("P"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE BATCH_ID = ? AND BATCH_COMMITTED = "
                                    "'Y' AND PROVIDER_ID = ?"),
                     {batch, Provider})
                  .toInt(),
              appointments);
    EXPECT_GT(Scalar(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_FEE F JOIN SERVICE_TRANSACTION T ON T.ID = "
                                    "F.TRANSACTION_ID WHERE T.BATCH_ID = ?"),
                     {batch})
                  .toInt(),
              0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PROCESS_LOCKS WHERE PROCESS_ID = 21190")).toInt(), 0);

    // Posted once: the next posting finds nothing and closes.
    TKalmoraTimeSheetPostDialogModuleForm again;
    EXPECT_EQ(Post(again), mrOk);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE PROVIDER_ID = ? AND "
                                    "substr(SERVICE_DATE, 1, 10) = ?"),
                     {Provider, Day.toString(Qt::ISODate)})
                  .toInt(),
              appointments);
}

// One client's visits cannot be split (her payor's coverage is used up and
// its rule stops further charges): the others are charged, the user is
// warned and the day stays finalized; once her coverage is back the next
// posting charges her visits alone and posts the day.
TEST_F(TimesheetPostingEndToEnd, AVisitThePostingSkippedIsChargedByTheNextPosting)
{
    ASSERT_GT(Provider, 0);
    // The provider's first day with visits of two clients, one of them insured.
    const QString insured = QStringLiteral("EXISTS (SELECT 1 FROM BILLING_RULE B WHERE B.INCIDENT_ID = %1 AND B.PARTY_ID <> "
                                           "B.CLIENT_ID)");
    Day = QDate::fromString(Scalar(QStringLiteral("SELECT MIN(D) FROM (SELECT A.APPOINTMENT_DATE AS D FROM APPOINTMENT A "
                                                  "JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE R.PROVIDER_ID = ? AND "
                                                  "A.CLIENT_ID IS NOT NULL AND A.FEE_ID > 0 GROUP BY A.APPOINTMENT_DATE "
                                                  "HAVING COUNT(DISTINCT A.INCIDENT_ID) > 1 AND MAX(%1) = 1)")
                                       .arg(insured.arg(QStringLiteral("A.INCIDENT_ID"))),
                                   {Provider})
                                .toString()
                                .left(10),
                            Qt::ISODate);
    ASSERT_TRUE(Day.isValid());
    const int header = OpenDay();
    ASSERT_GT(header, 0);
    ASSERT_NO_FATAL_FAILURE(FinalizeDay(header));
    const auto visits = [&](const QString &AWhere, const QVariantList &ABinds) {
        return Scalar(QStringLiteral("SELECT COUNT(DISTINCT APPOINTMENT_ID) FROM TIME_SHEET WHERE TIMESHEET_HEADERID = ? AND "
                                     "FEE_ID > 0 AND ") + AWhere,
                      QVariantList{header} + ABinds)
            .toInt();
    };
    const int skipped = Scalar(QStringLiteral("SELECT T.INCIDENT_ID FROM TIME_SHEET T WHERE T.TIMESHEET_HEADERID = ? AND "
                                              "T.FEE_ID > 0 AND T.INCIDENT_ID > 0 AND %1 ORDER BY T.START_TIME LIMIT 1")
                                   .arg(insured.arg(QStringLiteral("T.INCIDENT_ID"))),
                               {header})
                            .toInt();
    const int all = visits(QStringLiteral("INCIDENT_ID > 0"), {});
    const int hers = visits(QStringLiteral("INCIDENT_ID = ?"), {skipped});
    ASSERT_GT(all, hers) << "the day has visits of another client too";
    const auto charged = [&] {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE PROVIDER_ID = ? AND BATCH_COMMITTED = "
                                     "'Y' AND substr(SERVICE_DATE, 1, 10) = ?"),
                      {Provider, Day.toString(Qt::ISODate)})
            .toInt();
    };
    const auto status = [&] {
        return Scalar(QStringLiteral("SELECT STATUS FROM TIMESHEET_HEADER WHERE ID = ?"), {header}).toString();
    };
    // A cent of coverage, and no charge beyond it.
    Server.Exec(QStringLiteral("CREATE TABLE KEPT_RULE AS SELECT * FROM BILLING_RULE WHERE INCIDENT_ID = ?"), {skipped});
    Server.Exec(QStringLiteral("UPDATE BILLING_RULE SET RULE_ACTION = 'R1', RULE_TOTALAMOUNT = '0.01', RULE_PERCENTAGE = 100 "
                               "WHERE INCIDENT_ID = ? AND PARTY_ID <> CLIENT_ID"),
                {skipped});

    TKalmoraTimeSheetPostDialogModuleForm first;
    EXPECT_NE(Post(first), mrOk) << "the dialog stays open";
    EXPECT_EQ(charged(), all - hers);
    EXPECT_EQ(status(), QStringLiteral("F"));
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown[0].startsWith(QLatin1String("Failed to create timesheet charge(s)!|"))) << Res->Shown[0].toStdString();
    Res->Shown.clear();

    Server.Exec(QStringLiteral("DELETE FROM BILLING_RULE WHERE INCIDENT_ID = ?"), {skipped});
    Server.Exec(QStringLiteral("INSERT INTO BILLING_RULE SELECT * FROM KEPT_RULE"));
    TKalmoraTimeSheetPostDialogModuleForm second;
    EXPECT_EQ(Post(second), mrOk);
    EXPECT_EQ(charged(), all);
    EXPECT_EQ(status(), QStringLiteral("P"));
}

// "All Providers" posts every provider's timesheets as services of those
// providers: offered only to a user who may post others' services, as the
// server asks of the posting; one without that right is given his own
// provider, the box fixed. The demo's biller holds it (the control).
TEST_F(TimesheetPostingEndToEnd, AllProvidersIsOfferedOnlyToAUserWhoMayPostOthersServices)
{
    const int poster = Server.AddUser(QStringLiteral("poster"), QStringLiteral("Poster#2026"), QStringLiteral("Pat Poster"), 1);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_TYPE = 'A', PROVIDER_ID = ? WHERE ID = ?"), {Provider, poster});
    for (int right : {21190, 20010})
        Server.SetPrivilege(poster, 1, right, 0x8000);
    const struct
    {
        const char *User, *Password;
        bool All;
    } users[] = {{"poster", "Poster#2026", false}, {"jpatel", "Jay#2026", true}};
    for (const auto &u : users) {
        SCOPED_TRACE(u.User);
        ASSERT_GT(Res->SignIn(QString::fromLatin1(u.User), QString::fromLatin1(u.Password), 1), 0);
        TKalmoraTimeSheetPostDialogModuleForm form;
        form.ViewInitialize();
        EXPECT_EQ(form.cbxProviders->Items()->IndexOf(QStringLiteral("<All Providers>=-1")) >= 0, u.All);
        EXPECT_EQ(form.cbxProviders->isEnabled(), u.All);
        if (!u.All)
            EXPECT_EQ(form.cbxProviders->AsInteger(), Provider);
    }
}
