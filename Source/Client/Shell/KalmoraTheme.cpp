// The product look of toolbars, menus and the status bar, and the list of
// toolbar themes by name.
#include "Shell/KalmoraTheme.h"
#include "Shell/KalmoraImageTable.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolBar>
#include <climits>

namespace {

// ---- colour arithmetic -----------------------------------------------------------------------

int R(TColor c) { return c & 0xFF; }
// Red is the low byte and blue the high one, the reverse of 0xRRGGBB: 16052204 splits into red
// 236, green 239 and blue 244.
int G(TColor c) { return (c >> 8) & 0xFF; }
int B(TColor c) { return (c >> 16) & 0xFF; }
// Clamps each channel before shifting, so Contrast can pass sums below 0 or above 255 without
// spilling into the neighbouring channel.
TColor RGB(int r, int g, int b) { return TColor(qBound(0, r, 255) | qBound(0, g, 255) << 8 | qBound(0, b, 255) << 16); }

// APercent of A and the rest of B.
TColor Mix(TColor A, TColor B_, int APercent)
{
    // System colours are resolved first, since R, G and B read plain channel bytes. The 50 in the
    // formula rounds to the nearest value: 94 and 255 at 70 percent give (6580 + 7650 + 50) / 100
    // = 142.
    const TColor a = ColorToRGB(A), b = ColorToRGB(B_);
    const auto ch = [APercent](int x, int y) { return (x * APercent + y * (100 - APercent) + 50) / 100; };
    return RGB(ch(R(a), R(b)), ch(G(a), G(b)), ch(B(a), B(b)));
}

int Luminance(TColor c)
{
    // The weights add up to 256, so the shift brings the result back to 0 to 255: white gives 255
    // and the toolbar colour (236, 239, 244) gives 238.
    return (R(c) * 77 + G(c) * 150 + B(c) * 29) >> 8;
}

// Moves AColor away from ABack until their brightness differs by AAmount
// (out of 255), darker against a light background, lighter against a dark one.
TColor Contrast(TColor AColor, TColor ABack, int AAmount)
{
    const TColor c = ColorToRGB(AColor), b = ColorToRGB(ABack);
    const int diff = Luminance(c) - Luminance(b);
    if (qAbs(diff) >= AAmount)
        return c;
    // The shift also carries a colour across the background's brightness when it starts on the
    // wrong side. Brightness 221 on 238 with an amount of 50 has a difference of -17, so each
    // channel moves by -33 and ends 50 darker. A channel that is clamped at 0 or 255 can leave the
    // difference smaller than asked.
    const int shift = Luminance(b) >= 128 ? -(AAmount + diff) : AAmount - diff;
    return RGB(R(c) + shift, G(c) + shift, B(c) + shift);
}

// The colours a 4-bit display shows.
constexpr TColor VgaColors[] = {clBlack, clMaroon, clGreen,  clOlive, clNavy, clPurple, clTeal, clGray,
                                clSilver, clRed,   clLime,   clYellow, clBlue, clFuchsia, clAqua, clWhite};

TColor Nearest(TColor AColor, int ABitsPerPixel)
{
    // clNone means that nothing is painted, so it must not be turned into a real colour. From 24
    // bits up every channel value can be shown as it is.
    if (AColor == clNone || ABitsPerPixel >= 24)
        return AColor;
    const TColor c = ColorToRGB(AColor);
    if (ABitsPerPixel >= 12) {
        // Channels of 5, 6 and 5 bits (16), 5 (15) or 4 (12), widened again.
        const int rb = ABitsPerPixel >= 15 ? 5 : 4;
        // Only depths from 16 bits give green its sixth bit; at 15 bits and below it has as many
        // as red and blue.
        const int gb = ABitsPerPixel >= 16 ? 6 : rb;
        const auto q = [](int v, int bits) {
            const int top = (1 << bits) - 1;
            // The division by 255 must come first, because its truncation picks the step that the
            // rest widens again. With 5 bits, 94 becomes step 11 and then 90.
            return (v * top + 127) / 255 * 255 / top;
        };
        return RGB(q(R(c), rb), q(G(c), gb), q(B(c), rb));
    }
    TColor best = clBlack;
    int bestDistance = INT_MAX;
    for (TColor v : VgaColors) {
        // Squared distance over the three channels. The toolbar colour (236, 239, 244) is 738 from
        // white and 6849 from silver, so it becomes white.
        const int d = (R(v) - R(c)) * (R(v) - R(c)) + (G(v) - G(c)) * (G(v) - G(c)) + (B(v) - B(c)) * (B(v) - B(c));
        // The strict comparison keeps the earlier entry of VgaColors on a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = v;
        }
    }
    return best;
}

