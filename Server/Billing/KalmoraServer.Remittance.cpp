// Remittance advice (X12 835) on the development server: the rows the import
// appends under a batch, the ERA payors and their payor contacts, the last
// folder a file came from, and the posting that finds each paid service line
// among the charge lines and books the payment, the write-offs and the
// patient's part for the next payer.
#include "Billing/KalmoraServer.Remittance.h"

#include "Accounts/KalmoraServer.Payments.h"

#include "KalmoraGlobals.h"
#include "KalmoraRemittance.h"
#include "Core/KalmoraServer.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Core/KalmoraServerRows.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace KalmoraServerRemittanceArea {

using TCall = TKalmoraServer::TCall;
using namespace KalmoraServerAreaHelpers;

const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
constexpr int RemittanceModule = KalmoraActionRights::ImportEDI835Remittance;
constexpr int EDI835PayorModule = KalmoraScreens::EDI835Payors;
constexpr int EDI835ClaimCodeModule = KalmoraScreens::EDI835ClaimCodes;

// ---------------------------------------------------------------- the import's rows

// "REMITTANCE_GROUP", "REMITTANCE", "REMITTANCE_ADJUSTMENT": the import only
// appends, so each opens as an empty set of the declared fields.
template <const char *AFunc>
TSOAReply EmptySet(TKalmoraServer &server, TCall &call)
{
    const QString func = QLatin1String(AFunc);
    const QList<TSOAFieldInfo> &fields = CatalogueFunctionFields(Operation, func);
    QStringList columns;
    for (const TSOAFieldInfo &f : fields)
        columns << f.Name.toUpper();
    return FieldRows(server, call, fields,
        QStringLiteral("SELECT %1 FROM %2 WHERE 0").arg(columns.join(QStringLiteral(", ")), func),
        {});
}
constexpr char GroupSet[] = "REMITTANCE_GROUP";
constexpr char LineSet[] = "REMITTANCE";
constexpr char AdjustmentSet[] = "REMITTANCE_ADJUSTMENT";

// ---------------------------------------------------------------- the file's folder

// "LastRemittanceDirectory" (setting, billing location).
TSOAReply LastDirectory(TKalmoraServer &server, TCall &call)
{
    return Value(server.Scalar(QStringLiteral("SELECT DIRECTORY FROM REMITTANCE_DIRECTORY WHERE INVOICESETTING_ID = ? AND "
                                              "LOCATION_ID = ?"),
                               {VarToInt(call.Arg(0)), VarToInt(call.Arg(1))})
                     .toString());
}

// "SetRemittanceDirectory" (folder, setting, billing location).
TSOAReply SetDirectory(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("REMITTANCE_DIRECTORY"), 1);
    server.Exec(QStringLiteral("INSERT OR REPLACE INTO REMITTANCE_DIRECTORY (INVOICESETTING_ID, LOCATION_ID, DIRECTORY) "
                               "VALUES (?, ?, ?)"),
                {VarToInt(call.Arg(1)), VarToInt(call.Arg(2)), VarToStr(call.Arg(0))});
    return Value(QVariant());
}

// The rows an import saved of one batch, gone.
void DiscardBatchRows(QSqlDatabase &db, int ABatch)
{
    SQLExec(db,
            QStringLiteral("DELETE FROM REMITTANCE_ADJUSTMENT WHERE REMITTANCE_ID IN (SELECT ID FROM REMITTANCE WHERE "
                           "BATCH_ID = ?)"),
            {ABatch});
    SQLExec(db, QStringLiteral("DELETE FROM REMITTANCE WHERE BATCH_ID = ?"), {ABatch});
    SQLExec(db, QStringLiteral("DELETE FROM REMITTANCE_GROUP WHERE BATCH_ID = ?"), {ABatch});
}

// "DiscardRemittanceRows" (batch): the rows an import saved of a batch whose
// save stopped half way, removed. A batch the posting has registered keeps
// its rows: they are what the batch report shows.
TSOAReply DiscardRows(TKalmoraServer &server, TCall &call)
{
    const int batch = VarToInt(call.Arg(0));
    if (batch <= 0)
        throw Exception(QStringLiteral("No remittance batch was named."));
    server.Run([&](QSqlDatabase &db) {
        InTransaction(db, [&] {
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_BATCH WHERE BATCH_ID = ?"), {batch}).toInt() > 0)
                throw Exception(QStringLiteral("The remittance batch %1 was posted; its rows stay.").arg(batch));
            // Only the user whose import saved the rows takes them back: another
            // user's import may still be saving or about to post them.
            const QVariant owner =
                SQLScalar(db, QStringLiteral("SELECT USER_ID FROM REMITTANCE_IMPORT WHERE BATCH_ID = ?"), {batch});
            const bool saved =
                SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_GROUP WHERE BATCH_ID = ?"), {batch}).toInt()
                    + SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM REMITTANCE WHERE BATCH_ID = ?"), {batch}).toInt()
                > 0;
            if (saved && VarToInt(owner) != call.Session.UserID)
                throw Exception(QStringLiteral("The remittance batch %1 was imported by another user; its rows stay.")
                                    .arg(batch));
            DiscardBatchRows(db, batch);
            SQLExec(db, QStringLiteral("DELETE FROM REMITTANCE_IMPORT WHERE BATCH_ID = ?"), {batch});
        });
    });
    return Value(QVariant());
}

// ---------------------------------------------------------------- ERA payors

// "CreateEDI835Payor" (ID or -1, name, street, city-state-zip, payor contact
// IDs[, user]): the ERA payor made or updated, linked to exactly these
// contacts.
TSOAReply CreateEDI835Payor(TKalmoraServer &server, TCall &call)
{
    int id = VarToInt(call.Arg(0));
    // A new one comes from the import (add), a re-link from the payor list (edit).
    const bool mayRelink = server.HasRight(call.Session, {RemittanceModule, EDI835PayorModule}, 2);
    if (!mayRelink && (id > 0 || !server.HasRight(call.Session, {RemittanceModule, EDI835PayorModule}, 1)))
        throw Exception(QStringLiteral("You are not allowed to change EDI835 payors."));
    const QString name = VarToStr(call.Arg(1)).trimmed().toUpper();
    if (name.isEmpty())
        throw Exception(QStringLiteral("The EDI835 payor has no name."));
    const QList<int> payors = IDList(call.Arg(4));
    server.Run([&](QSqlDatabase &db) {
        KalmoraServerPaymentsArea::InTransaction(db, [&] {
            if (id <= 0) {
                id = SQLScalar(db, QStringLiteral("SELECT ID FROM EDI835_PAYOR WHERE UPPER(PAYOR_NAME) = ?"), {name}).toInt();
                // A name already known is a re-link of its payments' contacts, not a new payor.
                if (id > 0 && !mayRelink)
                    throw Exception(QStringLiteral("You are not allowed to change EDI835 payors."));
            }
            if (id <= 0) {
                SQLExec(db, QStringLiteral("INSERT INTO EDI835_PAYOR (PAYOR_NAME, STREET, CITY) VALUES (?, ?, ?)"),
                        {name, VarToStr(call.Arg(2)), VarToStr(call.Arg(3))});
                id = SQLScalar(db, QStringLiteral("SELECT last_insert_rowid()")).toInt();
            } else {
                SQLExec(db, QStringLiteral("UPDATE EDI835_PAYOR SET PAYOR_NAME = ?, STREET = ?, CITY = ? WHERE ID = ?"),
                        {name, VarToStr(call.Arg(2)), VarToStr(call.Arg(3)), id});
            }
            // The checked contacts are the ERA payor's links from now on.
            SQLExec(db, QStringLiteral("DELETE FROM PAYOR_ERAGROUP WHERE ERA_ID = ?"), {id});
            for (int payor : payors)
                SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO PAYOR_ERAGROUP (ID, ERA_ID) VALUES (?, ?)"), {payor, id});
        });
    });
    return Value(id);
}

// "EraGroup" (ERA payor): the payor contacts linked to it, one ID a line.
TSOAReply EraGroup(TKalmoraServer &server, TCall &call)
{
    QStringList ids;
    server.Run([&](QSqlDatabase &db) {
        for (int id : KalmoraServerRows::SQLIntColumn(db, QStringLiteral("SELECT ID FROM PAYOR_ERAGROUP WHERE ERA_ID = ? ORDER BY ID"),
                                                      {VarToInt(call.Arg(0))}))
            ids << QString::number(id);
    });
    return Value(ids.join(QStringLiteral("\r\n")));
}

// "EDI835_PAYOR": the ERA payors by name.
TSOAReply EDI835Payors(TKalmoraServer &server, TCall &call)
{
    return CatalogueRows(server, call, QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("EDI835_PAYOR"),
        QStringLiteral("SELECT ID, PAYOR_NAME, STREET, CITY FROM EDI835_PAYOR ORDER BY PAYOR_NAME, ID"),
        {});
}

// ---------------------------------------------------------------- posting
//
// A line's state (REMITTANCE.APPLIED): NULL until matched; "P" matched and
// waiting to post; "N" no charge line found; "Y" posted; "R" a reversal
// that took back the posting it names; "D" posted before (the same payment
// of the same remittance was booked already); "X" not posted: a negative
// payment that takes back no earlier posting.
//
// A payment is known by the remittance that makes it (payer, trace number
// and check or EFT date) and, within it, by the claim and the line control
// number (CLP01, REF*6R) or, for a line without one, by the charge line it
// pays and its amounts. The keys of every posted line are unique in the
// table, so the same payment books once whatever the interchange number, in
// one file or in another.

// How long one job of a posting may hold the server's one database thread:
// every other user's call waits for at most one such job before its own
// runs, however large the file. On a loaded machine a job is descheduled
// many times over: one of 20 ms took up to 240 ms, so jobs stay at 10 ms.
constexpr qint64 JobNs = 10'000'000;

// The rows a job takes, sized from the jobs before it so that each takes
// about JobNs, whatever one row costs here (a busy machine, lines found by
// the patient's name, a reversal): at most twice or half the last size at a
// time.
class TJobPace
{
public:
    TJobPace(int AFirst, int AMost) : FRows(AFirst), FMost(AMost) {}
    int Rows() const { return FRows; }
    void Took(int ARows, qint64 ANs)
    {
        if (ARows <= 0)
            return;
        const qint64 fits = qint64(ARows) * JobNs / std::max<qint64>(ANs, 1);
        FRows = int(std::clamp<qint64>(fits, std::max(1, FRows / 2), std::min<qint64>(FMost, qint64(FRows) * 2)));
    }

private:
    int FRows, FMost;
};

// Lines per slice of a posting to begin with, and at most (each slice one
// transaction, all or nothing).
constexpr int SliceLines = 50;
constexpr int MostSliceLines = 500;
// Lines read per job when a batch is checked or matched, to begin with.
constexpr int ReadLines = 250;
constexpr int MostReadLines = 5000;

QString MoneyText(Currency AAmount)
{
    return AAmount.FormatFloat(QStringLiteral("#,0.00;-#,0.00"));
}

// An amount as the saved rows hold it (exact text, an integer or a REAL).
Currency StoredAmount(const QVariant &AValue)
{
    if (AValue.typeId() == QMetaType::Double)
        return Currency::FromDouble(AValue.toDouble());
    return KalmoraServerRows::StoredMoney(AValue);
}

// The payer of a payment group: the TRN03 company number, else the payer's
// name in the file, else the ERA payor.
QString PayerKey(const TServerRow &AGroup)
{
    const QString id = AGroup.Str(QStringLiteral("PAYER_ID")).trimmed().toUpper();
    if (!id.isEmpty())
        return id;
    const QString name = AGroup.Str(QStringLiteral("PAYER_NAME")).trimmed().toUpper();
    if (!name.isEmpty())
        return name;
    const int era = AGroup.Int(QStringLiteral("ERA_ID"));
    return era > 0 ? QStringLiteral("ERA%1").arg(era) : QString();
}

// Where the steps of a posting run: each as a job of its own on the server's
// database thread, or in place (the demo's loader, already on it).
using TRunner = std::function<void(const std::function<void(QSqlDatabase &)> &)>;

