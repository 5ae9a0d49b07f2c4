// A paragraph of the library: its description, the category it goes into
// (an existing one or a new one), its text and whether it, or its new
// category, is the therapist's own.
#pragma once

#include "Shell/KalmoraDialog.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class TKComboBox;

class TKalmoraParagraphDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraParagraphDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtDescription = nullptr;
    QGroupBox *grpCategory = nullptr;
    QRadioButton *rbExistingCategory = nullptr;
    QRadioButton *rbNewCategory = nullptr;
    TKComboBox *cbxCategory = nullptr;
    QLineEdit *edtNewCategory = nullptr;
    QCheckBox *chkCategoryPrivate = nullptr;
    QTextEdit *edtParagraph = nullptr;
    QCheckBox *chkParagraphPrivate = nullptr;
    QPushButton *btnSpellCheck = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    bool FEnableAssciateFee = false;

    // Edits paragraph AParagraphID, or makes a new one (ID 0 or below) from
    // AParagraphText; the stored paragraph's ID, -1 when cancelled or when
    // the paragraph cannot be read.
    int Execute(int AParagraphID, const QString &AParagraphText, bool AShowFees);

private:
    bool LoadParagraph(int AParagraphID, int &ACategoryID);
    void LoadCategories(int ACategoryID);
    bool CheckInput();
    int Store(int AParagraphID);
    void ExistingCategoryChosen();
    void NewCategoryChosen();
    void HideHint();
    int UserProviderID() const;
    bool OnlyOwn() const;
};
