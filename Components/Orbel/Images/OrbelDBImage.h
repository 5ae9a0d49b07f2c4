// Shows the picture stored in a blob field and lets the user replace it:
// the format is told from the blob's first bytes, large pictures shrink (and
// small ones may grow) proportionally, and a changed picture is written back
// when the record is updated. A picture that cannot be written back leaves
// the blob as it was and reports the error; only removing the picture
// empties the field.
#pragma once

#include "Images/OrbelFieldDataLink.h"
#include "Images/OrbelPicture.h"

#include <QFont>
#include <QWidget>

// The header stays clear of the library's shared enumerations so that code
// which also includes the dataset layer can use the control; TColor is the
// library's colour type, redeclared alike.
using TColor = qint32;

class QIODevice;
class TDataSource;
class TField;

enum class TKImageBorderStyle { bsNone, bsSingle };

// Supplies a picture for a blob whose format is not recognised.
using TKLoadCustomImageEvent = std::function<void(QObject *Sender, TKPicture &B, QIODevice &Stream)>;

class TKDBImage : public QWidget
{
    Q_OBJECT
public:
    explicit TKDBImage(QWidget *Parent = nullptr);
    ~TKDBImage() override;

    TDataSource *DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource *Value);
    QString DataField() const { return FDataLink.FieldName(); }
    void SetDataField(const QString &Value) { FDataLink.SetFieldName(Value); }
    bool ReadOnly() const { return FDataLink.ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink.SetReadOnly(Value); }
    TField *Field() const { return FDataLink.Field(); }
    TKFieldDataLink &DataLink() { return FDataLink; }

    TKPicture &Picture() { return FPicture; }
    // Copies the picture.
    void SetPicture(const TKPicture &Value) { FPicture.Assign(Value); }
    bool AutoDisplay() const { return FAutoDisplay; }
    // Turning it on loads the picture.
    void SetAutoDisplay(bool Value);
    TKImageBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TKImageBorderStyle Value);
    bool Center() const { return FCenter; }
    void SetCenter(bool Value);
    bool ShrinkToFit() const { return FShrinkToFit; }
    void SetShrinkToFit(bool Value);
    bool ZoomToFit() const { return FZoomToFit; }
    void SetZoomToFit(bool Value);
    bool QuickDraw() const { return FQuickDraw; }
    void SetQuickDraw(bool Value) { FQuickDraw = Value; }
    // Shown while there is no picture.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    QFont Font() const { return FFont; }
    void SetFont(const QFont &Value);
    TColor FontColor() const { return FFontColor; }
    void SetFontColor(TColor Value);
    bool PictureLoaded() const { return FPictureLoaded; }

    // Reads the record's picture when it is not loaded yet.
    void LoadPicture();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    // Removes the picture when the record may be edited.
    void ClearPicture();
    void LoadFromFile(const QString &FileName);
    void SaveToFile(const QString &FileName);

    // The area inside the border.
    QRect ClientArea() const;
    // Where the picture is drawn in the client area (empty without one).
    QRect PictureRect() const;
    // The picture W x H fitted proportionally into R, centred across.
    static QRect FitPictureRect(int W, int H, const QRect &R);
    // Reads a blob into Target: its kind from the first bytes, the custom
    // hook for unknown ones; Target is cleared when nothing could be read.
    static void ReadPicture(const QByteArray &Blob, TKPicture &Target, QObject *Sender,
                            const TKLoadCustomImageEvent &OnLoadCustomImage);

    TKLoadCustomImageEvent OnLoadCustomImage;

protected:
    void DataChange();
    void UpdateData();
    void PictureChanged();
    void ReadFromField(TKPicture &Target);

    void paintEvent(QPaintEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void focusInEvent(QFocusEvent *Event) override;
    void focusOutEvent(QFocusEvent *Event) override;

private:
    TKFieldDataLink FDataLink;
    TKPicture FPicture;
    TKImageBorderStyle FBorderStyle = TKImageBorderStyle::bsSingle;
    bool FAutoDisplay = true;
    bool FShrinkToFit = false;
    bool FCenter = true;
    bool FPictureLoaded = false;
    bool FQuickDraw = true;
    bool FZoomToFit = false;
    QString FCaption;
    TColor FColor;
    QFont FFont;
    TColor FFontColor;
};
