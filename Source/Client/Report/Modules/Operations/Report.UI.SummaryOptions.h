// What the daily reconciliation and operations summary screens share: the
// period with the date referrals count by, and that date saved, read back
// into its three radio buttons; the switches and lists both copy into their
// report, and the steps both take when they open, load and check.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Modules/Operations/Report.SummaryQueries.h"
#include "Kit/Report.UI.Controls.h"

#include <QDomDocument>
#include <QDomElement>
#include <QRadioButton>

namespace KalmoraSummaryOptions {

// The " Report Date Range " group with the referral, contact and assessment
// date buttons under the period; the contact date is chosen.
inline QGroupBox *ReferralDateRangeGroup(TKCalendarEdit **AStart, TKCalendarEdit **AEnd, const QString &AFromCaption,
                                         QRadioButton **AReferral, QRadioButton **AContact, QRadioButton **AAssessment)
{
    QGroupBox *group = KalmoraReportControls::DateRangeGroup(
        AStart, AEnd, AFromCaption,
        {{AReferral, "rbxShowByReferralDate", " Show referrals by referral date"},
         {AContact, "rbxShowByContactDate", " Show referrals by contact date"},
         {AAssessment, "rbxShowByAssessmentDate", " Show referrals by assessment date"}});
    (*AContact)->setChecked(true);
    return group;
}

// "referralby" "0", "1" or "2" checks the referral, contact or assessment
// date button; any other saved value clears all three (the run then counts
// by the assessment date). No saved value leaves them as they are.
inline void LoadReferralBy(const QDomDocument &AXml, QRadioButton *AReferral, QRadioButton *AContact,
                           QRadioButton *AAssessment)
{
    const QDomElement report = AXml.documentElement().tagName() == QLatin1String("report")
                                   ? AXml.documentElement()
                                   : AXml.documentElement().firstChildElement(QStringLiteral("report"));
    const QDomElement referral = report.firstChildElement(QStringLiteral("referralby"));
    if (referral.isNull())
        return;
    // Buttons of one group: clearing all three needs them apart for a moment.
    const QString text = referral.text();
    for (QRadioButton *button : {AReferral, AContact, AAssessment})
        button->setAutoExclusive(false);
    AReferral->setChecked(text == QLatin1String("0"));
    AContact->setChecked(text == QLatin1String("1"));
    AAssessment->setChecked(text == QLatin1String("2"));
    for (QRadioButton *button : {AReferral, AContact, AAssessment})
        button->setAutoExclusive(true);
}

} // namespace KalmoraSummaryOptions

class QCheckBox;

// The options form of a period summary: the controls both screens have and
// the steps they take alike. The screen builds the controls itself, in its
// own order.
class TKalmoraSummaryOptionsForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModuleForm::TKalmoraReportOptionDialogModuleForm;

    TKCustomPage *tshGeneral = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QRadioButton *rbxShowByReferralDate = nullptr;
    QRadioButton *rbxShowByContactDate = nullptr;
    QRadioButton *rbxShowByAssessmentDate = nullptr;
    QCheckBox *chkIncludeRoomEquip = nullptr;
    QCheckBox *chkIncludeProducts = nullptr;
    QCheckBox *chkUsePredictiveValues = nullptr;
    QCheckBox *chkRebookNotCancel = nullptr;
    QCheckBox *chkUseActualFeeCode = nullptr;

protected:
    bool FUpdating = false;

    // Once built: no export, the site switch on the location list, and no
    // predictive values in the Velmara edition.
    void FinishSummaryForm();
    // Today as the period, then the lists.
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // The stored options: the referral date, then the screen's own table.
    void LoadSummaryOptions(const QDomDocument &AXml, std::initializer_list<TStoredOption> AOptions);
    bool CheckSummaryOptions(const QString &ALocationMessage);
    void CopySummaryOptions(KalmoraSummaryQueries::TSummaryOptions &AOptions) const;
};