QColor Q(TColor c)
{
    return ColorToQColor(c);
}

// ---- shared glyphs ---------------------------------------------------------------------------

enum { MenuGlyphSubmenu, MenuGlyphCheck, MenuGlyphRadio, MenuGlyphDropDown };

// One glyph list serves all theme objects: the constructor that raises the count from 0 builds it
// and the destructor that brings it back to 0 frees it.
QList<QImage> *SharedGlyphs = nullptr;
int SharedGlyphUsers = 0;

// The images must stand in the order of the enum above, which indexes the list. They are black on
// transparent because PaintMenuItem tints them with the text colour of the item's state.
QList<QImage> MakeGlyphs()
{
    const auto canvas = [](auto draw) {
        QImage img(16, 16, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        draw(p);
        return img;
    };
    return {
        canvas([](QPainter &p) { p.drawPolygon(QPolygonF({QPointF(6, 4), QPointF(10, 8), QPointF(6, 12)})); }),
        canvas([](QPainter &p) {
            p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12, 5)}));
        }),
        canvas([](QPainter &p) { p.drawEllipse(QPointF(8, 8), 3, 3); }),
        canvas([](QPainter &p) { p.drawPolygon(QPolygonF({QPointF(5, 6.5), QPointF(11, 6.5), QPointF(8, 9.5)})); }),
    };
}

// ---- theme registry --------------------------------------------------------------------------

QHash<QString, TKToolbarThemeFactory> &Themes()
{
    // A local static is built on first use, so a registration that runs during static
    // initialisation finds the table ready whatever the order.
    static QHash<QString, TKToolbarThemeFactory> themes;
    return themes;
}

// Registered here, beside the registry, so the theme is there whenever the
// registry is used.
const bool KalmoraThemeRegistered = [] {
    RegisterToolbarTheme(QStringLiteral("KalmoraTheme"), [] { return new TKalmoraTheme(); });
    return true;
}();

bool HasProperty(const QWidget *AWidget, const char *AName)
{
    // An unset property reads as false, and so does a null widget.
    return AWidget && AWidget->property(AName).toBool();
}

TKThemeItemInfo ButtonInfo(const QStyleOption &AOption)
{
    TKThemeItemInfo item;
    item.Enabled = AOption.state & QStyle::State_Enabled;
    // Keyboard focus counts as hover, so a focused button gets the hot look without the mouse.
    item.Hover = AOption.state & (QStyle::State_MouseOver | QStyle::State_HasFocus);
    item.Pushed = AOption.state & QStyle::State_Sunken;
    item.Selected = AOption.state & QStyle::State_On;
    return item;
}

}

// ---- states ----------------------------------------------------------------------------------

TKThemeButtonState ThemeButtonState(const TKThemeItemInfo &AItem)
{
    using S = TKThemeButtonState;
    // The order of the tests is the priority. Disabled wins over everything, then an open popup,
    // then pushed, so a checked button that is held down shows Pushed and not Selected.
    if (!AItem.Enabled)
        return AItem.Selected ? S::SelectedDisabled : S::Disabled;
    if (AItem.PopupParent)
        return S::PopupParent;
    if (AItem.Pushed)
        return S::Pushed;
    if (AItem.Selected)
        return AItem.Hover ? S::SelectedHot : S::Selected;
    return AItem.Hover ? S::Hot : S::Normal;
}

TKThemeMenuState ThemeMenuState(const TKThemeItemInfo &AItem)
{
    using S = TKThemeMenuState;
    // Pushed, Selected and PopupParent play no part here; PaintMenuItem shows a check mark through
    // a separate box in the button colours.
    if (!AItem.Enabled)
        return AItem.Hover ? S::DisabledHot : S::Disabled;
    return AItem.Hover ? S::Hot : S::Normal;
}

// ---- theme -----------------------------------------------------------------------------------

TKalmoraTheme::TKalmoraTheme(const QString &AName, QStyle *ABase)
    : QProxyStyle(ABase ? ABase : QStyleFactory::create(QApplication::style() ? QApplication::style()->name()
                                                                               : QStringLiteral("Fusion")))
    , FName(AName)
{
    // This test must stay paired with the one in the destructor, as the count decides when the
    // shared list is freed.
    if (SharedGlyphUsers++ == 0)
        SharedGlyphs = new QList<QImage>(MakeGlyphs());
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen, full colour depth is assumed.
    SetupColorCache(screen ? screen->depth() : 32);
}

