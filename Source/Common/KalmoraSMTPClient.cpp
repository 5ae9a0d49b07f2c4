/*
 * Composes emails as MIME text and sends them through libcurl's SMTP support. The settings of one
 * session are copied into a TTransfer, whose Perform does the network work without touching the
 * client object, so it can run on another thread. Connect tries the server and login without
 * sending and keeps the login for later transfers; the synchronous sends go through SendTransfer,
 * which repeats that trial when the client is not marked connected. Mail sends on a thread of its
 * own and posts the result back to the application's thread. Each transfer opens its own session,
 * so the connected flag records a successful trial, not an open connection. Results reach the
 * client's shared state and log through RequestDone.
 */
#include "KalmoraSMTPClient.h"

#include "KalmoraOutsideCall.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>

namespace KalmoraSMTPClientLocal {

// Perform may run on several threads at once, while libcurl's global start must happen once and
// before any handle is made; call_once makes the later threads wait for the first.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Accepts printable characters only, codes 32 to 126. Tabs and line breaks fail the test as well,
// so HeaderText encodes a subject holding a line break instead of letting it end the header line.
bool IsAscii(const QString &AText)
{
    for (QChar c : AText)
        if (c.unicode() > 126 || c.unicode() < 32)
            return false;
    return true;
}

// Non-ASCII header text as an encoded word, so any mail reader shows it right.
QByteArray HeaderText(const QString &AText)
{
    if (IsAscii(AText))
        return AText.toLatin1();
    // The character é is C3 A9 in UTF-8 and becomes "=?UTF-8?B?w6k=?=".
    return "=?UTF-8?B?" + AText.toUtf8().toBase64() + "?=";
}

// Quoted-printable with lines of at most 76 characters.
QByteArray QuotedPrintable(const QByteArray &AText)
{
    QByteArray out, line;
    // Line ends are brought down to a bare "\n" so the loop has one case to handle; flush writes
    // them back as CRLF.
    const QByteArray text = QByteArray(AText).replace("\r\n", "\n");
    // A hard flush ends a line of the text; a soft one ends with "=", which the reader removes
    // again when joining the lines. A blank or tab at the end of a hard line is encoded, since
    // mail servers may strip it: "a " becomes "a=20".
    auto flush = [&](bool Hard) {
        if (Hard && !line.isEmpty() && (line.endsWith(' ') || line.endsWith('\t'))) {
            const char last = line.back();
            line.chop(1);
            line += "=" + QByteArray::number(uchar(last), 16).toUpper().rightJustified(2, '0');
        }
        out += line + (Hard ? "\r\n" : "=\r\n");
        line.clear();
    };
    for (char ch : text) {
        if (ch == '\n') {
            flush(true);
            continue;
        }
        const uchar c = uchar(ch);
        QByteArray piece;
        if ((c >= 33 && c <= 126 && c != '=') || c == ' ' || c == '\t')
            piece = QByteArray(1, ch);
        else
            piece = "=" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
        // Breaking before 75 is passed leaves column 76 for the "=" of the soft break. The piece
        // is added whole, so an escape such as "=3D" is never cut in two.
        if (line.size() + piece.size() > 75)
            flush(false);
        line += piece;
    }
    // Text without a final line break gets one; text that ends with one gets no second, and empty
    // text stays empty.
    if (!line.isEmpty())
        flush(true);
    return out;
}

// A full line of 76 characters holds 57 bytes. 100 bytes encode to 136 characters, giving lines of
// 76 and 60.
QByteArray Base64Lines(const QByteArray &AData)
{
    const QByteArray b = AData.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

// Goes by the last extension in any case, so "Report.PDF" is a PDF. Other extensions, or none, are
// sent as plain binary data.
QByteArray MimeType(const QString &AFileName)
{
    const QString ext = QFileInfo(AFileName).suffix().toLower();
    if (ext == QLatin1String("pdf"))
        return "application/pdf";
    if (ext == QLatin1String("txt") || ext == QLatin1String("csv"))
        return "text/plain";
    if (ext == QLatin1String("xlsx"))
        return "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    return "application/octet-stream";
}

// Declared ahead because Perform hands both to libcurl, while their bodies need the transfer
// type's members.
size_t ReadBody(char *ABuffer, size_t ASize, size_t ACount, void *AUser);
int Trace(CURL *, curl_infotype AType, char *AData, size_t ASize, void *AUser);

} // namespace KalmoraSMTPClientLocal

// One session with the server: set up on the caller's thread, performed on a worker.
void TKalmoraSMTPClient::TTransfer::Perform()
{
    KalmoraSMTPClientLocal::GlobalInit();
    CURL *c = curl_easy_init();
    // Failures are stored in Code and Error rather than thrown, because an exception leaving the
    // worker thread would end the program.
    if (!c) {
        Code = CURLE_FAILED_INIT;
        Error = QStringLiteral("The mail library could not start.");
        return;
    }
    char errbuf[CURL_ERROR_SIZE] = {0};
    // libcurl does not copy the recipient list, so it must live until curl_easy_perform has
    // returned. The strings in it are copies, which is why the temporary in the loop is enough.
    curl_slist *rcpt = nullptr;
    for (const QByteArray &r : Recipients)
        rcpt = curl_slist_append(rcpt, ("<" + r + ">").constData());
    const QByteArray from = "<" + From + ">";
    curl_easy_setopt(c, CURLOPT_URL, Url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    // Keeps libcurl from using signals for its timeouts, which does not work reliably in a program
    // with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, Timeout);
    // Together with the next option this stops a stalled session: less than one byte a second for
    // Timeout seconds. There is no limit on the whole transfer, so a large attachment on a slow
    // line may take longer as long as data moves.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, Timeout);
    // Always verify the server, at TLS 1.2 or later, with the library's default ciphers.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host that was asked for, not merely that
    // it is valid.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    // With no file given, libcurl keeps its built-in choice of certificate authorities.
    if (!CAFile.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, CAFile.constData());
    // The session starts in plain text and must switch to TLS before the login. CURLUSESSL_ALL
    // makes it fail when the server does not offer the switch, instead of going on unencrypted.
    if (Explicit)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // If either the user or the password is empty, no login is attempted, as for a relay that
    // accepts mail without one.
    if (!User.isEmpty() && !Password.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, User.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, Password.constData());
        curl_easy_setopt(c, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
    }
    if (WantTrace) {
        curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, KalmoraSMTPClientLocal::Trace);
        curl_easy_setopt(c, CURLOPT_DEBUGDATA, this);
        curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    }
    // Stops once the connection is set up, with TLS and login where they apply, so no sender,
    // recipient or body is needed.
    if (ConnectOnly)
        curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    else {
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, KalmoraSMTPClientLocal::ReadBody);
        curl_easy_setopt(c, CURLOPT_READDATA, this);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(Message.size()));
    }
    const CURLcode rc = curl_easy_perform(c);
    Code = int(rc);
    if (rc != CURLE_OK) {
        // The error buffer has the more detailed text but may stay empty; the general text for the
        // code then stands in.
        Error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
        long reply = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
        // Codes from 400 up are the server's refusals: 550 adds " (server reply 550)", while the
        // 250 of an earlier successful step adds nothing.
        if (reply >= 400)
            Error += QStringLiteral(" (server reply %1)").arg(reply);
    }
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
}

