// The edits the record screens place on their forms, each with its own rules
// for what may be typed, what its value (AsValue) is and how the value is
// shown without the focus: free text (which can widen inside a grid cell),
// multi-line text, decimal numbers (money by default), telephone numbers,
// times of day (kept as minutes since midnight) and passwords.
#pragma once

#include "Currency.h"
#include "Editors/OrbelEdit.h"

#include <QDateTime>
#include <QPoint>

class QIODevice;

class TKCustomTextEdit : public TKCustomEdit
{
    Q_OBJECT
public:
    explicit TKCustomTextEdit(QWidget *Parent = nullptr) : TKCustomEdit(Parent) {}

protected:
    TKCustomTextEdit(QWidget *Parent, bool MultiLine) : TKCustomEdit(Parent, MultiLine) {}
};

class TKTextEdit : public TKCustomTextEdit
{
    Q_OBJECT
public:
    explicit TKTextEdit(QWidget *Parent = nullptr) : TKCustomTextEdit(Parent) {}

    // In a grid cell the edit's width becomes both growth limits.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
    // In a grid cell with both growth limits set, follows its text's width.
    void TextUpdated() override;
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TKMemo : public TKCustomTextEdit
{
    Q_OBJECT
public:
    explicit TKMemo(QWidget *Parent = nullptr);
    ~TKMemo() override;

    // The lines follow the window when the memo loses the focus; setting
    // them puts their text into the window as a change.
    TKEditStrings &Lines() { return FLines; }
    const TKEditStrings &Lines() const { return FLines; }
    void SetLines(const TStrings &Value) { FLines.Assign(Value); }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle Value);
    // X: column, Y: line, both from 0.
    QPoint CaretPos() const { return GetCaretPos(); }
    void SetCaretPos(const QPoint &Value) { SetCaretPosition(Value); }
    void LoadMemoFromStream(QIODevice &Stream);
    void SaveMemoToStream(QIODevice &Stream);

protected:
    virtual QPoint GetCaretPos() const;
    virtual void SetCaretPosition(const QPoint &Value);
    void BeginEditing() override {}
    void EndEditing() override;
    void FilterKey(QChar &Key) override;
    void PreviewKeyDown(int &Key, Qt::KeyboardModifiers Shift, bool &Handled) override;
    void DrawEditText(QPainter &Canvas, const QString &Text, quint32 Flags, QRect &Rect) override;

private:
    void LinesChanged();
    void PutWindowText(const QString &Text);

    TKEditStrings FLines;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = TScrollStyle::ssNone;
};

class TKNumericEdit : public TKCustomTextEdit
{
    Q_OBJECT
public:
    explicit TKNumericEdit(QWidget *Parent = nullptr);

    int Precision() const { return FPrecision; }
    void SetPrecision(int Value);
    bool AllowNegative() const { return FAllowNegative; }
    void SetAllowNegative(bool Value);
    // A whole value ("12", "12.00"); 0 for anything else.
    int AsInteger() const;
    void SetAsInteger(int Value);
    Currency AsCurrency() const;
    void SetAsCurrency(Currency Value);
    QChar DecimalSeparator() const { return FDecimalSeparator; }

    QString FilterChars(const QString &Text) const override;
    // DisplayFormat is a printf-style pattern here ("%2.2f"); without one
    // the value is shown in the money form.
    QString FormatDisplayText(const QString &Text) const override;

    QString GetAsValue() const override;
    void SetAsValue(const QString &Value) override;

protected:
    void ValidateChar(QChar &Key, const QString &Text, int SelStart) override;
    bool IsInputComplete(const QString &Text, int MaxLength) const override;

private:
    bool FAllowNegative = false;
    int FPrecision = 2;
    QChar FDecimalSeparator;
};

enum class TKPhoneFormatStyle { kfsNone, kfsLocal };

class TKPhoneEdit : public TKCustomTextEdit
{
    Q_OBJECT
public:
    explicit TKPhoneEdit(QWidget *Parent = nullptr);

    TKPhoneFormatStyle FormatStyle() const { return FFormatStyle; }
    void SetFormatStyle(TKPhoneFormatStyle Value);

    // The number's digits, then a blank and any tail typed after it.
    QString FilterChars(const QString &Text) const override;
    QString FormatDisplayText(const QString &Text) const override;

    QString GetAsValue() const override;
    void SetAsValue(const QString &Value) override;

protected:

private:
    TKPhoneFormatStyle FFormatStyle = TKPhoneFormatStyle::kfsLocal;
};

class TKTimeEdit : public TKCustomTextEdit
{
    Q_OBJECT
public:
    explicit TKTimeEdit(QWidget *Parent = nullptr);

    // The time shown, on the zero date (midnight for an empty edit).
    QDateTime AsDateTime() const;
    // Only the time of day is shown.
    void SetAsDateTime(const QDateTime &Value);

    // "9" -> "9:00", "930" -> "9:30", "1230" -> "12:30"; empty when the
    // digits give no valid time.
    QString FormatDisplayText(const QString &Text) const override;

    // Minutes since midnight as text; empty when the edit shows no time.
    QString GetAsValue() const override;
    void SetAsValue(const QString &Value) override;
    // Whether the shown text is empty or reads as a time of day; digits that
    // make none stay as typed, marked with a hint, until the user leaves.
    bool IsTextValid() const;
    // Tells the user, beside the edit, what a time must be.
    void ShowValidationHint();

protected:
    void CheckNewText(QChar &Key, QString &NewText, int NewCaret) override;
    void DoExit() override;
    // Enter on digits that make no time is told and takes nothing: leaving
    // then puts back the time the edit was entered with, never an empty one.
    bool AcceptText(Qt::KeyboardModifiers Shift) override;
    // Digits that make no time leave the record at the time the edit was
    // entered with: a save before leaving never empties it.
    QString DataSourceValue() const override;
};

class TKPasswordEdit : public TKCustomEdit
{
    Q_OBJECT
public:
    explicit TKPasswordEdit(QWidget *Parent = nullptr);

    bool ShowPassword() const { return FShowPassword; }
    void SetShowPassword(bool Value);

protected:
    void DrawEmptyOrDisabledText(QPainter &DC) override {}

private:
    bool FShowPassword = false;
};

// The message a time edit shows when its digits are no time of day.
extern const QString SInvalidTime;
