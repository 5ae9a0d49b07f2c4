/*
 * Shows the picture stored in a blob field of the current record and writes changes back through
 * FDataLink. A data change clears FPicture and, with FAutoDisplay on, decodes the field again;
 * otherwise Enter or a double click loads it. Change notices from FPicture reach PictureChanged,
 * which uses FPictureLoaded to tell a load from an edit. Clipboard and delete actions first ask
 * the link for edit mode, then alter FPicture, and UpdateData later turns FPicture into field
 * bytes. Painting depends on PictureRect for size and position, and falls back to the caption
 * while there is no picture.
 */
#include "Images/OrbelDBImage.h"

#include "Graphics/OrbelGraphics.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelGridTypes.h"
#include "Exceptions.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

namespace {
// Graphic fields put a small header (count, type, size) before the bitmap.
constexpr int GraphicHeaderSize = 8;

int BorderWidthOf(TKImageBorderStyle Style)
{
    return Style == TKImageBorderStyle::bsSingle ? 2 : 0;
}
} // namespace

TKDBImage::TKDBImage(QWidget *Parent) : QWidget(Parent), FColor(clWindow), FFontColor(clWindowText)
{
    FFont = DefaultKFont();
    // Qt does not erase the background under this attribute, so paintEvent has to cover the whole
    // widget itself, frame and client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    resize(105, 105);
    // These callbacks capture this, so the destructor has to detach them.
    FPicture.OnChange = [this] { PictureChanged(); };
    FDataLink.OnDataChange = [this] { DataChange(); };
    FDataLink.OnUpdateData = [this] { UpdateData(); };
    FDataLink.OnActiveChange = [this] { update(); };
}

TKDBImage::~TKDBImage()
{
    // The members are destroyed after this body runs; with the callbacks emptied first, a late
    // notice from the link or the picture cannot call into a half-destroyed widget.
    FDataLink.OnDataChange = nullptr;
    FDataLink.OnUpdateData = nullptr;
    FDataLink.OnActiveChange = nullptr;
    FPicture.OnChange = nullptr;
}

void TKDBImage::SetDataSource(TDataSource *Value)
{
    FDataLink.SetDataSource(Value);
}

void TKDBImage::SetAutoDisplay(bool Value)
{
    if (FAutoDisplay == Value)
        return;
    // Switching on loads the current record's picture at once; switching off leaves a picture
    // already loaded on show.
    FAutoDisplay = Value;
    if (Value)
        LoadPicture();
}

void TKDBImage::SetBorderStyle(TKImageBorderStyle Value)
{
    if (FBorderStyle == Value)
        return;
    FBorderStyle = Value;
    update();
}

void TKDBImage::SetCenter(bool Value)
{
    if (FCenter == Value)
        return;
    FCenter = Value;
    update();
}

void TKDBImage::SetShrinkToFit(bool Value)
{
    if (FShrinkToFit == Value)
        return;
    FShrinkToFit = Value;
    update();
}

void TKDBImage::SetZoomToFit(bool Value)
{
    if (FZoomToFit == Value)
        return;
    FZoomToFit = Value;
    update();
}

void TKDBImage::SetCaption(const QString &Value)
{
    if (FCaption == Value)
        return;
    FCaption = Value;
    update();
}

void TKDBImage::SetColor(TColor Value)
{
    if (FColor == Value)
        return;
    FColor = Value;
    update();
}

void TKDBImage::SetFont(const QFont &Value)
{
    FFont = Value;
    update();
}

void TKDBImage::SetFontColor(TColor Value)
{
    if (FFontColor == Value)
        return;
    FFontColor = Value;
    update();
}

// ---- Reading and writing the field ----------------------------------------------------

