// A value typed or picked in a grid cell's in-place editor, then the focus
// taken past the grid by a click on another field: the value is stored, and a
// row just added keeps it when the grid's edits are applied afterwards.
#include "DBGridFixtures.h"

#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FieldFormat.h"
#include "ListControls/OrbelComboBox.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>

namespace DBGridEditorFocusTestLocal {

// A form with the grid over the table and an ordinary field below it.
struct TEditorForm : TGridTable
{
    QWidget Form;
    QLineEdit *Other = nullptr;

    TEditorForm() : TGridTable(2)
    {
        auto *layout = new QVBoxLayout(&Form);
        Grid->setParent(&Form);
        layout->addWidget(Grid.get());
        Other = new QLineEdit(&Form);
        layout->addWidget(Other);
        Form.resize(640, 420);
    }
    ~TEditorForm() { Grid->setParent(nullptr); }

    template <class T>
    T *Bind(const QString &AField)
    {
        auto *c = Grid->Columns()->Add<T>();
        c->SetFieldName(AField);
        c->SetOptions(c->Options() + kcoCanEdit);
        c->SetWidth(200);
        Attach();
        Form.show();
        QApplication::setActiveWindow(&Form);
        Grid->setFocus();
        QApplication::processEvents();
        return c;
    }
};

using TPick = std::function<void(TKCustomEdit *)>;

// Counts the focus arriving at the widgets it watches.
class TFocusCounter : public QObject
{
public:
    explicit TFocusCounter(int &ACount) : FCount(ACount) {}

protected:
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::FocusIn)
            ++FCount;
        return false;
    }

private:
    int &FCount;
};

void TypeInto(const QString &AText)
{
    QTest::keyClicks(QApplication::focusWidget(), AText);
}

// Opens the combo's list and clicks the item at AIndex.
void PickByMouse(TKCustomEdit *AEditor, int AIndex)
{
    auto *combo = qobject_cast<TKComboBox *>(AEditor);
    ASSERT_TRUE(combo);
    combo->DropDown();
    TKComboBoxDropDownList *list = combo->DropDownList();
    ASSERT_TRUE(list);
    QTest::mouseClick(list, Qt::LeftButton, {}, list->ItemRect(AIndex).center());
    // The list never takes the activation on a desktop; the offscreen
    // platform hands it over on the click, so it goes back to the form.
    QApplication::processEvents();
    QApplication::setActiveWindow(AEditor->window());
    QApplication::processEvents();
}

} // namespace DBGridEditorFocusTestLocal

using namespace DBGridEditorFocusTestLocal;

