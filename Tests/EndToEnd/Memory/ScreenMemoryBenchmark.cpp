// Resident memory of the client as a user's first screens open (goal: under
// 120 MB after the client list, a client record and the appointment book):
// signed in as the demo administrator against the development server on
// demo data, run as a process of its own so that only the client's memory is
// counted here. The main window is shown as after a sign-in and the screens
// open through its module manager, in its work space, off screen. After each
// step the counters give this process's VmRSS, its anonymous share (RssAnon:
// heap and stacks, the rest being mapped program and library files) and its
// peak VmHWM, from /proc/self/status, and the server's VmRSS apart. One pass
// per program run: a second pass in the same process would find everything
// loaded already.
//   KALMORA_SERVER_PROGRAM: the server (default: the build folder's
//   Server/kalmora-server).
#include "../../Support/GridBenchmarkSupport.h"
#include "../../Support/ProcessBenchmarkSupport.h"

#include "Catalogue/KalmoraServices.h"
#include "DB.h"
#include "KalmoraClasses.User.h"
#include "Modules/OrbelCustomModule.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraClientListModule.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Shell/KalmoraMain.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <memory>
#include <string>

namespace ScreenMemoryBenchmarkLocal {

// Runs the event loop for AMs ms: replies and posted loads of a screen just
// shown arrive meanwhile.
void Drain(int AMs)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < AMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// Runs the event loop until the condition holds or ALimitMs passed.
bool Settle(const std::function<bool()> &ACondition, int ALimitMs = 30000)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (ACondition())
            return true;
        if (t.elapsed() > ALimitMs)
            return false;
        QThread::msleep(5);
    }
}

void BM_ClientListRecordAndBook(benchmark::State &State)
{
    KProcessBench::TDemoServer server;
    if (!server.Ready()) {
        State.SkipWithError(server.Error().toStdString().c_str());
        return;
    }
    const QString self = QStringLiteral("self");
    auto record = [&](const char *AStep) {
        const std::string step(AStep);
        State.counters[step + "_rss_mb"] = KProcessBench::StatusMb(self, "VmRSS");
        State.counters[step + "_anon_mb"] = KProcessBench::StatusMb(self, "RssAnon");
        State.counters[step + "_hwm_mb"] = KProcessBench::StatusMb(self, "VmHWM");
        State.counters[step + "_server_rss_mb"] = KProcessBench::StatusMb(QString::number(server.Pid()), "VmRSS");
    };
    for (auto _ : State) {
        record("0_before_sign_in");
        InstallKalmoraServiceRegistry();
        auto res = std::make_unique<TKalmoraGlobalResources>(QStringList{QStringLiteral("-nover")});
        res->Pause = [](int) {};
        // A message offscreen would wait for ever: the step fails instead.
        QString shown;
        res->TaskDialogRunner = [&shown](TKTaskDialog &d) {
            shown = d.Instruction() + QLatin1Char('|') + d.Content();
            return int(mrCancel);
        };
        if (res->Start(2, QStringLiteral("Bench"), QStringLiteral("127.0.0.1"), server.Port()) != 1 ||
            res->SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1) <= 0) {
            State.SkipWithError("the demo administrator could not sign in");
            return;
        }
        record("1_signed_in");
        // The main window as the program shows it once signed in; the
        // screens open through its module manager, in its work space.
        TKalmoraMainForm main;
        main.resize(1600, 900);
        main.show();
        main.ModuleMgr->Start();
        Drain(500);
        record("2_main_window");
        auto open = [&main](const QString &AName, const QStringList &AParams = {}, const QVariantList &AArgs = {}) {
            main.ModuleMgr->ShowModule(AName, AParams, AArgs);
            TKCustomModule *module = main.ModuleMgr->ActiveModule();
            return module ? module->Form() : nullptr;
        };

        auto *list = qobject_cast<TKalmoraClientListModuleForm *>(open(QStringLiteral("M_A_1")));
        // The list loads once it hears of its showing, a posted message.
        if (!list || !Settle([list] { return !list->Loading() && list->ClientListing() &&
                                              list->ClientListing()->RecordCount() > 0; })) {
            State.SkipWithError("the client list did not load");
            return;
        }
        record("3_client_list");
        State.counters["clients_listed"] = list->ClientListing()->RecordCount();
        auto *client = qobject_cast<TKalmoraClientDetailModuleForm *>(
            open(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")}, {101, 1}));
        if (!client) {
            State.SkipWithError("the client record did not open");
            return;
        }
        Drain(500);
        record("4_client_record");
        auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(open(TKalmoraScheduleModule::ModuleName()));
        if (!book || !Settle([book] { return book->AppointmentCount() > 0; })) {
            State.SkipWithError("the appointment book did not open");
            return;
        }
        Drain(500);
        record("5_book");
        State.counters["book_appointments"] = book->AppointmentCount();
        if (!shown.isEmpty())
            State.SkipWithError(("a message was shown: " + shown).toStdString().c_str());
        res->SignOut();
    }
}
BENCHMARK(BM_ClientListRecordAndBook)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace ScreenMemoryBenchmarkLocal

int main(int argc, char **argv)
{
    return KGridBench::RunBenchmarks(argc, argv);
}
