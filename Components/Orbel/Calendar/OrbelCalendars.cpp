/*
 * Reads typed and stored dates, draws a month calendar, and joins the two in edits that drop the
 * calendar down. Text goes through ReadDateValueText, TextToDate or ParseDateShorthand, which
 * share the short date format kept by DateFormatSettings. The calendar keeps a current date, a
 * selected range, a shown month and a grid of 42 days; its setters must keep these in step, and
 * its FState bits tell what the mouse is doing and whether a change is reported now or on release.
 * The drop-down never takes the focus, so the edit passes keys and wheel turns on to it and gets
 * the chosen date back through OnCloseCalendar.
 */
#include "Calendar/OrbelCalendars.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelPopupShadow.h"
#include "Graphics/OrbelUtils.h"
#include "FieldFormat.h"
#include "LocaleFormat.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QTimer>
#include <QWheelEvent>

namespace {

const char *const DayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
// Monday comes first here, so that LookupName's answer is Qt's weekday number (mon = 1, sun = 7).
// DayNames starts with Sunday instead, to fit the numbers of DayOfWeekIndex.
const char *const ShorthandWeekdays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
const char *const ShorthandMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};

// Gives the 1-based place of Word in Names, so a hit serves directly as a month or weekday number:
// "Mar" in ShorthandMonths gives 3. 0 means not found. Case is ignored, and Count must not exceed
// the length of the array.
int LookupName(const QString &Word, const char *const *Names, int Count)
{
    for (int i = 0; i < Count; ++i)
        if (Word.compare(QLatin1String(Names[i]), Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

// Blanks around the number are allowed, and so is a sign, because toInt takes one; TextToDate,
// which wants bare digits, checks for them first. On failure Value is 0.
bool ReadInt(const QString &Text, int &Value)
{
    bool ok = false;
    Value = Text.trimmed().toInt(&ok);
    return ok && !Text.trimmed().isEmpty();
}

// A year as written: one or two digits go through the window.
int TypedYear(const QString &Text, int Year, int TwoDigitYearMax)
{
    // The length of the text decides, not the number: "24" becomes 2024 with a maximum of 2029,
    // while "0024" stays the year 24. The sign is dropped just for the count; a negative year
    // passes through and fails the caller's range check.
    QString digits = Text.trimmed();
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits.remove(0, 1);
    return digits.size() <= 2 && Year >= 0 ? WindowTwoDigitYear(Year, TwoDigitYearMax) : Year;
}

// Qt's 1 = Monday ... 7 = Sunday as 1 = Sunday ... 7 = Saturday.
int SundayBasedWeekday(const QDate &Date)
{
    // Sunday gives 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2, Saturday 6 % 7 + 1 = 7.
    return Date.dayOfWeek() % 7 + 1;
}

constexpr int S30 = 30, S14 = 14, S46 = 46, S24 = 24;

} // namespace

// ---- date rules ------------------------------------------------------------------------

namespace OrbelCalendarsRules {

// The program's short date in the classic letters ("dd/mm/yyyy") in Qt's
// letters ("dd/MM/yyyy"); a short date holds no time, so "m" is the month.
QString QtDateFormat(const QString &Classic)
{
    QString out;
    for (QChar c : Classic) {
        const QChar l = c.toLower();
        // Day and year letters are lowered and the month letter raised, as Qt tells them apart by
        // case; the rest passes unchanged. "D.M.YY" becomes "d.M.yy".
        out += l == u'm' ? QChar(u'M') : (l == u'd' || l == u'y') ? l : c;
    }
    return out;
}

// The first character between the fields ("/" of "m/d/yyyy", "." of "dd.mm.yyyy").
QChar DateSeparatorOf(const QString &Format)
{
    // A format of letters and blanks alone, such as "yyyymmdd", has no separator and falls through
    // to "/".
    for (QChar c : Format)
        if (!c.isLetter() && !c.isSpace())
            return c;
    return u'/';
}

} // namespace OrbelCalendarsRules

// Hands out one shared set of settings and refreshes its format and separator when the program's
// short date has changed since the last call. Since the refresh happens here, code should call
// this each time it needs the settings rather than keep a copy. An empty program format is ignored
// and the last rules stay.
TKDateFormatSettings &DateFormatSettings()
{
    static TKDateFormatSettings settings;
    // The program's short date these rules were last taken from.
    static QString takenFrom = QStringLiteral("m/d/yyyy");
    const QString &program = FormatSettings().ShortDateFormat;
    if (program != takenFrom && !program.isEmpty()) {
        takenFrom = program;
        settings.ShortDateFormat = OrbelCalendarsRules::QtDateFormat(program);
        settings.DateSeparator = OrbelCalendarsRules::DateSeparatorOf(program);
    }
    return settings;
}

bool ReadDateValueText(const QString &Value, QDate &Date)
{
    const QString text = Value.trimmed();
    // The date and time part at the first blank, or at the "T" of "2024-05-01T10:30", which stands
    // at index 10 right after a ten-character date.
    int cut = text.indexOf(u' ');
    if (cut < 0 && text.size() > 10 && text.at(10) == u'T')
        cut = 10;
    const QString day = cut < 0 ? text : text.left(cut);
    const QString time = cut < 0 ? QString() : text.mid(cut + 1).trimmed();
    // The time must be readable for the value to count as a date, but it is then dropped: the
    // result holds the day alone.
    QTime t;
    if (!time.isEmpty() && !FieldFormat::ParseTime(time, t))
        return false;
    const bool iso = day.size() == 10 && day.at(4) == u'-' && day.at(7) == u'-';
    // Values carry four-digit years; a shorter one is typed text, read through the window.
    if (!iso && (day.count(u'/') != 2 || day.section(u'/', 2).size() != 4))
        return false;
    // Read into a local first, so that Date keeps its old content when the text is refused.
    // ReadDateValue goes on to other readings in that case.
    QDate d;
    if (!FieldFormat::ParseDate(day, d))
        return false;
    Date = d;
    return true;
}

int ReadTwoDigitYearMax()
{
    // The user's calendar settings stand in for the Windows registry value.
    QSettings settings(QSettings::UserScope, QStringLiteral("Kalmora"), QStringLiteral("International"));
    // A missing or non-numeric setting gives 2029, which puts 00 to 29 in the 2000s and 30 to 99
    // in the 1900s.
    bool ok = false;
    const int value = settings.value(QStringLiteral("Calendars/TwoDigitYearMax/1")).toString().toInt(&ok);
    return ok ? value : 2029;
}

int WindowTwoDigitYear(int Year, int TwoDigitYearMax)
{
    if (Year < 0 || Year > 99)
        return Year;
    // Picks the latest year with these two digits that is not after the maximum. With 2029, year
    // 29 gives 29 + (2000 / 100) * 100 = 2029, and year 30 gives 30 + (1999 / 100) * 100 = 1930,
    // since the integer division drops the rest.
    return Year + ((TwoDigitYearMax - Year) / 100) * 100;
}

QString ExpandYearFormat(const QString &Format)
{
    QString f = Format.trimmed();
    if (f.isEmpty())
        f = DateFormatSettings().ShortDateFormat;
    // The missing year letters go in front of the first one found, so "M/d/yy" counts two and
    // becomes "M/d/yyyy". A format with four or more is left alone. Edits thus show the full
    // century even when the short date has two digits.
    const int count = f.count(u'y') + f.count(u'Y');
    if (count < 4) {
        int at = -1;
        for (int i = 0; i < f.size(); ++i)
            if (f[i] == u'y' || f[i] == u'Y') {
                at = i;
                break;
            }
        f.insert(at < 0 ? 0 : at, QString(4 - count, u'y'));
    }
    return f;
}

QString DateEditDisplayFormat()
{
    return ExpandYearFormat(DateFormatSettings().ShortDateFormat);
}

QString FormatDateText(const QDate &Date, const QString &Format)
{
    if (!Date.isValid())
        return QString();
    QString f = Format;
    // Qt knows just the small "y" as a year letter; a capital one would be printed as it stands.
    // The C locale used below keeps month and day names English whatever the user's language.
    f.replace(u'Y', u'y');
    return QLocale::c().toString(Date, f);
}

// Reads a date of numbers in the field order of the short date format, with the year optional.
// Date is cleared first, so it is invalid after a failure. Names of months and signs are refused;
// ParseDateShorthand deals with the wordier forms.
bool TextToDate(const QString &Text, QDate &Date, int TwoDigitYearMax, const QDate &Today)
{
    Date = QDate();
    const TKDateFormatSettings &fs = DateFormatSettings();
    const QStringList parts = Text.trimmed().split(fs.DateSeparator);
    // Field order of the short date format.
    QString order;
    // Collects the first appearance of each field letter: "dd/MM/yyyy" gives "dmy". A format that
    // lacks one of the three cannot order the parts, so the text is refused below.
    for (QChar c : fs.ShortDateFormat) {
        const QChar l = c.toLower();
        if ((l == u'm' || l == u'd' || l == u'y') && !order.contains(l))
            order += l;
    }
    if (order.size() != 3 || parts.size() < 2 || parts.size() > 3)
        return false;
    int day = 0, month = 0, year = Today.year();
    int pi = 0;
    for (QChar field : order) {
        // With two parts the year was left out: its turn is skipped without using up a part, and
        // the year of Today stays. Under "yyyy-MM-dd" the text "3-4" is therefore 4 March of this
        // year.
        if (field == u'y' && parts.size() == 2)
            continue;
        int v = 0;
        const QString part = parts.value(pi++);
        // An empty part gets through this loop, as in "3//2024", but is then refused by ReadInt.
        for (QChar c : part.trimmed())
            if (!c.isDigit())
                return false;
        if (!ReadInt(part, v))
            return false;
        if (field == u'd')
            day = v;
        else if (field == u'm')
            month = v;
        else
            year = TypedYear(part, v, TwoDigitYearMax);
    }
    // QDate::isValid also rejects days the month does not have, such as 30 February.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    Date = QDate(year, month, day);
    return true;
}

// Reads what a user may type for a date: a word such as "today", a numeric date with or without
// separators, "next mon", "3 weeks", "mar 5" or "mar 5 24". The number of words picks the branch.
// Result is invalid unless dtkDate is returned; dtkEmpty is kept apart from dtkInvalid so that an
// empty edit is no error.
TKDateTextKind ParseDateShorthand(const QString &Text, const QDate &Today, int TwoDigitYearMax,
                                  const std::function<void(int Days, QDate &ResultDate)> &CalcDate, QDate &Result)
{
    Result = QDate();
    if (Text.isEmpty())
        return dtkEmpty;
    // One trailing blank leaves an empty last word, which is dropped. Other doubled blanks leave
    // an empty word in the middle and make the text invalid further down.
    QStringList words = Text.split(u' ');
    if (words.size() > 1 && words.last().isEmpty())
        words.removeLast();
    if (words.isEmpty() || words.size() > 3)
        return dtkInvalid;
    const QString w0 = words[0].toLower();
    auto dayOfMonth = [&](int Month, int Day, int Year) {
        if (Year < 1 || Year > 9999 || !QDate::isValid(Year, Month, Day))
            return dtkInvalid;
        Result = QDate(Year, Month, Day);
        return dtkDate;
    };
    if (words.size() == 1) {
        if (w0 == u"yesterday")
            Result = Today.addDays(-1);
        else if (w0 == u"tomorrow")
            Result = Today.addDays(1);
        else if (w0 == u"today")
            Result = Today;
        else {
            QString t = Text;
            const TKDateFormatSettings &fs = DateFormatSettings();
            if (!t.contains(fs.DateSeparator) && (t.size() == 6 || t.size() == 8)) {
                // Digits in the short date's field order: a year written first takes four of eight.
                const bool yearFirst = fs.ShortDateFormat.trimmed().startsWith(u'y', Qt::CaseInsensitive);
                const int first = yearFirst && t.size() == 8 ? 4 : 2;
                // The later separator goes in first, so the earlier position is not shifted.
                // "030424" becomes "03/04/24", and with the year first "20240304" becomes
                // "2024/03/04". Six or eight letters are split up as well, but TextToDate refuses
                // them for not being digits.
                t.insert(first + 2, fs.DateSeparator);
                t.insert(first, fs.DateSeparator);
            }
            return TextToDate(t, Result, TwoDigitYearMax, Today) ? dtkDate : dtkInvalid;
        }
        return dtkDate;
    }
    if (words.size() == 2) {
        const QString w1 = words[1].toLower();
        if (w1.isEmpty())
            return dtkInvalid;
        // Weeks are counted from Monday here, whatever first day a calendar shows.
        const QDate monday = Today.addDays(1 - Today.dayOfWeek());
        if (w0 == u"next" || w0 == u"last") {
            const int wd = LookupName(w1, ShorthandWeekdays, 7);
            if (!wd)
                return dtkInvalid;
            // Means the day in the week after or before this one, not the nearest such day. On
            // Wednesday 15 May 2024 the Monday is the 13th: "next fri" adds 6 + 5 = 11 days and
            // gives the 24th, "last fri" takes off 8 - 5 = 3 and gives the 10th.
            Result = w0 == u"next" ? monday.addDays(6 + wd) : monday.addDays(-(8 - wd));
            return dtkDate;
        }
        int n = 0;
        if (w1 == u"week" || w1 == u"weeks" || w1 == u"day" || w1 == u"days") {
            if (!ReadInt(words[0], n))
                return dtkInvalid;
            // "3 weeks" asks the callback for 21 days and "-2 days" for -2. The callback is given
            // today's date to start from and decides itself how the days are counted, so it may
            // answer with a date that is not valid.
            const int days = w1.startsWith(u"week") ? 7 * n : n;
            QDate result = Today;
            if (CalcDate)
                CalcDate(days, result);
            Result = result;
            return result.isValid() ? dtkDate : dtkInvalid;
        }
        const int month = LookupName(w0, ShorthandMonths, 12);
        if (!month || !ReadInt(words[1], n))
            return dtkInvalid;
        return dayOfMonth(month, n, Today.year());
    }
    const QString w1 = words[1].toLower(), w2 = words[2].toLower();
    if (w1.isEmpty() || w2.isEmpty())
        return dtkInvalid;
    const int month = LookupName(w0, ShorthandMonths, 12);
    int d = 0, y = 0;
    if (!month || !ReadInt(w1, d) || !ReadInt(w2, y))
        return dtkInvalid;
    // The year goes through the two-digit window, so "mar 5 24" is 5 March 2024 with a maximum of
    // 2029. The form with two words takes this year instead.
    return dayOfMonth(month, d, TypedYear(w2, y, TwoDigitYearMax));
}

// ---- grid helpers ----------------------------------------------------------------------

int DayOfWeekIndex(TCalDayOfWeek Value)
{
    // Numbers the weekdays from Sunday = 0 to Saturday = 6, the order of DayNames. A value that
    // names no day follows the program's own setting, read at each call; Qt's Sunday is 7 there
    // and has to become 0.
    switch (Value) {
    case dowMonday: return 1;
    case dowTuesday: return 2;
    case dowWednesday: return 3;
    case dowThursday: return 4;
    case dowFriday: return 5;
    case dowSaturday: return 6;
    case dowSunday: return 0;
    default: break;
    }
    const Qt::DayOfWeek first = FormatSettings().FirstDayOfWeek;
    return first == Qt::Sunday ? 0 : int(first);
}

// Builds the 42 days, six rows of seven, that a month is shown in, starting on the given first
// weekday. A month outside 1 to 12 gives an empty list, which the painting and hit tests cope with
// because they loop over its size.
QList<QDate> MonthGridDates(int Month, int Year, TCalDayOfWeek FirstDayOfWeek)
{
    QList<QDate> cells;
    if (Month < 1 || Month > 12)
        return cells;
    const QDate first(Year, Month, 1);
    const int firstColumn = DayOfWeekIndex(FirstDayOfWeek);
    // The days of the month before that fill the first row. May 2024 starts on a Wednesday: with
    // Sunday first, 3 - 0 = 3 and the grid starts on 28 April. September 2024 starts on a Sunday
    // and would get 0, so a whole week is put in front and the grid starts on 25 August. Even with
    // 7 leading days and a month of 31, just 38 of the 42 cells are needed.
    int lead = (first.dayOfWeek() % 7 - firstColumn + 7) % 7;
    if (lead == 0)
        lead = 7;
    QDate d = first.addDays(-lead);
    for (int i = 0; i < 42; ++i, d = d.addDays(1))
        cells << d;
    return cells;
}

int IsoWeeksInYear(int Year)
{
    // A year has 53 ISO weeks when it starts on a Thursday, or on a Wednesday in a leap year. 2020
    // was a leap year that started on a Wednesday and has 53; 2024 started on a Monday and has 52.
    const int dow = QDate(Year, 1, 1).dayOfWeek();
    return (dow == 4 || (dow == 3 && QDate::isLeapYear(Year))) ? 53 : 52;
}

// ---- colours ---------------------------------------------------------------------------

void TKCalendarColors::EndUpdate()
{
    // BeginUpdate and EndUpdate may be nested; the repaint waits for the outermost end. The count
    // does not go below zero.
    if (FUpdateCount > 0)
        --FUpdateCount;
    if (FUpdateCount == 0)
        Changed();
}

void TKCalendarColors::Changed()
{
    if (FCalendar && FUpdateCount == 0)
        FCalendar->update();
}

// Shared setter for the colour fields: Field is a pointer to the member to set. An equal value
// causes no repaint.
void TKCalendarColors::SetColor(TColor TKCalendarColors::*Field, TColor Value)
{
    if (this->*Field == Value)
        return;
    this->*Field = Value;
    Changed();
}

void TKCalendarColors::Assign(const TKCalendarColors &Source)
{
    // Held back as one update, so copying the colours repaints the calendar once.
    BeginUpdate();
    WeekTextColor = Source.WeekTextColor;
    TitleBackColor = Source.TitleBackColor;
    TitleTextColor = Source.TitleTextColor;
    ExtraDayTextColor = Source.ExtraDayTextColor;
    SelectedBackColor = Source.SelectedBackColor;
    SelectedTextColor = Source.SelectedTextColor;
    BoldDaysTextColor = Source.BoldDaysTextColor;
    BoldDaysBackColor = Source.BoldDaysBackColor;
    EndUpdate();
}

// ---- calendar --------------------------------------------------------------------------

TKCustomCalendar::TKCustomCalendar(QWidget *Parent)
    : QWidget(Parent), FColors(this)
{
    FScaleDpi = logicalDpiX();
    FDate = QDate::currentDate();
    FStartDate = FEndDate = FDate;
    FCalendarYear = FDate.year();
    FCalendarMonth = FDate.month();
    RebuildGrid(FCalendarMonth, FCalendarYear);
    QFont f = font();
    f.setFamily(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    setFont(f);
    setFixedSize(211, 166);
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole widget, so Qt need not clear the background first. Painting that
    // leaves a part uncovered would show rubbish there.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Keeps the contents clear of the frame; the geometry below is measured from this inner area.
    setContentsMargins(2, 2, 2, 2);
}

TKCustomCalendar::~TKCustomCalendar()
{
    StopRepeat();
    delete FMonthDropDownList;
}

void TKCustomCalendar::RebuildGrid(int Month, int Year)
{
    // Must run whenever the shown month or the first weekday changes. The painting and DateAtPos
    // take their days from this list, not from FCalendarMonth.
    FCalendarMonthInfo = MonthGridDates(Month, Year, FFirstDayOfWeek);
}

// Finds the range that belongs to Date: the day itself, its week or its month. SetDateRange passes
// the same variable as Date and First, so once First is written Date may have changed; the code
// here allows for that, and a new kind must too.
void TKCustomCalendar::GetKindRange(const QDate &Date, QDate &First, QDate &Last) const
{
    switch (FKind) {
    case ckDay:
        First = Last = Date;
        break;
    case ckWeek: {
        const int d = SundayBasedWeekday(Date);
        const int f = DayOfWeekIndex(FFirstDayOfWeek);
        // d counts from 1 and f from 0, so d - f - 1 is the number of days since the week began.
        // With Monday first (f = 1) a Wednesday (d = 4) goes back 2 days; a Sunday (d = 1) gives
        // -1, and the added 7 makes it 6.
        int back = d - f - 1;
        if (d < f + 1)
            back += 7;
        First = Date.addDays(-back);
        Last = First.addDays(6);
        break;
    }
    case ckMonth:
        First = QDate(Date.year(), Date.month(), 1);
        Last = QDate(Date.year(), Date.month(), Date.daysInMonth());
        break;
    }
}

void TKCustomCalendar::Change()
{
    if (OnChange)
        OnChange(this);
}

void TKCustomCalendar::ChangeRule()
{
    // While a mouse button is held on a day or an arrow the change is kept back, and
    // mouseReleaseEvent reports it once after clearing FState. A month picked from the list is let
    // through, because csSetMonth is still set at that time.
    if (FState == 0 || (FState & csSetMonth))
        Change();
}

// Makes Value the current date, shows its month and sets the range that goes with the kind. The
// date already set is ignored even if another month is on show, so a caller that wants to get back
// to that month has to call SetDisplayMonth as well.
void TKCustomCalendar::SetDate(const QDate &Value)
{
    if (!Value.isValid() || Value == FDate)
        return;
    if (Value.month() != FCalendarMonth || Value.year() != FCalendarYear)
        RebuildGrid(Value.month(), Value.year());
    FDate = Value;
    FCalendarMonth = Value.month();
    FCalendarYear = Value.year();
    GetKindRange(Value, FStartDate, FEndDate);
    update();
    ChangeRule();
}

// Turns to another month without moving the current date, so FDate may lie outside the grid
// afterwards. Months or years out of range are ignored, which is what stops StepMonth and the year
// editor at years 1 and 9999.
void TKCustomCalendar::SetDisplayMonth(int Month, int Year)
{
    if (Year < 1 || Year > 9999 || Month < 1 || Month > 12)
        return;
    if (Month == FCalendarMonth && Year == FCalendarYear)
        return;
    FCalendarMonth = Month;
    FCalendarYear = Year;
    RebuildGrid(Month, Year);
    // In month mode the shown month is the selection, so the range moves with it although FDate
    // stays.
    if (FKind == ckMonth) {
        FStartDate = QDate(Year, Month, 1);
        FEndDate = QDate(Year, Month, FStartDate.daysInMonth());
    }
    update();
    ChangeRule();
}

void TKCustomCalendar::StepMonth(int Delta)
{
    // Counting from the 1st avoids days the target month does not have, and addMonths carries over
    // the year: January 2024 and -1 give December 2023.
    QDate d = QDate(FCalendarYear, FCalendarMonth, 1).addMonths(Delta);
    SetDisplayMonth(d.month(), d.year());
}

void TKCustomCalendar::SetKind(TKCalendarKind Value)
{
    if (Value == FKind)
        return;
    FKind = Value;
    // Selecting several days makes sense for single days alone. SetOptions keeps the same rule, so
    // coMultiSelect is not set in week or month mode whichever setter is called last.
    if (Value != ckDay)
        FOptions &= ~TKCalendarOptions(coMultiSelect);
    GetKindRange(FDate, FStartDate, FEndDate);
    update();
}

void TKCustomCalendar::SetOptions(TKCalendarOptions Value)
{
    if (FKind != ckDay)
        Value &= ~TKCalendarOptions(coMultiSelect);
    if (Value == FOptions)
        return;
    FOptions = Value;
    update();
}

void TKCustomCalendar::SetFirstDayOfWeek(TCalDayOfWeek Value)
{
    if (Value == FFirstDayOfWeek)
        return;
    FFirstDayOfWeek = Value;
    // The shown month follows the current date so title and grid agree.
    FCalendarMonth = FDate.month();
    FCalendarYear = FDate.year();
    RebuildGrid(FCalendarMonth, FCalendarYear);
    GetKindRange(FDate, FStartDate, FEndDate);
    update();
}

// Sets current date and range together. In day mode without multiple selection a range longer than
// one day is ignored. The ends may come in either order; week mode widens them to the week of the
// earlier one.
void TKCustomCalendar::SetDateRange(const QDate &ACurDate, const QDate &AStartDate, const QDate &AEndDate)
{
    if (FKind == ckDay && !(FOptions & coMultiSelect) && AStartDate != AEndDate)
        return;
    QDate start = AStartDate, end = AEndDate;
    if (end < start)
        std::swap(start, end);
    if (FKind == ckWeek)
        GetKindRange(start, start, end);
    FStartDate = start;
    FEndDate = end;
    // The current date has to lie in the range; one from outside is replaced by the start.
    FDate = (ACurDate >= start && ACurDate <= end) ? ACurDate : start;
    FCalendarMonth = FDate.month();
    FCalendarYear = FDate.year();
    RebuildGrid(FCalendarMonth, FCalendarYear);
    // Done after FDate is settled, since month mode selects the whole month of that date and not
    // the range asked for.
    if (FKind == ckMonth)
        GetKindRange(FDate, FStartDate, FEndDate);
    update();
    ChangeRule();
}

void TKCustomCalendar::SetNthWeekOfYear(int AYear, int AWeekOfYear)
{
    if (FKind != ckWeek || AYear < 1 || AYear > 9999 || AWeekOfYear < 1 || AWeekOfYear > IsoWeeksInYear(AYear))
        return;
    // Monday of ISO week 1 is the Monday of the week holding 4 January.
    const QDate jan4(AYear, 1, 4);
    // Week 10 of 2024: 4 January is a Thursday, so week 1 starts on Monday 1 January, and 7 * 9 =
    // 63 days later is 4 March. SetDate then widens that Monday to the week as this calendar
    // counts it.
    const QDate week1 = jan4.addDays(1 - jan4.dayOfWeek());
    SetDate(week1.addDays(7 * (AWeekOfYear - 1)));
}

QString TKCustomCalendar::DateRangeString() const
{
    const QDate a = FStartDate, b = FEndDate;
    auto mon = [](const QDate &d) { return DateFormatSettings().ShortMonthName(d.month()); };
    // The year and month are written once where both ends share them. With English month names a
    // week reads "May 6 - 12, 2024", "Apr 29 - May 5, 2024" or "Dec 30,2024 - Jan 5, 2025". A
    // single day uses the short date format.
    if (a == b)
        return FormatDateText(a, DateFormatSettings().ShortDateFormat);
    if (a.year() == b.year() && a.month() == b.month())
        return QStringLiteral("%1 %2 - %3, %4").arg(mon(a)).arg(a.day()).arg(b.day()).arg(a.year());
    if (a.year() == b.year())
        return QStringLiteral("%1 %2 - %3 %4, %5").arg(mon(a)).arg(a.day()).arg(mon(b)).arg(b.day()).arg(a.year());
    return QStringLiteral("%1 %2,%3 - %4 %5, %6")
        .arg(mon(a)).arg(a.day()).arg(a.year()).arg(mon(b)).arg(b.day()).arg(b.year());
}

// ---- geometry --------------------------------------------------------------------------

QRect TKCustomCalendar::ClientArea() const
{
    return contentsRect();
}

// Gives the left and right limits of the day columns. With week numbers the left one moves in by
// 24 pixels to make room for them; painting and hit tests both start from here, so they stay in
// step.
void TKCustomCalendar::ColumnBounds(int &L, int &R) const
{
    const QRect c = ClientArea();
    if (FOptions & coShowWeekNumbers) {
        L = c.left() + 4 + S24;
        R = c.left() + c.width() - 4;
    } else {
        L = c.left() + 5;
        R = c.left() + c.width() - 5;
    }
}

QRect TKCustomCalendar::CellRect(int Index) const
{
    int l, r;
    ColumnBounds(l, r);
    // Columns and rows are one pixel apart. At the fixed width of 211 without week numbers the
    // limits are 7 and 204, so a cell is 197 / 7 = 28 wide. Index 8 is row 1, column 1 and starts
    // at x = 7 + 29 = 36, y = 2 + 46 + 15 = 63.
    const int w = (r - l) / 7;
    const int row = Index / 7, col = Index % 7;
    return QRect(l + col * (w + 1), ClientArea().top() + S46 + row * (S14 + 1), w, S14);
}

QRect TKCustomCalendar::PrevButtonRect() const
{
    const QRect c = ClientArea();
    return QRect(c.left() + 5, c.top() + 6, 22, 17);
}

QRect TKCustomCalendar::NextButtonRect() const
{
    const QRect c = ClientArea();
    return QRect(c.left() + c.width() - 5 - 22, c.top() + 6, 22, 17);
}

QString TKCustomCalendar::TodayCaption() const
{
    switch (FKind) {
    case ckWeek: return QStringLiteral("Go back to this week");
    case ckMonth: return QStringLiteral("Go back to this month");
    default: return QStringLiteral("Go back to today");
    }
}

QRect TKCustomCalendar::TodayButtonRect() const
{
    const QRect c = ClientArea();
    const QFontMetrics fm(font());
    // The width follows the caption, which depends on the kind, so painting and mouse presses must
    // both ask for the rectangle afresh.
    const int w = fm.horizontalAdvance(TodayCaption()) + 16;
    const int bottom = c.top() + c.height();
    const int top = bottom - fm.height() - 4;
    return QRect(c.left() + (c.width() - w) / 2, top, w, bottom - top);
}

QRect TKCustomCalendar::DayAreaRect() const
{
    int l, r;
    ColumnBounds(l, r);
    const QRect c = ClientArea();
    return RectFromEdges(l, c.top() + S46, r, c.top() + c.height());
}

// Finds the day by testing the cell rectangles. The one-pixel gaps between cells belong to no day,
// so the answer there is false and Date is invalid.
bool TKCustomCalendar::DateAtPos(const QPoint &P, QDate &Date) const
{
    Date = QDate();
    if (!DayAreaRect().contains(P))
        return false;
    for (int i = 0; i < FCalendarMonthInfo.size(); ++i)
        if (CellRect(i).contains(P)) {
            Date = FCalendarMonthInfo[i];
            return true;
        }
    return false;
}

// Button becomes 0 for the previous month and 1 for the next; it is left untouched when neither is
// hit.
bool TKCustomCalendar::NavButtonAtPos(const QPoint &P, int &Button) const
{
    if (PrevButtonRect().contains(P)) {
        Button = 0;
        return true;
    }
    if (NextButtonRect().contains(P)) {
        Button = 1;
        return true;
    }
    return false;
}

QRect TKCustomCalendar::TitleTextRect(QRect *MonthArea, QRect *YearArea) const
{
    // Measured in the same bold font PaintTitle uses, so that the clickable areas lie over the
    // drawn words. Changing the font or the title text in one place calls for the same change in
    // the other.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const QString month = QString::fromLatin1(MonthNames[qBound(1, FCalendarMonth, 12) - 1]);
    const QString title = month + QStringLiteral(", ") + QString::number(FCalendarYear);
    const QRect c = ClientArea();
    const int w = fm.horizontalAdvance(title), h = fm.height();
    const QRect text(c.left() + (c.width() - w) / 2, c.top() + (S30 - h) / 2, w, h);
    if (MonthArea)
        *MonthArea = QRect(text.left(), text.top(), fm.horizontalAdvance(month), h);
    if (YearArea) {
        // The year begins after the month and the comma, so the comma belongs to neither area.
        const int x = text.left() + fm.horizontalAdvance(month + QStringLiteral(", "));
        *YearArea = RectFromEdges(x, text.top(), RectRight(text), RectBottom(text));
    }
    return text;
}

// ---- painting --------------------------------------------------------------------------

void TKCustomCalendar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect c = ClientArea();
    p.fillRect(rect(), ColorToQColor(FColors.MonthBackColor));
    QRect inner;
    DrawControlFrame(p, rect(), kfsFlat, FColors.MonthBackColor, clBtnShadow, Sides::All, inner);
    PaintTitle(p);
    PaintNavButton(p, false);
    PaintNavButton(p, true);

    // From here text is drawn transparently.
    p.setBrush(Qt::NoBrush);
    p.setBackgroundMode(Qt::TransparentMode);
    PaintDayNames(p);
    int l, r;
    ColumnBounds(l, r);
    QFont water = font();
    water.setBold(true);
    water.setPointSize(64);
    p.setFont(water);
    p.setPen(QColor(0xF0, 0xF0, 0xF0));
    // The large pale month number lies behind the days and must be drawn before them. It uses the
    // space between the weekday names and the button at the bottom.
    QRect wr = RectFromEdges(l, c.top() + S46, r, c.top() + c.height() - S24);
    DrawCanvasText(p, wr, QString::number(FCalendarMonth), DT::Center | DT::VCenter | DT::SingleLine);
    PaintDays(p);

    const QRect tb = TodayButtonRect();
    p.fillRect(tb, ColorToQColor(clBtnFace));
    p.setPen(ColorToQColor(clBtnShadow));
    p.setBrush(Qt::NoBrush);
    p.drawRect(tb.adjusted(0, 0, -1, -1));
    p.setFont(font());
    p.setPen(ColorToQColor(clBtnText));
    QRect tc = tb.adjusted(4, 0, 0, 0);
    DrawCanvasText(p, tc, TodayCaption(), DT::Center | DT::VCenter | DT::SingleLine);
}

// The month and year on the title bar, dimmed while the calendar is inactive.
void TKCustomCalendar::PaintTitle(QPainter &p)
{
    const QRect c = ClientArea();
    // A drop-down calendar does not take the focus, so being a window counts as active. While the
    // year editor is open the focus is in that child, which would otherwise dim the title.
    const bool active =
        isEnabled() && (hasFocus() || !parentWidget() || isWindow() || (FEditor && FEditor->isVisible()));
    const QRect title(c.left(), c.top(), c.width(), S30);
    p.fillRect(title, ColorToQColor(active ? FColors.TitleBackColor : FColors.InactiveTitleBackColor));
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(ColorToQColor(FColors.TitleTextColor));
    QRect tr = title;
    DrawCanvasText(p, tr,
                   QString::fromLatin1(MonthNames[FCalendarMonth - 1]) + QStringLiteral(", ")
                       + QString::number(FCalendarYear),
                   DT::Center | DT::VCenter | DT::SingleLine | DT::NoPrefix);
}

// The previous or next month's button: a raised box with an arrow, sunk while held.
void TKCustomCalendar::PaintNavButton(QPainter &p, bool Next)
{
    const QRect br = Next ? NextButtonRect() : PrevButtonRect();
    const bool held = FState & (Next ? csRightButtonDown : csLeftButtonDown);
    p.fillRect(br, ColorToQColor(clBtnFace));
    QRect in;
    DrawControlFrame(p, br, held ? kfsFlat : kfsRaised, clBtnFace, held ? clBtnShadow : clBtnFace, Sides::All, in);
    // The arrow moves one pixel right and down while the button is held, so it seems to go in with
    // the frame.
    const int y = in.top() + in.height() / 2 + (held ? 1 : 0);
    const int x = (Next ? RectRight(in) - (in.width() - 3) / 2 - 1 : in.left() + (in.width() - 3) / 2) + (held ? 1 : 0);
    // x is the tip of the arrow and dx leads to its base: to the left of the tip for next, to the
    // right for previous.
    const int dx = Next ? -3 : 3;
    const QPoint pts[3] = {QPoint(x, y), QPoint(x + dx, y - 3), QPoint(x + dx, y + 3)};
    p.setPen(Qt::black);
    p.setBrush(Qt::black);
    p.drawPolygon(pts, 3);
}

// The weekday names from the first day of the week, and the line under them
// (and beside the week numbers).
void TKCustomCalendar::PaintDayNames(QPainter &p)
{
    const QRect c = ClientArea();
    p.setFont(font());
    p.setPen(ColorToQColor(isEnabled() ? FColors.WeekTextColor : clBtnShadow));
    const int firstColumn = DayOfWeekIndex(FFirstDayOfWeek);
    for (int col = 0; col < 7; ++col) {
        // Takes the column from the first row of cells and moves it up into the band under the
        // title, so a name stays above its days when the columns change.
        QRect nr = CellRect(col);
        nr.moveTop(c.top() + S30);
        DrawCanvasText(p, nr, QString::fromLatin1(DayNames[(firstColumn + col) % 7]),
                       DT::Center | DT::Bottom | DT::SingleLine | DT::NoPrefix);
    }
    int l, r;
    ColumnBounds(l, r);
    p.setPen(Qt::black);
    if (FOptions & coShowWeekNumbers) {
        p.drawLine(l, c.top() + 44, r - 1, c.top() + 44);
        p.drawLine(l - 5, c.top() + 44 + 5, l - 5, c.top() + 44 + 5 + 6 * S14 - 2 - 1);
    } else {
        p.drawLine(l + 3, c.top() + 44, r - 3 - 1, c.top() + 44);
    }
}

// The days of the six weeks shown, with the week numbers in front.
void TKCustomCalendar::PaintDays(QPainter &p)
{
    const QRect c = ClientArea();
    const QFont plain = font();
    const QColor namesColor = ColorToQColor(isEnabled() ? FColors.WeekTextColor : clBtnShadow);
    const int firstColumn = DayOfWeekIndex(FFirstDayOfWeek);
    for (int i = 0; i < FCalendarMonthInfo.size(); ++i) {
        const QDate d = FCalendarMonthInfo[i];
        if (i % 7 == 0 && (FOptions & coShowWeekNumbers)) {
            const QRect cell = CellRect(i);
            p.setFont(plain);
            p.setPen(namesColor);
            QRect wn(c.left(), cell.top(), S24, cell.height());
            // The number is that of the Sunday reached from the row's first day, because an ISO
            // week ends on Sunday. With Monday first the row of 29 April 2024 adds 6 and asks for
            // 5 May, week 18; with Sunday first the row of 28 April adds 7 and asks for the same
            // day.
            DrawCanvasText(p, wn, QString::number(d.addDays(7 - firstColumn).weekNumber()),
                           DT::Center | DT::VCenter | DT::SingleLine);
        }
        if (d.month() == FCalendarMonth || (FOptions & coShowExtraDays))
            PaintDay(p, d, CellRect(i));
    }
}

// One day: the selected date or range marked, the day under the mouse
// framed, today underlined, days of the months around greyed.
void TKCustomCalendar::PaintDay(QPainter &p, const QDate &d, const QRect &cell)
{
    QFont cf = font();
    // The month's days in the colour of the calendar's font.
    QColor textColor =
        d.month() != FCalendarMonth ? ColorToQColor(FColors.ExtraDayTextColor) : palette().color(foregroundRole());
    // The current date is filled before the range is looked at, so it stands out in a week or
    // month, where the other days of the range are just bold. In day mode the selected days are
    // filled alike.
    if (d == FDate && (FOptions & coHighlightSelectedDate)) {
        p.fillRect(cell, ColorToQColor(FColors.SelectedBackColor));
        textColor = ColorToQColor(FColors.SelectedTextColor);
    } else if (FEndDate > FStartDate && d >= FStartDate && d <= FEndDate) {
        if (FKind == ckDay) {
            p.fillRect(cell, ColorToQColor(FColors.SelectedBackColor));
            textColor = ColorToQColor(FColors.SelectedTextColor);
        } else {
            cf.setBold(true);
        }
    }
    // FMouseDate is invalid when no button is held on a day, and then equals no cell.
    if (d == FMouseDate) {
        p.setPen(ColorToQColor(clBtnShadow));
        p.setBrush(Qt::NoBrush);
        p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    if (d == QDate::currentDate())
        cf.setUnderline(true);
    p.setFont(cf);
    p.setPen(textColor);
    QRect tr = cell;
    DrawCanvasText(p, tr, QString::number(d.day()), DT::Center | DT::VCenter | DT::SingleLine);
}

// ---- mouse, keys, wheel ----------------------------------------------------------------

bool TKCustomCalendar::IsRepeating() const
{
    return FRepeatTimer && FRepeatTimer->isActive();
}

void TKCustomCalendar::StartRepeat()
{
    if (!FRepeatTimer) {
        FRepeatTimer = new QTimer(this);
        connect(FRepeatTimer, &QTimer::timeout, this, [this] { RepeatTick(); });
    }
    FRepeatTimer->start(400);
}

void TKCustomCalendar::StopRepeat()
{
    // The timer is made anew for each press; deleting a null pointer is harmless, so this may be
    // called at any time.
    delete FRepeatTimer;
    FRepeatTimer = nullptr;
}

void TKCustomCalendar::RepeatTick()
{
    // Starts the next interval before stepping, so the months go on turning for as long as the
    // button is held. The direction comes from FState, which mouseMoveEvent changes when the mouse
    // leaves the arrow.
    FRepeatTimer->start(400);
    if (FState & csLeftButtonDown)
        StepMonth(-1);
    else if (FState & csRightButtonDown)
        StepMonth(1);
}

// Decides from the place of the press what the mouse will do until release and records it in
// FState. The month name opens the list and the year the editor, both just in a calendar that is
// placed on a form; a day begins a choice, an arrow turns the month, and the bottom button goes to
// today.
void TKCustomCalendar::mousePressEvent(QMouseEvent *Event)
{
    QWidget::mousePressEvent(Event);
    if (parentWidget() && !isWindow())
        setFocus(Qt::MouseFocusReason);
    // Cleared first: a state left from before would keep the changes made below from being
    // reported.
    FState = 0;
    if (FEditor && FEditor->isVisible())
        FEditor->hide();
    const QPoint pos = Event->position().toPoint();
    QRect monthArea, yearArea;
    TitleTextRect(&monthArea, &yearArea);
    const bool placed = parentWidget() && !isWindow();
    if (placed && !FMonthDropDownList && monthArea.contains(pos)) {
        // Stays set while the list is open, so the release of this press does not end the state
        // and the month picked later is reported.
        FState = csSetMonth;
        OpenMonthList();
        return;
    }
    CloseMonthList();
    if (Event->button() != Qt::LeftButton)
        return;
    QDate day;
    int button = -1;
    if (placed && yearArea.contains(pos)) {
        OpenYearEditor();
    } else if (DateAtPos(pos, day)) {
        StopRepeat();
        FMouseDate = day;
        FState = csSetDate;
        if (FOptions & coMultiSelect) {
            // Multiple selection starts as a range of one day, which mouseMoveEvent extends. The
            // fields are set directly, as SetDate would also turn the grid if the day belongs to a
            // neighbouring month and move the cells under the mouse.
            FStartDate = FEndDate = FDate = day;
            FState = csSelecting;
            if (OnSelectionChange)
                OnSelectionChange(this);
        }
        update();
    } else if (NavButtonAtPos(pos, button)) {
        // The first step is taken before FState is set, so it is reported at once. The repeated
        // steps are silent, and the release reports once more.
        StepMonth(button == 0 ? -1 : 1);
        FState = button == 0 ? csLeftButtonDown : csRightButtonDown;
        StartRepeat();
        update();
    } else if (TodayButtonRect().contains(pos)) {
        const QDate today = QDate::currentDate();
        SetDate(today);
        // Needed besides SetDate, which does nothing when today is already the current date but
        // another month is shown.
        SetDisplayMonth(today.month(), today.year());
    }
}

void TKCustomCalendar::mouseMoveEvent(QMouseEvent *Event)
{
    QWidget::mouseMoveEvent(Event);
    if (!(Event->buttons() & Qt::LeftButton) || (FState & csSetMonth))
        return;
    const QPoint pos = Event->position().toPoint();
    int button = -1;
    // Dragging onto an arrow with the button held starts turning months, as a press there does.
    // The timer is not restarted while it runs, or small movements would keep putting off the next
    // step.
    if (NavButtonAtPos(pos, button)) {
        FState |= button == 0 ? csLeftButtonDown : csRightButtonDown;
        FMouseDate = QDate();
        update();
        if (!IsRepeating())
            StartRepeat();
        return;
    }
    // Off the arrows a drag counts as choosing a day, also when it began on an arrow. The arrow
    // bits must go, as RepeatTick and the painting read them.
    if (FState != 0)
        FState |= csSetDate;
    FState &= ~(csLeftButtonDown | csRightButtonDown);
    StopRepeat();
    QDate day;
    if (DateAtPos(pos, day)) {
        FState |= csSetDate;
        if (day != FMouseDate) {
            if (FState & csSelecting) {
                // A day outside the range extends it; a day inside shrinks it on the side the
                // mouse comes from. Pressed on the 10th and dragged to the 14th the range is 10 to
                // 14; back on the 12th, which is before the last day touched, the end becomes 12.
                // Dragged to the 6th and back to the 8th, the start becomes 8.
                if (day < FStartDate)
                    FStartDate = day;
                else if (day > FEndDate)
                    FEndDate = day;
                else if (FMouseDate.isValid() && day < FMouseDate)
                    FEndDate = day;
                else
                    FStartDate = day;
                FDate = day;
                if (OnSelectionChange)
                    OnSelectionChange(this);
            }
            FMouseDate = day;
        }
    }
    update();
}

void TKCustomCalendar::mouseReleaseEvent(QMouseEvent *Event)
{
    if (FState & csSetMonth) {
        // Once the list is gone the state ends here; while it is open csSetMonth has to last until
        // a month is picked.
        if (!FMonthDropDownList)
            FState = 0;
        return;
    }
    StopRepeat();
    // Remembered because FState must be 0 before ChangeRule lets a change through. Without it a
    // release that follows no press would report a second time after SetDate has done so.
    const int before = FState;
    if (Event->button() == Qt::LeftButton) {
        QDate day;
        if (DateAtPos(Event->position().toPoint(), day)) {
            if (FState & csSelecting) {
                FDate = day;
            } else {
                // The state is still set: the change is reported once, below.
                SetDate(day);
            }
        }
    }
    FMouseDate = QDate();
    FState = 0;
    update();
    if (before != 0)
        ChangeRule();
    QWidget::mouseReleaseEvent(Event);
}

// Returns whether the wheel was used. An open month list scrolls by three rows; over the days or
// the month name the month turns, over the year the year does, with a negative Delta going back.
// The edit calls this too, with positions mapped to the calendar.
bool TKCustomCalendar::MouseWheel(int Delta, const QPoint &ClientPos)
{
    if (FMonthDropDownList) {
        FMonthDropDownList->SetTopIndex(FMonthDropDownList->TopIndex() + (Delta < 0 ? 3 : -3));
        return true;
    }
    QRect monthArea, yearArea;
    TitleTextRect(&monthArea, &yearArea);
    QDate day;
    if (DateAtPos(ClientPos, day) || monthArea.contains(ClientPos)) {
        StepMonth(Delta < 0 ? -1 : 1);
        return true;
    }
    if (yearArea.contains(ClientPos)) {
        SetDisplayMonth(FCalendarMonth, FCalendarYear + (Delta < 0 ? -1 : 1));
        return true;
    }
    return false;
}

void TKCustomCalendar::wheelEvent(QWheelEvent *Event)
{
    if (MouseWheel(Event->angleDelta().y(), Event->position().toPoint()))
        Event->accept();
    else
        Event->ignore();
}

// Handles a key and sets it to 0 when it was used, which is how callers know. The first switch
// serves an open month list or year editor and turns away keys the calendar has no use for; the
// second moves the date or the month.
void TKCustomCalendar::KeyDown(int &Key)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        if (FMonthDropDownList) {
            // Read before the list is closed, which clears the pointer to it. Escape closes the
            // list without taking the month.
            const int index = FMonthDropDownList->ItemIndex();
            CloseMonthList();
            if (Key != Qt::Key_Escape && index >= 0)
                SetDisplayMonth(index + 1, FCalendarYear);
        }
        HideYearEditor();
        break;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (FMonthDropDownList) {
            FMonthDropDownList->KeyDown(Key, Qt::NoModifier);
            Key = 0;
            return;
        }
        break;
    default:
        return;
    }
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        break;
    case Qt::Key_PageUp:
        StepMonth(-1);
        break;
    case Qt::Key_PageDown:
        StepMonth(1);
        break;
    case Qt::Key_Home:
        SetDate(QDate(FCalendarYear, FCalendarMonth, 1));
        break;
    case Qt::Key_End:
        // The last day is the one before the 1st of the next month, which works for months of any
        // length.
        SetDate(QDate(FCalendarYear, FCalendarMonth, 1).addMonths(1).addDays(-1));
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Single days are moved only when the range is one day; in a week or month the key is used
        // up without effect.
        if (FStartDate == FEndDate)
            SetDate(FDate.addDays(Key == Qt::Key_Left ? -1 : 1));
        break;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (FKind == ckMonth)
            StepMonth(Key == Qt::Key_Up ? -1 : 1);
        else
            SetDate(FDate.addDays(Key == Qt::Key_Up ? -7 : 7));
        break;
    default:
        return;
    }
    Key = 0;
}

