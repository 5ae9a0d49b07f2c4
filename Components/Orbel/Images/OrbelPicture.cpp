/*
 * Decodes picture bytes to a QImage and writes them back, keeping the original bytes so that an
 * unchanged picture is saved exactly as it was read. LoadFromFile guesses the kind from the first
 * two bytes and hands over to LoadFromBytes, which lets Qt decode raster formats and plays
 * placeable metafiles record by record onto an image. FImage, FKind, FTransparent and FSource
 * change together, and OnChange fires last, so a handler sees a consistent picture.
 */
#include "Images/OrbelPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <vector>

// The word is little-endian, so the bytes 'B' (0x42) and 'M' (0x4D) read as 0x4D42. Two zero bytes
// already count as an icon; whether the data really is one shows only when it is decoded.
TKGraphicKind GraphicKindOfBytes(const QByteArray &Bytes)
{
    if (Bytes.size() <= 2)
        return TKGraphicKind::gkNone;
    const quint16 Word = qFromLittleEndian<quint16>(Bytes.constData());
    switch (Word) {
    case 0x5089: return TKGraphicKind::gkPNG;
    case 0x0000: return TKGraphicKind::gkIcon;
    case 0x4D42: return TKGraphicKind::gkBitmap;
    case 0xCDD7: return TKGraphicKind::gkMetafile;
    case 0xD8FF: return TKGraphicKind::gkJPEG;
    default: return TKGraphicKind::gkNone;
    }
}

QImage MakeTransparentBitmap(const QImage &Bitmap)
{
    // A null image has no bottom row to take the key pixel from.
    if (Bitmap.isNull())
        return Bitmap;
    QImage Out = Bitmap.convertToFormat(QImage::Format_ARGB32);
    // Alpha is forced to 255 here and in the comparison below, so only red, green and blue decide
    // a match. Matching pixels become 0, fully transparent black.
    const QRgb Key = Out.pixel(0, Out.height() - 1) | 0xFF000000u;
    for (int Y = 0; Y < Out.height(); ++Y) {
        auto *Line = reinterpret_cast<QRgb *>(Out.scanLine(Y));
        for (int X = 0; X < Out.width(); ++X)
            if ((Line[X] | 0xFF000000u) == Key)
                Line[X] = 0;
    }
    return Out;
}

QImage TKPicture::DrawImage() const
{
    // JPEG and PNG pictures can carry the flag too but are drawn as stored. The cut-out is made
    // anew on each call and FImage keeps its pixels.
    if (FTransparent && FKind == TKGraphicKind::gkBitmap)
        return MakeTransparentBitmap(FImage);
    return FImage;
}

void TKPicture::SetTransparent(bool Value)
{
    if (FKind == TKGraphicKind::gkNone || FKind == TKGraphicKind::gkMetafile || FKind == TKGraphicKind::gkIcon)
        return;
    if (FTransparent == Value)
        return;
    FTransparent = Value;
    Changed();
}

void TKPicture::SetGraphic(const QImage &Image, TKGraphicKind Kind)
{
    FImage = Image;
    // A null image always ends as gkNone, whatever kind was passed. Dropping FSource makes
    // SaveToBytes encode the new image instead of writing back the old bytes.
    FKind = Image.isNull() ? TKGraphicKind::gkNone : Kind;
    FSource.clear();
    if (FKind == TKGraphicKind::gkNone || FKind == TKGraphicKind::gkMetafile || FKind == TKGraphicKind::gkIcon)
        FTransparent = false;
    Changed();
}

void TKPicture::Clear()
{
    FImage = QImage();
    FKind = TKGraphicKind::gkNone;
    FTransparent = false;
    FSource.clear();
    Changed();
}

void TKPicture::Assign(const TKPicture &Other)
{
    // Self-assignment would only fire OnChange for nothing. The handler itself is not copied: the
    // target keeps and fires its own.
    if (&Other == this)
        return;
    CopyFrom(Other);
    Changed();
}

