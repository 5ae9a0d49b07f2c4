// The data-aware image on a blob field of an in-memory table. This unit
// includes the dataset layer, so it uses only the control's own header.
#include "Images/OrbelDBImage.h"

#include "DB.h"
#include "MemTable.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QPainter>
#include <QTest>
#include "ImageTestSupport.h"

#include <gtest/gtest.h>

namespace {
// Returns an empty array when Qt has no writer for Format, since save then fails without writing.
// The format test uses that to skip a case.
QByteArray Encode(const QImage &Image, const char *Format)
{
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, Format);
    return Bytes;
}

// A placeable metafile of 1 x 1 inch at 96 units per inch with one red rectangle.
QByteArray SmallMetafile()
{
    QByteArray B;
    // Appends the low byte first, so 0x0300 is written as 00 03. W32 builds on it and writes the
    // low word first.
    auto W16 = [&](int V) { B.append(char(V & 0xFF)).append(char((V >> 8) & 0xFF)); };
    auto W32 = [&](quint32 V) { W16(int(V & 0xFFFF)); W16(int(V >> 16)); };
    // The bounds run from 0 to 96 in both directions at 96 units per inch, which gives the 96 x 96
    // picture the format test expects.
    W32(0x9AC6CDD7u); W16(0); W16(0); W16(0); W16(96); W16(96); W16(96); W32(0); W16(0);
    W16(1); W16(9); W16(0x0300); W32(0); W16(2); W32(0); W16(0);
    // A record starts with its own length in 16-bit words, counting the length itself: 2 + 1 + 4 =
    // 7 here, and 2 + 1 + 1 = 4 for the selection. Change the length together with the parameters.
    W32(7); W16(0x02FC); W16(0); W16(0x00FF); W16(0); W16(0);   // solid red brush
    W32(4); W16(0x012D); W16(0);                                // select it
    // The corners are (10, 10) and (80, 80), so the pixel at (40, 40) that the format test reads
    // lies inside.
    W32(7); W16(0x041B); W16(80); W16(80); W16(10); W16(10);    // rectangle
    W32(3); W16(0);
    return B;
}

class DBImageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Table.FieldDefs().Add(QStringLiteral("ID"), ftInteger);
        Table.FieldDefs().Add(QStringLiteral("PHOTO"), ftBlob);
        Table.CreateDataSet();
        // Three cases for the tests to step through: larger than the 100 x 100 control, smaller
        // than it, and no picture. The first two are also stored in different formats.
        AddRow(1, Encode(Filled(400, 200, Qt::red), "PNG"));
        AddRow(2, Encode(Filled(50, 25, Qt::blue), "BMP"));
        AddRow(3, QByteArray());
        // Appending leaves the cursor on the last row; the tests rely on starting at row 1.
        Table.First();
        Source.SetDataSet(&Table);
        // Without a border the whole 100 x 100 area is available, as the expected rectangles
        // assume.
        Image.SetBorderStyle(TKImageBorderStyle::bsNone);
        Image.resize(100, 100);
        Image.SetCaption(QStringLiteral("No Photo"));
        Image.SetDataSource(&Source);
        Image.SetDataField(QStringLiteral("PHOTO"));
    }
    void AddRow(int Id, const QByteArray &Photo)
    {
        Table.Append();
        Table.FieldByName(QStringLiteral("ID"))->SetAsInteger(Id);
        // For an empty photo the field is never assigned, instead of being given zero bytes.
        if (!Photo.isEmpty())
            Table.FieldByName(QStringLiteral("PHOTO"))->SetAsBytes(Photo);
        Table.Post();
    }
    // Reads the field of the current record, not the control, so tests can tell what was really
    // written.
    QByteArray Stored() { return Table.FieldByName(QStringLiteral("PHOTO"))->AsBytes(); }

    // Members are destroyed in reverse order: the image goes before its data source, and the
    // source before the table.
    TMemTable Table;
    TDataSource Source;
    TKDBImage Image;
};
} // namespace

