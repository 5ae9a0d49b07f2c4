// The waiting list screens against the development server: the list of one
// office or of all the user's offices, the order change, the name search and
// the row looks; the entry screen's first save, its preferred times and its
// checks; a new entry from the list to the appointment finder, whose
// opening is recorded; and the demo's entries, one opening the finder itself.
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelSpinEdit.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraWaitingListDetailModule.h"
#include "Schedule/KalmoraWaitingListModule.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include "ClientEndToEnd.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace WaitingListEndToEndTestLocal {

// One recorded opening of the appointment finder. The hook that SetUp installs fills it, so a test
// can compare the arguments without the finder screen being opened.
struct TFinderCall
{
    // The members stand in the order of the hook's parameters, because SetUp fills them by
    // position as {C, L, I, T, W, N}. Two swapped ints would still compile and would show up only
    // as wrong values in a test.
    int ClientID, LocationID, IncidentID, TreatmentPlanScheduleID, WaitingListID;
    bool NoAvailableTimes;
};

// Fixture with an in-memory server, two offices and one admin who holds rights at OfficeA alone. A
// test first adds its clients and entries, calls Grant for further offices, then signs in and
// opens a screen, so the screens load the finished data.
class WaitingListEndToEnd : public TClientEndToEnd
{
protected:
    // Ids handed out by the server in SetUp. They stay 0 in a derived fixture that replaces SetUp
    // without calling this one, and the helpers that use them then have no real office or user to
    // work on.
    int OfficeA = 0, OfficeB = 0, Admin = 0;
    std::vector<TFinderCall> Finder;
    // The finder function that was in place before the test. It is shared state outside the
    // fixture, so TearDown has to put it back.
    TKalmoraWaitingListFinder SavedFinder;

