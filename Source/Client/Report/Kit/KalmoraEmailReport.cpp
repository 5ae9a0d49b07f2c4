/*
 * Turns a mail job's sub-reports into PDFs and sends them or hands them back in memory. Email,
 * EmailAIO and EmailBatch each give RunSend a producer; RunSend calls BeginExport, the producer,
 * Deliver and EndExport in that order. Producers prepare pages, render them and pass the bytes to
 * AddPdfData, which writes a file or fills a buffer. The names end up in FAttachedFiles, whose
 * order decides which message carries which PDF, while ReportPages gathers the page total along
 * the way. ErrCode starts as ErrNothingProduced and turns 0 only in the delivery step, and
 * EndExport uses it to decide whether files stay.
 */
#include "Kit/KalmoraEmailReport.h"

#include "Finally.h"

#include "Kit/KalmoraPdfPageCount.h"
#include "Kit/KalmoraReportResources.h"
#include "KalmoraSMTPClient.h"
#include "ReportExport.h"
#include "ReportPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// qpdf's shared pointers are plain std::shared_ptr here.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#undef POINTERHOLDER_TRANSITION

#include <exception>

namespace KalmoraEmailReportLocal {

// These texts are read with fromLatin1, so they must stay within Latin-1. The %1 takes the path of
// the missing file.
const char *const NoMailServer = "Email Account was not setup properly";
const char *const NoRecipient = "The email has no recipient.";
const char *const MissingAttachment = "Can't find attachment file \"%1\"!";

// The pages of ATail appended after those of AHead, as one document.
QByteArray JoinPdfs(const QByteArray &AHead, const QByteArray &ATail)
{
    // Both documents must live until the write: qpdf reads the byte arrays in place, and pages
    // taken from another document may still fetch their stream data from it then. The head is the
    // base, so its document properties, such as the title, are the ones that remain. qpdf reports
    // a damaged document by throwing, which passes through to RunSend.
    QPDF head, tail;
    head.processMemoryFile("head.pdf", AHead.constData(), size_t(AHead.size()));
    tail.processMemoryFile("tail.pdf", ATail.constData(), size_t(ATail.size()));
    QPDFPageDocumentHelper to(head);
    // The second argument false appends at the end, which keeps the tail's pages in their order.
    for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(tail).getAllPages())
        to.addPage(page, false);
    QPDFWriter w(head);
    w.setOutputMemory();
    w.write();
    std::shared_ptr<Buffer> buf = w.getBufferSharedPointer();
    // QByteArray copies the bytes here, so the result outlives the writer's buffer.
    return QByteArray(reinterpret_cast<const char *>(buf->getBuffer()), qsizetype(buf->getSize()));
}

// Visits depth first, a report before its own sub-reports, and leaves out AReport itself. Entries
// that are null or point back to their parent are skipped; the nesting must hold no longer loops,
// since only the direct parent is compared. A report listed in two places is visited twice.
void WalkSubReports(TKalmoraCustomReport *AReport, const std::function<void(TKalmoraCustomReport *)> &AVisit)
{
    for (int i = 0; i < AReport->ReportCount(); ++i)
        if (TKalmoraCustomReport *sub = AReport->Reports(i); sub && sub != AReport) {
            AVisit(sub);
            WalkSubReports(sub, AVisit);
        }
}

} // namespace KalmoraEmailReportLocal

TKalmoraCustomEmailReport::TKalmoraCustomEmailReport(QObject *AOwner) : TKalmoraCustomReport(AOwner) {}

TKalmoraCustomEmailReport::~TKalmoraCustomEmailReport() = default;

QString TKalmoraCustomEmailReport::SMTPCAFile()
{
    return Seams::Call(KalmoraReportSeams::SMTPCAFile, [] { return QString(); });
}

// Logs the sub-reports at every depth, but not the mail job itself.
void TKalmoraCustomEmailReport::AfterPrint()
{
    KalmoraEmailReportLocal::WalkSubReports(this, [this](TKalmoraCustomReport *r) { WriteLog(r, 0); });
}

void TKalmoraCustomEmailReport::AfterPreview()
{
    KalmoraEmailReportLocal::WalkSubReports(this, [this](TKalmoraCustomReport *r) { WriteLog(r, 0); });
}

