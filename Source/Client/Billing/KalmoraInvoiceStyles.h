// The generic invoice styles: no document, receipts and invoices of one
// client, the list of invoices and the invoices of several clients.
#pragma once

#include "Billing/KalmoraInvoiceStyle.h"

class Currency;
class TDataSet;

// A money setting as a report parameter: plain decimal text with the
// regional separator, no grouping and no trailing zeros ("0.5", "12").
QString InvoicePlainDecimal(const Currency &AValue);

// Invoices posted without any document.
class TKalmoraSilentInvoiceStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int InvoiceStyle() { return 0; }
};

// The receipt and the invoice of one client share their data; the server's
// rows differ by the style number passed.
class TKalmoraGenericInvoiceReceiptStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static QString ReportName() { return QStringLiteral("GenericInvoiceReceipt"); }
    QString Process(TStrings *ADataSets, TStrings *AParameters) override;

    // The attendance text of group sessions: one "yyyymmdd=Ann, Bob" line per
    // date, ascending, joined with CR LF.
    static QString GroupAttendanceText(TDataSet *AAttendees);

private:
    void AddSettings(TDataSet *ASettings, TStrings *AParameters) const;
};

class TKalmoraGenericReceiptStyle : public TKalmoraGenericInvoiceReceiptStyle
{
public:
    using TKalmoraGenericInvoiceReceiptStyle::TKalmoraGenericInvoiceReceiptStyle;
    static int InvoiceStyle() { return 1; }
    static int InvoiceSetting() { return 1; }
};

class TKalmoraGenericInvoiceStyle : public TKalmoraGenericInvoiceReceiptStyle
{
public:
    using TKalmoraGenericInvoiceReceiptStyle::TKalmoraGenericInvoiceReceiptStyle;
    static int InvoiceStyle() { return 2; }
    static int InvoiceSetting() { return 2; }
};

class TKalmoraListOnlyInvoiceStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int InvoiceStyle() { return 11; }
    static QString ReportName() { return QStringLiteral("ListOnlyInvoice"); }
    QString Process(TStrings *ADataSets, TStrings *AParameters) override;
};

class TKalmoraGenericInvoiceMultipleClientStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int InvoiceStyle() { return 15; }
    static int InvoiceSetting() { return 12; }
    static QString ReportName() { return QStringLiteral("GenericInvoiceMultipleClients"); }
    QString Process(TStrings *ADataSets, TStrings *AParameters) override;

    // One line per group, "group=Ann(date, date), Bob", each ending in CR LF;
    // dates in ADateFormat, or the short date format when it is empty.
    static QString CondensedAttendanceText(TDataSet *AAttendees, const QString &ADateFormat);

protected:
    // The settings' parameters; Condensed=Y when AForceCondensed.
    static void AddSettings(TDataSet *ASettings, TStrings *AParameters, bool AForceCondensed);
};

class TKalmoraGenericInvoiceMultipleClientFlatRateStyle : public TKalmoraGenericInvoiceMultipleClientStyle
{
public:
    using TKalmoraGenericInvoiceMultipleClientStyle::TKalmoraGenericInvoiceMultipleClientStyle;
    static int InvoiceStyle() { return 18; }
    static QString ReportName() { return QStringLiteral("GenericInvoiceMultipleClientsFlatRate"); }
    QString Process(TStrings *ADataSets, TStrings *AParameters) override;
};
