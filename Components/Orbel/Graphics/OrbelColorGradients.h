// The multi-stop colour gradient: colour and opacity keys at positions 0..999
// turned into tables of 8192 entries and rendered into 32-bit pixel buffers in
// four geometric styles, plainly or with ordered dithering, painted over or
// blended onto what is already there.
#pragma once

#include "Graphics/OrbelTypes.h"

#include <QPoint>
#include <QRect>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class TKColorGradient;

enum TKColorGradientStyle { kgsLinear, kgsRadial, kgsSinuous, kgsNormal, kgsVertical };

// A set of the options below.
using TKColorGradientOptions = quint8;
constexpr TKColorGradientOptions kgoReverse = 1;
constexpr TKColorGradientOptions kgoSymmetrical = 2;

// Colour entry of the high-precision table: each channel 8.8 fixed point
// (colour byte in the high byte, fraction in the low byte).
struct TKColor64
{
    quint16 R = 0, G = 0, B = 0, A = 0;
};

using TKColorArray = std::vector<quint32>;
using TKColor64Array = std::vector<TKColor64>;
using TKOpacityArray = std::vector<int>;
using TKDitherMatrix = std::array<std::array<quint8, 16>, 16>;
using TKGradientNotifyEvent = std::function<void(TKColorGradient *Sender)>;

// The ordered-dither (Bayer) thresholds: pixel (x, y) uses [y mod 16][x mod 16].
const TKDitherMatrix &DitherMatrix();

// Number of entries of the tables the renderers use.
constexpr int GradientTableSize = 8192;

class TKGradientPositionKey
{
public:
    explicit TKGradientPositionKey(TKColorGradient *AOwner) : FOwner(AOwner) {}
    virtual ~TKGradientPositionKey() = default;

    TKColorGradient *Owner() const { return FOwner; }
    int Position() const { return FPosition; }
    // Kept in 0..999.
    void SetPosition(int Value);
    virtual void Assign(const TKGradientPositionKey &Source);

protected:
    TKColorGradient *FOwner;
    int FPosition = 0;
};

class TKGradientColorKey : public TKGradientPositionKey
{
public:
    using TKGradientPositionKey::TKGradientPositionKey;
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    void Assign(const TKGradientPositionKey &Source) override;

private:
    TColor FColor = clBlack;
};

class TKGradientOpacityKey : public TKGradientPositionKey
{
public:
    using TKGradientPositionKey::TKGradientPositionKey;
    // 256 is fully opaque, 0 transparent.
    int Opacity() const { return FOpacity; }
    void SetOpacity(int Value);
    void Assign(const TKGradientPositionKey &Source) override;

private:
    int FOpacity = 0;
};

class TKColorGradient
{
public:
    explicit TKColorGradient(const std::vector<TColor> &AColors = {});
    virtual ~TKColorGradient();
    TKColorGradient(const TKColorGradient &) = delete;
    TKColorGradient &operator=(const TKColorGradient &) = delete;

    // Keys spread evenly from 0 to 999 (one colour: one key at 0).
    void AssignColors(const std::vector<TColor> &AColors);
    void AssignOpacities(const std::vector<int> &AOpacities);

    TKGradientColorKey *AddColorKey();
    TKGradientOpacityKey *AddOpacityKey();
    // Frees the key at Index; nothing for a bad index.
    void DeleteColorKey(int Index);
    void DeleteOpacityKey(int Index);
    // Takes the key out of the list and hands it to the caller; its former
    // index, -1 when it is not in the list.
    int RemoveColorKey(TKGradientColorKey *ColorKey);
    int RemoveOpacityKey(TKGradientOpacityKey *OpacityKey);
    void ClearColorKeys();
    void ClearOpacityKeys();
    int IndexOfColorKey(const TKGradientColorKey *ColorKey) const;
    int IndexOfOpacityKey(const TKGradientOpacityKey *OpacityKey) const;
    int ColorKeyCount() const { return int(FColorKeys.size()); }
    int OpacityKeyCount() const { return int(FOpacityKeys.size()); }
    TKGradientColorKey *GetColorKey(int Index) const;
    void SetColorKey(int Index, const TKGradientColorKey &Value);
    TKGradientOpacityKey *GetOpacityKey(int Index) const;
    void SetOpacityKey(int Index, const TKGradientOpacityKey &Value);

    void AssignColorKeysFrom(const TKColorGradient &Gradient);
    void AssignOpacityKeysFrom(const TKColorGradient &Gradient);
    // Both key lists and both iteration counts (not Seamless), in one update.
    virtual void Assign(const TKColorGradient &Source);

    bool Seamless() const { return FSeamless; }
    void SetSeamless(bool Value);
    int ColorIterations() const { return FColorIterations; }
    void SetColorIterations(int Value);
    int OpacityIterations() const { return FOpacityIterations; }
    void SetOpacityIterations(int Value);

    void BeginUpdate();
    void EndUpdate();
    // When no update is open: re-sorts both key lists and announces the change.
    void Change();
    TKGradientNotifyEvent OnChange;

    // Fill the whole of a pre-sized table.
    void GetColors(TKColorArray &ColorArray, TKColorGradientOptions Options, int Iterations, bool SwapRedBlue) const;
    void GetColors64(TKColor64Array &ColorArray, TKColorGradientOptions Options, int Iterations,
                     bool SwapRedBlue) const;
    void GetOpacities(TKOpacityArray &OpacityArray, TKColorGradientOptions Options, int Iterations, int Max) const;

    // Render into a 32-bit buffer (blue, green, red, alpha bytes): Origin is
    // the first pixel of row 0, Pitch the bytes from one row to the next;
    // the pixels of ClipRect are written.
    void Draw32(uchar *Origin, int Pitch, const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
                TKColorGradientStyle Style, TKColorGradientOptions Options, int Iterations) const;
    void DrawDithered32(uchar *Origin, int Pitch, const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
                        TKColorGradientStyle Style, TKColorGradientOptions Options, int Iterations) const;
    void Blend32(uchar *Origin, int Pitch, const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
                 TKColorGradientStyle Style, TKColorGradientOptions Options, int Iterations) const;
    void BlendDithered32(uchar *Origin, int Pitch, const QRect &ClipRect, const QPoint &Point1,
                         const QPoint &Point2, TKColorGradientStyle Style, TKColorGradientOptions Options,
                         int Iterations) const;

    // On a canvas; the points are relative to the canvas, not to ClipRect.
    void Draw(QPainter &Canvas, const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
              TKColorGradientStyle Style, bool Dithered, TKColorGradientOptions Options, int Iterations) const;
    void Blend(QPainter &Canvas, const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
               TKColorGradientStyle Style, bool Dithered, TKColorGradientOptions Options, int Iterations) const;

protected:
    virtual void DoChange();

private:
    friend class TKGradientPositionKey;
    friend class TKGradientColorKey;
    friend class TKGradientOpacityKey;
    void SortColorKeys();
    void SortOpacityKeys();
    void KeyValueChanged();
    void Render(QPainter &Canvas, const QRect &ClipRect, const QPoint &Point1, const QPoint &Point2,
                TKColorGradientStyle Style, bool Dithered, TKColorGradientOptions Options, int Iterations,
                bool Blending) const;

    std::vector<std::unique_ptr<TKGradientColorKey>> FColorKeys;
    std::vector<std::unique_ptr<TKGradientOpacityKey>> FOpacityKeys;
    bool FSeamless = false;
    int FColorIterations = 1;
    int FOpacityIterations = 1;
    int FUpdateLevel = 0;
};
