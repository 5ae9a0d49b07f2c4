// Divisions: the code-table list with its ledger account, billing location
// and usual fee code, and the dialog of the fields a client's record must
// hold in each division.
#pragma once

#include "KalmoraCodeTableLists.h"
#include "Shell/KalmoraDialog.h"
#include "Catalogue/KalmoraModules.h"

#include <QList>
#include <memory>

class QPushButton;
class QTabWidget;
class TKCheckBox;
class TKDataSource;

class TKalmoraDivisionRequiredFieldsDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraDivisionRequiredFieldsDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraDivisionRequiredFieldsDialogForm() override;

    QTabWidget *pgcFields = nullptr;
    TKDataSource *dsFields = nullptr;
    QList<TKCheckBox *> Boxes;
    TKCheckBox *chkRegion = nullptr;
    TKCheckBox *chkPostalCode = nullptr;
    QPushButton *btnOK = nullptr;

    // True when closed with OK and the changes were sent.
    bool Execute(int ADivisionID, const QString &ADescription);
    TKCheckBox *BoxOf(const QString &AField) const;
    void UpdateOK();

protected:
    // Sends the flags' changes (tests keep them instead).
    virtual void SendChanges(TDataSet *ADataSet);

private:
    std::unique_ptr<TDataSet> FFields;
};

class TKalmoraDivisionListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDivisionListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TCustomAction *actRequiredFields = nullptr;
    bool RequiredFieldsEnabled() const;
    void EditRequiredFields();

protected:
    void BeforeLoad() override;
    virtual bool RunRequiredFieldsDialog(int ADivisionID, const QString &ADescription);
};

class TKalmoraDivisionListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraDivisionListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::Divisions; }
    static QString ModuleName() { return QStringLiteral("M_2_3"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Contacts\\Divisions"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraDivisionListModuleForm>(); }
};
