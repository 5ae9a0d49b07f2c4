#include "ReportDesigner.h"

#include "DB.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportFunctions.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TKReportDesigner::TKReportDesigner(TKReport *Report, QWidget *Parent) : QWidget(Parent), FReport(Report)
{
    setWindowTitle(QStringLiteral("Report designer"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QToolBar(this);
    layout->addWidget(bar);
    bar->addAction(QStringLiteral("Check"), this, [this] { Check(); });
    bar->addAction(QStringLiteral("Preview"), this, [this] { PreviewReport(); });
    bar->addAction(QStringLiteral("Save"), this, [this] { Save(); });
    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);
    FData = new QTreeWidget(split);
    FData->setColumnCount(2);
    FData->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Description")});
    auto *tabs = new QTabWidget(split);
    auto *textPane = new QSplitter(Qt::Vertical, tabs);
    FEditor = new QPlainTextEdit(textPane);
    FEditor->setLineWrapMode(QPlainTextEdit::NoWrap);
    FEditor->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    FErrors = new QListWidget(textPane);
    textPane->setStretchFactor(0, 4);
    tabs->addTab(textPane, QStringLiteral("Template"));
    FPreview = new TKReportPreview(tabs);
    tabs->addTab(FPreview, QStringLiteral("Preview"));
    split->setStretchFactor(1, 1);
    connect(FErrors, &QListWidget::currentRowChanged, this, [this](int row) {
        const int line = ErrorLine(row);
        if (line <= 0)
            return;
        QTextCursor c(FEditor->document()->findBlockByNumber(line - 1));
        FEditor->setTextCursor(c);
    });
    if (FReport)
        SetTemplateText(FReport->Template().Source);
    FillData();
    resize(1000, 700);
}

TKReportDesigner::~TKReportDesigner() = default;

QByteArray TKReportDesigner::TemplateText() const
{
    return FEditor->toPlainText().toUtf8();
}

void TKReportDesigner::SetTemplateText(const QByteArray &Xml)
{
    FEditor->setPlainText(QString::fromUtf8(Xml));
}

int TKReportDesigner::ErrorLine(int Row) const
{
    if (Row < 0 || Row >= FErrors->count())
        return 0;
    return FErrors->item(Row)->data(Qt::UserRole).toInt();
}

void TKReportDesigner::ShowError(const QString &Message)
{
    static const QRegularExpression line(QStringLiteral("line (\\d+)"));
    const auto m = line.match(Message);
    auto *item = new QListWidgetItem(Message, FErrors);
    item->setData(Qt::UserRole, m.hasMatch() ? m.captured(1).toInt() : 0);
}

bool TKReportDesigner::Check()
{
    FErrors->clear();
    if (!FReport)
        return false;
    try {
        FReport->LoadFromXml(TemplateText());
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    FillData();
    return true;
}

bool TKReportDesigner::PreviewReport()
{
    if (!Check())
        return false;
    try {
        FReport->PrepareReport();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    FPreview->SetReport(FReport);
    return true;
}

bool TKReportDesigner::Save()
{
    if (!Check())
        return false;
    return OnSave ? OnSave(TemplateText()) : false;
}

void TKReportDesigner::FillData()
{
    FData->clear();
    if (!FReport)
        return;
    auto *datasets = new QTreeWidgetItem(FData, {QStringLiteral("Datasets")});
    QStringList names = FReport->DataSetNames();
    for (const auto &d : FReport->Template().DataSets)
        if (!names.contains(d.Name, Qt::CaseInsensitive))
            names << d.Name;
    for (const QString &name : names) {
        QString origin;
        for (const auto &d : FReport->Template().DataSets)
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0)
                origin = d.Service + QLatin1Char(' ') + d.Function;
        auto *item = new QTreeWidgetItem(datasets, {name, origin.trimmed()});
        if (TDataSet *ds = FReport->FindDataSet(name)) {
            for (int i = 0; i < ds->FieldCount(); ++i) {
                TField *f = ds->Fields().Fields(i);
                new QTreeWidgetItem(item, {f->FieldName(), FieldTypeName(f->DataType())});
            }
            if (ds->FieldCount() == 0)
                for (const auto &def : ds->FieldDefs())
                    new QTreeWidgetItem(item, {def.Name, FieldTypeName(def.DataType)});
        } else {
            item->setText(1, item->text(1) + QStringLiteral(" (not registered)"));
        }
    }
    auto *variables = new QTreeWidgetItem(FData, {QStringLiteral("Variables")});
    QMap<QString, QTreeWidgetItem *> categories;
    auto addVariable = [&](const TKReportVariable &v) {
        const QString cat = v.Category.isEmpty() ? QStringLiteral("Variables") : v.Category;
        if (!categories.contains(cat))
            categories[cat] = new QTreeWidgetItem(variables, {cat});
        new QTreeWidgetItem(categories[cat], {v.Name, v.Value.toString()});
    };
    for (const auto &v : FReport->Variables())
        addVariable(v);
    for (const auto &v : FReport->Template().Variables)
        addVariable(v);
    auto *functions = new QTreeWidgetItem(FData, {QStringLiteral("Functions")});
    QMap<QString, QTreeWidgetItem *> fcats;
    for (const auto &f : FReport->Functions().Items()) {
        if (!fcats.contains(f.Category))
            fcats[f.Category] = new QTreeWidgetItem(functions, {f.Category});
        auto *item = new QTreeWidgetItem(fcats[f.Category], {f.Declaration, f.Description});
        item->setToolTip(0, f.Declaration);
        item->setToolTip(1, f.Description);
    }
    FData->expandToDepth(0);
}