// Runs AJob over a batch's lines in ID order, a paced number of them a job:
// AJob reads at most ALimit lines after AAfter, moves AAfter to the last it
// read and answers how many it read (fewer than ALimit: none is left).
void ForEachChunk(const TRunner &ARun, TJobPace &APace,
                  const std::function<int(QSqlDatabase &, int &AAfter, int ALimit)> &AJob)
{
    for (int after = 0;;) {
        bool more = false;
        ARun([&](QSqlDatabase &db) {
            QElapsedTimer took;
            took.start();
            const int limit = APace.Rows();
            const int read = AJob(db, after, limit);
            APace.Took(read, took.nsecsElapsed());
            more = read >= limit;
        });
        if (!more)
            return;
    }
}

// ---------------------------------------------------------------- lookups

// The payments of a batch (batch), read when it is checked.
QString BatchPaymentsSql()
{
    return QStringLiteral("SELECT ID, AMOUNT, PROVIDER_ADJUSTMENT, LINE_COUNT FROM REMITTANCE_GROUP WHERE BATCH_ID = ?");
}

// The live postings a reversal may take back (incident, charge line, payer,
// claim), newest first.
QString OriginalPostingSql()
{
    return QStringLiteral("SELECT R.ID, R.AMOUNT, R.UNAPPLIED_AMOUNT, H.PAYMENTHEADER_ID FROM REMITTANCE R JOIN REMITTANCE_KEY K "
                          "ON K.REMITTANCE_ID = R.ID LEFT JOIN REMITTANCE_HEADER H ON H.GROUP_ID = R.GROUP_ID AND "
                          "H.INCIDENT_ID = ? WHERE R.TRANSACTIONFEE_ID = ? AND R.APPLIED = 'Y' AND K.REVERSED_BY IS NULL AND "
                          "K.PAYER_KEY = ? AND K.CLAIM = ? ORDER BY R.ID DESC");
}

// The transfer that made a charge line (the line), let go by a reversal.
QString TransferTakenBackSql()
{
    return QStringLiteral("UPDATE BALANCE_TRANSFER SET DELETED = 'Y' WHERE TARGET_TRANSACTIONFEE_ID = ?");
}

QString ByControlSql();
QString ByPatientSql();

QList<QPair<QString, QString>> PostingLookups()
{
    return {{QStringLiteral("the batch's payments"), BatchPaymentsSql()},
            {QStringLiteral("the charge lines a control number names"), ByControlSql()},
            {QStringLiteral("the charge lines of a patient's services"), ByPatientSql().arg(1)},
            {QStringLiteral("the posting a reversal takes back"), OriginalPostingSql()},
            {QStringLiteral("the transfer a reversal lets go"), TransferTakenBackSql()}};
}

// ---------------------------------------------------------------- checking a batch

// What a batch must be before any of it posts: saved whole (each payment
// has the service lines the file gave it, each line belongs to a payment of
// the batch, and its write-off and patient's part are the sum of its
// adjustments), amounts in whole cents within the limit, and the lines of
// each payment, less the payer's own adjustments (PLB), adding up to it
// (unless the user accepted the difference).
class TBatchCheck
{
public:
    void AddGroup(const TServerRow &AGroup)
    {
        TGroup &group = FGroups[AGroup.Int(QStringLiteral("ID"))];
        group.Amount = StoredAmount(AGroup[QStringLiteral("AMOUNT")]);
        group.Adjusted = StoredAmount(AGroup[QStringLiteral("PROVIDER_ADJUSTMENT")]);
        group.LineCount = AGroup.Int(QStringLiteral("LINE_COUNT"));
        Refuse(group.Amount, QString());
        Refuse(group.Adjusted, QString());
    }
    void AddLine(const TServerRow &ALine, Currency AAdjustments)
    {
        const QString claim = ALine.Str(QStringLiteral("FILE_NUMBER"));
        const Currency paid = StoredAmount(ALine[QStringLiteral("AMOUNT")]);
        for (const Currency amount : {paid, StoredAmount(ALine[QStringLiteral("BILLED_AMOUNT")])})
            Refuse(amount, claim);
        const Currency writeOff = StoredAmount(ALine[QStringLiteral("WRITE_OFF")]),
                       clientPart = StoredAmount(ALine[QStringLiteral("CLIENT_RESPONSIBILITY")]);
        Refuse(writeOff, claim);
        Refuse(clientPart, claim);
        if (KalmoraRemittance::IsPostableAmount(writeOff) && KalmoraRemittance::IsPostableAmount(clientPart) &&
            writeOff + clientPart != AAdjustments)
            ++FLacking;
        const auto g = FGroups.find(ALine.Int(QStringLiteral("GROUP_ID")));
        if (g == FGroups.end()) {
            ++FStray;
            return;
        }
        ++g->Lines;
        // Amounts refused are not summed: they could leave the range.
        if (!KalmoraRemittance::IsPostableAmount(paid))
            return;
        g->Paid += paid;
        TClaim &c = g->Claims[claim];
        c.Lines += paid;
        if (!ALine.IsNull(QStringLiteral("CLAIM_PAID"))) {
            c.Paid = StoredAmount(ALine[QStringLiteral("CLAIM_PAID")]);
            Refuse(c.Paid, claim);
            c.Known = KalmoraRemittance::IsPostableAmount(c.Paid);
        }
    }
    void Refuse(Currency AAmount, const QString &AClaim)
    {
        if (KalmoraRemittance::IsPostableAmount(AAmount))
            return;
        if (FRefused.size() < 20)
            FRefused << QStringLiteral("%1 (%2)").arg(AClaim.isEmpty() ? QStringLiteral("-") : AClaim, AAmount.ToString());
        else
            FMoreRefused = true;
    }
    void AddAdjustment(Currency AAmount, const QString &AClaim) { Refuse(AAmount, AClaim); }

    // Raises the reason nothing may post; with AAcceptDifference a payment
    // whose lines differ from it passes.
    void Verdict(bool AAcceptDifference) const
    {
        CheckWhole();
        if (!FRefused.isEmpty())
            throw Exception(QStringLiteral("Amounts must be whole cents below %1. Nothing was posted. Claims (amount): %2%3")
                                .arg(MoneyText(KalmoraRemittance::AmountLimit()), FRefused.join(QStringLiteral(", ")),
                                     FMoreRefused ? QStringLiteral(", ...") : QString()));
        if (AAcceptDifference)
            return;
        QStringList differ;
        for (const TGroup &g : FGroups) {
            if (g.Paid - g.Adjusted == g.Amount)
                continue;
            QStringList claims;
            for (auto c = g.Claims.cbegin(); c != g.Claims.cend(); ++c)
                if (c->Known && c->Paid != c->Lines)
                    claims << QStringLiteral("%1 (lines %2, claim %3)").arg(c.key(), MoneyText(c->Lines), MoneyText(c->Paid));
            const QString lines = g.Adjusted == Currency()
                                      ? QStringLiteral("The lines pay %1").arg(MoneyText(g.Paid))
                                      : QStringLiteral("The lines pay %1 less provider adjustments of %2")
                                            .arg(MoneyText(g.Paid), MoneyText(g.Adjusted));
            differ << QStringLiteral("%1, the payment is %2. %3")
                          .arg(lines, MoneyText(g.Amount),
                               claims.isEmpty() ? QStringLiteral("No claim differs from its own payment.")
                                                : QStringLiteral("Claims whose lines differ: ") + claims.mid(0, 20).join(QStringLiteral(", ")));
        }
        if (!differ.isEmpty())
            throw Exception(KalmoraRemittance::TotalsDifferError(differ.join(QLatin1Char('\n')) +
                                                                 QStringLiteral("\nNothing was posted.")));
    }

private:
    // A save that failed half way leaves payments short of their lines, lines
    // without their adjustments or lines without their payment.
    void CheckWhole() const
    {
        int shortPayments = 0;
        for (const TGroup &g : FGroups)
            if (g.Lines != g.LineCount)
                ++shortPayments;
        QStringList missing;
        if (shortPayments > 0)
            missing << QStringLiteral("%1 of its payments do not have the number of service lines the file gives them")
                           .arg(shortPayments);
        if (FLacking > 0)
            missing << QStringLiteral("%1 of its service lines lack their adjustments").arg(FLacking);
        if (FStray > 0)
            missing << QStringLiteral("%1 of its service lines belong to none of its payments").arg(FStray);
        if (!missing.isEmpty())
            throw Exception(QStringLiteral("The remittance was not saved whole: %1. Nothing was posted; import the file again.")
                                .arg(missing.join(QStringLiteral(", "))));
    }

    struct TClaim
    {
        Currency Lines, Paid;
        bool Known = false;
    };
    struct TGroup
    {
        Currency Amount, Adjusted, Paid;
        int LineCount = 0, Lines = 0;
        QMap<QString, TClaim> Claims;
    };
    QHash<int, TGroup> FGroups;
    QStringList FRefused;
    bool FMoreRefused = false;
    int FLacking = 0, FStray = 0;
};

void CheckBatch(const TRunner &ARun, int ABatch, bool AAcceptDifference)
{
    TBatchCheck check;
    ARun([&](QSqlDatabase &db) {
        QSqlQuery g = SQLExec(db, BatchPaymentsSql(), {ABatch});
        const TServerRow group(g);
        while (g.next())
            check.AddGroup(group);
    });
    TJobPace pace(ReadLines, MostReadLines);
    ForEachChunk(ARun, pace, [&](QSqlDatabase &db, int &AAfter, int ALimit) {
        QSqlQuery lines = SQLExec(db,
                                  QStringLiteral("SELECT ID, GROUP_ID, FILE_NUMBER, AMOUNT, BILLED_AMOUNT, WRITE_OFF, "
                                                 "CLIENT_RESPONSIBILITY, CLAIM_PAID FROM REMITTANCE WHERE BATCH_ID = ? AND ID "
                                                 "> ? ORDER BY ID LIMIT %1")
                                      .arg(ALimit),
                                  {ABatch, AAfter});
        const TServerRow line(lines);
        // The adjustments of the chunk, summed per line, before the lines are weighed.
        QSqlQuery a = SQLExec(db,
                              QStringLiteral("SELECT A.REMITTANCE_ID, A.AMOUNT, R.FILE_NUMBER FROM REMITTANCE_ADJUSTMENT A "
                                             "JOIN REMITTANCE R ON R.ID = A.REMITTANCE_ID WHERE R.ID IN (SELECT ID FROM "
                                             "REMITTANCE WHERE BATCH_ID = ? AND ID > ? ORDER BY ID LIMIT %1)")
                                  .arg(ALimit),
                              {ABatch, AAfter});
        QHash<int, Currency> adjusted;
        while (a.next()) {
            const Currency amount = StoredAmount(a.value(1));
            check.AddAdjustment(amount, a.value(2).toString());
            if (KalmoraRemittance::IsPostableAmount(amount))
                adjusted[a.value(0).toInt()] += amount;
        }
        int read = 0;
        while (lines.next()) {
            AAfter = line.Int(QStringLiteral("ID"));
            check.AddLine(line, adjusted.value(AAfter));
            ++read;
        }
        return read;
    });
    check.Verdict(AAcceptDifference);
}

// ---------------------------------------------------------------- matching

// One line of the batch as matching reads it.
struct TMatchLine
{
    int ID = 0, LineNo = 0, Fee = 0;
};

// A chunk's waiting lines (batch, after, last) with the charge lines their
// line control number names: the service, payor and invoice.
QString ByControlSql()
{
    return QStringLiteral(
        "SELECT R.ID, F.ID FROM REMITTANCE R JOIN TRANSACTION_FEE F ON F.TRANSACTION_ID = R.SERVICETRANSACTION_ID AND "
        "F.PARTY_ID = R.PAYOR_ID WHERE R.BATCH_ID = ? AND R.APPLIED IS NULL AND R.ID > ? AND R.ID <= ? AND "
        "R.SERVICETRANSACTION_ID > 0 AND R.PAYOR_ID > 0 AND COALESCE(F.DELETED, 'N') <> 'Y' AND "
        "(COALESCE(R.INVOICE_NUMBER, 0) <= 0 OR EXISTS (SELECT 1 FROM INVOICE_LINE L JOIN INVOICE V ON V.ID = "
        "L.INVOICE_ID WHERE L.TRANSACTION_ID = F.TRANSACTION_ID AND V.INVOICE_NO = R.INVOICE_NUMBER AND V.PARTY_ID = "
        "F.PARTY_ID)) ORDER BY R.ID, F.ID");
}

