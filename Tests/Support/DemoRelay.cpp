/*
 * Runs the demo relay script as a child process and reads its output until the line naming its
 * port appears. Start then returns with Port set; otherwise Port stays 0 and Output keeps what the
 * script printed.
 */
#include "DemoRelay.h"

#include "SourceRoot.h"

#include <QProcessEnvironment>
#include <QRegularExpression>

TDemoRelay::~TDemoRelay()
{
    // Waits up to three seconds so the script can end before Dir, destroyed after this body,
    // removes its files.
    Process.terminate();
    Process.waitForFinished(3000);
}

void TDemoRelay::Start(const QString &AUser, const QString &AFolder, const QString &APassword)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KALMORA_RELAY_PASSWORD"), APassword);
    Process.setProcessEnvironment(env);
    Process.setProcessChannelMode(QProcess::MergedChannels);
    Process.start(QStringLiteral("bash"), {SourceRoot() + QStringLiteral("/scripts/demo-relay.sh"), QStringLiteral("--root"),
                                           Root(), QStringLiteral("--host-key"), Dir.filePath(QStringLiteral("clearing-house.key")),
                                           QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--user"), AUser,
                                           QStringLiteral("--folder"), AFolder});
    const QRegularExpression listening(QStringLiteral("^Claim relay on 127\\.0\\.0\\.1:(\\d+) "),
                                       QRegularExpression::MultilineOption);
    // Matching all the output gathered so far finds a line split over two reads. The 30 seconds
    // limit each wait, not the whole start.
    while (Process.waitForReadyRead(30000)) {
        Output += QString::fromUtf8(Process.readAll());
        if (const QRegularExpressionMatch m = listening.match(Output); m.hasMatch()) {
            Port = m.captured(1).toInt();
            return;
        }
    }
    Output += QString::fromUtf8(Process.readAll());
}