void TKCustomCalendar::keyPressEvent(QKeyEvent *Event)
{
    int key = Event->key();
    KeyDown(key);
    if (key == 0)
        Event->accept();
    else
        QWidget::keyPressEvent(Event);
}

void TKCustomCalendar::focusInEvent(QFocusEvent *Event)
{
    QWidget::focusInEvent(Event);
    update();
}

void TKCustomCalendar::focusOutEvent(QFocusEvent *Event)
{
    QWidget::focusOutEvent(Event);
    // The list does not take the focus itself, so the calendar losing it means the user went
    // elsewhere.
    CloseMonthList();
    update();
}

void TKCustomCalendar::OpenMonthList()
{
    if (FMonthDropDownList)
        return;
    auto *list = new TKCalendarMonthDropdownList(this);
    QFont f = list->font();
    f.setFamily(font().family());
    f.setPointSize(font().pointSize());
    list->setFont(f);
    // The rows stand in calendar order, so a row's index is the month number less one;
    // MonthListClick and KeyDown rely on this.
    for (const char *name : MonthNames)
        list->Items()->Add(QString::fromLatin1(name));
    list->SetItemIndex(FCalendarMonth - 1);
    // Set after the current month has been selected, so filling the list cannot count as a click.
    list->OnClickListBox = [this](QObject *) { MonthListClick(); };
    FMonthDropDownList = list;
    QRect monthArea;
    TitleTextRect(&monthArea, nullptr);
    const QPoint at = mapToGlobal(QPoint(monthArea.left(), RectBottom(monthArea))) + QPoint(-2, 2);
    list->Popup(at.x(), at.y());
}

