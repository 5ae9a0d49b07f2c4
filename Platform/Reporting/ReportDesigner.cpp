/*
 * A widget for editing a report template as XML text, with a tree of the data it can use, an error
 * list and a preview. The editor's text is the working copy: inserting an object or page only adds
 * text, and the report sees the changes when Check loads them. Preview and save both go through
 * Check first, so neither goes on with text the report refuses. Errors keep the line number found
 * in their message, which lets a selected error move the caret.
 */
#include "ReportDesigner.h"

#include "DB.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportFunctions.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"

#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// Report may be null: the editor then starts empty, the tree stays empty and Check returns false.
// The insert menu must exist before BuildInsertMenu fills it, and the tree and editor before the
// last steps load them.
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
    bar->addSeparator();
    FInsertMenu = new QMenu(QStringLiteral("Insert"), this);
    auto *insert = new QToolButton(bar);
    insert->setText(QStringLiteral("Insert"));
    insert->setMenu(FInsertMenu);
    insert->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(insert);
    BuildInsertMenu();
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
    // Markup reads left to right, also when the application runs in a right-to-left language.
    FEditor->setLayoutDirection(Qt::LeftToRight);
    FErrors = new QListWidget(textPane);
    textPane->setStretchFactor(0, 4);
    tabs->addTab(textPane, QStringLiteral("Template"));
    FPreview = new TKReportPreview(tabs);
    tabs->addTab(FPreview, QStringLiteral("Preview"));
    split->setStretchFactor(1, 1);
    // Also fires with row -1 when the list is cleared; ErrorLine gives 0 for that, and the caret
    // stays put.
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

// Gives 0 both for a row out of range and for an error whose message named no line.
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
    // Passing the list as parent already adds the item to it and makes the list its owner.
    auto *item = new QListWidgetItem(Message, FErrors);
    item->setData(Qt::UserRole, m.hasMatch() ? m.captured(1).toInt() : 0);
}

// Loads the editor's text into the report itself, so a successful check also replaces the template
// the report works with. Old errors go first, so the list shows only this run.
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
    // The new template may declare other datasets and variables, so the tree is rebuilt from it.
    FillData();
    return true;
}

// The preview gets the report only after both loading and preparing succeeded; on failure the
// reason is in the error list.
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

// Hands the checked text to OnSave and returns its answer. With no OnSave set nothing is stored,
// and the result is false.
bool TKReportDesigner::Save()
{
    if (!Check())
        return false;
    return OnSave ? OnSave(TemplateText()) : false;
}

// Rebuilds the menu at once, so it keeps matching the set. Text already in the template is not
// touched when a kind is withdrawn.
void TKReportDesigner::SetObjectAvailable(TKDesignerObject Kind, bool Available)
{
    if (Available)
        FAvailable.insert(Kind);
    else
        FAvailable.erase(Kind);
    BuildInsertMenu();
}

bool TKReportDesigner::ObjectAvailable(TKDesignerObject Kind) const
{
    return FAvailable.count(Kind) > 0;
}

QString TKReportDesigner::ObjectCaption(TKDesignerObject Kind)
{
    switch (Kind) {
    case TKDesignerObject::Text: return QStringLiteral("Text");
    case TKDesignerObject::Picture: return QStringLiteral("Picture");
    case TKDesignerObject::Line: return QStringLiteral("Line");
    case TKDesignerObject::Rect: return QStringLiteral("Rectangle");
    case TKDesignerObject::Check: return QStringLiteral("Check box");
    case TKDesignerObject::Rich: return QStringLiteral("Rich text");
    case TKDesignerObject::CrossTab: return QStringLiteral("Cross-tab");
    case TKDesignerObject::DBCrossTab: return QStringLiteral("Data cross-tab");
    case TKDesignerObject::PdfPage: return QStringLiteral("PDF document");
    }
    return QString();
}

// Starts from an empty menu because it runs again after each change of the available kinds.
// Clearing also deletes the old actions, which the menu owns.
void TKReportDesigner::BuildInsertMenu()
{
    FInsertMenu->clear();
    FInsertMenu->addAction(QStringLiteral("Page"), this, [this] { InsertPage(); });
    FInsertMenu->addSeparator();
    // The kind is captured by value: the action runs long after the loop variable is gone.
    for (TKDesignerObject kind : FAvailable)
        FInsertMenu->addAction(ObjectCaption(kind), this, [this, kind] { InsertObject(kind); });
}

