/*
 * Builds an X12 270 eligibility inquiry as text from values stored beforehand by the setters. Data
 * writes the envelope, then the levels of payer, provider, subscriber and, if there is one,
 * dependent, then the inquiry and the closing counts. The segments gather in FEDI270, which the
 * Add helpers share and Data clears at its start. CheckDataAvailability lists what is missing, but
 * Data doesn't call it, so the caller must ask first. A static installer at the end registers this
 * class as the maker of 270 inquiries.
 */
#include "Billing/EDI.EDI270.h"

#include "FieldFormat.h"

namespace EDI270Local {

// An invalid date gives an empty string, so its element goes out blank. In this format mm is the
// month: 5 March 2024 gives 20240305.
QString Day(const QDate &ADate)
{
    return ADate.isValid() ? FieldFormat::FormatDateTime(QStringLiteral("yyyymmdd"), ADate.startOfDay()) : QString();
}

QString Day(const QDateTime &AStamp)
{
    return AStamp.isValid() ? FieldFormat::FormatDateTime(QStringLiteral("yyyymmdd"), AStamp) : QString();
}

// The break goes before each line except the first, so the text never ends in an empty line.
void AddLine(QString &ADetails, const QString &ALine)
{
    if (!ADetails.isEmpty())
        ADetails += QLatin1String("\r\n");
    ADetails += ALine;
}

} // namespace EDI270Local

// The unnamed parameters, one after each qualifier and the date at the end, are not kept; the
// stamps in the message come from the clock in Data. The control numbers are stored bare and
// padded only when written.
void TEDI270Submitter::SetHeader(int AInterchangeControlNumber, int AGroupControlNumber, int ATransactionControlNumber,
                                 int AClearingHouseID, const QString &ARunningMode,
                                 const QString &ASecurityInfoQualifier, const QString &ASecurityInfo,
                                 const QString &ASenderCode, const QString &ASenderQualifier, const QString &,
                                 const QString &AReceiverCode, const QString &AReceiverQualifier, const QString &,
                                 const QString &ASubmitterID, const QString &AReceiverID, const QDateTime &)
{
    FInterchangeControlNumber = AInterchangeControlNumber;
    FGroupControlNumber = AGroupControlNumber;
    FTransactionControlNumber = ATransactionControlNumber;
    FClearingHouseID = AClearingHouseID;
    FRunningMode = ARunningMode;
    FSecurityInfoQualifier = ASecurityInfoQualifier;
    FSecurityInfo = ASecurityInfo;
    FSendserCode = ASenderCode;
    FSendserQualifier = ASenderQualifier;
    FReceiverCode = AReceiverCode;
    FReceiverQualifier = AReceiverQualifier;
    FSubmitterID = ASubmitterID;
    FReceiverID = AReceiverID;
}

void TEDI270Submitter::SetPayor(const QString &AName, const QString &AIdentifier)
{
    FPayorName = AName;
    FPayorIdentifier = AIdentifier;
}

// The entity goes unchanged into the name segment as its type: "1" is a person and "2" an
// organisation, whose name travels in ALastName. "0" is what CheckDataAvailability reports as
// missing.
void TEDI270Submitter::SetProvider(const QString &AEntity, const QString &ALastName, const QString &AFirstName,
                                   const QString &ANPI)
{
    FProviderEntity = AEntity;
    FProviderLastName = ALastName;
    FProviderFirstName = AFirstName;
    FProviderNPI = ANPI;
}

void TEDI270Submitter::SetInsured(const QString &ALastName, const QString &AFirstName, const QString &AMiddleName,
                                  const QDate &ABirthDate, const QString &AGender, const QString &AIDNumber,
                                  const QString &ARelationCode)
{
    FInsuredLastName = ALastName;
    FInsuredFirstName = AFirstName;
    FInsuredMiddleName = AMiddleName;
    FInsuredBirthDate = ABirthDate;
    FInsuredGender = AGender;
    FInsuredIDNumber = AIDNumber;
    FInsuredRelationCode = ARelationCode;
}

// The dates are optional: without a type or a valid start AddSubscriber writes no date segment,
// and without a valid end it writes a single day.
void TEDI270Submitter::SetCoverageDates(const QString &ADateType, const QDateTime &AFrom, const QDateTime &ATo)
{
    FCoverageDateType = ADateType;
    FCoverageDateFrom = AFrom;
    FCoverageDateTo = ATo;
}

