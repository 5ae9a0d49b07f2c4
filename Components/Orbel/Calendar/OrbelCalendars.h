// The library's month calendar and the date edits built on it. The calendar
// is a fixed-size month view (title with month and year between two paging
// buttons, day names, six week rows, optional ISO week numbers, a button back
// to today) that selects a day, a week or a month. In the program it is the
// drop-down of the date edit, which also turns typed shorthand ("today",
// "next fri", "3 weeks", "jan 15", "030524") into a date, and of the week
// edit, a read-only week picker.
//
// Dates are QDate throughout; the zero date (30 Dec 1899) is a null QDate.
#pragma once

#include "DateUtils.h"
#include "ListControls/OrbelComboBox.h"

#include <QDate>
#include <QLineEdit>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPainter;
class QTimer;
class TKCalendarEdit;
class TKCustomCalendar;

// ---- date rules of the workstation ---------------------------------------------------

// The date rules the edits show and read typed dates with: the short date of
// the program's format settings (FormatSettings()) in Qt's letters, and its
// separator.
struct TKDateFormatSettings
{
    QString ShortDateFormat = QStringLiteral("M/d/yyyy");
    QChar DateSeparator = u'/';
    // The abbreviated month names, January first.
    QStringList ShortMonthNames{QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    // The abbreviated name of month 1..12.
    QString ShortMonthName(int Month) const { return ShortMonthNames.value(Month - 1); }
};
// The process-wide rules, following the program's format settings whenever
// their short date changes (month/day/year until the program sets others).
TKDateFormatSettings &DateFormatSettings();
// The text a date value travels in between edits, grids and datasets, whatever
// the screens show: month first ("3/5/2026"), as the dataset's text
// conversion reads and writes it.
inline const QString DateValueFormat = QStringLiteral("M/d/yyyy");
// A date value as datasets and grids hand it over: month first with "/" and
// a four-digit year ("3/5/2026", "03/05/2026") or ISO ("2026-03-05"), either followed by a time
// ("3/5/2026 10:30:00 AM", "2026-03-05T10:30:00"), which is dropped.
bool ReadDateValueText(const QString &Value, QDate &Date);

// The two-digit-year window's upper year from the user's settings; 2029 when
// missing or not a number.
int ReadTwoDigitYearMax();
// A year typed with one or two digits, read inside the window that ends at
// TwoDigitYearMax.
int WindowTwoDigitYear(int Year, int TwoDigitYearMax);
// The display format with four-digit years: missing "y" letters are added at
// the first "y" (at the start when there is none).
QString ExpandYearFormat(const QString &Format);
QString FormatDateText(const QDate &Date, const QString &Format);
// The display format every QDateEdit of the program takes: the program's short
// date with four-digit years, not the desktop's.
QString DateEditDisplayFormat();
// A date in the short date rules (field order of the format, one- and
// two-digit years through the window, day and month alone mean this year).
bool TextToDate(const QString &Text, QDate &Date, int TwoDigitYearMax, const QDate &Today = QDate::currentDate());

enum TKDateTextKind { dtkEmpty, dtkDate, dtkInvalid };
using TKCalcDateEvent = std::function<void(QObject *Sender, int Days, QDate &ResultDate)>;
// Reads typed date shorthand; Invalid for text that is no date or names an
// impossible one.
TKDateTextKind ParseDateShorthand(const QString &Text, const QDate &Today, int TwoDigitYearMax,
                                  const std::function<void(int Days, QDate &ResultDate)> &CalcDate, QDate &Result);

// ---- calendar --------------------------------------------------------------------------

enum TKCalendarKind { ckDay, ckWeek, ckMonth };
enum TKCalendarOption { coMultiSelect = 1, coShowExtraDays = 2, coHighlightSelectedDate = 4, coShowWeekNumbers = 8 };
using TKCalendarOptions = QFlags<TKCalendarOption>;
enum TKCalendarStateItem { csSelecting = 1, csLeftButtonDown = 2, csRightButtonDown = 4, csSetDate = 8, csSetMonth = 16 };
enum TCalDayOfWeek { dowMonday, dowTuesday, dowWednesday, dowThursday, dowFriday, dowSaturday, dowSunday,
                     dowLocaleDefault };

using TKCloseCalendarEvent = std::function<void(QObject *Sender, const QDate &DateSelected, bool Cancel)>;

// The column weekday of a first day of the week: 0 = Sunday ... 6 = Saturday.
int DayOfWeekIndex(TCalDayOfWeek Value);
// The 42 dates of a month's grid, six weeks from the first day of the week,
// always beginning with 1 to 7 days of the previous month. Empty for a month
// outside 1..12.
QList<QDate> MonthGridDates(int Month, int Year, TCalDayOfWeek FirstDayOfWeek);
// ISO 8601 weeks of a year: 53 or 52.
int IsoWeeksInYear(int Year);

class TKCalendarMonthDropdownList;
class TKCalendarYearEdit;

class TKCalendarColors
{
public:
    explicit TKCalendarColors(TKCustomCalendar *ACalendar = nullptr) : FCalendar(ACalendar) {}

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Copies eight colours; the month background and inactive title stay.
    void Assign(const TKCalendarColors &Source);

