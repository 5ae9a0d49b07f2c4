// The client statements options: date range, overdue days, details, the
// provider info, division, service location and statement header, and the
// contact log page; Preview, Print, Fax and Email (one message per
// statement to the address the server holds for it).
#pragma once

#include "KalmoraReportOptionDialog.h"
#include "Report.Modules.h"

#include <QStringList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class TKCalendarEdit;
class TKSpinEdit;

// The widget pointers are null until the constructor's builders set them. The widgets belong to
// their Qt parents, so the pointers must not be deleted through this class.
class TKalmoraClientStatementsReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientStatementsReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCustomPage *tshContactLog = nullptr;
    QPushButton *btnEmail = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    TKSpinEdit *edtOverDueDaysFrom = nullptr;
    TKSpinEdit *edtOverDueDaysTo = nullptr;
    QCheckBox *chkPrintVisitHistoryOnly = nullptr;
    QCheckBox *chkShowDiagnosticDetails = nullptr;
    QCheckBox *chkShowDayTotalsOnly = nullptr;
    QLineEdit *edtDayVisitPhrase = nullptr;
    QCheckBox *chkPrintTearOffSection = nullptr;
    QLabel *lblNote = nullptr;
    QPlainTextEdit *memStatementNote = nullptr;
    QCheckBox *chkNoZeroCreditStatements = nullptr;
    QCheckBox *chkCrossIncident = nullptr;
    QCheckBox *chkNotFullPaidItems = nullptr;
    QCheckBox *chkFitWindowEnvelope = nullptr;
    QCheckBox *chkNotShowFooter = nullptr;
    QCheckBox *chkNoAging = nullptr;
    QCheckBox *chkShowClientFileNumber = nullptr;
    QCheckBox *chkNoCreditCardInfo = nullptr;
    QCheckBox *chkIncludeModifiers = nullptr;
    QCheckBox *chkUseBillingProvider = nullptr;
    QCheckBox *chkShowPayorPaymentDetail = nullptr;
    QCheckBox *chkOnlyClientCharges = nullptr;
    TKComboBox *cbxProviderInfo = nullptr;
    TKComboBox *cbxDivision = nullptr;
    TKComboBox *cbxLocation = nullptr;
    TKComboBox *cbxStatementHeader = nullptr;
    QCheckBox *chkEnableContactLog = nullptr;
    QGroupBox *gbxContactLog = nullptr;
    TKComboBox *cbxContactLogCategory = nullptr;
    QPlainTextEdit *memContactLogComment = nullptr;
    TKCalendarEdit *edtFollowUpDate = nullptr;
    QCheckBox *chkMarkedAsCompleted = nullptr;

    // Returns false, leaving the report untouched, when validation fails.
    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;
    int GetFaxRecipients(TStrings *AList) override;
    // Both parameters are outputs: the batch sets the code and returns the message text.
    void SendEmail(int &ErrCode, QString &ErrMsg) override;
    void EndReport() override;
    void LoadOptions(const QDomDocument &AXml) override;

    void chkPrintVisitHistoryOnlyClick();
    void chkShowDayTotalsOnlyClick();
    // Gives the permission found at initialisation, not whether the Email action is enabled right
    // now.
    bool EmailAllowed() const { return FIsEmailAllowed; }

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup();
    QWidget *BuildShowGroup();
    void BuildContactLogPage();
    void BuildEmailButton();
    void ReadContexts();
    bool CheckEmailAllowed();
    void UpdateControls();
    void UpdateEmailAction();
    bool CheckOptions();
    bool CheckContactLog();

    // Trimmed ids. An empty list keeps Email disabled, and a single entry triggers the address
    // lookup and allows fax recipients to be found by client.
    QStringList FClientIDs;
    // Values from 1 up select fax recipients by incident; the default of -1 does not.
    int FIncidentID = -1;
    int FServiceLocationID = -1;
    // Result of CheckEmailAllowed, kept so that EndReport can refresh the action without another
    // query.
    bool FIsEmailAllowed = false;
    // True while code fills the controls. Whoever sets it must clear it before calling
    // UpdateControls.
    bool FUpdating = false;
};

// Carries the context from the caller to the form. The form copies these values during
// initialisation, so they must be set before then; later changes do not reach an open dialog.
class TKalmoraClientStatementsReportModule
    : public TKalmoraTableReportModule<"ClientStatements", TKalmoraClientStatementsReportModuleForm>
{
    Q_OBJECT
    Q_PROPERTY(QString ClientIDs MEMBER FClientIDs)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int ServiceLocationID MEMBER FServiceLocationID)
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
    // Comma-separated ids; blanks around an id are allowed, since the form trims them.
    QString FClientIDs;
    int FIncidentID = -1;
    // Preselects a location in the dialog when it is above 0 and present in the list, unless the
    // user defaults to all locations.
    int FServiceLocationID = -1;
};
