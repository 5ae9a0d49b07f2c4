// One payor's account by payment: the payments it made across its clients
// in one year, as the client's payment tree (the same rows, flags, search,
// deleting and receipts). The list loads in the background; a payment's
// details are read the first time it is opened.
#pragma once

#include "Accounts/KalmoraClientActivityByPaymentModule.h"
#include "Catalogue/KalmoraModules.h"

class TKalmoraPayorActivityByPaymentModuleForm : public TKalmoraClientActivityByPaymentModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPayorActivityByPaymentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QComboBox *cbxYears = nullptr;
    TCustomAction *actContactLogs = nullptr;
    QString FPayorName;
    TKalmoraAccountTreeLoad *FLoad = nullptr;

    int PayorID() const;
    // The year shown (the current one when the context is 0).
    int Year() const;
    // Reads the lines of a payment row that has none yet.
    void LoadDetails(int ARow) override;
    void ReadOpenRows() override;

    void RefreshPayments() override;
    void GetHotKeys(QString &AText) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool event(QEvent *AEvent) override;
    void FillRow(int ARow) override;
    void FilterChanged(bool AYear) override;
    int ClientID() const override { return PayorID(); }

private:
    void AdaptOptionBar();
    void AdaptActions();
    void LoadEnded();
    bool FJustLoaded = false;
};

class TKalmoraPayorActivityByPaymentModule : public TKalmoraCustomActivitiesModule
{
    Q_OBJECT
    Q_PROPERTY(int PayorID MEMBER FPayorID)
    Q_PROPERTY(QString ClientName MEMBER FClientName)
    Q_PROPERTY(int StartYear MEMBER FStartYear)
    Q_PROPERTY(QString PaymentType MEMBER FPaymentType)
    Q_PROPERTY(QString ExpandLevel0 MEMBER FExpandLevel0)
public:
    explicit TKalmoraPayorActivityByPaymentModule(QObject *AOwner = nullptr)
        : TKalmoraCustomActivitiesModule(AOwner), FPaymentType(QStringLiteral("P"))
    {
    }
    static int ID() { return KalmoraScreens::PayorPayments; }
    static QString ModuleName() { return QStringLiteral("M_0_F"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QString(); }
    static int LargeImageIndex() { return 11; }
    static int SmallImageIndex() { return 46; }
    static QString DisplayFormat() { return QStringLiteral("%s (Activities by Payment)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPayorActivityByPaymentModuleForm>(); }

    int FPayorID = 0;
    QString FClientName;
    int FStartYear = 0;
    QString FPaymentType;
    QString FExpandLevel0;
};