bool TKalmoraCustomEmailReport::PrepareReportTemplate(int ABatchIndex)
{
    if (!TKalmoraCustomReport::PrepareReportTemplate(ABatchIndex))
        return false;
    // The title names the PDFs; a designed template must be saved under its own name.
    if (!FDesigning)
        Engine().SetTemplateName(Title);
    return true;
}

void TKalmoraCustomEmailReport::Design()
{
    // While this is set, PrepareReportTemplate leaves the template name alone. The guard clears it
    // when the scope ends, also after an exception, so later mail runs use the title again.
    FDesigning = true;
    TFinally reset{[this] { FDesigning = false; }};
    TKalmoraCustomReport::Design();
}

// Works on a copy, so the title and any page range a producer sets on the result do not reach the
// options held by the resources. Resources must be set; RunSend checks that before a producer
// runs.
TKPdfExportOptions TKalmoraCustomEmailReport::MailPdfOptions(const QString &ATitle) const
{
    TKPdfExportOptions o = Resources()->PDFExport();
    o.Title = ATitle;
    return o;
}

bool TKalmoraCustomEmailReport::BeginExport()
{
    // False makes RunSend return at once, without EndExport and with ErrCode as its caller set it.
    if (!Resources())
        return false;
    // Mailed PDFs are plain documents: no PDF/A, no page backgrounds.
    TKPdfExportOptions &pdf = Resources()->PDFExport();
    // This is a reference into the resources, not a copy: MailPdfOptions picks these values up
    // later for each PDF.
    pdf.PdfA = false;
    pdf.Background = false;
    pdf.PageNumbers.clear();
    // Files attached before the run count towards the page total. A PDF counts at least one page
    // even if its count comes back as 0, other kinds count one, and missing files count none.
    // ReportPages is added to, not reset; Clear does that.
    for (const QString &file : std::as_const(FAttachedFiles)) {
        if (!QFileInfo(file).isFile())
            continue;
        if (QFileInfo(file).suffix().toUpper() == QLatin1String("PDF"))
            ReportPages += std::max(1, GetPdfPageCount(file));
        else
            ReportPages += 1;
    }
    return true;
}

void TKalmoraCustomEmailReport::EndExport(int ErrCode)
{
    SaveOptions();
    if (Resources())
        Resources()->PDFExport().PageNumbers.clear();
    // Only a successful run with ArchiveFiles keeps the files. After a failure they are removed
    // even when archiving is on.
    if (ErrCode == 0 && ArchiveFiles)
        return;
    // Runs backwards because removeAt shifts the later entries. The list also holds files attached
    // before the run, so they are deleted too. A name stays listed when its file does not exist,
    // as in stream mode, or cannot be removed.
    for (int i = int(FAttachedFiles.size()) - 1; i >= 0; --i)
        if (QFileInfo::exists(FAttachedFiles[i]) && QFile::remove(FAttachedFiles[i]))
            FAttachedFiles.removeAt(i);
}

int TKalmoraCustomEmailReport::AttachedBatch(int AIndex) const
{
    // The lookup goes by file name, not place, so it still holds after the senders put own pages
    // or earlier attachments in front.
    return AIndex >= 0 && AIndex < FAttachedFiles.size() ? FBatchOfFile.value(FAttachedFiles[AIndex], -1) : -1;
}

// The name is also the key of FBatchOfFile, so an override should give each batch a name of its
// own. With job J7 and batch index 4 of 12, the suffix is 005: several sub-reports give
// J7_Name_005.pdf, a single one J7_005.pdf, and a null AReport J7005.pdf.
QString TKalmoraCustomEmailReport::GetExportFileName(TKalmoraCustomReport *AReport, int ABatchIndex)
{
    TKalmoraCustomReport *report = AReport ? AReport : this;
    QString suffix;
    // Only reports with two or more batches get a number. It is 1-based and padded to three
    // digits; longer numbers are not cut.
    if (report->BatchCount() >= 2 && ABatchIndex >= 0)
        suffix = QString::number(ABatchIndex + 1).rightJustified(3, u'0');
    QString name;
    // ReportCount is that of the mail job, not of AReport: the report name is needed only where
    // several sub-reports share the job ID.
    if (AReport && ReportCount() > 1)
        name = ExportPath() + JobID() + u'_' + AReport->ReportName(ABatchIndex);
    else if (AReport)
        name = ExportPath() + JobID();
    if (AReport) {
        if (!suffix.isEmpty())
            name += u'_' + suffix;
    } else
        name = ExportPath() + JobID() + suffix;
    return name + QStringLiteral(".pdf");
}

