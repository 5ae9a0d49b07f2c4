// The set-up listings the practice's list screens print: the fee schedule
// (narrowed by payor and fee type, with a comma-separated export), the
// ledger accounts, the payment methods and six plain code lists. None of
// them is on a menu: each list screen's Print opens its report by name.
#pragma once

#include "KalmoraListingReports.h"

class QCheckBox;
class QComboBox;

// Unlike the other forms here, this one derives from TKalmoraReportDialog directly, so its
// QueryParams and QueryValues are private and not virtual. A class derived from it cannot change
// its query the way the payment methods form does with the base it shares.
class TKalmoraFeeListingReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraFeeListingReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QComboBox *cbxPayor = nullptr;
    QComboBox *cbxFeeType = nullptr;
    QCheckBox *chkShowAllFeeRates = nullptr;
    QCheckBox *chkShowTaxInfo = nullptr;
    QCheckBox *chkOnlyProducts = nullptr;

    // The batch index is ignored, so every batch runs the same template. The string matches the
    // ModuleName of the module class below.
    QString ReportName(int) override { return QStringLiteral("FeeListing"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    // The header line, then one line of eleven fields per fee.
    QStringList *GetExportList() override;
    void DialogShow() override;

private:
    // -2 for every fee with its payors' rates, else the chosen payor (-1 all).
    int PayorID() const;
    // Names for the query, to be kept in step with QueryValues: an entry added, dropped or moved
    // in one list needs the same change in the other.
    QStringList QueryParams() const;
    QVariantList QueryValues() const;
};

// The ledger accounts and payment methods: a report query of their own.
class TKalmoraSetupQueryListingReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    // Takes the caption, report and module ID from the derived class and has no defaults for them.
    // The derived classes narrow this to the plain owner and parent pair that the other forms
    // share.
    TKalmoraSetupQueryListingReportForm(QObject *AOwner, QWidget *AParent, const QString &ACaption,
                                        const QString &AReport, int AModuleID);
    bool PrepareData(int AMode) override;
    // Answers with the one name held in FReport for every batch, so derived classes need no
    // override of their own.
    QString ReportName(int) override { return FReport; }

protected:
    // Both lists are empty by default, which suits a query without arguments. A form that
    // overrides one has to override the other to match. They must not be relied on inside this
    // class's constructor, where C++ still calls these base versions and not the derived ones.
    virtual QStringList QueryParams() const { return {}; }
    virtual QVariantList QueryValues() const { return {}; }

private:
    // Private and without a setter: a derived class chooses it through the constructor and reads
    // it back through ReportName.
    QString FReport;
};

// Adds only a constructor, so its query runs with the empty name and value lists of the base.
class TKalmoraLedgerAccountsReportForm : public TKalmoraSetupQueryListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraLedgerAccountsReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

// The one form on this base that overrides the query hooks, so its query is given arguments while
// the ledger accounts query has none.
class TKalmoraPaymentMethodsReportForm : public TKalmoraSetupQueryListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraPaymentMethodsReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    QStringList QueryParams() const override;
    QVariantList QueryValues() const override;
};

// The six code lists print "MaintenanceData" of their housekeeping query.
class TKalmoraServiceLocationCategoriesReportForm : public TKalmoraTableListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraServiceLocationCategoriesReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

// This form and the other code lists differ only in what their constructors pass on. They are
// still separate types because each module's FormClass names its form by type.
class TKalmoraCollectionStatusReportForm : public TKalmoraTableListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraCollectionStatusReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraContactCategoriesReportForm : public TKalmoraTableListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraContactCategoriesReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraDischargeCategoriesReportForm : public TKalmoraTableListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraDischargeCategoriesReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraDivisionsReportForm : public TKalmoraTableListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraDivisionsReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraModifiersReportForm : public TKalmoraTableListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraModifiersReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

// Ties an ID and a name to a form class. The three functions are static, so they can be read
// without creating a module, but they are not virtual: code has to name the concrete module type
// to get the right answers.
class TKalmoraFeeListingReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    // The nine IDs in this header are all different, lie between 32030 and 32120 and do not follow
    // the order of the classes. A new module needs a value none of them uses, and a check of its
    // neighbours alone will not show a clash.
    static int ID() { return 32060; }
    static QString ModuleName() { return QStringLiteral("FeeListing"); }
    // The form is given as a class and not as an object, so reading this creates no dialog.
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraFeeListingReportForm>(); }
};

class TKalmoraLedgerAccountsReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return 32070; }
    static QString ModuleName() { return QStringLiteral("LedgerAccounts"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraLedgerAccountsReportForm>(); }
};

class TKalmoraPaymentMethodsReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return 32090; }
    static QString ModuleName() { return QStringLiteral("PaymentMethods"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPaymentMethodsReportForm>(); }
};

class TKalmoraServiceLocationCategoriesReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return 32100; }
    // Shorter than the class name, which has "Categories" in it. Code that looks the report up by
    // name has to use "ServiceLocations".
    static QString ModuleName() { return QStringLiteral("ServiceLocations"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraServiceLocationCategoriesReportForm>(); }
};

class TKalmoraCollectionStatusReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return 32050; }
    static QString ModuleName() { return QStringLiteral("CollectionStatus"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCollectionStatusReportForm>(); }
};

class TKalmoraContactCategoriesReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return 32110; }
    static QString ModuleName() { return QStringLiteral("ContactCategories"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraContactCategoriesReportForm>(); }
};

class TKalmoraDischargeCategoriesReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return 32030; }
    static QString ModuleName() { return QStringLiteral("DischargeCategories"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraDischargeCategoriesReportForm>(); }
};

class TKalmoraDivisionsReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return 32120; }
    static QString ModuleName() { return QStringLiteral("Divisions"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraDivisionsReportForm>(); }
};

class TKalmoraModifiersReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return 32080; }
    static QString ModuleName() { return QStringLiteral("Modifiers"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraModifiersReportForm>(); }
};
