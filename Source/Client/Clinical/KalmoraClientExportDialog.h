// The bulk exports of clients' records into a folder: the folder chosen or
// typed, the clients the server names ("CLIENT_EXPORT") walked one by one
// with a counter of clients, and the failures written to "ExportlogErr.log"
// (UTF-8) only when there are any. Each export writes one client's files.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Seams.h"
#include "Shell/KalmoraDialogModule.h"

#include <QStringList>

class QLabel;
class QProgressBar;
class QPushButton;
class TKButtonEdit;

namespace KalmoraClientExportSeams {
// The folder picker of " Export Folder" (parent, current folder): the chosen folder, empty when cancelled.
constexpr TSeam<QString(QWidget *AParent, const QString &AFolder)> ChooseFolder{"Clinical.ProgressNoteExport.ChooseFolder"};
} // namespace KalmoraClientExportSeams

class TKalmoraClientExportDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    // ACaption and ATitle of the window, AMessageTitle of its messages.
    TKalmoraClientExportDialogModuleForm(const QString &ACaption, const QString &ATitle, const QString &AMessageTitle,
                                         QObject *AOwner = nullptr, QWidget *AParent = nullptr);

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
    // Writes the bytes through a copy buffer of 1 MB; the error text, empty on success.
    static QString WriteExportFile(const QString &APath, const QByteArray &ABytes);

protected:
    // Writes one client's files into AFolder (with its trailing "/"); failures go to FErrors.
    virtual void ExportClient(int AClientID, const QString &AFolder) = 0;
    QStringList FErrors;
    // A missing folder is made (with its parents) rather than refused.
    bool FCreatesFolder = true;

private:
    void ChooseFolder();
    void ShowProgress(bool AShown);
    TKalmoraWarningHint FHint;
    QString FMessageTitle;
};
