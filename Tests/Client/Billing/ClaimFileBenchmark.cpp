// The 5010 claim file of a large batch, from the style's rows to the file
// text: 2,000 invoices of five service lines each (10,000 lines) should take
// well under a second, and 1,000 and 10,000 lines show that the cost grows
// with the line count, not faster.
#include "Billing/KalmoraInvoiceStylesUS.h"
#include "Catalogue/KalmoraServices.h"
#include "MemTable.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Five consecutive rows share an invoice number through i / 5, so 1,000 lines make the invoices
// 1000 to 1199 and 10,000 lines the invoices 1000 to 2999. The caller owns the table.
std::unique_ptr<TMemTable> ClaimRows(int ALines)
{
    std::unique_ptr<TMemTable> rows(CreateTable(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837P5010")));
    if (!rows->Active())
        rows->Open();
    // Captures the table by reference, so it is usable only while rows is alive in this function.
    const auto set = [&rows](const char *AField, const QVariant &AValue) {
        rows->FieldByName(QLatin1String(AField))->SetValue(AValue);
    };
    // Each line has three adjustments, two of them in group CO, so normalizing them is part of the
    // measured cost.
    for (int i = 0; i < ALines; ++i) {
        rows->Append();
        set("INVOICE_NUMBER", 1000 + i / 5);
        set("INTERCHANGE_CONTROLNUMBER", 42);
        set("GROUP_CONTROLNUMBER", 42);
        set("SENDER_CODE", "ACME");
        set("RECEIVER_CODE", "CLEARCO");
        set("SERVICEOFFICE_NAME", "Riverside Therapy");
        set("BILLINGOFFICE_STREET", "1 River Rd, Suite 4");
        set("BILLINGOFFICE_CITY", "Albany");
        set("BILLINGOFFICE_POSTALCODE", "12207-1234");
        set("INSURED_RELATIONCODE", i % 2 ? "18" : "19");
        set("CLIENT_LASTNAME", "Adams");
        set("CLIENT_STREET", "5 Elm St");
        set("TOTAL_CHARGE", QStringLiteral("300"));
        set("HEALTHCARE_CODES", "ABK:M54.5");
        set("SERVICE_ID", i + 1);
        set("FEE_CODE", "97110");
        set("MODIFIER_1", "GP");
        set("SERVICE_CHARGE", QStringLiteral("60.5"));
        set("SERVICE_DATE", QDate(2025, 1, 2));
        set("LINE_CONTROLNUMBER", QStringLiteral("V%1P3S%2").arg(1000 + i / 5).arg(i + 1));
        set("SHOW_ADJUDICATION", "Y");
        set("LINE_ADJAMOUNT", QStringLiteral("12.5"));
        set("LINE_ADJSTRING", "CAS*CO*45*10.00*~CAS*CO*253*2.50*~CAS*PR*2*5.00*");
        rows->Post();
    }
    return rows;
}

void BM_ClaimFile5010(benchmark::State &AState)
{
    // The rows are built once, before the timed loop, so filling the table is not measured.
    const std::unique_ptr<TMemTable> rows = ClaimRows(int(AState.range(0)));
    TKalmora837P5010InvoiceStyle style(1, QStringLiteral("1000"));
    for (auto _ : AState) {
        int sets = 0;
        // Keeps the compiler from dropping a result that nothing reads.
        benchmark::DoNotOptimize(style.BuildFile(rows.get(), sets));
    }
}
// Each size runs five times and only the aggregates are printed. If the cost is linear, the second
// size takes about ten times as long as the first.
BENCHMARK(BM_ClaimFile5010)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
