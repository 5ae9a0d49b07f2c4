// The product theme on grids and their columns, check boxes and toolbars.
#include "KalmoraGlobals.Colors.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraTheme.h"

#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Grid/OrbelRenders.h"
#include "Grid/OrbelVirtualColumn.h"

#include <QMainWindow>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// The fill that the flat scheme gives to text columns whose options lack kcoCanEdit.
constexpr TColor ReadOnlyColumn = 0xF0E9E5;
// The same value as the 11305310 expected in ToolbarThemeTest, written in hexadecimal.
constexpr TColor Accent = 0xAC815E;

// A grid with one column of each kind the theme treats differently. Members are built in the order
// they are declared, so Form must stay before Grid and Grid before the columns. The grid is a
// child of Form and goes with it. The resources passed in must outlive the fixture, so each test
// declares them first.
struct TGridForm
{
    QWidget Form;
    TKGrid *Grid = new TKGrid(&Form); // the tree grid
    TKTextColumn *Fixed = Grid->AddColumn<TKTextColumn>();
    TKTextColumn *Editable = Grid->AddColumn<TKTextColumn>();
    TKImageColumn *Flags = Grid->AddColumn<TKImageColumn>();
    TKImageColumn *Pictures = Grid->AddColumn<TKImageColumn>();
    TKComboBoxColumn *Choice = Grid->AddColumn<TKComboBoxColumn>();
    TKCheckBoxColumn *Done = Grid->AddColumn<TKCheckBoxColumn>();

    explicit TGridForm(TKalmoraGlobalResources &r)
    {
        // Three columns are made editable by option. Fixed is left without it and stands for the
        // read-only case.
        Editable->SetOptions(Editable->Options() + kcoCanEdit);
        Choice->SetOptions(Choice->Options() + kcoCanEdit);
        Done->SetOptions(Done->Options() + kcoCanEdit);
        // The two image columns differ only in their list, because the theme treats the toolbar
        // list apart from the others.
        Flags->SetImages(r.imgToolBars);
        Pictures->SetImages(r.imgEditor);
        for (TKCustomColumn *c : {static_cast<TKCustomColumn *>(Fixed), static_cast<TKCustomColumn *>(Editable)}) {
            // Red is neither a default nor a theme colour, so a test can tell a colour the theme
            // replaced from one it left alone.
            c->SetColor(clRed);
            c->Header()->SetColor(clRed);
        }
    }
};

TEST(GridTheme, FlatSchemeColoursColumnsThatCannotBeEdited)
{
    TKalmoraGlobalResources r({});
    TGridForm f(r);
    // The style has to be set before the theme is applied, since it decides whether the column
    // colours are touched.
    f.Grid->SetStyle(r.FlatGridScheme);
    ApplyKalmoraTheme(&f.Form, 1.5);

    EXPECT_EQ(f.Grid->TrueString, QStringLiteral("Y"));
    EXPECT_EQ(f.Grid->FalseString, QStringLiteral("N"));
    // Both text columns started red. The one that cannot be edited takes the read-only fill and
    // the editable one goes back to the grid's own colour.
    EXPECT_EQ(f.Fixed->Color(), ReadOnlyColumn);
    EXPECT_EQ(f.Editable->Color(), clDefault);
    EXPECT_EQ(f.Flags->Color(), clDefault); // image columns keep the grid's colour
    EXPECT_EQ(f.Fixed->Header()->Color(), clDefault);
    const QString family = r.SystemFont().family();
    EXPECT_EQ(f.Fixed->Font().family(), family);
    EXPECT_EQ(f.Fixed->Header()->Font().family(), family);
    EXPECT_EQ(f.Fixed->Header()->GroupTitleFont().family(), family);
    EXPECT_EQ(f.Fixed->Footer()->Font().family(), family);

    // The toolbar list follows the display scale already; other lists scale in the cell.
    EXPECT_FALSE(f.Flags->ScaleImages());
    EXPECT_TRUE(f.Pictures->ScaleImages());

    // A row of 18 at the scale of 1.5 gives 27.
    EXPECT_EQ(f.Choice->ItemHeight(), 27);
    EXPECT_EQ(f.Choice->DropDownHighlightColor, Accent);
    EXPECT_EQ(f.Choice->DropDownBorderColor, Accent);
    EXPECT_EQ(f.Choice->DropdownColor, ThemeWindowColor);
    EXPECT_EQ(f.Choice->DropDownWidth, 0);

    EXPECT_EQ(f.Done->BorderColor, ThemeBorderColor);
    EXPECT_EQ(f.Done->BoxColor, clWhite);
    EXPECT_EQ(f.Done->CheckImageIndex, 2);
    EXPECT_EQ(f.Done->Images(), r.imgCheckBoxes);
}

