// An 835 remittance of 10,000 and 100,000 service lines against the demo
// server: reading the file into the import's rows (segments, dates, CAS
// classification and the ERA payor looked up by name), and the posting
// ("EDI835_RemittanceByClient") that checks the batch, finds each line's
// charge line and books payments and write-offs in slices. Goals: reading
// 10,000 lines under 1 s; posting growing linearly (100,000 lines within 12
// times the time of 10,000); while it posts, another session's calls answer
// within 200 ms (counter other_session_max_ms, the slowest of them).
#include "Billing/KalmoraEDI835Reader.h"
#include "KalmoraAppTransportClient.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerDB.h"
#include "KalmoraX12.h"

#include <functional>

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

constexpr int SummitRidge = 275, EvansBack = 360;

// A sound interchange paying ALines services numbered from AFirstService,
// five to a claim, each with its line control number and a write-off.
QString Remittance(int ALines, int AFirstService)
{
    TKalmoraX12Writer out;
    out.Add({"ISA", "00", QString(10, ' '), "00", QString(10, ' '), "ZZ", TKalmoraX12Writer::Fixed("SUMMITCR", 15), "ZZ",
             TKalmoraX12Writer::Fixed("KALMORADEMO", 15), "260701", "0805", "^", "00501", "000008001", "0", "P", ":"});
    out.Add({"GS", "HP", "SUMMITCR", "KALMORADEMO", "20260701", "0805", "8001", "X", "005010X221A1"});
    out.Add({"ST", "835", "0001"});
    out.Add({"BPR", "I", QString::number(ALines * 40) + QStringLiteral(".00"), "C", "CHK", "", "", "", "", "", "", "", "", "",
             "", "", "20260701"});
    out.Add({"TRN", "1", "CHK8001", "1999999999"});
    out.Add({"N1", "PR", "Summit Ridge Health"});
    out.Add({"N3", "800 HARBOR DRIVE"});
    out.Add({"N4", "SPRINGFIELD", "IL", "62702"});
    out.Add({"LX", "1"});
    for (int i = 0; i < ALines; ++i) {
        if (i % 5 == 0) {
            out.Add({"CLP", QString::number(9000 + i / 5), "1", "225.00", "200.00", "", "12", "SRH" + QString::number(i)});
            out.Add({"NM1", "QC", "1", "EVANS", "HAROLD", "", "", "", "MI", "SRH5521907"});
        }
        out.Add({"SVC", "HC:97110:GP", "45.00", "40.00"});
        out.Add({"DTM", "472", "20260617"});
        out.Add({"CAS", "CO", "45", "5.00"});
        out.Add({"REF", "6R", QStringLiteral("P%1S%2").arg(SummitRidge).arg(AFirstService + i)});
    }
    out.Add({"SE", QString::number(out.SegmentsSince(2) + 1), "0001"});
    out.Add({"GE", "1", "8001"});
    out.Add({"IEA", "1", "000008001"});
    return out.Text();
}

struct TFixture
{
    TKalmoraServer Server;
    TKalmoraAppTransportClient Client;
    TKalmoraEDI835Settings Settings;
    int EraID = 0, NextService = 20000000, NextRow = 20000000, NextBatch = 20000000;

