// Reading the clearing house's answer to an eligibility inquiry: a quick
// judgement of the raw reply (IsValidResponse) and the full reading of a 271
// into subscribers and benefits with readable texts for the eligibility report.
#pragma once

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TEDISegment
{
public:
    TEDISegment(const QString &AText, const QString &ASeparator);
    // Element AIndex (X12 numbering: NM103 is 3); empty outside the segment.
    QString GetElement(int AIndex) const;
    int Count() const { return FCount; }
    const QString &SegmentName() const { return FSegmentName; }
    const QString &SegmentText() const { return FSegmentText; }
    const QStringList &Elements() const { return FElements; }

private:
    QString FSegmentText;
    QStringList FElements;
    int FCount = 0;
    QString FSegmentName;
};

class TEDIBenefitInformation
{
public:
    int ID = 0;
    QString EB01, EB02, EB03, EB04, EB05, EB06, EB07, EB08, EB09, EB10, EB11, EB12;
    QString DTP;
    QString HSD;
    QMap<QString, QString> REFs;
    QStringList IIIs;
    QString DetailPLan;
    QString DetailCoverage;
    QString DetailMisc;
    QString DetailReference;
    QString DetailIII;
};

class TEDISubscriber
{
public:
    int FBenefitID = 0;
    int ID = 0;
    QString MemberID;
    QString LastName, FirstName;
    QString PayorName, PayorIdentifier;
    QString ProviderEntity, ProviderLastName, ProviderFirstName, ProviderNPI;
    std::vector<std::unique_ptr<TEDIBenefitInformation>> Benefits;
    QStringList AAAs;
    QStringList TRNs;
    QString Notes;
};

enum class TSegmentLoop { LoopNone, Loop2000A, Loop2000B, Loop2000C, Loop2000D };

class TEDI271Parser
{
public:
    TEDI271Parser();
    void ParseText(const QString &AText);
    const std::vector<std::unique_ptr<TEDISubscriber>> &Subscribers() const { return FSubscribers; }

    // True for a usable 271; otherwise false with what the clearing house
    // reported (possibly nothing).
    static bool IsValidResponse(const QString &AText, QString &AErrorMessage);
    static QString GetSeparator(const QString &AText);
    static QString GetTypeCodeSeparator(const QString &AText);
    // The description of ACode in table ATable: "N/A" for an empty code,
    // the code and "?" for one the table does not hold.
    QString Lookup(const QString &ATable, const QString &ACode, const QString &ASuffix = QString()) const;

private:
    static bool ValidBenefits(const QStringList &ALines, const QString &AText, QString &AErrorMessage);
    static QString AcknowledgementText(const QStringList &ALines, const QString &AText);
    void HandleSegment(const TEDISegment &ASegment);
    void HandleName(const TEDISegment &ASegment);
    void HandleBenefitDetail(const TEDISegment &ASegment);
    void BuildTexts();
    QString LoopNotes(const TEDISubscriber &ASubscriber, const QStringList &AEntries, bool AAAA) const;
    QString DescribeAAA(const QString &AEntry) const;
    QString DescribeTRN(const QString &AEntry) const;
    void BuildBenefit(TEDIBenefitInformation &ABenefit) const;
    QString PlanText(const TEDIBenefitInformation &ABenefit) const;
    QString CoverageText(const TEDIBenefitInformation &ABenefit) const;
    QString HSDText(const QString &AHSD) const;
    QString DTPText(const QString &ADTP) const;

    std::vector<std::unique_ptr<TEDISegment>> FSegments;
    std::vector<std::unique_ptr<TEDISubscriber>> FSubscribers;
    TEDISubscriber *FCurrentSubscriber = nullptr;
    TEDIBenefitInformation *FCurrentBenefit = nullptr;
    QString FSeparator = QStringLiteral("*");
    QString FTypeCodeSeparator = QStringLiteral("^");
    int FSubscriberID = 0;
    QHash<QString, QString> FDict271;
    TSegmentLoop FLoopID = TSegmentLoop::LoopNone;
    QStringList FAAAs, FTRNs;
    // The latest payor and receiver names, given to the subscribers that follow.
    QString FPayorName, FPayorIdentifier, FProviderEntity, FProviderLastName, FProviderFirstName, FProviderNPI;
};

// The code tables, in the order they are loaded: key = table + code, value = description.
const std::vector<std::pair<const char *, const char *>> &EDI271CodeTable();
