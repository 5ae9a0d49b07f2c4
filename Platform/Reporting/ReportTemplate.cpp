/*
 * Parses a report template from XML into a tree of pages, bands, groups and objects, throwing at
 * the first fault. Load empties the model, lets a reader walk the elements in document order,
 * keeps the source and then searches the finished tree for uses of the total page count. The
 * reader descends by recursion, and its methods share one stream position: each has to take its
 * attributes before moving on and leave the stream at its own end tag. The unit chosen by a page
 * applies to the lengths read inside it.
 */
#include "ReportTemplate.h"

#include "ReportError.h"
#include "ReportFunctions.h"

#include <QSet>
#include <QXmlStreamReader>

namespace ReportTemplateLocal {

// Each list ends with nullptr, where InList stops. A new attribute has to be added here as well as
// read below, or CheckAttrs rejects templates that use it.
const char *const BandAttrs[] = {"name", "height", "stretch", "keepTogether", "newPageBefore", "newPageAfter",
                                 "visible", "printOnFirstPage", "printOnLastPage", nullptr};
const char *const DataAttrs[] = {"dataset", "rowCount", "masterFields", "detailFields", "filter", "columns",
                                 "columnWidth", "columnGap", "columnOrder", "startPosition", nullptr};
// One list serves all object kinds, so a cross-tab attribute on a text object passes the check and
// is simply not read.
const char *const ObjectAttrs[] = {"name", "left", "top", "width", "height", "visible", "fill", "frame",
                                   "frameWidth", "frameColor", "font", "size", "bold", "italic", "underline",
                                   "color", "align", "valign", "wordWrap", "stretch", "split", "tags", "format",
                                   "value", "data", "scale", "dataset", "row", "column", "cell",
                                   "rowHeaderWidth", "cellWidth", "rowHeight", "cellFormat", "offsetX", "offsetY",
                                   nullptr};
const char *const PageAttrs[] = {"name", "paper", "width", "height", "orientation", "units", "left", "top",
                                 "right", "bottom", "offsetX", "offsetY", "firstBin", "otherBin", "background",
                                 "titleBeforeHeader", nullptr};
const char *const ReportAttrs[] = {"version", "name", "description", nullptr};
const char *const DataSetAttrs[] = {"name", "service", "function", "closeAtEnd", "fields", nullptr};
const char *const VariableAttrs[] = {"name", "category", "value", nullptr};
const char *const GroupAttrs[] = {"name", "condition", "outline", "repeatHeader", "resetPageNumbers",
                                  "keepTogether", "newPageBefore", nullptr};

// The comparison is case-sensitive, as XML names are: "Name" does not match "name".
bool InList(const char *const *list, QStringView name)
{
    for (; *list; ++list)
        if (name == QLatin1String(*list))
            return true;
    return false;
}

} // namespace ReportTemplateLocal

// Reads the XML into the model; every fault names the template and the line.
class TKReportTemplateReader
{
public:
    // The model and the function table are borrowed and must outlive the reader; the model is
    // filled in place.
    TKReportTemplateReader(TKReportTemplate &t, const QByteArray &xml, const TKReportFunctions *f, const QString &name)
        : T(t), X(xml), F(f), TemplateName(name)
    {
    }

    void Read()
    {
        while (!X.atEnd()) {
            X.readNext();
            if (X.isStartElement()) {
                // Only the root element arrives here, since ReadReport consumes everything down to
                // its end tag.
                if (X.name() != QLatin1String("report"))
                    Fail(QStringLiteral("unknown element \"%1\"").arg(X.name()));
                ReadReport();
            }
        }
        // Malformed XML makes the nested readNextStartElement loops end as if their element were
        // finished, so the stream's error has to be raised here before the model is used.
        if (X.hasError())
            Fail(X.errorString());
        if (T.Pages.empty())
            Fail(QStringLiteral("the template has no page"));
    }

private:
    TKReportTemplate &T;
    QXmlStreamReader X;
    const TKReportFunctions *F;
    QString TemplateName;
    // Millimetres per template unit, set by ReadPage and used by Len for the page's margins, bands
    // and objects.
    double Unit = 1;

    int Line() const { return int(X.lineNumber()); }

    [[noreturn]] void Fail(const QString &what) const
    {
        throw EReportError(QStringLiteral("Template '%1', line %2: %3").arg(TemplateName).arg(Line()).arg(what));
    }

