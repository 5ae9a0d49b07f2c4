// Style renders paint the parts of a grid that are not data cells: column
// headers with group captions and sort arrows, footers, input-row cells, the
// row indicator strip and the splitters; they also carry the colour scheme a
// grid uses for its cells. One render may serve many grids.
#pragma once

#include "Grid/OrbelColumns.h"

#include <QObject>

class QPainter;
class QWidget;

enum TKRenderMedia { kdmPaper, kdmScreen };
enum TKStyleRenderAttribute { ksdaHoverEnabled, ksdaInvertFocus, ksdaCustomArrow };
using TKStyleRenderAttributes = TKEnumSet<TKStyleRenderAttribute>;

using TKColumnHeaderColoringEvent = std::function<void(QObject *Sender, TKCustomColumn *AColumn, bool Focused,
                                                       bool IsGroupHeader, TColor &AColor, TColor &ABorderColor)>;
using TKColumnHeaderFormattingEvent = std::function<void(QObject *Sender, TKCustomColumn *AColumn, QPainter &ACanvas,
                                                         bool Focused, bool IsGroupHeader, QString &ACaption)>;
using TKDrawColumnHeaderEvent =
    std::function<void(QObject *Sender, TKCustomColumn *AColumn, QPainter &ACanvas, QRect &ARect,
                       const QString &ACaption, bool IsGroupHeader, bool &Handled)>;
using TKDrawColumnFooterEvent = std::function<void(QObject *Sender, TKCustomColumn *AColumn, QPainter &ACanvas,
                                                   QRect &ARect, bool DrawGrid, bool &Handled)>;
using TKDrawFooterSplitterEvent =
    std::function<void(QObject *Sender, QWidget *AGrid, QPainter &ACanvas, const QRect &ARect, bool &Handled)>;

// Base of the style renders. GetStyleAttributes returns an empty set here, and PaintHeaderBox,
// CustomPaint and Changed have empty bodies, so a derived style supplies its header boxes by
// overriding PaintHeaderBox. The render keeps per-pass state in public fields, so two grids
// sharing one render must not interleave their painting.
class TKStyleRender : public QObject
{
    Q_OBJECT
public:
    explicit TKStyleRender(QObject *AOwner = nullptr);
    ~TKStyleRender() override;

    // Copies DefaultDrawing, DisplayMedia and the colour scheme of another render.
    virtual void Assign(const TKStyleRender &Source);

