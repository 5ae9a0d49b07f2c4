/*
 * Speaks enough SMTP to take mail from a client and reads the kept messages back as headers, text
 * and attachments. Each connection has one session, shared by the lambdas of incomingConnection:
 * readyRead fills its buffer and hands whole lines to handleLine or, in the Data state, collects
 * the text up to the lone dot and stores it in Messages. The mail methods parse Raw afresh on each
 * call, through Split, Parts and DecodeBody.
 */
#include "TestSmtpServer.h"

#include <QRegularExpression>
#include <QSslSocket>

namespace TestSmtpServerLocal {

// What one connection remembers between lines. State decides how the next input is read: as a
// command, as a base64 user name or password, or as message text.
struct TSession
{
    QByteArray Buffer;
    enum { Command, AuthUser, AuthPassword, Data } State = Command;
    QString User, PendingUser;
    bool LoggedIn = false;
    TTestMail Mail;
    bool HasFrom = false;
};

// Replaces one encoded word per round until none is left: "=?UTF-8?B?SGk=?= you" becomes "Hi you".
// Words in another charset or in Q encoding stay as sent.
QString DecodeWords(const QByteArray &AText)
{
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="),
                                         QRegularExpression::CaseInsensitiveOption);
    QString s = QString::fromUtf8(AText);
    QRegularExpressionMatch m;
    while ((m = word.match(s)).hasMatch())
        s.replace(m.capturedStart(), m.capturedLength(),
                  QString::fromUtf8(QByteArray::fromBase64(m.captured(1).toLatin1())));
    return s;
}

QByteArray DecodeQuotedPrintable(const QByteArray &AText)
{
    QByteArray out;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        if (AText[i] != '=') {
            out += AText[i];
            continue;
        }
        // An equals sign at the end of a line is a soft break and yields nothing; otherwise two
        // hex digits follow, so "a=3Db" gives "a=b". Either way the loop's own step and these two
        // pass three characters.
        if (AText.mid(i + 1, 2) == "\r\n") {
            i += 2;
            continue;
        }
        out += char(AText.mid(i + 1, 2).toInt(nullptr, 16));
        i += 2;
    }
    return out;
}

// Splits a message into its head and the parts of its multipart body.
struct TPart
{
    QByteArray Head, Body;
    QByteArray Header(const QByteArray &AName) const
    {
        // Names match in any letter case and the first match wins; trimming also removes the
        // carriage return that splitting at the line feed leaves.
        for (const QByteArray &line : Head.split('\n'))
            if (line.toLower().startsWith(AName.toLower() + ":"))
                return line.mid(AName.size() + 1).trimmed();
        return QByteArray();
    }
};

// Cuts at the first blank line, which goes to neither side: "A: 1\r\n\r\nhi" gives the head "A: 1"
// and the body "hi".
TPart Split(const QByteArray &ARaw)
{
    const qsizetype end = ARaw.indexOf("\r\n\r\n");
    return {ARaw.left(end), end < 0 ? QByteArray() : ARaw.mid(end + 4)};
}

std::vector<TPart> Parts(const QByteArray &ARaw)
{
    const TPart whole = Split(ARaw);
    static const QRegularExpression b(QStringLiteral("boundary=\"([^\"]+)\""));
    const auto m = b.match(QString::fromLatin1(whole.Header("Content-Type")));
    std::vector<TPart> parts;
    // Without a quoted boundary the message counts as a single part, so callers need no separate
    // case for plain mail.
    if (!m.hasMatch())
        return {whole};
    const QByteArray boundary = "--" + m.captured(1).toLatin1();
    const QList<QByteArray> pieces = whole.Body.split('\n');
    QByteArray current;
    bool inside = false;
    for (const QByteArray &lineN : pieces) {
        const QByteArray line = lineN.endsWith('\r') ? lineN.chopped(1) : lineN;
        if (line.startsWith(boundary)) {
            if (inside) {
                current.chop(2); // the line break before the boundary
                parts.push_back(Split(current));
            }
            current.clear();
            // The closing line carries two more dashes and ends collecting. With boundary "b", the
            // lines "--b", "--b", "--b--" enclose two parts; text before the first or after the
            // last is ignored.
            inside = !line.endsWith("--");
            continue;
        }
        if (inside)
            current += line + "\r\n";
    }
    return parts;
}

QByteArray DecodeBody(const TPart &APart)
{
    const QByteArray enc = APart.Header("Content-Transfer-Encoding").toLower();
    // The line breaks that wrap base64 are removed before decoding. Encodings other than these
    // two, such as 8bit, are returned as they came.
    if (enc == "base64")
        return QByteArray::fromBase64(QByteArray(APart.Body).replace("\r\n", ""));
    if (enc == "quoted-printable")
        return DecodeQuotedPrintable(APart.Body);
    return APart.Body;
}

} // namespace TestSmtpServerLocal

