// The office day at-a-glance query over the demo Monday: a line per
// appointment under its resource, rooms with the appointments booked on them,
// empty resources only when asked, the incident and the note as the switches
// say; an office without the right and an unknown resource kind are refused.
#include "DemoServerTest.h"

#include "DB.h"
#include "Variants.h"

#include <QDate>

namespace OfficeDayReportServerTestLocal {

// Runs the office day query through the client and flattens each row to one string, so that a test
// compares a whole day, row order included, as a single text. Lines fills in the parameters and
// reads three columns; the day note test needs DAILY_NOTES and goes through Rows instead. The last
// two tests change server data first, a note through the schedule service and the admin user's row
// by SQL, and what they expect afterwards depends on that change. The queries name user 1, and
// office 1 unless a test asks for another.
class OfficeDayReportServer : public TDemoServerTest
{
protected:
    // "resource|time|info" per line.
    QStringList Lines(const char *AType, const char *AEmpty = "N", const char *ASuppress = "N", const char *ANote = "N",
                      int ALocation = 1)
    {
        const QDate today = QDate::currentDate();
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so the offset is never positive:
        // Wednesday gives 1 - 3 = -2, and Sunday gives -6, the Monday before it and not the one
        // after.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        // Values pair with names by position. ASuppress goes before AEmpty here, the reverse of
        // the order in which Lines takes them.
        const std::unique_ptr<TDataSet> ds(Client->OpenQuery(
            QStringLiteral("SERVICE_REPORT"), QStringLiteral("OfficeDayAtAGlance"),
            {"ProduceDate", "SuppressIncidentInformation", "ShowEmptyDays", "ShowApptNote", "ResourceType", "LocationID",
             "UserID"},
            {monday, ASuppress, AEmpty, ANote, AType, ALocation, 1}));
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << QStringList{ds->FieldByName(QStringLiteral("RESOURCE_DESCRIPTION"))->AsString(),
                               ds->FieldByName(QStringLiteral("START_TIME"))->AsString(),
                               ds->FieldByName(QStringLiteral("APPOINTMENT_INFO"))->AsString()}
                       .join(u'|');
        return out;
    }
};

} // namespace OfficeDayReportServerTestLocal

using namespace OfficeDayReportServerTestLocal;

TEST_F(OfficeDayReportServer, ALinePerAppointmentUnderItsResource)
{
    // The order is part of what is checked: times rise within a resource (540, 540, 600, 720 for
    // Adams), but the resources do not follow time, as Carter's 555 comes before Ng's 480.
    EXPECT_EQ(Lines("P").join(u'\n').toStdString(),
              "Dr. Claire Adams|540|Anderson, Paul - Neck pain\nDr. Claire Adams|540|Baker, Susan - Right shoulder "
              "impingement\nDr. Claire Adams|600|Castillo, Diego - Left ACL reconstruction\nDr. Claire Adams|720|Lunch\n"
              "Ben Carter, PT|555|Dawson, Emily - Ankle sprain\nChloe Ng, OT|480|Evans, Harold - Total knee replacement");
    // Index 2 is Castillo's line from the list above: the incident text is gone and the note
    // stands in brackets. value() gives an empty string when there are fewer lines, so a short
    // result fails the comparison instead of reading out of range.
    EXPECT_EQ(Lines("P", "N", "Y", "Y").value(2).toStdString(),
              "Dr. Claire Adams|600|Castillo, Diego (Bring the exercise sheet.)");
    // The same appointment is listed under Adams for kind P, so one booking can show under two
    // resources.
    EXPECT_EQ(Lines("R").join(u'\n').toStdString(), "Treatment Room 1|540|Anderson, Paul - Neck pain");
    EXPECT_EQ(Lines("E").join(u'\n').toStdString(), "");
    // A resource without appointments still gives one row; its time and text are empty, which
    // leaves the two bare separators.
    EXPECT_EQ(Lines("E", "Y").join(u'\n').toStdString(), "Ultrasound Unit||");
}