void TKDBImage::ReadPicture(const QByteArray &Blob, TKPicture &Target, QObject *Sender,
                            const TKLoadCustomImageEvent &OnLoadCustomImage)
{
    // Decoding goes into a local picture, so Target is touched just once, at the end, with either
    // a full result or a clear.
    TKPicture Result;
    bool Loaded = false;
    if (Blob.size() > 2) {
        // The first two bytes are joined low byte first: 01 00 gives 0x0001, which marks the
        // header that is cut off before decoding. The uchar casts keep bytes above 0x7F from being
        // sign-extended.
        const quint16 Word = quint16(uchar(Blob.at(0))) | quint16(uchar(Blob.at(1))) << 8;
        try {
            if (Word == 0x0001)
                Loaded = Result.LoadFromBytes(Blob.mid(GraphicHeaderSize), TKGraphicKind::gkBitmap);
            else if (const TKGraphicKind Kind = GraphicKindOfBytes(Blob); Kind != TKGraphicKind::gkNone)
                Loaded = Result.LoadFromBytes(Blob, Kind);
        } catch (...) {
            // A decoding error is not passed on; it counts as not loaded, which gives the custom
            // event below its turn.
            Loaded = false;
        }
    }
    // The event also gets blobs of two bytes or fewer, since those skip the decoding above.
    if (!Loaded && OnLoadCustomImage) {
        QBuffer Stream;
        Stream.setData(Blob);
        Stream.open(QIODevice::ReadOnly);
        try {
            // The handler fills its own picture, and it counts only if a graphic is there
            // afterwards. A handler that throws leads to a cleared Target.
            TKPicture Custom;
            OnLoadCustomImage(Sender, Custom, Stream);
            if (Custom.HasGraphic()) {
                Result.Assign(Custom);
                Loaded = true;
            }
        } catch (...) {
            Loaded = false;
        }
    }
    if (Loaded)
        Target.Assign(Result);
    else
        Target.Clear();
}

void TKDBImage::ReadFromField(TKPicture &Target)
{
    // No field, a field that is not a blob, and a null value all end as an empty picture, without
    // asking the custom event.
    if (!FDataLink.Field() || !FDataLink.FieldIsBlob() || FDataLink.FieldIsNull()) {
        Target.Clear();
        return;
    }
    ReadPicture(FDataLink.FieldBytes(), Target, this, OnLoadCustomImage);
}

void TKDBImage::LoadPicture()
{
    // Repeated calls for the same record do nothing until DataChange resets the flag. The flag is
    // not set here but in PictureChanged, when FPicture reports its change.
    if (FPictureLoaded)
        return;
    if (FDataLink.Field() && !FDataLink.FieldIsBlob())
        return;
    ReadFromField(FPicture);
}

void TKDBImage::DataChange()
{
    FPicture.Clear();
    // The reset has to follow the Clear, because a change notice from the picture sets the flag to
    // true. LoadPicture in turn needs it false, or it returns at once.
    FPictureLoaded = false;
    if (FAutoDisplay)
        LoadPicture();
    update();
}

void TKDBImage::PictureChanged()
{
    // Loading the record's picture is no change; anything after it is.
    if (FPictureLoaded)
        FDataLink.Modified();
    // The first notice after a reset only sets the flag; the next one finds it set and marks the
    // link as modified.
    FPictureLoaded = true;
    update();
}

void TKDBImage::UpdateData()
{
    // Only a removed picture empties the field.
    if (FPicture.Empty()) {
        FDataLink.ClearField();
        return;
    }
    const QByteArray Bytes = FPicture.SaveToBytes();
    // A picture that yields no bytes raises an error before the field is written, so the stored
    // value stays as it was.
    if (Bytes.isEmpty())
        throw Exception(QStringLiteral("The picture cannot be stored in %1; the stored picture was kept.")
                            .arg(FDataLink.FieldDisplayLabel()));
    FDataLink.SetFieldBytes(Bytes);
}

// ---- Clipboard and files ------------------------------------------------------------------

void TKDBImage::CopyToClipboard()
{
    QClipboard *Clipboard = QGuiApplication::clipboard();
    if (FPicture.Empty()) {
        Clipboard->setImage(QImage());
        return;
    }
    if (FPicture.Kind() == TKGraphicKind::gkIcon) {
        // An icon travels as a bitmap of its size with the icon drawn on it.
        QImage Bitmap(FPicture.Size(), QImage::Format_RGB32);
        // RGB32 has no transparency, so the white fill is what shows through the icon's
        // transparent parts.
        Bitmap.fill(Qt::white);
        QPainter P(&Bitmap);
        P.drawImage(0, 0, FPicture.Image());
        P.end();
        Clipboard->setImage(Bitmap);
        return;
    }
    Clipboard->setImage(FPicture.DrawImage());
}

