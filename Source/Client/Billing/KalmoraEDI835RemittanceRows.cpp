/*
 * Turns the reader's groups, lines and adjustments into dataset rows and sends them in parts whose
 * size follows the measured speed. Save wraps SaveParts and calls Discard when anything fails, so
 * the caller sees either a full save or the original exception. Groups go first, then lines, then
 * adjustments, since each kind refers to the IDs of the one before. The datasets for the first
 * parts belong to the caller; those for later parts come from the Open callback.
 */
#include "Billing/KalmoraEDI835RemittanceRows.h"

#include "DB.h"
#include "Exceptions.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace KalmoraEDI835RemittanceRowsLocal {

// The style number the paid lines carry (the 4010 claim style).
constexpr int LineInvoiceStyle = 9;

// An invalid date leaves the field untouched, so the new row keeps it unset instead of storing a
// made-up day. A valid one is stored as the start of that day.
void SetDate(TDataSet *ARows, const char *AField, const QDate &ADate)
{
    if (ADate.isValid())
        ARows->FieldByName(QLatin1String(AField))->SetAsDateTime(ADate.startOfDay());
}

// Writes zero and negative values as they are; optional references therefore need a test at the
// call, as with ERA_ID.
void SetInt(TDataSet *ARows, const char *AField, int AValue)
{
    ARows->FieldByName(QLatin1String(AField))->SetAsInteger(AValue);
}

void SetText(TDataSet *ARows, const char *AField, const QString &AValue)
{
    ARows->FieldByName(QLatin1String(AField))->SetAsString(AValue);
}

void SetMoney(TDataSet *ARows, const char *AField, Currency AValue)
{
    ARows->FieldByName(QLatin1String(AField))->SetAsCurrency(AValue);
}

} // namespace KalmoraEDI835RemittanceRowsLocal

void TKalmoraRemittanceRowSaver::Save(const TKalmoraEDI835Reader &AReader, int ABatchID, const QDateTime &AStamp,
                                      TDataSet *AGroups, TDataSet *ALines, TDataSet *AAdjustments) const
{
    try {
        // Parts already applied are on the server when a later one fails, which is why a failure
        // here must lead to Discard. An EAbort from a failed Open takes the same way.
        SaveParts(AReader, ABatchID, AStamp, AGroups, ALines, AAdjustments);
    } catch (...) {
        // The failure is what the caller hears of, not a failed clean-up.
        if (Discard)
            try {
                Discard();
            } catch (const std::exception &) {
            }
        throw;
    }
}

void TKalmoraRemittanceRowSaver::SaveParts(const TKalmoraEDI835Reader &AReader, int ABatchID, const QDateTime &AStamp,
                                           TDataSet *AGroups, TDataSet *ALines, TDataSet *AAdjustments) const
{
    // Shared by the three calls below, so the lines start with the part size the groups arrived
    // at.
    int rows = FirstPartRows;
    const auto inParts = [this, &rows](TDataSet *AFirst, const QString &AFunc, size_t ACount,
                                       const std::function<void(TDataSet *, size_t)> &AAppend) {
        std::unique_ptr<TDataSet> opened;
        // With a count of 0 the body is skipped and nothing is applied, not even the caller's set.
        for (size_t from = 0; from < ACount;) {
            // Each part after the first gets a newly opened set, so Apply does not meet the rows
            // of earlier parts again. The reset frees the previous one; AFirst is never owned
            // here.
            TDataSet *part = from == 0 ? AFirst : nullptr;
            if (!part) {
                opened.reset(Open(AFunc));
                if (!opened)
                    throw EAbort();
                part = opened.get();
            }
            const size_t to = std::min(ACount, from + size_t(rows));
            for (size_t i = from; i < to; ++i)
                AAppend(part, i);
            // Started after the rows are appended, so only the sending is measured. The minimum of
            // 1 ms keeps the division below from dividing by zero.
            QElapsedTimer took;
            took.start();
            Apply(AFunc, part);
            const qint64 ms = std::max<qint64>(took.elapsed(), 1);
            // Scales the size towards PartMs per part, but at most halves or doubles it, so one
            // odd timing cannot upset it. If PartMs were 1000, 200 rows sent in 400 ms would
            // suggest 500 and be held at 400; in 4000 ms they would suggest 50 and be held at 100.
            // LeastPartRows has to be at least 1, or the loop could stop advancing.
            rows = int(std::clamp<qint64>(qint64(to - from) * PartMs / ms, std::max(LeastPartRows, rows / 2),
                                          std::min(MostPartRows, rows * 2)));
            from = to;
            if (PartSaved)
                PartSaved();
        }
    };
    inParts(AGroups, QStringLiteral("REMITTANCE_GROUP"), AReader.Groups.size(),
            [&](TDataSet *ARows, size_t i) { AppendGroup(ARows, AReader.Groups[i], ABatchID, AStamp); });
    inParts(ALines, QStringLiteral("REMITTANCE"), AReader.Lines.size(),
            [&](TDataSet *ARows, size_t i) {
                // Claim and Procedure are indexes into the reader's lists, and a negative one
                // means there is none. The empty records stand in for it, so AppendLine needs no
                // null case.
                const TKalmoraRemittanceLine &line = AReader.Lines[i];
                static const TKalmoraRemittanceClaim noClaim;
                static const TKalmoraRemittanceProcedure noProcedure;
                AppendLine(ARows, line, line.Claim >= 0 ? AReader.Claims[size_t(line.Claim)] : noClaim,
                           line.Procedure >= 0 ? AReader.Procedures[size_t(line.Procedure)] : noProcedure, ABatchID);
            });
    inParts(AAdjustments, QStringLiteral("REMITTANCE_ADJUSTMENT"), AReader.Adjustments.size(),
            [&](TDataSet *ARows, size_t i) { AppendAdjustment(ARows, AReader.Adjustments[i]); });
}

