// Writes every stored file of the clients the server names into one folder,
// unpacked, each named by its ID and its file type.
#pragma once

#include "Clinical/KalmoraClientExportDialog.h"
#include "Catalogue/KalmoraModules.h"

class TKalmoraStorageExportDialogModuleForm : public TKalmoraClientExportDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraStorageExportDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // The names the export's controls go by.
    TKButtonEdit *edtExportFolder() const { return edtFolder; }
    QProgressBar *pbrExporting() const { return prgExport; }
    QLabel *lblProgress() const { return lblCounter; }
    QPushButton *btnClose() const { return btnDone; }

protected:
    void ExportClient(int AClientID, const QString &AFolder) override;

private:
    // One stored file (inflated when APacked); the reason it failed, empty
    // when written or skipped.
    QString ExportFile(const QString &AID, bool APacked, const QString &ATarget);
};

class TKalmoraStorageExportModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_C_E"); }
    static int ID() { return KalmoraActionRights::StorageExport; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Export Storage..."); }
    static bool MenuSeparator() { return true; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraStorageExportDialogModuleForm>(); }
};
