// The start-up splash and its place in the main routine.
#include "Colors.h"
#include "Shell/KalmoraAppForm.h"
#include "Shell/KalmoraSplashScreen.h"
#include "Shell/KalmoraStartup.h"
#include "KalmoraVersion.h"

#include <QDate>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Splash, VersionWithAndWithoutComment)
{
    // Without a comment the brackets are left out as well.
    EXPECT_EQ(TKalmoraSplashForm::VersionText(QStringLiteral("3.0.0.7"), QString()), QStringLiteral("Version 3.0.0.7"));
    EXPECT_EQ(TKalmoraSplashForm::VersionText(QStringLiteral("3.0.0.7"), QStringLiteral("beta")),
              QStringLiteral("Version 3.0.0.7 (beta)"));

    TKalmoraSplashForm splash;
    // The program's own version is shown from the start.
    EXPECT_EQ(splash.lblVersionInfo->text(),
              TKalmoraSplashForm::VersionText(QStringLiteral(KALMORA_VERSION), QStringLiteral(KALMORA_VERSION_COMMENT)));
    // SetVersion replaces the text set by the constructor and uses the same format as VersionText.
    splash.SetVersion(QStringLiteral("3.0.0.7"), QStringLiteral("beta"));
    EXPECT_EQ(splash.lblVersionInfo->text(), QStringLiteral("Version 3.0.0.7 (beta)"));
    // The mask drops the vertical flags, so only the horizontal placing is compared.
    EXPECT_EQ(splash.lblVersionInfo->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

TEST(Splash, LayoutProgressAndCopyright)
{
    TKalmoraSplashForm splash;
    EXPECT_EQ(splash.size(), QSize(370, 292));
    EXPECT_EQ(splash.parent(), nullptr);
    EXPECT_EQ(splash.lblInitialization->text(), QStringLiteral("Connecting to ..."));
    const QStringList copyright = splash.lblCopyright->text().split(QLatin1Char('\n'));
    // The count is asserted first because the next line reads the first entry.
    ASSERT_EQ(copyright.size(), 2);
    EXPECT_TRUE(copyright.first().contains(QString::number(QDate::currentDate().year())));
    // The logo sits in the middle.
    const QRect logo = splash.imgKalmoraLogo->geometry();
    // The centre is a whole number and rounds down: a logo 200 wide at x 85 ends at 284 and has
    // its centre at 184, not 185. Hence the tolerance of 1.
    EXPECT_NEAR(logo.center().x(), splash.width() / 2, 1);

    splash.show();
    splash.ShowProgress(QStringLiteral("Initializing system..."));
    EXPECT_EQ(splash.lblInitialization->text(), QStringLiteral("Initializing system..."));
    // The picture is read at widget coordinates, which match its pixels only at a device pixel
    // ratio of 1.
    const QImage shot = splash.grab().toImage();
    EXPECT_EQ(shot.pixelColor(100, 0), ColorToQColor(clGrayText)); // the line along the top edge
    EXPECT_EQ(shot.pixelColor(200, 60), QColor(Qt::white));
}

TEST(Splash, DraggedByItsTopStrip)
{
    TKalmoraSplashForm splash;
    splash.show();
    // The position is settled only once the window is on screen. Reading it earlier could give a
    // wrong start.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
    const QPoint start = splash.pos();
    QTest::mousePress(&splash, Qt::LeftButton, {}, QPoint(50, 3));
    // The move is built by hand so that it surely carries the held left button. Its global point
    // is worked out before the window moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(90, 23), splash.mapToGlobal(QPointF(90, 23)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splash, &move);
    QTest::mouseRelease(&splash, Qt::LeftButton, {}, QPoint(90, 23));
    // The pointer goes from (50, 3) to (90, 23), so the window must move by 40 and 20.
    EXPECT_EQ(splash.pos(), start + QPoint(40, 20));

    // Below the strip the window stays put.
    const QPoint now = splash.pos();
    // The same kind of drag, pressed at y 100 and so below the strip, must do nothing.
    QTest::mousePress(&splash, Qt::LeftButton, {}, QPoint(50, 100));
    QMouseEvent body(QEvent::MouseMove, QPointF(90, 140), splash.mapToGlobal(QPointF(90, 140)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&splash, &body);
    QTest::mouseRelease(&splash, Qt::LeftButton, {}, QPoint(90, 140));
    EXPECT_EQ(splash.pos(), now);
}

TEST(Splash, MainRoutineHandsItToStart)
{
    std::unique_ptr<IKalmoraSplash> made;
    TKalmoraShellHooks hooks;
    hooks.Configure = [&](TKalmoraGlobalResources &r) {
        // A failed assertion leaves only this lambda, not the test. made then stays null and the
        // check on form below fails in its turn.
        ASSERT_TRUE(bool(r.CreateSplash));
        made = r.CreateSplash();
    };
    // Returning false gives up the choice of server, which ends the start-up before a main window
    // is needed. The routine counts this as a normal end and returns 0.
    hooks.SelectServer = [](bool, bool, QString &, QString &, int &) { return false; };
    EXPECT_EQ(KalmoraMain({}, hooks), 0);
    auto *form = dynamic_cast<TKalmoraSplashForm *>(made.get());
    ASSERT_NE(form, nullptr);
    // The test never shows the splash itself, so a visible form was shown on the program's side.
    EXPECT_TRUE(form->isVisible());
}

TEST(ApplicationForm, MainWindowBaseInTheProductFont)
{
    // The font must be set by the constructor, since neither a theme nor a main routine runs here.
    TKalmoraApplicationForm form;
    EXPECT_EQ(form.font().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(form.font().pointSize(), 9);
    EXPECT_NE(qobject_cast<QMainWindow *>(&form), nullptr);
}

}