// Counts up from 1 until no name attribute in the text has that value, whatever element it belongs
// to. Case is ignored, so with Text1 and text2 present the result is Text3. The closing quote is
// part of the search, so Text10 does not block Text1. Gaps are filled: if only Text2 exists, Text1
// is returned.
QString TKReportDesigner::UniqueName(const QString &Base) const
{
    const QString text = FEditor->toPlainText();
    for (int n = 1;; ++n) {
        const QString name = Base + QString::number(n);
        if (!text.contains(QStringLiteral("name=\"%1\"").arg(name), Qt::CaseInsensitive))
            return name;
    }
}

// Begins with a space because callers put it straight after the position attributes. The font name
// is escaped, since a quote or ampersand in it would break the XML.
QString TKReportDesigner::FontAttributes() const
{
    return QStringLiteral(" font=\"%1\" size=\"%2\"")
        .arg(FDefaults.FontName.toHtmlEscaped(), QString::number(FDefaults.FontSize));
}

// Builds the element for one kind, or an empty string when that kind is not available, which
// InsertObject reports as false. Names are chosen against the current text, so the result should
// be inserted before another is asked for; two calls in a row would return the same name.
QString TKReportDesigner::ObjectText(TKDesignerObject Kind) const
{
    if (!ObjectAvailable(Kind))
        return QString();
    // Places the object at the top left corner. Example: Text1 with 50 and 5 gives name="Text1"
    // left="0" top="0" width="50" height="5".
    const auto place = [](const QString &AName, double AWidth, double AHeight) {
        return QStringLiteral("name=\"%1\" left=\"0\" top=\"0\" width=\"%2\" height=\"%3\"")
            .arg(AName, QString::number(AWidth), QString::number(AHeight));
    };
    switch (Kind) {
    case TKDesignerObject::Text:
        // Both values go into one arg call, which fills the markers in a single pass; with chained
        // calls a percent sign and digit inside a font name could be taken for a marker.
        return QStringLiteral("<text %1%2>Text</text>").arg(place(UniqueName(QStringLiteral("Text")), 50, 5), FontAttributes());
    case TKDesignerObject::Picture:
        return QStringLiteral("<picture %1 scale=\"fit\"/>").arg(place(UniqueName(QStringLiteral("Picture")), 30, 30));
    case TKDesignerObject::Line:
        return QStringLiteral("<line %1/>").arg(place(UniqueName(QStringLiteral("Line")), 50, 0));
    case TKDesignerObject::Rect:
        return QStringLiteral("<rect %1/>").arg(place(UniqueName(QStringLiteral("Rect")), 50, 10));
    case TKDesignerObject::Check:
        return QStringLiteral("<check %1%2 value=\"True\"/>").arg(place(UniqueName(QStringLiteral("Check")), 5, 5), FontAttributes());
    case TKDesignerObject::Rich:
        return QStringLiteral("<rich %1%2 stretch=\"true\">Rich text</rich>")
            .arg(place(UniqueName(QStringLiteral("Rich")), 80, 10), FontAttributes());
    case TKDesignerObject::CrossTab:
        // Its values come from the program, by this name.
        return QStringLiteral("<crosstab %1%2/>").arg(place(UniqueName(QStringLiteral("CrossTab")), 100, 20), FontAttributes());
    case TKDesignerObject::DBCrossTab: {
        // Bound to the first dataset the report has, over its first fields.
        QString dataset = QStringLiteral("Data");
        // Stand in when the report has no dataset or its fields are unknown, so the element still
        // has all its attributes for the user to edit.
        QStringList fields{QStringLiteral("ROW"), QStringLiteral("COLUMN"), QStringLiteral("VALUE")};
        if (FReport && !FReport->DataSetNames().isEmpty()) {
            dataset = FReport->DataSetNames().first();
            if (TDataSet *ds = FReport->FindDataSet(dataset)) {
                QStringList names;
                for (int i = 0; i < ds->FieldCount(); ++i)
                    names << ds->Fields().Fields(i)->FieldName();
                // A dataset without field objects may still have definitions, and their names
                // serve as well.
                if (names.isEmpty())
                    for (const auto &def : ds->FieldDefs())
                        names << def.Name;
                // With fewer than three names the last one is repeated: fields A and B give row A,
                // column B, cell B, and a single field A fills all three.
                for (int i = 0; i < 3 && !names.isEmpty(); ++i)
                    fields[i] = names.value(i, names.last());
            }
        }
        // The dataset attribute carries the dataset's own name, while the row, column and cell
        // expressions use the name ComponentName derives from it.
        const QString source = TKReport::ComponentName(dataset);
        return QStringLiteral("<crosstab %1%2 dataset=\"%3\" row=\"%4.%5\" column=\"%4.%6\" cell=\"%4.%7\"/>")
            .arg(place(UniqueName(QStringLiteral("DBCrossTab")), 100, 20), FontAttributes(), dataset.toHtmlEscaped(),
                 source, fields[0], fields[1], fields[2]);
    }
    case TKDesignerObject::PdfPage:
        return QStringLiteral("<pdf %1/>").arg(place(UniqueName(QStringLiteral("Pdf")), 0, 0));
    }
    return QString();
}

