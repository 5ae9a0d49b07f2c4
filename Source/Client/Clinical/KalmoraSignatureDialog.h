// The client's signature on a pad: drawn with the mouse or a pen, kept as a
// bitmap.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <functional>

class QIODevice;
class TDataSet;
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

// The pad run on a record's SIGNATURE. ARecord is asked again after the
// dialog, as the screen may have reloaded meanwhile. On "Sign" a picture that
// loads becomes SIGNATURE with SIGNATURE_STAMP now; an empty pad or a picture
// that does not load clears both; the record is posted. False on Cancel or
// without a record holding SIGNATURE.
bool EditRecordSignature(QObject *AOwner, const std::function<TDataSet *()> &ARecord);
