#include "Images/OrbelPicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <vector>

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
    if (Bitmap.isNull())
        return Bitmap;
    QImage Out = Bitmap.convertToFormat(QImage::Format_ARGB32);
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
    if (&Other == this)
        return;
    CopyFrom(Other);
    Changed();
}

bool TKPicture::LoadFromBytes(const QByteArray &Bytes, TKGraphicKind Kind)
{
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

namespace {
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
} // namespace

bool ReadPlaceableMetafile(const QByteArray &Bytes, QImage &Image)
{
    const auto *D = reinterpret_cast<const uchar *>(Bytes.constData());
    const qsizetype N = Bytes.size();
    if (N < 22 + 18 || qFromLittleEndian<quint32>(D) != 0x9AC6CDD7u)
        return false;
    auto I16 = [&](qsizetype At) { return qFromLittleEndian<qint16>(D + At); };
    auto U16 = [&](qsizetype At) { return qFromLittleEndian<quint16>(D + At); };
    const int Left = I16(6), Top = I16(8), Right = I16(10), Bottom = I16(12);
    const int Inch = U16(14) ? U16(14) : 1440;
    const int W = qAbs(Right - Left) * 96 / Inch, H = qAbs(Bottom - Top) * 96 / Inch;
    if (W <= 0 || H <= 0 || W > 16384 || H > 16384)
        return false;
    const qsizetype HeaderWords = U16(22 + 2);
    const int ObjectCount = U16(22 + 10);
    qsizetype At = 22 + HeaderWords * 2;

    QImage Out(W, H, QImage::Format_ARGB32);
    Out.fill(Qt::transparent);
    QPainter P(&Out);
    P.setRenderHint(QPainter::Antialiasing);
    QPointF Org(Left, Top);
    QSizeF Ext(Right - Left, Bottom - Top);
    auto Map = [&](int X, int Y) {
        return QPointF((X - Org.x()) * W / (Ext.width() ? Ext.width() : 1),
                       (Y - Org.y()) * H / (Ext.height() ? Ext.height() : 1));
    };
    std::vector<TWmfObject> Objects(size_t(qMax(ObjectCount, 1)));
    QPen Pen(Qt::black);
    QBrush Brush(Qt::white);
    QPointF Cursor;
    auto AddObject = [&](const TWmfObject &O) {
        for (auto &Slot : Objects)
            if (Slot.Kind == TWmfObject::None) {
                Slot = O;
                return;
            }
    };
    while (At + 6 <= N) {
        const quint32 Words = qFromLittleEndian<quint32>(D + At);
        const quint16 Func = U16(At + 4);
        if (Words < 3 || At + qsizetype(Words) * 2 > N)
            break;
        const qsizetype Prm = At + 6;
        switch (Func) {
        case 0x0000:
            At = N;
            continue;
        case 0x020B: Org = QPointF(I16(Prm + 2), I16(Prm)); break;
        case 0x020C: Ext = QSizeF(I16(Prm + 2), I16(Prm)); break;
        case 0x02FA: {
            TWmfObject O;
            O.Kind = TWmfObject::Pen;
            O.Null = (U16(Prm) & 0x0F) == 5;
            O.Width = I16(Prm + 2);
            O.Color = ColorRef(D + Prm + 6);
            AddObject(O);
            break;
        }
        case 0x02FC: {
            TWmfObject O;
            O.Kind = TWmfObject::Brush;
            O.Null = U16(Prm) == 1;
            O.Color = ColorRef(D + Prm + 2);
            AddObject(O);
            break;
        }
        case 0x012D: {
            const int Index = U16(Prm);
            if (Index < int(Objects.size())) {
                const TWmfObject &O = Objects[size_t(Index)];
                if (O.Kind == TWmfObject::Pen) {
                    const double Scale = W / (Ext.width() ? qAbs(Ext.width()) : 1.0);
                    Pen = O.Null ? QPen(Qt::NoPen) : QPen(O.Color, qMax(1.0, O.Width * Scale));
                } else if (O.Kind == TWmfObject::Brush) {
                    Brush = O.Null ? QBrush(Qt::NoBrush) : QBrush(O.Color);
                }
            }
            break;
        }
        case 0x01F0: {
            const int Index = U16(Prm);
            if (Index < int(Objects.size()))
                Objects[size_t(Index)] = TWmfObject();
            break;
        }
        case 0x0214: Cursor = Map(I16(Prm + 2), I16(Prm)); break;
        case 0x0213: {
            const QPointF To = Map(I16(Prm + 2), I16(Prm));
            P.setPen(Pen);
            P.drawLine(Cursor, To);
            Cursor = To;
            break;
        }
        case 0x041B:
        case 0x0418: {
            const QRectF R(Map(I16(Prm + 6), I16(Prm + 4)), Map(I16(Prm + 2), I16(Prm)));
            P.setPen(Pen);
            P.setBrush(Brush);
            if (Func == 0x041B)
                P.drawRect(R.normalized());
            else
                P.drawEllipse(R.normalized());
            break;
        }
        case 0x0324:
        case 0x0325: {
            const int Count = I16(Prm);
            if (Count <= 0 || Prm + 2 + qsizetype(Count) * 4 > N)
                break;
            QPolygonF Poly;
            for (int K = 0; K < Count; ++K)
                Poly << Map(I16(Prm + 2 + K * 4), I16(Prm + 4 + K * 4));
            P.setPen(Pen);
            P.setBrush(Func == 0x0324 ? Brush : QBrush(Qt::NoBrush));
            if (Func == 0x0324)
                P.drawPolygon(Poly);
            else
                P.drawPolyline(Poly);
            break;
        }
        default:
            break;
        }
        At += qsizetype(Words) * 2;
    }
    P.end();
    Image = Out;
    return true;
}
