// One client's (or group's) daily progress notes across its incidents: new
// notes, opening them in the editor, deleting and restoring, moving them to
// another incident, printing, publishing on the client portal, and the
// client actions of the other activity screens.
#pragma once

#include "Records/KalmoraOptionListModule.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>

class QComboBox;
class TCustomActionList;
class TKDBCheckBoxColumn;
class TKDBDateColumn;
class TKDBImageColumn;
class TKDBTextColumn;
class TKalmoraProgressNoteDateDialogForm;
class TStringList;

namespace KalmoraProgressNoteSeams {
// Publishes or withdraws a note on the client portal through the portal
// dialog of the report style (note ID, style); true when the server's
// portal state changed. The report layer plugs the dialogs in.
constexpr TSeam<bool(int ANoteID, int AStyle)> PortalToggle{"Clinical.ProgressNote.PortalToggle"};
} // namespace KalmoraProgressNoteSeams

class TKalmoraClientActivityByProgressNoteModuleForm : public TKalmoraOptionListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientActivityByProgressNoteModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraClientActivityByProgressNoteModuleForm() override;

    QComboBox *cbxIncident = nullptr;
    QComboBox *cbxStatus = nullptr;
    QComboBox *cbxProvider = nullptr;
    TKDBCheckBoxColumn *colKind = nullptr;
    TKDBImageColumn *colGoal = nullptr;
    TKDBDateColumn *colDate = nullptr;
    TKDBTextColumn *colProvider = nullptr;
    TKDBTextColumn *colCoprovider = nullptr;
    TKDBTextColumn *colQuantity = nullptr;
    TKDBTextColumn *colNoteStatus = nullptr;
    TKDBTextColumn *colIncident = nullptr;
    TKDBCheckBoxColumn *colClientPortal = nullptr;
    TCustomAction *actNewNote = nullptr;
    TCustomAction *actEditNote = nullptr;
    TCustomAction *actPrintNotes = nullptr;
    TCustomAction *actClientDetail = nullptr;
    TCustomAction *actTimesheetDetail = nullptr;
    TCustomActionList *actTransfer = nullptr;

    QString FClientName;
    QString FContactType;

    // The status word of a note status letter (other values as they are).
    static QString StatusWord(const QString &ALetter);

    void NewProgressNote();
    void EditProgressNote();
    // Publishes or withdraws the note of a row through the portal dialog of
    // the practice's report style; the row flips only when that succeeded.
    void ToggleClientPortal(int ARow);
    void LoadList();

    bool DeleteRecords(const QString &AIDs) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void GetHotKeys(QString &AText) override;
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    TCustomActionList *ModuleActions(int ModuleID, TCustomAction *AAction) override;
    // Asked by the main window: -1 answers whether the transfer entry applies.
    QVariant TransferProgressNoteOrDocuments(const QVariantList &Args);

    // The date dialog's run (tests); unset, the dialog runs modally.
    std::function<bool(TKalmoraProgressNoteDateDialogForm &, const TStringList &, QDateTime &, int &)> RunDateDialog;
    // The portal dialog's Toggle (note ID, report style); unset, the dialog of the style runs.
    std::function<bool(int, int)> RunPortalToggle;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildFilterBar();
    void BuildColumns();
    void BuildActions();
    // Steps of BuildActions and what their rows ask.
    void TuneListActions();
    void BuildNoteActions();
    void BuildChargeActions();
    void BuildClientActions();
    void BuildVisitActions();
    int NoteClient() const;
    int NoteIncident() const;
    int ChosenIncident() const;
    bool ListFocused() const;
    void FillProviders();
    void FillIncidents();
    void SetDeleteMeaning();
    QString StatusFilter() const;
    void SetStatusFilter(const QString &AStatus);
    void IncidentChanged();
    void ProviderChanged();
    void StatusChanged();
    void Reload();
    void RestoreNotes();
    void OpenNote(int ANoteID, bool ANew);
    void ClientDetail();
    void IncidentMeasure();
    void TransferNotes(int AIncidentID);
    bool Access(int ARight) const;
    QString RowField(const char *AField, int ARow = -1) const;
};

class TKalmoraClientActivityByProgressNoteModule : public TKalmoraListModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
    Q_PROPERTY(int ProviderID MEMBER FProviderID)
    Q_PROPERTY(QString Status MEMBER FStatus)
public:
    explicit TKalmoraClientActivityByProgressNoteModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::ClientNotes; }
    static QString ModuleName() { return QStringLiteral("M_0_I"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QStringLiteral("Activities by Progress Note"); }
    static int LargeImageIndex() { return 19; }
    static QString DisplayFormat() { return QStringLiteral("%s (Activities by Progress Note)"); }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraClientActivityByProgressNoteModuleForm>();
    }

    int FClientID = 0;
    int FIncidentID = 0;
    int FProviderID = 0;
    QString FStatus = QStringLiteral("*");
};
