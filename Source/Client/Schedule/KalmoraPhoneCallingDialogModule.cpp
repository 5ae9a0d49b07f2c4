/*
 * Turns the appointments that match the dialog's choices into reminder-call batches, one for each
 * run of rows with the same location, and posts each batch under the user name and password found
 * in that run's first row. btnCallClick holds the process lock from before the query until it
 * returns, and SendBatch does the posting, stores the answers and keeps a local copy. A batch that
 * fails is reported and the following ones are still tried. When at least one call was queued and
 * the print button is enabled, the list report opens and the dialog hides.
 */
#include "KalmoraPhoneCallingDialogModule.h"

#include "DB.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Finally.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "Kalmora3rdPartyClients.h"
#include "KalmoraAppointmentNotification.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "PhoneCallIntegration.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <memory>

namespace KalmoraPhoneCallingDialogModuleLocal {

const TKalmoraModuleRegistrar<TKalmoraPhoneCallingModule> Registrar;
constexpr int ProcessID = KalmoraActionRights::PhoneCallAppointmentNotification;
const QString Title = QStringLiteral("Phone Call Notification");

// Without the shared resources object the message is dropped silently, so callers must not count
// on the user having seen it.
void Show(TMsgDlgType AType, const QString &ATitle, const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, AContent);
}

} // namespace KalmoraPhoneCallingDialogModuleLocal

TKalmoraPhoneCallingDialogModuleForm::TKalmoraPhoneCallingDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraNotificationDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraPhoneCallingDialogModuleForm"));
    setWindowTitle(QStringLiteral("Phone Calling Notification"));
    btnAction->setText(QStringLiteral("Call"));
    lblResources->setText(QStringLiteral("  Provider"));
    connect(btnAction, &QPushButton::clicked, this, [this] { btnCallClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    OnViewInitialize = [this](QObject *, TKCustomModule *) {
        // Hiding the button does not disable it: the isEnabled test in btnCallClick still passes,
        // so outside the debug state the report opens after a successful run all the same.
        btnPrint->setVisible(KalmoraGlobalResources &&
                             KalmoraGlobalResources->ApplicationState().Contains(TKalmoraApplicationStateItem::iasDebug));
        DialogInitialize();
    };
}

void TKalmoraPhoneCallingDialogModuleForm::btnPrintClick()
{
    OpenReport(QStringLiteral("PhoneCalls"));
}

QString TKalmoraPhoneCallingDialogModuleForm::BatchFolder()
{
    // SendBatch appends the file name directly to this text, so a folder supplied through the seam
    // has to end with a slash as the default does.
    return Seams::Call(KalmoraScheduleSeams::PhoneCallBatchFolder,
                       [] { return GetLocalAppDataFolder() + QStringLiteral("PhoneCalls/"); });
}

void TKalmoraPhoneCallingDialogModuleForm::btnCallClick()
{
    using namespace KalmoraPhoneCallingDialogModuleLocal;
    // An empty answer means the lock is now ours; otherwise it names the user who holds it. The
    // early return must stay above the release guard, or leaving here would unlock the other
    // user's run.
    const QString holder = LockProcess(ProcessID, 0);
    if (!holder.isEmpty()) {
        Show(mtError, Title, QStringLiteral("Unable to send phone call notification(s)"),
             QStringLiteral("%1 is sending phone call notifications. Only one person can process at a time.").arg(holder));
        return;
    }
    // the lock and the cursor are given back on every way out
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFinally release{[this] {
        QApplication::restoreOverrideCursor();
        UnlockProcess(ProcessID, 0);
    }};
    std::unique_ptr<TDataSet> rows(
        OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("PHONE_CALLS"), FilterParams(), FilterArgs()));
    if (!rows || rows->IsEmpty()) {
        Show(mtWarning, Title, QStringLiteral("Failed to send appointment phone notification(s)!"),
             QStringLiteral("Can't find any appointment!"));
        return;
    }
    rows->First();
    // Batches are cut where LOCATION_ID changes from one row to the next. Rows for locations 3, 3,
    // 5 give two batches, while 3, 5, 3 would give three, so the query's order decides how many
    // posts go out.
    int location = rows->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger();
    QString user = rows->FieldByName(QStringLiteral("USER_NAME"))->AsString();
    QString password = rows->FieldByName(QStringLiteral("PASS_WORD"))->AsString();
    QString batch;
    bool queued = false;
    for (; !rows->Eof(); rows->Next()) {
        const int rowLocation = rows->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger();
        if (rowLocation != location) {
            // The call stands left of the || on purpose: with queued first, one successful batch
            // would short-circuit and the later offices would not be posted.
            if (!batch.isEmpty())
                queued = SendBatch(batch, user, password) || queued;
            batch.clear();
            location = rowLocation;
            user = rows->FieldByName(QStringLiteral("USER_NAME"))->AsString();
            password = rows->FieldByName(QStringLiteral("PASS_WORD"))->AsString();
        }
        batch += KalmoraPhoneCallLine(rows.get()) + QStringLiteral("\r\n");
    }
    // The last location has no change of location after it to trigger its post, so it is sent
    // here.
    if (!batch.isEmpty())
        queued = SendBatch(batch, user, password) || queued;
    // When nothing was queued the dialog stays open with its choices, ready for another attempt.
    if (queued && btnPrint->isEnabled()) {
        btnPrintClick();
        setProperty("ModalResult", mrOk);
        hide();
    }
}

