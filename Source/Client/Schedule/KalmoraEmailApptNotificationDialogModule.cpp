/*
 * Mails appointment reminders for the filtered appointments, folding neighbouring rows of one
 * client and office into one message. The Email button reads the mail account, queries the rows,
 * opens a single SMTP connection and hands both to EmailClients, which gathers each message and
 * passes it to SendMessage. SendMessage mails it first and only then has the server mark its
 * appointments, so an appointment whose mail failed stays unmarked. The wait box is shared by
 * these steps and is taken down before a failure notice appears.
 */
#include "KalmoraEmailApptNotificationDialogModule.h"

#include "DB.h"
#include "Finally.h"
#include "KalmoraGlobals.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraAppointmentNotification.h"
#include "KalmoraServerMail.h"
#include "Shell/KalmoraResources.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPushButton>

#include <memory>

namespace KalmoraEmailApptNotificationDialogModuleLocal {

// Constructed during static initialisation; nothing else in this unit refers to it by name.
const TKalmoraModuleRegistrar<TKalmoraEmailApptointmentNotificationModule> Registrar;

// The column must exist in the query's result, because the field is dereferenced at once.
QString Text(TDataSet *ds, const char *AName)
{
    return ds->FieldByName(QLatin1String(AName))->AsString();
}

// One message being put together: a client at an office.
struct TMessage
{
    // Client and office together are the grouping key that EmailClients compares with each row.
    int ClientID = 0;
    int LocationID = 0;
    QString Subject, Header, Footer, To, Cc, ClientName, Greeting, From, FromName;
    QStringList Lines;
    // Appointment IDs kept as text, since they go to the server joined, for example "12,15".
    QStringList IDs;
};

// A new message to the client of the current row.
void StartMessage(TMessage &m, TDataSet *ARows)
{
    // Clears Lines and IDs as well; without this the previous client's appointments would go out
    // to the next one.
    m = TMessage();
    m.ClientID = ARows->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger();
    m.LocationID = ARows->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger();
    // Template, sender and recipients are taken from the first row of a group only; its later rows
    // add nothing but appointment lines.
    m.Subject = Text(ARows, "EMAIL_SUBJECT");
    m.Header = Text(ARows, "EMAIL_HEADER");
    m.Footer = Text(ARows, "EMAIL_FOOTER");
    m.From = Text(ARows, "FROM_ADDRESS").trimmed();
    m.FromName = Text(ARows, "FROM_FULLNAME");
    // Fills To and Cc from the two addresses. If To comes out empty, SendMessage skips the whole
    // message.
    KalmoraEmailRecipients(Text(ARows, "HOME_EMAIL"), Text(ARows, "WORK_EMAIL"), m.To, m.Cc);
    m.ClientName = Text(ARows, "DISPLAY_NAME");
    m.Greeting = KalmoraEmailGreeting(Text(ARows, "CLIENT_FIRSTNAME"));
}

// The appointment of the current row, added to the message.
void AddAppointmentLine(TMessage &m, TDataSet *ARows)
{
    m.IDs << Text(ARows, "ID");
    m.Lines << KalmoraAppointmentEmailLines(ARows->FieldByName(QStringLiteral("START_TIME"))->AsInteger(),
                                           ARows->FieldByName(QStringLiteral("APPOINTMENT_DATE"))->AsDateTime().date(),
                                           Text(ARows, "RESOURCE_NAME"), Text(ARows, "VIRTUAL_LINK"));
}

// Shows nothing when there are no shared resources, so callers must still return by themselves.
void FailNotice(const QString &AInstruction, const QString &AContent, TMsgDlgType AType = mtError)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, KalmoraEmailNotificationTitle, AInstruction, AContent);
}

void ShowWait()
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while sending appointment email(s)..."));
}

void HideWait()
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->EndWait();
}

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
    // Rights and application state are read when the view initialises, not while the form is being
    // constructed.
    OnViewInitialize = [this](QObject *, TKCustomModule *) {
        btnPrint->setEnabled(Granted(KalmoraScreens::AppointmentReminderListReport, 0x8000, -1));
        // Visible only in the debug state, but the enabled flag set above counts even while the
        // button is hidden: it decides whether the report opens after mailing.
        btnPrint->setVisible(KalmoraGlobalResources &&
                             KalmoraGlobalResources->ApplicationState().Contains(TKalmoraApplicationStateItem::iasDebug));
        DialogInitialize();
    };
}

void TKalmoraEmailApptNotificationDialogModuleForm::btnPrintClick()
{
    if (Granted(KalmoraScreens::AppointmentReminderListReport, 0x8000, -1))
        OpenReport(QStringLiteral("ApptNotification"));
}