    TColor MonthBackColor = clWhite;
    TColor TitleBackColor = clActiveCaption;
    TColor InactiveTitleBackColor = clInactiveCaption;
    TColor TitleTextColor = clHighlightText;
    TColor ExtraDayTextColor = clBtnShadow;
    TColor SelectedBackColor = clHighlight;
    TColor SelectedTextColor = clHighlightText;
    TColor BoldDaysTextColor = clWindowText;
    TColor BoldDaysBackColor = clWhite;
    TColor WeekTextColor = clHighlight;

    // Stores a colour and repaints the calendar.
    void SetColor(TColor TKCalendarColors::*Field, TColor Value);

private:
    void Changed();
    TKCustomCalendar *FCalendar;
    int FUpdateCount = 0;
};

class TKCustomCalendar : public QWidget
{
    Q_OBJECT
public:
    explicit TKCustomCalendar(QWidget *Parent = nullptr);
    ~TKCustomCalendar() override;

    QDate Date() const { return FDate; }
    void SetDate(const QDate &Value);
    QDate StartDate() const { return FStartDate; }
    QDate EndDate() const { return FEndDate; }
    int CalendarMonth() const { return FCalendarMonth; }
    int CalendarYear() const { return FCalendarYear; }
    void SetDisplayMonth(int Month, int Year);
    TKCalendarKind Kind() const { return FKind; }
    void SetKind(TKCalendarKind Value);
    TKCalendarOptions Options() const { return FOptions; }
    void SetOptions(TKCalendarOptions Value);
    TCalDayOfWeek FirstDayOfWeek() const { return FFirstDayOfWeek; }
    void SetFirstDayOfWeek(TCalDayOfWeek Value);
    TKCalendarColors &Colors() { return FColors; }
    void SetColors(const TKCalendarColors &Value) { FColors.Assign(Value); }
    void SetDateRange(const QDate &ACurDate, const QDate &AStartDate, const QDate &AEndDate);
    void SetNthWeekOfYear(int AYear, int AWeekOfYear);
    QString DateRangeString() const;
    int State() const { return FState; }
    QDate MouseDate() const { return FMouseDate; }

    // The 42 dates shown, in grid order.
    const QList<QDate> &CalendarMonthInfo() const { return FCalendarMonthInfo; }
    void GetKindRange(const QDate &Date, QDate &First, QDate &Last) const;
    // Geometry and hit areas, in client coordinates.
    QRect CellRect(int Index) const;
    QRect PrevButtonRect() const;
    QRect NextButtonRect() const;
    QRect TodayButtonRect() const;
    QRect DayAreaRect() const;
    bool DateAtPos(const QPoint &P, QDate &Date) const;
    // 0 previous, 1 next.
    bool NavButtonAtPos(const QPoint &P, int &Button) const;
    QString TodayCaption() const;
    bool IsRepeating() const;
    // The title text; MonthArea and YearArea receive the hit areas of the
    // month name and the year.
    QRect TitleTextRect(QRect *MonthArea, QRect *YearArea) const;