TKalmoraTheme::~TKalmoraTheme()
{
    if (--SharedGlyphUsers == 0) {
        delete SharedGlyphs;
        SharedGlyphs = nullptr;
    }
}

const QList<QImage> &TKalmoraTheme::Glyphs()
{
    // Callers get an empty list when no theme object exists, which is why PaintMenuItem compares
    // the size before indexing. The reference to the shared list ends with the last theme.
    static const QList<QImage> none;
    return SharedGlyphs ? *SharedGlyphs : none;
}

int TKalmoraTheme::GlyphUsers()
{
    return SharedGlyphUsers;
}

void TKalmoraTheme::SetupColorCache(int ABitsPerPixel)
{
    // These view colours are set first because the separator and hot colours below are worked out
    // against ToolbarColor. Reducing them to the display depth waits until the end, so the mixing
    // works on full values.
    StatusBarColor = 16052204;
    ToolbarColor = 16052204;
    ToolBarHilightColor = 11305310;
    PopupOutterBorderColor = 15326936;
    PopupInnerBorderColor = ColorToRGB(clWindow);

    using BS = TKThemeButtonState;
    using MS = TKThemeMenuState;
    // Columns are fill, text and frame. The getters index the same rows with TKThemeItemPart, so
    // its values have to match this order.
    const auto button = [this](BS s, TColor fill, TColor text, TColor frame) {
        TColor *row = BtnItemColors[int(s)];
        row[0] = fill;
        row[1] = text;
        row[2] = frame;
    };
    const auto menu = [this](MS s, TColor fill, TColor text, TColor frame) {
        TColor *row = MenuItemColors[int(s)];
        row[0] = fill;
        row[1] = text;
        row[2] = frame;
    };

    if (ABitsPerPixel >= 12) {
        // Starts from the popup border colour (216, 222, 233), which is only 17 darker than the
        // toolbar, and darkens it to (183, 189, 200) to reach the 50 asked for.
        ToolbarSeparatorColor = Contrast(15326936, ToolbarColor, 50);
        PopupSeparatorColor = ToolbarSeparatorColor;
        const TColor hl = ToolBarHilightColor;
        // A lighter tint of the highlight, pushed away from the toolbar colour if the two are too
        // close, so that a hot button stands out.
        const TColor hot = Contrast(Mix(hl, clWindow, 70), ToolbarColor, 50);
        button(BS::Normal, clNone, clBtnText, clNone);
        button(BS::Disabled, clNone, clGrayText, clNone);
        button(BS::Hot, hot, clHighlightText, hl);
        button(BS::Pushed, Mix(hl, clBtnShadow, 80), clHighlightText, hl);
        button(BS::Selected, Mix(hl, clWindow, 25), clBtnText, hl);
        button(BS::SelectedHot, Mix(hl, clWindow, 50), clBtnText, hl);
        button(BS::SelectedDisabled, Mix(clBtnFace, clWindow, 50), clGrayText, Mix(clBtnShadow, clWindow, 60));
        // Takes the toolbar's fill and the popup's outer border colour, so the item and the popup
        // below it look joined.
        button(BS::PopupParent, ToolbarColor, clBtnText, PopupOutterBorderColor);
        menu(MS::Normal, clNone, clBtnText, clNone);
        menu(MS::Disabled, clNone, clGrayText, clNone);
        menu(MS::Hot, hl, clHighlightText, hl);
        menu(MS::DisabledHot, Mix(clGrayText, clWindow, 15), clGrayText, hl);
    } else {
        // Below 12 bits only sixteen colours remain and fine tints would fall together, so the
        // states are told apart by plain system colours.
        ToolbarSeparatorColor = clBtnShadow;
        PopupSeparatorColor = clBtnShadow;
        button(BS::Normal, clNone, clBtnText, clNone);
        button(BS::Disabled, clNone, clGrayText, clNone);
        button(BS::Hot, clBtnFace, clBtnText, clHighlight);
        button(BS::Pushed, clHighlight, clHighlightText, clHighlight);
        button(BS::Selected, clWindow, clBtnText, clHighlight);
        button(BS::SelectedHot, clHighlight, clHighlightText, clHighlight);
        button(BS::SelectedDisabled, clBtnFace, clGrayText, clBtnShadow);
        button(BS::PopupParent, clBtnFace, clBtnText, clBtnShadow);
        menu(MS::Normal, clNone, clBtnText, clNone);
        menu(MS::Disabled, clNone, clGrayText, clNone);
        menu(MS::Hot, clHighlight, clHighlightText, clHighlight);
        menu(MS::DisabledHot, clNone, clGrayText, clHighlight);
    }

    // Also resolves system colours to fixed values, even at full depth. A later change of the
    // system colours therefore shows only after SetupColorCache has run again.
    const auto nearest = [ABitsPerPixel](TColor &c) {
        if (c != clNone)
            c = Nearest(ColorToRGB(c), ABitsPerPixel);
    };
    for (TColor *c : {&StatusBarColor, &ToolbarColor, &ToolBarHilightColor, &PopupInnerBorderColor,
                      &PopupOutterBorderColor, &ToolbarSeparatorColor, &PopupSeparatorColor})
        nearest(*c);
    for (auto &row : BtnItemColors)
        for (TColor &c : row)
            nearest(c);
    for (auto &row : MenuItemColors)
        for (TColor &c : row)
            nearest(c);
}

