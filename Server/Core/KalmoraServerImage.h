// Copies of the in-memory databases a process has made, so that the next
// server of the same kind starts from a copy instead of building its tables
// and demo rows again (about a second each time for the tests' servers).
#pragma once

#include <QString>

class QDateTime;
class QSqlDatabase;

namespace KalmoraServerImage {

// Fills the connection's empty in-memory database from the copy kept under
// AKey; false when there is none fresh enough. The demo's rows are made
// relative to the moment they were made (a reminder due in ten minutes, the
// day's appointments), so a copy serves only for a short while and only on
// the day it was made.
bool Restore(QSqlDatabase &db, const QString &AKey);
// Keeps a copy of the connection's database, whose making began at ABuiltAt,
// under AKey, in place of any older one.
void Keep(QSqlDatabase &db, const QString &AKey, const QDateTime &ABuiltAt);

} // namespace KalmoraServerImage
