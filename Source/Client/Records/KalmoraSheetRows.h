// Row work the editable sheets share (goals and tests, portal policies and
// order lists): moving a row, flagging rows by ID, the toggling soft
// delete of flagged rows and taking up rows the server offers.
#pragma once

#include <functional>

class TDataSet;
class TStringList;

// Swaps every field of the current row and its neighbour (ADelta -1 above,
// 1 below) except ID and ORDINAL, so each position keeps its key and order;
// the cursor follows the moved row. False (nothing changed) at either end.
bool KalmoraSwapRows(TDataSet *ARows, int ADelta);
// Adds (AFlagged) or removes the ID of the current row, or of every row.
void KalmoraSetRowFlags(TDataSet *ARows, TStringList *AFlags, bool AFlagged, bool AAll);
// Each flagged row: DELETED "N" becomes "Y" with the stamp and the user,
// anything else "N" with both cleared; with AWithUpdated, UPDATED follows
// (a row made in this visit is not updated by its deletion). AAfterRow runs
// after each row; the flags are cleared.
void KalmoraToggleDeleted(TDataSet *ARows, TStringList *AFlags, bool AWithUpdated, int AUserID,
                          const std::function<void()> &AAfterRow);
// Rows a server offers without storing them (a proposal for a new sheet or
// schedule) come as loaded rows; they become new rows here, so that a save
// inserts them instead of updating rows that do not exist. The server offers
// either only such rows or none: the first row tells (AOffered).
void KalmoraTakeOfferedRows(TDataSet *ARows, const std::function<bool(TDataSet *)> &AOffered);
