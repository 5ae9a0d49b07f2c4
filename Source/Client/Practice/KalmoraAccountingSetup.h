// The financial set-up outside the fee codes: the "Customize Accounting..."
// settings of the practice and of the signed-in user, and the lists of
// ledger accounts and of payment and adjustment methods (members of the
// code-table lists).
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Shell/KalmoraListModule.h"
#include "Shell/KalmoraSettingsDialogs.h"
#include "Practice/KalmoraCodeTableLists.h"
#include "Catalogue/KalmoraModules.h"

// Forward declarations are enough because the header holds only pointers; the .cpp includes the
// full control headers.
class TKComboBox;
class TKRadioGroup;

// Settings dialog whose controls are split between two data sources. Loading happens in the view
// initialization, while saving and closing come from the base class.
class TKalmoraCustomAccountingDialogModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomAccountingDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Set in the constructor before any control is built, and given a dataset only when the view
    // is initialized.
    TKDataSource *dsGlobalSettings = nullptr;
    TKDataSource *dsUserSettings = nullptr;
    TKCustomPage *tshGeneral = nullptr;
    TKCustomPage *tshGeneralLedger = nullptr;
    TKCustomPage *tshSites = nullptr;
    TKCustomPage *tshAutoWriteOff = nullptr;
    TKRadioGroup *rgpTreatments = nullptr;
    // Kept because one of its buttons is enabled or disabled by the number of locations.
    TKRadioGroup *rgpMultipleSites = nullptr;
    // This box and the next two are created without items and receive them from lookups during
    // view initialization.
    TKComboBox *cbxClientInvoiceStyle = nullptr;
    TKComboBox *cbxPayorInvoiceStyle = nullptr;
    TKComboBox *cbxWriteOffPaymentMethod = nullptr;
    // Picked out by its field name while the General page's boxes are built in a loop, so renaming
    // that field there would leave this null.
    TKCheckBox *chkFullServiceEntry = nullptr;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    // The four Build methods are called once each, from the constructor, after the pages and data
    // sources exist.
    void BuildGeneralPage();
    void BuildLedgerPage();
    void BuildSitesPage();
    void BuildWriteOffPage();
};

// Describes the dialog through static functions, so its menu data can be read without creating an
// instance. FormClass links it to the form above.
class TKalmoraCustomAccountingDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraScreens::CustomizeAccountingSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_1"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Customize Accounting..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomAccountingDialogModuleForm>(); }
};

class TKalmoraLedgerAccountListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraLedgerAccountListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraPaymentMethodListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPaymentMethodListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    // Supplies the choices for the STYLE and LEDGERACCOUNT_ID columns ahead of the rows.
    void BeforeLoad() override;
};

class TKalmoraLedgerAccountListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraLedgerAccountListModule(QObject *AOwner = nullptr);
    // The form's constructor passes this same ID to its base class.
    static int ID() { return KalmoraScreens::LedgerAccounts; }
    static QString ModuleName() { return QStringLiteral("M_5_8"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    // The doubled backslash is a single one in the text. The payment method list starts with the
    // same "Financial" part.
    static QString Caption() { return QStringLiteral("Financial\\Ledger Accounts"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraLedgerAccountListModuleForm>(); }
};

class TKalmoraPaymentMethodListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraPaymentMethodListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::PaymentAdjustmentMethods; }
    static QString ModuleName() { return QStringLiteral("M_5_B"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Financial\\Payment/Adjustment Methods"); }
    // Both picture indexes are set here, whereas the ledger account module declares neither and
    // keeps what it inherits.
    static int LargeImageIndex() { return 3; }
    static int SmallImageIndex() { return 6; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPaymentMethodListModuleForm>(); }
};
