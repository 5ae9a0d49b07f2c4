/*
 * Builds and runs the small modal dialog that names a paragraph category and decides whether it is
 * private. Edit fills the controls from its two in-out arguments, shows the form and writes the
 * values back only after OK, so a cancelled dialog leaves the caller's values untouched. The OK
 * handler set up in the constructor keeps the form open while the description is blank.
 */
#include "Clinical/KalmoraParagraphCategoryDialog.h"

#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraParagraphCategoryDialogForm::TKalmoraParagraphCategoryDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraParagraphCategoryDialogForm"));
    setWindowTitle(QStringLiteral("Paragraph Category"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(8);
    AddDialogTitleStrip(this, root, QStringLiteral("Paragraph Category"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    root->addLayout(body);
    auto *row = new QHBoxLayout;
    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setMaxLength(128);
    auto *caption = new QLabel(QStringLiteral(" Description"), this);
    caption->setBuddy(edtDescription);
    row->addWidget(caption);
    row->addWidget(edtDescription, 1);
    body->addLayout(row);
    chkPrivate = new QCheckBox(QStringLiteral("  This category is available to this therapist only"), this);
    chkPrivate->setObjectName(QStringLiteral("chkPrivate"));
    body->addWidget(chkPrivate);
    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    QPalette pal = lblError->palette();
    // 6971839 as the program keeps its colours (blue-green-red bytes).
    pal.setColor(QPalette::WindowText, QColor(0xBF, 0x61, 0x6A));
    lblError->setPalette(pal);
    body->addWidget(lblError);
    root->addStretch();
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(16, 0, 16, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(440, 190);
    // textEdited fires for the user's typing but not for setText, so the message stays until the
    // description is changed by hand.
    connect(edtDescription, &QLineEdit::textEdited, lblError, &QLabel::clear);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (edtDescription->text().trimmed().isEmpty()) {
            lblError->setText(QStringLiteral("Category description is missing."));
            edtDescription->setFocus();
            return;
        }
        SetModalResult(mrOk);
    });
}

bool TKalmoraParagraphCategoryDialogForm::Edit(QString &Description, int &CategoryProviderID)
{
    const int provider = LoginUser() ? LoginUser()->ProviderID() : -1;
    const bool onlyOwn = UserSettings() && UserSettings()->ParagraphEditingOption() == QLatin1String("S");
    lblError->clear();
    edtDescription->setText(Description);
    chkPrivate->setChecked(CategoryProviderID > 0);
    // The box is locked when there is no provider to own the category, and also when the editing
    // option is "S" and the category is already private. With provider 7 and that option, a
    // private category stays private, while a shared one (-1) can still be ticked and comes back
    // as 7.
    chkPrivate->setEnabled(provider >= 1 && !(chkPrivate->isChecked() && onlyOwn));
    if (ShowModal() != mrOk)
        return false;
    CategoryProviderID = chkPrivate->isChecked() ? provider : -1;
    // Only the blank check trims; the description is handed back as typed.
    Description = edtDescription->text();
    return true;
}
