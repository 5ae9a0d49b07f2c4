// The finder's "Available Times" page without a server: free slots turned
// into start times, the search with its checks, parameters and date groups,
// the pre-filled searches, and booking the checked times in key order with
// the refusal and not-booked lines of the conflict report.
#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "DateUtils.h"
#include "KalmoraClasses.Schedule.h"
#include "Schedule/KalmoraAvailableTimesPage.h"
#include "Schedule/KalmoraNewScheduleDialog.h"
#include "StringList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace AvailableTimesPageTestLocal {

// The tests count days from this date. It is a real Wednesday, so Qt's dayOfWeek() gives 3, the
// same weekday number SlotRows falls back to for rows without a date.
const QDate Wednesday(2026, 3, 4);

// One free slot as the RESOURCE_ALLOCATION answer would carry it. The tests fill it by position,
// as in {60, 11, 540} for interval, resource and minute of the day, so inserting or reordering
// fields silently changes the rows they build.
struct TSlotRow
{
    int Interval;
    int Resource;
    int Time;
    // An invalid QDate() here turns the row into a weekly one: SlotRows then writes no APPT_DATE,
    // only a weekday.
    QDate Date = Wednesday;
    int Location = 3;
    QString LocationName = QStringLiteral("Northgate");
    int Duration = 60;
    int Ordinal = 1;
    int Weekday = 0; // of a weekly row; 0: the date's
};

// Builds the answer table in exactly the order given, which matters because the page joins
// neighbouring rows into runs. The table is allocated here and handed over: Collect keeps it in a
// unique_ptr, the other callers pass it on to Answer.
TMemTable *SlotRows(const QList<TSlotRow> &ARows)
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_ALLOCATION"));
    for (const TSlotRow &r : ARows) {
        t->Append();
        t->FieldByName("LOCATION_NAME")->SetAsString(r.LocationName);
        t->FieldByName("LOCATION_ID")->SetAsInteger(r.Location);
        t->FieldByName("INTERVAL")->SetAsInteger(r.Interval);
        t->FieldByName("ORDINAL")->SetAsInteger(r.Ordinal);
        t->FieldByName("RESOURCE_ID")->SetAsInteger(r.Resource);
        t->FieldByName("RESOURCE_NAME")->SetAsString(QStringLiteral("R%1").arg(r.Resource));
        if (r.Date.isValid())
            t->FieldByName("APPT_DATE")->SetAsDateTime(r.Date.startOfDay());
        // An explicit weekday wins, then the date's own, then 3. A row with neither date nor
        // weekday therefore reads as a Wednesday, which the "Every Wednesday" checks rely on.
        t->FieldByName("DAY_OF_WEEK")->SetAsInteger(r.Weekday > 0 ? r.Weekday : r.Date.isValid() ? r.Date.dayOfWeek() : 3);
        t->FieldByName("APPT_TIME")->SetAsInteger(r.Time);
        // START_DATE and END_DATE get a valid date even for a weekly row, so an unset APPT_DATE is
        // what tells the two kinds apart.
        t->FieldByName("START_DATE")->SetAsDateTime((r.Date.isValid() ? r.Date : Wednesday).startOfDay());
        t->FieldByName("END_DATE")->SetAsDateTime((r.Date.isValid() ? r.Date : Wednesday).startOfDay());
        t->FieldByName("DURATION")->SetAsInteger(r.Duration);
        t->Post();
    }
    // Appending leaves the cursor on the last row. Without the step back, a reader that starts at
    // the current record would miss the rows before it.
    t->First();
    return t;
}

// Builds an answer table for any service function from name and value pairs. The names must be
// fields of that function's table; a column not named keeps the state Append gave it, which the
// waiting list test uses to leave out the expiry date.
TMemTable *Rows(const char *AService, const char *AFunc, const QList<QList<std::pair<const char *, QVariant>>> &ARows)
{
    TMemTable *t = TFakeResources::Table(QLatin1String(AService), QLatin1String(AFunc));
    for (const auto &row : ARows) {
        t->Append();
        for (const auto &[name, value] : row)
            t->FieldByName(QLatin1String(name))->SetValue(value);
        t->Post();
    }
    t->First();
    return t;
}

// Each test gets a fresh host and page. Answers are queued by function name before the action that
// reads them, and the calls made are inspected afterwards. Page is declared after Host, so it is
// destroyed first, while the host it works against still exists.
class AvailableTimesPage : public ::testing::Test
{
protected:
    TScreenHost Host;
    std::unique_ptr<TKalmoraAvailableTimesPage> Page;