    void SetUp() override
    {
        // The old function is saved before the next statement replaces it. The other way round,
        // TearDown would restore the lambda, whose captured this is gone once the fixture is
        // destroyed.
        SavedFinder = WaitingListFinder();
        WaitingListFinder() = [this](TKalmoraModuleForm *, int C, int L, int I, int T, int W, bool N) {
            Finder.push_back({C, L, I, T, W, N});
        };
        // Started without the third argument that the demo fixture passes. Tests rely on the
        // waiting list holding no rows but their own, such as the one that expects COUNT(*) to be
        // 0.
        Server.Start(QStringLiteral(":memory:"), 0);
        OfficeA = Server.AddLocation(QStringLiteral("Clinic A"), QStringLiteral("A"));
        OfficeB = Server.AddLocation(QStringLiteral("Clinic B"), QStringLiteral("B"));
        Admin = Server.AddUser(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), QString(), OfficeA);
        // OfficeB is left out on purpose of the default setup: with a single permitted office the
        // list has no item for all offices. Tests that need the second office grant it themselves
        // before signing in.
        Grant(OfficeA);
        // The label intervals differ so that slot rounding can be seen: a new entry at OfficeA
        // starts with 15 minutes, and a duration taken to OfficeB becomes a multiple of 30.
        Server.Exec(QStringLiteral("INSERT INTO LOCATION (ID, APPOINTMENT_LABEL_INTERVAL) VALUES (?, 15), (?, 30)"),
                    {OfficeA, OfficeB});
        // Entry writes type 1 into each row it adds, so that type has to exist.
        Server.Exec(QStringLiteral("INSERT INTO WAITINGLIST_TYPE (ID, DESCRIPTION) VALUES (1, 'New'), (2, 'Change')"));
    }
    void TearDown() override
    {
        // The hook is restored last. Should the base teardown still call the finder, the call
        // reaches the recorder while the fixture is alive.
        TClientEndToEnd::TearDown();
        WaitingListFinder() = SavedFinder;
    }
    // Rights are stored per user and office, so each office needs a call of its own. The first two
    // ids get 0x8007 (0x8000 with the bits 1, 2 and 4), the other three get 0x8000 alone.
    void Grant(int AOffice)
    {
        for (int id : {10090, 10091})
            Server.SetPrivilege(Admin, AOffice, id, 0x8000 | 1 | 2 | 4);
        for (int id : {31070, 21070, 10011})
            Server.SetPrivilege(Admin, AOffice, id, 0x8000);
    }
    // The name and password must match those SetUp gave to AddUser. Signing in at OfficeA also
    // makes it the office that an entry opened without one falls back to.
    void SignInAdmin() { SignIn(QStringLiteral("admin"), QStringLiteral("adm1n-pw"), OfficeA, true); }

    int Client(const QString &ALast, const QString &AFirst, bool ADischarged = false)
    {
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (CONTACT_TYPE, FIRST_NAME, LAST_NAME, DISPLAY_NAME, HOME_EMAIL, "
                                   "LOCATION_ID) VALUES ('PT', ?, ?, ?, ?, ?)"),
                    {AFirst, ALast, ALast + QStringLiteral(", ") + AFirst, AFirst.toLower() + QStringLiteral("@home.test"),
                     OfficeA});
        // The highest id is that of the row just inserted, as long as ids grow and nothing else
        // inserts in between. Incident and Entry rely on the same.
        const int id = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT")).toInt();
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (CLIENT_ID, DESCRIPTION, DISCHARGE_DATE) VALUES (?, 'Knee', ?)"),
                    {id, ADischarged ? QVariant(QDate::currentDate().addDays(-2).toString(Qt::ISODate)) : QVariant()});
        return id;
    }
    int Incident(int AClient)
    {
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM INCIDENT WHERE CLIENT_ID = ?"), {AClient}).toInt();
    }
    // Adds a waiting list row for a client made by Client, whose incident it looks up, and returns
    // the row's id. The request date is ten days back, so an expiry of yesterday is past but still
    // later than the request. A null AExpiry stores no expiry date, and "Y" for AScheduled marks
    // the entry as booked.
    int Entry(int AClient, int AOffice, int AOrdinal, const QVariant &AExpiry = QVariant(), const char *AScheduled = "N")
    {
        Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (CLIENT_ID, INCIDENT_ID, SERVICELOCATION_ID, REQUEST_DATE, "
                                   "EXPIRY_DATE, DURATION, ORDINAL, SCHEDULED, WAITINGLISTTYPE_ID) VALUES (?, ?, ?, ?, ?, "
                                   "30, ?, ?, 1)"),
                    {AClient, Incident(AClient), AOffice, QDate::currentDate().addDays(-10).toString(Qt::ISODate), AExpiry,
                     AOrdinal, QString::fromLatin1(AScheduled)});
        return Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM WAITING_LIST")).toInt();
    }

    // Opens the list without any context, so the screen picks the office itself. The result is
    // null when the active module has no form of this type, which is why callers assert it before
    // use.
    TKalmoraWaitingListModuleForm *OpenList()
    {
        Manager->ShowModule(QStringLiteral("M_A_4"), {}, {});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraWaitingListModuleForm *>(module->Form()) : nullptr;
        Show(form);
        return form;
    }
    // An AID of -1 opens a new entry, and an ALocation of 0 leaves the office to the screen. The
    // result can be null, as with OpenList.
    TKalmoraWaitingListDetailModuleForm *OpenEntry(int AID, int ALocation)
    {
        Manager->ShowModule(QStringLiteral("M_X_3"), {QStringLiteral("WaitingListID"), QStringLiteral("LocationID")},
                            {AID, ALocation});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraWaitingListDetailModuleForm *>(module->Form()) : nullptr;
        Show(form);
        return form;
    }
    // Makes the form's window the active one, because Qt gives keyboard focus only within an
    // active window and several tests set or check focus. A null form is let through, so the
    // openers can call this before their callers test the result.
    static void Show(QWidget *AForm)
    {
        if (!AForm)
            return;
        AForm->show();
        QApplication::setActiveWindow(AForm->window());
        QCoreApplication::processEvents();
    }
    // "client name:ORDINAL" of the list's rows, joined by "|".
    static std::string Rows(TKalmoraWaitingListModuleForm *AForm)
    {
        QStringList seen;
        for (int r = 0; r < AForm->grdList->RowCount(); ++r)
            seen << AForm->grdList->FieldByName(QStringLiteral("CLIENT_NAME"), r) + QLatin1Char(':') +
                        AForm->grdList->FieldByName(QStringLiteral("ORDINAL"), r);
        return seen.join(QLatin1Char('|')).toStdString();
    }
    static bool Enabled(TCustomAction *AAction)
    {
        // The action works out its state in Update. Without this call the answer could be the
        // state from before the test changed the row or the data.
        AAction->Update();
        return AAction->isEnabled();
    }
};

} // namespace WaitingListEndToEndTestLocal

using WaitingListEndToEnd = WaitingListEndToEndTestLocal::WaitingListEndToEnd;

// Brown's entry at OfficeB is there to be left out: the admin has no rights in that office, so the
// combo is locked on its one item and the list shows Adams alone.
TEST_F(WaitingListEndToEnd, OneOfficeHasNoAllItem)
{
    const int ann = Client(QStringLiteral("Adams"), QStringLiteral("Ann"));
    const int ben = Client(QStringLiteral("Brown"), QStringLiteral("Ben"));
    Entry(ann, OfficeA, 1);
    Entry(ben, OfficeB, 1);
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *form = OpenList();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->cbxLocations->isEnabled());
    EXPECT_EQ(form->cbxLocations->count(), 1);
    EXPECT_EQ(Rows(form), "Adams, Ann:1");
}

