// The small dialog the doctor and other-contact lists ask a contact
// category with, before flagging that category's contacts.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QPushButton;
class TKComboBox;

class TKalmoraSearchContactByCategoryDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraSearchContactByCategoryDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblCategory = nullptr;
    TKComboBox *cbxCategory = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // Offers the categories (lines caption=ID) under the caption; true with
    // the chosen category, false (CategoryID -1) when cancelled.
    bool Execute(const QString &ACaption, const QString &Categories, int &CategoryID);
    // Prepares the dialog as Execute shows it.
    void Prepare(const QString &ACaption, const QString &Categories);
};
