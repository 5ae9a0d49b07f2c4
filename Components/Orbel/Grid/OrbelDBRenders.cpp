/*
 * Paints the cells of the data-aware columns. A paint method that draws first casts FColumn to its
 * own column class and leaves the cell alone when the cast fails, then passes the column's
 * settings to an inherited drawing routine or a KCellPaint helper. Button cells keep a square at
 * the right end free of text for their picture, and colour cells reuse that drawing and its result
 * to size their swatch. Pictures are not cached here: the graphic render decodes the blob again at
 * each paint.
 */
#include "Grid/OrbelDBRenders.h"

#include "DB.h"
#include "DisplayScale.h"
#include "Exceptions.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelCellPaint.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelDBColumns.h"
#include "Images/OrbelPicture.h"

#include <QPainter>

namespace {
using KCellPaint::ImageListSize;
using KCellPaint::S;
} // namespace

// ---- Pictures from blobs -----------------------------------------------------------------------

QImage LoadBlobGraphic(TField *Field)
{
    if (!Field)
        return QImage();
    // The kind is told from the very bytes that are loaded, so no stored type is needed. A failed
    // load gives a null image, which the graphic render skips.
    const QByteArray Bytes = Field->AsBytes();
    TKPicture Picture;
    if (!Picture.LoadFromBytes(Bytes, GraphicKindOfBytes(Bytes)))
        return QImage();
    return Picture.Image();
}

// ---- Text and number cells -------------------------------------------------------------------

void TKDBTextColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    if (dynamic_cast<TKDBTextColumn *>(FColumn))
        DrawText(ACanvas, ARow, ARect, AText);
}

void TKDBNumberColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    if (dynamic_cast<TKDBCustomNumberColumn *>(FColumn))
        DrawText(ACanvas, ARow, ARect, AText);
}

// ---- Check-box cells -------------------------------------------------------------------------

void TKDBCheckBoxColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText,
                                     QObject *)
{
    auto *C = dynamic_cast<TKDBCheckBoxColumn *>(FColumn);
    // Visibility is asked for each row, so single rows of the column can go without a box.
    if (C && C->CheckVisibility(ARow))
        KCellPaint::PaintCheckBox(this, ACanvas, ARect, AText, *C);
}

// ---- Image and picture cells -----------------------------------------------------------------

void TKDBImageColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    auto *C = dynamic_cast<TKDBImageColumn *>(FColumn);
    if (!C)
        return;
    bool Ok = false;
    // Text that is no whole number, empty text included, becomes -1 and fails the range test
    // below. With three images " 2 " draws the last one, while "3" and "x" draw nothing.
    int Index = AText.trimmed().toInt(&Ok);
    if (!Ok)
        Index = -1;
    if (C->Images().isEmpty() || Index < 0 || Index >= C->Images().size())
        return;
    bool Enabled = true;
    C->DoDrawImage(C->Index(), ARow, ACanvas, ARect, C->Images(), Index, Enabled);
    DrawImage(ACanvas, ARect, C->ScaleImages, Enabled, Index, C->Images());
}

void TKDBGraphicColumnRender::Paint(QPainter &ACanvas, int, const QRect &ARect, const QString &, QObject *AData)
{
    auto *C = dynamic_cast<TKDBGraphicColumn *>(FColumn);
    auto *Data = dynamic_cast<TKDBFieldData *>(AData);
    // Being a blob is not enough: a blob field of another type than ftGraphic is never read or
    // decoded here.
    if (!C || !Data || !Data->Field || !Data->Field->IsBlob() || Data->Field->DataType() != ftGraphic)
        return;
    const QImage Graphic = LoadBlobGraphic(Data->Field);
    if (!Graphic.isNull())
        DrawGraphic(ACanvas, ARect, Graphic, C->Margin(), C->BorderWidth(), C->Stretch());
}

// ---- Combo-box cells -------------------------------------------------------------------------

QRect TKDBComboBoxColumnRender::GetTextRect(const QRect &ARect)
{
    const QRect R = TKDBTextColumnRender::GetTextRect(ARect);
    auto *C = dynamic_cast<TKDBComboBoxColumn *>(FColumn);
    return C ? KCellPaint::DropDownTextRect(this, R, ARect, *C) : R;
}

void TKDBComboBoxColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText,
                                     QObject *AData)
{
    auto *C = dynamic_cast<TKDBComboBoxColumn *>(FColumn);
    if (!C)
        return;
    // Only the text depends on the display mode; the drop-down parts are painted in every mode.
    if (C->DisplayMode() != kdmImageOnly)
        TKDBTextColumnRender::Paint(ACanvas, ARow, ARect, AText, AData);
    KCellPaint::PaintDropDownParts(this, ACanvas, ARect, *C, C->ImageIndex);
}

// ---- Button and colour cells -----------------------------------------------------------------

QRect TKDBButtonColumnRender::GetTextRect(const QRect &ARect)
{
    // The text gives up a square as wide as the cell is high, the one DrawButton paints in: a cell
    // of 100 by 20 leaves 80 for text. The space is kept even when there is no picture.
    return ARect.adjusted(0, 0, -ARect.height(), 0);
}

bool TKDBButtonColumnRender::DrawButton(QPainter &ACanvas, const QRect &ARect)
{
    auto *C = dynamic_cast<TKDBButtonColumn *>(FColumn);
    if (!C)
        return false;
    const QList<QImage> &L = C->Images();
    // A valid list image wins over the glyph; the glyph is used only when the index lies outside
    // the list.
    const bool ImageValid = C->ImageIndex >= 0 && C->ImageIndex < L.size();
    if (!ImageValid && C->Glyph().isNull())
        return false;
    const QRect Square(RectRight(ARect) - ARect.height(), ARect.y(), ARect.height(), ARect.height());
    // A 16 pixel picture in a 20 pixel square starts 2 pixels in. A larger one overhangs evenly on
    // both sides, but never starts at a negative canvas coordinate.
    auto Centre = [&](QSize Z) {
        return QPoint(qMax(0, Square.x() + (Square.width() - Z.width()) / 2),
                      qMax(0, Square.y() + (Square.height() - Z.height()) / 2));
    };
    if (ImageValid) {
        const QSize Z = ImageListSize(L);
        if (C->ScaleImages) {
            // Centred by the scaled size, because the image is drawn scaled; the list's own size
            // would put it off centre.
            const QPoint P = Centre(QSize(S(this, Z.width()), S(this, Z.height())));
            DrawScaledImageListImage(ACanvas, P.x(), P.y(), L, C->ImageIndex, true, ScaleFactor);
        } else {
            const QPoint P = Centre(Z);
            ACanvas.drawImage(P, L.at(C->ImageIndex));
        }
    } else {
        const QSize Z = C->Glyph().size();
        // The glyph is always scaled, whatever ScaleImages says.
        const QPoint P = Centre(QSize(S(this, Z.width()), S(this, Z.height())));
        DrawScaledGraphic(ACanvas, P.x(), P.y(), C->Glyph(), true, ScaleFactor);
    }
    return true;
}

void TKDBButtonColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText,
                                   QObject *AData)
{
    if (!dynamic_cast<TKDBButtonColumn *>(FColumn))
        return;
    TKDBTextColumnRender::Paint(ACanvas, ARow, ARect, AText, AData);
    DrawButton(ACanvas, ARect);
}

void TKDBColorColumnRender::Paint(QPainter &ACanvas, int, const QRect &ARect, const QString &AText, QObject *)
{
    if (!dynamic_cast<TKDBColorColumn *>(FColumn))
        return;
    // The button comes before the text is looked at, so an empty cell or one with an unreadable
    // colour still shows it.
    const int W = DrawButton(ACanvas, ARect) ? ARect.height() : 0;
    if (AText.isEmpty())
        return;
    TColor Color;
    // Text that names no colour raises an exception; it ends here so that one bad value does not
    // stop the painting of the grid.
    try {
        Color = StringToColor(AText);
    } catch (const Exception &) {
        return;
    }
    if (Color == 0)
        return;
    // In a cell of 100 by 20 with a button, 80 pixels remain in width and the margin of 2 on each
    // side leaves a swatch of 76 by 16.
    const QRect Swatch = RectFromEdges(ARect.x(), ARect.y(), RectRight(ARect) - W, RectBottom(ARect))
                             .adjusted(2, 2, -2, -2);
    if (Swatch.width() <= 0 || Swatch.height() <= 0)
        return;
    ACanvas.save();
    ACanvas.fillRect(Swatch, ColorToQColor(Color));
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.setPen(ColorToQColor(clBtnShadow));
    // A one pixel pen draws the right and bottom lines just outside the rectangle given, so it is
    // made one smaller to keep the frame on the swatch.
    ACanvas.drawRect(Swatch.adjusted(0, 0, -1, -1));
    ACanvas.restore();
}