TColor TKalmoraTheme::GetItemColor(const TKThemeItemInfo &AItem) const
{
    // MenuItem picks the table and with it the state function; the two state enums are separate
    // and must not index each other's table.
    const TColor fill = AItem.MenuItem ? MenuItemColors[int(ThemeMenuState(AItem))][int(TKThemeItemPart::Fill)]
                                       : BtnItemColors[int(ThemeButtonState(AItem))][int(TKThemeItemPart::Fill)];
    if (fill != clNone)
        return fill;
    // Nothing of its own: the view's colour shows.
    return AItem.ToolbarStyle ? ToolbarColor : (AItem.MenuItem ? PopupInnerBorderColor : clNone);
}

TColor TKalmoraTheme::GetItemTextColor(const TKThemeItemInfo &AItem) const
{
    const TColor text = AItem.MenuItem ? MenuItemColors[int(ThemeMenuState(AItem))][int(TKThemeItemPart::Text)]
                                       : BtnItemColors[int(ThemeButtonState(AItem))][int(TKThemeItemPart::Text)];
    return text != clNone ? text : ColorToRGB(AItem.Enabled ? clBtnText : clGrayText);
}

TColor TKalmoraTheme::GetItemFrameColor(const TKThemeItemInfo &AItem) const
{
    const TColor frame = AItem.MenuItem ? MenuItemColors[int(ThemeMenuState(AItem))][int(TKThemeItemPart::Frame)]
                                        : BtnItemColors[int(ThemeButtonState(AItem))][int(TKThemeItemPart::Frame)];
    // Only an item in toolbar style gets this substitute. For others clNone passes through and
    // PaintFrame leaves the frame out.
    if (frame == clNone && AItem.ToolbarStyle)
        return ColorToRGB(clBtnShadow);
    return frame;
}

QMargins TKalmoraTheme::GetMargins(int AMarginID) const
{
    // The order is left, top, right, bottom, so sizeFromContents adds 2 pixels to a toolbar
    // button's width and 6 to its height.
    return AMarginID == 2 ? QMargins(1, 3, 1, 3) : QMargins();
}

int TKalmoraTheme::GetIntegerMetrics(int AIndex)
{
    // Used below are 10 for the toolbar separator's extent, 20 for the gap before a caption, 21
    // for the margin beside the image column, 32 for the separator row, 36 for toolbar spacing, 60
    // for the menu panel and 65 for the space at the right of a menu item. An unknown index gives
    // -1, which would go straight into layout sums.
    switch (AIndex) {
    case 10:
        return 12;
    case 20:
        return 8;
    case 21:
    case 33:
    case 34:
    case 35:
        return 3;
    case 32:
        return 5;
    case 36:
    case 37:
    case 61:
    case 62:
        return 2;
    case 50:
        return 6;
    case 60:
    case 66:
        return 1;
    case 65:
        return 14;
    default:
        return -1;
    }
}