bool TKPicture::LoadFromBytes(const QByteArray &Bytes, TKGraphicKind Kind)
{
    // Decoding goes into a local image, so a failure leaves the current picture as it was.
    QImage Image;
    switch (Kind) {
    case TKGraphicKind::gkNone:
        return false;
    case TKGraphicKind::gkMetafile:
        if (!ReadPlaceableMetafile(Bytes, Image))
            return false;
        break;
    default: {
        const char *Format = Kind == TKGraphicKind::gkPNG    ? "PNG"
                             : Kind == TKGraphicKind::gkJPEG ? "JPEG"
                             : Kind == TKGraphicKind::gkIcon ? "ICO"
                                                             : "BMP";
        QBuffer Buffer;
        Buffer.setData(Bytes);
        Buffer.open(QIODevice::ReadOnly);
        QImageReader Reader(&Buffer, Format);
        Reader.setDecideFormatFromContent(false);
        if (!Reader.read(&Image) || Image.isNull())
            return false;
    }
    }
    FImage = Image;
    FKind = Kind;
    FTransparent = false;
    FSource = Bytes;
    Changed();
    return true;
}

bool TKPicture::LoadFromFile(const QString &FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        return false;
    const QByteArray Bytes = File.readAll();
    TKGraphicKind Kind = GraphicKindOfBytes(Bytes);
    // The extension is asked only when the bytes are not recognised. A kind that is still gkNone
    // makes LoadFromBytes answer false.
    if (Kind == TKGraphicKind::gkNone) {
        const QString Ext = QFileInfo(FileName).suffix().toLower();
        if (Ext == QLatin1String("ico"))
            Kind = TKGraphicKind::gkIcon;
    }
    return LoadFromBytes(Bytes, Kind);
}

QByteArray TKPicture::SaveToBytes() const
{
    if (Empty())
        return QByteArray();
    // A metafile cannot be encoded from its pixels, so it returns FSource even when that is empty.
    // Other kinds are encoded below once SetGraphic or BitmapImage has dropped the source bytes.
    if (!FSource.isEmpty() || FKind == TKGraphicKind::gkMetafile)
        return FSource;
    const char *Format = FKind == TKGraphicKind::gkPNG    ? "PNG"
                         : FKind == TKGraphicKind::gkJPEG ? "JPEG"
                         : FKind == TKGraphicKind::gkIcon ? "ICO"
                                                          : "BMP";
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    if (!FImage.save(&Buffer, Format))
        return QByteArray();
    return Bytes;
}

// ---- Placeable metafiles ------------------------------------------------------
// Enough of the record set for the drawings clinics store (logos, simple
// line art): pens, brushes, lines, rectangles, ellipses, polygons.

namespace OrbelPicture {
// One slot of the metafile's object table. Kind None marks it free, and Width stays in logical
// units until the pen is selected.
struct TWmfObject
{
    enum Type { None, Pen, Brush } Kind = None;
    QColor Color;
    int Width = 0;
    bool Null = false;
};

QColor ColorRef(const uchar *P)
{
    return QColor(P[0], P[1], P[2]);
}

// Plays the records of a placeable metafile onto an image of W x H pixels.
class TWmfPlayer
{
public:
    // D points into Bytes, so the array must outlive the player. W and H are declared before Out
    // because Out is built from them.
    TWmfPlayer(const QByteArray &Bytes, int Left, int Top, int Right, int Bottom, int AW, int AH, int ObjectCount)
        : D(reinterpret_cast<const uchar *>(Bytes.constData()))
        , N(Bytes.size())
        , W(AW)
        , H(AH)
        , Org(Left, Top)
        , Ext(Right - Left, Bottom - Top)
        , Objects(size_t(qMax(ObjectCount, 1)))
        , Out(W, H, QImage::Format_ARGB32)
    {
        Out.fill(Qt::transparent);
    }

