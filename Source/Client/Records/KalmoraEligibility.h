// What the client record's eligibility request needs of the X12 classes: a
// 270 request builder and the 271 check. The billing classes
// (Billing/EDI.EDI270, Billing/EDI.EDI271Parser) plug themselves in through
// the two seams below (Seams::Set).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include "Seams.h"

#include <functional>
#include <memory>

class TKalmoraEligibility270
{
public:
    virtual ~TKalmoraEligibility270() = default;
    virtual void SetHeader(int AInterchangeControlNumber, int AGroupControlNumber, int ATransactionControlNumber,
                           int AClearingHouseID, const QString &ARunningMode, const QString &ASecurityInfoQualifier,
                           const QString &ASecurityInfo, const QString &ASenderCode, const QString &ASenderQualifier,
                           const QString &ASenderDUNS, const QString &AReceiverCode, const QString &AReceiverQualifier,
                           const QString &AReceiverDUNS, const QString &ASubmitterID, const QString &AReceiverID,
                           const QDateTime &ASubmissionStamp) = 0;
    virtual void SetPayor(const QString &AName, const QString &AIdentifier) = 0;
    virtual void SetProvider(const QString &AEntity, const QString &ALastName, const QString &AFirstName,
                             const QString &ANPI) = 0;
    virtual void SetInsured(const QString &ALastName, const QString &AFirstName, const QString &AMiddleName,
                            const QDate &ABirthDate, const QString &AGender, const QString &AIDNumber,
                            const QString &ARelationCode) = 0;
    virtual void SetCoverageDates(const QString &ADateType, const QDateTime &AFrom, const QDateTime &ATo) = 0;
    virtual void SetPatient(const QString &ALastName, const QString &AFirstName, const QString &AMiddleName,
                            const QDate &ABirthDate, const QString &AGender) = 0;
    // False with the missing items as lines of text.
    virtual bool CheckDataAvailability(QString &ADetails) = 0;
    // The whole interchange as one line.
    virtual QString GetDataLine() = 0;
};

struct TKalmoraEligibilityX12
{
    static constexpr TSeam<std::unique_ptr<TKalmoraEligibility270>()> New270{"Records.Eligibility.New270"};
    // True for a 271 with benefit segments; otherwise false with the explanation.
    static constexpr TSeam<bool(const QString &AText, QString &AMessage)> IsValid271{"Records.Eligibility.IsValid271"};
};
