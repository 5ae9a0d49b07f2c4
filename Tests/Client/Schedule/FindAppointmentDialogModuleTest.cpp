// The appointment finder without a server: which tabs show, the date range
// of the criteria, the checks before a search, the search's parameters and
// date order, flags that outlive a new search, row colours, the changes of
// flagged rows, undeleting, going to the book and printing.
#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "AppointmentEditorFixture.h"
#include "Calendar/OrbelCalendars.h"
#include "Colors.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraAppointmentDialog.h"
#include "Schedule/KalmoraAppointmentStatusDialogs.h"
#include "Schedule/KalmoraAvailableTimesPage.h"
#include "Schedule/KalmoraFindAppointmentDialogModule.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QRadioButton>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace FindAppointmentDialogModuleTestLocal {

// What the report was opened with.
struct TSeen
{
    // Execute fills this struct by position, so the order here must match its brace list.
    // StartDate and EndDate share a type, and swapping them would still compile and quietly record
    // the wrong range.
    int LocationID = 0;
    QString Status;
    QDateTime StartDate, EndDate;
    QString SearchModule;
    bool ShowDeleted = false;
};

// Stands in for the search result report, which comes with the reports.
class TApptSearchResultStandIn : public TKalmoraModule
{
    Q_OBJECT
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(int ResourceID MEMBER FResourceID)
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int DivisionID MEMBER FDivisionID)
    Q_PROPERTY(int StatusOption MEMBER FStatusOption)
    Q_PROPERTY(QString Status MEMBER FStatus)
    Q_PROPERTY(int ColorID MEMBER FColorID)
    Q_PROPERTY(QDateTime StartDate MEMBER FStartDate)
    Q_PROPERTY(QDateTime EndDate MEMBER FEndDate)
    Q_PROPERTY(QString SearchModule MEMBER FSearchModule)
    Q_PROPERTY(bool NewAppointments MEMBER FNewAppointments)
    Q_PROPERTY(bool ShowDeletedAppointments MEMBER FShowDeletedAppointments)
    Q_PROPERTY(bool ShowDeletedResources MEMBER FShowDeletedResources)
    Q_PROPERTY(bool ShowWebApptOnly MEMBER FShowWebApptOnly)
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 99140; }
    static QString ModuleName() { return QStringLiteral("ApptSearchResult"); }
    // Shows nothing and returns at once, so a print in a test does not wait for a user. The
    // property values are copied to static storage because a test holds no pointer to this
    // instance.
    TModalResult Execute() override
    {
        Opened = true;
        Last = {FLocationID, FStatus, FStartDate, FEndDate, FSearchModule, FShowDeletedAppointments};
        return mrOk;
    }
    // These back the Q_PROPERTY entries above, which let a value be set by its property name. The
    // ones that Execute does not copy to Last are accepted but cannot be checked afterwards.
    int FLocationID = 0, FResourceID = 0, FClientID = 0, FIncidentID = 0, FDivisionID = 0, FStatusOption = 0,
        FColorID = 0;
    QString FStatus, FSearchModule;
    QDateTime FStartDate, FEndDate;
    bool FNewAppointments = false, FShowDeletedAppointments = false, FShowDeletedResources = false,
         FShowWebApptOnly = false;

    // Static, so both outlive the module and the test that set them. SetUp resets Opened but not
    // Last, so a test must see Opened true before it trusts Last.
    static inline bool Opened = false;
    static inline TSeen Last;
};
const TKalmoraModuleRegistrar<TApptSearchResultStandIn> StandInRegistrar;

// One row of a search answer. The defaults make a pending, undeleted appointment at office 1
// without a colour, so a test names just what differs: {2, "B"} is a blocking with ID 2, and the
// sixth value sets the date.
struct TRow
{
    int ID;
    QString Status = QStringLiteral("P");
    int LocationID = 1;
    QString Deleted = QStringLiteral("N");
    int Color = 0;
    QDate Date = QDate(2026, 3, 4);
    QString Notes = QString();
};

// Builds the answer of a search with the field layout of the ascending query; the history test
// hands the same table to the descending query too. The rows keep the order of the list, which
// decides the row numbers in the grid.
TMemTable *Rows(const QList<TRow> &ARows)
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SEARCH_APPOINTMENT_ASC"));
    for (const TRow &r : ARows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(r.ID);
        t->FieldByName("SCHEDULE_DATE")->SetAsDateTime(r.Date.startOfDay());
        t->FieldByName("START_TIME")->SetAsInteger(540);
        t->FieldByName("DURATION")->SetAsInteger(30);
        t->FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Row %1").arg(r.ID));
        t->FieldByName("STATUS")->SetAsString(r.Status);
        t->FieldByName("COLOR")->SetAsInteger(r.Color);
        t->FieldByName("LOCATION_ID")->SetAsInteger(r.LocationID);
        t->FieldByName("DELETED")->SetAsString(r.Deleted);
        t->FieldByName("NOTES")->SetAsString(r.Notes);
        t->FieldByName("WEB_BYCLIENT")->SetAsString(QStringLiteral("N"));
        t->Post();
    }
    // Appending leaves the cursor on the last row, so it is put back for a reader that starts at
    // the current one.
    t->First();
    return t;
}

// One answer row of a query with the given fields.
TMemTable *Detail(const QString &AFunc, std::initializer_list<std::pair<const char *, QVariant>> AValues)
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_SCHEDULE"), AFunc);
    t->Append();
    // Fields are found by name and may come in any order; those that are not listed keep the value
    // a freshly appended row has.
    for (const auto &v : AValues)
        t->FieldByName(QString::fromLatin1(v.first))->SetValue(v.second);
    t->Post();
    t->First();
    return t;
}

