// The appointment book against the development server on loopback, with
// 500, 2,000 and 8,000 appointments in a week of 20 resource columns (most
// slots with sub-rows): painting the 1920 x 1080 viewport at the top and page
// by page (floor: the same week without appointments, Arg 0); and a
// push-driven refresh, from the posted schedule message to the book repainted
// on its own (floor: the book's two server calls alone, timed in the same
// iterations).
#include "../../Support/GridBenchmarkSupport.h"

#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerDB.h"
#include "Messages.h"
#include "Modules/OrbelCustomModule.h"
#include "Schedule/KalmoraScheduleModule.h"

#include <QCoreApplication>
#include <QDate>
#include <QScrollBar>
#include <QSqlDatabase>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// 4 providers over Monday to Friday: 20 columns of 8:00 to 17:00 in 15 minutes.
constexpr int Providers = 4;

// One complete setup for a benchmark: server, signed-in client, module manager and the shown book.
// Form stays null if any step of the constructor fails, so users check it first. It points into a
// module held by Manager and must not be used once Manager is reset.
struct TBook
{
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraGlobalResources> Res;
    std::unique_ptr<TKModuleManager> Manager;
    TKalmoraScheduleModuleForm *Form = nullptr;
    KGridBench::TViewport View;
    int Office = 0;