    // An attribute passes when at least one of the lists has it; data bands, for example, are
    // checked against the band list and the data list together.
    void CheckAttrs(std::initializer_list<const char *const *> lists)
    {
        for (const auto &a : X.attributes()) {
            bool ok = false;
            for (auto l : lists)
                ok = ok || ReportTemplateLocal::InList(l, a.name());
            if (!ok)
                Fail(QStringLiteral("unknown attribute \"%1\" of <%2>").arg(a.name(), X.name()));
        }
    }

    // The default applies only when the attribute is absent; one that is present but empty gives
    // an empty string.
    QString Attr(const char *name, const QString &def = QString()) const
    {
        const auto a = X.attributes();
        return a.hasAttribute(QLatin1String(name)) ? a.value(QLatin1String(name)).toString() : def;
    }
    bool Has(const char *name) const { return X.attributes().hasAttribute(QLatin1String(name)); }

    // Any text other than true, 1, yes or y reads as false, even when the default is true; the
    // default counts only if the attribute is missing.
    bool Bool(const char *name, bool def) const
    {
        if (!Has(name))
            return def;
        const QString v = Attr(name).trimmed().toLower();
        return v == QLatin1String("true") || v == QLatin1String("1") || v == QLatin1String("yes") || v == QLatin1String("y");
    }
    // A missing attribute gives the default, but one that is present and not a number, including
    // an empty one, is a fault.
    double Num(const char *name, double def) const
    {
        if (!Has(name))
            return def;
        bool ok = false;
        const double v = Attr(name).trimmed().toDouble(&ok);
        if (!ok)
            Fail(QStringLiteral("\"%1\" is no number (attribute \"%2\")").arg(Attr(name), QLatin1String(name)));
        return v;
    }
    // The default is already in millimetres and is not scaled. With units "in", left="0.5" gives
    // 12.7 mm, while a missing left stays at 10 mm.
    double Len(const char *name, double def) const { return Has(name) ? Num(name, 0) * Unit : def; }
    // Goes through a double, so a fraction is cut off: "2.9" gives 2.
    int Int(const char *name, int def) const { return int(Num(name, def)); }
    // An absent or blank attribute gives null, which callers use as "no expression"; only real
    // text reaches the parser.
    TKExprPtr Expr(const char *name) const
    {
        if (!Has(name) || Attr(name).trimmed().isEmpty())
            return nullptr;
        return ParseExpr(Attr(name));
    }
    TKExprPtr ParseExpr(const QString &text) const
    {
        try {
            return ParseReportExpression(text, Line(), F);
        } catch (const EReportError &e) {
            // The parser is given the line, so only the template's name is put in front of its
            // message.
            throw EReportError(QStringLiteral("Template '%1', %2").arg(TemplateName, e.Message()));
        }
    }
    QColor Color(const char *name, const QColor &def) const
    {
        if (!Has(name))
            return def;
        const QColor c = QColor::fromString(Attr(name).trimmed());
        if (!c.isValid())
            Fail(QStringLiteral("\"%1\" is no colour").arg(Attr(name)));
        return c;
    }

    void ReadReport()
    {
        CheckAttrs({ReportTemplateLocal::ReportAttrs});
        // A missing version reads as 0 and fails the range check below, so a template has to state
        // one.
        T.Version = Int("version", 0);
        if (T.Version < 1 || T.Version > TKReportTemplate::FormatVersion)
            Fail(QStringLiteral("template version %1 is not supported").arg(Attr("version")));
        T.Name = Attr("name", TemplateName);
        // When the caller gave no name, later error messages use the one from the template itself.
        if (TemplateName.isEmpty())
            TemplateName = T.Name;
        T.Description = Attr("description");
        while (X.readNextStartElement()) {
            const auto n = X.name();
            if (n == QLatin1String("dataset")) {
                CheckAttrs({ReportTemplateLocal::DataSetAttrs});
                TKReportDataSetDecl d{Attr("name"), Attr("service"), Attr("function"), Bool("closeAtEnd", false), {}};
                for (const QString &f : Attr("fields").split(QLatin1Char(','), Qt::SkipEmptyParts))
                    if (!f.trimmed().isEmpty())
                        d.Fields << f.trimmed();
                // A dataset either lists its own fields or names a service or function; both
                // together are refused, neither is accepted.
                if (!d.Fields.isEmpty() && !(d.Service.isEmpty() && d.Function.isEmpty()))
                    Fail(QStringLiteral("dataset \"%1\" has both fields and a catalogue function").arg(d.Name));
                T.DataSets.push_back(std::move(d));
                // Moves to the element's end tag so that the loop finds the next sibling; anything
                // nested inside is ignored.
                X.skipCurrentElement();
            } else if (n == QLatin1String("variable")) {
                CheckAttrs({ReportTemplateLocal::VariableAttrs});
                if (Has("value"))
                    ParseExpr(Attr("value")); // checked now, evaluated when used
                T.Variables.push_back({Attr("category"), Attr("name"), Attr("value")});
                X.skipCurrentElement();
            } else if (n == QLatin1String("page")) {
                ReadPage();
            } else {
                Fail(QStringLiteral("unknown element \"%1\"").arg(n));
            }
        }
    }

