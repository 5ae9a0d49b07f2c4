// The product's look: grid colour schemes with the flat footer drawing, and
// the theme every dialog and screen applies to its controls.
#include "Shell/KalmoraResources.h"

#include "Calendar/OrbelCalendars.h"
#include "DisplayScale.h"
#include "Editors/OrbelEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelGroupBox.h"
#include "FormControls/OrbelLabel.h"
#include "FormControls/OrbelPanel.h"
#include "Graphics/OrbelGraphics.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelRenders.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraTheme.h"
#include "ListControls/OrbelComboBox.h"
#include "ListControls/OrbelListBox.h"
#include "Pages/OrbelPageControl.h"

#include <QPainter>
#include <QToolBar>
#include <QWidget>

namespace {
// Builds the grid renderers of the data module and dresses the controls of a form in matching
// colours, fonts and sizes. CreateGridSchemes makes the renderers and hooks the two footer
// handlers into the flat ones. ApplyKalmoraTheme walks down the widget tree, sets the font family
// and passes each control to ThemeControl, which picks the helper for its kind; a grid goes on to
// its columns. The two halves meet in FlatGridScheme: ThemeGrid compares a grid's style with that
// pointer, so the schemes must exist and the grid's style must be assigned before the form is
// themed.
constexpr TColor ThemeAccent = 0xAC815E;
constexpr TColor ThemeLight = 0xF4EFEC;
constexpr TColor ThemeHeader = 0xE9DED8;

// The four glassy schemes differ only in these arguments; glow height and border are fixed here.
// The shine colour is stored even when shineOn is false.
TKGlassyStyleRender *Glassy(QObject *owner, const char *name, TColor header, TColor back, TColor fore, TColor shine,
                            bool shineOn)
{
    auto *r = new TKGlassyStyleRender(owner);
    r->setObjectName(QLatin1String(name));
    r->SetHeaderColor(header);
    r->BackColor = back;
    r->ForeColor = fore;
    r->ShineColor = shine;
    r->Shine = shineOn;
    r->GlowHeight = 9;
    r->SetBorderColor(clWhite);
    return r;
}

// Background of columns the user cannot edit, applied only in grids that use FlatGridScheme.
constexpr TColor ThemeReadOnlyColumn = 0xF0E9E5;

// Sizes of the theme follow the display scale as images and fonts do.
int Scaled(int v, double scale)
{
    return ScaleByFactor(v, float(scale));
}

// Works on a copy and replaces the family alone, so size and style chosen in the form survive. An
// empty name, which is what callers pass when there is no data module, returns the font unchanged.
TKFont WithFamily(TKFont f, const QString &fontName)
{
    if (!fontName.isEmpty())
        f.setFamily(fontName);
    return f;
}

// A column's list is a copy, so the toolbar list is recognised by its shared
// data or, after a rescale made new lists, by its pictures.
bool IsToolBarImages(const QList<QImage> &AImages)
{
    // Two empty lists compare equal, so without this test a column with no pictures would match a
    // toolbar list that is still empty and have its image scaling switched off.
    if (AImages.isEmpty() || !KalmoraGlobalResources)
        return false;
    // Both toolbar sizes count. The shared-data test comes first because it answers without
    // looking at the pictures; the comparison by content is the fallback.
    for (const QList<QImage> *list : {&KalmoraGlobalResources->imgToolBars, &KalmoraGlobalResources->imgToolBars16})
        if (AImages.isSharedWith(*list) || AImages == *list)
            return true;
    return false;
}

// The plain and the data-bound image column are separate classes, so both casts are needed.
// ThemeGridColumn uses the answer to keep picture columns out of the read-only shade.
bool IsImageColumn(const TKCustomColumn *AColumn)
{
    return dynamic_cast<const TKImageColumn *>(AColumn) || dynamic_cast<const TKDBImageColumn *>(AColumn);
}

// What the column's kind and options allow, not what its field allows at the
// moment: the theme runs when the form is made, before any dataset opens.
bool ColumnCanEdit(const TKCustomColumn *AColumn)
{
    // Both must agree: the style says the kind of column is able to edit, the option says this
    // column may. Either one missing makes the column read-only for the theme.
    return AColumn->ColumnStyle().Contains(kcsCanEdit) && AColumn->Options().Contains(kcoCanEdit);
}

void ThemeGridColumn(TKCustomColumn *AColumn, bool AFlat, const QString &AFontName, double AScale)
{
    AColumn->SetFont(WithFamily(AColumn->Font(), AFontName));
    // In a flat grid every column's colour is overwritten: a text column without kcoCanEdit gets
    // the read-only shade, while an editable column or an image column goes back to clDefault. In
    // other grids the colour set by the form stays.
    if (AFlat)
        AColumn->SetColor(!ColumnCanEdit(AColumn) && !IsImageColumn(AColumn) ? ThemeReadOnlyColumn : clDefault);
    if (TKColumnHeader *header = AColumn->Header()) {
        header->SetColor(clDefault);
        header->SetFont(WithFamily(header->Font(), AFontName));
        header->SetGroupTitleFont(WithFamily(header->GroupTitleFont(), AFontName));
    }
    if (TKColumnFooter *footer = AColumn->Footer())
        footer->SetFont(WithFamily(footer->Font(), AFontName));

    // The first matching cast wins. Plain and data-bound columns need their own branches because
    // their members differ in name and form, such as SetItemHeight against ItemHeight; a change to
    // one branch usually belongs in its twin too.
    if (auto *image = dynamic_cast<TKImageColumn *>(AColumn)) {
        // The toolbar list is rescaled with the display already.
        image->SetScaleImages(!IsToolBarImages(image->Images()));
    } else if (auto *dbImage = dynamic_cast<TKDBImageColumn *>(AColumn)) {
        dbImage->ScaleImages = !IsToolBarImages(dbImage->Images());
    } else if (auto *combo = dynamic_cast<TKComboBoxColumn *>(AColumn)) {
        combo->DropdownColor = ThemeWindowColor;
        combo->DropDownWidth = 0;
        combo->DropDownBorderColor = ThemeAccent;
        combo->DropDownHighlightColor = ThemeAccent;
        // The height is worked out from the fixed base of 18, not from the current height, so
        // theming the same column again does not enlarge it step by step.
        combo->SetItemHeight(Scaled(18, AScale));
    } else if (auto *dbCombo = dynamic_cast<TKDBComboBoxColumn *>(AColumn)) {
        dbCombo->DropdownColor = ThemeWindowColor;
        dbCombo->DropDownWidth = 0;
        dbCombo->DropdownBorderColor = ThemeAccent;
        dbCombo->DropdownHighlightColor = ThemeAccent;
        dbCombo->ItemHeight = Scaled(18, AScale);
    } else if (auto *check = dynamic_cast<TKCheckBoxColumn *>(AColumn)) {
        check->BorderColor = ThemeBorderColor;
        check->BoxColor = clWhite;
        // Without the data module the column keeps the images it has, but the index below is still
        // set.
        if (KalmoraGlobalResources)
            check->SetImages(KalmoraGlobalResources->imgCheckBoxes);
        check->CheckImageIndex = 2;
    } else if (auto *dbCheck = dynamic_cast<TKDBCheckBoxColumn *>(AColumn)) {
        dbCheck->BorderColor = ThemeBorderColor;
        dbCheck->BoxColor = clWhite;
        if (KalmoraGlobalResources)
            dbCheck->SetImages(KalmoraGlobalResources->imgCheckBoxes);
        dbCheck->CheckImageIndex = 2;
    }
}

void ThemeGrid(TKCustomGridControl *AGrid, const QString &AFontName, double AScale)
{
    AGrid->TrueString = YesString;
    AGrid->FalseString = NoString;
    // Compared by pointer, so only the very object in FlatGridScheme counts. A grid on
    // FlatGridScheme_ReadOnly is not flat here and its columns keep their own colours.
    const bool flat = KalmoraGlobalResources && KalmoraGlobalResources->FlatGridScheme &&
                      AGrid->Style() == KalmoraGlobalResources->FlatGridScheme;
    TKColumns *columns = AGrid->Columns();
    // A grid without a column collection ends the loop at once, and an empty slot is skipped.
    for (int i = 0; columns && i < columns->Count(); ++i)
        if (TKCustomColumn *column = columns->GetItem(i))
            ThemeGridColumn(column, flat, AFontName, AScale);
}
}

