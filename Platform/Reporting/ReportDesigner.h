// The minimal template designer (offered by screens only in the debug
// state): the template text with its load errors by line, the datasets with
// their fields, the variables and the registered functions, a preview with
// the current data and a save hook. Objects and pages are inserted as
// template text with the designer's defaults (paper, orientation, font).
#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>
#include <set>

class QListWidget;
class QMenu;
class QPlainTextEdit;
class QTreeWidget;
class TKReport;
class TKReportPreview;

// What the designer can insert: the first four always, the others once the
// host makes them available.
enum class TKDesignerObject { Text, Picture, Line, Rect, Check, Rich, CrossTab, DBCrossTab, PdfPage };

struct TKDesignerDefaults
{
    QString Paper = QStringLiteral("Letter");
    bool Landscape = false;
    QString FontName = QStringLiteral("DejaVu Sans");
    double FontSize = 10;
};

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

    // Paper, orientation and font of what is inserted from now on.
    void SetDefaults(const TKDesignerDefaults &Defaults) { FDefaults = Defaults; }
    const TKDesignerDefaults &Defaults() const { return FDefaults; }
    void SetObjectAvailable(TKDesignerObject Kind, bool Available);
    bool ObjectAvailable(TKDesignerObject Kind) const;
    static QString ObjectCaption(TKDesignerObject Kind);
    // The element of a new object of that kind (a name not yet in the
    // template); empty when the kind is not available.
    QString ObjectText(TKDesignerObject Kind) const;
    // Inserted at the cursor; false when the kind is not available.
    bool InsertObject(TKDesignerObject Kind);
    // A page with the default paper, orientation and one data band.
    QString PageText() const;
    void InsertPage();
    // Replaces the text with a one-page template of the defaults.
    void NewTemplate(const QString &Name);
    QMenu *InsertMenu() const { return FInsertMenu; }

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
    QMenu *FInsertMenu = nullptr;
    TKDesignerDefaults FDefaults;
    std::set<TKDesignerObject> FAvailable{TKDesignerObject::Text, TKDesignerObject::Picture, TKDesignerObject::Line,
                                          TKDesignerObject::Rect};
    QString UniqueName(const QString &Base) const;
    QString FontAttributes() const;
    void InsertText(const QString &Text);
    void BuildInsertMenu();
    void FillData();
    void ShowError(const QString &Message);
};