    void SetUp() override
    {
        // Both rights are granted by default, so a test about a missing right has to sign in again
        // with fewer.
        SignIn({{21010, 0x8007}, {21013, 0x8007}});
        Page = std::make_unique<TKalmoraAvailableTimesPage>();
    }
    // The modal seam is shared beyond one test. Left set, a handler from AnswerDialog would go on
    // answering the dialog in the tests that follow.
    void TearDown() override { Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal, {}); }

    // Grants the same rights at locations 3 and 7, one row for each pair, with ids such as
    // "3.21010". A second call has to replace the earlier rights, not add to them: the refusal
    // test drops 21010 this way.
    void SignIn(const QList<QPair<int, int>> &ARights)
    {
        TKalmoraUser *u = Host.Resources.User();
        u->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"name", "tester"}, {"loginlocationid", 3}});
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        for (int location : {3, 7})
            for (const auto &r : ARights) {
                t->Append();
                t->FieldByName("SECURITY_ID")->SetAsString(QStringLiteral("%1.%2").arg(location).arg(r.first));
                t->FieldByName("PRIVILEGE")->SetAsInteger(r.second);
                t->Post();
            }
        t->First();
        u->LoadPermissions(t);
        // The table is freed as soon as the permissions are loaded, so the user object must not
        // depend on it afterwards.
        delete t;
    }

    // The page set up for Northgate (3) and Eastside (7), Northgate checked,
    // both checked with ABoth; providers 11 and 12.
    void Open(bool ABoth = false, const TKalmoraAvailableTimesContext &AContext = {})
    {
        // The answers have to be queued before Setup, which reads the locations, resources and
        // hours while it runs. The list is in "name=id" lines.
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Northgate=3\r\nEastside=7"));
        AnswerResources();
        TKalmoraAvailableTimesContext c = AContext;
        // Location 3 replaces whatever the caller's context holds. A plan or waiting list entry
        // can still move the search elsewhere, as the entry at Eastside does.
        c.LocationID = 3;
        // Client 100 is the one AnswerDialog describes, so page and booking dialog agree without
        // each test naming a client.
        if (c.ClientID < 1)
            c.ClientID = 100;
        Page->Setup(c);
        if (ABoth) {
            // The setting must come before the check below: without it, checking Eastside would
            // uncheck Northgate and leave one location.
            Host.Resources.GlobalSettings()->SetScheduleAllowAllLocations(true);
            // Checking a location reads the resources again, and the first answers went to Setup,
            // so a fresh set is queued for it.
            AnswerResources();
            Page->lstLocations->item(1)->setCheckState(Qt::Checked);
        }
    }
    void AnswerResources()
    {
        Host.Resources.Answer(QStringLiteral("LOCATION_RESOURCES"), QVariant(),
                              Rows("SERVICE_SCHEDULE", "LOCATION_RESOURCES",
                                   {{{"ID", 11}, {"DESCRIPTION", "Dr Ann"}, {"LOCATION_NAME", "Northgate"}},
                                    {{"ID", 12}, {"DESCRIPTION", "Dr Bob"}, {"LOCATION_NAME", "Eastside"}}}));
        // The location is open from 480 to 1020, which is 8:00 to 17:00, Monday to Friday. Its
        // 30-minute interval is also where the default duration of 30 in the setup test comes
        // from.
        Host.Resources.Answer(QStringLiteral("LocationSchedules"), QVariant(),
                              Rows("SERVICE_SCHEDULE", "LocationSchedules",
                                   {{{"START_TIME", 480}, {"END_TIME", 1020}, {"APPOINTMENT_LABEL_INTERVAL", 30},
                                     {"MONDAY", "Y"}, {"TUESDAY", "Y"}, {"WEDNESDAY", "Y"}, {"THURSDAY", "Y"},
                                     {"FRIDAY", "Y"}, {"SATURDAY", "N"}, {"SUNDAY", "N"}}}));
    }

    // Start times collected from answer rows, as "resource@time".
    QStringList Collect(const QList<TSlotRow> &ARows, bool AWeekly = false)
    {
        // Collect calls the collectors directly, so nobody else takes the table over and it is
        // freed here.
        std::unique_ptr<TMemTable> t(SlotRows(ARows));
        // Emptied first, so that each case of a table-driven test sees only its own start times.
        Page->FAvailableSchedules.clear();
        if (AWeekly)
            Page->CollectWeeklyTimes(t.get(), QStringLiteral("P"));
        else
            Page->CollectDatedTimes(t.get(), QStringLiteral("P"));
        QStringList out;
        for (const auto &s : Page->FAvailableSchedules)
            out << QStringLiteral("%1@%2").arg(s->ResourceID).arg(s->AvailableTime);
        return out;
    }

    // Runs a whole search through the button. The mode and the answer have to be in place before
    // the click, because the click reads both. Dates, locations and resources stay as the test
    // left them.
    void Search(const QList<TSlotRow> &ARows, bool AWeekly = false)
    {
        Page->chkShowAllAvailableOnly->setChecked(AWeekly);
        Host.Resources.Answer(QStringLiteral("RESOURCE_ALLOCATION"), QVariant(), SlotRows(ARows));
        Page->btnSearchTimesClick();
    }

    // The booking dialog's reads, and "Book" pressed.
    void AnswerDialog()
    {
        // These answers serve one opening of the dialog. A test that presses Schedule again queues
        // them again. Client 100 and incident 5 run through the answers, and the 5 comes back as
        // "incidentid" in the request.
        Host.Resources.Answer(QStringLiteral("CONTACT_DETAIL"), QVariant(),
                              Rows("SERVICE_CONTACT", "CONTACT_DETAIL", {{{"ID", 100}, {"CONTACT_TYPE", "PT"}}}));
        Host.Resources.Answer(QStringLiteral("ScheduleClients"), QStringLiteral("Ida Stone=100"));
        Host.Resources.Answer(QStringLiteral("ClientActiveIncidents"), QStringLiteral("Knee (01/02/2026)=5"));
        Host.Resources.Answer(QStringLiteral("CLIENT_ACTIVEINCIDENT"), QVariant(),
                              Rows("SERVICE_OPERATION", "CLIENT_ACTIVEINCIDENT", {{{"LAST_INCIDENTID", 5}}}));
        Host.Resources.Answer(QStringLiteral("INCIDENT_DETAIL"), QVariant(),
                              Rows("SERVICE_CONTACT", "INCIDENT_DETAIL", {{{"SERVICELOCATION_ID", 3}}}));
        // Stands in for the modal loop: it runs the dialog's own OK handler and returns the result
        // that handler left, so the dialog's checks and its collecting of values still take part.
        Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal,
                   std::function<TModalResult(TKalmoraNewScheduleDialogForm &)>([](TKalmoraNewScheduleDialogForm &d) {
            d.btnOKClick();
            return d.ModalResult();
        }));
    }

    // Parses the first argument of each recorded call as JSON, in sending order. That order is
    // what the key order test compares.
    std::vector<QJsonObject> Requests(const char *AFunc = "AddAppointment")
    {
        std::vector<QJsonObject> out;
        for (const TScreenCall &c : Host.Resources.CallsOf(QLatin1String(AFunc)))
            out.push_back(QJsonDocument::fromJson(c.Args.value(0).toString().toUtf8()).object());
        return out;
    }
};

} // namespace AvailableTimesPageTestLocal

