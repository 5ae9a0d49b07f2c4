/*
 * Converts between day-number doubles and Qt date and time values, and does small calendar and
 * clock arithmetic on the latter. SplitDayNumber and Compose are the opposite halves beneath the
 * date-time conversions: one takes a double apart into days and milliseconds, the other joins them
 * again. No state is kept, and invalid input is answered with a neutral value such as 0, a null
 * date or midnight.
 */
#include "DateUtils.h"

#include <cmath>
#include <cstdlib>

namespace {

// Splits a day number into whole days (toward zero) and the milliseconds of
// the time of day, rounded; a fraction that rounds up to a full day moves the
// calendar date one day on. Callers check the range first: the cast of a
// larger number is undefined.
void SplitDayNumber(double dayNumber, qint64 &days, qint64 &msecs)
{
    const double whole = std::trunc(dayNumber);
    days = static_cast<qint64>(whole);
    // The absolute value makes the fraction count forward from midnight on both sides of the zero
    // date: -1.25 gives day -1 and 21600000 ms, 06:00.
    msecs = std::llround(std::fabs(dayNumber - whole) * double(MSecsPerDay));
    if (msecs >= MSecsPerDay) {
        msecs -= MSecsPerDay;
        days += 1; // forward in the calendar, also before the zero date

    }
}

// Before the zero date the time is subtracted, so day -1 at 06:00 becomes -1 - 0.25 = -1.25, which
// SplitDayNumber reads back.
double Compose(qint64 days, qint64 msecs)
{
    const double frac = double(msecs) / double(MSecsPerDay);
    return days >= 0 ? double(days) + frac : double(days) - frac;
}

} // namespace

double DateTimeToDayNumber(const QDateTime &value)
{
    if (!value.isValid())
        return 0;
    return Compose(ZeroDate().daysTo(value.date()), value.time().msecsSinceStartOfDay());
}

QDateTime DayNumberToDateTime(double dayNumber)
{
    if (dayNumber == 0 || !DayNumberInRange(dayNumber))
        return QDateTime();
    qint64 days, msecs;
    SplitDayNumber(dayNumber, days, msecs);
    return QDateTime(ZeroDate().addDays(days), QTime::fromMSecsSinceStartOfDay(int(msecs)));
}

double DateToDayNumber(const QDate &date)
{
    if (!date.isValid())
        return 0;
    return double(ZeroDate().daysTo(date));
}

QDate DayNumberToDate(double dayNumber)
{
    if (!DayNumberInRange(dayNumber))
        return QDate();
    // Cuts where DayNumberToDateTime rounds: 1.9999999999 is day 1 here, but day 2 at 00:00 there.
    const qint64 days = static_cast<qint64>(std::trunc(dayNumber));
    if (days == 0)
        return QDate();
    return ZeroDate().addDays(days);
}

double TimeToDayNumber(const QTime &time)
{
    if (!time.isValid())
        return 0;
    return double(time.msecsSinceStartOfDay()) / double(MSecsPerDay);
}

QTime DayNumberToTime(double dayNumber)
{
    if (!DayNumberInRange(dayNumber))
        return QTime(0, 0);
    qint64 days, msecs;
    SplitDayNumber(dayNumber, days, msecs);
    return QTime::fromMSecsSinceStartOfDay(int(msecs));
}

int MinutesAfterMidnight(const QTime &time)
{
    if (!time.isValid())
        return 0;
    return time.hour() * 60 + time.minute();
}

QTime TimeFromMinutes(int minutes)
{
    // The first remainder can be negative, so a day is added before the second: -1 becomes 1439,
    // 23:59.
    const int m = ((minutes % MinsPerDay) + MinsPerDay) % MinsPerDay;
    return QTime(m / 60, m % 60);
}

QDate DateOf(const QDateTime &value)
{
    return value.isValid() ? value.date() : QDate();
}

QTime TimeOf(const QDateTime &value)
{
    return value.isValid() ? value.time() : QTime(0, 0);
}

QDateTime CombineDateTime(const QDate &date, const QTime &time)
{
    if (!date.isValid())
        return time.isValid() ? QDateTime(ZeroDate(), time) : QDateTime();
    return QDateTime(date, time.isValid() ? time : QTime(0, 0));
}

QDateTime IncMinute(const QDateTime &value, qint64 minutes)
{
    return value.isValid() ? value.addSecs(minutes * 60) : value;
}

QDateTime IncHour(const QDateTime &value, qint64 hours)
{
    return value.isValid() ? value.addSecs(hours * 3600) : value;
}

// addDays keeps the clock time, while the addSecs calls above count elapsed seconds; the two
// differ across a daylight-saving change.
QDateTime IncDay(const QDateTime &value, qint64 days)
{
    return value.isValid() ? value.addDays(days) : value;
}

qint64 MinutesBetween(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    return std::llabs(from.msecsTo(to)) / 60000;
}

QString IsoDateText(const QDate &d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

QDateTime NextFiveMinuteMark(const QDate &AFollowupDate, const QDateTime &ANow)
{
    const QTime now = ANow.time();
    // The + 1 makes the mark strictly later: 10:05 is minute 605, 605 / 5 + 1 = 122, so 610 or
    // 10:10. From 23:55 on the result is 1440, which moves the date and wraps to 00:00.
    const int minutes = (MinutesAfterMidnight(now) / 5 + 1) * 5;
    return QDateTime(minutes >= MinsPerDay ? AFollowupDate.addDays(1) : AFollowupDate, TimeFromMinutes(minutes));
}