// Opened on an office the user may not list (the book's, say): the list and
// its actions are of the office the combo shows.
TEST_F(WaitingListEndToEnd, AnOfficeTheUserMayNotListGivesWayToTheComboChoice)
{
    const int ann = Client(QStringLiteral("Adams"), QStringLiteral("Ann"));
    const int ben = Client(QStringLiteral("Brown"), QStringLiteral("Ben"));
    Entry(ann, OfficeA, 1);
    Entry(ben, OfficeB, 1);
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    Manager->ShowModule(QStringLiteral("M_A_4"), {QStringLiteral("LocationID")}, {OfficeB});
    auto *form = qobject_cast<TKalmoraWaitingListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    Show(form);
    ASSERT_EQ(form->cbxLocations->currentIndex(), 0);
    EXPECT_EQ(form->cbxLocations->currentData().toInt(), OfficeA);
    // The context has to change together with the combo. If it kept OfficeB, the rows shown and
    // the office that the actions work on would differ.
    EXPECT_EQ(VarToInt(Manager->ActiveModule()->GetContexts(QStringLiteral("LocationID"))), OfficeA);
    EXPECT_EQ(Rows(form), "Adams, Ann:1");
    EXPECT_TRUE(Enabled(form->actNewRecord));
}

TEST_F(WaitingListEndToEnd, SeveralOfficesListEveryOfficeWithoutMoving)
{
    const int ann = Client(QStringLiteral("Adams"), QStringLiteral("Ann"));
    const int ben = Client(QStringLiteral("Brown"), QStringLiteral("Ben"));
    Entry(ann, OfficeA, 1);
    Entry(ben, OfficeB, 1);
    Grant(OfficeB);
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *form = OpenList();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->cbxLocations->isEnabled());
    // Three items: the one for all offices, whose data is 0, and the two granted offices.
    ASSERT_EQ(form->cbxLocations->count(), 3);
    EXPECT_EQ(form->cbxLocations->itemText(0), QStringLiteral("<All Locations>"));
    EXPECT_EQ(form->cbxLocations->itemData(0).toInt(), 0);
    form->cbxLocations->setCurrentIndex(0);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // emits it to make the list reload.
    emit form->cbxLocations->activated(0);
    EXPECT_EQ(Rows(form), "Adams, Ann:1|Brown, Ben:1");
    form->grdList->SetCurrentRow(0);
    // Brown stands below this row, so it is not the end of the list that bars moving down. The two
    // entries belong to different offices, and positions count within one office.
    EXPECT_FALSE(Enabled(form->actMoveDown));
    EXPECT_FALSE(Enabled(form->actMoveUp));
}

TEST_F(WaitingListEndToEnd, MoveDownSwapsEverythingButThePositionAndARefusalChangesNothing)
{
    const QStringList names{"Adams", "Brown", "Clark", "Dunn", "Evans"};
    QList<int> entries;
    // Ordinals 10, 20, 30, 40 and 50 leave gaps, so the test can tell swapped positions from
    // renumbered ones.
    for (int i = 0; i < names.size(); ++i)
        entries << Entry(Client(names[i], QStringLiteral("X")), OfficeA, (i + 1) * 10);
    // An entry of the second office with the lowest ordinal, so that it sorts to the top once all
    // offices are listed.
    const int other = Entry(Client(QStringLiteral("Frost"), QStringLiteral("X")), OfficeB, 5);
    Grant(OfficeB);
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *form = OpenList();
    ASSERT_TRUE(form);
    form->grdList->SetCurrentRow(2);
    EXPECT_TRUE(Enabled(form->actMoveDown));
    // Row 2 is Clark with 30 and the row below is Dunn with 40. After the move Dunn has 30 and
    // Clark has 40, the sequence of ordinals down the list is unchanged, and the selection follows
    // Clark to row 3.
    form->MoveEntry(1);
    EXPECT_EQ(Rows(form), "Adams, X:10|Brown, X:20|Dunn, X:30|Clark, X:40|Evans, X:50");
    EXPECT_EQ(form->grdList->CurrentRow(), 3);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ORDINAL FROM WAITING_LIST WHERE ID = ?"), {entries[2]}).toInt(), 40);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ORDINAL FROM WAITING_LIST WHERE ID = ?"), {entries[3]}).toInt(), 30);
    form->grdList->SetCurrentRow(4);
    EXPECT_FALSE(Enabled(form->actMoveDown));
    form->grdList->SetCurrentRow(0);
    EXPECT_FALSE(Enabled(form->actMoveUp));

    // entries of two offices: the server answers 0 and the list stays
    form->cbxLocations->setCurrentIndex(0);
    emit form->cbxLocations->activated(0);
    const std::string before = Rows(form);
    // Confirms that Frost is on top, so the move below really pairs entries of OfficeB and
    // OfficeA. The ten characters are exactly "Frost, X:5".
    ASSERT_EQ(before.substr(0, 10), "Frost, X:5");
    form->grdList->SetCurrentRow(0);
    // Called directly instead of through actMoveDown, so that the refusal tested is the one behind
    // the action and not its disabled state.
    form->MoveEntry(1);
    EXPECT_EQ(Rows(form), before);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ORDINAL FROM WAITING_LIST WHERE ID = ?"), {other}).toInt(), 5);
}

