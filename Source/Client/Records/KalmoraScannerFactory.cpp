/*
 * Keeps the dialog in a function-local static, built on the first call, and resets the format to
 * JPEG before calling it.
 */
#include "Records/KalmoraScannerFactory.h"

#include "Clinical/KalmoraScannerDialog.h"

TKalmoraScannerExecute &KalmoraScannerDialog()
{
    static TKalmoraScannerExecute dialog = RunKalmoraScannerDialog;
    return dialog;
}

bool ExecuteScannerDialog(QByteArray &AStream, QString &AFormat)
{
    AFormat = QStringLiteral("JPEG");
    const TKalmoraScannerExecute &dialog = KalmoraScannerDialog();
    return dialog && dialog(AStream, AFormat);
}
