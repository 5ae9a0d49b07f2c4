// The book's launchers and client and clinical actions without a server: the
// deleted-client refusals, the ownership check of the client detail, the
// timesheet of another provider, and the progress note of an empty slot.
#include "ScheduleFixture.h"

#include "Accounts/KalmoraAccountsDialogRunners.h"

#include "Grid/OrbelGrid.h"
#include "ListControls/OrbelComboBox.h"

#include <algorithm>
#include <utility>

namespace BookActionsTestLocal {

using namespace ScheduleTest;

// Opens a book with one Monday column for resource 11, holding appointment 5 from 9:00 to 9:30.
// The tests set the module's fields, run an action and compare what the host recorded.
// Host.Resources keeps the messages as title, instruction and details joined by a bar, and the
// server calls with their arguments. An answer has to be queued before the action that reads it.
// Run goes through Execute, while two tests call OnExecute directly to reach the handler itself.
class BookActions : public ScheduleBook
{
protected:
    TKalmoraScheduleModuleForm *Book = nullptr;

    void SetUp() override
    {
        SignIn({{10030, 0x8007}, {21010, 0x8007}, {10011, 0x8007}, {10014, 0x8000}, {10015, 0x8000}, {10018, 0x8000},
                {10700, 0x8000}, {21140, 0x8000}, {21160, 0x8000}, {10016, 0x8001}},
               {1});
        Book = OpenBook({{11, Monday}}, {{5, 11, Monday, 540, 30}});
        ASSERT_TRUE(Book);
        // The tests compare the whole message list, so anything recorded while the book opened
        // must be gone before they start.
        Host.Resources.Messages.clear();
    }
    TCustomAction *Run(const char *AName)
    {
        TCustomAction *a = Book->Action(QString::fromLatin1(AName));
        // An unknown name is reported with the name itself and gives null, so a misspelt action
        // fails the test instead of crashing it.
        EXPECT_TRUE(a) << AName;
        if (a)
            a->Execute();
        return a;
    }
    // The user signed in again with a provider and a view type.
    void AsProvider(int AProviderID, const QString &AViewType)
    {
        // The same user object signs in again under the same session and locations; only the
        // provider and the view type differ between calls.
        TKalmoraUser *u = Host.Resources.User();
        u->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"name", "tester"}, {"loginlocationid", 1},
                                                    {"servicelocationid", 1}, {"sessionid", Session},
                                                    {"providerid", AProviderID}, {"viewtype", AViewType}});
    }
};

} // namespace BookActionsTestLocal

using namespace BookActionsTestLocal;

TEST_F(BookActions, ADeletedClientsLaunchersExplainAndOpenNothing)
{
    TKalmoraScheduleModule *m = Book->ScheduleModule();
    m->FClientID = 100;
    // The flag is set directly on the module, so the refusals depend on it alone and no client has
    // to be loaded.
    m->FClientIsDeleted = true;
    const struct
    {
        const char *Action, *Title, *Instruction;
    } cases[] = {
        {"actClientContactLogs", "Contact Logs", "Can not retrieve contact log data for the client."},
        {"actActivityByDocument", "Activities by Document", "Can not retrieve document data for the client."},
        {"actActivityByGoal", "Activity by Goals & Tests", "Can not retrieve goal data for the client."},
        {"actDischargeClient", "Discharged Client(s)", "Failed to discharge the client."},
        {"actNewClientProgressNote", "Progress Notes", "Can not create progress note for the client."},
    };
    for (const auto &c : cases) {
        // Each case expects exactly one message, so the one from the previous case has to go
        // first.
        Host.Resources.Messages.clear();
        TCustomAction *a = Book->Action(QString::fromLatin1(c.Action));
        ASSERT_TRUE(a) << c.Action;
        a->OnExecute(a); // the deleted client is refused whatever the enabled state
        EXPECT_EQ(Host.Resources.Messages,
                  QStringList{QString::fromLatin1(c.Title) + QLatin1Char('|') + QString::fromLatin1(c.Instruction) +
                              QStringLiteral("|Possible Reason(s):\r\n\r\nThe client has been deleted.")})
            << c.Action;
    }
    // The last case is the only one here that could create a note; an empty call list shows that
    // the refusal comes before the server is asked.
    EXPECT_TRUE(Host.Resources.CallsOf(QStringLiteral("CreateProgressNote")).empty());
}