// Readies the job for another mail. Addresses, server settings and title stay, and files already
// on disk are not touched.
void TKalmoraCustomEmailReport::Clear()
{
    ReportPages = 0;
    ClearReports();
    FAttachedFiles.clear();
    FBatchOfFile.clear();
    Body.clear();
    Subject.clear();
}

bool TKalmoraCustomEmailReport::AddPdfData(const QString &AName, const QByteArray &AData, int APages,
                                           QStringList &AList, TKalmoraPdfStreams *AStreams)
{
    if (AStreams) {
        auto buffer = std::make_unique<QBuffer>();
        // The data must be set before opening, as QBuffer refuses setData while open. Opening
        // leaves the position at 0, so the receiver reads from the start.
        buffer->setData(AData);
        buffer->open(QIODevice::ReadWrite);
        AStreams->emplace_back(AName, std::move(buffer));
        AList << AName;
        ReportPages += APages;
        return true;
    }
    // The export folder of a fresh installation does not exist yet.
    QDir().mkpath(QFileInfo(AName).absolutePath());
    QFile f(AName);
    // A short write counts as a failure, so a truncated PDF is not attached.
    if (!f.open(QIODevice::WriteOnly) || f.write(AData) != AData.size())
        return false;
    f.close();
    if (QFileInfo(AName).isFile()) {
        AList << AName;
        ReportPages += APages;
    }
    return true;
}

// Renders into memory first, so a failed export leaves no file behind. The title is the file name
// without folder and extension. Only selected pages are counted: range 4-5 of a 12-page set adds
// 2.
bool TKalmoraCustomEmailReport::AddPdf(const QString &AName, const TKPreparedPages &APages,
                                       const QString &APageNumbers, QStringList &AList, TKalmoraPdfStreams *AStreams)
{
    TKPdfExportOptions o = MailPdfOptions(QFileInfo(AName).completeBaseName());
    o.PageNumbers = APageNumbers;
    QBuffer data;
    data.open(QIODevice::ReadWrite);
    if (!ExportReportPDF(APages, data, o))
        return false;
    return AddPdfData(AName, data.data(), SelectedPageCount(APageNumbers, APages.Count()), AList, AStreams);
}

// Makes one PDF per report holding all its batches, then goes down into its sub-reports. A null
// entry is passed over as success, a report without pages makes no PDF, and the first failure ends
// the whole walk.
bool TKalmoraCustomEmailReport::MakeReportPdfs(TKalmoraCustomReport *AReport, QStringList &AList,
                                               TKalmoraPdfStreams *AStreams)
{
    if (!AReport)
        return true;
    // Lets waiting events run, so that a cancel pressed meanwhile is seen by the check below.
    QCoreApplication::processEvents();
    if (Terminated()) {
        StopReport();
        return false;
    }
    if (!AReport->PrepareReport())
        return false;
    if (AReport->PreviewPages().Count() > 0
        && !AddPdf(ExportPath() + AReport->JobID() + u'_' + AReport->ReportName(0) + QStringLiteral(".pdf"),
                   AReport->PreviewPages(), QString(), AList, AStreams))
        return false;
    for (int i = 0; i < AReport->ReportCount(); ++i)
        if (AReport->Reports(i) != AReport && !MakeReportPdfs(AReport->Reports(i), AList, AStreams))
            return false;
    return true;
}