namespace KalmoraSMTPClientLocal {

// Hands out the message piece by piece and remembers the position in Sent. With a 65,536-byte
// buffer, 100,000 bytes go as 65,536 and 34,464, and a further call returns 0, the end of the
// data. Sent is not reset, so a transfer is good for one run.
size_t ReadBody(char *ABuffer, size_t ASize, size_t ACount, void *AUser)
{
    auto *t = static_cast<TKalmoraSMTPClient::TTransfer *>(AUser);
    const qsizetype n = std::min<qsizetype>(qsizetype(ASize * ACount), t->Message.size() - t->Sent);
    memcpy(ABuffer, t->Message.constData() + t->Sent, size_t(n));
    t->Sent += n;
    return size_t(n);
}

// Collects lines in the transfer instead of writing to the client's log, because this runs on
// whichever thread performs the transfer; RequestDone copies them over later.
int Trace(CURL *, curl_infotype AType, char *AData, size_t ASize, void *AUser)
{
    auto *t = static_cast<TKalmoraSMTPClient::TTransfer *>(AUser);
    (void)t;
    // The message itself arrives as CURLINFO_DATA_OUT, which is left out here.
    if (AType == CURLINFO_TEXT || AType == CURLINFO_HEADER_IN || AType == CURLINFO_HEADER_OUT) {
        QString line = QString::fromUtf8(AData, qsizetype(ASize)).trimmed();
        // The login exchange carries the password in base64: keep it out of the log.
        if (AType == CURLINFO_HEADER_OUT && line.startsWith(QLatin1String("AUTH")))
            line = QStringLiteral("AUTH ...");
        if (!line.isEmpty())
            t->TraceLines << line;
    }
    return 0;
}

} // namespace KalmoraSMTPClientLocal

