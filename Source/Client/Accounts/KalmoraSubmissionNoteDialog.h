// The submission (resubmission reason) code of a claim, the reference
// number of the claim it replaces and a note, for one invoice style.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Shell/KalmoraDialog.h"

#include <QSet>

class QLabel;
class QPushButton;
class TKComboBox;
class TKMemo;
class TKTextEdit;

class TKalmoraSubmissionNoteDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraSubmissionNoteDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxSubmissionCode = nullptr;
    QLabel *lblReferenceNo = nullptr;
    TKTextEdit *edtReferenceNo = nullptr;
    QLabel *lblNote = nullptr;
    TKMemo *memNote = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // True after OK, or at once (all three emptied) when the style's setting
    // has no submission codes; false for a style not registered.
    bool Execute(const QString &ATitle, int AInvoiceStyleID, QString &Code, QString &ReferenceNo, QString &Note);
    // The caption of a style's dialog, and whether it asks the reference number.
    static QString StyleCaption(int AInvoiceStyleID);
    static bool StyleShowsReference(int AInvoiceStyleID);
    const QString &HintText() const { return FHint.Text(); }

private:
    bool CheckOK();

    // Codes that need a note.
    QSet<QString> FNoteRequired;
    TKalmoraWarningHint FHint;
};
