// The base of every edit of the library. It keeps a value (AsValue) apart
// from the text shown: while focused the user edits the bare value, without
// the focus the value is shown formatted (DisplayFormat). A character set
// filters typing and defines the value; the flat border, state colours and
// fonts are its own; Enter, Escape, Tab and the arrows follow the form's
// navigation rules; it binds to a change-tracking data source by FieldName.
//
// The widget is a frame around an edit window (a single-line or, for the
// memo, a multi-line text control) that has the focus on its behalf.
#pragma once

#include "Editors/OrbelHintWindow.h"
#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"
#include "StringList.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <bitset>
#include <functional>
#include <initializer_list>

class QKeyEvent;
class QLineEdit;
class QMouseEvent;
class QPainter;
class QPlainTextEdit;
class TKCustomDataSource;
class TField;

// A set of 8-bit character codes; an empty set accepts everything. A
// character above 255 is never a member; including one keeps its low 8 bits.
class TKCharSet
{
public:
    TKCharSet() = default;
    TKCharSet(std::initializer_list<char16_t> Chars)
    {
        for (char16_t c : Chars)
            Include(QChar(c));
    }
    static TKCharSet Range(char16_t From, char16_t To)
    {
        TKCharSet s;
        for (char16_t c = From; c <= To; ++c)
            s.Include(QChar(c));
        return s;
    }
    bool Contains(QChar C) const { return C.unicode() < 256 && FBits.test(C.unicode()); }
    bool IsEmpty() const { return FBits.none(); }
    TKCharSet &Include(QChar C)
    {
        FBits.set(C.unicode() & 0xFF);
        return *this;
    }
    TKCharSet &Exclude(QChar C)
    {
        FBits.reset(C.unicode() & 0xFF);
        return *this;
    }
    TKCharSet operator+(const TKCharSet &Other) const
    {
        TKCharSet s(*this);
        s.FBits |= Other.FBits;
        return s;
    }
    bool operator==(const TKCharSet &Other) const { return FBits == Other.FBits; }

private:
    std::bitset<256> FBits;
};

enum TKEditBrowseKey { bkLeft, bkRight, bkUp, bkDown, bkEnter };
using TKEditBrowseKeySet = TKEnumSet<TKEditBrowseKey>;

enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
enum class TKEditBorderStyle { bsNone, bsSingle };

using TNotifyEvent = std::function<void(QObject *Sender)>;
using TKeyEvent = std::function<void(QObject *Sender, int &Key, Qt::KeyboardModifiers Shift)>;
using TKeyPressEvent = std::function<void(QObject *Sender, QChar &Key)>;
// May supply the focus hint: pictures, the picture's index and the message.
using TKShowHintEvent =
    std::function<void(QObject *Sender, QList<QImage> &AImages, int &AImageIndex, QString &Message)>;

// Shows a failure raised while an edit handles an event (call it inside a
// catch block); the silent abort stays silent.
void HandleEditException();

// The digits of a number edit's Text given Precision decimal places: a "0"
// before a leading separator, zeros after a trailing one or a missing one.
void PadDecimalPlaces(QString &Digits, const QString &Text, QChar Separator, int Precision);

// Lines whose whole text is joined by CR LF without a final line break.
class TKEditStrings : public TStringList
{
public:
    TKEditStrings() { SetTrailingLineBreak(false); }
};

class TKCustomEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)