    // Plays the records from At up to the end record or the first broken one.
    QImage Play(qsizetype At)
    {
        P.begin(&Out);
        P.setRenderHint(QPainter::Antialiasing);
        while (At + 6 <= N) {
            // A record's size counts 16-bit words including its 6-byte head, so 5 words are 10
            // bytes. Fewer than 3 could not even cover the head.
            const quint32 Words = qFromLittleEndian<quint32>(D + At);
            const quint16 Func = U16(At + 4);
            if (Words < 3 || At + qsizetype(Words) * 2 > N || Func == 0x0000)
                break;
            Record(Func, At + 6);
            At += qsizetype(Words) * 2;
        }
        P.end();
        return Out;
    }

private:
    qint16 I16(qsizetype At) const { return qFromLittleEndian<qint16>(D + At); }
    quint16 U16(qsizetype At) const { return qFromLittleEndian<quint16>(D + At); }
    // A point in logical units to pixels of the image.
    QPointF Map(int X, int Y) const
    {
        // With origin 0, extent 1440 and W 96, X 720 lands on pixel 48. A negative extent mirrors
        // the drawing, and a zero one counts as 1.
        return QPointF((X - Org.x()) * W / (Ext.width() ? Ext.width() : 1),
                       (Y - Org.y()) * H / (Ext.height() ? Ext.height() : 1));
    }
    // The point stored at Prm (Y before X, as the records keep them).
    QPointF PointAt(qsizetype Prm) const { return Map(I16(Prm + 2), I16(Prm)); }

    // One record whose parameters start at Prm.
    void Record(quint16 Func, qsizetype Prm)
    {
        switch (Func) {
        // A new origin or extent affects only the records after it; Cursor is already in pixels
        // and stays put.
        case 0x020B: Org = QPointF(I16(Prm + 2), I16(Prm)); break;
        case 0x020C: Ext = QSizeF(I16(Prm + 2), I16(Prm)); break;
        case 0x02FA: CreatePen(Prm); break;
        case 0x02FC: CreateBrush(Prm); break;
        case 0x012D: SelectObject(U16(Prm)); break;
        case 0x01F0:
            // Deleting frees the slot only. Pen and Brush are copies, so a deleted object that is
            // still selected goes on drawing.
            if (U16(Prm) < int(Objects.size()))
                Objects[size_t(U16(Prm))] = TWmfObject();
            break;
        case 0x0214: Cursor = PointAt(Prm); break;
        case 0x0213: LineTo(PointAt(Prm)); break;
        case 0x041B:
        case 0x0418: RectOrEllipse(Prm, Func == 0x041B); break;
        case 0x0324:
        case 0x0325: Poly(Prm, Func == 0x0324); break;
        default: break;
        }
    }

    // The new object takes the first free slot; with none free it is dropped.
    void AddObject(const TWmfObject &O)
    {
        // Later records select objects by slot number, so filling the lowest free slot keeps those
        // numbers right.
        for (auto &Slot : Objects)
            if (Slot.Kind == TWmfObject::None) {
                Slot = O;
                return;
            }
    }

    void CreatePen(qsizetype Prm)
    {
        TWmfObject O;
        O.Kind = TWmfObject::Pen;
        // Style 5 is the null pen. The width is a point of which only X counts, so the colour
        // starts 6 bytes in.
        O.Null = (U16(Prm) & 0x0F) == 5;
        O.Width = I16(Prm + 2);
        O.Color = ColorRef(D + Prm + 6);
        AddObject(O);
    }

    void CreateBrush(qsizetype Prm)
    {
        TWmfObject O;
        O.Kind = TWmfObject::Brush;
        O.Null = U16(Prm) == 1;
        O.Color = ColorRef(D + Prm + 2);
        AddObject(O);
    }

