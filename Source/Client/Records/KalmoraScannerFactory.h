// The way screens reach the scanner dialog: one replaceable function, the
// scanner dialog of the clinical documents unless a test replaced it.
// Without a dialog nothing is scanned.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Scans a picture into AStream and gives its format ("BMP" or "JPEG",
// "JPEG" by default); true when the user confirmed.
using TKalmoraScannerExecute = std::function<bool(QByteArray &AStream, QString &AFormat)>;

TKalmoraScannerExecute &KalmoraScannerDialog();
bool ExecuteScannerDialog(QByteArray &AStream, QString &AFormat);
