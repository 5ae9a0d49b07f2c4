// The US claim styles: the CMS-1500 red forms, their print-image files and
// the 837P claim files.
#pragma once

#include "Billing/KalmoraHeldBackClaim.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "Currency.h"
#include "KalmoraClaimUpload.h"
#include "KalmoraX12.h"
#include "Seams.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

class TDataSet;

// The time range of a service line for the claim forms: empty for "N" or a
// missing time, "0930-1015" for "M" (24-hour), else "0930AM-1015AM".
QString FormatServiceTimeRange(const QString &AIncludeTimeInOut, int ATimeIn, int ATimeOut);

class TKalmoraHCFAInvoiceBaseStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int InvoiceSetting() { return 7; }

    // Mode 1: every line on one; mode 2: at most two lines, CR LF between;
    // other modes: the first of those two lines. Lines keep only letters and
    // digits.
    static QString FormatAddressLines(const QString &AAddress, int AMode);
    // The code in the global postal-code format; with ARemoveDash a ZIP+4
    // loses its dash.
    static QString FormatZipCode(const QString &APostalCode, bool ARemoveDash);
    // Letters and digits only, other characters as single blanks.
    static QString CleanFormText(const QString &AText);

protected:
    // What the red-form templates are handed; AOnPaper false for the
    // print-image files, which read other settings.
    struct TFormOutput
    {
        QString ClaimRows;      // "HCFARedForm" or "HCFARedForm2"
        QString SubmissionRows; // "HCFAeBill" or "HCFAeBill2"
        bool RewriteAddresses = false;
        bool FormsNeedQueue = false;
    };
    QString ProcessForms(TStrings *ADataSets, TStrings *AParameters, const TFormOutput &AOutput);
    // The submission listing and the title data, or empty stand-ins.
    void AddSubmission(TStrings *ADataSets, const QString &ARows, bool AWanted);
    // The service-line note of a claim row.
    static QString ServiceLineNote(TDataSet *ARow, int AMaxLength);
    static void RewriteClaimRow(TDataSet *ARow, bool ARewriteAddresses);
    static void AddOffsets(TDataSet *ASettings, TStrings *AParameters);
};

class TKalmoraHCFAInvoiceStyle : public TKalmoraHCFAInvoiceBaseStyle
{
public:
    using TKalmoraHCFAInvoiceBaseStyle::TKalmoraHCFAInvoiceBaseStyle;
    static int InvoiceStyle() { return 7; }
    static QString ReportName() { return QStringLiteral("HCFARedForm"); }
    QString Process(TStrings *ADataSets, TStrings *AParameters) override;
};

class TKalmoraHCFA2InvoiceStyle : public TKalmoraHCFAInvoiceBaseStyle
{
public:
    using TKalmoraHCFAInvoiceBaseStyle::TKalmoraHCFAInvoiceBaseStyle;
    static int InvoiceStyle() { return 19; }
    static QString ReportName() { return QStringLiteral("HCFARedForm2"); }
    QString Process(TStrings *ADataSets, TStrings *AParameters) override;
};

// The print-image files: the form's boxes as fixed-column text, 63 lines a
// page, written when the batch is printed.
class TKalmoraEHCFAInvoiceBaseStyle : public TKalmoraHCFAInvoiceBaseStyle
{
public:
    using TKalmoraHCFAInvoiceBaseStyle::TKalmoraHCFAInvoiceBaseStyle;
    static bool Electronic() { return true; }
    bool Prepared() const override;
    QString Process(TStrings *ADataSets, TStrings *AParameters) override;

    // The file's lines for the claim rows: a page per invoice and six
    // service lines, each page with the totals of its own lines; AClaims is
    // the number of invoices placed.
    QStringList BuildLines(TDataSet *ARows, int &AClaims) const;

    // Page parts from a claim row: lines 1 to 41, the two lines of a service
    // line, and lines 54 to 63 with the page totals.
    struct TPageTotals
    {
        Currency Charges, Payments, Balance;
    };
    virtual QStringList PageHeader(TDataSet *ARow) const = 0;
    virtual QStringList ServiceLine(TDataSet *ARow) const = 0;
    virtual QStringList PageFooter(TDataSet *ARow, const TPageTotals &ATotals) const = 0;

protected:
    virtual QString ClaimRows() const = 0;
    virtual QString SubmissionRows() const = 0;
    virtual QString FilePrefix() const = 0;
    // The 2014 form: rows rewritten as for the red form, forms previewed only
    // with a queue.
    virtual bool Edition2014() const { return false; }

private:
    QString WriteFile(const QString &AFolder, const QStringList &ALines) const;
};