void TEDI270Submitter::SetPatient(const QString &ALastName, const QString &AFirstName, const QString &AMiddleName,
                                  const QDate &ABirthDate, const QString &AGender)
{
    FPatientLastName = ALastName;
    FPatientFirstName = AFirstName;
    FPatientMiddleName = AMiddleName;
    FPatientBirthDate = ABirthDate;
    FPatientGender = AGender;
}

// Gathers all the problems instead of stopping at the first, so the user can mend them in one go.
// ADetails is emptied first and stays empty on success.
bool TEDI270Submitter::CheckDataAvailability(QString &ADetails)
{
    using EDI270Local::AddLine;
    ADetails.clear();
    // The sender and receiver ids are questioned only once a clearing house is assigned, so a
    // missing house gives one message instead of two.
    if (FClearingHouseID <= 0)
        AddLine(ADetails, QStringLiteral("Payor \"%1\" doesn't have a Clearing House assigned.").arg(FPayorName));
    else if (FSubmitterID.isEmpty() || FReceiverID.isEmpty())
        AddLine(ADetails, QStringLiteral("SenderID and ReceiverID must be set"));
    if (FPayorIdentifier.isEmpty())
        AddLine(ADetails, QStringLiteral("Payor \"%1\" requires a valid Identifier.").arg(FPayorName));
    if (FProviderEntity == QLatin1String("0"))
        AddLine(ADetails, QStringLiteral("Clinic/Provider is missing."));
    else if (FProviderEntity == QLatin1String("1")) {
        // Either part of a person's name is enough, while an organisation needs its last-name
        // field. The NPI is asked for only when the name is there.
        if (FProviderLastName.isEmpty() && FProviderFirstName.isEmpty())
            AddLine(ADetails, QStringLiteral("Provider is missing."));
        else if (FProviderNPI.isEmpty())
            AddLine(ADetails, QStringLiteral("Provider NPI is missing."));
    } else if (FProviderEntity == QLatin1String("2")) {
        if (FProviderLastName.isEmpty())
            AddLine(ADetails, QStringLiteral("Clinic is missing."));
        else if (FProviderNPI.isEmpty())
            AddLine(ADetails, QStringLiteral("Clinic NPI is missing."));
    }
    // The order of the rows is the order of the messages. The dependent's rows test HasDependent
    // first, so blank patient fields don't matter without one. The subscriber's rows apply in both
    // cases, although with a dependent AddSubscriber sends only the policy number.
    const struct
    {
        bool Missing;
        const char *Message;
    } person[] = {
        {FInsuredLastName.isEmpty(), "Subscriber's Last Name is missing."},
        {FInsuredFirstName.isEmpty(), "Subscriber's First Name is missing."},
        {FInsuredIDNumber.isEmpty(), "Policy ID Number is missing."},
        {!FInsuredBirthDate.isValid(), "Subscriber's Birthdate is missing."},
        {FInsuredGender.isEmpty(), "Subscriber's Gender is missing."},
        {HasDependent() && FPatientLastName.isEmpty(), "Dependent's Last Name is missing."},
        {HasDependent() && FPatientFirstName.isEmpty(), "Dependent's First Name is missing."},
        {HasDependent() && !FPatientBirthDate.isValid(), "Dependent's Birthdate is missing."},
        {HasDependent() && FPatientGender.isEmpty(), "Dependent's Gender is missing."},
    };
    for (const auto &p : person)
        if (p.Missing)
            AddLine(ADetails, QString::fromUtf8(p.Message));
    return ADetails.trimmed().isEmpty();
}

// Number and parent are derived from the level code: 20 becomes 1 without a parent, 21 becomes 2
// under 1, 22 becomes 3 under 2, 23 becomes 4 under 3. This holds only while each level is written
// once and in that order; a second subscriber would repeat number 3.
void TEDI270Submitter::AddLevel(int ALevelCode, const QString &AChildCode)
{
    FEDI270.Add({QStringLiteral("HL"), QString::number(ALevelCode - 19),
                 ALevelCode == 20 ? QString() : QString::number(ALevelCode - 20), QString::number(ALevelCode),
                 AChildCode});
}