    // The month list under the month name and the year editor over the year
    // (calendars placed on a form only).
    TKCalendarMonthDropdownList *MonthDropDownList() const { return FMonthDropDownList; }
    TKCalendarYearEdit *YearEditor() const { return FEditor; }
    void OpenMonthList();
    void CloseMonthList();
    void MonthListClick();
    void OpenYearEditor();
    void HideYearEditor();
    // A year typed or stepped in the year editor.
    void YearEdited(int Year);

    // The keys of the calendar (also forwarded by the date edit); the key
    // becomes 0 when handled.
    void KeyDown(int &Key);
    bool MouseWheel(int Delta, const QPoint &ClientPos);
    // Moved to a display of another scale: the month list and the year
    // editor are freed (sizes follow the scale as they are drawn).
    virtual void ChangeScale(int M, int D);

    std::function<void(QObject *)> OnChange;
    std::function<void(QObject *)> OnSelectionChange;

protected:
    virtual void Change();
    void ChangeRule();
    void RebuildGrid(int Month, int Year);
    void StartRepeat();
    void StopRepeat();
    void RepeatTick();
    void StepMonth(int Delta);
    QRect ClientArea() const;
    void ColumnBounds(int &L, int &R) const;
    // Steps of paintEvent.
    void PaintTitle(QPainter &p);
    void PaintNavButton(QPainter &p, bool Next);
    void PaintDayNames(QPainter &p);
    void PaintDays(QPainter &p);
    void PaintDay(QPainter &p, const QDate &d, const QRect &cell);

    void paintEvent(QPaintEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    bool event(QEvent *Event) override;

    TCalDayOfWeek FFirstDayOfWeek = dowLocaleDefault;
    QDate FDate;
    QDate FStartDate;
    QDate FEndDate;
    QList<QDate> FCalendarMonthInfo;
    TKCalendarKind FKind = ckDay;
    TKCalendarColors FColors;
    TKCalendarOptions FOptions = TKCalendarOptions(coShowExtraDays) | coHighlightSelectedDate;
    QDate FMouseDate;
    int FState = 0;
    int FCalendarYear = 0;
    int FCalendarMonth = 0;
    QTimer *FRepeatTimer = nullptr;
    TKCalendarMonthDropdownList *FMonthDropDownList = nullptr;
    TKCalendarYearEdit *FEditor = nullptr;
    int FScaleDpi = 0;

    friend class TKCalendarColors;
};

// The twelve month names under a calendar's title; a click picks the month.
class TKCalendarMonthDropdownList : public TKCustomListBox
{
    Q_OBJECT
public:
    explicit TKCalendarMonthDropdownList(TKCustomCalendar *AOwner);

    virtual int GetListWidth() const { return 86; }
    virtual int GetListRowCount() const { return 12; }
    virtual QPoint GetListPosition(int Width, int Height) const;
    void Popup(int X, int Y);

    TNotifyEvent OnClickListBox;

protected:
    bool WantsFocusRect(bool Selected) const override { return Selected; }
    void mousePressEvent(QMouseEvent *Event) override;

    TKCustomCalendar *FControl;
};

// The in-place year editor of a calendar: four digits, Up and Down step.
class TKCalendarYearEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TKCalendarYearEdit(TKCustomCalendar *AOwner);

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;
    bool focusNextPrevChild(bool) override { return false; }
    void paintEvent(QPaintEvent *Event) override;

    TKCustomCalendar *FCalendar;
};

class TKCalendar : public TKCustomCalendar
{
    Q_OBJECT
public:
    explicit TKCalendar(QWidget *Parent = nullptr) : TKCustomCalendar(Parent) {}
};

// The calendar a date edit drops down: a borderless top-level window that
// never takes the activation, so the edit keeps the focus.
class TKCustomDropdownCalendar : public TKCustomCalendar
{
    Q_OBJECT
public:
    explicit TKCustomDropdownCalendar(TKCalendarEdit *AOwner);
    ~TKCustomDropdownCalendar() override;

    void Popup(int X, int Y);
    TKCloseCalendarEvent OnCloseCalendar;

protected:
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void DoCloseCalendar();

