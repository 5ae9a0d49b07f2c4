// The report job every printed report derives from. A definition says which
// template it uses (ReportName) and which server data it needs
// (PrepareDatasets); the job loads the template (cached per job), publishes
// datasets and parameters, prepares batches and sub-reports into one page
// set, prints, previews, designs and exports, stores the user's options and
// writes the run log.
#pragma once

#include "LocalSQL.h"
#include "ReportEngine.h"
#include "ReportPrint.h"
#include "Seams.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class QBuffer;
class QDomElement;
class QIODevice;
class TDataSet;
class TStringList;
class TKReportFunctions;
class TKReportPreview;
class TKalmoraCustomReportResources;
class TStrings;

// Shows a report's preview as a window of its own. Opened from a modal
// options screen it is modal over it, so that it takes the mouse and the keys
// while the screen waits; Escape closes the preview only.
void ShowReportPreviewWindow(TKReportPreview *APreview);

namespace KalmoraReportSeams {
// Where a report job's prepared pages go (the page range, copies and printer
// in the options); the chosen printer when unset. False when nothing printed.
constexpr TSeam<bool(const TKPreparedPages &APages, const TKPrintOptions &AOptions)> PrintJob{"Report.PrintJob"};
} // namespace KalmoraReportSeams

enum TKalmoraReportParamType { rptInteger, rptString, rptDate, rptCurrency, rptBoolean };

// How a fax job is sent (the fax delivery reads it).
enum TKalmoraReportFaxMode { rfmBatch, rfmRegular, rfmAIO };

class TKalmoraReportParam
{
public:
    QString Name;
    QVariant Value;
    TKalmoraReportParamType Kind = rptInteger;

    void Clear() { Value = QVariant(); }
    bool IsNull() const { return !Value.isValid() || Value.isNull(); }
};

class TKalmoraCustomReport : public QObject
{
public:
    explicit TKalmoraCustomReport(QObject *AOwner = nullptr);
    ~TKalmoraCustomReport() override;

    TKReport &Engine() { return *FReport; }
    TKalmoraCustomReportResources *Resources() const { return FResources; }
    void SetResources(TKalmoraCustomReportResources *Value) { FResources = Value; }

    int BatchCount() const { return FBatchCount; }
    void SetBatchCount(int Value) { FBatchCount = Value; }
    QString ExportPath() const { return FExportPath; }
    // Where exports go unless a screen says otherwise: a folder of the user's
    // own, made when the first export needs it.
    static QString DefaultExportPath();
    void SetExportPath(const QString &Value) { FExportPath = Value; }
    QString JobID() const { return FJobID; }
    void SetJobID(const QString &Value);
    bool Faxing() const { return FFaxing; }
    void SetFaxing(bool Value) { FFaxing = Value; }
    bool Terminated() const;
    void SetTerminated(bool Value);

    // Print settings handed to the engine before printing.
    QString PrinterName = QStringLiteral("Default");
    bool Collate = false;
    int Copies = 1;
    int Duplex = 0;          // 0 default, 1 vertical, 2 horizontal, 3 simplex
    QString PageNumbers;     // "1,3,5-12"; empty: all
    QString PageSize = QStringLiteral("Default");
    QString PaperSources;    // printer bin number; empty: printer default
    int PrintMode = 0;       // 0 default, 1 split big pages, 2 join small pages, 3 scale
    int PrintPages = 0;      // 0 all, 1 odd, 2 even
    bool Reverse = false;

    // Engine events.
    std::function<void()> OnBeginDoc, OnEndDoc, OnPreview;
    std::function<void(TKReport *, TKReportProgress, int)> OnProgressStart, OnProgress, OnProgressStop;

    QString CurrentPageNumber() const;
    TKReportPreview *PreviewForm() const;
    TKPreparedPages &PreviewPages() { return FReport->PreparedPages(); }
    int ReportCount() const { return FReports.size(); }
    TKalmoraCustomReport *Reports(int i) const;
    bool ThreadSafe() const { return FThreadSafe; }
    void SetThreadSafe(bool Value) { FThreadSafe = Value; }

    // Datasets become the job's: a registration of the same name (any case)
    // frees the old one; nullptr only removes.
    void AddDataSet(const QString &ADataSetName, TDataSet *ds);
    void ClearDataSets();
    // Parameters: created on first use (any case), then kind and value set.
    // "All Locations" of a location description names the offices the rows
    // cover when the user's report right holds at some offices only.
    void AddParam(const QString &ParamName, TKalmoraReportParamType Kind, const QVariant &Value);
    void ClearParams();
    TKalmoraReportParam *FindParam(const QString &ParamName) const;
    int ParamCount() const { return int(FParams.size()); }
    int DataSetCount() const { return int(FDataSets.size()); }

    // Sub-reports, not owned; their pages follow this job's.
    void AddReport(TKalmoraCustomReport *AReport);
    void RemoveReport(TKalmoraCustomReport *AReport);
    void ClearReports();

    TDataSet *CreateTable(const QString &AServiceName, const QString &AFunc);

    bool PrepareReport();
    bool PrepareReports();

    bool ExportPDFFile(const QString &AFileName, bool OpenAfterExport, const QString &APageNumbers = QString());
    bool ExportXLSFile(const QString &AFileName, bool OpenAfterExport, const QString &APageNumbers = QString());
    bool ExportXLSXFile(const QString &AFileName, bool OpenAfterExport, const QString &APageNumbers = QString());
    bool ExportPDFStream(QIODevice *AStream, bool APrepare, const QString &APageNumbers = QString());

    void Cancel();
    void ClosePreview();
    void Log(int AccessMode);
    void SaveOptions();
    static void WriteOption(QDomElement *Node, const QString &Name, const QString &Value);
    static void WriteOption(QDomElement *Node, const QString &Name, bool Value);

