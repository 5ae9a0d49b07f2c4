// What the pending-edits tests share: saves refused on demand at the server,
// and the windows an action opens closed unanswered (the action must have
// stopped before it anyway).
#pragma once

#include "Exceptions.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Core/KalmoraServer.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

namespace PendingEditsSupport {

// Every table of the server refuses its save while its name is in ARefused.
inline void RefuseSavesOfTablesIn(TKalmoraServer &AServer, const QSet<QString> &ARefused)
{
    QStringList tables;
    AServer.Run([&tables](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (q.next())
            tables << q.value(0).toString().toUpper();
    });
    for (const QString &t : std::as_const(tables))
        AServer.AddSaveCheck(t, [&ARefused, t](const TSOAChangeSet &) {
            if (ARefused.contains(t))
                throw Exception(QStringLiteral("Refused for the test."));
        });
}

// Every confirmation answered Yes and its text kept in AQuestions; any other
// message answered OK and kept in the resources' Shown.
template <class TResources>
void AnswerConfirmationsYes(TResources &ARes, QStringList &AQuestions)
{
    ARes.TaskDialogRunner = [&ARes, &AQuestions](auto &d) {
        if (d.Title() == QLatin1String("Confirmation")) {
            AQuestions << d.Content();
            return int(mrYes);
        }
        ARes.Shown << d.Instruction() + QLatin1Char('|') + d.Content();
        return int(mrOk);
    };
}

// Closes each dialog or menu as it is shown, while armed.
class TCloseShownWindows : public QObject
{
public:
    QStringList Opened;
    bool Armed = true;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::Show && Armed) {
            if (auto *d = qobject_cast<QDialog *>(AWatched)) {
                Opened << d->metaObject()->className();
                QMetaObject::invokeMethod(d, &QDialog::reject, Qt::QueuedConnection);
            } else if (auto *m = qobject_cast<QMenu *>(AWatched)) {
                Opened << QStringLiteral("menu");
                QMetaObject::invokeMethod(m, &QMenu::close, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(AWatched, AEvent);
    }
};

// Closes the front popup or modal window once it is the front one; for
// actions whose dialogs run their own loop before they show.
class TCloseFrontWindows : public QObject
{
public:
    TCloseFrontWindows() { startTimer(20); }
    QStringList Opened;

protected:
    void timerEvent(QTimerEvent *) override
    {
        QWidget *front = QApplication::activePopupWidget();
        if (!front)
            front = QApplication::activeModalWidget();
        if (!front || !front->isVisible())
            return;
        Opened << QString::fromLatin1(front->metaObject()->className());
        if (auto *d = qobject_cast<QDialog *>(front))
            d->reject();
        else
            front->close();
    }
};

} // namespace PendingEditsSupport
