// The signed-in user's documentation to-do list: unfinished progress notes
// and documents, visits without a progress note and client forms waiting to
// be attached, as the server decides. A row opens its record by its kind;
// a visit gets its note from here, a waiting form is viewed or imported.
#pragma once

#include "Seams.h"
#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

class QWidget;
class TKDBDateColumn;
class TKDBTextColumn;

namespace KalmoraPendingTasksSeams {
// Attaches a waiting form to a chart (the "Import Client Form" dialog of the
// pending forms); true when it was attached. Tests replace it.
constexpr TSeam<bool(QWidget *AParent, int ADocumentID)> ImportForm{"Clinical.PendingTasks.ImportForm"};
} // namespace KalmoraPendingTasksSeams

class TKalmoraPendingTasksModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPendingTasksModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // The kinds of task by DOCUMENTNAME_ID.
    static constexpr int ProgressNoteKind = -8;
    static constexpr int VisitKind = -9;
    static constexpr int FormKind = 0;

    TKDBDateColumn *colDate = nullptr;
    TKDBTextColumn *colDescription = nullptr;
    TKDBTextColumn *colStatusText = nullptr;
    TKDBTextColumn *colClient = nullptr;
    TKDBTextColumn *colIncident = nullptr;
    TCustomAction *actView = nullptr;
    TCustomAction *actImportForm = nullptr;

    // The text a status letter reads as (other letters as they are).
    static QString StatusText(const QString &AStatus);
    // The kind picture's index in the status column's pictures.
    static int KindImageIndex(int ADocumentNameID);
    // The screen a document of a kind opens in ("" for none).
    static QString DocumentModuleName(int ADocumentNameID);

    void Reload();
    // Opens the current row's record (double click, Enter).
    void OpenCurrentTask();
    // Creates the current visit's progress note and opens it.
    void AddProgressNote();
    // A waiting form: its PDF; anything else as a double click.
    void ViewCurrentTask();
    void ImportCurrentForm();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool HasRows() const;
    int CurrentKind() const;
    QVariant CurrentField(const char *AName) const;
    int ProviderID() const;
    void LogView(int ANoteID, int ADocumentID, int AAction);
    void ViewForm(int AStorageID);
    void BuildColumns();
    void BuildActions();
};

class TKalmoraPendingTasksModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    using TKalmoraListModule::TKalmoraListModule;
    static int ID() { return KalmoraActionRights::PendingTasks; }
    static QString ModuleName() { return QStringLiteral("M_A_A"); }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Pending Task(s)"); }
    static int LargeImageIndex() { return 35; }
    static int SmallImageIndex() { return 51; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPendingTasksModuleForm>(); }
};
