// A plain container that draws a thin flat border on chosen sides and a
// one-line caption; aligned children stay inside the border.
#pragma once

#include "Graphics/OrbelTypes.h"
#include "Grid/OrbelGridTypes.h"

#include <QWidget>

class TKPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TKPanel(QWidget *Parent = nullptr);

    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    quint8 Borders() const { return FBorders; }
    void SetBorders(quint8 Value);
    TColor FlatBorderColor() const { return FFlatBorderColor; }
    void SetFlatBorderColor(TColor Value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int Value);
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    bool ParentBackground() const { return FParentBackground; }
    void SetParentBackground(bool Value);
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment Value);
    TKVerticalAlignment VerticalAlignment() const { return FVerticalAlignment; }
    void SetVerticalAlignment(TKVerticalAlignment Value);
    TKFont Font() const { return FFont; }
    void SetFont(const TKFont &Value);

    // Where aligned children go: inside the flat border's sides.
    QRect ClientRect() const;
    // Focuses the panel and then its first focusable child.
    void SetFocus();
    void SetFocusBySelf() { setFocus(); }

    TNotifyEvent OnResize;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void Realign();

    bool FFlat = true;
    quint8 FBorders = Sides::All;
    TColor FFlatBorderColor = clBtnShadow;
    int FBevelWidth = 1;
    TColor FColor = clBtnFace;
    bool FParentBackground = false;
    QString FCaption;
    TAlignment FAlignment = taCenter;
    TKVerticalAlignment FVerticalAlignment = kvaMiddle;
    TKFont FFont;
};
