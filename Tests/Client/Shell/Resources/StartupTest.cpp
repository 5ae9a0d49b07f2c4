// Creation of the central data module (switches, configuration files, lookup
// lists) and the main routine's server-selection loop with fakes of the shell.
#include "ResourcesTestSupport.h"

#include "KalmoraAppTransportClient.h"
#include "Shell/KalmoraStartup.h"
#include "KalmoraUtils.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using I = TKalmoraApplicationStateItem;

// A switch counts only with a single "/" or "-" before it and in small letters. Version syncing is
// on from the start and -nover takes it away, while the other switches here add their item.
TEST(ApplicationState, ExactSwitchesOnly)
{
    const TKalmoraApplicationState plain = ParseApplicationState({});
    EXPECT_TRUE(plain.Contains(I::iasSyncVersion));
    EXPECT_FALSE(plain.Contains(I::iasDebug));

    const auto s = ParseApplicationState({QStringLiteral("/debug"), QStringLiteral("-nover"),
                                          QStringLiteral("-remote"), QStringLiteral("/export")});
    EXPECT_TRUE(s.Contains(I::iasDebug));
    EXPECT_FALSE(s.Contains(I::iasSyncVersion));
    EXPECT_TRUE(s.Contains(I::iasRemoteServer));
    EXPECT_TRUE(s.Contains(I::iasExport));

    // Wrong case, no sign and a double dash are all ignored, so the result equals that of an empty
    // command line.
    EXPECT_EQ(ParseApplicationState({QStringLiteral("-Debug"), QStringLiteral("-NOVER"), QStringLiteral("debug"),
                                     QStringLiteral("--nover")}),
              plain);
}

