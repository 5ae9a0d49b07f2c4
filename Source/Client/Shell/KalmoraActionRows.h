// A screen's action table as data: each screen lists its toolbar and pop-up
// actions as rows and one loop makes them, so the screens differ only in
// their rows.
#pragma once

#include <QKeySequence>
#include <functional>
#include <initializer_list>

class TCustomAction;
class TCustomActionList;

// One row of an action table: where the action goes (null: nowhere), its
// name, caption (a name or caption "-" makes a separator), hint (null: as the
// table says), image (-1: none), when it is enabled (null: no rule) and what
// it does.
struct TKalmoraActionRow
{
    TCustomAction **Target;
    const char *Name, *Caption, *Hint;
    int Image;
    std::function<bool()> Enabled;
    std::function<void()> Run;
    QKeySequence Key = {};
    bool Visible = true;
};

// Whether a row without a hint has none or its caption as hint.
enum class TKalmoraActionHint { None, Caption };

// Adds the rows' actions to the list in order.
void AddActionRows(TCustomActionList *AList, std::initializer_list<TKalmoraActionRow> ARows,
                   TKalmoraActionHint AHint = TKalmoraActionHint::None);

class QEvent;

// The keys of a screen's list: Enter (or Return) runs AEnter, Delete runs
// ADelete. True when the event was one of those keys with a step (then
// handled); a key without a step goes on to the screen.
bool ListKeyStep(QEvent *AEvent, const std::function<void()> &AEnter, const std::function<void()> &ADelete = {});
// The same with actions executed (null: no step).
bool ListKeyAction(QEvent *AEvent, TCustomAction *AEnter, TCustomAction *ADelete = nullptr);

class QObject;
class QString;
class QToolBar;

// A toolbar button of its own (not in an action list): caption and hint
// ACaption, run when triggered.
TCustomAction *AddToolBarAction(QObject *AOwner, QToolBar *ABar, const QString &ACaption);
// The same, named AName.
TCustomAction *AddToolBarAction(QObject *AOwner, QToolBar *ABar, const QString &AName, const QString &ACaption);

class QWidget;

// A toolbar of the list's actions in the list's order, a "-" caption
// making a separator.
QToolBar *ActionListToolBar(QWidget *AParent, TCustomActionList *AActions, const QString &AName);
