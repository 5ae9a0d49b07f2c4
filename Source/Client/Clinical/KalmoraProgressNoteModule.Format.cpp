// The note editor's formatting bar: style, alignment, bullets, font, size and
// colour of the current section's editor, and the bar following the text
// under the cursor.
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Shell/KalmoraFormText.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Finally.h"
#include "KalmoraClasses.User.h"
#include "Catalogue/KalmoraModules.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraProgressNoteModuleFormat {

// Builds the note editor's formatting controls and keeps them in step with the text. Control runs
// two ways. A click or a box change passes FormatTarget() and is then applied to FCurrentEditor,
// character styles as a format holding just the changed property. In return, a change of character
// format in that editor calls UpdateFormatButtons(), which copies the state at the cursor into the
// bar. FEditorUpdating is shared by both ways and keeps a refresh from being taken for a user's
// choice.
constexpr int ModuleID = KalmoraScreens::NoteEditor;

struct TColorChoice
{
    const char *Name;
    Qt::GlobalColor Color;
};
// The order here is the order in the colour box, so index 0 is Black, the entry selected at the
// start. UpdateFormatButtons() looks colours up by value, so two entries with the same colour
// would make the second unreachable from the text.
const TColorChoice Colors[] = {
    {"Black", Qt::black},   {"Maroon", Qt::darkRed}, {"Green", Qt::darkGreen},   {"Olive", Qt::darkYellow},
    {"Navy", Qt::darkBlue}, {"Purple", Qt::darkMagenta}, {"Teal", Qt::darkCyan}, {"Gray", Qt::darkGray},
    {"Silver", Qt::lightGray}, {"Red", Qt::red},     {"Lime", Qt::green},        {"Yellow", Qt::yellow},
    {"Blue", Qt::blue},     {"Fuchsia", Qt::magenta}, {"Aqua", Qt::cyan},        {"White", Qt::white},
};

} // namespace KalmoraProgressNoteModuleFormat

void TKalmoraProgressNoteModuleForm::BuildFormatBar(QWidget *AParent, QVBoxLayout *ARoot)
{
    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);
    // Between the header and the pages.
    ARoot->insertLayout(1, bar);
    // Creates one checkable action with its button and stores it in the form's field through the
    // reference. The action starts disabled until UpdateFormatButtons() enables it. It listens to
    // triggered, not toggled, because setChecked() during a refresh emits toggled but not
    // triggered, so showing a state never formats the text.
    const auto add = [&](TCustomAction *&AAction, const char *AName, const char *AHint, const char *AText,
                         std::function<void(bool)> ARun) {
        AAction = new TCustomAction(this);
        AAction->setObjectName(QString::fromLatin1(AName));
        AAction->SetCaption(QString::fromLatin1(AText));
        AAction->SetHint(QString::fromLatin1(AHint));
        AAction->setCheckable(true);
        AAction->SetEnabled(false);
        connect(AAction, &QAction::triggered, this, [this, ARun](bool AOn) {
            if (FormatTarget())
                ARun(AOn);
        });
        auto *button = new QToolButton(AParent);
        // Swaps the three-letter prefix, so actBold gets a button named btnBold. Names passed in
        // must therefore start with "act".
        button->setObjectName(QString::fromLatin1(AName).replace(0, 3, QStringLiteral("btn")));
        button->setDefaultAction(AAction);
        bar->addWidget(button);
    };
    // The numbers 1, 2, 4 and 8 are the cases SetStyleBit() tests for and must match it.
    add(actBold, "actBold", "Make the text bold", "B", [this](bool A) { SetStyleBit(1, A); });
    add(actItalic, "actItalic", "Make the text italic", "I", [this](bool A) { SetStyleBit(2, A); });
    add(actUnderline, "actUnderline", "Text under line", "U", [this](bool A) { SetStyleBit(4, A); });
    add(actStrikeOut, "actStrikeOut", "Strikeout text", "S", [this](bool A) { SetStyleBit(8, A); });
    bar->addSpacing(8);
    add(actAlignLeft, "actAlignLeft", "Left justify text", "Left", [this](bool) { SetAlignment(Qt::AlignLeft); });
    add(actAlignCenter, "actAlignCenter", "Center text", "Center", [this](bool) { SetAlignment(Qt::AlignHCenter); });
    add(actAlignRight, "actAlignRight", "Right justify text", "Right", [this](bool) { SetAlignment(Qt::AlignRight); });
    // An action group is exclusive by default, so checking one alignment unchecks the other two.
    auto *alignment = new QActionGroup(this);
    for (QAction *a : {actAlignLeft, actAlignCenter, actAlignRight})
        alignment->addAction(a);
    add(actNumbering, "actNumbering", "Numbering", "Numbering", [this](bool A) { SetNumbering(A); });
    bar->addSpacing(8);
    BuildFontBoxes(AParent, bar);
    bar->addStretch(1);
    // Both editors of a section are connected, but just the current one may drive the bar. Without
    // the test, a format change in another editor would refresh the bar for no reason.
    for (TSection &s : Sections)
        for (QTextEdit *e : {s.Soap, s.Single})
            connect(e, &QTextEdit::currentCharFormatChanged, this, [this, e] {
                if (e == FCurrentEditor)
                    UpdateFormatButtons();
            });
}