    void ReadPage()
    {
        CheckAttrs({ReportTemplateLocal::PageAttrs});
        auto p = std::make_unique<TKReportPage>();
        p->Line = Line();
        p->Name = Attr("name");
        // Has to come before the first Len call, since margins, bands and objects are all
        // converted with the unit set here.
        const QString units = Attr("units", QStringLiteral("mm")).toLower();
        if (units == QLatin1String("mm"))
            Unit = 1;
        else if (units == QLatin1String("in") || units == QLatin1String("inches"))
            Unit = 25.4;
        else
            Fail(QStringLiteral("unknown unit \"%1\"").arg(units));
        p->UnitFactor = Unit;
        p->Paper = Attr("paper", QStringLiteral("Letter"));
        bool known = false;
        p->Size = TKReportTemplate::PaperSize(p->Paper, &known);
        // Width and height replace the named paper only when both are given, and the paper's name
        // may then be unknown. With just one of them the named size stands.
        if (Has("width") && Has("height"))
            p->Size = QSizeF(Len("width", 0), Len("height", 0));
        else if (!known)
            Fail(QStringLiteral("unknown paper \"%1\"").arg(p->Paper));
        const QString orient = Attr("orientation", QStringLiteral("portrait")).toLower();
        if (orient != QLatin1String("portrait") && orient != QLatin1String("landscape"))
            Fail(QStringLiteral("unknown orientation \"%1\"").arg(orient));
        // The orientation is only recorded; Size is not swapped here.
        p->Landscape = orient == QLatin1String("landscape");
        p->Left = Len("left", 10);
        p->Top = Len("top", 10);
        p->Right = Len("right", 10);
        p->Bottom = Len("bottom", 10);
        p->OffsetX = Expr("offsetX");
        p->OffsetY = Expr("offsetY");
        p->FirstBin = Int("firstBin", -1);
        p->OtherBin = Int("otherBin", -1);
        p->Background = Color("background", QColor());
        p->TitleBeforeHeader = Bool("titleBeforeHeader", false);
        while (X.readNextStartElement()) {
            const auto n = X.name();
            // Points at the page's member for a band that may occur once; it stays null for data
            // bands and unknown elements. The element name decides both the member and the kind,
            // so the two are set together.
            std::unique_ptr<TKReportBand> *slot = nullptr;
            TKBandKind kind = TKBandKind::Data;
            if (n == QLatin1String("reportTitle")) { slot = &p->Title; kind = TKBandKind::ReportTitle; }
            else if (n == QLatin1String("reportSummary")) { slot = &p->Summary; kind = TKBandKind::ReportSummary; }
            else if (n == QLatin1String("pageHeader")) { slot = &p->PageHeader; kind = TKBandKind::PageHeader; }
            else if (n == QLatin1String("pageFooter")) { slot = &p->PageFooter; kind = TKBandKind::PageFooter; }
            else if (n == QLatin1String("columnHeader")) { slot = &p->ColumnHeader; kind = TKBandKind::ColumnHeader; }
            else if (n == QLatin1String("columnFooter")) { slot = &p->ColumnFooter; kind = TKBandKind::ColumnFooter; }
            if (slot) {
                if (*slot)
                    Fail(QStringLiteral("the page has a second <%1>").arg(n));
                *slot = ReadBand(kind);
            } else if (n == QLatin1String("data")) {
                p->DataBands.push_back(ReadBand(TKBandKind::Data));
            } else {
                Fail(QStringLiteral("unknown element \"%1\"").arg(n));
            }
        }
        T.Pages.push_back(std::move(p));
    }

