// The base of every structured clinical document of one client (the built-in
// evaluation forms and the customized documents): the document record shown
// as a white page in a scroll box, its provider and co-provider with their
// completion statuses, signing and unsigning, locking a signed document, the
// read-only rules, the comment and the portal availability. Subclasses give
// the module name and form and put their own fields on the page.
#pragma once

#include "Seams.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class TKalmoraParagraphTree;
class TKalmoraBodyMap;
class QIODevice;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class TDataSet;
class TKCalendarEdit;
class TKComboBox;
class TKDataSource;
class TKTextEdit;

// What the document report layer brings: locking a completed and signed
// document (its PDF stored under the document's ID, then "LockDocument") and
// publishing or withdrawing it on the client portal. Each answers true when
// the document's state changed on the server.
namespace KalmoraDocumentSeams {
constexpr TSeam<bool(int ADocumentID)> Lock{"Clinical.Document.Lock"};
constexpr TSeam<bool(int ADocumentID)> PortalToggle{"Clinical.Document.PortalToggle"};
} // namespace KalmoraDocumentSeams

class TKalmoraDocumentModuleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDocumentModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraDocumentModuleForm() override;

    TKDataSource *dsDocument = nullptr;
    QFrame *pnlOptions = nullptr;
    TKComboBox *cbxPrimaryProviders = nullptr;
    TKComboBox *cbxCoProviders = nullptr;
    TKComboBox *cbxPrimaryStatus = nullptr;
    TKComboBox *cbxSecondaryStatus = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    QScrollArea *sbxPage = nullptr;
    // The page; subclasses add their controls to PageLayout.
    QWidget *pnlPage = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKCalendarEdit *edtDocDate = nullptr;
    QLabel *lblDocDate = nullptr;
    TKComboBox *cbxCategory = nullptr;
    TKComboBox *cbxDoctors = nullptr;

    TCustomAction *actSave = nullptr;
    // "Print document": enabled by the report's right; each subclass binds it.
    TCustomAction *actPrint = nullptr;
    TCustomAction *actComments = nullptr;
    TCustomAction *actPortal = nullptr;
    TCustomAction *actBodyMap = nullptr;
    TCustomAction *actClientSignature = nullptr;
    TCustomAction *actNewTreatment = nullptr;
    TCustomAction *actDeleteDocument = nullptr;
    TCustomAction *actSpellCheck = nullptr;
    TCustomAction *actLaunchPhysiotec = nullptr;
    // Marks FCurrentEditor while the paragraph pane has the focus.
    QWidget *FFocusRing = nullptr;
    // The paragraph pane: its tree and preview (FParagraphs's widgets) and
    // the actions of its toolbar.
    QTreeWidget *grdCategory = nullptr;
    QPlainTextEdit *memPreview = nullptr;
    TKalmoraParagraphTree *FParagraphs = nullptr;
    TCustomAction *actInsertParagraph = nullptr;
    TCustomAction *actAddParagraph = nullptr;
    TCustomAction *actEditParagraph = nullptr;
    TCustomAction *actDeleteParagraph = nullptr;
    TCustomAction *actMoveParagraphUp = nullptr;
    TCustomAction *actMoveParagraphDown = nullptr;
    // The client's active incidents, rebuilt whenever the main window asks.
    TCustomActionList *actTransfer = nullptr;

    QWidget *FCurrentEditor = nullptr;
    bool FBodyChartChanged = false;
    bool FAutoPrint = false;
    bool FOldStyle = false;

    QVBoxLayout *PageLayout() const { return FPageLayout; }
    int DocumentID() const;
    int ClientID() const;
    bool NewDoc() const;
    // The document that was loaded, -1 until one is.
    int LoadedDocumentID() const { return FLoadedDocumentID; }
    // A field of the document as the screen holds it.
    QVariant DocumentValue(const QString &AField) const;

    // The choices of a status combo (AProvider: the first combo's).
    QStringList StatusChoices(bool AProvider) const;
    // Checks and commits a status; false leaves the combo as it was.
    virtual bool AcceptStatus(bool AProvider, const QString &ACode);
    // Whether completing (ACode "C" or "U") must wait for today's goals the
    // practice requires; tells the user when it must. The built-in forms
    // ask it before the editor's own rules.
    bool TodaysGoalsMissing(const QString &ACode);
    void StatusChanged();
    void UpdateStatusControls();
    void CoProviderChanged();
    void EditComment();
    void EditClientSignature();
    void ShowBodyMap();
    // Runs the body-map dialog in place of the real one (tests): true on save.
    std::function<bool(const QString &ACaption, std::vector<std::unique_ptr<TKalmoraBodyMap>> &AMarks, int APermission,
                       QIODevice *AChart)>
        OnBodyMapDialog;
    void TogglePortal();
    // Whether a new document names another provider than the user's own
    // without the right to; shows the hint when AShow.
    bool RefusedForOtherProvider(bool AShow);

    // The paragraph pane and the action bar.
    void LoadParagraphs();
    void ShowParagraphPreview();
    void InsertParagraph();
    void AddParagraph();
    TCustomActionList *BuildTransferActions();
    void TransferDocument(int AIncidentID);
    void DeleteDocument();
    void NewTreatment();
    // The launchers that open a dialog of their own on the incident.
    void AddIncidentGoals(int AIncidentID);
    void ShowIncidentMeasure(int AIncidentID);
    void ConvertICD9ToICD10(int AIncidentID);
    void LaunchExercises();
    void CheckSpelling();
    static bool SpellingInstalled();
    // The document report's kind of a built-in form by its module name
    // ("M_0_R" prints as -3), 0 for any other screen.
    static int PrintCodeOf(const QString &AModuleName);
    // Saves and prints the document as its form's kind; nothing for a
    // screen that is no built-in form.
    void PrintDocument();
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override;

    virtual void SetDocumentReadOnly(bool Value);
    bool CheckDataIntegrity() override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;
    void EventOccurred(int AEventID, int AEventResult) override;
    void Change(TKCustomModule *AModule) override;
    // Asked by the main window: -1 answers whether the transfer entry applies.
    QVariant TransferProgressNoteOrDocuments(const QVariantList &Args);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // The wheel over the page scrolls it; a click on the page takes the
    // focus off the field being edited.
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildOptionBar(class QVBoxLayout *ARoot);
    void BuildPage(class QVBoxLayout *ARoot);
    void BuildActions();
    // The launchers of the client's other screens, in the action bar's order.
    void BuildLauncherActions();
    void BuildParagraphPane(QHBoxLayout *ABody);
    void BuildParagraphActions(QWidget *APane);
    // The edit or memo of this form that got the focus, else none.
    void FocusMoved(QWidget *ANow);
    void ShowFocusRing(bool AShow);
    bool LauncherAllowed(int ARight) const;
    void BindStatusCombo(TKComboBox *ABox, bool AProvider);
    bool LoadDocument();
    void LoadIncidents();
    void FillStatusLists();
    bool ConfirmSignature(bool AProvider);
    // Saves the page, then signs; false when either did not reach the server.
    bool CommitStatus(bool AProvider, const QString &ACode, bool ALocked);
    void LockDocument();
    // Writes a field the server already holds, without marking a change.
    void WriteLocal(const QString &AField, const QString &AValue);
    void UpdateChangeMark();
    int UserProviderID() const;

    QVBoxLayout *FPageLayout = nullptr;
    int FLoadedDocumentID = -1;
    // The status field and letter the server stored for the change the
    // combo is about to take.
    std::pair<QString, QString> FCommittedStatus;
    // The selection of FCurrentEditor's line as it was while it had the
    // focus (leaving an edit redisplays its text and loses it).
    int FSelStart = -1;
    int FSelLength = 0;
    void TrackSelection(QWidget *AEditor);
    void RestoreSelection(QWidget *AEditor);
};

class TKalmoraDocumentModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(int DocumentID MEMBER FDocumentID)
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(bool NewDoc MEMBER FNewDoc)
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    // One set of rights covers every document editor.
    static int ID() { return KalmoraScreens::DocumentEditor; }
    static int LargeImageIndex() { return 20; }

    int FDocumentID = -1;
    int FClientID = -1;
    bool FNewDoc = false;
};