// Each call creates new renderers and overwrites the pointers. A grid still styled with an earlier
// FlatGridScheme would then no longer be recognised as flat by ThemeGrid.
void TKalmoraGlobalResources::CreateGridSchemes()
{
    BlueGridSchema = Glassy(this, "BlueGridSchema", 0xF3DECB, 0xF3DBA3, 0xDA914B, 0xF8EADE, false);
    GreenGridSchema = Glassy(this, "GreenGridSchema", 0xC2DEC3, 0x7BF0A8, 0x16A82A, 0x49AF49, true);
    OrangeGridSchema = Glassy(this, "OrangeGridSchema", 0xE8F8FF, 0xA4E6FF, 0x1193EE, 0xE6F8FF, true);
    RoyalGridSchema = Glassy(this, "RoyalGridSchema", 0xF8E4CB, 0xEBBB7B, 0xCB782E, 0xF8EADE, false);

    // Shared recipe for the two flat schemes. Only the focused cell colours depend on the
    // argument: the read-only scheme leaves them at the renderer's defaults.
    const auto flat = [this](const char *name, bool focusedColours) {
        auto *r = new TKFlatStyleRender(this);
        r->setObjectName(QLatin1String(name));
        r->SetBorderColor(ThemeLight);
        r->SetGridColor(ThemeLight);
        if (focusedColours) {
            r->SetFocusedCellColor(0x6A564C);
            r->SetFocusedCellTextColor(clHighlightText);
        }
        r->SetGridLineColor(clWhite);
        r->SetHeaderColor(ThemeHeader);
        r->SetHighlightColor(ThemeAccent);
        r->SetHighlightTextColor(clHighlightText);
        r->SetInactiveHighlightColor(0xAF978D);
        r->SetInactiveHighlightTextColor(clWhite);
        r->SetInputColor(clWhite);
        r->SetInputSplitterColor(clWhite);
        r->SetSelectionColor(clNone);
        r->SetSelectionTextColor(clWindowText);
        // The handler captures this, so the data module must live as long as the renderer can
        // draw. The rectangle and the last flag are passed by reference, which lets the method's
        // changes reach the renderer.
        r->OnDrawColumnFooter = [this](QObject *s, TKCustomColumn *c, QPainter &p, QRect &rc, bool g, bool &h) {
            FlatGridSchemeDrawColumnFooter(s, c, p, rc, g, h);
        };
        r->OnDrawFooterSplitter = [this](QObject *s, QWidget *g, QPainter &p, const QRect &rc, bool &h) {
            FlatGridSchemeDrawFooterSplitter(s, g, p, rc, h);
        };
        return r;
    };
    FlatGridScheme = flat("FlatGridScheme", true);
    FlatGridScheme_ReadOnly = flat("FlatGridScheme_ReadOnly", false);
    gstFlatStyle = new TKFlatStyleRender(this);
    gstFlatStyle->setObjectName(QStringLiteral("gstFlatStyle"));
    gstFlatStyle->SetBorderColor(clWhite);
}

