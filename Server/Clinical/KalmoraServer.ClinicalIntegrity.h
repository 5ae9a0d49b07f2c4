// What keeps a signed clinical record as it was signed, whichever function
// writes it: progress notes (the treatment notes are the same notes), the
// built-in forms, the clinical and customized documents with their parts,
// and a locked document's stored copy. Once a record is signed no write
// changes its content; what stays open after signing (comments, body map,
// the client's signature, the portal mark) goes under its own right, and
// the statuses change only through signing, locking and unlocking, under
// the rights the status lists of the editors follow.
#pragma once

#include "Core/KalmoraServer.h"

#include <QString>

#include <initializer_list>

class QSqlDatabase;

namespace KalmoraServerClinicalIntegrity {

// The caller's rights and own provider as the rules read them, taken before
// the database run (reading a right needs the database thread itself).
struct TClinicalRights
{
    int UserID = 0;
    int Provider = 0; // the provider the user is (0: none)
    bool NoteAdd = false, NoteEdit = false, NoteDelete = false;
    bool DocumentAdd = false, DocumentEdit = false;
    bool NoteBodyMap = false, DocumentBodyMap = false, Portal = false;
    // Signing notes at all, for any provider, and working on other providers' notes.
    bool SignNotes = false, SignNotesForAnyone = false, OthersNotes = false;
    // The same for documents.
    bool SignDocuments = false, SignDocumentsForOthers = false, OthersDocuments = false;
};
TClinicalRights RightsOf(TKalmoraServer &server, const TKalmoraServerSession &ASession);

// Whether the caller may work on a note of these providers: one of them is
// his own provider or not set, or he holds the right to other providers'
// notes. Creating a note and changing its status follow the same rule.
bool MayWorkOnNoteOf(const TClinicalRights &ARights, std::initializer_list<int> AProviders);

// Raises unless the caller may edit the stored note: its provider or
// co-provider is his own or unset, or he holds the right to other
// providers' notes (KalmoraMayEditProvidersRecord). Every write of a note's text or services asks it.
void CheckMayEditNote(QSqlDatabase &db, const TClinicalRights &ARights, const QVariant &ANote);

// Whether a value sent is the one stored, as the rules compare them: texts
// exactly (Null and empty alike), other values as what they mean.
bool SameValue(const QVariant &AStored, const QVariant &ASent);

// Raises unless the write leaves every signed record's content as it is
// (see the top of this file); a write that changes nothing passes.
void CheckWrite(QSqlDatabase &db, const TClinicalRights &ARights, const TKalmoraServer::TRowWrite &AWrite);

// A status a signing call sets: on the provider's side (Primary) or the
// co-provider's, naming that side's provider (below 1: the record's own).
struct TStatusChange
{
    int Record = 0;
    bool Primary = true;
    int Provider = 0;
    QString Letter;
};
// Raise unless the caller may set the status; nothing for a record that is not there.
void CheckNoteStatus(QSqlDatabase &db, const TClinicalRights &ARights, const TStatusChange &AChange);
void CheckDocumentStatus(QSqlDatabase &db, const TClinicalRights &ARights, const TStatusChange &AChange);
// Locking stores the signed document's copy; unlocking follows its unsigning.
void CheckDocumentLock(QSqlDatabase &db, const TClinicalRights &ARights, int ADocument);
void CheckDocumentUnlock(QSqlDatabase &db, const TClinicalRights &ARights, int ADocument);

} // namespace KalmoraServerClinicalIntegrity
