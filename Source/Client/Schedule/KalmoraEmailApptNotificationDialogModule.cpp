#include "KalmoraEmailApptNotificationDialogModule.h"

#include "DB.h"
#include "Finally.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppointmentNotification.h"
#include "KalmoraServerMail.h"
#include "Shell/KalmoraResources.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

#include <memory>

namespace KalmoraEmailApptNotificationDialogModuleLocal {

const TKalmoraModuleRegistrar<TKalmoraEmailApptointmentNotificationModule> Registrar;

QString Text(TDataSet *ds, const char *AName)
{
    return ds->FieldByName(QLatin1String(AName))->AsString();
}

// One message being put together: a client at an office.
struct TMessage
{
    int ClientID = 0;
    int LocationID = 0;
    QString Subject, Header, Footer, To, Cc, ClientName, Greeting, From, FromName;
    QStringList Lines;
    QStringList IDs;
};

} // namespace KalmoraEmailApptNotificationDialogModuleLocal

TKalmoraEmailApptNotificationDialogModuleForm::TKalmoraEmailApptNotificationDialogModuleForm(QObject *AOwner,
                                                                                             QWidget *AParent)
    : TKalmoraNotificationDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraEmailApptNotificationDialogModuleForm"));
    setWindowTitle(QStringLiteral("Email Appointment Notification"));
    chkIncludingEmailed = new QCheckBox(QStringLiteral("Include appointments already emailed"), this);
    chkIncludingEmailed->setObjectName(QStringLiteral("chkIncludingEmailed"));
    chkIncludingEmailed->setChecked(true);
    FFilters->addWidget(chkIncludingEmailed, 5, 1);
    btnAction->setText(QStringLiteral("Email"));
    connect(btnAction, &QPushButton::clicked, this, [this] { btnEmailClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    OnViewInitialize = [this](QObject *, TKCustomModule *) {
        btnPrint->setEnabled(Granted(32210, 0x8000, -1));
        btnPrint->setVisible(KalmoraGlobalResources &&
                             KalmoraGlobalResources->ApplicationState().Contains(TKalmoraApplicationStateItem::iasDebug));
        DialogInitialize();
    };
}

void TKalmoraEmailApptNotificationDialogModuleForm::btnPrintClick()
{
    if (Granted(32210, 0x8000, -1))
        OpenReport(QStringLiteral("ApptNotification"));
}

void TKalmoraEmailApptNotificationDialogModuleForm::btnEmailClick()
{
    using namespace KalmoraEmailApptNotificationDialogModuleLocal;
    FSentCount = 0;
    TKalmoraCustomResources *res = KalmoraCustomResources;
    const auto fail = [res](const QString &AInstruction, const QString &AContent, TMsgDlgType AType = mtError) {
        if (res)
            res->ShowMessage(AType, KalmoraEmailNotificationTitle, AInstruction, AContent);
    };
    std::unique_ptr<TDataSet> global(
        OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GlobalSettings"), QStringList(), QVariantList()));
    const TKalmoraMailAccount account = KalmoraMailAccount(global.get());
    global.reset();
    if (account.Host.isEmpty()) {
        fail(KalmoraEmailNotificationFailed, KalmoraEmailAccountMissing);
        return;
    }
    QStringList params = FilterParams();
    QVariantList args = FilterArgs();
    params << QStringLiteral("IgnoreEmailed");
    args << (chkIncludingEmailed->isChecked() ? QStringLiteral("N") : QStringLiteral("Y"));
    std::unique_ptr<TDataSet> rows(OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("EMAIL_APPOINTMENTS"),
                                             params, args));
    if (!rows || rows->IsEmpty()) {
        fail(KalmoraEmailNotificationFailed, QStringLiteral("Can't find any appointment!"), mtWarning);
        return;
    }
    const auto wait = [res] {
        if (res)
            res->BeginWait(QStringLiteral("Please wait while sending appointment email(s)..."));
    };
    const auto unwait = [res] {
        if (res)
            res->EndWait();
    };
    wait();
    TKalmoraServerMailClient smtp(KalmoraCustomResources, TKalmoraMailAccountKind::Practice);
    KalmoraApplyMailAccount(smtp, account);
    if (!smtp.Connect(account.UserName, account.Password)) {
        unwait();
        fail(KalmoraEmailNotificationFailed, KalmoraSMTPConnectError(smtp, account));
        return;
    }
    rows->First();
    if (Text(rows.get(), "FROM_ADDRESS").trimmed().isEmpty()) {
        unwait();
        fail(KalmoraEmailNotificationFailed, QStringLiteral("Email-from address is missing"));
        smtp.Disconnect();
        return;
    }
    TMessage m;
    const auto start = [&] {
        m = TMessage();
        m.ClientID = rows->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger();
        m.LocationID = rows->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger();
        m.Subject = Text(rows.get(), "EMAIL_SUBJECT");
        m.Header = Text(rows.get(), "EMAIL_HEADER");
        m.Footer = Text(rows.get(), "EMAIL_FOOTER");
        m.From = Text(rows.get(), "FROM_ADDRESS").trimmed();
        m.FromName = Text(rows.get(), "FROM_FULLNAME");
        KalmoraEmailRecipients(Text(rows.get(), "HOME_EMAIL"), Text(rows.get(), "WORK_EMAIL"), m.To, m.Cc);
        m.ClientName = Text(rows.get(), "DISPLAY_NAME");
        m.Greeting = KalmoraEmailGreeting(Text(rows.get(), "CLIENT_FIRSTNAME"));
    };
    const auto add = [&] {
        m.IDs << Text(rows.get(), "ID");
        m.Lines << KalmoraAppointmentEmailLines(rows->FieldByName(QStringLiteral("START_TIME"))->AsInteger(),
                                               rows->FieldByName(QStringLiteral("APPOINTMENT_DATE"))->AsDateTime().date(),
                                               Text(rows.get(), "RESOURCE_NAME"), Text(rows.get(), "VIRTUAL_LINK"));
    };
    const auto send = [&](bool AMore) {
        // no address: nothing goes out and nothing is marked
        if (m.To.isEmpty())
            return;
        QString error;
        smtp.EmailFrom = m.From;
        smtp.EmailFromFullName = m.FromName;
        try {
            error = smtp.MailSync(m.To, m.Cc, m.Subject,
                                  KalmoraAppointmentEmailBody(m.Greeting, m.Header, m.Lines, m.Footer)
                                      .join(QStringLiteral("\r\n")),
                                  {});
        } catch (const std::exception &E) {
            error = QString::fromUtf8(E.what());
            if (error.isEmpty())
                error = QStringLiteral("Unknown error");
        }
        if (error.isEmpty()) {
            CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("EmailAppointment"), {m.IDs.join(QLatin1Char(','))});
            ++FSentCount;
            return;
        }
        unwait();
        fail(QStringLiteral("Failed to email appointment notification(s) to %1").arg(m.ClientName), error);
        if (AMore)
            wait();
    };
    {
        // the wait box closes on every way out, the walk's errors included
        TFinally end{[&] { smtp.Disconnect(); }};
        start();
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const int client = rows->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger();
            const int location = rows->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger();
            if (client != m.ClientID || location != m.LocationID) {
                send(true);
                start();
            }
            add();
        }
        if (!m.IDs.isEmpty())
            send(false);
    }
    unwait();
    if (btnPrint->isEnabled())
        btnPrintClick();
}
