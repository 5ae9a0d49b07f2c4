// The appointment book against the development server on loopback: painting
// a week of 20 resource columns holding 2,000 appointments (most slots with
// sub-rows) into the 1920 x 1080 viewport, at the top and page by page; and
// a push-driven refresh of a book holding 5,000 appointments, from the
// posted schedule message to the book repainted on its own.
#include "../../Support/GridBenchmarkSupport.h"

#include "Catalogue/KalmoraServices.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraServer.h"
#include "KalmoraServerDB.h"
#include "Messages.h"
#include "Modules/OrbelCustomModule.h"
#include "Schedule/KalmoraScheduleModule.h"

#include <QCoreApplication>
#include <QDate>
#include <QScrollBar>
#include <QSqlDatabase>
#include <memory>

namespace {

// 4 providers over Monday to Friday: 20 columns of 8:00 to 17:00 in 15 minutes.
constexpr int Providers = 4;

struct TBook
{
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraGlobalResources> Res;
    std::unique_ptr<TKModuleManager> Manager;
    TKalmoraScheduleModuleForm *Form = nullptr;
    KGridBench::TViewport View;
    int Office = 0;

    explicit TBook(int AAppointments)
    {
        Server.Start(QStringLiteral(":memory:"), 0);
        const int office = Office = Server.AddLocation(QStringLiteral("Clinic"), QStringLiteral("C"));
        const int user = Server.AddUser(QStringLiteral("bench"), QStringLiteral("bench-pw1"), QStringLiteral("Bench"), office);
        Server.SetPrivilege(user, office, 10030, 0x8007);
        const QDate today = QDate::currentDate();
        const QDate monday = today.addDays(-(today.dayOfWeek() % 7) + 1);
        Server.Run([&](QSqlDatabase &db) {
            db.transaction();
            SQLExec(db, QStringLiteral("INSERT INTO LOCATION_SCHEDULE (LOCATION_ID, START_TIME, END_TIME, "
                                       "APPOINTMENT_LABEL_INTERVAL) VALUES (?, 480, 1020, 15)"),
                    {office});
            for (int p = 1; p <= Providers; ++p) {
                SQLExec(db, QStringLiteral("INSERT INTO RESOURCE (ID, RESOURCE_TYPE, LOCATION_ID, DESCRIPTION, ORDINAL) "
                                           "VALUES (?, 'P', ?, ?, ?)"),
                        {p, office, QStringLiteral("Provider %1").arg(p), p});
                for (int week = 1; week <= 5; ++week)
                    SQLExec(db, QStringLiteral("INSERT INTO RESOURCE_SCHEDULE (LOCATION_ID, RESOURCE_ID, RESOURCE_TYPE, "
                                               "WEEK, START_TIME, END_TIME) VALUES (?, ?, 'P', ?, 480, 1020)"),
                            {office, p, week});
            }
            for (int i = 0; i < AAppointments; ++i) {
                const int column = i % (Providers * 5);
                const int slot = (i / (Providers * 5)) % 36;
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
        Res->Pause = [](int) {};
        if (Res->Start(2, QStringLiteral("Bench"), QStringLiteral("127.0.0.1"), Server.Port()) != 1 ||
            Res->SignIn(QStringLiteral("bench"), QStringLiteral("bench-pw1"), office) <= 0)
            return;
        Manager = std::make_unique<TKModuleManager>();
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
        const int bar = Form->grdSchedules->verticalScrollBar()->sizeHint().width();
        Form->resize(KGridBench::ViewWidth + 2 + bar, KGridBench::ViewHeight + 2 + bar + 33);
        Form->show();
        QCoreApplication::processEvents();
    }
    ~TBook()
    {
        Manager.reset();
        if (Res)
            Res->SignOut();
        Res.reset();
        Server.Stop();
    }
    void Paint() { View.Paint(*Form->grdSchedules, QRect(0, 0, KGridBench::ViewWidth, KGridBench::ViewHeight)); }
};

void BM_PaintWeekTop(benchmark::State &State)
{
    TBook B(2000);
    if (!B.Form || B.Form->AppointmentCount() < 2000) {
        State.SkipWithError("the book did not load");
        return;
    }
    for (auto _ : State)
        B.Paint();
    State.counters["columns"] = B.Form->grdSchedules->Columns()->Count() - 1;
    State.counters["rows"] = B.Form->grdSchedules->RowCount();
}
BENCHMARK(BM_PaintWeekTop)->Unit(benchmark::kMillisecond);

void BM_PaintWeekPageScroll(benchmark::State &State)
{
    TBook B(2000);
    if (!B.Form || B.Form->AppointmentCount() < 2000) {
        State.SkipWithError("the book did not load");
        return;
    }
    bool down = true;
    for (auto _ : State) {
        KGridBench::PageStep(*B.Form->grdSchedules->VertScrollBar(), down);
        B.Paint();
    }
}
BENCHMARK(BM_PaintWeekPageScroll)->Unit(benchmark::kMillisecond);

void BM_PushRefresh5000(benchmark::State &State)
{
    TBook B(5000);
    if (!B.Form || B.Form->AppointmentCount() < 5000) {
        State.SkipWithError("the book did not load");
        return;
    }
    const int session = B.Res->User()->SessionID() + 1000; // another sign-in
    for (auto _ : State) {
        const int loads = B.Form->LoadCount();
        PostMessage(B.Form, WM_KALMORA_SCHEDULE_UPDATE, B.Office, session);
        while (B.Form->LoadCount() == loads)
            QCoreApplication::processEvents();
        // The shown book repaints itself from the event loop, as on screen.
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_PushRefresh5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return KGridBench::RunBenchmarks(argc, argv);
}