using namespace AvailableTimesPageTestLocal;

TEST_F(AvailableTimesPage, FreeSlotsBecomeStartTimesOfRunsLongEnoughForTheDuration)
{
    struct TCase
    {
        const char *Name;
        QList<TSlotRow> Rows;
        QStringList Expected;
    };
    // Makes one provider's slots at the given minutes, all on Wednesday. Runs are joined with + to
    // control which rows stand next to each other.
    const auto run = [](int AInterval, int AResource, const QList<int> &ATimes, int ADuration = 60) {
        QList<TSlotRow> rows;
        for (int t : ATimes)
            rows << TSlotRow{AInterval, AResource, t, Wednesday, 3, QStringLiteral("Northgate"), ADuration};
        return rows;
    };
    // A start time needs enough slots in a row, of one resource, date and interval, to fill the
    // duration exactly. With 60 minutes in 15-minute slots that is four: eight slots from 540 to
    // 645 give 8 - 4 + 1 = 5 starts, 540 to 600. The gap at 600 leaves 540 to 585, one start, and
    // three later slots, none. 45 minutes is no multiple of 30, so nothing fits. Interleaved
    // providers give nothing because each row of the other one closes the run: rows must arrive
    // grouped by resource.
    const QList<TCase> cases{
        {"two runs of 30-minute slots", run(30, 11, {480, 510, 540, 600, 630, 660}), {"11@480", "11@510", "11@600", "11@630"}},
        {"45 minutes in 30-minute slots", run(30, 11, {480, 510, 540}, 45), {}},
        {"slots longer than the duration", run(60, 11, {480, 540}, 45), {}},
        {"eight 15-minute slots", run(15, 11, {540, 555, 570, 585, 600, 615, 630, 645}),
         {"11@540", "11@555", "11@570", "11@585", "11@600"}},
        {"a gap at 10:00", run(15, 11, {540, 555, 570, 585, 615, 630, 645}), {"11@540"}},
        {"slots as long as the duration", run(60, 11, {480, 600}), {"11@480", "11@600"}},
        {"interleaved providers", run(30, 11, {480}) + run(30, 12, {480}) + run(30, 11, {510}) + run(30, 12, {510}), {}},
        // A slot as long as the duration closes the run before it: its times stay.
        {"a whole slot after a run", run(30, 11, {480, 510, 540}) + run(60, 11, {600}), {"11@480", "11@510", "11@600"}},
        // A slot of another interval starts a run of its own.
        {"mixed intervals", run(15, 11, {480, 495}) + run(30, 11, {510, 540}), {"11@510"}},
        {"another date closes the run",
         run(30, 11, {480}) + QList<TSlotRow>{TSlotRow{30, 11, 510, Wednesday.addDays(1)}}, {}},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(Collect(c.Rows), c.Expected) << c.Name;

    // Weekly answers carry the weekday and no date.
    QList<TSlotRow> weekly = run(30, 11, {480, 510});
    for (TSlotRow &r : weekly)
        r.Date = QDate();
    // 480 and 510 together fill the 60 minutes, so only 480 is a start; 510 would need a slot at
    // 540.
    EXPECT_EQ(Collect(weekly, true), QStringList{"11@480"});
    EXPECT_EQ(Page->FAvailableSchedules.front()->DayOfWeek, 3);
    EXPECT_FALSE(Page->FAvailableSchedules.front()->AvailableDate.isValid());
    EXPECT_EQ(TKalmoraAvailableTimesPage::DayText(*Page->FAvailableSchedules.front(), QString()),
              QStringLiteral("Every Wednesday"));
}

TEST_F(AvailableTimesPage, SetupFillsLocationsResourcesAndTheWeekdayHours)
{
    Open();
    ASSERT_EQ(Page->lstLocations->count(), 2);
    EXPECT_EQ(Page->CheckedLocationIDs(), QStringLiteral("3"));
    ASSERT_EQ(Page->lstResources->count(), 2);
    EXPECT_EQ(Page->lstResources->item(0)->text(), QStringLiteral("Dr Ann"));
    EXPECT_EQ(Page->edtDuration->value(), 30);
    // Days are counted from 0 for Monday here, unlike Qt's dayOfWeek(), which starts at 1. Index 6
    // is therefore Sunday.
    EXPECT_TRUE(Page->DayAvailable(0));
    EXPECT_FALSE(Page->DayAvailable(6)); // closed on Sundays
    EXPECT_EQ(Page->edtAvailableStarting->date(), QDate::currentDate().addDays(1));
    EXPECT_EQ(Page->cbxFeeCodes->itemText(0), QStringLiteral("Any"));

    // With several locations checked the resources name theirs.
    Host.Resources.GlobalSettings()->SetScheduleAllowAllLocations(true);
    AnswerResources();
    Page->lstLocations->item(1)->setCheckState(Qt::Checked);
    // The checked ids go out as one comma-separated text, and the call itself shows that checking
    // a location reloads the resources.
    EXPECT_EQ(Host.Resources.LastCall(QStringLiteral("LOCATION_RESOURCES"))->Args.value(0), QVariant(QStringLiteral("3,7")));
    EXPECT_EQ(Page->lstResources->item(1)->text(), QStringLiteral("Dr Bob (Eastside)"));
    // Without the setting, checking another location keeps only that one.
    Host.Resources.GlobalSettings()->SetScheduleAllowAllLocations(false);
    AnswerResources();
    // Eastside is unchecked first so that checking it again is a real change. Northgate is still
    // checked at that moment and is the one that has to give way.
    Page->lstLocations->item(1)->setCheckState(Qt::Unchecked);
    AnswerResources();
    Page->lstLocations->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(Page->CheckedLocationIDs(), QStringLiteral("7"));
}

TEST_F(AvailableTimesPage, SearchChecksItsInputAndSendsTheTwentyThreeParameters)
{
    Open();
    Page->lstLocations->item(0)->setCheckState(Qt::Unchecked);
    Page->btnSearchTimesClick();
    EXPECT_EQ(Page->LastHint(), QStringLiteral("Location is missing."));
    EXPECT_EQ(Page->LastHintControl(), Page->lstLocations);
    AnswerResources();
    Page->lstLocations->item(0)->setCheckState(Qt::Checked);
    // One input is spoiled at a time, and the hint shows which check stopped the search.
    Page->edtAvailableWithIn->clear();
    Page->btnSearchTimesClick();
    EXPECT_EQ(Page->LastHint(), QStringLiteral("Within range is missing."));
    Page->edtAvailableWithIn->setText(QStringLiteral("2"));
    Page->cbxAvailableWithIn->setCurrentIndex(-1);
    Page->btnSearchTimesClick();
    EXPECT_EQ(Page->LastHint(), QStringLiteral("Within range option is required."));
    // The minimum date stands for an empty start date. The range option is still unset here, so
    // this hint also proves that the start date is checked before the range.
    Page->edtAvailableStarting->setDate(Page->edtAvailableStarting->minimumDate());
    Page->btnSearchTimesClick();
    EXPECT_EQ(Page->LastHint(), QStringLiteral("Start date is missing."));
    // None of the four refused searches may reach the server.
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("RESOURCE_ALLOCATION")), 0);

    // The range still reads 2 from above. With months chosen below, the search runs from 15
    // January to 15 March.
    Page->edtAvailableStarting->setDate(QDate(2026, 1, 15));
    Page->cbxAvailableWithIn->setCurrentIndex(Page->cbxAvailableWithIn->findData(QStringLiteral("M")));
    Page->lstResources->item(1)->setCheckState(Qt::Checked);
    Search({}, false);
    const TScreenCall *call = Host.Resources.LastCall(QStringLiteral("RESOURCE_ALLOCATION"));
    ASSERT_TRUE(call);
    // Five leading parameters, a start and end for each of seven days, and four closing ones: 5 +
    // 14 + 4 = 23. A day's start is at 5 + 2 * day with Monday as 0, so Wednesday is at 9 and
    // Sunday at 17.
    ASSERT_EQ(call->Params.size(), 23);
    EXPECT_EQ(call->Params.mid(0, 7), (QStringList{"Locations", "StartDate", "EndDate", "ResType", "Resources",
                                                   "MondayStartTime", "MondayEndTime"}));
    EXPECT_EQ(call->Params.mid(19), (QStringList{"Duration", "FeeID", "ShowOnlyAllAvailable", "AllAvailable"}));
    EXPECT_EQ(call->Args[0].toString(), QStringLiteral("3"));
    EXPECT_EQ(call->Args[1].toDateTime().date(), QDate(2026, 1, 15));
    EXPECT_EQ(call->Args[2].toDateTime().date(), QDate(2026, 3, 15)); // two months on
    EXPECT_EQ(call->Args[3].toString(), QStringLiteral("P"));
    // Only the second resource was checked, so its id 12 is sent and not its row number.
    EXPECT_EQ(call->Args[4].toString(), QStringLiteral("12"));
    // An open day's empty cells go as 0 (the resource's own hours), not as the location's.
    EXPECT_EQ(call->Args[5].toInt(), 0);
    EXPECT_EQ(call->Args[6].toInt(), 0);
    EXPECT_EQ(call->Args[17].toInt(), 0);   // Sunday is closed
    EXPECT_EQ(call->Args[19].toInt(), 30);
    // No particular fee was picked, and that travels as -1 rather than as an empty value.
    EXPECT_EQ(call->Args[20].toInt(), -1);
    EXPECT_EQ(call->Args[21].toString(), QStringLiteral("N"));
    EXPECT_EQ(call->Args[22].toString(), QStringLiteral("N"));
    EXPECT_FALSE(Page->btnSchedule->isEnabled()); // nothing found
}