TEST_F(BookActions, ClientDetailNeedsTheOwnershipCheck)
{
    Book->ScheduleModule()->FClientID = 100;
    // The check answers N for client 100, and the detail must then stop with the message below.
    Host.Resources.Answer(QStringLiteral("CheckOwnerShip"), QStringLiteral("N"));
    Book->ClientDetail();
    EXPECT_EQ(Host.Resources.Messages,
              QStringList{QStringLiteral("Client Detail|Access denied.|Your can only access your own patients' "
                                         "information.")});
}

TEST_F(BookActions, OnlyAllProviderViewsOpenAnotherProvidersTimesheet)
{
    TKalmoraResourceSchedule *rs = Book->ScheduleOf(1);
    ASSERT_TRUE(rs);
    // The column belongs to provider 33 while the user signs in as 44, so the timesheet is another
    // provider's in both halves of the test.
    rs->ProviderID = 33;
    rs->TimeSheetID = 900;
    Book->ScheduleModule()->FResourceType = QStringLiteral("P");
    // The schedule changed above is that of column 1, so this column has to be the current one
    // when the action runs.
    Book->grdSchedules->SetCurrentColumn(1);
    AsProvider(44, QStringLiteral("O"));
    Run("actTimeSheet");
    EXPECT_EQ(Host.Resources.Messages,
              QStringList{QStringLiteral("Timesheet|Failed to open time sheet|You can't open/edit other providers' time "
                                         "sheet other than yours")});
    // an all-providers view goes on, and a known timesheet needs no check
    Host.Resources.Messages.clear();
    AsProvider(44, QStringLiteral("A"));
    Run("actTimeSheet");
    EXPECT_TRUE(Host.Resources.Messages.isEmpty()) << Host.Resources.Messages.join('\n').toStdString();
    // TimeSheetID is already 900, so the action has no reason to ask the server whether a
    // timesheet exists.
    EXPECT_TRUE(Host.Resources.CallsOf(QStringLiteral("CheckTimeSheet")).empty());
}

