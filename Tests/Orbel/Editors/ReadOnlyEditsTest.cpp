// Every edit kind of the library, bound to a source and made read-only: no
// way in (typing, Backspace, Delete, the paste and cut keys, the edit menu,
// the arrow keys and buttons, a drop, the wheel) changes what it shows or tells its source anything.
// The kinds come from the library's headers: a new edit brings its row.
#include "EditorFixtures.h"

#include "../../Support/SourceRoot.h"
#include "../../Support/UserTyping.h"
#include "Calendar/OrbelCalendars.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "ListControls/OrbelComboBox.h"

#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QWheelEvent>
#include <functional>
#include <vector>
#include <iostream>

namespace ReadOnlyEditsTestLocal {

// The concrete classes of the library's headers that derive from the edit
// base ("Custom" ones are bases).
QStringList EditClasses()
{
    // Maps each class to its direct public base; the walk below follows these links upwards.
    QMap<QString, QString> base;
    // Matches only a declaration with its first base on the same line and both names starting with
    // TK, with or without final. Forward declarations have no base and do not match.
    const QRegularExpression declaration(QStringLiteral(R"(class (TK\w+) (?:final )?: public (TK\w+))"));
    QDirIterator it(SourceRoot() + QStringLiteral("/Components/Orbel"), {QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = declaration.globalMatch(text); m.hasNext();) {
            const auto match = m.next();
            base.insert(match.captured(1), match.captured(2));
        }
    }
    QStringList edits;
    for (auto it = base.cbegin(); it != base.cend(); ++it) {
        QString c = it.key();
        // Remembers the classes already passed, so a circle of names in the map ends the walk
        // instead of looping for ever.
        QSet<QString> seen;
        // Climbs from the class one base at a time until it meets TKCustomEdit or a name the
        // headers give no base for. Indirect descendants are therefore found at any depth, and
        // classes of another family drop out.
        while (base.contains(c) && !seen.contains(c)) {
            seen.insert(c);
            c = base.value(c);
            if (c == QLatin1String("TKCustomEdit")) {
                // The test is on the class the walk started from; passing through a Custom base on
                // the way does not exclude it.
                if (!it.key().contains(QLatin1String("Custom")))
                    edits << it.key();
                break;
            }
        }
    }
    return edits;
}

// Text dragged from elsewhere and let go over the edit.
void DropText(TKCustomEdit *AEdit)
{
    // The events carry a pointer to this data and do not own it, so it has to live until the drop
    // has been handled.
    QMimeData data;
    data.setText(QStringLiteral("7"));
    QWidget *target = AEdit->EditWindow();
    const QPoint at = target->rect().center();
    // A drop is the end of a sequence, so enter and move go first, as in a real drag. All three
    // are sent straight to the inner window, and no mouse or drag loop is involved.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// One row for each edit kind; both tests make their edits from these rows.
struct TKind
{
    // Must be spelled exactly as in the header, because it is compared with the names EditClasses
    // finds.
    const char *Class;
    // Returns a new edit with the given widget as parent; the tests delete it themselves after
    // each way, before the parent would.
    std::function<TKCustomEdit *(QWidget *)> Make;
    // The value in the form SetAsValue takes, which need not be the text shown: the phone row
    // holds bare digits. The two calendar rows start empty.
    const char *Value;
};

// Every concrete edit kind, made as a screen makes it, with a value it holds.
std::vector<TKind> Kinds()
{
    // Static, so the combo box function can use it without a capture and after Kinds has returned.
    static const QStringList yesNo{QStringLiteral("Yes=Y"), QStringLiteral("No=N")};
    return {
        {"TKTextEdit", [](QWidget *P) { return new TKTextEdit(P); }, "Adams"},
        {"TKMemo", [](QWidget *P) { return new TKMemo(P); }, "Adams"},
        {"TKNumericEdit", [](QWidget *P) { return new TKNumericEdit(P); }, "12.50"},
        {"TKTimeEdit", [](QWidget *P) { return new TKTimeEdit(P); }, "550"},
        {"TKPhoneEdit", [](QWidget *P) { return new TKPhoneEdit(P); }, "5551234567"},
        {"TKPasswordEdit", [](QWidget *P) { return new TKPasswordEdit(P); }, "secret"},
        {"TKButtonEdit", [](QWidget *P) { return new TKButtonEdit(P); }, "Adams"},
        {"TKSpinEdit", [](QWidget *P) { return new TKSpinEdit(P); }, "5"},
        {"TKComboBox",
         [](QWidget *P) {
             // A combo box needs its items before the value; \"Y\" is the part behind the equals
             // sign of the first item.
             auto *c = new TKComboBox(P);
             c->SetItems(yesNo);
             return c;
         },
         "Y"},
        {"TKCalendarEdit", [](QWidget *P) { return new TKCalendarEdit(P); }, ""},
        {"TKWeekCalendarEdit", [](QWidget *P) { return new TKWeekCalendarEdit(P); }, ""},
    };
}

} // namespace ReadOnlyEditsTestLocal

using namespace ReadOnlyEditsTestLocal;

using ReadOnlyEditsTest = EditorTest;

// Runs 13 ways in on each of 11 kinds, 143 tries, with a new edit and a new source every time, so
// that what one way leaves behind cannot hide or cause the failure of another. Two counter-checks
// on edits that may change follow, then the comparison with the headers.
TEST_F(ReadOnlyEditsTest, EveryEditKindOnAReadOnlySourceRefusesEveryWayIn)
{
    const std::vector<TKind> kinds = Kinds();
    const struct
    {
        const char *Way;
        std::function<void(TKCustomEdit *)> Try;
    } ways[] = {
        {"typing", [](TKCustomEdit *E) { QTest::keyClicks(E->EditWindow(), QStringLiteral("7")); }},
        {"Backspace", [](TKCustomEdit *E) { QTest::keyClick(E->EditWindow(), Qt::Key_Backspace); }},
        {"Delete", [](TKCustomEdit *E) { QTest::keyClick(E->EditWindow(), Qt::Key_Delete); }},
        {"Ctrl+V",
         [](TKCustomEdit *E) {
             // V is the 22nd letter, so Ctrl+V carries the character 0x16; an edit that looks at
             // the text of a key and not at its code meets the same input as from a keyboard.
             QTest::sendKeyEvent(QTest::Press, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
             QTest::sendKeyEvent(QTest::Release, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
         }},
        {"Ctrl+X",
         [](TKCustomEdit *E) {
             // X is the 24th letter, hence 0x18.
             QTest::sendKeyEvent(QTest::Press, E->EditWindow(), Qt::Key_X, QString(QChar(0x18)), Qt::ControlModifier);
             QTest::sendKeyEvent(QTest::Release, E->EditWindow(), Qt::Key_X, QString(QChar(0x18)), Qt::ControlModifier);
         }},
        {"menu paste", [](TKCustomEdit *E) { EXPECT_FALSE(ChooseFromEditMenu(E->EditWindow(), QStringLiteral("edit-paste"))); }},
        {"menu cut", [](TKCustomEdit *E) { EXPECT_FALSE(ChooseFromEditMenu(E->EditWindow(), QStringLiteral("edit-cut"))); }},
        {"menu delete",
         [](TKCustomEdit *E) { EXPECT_FALSE(ChooseFromEditMenu(E->EditWindow(), QStringLiteral("edit-delete"))); }},
        {"Up", [](TKCustomEdit *E) { QTest::keyClick(E->EditWindow(), Qt::Key_Up); }},
        {"Down", [](TKCustomEdit *E) { QTest::keyClick(E->EditWindow(), Qt::Key_Down); }},
        {"mouse on the arrows",
         [](TKCustomEdit *E) {
             // Kinds without arrow buttons give an empty list, and the way then does nothing to
             // them. Hidden arrows are passed over, as a user could not click them.
             for (TKArrowButton *b : E->findChildren<TKArrowButton *>())
                 if (b->isVisible())
                     QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
             // At least the spin edit's two.
             if (qobject_cast<TKSpinEdit *>(E))
                 EXPECT_EQ(E->findChildren<TKArrowButton *>().size(), 2);
         }},
        {"drop", DropText},
        {"wheel",
         [](TKCustomEdit *E) {
             const QPointF at = QPointF(E->EditWindow()->rect().center());
             // An angle of 120 is one notch of an ordinary wheel, turned away from the user, the
             // direction that steps a value up.
             QWheelEvent wheel(at, E->EditWindow()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                               Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(E->EditWindow(), &wheel);
         }},
    };
    QStringList covered;
    int tries = 0;
    // Somewhere for the focus to go: leaving the tested edit runs its exit handling, which could
    // also change or report a value.
    auto *other = Add<TKTextEdit>(60);
    Show();
    for (const TKind &k : kinds) {
        SCOPED_TRACE(k.Class);
        covered << QString::fromLatin1(k.Class);
        for (const auto &way : ways) {
            SCOPED_TRACE(way.Way);
            TKCustomEdit *edit = k.Make(FForm.get());
            edit->setGeometry(10, 10, 200, 24);
            edit->show();
            // The value goes in before the source is bound and before the edit turns read-only, so
            // the source can hold nothing from this preparation.
            edit->SetAsValue(QString::fromLatin1(k.Value));
            TKDataSource source;
            edit->SetDataSource(&source);
            edit->SetFieldName(QStringLiteral("F"));
            edit->SetReadOnly(true);
            // Both are read back instead of taken from the row, because an edit may format its
            // value: the numbers compared are the ones it really shows and returns.
            const QString value = edit->AsValue(), shown = edit->Text();
            Focus(edit->EditWindow());
            // Called by name because EditWindow gives a plain QWidget and the inner window may be
            // a one-line or a many-line editor. With all text selected, a single Backspace, cut or
            // paste that got through would replace everything and be noticed.
            QMetaObject::invokeMethod(edit->EditWindow(), "selectAll");
            // Filled again for each try, so that a cut that got through earlier cannot change what
            // is pasted. An empty clipboard would make the paste ways pass without proving
            // anything.
            QApplication::clipboard()->setText(QStringLiteral("7"));
            way.Try(edit);
            QApplication::processEvents();
            // The checks come after the focus has left, so they cover the exit handling as well as
            // the way itself.
            Focus(other->EditWindow());
            EXPECT_EQ(edit->AsValue(), value);
            EXPECT_EQ(edit->Text(), shown);
            // A pending value would appear here as a line with the field name, so blank text means
            // that nothing was reported.
            EXPECT_TRUE(source.NewValueText().trimmed().isEmpty()) << source.NewValueText().toStdString();
            ++tries;
            // Deleted while the source it is bound to still exists, and before the next edit takes
            // the same place on the dialog.
            delete edit;
        }
    }
    // The arrows do step an edit that may change, so their refusal above is
    // the read-only one.
    {
        auto *spin = new TKSpinEdit(FForm.get());
        spin->setGeometry(10, 10, 200, 24);
        spin->show();
        // An empty spin edit ignores its arrows, so it needs a value to step from: 5 becomes 6.
        spin->SetAsValue(QStringLiteral("5"));
        QTest::mouseClick(spin->UpButton(), Qt::LeftButton, Qt::NoModifier, spin->UpButton()->rect().center());
        EXPECT_EQ(spin->AsValue(), QStringLiteral("6"));
        delete spin;
    }
    // A drop does change an edit that may change.
    {
        auto *text = new TKTextEdit(FForm.get());
        text->setGeometry(10, 10, 200, 24);
        text->show();
        text->SetAsValue(QStringLiteral("Adams"));
        DropText(text);
        // Only the difference is checked, since where the dropped 7 lands in the text depends on
        // the position under the mouse.
        EXPECT_NE(text->AsValue(), QStringLiteral("Adams"));
        delete text;
    }
    // Compares the rows with the classes found in the headers, so an edit class added there fails
    // here until Kinds has a row for it.
    for (const QString &c : EditClasses())
        EXPECT_TRUE(covered.contains(c)) << c.toStdString() << ": an edit kind without its row";
    std::cout << "read-only edits: " << covered.size() << " kinds, " << tries << " ways in refused\n";
}

// Every edit kind that may change, bound to a source: whatever way a value
// comes in (typed, pasted by key or menu, cut, deleted, dropped, stepped by
// the arrow keys), once the user leaves the edit what it shows is what it
// stores: a fresh edit of its kind given the stored value shows the same.
TEST_F(ReadOnlyEditsTest, EveryEditKindShowsWhatItStoresAfterEveryWayIn)
{
    // Each way names the text the clipboard holds when it runs. The paste ways use 12.345, one
    // place more than a number of two decimals can keep, so that shown and stored values could
    // part.
    const struct
    {
        const char *Way, *Clipboard;
        std::function<void(TKCustomEdit *)> Try;
    } ways[] = {
        {"typing", "", [](TKCustomEdit *E) { QTest::keyClicks(E->EditWindow(), QStringLiteral("7")); }},
        {"Ctrl+V of more places than it keeps", "12.345",
         [](TKCustomEdit *E) {
             QTest::sendKeyEvent(QTest::Press, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
             QTest::sendKeyEvent(QTest::Release, E->EditWindow(), Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
         }},
        {"menu paste", "12.345", [](TKCustomEdit *E) { ChooseFromEditMenu(E->EditWindow(), QStringLiteral("edit-paste")); }},
        {"menu cut", "", [](TKCustomEdit *E) { ChooseFromEditMenu(E->EditWindow(), QStringLiteral("edit-cut")); }},
        {"menu delete", "", [](TKCustomEdit *E) { ChooseFromEditMenu(E->EditWindow(), QStringLiteral("edit-delete")); }},
        {"Ctrl+X", "",
         [](TKCustomEdit *E) {
             QTest::sendKeyEvent(QTest::Press, E->EditWindow(), Qt::Key_X, QString(QChar(0x18)), Qt::ControlModifier);
             QTest::sendKeyEvent(QTest::Release, E->EditWindow(), Qt::Key_X, QString(QChar(0x18)), Qt::ControlModifier);
         }},
        {"Delete", "", [](TKCustomEdit *E) { QTest::keyClick(E->EditWindow(), Qt::Key_Delete); }},
        {"Backspace", "", [](TKCustomEdit *E) { QTest::keyClick(E->EditWindow(), Qt::Key_Backspace); }},
        {"drop", "", DropText},
        {"Up", "", [](TKCustomEdit *E) { QTest::keyClick(E->EditWindow(), Qt::Key_Up); }},
    };
    auto *other = Add<TKTextEdit>(60);
    Show();
    int tries = 0;
    QStringList marked;
    for (const TKind &k : Kinds()) {
        SCOPED_TRACE(k.Class);
        for (const auto &way : ways) {
            SCOPED_TRACE(way.Way);
            TKCustomEdit *edit = k.Make(FForm.get());
            edit->setGeometry(10, 10, 200, 24);
            edit->show();
            edit->SetAsValue(QString::fromLatin1(k.Value));
            // Declared after the edit but outliving it, because the edit is deleted by hand before
            // the end of each round.
            TKDataSource source;
            edit->SetDataSource(&source);
            edit->SetFieldName(QStringLiteral("F"));
            Focus(edit->EditWindow());
            QMetaObject::invokeMethod(edit->EditWindow(), "selectAll");
            // Written even when the text is empty, so that what an earlier cut or paste left
            // behind plays no part in this way.
            QApplication::clipboard()->setText(QString::fromLatin1(way.Clipboard));
            way.Try(edit);
            QApplication::processEvents();
            // Leaving the edit is what settles its text, for example 3 becoming 3.00, so the
            // comparison has to wait for it.
            Focus(other->EditWindow());
            QApplication::processEvents();
            // Counted before the date branch, so the total of 110, ten ways on eleven kinds,
            // includes the marked ones.
            ++tries;
            // A date edit keeps text that is no date as typed and marks it,
            // storing nothing: the mark says the value is not taken.
            if (auto *date = qobject_cast<TKCalendarEdit *>(edit); date && !date->IsTextValid()) {
                EXPECT_TRUE(edit->AsValue().isEmpty());
                EXPECT_FALSE(date->ValidationMessage().isEmpty()) << "text that is no date is marked";
                marked << QStringLiteral("%1 %2").arg(QLatin1String(k.Class), QLatin1String(way.Way));
                delete edit;
                // The comparison below cannot hold for such an edit: it still shows the typed
                // text, while a fresh one given its empty value would show nothing.
                continue;
            }
            // Never bound to a source, so its text comes from the stored value alone. Owning it
            // here removes it from the dialog at the end of the round.
            std::unique_ptr<TKCustomEdit> fresh(k.Make(FForm.get()));
            fresh->SetAsValue(edit->AsValue());
            // A text edit showing 7 while still storing Adams would fail here, because the fresh
            // one shows Adams.
            EXPECT_EQ(edit->Text().toStdString(), fresh->Text().toStdString())
                << "stores \"" << edit->AsValue().toStdString() << "\"";
            delete edit;
        }
    }
    std::cout << "edits showing what they store: " << Kinds().size() << " kinds, " << tries << " ways in; "
              << marked.size() << " of them left text that is no date, marked and not stored: "
              << marked.join(QStringLiteral(", ")).toStdString() << "\n";
}