    void SelectObject(int Index)
    {
        if (Index >= int(Objects.size()))
            return;
        const TWmfObject &O = Objects[size_t(Index)];
        if (O.Kind == TWmfObject::Pen) {
            // The width is scaled once, on selection. At 96 pixels for 1440 units a width of 30
            // gives 2 pixels, and a width of 0 is raised to 1.
            const double Scale = W / (Ext.width() ? qAbs(Ext.width()) : 1.0);
            Pen = O.Null ? QPen(Qt::NoPen) : QPen(O.Color, qMax(1.0, O.Width * Scale));
        } else if (O.Kind == TWmfObject::Brush) {
            Brush = O.Null ? QBrush(Qt::NoBrush) : QBrush(O.Color);
        }
    }

    void LineTo(const QPointF &To)
    {
        P.setPen(Pen);
        P.drawLine(Cursor, To);
        Cursor = To;
    }

    void RectOrEllipse(qsizetype Prm, bool Rectangle)
    {
        // The record stores bottom, right, top, left, so the top-left corner is the second point.
        // Normalizing covers mirrored extents.
        const QRectF R(PointAt(Prm + 4), PointAt(Prm));
        P.setPen(Pen);
        P.setBrush(Brush);
        if (Rectangle)
            P.drawRect(R.normalized());
        else
            P.drawEllipse(R.normalized());
    }

    // A filled polygon or an open polyline; a count past the data draws nothing.
    void Poly(qsizetype Prm, bool Filled)
    {
        // Here X comes before Y, unlike in PointAt. Three points need 2 + 12 bytes.
        const int Count = I16(Prm);
        if (Count <= 0 || Prm + 2 + qsizetype(Count) * 4 > N)
            return;
        QPolygonF Shape;
        for (int K = 0; K < Count; ++K)
            Shape << Map(I16(Prm + 2 + K * 4), I16(Prm + 4 + K * 4));
        P.setPen(Pen);
        P.setBrush(Filled ? Brush : QBrush(Qt::NoBrush));
        if (Filled)
            P.drawPolygon(Shape);
        else
            P.drawPolyline(Shape);
    }

    const uchar *D;
    qsizetype N;
    int W;
    int H;
    QPointF Org;
    QSizeF Ext;
    std::vector<TWmfObject> Objects;
    QImage Out;
    QPainter P;
    QPen Pen{Qt::black};
    QBrush Brush{Qt::white};
    QPointF Cursor;
};
} // namespace OrbelPicture

bool ReadPlaceableMetafile(const QByteArray &Bytes, QImage &Image)
{
    const auto *D = reinterpret_cast<const uchar *>(Bytes.constData());
    const qsizetype N = Bytes.size();
    // 22 bytes of placeable header plus 18 of the standard metafile header are the least that can
    // be read.
    if (N < 22 + 18 || qFromLittleEndian<quint32>(D) != 0x9AC6CDD7u)
        return false;
    auto I16 = [&](qsizetype At) { return qFromLittleEndian<qint16>(D + At); };
    auto U16 = [&](qsizetype At) { return qFromLittleEndian<quint16>(D + At); };
    const int Left = I16(6), Top = I16(8), Right = I16(10), Bottom = I16(12);
    const int Inch = U16(14) ? U16(14) : 1440;
    // A frame 2880 units wide at 1440 per inch becomes 192 pixels at 96 per inch. A frame that
    // rounds down to 0 is refused below.
    const int W = qAbs(Right - Left) * 96 / Inch, H = qAbs(Bottom - Top) * 96 / Inch;
    if (W <= 0 || H <= 0 || W > 16384 || H > 16384)
        return false;
    const qsizetype HeaderWords = U16(22 + 2);
    const int ObjectCount = U16(22 + 10);
    OrbelPicture::TWmfPlayer Player(Bytes, Left, Top, Right, Bottom, W, H, ObjectCount);
    // Records start after both headers, at byte 40 for the usual 9-word header. A broken record
    // only ends the drawing early, and the result still counts as read.
    Image = Player.Play(22 + HeaderWords * 2);
    return true;
}