TEST_F(BookActions, ANewProgressNoteOfAnEmptySlotHasNoAppointment)
{
    TKalmoraScheduleModule *m = Book->ScheduleModule();
    m->FClientID = 100;
    m->FResourceType = QStringLiteral("P");
    // Items read as caption=value, so choosing the first one makes 12 the incident that the
    // request must carry.
    Book->cbxIncidents->SetItems(QStringList{QStringLiteral("Back pain=12")});
    Book->cbxIncidents->SetItemIndex(0);
    Book->ScheduleOf(1)->ProviderID = -1;
    Book->grdSchedules->SetCurrentColumn(1);
    // a free row of the column
    int row = 0;
    // The first row without an appointment ends the search; the bound comes first in the condition
    // so that AppointmentAt is not asked for a row past the end.
    while (row < Book->grdSchedules->RowCount() && Book->AppointmentAt(1, row))
        ++row;
    Book->grdSchedules->SetCurrentRow(row);
    // A negative answer is a failure code rather than a note's ID; -3 is the one that gives the
    // text about other providers.
    Host.Resources.Answer(QStringLiteral("CreateProgressNote"), -3);
    Run("actNewClientProgressNote");
    const std::vector<TScreenCall> calls = Host.Resources.CallsOf(QStringLiteral("CreateProgressNote"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Args.value(0).toInt(), 12);
    // The slot is empty, so the seventh argument carries -1 instead of an appointment's ID.
    EXPECT_EQ(calls[0].Args.value(6).toInt(), -1);
    EXPECT_EQ(Host.Resources.Messages,
              QStringList{QStringLiteral("Create new progress note|Failed to create progress note.|You are not allow to "
                                         "create/modify daily notes for other providers.")});
}

TEST_F(BookActions, TheHotKeysEndWithTheBooksThreeEntries)
{
    QString text;
    Book->GetHotKeys(text);
    const QString own = QStringLiteral("  <b>F9</b> [New Client]  <b>F4</b> [Appointment Detail]  <b>Enter</b> [Client details]");
    EXPECT_TRUE(text.endsWith(own)) << qPrintable(text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<b>"))) << "the public actions' keys come first";
    // F9 and F4 must not appear a second time among the keys of the public actions, which are
    // listed before the book's own entries.
    for (const char *key : {"<b>F9</b>", "<b>F4</b>"})
        EXPECT_EQ(text.count(QLatin1String(key)), 1) << key << " is listed once: " << qPrintable(text);
    EXPECT_EQ(Book->Action(QStringLiteral("actIncidentMeasure"))->Caption(), QStringLiteral("Incident Measure"));
}

TEST_F(BookActions, IncidentMeasureOpensTheIncidentsMeasures)
{
    RegisterAccountsDialogRunners();
    Book->cbxIncidents->SetItems(QStringList{QStringLiteral("Back pain=12")});
    Book->cbxIncidents->SetItemIndex(0);
    Host.Resources.Answer(QStringLiteral("Measures"), QVariant(), nullptr); // no measure list: the dialog stays shut
    Run("actIncidentMeasure");
    EXPECT_EQ(Host.Resources.CallCount(QStringLiteral("Measures")), 1) << "the measures dialog ran";
    EXPECT_TRUE(Host.Resources.Messages.isEmpty());
}

// A chosen appointment of the current client makes its incident current; one
// without an incident keeps the client's current incident.
TEST_F(BookActions, AnAppointmentWithoutAnIncidentKeepsTheClientsCurrentOne)
{
    auto *m = qobject_cast<TKalmoraScheduleModule *>(Book->Module());
    ASSERT_TRUE(m);
    m->SetIncidentID(301);
    TKalmoraAppointment appointment;
    // The appointment gets the module's own client, so selecting it changes no client and only the
    // incident is at stake.
    appointment.ClientID = m->ClientID();
    // Both 0 and -1 count as no incident and leave 301 current. The pair with 302 has to come
    // last, since it changes the current incident that the other two rely on.
    for (const auto &[incident, current] : {std::pair{0, 301}, std::pair{-1, 301}, std::pair{302, 302}}) {
        appointment.IncidentID = incident;
        Book->SelectAppointmentClient(&appointment);
        EXPECT_EQ(m->IncidentID(), current) << incident;
    }
}

// The book's printing actions and its discharge wait with the book itself
// suspended: the main window keeps its toolbar and navigation.
TEST_F(BookActions, PrintingActionsLeaveTheMainWindowAsItIs)
{
    TKalmoraScheduleModule *m = Book->ScheduleModule();
    m->FClientID = 100;
    for (const char *name : {"actPrintAppointmentLabel", "actPrintBillingSheets", "actPrintClientStatements",
                             "actPrintAccountStatements", "actDischargeClient"}) {
        SCOPED_TRACE(name);
        // Host calls are collected across actions, so they are cleared to tie a Suspend to the
        // action named in the trace.
        Host.HostCalls.clear();
        TCustomAction *a = Book->Action(QString::fromLatin1(name));
        ASSERT_TRUE(a);
        a->OnExecute(a);
        EXPECT_TRUE(std::none_of(Host.HostCalls.begin(), Host.HostCalls.end(),
                                 [](const THostCall &c) { return c.Func == QLatin1String("Suspend"); }));
        // The module must also be released again once the handler returns, or the book would stay
        // suspended after the action.
        EXPECT_FALSE(m->Suspended());
    }
}