TKalmoraSMTPClient::TKalmoraSMTPClient(QObject *AOwner) : QObject(AOwner) {}

TKalmoraSMTPClient::~TKalmoraSMTPClient() = default;

QString TKalmoraSMTPClient::SenderText() const
{
    if (EmailFromFullName.isEmpty())
        return EmailFrom;
    return QStringLiteral("\"%1\" <%2>").arg(EmailFromFullName, EmailFrom);
}

// Splits at commas and semicolons and takes what stands between the last pair of angle brackets,
// or else the whole trimmed part. "Desk <A>; B, ," gives A and B; blank parts are dropped.
QStringList TKalmoraSMTPClient::Addresses(const QString &AList)
{
    QStringList r;
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    for (QString part : AList.split(separators, Qt::SkipEmptyParts)) {
        part = part.trimmed();
        const qsizetype lt = part.lastIndexOf(QLatin1Char('<'));
        const qsizetype gt = part.lastIndexOf(QLatin1Char('>'));
        if (lt >= 0 && gt > lt)
            part = part.mid(lt + 1, gt - lt - 1).trimmed();
        if (!part.isEmpty())
            r << part;
    }
    return r;
}

// Writes the headers, then the text as the first part and one further part per attachment. The To
// and Cc lines are only what the reader sees; delivery follows the recipient list of the transfer.
QByteArray TKalmoraSMTPClient::BuildMessage(const QString &MailTo, const QString &CcTo, const QString &Subject,
                                            const QString &EmailText, const QStringList &Attachments) const
{
    using namespace KalmoraSMTPClientLocal;
    QByteArray sender;
    if (EmailFromFullName.isEmpty())
        sender = EmailFrom.toUtf8();
    else
        sender = "\"" + HeaderText(EmailFromFullName) + "\" <" + EmailFrom.toUtf8() + ">";
    // "=_" cannot occur in the encoded parts: quoted-printable follows "=" with hex digits or a
    // line break, and base64 has no underscore. No content can therefore be mistaken for the
    // boundary.
    const QByteArray boundary = "=_kalmora_" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
    QByteArray m;
    m += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    m += "Sender: " + sender + "\r\n";
    m += "From: " + sender + "\r\n";
    m += "To: " + HeaderText(MailTo) + "\r\n";
    if (!CcTo.trimmed().isEmpty())
        m += "Cc: " + HeaderText(CcTo) + "\r\n";
    m += "Subject: " + HeaderText(Subject) + "\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "This is a multi-part message in MIME format.\r\n\r\n";
    m += "--" + boundary + "\r\n";
    m += "Content-Type: " + ContentType.toLatin1() + "; charset=UTF-8\r\n";
    m += "Content-Transfer-Encoding: quoted-printable\r\n\r\n";
    m += QuotedPrintable(EmailText.toUtf8());
    for (const QString &file : Attachments) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            continue; // the jobs check their attachments before sending
        const QByteArray name = HeaderText(QFileInfo(file).fileName());
        // The line break before the dashes belongs to the boundary, not to the part it closes.
        m += "\r\n--" + boundary + "\r\n";
        m += "Content-Type: " + MimeType(file) + "; name=\"" + name + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n\r\n";
        m += Base64Lines(f.readAll());
    }
    // The two dashes after the boundary mark the end of the last part.
    m += "\r\n--" + boundary + "--\r\n";
    return m;
}

