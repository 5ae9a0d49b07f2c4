// What the walks over the screens against their declared actions share: the
// demo roles, a server of three offices with the demo client at the first,
// the screens opened as a user meets them (a record screen on a demo record)
// and what a user can reach on a screen (enabled actions, buttons, grid row
// adds).
#pragma once

#include "../../Server/ServerFixture.h"
#include "../RecordScreens/RecordScreenCases.h"
#include "ClientEndToEnd.h"
#include "ScreenUsersEndToEnd.h"
#include "EventLoopWait.h"

#include "FormControls/OrbelButtons.h"
#include "Grid/OrbelDBGrid.h"
#include "Pages/OrbelPageControl.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "KalmoraClasses.User.h"
#include "Practice/KalmoraContactLogListModule.h"
#include "Practice/KalmoraOtherContactDetailModule.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Schedule/KalmoraWaitingListModule.h"
#include "Shell/KalmoraUserReminders.h"
#include "SOATransportClient.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QToolButton>
#include <QMap>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>

namespace ScreenActionDeclarationsEndToEndTest {

using namespace KalmoraScreenActions;

// The demo's roles, one user each, and the password every added user takes.
inline const std::pair<const char *, const char *> DemoRoles[] = {
    {"maria", "Maria#2026"}, {"cadams", "Claire#2026"}, {"jpatel", "Jay#2026"}, {"lchen", "Lena#2026"}};
inline const QString Password = QStringLiteral("Secret#2026");

// Closes every window a screen opens on its own while it lives.
class TWindowsClosed
{
public:
    TWindowsClosed()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            if (QWidget *modal = QApplication::activeModalWidget()) {
                if (auto *dialog = qobject_cast<QDialog *>(modal))
                    dialog->reject();
                else
                    modal->close();
            }
        });
        FTimer.start();
    }

private:
    QTimer FTimer;
};

// A screen opened on a demo record: the context and the record.
struct TOpening
{
    const char *Module;
    const char *Context;
    const char *Sql;
};

