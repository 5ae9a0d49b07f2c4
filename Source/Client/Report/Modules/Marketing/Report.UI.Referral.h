// The referral/association options: the period and which date it is read
// by, details and summary or the summary alone, the detail switches, and
// the referral source type (categories and their contacts, or the family or
// incident physicians, with group headings), referral, client kind,
// division, location and zone; Preview, Print and Export.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.Modules.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPainter;
class QRadioButton;
class TKCalendarEdit;

class TKalmoraReferralReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraReferralReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxShowByReferralDate = nullptr;
    QRadioButton *rbxShowByContactDate = nullptr;
    QRadioButton *rbxShowByAssessmentDate = nullptr;
    QRadioButton *rbxShowDetailsAndSummary = nullptr;
    QRadioButton *rbxShowSummaryOnly = nullptr;
    QRadioButton *rbxShowDetailsByRevenue = nullptr;
    QRadioButton *rbxShowDetailsByCollections = nullptr;
    QCheckBox *chkShowFamilyPhysician = nullptr;
    QCheckBox *chkShowIncidentPhysician = nullptr;
    QCheckBox *chkNoReferralSource = nullptr;
    QCheckBox *chkShowFinancials = nullptr;
    QCheckBox *chkShowAddress = nullptr;
    QCheckBox *chkExcludeAdjustments = nullptr;
    QCheckBox *chkOnInitialContactDate = nullptr;
    QGroupBox *gbxShowOptions = nullptr;
    TKComboBox *cbxReferralSourceType = nullptr;
    QLabel *lblReferral = nullptr;
    TKComboBox *cbxReferral = nullptr;
    TKComboBox *cbxClientKind = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

    // 1 referral, 2 contact, 3 assessment date, 4 initial contact date only.
    int DateType() const;
    // The lines of the referral list for a source type value.
    QStringList LoadReferralList(const QString &AValue);
    void UpdateReferralList();
    void UpdateControls();
    // Group headings (negative values) drawn across the row in bold; others drawn as usual.
    void cbxReferralSourceTypeDrawListItem(QPainter &ACanvas, int AIndex, bool ASelected, const QRect &ARect,
                                           bool &AHandled);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildGeneralPage();
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    bool CheckOptions();
    void CopyOptions(class TKalmoraReferralReport *AReport) const;
};

class TKalmoraReferralReportModule : public TKalmoraTableReportModule<"M_416", TKalmoraReferralReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