    QPointer<TKCalendarEdit> FControl;
};

// ---- date edits ----------------------------------------------------------------------

using TKAcceptDateEvent = std::function<void(QObject *Sender, const QDate &DateSelected, bool &Accept)>;

class TKCalendarButton : public TKEditButton
{
    Q_OBJECT
public:
    explicit TKCalendarButton(QWidget *AOwner = nullptr);

protected:
    void paintEvent(QPaintEvent *Event) override;
};

class TKCalendarEdit : public TKCustomPopupEdit
{
    Q_OBJECT
public:
    explicit TKCalendarEdit(QWidget *Parent = nullptr);
    ~TKCalendarEdit() override;

    QString GetAsValue() const override;
    void SetAsValue(const QString &Value) override;
    // Null when empty or not a date.
    QDate AsDate() const;
    void SetAsDate(const QDate &Value);
    QDate SelectedDate() const { return FDate; }
    bool NoEntry() const { return FNoEntry; }
    void SetNoEntry(bool Value) { FNoEntry = Value; }
    TKCalendarColors &CalendarColors() { return FCalendarColors; }
    void SetCalendarColors(const TKCalendarColors &Value) { FCalendarColors.Assign(Value); }
    TKCustomDropdownCalendar *Calendar() const { return FCalendar; }
    TKCalendarButton *Button() const { return FButton; }

    // The display format with four-digit years.
    QString GetDateFormat() const;
    QString FormatDisplayText(const QString &Text) const override;
    // Whether the shown text is empty or reads as a date; false text is kept
    // and marked with a hint when the user leaves the edit.
    bool IsTextValid() const;
    QString ValidationMessage() const { return FValidationMessage; }

    void DropDown() override;
    void EndEditing() override;
    // An open calendar is freed, without a close-up, before the edit scales.
    void ChangeScale(int M, int D) override;
    virtual TKCustomDropdownCalendar *CreateDropdownCalendar();
    void CalendarClosed(QObject *Sender, const QDate &DateSelected, bool Cancel);

    TKAcceptDateEvent OnAcceptDate;
    TKCalcDateEvent OnCalcDate;
    TNotifyEvent OnDropdown;

protected:
    void CreateButtons(TKEditButtonContainer *Container) override;
    bool DoAcceptDate(const QDate &Date);
    void PreviewKeyDown(int &Key, Qt::KeyboardModifiers Shift, bool &Handled) override;
    void KeyDown(int &Key, Qt::KeyboardModifiers Shift) override;
    void KeyPress(QChar &Key) override;
    bool IsInputComplete(const QString &, int) const override { return false; }
    void DoEnter() override;
    void DoExit() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void FreeCalendar();
    QWidget *PopupWindow() const override;
    void CancelPopup() override;
    TKDateTextKind ReadText(const QString &Text, QDate &Date) const;
    // A value in the short date rules or in the display format.
    bool ReadDateValue(const QString &Value, QDate &Date) const;
    void ShowValidationHint();
    void HideValidationHint();

    TKCustomDropdownCalendar *FCalendar = nullptr;
    TKCalendarColors FCalendarColors;
    TKCalendarButton *FButton = nullptr;
    bool FNoEntry = false;
    QDate FDate;
    QString FValidationMessage;
    QPointer<TKHintWindow> FValidationHint;
};

class TKWeekCalendarEdit : public TKCalendarEdit
{
    Q_OBJECT
public:
    explicit TKWeekCalendarEdit(QWidget *Parent = nullptr);

    // 1 = Sunday ... 7 = Saturday.
    int FirstDayOfWeek() const { return FFirstDayOfWeek; }
    void SetFirstDayOfWeek(int Value);
    QDate FirstDateOfWeek() const { return FFirstDateOfWeek; }
    QDate LastDateOfWeek() const { return FLastDateOfWeek; }

    QString GetAsValue() const override;
    void SetAsValue(const QString &Value) override;
    QString FormatDisplayText(const QString &Text) const override { return Text; }
    TKCustomDropdownCalendar *CreateDropdownCalendar() override;
    // The week text of a date: "Mar 4-10,2024" and its longer forms.
    static QString WeekText(const QDate &First, const QDate &Last);

protected:
    void PreviewKeyDown(int &Key, Qt::KeyboardModifiers Shift, bool &Handled) override;
    void KeyPress(QChar &Key) override { Key = QChar(); }
    void PasteFromMenu() override;
    void DoExit() override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

    int FFirstDayOfWeek = 2;
    QDate FFirstDateOfWeek;
    QDate FLastDateOfWeek;
};
