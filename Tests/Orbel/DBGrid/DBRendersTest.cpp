/*
 * Checks what the grid's column renders draw by counting pixels. A test makes a column, has
 * PaintCell draw one cell into the fixture's image, and counts exact colours in the whole image or
 * in part of it. Solid coloured images serve as icons and glyphs, so a count tells which one was
 * drawn and at what size. The picture test first takes encoded bytes through a blob field and then
 * paints from that field.
 */
#include "DBGridFixtures.h"

#include "Colors.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelDBRenders.h"

#include <QBuffer>
#include <gtest/gtest.h>

namespace {
struct DBRendersTest : ::testing::Test
{
    QImage Image{120, 30, QImage::Format_ARGB32_Premultiplied};
    // The cell stays 10 pixels from the image's sides and 5 from its top and bottom, so a count
    // over the whole image also catches paint that leaves the cell.
    const QRect Cell{10, 5, 100, 20};

    // Paints one cell of Column with Text (and Data) on a white image.
    QImage PaintCell(TKCustomColumn *Column, const QString &Text, QObject *Data = nullptr, TColor Back = clWhite)
    {
        // The image is reused between calls, so it is refilled first; otherwise pixels of the
        // previous cell would be counted again.
        Image.fill(ColorToQColor(Back));
        QPainter P(&Image);
        P.setPen(Qt::black);
        TKColumnRender *R = Column->Render();
        R->BkColor = Back;
        R->Paint(P, 0, Cell, Text, Data);
        return Image;
    }
    static int Count(const QImage &I, const QColor &C, const QRect &Area = QRect())
    {
        const QRect A = Area.isNull() ? I.rect() : Area;
        int N = 0;
        // QRect's bottom and right are inclusive, hence the <=. Only exact matches add one, so
        // blended edge pixels of text are left out.
        for (int Y = A.top(); Y <= A.bottom(); ++Y)
            for (int X = A.left(); X <= A.right(); ++X)
                N += I.pixelColor(X, Y) == C;
        return N;
    }
    static int NonWhite(const QImage &I, const QRect &Area = QRect())
    {
        const QRect A = Area.isNull() ? I.rect() : Area;
        return A.width() * A.height() - Count(I, Qt::white, A);
    }
    static QImage Filled(QColor C, int Size = 8)
    {
        // The default size of 8 gives the 64 pixels that the unscaled image counts expect.
        QImage I(Size, Size, QImage::Format_ARGB32_Premultiplied);
        I.fill(C);
        return I;
    }
    static QByteArray Encoded(const QImage &I, const char *Format)
    {
        QByteArray Bytes;
        QBuffer B(&Bytes);
        B.open(QIODevice::WriteOnly);
        I.save(&B, Format);
        return Bytes;
    }
    // The button area: as wide as the cell is high, 20 by 20 pixels at its right end. LeftOfSquare
    // is the other 80 by 20.
    QRect Square() const { return QRect(RectRight(Cell) - Cell.height(), Cell.y(), Cell.height(), Cell.height()); }
    QRect LeftOfSquare() const { return QRect(Cell.x(), Cell.y(), Cell.width() - Cell.height(), Cell.height()); }
};
} // namespace

TEST_F(DBRendersTest, CheckBoxWithoutSizeOrImagesDrawsOnlyTheGlyphOfCheckedRows)
{
    TKDBCheckBoxColumn Check;
    EXPECT_GT(Count(PaintCell(&Check, QStringLiteral("true")), ColorToQColor(clBtnShadow)), 0);
    Check.CheckBoxSize = 0;
    EXPECT_EQ(NonWhite(PaintCell(&Check, QStringLiteral("False"))), 0);
    const QImage Checked = PaintCell(&Check, QStringLiteral("true"));
    EXPECT_EQ(Count(Checked, ColorToQColor(clBtnShadow)), 0);
    EXPECT_GT(Count(Checked, Qt::black), 0);

    // With images the unchecked image stands for any other text, also empty text.
    Check.SetImages({Filled(Qt::red), Filled(Qt::blue)});
    Check.ImageIndex = 0;
    Check.CheckImageIndex = 1;
    Check.ScaleImages = false;
    EXPECT_EQ(Count(PaintCell(&Check, QString()), Qt::red), 64);
    EXPECT_EQ(Count(PaintCell(&Check, QStringLiteral("maybe")), Qt::red), 64);
    EXPECT_EQ(Count(PaintCell(&Check, QStringLiteral("TRUE")), Qt::blue), 64);
}

TEST_F(DBRendersTest, ImageCellsDrawOnlyValidIndexes)
{
    TKDBImageColumn Images;
    Images.SetImages({Filled(Qt::red), Filled(Qt::red)});
    Images.ScaleImages = false;
    int Fired = 0;
    Images.OnDrawImage = [&](QObject *, int, int, QPainter &, const QRect &, const QList<QImage> &, int &,
                             bool &) { ++Fired; };
    // Text that is no number, and index 2 with only two images, paint nothing and do not fire the
    // event either.
    EXPECT_EQ(NonWhite(PaintCell(&Images, QStringLiteral("abc"))), 0);
    EXPECT_EQ(NonWhite(PaintCell(&Images, QStringLiteral("2"))), 0);
    EXPECT_EQ(Fired, 0);
    EXPECT_EQ(Count(PaintCell(&Images, QStringLiteral("1")), Qt::red), 64);
    EXPECT_EQ(Fired, 1);
}