// Prepares all batches of a report into one page set, notes which pages each batch produced, and
// exports the ranges afterwards. If batch 0 makes 3 pages, batch 1 none and batch 2 two, the
// ranges are 1-3 and 4-5, and the files carry 001 and 003.
bool TKalmoraCustomEmailReport::MakeBatchPdfs(TKalmoraCustomReport *AReport, QStringList &AList,
                                              TKalmoraPdfStreams *AStreams)
{
    if (!AReport || !AReport->BeforePrepare())
        return false;
    TKPreparedPages &pages = AReport->PreviewPages();
    QList<std::pair<QString, QString>> ranges; // page range, file name
    for (int i = 0; i < AReport->BatchCount(); ++i) {
        QCoreApplication::processEvents();
        if (Terminated()) {
            StopReport();
            // Once BeforePrepare has succeeded, each return from this loop calls AfterPrepare
            // first, so the pair stays matched.
            AReport->AfterPrepare();
            return false;
        }
        const int before = pages.Count();
        // A batch whose template step declines is left out; the others go on.
        if (!AReport->PrepareReportTemplate(i))
            continue;
        // The argument is true once pages exist, so that a batch adds to them; the noted ranges
        // depend on earlier pages staying in place.
        if (!AReport->Engine().PrepareReport(before > 0)) {
            AReport->AfterPrepare();
            return false;
        }
        if (pages.Count() > before) {
            ranges.append({QStringLiteral("%1-%2").arg(before + 1).arg(pages.Count()), GetExportFileName(AReport, i)});
            FBatchOfFile.insert(ranges.last().second, i);
        }
    }
    AReport->AfterPrepare();
    for (const auto &[range, name] : std::as_const(ranges)) {
        if (Terminated()) {
            StopReport();
            return false;
        }
        if (!AddPdf(name, pages, range, AList, AStreams))
            return false;
    }
    if (AReport == this)
        return true; // the job's own sub-reports are walked by the caller
    for (int i = 0; i < AReport->ReportCount(); ++i)
        if (AReport->Reports(i) != AReport && !MakeBatchPdfs(AReport->Reports(i), AList, AStreams))
            return false;
    return true;
}

// Prepares the sub-reports first and the job's own pages last, but puts the own pages in front.
// Success with AList still empty means there was nothing to send.
bool TKalmoraCustomEmailReport::MakeJoinedPdf(QStringList &AList, TKalmoraPdfStreams *AStreams)
{
    TKalmoraCustomReport *first = ReportCount() > 0 ? Reports(0) : nullptr;
    QByteArray reports;
    if (first) {
        if (!first->PrepareReports())
            return false;
        for (int i = 1; i < ReportCount(); ++i) {
            QCoreApplication::processEvents();
            if (Terminated()) {
                StopReport();
                return false;
            }
            if (Reports(i) && !Reports(i)->PrepareReports())
                return false;
            // Gathers all pages in the first sub-report, so PageNumbers counts through the reports
            // as one document. With reports of 4 and 6 pages, 1,3-5 picks 4 of 10, and page 5 is
            // the second report's first.
            first->AddReportPages(Reports(i));
        }
        if (first->PreviewPages().Count() > 0 && SelectedPageCount(PageNumbers, first->PreviewPages().Count()) > 0) {
            TKPdfExportOptions o = MailPdfOptions(first->ReportName(0));
            o.PageNumbers = PageNumbers;
            QBuffer data;
            data.open(QIODevice::ReadWrite);
            if (!ExportReportPDF(first->PreviewPages(), data, o))
                return false;
            reports = data.data();
            // Counted before the job's own pages are made: a fax cover states them.
            ReportPages += SelectedPageCount(PageNumbers, first->PreviewPages().Count());
        }
    }
    QByteArray document;
    int ownPages = 0;
    if (PrepareReport() && PreviewPages().Count() > 0) {
        ownPages = PreviewPages().Count();
        QBuffer own;
        own.open(QIODevice::ReadWrite);
        if (!ExportReportPDF(PreviewPages(), own, MailPdfOptions(Title)))
            return false;
        document = reports.isEmpty() ? own.data() : KalmoraEmailReportLocal::JoinPdfs(own.data(), reports);
    } else
        document = reports; // a job without pages of its own still sends its reports
    if (document.isEmpty())
        return true;
    QString base = first ? first->ReportName(0) : QString();
    if (base.isEmpty())
        base = ReportName(0);
    // Only the own pages are passed as the count, because the reports' pages were added to
    // ReportPages above.
    return AddPdfData(ExportPath() + JobID() + u'_' + base + QStringLiteral(".pdf"), document, ownPages, AList,
                      AStreams);
}

bool TKalmoraCustomEmailReport::SingleReport() const
{
    // A page range forces the joined form, as MakeJoinedPdf is the only producer that applies
    // PageNumbers.
    return (ReportCount() == 1 && Reports(0) && Reports(0)->BatchCount() == 1) || !PageNumbers.isEmpty();
}