TEST_F(DBImageTest, ShrinkAndZoomToFit)
{
    Image.SetShrinkToFit(true);
    ASSERT_TRUE(Image.PictureLoaded());
    // 400 x 200 shrinks by 4 to 100 x 50, and (100 - 50) / 2 = 25 pixels remain above it.
    EXPECT_EQ(Image.PictureRect(), QRect(0, 25, 100, 50));
    const QImage Shot = Image.grab().toImage();
    Shot.save(QStringLiteral("/tmp/images-dbimage.png"));
    EXPECT_EQ(Shot.pixelColor(50, 10), Shot.pixelColor(0, 0)); // background above
    EXPECT_EQ(Shot.pixelColor(50, 50), QColor(Qt::red));

    Table.Next(); // 50 x 25: smaller, drawn unscaled and centred
    // (100 - 50) / 2 = 25 and (100 - 25) / 2 = 37 in integer division. Zooming then doubles the
    // picture to 100 x 50.
    EXPECT_EQ(Image.PictureRect(), QRect(25, 37, 50, 25));
    Image.SetZoomToFit(true);
    EXPECT_EQ(Image.PictureRect(), QRect(0, 25, 100, 50));

    // A picture without a size gets the bounds back unchanged. In the next case the height
    // decides: 200 halves to 100, 50 becomes 25, and the left edge is (100 - 25) / 2 = 37.
    EXPECT_EQ(TKDBImage::FitPictureRect(0, 0, QRect(1, 2, 3, 4)), QRect(1, 2, 3, 4));
    EXPECT_EQ(TKDBImage::FitPictureRect(50, 200, QRect(0, 0, 100, 100)), QRect(37, 0, 25, 100));
}

TEST_F(DBImageTest, MovingRecordsDoesNotModifyPastingDoes)
{
    Table.Next();
    Table.Next();
    Table.First();
    // Every move loads another picture into the control. Such a load must not look like a user's
    // change, or merely browsing would put the table into edit mode.
    EXPECT_FALSE(Image.DataLink().IsModified());
    EXPECT_EQ(Table.State(), dsBrowse);

    QGuiApplication::clipboard()->setImage(Filled(30, 20, Qt::green));
    Image.PasteFromClipboard();
    EXPECT_TRUE(Image.DataLink().IsModified());
    EXPECT_EQ(Table.State(), dsEdit);
    // Pasting changes only the control and the edit state; the test posts before it reads the
    // field, then decodes the stored bytes instead of asking the control.
    Table.Post();
    QImage Back;
    ASSERT_TRUE(Back.loadFromData(Stored()));
    EXPECT_EQ(Back.size(), QSize(30, 20));
    EXPECT_EQ(Back.pixelColor(3, 3), QColor(Qt::green));
}

