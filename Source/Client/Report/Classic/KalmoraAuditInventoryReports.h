// The security and audit dialogs (what users looked at and printed, and
// their sign-ins over a period, for one user or all) and the stock dialogs
// (the products' stock at an office, and its adjustments over a period).
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

// The two user dialogs differ in their names, captions and query only.
class TKalmoraUserReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    struct TKind
    {
        const char *Caption, *RangeGroup, *RangeCaption, *Report, *DataSet;
        int ModuleID;
    };
    TKalmoraUserReportForm(QObject *AOwner, QWidget *AParent, const TKind &AKind);

    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    QComboBox *cbxUser = nullptr;

    QString ReportName(int) override { return QLatin1String(FKind.Report); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;

private:
    TKind FKind;
};

class TKalmoraUserActivitiesReportForm : public TKalmoraUserReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraUserActivitiesReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraUserLoginLogoffReportForm : public TKalmoraUserReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraUserLoginLogoffReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraUserActivitiesReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::UserActivitiesReport, "M_458", "Security && Audit\\User Activities...",
                                         TKalmoraUserActivitiesReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};

class TKalmoraUserLoginLogoffReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::UserLoginLogoffReport, "M_459", "Security && Audit\\User Login/Logoff...",
                                         TKalmoraUserLoginLogoffReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};

// What both stock dialogs share: the supplier and office lists, and the
// report's right at the chosen office.
class TKalmoraInventoryReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    TKalmoraInventoryReportForm(QObject *AOwner, QWidget *AParent, const QString &ACaption, int AModuleID);

    QComboBox *cbxSupplier = nullptr;
    QComboBox *cbxLocation = nullptr;

protected:
    // The supplier and office lists, each with its "all" item.
    void FillSuppliersAndLocations();
    // The options are complete and the user holds the report's right at the office.
    bool OfficeAllowed() const;
    // LocationDesc and, for another office, its title block.
    int AddLocationParams();
    // The query parameters both stock reports end with.
    void AppendCommonParams(QStringList &ANames, QVariantList &AValues, int ALocation) const;
};

class TKalmoraInventoryListingForm : public TKalmoraInventoryReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraInventoryListingForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QComboBox *cbxFeeType = nullptr;
    QCheckBox *chkOnlyItemsBelowLevel = nullptr;

    QString ReportName(int) override { return QStringLiteral("InventoryListing"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;
};

class TKalmoraInventoryAdjustmentForm : public TKalmoraInventoryReportForm
{
    Q_OBJECT
public:
    explicit TKalmoraInventoryAdjustmentForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    QComboBox *cbxService = nullptr;
    QComboBox *cbxAdjustmentType = nullptr;
    QCheckBox *chkIncludeFeeDescription = nullptr;

    QString ReportName(int) override { return QStringLiteral("InventoryAdjustment"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;
};

class TKalmoraInventoryListingReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::InventoryListingReport, "M_441", "Inventory\\Inventory Listing Report...",
                                         TKalmoraInventoryListingForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};

class TKalmoraInventoryAdjustmentReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::InventoryAdjustmentReport, "M_442", "Inventory\\Inventory Adjustment Report...",
                                         TKalmoraInventoryAdjustmentForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
