// The declared actions of the clinical screens: the client's notes and
// documents lists. Included at the end of KalmoraScreenActions.h.
#pragma once
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraActionRights.h"
#include "Catalogue/KalmoraModules.h"

namespace KalmoraScreenNames {
// These strings are the first field of the actions below and come back in FullyDeclared, so they
// tie an action to its screen. The two differ only in the last letter, and using the wrong one
// would put an action on the other list without a compile error.
inline constexpr char ClientNotesList[] = "M_0_I";
inline constexpr char ClientDocumentsList[] = "M_0_O";
} // namespace KalmoraScreenNames

namespace KalmoraFunctionNames {
// Declared together with ArchiveRecord by the notes list's delete action, which both deletes and
// restores.
inline constexpr char RestoreRecord[] = "RestoreRecord";
// This name and CreateDischargeSummary are declared as a pair by the actions that make a built-in
// form.
inline constexpr char CreateDocument[] = "CreateDocument";
inline constexpr char CreateDischargeSummary[] = "CreateDischargeSummary";
// The documents list has its own delete and restore requests, where the notes list uses the
// record-level ArchiveRecord and RestoreRecord.
inline constexpr char DeleteDocuments[] = "DeleteDocuments";
inline constexpr char RestoreDocuments[] = "RestoreDocuments";
} // namespace KalmoraFunctionNames

namespace KalmoraTableNames {
// The table named by the document actions that create, delete or restore directly; actions that
// only open a dialog leave their table list empty.
inline constexpr char Document[] = "DOCUMENT";
} // namespace KalmoraTableNames

namespace KalmoraRecordTags {
inline constexpr char ProgressNote[] = "TBL_PROGRESSNOTE";
} // namespace KalmoraRecordTags

namespace KalmoraScreenActions {

// One entry a few lines, its fields in the order of the type.
// clang-format off

// The client's progress notes: a new note is made, and flagged notes deleted
// or restored, under the note editor's add and delete rights at the office
// the user signed in at; the other actions open the screens, reports and
// dialogs they name under the rights those ask (the dialogs store what they
// take under their own). What is always offered, and flagging rows, goes with
// the list's own access.
inline constexpr TKalmoraScreenAction NotesListNew{
    KalmoraScreenNames::ClientNotesList, "actNewNote", KalmoraScreens::NoteEditor, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::CreateProgressNote}, {KalmoraTableNames::ProgressNote}};
// The two empty lists mean that this action declares no server request and no table of its own. It
// only needs the edit right of the note editor, while NotesListNew and NotesListDelete also name
// what they call and write.
inline constexpr TKalmoraScreenAction NotesListEdit{
    KalmoraScreenNames::ClientNotesList, "actEditNote", KalmoraScreens::NoteEditor, KALMORA_PERMISSION_EDIT,
    TKalmoraActionOffice::Login, {}, {}};
// One action covers both directions, so restoring a note asks for the delete right as well. Both
// requests have to stay listed, because the action can send either.
inline constexpr TKalmoraScreenAction NotesListDelete{
    KalmoraScreenNames::ClientNotesList, "actDeleteRecords", KalmoraScreens::NoteEditor, KALMORA_PERMISSION_DELETE,
    TKalmoraActionOffice::Login, {KalmoraFunctionNames::ArchiveRecord, KalmoraFunctionNames::RestoreRecord},
    {KalmoraTableNames::ProgressNote}};
// Asks for the add right of the goal sheets, not of the note editor: a user who may write notes
// but not add goals does not get it.
inline constexpr TKalmoraScreenAction NotesListAddGoals{
    KalmoraScreenNames::ClientNotesList, "actAddGoals", KalmoraScreens::GoalSheets, KALMORA_PERMISSION_ADD,
    TKalmoraActionOffice::Login, {}, {}};
// Shorthand for an action of the notes list that asks only for access to MODULE and declares no
// request or table. The macro leaves out the final semicolon, so each use supplies it. An action
// that needs another permission bit, a request or a second right has to be written out in full, as
// those around it are.
#define KALMORA_NOTES_LIST_OPENS(NAME, ACTION, MODULE)                                                                \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::ClientNotesList, ACTION, MODULE,                   \
                                               KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}}