TEST_F(WaitingListEndToEnd, NameSearchSendsTheTrimmedTextAndCountsTheClients)
{
    Entry(Client(QStringLiteral("Adams"), QStringLiteral("Ann")), OfficeA, 1);
    Entry(Client(QStringLiteral("Adler"), QStringLiteral("Abe")), OfficeA, 2);
    Entry(Client(QStringLiteral("Brown"), QStringLiteral("Ben")), OfficeA, 3);
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *form = OpenList();
    ASSERT_TRUE(form);
    const struct
    {
        const char *Typed;
        bool Found;
        // "  brown " finds Brown only if the blanks are trimmed and case is ignored, and it needs
        // the singular wording. "Ad" matches Adams and Adler and needs the plural. "Zed" has to
        // stay last: a failed search keeps the focus in the box, so the next round would not enter
        // it afresh and the old text would not be cleared.
        const char *Label;
    } cases[] = {{"  brown ", true, "There is 1 client found."},
                 {"Ad", true, "There are 2 clients found."},
                 {"Zed", false, ""}};
    // The search box is the name column's in-place edit, in the grid's input row over that column.
    EXPECT_EQ(form->colClientName->InplaceControl(), form->edtName);
    EXPECT_TRUE(form->grdList->Options().Contains(kgoInput));
    const QRect box = form->edtName->geometry(), grid = form->grdList->geometry();
    EXPECT_TRUE(grid.contains(box)) << "the box lies on the grid";
    // The box has to lie below the column header, in the input row, and its width is the column's
    // less one pixel.
    EXPECT_GE(box.top(), grid.top() + form->grdList->HeaderSize());
    EXPECT_EQ(box.width(), form->colClientName->Width() - 1);
    QAction *button = form->edtName->findChild<QAction *>(QStringLiteral("edtNameButton"));
    ASSERT_TRUE(button);
    for (const auto &c : cases) {
        form->edtName->setFocus();
        EXPECT_TRUE(form->edtName->text().isEmpty()) << "entering the box clears the last search";
        form->edtName->setText(QString::fromLatin1(c.Typed));
        button->trigger();
        EXPECT_EQ(form->SearchResults()->Count() > 0, c.Found) << c.Typed;
        EXPECT_EQ(form->lblFoundClients->isVisibleTo(form), c.Found) << c.Typed;
        if (c.Found)
            EXPECT_EQ(form->lblFoundClients->text(), QString::fromLatin1(c.Label));
        else
            EXPECT_TRUE(form->edtName->hasFocus());
    }
    // The context keeps the text last searched for, even though that search found nobody.
    EXPECT_EQ(Manager->ActiveModule()->GetContexts(QStringLiteral("SearchContext")).toString(), QStringLiteral("Zed"));
}

