/*
 * Measures how much memory one fuzz input makes a harness hold, and supplies the offscreen
 * application and sample table that harnesses share. A meter's constructor installs the sanitizer
 * hooks once per process and zeroes two global counters. From then on allocations and frees move
 * Live, and Peak follows its highest value until the destructor compares it with the budget for
 * the input's size. The counters belong to the whole process, so meters must not overlap: a second
 * one would reset the first.
 */
#include "FuzzSupport.h"

#include "Currency.h"
#include "MemTable.h"
#include "Variants.h"

#include <QGuiApplication>

#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace FuzzSupportLocal {

// Bytes allocated and not yet freed since the hooks went in (blocks from
// before are freed too, so the count can run below zero), and its most
// since the last reset.
std::atomic<int64_t> Live{0};
std::atomic<int64_t> Peak{0};

void OnMalloc(const volatile void *, size_t ASize)
{
    // fetch_add returns the value before the addition, so the size is added once more to get the
    // current total.
    const int64_t now = Live.fetch_add(int64_t(ASize), std::memory_order_relaxed) + int64_t(ASize);
    int64_t peak = Peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored a higher one.
    while (now > peak && !Peak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

void OnFree(const volatile void *APtr)
{
    // The hook receives only the pointer, so the size comes from the allocator. Freeing null is
    // legal and changes nothing.
    if (APtr)
        Live.fetch_sub(int64_t(__sanitizer_get_allocated_size(const_cast<const void *>(APtr))),
                       std::memory_order_relaxed);
}

void InstallHooks()
{
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    if (!installed) {
        std::fprintf(stderr, "kalmora-fuzz: no room for the memory meter's allocation hooks\n");
        std::abort();
    }
}

} // namespace FuzzSupportLocal

namespace KalmoraFuzz {

TMemoryMeter::TMemoryMeter(const char *AHarness, size_t AInputSize, size_t APerByte)
    : FHarness(AHarness), FInputSize(AInputSize), FPerByte(APerByte)
{
    using namespace FuzzSupportLocal;
    InstallHooks();
    Live = 0;
    Peak = 0;
}

TMemoryMeter::~TMemoryMeter()
{
    using namespace FuzzSupportLocal;
    const int64_t held = std::max<int64_t>(Peak.load(), 0);
    static const bool report = qEnvironmentVariableIntValue("KALMORA_FUZZ_MEMORY") == 1;
    if (report)
        std::printf("%s: %zu bytes in, %lld bytes held at most, %.2f per byte\n", FHarness, FInputSize,
                    static_cast<long long>(held), FInputSize ? double(held) / double(FInputSize) : 0.0);
    // With 16 per byte, an input of 1000 bytes may hold 16,000 + 6,291,456 = 6,307,456 bytes.
    if (size_t(held) > FPerByte * FInputSize + Allowance) {
        std::fprintf(stderr, "kalmora-fuzz: %s held %lld bytes for an input of %zu (at most %zu per byte allowed)\n",
                     FHarness, static_cast<long long>(held), FInputSize, FPerByte);
        std::abort();
    }
}

void StartGuiApplication()
{
    // QGuiApplication keeps references to argc and argv, so they must outlive this call.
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
    // Logging is off while the two rows go in, so a change stream taken later holds only the
    // caller's edits.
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