// The lines (batch; %1 their IDs) with the charge lines found by the
// patient's names, member ID, service date and fee code among the ERA
// payor's contacts: only for lines the control number found nothing for.
// The fee code is the fee's own or the one the claim carried for that
// payor (his rate's code, else the claim-file code), which a payor echoes.
QString ByPatientSql()
{
    return QStringLiteral(
        "SELECT R.ID, F.ID FROM REMITTANCE R LEFT JOIN REMITTANCE_GROUP G ON G.ID = R.GROUP_ID JOIN CONTACT C ON "
        "UPPER(C.LAST_NAME) = UPPER(TRIM(R.LAST_NAME)) AND UPPER(C.FIRST_NAME) = UPPER(TRIM(R.FIRST_NAME)) JOIN INCIDENT "
        "I ON I.CLIENT_ID = C.ID JOIN SERVICE_TRANSACTION T ON T.INCIDENT_ID = I.ID AND substr(T.SERVICE_DATE, 1, 10) = "
        "substr(R.SERVICE_DATE, 1, 10) JOIN FEE FE ON FE.ID = T.FEE_ID JOIN "
        "TRANSACTION_FEE F ON F.TRANSACTION_ID = T.ID AND F.PARTY_ID <> I.CLIENT_ID AND COALESCE(F.DELETED, 'N') <> 'Y' "
        "LEFT JOIN FEE_XCODE FX ON FX.FEE_ID = FE.ID AND FX.INVOICESETTING_ID = 8 "
        "WHERE R.BATCH_ID = ? AND R.ID IN (%1) AND UPPER(TRIM(R.FEE_CODE)) IN (UPPER(FE.CODE), UPPER(") +
           KalmoraServerAreaHelpers::PayorFeeCodeSql(QStringLiteral("F"), QStringLiteral("T.FEE_ID"),
                                                     QStringLiteral("I.CLIENT_ID"),
                                                     QStringLiteral("COALESCE(NULLIF(FX.EXTERNAL_CODE, ''), FE.CODE)")) +
           QStringLiteral(
        ")) AND (TRIM(COALESCE(R.CLAIM_NUMBER, '')) = '' OR EXISTS (SELECT 1 FROM "
        "INCIDENT_POLICYCLAIM IP WHERE IP.INCIDENT_ID = I.ID AND IP.PAYOR_ID = F.PARTY_ID AND UPPER(TRIM(R.CLAIM_NUMBER)) "
        "IN (UPPER(IP.ID_NUMBER), UPPER(IP.POLICY_NUMBER)))) AND (COALESCE(G.ERA_ID, 0) <= 0 OR F.PARTY_ID IN (SELECT "
        "E.ID FROM PAYOR_ERAGROUP E WHERE E.ERA_ID = G.ERA_ID)) ORDER BY R.ID, F.ID");
}

// The charge line each waiting line of a batch pays: by the line control
// number's service transaction, payor and invoice; else by the patient's
// names, member ID, service date and fee code among the ERA payor's
// contacts. Candidates are read per chunk of lines in one statement each;
// of several, a line takes the one this batch used least (so repeated
// services each find one), then the oldest.
void MatchBatch(const TRunner &ARun, int ABatch)
{
    std::vector<TMatchLine> lines;
    QHash<int, QList<int>> candidates; // line -> charge lines, oldest first
    QHash<int, int> used;              // charge line -> lines of this batch on it
    const QString byControl = ByControlSql(), byPatient = ByPatientSql();
    // Each job reads a part of the batch's lines in ID order: the lines
    // matched before (a call that failed half way) count as used, the others
    // get their candidates.
    TJobPace pace(ReadLines, MostReadLines);
    ForEachChunk(ARun, pace, [&](QSqlDatabase &db, int &AAfter, int ALimit) {
        QSqlQuery q = SQLExec(db,
                              QStringLiteral("SELECT ID, LINE_NO, APPLIED, TRANSACTIONFEE_ID FROM REMITTANCE WHERE BATCH_ID "
                                             "= ? AND ID > ? ORDER BY ID LIMIT %1")
                                  .arg(ALimit),
                              {ABatch, AAfter});
        const int from = AAfter;
        const size_t waitingFrom = lines.size();
        int read = 0;
        while (q.next()) {
            ++read;
            AAfter = q.value(0).toInt();
            if (q.value(2).isNull())
                lines.push_back({AAfter, q.value(1).toInt(), 0});
            else if (const int fee = q.value(3).toInt(); fee > 0)
                ++used[fee];
        }
        q.finish();
        if (lines.size() == waitingFrom)
            return read;
        QSqlQuery c = SQLExec(db, byControl, {ABatch, from, AAfter});
        while (c.next())
            candidates[c.value(0).toInt()] << c.value(1).toInt();
        c.finish();
        // The patient's names are asked only for the lines still without one.
        QStringList ids;
        for (size_t i = waitingFrom; i < lines.size(); ++i)
            if (!candidates.contains(lines[i].ID))
                ids << QString::number(lines[i].ID);
        if (ids.isEmpty())
            return read;
        QSqlQuery p = SQLExec(db, byPatient.arg(ids.join(QLatin1Char(','))), {ABatch});
        while (p.next())
            candidates[p.value(0).toInt()] << p.value(1).toInt();
        return read;
    });
    std::sort(lines.begin(), lines.end(),
              [](const TMatchLine &a, const TMatchLine &b) { return std::tie(a.LineNo, a.ID) < std::tie(b.LineNo, b.ID); });
    for (TMatchLine &l : lines) {
        for (int fee : candidates.value(l.ID))
            if (l.Fee == 0 || used.value(fee) < used.value(l.Fee))
                l.Fee = fee;
        if (l.Fee > 0)
            ++used[l.Fee];
    }
    // Written a job's time at a time, each part in a transaction of its own.
    for (size_t next = 0; next < lines.size();)
        ARun([&](QSqlDatabase &db) {
            QElapsedTimer took;
            took.start();
            const size_t from = next;
            InTransaction(db, [&] {
                size_t i = from;
                do {
                    SQLExec(db,
                            QStringLiteral("UPDATE REMITTANCE SET TRANSACTIONFEE_ID = ?, APPLIED = ? WHERE ID = ? AND "
                                           "APPLIED IS NULL"),
                            {lines[i].Fee > 0 ? QVariant(lines[i].Fee) : QVariant(),
                             lines[i].Fee > 0 ? QStringLiteral("P") : QStringLiteral("N"), lines[i].ID});
                } while (++i < lines.size() && took.nsecsElapsed() < JobNs);
                next = i;
            });
        });
}

// ---------------------------------------------------------------- posting a slice

// One matched line of the batch with the charge line it pays.
struct TPaidLine
{
    int RemittanceID = 0, GroupID = 0, FeeID = 0, Party = 0, Incident = 0, Client = 0, MethodID = 0;
    QString Date, Trace, ControlKey, FeeKey, Payer, Claim;
    bool Reversal = false;
    // The payor's posting preferences: adjustments may take the line below
    // nothing; what the line charges above its predictive amount is written off.
    bool AdjustBelowZero = false, WriteOffToPredictive = false;
    Currency Paid, ClientResponsibility;
    QList<std::tuple<int, Currency, QString>> WriteOffs; // method, amount, description
};

// The batch's next ALimit matched lines in file order with their group,
// charge line and adjustments, and the keys they post under.
QList<TPaidLine> ReadSlice(QSqlDatabase &db, int ABatch, int ALimit)
{
    QList<TPaidLine> lines;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT R.ID, R.GROUP_ID, R.TRANSACTIONFEE_ID, R.REFERENCE_NO, R.FILE_NUMBER, "
                                         "R.AMOUNT, R.BILLED_AMOUNT, R.CLAIM_STATUS, COALESCE(R.PAYMENT_DATE, "
                                         "G.PAYMENT_DATE) AS PAYMENT_DATE, G.ERA_ID, G.PAYER_ID, G.PAYER_NAME, "
                                         "G.CHECK_DATE, G.PAYMENTMETHOD_ID, COALESCE(NULLIF(G.DESCRIPTION, ''), G.CHECK_NO, "
                                         "'') AS TRACE, COALESCE(NULLIF(G.CHECK_NO, ''), G.DESCRIPTION) AS SHOWN_TRACE, "
                                         "F.PARTY_ID, T.INCIDENT_ID, I.CLIENT_ID, COALESCE(PY.EDI_NOT_ADJUST_TO_NEGATIVE, "
                                         "'Y') AS NOT_BELOW_ZERO, COALESCE(PY.AUTO_PREDICTIVE_WRITEOFF, 'N') AS "
                                         "TO_PREDICTIVE FROM REMITTANCE R LEFT JOIN "
                                         "REMITTANCE_GROUP G ON G.ID = R.GROUP_ID JOIN TRANSACTION_FEE F ON F.ID = "
                                         "R.TRANSACTIONFEE_ID JOIN SERVICE_TRANSACTION T ON T.ID = F.TRANSACTION_ID JOIN "
                                         "INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN PAYOR PY ON PY.ID = F.PARTY_ID AND "
                                         "F.PARTY_ID <> I.CLIENT_ID WHERE R.BATCH_ID = ? AND R.APPLIED = 'P' ORDER "
                                         "BY R.LINE_NO, R.ID LIMIT %1")
                              .arg(ALimit),
                          {ABatch});
    const TServerRow row(q);
    QStringList ids;
    while (q.next()) {
        TPaidLine l;
        l.RemittanceID = row.Int(QStringLiteral("ID"));
        l.GroupID = row.Int(QStringLiteral("GROUP_ID"));
        l.FeeID = row.Int(QStringLiteral("TRANSACTIONFEE_ID"));
        l.MethodID = row.Int(QStringLiteral("PAYMENTMETHOD_ID"));
        l.Party = row.Int(QStringLiteral("PARTY_ID"));
        l.Incident = row.Int(QStringLiteral("INCIDENT_ID"));
        l.Client = row.Int(QStringLiteral("CLIENT_ID"));
        l.AdjustBelowZero = row.Str(QStringLiteral("NOT_BELOW_ZERO")) == QLatin1String("N");
        l.WriteOffToPredictive = row.Str(QStringLiteral("TO_PREDICTIVE")) == QLatin1String("Y");
        l.Date = KalmoraServerPaymentsArea::LedgerDate(row[QStringLiteral("PAYMENT_DATE")]);
        l.Trace = row.Str(QStringLiteral("SHOWN_TRACE"));
        l.Paid = StoredAmount(row[QStringLiteral("AMOUNT")]);
        l.Reversal = row.Str(QStringLiteral("CLAIM_STATUS")).trimmed() == QLatin1String(KalmoraRemittance::ReversalStatus);
        l.Payer = PayerKey(row);
        l.Claim = row.Str(QStringLiteral("FILE_NUMBER")).trimmed().toUpper();
        const QDate checkDate = row.Date(QStringLiteral("CHECK_DATE"));
        const QString remittance = QStringList{l.Payer, row.Str(QStringLiteral("TRACE")).trimmed().toUpper(),
                                               checkDate.isValid() ? checkDate.toString(Qt::ISODate) : QString(),
                                               l.Reversal ? QStringLiteral("R") : QStringLiteral("P")}
                                       .join(QLatin1Char('|'));
        // A line without REF*6R keeps its own row ID as its reference.
        const QString control = row.Str(QStringLiteral("REFERENCE_NO")).trimmed().toUpper();
        const QString amounts = QStringList{l.Paid.ToString(), StoredAmount(row[QStringLiteral("BILLED_AMOUNT")]).ToString()}
                                    .join(QLatin1Char('|'));
        l.FeeKey = QStringList{remittance, QStringLiteral("F%1").arg(l.FeeID), amounts}.join(QLatin1Char('|'));
        l.ControlKey = control.isEmpty() || control == QString::number(l.RemittanceID)
                           ? l.FeeKey
                           : QStringList{remittance, l.Claim, control}.join(QLatin1Char('|'));
        lines << l;
        ids << QString::number(l.RemittanceID);
    }
    if (lines.isEmpty())
        return lines;
    QHash<int, TPaidLine *> byID;
    for (TPaidLine &l : lines)
        byID.insert(l.RemittanceID, &l);
    QSqlQuery a = SQLExec(db,
                          QStringLiteral("SELECT REMITTANCE_ID, PAYMENTMETHOD_ID, AMOUNT, DESCRIPTION FROM "
                                         "REMITTANCE_ADJUSTMENT WHERE REMITTANCE_ID IN (%1) ORDER BY LINE_NO, ID")
                              .arg(ids.join(QLatin1Char(','))));
    while (a.next()) {
        TPaidLine *l = byID.value(a.value(0).toInt());
        const int method = a.value(1).toInt();
        const Currency amount = StoredAmount(a.value(2));
        if (method == 0)
            l->ClientResponsibility += amount;
        else if (method > 0)
            l->WriteOffs.append({method, amount, a.value(3).toString()});
    }
    return lines;
}

