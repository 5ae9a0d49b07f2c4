/*
 * Offers a list of document names with check boxes and returns the files belonging to the checked
 * ones. Names and files are two parallel lists matched by row number, so the rows must stay in the
 * order in which Execute added them. The dialog only selects; it deletes no file itself.
 */
#include "Shell/KalmoraRemoveDocumentDialog.h"

#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraRemoveDocumentDialogForm::TKalmoraRemoveDocumentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraRemoveDocumentDialogForm"));
    setWindowTitle(QStringLiteral("Remove Imported Document(s)"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Remove selected document(s)"));

    chklstDocuments = new QListWidget(this);
    chklstDocuments->setObjectName(QStringLiteral("chklstDocuments"));
    auto *list = new QHBoxLayout;
    list->setContentsMargins(16, 0, 16, 0);
    list->addWidget(chklstDocuments);
    root->addLayout(list, 1);

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {16, 0, 16, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(400, 360);

    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

TKalmoraRemoveDocumentDialogForm::~TKalmoraRemoveDocumentDialogForm() = default;

bool TKalmoraRemoveDocumentDialogForm::Execute(const QStringList &ANames, const QStringList &AFiles,
                                               QStringList &SelectedFiles)
{
    // Rows left from an earlier call would shift the row numbers against AFiles.
    chklstDocuments->clear();
    for (const QString &name : ANames) {
        auto *item = new QListWidgetItem(name, chklstDocuments);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Without OK, SelectedFiles keeps what the caller had in it.
    if (ShowModal() != mrOk)
        return false;
    SelectedFiles.clear();
    // A checked row beyond the end of AFiles is skipped: with three names and two files, checking
    // the third adds nothing. OK with nothing checked still returns true, with an empty list.
    for (int i = 0; i < chklstDocuments->count(); ++i)
        if (chklstDocuments->item(i)->checkState() == Qt::Checked && i < AFiles.size())
            SelectedFiles << AFiles[i];
    return true;
}