public:
    explicit TKCustomEdit(QWidget *Parent = nullptr);
    ~TKCustomEdit() override;

    // The value. Setting it from code shows it formatted and reports nothing.
    QString AsValue() const { return GetAsValue(); }
    virtual QString GetAsValue() const;
    virtual void SetAsValue(const QString &Value);
    // Sets the value from code and reports it as a user change would be:
    // to the data source, then OnChange.
    void ChangeValue(const QString &Value);
    bool IsEmpty() const { return AsValue().isEmpty(); }
    // Width the text needs (80 for an empty text).
    int GetTextWidth() const;
    void ShowHintWindow();
    void HideHintWindow();
    // A hint with AMessage beside the edit, in place of any shown, until the
    // next key or the edit is left.
    void ShowMessageHint(const QString &AMessage);
    TKHintWindow *HintWindow() const { return FHintWindow; }

    virtual void BeginEditing();
    virtual void EndEditing();
    // Starts editing with a key typed elsewhere (a grid cell): Backspace
    // empties the text, any other key becomes the whole text.
    virtual void KeyPressed(QChar Key);
    // Moves and sizes the edit; in a grid cell this also fixes its growth
    // limits.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);

    // The text shown (the bare value while focused). Setting it from code
    // reports nothing.
    QString Text() const { return WindowText(); }
    void SetText(const QString &Value);
    // Whether the value differs from the value at entry.
    bool Modified() const { return FModified; }
    bool Focused() const { return FFocused; }

    // The control that holds the focus for the edit.
    QWidget *EditWindow() const { return FEditWindow; }

    // ---- properties ----
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    bool AutoSelect() const { return FAutoSelect; }
    void SetAutoSelect(bool Value) { FAutoSelect = Value; }
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    bool AutoTab() const { return FAutoTab; }
    void SetAutoTab(bool Value) { FAutoTab = Value; }
    quint8 Borders() const { return FBorders; }
    void SetBorders(quint8 Value);
    TKEditBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TKEditBorderStyle Value);
    TKEditBrowseKeySet BrowseKeys() const { return FBrowseKeys; }
    void SetBrowseKeys(TKEditBrowseKeySet Value) { FBrowseKeys = Value; }
    TEditCharCase CharCase() const { return FCharCase; }
    void SetCharCase(TEditCharCase Value) { FCharCase = Value; }
    const TKCharSet &CharSet() const { return FCharSet; }
    void SetCharSet(const TKCharSet &Value) { FCharSet = Value; }
    TKCustomDataSource *DataSource() const;
    // A new source replaces the old one, which the edit leaves.
    void SetDataSource(TKCustomDataSource *Value);
    const QString &FieldName() const { return FFieldName; }
    void SetFieldName(const QString &Value) { FFieldName = Value; }
    QString DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const QString &Value);
    QString EmptyString() const { return FEmptyString; }
    void SetEmptyString(const QString &Value);
    QString Hint() const { return FHint; }
    void SetHint(const QString &Value) { FHint = Value; }

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TColor EnabledColor() const { return FEnabledColor; }
    void SetEnabledColor(TColor Value);
    TColor DisabledColor() const { return FDisabledColor; }
    void SetDisabledColor(TColor Value);
    TColor FocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);
    TKFont EnabledFont() const { return FEnabledFont; }
    void SetEnabledFont(const TKFont &Value);
    TKFont DisabledFont() const { return FDisabledFont; }
    void SetDisabledFont(const TKFont &Value);

    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    bool Themed() const { return FThemed; }
    void SetThemed(bool Value);
    TColor FlatBorderColor() const { return FFlatBorderColor; }
    void SetFlatBorderColor(TColor Value);
    TColor DisabledFlatBorderColor() const { return FDisabledFlatBorderColor; }
    void SetDisabledFlatBorderColor(TColor Value);
    TColor HighlightBorderColor() const { return FHighlightBorderColor; }
    void SetHighlightBorderColor(TColor Value);

    bool InplaceEdit() const { return FInplaceEdit; }
    void SetInplaceEdit(bool Value);
    int MinWidth() const { return FMinWidth; }
    void SetMinWidth(int Value) { FMinWidth = Value; }
    int MaxWidth() const { return FMaxWidth; }
    void SetMaxWidth(int Value) { FMaxWidth = Value; }
    int Margin() const { return FMargin; }
    void SetMargin(int Value) { FMargin = Value; }
    TKVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TKVerticalAlignment Value) { FVerticalAlignment = Value; }
    // 0: no limit. It limits what the user types or pastes; a value set from
    // code shows whole, as a native edit shows it.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    // Lowers MaxLength to the size of a text field the edit stores into (a
    // string field of a declared size), where the edit stores what is typed.
    void FitMaxLengthTo(const TField *AField);
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar Value);
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    QWidget *NextControl() const { return FNextControl; }
    void SetNextControl(QWidget *Value) { FNextControl = Value; }
    QWidget *PreviousControl() const { return FPreviousControl; }
    void SetPreviousControl(QWidget *Value) { FPreviousControl = Value; }

    // Selection of the window text.
    int SelStart() const;
    int SelLength() const;
    void SetSelection(int Start, int Length);
    void SelectAll();

    QSize sizeHint() const override;
    // A one-line edit keeps the height of its text: a layout short of room
    // must not squeeze it into a sliver.
    QSize minimumSizeHint() const override;

    // The value of a text: with a CharSet only its members.
    virtual QString FilterChars(const QString &Text) const;
    // The text shown without the focus: the value through the edit mask.
    virtual QString FormatDisplayText(const QString &Text) const;
    // The edit moved to a display of another scale (M / D); descendants
    // scale their own sizes and drop their pop-ups first.
    virtual void ChangeScale(int M, int D) {}

    TNotifyEvent OnChange;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TKShowHintEvent OnShowHint;

