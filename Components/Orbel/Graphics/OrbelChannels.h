// Channels: off-screen pictures with direct access to their pixels, a canvas
// to draw on them, in-place effects (tone tables, luminosity, masks, blurs,
// noise, colour merging, gradients, waves, morphing, copying, scaling,
// tiling) and a simple bitmap stream format. The label with a shadow builds
// its shadow with them.
//
// A 24-bit channel keeps its pixels as blue, green, red; an 8-bit channel one
// byte per pixel with a 256-entry palette. Rows are padded to 4 bytes. Effect
// rects are first intersected with Extents; a QRect covers exactly its pixels
// (its right() and bottom() are included).
#pragma once

#include "Graphics/OrbelTypes.h"

#include "Exceptions.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QIODevice;
class QPainter;

class EKChannel : public Exception
{
public:
    using Exception::Exception;
};

enum TKChannelMode { cmColorChannel, cmAlphaChannel };
enum TKGradientKind { gdRight, gdLeft, gdTop, gdBottom, gdVCenter, gdHCenter };
// aFrame .. aTile of TAligns.
using TChannelAlign = TAligns;

struct TKPaletteEntry
{
    quint8 Blue = 0, Green = 0, Red = 0, Reserved = 0;
};
using TKPalette = std::array<TKPaletteEntry, 256>;
using TKToneTable = std::array<quint8, 256>;

class TKChannel;
using TKChannelNotifyEvent = std::function<void(TKChannel *Sender)>;

class TKChannel
{
public:
    // Stores the mode only; the 8- and 24-bit channels allocate their pixels.
    TKChannel(int AWidth, int AHeight, TKChannelMode AMode);
    virtual ~TKChannel();
    TKChannel(const TKChannel &) = delete;
    TKChannel &operator=(const TKChannel &) = delete;

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    quint8 BytesPerPixel() const { return FBytesPerPixel; }
    int BytesPerScanLine() const { return FBytesPerScanLine; }
    int Size() const { return FBytesPerScanLine * FHeight; }
    QRect Extents() const { return QRect(0, 0, FWidth, FHeight); }
    TKChannelMode Mode() const { return FMode; }
    uchar *Image();
    const uchar *Image() const;
    // The picture itself (blue-green-red 24-bit, or one byte per pixel).
    QImage &Handle() { return FHandle; }
    // A painter on the picture, made on first use; it ends when the picture
    // is reallocated or freed.
    QPainter *Canvas();
    TKPalette &Palette() { return FPalette; }
    const TKPalette &Palette() const { return FPalette; }
    TKChannelNotifyEvent OnChange;

    // BytesPerPixel bytes, lowest first: a 24-bit pixel reads as 0x00RRGGBB.
    int GetPixel(int X, int Y) const;
    void SetPixel(int X, int Y, int Color);
    uchar *GetLine(int Y);
    void GetScanLine(int Y, void *Line) const;
    void SetLine(int Y, const void *Line);
    // Rows in reverse order.
    void Flop();

    void LoadFromStream(QIODevice &Stream);
    // Skips the 14-byte file header first.
    void LoadFromFileStream(QIODevice &Stream);
    void LoadFromFile(const QString &FileName);
    // Bitmaps kept with the program (Qt resources ":/<name>").
    void LoadFromResourceID(int Id);
    void LoadFromResourceName(const QString &Name);
    void SaveToStream(QIODevice &Stream) const;
    void SaveToFile(const QString &FileName) const;

    virtual void ContrastTable(int Value, TKToneTable &Table) const;
    virtual void LightnessTable(int Value, TKToneTable &Table) const;
    virtual void GammaTable(TKToneTable &Table, double Gamma) const;
    virtual void ShiftTable(int Value, TKToneTable &Table) const;
    // Nothing here; the 24-bit channel applies them.
    virtual void ApplyTables(const QRect &ARect, const TKToneTable &TableR, const TKToneTable &TableG,
                             const TKToneTable &TableB);

