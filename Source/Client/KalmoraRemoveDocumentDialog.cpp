/*
 * Shows a list of document names with check boxes and returns the files behind the checked ones.
 * The constructor builds the widgets once; Execute refills the list, runs the dialog modally and
 * maps checked rows back to files by their position. It only reports the selection and removes
 * nothing itself.
 */
#include "KalmoraRemoveDocumentDialog.h"

#include "Graphics/OrbelGradient.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QGridLayout>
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
    auto *strip = new QGridLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    // The gradient and the title share cell 0,0, so the title is drawn over the strip; its white
    // text relies on that background.
    strip->addWidget(Gradient, 0, 0);
    lblTitle = new QLabel(QStringLiteral("Remove selected document(s)"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setPixelSize(17);
    lblTitle->setFont(f);
    QPalette p = lblTitle->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    lblTitle->setPalette(p);
    lblTitle->setContentsMargins(16, 0, 16, 0);
    strip->addWidget(lblTitle, 0, 0);
    root->addLayout(strip);

    chklstDocuments = new QListWidget(this);
    chklstDocuments->setObjectName(QStringLiteral("chklstDocuments"));
    auto *list = new QHBoxLayout;
    list->setContentsMargins(16, 0, 16, 0);
    list->addWidget(chklstDocuments);
    root->addLayout(list, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    resize(400, 360);

    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

TKalmoraRemoveDocumentDialogForm::~TKalmoraRemoveDocumentDialogForm() = default;

// ANames and AFiles are parallel lists: row i shows ANames[i] and stands for AFiles[i], so both
// must come in the same order. On cancel the result is false and SelectedFiles keeps what the
// caller had in it.
bool TKalmoraRemoveDocumentDialogForm::Execute(const QStringList &ANames, const QStringList &AFiles,
                                               QStringList &SelectedFiles)
{
    chklstDocuments->clear();
    for (const QString &name : ANames) {
        // Passing the list as parent appends the item and gives the list ownership, so the clear()
        // above deletes the rows of an earlier run.
        auto *item = new QListWidgetItem(name, chklstDocuments);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a state is also what makes the check box appear; the checkable flag alone does
        // not show one.
        item->setCheckState(Qt::Unchecked);
    }
    if (ShowModal() != mrOk)
        return false;
    SelectedFiles.clear();
    // The bound on AFiles covers a shorter file list: with three names and two files, checking the
    // third row adds nothing. OK with no row checked still returns true, with an empty list.
    for (int i = 0; i < chklstDocuments->count(); ++i)
        if (chklstDocuments->item(i)->checkState() == Qt::Checked && i < AFiles.size())
            SelectedFiles << AFiles[i];
    return true;
}
