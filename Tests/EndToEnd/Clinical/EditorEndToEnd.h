// The document and note editors the end-to-end tests work in: opened by
// screen name, shown as the active window, once their record is loaded; and
// a fixture whose admin may use the document editor.
#pragma once

#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"

#include "Editors/OrbelEdit.h"
#include "KalmoraAppTransportClient.h"
#include "Modules/OrbelCustomModule.h"
#include "Variants.h"

#include <QDateTime>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <gtest/gtest.h>

// The screen AName opens with these parameters, once ALoaded(form) holds;
// null when the screen is not of type T.
template <class T, class TManager, class TLoaded>
T *OpenLoadedEditor(TManager &AManager, const QString &AName, const QStringList &AParams, const QVariantList &AArgs,
                    TLoaded ALoaded)
{
    AManager.ShowModule(AName, AParams, AArgs);
    TKCustomModule *module = AManager.ActiveModule();
    auto *form = module ? qobject_cast<T *>(module->Form()) : nullptr;
    if (!form)
        return nullptr;
    form->show();
    QApplication::setActiveWindow(form->window());
    // The screen loads once the module manager has activated it.
    EXPECT_TRUE(WaitFor([&] { return ALoaded(form); }))
        << AName.toStdString() << ' ' << AArgs.value(0).toString().toStdString();
    return form;
}

// Every column of a row as the server stores it, to tell that nothing of it changed.
inline QString RowImage(TKalmoraServer &AServer, const QString &ATable, int AID)
{
    const QString columns =
        AServer.Scalar(QStringLiteral("SELECT group_concat('quote(' || name || ')', ' || ''|'' || ') FROM "
                                      "pragma_table_info(?)"),
                       {ATable})
            .toString();
    return AServer.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(columns, ATable), {AID}).toString();
}

// Every input of a record screen its user can reach (an edit, a text, a
// spin or combo box), each given Delete, Backspace and a typed letter; the
// inputs that left something to save, each change dropped again. ATried
// counts the inputs.
template <class TForm> QStringList InputsTakingKeys(TForm *AForm, int &ATried)
{
    QStringList taken;
    ATried = 0;
    for (QWidget *w : AForm->template findChildren<QWidget *>()) {
        if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus
            || !(qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                 || qobject_cast<QComboBox *>(w) || qobject_cast<TKCustomEdit *>(w)))
            continue;
        ++ATried;
        w->setFocus();
        for (const Qt::Key key : {Qt::Key_End, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_Delete, Qt::Key_X})
            QTest::keyClick(w, key);
        QCoreApplication::processEvents();
        if (AForm->IsModified()) {
            taken << w->objectName() + QStringLiteral(" (") + QLatin1String(w->metaObject()->className()) + u')';
            AForm->DiscardChanges();
        }
    }
    return taken;
}

// Another clinician at work on the same server through a connection of his
// own, with the note editor's rights and the right to other providers' notes
// (the demo's notes are not his): he holds notes and saves them.
class TOtherClinician
{
public:
    TOtherClinician(TKalmoraServer &AServer, const QString &AName)
    {
        const int user = AServer.AddUser(AName, AName + QStringLiteral("-pw1!"), AName, 1);
        AServer.SetPrivilege(user, 1, 10016, 0x8000 | 2);
        AServer.SetPrivilege(user, 1, 21502, 0x8000);
        Client.Start(QStringLiteral("localhost"), AServer.Port());
        EXPECT_FALSE(Client.Login(AName, AName + QStringLiteral("-pw1!"), 1, 2).isEmpty());
    }
    ~TOtherClinician() { Client.Logout(); }
    // Takes the note's lock; true when he got it.
    bool Holds(int ANote)
    {
        return VarToStr(Client.CallFunc(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("LockProcess"),
                                        {10016, ANote, QDateTime::currentDateTime()}))
            .isEmpty();
    }

    TKalmoraAppTransportClient Client;
};

// The screen AAction opened is AModule, on the demo client 101 and its
// incident 301.
inline void ExpectOpenedOnDemoIncident(TKCustomModule *AOpened, const char *AModule, const char *AAction)
{
    ASSERT_TRUE(AOpened) << AAction;
    TKCustomModuleClass kind = FindModuleClass(AOpened->metaObject());
    ASSERT_TRUE(kind) << AAction;
    EXPECT_EQ(kind->ModuleName(), QLatin1String(AModule));
    EXPECT_EQ(VarToInt(AOpened->GetContexts(QStringLiteral("ClientID"))), 101) << AAction;
    EXPECT_EQ(VarToInt(AOpened->GetContexts(QStringLiteral("IncidentID"))), 301) << AAction;
}

// The demo database whose admin may use the document editor (10017) in
// full; signing in is the test's own.
class TEditorEndToEnd : public TClientEndToEnd
{
protected:
    void StartAsEditor()
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        FAdmin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        Server.SetPrivilege(FAdmin, 1, 10017, 0x8000 | 7);
    }

    // The admin's own provider: none for 0 or less.
    void AdminIsProvider(int AProvider)
    {
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"),
                    {AProvider > 0 ? QVariant(AProvider) : QVariant(), FAdmin});
    }

    // Signs the admin out where he is signed in, then in again.
    void SignInAfresh(bool AAnswerYes = false)
    {
        if (Res) {
            Manager.reset();
            Res->SignOut();
            // The resources module is a global: the old one goes before the new one comes.
            Res.reset();
        }
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, AAnswerYes));
    }

    // Signs in (out of any session first) as a clinician who is AProvider and
    // holds only ARights (module, mask) at the main office.
    void SignInAsClinician(const QList<QPair<int, int>> &ARights, int AProvider, bool AAnswerYes = true)
    {
        if (Res) {
            Manager.reset();
            Res->SignOut();
            Res.reset();
        }
        const QString name = QStringLiteral("clara");
        int user = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = ?"), {name}));
        if (user <= 0)
            user = Server.AddUser(name, QStringLiteral("clara-pw1!"), QStringLiteral("Clara"), 1);
        for (const auto &[module, mask] : ARights)
            Server.SetPrivilege(user, 1, module, mask);
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"),
                    {AProvider > 0 ? QVariant(AProvider) : QVariant(), user});
        ASSERT_NO_FATAL_FAILURE(SignIn(name, QStringLiteral("clara-pw1!"), 1, AAnswerYes));
    }

    int FAdmin = 0;
};