    void Contrast(const QRect &ARect, int R, int G, int B);
    void Lightness(const QRect &ARect, int R, int G, int B);
    void RGB(const QRect &ARect, int R, int G, int B);
    void Gamma(const QRect &ARect, double R, double G, double B);
    void Invert(const QRect &ARect);

protected:
    void Allocate(int AWidth, int AHeight, quint8 ABytesPerPixel);
    void Changed();
    uchar *Pixel(int X, int Y) { return FHandle.bits() + qsizetype(Y) * FBytesPerScanLine + X * FBytesPerPixel; }
    const uchar *Pixel(int X, int Y) const
    {
        return FHandle.constBits() + qsizetype(Y) * FBytesPerScanLine + X * FBytesPerPixel;
    }
    // The mask byte of an alpha channel, the palette index of a colour channel.
    quint8 ByteAt(int X, int Y) const { return *Pixel(X, Y); }

    int FWidth = 0;
    int FHeight = 0;
    quint8 FBytesPerPixel = 0;
    int FBytesPerScanLine = 0;
    TKChannelMode FMode;
    QImage FHandle;
    TKPalette FPalette;
    std::unique_ptr<QPainter> FCanvas;

    friend class TKChannel24;
};

class TKChannel8 : public TKChannel
{
public:
    TKChannel8(int AWidth, int AHeight, TKChannelMode AMode = cmAlphaChannel);
};

class TKChannel24 : public TKChannel
{
public:
    TKChannel24(int AWidth, int AHeight, TKChannelMode AMode = cmColorChannel);
    // A channel of the picture's size holding its pixels.
    static std::unique_ptr<TKChannel24> CreateFromHandle(const QImage &HBmp);
    static std::unique_ptr<TKChannel24> CreateCopy(const TKChannel24 &AChannel);

    void ApplyTables(const QRect &ARect, const TKToneTable &TableR, const TKToneTable &TableG,
                     const TKToneTable &TableB) override;

    // Luminosity and masks; L runs from -128 (black) to 127 (nearly white).
    void Luminosity(int L);
    void LuminosityRect(const QRect &ARect, int L);
    void WhiteAlphaChannel(const QRect &ARect, const QPoint &APos, const TKChannel &AAlphaChannel);
    void ColorAlphaChannel(const QRect &ARect, const QPoint &APos, TColor AColor, const TKChannel &AAlphaChannel,
                           int AAlpha);
    void ColorChannel(const QRect &ARect, const QPoint &APos, const TKChannel &AColorChannel, int AAlpha);
    void AlphaColorChannel(const QRect &ARect, const QPoint &APos, const TKChannel &AColorChannel,
                           const TKChannel &AAlphaChannel, int AAlpha);
    void AlphaChannelFrame(const QRect &AClip, const QRect &RGBArea, const TKChannel &AAlphaChannel);
    void AlphaChannelAlign(const QRect &AClip, const QRect &ARect, TColor AColor, const TKChannel &AAlphaChannel,
                           TChannelAlign AAlign);

    // Geometry and output.
    void Flip();
    void Resize(TKChannel24 &AChannel) const;
    void Tile(TKChannel24 &AChannel) const;
    void Draw(QPainter &DC, int X, int Y) const;
    void Stretch(QPainter &DC, int X, int Y, int W, int H) const;
    void DrawRect(QPainter &DC, int X, int Y, const QRect &ARect) const;
    void TileDraw(QPainter &DC, int X, int Y, int W, int H) const;
    void CopyRect(const TKChannel24 &AChannel, int StartX, int StartY, const QRect &ARect);

    // Blurs, in place.
    void SplitBlur(const QRect &ARect, int A);
    void GaussianBlur(const QRect &ARect, int A);
    void MaskSplitBlur(const TKChannel24 &AMask, const QRect &ARect, int A);
    void Blur(const QRect &ARect, int A);
    void Smooth(const QRect &ARect, int W);

    // Colour effects.
    void Noise(const QRect &ARect, int A);
    void MergeColor(const QRect &ARect, TColor Color, int P);
    void MiddleBitMap(const TKChannel24 &AChannel);
    void Morph(const TKChannel24 &AChannel, int StartX, int StartY, const QRect &ARect, double Kf);
    void Gradient(const QRect &ARect, TColor Color, TKGradientKind Kind);
    void Gradient(const TKChannel24 &AChannel, TKGradientKind Kind);
    void Wave(const QRect &ARect, int xDiv, int yDiv, double RatioVal);
    void GrayScale(const QRect &ARect);

private:
    void Lighten(const QRect &Area, int Factor);
    template <typename F> void ForEachMasked(const QRect &ARect, const QPoint &APos, const TKChannel &AChannel, F Fn);
};
