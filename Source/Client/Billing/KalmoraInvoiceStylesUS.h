// The US claim styles: the CMS-1500 red forms, their print-image files and
// the 837P claim files.
#pragma once

#include "Billing/KalmoraInvoiceStyle.h"
#include "Currency.h"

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

// The 837P claim files; the file itself is written by the claim-file unit.
class TKalmora837PInvoiceStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int InvoiceSetting() { return 8; }
    static QString ReportName() { return QStringLiteral("EDI837P"); }
    bool Prepared() const override;
    QString Process(TStrings *ADataSets, TStrings *AParameters) override;

protected:
    virtual int StyleNumber() const = 0;
};

class TKalmora837P4010InvoiceStyle : public TKalmora837PInvoiceStyle
{
public:
    using TKalmora837PInvoiceStyle::TKalmora837PInvoiceStyle;
    static int InvoiceStyle() { return 9; }

protected:
    int StyleNumber() const override { return 9; }
};

class TKalmora837P5010InvoiceStyle : public TKalmora837PInvoiceStyle
{
public:
    using TKalmora837PInvoiceStyle::TKalmora837PInvoiceStyle;
    static int InvoiceStyle() { return 17; }

protected:
    int StyleNumber() const override { return 17; }
};
