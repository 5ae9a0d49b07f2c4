// The fee list and the fee package list of practice set-up: every fee code
// (or package) of the build's country, the fee list filtered by the office
// that uses the fees, searched by code, opened in the record screen and
// archived when flagged. Neither list ever sends changes.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

class QLineEdit;
class TKComboBox;
class TKDBCustomColumn;

class TKalmoraFeeListModule : public TKalmoraListModule
{
    Q_OBJECT
    // The office whose fees are listed; 0 for all.
    Q_PROPERTY(int LocationID MEMBER FLocationID)

public:
    explicit TKalmoraFeeListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::FeeCodes; }
    static int GroupID() { return 1; }
    static QString ModuleName() { return QStringLiteral("M_5_5"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Financial\\Fee Codes"); }
    static int LargeImageIndex() { return 6; }
    static int SmallImageIndex() { return 3; }
    static TKCustomModuleFormClass FormClass();

    int FLocationID = 0;
};

class TKalmoraFeePackageListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraFeePackageListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::FeeCodes; }
    static int GroupID() { return 2; }
    static QString ModuleName() { return QStringLiteral("M_5_6"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Financial\\Fee Packages"); }
    static int LargeImageIndex() { return 6; }
    static int SmallImageIndex() { return 3; }
    static TKCustomModuleFormClass FormClass();
};

// What the two lists share: the read-only grid, the search edits, opening
// the record screen and deleting flagged fees.
class TKalmoraCustomFeeListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    TKalmoraCustomFeeListModuleForm(QObject *AOwner, QWidget *AParent, const QString &ARecordModule);

    QWidget *gbxOptions = nullptr;
    QLineEdit *edtCode = nullptr;
    TCustomAction *actSearch = nullptr;

    // Opens the current row's record (nothing without a row or the right).
    void OpenCurrent();
    bool DeleteRecords(const QString &AIDs) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    // Runs a search function; its lines become the hits.
    bool Search(int AKind, const QString &AFunc, const QString &AText, const QVariantList &AExtra);
    virtual void SearchAll() = 0;

protected:
    TKDBCustomColumn *AddColumn(TKDBCustomColumn *AColumn, const char *AField);
    // The code and the description, which takes the spare width.
    void AddCodeAndDescriptionColumns();
    QLineEdit *AddSearchEdit(const QString &ACaption, const char *AName, std::function<bool(const QString &)> ASearch);
    virtual void ResetSearch();
    // A fee saved as new in the record screen is not in the loaded list yet.
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    QString FRecordModule;
    QList<QLineEdit *> FSearchEdits;
    QHash<QLineEdit *, std::function<bool(const QString &)>> FSearches;
};

class TKalmoraFeeListModuleForm : public TKalmoraCustomFeeListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraFeeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKComboBox *cbxLocations = nullptr;
    TKDBCustomColumn *colLocation = nullptr;

    void SearchAll() override;
    bool SearchByCode(const QString &ACode);
    void ChooseLocation(int ALocationID);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraFeePackageListModuleForm : public TKalmoraCustomFeeListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraFeePackageListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtDescription = nullptr;

    void SearchAll() override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
};