KALMORA_NOTES_LIST_OPENS(NotesListPrintNotes, "actPrintNotes", KalmoraScreens::ProgressNoteReport);
KALMORA_NOTES_LIST_OPENS(NotesListPrintAccountStatements, "actPrintAccountStatements", KalmoraScreens::AccountStatementsReport);
KALMORA_NOTES_LIST_OPENS(NotesListPrintClientStatements, "actPrintClientStatements", KalmoraScreens::ClientStatementsReport);
KALMORA_NOTES_LIST_OPENS(NotesListPrintLabel, "actPrintLabel", KalmoraScreens::ClientLabelsReport);
// The module may be a right from KalmoraActionRights as well as a screen; both are plain integers,
// so the compiler does not tell them apart.
KALMORA_NOTES_LIST_OPENS(NotesListNewTreatment, "actNewTreatment", KalmoraActionRights::NewTreatment);
KALMORA_NOTES_LIST_OPENS(NotesListPayment, "actPayment", KalmoraActionRights::Payments);
KALMORA_NOTES_LIST_OPENS(NotesListActivityByService, "actActivityByService", KalmoraScreens::ClientServices);
KALMORA_NOTES_LIST_OPENS(NotesListActivityByInvoice, "actActivityByInvoice", KalmoraScreens::ClientInvoices);
KALMORA_NOTES_LIST_OPENS(NotesListActivityByPayment, "actActivityByPayment", KalmoraScreens::ClientPayments);
KALMORA_NOTES_LIST_OPENS(NotesListActivityByDocument, "actActivityByDocument", KalmoraScreens::ClientDocuments);
KALMORA_NOTES_LIST_OPENS(NotesListContactLogs, "actContactLogs", KalmoraScreens::ContactLogs);
KALMORA_NOTES_LIST_OPENS(NotesListActivityByGoal, "actActivityByGoal", KalmoraScreens::GoalSheets);
// Goes with the access of the notes list itself, as the flagging actions do, and not with a right
// of its own.
KALMORA_NOTES_LIST_OPENS(NotesListIncidentMeasure, "actIncidentMeasure", KalmoraScreens::ClientNotes);
KALMORA_NOTES_LIST_OPENS(NotesListSchedule, "actSchedule", KalmoraScreens::Schedule);
KALMORA_NOTES_LIST_OPENS(NotesListSearchAppointments, "actSearchAppointments", KalmoraActionRights::FindAppointments);
KALMORA_NOTES_LIST_OPENS(NotesListAccountSummary, "actAccountSummary", KalmoraScreens::ClientAccountSummary);
// The documents list asks for the same right under another action name, actDischargeClient, so a
// change of the right has to be made in both places.
KALMORA_NOTES_LIST_OPENS(NotesListDischarge, "actDischargeIncident", KalmoraActionRights::DischargeIncident);
KALMORA_NOTES_LIST_OPENS(NotesListClientDetail, "actClientDetail", KalmoraScreens::ClientRecord);
KALMORA_NOTES_LIST_OPENS(NotesListHomeExercise, "actLaunchPhysiotec", KalmoraActionRights::HomeExercisePlatform);
KALMORA_NOTES_LIST_OPENS(NotesListICD9ToICD10, "actICD9ToICD10", KalmoraActionRights::ConvertICD9ToICD10);
// Flagging changes no stored data by itself; deleting the flagged rows is guarded separately by
// NotesListDelete.
KALMORA_NOTES_LIST_OPENS(NotesListFlag, "actSelectCurrent", KalmoraScreens::ClientNotes);
KALMORA_NOTES_LIST_OPENS(NotesListUnflag, "actDeselectCurrent", KalmoraScreens::ClientNotes);
KALMORA_NOTES_LIST_OPENS(NotesListFlagAll, "actSelectAll", KalmoraScreens::ClientNotes);
KALMORA_NOTES_LIST_OPENS(NotesListUnflagAll, "actDeselectAll", KalmoraScreens::ClientNotes);
#undef KALMORA_NOTES_LIST_OPENS
// Invoicing opens the client's or the payor's invoice: either right offers it.
inline constexpr TKalmoraScreenAction NotesListProduceInvoice{
    KalmoraScreenNames::ClientNotesList, "actProduceInvoice", KalmoraActionRights::ClientInvoicing,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}, KalmoraActionRights::PayorInvoicing};