// Both ends are included, so Ids(1, 9) gives nine ids. The list is empty when AFrom is greater
// than ATo.
QList<int> Ids(int AFrom, int ATo)
{
    QList<int> ids;
    for (int i = AFrom; i <= ATo; ++i)
        ids << i;
    return ids;
}

// A new fixture is built for each test, so host, answers and call counts start fresh. The
// messaging callbacks and dialog seams are static and would carry over, so SetUp and TearDown set
// and clear them. The usual order in a test is SignIn, Open, Search, then the action under test.
class FindAppointments : public ::testing::Test
{
protected:
    // Must be declared before Res, which binds to a member of it: members are initialised in the
    // order of their declaration.
    TScreenHost Host;
    TFakeScreenResources &Res = Host.Resources;
    // Null until Open has run. Search, RowOf and FlagAll use it unchecked, so a test asserts the
    // result of Open first.
    TKalmoraFindAppointmentDialogModuleForm *F = nullptr;
    // Pairs of messaging client and office, in the order the finder reported them. Nothing clears
    // the list within a test, so it holds the updates since the test began.
    QList<std::pair<int, int>> WiredUpdates;

    void SetUp() override
    {
        // The lambda captures this fixture but is stored in a static, so TearDown has to drop it
        // before the fixture is destroyed.
        TKalmoraFindAppointmentDialogModuleForm::Messaging.UpdateWiredClient = [this](int AWC, int ALocation) {
            WiredUpdates.append({AWC, ALocation});
        };
        TKalmoraFindAppointmentDialogModuleForm::Messaging.ClientText = [](int, int, int, const QString &) {};
        TKalmoraFindAppointmentDialogModuleForm::Messaging.StaffText = [](int, const QString &) {};
        // Answers the delete dialog with Yes without showing it; a modal dialog would otherwise
        // wait for a user.
        Seams::Set(KalmoraScheduleSeams::DeleteAppointmentDialogModal,
                   std::function<TModalResult(TKalmoraDeleteAppointmentDialogForm &)>([](TKalmoraDeleteAppointmentDialogForm &) { return mrYes; }));
        Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal, {});
        TApptSearchResultStandIn::Opened = false;
        // Known settings for the tests below: no reason is asked on cancelling and no default
        // colours exist. With a default colour set, the expected row colours would be different
        // ones.
        Res.GlobalSettings()->SetNeedCommentForAppointmentCancellation(false);
        Res.GlobalSettings()->SetDefaultBlockingColor(0);
        Res.GlobalSettings()->SetDefaultAppointmentColor(0);
    }
    void TearDown() override
    {
        // The appointment editor's seam is cleared below as well, although SetUp does not set it:
        // the editing test installs a handler that refers to its own local variables, and these
        // are gone by now.
        TKalmoraFindAppointmentDialogModuleForm::Messaging = {};
        Seams::Set(KalmoraScheduleSeams::DeleteAppointmentDialogModal, {});
        Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal, {});
        Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal, {});
    }

    // Grants pairs of a right and its mask for office 1. It may be called again while the finder
    // is open, as the deletion test does to exchange one right for another.
    void SignIn(const QList<QPair<int, int>> &ARights)
    {
        Res.SignInWith(ARights, 1);
    }

    // Queues the answers the finder reads while opening, then opens it and keeps its form in F.
    // Returns null when no module is active or the active one has another form, so callers wrap it
    // in ASSERT_TRUE.
    TKalmoraFindAppointmentDialogModuleForm *Open(const QStringList &AParams = {}, const QVariantList &AArgs = {},
                                                  const QString &ALocations = QStringLiteral("Main=1\r\nNorth=2"))
    {
        // The embedded available-times page reads the locations first.
        const bool withPage = !AParams.contains(QStringLiteral("NoAvailableTimes"));
        // Answers of the same name are handed out in the order they were queued, so the embedded
        // page takes one copy and the finder the next. With NoAvailableTimes a single copy is
        // queued, as the page does not read.
        if (withPage)
            Res.Answer(QStringLiteral("UserLocations"), ALocations);
        Res.Answer(QStringLiteral("UserLocations"), ALocations);
        // One resource each of types 0, 3 and 2. The type 3 entry is the group that the finder has
        // to leave out of its list.
        Res.Answer(QStringLiteral("Resources"),
                   QStringLiteral(R"([{"resourcetype":0,"description":"Dr Ann","id":11},)"
                                  R"({"resourcetype":3,"description":"Group","id":12},)"
                                  R"({"resourcetype":2,"description":"Laser","id":13}])"));
        Res.Answer(QStringLiteral("Description"), QStringLiteral("Sports=77"));
        Host.Manager->ShowModule(QStringLiteral("M_0_H"), AParams, AArgs);
        TKCustomModule *m = Host.Manager->ActiveModule();
        F = m ? qobject_cast<TKalmoraFindAppointmentDialogModuleForm *>(m->Form()) : nullptr;
        return F;
    }
    // Answers the next search with these rows and runs it.
    void Search(const QList<TRow> &ARows)
    {
        // The answer has to be queued before the click, because the click runs the query at once.
        // It is queued for the ascending query, so this helper suits a finder that sorts by
        // ascending date.
        Res.Answer(QStringLiteral("SEARCH_APPOINTMENT_ASC"), QVariant(), Rows(ARows));
        F->btnSearchClick();
    }
    // Counts since the fixture was built, not since the last step, so expected numbers are running
    // totals: a second search in a test gives 2.
    int Count(const char *AFunc) const { return Res.CallCount(QString::fromLatin1(AFunc)); }
    // Tests address rows by ID because a new search may move them. Gives -1 when the ID is not
    // listed.
    int RowOf(int AID) const
    {
        for (int r = 0; r < F->RowCount(); ++r)
            if (F->RowValue(r, "ID").toInt() == AID)
                return r;
        return -1;
    }
    // Looks at the latest call only. Params and Args run in parallel, so the position of the name
    // is the position of its value. A call never made or an unknown name gives an invalid
    // QVariant, which toInt turns into 0.
    QVariant Param(const char *AFunc, const char *AName) const
    {
        const TFakeCall *c = Res.LastCall(QString::fromLatin1(AFunc));
        if (!c)
            return QVariant();
        const int i = c->Params.indexOf(QString::fromLatin1(AName));
        return i < 0 ? QVariant() : c->Args.value(i);
    }
    // The result of RowOf goes straight to SetFlag, so the ids must be in the current search
    // result.
    void FlagAll(const QList<int> &AIDs)
    {
        for (int id : AIDs)
            F->SetFlag(RowOf(id), true);
    }
};

} // namespace FindAppointmentDialogModuleTestLocal

