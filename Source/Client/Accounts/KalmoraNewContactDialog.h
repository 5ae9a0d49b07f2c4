// A quick editor of one outside contact (a doctor, an other contact or any
// type the caller names): name, address, phones, e-mail and, for doctors,
// licence, credentials and job title. It saves the contact itself and hands
// back its ID with the values the caller keeps elsewhere.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;
class TDataSet;
class TKButtonEdit;
class TKCheckBox;
class TKComboBox;
class TKDataSource;
class TKMemo;
class TKPhoneEdit;
class TKTextEdit;

class TKalmoraNewContactDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewContactDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraNewContactDialogForm() override;

    QLabel *lblTitle = nullptr;
    TKDataSource *dsContact = nullptr;
    TKComboBox *cbxSalutation = nullptr;
    TKTextEdit *edtFirstName = nullptr;
    TKTextEdit *edtMiddleName = nullptr;
    TKCheckBox *chkPreferred = nullptr;
    TKTextEdit *edtLastName = nullptr;
    TKTextEdit *edtCompanyName = nullptr;
    TKMemo *edtStreet = nullptr;
    TKTextEdit *edtCity = nullptr;
    QLabel *lblRegion = nullptr;
    TKComboBox *cbxRegion = nullptr;
    QLabel *lblPostalCode = nullptr;
    TKTextEdit *edtPostalCode = nullptr;
    TKComboBox *cbxCountry = nullptr;
    TKPhoneEdit *edtWorkPhone = nullptr;
    TKPhoneEdit *edtOtherPhone = nullptr;
    TKPhoneEdit *edtFax = nullptr;
    TKButtonEdit *edtWorkEmail = nullptr;
    QLabel *lblLicense = nullptr;
    TKTextEdit *edtLicense = nullptr;
    QLabel *lblCategory = nullptr;
    TKComboBox *cbxCategory = nullptr;
    QLabel *lblCredentials = nullptr;
    TKTextEdit *edtCredentials = nullptr;
    QLabel *lblJobTitle = nullptr;
    TKTextEdit *edtJobTitle = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // ContactID 0 or less adds a contact of ContactType; DefaultValues
    // ("FIELD=value" lines, may be empty) fill a new record after the
    // table's own defaults. Answers the contact's ID after OK, -1 after
    // Cancel or without a record. License and CategoryID are reset at once;
    // the four values are written only on OK.
    int Execute(int ContactID, const QString &ACaption, const QString &ContactType, const QStringList &DefaultValues,
                QString &WorkPhone, QString &Fax, QString &License, int &CategoryID);

    // The record being edited while the dialog runs.
    TDataSet *ContactRecord() const { return FContact.get(); }

private:
    void CreateContactFields(QVBoxLayout *ARoot);
    void ConnectControls();
    void SetCountry(int ACountryID);
    void AddTableDefaults();

    std::unique_ptr<TDataSet> FContact;
};