    // Reads one band and, by recursion, its child band, groups and details. Data attributes,
    // groups and details are accepted on data bands only, and a detail is read as a data band
    // itself, so details can nest to any depth.
    std::unique_ptr<TKReportBand> ReadBand(TKBandKind kind)
    {
        const bool data = kind == TKBandKind::Data;
        if (data)
            CheckAttrs({ReportTemplateLocal::BandAttrs, ReportTemplateLocal::DataAttrs});
        else
            CheckAttrs({ReportTemplateLocal::BandAttrs});
        auto b = std::make_unique<TKReportBand>();
        b->Kind = kind;
        b->Line = Line();
        b->Name = Attr("name");
        b->Height = Len("height", 0);
        b->Stretch = Bool("stretch", false);
        b->KeepTogether = Bool("keepTogether", false);
        b->NewPageBefore = Bool("newPageBefore", false);
        b->NewPageAfter = Bool("newPageAfter", false);
        b->PrintOnFirstPage = Bool("printOnFirstPage", true);
        b->PrintOnLastPage = Bool("printOnLastPage", true);
        b->Visible = Expr("visible");
        if (data) {
            b->DataSet = Attr("dataset");
            // Without the attribute the band has one row.
            b->RowCount = Int("rowCount", 1);
            b->MasterFields = Attr("masterFields").split(u';', Qt::SkipEmptyParts);
            b->DetailFields = Attr("detailFields").split(u';', Qt::SkipEmptyParts);
            // The two lists pair up by position, so their counts must agree. Empty entries are
            // dropped first: "a;;b" counts as two.
            if (b->MasterFields.size() != b->DetailFields.size())
                Fail(QStringLiteral("masterFields and detailFields differ in number"));
            b->Filter = Expr("filter");
            // Raised to at least 1, so a zero or negative value means a single column.
            b->Columns = qMax(1, Int("columns", 1));
            b->ColumnWidth = Len("columnWidth", 0);
            b->ColumnGap = Len("columnGap", 0);
            const QString order = Attr("columnOrder", QStringLiteral("across")).toLower();
            if (order != QLatin1String("across") && order != QLatin1String("down"))
                Fail(QStringLiteral("unknown column order \"%1\"").arg(order));
            b->ColumnsAcross = order == QLatin1String("across");
            b->StartPosition = Expr("startPosition");
        }
        while (X.readNextStartElement()) {
            const auto n = X.name();
            if (n == QLatin1String("child")) {
                if (b->Child)
                    Fail(QStringLiteral("the band has a second <child>"));
                b->Child = ReadBand(TKBandKind::Child);
            } else if (data && n == QLatin1String("group")) {
                b->Groups.push_back(ReadGroup());
            } else if (data && n == QLatin1String("detail")) {
                auto d = ReadBand(TKBandKind::Data);
                // A plain back pointer. It stays valid when the unique_ptr is moved, because the
                // band itself stays where it is on the heap.
                d->Parent = b.get();
                b->Details.push_back(std::move(d));
            } else {
                // Everything else is tried as an object. That is also how a group or detail in a
                // band that is not a data band is refused, as an unknown element.
                b->Objects.push_back(ReadObject());
            }
        }
        return b;
    }

    std::unique_ptr<TKReportGroup> ReadGroup()
    {
        CheckAttrs({ReportTemplateLocal::GroupAttrs});
        auto g = std::make_unique<TKReportGroup>();
        g->Line = Line();
        g->Name = Attr("name");
        // The condition is mandatory, and since Expr gives null for blank text, condition="" is
        // refused as well.
        g->Condition = Expr("condition");
        if (!g->Condition)
            Fail(QStringLiteral("the group has no condition"));
        g->Outline = Expr("outline");
        g->RepeatHeader = Bool("repeatHeader", false);
        g->ResetPageNumbers = Bool("resetPageNumbers", false);
        g->KeepTogether = Bool("keepTogether", false);
        g->NewPageBefore = Bool("newPageBefore", false);
        while (X.readNextStartElement()) {
            const auto n = X.name();
            // A second header or footer fails the test on its filled slot and ends in the error
            // below.
            if (n == QLatin1String("header") && !g->Header)
                g->Header = ReadBand(TKBandKind::GroupHeader);
            else if (n == QLatin1String("footer") && !g->Footer)
                g->Footer = ReadBand(TKBandKind::GroupFooter);
            else
                Fail(QStringLiteral("unknown element \"%1\" in <group>").arg(n));
        }
        return g;
    }

