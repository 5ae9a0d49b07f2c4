// What the account and client statements share: the server numbers the
// statements of a run from 1; a printed or previewed run prepares them all in
// one batch, an e-mail run one batch (one PDF, one message) per statement.
// Each row gets its address blocks, the clinic header of its location and
// the logo; printing or e-mailing can record one contact log per statement,
// written right after the run and only for statements that were printed or
// that the mail server accepted.
#pragma once

#include "Currency.h"
#include "Kit/KalmoraCustomReport.h"

#include <QDate>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <memory>
#include <vector>

class TDataSet;
class TKalmoraCustomEmailReport;

// Where one statement or receipt is mailed: the e-mail fields of its first
// row, kept only when both addresses are plausible.
struct TKalmoraReportEmailEntry
{
    QString HelloName, ToAddress, CcAddress, FromAddress, FromFullName, Subject, Header, Footer;

    // The entry of a row; none when the trimmed To or From is no plausible address.
    static std::shared_ptr<TKalmoraReportEmailEntry> FromRow(TDataSet &ARow);
    // The message fields from the entry; Skip without one.
    static void Fill(const TKalmoraReportEmailEntry *AEntry, QString &FromAddress, QString &FromFullName,
                     QString &ToAddress, QString &CcAddress, QString &Subject, QStringList &Body, bool &Skip);
    // The greeting, two empty lines, the header, five empty lines and the footer.
    static QStringList Body(const QString &AHelloName, const QString &AHeader, const QString &AFooter);
};

class TKalmoraCustomStatementsReport : public TKalmoraCustomReport
{
public:
    explicit TKalmoraCustomStatementsReport(QObject *AOwner = nullptr);
    ~TKalmoraCustomStatementsReport() override;

    bool IsEmailing = false;
    bool CrossIncident = false;
    QDate StartDate, EndDate;
    int IncidentID = -1; // -2: ClientIDs holds incident IDs
    int OverDueDaysFrom = 0, OverDueDaysTo = 0;
    QString ClientIDs;
    QString LocationType; // "B" billing location, "S" service location
    bool OnlyVisitHistory = false;
    bool ShowDiagnosticDetails = false;
    bool OnlyDayTotals = false;
    QString DayVisitPhrase;
    bool NoFullPaidItems = false;
    bool FitWindowEnvelope = false;
    bool NotShowFooter = false;
    bool PrintTearOffSection = false;
    bool ShowNote = false;
    bool NoAging = false;
    bool ShowClientFileNumber = false;
    bool NoCreditCardInfo = false;
    bool IncludeModifiers = false;
    bool EnableContactLog = false;
    int ContactLogCategoryID = 0;
    QString ContactLogComment;
    QDate FollowUpDate;
    bool MarkedAsCompleted = false;
    QString StatementNote;
    int DivisionID = -1, LocationID = -1;

    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;
    // Printing logs the statements it printed, right after the run.
    bool Print() override;
    QString ReportName(int BatchIndex) override;

    // The e-mail job's message handler: AIndex is the PDF's place; the job
    // tells which batch, and so which statement, it came from.
    void UpdateEmailBatch(TKalmoraCustomEmailReport *Sender, int AIndex, QString &FromAddress, QString &FromFullName,
                          QString &ToAddress, QString &CcAddress, QString &Subject, QStringList &Body, bool &Skip);
    // The mail server accepted the message of the PDF at AIndex.
    void EmailSent(TKalmoraCustomEmailReport *Sender, int AIndex);
    // One contact log per statement summary gathered by the run, for a client
    // ID above 0; after an e-mail run only for the statements sent. The
    // summaries are consumed.
    void CreateContactLogs();

    // The summaries gathered so far: statement number, client ID, text.
    struct TStatementSummary
    {
        int Statement = 0;
        int ClientID = -1;
        QString Text;
    };
    const std::vector<TStatementSummary> &StatementSummaries() const { return FStatementList; }

protected:
    // The module's name, which is also the template, dataset and server function.
    virtual QString StatementsName() const = 0;
    // "Account" or "Client", the first word of the summary.
    virtual QString SummaryKind() const = 0;
    // The queues of the run's IDs; false when the server refused one.
    virtual bool BeginQueues();
    // Ends the queues of the last preparation (the payor queue only when it is its own).
    void EndQueues();
    // The statements query's parameters, in order.
    virtual void StatementParams(QStringList &ANames, QVariantList &AValues) const = 0;
    // The report variables: its own, then AddStatementVariables.
    virtual void AddVariables() = 0;
    // The statement settings' variables: print option, margins, date format, header and footer.
    void AddSettingVariables();
    // The variables of the options both statements have, then the settings' variables.
    void AddStatementVariables();
    // The saved header choice and contact log options, and the credit card switch.
    void WriteContactLogOptions(QDomElement &ANode);
    // Flags as the saved options write them.
    void WriteFlag(QDomElement &ANode, const char *AName, bool AValue);

    int FClientQueueID = -1;
    int FPayorQueueID = -1;
    QString FPrintOption;
    Currency FTopMargin, FBottomMargin;
    QString FDateFormat, FHeader, FFooter;

private:
    void LoadStatements();
    void LoadSettings();
    std::unique_ptr<TDataSet> BatchRows(int ABatchIndex);
    void AddEmailEntries(TDataSet &ARows);
    void FillRow(TDataSet &ARows, int &APrevious);
    QString Summary(TDataSet &ARow, bool AClientInfo) const;
    void FillLocation(TDataSet &ARow);
    // The statement number of the e-mail job's PDF at AIndex; 0 when none.
    int StatementOfPdf(TKalmoraCustomEmailReport *Sender, int AIndex) const;

    std::vector<TStatementSummary> FStatementList;
    std::unique_ptr<TDataSet> FdsStatements;
    std::unique_ptr<TDataSet> FdsLocation;
    // By statement number; none for a statement whose addresses are not plausible.
    QMap<int, std::shared_ptr<TKalmoraReportEmailEntry>> FEmailEntities;
    QSet<int> FSent;
    bool FEmailRun = false;
};
