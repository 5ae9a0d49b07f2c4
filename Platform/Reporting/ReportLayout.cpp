/*
 * Runs a report template over its datasets and fills prepared pages with objects placed in
 * millimetres, plus rows of cells for sheet exports. Run goes through the template pages, RunPage
 * places title, data bands and summary, and RunData steps through records, opens and closes
 * groups, accumulates aggregates and recurses into details. Build evaluates a band into a Built,
 * Place breaks pages or splits it, and Emit moves it onto the page. The steps share the cursor Y,
 * the current band and the datasets' current records, so a record must be selected before its band
 * is built.
 */
#include "ReportLayout.h"

#include "Currency.h"
#include "DB.h"
#include "IndexOrAppend.h"
#include "ReportEngine.h"
#include "ReportError.h"
#include "ReportFunctions.h"
#include "ReportTemplate.h"
#include "RichTextConvert.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPdfDocument>
#include <QTemporaryFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>

#include <cmath>

namespace ReportLayoutLocal {

constexpr double PadX = 0.5; // mm inside a text box
constexpr double PadY = 0.3;
// Tolerance in mm for comparing positions, so that rounding does not push a band that exactly fits
// onto the next page.
constexpr double Eps = 0.001;

// Text is measured on one fixed device so every output breaks at the same words.
QPaintDevice *MeasureDevice()
{
    // Created on the first call and never freed, so the font metrics that Measured keeps for it
    // cannot outlive it. One pixel is enough, as the image serves for its resolution.
    static QImage *device = [] {
        auto *img = new QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        img->setDotsPerMeterX(100000); // 2540 dpi: one pixel is 0.01 mm
        img->setDotsPerMeterY(100000);
        return img;
    }();
    return device;
}

// Metrics of the measuring device, kept per font with the widths of the
// texts measured in it: building the metrics is the costly part of measuring
// a short text, and a report repeats its texts (names, dates, captions), each
// of which cost a glyph lookup per character on every measure.
struct TMeasuredFont
{
    TKPreparedFont Font;
    std::unique_ptr<QFontMetricsF> Metrics;
    QHash<QString, double> Widths;
};

// Entries are held by pointer, so a reference handed out earlier stays valid when the vector
// grows. The cache is static and therefore carries over from one report to the next.
TMeasuredFont &Measured(const TKPreparedFont &f)
{
    static std::vector<std::unique_ptr<TMeasuredFont>> cache;
    for (const auto &e : cache)
        if (e->Font == f)
            return *e;
    auto m = std::make_unique<TMeasuredFont>();
    m->Font = f;
    m->Metrics = std::make_unique<QFontMetricsF>(ReportMeasure::MeasureFont(f), MeasureDevice());
    cache.push_back(std::move(m));
    return *cache.back();
}

double TextWidth(TMeasuredFont &m, const QString &text)
{
    // Texts that never repeat would make the widths grow without bound; the
    // bound holds the texts of a report of 100,000 rows (a row number and a
    // name each), since clearing a full cache in the middle of a run let
    // every later text, repeated ones too, be measured again (a report of
    // 50,000 rows took 11 times as long to prepare as one of 10,000). About
    // 80 bytes a text.
    constexpr qsizetype MaxWidths = 1 << 18;
    const auto it = m.Widths.constFind(text);
    if (it != m.Widths.constEnd())
        return *it;
    // The limit is 262,144 texts per font, and reaching it drops the whole table rather than
    // single entries. Two texts for each of 100,000 rows take 200,000 and stay below it.
    if (m.Widths.size() >= MaxWidths)
        m.Widths.clear();
    const double w = m.Metrics->horizontalAdvance(text);
    m.Widths.insert(text, w);
    return w;
}

TKPreparedFont FontOf(const TKReportFont &f)
{
    TKPreparedFont p;
    p.Family = f.Name;
    p.Size = f.Size;
    p.Bold = f.Bold;
    p.Italic = f.Italic;
    p.Underline = f.Underline;
    p.Color = f.Color;
    return p;
}

struct Segment
{
    // Start and Length count characters of the text after its tags were removed; Font is an index
    // into the object's font list.
    int Start = 0, Length = 0, Font = 0;
};

// <b>, <i>, <u>, <font color="..."> and their closing tags; anything else stays text.
QString ParseTags(const QString &in, const TKPreparedFont &base, std::vector<TKPreparedFont> &fonts, std::vector<Segment> &segs)
{
    QString out;
    // The bottom entry is the base font and is not popped, so a surplus closing tag has no effect
    // and back() stays valid. A closing tag ends the tag opened last, whichever of the known ones
    // it names, so tags have to be nested.
    std::vector<TKPreparedFont> stack{base};
    int segStart = 0;
    // Records the text added since the last flush as one segment of the given font; an empty
    // stretch gives no segment.
    auto flush = [&](int font) {
        if (out.size() > segStart)
            segs.push_back({segStart, int(out.size()) - segStart, font});
        segStart = int(out.size());
    };
    int i = 0;
    while (i < in.size()) {
        if (in.at(i) == u'<') {
            const int close = in.indexOf(u'>', i);
            // A "<" with no ">" after it falls through and is copied as text, as is a tag that is
            // not known.
            if (close > i) {
                const QString tag = in.mid(i + 1, close - i - 1).trimmed();
                const QString lower = tag.toLower();
                TKPreparedFont f = stack.back();
                bool known = true, closing = false;
                if (lower == QLatin1String("b")) f.Bold = true;
                else if (lower == QLatin1String("i")) f.Italic = true;
                else if (lower == QLatin1String("u")) f.Underline = true;
                else if (lower.startsWith(QLatin1String("font"))) {
                    const int c = lower.indexOf(QLatin1String("color"));
                    if (c >= 0) {
                        // Five characters skip the word "color". For the tag font color="#FF0000"
                        // the rest is ="#FF0000", which loses its equals sign and quotes and
                        // leaves #FF0000.
                        QString v = tag.mid(c + 5).trimmed();
                        if (v.startsWith(u'='))
                            v = v.mid(1).trimmed();
                        v.remove(u'"').remove(u'\'');
                        const QColor col = QColor::fromString(v);
                        // A colour that cannot be read leaves the font as it was, but the tag
                        // still pushes an entry, so its closing tag has something to pop.
                        if (col.isValid())
                            f.Color = col;
                    }
                } else if (lower == QLatin1String("/b") || lower == QLatin1String("/i") || lower == QLatin1String("/u")
                           || lower == QLatin1String("/font"))
                    closing = true;
                else
                    known = false;
                if (known) {
                    // The text so far belongs to the font before this tag, so it is flushed before
                    // the stack changes. "ab<b>cd</b>" becomes "abcd" with one segment at 0 of
                    // length 2 in the base font and one at 2 of length 2 in bold.
                    flush(IndexOrAppend(fonts, stack.back()));
                    if (closing) {
                        if (stack.size() > 1)
                            stack.pop_back();
                    } else {
                        stack.push_back(f);
                    }
                    i = close + 1;
                    continue;
                }
            }
        }
        out += in.at(i++);
    }
    flush(IndexOrAppend(fonts, stack.back()));
    return out;
}

// How far a line of natural width Width (units) moves right to take the box's alignment, in mm.
double AlignShift(int hAlign, double widthUnits, double width)
{
    if (hAlign == 0)
        return 0;
    // With a box of 1000 units and a line of 600, 400 are free: centring moves the line by 200
    // units, right alignment by 400. A line wider than the box gives a negative shift and sticks
    // out to the left.
    const double free = widthUnits - width;
    return (hAlign == 1 ? free / 2 : free) / ReportMeasure::UnitsPerMm;
}

// Most texts are one short line: measured without a text layout. False when the text must wrap.
bool LayoutOneLine(const QString &text, const TKReportObject &o, TKPreparedObject &po, double widthUnits,
                   double &heightMm)
{
    TMeasuredFont &measured = Measured(po.Fonts.front());
    const QFontMetricsF &fm = *measured.Metrics;
    const double w = TextWidth(measured, text);
    // Nothing has been added to the object yet, so the caller can go on to the full layout.
    // Without word wrap a text of any width is accepted here.
    if (o.WordWrap && w > widthUnits)
        return false;
    TKTextLine tl;
    tl.Height = fm.height() / ReportMeasure::UnitsPerMm;
    tl.Baseline = fm.ascent() / ReportMeasure::UnitsPerMm;
    const double shift = AlignShift(o.HAlign, widthUnits, w);
    QString t = text;
    while (!t.isEmpty() && t.back() == u' ')
        t.chop(1);
    if (!t.isEmpty())
        tl.Runs.push_back({t, 0, shift});
    // An empty text still adds a line, without runs, so the object keeps the height of one line.
    po.Lines.push_back(std::move(tl));
    heightMm = fm.height() / ReportMeasure::UnitsPerMm;
    return true;
}

QList<QTextLayout::FormatRange> SegmentFormats(const std::vector<Segment> &segs, const std::vector<TKPreparedFont> &fonts)
{
    QList<QTextLayout::FormatRange> ranges;
    for (const Segment &s : segs) {
        QTextLayout::FormatRange r;
        r.start = s.Start;
        r.length = s.Length;
        r.format.setFont(ReportMeasure::MeasureFont(fonts[size_t(s.Font)]));
        ranges.append(r);
    }
    return ranges;
}

// Breaks the layout's text into lines; answers the height in units.
double BreakLayout(QTextLayout &layout, bool wordWrap, double widthUnits)
{
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        if (wordWrap)
            line.setLineWidth(widthUnits);
        // Lines are stacked by hand: y is the sum of the heights so far, which makes its final
        // value the height of the whole text.
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

// The laid-out lines as runs of one font each, trailing spaces and breaks left out.
void AddLayoutLines(const QTextLayout &layout, const QString &text, const std::vector<Segment> &segs, int hAlign,
                    double widthUnits, TKPreparedObject &po)
{
    // Lines and font segments are two independent divisions of the same text, so a run is made for
    // each overlap of the two.
    for (int li = 0; li < layout.lineCount(); ++li) {
        const QTextLine line = layout.lineAt(li);
        TKTextLine tl;
        tl.Top = line.y() / ReportMeasure::UnitsPerMm;
        tl.Height = line.height() / ReportMeasure::UnitsPerMm;
        tl.Baseline = (line.y() + line.ascent()) / ReportMeasure::UnitsPerMm;
        const double shift = AlignShift(hAlign, widthUnits, line.naturalTextWidth());
        const int ls = line.textStart(), le = ls + line.textLength();
        for (const Segment &s : segs) {
            // The overlap of line and segment: a line over characters 10 to 20 with segments 0 to
            // 14 and 14 to 30 gives the runs 10 to 14 and 14 to 20.
            const int a = qMax(ls, s.Start), b = qMin(le, s.Start + s.Length);
            if (a >= b)
                continue;
            QString t = text.mid(a, b - a);
            // Trimming a run in the middle of a line closes no gap, because the next run takes its
            // X from the layout and not from the end of this one.
            while (!t.isEmpty() && (t.back() == QChar::LineSeparator || t.back() == u' '))
                t.chop(1);
            if (t.isEmpty())
                continue;
            tl.Runs.push_back({t, s.Font, line.cursorToX(a) / ReportMeasure::UnitsPerMm + shift});
        }
        // A line left without runs is kept, so blank lines still take part when the object is
        // split over pages.
        po.Lines.push_back(std::move(tl));
    }
}

// Breaks Text into lines within WidthMm; lines are positioned from the top
// of the text (PadY added by the caller).
double LayoutLines(const QString &text0, const TKReportObject &o, TKPreparedObject &po, double widthMm, bool tags)
{
    QString text = text0;
    text.remove(u'\r');
    // QTextLayout breaks lines at the line separator character, not at a newline. Carriage returns
    // are removed first, so a CR LF pair gives one break.
    text.replace(u'\n', QChar::LineSeparator);
    const TKPreparedFont base = FontOf(o.Font);
    po.Fonts.clear();
    // The base font must be entry 0: the segment of an untagged text and the one-line path both
    // refer to it by that index.
    po.Fonts.push_back(base);
    std::vector<Segment> segs;
    if (tags)
        text = ParseTags(text, base, po.Fonts, segs);
    else
        segs.push_back({0, int(text.size()), 0});
    // Padding can use up a narrow box completely; one unit is the least width passed on to the
    // layout.
    const double widthUnits = qMax(1.0, widthMm * ReportMeasure::UnitsPerMm);
    po.Lines.clear();
    double oneLineHeight = 0;
    // The short path takes untagged text without breaks. When it declines because the text must
    // wrap, the full layout below starts from a still empty line list.
    if (!tags && !text.contains(QChar::LineSeparator) && LayoutOneLine(text, o, po, widthUnits, oneLineHeight))
        return oneLineHeight;
    QTextLayout layout(text, ReportMeasure::MeasureFont(base), MeasureDevice());
    QTextOption opt;
    opt.setWrapMode(o.WordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    opt.setUseDesignMetrics(true);
    layout.setTextOption(opt);
    if (tags)
        layout.setFormats(SegmentFormats(segs, po.Fonts));
    const double y = BreakLayout(layout, o.WordWrap, widthUnits);
    AddLayoutLines(layout, text, segs, o.HAlign, widthUnits, po);
    return y / ReportMeasure::UnitsPerMm;
}

void OffsetLines(TKPreparedObject &po, double dx, double dy)
{
    // Top and Baseline are both measured from the top of the object, so they have to move
    // together; runs carry just a horizontal position.
    for (auto &l : po.Lines) {
        l.Top += dy;
        l.Baseline += dy;
        for (auto &r : l.Runs)
            r.X += dx;
    }
}

TKPreparedFont FontOfFormat(const QTextCharFormat &fmt, const QFont &defaultFont)
{
    // Properties the format does not set itself are taken from the default font.
    const QFont f = fmt.font().resolve(defaultFont);
    TKPreparedFont p;
    const QStringList fam = fmt.fontFamilies().toStringList();
    p.Family = fam.isEmpty() ? f.family() : fam.first();
    // A font sized in pixels reports a point size of -1, in which case the default font's size is
    // used.
    p.Size = f.pointSizeF() > 0 ? f.pointSizeF() : defaultFont.pointSizeF();
    p.Bold = f.weight() >= QFont::DemiBold;
    p.Italic = f.italic();
    p.Underline = f.underline();
    const QBrush fg = fmt.foreground();
    p.Color = fg.style() == Qt::NoBrush ? QColor(Qt::black) : fg.color();
    return p;
}

// Rich text laid out on the measuring device and turned into lines of runs,
// so it prints, splits and exports like any other text.
double LayoutRich(const QByteArray &source, const TKReportObject &o, TKPreparedObject &po, double widthMm)
{
    QTextDocument doc;
    // The device is set before the text is loaded, so that rich text is measured at the same
    // resolution as plain text.
    doc.documentLayout()->setPaintDevice(MeasureDevice());
    doc.setUseDesignMetrics(true);
    doc.setDocumentMargin(0);
    const QFont defFont = ReportMeasure::MeasureFont(FontOf(o.Font));
    doc.setDefaultFont(defFont);
    // The content decides the reader: a source starting with the RTF signature goes to ReadRTF,
    // anything else to LoadRichText.
    if (source.trimmed().startsWith("{\\rtf"))
        RichText::ReadRTF(source, doc);
    else
        RichText::LoadRichText(source, doc);
    doc.setTextWidth(qMax(1.0, widthMm * ReportMeasure::UnitsPerMm));
    // The size is not used here. Asking for it makes the document finish its layout, which the
    // walk over blocks and lines below depends on.
    doc.documentLayout()->documentSize();
    po.Fonts.clear();
    po.Lines.clear();
    for (QTextBlock blk = doc.begin(); blk.isValid(); blk = blk.next()) {
        QTextLayout *lay = blk.layout();
        if (!lay)
            continue;
        // Line coordinates count from their block, so the block's own position in the document is
        // added to them below.
        const QPointF pos = doc.documentLayout()->blockBoundingRect(blk).topLeft();
        for (int li = 0; li < lay->lineCount(); ++li) {
            const QTextLine line = lay->lineAt(li);
            TKTextLine tl;
            tl.Top = (pos.y() + line.y()) / ReportMeasure::UnitsPerMm;
            tl.Height = line.height() / ReportMeasure::UnitsPerMm;
            tl.Baseline = (pos.y() + line.y() + line.ascent()) / ReportMeasure::UnitsPerMm;
            // These are positions in the document, to match the fragment positions they are
            // compared with further down.
            const int ls = blk.position() + line.textStart(), le = ls + line.textLength();
            if (li == 0 && blk.textList()) {
                // The list marker, which the document draws itself, becomes text.
                QTextList *list = blk.textList();
                QString marker = list->itemText(blk);
                if (marker.isEmpty())
                    marker = QString(QChar(0x2022));
                QTextCharFormat cf = blk.charFormat();
                TKPreparedFont mf = FontOfFormat(cf, defFont);
                // The marker is set to the left of the line's text by its own width plus one
                // space, so the text keeps its indent.
                const double w = QFontMetricsF(ReportMeasure::MeasureFont(mf), MeasureDevice()).horizontalAdvance(marker + u' ');
                tl.Runs.push_back({marker, IndexOrAppend(po.Fonts, mf), (pos.x() + line.x() - w) / ReportMeasure::UnitsPerMm});
            }
            for (auto it = blk.begin(); !it.atEnd(); ++it) {
                const QTextFragment fr = it.fragment();
                if (!fr.isValid())
                    continue;
                const int fs = fr.position(), fe = fs + fr.length();
                const int a = qMax(ls, fs), b = qMin(le, fe);
                if (a >= b)
                    continue;
                QString t = fr.text().mid(a - fs, b - a);
                while (!t.isEmpty() && (t.back() == QChar::LineSeparator || t.back() == u' ' || t.back() == QChar::ParagraphSeparator))
                    t.chop(1);
                // A stretch of blanks gives no run. The space stays visible all the same, since
                // the following run gets its X from the layout.
                if (t.trimmed().isEmpty())
                    continue;
                const int fi = IndexOrAppend(po.Fonts, FontOfFormat(fr.charFormat(), defFont));
                // cursorToX expects a position within the block, so the start of the block is
                // taken off the document position.
                tl.Runs.push_back({t, fi, (pos.x() + line.cursorToX(a - blk.position())) / ReportMeasure::UnitsPerMm});
            }
            po.Lines.push_back(std::move(tl));
        }
    }
    // An empty document still leaves with one font, so the font list is not empty for code that
    // reads its first entry.
    if (po.Fonts.empty())
        po.Fonts.push_back(FontOf(o.Font));
    return doc.documentLayout()->documentSize().height() / ReportMeasure::UnitsPerMm;
}

QVariant NumberOf(const QVariant &v)
{
    // Prepares a value for summing: an invalid one passes through, True and False become 1 and 0,
    // and text such as "12.50" becomes Currency. Text that is no number gives an invalid value,
    // which Accumulate leaves out of the sum.
    if (!v.isValid() || ReportValues::IsNumber(v))
        return v;
    if (v.metaType() == QMetaType::fromType<bool>())
        return qint64(v.toBool() ? 1 : 0);
    Currency c;
    if (Currency::TryParse(v.toString(), c))
        return CurrencyToVariant(c);
    return QVariant();
}

} // namespace ReportLayoutLocal

// Totals holds the page count of each numbering segment, in the layout of FSegmentCounts. It may
// be null, and TotalPages then evaluates to 0.
TKReportRunner::TKReportRunner(TKReport &Report, TKPreparedPages &Out, const std::vector<int> *Totals)
    : R(Report), Out(Out), Totals(Totals)
{
}

TKReportRunner::~TKReportRunner() = default;

// Throws on every path, and callers rely on that: NameValue, for one, has no return after it. The
// message names the current object, or else the current band, so both must be kept up to date
// during a run.
void TKReportRunner::Fail(const QString &what, int line) const
{
    QString where = QStringLiteral("Template '%1', line %2").arg(R.TemplateName()).arg(line);
    if (CurObject && !CurObject->Name.isEmpty())
        where += QStringLiteral(", object '%1'").arg(CurObject->Name);
    else if (CurBand && !CurBand->Name.isEmpty())
        where += QStringLiteral(", band '%1'").arg(CurBand->Name);
    throw EReportError(where + QStringLiteral(": ") + what);
}

TDataSet *TKReportRunner::OpenDataSet(TDataSet *ds)
{
    // Just the datasets opened here are remembered in Opened, so that after an error Run closes
    // those and leaves alone the ones the program had open. A null pointer passes through.
    if (ds && !ds->Active()) {
        ds->Open();
        Opened.push_back(ds);
    }
    return ds;
}

TDataSet *TKReportRunner::DataSetOrFail(const QString &name, int line)
{
    TDataSet *ds = R.FindDataSet(name);
    if (!ds)
        Fail(QStringLiteral("unknown dataset \"%1\"").arg(name), line);
    return OpenDataSet(ds);
}

void TKReportRunner::CheckCancel()
{
    // The exception unwinds through the layout to Run, which closes the datasets it opened and
    // throws on.
    if (R.FCancelled)
        throw Cancelled();
}

// ---- Expression context ------------------------------------------------

QVariant TKReportRunner::NameValue(const TKExpr &node)
{
    // Built-in names are tested before the variables, so a variable called Page, PageN, TotalPages
    // or Line is not reached from an expression.
    const QString &n = node.Name;
    if (n.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0 || n.compare(QLatin1String("PageN"), Qt::CaseInsensitive) == 0)
        return qint64(PageNo);
    if (n.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0) {
        if (Totals && Segment >= 0 && Segment < int(Totals->size()))
            return qint64((*Totals)[size_t(Segment)]);
        return qint64(0);
    }
    if (n.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0) {
        // The count belongs to the band in CurBand, which is why other bands leave CurBand on the
        // data band while they are built. A band that has no count gives 0.
        auto it = Lines.find(CurBand);
        return qint64(it == Lines.end() ? 0 : it->second);
    }
    // The program's variables first, then the template's defaults; text is
    // expression text.
    auto value = [&](const QVariant &v) -> QVariant {
        // A variable's value is taken as it is unless it is text, which is parsed and evaluated as
        // an expression. Blank text gives an invalid value instead of a syntax error.
        if (v.metaType().id() != QMetaType::QString)
            return v;
        const QString text = v.toString();
        if (text.trimmed().isEmpty())
            return QVariant();
        // The cache is keyed by the expression text, so a variable used in every row is parsed
        // once, and two variables with the same text share one tree.
        auto it = VarCache.find(text);
        if (it == VarCache.end())
            it = VarCache.emplace(text, std::shared_ptr<TKExpr>(ParseReportExpression(text, node.Line, R.FFunctions.get()))).first;
        return EvaluateReportExpression(*it->second, *this);
    };
    for (const auto &v : R.FVariables)
        if (v.Name.compare(n, Qt::CaseInsensitive) == 0)
            return value(v.Value);
    for (const auto &v : R.FTemplate->Variables)
        if (v.Name.compare(n, Qt::CaseInsensitive) == 0)
            return value(v.Value);
    Fail(QStringLiteral("unknown name \"%1\"").arg(n), node.Line);
}

QVariant TKReportRunner::FieldValue(const TKExpr &node)
{
    // Dataset and field stay cached in the node while the report's generation number is unchanged.
    // A new number forces a fresh lookup, since the old pointers may no longer apply.
    if (node.CachedGeneration != R.FGeneration || !node.CachedDataSet) {
        TDataSet *ds = DataSetOrFail(node.Name, node.Line);
        TField *f = ds->FindField(node.FieldName);
        if (!f)
            Fail(QStringLiteral("unknown field \"%1\" of dataset \"%2\"").arg(node.FieldName, node.Name), node.Line);
        node.CachedDataSet = ds;
        node.CachedField = f;
        node.CachedGeneration = R.FGeneration;
    }
    TDataSet *ds = node.CachedDataSet;
    // The cached dataset can have been closed since the lookup, so it is opened again before it is
    // read.
    if (!ds->Active())
        OpenDataSet(ds);
    // An empty dataset gives an invalid value rather than an error; aggregates skip such values.
    if (ds->IsEmpty())
        return QVariant();
    return node.CachedField->Value();
}

QVariant TKReportRunner::AggregateValue(const TKExpr &node)
{
    // Slots are assigned by CollectAggregates in the expressions it visits. An aggregate
    // elsewhere, such as in a band's filter or in a variable's text, has the id -1 and ends here
    // with an error.
    if (node.AggregateId < 0 || node.AggregateId >= int(Aggs.size()))
        Fail(QStringLiteral("%1 cannot be used here").arg(node.Name), node.Line);
    const Aggregate &a = Aggs[size_t(node.AggregateId)];
    switch (node.Aggregate) {
    case TKAggregateFunc::Sum:
        // A sum over no values is 0, while the minimum, maximum and average of none are invalid
        // and therefore show as missing.
        return a.Sum.isValid() ? a.Sum : QVariant(qint64(0));
    case TKAggregateFunc::Count:
        return a.Count;
    case TKAggregateFunc::Min:
        return a.Min;
    case TKAggregateFunc::Max:
        return a.Max;
    case TKAggregateFunc::Avg: {
        if (a.Count == 0)
            return QVariant();
        // A Currency sum is divided as Currency, so the average keeps that type: 10.00 over 4
        // values gives 2.50 without passing through a double.
        if (a.Sum.metaType() == QMetaType::fromType<Currency>())
            return CurrencyToVariant(VariantToCurrency(a.Sum) / Currency(a.Count));
        return (a.Sum.metaType() == QMetaType::fromType<Currency>() ? VariantToCurrency(a.Sum).ToDouble() : a.Sum.toDouble())
            / double(a.Count);
    }
    }
    return QVariant();
}

QVariant TKReportRunner::CallUser(const TKExpr &node, const QVariantList &args)
{
    // Without a handler the call yields an invalid value and the report goes on.
    if (!R.FFunctions->OnCall)
        return QVariant();
    return R.FFunctions->OnCall(node.Name, args);
}

// ---- Aggregates ----------------------------------------------------------

void TKReportRunner::CollectAggregates(const TKReportBand *band, const TKReportBand *dataBand, const TKReportGroup *group,
                                       AggScope scope)
{
    if (!band)
        return;
    // Gives each aggregate node a slot in Aggs and writes the slot's index back into the node,
    // which is how AggregateValue finds the running totals later.
    auto visit = [&](const TKExpr &e) {
        if (e.Kind != TKExprKind::Aggregate)
            return;
        Aggregate a;
        // The template is const here, but the slot number has to be stored in its node. Slots are
        // handed out from 0 in template order, so a further run over the same template arrives at
        // the same numbers.
        a.Node = const_cast<TKExpr *>(&e);
        a.DataBand = dataBand;
        a.Group = group;
        a.Scope = scope;
        // A second literal argument, as in SUM(x, 'Band'), changes which band's rows are counted.
        // The scope, and with it the moment of the reset, still comes from the band that holds the
        // aggregate.
        if (e.Args.size() > 1 && e.Args[1]->Kind == TKExprKind::Literal) {
            // An explicit data band by name.
            const QString name = e.Args[1]->Value.toString();
            const TKReportBand *found = nullptr;
            std::function<void(const TKReportBand *)> find = [&](const TKReportBand *b) {
                if (b->Name.compare(name, Qt::CaseInsensitive) == 0)
                    found = b;
                for (const auto &d : b->Details)
                    find(d.get());
            };
            for (const auto &p : R.FTemplate->Pages)
                for (const auto &d : p->DataBands)
                    find(d.get());
            if (!found)
                Fail(QStringLiteral("unknown band \"%1\"").arg(name), e.Line);
            a.DataBand = found;
        } else if (e.Kind == TKExprKind::Aggregate && e.Aggregate == TKAggregateFunc::Count && !e.Args.empty()
                   && e.Args[0]->Kind == TKExprKind::Literal && e.Args[0]->Value.metaType().id() == QMetaType::QString) {
            // COUNT('Band') counts that band's rows.
            const QString name = e.Args[0]->Value.toString();
            std::function<void(const TKReportBand *)> find = [&](const TKReportBand *b) {
                if (b->Name.compare(name, Qt::CaseInsensitive) == 0)
                    a.DataBand = b;
                for (const auto &d : b->Details)
                    find(d.get());
            };
            for (const auto &p : R.FTemplate->Pages)
                for (const auto &d : p->DataBands)
                    find(d.get());
        }
        a.Node->AggregateId = int(Aggs.size());
        // On a template page without data bands there may be no band to count. The slot exists
        // then but is not fed by Accumulate.
        if (a.DataBand)
            AggsByBand[a.DataBand].push_back(int(Aggs.size()));
        Aggs.push_back(a);
    };
    // Aggregates are collected from the visibility conditions, the text parts and the object
    // expressions of a band.
    if (band->Visible)
        ForEachReportExpr(*band->Visible, visit);
    for (const auto &o : band->Objects) {
        for (const auto &p : o.Parts)
            if (p.Expr)
                ForEachReportExpr(*p.Expr, visit);
        if (o.Expr)
            ForEachReportExpr(*o.Expr, visit);
        if (o.Visible)
            ForEachReportExpr(*o.Visible, visit);
    }
    // A child band prints together with its parent, so it inherits the parent's data band, group
    // and scope.
    CollectAggregates(band->Child.get(), dataBand, group, scope);
}

void TKReportRunner::SetupAggregates()
{
    Aggs.clear();
    AggsByBand.clear();
    for (const auto &p : R.FTemplate->Pages) {
        // Titles, summaries and the page and column bands belong to no data band of their own, so
        // their aggregates count the page's first one unless they name another.
        const TKReportBand *first = p->DataBands.empty() ? nullptr : p->DataBands.front().get();
        CollectAggregates(p->Title.get(), first, nullptr, AggScope::Report);
        CollectAggregates(p->Summary.get(), first, nullptr, AggScope::Report);
        CollectAggregates(p->PageHeader.get(), first, nullptr, AggScope::Page);
        CollectAggregates(p->PageFooter.get(), first, nullptr, AggScope::Page);
        CollectAggregates(p->ColumnHeader.get(), first, nullptr, AggScope::Page);
        CollectAggregates(p->ColumnFooter.get(), first, nullptr, AggScope::Page);
        // The scope sets when a total restarts: Run at the start of each pass over the band, Group
        // at the group's header, Page on a new page, Report once per run.
        std::function<void(const TKReportBand *)> data = [&](const TKReportBand *d) {
            CollectAggregates(d, d, nullptr, AggScope::Run);
            for (const auto &g : d->Groups) {
                CollectAggregates(g->Header.get(), d, g.get(), AggScope::Group);
                CollectAggregates(g->Footer.get(), d, g.get(), AggScope::Group);
            }
            for (const auto &det : d->Details)
                data(det.get());
        };
        for (const auto &d : p->DataBands)
            data(d.get());
    }
}

void TKReportRunner::Accumulate(const TKReportBand *dataBand)
{
    // Called once per printed row, after the row is placed and while its record is still current,
    // because the arguments are evaluated against that record.
    auto it = AggsByBand.find(dataBand);
    if (it == AggsByBand.end())
        return;
    for (int id : it->second) {
        Aggregate &a = Aggs[size_t(id)];
        const TKExpr &n = *a.Node;
        // COUNT() and COUNT('Band') count rows without evaluating anything. COUNT with another
        // argument goes on below and counts the rows where that argument has a value.
        if (n.Aggregate == TKAggregateFunc::Count
            && (n.Args.empty() || (n.Args[0]->Kind == TKExprKind::Literal && n.Args[0]->Value.metaType().id() == QMetaType::QString))) {
            ++a.Count;
            continue;
        }
        QVariant v = EvaluateReportExpression(*n.Args[0], *this);
        // A missing value is neither summed nor counted, so it does not pull an average down.
        if (!v.isValid())
            continue;
        ++a.Count;
        if (n.Aggregate == TKAggregateFunc::Min || n.Aggregate == TKAggregateFunc::Max) {
            // Compares the values as they come, without turning them into numbers, so minimum and
            // maximum also work for dates and text.
            if (!a.Min.isValid() || ReportValues::Compare(v, a.Min) < 0)
                a.Min = v;
            if (!a.Max.isValid() || ReportValues::Compare(v, a.Max) > 0)
                a.Max = v;
            continue;
        }
        v = ReportLayoutLocal::NumberOf(v);
        if (v.isValid())
            a.Sum = ReportValues::Add(a.Sum, v);
    }
}

void TKReportRunner::ResetAggregates(AggScope scope, const TKReportGroup *group, const TKReportBand *band)
{
    // A null group or band matches all of them, so the filters narrow the scope only when given.
    for (auto &a : Aggs)
        if (a.Scope == scope && (!group || a.Group == group) && (!band || a.DataBand == band))
            a.Reset();
}

// ---- Pages ---------------------------------------------------------------

bool TKReportRunner::Run()
{
    // Out may already hold pages from before, so the first page of this run is found relative to
    // this index.
    FirstPageIndex = Out.Count();
    SetupAggregates();
    ResetAggregates(AggScope::Report);
    try {
        for (const auto &p : R.FTemplate->Pages) {
            // Page count, segment counts and numbering are saved because a title or page header
            // may open a page before it is known whether the data bands have rows.
            const int before = Out.Count();
            const qint64 rowsBefore = DataRows;
            const std::vector<int> segmentsBefore = FSegmentCounts;
            const int segmentBefore = Segment, pageNoBefore = PageNo;
            RunPage(*p);
            // DataRows also counts the rows of detail bands. A template page without data bands is
            // exempt and keeps its pages, so a pure cover page still prints.
            if (!p->DataBands.empty() && DataRows == rowsBefore) {
                // Nothing to report: no page, not even title and summary.
                Out.Truncate(before);
                FSegmentCounts = segmentsBefore;
                Segment = segmentBefore;
                PageNo = pageNoBefore;
            }
        }
    } catch (...) {
        for (TDataSet *ds : Opened)
            ds->Close();
        throw;
    }
    if (KeepOpen)
        return true;
    // Datasets asked to close at the end, and those this run opened for it.
    for (const auto &e : R.FDataSets)
        if (e.CloseAtEnd && e.DataSet->Active())
            e.DataSet->Close();
    for (const auto &d : R.FTemplate->DataSets)
        if (d.CloseAtEnd)
            if (TDataSet *ds = R.FindDataSet(d.Name); ds && ds->Active())
                ds->Close();
    return true;
}

// An offset expression's value (a number, or text holding one) in mm; 0
// without an expression.
double TKReportRunner::Offset(const TKExpr *AExpr, double AUnitFactor)
{
    // The factor turns the template's unit into mm: a value of 2 with a factor of 10 gives 20.
    if (!AExpr)
        return 0;
    const QVariant v = EvaluateReportExpression(*AExpr, *this);
    return (v.metaType() == QMetaType::fromType<Currency>() ? VariantToCurrency(v).ToDouble() : v.toDouble()) * AUnitFactor;
}

void TKReportRunner::RunPage(const TKReportPage &page)
{
    Page = &page;
    FirstPageOfTemplatePage = true;
    PageOpen = false;
    PageLastDataSet = nullptr;
    PageLastRecNo = 0;
    // The offsets move the content but do not change this width, so text breaks at the same words
    // with or without them.
    ContentWidth = page.PageSize().width() - page.Left - page.Right;
    CurBand = nullptr;
    CurObject = nullptr;
    OffsetX = OffsetY = 0;
    OffsetX = Offset(page.OffsetX.get(), page.UnitFactor);
    OffsetY = Offset(page.OffsetY.get(), page.UnitFactor);
    if (page.Title)
        Place(page.Title.get());
    for (const auto &d : page.DataBands)
        RunData(d.get(), {});
    if (page.Summary)
        Place(page.Summary.get());
    // Closes the last page so that its footers are printed; when nothing was placed, no page is
    // open.
    if (PageOpen)
        EndPage();
}

bool TKReportRunner::PageHasContent() const
{
    // ContentTop lies below the page, column and repeated group headers, so a page with nothing
    // but headers counts as empty. The callers use this to avoid page breaks that would gain no
    // room.
    return PageOpen && Y > ContentTop + ReportLayoutLocal::Eps;
}

void TKReportRunner::NewPage(bool forGroupReset)
{
    if (PageOpen)
        EndPage();
    CheckCancel();
    TKPreparedPage pg;
    pg.Size = Page->PageSize();
    pg.Landscape = Page->Landscape;
    // The first page of a template page comes from FirstBin, later ones from OtherBin, unless that
    // is negative.
    pg.Bin = FirstPageOfTemplatePage || Page->OtherBin < 0 ? Page->FirstBin : Page->OtherBin;
    pg.Background = Page->Background;
    // A segment is a stretch of pages numbered from 1. Two groups that reset the numbers and take
    // 3 and 2 pages give the counts 3 and 2, from which TotalPages can be answered on a run that
    // is given them.
    if (forGroupReset || Segment < 0) {
        ++Segment;
        FSegmentCounts.push_back(0);
        PageNo = 0;
    }
    ++PageNo;
    ++FSegmentCounts[size_t(Segment)];
    pg.PageNo = PageNo;
    // The page has to be in Out before the headers are built and emitted, since Emit writes to the
    // current page.
    Out.Pages.push_back(std::move(pg));
    PageOpen = true;
    const bool first = FirstPageOfTemplatePage;
    FirstPageOfTemplatePage = false;
    X0 = Page->Left + OffsetX;
    Y = Page->Top + OffsetY;
    // Room for both footers is reserved from the start by their declared heights: a page 297 high
    // with a margin of 10 and a page footer of 15 gives 272. OffsetY moves top and bottom alike,
    // so the usable height stays the same.
    Bottom = Page->PageSize().height() - Page->Bottom + OffsetY;
    if (Page->PageFooter)
        Bottom -= Page->PageFooter->Height;
    if (Page->ColumnFooter)
        Bottom -= Page->ColumnFooter->Height;
    // The old page's footers were printed by EndPage above, so its page totals can be cleared now,
    // before the new headers read them.
    ResetAggregates(AggScope::Page);
    if (R.OnProgress)
        R.OnProgress(TKReportProgress::Page, Out.Count());
    if (Page->PageHeader && (!first || Page->PageHeader->PrintOnFirstPage) && BandVisible(Page->PageHeader.get())) {
        Built b = Build(Page->PageHeader.get(), ContentWidth);
        Emit(b, X0, Y);
        Y += b.Height;
    }
    if (Page->ColumnHeader && BandVisible(Page->ColumnHeader.get())) {
        Built b = Build(Page->ColumnHeader.get(), ContentWidth);
        Emit(b, X0, Y);
        Y += b.Height;
    }
    ContentTop = Y;
    RepeatGroupHeaders();
    // Set again below the repeated group headers. Otherwise a page holding just those would count
    // as filled, and a band too tall for it would ask for another page without gaining room.
    ContentTop = Y;
}

void TKReportRunner::EndPage()
{
    if (!PageOpen)
        return;
    // The footers belong to the page's rows: a page ended by the next row (a
    // new group's page, a row that does not fit) shows the last row printed
    // on it, as its page sums count.
    int restore = 0;
    if (PageLastDataSet && PageLastRecNo > 0 && PageLastDataSet->Active() && PageLastDataSet->RecNo() != PageLastRecNo) {
        restore = PageLastDataSet->RecNo();
        PageLastDataSet->SetRecNo(PageLastRecNo);
    }
    // The column footer follows directly after the last content at Y, while the page footer sits
    // at a fixed place above the bottom margin.
    if (Page->ColumnFooter && BandVisible(Page->ColumnFooter.get()))
        PlaceFixed(Page->ColumnFooter.get(), Y);
    if (Page->PageFooter && BandVisible(Page->PageFooter.get())
        && (Page->PageFooter->PrintOnFirstPage || Out.Count() - FirstPageIndex > 1))
        PlaceFixed(Page->PageFooter.get(), Page->PageSize().height() - Page->Bottom + OffsetY - Page->PageFooter->Height);
    // The caller is in the middle of a row and goes on reading its record, so the position is put
    // back after the footers.
    if (restore > 0)
        PageLastDataSet->SetRecNo(restore);
    PageOpen = false;
}

void TKReportRunner::RepeatGroupHeaders()
{
    // The list runs from the outermost group to the innermost, so the headers repeat in the order
    // in which they were first printed.
    for (const TKReportGroup *g : OpenGroups) {
        if (!g->RepeatHeader || !g->Header || !BandVisible(g->Header.get()))
            continue;
        Built b = Build(g->Header.get(), ContentWidth);
        b.HasRow = false; // the sheet exports show each group header once
        Emit(b, X0, Y);
        Y += b.Height;
    }
}

// ---- Bands ---------------------------------------------------------------

bool TKReportRunner::BandVisible(const TKReportBand *band)
{
    if (!band)
        return false;
    if (!band->Visible)
        return true;
    const TKReportBand *saved = CurBand;
    // Makes an error in the condition name this band, and is put back because the caller may be
    // building another one.
    CurBand = band;
    const bool v = ReportValues::IsTrue(EvaluateReportExpression(*band->Visible, *this));
    CurBand = saved;
    return v;
}

TKReportRunner::Built TKReportRunner::Build(const TKReportBand *band, double width)
{
    // Positions are relative to the band's upper left corner until Emit moves them. No page is
    // touched here, so the result can be measured, split or moved to another page first.
    Built b;
    const TKReportBand *saved = CurBand;
    // Line refers to the data band being printed; other bands keep it.
    if (band->Kind == TKBandKind::Data)
        CurBand = band;
    // Page and column headers and footers reach the sheets once.
    b.Row.Kind = band->Kind == TKBandKind::PageHeader || band->Kind == TKBandKind::ColumnHeader ? TKExportRowKind::PageHeader
               : band->Kind == TKBandKind::PageFooter || band->Kind == TKBandKind::ColumnFooter ? TKExportRowKind::PageFooter
                                                                                               : TKExportRowKind::Other;
    for (const auto &o : band->Objects) {
        CurObject = &o;
        if (o.Visible && !ReportValues::IsTrue(EvaluateReportExpression(*o.Visible, *this)))
            continue;
        // One template object can add several prepared ones, as a cross-tab does, so the offset is
        // applied to everything added from this index on.
        const size_t first = b.Objects.size();
        BuildObject(o, b, width);
        if (o.OffsetX || o.OffsetY) {
            const double dx = Offset(o.OffsetX.get(), o.UnitFactor), dy = Offset(o.OffsetY.get(), o.UnitFactor);
            for (size_t i = first; i < b.Objects.size(); ++i)
                b.Objects[i].Rect.translate(dx, dy);
        }
    }
    CurObject = nullptr;
    b.Height = band->Height;
    // A stretching band grows to its lowest object but does not shrink below its declared height.
    if (band->Stretch)
        for (const auto &o : b.Objects)
            b.Height = qMax(b.Height, o.Rect.bottom());
    CurBand = saved;
    return b;
}

namespace ReportLayoutLocal {

// A lone expression's own value goes to the sheet typed (number or date); other texts as shown.
void AddTextCell(const TKReportObject &o, const QString &text, const QVariant &typed, bool single,
                 TKReportRunner::Built &b)
{
    TKExportCell cell;
    cell.X = o.Rect.x();
    cell.Width = o.Rect.width();
    cell.Format = o.Format;
    // A text that is just "[Price]" passes the number itself with its format to the sheet, so it
    // can be calculated with; "Price: [Price]" passes the finished string.
    const bool typedValue = single && typed.isValid()
        && (ReportValues::IsNumber(typed) || typed.metaType().id() == QMetaType::QDate || typed.metaType().id() == QMetaType::QDateTime);
    cell.Value = typedValue ? typed : QVariant(text);
    // An empty text leaves no cell, but a typed value does even if its mask shows nothing.
    if (!text.isEmpty() || typedValue) {
        b.Row.Cells.push_back(cell);
        b.HasRow = true;
    }
}

// Rich text's lines as plain text for the export: runs joined by spaces, lines by breaks.
QString PlainTextOf(const TKPreparedObject &po)
{
    QString plain;
    for (const auto &l : po.Lines) {
        QString line;
        for (const auto &r : l.Runs)
            line += (line.isEmpty() ? QString() : QStringLiteral(" ")) + r.Text;
        plain += (plain.isEmpty() ? QString() : QStringLiteral("\n")) + line;
    }
    return plain;
}

struct CrossTabEntry
{
    QVariant r, c, v;
};

// Rows and columns sorted by value; cells summed, with a total row and column after the last.
struct CrossTabSums
{
    std::vector<QVariant> Rows, Columns;
    // Keyed by row and column index, where the index after the last one holds the total. With 2
    // rows and 3 columns, row totals are at column 3, column totals at row 2 and the grand total
    // at (2, 3).
    std::map<std::pair<int, int>, QVariant> Cells;
};

CrossTabSums SumCrossTab(const std::vector<CrossTabEntry> &entries)
{
    CrossTabSums s;
    auto &rows = s.Rows;
    auto &cols = s.Columns;
    // Finds a value by Compare and appends it when new, so values that compare equal share one row
    // or column.
    auto indexOf = [](std::vector<QVariant> &list, const QVariant &v) {
        for (size_t i = 0; i < list.size(); ++i)
            if (ReportValues::Compare(list[i], v) == 0)
                return int(i);
        list.push_back(v);
        return int(list.size() - 1);
    };
    // The headings are collected and sorted first and the cells summed in a second pass, because
    // sorting changes the indexes found here.
    for (const auto &e : entries) {
        indexOf(rows, e.r);
        indexOf(cols, e.c);
    }
    auto less = [](const QVariant &a, const QVariant &c) { return ReportValues::Compare(a, c) < 0; };
    std::sort(rows.begin(), rows.end(), less);
    std::sort(cols.begin(), cols.end(), less);
    const int nr = int(rows.size()), nc = int(cols.size());
    for (const auto &e : entries) {
        const int ri = indexOf(rows, e.r), ci = indexOf(cols, e.c);
        // Every entry goes into four sums: its cell, its row's total, its column's total and the
        // grand total.
        for (auto key : {std::pair{ri, ci}, std::pair{ri, nc}, std::pair{nr, ci}, std::pair{nr, nc}})
            s.Cells[key] = ReportValues::Add(s.Cells[key], e.v);
    }
    return s;
}

// One framed cell of the cross-tab, laid out as a single line.
void AddCrossTabCell(const TKReportObject &o, TKReportRunner::Built &b, const QString &text, double x, double y,
                     double w, int align, bool bold)
{
    TKPreparedObject c;
    c.Rect = QRectF(o.Rect.x() + x, o.Rect.y() + y, w, o.RowHeight);
    // A cross-tab without a frame of its own gets all four sides on each cell.
    c.Frame = o.Frame ? o.Frame : (fsLeft | fsTop | fsRight | fsBottom);
    c.FrameWidth = o.FrameWidth;
    c.FrameColor = o.FrameColor;
    c.Fill = o.Fill;
    // LayoutLines takes its settings from a template object, so a temporary one carries the cell's
    // font, alignment and wrapping.
    TKReportObject style;
    style.Font = o.Font;
    style.Font.Bold = bold || o.Font.Bold;
    style.HAlign = align;
    style.WordWrap = false;
    LayoutLines(text, style, c, w - 2 * PadX, false);
    OffsetLines(c, PadX, PadY);
    b.Objects.push_back(std::move(c));
    b.Splittable.push_back(0);
}

// The header row of column values, then a row per row value; totals bold, last.
void PlaceCrossTab(const TKReportObject &o, const CrossTabSums &s, TKReportRunner::Built &b)
{
    const int nr = int(s.Rows.size()), nc = int(s.Columns.size());
    double y = 0;
    AddCrossTabCell(o, b, QString(), 0, y, o.RowHeaderWidth, 0, true);
    // Index nc, one past the last value, is the total column. With a row header 30 wide and cells
    // 20 wide, column 2 starts at 30 + 2 * 20 = 70.
    for (int ci = 0; ci <= nc; ++ci)
        AddCrossTabCell(o, b, ci < nc ? ReportValues::ToText(s.Columns[size_t(ci)]) : QStringLiteral("Total"),
                        o.RowHeaderWidth + ci * o.CellWidth, y, o.CellWidth, 1, true);
    for (int ri = 0; ri <= nr; ++ri) {
        y += o.RowHeight;
        AddCrossTabCell(o, b, ri < nr ? ReportValues::ToText(s.Rows[size_t(ri)]) : QStringLiteral("Total"), 0, y,
                        o.RowHeaderWidth, 0, ri == nr);
        for (int ci = 0; ci <= nc; ++ci) {
            // A combination of row and column that did not occur has no sum and prints as an empty
            // framed cell.
            auto it = s.Cells.find({ri, ci});
            AddCrossTabCell(o, b, it == s.Cells.end() ? QString() : ReportValues::FormatValue(o.CellFormat, it->second),
                            o.RowHeaderWidth + ci * o.CellWidth, y, o.CellWidth, 2, ri == nr || ci == nc);
        }
    }
}

} // namespace ReportLayoutLocal

bool TKReportRunner::BuildText(const TKReportObject &o, TKPreparedObject &po, Built &b)
{
    using namespace ReportLayoutLocal;
    QString text;
    QVariant typed;
    // True when the whole text is one expression; just then is the raw value handed on for the
    // sheet export.
    bool single = o.Parts.size() == 1 && o.Parts[0].Expr;
    for (const auto &p : o.Parts) {
        if (!p.Expr) {
            text += p.Literal;
            continue;
        }
        const QVariant v = EvaluateReportExpression(*p.Expr, *this);
        if (single)
            typed = v;
        text += ReportValues::FormatValue(o.Format, v);
    }
    const double h = LayoutLines(text, o, po, o.Rect.width() - 2 * PadX, o.Tags);
    double dy = PadY;
    // Stretching takes precedence over vertical alignment. In a box 10 high with text 4 high,
    // centring puts the text at 3 and bottom alignment at 10 - 4 - 0.3 = 5.7; text too tall for
    // the box starts at the upper padding.
    if (o.Stretch && h + 2 * PadY > o.Rect.height())
        po.Rect.setHeight(h + 2 * PadY);
    else if (o.VAlign != 0)
        dy = qMax(PadY, o.VAlign == 1 ? (o.Rect.height() - h) / 2 : o.Rect.height() - h - PadY);
    OffsetLines(po, PadX, dy);
    AddTextCell(o, text, typed, single, b);
    // A single line cannot be divided, so splitting needs at least two.
    return o.Split && po.Lines.size() > 1;
}

bool TKReportRunner::BuildRich(const TKReportObject &o, TKPreparedObject &po, Built &b)
{
    using namespace ReportLayoutLocal;
    QByteArray src;
    if (o.Expr) {
        const QVariant v = EvaluateReportExpression(*o.Expr, *this);
        // A byte array is used unchanged, since the source may be RTF in bytes; other values are
        // turned into UTF-8 text.
        src = v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8();
    } else {
        src = o.Text.trimmed().toUtf8();
    }
    const double h = LayoutRich(src, o, po, o.Rect.width() - 2 * PadX);
    OffsetLines(po, PadX, PadY);
    if (o.Stretch && h + 2 * PadY > o.Rect.height())
        po.Rect.setHeight(h + 2 * PadY);
    const QString plain = PlainTextOf(po);
    if (!plain.isEmpty()) {
        b.Row.Cells.push_back({o.Rect.x(), o.Rect.width(), plain, QString()});
        b.HasRow = true;
    }
    return o.Split && po.Lines.size() > 1;
}

void TKReportRunner::BuildPicture(const TKReportObject &o, TKPreparedObject &po)
{
    po.Kind = TKPreparedKind::Picture;
    // An expression comes first, then data embedded in the template, then the object's text read
    // as base64.
    QByteArray data = o.Data;
    if (o.Expr) {
        const QVariant v = EvaluateReportExpression(*o.Expr, *this);
        data = v.toByteArray();
    } else if (data.isEmpty() && !o.Text.isEmpty()) {
        data = QByteArray::fromBase64(o.Text.trimmed().toLatin1());
    }
    // Data that is no readable image gives a null picture, and the object is still placed with its
    // frame and fill.
    po.Picture = QImage::fromData(data);
    po.Scale = o.Scale == QLatin1String("stretch") ? 1 : (o.Scale == QLatin1String("none") ? 2 : 0);
}

// The cross-tab's values: the program's own for a plain one, else one per row of its dataset.
void TKReportRunner::BuildCrossTab(const TKReportObject &o, Built &b)
{
    using namespace ReportLayoutLocal;
    std::vector<CrossTabEntry> entries;
    // Without a dataset the values are those the program supplied, matched to this object by name
    // in any letter case.
    if (o.DataSet.isEmpty()) {
        for (const auto &v : R.CrossTabValues())
            if (v.CrossTab.compare(o.Name, Qt::CaseInsensitive) == 0)
                entries.push_back({v.Row, v.Column, NumberOf(v.Value)});
    } else {
        TDataSet *ds = DataSetOrFail(o.DataSet, o.Line);
        // The pass over the dataset moves its current record, which a surrounding data band may be
        // printing from, so the position is noted here and restored afterwards.
        const int saved = ds->RecNo();
        for (ds->First(); !ds->Eof(); ds->Next())
            entries.push_back({EvaluateReportExpression(*o.RowExpr, *this),
                               EvaluateReportExpression(*o.ColumnExpr, *this),
                               NumberOf(EvaluateReportExpression(*o.CellExpr, *this))});
        if (saved > 0)
            ds->SetRecNo(saved);
    }
    PlaceCrossTab(o, SumCrossTab(entries), b);
}

void TKReportRunner::BuildObject(const TKReportObject &o, Built &b, double bandWidth)
{
    TKPreparedObject po;
    po.Rect = o.Rect;
    po.Fill = o.Fill;
    po.Frame = o.Frame;
    po.FrameWidth = o.FrameWidth;
    po.FrameColor = o.FrameColor;
    bool splittable = false;
    switch (o.Kind) {
    case TKObjectKind::Text:
        splittable = BuildText(o, po, b);
        break;
    case TKObjectKind::Rich:
        splittable = BuildRich(o, po, b);
        break;
    case TKObjectKind::Picture:
        BuildPicture(o, po);
        break;
    case TKObjectKind::Check:
        po.Kind = TKPreparedKind::Check;
        po.Checked = o.Expr ? ReportValues::IsTrue(EvaluateReportExpression(*o.Expr, *this)) : ReportValues::IsTrue(o.Text);
        // The mark takes the font's colour, and the frame sides are turned off.
        po.FrameColor = o.Font.Color;
        po.Frame = 0;
        break;
    case TKObjectKind::Line:
        po.Kind = TKPreparedKind::Line;
        po.Frame = 0;
        break;
    case TKObjectKind::Rect:
        po.Kind = TKPreparedKind::Rect;
        break;
    case TKObjectKind::CrossTab:
        // A cross-tab adds its own cells to the band, so the object prepared above is dropped.
        BuildCrossTab(o, b);
        return;
    case TKObjectKind::PdfPage:
        return; // whole pages of their own, placed by PlacePdfPages
    }
    Q_UNUSED(bandWidth);
    // Objects and Splittable must grow together, because splitting reads them by the same index.
    b.Objects.push_back(std::move(po));
    b.Splittable.push_back(splittable ? 1 : 0);
}

void TKReportRunner::Emit(Built &b, double x, double y)
{
    // Objects are moved out, so a Built can be emitted once. Its Height is left untouched, and
    // callers advance Y by it afterwards.
    TKPreparedPage &pg = Current();
    for (auto &o : b.Objects) {
        o.Rect.translate(x, y);
        pg.Objects.push_back(std::move(o));
    }
    b.Objects.clear();
    b.Splittable.clear();
    if (b.HasRow) {
        for (auto &c : b.Row.Cells)
            c.X += x;
        pg.Rows.push_back(std::move(b.Row));
        // Cleared so that the same export row cannot be written a second time.
        b.HasRow = false;
    }
}

void TKReportRunner::PlaceFixed(const TKReportBand *band, double y)
{
    // Neither moves Y nor checks for room. Footers need this: they are printed while a page is
    // being closed, where a page break would start over, and NewPage has already reserved their
    // space.
    Built b = Build(band, ContentWidth);
    Emit(b, X0, y);
}

namespace ReportLayoutLocal {

// A splittable object cut at Cut: the lines that fit stay on this page, the rest start the
// next page's part at its top.
void SplitObjectLines(TKPreparedObject o, double cut, TKReportRunner::Built &top, TKReportRunner::Built &rest)
{
    const QRectF r = o.Rect;
    TKPreparedObject head = o;
    head.Lines.clear();
    size_t k = 0;
    while (k < o.Lines.size() && r.top() + o.Lines[k].Top + o.Lines[k].Height <= cut + Eps)
        ++k;
    // Not even the first line fits, so the whole object moves to the next page, where it may still
    // be split.
    if (k == 0) {
        o.Rect.moveTop(0);
        rest.Objects.push_back(std::move(o));
        rest.Splittable.push_back(1);
        return;
    }
    head.Lines.assign(o.Lines.begin(), o.Lines.begin() + long(k));
    head.Rect.setHeight(cut - r.top());
    TKPreparedObject tail = o;
    tail.Lines.assign(o.Lines.begin() + long(k), o.Lines.end());
    // Brings the first remaining line to the upper padding of the new part: in the example above
    // its top is 10.3, so the lines move up by 10 to start at 0.3.
    const double shift = tail.Lines.empty() ? 0 : tail.Lines.front().Top - PadY;
    for (auto &l : tail.Lines) {
        l.Top -= shift;
        l.Baseline -= shift;
    }
    const double used = cut - r.top();
    double tailH = r.height() - used;
    // The remaining part must hold its lines and their padding. If the object was 15.6 high and 12
    // of it stayed, 3.6 would be left, but one line needs 0.3 + 5 + 0.3 = 5.6.
    if (!tail.Lines.empty())
        tailH = qMax(tailH, tail.Lines.back().Top + tail.Lines.back().Height + PadY);
    tail.Rect = QRectF(r.x(), 0, r.width(), tailH);
    top.Objects.push_back(std::move(head));
    top.Splittable.push_back(1);
    // When all the lines fitted and just the empty lower part of the box crossed the cut, nothing
    // continues on the next page.
    if (!tail.Lines.empty()) {
        rest.Objects.push_back(std::move(tail));
        rest.Splittable.push_back(1);
    }
}

// Split: what fits above Cut stays, the rest continues on the next page.
void SplitBuilt(const TKReportRunner::Built &b, double cut, TKReportRunner::Built &top, TKReportRunner::Built &rest)
{
    // The export row stays with the upper part, and the rest gets none, so a band split over pages
    // reaches the sheet once.
    top.Row = b.Row;
    top.HasRow = b.HasRow;
    for (size_t i = 0; i < b.Objects.size(); ++i) {
        TKPreparedObject o = b.Objects[i];
        const QRectF r = o.Rect;
        if (r.bottom() <= cut + Eps) {
            top.Objects.push_back(std::move(o));
            top.Splittable.push_back(b.Splittable[i]);
        } else if (r.top() >= cut - Eps) {
            // An object below the cut keeps its distance from it: a top of 30 with a cut at 22
            // becomes 8 on the next page.
            o.Rect.translate(0, -cut);
            rest.Objects.push_back(std::move(o));
            rest.Splittable.push_back(b.Splittable[i]);
        } else if (b.Splittable[i]) {
            SplitObjectLines(std::move(o), cut, top, rest);
        } else {
            // An object that crosses the cut but cannot be split moves as a whole to the top of
            // the next page.
            o.Rect.moveTop(0);
            rest.Objects.push_back(std::move(o));
            rest.Splittable.push_back(0);
        }
    }
    // The rest keeps what remained of the band's height, 18 for a band of 40 cut at 22, and grows
    // if objects moved to the top need more.
    rest.Height = qMax(0.0, b.Height - cut);
    for (const auto &o : rest.Objects)
        rest.Height = qMax(rest.Height, o.Rect.bottom());
}

bool HasPdfPage(const TKReportBand *band)
{
    for (const auto &o : band->Objects)
        if (o.Kind == TKObjectKind::PdfPage)
            return true;
    return false;
}

} // namespace ReportLayoutLocal

void TKReportRunner::Place(const TKReportBand *band, double minFollowing)
{
    using namespace ReportLayoutLocal;
    if (!BandVisible(band))
        return;
    if (HasPdfPage(band)) {
        PlacePdfPages(band);
        return;
    }
    // The page is opened before the band is built, so that its expressions see the number of a
    // page that exists.
    if (!PageOpen)
        NewPage();
    if (band->NewPageBefore && PageHasContent())
        NewPage();
    Built b = Build(band, ContentWidth);
    // A turn ends with the band placed, moved to a fresh page, or reduced to its unprinted rest;
    // the counter bounds the loop if that rest does not shrink.
    for (int guard = 0; guard < 100000; ++guard) {
        const double avail = Bottom - Y;
        // minFollowing asks for room below the band: a group header of 10 followed by a row of 6
        // needs 16. On a page without content the header is placed regardless, since a further
        // page would offer no more space.
        if (b.Height <= avail + Eps && (minFollowing <= 0 || b.Height + minFollowing <= avail + Eps || !PageHasContent())) {
            Emit(b, X0, Y);
            Y += b.Height;
            break;
        }
        bool canSplit = false;
        for (char s : b.Splittable)
            canSplit = canSplit || s;
        const bool fits = b.Height <= (Bottom - ContentTop) + Eps;
        // Moves the band on instead of splitting it when it is to stay together or cannot be
        // split. A band that can be split but is taller than a page is not held back here, as no
        // page could take it whole.
        if (PageHasContent() && (band->KeepTogether || !canSplit || minFollowing > 0) && (fits || !canSplit)) {
            NewPage();
            continue;
        }
        if (!canSplit || avail <= Eps) {
            if (PageHasContent()) {
                NewPage();
                continue;
            }
            // Taller than a whole page and not splittable: it is clipped.
            Emit(b, X0, Y);
            // Y stops at the bottom of the page even though the band is taller, so what follows
            // starts on a new page.
            Y += qMin(b.Height, avail);
            break;
        }
        Built top, rest;
        SplitBuilt(b, avail, top, rest);
        // On a page without content the split is carried out even so, because moving on would meet
        // the same situation again.
        if (top.Objects.empty() && PageHasContent()) {
            // Nothing of it fits here: start it on the next page whole.
            NewPage();
            continue;
        }
        Emit(top, X0, Y);
        // Marks the page as full before NewPage closes it, which also puts the column footer at
        // the bottom of the content area.
        Y = Bottom;
        b = std::move(rest);
        NewPage();
    }
    // The child band goes through the same checks by itself, so it can land on the next page apart
    // from its parent.
    if (band->Child)
        Place(band->Child.get());
    if (band->NewPageAfter)
        NewPage();
}

void TKReportRunner::PlacePdfPages(const TKReportBand *band)
{
    for (const auto &o : band->Objects) {
        if (o.Kind != TKObjectKind::PdfPage)
            continue;
        CurObject = &o;
        QByteArray data;
        if (o.Expr)
            data = EvaluateReportExpression(*o.Expr, *this).toByteArray();
        CurObject = nullptr;
        // Missing data, like data that cannot be loaded as a PDF below, adds no pages and raises
        // no error.
        if (data.isEmpty())
            continue;
        QTemporaryFile file;
        if (!file.open())
            continue;
        file.write(data);
        // The document is loaded by file name, so the bytes must have reached the file before
        // that. The temporary file is removed when it goes out of scope.
        file.flush();
        QPdfDocument doc;
        if (doc.load(file.fileName()) != QPdfDocument::Error::None)
            continue;
        // One copy of the bytes is shared by all the pages made from this document.
        const auto source = std::make_shared<const QByteArray>(data);
        for (int i = 0; i < doc.pageCount(); ++i) {
            if (PageOpen) {
                // A page with content is finished with its footers. One that is still empty is
                // removed below and its count and number are taken back, so the PDF page gets that
                // number.
                if (PageHasContent())
                    EndPage();
                else {
                    // An empty page opened for nothing: this page takes its place.
                    --FSegmentCounts[size_t(Segment)];
                    --PageNo;
                    Out.Pages.pop_back();
                }
                // Stays false after the PDF page is added, so no footer is printed on it and the
                // next band opens a page of its own.
                PageOpen = false;
            }
            // A PDF page can be the first page of the run, before NewPage has started a segment.
            if (Segment < 0) {
                Segment = 0;
                FSegmentCounts.push_back(0);
            }
            const QSizeF pts = doc.pagePointSize(i);
            TKPreparedPage pg;
            // PDF sizes are in points of 1/72 inch: 595 by 842 points become about 209.9 by 297
            // mm.
            pg.Size = QSizeF(pts.width() * 25.4 / 72, pts.height() * 25.4 / 72);
            pg.Landscape = pts.width() > pts.height();
            pg.PageNo = ++PageNo;
            ++FSegmentCounts[size_t(Segment)];
            TKPreparedObject pic;
            pic.Kind = TKPreparedKind::Picture;
            pic.Rect = QRectF(QPointF(0, 0), pg.Size);
            pic.Scale = 1;
            // Rendered at 150 dots per inch, so a page of 595 by 842 points gives a picture of
            // 1240 by 1754 pixels.
            pic.Picture = doc.render(i, QSize(qRound(pts.width() * 150 / 72), qRound(pts.height() * 150 / 72)));
            pg.Objects.push_back(std::move(pic));
            pg.SourcePdf = source;
            pg.SourcePage = i;
            Out.Pages.push_back(std::move(pg));
            if (R.OnProgress)
                R.OnProgress(TKReportProgress::Page, Out.Count());
        }
    }
}

// ---- Data ----------------------------------------------------------------

std::vector<int> TKReportRunner::DetailRows(const TKReportBand *band, TDataSet *ds, const QVariantList &masterValues)
{
    auto &index = DetailIndex[band];
    // Built in one pass over the detail dataset when the band is first needed; later master rows
    // are then answered by a lookup instead of another scan. The pass moves the dataset's record,
    // and RunData selects its own rows afterwards.
    if (!index) {
        index = std::make_shared<QHash<QString, std::vector<int>>>();
        const int n = ds->RecordCount();
        QVector<TField *> fields;
        for (const QString &f : band->DetailFields) {
            TField *fld = ds->FindField(f.trimmed());
            if (!fld)
                Fail(QStringLiteral("unknown field \"%1\" of dataset \"%2\"").arg(f, band->DataSet), band->Line);
            fields.append(fld);
        }
        for (int r = 1; r <= n; ++r) {
            ds->SetRecNo(r);
            QString key;
            // The separator after each value keeps neighbouring fields apart: "AB" and "C" must
            // not give the same key as "A" and "BC". Master and detail values are compared as
            // text, so both keys have to be formed in the same way.
            for (TField *f : fields)
                key += ReportValues::ToText(f->Value()) + QChar(0x1f);
            (*index)[key].push_back(r);
        }
    }
    QString key;
    for (const QVariant &v : masterValues)
        key += ReportValues::ToText(v) + QChar(0x1f);
    // A master row without details gets an empty list, and the detail band prints nothing.
    return index->value(key);
}

void TKReportRunner::PrintGroupHeader(const TKReportGroup *g, const TKReportBand *dataBand, int level)
{
    if (g->ResetPageNumbers) {
        if (PageHasContent())
            NewPage(true);
        else if (PageOpen) {
            // A fresh page starts the new numbering itself.
            --FSegmentCounts[size_t(Segment)];
            ++Segment;
            FSegmentCounts.push_back(1);
            PageNo = 1;
            Current().PageNo = 1;
        } else {
            NewPage(true);
        }
    } else if (g->NewPageBefore && PageHasContent()) {
        NewPage();
    }
    // Clears this group's totals alone. RunData prints the headers of the inner groups right
    // after, and each of those clears its own.
    ResetAggregates(AggScope::Group, g);
    const TKReportBand *saved = CurBand;
    CurBand = dataBand;
    // The outline text falls back to the group's condition and is evaluated while the group's
    // first row is current.
    QVariant outline = EvaluateReportExpression(g->Outline ? *g->Outline : *g->Condition, *this);
    CurBand = saved;
    if (g->Header) {
        // Passing the row's height keeps the header from standing alone at the bottom of a page.
        Place(g->Header.get(), dataBand->Height);
    } else if (!PageOpen) {
        NewPage();
    }
    if (dataBand->OutlineFromGroup && PageOpen) {
        // Y is already below the header, so its height is taken off to point the entry at the
        // header's top, but not above the content area. The page is stored as an index counted
        // from 0.
        const double h = g->Header ? g->Header->Height : 0;
        Out.Outline.push_back({ReportValues::ToText(outline), level, Out.Count() - 1, qMax(ContentTop, Y - h)});
    }
    // Added after the header is placed. If placing it opens a new page, the header is not printed
    // there a second time as a repeated one.
    OpenGroups.push_back(g);
}

void TKReportRunner::PlaceCell(const TKReportBand *band, ColumnState &st)
{
    // A hidden cell uses up no position, since the cell counter is raised at the very end.
    if (!BandVisible(band))
        return;
    if (!PageOpen)
        NewPage();
    const int n = band->Columns;
    // Without a fixed width the columns share what the gaps leave: 190 wide with 3 columns and
    // gaps of 5 gives (190 - 10) / 3 = 60.
    const double w = band->ColumnWidth > 0 ? band->ColumnWidth : (ContentWidth - band->ColumnGap * (n - 1)) / n;
    const double h = band->Height;
    Built b = Build(band, w);
    if (band->ColumnsAcross) {
        // A stretched band's cell grows to its text; its row takes the tallest cell, so
        // the next row starts below it.
        const double cellHeight = b.Height;
        const int col = st.Cell % n;
        if (!st.Started) {
            // A start position can lie below the first row: with 3 columns and cell 4 first, one
            // row is skipped and printing begins in column 1.
            st.Top = Y + (st.Cell / n) * h;
            st.RowHeight = 0;
            st.Started = true;
        } else if (col == 0) {
            // The next row starts below the tallest cell of the last one, and at least the band's
            // height further down.
            st.Top += qMax(h, st.RowHeight);
            st.RowHeight = 0;
        }
        // A cell that does not fit goes to the top of a new page but keeps its column.
        if (st.Top + cellHeight > Bottom + ReportLayoutLocal::Eps) {
            NewPage();
            st.Top = Y;
            st.RowHeight = 0;
        }
        Emit(b, X0 + col * (w + band->ColumnGap), st.Top);
        st.RowHeight = qMax(st.RowHeight, cellHeight);
        // Keeps Y below the row in progress, so whatever follows the cells starts under the
        // tallest of them.
        Y = st.Top + st.RowHeight;
    } else {
        if (!st.Started) {
            st.Top = Y;
            st.Started = true;
        }
        // Filling goes down each column first. 200 mm of room with cells 30 high give 6 cells per
        // column; one cell is the minimum.
        const int perColumn = qMax(1, int((Bottom - st.Top + ReportLayoutLocal::Eps) / h));
        int pos = st.Cell % (perColumn * n);
        // Position 0 comes round again when all the columns are full. MaxRow is still 0 for the
        // very first cell, which therefore causes no break. With 6 per column and 2 columns, cell
        // 7 lands in column 1, row 1, and cell 12 starts a page.
        if (pos == 0 && st.MaxRow > 0) {
            NewPage();
            st.Top = Y;
            st.MaxRow = 0;
        }
        const int col = pos / perColumn, row = pos % perColumn;
        Emit(b, X0 + col * (w + band->ColumnGap), st.Top + row * h);
        st.MaxRow = qMax(st.MaxRow, row + 1);
        // Y follows the longest column, so a band after a partly filled page starts below all the
        // cells.
        Y = st.Top + st.MaxRow * h;
    }
    ++st.Cell;
}

// The record numbers the band prints: its row count without a dataset, a detail's rows of the
// master's row, or every row.
std::vector<int> TKReportRunner::DataRowNumbers(const TKReportBand *band, TDataSet *ds, const QVariantList &masterValues)
{
    // The numbers are collected before printing starts, so details or cross-tabs that move the
    // current record cannot disturb the walk over the rows.
    std::vector<int> rows;
    if (!ds) {
        for (int i = 1; i <= band->RowCount; ++i)
            rows.push_back(i);
    } else if (band->Parent && !band->DetailFields.isEmpty()) {
        rows = DetailRows(band, ds, masterValues);
    } else {
        const int n = ds->RecordCount();
        rows.reserve(size_t(n));
        for (int i = 1; i <= n; ++i)
            rows.push_back(i);
    }
    return rows;
}

// Footers of the open groups from the innermost down to level From, each closing its group.
void TKReportRunner::CloseGroups(const TKReportBand *band, int from)
{
    // With three groups and level 1 changed, group 2 closes first, then group 1, and group 0 stays
    // open.
    for (int gi = int(band->Groups.size()) - 1; gi >= from; --gi) {
        if (band->Groups[size_t(gi)]->Footer)
            Place(band->Groups[size_t(gi)]->Footer.get());
        // Taken off the list after its footer is placed, so a footer that moves to a new page
        // still gets the group's repeated header above it.
        OpenGroups.pop_back();
    }
}

// Each detail band runs over the rows matching the present row's master fields.
void TKReportRunner::RunDetails(const TKReportBand *band, TDataSet *ds)
{
    for (const auto &d : band->Details) {
        QVariantList mv;
        // The values are joined to a key in this order, so MasterFields must list the fields in
        // the same order as the band's DetailFields.
        for (const QString &f : d->MasterFields) {
            TField *fld = ds ? ds->FindField(f.trimmed()) : nullptr;
            if (!fld)
                Fail(QStringLiteral("unknown master field \"%1\"").arg(f), d->Line);
            mv.append(fld->Value());
        }
        RunData(d.get(), mv);
        CurBand = band;
    }
}

void TKReportRunner::RunData(const TKReportBand *band, const QVariantList &masterValues)
{
    const TKReportBand *savedBand = CurBand;
    CurBand = band;
    // Reset on each pass, so the Line of a detail band starts at 1 again for every master row.
    Lines[band] = 0;
    ResetAggregates(AggScope::Run, nullptr, band);
    TDataSet *ds = band->DataSet.isEmpty() ? nullptr : DataSetOrFail(band->DataSet, band->Line);
    const std::vector<int> rows = DataRowNumbers(band, ds, masterValues);
    const size_t ng = band->Groups.size();
    std::vector<QVariant> groupValues(ng), current(ng);
    bool first = true;
    int prev = -1;
    ColumnState cs;
    if (band->Columns > 1 && band->StartPosition) {
        const QVariant v = EvaluateReportExpression(*band->StartPosition, *this);
        // Start positions count from 1 and cells from 0: position 5 becomes cell 4, and 0 or less
        // becomes cell 0.
        cs.Cell = qMax(0, int(ReportValues::Add(qint64(0), v).toLongLong()) - 1);
    }
    for (int rec : rows) {
        CheckCancel();
        if (ds)
            ds->SetRecNo(rec);
        CurBand = band;
        // A filtered row is skipped before the group check, the line count and the aggregates, so
        // it can neither open a group nor add to a total.
        if (band->Filter && !ReportValues::IsTrue(EvaluateReportExpression(*band->Filter, *this)))
            continue;
        // Holds the outermost group level whose value differs, or -1 for none; the first row
        // counts as a change at level 0. The loop runs through all the levels even after a change
        // is found, since current must be complete.
        int changed = first ? 0 : -1;
        for (size_t gi = 0; gi < ng; ++gi) {
            current[gi] = EvaluateReportExpression(*band->Groups[gi]->Condition, *this);
            if (changed < 0 && ReportValues::Compare(current[gi], groupValues[gi]) != 0)
                changed = int(gi);
        }
        if (!first && changed >= 0) {
            // Footers see the group's last row.
            if (ds)
                ds->SetRecNo(prev);
            // Footers of the old groups come before the headers of the new ones, because a header
            // resets the totals its group's footer shows.
            CloseGroups(band, changed);
            if (ds)
                ds->SetRecNo(rec);
        }
        if (changed >= 0)
            for (size_t gi = size_t(changed); gi < ng; ++gi) {
                groupValues[gi] = current[gi];
                PrintGroupHeader(band->Groups[gi].get(), band, int(gi));
            }
        // Raised before the band is placed, so that Line reads 1 in the first row.
        ++Lines[band];
        ++DataRows;
        CurBand = band;
        if (band->Columns > 1)
            PlaceCell(band, cs);
        else
            Place(band);
        if (ds) {
            // Noted after the row is placed. A page break caused by placing it still finds the
            // previous row here, and the old page's footers show that one.
            PageLastDataSet = ds;
            PageLastRecNo = rec;
        }
        CurBand = band;
        // Follows the placing of the row: if the row moved to a new page, it must count there and
        // not in the page totals just printed.
        Accumulate(band);
        RunDetails(band, ds);
        prev = rec;
        first = false;
    }
    // If no row was printed, no group was opened and there is nothing to close.
    if (!first)
        CloseGroups(band, 0);
    CurBand = savedBand;
}