void TKCustomCalendar::ChangeScale(int M, int D)
{
    if (M == D)
        return;
    // The list and the year editor were sized for the old resolution. They are thrown away and
    // made again when next opened; the focus goes back to the calendar if the editor had it.
    CloseMonthList();
    if (FEditor) {
        const bool focused = FEditor->hasFocus();
        FEditor->hide();
        FEditor->deleteLater();
        FEditor = nullptr;
        if (focused)
            setFocus(Qt::OtherFocusReason);
    }
    update();
}

bool TKCustomCalendar::event(QEvent *Event)
{
    int oldDpi = 0;
    if (DpiChangeEvent(this, Event, FScaleDpi, oldDpi))
        ChangeScale(FScaleDpi, oldDpi);
    return QWidget::event(Event);
}

void TKCustomCalendar::CloseMonthList()
{
    if (!FMonthDropDownList)
        return;
    TKCalendarMonthDropdownList *list = FMonthDropDownList;
    // Cleared before the list is hidden, so that a call arriving during that time finds no list
    // and returns.
    FMonthDropDownList = nullptr;
    list->OnClickListBox = nullptr;
    list->hide();
    // It may be handling its own click right now.
    list->deleteLater();
}

void TKCustomCalendar::MonthListClick()
{
    if (!FMonthDropDownList || FMonthDropDownList->ItemIndex() < 0)
        return;
    const int month = FMonthDropDownList->ItemIndex() + 1;
    // Set while csSetMonth is still in FState, so the change is reported. The state is cleared
    // last.
    SetDisplayMonth(month, FCalendarYear);
    CloseMonthList();
    FState = 0;
}

