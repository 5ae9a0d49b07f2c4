// Shared fixtures of the report job tests: resources whose server is a
// script (templates by name, recorded calls), and a job whose batches,
// datasets and options a test sets.
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "Kit/KalmoraReportResources.h"
#include "MemTable.h"
#include "ReportPrint.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QDomElement>
#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace ReportJobSupport {

struct TCallRecord
{
    QString Service, Func;
    QVariantList Args;
    QStringList Params; // the parameter names of a query, in order
};

class TScriptedResources : public TKalmoraCustomReportResources
{
public:
    QMap<QString, QByteArray> Templates; // by name, any case on lookup
    std::vector<TCallRecord> Calls;
    QStringList SavedOptions;
    QMap<QString, QByteArray> SavedTemplates;
    QString TitleCompany = QStringLiteral("Riverside Physio");

    // Datasets a test answers per function (a new one per call); a function
    // without one answers nothing, "ReportTitleInfo" the title company.
    QMap<QString, std::function<TDataSet *()>> DataSets;
    // Texts CallFunc answers per function.
    QMap<QString, QVariant> Answers;

    // The last call of a function; nullptr when none.
    const TCallRecord *Last(const QString &Func) const
    {
        for (auto it = Calls.rbegin(); it != Calls.rend(); ++it)
            if (it->Func == Func)
                return &*it;
        return nullptr;
    }
    // The names and values of a query as "name=value" pairs, in order.
    static QStringList Pairs(const TCallRecord &ACall)
    {
        QStringList out;
        for (qsizetype i = 0; i < ACall.Params.size(); ++i)
            out << ACall.Params[i] + u'=' + ACall.Args.value(i).toString();
        return out;
    }
    // A dataset of string fields with the rows given (for DataSets).
    static TDataSet *Table(const QStringList &AFields, const QList<QStringList> &ARows)
    {
        auto *t = new TMemTable;
        for (const QString &f : AFields)
            t->FieldDefs().Add(f, ftString, 255);
        t->CreateDataSet();
        for (const QStringList &row : ARows) {
            QVariantList values;
            for (const QString &v : row)
                values << v;
            t->AppendRecord(values);
        }
        t->First();
        return t;
    }

    int CountOf(const QString &Func) const
    {
        int n = 0;
        for (const auto &c : Calls)
            n += c.Func == Func;
        return n;
    }

    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args) override
    {
        Calls.push_back({S, F, Args, {}});
        return Answers.value(F);
    }
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        AStream.reset();
        Calls.push_back({S, F, Args, {}});
        if (F == QLatin1String("LoadReport"))
            for (auto it = Templates.cbegin(); it != Templates.cend(); ++it)
                if (it.key().compare(Args.value(0).toString(), Qt::CaseInsensitive) == 0) {
                    AStream = std::make_unique<QBuffer>();
                    AStream->setData(it.value());
                    AStream->open(QIODevice::ReadWrite);
                }
        return QVariant();
    }
    TDataSet *OpenQuery(const QString &S, const QString &F, const QStringList &Params, const QVariantList &Args) override
    {
        Calls.push_back({S, F, Args, Params});
        if (DataSets.contains(F))
            return DataSets.value(F)();
        if (F != QLatin1String("ReportTitleInfo"))
            return nullptr;
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("COMPANY_NAME"), ftString, 128);
        t->CreateDataSet();
        t->AppendRecord({TitleCompany});
        return t;
    }
    // Positional queries are recorded without parameter names.
    TDataSet *OpenQuery(const QString &S, const QString &F, const QVariantList &Args) override
    {
        Calls.push_back({S, F, Args, {}});
        return DataSets.contains(F) ? DataSets.value(F)() : nullptr;
    }
    QVariant OpenQuery(const QString &, const QString &, const QVariantList &, TDataSet *&ds) override
    {
        ds = nullptr;
        return QVariant();
    }
    TDataSet *CreateQuery(const QString &S, const QString &F, const QStringList &Params, const QVariantList &Args) override
    {
        Calls.push_back({S, F, Args, Params});
        return DataSets.contains(F) ? DataSets.value(F)() : nullptr;
    }
    void SaveOptions(int ReportID, const QString &ReportName, const QString &Options) override
    {
        SavedOptions << QStringLiteral("%1|%2|%3").arg(ReportID).arg(ReportName, Options);
    }
    void SaveReport(const QString &AFileName, QIODevice &AReportStream) override
    {
        SavedTemplates.insert(AFileName, AReportStream.readAll());
    }
    // The print settings each designer run was opened with.
    std::vector<TKPrintOptions> Designed;
    bool DesignReport(TKReport &, const TKPrintOptions &AOptions) override
    {
        Designed.push_back(AOptions);
        return true;
    }
};

// One page per run of a template: the text of the variable or field named.
inline QByteArray OneLineTemplate(const QString &Expression, const QString &Name = QStringLiteral("T"))
{
    return QStringLiteral("<report version=\"1\" name=\"%1\"><page paper=\"Letter\">"
                          "<data name=\"D\" height=\"10\"><text left=\"0\" top=\"0\" width=\"180\" height=\"8\">%2</text>"
                          "</data></page></report>")
        .arg(Name, Expression.toHtmlEscaped())
        .toUtf8();
}

class TTestReport : public TKalmoraCustomReport
{
public:
    int ID = 30020;
    // Template per batch; index -1 names the options record.
    std::function<QString(int)> Names = [](int) { return QStringLiteral("Batch"); };
    std::function<bool(TTestReport &, int)> Datasets;
    std::function<bool(QDomElement &)> Options;
    std::function<void(int)> OnBatch;
    std::vector<TKPrintOptions> Printed;
    int AfterPrintCount = 0, AfterPreviewCount = 0, PreparedBatches = 0;

    int ReportID() override { return ID; }
    QString ReportName(int BatchIndex) override { return Names(BatchIndex); }
    bool PrepareDatasets(int ABatchIndex) override
    {
        if (OnBatch)
            OnBatch(ABatchIndex);
        ++PreparedBatches;
        TKalmoraCustomReport::PrepareDatasets(ABatchIndex);
        AddParam(QStringLiteral("Batch"), rptString, QStringLiteral("Batch %1").arg(ABatchIndex));
        return Datasets ? Datasets(*this, ABatchIndex) : true;
    }
    bool WriteOptions(QDomElement &Node) override { return Options ? Options(Node) : false; }
    void AfterPrint() override
    {
        ++AfterPrintCount;
        TKalmoraCustomReport::AfterPrint();
    }
    void AfterPreview() override
    {
        ++AfterPreviewCount;
        TKalmoraCustomReport::AfterPreview();
    }
    TKPrintOptions Settings() const { return PrintOptions(); }

protected:
    bool PrintPreparedPages(const TKPrintOptions &AOptions) override
    {
        Printed.push_back(AOptions);
        return true;
    }
};

// The rows of an export file's text as Python's csv module reads them, each
// a list of cells; empty when the text cannot be read.
inline QList<QStringList> CsvRows(const QString &AText)
{
    QTemporaryDir dir;
    QFile out(dir.filePath(QStringLiteral("export.csv")));
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(AText.toUtf8());
    out.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import csv, json, sys\n"
                                                       "for row in csv.reader(open(sys.argv[1], newline='')):\n"
                                                       "  print(json.dumps(row))"),
                  out.fileName()});
    if (!python.waitForFinished(60000))
        return {};
    QList<QStringList> rows;
    for (const QByteArray &line : python.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            rows << QVariant(QJsonDocument::fromJson(line).array().toVariantList()).toStringList();
    return rows;
}

} // namespace ReportJobSupport
