// The program's own look of toolbars, menus and the status bar. It is a
// style laid over the application's own: it paints toolbar buttons, menu
// bars, pop-up menus, separators and the status bar in the product colours
// and leaves every other element to the style below it. Themes are kept by
// name; the main window selects "KalmoraTheme".
#pragma once

#include "Colors.h"

#include <QImage>
#include <QList>
#include <QMargins>
#include <QProxyStyle>
#include <functional>

class QStyleOptionMenuItem;

// Set on a toolbar whose parent shows through it (the theme then paints no
// toolbar background).
inline constexpr char KalmoraToolBarNoBackground[] = "KalmoraNoBackground";

// Rows of the button colour table.
enum class TKThemeButtonState { Normal, Disabled, Hot, Pushed, Selected, SelectedHot, SelectedDisabled, PopupParent };
// Rows of the menu-item colour table.
enum class TKThemeMenuState { Normal, Disabled, Hot, DisabledHot };
// Columns of both tables.
enum class TKThemeItemPart { Fill, Text, Frame };

// What the theme needs to know of an item it paints.
struct TKThemeItemInfo
{
    bool MenuItem = false;     // an item of a menu, else a button
    bool Enabled = true;
    bool Hover = false;        // under the mouse or the keyboard
    bool Pushed = false;
    bool Selected = false;     // checked
    bool PopupParent = false;  // its pop-up is open
    bool ToolbarStyle = false; // shown in a toolbar-style view
};

class TKalmoraTheme : public QProxyStyle
{
    Q_OBJECT
public:
    // ABase: the style below (the theme owns it); null takes a new instance
    // of the application's style.
    explicit TKalmoraTheme(const QString &AName = QStringLiteral("KalmoraTheme"), QStyle *ABase = nullptr);
    ~TKalmoraTheme() override;

    QString Name() const { return FName; }

    TColor StatusBarColor = 16052204;
    TColor ToolbarColor = 16052204;
    TColor ToolBarHilightColor = 11305310;
    TColor PopupInnerBorderColor = clWindow;
    TColor PopupOutterBorderColor = 15326936;
    TColor ToolbarSeparatorColor = clBtnShadow;
    TColor PopupSeparatorColor = clBtnShadow;
    // Fill, text and frame per state; clNone: the part is not drawn.
    TColor BtnItemColors[8][3];
    TColor MenuItemColors[4][3];

    // Rebuilds the colours for a display of that depth (bits per pixel):
    // blends from 12 bits up, plain system colours below; every colour is
    // finally the nearest one the display shows.
    void SetupColorCache(int ABitsPerPixel);

    TColor GetItemColor(const TKThemeItemInfo &AItem) const;
    TColor GetItemTextColor(const TKThemeItemInfo &AItem) const;
    TColor GetItemFrameColor(const TKThemeItemInfo &AItem) const;
    // Margin 2 (button items) is 1 left and right, 3 top and bottom; the
    // others are none.
    QMargins GetMargins(int AMarginID) const;
    int GetPopupShadowType() const { return 2; }
    // The metric numbers the theme sets; -1 leaves the default.
    static int GetIntegerMetrics(int AIndex);

    void PaintFrame(QPainter &ACanvas, const QRect &ARect, const TKThemeItemInfo &AItem) const;
    void PaintMenuItemFrame(QPainter &ACanvas, const QRect &ARect, const TKThemeItemInfo &AItem, int AGutter) const;
    // AParentEdge: the part of the border that touches the parent item (empty when none).
    void PaintPopupNCArea(QPainter &ACanvas, const QRect &ARect, const QLine &AParentEdge) const;
    void PaintSeparator(QPainter &ACanvas, const QRect &ARect, bool AInToolbar, bool AVertical, int AGutter) const;
    void PaintStatusBar(QPainter &ACanvas, const QRect &ARect) const;

    // The theme glyphs (submenu arrow, check mark, radio dot), 16 pixels,
    // shared by every theme object: made by the first, freed with the last.
    static const QList<QImage> &Glyphs();
    static int GlyphUsers();

    // Style hooks.
    void drawPrimitive(PrimitiveElement AElement, const QStyleOption *AOption, QPainter *APainter,
                       const QWidget *AWidget = nullptr) const override;
    void drawControl(ControlElement AElement, const QStyleOption *AOption, QPainter *APainter,
                     const QWidget *AWidget = nullptr) const override;
    int pixelMetric(PixelMetric AMetric, const QStyleOption *AOption = nullptr,
                    const QWidget *AWidget = nullptr) const override;
    QSize sizeFromContents(ContentsType AType, const QStyleOption *AOption, const QSize &ASize,
                           const QWidget *AWidget) const override;
    void polish(QWidget *AWidget) override;
    using QProxyStyle::polish;

private:
    void PaintMenuItem(QPainter &ACanvas, const QStyleOptionMenuItem &AOption, const QWidget *AWidget) const;
    int MenuGutter(const QStyleOptionMenuItem &AOption) const;

    QString FName;
};

// The theme's row of a state.
TKThemeButtonState ThemeButtonState(const TKThemeItemInfo &AItem);
TKThemeMenuState ThemeMenuState(const TKThemeItemInfo &AItem);

// Themes by name.
using TKToolbarThemeFactory = std::function<QStyle *()>;
void RegisterToolbarTheme(const QString &AName, const TKToolbarThemeFactory &AFactory);
QStringList ToolbarThemeNames();
// A new style of that theme (null for an unknown name); the caller owns it.
QStyle *CreateToolbarTheme(const QString &AName);
// Makes the theme the application's style; false for an unknown name.
bool SelectToolbarTheme(const QString &AName);