TEST_F(AvailableTimesPage, DateGroupsStepThroughTheFoundDates)
{
    Open();
    // Three dates with two times each make six rows, and the groups start at rows 0, 2 and 4. Each
    // slot is as long as the duration, so every one is a start time.
    QList<TSlotRow> rows;
    for (int d = 0; d < 3; ++d)
        for (int t : {480, 540})
            rows << TSlotRow{60, 11, t, Wednesday.addDays(d)};
    Search(rows);
    ASSERT_EQ(Page->grdAvailableTimes->rowCount(), 6);
    EXPECT_EQ(Page->grdAvailableTimes->item(0, 1)->text(), QStringLiteral("Wednesday, March 4, 2026"));
    EXPECT_TRUE(Page->grdAvailableTimes->isColumnHidden(4)); // providers: no location column
    // Neither the times nor the weekday caption are cut.
    const QFontMetrics metrics(Page->grdAvailableTimes->font());
    for (int r = 0; r < 6; ++r)
        EXPECT_GT(Page->grdAvailableTimes->columnWidth(2),
                  metrics.horizontalAdvance(Page->grdAvailableTimes->item(r, 2)->text()));
    EXPECT_GT(Page->grdDayOfWeek->columnWidth(0),
              Page->grdDayOfWeek->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Day of the Week")));
    // Nor does a long fee name widen the search side over the found times.
    Page->cbxFeeCodes->addItem(QString(120, QLatin1Char('x')));
    // The item has 120 characters, yet the box must ask for less than the width of 60. Its size
    // hint may not simply follow the longest item.
    EXPECT_LT(Page->cbxFeeCodes->sizeHint().width(),
              Page->cbxFeeCodes->fontMetrics().horizontalAdvance(QString(60, QLatin1Char('x'))));
    EXPECT_TRUE(Page->btnSchedule->isEnabled());
    EXPECT_TRUE(Page->btnBlock->isEnabled());
    ASSERT_EQ(Page->FScheduleUniqueDates.size(), 3);
    EXPECT_EQ(Page->FScheduleUniqueDateIndex, 0);
    EXPECT_FALSE(Page->actPreviousDate->isEnabled());
    // Each step goes to the first row of the next group, from 0 to 2 and then to 4. That is the
    // last group, so Next is switched off there.
    Page->actNextDateExecute();
    Page->actNextDateExecute();
    EXPECT_EQ(Page->grdAvailableTimes->currentRow(), 4);
    EXPECT_FALSE(Page->actNextDate->isEnabled());
    // Moving into the third group by the row makes Previous go to the second.
    Page->grdAvailableTimes->setCurrentCell(0, 1);
    // Row 5 is the second row of the third group. The group index has to follow the current row,
    // so that Previous lands on row 2, the start of the second group, and not on row 4.
    Page->grdAvailableTimes->setCurrentCell(5, 1);
    Page->actPreviousDateExecute();
    EXPECT_EQ(Page->grdAvailableTimes->currentRow(), 2);

    // Weekly mode: the header shows the range and the rows their weekday.
    Page->edtAvailableStarting->setDate(QDate(2026, 3, 1));
    QList<TSlotRow> weekly{TSlotRow{60, 11, 480, QDate()}};
    Search(weekly, true);
    EXPECT_EQ(Page->grdAvailableTimes->item(0, 1)->text(), QStringLiteral("Every Wednesday"));
    // Only the beginning is compared, because the rest of the caption holds the searched range.
    EXPECT_TRUE(Page->grdAvailableTimes->horizontalHeaderItem(1)->text().startsWith(QStringLiteral("Date (")));
}

TEST_F(AvailableTimesPage, CheckedTimesAreBookedInKeyOrderOfLocationOrdinalDateAndTime)
{
    Open(true);
    // Queued for the change of resource type below, which needs a list of its own.
    AnswerResources();
    Page->cbxResourceType->setCurrentIndex(1); // rooms: each time at its own location
    Search({TSlotRow{60, 21, 600, Wednesday, 3, QStringLiteral("Northgate")},
            TSlotRow{60, 22, 480, Wednesday.addDays(1), 7, QStringLiteral("Eastside")},
            TSlotRow{60, 22, 540, Wednesday, 7, QStringLiteral("Eastside")}});
    ASSERT_EQ(Page->grdAvailableTimes->rowCount(), 3);
    EXPECT_FALSE(Page->grdAvailableTimes->isColumnHidden(4));
    // Nothing is checked yet, so the click must end in a hint before any dialog opens.
    Page->btnScheduleClick();
    EXPECT_EQ(Page->LastHint(), QStringLiteral("Please select date and time first."));
    for (int row = 0; row < 3; ++row)
        Page->SetRowChecked(row, true);
    ASSERT_EQ(Page->FScheduleSelection->Count(), 3);
    AnswerDialog();
    // One answer for each booking, since every checked time is sent as a request of its own.
    for (int i = 0; i < 3; ++i)
        Host.Resources.Answer(QStringLiteral("AddAppointment"), QStringLiteral("{\"id\":1,\"conflicts\":[]}"));
    Page->btnScheduleClick();
    const auto sent = Requests();
    ASSERT_EQ(sent.size(), 3u);
    QStringList order;
    // Written as location@days after Wednesday/minute, so a wrong order is readable in the failure
    // text.
    for (const QJsonObject &o : sent)
        order << QStringLiteral("%1@%2/%3")
                     .arg(o.value("locationid").toInt())
                     .arg(qint64(o.value("startdate").toDouble()) - qint64(DateToDayNumber(Wednesday)))
                     .arg(o.value("starttime").toInt());
    // The rows were found as 3, 7, 7 but Eastside (7) is booked before Northgate (3), so neither
    // the found order nor a rising id decides. Within Eastside the date comes before the time:
    // Wednesday 540 precedes Thursday 480.
    EXPECT_EQ(order, (QStringList{"7@0/540", "7@1/480", "3@0/600"}));
    // A room goes into "rresourceid" and the provider field stays at -1. The provider test below
    // shows the opposite field in use.
    EXPECT_EQ(sent[0].value("rresourceid").toInt(), 22);
    EXPECT_EQ(sent[0].value("presourceid").toInt(), -1);
    // A dated time is a single booking: type "1", no expiry and no weekday flag, even though the
    // date is a Wednesday.
    EXPECT_EQ(sent[0].value("recurrencetype").toString(), QStringLiteral("1"));
    EXPECT_EQ(sent[0].value("expirydate").toInt(), 0);
    EXPECT_FALSE(sent[0].value("wednesday").toBool());
    EXPECT_EQ(sent[0].value("incidentid").toInt(), 5);
    EXPECT_EQ(sent[0].value("startdate").toInt(), qint64(DateToDayNumber(Wednesday)));

    // Keys follow the calendar across the new year.
    TKalmoraAvailableSchedule december, january;
    // A DayOfWeek of -1 marks a dated time, so the key has to come from AvailableDate.
    december.DayOfWeek = january.DayOfWeek = -1;
    december.AvailableDate = QDate(2026, 12, 30);
    january.AvailableDate = QDate(2027, 1, 4);
    // 30 December 2026 must sort before 4 January 2027. A key built from month and day without the
    // year would turn them round.
    EXPECT_LT(TKalmoraAvailableTimesPage::SortKey(december), TKalmoraAvailableTimesPage::SortKey(january));
    EXPECT_TRUE(Page->LastConflictLines().isEmpty());
}

TEST_F(AvailableTimesPage, WeeklyTimesBookSeriesAndProvidersAreBookedPerLocationWithTheirColumn)
{
    Open(true);
    Page->edtAvailableStarting->setDate(QDate(2026, 3, 1));
    // The end date counts only with this option chosen; otherwise the range from the start date
    // would set the end of the series.
    Page->rbxAvailableEnding->setChecked(true);
    Page->edtAvailableEnding->setDate(QDate(2026, 5, 31));
    Search({TSlotRow{60, 11, 540, QDate(), 3, QStringLiteral("Northgate")}}, true);
    ASSERT_EQ(Page->grdAvailableTimes->rowCount(), 1);
    Page->SetRowChecked(0, true);
    AnswerDialog();
    // Provider 11 works only at Northgate.
    Host.Resources.Answer(QStringLiteral("ProviderResourceID"), 101);
    // The two answers are used in order: 101 is the provider's column at Northgate, and 0 says
    // there is none at Eastside.
    Host.Resources.Answer(QStringLiteral("ProviderResourceID"), 0);
    Host.Resources.Answer(QStringLiteral("AddAppointment"), QStringLiteral("{\"id\":1,\"conflicts\":[]}"));
    Page->btnScheduleClick();
    const auto sent = Requests();
    // Two locations are checked but only one request goes out, because the location without a
    // column is skipped and reported.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].value("locationid").toInt(), 3);
    // The booking carries the column id that was looked up, 101, not the provider's own id 11.
    EXPECT_EQ(sent[0].value("presourceid").toInt(), 101);
    EXPECT_EQ(sent[0].value("recurrencetype").toString(), QStringLiteral("W"));
    EXPECT_TRUE(sent[0].value("wednesday").toBool());
    EXPECT_FALSE(sent[0].value("monday").toBool());
    // 31 May 2026 as a day number, counted from 30 December 1899. The end of the search becomes
    // the end of the series.
    EXPECT_EQ(sent[0].value("expirydate").toInt(), 46173);
    const auto lookups = Host.Resources.CallsOf(QStringLiteral("ProviderResourceID"));
    ASSERT_EQ(lookups.size(), 2u);
    EXPECT_EQ(lookups[1].Args, (QVariantList{11, 7}));
    // The location without the provider's column says so in the report.
    EXPECT_EQ(Page->LastConflictLines(), QStringList{"Every Wednesday at 09:00 AM=R11 is not scheduled at Eastside"});
}

TEST_F(AvailableTimesPage, RefusedAndUnbookedTimesAreReportedAndTheRunGoesOn)
{
    // Replaces the rights from SetUp, so 21010 is gone before the page is opened.
    SignIn({{21013, 0x8007}}); // no right to book appointments
    Open();
    Search({TSlotRow{60, 11, 540}, TSlotRow{60, 11, 600}});
    Page->SetRowChecked(0, true);
    AnswerDialog();
    Host.Resources.Answer(QStringLiteral("ProviderResourceID"), 101);
    Page->btnScheduleClick();
    // The refusal is per time and location and becomes a report line of time=reason. The dialog
    // was still confirmed, but no booking was sent.
    ASSERT_EQ(Page->LastConflictLines().size(), 1);
    EXPECT_EQ(Page->LastConflictLines()[0],
              QStringLiteral("Wednesday, March 04, 2026 at 09:00 AM=Access Denied at Northgate"));
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("AddAppointment")), 0);

    // With the right: an empty answer does not end the run.
    SignIn({{21010, 0x8007}});
    // Row 0 is still checked after the refused run, so this run has two times to book.
    Page->SetRowChecked(1, true);
    // The first run used up the dialog's answers, and the dialog opens once more.
    AnswerDialog();
    Host.Resources.Answer(QStringLiteral("ProviderResourceID"), 101);
    Host.Resources.Answer(QStringLiteral("ProviderResourceID"), 101);
    // An empty answer for 9:00 must become a "Not booked" line, and the time at 10:00 must still
    // be sent.
    Host.Resources.Answer(QStringLiteral("AddAppointment"), QString());
    // An id of 0 with a conflict is the other way to fail: the server answered, and the report
    // names the resource in the way. The conflict's date is a day number, like the dates in the
    // requests.
    Host.Resources.Answer(QStringLiteral("AddAppointment"),
                          QStringLiteral("{\"id\":0,\"conflicts\":[{\"date\":%1,\"time\":600,\"resource\":\"R11\"}]}")
                              .arg(qint64(DateToDayNumber(Wednesday))));
    Page->btnScheduleClick();
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("AddAppointment")), 2);
    ASSERT_EQ(Page->LastConflictLines().size(), 2);
    EXPECT_EQ(Page->LastConflictLines()[0], QStringLiteral("Wednesday, March 04, 2026 at 09:00 AM=Not booked"));
    EXPECT_TRUE(Page->LastConflictLines()[1].contains(QStringLiteral("R11"))) << Page->LastConflictLines()[1].toStdString();

    // A blocking run books with the blocking's description; cancelling sends nothing.
    Seams::Set(KalmoraScheduleSeams::NewScheduleDialogModal,
               std::function<TModalResult(TKalmoraNewScheduleDialogForm &)>([](TKalmoraNewScheduleDialogForm &) { return mrCancel; }));
    Page->btnBlockClick();
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("AddBlocking")), 0);
}

