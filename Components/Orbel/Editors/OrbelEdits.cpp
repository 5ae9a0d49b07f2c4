/*
 * Moves text between three forms: what the user types, the value other code reads and the text
 * shown. In the number, phone and time edits SetAsValue formats a value and puts it into the
 * window quietly, and GetAsValue reads it back out of the window text, so the window holds the
 * only copy. FOldText is set along with it, and a time edit falls back on it when its digits make
 * no time. The memo keeps a list of lines beside its window: leaving copies the window to the
 * lines, and a change of the lines goes to the window.
 */
#include "Editors/OrbelEdits.h"

#include "DateUtils.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "LocaleFormat.h"

#include <QIODevice>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <cmath>
#include <cstdio>

// The ranges named here are those IsValidTime checks, so the two must change together.
const QString SInvalidTime = QStringLiteral("Please enter a valid time: hours from 0 to 23, minutes from 0 to 59.");

namespace {

const QString SExtension = QStringLiteral("Ext. ");
const QString SExt = QStringLiteral("EXT");

bool IsAsciiDigit(QChar C)
{
    return C.unicode() >= '0' && C.unicode() <= '9';
}

// The digit of a letter on a telephone keypad; 0 for Q, Z and non-letters.
char KeypadDigit(QChar C)
{
    const char16_t u = C.toUpper().unicode();
    if (u < 'A' || u > 'Z' || u == 'Q' || u == 'Z')
        return 0;
    // One digit for each of the 26 letters; the entries for Q and Z are never returned but keep
    // the index u - 'A' right. C is index 2 and gives '2', S is index 18 and gives '7'.
    static const char Keys[] = "22233344455566677778889999";
    return Keys[u - 'A'];
}

// A number text of the edits ("-1234.5", with the workstation's separator)
// read as a double.
bool ReadNumber(const QString &Text, double &Value)
{
    return LocaleFormat::TextToFloat(Text, Value);
}

// The printf-style patterns of the numeric edit ("%2.2f", "%2.4f",
// "%2.2f %%", "%d"): the first numeric conversion takes the value, "%%" is a
// percent sign, anything else stays as written. Only numeric conversions
// are ever handed to the C formatter.
QString FormatNumberPattern(const QString &Pattern, double Value)
{
    const QChar separator = FormatSettings().DecimalSeparator;
    QString out;
    // Set once the value has been placed. A later conversion is then copied as written, so "%d/%d"
    // with 5 gives "5/%d" and the formatter never meets a conversion without an argument.
    bool used = false;
    const int n = int(Pattern.size());
    int i = 0;
    while (i < n) {
        const QChar ch = Pattern.at(i);
        if (ch != u'%') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < n && Pattern.at(i + 1) == u'%') {
            out += u'%';
            i += 2;
            continue;
        }
        int j = i + 1;
        QString flags;
        while (j < n && QStringLiteral("-+ 0#").contains(Pattern.at(j)))
            flags += Pattern.at(j++);
        // Width is held to 64 and precision to 20, which keeps the running product from
        // overflowing on a long row of digits. A point without digits means precision 0; no point
        // leaves -1.
        int width = 0;
        while (j < n && IsAsciiDigit(Pattern.at(j)))
            width = qMin(64, width * 10 + Pattern.at(j++).digitValue());
        int precision = -1;
        if (j < n && Pattern.at(j) == u'.') {
            ++j;
            precision = 0;
            while (j < n && IsAsciiDigit(Pattern.at(j)))
                precision = qMin(20, precision * 10 + Pattern.at(j++).digitValue());
        }
        const QChar conv = j < n ? Pattern.at(j) : QChar();
        const bool numeric = !conv.isNull() && QStringLiteral("dfFeEgGmiu").contains(conv);
        if (used || !numeric) {
            out += Pattern.mid(i, j - i + (conv.isNull() ? 0 : 1));
            i = j + 1;
            continue;
        }
        used = true;
        QString text;
        if (conv == u'm') {
            text = LocaleFormat::FormatMoney(Value, precision >= 0 ? precision : FormatSettings().CurrencyDecimals);
            text = flags.contains(u'-') ? text.leftJustified(width) : text.rightJustified(width);
        } else {
            QByteArray spec = "%" + flags.toLatin1();
            if (width > 0)
                spec += QByteArray::number(width);
            if (precision >= 0)
                spec += "." + QByteArray::number(precision);
            // Qt's formatting, not the C library's: that follows the
            // desktop's locale (a "," decimal point under German).
            if (conv == u'd' || conv == u'i' || conv == u'u') {
                spec += "lld";
                // The argument must be a long long to match "lld". Rounding comes first, so 2.7
                // shows as 3. NaN and sizes from 9.0e18 up become 0, because casting a double that
                // does not fit is undefined.
                const double r = std::nearbyint(Value);
                const long long v = std::fabs(r) < 9.0e18 ? static_cast<long long>(r) : 0;
                text = QString::asprintf(spec.constData(), v);
            } else {
                spec += char(conv.unicode());
                text = QString::asprintf(spec.constData(), Value);
            }
            if (separator != u'.')
                text.replace(u'.', separator);
        }
        out += text;
        i = j + 1;
    }
    return out;
}

} // namespace