// Records the outcome of the latest request; a success clears the previous error text. The trace
// goes into the log ahead of the summary line.
void TKalmoraSMTPClient::RequestDone(const QString &ARequest, int ACode, const QString &AMessage,
                                     const QStringList &ATrace)
{
    FRequestCode = ARequest;
    FErrorCode = ACode;
    FErrorMessage = ACode == 0 ? QString() : AMessage;
    if (Log) {
        *Log << ATrace;
        if (ACode == 0)
            *Log << QStringLiteral("RequestDone Rq=%1 No Error").arg(ARequest);
        else
            *Log << QStringLiteral("RequestDone Rq=%1 Error: %2").arg(ARequest, FErrorMessage);
    }
}

void TKalmoraSMTPClient::Wait(const std::function<void()> &AWork)
{
    // Without WaitInEventLoop the work runs right here and blocks the calling thread until it is
    // done.
    if (!WaitInEventLoop) {
        AWork();
        return;
    }
    KalmoraWaitOffThread(AWork);
}

void TKalmoraSMTPClient::Run(TTransfer &ATransfer)
{
    // The transfer is captured by reference and its results are read straight after Run, so Wait
    // must not return before the work has finished.
    Wait([&ATransfer] { ATransfer.Perform(); });
}

namespace KalmoraSMTPClientLocal {

QByteArray Url(const QString &AHost, const QString &APort, TKalmoraSslType AType)
{
    QString port = APort.trimmed();
    bool numeric = false;
    port.toInt(&numeric);
    // A port that is not a number falls back to the default: 465 for sslImplicit, 25 otherwise,
    // explicit TLS included, because that starts on a plain connection. " 587 " is trimmed and
    // kept.
    if (!numeric)
        port = AType == sslImplicit ? QStringLiteral("465") : QStringLiteral("25");
    return (AType == sslImplicit ? "smtps://" : "smtp://") + AHost.trimmed().toUtf8() + ":" + port.toLatin1();
}

// The client's own file takes precedence. An empty result makes Perform leave the certificate
// option unset.
QByteArray CAFileOf(const QString &AClientsOwn)
{
    const QString file =
        AClientsOwn.isEmpty() ? Seams::Call(KalmoraMailSeams::CAFile, [] { return QString(); }) : AClientsOwn;
    return file.toLocal8Bit();
}

} // namespace KalmoraSMTPClientLocal

// The login is stored before the outcome is known, so after a failed trial SendTransfer can try
// again with the same one.
bool TKalmoraSMTPClient::Connect(const QString &AUsername, const QString &APassword)
{
    FUsername = AUsername;
    FPassword = APassword;
    TTransfer t;
    t.Url = KalmoraSMTPClientLocal::Url(Host, Port, SslType);
    t.Explicit = SslType == sslExplicity;
    t.User = AUsername.toUtf8();
    t.Password = APassword.toUtf8();
    t.CAFile = KalmoraSMTPClientLocal::CAFileOf(CAFile);
    t.ConnectOnly = true;
    t.WantTrace = Log != nullptr;
    t.Timeout = TimeoutSeconds;
    Run(t);
    RequestDone(QStringLiteral("Connect"), t.Code, t.Error, t.TraceLines);
    FConnected = t.Code == 0;
    return FConnected;
}

// Copies everything the session needs, so later changes to the client do not affect it. The shared
// pointer lets the thread started by Mail keep the transfer alive after Mail has returned. The
// login is the one last given to Connect.
std::shared_ptr<TKalmoraSMTPClient::TTransfer> TKalmoraSMTPClient::NewTransfer(const QString &AFrom,
                                                                               const QStringList &ARecipients,
                                                                               const QByteArray &AMessage) const
{
    auto t = std::make_shared<TTransfer>();
    t->Url = KalmoraSMTPClientLocal::Url(Host, Port, SslType);
    t->Explicit = SslType == sslExplicity;
    t->User = FUsername.toUtf8();
    t->Password = FPassword.toUtf8();
    t->CAFile = KalmoraSMTPClientLocal::CAFileOf(CAFile);
    t->From = AFrom.toUtf8();
    for (const QString &a : ARecipients)
        t->Recipients << a.toUtf8();
    t->Message = AMessage;
    t->WantTrace = Log != nullptr;
    t->Timeout = TimeoutSeconds;
    return t;
}