void TKalmoraEmailApptNotificationDialogModuleForm::btnEmailClick()
{
    using namespace KalmoraEmailApptNotificationDialogModuleLocal;
    // Reset before the early returns, so SentCount() gives 0 for a run that stopped before
    // mailing.
    FSentCount = 0;
    std::unique_ptr<TDataSet> global(
        OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GlobalSettings"), QStringList(), QVariantList()));
    const TKalmoraMailAccount account = KalmoraMailAccount(global.get());
    // The account has been read out by now, so the settings dataset is released before the
    // appointment query.
    global.reset();
    if (account.Host.isEmpty()) {
        FailNotice(KalmoraEmailNotificationFailed, KalmoraEmailAccountMissing);
        return;
    }
    QStringList params = FilterParams();
    QVariantList args = FilterArgs();
    // Names and values are two parallel lists, so each addition to one needs its partner in the
    // other.
    params << QStringLiteral("IgnoreEmailed");
    // The box says "include" while the parameter says "ignore", hence the negation: a ticked box
    // sends the "no" value.
    args << BoolToYN(!chkIncludingEmailed->isChecked());
    std::unique_ptr<TDataSet> rows(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("EMAIL_APPOINTMENTS"),
                                             params, args));
    if (!rows || rows->IsEmpty()) {
        FailNotice(KalmoraEmailNotificationFailed, QStringLiteral("Can't find any appointment!"), mtWarning);
        return;
    }
    ShowWait();
    TKalmoraServerMailClient smtp(KalmoraCustomResources, TKalmoraMailAccountKind::Practice);
    KalmoraApplyMailAccount(smtp, account);
    if (!smtp.Connect(account.UserName, account.Password)) {
        HideWait();
        FailNotice(KalmoraEmailNotificationFailed, KalmoraSMTPConnectError(smtp, account));
        return;
    }
    rows->First();
    if (Text(rows.get(), "FROM_ADDRESS").trimmed().isEmpty()) {
        HideWait();
        FailNotice(KalmoraEmailNotificationFailed, QStringLiteral("Email-from address is missing"));
        // Closed by hand because the guard that disconnects is only set up further down.
        smtp.Disconnect();
        return;
    }
    {
        // The connection and the wait box close on every way out: marking an
        // appointment mailed is a server call that may fail.
        TFinally end{[&] { smtp.Disconnect(); }};
        try {
            EmailClients(smtp, rows.get());
        } catch (...) {
            // Covers the failing way out only; the normal way hides the box after the block, once
            // the guard has disconnected.
            HideWait();
            throw;
        }
    }
    HideWait();
    // Opens the report after every completed run, even one in which single messages failed.
    if (btnPrint->isEnabled())
        btnPrintClick();
}

// One message a client and office, of the appointments of its rows in turn.
void TKalmoraEmailApptNotificationDialogModuleForm::EmailClients(TKalmoraServerMailClient &ASmtp, TDataSet *ARows)
{
    using namespace KalmoraEmailApptNotificationDialogModuleLocal;
    TMessage m;
    // Needs a non-empty dataset standing on a row; the caller has checked for rows and called
    // First().
    StartMessage(m, ARows);
    for (ARows->First(); !ARows->Eof(); ARows->Next()) {
        const int client = ARows->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger();
        const int location = ARows->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger();
        // A change of client or office closes the message. Rows (7,1), (7,1), (7,2), (9,2) give
        // three messages, the first with two appointments. Only neighbouring rows are compared, so
        // the grouping depends on the order in which the query returns them.
        if (client != m.ClientID || location != m.LocationID) {
            SendMessage(ASmtp, m, true);
            StartMessage(m, ARows);
        }
        AddAppointmentLine(m, ARows);
    }
    // The last group has no following row to trigger its sending, so it is sent here.
    if (!m.IDs.isEmpty())
        SendMessage(ASmtp, m, false);
}

// Sends the message and marks its appointments mailed; a failure is told and
// the walk goes on (AMore: the wait box shows again).
void TKalmoraEmailApptNotificationDialogModuleForm::SendMessage(
    TKalmoraServerMailClient &ASmtp, const KalmoraEmailApptNotificationDialogModuleLocal::TMessage &m, bool AMore)
{
    using namespace KalmoraEmailApptNotificationDialogModuleLocal;
    // no address: nothing goes out and nothing is marked
    if (m.To.isEmpty())
        return;
    // Collects both kinds of failure: text returned by MailSync and a thrown exception. Empty
    // means the mail was sent.
    QString error;
    ASmtp.EmailFrom = m.From;
    ASmtp.EmailFromFullName = m.FromName;
    try {
        error = ASmtp.MailSync(m.To, m.Cc, m.Subject,
                               KalmoraAppointmentEmailBody(m.Greeting, m.Header, m.Lines, m.Footer)
                                   .join(QStringLiteral("\r\n")),
                               {});
    } catch (const std::exception &E) {
        error = QString::fromUtf8(E.what());
        // An exception without text must not leave error empty, or the message would count as sent
        // and be marked.
        if (error.isEmpty())
            error = QStringLiteral("Unknown error");
    }
    if (error.isEmpty()) {
        // Outside the try on purpose: a failing mark is not reported as a mail failure but leaves
        // through EmailClients and ends the run, before the count goes up.
        CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("EmailAppointment"), {m.IDs.join(QLatin1Char(','))});
        ++FSentCount;
        return;
    }
    HideWait();
    FailNotice(QStringLiteral("Failed to email appointment notification(s) to %1").arg(m.ClientName), error);
    if (AMore)
        ShowWait();
}