// Three rows, one per case: Adams expired yesterday, Brown's incident is discharged, and Clark is
// booked with an expiry of today.
TEST_F(WaitingListEndToEnd, ExpiredRowsAreGreyDischargedStruckAndBookedOnesOfferNoFreeTimes)
{
    Entry(Client(QStringLiteral("Adams"), QStringLiteral("Ann")), OfficeA, 1,
          QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    Entry(Client(QStringLiteral("Brown"), QStringLiteral("Ben"), true), OfficeA, 2);
    Entry(Client(QStringLiteral("Clark"), QStringLiteral("Cy")), OfficeA, 3, QDate::currentDate().toString(Qt::ISODate),
          "Y");
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *form = OpenList();
    ASSERT_TRUE(form);
    // the active list leaves the booked entry out
    EXPECT_EQ(form->grdList->RowCount(), 2);
    QString option = QStringLiteral("All List=0");
    int image = -1;
    // Switches from the active list to the full one, which brings the booked entry back and takes
    // the grid from 2 rows to 3.
    form->ModuleOptions(3, option, image);
    ASSERT_EQ(form->grdList->RowCount(), 3);
    // Starts from the plain colour and a fresh font, so whatever differs afterwards was set by
    // RowLook. The pair reads as grey, then struck out.
    const auto look = [form](int ARow) {
        TColor color = clWindowText;
        QFont font;
        form->RowLook(ARow, color, font);
        return std::pair{color == clBtnShadow, font.strikeOut()};
    };
    EXPECT_EQ(look(0), std::pair(true, false));
    EXPECT_EQ(look(1), std::pair(false, true));
    // Clark expires today and is not grey: an entry counts as expired only from the day after its
    // expiry date.
    EXPECT_EQ(look(2), std::pair(false, false));

    form->grdList->setFocus();
    form->grdList->SetCurrentRow(2);
    // A booked entry still allows a general search for an appointment, but not one for its own
    // free times. The discharged client in row 1 does get the latter.
    EXPECT_TRUE(Enabled(form->actFindAppointment));
    EXPECT_FALSE(Enabled(form->actSearchAvailableTimes));
    form->grdList->SetCurrentRow(1);
    EXPECT_TRUE(Enabled(form->actSearchAvailableTimes));
}

TEST_F(WaitingListEndToEnd, ANewEntryThatHoldsAClientTakesTheClientsCurrentIncident)
{
    const int ann = Client(QStringLiteral("Adams"), QStringLiteral("Ann"));
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    // A new entry whose row already names the client, not yet the incident.
    Server.Exec(QStringLiteral("INSERT INTO WAITING_LIST (ID, CLIENT_ID, SERVICELOCATION_ID, DURATION) VALUES (-1, ?, ?, 30)"),
                {ann, OfficeA});
    // The row inserted above carries the id -1, the same id that stands for a new entry, so the
    // screen loads it as a new entry that already has a client.
    auto *form = OpenEntry(-1, OfficeA);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ClientName(), QStringLiteral("Adams, Ann"));
    EXPECT_EQ(form->cbxIncidents->AsValue(), QString::number(Incident(ann)));
    // The data set is checked as well as the combo, since an incident that was merely displayed
    // would not be saved with the entry.
    EXPECT_EQ(VarToInt(form->dsWaitingList->ValueByName(QStringLiteral("INCIDENT_ID"))), Incident(ann));
    Server.Exec(QStringLiteral("DELETE FROM WAITING_LIST WHERE ID = -1"));
}

TEST_F(WaitingListEndToEnd, ANewEntryIsSavedBeforeItsFirstPreferredTime)
{
    const int ann = Client(QStringLiteral("Adams"), QStringLiteral("Ann"));
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *form = OpenEntry(-1, OfficeA);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ClientName(), QStringLiteral("New Waiting List"));
    EXPECT_EQ(form->MinDuration(), 15);
    // nothing typed: no row, no entry
    EXPECT_FALSE(Enabled(form->actNewSchedule));
    // Called past the disabled action: without a client it must return false and must not leave a
    // half-filled entry in the table.
    EXPECT_FALSE(form->NewSchedule());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WAITING_LIST")).toInt(), 0);

    form->cbxClients->ChangeValue(QString::number(ann));
    EXPECT_EQ(form->ClientName(), QStringLiteral("Adams, Ann"));
    EXPECT_EQ(form->edtHomeEmail->AsValue(), QStringLiteral("ann@home.test"));
    EXPECT_TRUE(Enabled(form->actNewSchedule));
    // A preferred time refers to its entry by id, so the entry is saved first and WaitingListID
    // then returns the real id in place of -1.
    ASSERT_TRUE(form->NewSchedule());
    const int id = form->WaitingListID();
    EXPECT_GE(id, 1000); // from "SEQ_WAITINGLIST", not the table
    // Joining with || yields NULL as soon as one part is NULL, so this single comparison also
    // proves that none of the six columns was left empty. The 15 is the default duration, and the
    // request date defaults to today.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CLIENT_ID || '/' || INCIDENT_ID || '/' || SERVICELOCATION_ID || '/' || "
                                           "DURATION || '/' || REQUEST_DATE || '/' || USER_ID FROM WAITING_LIST WHERE ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("%1/%2/%3/15/%4/%5")
                  .arg(ann)
                  .arg(Incident(ann))
                  .arg(OfficeA)
                  .arg(QDate::currentDate().toString(Qt::ISODate))
                  .arg(Admin));
    TDataSet *days = form->DataSetByName(QStringLiteral("WaitingList.Schedule"));
    ASSERT_TRUE(days);
    EXPECT_EQ(days->RecordCount(), 1);
    EXPECT_EQ(days->FieldByName(QStringLiteral("WAITINGLIST_ID"))->AsInteger(), id);
    days->Edit();
    // Day 3 is Wednesday and times are minutes from midnight: 570 is 9:30 and 720 is 12:00. The
    // preferred type is not set here, so the "I" expected below is the default.
    days->FieldByName(QStringLiteral("DAY_OF_WEEK"))->SetAsInteger(3);
    days->FieldByName(QStringLiteral("START_TIME"))->SetAsInteger(570);
    days->FieldByName(QStringLiteral("END_TIME"))->SetAsInteger(720);
    days->Post();
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DAY_OF_WEEK || '/' || START_TIME || '/' || END_TIME || '/' || "
                                           "PREFERRED_TYPE FROM WAITINGLIST_SCHEDULE WHERE WAITINGLIST_ID = ?"),
                            {id})
                  .toString(),
              QStringLiteral("3/570/720/I"));
}

