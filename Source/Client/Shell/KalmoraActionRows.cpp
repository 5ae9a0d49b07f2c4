/*
 * Turns tables of rows into actions and puts actions on toolbars. AddActionRows copies what each
 * row says and what it runs into an action of the list, from which ActionListToolBar can then
 * build a bar. The key helpers run a list's Enter and Delete steps, the action version wrapping
 * its actions as functions for the other.
 */
#include "Shell/KalmoraActionRows.h"

#include "Shell/KalmoraEmbeddedModule.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLatin1String>
#include <QString>
#include <QToolBar>

void AddActionRows(TCustomActionList *AList, std::initializer_list<TKalmoraActionRow> ARows, TKalmoraActionHint AHint)
{
    for (const TKalmoraActionRow &d : ARows) {
        TCustomAction *a = AList->Add(QString::fromLatin1(d.Name), QString::fromLatin1(d.Caption));
        // Set before the separator test, so a separator row with a target fills it too.
        if (d.Target)
            *d.Target = a;
        if (QLatin1String(d.Name) == QLatin1String("-") || QLatin1String(d.Caption) == QLatin1String("-")) {
            a->setSeparator(true);
            continue;
        }
        // A row's own hint wins. Without one, the Caption mode takes the caption, while None
        // leaves null and no hint is set.
        const char *hint = d.Hint || AHint == TKalmoraActionHint::None ? d.Hint : d.Caption;
        if (hint)
            a->SetHint(QString::fromLatin1(hint));
        a->SetImageIndex(d.Image);
        a->setShortcut(d.Key);
        a->SetVisible(d.Visible);
        // The rules are captured by copy because the rows need not outlive this call, while the
        // action runs them later.
        if (d.Enabled)
            a->OnUpdate = [enabled = d.Enabled](TCustomAction *A) { A->SetEnabled(enabled()); };
        if (d.Run)
            a->OnExecute = [run = d.Run](TCustomAction *) { run(); };
    }
}

bool ListKeyStep(QEvent *AEvent, const std::function<void()> &AEnter, const std::function<void()> &ADelete)
{
    if (AEvent->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(AEvent)->key();
    const std::function<void()> *step = key == Qt::Key_Return || key == Qt::Key_Enter ? &AEnter
                                        : key == Qt::Key_Delete                        ? &ADelete
                                                                                       : nullptr;
    // Both a different key and an empty function count as unhandled.
    if (!step || !*step)
        return false;
    (*step)();
    return true;
}

bool ListKeyAction(QEvent *AEvent, TCustomAction *AEnter, TCustomAction *ADelete)
{
    const auto run = [](TCustomAction *AAction) {
        // A null action becomes an empty function, which ListKeyStep treats as no step.
        return AAction ? std::function<void()>([AAction] { AAction->Execute(); }) : std::function<void()>();
    };
    return ListKeyStep(AEvent, run(AEnter), run(ADelete));
}

TCustomAction *AddToolBarAction(QObject *AOwner, QToolBar *ABar, const QString &ACaption)
{
    auto *a = new TCustomAction(AOwner);
    a->SetCaption(ACaption);
    a->SetHint(ACaption);
    ABar->addAction(a);
    QObject::connect(a, &QAction::triggered, a, [a] { a->Execute(); });
    return a;
}

TCustomAction *AddToolBarAction(QObject *AOwner, QToolBar *ABar, const QString &AName, const QString &ACaption)
{
    TCustomAction *a = AddToolBarAction(AOwner, ABar, ACaption);
    a->setObjectName(AName);
    return a;
}

QToolBar *ActionListToolBar(QWidget *AParent, TCustomActionList *AActions, const QString &AName)
{
    auto *bar = new QToolBar(AParent);
    bar->setObjectName(AName);
    for (TCustomAction *a : AActions->List()) {
        if (a->Caption() == QLatin1String("-"))
            bar->addSeparator();
        else
            bar->addAction(a);
    }
    return bar;
}
