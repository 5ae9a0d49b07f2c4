// A paragraph of the library: its description, the category it goes into
// (an existing one or a new one), its text and whether it, or its new
// category, is the therapist's own.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <memory>

class QCheckBox;
class QLabel;
class QTableWidget;
class QToolButton;
class TDataSet;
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
    QLabel *lblFees = nullptr;
    QWidget *pnlFees = nullptr;
    QToolButton *btnAddFee = nullptr;
    QToolButton *btnDeleteFee = nullptr;
    // One row per associated fee: the fee combo, its description, the units.
    QTableWidget *grdFees = nullptr;
    QPushButton *btnSpellCheck = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    bool FEnableAssciateFee = false;
    // The paragraph's fee rows as read, written back after OK.
    std::unique_ptr<TDataSet> FFees;
    ~TKalmoraParagraphDialogForm() override;

    // Edits paragraph AParagraphID, or makes a new one (ID 0 or below) from
    // AParagraphText; the stored paragraph's ID, -1 when cancelled or when
    // the paragraph cannot be read.
    int Execute(int AParagraphID, const QString &AParagraphText, bool AShowFees);

private:
    bool LoadParagraph(int AParagraphID, int &ACategoryID);
    void LoadCategories(int ACategoryID);
    bool CheckInput();
    int Store(int AParagraphID);
    void BuildFees(class QVBoxLayout *ABody);
    void BuildCategoryGroup(class QVBoxLayout *ABody);
    void ConnectChoices();
    void LoadFees(int AParagraphID);
    void AddFeeRow(int AID, int AFeeID, int AUnits, const QString &ADescription);
    void FeeChosen(int ARow);
    void UpdateFeeButtons();
    void StoreFees(int AParagraphID);
    void ExistingCategoryChosen();
    void NewCategoryChosen();
    void HideHint();
    int UserProviderID() const;
    bool OnlyOwn() const;
};
