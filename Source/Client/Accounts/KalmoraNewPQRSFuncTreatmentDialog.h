// The quality-measure and functional-limitation entry after a service entry:
// the server says whether the incident reports and what (initial, interim,
// discharge); the user chooses the fee code and modifier of each measure and
// the modifiers of the functional fees; OK posts each chosen code as a
// service of the entry's batch (a measure fee once, however many measures
// share it; the 3288F bundle's two fees with it) and commits those postings.
// A fee that could not be posted is named at the end; the others stay posted.
#pragma once

#include "Accounts/KalmoraReportingFeePoster.h"
#include "Shell/KalmoraWarningHint.h"
#include "Currency.h"
#include "Shell/KalmoraDialog.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TDataSet;
class TDataSource;
class TKCalendarEdit;
class TKCheckBox;
class TKComboBox;
class TKDBCheckBoxColumn;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDBTextColumn;
class TKalmora3088FBundleDialogForm;

class TKalmoraNewPQRSFuncTreatmentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewPQRSFuncTreatmentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewPQRSFuncTreatmentDialogForm() override;

    // ForcePQRSFuncEntry: 0 none, 1 initial or interim, -1 discharge. True
    // when the user confirmed the codes or nothing is to be reported; false
    // without an answer, when the client has no measures attached, or on Cancel.
    bool Execute(int BatchID, int ClientID, int IncidentID, int DefaultProviderID, const QDate &DefaultServiceDate,
                 int ForcePQRSFuncEntry);

    // The checks of OK, the bundle's fees of the 3288F rows, then closing.
    void btnOKClick();
    void chkPQRSNotRequiredClick();

    int BatchID() const { return FBatchID; }
    bool Discharging() const { return FDischarging; }
    TDataSet *Measures() const { return FMeasures.get(); }
    TDataSet *Funcs() const { return FFuncs.get(); }
    // The measure group of each line of the fee-code list.
    const QList<int> &FeeGroups() const { return FFeeGroups; }
    const QString &HintText() const { return FHint.Text(); }
    QWidget *HintControl() const { return FHint.Control(); }
    // "code: reason" of every fee the last run could not post.
    const QStringList &FailedFees() const { return FFailedFees; }
    // The fee code of a fee-code list line ("code|description=ID").
    static QString FeeCodeOfLine(const QString &ALine);

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKCalendarEdit *edtServiceDate = nullptr;
    TKComboBox *cbxProviders = nullptr;
    TKComboBox *cbxBillingProviders = nullptr;
    TKComboBox *cbxServiceLocations = nullptr;
    QGroupBox *grpPQRS = nullptr;
    TDataSource *dsPQRS = nullptr;
    TKDBGrid *grdPQRS = nullptr;
    TKDBTextColumn *colMeasureDescription = nullptr;
    TKDBCheckBoxColumn *colPQRSModifierRequired = nullptr;
    TKDBComboBoxColumn *colFeeCodes = nullptr;
    TKDBComboBoxColumn *colPQRSModifier = nullptr;
    QGroupBox *grpFuncs = nullptr;
    TDataSource *dsFuncs = nullptr;
    TKDBGrid *grdFuncs = nullptr;
    TKDBTextColumn *colCode = nullptr;
    TKDBTextColumn *colFeeDescription = nullptr;
    TKDBCheckBoxColumn *colFuncModifierRequired = nullptr;
    TKDBComboBoxColumn *colFuncModifier = nullptr;
    TKCheckBox *chkPQRSNotRequired = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    // The bundle dialog a 3288F row opens; tests put a scripted one in.
    virtual std::unique_ptr<TKalmora3088FBundleDialogForm> CreateBundleDialog();

private:
    void BuildEntryFields(QVBoxLayout *ARoot);
    void BuildMeasureGroup(QVBoxLayout *ARoot);
    void BuildFunctionalGroup(QVBoxLayout *ARoot);
    void LoadMeasures(int IncidentID, int Option);
    // Nothing is posted without rules in effect or a rate; the reason is kept.
    void PostMeasureFee(int IncidentID, int FeeID, const QString &Description, const QString &Modifier1,
                        const QString &Modifier2, const QString &Modifier3, const QString &Modifier4);
    bool LoadRate(int IncidentID, int FeeID, int PayorID, Currency &Rate, Currency &Rate4);
    void PostEntries(int IncidentID);
    bool CheckEntries();
    void RunBundles();
    QString FeeCode(int AFeeID) const;
    void Warn(QWidget *AControl, const QString &AText);
    void ShowGrids();

    int FBatchID = -1;
    bool FDischarging = false;
    QStringList FFunctionModifiers;
    std::unique_ptr<TDataSet> FMeasures;
    std::unique_ptr<TDataSet> FFuncs;
    QList<int> FFeeGroups;
    QHash<int, QString> FFeeCodes;
    QSet<int> FPostedFees;
    QStringList FFailedFees;
    TKalmoraReportingFeePoster FPoster;
    TKalmoraWarningHint FHint;
};
