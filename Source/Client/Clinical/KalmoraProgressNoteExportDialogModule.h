// Writes the text of every progress note of the clients the server names
// into a folder: one plain-text file per note and section, and a log of the
// files that could not be written.
#pragma once

#include "Clinical/KalmoraClientExportDialog.h"
#include "Catalogue/KalmoraModules.h"

class TDataSet;

namespace KalmoraProgressNoteExportSeams {
using KalmoraClientExportSeams::ChooseFolder;
} // namespace KalmoraProgressNoteExportSeams

class TKalmoraProgressNoteExportDialogModuleForm : public TKalmoraClientExportDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraProgressNoteExportDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    void ExportClient(int AClientID, const QString &AFolder) override;

private:
    // One section of a note: its plain text as stored, else the text of its RTF.
    void WriteSection(TDataSet *ANote, const QString &AFolder, const char *AField, const char *ATextField);
};

class TKalmoraProgressNoteExportModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_C_F"); }
    static int ID() { return KalmoraActionRights::ProgressNoteExport; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Export Progress Note(s)..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraProgressNoteExportDialogModuleForm>(); }
};
