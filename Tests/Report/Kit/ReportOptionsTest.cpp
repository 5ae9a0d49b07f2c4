// What the report option screens decide without the screen: job IDs, the
// printer list with the built-in fax, the fax panel's checks and the export
// file writer's questions.
#include "Kit/KalmoraReportOptions.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ReportOptionsTestLocal {

// The export writer with its dialogs replaced by members: a test sets the answers beforehand and
// then reads what was proposed and asked.
class TAnsweredWriter : public TKalmoraExportFileWriter
{
public:
    // Left empty it stands for a cancelled file dialog, and the save returns false.
    QString Chosen;
    bool Overwrite = false;
    int FilterIndex = 0;
    QString ProposedName, DefaultExt;
    // Questions and error messages share this list, so comparing it with a single entry also
    // proves that no error was shown.
    QStringList Asked;

protected:
    QString ChooseFile(const QString &, const QString &AName, int AFilterIndex, const QString &ADefaultExt) override
    {
        ProposedName = AName;
        FilterIndex = AFilterIndex;
        DefaultExt = ADefaultExt;
        return Chosen;
    }
    bool AskOverwrite(const QString &AText) override
    {
        Asked << AText;
        return Overwrite;
    }
    void ShowError(const QString &AText) override { Asked << AText; }
    bool AskRetry(const QString &AText) override
    {
        // Declining the retry ends a failed save at once; agreeing could repeat it without end.
        Asked << AText;
        return false;
    }
    void OpenFile(const QString &) override {}
};

} // namespace ReportOptionsTestLocal

using namespace ReportOptionsTestLocal;

TEST(ReportOptions, JobIDsPrintersAndFaxPanelChecks)
{
    // The title loses its spaces and the word Options and is put in capitals, then the time
    // follows as year to milliseconds. Millisecond 1 is padded to 001, which keeps the stamp at 17
    // digits.
    EXPECT_EQ(KalmoraReportOptions::JobID(QStringLiteral("Daily Reconciliation Options"),
                                          QDateTime(QDate(2024, 11, 30), QTime(23, 59, 58, 1))),
              QStringLiteral("DAILYRECONCILIATION20241130235958001"));
    // 70 letters and 17 digits would make 87 characters. The limit is 64, so the title is cut to
    // 47 letters and the stamp stays whole.
    const QString id = KalmoraReportOptions::JobID(QString(70, u'a'), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
    EXPECT_EQ(id.size(), 64);
    EXPECT_TRUE(id.endsWith(QStringLiteral("A20240305140709123")));

    // The fax printer is offered when the key has the shape of an address. The three refused keys
    // have nothing before the @, nothing after it, and no dot after it.
    EXPECT_TRUE(KalmoraReportOptions::PrinterItems({QStringLiteral("Front")}, QStringLiteral("a@b.c"))
                    .contains(QStringLiteral("Kalmora Fax=@QVFAX")));
    for (const char *key : {"@b.cd", "ab.cd@", "ab.c@d"})
        EXPECT_EQ(KalmoraReportOptions::PrinterItems({QStringLiteral("Front")}, QString::fromLatin1(key)),
                  QStringList{QStringLiteral("Front=Front")})
            << key;

    // The faults come in a fixed order: name, number, party. The first case has a short number
    // too, but only the name is reported. "905-555-01" has 8 digits; brackets, spaces and dashes
    // do not count, so "(905) 555-0199" has its 10. A party of 0 is a fault for a group and passes
    // otherwise.
    struct
    {
        const char *Name, *Fax;
        bool Group;
        int Party;
        const char *Hint;
    } cases[] = {{"", "905-555-01", true, 0, "Recipient name is missing"},
                 {"Dr. One", "905-555-01", true, 0, "Recipient fax number must be exactly 10 digits"},
                 {"Dr. One", "905-555-0199", true, 0, "Resposible party is missing"},
                 {"Dr. One", "(905) 555-0199", true, 4, ""},
                 {"Dr. One", "9055550199", false, 0, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(KalmoraReportOptions::FaxPanelFault(QString::fromLatin1(c.Name), QString::fromLatin1(c.Fax), c.Group,
                                                      c.Party),
                  QString::fromLatin1(c.Hint));
}

TEST(ReportOptions, ExportFilesAskForTheirTypeAndBeforeOverwriting)
{
    QTemporaryDir dir;
    TAnsweredWriter w;
    w.ExportPath = dir.path();
    struct
    {
        const char *Name, *Proposed;
        int Index;
    } types[] = {{"visits", "visits.CSV", 1}, {"visits.txt", "visits.txt", 2}, {"visits.dat", "visits.dat", 3}};
    // The chooser is cancelled here, yet what it was offered is recorded first. A name without an
    // extension gets ".CSV" and filter 1, ".txt" takes filter 2, and another extension is kept
    // with filter 3.
    for (const auto &t : types) {
        w.Chosen.clear();
        EXPECT_FALSE(w.SaveExportFile(QString::fromLatin1(t.Name), {QStringLiteral("a")}, false, true));
        EXPECT_EQ(w.ProposedName, QString::fromLatin1(t.Proposed));
        EXPECT_EQ(w.FilterIndex, t.Index);
    }

    // The chosen file does not exist yet, so this save goes through without a question.
    w.Chosen = dir.filePath(QStringLiteral("visits.csv"));
    ASSERT_TRUE(w.SaveExportFile(QStringLiteral("visits"), {QStringLiteral("1,2"), QStringLiteral("3,4")}, false, true));
    QFile f(w.Chosen);
    // Opened without text mode, so the line ends are compared as written: CR LF after every line,
    // the last one included.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("1,2\r\n3,4\r\n"));
    f.close();

    EXPECT_FALSE(w.SaveExportFile(QStringLiteral("visits"), {QStringLiteral("new")}, false, true));
    // A single entry also shows that the first save, to a new file, asked nothing.
    EXPECT_EQ(w.Asked, QStringList{QStringLiteral("File \"%1\" exists. \rDo you want to overwrite it?  ").arg(w.Chosen)});
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("1,2\r\n3,4\r\n")); // No wrote nothing
    f.close();
    w.Overwrite = true;
    EXPECT_TRUE(w.SaveExportFile(QStringLiteral("visits"), {QStringLiteral("new")}, false, true));

    // Without asking: straight into the export folder.
    EXPECT_TRUE(w.SaveExportFile(QStringLiteral("other"), {QStringLiteral("x")}, false, false));
    // With the last argument false no dialog is used: the name gets its extension and the file
    // lands in ExportPath.
    EXPECT_EQ(w.LastFile(), QDir(dir.path()).filePath(QStringLiteral("other.CSV")));
}