// What each charge line of a slice still owes, read once and lowered by
// every amount the posting books on it: a part is at most what the line
// still owes (nothing of a negative amount).
class TDueBook
{
public:
    explicit TDueBook(QSqlDatabase &ADb) : FFigures(ADb) {}
    Currency Take(int AFeeID, Currency AAmount)
    {
        if (AAmount <= Currency())
            return Currency();
        Currency &due = Due(AFeeID);
        const Currency part = due <= Currency() ? Currency() : AAmount < due ? AAmount : due;
        due -= part;
        return part;
    }
    // The whole amount, even where the line then owes less than nothing.
    Currency TakeAll(int AFeeID, Currency AAmount)
    {
        if (AAmount <= Currency())
            return Currency();
        Due(AFeeID) -= AAmount;
        return AAmount;
    }
    // A line whose postings were taken back owes anew: read it again.
    void Forget(int AFeeID) { FDue.remove(AFeeID); }

private:
    // What the line still owes, read at its first posting of the slice.
    Currency &Due(int AFeeID)
    {
        auto it = FDue.find(AFeeID);
        if (it == FDue.end())
            it = FDue.insert(AFeeID, FFigures.Read(AFeeID).Due);
        return it.value();
    }
    KalmoraPaymentLedger::TLineFiguresReader FFigures;
    QHash<int, Currency> FDue;
};

// Books one slice; the session's user and office write the ledger.
class TSlicePosting
{
public:
    TSlicePosting(QSqlDatabase &ADb, int ALocation, int AUser) : FDb(ADb), FDue(ADb), FLocation(ALocation), FUser(AUser) {}

    // The keys of the slice's lines already booked, read in one statement.
    void ReadTaken(const QList<TPaidLine> &ALines)
    {
        if (ALines.isEmpty())
            return;
        QVariantList keys;
        for (const TPaidLine &l : ALines)
            keys << l.ControlKey << l.FeeKey;
        const QString marks = QStringList(keys.size(), QStringLiteral("?")).join(QLatin1Char(','));
        QSqlQuery q = SQLExec(FDb,
                              QStringLiteral("SELECT POSTED_KEY, POSTED_FEE_KEY FROM REMITTANCE_KEY WHERE POSTED_KEY IN (%1) OR "
                                             "POSTED_FEE_KEY IN (%1)")
                                  .arg(marks),
                              keys + keys);
        while (q.next())
            for (int i = 0; i < 2; ++i)
                if (!q.value(i).isNull())
                    FTaken.insert(q.value(i).toString());
    }

    void Post(TPaidLine &ALine)
    {
        if (Taken(ALine)) {
            Mark(ALine, QStringLiteral("D"));
            return;
        }
        if (ALine.Reversal) {
            Mark(ALine, TakeBack(ALine) ? QStringLiteral("R") : QStringLiteral("X"));
            return;
        }
        // Money taken back without the posting it names would leave a
        // negative credit on the payer's account.
        if (ALine.Paid < Currency()) {
            Mark(ALine, QStringLiteral("X"));
            return;
        }
        Pay(ALine);
        WriteOff(ALine);
        HandOn(ALine);
        WriteOffToPredictive(ALine);
        Mark(ALine, QStringLiteral("Y"));
    }
    const QList<int> &Fees() const { return FFees; }
    // Incidents whose client took over a patient's part in this slice.
    const QSet<int> &HandedToClient() const { return FHandedToClient; }

private:
    // A line with a control number of its own was posted before when that
    // number was: two lines of one remittance may pay one charge line alike.
    bool Controlled(const TPaidLine &ALine) const { return ALine.ControlKey != ALine.FeeKey; }
    bool Taken(const TPaidLine &ALine) const
    {
        return Controlled(ALine) ? FTaken.contains(ALine.ControlKey) : FTaken.contains(ALine.FeeKey);
    }

