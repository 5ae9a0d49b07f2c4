#include "FuzzSupport.h"

#include "Currency.h"
#include "MemTable.h"
#include "Variants.h"

#include <QGuiApplication>

namespace KalmoraFuzz {

void StartGuiApplication()
{
    static int argc = 1;
    static char name[] = "kalmora-fuzz";
    static char *argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    (void)app;
}

std::unique_ptr<TMemTable> NewSampleTable()
{
    auto t = std::make_unique<TMemTable>();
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
    t->AppendRecord({2, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), false,
                     QVariant()});
    t->SetLogChanges(true);
    t->First();
    return t;
}

} // namespace KalmoraFuzz