TEST_F(DBRendersTest, PicturesComeFromBlobsByTheirFirstBytes)
{
    TMemTable Table;
    Table.FieldDefs().Add(QStringLiteral("PIC"), ftGraphic);
    Table.CreateDataSet();
    Table.Append();
    TField *Pic = Table.FieldByName(QStringLiteral("PIC"));
    const QImage Green = Filled(Qt::green, 16);
    const struct
    {
        QByteArray Bytes;
        bool Loads;
    } Cases[] = {
        {Encoded(Green, "PNG"), true},  {Encoded(Green, "BMP"), true},
        {Encoded(Green, "JPG"), true},  {QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00", 13), false},
        {QByteArray("\x89PNG broken"), false}, {QByteArray("\x89P"), false},
    };
    // The appended record is still in insert state, so the field takes one value after another
    // without a post.
    for (const auto &C : Cases) {
        Pic->SetAsBytes(C.Bytes);
        EXPECT_EQ(!LoadBlobGraphic(Pic).isNull(), C.Loads) << C.Bytes.left(4).toHex().constData();
    }

    TKDBGraphicColumn Graphic;
    Graphic.SetMargin(0);
    Graphic.SetBorderWidth(0);
    Graphic.SetStretch(true);
    TKDBFieldData Data;
    Data.Field = Pic;
    Pic->SetAsBytes(Encoded(Green, "PNG"));
    // With no margin or border the stretched picture covers the full cell, 100 * 20 = 2000 pixels.
    // PNG is lossless, so the green stays exact.
    EXPECT_EQ(Count(PaintCell(&Graphic, QString(), &Data), Qt::green), Cell.width() * Cell.height());
    EXPECT_EQ(NonWhite(PaintCell(&Graphic, QString(), nullptr)), 0);
}

TEST_F(DBRendersTest, ColourCellsShowASwatchForColoursOtherThanBlack)
{
    TKDBColorColumn Colour;
    for (const char *Black : {"0", "clBlack", "", "no colour"})
        EXPECT_EQ(NonWhite(PaintCell(&Colour, QString::fromLatin1(Black))), 0) << Black;
    const QImage Red = PaintCell(&Colour, QStringLiteral("clRed"));
    // 96 * 16 = 1536, less 2 * 96 for the top and bottom rows and 2 * 14 for the side columns,
    // leaves 1316: a 94 by 14 red area inside a frame one pixel wide.
    EXPECT_EQ(Count(Red, Qt::red), (Cell.width() - 4) * (Cell.height() - 4) - 2 * (Cell.width() - 4) -
                                       2 * (Cell.height() - 6));
    // With a glyph the swatch ends before the button square, which shows the glyph.
    Colour.SetGlyph(Filled(Qt::blue, 10));
    const QImage WithGlyph = PaintCell(&Colour, QStringLiteral("clRed"));
    EXPECT_EQ(Count(WithGlyph, Qt::red, Square()), 0);
    EXPECT_GT(Count(WithGlyph, Qt::red, LeftOfSquare()), 0);
    EXPECT_GT(Count(WithGlyph, Qt::blue, Square()), 0);
}

TEST_F(DBRendersTest, ButtonCellsKeepTheirTextOutOfTheSquare)
{
    TKDBButtonColumn Button;
    Button.SetGlyph(Filled(Qt::blue, 10));
    // Right alignment pushes the text towards the button, where it would show up as black pixels
    // if the square were not kept free.
    Button.SetAlignment(taRightJustify);
    const QImage I = PaintCell(&Button, QStringLiteral("WWWW"));
    EXPECT_EQ(Count(I, Qt::black, Square()), 0);
    EXPECT_GT(NonWhite(I, LeftOfSquare()), 0);
    EXPECT_GT(Count(I, Qt::blue, Square()), 0);
}

TEST_F(DBRendersTest, ComboImageOnlyDrawsTheImageAndTheArrowWhenEditable)
{
    TKDBComboBoxColumn Combo;
    Combo.Items = {QStringLiteral("Painless=PS")};
    Combo.SetImages({Filled(Qt::red)});
    Combo.ImageIndex = 0;
    // A strip from x 40 to 79, clear of the button square, in which only the item's text is
    // expected.
    const QRect Text(Cell.x() + 30, Cell.y(), 40, Cell.height());
    EXPECT_GT(NonWhite(PaintCell(&Combo, QStringLiteral("PS")), Text), 0);
    Combo.SetDisplayMode(kdmImageOnly);
    QImage I = PaintCell(&Combo, QStringLiteral("PS"));
    EXPECT_EQ(Count(I, Qt::red), 64);
    // As many coloured pixels as the image has, so neither text nor arrow was drawn.
    EXPECT_EQ(NonWhite(I), 64);
    Combo.SetOptions(Combo.Options() + kcoCanEdit);
    // On a navy background the white pixels in the square cannot come from the fill, so they must
    // belong to the arrow.
    I = PaintCell(&Combo, QStringLiteral("PS"), nullptr, clNavy);
    EXPECT_GT(Count(I, Qt::white, Square()), 3);
}