void TKCustomCalendar::OpenYearEditor()
{
    if (!FEditor)
        FEditor = new TKCalendarYearEdit(this);
    QRect yearArea;
    TitleTextRect(nullptr, &yearArea);
    FEditor->setGeometry(yearArea.left() - 3, yearArea.top() - 2, yearArea.width() + 8, 17);
    {
        // Setting the text would otherwise fire textChanged, which reports a four-digit year back
        // through YearEdited.
        const QSignalBlocker block(FEditor);
        FEditor->setText(QString::number(FCalendarYear));
    }
    FEditor->show();
    FEditor->setFocus(Qt::MouseFocusReason);
    FEditor->selectAll();
    update();
}

void TKCustomCalendar::HideYearEditor()
{
    if (!FEditor || !FEditor->isVisible())
        return;
    FEditor->hide();
    // The focus is given back here because the editor was holding it. The guard above keeps Enter
    // or Escape from grabbing the focus when no editor is open.
    setFocus(Qt::OtherFocusReason);
    update();
}

void TKCustomCalendar::YearEdited(int Year)
{
    // "0000" is a complete entry in the editor but no year, so it is ignored here.
    if (Year >= 1 && Year <= 9999)
        SetDisplayMonth(FCalendarMonth, Year);
}

// ---- month list ------------------------------------------------------------------------