    void Mark(const TPaidLine &ALine, const QString &AState)
    {
        const bool posted = AState == QLatin1String("Y") || AState == QLatin1String("R");
        SQLExec(FDb, QStringLiteral("UPDATE REMITTANCE SET APPLIED = ?, APPLIED_AMOUNT = ?, UNAPPLIED_AMOUNT = ? WHERE ID = ?"),
                {AState, (posted ? FApplied : Currency()).ToString(), (posted ? FUnapplied : Currency()).ToString(),
                 ALine.RemittanceID});
        // The keys are unique: a payment booked twice fails here at the latest.
        if (posted) {
            SQLExec(FDb,
                    QStringLiteral("INSERT INTO REMITTANCE_KEY (REMITTANCE_ID, POSTED_KEY, POSTED_FEE_KEY, PAYER_KEY, CLAIM) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    // The fee key of the first such line only, still found by a
                    // file read again without its control numbers.
                    {ALine.RemittanceID, ALine.ControlKey,
                     Controlled(ALine) && !FTaken.contains(ALine.FeeKey) ? QVariant(ALine.FeeKey) : QVariant(), ALine.Payer,
                     ALine.Claim});
            FTaken << ALine.ControlKey << ALine.FeeKey;
        }
        FApplied = FUnapplied = Currency();
        if (posted)
            FFees << ALine.FeeID;
    }

    void Booked(const TPaidLine &ALine, int APayment, int ATransfer = 0)
    {
        SQLExec(FDb, QStringLiteral("INSERT INTO REMITTANCE_POSTED (REMITTANCE_ID, PAYMENT_ID, TRANSFER_FEE_ID) VALUES (?, ?, ?)"),
                {ALine.RemittanceID, APayment > 0 ? QVariant(APayment) : QVariant(),
                 ATransfer > 0 ? QVariant(ATransfer) : QVariant()});
    }

    // The payment header of a payment group and incident, kept across slices
    // (REMITTANCE_HEADER) and, within the slice, with what the slice adds to
    // it and to its unapplied line, written once at the slice's end.
    struct THeaderState
    {
        int Header = 0, Unapplied = 0, StoredUnapplied = 0;
        bool UnappliedRead = false;
        Currency Added, UnappliedAdded;
    };

    // A header of the line's payer and incident, at the signed-in office.
    KalmoraServerPaymentsArea::THeader HeaderFor(const TPaidLine &ALine, int AMethod, const QString &ADescription) const
    {
        KalmoraServerPaymentsArea::THeader h;
        h.ClientID = ALine.Client;
        h.IncidentID = ALine.Incident;
        h.PartyID = ALine.Party;
        h.LocationID = FLocation;
        h.Date = ALine.Date;
        h.MethodID = AMethod;
        h.Description = ADescription;
        return h;
    }

    THeaderState &HeaderOf(const TPaidLine &ALine)
    {
        using namespace KalmoraServerPaymentsArea;
        const std::pair<int, int> key{ALine.GroupID, ALine.Incident};
        if (const auto it = FHeaders.find(key); it != FHeaders.end())
            return it->second;
        THeaderState state;
        QSqlQuery kept = SQLExec(FDb,
                                 QStringLiteral("SELECT PAYMENTHEADER_ID, UNAPPLIED_ID FROM REMITTANCE_HEADER WHERE GROUP_ID = ? "
                                                "AND INCIDENT_ID = ?"),
                                 {ALine.GroupID, ALine.Incident});
        if (kept.next()) {
            state.Header = kept.value(0).toInt();
            state.Unapplied = state.StoredUnapplied = kept.value(1).toInt();
        }
        kept.finish();
        if (state.Header <= 0) {
            state.Header = AddHeader(FDb, HeaderFor(ALine, ALine.MethodID, ALine.Trace), FUser);
            SQLExec(FDb, QStringLiteral("INSERT INTO REMITTANCE_HEADER (GROUP_ID, INCIDENT_ID, PAYMENTHEADER_ID) VALUES (?, ?, ?)"),
                    {ALine.GroupID, ALine.Incident, state.Header});
        }
        return FHeaders.emplace(key, state).first->second;
    }

    // The header's live unapplied line (0: none). Kept with the header:
    // finding it among a large payment's lines each time would cost the
    // posting a square.
    void ReadUnapplied(THeaderState &AState)
    {
        AState.UnappliedRead = true;
        if (AState.Unapplied > 0 &&
            SQLScalar(FDb,
                      QStringLiteral("SELECT COUNT(*) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                                     "P.ID = ? AND H.ID = ? AND P.TRANSACTIONFEE_ID IS NULL AND %1")
                          .arg(KalmoraPaymentLedger::LiveLineCondition()),
                      {AState.Unapplied, AState.Header})
                    .toInt() > 0)
            return;
        AState.Unapplied = KalmoraPaymentLedger::HeaderUnappliedLine(FDb, AState.Header);
    }

    // One payment header per payment group and incident; money beyond what a
    // line owes stays unapplied on it.
    void Pay(const TPaidLine &ALine)
    {
        using namespace KalmoraServerPaymentsArea;
        if (ALine.Paid == Currency() || ALine.MethodID <= 0)
            return;
        THeaderState &header = HeaderOf(ALine);
        header.Added += ALine.Paid;
        FApplied = FDue.Take(ALine.FeeID, ALine.Paid);
        FUnapplied = ALine.Paid - FApplied;
        if (FApplied != Currency())
            Booked(ALine, AddLine(FDb, header.Header, ALine.FeeID, FApplied, FUser));
        if (FUnapplied == Currency())
            return;
        if (!header.UnappliedRead)
            ReadUnapplied(header);
        if (header.Unapplied > 0)
            header.UnappliedAdded += FUnapplied;
        else
            header.Unapplied = AddLine(FDb, header.Header, 0, FUnapplied, FUser);
    }

public:
    // Writes what the slice added to its headers and their unapplied lines.
    void Finish()
    {
        for (auto &[key, h] : FHeaders) {
            if (h.Added != Currency()) {
                const Currency amount =
                    StoredAmount(SQLScalar(FDb, QStringLiteral("SELECT AMOUNT FROM PAYMENT_HEADER WHERE ID = ?"), {h.Header}));
                SQLExec(FDb, QStringLiteral("UPDATE PAYMENT_HEADER SET AMOUNT = ? WHERE ID = ?"), {(amount + h.Added).ToString(), h.Header});
            }
            if (h.UnappliedAdded != Currency()) {
                const Currency held =
                    StoredAmount(SQLScalar(FDb, QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE ID = ?"), {h.Unapplied}));
                SQLExec(FDb, QStringLiteral("UPDATE PAYMENT SET AMOUNT = ? WHERE ID = ?"),
                        {(held + h.UnappliedAdded).ToString(), h.Unapplied});
            }
            if (h.Unapplied != h.StoredUnapplied)
                SQLExec(FDb, QStringLiteral("UPDATE REMITTANCE_HEADER SET UNAPPLIED_ID = ? WHERE GROUP_ID = ? AND INCIDENT_ID = ?"),
                        {h.Unapplied, key.first, key.second});
            h.Added = h.UnappliedAdded = Currency();
            h.StoredUnapplied = h.Unapplied;
        }
    }

private:
    // A write-off per line and payment type.
    void WriteOff(const TPaidLine &ALine)
    {
        using namespace KalmoraServerPaymentsArea;
        for (const auto &[method, amount, description] : ALine.WriteOffs) {
            const Currency part = ALine.AdjustBelowZero ? FDue.TakeAll(ALine.FeeID, amount) : FDue.Take(ALine.FeeID, amount);
            if (part == Currency())
                continue;
            THeader h = HeaderFor(ALine, method, description);
            h.Amount = part;
            Booked(ALine, AddLine(FDb, AddHeader(FDb, h, FUser), ALine.FeeID, part, FUser));
        }
    }

    // For a payor that asks for it, what the line still charges above its
    // predictive amount and no adjustment wrote off yet, written off with the
    // import's write-off type (at most what the line still owes).
    void WriteOffToPredictive(const TPaidLine &ALine)
    {
        using namespace KalmoraServerPaymentsArea;
        if (!ALine.WriteOffToPredictive)
            return;
        if (!FWriteOffType) {
            FWriteOffType.emplace(0, QString());
            QSqlQuery q = SQLExec(FDb, QStringLiteral("SELECT PAYMENTMETHOD_ID2, PAYMENT_DESCRIPTION2 FROM INVOICE_SETTING "
                                                      "WHERE ID = 8"));
            if (q.next())
                FWriteOffType.emplace(q.value(0).toInt(), q.value(1).toString());
        }
        if (FWriteOffType->first <= 0)
            return;
        const KalmoraPaymentLedger::TLineFigures figures = KalmoraPaymentLedger::LineFigures(FDb, ALine.FeeID);
        const Currency part = FDue.Take(ALine.FeeID, figures.Charged - figures.Predictive - figures.WrittenOff);
        if (part == Currency())
            return;
        THeader h = HeaderFor(ALine, FWriteOffType->first, FWriteOffType->second);
        h.Amount = part;
        Booked(ALine, AddLine(FDb, AddHeader(FDb, h, FUser), ALine.FeeID, part, FUser));
    }

    // The patient's part moved to the next payer of the incident (at most
    // what the line still owes); a payor outside the incident's billing
    // rules hands over to the client.
    void HandOn(const TPaidLine &ALine)
    {
        using namespace KalmoraServerPaymentsArea;
        if (ALine.ClientResponsibility <= Currency())
            return;
        int next = NextPayor(FDb, ALine.Incident, ALine.Party);
        if (next <= 0 && ALine.Party != ALine.Client)
            next = ALine.Client;
        const Currency part = next > 0 ? FDue.Take(ALine.FeeID, ALine.ClientResponsibility) : Currency();
        if (part == Currency())
            return;
        Booked(ALine, 0, TransferLine(FDb, ALine.FeeID, next, part, ALine.Date, QStringLiteral("EDI835 patient responsibility"), FUser));
        if (next == ALine.Client)
            FHandedToClient.insert(ALine.Incident);
    }

    // A reversal takes back the payer's live posting of the same claim line
    // (the same charge line and the negated amount): its payments and
    // write-offs by reversal lines, and the patient's part it handed on while
    // nothing was paid on it. False when there is no such posting.
    bool TakeBack(TPaidLine &ALine)
    {
        using namespace KalmoraServerPaymentsArea;
        QSqlQuery o = SQLExec(FDb, OriginalPostingSql(), {ALine.Incident, ALine.FeeID, ALine.Payer, ALine.Claim});
        int original = 0, originalHeader = 0;
        Currency unapplied;
        while (o.next() && original == 0)
            if (StoredAmount(o.value(1)) == -ALine.Paid) {
                original = o.value(0).toInt();
                unapplied = StoredAmount(o.value(2));
                originalHeader = o.value(3).toInt();
            }
        o.finish();
        if (original == 0)
            return false;
        // What this slice added to the headers is written first: the money
        // taken back is read from them.
        Finish();
        QSqlQuery p = SQLExec(FDb,
                              QStringLiteral("SELECT RP.PAYMENT_ID, RP.TRANSFER_FEE_ID, P.PAYMENTHEADER_ID, P.AMOUNT, "
                                             "P.TRANSACTIONFEE_ID FROM REMITTANCE_POSTED RP LEFT JOIN PAYMENT P ON P.ID = "
                                             "RP.PAYMENT_ID WHERE RP.REMITTANCE_ID = ? ORDER BY RP.ID"),
                              {original});
        std::map<int, QList<std::tuple<int, int, Currency>>> byHeader; // header -> (line, charge line, amount)
        QList<int> transfers;
        while (p.next()) {
            if (!p.value(0).isNull())
                byHeader[p.value(2).toInt()] << std::tuple{p.value(0).toInt(), p.value(4).toInt(), StoredAmount(p.value(3))};
            if (!p.value(1).isNull())
                transfers << p.value(1).toInt();
        }
        p.finish();
        // The part the original left unapplied is taken back from its header's
        // unapplied line, as far as that still holds it: money already spent
        // elsewhere is not undone, and no unapplied line goes below nothing.
        int unappliedLine = 0;
        Currency unappliedBack;
        if (unapplied > Currency() && originalHeader > 0) {
            unappliedLine = KalmoraPaymentLedger::HeaderUnappliedLine(FDb, originalHeader);
            const Currency held = unappliedLine > 0 ? StoredAmount(SQLScalar(FDb, QStringLiteral("SELECT AMOUNT FROM PAYMENT WHERE ID = ?"),
                                                                             {unappliedLine}))
                                                    : Currency();
            unappliedBack = std::min(unapplied, std::max(held, Currency()));
            if (unappliedBack > Currency()) {
                byHeader[originalHeader];
                SQLExec(FDb, QStringLiteral("UPDATE PAYMENT SET AMOUNT = ?, DELETED = ? WHERE ID = ?"),
                        {(held - unappliedBack).ToString(), held == unappliedBack ? QStringLiteral("Y") : QStringLiteral("N"),
                         unappliedLine});
                // The header's unapplied line is read afresh by a later line of the slice.
                for (auto it = FHeaders.begin(); it != FHeaders.end();)
                    it = it->second.Header == originalHeader ? FHeaders.erase(it) : std::next(it);
            }
        }
        for (const auto &[header, lines] : byHeader) {
            QSqlQuery h = SQLExec(FDb, QStringLiteral("SELECT CLIENT_ID, INCIDENT_ID, PARTY_ID, PAYMENTMETHOD_ID, DESCRIPTION "
                                                      "FROM PAYMENT_HEADER WHERE ID = ?"),
                                  {header});
            h.next();
            THeader r;
            r.ClientID = h.value(0);
            r.IncidentID = h.value(1);
            r.PartyID = h.value(2);
            r.MethodID = h.value(3).toInt();
            r.Description = ALine.Trace.isEmpty() ? h.value(4).toString() : ALine.Trace;
            h.finish();
            r.LocationID = FLocation;
            r.Date = ALine.Date;
            r.ReversalOf = header;
            for (const auto &[line, fee, amount] : lines)
                r.Amount -= amount;
            if (header == originalHeader)
                r.Amount -= unappliedBack;
            const int reversal = AddHeader(FDb, r, FUser);
            for (const auto &[line, fee, amount] : lines)
                Booked(ALine, AddLine(FDb, reversal, fee, -amount, FUser, line));
        }
        for (int target : transfers)
            if (KalmoraPaymentLedger::FeeLinePaid(FDb, target) == Currency()) {
                SQLExec(FDb, TransferTakenBackSql(), {target});
                SQLExec(FDb, QStringLiteral("UPDATE TRANSACTION_FEE SET DELETED = 'Y' WHERE ID = ?"), {target});
            }
        SQLExec(FDb, QStringLiteral("UPDATE REMITTANCE_KEY SET REVERSED_BY = ? WHERE REMITTANCE_ID = ?"),
                {ALine.RemittanceID, original});
        FDue.Forget(ALine.FeeID);
        FApplied = ALine.Paid;
        return true;
    }

    QSqlDatabase &FDb;
    TDueBook FDue;
    int FLocation = 0, FUser = 0;
    Currency FApplied, FUnapplied;
    QList<int> FFees;
    QSet<int> FHandedToClient;
    QSet<QString> FTaken;
    std::map<std::pair<int, int>, THeaderState> FHeaders;
    std::optional<std::pair<int, QString>> FWriteOffType; // setting 8's, read once a slice
};

// What one slice posted, and whether matched lines may still wait.
struct TSlice
{
    int Taken = 0;
    bool More = false;
};

// Posts the batch's next matched lines, at most ALimit and for about a job's
// time (at least one), as one transaction.
TSlice PostSlice(QSqlDatabase &db, int ABatch, int ALimit, int ALocation, int AUser, bool AApplyOverpayment)
{
    QElapsedTimer took;
    took.start();
    TSlice slice;
    InTransaction(db, [&] {
        QList<TPaidLine> lines = ReadSlice(db, ABatch, ALimit);
        TSlicePosting posting(db, ALocation, AUser);
        posting.ReadTaken(lines);
        int taken = 0;
        for (TPaidLine &l : lines) {
            if (taken > 0 && took.nsecsElapsed() >= JobNs)
                break;
            posting.Post(l);
            ++taken;
        }
        posting.Finish();
        KalmoraPaymentLedger::RefreshInvoiceBalances(db, posting.Fees());
        // The patient's part handed to the client takes the client's
        // overpayments when asked.
        if (AApplyOverpayment)
            for (int incident : posting.HandedToClient())
                KalmoraServerPaymentsArea::SpendClientUnapplied(db, incident, {}, false, AUser);
        if (taken > 0)
            SQLExec(db, QStringLiteral("UPDATE REMITTANCE_BATCH SET WAITING = WAITING - ? WHERE BATCH_ID = ?"), {taken, ABatch});
        slice = {taken, int(lines.size()) == ALimit || taken < int(lines.size())};
    });
    return slice;
}

// The demo's batch, whose rows are written in place: matched and posted at once.
void PostBatch(QSqlDatabase &db, int ABatch, int ALocation, int AUser)
{
    MatchBatch([&db](const std::function<void(QSqlDatabase &)> &AJob) { AJob(db); }, ABatch);
    while (PostSlice(db, ABatch, SliceLines, ALocation, AUser, false).More) {
    }
}

// Registers the batch before its first posting, which freezes its rows (the
// triggers of CreateSchema), and checks it; a batch that fails the check is
// let go again, so a corrected or accepted call may check it anew.
void RegisterAndCheck(TKalmoraServer &server, const TRunner &ARun, int ABatch, const QString &AInterchange,
                      bool AAcceptDifference)
{
    bool checked = false;
    server.Run([&](QSqlDatabase &db) {
        // The file's interchange number finds the batch again for a reprint;
        // a resent call keeps the time of the first.
        SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO REMITTANCE_BATCH (BATCH_ID, REFERENCE_NO, BATCH_STAMP, CHECKED) VALUES "
                                   "(?, ?, ?, 'N')"),
                {ABatch, AInterchange, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))});
        checked = SQLScalar(db, QStringLiteral("SELECT COALESCE(CHECKED, 'Y') FROM REMITTANCE_BATCH WHERE BATCH_ID = ?"), {ABatch})
                      .toString() == QLatin1String("Y");
    });
    if (checked)
        return;
    try {
        CheckBatch(ARun, ABatch, AAcceptDifference);
    } catch (...) {
        server.Run([&](QSqlDatabase &db) {
            SQLExec(db, QStringLiteral("DELETE FROM REMITTANCE_BATCH WHERE BATCH_ID = ? AND CHECKED = 'N'"), {ABatch});
        });
        throw;
    }
    server.Run([&](QSqlDatabase &db) {
        SQLExec(db, QStringLiteral("UPDATE REMITTANCE_BATCH SET CHECKED = 'Y' WHERE BATCH_ID = ?"), {ABatch});
    });
}

// ---------------------------------------------------------------- posted once

// A batch's payments as the file named them, sorted: with the interchange
// number, what tells the same remittance again.
QStringList BatchPaymentKeys(QSqlDatabase &db, int ABatch)
{
    QStringList keys;
    QSqlQuery q = SQLExec(db, QStringLiteral("SELECT CHECK_NO, AMOUNT FROM REMITTANCE_GROUP WHERE BATCH_ID = ?"), {ABatch});
    while (q.next())
        keys << KalmoraRemittance::PaymentKey(q.value(0).toString(), StoredAmount(q.value(1)));
    keys.sort();
    return keys;
}

// The earlier batch, wholly posted, of the remittance with that interchange
// number and those payments: "batch=stamp", empty for none. A batch still
// posting, or one its check let go, posted nothing for good: the file may go again.
QString PostedBefore(QSqlDatabase &db, const QString &AInterchange, QStringList APayments, int AExceptBatch)
{
    if (AInterchange.trimmed().isEmpty())
        return QString();
    APayments.sort();
    QList<QPair<int, QString>> batches;
    QSqlQuery q = SQLExec(db,
                          QStringLiteral("SELECT B.BATCH_ID, B.BATCH_STAMP FROM REMITTANCE_BATCH B WHERE B.REFERENCE_NO = ? AND "
                                         "B.BATCH_ID <> ? AND COALESCE(B.CHECKED, 'Y') = 'Y' AND NOT EXISTS (SELECT 1 FROM "
                                         "REMITTANCE R WHERE R.BATCH_ID = B.BATCH_ID AND (R.APPLIED IS NULL OR R.APPLIED = 'P')) "
                                         "ORDER BY B.BATCH_STAMP, B.BATCH_ID"),
                          {AInterchange.trimmed(), AExceptBatch});
    while (q.next())
        batches.append({q.value(0).toInt(), q.value(1).toString()});
    for (const auto &[batch, stamp] : batches)
        if (BatchPaymentKeys(db, batch) == APayments)
            return QStringLiteral("%1=%2").arg(batch).arg(stamp);
    return QString();
}

