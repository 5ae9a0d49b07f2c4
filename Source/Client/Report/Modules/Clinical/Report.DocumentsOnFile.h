// Documents on file: the documents kept for clients in a period, by document
// or creation date, of the kinds chosen (written in the program, scanned or
// imported, uploaded by the client), narrowed by document type, status,
// provider and location; printed from the "DocumentsOnFile" template or
// exported as comma-separated lines.
#pragma once

#include "Kit/Report.TableReport.h"

#include <QDate>
#include <QStringList>
#include <QVariantList>

class TKalmoraCustomDocumentsOnFileReport : public TKalmoraTableReport<"M_433">
{
public:
    using TKalmoraTableReport::TKalmoraTableReport;

    QDate StartDate;
    QDate EndDate;
    int DateType = 1;     // 1 document date, 2 creation date
    int DocumentKind = 0; // 1 non-scanned, 2 scanned/imported, 4 client uploaded, summed
    int DocTypeID = -1;   // -1 all, -2 documents without a category
    QString DocTypeName;  // empty while the type list was disabled
    QString StatusCode = QStringLiteral("-1"); // "C", "X", "U", "-1" all
    QString StatusName;   // empty while the status list was disabled
    int LocationID = -1;
    QString LocationName;
    int ProviderID = -1;
    QString ProviderName;

    bool PrepareDatasets(int ABatchIndex) override;
    // The rows as comma-separated lines; the name is left to the report's own.
    QString ExportData(TStrings &Dta) override;

    // The header's filter lines.
    QString DocTypeDescription() const;
    QString StatusDescription() const;

private:
    QStringList QueryNames() const;
    QVariantList QueryValues();
};

class TKalmoraDocumentsOnFileReport : public TKalmoraCustomDocumentsOnFileReport
{
public:
    using TKalmoraCustomDocumentsOnFileReport::TKalmoraCustomDocumentsOnFileReport;
};
