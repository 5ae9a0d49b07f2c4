// Which screen owns the rows of each server table: the module IDs whose add,
// edit and delete rights allow a save, an update, an archive or a delete of
// the table's records. The server checks every write against this map; a
// table that is not in it (and that no server area registers) cannot be
// written at all, so a new screen that saves a table lists it here.
#pragma once

#include <QList>
#include <QString>
#include "Catalogue/KalmoraModules.h"

// The module IDs that own the table (any case), empty when none does. A
// caller with the right on any one of them may write.
QList<int> KalmoraTableModules(const QString &ATable);

// The screens that own the contacts of one kind ("PT" client, "GU" guardian,
// "DR" doctor, "PA" payor, "AJ" adjuster, "PR" provider, "LO" office, "TL"
// treatment location, "XX" other contact, "GP" group): one table holds them
// all, each kind's rows are written under its own screen's rights. A kind no
// screen keeps answers every owner of the contacts' table.
QList<int> KalmoraContactTypeModules(const QString &AContactType);

// The right bit a new row of the table asks of its owners: 1 (add), or 2
// (edit) for a part of a record that the record's screen adds under its
// edit right (an incident's diagnoses): such a row changes the record, it
// adds none.
int KalmoraTableInsertBit(const QString &ATable);
// The right bit deleting (or archiving) a row of the table asks of its
// owners: 4 (delete), or 2 (edit) for a part of a record that the record's
// screen removes under its edit right (a fee's payor rates).
int KalmoraTableDeleteBit(const QString &ATable);
// Whether a change of the row's soft-delete marks (DELETED, DELETE_STAMP,
// DELETED_BY) deletes or restores the row of the table: its screen deletes
// such rows under the delete right, so the server asks that right for the
// marks, and the edit right only for a change of the row's other fields.
bool KalmoraTableSoftDeletedByDelete(const QString &ATable);
// Whether a change of the table's rows is open to the add right as well as
// the edit right: a division's required fields, which its list lets a user
// who may add divisions fill in for the one he added.
bool KalmoraTableEditedByAdd(const QString &ATable);
// Whether a new row of the table is open to the edit right as well as the
// add right: a client's new incident, offered to those who may edit the client.
bool KalmoraTableAddedByEdit(const QString &ATable);
// Whether the field is one of those soft-delete marks.
bool KalmoraIsSoftDeleteColumn(const QString &AField);

// Every module that owns a table (an administrator holds them all).
QList<int> KalmoraTableOwnerModules();

// The security screens' module IDs: users, roles and privileges are written
// only with their rights.
constexpr int KalmoraUserDetailModuleID = KalmoraScreens::SecurityUserDetail;
constexpr int KalmoraRoleDetailModuleID = KalmoraScreens::SecurityRoleDetail;