TEST_F(WaitingListEndToEnd, ATypedRequestDateWinsAndAnExpiryBeforeItAsksToFix)
{
    const int ann = Client(QStringLiteral("Adams"), QStringLiteral("Ann"));
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *form = OpenEntry(-1, 0);
    ASSERT_TRUE(form);
    // no office given: the login office, written back
    EXPECT_EQ(form->LocationID(), OfficeA);
    form->cbxClients->ChangeValue(QString::number(ann));
    form->edtRequestDate->SetAsDate(QDate(2026, 3, 10));
    form->edtRequestDate->ChangeValue(form->edtRequestDate->AsValue());
    // 1 March is nine days before the request date of 10 March, so the entry breaks the date rule
    // from here on. The check stays silent until the entry has been saved.
    form->edtExpiryDate->SetAsDate(QDate(2026, 3, 1));
    form->edtExpiryDate->ChangeValue(form->edtExpiryDate->AsValue());
    // a new entry is not checked
    EXPECT_TRUE(form->CheckDataIntegrity());
    EXPECT_TRUE(Res->Shown.isEmpty());
    // Saving ends the entry's time as a new one, so the same check that passed above now asks its
    // question. The typed request date must not be replaced by today's.
    ASSERT_TRUE(form->ApplyChanges());
    const int id = form->WaitingListID();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT REQUEST_DATE FROM WAITING_LIST WHERE ID = ?"), {id}).toString(),
              QStringLiteral("2026-03-10"));

    // "Fix LATER" goes on
    EXPECT_TRUE(form->CheckDataIntegrity());
    EXPECT_EQ(Res->Shown.join(QLatin1Char('\n')).trimmed().toStdString(),
              "Expiry Date is prior to Request Date.|Do you want to fix it now or later?");
    // Emptied so that the first question does not linger in the record of shown messages.
    Res->Shown.clear();
    // "Fix NOW" keeps the user on the entry
    Res->TaskDialogRunner = [](TKTaskDialog &) { return TaskDialogFirstButtonID; };
    EXPECT_FALSE(form->CheckDataIntegrity());
    // The runner still answers with the first button, so starting another entry is refused as well
    // and the screen stays on the same id.
    form->NewEntry();
    EXPECT_EQ(form->WaitingListID(), id);
}

TEST_F(WaitingListEndToEnd, ScheduleDayColumnsOfferTheWholeDayTheWeekAndTheTypes)
{
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *form = OpenEntry(-1, OfficeA);
    ASSERT_TRUE(form);
    const QStringList times = form->colStartTime->Items;
    // A day of 1440 minutes in steps of 5 gives 288 items, with values from 0 to 1435. Midnight at
    // the end of the day, 1440, is not among them, and the end column offers the same items.
    ASSERT_EQ(times.size(), 288);
    // the program's short time format, whatever the desktop's locale
    EXPECT_EQ(times.first().section(QLatin1Char('='), 0, 0), QStringLiteral("12:00 AM"));
    EXPECT_EQ(times.first().section(QLatin1Char('='), 1), QStringLiteral("0"));
    EXPECT_EQ(times[1].section(QLatin1Char('='), 1), QStringLiteral("5"));
    EXPECT_EQ(times.last().section(QLatin1Char('='), 1), QStringLiteral("1435"));
    EXPECT_EQ(form->colEndTime->Items, times);
    EXPECT_EQ(form->colDayOfWeek->Items,
              (QStringList{"<Any day>=-1", "Monday=1", "Tuesday=2", "Wednesday=3", "Thursday=4", "Friday=5",
                           "Saturday=6", "Sunday=7"}));
    EXPECT_EQ(form->colIndividualGroup->Items, (QStringList{"Individual=I", "Group=G"}));
}

