// The set-up listings the practice's list screens print: the fee schedule
// (narrowed by payor and fee type, with a comma-separated export), the
// ledger accounts, the payment methods and six plain code lists. None of
// them is on a menu: each list screen's Print opens its report by name.
#pragma once

#include "Classic/KalmoraListingReports.h"
#include "Catalogue/KalmoraModules.h"

// Forward declarations are enough here, since the fee dialog only holds pointers to these two
// widgets; code that calls into them must include the Qt headers itself.
class QCheckBox;
class QComboBox;

// The only listing here with option controls of its own. It derives straight from
// TKalmoraReportDialog, so it brings its own query lists, its own show step and its own export,
// which the other listings do without.
class TKalmoraFeeListingReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraFeeListingReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // The null initialisers of these five pointers run after the base constructor and before this
    // class's constructor body, so nothing the base does while it is being built can rely on them.
    QComboBox *cbxPayor = nullptr;
    QComboBox *cbxFeeType = nullptr;
    QCheckBox *chkShowAllFeeRates = nullptr;
    QCheckBox *chkShowTaxInfo = nullptr;
    QCheckBox *chkOnlyProducts = nullptr;

    // The mode argument is ignored, so every mode prints under the one name "FeeListing".
    QString ReportName(int) override { return QStringLiteral("FeeListing"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    // The header line, then one line of eleven fields per fee.
    QStringList *GetExportList() override;
    void DialogShow() override;

private:
    // -2 for every fee with its payors' rates, else the chosen payor (-1 all).
    int PayorID() const;
    // Not virtual here, unlike the methods of the same names in
    // TKalmoraSetupQueryListingReportForm, because that class is no base of this one. A name added
    // here needs its value in QueryValues at the same position.
    QStringList QueryParams() const;
    QVariantList QueryValues() const;
};

// The ledger accounts and payment methods: a report query of their own.
class TKalmoraSetupQueryListingReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    // Caption, report name and module ID come in as arguments, so a subclass fixes all three in
    // its constructor and needs no override for them.
    TKalmoraSetupQueryListingReportForm(QObject *AOwner, QWidget *AParent, const QString &ACaption,
                                        const QString &AReport, int AModuleID);
    bool PrepareData(int AMode) override;
    QString ReportName(int) override { return FReport; }

protected:
    // The empty defaults mean a query without parameters, which is how the ledger accounts run.
    // Override both methods or neither, since names and values belong together. Neither override
    // is reached from this class's constructor, because virtual calls there stop at this class.
    virtual QStringList QueryParams() const { return {}; }
    virtual QVariantList QueryValues() const { return {}; }

private:
    // Private and without a setter, so the constructor is where a subclass decides which name
    // ReportName returns.
    QString FReport;
};

// Adds nothing but its constructor: data preparation, report name and the empty parameter lists
// are inherited.
class TKalmoraLedgerAccountsReportForm : public TKalmoraSetupQueryListingReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraLedgerAccountsReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

// Differs from the ledger accounts in overriding both parameter lists, so its query is a filtered
// or configured one.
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
    // Like the five code list forms after it, this one declares only a constructor and leaves all
    // behaviour to TKalmoraTableListingReportForm.
    explicit TKalmoraServiceLocationCategoriesReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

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

// Each module ties a screen constant, a name and a form type together. The string literal as a
// template argument needs C++20. Since moc cannot process class templates, each module is a
// concrete subclass with its own Q_OBJECT. "FeeListing" is spelled again in the form's ReportName,
// and the compiler does not compare the two.
class TKalmoraFeeListingReportModule
    : public TKalmoraNamedReportModule<KalmoraScreens::FeeListingReport, "FeeListing", TKalmoraFeeListingReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

class TKalmoraLedgerAccountsReportModule
    : public TKalmoraNamedReportModule<KalmoraScreens::LedgerAccountsReport, "LedgerAccounts", TKalmoraLedgerAccountsReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

class TKalmoraPaymentMethodsReportModule
    : public TKalmoraNamedReportModule<KalmoraScreens::PaymentMethodsReport, "PaymentMethods", TKalmoraPaymentMethodsReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

// The form says ServiceLocationCategories, but the screen constant and the name are
// ServiceLocations, so a caller that opens the report by name has to use the shorter one.
class TKalmoraServiceLocationCategoriesReportModule
    : public TKalmoraNamedReportModule<KalmoraScreens::ServiceLocationsReport, "ServiceLocations", TKalmoraServiceLocationCategoriesReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

class TKalmoraCollectionStatusReportModule
    : public TKalmoraNamedReportModule<KalmoraScreens::CollectionStatusReport, "CollectionStatus", TKalmoraCollectionStatusReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

class TKalmoraContactCategoriesReportModule
    : public TKalmoraNamedReportModule<KalmoraScreens::ContactCategoriesReport, "ContactCategories", TKalmoraContactCategoriesReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

class TKalmoraDischargeCategoriesReportModule
    : public TKalmoraNamedReportModule<KalmoraScreens::DischargeCategoriesReport, "DischargeCategories", TKalmoraDischargeCategoriesReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

class TKalmoraDivisionsReportModule : public TKalmoraNamedReportModule<KalmoraScreens::DivisionsReport, "Divisions", TKalmoraDivisionsReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};

// A further code list takes the same pair: a form with only a constructor, and a module like this
// one with its own screen constant and name.
class TKalmoraModifiersReportModule : public TKalmoraNamedReportModule<KalmoraScreens::ModifiersReport, "Modifiers", TKalmoraModifiersReportForm>
{
    Q_OBJECT
public:
    using TKalmoraNamedReportModule::TKalmoraNamedReportModule;
};
