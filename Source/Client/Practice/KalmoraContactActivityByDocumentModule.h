// The documents kept for one contact (a provider, doctor, payor or other
// contact): listed by document date or creation date, filtered by document
// type, flagged and deleted, added, edited, scanned and viewed through the
// storage dialog. One registered screen per contact kind.
#pragma once

#include "Shell/KalmoraEmbeddedModule.h"
#include "Catalogue/KalmoraModules.h"

#include <memory>

class QLabel;
class QVBoxLayout;
class TKComboBox;
class TKComboBoxColumn;
class TKGrid;
class TKImageColumn;
class TKTextColumn;
class TStringList;

class TKalmoraContactActivityByDocumentModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(int ContactID MEMBER FContactID)
    Q_PROPERTY(int ContextID MEMBER FContextID)
    Q_PROPERTY(int DocTypeID MEMBER FDocTypeID)
    Q_PROPERTY(bool SortByCreateDate MEMBER FSortByCreateDate)
public:
    explicit TKalmoraContactActivityByDocumentModule(QObject *AOwner = nullptr);
    static QString DisplayFormat() { return QStringLiteral("%s (Documents)"); }
    static int LargeImageIndex() { return 21; }

    int FContactID = -1;
    int FContextID = -1;
    int FDocTypeID = 0;
    bool FSortByCreateDate = false;
};

class TKalmoraContactActivityByDocumentModuleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraContactActivityByDocumentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraContactActivityByDocumentModuleForm() override;

    QWidget *gbxOptionBar = nullptr;
    QLabel *lblDocType = nullptr;
    TKComboBox *cbxDocTypes = nullptr;
    TKGrid *grdDocuments = nullptr;
    TKImageColumn *colFlag = nullptr;
    TKImageColumn *colFileType = nullptr;
    TKTextColumn *colDocDate = nullptr;
    TKTextColumn *colCreateDate = nullptr;
    TKTextColumn *colDescription = nullptr;
    TKComboBoxColumn *colDocType = nullptr;
    TKTextColumn *colLocation = nullptr;
    TKTextColumn *colUser = nullptr;

    TCustomAction *actNewDocument = nullptr;
    TCustomAction *actEditDocument = nullptr;
    TCustomAction *actViewDoc = nullptr;
    TCustomAction *actScanner = nullptr;
    TCustomAction *actPrintLabel = nullptr;
    TCustomAction *actSelect = nullptr;
    TCustomAction *actDeselect = nullptr;
    TCustomAction *actSelectAll = nullptr;
    TCustomAction *actDeselectAll = nullptr;
    TCustomAction *actDeleteDocuments = nullptr;

    TKalmoraContactActivityByDocumentModule *DocumentModule() const;
    int ModuleID() const;
    const QString &ContactName() const { return FContactName; }
    const QString &ContactType() const { return FContactType; }
    int TotalItems() const { return FTotalItems; }
    // One line per flagged document: its ID, "=", its file type.
    TStringList *Selections() const { return FSelections.get(); }
    // The document ID of a row (0 for none).
    int DocumentID(int ARow) const;
    bool Flagged(int ARow) const;
    void SetFlag(int ARow, bool AFlagged);
    QString StatusText() const;
    // The label right of a contact type (0 when it has none).
    static int LabelRight(const QString &AContactType);

    void LoadDocuments(int ADocTypeID);
    void HeaderClick(int ACol);
    void NewDocument();
    void EditDocument();
    void ScanDocument();
    void ViewDocument();
    void DeleteDocuments();
    void RefreshModule();

    void GetHotKeys(QString &AText) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    // What the subclass screens add: their contact type, the record the
    // Enter key opens, the hot-key entry and whether a double click edits.
    void OpenContactRecord();
    void (TKalmoraEmbeddedModuleForm::*FOpenRecord)(int) = nullptr;
    QString FDetailsCaption;
    bool FDoubleClickEdits = false;
    QString FContactType;

private:
    void BuildOptionBar(QVBoxLayout *AColumn);
    void BuildDocumentGrid();
    void WireDocumentGrid();
    void BuildActions();
    void UpdateStatus();
    void FlagAll(bool AFlagged);

    std::unique_ptr<TStringList> FSelections;
    int FTotalItems = 0;
    QString FContactName;
};

// ---- the four screens -------------------------------------------------------------

class TKalmoraProviderActivityByDocumentModuleForm : public TKalmoraContactActivityByDocumentModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraProviderActivityByDocumentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraDoctorActivityByDocumentModuleForm : public TKalmoraContactActivityByDocumentModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDoctorActivityByDocumentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraPayorActivityByDocumentModuleForm : public TKalmoraContactActivityByDocumentModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPayorActivityByDocumentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TCustomAction *actActivityByService = nullptr;
    TCustomAction *actActivityByInvoice = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
};

class TKalmoraOtherContactActivityByDocumentModuleForm : public TKalmoraContactActivityByDocumentModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraOtherContactActivityByDocumentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraProviderActivityByDocumentModule : public TKalmoraContactActivityByDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraContactActivityByDocumentModule::TKalmoraContactActivityByDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_X_9"); }
    static int ID() { return KalmoraScreens::ProviderActivityByDocument; }
    static QString Caption() { return QStringLiteral("Contacts\\Provider Activity By Document"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraProviderActivityByDocumentModuleForm>(); }
};

class TKalmoraDoctorActivityByDocumentModule : public TKalmoraContactActivityByDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraContactActivityByDocumentModule::TKalmoraContactActivityByDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_X_8"); }
    static int ID() { return KalmoraScreens::DoctorActivityByDocument; }
    static QString Caption() { return QStringLiteral("Contacts\\Doctor Activity By Document"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraDoctorActivityByDocumentModuleForm>(); }
};

class TKalmoraPayorActivityByDocumentModule : public TKalmoraContactActivityByDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraContactActivityByDocumentModule::TKalmoraContactActivityByDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_X_A"); }
    static int ID() { return KalmoraScreens::PayorActivityByDocument; }
    static QString Caption() { return QStringLiteral("Contacts\\Payor Activity by Document"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPayorActivityByDocumentModuleForm>(); }
};

class TKalmoraOtherContactActivityByDocumentModule : public TKalmoraContactActivityByDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraContactActivityByDocumentModule::TKalmoraContactActivityByDocumentModule;
    static QString ModuleName() { return QStringLiteral("M_X_B"); }
    static int ID() { return KalmoraScreens::OtherContactActivityByDocument; }
    static QString Caption() { return QStringLiteral("Contacts\\Other Contact Activity by Document"); }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraOtherContactActivityByDocumentModuleForm>();
    }
};
