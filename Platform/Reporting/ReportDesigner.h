// The minimal template designer (offered by screens only in the debug
// state): the template text with its load errors by line, the datasets with
// their fields, the variables and the registered functions, a preview with
// the current data and a save hook.
#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>

class QListWidget;
class QPlainTextEdit;
class QTreeWidget;
class TKReport;
class TKReportPreview;

class TKReportDesigner : public QWidget
{
    Q_OBJECT
public:
    explicit TKReportDesigner(TKReport *Report, QWidget *Parent = nullptr);
    ~TKReportDesigner() override;

    QByteArray TemplateText() const;
    void SetTemplateText(const QByteArray &Xml);
    // Loads the text into the report; false with the errors listed by line.
    bool Check();
    // Check, prepare with the report's current data and show the pages.
    bool PreviewReport();
    // Calls OnSave with the text when it loads; false otherwise.
    bool Save();
    // The line an error names, 0 when none.
    int ErrorLine(int Row) const;

    std::function<bool(const QByteArray &Xml)> OnSave;

    QPlainTextEdit *Editor() const { return FEditor; }
    QListWidget *Errors() const { return FErrors; }
    QTreeWidget *DataTree() const { return FData; }
    TKReportPreview *Preview() const { return FPreview; }

private:
    TKReport *FReport;
    QPlainTextEdit *FEditor = nullptr;
    QListWidget *FErrors = nullptr;
    QTreeWidget *FData = nullptr;
    TKReportPreview *FPreview = nullptr;
    void FillData();
    void ShowError(const QString &Message);
};