// The footer's own colour only decides whether a background is painted; the shade comes from the
// theme. The handled flag is left as it came, unlike in the splitter handler.
void TKalmoraGlobalResources::FlatGridSchemeDrawColumnFooter(QObject *, TKCustomColumn *AColumn, QPainter &ACanvas,
                                                             QRect &ARect, bool, bool &)
{
    const TColor footer = AColumn && AColumn->Footer() ? AColumn->Footer()->Color() : clDefault;
    if (footer != clNone && footer != clDefault)
        ACanvas.fillRect(ARect, ColorToQColor(BlendColors(clBlack, ThemeHeader, 10)));
    ACanvas.setPen(ColorToQColor(ThemeHeader));
    ACanvas.drawLine(ARect.right(), ARect.top(), ARect.right(), ARect.bottom() + 1);
    // Takes the divider's pixel column out of the area handed back. For a rectangle starting at 0
    // and 100 wide, right() is 99: the line is drawn at x = 99 and the right edge becomes 98, so
    // later drawing within the rectangle cannot cover it.
    ARect.setRight(ARect.right() - 1);
}

void TKalmoraGlobalResources::FlatGridSchemeDrawFooterSplitter(QObject *, QWidget *, QPainter &ACanvas,
                                                               const QRect &ARect, bool &Handled)
{
    ACanvas.fillRect(ARect, ColorToQColor(BlendColors(clBlack, ThemeHeader, 10)));
    // Reports the splitter as drawn, since the fill above is all it needs.
    Handled = true;
}

