#include "Grid/OrbelDBRenders.h"

#include "DB.h"
#include "DisplayScale.h"
#include "Exceptions.h"
#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelDBColumns.h"
#include "Images/OrbelPicture.h"

#include <QPainter>

namespace {
int S(const TKColumnRender *R, int Value)
{
    return ScaleByFactor(Value, R->ScaleFactor);
}

QSize ImageListSize(const QList<QImage> &Images)
{
    return Images.isEmpty() ? QSize() : Images.first().size();
}
} // namespace

// ---- Pictures from blobs -----------------------------------------------------------------------

QImage LoadBlobGraphic(TField *Field)
{
    if (!Field)
        return QImage();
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
    if (dynamic_cast<TKDBNumberColumn *>(FColumn) || dynamic_cast<TKDBNumberSpinColumn *>(FColumn))
        DrawText(ACanvas, ARow, ARect, AText);
}

// ---- Check-box cells -------------------------------------------------------------------------

void TKDBCheckBoxColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText,
                                     QObject *)
{
    auto *C = dynamic_cast<TKDBCheckBoxColumn *>(FColumn);
    if (!C || !C->CheckVisibility(ARow))
        return;
    const QList<QImage> &L = C->Images();
    int W, H;
    if (C->CheckBoxSize >= 1) {
        W = H = S(this, C->CheckBoxSize);
    } else if (!L.isEmpty()) {
        const QSize Z = ImageListSize(L);
        W = C->ScaleImages ? S(this, Z.width()) : Z.width();
        H = C->ScaleImages ? S(this, Z.height()) : Z.height();
    } else {
        W = H = S(this, 13);
    }
    QPoint P = AlignBoxInRect(W, H, 1, ARect, C->Alignment(), C->VerticalAlignment());
    if (P.x() < 0)
        P.setX(ARect.x());
    if (P.y() < 0)
        P.setY(ARect.y());
    ACanvas.save();
    if (C->CheckBoxSize >= 1) {
        ACanvas.setBrush(ColorToQColor(C->BoxColor));
        ACanvas.setPen(ColorToQColor(C->BorderColor));
        ACanvas.drawRect(QRect(P.x(), P.y(), W - 1, H - 1));
    }
    const TKCustomGridControl *G = C->Grid();
    const QString True = G ? G->TrueString : QStringLiteral("True");
    const bool Checked = AText.compare(True, Qt::CaseInsensitive) == 0;
    if (!L.isEmpty()) {
        const int Index = Checked ? C->CheckImageIndex : C->ImageIndex;
        if (Index >= 0 && Index < L.size()) {
            const QSize Z = ImageListSize(L);
            if (C->ScaleImages) {
                const int IW = S(this, Z.width()), IH = S(this, Z.height());
                DrawScaledImageListImage(ACanvas, P.x() + IW / 2, P.y() + IH / 2, L, Index, true, ScaleFactor);
            } else {
                ACanvas.drawImage(P.x() + Z.width() / 2, P.y() + Z.height() / 2, L.at(Index));
            }
        }
    } else if (Checked) {
        const QImage &M = CheckMark();
        ACanvas.setBrush(Qt::white);
        if (C->ScaleImages) {
            const int GW = S(this, M.width()), GH = S(this, M.height());
            DrawScaledGraphic(ACanvas, P.x() + GW / 2, P.y() + GH / 2, M, true, ScaleFactor);
        } else {
            ACanvas.drawImage(P.x() + M.width() / 2, P.y() + M.height() / 2, M);
        }
    }
    ACanvas.restore();
}

// ---- Image and picture cells -----------------------------------------------------------------

void TKDBImageColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText, QObject *)
{
    auto *C = dynamic_cast<TKDBImageColumn *>(FColumn);
    if (!C)
        return;
    bool Ok = false;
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
    if (!C || !Data || !Data->Field || !Data->Field->IsBlob() || Data->Field->DataType() != ftGraphic)
        return;
    const QImage Graphic = LoadBlobGraphic(Data->Field);
    if (!Graphic.isNull())
        DrawGraphic(ACanvas, ARect, Graphic, C->Margin(), C->BorderWidth(), C->Stretch());
}

// ---- Combo-box cells -------------------------------------------------------------------------

