// Links an insurer named in a remittance file (an ERA payor) to the
// practice's payor contacts: the remittance import asks it for a payor it
// does not know yet, the EDI835 payor list for a payor the user matches.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

class TKalmoraEDI835SelectPayorDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraEDI835SelectPayorDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Shows the ERA payor and every payor contact, those in APayors (contact
    // IDs as text) checked. On OK APayors becomes the checked IDs, sorted as
    // text, and the answer is true; on Ignore APayors stays as it was.
    bool Execute(const QString &APayorName, const QString &APayorStreet, const QString &APayorCityStateZip,
                 QStringList &APayors);

    void btnOKClick();

    QLineEdit *edtPayorName = nullptr;
    QLineEdit *edtPayorStreet = nullptr;
    QLineEdit *edtPayorCityStateZip = nullptr;
    QListWidget *clbPayors = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnIgnore = nullptr;

    // The warning last shown at the list (empty once an item is checked).
    QString LastWarning;

private:
    QStringList CheckedPayors() const;
};
