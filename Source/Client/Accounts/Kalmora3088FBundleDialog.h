// The modifiers of the two fees reported with the measure fee 3288F.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Shell/KalmoraDialog.h"

#include <memory>

class QLabel;
class QPushButton;
class TDataSet;
class TDataSource;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDBTextColumn;

class TKalmora3088FBundleDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmora3088FBundleDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmora3088FBundleDialogForm() override;

    QLabel *lblTitle = nullptr;
    TDataSource *dsBundles = nullptr;
    TKDBGrid *grdBundles = nullptr;
    TKDBTextColumn *colCode = nullptr;
    TKDBTextColumn *colFeeDescription = nullptr;
    TKDBComboBoxColumn *colModifier = nullptr;
    QPushButton *btnOK = nullptr;

    // The bundle's first two fees and their modifiers (-1 and empty without
    // them); asks the modifiers only when they are required.
    void Execute(const QString &Measure, bool ModifierRequired, int &BundleID1, int &BundleID2, QString &Modifier1,
                 QString &Modifier2);
    TDataSet *Rows() const { return FRows.get(); }
    const QString &HintText() const { return FHint.Text(); }

private:
    bool CheckOK();

    bool FModifierRequired = false;
    std::unique_ptr<TDataSet> FRows;
    TKalmoraWarningHint FHint;
};
