// Every dialog the appointment book, the lists and the account views open
// from their registered actions, walked by a clerk who holds the demo's rights
// at the first office of three. While each dialog is open another workstation
// books into the office and tells every book and client list. The screen does
// not reload under the dialog; the dialog is answered OK; once the action is
// done, a screen that follows such news shows the change: the news was kept,
// not lost, and the dialog's work raised no failure. The book's grid menu is
// chosen from as the user does, and what its dialogs store goes to the slot
// chosen.
#include "ClerkWalk.h"
#include "ClientEndToEnd.h"
#include "EventLoopWait.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"

#include "Accounts/KalmoraClientAccountView.h"
#include "Accounts/KalmoraCustomActivitiesModule.h"
#include "Accounts/KalmoraPayorAccountView.h"
#include "Messages.h"
#include "Records/KalmoraClientListModule.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Shell/KalmoraListModule.h"
#include "Variants.h"

#include <QApplication>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>

namespace DialogsUnderPushEndToEndLocal {

const QString ScheduleTopic = QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE");
const QString ClientsTopic = QStringLiteral("MSG.KALMORA.CLIENT.PATIENT.UPDATE");

using namespace KalmoraClerkWalk;

// The news another workstation sends, as this workstation hears it.
class TNewsHeard : public QObject
{
public:
    int Heard = 0;

protected:
    bool event(QEvent *AEvent) override
    {
        if (TMessageEvent::Cast(AEvent, WM_KALMORA_SCHEDULE_UPDATE) || TMessageEvent::Cast(AEvent, WM_KALMORA_PATIENT_UPDATE)) {
            ++Heard;
            return true;
        }
        return QObject::event(AEvent);
    }
};

class DialogsUnderPush : public TClerkWalk
{
protected:
    void SetUp() override
    {
        StartWithClerk();
        ASSERT_NO_FATAL_FAILURE(SignInAsClerk());
        // The other workstation.
        Other.SetHeartbeatInterval(60);
        Other.Start(QStringLiteral("localhost"), Server.Port());
        const QJsonObject login =
            QJsonDocument::fromJson(Other.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2).toUtf8()).object();
        OtherSession = login.value(QStringLiteral("sessionid")).toInt();
        ASSERT_GT(OtherSession, 0);
        Other.StartMessaging(QStringLiteral("localhost"), Server.Port() + 1);
        ASSERT_TRUE(WaitFor([this] { return Other.MessagingActive(); }));
        for (const QString &topic : {ScheduleTopic, ClientsTopic})
            Res->Client()->SubscribeMessage(topic, &News);
    }

    void TearDown() override
    {
        if (Res && Res->Client())
            for (const QString &topic : {ScheduleTopic, ClientsTopic})
                Res->Client()->UnsubscribeMessage(topic, &News);
        if (OtherSession > 0)
            Other.Logout();
        CloseScreens();
        TClientEndToEnd::TearDown();
    }

    // A booking made at the other workstation, told to every book and client list.
    void PushChange()
    {
        ++Pushed;
        Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (LOCATION_ID, RESOURCE_ID, APPOINTMENT_DATE, START_TIME, DURATION, "
                                   "STATUS, DESCRIPTION) VALUES (1, (SELECT MIN(ID) FROM RESOURCE), ?, 1380, 5, 'B', ?)"),
                    {QDate::currentDate().toString(Qt::ISODate), QStringLiteral("Pushed %1").arg(Pushed)});
        const int heard = News.Heard;
        Other.SendMessage(ScheduleTopic, {1, OtherSession});
        Other.SendMessage(ClientsTopic, {1, OtherSession});
        EXPECT_TRUE(WaitFor([&] { return News.Heard >= heard + 2; }, 20000)) << "the news arrives";
        // What the screen does on hearing it has run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Opens the screen on a demo record; its form, or null.
    TKCustomModuleForm *Open(TKCustomModuleClass AClass, TKind AKind)
    {
        TKCustomModuleForm *shown = ShowWalked(AClass, AKind);
        if (!shown)
            return nullptr;
        // The client list of all offices waits for its Refresh button; the
        // clerk's office follows the news.
        if (auto *clients = qobject_cast<TKalmoraClientListModuleForm *>(shown)) {
            WaitFor([clients] { return clients->cbxLocations->count() > 0; }, 5000);
            Choose(clients->cbxLocations, 1);
            WaitFor([clients] { return !clients->IsUpdating(); }, 5000);
        }
        QCoreApplication::processEvents();
        // Every reload of the screen counted.
        Loads = 0;
        TKViewNotifyEvent initialize = shown->OnViewInitialize;
        shown->OnViewInitialize = [this, initialize](QObject *ASender, TKCustomModule *AModule) {
            ++Loads;
            if (initialize)
                initialize(ASender, AModule);
        };
        Res->Shown.clear();
        return shown;
    }

    // Whether the open screen reloads on the news when no dialog is open.
    bool FollowsNews(TKCustomModuleForm *AForm)
    {
        const int before = Loads;
        PushChange();
        auto *embedded = qobject_cast<TKalmoraEmbeddedModuleForm *>(AForm);
        // The news was heard and handled: a refresh it asked for is posted by now.
        return WaitFor([&] { return Loads > before && (!embedded || !embedded->IsUpdating()); }, 600);
    }

