// Reading an 835 remittance file into the rows the import sends to the
// server: one payment group per BPR, one line per SVC, one adjustment per CAS
// amount. The reader holds no dataset and no dialog: row IDs come from the
// server sequences through NextID, unknown ERA payors are put to the user
// through MatchPayor, so the import screen and tests drive it alike.
#pragma once

#include "Currency.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct TKalmoraRemittanceGroup
{
    int ID = -1, PaymentMethodID = -1, EraID = -1, LineNo = 0;
    QDate PaymentDate;
    QString CheckNo, ReferenceNo, Description;
    Currency Amount;
    // How the payer names the payment, whatever the interchange: TRN03, the
    // name of N1*PR and the BPR16 date.
    QString PayerID, PayerName;
    QDate CheckDate;
    // The payer's own adjustments of the payment (the PLB amounts: the
    // payment is what the lines pay less these) and the service lines the
    // file gives the payment, so the server knows the lines arrived whole.
    Currency ProviderAdjustment;
    int LineCount = 0;
};

// What the service lines of a claim share: the patient's names and member
// ID, the claim's number (CLP01), its status (CLP02, "22" a reversal) and
// what it pays (CLP04). Kept once for its lines, so a large file's lines stay
// small.
struct TKalmoraRemittanceClaim
{
    QString LastName, FirstName, ClaimNumber, FileNumber, ClaimStatus;
    Currency ClaimPaid;
};

// A service's procedure code (SVC01) and its modifiers, kept once for all
// the lines that bill it.
struct TKalmoraRemittanceProcedure
{
    QString FeeCode;
    QString Modifiers[4];
};

struct TKalmoraRemittanceLine
{
    int ID = -1, GroupID = -1, InvoiceNumber = 0, PayorID = 0, ServiceTransactionID = 0, LineNo = 0;
    // Its claim in the reader's Claims and its code in its Procedures.
    int Claim = -1, Procedure = -1;
    QString ReferenceNo, GroupIndex;
    QDate PaymentDate, ServiceDate;
    Currency Amount, BilledAmount, ClientResponsibility, WriteOff;
};

struct TKalmoraRemittanceAdjustment
{
    int ID = -1, RemittanceID = -1, PaymentMethodID = -1, LineNo = 0;
    QString Description, EraLine, ReasonCode;
    Currency Amount;
};

// The payment types of the "EDI835 Remittance" settings and the claim-code
// map (key: upper-case group code, "*", upper-case reason code; a key with an
// empty reason covers the whole group code).
struct TKalmoraEDI835Settings
{
    static constexpr int DoNotPay = -1;
    static constexpr int TransferToNextPayor = -2;
    int CheckPaymentTypeID = 0, WriteOffTypeID = 0, DirectDepositPaymentTypeID = 0, OtherPaymentTypeID = 0,
        NonPaymentTypeID = 0;
    QString WriteOffRef;
    QMap<QString, int> ClaimCodes;
    QDate EnteredPaymentDate; // wins over the file's dates when valid
    QDate Today;
};

class TKalmoraEDI835Reader
{
public:
    static constexpr const char *GroupSequence = "SEQ_REITTANCEGROUP";
    static constexpr const char *LineSequence = "SEQ_REMITTANCE";
    static constexpr const char *AdjustmentSequence = "SEQ_REMITTANCEADJUSTMENT";

    explicit TKalmoraEDI835Reader(TKalmoraEDI835Settings ASettings);

    // The next value of a server sequence.
    std::function<int(const QString &ASequence)> NextID;
    // An ERA payor not in EDI835Payors: its ID (positive) once the user has
    // matched it, anything else when the user ignores it (asked again at its
    // next N4).
    std::function<int(const QString &AName, const QString &AStreet, const QString &ACityStateZip)> MatchPayor;
    // Each segment before it is read (its number from 1 and its text), for
    // the import's log.
    std::function<void(int ANumber, const QString &ASegment)> OnSegment;
    // Upper-case payor name -> ERA payor ID; payors matched in the run join it.
    QMap<QString, int> EDI835Payors;

    // False with Error (and ErrorSegment when a segment is at fault) set; the
    // rows read so far must then not be applied.
    bool Read(const QString &AText);

    QString Error;
    int ErrorSegment = 0;
    QString ErrorSegmentText;
    QString InterchangeNumber;
    std::vector<TKalmoraRemittanceGroup> Groups;
    std::vector<TKalmoraRemittanceClaim> Claims;
    std::vector<TKalmoraRemittanceProcedure> Procedures;
    std::vector<TKalmoraRemittanceLine> Lines;
    std::vector<TKalmoraRemittanceAdjustment> Adjustments;

    // "YYYYMMDD": no date when a part is no number or 0; AValid is false when
    // all three parts are there but make no calendar date.
    static QDate ReadDate(QStringView AText, bool *AValid = nullptr);
    // The line control number the claim writer puts into REF*6R:
    // V<invoice>P<payor>S<service>, or the same without V; other numbers are
    // cut before their first "-".
    struct TLineControl
    {
        QString Reference;
        int InvoiceNumber = 0, PayorID = 0, ServiceTransactionID = 0;
    };
    static TLineControl ReadLineControl(const QString &AReference);
    // The payment type of one CAS amount in a group paid by AGroupPaymentType.
    int AdjustmentPaymentType(int AGroupPaymentType, const QString &AGroupCode, const QString &AReason) const;

private:
    struct TState;
    // A segment's elements as views into the file's text.
    struct TElements;
    using THandler = void (TKalmoraEDI835Reader::*)(TState &, const TElements &);
    struct TSegmentHandler
    {
        const char *Tag;
        THandler Handler;
    };
    static const TSegmentHandler SegmentHandlers[];

    void Fail(TState &AState, const QString &AError);
    void RequireElements(TState &AState, const TElements &AParts, int ACount);
    TKalmoraRemittanceLine *CurrentLine(TState &AState);
    TKalmoraRemittanceGroup *CurrentGroup(TState &AState);
    QDate DateElement(TState &AState, QStringView AText);
    void ClearLine(TState &AState);
    // The amount element AIndex of a segment; 0 when the element is empty.
    // An amount that is no exact number of cents the ledger takes (no number,
    // below a cent, beyond its range) ends the run naming the element.
    Currency AmountElement(TState &AState, const TElements &AParts, int AIndex);

    void OnISA(TState &AState, const TElements &AParts);
    void OnST(TState &AState, const TElements &AParts);
    void OnBPR(TState &AState, const TElements &AParts);
    void OnTRN(TState &AState, const TElements &AParts);
    void OnDTM(TState &AState, const TElements &AParts);
    void OnN1(TState &AState, const TElements &AParts);
    void OnN3(TState &AState, const TElements &AParts);
    void OnN4(TState &AState, const TElements &AParts);
    void OnPLB(TState &AState, const TElements &AParts);
    void OnCLP(TState &AState, const TElements &AParts);
    void OnNM1(TState &AState, const TElements &AParts);
    void OnSVC(TState &AState, const TElements &AParts);
    void OnCAS(TState &AState, const TElements &AParts);
    void OnREF(TState &AState, const TElements &AParts);

    void MatchEraPayor(TState &AState);
    void SetGroupIndex(TState &AState, TKalmoraRemittanceLine &ALine, const QString &AControl);

    TKalmoraEDI835Settings FSettings;
};