using namespace FindAppointmentDialogModuleTestLocal;

TEST_F(FindAppointments, TheContextsDecideWhichTabsShowAndWhichIsActive)
{
    SignIn({{21070, 0x8000}});
    // Each context name in Params is paired with the value at the same position in Args. A waiting
    // list entry or a treatment plan leaves just the available times, and that page is then the
    // active one.
    const struct
    {
        const char *Name;
        QStringList Params;
        QVariantList Args;
        bool Appointments, Available, AvailableActive;
    } cases[] = {
        {"plain", {}, {}, true, true, false},
        {"waiting list", {QStringLiteral("WaitingListID")}, {7}, false, true, true},
        {"treatment plan", {QStringLiteral("TreatmentPlanScheduleID")}, {3}, false, true, true},
        {"no available times", {QStringLiteral("NoAvailableTimes")}, {true}, true, false, false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(Open(c.Params, c.Args)) << c.Name;
        // Tabs are hidden rather than removed, so the pages can still be looked up by their
        // widget.
        EXPECT_EQ(F->pcMain->isTabVisible(F->pcMain->indexOf(F->tshAppointments)), c.Appointments) << c.Name;
        EXPECT_EQ(F->pcMain->isTabVisible(F->pcMain->indexOf(F->tsAvailableTimes)), c.Available) << c.Name;
        EXPECT_EQ(F->pcMain->currentWidget() == F->tsAvailableTimes, c.AvailableActive) << c.Name;
        // Closes the finder so that the next case opens a new one with its own contexts instead of
        // meeting the previous one.
        Host.Manager->ActiveModule()->Close();
    }
}

// ComputeRange is static, so the rules for the end date are checked without a session or an open
// form.
TEST_F(FindAppointments, TheRangeAddsDaysWeeksMonthsAndYears)
{
    const QDate jan15(2026, 1, 15);
    // Within uses Count and Unit: 15 January plus "2" "M" ends on 15 March. Otherwise EndingOn
    // takes EndText, and with neither the end is the start itself. Unreadable end text becomes
    // today, and a missing start counts from today, so "1" "D" ends tomorrow.
    const struct
    {
        QDate Start;
        bool Within;
        const char *Count, *Unit;
        bool EndingOn;
        const char *EndText;
        QDateTime End;
    } cases[] = {
        {jan15, true, "2", "M", false, "", QDate(2026, 3, 15).startOfDay()},
        {QDate(2026, 1, 31), true, "1", "M", false, "", QDate(2026, 2, 28).startOfDay()}, // clipped
        {jan15, true, "3", "D", false, "", jan15.startOfDay().addSecs(72 * 3600)},
        {jan15, true, "2", "Y", false, "", QDate(2028, 1, 15).startOfDay()},
        {jan15, true, "1", "W", false, "", QDate(2026, 1, 22).startOfDay()},
        {jan15, true, "x", "W", false, "", QDate(2026, 1, 22).startOfDay()}, // not a number: 1
        {jan15, false, "", "", false, "", jan15.startOfDay()},
        {jan15, false, "", "", true, "2026-02-01", QDate(2026, 2, 1).startOfDay()},
        {jan15, false, "", "", true, "no date", QDate::currentDate().startOfDay()},
        {QDate(), true, "1", "D", false, "", QDate::currentDate().addDays(1).startOfDay()},
    };
    for (const auto &c : cases) {
        const TKalmoraFinderRange r = TKalmoraFindAppointmentDialogModuleForm::ComputeRange(
            c.Start, c.Within, QLatin1String(c.Count), QLatin1String(c.Unit), c.EndingOn, QLatin1String(c.EndText));
        EXPECT_EQ(r.EndDate, c.End) << c.Count << c.Unit << c.EndText;
    }
}

TEST_F(FindAppointments, OpeningFillsTheCriteriaAndChecksComeBeforeAnyQuery)
{
    SignIn({{21070, 0x8000}});
    ASSERT_TRUE(Open());
    // Items are held as name=value; the value 0 stands for no restriction to one office.
    EXPECT_EQ(F->cbxLocations->Items()->Strings(0), QStringLiteral("<All Locations>=0"));
    EXPECT_TRUE(F->cbxLocations->isEnabled());
    // The list opens on office 1 although the entry for all locations comes first.
    EXPECT_EQ(F->cbxLocations->GetAsValue(), QStringLiteral("1"));
    // a group is no resource of the finder
    EXPECT_EQ(F->cbxResources->Items()->Text().split(QStringLiteral("\n"), Qt::SkipEmptyParts).size(), 3);
    EXPECT_EQ(F->cbxIncidents->Items()->Strings(0), QStringLiteral("<All Active Incidents>=0"));
    EXPECT_EQ(F->cbxColors->Items()->Strings(1), QStringLiteral("Regular appointment color=-1"));
    // The preset is one week starting tomorrow, so today's appointments are not part of the first
    // search.
    EXPECT_EQ(F->edtStartingOn->AsDate(), QDate::currentDate().addDays(1));
    EXPECT_TRUE(F->rbxWithIn->isChecked());
    EXPECT_EQ(F->cbxWithInOptions->GetAsValue(), QStringLiteral("W"));

    // An empty start has to be refused by the check itself: ComputeRange would replace a missing
    // start by today and the search would run with a range nobody chose.
    F->edtStartingOn->SetAsValue(QString());
    F->btnSearchClick();
    EXPECT_EQ(F->LastHint, QStringLiteral("Start date is missing."));
    EXPECT_EQ(F->LastHintControl, F->edtStartingOn);
    EXPECT_EQ(Count("SEARCH_APPOINTMENT_ASC"), 0);
    // A valid start is needed here, or the first check would stop the print before the end date is
    // looked at.
    F->edtStartingOn->SetAsDate(QDate(2026, 1, 15));
    // No end date has been entered yet, so choosing this button alone makes the criteria
    // incomplete. Printing has to run the same checks as searching, before the report is opened.
    F->rbxEndingOn->setChecked(true);
    F->btnPrintClick();
    EXPECT_EQ(F->LastHint, QStringLiteral("End date is missing."));
    EXPECT_FALSE(TApptSearchResultStandIn::Opened);

    // "don't have" drops the choice-all status and searches with option 1
    F->cbxStatusOption->SetAsValue(QStringLiteral("1"));
    F->StatusOptionChange();
    // IndexOfName gives a negative number for a missing name, which is what is wanted here: "don't
    // have" combined with any status would make no sense.
    EXPECT_LT(F->cbxAppointmentStatus->Items()->IndexOfName(QStringLiteral("<Any Status>")), 0);
    F->cbxAppointmentStatus->SetAsValue(QStringLiteral("P"));
    F->rbxWithIn->setChecked(true);
    Search({{1}});
    EXPECT_EQ(Param("SEARCH_APPOINTMENT_ASC", "StatusOption").toInt(), 1);
    EXPECT_EQ(Param("SEARCH_APPOINTMENT_ASC", "Status").toString(), QStringLiteral("P"));
    // The preset of one week applies again: 15 January plus one week is 22 January.
    EXPECT_EQ(Param("SEARCH_APPOINTMENT_ASC", "EndDate").toDateTime(), QDate(2026, 1, 22).startOfDay());
    EXPECT_EQ(F->SearchResult(), F->DataSetByName(QStringLiteral("Search.Appointment")));
    EXPECT_EQ(F->RowCount(), 1);
}

TEST_F(FindAppointments, OneLocationIsFixedWithoutAChoiceAllEntry)
{
    SignIn({{21070, 0x8000}});
    // With one office there is nothing to choose, so the list holds that office alone and is
    // disabled.
    ASSERT_TRUE(Open({}, {}, QStringLiteral("Main=1")));
    EXPECT_FALSE(F->cbxLocations->isEnabled());
    EXPECT_EQ(F->cbxLocations->Items()->Count(), 1);
}

TEST_F(FindAppointments, ResourceHeadingsAreDrawnAsRulesAndTheColourListDropsDownWider)
{
    SignIn({{21070, 0x8000}});
    ASSERT_TRUE(Open());
    // Replaces the list by a heading at index 0 and a resource at index 1; the two draw calls
    // below refer to these indexes.
    F->cbxResources->SetItems(QStringList{QStringLiteral("All Providers=-1"), QStringLiteral("Dr Ann=11")});
    const QColor white(Qt::white);
    for (const bool selected : {false, true}) {
        SCOPED_TRACE(selected);
        QImage image(200, 16, QImage::Format_RGB32);
        // Magenta is neither of the two expected backgrounds, so a matching pixel proves that the
        // handler painted the row.
        image.fill(Qt::magenta);
        QPainter p(&image);
        QRect row(0, 0, 200, 16);
        int imageIndex = -1;
        bool handled = false;
        F->cbxResources->OnDrawListItem(F->cbxResources, p, 0, selected, row, imageIndex, handled);
        // Painting has to end before the image is read, otherwise the pixels may not be final.
        p.end();
        EXPECT_TRUE(handled);
        const QColor back = selected ? ColorToQColor(clHighlight) : white;
        EXPECT_EQ(image.pixelColor(1, 1), back);
        // the rule runs through the middle at both ends, the name sits between
        EXPECT_NE(image.pixelColor(1, 8), back);
        EXPECT_NE(image.pixelColor(198, 8), back);
        int inked = 0;
        // Counts pixels of the name between x 20 and 99. Row 8 is skipped because the rule runs
        // there and would be counted as ink even if no name were drawn.
        for (int x = 20; x < 100; ++x)
            for (int y = 0; y < 16; ++y)
                inked += y != 8 && image.pixelColor(x, y) != back;
        EXPECT_GT(inked, 20) << "the name";
    }
    // A resource draws as any item, with its kind's picture.
    QImage image(200, 16, QImage::Format_RGB32);
    QPainter p(&image);
    QRect row(0, 0, 200, 16);
    int imageIndex = -1;
    bool handled = false;
    F->cbxResources->OnDrawListItem(F->cbxResources, p, 1, false, row, imageIndex, handled);
    // Left false, the handler leaves the drawing of the item to the combo box and supplies just
    // the picture index.
    EXPECT_FALSE(handled);
    EXPECT_EQ(imageIndex, 35);

    int width = 100;
    ASSERT_TRUE(F->cbxColors->OnMeasureDropdownWidth);
    // The handler receives the width by reference and widens it: 100 becomes 116.
    F->cbxColors->OnMeasureDropdownWidth(F->cbxColors, 100, 0, width);
    EXPECT_EQ(width, 116);
}

TEST_F(FindAppointments, HistoryAndTheDateHeaderSetTheRangeAndTheOrder)
{
    SignIn({{21070, 0x8000}});
    ASSERT_TRUE(Open());
    Res.Answer(QStringLiteral("SEARCH_APPOINTMENT_ASC"), QVariant(), Rows({{1}}));
    // The button sets its own criteria: from 1 January 2000 up to today, with status 0 for any
    // status, whatever the preset was.
    F->btnHistoryClick();
    EXPECT_EQ(Param("SEARCH_APPOINTMENT_ASC", "StartDate").toDateTime(), QDate(2000, 1, 1).startOfDay());
    EXPECT_EQ(Param("SEARCH_APPOINTMENT_ASC", "EndDate").toDateTime(), QDate::currentDate().startOfDay());
    EXPECT_EQ(Param("SEARCH_APPOINTMENT_ASC", "Status").toString(), QStringLiteral("0"));

    // Each click on the date header turns the order round and searches again. The order is chosen
    // by the name of the query, ASC or DEC, so each click needs an answer under the right name.
    Res.Answer(QStringLiteral("SEARCH_APPOINTMENT_DEC"), QVariant(), Rows({{1}}));
    F->DateHeaderClick();
    EXPECT_EQ(Count("SEARCH_APPOINTMENT_DEC"), 1);
    Res.Answer(QStringLiteral("SEARCH_APPOINTMENT_ASC"), QVariant(), Rows({{1}}));
    F->DateHeaderClick();
    // Two in total: the history search and the second header click.
    EXPECT_EQ(Count("SEARCH_APPOINTMENT_ASC"), 2);

    Res.Answer(QStringLiteral("SEARCH_APPOINTMENT_ASC"), QVariant(), Rows({{1}}));
    F->btnTodayClick();
    // Today's search has its own module name, which is later handed to the report. Its status P
    // limits it to pending appointments.
    EXPECT_EQ(F->SearchModuleName(), QStringLiteral("PendingAppointments"));
    EXPECT_EQ(Param("SEARCH_APPOINTMENT_ASC", "Status").toString(), QStringLiteral("P"));
    EXPECT_EQ(Param("SEARCH_APPOINTMENT_ASC", "EndDate").toDateTime(), QDate::currentDate().startOfDay());

    // The report gets the criteria of the last search, so what is printed matches what is listed.
    F->btnPrintClick();
    ASSERT_TRUE(TApptSearchResultStandIn::Opened);
    EXPECT_EQ(TApptSearchResultStandIn::Last.SearchModule, QStringLiteral("PendingAppointments"));
    EXPECT_EQ(TApptSearchResultStandIn::Last.Status, QStringLiteral("P"));
    EXPECT_EQ(TApptSearchResultStandIn::Last.LocationID, 1);
    EXPECT_EQ(TApptSearchResultStandIn::Last.EndDate, QDate::currentDate().startOfDay());
}

TEST_F(FindAppointments, FlagsOutliveANewSearchAndRowsTakeTheirColours)
{
    SignIn({{21070, 0x8000}});
    ASSERT_TRUE(Open());
    Search({{1}, {2, QStringLiteral("B")}, {3, QStringLiteral("P"), 1, QStringLiteral("N"), 0xC0E8C0}});
    F->SetFlag(RowOf(1), true);
    F->ToggleFlag(RowOf(2));
    EXPECT_TRUE(F->IsFlagged(RowOf(2)));
    // Rows 1 and 2 are both flagged and both have colour 0, so it is the status that makes them
    // differ. Row 3 is not flagged and shows its own colour.
    EXPECT_EQ(F->RowColor(RowOf(2)), 0x800080u); // a blocking without any colour
    EXPECT_EQ(F->RowColor(RowOf(1)), 0x80FFFFu);
    EXPECT_EQ(F->RowColor(RowOf(3)), 0xC0E8C0u);
    EXPECT_EQ(F->RowStatusImage(RowOf(1)), 3);

    // Row 3 now stands first, where the flagged row 1 stood before. Flags kept by row number would
    // mark the wrong appointment here; they are kept by ID.
    Search({{3}, {1}, {4}});
    EXPECT_TRUE(F->IsFlagged(RowOf(1)));
    EXPECT_FALSE(F->IsFlagged(RowOf(3)));
    // the blocking is no longer listed but stays flagged
    EXPECT_EQ(F->Selections().keys(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Unflagging takes out this one ID; the flag of the unlisted blocking is not touched.
    F->SetFlag(RowOf(1), false);
    EXPECT_EQ(F->Selections().keys(), QStringList{QStringLiteral("2")});
    // A blocking without its own colour takes the default blocking colour when there is one. With
    // that default at 0, as in the rows above, it falls back to 0x800080.
    EXPECT_EQ(TKalmoraFindAppointmentDialogModuleForm::AppointmentColor(0, true, 0x123456, 0), 0x123456u);

    // a click in the first column flags the row, a second one unflags it
    F->show();
    QTableWidget *g = F->grdAppointments;
    // The cell's rectangle is in the coordinates of the viewport, so the clicks are sent to the
    // viewport and not to the table.
    const QPoint flagCell = g->visualItemRect(g->item(RowOf(3), 0)).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, flagCell);
    EXPECT_TRUE(F->IsFlagged(RowOf(3)));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, flagCell);
    EXPECT_FALSE(F->IsFlagged(RowOf(3)));
    F->hide();
}

TEST_F(FindAppointments, TenFlaggedRowsAskBeforeTheyAreDeleted)
{
    SignIn({{21070, 0x8000}, {21012, 0x8000}, {21014, 0x8000}});
    ASSERT_TRUE(Open());
    QList<TRow> rows;
    for (int id : Ids(1, 10))
        rows << TRow{id};
    Search(rows);
    FlagAll(Ids(1, 9));
    // Deleting is followed by a new search, which needs its own answer. It returns the same ten
    // ids, so the flags find their rows again.
    Res.Answer(QStringLiteral("SEARCH_APPOINTMENT_ASC"), QVariant(), Rows(rows));
    F->actDeleteAppointmentExecute();
    // Nine flagged rows are still deleted without a question; the tenth makes the difference.
    EXPECT_TRUE(Res.Questions.isEmpty());
    EXPECT_EQ(Count("DeleteAppointment"), 9);

    // The flags of 1 to 9 have survived the deletion and the new search, so this one brings the
    // number to ten.
    FlagAll({10});
    Res.ConfirmAnswer = false;
    F->actDeleteAppointmentExecute();
    ASSERT_EQ(Res.Questions.size(), 1);
    EXPECT_EQ(Res.Questions.first(), QStringLiteral("You have asked to delete a large number of appointments. Are you "
                                                    "sure you want to continue to process?"));
    // Still the nine calls from before: answering No sends nothing.
    EXPECT_EQ(Count("DeleteAppointment"), 9);
}

TEST_F(FindAppointments, DeletingNeedsTheRightOfEachKindAndUpdatesEachMessagingClientOnce)
{
    SignIn({{21070, 0x8000}, {21014, 0x8000}});
    ASSERT_TRUE(Open());
    // Right 21014 covers blockings and 21012 appointments. With 21014 alone, blocking 2 is deleted
    // and appointment 1 is passed over but keeps its flag.
    Search({{1}, {2, QStringLiteral("B")}});
    FlagAll({1, 2});
    Res.Answer(QStringLiteral("SEARCH_APPOINTMENT_ASC"), QVariant(), Rows({{1}}));
    F->actDeleteAppointmentExecute();
    ASSERT_EQ(Count("DeleteAppointment"), 1);
    EXPECT_EQ(Res.LastCall(QStringLiteral("DeleteAppointment"))->Args,
              (QVariantList{2, QStringLiteral("N"), QVariant()}));
    EXPECT_EQ(Count("SEARCH_APPOINTMENT_ASC"), 2); // the search ran again

    // the same messaging client at one office is updated once
    SignIn({{21070, 0x8000}, {21012, 0x8000}});
    Search({{5}, {6}, {7, QStringLiteral("P"), 2}});
    FlagAll({5, 6, 7});
    // Three answers for the three calls that are made, for 1, 5 and 6. All name messaging client
    // 40 at office 1, which has to give one update and not three.
    Res.Answer(QStringLiteral("DeleteAppointment"), 40);
    Res.Answer(QStringLiteral("DeleteAppointment"), 40);
    Res.Answer(QStringLiteral("DeleteAppointment"), 40);
    F->actDeleteAppointmentExecute();
    // 1 is still flagged and goes with them; 2 (the blocking) is passed over
    // without its right, 7 at office 2 where nothing is granted
    EXPECT_EQ(WiredUpdates, (QList<std::pair<int, int>>{{40, 1}}));
}

// The reason asked is written below each appointment's own note, which the
// status call would otherwise overwrite; without a reason the note stays.
TEST_F(FindAppointments, CancelSendsOneNoteForAllAndLeavesBlockingsAlone)
{
    SignIn({{21070, 0x8000}, {22500, 0x8000}});
    ASSERT_TRUE(Open());
    Res.GlobalSettings()->SetNeedCommentForAppointmentCancellation(true);
    int shown = 0;
    Seams::Set(KalmoraScheduleSeams::AppointmentNotesDialogModal,
               std::function<TModalResult(TKalmoraAppointmentNotesDialogForm &)>([&](TKalmoraAppointmentNotesDialogForm &d) {
        // The first answer is blank, so the dialog must come up again. The counter shows that it
        // was asked twice in all, and not once for each appointment.
        ++shown;
        d.memNotes->SetAsValue(shown == 1 ? QStringLiteral("  ") : QStringLiteral("Snowed in"));
        return mrOk;
    }));
    Search({{1}, {2}, {3, QStringLiteral("B")}});
    FlagAll({1, 2, 3});
    // The finder reads the stored note before each status change. The first appointment has one
    // and the second has none, which covers both ways of joining the reason.
    Res.Answer(QStringLiteral("APPOINTMENT_DETAIL"), QVariant(),
               Detail(QStringLiteral("APPOINTMENT_DETAIL"), {{"NOTES", QStringLiteral("Bring the knee brace")}}));
    Res.Answer(QStringLiteral("APPOINTMENT_DETAIL"), QVariant(), Detail(QStringLiteral("APPOINTMENT_DETAIL"), {{"NOTES", QString()}}));
    // Both changes report messaging client 55 at office 1, so a single update is expected.
    for (int wc : {55, 55})
        Res.Answer(QStringLiteral("ChangeAppointmentStatus"), QVariant(),
                   Detail(QStringLiteral("ChangeAppointmentStatus"),
                          {{"LOCATION_ID", 1}, {"WC_ID", wc}, {"CLIENT_ID", 9}, {"APPT_DATE", QDate(2026, 3, 4)}}));
    Res.Answer(QStringLiteral("SEARCH_APPOINTMENT_ASC"), QVariant(), Rows({{1}, {2}, {3, QStringLiteral("B")}}));
    Res.ConfirmAnswer = true;
    F->actCancelAppointmentsExecute();
    EXPECT_EQ(shown, 2); // the blank note was refused once
    const auto calls = Res.CallsOf(QStringLiteral("ChangeAppointmentStatus"));
    // Two calls for three flagged rows: the blocking is left out.
    ASSERT_EQ(calls.size(), 2u);
    // A stored note comes first and the reason follows on a new line; without a stored note the
    // reason stands alone, with no empty line before it.
    const QStringList notes{QStringLiteral("Bring the knee brace\nSnowed in"), QStringLiteral("Snowed in")};
    for (size_t i = 0; i < calls.size(); ++i) {
        const TFakeCall &c = calls[i];
        EXPECT_EQ(c.Args.value(c.Params.indexOf(QStringLiteral("Note"))).toString(), notes[qsizetype(i)]);
        EXPECT_EQ(c.Args.value(c.Params.indexOf(QStringLiteral("Status"))).toString(), QStringLiteral("X"));
    }
    EXPECT_EQ(F->LastSkippedBlockings, 1);
    EXPECT_TRUE(Res.Messages.last().contains(QStringLiteral("1 flagged blocking(s) were not cancelled.")));
    EXPECT_EQ(WiredUpdates, (QList<std::pair<int, int>>{{55, 1}}));
    EXPECT_EQ(Count("SEARCH_APPOINTMENT_ASC"), 2);
    EXPECT_EQ(F->Selections().size(), 3); // the flags stay on the same ids
}

TEST_F(FindAppointments, UndeleteAndBackToPendingChangeTheRowInPlace)
{
    SignIn({{21070, 0x8000}, {21015, 0x8000}, {22500, 0x8000}});
    ASSERT_TRUE(Open());
    // Row 1 is a deleted appointment, row 2 a deleted blocking and row 3 cancelled but not
    // deleted, so undeleting and the status menu are each tried on a row that allows them and on
    // one that does not.
    Search({{1, QStringLiteral("X"), 1, QStringLiteral("Y")}, {2, QStringLiteral("B"), 1, QStringLiteral("Y")},
            {3, QStringLiteral("X")}});
    // Moving to a row brings the actions up to date, so their enabled state is read after each
    // move.
    F->SetCurrentRow(RowOf(1));
    EXPECT_TRUE(F->actUndeleteAppointment->isEnabled());
    EXPECT_FALSE(F->StatusMenuAllowed(RowOf(1))); // deleted: no status menu
    F->SetCurrentRow(RowOf(2));
    EXPECT_FALSE(F->actUndeleteAppointment->isEnabled()); // blockings need 21016

    F->SetCurrentRow(RowOf(1));
    Res.ConfirmAnswer = true;
    // The answer is the messaging client to update, here 31 at the office of the row.
    Res.Answer(QStringLiteral("UndeleteAppointment"), 31);
    F->actUndeleteAppointmentExecute();
    EXPECT_EQ(F->RowValue(RowOf(1), "DELETED").toString(), QStringLiteral("N"));
    // The row is changed locally to match the server. That must not count as unsaved input,
    // although a field was written.
    EXPECT_FALSE(F->IsModified());
    EXPECT_EQ(WiredUpdates, (QList<std::pair<int, int>>{{31, 1}}));
    EXPECT_EQ(Count("SEARCH_APPOINTMENT_ASC"), 1); // no new search

    F->SetCurrentRow(RowOf(3));
    EXPECT_TRUE(F->StatusMenuAllowed(RowOf(3)));
    Res.Answer(QStringLiteral("ChangeAppointmentStatus"), 1);
    F->actPendingExecute();
    EXPECT_EQ(F->RowValue(RowOf(3), "STATUS").toString(), QStringLiteral("P"));
    EXPECT_FALSE(F->IsModified());
    F->actPendingExecute(); // already pending: nothing is sent
    EXPECT_EQ(Count("ChangeAppointmentStatus"), 1);
}

TEST_F(FindAppointments, GotoSchedulerGivesTheBookTheAppointmentsColumn)
{
    SignIn({{21070, 0x8000}, {10030, 0x8000}});
    ASSERT_TRUE(Open());
    // Kept now, because the steps below look at the finder's neighbours in the module chain and
    // need the finder itself.
    TKCustomModule *finder = Host.Manager->ActiveModule();
    Search({{8}});
    F->SetCurrentRow(0);
    ASSERT_TRUE(F->actGotoScheduler->isEnabled());
    // Builds a new table for each answer, as each of the two visits to the book reads the details
    // once.
    const auto detail = [] {
        return Detail(QStringLiteral("APPOINTMENT_DETAIL"), {{"LOCATION_ID", 1},
                                                             {"CLIENT_ID", 5},
                                                             {"INCIDENT_ID", 6},
                                                             {"APPOINTMENT_DATE", QDate(2026, 3, 4)},
                                                             {"EQUIPMENT_RESOURCEID", 13}});
    };
    // Before the finder stands a screen other than the book: a book is put
    // in between and the finder closes with Cancel.
    ASSERT_TRUE(Host.Manager->InsertModule(QStringLiteral("ApptSearchResult"), finder, {}, {}));
    Res.Answer(QStringLiteral("APPOINTMENT_DETAIL"), QVariant(), detail());
    F->actGotoSchedulerExecute();
    // The module directly before the finder, which is the place where the book has to be put.
    TKCustomModule *book = finder->NextModule(-1);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->ClassType()->ModuleName(), QStringLiteral("M_A_3"));
    EXPECT_EQ(F->property("ModalResult").toInt(), int(mrCancel));
    EXPECT_EQ(finder->GetContexts(QStringLiteral("ApptID")).toInt(), 8);
    // The booking has just an equipment resource, so the type is "E" and ResourceID is -3, not the
    // resource's own id 13. Values are compared as text, so numbers, letters and the boolean fit
    // in one table.
    const struct
    {
        const char *Name;
        QVariant Value;
    } expected[] = {{"ApptID", 8},       {"FocusAppt", true},  {"Row", -1},        {"Col", -1},
                    {"HorzOffset", -1},  {"VertOffset", -1},   {"ResourceID", -3}, {"ResourceType", "E"},
                    {"ClientID", 5},     {"IncidentID", 6},    {"LocationID", 1}};
    for (const auto &e : expected)
        EXPECT_EQ(book->GetContexts(QLatin1String(e.Name)).toString(), e.Value.toString()) << e.Name;

    // Now the book stands before the finder: it is used, closing with OK.
    Res.Answer(QStringLiteral("APPOINTMENT_DETAIL"), QVariant(), detail());
    F->actGotoSchedulerExecute();
    // The same book as before: a second visit must not put another one in the chain.
    EXPECT_EQ(finder->NextModule(-1), book);
    EXPECT_EQ(F->property("ModalResult").toInt(), int(mrOk));
}