TEST_F(WaitingListEndToEnd, AnotherOfficeKeepsTheWantedTimeInWholeSlots)
{
    const int ann = Client(QStringLiteral("Adams"), QStringLiteral("Ann"));
    const int entry = Entry(ann, OfficeA, 1);
    const int third = Server.AddLocation(QStringLiteral("Clinic C"), QStringLiteral("C"));
    Server.Exec(QStringLiteral("INSERT INTO LOCATION (ID, APPOINTMENT_LABEL_INTERVAL) VALUES (?, 15)"), {third});
    for (int office : {OfficeB, third})
        Grant(office);
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    // Office 0 moves the entry from OfficeB to the third office with 15-minute slots, and 1 moves
    // it from OfficeA to OfficeB with 30-minute slots. 60 is already four slots of 15 and stays,
    // 50 is rounded up to two slots of 30, and 10 is raised to one slot.
    const struct
    {
        int Duration, Office, Kept;
    } cases[] = {{60, 0, 60}, {50, 1, 60}, {10, 1, 30}};
    for (const auto &c : cases) {
        // Each round resets the same row before the screen opens, so no result depends on the
        // round before.
        Server.Exec(QStringLiteral("UPDATE WAITING_LIST SET DURATION = ?, SERVICELOCATION_ID = ? WHERE ID = ?"),
                    {c.Duration, c.Office == 0 ? OfficeB : OfficeA, entry});
        auto *form = OpenEntry(entry, OfficeA);
        ASSERT_TRUE(form);
        form->cbxLocations->ChangeValue(QString::number(c.Office == 0 ? third : OfficeB));
        EXPECT_EQ(form->edtDuration->AsValue().toInt(), c.Kept) << c.Duration;
        // Choosing another office also empties the client.
        EXPECT_EQ(form->cbxClients->AsValue(), QString()) << c.Duration;
        // Drops the edits before closing, so there is nothing left to save or ask about and the
        // next round loads the row afresh.
        form->ClearChanges();
        Manager->ActiveModule()->Close();
    }
}

TEST_F(WaitingListEndToEnd, ANewEntryWithTwoPreferredTimesIsFoundAgainAndOffersItsFreeTimes)
{
    const int ann = Client(QStringLiteral("Adams"), QStringLiteral("Ann"));
    const int ben = Client(QStringLiteral("Brown"), QStringLiteral("Ben"));
    Entry(ann, OfficeA, 1);
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *list = OpenList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->grdList->RowCount(), 1);
    ASSERT_TRUE(list->actNewRecord->Execute());
    auto *form = qobject_cast<TKalmoraWaitingListDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(form);
    Show(form);
    form->cbxClients->ChangeValue(QString::number(ben));
    // Monday 9:00 to 11:00 and Thursday 13:00 to 15:00. The first pass also saves the new entry,
    // while the second adds its time to the same one. Each new time is the current record, which
    // is why Edit needs no search.
    for (const auto &[day, start, end] : {std::tuple{1, 540, 660}, std::tuple{4, 780, 900}}) {
        ASSERT_TRUE(form->actNewSchedule->Execute());
        TDataSet *days = form->DataSetByName(QStringLiteral("WaitingList.Schedule"));
        ASSERT_TRUE(days);
        days->Edit();
        days->FieldByName(QStringLiteral("DAY_OF_WEEK"))->SetAsInteger(day);
        days->FieldByName(QStringLiteral("START_TIME"))->SetAsInteger(start);
        days->FieldByName(QStringLiteral("END_TIME"))->SetAsInteger(end);
        days->Post();
    }
    const int id = form->WaitingListID();
    ASSERT_GT(id, 0);
    EXPECT_TRUE(Enabled(form->actSearchAvailableTimes));
    // back to the list: leaving the entry saves it (the main window asks the screen)
    ASSERT_TRUE(form->Changing(Manager->ActiveModule(), nullptr));
    // Goes back one module, to the list that opened the entry.
    ASSERT_TRUE(Manager->GotoModule(-1));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(DAY_OF_WEEK || ':' || START_TIME || '-' || END_TIME) "
                                           "FROM (SELECT * FROM WAITINGLIST_SCHEDULE WHERE WAITINGLIST_ID = ? ORDER BY "
                                           "DAY_OF_WEEK)"),
                            {id})
                  .toString(),
              QStringLiteral("1:540-660,4:780-900"));

    ASSERT_EQ(Manager->ActiveModule()->Form(), list);
    // Lets pending events run, so the list has taken in the new entry before its rows are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(list->grdList->RowCount(), 2);
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("ID"), list->grdList->CurrentRow()).toInt(), id);
    Show(list);
    list->grdList->setFocus();
    ASSERT_TRUE(list->actSearchAvailableTimes->Execute());
    ASSERT_EQ(Finder.size(), 1u);
    // A reference into the vector. The next finder call appends to it and may move its elements,
    // so call must not be used after that; the last check reads Finder.back() again.
    const auto &call = Finder.back();
    EXPECT_EQ(std::tuple(call.ClientID, call.LocationID, call.IncidentID, call.TreatmentPlanScheduleID,
                         call.WaitingListID, call.NoAvailableTimes),
              std::tuple(ben, OfficeA, Incident(ben), -1, id, false));
    ASSERT_TRUE(list->actFindAppointment->Execute());
    // The general search is not tied to the entry: it passes -1 as the waiting list id and sets
    // NoAvailableTimes.
    EXPECT_EQ(std::tuple(Finder.back().WaitingListID, Finder.back().NoAvailableTimes), std::tuple(-1, true));
}

