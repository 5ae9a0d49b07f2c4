// The resources a report job works through: the request API, template and
// option storage, the delivery settings of faxes and e-mails, the export
// settings of the files the system writes, and the formatting helpers that
// report templates call. A report never talks to the server itself.
#pragma once

#include "Kalmora.Resources.Core.h"
#include "ReportExport.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

struct TKPrintOptions;

class QBuffer;
class TKReport;
class TStrings;

// The fax account and its mail server, from "SERVICE_REPORT" "FaxSettings".
class TKalmoraFaxSettings
{
public:
    QString Key() const { return FKey; }
    QString DestinationDomain() const { return FDestinationDomain; }
    QString FromAddress() const { return FFromAddress; }
    QString FromName() const { return FFromName; }
    QString SMTPHost() const { return FSMTPHost; }
    int SMTPPort() const { return FSMTPPort; }
    QString SSLType() const { return FSSLType; }
    QString Account() const { return FAccount; }
    QString Password() const { return FPassword; }
    bool Archive() const { return FArchive; }
    QString ArchivePath() const { return FArchivePath; }
    void SetArchivePath(const QString &Value) { FArchivePath = Value; }
    QString Footer() const { return FFooter; }

    // Copies every value; a null source changes nothing.
    void Assign(const TKalmoraFaxSettings *ASource);
    // The first row of "FaxSettings"; an empty result leaves the values.
    void Load(TDataSet *ds);

private:
    QString FKey, FDestinationDomain, FFromAddress, FFromName = QStringLiteral("Quorvane"), FSMTPHost;
    int FSMTPPort = 25;
    QString FSSLType, FAccount, FPassword;
    bool FArchive = false;
    QString FArchivePath, FFooter;
};

// The mail server of report e-mails.
class TKalmoraEmailSettings
{
public:
    QString SMTPHost;
    int SMTPPort = 25;
    QString SSLType;
    QString AccountName;
    QString Password;
};

class TKalmoraCustomReportResources : public TKalmoraCustomResources
{
public:
    explicit TKalmoraCustomReportResources(QObject *AOwner = nullptr);
    ~TKalmoraCustomReportResources() override;

    // The base settings, then the fax account and the e-mail server.
    void LoadSettings() override;
    // Store an edited template and a user's options; nothing at this level.
    virtual void SaveReport(const QString &AFileName, QIODevice &AReportStream);
    virtual void SaveOptions(int ReportID, const QString &ReportName, const QString &Options);
    // Opens the template designer on the report (modal) with the job's print
    // settings, so that printing from it goes where the job would print;
    // false when this resources object has none.
    virtual bool DesignReport(TKReport &AReport, const TKPrintOptions &AOptions);

    // The template named AReportName ("SERVICE_REPORT" "LoadReport"), nullptr
    // when the server has none.
    std::unique_ptr<QBuffer> LoadReport(const QString &AReportName);
    // Lines "name=fax" of the recipients of a record; the first recipient
    // with a contact, 0 when none. AList is left alone unless ID > 0.
    int GetFaxRecipients(int ID, int IDType, TStrings *AList);

    TKalmoraFaxSettings *FaxSettings() const { return FFaxSettings.get(); }
    TKalmoraEmailSettings *EmailSettings() const { return FEmailSettings.get(); }
    int TitleLocationID() const { return FTitleLocationID; }
    void SetTitleLocationID(int Value) { FTitleLocationID = Value; }

    // Settings of the export filters: they shape every file the system writes.
    TKPdfExportOptions &PDFExport() { return FPDFExport; }
    TKSheetExportOptions &XLSXExport() { return FXLSXExport; }
    TKSheetExportOptions &XLSExport() { return FXLSExport; }
    QString &RTFExportCreator() { return FRTFCreator; }

    // Formatting helpers (templates reach them as functions).
    static QString FormatCurrency(const QVariant &Amount);
    static QString FormatPhoneNumber(const QString &PhoneNumber);
    QString FormatPostalCode(const QString &APostalCode) const;
    QString FormatPostalCode(const QString &APostalCode, int ACountryID) const;
    static QString FormatPostalCodeByFormat(const QString &APostalCode, const QString &AFormat);
    QString FormatSSN(const QString &SSN) const;
    QString FormatSSN(const QString &SSN, int ACountryID) const;
    QString FormatExportPostalCode(const QString &APostalCode, int ACountryID) const;
    static QString GetBoolString(bool Value);
    static QString GetBoolString(const QString &Value);
    static QString GetDuration(int AMinutes, bool AHideCountInfo = false);
    static QString GetTime(int AMinutes);
    static QDate GetFarBackDate();
    static QString GetLicenseCaption(const QString &APrefix);
    bool IsVelmara() const;
    QString GetAddress(const QString &AStreet, const QString &ACity, const QString &ARegion,
                       const QString &APostalCode, int ACountryID, int ALines) const;
    QString GetReportHeaderAddress(const QString &AStreet, const QString &ACity, const QString &ARegion,
                                   const QString &APostalCode, int ACountryID, const QString &APhoneNo,
                                   const QString &AFaxNo, const QString &AEmail, const QString &AWebSite,
                                   bool APhoneFaxAtALine = false, int ATotalLines = 6) const;
    static int GetFieldHeight(const QString &AText, const QString &AFontName, int AFontSize, double AFieldWidth);
    static bool ColorTooDark(quint32 AColor);
    static bool ValidHealthNumber(const QString &HealthNumber);
    static QString GetVersionCode(const QString &HealthNumber);

private:
    std::unique_ptr<TKalmoraFaxSettings> FFaxSettings;
    std::unique_ptr<TKalmoraEmailSettings> FEmailSettings;
    int FTitleLocationID = 0;
    TKPdfExportOptions FPDFExport;
    TKSheetExportOptions FXLSXExport;
    TKSheetExportOptions FXLSExport;
    QString FRTFCreator;
};

class TKalmoraAppTransportClient;

// The resources of the report screens: every request goes straight over the
// client's transport connection, without retries or dialogs, and the
// template designer is at hand.
class TKalmoraClientReportResources : public TKalmoraCustomReportResources
{
public:
    explicit TKalmoraClientReportResources(QObject *AOwner = nullptr);
    ~TKalmoraClientReportResources() override;

    TKalmoraAppTransportClient *Client() const { return FClient; }
    void SetClient(TKalmoraAppTransportClient *Value) { FClient = Value; }
    TKalmoraAppTransportClient *TransportClient() const override { return FClient; }

    // The settings, then the fax archive folder settled.
    void LoadSettings() override;

    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override;
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override;
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args) override;
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override;
    QVariant OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                       TDataSet *&ds) override;
    TDataSet *CreateQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                          const QVariantList &Args) override;

    void SaveReport(const QString &AFileName, QIODevice &AReportStream) override;
    void SaveOptions(int ReportID, const QString &ReportName, const QString &Options) override;
    bool DesignReport(TKReport &AReport, const TKPrintOptions &AOptions) override;

    // The designer's save command (report, save-as); false when unassigned.
    std::function<bool(TKReport *Report, bool SaveAs)> OnSaveReport;

private:
    TKalmoraAppTransportClient *FClient = nullptr;
};

// A report screen's resources over the central data module's connection,
// settings loaded; the caller owns it.
TKalmoraClientReportResources *CreateClientReportResources(int ACountryID, int AUserID, int ATitleLocationID);