TEST_F(FindAppointments, EditingGoesThroughTheEditorAndFindsTheRowAgain)
{
    SignIn({{21070, 0x8000}, {21010, 0x8000}});
    ASSERT_TRUE(Open());
    Search({{1}, {2, QStringLiteral("B")}});
    F->SetCurrentRow(RowOf(2));
    EXPECT_FALSE(F->actEditAppointment->isEnabled()); // a blocking
    F->SetCurrentRow(RowOf(1));
    ASSERT_TRUE(F->actEditAppointment->isEnabled());
    int edited = 0;
    // Accepts the editor without showing it and counts how often it was reached, which tells an
    // edit stopped early from one that went through.
    Seams::Set(KalmoraScheduleSeams::AppointmentDialogModal,
               std::function<TModalResult(TKalmoraAppointmentDialogForm &)>([&](TKalmoraAppointmentDialogForm &) {
        ++edited;
        return mrOk;
    }));

    // a deleted client ends the edit before the editor
    Res.Answer(QStringLiteral("APPOINTMENT_DETAIL"), QVariant(),
               Detail(QStringLiteral("APPOINTMENT_DETAIL"), {{"CLIENT_ID", 5}, {"DELETED", "Y"}}));
    F->actEditAppointmentExecute();
    // The refusal has to come before the editor opens, so that nobody types changes that cannot be
    // stored.
    EXPECT_EQ(edited, 0);
    ASSERT_FALSE(Res.Messages.isEmpty());
    EXPECT_TRUE(Res.Messages.last().startsWith(QStringLiteral("Appointment|Failed to change appointment!|")));

    Res.Answer(QStringLiteral("APPOINTMENT_DETAIL"), QVariant(),
               Detail(QStringLiteral("APPOINTMENT_DETAIL"), {{"CLIENT_ID", 100},
                                                             {"INCIDENT_ID", 200},
                                                             {"APPOINTMENT_DATE", QDate(2026, 3, 4)},
                                                             {"START_TIME", 540},
                                                             {"DURATION", 30},
                                                             {"STATUS", "P"},
                                                             {"WC_ID", 70}}));
    // Queues what the editor itself reads while opening; without these answers the handler above
    // would meet an editor that is not filled.
    EditorAnswers::Opening(Res, EditorAnswers::Location(480, 1020, 15));
    // The server's answer tells whether a row was stored: 1 here, and 0 in the last part of this
    // test.
    Res.Answer(QStringLiteral("UpdateAppointment"), 1);
    // The rows come back in the other order, so the edited appointment moves from row 0 to row 1.
    // Keeping the row number would select the blocking instead.
    Res.Answer(QStringLiteral("SEARCH_APPOINTMENT_ASC"), QVariant(), Rows({{2, QStringLiteral("B")}, {1}}));
    F->actEditAppointmentExecute();
    EXPECT_EQ(edited, 1);
    ASSERT_EQ(Count("UpdateAppointment"), 1);
    EXPECT_EQ(Res.LastCall(QStringLiteral("UpdateAppointment"))->Args.value(0).toInt(), 1);
    EXPECT_EQ(WiredUpdates, (QList<std::pair<int, int>>{{70, 1}}));
    EXPECT_EQ(Count("SEARCH_APPOINTMENT_ASC"), 2);
    EXPECT_EQ(F->CurrentRow(), 1); // the edited row, found again

    // Deleted at another workstation while the editor was open: the server stores
    // nothing, and the user is told instead of his changes vanishing.
    Res.Messages.clear();
    Res.Answer(QStringLiteral("APPOINTMENT_DETAIL"), QVariant(),
               Detail(QStringLiteral("APPOINTMENT_DETAIL"), {{"CLIENT_ID", 100},
                                                             {"INCIDENT_ID", 200},
                                                             {"APPOINTMENT_DATE", QDate(2026, 3, 4)},
                                                             {"START_TIME", 540},
                                                             {"DURATION", 30},
                                                             {"STATUS", "P"}}));
    EditorAnswers::Opening(Res, EditorAnswers::Location(480, 1020, 15));
    Res.Answer(QStringLiteral("UpdateAppointment"), 0);
    F->actEditAppointmentExecute();
    // The editor was accepted and the update was sent, so the message below comes from the
    // server's answer and not from the check before the editor.
    ASSERT_EQ(edited, 2);
    ASSERT_EQ(Count("UpdateAppointment"), 2);
    ASSERT_FALSE(Res.Messages.isEmpty());
    EXPECT_TRUE(Res.Messages.last().contains(QStringLiteral("|Failed to change appointment!|The appointment has been deleted.")))
        << Res.Messages.last().toStdString();
}

#include "FindAppointmentDialogModuleTest.moc"