// Windows of their own owned by the control they open from, so that the
// window system counts them part of its window (a modal dialog lets the
// clicks through) and stacks them with it.
TKCalendarMonthDropdownList::TKCalendarMonthDropdownList(TKCustomCalendar *AOwner)
    : TKCustomListBox(AOwner), FControl(AOwner)
{
    // The list gets no focus, so arrow keys keep coming to the calendar, whose KeyDown passes them
    // on.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Unlike the other pop-ups the month list casts no shadow.
}

QPoint TKCalendarMonthDropdownList::GetListPosition(int Width, int Height) const
{
    return DropDownPosition(FControl, Width, Height);
}

void TKCalendarMonthDropdownList::Popup(int X, int Y)
{
    const int w = GetListWidth();
    const int h = GetListRowCount() * FItemHeight + 4;
    QPoint at(X, Y);
    // -1, -1 asks for the place next to the control. The calendar gives the point below its month
    // name instead.
    if (X == -1 && Y == -1)
        at = GetListPosition(w, h);
    setGeometry(at.x(), at.y(), w, h);
    show();
}

void TKCalendarMonthDropdownList::mousePressEvent(QMouseEvent *Event)
{
    TKCustomListBox::mousePressEvent(Event);
    // The base class handles the press first; the click is then reported if the row pressed is the
    // selected one. A press below the rows counts for the last row. The handler may close the
    // list, so nothing of it may be used afterwards.
    int row = ItemAtPos(Event->position().toPoint());
    if (row < 0)
        row = GetItemCount() - 1;
    if (row == FItemIndex && row >= 0 && OnClickListBox)
        OnClickListBox(this);
}