    TKReportObject ReadObject()
    {
        const auto n = X.name();
        TKReportObject o;
        if (n == QLatin1String("text")) o.Kind = TKObjectKind::Text;
        else if (n == QLatin1String("rich")) o.Kind = TKObjectKind::Rich;
        else if (n == QLatin1String("picture")) o.Kind = TKObjectKind::Picture;
        else if (n == QLatin1String("check")) o.Kind = TKObjectKind::Check;
        else if (n == QLatin1String("line")) o.Kind = TKObjectKind::Line;
        else if (n == QLatin1String("rect")) o.Kind = TKObjectKind::Rect;
        else if (n == QLatin1String("crosstab")) o.Kind = TKObjectKind::CrossTab;
        else if (n == QLatin1String("pdf")) o.Kind = TKObjectKind::PdfPage;
        else Fail(QStringLiteral("unknown element \"%1\"").arg(n));
        CheckAttrs({ReportTemplateLocal::ObjectAttrs});
        o.Line = Line();
        o.Name = Attr("name");
        // The position and size are stored in millimetres; UnitFactor below keeps the page's unit
        // alongside them.
        o.Rect = QRectF(Len("left", 0), Len("top", 0), Len("width", 0), Len("height", 0));
        o.Visible = Expr("visible");
        o.OffsetX = Expr("offsetX");
        o.OffsetY = Expr("offsetY");
        o.UnitFactor = Unit;
        o.Fill = Color("fill", QColor());
        const QString frame = Attr("frame").toLower();
        // Sides add up: "left, top" sets two flags. "all" sets the four at once, and "none" adds
        // nothing but does not clear sides named before it, so "left,none" still has the left one.
        for (const QString &side : frame.split(u',', Qt::SkipEmptyParts)) {
            const QString s = side.trimmed();
            if (s == QLatin1String("all")) o.Frame = fsLeft | fsTop | fsRight | fsBottom;
            else if (s == QLatin1String("left")) o.Frame |= fsLeft;
            else if (s == QLatin1String("top")) o.Frame |= fsTop;
            else if (s == QLatin1String("right")) o.Frame |= fsRight;
            else if (s == QLatin1String("bottom")) o.Frame |= fsBottom;
            else if (s != QLatin1String("none")) Fail(QStringLiteral("unknown frame side \"%1\"").arg(s));
        }
        o.FrameWidth = Has("frameWidth") ? Num("frameWidth", 0.2) : 0.2; // always mm: pens are not page units
        o.FrameColor = Color("frameColor", Qt::black);
        o.Font.Name = Attr("font", o.Font.Name);
        o.Font.Size = Num("size", 10);
        o.Font.Bold = Bool("bold", false);
        o.Font.Italic = Bool("italic", false);
        o.Font.Underline = Bool("underline", false);
        o.Font.Color = Color("color", Qt::black);
        const QString align = Attr("align", QStringLiteral("left")).toLower();
        // Stored as 0 for left, 1 for center and 2 for right; any other word counts as left. The
        // vertical value works the same way, with top as 0.
        o.HAlign = align == QLatin1String("center") ? 1 : (align == QLatin1String("right") ? 2 : 0);
        const QString valign = Attr("valign", QStringLiteral("top")).toLower();
        o.VAlign = valign == QLatin1String("center") ? 1 : (valign == QLatin1String("bottom") ? 2 : 0);
        o.WordWrap = Bool("wordWrap", true);
        o.Stretch = Bool("stretch", false);
        o.Split = Bool("split", true);
        o.Tags = Bool("tags", false);
        o.Format = Attr("format");
        o.Expr = Expr("value");
        // The default decoding skips characters outside the Base64 alphabet, so blanks in a
        // wrapped attribute do no harm.
        if (Has("data"))
            o.Data = QByteArray::fromBase64(Attr("data").toLatin1());
        o.Scale = Attr("scale", QStringLiteral("fit")).toLower();
        if (o.Kind == TKObjectKind::CrossTab) {
            o.DataSet = Attr("dataset");
            o.RowExpr = Expr("row");
            o.ColumnExpr = Expr("column");
            o.CellExpr = Expr("cell");
            // Data-bound: a dataset with the row, column and cell of each of its
            // rows; plain: none of them, the program adds the values by name.
            if (!o.DataSet.isEmpty() && (!o.RowExpr || !o.ColumnExpr || !o.CellExpr))
                Fail(QStringLiteral("the cross-tab needs dataset, row, column and cell"));
            if (o.DataSet.isEmpty() && (o.RowExpr || o.ColumnExpr || o.CellExpr))
                Fail(QStringLiteral("a cross-tab without dataset takes no row, column or cell"));
            if (o.DataSet.isEmpty() && o.Name.isEmpty())
                Fail(QStringLiteral("a cross-tab without dataset needs a name for its values"));
            o.RowHeaderWidth = Len("rowHeaderWidth", 30);
            o.CellWidth = Len("cellWidth", 20);
            o.RowHeight = Len("rowHeight", 5);
            o.CellFormat = Attr("cellFormat");
        }
        // Taken before readElementText moves the stream to the end tag, so that faults in a text
        // of several lines are counted from where it starts.
        const int line = Line();
        // A nested element is an error here, so objects hold plain text only. The attributes are
        // gone after this call, which is why they are all read above it.
        const QString text = X.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (X.hasError())
            Fail(X.errorString());
        if (o.Kind == TKObjectKind::Text) {
            o.Text = text;
            try {
                o.Parts = ParseReportText(text, line, F);
            } catch (const EReportError &e) {
                throw EReportError(QStringLiteral("Template '%1', %2").arg(TemplateName, e.Message()));
            }
        } else if ((o.Kind == TKObjectKind::Rich || o.Kind == TKObjectKind::Picture || o.Kind == TKObjectKind::Check
                    || o.Kind == TKObjectKind::PdfPage) && !o.Expr && !text.trimmed().isEmpty()) {
            o.Text = text; // inline content
        }
        return o;
    }
};

