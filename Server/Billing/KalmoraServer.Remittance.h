// The remittance posting's lookups of existing rows, named, so that a test
// can see each one goes by an index.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace KalmoraServerRemittanceArea {

// Each statement a posting runs per line, slice or batch that looks up rows
// earlier postings left (parameters unbound), with what it looks up.
QList<QPair<QString, QString>> PostingLookups();

} // namespace KalmoraServerRemittanceArea