TEST_F(AvailableTimesPage, ATreatmentPlanSlotPrefillsTheSearchAndChecksTheFirstTimeOfEachWeekday)
{
    // Setup reads the plan and searches at once, so everything it needs is queued before Open.
    Host.Resources.Answer(QStringLiteral("TREATMENTPLANSCHEDULE_DETAIL"), QVariant(),
                          Rows("SERVICE_SCHEDULE", "TREATMENTPLANSCHEDULE_DETAIL",
                               {{{"SERVICELOCATION_ID", 3}, {"LOCATION", "Northgate"}, {"PROVIDER_ID", 11},
                                 {"PROVIDER", "Dr Ann"}, {"DAY_OF_WEEK", 3}, {"DAY_TIME", 600}, {"DURATION", 30},
                                 {"EXPIRY_DATE", QDate(2026, 5, 31).startOfDay()}}}));
    AnswerResources(); // the plan's location
    QList<TSlotRow> rows;
    // Two weekdays with two times each give four start times, as slot and duration are both 30.
    // Monday is answered although the plan asks for Wednesday, which lets the test see the first
    // time of more than one weekday being checked.
    for (int day : {1, 3})
        for (int time : {600, 630})
            rows << TSlotRow{30, 11, time, QDate(), 3, QStringLiteral("Northgate"), 30, 1, day};
    Host.Resources.Answer(QStringLiteral("RESOURCE_ALLOCATION"), QVariant(), SlotRows(rows));
    TKalmoraAvailableTimesContext c;
    c.TreatmentPlanScheduleID = 9;
    Open(false, c);
    const TScreenCall *call = Host.Resources.LastCall(QStringLiteral("RESOURCE_ALLOCATION"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->Args[4].toString(), QStringLiteral("11"));
    // The plan's expiry date becomes the end of the search.
    EXPECT_EQ(call->Args[2].toDateTime().date(), QDate(2026, 5, 31));
    EXPECT_EQ(call->Args[9].toInt(), 600); // Wednesday only
    EXPECT_EQ(call->Args[5].toInt(), 0);
    // The plan fixes the location, so the list is locked, and blocking is not offered.
    EXPECT_FALSE(Page->lstLocations->isEnabled());
    EXPECT_FALSE(Page->btnBlock->isEnabled());
    ASSERT_EQ(Page->grdAvailableTimes->rowCount(), 4);
    // Rows 0 and 2 are the 10:00 times of Monday and Wednesday; the 10:30 rows below them stay
    // unchecked. The selection list must agree with the boxes, hence the count of 2.
    EXPECT_TRUE(Page->RowChecked(0));
    EXPECT_FALSE(Page->RowChecked(1));
    EXPECT_TRUE(Page->RowChecked(2));
    EXPECT_EQ(Page->FScheduleSelection->Count(), 2);
}

TEST_F(AvailableTimesPage, AWaitingListEntrySearchesItsDaysAndHoursByDateUpToAYearAhead)
{
    // An entry without an expiry date, for Tuesday afternoons and any day's 9:00.
    Host.Resources.Answer(QStringLiteral("WAITLISTING_DETAIL"), QVariant(),
                          Rows("SERVICE_OPERATION", "WAITLISTING_DETAIL",
                               {{{"SERVICELOCATION_ID", 7}, {"LOCATION", "Eastside"}, {"PROVIDER_ID", 12},
                                 {"PROVIDER", "Dr Bob"}, {"DURATION", 45}}}));
    AnswerResources();
    // Weekday 0 stands for any day, and 2 is Tuesday, from 13:00 to 16:00. The any-day row has no
    // end time.
    Host.Resources.Answer(QStringLiteral("WAITINGLIST_SCHEDULE"), QVariant(),
                          Rows("SERVICE_OPERATION", "WAITINGLIST_SCHEDULE",
                               {{{"DAY_OF_WEEK", 0}, {"START_TIME", 540}, {"END_TIME", 0}},
                                {{"DAY_OF_WEEK", 2}, {"START_TIME", 780}, {"END_TIME", 960}}}));
    // One 45-minute slot on Tuesday 10 March fills the entry's 45 minutes by itself and gives a
    // single start time.
    Host.Resources.Answer(QStringLiteral("RESOURCE_ALLOCATION"), QVariant(),
                          SlotRows({TSlotRow{45, 12, 780, Wednesday.addDays(6), 7, QStringLiteral("Eastside"), 45}}));
    TKalmoraAvailableTimesContext c;
    c.WaitingListID = 4;
    Open(false, c);
    const TScreenCall *call = Host.Resources.LastCall(QStringLiteral("RESOURCE_ALLOCATION"));
    ASSERT_TRUE(call);
    // The entry's location wins over the 3 that Open puts into the context.
    EXPECT_EQ(call->Args[0].toString(), QStringLiteral("7"));
    EXPECT_EQ(call->Args[4].toString(), QStringLiteral("12"));
    // Without an expiry date the search ends twelve months after its start, which is tomorrow by
    // default.
    EXPECT_EQ(call->Args[2].toDateTime().date(), QDate::currentDate().addDays(1).addMonths(12));
    EXPECT_EQ(call->Args[7].toInt(), 780); // Tuesday's own hours win over the any-day row
    EXPECT_EQ(call->Args[8].toInt(), 960);
    EXPECT_EQ(call->Args[5].toInt(), 540);
    // The duration comes from the entry, not from the location's 30-minute interval.
    EXPECT_EQ(call->Args[19].toInt(), 45);
    EXPECT_EQ(call->Args[21].toString(), QStringLiteral("N")); // each free time on its date
    EXPECT_EQ(Page->grdAvailableTimes->rowCount(), 1);
    EXPECT_TRUE(Page->btnSchedule->isEnabled());
    EXPECT_FALSE(Page->btnBlock->isEnabled());
    EXPECT_FALSE(Page->lstResources->isEnabled());
    // Unlike a treatment plan, an entry leaves the choice to the user: the only time found is not
    // checked in advance.
    EXPECT_FALSE(Page->RowChecked(0));
}

TEST_F(AvailableTimesPage, HoursWithoutAnEndOrASlotRunTheWholeDayInQuarterHours)
{
    // Setup is called directly in this test, because Open would queue its own hours from 8:00 to
    // 17:00.
    Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Northgate=3"));
    Host.Resources.Answer(QStringLiteral("LOCATION_RESOURCES"), QVariant(),
                          Rows("SERVICE_SCHEDULE", "LOCATION_RESOURCES", {{{"ID", 11}, {"DESCRIPTION", "Dr Ann"}}}));
    // The end and the interval are both 0, and Monday is the only day named. The weekdays left out
    // must count as closed.
    Host.Resources.Answer(QStringLiteral("LocationSchedules"), QVariant(),
                          Rows("SERVICE_SCHEDULE", "LocationSchedules",
                               {{{"START_TIME", 480}, {"END_TIME", 0}, {"APPOINTMENT_LABEL_INTERVAL", 0}, {"MONDAY", "Y"}}}));
    // With this setting the day cells are filled with the location's hours; in the search test
    // they stay empty and are sent as 0.
    Host.Resources.User()->Settings()->SetScheduleDefaultToAllOperatingHours(true);
    TKalmoraAvailableTimesContext c;
    c.LocationID = 3;
    Page->Setup(c);
    // An interval of 0 cannot be used as a duration, so 15 minutes takes its place.
    EXPECT_EQ(Page->edtDuration->value(), 15);
    EXPECT_EQ(Page->DayStartTime(0), 480);
    // The day has 1440 minutes, and 1440 - 15 = 1425 leaves room for one last quarter of an hour.
    EXPECT_EQ(Page->DayEndTime(0), 1425); // 23:45, the last slot of the day
    EXPECT_EQ(Page->DayStartTime(1), 0);  // closed on Tuesdays here
    EXPECT_FALSE(Page->DayAvailable(1));
}