// Resets the model to an empty template of the current format version, so that nothing of an
// earlier load mixes with the next.
void TKReportTemplate::Clear()
{
    Version = FormatVersion;
    Name.clear();
    Description.clear();
    DataSets.clear();
    Variables.clear();
    Pages.clear();
    Source.clear();
    FUsesTotalPages = false;
}

void TKReportTemplate::Load(const QByteArray &Xml, const TKReportFunctions *Functions, const QString &TemplateName)
{
    Clear();
    TKReportTemplateReader r(*this, Xml, Functions, TemplateName);
    r.Read();
    // Set only once reading has succeeded; when Read throws, the source stays empty and the model
    // holds just what was read up to the fault.
    Source = Xml;
    // TotalPages costs a second pass: only templates that show it get one.
    auto scan = [this](const TKExpr &e) {
        // The name is matched in any letter case, and one hit is enough, as the flag is not reset
        // during the scan.
        if (e.Kind == TKExprKind::Name && e.Name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0)
            FUsesTotalPages = true;
    };
    // A std::function, because the lambda calls itself for child bands, group bands and details.
    // It accepts null, so optional bands can be passed without a test.
    std::function<void(const TKReportBand *)> band = [&](const TKReportBand *b) {
        if (!b)
            return;
        for (const auto &o : b->Objects) {
            // Literal parts of a text carry no expression and are skipped.
            for (const auto &p : o.Parts)
                if (p.Expr)
                    ForEachReportExpr(*p.Expr, scan);
            if (o.Expr)
                ForEachReportExpr(*o.Expr, scan);
        }
        band(b->Child.get());
        for (const auto &g : b->Groups) {
            band(g->Header.get());
            band(g->Footer.get());
        }
        for (const auto &d : b->Details)
            band(d.get());
    };
    for (const auto &p : Pages) {
        band(p->Title.get());
        band(p->Summary.get());
        band(p->PageHeader.get());
        band(p->PageFooter.get());
        band(p->ColumnHeader.get());
        band(p->ColumnFooter.get());
        for (const auto &d : p->DataBands)
            band(d.get());
    }
}

// Gives the size in millimetres, upright, for a name in any letter case. An unknown name yields
// the Letter size with Known set to false, so a caller that must tell the two apart has to pass
// Known; it may be null otherwise.
QSizeF TKReportTemplate::PaperSize(const QString &Name, bool *Known)
{
    static const struct { const char *n; double w, h; } papers[] = {
        {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6}, {"A4", 210, 297}, {"A5", 148, 210},
        {"A3", 297, 420}, {"B5", 176, 250}, {"Executive", 184.15, 266.7}, {"Envelope10", 104.775, 241.3},
        {"Label", 28, 89}};
    for (const auto &p : papers)
        if (Name.compare(QLatin1String(p.n), Qt::CaseInsensitive) == 0) {
            if (Known)
                *Known = true;
            return QSizeF(p.w, p.h);
        }
    if (Known)
        *Known = false;
    return QSizeF(215.9, 279.4);
}
