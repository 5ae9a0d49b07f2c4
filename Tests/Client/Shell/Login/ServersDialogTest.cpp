// The workstation's server list: reading the configuration, the automatic
// choice, Connect writing the chosen server back, the list's own edits, and
// the server-information dialog's port check.
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraAvailableServersDialog.h"
#include "Shell/KalmoraServerInfoDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDomDocument>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Stands in for the user. The three overrides replace the modal loop, the warning box and the
// entry editor with callbacks and records, while the inherited Execute, selection and button
// handlers run unchanged.
class TServersDialog : public TKalmoraAvailableServersDialogForm
{
public:
    // Runs while the dialog counts as open; what it returns is what Execute receives as the modal
    // result. Left unset, the dialog behaves as cancelled.
    std::function<TModalResult(TServersDialog &)> OnShow;
    // Gets the title, then description, host and port by reference. Changes to those three are the
    // edited values, and true stands for OK.
    std::function<bool(const QString &, QString &, QString &, QString &)> OnEdit;
    // Tells an automatic choice (0) from a list put before the user (1).
    int Shows = 0;
    // One entry per warning in the order title, instruction, content, so Warnings[0][1] is the
    // instruction of the first.
    std::vector<QStringList> Warnings;

    TModalResult ShowModal() override
    {
        ++Shows;
        return OnShow ? OnShow(*this) : mrCancel;
    }

protected:
    void ShowWarning(const QString &ATitle, const QString &AInstruction, const QString &AContent) override
    {
        Warnings.push_back({ATitle, AInstruction, AContent});
    }
    bool EditServer(const QString &ATitle, QString &D, QString &H, QString &P) override
    {
        // With no callback set the && gives false, which counts as a cancelled edit.
        return OnEdit && OnEdit(ATitle, D, H, P);
    }
};

// Puts the values in unescaped, so they must not contain XML markup characters. The three-argument
// arg() replaces in a single pass, so a percent sign followed by a digit in a value would stay as
// it is.
QString Server(const QString &ADescription, const QString &AHost, const QString &APort)
{
    return QStringLiteral("<server><description>%1</description><host>%2</host><port>%3</port></server>")
        .arg(ADescription, AHost, APort);
}

class ServersDialog : public ::testing::Test
{
protected:
    // Each test gets a fresh directory that is removed with the fixture, so a saved list can't
    // reach the next test.
    QTemporaryDir Dir;
    // Dialogs keep a pointer to this document, which works because they are locals of the test
    // body and die before the fixture. Loading again replaces its content.
    QDomDocument Doc;
    QString File;