void TKDBImage::CutToClipboard()
{
    if (FPicture.Empty() || !FDataLink.Edit())
        return;
    // The copy reads FPicture, so it must come before the Clear.
    CopyToClipboard();
    FPicture.Clear();
}

void TKDBImage::PasteFromClipboard()
{
    if (!FDataLink.Edit())
        return;
    const QMimeData *Data = QGuiApplication::clipboard()->mimeData();
    if (Data && Data->hasImage()) {
        const QImage Image = qvariant_cast<QImage>(Data->imageData());
        if (!Image.isNull()) {
            FPicture.SetBitmap(Image);
            return;
        }
    }
    // Nothing usable: still a change, as the user asked for one.
    PictureChanged();
}

void TKDBImage::ClearPicture()
{
    if (FDataLink.Edit())
        FPicture.Clear();
}

void TKDBImage::LoadFromFile(const QString &FileName)
{
    if (!FDataLink.FieldIsBlob() || !FDataLink.Edit())
        return;
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, File.errorString()));
    // The file's bytes go into the field as they are, without being decoded or re-encoded through
    // FPicture.
    FDataLink.SetFieldBytes(File.readAll());
    PictureChanged();
}

void TKDBImage::SaveToFile(const QString &FileName)
{
    if (!FPictureLoaded || !FDataLink.FieldIsBlob())
        return;
    QFile File(FileName);
    if (!File.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, File.errorString()));
    // What is written is the field's bytes, not a re-encoded FPicture, so the file keeps the
    // stored format and any header in front of it. An existing file is overwritten.
    File.write(FDataLink.FieldBytes());
}

// ---- Geometry and painting ------------------------------------------------------------------

QRect TKDBImage::ClientArea() const
{
    // Worked out on each call, so a new border style needs only a repaint. A 105 pixel wide widget
    // with a single border leaves 101 pixels.
    const int B = BorderWidthOf(FBorderStyle);
    return rect().adjusted(B, B, -B, -B);
}

QRect TKDBImage::FitPictureRect(int W, int H, const QRect &R)
{
    // Guards the divisions below; an empty picture or area gives back R unchanged.
    if (W <= 0 || H <= 0 || R.width() <= 0 || R.height() <= 0)
        return R;
    // The side that is relatively larger fills R and the other is scaled and centred. A 200x100
    // picture in a 100x100 area compares 1 with 2, so the width fills, the height becomes 100 *
    // 100 / 200 = 50 and the top moves down by 25. The qint64 product avoids int overflow.
    if (double(H) / R.height() >= double(W) / R.width()) {
        const int w = int(qint64(R.height()) * W / H);
        return QRect(R.left() + (R.width() - w) / 2, R.top(), w, R.height());
    }
    const int h = int(qint64(R.width()) * H / W);
    return QRect(R.left(), R.top() + (R.height() - h) / 2, R.width(), h);
}

QRect TKDBImage::PictureRect() const
{
    if (!FPictureLoaded || FPicture.Empty())
        return QRect();
    const QRect Client = ClientArea();
    const int W = FPicture.Width(), H = FPicture.Height();
    // One side being too large, or too small, is enough. With only FZoomToFit set, a 200x50
    // picture in a 100x100 area qualifies by its height and comes out as 100x25, so zooming can
    // also reduce.
    const bool Fit = (FShrinkToFit && (H > Client.height() || W > Client.width())) ||
                     (FZoomToFit && (H < Client.height() || W < Client.width()));
    if (Fit)
        return FitPictureRect(W, H, Client);
    // For a picture larger than the area the offsets turn negative, so its middle shows and
    // paintEvent clips the rest.
    if (FCenter)
        return QRect(Client.left() + (Client.width() - W) / 2, Client.top() + (Client.height() - H) / 2, W, H);
    return QRect(Client.topLeft(), QSize(W, H));
}

