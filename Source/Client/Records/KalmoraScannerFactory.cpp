#include "Records/KalmoraScannerFactory.h"

TKalmoraScannerExecute &KalmoraScannerDialog()
{
    static TKalmoraScannerExecute dialog;
    return dialog;
}

bool ExecuteScannerDialog(QByteArray &AStream, QString &AFormat)
{
    AFormat = QStringLiteral("JPEG");
    const TKalmoraScannerExecute &dialog = KalmoraScannerDialog();
    return dialog && dialog(AStream, AFormat);
}
