/*
 * Checks which colours, positions and pixels the grid's style renders produce for one text column.
 * The fixture owns a grid, its column and an image; Draw lends a render a painter on that image
 * for the length of one callback and returns the result for pixel checks. Tests that need only a
 * computed colour or position ask the render directly. The last two cover copying one style to
 * another and deleting a style that a grid still uses.
 */
#include "GridFixtures.h"

#include "Graphics/OrbelGraphics.h"
#include "Grid/OrbelRenders.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {
struct RendersTest : ::testing::Test
{
    // Must stay ahead of Column, whose initializer adds the column to this grid; members are
    // initialized in declaration order.
    TTestGrid Grid;
    TKCustomColumn *Column = Grid.Columns()->Add<TTestTextColumn>("Visit");
    QImage Image{200, 60, QImage::Format_ARGB32_Premultiplied};

    // Runs Draw on a painter over a magenta image and answers the image.
    template <class F>
    QImage Draw(TKStyleRender &Render, F &&Fn)
    {
        // Magenta marks the pixels a render did not touch. Refilling also wipes what an earlier
        // call in the same test drew.
        Image.fill(Qt::magenta);
        QPainter P(&Image);
        Render.Canvas = &P;
        Fn();
        // The painter lives only inside this call, so the render must let go of it before
        // returning.
        Render.Canvas = nullptr;
        P.end();
        // The returned QImage shares its data with Image until the next fill detaches it, so
        // earlier results stay valid for comparison.
        return Image;
    }
};
} // namespace

TEST_F(RendersTest, HeaderColourChain)
{
    TKDefaultStyleRender Render;
    Grid.SetHeaderColor(clDefault);
    Grid.SetColor(clAqua);
    // Each step sets a source that outranks the ones already set, without clearing them. From
    // strongest to weakest: the column header's colour, the render's header colour, the render's
    // grid colour, the grid's header colour, the grid's own colour.
    EXPECT_EQ(Render.GetHeaderColor(Column), clAqua);
    Grid.SetHeaderColor(clYellow);
    EXPECT_EQ(Render.GetHeaderColor(Column), clYellow);
    Render.SetGridColor(clLime);
    EXPECT_EQ(Render.GetHeaderColor(Column), clLime);
    Render.SetHeaderColor(clNavy);
    EXPECT_EQ(Render.GetHeaderColor(Column), clNavy);
    Column->Header()->SetColor(clRed);
    EXPECT_EQ(Render.GetHeaderColor(Column), clRed);
}

TEST_F(RendersTest, RightAlignedHeaderImageMakesRoomForTheSortArrow)
{
    TKDefaultStyleRender Render;
    QImage Picture(16, 16, QImage::Format_ARGB32);
    Picture.fill(Qt::blue);
    Column->Header()->SetPicture(Picture);
    Column->Header()->SetDisplayMode(kdmImageOnly);
    Column->Header()->SetAlignment(taRightJustify);
    const QRect R(0, 0, 100, 23);
    const QPoint Unsorted = Render.HeaderImagePosition(Column, R);
    // The image ends 2 pixels short of the right edge and is centred vertically: x = 82, y = 3.
    // Sorting then moves x to 51.
    EXPECT_EQ(Unsorted, QPoint(100 - 16 - 2, (23 - 16) / 2));
    Column->SetSorted(true);
    EXPECT_EQ(Render.HeaderImagePosition(Column, R).x(), Unsorted.x() - 31);
}

TEST_F(RendersTest, DefaultDrawingOffDrawsNoSortArrow)
{
    TKDefaultStyleRender Render;
    Column->Header()->SetCaption(QString());
    const QRect R(0, 0, 100, 23);
    auto Header = [&] { return Draw(Render, [&] { Render.DrawHeader(Column, R); }); };
    const QImage Plain = Header();
    Column->SetSorted(true);
    // Proves that the arrow changes pixels at all; without it the equality below could pass for
    // the wrong reason.
    EXPECT_NE(Header(), Plain);
    Render.DefaultDrawing = false;
    EXPECT_EQ(Header(), Plain);
}