class TKalmoraEHCFAInvoiceStyle : public TKalmoraEHCFAInvoiceBaseStyle
{
public:
    using TKalmoraEHCFAInvoiceBaseStyle::TKalmoraEHCFAInvoiceBaseStyle;
    static int InvoiceStyle() { return 8; }
    static QString ReportName() { return QStringLiteral("HCFARedForm"); }
    QStringList PageHeader(TDataSet *ARow) const override;
    QStringList ServiceLine(TDataSet *ARow) const override;
    QStringList PageFooter(TDataSet *ARow, const TPageTotals &ATotals) const override;

protected:
    QString ClaimRows() const override { return QStringLiteral("HCFARedForm"); }
    QString SubmissionRows() const override { return QStringLiteral("HCFAeBill"); }
    QString FilePrefix() const override { return QStringLiteral("HCFA"); }
};

class TKalmoraEHCFA2InvoiceStyle : public TKalmoraEHCFAInvoiceBaseStyle
{
public:
    using TKalmoraEHCFAInvoiceBaseStyle::TKalmoraEHCFAInvoiceBaseStyle;
    static int InvoiceStyle() { return 20; }
    static QString ReportName() { return QStringLiteral("HCFARedForm2"); }
    QStringList PageHeader(TDataSet *ARow) const override;
    QStringList ServiceLine(TDataSet *ARow) const override;
    QStringList PageFooter(TDataSet *ARow, const TPageTotals &ATotals) const override;

protected:
    QString ClaimRows() const override { return QStringLiteral("HCFARedForm2"); }
    QString SubmissionRows() const override { return QStringLiteral("HCFAeBill2"); }
    QString FilePrefix() const override { return QStringLiteral("HCFAII"); }
    bool Edition2014() const override { return true; }
};

// The 837P claim files: one X12 interchange per batch, one transaction set
// per invoice, built from the server's rows (one per service line, an
// invoice's rows together), saved and, for 5010, sent to the clearing house.
namespace KalmoraClaimFileSeams {
// The time written into the envelope and the automatic file name; tests fix it.
constexpr TSeam<QDateTime()> Clock{"Billing.ClaimFile.Clock"};
// The save dialog: answers the chosen path, empty when the user cancelled.
constexpr TSeam<QString(const QString &ATitle, const QString &AFolder, const QString &AFilter)> SaveFileName{
    "Billing.ClaimFile.SaveFileName"};
// The upload's client settings: SFTPClientSetup (KalmoraClaimUpload.h).
} // namespace KalmoraClaimFileSeams

// The clearing house a batch is sent to; ID 0 or less: save only.
struct TClearingHouseSetting
{
    int ID = 0;
    QString Name, SFTP_Address;
    int SFTP_Port = 0;
    QString SFTP_UserName, SFTP_UploadFolder, SFTP_FileExt, SFTP_DownloadFolder;
};

class TKalmora837PInvoiceStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int InvoiceSetting() { return 8; }
    static QString ReportName() { return QStringLiteral("EDI837P"); }
    bool Prepared() const override;
    QString Process(TStrings *ADataSets, TStrings *AParameters) override;

    // Value rules shared by both claim files.
    static QString TrimCut(const QString &AText, int ALength);
    static QString PhoneDigits(const QString &AText) { return DigitsOnly(AText, 0); }
    static QString PostalDigits(const QString &AText) { return DigitsOnly(AText, 0); }
    static QString DigitsOnly(const QString &AText, int AMax);
    static QString RemovePeriods(const QString &AText);
    // "yyyymmdd"; empty for no date.
    static QString FormatDate(const QDate &ADate);
    // Shortest decimal text ("45", "45.5", "-3.25"); with ADropLeadingZero a
    // value below 1 loses its "0" (".5").
    static QString FormatAmount(bool ADropLeadingZero, Currency AAmount);
    static QString FormatControlNumber(qint64 ANumber) { return TKalmoraX12Writer::TransactionNumber(ANumber); }
    static QString TrimTrailingSeparators(const QString &ASegment);
    // The one or two elements of an N3 (each at most 55 characters).
    static QStringList FormatStreet(const QString &AStreet);
    // ":GP" per present modifier (cut to 2); with APad up to four positions.
    static QString FormatModifiers(const QString &AM1, const QString &AM2, const QString &AM3, const QString &AM4,
                                   bool APad);
    // The elements of a 5010 N4: city, state and zip; the empty tail left out.
    static QStringList FormatCityStateZip(const QString &ACity, const QString &AState, const QString &APostal);

    // Whether a text is an NPI: ten digits whose last is the check digit of
    // the other nine.
    static bool IsValidNPI(const QString &ANPI);
    // The claims of the rows (an invoice's rows together) that lack what a
    // payer needs to take them: names, IDs, NPIs, addresses with a state and
    // a 5- or 9-digit ZIP code, a diagnosis for every line to point at.
    QList<TKalmoraHeldBackClaim> CheckClaims(TDataSet *ARows) const;
    // What the user is told of the held-back claims; empty for none. A claim
    // of an unposted invoice (a number below 0) was held back before posting.
    static QString HeldBackText(const QList<TKalmoraHeldBackClaim> &AClaims);
    // The run's headline: the usual words when every claim went as meant,
    // else how many went and how many were held back.
    static QString RunHeadline(const QString &AFile, int ASets, int AHeld, bool ASent, bool AFailed);

    // The claims of the style's invoices (its queue, or its batch) that a
    // payer would refuse, read before the invoices are posted: the invoice
    // screen keeps them out of the posting.
    QList<TKalmoraHeldBackClaim> UnsendableClaims();
    // Claims held back before posting, named by the run's message with those
    // the run holds back itself.
    void SetHeldBeforePosting(const QList<TKalmoraHeldBackClaim> &AClaims) { FHeldBeforePosting = AClaims; }
    // Tells the user of claims held back when no claim of the style was left to go.
    void TellHeldBack(const QList<TKalmoraHeldBackClaim> &AClaims) { Deliver(QString(), 0, AClaims); }

    // The file's full path: the user's folder and, unless names are assigned
    // automatically, the save dialog's choice (a cancel keeps the automatic name).
    QString GetEDIFileName() const;
    // The claim file of the rows but those of the invoices ALeftOut;
    // ASets answers the transaction sets written.
    QString BuildFile(TDataSet *ARows, int &ASets) const { return BuildFile(ARows, ASets, {}); }
    virtual QString BuildFile(TDataSet *ARows, int &ASets, const QSet<qint64> &ALeftOut) const = 0;

