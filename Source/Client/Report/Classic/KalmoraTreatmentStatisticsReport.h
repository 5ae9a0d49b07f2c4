// Treatment statistics: one line per incident with its dates, visits,
// charges and payments, filtered by client status, service and discharge
// ranges and the practice's code lists, with four summaries.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

class TKalmoraTreatmentStatisticsReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraTreatmentStatisticsReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::TreatmentStatisticsReport;

    QComboBox *cbxClientStatus = nullptr;
    QLineEdit *edtServiceFrom = nullptr;
    QLineEdit *edtServiceTo = nullptr;
    QLineEdit *edtDischargeFrom = nullptr;
    QLineEdit *edtDischargeTo = nullptr;
    QComboBox *cbxDischargeCode = nullptr;
    QComboBox *cbxBodyPart = nullptr;
    QComboBox *cbxDiagnosticCode = nullptr;
    QComboBox *cbxInjuryType = nullptr;
    TKalmoraDropDownComboBox *cbxPayor = nullptr;
    QComboBox *cbxProvider = nullptr;
    QComboBox *cbxReferral = nullptr;
    QComboBox *cbxDivision = nullptr;
    QComboBox *cbxLocation = nullptr;
    QComboBox *cbxZone = nullptr;
    QCheckBox *chkShowIncidentPhysician = nullptr;
    QCheckBox *chkShowDischargeComment = nullptr;
    QCheckBox *chkBaseOnPrimaryDiagnosis = nullptr;
    QCheckBox *chkUsePredictiveAmount = nullptr;
    QCheckBox *chkOnlyZeroClients = nullptr;
    QCheckBox *chkShowCostDetails = nullptr;
    QCheckBox *chkIncludeDischargeProvider = nullptr;

    QString ReportName(int) override { return QStringLiteral("TreatmentStatistics"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;

private:
    // What the options say, read once for the parameters and the queries.
    struct TChoices;
    TChoices ReadChoices();
    // The title office and the parameters the report prints of its options.
    void AddOptionParams(const TChoices &AChoices);
    // The detail rows and the four summaries, each with its own options.
    void AddStatisticsData(const TChoices &AChoices);
    // The "Details " check boxes of the General page.
    void BuildDetailsGroup();
    // Every option change updates the print style; the payors load on drop-down.
    void ConnectOptions();
    QStringList FPayors;
};

class TKalmoraTreatmentStatisticsReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::TreatmentStatisticsReport, "M_414", "Operations\\Treatment Statistics...",
                                         TKalmoraTreatmentStatisticsReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