// The client's documents: a built-in form is made, and flagged documents
// deleted or restored, under the document editor's add and delete rights at
// the office the user signed in at; importing, scanning and the new-document
// menu open the dialogs that store the file under their own requests. The
// other actions open what they name under the rights those ask; flagging,
// viewing a stored file and what is always offered go with the list's own
// access.
#define KALMORA_DOCUMENTS_LIST(NAME, ACTION, MODULE, BITS)                                                            \
    inline constexpr TKalmoraScreenAction NAME{KalmoraScreenNames::ClientDocumentsList, ACTION, MODULE, BITS,         \
                                               TKalmoraActionOffice::Login, {}, {}}
// The next four actions all ask for the add right of the document editor, because each brings in a
// new document. They declare no request here, since the dialogs they open store the file.
KALMORA_DOCUMENTS_LIST(DocumentsListNew, "actNewDocument", KalmoraScreens::DocumentEditor, KALMORA_PERMISSION_ADD);
KALMORA_DOCUMENTS_LIST(DocumentsListNewStorage, "actNewStorage", KalmoraScreens::DocumentEditor, KALMORA_PERMISSION_ADD);
KALMORA_DOCUMENTS_LIST(DocumentsListImport, "actImportDoc", KalmoraScreens::DocumentEditor, KALMORA_PERMISSION_ADD);
KALMORA_DOCUMENTS_LIST(DocumentsListScanner, "actScanner", KalmoraScreens::DocumentEditor, KALMORA_PERMISSION_ADD);
// The only one of the document editor's actions in this list that asks for the edit bit; adding
// and deleting are granted separately, so a user may hold one without the others.
KALMORA_DOCUMENTS_LIST(DocumentsListEdit, "actEditDocument", KalmoraScreens::DocumentEditor, KALMORA_PERMISSION_EDIT);
// The action string is actGoals here and actAddGoals in the notes list, though both ask for the
// same right.
KALMORA_DOCUMENTS_LIST(DocumentsListAddGoals, "actGoals", KalmoraScreens::GoalSheets, KALMORA_PERMISSION_ADD);
// Fixes the bit to access and leaves the rest to KALMORA_DOCUMENTS_LIST. The inner macro is
// expanded at each use and not at this definition, so it has to stay defined until the last use
// below; both are therefore undefined together afterwards.
#define KALMORA_DOCUMENTS_LIST_OPENS(NAME, ACTION, MODULE) KALMORA_DOCUMENTS_LIST(NAME, ACTION, MODULE, KALMORA_PERMISSION_ACCESS)
// Viewing asks for the list's own access, so a user without any right in the document editor can
// still open a stored file.
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListView, "actViewDoc", KalmoraScreens::ClientDocuments);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListPrint, "actPrint", KalmoraScreens::DocumentsReport);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListPrintAccountStatements, "actPrintAccountStatements", KalmoraScreens::AccountStatementsReport);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListPrintClientStatements, "actPrintClientStatements", KalmoraScreens::ClientStatementsReport);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListPrintLabel, "actPrintLabel", KalmoraScreens::ClientLabelsReport);
// The strings are actSelect and actDeselect here, but actSelectCurrent and actDeselectCurrent in
// the notes list. The matching constant names do not mean matching action names, so an entry
// copied from one list to the other needs its string checked.
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListFlag, "actSelect", KalmoraScreens::ClientDocuments);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListUnflag, "actDeselect", KalmoraScreens::ClientDocuments);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListFlagAll, "actSelectAll", KalmoraScreens::ClientDocuments);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListUnflagAll, "actDeselectAll", KalmoraScreens::ClientDocuments);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListNewTreatment, "actNewTreatment", KalmoraActionRights::NewTreatment);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListPayment, "actPayment", KalmoraActionRights::Payments);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListActivityByService, "actActivityByService", KalmoraScreens::ClientServices);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListActivityByInvoice, "actActivityByInvoice", KalmoraScreens::ClientInvoices);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListActivityByPayment, "actActivityByPayment", KalmoraScreens::ClientPayments);
// The counterpart of NotesListActivityByDocument: each list opens the other one under the other's
// access right.
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListActivityByNote, "actActivityByProgressNote", KalmoraScreens::ClientNotes);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListContactLogs, "actClientContactLogs", KalmoraScreens::ContactLogs);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListActivityByGoal, "actActivityByGoal", KalmoraScreens::GoalSheets);
// Asks for the documents list's own access, where the notes list's action of the same name asks
// for that of the notes list.
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListIncidentMeasure, "actIncidentMeasure", KalmoraScreens::ClientDocuments);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListSchedule, "actClientSchedule", KalmoraScreens::Schedule);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListSearchAppointments, "actSearchAppointments", KalmoraActionRights::FindAppointments);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListAccountSummary, "actClientAccountSummary", KalmoraScreens::ClientAccountSummary);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListDischarge, "actDischargeClient", KalmoraActionRights::DischargeIncident);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListClientDetail, "actClientDetail", KalmoraScreens::ClientRecord);
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListHomeExercise, "actLaunchPhysiotec", KalmoraActionRights::HomeExercisePlatform);
// Importing shares the right of launching the platform, so granting one grants the other. It asks
// for no add right of the document editor, unlike DocumentsListImport.
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListHomeExerciseImport, "actPhysiotecPDFImport", KalmoraActionRights::HomeExercisePlatform);
// Spelled with a small "to", unlike actICD9ToICD10 in the notes list; the two strings are not
// equal in a case-sensitive comparison.
KALMORA_DOCUMENTS_LIST_OPENS(DocumentsListICD9ToICD10, "actICD9toICD10", KalmoraActionRights::ConvertICD9ToICD10);
#undef KALMORA_DOCUMENTS_LIST_OPENS
#undef KALMORA_DOCUMENTS_LIST
// The last field is a second right that offers the action just as the first does: a user with
// access to PayorInvoicing alone still gets it. The fields are positional, so the two empty lists
// before it have to stay, even though they declare nothing.
inline constexpr TKalmoraScreenAction DocumentsListProduceInvoices{
    KalmoraScreenNames::ClientDocumentsList, "actProduceInvoices", KalmoraActionRights::ClientInvoicing,
    KALMORA_PERMISSION_ACCESS, TKalmoraActionOffice::Login, {}, {}, KalmoraActionRights::PayorInvoicing};