protected:
    virtual int StyleNumber() const = 0;
    virtual QString ClaimRows() const = 0;
    virtual void BeforeClaimRows() {}
    virtual QString FinalFileName(const QString &APath) const { return APath; }
    // Sends the written file where the style sends it and tells the user,
    // with the claims held back (AHeld, empty for none); no path: no file
    // was written.
    virtual void Deliver(const QString &APath, int ASets, const QList<TKalmoraHeldBackClaim> &AHeld) = 0;

private:
    QList<TKalmoraHeldBackClaim> FHeldBeforePosting;
};

class TKalmora837P4010InvoiceStyle : public TKalmora837PInvoiceStyle
{
public:
    using TKalmora837PInvoiceStyle::TKalmora837PInvoiceStyle;
    static int InvoiceStyle() { return 9; }
    static QStringList OtherSubscriberInsuranceTypeCodes();
    using TKalmora837PInvoiceStyle::BuildFile;
    QString BuildFile(TDataSet *ARows, int &ASets, const QSet<qint64> &ALeftOut) const override;

protected:
    int StyleNumber() const override { return 9; }
    QString ClaimRows() const override { return QStringLiteral("I837P4010"); }
    void Deliver(const QString &APath, int ASets, const QList<TKalmoraHeldBackClaim> &AHeld) override;
};

class TKalmora837P5010InvoiceStyle : public TKalmora837PInvoiceStyle
{
public:
    using TKalmora837PInvoiceStyle::TKalmora837PInvoiceStyle;
    static int InvoiceStyle() { return 17; }
    static QStringList OtherSubscriberInsuranceTypeCodes();
    using TKalmora837PInvoiceStyle::BuildFile;
    QString BuildFile(TDataSet *ARows, int &ASets, const QSet<qint64> &ALeftOut) const override;

    // Element AIndex of a "*"-separated segment (0 the segment id).
    static QString GetElement(const QString &ASegment, int AIndex);
    // Single adjustments ("CAS*group*reason*amount*quantity" joined by "~")
    // as CAS segments: runs of one group share a segment, equal reasons merged.
    static QString NormalizeAdjustments(const QString &AText);
    static QString MergeAdjustmentReasons(const QString &ASegment);

    // Sends the file to the clearing house; ACode 0 or -8001/-8002/-8003.
    void UploadToClearingHouse(const QString &APath, int &ACode, QString &AMessage) const;
    const TClearingHouseSetting &ClearingHouse() const { return FClearingHouseSetting; }

protected:
    int StyleNumber() const override { return 17; }
    QString ClaimRows() const override { return QStringLiteral("I837P5010"); }
    void BeforeClaimRows() override;
    QString FinalFileName(const QString &APath) const override;
    void Deliver(const QString &APath, int ASets, const QList<TKalmoraHeldBackClaim> &AHeld) override;

private:
    TClearingHouseSetting FClearingHouseSetting;
};
