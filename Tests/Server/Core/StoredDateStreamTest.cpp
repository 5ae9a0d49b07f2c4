// Dates, date-times and times that SQLite keeps as text reach the dataset
// stream as the same values whichever way the server reads them: well-formed
// texts straight from SQLite's bytes, anything else through the general
// conversion; a day or time that does not exist is Null.
#include "Core/KalmoraServer.h"
#include "SOADataStream.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

// Stores each case's three texts as one row, reads the table back as a single data stream and
// compares row by row. Ids count up from 1 in the order of the cases and the query sorts by ID, so
// the nth row read belongs to the nth case.
TEST(StoredDateStream, StoredTextsReadAsTheirValues)
{
    struct TCase
    {
        const char *Day;
        const char *Stamp;
        const char *Time;
        QVariant WantDay;
        QDateTime WantStamp; // invalid: Null
        QVariant WantTime;
    };
    const QDate day(2024, 1, 5);
    // The second case crosses the kinds: a date-time in the DAY column gives only its day, a bare
    // date in STAMP gives midnight. The fourth expects Null three times, for 30 February and for
    // hour 25. The last holds a real day at midnight, which must not be taken for Null.
    const TCase cases[] = {
        {"2024-01-05", "2024-01-05 08:30:15.250", "08:30:15", day, QDateTime(day, QTime(8, 30, 15, 250)),
         QTime(8, 30, 15)},
        {"2024-01-05 09:00:00", "2024-01-05", "08:30", day, QDateTime(day, QTime(0, 0)), QTime(8, 30)},
        {"2024-01-05", "2024-01-05T08:30", "08:30:15.007", day, QDateTime(day, QTime(8, 30)), QTime(8, 30, 15, 7)},
        {"2024-02-30", "2024-02-30 08:00:00", "25:00", QVariant(), QDateTime(), QVariant()},
        {"1899-12-30", "1899-12-30 00:00:00.000", "00:00:00", QDate(1899, 12, 30),
         QDateTime(QDate(1899, 12, 30), QTime(0, 0)), QTime(0, 0)},
    };

    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0);
    server.Exec(QStringLiteral("CREATE TABLE STORED_DATES (ID INTEGER PRIMARY KEY, DAY DATE, STAMP DATETIME, AT_TIME TIME)"));
    int id = 0;
    for (const TCase &c : cases)
        server.Exec(QStringLiteral("INSERT INTO STORED_DATES VALUES (?, ?, ?, ?)"),
                    {++id, QString::fromLatin1(c.Day), QString::fromLatin1(c.Stamp), QString::fromLatin1(c.Time)});

    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        stream = server.QueryStream(db, QStringLiteral("SELECT * FROM STORED_DATES ORDER BY ID"), {}, false,
                                    QStringLiteral("STORED_DATES"), QStringLiteral("ID"));
    });
    TSOADataStreamReader reader(stream);
    ASSERT_EQ(reader.RowCount(), uint32_t(std::size(cases)));
    // One slot for each column of SELECT *: ID, DAY, STAMP and AT_TIME. A column added to the
    // table needs a larger array.
    QVariant row[4];
    for (const TCase &c : cases) {
        ASSERT_TRUE(reader.NextRow(row));
        SCOPED_TRACE(c.Stamp);
        EXPECT_EQ(row[1], c.WantDay);
        if (c.WantStamp.isValid()) {
            // Date and time are compared apart, so the result does not depend on the time zone
            // setting of the value read.
            EXPECT_EQ(row[2].toDateTime().date(), c.WantStamp.date());
            EXPECT_EQ(row[2].toDateTime().time(), c.WantStamp.time());
        } else {
            EXPECT_FALSE(row[2].isValid());
        }
        EXPECT_EQ(row[3], c.WantTime);
    }
}

TEST(StoredDateStream, StoredDaysCountAsTheCalendarDoes)
{
    // Leap years by the century rules, the ends of the years the calendar
    // takes, and days that do not exist (Null), against QDate's own count.
    const char *days[] = {"2024-02-29", "2023-02-29", "1900-02-29", "2000-02-29", "2100-03-01", "1900-03-01",
                          "1899-12-31", "1600-02-29", "0001-01-01", "9999-12-31", "2024-04-31", "2024-13-01",
                          "2024-00-10", "2024-01-00", "0000-06-15", "1970-01-01", "2038-01-19"};
    TKalmoraServer server;
    server.Start(QStringLiteral(":memory:"), 0);
    server.Exec(QStringLiteral("CREATE TABLE STORED_DAYS (ID INTEGER PRIMARY KEY, DAY DATE, STAMP DATETIME)"));
    int id = 0;
    // Each day is stored alone and again with the last millisecond before midnight, so a value
    // rounded upwards would show as the next day.
    for (const char *d : days)
        server.Exec(QStringLiteral("INSERT INTO STORED_DAYS VALUES (?, ?, ?)"),
                    {++id, QString::fromLatin1(d), QString::fromLatin1(d) + QStringLiteral(" 23:59:59.999")});
    QByteArray stream;
    server.Run([&](QSqlDatabase &db) {
        stream = server.QueryStream(db, QStringLiteral("SELECT * FROM STORED_DAYS ORDER BY ID"), {}, false,
                                    QStringLiteral("STORED_DAYS"), QStringLiteral("ID"));
    });
    TSOADataStreamReader reader(stream);
    QVariant row[3];
    for (const char *d : days) {
        ASSERT_TRUE(reader.NextRow(row));
        SCOPED_TRACE(d);
        // Qt supplies the expected day: 1900-02-29 is invalid because 1900 divides by 100 but not
        // by 400, 2000-02-29 is valid, and QDate has no year 0.
        const QDate want = QDate::fromString(QString::fromLatin1(d), Qt::ISODate);
        EXPECT_EQ(row[1], want.isValid() ? QVariant(want) : QVariant());
        // An invalid QVariant converts to a date-time with an invalid date, which equals the
        // invalid day wanted, so this check holds for missing days too.
        EXPECT_EQ(row[2].toDateTime().date(), want);
        if (want.isValid()) {
            EXPECT_EQ(row[2].toDateTime().time(), QTime(23, 59, 59, 999));
        }
    }
}