    TFixture()
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Client.Start(QStringLiteral("127.0.0.1"), Server.Port());
        Client.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2);
        const auto method = [this](const char *ACode) {
            return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = ?"), {QLatin1String(ACode)}).toInt();
        };
        Settings.CheckPaymentTypeID = Settings.DirectDepositPaymentTypeID = Settings.OtherPaymentTypeID = method("CHEQUE");
        Settings.WriteOffTypeID = method("WO");
        Settings.Today = QDate(2026, 7, 1);
        EraID = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM EDI835_PAYOR")).toInt();
    }

    TKalmoraEDI835Reader NewReader()
    {
        TKalmoraEDI835Reader reader(Settings);
        reader.NextID = [this](const QString &) { return NextRow++; };
        reader.EDI835Payors.insert(QStringLiteral("SUMMIT RIDGE HEALTH"), EraID);
        reader.MatchPayor = [](const QString &, const QString &, const QString &) { return -1; };
        return reader;
    }

    // ALines charge lines of Summit Ridge Health on Harold Evans's back, due in full.
    int AddServices(int ALines)
    {
        const int first = NextService;
        NextService += ALines;
        Server.Run([&](QSqlDatabase &db) {
            db.transaction();
            for (int i = first; i < first + ALines; ++i) {
                SQLExec(db, QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, "
                                           "PROVIDER_ID, QUANTITY, UNITS, AMOUNT, CHARGED) VALUES (?, ?, '2026-06-17', (SELECT "
                                           "MIN(ID) FROM FEE WHERE CODE = '97110'), 'Therapeutic exercise', 222, 1, 1, 45, 45)"),
                        {i, EvansBack});
                SQLExec(db, QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES "
                                           "(?, ?, ?, 45, 'Y')"),
                        {i, i, SummitRidge});
            }
            db.commit();
        });
        return first;
    }

    // The reader's rows under a new batch, as the import applies them.
    int StoreRows(const TKalmoraEDI835Reader &AReader)
    {
        const int batch = NextBatch++;
        Server.Run([&](QSqlDatabase &db) {
            db.transaction();
            for (const TKalmoraRemittanceGroup &g : AReader.Groups)
                SQLExec(db, QStringLiteral("INSERT INTO REMITTANCE_GROUP (ID, BATCH_ID, PAYMENTMETHOD_ID, PAYMENT_DATE, CHECK_NO, "
                                           "DESCRIPTION, AMOUNT, ERA_ID, LINE_NO, PAYER_ID, PAYER_NAME, CHECK_DATE) VALUES (?, ?, "
                                           "?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {g.ID, batch, g.PaymentMethodID, g.PaymentDate, g.CheckNo, g.Description, g.Amount.ToString(), g.EraID,
                         g.LineNo, g.PayerID, g.PayerName, g.CheckDate});
            for (const TKalmoraRemittanceLine &l : AReader.Lines)
                SQLExec(db, QStringLiteral("INSERT INTO REMITTANCE (ID, BATCH_ID, GROUP_ID, REFERENCE_NO, AMOUNT, SERVICE_DATE, "
                                           "FEE_CODE, PAYOR_ID, SERVICETRANSACTION_ID, LAST_NAME, FIRST_NAME, CLAIM_NUMBER, "
                                           "BILLED_AMOUNT, LINE_NO, WRITE_OFF, CLIENT_RESPONSIBILITY, FILE_NUMBER, CLAIM_STATUS, "
                                           "CLAIM_PAID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {l.ID, batch, l.GroupID, l.ReferenceNo, l.Amount.ToString(), l.ServiceDate, l.FeeCode, l.PayorID,
                         l.ServiceTransactionID, l.LastName, l.FirstName, l.ClaimNumber, l.BilledAmount.ToString(), l.LineNo,
                         l.WriteOff.ToString(), l.ClientResponsibility.ToString(), l.FileNumber, l.ClaimStatus,
                         l.ClaimPaid.ToString()});
            for (const TKalmoraRemittanceAdjustment &a : AReader.Adjustments)
                SQLExec(db, QStringLiteral("INSERT INTO REMITTANCE_ADJUSTMENT (ID, REMITTANCE_ID, PAYMENTMETHOD_ID, DESCRIPTION, "
                                           "AMOUNT, REASON_CODE, LINE_NO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {a.ID, a.RemittanceID, a.PaymentMethodID, a.Description, a.Amount.ToString(), a.ReasonCode, a.LineNo});
            db.commit();
        });
        return batch;
    }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_RemittanceRead(benchmark::State &AState)
{
    const int lines = int(AState.range(0));
    const QString text = Remittance(lines, 1);
    for (auto _ : AState) {
        TKalmoraEDI835Reader reader = Fixture().NewReader();
        if (!reader.Read(text) || int(reader.Lines.size()) != lines)
            AState.SkipWithError("the file was not read");
        benchmark::DoNotOptimize(reader.Lines.data());
    }
    AState.SetItemsProcessed(AState.iterations() * lines);
}

// Another session's small calls, one after the other, while AWork runs;
// the slowest answer in milliseconds.
double SlowestOtherCall(int APort, const std::function<void()> &AWork)
{
    std::atomic<bool> done{false};
    double slowest = 0;
    std::thread other([&] {
        TKalmoraAppTransportClient client;
        client.Start(QStringLiteral("127.0.0.1"), APort);
        client.Login(QStringLiteral("admin"), QStringLiteral("admin"), 1, 2);
        while (!done) {
            QElapsedTimer t;
            t.start();
            client.CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("LastRemittanceDirectory"), {8, 1});
            slowest = std::max(slowest, double(t.nsecsElapsed()) / 1e6);
        }
    });
    AWork();
    done = true;
    other.join();
    return slowest;
}

void BM_RemittancePost(benchmark::State &AState)
{
    const int lines = int(AState.range(0));
    TFixture &f = Fixture();
    double slowest = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        const int first = f.AddServices(lines);
        TKalmoraEDI835Reader reader = f.NewReader();
        reader.Read(Remittance(lines, first));
        const int batch = f.StoreRows(reader);
        AState.ResumeTiming();
        slowest = std::max(slowest, SlowestOtherCall(f.Server.Port(), [&] {
                               f.Client.CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EDI835_RemittanceByClient"),
                                                 {batch, reader.InterchangeNumber, QStringLiteral("N"), 1});
                           }));
        AState.PauseTiming();
        if (f.Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM REMITTANCE WHERE BATCH_ID = ? AND APPLIED = 'Y'"), {batch}).toInt() !=
            lines)
            AState.SkipWithError("not every line was posted");
        AState.ResumeTiming();
    }
    AState.counters["other_session_max_ms"] = slowest;
    AState.SetItemsProcessed(AState.iterations() * lines);
}

BENCHMARK(BM_RemittanceRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_RemittancePost)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_RemittancePost)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
