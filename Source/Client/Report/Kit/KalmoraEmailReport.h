// Reports sent as PDF attachments: an e-mail job carries no data of its own,
// its sub-reports are the real reports. It turns them into PDFs (one per
// report, one per batch, or all joined), mails them and cleans up.
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "KalmoraServerMail.h"
#include "ReportExport.h"
#include "Seams.h"
#include "Catalogue/KalmoraModules.h"

#include <QBuffer>
#include <QHash>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TKalmoraCustomEmailReport;

namespace KalmoraReportSeams {
// The certificates report mail servers are checked against (tests point it
// at their own mail server's): the one seam of every mail client, the
// server's included.
constexpr TSeam<QString()> SMTPCAFile = KalmoraMailSeams::CAFile;
} // namespace KalmoraReportSeams

// Once per message before it goes: the handler may change the addresses,
// subject and body, or skip the message.
using TKalmoraEmailBatchEvent =
    std::function<void(TKalmoraCustomEmailReport *Sender, int BatchIndex, QString &FromAddress,
                       QString &FromFullName, QString &ToAddress, QString &CcAddress, QString &Subject,
                       QStringList &Body, bool &Skip)>;

// PDFs kept in memory instead of files: the name each would have had and its
// data. The caller owns them.
using TKalmoraPdfStreams = std::vector<std::pair<QString, std::unique_ptr<QBuffer>>>;

class TKalmoraCustomEmailReport : public TKalmoraCustomReport
{
public:
    explicit TKalmoraCustomEmailReport(QObject *AOwner = nullptr);
    ~TKalmoraCustomEmailReport() override;

    QStringList &AttachedFiles() { return FAttachedFiles; }
    QString SMTPHost;
    int SMTPPort = 25;
    QString SSLType;
    QString Account;
    QString Password;
    // The account the server sends through; the settings above only serve
    // resources without a server.
    TKalmoraMailAccountKind MailAccount = TKalmoraMailAccountKind::Practice;
    QString Title;
    QString RecipientName, FromName, FromAddress, ToAddress, CC, Subject;
    QStringList Body;
    bool ArchiveFiles = false;
    int ReportPages = 0;
    TKalmoraEmailBatchEvent OnEmailBatch;
    // After the mail server accepted the message of the PDF at AIndex.
    std::function<void(TKalmoraCustomEmailReport *Sender, int AIndex)> OnEmailSent;
    // The batch of its report that the attached PDF at AIndex came from; -1
    // when it did not come from a batch run (a batch without pages makes no
    // PDF, so places and batches can differ).
    int AttachedBatch(int AIndex) const;
    // Certificates the mail server is checked against ("Mail.CAFile");
    // empty or unset: the system's store.
    static QString SMTPCAFile();

    void AfterPrint() override;
    void AfterPreview() override;
    int ReportID() override { return KalmoraScreens::EmailReport; }
    QString ReportName(int) override { return QString(); }
    bool PrepareReportTemplate(int ABatchIndex) override;
    // The designer edits the template under its own name, not the mail's title.
    void Design() override;

    virtual bool BeginExport();
    virtual void EndExport(int ErrCode);
    virtual void SendMail(int &ErrCode, bool AllInOne, QString &ErrMsg);
    virtual QString GetExportFileName(TKalmoraCustomReport *AReport, int ABatchIndex);

    void Clear();
    // Each returns the error text; ErrCode 0 when sent (or handed back in
    // stream mode), else one of the codes below.
    QString Email(int &ErrCode, TKalmoraPdfStreams *PDFStreams = nullptr);
    QString EmailAIO(int &ErrCode, TKalmoraPdfStreams *PDFStreams = nullptr);
    QString EmailBatch(int &ErrCode, bool AllInOne, TKalmoraPdfStreams *PDFStreams = nullptr);

    static constexpr int ErrNothingProduced = -1;
    static constexpr int ErrFaxCheck = -2;
    static constexpr int ErrNoMailServer = -9000;
    static constexpr int ErrConnect = -9001;
    static constexpr int ErrSend = -9002;

protected:
    // Producers: each adds names (or streams) to AList and the pages it made to ReportPages.
    bool AddPdf(const QString &AName, const TKPreparedPages &APages, const QString &APageNumbers, QStringList &AList,
                TKalmoraPdfStreams *AStreams);
    bool AddPdfData(const QString &AName, const QByteArray &AData, int APages, QStringList &AList,
                    TKalmoraPdfStreams *AStreams);
    bool MakeReportPdfs(TKalmoraCustomReport *AReport, QStringList &AList, TKalmoraPdfStreams *AStreams);
    bool MakeBatchPdfs(TKalmoraCustomReport *AReport, QStringList &AList, TKalmoraPdfStreams *AStreams);
    bool MakeJoinedPdf(QStringList &AList, TKalmoraPdfStreams *AStreams);
    bool SingleReport() const;
    TKPdfExportOptions MailPdfOptions(const QString &ATitle) const;
    // Stream mode hands the PDFs back; file mode mails them. ErrCode and text as the senders give.
    QString Deliver(int &ErrCode, bool AllInOne, TKalmoraPdfStreams *AStreams, TKalmoraPdfStreams &AMade);
    // BeginExport, the producer, delivery, EndExport (also when the producer raises).
    QString RunSend(int &ErrCode, bool AllInOne, TKalmoraPdfStreams *PDFStreams,
                    const std::function<bool(TKalmoraPdfStreams *)> &AProduce);

private:
    QStringList FAttachedFiles;
    QHash<QString, int> FBatchOfFile; // by file name
    bool FDesigning = false;
};

class TKalmoraEmailReport : public TKalmoraCustomEmailReport
{
public:
    using TKalmoraCustomEmailReport::TKalmoraCustomEmailReport;
    void EndExport(int ErrCode) override;
    void SendMail(int &ErrCode, bool AllInOne, QString &ErrMsg) override;
};