QString TTestMail::Header(const QByteArray &AName) const
{
    return TestSmtpServerLocal::DecodeWords(TestSmtpServerLocal::Split(Raw).Header(AName));
}

QString TTestMail::Text() const
{
    // A part with a Content-Disposition is passed over, so an attached text file is not taken for
    // the message's text.
    for (const auto &p : TestSmtpServerLocal::Parts(Raw))
        if (p.Header("Content-Type").startsWith("text/") && p.Header("Content-Disposition").isEmpty())
            return QString::fromUtf8(TestSmtpServerLocal::DecodeBody(p));
    return QString();
}

std::vector<TTestMailAttachment> TTestMail::Attachments() const
{
    std::vector<TTestMailAttachment> r;
    static const QRegularExpression name(QStringLiteral("filename=\"([^\"]*)\""));
    for (const auto &p : TestSmtpServerLocal::Parts(Raw)) {
        const QByteArray disp = p.Header("Content-Disposition");
        if (!disp.startsWith("attachment"))
            continue;
        const QByteArray type = p.Header("Content-Type");
        // The file name may hold encoded words, and the type is cut before its parameters:
        // "application/pdf; name=x" gives "application/pdf".
        r.push_back({TestSmtpServerLocal::DecodeWords(name.match(QString::fromLatin1(disp)).captured(1).toLatin1()),
                     type.left(type.indexOf(';')), TestSmtpServerLocal::DecodeBody(p)});
    }
    return r;
}

TTestSmtpServer::TTestSmtpServer(TMode AMode) : Mode(AMode), FCert(MakeTestCertificate())
{
    FCAFile = std::make_unique<QTemporaryFile>();
    FCAFile->open();
    FCAFile->write(FCert.Certificate.toPem());
    // Clients open this file by name, so the certificate must have left the write buffer. The file
    // is removed together with the server object.
    FCAFile->flush();
    listen(QHostAddress::LocalHost);
}

TTestSmtpServer::~TTestSmtpServer() = default;