// The two empty strings hold the places of the name's prefix and suffix, so that the qualifier and
// identifier land in elements 8 and 9. Without them both would shift and be read as parts of the
// name.
void TEDI270Submitter::AddName(const QString &AEntityCode, const QString &AEntityType, const QString &ALast,
                               const QString &AFirst, const QString &AMiddle, const QString &AQualifier,
                               const QString &AIdentifier)
{
    using W = TKalmoraX12Writer;
    // Names and IDs are as typed: a separator in them must not split the segment.
    // A dependent carries no identifier: its name ends the segment.
    if (AEntityCode == QLatin1String("03"))
        FEDI270.AddTrimmed({QStringLiteral("NM1"), AEntityCode, AEntityType, W::Value(ALast), W::Value(AFirst),
                            W::Value(AMiddle)});
    else
        FEDI270.Add({QStringLiteral("NM1"), AEntityCode, AEntityType, W::Value(ALast), W::Value(AFirst),
                     W::Value(AMiddle), QString(), QString(), AQualifier, W::Value(AIdentifier)});
}

void TEDI270Submitter::AddSubscriber()
{
    using EDI270Local::Day;
    // When the patient is a dependent, the subscriber is identified by policy number alone. The
    // name, birth date, gender and coverage dates are written only when the subscriber is the
    // patient.
    if (HasDependent()) {
        AddName(QStringLiteral("IL"), QStringLiteral("1"), QString(), QString(), QString(), QStringLiteral("MI"),
                FInsuredIDNumber);
        return;
    }
    AddName(QStringLiteral("IL"), QStringLiteral("1"), FInsuredLastName, FInsuredFirstName, FInsuredMiddleName,
            QStringLiteral("MI"), FInsuredIDNumber);
    FEDI270.Add({QStringLiteral("DMG"), QStringLiteral("D8"), Day(FInsuredBirthDate), FInsuredGender});
    if (FCoverageDateType.isEmpty() || !FCoverageDateFrom.isValid())
        return;
    // RD8 announces a range and D8 one day, so the qualifier must change with the value: 1 to 31
    // March 2024 is RD8 with 20240301-20240331, an open end is D8 with 20240301.
    if (FCoverageDateTo.isValid())
        FEDI270.Add({QStringLiteral("DTP"), FCoverageDateType, QStringLiteral("RD8"),
                     Day(FCoverageDateFrom) + QLatin1Char('-') + Day(FCoverageDateTo)});
    else
        FEDI270.Add({QStringLiteral("DTP"), FCoverageDateType, QStringLiteral("D8"), Day(FCoverageDateFrom)});
}

void TEDI270Submitter::AddDependent()
{
    // The last level, hence child code 0; AddLevel hangs it under the subscriber as HL 4 with
    // parent 3.
    AddLevel(23, QStringLiteral("0"));
    AddName(QStringLiteral("03"), QStringLiteral("1"), FPatientLastName, FPatientFirstName, FPatientMiddleName,
            QString(), QString());
    FEDI270.Add({QStringLiteral("DMG"), QStringLiteral("D8"), EDI270Local::Day(FPatientBirthDate), FPatientGender});
}

