// The loaded form of a report template (TemplateFormat.md describes the XML).
// Geometry is kept in millimetres whatever unit the page was written in.
#pragma once

#include "ReportExpression.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TKReportFunctions;

enum class TKObjectKind { Text, Rich, Picture, Check, Line, Rect, CrossTab, PdfPage };

enum TKFrameSide { fsLeft = 1, fsTop = 2, fsRight = 4, fsBottom = 8 };

struct TKReportFont
{
    QString Name = QStringLiteral("DejaVu Sans");
    double Size = 10; // points
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QColor Color = Qt::black;
};

struct TKReportObject
{
    TKObjectKind Kind = TKObjectKind::Text;
    QString Name;
    int Line = 0;
    QRectF Rect; // mm, relative to the band
    TKReportFont Font;
    QColor Fill;              // invalid = transparent
    int Frame = 0;            // TKFrameSide bits
    double FrameWidth = 0.2;  // mm
    QColor FrameColor = Qt::black;
    int HAlign = 0;           // 0 left, 1 centre, 2 right
    int VAlign = 0;           // 0 top, 1 centre, 2 bottom
    bool WordWrap = true;
    bool Stretch = false;
    bool Split = true;
    bool Tags = false;
    QString Format;
    QString Text;
    std::vector<TKTextPart> Parts;
    TKExprPtr Expr;           // value of rich text, picture, check box, PDF
    TKExprPtr Visible;
    // Moves the object by a value known only when the report runs (a
    // user's margin on a pre-printed form), in page units.
    TKExprPtr OffsetX, OffsetY;
    double UnitFactor = 1;    // mm per page unit
    QByteArray Data;          // inline picture
    QString Scale = QStringLiteral("fit"); // fit, stretch, none
    // Cross-tab.
    QString DataSet;
    TKExprPtr RowExpr, ColumnExpr, CellExpr;
    double RowHeaderWidth = 30, CellWidth = 20, RowHeight = 5;
    QString CellFormat;
};

enum class TKBandKind {
    ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter,
    Data, GroupHeader, GroupFooter, Child
};

struct TKReportGroup;

struct TKReportBand
{
    TKBandKind Kind = TKBandKind::Data;
    QString Name;
    int Line = 0;
    double Height = 0;
    bool Stretch = false;
    bool KeepTogether = false;
    bool NewPageBefore = false;
    bool NewPageAfter = false;
    bool PrintOnFirstPage = true; // page header and footer
    bool PrintOnLastPage = true;
    TKExprPtr Visible;
    std::vector<TKReportObject> Objects;
    std::unique_ptr<TKReportBand> Child;
    // Data bands.
    QString DataSet;          // empty: RowCount rows
    int RowCount = 1;
    QStringList MasterFields, DetailFields;
    TKExprPtr Filter;
    int Columns = 1;
    double ColumnWidth = 0;   // 0: the page width divided by Columns
    double ColumnGap = 0;
    bool ColumnsAcross = true;
    TKExprPtr StartPosition;  // 1-based first cell (label sheets)
    bool OutlineFromGroup = true;
    std::vector<std::unique_ptr<TKReportGroup>> Groups; // outermost first
    std::vector<std::unique_ptr<TKReportBand>> Details;
    TKReportBand *Parent = nullptr; // master of a detail band
};

struct TKReportGroup
{
    QString Name;
    int Line = 0;
    TKExprPtr Condition;
    TKExprPtr Outline;        // outline text; the condition's value when absent
    bool RepeatHeader = false;
    bool ResetPageNumbers = false;
    bool KeepTogether = false;
    bool NewPageBefore = false;
    std::unique_ptr<TKReportBand> Header, Footer;
};

struct TKReportPage
{
    QString Name;
    int Line = 0;
    QString Paper = QStringLiteral("Letter");
    QSizeF Size; // mm, portrait, from the paper name or width/height
    bool Landscape = false;
    double UnitFactor = 1; // mm per template unit
    double Left = 10, Top = 10, Right = 10, Bottom = 10;
    TKExprPtr OffsetX, OffsetY;
    int FirstBin = -1, OtherBin = -1;
    QColor Background;
    std::unique_ptr<TKReportBand> Title, Summary, PageHeader, PageFooter, ColumnHeader, ColumnFooter;
    std::vector<std::unique_ptr<TKReportBand>> DataBands;
    bool TitleBeforeHeader = false;
    QSizeF PageSize() const { return Landscape ? QSizeF(Size.height(), Size.width()) : Size; }
};

struct TKReportDataSetDecl
{
    QString Name, Service, Function;
    bool CloseAtEnd = false;
    // The fields of a dataset the program builds itself (no catalogue
    // function names them).
    QStringList Fields;
};

struct TKReportVariable
{
    QString Category;
    QString Name;
    QVariant Value; // a text is expression text
};

class TKReportTemplate
{
public:
    static constexpr int FormatVersion = 1;

    int Version = FormatVersion;
    QString Name;
    QString Description;
    std::vector<TKReportDataSetDecl> DataSets;
    std::vector<TKReportVariable> Variables;
    std::vector<std::unique_ptr<TKReportPage>> Pages;
    QByteArray Source;

    // Raises EReportError "Template 'Name', line N: ..." naming the unknown
    // element, attribute or function.
    void Load(const QByteArray &Xml, const TKReportFunctions *Functions, const QString &TemplateName = QString());
    void Clear();
    bool UsesTotalPages() const { return FUsesTotalPages; }

    // Paper sizes known by name, in millimetres (portrait).
    static QSizeF PaperSize(const QString &Name, bool *Known = nullptr);

private:
    bool FUsesTotalPages = false;
    friend class TKReportTemplateReader;
};
