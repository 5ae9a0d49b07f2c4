// The rules that keep signed clinical records as they were signed, one table
// of them, run by every write of the tables that hold a note's or a
// document's content (see the header).
#include "Clinical/KalmoraServer.ClinicalIntegrity.h"

#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerDB.h"
#include "Exceptions.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"
#include "KalmoraProvidersRecords.h"

#include <QHash>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

namespace KalmoraServerClinicalIntegrity {

using TRowWrite = TKalmoraServer::TRowWrite;
using TKind = TRowWrite::TKind;

// Rights of the clinical screens.
constexpr int NoteEditor = KalmoraScreens::NoteEditor, DocumentEditor = KalmoraScreens::DocumentEditor;
constexpr int NoteBodyMapRight = KalmoraScreens::ProgressNoteBodyMap, DocumentBodyMapRight = KalmoraScreens::DocumentBodyMap, PortalRight = KalmoraActionRights::ClientPortalAvailability;
constexpr int SignNotesRight = KalmoraActionRights::SignProgressNotes, SignNotesForAnyoneRight = KalmoraActionRights::SignNotesForOthers, OthersNotesRight = KalmoraActionRights::OtherProvidersNotes;
constexpr int SignDocumentsRight = KalmoraActionRights::SignDocuments, SignDocumentsForOthersRight = KalmoraActionRights::SignDocumentsForOthers, OthersDocumentsRight = KalmoraActionRights::OtherProvidersDocuments;

// The note editor's own words when a note is another provider's.
const QString OthersNoteRefusal = QStringLiteral("You are not allow to create/modify daily notes for other providers.");

enum class TRecordKind { Note, Document, StoredCopy };

// The tables that hold a record's content and the column naming the record
// (the note or document; a stored copy's ID is its document's).
struct TGuardedTable
{
    const char *Table;
    TRecordKind Kind;
    const char *RecordColumn;
};

const TGuardedTable GuardedTables[] = {
    {"PROGRESS_NOTE", TRecordKind::Note, "ID"},
    {"DOCUMENT", TRecordKind::Document, "ID"},
    {"CANNED_DOCUMENT", TRecordKind::Document, "ID"},
    {"INIT_EVALUATION", TRecordKind::Document, "ID"},
    {"CERVICAL_EVALUATION", TRecordKind::Document, "ID"},
    {"LUMBAR_EVALUATION", TRecordKind::Document, "ID"},
    {"RE_EVALUATION", TRecordKind::Document, "ID"},
    {"DISCHARGE_SUMMARY", TRecordKind::Document, "ID"},
    {"DOCUMENT_STRENGTH", TRecordKind::Document, "DOCUMENT_ID"},
    {"DOCUMENT_ROM", TRecordKind::Document, "DOCUMENT_ID"},
    {"DOCUMENT_FUNCTIONALTEST", TRecordKind::Document, "DOCUMENT_ID"},
    {"DOCUMENT_POSTURE", TRecordKind::Document, "DOCUMENT_ID"},
    {"DOCUMENT_MYOTOMES", TRecordKind::Document, "DOCUMENT_ID"},
    {"DOCUMENT_DERMATOMES", TRecordKind::Document, "DOCUMENT_ID"},
    {"DOCUMENT_SPECIALTEST", TRecordKind::Document, "DOCUMENT_ID"},
    {"DOCUMENT_PALPATION", TRecordKind::Document, "DOCUMENT_ID"},
    {"DOCUMENT_GOALS", TRecordKind::Document, "DOCUMENT_ID"},
    {"CUSTOM_DOCUMENT_VALUE", TRecordKind::Document, "DOCUMENT_ID"},
    {"CUSTOM_DOCUMENT_ROW", TRecordKind::Document, "DOCUMENT_ID"},
    {"DOC_STORAGE", TRecordKind::StoredCopy, "ID"},
    // A note's services are part of what was signed.
    {"PROGRESSNOTE_SERVICE", TRecordKind::Note, "PROGRESSNOTE_ID"},
};

// Columns of a note's or document's own row that only their own step
// writes: the statuses (their signed value in Signed) and the moments of
// signing. A record is signed while a column that Signs holds its signed
// value: the provider's or the co-provider's status (the overall one only
// follows them), or a document's lock.
struct TStatusColumn
{
    TRecordKind Kind;
    const char *Column;
    const char *Signed; // null: a moment, never the mark of a signature itself
    bool Signs;
};

const TStatusColumn StatusColumns[] = {
    {TRecordKind::Note, "STATUS_PRIMARY", "C", true},
    {TRecordKind::Note, "STATUS_SECONDARY", "C", true},
    {TRecordKind::Note, "NOTE_STATUS", "C", false},
    {TRecordKind::Note, "STATUS", "C", false},
    {TRecordKind::Note, "SIGN_TIMESTAMP", nullptr, false},
    {TRecordKind::Note, "SUPERVISOR_SIGN_TIMESTAMP", nullptr, false},
    {TRecordKind::Document, "STATUS_PRIMARY", "C", true},
    {TRecordKind::Document, "STATUS_SECONDARY", "C", true},
    {TRecordKind::Document, "STATUS", "C", false},
    {TRecordKind::Document, "LOCKED", "Y", true},
    {TRecordKind::Document, "SIGN_STAMP", nullptr, false},
    {TRecordKind::Document, "CO_SIGN_STAMP", nullptr, false},
};

// What stays open on a signed note or document, each under its right (any
// of the two when a second is given; none: the client's signature, which
// the editors offer whatever the rights).
struct TOpenColumn
{
    TRecordKind Kind;
    const char *Column;
    bool TClinicalRights::*Right;
    bool TClinicalRights::*OrRight;
};

const TOpenColumn OpenColumns[] = {
    {TRecordKind::Note, "COMMENTS", &TClinicalRights::NoteAdd, &TClinicalRights::NoteEdit},
    {TRecordKind::Note, "BODY_MAP", &TClinicalRights::NoteBodyMap, nullptr},
    {TRecordKind::Note, "SIGNATURE", nullptr, nullptr},
    {TRecordKind::Note, "SIGNATURE_STAMP", nullptr, nullptr},
    {TRecordKind::Note, "CLIENTPORTAL_DATE", &TClinicalRights::Portal, nullptr},
    {TRecordKind::Note, "STORAGE_ID", &TClinicalRights::Portal, nullptr},
    {TRecordKind::Note, "CLIENT_PORTAL", &TClinicalRights::Portal, nullptr},
    {TRecordKind::Document, "COMMENTS", &TClinicalRights::DocumentAdd, &TClinicalRights::DocumentEdit},
    {TRecordKind::Document, "BODY_MAP", &TClinicalRights::DocumentBodyMap, nullptr},
    {TRecordKind::Document, "SIGNATURE", nullptr, nullptr},
    {TRecordKind::Document, "SIGNATURE_STAMP", nullptr, nullptr},
    {TRecordKind::Document, "CLIENTPORTAL_DATE", &TClinicalRights::Portal, nullptr},
    {TRecordKind::Document, "STORAGE_ID", &TClinicalRights::Portal, nullptr},
    {TRecordKind::Document, "CLIENT_PORTAL", &TClinicalRights::Portal, nullptr},
};

const TGuardedTable *FindTable(const QString &ATable)
{
    for (const TGuardedTable &t : GuardedTables)
        if (ATable.compare(QLatin1String(t.Table), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const TStatusColumn *FindStatusColumn(TRecordKind AKind, const QString &AColumn)
{
    for (const TStatusColumn &c : StatusColumns)
        if (c.Kind == AKind && AColumn.compare(QLatin1String(c.Column), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

const TOpenColumn *FindOpenColumn(TRecordKind AKind, const QString &AColumn)
{
    for (const TOpenColumn &c : OpenColumns)
        if (c.Kind == AKind && AColumn.compare(QLatin1String(c.Column), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

QString Letter(const QVariant &AValue)
{
    return VarToStr(AValue).trimmed().toUpper();
}

// ---------------------------------------------------------------- the records

// A note or document as the rules see it.
struct TRecordState
{
    bool Found = false;
    bool Clinical = true; // a document written in an editor (a stored file is not)
    bool Signed = false;
    bool Locked = false;
    QString Primary, Secondary, Overall;
    int Provider = 0, CoProvider = 0, User = 0;
};

TRecordState NoteState(QSqlDatabase &db, const QVariant &ANote)
{
    TRecordState s;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT STATUS_PRIMARY, STATUS_SECONDARY, NOTE_STATUS, PROVIDER_ID, CO_PROVIDERID "
                                         "FROM PROGRESS_NOTE WHERE ID = ?"),
                          {ANote});
    if (!q.next())
        return s;
    s.Found = true;
    s.Primary = Letter(q.value(0));
    s.Secondary = Letter(q.value(1));
    s.Overall = Letter(q.value(2));
    s.Provider = q.value(3).toInt();
    s.CoProvider = q.value(4).toInt();
    const QLatin1String signedLetter("C");
    s.Signed = s.Primary == signedLetter || s.Secondary == signedLetter;
    return s;
}

TRecordState DocumentState(QSqlDatabase &db, const QVariant &ADocument)
{
    TRecordState s;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT COALESCE(DOCUMENTNAME_ID, 0), STATUS_PRIMARY, STATUS_SECONDARY, STATUS, "
                                         "LOCKED, PROVIDER_ID, CO_PROVIDERID, USER_ID FROM DOCUMENT WHERE ID = ?"),
                          {ADocument});
    if (!q.next())
        return s;
    s.Found = true;
    s.Clinical = q.value(0).toInt() != 0;
    s.Primary = Letter(q.value(1));
    s.Secondary = Letter(q.value(2));
    s.Overall = Letter(q.value(3));
    s.Locked = s.Clinical && Letter(q.value(4)) == QLatin1String("Y");
    s.Provider = q.value(5).toInt();
    s.CoProvider = q.value(6).toInt();
    s.User = q.value(7).toInt();
    const QLatin1String signedLetter("C");
    s.Signed = s.Clinical && (s.Locked || s.Primary == signedLetter || s.Secondary == signedLetter);
    return s;
}

TRecordState StateOf(QSqlDatabase &db, TRecordKind AKind, const QVariant &ARecord)
{
    return AKind == TRecordKind::Note ? NoteState(db, ARecord) : DocumentState(db, ARecord);
}

QString RecordName(TRecordKind AKind)
{
    return AKind == TRecordKind::Note ? QStringLiteral("Progress note") : QStringLiteral("Document");
}

// The columns an update really changes: those whose value differs from the
// stored one (all of them when the row is not stored).
QStringList ChangedColumns(QSqlDatabase &db, const TRowWrite &AWrite)
{
    const std::optional<QHash<QString, QVariant>> stored = AWrite.Stored(db, AWrite.Columns);
    QStringList changed;
    for (qsizetype i = 0; i < AWrite.Columns.size(); ++i)
        if (!stored || !SameValue(stored->value(AWrite.Columns[i].toUpper()), AWrite.Values.value(i)))
            changed << AWrite.Columns[i].toUpper();
    return changed;
}

// The record a row belongs to: an insert names it among its values; an
// update or delete by its key, else by what is stored.
QVariant RecordOf(QSqlDatabase &db, const TGuardedTable &ATable, const TRowWrite &AWrite)
{
    const QString column = QLatin1String(ATable.RecordColumn);
    const qsizetype key = TRowWrite::ColumnAt(AWrite.KeyColumns, column);
    if (key >= 0)
        return AWrite.Key.value(key);
    if (AWrite.Kind == TKind::Insert)
        return AWrite.Written(column);
    return AWrite.StoredValue(db, column);
}

bool Held(const TClinicalRights &ARights, const TOpenColumn &AColumn)
{
    return !AColumn.Right || ARights.*AColumn.Right || (AColumn.OrRight && ARights.*AColumn.OrRight);
}

[[noreturn]] void RefuseSigned(TRecordKind AKind, const QVariant &ARecord, const QString &AWhat)
{
    throw Exception(
        QStringLiteral("%1 %2 is signed and cannot change (%3).").arg(RecordName(AKind), VarToStr(ARecord), AWhat));
}

// ---------------------------------------------------------------- the own row of a note or document

// A save never signs: no status takes its signed value through it, and a
// stored file (whose statuses read signed) does not turn into a signed form.
void CheckNotSigning(QSqlDatabase &db, TRecordKind AKind, const TRowWrite &AWrite, const QStringList &AChanged,
                     const QVariant &ARecord)
{
    const bool document = AKind == TRecordKind::Document;
    // The row as the write leaves it: the values written over the stored ones.
    QStringList columns;
    if (document)
        columns << QStringLiteral("DOCUMENTNAME_ID");
    for (const TStatusColumn &c : StatusColumns)
        if (c.Kind == AKind && c.Signed)
            columns << QLatin1String(c.Column);
    const QStringList have = TKalmoraServer::TableColumns(db, AWrite.Table);
    QStringList present;
    for (const QString &c : std::as_const(columns))
        if (have.contains(c))
            present << c;
    const std::optional<QHash<QString, QVariant>> stored = AWrite.Stored(db, present);
    const auto after = [&](const QString &AColumn) {
        const qsizetype at = TRowWrite::ColumnAt(AWrite.Columns, AColumn);
        return at >= 0 ? AWrite.Values.value(at) : stored ? stored->value(AColumn) : QVariant();
    };
    if (document && VarToInt(after(QStringLiteral("DOCUMENTNAME_ID"))) == 0)
        return; // a stored file keeps statuses of its own
    const bool becomesForm = AChanged.contains(QStringLiteral("DOCUMENTNAME_ID"));
    for (const TStatusColumn &c : StatusColumns) {
        const QString column = QLatin1String(c.Column);
        if (c.Kind != AKind || !c.Signed || !present.contains(column))
            continue;
        // A changed status that reads signed now, or a signing status of a
        // row that only now becomes a form.
        if (Letter(after(column)) == QLatin1String(c.Signed) && (AChanged.contains(column) || (c.Signs && becomesForm)))
            throw Exception(QStringLiteral("A save cannot sign %1 %2: it is signed through its status.")
                                .arg(RecordName(AKind).toLower(), VarToStr(ARecord)));
    }
}

void CheckOwnRow(QSqlDatabase &db, const TClinicalRights &ARights, TRecordKind AKind, const TRowWrite &AWrite,
                 const QVariant &ARecord)
{
    const TRecordState before = AWrite.Kind == TKind::Insert ? TRecordState() : StateOf(db, AKind, ARecord);
    if (AWrite.Kind == TKind::Delete) {
        if (before.Signed)
            throw Exception(QStringLiteral("%1 %2 is signed and cannot be deleted.").arg(RecordName(AKind), VarToStr(ARecord)));
        return;
    }
    const QStringList changed = ChangedColumns(db, AWrite);
    if (!before.Signed) {
        CheckNotSigning(db, AKind, AWrite, changed, ARecord);
        return;
    }
    QStringList refused;
    for (const QString &column : changed) {
        const TOpenColumn *open = FindOpenColumn(AKind, column);
        if (!open || FindStatusColumn(AKind, column)) {
            refused << KalmoraServerArguments::PlainName(column);
            continue;
        }
        if (!Held(ARights, *open))
            throw Exception(
                QStringLiteral("You have no right to change the %1 of signed %2 %3.")
                    .arg(KalmoraServerArguments::PlainName(column), RecordName(AKind).toLower(), VarToStr(ARecord)));
    }
    if (!refused.isEmpty())
        RefuseSigned(AKind, ARecord, refused.join(QStringLiteral(", ")));
}

// ---------------------------------------------------------------- parts and stored copies

void CheckPart(QSqlDatabase &db, const TGuardedTable &ATable, const TRowWrite &AWrite, const QVariant &ARecord)
{
    const TRecordKind kind = ATable.Kind;
    const auto refuseIfSigned = [&](const QVariant &ARecordID, const QString &AWhat) {
        if (StateOf(db, kind, ARecordID).Signed)
            RefuseSigned(kind, ARecordID, AWhat);
    };
    if (AWrite.Kind == TKind::Delete || AWrite.Kind == TKind::Insert) {
        refuseIfSigned(ARecord, AWrite.Kind == TKind::Delete ? QStringLiteral("a deleted row")
                                                            : QStringLiteral("a new row"));
        return;
    }
    const QStringList changed = ChangedColumns(db, AWrite);
    if (changed.isEmpty())
        return;
    QStringList named;
    for (const QString &c : changed)
        named << KalmoraServerArguments::PlainName(c);
    refuseIfSigned(ARecord, named.join(QStringLiteral(", ")));
    // A row moved to another record must not land in a signed one either.
    const QString recordColumn = QLatin1String(ATable.RecordColumn);
    if (changed.contains(recordColumn))
        refuseIfSigned(AWrite.Written(recordColumn), named.join(QStringLiteral(", ")));
}

// Whether the caller may work on the document in its editor: the edit right,
// or the add right on a document of his own making (a new document is his to
// fill in).
bool MayEditDocument(const TClinicalRights &ARights, const TRecordState &ADocument)
{
    return ARights.DocumentEdit || (ARights.DocumentAdd && ADocument.User > 0 && ADocument.User == ARights.UserID);
}

// A signed document's copy is stored by its editor when it locks it; a
// locked one's copy is what the document prints as and stays.
void CheckStoredCopy(QSqlDatabase &db, const TClinicalRights &ARights, const TRowWrite &AWrite, const QVariant &ARecord)
{
    if (AWrite.Kind == TKind::Update && ChangedColumns(db, AWrite).isEmpty())
        return;
    // A signed note's copy (published to the client portal) stays while the
    // note points at it; withdrawing the note lets go of it first.
    QSqlQuery notes = SQLExec(db, QStringLiteral("SELECT ID FROM PROGRESS_NOTE WHERE STORAGE_ID = ?"), {ARecord});
    while (notes.next())
        if (NoteState(db, notes.value(0)).Signed)
            throw Exception(QStringLiteral("The stored copy of signed progress note %1 cannot change.")
                                .arg(notes.value(0).toString()));
    const TRecordState document = DocumentState(db, ARecord);
    if (!document.Found || !document.Clinical || !document.Signed)
        return;
    if (document.Locked)
        throw Exception(QStringLiteral("Document %1 is locked: its stored copy cannot change.").arg(VarToStr(ARecord)));
    if (!MayEditDocument(ARights, document))
        throw Exception(QStringLiteral("You have no right to store the copy of signed document %1.").arg(VarToStr(ARecord)));
}

// ---------------------------------------------------------------- whose note

// What a write may change of another provider's note without the right to
// other providers' notes: the client's signature, the portal's marks and the
// comments (which the editor offers on any note under the add or edit right
// of the notes, which the save asks).
bool OpenToEveryone(const QString &AColumn)
{
    const TOpenColumn *open = FindOpenColumn(TRecordKind::Note, AColumn);
    return open
           && (!open->Right || open->Right == &TClinicalRights::Portal || open->Right == &TClinicalRights::NoteAdd);
}

// Whether the caller may edit a note of this provider and co-provider: the
// note editor's rule (either unset or his own, or the right to other
// providers' notes).
bool MayEditNoteOf(const TClinicalRights &ARights, int AProvider, int ACoProvider)
{
    return KalmoraMayEditProvidersRecord(AProvider, ACoProvider, ARights.Provider, ARights.OthersNotes);
}

// A new note stored by a save is another provider's unless one of its
// providers set is his own (or none is set): making one for a colleague
// takes the right to other providers' notes.
bool MayMakeNoteOf(const TClinicalRights &ARights, int AProvider, int ACoProvider)
{
    if (AProvider < 1 && ACoProvider < 1)
        return true;
    if (ARights.Provider >= 1 && (AProvider == ARights.Provider || ACoProvider == ARights.Provider))
        return true;
    return ARights.OthersNotes;
}

// Every write of a note's text or services follows the note editor's rule
// on other providers' notes, signed or not.
void CheckNoteOwner(QSqlDatabase &db, const TClinicalRights &ARights, const TGuardedTable &ATable,
                    const TRowWrite &AWrite, const QVariant &ARecord)
{
    const bool ownRow = QLatin1String(ATable.RecordColumn) == QLatin1String("ID");
    if (AWrite.Kind == TKind::Update) {
        const QStringList changed = ChangedColumns(db, AWrite);
        if (std::all_of(changed.begin(), changed.end(), [ownRow](const QString &c) { return ownRow && OpenToEveryone(c); }))
            return;
    }
    if (ownRow && AWrite.Kind == TKind::Insert) {
        if (!MayMakeNoteOf(ARights, VarToInt(AWrite.Written(QStringLiteral("PROVIDER_ID"))),
                           VarToInt(AWrite.Written(QStringLiteral("CO_PROVIDERID")))))
            throw Exception(OthersNoteRefusal);
        return;
    }
    // The note is read once: whose it is now, and whose the write leaves it.
    const TRecordState note = NoteState(db, ARecord);
    if (note.Found && !MayEditNoteOf(ARights, note.Provider, note.CoProvider))
        throw Exception(OthersNoteRefusal);
    // Nor is a note handed to other providers.
    if (ownRow && AWrite.Kind == TKind::Update) {
        const auto after = [&](const char *AColumn, int AStored) {
            const qsizetype at = TRowWrite::ColumnAt(AWrite.Columns, QLatin1String(AColumn));
            return at >= 0 ? VarToInt(AWrite.Values.value(at)) : AStored;
        };
        if (!MayEditNoteOf(ARights, after("PROVIDER_ID", note.Provider), after("CO_PROVIDERID", note.CoProvider)))
            throw Exception(OthersNoteRefusal);
    }
}

} // namespace KalmoraServerClinicalIntegrity

void KalmoraServerClinicalIntegrity::CheckMayEditNote(QSqlDatabase &db, const TClinicalRights &ARights,
                                                       const QVariant &ANote)
{
    const TRecordState note = NoteState(db, ANote);
    if (note.Found && !MayEditNoteOf(ARights, note.Provider, note.CoProvider))
        throw Exception(OthersNoteRefusal);
}

bool KalmoraServerClinicalIntegrity::SameValue(const QVariant &AStored, const QVariant &ASent)
{
    const auto text = [](const QVariant &v) { return v.typeId() == QMetaType::QString; };
    if ((text(AStored) || !AStored.isValid() || AStored.isNull()) && (text(ASent) || !ASent.isValid() || ASent.isNull()))
        return AStored.toString() == ASent.toString();
    return SameStoredValue(AStored, ASent);
}

KalmoraServerClinicalIntegrity::TClinicalRights KalmoraServerClinicalIntegrity::RightsOf(TKalmoraServer &server,
                                                                                           const TKalmoraServerSession &ASession)
{
    TClinicalRights r;
    r.UserID = ASession.UserID;
    r.Provider = VarToInt(server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE ID = ?"), {ASession.UserID}));
    const auto has = [&](int AModule, int AMask) { return server.HasRight(ASession, {AModule}, AMask); };
    r.NoteAdd = has(NoteEditor, 1);
    r.NoteEdit = has(NoteEditor, 2);
    r.NoteDelete = has(NoteEditor, 4);
    r.DocumentAdd = has(DocumentEditor, 1);
    r.DocumentEdit = has(DocumentEditor, 2);
    r.NoteBodyMap = has(NoteBodyMapRight, 0x8000);
    r.DocumentBodyMap = has(DocumentBodyMapRight, 0x8000);
    r.Portal = has(PortalRight, 0x8000);
    r.SignNotes = has(SignNotesRight, 0x8000);
    r.SignNotesForAnyone = has(SignNotesForAnyoneRight, 0x8000);
    r.OthersNotes = has(OthersNotesRight, 0x8000);
    r.SignDocuments = has(SignDocumentsRight, 0x8000);
    r.SignDocumentsForOthers = has(SignDocumentsForOthersRight, 0x8000);
    r.OthersDocuments = has(OthersDocumentsRight, 0x8000);
    return r;
}

bool KalmoraServerClinicalIntegrity::MayWorkOnNoteOf(const TClinicalRights &ARights, std::initializer_list<int> AProviders)
{
    for (int provider : AProviders)
        if (provider < 1 || provider == ARights.Provider)
            return true;
    return ARights.OthersNotes;
}

void KalmoraServerClinicalIntegrity::CheckWrite(QSqlDatabase &db, const TClinicalRights &ARights, const TRowWrite &AWrite)
{
    const TGuardedTable *table = FindTable(AWrite.Table);
    if (!table)
        return;
    // Deleting a note is archiving it, which its list offers with the delete
    // right of the notes, signed or not; restoring goes by the same right.
    if (AWrite.Kind == TKind::Archive || AWrite.Kind == TKind::Restore) {
        if (table->Kind == TRecordKind::Note && !ARights.NoteDelete)
            throw Exception(AWrite.Kind == TKind::Archive ? QStringLiteral("You have no right to delete progress notes.")
                                                          : QStringLiteral("You have no right to restore progress notes."));
        return;
    }
    // A note's or document's own row goes only by archiving (above): its
    // content, signed or not, is never removed for good.
    if (AWrite.Kind == TKind::Delete && table->Kind != TRecordKind::StoredCopy
        && QLatin1String(table->RecordColumn) == QLatin1String("ID"))
        throw Exception(
            QStringLiteral("%1s are not deleted for good: delete them from their list, which archives them.")
                .arg(RecordName(table->Kind)));
    const QVariant record = RecordOf(db, *table, AWrite);
    if (!record.isValid() || record.isNull())
        return;
    if (table->Kind == TRecordKind::Note)
        CheckNoteOwner(db, ARights, *table, AWrite, record);
    if (table->Kind == TRecordKind::StoredCopy)
        CheckStoredCopy(db, ARights, AWrite, record);
    else if (QLatin1String(table->RecordColumn) == QLatin1String("ID")
             && (AWrite.Table.compare(QLatin1String("PROGRESS_NOTE"), Qt::CaseInsensitive) == 0
                 || AWrite.Table.compare(QLatin1String("DOCUMENT"), Qt::CaseInsensitive) == 0))
        CheckOwnRow(db, ARights, table->Kind, AWrite, record);
    else
        CheckPart(db, *table, AWrite, record);
}

// ---------------------------------------------------------------- statuses

namespace KalmoraServerClinicalIntegrity {

bool PracticeSetting(QSqlDatabase &db, const char *AColumn)
{
    return KalmoraServerAreaHelpers::PracticeFlag(db, AColumn);
}

// The provider a side of a signing call names: the one in the call, else
// the record's.
int SideProvider(const TStatusChange &AChange, const TRecordState &ARecord)
{
    if (AChange.Provider >= 1)
        return AChange.Provider;
    return AChange.Primary ? ARecord.Provider : ARecord.CoProvider;
}

} // namespace KalmoraServerClinicalIntegrity

// The note editor's status lists: a status changes with the notes' edit
// right, on the user's own note or with the right to others'; "Complete
// Signed" needs the signing right and signs as the user's own provider
// unless he may sign for any; a signature goes back only while the practice
// keeps signed notes open, by whoever could have signed it.
void KalmoraServerClinicalIntegrity::CheckNoteStatus(QSqlDatabase &db, const TClinicalRights &ARights,
                                                     const TStatusChange &AChange)
{
    const TRecordState note = NoteState(db, AChange.Record);
    if (!note.Found)
        return;
    if (!ARights.NoteEdit)
        throw Exception(QStringLiteral("You have no right to change the status of progress notes."));
    const int me = ARights.Provider;
    const int side = SideProvider(AChange, note);
    const bool own = AChange.Primary ? MayWorkOnNoteOf(ARights, {side}) : MayWorkOnNoteOf(ARights, {note.Provider, side});
    if (!own)
        throw Exception(OthersNoteRefusal);
    const bool maySign = ARights.SignNotes && (ARights.SignNotesForAnyone || (side >= 1 && side == me));
    const QLatin1String signedLetter("C");
    if (AChange.Letter == signedLetter) {
        if (!ARights.SignNotes)
            throw Exception(QStringLiteral("You have no right to sign progress notes."));
        if (side < 1)
            throw Exception(AChange.Primary
                                ? QStringLiteral("Missing provider, must be entered in order to complete and sign the daily note.")
                                : QStringLiteral("Missing co-provider, must be entered in order to complete and sign the daily note."));
        if (!maySign)
            throw Exception(QStringLiteral("You may sign a progress note only as its own %1.")
                                .arg(AChange.Primary ? QStringLiteral("provider") : QStringLiteral("co-provider")));
    }
    const QString current = AChange.Primary ? note.Primary : note.Secondary;
    if (current == signedLetter && AChange.Letter != signedLetter) {
        if (PracticeSetting(db, "PROGRESSNOTE_READONLY_COMPLETED"))
            throw Exception(QStringLiteral("Signed progress notes stay read-only in this practice: note %1 cannot be "
                                           "unsigned.")
                                .arg(AChange.Record));
        if (!maySign)
            throw Exception(QStringLiteral("You have no right to unsign progress note %1.").arg(AChange.Record));
    }
}

// The document editor's status lists: a status changes for whoever may work
// on the document (its edit right, or his own new document), on his own
// provider's document or with the right to others'; "Complete Signed" needs
// the signing right and signs for the user's own provider unless he may
// sign for others; a signature goes back only while the practice keeps
// signed documents open.
void KalmoraServerClinicalIntegrity::CheckDocumentStatus(QSqlDatabase &db, const TClinicalRights &ARights,
                                                         const TStatusChange &AChange)
{
    const TRecordState document = DocumentState(db, AChange.Record);
    if (!document.Found)
        return;
    if (!document.Clinical)
        throw Exception(QStringLiteral("Document %1 is a stored file: it has no status to sign.").arg(AChange.Record));
    if (!MayEditDocument(ARights, document))
        throw Exception(QStringLiteral("You have no right to change the status of documents."));
    const int me = ARights.Provider;
    const int side = SideProvider(AChange, document);
    const int provider = AChange.Primary ? side : document.Provider;
    const auto others = [me](int AProvider) { return AProvider > 0 && AProvider != me; };
    const bool othersOnly = AChange.Primary ? others(provider) : others(provider) && others(side);
    if (othersOnly && !ARights.OthersDocuments)
        throw Exception(QStringLiteral("You are not allow to create/modify documents for other providers."));
    const QLatin1String signedLetter("C");
    if (AChange.Letter == signedLetter) {
        if (!ARights.SignDocuments)
            throw Exception(QStringLiteral("You have no right to sign documents."));
        if (side < 1)
            throw Exception(AChange.Primary
                                ? QStringLiteral("Missing provider, must be entered in order to complete and sign the document.")
                                : QStringLiteral("Missing Co-provider, must be entered in order to complete and sign the document."));
        if (side != me && !ARights.SignDocumentsForOthers)
            throw Exception(QStringLiteral("You may sign a document only for your own provider."));
    }
    const QString current = AChange.Primary ? document.Primary : document.Secondary;
    if (current == signedLetter && AChange.Letter != signedLetter
        && PracticeSetting(db, "DOCUMENT_READONLY_COMPLETED"))
        throw Exception(QStringLiteral("Signed documents stay read-only in this practice: document %1 cannot be unsigned.")
                            .arg(AChange.Record));
}

void KalmoraServerClinicalIntegrity::CheckDocumentLock(QSqlDatabase &db, const TClinicalRights &ARights, int ADocument)
{
    const TRecordState document = DocumentState(db, ADocument);
    if (document.Found && !MayEditDocument(ARights, document))
        throw Exception(QStringLiteral("You have no right to lock documents."));
}

// A locked document is unlocked by the editor that has just unsigned it.
void KalmoraServerClinicalIntegrity::CheckDocumentUnlock(QSqlDatabase &db, const TClinicalRights &ARights, int ADocument)
{
    const TRecordState document = DocumentState(db, ADocument);
    if (!document.Found || !document.Clinical)
        return;
    if (!MayEditDocument(ARights, document))
        throw Exception(QStringLiteral("You have no right to unlock documents."));
    if (!KalmoraMayEditProvidersRecord(document.Provider, document.CoProvider, ARights.Provider,
                                       ARights.OthersDocuments))
        throw Exception(QStringLiteral("You are not allow to create/modify documents for other providers."));
    if (document.Overall == QLatin1String("C"))
        throw Exception(QStringLiteral("Document %1 is signed: it stays locked until it is unsigned.").arg(ADocument));
}

namespace KalmoraServerClinicalIntegrity {

// ---------------------------------------------------------------- what a save asks

// The stored column a saved field writes: its origin's, else its own name.
QString SavedColumn(const TSOAFieldInfo &AField)
{
    const qsizetype dot = AField.Origin.lastIndexOf(QLatin1Char('.'));
    return (dot >= 0 ? AField.Origin.mid(dot + 1) : AField.Name).trimmed().toUpper();
}

// The value a changed row had in a column as loaded (null when not sent).
QVariant SentOriginal(const TSOAChangeSet &AChanges, const TSOAChange &AChange, const QString &AColumn)
{
    for (qsizetype i = 0; i < AChanges.Fields.size(); ++i)
        if (SavedColumn(AChanges.Fields[i]) == AColumn)
            return AChange.OriginalValues.value(i);
    return {};
}

// What a save changes of a note's or document's content without the
// editor's edit bit: only what stays open, each column under its own right
// (the comment under the add right, the client's signature under the
// screen's access), or the content of a document its maker has just
// created under the add right (a new document is his to fill in). The
// portal's marks alone go under the publishing right, which the lists and
// editors offer publishing on. The row guard still keeps a signed record as
// signed.
std::optional<std::vector<TKalmoraRight>> LesserEditRights(TKalmoraServer &AServer, const TKalmoraServerSession &ASession,
                                                           const TGuardedTable &ATable, const TSOAChangeSet &AChanges,
                                                           const TSOAChange &AChange)
{
    using namespace KalmoraRightBits;
    const int editor = ATable.Kind == TRecordKind::Note ? NoteEditor : DocumentEditor;
    if (AChange.Kind != usModified || AChange.Values.size() != AChange.OriginalValues.size()
        || AChange.Values.size() > AChanges.Fields.size())
        return std::nullopt;
    QStringList changed;
    for (qsizetype i = 0; i < AChange.Values.size(); ++i)
        if (!SameValue(AChange.OriginalValues[i], AChange.Values[i]))
            changed << SavedColumn(AChanges.Fields[i]);
    const TClinicalRights rights = RightsOf(AServer, ASession);
    const bool ownRow = QLatin1String(ATable.RecordColumn) == QLatin1String("ID")
                        && (ATable.Kind == TRecordKind::Note
                            || QLatin1String(ATable.Table) == QLatin1String("DOCUMENT"));
    if (ownRow && !changed.isEmpty() && std::all_of(changed.begin(), changed.end(), [&](const QString &AColumn) {
            const TOpenColumn *open = FindOpenColumn(ATable.Kind, AColumn);
            return open && !FindStatusColumn(ATable.Kind, AColumn) && Held(rights, *open);
        })) {
        if (std::all_of(changed.begin(), changed.end(), [&](const QString &AColumn) {
                return FindOpenColumn(ATable.Kind, AColumn)->Right == &TClinicalRights::Portal;
            }))
            return std::vector<TKalmoraRight>{{PortalRight, Access}};
        return std::vector<TKalmoraRight>{{editor, Access}};
    }
    if (ATable.Kind != TRecordKind::Document || !rights.DocumentAdd)
        return std::nullopt;
    const QString recordColumn = QLatin1String(ATable.RecordColumn);
    QVariant record = SentOriginal(AChanges, AChange, recordColumn);
    if (record.isNull() && recordColumn != QLatin1String("ID")) {
        const QVariant id = SentOriginal(AChanges, AChange, QStringLiteral("ID"));
        if (!id.isNull())
            record = AServer.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(recordColumn,
                                                                                      QLatin1String(ATable.Table)),
                                    {id});
    }
    if (record.isNull())
        return std::nullopt;
    const int maker = VarToInt(AServer.Scalar(QStringLiteral("SELECT USER_ID FROM DOCUMENT WHERE ID = ?"), {record}));
    if (maker < 1 || maker != ASession.UserID)
        return std::nullopt;
    return std::vector<TKalmoraRight>{{editor, Add}};
}

void Register(TKalmoraServer &server)
{
    for (const TGuardedTable &t : GuardedTables) {
        server.GuardRows(QLatin1String(t.Table), [](TKalmoraServer &s, const TKalmoraServerSession &ASession) {
            const TClinicalRights rights = RightsOf(s, ASession);
            return TKalmoraServer::TRowGuard(
                [rights](QSqlDatabase &db, const TRowWrite &AWrite) { CheckWrite(db, rights, AWrite); });
        });
        // The portal's marks of a note or document reach the rule under the
        // publishing right alone.
        const bool ownRow = QLatin1String(t.RecordColumn) == QLatin1String("ID") && t.Kind != TRecordKind::StoredCopy;
        if (t.Kind != TRecordKind::StoredCopy)
            server.SetEditRule(
                QLatin1String(t.Table),
                [&t](TKalmoraServer &s, const TKalmoraServerSession &ASession, const TSOAChangeSet &AChanges,
                     const TSOAChange &AChange) { return LesserEditRights(s, ASession, t, AChanges, AChange); },
                ownRow ? std::vector<TKalmoraRight>{{PortalRight, KalmoraRightBits::Access}}
                       : std::vector<TKalmoraRight>{});
    }
}

const TKalmoraServerAreaRegistrar Registrar({"ClinicalIntegrity", nullptr, Register, nullptr});

} // namespace KalmoraServerClinicalIntegrity