// Written out in full because the macros above leave the request and table lists empty. As in the
// notes list, restoring goes under the delete right.
inline constexpr TKalmoraScreenAction DocumentsListDelete{
    KalmoraScreenNames::ClientDocumentsList, "actDeleteDocuments", KalmoraScreens::DocumentEditor,
    KALMORA_PERMISSION_DELETE, TKalmoraActionOffice::Login,
    {KalmoraFunctionNames::DeleteDocuments, KalmoraFunctionNames::RestoreDocuments}, {KalmoraTableNames::Document}};
// The built-in forms of the new-document menu, each made by its own request.
#define KALMORA_DOCUMENTS_LIST_NEW_FORM(NAME, ACTION)                                                                 \
    inline constexpr TKalmoraScreenAction NAME{                                                                       \
        KalmoraScreenNames::ClientDocumentsList, ACTION, KalmoraScreens::DocumentEditor, KALMORA_PERMISSION_ADD,      \
        TKalmoraActionOffice::Login,                                                                                  \
        {KalmoraFunctionNames::CreateDocument, KalmoraFunctionNames::CreateDischargeSummary},                         \
        {KalmoraTableNames::Document}}
// Each form gets the same pair of requests from the macro, so the declaration lists what a form
// may call and does not say which of the two it sends. The forms differ only in their action
// string; the right, the office and the table are shared.
KALMORA_DOCUMENTS_LIST_NEW_FORM(DocumentsListNewGeneralEvaluation, "actNewGeneralInitialEvaluation");
KALMORA_DOCUMENTS_LIST_NEW_FORM(DocumentsListNewCervicalEvaluation, "actNewCervicalEvaluation");
KALMORA_DOCUMENTS_LIST_NEW_FORM(DocumentsListNewLumbarEvaluation, "actNewLumbarEvaluation");
KALMORA_DOCUMENTS_LIST_NEW_FORM(DocumentsListNewReEvaluation, "actNewReEvaluation");
// Also carries both requests and needs the same add right as the evaluations; being a discharge
// summary brings no extra right here.
KALMORA_DOCUMENTS_LIST_NEW_FORM(DocumentsListNewDischargeSummary, "actNewDischargeSummary");
#undef KALMORA_DOCUMENTS_LIST_NEW_FORM

