// Filter expressions on a table with a field of every storage kind.
#include "FuzzSupport.h"
#include "Currency.h"
#include "Exceptions.h"
#include "MemTable.h"
#include "Variants.h"

namespace FilterFuzzLocal {

TMemTable &Table()
{
    static TMemTable *t = [] {
        auto *t = new TMemTable();
        t->FieldDefs().Add("ID", ftInteger);
        t->FieldDefs().Add("BIG", ftLargeint);
        t->FieldDefs().Add("NAME", ftWideString, 30);
        t->FieldDefs().Add("AMOUNT", ftCurrency);
        t->FieldDefs().Add("RATE", ftFloat);
        t->FieldDefs().Add("VISIT", ftDate);
        t->FieldDefs().Add("START", ftDateTime);
        t->FieldDefs().Add("AT", ftTime);
        t->FieldDefs().Add("ACTIVE", ftBoolean);
        t->FieldDefs().Add("PHOTO", ftBlob);
        t->CreateDataSet();
        t->SetLogChanges(false);
        t->AppendRecord({1, QVariant(qint64(1) << 40), QStringLiteral("Adams"), CurrencyToVariant(Currency(10)), 1.5,
                         QDate(2024, 1, 1), QDateTime(QDate(2024, 1, 1), QTime(9, 0)), QTime(9, 0), true,
                         QByteArray("\x01\x02", 2)});
        t->AppendRecord({2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
                         false, QVariant()});
        return t;
    }();
    return *t;
}

} // namespace FilterFuzzLocal

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemTable &t = FilterFuzzLocal::Table();
    try {
        t.SetFiltered(false);
        t.SetFilter(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
        t.SetFiltered(true);
        t.First();
        while (!t.Eof())
            t.Next();
    } catch (const Exception &) {
    }
    return 0;
}
