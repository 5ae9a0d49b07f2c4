// Column widths a user drags on a screen's grid are kept for that user on
// this workstation: the client list against the development server, its name
// column dragged narrower than its content, is shown so again after the
// screen is closed and reopened, while another user, or a damaged layout
// file, gets the widths fitted to the content.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "Records/KalmoraClientListModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace ColumnWidthsEndToEndTestLocal {

class ColumnWidthsEndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Folder;
    int Other = 0;

    void SetUp() override
    {
        // The users' settings folders of a workstation of the test's own.
        SetProgramFolderOverride(Folder.path());
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Other = Server.AddUser(QStringLiteral("other"), QStringLiteral("other-pw1!"), QStringLiteral("Olga Other"), 1);
        Server.SetPrivilege(Other, 1, TKalmoraClientListModule::ID(), 0x8000 | 1 | 2 | 4);
    }
    void TearDown() override
    {
        TClientEndToEnd::TearDown();
        SetProgramFolderOverride(QString());
    }

    void SignInAs(const char *AUser, const char *APassword)
    {
        Manager.reset();
        Res.reset();
        ASSERT_NO_FATAL_FAILURE(SignIn(QString::fromLatin1(AUser), QString::fromLatin1(APassword), 1, true));
    }

    // The client list opened, loaded and painted (its widths read or fitted).
    TKalmoraClientListModuleForm *OpenList()
    {
        Manager->ShowModule(QStringLiteral("M_A_1"));
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraClientListModuleForm *>(module->Form()) : nullptr;
        if (!form)
            return nullptr;
        form->resize(1100, 600);
        form->show();
        QCoreApplication::processEvents();
        WaitFor([form] { return !form->Loading() && !form->grdList->IsEmpty(); });
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // the first paint with rows, then its fitting
        return form;
    }

    void CloseList()
    {
        Manager->ActiveModule()->Close();
        QCoreApplication::processEvents();
    }

    // The name column's right edge dragged with the mouse to AWidth.
    static void DragNameColumn(TKalmoraClientListModuleForm *AList, int AWidth)
    {
        TKCustomColumn *name = AList->colName;
        QWidget *view = AList->grdList->viewport();
        const int left = name->AbsoluteLeft(), y = AList->grdList->HeaderSize() / 2;
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(left + name->Width(), y));
        QTest::mouseMove(view, QPoint(left + AWidth, y));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(left + AWidth, y));
    }

    // The width the names need, as the fitting measures them.
    static int NameContent(TKalmoraClientListModuleForm *AList)
    {
        return AList->grdList->MeasureCellText(AList->colName->Index(), 0);
    }
};

} // namespace ColumnWidthsEndToEndTestLocal

using namespace ColumnWidthsEndToEndTestLocal;

TEST_F(ColumnWidthsEndToEnd, ADraggedWidthIsKeptForItsUserOnly)
{
    ASSERT_NO_FATAL_FAILURE(SignInAs("admin", "admin"));
    const int admin = Res->User()->ID();
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    ASSERT_GT(list->colName->Width(), 70) << "fitted to the names";
    DragNameColumn(list, 60);
    ASSERT_EQ(list->colName->Width(), 60);
    const QString file = GetUserSettingsFolder(admin) + QStringLiteral("Layouts/M_A_1.grdList.ini");
    EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
    CloseList();

    // Reopened: as the user left it, though narrower than the names.
    list = OpenList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->colName->Width(), 60);
    CloseList();

    // Another user sees the list fitted to its content.
    ASSERT_NO_FATAL_FAILURE(SignInAs("other", "other-pw1!"));
    ASSERT_NE(Res->User()->ID(), admin);
    list = OpenList();
    ASSERT_TRUE(list);
    EXPECT_GE(list->colName->Width(), NameContent(list));
    CloseList();
    EXPECT_FALSE(QDir(GetUserSettingsFolder(Res->User()->ID())).exists()) << "nothing dragged, nothing kept";

    // A damaged layout file falls back to the fitted widths, and the next drag mends it.
    ASSERT_NO_FATAL_FAILURE(SignInAs("admin", "admin"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[Common]\r\nColumnsCount=\x01\x02\r\n[Columns Sizes\r\nColumn0");
    }
    list = OpenList();
    ASSERT_TRUE(list);
    EXPECT_GE(list->colName->Width(), NameContent(list));
    DragNameColumn(list, 90);
    CloseList();
    list = OpenList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->colName->Width(), 90);
}
