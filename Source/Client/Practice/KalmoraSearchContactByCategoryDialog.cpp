/*
 * Builds a modal dialog with one category combo box and answers with the ID picked in it. Execute
 * presets the answer to -1, has Prepare refill the list and empty the choice, then blocks in
 * ShowModal; only a close through OK moves the combo's value into the answer. The combo's change
 * handler decides whether OK is enabled, so each run starts with it off.
 */
#include "KalmoraSearchContactByCategoryDialog.h"

#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

TKalmoraSearchContactByCategoryDialogForm::TKalmoraSearchContactByCategoryDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraSearchContactByCategoryDialogForm"));
    setWindowTitle(QStringLiteral("Find Contact By Category"));
    auto *root = NewDialogStripColumn(this, &lblTitle, QStringLiteral("Find Contact By Category"));
    lblCategory = new QLabel(QStringLiteral(" Category"), this);
    root->addWidget(lblCategory);
    cbxCategory = new TKComboBox(this);
    cbxCategory->setObjectName(QStringLiteral("cbxCategory"));
    cbxCategory->SetMaxLength(32);
    cbxCategory->setMinimumWidth(260);
    lblCategory->setBuddy(cbxCategory);
    root->addWidget(cbxCategory);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // OK only with a category chosen.
    cbxCategory->OnChange = [this](QObject *) { btnOK->setEnabled(!cbxCategory->AsValue().isEmpty()); };
}

void TKalmoraSearchContactByCategoryDialogForm::Prepare(const QString &ACaption, const QString &Categories)
{
    setWindowTitle(ACaption);
    lblTitle->setText(ACaption);
    // Splitting on runs of line breaks accepts both CRLF and LF, and a trailing break adds no
    // blank item: "Family=3\r\nSchool=8\r\n" gives two entries.
    cbxCategory->SetItems(Categories.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts));
    cbxCategory->ClearValue();
    // Needed on every run, since OK may still be enabled from an earlier choice.
    btnOK->setEnabled(false);
}

bool TKalmoraSearchContactByCategoryDialogForm::Execute(const QString &ACaption, const QString &Categories,
                                                        int &CategoryID)
{
    CategoryID = -1;
    Prepare(ACaption, Categories);
    // ShowModal blocks, so the focus is queued here and set once the event loop runs. With the
    // combo as context object, the call is dropped if the combo is destroyed first.
    QTimer::singleShot(0, cbxCategory, [this] { cbxCategory->setFocus(); });
    if (ShowModal() != mrOk)
        return false;
    CategoryID = cbxCategory->AsInteger();
    return true;
}