QString TEDI270Submitter::Data()
{
    using W = TKalmoraX12Writer;
    // The clock is read once, so the stamps in ISA, GS and BHT agree even if the minute turns
    // while the text is built. The seam lets a caller put another clock in its place.
    const QDateTime now = Seams::Call(EDI270Seams::Clock, [] { return QDateTime::currentDateTime(); });
    // The star in the formats separates two elements, so one argument fills both date and time:
    // yyyymmdd*hhnn at 14:07 on 5 March 2024 gives 20240305*1407, nn being the minutes.
    const auto stamp = [&now](const char *AFormat) {
        return FieldFormat::FormatDateTime(QString::fromLatin1(AFormat), now);
    };
    // Segments of an earlier call would otherwise be sent again and counted in SE.
    FEDI270.Clear();
    // ISA has fixed widths, and a reader takes the separators from their positions in it, so the
    // values are padded and the blanks must stay. It declares the star, caret, colon and tilde
    // used as separators. All nine values go into one arg call, so a percent sign and digit inside
    // a value are not taken for a placeholder.
    FEDI270.AddRaw(QStringLiteral("ISA*00*          *%1*%2*%3*%4*%5*%6*%7*^*00501*%8*0*%9*:~")
                       .arg(FSecurityInfoQualifier, W::Fixed(FSecurityInfo, 10), W::Fixed(FSendserQualifier, 2),
                            W::Fixed(FSendserCode, 15), W::Fixed(FReceiverQualifier, 2), W::Fixed(FReceiverCode, 15),
                            stamp("yymmdd*hhnn"), W::InterchangeNumber(FInterchangeControlNumber), FRunningMode));
    FEDI270.AddRaw(QStringLiteral("GS*HS*%1*%2*%3*%4*X*005010X279A1~")
                       .arg(FSubmitterID, FReceiverID, stamp("yyyymmdd*hhnn"), QString::number(FGroupControlNumber)));
    FEDI270.Add({QStringLiteral("ST"), QStringLiteral("270"), W::TransactionNumber(FTransactionControlNumber)});
    FEDI270.AddRaw(QStringLiteral("BHT*0022*13*%1*%2~")
                       .arg(QString::number(FTransactionControlNumber), stamp("yyyymmdd*hhnn")));
    // The levels must follow in the order 20, 21, 22, 23, as AddLevel numbers them by code and not
    // by counting.
    AddLevel(20, QStringLiteral("1"));
    AddName(QStringLiteral("PR"), QStringLiteral("2"), FPayorName, QString(), QString(), QStringLiteral("PI"),
            FPayorIdentifier);
    AddLevel(21, QStringLiteral("1"));
    AddName(QStringLiteral("1P"), FProviderEntity, FProviderLastName, FProviderFirstName, QString(),
            QStringLiteral("XX"), FProviderNPI);
    // The child code promises a dependent level, so it must rest on the same test as the
    // AddDependent call below.
    AddLevel(22, HasDependent() ? QStringLiteral("1") : QStringLiteral("0"));
    AddSubscriber();
    if (HasDependent())
        AddDependent();
    // Placed after the last level, the inquiry belongs to the dependent if there is one, else to
    // the subscriber. For a subscriber without coverage dates, 12 segments exist after this line,
    // and SE reports 12 - 1 = 11: ten from ST to EQ, and itself.
    FEDI270.Add({QStringLiteral("EQ"), QStringLiteral("30")});
    // ST to SE inclusive: everything so far less ISA and GS, plus SE itself.
    FEDI270.Add({QStringLiteral("SE"), QString::number(FEDI270.Count() - 1),
                 W::TransactionNumber(FTransactionControlNumber)});
    // The closing segments repeat the control numbers of their openers, GE that of GS and IEA that
    // of ISA; a receiver matches them, so each pair must come from the same field. Both counts are
    // 1 because Data writes one transaction in one group.
    FEDI270.Add({QStringLiteral("GE"), QStringLiteral("1"), QString::number(FGroupControlNumber)});
    FEDI270.Add({QStringLiteral("IEA"), QStringLiteral("1"), W::InterchangeNumber(FInterchangeControlNumber)});
    // Names, IDs and the running mode reach the clearing house in upper case,
    // accented letters too: a name must not go out half in lower case.
    return W::Upper(FEDI270.Text());
}

// Builds the message anew through Data, with a fresh reading of the clock, and strips the line
// breaks; the tilde still ends each segment.
QString TEDI270Submitter::DataLine()
{
    QString text = Data();
    text.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    return text;
}

namespace EDI270Local {

// The constructor does the work: it stores a factory under New270, so code that knows only the
// TKalmoraEligibility270 interface can obtain a submitter. Each call makes a new object, so no
// values carry over between inquiries.
struct TInstaller
{
    TInstaller()
    {
        Seams::Set(TKalmoraEligibilityX12::New270, std::function<std::unique_ptr<TKalmoraEligibility270>()>(
                                                       [] { return std::make_unique<TEDI270Submitter>(); }));
    }
};
// Nothing reads this object, but constructing it at static initialisation is what registers the
// factory; code that runs earlier in that phase can't count on it.
const TInstaller Installer;

} // namespace EDI270Local