void TKalmoraTheme::PaintFrame(QPainter &ACanvas, const QRect &ARect, const TKThemeItemInfo &AItem) const
{
    const TColor fill = GetItemColor(AItem);
    const TColor frame = GetItemFrameColor(AItem);
    ACanvas.save();
    if (fill != clNone)
        ACanvas.fillRect(ARect, Q(fill));
    if (frame != clNone) {
        ACanvas.setPen(Q(frame));
        ACanvas.setBrush(Qt::NoBrush);
        // One pixel less each way, because a one-pixel pen draws on the line after the rectangle's
        // width and height and would leave the item.
        ACanvas.drawRect(ARect.adjusted(0, 0, -1, -1));
    }
    ACanvas.restore();
}

void TKalmoraTheme::PaintMenuItemFrame(QPainter &ACanvas, const QRect &ARect, const TKThemeItemInfo &AItem,
                                       int AGutter) const
{
    if (!AItem.ToolbarStyle) {
        // Painted before the frame, so that the fill of a hot item covers the gutter too.
        ACanvas.fillRect(QRect(ARect.left(), ARect.top(), AGutter, ARect.height()), Q(ToolbarColor));
        // Only a state of its own is framed: a plain item shows the popup.
        if (ThemeMenuState(AItem) != TKThemeMenuState::Normal && ThemeMenuState(AItem) != TKThemeMenuState::Disabled)
            PaintFrame(ACanvas, ARect.adjusted(1, 0, -1, 0), AItem);
    } else if (ThemeMenuState(AItem) != TKThemeMenuState::Normal) {
        // Here a disabled item is painted as well. Its table row is empty, so the getters supply
        // the toolbar colour and the button shadow.
        PaintFrame(ACanvas, ARect, AItem);
    }
}

void TKalmoraTheme::PaintPopupNCArea(QPainter &ACanvas, const QRect &ARect, const QLine &AParentEdge) const
{
    ACanvas.save();
    ACanvas.fillRect(ARect, Q(PopupInnerBorderColor));
    ACanvas.setPen(Q(PopupOutterBorderColor));
    ACanvas.setBrush(Qt::NoBrush);
    ACanvas.drawRect(ARect.adjusted(0, 0, -1, -1));
    // Popup and its parent item look as one piece.
    if (!AParentEdge.isNull()) {
        // Has to follow the border, since it overpaints a part of it in the toolbar colour, the
        // same fill the parent item has in its PopupParent state.
        ACanvas.setPen(Q(ToolbarColor));
        ACanvas.drawLine(AParentEdge);
    }
    ACanvas.restore();
}

void TKalmoraTheme::PaintSeparator(QPainter &ACanvas, const QRect &ARect, bool AInToolbar, bool AVertical,
                                   int AGutter) const
{
    ACanvas.save();
    if (AInToolbar) {
        ACanvas.setPen(Q(ToolbarSeparatorColor));
        // AVertical is the direction of the line, not of the toolbar: a horizontal toolbar is
        // divided by vertical lines.
        if (AVertical) {
            const int x = ARect.left() + ARect.width() / 2;
            ACanvas.drawLine(x, ARect.top() + 2, x, ARect.bottom() - 2);
        } else {
            const int y = ARect.top() + ARect.height() / 2;
            ACanvas.drawLine(ARect.left() + 2, y, ARect.right() - 2, y);
        }
    } else {
        ACanvas.fillRect(QRect(ARect.left(), ARect.top(), AGutter, ARect.height()), Q(ToolbarColor));
        ACanvas.setPen(Q(PopupSeparatorColor));
        const int y = ARect.top() + ARect.height() / 2;
        // Captions start 8 pixels after the gutter, so the line begins one pixel to the right of
        // them and runs to the item's edge.
        ACanvas.drawLine(ARect.left() + AGutter + 9, y, ARect.right(), y);
    }
    ACanvas.restore();
}

void TKalmoraTheme::PaintStatusBar(QPainter &ACanvas, const QRect &ARect) const
{
    ACanvas.fillRect(ARect, Q(StatusBarColor));
}

// Images up to 16 pixels wide give 16 + 6 + 2 = 24. PaintMenuItem and sizeFromContents both call
// this, which keeps the measured width in step with what is painted.
int TKalmoraTheme::MenuGutter(const QStyleOptionMenuItem &AOption) const
{
    // The image column plus the popup margin and two pixels.
    return qMax(AOption.maxIconWidth, 16) + 2 * GetIntegerMetrics(21) + 2;
}

