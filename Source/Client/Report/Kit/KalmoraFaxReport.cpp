/*
 * Sends a fax as an e-mail and records it on the server. PrepareDatasets supplies the cover page's
 * values, SendFax picks the mail route by Mode, and SendMail checks the attachments before the
 * base class mails them. EndExport logs the faxed reports, and only when the error code is 0. Log
 * and reminder times both come from Now, so replacing that clock changes them together.
 */
#include "Kit/KalmoraFaxReport.h"

#include "DateUtils.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFileInfo>

namespace KalmoraFaxReportLocal {

const char *const NoAttachments = "There are no fax attachments! No fax will be sent.";
// Keep the figure in step with MaxFaxBytes, which is 20 * 1024 * 1024 = 20971520 bytes.
const char *const TooBig = "The total size of fax attachment(s) can not exceed 20 Megabytes.";
const char *const MissingAttachment = "Can't find attachment file \"%1\"!";

} // namespace KalmoraFaxReportLocal

bool TKalmoraCustomFaxReport::PrepareDatasets(int ABatchIndex)
{
    // Only the cover shows "<N/A>" here; the Comment field itself is not changed.
    const QString comment = Comment.trimmed().isEmpty() ? QStringLiteral("<N/A>") : Comment;
    AddParam(QStringLiteral("RecipientName"), rptString, RecipientName);
    AddParam(QStringLiteral("RecipientNumber"), rptString,
             Resources() ? TKalmoraCustomReportResources::FormatPhoneNumber(RecipientFax) : RecipientFax);
    AddParam(QStringLiteral("ReportPages"), rptInteger, ReportPages);
    AddParam(QStringLiteral("FaxComment"), rptString, comment);
    // Resources and fax settings may each be null, and the footer is then empty.
    AddParam(QStringLiteral("FaxFooter"), rptString,
             Resources() && Resources()->FaxSettings() ? Resources()->FaxSettings()->Footer() : QString());
    return TKalmoraCustomEmailReport::PrepareDatasets(ABatchIndex);
}

void TKalmoraCustomFaxReport::Design()
{
    // The designer shows the cover filled with sample values; the real ones come back after.
    const QString name = RecipientName, fax = RecipientFax, comment = Comment;
    const int pages = ReportPages;
    RecipientName = QStringLiteral("Springfield Family Medicine");
    RecipientFax = QStringLiteral("2175550142");
    ReportPages = 10;
    Comment = QStringLiteral("Test Fax Cover Page");
    // The sample recipient must not stay in the job if the designer throws, so the real values are
    // put back before the exception travels on.
    try {
        TKalmoraCustomEmailReport::Design();
    } catch (...) {
        RecipientName = name, RecipientFax = fax, Comment = comment, ReportPages = pages;
        throw;
    }
    RecipientName = name, RecipientFax = fax, Comment = comment, ReportPages = pages;
}

QString TKalmoraCustomFaxReport::SendFax(int &ErrCode, TKalmoraPdfStreams *PDFStreams)
{
    switch (Mode) {
    case rfmBatch: return EmailBatch(ErrCode, true, PDFStreams);
    case rfmAIO: return EmailAIO(ErrCode, PDFStreams);
    // Covers rfmRegular, the initial Mode, and any value without a case of its own.
    default: return Email(ErrCode, PDFStreams);
    }
}

QDateTime TKalmoraCustomFaxReport::Now()
{
    return Seams::Call(KalmoraReportSeams::FaxClock, [] { return QDateTime::currentDateTime(); });
}