// Under another scheme only the column colours are left alone. Headers are still reset and the
// true and false texts still set, so the red that stays shows the one difference.
TEST(GridTheme, OtherSchemesKeepColumnColours)
{
    TKalmoraGlobalResources r({});
    TGridForm f(r);
    f.Grid->SetStyle(r.BlueGridSchema);
    ApplyKalmoraTheme(&f.Form, 1.0);
    EXPECT_EQ(f.Fixed->Color(), clRed);
    EXPECT_EQ(f.Editable->Color(), clRed);
    EXPECT_EQ(f.Fixed->Header()->Color(), clDefault);
    // At a scale of 1.0 the height is the plain 18.
    EXPECT_EQ(f.Choice->ItemHeight(), 18);
    EXPECT_EQ(f.Grid->TrueString, QStringLiteral("Y"));
}

TEST(GridTheme, ToolbarImagesRecognisedAfterARescale)
{
    TKalmoraGlobalResources r({});
    TGridForm f(r);
    r.ResizeImages(2.0); // the column still holds the list of before
    ApplyKalmoraTheme(&f.Form, 2.0);
    EXPECT_FALSE(f.Flags->ScaleImages());
    f.Flags->SetImages(r.imgToolBars);
    // Scaling is switched on by hand, so the false below must come from the second run of the
    // theme and cannot be left over from the first.
    f.Flags->SetScaleImages(true);
    ApplyKalmoraTheme(&f.Form, 2.0);
    EXPECT_FALSE(f.Flags->ScaleImages());
}

// The data-aware columns are separate classes from those of the tree grid, so the same rules are
// checked again on them. No dataset is bound at any point.
TEST(GridTheme, DataAwareColumns)
{
    TKalmoraGlobalResources r({});
    QWidget form;
    auto *grid = new TKDBGrid(&form);
    grid->SetStyle(r.FlatGridScheme);
    auto *name = grid->Columns()->Add<TKDBTextColumn>();
    auto *kind = grid->Columns()->Add<TKDBComboBoxColumn>();
    kind->SetOptions(kind->Options() + kcoCanEdit);
    auto *done = grid->Columns()->Add<TKDBCheckBoxColumn>();
    auto *flag = grid->Columns()->Add<TKDBImageColumn>();
    flag->SetImages(r.imgToolBars);
    ApplyKalmoraTheme(&form, 1.0);
    EXPECT_EQ(grid->TrueString, QStringLiteral("Y"));
    // No options were set on this column, so it counts as read-only and is filled.
    EXPECT_EQ(name->Color(), ReadOnlyColumn);
    // Editable by its options even before a dataset is bound.
    EXPECT_EQ(kind->Color(), clDefault);
    EXPECT_EQ(kind->ItemHeight, 18);
    EXPECT_EQ(kind->DropdownHighlightColor, Accent);
    EXPECT_EQ(done->BorderColor, ThemeBorderColor);
    EXPECT_EQ(done->CheckImageIndex, 2);
    EXPECT_EQ(done->Images(), r.imgCheckBoxes);
    EXPECT_FALSE(flag->ScaleImages);
    // The image column has no edit option either, yet it keeps the default: image columns are
    // exempt from the fill.
    EXPECT_EQ(flag->Color(), clDefault);
}

TEST(ControlTheme, CheckBoxTakesTheCheckImages)
{
    TKalmoraGlobalResources r({});
    QWidget form;
    auto *box = new TKCheckBox(&form);
    ApplyKalmoraTheme(&form, 1.0);
    EXPECT_EQ(box->Images(), r.imgCheckBoxes);
    // Image 2 is the checked picture and image 3 its greyed form, in the order ImageListsTest
    // relies on.
    EXPECT_EQ(box->CheckImageIndex(), 2);
    EXPECT_EQ(box->CheckDisabledImageIndex(), 3);
    EXPECT_EQ(box->BorderColor(), ThemeBorderColor);
}

TEST(ControlTheme, ToolbarsStayDockedWithoutBackground)
{
    TKalmoraGlobalResources r({});
    QMainWindow window;
    auto *bar = window.addToolBar(QStringLiteral("Main"));
    bar->addAction(QStringLiteral("Back"));
    ApplyKalmoraTheme(&window, 1.0);
    // Qt makes a new toolbar movable and floatable, so both values show that the theme reached the
    // window's child toolbar.
    EXPECT_FALSE(bar->isMovable());
    EXPECT_FALSE(bar->isFloatable());
    EXPECT_FALSE(bar->autoFillBackground());
    // The property marks the bar as having no background, beside the switched-off fill. The two
    // are set together.
    EXPECT_TRUE(bar->property(KalmoraToolBarNoBackground).toBool());
}

}
