// Rules every grid of every registered screen and dialog keeps, derived from
// the registry rather than from a list of screens: a new screen is checked
// the day it registers.
#include "ClientEndToEnd.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelVirtualColumn.h"
#include "LayoutDialogs.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraListModule.h"
#include "DB.h"
#include "../../Support/GridClicks.h"

#include <QPointer>
#include <algorithm>
#include <QRegularExpression>
#include <QSet>
#include <memory>
#include <gtest/gtest.h>
#include <iostream>

namespace ScreenGridsEndToEndTestLocal {

// Every registered screen's form and every dialog, built as the layout check
// builds them, handed to AVisit with a name, then freed.
void ForEachForm(const std::function<void(QWidget *, const QString &)> &AVisit)
{
    for (TKCustomModuleClass c : RegisteredModuleClasses())
        if (TKCustomModuleFormClass fc = c->FormClass()) {
            QPointer<QWidget> form(fc->Create(nullptr, nullptr));
            AVisit(form, fc->ClassName());
            delete form.data();
        }
    for (const TLayoutDialogEntry &d : LayoutDialogs()) {
        QPointer<QWidget> form(d.Create());
        AVisit(form, QString::fromLatin1(d.Name));
        delete form.data();
    }
}

// A grid whose rows are flagged by a column of flags (its first column, an
// uncaptioned flag or selection column) and selected several at a time.
bool FlagsSelectedRows(const TKCustomGridControl *AGrid)
{
    const TKGridOptions o = AGrid->Options();
    if (!o.Contains(kgoMultiSelect) || !o.Contains(kgoSelectRow) || AGrid->Columns()->Count() < 2)
        return false;
    const TKCustomColumn *first = AGrid->Columns()->GetItem(0);
    if (!first || !first->Header()->Caption().trimmed().isEmpty())
        return false;
    // A picture column of its own name is something else (a row's kind).
    const QString name = first->objectName();
    if (name.isEmpty())
        return dynamic_cast<const TKImageColumn *>(first) || dynamic_cast<const TKDBImageColumn *>(first);
    return name.contains(QLatin1String("flag"), Qt::CaseInsensitive)
           || name.contains(QLatin1String("select"), Qt::CaseInsensitive);
}

// Whether the grid's selection is the screen's flags: the screen hears of
// every selection change, and a grid that keeps no selection of its own (the
// data-aware one) asks the screen for it too.
bool SelectionIsTheFlags(const TKCustomGridControl *AGrid)
{
    return AGrid->OnSetSelected && (AGrid->OnGetSelected || qobject_cast<const TKGrid *>(AGrid));
}

// The IDs a list screen shows, row by row (empty without an ID field).
QStringList ShownIDs(TKalmoraListModuleForm *AList)
{
    QStringList ids;
    TDataSet *ds = AList->dsGrid ? AList->dsGrid->DataSet() : nullptr;
    if (!ds || !ds->FindField(QStringLiteral("ID")))
        return ids;
    for (int r = 0; r < AList->grdList->RowCount(); ++r)
        ids << AList->grdList->FieldByName(QStringLiteral("ID"), r);
    return ids;
}

QStringList Sorted(QStringList AList)
{
    AList.sort();
    return AList;
}

class ScreenGridsEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

} // namespace ScreenGridsEndToEndTestLocal

using namespace ScreenGridsEndToEndTestLocal;

// The rows a user selects with Ctrl or Shift are the rows the screen's
// actions act on: a grid with a flag column answers and records its
// selection in the screen's flags, instead of keeping a second, private
// selection that "Delete selected ..." never sees.
TEST_F(ScreenGridsEndToEnd, EveryMultiSelectGridSelectsTheRowsItsActionsActOn)
{
    int grids = 0, forms = 0;
    QStringList unbound;
    ForEachForm([&](QWidget *AForm, const QString &AName) {
        if (!AForm)
            return;
        bool counted = false;
        for (TKCustomGridControl *g : AForm->findChildren<TKCustomGridControl *>()) {
            if (!FlagsSelectedRows(g))
                continue;
            ++grids;
            if (!counted) {
                ++forms;
                counted = true;
            }
            if (!SelectionIsTheFlags(g))
                unbound << AName + QLatin1Char('.') + g->objectName();
        }
    });
    std::cout << "multi-select grids with flags: " << grids << " on " << forms << " screens and dialogs\n";
    EXPECT_GT(grids, 10);
    EXPECT_TRUE(unbound.isEmpty()) << "selection kept apart from the flags: " << unbound.join(QStringLiteral(", ")).toStdString();
}

