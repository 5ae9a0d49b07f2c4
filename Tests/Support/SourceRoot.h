// The clone a test program was built from, for tests that read its sources
// or demo files: the build's configuration names it (KalmoraTestSupport's
// KALMORA_SOURCE_ROOT, relative to the test programs' folder), so a build
// folder anywhere finds it; empty when that folder holds no clone.
#pragma once

#include <QHash>
#include <QString>

QString SourceRoot();

// Every .cpp and .h of the program, the server and their libraries (Server,
// Source, Platform, Components), by path relative to the clone; read once.
const QHash<QString, QString> &ProgramSources();