// "EDI835PostedBefore" (interchange number, payment keys a line each): the
// wholly posted batch of that remittance, "batch=stamp", or empty.
TSOAReply RemittancePostedBefore(TKalmoraServer &server, TCall &call)
{
    QString before;
    server.Run([&](QSqlDatabase &db) { before = PostedBefore(db, VarToStr(call.Arg(0)), VarToLines(call.Arg(1)), 0); });
    return Value(before);
}

// A remittance is posted once: the rows sent for a file that a wholly posted
// batch holds go again before anything of them posts, and the call is
// refused, so the file keeps its one batch.
void RefusePostedBefore(TKalmoraServer &server, int ABatch, const QString &AInterchange)
{
    QString before;
    RunInTransaction(server, [&](QSqlDatabase &db) {
        if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_BATCH WHERE BATCH_ID = ?"), {ABatch}).toInt() > 0)
            return;
        before = PostedBefore(db, AInterchange, BatchPaymentKeys(db, ABatch), ABatch);
        if (before.isEmpty())
            return;
        DiscardBatchRows(db, ABatch);
    });
    if (!before.isEmpty())
        throw Exception(QStringLiteral("%1 It was posted on %2 (batch %3): nothing of it is posted again.")
                            .arg(KalmoraRemittance::PostedBeforeText(), before.section(QLatin1Char('='), 1),
                                 before.section(QLatin1Char('='), 0, 0)));
}

// "EDI835_RemittanceByClient" (batch, interchange number, apply overpayment
// "Y"/"N", login location[, "Y" to post although the lines differ from the
// payment[, most lines to post in this call]]): checks the batch, matches
// its lines and posts them in slices of their own transaction; answers the
// lines still waiting (0 once the batch is posted). A call sent again, or
// after a failed slice, goes on where the batch stands. The ledger's office
// is the caller's signed-in location, whatever the call names.
TSOAReply RemittanceByClient(TKalmoraServer &server, TCall &call)
{
    server.CheckWriteRight(call.Session, QStringLiteral("PAYMENT_HEADER"), 1);
    const int batch = VarToInt(call.Arg(0));
    const bool applyOverpayment = IsYes(call.Arg(2));
    const int most = VarToInt(call.Arg(5));
    // Each job of the posting is short and other users' calls run between
    // them, so each has the request's database time limit to itself: a large
    // batch is checked and matched in one call, on a busy server too, while
    // a job that ran away is still stopped.
    const TRunner run = [&server](const std::function<void(QSqlDatabase &)> &AJob) {
        const TKalmoraDatabaseCall ownTime;
        server.Run(AJob);
    };
    RefusePostedBefore(server, batch, VarToStr(call.Arg(1)).trimmed());
    RegisterAndCheck(server, run, batch, VarToStr(call.Arg(1)).trimmed(), IsYes(call.Arg(4)));
    // Each count reads the batch's index, not its rows: a batch posted over
    // many calls costs no more than one posted at once.
    bool unmatched = false;
    server.Run([&](QSqlDatabase &db) {
        unmatched = SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM REMITTANCE WHERE BATCH_ID = ? AND APPLIED "
                                                 "IS NULL LIMIT 1)"),
                              {batch})
                        .toInt() > 0;
    });
    if (unmatched)
        MatchBatch(run, batch);
    // The lines waiting are counted once, after the matching, and kept with
    // the batch; each slice takes its lines off in its own transaction.
    // Counting them on every call cost a large batch the square of its lines.
    int waiting = 0;
    server.Run([&](QSqlDatabase &db) {
        const QVariant kept =
            unmatched ? QVariant()
                      : SQLScalar(db, QStringLiteral("SELECT WAITING FROM REMITTANCE_BATCH WHERE BATCH_ID = ?"), {batch});
        if (!kept.isNull()) {
            waiting = kept.toInt();
            return;
        }
        waiting = SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM REMITTANCE WHERE BATCH_ID = ? AND APPLIED = 'P'"), {batch}).toInt();
        SQLExec(db, QStringLiteral("UPDATE REMITTANCE_BATCH SET WAITING = ? WHERE BATCH_ID = ?"), {waiting, batch});
    });
    TJobPace pace(SliceLines, MostSliceLines);
    for (int posted = 0; waiting > 0 && (most <= 0 || posted < most);) {
        const int limit = most > 0 ? std::min(pace.Rows(), most - posted) : pace.Rows();
        TSlice slice;
        run([&](QSqlDatabase &db) {
            QElapsedTimer took;
            took.start();
            slice = PostSlice(db, batch, limit, call.Session.LocationID, call.Session.UserID, applyOverpayment);
            pace.Took(slice.Taken, took.nsecsElapsed());
        });
        posted += slice.Taken;
        waiting = slice.More ? waiting - slice.Taken : 0;
    }
    return Value(std::max(0, waiting));
}

// ---------------------------------------------------------------- the remittance report

// "EDI835_REMITTANCE_BATCH" (ReferenceNo): the batches posted from the file
// with that interchange number, oldest first (not one still being checked).
TSOAReply RemittanceBatches(TKalmoraServer &server, TCall &call)
{
    return CatalogueRows(server, call, Lookup, QStringLiteral("EDI835_REMITTANCE_BATCH"),
        QStringLiteral("SELECT BATCH_ID, BATCH_STAMP FROM REMITTANCE_BATCH WHERE REFERENCE_NO = ? AND REFERENCE_NO <> '' "
            "AND COALESCE(CHECKED, 'Y') = 'Y' ORDER BY BATCH_STAMP, BATCH_ID"),
        {VarToStr(call.Param(QStringLiteral("ReferenceNo"))).trimmed()});
}

// "EDI835RemittanceReport" (BatchID): every service line of the batch with
// the client and payor it was posted to (the names the file gives when it
// matched none), its invoice (the file's, else the one that billed the charge
// line it was posted to), its amounts and its adjustments' reason codes.
// KIND 1 is a posted line, 0 one that was not posted.
TSOAReply RemittanceReport(TKalmoraServer &server, TCall &call)
{
    const QString sql = QStringLiteral(
        "SELECT R.REFERENCE_NO, COALESCE(NULLIF(R.INVOICE_NUMBER, 0), (SELECT MAX(V.INVOICE_NO) FROM INVOICE_LINE IL JOIN "
        "INVOICE V ON V.ID = IL.INVOICE_ID WHERE IL.TRANSACTIONFEE_ID = R.TRANSACTIONFEE_ID AND V.POSTED = 'Y' AND COALESCE(V.DELETED, 'N') "
        "<> 'Y')), COALESCE(C.DISPLAY_NAME, TRIM(COALESCE(R.LAST_NAME, '') || ', ' || "
        "COALESCE(R.FIRST_NAME, ''), ', ')), COALESCE(P.DISPLAY_NAME, E.PAYOR_NAME, G.DESCRIPTION), R.SERVICE_DATE, "
        "R.FEE_CODE, R.AMOUNT, R.APPLIED_AMOUNT, R.CODE, (SELECT GROUP_CONCAT(A.REASON_CODE, ' ') FROM "
        "REMITTANCE_ADJUSTMENT A WHERE A.REMITTANCE_ID = R.ID AND COALESCE(A.REASON_CODE, '') <> ''), R.CLAIM_NUMBER, "
        "R.BILLED_AMOUNT, R.NOTES, CASE WHEN F.ID IS NULL THEN 0 ELSE 1 END, COALESCE(R.PAYMENT_DATE, G.PAYMENT_DATE), "
        "CASE WHEN R.APPLIED = 'D' THEN 'Not posted: posted before' WHEN R.APPLIED = 'X' THEN 'Not posted: takes back no "
        "posting' WHEN R.APPLIED = 'P' THEN 'Not posted yet' WHEN R.APPLIED IS NULL THEN 'Not posted' WHEN F.ID IS NULL THEN 'Not posted: no matching service' WHEN "
        "R.APPLIED = 'R' THEN 'Reversal: the earlier posting taken back' ELSE 'Posted' END, F.AMOUNT, CASE WHEN F.ID IS "
        "NULL THEN 0 ELSE R.AMOUNT END, COALESCE(R.APPLIED_AMOUNT, 0), R.WRITE_OFF, R.CLIENT_RESPONSIBILITY, CASE WHEN "
        "F.ID IS NOT NULL AND COALESCE(R.WRITE_OFF, 0) <> 0 THEN 1 ELSE 0 END, CASE WHEN F.ID IS NOT NULL AND "
        "COALESCE(R.CLIENT_RESPONSIBILITY, 0) <> 0 THEN 1 ELSE 0 END FROM REMITTANCE R LEFT JOIN REMITTANCE_GROUP G ON "
        "G.ID = R.GROUP_ID LEFT JOIN EDI835_PAYOR E ON E.ID = G.ERA_ID LEFT JOIN TRANSACTION_FEE F ON F.ID = "
        "R.TRANSACTIONFEE_ID AND R.APPLIED IN ('Y', 'R') LEFT JOIN CONTACT P ON P.ID = F.PARTY_ID LEFT JOIN SERVICE_TRANSACTION "
        "T ON T.ID = F.TRANSACTION_ID LEFT JOIN INCIDENT I ON I.ID = T.INCIDENT_ID LEFT JOIN CONTACT C ON C.ID = "
        "I.CLIENT_ID WHERE R.BATCH_ID = ? ORDER BY R.LINE_NO, R.ID");
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        reply.ResultStream =
            server.QueryStream(db, sql, {VarToInt(call.Param(QStringLiteral("BatchID")))},
                               CatalogueFunctionFields(Operation, QStringLiteral("EDI835RemittanceReport")), call.DefinitionsOnly());
    });
    return reply;
}

// "RemittanceReasonCodes" (invoice style): the legend of the claim
// adjustment group codes printed under the report.
TSOAReply ReasonCodes(TKalmoraServer &, TCall &)
{
    return Value(QStringLiteral("CO = Contractual Obligations; OA = Other Adjustments; PI = Payor Initiated Reductions; "
                                "PR = Patient Responsibility"));
}

// ---------------------------------------------------------------- a charge line's history

// The rows of AFunc for the charge line the call names (TransactionFeeID).
TSOAReply FeeRows(TKalmoraServer &server, TCall &call, const QString &AFunc, const QString &ASql)
{
    CheckParams(call, {"TransactionFeeID"});
    return CatalogueRows(server, call, Operation, AFunc,
        ASql,
        {VarToInt(call.Param(QStringLiteral("TransactionFeeID")))});
}

// "SUBMISSION" (TransactionFeeID): the claims the charge line went out on,
// that is the electronic claim invoices (837P 4010 and 5010 styles) of its
// payor that bill it, with the line control number the claim file carried.
TSOAReply Submissions(TKalmoraServer &server, TCall &call)
{
    const QString sql = QStringLiteral(
        "SELECT 'V' || V.INVOICE_NO || 'P' || V.PARTY_ID || 'S' || F.TRANSACTION_ID, L.AMOUNT, V.CREATE_STAMP, "
        "(SELECT X.EXTERNAL_CODE FROM PAYOR_XCODE X WHERE X.PAYOR_ID = V.PARTY_ID AND X.INVOICESETTING_ID = 8), (SELECT "
        "MIN(IP.ID_NUMBER) FROM INCIDENT_POLICYCLAIM IP WHERE IP.INCIDENT_ID = V.INCIDENT_ID AND IP.PAYOR_ID = "
        "V.PARTY_ID), CAST(V.INVOICE_NO AS TEXT) FROM TRANSACTION_FEE F JOIN INVOICE_LINE L ON L.TRANSACTIONFEE_ID = F.ID "
        "OR (L.TRANSACTIONFEE_ID IS NULL AND L.TRANSACTION_ID = F.TRANSACTION_ID) JOIN INVOICE V ON V.ID = L.INVOICE_ID "
        "AND V.PARTY_ID = F.PARTY_ID WHERE F.ID = ? AND V.INVOICESTYLE_ID IN (9, 17) AND COALESCE(V.DELETED, 'N') <> "
        "'Y' ORDER BY V.CREATE_STAMP, V.ID");
    return FeeRows(server, call, QStringLiteral("SUBMISSION"), sql);
}

