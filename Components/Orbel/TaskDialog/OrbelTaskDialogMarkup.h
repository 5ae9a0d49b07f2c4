// The task dialog's markup renderer: draws, measures or hit-tests a small
// HTML-like markup inside a rectangle - word-wrapped runs with font changes,
// colours, links, images, lists, paragraphs with plain or graded backgrounds,
// sub- and superscript, shadows and error underlines. Tags are recognised by
// their leading letters. It is separate from the one-line mini-markup of
// OrbelGraphics, which has no links, lists or line wrapping.
#pragma once

#include "Graphics/OrbelTypes.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QPainter;

struct TKRichMarkupParams
{
    // The font and font colour the text starts with; closing tags return to them.
    QFont Font;
    TColor FontColor = clWindowText;
    int LineSpacing = 0;
    TColor LinkColor = clBlue;
    TColor HoverFontColor = clNone;
    TColor HoverBackColor = clNone;
    TColor ShadowColor = clGray;
    int ShadowOffset = 1;
    // Size factor of images when printing.
    double ScaleFactor = 1.0;
    // Break lines at spaces; off ends over-long runs with an ellipsis.
    bool WordWrap = true;
    // Only the hovered link is underlined and coloured.
    bool HoverOnly = false;
    // When clear, blinking text takes the background colour.
    bool BlinkPhase = true;
    // Colour changes of tags are not applied.
    bool NoColors = false;
    bool Printing = false;
    // Only the measuring pass runs.
    bool MeasureOnly = false;
    // The second pass runs without drawing (hit-testing).
    bool NoPainting = false;
    int HoverLink = -1;
    int FocusLink = -1;
    QPoint Point;
    // Source of "IDX:" images; none when null.
    const QList<QImage> *Images = nullptr;
};

struct TKRichMarkupResult
{
    int Width = 0;
    int Height = 0;
    int LinkCount = 0;
    // Target of the link under the point.
    QString Anchor;
    QRect LinkRect;
    int LinkIndex = -1;
    QString FocusAnchor;
    // The text without tags, a carriage return for each line-break tag.
    QString PlainText;
    // True when the point lies on a link.
    bool Hit = false;
};

// Draws (Canvas may be null when MeasureOnly or NoPainting is set) the
// markup Text inside Rect. Leaves the canvas font, pen and brush as they were.
bool DrawRichMarkup(QPainter *Canvas, const QString &Text, const QRect &Rect, const TKRichMarkupParams &Params,
                    TKRichMarkupResult &Result);

// Colour constant names of the renderer ("clRed", "clBtnFace", matched
// without regard to case); an unknown name gives black.
TColor ColorConstantByName(const QString &Name);
// "#RRGGBB" to a colour; anything unreadable gives black.
TColor HexRGBToColor(const QString &Text);
// A graded fill in 64 bands from StartColor to EndColor, left to right when
// Horizontal, else top to bottom.
void FillGradientSteps(QPainter &Canvas, const QRect &Rect, TColor StartColor, TColor EndColor, bool Horizontal);