// Every list screen of the registry, opened on the demo: a reload and a click
// on each header show each row once and the same rows, and a row's ID is that
// of the record the screen's actions take for it (the data set's current one
// once the row is current).
TEST_F(ScreenGridsEndToEnd, EveryListScreenShowsEachRowOnceThroughReloadsAndHeaderClicks)
{
    int lists = 0, withRows = 0;
    QStringList faults;
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKCustomModuleFormClass fc = c->FormClass();
        if (!fc)
            continue;
        {
            std::unique_ptr<QWidget> probe(fc->Create(nullptr, nullptr));
            if (!qobject_cast<TKalmoraListModuleForm *>(probe.get()))
                continue;
        }
        const QString name = c->ModuleName();
        Manager->ShowModule(name, {}, {});
        TKCustomModule *module = Manager->ActiveModule();
        auto *list = module ? qobject_cast<TKalmoraListModuleForm *>(module->Form()) : nullptr;
        if (!list) {
            faults << name + QStringLiteral(": does not open");
            continue;
        }
        ++lists;
        // "Delete selected ..." stands last, behind the screen's own actions
        // (the waiting list keeps it between the finder's and the client's).
        if (list->actDeleteRecords->Visible()
            && list->metaObject()->className() != QByteArrayLiteral("TKalmoraWaitingListModuleForm")) {
            const QList<TCustomAction *> &actions = list->actPublics->List();
            const auto last = std::find_if(actions.rbegin(), actions.rend(), [](TCustomAction *A) {
                return A->Visible() && A->Caption() != QLatin1String("-");
            });
            if (last == actions.rend() || *last != list->actDeleteRecords)
                faults << name + QStringLiteral(": Delete is not the toolbar's last action");
        }
        list->resize(1200, 700);
        list->show();
        QCoreApplication::processEvents();
        const QStringList first = ShownIDs(list);
        if (first.isEmpty())
            continue;
        ++withRows;
        const auto check = [&](const QString &AStep) {
            const QStringList now = ShownIDs(list);
            if (Sorted(now) != Sorted(first) || QSet<QString>(now.begin(), now.end()).size() != now.size())
                faults << QStringLiteral("%1 after %2: %3 instead of %4").arg(name, AStep, now.join(u','), first.join(u','));
            TDataSet *ds = list->dsGrid->DataSet();
            const int last = list->grdList->RowCount() - 1;
            // The row as a user picks it: a click on it (past the flag column).
            ClickGridCell(list->grdList, std::min(2, list->grdList->Columns()->Count() - 1), last);
            // The grid shows a number as the user reads it (with group separators).
            QString shown = list->grdList->FieldByName(QStringLiteral("ID"), last);
            shown.remove(QRegularExpression(QStringLiteral("[^0-9-]")));
            if (ds && ds->FieldByName(QStringLiteral("ID"))->AsString() != shown)
                faults << QStringLiteral("%1 after %2: the last row (%3) is not the current record (%4)")
                              .arg(name, AStep, shown, ds->FieldByName(QStringLiteral("ID"))->AsString());
        };
        if (QSet<QString>(first.begin(), first.end()).size() != first.size())
            faults << QStringLiteral("%1: a row shows twice: %2").arg(name, first.join(u','));
        // A reload ends its grid update once the events run, as on screen.
        module->Update();
        QCoreApplication::processEvents();
        check(QStringLiteral("a reload"));
        for (int col = 0; col < list->grdList->Columns()->Count(); ++col)
            if (list->grdList->Columns()->GetItem(col)->Visible()) {
                ClickGridHeader(list->grdList, col);
                check(QStringLiteral("a click on header %1").arg(col));
            }
        module->Update();
        QCoreApplication::processEvents();
        check(QStringLiteral("a reload after the clicks"));
    }
    std::cout << "list screens: " << lists << " opened, " << withRows << " with demo rows\n";
    EXPECT_GT(withRows, 5);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
