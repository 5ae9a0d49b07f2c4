// The report engine: a template, the datasets and variables it reads, the
// functions a program registers for it, and the run that prepares pages.
// Output goes through ReportExport.h, ReportPrint.h and ReportPreview.h.
#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TKReportTemplate;
class TKReportFunctions;
class TKPreparedPages;
class TKReportRunner;
struct TKReportVariable;

enum class TKReportProgress { Start, Page, Stop };

class TKReport : public QObject
{
    Q_OBJECT
public:
    explicit TKReport(QObject *Parent = nullptr);
    ~TKReport() override;

    // Templates. A fault names the template, the line and what is wrong.
    void LoadFromXml(const QByteArray &Xml, const QString &TemplateName = QString());
    void LoadFromFile(const QString &FileName);
    const TKReportTemplate &Template() const { return *FTemplate; }
    QString TemplateName() const { return FTemplateName; }
    void SetTemplateName(const QString &Name) { FTemplateName = Name; }

    // Page setup: every report page of the template takes this paper.
    void SetPaper(const QString &Paper, bool Landscape);

    // Registered template functions (register before loading templates that call them).
    TKReportFunctions &Functions() { return *FFunctions; }

    // Datasets under a user name ("Client.Contact"); templates reach them by
    // that name or by the component name "ds_Client_Contact". The report does
    // not own them. A closed one opens when a template first uses it; with
    // CloseAtEnd it is closed again when the run ends.
    void AddDataSet(const QString &UserName, TDataSet *DataSet, bool CloseAtEnd = false);
    void RemoveDataSet(const QString &UserName);
    void ClearDataSets();
    TDataSet *FindDataSet(const QString &Name) const;
    QStringList DataSetNames() const;
    static QString ComponentName(const QString &UserName);

    // Variables in categories. A text value is expression text ('D''Arcy').
    void SetVariable(const QString &Category, const QString &Name, const QVariant &Value);
    void ClearVariables();
    const std::vector<TKReportVariable> &Variables() const { return FVariables; }

    // Values of a plain cross-tab (one without a dataset) under the
    // object's name: the program adds them before the run; equal row and
    // column values are summed as a data-bound cross-tab sums its rows.
    void AddCrossTabValue(const QString &CrossTab, const QVariant &Row, const QVariant &Column, const QVariant &Value);
    void ClearCrossTabValues();
    struct CrossTabValue
    {
        QString CrossTab;
        QVariant Row, Column, Value;
    };
    const std::vector<CrossTabValue> &CrossTabValues() const { return FCrossTabValues; }

    // Prepares the template into the page set, after its present pages when
    // Append. False when cancelled. A run whose data bands print no row adds
    // no page.
    bool PrepareReport(bool Append = false);
    TKPreparedPages &PreparedPages() { return *FPages; }
    const TKPreparedPages &PreparedPages() const { return *FPages; }

    // Checked between bands; safe to set from a progress handler.
    void Cancel() { FCancelled = true; }
    bool Cancelled() const { return FCancelled; }

    std::function<void(TKReportProgress Kind, int Value)> OnProgress;
    std::function<void()> OnBeginDoc;
    std::function<void()> OnEndDoc;

private:
    std::unique_ptr<TKReportTemplate> FTemplate;
    std::unique_ptr<TKReportFunctions> FFunctions;
    std::unique_ptr<TKPreparedPages> FPages;
    struct DataSetEntry
    {
        QString UserName;
        TDataSet *DataSet = nullptr;
        bool CloseAtEnd = false;
    };
    std::vector<DataSetEntry> FDataSets;
    std::vector<TKReportVariable> FVariables;
    std::vector<CrossTabValue> FCrossTabValues;
    QString FTemplateName;
    std::atomic<bool> FCancelled{false};
    quint64 FGeneration = 1;
    friend class TKReportRunner;
};