    // Seeds the week, signs in, opens the schedule module and sizes its form. Failures return
    // early without an error, leaving Form null for the benchmark to report.
    explicit TBook(int AAppointments)
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        const int office = Office = Server.AddLocation(QStringLiteral("Clinic"), QStringLiteral("C"));
        const int user = Server.AddUser(QStringLiteral("bench"), QStringLiteral("bench-pw1"), QStringLiteral("Bench"), office);
        Server.SetPrivilege(user, office, 10030, 0x8007);
        const QDate today = QDate::currentDate();
        // Finds the Monday of a week that starts on Sunday. On a Wednesday, day 3, this is today
        // minus 2; on a Sunday, 7 % 7 is 0 and it is tomorrow. FetchWeek uses the same formula and
        // has to stay in step.
        const QDate monday = today.addDays(-(today.dayOfWeek() % 7) + 1);
        Server.Run([&](QSqlDatabase &db) {
            // A single transaction spares thousands of inserts a commit of their own; the rows
            // stand once the commit at the end is made.
            db.transaction();
            // Times are minutes after midnight: 480 is 8:00 and 1020 is 17:00. At 15 minutes that
            // makes 36 slots, the number used to spread the appointments below.
            SQLExec(db, QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID, START_TIME, END_TIME, "
                                       "APPOINTMENT_LABEL_INTERVAL) VALUES (?, 480, 1020, 15)"),
                    {office});
            for (int p = 1; p <= Providers; ++p) {
                SQLExec(db, QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ORDINAL) "
                                           "VALUES (?, 'P', ?, ?, ?)"),
                        {p, office, QStringLiteral("Provider %1").arg(p), p});
                // Every provider gets five rows with the clinic's own hours, which gives the 4 x 5
                // columns of the week.
                for (int week = 1; week <= 5; ++week)
                    SQLExec(db, QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, "
                                               "WEEK, START_TIME, END_TIME) VALUES (?, ?, 'P', ?, 480, 1020)"),
                            {office, p, week});
            }
            for (int i = 0; i < AAppointments; ++i) {
                // Appointments go across the 20 columns first and then down the slots. For i = 745
                // the column is 5, which is provider 2 on Tuesday, and the slot is 37 % 36 = 1.
                const int column = i % (Providers * 5);
                // The slots wrap after 20 x 36 = 720 appointments. From then on they pile up in
                // the same places: 8,000 appointments put 11 or 12 in each slot of a column.
                const int slot = (i / (Providers * 5)) % 36;
                // Starts are shifted by 0, 5 or 10 minutes and lengths run from 15 to 60, so
                // neighbouring slots overlap as well. For i = 745 that is 480 + 15 + 5 = 500, or
                // 8:20, for 30 minutes. The remainders for status, notes and confirmation vary the
                // content of the cells.
                SQLExec(db,
                        QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, "
                                       "DURATION, STATUS, DESCRIPTION, NOTES, CONFIRMED) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                                       "?)"),
                        {office, column % Providers + 1, monday.addDays(column / Providers).toString(Qt::ISODate),
                         480 + slot * 15 + (i % 3) * 5, 15 + (i % 4) * 15, i % 7 == 0 ? QStringLiteral("B") : QStringLiteral("A"),
                         QStringLiteral("Client number %1 with a long name").arg(i),
                         i % 5 == 0 ? QStringLiteral("note") : QString(), i % 2 ? QStringLiteral("Y") : QStringLiteral("N")});
            }
            db.commit();
        });
        InstallKalmoraServiceRegistry();
        Res = std::make_unique<TKalmoraGlobalResources>(QStringList{QStringLiteral("-nover")});
        // Pauses the client asks for return at once and add no waiting.
        Res->Pause = [](int) {};
        // The server was started with port 0, so the port actually in use is asked from it. A
        // failed start skips the sign-in, because the second test is not evaluated.
        if (Res->Start(2, QStringLiteral("Bench"), QStringLiteral("127.0.0.1"), Server.Port()) != 1 ||
            Res->SignIn(QStringLiteral("bench"), QStringLiteral("bench-pw1"), office) <= 0)
            return;
        Manager = std::make_unique<TKModuleManager>();
        // Passes the modules' service calls on to the signed-in client; a call without a service
        // name leaves Result as it was. It is set before ShowModule, so calls made while the
        // module opens find it. The lambda holds this, so the object must stay where it was built.
        Manager->OnModuleCallFunc = [this](TKModuleManager *, TKCustomModule *, const QString &AService,
                                           const QString &AFunc, const QVariantList &Args, QVariant &Result) {
            if (!AService.isEmpty())
                Result = Res->CallFunc(AService, AFunc, Args);
        };
        Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return;
        Form = qobject_cast<TKalmoraScheduleModuleForm *>(module->Form());
        if (!Form)
            return;
        // The thickness of the vertical bar is added in both directions below, leaving room for
        // scroll bars beside the fixed view size.
        const int bar = Form->grdSchedules->verticalScrollBar()->sizeHint().width();
        Form->resize(KGridBench::ViewWidth + 2 + bar, KGridBench::ViewHeight + 2 + bar + 33);
        Form->show();
        // Lets the pending resize and show events run now, so they do not fall into the first
        // timed iteration.
        QCoreApplication::processEvents();
    }
    // The order matters: modules go first, as their calls run through Res, then the client signs
    // out while the server can still answer, and the server stops last.
    ~TBook()
    {
        Manager.reset();
        if (Res)
            Res->SignOut();
        Res.reset();
        Server.Stop();
    }
    // Paints the same fixed rectangle whatever the size of the form, which keeps the timings
    // comparable between runs.
    void Paint() { View.Paint(*Form->grdSchedules, QRect(0, 0, KGridBench::ViewWidth, KGridBench::ViewHeight)); }
};