QRect TKDBComboBoxColumnRender::GetTextRect(const QRect &ARect)
{
    QRect R = TKDBTextColumnRender::GetTextRect(ARect);
    if (auto *C = dynamic_cast<TKDBComboBoxColumn *>(FColumn)) {
        if (!C->Images().isEmpty() && C->DisplayMode() != kdmTextOnly)
            R.setLeft(R.left() + ImageListSize(C->Images()).width() + 11);
        if (C->Options().Contains(kcoCanEdit))
            R.setRight(R.right() - ARect.height());
    }
    return R;
}

void TKDBComboBoxColumnRender::Paint(QPainter &ACanvas, int ARow, const QRect &ARect, const QString &AText,
                                     QObject *AData)
{
    auto *C = dynamic_cast<TKDBComboBoxColumn *>(FColumn);
    if (!C)
        return;
    if (C->DisplayMode() != kdmImageOnly)
        TKDBTextColumnRender::Paint(ACanvas, ARow, ARect, AText, AData);
    const int H = ARect.height();
    if (C->DisplayMode() != kdmTextOnly && !C->Images().isEmpty()) {
        const QList<QImage> &L = C->Images();
        const int I = C->ImageIndex;
        if (I >= 0 && I < L.size())
            ACanvas.drawImage(ARect.x() + 4, ARect.y() + (H - L.at(I).height()) / 2, L.at(I));
    }
    if (C->Options().Contains(kcoCanEdit)) {
        const int B = S(this, 3);
        const int X = RectRight(ARect) - H + (H - B) / 2 - 1;
        const int Y = ARect.y() + (H - B - 5) / 2 + 2;
        const QColor Mark = IsDarkColor(BkColor) ? QColor(Qt::white) : QColor(Qt::black);
        ACanvas.save();
        ACanvas.setPen(Mark);
        ACanvas.setBrush(Mark);
        ACanvas.drawPolygon(QPolygon({QPoint(X, Y), QPoint(X + B, Y + B), QPoint(X + 2 * B, Y)}));
        ACanvas.restore();
    }
}

// ---- Button and colour cells -----------------------------------------------------------------

QRect TKDBButtonColumnRender::GetTextRect(const QRect &ARect)
{
    return ARect.adjusted(0, 0, -ARect.height(), 0);
}

bool TKDBButtonColumnRender::DrawButton(QPainter &ACanvas, const QRect &ARect)
{
    auto *C = dynamic_cast<TKDBButtonColumn *>(FColumn);
    if (!C)
        return false;
    const QList<QImage> &L = C->Images();
    const bool ImageValid = C->ImageIndex >= 0 && C->ImageIndex < L.size();
    if (!ImageValid && C->Glyph().isNull())
        return false;
    const QRect Square(RectRight(ARect) - ARect.height(), ARect.y(), ARect.height(), ARect.height());
    auto Centre = [&](QSize Z) {
        return QPoint(qMax(0, Square.x() + (Square.width() - Z.width()) / 2),
                      qMax(0, Square.y() + (Square.height() - Z.height()) / 2));
    };
    if (ImageValid) {
        const QSize Z = ImageListSize(L);
        if (C->ScaleImages) {
            const QPoint P = Centre(QSize(S(this, Z.width()), S(this, Z.height())));
            DrawScaledImageListImage(ACanvas, P.x(), P.y(), L, C->ImageIndex, true, ScaleFactor);
        } else {
            const QPoint P = Centre(Z);
            ACanvas.drawImage(P, L.at(C->ImageIndex));
        }
    } else {
        const QSize Z = C->Glyph().size();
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
    const int W = DrawButton(ACanvas, ARect) ? ARect.height() : 0;
    if (AText.isEmpty())
        return;
    TColor Color;
    try {
        Color = StringToColor(AText);
    } catch (const Exception &) {
        return;
    }
    if (Color == 0)
        return;
    const QRect Swatch = RectFromEdges(ARect.x(), ARect.y(), RectRight(ARect) - W, RectBottom(ARect))
                             .adjusted(2, 2, -2, -2);
    if (Swatch.width() <= 0 || Swatch.height() <= 0)
        return;
    ACanvas.save();
    ACanvas.fillRect(Swatch, ColorToQColor(Color));
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.setPen(ColorToQColor(clBtnShadow));
    ACanvas.drawRect(Swatch.adjusted(0, 0, -1, -1));
    ACanvas.restore();
}
