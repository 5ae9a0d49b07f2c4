// The way screens reach the scanner dialog: one replaceable function, so
// the dialog can be plugged in by the clinical documents and replaced by
// tests. Without a dialog nothing is scanned.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Scans a picture into AStream and gives its format ("BMP" or "JPEG",
// "JPEG" by default); true when the user confirmed.
using TKalmoraScannerExecute = std::function<bool(QByteArray &AStream, QString &AFormat)>;

TKalmoraScannerExecute &KalmoraScannerDialog();
bool ExecuteScannerDialog(QByteArray &AStream, QString &AFormat);
