// Writes the text of every progress note of the clients the server names
// into a folder: one plain-text file per note and section, and a log of the
// files that could not be written.
#pragma once

#include "Accounts/KalmoraWarningHint.h"
#include "Seams.h"
#include "Shell/KalmoraDialogModule.h"

#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class TDataSet;
class TKButtonEdit;

namespace KalmoraProgressNoteExportSeams {
// The folder picker of " Export Folder" (parent, current folder): the chosen folder, empty when cancelled.
constexpr TSeam<QString(QWidget *AParent, const QString &AFolder)> ChooseFolder{"Clinical.ProgressNoteExport.ChooseFolder"};
} // namespace KalmoraProgressNoteExportSeams

class TKalmoraProgressNoteExportDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraProgressNoteExportDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKButtonEdit *edtFolder = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnDone = nullptr;
    QLabel *lblWait = nullptr;
    QProgressBar *prgExport = nullptr;
    QLabel *lblCounter = nullptr;

    void btnExportClick();
    // The last warning shown at a field.
    const TKalmoraWarningHint &Hint() const { return FHint; }

    static constexpr const char *LogName = "ExportlogErr.log";

private:
    void ChooseFolder();
    void ExportClient(int AClientID, const QString &AFolder);
    // One section of a note: its plain text as stored, else the text of its RTF.
    void WriteSection(TDataSet *ANote, const QString &AFolder, const char *AField, const char *ATextField);
    void ShowProgress(bool AShown);
    TKalmoraWarningHint FHint;
    QStringList FErrors;
};

class TKalmoraProgressNoteExportModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_C_F"); }
    static int ID() { return 90009; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Export Progress Note(s)..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraProgressNoteExportDialogModuleForm>(); }
};