// "REMITTANCE_HISTORY" (TransactionFeeID): the remittance lines matched to
// the charge line, oldest batch first; APPLIED "Y" only for a line posted
// (a reversal that took back a posting included).
TSOAReply RemittanceHistory(TKalmoraServer &server, TCall &call)
{
    const QString sql = QStringLiteral(
        "SELECT R.REFERENCE_NO, R.CODE, B.BATCH_STAMP, R.EXPLANATORY_CODE, R.AMOUNT, CASE WHEN R.APPLIED IN ('Y', 'R') THEN 'Y' "
        "ELSE 'N' END, COALESCE(R.PAYMENT_DATE, G.PAYMENT_DATE) FROM REMITTANCE R LEFT JOIN REMITTANCE_GROUP G ON G.ID = "
        "R.GROUP_ID LEFT JOIN REMITTANCE_BATCH B ON B.BATCH_ID = R.BATCH_ID WHERE R.TRANSACTIONFEE_ID = ? ORDER BY "
        "B.BATCH_STAMP, R.BATCH_ID, R.LINE_NO, R.ID");
    return FeeRows(server, call, QStringLiteral("REMITTANCE_HISTORY"), sql);
}

// ---------------------------------------------------------------- schema, registration, demo

// Once its posting began, a batch's rows are the ones it was checked with: a
// save, archive or delete that would add, change or drop a group, a line or
// an adjustment of it is refused, whoever sends it. Only the posting's own
// columns of a line (its charge line, state and amounts applied) still change.
void FreezePostedBatches(QSqlDatabase &db)
{
    const QString batchBegun = QStringLiteral("EXISTS (SELECT 1 FROM REMITTANCE_BATCH B WHERE B.BATCH_ID = %1.BATCH_ID)");
    const QString lineBegun = QStringLiteral("EXISTS (SELECT 1 FROM REMITTANCE R JOIN REMITTANCE_BATCH B ON B.BATCH_ID = "
                                             "R.BATCH_ID WHERE R.ID = %1.REMITTANCE_ID)");
    const auto columns = [](const QString &AFunc, const QStringList &AExcept) {
        QStringList names;
        for (const TSOAFieldInfo &f : CatalogueFunctionFields(Operation, AFunc))
            if (!AExcept.contains(f.Name.toUpper()))
                names << f.Name.toUpper();
        return names.join(QStringLiteral(", "));
    };
    const QString posting[] = {QStringLiteral("APPLIED_AMOUNT"), QStringLiteral("UNAPPLIED_AMOUNT")};
    const struct
    {
        QString Table, Changed, Begun;
    } tables[] = {
        {QStringLiteral("REMITTANCE_GROUP"), columns(QStringLiteral("REMITTANCE_GROUP"), {}), batchBegun},
        {QStringLiteral("REMITTANCE"), columns(QStringLiteral("REMITTANCE"), {posting[0], posting[1]}), batchBegun},
        {QStringLiteral("REMITTANCE_ADJUSTMENT"), columns(QStringLiteral("REMITTANCE_ADJUSTMENT"), {}), lineBegun},
    };
    for (const auto &t : tables) {
        const struct
        {
            QString Name, Event, When;
        } events[] = {
            {QStringLiteral("ADD"), QStringLiteral("INSERT"), t.Begun.arg(QStringLiteral("NEW"))},
            {QStringLiteral("CHANGE"), QStringLiteral("UPDATE OF ") + t.Changed,
             t.Begun.arg(QStringLiteral("OLD")) + QStringLiteral(" OR ") + t.Begun.arg(QStringLiteral("NEW"))},
            {QStringLiteral("DROP"), QStringLiteral("DELETE"), t.Begun.arg(QStringLiteral("OLD"))},
        };
        for (const auto &e : events)
            SQLExec(db, QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1_FROZEN_%2 BEFORE %3 ON %1 WHEN %4 BEGIN SELECT "
                                       "RAISE(ABORT, 'The remittance batch has been posted: its rows cannot change.'); END")
                            .arg(t.Table, e.Name, e.Event, e.When));
    }
}

void CreateSchema(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        EnsureTable(db, QStringLiteral("EDI835_PAYOR"),
                    {{"PAYOR_NAME", "VARCHAR(128)"}, {"STREET", "VARCHAR(128)"}, {"CITY", "VARCHAR(128)"}},
                    "ID INTEGER PRIMARY KEY AUTOINCREMENT");
        EnsureTable(db, QStringLiteral("REMITTANCE_DIRECTORY"),
                    {{"INVOICESETTING_ID", "INTEGER"}, {"LOCATION_ID", "INTEGER"}, {"DIRECTORY", "VARCHAR(256)"}},
                    "ID INTEGER PRIMARY KEY");
        // Who saved each batch's import rows (the rows' guard writes it).
        EnsureTable(db, QStringLiteral("REMITTANCE_IMPORT"), {{"USER_ID", "INTEGER"}}, "BATCH_ID INTEGER PRIMARY KEY");
        // A batch whose posting began; CHECKED 'N' while its rows are checked;
        // WAITING the matched lines not yet posted.
        EnsureTable(db, QStringLiteral("REMITTANCE_BATCH"),
                    {{"REFERENCE_NO", "VARCHAR(32)"}, {"BATCH_STAMP", "TIMESTAMP"}, {"CHECKED", "VARCHAR(1)"},
                     {"WAITING", "INTEGER"}},
                    "BATCH_ID INTEGER PRIMARY KEY");
        SQLExec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS REMITTANCE_DIRECTORY_KEY ON REMITTANCE_DIRECTORY "
                                   "(INVOICESETTING_ID, LOCATION_ID)"));
        // The keys each posted line was booked under (unique, so no payment
        // books twice) and the reversal that took it back.
        EnsureTable(db, QStringLiteral("REMITTANCE_KEY"),
                    {{"POSTED_KEY", "VARCHAR(256) UNIQUE"}, {"POSTED_FEE_KEY", "VARCHAR(256) UNIQUE"},
                     {"PAYER_KEY", "VARCHAR(128)"}, {"CLAIM", "VARCHAR(32)"}, {"REVERSED_BY", "INTEGER"}},
                    "REMITTANCE_ID INTEGER PRIMARY KEY");
        // What each posted line booked: payment and write-off lines, the
        // patient's part handed on; a reversal takes these back.
        EnsureTable(db, QStringLiteral("REMITTANCE_POSTED"),
                    {{"REMITTANCE_ID", "INTEGER"}, {"PAYMENT_ID", "INTEGER"}, {"TRANSFER_FEE_ID", "INTEGER"}},
                    "ID INTEGER PRIMARY KEY AUTOINCREMENT");
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS REMITTANCE_POSTED_LINE ON REMITTANCE_POSTED (REMITTANCE_ID)"));
        // The payment header of each payment group and incident, which the
        // slices of one posting share, and its unapplied line.
        EnsureTable(db, QStringLiteral("REMITTANCE_HEADER"),
                    {{"GROUP_ID", "INTEGER"}, {"INCIDENT_ID", "INTEGER"}, {"PAYMENTHEADER_ID", "INTEGER"}, {"UNAPPLIED_ID", "INTEGER"}},
                    "ID INTEGER PRIMARY KEY AUTOINCREMENT");
        SQLExec(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS REMITTANCE_HEADER_KEY ON REMITTANCE_HEADER (GROUP_ID, "
                                   "INCIDENT_ID)"));
        // Which charge line each paid line was posted to.
        TKalmoraServer::EnsureColumn(db, QStringLiteral("REMITTANCE"), QStringLiteral("TRANSACTIONFEE_ID"),
                                     QStringLiteral("INTEGER"));
        TKalmoraServer::EnsureColumn(db, QStringLiteral("REMITTANCE"), QStringLiteral("APPLIED"), QStringLiteral("VARCHAR(1)"));
        // The posting reads a batch's lines, the lines already on a charge
        // line and each line's adjustments: without these a large file's
        // posting grows with the square of its lines.
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS REMITTANCE_BATCH_LINES ON REMITTANCE (BATCH_ID)"));
        // A slice takes the batch's next waiting lines in file order, and the
        // lines left are counted, from this index alone.
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS REMITTANCE_BATCH_STATE ON REMITTANCE (BATCH_ID, APPLIED, LINE_NO, ID)"));
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS REMITTANCE_FEE ON REMITTANCE (TRANSACTIONFEE_ID)"));
        SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS REMITTANCE_ADJUSTMENT_LINE ON REMITTANCE_ADJUSTMENT (REMITTANCE_ID)"));
        // Each lookup a line or batch makes goes by an index, so that a posting
        // costs the same however many rows earlier ones left: a paid line's
        // charge line by the service it names and the amount handed on from
        // it, the batch's payments, the invoice of a line's service, a
        // patient's incidents and their services, the next payer of an
        // incident, the transfers a reversal takes back, an ERA payor's contacts.
        for (const auto &[index, table, column] :
             {std::tuple{"TRANSACTION_FEE_OF_SERVICE", "TRANSACTION_FEE", "TRANSACTION_ID"},
              std::tuple{"BALANCE_TRANSFER_FEE", "BALANCE_TRANSFER", "TRANSACTIONFEE_ID"},
              std::tuple{"BALANCE_TRANSFER_TARGET", "BALANCE_TRANSFER", "TARGET_TRANSACTIONFEE_ID"},
              std::tuple{"REMITTANCE_GROUP_OF_BATCH", "REMITTANCE_GROUP", "BATCH_ID"},
              std::tuple{"INVOICE_LINE_OF_SERVICE", "INVOICE_LINE", "TRANSACTION_ID"},
              std::tuple{"INCIDENT_OF_CLIENT", "INCIDENT", "CLIENT_ID"},
              std::tuple{"SERVICE_TRANSACTION_OF_INCIDENT", "SERVICE_TRANSACTION", "INCIDENT_ID"},
              std::tuple{"INCIDENT_BILLINGRULE_OF_INCIDENT", "INCIDENT_BILLINGRULE", "INCIDENT_ID"},
              std::tuple{"PAYOR_ERAGROUP_OF_ERA", "PAYOR_ERAGROUP", "ERA_ID"}})
            if (TKalmoraServer::TableColumns(db, QLatin1String(table)).contains(QLatin1String(column)))
                SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                                .arg(QLatin1String(index), QLatin1String(table), QLatin1String(column)));
        // A line without a control number may name its fee by the code the
        // payor's rate shows for it.
        if (const QStringList c = TKalmoraServer::TableColumns(db, QStringLiteral("PAYOR_RATE"));
            c.contains(QLatin1String("PAYOR_ID")) && c.contains(QLatin1String("FEE_ID")))
            SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS PAYOR_RATE_OF_PAYOR_FEE ON PAYOR_RATE (PAYOR_ID, FEE_ID)"));
        // A line without a control number looks for the patient by name,
        // in any letter case: without this each line reads every contact.
        if (const QStringList c = TKalmoraServer::TableColumns(db, QStringLiteral("CONTACT"));
            c.contains(QLatin1String("LAST_NAME")) && c.contains(QLatin1String("FIRST_NAME")))
            SQLExec(db, QStringLiteral("CREATE INDEX IF NOT EXISTS CONTACT_UPPER_NAME ON CONTACT (UPPER(LAST_NAME), "
                                       "UPPER(FIRST_NAME))"));
        FreezePostedBatches(db);
    });
}

// Keeps who saves a batch's first import rows: the one user who may
// discard them (DiscardRows).
TKalmoraServer::TRowGuard ImportOwner(TKalmoraServer &, const TKalmoraServerSession &ASession)
{
    const int user = ASession.UserID;
    return [user](QSqlDatabase &db, const TKalmoraServer::TRowWrite &AWrite) {
        if (AWrite.Kind != TKalmoraServer::TRowWrite::TKind::Insert)
            return;
        if (const int batch = VarToInt(AWrite.Written(QStringLiteral("BATCH_ID"))); batch > 0)
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO REMITTANCE_IMPORT (BATCH_ID, USER_ID) VALUES (?, ?)"),
                    {batch, user});
    };
}

