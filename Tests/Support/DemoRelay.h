// scripts/demo-relay.sh, started as scripts/run.sh starts it beside the demo
// server: on the account and upload folder of the demo house's claim
// settings, its files in a folder of the test's, on a free port instead of
// the settings' own (Port, 0 when it did not start; Output says why). A test
// points the demo's "Summit Claims Relay" at Port, so a demo running beside
// it on the settings' port is never met.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

struct TDemoRelay
{
    QTemporaryDir Dir;
    QProcess Process;
    int Port = 0;
    QString Output;

    TDemoRelay() = default;
    ~TDemoRelay();
    TDemoRelay(const TDemoRelay &) = delete;
    TDemoRelay &operator=(const TDemoRelay &) = delete;

    QString Root() const { return Dir.filePath(QStringLiteral("clearing-house")); }
    void Start(const QString &AUser, const QString &AFolder, const QString &APassword);
};
