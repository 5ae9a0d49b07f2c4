// The Housekeeping lists of security roles and user accounts. Both open
// their detail screen for a row or a new record, archive flagged rows and
// never write grid edits; the user list also finds accounts by name or by
// provider through the server.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

class QLineEdit;
class TKDBTextColumn;

// What differs between the two lists.
struct TKalmoraSecurityListTraits
{
    int DetailModuleID = 0;
    QString DetailModuleName; // "M_0_V" / "M_0_U"
    QString DetailContext;    // "RoleID" / "UserID"
    QString ListFunc;         // "KALMORA_ROLES" / "KALMORA_USERS"
    QString ListDataSet;      // "List.Role" / "List.User"
    QString ArchiveTable;     // "TBL_ROLES" / "TBL_USERS"
    QString DeleteQuestion;
};

class TKalmoraSecurityListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    TKalmoraSecurityListModuleForm(const TKalmoraSecurityListTraits &ATraits, QObject *AOwner, QWidget *AParent);

    bool DeleteRecords(const QString &AIDs) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;

    // Opens the detail screen of the current row (rows with an ID above 0 only).
    void OpenCurrentRow();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    bool DetailGranted(int APermission) const;

    TKalmoraSecurityListTraits FTraits;
};

// ---------------------------------------------------------------------------

class TKalmoraSecurityRoleListModuleForm : public TKalmoraSecurityListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraSecurityRoleListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDBTextColumn *colDescription = nullptr;
    TKDBTextColumn *colVewType = nullptr;
};

class TKalmoraSecurityRoleListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraSecurityRoleListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::SecurityRoles; }
    static QString ModuleName() { return QStringLiteral("M_8_1"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Security\\Security Roles"); }
    static int LargeImageIndex() { return 23; }
    static int SmallImageIndex() { return 38; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraSecurityRoleListModuleForm>(); }
};

// ---------------------------------------------------------------------------

class TKalmoraSecurityUserListModuleForm : public TKalmoraSecurityListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraSecurityUserListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDBTextColumn *colUserName = nullptr;
    TKDBTextColumn *colRole = nullptr;
    TKDBTextColumn *colProvider = nullptr;
    TKDBTextColumn *colLoginLocation = nullptr;
    TKDBTextColumn *colLoginTime = nullptr;
    TKDBTextColumn *colLogoutTime = nullptr;
    TKDBTextColumn *colViewType = nullptr;
    QLineEdit *edtUserName = nullptr;
    QLineEdit *edtProvider = nullptr;
    TCustomAction *actSearch = nullptr;

    void edtUserNameButtonClick();
    void edtProviderButtonClick();
    void edtUserNameEnter();

protected:
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void Search(QLineEdit *AEdit, const QString &AFunc);
    // Leaving an edit searches, unless its button has just searched that text.
    void SearchOnLeave(QLineEdit *AEdit, const QString &AFunc);
    QLineEdit *FButtonSearchEdit = nullptr;
    QString FButtonSearchText;
};

class TKalmoraSecurityUserListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraSecurityUserListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::SecurityUsers; }
    static QString ModuleName() { return QStringLiteral("M_8_2"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Security\\Security Users"); }
    static int LargeImageIndex() { return 22; }
    static int SmallImageIndex() { return 37; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraSecurityUserListModuleForm>(); }
};
