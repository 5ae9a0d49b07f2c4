// Faxes without fax hardware: a fax is an e-mail to a mail-to-fax gateway,
// the fax number at the gateway's domain, carrying a cover page ("FaxCover")
// and the report as PDFs. The fax job adds the size and attachment checks
// and a fax log entry on the server for every faxed report.
#pragma once

#include "Kit/KalmoraEmailReport.h"
#include "Catalogue/KalmoraModules.h"

#include <QDate>
#include <QDateTime>


namespace KalmoraReportSeams {
// The clock of fax log and reminder times.
constexpr TSeam<QDateTime()> FaxClock{"Report.FaxReport.Clock"};
} // namespace KalmoraReportSeams

class TKalmoraCustomFaxReport : public TKalmoraCustomEmailReport
{
public:
    // Faxes go out as mails through the fax account.
    explicit TKalmoraCustomFaxReport(QObject *AOwner = nullptr) : TKalmoraCustomEmailReport(AOwner)
    {
        MailAccount = TKalmoraMailAccountKind::Fax;
    }

    TKalmoraReportFaxMode Mode = rfmRegular;
    QString RecipientFax;
    int RecipientIndex = -1;
    QString Comment;
    int IncidentID = 0;
    int ContactID = 0;
    bool AddToContactLog = false;
    int ContactLogCategoryID = 0;
    int ResponsiblePartyID = 0;
    QDate FollowupDate = QDate::currentDate();
    bool CreateReminder = false;
    bool Completed = false;
    // The clock of the log and reminder times ("Report.FaxReport.Clock", else now).
    static QDateTime Now();

    bool PrepareDatasets(int ABatchIndex) override;
    int ReportID() override { return KalmoraScreens::FaxReport; }
    QString ReportName(int) override { return QStringLiteral("FaxCover"); }
    void Design() override;

    QString SendFax(int &ErrCode, TKalmoraPdfStreams *PDFStreams = nullptr);

    // The digits of a typed number.
    static QString FaxDigits(const QString &ANumber);
    // The digits as the gateway takes them: ten not starting with 1 get the leading 1.
    static QString GatewayFaxNumber(const QString &ANumber);
};

class TKalmoraFaxReport : public TKalmoraCustomFaxReport
{
public:
    using TKalmoraCustomFaxReport::TKalmoraCustomFaxReport;

    void WriteLog(TKalmoraCustomReport *AReport, int AccessMode) override;
    void EndExport(int ErrCode) override;
    void SendMail(int &ErrCode, bool AllInOne, QString &ErrMsg) override;

    // When a reminder of the fax's follow-up falls due: the follow-up date at
    // the next five minutes after now; null without a contact, a reminder or a date.
    QDateTime ReminderTime() const;
    // The follow-up date at the next five minutes after ANow's time of day.
    static QDateTime ReminderTimeOf(const QDate &AFollowupDate, const QDateTime &ANow);

    static constexpr qint64 MaxFaxBytes = 20 * 1024 * 1024;
};