void TKalmoraTheme::PaintMenuItem(QPainter &ACanvas, const QStyleOptionMenuItem &AOption, const QWidget *) const
{
    const QRect r = AOption.rect;
    const int gutter = MenuGutter(AOption);
    // Clears the whole row first, as plain items get no fill of their own from PaintMenuItemFrame.
    ACanvas.fillRect(r, Q(PopupInnerBorderColor));
    if (AOption.menuItemType == QStyleOptionMenuItem::Separator) {
        PaintSeparator(ACanvas, r, false, false, gutter);
        return;
    }
    TKThemeItemInfo item;
    item.MenuItem = true;
    item.Enabled = AOption.state & State_Enabled;
    item.Hover = AOption.state & State_Selected;
    PaintMenuItemFrame(ACanvas, r, item, gutter);

    // The image area: a checked item shows it framed in the button colours.
    const QRect image(r.left() + 1, r.top(), gutter - 2, r.height());
    const bool checked = AOption.checkType != QStyleOptionMenuItem::NotCheckable && AOption.checked;
    // The box leaves MenuItem unset and so takes the Selected or SelectedHot button colours. A
    // disabled checked item gets no box, just its greyed glyph. In a row 22 pixels high with a
    // gutter of 24, the box is 20 pixels square.
    if (checked && item.Enabled) {
        TKThemeItemInfo box;
        box.Selected = true;
        box.Hover = item.Hover;
        const int side = qMin(image.width(), image.height()) - 2;
        PaintFrame(ACanvas, QRect(image.center().x() - side / 2, image.center().y() - side / 2, side, side), box);
    }
    const QColor text = Q(GetItemTextColor(item));
    // An icon takes the place of the check or radio glyph, so on an enabled checked item with an
    // icon the box alone shows the check.
    if (!AOption.icon.isNull()) {
        const QPixmap pm = AOption.icon.pixmap(16, 16, item.Enabled ? QIcon::Normal : QIcon::Disabled);
        ACanvas.drawPixmap(image.center().x() - 8, image.center().y() - 8, pm);
    } else if (checked && Glyphs().size() > MenuGlyphRadio) {
        const QImage &g = Glyphs().at(AOption.checkType == QStyleOptionMenuItem::Exclusive ? MenuGlyphRadio : MenuGlyphCheck);
        ACanvas.drawImage(image.center().x() - 8, image.center().y() - 8, KalmoraTinted(g, text));
    }

    // Caption, then the shortcut after the tab.
    const QString caption = AOption.text.section(QLatin1Char('\t'), 0, 0);
    // Takes everything after the first tab: "Open", a tab and "Ctrl+O" give the caption "Open" and
    // the shortcut "Ctrl+O". Without a tab this is empty.
    const QString shortcut = AOption.text.section(QLatin1Char('\t'), 1);
    // Caption and shortcut share this rectangle, one aligned left and the other right. It ends 14
    // pixels early to leave room for the submenu arrow.
    const QRect textRect = r.adjusted(gutter + GetIntegerMetrics(20), 0, -GetIntegerMetrics(65), 0);
    ACanvas.save();
    ACanvas.setPen(text);
    ACanvas.setFont(AOption.font);
    ACanvas.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, caption);
    if (!shortcut.isEmpty())
        ACanvas.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, shortcut);
    ACanvas.restore();

    // The arrow fills x 6 to 10 of its image, so it lands 4 to 8 pixels inside the right edge.
    if (AOption.menuItemType == QStyleOptionMenuItem::SubMenu && Glyphs().size() > MenuGlyphSubmenu)
        ACanvas.drawImage(r.right() - 14, r.center().y() - 8, KalmoraTinted(Glyphs().at(MenuGlyphSubmenu), text));
}