// Replaces the selection, if there is one. Setting the cursor back leaves the caret behind the new
// text, so a following insert lands after it.
void TKReportDesigner::InsertText(const QString &Text)
{
    QTextCursor c = FEditor->textCursor();
    c.insertText(Text);
    FEditor->setTextCursor(c);
}

bool TKReportDesigner::InsertObject(TKDesignerObject Kind)
{
    const QString text = ObjectText(Kind);
    if (text.isEmpty())
        return false;
    InsertText(text);
    return true;
}

// A page starts with one empty data band. The paper and orientation come from the defaults, and
// the band name is made unique in the current text.
QString TKReportDesigner::PageText() const
{
    return QStringLiteral("<page paper=\"%1\" orientation=\"%2\">\n"
                          "  <data name=\"%3\" height=\"5\">\n"
                          "  </data>\n"
                          "</page>")
        .arg(FDefaults.Paper.toHtmlEscaped(),
             FDefaults.Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"),
             UniqueName(QStringLiteral("Data")));
}

void TKReportDesigner::InsertPage()
{
    InsertText(PageText());
}

// Replaces the whole text, and with it the editor's undo history, by an empty report holding one
// page.
void TKReportDesigner::NewTemplate(const QString &Name)
{
    FEditor->setPlainText(QStringLiteral("<report version=\"1\" name=\"%1\">\n</report>\n").arg(Name.toHtmlEscaped()));
    // Block 1 is the closing report line. Inserting at its start puts the page inside the report
    // element, and the added newline keeps the closing tag on a line of its own. The band is
    // usually Data1, but a report itself named Data1 makes it Data2.
    QTextCursor c(FEditor->document()->findBlockByNumber(1));
    FEditor->setTextCursor(c);
    InsertText(PageText() + QLatin1Char('\n'));
}

// Rebuilds the tree from the report's current state, not from the editor, so edits show up only
// after a successful Check. New items are owned by the parent passed to them, and clearing the
// tree deletes them.
void TKReportDesigner::FillData()
{
    FData->clear();
    if (!FReport)
        return;
    auto *datasets = new QTreeWidgetItem(FData, {QStringLiteral("Datasets")});
    QStringList names = FReport->DataSetNames();
    // Adds datasets that the template declares but the report does not list. The comparison
    // ignores case, so a different spelling does not give a second entry.
    for (const auto &d : FReport->Template().DataSets)
        if (!names.contains(d.Name, Qt::CaseInsensitive))
            names << d.Name;
    for (const QString &name : names) {
        QString origin;
        QStringList declaredFields;
        for (const auto &d : FReport->Template().DataSets)
            if (d.Name.compare(name, Qt::CaseInsensitive) == 0) {
                // Declared fields mark a dataset as built by the program; otherwise its service
                // and function are shown. With both empty only the joining space remains, which
                // the trim below removes.
                origin = d.Fields.isEmpty() ? d.Service + QLatin1Char(' ') + d.Function
                                            : QStringLiteral("built by the program");
                declaredFields = d.Fields;
            }
        auto *item = new QTreeWidgetItem(datasets, {name, origin.trimmed()});
        if (TDataSet *ds = FReport->FindDataSet(name)) {
            for (int i = 0; i < ds->FieldCount(); ++i) {
                TField *f = ds->Fields().Fields(i);
                new QTreeWidgetItem(item, {f->FieldName(), FieldTypeName(f->DataType())});
            }
            // Without field objects the definitions supply names and types, so the fields can be
            // listed all the same.
            if (ds->FieldCount() == 0)
                for (const auto &def : ds->FieldDefs())
                    new QTreeWidgetItem(item, {def.Name, FieldTypeName(def.DataType)});
        } else {
            // The report has no such dataset, so only the field names declared in the template can
            // be shown, without types.
            item->setText(1, item->text(1) + QStringLiteral(" (not registered)"));
            for (const QString &f : declaredFields)
                new QTreeWidgetItem(item, {f});
        }
    }
    auto *variables = new QTreeWidgetItem(FData, {QStringLiteral("Variables")});
    QMap<QString, QTreeWidgetItem *> categories;
    // Creates a category node when its first variable turns up, so no empty ones appear. Variables
    // without a category go under "Variables". The map is shared by both loops below, so report
    // and template variables of one category end up together.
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
        // The tooltips show the full text where a narrow column cuts it off.
        item->setToolTip(0, f.Declaration);
        item->setToolTip(1, f.Description);
    }
    // Opens only the top level: datasets and categories are visible, their fields and entries stay
    // folded.
    FData->expandToDepth(0);
}