// ---- TKTextEdit ----------------------------------------------------------------------------

void TKTextEdit::SetBounds(int ALeft, int ATop, int AWidth, int AHeight)
{
    // TextUpdated works between these two limits. It resizes with setGeometry, which does not pass
    // through here, so its own resizing leaves them alone.
    if (FInplaceEdit) {
        FMinWidth = AWidth;
        FMaxWidth = AWidth;
    }
    TKCustomTextEdit::SetBounds(ALeft, ATop, AWidth, AHeight);
}

void TKTextEdit::TextUpdated()
{
    if (!FInplaceEdit || FMinWidth <= 0 || FMaxWidth <= 0)
        return;
    const int w = qMax(GetTextWidth(), FMinWidth);
    if (w > FMaxWidth)
        return;
    const QRect old = geometry();
    // The aligned edge stays put. For an edit at x 100, 80 wide, that needs 100: right aligned,
    // left is 100 + (80 - 100) = 80 and the right edge stays at 180; centred, left is 90.
    int left = old.x();
    if (FAlignment == taRightJustify)
        left = old.x() + (old.width() - w);
    else if (FAlignment == taCenter)
        left = old.x() + (old.width() - w) / 2;
    if (left == old.x() && w == old.width())
        return;
    setGeometry(left, old.y(), w, old.height());
    if (QWidget *parent = parentWidget())
        parent->update(old.adjusted(-1, -1, 1, 1));
    update();
}

// ---- TKMemo ---------------------------------------------------------------------------------

TKMemo::TKMemo(QWidget *Parent)
    : TKCustomTextEdit(Parent, true)
{
    FAutoSize = false;
    FLines.OnChange = [this](TStrings *) { LinesChanged(); };
    SetWordWrap(true);
    SetScrollBars(TScrollStyle::ssNone);
}

TKMemo::~TKMemo()
{
    // FLines is destroyed after this body has run, and its callback holds this; once cleared, it
    // cannot reach a memo that is partly gone.
    FLines.OnChange = nullptr;
}