void TKDBImage::paintEvent(QPaintEvent *)
{
    QPainter P(this);
    if (FBorderStyle == TKImageBorderStyle::bsSingle) {
        QRect Inner;
        DrawControlFrame(P, rect(), kfsLowered, FColor, clBtnShadow, Sides::All, Inner);
    }
    const QRect Client = ClientArea();
    P.fillRect(Client, ColorToQColor(FColor));
    P.setClipRect(Client);
    if (FPictureLoaded && !FPicture.Empty()) {
        const QRect R = PictureRect();
        const QImage Image = FPicture.DrawImage();
        // At equal size the image is drawn pixel for pixel; smoothing is used only when it has to
        // be scaled.
        if (R.size() == Image.size()) {
            P.drawImage(R.topLeft(), Image);
        } else {
            P.setRenderHint(QPainter::SmoothPixmapTransform);
            P.drawImage(R, Image);
        }
    } else {
        P.setFont(FFont);
        P.setPen(ColorToQColor(FFontColor));
        P.setBrush(Qt::NoBrush);
        QRect Text = Client;
        DrawCanvasText(P, Text, FCaption, DT::Center | DT::VCenter | DT::SingleLine | DT::NoPrefix);
    }
    if (hasFocus()) {
        P.setClipping(false);
        P.setPen(ColorToQColor(clWindowFrame));
        P.setBrush(Qt::NoBrush);
        // A one pixel pen draws drawRect's right and bottom edges one pixel beyond the given size,
        // so the rectangle is reduced by one to stay inside the client area.
        P.drawRect(Client.adjusted(0, 0, -1, -1));
    }
}

void TKDBImage::keyPressEvent(QKeyEvent *Event)
{
    // Only Shift and Ctrl are kept. Keypad Enter carries the keypad modifier, which would
    // otherwise make the test for no modifier fail.
    const Qt::KeyboardModifiers Mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const int Key = Event->key();
    if (Key == Qt::Key_Insert && Mods == Qt::ShiftModifier)
        PasteFromClipboard();
    else if (Key == Qt::Key_Insert && Mods == Qt::ControlModifier)
        CopyToClipboard();
    else if (Key == Qt::Key_Delete && Mods == Qt::ShiftModifier)
        CutToClipboard();
    else if (Key == Qt::Key_Delete && Mods == Qt::ControlModifier)
        ClearPicture();
    else if (Key == Qt::Key_C && Mods == Qt::ControlModifier)
        CopyToClipboard();
    else if (Key == Qt::Key_V && Mods == Qt::ControlModifier)
        PasteFromClipboard();
    else if (Key == Qt::Key_X && Mods == Qt::ControlModifier)
        CutToClipboard();
    else if (Key == Qt::Key_Z && Mods == Qt::ControlModifier)
        FDataLink.Reset();
    else if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && Mods == Qt::NoModifier)
        LoadPicture();
    else if (Key == Qt::Key_Escape && Mods == Qt::NoModifier)
        FDataLink.Reset();
    else {
        // Keys not handled here go to QWidget, which ignores them so that the parent can have
        // them; the return skips the accept below.
        QWidget::keyPressEvent(Event);
        return;
    }
    Event->accept();
}

void TKDBImage::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    QWidget::mousePressEvent(Event);
}

void TKDBImage::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // Has an effect only while the picture is not loaded yet, as when FAutoDisplay is off.
    LoadPicture();
    QWidget::mouseDoubleClickEvent(Event);
}

void TKDBImage::focusInEvent(QFocusEvent *Event)
{
    QWidget::focusInEvent(Event);
    update();
}

void TKDBImage::focusOutEvent(QFocusEvent *Event)
{
    QWidget::focusOutEvent(Event);
    // If the pending edit cannot be written to the record, focus is taken back so that the user
    // stays on this control.
    if (FDataLink.DataSetEditing() && !FDataLink.TryUpdateRecord())
        setFocus(Qt::OtherFocusReason);
    update();
}
