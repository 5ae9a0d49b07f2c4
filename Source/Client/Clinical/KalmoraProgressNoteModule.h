// The progress note editor: the daily (SOAP) note of one visit, its four
// rich-text sections shown twice (all four on the "SOAP" page and one per
// page), the visit's providers, times and durations, and the provider's and
// co-provider's completion statuses. The note is guarded by the server's
// process lock: another user's lock makes it read-only here, and a takeover
// elsewhere reloads it.
#pragma once

#include "Shell/KalmoraEmbeddedModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>
#include <functional>
#include <utility>

class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QTextEdit;
class QToolButton;
class QWidget;
class TDataSet;
class TKalmoraParagraphTree;
class TKCalendarEdit;
class TKComboBox;
class TKDataSource;
class TKNumericEdit;
class QTabWidget;
class TKTimeEdit;
class TKTaskDialog;

// Status letters of the three status fields.
namespace KalmoraNoteStatus {
inline const QString CompleteUnsigned = QStringLiteral("U");
inline const QString Incomplete = QStringLiteral("X");
inline const QString CompleteSigned = QStringLiteral("C");
} // namespace KalmoraNoteStatus

// "Surname, Given" as "Given Surname", as a signer names himself.
QString KalmoraSignerName(const QString &AName);

class TKalmoraProgressNoteModuleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraProgressNoteModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraProgressNoteModuleForm() override;

    // One section: its field names and its two editors, captions and
    // duration edits (SOAP page first, then its own page).
    struct TSection
    {
        QString Field;         // RTF field ("PLAN_NOTE")
        QString TextField;     // plain-text field
        QString DurationField; // minutes
        QString Caption;       // "Subjective"
        QTextEdit *Soap = nullptr;
        QTextEdit *Single = nullptr;
        QLabel *SoapLabel = nullptr;
        QLabel *SingleLabel = nullptr;
        TKNumericEdit *SoapDuration = nullptr;
        TKNumericEdit *SingleDuration = nullptr;
        QList<QWidget *> DurationParts; // captions, edits and "Mins" of both pages
        QWidget *Page = nullptr;
        // Dictation into the section, behind the button on its SOAP bar.
        QToolButton *DictateButton = nullptr;
        TCustomAction *Dictate = nullptr;
        QByteArray Saved; // the RTF as loaded, written back once
        bool Changed = false;
    };

    TKDataSource *dsProgressNote = nullptr;
    TKComboBox *cbxPrimaryProviders = nullptr;
    TKComboBox *cbxCoProviders = nullptr;
    TKComboBox *cbxDoctors = nullptr;
    TKComboBox *cbxIncidents = nullptr;
    TKComboBox *cbxPrimaryStatus = nullptr;
    TKComboBox *cbxSecondaryStatus = nullptr;
    TKCalendarEdit *edtServiceDate = nullptr;
    TKTimeEdit *edtTimeIn = nullptr;
    TKTimeEdit *edtTimeout = nullptr;
    TKNumericEdit *edtTreatmentDuration = nullptr;
    QLabel *lblAppointmentLength = nullptr;
    QTabWidget *pgcSOAP = nullptr;
    QWidget *tshSOAP = nullptr;
    TSection Sections[4];
    // The paragraph library: categories with their paragraphs, and the
    // chosen paragraph's text.
    QTreeWidget *grdCategory = nullptr;
    QPlainTextEdit *memPreview = nullptr;

    TCustomAction *actPrevious = nullptr;
    TCustomAction *actToday = nullptr;
    TCustomAction *actNext = nullptr;
    TCustomAction *actSave = nullptr;
    TCustomAction *actDelete = nullptr;
    TCustomAction *actUnlock = nullptr;
    // The note's print action; its printing comes with the print screens.
    TCustomAction *actPrint = nullptr;
    TCustomAction *actInsertParagraph = nullptr;
    TCustomAction *actNewParagraph = nullptr;
    TCustomAction *actEditParagraph = nullptr;
    TCustomAction *actDeleteParagraph = nullptr;
    TCustomAction *actMoveParagraphUp = nullptr;
    TCustomAction *actMoveParagraphDown = nullptr;
    // Dictation through the note assistant.
    TCustomAction *actScrivoMic = nullptr;
    TCustomAction *actTranscripts = nullptr;
    // "Spelling Check": offered while the note may be edited and dictionaries are installed.
    TCustomAction *actSpellCheck = nullptr;
    // The visit's other work around the text.
    TCustomAction *actComments = nullptr;
    TCustomAction *actBodyMap = nullptr;
    TCustomAction *actClientSignature = nullptr;
    TCustomAction *actNewTreatment = nullptr;
    TCustomAction *actAnnotation = nullptr;
    TCustomAction *actClientPortal = nullptr;
    // "Copy && Paste Recent Notes": its menu is filled when it opens.
    TCustomAction *actRecentNotes = nullptr;
    class QMenu *mnuRecentNotes = nullptr;

    // The formatting bar (checkable items acting on FCurrentEditor).
    TCustomAction *actBold = nullptr;
    TCustomAction *actItalic = nullptr;
    TCustomAction *actUnderline = nullptr;
    TCustomAction *actStrikeOut = nullptr;
    TCustomAction *actAlignLeft = nullptr;
    TCustomAction *actAlignCenter = nullptr;
    TCustomAction *actAlignRight = nullptr;
    TCustomAction *actNumbering = nullptr;
    class QFontComboBox *cbxFont = nullptr;
    class QSpinBox *edtFontSize = nullptr;
    class QComboBox *cbxFontColor = nullptr;

    // The paragraph library's tree (grdCategory and memPreview are its widgets).
    TKalmoraParagraphTree *FParagraphs = nullptr;
    bool FEditorUpdating = false;
    bool FAutoPrint = false;
    bool FStatusChanged = false;
    bool FBodyChartChanged = false;
    QTextEdit *FCurrentEditor = nullptr;

    int ProgressNoteID() const;
    // The note the screen shows, -1 until one is loaded.
    int LoadedNoteID() const { return FLoadedNoteID; }
    int ClientID() const;
    QString LockedBy() const;
    // Whether the sections may be edited now (lock, rights, statuses, providers).
    bool Editable() const;
    // Whether this user may change ANote (a loaded note's row).
    bool EditableNote(const TDataSet *ANote) const;
    // Whether ANote is the user's own (its provider or co-provider, or either
    // unset), or he holds the right to other providers' notes: what the server asks of every write
    // to a note, its comments and the client's signature among them.
    bool WorksOnNote(const TDataSet *ANote) const;
    // A field of the note as the screen shows it (pending edits included).
    QVariant NoteValue(const QString &AField) const;

    bool CheckDataIntegrity() override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void AfterApply(const QString &ADataSetName, bool AAllowed) override;
    bool Changing(TKCustomModule *AModule, TKCustomModule *DestModule) override;
    void EventOccurred(int AEventID, int AEventResult) override;
    void Change(TKCustomModule *AModule) override;
    // Asked by the main window: -1 answers whether the transfer entry applies.
    QVariant TransferProgressNoteOrDocuments(const QVariantList &Args);

    void UpdateStatusControls();
    void ShowAppointmentLength();
    // The choices of a status combo (AProvider: the provider's own list).
    QStringList StatusChoices(bool AProvider) const;
    // Validates and commits a status; false leaves the combo as it was.
    bool AcceptStatus(bool AProvider, const QString &ALetter);
    // The co-provider rule after the co-provider changed.
    void CoProviderChanged();
    // Navigation: -1 previous, 0 today's note, 1 next.
    void Navigate(int ADirection);
    void SaveNote();
    // What leaving the note saves: everything, or nothing on a note the user cannot edit.
    bool SaveOnLeave();
    void DeleteNote();
    void UnlockNote();
    // The paragraph library (tree rows: categories, tag 0, with paragraph
    // children, tag 1; each row's ID in its data).
    void LoadParagraphs();
    void InsertParagraph();
    void ParagraphFromSelection();
    void EditParagraph();
    void DeleteParagraph();
    // -1 up, 1 down among the row's siblings.
    void MoveParagraph(int ADirection);
    // Dictation: the whole note through the assistant, one section here, and
    // the note's transcript history.
    bool DictationAllowed() const;
    void DictateNote();
    void DictateSection(TSection &ASection);
    // Puts a reviewed transcript into the section (after its text, or in its place).
    void PutDictation(TSection &ASection, const QString &AText, bool AAppend);
    void ShowTranscripts();
    // One checking sequence over the note's sections through the spelling dialog.
    void CheckSpelling();
    // The push message of a lock that changed hands.
    void ProcessUpdateMessage(int AProcessID, int ARecordID);
    // The actions around the text (KalmoraProgressNoteModule.Actions.cpp).
    void EditComments();
    void EditBodyMap();
    void EditClientSignature();
    // Charges the visit: the full service entry or the quick service screen.
    void NewTreatment();
    void CreateAnnotation();
    // One action per active incident of the client (the main window's transfer menu).
    TCustomActionList *BuildTransferActions();
    void TransferTo(int AIncidentID);
    void ToggleClientPortal();
    void PrintNote();
    // The recent notes' section of the current editor, as items of mnuRecentNotes.
    void FillRecentNotes();
    void PasteRecentNote(const QString &ARtf);
    TCustomActionList *ModuleActions(int AModuleID, TCustomAction *AAction) override;
    // The formatting bar: its items follow the text under the cursor.
    void UpdateFormatButtons();
    // Style bits: bold 1, italic 2, underline 4, strike-out 8.
    void SetStyleBit(int ABit, bool AOn);
    void SetAlignment(Qt::Alignment AAlignment);
    void SetNumbering(bool AOn);
    // Shortcuts: the exercise program for the note's provider, the incident's
    // goals of the service date and the incident's measures.
    void LaunchExercises(int AClientID, int AIncidentID);
    void AddIncidentGoals(int AIncidentID);
    void ShowIncidentMeasure(int AIncidentID);

