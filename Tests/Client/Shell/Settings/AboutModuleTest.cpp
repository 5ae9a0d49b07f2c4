// The about box: the version and address lines, links and the drag surface.
#include "Shell/KalmoraAboutModule.h"
#include "KalmoraVersion.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

// The lines are checked on a form that is never shown, so the constructor must already have filled
// every label read here.
TEST(AboutModuleTest, VersionAndAddressLines)
{
    TKalmoraAboutModuleForm form;
    EXPECT_EQ(form.lblVersionInfo->text().left(8 + QString::fromLatin1(KALMORA_VERSION).size()),
              QStringLiteral("Version ") + QStringLiteral(KALMORA_VERSION));
    // The expected address comes from the same function at run time, so the test holds on any
    // machine.
    EXPECT_EQ(form.lblIPAddress->text(),
              QStringLiteral("The computer's IP address is ") + KalmoraLocalIPv4Address());
    EXPECT_EQ(TKalmoraAboutModuleForm::VersionText("1.2.3.4", QString()), QStringLiteral("Version 1.2.3.4"));
    EXPECT_EQ(TKalmoraAboutModuleForm::VersionText("1.2.3.4", "beta"), QStringLiteral("Version 1.2.3.4 (beta)"));
    EXPECT_TRUE(form.lblCopyright->text().contains(QString::number(QDate::currentDate().year())));
    EXPECT_EQ(TKalmoraAboutModule::ModuleName(), QStringLiteral("M_ABOUT"));
}

TEST(AboutModuleTest, LinksDoNotDragAndBodyDoes)
{
    TKalmoraAboutModuleForm form;
    form.resize(470, 330);
    form.show();
    // The layout must have run before the points below are taken from the controls' geometry.
    QApplication::processEvents();
    // The web and mail labels show their text without a scheme and LinkTarget adds it, while the
    // university label already holds its full target.
    EXPECT_EQ(form.LinkTarget(form.lblWebPageURL), QStringLiteral("https://") + form.lblWebPageURL->text());
    EXPECT_EQ(form.LinkTarget(form.lblSalesEmail), QStringLiteral("mailto:") + form.lblSalesEmail->text());
    EXPECT_EQ(form.LinkTarget(form.lblUniversityUrl), form.lblUniversityUrl->text());
    for (QWidget *w : std::initializer_list<QWidget *>{form.lblWebPageURL, form.lblSupportEmail, form.btnOK})
        EXPECT_FALSE(form.DragsAt(w->geometry().center())) << w->objectName().toStdString();
    EXPECT_TRUE(form.DragsAt(form.imgKalmoraLogo->geometry().center()));
    EXPECT_TRUE(form.DragsAt(form.lblVersionInfo->geometry().center()));
    // The logo stays centred.
    EXPECT_LE(std::abs(form.imgKalmoraLogo->x() * 2 + form.imgKalmoraLogo->width() - form.width()), 1);
    // The click closes the form at once. No modal loop runs here, so the result is read from the
    // ModalResult property.
    form.btnOK->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.property("ModalResult").toInt(), int(mrOk));
}

TEST(AboutModuleTest, TopLineAndMarginOnlyInNormalStateAndKeysClose)
{
    TKalmoraAboutModuleForm form;
    form.resize(470, 330);
    form.show();
    QApplication::processEvents();
    // In the normal state the top margin holds one extra pixel, which has to go when the window is
    // maximised.
    const int normal = form.layout()->contentsMargins().top();
    form.setWindowState(Qt::WindowMaximized);
    form.resize(800, 600);
    QApplication::processEvents();
    EXPECT_EQ(form.layout()->contentsMargins().top(), normal - 1);

    for (int key : {int(Qt::Key_Escape), int(Qt::Key_Return)}) {
        form.show();
        // The first key leaves mrOk behind. Clearing it makes the second key prove its own result.
        form.setProperty("ModalResult", QVariant());
        QTest::keyClick(&form, Qt::Key(key));
        EXPECT_FALSE(form.isVisible()) << key;
        EXPECT_EQ(form.property("ModalResult").toInt(), int(mrOk)) << key;
    }
}

TEST(AboutModuleTest, TheSidesAndBottomSizeTheFramelessWindowTheTopDrags)
{
    TKalmoraAboutModuleForm form;
    form.resize(470, 330);
    form.show();
    QApplication::processEvents();
    // The size is read back after the form is shown, because the layout may not allow exactly 470
    // by 330.
    const int w = form.width(), h = form.height();
    // A corner lies in two strips and gives both edges: in a box 330 high, {0, 329} is left and
    // bottom. The top gives no edge, since that strip moves the window instead.
    const struct
    {
        QPoint At;
        Qt::Edges Edges;
    } cases[] = {
        {{1, h / 2}, Qt::LeftEdge},
        {{w - 2, h / 2}, Qt::RightEdge},
        {{w / 2, h - 1}, Qt::BottomEdge},
        {{0, h - 1}, Qt::LeftEdge | Qt::BottomEdge},
        {{w - 1, h - 1}, Qt::RightEdge | Qt::BottomEdge},
        {{w / 2, 1}, {}},
        {{w / 2, h / 2}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(form.ResizeEdgesAt(c.At), c.Edges) << c.At.x() << "," << c.At.y();
    EXPECT_TRUE(form.DragsAt({w / 2, 1})) << "the top strip drags";
    form.setWindowState(Qt::WindowMaximized);
    QApplication::processEvents();
    // The same spot gave LeftEdge in the normal state. The height is read again because maximising
    // may have changed it.
    EXPECT_EQ(form.ResizeEdgesAt({1, form.height() / 2}), Qt::Edges()) << "a maximised box is not sized";
}
