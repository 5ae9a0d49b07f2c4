/*
 * Fills a grid with the rows of the PENDING_TASKS query and acts on the current one by
 * DOCUMENTNAME_ID, a signed number that serves as the row's kind: above 0 for customized
 * documents, -1 to -5 for standard ones, and 0, -8 and -9 for the kinds named in the class. Reload
 * hands the data set to the grid, and HasRows, CurrentField and CurrentKind read from it what an
 * action needs. The OnUpdate handlers decide what is offered, but the methods behind them test the
 * row again, because a double click or Enter reaches OpenCurrentTask without passing an action.
 */
#include "KalmoraPendingTasksModule.h"

#include "Clinical/KalmoraPendingDocumentListModule.h"
#include "DB.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Records/KalmoraRecordsParts.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <memory>

namespace KalmoraPendingTasksModuleLocal {

// The list query, the view log and the creation of notes go through this service; the PDF of a
// waiting form is read from Storage instead.
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
// Rights are checked against the editors' own screen numbers, not this list's, so a user may see a
// row here and still be refused its record.
constexpr int ProgressNoteModuleID = KalmoraScreens::NoteEditor;
constexpr int DocumentModuleID = KalmoraScreens::DocumentEditor;
// The kind pictures' first index in the status pictures: standard document,
// customized document, progress note, note to add, client form.
constexpr int FirstKindImage = 60;

struct TStatusText
{
    const char *Letter;
    const char *Text;
};
// Searched from the top for an exact, case-sensitive match. A new status needs just one more pair
// here.
const TStatusText StatusTexts[] = {
    {"C", "Complete Signed"}, {"U", "Complete Unsigned"}, {"X", "Incomplete"}, {"P", "Pending"}, {"?", "Missing"},
    // A note waiting only for the client's signature, worded as the status
    // report words it.
    {"S", "\"Client/Authorized Signature\" missing"},
};

// Adds a text column the user can't edit. A width of 0 leaves the column's own width alone, as for
// Description, which BuildColumns sets to size itself.
TKDBTextColumn *AddText(TKDBGrid *AGrid, const char *AName, const char *AField, const char *ACaption, int AWidth)
{
    auto *c = AGrid->AddColumn<TKDBTextColumn>();
    c->setObjectName(QString::fromLatin1(AName));
    c->SetFieldName(QString::fromLatin1(AField));
    c->Header()->SetCaption(QString::fromLatin1(ACaption));
    c->SetOptions(c->Options() - kcoCanEdit);
    if (AWidth > 0)
        c->SetWidth(AWidth);
    return c;
}

// A step the user may not take is refused with a word, never silently.
void TellNoRight(const QString &AWhat)
{
    // AWhat completes the sentence, so callers pass a verb phrase such as "open documents".
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Pending Tasks"), QStringLiteral("Access denied."),
                                            QStringLiteral("You have no right to %1.").arg(AWhat));
}

} // namespace KalmoraPendingTasksModuleLocal

// A letter missing from the table comes back unchanged, so an unknown status stays visible: "U"
// reads Complete Unsigned, "Z" stays "Z", and an empty status stays empty.
QString TKalmoraPendingTasksModuleForm::StatusText(const QString &AStatus)
{
    for (const auto &s : KalmoraPendingTasksModuleLocal::StatusTexts)
        if (AStatus == QLatin1String(s.Letter))
            return QString::fromLatin1(s.Text);
    return AStatus;
}

// FormKind is 0 and would also pass the test for -5 and above, so it has to be caught first. On
// the base of 60, kind 12 gives 61, 0 gives 64, -8 gives 62 and -3 gives 60, while a visit, -9,
// matches no test and gives 63.
int TKalmoraPendingTasksModuleForm::KindImageIndex(int ADocumentNameID)
{
    int image = 3; // a note to add, and kinds the list does not know
    if (ADocumentNameID > 0)
        image = 1;
    else if (ADocumentNameID == FormKind)
        image = 4;
    else if (ADocumentNameID == ProgressNoteKind)
        image = 2;
    else if (ADocumentNameID >= -5)
        image = 0;
    return KalmoraPendingTasksModuleLocal::FirstKindImage + image;
}