TEST_F(DBImageTest, RemovingThePictureAndPostingEmptiesTheField)
{
    Image.show();
    Image.setFocus();
    QTest::keyClick(&Image, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(Image.Picture().Empty());
    Table.Post();
    // The field must become null, like that of a row that never had a photo.
    EXPECT_TRUE(Table.FieldByName(QStringLiteral("PHOTO"))->IsNull());
}

TEST_F(DBImageTest, PictureThatCannotBeWrittenKeepsTheBlob)
{
    const QByteArray Before = Stored();
    // Puts the record into edit mode first, so that the Post below has a change to write.
    ASSERT_TRUE(Image.DataLink().Edit());
    // A drawn metafile has no stored form.
    Image.Picture().SetGraphic(Filled(10, 10, Qt::black), TKGraphicKind::gkMetafile);
    // The failure must surface as an exception and leave the old bytes in place; neither the
    // failed Post nor the Cancel after it may alter them.
    EXPECT_THROW(Table.Post(), Exception);
    EXPECT_EQ(Stored(), Before);
    Table.Cancel();
    EXPECT_EQ(Stored(), Before);
}

TEST_F(DBImageTest, EscapeBringsBackTheStoredPicture)
{
    Image.show();
    Image.setFocus();
    QGuiApplication::clipboard()->setImage(Filled(8, 8, Qt::green));
    QTest::keyClick(&Image, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Image.Picture().Width(), 8);
    QTest::keyClick(&Image, Qt::Key_Escape);
    // 400 is the width of row 1's stored picture, so Escape has reloaded the field and cleared the
    // modified flag.
    EXPECT_EQ(Image.Picture().Width(), 400);
    EXPECT_FALSE(Image.DataLink().IsModified());
}

TEST_F(DBImageTest, FormatsByTheirFirstBytes)
{
    // Shown tells whether ReadPicture should yield a picture. The gif bytes are passed with their
    // length, 13, because the literal contains zeros that would otherwise end it early. The
    // damaged png keeps only its first 20 bytes: enough to be recognised, too few to decode.
    const struct { const char *Name; QByteArray Bytes; bool Shown; } Cases[] = {
        {"png", Encode(Filled(20, 10, Qt::red), "PNG"), true},
        {"jpeg", Encode(Filled(20, 10, Qt::red), "JPEG"), true},
        {"bmp", Encode(Filled(20, 10, Qt::red), "BMP"), true},
        {"icon", Encode(Filled(16, 16, Qt::red), "ICO"), true},
        {"metafile", SmallMetafile(), true},
        {"graphic field", QByteArray::fromHex("0100000100000000") + Encode(Filled(20, 10, Qt::red), "BMP"), true},
        {"gif", QByteArray("GIF89a\x14\x00\x0a\x00\x80\x00\x00", 13), false},
        {"damaged png", Encode(Filled(20, 10, Qt::red), "PNG").left(20), false},
    };
    for (const auto &C : Cases) {
        if (C.Bytes.isEmpty())
            continue; // a format this Qt cannot write
        // A fresh picture for each case, so a result from the previous one cannot hide a failure.
        TKPicture Picture;
        TKDBImage::ReadPicture(C.Bytes, Picture, nullptr, nullptr);
        EXPECT_EQ(!Picture.Empty(), C.Shown) << C.Name;
    }
    // The hook supplies pictures of formats we do not know.
    TKPicture Custom;
    int Asked = 0;
    // Reading "GIF" shows that the hook receives the stream at its start, with no bytes used up by
    // format detection.
    TKDBImage::ReadPicture(QByteArray("GIF89a...."), Custom, nullptr, [&](QObject *, TKPicture &B, QIODevice &S) {
        ++Asked;
        EXPECT_EQ(S.read(3), QByteArray("GIF"));
        B.SetBitmap(Filled(5, 5, Qt::blue));
    });
    EXPECT_EQ(Asked, 1);
    EXPECT_EQ(Custom.Width(), 5);

    TKPicture Meta;
    TKDBImage::ReadPicture(SmallMetafile(), Meta, nullptr, nullptr);
    ASSERT_EQ(Meta.Size(), QSize(96, 96));
    EXPECT_EQ(Meta.Image().pixelColor(40, 40), QColor(Qt::red));
}

TEST_F(DBImageTest, StoredBytesWrittenBackUnchangedAndCaptionWithoutPicture)
{
    Table.Last(); // no picture: the caption shows
    EXPECT_TRUE(Image.Picture().Empty());
    Image.grab().toImage().save(QStringLiteral("/tmp/images-dbimage-caption.png"));
    Table.First();
    // Marks the data as modified without replacing the image. The post must then write the
    // original bytes, since encoding the same pixels again could give a different file.
    const QByteArray Before = Stored();
    Image.DataLink().Edit();
    Image.Picture().SetTransparent(false);
    Image.DataLink().Modified();
    Table.Post();
    EXPECT_EQ(Stored(), Before);
}