void TKalmoraProgressNoteModuleForm::BuildFontBoxes(QWidget *AParent, QHBoxLayout *ABar)
{
    using namespace KalmoraProgressNoteModuleFormat;
    cbxFont = new QFontComboBox(AParent);
    cbxFont->setObjectName(QStringLiteral("cbxFont"));
    cbxFont->setToolTip(QStringLiteral("Select font"));
    edtFontSize = new QSpinBox(AParent);
    edtFontSize->setObjectName(QStringLiteral("edtFontSize"));
    edtFontSize->setToolTip(QStringLiteral("Select font size"));
    // Values set from the text are clamped too: 80 point text shows as 72, yet keeps its size
    // because FEditorUpdating blocks the write back.
    edtFontSize->setRange(6, 72);
    cbxFontColor = new QComboBox(AParent);
    cbxFontColor->setObjectName(QStringLiteral("cbxFontColor"));
    cbxFontColor->setToolTip(QStringLiteral("Select font color"));
    // The colour is stored as a QColor so that findData() in UpdateFormatButtons() compares like
    // with like.
    for (const TColorChoice &c : Colors)
        cbxFontColor->addItem(QString::fromLatin1(c.Name), QColor(c.Color));
    cbxFontColor->setCurrentIndex(0);
    for (const auto &[text, box] : {std::pair<const char *, QWidget *>{"Font:", cbxFont},
                                    {"Size:", edtFontSize},
                                    {"Color:", cbxFontColor}}) {
        ABar->addWidget(KalmoraCaptionFor(box, QString::fromLatin1(text)));
        ABar->addWidget(box);
        box->setEnabled(false);
    }
    // Merges a format in which ASet has filled one property, so a new size leaves the family,
    // colour and weight of the selection alone. The handlers below capture it by value, since it
    // is a local that is gone when they run.
    const auto apply = [this](const std::function<void(QTextCharFormat &)> &ASet) {
        // UpdateFormatButtons() sets these boxes and so fires their change signals. Without the
        // flag, moving into a selection of mixed fonts would flatten it to the one font shown.
        if (FEditorUpdating || !FormatTarget())
            return;
        QTextCharFormat format;
        ASet(format);
        FCurrentEditor->mergeCurrentCharFormat(format);
    };
    connect(cbxFont, &QFontComboBox::currentFontChanged, this, [apply](const QFont &AFont) {
        apply([&](QTextCharFormat &F) { F.setFontFamilies({AFont.family()}); });
    });
    connect(edtFontSize, &QSpinBox::valueChanged, this, [apply](int ASize) {
        apply([&](QTextCharFormat &F) { F.setFontPointSize(ASize); });
    });
    connect(cbxFontColor, &QComboBox::currentIndexChanged, this, [this, apply](int AIndex) {
        // The index is -1 when the text has a colour that is not in the table.
        if (AIndex >= 0)
            apply([&](QTextCharFormat &F) { F.setForeground(cbxFontColor->itemData(AIndex).value<QColor>()); });
    });
}

// The editor the bar acts on: none while changes are not tracked, none on a
// note the user may not edit.
bool TKalmoraProgressNoteModuleForm::FormatTarget() const
{
    return !IsUpdating() && FCurrentEditor && Editable();
}

