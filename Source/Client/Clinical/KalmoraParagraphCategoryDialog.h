// A category of the paragraph library: its description and whether it is
// the therapist's own.
#pragma once

#include "Shell/KalmoraDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TKalmoraParagraphCategoryDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraParagraphCategoryDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtDescription = nullptr;
    QCheckBox *chkPrivate = nullptr;
    QLabel *lblError = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // Edits a category's description and privacy (a provider ID above 0: the
    // therapist's own, -1: shared); true on OK.
    bool Edit(QString &Description, int &CategoryProviderID);
};
