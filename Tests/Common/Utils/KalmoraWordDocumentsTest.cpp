/*
 * Writes small descriptor files into a temporary folder and checks which of them
 * TKalmoraWordDocuments lists, in what order, and when it reads the folder again.
 */
#include "KalmoraClasses.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Returns void because ASSERT_TRUE needs that; a failure leaves only this helper, not the calling
// test.
static void WriteDescriptor(const QString &path, const QByteArray &xml)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml);
}

TEST(KalmoraWordDocuments, BuildSortsSkipsAndRefreshesAfterClear)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/";
    WriteDescriptor(root + "r.kmd", "<Document Caption=\"Referral\" DocFile=\"r.docx\"><BookmarkList/></Document>");
    WriteDescriptor(root + "i.kmd", "<Document Caption=\"Intake\"/>");
    // The tag is never closed, so this does not parse; the next file parses but has the wrong root
    // element.
    WriteDescriptor(root + "broken.kmd", "<Document Caption=\"Broken\"");
    WriteDescriptor(root + "other.kmd", "<Letter Caption=\"Not a template\"/>");
    WriteDescriptor(root + "notes.txt", "<Document Caption=\"Not listed\"/>");

    TKalmoraWordDocuments docs;
    docs.Build(root);
    ASSERT_EQ(docs.Count(), 2); // the damaged descriptor is skipped, not fatal
    EXPECT_EQ(docs.GetNames(0), "Intake");
    EXPECT_EQ(docs.GetFiles(0), root + "i.kmd");
    EXPECT_EQ(docs.GetNames(1), "Referral");
    // An index outside the list gives an empty string on either side.
    EXPECT_EQ(docs.GetNames(-1), "");
    EXPECT_EQ(docs.GetFiles(docs.Count()), "");

    WriteDescriptor(root + "a.kmd", "<Document Caption=\"A=B\"/>");
    docs.Build(root);
    EXPECT_EQ(docs.Count(), 2); // a built list is not read again
    docs.Clear();
    docs.Build(root);
    ASSERT_EQ(docs.Count(), 3);
    EXPECT_EQ(docs.GetNames(0), "A");
    // Name and file are split at the first '=', so a caption holding one loses its rest to the
    // file: "A=B" gives "A" and "B=" before the path.
    EXPECT_EQ(docs.GetFiles(0), "B=" + root + "a.kmd");

    TKalmoraWordDocuments missing;
    missing.Build(root + "nowhere/");
    EXPECT_EQ(missing.Count(), 0);
}