// The screens opened on a demo record besides the record screens: the
// clinical lists and editors, on the demo client and his first note or
// document of each kind.
inline const TOpening Openings[] = {
    {KalmoraScreenNames::ContactLogs, "ContactID", "SELECT 104"},
    {"M_0_I", "ClientID", "SELECT 104"},
    {"M_0_O", "ClientID", "SELECT 104"},
    {"M_0_J", "ProgressNoteID", "SELECT MIN(ID) FROM PROGRESS_NOTE WHERE COALESCE(DELETED, 'N') <> 'Y'"},
    {"M_0_P", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -1"},
    {"M_0_Q", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -2"},
    {"M_0_R", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -3"},
    {"M_0_S", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -4"},
    {"M_0_T", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID = -5"},
    {"M_X_E", "DocumentID", "SELECT MIN(ID) FROM DOCUMENT WHERE DOCUMENTNAME_ID > 0"},
};

class ScreenActionDeclarations : public TScreenUsersEndToEnd
{
protected:
    int Office = 0, Other = 0;
    static constexpr int Client = 104;
    static constexpr int Row = 99741;

    void SetUp() override
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Office = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        Other = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        Server.AddLocation(QStringLiteral("Harbour Point"), QStringLiteral("HBP"));
        // The demo client and his incidents are the first office's.
        Server.Exec(QStringLiteral("UPDATE CONTACT SET LOCATION_ID = ? WHERE ID = ?"), {Office, Client});
        Server.Exec(QStringLiteral("UPDATE INCIDENT SET SERVICELOCATION_ID = ? WHERE CLIENT_ID = ?"), {Office, Client});
        // Exactly the client record's edit right at the record's office; and
        // the same at the other office only, the record open to him at both.
        for (const auto &[name, office] : {std::pair{"holder", Office}, std::pair{"elsewhere", Other}}) {
            const int user = Server.AddUser(QLatin1String(name), Password, QString(), office);
            Server.SetPrivilege(user, Office, KalmoraScreens::ClientRecord,
                                KALMORA_PERMISSION_ACCESS | (office == Office ? KALMORA_PERMISSION_EDIT : 0));
            if (office != Office)
                Server.SetPrivilege(user, office, KalmoraScreens::ClientRecord,
                                    KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_EDIT);
        }
    }

    void SignInAs(const QString &AUser, const QString &APassword, int AOffice)
    {
        TScreenUsersEndToEnd::SignInAs(AUser, APassword, AOffice);
        if (HasFatalFailure())
            return;
        Manager->OnAuthenticateModule = [this](TKModuleManager *, TKCustomModuleClass AClass, bool &AAllow) {
            AAllow = AClass
                     && (AClass->ID() < 1 || TKalmoraModuleMenus::IsAlwaysAllowedModule(AClass->ID())
                         || Res->User()->Granted(AClass->ID(), KALMORA_PERMISSION_ACCESS, -1));
        };
    }

    QWidget *Open(TKCustomModuleClass AClass)
    {
        QStringList params;
        QVariantList args;
        const auto opening = [&](const char *AModule, const char *AContext, const char *ASql) {
            if (AClass->ModuleName() == QLatin1String(AModule)) {
                params << QLatin1String(AContext);
                args << Server.Scalar(QLatin1String(ASql)).toInt();
            }
        };
        for (const RecordScreenCases::TRecordCase &c : RecordScreenCases::Cases)
            opening(c.Module, c.IDContext, c.OpenSql);
        for (const TOpening &o : Openings)
            opening(o.Module, o.Context, o.Sql);
        TWindowsClosed closed;
        try {
            Manager->ShowModule(AClass->ModuleName(), params, args);
        } catch (const std::exception &) {
            return nullptr;
        }
        TKCustomModule *m = Manager->ActiveModule();
        QWidget *form = m ? m->Form() : nullptr;
        if (!form || m->metaObject() != AClass->MetaObject())
            return nullptr;
        form->show();
        QCoreApplication::processEvents();
        return form;
    }

    // A live row of ATable for the incident the record shows (or its client).
    void Prepare(const QString &ATable, int AIncident)
    {
        Server.Exec(QStringLiteral("DELETE FROM %1 WHERE ID = ?").arg(ATable), {Row});
        const bool own = ATable == QLatin1String(KalmoraTableNames::ClientContact);
        Server.Exec(QStringLiteral("INSERT INTO %1 (ID, %2) VALUES (?, ?)")
                        .arg(ATable, own ? QStringLiteral("CLIENT_ID") : QStringLiteral("INCIDENT_ID")),
                    {Row, own ? Client : AIncident});
    }

    bool Deleted(const QString &ATable)
    {
        return Server.Scalar(QStringLiteral("SELECT COALESCE(DELETED, 'N') FROM %1 WHERE ID = ?").arg(ATable), {Row})
                   .toString()
               == QLatin1String("Y");
    }
};

inline bool Untried(const QString &AText)
{
    for (const char *word : {"close", "exit", "logout", "log off", "sign out", "help"})
        if (AText.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Whether a handler is connected to a signal of the object (the count is
// protected; reading it through a derived class is the usual way in).
class TSignalProbe : public QObject
{
public:
    static bool Connected(const QObject *AObject, const char *ASignal)
    {
        return (AObject->*(&TSignalProbe::receivers))(ASignal) > 0;
    }
};

// A widget the user can reach on the screen: enabled, and shown once its
// page of a page control is chosen (a part hidden on purpose hides it).
inline bool Reachable(QWidget *AWidget, const QWidget *AForm)
{
    if (!AWidget->isEnabled())
        return false;
    for (QWidget *w = AWidget; w && w != AForm; w = w->parentWidget())
        if (const auto *page = qobject_cast<TKCustomPage *>(w); w->isHidden() && !(page && page->TabVisible()))
            return false;
    return true;
}

// The screen's buttons that run a handler of their own, enabled: push and
// tool buttons (those showing an action are walked as the action), speed,
// glass and image buttons. A dialog's OK and Cancel, and the check and radio
// boxes that only set a value the screen saves, are not actions.
inline QStringList EnabledButtons(QWidget *AForm)
{
    QStringList names;
    const auto offered = [&](QWidget *AButton, const QString &ACaption, bool AHandled) {
        const QString name = AButton->objectName();
        const QString caption = QString(ACaption).remove(u'&').trimmed();
        if (!AHandled || name.isEmpty() || name.startsWith(QLatin1String("qt_")) || Untried(name + u' ' + caption)
            || caption.compare(QLatin1String("OK"), Qt::CaseInsensitive) == 0
            || caption.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0 || !Reachable(AButton, AForm))
            return;
        names << name;
    };
    for (QAbstractButton *b : AForm->findChildren<QAbstractButton *>()) {
        const auto *tool = qobject_cast<QToolButton *>(b);
        if (qobject_cast<QCheckBox *>(b) || qobject_cast<QRadioButton *>(b) || (tool && tool->defaultAction())
            || qobject_cast<QDialogButtonBox *>(b->parentWidget()))
            continue;
        offered(b, b->text(),
                TSignalProbe::Connected(b, SIGNAL(clicked(bool))) || TSignalProbe::Connected(b, SIGNAL(pressed()))
                    || TSignalProbe::Connected(b, SIGNAL(released())));
    }
    for (TKSpeedButton *b : AForm->findChildren<TKSpeedButton *>())
        offered(b, b->Caption(), bool(b->OnClick));
    for (TKGlassButton *b : AForm->findChildren<TKGlassButton *>())
        offered(b, b->Caption(), bool(b->OnClick));
    for (TKCustomImageButton *b : AForm->findChildren<TKCustomImageButton *>())
        offered(b, QString(), bool(b->OnClick));
    return names;
}

// The screen's grids a user adds a row to (Down past the last row of an
// editable grid appends one the screen saves), each named "<grid>.AddRow".
// A grid deletes a stored row only through the screen's actions.
inline QStringList EnabledRowAdds(QWidget *AForm)
{
    QStringList names;
    for (TKDBGrid *g : AForm->findChildren<TKDBGrid *>()) {
        if (g->objectName().isEmpty() || g->ReadOnly || !g->AutoAppendAtEof || !g->IsDataSetAvailable()
            || !g->DataSource()->DataSet()->CanModify() || !Reachable(g, AForm))
            continue;
        bool allow = true;
        int count = 1;
        QObject *data = nullptr;
        if (g->OnBeforeAddRow)
            g->OnBeforeAddRow(g, count, data, allow);
        if (allow)
            names << g->objectName() + QStringLiteral(".AddRow");
    }
    return names;
}

} // namespace ScreenActionDeclarationsEndToEndTest