QString TKalmoraCustomEmailReport::Deliver(int &ErrCode, bool AllInOne, TKalmoraPdfStreams *AStreams,
                                           TKalmoraPdfStreams &AMade)
{
    if (AStreams) {
        // Handed back in attachment order; earlier attachments come without data.
        for (const QString &name : std::as_const(FAttachedFiles)) {
            // Entries whose buffer was already moved out are passed over, so two PDFs of the same
            // name are each handed back once.
            auto it = std::find_if(AMade.begin(), AMade.end(), [&](const auto &p) { return p.first == name && p.second; });
            AStreams->emplace_back(name, it != AMade.end() ? std::move(it->second) : nullptr);
        }
        ErrCode = 0;
        return QString();
    }
    QString msg;
    SendMail(ErrCode, AllInOne, msg);
    return msg;
}

QString TKalmoraCustomEmailReport::RunSend(int &ErrCode, bool AllInOne, TKalmoraPdfStreams *PDFStreams,
                                           const std::function<bool(TKalmoraPdfStreams *)> &AProduce)
{
    // The text is empty here and also when the producer returns false; callers tell these cases
    // from success by ErrCode, which is still ErrNothingProduced.
    if (!Resources() || !BeginExport())
        return QString();
    TKalmoraPdfStreams made;
    QString msg;
    try {
        if (AProduce(PDFStreams ? &made : nullptr))
            msg = Deliver(ErrCode, AllInOne, PDFStreams, made);
    } catch (...) {
        // Cleans up before the exception goes on, so the files listed so far do not stay behind.
        EndExport(ErrCode);
        throw;
    }
    EndExport(ErrCode);
    return msg;
}

QString TKalmoraCustomEmailReport::Email(int &ErrCode, TKalmoraPdfStreams *PDFStreams)
{
    ErrCode = ErrNothingProduced;
    if (SingleReport())
        return EmailAIO(ErrCode, PDFStreams);
    return RunSend(ErrCode, true, PDFStreams, [this](TKalmoraPdfStreams *streams) {
        QStringList kept = FAttachedFiles;
        bool ok = true;
        for (int i = 0; ok && i < ReportCount(); ++i)
            ok = MakeReportPdfs(Reports(i), kept, streams);
        QStringList own;
        // Having no own pages is no failure; ok turns false only if their export fails.
        if (ok && PrepareReport() && PreviewPages().Count() > 0)
            ok = AddPdf(ExportPath() + JobID() + u'_' + ReportName(0) + QStringLiteral(".pdf"), PreviewPages(),
                        QString(), own, streams);
        // Set even when ok is false, because EndExport deletes only what this list names.
        FAttachedFiles = own + kept;
        return ok;
    });
}

QString TKalmoraCustomEmailReport::EmailAIO(int &ErrCode, TKalmoraPdfStreams *PDFStreams)
{
    ErrCode = ErrNothingProduced;
    return RunSend(ErrCode, true, PDFStreams, [this](TKalmoraPdfStreams *streams) {
        const QStringList kept = FAttachedFiles;
        QStringList joined;
        FAttachedFiles.clear();
        // An empty result becomes false here, so no mail goes out when no page was made.
        const bool ok = MakeJoinedPdf(joined, streams) && !joined.isEmpty();
        FAttachedFiles = joined + kept;
        return ok;
    });
}

QString TKalmoraCustomEmailReport::EmailBatch(int &ErrCode, bool AllInOne, TKalmoraPdfStreams *PDFStreams)
{
    ErrCode = ErrNothingProduced;
    if (AllInOne && SingleReport())
        return EmailAIO(ErrCode, PDFStreams);
    return RunSend(ErrCode, AllInOne, PDFStreams, [this](TKalmoraPdfStreams *streams) {
        QStringList list;
        bool ok = true;
        for (int i = 0; ok && i < ReportCount(); ++i)
            ok = MakeBatchPdfs(Reports(i), list, streams);
        QStringList own;
        // ReportName is empty in this class, so this step runs only for a derived job that names a
        // template.
        if (ok && !ReportName(0).isEmpty())
            ok = MakeBatchPdfs(this, own, streams);
        // The job's own pages (a fax cover) lead, as in the other ways of sending.
        FAttachedFiles = own + FAttachedFiles + list;
        return ok;
    });
}