// clang-format on

} // namespace KalmoraScreenActions

// The clinical screens' declared actions, and those of their screens that
// are fully declared; listed with the others'.
// clang-format off
namespace KalmoraClinicalScreenActions {
using namespace KalmoraScreenActions;
// Holds pointers to the constants above, the notes list's first and then the documents list's. The
// list is kept by hand: an action that is declared but not added here still compiles, yet anything
// that walks this array will not see it. The constants have static storage, so the pointers stay
// valid for the whole run.
inline constexpr const TKalmoraScreenAction *Declared[] = {
    &NotesListNew,
    &NotesListEdit,
    &NotesListDelete,
    &NotesListAddGoals,
    &NotesListPrintNotes,
    &NotesListPrintAccountStatements,
    &NotesListPrintClientStatements,
    &NotesListPrintLabel,
    &NotesListNewTreatment,
    &NotesListPayment,
    &NotesListActivityByService,
    &NotesListActivityByInvoice,
    &NotesListActivityByPayment,
    &NotesListActivityByDocument,
    &NotesListContactLogs,
    &NotesListActivityByGoal,
    &NotesListIncidentMeasure,
    &NotesListSchedule,
    &NotesListSearchAppointments,
    &NotesListAccountSummary,
    &NotesListDischarge,
    &NotesListClientDetail,
    &NotesListHomeExercise,
    &NotesListICD9ToICD10,
    &NotesListFlag,
    &NotesListUnflag,
    &NotesListFlagAll,
    &NotesListUnflagAll,
    &NotesListProduceInvoice,
    &DocumentsListNew,
    &DocumentsListNewStorage,
    &DocumentsListImport,
    &DocumentsListScanner,
    &DocumentsListEdit,
    &DocumentsListAddGoals,
    &DocumentsListView,
    &DocumentsListPrint,
    &DocumentsListPrintAccountStatements,
    &DocumentsListPrintClientStatements,
    &DocumentsListPrintLabel,
    &DocumentsListFlag,
    &DocumentsListUnflag,
    &DocumentsListFlagAll,
    &DocumentsListUnflagAll,
    &DocumentsListNewTreatment,
    &DocumentsListPayment,
    &DocumentsListActivityByService,
    &DocumentsListActivityByInvoice,
    &DocumentsListActivityByPayment,
    &DocumentsListActivityByNote,
    &DocumentsListContactLogs,
    &DocumentsListActivityByGoal,
    &DocumentsListIncidentMeasure,
    &DocumentsListSchedule,
    &DocumentsListSearchAppointments,
    &DocumentsListAccountSummary,
    &DocumentsListDischarge,
    &DocumentsListClientDetail,
    &DocumentsListHomeExercise,
    &DocumentsListHomeExerciseImport,
    &DocumentsListICD9ToICD10,
    &DocumentsListProduceInvoices,
    &DocumentsListDelete,
    &DocumentsListNewGeneralEvaluation,
    &DocumentsListNewCervicalEvaluation,
    &DocumentsListNewLumbarEvaluation,
    &DocumentsListNewReEvaluation,
    &DocumentsListNewDischargeSummary,
};
// Naming a screen here states that all of its actions are declared. A new action on either list
// therefore needs both its constant and its entry in Declared, or this statement stops being true.
// The entries are the same constants that the actions carry as their screen field.
inline constexpr const char *FullyDeclared[] = {KalmoraScreenNames::ClientNotesList,
                                                KalmoraScreenNames::ClientDocumentsList};
} // namespace KalmoraClinicalScreenActions
// clang-format on