protected:
    // MultiLine makes the edit window a multi-line text control (the memo).
    TKCustomEdit(QWidget *Parent, bool MultiLine);

    virtual void DrawEmptyOrDisabledText(QPainter &DC);
    // Escape: back to the text at entry; false when nothing changed.
    virtual bool RevertText(Qt::KeyboardModifiers Shift);
    // Enter: the text becomes the new revert point.
    virtual bool AcceptText(Qt::KeyboardModifiers Shift);
    // The edit menu's Paste: as Ctrl+V pastes into this edit.
    virtual void PasteFromMenu();
    // A line edit's right-click menu: its items named ("edit-undo",
    // "edit-cut", "edit-copy", "edit-paste", "edit-delete", "select-all"),
    // each going the way its key goes, none that changes a read-only edit.
    void ShowEditMenu(const QPoint &AGlobalPos);
    // Where the edit window lies inside the frame.
    virtual QRect GetEditingRect() const;
    // Clears a typed character the edit does not accept.
    virtual void ValidateChar(QChar &Key, const QString &Text, int SelStart);
    // Whether the field is full (AutoTab moves on then).
    virtual bool IsInputComplete(const QString &Text, int MaxLength) const;
    // Whether the value is the text the user typed, stored as it is: then the
    // edit takes no more characters than its field holds.
    virtual bool TakesFieldSize() const { return true; }
    virtual void DrawEditText(QPainter &Canvas, const QString &Text, quint32 Flags, QRect &Rect);
    virtual void RedrawBorder();
    virtual void BorderChanged() { RedrawBorder(); }
    virtual void ThemedChanged(bool Value) {}
    virtual void FlatChanged(bool Value) {}
    virtual void PreviewKeyDown(int &Key, Qt::KeyboardModifiers Shift, bool &Handled) {}
    virtual void DoKeyAction(int &Key, Qt::KeyboardModifiers Shift, const QString &NewText, int SelStart);
    virtual void CheckNewText(QChar &Key, QString &NewText, int NewCaret) {}
    // Enter and Escape never reach the edit window as characters.
    virtual void FilterKey(QChar &Key);
    virtual void KeyDown(int &Key, Qt::KeyboardModifiers Shift);
    virtual void KeyPress(QChar &Key);
    // The change handling of a user edit: value, OnChange, the data source,
    // AutoTab.
    virtual void Change();
    virtual void DoEnter();
    virtual void DoExit();
    // Every change of the window text, also one made by the edit itself,
    // before the change handling.
    virtual void TextUpdated() {}
    // The colour of the frame and the edit window changed.
    virtual void ColorChanged() {}
    virtual void EnabledChanged() {}

    void DoChange();
    void NotifyDataSource();
    // The value the data source hears of a change: the edit's value unless
    // the edit keeps another while its text is unfinished.
    virtual QString DataSourceValue() const { return AsValue(); }
    void UpdateColor();
    void UpdateFont();
    // Places the edit window at GetEditingRect().
    void UpdateEditRect();
    void FocusForward();
    void FocusBack();
    // A browse key consumed: the focus goes back or forward, unless in a grid's cell.
    void BrowseAway(int &Key, bool Back);
    int BorderWidth() const;
    TColor FrameColor() const;
    float ScaleFactor() const;

    // The edit window's text as such; setting it is a user change unless
    // FUpdating is set.
    QString WindowText() const;
    void SetWindowText(const QString &Value);
    // Sets the window text with FUpdating set (no change handling).
    void SetWindowTextQuiet(const QString &Value);
    int LineCount() const;
    int CaretLine() const;
    QLineEdit *LineEdit() const { return FLineEdit; }
    QPlainTextEdit *MemoEdit() const { return FMemoEdit; }

    bool event(QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    // The logical DPI the edit was last shown at.
    int FScaleDpi = 0;
    void changeEvent(QEvent *Event) override;

    // Sets FUpdating for a scope, restoring it also on a throw.
    class TUpdatingScope
    {
    public:
        explicit TUpdatingScope(TKCustomEdit *Edit) : FEdit(Edit), FSaved(Edit->FUpdating) { Edit->FUpdating = true; }
        ~TUpdatingScope() { FEdit->FUpdating = FSaved; }
        TUpdatingScope(const TUpdatingScope &) = delete;
        TUpdatingScope &operator=(const TUpdatingScope &) = delete;

    private:
        TKCustomEdit *FEdit;
        bool FSaved;
    };

    bool FInplaceEdit = false;
    QPointer<QWidget> FPreviousControl;
    QPointer<QWidget> FNextControl;
    TColor FEnabledColor = clWindow;
    TColor FDisabledColor = clWindow;
    TColor FFocusColor = clWindow;
    TColor FColor = clWindow;
    TKFont FEnabledFont;
    TKFont FDisabledFont;
    TKFont FFont;
    QString FDisplayFormat;
    QPointer<TKHintWindow> FHintWindow;
    int FMargin = 0;
    bool FFlat = true;
    TAlignment FAlignment = taLeftJustify;
    TKVerticalAlignment FVerticalAlignment = kvaTop;
    TKEditBrowseKeySet FBrowseKeys{bkUp, bkDown, bkEnter};
    bool FAutoTab = false;
    bool FAutoSelect = true;
    bool FAutoSize = true;
    QPointer<TKCustomDataSource> FDataSource;
    QString FFieldName;
    TColor FFlatBorderColor = clBtnShadow;
    TColor FDisabledFlatBorderColor = clBtnShadow;
    bool FThemed = false;
    TColor FHighlightBorderColor = clHighlight;
    quint8 FBorders = Sides::All;
    TKEditBorderStyle FBorderStyle = TKEditBorderStyle::bsSingle;
    QString FEmptyString;
    QString FHint;
    int FMinWidth = 0;
    int FMaxWidth = 0;
    int FMaxLength = 0;
    QChar FPasswordChar;
    TEditCharCase FCharCase = TEditCharCase::ecNormal;
    TKCharSet FCharSet;
    bool FUpdating = false;
    QString FText;
    QString FOldText;
    bool FModified = false;
    bool FFocused = false;

private:
    template <class TBase>
    friend class TKEditWindow;

    void Init(bool MultiLine);
    void PopupHint(const QString &AMessage, const QList<QImage> &AImages, int AIndex);
    void WindowTextChanged();
    // Key handling of the edit window; true when the window must not see
    // the key (taken, or left to the form).
    bool HandleWindowKey(QKeyEvent *Event);
    void WindowFocusChanged(bool FocusIn, Qt::FocusReason Reason);
    void WindowMousePressed(bool FirstClick);
    void PaintWindowOverlay(QPainter &Painter);
    // Whether the edit takes Enter and Escape itself (its text changed).
    bool WantsDialogKeys() const;
    // Offers a dialog key to the form; true when the form took it.
    bool FormTookDialogKey(QKeyEvent *Event);
    void ApplyAutoHeight();
    // The limit shrinks to the bound text field's size (a source's string
    // field of a declared size), never grows.
    void FitMaxLengthToField();
    // The line edit's own limit: MaxLength, or the text's length where a text
    // set from code is longer, so that it is never cut.
    void UpdateLineLimit();
    // What of AText a memo takes at its caret without passing MaxLength
    // (a line break counts as the two characters it is stored as).
    QString FitMemoInsertion(const QString &AText) const;

    QWidget *FEditWindow = nullptr;
    QLineEdit *FLineEdit = nullptr;
    QPlainTextEdit *FMemoEdit = nullptr;
    bool FEnteredByMouse = false;
};
