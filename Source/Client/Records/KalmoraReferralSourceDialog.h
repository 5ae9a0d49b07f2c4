// The referral source search: contacts of one kind per tab (physicians,
// others, adjusters, providers, clients), found by name or phone, with a
// new other contact made on the spot.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTabBar;
class QVBoxLayout;
class TDataSet;
class TDataSource;
class TKDBGrid;
class TKDBTextColumn;
class TStringList;

class TKalmoraReferralSourceDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraReferralSourceDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraReferralSourceDialogForm() override;

    QTabBar *tabContacts = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPhone = nullptr;
    TKDBGrid *grdContacts = nullptr;
    TKDBTextColumn *colPhone = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnNewContact = nullptr;

    // True on OK with the chosen contact's ID, the tab's type, its name,
    // work phone and fax; ContactID and ContactType choose the start.
    bool Execute(int &ContactID, QString &ContactType, QString &ContactName, QString &WorkPhone, QString &Fax);

    // The contact type of a tab ("XX" for any other) and the tab of a type.
    static QString GetContactType(int ATabIndex);
    static int TabOfContactType(const QString &AContactType);

    void LoadContacts();
    void SetContacts(TDataSet *AContacts);
    void ShowSearchResults(TDataSet *AQuery);
    void SearchByName();
    void SearchByPhone();
    int NewContact(const QString &ACaption, const QString &AContactType, int &ACategoryID, QString &ALicense,
                   QString &AFax, QString &AWorkPhone);
    // IDs found by the last search.
    TStringList *SearchResults() const { return FSearchResults.get(); }
    TDataSet *Contacts() const { return FContact.get(); }

    // The new-contact dialog; tests replace it. Answers the new contact's
    // ID, -1 when cancelled or when no dialog is plugged in.
    std::function<int(int AContactID, const QString &ACaption, const QString &AContactType, int &ACategoryID,
                      QString &ALicense, QString &AFax, QString &AWorkPhone)>
        NewContactDialog;

private:
    void BuildSearchInputs(QVBoxLayout *AColumn);
    void BuildContactsGrid(QVBoxLayout *AColumn);
    void BuildButtonRow(QVBoxLayout *AColumn);
    void ConnectHandlers();
    void SetPhoneColumn();
    void ClearSearch();

    std::unique_ptr<TDataSet> FContact;
    TDataSource *FSource = nullptr;
    int FDefaultContactID = -1;
    std::unique_ptr<TStringList> FSearchResults;
};