void TKalmoraTheme::drawPrimitive(PrimitiveElement AElement, const QStyleOption *AOption, QPainter *APainter,
                                  const QWidget *AWidget) const
{
    switch (AElement) {
    case PE_PanelButtonTool:
        // Limited to direct children of a toolbar; tool buttons elsewhere keep the look of the
        // base style.
        if (AWidget && qobject_cast<QToolBar *>(AWidget->parentWidget())) {
            const TKThemeItemInfo item = ButtonInfo(*AOption);
            // Plain buttons paint nothing, so whatever lies behind them shows, including on a
            // toolbar whose background is switched off. The return below still keeps the base
            // style from drawing its own panel.
            if (ThemeButtonState(item) != TKThemeButtonState::Normal &&
                ThemeButtonState(item) != TKThemeButtonState::Disabled)
                PaintFrame(*APainter, AOption->rect, item);
            return;
        }
        break;
    case PE_IndicatorToolBarSeparator:
        // The option's horizontal state describes the toolbar, so it asks for a vertical line.
        PaintSeparator(*APainter, AOption->rect, true, AOption->state & State_Horizontal, 0);
        return;
    case PE_IndicatorToolBarHandle:
        return; // toolbars are not dragged
    case PE_PanelToolBar:
        if (!HasProperty(AWidget, KalmoraToolBarNoBackground))
            APainter->fillRect(AOption->rect, Q(ToolbarColor));
        return;
    case PE_PanelMenu:
    case PE_FrameMenu:
        if (qobject_cast<const QMenu *>(AWidget)) {
            QLine edge;
            // Where the popup hangs below its menu-bar item the shared edge is opened up.
            const auto *menu = static_cast<const QMenu *>(AWidget);
            for (QObject *o : menu->menuAction()->associatedObjects()) {
                auto *bar = qobject_cast<QMenuBar *>(o);
                // The action can belong to several widgets; only the bar that has it open at this
                // moment shares an edge with the popup.
                if (!bar || bar->activeAction() != menu->menuAction())
                    continue;
                const QRect item = bar->actionGeometry(menu->menuAction());
                // The item's last pixel row in popup coordinates. For a popup directly below the
                // bar its y is -1, so y + 1 is 0; one pixel either way is accepted. A popup opened
                // elsewhere fails the test and keeps its closed border.
                const QPoint below = bar->mapToGlobal(item.bottomLeft()) - menu->mapToGlobal(QPoint(0, 0));
                if (qAbs(below.y() + 1) <= 1) {
                    // Stays inside both side borders. An item 50 wide, flush with the left of a
                    // popup 120 wide, opens x 1 to 48, which leaves the item's frame at 0 and 49
                    // joined to the popup's border.
                    const int left = qMax(1, below.x() + 1), right = qMin(AOption->rect.width() - 2, below.x() + item.width() - 2);
                    if (right >= left)
                        edge = QLine(left, 0, right, 0);
                }
            }
            PaintPopupNCArea(*APainter, AOption->rect, edge);
            return;
        }
        break;
    case PE_PanelMenuBar:
        APainter->fillRect(AOption->rect, Q(ToolbarColor));
        return;
    case PE_FrameStatusBarItem:
        return; // flat status bar
    default:
        break;
    }
    QProxyStyle::drawPrimitive(AElement, AOption, APainter, AWidget);
}

void TKalmoraTheme::drawControl(ControlElement AElement, const QStyleOption *AOption, QPainter *APainter,
                                const QWidget *AWidget) const
{
    switch (AElement) {
    case CE_MenuItem:
        // An option of another type falls through to the base style instead of being read as a
        // menu item.
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(AOption)) {
            PaintMenuItem(*APainter, *item, AWidget);
            return;
        }
        break;
    case CE_MenuEmptyArea:
        APainter->fillRect(AOption->rect, Q(PopupInnerBorderColor));
        return;
    case CE_MenuBarEmptyArea:
        APainter->fillRect(AOption->rect, Q(ToolbarColor));
        return;
    case CE_MenuBarItem:
        if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(AOption)) {
            APainter->fillRect(mi->rect, Q(ToolbarColor));
            TKThemeItemInfo item;
            item.Enabled = mi->state & State_Enabled;
            item.Hover = mi->state & State_Selected;
            // Sunken alone is not enough: the item must also be the selected one. MenuItem stays
            // unset, so the bar uses the button table and its PopupParent row.
            item.PopupParent = (mi->state & State_Sunken) && item.Hover;
            if (item.Hover)
                PaintFrame(*APainter, mi->rect, item);
            APainter->save();
            APainter->setPen(Q(item.Hover ? GetItemTextColor(item) : ColorToRGB(item.Enabled ? clBtnText : clGrayText)));
            APainter->setFont(mi->font);
            APainter->drawText(mi->rect, Qt::AlignCenter | Qt::TextShowMnemonic, mi->text);
            APainter->restore();
            return;
        }
        break;
    case CE_ToolBar:
        if (!HasProperty(AWidget, KalmoraToolBarNoBackground))
            APainter->fillRect(AOption->rect, Q(ToolbarColor));
        return;
    default:
        break;
    }
    QProxyStyle::drawControl(AElement, AOption, APainter, AWidget);
}