namespace KalmoraResourcesThemeLocal {

// Toolbars stay where the form puts them and show the form behind them.
void ThemeToolBar(QToolBar *ABar)
{
    ABar->setMovable(false);
    ABar->setFloatable(false);
    ABar->setAutoFillBackground(false);
    ABar->setProperty(KalmoraToolBarNoBackground, true);
}

// The shared colours apply to every edit; the casts below then add what a phone, calendar or combo
// edit needs on top.
void ThemeEdit(TKCustomEdit *AEdit, double AScale)
{
    AEdit->SetHighlightBorderColor(ThemeAccent);
    AEdit->SetFlatBorderColor(ThemeBorderColor);
    AEdit->SetDisabledFlatBorderColor(ThemeBorderColor);
    AEdit->SetEnabledColor(clWhite);
    AEdit->SetColor(clWhite);
    AEdit->SetDisabledColor(ThemeLight);
    if (auto *phone = qobject_cast<TKPhoneEdit *>(AEdit)) {
        // The setting can only switch phone formatting off. When it is not set, or no settings are
        // loaded, the format style chosen in the form stays.
        if (KalmoraCustomResources && KalmoraCustomResources->GlobalSettings() &&
            KalmoraCustomResources->GlobalSettings()->NoPhoneFormat())
            phone->SetFormatStyle(TKPhoneFormatStyle::kfsNone);
    } else if (auto *calendar = qobject_cast<TKCalendarEdit *>(AEdit)) {
        calendar->CalendarColors().TitleBackColor = ThemeAccent;
        calendar->CalendarColors().SelectedBackColor = ThemeAccent;
    } else if (auto *combo = qobject_cast<TKCustomComboBox *>(AEdit)) {
        combo->SetDropdownColor(ThemeWindowColor);
        combo->SetDropdownWidth(0);
        combo->SetDropdownBorderColor(ThemeAccent);
        combo->SetItemHighlightColor(ThemeAccent);
        combo->SetItemHeight(Scaled(18, AScale));
    }
}

// The general focus colour is set first and taken back at the end for labels of check boxes, so
// that order must stay. A label with no focus control fails the cast and keeps the accent colour.
void ThemeControlLabel(TKCustomControlLabel *ALabel, double AScale)
{
    if (ALabel->Shape() == klsRoundRect)
        ALabel->SetCircleSize(Scaled(23, AScale));
    ALabel->SetAutoSize(true);
    ALabel->SetFocusedColor(ThemeAccent);
    ALabel->SetColor(BlendColors(clBlack, ThemeHeader, 15));
    ALabel->SetDisableColor(ThemeLight);
    ALabel->SetHalfShade(false);
    // A check box shows its own focus.
    if (qobject_cast<TKCheckBox *>(ALabel->FocusControl())) {
        ALabel->SetFocusedColor(clNone);
        ALabel->SetFocusedFontColor(clNone);
    }
}

void ThemeCheckBox(TKCheckBox *ACheck)
{
    ACheck->SetFocusedBorderColor(ThemeAccent);
    ACheck->SetBorderColor(ThemeBorderColor);
    ACheck->SetEnableColor(clWhite);
    ACheck->SetDisableColor(ThemeLight);
    if (KalmoraGlobalResources)
        ACheck->SetImages(KalmoraGlobalResources->imgCheckBoxes);
    ACheck->SetCheckImageIndex(2);
    ACheck->SetCheckDisabledImageIndex(3);
}

// The tabs' fonts and the pages' own font take the system font.
void ThemePageControl(TKPageControl *APages, const QString &AFontName)
{
    // With no system font known, the tabs and pages keep their fonts.
    if (AFontName.isEmpty())
        return;
    APages->SetTabHighlightFont(WithFamily(APages->TabHighlightFont(), AFontName));
    APages->SetTabDisabledFont(WithFamily(APages->TabDisabledFont(), AFontName));
    APages->SetTabEnabledFont(WithFamily(APages->TabEnabledFont(), AFontName));
    for (int i = 0; i < APages->PageCount(); ++i) {
        if (TKCustomPage *page = APages->Pages(i)) {
            QFont f = page->font();
            f.setFamily(AFontName);
            page->setFont(f);
        }
    }
}

// The theme's colours, sizes and pictures for one control, by its kind.
void ThemeControl(QWidget *AControl, const QString &AFontName, double AScale)
{
    // One control gets one branch, the first that matches. Combo boxes, phone and calendar edits
    // have none of their own because they are edits, and ThemeEdit tells them apart.
    if (auto *bar = qobject_cast<QToolBar *>(AControl)) {
        ThemeToolBar(bar);
    } else if (auto *edit = qobject_cast<TKCustomEdit *>(AControl)) {
        ThemeEdit(edit, AScale);
    } else if (auto *label = qobject_cast<TKCustomControlLabel *>(AControl)) {
        ThemeControlLabel(label, AScale);
    } else if (auto *group = qobject_cast<TKGroupBox *>(AControl)) {
        // A group box whose border is clNone was made borderless by its form and must stay so.
        if (group->FlatBorderColor() != clNone)
            group->SetFlatBorderColor(BlendColors(clBlack, ThemeHeader, 15));
    } else if (auto *check = qobject_cast<TKCheckBox *>(AControl)) {
        ThemeCheckBox(check);
    } else if (auto *list = qobject_cast<TKCustomScrollListControl *>(AControl)) {
        list->SetHighlightColor(ThemeAccent);
    } else if (auto *grid = qobject_cast<TKCustomGridControl *>(AControl)) {
        ThemeGrid(grid, AFontName, AScale);
    } else if (auto *pages = qobject_cast<TKPageControl *>(AControl)) {
        ThemePageControl(pages, AFontName);
    } else if (auto *panel = qobject_cast<TKPanel *>(AControl)) {
        panel->SetColor(ThemeLight);
        panel->SetFlatBorderColor(ThemeBorderColor);
    }
}

} // namespace KalmoraResourcesThemeLocal

// Themes the descendants of AWinControl, not the widget itself. It is a single pass over what
// exists now: controls or grid columns added later keep their own look until it is called again.
void ApplyKalmoraTheme(QWidget *AWinControl, double Scale)
{
    if (!AWinControl)
        return;
    const QString fontName = KalmoraGlobalResources ? KalmoraGlobalResources->SystemFont().family() : QString();
    for (QObject *child : AWinControl->children()) {
        auto *control = qobject_cast<QWidget *>(child);
        // Children that are not widgets, such as layouts, are passed over. A child that is a
        // window of its own, such as a dialog parented to the form, is skipped with everything
        // inside it.
        if (!control || control->isWindow())
            continue;
        // Only the family changes, so a larger or bold font set in the form keeps its size and
        // weight.
        if (!fontName.isEmpty()) {
            QFont f = control->font();
            f.setFamily(fontName);
            control->setFont(f);
        }
        KalmoraResourcesThemeLocal::ThemeControl(control, fontName, Scale);
        // Goes down after the control itself is done, so children are set after their parent,
        // whose font change Qt may pass on to them.
        ApplyKalmoraTheme(control, Scale);
    }
}