    // A plain field like DisplayMedia below: assigning it does not call Changed(), unlike the
    // colour setters.
    bool DefaultDrawing = true;
    TKRenderMedia DisplayMedia = kdmScreen;

// Each use yields a getter, a setter and a private field named with an F prefix. The setter stores
// the value before it calls Changed(), so an override of Changed() already reads the new colour.
// An equal value returns early: setting FooterColor to clDefault on a fresh render notifies
// nobody. The expansion ends in a private section, so whatever follows a use needs its own access
// specifier.
#define KRENDER_COLOR(Name, Default)                                                                             \
public:                                                                                                          \
    TColor Name() const { return F##Name; }                                                                      \
    void Set##Name(TColor Value)                                                                                 \
    {                                                                                                            \
        if (F##Name == Value)                                                                                    \
            return;                                                                                              \
        F##Name = Value;                                                                                         \
        Changed();                                                                                               \
    }                                                                                                            \
                                                                                                                 \
private:                                                                                                         \
    TColor F##Name = Default;

    // Most entries start as clDefault. The two InactiveSelection colours, IndicatorColor and
    // InputColor start with a concrete system colour instead, so code that tests for clDefault
    // will not match those four on a fresh render.
    KRENDER_COLOR(FocusedCellColor, clDefault)
    KRENDER_COLOR(FocusedCellTextColor, clDefault)
    KRENDER_COLOR(FooterColor, clDefault)
    KRENDER_COLOR(FooterSplitterColor, clDefault)
    KRENDER_COLOR(GridColor, clDefault)
    KRENDER_COLOR(GridLineColor, clDefault)
    KRENDER_COLOR(HeaderColor, clDefault)
    KRENDER_COLOR(HighlightColor, clDefault)
    KRENDER_COLOR(HighlightTextColor, clDefault)
    KRENDER_COLOR(InactiveHighlightColor, clDefault)
    KRENDER_COLOR(InactiveHighlightTextColor, clDefault)
    KRENDER_COLOR(InactiveSelectionColor, clInactiveCaption)
    KRENDER_COLOR(InactiveSelectionTextColor, clInactiveCaptionText)
    KRENDER_COLOR(IndicatorColor, clBtnFace)
    KRENDER_COLOR(InputColor, clWindow)
    KRENDER_COLOR(InputSplitterColor, clDefault)
    KRENDER_COLOR(SelectionColor, clDefault)
    KRENDER_COLOR(SelectionTextColor, clDefault)
#undef KRENDER_COLOR

public:
    // Set by the grid before each band pass.
    bool BiDiMode = false; // right-to-left
    // Null until it is assigned, so drawing through it needs a band pass to be set up first. On a
    // shared render it holds the painter of whichever grid set it last; do not keep it beyond that
    // pass.
    QPainter *Canvas = nullptr;
    bool EnableThemes = false;
    // Not virtual: it forwards to GetStyleAttributes, so a style changes its answer by overriding
    // that method.
    TKStyleRenderAttributes StyleAttributes() const { return GetStyleAttributes(); }

    // The handlers from here on are empty until assigned, and calling an empty std::function
    // throws, so test one before calling it. AColor and ABorderColor are references: the handler
    // receives the proposed colours and changes them in place.
    TKColumnHeaderColoringEvent OnColumnHeaderColoring;
    // ACaption is a reference, so a handler can replace the text for this drawing through the
    // argument alone, without touching the column.
    TKColumnHeaderFormattingEvent OnColumnHeaderFormatting;
    // Here the caption is read-only but ARect can be changed. Handled is a reference too, so the
    // caller has to initialise it before the call, as a handler may leave it untouched.
    TKDrawColumnHeaderEvent OnDrawColumnHeader;
    TKDrawColumnFooterEvent OnDrawColumnFooter;
    // Receives the grid instead of a column and a constant rectangle, so a handler can report back
    // only through Handled.
    TKDrawFooterSplitterEvent OnDrawFooterSplitter;

    virtual int GetDrawValue(TKCustomColumn *Column) const;
    // The empty set means that no optional attribute is on. TKDefaultStyleRender overrides this;
    // the flat styles keep the empty set.
    virtual TKStyleRenderAttributes GetStyleAttributes() const { return {}; }
    virtual void CustomPaint() {}
    virtual void DrawSortArrow(int X, int Y, bool Ascending);
    virtual void DrawFrame(TKCustomColumn *Column, const QRect &R, TColor Color);
    virtual void DrawFooterBackground(TKCustomColumn *Column, const QRect &R);
    // The virtual part of the footer splitter: TKFlatStyleExRender gives the splitter another look
    // by overriding this method, since DrawFooterSplitter itself cannot be overridden.
    virtual void FillFooterSplitter(QWidget *AGrid, const QRect &R);
    virtual void DrawInputSplitter(QWidget *AGrid, const QRect &R);
    virtual void DrawIndicatorBox(QWidget *AGrid, const QRect &R);
    // Draws a footer cell, while the virtual DrawFooterBackground above is separate, so a style
    // can replace the background alone, as TKFlatStyleExRender does.
    virtual void DrawFooter(TKCustomColumn *Column, const QRect &R, bool Grid);
    virtual void DrawHeader(TKCustomColumn *Column, const QRect &R);
    virtual void DrawIndicator(QWidget *AGrid, const QRect &R, int Index, bool Selected, bool Highlighted);
    virtual void DrawInput(TKCustomColumn *Column, const QRect &R, bool ShowGrid, bool Selected, bool Focused);
    virtual void DrawInactiveHeader(QWidget *AGrid, const QRect &R);

    void DrawFooterSplitter(QWidget *AGrid, const QRect &R);
    // Takes its painter as an argument instead of relying on the Canvas field.
    void DrawCaption(QPainter &ACanvas, const QRect &TextRect, const QString &Caption, bool MultiLine);

    // The colour chain of a header box: the part, the render, then the grid.
    TColor GetHeaderColor(TKCustomColumn *Column) const;
    // Where a header's image goes (without an image, where its text starts).
    QPoint HeaderImagePosition(TKCustomColumn *Column, const QRect &R) const;

protected:
    // Called by the colour setters after a real change. The body is empty here, so a class that
    // must react to a new colour has to override it.
    virtual void Changed() {}
    // GR is passed by value, so it can be narrowed while the caption is laid out without
    // disturbing the caller's rectangle.
    void DrawHeaderCaption(TKCustomColumn *Column, QRect GR, bool Focused, const QString &Caption);
    void InvertRect(const QRect &R);
    // Header boxes, group caption first, then the column's own caption.
    void DrawHeaderBoxes(TKCustomColumn *Column, QRect R, bool Flat);
    // Hook for one header box, empty in this class. Both colours have the same type, so swapping
    // border and fill still compiles: the border comes first.
    virtual void PaintHeaderBox(TKCustomColumn *Column, const QRect &R, TColor BorderColor, TColor FillColor) {}
    TColor IndicatorFill(QWidget *AGrid) const;
    static TKCustomGridControl *GridOf(QWidget *AGrid);
    static TKCustomGridControl *GridOf(TKCustomColumn *Column);
    float ScaleOf(TKCustomColumn *Column) const;
};

// Replaces the frame, header and indicator painting of the base. Footers, input cells and both
// splitters are inherited unchanged, so a change to those in TKStyleRender shows here as well.
class TKDefaultStyleRender : public TKStyleRender
{
    Q_OBJECT
public:
    using TKStyleRender::TKStyleRender;

    TKStyleRenderAttributes GetStyleAttributes() const override;
    void DrawFrame(TKCustomColumn *Column, const QRect &R, TColor Color) override;
    void DrawIndicatorBox(QWidget *AGrid, const QRect &R) override;
    void DrawHeader(TKCustomColumn *Column, const QRect &R) override;
    void DrawIndicator(QWidget *AGrid, const QRect &R, int Index, bool Selected, bool Highlighted) override;
    void DrawInactiveHeader(QWidget *AGrid, const QRect &R) override;
    // New in this class along with DrawThemedHeaderBox. Neither is known to TKStyleRender, so code
    // that holds a base pointer can reach them only through the overrides.
    virtual void DrawHeaderBox(TKCustomColumn *Column, const QRect &R);
    virtual void DrawThemedHeaderBox(TKCustomColumn *Column, const QRect &R);

protected:
    void PaintHeaderBox(TKCustomColumn *Column, const QRect &R, TColor BorderColor, TColor FillColor) override;
};

// Adds one border colour to the scheme and a single virtual box method, DrawFlatBox. A style
// derived from this one can restyle its boxes there and keep the header and indicator logic.
class TKFlatStyleRender : public TKStyleRender
{
    Q_OBJECT
public:
    using TKStyleRender::TKStyleRender;

    TColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(TColor Value);

    void DrawIndicatorBox(QWidget *AGrid, const QRect &R) override;
    void DrawHeader(TKCustomColumn *Column, const QRect &R) override;
    void DrawIndicator(QWidget *AGrid, const QRect &R, int Index, bool Selected, bool Highlighted) override;
    // The parameter is called ABorderColor because a plain BorderColor would hide the getter of
    // that name inside the method.
    virtual void DrawFlatBox(TKCustomColumn *Column, const QRect &R, TColor ABorderColor, TColor FillColor);

protected:
    void PaintHeaderBox(TKCustomColumn *Column, const QRect &R, TColor ABorderColor, TColor FillColor) override;

private:
    // Private even to derived styles, which have to go through BorderColor() and SetBorderColor().
    TColor FBorderColor = clGrayText;
};

// Differs from the flat style only in its footer background and footer splitter; headers and
// indicators are inherited.
class TKFlatStyleExRender : public TKFlatStyleRender
{
    Q_OBJECT
public:
    using TKFlatStyleRender::TKFlatStyleRender;

    void DrawFooterBackground(TKCustomColumn *Column, const QRect &R) override;
    void FillFooterSplitter(QWidget *AGrid, const QRect &R) override;
};

// Overrides nothing but DrawFlatBox, so its footers are those of TKFlatStyleExRender and its
// header logic that of TKFlatStyleRender.
class TKGlassyStyleRender : public TKFlatStyleExRender
{
    Q_OBJECT
public:
    using TKFlatStyleExRender::TKFlatStyleExRender;

    // This and the five fields below are plain members: changing one calls no setter and so no
    // Changed().
    TColor ForeColor = clWhite;
    TColor BackColor = clWhite;
    int GlowHeight = 12;
    bool Shine = false;
    TColor ShineColor = clWhite;
    int Brighten = 127;

    void DrawFlatBox(TKCustomColumn *Column, const QRect &R, TColor ABorderColor, TColor FillColor) override;
};

// ---- Cell renders of the column kinds --------------------------------------------------------

// Whether white marks read better than black ones over Color.
bool IsDarkColor(TColor Color);

// Common base of the numeric, date and combo box renders, which can reach the protected DrawText
// for their text and add their own marks around it.
class TKTextColumnRender : public TKColumnRender
{
public:
    using TKColumnRender::TKColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;

protected:
    // The column's display text in the render's text rectangle.
    void DrawText(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText);
};

// Overrides Paint only; the text rectangle is the inherited one, unlike in the date and combo box
// renders.
class TKNumericColumnRender : public TKTextColumnRender
{
public:
    using TKTextColumnRender::TKTextColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

// Declares its own constructor instead of inheriting one, so a further constructor added to the
// base does not become available here by itself.
class TKDateColumnRender : public TKTextColumnRender
{
public:
    explicit TKDateColumnRender(TKCustomColumn *AColumn);
    // The calendar glyph drawn at the right end of editable cells.
    QImage Glyph;
    // DrawText places text in the render's text rectangle, so this override decides where a date
    // may appear. Keep it in step with Paint, which shares the cell between the text and the
    // glyph.
    QRect GetTextRect(const QRect &ARect) override;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

class TKComboBoxColumnRender : public TKTextColumnRender
{
public:
    using TKTextColumnRender::TKTextColumnRender;
    // Changes the text rectangle for this column kind; Paint and this method have to agree on how
    // the cell is divided.
    QRect GetTextRect(const QRect &ARect) override;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};

// Derives directly from TKColumnRender, so the DrawText helper of the text renders is not
// available here.
class TKCheckBoxColumnRender : public TKColumnRender
{
public:
    using TKColumnRender::TKColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
    // The 7 x 7 check mark.
    static const QImage &CheckMark();
};

class TKImageColumnRender : public TKColumnRender
{
public:
    using TKColumnRender::TKColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
    // The image list and the index into it are passed in with each call, so the render itself
    // stores no images.
    void DrawImage(QPainter &Canvas, const QRect &R, bool ScaleImages, bool Enabled, int Index,
                   const QList<QImage> &Images);
};

class TKGraphicColumnRender : public TKColumnRender
{
public:
    using TKColumnRender::TKColumnRender;
    // The cell grids have no picture column: nothing to paint here; the
    // data-aware picture renders call DrawGraphic.
    void Paint(QPainter &, int, const QRect &, const QString &, QObject *) override {}
    // Independent of Paint, which is empty: the caller supplies the picture, margin and border
    // with each call.
    void DrawGraphic(QPainter &Canvas, const QRect &R, const QImage &Graphic, int Margin, int BorderWidth,
                     bool Stretch);
    // The picture as large as fits into R with its proportions kept, centred.
    static QRect ProportionalRect(const QRect &R, const QSize &Graphic);
};

// The tag counters are members and not locals of a call, so counts left by one tag are what the
// next one sees. Painting with the same object must therefore not be nested.
class TKHTMLColumnRender : public TKColumnRender
{
public:
    using TKColumnRender::TKColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
    // Draws the render's own small tag language: a, b, br, font, i, u, s.
    void DrawHTMLText(QPainter &ACanvas, int ARow, const QString &AText, const QRect &ARect);

    // AColor is a text reference, so a handler can replace the colour named in the markup before
    // it is used. Empty until assigned.
    std::function<void(QObject *Sender, QPainter &ACanvas, int ARow, const QRect &ARect, QString &AColor)>
        OnHTMLFontColor;

private:
    // X, Y and LineHeight are references, so a tag can move the pen for the text that follows it.
    // Value is a copy and may be altered freely.
    void ApplyHTMLTag(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &Tag, const QString &Attribute,
                      QString Value, bool Closing, bool FirstApplication, int &X, int &Y, int &LineHeight);
    // Applies one attribute by changing F in place, so several attributes of the same tag add up
    // in one font.
    void ApplyFontAttribute(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &A, QString Value,
                            QFont &F);

    // Nesting per tag kind (a, b, br, font, i, u, s).
    int FCounters[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};

class TKTreeColumnRender : public TKColumnRender
{
public:
    using TKColumnRender::TKColumnRender;
    void Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *AData) override;
};
