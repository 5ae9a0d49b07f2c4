// The clinic's quality and functional-limitation measures with the fee codes
// each posts; the user only chooses which measures incidents import by default.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

class TKDBCheckBoxColumn;
class TKDBComboBoxColumn;
class TKDBTextColumn;

class TKalmoraMeasureListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraMeasureListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDBTextColumn *colDescription = nullptr;
    TKDBComboBoxColumn *colPqrsFunc = nullptr;
    QList<TKDBComboBoxColumn *> FeeCodeColumns;
    TKDBCheckBoxColumn *colDefault = nullptr;

    // Measures are archived, never removed.
    bool DeleteRecords(const QString &AIDs) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildColumns();
};

class TKalmoraMeasureListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraMeasureListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::Measures; }
    static QString ModuleName() { return QStringLiteral("M_1_A"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Clinical\\Measures"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraMeasureListModuleForm>(); }
};
