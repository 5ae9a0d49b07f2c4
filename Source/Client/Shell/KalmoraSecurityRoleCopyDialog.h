// The small dialog of the role detail that picks the role whose privileges
// are copied into the role shown.
#pragma once

#include "Shell/KalmoraDialog.h"

class QPushButton;
class TKComboBox;
class TKControlLabel;

class TKalmoraCopyRoleDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraCopyRoleDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKControlLabel *lblRoles = nullptr;
    TKComboBox *cbxRoles = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // Runs the dialog over the role lines (name=ID). True only for OK;
    // RoleID is the picked role, -1 when the value is no number.
    bool Execute(const QString &ARoles, int &RoleID);

    void cbxRolesListItemChange();
};
