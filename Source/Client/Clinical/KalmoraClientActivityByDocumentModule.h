// One client's (or group's) documents: the built-in evaluation forms, the
// customized documents and the stored files, filtered by provider, status,
// kind and incident; opening, viewing, deleting and restoring, moving to
// another incident, printing, publishing on the client portal, and the
// client actions of the other activity screens.
#pragma once

#include "Seams.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <memory>

class QComboBox;
class QLabel;
class TKCheckBoxColumn;
class TKComboBoxColumn;
class TKGrid;
class TKImageColumn;
class TKTextColumn;
class TStringList;

// The dialogs this screen runs, which tests replace: the stored-file dialog
// (Execute, and the scan's AddImageByScanner, each the saved document's ID
// or -1), the home-exercise program dialog (the saved document's ID or -1)
// and the text that tells a client about a published document.
namespace KalmoraClientDocumentSeams {
constexpr TSeam<int(QWidget *AParent, int AClientID, int AIncidentID, int AProviderID, int ADocumentID,
                    const QString &AFileName)>
    StorageDialog{"Clinical.ClientDocuments.StorageDialog"};
constexpr TSeam<int(QWidget *AParent, int AClientID, int AIncidentID, int AProviderID, const QByteArray &AImage,
                    const QString &AFormat)>
    ScannedImage{"Clinical.ClientDocuments.ScannedImage"};
constexpr TSeam<int(QWidget *AParent, int AClientID, int AIncidentID, int ADocumentID)> ExerciseProgramDialog{
    "Clinical.ClientDocuments.ExerciseProgramDialog"};
constexpr TSeam<void(int AClientID, int AIncidentID, int ALocationID, const QString &AText)> TextClient{
    "Clinical.ClientDocuments.TextClient"};
} // namespace KalmoraClientDocumentSeams

class TKalmoraClientActivityByDocumentModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int ProviderID MEMBER FProviderID)
    Q_PROPERTY(QString Status MEMBER FStatus)
    Q_PROPERTY(int DocTypeID MEMBER FDocTypeID)
    Q_PROPERTY(int ContextID MEMBER FContextID)
    Q_PROPERTY(bool SortByCreateDate MEMBER FSortByCreateDate)
public:
    explicit TKalmoraClientActivityByDocumentModule(QObject *AOwner = nullptr);
    static QString ModuleName() { return QStringLiteral("M_0_O"); }
    static int ID() { return KalmoraScreens::ClientDocuments; }
    static QString Category() { return QString(); }
    static QString Caption() { return QStringLiteral("Activities by Document"); }
    static int LargeImageIndex() { return 21; }
    static QString DisplayFormat() { return QStringLiteral("%s (Activities by Document)"); }
    static TKCustomModuleFormClass FormClass();

    int FClientID = 0;
    int FIncidentID = 0;
    int FProviderID = 0;
    QString FStatus = QStringLiteral("*");
    int FDocTypeID = -9;
    int FContextID = 0;
    bool FSortByCreateDate = false;
};

class TKalmoraClientActivityByDocumentModuleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientActivityByDocumentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientActivityByDocumentModuleForm() override;

    QWidget *gbxOptionBar = nullptr;
    QComboBox *cbxProviders = nullptr;
    QComboBox *cbxStatus = nullptr;
    QComboBox *cbxDocTypes = nullptr;
    QComboBox *cbxIncidents = nullptr;
    TKGrid *grdDocuments = nullptr;
    TKImageColumn *colSelection = nullptr;
    TKImageColumn *colNote = nullptr;
    TKImageColumn *colDocType = nullptr;
    TKTextColumn *colDate = nullptr;
    TKTextColumn *colCreateDate = nullptr;
    TKTextColumn *colDescription = nullptr;
    TKComboBoxColumn *colDocumentType = nullptr;
    TKTextColumn *colProvider = nullptr;
    TKComboBoxColumn *colIncident = nullptr;
    TKTextColumn *colStatus = nullptr;
    TKTextColumn *colUser = nullptr;
    TKCheckBoxColumn *colClientPortal = nullptr;
    TKCheckBoxColumn *colByClient = nullptr;
    TKTextColumn *colWeb = nullptr;
    TKTextColumn *colDocNameID = nullptr;
    TKTextColumn *colProgramID = nullptr;
    TKTextColumn *colComments = nullptr;
    TKTextColumn *colLocked = nullptr;

    TCustomAction *actNewDocument = nullptr;
    TCustomAction *actEditDocument = nullptr;
    TCustomAction *actViewDoc = nullptr;
    TCustomAction *actScanner = nullptr;
    TCustomAction *actImportDoc = nullptr;
    TCustomAction *actPrint = nullptr;
    TCustomAction *actClientDetail = nullptr;
    TCustomAction *actDeleteDocuments = nullptr;
    TCustomActionList *actTransferDocument = nullptr;
    // The New Document drop-down: the built-in forms and the import, then
    // the Word templates and the customized designs, added once.
    TCustomActionList *actNewDocuments = nullptr;
    TCustomAction *actNewGeneralInitialEvaluation = nullptr;
    TCustomAction *actNewCervicalEvaluation = nullptr;
    TCustomAction *actNewLumbarEvaluation = nullptr;
    TCustomAction *actNewReEvaluation = nullptr;
    TCustomAction *actNewDischargeSummary = nullptr;
    TCustomAction *actNewStorage = nullptr;

    TKalmoraClientActivityByDocumentModule *DocumentModule() const;
    // The flagged rows' IDs in flag order, and the printable ones ("ID=kind[.TYPE]", sorted).
    TStringList *Selections() const { return FSelections.get(); }
    TStringList *PrintableSelections() const { return FPrintableSelections.get(); }
    int TotalItems() const { return FTotalItems; }
    const QString &ClientName() const { return FClientName; }
    QString StatusText() const;
    int DocumentID(int ARow) const;
    bool Flagged(int ARow) const;
    void SetFlag(int ARow, bool AFlagged);
    // The picture of a row's kind and file type (-1 none) and the 11 pictures.
    static int DocumentTypeImage(int ADocNameID, const QString &AFileType);
    static const QList<QImage> &DocumentTypeImages();

    void LoadDocuments(int IncidentID, int ProviderID, const QString &Status, int DocTypeID);
    void UpdateStatusText();
    void EditCurrentDocument();
    void OpenBuiltInDocument(int DocumentID, int Kind, bool NewDoc);
    void OpenCustomizedDocument(int DocumentID);
    void ViewCurrentDocument();
    void DeleteOrRestoreDocuments();
    void ImportDocument();
    void ScanDocument();
    void ImportExerciseProgram();
    // A built-in form's document (kind -1 to -5) for the chosen incident.
    void CreateBuiltInDocument(int AKind);
    // The drop-down's design items (the design ID as hint) and template
    // items (the descriptor as hint).
    void NewCustomDocumentExecute(TCustomAction *Sender);
    void NewWordDocumentExecute(TCustomAction *Sender);
    // Templates need the Word integration's access; designs access and add on documents.
    void NewCustomDocumentUpdate(TCustomAction *Sender);
    void NewWordDocumentUpdate(TCustomAction *Sender);
    // The drop-down as the toolbar shows it: built-in items as the practice
    // setting says, template and design items added the first time.
    TCustomActionList *NewDocumentActions();
    void HeaderClick(int ACol);
    // Publishes or withdraws the document of a row; the cell follows the server.
    void ToggleClientPortal(int ARow);
    void TransferDocuments(int AIncidentID);
    void BuildTransferActions();
    void RefreshModule();
    // A document a dialog stored (AID > 0) becomes the chosen row of the
    // refreshed list.
    void ShowStoredDocument(int AID);
    // Asked by the transfer action: -1 answers whether it applies here.
    Q_INVOKABLE QVariant TransferProgressNoteOrDocuments(const QVariantList &Args);

    void GetHotKeys(QString &AText) override;
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildFilterBar();
    void BuildColumns();
    void HookGridEvents();
    void BuildActions();
    // Steps of BuildActions and what their rows ask.
    void BuildDocumentActions();
    void BuildSelectionActions();
    void BuildChargeActions();
    void BuildClientActions();
    void BuildVisitActions();
    int ViewClient() const;
    int ViewIncident() const;
    bool ShowsLive() const;
    bool HasRows() const;
    bool HasRight(int AModule, int APermission) const;
    void BuildNewDocumentActions();
    void AddTemplateAndDesignActions();
    // Saves, then the chosen incident; not above 0: the warning at the filter, 0.
    int IncidentForNewDocument();
    // The warnings of a refused creation (-1, -2); true when it was refused.
    bool CreationRefused(int AResult);
    void FillFilters(int AIncidentID);
    void FilterChanged(QComboBox *ABox);
    void SetDeleteFace();
    void AddRow(class TDataSet &ARow);
    QString StatusFilter() const;
    bool Access(int ARight) const;
    bool RecordViewLog() const;
    void LogView(int ADocumentID);
    void TextClientAboutDocument(int ADocumentID);
    int ChosenIncident() const;
    int ChosenProvider() const;
    QString CellOf(const TKTextColumn *AColumn, int ARow) const;

    std::unique_ptr<TStringList> FSelections;
    std::unique_ptr<TStringList> FPrintableSelections;
    int FTotalItems = 0;
    // Each row's document date, for the goals it adds.
    QHash<int, QDate> FDocDates;
    QString FClientName;
    QString FContactType;
};