TEST(DBGridEditorFocus, AValueTypedOrPickedThenAClickOnAnotherFieldIsStored)
{
    const QStringList parties = {QStringLiteral("Client=1"), QStringLiteral("Blue Shield=2"), QStringLiteral("Acme=3")};
    const struct
    {
        const char *Kind;
        const char *Field;
        std::function<TKCustomColumn *(TEditorForm &)> Column;
        TPick Enter;
        QString Stored;
    } cases[] = {
        {"text", "NAME", [](TEditorForm &F) { return F.Bind<TKDBTextColumn>(QStringLiteral("NAME")); },
         [](TKCustomEdit *) { TypeInto(QStringLiteral("Jones")); }, QStringLiteral("Jones")},
        {"number", "AGE", [](TEditorForm &F) { return F.Bind<TKDBNumberColumn>(QStringLiteral("AGE")); },
         [](TKCustomEdit *) { TypeInto(QStringLiteral("58")); }, QStringLiteral("58")},
        {"date", "SEEN", [](TEditorForm &F) { return F.Bind<TKDBDateColumn>(QStringLiteral("SEEN")); },
         [](TKCustomEdit *E) { E->SetAsValue(FieldFormat::DisplayDate(QDate(2026, 3, 4))); },
         FieldFormat::DisplayDate(QDate(2026, 3, 4))},
        {"drop-down", "NAME",
         [&](TEditorForm &F) {
             auto *c = F.Bind<TKDBComboBoxColumn>(QStringLiteral("NAME"));
             c->Style = TKDBComboStyle::kbsDropdownList;
             c->Items = parties;
             return c;
         },
         [](TKCustomEdit *E) { PickByMouse(E, 1); }, QStringLiteral("2")},
        {"lookup", "NAME",
         [&](TEditorForm &F) {
             auto *c = F.Bind<TKDBComboBoxColumn>(QStringLiteral("NAME"));
             c->Style = TKDBComboStyle::kbsDropdown;
             c->Items = parties;
             return c;
         },
         [](TKCustomEdit *) { TypeInto(QStringLiteral("Acme")); }, QStringLiteral("3")},
        {"button lookup", "NAME", [](TEditorForm &F) { return F.Bind<TKDBButtonColumn>(QStringLiteral("NAME")); },
         [](TKCustomEdit *E) { E->SetAsValue(QStringLiteral("Found")); }, QStringLiteral("Found")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        TEditorForm form;
        TKCustomColumn *column = c.Column(form);
        // A new row, as a screen's "New" adds one and opens its editor.
        form.Grid->AddRow(1, nullptr, false);
        const int row = form.Grid->RowCount() - 1;
        ASSERT_EQ(row, 2);
        form.Grid->EditCell(column->Index(), row, true);
        TKCustomEdit *editor = form.Grid->InplaceEdit();
        ASSERT_TRUE(editor);
        ASSERT_TRUE(editor->isAncestorOf(QApplication::focusWidget()));
        c.Enter(editor);

        QTest::mouseClick(form.Other, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(form.Other->hasFocus());
        EXPECT_FALSE(form.Grid->GridState().Contains(kgtEditing));
        EXPECT_EQ(form.Grid->FieldByName(QString::fromLatin1(c.Field), row), c.Stored);
        // Applying the grid's edits (leaving the page) keeps the new row.
        form.Grid->ApplyChanges();
        EXPECT_EQ(form.Grid->RowCount(), 3);
        EXPECT_EQ(form.Grid->FieldByName(QString::fromLatin1(c.Field), row), c.Stored);
    }
}

// A value the grid's check refuses is not stored, and the cell keeps what it had.
TEST(DBGridEditorFocus, ARefusedValueLeavesTheCellAsItWas)
{
    TEditorForm form;
    TKCustomColumn *column = form.Bind<TKDBTextColumn>(QStringLiteral("NAME"));
    int asked = 0;
    form.Grid->OnEditAccept = [&](QObject *, int, int, QString &, bool &AAccept) {
        ++asked;
        AAccept = false;
    };
    form.Grid->EditCell(column->Index(), 0, true);
    ASSERT_TRUE(form.Grid->InplaceEdit());
    TypeInto(QStringLiteral("Refused"));
    QTest::mouseClick(form.Other, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(form.Grid->GridState().Contains(kgtEditing));
    EXPECT_EQ(form.Grid->FieldByName(QStringLiteral("NAME"), 0), QStringLiteral("Name 0"));
}


// A cell being edited while the grid's rows are read anew (a reload, a reopen
// in place): the editor goes with the rows it was opened on, so leaving the
// cell writes nothing into whatever record now has that row number.
TEST(DBGridEditorFocus, RowsReadAnewEndTheEditWithoutWritingIntoTheRowNowThere)
{
    const struct
    {
        const char *How;
        std::function<void(TMemTable &)> ReadAnew;
    } cases[] = {
        {"emptied and filled again",
         [](TMemTable &T) {
             T.EmptyTable();
             for (const int I : {2, 1, 0}) {
                 T.Append();
                 T.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Name %1").arg(I));
                 T.Post();
             }
         }},
        {"loaded from another table",
         [](TMemTable &T) {
             TGridTable other(3);
             other.Table->First();
             other.Table->Edit();
             other.Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Name 2"));
             other.Table->Post();
             other.Table->Last();
             other.Table->Edit();
             other.Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Name 0"));
             other.Table->Post();
             // Read again in one step, as a screen reloads: the same count of rows.
             T.DisableControls();
             T.EmptyTable();
             T.LoadFromDataSet(other.Table.get(), false);
             T.EnableControls();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.How);
        TEditorForm form;
        form.Table->Append();
        form.Table->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Name 2"));
        form.Table->Post();
        TKCustomColumn *column = form.Bind<TKDBTextColumn>(QStringLiteral("NAME"));
        form.Grid->EditCell(column->Index(), 0, true);
        ASSERT_TRUE(form.Grid->InplaceEdit());
        TypeInto(QStringLiteral("Name 0X"));
        c.ReadAnew(*form.Table);
        QApplication::processEvents();
        EXPECT_FALSE(form.Grid->GridState().Contains(kgtEditing));
        QTest::mouseClick(form.Other, Qt::LeftButton);
        form.Grid->ApplyChanges();
        EXPECT_EQ(form.Names(), QStringLiteral("Name 2,Name 1,Name 0"));
    }
}

// A row added by the grid and left with Escape before anything was typed in
// it goes again: nothing was entered, so nothing is kept.
TEST(DBGridEditorFocus, EscapeOnAnUntouchedAddedRowTakesTheRowAway)
{
    TEditorForm form;
    TKCustomColumn *column = form.Bind<TKDBTextColumn>(QStringLiteral("NAME"));
    ASSERT_TRUE(form.Grid->AddRow(1, nullptr, false));
    ASSERT_EQ(form.Grid->RowCount(), 3);
    form.Grid->EditCell(column->Index(), 2, true);
    ASSERT_TRUE(form.Grid->InplaceEdit());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(form.Grid->GridState().Contains(kgtEditing));
    EXPECT_EQ(form.Grid->RowCount(), 2);
    EXPECT_EQ(form.Table->RecordCount(), 2);
    EXPECT_EQ(form.Names(), QStringLiteral("Name 0,Name 1"));

    // A row with something typed stays: Escape only drops what the cell held.
    ASSERT_TRUE(form.Grid->AddRow(1, nullptr, false));
    form.Grid->EditCell(column->Index(), 2, true);
    TypeInto(QStringLiteral("Kept"));
    QTest::mouseClick(form.Other, Qt::LeftButton);
    form.Grid->EditCell(column->Index(), 2, true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(form.Names(), QStringLiteral("Name 0,Name 1,Kept"));
}

// A money column whose editor shows fewer decimals than the cell holds: a
// visit of the cell (opened, left untouched) keeps the stored value, and the
// editor takes the cents its mask shows.
TEST(DBGridEditorFocus, AVisitedMoneyCellKeepsItsCents)
{
    for (int precision : {0, 2}) {
        SCOPED_TRACE(precision);
        TEditorForm form;
        form.Table->First();
        form.Table->Edit();
        form.Table->FieldByName(QStringLiteral("FEE"))->SetAsFloat(97.3519);
        form.Table->Post();
        auto *column = form.Bind<TKDBNumberColumn>(QStringLiteral("FEE"));
        column->FormatMask = QStringLiteral("$#,0.00");
        column->Precision = precision;
        form.Grid->EditCell(column->Index(), 0, true);
        ASSERT_TRUE(form.Grid->InplaceEdit());
        EXPECT_EQ(dynamic_cast<TKNumericEdit *>(form.Grid->InplaceEdit())->Precision(), 2);
        QTest::mouseClick(form.Other, Qt::LeftButton);
        form.Grid->ApplyChanges();
        EXPECT_EQ(form.Table->FieldByName(QStringLiteral("FEE"))->AsFloat(), 97.3519);
    }
}

// Return after a number typed with its decimals closes the editor and stores
// the number at once, without the focus going anywhere else: typed over the
// cell's selected text, or typed on the cell, which opens the editor.
TEST(DBGridEditorFocus, ReturnAfterADecimalNumberStoresItAndClosesTheEditor)
{
    const struct
    {
        const char *Kind;
        std::function<void(TEditorForm &, TKCustomColumn *)> Type;
    } cases[] = {
        {"over the selected text",
         [](TEditorForm &F, TKCustomColumn *C) {
             F.Grid->EditCell(C->Index(), 0, true);
             ASSERT_TRUE(F.Grid->InplaceEdit());
             F.Grid->InplaceEdit()->SelectAll();
             TypeInto(QStringLiteral("1234.56"));
         }},
        {"on the cell",
         [](TEditorForm &F, TKCustomColumn *C) {
             F.Grid->SetCurrentColumn(C->Index());
             QTest::keyClick(F.Grid.get(), Qt::Key_1);
             ASSERT_TRUE(F.Grid->InplaceEdit());
             TypeInto(QStringLiteral("234.56"));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Kind);
        TEditorForm form;
        auto *column = form.Bind<TKDBNumberColumn>(QStringLiteral("FEE"));
        column->Precision = 2;
        ASSERT_NO_FATAL_FAILURE(c.Type(form, column));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_FALSE(form.Grid->GridState().Contains(kgtEditing));
        EXPECT_EQ(form.Grid->FieldByName(QStringLiteral("FEE"), 0), QStringLiteral("1234.56"));
        form.Grid->ApplyChanges();
        form.Table->First();
        EXPECT_DOUBLE_EQ(form.Table->FieldByName(QStringLiteral("FEE"))->AsFloat(), 1234.56);
    }
}

// Closing a cell's editor by key hands the focus straight back to a grid that
// takes its Tabs: no other field of the window (here one above the grid and
// one below it) takes the focus on the way.
TEST(DBGridEditorFocus, ClosingTheEditorByKeyHandsTheFocusStraightBackToTheGrid)
{
    for (const int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Tab, Qt::Key_Up, Qt::Key_Down}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        TEditorForm form;
        auto *above = new QLineEdit(&form.Form);
        static_cast<QVBoxLayout *>(form.Form.layout())->insertWidget(0, above);
        form.Grid->WantTabs = true;
        auto *column = form.Bind<TKDBTextColumn>(QStringLiteral("NAME"));
        int elsewhere = 0;
        TFocusCounter counter(elsewhere);
        for (QLineEdit *e : {above, form.Other})
            e->installEventFilter(&counter);
        // The first of two rows: no key here leaves the grid's last cell.
        form.Grid->SetCurrentRow(0);
        form.Grid->EditCell(column->Index(), 0, true);
        ASSERT_TRUE(form.Grid->InplaceEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QApplication::processEvents();
        EXPECT_EQ(elsewhere, 0);
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == form.Grid.get() || form.Grid->isAncestorOf(focus));
    }
}
