/*
 * Reads and writes go to the data set's current row, so moving the cursor is part of the work and
 * its final place matters. The swap, flag and delete routines first post a pending edit, since
 * they go on to leave or edit the row. Flags are row IDs held as text in the caller's list: one
 * routine fills it and the delete toggle uses it up.
 */
#include "Records/KalmoraSheetRows.h"

#include "DB.h"
#include "FieldValue.h"
#include "KalmoraGlobals.h"
#include "MemTable.h"
#include "Shell/KalmoraGridFlags.h"
#include "StringList.h"

#include <QDateTime>

namespace KalmoraSheetRowsLocal {

// Posts only in edit or insert state, so it does nothing on a set that is merely being browsed.
void PostPending(TDataSet *ARows)
{
    if (ARows->State() == dsEdit || ARows->State() == dsInsert)
        ARows->Post();
}

} // namespace KalmoraSheetRowsLocal

bool KalmoraSwapRows(TDataSet *ARows, int ADelta)
{
    if (!ARows || ARows->IsEmpty())
        return false;
    KalmoraSheetRowsLocal::PostPending(ARows);
    const int here = ARows->RecNo();
    // RecNo counts from 1: on row 5 of 5 a delta of 1 gives 6, which is refused.
    const int there = here + ADelta;
    if (there < 1 || there > ARows->RecordCount())
        return false;
    const auto keep = [](const QString &AName) {
        return AName == QLatin1String("ID") || AName == QLatin1String("ORDINAL");
    };
    const auto values = [ARows] {
        QVariantList v;
        for (int i = 0; i < ARows->FieldCount(); ++i)
            v << ARows->Fields().Fields(i)->Value();
        return v;
    };
    const auto write = [ARows, keep](const QVariantList &AValues) {
        ARows->Edit();
        for (int i = 0; i < ARows->FieldCount(); ++i)
            if (!keep(ARows->Fields().Fields(i)->FieldName()))
                ARows->Fields().Fields(i)->SetValue(AValues[i]);
        ARows->Post();
    };
    // Both rows are read before either is written, because the first write destroys what the
    // second needs.
    const QVariantList mine = values();
    ARows->SetRecNo(there);
    const QVariantList theirs = values();
    write(mine);
    ARows->SetRecNo(here);
    write(theirs);
    ARows->SetRecNo(there);
    return true;
}

void KalmoraSetRowFlags(TDataSet *ARows, TStringList *AFlags, bool AFlagged, bool AAll)
{
    if (!ARows || ARows->IsEmpty())
        return;
    KalmoraSheetRowsLocal::PostPending(ARows);
    const auto one = [ARows, AFlags, AFlagged] {
        SetIDFlag(AFlags, ARows->FieldByName(QStringLiteral("ID"))->AsString(), AFlagged);
    };
    if (!AAll) {
        one();
        return;
    }
    const int here = ARows->RecNo();
    for (ARows->First(); !ARows->Eof(); ARows->Next())
        one();
    ARows->SetRecNo(here);
}

void KalmoraToggleDeleted(TDataSet *ARows, TStringList *AFlags, bool AWithUpdated, int AUserID,
                          const std::function<void()> &AAfterRow)
{
    namespace L = KalmoraSheetRowsLocal;
    if (!ARows)
        return;
    L::PostPending(ARows);
    const int here = ARows->RecNo();
    for (int i = 0; i < AFlags->Count(); ++i) {
        // A flagged ID without a row is passed over; its flag still goes at the end.
        if (!ARows->Locate(QStringLiteral("ID"), AFlags->Strings(i).toInt()))
            continue;
        const bool isNew = FieldValue::Text(ARows, "NEW") == QLatin1String("Y");
        ARows->Edit();
        // A row without the flag is a live row.
        if (FieldValue::Text(ARows, "DELETED") != QLatin1String("Y")) {
            FieldValue::Set(ARows, "DELETED", QStringLiteral("Y"));
            FieldValue::Set(ARows, "DELETE_STAMP", QDateTime::currentDateTime());
            FieldValue::Set(ARows, "DELETED_BY", AUserID);
            if (AWithUpdated)
                FieldValue::Set(ARows, "UPDATED", BoolToYN(!isNew));
        } else {
            FieldValue::Set(ARows, "DELETED", QStringLiteral("N"));
            FieldValue::Set(ARows, "DELETE_STAMP", QVariant());
            FieldValue::Set(ARows, "DELETED_BY", QVariant());
            // A restored row that is not new is left alone here, as deleting it through this
            // routine already set UPDATED to Y.
            if (AWithUpdated && isNew)
                FieldValue::Set(ARows, "UPDATED", QStringLiteral("Y"));
        }
        ARows->Post();
        if (AAfterRow)
            AAfterRow();
    }
    // AAfterRow is the caller's code and may change the row count, so the old position is checked
    // first.
    if (here >= 1 && here <= ARows->RecordCount())
        ARows->SetRecNo(here);
    AFlags->Clear();
}

void KalmoraTakeOfferedRows(TDataSet *ARows, const std::function<bool(TDataSet *)> &AOffered)
{
    auto *table = qobject_cast<TMemTable *>(ARows);
    if (!table || table->IsEmpty())
        return;
    table->First();
    if (!AOffered(table))
        return;
    // The values are copied out first, because EmptyTable drops the rows; appending them again
    // gives each one the state of a new row.
    QList<QVariantList> offered;
    for (; !table->Eof(); table->Next()) {
        QVariantList values;
        for (TField *f : table->StoredFields())
            values << f->Value();
        offered << values;
    }
    table->EmptyTable();
    for (const QVariantList &values : offered) {
        table->Append();
        for (size_t i = 0; i < table->StoredFields().size(); ++i)
            table->StoredFields()[i]->SetValue(values.value(int(i)));
        table->Post();
    }
    table->First();
}