void TTestSmtpServer::incomingConnection(qintptr handle)
{
    using TestSmtpServerLocal::TSession;
    ++Sessions;
    auto *socket = new QSslSocket(this);
    socket->setSocketDescriptor(handle);
    socket->setPrivateKey(FCert.Key);
    socket->setLocalCertificate(FCert.Certificate);
    // The lambdas hold the session by shared pointer, so it outlives this call and goes when the
    // socket and its connections do.
    auto session = std::make_shared<TSession>();
    // Sends the reply set in FailWith for this command, or else the normal one, and returns true
    // for the normal one. Callers change the session only on true, so a refused command has no
    // effect.
    auto reply = [this, socket](const QByteArray &ACommand, const QByteArray &ANormal) {
        socket->write((FailWith.contains(QString::fromLatin1(ACommand)) ? FailWith.value(QString::fromLatin1(ACommand))
                                                                         : ANormal)
                      + "\r\n");
        return !FailWith.contains(QString::fromLatin1(ACommand));
    };
    auto handleLine = [this, socket, session, reply](const QByteArray &ALine) {
        TSession &s = *session;
        // Login answers are taken before the line is split into a verb, so names and passwords do
        // not end up in Commands.
        if (s.State == TSession::AuthUser) {
            s.PendingUser = QString::fromUtf8(QByteArray::fromBase64(ALine));
            s.State = TSession::AuthPassword;
            socket->write("334 UGFzc3dvcmQ6\r\n");
            return;
        }
        if (s.State == TSession::AuthPassword) {
            // Back to commands whatever the outcome, so a client can try AUTH again after a 535.
            s.State = TSession::Command;
            if (s.PendingUser == Account && QString::fromUtf8(QByteArray::fromBase64(ALine)) == Password) {
                s.LoggedIn = true;
                s.User = s.PendingUser;
                socket->write("235 2.7.0 Authentication successful\r\n");
            } else
                socket->write("535 5.7.8 Authentication credentials invalid\r\n");
            return;
        }
        const QByteArray verb = ALine.split(' ').value(0).toUpper();
        Commands << (verb == "AUTH" ? QStringLiteral("AUTH LOGIN") : QString::fromUtf8(ALine));
        const bool secure = socket->isEncrypted();
        if (verb == "EHLO" || verb == "HELO") {
            // A hyphen after the code announces further lines and a space marks the last, which
            // therefore comes at the end; reply adds its line break.
            QByteArray r = "250-catcher.test\r\n";
            if (Mode == StartTls && !secure)
                r += "250-STARTTLS\r\n";
            if (!Account.isEmpty())
                r += "250-AUTH LOGIN\r\n";
            r += "250 8BITMIME";
            reply("EHLO", r);
        } else if (verb == "STARTTLS" && Mode == StartTls && !secure) {
            socket->write("220 2.0.0 Ready to start TLS\r\n");
            // The client waits for this answer in clear text, so it is pushed out before the
            // handshake begins.
            socket->flush();
            socket->startServerEncryption();
        } else if (verb == "AUTH") {
            const QList<QByteArray> args = ALine.split(' ');
            if (args.value(1).toUpper() != "LOGIN")
                socket->write("504 5.5.4 Unrecognized authentication type\r\n");
            else if (args.size() > 2) {
                // The user name came with the command, as in "AUTH LOGIN dXNlcg==", so only the
                // password is still to be asked for.
                s.PendingUser = QString::fromUtf8(QByteArray::fromBase64(args[2]));
                s.State = TSession::AuthPassword;
                socket->write("334 UGFzc3dvcmQ6\r\n");
            } else {
                s.State = TSession::AuthUser;
                socket->write("334 VXNlcm5hbWU6\r\n");
            }
        } else if (verb == "MAIL") {
            if (!Account.isEmpty() && !s.LoggedIn)
                socket->write("530 5.7.0 Authentication required\r\n");
            else if (reply("MAIL", "250 2.1.0 OK")) {
                // A fresh mail drops the recipients and text of the previous one in the same
                // session.
                s.Mail = TTestMail();
                // Takes what stands between the angle brackets: "MAIL FROM:<me> SIZE=10" gives
                // "me", and "<>" gives an empty sender.
                s.Mail.EnvelopeFrom = QString::fromUtf8(ALine.mid(ALine.indexOf('<') + 1).split('>').value(0));
                s.HasFrom = true;
            }
        } else if (verb == "RCPT") {
            if (reply("RCPT", "250 2.1.5 OK"))
                s.Mail.EnvelopeTo << QString::fromUtf8(ALine.mid(ALine.indexOf('<') + 1).split('>').value(0));
        } else if (verb == "DATA") {
            if (reply("DATA", "354 End data with <CR><LF>.<CR><LF>"))
                s.State = TSession::Data;
        } else if (verb == "QUIT") {
            socket->write("221 2.0.0 Bye\r\n");
            socket->disconnectFromHost();
        } else if (verb == "NOOP" || verb == "RSET")
            socket->write("250 2.0.0 OK\r\n");
        else
            socket->write("502 5.5.2 Command not implemented\r\n");
    };
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, session, handleLine, reply] {
        TSession &s = *session;
        s.Buffer += socket->readAll();
        // One read may bring several commands, or a message with commands after it, so the loop
        // runs until the rest is incomplete; that rest waits for the next readyRead.
        for (;;) {
            if (s.State == TSession::Data) {
                // For "Hi\r\n.\r\n" the end is 2: four bytes are kept, with the last line break,
                // and seven leave the buffer. An empty message is the dot line alone, with no
                // break before it, hence the separate test.
                const qsizetype end = s.Buffer.startsWith(".\r\n") ? 0 : s.Buffer.indexOf("\r\n.\r\n");
                if (end < 0)
                    return;
                QByteArray data = end == 0 ? QByteArray() : s.Buffer.left(end + 2);
                s.Buffer.remove(0, end == 0 ? 3 : end + 5);
                s.State = TSession::Command;
                // Senders double a dot that starts a line, and the extra one is taken off here.
                // The first line has no break before it and is handled on its own.
                data.replace("\r\n..", "\r\n.");
                if (data.startsWith(".."))
                    data.remove(0, 1);
                s.Mail.Raw = data;
                s.Mail.OverTls = socket->isEncrypted();
                s.Mail.User = s.User;
                // With a DATA-END error set, the client gets that error and the message is not
                // kept.
                if (reply("DATA-END", "250 2.0.0 Queued"))
                    Messages.push_back(s.Mail);
                continue;
            }
            const qsizetype nl = s.Buffer.indexOf("\r\n");
            if (nl < 0)
                return;
            const QByteArray line = s.Buffer.left(nl);
            s.Buffer.remove(0, nl + 2);
            handleLine(line);
        }
    });
    // Deletion waits for the event loop, because the socket is still emitting its own signal here.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    if (Mode == ImplicitTls) {
        // The greeting is written once the handshake is complete, so it travels encrypted.
        connect(socket, &QSslSocket::encrypted, socket, [socket] { socket->write("220 catcher.test ESMTP\r\n"); });
        socket->startServerEncryption();
    } else
        socket->write("220 catcher.test ESMTP\r\n");
}