// Runs a test in a working folder of its own.
class WorkingFolder : public ::testing::Test
{
protected:
    QTemporaryDir Dir;
    // Set while the fixture is built, before SetUp changes the folder, so it holds the folder to
    // return to.
    QString Saved = QDir::currentPath();
    void SetUp() override { QDir::setCurrent(Dir.path()); }
    // Runs before Dir is destroyed, so the temporary folder is no longer the current one when it
    // is removed.
    void TearDown() override { QDir::setCurrent(Saved); }
    void Write(const QString &name, const QByteArray &text)
    {
        QFile f(Dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST_F(WorkingFolder, ConfigurationFileChoice)
{
    {
        // The module looks for its files when it is created. Each stage therefore builds a new
        // one, in a block that ends before the next file is written.
        TTestResources r;
        EXPECT_EQ(r.Config(), nullptr);
        // With neither file present the client name is still reported, although no document is
        // loaded.
        EXPECT_EQ(r.ConfigFileName(), QStringLiteral("KalmoraClient3.config"));
        EXPECT_TRUE(r.ZariruDarired().Url.isEmpty());
    }
    Write(QStringLiteral("Kalmora3.config"), "<kalmora3><host>app</host><port>8099</port></kalmora3>");
    {
        TTestResources r;
        ASSERT_NE(r.Config(), nullptr);
        EXPECT_EQ(r.Config()->documentElement().firstChildElement(QStringLiteral("host")).text(), QStringLiteral("app"));
        EXPECT_EQ(r.ConfigFileName(), QStringLiteral("Kalmora3.config"));
    }
    Write(QStringLiteral("KalmoraClient3.config"), "<kalmora3><host>client</host><port>9000</port></kalmora3>");
    Write(QStringLiteral("ZariruDarired.config"),
          "<config><zarirudarired><url>https://pay.example/</url><authkey>K1</authkey>"
          "<terminalid>T7</terminalid></zarirudarired></config>");
    TTestResources r;
    // Both files exist now and the client's own one wins over Kalmora3.config.
    EXPECT_EQ(r.Config()->documentElement().firstChildElement(QStringLiteral("host")).text(), QStringLiteral("client"));
    EXPECT_EQ(r.ConfigFileName(), QStringLiteral("KalmoraClient3.config"));
    EXPECT_EQ(r.ZariruDarired().Url, QStringLiteral("https://pay.example/"));
    EXPECT_EQ(r.ZariruDarired().AuthKey, QStringLiteral("K1"));
    // The file has no such element; a missing one reads as empty and does not stop the others from
    // loading.
    EXPECT_EQ(r.ZariruDarired().WebID, QString());
    EXPECT_EQ(r.ZariruDarired().TerminalID, QStringLiteral("T7"));
}

TEST(DataModule, LookupListsAndDefaults)
{
    TTestResources r;
    // Construction publishes the module through the global pointer, which the theme and the main
    // routine also rely on.
    EXPECT_EQ(KalmoraGlobalResources, &r);
    EXPECT_EQ(r.CauseOfInjury(),
              (QStringList{QStringLiteral("Auto=A"), QStringLiteral("Work Related=W"), QStringLiteral("Other=X")}));
    ASSERT_EQ(r.Months().size(), 12);
    EXPECT_EQ(r.Months().first(), QStringLiteral("January=1"));
    EXPECT_EQ(r.Months().last(), QStringLiteral("December=12"));
    EXPECT_EQ(r.ViewTypes(), (QStringList{QStringLiteral("Self=S"), QStringLiteral("All=A")}));
    EXPECT_EQ(r.ScaledSystemFontSize(), 9);
    EXPECT_EQ(r.SystemFont().pointSize(), 9);
    EXPECT_EQ(r.Version(), QString());
    ASSERT_NE(r.Client(), nullptr);
    EXPECT_EQ(r.TransportClient(), r.Client());
    EXPECT_EQ(r.Client()->HeartbeatInterval(), 60);
}

// Port 0 lets the system choose a free port. Once the server is closed nobody listens there, so a
// connection is refused at once and the test needs no timeout.
int RefusedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort(); // closed when s goes
}

// Writes each progress text to a list it does not own; the list must outlive the splash.
struct TFakeSplash : IKalmoraSplash
{
    QStringList *Steps;
    explicit TFakeSplash(QStringList *ASteps) : Steps(ASteps) {}
    void ShowProgress(const QString &AText) override { *Steps << AText; }
};

// First pass: the server is chosen with automatic connection, the port refuses and the error is
// shown. Second pass: the choice is offered without automatic connection, as repeating it would
// only fail again, and the user cancels. The routine then ends with 0 and opens no main window.
TEST(MainRoutine, RefusedConnectionAsksForAServerAgain)
{
    const int port = RefusedPort();
    std::vector<bool> autoConnect;
    QStringList steps;
    std::vector<TShownDialog> shown;
    TKalmoraShellHooks hooks;
    // Takes the place of the real pause, so startup does not wait.
    hooks.Pause = [](int) {};
    hooks.Configure = [&](TKalmoraGlobalResources &r) {
        r.CreateSplash = [&] { return std::make_unique<TFakeSplash>(&steps); };
        r.TaskDialogRunner = [&](TKTaskDialog &d) {
            TShownDialog s;
            s.Title = d.Title();
            s.Instruction = d.Instruction();
            s.Content = d.Content();
            shown.push_back(s);
            return mrOk;
        };
    };
    hooks.SelectServer = [&](bool AutoConnect, bool AllowConnect, QString &name, QString &host, int &p) {
        EXPECT_TRUE(AllowConnect);
        autoConnect.push_back(AutoConnect);
        name = QStringLiteral("Local");
        host = QStringLiteral("127.0.0.1");
        p = port;
        // The pass was added to the list just above: the size is 1 at first, which accepts, and 2
        // the second time, which cancels.
        return autoConnect.size() < 2; // the second time the user cancels
    };
    bool mainWindow = false;
    hooks.RunMainWindow = [&] {
        mainWindow = true;
        return 0;
    };
    EXPECT_EQ(KalmoraMain({}, hooks), 0);
    EXPECT_EQ(autoConnect, (std::vector<bool>{true, false}));
    EXPECT_FALSE(mainWindow);
    // One step only, since the cancelled second pass never gets as far as connecting.
    EXPECT_EQ(steps, QStringList{QStringLiteral("Connecting to server...")});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Title, QStringLiteral("Starting..."));
    EXPECT_EQ(shown[0].Instruction, QStringLiteral("Failed to connect to Kalmora Server"));
    // The system words the refusal, so only its presence is checked.
    EXPECT_FALSE(shown[0].Content.trimmed().isEmpty());
    // The module is gone before the routine returns, and it has cleared the global pointer.
    EXPECT_EQ(KalmoraGlobalResources, nullptr);
}

// With no hook set there is no server to choose and no window to run; the routine still returns 0
// and leaves no module behind.
TEST(MainRoutine, WithoutShellEndsCleanly)
{
    EXPECT_EQ(KalmoraMain({QStringLiteral("-Debug")}, TKalmoraShellHooks()), 0);
    EXPECT_EQ(KalmoraGlobalResources, nullptr);
}

}