int TKalmoraTheme::pixelMetric(PixelMetric AMetric, const QStyleOption *AOption, const QWidget *AWidget) const
{
    switch (AMetric) {
    case PM_ToolBarSeparatorExtent:
        return GetIntegerMetrics(10);
    case PM_ToolBarHandleExtent:
        // Goes with the handle that drawPrimitive leaves unpainted; a non-zero extent would show
        // as an empty gap.
        return 0;
    case PM_ToolBarItemSpacing:
        return GetIntegerMetrics(36);
    case PM_MenuPanelWidth:
        return GetIntegerMetrics(60);
    case PM_MenuBarPanelWidth:
    case PM_ToolBarFrameWidth:
        return 0;
    default:
        return QProxyStyle::pixelMetric(AMetric, AOption, AWidget);
    }
}

QSize TKalmoraTheme::sizeFromContents(ContentsType AType, const QStyleOption *AOption, const QSize &ASize,
                                      const QWidget *AWidget) const
{
    QSize size = QProxyStyle::sizeFromContents(AType, AOption, ASize, AWidget);
    if (AType == CT_MenuItem) {
        if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(AOption)) {
            // Just the height is replaced, by 5 + 2 = 7 pixels; the width from the base style
            // stays.
            if (mi->menuItemType == QStyleOptionMenuItem::Separator)
                return QSize(size.width(), GetIntegerMetrics(32) + 2);
            // Room for the gutter, the caption margins and the submenu arrow.
            const int text = mi->fontMetrics.horizontalAdvance(mi->text.section(QLatin1Char('\t'), 0, 0)) +
                             (mi->text.contains(QLatin1Char('\t'))
                                  ? 24 + mi->fontMetrics.horizontalAdvance(mi->text.section(QLatin1Char('\t'), 1))
                                  : 0);
            // Must add up the same parts that PaintMenuItem lays out. A caption of 40 and a
            // shortcut of 50 give 40 + 24 + 50 = 114, and with gutter 24, gap 8 and right margin
            // 14 the item needs 160. A wider result from the base style is kept.
            size.setWidth(qMax(size.width(), MenuGutter(*mi) + GetIntegerMetrics(20) + text + GetIntegerMetrics(65)));
            // Leaves 3 pixels above and below a 16-pixel icon.
            size.setHeight(qMax(size.height(), 22));
        }
    } else if (AType == CT_ToolButton && AWidget && qobject_cast<QToolBar *>(AWidget->parentWidget())) {
        const QMargins m = GetMargins(2);
        size += QSize(m.left() + m.right(), m.top() + m.bottom());
    }
    return size;
}

void TKalmoraTheme::polish(QWidget *AWidget)
{
    QProxyStyle::polish(AWidget);
    if (qobject_cast<QStatusBar *>(AWidget)) {
        // The palette gets a copy of the colour as it is now. A widget already polished does not
        // follow a later SetupColorCache until it is polished again.
        QPalette pal = AWidget->palette();
        pal.setColor(QPalette::Window, Q(StatusBarColor));
        AWidget->setPalette(pal);
        AWidget->setAutoFillBackground(true);
    } else if (qobject_cast<QMenuBar *>(AWidget)) {
        QPalette pal = AWidget->palette();
        pal.setColor(QPalette::Window, Q(ToolbarColor));
        AWidget->setPalette(pal);
    }
}

// ---- registry --------------------------------------------------------------------------------

void RegisterToolbarTheme(const QString &AName, const TKToolbarThemeFactory &AFactory)
{
    // Registering a name a second time replaces the earlier factory.
    Themes().insert(AName, AFactory);
}

QStringList ToolbarThemeNames()
{
    (void)KalmoraThemeRegistered;
    QStringList names = Themes().keys();
    // The hash has no fixed order, so sorting gives the list the same order on each call.
    names.sort();
    return names;
}

QStyle *CreateToolbarTheme(const QString &AName)
{
    (void)KalmoraThemeRegistered;
    const auto it = Themes().constFind(AName);
    // Each call makes a new style object that belongs to the caller; an unknown name gives null.
    return it == Themes().constEnd() ? nullptr : (*it)();
}

bool SelectToolbarTheme(const QString &AName)
{
    // The new style exists before the old one goes. When one TKalmoraTheme replaces another, the
    // glyph count goes from 1 to 2 and back, so the shared glyphs are not rebuilt. An unknown name
    // leaves the current style in place.
    QStyle *style = CreateToolbarTheme(AName);
    if (!style)
        return false;
    // The application takes ownership of the style and deletes the one it had set before, so
    // pointers to that one must not be kept.
    QApplication::setStyle(style);
    return true;
}