    // The designer's save command: the edited template goes to the server
    // and replaces the cached one. False only without resources.
    bool OnSaveReport(TKReport *Report, bool SaveAs);

    // The value of a field on record RecNo (1-based) of a registered dataset;
    // Null when out of range. The dataset stays on that record.
    QVariant DataField(const QString &DataSetName, int RecNo, const QString &FieldName);
    static QVariant DataFieldOf(TDataSet *ADataSet, int RecNo, const QString &FieldName);
    // The template functions every report offers, registered on an engine.
    static void RegisterTemplateFunctions(TKReportFunctions &AFunctions);
    // The plain text of a rich text value (RTF or plain), lines as CR LF.
    static QString RichTextToPlainText(const QVariant &ARichText);
    // A template function the report resources answer; AKnown false for a
    // name they do not know (DataField and RichTextToPlainText are the caller's).
    static QVariant ResourcesFunction(TKalmoraCustomReportResources &R, const QString &AName, const QVariantList &Args,
                                      bool &AKnown);
    // A filter's header text: AAll for the ID -1, else APrefix and the name.
    static QString FilterText(int AID, const QString &AAll, const QString &APrefix, const QString &AName);
    // A date as a report header shows it (the short date format), "" for none.
    static QString HeaderDate(const QDate &ADate);
    // How many of APageCount pages the ranges name; all for an empty text.
    static int SelectedPageCount(const QString &APageNumbers, int APageCount);

    // The template cache, by upper-cased name.
    bool TemplateCached(const QString &AName) const;

    virtual void StopReport();
    virtual bool PrepareDatasets(int ABatchIndex);
    virtual QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args);
    virtual TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                                const QVariantList &Args);
    virtual TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args);
    virtual TDataSet *CreateQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                                  const QVariantList &Args);
    virtual bool BeforePrint();
    virtual void AfterPrint();
    virtual bool BeforePreview();
    virtual void AfterPreview();
    virtual bool WriteOptions(QDomElement &Node);
    virtual int ReportID() = 0;
    virtual QString ReportName(int BatchIndex) = 0;
    virtual void AddReportPages(TKalmoraCustomReport *AReport);
    virtual bool BeforePrepare();
    virtual void AfterPrepare();
    virtual bool PrepareReportTemplate(int ABatchIndex);
    // False when prepared pages did not reach the printer (nothing to print is no failure).
    virtual bool Print();
    virtual void Design();
    virtual void Preview();
    virtual QString ExportData(TStrings &Dta);
    virtual TDataSet *DataSetByName(const QString &AName) const;
    virtual void WriteLog(TKalmoraCustomReport *AReport, int AccessMode);

protected:
    // ---- steps the report definitions share ------------------------------
    // The header shows a chosen location instead of the title location:
    // "LocationInfoData" is replaced when ALocationID is above 0 and differs
    // from the title location; AOpenNow opens it here instead of in the template.
    void UseChosenTitleLocation(int ALocationID, bool AOpenNow);
    // Whether the practice runs several sites (false without resources).
    bool MultipleSites() const;
    // "StartDate" and "EndDate" as the report header shows them.
    void AddHeaderPeriod(const QDate &AStart, const QDate &AEnd);
    // The provider of a batch and its header text ("All Providers" or
    // "Provider: " and the name): with APerProvider, its line ABatchIndex
    // ("name=ID", ID 0 when no number), else the chosen provider.
    static std::pair<int, QString> BatchProviderOf(const TStringList *APerProvider, int ABatchIndex, int AProviderID,
                                                   const QString &AProviderName);

    // The engine's print options from the print settings.
    TKPrintOptions PrintOptions() const;
    // Sends the prepared pages to the printer; false when nothing printed.
    virtual bool PrintPreparedPages(const TKPrintOptions &AOptions);
    // The function handler of the templates.
    QVariant CallTemplateFunction(const QString &AName, const QVariantList &Args);

    // Queries over the report's own datasets (summaries computed here).
    TLocalSQL FLocalSQL;

private:
    struct TDataSetEntry
    {
        QString Name;
        TDataSet *DataSet = nullptr;
        QMetaObject::Connection Watch;
    };
    std::unique_ptr<TKReport> FReport;
    TKalmoraCustomReportResources *FResources = nullptr; // not owned
    int FBatchCount = 1;
    QString FExportPath;
    // A print, preview, design or export of this job is under way.
    bool FRunning = false;
    QString FJobID;
    bool FFaxing = false;
    bool FThreadSafe = false;
    // The offices a run for all of them shows, as a header names them; asked
    // of the server once, when the right holds at some offices only.
    std::optional<QString> FOfficesOfAllLocations;
    QString OfficesOfAllLocations();
    mutable std::mutex FTerminatedLock;
    bool FTerminated = false;
    std::map<QString, TDataSetEntry> FDataSets;                      // by upper-cased name
    std::map<QString, std::unique_ptr<TKalmoraReportParam>> FParams; // by upper-cased name
    std::map<QString, QByteArray> FTemplates;                        // by upper-cased name
    QList<QPointer<TKalmoraCustomReport>> FReports;
    QPointer<TKReportPreview> FPreview;
    int FOwnPageCount = -1; // pages of this job's own batches, -1 before a run

    void RegisterFunctions();
    void PublishParams();
    void DropDataSet(TDataSet *ADataSet);
    // Lets the window messages run once; true when the job was cancelled.
    bool CheckTerminated();
    bool ExportFile(const QString &AFileName, bool OpenAfterExport,
                    const std::function<bool(const TKPreparedPages &, const QString &)> &AExport);
    QString ExportFileName(const QString &AFileName) const;
};
