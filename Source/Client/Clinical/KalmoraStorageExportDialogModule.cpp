/*
 * Exports one client's stored files, fetching a list first and then the content of each file by
 * its own query. ExportClient walks the list and builds the target names, while ExportFile loads,
 * unpacks and writes. Failures are gathered in FErrors, so one bad file does not end the export.
 */
#include "Clinical/KalmoraStorageExportDialogModule.h"

#include "DB.h"
#include "Editors/OrbelButtonEdit.h"
#include "Exceptions.h"
#include "KalmoraGlobals.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <memory>

namespace KalmoraStorageExportDialogModuleLocal {
// Not used by name; constructing it at program start is its purpose.
const TKalmoraModuleRegistrar<TKalmoraStorageExportModule> Registrar;
} // namespace KalmoraStorageExportDialogModuleLocal

TKalmoraStorageExportDialogModuleForm::TKalmoraStorageExportDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraClientExportDialogModuleForm(QStringLiteral("Storage Export"), QStringLiteral("Export Storage"),
                                           QStringLiteral("Export storage"), AOwner, AParent)
{
    // Gives the inherited controls the object names of this export in place of those set by the
    // base.
    setObjectName(QStringLiteral("KalmoraStorageExportDialogModuleForm"));
    edtFolder->setObjectName(QStringLiteral("edtExportFolder"));
    prgExport->setObjectName(QStringLiteral("pbrExporting"));
    lblCounter->setObjectName(QStringLiteral("lblProgress"));
    btnDone->setObjectName(QStringLiteral("btnClose"));
}

void TKalmoraStorageExportDialogModuleForm::ExportClient(int AClientID, const QString &AFolder)
{
    std::unique_ptr<TDataSet> files(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("STORAGE_EXPORT"),
                                              {QStringLiteral("ClientID")}, {AClientID}));
    if (!files)
        return;
    for (files->First(); !files->Eof(); files->Next()) {
        // Lets the window repaint and take input between files, as the loop runs in the interface
        // thread.
        QCoreApplication::processEvents();
        const QString type = files->FieldByName(QStringLiteral("FILE_TYPE"))->AsString().trimmed();
        const QString id = files->FieldByName(QStringLiteral("ID"))->AsString();
        // A file without a type has no name to be written under.
        if (type.isEmpty())
            continue;
        QString error;
        try {
            // AFolder must end with a separator, since the name is joined straight on: ID 12 of
            // type pdf becomes "12.pdf" in that folder.
            error = ExportFile(id, VarToBool(files->FieldByName(QStringLiteral("COMPRESSED"))->AsString()), AFolder + id + QLatin1Char('.') + type);
        } catch (const Exception &E) {
            error = E.Message();
        } catch (const std::exception &E) {
            error = QString::fromLocal8Bit(E.what());
        }
        // Entries read "ID=reason"; an empty reason means written or skipped and is not recorded.
        if (!error.isEmpty())
            FErrors << id + QLatin1Char('=') + error;
    }
}

// A missing record and empty content count as skipped, so both return an empty string like a
// success does.
QString TKalmoraStorageExportDialogModuleForm::ExportFile(const QString &AID, bool APacked, const QString &ATarget)
{
    std::unique_ptr<TDataSet> storage(OpenQuery(QLatin1String(KalmoraServiceNames::Storage), QStringLiteral("STORAGE_DETAIL"),
                                                {QStringLiteral("StorageID")}, {AID}));
    if (!storage || storage->IsEmpty())
        return QString();
    QByteArray content = storage->FieldByName(QStringLiteral("STORAGE_CONTENT"))->AsBytes();
    if (content.isEmpty())
        return QString();
    // Unpacks in place, so content has to be tested for being empty a second time.
    if (APacked)
        DecompressStream(content);
    return content.isEmpty() ? QString() : WriteExportFile(ATarget, content);
}