// Exceptions end here as a message and false, which lets the caller's loop go on with the next
// office.
bool TKalmoraPhoneCallingDialogModuleForm::SendBatch(const QString &ALines, const QString &AUserName,
                                                     const QString &APassword)
{
    using namespace KalmoraPhoneCallingDialogModuleLocal;
    const QString failed = QStringLiteral("Failed to send phone calls!");
    QStringList ids;
    try {
        TKalmoraPhoneCall call(KalmoraGlobalResources ? KalmoraGlobalResources->OutsideServices().Settings().PhoneCallUrl
                                                      : QString());
        // The seam may adjust the client before anything is posted.
        if (const auto prepare = Seams::Find(KalmoraScheduleSeams::PhoneCallClient))
            prepare(call);
        const QString answer = call.Post(AUserName, APassword, ALines);
        QStringList bad;
        // Good lines count even when others are malformed: their calls are
        // queued at the service already. The warning then shows the whole
        // answer, as the service gave it.
        for (const TKalmoraCallAnswerLine &line : KalmoraReadCallAnswer(answer, bad)) {
            if (line.Status.compare(QLatin1String("Queued"), Qt::CaseInsensitive) == 0)
                ids << QString::number(line.ID);
            else
                CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("SetAppointmentMessage"),
                         {QString::number(line.ID), line.Status});
        }
        // The copy of what went out, for the office's records.
        QDir().mkpath(BatchFolder());
        QFile::setPermissions(BatchFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The copy is made after the post, and a file that cannot be opened is skipped without
        // failing the batch.
        QFile copy(BatchFolder() + QStringLiteral("AUTOCALL") +
                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")) + QStringLiteral(".csv"));
        if (copy.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            copy.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
            copy.write(ALines.toUtf8());
        }
        if (!ids.isEmpty())
            CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("PhoneCall"), {ids.join(QLatin1Char(',')), -1});
        // Malformed lines bring up the warning but do not change the result: a batch with one
        // queued and one bad line still returns true.
        if (!bad.isEmpty())
            Show(mtWarning, QStringLiteral("Phone call"), failed, answer);
    } catch (const std::exception &E) {
        Show(mtError, QStringLiteral("Phone call"), failed, QString::fromUtf8(E.what()));
        return false;
    }
    return !ids.isEmpty();
}