// ---- year editor -----------------------------------------------------------------------

TKCalendarYearEdit::TKCalendarYearEdit(TKCustomCalendar *AOwner)
    : QLineEdit(AOwner), FCalendar(AOwner)
{
    QFont f = font();
    f.setFamily(AOwner->font().family());
    f.setBold(true);
    setFont(f);
    setMaxLength(4);
    setFrame(false);
    hide();
    connect(this, &QLineEdit::textChanged, this, [this](const QString &Text) {
        bool ok = false;
        const int year = Text.toInt(&ok);
        // A year is taken over once four digits are there, so the calendar does not jump to year
        // 202 on the way to 2024.
        if (Text.size() == 4 && ok)
            FCalendar->YearEdited(year);
    });
}

void TKCalendarYearEdit::keyPressEvent(QKeyEvent *Event)
{
    const int key = Event->key();
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const int year = text().toInt() + (key == Qt::Key_Up ? 1 : -1);
        if (year >= 1 && year <= 9999) {
            setText(QString::number(year));
            // For a year of four digits setText has already passed it on, and this call changes
            // nothing. Years below 1000 have shorter texts, which the textChanged handler skips,
            // so they need it.
            FCalendar->YearEdited(year);
            selectAll();
        }
        return;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        hide();
        FCalendar->setFocus(Qt::OtherFocusReason);
        // The form moves the focus on as for a Tab pressed in the calendar.
        const bool back = key == Qt::Key_Backtab || (Event->modifiers() & Qt::ShiftModifier);
        // Posted rather than sent, so the key reaches the calendar after this event is done and
        // the editor is hidden.
        QCoreApplication::postEvent(FCalendar, new QKeyEvent(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                                                             back ? Qt::ShiftModifier : Qt::NoModifier));
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
        FCalendar->HideYearEditor();
        return;
    }
    const QString t = Event->text();
    // Stops letters and signs but lets Backspace, Delete and the arrows through, whose text is
    // empty or not printable.
    if (!t.isEmpty() && t[0].isPrint() && !t[0].isDigit())
        return;
    QLineEdit::keyPressEvent(Event);
}

void TKCalendarYearEdit::focusOutEvent(QFocusEvent *Event)
{
    QLineEdit::focusOutEvent(Event);
    hide();
    // The title is drawn active while the editor is visible, so it has to be drawn again once it
    // is hidden.
    FCalendar->update();
}

void TKCalendarYearEdit::paintEvent(QPaintEvent *Event)
{
    QLineEdit::paintEvent(Event);
    QPainter p(this);
    QRect inner;
    DrawControlFrame(p, rect(), kfsFlat, QColorToColor(palette().base().color()), clBlack, Sides::All, inner);
}

// ---- drop-down calendar ----------------------------------------------------------------

TKCustomDropdownCalendar::TKCustomDropdownCalendar(TKCalendarEdit *AOwner)
    : TKCustomCalendar(AOwner), FControl(AOwner)
{
    // The edit keeps the focus and the cursor while the calendar is open. Keys therefore arrive at
    // the edit, which hands them over in PreviewKeyDown.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    new TKPopupShadow(this);
}

