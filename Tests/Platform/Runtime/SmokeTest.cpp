/*
 * Checks that a QCoreApplication already exists when the tests run.
 */
#include <QCoreApplication>
#include <gtest/gtest.h>

TEST(Smoke, ApplicationObjectExists)
{
    EXPECT_NE(QCoreApplication::instance(), nullptr);
}