    // One action run: the news pushed under its first dialog, every dialog
    // answered OK once, then cancelled; the dialogs seen, by class.
    void Run(const QString &AName, const std::function<void()> &AExecute, QPointer<TKCustomModuleForm> AForm,
             bool AFollows)
    {
        QList<QPointer<QWidget>> answered;
        QStringList dialogs;
        int loadsAtPush = -1, loadsBeforeOK = -1;
        bool busy = false;
        QTimer answers;
        answers.setInterval(5);
        QObject::connect(&answers, &QTimer::timeout, [&] {
            if (busy)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            if (!answered.contains(modal)) {
                answered << modal;
                dialogs << QString::fromLatin1(modal->metaObject()->className());
                if (loadsAtPush < 0) {
                    const TFlagScope pushing(busy);
                    loadsAtPush = Loads;
                    PushChange();
                    loadsBeforeOK = Loads;
                }
                for (QPushButton *b : modal->findChildren<QPushButton *>())
                    if (b->window() == modal && b->isVisible() && b->isEnabled()
                        && b->text().remove(u'&').compare(QStringLiteral("OK"), Qt::CaseInsensitive) == 0) {
                        b->click();
                        return;
                    }
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        });
        answers.start();
        Res->Shown.clear();
        try {
            AExecute();
        } catch (const std::exception &) {
        }
        WaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        answers.stop();
        QCoreApplication::processEvents();
        if (loadsAtPush < 0)
            return;
        ++Dialogs;
        for (const QString &d : std::as_const(dialogs))
            if (!Seen.contains(d))
                Seen << d;
        const QString where = AName + QStringLiteral(" (") + dialogs.join(QStringLiteral(", ")) + u')';
        EXPECT_EQ(loadsBeforeOK, loadsAtPush) << qPrintable(where) << ": the screen reloaded under its dialog";
        for (const QString &shown : std::as_const(Res->Shown)) {
            EXPECT_FALSE(shown.contains(QStringLiteral("System Error"), Qt::CaseInsensitive))
                << qPrintable(where) << ": " << qPrintable(shown);
        }
        Res->Shown.clear();
        // The screen still shown follows the news it heard under the dialog
        // (a loaded machine may take seconds to reload it).
        TKCustomModule *active = Manager->ActiveModule();
        if (AFollows && AForm && active && active->Form() == AForm.data()) {
            auto *embedded = qobject_cast<TKalmoraEmbeddedModuleForm *>(AForm.data());
            EXPECT_TRUE(WaitFor([&] { return Loads > loadsAtPush && (!embedded || !embedded->IsUpdating()); }, 20000))
                << qPrintable(where) << ": the news heard under the dialog was lost";
        }
    }

    // The book's grid menu, chosen from as the user does, on a free slot and
    // on an appointment: the actions it offers there, each run.
    int WalkBookMenu(TKCustomModuleClass AClass, QPointer<TKCustomModuleForm> AForm, bool AFollows)
    {
        int run = 0;
        for (const bool onAppointment : {false, true}) {
            for (int item = 0;; ++item) {
                if (!AForm || !Manager->ActiveModule() || Manager->ActiveModule()->Form() != AForm.data())
                    AForm = Open(AClass, TKind::Book);
                auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(AForm.data());
                if (!book || !PlaceOn(book, onAppointment))
                    break;
                book->popGridMenu->popup(book->grdSchedules->mapToGlobal(QPoint(60, 60)));
                if (!WaitFor([book] { return book->popGridMenu->isVisible(); }, 3000))
                    break;
                QList<QAction *> offered;
                for (QAction *a : book->popGridMenu->actions())
                    if (a->isVisible() && a->isEnabled() && !a->isSeparator() && !a->menu())
                        offered << a;
                if (item >= offered.size()) {
                    book->popGridMenu->close();
                    QCoreApplication::processEvents();
                    break;
                }
                QAction *chosen = offered.at(item);
                const QString name = QStringLiteral("%1 menu on %2: %3")
                                         .arg(AClass->ModuleName(),
                                              onAppointment ? QStringLiteral("an appointment") : QStringLiteral("a free slot"),
                                              chosen->text());
                SCOPED_TRACE(qPrintable(name));
                ++run;
                const TKalmoraResourceSchedule *column = book->ScheduleOf(book->grdSchedules->CurrentColumn());
                const int resource = column ? column->ResourceID : -1;
                const QString day = column ? column->ScheduleDate.toString(Qt::ISODate) : QString();
                const QStringList before = BookRows();
                Run(name,
                    [book, chosen] {
                        book->popGridMenu->setActiveAction(chosen);
                        QTest::keyClick(book->popGridMenu, Qt::Key_Return);
                    },
                    AForm, AFollows);
                // What the dialog stored went to the slot chosen.
                for (const QString &row : BookRows()) {
                    const QStringList f = row.split(u'|');
                    if (before.contains(row) || f.size() < 5)
                        continue;
                    if (f[0] == QLatin1String("A")) {
                        EXPECT_TRUE(f.mid(2, 3).contains(QString::number(resource)))
                            << qPrintable(name) << ": stored for another resource: " << qPrintable(row);
                    } else {
                        EXPECT_EQ(f[2] + u'|' + f[3].left(10), QStringLiteral("1|") + day)
                            << qPrintable(name) << ": stored on another day or office: " << qPrintable(row);
                    }
                }
                // However the action ended, the book is no longer held.
                if (AForm && Manager->ActiveModule() && Manager->ActiveModule()->Form() == AForm.data()) {
                    EXPECT_TRUE(WaitFor([book] { return !book->IsUpdating(); }, 3000))
                        << qPrintable(name) << ": the book stays held after the action";
                }
            }
        }
        return run;
    }

    // The book's rows, one line each ("A|ID|RESOURCE_ID|ROOM|EQUIPMENT|day|..."
    // or "N|ID|LOCATION_ID|day|notes"), those the other workstation made left out.
    QStringList BookRows()
    {
        return VarToStr(Server.Scalar(QStringLiteral(
                            "SELECT GROUP_CONCAT(R, char(10)) FROM (SELECT 'A|' || ID || '|' || RESOURCE_ID || '|' || "
                            "COALESCE(ROOM_RESOURCEID, '') || '|' || COALESCE(EQUIPMENT_RESOURCEID, '') || '|' || "
                            "APPOINTMENT_DATE || '|' || START_TIME || '|' || DURATION || '|' || STATUS || '|' || "
                            "COALESCE(CLIENT_ID, '') || '|' || REPLACE(COALESCE(NOTES, ''), char(10), ' ') AS R FROM APPOINTMENT WHERE "
                            "COALESCE(DESCRIPTION, '') NOT LIKE 'Pushed %' UNION ALL SELECT 'N|' || ID || '|' || "
                            "COALESCE(LOCATION_ID, '') || '|' || NOTE_DATE || '|' || REPLACE(COALESCE(NOTES, ''), char(10), ' ') FROM "
                            "SCHEDULING_NOTE)")))
            .split(u'\n', Qt::SkipEmptyParts);
    }

    // The book's current cell on a free slot of its fourth column, or on the
    // first appointment it shows.
    static bool PlaceOn(TKalmoraScheduleModuleForm *ABook, bool AAppointment)
    {
        TKGrid *grid = ABook->grdSchedules;
        for (int col = 1; col < grid->Columns()->Count(); ++col)
            for (int row = 0; row < grid->RowCount(); ++row)
                if ((ABook->AppointmentAt(col, row) != nullptr) == AAppointment && (AAppointment || col == 3)) {
                    grid->SetCurrentColumn(col);
                    grid->SetCurrentRow(row);
                    return true;
                }
        return false;
    }

    TKalmoraAppTransportClient Other;
    int OtherSession = 0;
    TNewsHeard News;
    int Loads = 0, Pushed = 0, Dialogs = 0;
    // The dialogs met, by class.
    QStringList Seen;
};

TEST_F(DialogsUnderPush, NothingReloadsUnderADialogAndTheNewsHeardMeanwhileShowsAfterIt)
{
    int screens = 0, actions = 0;
    QStringList following;
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKind kind{};
        if (!Walked(c, kind))
            continue;
        const QString module = c->ModuleName();
        QPointer<TKCustomModuleForm> form = Open(c, kind);
        if (!form)
            continue;
        ++screens;
        const bool follows = FollowsNews(form);
        if (follows)
            following << module;
        QStringList names;
        for (TCustomAction *a : form->findChildren<TCustomAction *>())
            if (!a->objectName().isEmpty() && a->OnExecute && !names.contains(a->objectName()))
                names << a->objectName();
        for (const QString &name : std::as_const(names)) {
            SCOPED_TRACE(qPrintable(module + u'.' + name));
            if (!form || !Manager->ActiveModule() || Manager->ActiveModule()->Form() != form.data())
                form = Open(c, kind);
            auto *action = form ? form->findChild<TCustomAction *>(name) : nullptr;
            if (!action || LeavesTheScreen(action))
                continue;
            action->Update();
            if (!action->Enabled())
                continue;
            ++actions;
            Run(module + u'.' + name, [action] { action->Execute(); }, form, follows);
        }
        if (kind == TKind::Book)
            actions += WalkBookMenu(c, form, follows);
    }
    CloseScreens();
    std::printf("screens walked: %d, actions run: %d, dialogs walked with news pushed under them: %d\n", screens, actions,
                Dialogs);
    std::printf("screens that follow the news: %s\n", qPrintable(following.join(QStringLiteral(", "))));
    std::printf("dialogs met (%d kinds): %s\n", int(Seen.size()), qPrintable(Seen.join(QStringLiteral(", "))));
    EXPECT_GT(Dialogs, 0);
    EXPECT_TRUE(following.contains(TKalmoraScheduleModule::ModuleName()));
}

} // namespace DialogsUnderPushEndToEndLocal
