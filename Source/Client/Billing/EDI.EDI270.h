// The X12 270 eligibility inquiry (005010X279A1): one subscriber, at most one
// dependent, one interchange. The client record's eligibility action fills it
// from the server's "InsuranceEligibility" row and posts DataLine.
#pragma once

#include "Records/KalmoraEligibility.h"
#include "KalmoraX12.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace EDI270Seams {
// The time written into ISA, GS and BHT; tests fix it.
constexpr TSeam<QDateTime()> Clock{"Billing.EDI270.Clock"};
} // namespace EDI270Seams

class TEDI270Submitter : public TKalmoraEligibility270
{
public:
    void SetHeader(int AInterchangeControlNumber, int AGroupControlNumber, int ATransactionControlNumber,
                   int AClearingHouseID, const QString &ARunningMode, const QString &ASecurityInfoQualifier,
                   const QString &ASecurityInfo, const QString &ASenderCode, const QString &ASenderQualifier,
                   const QString &ASenderDUNS, const QString &AReceiverCode, const QString &AReceiverQualifier,
                   const QString &AReceiverDUNS, const QString &ASubmitterID, const QString &AReceiverID,
                   const QDateTime &ASubmissionStamp) override;
    void SetPayor(const QString &AName, const QString &AIdentifier) override;
    void SetProvider(const QString &AEntity, const QString &ALastName, const QString &AFirstName,
                     const QString &ANPI) override;
    void SetInsured(const QString &ALastName, const QString &AFirstName, const QString &AMiddleName,
                    const QDate &ABirthDate, const QString &AGender, const QString &AIDNumber,
                    const QString &ARelationCode) override;
    void SetCoverageDates(const QString &ADateType, const QDateTime &AFrom, const QDateTime &ATo) override;
    void SetPatient(const QString &ALastName, const QString &AFirstName, const QString &AMiddleName,
                    const QDate &ABirthDate, const QString &AGender) override;
    bool CheckDataAvailability(QString &ADetails) override;
    QString GetDataLine() override { return DataLine(); }

    // The interchange one segment a line, each ended by CR LF; rebuilt on every read.
    QString Data();
    // Data without line breaks: the form that is sent.
    QString DataLine();

private:
    bool HasDependent() const { return FInsuredRelationCode != QLatin1String("18"); }
    void AddLevel(int ALevelCode, const QString &AChildCode);
    void AddName(const QString &AEntityCode, const QString &AEntityType, const QString &ALast, const QString &AFirst,
                 const QString &AMiddle, const QString &AQualifier, const QString &AIdentifier);
    void AddSubscriber();
    void AddDependent();

    TKalmoraX12Writer FEDI270;
    int FInterchangeControlNumber = 0;
    int FGroupControlNumber = 0;
    int FTransactionControlNumber = 0;
    int FClearingHouseID = 0;
    QString FRunningMode, FSecurityInfoQualifier, FSecurityInfo, FSendserQualifier, FSendserCode;
    QString FReceiverQualifier, FReceiverCode, FSubmitterID, FReceiverID;
    QString FPayorName, FPayorIdentifier;
    QString FProviderEntity, FProviderLastName, FProviderFirstName, FProviderNPI;
    QString FInsuredLastName, FInsuredFirstName, FInsuredMiddleName, FInsuredGender, FInsuredIDNumber;
    QString FInsuredRelationCode;
    QDate FInsuredBirthDate;
    QString FCoverageDateType;
    QDateTime FCoverageDateFrom, FCoverageDateTo;
    QString FPatientLastName, FPatientFirstName, FPatientMiddleName, FPatientGender;
    QDate FPatientBirthDate;
};
