// A second start of the program on a workstation where it runs already, on a
// virtual X display with the real programs: the second copy ends and hands
// over to the running one, whose window comes to the front over whatever
// another program had put there, with the keyboard focus.
#include "RealDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace SecondCopyTestLocal {

using RealDesktop::TRealDesktop;
using RealDesktop::WaitUntil;

// Another program's window on the same display: a plain X window that takes
// the front and the keyboard focus.
class TOtherProgram
{
public:
    explicit TOtherProgram(const QString &ADisplay)
    {
        FConnection = xcb_connect(ADisplay.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(FConnection))
            return;
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        FWindow = xcb_generate_id(FConnection);
        xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, FWindow, FRoot, 0, 0, 900, 700, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(FConnection, FWindow);
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(FConnection, FWindow, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_aux_sync();
        xcb_set_input_focus(FConnection, XCB_INPUT_FOCUS_PARENT, FWindow, XCB_CURRENT_TIME);
        xcb_aux_sync();
    }
    ~TOtherProgram()
    {
        if (FConnection)
            xcb_disconnect(FConnection);
    }
    bool Ready() const { return FConnection && !xcb_connection_has_error(FConnection) && FWindow; }
    xcb_window_t Window() const { return FWindow; }

    // The window with the keyboard focus.
    xcb_window_t Focus()
    {
        xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr);
        const xcb_window_t focus = r ? r->focus : 0;
        free(r);
        return focus;
    }
    // Where AWindow stands among the root's children, bottom first; -1 when it is none of them.
    int StackPlace(xcb_window_t AWindow)
    {
        xcb_query_tree_reply_t *r = xcb_query_tree_reply(FConnection, xcb_query_tree(FConnection, FRoot), nullptr);
        int place = -1;
        if (r) {
            const xcb_window_t *children = xcb_query_tree_children(r);
            for (int i = 0; i < xcb_query_tree_children_length(r); ++i)
                if (children[i] == AWindow)
                    place = i;
        }
        free(r);
        return place;
    }

private:
    void xcb_aux_sync() { free(xcb_get_input_focus_reply(FConnection, xcb_get_input_focus(FConnection), nullptr)); }

    xcb_connection_t *FConnection = nullptr;
    xcb_window_t FRoot = 0;
    xcb_window_t FWindow = 0;
};

TEST(SecondCopyOnTheDesktop, EndsAndBringsTheRunningCopysWindowToTheFront)
{
    const QDir here(QCoreApplication::applicationDirPath());
    if (qEnvironmentVariableIsEmpty("KALMORA_PROGRAM"))
        qputenv("KALMORA_PROGRAM", here.absoluteFilePath(QStringLiteral(KALMORA_PROGRAM)).toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("KALMORA_SERVER_PROGRAM"))
        qputenv("KALMORA_SERVER_PROGRAM", here.absoluteFilePath(QStringLiteral(KALMORA_SERVER_PROGRAM)).toLocal8Bit());
    QTemporaryDir work;
    TRealDesktop d(QSize(1366, 768), work.path());
    ASSERT_TRUE(d.Start()) << d.Error().toStdString();
    // The first copy waits at its sign-in over its main window.
    const qulonglong login = d.WaitWindow(QStringLiteral("^Login$"));
    ASSERT_NE(login, 0u) << d.WindowList().toStdString();

    TOtherProgram other(d.Display());
    ASSERT_TRUE(other.Ready());
    ASSERT_TRUE(WaitUntil([&] { return other.Focus() == other.Window(); }, 5000)) << "the other program has the focus";
    ASSERT_GT(other.StackPlace(other.Window()), other.StackPlace(xcb_window_t(login)));

    QString said;
    EXPECT_EQ(d.RunAnotherCopy(60000, &said), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Kalmora is running already on this workstation"))) << "it says why it ends: " << said.toStdString();
    EXPECT_TRUE(d.ProgramRunning()) << "the first copy runs on";
    EXPECT_TRUE(WaitUntil([&] { return other.StackPlace(xcb_window_t(login)) > other.StackPlace(other.Window()); }, 10000))
        << "the running copy's sign-in is in front of the other program";
    EXPECT_TRUE(WaitUntil([&] { return other.Focus() == xcb_window_t(login); }, 10000))
        << "the running copy's sign-in has the keyboard focus (focus on window " << other.Focus() << ")";
    EXPECT_TRUE(d.WindowShown(QStringLiteral("^Login$")));
}

} // namespace SecondCopyTestLocal
