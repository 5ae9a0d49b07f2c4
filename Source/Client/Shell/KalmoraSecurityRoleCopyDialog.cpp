/*
 * Lets the user pick one role from name=ID lines in a modal dialog and answers its number. Execute
 * fills the combo, brings the OK button in line and runs the dialog, and each later choice updates
 * the button again. Nothing is copied here; the caller does that with the ID.
 */
#include "Shell/KalmoraSecurityRoleCopyDialog.h"

#include "FormControls/OrbelLabel.h"
#include "Shell/KalmoraDialogParts.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraCopyRoleDialogForm::TKalmoraCopyRoleDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCopyRoleDialogForm"));
    setWindowTitle(QStringLiteral("Copy Role"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(8);
    AddDialogTitleStrip(this, root, QStringLiteral("Select role to copy from"));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    lblRoles = new TKControlLabel(this);
    lblRoles->setObjectName(QStringLiteral("lblRoles"));
    lblRoles->SetCaption(QStringLiteral(" Roles"));
    cbxRoles = new TKComboBox(this);
    cbxRoles->setObjectName(QStringLiteral("cbxRoles"));
    cbxRoles->setMinimumWidth(240);
    lblRoles->SetFocusControl(cbxRoles);
    cbxRoles->OnListItemChange = [this](QObject *, const QString &) { cbxRolesListItemChange(); };
    row->addWidget(lblRoles);
    row->addWidget(cbxRoles, 1);
    root->addLayout(row);
    root->addStretch();

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(16, 0, 16, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(420, 180);

    connect(btnOK, &QPushButton::clicked, this, [this] {
        // Tested again, so that OK cannot close the dialog without a role.
        if (!cbxRoles->AsValue().isEmpty())
            SetModalResult(mrOk);
    });
}

void TKalmoraCopyRoleDialogForm::cbxRolesListItemChange()
{
    btnOK->setEnabled(!cbxRoles->AsValue().isEmpty());
}

bool TKalmoraCopyRoleDialogForm::Execute(const QString &ARoles, int &RoleID)
{
    // Set first, so a cancelled dialog leaves -1 and no earlier ID.
    RoleID = -1;
    TStringList lines;
    lines.SetText(ARoles);
    TStringList items;
    for (int i = 0; i < lines.Count(); ++i)
        if (!lines[i].trimmed().isEmpty())
            items.Add(lines[i]);
    cbxRoles->ClearValue();
    cbxRoles->SetItems(items);
    // With a single role there is nothing to choose, so it is picked at once.
    if (items.Count() == 1)
        cbxRoles->SetItemIndex(0);
    // Sets the button for the starting choice, whether or not the combo reported it.
    cbxRolesListItemChange();
    if (ShowModal() != mrOk)
        return false;
    bool ok = false;
    // "7" gives 7. A text that is no number gives -1 while the answer is still true, so callers
    // have to test the ID too.
    const int id = cbxRoles->AsValue().trimmed().toInt(&ok);
    RoleID = ok ? id : -1;
    return true;
}