TKCustomDropdownCalendar::~TKCustomDropdownCalendar() = default;

void TKCustomDropdownCalendar::Popup(int X, int Y)
{
    QPoint at(X, Y);
    if (X == -1 && Y == -1 && FControl)
        at = DropDownPosition(FControl, width(), height());
    move(at);
    show();
}

void TKCustomDropdownCalendar::DoCloseCalendar()
{
    if (OnCloseCalendar)
        OnCloseCalendar(this, FDate, false);
}

void TKCustomDropdownCalendar::mouseReleaseEvent(QMouseEvent *Event)
{
    // Read before the base class runs, as that clears FState. A plain click on an arrow or on the
    // button at the bottom does not set the bit, so the calendar stays open for it.
    const bool setDate = FState & csSetDate;
    TKCustomCalendar::mouseReleaseEvent(Event);
    if (setDate)
        DoCloseCalendar();
}

// ---- calendar button -------------------------------------------------------------------

TKCalendarButton::TKCalendarButton(QWidget *AOwner)
    : TKEditButton(AOwner)
{
}

void TKCalendarButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    QRect r = rect();
    DrawBackground(p, r);
    if (!FGlyph.isNull()) {
        DrawGlyph(p, r);
        return;
    }
    // A small sheet with a title bar stands in for the calendar glyph.
    const int s = qMin(r.width(), r.height()) - 4;
    // Too small for a sheet that could be made out: nothing is drawn. A button of 17 by 17 gets a
    // sheet of 13 with a title bar of 3.
    if (s < 6)
        return;
    const QRect sheet(r.left() + (r.width() - s) / 2, r.top() + (r.height() - s) / 2, s, s);
    p.setPen(isEnabled() ? Qt::black : Qt::gray);
    p.setBrush(Qt::white);
    p.drawRect(sheet.adjusted(0, 0, -1, -1));
    p.fillRect(QRect(sheet.left(), sheet.top(), sheet.width(), qMax(2, s / 4)), isEnabled() ? QColor(Qt::darkRed) : Qt::gray);
}

// ---- date edit -------------------------------------------------------------------------

TKCalendarEdit::TKCalendarEdit(QWidget *Parent)
    : TKCustomPopupEdit(Parent)
{
    // Letters and the blank are let in because ParseDateShorthand understands words such as "next
    // mon". The separator is the one in force when the edit is made.
    TKCharSet chars = TKCharSet::Range(u'0', u'9') + TKCharSet::Range(u'A', u'Z') + TKCharSet::Range(u'a', u'z');
    chars.Include(QChar(u' ')).Include(DateFormatSettings().DateSeparator);
    SetCharSet(chars);
    CreateButtons(FButtonContainer);
    EditWindow()->installEventFilter(this);
}

TKCalendarEdit::~TKCalendarEdit()
{
    delete FCalendar;
    FCalendar = nullptr;
}

void TKCalendarEdit::CreateButtons(TKEditButtonContainer *Container)
{
    FButton = new TKCalendarButton(Container);
    FButton->SetEdit(this);
    FButton->OnMouseDown = [this](QObject *) { ButtonMouseDown(); };
    FButton->SetThemed(FThemed);
    FButton->SetColor(FButtonColor);
    FButton->show();
    Container->ArrangeButtons();
}

// Used for both showing and reading, so a date the edit has written can be read back by it.
QString TKCalendarEdit::GetDateFormat() const
{
    return ExpandYearFormat(FDisplayFormat);
}

// Tries the stored forms first, then the display format, then a date as typed. The order matters
// for texts like "03/04/2024", which fit more than one reading: as a value it goes through
// ReadDateValueText whatever the display format is. After a failure Date is invalid.
bool TKCalendarEdit::ReadDateValue(const QString &Value, QDate &Date) const
{
    if (ReadDateValueText(Value, Date))
        return true;
    // A text as the edit shows it reads back in its display format.
    Date = QLocale::c().toDate(Value.trimmed(), GetDateFormat().replace(u'Y', u'y'));
    return Date.isValid() || TextToDate(Value, Date, ReadTwoDigitYearMax());
}

// Reads what stands in the edit, unlike ReadDateValue: the display format comes first here, then
// the shorthand. An empty text is passed on and comes back as dtkEmpty.
TKDateTextKind TKCalendarEdit::ReadText(const QString &Text, QDate &Date) const
{
    if (!Text.isEmpty()) {
        Date = QLocale::c().toDate(Text.trimmed(), GetDateFormat().replace(u'Y', u'y'));
        if (Date.isValid())
            return dtkDate;
    }
    std::function<void(int, QDate &)> calc;
    // Wrapped just when a handler is set, since calling an empty std::function throws. The cast is
    // needed because this method is const while the event hands out a changeable sender.
    if (OnCalcDate)
        calc = [this](int Days, QDate &Result) { OnCalcDate(const_cast<TKCalendarEdit *>(this), Days, Result); };
    return ParseDateShorthand(Text, QDate::currentDate(), ReadTwoDigitYearMax(), calc, Date);
}

QString TKCalendarEdit::FormatDisplayText(const QString &Text) const
{
    QDate date;
    switch (ReadText(Text, date)) {
    case dtkDate:
        return FormatDateText(date, GetDateFormat());
    case dtkInvalid:
        // Text that is no date stays as typed; the edit marks it.
        return Text;
    default:
        return QString();
    }
}

bool TKCalendarEdit::IsTextValid() const
{
    QDate date;
    // An empty edit counts as valid.
    return ReadText(WindowText(), date) != dtkInvalid;
}

QString TKCalendarEdit::GetAsValue() const
{
    QDate date;
    // Empty and unreadable texts both give an empty value; IsTextValid tells them apart.
    return ReadText(WindowText(), date) == dtkDate ? FormatDateText(date, DateValueFormat) : QString();
}

void TKCalendarEdit::SetAsValue(const QString &Value)
{
    // Puts a value into the edit: a readable one is rewritten in the display format, one that
    // cannot be read empties the edit. FDate, FText, FOldText and the shown text are set together
    // and must agree.
    TUpdatingScope scope(this);
    QString value = Value;
    if (!value.isEmpty()) {
        QDate date;
        if (ReadDateValue(value, date)) {
            FDate = date;
            value = FormatDateText(date, GetDateFormat());
        } else {
            FDate = QDate();
            value.clear();
        }
    } else {
        FDate = QDate();
    }
    FText = value;
    FOldText = value;
    SetWindowTextQuiet(value);
    HideValidationHint();
}

QDate TKCalendarEdit::AsDate() const
{
    QDate date;
    return ReadText(WindowText(), date) == dtkDate ? date : QDate();
}

void TKCalendarEdit::SetAsDate(const QDate &Value)
{
    // ZeroDate stands for no date and empties the edit, as an invalid date does.
    SetAsValue(Value.isValid() && Value != ZeroDate() ? FormatDateText(Value, DateValueFormat) : QString());
}

TKCustomDropdownCalendar *TKCalendarEdit::CreateDropdownCalendar()
{
    auto *calendar = new TKCustomDropdownCalendar(this);
    calendar->setFont(font());
    calendar->OnCloseCalendar = [this](QObject *Sender, const QDate &Date, bool Cancel) {
        CalendarClosed(Sender, Date, Cancel);
    };
    calendar->SetColors(FCalendarColors);
    return calendar;
}

QWidget *TKCalendarEdit::PopupWindow() const
{
    return FCalendar;
}

void TKCalendarEdit::CancelPopup()
{
    // The calendar must be gone before CloseUp tells the rest of the edit that the drop-down has
    // ended.
    FreeCalendar();
    CloseUp(true);
}

void TKCalendarEdit::ChangeScale(int M, int D)
{
    FreeCalendar();
    TKCustomPopupEdit::ChangeScale(M, D);
}

void TKCalendarEdit::FreeCalendar()
{
    if (!FCalendar)
        return;
    WatchOutsideClicks(false);
    // Closed now, also where no close-up follows (leaving, end of editing).
    FDropDown = false;
    TKCustomDropdownCalendar *calendar = FCalendar;
    // The pointer is cleared and the callback removed before hiding, so nothing that happens on
    // the way can reach CalendarClosed again.
    FCalendar = nullptr;
    calendar->OnCloseCalendar = nullptr;
    calendar->hide();
    // It may be handling its own mouse event right now.
    calendar->deleteLater();
}

void TKCalendarEdit::DropDown()
{
    TKCustomPopupEdit::DropDown();
    QDate date;
    FDate = ReadDateValue(AsValue(), date) ? date : QDate::currentDate();
    // Works as a switch: with the calendar open, a second call closes it and counts as cancelled.
    if (FCalendar) {
        FreeCalendar();
        CloseUp(true);
        return;
    }
    FCalendar = CreateDropdownCalendar();
    FCalendar->SetDate(FDate.isValid() ? FDate : QDate::currentDate());
    FCalendar->Popup(-1, -1);
    WatchOutsideClicks(true);
    SelectAll();
    FDropDown = true;
    if (OnDropdown)
        OnDropdown(this);
}

bool TKCalendarEdit::DoAcceptDate(const QDate &Date)
{
    // A date is accepted unless the handler says no.
    bool accept = true;
    if (OnAcceptDate)
        OnAcceptDate(this, Date, accept);
    return accept;
}

