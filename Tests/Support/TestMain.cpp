// Shared main of every test program: widgets need an application object, and
// tests never open a real display.
#include <QApplication>
#include <clocale>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    // Without TZ the C library re-reads the zone file for every local
    // date-time, which makes date-heavy code ten times slower.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Development servers started by tests hash passwords at a cheap cost:
    // hundreds of sign-ins at the real cost would take minutes.
    if (qEnvironmentVariableIsEmpty("KALMORA_SERVER_PASSWORD_COST"))
        qputenv("KALMORA_SERVER_PASSWORD_COST", "low");
    QApplication app(argc, argv);
    // Qt takes the C library's locale from the desktop; numbers written by C
    // code (the spreadsheet writer, printf-style formats) must keep the point.
    std::setlocale(LC_NUMERIC, "C");
    // Settings a test writes (window placement, calendar) stay out of the
    // user's own configuration.
    QStandardPaths::setTestModeEnabled(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
