// The physicians and the other contacts: two lists of one design, each with
// searches by name, company and phone (doctors also by licence, other
// contacts by category), flagging by contact category, labels, the listing
// report and deleting the flagged contacts.
#pragma once

#include "KalmoraContactListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>

class QComboBox;
class QLineEdit;

// Adds the doctors' columns, searches and actions to the common contact list. The constructor
// fills the pointers below, so they are null just until it has run.
class TKalmoraDoctorListModuleForm : public TKalmoraContactListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDoctorListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtLastName = nullptr;
    QLineEdit *edtCompanyName = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtLicense = nullptr;
    TCustomAction *actFlagByCategory = nullptr;
    TCustomAction *actPrintLabel = nullptr;
    TCustomAction *actDoctorContactLogs = nullptr;
    TCustomAction *actDocuments = nullptr;

    // The searches can be called from code as well as by typing; SearchWith supplies the result
    // they return.
    bool SearchByLastName(const QString &AText);
    bool SearchByCompanyName(const QString &AText);
    bool SearchByPhone(const QString &AText);
    bool SearchByLicense(const QString &AText);
    // Flags the doctors of a chosen category in the current zone, after clearing the earlier
    // search results. Does nothing when no category is picked.
    void FlagByCategory();
    // Opens the doctor record for the ID; the other contact list goes to its own record screen
    // here.
    void OpenRecord(int AID) override;

    // Asks the category (the dialog unless a test answers).
    std::function<bool(const QString &ACaption, const QString &ACategories, int &ACategoryID)> OnPickCategory;

private:
    void BuildDoctorColumns();
    void BuildDoctorSearches();
    void BuildDoctorActions();
};

// Describes the list to the shell through static functions, which need no instance, and names the
// form to create.
class TKalmoraDoctorListModule : public TKalmoraContactListModule
{
    Q_OBJECT
public:
    explicit TKalmoraDoctorListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::DoctorList; }
    // The doctor record form refers to this list by the same text, so both must change together.
    static QString ModuleName() { return QStringLiteral("M_A_6"); }
    static int LargeImageIndex() { return 4; }
    static int SmallImageIndex() { return 9; }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Physicians"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraDoctorListModuleForm>(); }
};

// The sibling of the doctor list. It has a category combo among its search controls, and for that
// reason overrides StartSearch and LoadLookups as well.
class TKalmoraOtherContactListModuleForm : public TKalmoraContactListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraOtherContactListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtLastName = nullptr;
    // Index 0 is a blank entry without data; the others carry the category ID as their data.
    QComboBox *cbxCategory = nullptr;
    QLineEdit *edtCompanyName = nullptr;
    QLineEdit *edtPhone = nullptr;
    TCustomAction *actFlagByCategory = nullptr;
    TCustomAction *actPrintLabels = nullptr;
    TCustomAction *actContactLogs = nullptr;
    TCustomAction *actDocuments = nullptr;

    bool SearchByLastName(const QString &AText);
    // Takes the ID as text, not the caption shown in the combo.
    bool SearchByCategory(const QString &ACategoryID);
    bool SearchByCompanyName(const QString &AText);
    bool SearchByPhone(const QString &AText);
    void FlagByCategory();
    void OpenRecord(int AID) override;
    // AKeep is the control whose content stays; the other search controls are emptied as its kind
    // of search requires.
    void StartSearch(QWidget *AKeep) override;

    // When set, it is asked in place of the dialog. It should write the ID to its last argument
    // and return true, or return false to cancel.
    std::function<bool(const QString &ACaption, const QString &ACategories, int &ACategoryID)> OnPickCategory;

protected:
    void LoadLookups() override;

private:
    void BuildOtherColumns();
    void BuildOtherSearches();
    void BuildOtherActions();

    // The category lines as the service sent them, one "caption=ID" to a line. Empty until
    // LoadLookups has run, and FlagByCategory passes it on unchanged.
    QString FCategories;
};

// The counterpart for the other contacts, with its own ID, name and icons but in the same
// OPERATIONS category as the doctor list.
class TKalmoraOtherContactListModule : public TKalmoraContactListModule
{
    Q_OBJECT
public:
    explicit TKalmoraOtherContactListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::OtherContactList; }
    static QString ModuleName() { return QStringLiteral("M_A_7"); }
    static int LargeImageIndex() { return 2; }
    static int SmallImageIndex() { return 10; }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Other Contacts"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraOtherContactListModuleForm>(); }
};