// Kinds 0 and those below -5 have no document screen and give an empty name, on which
// OpenCurrentTask launches nothing.
QString TKalmoraPendingTasksModuleForm::DocumentModuleName(int ADocumentNameID)
{
    if (ADocumentNameID > 0)
        return QStringLiteral("M_X_E");
    static const char *const BuiltIn[] = {"M_0_P", "M_0_Q", "M_0_R", "M_0_S", "M_0_T"};
    // Negating the kind and taking off 1 gives the array index: -1 becomes 0 (M_0_P) and -5
    // becomes 4 (M_0_T). The range test keeps the index within the five entries, so a sixth
    // built-in document needs both changed.
    if (ADocumentNameID <= -1 && ADocumentNameID >= -5)
        return QString::fromLatin1(BuiltIn[-ADocumentNameID - 1]);
    return QString();
}

TKalmoraPendingTasksModuleForm::TKalmoraPendingTasksModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraPendingTasksModuleForm"));
    setWindowTitle(QStringLiteral("Pending Tasks"));
    BuildColumns();
    BuildActions();
}

void TKalmoraPendingTasksModuleForm::BuildColumns()
{
    using namespace KalmoraPendingTasksModuleLocal;
    colFlags->SetVisible(false);
    colStatus->SetFieldName(QStringLiteral("DOCUMENTNAME_ID"));
    if (KalmoraGlobalResources)
        colStatus->SetImages(KalmoraGlobalResources->imgStatus);
    // The cell's text comes in as the kind number and goes out as a picture index: "-8" becomes
    // "62". Text that is no number converts to 0 and so gets the picture of a form.
    colStatus->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        AText = QString::number(KindImageIndex(AText.toInt()));
    };
    colDate = grdList->AddColumn<TKDBDateColumn>();
    colDate->setObjectName(QStringLiteral("colDate"));
    colDate->SetFieldName(QStringLiteral("SERVICE_DATE"));
    colDate->Header()->SetCaption(QStringLiteral("Date"));
    colDate->SetOptions(colDate->Options() - kcoCanEdit);
    colDate->SetWidth(110);
    colDescription = AddText(grdList, "colDescription", "DESCRIPTION", "Description", 0);
    colDescription->SetOptions(colDescription->Options() + kcoAutoSize);
    colStatusText = AddText(grdList, "colStatusText", "STATUS", "Status", 130);
    // The letter is put into words for the cell alone; the STATUS field keeps the letter.
    colStatusText->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        AText = StatusText(AText);
    };
    colClient = AddText(grdList, "colClient", "CLIENT_NAME", "Client", 200);
    colIncident = AddText(grdList, "colIncident", "INCIDENT", "Incident", 200);
    // The server decides what is pending: nothing is added or edited here.
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grdList->OnBeforeEdit = [](QObject *, int, int, bool &Accept) { Accept = false; };
}

void TKalmoraPendingTasksModuleForm::BuildActions()
{
    // The inherited list actions for deleting and selecting rows make no sense for tasks the
    // server works out. Hiding alone would leave their handlers in place, so OnUpdate holds them
    // disabled and OnExecute is replaced by an empty function that makes even a direct call
    // harmless.
    for (TCustomAction *a : {actDeleteRecords, actSelectCurrent, actDeselectCurrent, actSelectAll, actDeselectAll}) {
        a->SetVisible(false);
        a->setShortcut(QKeySequence());
        a->OnUpdate = [](TCustomAction *A) { A->SetEnabled(false); };
        a->OnExecute = [](TCustomAction *) {};
    }
    actSep1->SetVisible(false);
    // The list has nothing to print.
    actPrint->SetVisible(false);
    actNewRecord->SetCaption(QStringLiteral("Add Progress Note"));
    actNewRecord->SetHint(QStringLiteral("Add Progress Note"));
    actNewRecord->SetImageIndex(39);
    // A note can be added only to a visit and only by a user with a provider number, since the new
    // note is created under that provider.
    actNewRecord->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(ProviderID() > 0 && HasRows() && CurrentKind() == VisitKind
                      && Offers(KalmoraScreenActions::PendingTasksAddNote));
    };
    actNewRecord->OnExecute = [this](TCustomAction *) { AddProgressNote(); };
    actView = actPublics->Add(QStringLiteral("actView"), QStringLiteral("View"));
    actView->SetHint(QStringLiteral("View"));
    actView->SetImageIndex(46);
    // The exact counterpart of the add action: it takes the rows that are not visits, because a
    // visit has no record to show yet.
    actView->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(ProviderID() > 0 && HasRows() && CurrentKind() != VisitKind
                      && Offers(KalmoraScreenActions::PendingTasksView));
    };
    actView->OnExecute = [this](TCustomAction *) { ViewCurrentTask(); };
    actImportForm = actPublics->Add(QStringLiteral("actImportForm"), QStringLiteral("Import pending form"));
    actImportForm->SetHint(QStringLiteral("Import pending form"));
    actImportForm->SetImageIndex(112);
    // The dialog stores the attachment under the import's right: offered with it.
    actImportForm->OnUpdate = [this](TCustomAction *A) {
        // Unlike the two actions above, this one doesn't ask for a provider number, so office
        // staff can import as well.
        A->SetEnabled(HasRows() && CurrentKind() == FormKind && Offers(KalmoraScreenActions::PendingTasksImportForm));
    };
    actImportForm->OnExecute = [this](TCustomAction *) { ImportCurrentForm(); };
}

