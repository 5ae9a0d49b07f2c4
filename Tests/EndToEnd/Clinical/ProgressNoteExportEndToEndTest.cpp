// "Export Progress Note(s)..." from the Actions menu against the development
// server: the checks before a run, one file per note and section with text,
// sections kept only as RTF, and the error log of a run.
#include "ClientEndToEnd.h"
#include "Clinical/KalmoraProgressNoteExportDialogModule.h"
#include "Editors/OrbelButtonEdit.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>

namespace ProgressNoteExportEndToEndLocal {

using TForm = TKalmoraProgressNoteExportDialogModuleForm;

class ProgressNoteExportEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int admin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        Server.SetPrivilege(admin, 1, 90009, 0x8000);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Instruction();
            return mrOk;
        };
        // Note 123: the subjective and plan kept as plain text, the
        // objective only as RTF (its plain copy empty), no assessment.
        Server.Exec(QStringLiteral("INSERT INTO PROGRESS_NOTE (ID, INCIDENT_ID, SERVICE_DATE, PROVIDER_ID, STATUS_PRIMARY, "
                                   "SUBJECTIVE, SUBJECTIVE_TEXT, OBJECTIVE, OBJECTIVE_TEXT, PLAN_NOTE, PLAN_TEXT, DELETED) "
                                   "VALUES (123, 301, '2026-11-02', 221, 'X', '{\\rtf1 Knee sore}', 'Knee sore', "
                                   "'{\\rtf1\\ansi Gait: J\\u246?rg''s cane}', '', '{\\rtf1 Ice}', 'Ice', 'N')"));
    }
    // The Actions menu offers it in export mode only (a switch of the program's start).
    TForm *Open()
    {
        Manager->ShowModule(QStringLiteral("M_C_F"));
        return Manager->ActiveModule() ? qobject_cast<TForm *>(Manager->ActiveModule()->Form()) : nullptr;
    }
    static QString Read(const QString &APath)
    {
        QFile f(APath);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
    }

    QStringList Asked;
};

TEST_F(ProgressNoteExportEndToEnd, NoFolderAndNoClientsStopBeforeAnyFile)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->prgExport->isVisible());
    form->btnExportClick();
    EXPECT_EQ(form->Hint().Text(), QStringLiteral("Please select a export folder first."));
    QTemporaryDir dir;
    form->edtFolder->SetText(dir.path());
    Server.Exec(QStringLiteral("UPDATE PROGRESS_NOTE SET DELETED = 'Y'"));
    Server.Exec(QStringLiteral("UPDATE DOCUMENT SET DELETED = 'Y'")); // stored files are exported clients too
    form->btnExportClick();
    EXPECT_EQ(Asked, QStringList{QStringLiteral("No client found to be exported.")});
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A folder that is not there is refused with the error, never made: a
// mistyped path must not scatter the notes into a new folder.
TEST_F(ProgressNoteExportEndToEnd, AMissingFolderIsRefusedNotMade)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTemporaryDir dir;
    const QString missing = dir.path() + QStringLiteral("/notes/2026");
    form->edtFolder->SetText(missing);
    form->btnExportClick();
    EXPECT_EQ(Asked, QStringList{QStringLiteral("The export folder doesn't exist or your don't have permission to create it.")});
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/notes")));
    EXPECT_TRUE(form->btnExport->isEnabled());
}

TEST_F(ProgressNoteExportEndToEnd, EachSectionWithTextBecomesOneFileAndARunWritesItsOwnLog)
{
    TForm *form = Open();
    ASSERT_TRUE(form);
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // A log left by an earlier run, and a section file that cannot be written.
    QFile stale(folder + QStringLiteral("ExportlogErr.log"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old\n");
    stale.close();
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("901_PLAN_NOTE.TXT")));
    form->edtFolder->SetText(dir.path());
    form->btnExportClick();
    EXPECT_TRUE(Asked.isEmpty());
    EXPECT_EQ(Read(folder + QStringLiteral("123_SUBJECTIVE.TXT")), QStringLiteral("Knee sore"));
    EXPECT_EQ(Read(folder + QStringLiteral("123_OBJECTIVE.TXT")), QString::fromUtf8("Gait: Jörg's cane"))
        << "made from the RTF, in UTF-8";
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("123_ASSESSMENT.TXT")));
    EXPECT_EQ(Read(folder + QStringLiteral("123_PLAN_NOTE.TXT")), QStringLiteral("Ice"));
    EXPECT_EQ(Read(folder + QStringLiteral("903_SUBJECTIVE.TXT")),
              QStringLiteral("Stiff in the morning, eases after walking.")) << "no plain copy kept";
    EXPECT_EQ(Read(folder + QStringLiteral("904_SUBJECTIVE.TXT")), QStringLiteral("Bending without pain; lifting 10 kg."))
        << "another client's note";
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("905_SUBJECTIVE.TXT"))) << "a deleted note";
    const QString log = Read(folder + QStringLiteral("ExportlogErr.log"));
    EXPECT_TRUE(log.startsWith(QStringLiteral("901 ,PLAN_TEXT="))) << log.toStdString();
    EXPECT_EQ(log.count(QLatin1Char('\n')), 1) << "the earlier run's log is gone";
    EXPECT_FALSE(form->prgExport->isVisible());
    EXPECT_TRUE(form->btnExport->isEnabled());

    // A clean second run leaves no log.
    ASSERT_TRUE(QDir(folder).rmdir(QStringLiteral("901_PLAN_NOTE.TXT")));
    form->btnExportClick();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("ExportlogErr.log")));
    EXPECT_EQ(Read(folder + QStringLiteral("901_PLAN_NOTE.TXT")), QStringLiteral("Core stability twice a day."));
}

} // namespace ProgressNoteExportEndToEndLocal
