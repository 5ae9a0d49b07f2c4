// What the account and client statements options share: the date range and
// overdue days, the detail switches, the division, location and statement
// header, the contact log page, the Email button and its e-mail test, the
// checks and the copying of the shared options, the saved options.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"

#include <QStringList>

#include <utility>
#include <vector>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;
class TKCalendarEdit;
class TKSpinEdit;
class TKalmoraCustomStatementsReport;

class TKalmoraStatementsReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraStatementsReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    TKCustomPage *tshContactLog = nullptr;
    QPushButton *btnEmail = nullptr;
    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QLabel *lblShowStatements = nullptr;
    TKSpinEdit *edtOverDueDaysFrom = nullptr;
    QLabel *lblDueDays = nullptr;
    TKSpinEdit *edtOverDueDaysTo = nullptr;
    QCheckBox *chkPrintVisitHistoryOnly = nullptr;
    QCheckBox *chkShowDiagnosticDetails = nullptr;
    QCheckBox *chkShowDayTotalsOnly = nullptr;
    QLineEdit *edtDayVisitPhrase = nullptr;
    QCheckBox *chkPrintTearOffSection = nullptr;
    QLabel *lblNote = nullptr;
    QPlainTextEdit *memStatementNote = nullptr;
    QCheckBox *chkCrossIncident = nullptr;
    QCheckBox *chkNotFullPaidItems = nullptr;
    QCheckBox *chkFitWindowEnvelope = nullptr;
    QCheckBox *chkNotShowFooter = nullptr;
    QCheckBox *chkNoAging = nullptr;
    QCheckBox *chkShowClientFileNumber = nullptr;
    QCheckBox *chkNoCreditCardInfo = nullptr;
    QCheckBox *chkIncludeModifiers = nullptr;
    TKComboBox *cbxStatementHeader = nullptr;
    QCheckBox *chkEnableContactLog = nullptr;
    QGroupBox *gbxContactLog = nullptr;
    QPlainTextEdit *memContactLogComment = nullptr;
    TKCalendarEdit *edtFollowUpDate = nullptr;
    QCheckBox *chkMarkedAsCompleted = nullptr;

    void SendEmail(int &ErrCode, QString &ErrMsg) override;
    void EndReport() override;
    // E-mail is offered only beside Print, never with the fax entry chosen.
    void PrinterSwitched() override { UpdateEmailAction(); }
    // The incident's recipients, else the one client's, else the one payor's.
    int GetFaxRecipients(TStrings *AList) override;
    void LoadOptions(const QDomDocument &AXml) override;

    void chkShowDayTotalsOnlyClick();
    bool EmailAllowed() const { return FIsEmailAllowed; }

protected:
    // The pages, built by the screen's constructor once its own hooks can run.
    void BuildPages(const QString &AZeroCreditName, const QString &ALocationCaption);
    // Hooks of the General page: groups above "Details ", the screen's own
    // check boxes in "Details " after the zero/credit one, rows of "Show
    // Options " above the division.
    virtual void AddTopGroups(QVBoxLayout *) {}
    virtual void AddDetails(QVBoxLayout *) {}
    virtual void AddShowRows(QGridLayout *, int &) {}
    // The saved option names of the screen's own controls.
    virtual std::vector<std::pair<const char *, QWidget *>> OwnOptions() const = 0;
    virtual void UpdateControls() = 0;

    // The e-mail test of one party (Part of the screen's view initialization):
    // a plausible TO_ADDRESS of "StatementEmailInfo" when AClientIDs holds one
    // ID, else any ID; and a mail server.
    bool CheckEmailAllowed(const QStringList &AClientIDs, bool AAnyCandidate, int APartyID, int AIncidentID);
    void UpdateEmailAction();
    // The shared view initialization: phrase, overdue days, last month,
    // note, headers, divisions, locations, categories.
    void InitializeShared();
    // Checks in order; AOwn runs after the statement header check.
    bool CheckShared(bool AOverdueShown, const std::function<bool()> &AOwn, const QString &ARightsMessage);
    // The shared options into the report.
    void ApplyShared(TKalmoraCustomStatementsReport &AReport, TKalmoraReportState AState);
    // The history switch and the contact log enable what they govern.
    void UpdateShared(const std::initializer_list<QWidget *> &AHistoryOff);

    QStringList FClientIDs;
    QStringList FPayorIDs; // account statements only
    int FIncidentID = -1;
    bool FIsEmailAllowed = false;
    bool FUpdating = false;
    QCheckBox *FZeroCredit = nullptr; // the zero/credit check box of the screen

private:
    QWidget *BuildDateGroup();
    QWidget *BuildDetailsGroup(const QString &AZeroCreditName);
    QWidget *BuildShowGroup(const QString &ALocationCaption);
    void BuildContactLogPage();
    bool CheckContactLog();
};
