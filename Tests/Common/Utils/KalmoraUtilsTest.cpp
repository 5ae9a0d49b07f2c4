/*
 * Checks the shared helper functions one area at a time: time slot lists, padding, phone and
 * postal codes, colours, folders, files, pictures and Base64. Most tests only compare a result
 * with a fixed value, but the temp folder, the program folder and the postal code format are
 * settings that outlive a call. A test that changes one hands back an empty string at its end, so
 * that the next test starts from the default. File tests work in a QTemporaryDir that goes away
 * with the test.
 */
#include "KalmoraUtils.h"
#include "StringList.h"
#include "DisplayFormatCases.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTime>
#include <QLocale>
#include <gtest/gtest.h>

// Keeps what follows the first '=' of each line, so "23:00=1380\r\n" gives "1380" and the tests
// need not know the caption's format. SkipEmptyParts drops the empty piece behind the last line
// break, which would otherwise count as a slot.
static QStringList SlotMinutes(const QString &list)
{
    QStringList minutes;
    for (const QString &line : list.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        minutes << line.section(QLatin1Char('='), 1);
    return minutes;
}

TEST(KalmoraUtils, InvoiceStyleNamesEndAt21)
{
    EXPECT_EQ(GetInvoiceStyleName(0), "No Invoice/Receipt");
    EXPECT_EQ(GetInvoiceStyleName(21), "TELUS Health Invoice");
    // 21 is the last style; a number past either end gives an empty name, not an error.
    EXPECT_EQ(GetInvoiceStyleName(22), "");
    EXPECT_EQ(GetInvoiceStyleName(-1), "");
}

TEST(KalmoraUtils, TimeSlotsPassMidnightOnce)
{
    // The start is made by TimeSlotCaption itself, so the list builder can read it back under the
    // settings of the machine running the test.
    const QString start = TimeSlotCaption(QTime(23, 0));
    // Two hours in steps of 30 make four slots. 1410 + 30 is 1440, a full day, so the third slot
    // starts again at 0.
    const QString list = BuildTimeSlotList(start, 2, 30);
    EXPECT_EQ(SlotMinutes(list), QStringList({"1380", "1410", "0", "30"}));
    EXPECT_TRUE(list.endsWith(QStringLiteral("=30\r\n")));
    EXPECT_TRUE(list.startsWith(start + QStringLiteral("=1380\r\n")));
    // A step of 7 gives 8 lines per hour.
    EXPECT_EQ(SlotMinutes(BuildTimeSlotList(start, 1, 7)).size(), 8);

    // This form takes start and end in minutes, and the end is left out: 480 to 540 by 15 stops at
    // 525, and equal ends give no line.
    EXPECT_EQ(BuildTimeSlotList(480, 480, 15), "");
    EXPECT_EQ(SlotMinutes(BuildTimeSlotList(480, 540, 15)), QStringList({"480", "495", "510", "525"}));
}

TEST(KalmoraUtils, TimeSlotCaptionsNeverShowSeconds)
{
    // Whatever the locale's short time form, a slot reads hours and minutes.
    struct
    {
        const char *Locale;
        QTime Time;
        const char *Caption;
    } cases[] = {
        {"C", QTime(13, 5), "13:05"},           // short form with seconds
        {"C", QTime(0, 0), "00:00"},
        {"en_US", QTime(13, 5), "1:05 PM"},      // 12-hour clock with its marker
        {"en_US", QTime(0, 30), "12:30 AM"},
        {"de_DE", QTime(8, 45), "08:45"},
        {"fi_FI", QTime(8, 45), "8.45"},         // dots between the fields
        {"ja_JP", QTime(23, 55), "23:55"},
    };
    for (const auto &c : cases) {
        // The locale is passed in, so these captions do not depend on the machine.
        const QLocale locale{QString::fromLatin1(c.Locale)};
        QString caption = TimeSlotCaption(c.Time, locale);
        EXPECT_EQ(caption, QString::fromLatin1(c.Caption)) << c.Locale << " " << caption.toStdString();
        // Midnight with seconds would read 00:00:00 and be caught here too.
        EXPECT_FALSE(caption.contains(QStringLiteral(":00:"))) << c.Locale;
    }
    // Both lists caption their lines this way.
    EXPECT_EQ(BuildTimeSlotList(780, 790, 5), TimeSlotCaption(QTime(13, 0)) + "=780\r\n" +
                                                  TimeSlotCaption(QTime(13, 5)) + "=785\r\n");
    // A 12-hour text is understood as a start even where the list itself is captioned otherwise;
    // 13 * 60 is 780.
    EXPECT_TRUE(BuildTimeSlotList("1:00 PM", 1, 30).startsWith(TimeSlotCaption(QTime(13, 0)) + "=780\r\n"));
}

TEST(KalmoraUtils, TimeSlotCaptionsFollowTheProgramsSettings)
{
    for (const auto &c : DisplayFormatCases::Cases) {
        // The scope object lives for one pass of the loop, so both checks of a case run while its
        // settings are in force.
        DisplayFormatCases::TDisplaySettingsScope scope(c.Settings);
        EXPECT_EQ(TimeSlotCaption(QTime(8, 30)), c.MorningSlot) << c.Name;
        // The caption goes back in as the start, so reading must accept what writing produced:
        // 8:30 is minute 510.
        EXPECT_TRUE(BuildTimeSlotList(c.MorningSlot, 1, 30).startsWith(c.MorningSlot + "=510\r\n")) << c.Name;
    }
}

TEST(KalmoraUtils, PaddingKeepsExactWidth)
{
    // Text that is too long is cut to the width: PadRight keeps its beginning, PadLeft its end.
    EXPECT_EQ(PadRight("ABC", ' ', 5), "ABC  ");
    EXPECT_EQ(PadRight("ABCDEF", ' ', 3), "ABC");
    // A null character adds nothing, so here the result stays shorter than the width.
    EXPECT_EQ(PadRight("AB", QChar(0), 5), "AB");
    EXPECT_EQ(PadLeft("12345", '0', 3), "345");
    EXPECT_EQ(PadLeft("7", '0', 3), "007");
}

TEST(KalmoraUtils, PhoneNumberLengths)
{
    // Accepted lengths are 0, 7, 10 and 11 digits; an empty number counts as valid because the
    // field may stay blank.
    for (const auto &[text, valid] : std::vector<std::pair<QString, bool>>{
             {"", true}, {"555", false}, {"5551234", true}, {"55512345", false}, {"555123456", false},
             {"5551234567", true}, {"15551234567", true}})
        EXPECT_EQ(IsValidPhoneNumber(text), valid) << text.toStdString();
}

TEST(KalmoraUtils, ContrastAtExactly128IsWhite)
{
    // 0.299*128 + 0.587*128 + 0.114*128 == 128.
    EXPECT_TRUE(ContrastTextColor(0x808080));
    // 0x81 is 129 in each channel, so the weighted sum is 129, just above the limit, and the
    // answer turns to false.
    EXPECT_FALSE(ContrastTextColor(0x818181));
    EXPECT_TRUE(ContrastTextColor(0x000000));
    EXPECT_FALSE(ContrastTextColor(0xFFFFFF));
}

TEST(KalmoraUtils, ItemMarkersNeedTheirOwnClose)
{
    TStringList list;
    list.Add("{*Closed*}=5");
    // "*x}" does not close the marker, so this line must keep its text and get no flag.
    list.Add("{*Closed*x}=5");
    list.Add("Open=6");
    StripItemMarkers(list);
    EXPECT_EQ(list.Strings(0), "Closed=5");
    // The object slot holds the number 1 as a flag, not an address; it must not be dereferenced.
    EXPECT_EQ(list.Objects(0), reinterpret_cast<void *>(quintptr(1)));
    EXPECT_EQ(list.Strings(1), "{*Closed*x}=5");
    EXPECT_EQ(list.Objects(1), nullptr);
    EXPECT_EQ(list.Strings(2), "Open=6");
}

TEST(KalmoraUtils, MigrateInstallFolder)
{
    const QString def = "C:\\Program Files\\Kalmora3\\";
    // With no old folder the default is used. Otherwise the old place is kept with a 3 at its end,
    // in place of the 2 or added, unless it lies under Program Files, compared without regard to
    // case.
    EXPECT_EQ(MigrateInstallFolder(def, ""), def);
    EXPECT_EQ(MigrateInstallFolder(def, "D:\\Apps\\Kalmora2\\"), "D:\\Apps\\Kalmora3\\");
    EXPECT_EQ(MigrateInstallFolder(def, "D:\\Clinic\\"), "D:\\Clinic3\\");
    EXPECT_EQ(MigrateInstallFolder(def, "c:\\program files\\Old\\"), def);
}

TEST(KalmoraUtils, ListFilesAndTempSweep)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QDir(root).mkpath("sub");
    for (const char *name : {"a.kmd", "b.KMD", "c.txt", ".hidden.kmd", "_km1.tmp", "sub/_km2.pdf", "keep.tmp"}) {
        QFile f(root + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TStringList files;
    // The extension matches in either case, and false asks for bare names. The result is sorted
    // before comparing, so the order of listing does not matter.
    ListFiles(root, "kmd", false, files);
    files.Sort();
    EXPECT_EQ(files.ToQStringList(), QStringList({"a.kmd", "b.KMD"}));
    files.Clear();
    // An empty extension takes every visible file, and true puts the folder in front of each name.
    ListFiles(root, "", true, files);
    EXPECT_EQ(files.Count(), 5); // the sub-folder and the hidden file are not listed
    EXPECT_TRUE(files.Strings(0).startsWith(root + "/"));

    SetTempFolderOverride(root);
    // The sweep goes by the _km prefix, whatever the extension, and enters sub-folders; keep.tmp
    // lacks the prefix and stays.
    DeleteTempFiles();
    EXPECT_FALSE(QFile::exists(root + "/_km1.tmp"));
    EXPECT_FALSE(QFile::exists(root + "/sub/_km2.pdf"));
    EXPECT_TRUE(QFile::exists(root + "/keep.tmp"));

    // An unknown temp folder sweeps nothing (not the current folder either).
    SetTempFolderOverride(root + "/missing");
    EXPECT_EQ(GetTempFolder(), "");
    // An empty folder name could be taken as the current folder, so a file that the sweep would
    // match is planted there.
    QFile cwdFile(QDir::currentPath() + "/_kmstay.tmp");
    ASSERT_TRUE(cwdFile.open(QIODevice::WriteOnly));
    cwdFile.close();
    DeleteTempFiles();
    EXPECT_TRUE(QFile::exists(cwdFile.fileName()));
    // This file lies outside the temporary folder, so the test has to remove it itself.
    QFile::remove(cwdFile.fileName());
    SetTempFolderOverride(QString());
}

TEST(KalmoraUtils, FoldersEndWithDelimiter)
{
    // Given without a closing slash on purpose: the getter has to add it, as the sub-folders are
    // appended directly.
    SetProgramFolderOverride("/srv/kalmora");
    EXPECT_EQ(GetProgramFolder(), "/srv/kalmora/");
    EXPECT_EQ(GetTemplatesFolder(), "/srv/kalmora/Documents/Templates/");
    EXPECT_EQ(GetDictionariesFolder(), "/srv/kalmora/Dictionaries/");
    EXPECT_EQ(GetClientConfigFileName(), "KalmoraClient3.config");
    EXPECT_EQ(GetAppConfigFileName(), "Kalmora3.config");
    SetProgramFolderOverride(QString());
    EXPECT_TRUE(GetProgramFolder().endsWith("/"));
}

TEST(KalmoraUtils, HalveJPEGStreamTruncatesToTheNewPicture)
{
    // The odd width shows the rounding: 101 halves to 50.
    QImage image(101, 60, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QByteArray jpeg;
    {
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buf, "JPG", 100));
    }
    jpeg.append(QByteArray(5000, 'x')); // old bytes behind the picture must not survive
    HalveJPEGStream(jpeg);
    // FF D9 is the JPEG end marker; with the old tail left in place the data would end in 'x'.
    EXPECT_TRUE(jpeg.endsWith("\xFF\xD9"));
    const QImage half = QImage::fromData(jpeg, "JPG");
    ASSERT_FALSE(half.isNull());
    EXPECT_EQ(half.size(), QSize(50, 30));
    // JPEG is lossy, so the red value may differ a little from 200.
    EXPECT_NEAR(half.pixelColor(25, 15).red(), 200, 6);

    QByteArray notJpeg("not a picture");
    EXPECT_ANY_THROW(HalveJPEGStream(notJpeg));
}

TEST(KalmoraUtils, PostalCodeAndBase64)
{
    EXPECT_EQ(FormatPostalCode("K1A0B1"), "K1A0B1"); // no mask at all
    SetPostalCodeFormat("X9X 9X9");
    // X stands for a letter and 9 for a digit; letters come out in upper case and the mask's space
    // is put in.
    EXPECT_EQ(FormatPostalCode("k1a0b1"), "K1A 0B1");
    EXPECT_EQ(FormatPostalCode("K1A"), "K1A"); // does not fit: unchanged
    // The part in braces is optional: nine digits fill it, five leave it out together with its
    // dash.
    EXPECT_EQ(FormatPostalCode("123456789", "99999{-9999}"), "12345-6789");
    EXPECT_EQ(FormatPostalCode("12345", "99999{-9999}"), "12345");
    SetPostalCodeFormat(QString());

    QTemporaryDir dir;
    QFile file(dir.filePath("x.bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_EQ(StreamToBase64(&file), "");
    file.write("hello?>");
    // After the write the file stands at its end, yet all seven bytes are encoded, so reading must
    // start from the beginning. The '/' shows the standard alphabet, not the URL one.
    EXPECT_EQ(StreamToBase64(&file), "aGVsbG8/Pg==");
    EXPECT_EQ(StreamToBase64(nullptr), "");
}