// ---- view ------------------------------------------------------------------

void TKalmoraPendingTasksModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!AModule)
        return;
    Reload();
    // Users without a positive provider number get the list but no provider notes.
    if (ProviderID() > 0)
        ShowNotes(ProviderID(), QStringLiteral("PR"), -1);
}

// Also called after a form was imported, to drop its row from the list.
void TKalmoraPendingTasksModuleForm::Reload()
{
    // 0 stands for nobody signed in, so the query still gets a number.
    const int user = KalmoraCustomResources && KalmoraCustomResources->User() ? KalmoraCustomResources->User()->ID() : 0;
    TDataSet *rows = OpenQuery(KalmoraPendingTasksModuleLocal::Documentation, QStringLiteral("PENDING_TASKS"),
                               {QStringLiteral("UserID")}, {user});
    // The grid lets go of the old rows before OpenList gets the new ones. When the query fails,
    // this step is left out.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QStringLiteral("Tasks.Pending"), rows, true);
    UpdateStatusText();
}

bool TKalmoraPendingTasksModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdList) {
        const bool enter = AEvent->type() == QEvent::KeyPress
                           && (static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Return
                               || static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Enter);
        // Returning true consumes the key or double click, so the grid doesn't handle it as well,
        // even on a row that OpenCurrentTask declines to open.
        if (enter || AEvent->type() == QEvent::MouseButtonDblClick) {
            OpenCurrentTask();
            return true;
        }
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

// ---- rows ------------------------------------------------------------------

bool TKalmoraPendingTasksModuleForm::HasRows() const
{
    TDataSet *ds = dsGrid->DataSet();
    return ds && ds->Active() && !ds->IsEmpty();
}

// Gives an empty variant when there is no row or the query has no such field, so callers need no
// check of their own before converting.
QVariant TKalmoraPendingTasksModuleForm::CurrentField(const char *AName) const
{
    TDataSet *ds = dsGrid->DataSet();
    TField *f = HasRows() ? ds->FindField(QString::fromLatin1(AName)) : nullptr;
    return f ? f->Value() : QVariant();
}

// 0 is a real kind, FormKind, so this number alone can't tell a form from an empty list; callers
// test HasRows too.
int TKalmoraPendingTasksModuleForm::CurrentKind() const
{
    return VarToInt(CurrentField("DOCUMENTNAME_ID"));
}

int TKalmoraPendingTasksModuleForm::ProviderID() const
{
    return KalmoraCustomResources && KalmoraCustomResources->User() ? KalmoraCustomResources->User()->ProviderID() : -1;
}

// Writes nothing unless the RecordViewLog setting is on. Callers pass -1 for whichever of the two
// IDs doesn't apply, and the action 0 for opening a record or 1 for a note just created.
void TKalmoraPendingTasksModuleForm::LogView(int ANoteID, int ADocumentID, int AAction)
{
    if (GlobalSettings() && GlobalSettings()->RecordViewLog())
        CallFunc(KalmoraPendingTasksModuleLocal::Documentation, QStringLiteral("LogDocument"),
                 {ANoteID, ADocumentID, QDateTime::currentDateTime(), AAction, 0});
}

// ---- actions -----------------------------------------------------------------

void TKalmoraPendingTasksModuleForm::OpenCurrentTask()
{
    using namespace KalmoraPendingTasksModuleLocal;
    // Kind and ID are read once up front. After the test below, only -8 to -1 and positive kinds
    // with a positive ID go on; a visit, -9, is stopped by being less than -8.
    const int kind = CurrentKind();
    const int id = VarToInt(CurrentField("ID"));
    // Waiting forms open only through View; visits have no record yet.
    if (!HasRows() || kind == FormKind || kind < ProgressNoteKind || id <= 0)
        return;
    if (kind == ProgressNoteKind) {
        if (!Granted(ProgressNoteModuleID, KALMORA_PERMISSION_ACCESS))
            return TellNoRight(QStringLiteral("open progress notes"));
        LogView(id, -1, 0);
        OpenProgressNote(id, VarToInt(CurrentField("CLIENT_ID")), !ChargesAndNotesExclusive());
        return;
    }
    if (!Granted(DocumentModuleID, KALMORA_PERMISSION_ACCESS))
        return TellNoRight(QStringLiteral("open documents"));
    LogView(-1, id, 0);
    const QString module = DocumentModuleName(kind);
    if (module.isEmpty())
        return;
    // Customized documents take just the ID. The standard screens also take NewDoc, which is false
    // here because the row stands for a document that already exists.
    if (kind > 0)
        Launch(module, {QStringLiteral("DocumentID")}, {id});
    else
        Launch(module, {QStringLiteral("DocumentID"), QStringLiteral("NewDoc")}, {id, false});
}

void TKalmoraPendingTasksModuleForm::AddProgressNote()
{
    using namespace KalmoraPendingTasksModuleLocal;
    const int provider = ProviderID();
    if (provider <= 0 || !HasRows() || CurrentKind() != VisitKind)
        return;
    const int client = VarToInt(CurrentField("CLIENT_ID"));
    // The call goes through the screen action PendingTasksAddNote, the same one that enables the
    // button. It returns the new note's ID.
    const int note = VarToInt(CallAction(KalmoraScreenActions::PendingTasksAddNote, Documentation,
                                         QLatin1String(KalmoraFunctionNames::CreateProgressNote),
                                         {CurrentField("INCIDENT_ID"), provider, -1,
                                          VarToDateTime(CurrentField("SERVICE_DATE")), QStringLiteral("Y"), 0, -1}));
    // The refusal check gets the raw result before its sign is tested, so a refusal sent back as a
    // number of 0 or less still reaches it.
    if (KalmoraRecordsParts::TellProgressNoteRefused(note) || note <= 0)
        return;
    if (!Granted(ProgressNoteModuleID, KALMORA_PERMISSION_ADD))
        return TellNoRight(QStringLiteral("add progress notes"));
    LogView(note, -1, 1);
    OpenProgressNote(note, client, !ChargesAndNotesExclusive());
}

void TKalmoraPendingTasksModuleForm::ViewCurrentTask()
{
    if (!HasRows())
        return;
    if (CurrentKind() == FormKind)
        ViewForm(VarToInt(CurrentField("ID")));
    else
        OpenCurrentTask();
}

// The STORAGE_DETAIL query is looked up by the row's ID, which for a form is its storage ID. A
// missing row or empty content ends the method without opening anything.
void TKalmoraPendingTasksModuleForm::ViewForm(int AStorageID)
{
    QString file;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Restores the cursor on the early return too. The block ends before the file is opened,
        // so the wait cursor covers only loading and writing.
        const TFinally restore([] { QApplication::restoreOverrideCursor(); });
        std::unique_ptr<TDataSet> stored(OpenQuery(QLatin1String(KalmoraServiceNames::Storage), QStringLiteral("STORAGE_DETAIL"),
                                                   {QStringLiteral("StorageID")}, {AStorageID}));
        TField *content = stored && !stored->IsEmpty() ? stored->FindField(QStringLiteral("STORAGE_CONTENT")) : nullptr;
        if (!content || content->AsBytes().isEmpty())
            return;
        // A waiting form's content is always a zlib stream.
        file = WriteViewedDocument(content->AsBytes(), true, QStringLiteral("PDF"), QStringLiteral("Form"));
    }
    if (!file.isEmpty())
        OpenDocumentFile(this, file);
}

void TKalmoraPendingTasksModuleForm::ImportCurrentForm()
{
    if (!HasRows() || CurrentKind() != FormKind)
        return;
    const int id = VarToInt(CurrentField("ID"));
    // The real dialog, run unless a test has replaced the seam. It lives on the stack and is gone
    // once Execute returns.
    const auto importForm = [](QWidget *AParent, int ADocumentID) {
        TKalmoraImportFormDialogForm dialog(nullptr, AParent);
        return dialog.Execute(ADocumentID);
    };
    // An attached form is no longer pending, so the list is read again; after a cancelled dialog
    // it stays as it is, with its current row.
    if (Seams::Call(KalmoraPendingTasksSeams::ImportForm, importForm, this, id))
        Reload();
}

namespace KalmoraPendingTasksModuleLocal {
// Nothing refers to this object by name: constructing it at program start is what registers the
// module, so it must not be removed as unused.
const TKalmoraModuleRegistrar<TKalmoraPendingTasksModule> Registrar;
} // namespace KalmoraPendingTasksModuleLocal