// Returns an empty text on success and the reason otherwise.
QString TKalmoraSMTPClient::SendTransfer(TTransfer &ATransfer)
{
    if (!FConnected && !Connect(FUsername, FPassword))
        return FErrorMessage.isEmpty() ? QStringLiteral("The mail server could not be reached.") : FErrorMessage;
    Run(ATransfer);
    RequestDone(QStringLiteral("Mail"), ATransfer.Code, ATransfer.Error, ATransfer.TraceLines);
    if (ATransfer.Code != 0) {
        // Makes the next send try the server again first. Disconnect records a successful "Quit",
        // which clears FErrorMessage, so the reason returned below comes from the transfer.
        Disconnect();
        return ATransfer.Error.isEmpty() ? QStringLiteral("The email could not be sent.") : ATransfer.Error;
    }
    return QString();
}

QString TKalmoraSMTPClient::MailSync(const QString &MailTo, const QString &CcTo, const QString &Subject,
                                     const QString &EmailText, const QStringList &Attachments)
{
    auto t = NewTransfer(EmailFrom, Addresses(MailTo) + Addresses(CcTo),
                         BuildMessage(MailTo, CcTo, Subject, EmailText, Attachments));
    return SendTransfer(*t);
}

// Sends a finished message byte for byte, adding no headers. Recipients must be bare addresses:
// they do not pass through Addresses, and Perform adds the angle brackets.
QString TKalmoraSMTPClient::MailMessage(const QString &AFrom, const QStringList &ARecipients, const QByteArray &AMessage)
{
    auto t = NewTransfer(AFrom, ARecipients, AMessage);
    return SendTransfer(*t);
}

// Returns at once, without the trial SendTransfer makes; a wrong server or login shows up in the
// result. The message is built before the thread starts, so attachments are read on the caller's
// thread.
void TKalmoraSMTPClient::Mail(const QString &MailTo, const QString &CcTo, const QString &Subject,
                              const QString &EmailText, const QStringList &Attachments)
{
    std::shared_ptr<TTransfer> t = NewTransfer(EmailFrom, Addresses(MailTo) + Addresses(CcTo),
                                               BuildMessage(MailTo, CcTo, Subject, EmailText, Attachments));
    // The client may be destroyed while the mail is on its way. The worker only carries this
    // pointer along; it is tested in the queued call on the application's thread, where a
    // destroyed client reads as null and the result is dropped.
    QPointer<TKalmoraSMTPClient> self(this);
    std::thread([t, self] {
        t->Perform();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [t, self] {
                if (!self)
                    return;
                self->RequestDone(QStringLiteral("Mail"), t->Code, t->Error, t->TraceLines);
                if (self->OnMailDone)
                    self->OnMailDone(t->Code == 0 ? QString() : t->Error);
            },
            Qt::QueuedConnection);
    }).detach();
}

// Clears the flag, so the next SendTransfer runs Connect first. When the client is not marked
// connected, nothing is recorded or logged.
void TKalmoraSMTPClient::Disconnect()
{
    // Each transfer ends its session with QUIT; nothing stays open.
    if (FConnected)
        RequestDone(QStringLiteral("Quit"), 0, QString(), {});
    FConnected = false;
}

// Ignores case and surrounding blanks, so " e " means explicit TLS. An empty or unknown code means
// no TLS.
TKalmoraSslType KalmoraSslTypeOf(const QString &ACode)
{
    const QString code = ACode.trimmed().toUpper();
    if (code == QLatin1String("I"))
        return sslImplicit;
    if (code == QLatin1String("E"))
        return sslExplicity;
    return sslNone;
}

// Checks the shape only: the first @ is not at the start, and the last dot comes after it and is
// not the final character. Whether the domain or mailbox exists is not tested.
bool IsPlausibleEmailAddress(const QString &AText)
{
    if (AText.size() < 5)
        return false;
    const qsizetype at = AText.indexOf(QLatin1Char('@'));
    const qsizetype dot = AText.lastIndexOf(QLatin1Char('.'));
    return at > 0 && dot > at && dot < AText.size() - 1;
}
