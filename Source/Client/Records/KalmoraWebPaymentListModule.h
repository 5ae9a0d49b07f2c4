// Card payments clients made through the web portal that wait to be applied
// to their accounts: the pending (or the applied) payments of one office or
// of all, and the run that applies the flagged ones, one server call each.
#pragma once

#include "Records/KalmoraOptionListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <memory>

class QComboBox;
class QLabel;
class TKDBDateColumn;
class TKDBNumberColumn;
class TKDBTextColumn;
class TStringList;

class TKalmoraWebPaymentListModuleForm : public TKalmoraWebListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraWebPaymentListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraWebPaymentListModuleForm() override;

    TKDBTextColumn *colClientName = nullptr;
    TKDBDateColumn *colCreateStamp = nullptr;
    TKDBNumberColumn *colApprovedAmount = nullptr;
    TKDBTextColumn *colSaleID = nullptr;
    TKDBTextColumn *colApprovalCode = nullptr;
    TKDBDateColumn *colPostStamp = nullptr;
    TKDBTextColumn *colUserName = nullptr;
    TKDBTextColumn *colLocation = nullptr;
    TCustomAction *actApplyPayments = nullptr;

    // The date-time pattern of the payment and post times.
    static QString StampFormat() { return QStringLiteral("dddd, mmmm dd, yyyy hh:nn am/pm"); }

    // Opens the list for the module's LocationID and Option.
    void LoadList() override;
    void actApplyPaymentsExecute(TCustomAction *Sender);
    void actApplyPaymentsUpdate(TCustomAction *Sender);
    void cbxLocationsChange();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraWebPaymentModule : public TKalmoraListModule
{
    Q_OBJECT
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(int Option MEMBER FOption)
public:
    explicit TKalmoraWebPaymentModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::WebPayments; }
    static QString ModuleName() { return QStringLiteral("M_B_X"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Web Payment(s)"); }
    static int LargeImageIndex() { return 6; }
    static int SmallImageIndex() { return 3; }
    static bool QuickAccess() { return true; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraWebPaymentListModuleForm>(); }

    int FLocationID = 0;
    int FOption = 0;
};