TEST_F(RendersTest, FlatExFooterWithoutItsOwnColourLeavesTheBackground)
{
    TKFlatStyleExRender Render;
    Render.SetFooterColor(clRed);
    Column->Footer()->SetColor(clDefault);
    const QImage Unchanged = Draw(Render, [&] { Render.DrawFooterBackground(Column, QRect(0, 0, 100, 20)); });
    // The red set on the render must not stand in for the column footer's missing colour, so the
    // fill of Draw still shows.
    EXPECT_EQ(QColor(Unchanged.pixel(50, 10)), QColor(Qt::magenta));
    Column->Footer()->SetColor(clWindow);
    const QImage Shaded = Draw(Render, [&] { Render.DrawFooterBackground(Column, QRect(0, 0, 100, 20)); });
    EXPECT_EQ(QColor(Shaded.pixel(50, 2)), ColorToQColor(0x00D8E9EC));
    EXPECT_EQ(QColor(Shaded.pixel(50, 19)), ColorToQColor(0x00C0D6D9)); // Bottom - 1
}

TEST_F(RendersTest, FirstIndicatorHasAStraightTopEdge)
{
    TKDefaultStyleRender Render;
    const QRect R(0, 10, 12, 23);
    const QImage First = Draw(Render, [&] { Render.DrawIndicator(&Grid, R, 0, false, false); });
    // R starts at y 10, so this pixel lies on its top row, where index 0 and index 4 must differ.
    EXPECT_EQ(QColor(First.pixel(1, 10)), ColorToQColor(clBtnHighlight));
    const QImage Later = Draw(Render, [&] { Render.DrawIndicator(&Grid, R, 4, false, false); });
    EXPECT_EQ(QColor(Later.pixel(1, 10)), ColorToQColor(clBtnFace));
}

TEST_F(RendersTest, UnsetInputColoursFallBackToTheGridThenWhite)
{
    TKStyleRender Render;
    Render.SetInputColor(clDefault);
    Grid.SetInputColor(clYellow);
    const QRect R(0, 0, 50, 20);
    EXPECT_EQ(QColor(Draw(Render, [&] { Render.DrawInput(Column, R, false, false, false); }).pixel(5, 5)),
              ColorToQColor(clYellow));
    // The column's own input colour outranks the grid's, which stays yellow.
    Column->SetInputColor(clLime);
    EXPECT_EQ(QColor(Draw(Render, [&] { Render.DrawInput(Column, R, false, false, false); }).pixel(5, 5)),
              ColorToQColor(clLime));
}

TEST_F(RendersTest, AssignCopiesTheSchemeButNotTheGlassySettings)
{
    TKFlatStyleRender Flat;
    Flat.SetHeaderColor(clRed);
    Flat.SetSelectionColor(clLime);
    Flat.DefaultDrawing = false;
    TKGlassyStyleRender Glassy;
    Glassy.ForeColor = clNavy;
    Glassy.GlowHeight = 5;
    // The source is a flat style, which has no glassy settings to offer, so the two set above must
    // survive while the shared scheme is overwritten.
    Glassy.Assign(Flat);
    EXPECT_EQ(Glassy.HeaderColor(), clRed);
    EXPECT_EQ(Glassy.SelectionColor(), clLime);
    EXPECT_FALSE(Glassy.DefaultDrawing);
    EXPECT_EQ(Glassy.ForeColor, clNavy);
    EXPECT_EQ(Glassy.GlowHeight, 5);
}

TEST_F(RendersTest, FreedStyleFallsBackToTheGridsOwnRender)
{
    auto *Shared = new TKFlatStyleRender;
    Grid.SetStyle(Shared);
    EXPECT_EQ(Grid.ActiveStyle(), Shared);
    // Deleted while the grid still refers to it. The grid has to drop the pointer by itself, after
    // which ActiveStyle must still give a usable render.
    delete Shared;
    EXPECT_EQ(Grid.Style(), nullptr);
    EXPECT_NE(Grid.ActiveStyle(), nullptr);
}