protected:
    bool event(QEvent *AEvent) override;
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewDeactivate(QObject *Sender, TKCustomModule *AModule) override;

private:
    void BuildHeader(QWidget *AParent, class QVBoxLayout *ARoot);
    void BindHeaderEvents();
    void BuildPages(QWidget *AParent, class QVBoxLayout *ARoot);
    void BuildSectionParts(TSection &ASection, QWidget *AParent, class QVBoxLayout *ALayout, bool ASoap);
    void BuildActions();
    void BuildParagraphPane(QWidget *AParent, class QHBoxLayout *ABody);
    void BuildParagraphActions();
    void BuildDictationActions();
    void BuildSpellingAction();
    void BuildNoteActions();
    void BuildShortcutActions();
    // A shortcut to another screen. Save: the other screen reads what this
    // one has sent. Suspend: the step runs a dialog of its own while this
    // screen waits.
    struct TShortcutRow
    {
        const char *Name, *Caption;
        int Key, Right;
        bool Save, Suspend, NeedsClient;
        void (*Run)(TKalmoraProgressNoteModuleForm *AForm, int AClientID, int AIncidentID);
    };
    void AddShortcutAction(const TShortcutRow &row);
    void BuildFormatBar(QWidget *AParent, class QVBoxLayout *ARoot);
    void BuildFontBoxes(QWidget *AParent, class QHBoxLayout *ABar);
    bool FormatTarget() const;
    bool ShortcutAllowed(int ARight, bool ANeedsClient) const;
    TDataSet *NoteRecord() const;
    void Suspended(bool AApplyFirst, const std::function<void()> &AStep);
    // Shows the spelling action and attaches the editors to live checking while AEditable.
    void UpdateSpelling(bool AEditable);
    void LoadLists();
    void FillStatusLists();
    bool OpenNote();
    void ShowNoteCaption(TDataSet *ANote);
    // The pictures of the actions that show what the note holds.
    void ShowActionPictures(TDataSet *ANote);
    void ShowIncidentPanels(TDataSet *ANote);
    void LoadSections(TDataSet *ANote);
    void SetEditorFonts();
    void SectionEdited(TSection &ASection);
    void UpdateChangeMark();
    void WriteSections(TDataSet *ANote);
    void EditorEntered(QTextEdit *AEditor);
    void PageChanged(int AIndex);
    void FollowShownPage(int AIndex);
    // Both views of every section, or of one, brought level with the other.
    void CopyViews(bool AToSoap);
    void CopySection(TSection &ASection, bool AToSoap);
    void LevelViews();
    void TimesChanged();
    void ApplySectionCaptions(bool ALocked, bool ACompleted);
    bool CheckSignature(bool AProvider);
    bool CheckCompletion(bool AProvider);
    bool CheckTimes();
    int RunAttestation(bool AProvider);
    bool CommitStatus(bool AProvider, const QString &ALetter);
    void WriteStatusField(const QString &AField, const QString &AValue);
    void Resumed();
    void ReloadOrClose();
    bool NoteExists();
    int UserProviderID() const;
    int IntValue(const QString &AField) const;

    int FLockedNoteID = -1;
    // The last save failed: the record holds what it did not send.
    bool FUnsent = false;
    // The status field and letter the server stored for the change the
    // combo is about to take.
    std::pair<QString, QString> FCommittedStatus;
    int FLoadedNoteID = -1;
    // The page shown; on a change of page, the one being left (its text is the newest).
    int FShownPage = 0;
    TCustomActionList *FTransferActions = nullptr;
};

class TKalmoraProgressNoteModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    Q_PROPERTY(int ProgressNoteID MEMBER FProgressNoteID)
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int ActivePage MEMBER FActivePage)
    Q_PROPERTY(bool Chargeable MEMBER FChargeable)
public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;
    static int ID() { return KalmoraScreens::NoteEditor; }
    static QString ModuleName() { return QStringLiteral("M_0_J"); }
    static int LargeImageIndex() { return 19; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraProgressNoteModuleForm>(); }

    int FProgressNoteID = -1;
    int FClientID = -1;
    int FActivePage = 0;
    bool FChargeable = false;
};