void TKalmoraRemittanceRowSaver::AppendGroup(TDataSet *AGroups, const TKalmoraRemittanceGroup &g, int ABatchID,
                                             const QDateTime &AStamp)
{
    using namespace KalmoraEDI835RemittanceRowsLocal;
    AGroups->Append();
    SetInt(AGroups, "ID", g.ID);
    SetInt(AGroups, "BATCH_ID", ABatchID);
    SetInt(AGroups, "PAYMENTMETHOD_ID", g.PaymentMethodID);
    SetDate(AGroups, "PAYMENT_DATE", g.PaymentDate);
    SetText(AGroups, "CHECK_NO", g.CheckNo);
    SetText(AGroups, "REFERENCE_NO", g.ReferenceNo);
    SetText(AGroups, "DESCRIPTION", g.Description);
    SetMoney(AGroups, "AMOUNT", g.Amount);
    if (g.EraID > 0)
        SetInt(AGroups, "ERA_ID", g.EraID);
    // The same stamp for every group of the batch, with its time of day, which SetDate would drop.
    AGroups->FieldByName(QStringLiteral("REMITTANCE_STAMP"))->SetAsDateTime(AStamp);
    SetInt(AGroups, "LINE_NO", g.LineNo);
    SetText(AGroups, "PAYER_ID", g.PayerID);
    SetText(AGroups, "PAYER_NAME", g.PayerName);
    SetDate(AGroups, "CHECK_DATE", g.CheckDate);
    SetMoney(AGroups, "PROVIDER_ADJUSTMENT", g.ProviderAdjustment);
    SetInt(AGroups, "LINE_COUNT", g.LineCount);
    AGroups->Post();
}

void TKalmoraRemittanceRowSaver::AppendLine(TDataSet *ALines, const TKalmoraRemittanceLine &l,
                                            const TKalmoraRemittanceClaim &c, const TKalmoraRemittanceProcedure &p,
                                            int ABatchID)
{
    using namespace KalmoraEDI835RemittanceRowsLocal;
    ALines->Append();
    SetInt(ALines, "ID", l.ID);
    SetInt(ALines, "BATCH_ID", ABatchID);
    SetInt(ALines, "GROUP_ID", l.GroupID);
    SetText(ALines, "REFERENCE_NO", l.ReferenceNo);
    SetText(ALines, "GROUP_INDEX", l.GroupIndex);
    SetText(ALines, "CODE", QStringLiteral("SC"));
    SetMoney(ALines, "AMOUNT", l.Amount);
    // Nothing has been applied when the row is saved, so the default amount is written.
    SetMoney(ALines, "APPLIED_AMOUNT", Currency());
    SetDate(ALines, "PAYMENT_DATE", l.PaymentDate);
    SetInt(ALines, "INVOICESTYLE_ID", LineInvoiceStyle);
    SetDate(ALines, "SERVICE_DATE", l.ServiceDate);
    SetText(ALines, "FEE_CODE", p.FeeCode);
    // References that are zero or negative stay unset, so the row does not point at a record that
    // does not exist.
    for (const auto &[field, value] : {std::pair{"INVOICE_NUMBER", l.InvoiceNumber}, std::pair{"PAYOR_ID", l.PayorID},
                                       std::pair{"SERVICETRANSACTION_ID", l.ServiceTransactionID}})
        if (value > 0)
            SetInt(ALines, field, value);
    SetMoney(ALines, "CLIENT_RESPONSIBILITY", l.ClientResponsibility);
    SetMoney(ALines, "WRITE_OFF", l.WriteOff);
    // Claim data is repeated on each of its service lines, as no separate claim rows are sent.
    SetText(ALines, "LAST_NAME", c.LastName);
    SetText(ALines, "FIRST_NAME", c.FirstName);
    SetText(ALines, "CLAIM_NUMBER", c.ClaimNumber);
    // Modifiers counts from 0 and the fields from 1: index 0 fills MODIFIER1, index 3 MODIFIER4.
    for (int i = 0; i < 4; ++i)
        ALines->FieldByName(QStringLiteral("MODIFIER%1").arg(i + 1))->SetAsString(p.Modifiers[i]);
    SetText(ALines, "FILE_NUMBER", c.FileNumber);
    SetMoney(ALines, "BILLED_AMOUNT", l.BilledAmount);
    SetInt(ALines, "LINE_NO", l.LineNo);
    SetText(ALines, "CLAIM_STATUS", c.ClaimStatus);
    SetMoney(ALines, "CLAIM_PAID", c.ClaimPaid);
    ALines->Post();
}

void TKalmoraRemittanceRowSaver::AppendAdjustment(TDataSet *AAdjustments, const TKalmoraRemittanceAdjustment &a)
{
    using namespace KalmoraEDI835RemittanceRowsLocal;
    AAdjustments->Append();
    SetInt(AAdjustments, "ID", a.ID);
    // Holds the ID of a service line. The row carries no batch number of its own, so its batch is
    // found through that line.
    SetInt(AAdjustments, "REMITTANCE_ID", a.RemittanceID);
    SetInt(AAdjustments, "PAYMENTMETHOD_ID", a.PaymentMethodID);
    SetText(AAdjustments, "DESCRIPTION", a.Description);
    SetMoney(AAdjustments, "AMOUNT", a.Amount);
    SetText(AAdjustments, "ERA_LINE", a.EraLine);
    SetText(AAdjustments, "REASON_CODE", a.ReasonCode);
    SetInt(AAdjustments, "LINE_NO", a.LineNo);
    AAdjustments->Post();
}