// Keeps ASCII digits only, which QChar::isDigit would not guarantee: "(217) 555-0142" gives
// "2175550142".
QString TKalmoraCustomFaxReport::FaxDigits(const QString &ANumber)
{
    QString digits;
    for (QChar c : ANumber)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

QString TKalmoraCustomFaxReport::GatewayFaxNumber(const QString &ANumber)
{
    QString digits = FaxDigits(ANumber);
    // "217-555-0142" becomes "12175550142". Numbers of any other length, or ten digits already
    // starting with 1, pass through as bare digits; nothing is rejected here.
    if (digits.size() == 10 && !digits.startsWith(u'1'))
        digits.prepend(u'1');
    return digits;
}

QDateTime TKalmoraFaxReport::ReminderTime() const
{
    // A null time means no reminder, and WriteLog sends it as 0.
    if (ContactID <= 0 || !CreateReminder || !FollowupDate.isValid())
        return QDateTime();
    return ReminderTimeOf(FollowupDate, Now());
}

QDateTime TKalmoraFaxReport::ReminderTimeOf(const QDate &AFollowupDate, const QDateTime &ANow)
{
    return NextFiveMinuteMark(AFollowupDate, ANow);
}

void TKalmoraFaxReport::WriteLog(TKalmoraCustomReport *AReport, int)
{
    if (!AReport || AReport->ReportID() <= 0)
        return;
    const QDateTime now = Now();
    const QDateTime reminder = ReminderTime();
    // The values are passed by position, so their order has to match what CreateFaxLog expects.
    // The comment is cut to 4096 characters.
    CallFunc(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("CreateFaxLog"),
             {JobID(), now.date(), now, RecipientFax, Comment.left(4096), IncidentID, AReport->ReportID(),
              BoolToYN(AddToContactLog), ContactID, ContactLogCategoryID, now,
              RecipientName, ResponsiblePartyID, FollowupDate, BoolToYN(Completed),
              reminder.isValid() ? QVariant(reminder) : QVariant(0)});
}

void TKalmoraFaxReport::EndExport(int ErrCode)
{
    if (ErrCode == 0 && Resources())
        for (int i = 0; i < ReportCount(); ++i)
            if (TKalmoraCustomReport *sub = Reports(i)) {
                // Visits a report and then its nested reports, logging each visited one with an ID
                // above zero. The lambda needs a named std::function to call itself, and the
                // comparison with r stops endless recursion when a report lists itself. This
                // class's WriteLog ignores the second argument.
                std::function<void(TKalmoraCustomReport *)> walk = [&](TKalmoraCustomReport *r) {
                    WriteLog(r, 5);
                    for (int k = 0; k < r->ReportCount(); ++k)
                        if (r->Reports(k) && r->Reports(k) != r)
                            walk(r->Reports(k));
                };
                walk(sub);
            }
    TKalmoraCustomFaxReport::EndExport(ErrCode);
}

void TKalmoraFaxReport::SendMail(int &ErrCode, bool AllInOne, QString &ErrMsg)
{
    ErrCode = 0;
    ErrMsg.clear();
    const QStringList &files = AttachedFiles();
    if (files.isEmpty()) {
        ErrCode = ErrFaxCheck;
        ErrMsg = QString::fromLatin1(KalmoraFaxReportLocal::NoAttachments);
        return;
    }
    qint64 total = 0;
    for (const QString &f : files) {
        const QFileInfo info(f);
        // A missing file ends the count; the loop after the size check reports it. If the files
        // before it already exceed the limit, the size error comes first.
        if (!info.isFile())
            break;
        total += info.size();
    }
    // Exactly 20971520 bytes still pass.
    if (total > MaxFaxBytes) {
        ErrCode = ErrFaxCheck;
        ErrMsg = QString::fromLatin1(KalmoraFaxReportLocal::TooBig);
        return;
    }
    // Runs from the end, so with several files missing the message names the last one in the list.
    for (int i = int(files.size()) - 1; i >= 0; --i)
        if (!QFileInfo::exists(files[i])) {
            ErrCode = ErrSend;
            ErrMsg = QString::fromLatin1(KalmoraFaxReportLocal::MissingAttachment).arg(files[i]);
            return;
        }
    TKalmoraCustomFaxReport::SendMail(ErrCode, AllInOne, ErrMsg);
}