    // Writes the file and loads it as the data module would.
    void Load(const QString &AXml)
    {
        File = Dir.filePath(QStringLiteral("KalmoraClient3.config"));
        QFile f(File);
        // A failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(AXml.toUtf8());
        // The same QFile is opened again for reading, so it has to be closed first; closing also
        // flushes the text to disk.
        f.close();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(Doc.setContent(&f));
    }
    // Reads the disk on each call, so comparing a result from before Execute with one from after
    // shows whether the file was rewritten. An unreadable file gives empty bytes.
    QByteArray FileBytes() const
    {
        QFile f(File);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Parses the file afresh instead of returning Doc, so the expectations cover what was written
    // and not just the change in memory.
    QDomDocument Saved() const
    {
        QDomDocument d;
        d.setContent(FileBytes());
        return d;
    }
    // Needs Load first, since that is where File gets its path.
    void Attach(TServersDialog &d)
    {
        d.Config = &Doc;
        d.ConfigFile = File;
    }
    static QStringList Descriptions(const QDomDocument &ADoc)
    {
        QStringList out;
        // Without a <servers> element this is a null element, whose first child is null too, so
        // the loop ends at once and the list is empty.
        const QDomElement servers = ADoc.documentElement().firstChildElement(QStringLiteral("servers"));
        for (QDomElement e = servers.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            out << e.firstChildElement(QStringLiteral("description")).text();
        return out;
    }

    // Execute's output arguments. As fields they keep their values between the passes of a loop
    // within one test.
    QString Name, Host;
    int Port = 0;
};

// A null document gives one warning and the built-in default server, and Execute returns false
// without opening the list, although an automatic choice was asked for.
TEST_F(ServersDialog, NoConfigurationFile)
{
    TServersDialog d;
    d.Config = nullptr;
    // Differs from the expected name, so the check below shows that Execute overwrote it.
    Name = QStringLiteral("x");
    EXPECT_FALSE(d.Execute(true, true, Name, Host, Port));
    ASSERT_EQ(d.Warnings.size(), 1u);
    EXPECT_EQ(d.Warnings[0][0], QStringLiteral("Kalmora"));
    EXPECT_EQ(d.Warnings[0][1], QStringLiteral("Kalmora config file is not found."));
    EXPECT_EQ(Name, QStringLiteral("Default Server"));
    EXPECT_EQ(Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Port, 8099);
    EXPECT_EQ(d.Shows, 0);
}

// Each case lacks one required part, and the warning must name just that part. A host of blanks
// counts as empty, and the list is not opened in any of them.
TEST_F(ServersDialog, IncompleteConfigurationIsReported)
{
    const struct
    {
        const char *Xml;
        const char *Warning;
    } cases[] = {
        {"<kalmora><host>h</host><port>1</port></kalmora>", "<kalmora3> tag is missing in config file."},
        {"<kalmora3><port>1</port></kalmora3>", "tag <host> is missing/empty in config file."},
        {"<kalmora3><host>  </host><port>1</port></kalmora3>", "tag <host> is missing/empty in config file."},
        {"<kalmora3><host>h</host></kalmora3>", "tag <port> is missing/empty in config file."},
    };
    for (const auto &c : cases) {
        Load(QString::fromLatin1(c.Xml));
        TServersDialog d;
        Attach(d);
        EXPECT_FALSE(d.Execute(false, true, Name, Host, Port)) << c.Xml;
        ASSERT_EQ(d.Warnings.size(), 1u) << c.Xml;
        EXPECT_EQ(d.Warnings[0][0], QStringLiteral("Kalmora"));
        EXPECT_EQ(d.Warnings[0][1], QString::fromLatin1(c.Warning));
        EXPECT_EQ(d.Shows, 0);
    }
}

TEST_F(ServersDialog, HostAndPortWithoutListGiveDefaultServerPreselected)
{
    Load(QStringLiteral("<kalmora3><host> srv.example </host><port>9000</port></kalmora3>"));
    // Kept to compare with the file after Execute.
    const QByteArray before = FileBytes();
    TServersDialog d;
    Attach(d);
    d.OnShow = [](TServersDialog &s) {
        EXPECT_EQ(s.ServerCount(), 1);
        EXPECT_EQ(s.Servers(0)->Description, QStringLiteral("Default Server"));
        EXPECT_EQ(s.Selected(), s.Servers(0));
        EXPECT_EQ(s.lblServer->text(), QStringLiteral("Server: Default Server"));
        // The blanks around the host in the file are gone here: " srv.example " is shown as
        // "srv.example".
        EXPECT_EQ(s.lblHostPort->text(), QStringLiteral("Host: srv.example   Port: 9000"));
        EXPECT_FALSE(s.btnConnect->isHidden());
        return mrCancel;
    };
    EXPECT_FALSE(d.Execute(false, true, Name, Host, Port));
    EXPECT_EQ(d.Shows, 1);
    EXPECT_EQ(FileBytes(), before); // the default entry lives in memory only
}

// Without a <servers> list the top-level host and port make up one default entry. A single entry
// leaves nothing to ask, so Execute returns true with it and the file stays byte for byte the
// same.
TEST_F(ServersDialog, AutoConnectChoosesTheOnlyEntryWithoutShowingOrWriting)
{
    Load(QStringLiteral("<kalmora3><host>srv</host><port>9000</port></kalmora3>"));
    const QByteArray before = FileBytes();
    TServersDialog d;
    Attach(d);
    EXPECT_TRUE(d.Execute(true, true, Name, Host, Port));
    EXPECT_EQ(d.Shows, 0);
    EXPECT_EQ(Name, QStringLiteral("Default Server"));
    EXPECT_EQ(Host, QStringLiteral("srv"));
    EXPECT_EQ(Port, 9000);
    EXPECT_EQ(FileBytes(), before);
}

// The file lists beta before Alpha and names b.host as current. Connecting to Alpha must move the
// top-level host and port to a.host and 1 and leave the rest of the file's content in place.
TEST_F(ServersDialog, ConnectMakesTheChosenEntryCurrentAndSaves)
{
    Load(QStringLiteral("<kalmora3><host>b.host</host><port>2</port><servers>") + Server("beta", "b.host", "2")
         + Server("Alpha", " a.host ", "1") + QStringLiteral("</servers><instances>2</instances></kalmora3>"));
    TServersDialog d;
    Attach(d);
    d.OnShow = [](TServersDialog &s) {
        // Sorted by description; the current server preselected.
        EXPECT_EQ(s.Servers(0)->Description, QStringLiteral("Alpha"));
        EXPECT_EQ(s.Servers(0)->Host, QStringLiteral("a.host"));
        EXPECT_EQ(s.Selected()->Description, QStringLiteral("beta"));
        // Index 0 is Alpha in the sorted list, though it is the second entry in the file.
        s.SelectServer(0);
        s.ConnectSelectedServer();
        // The faked ShowModal has to hand on the result that Connect has set, since no modal loop
        // does it here.
        return s.ModalResult();
    };
    ASSERT_TRUE(d.Execute(true, true, Name, Host, Port)); // two entries: shown despite AutoConnect
    EXPECT_EQ(d.Shows, 1);
    EXPECT_EQ(Name, QStringLiteral("Alpha"));
    EXPECT_EQ(Host, QStringLiteral("a.host"));
    EXPECT_EQ(Port, 1);
    const QDomElement top = Saved().documentElement();
    EXPECT_EQ(top.firstChildElement(QStringLiteral("host")).text(), QStringLiteral("a.host"));
    EXPECT_EQ(top.firstChildElement(QStringLiteral("port")).text(), QStringLiteral("1"));
    EXPECT_EQ(top.firstChildElement(QStringLiteral("instances")).text(), QStringLiteral("2"));
    // Still in file order: connecting without an edit leaves the stored list unsorted.
    EXPECT_EQ(Descriptions(Saved()), (QStringList{QStringLiteral("beta"), QStringLiteral("Alpha")}));
}

TEST_F(ServersDialog, WithoutConnectButtonNothingIsChosen)
{
    Load(QStringLiteral("<kalmora3><host>h</host><port>1</port></kalmora3>"));
    TServersDialog d;
    Attach(d);
    d.OnShow = [](TServersDialog &s) {
        EXPECT_TRUE(s.btnConnect->isHidden());
        s.ConnectSelectedServer(); // Enter or a double click
        return s.ModalResult() == mrNone ? mrCancel : s.ModalResult();
    };
    EXPECT_FALSE(d.Execute(false, false, Name, Host, Port));
}

// Names are compared without regard to case, so "MAIN" is dropped when the list is read. Adding an
// entry then writes the list from memory, sorted, which removes "MAIN" from the file as well.
TEST_F(ServersDialog, SameDescriptionInOtherCaseKeepsTheFirstAndSavesWithoutIt)
{
    Load(QStringLiteral("<kalmora3><host>h</host><port>1</port><servers>") + Server("Main", "m1", "1")
         + Server("MAIN", "m2", "2") + QStringLiteral("</servers></kalmora3>"));
    TServersDialog d;
    Attach(d);
    d.OnEdit = [](const QString &ATitle, QString &D, QString &H, QString &P) {
        EXPECT_EQ(ATitle, QStringLiteral("New Server Setting"));
        // The port comes filled in for a new entry; the callback leaves it alone, so Backup is
        // stored with it.
        EXPECT_EQ(P, QStringLiteral("8099"));
        D = QStringLiteral("Backup");
        H = QStringLiteral("b");
        return true;
    };
    d.OnShow = [](TServersDialog &s) {
        EXPECT_EQ(s.ServerCount(), 1);
        EXPECT_EQ(s.Servers(0)->Host, QStringLiteral("m1"));
        s.btnAddClick();
        EXPECT_EQ(s.Selected()->Description, QStringLiteral("Backup"));
        return mrCancel;
    };
    // The list is cancelled in the end, yet the added entry is in the file: edits are saved on
    // their own, apart from Connect.
    d.Execute(false, true, Name, Host, Port);
    EXPECT_EQ(Descriptions(Saved()), (QStringList{QStringLiteral("Backup"), QStringLiteral("Main")}));
}

// Renaming A to Z changes the order to B, C, Z, and the selection follows the entry from index 0
// to index 2. Deleting it selects C, the new last entry.
TEST_F(ServersDialog, ModifyResortsAndDeleteSelectsTheLastLeft)
{
    Load(QStringLiteral("<kalmora3><host>h</host><port>1</port><servers>") + Server("A", "a", "1")
         + Server("B", "b", "2") + Server("C", "c", "3") + QStringLiteral("</servers></kalmora3>"));
    TServersDialog d;
    Attach(d);
    d.OnEdit = [](const QString &ATitle, QString &D, QString &H, QString &) {
        EXPECT_EQ(ATitle, QStringLiteral("Modify Server Setting"));
        EXPECT_EQ(D, QStringLiteral("A"));
        D = QStringLiteral("Z");
        H = QStringLiteral(" z ");
        return true;
    };
    d.OnShow = [](TServersDialog &s) {
        s.SelectServer(0);
        s.btnModifyClick();
        EXPECT_EQ(s.Servers(2)->Description, QStringLiteral("Z"));
        EXPECT_EQ(s.Servers(2)->Host, QStringLiteral("z"));
        EXPECT_EQ(s.Selected(), s.Servers(2));
        s.btnDeleteClick();
        EXPECT_EQ(s.ServerCount(), 2);
        EXPECT_EQ(s.Selected()->Description, QStringLiteral("C"));
        s.btnDeleteClick();
        // The second and third deletion remove C and B, so the buttons and labels below are
        // checked on an empty list.
        s.btnDeleteClick();
        EXPECT_EQ(s.ServerCount(), 0);
        EXPECT_FALSE(s.btnConnect->isEnabled());
        EXPECT_FALSE(s.btnDelete->isEnabled());
        EXPECT_TRUE(s.lblServer->text().isEmpty());
        return mrCancel;
    };
    d.Execute(false, true, Name, Host, Port);
    EXPECT_TRUE(Descriptions(Saved()).isEmpty());
}

// Zero and negative numbers fall back to 8099 silently. Text that is no number and a value above
// the port range, such as 70000, fall back too but give a warning.
TEST_F(ServersDialog, StoredPortThatIsNoPortReadsAsDefaultWithWarning)
{
    const struct
    {
        const char *Port;
        int Expected;
        bool Warned;
    } cases[] = {{"9001", 9001, false}, {"0", 8099, false}, {"-5", 8099, false}, {"80x", 8099, true},
                 {"70000", 8099, true}};
    for (const auto &c : cases) {
        Load(QStringLiteral("<kalmora3><host>h</host><port>1</port><servers>")
             + Server("Only", "h", QString::fromLatin1(c.Port)) + QStringLiteral("</servers></kalmora3>"));
        TServersDialog d;
        Attach(d);
        // The single entry is chosen automatically, so Port comes from that entry and not from the
        // top-level port 1.
        ASSERT_TRUE(d.Execute(true, true, Name, Host, Port)) << c.Port;
        EXPECT_EQ(Port, c.Expected) << c.Port;
        EXPECT_EQ(d.Warnings.size(), c.Warned ? 1u : 0u) << c.Port;
    }
}

// ---- the information dialog -------------------------------------------------------

class TInfoDialog : public TKalmoraServerInfoDialogForm
{
public:
    // Holds "objectName:message", so one comparison checks both the field pointed at and the text.
    QStringList Hints;
    std::function<TModalResult(TInfoDialog &)> OnShow;
    TModalResult ShowModal() override { return OnShow ? OnShow(*this) : mrCancel; }

protected:
    void ShowFieldHint(QWidget *AControl, const QString &AMessage) override
    {
        Hints << AControl->objectName() + QLatin1Char(':') + AMessage;
    }
};

// OK is enabled as soon as all three fields are filled; the range is checked on the click. 0,
// 65536 and 99999 therefore leave the button enabled but the dialog open, while 65535 is the
// highest port accepted.
TEST(ServerInfoDialog, OkNeedsAllThreeFieldsAndAPortNumber)
{
    TInfoDialog d;
    d.edtDescription->ChangeValue(QStringLiteral("Main"));
    d.edtHost->ChangeValue(QStringLiteral("h"));
    EXPECT_FALSE(d.btnOK->isEnabled());
    for (const char *bad : {"0", "65536", "99999"}) {
        d.edtPort->ChangeValue(QString::fromLatin1(bad));
        EXPECT_TRUE(d.btnOK->isEnabled());
        // The hints pile up over the loop, so they are cleared to compare this click alone.
        d.Hints.clear();
        d.btnOKClick();
        EXPECT_EQ(d.ModalResult(), mrNone) << bad;
        EXPECT_EQ(d.Hints, QStringList{QStringLiteral("edtPort:The port must be a whole number from 1 to 65535.")});
    }
    d.edtPort->ChangeValue(QStringLiteral("65535"));
    d.btnOKClick();
    EXPECT_EQ(d.ModalResult(), mrOk);
}

TEST(ServerInfoDialog, ExecuteShowsAndReturnsTrimmedValues)
{
    TInfoDialog d;
    d.OnShow = [](TInfoDialog &s) {
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Kalmora Connection"));
        EXPECT_EQ(s.lblTitle->text(), QStringLiteral("New Server Setting"));
        EXPECT_EQ(s.edtPort->AsValue(), QStringLiteral("8099"));
        s.edtHost->ChangeValue(QStringLiteral("  host.example  "));
        // Returning mrOk directly bypasses btnOKClick and its checks, which is why Execute
        // succeeds with an empty description.
        return mrOk;
    };
    // The strings work both ways: the port goes in as 8099 and is shown, and the host comes back
    // as typed but without its blanks.
    QString description, host, port = QStringLiteral("8099");
    ASSERT_TRUE(d.Execute(QStringLiteral("New Server Setting"), description, host, port));
    EXPECT_EQ(host, QStringLiteral("host.example"));
    EXPECT_EQ(port, QStringLiteral("8099"));
}

} // namespace