void TKMemo::SetWordWrap(bool Value)
{
    FWordWrap = Value;
    MemoEdit()->setLineWrapMode(Value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TKMemo::SetScrollBars(TScrollStyle Value)
{
    FScrollBars = Value;
    const bool h = Value == TScrollStyle::ssHorizontal || Value == TScrollStyle::ssBoth;
    const bool v = Value == TScrollStyle::ssVertical || Value == TScrollStyle::ssBoth;
    MemoEdit()->setHorizontalScrollBarPolicy(h ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    MemoEdit()->setVerticalScrollBarPolicy(v ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TKMemo::PutWindowText(const QString &Text)
{
    // Ends the round between lines and window: when EndEditing fills the lines from the window and
    // their OnChange comes back with the same text, nothing is reported as a change.
    if (Text == WindowText())
        return;
    // A change like any other: OnChange and the data source hear of it.
    SetWindowText(Text);
}

void TKMemo::LinesChanged()
{
    PutWindowText(FLines.Text());
}

void TKMemo::EndEditing()
{
    FLines.SetText(WindowText());
}

void TKMemo::FilterKey(QChar &Key)
{
    // Enter starts a new line; Escape never reaches the window.
    if (Key.unicode() == 0x1B)
        Key = QChar();
}

void TKMemo::PreviewKeyDown(int &Key, Qt::KeyboardModifiers Shift, bool &Handled)
{
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter || Key == Qt::Key_Left || Key == Qt::Key_Right)
        Handled = true;
}

void TKMemo::DrawEditText(QPainter &Canvas, const QString &Text, quint32 Flags, QRect &Rect)
{
    TKCustomTextEdit::DrawEditText(Canvas, Text, FWordWrap ? Flags | DT::WordBreak : Flags, Rect);
}

QPoint TKMemo::GetCaretPos() const
{
    const QTextCursor c = MemoEdit()->textCursor();
    const int end = c.selectionEnd();
    const QTextBlock block = MemoEdit()->document()->findBlock(end);
    return QPoint(end - block.position(), block.blockNumber());
}

void TKMemo::SetCaretPosition(const QPoint &Value)
{
    const QTextBlock block = MemoEdit()->document()->findBlockByNumber(Value.y());
    if (!block.isValid())
        return;
    QTextCursor c = MemoEdit()->textCursor();
    // A block's length includes its separator, so length - 1 is the place after the last
    // character. A column outside the line is brought to its nearest end, while a line that does
    // not exist leaves the caret alone.
    c.setPosition(block.position() + qBound(0, Value.x(), block.length() - 1));
    MemoEdit()->setTextCursor(c);
}

void TKMemo::LoadMemoFromStream(QIODevice &Stream)
{
    TStringList list;
    list.LoadFromStream(Stream);
    PutWindowText(list.Text());
}

void TKMemo::SaveMemoToStream(QIODevice &Stream)
{
    TStringList list;
    // Taken from the window, not from FLines, so text typed since the last EndEditing is saved
    // too.
    list.SetText(WindowText());
    list.SaveToStream(Stream);
}

// ---- TKNumericEdit -----------------------------------------------------------------------------

TKNumericEdit::TKNumericEdit(QWidget *Parent)
    : TKCustomTextEdit(Parent)
    , FDecimalSeparator(FormatSettings().DecimalSeparator)
{
    // The minus sign is absent because FAllowNegative starts false; SetAllowNegative adds it. The
    // separator is read once, so later changes of the format settings do not reach this edit's
    // filtering.
    FCharSet = TKCharSet::Range(u'0', u'9');
    FCharSet.Include(FDecimalSeparator);
}

QString TKNumericEdit::FilterChars(const QString &Text) const
{
    const QChar s = FDecimalSeparator;
    QString result;
    result.reserve(Text.size() + FPrecision + 2);
    for (QChar c : Text) {
        // Stopping here matters for whole numbers: skipping just the separator would turn "12.50"
        // into "1250" instead of "12".
        if (FPrecision == 0 && c == s)
            break;
        if (FCharSet.IsEmpty() || FCharSet.Contains(c))
            result += c;
    }
    if (result.isEmpty())
        return result;
    PadDecimalPlaces(result, Text, s, FPrecision);
    // Brackets count as a minus sign: "(12.50)" becomes "-12.50" where negatives are allowed. The
    // last test keeps a minus that already passed the character set from being doubled.
    if ((Text.startsWith(u'-') || Text.startsWith(u'(')) && FAllowNegative && !result.startsWith(u'-'))
        result.prepend(u'-');
    return result;
}

QString TKNumericEdit::FormatDisplayText(const QString &Text) const
{
    if (Text.isEmpty())
        return Text;
    const QString v = FilterChars(Text);
    if (v.isEmpty())
        return v;
    if (FPrecision != 0) {
        double x = 0;
        if (!ReadNumber(v, x))
            return v;
        x = LocaleFormat::RoundHalfEven(x, FPrecision);
        if (!FDisplayFormat.isEmpty())
            return FormatNumberPattern(FDisplayFormat, x);
        // Every place the edit takes shows, so a four-place rate reads as such.
        return LocaleFormat::FormatMoney(x, FPrecision);
    }
    if (!FDisplayFormat.isEmpty()) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        return FormatNumberPattern(FDisplayFormat, ok ? double(n) : 0.0);
    }
    return v;
}

void TKNumericEdit::ValidateChar(QChar &Key, const QString &Text, int SelStart)
{
    // The base rules come first, and a key they refuse arrives here as null. The checks below can
    // only refuse more, never bring a key back.
    TKCustomTextEdit::ValidateChar(Key, Text, SelStart);
    if (Key.isNull())
        return;
    // Judged on what stays of the text: a typed key replaces the selection.
    QString rest = Text;
    rest.remove(SelStart, SelLength());
    if (Key == u'-' && (rest.contains(u'-') || SelStart != 0)) {
        Key = QChar();
        return;
    }
    if (FPrecision <= 0)
        return;
    const QChar s = FDecimalSeparator;
    if (Key == s && rest.contains(s)) {
        Key = QChar();
        return;
    }
    // p is the index just after the separator, or 0 without one. In "12.34" with precision 2, p is
    // 3 and 5 - 3 = 2 places are taken, so a key at 3 or later is refused while one at 1 still
    // goes into the whole part.
    const int p = int(rest.indexOf(s)) + 1;
    if (p > 0 && SelStart >= p && rest.size() - p >= FPrecision)
        Key = QChar();
}

bool TKNumericEdit::IsInputComplete(const QString &Text, int MaxLength) const
{
    if (FPrecision == 0)
        return TKCustomTextEdit::IsInputComplete(Text, MaxLength);
    const int p = int(Text.indexOf(FDecimalSeparator));
    return p >= 0 && Text.size() - p - 1 == FPrecision;
}

QString TKNumericEdit::GetAsValue() const
{
    QString v = FilterChars(WindowText());
    // More places than the edit takes (a pasted "12.345"): the value is the
    // one shown, rounded as the display rounds it.
    const int p = int(v.indexOf(FDecimalSeparator));
    double x = 0;
    if (FPrecision > 0 && p >= 0 && v.size() - p - 1 > FPrecision && ReadNumber(v, x)) {
        // QString::number writes a point whatever the locale, so the edit's own separator is put
        // back. "12.346" at precision 2 gives "12.35".
        v = QString::number(LocaleFormat::RoundHalfEven(x, FPrecision), 'f', FPrecision);
        if (FDecimalSeparator != u'.')
            v.replace(u'.', FDecimalSeparator);
    }
    return v;
}

void TKNumericEdit::SetAsValue(const QString &Value)
{
    TUpdatingScope scope(this);
    const QString shown = Value.isEmpty() || FInplaceEdit ? Value : FormatDisplayText(Value);
    FOldText = shown;
    SetWindowTextQuiet(shown);
}

void TKNumericEdit::SetPrecision(int Value)
{
    if (FPrecision == Value)
        return;
    // Precision and character set change before the text is filtered, as FilterChars reads both.
    // Going from 2 to 0 turns "12.50" into "12".
    FPrecision = Value;
    if (Value != 0)
        FCharSet.Include(FDecimalSeparator);
    else
        FCharSet.Exclude(FDecimalSeparator);
    SetWindowTextQuiet(FormatDisplayText(FilterChars(WindowText())));
}

void TKNumericEdit::SetAllowNegative(bool Value)
{
    if (FAllowNegative == Value)
        return;
    FAllowNegative = Value;
    if (Value)
        FCharSet.Include(u'-');
    else
        FCharSet.Exclude(u'-');
}

int TKNumericEdit::AsInteger() const
{
    const QString v = AsValue();
    bool ok = false;
    const int n = v.toInt(&ok);
    if (ok)
        return n;
    // A whole amount written with decimals ("12.00") is that whole number.
    double x = 0;
    // toInt refuses a separator, so "12.00" is read as a double. "12.50" has a fraction and gives
    // 0, as do an empty edit and a size the int cast below could not hold.
    if (!ReadNumber(v, x) || x != std::trunc(x) || std::fabs(x) > 2147483647.0)
        return 0;
    return int(x);
}

void TKNumericEdit::SetAsInteger(int Value)
{
    SetAsValue(QString::number(Value));
}

Currency TKNumericEdit::AsCurrency() const
{
    QString v = AsValue();
    // TryParse is given a point whatever separator the edit uses; SetAsCurrency makes the reverse
    // swap. Text that does not parse gives a default Currency.
    if (FDecimalSeparator != u'.')
        v.replace(FDecimalSeparator, u'.');
    Currency c;
    return Currency::TryParse(v, c) ? c : Currency();
}

void TKNumericEdit::SetAsCurrency(Currency Value)
{
    QString text = Value.ToString();
    if (FDecimalSeparator != u'.')
        text.replace(u'.', FDecimalSeparator);
    SetAsValue(text);
}

// ---- TKPhoneEdit ---------------------------------------------------------------------------------

TKPhoneEdit::TKPhoneEdit(QWidget *Parent)
    : TKCustomTextEdit(Parent)
{
    FCharSet = TKCharSet{u' '} + TKCharSet::Range(u'0', u'9') + TKCharSet::Range(u'A', u'Z')
               + TKCharSet::Range(u'a', u'z');
}

QString TKPhoneEdit::FormatDisplayText(const QString &Text) const
{
    // The base filter is named outright because this class's own would turn letters into digits
    // and cut out the extension's word before FormatPhone sees them.
    const QString t = TKCustomTextEdit::FilterChars(Text);
    return FFormatStyle == TKPhoneFormatStyle::kfsLocal ? FormatPhone(t) : t;
}

QString TKPhoneEdit::FilterChars(const QString &Text) const
{
    if (Text.isEmpty())
        return QString();
    QString text = Text;
    // The extension's digits join the number; FormatPhone shows digits
    // beyond a full number as an extension again.
    const QString upper = text.toUpper();
    const QString extension = SExtension.trimmed().toUpper();
    int a = int(upper.indexOf(extension));
    if (a >= 0) {
        // "(555) 123-4567 Ext. 89" becomes "(555) 123-456789" here and ends as "555123456789".
        text = text.left(a).trimmed() + text.mid(a + SExtension.size()).trimmed();
    } else {
        a = int(upper.indexOf(SExt));
        if (a >= 0)
            text = text.left(a).trimmed() + text.mid(a + SExt.size()).trimmed();
    }
    text = text.trimmed();

    QString tail;
    bool tailTaken = false;
    const auto split = [&](QString &t) {
        const int sp = int(t.indexOf(u' '));
        if (sp <= 0)
            return;
        if (t.at(sp - 1) == u')') {
            // An area code in brackets stays joined to the number.
            int end = sp;
            while (end < t.size() && t.at(end) == u' ')
                ++end;
            t.remove(sp, end - sp);
        } else {
            tail = t.mid(sp + 1).trimmed();
            t = t.left(sp).trimmed();
            tailTaken = true;
        }
    };
    split(text);
    text = TKCustomTextEdit::FilterChars(text);
    // A bracketed area code uses up the first pass, so the blank before a tail is looked for
    // again: "(555) 1234567 home" loses its first blank above and gives up "home" only here.
    if (!tailTaken)
        split(text);
    // Letters count as their keypad digits, as the shown number has them:
    // the value reported while typing is the value shown afterwards.
    QString digits;
    // "555-CALL" gives "5552255". Q and Z have no digit and drop out, as do blanks and signs. The
    // tail is not converted.
    for (QChar c : text) {
        if (IsAsciiDigit(c))
            digits += c;
        else if (const char d = KeypadDigit(c))
            digits += QLatin1Char(d);
    }
    return tail.isEmpty() ? digits : (digits + u' ' + tail).trimmed();
}

QString TKPhoneEdit::GetAsValue() const
{
    return FFormatStyle == TKPhoneFormatStyle::kfsLocal ? FilterChars(WindowText()) : WindowText();
}

void TKPhoneEdit::SetAsValue(const QString &Value)
{
    TUpdatingScope scope(this);
    const QString shown = Value.isEmpty() ? Value : FormatDisplayText(Value);
    FOldText = shown;
    SetWindowTextQuiet(shown);
}

void TKPhoneEdit::SetFormatStyle(TKPhoneFormatStyle Value)
{
    if (FFormatStyle == Value)
        return;
    FFormatStyle = Value;
    SetAsValue(WindowText());
}

// ---- TKTimeEdit ----------------------------------------------------------------------------------

namespace {

// Hours and minutes of up to four typed digits: one or two are hours, three
// are h mm, four hh mm. False for anything else.
bool SplitTimeDigits(const QString &Digits, int &Hours, int &Minutes)
{
    const int n = int(Digits.size());
    if (n < 1 || n > 4)
        return false;
    for (QChar c : Digits)
        if (!IsAsciiDigit(c))
            return false;
    if (n <= 2) {
        Hours = Digits.toInt();
        Minutes = 0;
    } else {
        // The last two digits are minutes: "930" has h = 1 and gives 9 and 30. Ranges are not
        // checked here, so "99" gives 99 hours and callers ask IsValidTime as well.
        const int h = n - 2;
        Hours = Digits.left(h).toInt();
        Minutes = Digits.mid(h).toInt();
    }
    return true;
}

bool IsValidTime(int Hours, int Minutes)
{
    return Hours >= 0 && Hours <= 23 && Minutes >= 0 && Minutes <= 59;
}

QString TimeDigits(const QString &Text)
{
    QString digits;
    for (QChar c : Text)
        if (IsAsciiDigit(c))
            digits += c;
    return digits;
}

// Minutes since midnight of a shown time; empty when it reads as none.
QString TimeEditValue(const QString &Text)
{
    int hours = 0, minutes = 0;
    if (!SplitTimeDigits(TimeDigits(Text), hours, minutes) || !IsValidTime(hours, minutes))
        return QString();
    // "9:30" gives "570". Midnight gives "0", which stays distinct from the empty text of no time.
    return QString::number(hours * 60 + minutes);
}

} // namespace

TKTimeEdit::TKTimeEdit(QWidget *Parent)
    : TKCustomTextEdit(Parent)
{
    FCharSet = TKCharSet::Range(u'0', u'9');
}

QString TKTimeEdit::FormatDisplayText(const QString &Text) const
{
    int hours = 0, minutes = 0;
    // Out-of-range hours or minutes are refused, not wrapped round the clock.
    if (!SplitTimeDigits(TimeDigits(Text), hours, minutes) || !IsValidTime(hours, minutes))
        return QString();
    // The padding keeps the text readable by TimeDigits: "9:05" gives "905", whereas "9:5" would
    // give "95" and be taken for 95 hours.
    return QString::number(hours) + u':' + QString::number(minutes).rightJustified(2, u'0');
}

QString TKTimeEdit::GetAsValue() const
{
    return TimeEditValue(FilterChars(WindowText()));
}

QString TKTimeEdit::DataSourceValue() const
{
    // With 9:30 at entry and "2599" typed, AsValue is empty, but this gives "570" as long as the
    // edit has the focus.
    if (IsTextValid() || !FFocused)
        return AsValue();
    return TimeEditValue(FOldText);
}

void TKTimeEdit::SetAsValue(const QString &Value)
{
    TUpdatingScope scope(this);
    QString shown;
    if (!Value.isEmpty()) {
        bool ok = false;
        const int minutes = Value.trimmed().toInt(&ok);
        // The day part only adds whole days, which the display drops.
        const QTime t = TimeFromMinutes(ok ? minutes : 0);
        // Both parts are padded so that SplitTimeDigits sees four digits: 5 minutes give "0005"
        // and show as 0:05, while "05" would be 5 hours. A value that is no number counts as 0 and
        // shows midnight; an empty one clears the edit.
        shown = FormatDisplayText(QStringLiteral("%1%2").arg(t.hour(), 2, 10, QLatin1Char('0')).arg(t.minute(), 2, 10, QLatin1Char('0')));
    }
    SetWindowTextQuiet(shown);
    FOldText = WindowText();
}

QDateTime TKTimeEdit::AsDateTime() const
{
    const QString v = AsValue();
    return CombineDateTime(QDate(), TimeFromMinutes(v.isEmpty() ? 0 : v.toInt()));
}

void TKTimeEdit::SetAsDateTime(const QDateTime &Value)
{
    // The day fraction of a time is seldom exact in a double, so 9:30 may come out just under 570;
    // cutting it off would show 9:29.
    const double minutes = std::nearbyint(DateTimeToDayNumber(Value) * MinsPerDay);
    SetAsValue(QString::number(qlonglong(minutes)));
}

bool TKTimeEdit::IsTextValid() const
{
    const QString digits = TimeDigits(FilterChars(WindowText()));
    return digits.isEmpty() || !FormatDisplayText(digits).isEmpty();
}

void TKTimeEdit::CheckNewText(QChar &Key, QString &NewText, int NewCaret)
{
    if (NewText.size() > 4) {
        Key = QChar();
        return;
    }
    // A fourth digit completes the time: one that makes no time is kept as
    // typed and marked. Dropping it would leave another time ("2599" reading
    // 2:59) that looks meant.
    int hours = 0, minutes = 0;
    if (NewText.size() == 4 && SplitTimeDigits(NewText, hours, minutes) && !IsValidTime(hours, minutes))
        ShowValidationHint();
}

void TKTimeEdit::DoExit()
{
    // Judged before the old text is put back, since a test made afterwards could find a valid time
    // and the hint would not show. An edit in a grid cell does not get its old text back here.
    const QString digits = TimeDigits(WindowText());
    const bool invalid = !digits.isEmpty() && FormatDisplayText(digits).isEmpty();
    if (invalid && !FInplaceEdit) {
        // Back to the time at entry; the data source hears of it as of any
        // change.
        SetWindowText(FOldText);
    }
    TKCustomTextEdit::DoExit();
    if (invalid)
        ShowValidationHint();
}

bool TKTimeEdit::AcceptText(Qt::KeyboardModifiers Shift)
{
    if (!IsTextValid()) {
        ShowValidationHint();
        return true;
    }
    return TKCustomTextEdit::AcceptText(Shift);
}

void TKTimeEdit::ShowValidationHint()
{
    ShowMessageHint(SInvalidTime);
}

// ---- TKPasswordEdit --------------------------------------------------------------------------------

TKPasswordEdit::TKPasswordEdit(QWidget *Parent)
    : TKCustomEdit(Parent)
{
    LineEdit()->setEchoMode(QLineEdit::Password);
}

void TKPasswordEdit::SetShowPassword(bool Value)
{
    if (FShowPassword == Value)
        return;
    FShowPassword = Value;
    // Only the way the line edit draws its text changes, not the text it holds.
    LineEdit()->setEchoMode(Value ? QLineEdit::Normal : QLineEdit::Password);
}
