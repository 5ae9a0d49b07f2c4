// Picks the imported Word templates to remove.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QListWidget;
class QPushButton;

class TKalmoraRemoveDocumentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraRemoveDocumentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraRemoveDocumentDialogForm() override;

    // Lists the template names with check boxes; on OK SelectedFiles holds
    // the files of the checked names, in list order.
    bool Execute(const QStringList &ANames, const QStringList &AFiles, QStringList &SelectedFiles);

    QLabel *lblTitle = nullptr;
    QListWidget *chklstDocuments = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