// Sends over one connection and stops at the first send error; messages accepted before it stay
// sent.
void TKalmoraCustomEmailReport::SendMail(int &ErrCode, bool AllInOne, QString &ErrMsg)
{
    ErrCode = 0;
    ErrMsg.clear();
    const int port = SMTPPort <= 0 ? 25 : SMTPPort;
    if (SMTPHost.trimmed().isEmpty()) {
        ErrCode = ErrNoMailServer;
        ErrMsg = QString::fromLatin1(KalmoraEmailReportLocal::NoMailServer);
        return;
    }
    TKalmoraServerMailClient client(Resources(), MailAccount);
    client.Host = SMTPHost;
    client.Port = QString::number(port);
    client.SslType = SSLType == QLatin1String("I") ? sslImplicit : SSLType == QLatin1String("E") ? sslExplicity : sslNone;
    client.CAFile = SMTPCAFile();
    try {
        if (!client.Connect(Account, Password)) {
            ErrCode = ErrConnect;
            ErrMsg = client.ErrorMessage().isEmpty() ? QStringLiteral("The mail server could not be reached.")
                                                     : client.ErrorMessage();
            return;
        }
    } catch (const std::exception &e) {
        ErrCode = ErrConnect;
        ErrMsg = QString::fromLocal8Bit(e.what());
        return;
    }
    // Without attachments one message still goes, so an empty run never reports success unsent.
    const int count = AllInOne ? 1 : std::max<int>(1, int(FAttachedFiles.size()));
    bool unaddressed = false;
    try {
        for (int i = 0; i < count; ++i) {
            // Fresh copies for each message, so what the handler changes does not carry over to
            // the next.
            QString subject = Subject, from = FromAddress, fromName = FromName, to = ToAddress, cc = CC;
            QStringList body = Body;
            bool skip = false;
            if (OnEmailBatch)
                OnEmailBatch(this, i, from, fromName, to, cc, subject, body, skip);
            if (skip)
                continue;
            client.EmailFrom = from;
            client.EmailFromFullName = fromName;
            // With no main recipient the copy address takes its place and is cleared, so it is not
            // addressed twice.
            if (to.trimmed().isEmpty()) {
                to = cc;
                cc.clear();
            }
            if (to.trimmed().isEmpty()) {
                // A message without an address does not hold up the others; it is reported after
                // the loop unless a send error came first.
                unaddressed = true;
                continue;
            }
            QStringList files;
            if (AllInOne)
                files = FAttachedFiles;
            else if (i < FAttachedFiles.size())
                files << FAttachedFiles[i];
            const QString err = client.MailSync(to, cc, subject, body.join(QStringLiteral("\r\n")), files);
            if (!err.isEmpty()) {
                ErrCode = ErrSend;
                ErrMsg = err;
                break;
            }
            if (OnEmailSent)
                OnEmailSent(this, i);
        }
    } catch (const std::exception &e) {
        ErrCode = ErrSend;
        ErrMsg = QString::fromLocal8Bit(e.what());
    }
    if (ErrCode == 0 && unaddressed) {
        ErrCode = ErrSend;
        ErrMsg = QString::fromLatin1(KalmoraEmailReportLocal::NoRecipient);
    }
    client.Disconnect();
}

void TKalmoraEmailReport::EndExport(int ErrCode)
{
    // Logging is limited to successful runs, which include PDFs handed back in memory.
    if (ErrCode == 0 && Resources() && Resources()->GlobalSettings() && Resources()->GlobalSettings()->RecordViewLog())
        KalmoraEmailReportLocal::WalkSubReports(this, [this](TKalmoraCustomReport *r) { WriteLog(r, 4); });
    TKalmoraCustomEmailReport::EndExport(ErrCode);
}

void TKalmoraEmailReport::SendMail(int &ErrCode, bool AllInOne, QString &ErrMsg)
{
    ErrCode = 0;
    // All attachments are checked before connecting, so one missing file stops the whole run with
    // nothing sent. The search runs from the end, so the last missing file is the one named.
    for (int i = int(AttachedFiles().size()) - 1; i >= 0; --i)
        if (!QFileInfo::exists(AttachedFiles()[i])) {
            ErrCode = ErrSend;
            ErrMsg = QString::fromLatin1(KalmoraEmailReportLocal::MissingAttachment).arg(AttachedFiles()[i]);
            return;
        }
    TKalmoraCustomEmailReport::SendMail(ErrCode, AllInOne, ErrMsg);
}
