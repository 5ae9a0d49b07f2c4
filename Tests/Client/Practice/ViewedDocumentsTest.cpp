// Copies of stored files written for viewing stay in their own folder,
// whatever type the stored row names.
#include "Practice/KalmoraContactDocuments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(ViewedDocuments, AStoredTypeNeverLeadsTheCopyOutOfItsFolder)
{
    const QString folder = ViewedDocumentsFolder();
    ASSERT_FALSE(folder.isEmpty());
    const struct
    {
        const char *Type, *Suffix;
    } cases[] = {{"pdf", "pdf"}, {"../../evil", "evil"}, {"a/b", "ab"}, {"/tmp/x", "tmpx"}, {"", ""}};
    for (const auto &c : cases) {
        const QString name = WriteViewedDocument(QByteArrayLiteral("content"), false, QLatin1String(c.Type));
        ASSERT_FALSE(name.isEmpty()) << c.Type;
        const QFileInfo file(name);
        EXPECT_EQ(file.absolutePath(), QDir(folder).absolutePath()) << c.Type;
        EXPECT_EQ(file.suffix(), QLatin1String(c.Suffix)) << c.Type;
        QFile::remove(name);
    }
}