TEST_F(OfficeDayReportServer, AnOfficeWithoutTheRightAndAnUnknownKindAreRefused)
{
    // Only the office differs from the calls that succeed above, so the refusal comes from the
    // office and not from another parameter.
    EXPECT_ANY_THROW(Lines("P", "N", "N", "N", 99));
    EXPECT_ANY_THROW(Lines("G"));
}

// The book's day notes name no resource: the office day and the billing
// sheet show them on every resource of the office that has no note of its own.
TEST_F(OfficeDayReportServer, ANoteMadeFromTheBookShowsOnTheOfficesResources)
{
    const QDate monday = DemoMonday();
    // The resource must have no note of its own, because such a note would take the place of the
    // office's. MIN over no rows gives null, which toInt turns into 0, and the assertion below
    // then stops the test.
    const int appointment = Server.Scalar(QStringLiteral("SELECT MIN(A.ID) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = "
                                                         "A.RESOURCE_ID WHERE A.APPOINTMENT_DATE = ? AND R.LOCATION_ID = 1 "
                                                         "AND COALESCE(A.DELETED, 'N') <> 'Y' AND NOT EXISTS (SELECT 1 FROM "
                                                         "SCHEDULING_NOTE N WHERE N.RESOURCE_ID = R.ID)"),
                                          {monday.toString(Qt::ISODate)})
                                .toInt();
    ASSERT_GT(appointment, 0);
    const QString resource =
        Server.Scalar(QStringLiteral("SELECT R.DESCRIPTION FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID WHERE "
                                     "A.ID = ?"),
                      {appointment})
            .toString();
    const TParams day{{"ProduceDate", monday}, {"SuppressIncidentInformation", "N"}, {"ShowEmptyDays", "N"},
                      {"ShowApptNote", "N"},   {"ResourceType", "P"},                {"LocationID", 1},
                      {"UserID", 1}};
    const TParams sheet{{"AppointmentID", appointment}, {"ResourceID", 0},          {"ShowIncidentPhysician", "N"},
                        {"IncludeEmails", "N"},         {"ShowClientNotes", "N"},   {"ShowBillingRuleNotes", "N"},
                        {"ShowPayorNotes", "N"},        {"ShowScheduleNotes", "Y"}, {"ShowAppointmentNotes", "N"},
                        {"LocationID", 1},              {"ActionID", 30200},        {"UserID", 1}};
    const QString noted = resource + QStringLiteral("|Fire drill at 11");
    // Asked before the note is made, so that finding it later can only come from the call in
    // between.
    EXPECT_FALSE(Rows("OfficeDayAtAGlance", day, {"RESOURCE_DESCRIPTION", "DAILY_NOTES"}).contains(noted));

    ASSERT_GT(VarToInt(Client->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("ChangeSchedulingNotes"),
                                        {0, 1, monday.startOfDay(), QStringLiteral("Fire drill at 11")})),
              0);
    EXPECT_TRUE(Rows("OfficeDayAtAGlance", day, {"RESOURCE_DESCRIPTION", "DAILY_NOTES"}).contains(noted));
    // The sheet is asked for a single appointment, so the whole result must be one row with the
    // note.
    EXPECT_EQ(Rows("BillingSheets", sheet, {"DAILY_NOTES"}), QStringList{QStringLiteral("Fire drill at 11")});
}

// A user who reports on himself sees his own provider's day alone.
TEST_F(OfficeDayReportServer, ASelfReportingUserSeesHisOwnResourcesDay)
{
    // The provider is looked up through Carter's resource, so the test does not depend on his
    // provider's number.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET VIEW_SELF_REPORTS = 'Y', PROVIDER_ID = (SELECT PROVIDER_ID FROM "
                               "RESOURCE WHERE DESCRIPTION = 'Ben Carter, PT') WHERE NAME = 'admin'"));
    // Of the six lines the first test gets for the same call, Carter's alone is left.
    EXPECT_EQ(Lines("P").join(u'\n').toStdString(), "Ben Carter, PT|555|Dawson, Emily - Ankle sprain");
    // The first test gets the Ultrasound Unit from this same call; for a self-reporting user it is
    // gone even with empty resources asked for.
    EXPECT_EQ(Lines("E", "Y").join(u'\n').toStdString(), "");
}