// Building and loading the book happens before the loop, so the time covers painting alone.
void BM_PaintWeekTop(benchmark::State &State)
{
    const int appointments = int(State.range(0));
    TBook B(appointments);
    // A partly loaded book would paint faster and give a misleading figure, so the run is
    // rejected. With Arg 0 the count cannot fall short, and just a missing form stops it.
    if (!B.Form || B.Form->AppointmentCount() < appointments) {
        State.SkipWithError("the book did not load");
        return;
    }
    for (auto _ : State)
        B.Paint();
    // Read after the loop to stay out of the timing. The row count helps explain the paint time,
    // since sub-rows make the grid longer.
    State.counters["columns"] = B.Form->grdSchedules->Columns()->Count() - 1;
    State.counters["rows"] = B.Form->grdSchedules->RowCount();
}
BENCHMARK(BM_PaintWeekTop)->Arg(0)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_PaintWeekPageScroll(benchmark::State &State)
{
    const int appointments = int(State.range(0));
    TBook B(appointments);
    if (!B.Form || B.Form->AppointmentCount() < appointments) {
        State.SkipWithError("the book did not load");
        return;
    }
    // Declared outside the loop so that the scroll direction carries over from one page step to
    // the next.
    bool down = true;
    for (auto _ : State) {
        // The step is inside the timed part, so the result is the cost of scrolling plus painting
        // the new page.
        KGridBench::PageStep(*B.Form->grdSchedules->VertScrollBar(), down);
        B.Paint();
    }
}
BENCHMARK(BM_PaintWeekPageScroll)->Arg(0)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The book's own fetch: its two calls for the shown week, as LoadSchedule
// makes them; returns the rows of appointments.
int FetchWeek(TBook &B)
{
    // The resource type is taken from the open module so that the queries match what the book
    // shows; without such a module it is an empty string.
    auto *module = qobject_cast<TKalmoraScheduleModule *>(B.Manager->ActiveModule());
    const QDate today = QDate::currentDate();
    const QDate monday = today.addDays(-(today.dayOfWeek() % 7) + 1);
    const QString type = module ? module->FResourceType : QString();
    const QString service = QStringLiteral("SERVICE_SCHEDULE");
    // The resources are fetched for their cost and not read. Both data sets belong to this
    // function and are freed on return.
    std::unique_ptr<TDataSet> resources(B.Res->OpenQuery(
        service, QStringLiteral("GetScheduledResources"),
        QVariantList{B.Office, 0, monday.startOfDay(), monday.addDays(6).startOfDay(), type}));
    std::unique_ptr<TDataSet> appointments(B.Res->OpenQuery(
        service, QStringLiteral("GetAppointments"),
        QVariantList{B.Office, 0, type, monday.startOfDay(), monday.addDays(6).startOfDay(), 0}));
    // A failed query counts as 0 rows, which the caller sees as an incomplete week because its
    // smallest load is 500.
    return appointments ? appointments->RecordCount() : 0;
}

// Each iteration times the bare fetch and then a full refresh, so both are measured under the same
// conditions. The refresh is the reported time; the fetch appears in the counters.
void BM_PushRefresh(benchmark::State &State)
{
    const int appointments = int(State.range(0));
    TBook B(appointments);
    if (!B.Form || B.Form->AppointmentCount() < appointments) {
        State.SkipWithError("the book did not load");
        return;
    }
    const int session = B.Res->User()->SessionID() + 1000; // another sign-in
    std::vector<double> fetch, refresh;
    for (auto _ : State) {
        auto start = std::chrono::steady_clock::now();
        // Checked on each pass, as a short or failed fetch would make the floor too low and the
        // ratio too high.
        if (FetchWeek(B) < appointments) {
            State.SkipWithError("the fetch did not return the week");
            break;
        }
        fetch.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        start = std::chrono::steady_clock::now();
        // Read before the message is posted, so the reload shows as a change of the counter.
        // Posting just queues the message; it is handled in the event loop that runs until the
        // counter moves.
        const int loads = B.Form->LoadCount();
        PostMessage(B.Form, WM_KALMORA_SCHEDULE_UPDATE, B.Office, session);
        while (B.Form->LoadCount() == loads)
            QCoreApplication::processEvents();
        // The shown book repaints itself from the event loop, as on screen.
        QCoreApplication::processEvents();
        // Taken after the extra round of events, so the repaint that follows the load is included.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        refresh.push_back(seconds);
        // Hands over the refresh time alone; this works together with UseManualTime in the
        // registration, without which the fetch would be counted too.
        State.SetIterationTime(seconds);
    }
    // Takes a copy, so sorting leaves the samples in their order. With an even number it picks the
    // upper of the two middle values: 1, 2, 3, 4 gives 3. No samples give 0.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0.0 : v[v.size() / 2];
    };
    State.counters["fetch_ms"] = median(fetch) * 1e3;
    // Tells how many times the bare fetch a refresh costs: 30 ms against 20 ms gives 1.5. The test
    // avoids dividing by zero when the loop ended before a sample was taken.
    State.counters["x_fetch"] = median(fetch) > 0 ? median(refresh) / median(fetch) : 0;
}
// There is no Arg 0 here, because the floor is the fetch measured in the same run and not an empty
// week.
BENCHMARK(BM_PushRefresh)->Arg(500)->Arg(2000)->Arg(8000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return KGridBench::RunBenchmarks(argc, argv);
}
