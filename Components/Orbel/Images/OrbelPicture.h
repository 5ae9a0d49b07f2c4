// A picture as the controls keep it: one graphic (bitmap, icon, metafile,
// JPEG or PNG) as a QImage, with its kind, its transparency and a change
// notification. A bitmap's transparent colour is its bottom-left pixel.
#pragma once

#include <QByteArray>
#include <QImage>
#include <functional>

class QIODevice;

enum class TKGraphicKind { gkNone, gkBitmap, gkIcon, gkMetafile, gkJPEG, gkPNG };

// The kind a blob holds by its first two bytes as a little-endian word; gkNone
// for anything unknown. Graphic fields (0x0001) are not told here.
TKGraphicKind GraphicKindOfBytes(const QByteArray &Bytes);

class TKPicture
{
public:
    TKPicture() = default;
    TKPicture(const TKPicture &Other) { CopyFrom(Other); }
    TKPicture &operator=(const TKPicture &Other)
    {
        Assign(Other);
        return *this;
    }

    bool Empty() const { return FKind == TKGraphicKind::gkNone || FImage.isNull(); }
    bool HasGraphic() const { return FKind != TKGraphicKind::gkNone; }
    TKGraphicKind Kind() const { return FKind; }
    int Width() const { return FImage.width(); }
    int Height() const { return FImage.height(); }
    QSize Size() const { return FImage.size(); }
    // The graphic as stored.
    const QImage &Image() const { return FImage; }
    // The bitmap to draw on in place; the caller reports the change.
    QImage &BitmapImage()
    {
        FSource.clear();
        return FImage;
    }
    // What is drawn: a transparent bitmap gets its transparent colour cut out.
    QImage DrawImage() const;

    bool Transparent() const { return FTransparent; }
    // Ignored for metafiles, icons and an empty picture.
    void SetTransparent(bool Value);

    // Replaces the graphic; fires OnChange.
    void SetGraphic(const QImage &Image, TKGraphicKind Kind);
    void SetBitmap(const QImage &Image) { SetGraphic(Image, TKGraphicKind::gkBitmap); }
    void Clear();
    // Copies another picture's graphic; fires OnChange.
    void Assign(const TKPicture &Other);

    // Reads a graphic of the given kind; false (picture unchanged) when the
    // bytes do not hold one.
    bool LoadFromBytes(const QByteArray &Bytes, TKGraphicKind Kind);
    bool LoadFromFile(const QString &FileName);
    // The graphic in the file format of its kind (the bytes it was read from
    // while unchanged; a bitmap as a bitmap file); empty without a graphic or
    // when it cannot be written (a metafile not read from bytes).
    QByteArray SaveToBytes() const;

    // Fired after every change of the graphic or its transparency.
    std::function<void()> OnChange;
    void Changed()
    {
        if (OnChange)
            OnChange();
    }

private:
    void CopyFrom(const TKPicture &Other)
    {
        FImage = Other.FImage;
        FKind = Other.FKind;
        FTransparent = Other.FTransparent;
        FSource = Other.FSource;
    }

    QImage FImage;
    TKGraphicKind FKind = TKGraphicKind::gkNone;
    bool FTransparent = false;
    // The bytes the graphic was read from: written back unchanged, so a
    // stored JPEG is not encoded again. Metafiles have no other form.
    QByteArray FSource;
};

// Bitmap with its bottom-left pixel as transparent colour cut out.
QImage MakeTransparentBitmap(const QImage &Bitmap);
// Reads a placeable metafile: its frame size and a drawing of its records.
bool ReadPlaceableMetafile(const QByteArray &Bytes, QImage &Image);