// Takes exactly one bit; a combination such as 3 matches no branch and merges an empty format.
// FCurrentEditor must not be null, which the action's FormatTarget() test ensures.
void TKalmoraProgressNoteModuleForm::SetStyleBit(int ABit, bool AOn)
{
    QTextCharFormat format;
    if (ABit == 1)
        format.setFontWeight(AOn ? QFont::Bold : QFont::Normal);
    else if (ABit == 2)
        format.setFontItalic(AOn);
    else if (ABit == 4)
        format.setFontUnderline(AOn);
    else if (ABit == 8)
        format.setFontStrikeOut(AOn);
    FCurrentEditor->mergeCurrentCharFormat(format);
}

void TKalmoraProgressNoteModuleForm::SetAlignment(Qt::Alignment AAlignment)
{
    FCurrentEditor->setAlignment(AAlignment);
}

// Bullets on or off for the paragraphs of the selection.
void TKalmoraProgressNoteModuleForm::SetNumbering(bool AOn)
{
    QTextCursor cursor = FCurrentEditor->textCursor();
    if (AOn) {
        // Text already in a list keeps it; creating another would split the paragraph off from its
        // neighbours' list.
        if (!cursor.currentList())
            cursor.createList(QTextListFormat::ListDisc);
        return;
    }
    QTextDocument *document = FCurrentEditor->document();
    // The block holding the end of the selection is included. With no selection, start and end are
    // equal and the loop handles just the cursor's paragraph.
    const QTextBlock last = document->findBlock(cursor.selectionEnd());
    // Groups the removals, so one undo brings back the bullets of the whole selection.
    cursor.beginEditBlock();
    for (QTextBlock b = document->findBlock(cursor.selectionStart()); b.isValid(); b = b.next()) {
        if (QTextList *list = b.textList()) {
            list->remove(b);
            QTextCursor at(b);
            QTextBlockFormat format = at.blockFormat();
            // QTextList::remove() adds the list's indent to the paragraph's own, so a plain bullet
            // would stay at indent 1. Setting 0 returns it to the margin.
            format.setIndent(0);
            at.setBlockFormat(format);
        }
        if (b == last)
            break;
    }
    cursor.endEditBlock();
}

void TKalmoraProgressNoteModuleForm::UpdateFormatButtons()
{
    using namespace KalmoraProgressNoteModuleFormat;
    const TFlagScope updating(FEditorUpdating);
    // This asks for the permission, not whether this note is editable; FormatTarget() tests
    // Editable() again at each use.
    const bool enabled = FCurrentEditor && Granted(ModuleID, KALMORA_PERMISSION_EDIT);
    for (TCustomAction *a : {actBold, actItalic, actUnderline, actStrikeOut, actAlignLeft, actAlignCenter,
                             actAlignRight, actNumbering})
        a->SetEnabled(enabled);
    for (QWidget *w : std::initializer_list<QWidget *>{cbxFont, edtFontSize, cbxFontColor})
        w->setEnabled(enabled);
    if (!FCurrentEditor)
        return;
    const QTextCharFormat format = FCurrentEditor->currentCharFormat();
    const QFont font = format.font();
    actBold->setChecked(font.bold());
    actItalic->setChecked(font.italic());
    actUnderline->setChecked(font.underline());
    actStrikeOut->setChecked(font.strikeOut());
    cbxFont->setCurrentFont(font);
    // pointSize() is -1 for a font sized in pixels; the editor's own font size is shown then.
    edtFontSize->setValue(font.pointSize() > 0 ? font.pointSize() : FCurrentEditor->font().pointSize());
    // Text without a colour of its own has no brush and counts as black.
    const QColor color = format.foreground().style() == Qt::NoBrush ? QColor(Qt::black) : format.foreground().color();
    cbxFontColor->setCurrentIndex(cbxFontColor->findData(color));
    const Qt::Alignment alignment = FCurrentEditor->alignment() & Qt::AlignHorizontal_Mask;
    actAlignCenter->setChecked(alignment == Qt::AlignHCenter);
    actAlignRight->setChecked(alignment == Qt::AlignRight);
    // Left is the fallback: justified text, for instance, also shows as Left.
    actAlignLeft->setChecked(alignment != Qt::AlignHCenter && alignment != Qt::AlignRight);
    actNumbering->setChecked(FCurrentEditor->textCursor().currentList() != nullptr);
}