// Ends the drop-down for a clicked day and for Enter alike. The date is taken over if the edit may
// be changed and the handler accepts it; otherwise the calendar closes and the text stays.
// FreeCalendar may run while the calendar is still in its own mouse event, which is why it defers
// the deletion.
void TKCalendarEdit::CalendarClosed(QObject *, const QDate &DateSelected, bool Cancel)
{
    if (!Cancel && !ReadOnly() && DoAcceptDate(DateSelected)) {
        FDate = DateSelected;
        ChangeValue(DateSelected.isValid() ? FormatDateText(DateSelected, DateValueFormat)
                                           : QString());
    }
    FreeCalendar();
    if (FAutoSelect)
        SelectAll();
    CloseUp(Cancel);
}

void TKCalendarEdit::EndEditing()
{
    FreeCalendar();
    TKCustomPopupEdit::EndEditing();
}

void TKCalendarEdit::KeyDown(int &Key, Qt::KeyboardModifiers Shift)
{
    // With typing switched off keys are swallowed, except while the calendar is open, when they
    // steer it.
    if (FNoEntry && !FCalendar)
        Key = 0;
    TKCustomPopupEdit::KeyDown(Key, Shift);
}

void TKCalendarEdit::PreviewKeyDown(int &Key, Qt::KeyboardModifiers Shift, bool &Handled)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
        if (FCalendar)
            CalendarClosed(this, FCalendar->Date(), false);
        CloseUp(false);
    } else if (Key == Qt::Key_Escape) {
        if (FCalendar) {
            FreeCalendar();
            CloseUp(true);
            // Escape is used up just when it closed a calendar, so otherwise it can still cancel
            // the form.
            Key = 0;
        }
    } else if (FCalendar) {
        // The key goes to the calendar and is cleared even if the calendar had no use for it, so
        // the text does not change behind an open calendar.
        FCalendar->KeyDown(Key);
        Key = 0;
    }
}

void TKCalendarEdit::KeyPress(QChar &Key)
{
    HideHintWindow();
    // Tab, Enter and Escape (0x1B) arrive here as characters too and must not end up in the text.
    if (FNoEntry || FCalendar || Key == u'\t' || Key == u'\r' || Key.unicode() == 0x1B)
        Key = QChar();
}

void TKCalendarEdit::DoEnter()
{
    HideValidationHint();
    TKCustomPopupEdit::DoEnter();
}

void TKCalendarEdit::DoExit()
{
    TKCustomPopupEdit::DoExit();
    FreeCalendar();
    // Checked after the base class has finished leaving, on the text as it then stands. An empty
    // edit gets no hint.
    if (!IsTextValid())
        ShowValidationHint();
}

void TKCalendarEdit::ShowValidationHint()
{
    // The message is kept even when the edit is not visible and no hint window can be shown.
    FValidationMessage = QStringLiteral("\"%1\" is not a valid date.").arg(WindowText());
    if (!isVisible())
        return;
    // Takes away an earlier hint first, so there is one at most.
    HideValidationHint();
    auto *hint = new TKHintWindow(this);
    hint->SetFlat(true);
    hint->resize(240, 24);
    hint->SetHintMessage(FValidationMessage);
    FValidationHint = hint;
    hint->Popup(-1, -1);
}

void TKCalendarEdit::HideValidationHint()
{
    if (!FValidationHint)
        return;
    TKHintWindow *hint = FValidationHint;
    FValidationHint = nullptr;
    hint->hide();
    hint->deleteLater();
}

bool TKCalendarEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == EditWindow() && Event->type() == QEvent::KeyPress && FCalendar) {
        // While dropped down Enter and Escape belong to the calendar, not to
        // the form's default and cancel buttons.
        auto *key = static_cast<QKeyEvent *>(Event);
        const int code = key->key();
        if (code == Qt::Key_Return || code == Qt::Key_Enter || code == Qt::Key_Escape) {
            // Exceptions must not pass through Qt's event handling, so they are dealt with here.
            try {
                int k = code;
                KeyDown(k, key->modifiers());
            } catch (...) {
                HandleEditException();
            }
            return true;
        }
    }
    if (Watched == EditWindow() && Event->type() == QEvent::Wheel && FCalendar) {
        auto *wheel = static_cast<QWheelEvent *>(Event);
        // The edit has the focus and gets the wheel, so the position is turned into the calendar's
        // own. When the mouse is over no part that uses the wheel, the event goes the usual way.
        const QPoint pos = FCalendar->mapFromGlobal(wheel->globalPosition().toPoint());
        if (FCalendar->MouseWheel(wheel->angleDelta().y(), pos))
            return true;
    }
    return TKCustomPopupEdit::eventFilter(Watched, Event);
}

// ---- week edit -------------------------------------------------------------------------

TKWeekCalendarEdit::TKWeekCalendarEdit(QWidget *Parent)
    : TKCalendarEdit(Parent)
{
    TKCharSet chars = CharSet();
    // The week text contains both characters, as in "May 6-12,2024".
    chars.Include(QChar(u',')).Include(QChar(u'-'));
    SetCharSet(chars);
}

QString TKWeekCalendarEdit::WeekText(const QDate &First, const QDate &Last)
{
    auto mon = [](const QDate &d) { return DateFormatSettings().ShortMonthName(d.month()); };
    // Like DateRangeString of the calendar but more tightly set, and without a form for a single
    // day: "May 6-12,2024", "Apr 29-May 5,2024" or "Dec 30,2024-Jan 5,2025".
    if (First.year() != Last.year())
        return QStringLiteral("%1 %2,%3-%4 %5,%6")
            .arg(mon(First)).arg(First.day()).arg(First.year()).arg(mon(Last)).arg(Last.day()).arg(Last.year());
    if (First.month() != Last.month())
        return QStringLiteral("%1 %2-%3 %4,%5").arg(mon(First)).arg(First.day()).arg(mon(Last)).arg(Last.day())
            .arg(First.year());
    return QStringLiteral("%1 %2-%3,%4").arg(mon(First)).arg(First.day()).arg(Last.day()).arg(First.year());
}

QString TKWeekCalendarEdit::GetAsValue() const
{
    // Comes from FDate, because the week text in the edit cannot be read back as a date. The value
    // is the day chosen, not the first day of its week.
    return FDate.isValid() ? FormatDateText(FDate, DateValueFormat) : QString();
}

void TKWeekCalendarEdit::SetAsValue(const QString &Value)
{
    TUpdatingScope scope(this);
    QDate date;
    if (Value.isEmpty() || !ReadDateValue(Value, date)) {
        FDate = QDate();
        FFirstDateOfWeek = FLastDateOfWeek = QDate();
        FText.clear();
        FOldText.clear();
        SetWindowTextQuiet(QString());
        return;
    }
    FDate = date;
    const int w = SundayBasedWeekday(date);
    // Both numbers run from Sunday = 1 to Saturday = 7. With Monday first (2), Sunday 12 May 2024
    // gives 1 - 2 = -1, plus 7 is 6, so the week is 6 to 12 May.
    int back = w - FFirstDayOfWeek;
    if (w < FFirstDayOfWeek)
        back += 7;
    FFirstDateOfWeek = date.addDays(-back);
    FLastDateOfWeek = FFirstDateOfWeek.addDays(6);
    const QString text = WeekText(FFirstDateOfWeek, FLastDateOfWeek);
    FText = text;
    FOldText = text;
    SetWindowTextQuiet(text);
}

void TKWeekCalendarEdit::SetFirstDayOfWeek(int Value)
{
    if (Value == FFirstDayOfWeek)
        return;
    FFirstDayOfWeek = Value;
    // Setting the same date again works out the week and its text for the new first day.
    SetAsValue(FDate.isValid() ? FormatDateText(FDate, DateValueFormat) : QString());
}

TKCustomDropdownCalendar *TKWeekCalendarEdit::CreateDropdownCalendar()
{
    TKCustomDropdownCalendar *calendar = TKCalendarEdit::CreateDropdownCalendar();
    calendar->SetOptions(TKCalendarOptions(coShowExtraDays) | coShowWeekNumbers);
    calendar->SetKind(ckWeek);
    static const TCalDayOfWeek map[] = {dowSunday, dowMonday, dowTuesday, dowWednesday,
                                        dowThursday, dowFriday, dowSaturday};
    // This edit counts days from 1 = Sunday, while the calendar has names for them, so 2 becomes
    // map[1], Monday. A number outside 1 to 7 shows weeks from Monday.
    calendar->SetFirstDayOfWeek(FFirstDayOfWeek >= 1 && FFirstDayOfWeek <= 7 ? map[FFirstDayOfWeek - 1] : dowMonday);
    return calendar;
}

void TKWeekCalendarEdit::PreviewKeyDown(int &Key, Qt::KeyboardModifiers Shift, bool &Handled)
{
    // The week text can be replaced but not edited in part, so these keys are used up before they
    // reach it.
    if (Key == Qt::Key_Backspace || Key == Qt::Key_Delete) {
        Handled = true;
        Key = 0;
        return;
    }
    TKCalendarEdit::PreviewKeyDown(Key, Shift, Handled);
}

void TKWeekCalendarEdit::DoExit()
{
    // The week text is no typed date: nothing to check.
    TKCustomPopupEdit::DoExit();
    FreeCalendar();
}

void TKWeekCalendarEdit::PasteFromMenu()
{
    // The week comes from the calendar only: pasted text is no week.
}

bool TKWeekCalendarEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    // Neither the paste and cut keys nor a drop put text in place of the week.
    if (Watched == EditWindow()) {
        const QEvent::Type type = Event->type();
        if (type == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(Event);
            if (key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Cut))
                return true;
        } else if (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) {
            Event->ignore();
            return true;
        }
    }
    if (Watched == EditWindow() && Event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton) {
        // Queued, so the edit finishes handling the press before the calendar opens over it.
        QMetaObject::invokeMethod(this, [this] { DropDown(); }, Qt::QueuedConnection);
    }
    return TKCalendarEdit::eventFilter(Watched, Event);
}
