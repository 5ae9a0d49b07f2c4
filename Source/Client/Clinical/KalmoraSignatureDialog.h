// The client's signature on a pad: drawn with the mouse or a pen, kept as a
// bitmap.
#pragma once

#include "Shell/KalmoraDialog.h"

class QIODevice;
class QLabel;
class QPushButton;
class TKSignature;

class TKalmoraSignatureDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraSignatureDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Shows the signature the stream holds (when it holds one); "Sign" puts
    // the pad's picture into the stream, or empties it when the pad is
    // empty, and answers true; "Cancel" answers false.
    bool Execute(QIODevice *AStream);

    QLabel *lblTitle = nullptr;
    TKSignature *Signature = nullptr;
    QPushButton *btnClear = nullptr;
    QPushButton *btnSign = nullptr;
    QPushButton *btnCancel = nullptr;
};