TEST_F(WaitingListEndToEnd, DeletingArchivesTheFlaggedEntriesAfterTheQuestion)
{
    const int a = Entry(Client(QStringLiteral("Adams"), QStringLiteral("Ann")), OfficeA, 1);
    Entry(Client(QStringLiteral("Brown"), QStringLiteral("Ben")), OfficeA, 2);
    ASSERT_NO_FATAL_FAILURE(SignInAdmin());
    auto *form = OpenList();
    ASSERT_TRUE(form);
    // Being on a row is not enough: deleting works on flagged rows, and none is flagged until
    // actSelectCurrent runs.
    EXPECT_FALSE(Enabled(form->actDeleteRecords));
    form->grdList->SetCurrentRow(0);
    form->actSelectCurrent->Execute();
    ASSERT_TRUE(form->actDeleteRecords->Execute());
    // The row stays in the table marked as deleted, and the list leaves it out.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM WAITING_LIST WHERE ID = ?"), {a}).toString(),
              QStringLiteral("Y"));
    EXPECT_EQ(Rows(form), "Brown, Ben:2");
}

namespace WaitingListEndToEndTestLocal {
// Runs the same helpers against the demo data and the real finder. It does not call the parent's
// SetUp, so Finder stays empty and OfficeA, OfficeB and Admin remain 0; SignInAdmin, Grant and
// Client are not meant for it.
class WaitingListDemoEndToEnd : public WaitingListEndToEnd
{
protected:
    void SetUp() override
    {
        // The inherited TearDown assigns SavedFinder back. Without this line it would replace the
        // real finder with an empty function for the tests that follow.
        SavedFinder = WaitingListFinder();
        Server.Start(QStringLiteral(":memory:"), 0, true);
    }
};
} // namespace WaitingListEndToEndTestLocal

using WaitingListDemoEndToEnd = WaitingListEndToEndTestLocal::WaitingListDemoEndToEnd;

TEST_F(WaitingListDemoEndToEnd, TheDemoListsEntriesWithPreferredTimesAndOpensTheFinderOnThem)
{
    ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT SERVICELOCATION_ID) FROM WAITING_LIST")).toInt(), 2);
    EXPECT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WAITINGLIST_SCHEDULE")).toInt(), 0);
    auto *form = OpenList();
    ASSERT_TRUE(form);
    EXPECT_GE(form->grdList->RowCount(), 2);
    // every office: one entry has expired, one client was discharged
    ASSERT_EQ(form->cbxLocations->itemData(0).toInt(), 0);
    form->cbxLocations->setCurrentIndex(0);
    emit form->cbxLocations->activated(0);
    int grey = 0, struck = 0;
    for (int r = 0; r < form->grdList->RowCount(); ++r) {
        TColor color = clWindowText;
        QFont font;
        form->RowLook(r, color, font);
        // Each comparison adds 0 or 1, so the sums count the grey and the struck rows.
        grey += color == clBtnShadow;
        struck += font.strikeOut();
    }
    EXPECT_EQ(grey, 1);
    EXPECT_GE(struck, 1);
    SaveShot(form, "waiting-list", QSize(1100, 500));
    // The module pane at 1366 is narrower than the rows' content: the grid
    // scrolls sideways rather than cut a phone number, a type or a comment.
    ASSERT_NO_FATAL_FAILURE(ExpectWholeCells(form, {1100, 500}, form->grdList));
    form->grdList->SetCurrentRow(0);

    // the appointment finder itself, on the entry's preferred times
    const int first = form->grdList->FieldByName(QStringLiteral("ID"), 0).toInt();
    Show(form);
    form->grdList->setFocus();
    ASSERT_TRUE(form->actSearchAvailableTimes->Execute());
    // No recorder is installed here, so the action opens the real finder and makes it the active
    // module. Its contexts show that the entry and its client arrived.
    TKCustomModule *finder = Manager->ActiveModule();
    ASSERT_TRUE(finder && finder->ClassType());
    EXPECT_EQ(finder->ClassType()->ModuleName(), QStringLiteral("M_0_H"));
    EXPECT_EQ(finder->GetContexts(QStringLiteral("WaitingListID")).toInt(), first);
    EXPECT_FALSE(finder->GetContexts(QStringLiteral("NoAvailableTimes")).toBool());
    EXPECT_EQ(finder->GetContexts(QStringLiteral("ClientID")).toInt(),
              form->grdList->FieldByName(QStringLiteral("CLIENT_ID"), 0).toInt());
    finder->Close();
    auto *entry = OpenEntry(form->grdList->FieldByName(QStringLiteral("ID"), 0).toInt(), 1);
    ASSERT_TRUE(entry);
    EXPECT_GT(entry->DataSetByName(QStringLiteral("WaitingList.Schedule"))->RecordCount(), 0);
    SaveShot(entry, "waiting-list-entry", QSize(900, 600));
}
