// Day-number date-times: days since 1899-12-30, the fraction is the time of
// day. Values travel and are computed in this form; the code holds QDate,
// QTime and QDateTime. Day number 0 with no time is the null date.
// Before the zero date the integer part counts days back and the fraction is
// still the time of day (-1.25 is 1899-12-29 06:00). Conversions round to the
// millisecond.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

inline QDate ZeroDate() { return QDate(1899, 12, 30); }
// The Julian day of day 0.
inline qint64 ZeroJulianDay()
{
    static const qint64 jd = ZeroDate().toJulianDay();
    return jd;
}
constexpr qint64 MSecsPerDay = 86400000;
constexpr int MinsPerDay = 1440;

// Day numbers of 0001-01-01 and 9999-12-31: the range every conversion
// below accepts. Outside it a day number gives the null value, never a
// wrapped or undefined one.
constexpr double MinDayNumber = -693593;
constexpr double MaxDayNumber = 2958465;
inline bool DayNumberInRange(double dayNumber)
{
    return dayNumber > MinDayNumber - 1 && dayNumber < MaxDayNumber + 1; // false for NaN
}

// Null QDateTime -> 0.
double DateTimeToDayNumber(const QDateTime &value);
// 0 or out of range -> null QDateTime; otherwise a local date-time.
QDateTime DayNumberToDateTime(double dayNumber);

// Date only: null QDate -> 0; 0 or out of range -> null QDate. The fraction
// is ignored.
double DateToDayNumber(const QDate &date);
QDate DayNumberToDate(double dayNumber);

// Time only: the fraction of a day. Null QTime -> 0; out of range -> 00:00.
double TimeToDayNumber(const QTime &time);
QTime DayNumberToTime(double dayNumber);

// Minutes since midnight; seconds are dropped.
int MinutesAfterMidnight(const QTime &time);
// Wraps around midnight (1440 -> 00:00, -1 -> 23:59).
QTime TimeFromMinutes(int minutes);

QDate DateOf(const QDateTime &value);
QTime TimeOf(const QDateTime &value);
// The date at the given time. A null date with a valid time gives the
// time-only value (on the zero date); a null time means midnight; both null
// give the null QDateTime.
QDateTime CombineDateTime(const QDate &date, const QTime &time);

QDateTime IncMinute(const QDateTime &value, qint64 minutes = 1);
QDateTime IncHour(const QDateTime &value, qint64 hours = 1);
QDateTime IncDay(const QDateTime &value, qint64 days = 1);
// Whole minutes between the two, whichever comes first.
qint64 MinutesBetween(const QDateTime &from, const QDateTime &to);
// yyyy-MM-dd, or empty for an invalid date.
QString IsoDateText(const QDate &d);
// The first whole five minutes strictly after ANow's time of day, on
// AFollowupDate (the next day when that passes midnight): when a follow-up
// reminder goes off.
QDateTime NextFiveMinuteMark(const QDate &AFollowupDate, const QDateTime &ANow);

// A count of milliseconds as whole days and the milliseconds into the last
// one; a negative count rounds the days down, so that the rest stays a time of
// day (-1 ms is the day before at 23:59:59.999).
struct TDaysAndMSecs
{
    qint64 Days = 0;
    qint64 MSecs = 0;
};
inline TDaysAndMSecs SplitDaysAndMSecs(qint64 AMSecs)
{
    TDaysAndMSecs r{AMSecs / MSecsPerDay, AMSecs % MSecsPerDay};
    if (r.MSecs < 0) {
        r.MSecs += MSecsPerDay;
        --r.Days;
    }
    return r;
}