void Register(TKalmoraServer &server)
{
    server.GuardRows(QStringLiteral("REMITTANCE_GROUP"), ImportOwner);
    server.GuardRows(QStringLiteral("REMITTANCE"), ImportOwner);
    // The remittance screen, its report, and the account views' submission history.
    const TKalmoraAccess remittanceViews =
        ReadRight(KalmoraScreens::With(KalmoraScreens::AccountViews(), {RemittanceModule, KalmoraScreens::ReprintEDI835RemittanceReport}));
    RegisterHandlers(server, {
                                 {Operation, "REMITTANCE_GROUP", EmptySet<GroupSet>,
                                  ReadRight({RemittanceModule, KalmoraScreens::ReprintEDI835RemittanceReport})},
                                 {Operation, "REMITTANCE", EmptySet<LineSet>, remittanceViews},
                                 {Operation, "REMITTANCE_ADJUSTMENT", EmptySet<AdjustmentSet>,
                                  ReadRight({RemittanceModule, KalmoraScreens::ReprintEDI835RemittanceReport})},
                                 {Lookup, "LastRemittanceDirectory", LastDirectory,
                                  ReadRight({RemittanceModule, KalmoraScreens::ReprintEDI835RemittanceReport})},
                                 {Operation, "SetRemittanceDirectory", SetDirectory,
                                  TableWrite(QStringLiteral("REMITTANCE_DIRECTORY"), KalmoraRightBits::Add)},
                                 // Who saves an import's rows takes back what a stopped save left.
                                 {Operation, "DiscardRemittanceRows", DiscardRows,
                                  TableWrite(QStringLiteral("REMITTANCE"), KalmoraRightBits::Add)},
                                 {Operation, "CreateEDI835Payor", CreateEDI835Payor,
                                  WriteRight({RemittanceModule, EDI835PayorModule}, KalmoraRightBits::AddOrEdit)},
                                 {Lookup, "EraGroup", EraGroup,
                                  ReadRight({RemittanceModule, EDI835PayorModule, EDI835ClaimCodeModule})},
                                 {QLatin1String(KalmoraServiceNames::Housekeeping), "EDI835_PAYOR", EDI835Payors,
                                  ReadRight({RemittanceModule, EDI835PayorModule, EDI835ClaimCodeModule})},
                                 // Payments are posted from the remittance screen only.
                                 {Operation, "EDI835_RemittanceByClient", RemittanceByClient,
                                  WriteRight({RemittanceModule}, KalmoraRightBits::Access)
                                      .And(TableWrite(QStringLiteral("PAYMENT_HEADER"), KalmoraRightBits::Add))},
                                 {Lookup, "EDI835_REMITTANCE_BATCH", RemittanceBatches,
                                  ReadRight({RemittanceModule, KalmoraScreens::ReprintEDI835RemittanceReport})},
                                 {Operation, "EDI835RemittanceReport", RemittanceReport,
                                  ReadRight({RemittanceModule, KalmoraScreens::ReprintEDI835RemittanceReport})},
                                 {Lookup, "RemittanceReasonCodes", ReasonCodes, ReadRight({RemittanceModule, KalmoraScreens::ReprintEDI835RemittanceReport})},
                                 {Lookup, "EDI835PostedBefore", RemittancePostedBefore, ReadRight({RemittanceModule})},
                                 {Operation, "SUBMISSION", Submissions, remittanceViews},
                                 {Operation, "REMITTANCE_HISTORY", RemittanceHistory, remittanceViews},
                             });
    for (const char *table : {"REMITTANCE_GROUP", "REMITTANCE", "REMITTANCE_ADJUSTMENT", "REMITTANCE_DIRECTORY",
                              "REMITTANCE_BATCH"})
        server.SetTableModules(QLatin1String(table), {RemittanceModule});
    server.SetTableModules(QStringLiteral("EDI835_PAYOR"), {EDI835PayorModule});
    server.SetTableModules(QStringLiteral("EDI835_CLAIMCODES"), {EDI835ClaimCodeModule});
    server.DeclareArguments(Operation, QStringLiteral("EDI835_RemittanceByClient"),
                            KalmoraServerArguments::Declared({"Batch=id!", "Reference=text:15", "-", "-", "-", "Lines=integer"}));
    // What the writes above are sent, checked before their handlers run.
    server.DeclareArguments(Operation, QStringLiteral("SetRemittanceDirectory"),
                            KalmoraServerArguments::Declared({"Folder=text:256", "Setting=id", "Location=id"}));
    server.DeclareArguments(Operation, QStringLiteral("DiscardRemittanceRows"),
                            KalmoraServerArguments::Declared({"Batch=id"}));
    server.DeclareArguments(Operation, QStringLiteral("CreateEDI835Payor"),
                            KalmoraServerArguments::Declared({"ERA=id", "Name=text:128", "Street=text:128",
                                                              "City=text:128", "Payors=ids@CONTACT"}));
}

// "Sutton, Grace" (3000): a 97110 of 2026-12-07 claimed to Summit Ridge
// Health on a 5010 claim invoice and paid by a remittance batch posted as the
// import posts it, $36.00 paid and $9.00 written off: the history a charge
// line shows. Her own client, so no other demo account changes; her service
// and charge line (300000) lie above the other demo services, which tests
// find by the lowest ID, and her dates after the periods other tests read.
void LoadHistoryDemo(QSqlDatabase &db)
{
    if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE ID = 3000")).toInt() > 0 ||
        SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM INCIDENT WHERE ID = 305")).toInt() == 0)
        return;
    const auto exec = [&db](const char *ASql, const QVariantList &AArgs = {}) { SQLExec(db, QLatin1String(ASql), AArgs); };
    exec("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, CITY, COUNTRY_ID, HOME_PHONE, "
         "LOCATION_ID, DELETED) VALUES (3000, 'PT', 'Sutton', 'Grace', 'Sutton, Grace', 'Springfield', 2, '2175553000', 1, "
         "'N')");
    exec("INSERT INTO CLIENT (ID, FILE_NUMBER, BIRTH_DATE, GENDER, LOCATION_ID) VALUES (3000, '3000', '1969-04-02', 'F', 1)");
    // Discharged after the one visit, so the attendance lists of active
    // clients stay as they were.
    exec("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, CONTACT_DATE, DISCHARGE_DATE, PRIMARY_PROVIDERID, DIVISION_ID, "
         "SERVICELOCATION_ID, BILLINGLOCATION_ID) SELECT 3000, 3000, 'Neck pain', '2026-12-01', '2026-12-11', "
         "PRIMARY_PROVIDERID, DIVISION_ID, SERVICELOCATION_ID, BILLINGLOCATION_ID FROM INCIDENT WHERE ID = 305");
    exec("INSERT OR IGNORE INTO INCIDENT_POLICYCLAIM (INCIDENT_ID, PAYOR_ID, POLICY_NUMBER, GROUP_NUMBER, ID_NUMBER, "
         "POLICYHOLDER_CONTACTTYPE, POLICYHOLDER_CONTACTID, POLICYHOLDER_RELATIONSHIP) VALUES (3000, 275, 'SRH-3000', "
         "'GRP-880', 'SRH3000', 'PT', 3000, 'F')");
    exec("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, DESCRIPTION, PROVIDER_ID, "
         "SERVICELOCATION_ID, QUANTITY, UNITS, AMOUNT, CHARGED) VALUES (300000, 3000, '2026-12-07', (SELECT MIN(ID) FROM FEE "
         "WHERE CODE = '97110'), 'Therapeutic exercise', 222, 1, 1, 1, '45.00', '45.00')");
    exec("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT, POSTED) VALUES (300000, 300000, 275, '45.00', 'Y')");
    exec("INSERT INTO INVOICE (INVOICE_NO, BATCH_ID, INVOICE_DATE, CLIENT_ID, INCIDENT_ID, PARTY_ID, INVOICESTYLE_ID, "
         "BILLINGLOCATION_ID, SERVICELOCATION_ID, AMOUNT, BALANCE, POSTED, DELETED, CREATE_STAMP) VALUES (3000, 0, "
         "'2026-12-08', 3000, 3000, 275, 17, 1, 1, '45.00', '45.00', 'Y', 'N', '2026-12-08T09:15:00')");
    exec("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID, SERVICE_DATE, DESCRIPTION, AMOUNT) VALUES "
         "(last_insert_rowid(), 300000, 300000, '2026-12-07', 'Therapeutic exercise', '45.00')");
    exec("INSERT INTO REMITTANCE_GROUP (ID, BATCH_ID, PAYMENTMETHOD_ID, PAYMENT_DATE, CHECK_NO, DESCRIPTION, AMOUNT, ERA_ID) "
         "VALUES (3000, 3000, (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'CHEQUE'), '2026-12-11', 'EFT3000', "
         "'SUMMIT RIDGE HEALTH', '36.00', (SELECT MIN(ID) FROM EDI835_PAYOR WHERE PAYOR_NAME = 'SUMMIT RIDGE HEALTH'))");
    exec("INSERT INTO REMITTANCE (ID, BATCH_ID, GROUP_ID, REFERENCE_NO, CODE, AMOUNT, BILLED_AMOUNT, SERVICE_DATE, FEE_CODE, "
         "INVOICE_NUMBER, PAYOR_ID, SERVICETRANSACTION_ID, LAST_NAME, FIRST_NAME, CLAIM_NUMBER, WRITE_OFF, LINE_NO) VALUES "
         "(3000, 3000, 3000, 'V3000P275S300000', '1', '36.00', '45.00', '2026-12-07', '97110', 3000, 275, 300000, 'SUTTON', "
         "'GRACE', 'SRH3000', '9.00', 1)");
    exec("INSERT INTO REMITTANCE_ADJUSTMENT (ID, REMITTANCE_ID, PAYMENTMETHOD_ID, DESCRIPTION, AMOUNT, REASON_CODE, LINE_NO) "
         "VALUES (3000, 3000, (SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = 'WO'), 'CO 45', '9.00', '45', 1)");
    exec("INSERT OR IGNORE INTO REMITTANCE_BATCH (BATCH_ID, REFERENCE_NO, BATCH_STAMP) VALUES (3000, '000003000', "
         "'2026-12-11T08:05:00')");
}

// The payment types the import books with (setting 8), the claim codes a
// practice usually keeps, and the demo insurer's ERA payor.
void LoadDemo(TKalmoraServer &server)
{
    server.Run([](QSqlDatabase &db) {
        KalmoraServerPaymentsArea::InTransaction(db, [&] {
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO INVOICE_SETTING (ID) VALUES (8)"));
            const QString method = QStringLiteral("(SELECT MIN(ID) FROM PAYMENTMETHOD WHERE CODE = '%1')");
            SQLExec(db, QStringLiteral("UPDATE INVOICE_SETTING SET PAYMENTMETHOD_ID = %1, PAYMENTMETHOD_ID2 = %2, "
                                       "PAYMENT_DESCRIPTION2 = 'EDI835 contractual adjustment', PAYMENTMETHOD_ID3 = %1, "
                                       "PAYMENTMETHOD_ID4 = %1 WHERE ID = 8 AND PAYMENTMETHOD_ID IS NULL")
                            .arg(method.arg(QStringLiteral("CHEQUE")), method.arg(QStringLiteral("WO"))));
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM EDI835_CLAIMCODES")).toInt() == 0)
                SQLExec(db, QStringLiteral("INSERT INTO EDI835_CLAIMCODES (CLAIM_CODE, REASON_CODE, PAYMENTMETHOD_ID) VALUES "
                                           "('CO', '45', 0), ('CO', '253', 0), ('OA', '23', -1), ('PI', '', 0)"));
            // Summit Ridge Health (275) is the claims demo's 5010 payor.
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM EDI835_PAYOR")).toInt() == 0) {
                SQLExec(db, QStringLiteral("INSERT INTO EDI835_PAYOR (PAYOR_NAME, STREET, CITY) VALUES ('SUMMIT RIDGE "
                                           "HEALTH', '800 HARBOR DRIVE', 'SPRINGFIELD IL 62702')"));
                SQLExec(db, QStringLiteral("INSERT OR REPLACE INTO PAYOR_ERAGROUP (ID, ERA_ID) VALUES (275, "
                                           "last_insert_rowid())"));
            }
            LoadHistoryDemo(db);
        });
        // Posted as the import posts, in transactions of its own (a batch
        // posted already has nothing left to post).
        PostBatch(db, 3000, 1, 0);
    });
}

} // namespace KalmoraServerRemittanceArea

namespace {
const TKalmoraServerAreaRegistrar RemittanceArea({"Remittance", KalmoraServerRemittanceArea::CreateSchema,
                                                  KalmoraServerRemittanceArea::Register,
                                                  KalmoraServerRemittanceArea::LoadDemo, true});
} // namespace
