// The record screen of one fee package: a fee marked as a package with an
// ordered list of fee items, each with its own rate, counts and modifiers.
// The first item of a new package saves the package first; moving an item
// exchanges its contents with its neighbour, so ID and ORDINAL stay put.
#pragma once

#include "Practice/KalmoraFeeDetailModule.h"

#include <memory>

class QVBoxLayout;
class TDataSource;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKMemo;
class TKTextEdit;
class TStringList;

class TKalmoraFeePackageDetailModule : public TKalmoraCustomFeeDetailModule
{
    Q_OBJECT

public:
    using TKalmoraCustomFeeDetailModule::TKalmoraCustomFeeDetailModule;
    static QString ModuleName() { return QStringLiteral("M_0_8"); }
    static TKCustomModuleFormClass FormClass();
};

class TKalmoraFeePackageDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraFeePackageDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraFeePackageDetailModuleForm() override;

    TKDataSource *dsPackage = nullptr;
    TDataSource *dsItems = nullptr;
    TKTextEdit *edtCode = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKMemo *memUsageRule = nullptr;
    TKDBGrid *grdItems = nullptr;
    TKDBComboBoxColumn *colFee = nullptr;
    QList<TKDBComboBoxColumn *> colModifiers;

    TCustomAction *actNewPackage = nullptr;
    TCustomAction *actShowPackageList = nullptr;
    TCustomAction *actDeletePackage = nullptr;
    TCustomAction *actNewItem = nullptr;
    TCustomAction *actSelectItem = nullptr;
    TCustomAction *actDeselectItem = nullptr;
    TCustomAction *actSelectAllItems = nullptr;
    TCustomAction *actDeselectAllItems = nullptr;
    TCustomAction *actMoveUp = nullptr;
    TCustomAction *actMoveDown = nullptr;
    TCustomAction *actDeleteItems = nullptr;

    int GetFeeID() const;
    void LoadItems();
    // Adds an item row; a new package is saved first. False when no row came.
    bool NewItem();
    // The item's fee was chosen: its defaults fill the row.
    void FeeChosen(int ARow);
    // Exchanges the current row with the one ADelta rows away.
    void MoveItem(int ADelta);
    void FlagItems(int AMode); // 0 current, 1 unflag current, 2 all, 3 none
    void DeleteItems();
    TStringList *ItemSelection() const { return FSelection.get(); }

    bool CheckDataIntegrity() override;
    bool Changing(TKCustomModule *AModule, TKCustomModule *DestModule) override;
    void Change(TKCustomModule *AModule) override;
    void ShowCaption(int ACaptionID, const QString &ACaption, int AImageIndex) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    // The parts the constructor builds, in order.
    void BuildDescriptionGroup(QVBoxLayout *page);
    void BuildItemsGroup(QVBoxLayout *page);
    void BuildPackageActions();
    void BuildItemActions();
    QString PackageCaption() const;
    std::unique_ptr<TStringList> FSelection;
};
