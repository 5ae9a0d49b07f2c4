// The document report job: a batch of a client's clinical documents, one
// document per batch item, printed in the server's order. A locked document
// prints as its stored PDF, a stored file not at all. The list entries read
// "<document>=<kind>[.<file type>]": -1 general, -2 cervical, -3 lumbar, -4
// re-evaluation, -5 discharge summary, a positive kind a customized document,
// 0 a stored file. Customized documents come as rows of up to 24 cells whose
// long texts are wrapped here into continuation rows.
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "Catalogue/KalmoraModules.h"

#include <QStringList>

class TDataSet;

class TKalmoraCustomDocumentReport : public TKalmoraCustomReport
{
public:
    using TKalmoraCustomReport::TKalmoraCustomReport;

    // The batch in print order.
    QStringList Documents;
    bool ShowServicesPerformed = false;
    bool IncludeSignatureDate = false;
    bool ShowTimeInOut = false;
    bool IncludePayorID = false;
    bool IncludePhysicianSignature = false;
    bool IncludeFileNumberInHeader = false;
    bool IncludeFileNumberInFooter = false;
    bool NoProviderFooter = false;
    bool IncludeClientSignature = false;
    bool TodayGoalsOnly = false;
    bool IncludeProviderNameInFooter = false;

    int ReportID() override { return KalmoraScreens::DocumentsReport; }
    QString ReportName(int BatchIndex) override;
    bool BeforePrepare() override;
    bool PrepareDatasets(int ABatchIndex) override;
    bool WriteOptions(QDomElement &Node) override;

    // One list entry: -1, 0 and empty when it names no document.
    static void ExtractPath(const QString &APath, int &ADocumentID, int &ADocNameID, QString &AFileType);
    // A value of "name=value,name=value" text; empty when absent.
    static QString CellOption(const QString &AText, const QString &AName);
    // Nothing left to print: blank, or only long-text markers.
    static bool NoPendingText(const QString &AText);
    // The first display line of AValue in a column AWidth pixels wide (121
    // when AWidth is not a number), and what follows it.
    static QString WrapFirstLine(const QString &AValue, const QString &AWidth);
    static QString WrapRemainder(const QString &AValue, const QString &AWidth);
    // Gives every long text of a customized document's rows its first line
    // in its own row and the further lines in continuation rows ("R") after it.
    static void RewriteCustomizedRows(TDataSet &ARows);

    bool IsLockedDocument(int ADocumentID) const;
    QStringList LockedDocuments() const { return FLockedDocuments; }

    // The marker of a long-text column with nothing pending.
    static const QString LongTextMarker;

private:
    void AddFormData(int ADocumentID, int AKind);
    void AddOwnRecord(int ADocumentID, int AKind);
    QStringList FLockedDocuments;
};

class TKalmoraDocumentReport : public TKalmoraCustomDocumentReport
{
public:
    using TKalmoraCustomDocumentReport::TKalmoraCustomDocumentReport;
};
