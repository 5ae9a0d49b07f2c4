/*
 * Runs the print and fax options for a list of clinical documents. On initialising, the
 * comma-separated entries from the module are split into printable documents, kept in FDocuments,
 * and stored files, moved to FAttachedFiles; what is left in each list decides between fax mode
 * and the general page. ApplyOptions hands only the printable entries to the report, while SendFax
 * fetches the stored files from the server and attaches them to the fax job. The lock state comes
 * from the server while the general page is set up, so the locked look is applied last.
 */
#include "Modules/Clinical/Report.UI.Document.h"

#include "DB.h"
#include "Kit/KalmoraFaxReport.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/OrbelCustomModule.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Clinical/Report.Document.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace ReportUIDocumentLocal {

const TKalmoraModuleRegistrar<TKalmoraDocumentReportModule> Registrar;

using namespace KalmoraReportControls;

constexpr qint64 WriteBlock = 1048576;

// The title of one kind of printable document; empty for none.
QString KindTitle(int ADocNameID)
{
    static const char *const builtIn[] = {"Physical/Occupational Therapy Evaluation", "Cervical Evaluation",
                                          "Lumbar Evaluation", "Re-Evaluation", "Discharge Summary"};
    // A positive kind is a customized document, and -1 to -5 pick a built-in title: -1 gives index
    // 0, the therapy evaluation, and -5 gives index 4, the discharge summary. Kind 0 and anything
    // below -5 have no title.
    if (ADocNameID > 0)
        return QStringLiteral("Customized Document");
    return ADocNameID <= -1 && ADocNameID >= -5 ? QString::fromLatin1(builtIn[-ADocNameID - 1]) : QString();
}

// A stored file is faxed as it is; the publisher and word-processor kinds print.
bool IsStoredFile(int ADocNameID, const QString &AFileType)
{
    return ADocNameID == 0 && AFileType != QLatin1String("PUB") && AFileType != QLatin1String("WPD");
}

QString TimeStamp()
{
    return TKalmoraReportOptionDialogModuleForm::Now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

// The file name of a stored document: its ID, then the name it was stored
// under, or "Fax" with the time and its type.
QString StoredFileName(int ADocumentID, const QString &ALocation, const QString &AFileType)
{
    QString name = ALocation.trimmed();
    // Cuts after the last slash of either style. Without one both searches give -1, so the cut
    // starts at 0 and keeps the whole name; a location ending in a slash leaves nothing and takes
    // the fallback below. For ID 12, "scans\a.pdf" becomes "12a.pdf".
    name = name.mid(std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\')) + 1);
    if (name.isEmpty())
        name = QStringLiteral("Fax") + TimeStamp() + u'.' + AFileType.trimmed();
    return QString::number(ADocumentID) + name;
}

// A name already taken gets the time before its extension.
QString FreeFileName(const QString &APath)
{
    if (!QFileInfo::exists(APath))
        return APath;
    const QFileInfo info(APath);
    const QString suffix = info.suffix();
    // Drops the suffix and its dot: "12a.pdf" has the suffix "pdf", so four characters go, and the
    // result is "12a", the time stamp and ".pdf".
    const QString stem = suffix.isEmpty() ? APath : APath.left(APath.size() - suffix.size() - 1);
    return stem + TimeStamp() + (suffix.isEmpty() ? QString() : u'.' + suffix);
}

bool WriteInBlocks(const QString &APath, const QByteArray &AContent)
{
    QFile file(APath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Writes at most WriteBlock bytes at a time, the last block being whatever remains: 2,500,000
    // bytes go out as 1,048,576 twice and then 402,848.
    for (qint64 at = 0; at < AContent.size(); at += WriteBlock)
        if (file.write(AContent.constData() + at, std::min(WriteBlock, AContent.size() - at)) < 0)
            return false;
    return true;
}

} // namespace ReportUIDocumentLocal

TKalmoraDocumentReportModuleForm::TKalmoraDocumentReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    using namespace ReportUIDocumentLocal;
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"DocumentList").OptionsCaption));
    actExport->setVisible(false);
    grpDetails = Named(new QGroupBox(QStringLiteral("Details ")), "grpDetails");
    auto *rows = new QVBoxLayout(grpDetails);
    AddDetailBoxes(nullptr, rows);
    lblLockedInfo = Named(new QLabel(QStringLiteral("Warning: The options above will be ignored for all locked documents!")),
                          "lblLockedInfo");
    // The label starts hidden; ShowLockState shows it when only some of the documents are locked.
    lblLockedInfo->setWordWrap(true);
    lblLockedInfo->hide();
    tshGeneral = AddGeneralPage(pgcOptions, {grpDetails, lblLockedInfo});
}

TKalmoraDocumentReportModuleForm::~TKalmoraDocumentReportModuleForm() = default;

TKalmoraReportClass TKalmoraDocumentReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraDocumentReport>;
}

void TKalmoraDocumentReportModuleForm::SortEntries(bool &ACustomized, bool &AOneKind)
{
    ACustomized = AOneKind = false;
    bool first = true;
    int previous = 0;
    // Runs from the end because takeAt shifts the entries behind it, which have been handled by
    // then. Prepending keeps the stored files in their original order.
    for (qsizetype i = FDocuments.size() - 1; i >= 0; --i) {
        int document = -1, kind = 0;
        QString type;
        TKalmoraCustomDocumentReport::ExtractPath(FDocuments[i], document, kind, type);
        // An entry without a positive document ID stays in the list and has no say in the kind
        // flags.
        if (document <= 0)
            continue;
        if (ReportUIDocumentLocal::IsStoredFile(kind, type))
            FAttachedFiles.prepend(FDocuments.takeAt(i));
        else if (kind > 0)
            ACustomized = true;
        // Any two customized documents count as one kind.
        if (first)
            AOneKind = true;
        else if (kind != previous && !(kind > 0 && previous > 0))
            AOneKind = false;
        first = false;
        previous = kind;
    }
}

void TKalmoraDocumentReportModuleForm::ShowFaxMode(bool AOneKind, QString &AKindTitle)
{
    tshGeneral->SetTabVisible(false);
    tshGeneral->hide();
    pgcOptions->SetActivePage(tshPrinter);
    // Selected by code, so PrinterChanged is called by hand to let the rest of the dialog follow;
    // then the box is locked to the fax printer.
    cbxPrinter->SetAsValue(KalmoraReportOptions::FaxPrinterValue);
    PrinterChanged();
    cbxPrinter->setEnabled(false);
    actProperties->setEnabled(true);
    if (AOneKind)
        AKindTitle = QStringLiteral("Imported/Scanned Document");
    MainReport()->SetFaxing(true);
}

void TKalmoraDocumentReportModuleForm::ShowGeneralPage(bool ACustomized, bool AOneKind, QString &AKindTitle)
{
    // Also takes back what ShowFaxMode did when the list holds both sorts: the tab returns, the
    // default printer replaces the fax printer and the box is unlocked.
    tshGeneral->SetTabVisible(true);
    tshGeneral->show();
    pgcOptions->SetActivePage(tshGeneral);
    for (int i = 0; i < FPrinters.size(); ++i)
        if (FPrinters[i].IsDefault && i < cbxPrinter->Items()->Count())
            cbxPrinter->SetItemIndex(i);
    cbxPrinter->setEnabled(true);
    PrinterChanged();
    actPrint->setEnabled(cbxPrinter->Items()->Count() > 0);
    actProperties->setEnabled(true);
    chkIncludeSignatureDate->setEnabled(ACustomized);
    if (AOneKind) {
        int document = -1, kind = 0;
        QString type;
        // With one kind in the list, the first entry can speak for all of them.
        TKalmoraCustomDocumentReport::ExtractPath(FDocuments.first(), document, kind, type);
        AKindTitle = ReportUIDocumentLocal::KindTitle(kind);
    }
    // The server answers for the whole comma-joined list with a single lock state, not one for
    // each document.
    if (Resources())
        FLockedStatus = Resources()
                            ->CallFunc(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("DocumentsInOrder"),
                                       {FDocuments.join(u',')})
                            .toInt();
}

void TKalmoraDocumentReportModuleForm::ShowLockState()
{
    // State 2 only warns and leaves the boxes usable, because the options still count for the
    // unlocked documents. State 1 goes on to disable them.
    lblLockedInfo->setVisible(FLockedStatus == 2);
    if (FLockedStatus != 1)
        return;
    for (QCheckBox *box : DetailBoxes())
        box->setEnabled(false);
    QString caption = windowTitle();
    // Turns "Discharge Summary Options" into "Discharge Summary (Locked) Options". The test above
    // keeps a second pass from adding the mark again.
    if (!caption.contains(QLatin1String("(Locked)")))
        setWindowTitle(caption.replace(QLatin1String(" Options"), QLatin1String(" (Locked) Options")));
}

void TKalmoraDocumentReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    // Reset because only ShowGeneralPage asks for the state; a list of nothing but stored files
    // keeps 0.
    FLockedStatus = 0;
    FDocuments.clear();
    for (const QString &entry : Module()->GetContexts(QStringLiteral("Documents")).toString().split(u','))
        if (!entry.trimmed().isEmpty())
            FDocuments << entry.trimmed();
    FAttachedFiles.clear();
    bool customized = false, oneKind = false;
    SortEntries(customized, oneKind);
    const QString caption = windowTitle();
    QString kindTitle;
    // Fax mode needs both a stored file and the fax entry in the printer list, matched by its full
    // "name=value" text.
    if (!FAttachedFiles.isEmpty() && cbxPrinter->Items()->IndexOf(QStringLiteral("Kalmora Fax=")
                                                                  + KalmoraReportOptions::FaxPrinterValue) >= 0)
        ShowFaxMode(oneKind, kindTitle);
    // Runs after ShowFaxMode on purpose of order: with printable documents present, the general
    // page has the last word on page, printer and title.
    if (!FDocuments.isEmpty())
        ShowGeneralPage(customized, oneKind, kindTitle);
    // Worked out again from the printer now selected, since the general page may have replaced the
    // fax printer.
    MainReport()->SetFaxing(cbxPrinter->Items()->Count() > 0 && FaxChosen());
    if (!kindTitle.isEmpty() && kindTitle != caption)
        setWindowTitle(QStringLiteral("%1 Options").arg(kindTitle).trimmed());
    // Has to follow the new title, because it inserts the locked mark before the word "Options".
    ShowLockState();
}

void TKalmoraDocumentReportModuleForm::KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewShowing(Sender, AModule);
    // A hidden general tab is the sign of fax mode. The title was settled on initialising, so
    // false is passed and the title argument is left unused.
    if (!tshGeneral->TabVisible()) {
        QString unchanged;
        ShowFaxMode(false, unchanged);
    }
}

void TKalmoraDocumentReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraReportOptionDialogModuleForm::LoadOptions(AXml);
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    // Each row pairs an option name with a pointer to the member holding its box, so a new row in
    // the table is loaded without a change here.
    for (const TRow &d : DetailRows())
        LoadOptionValue(AXml, QLatin1String(d.Option), this->*d.Field);
}

bool TKalmoraDocumentReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (auto *r = ReportOfClass<TKalmoraDocumentReport>(AReport)) {
        // Printable entries only; the stored files travel through SendFax.
        r->Documents = FDocuments;
        CopyDetails(*r);
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}

int TKalmoraDocumentReportModuleForm::GetFaxRecipients(TStrings *AList)
{
    const int inherited = TKalmoraReportOptionDialogModuleForm::GetFaxRecipients(AList);
    if (!Resources() || !AList || !Module())
        return inherited;
    const int incident = Module()->GetContexts(QStringLiteral("IncidentID")).toInt();
    const int client = Module()->GetContexts(QStringLiteral("ClientID")).toInt();
    // The incident goes first, then the client, then the first printable document; the second
    // argument changes with the sort of ID passed. With none of them, as for a fax of stored files
    // alone without a context, the base result stands.
    if (incident > 0)
        return Resources()->GetFaxRecipients(incident, 1, AList);
    if (client > 0)
        return Resources()->GetFaxRecipients(client, 2, AList);
    if (!FDocuments.isEmpty()) {
        int document = -1, kind = 0;
        QString type;
        TKalmoraCustomDocumentReport::ExtractPath(FDocuments.first(), document, kind, type);
        return Resources()->GetFaxRecipients(document, 6, AList);
    }
    return inherited;
}

QString TKalmoraDocumentReportModuleForm::WriteStoredFile(const QString &AEntry, const QString &AFolder, bool &AFailed)
{
    int id = -1, kind = 0;
    QString type;
    TKalmoraCustomDocumentReport::ExtractPath(AEntry, id, kind, type);
    std::unique_ptr<TDataSet> document(Resources()->OpenQuery(QLatin1String(KalmoraServiceNames::Documentation),
                                                              QStringLiteral("DOCUMENT_DETAIL"),
                                                              {QStringLiteral("DocumentID")}, {id}));
    std::unique_ptr<TDataSet> storage(Resources()->OpenQuery(QLatin1String(KalmoraServiceNames::Storage),
                                                             QStringLiteral("STORAGE_DETAIL"),
                                                             {QStringLiteral("StorageID")}, {id}));
    // AFailed tells a query that gave no data set, which makes SendFax stop, from a missing
    // record, which only yields an empty path.
    AFailed = !document || !storage;
    if (AFailed || document->RecordCount() == 0 || storage->RecordCount() == 0)
        return QString();
    const TField *stored = storage->FieldByName(QStringLiteral("STORAGE_CONTENT"));
    QByteArray content = stored->IsNull() ? QByteArray() : stored->AsBytes();
    // Only content flagged "Y" is unpacked, in place; the length test keeps an empty array away
    // from DecompressStream.
    if (document->FieldByName(QStringLiteral("COMPRESSED"))->AsString() == QLatin1String("Y") && !content.isEmpty())
        DecompressStream(content);
    // Nothing to send is no page of the fax.
    if (content.isEmpty())
        return QString();
    const QString path = ReportUIDocumentLocal::FreeFileName(
        AFolder + ReportUIDocumentLocal::StoredFileName(id, document->FieldByName(QStringLiteral("LOCATION"))->AsString(),
                                                        document->FieldByName(QStringLiteral("FILE_TYPE"))->AsString()));
    return ReportUIDocumentLocal::WriteInBlocks(path, content) && QFileInfo::exists(path) ? path : QString();
}

void TKalmoraDocumentReportModuleForm::SendFax(int &ErrCode, QString &ErrMsg)
{
    ErrMsg.clear();
    // Stays -1 on the early returns below; past them, the base call gets the chance to set the
    // result.
    ErrCode = -1;
    TKalmoraFaxReport *fax = FaxReport();
    if (!fax || !Resources())
        return;
    fax->AttachedFiles().clear();
    // Clinical files never stay behind in a shared folder: the folder is the
    // user's own and goes with its files once the fax has been sent or has failed.
    const QString temp = GetTempFolder();
    // Qt replaces the X characters to make a unique folder and deletes it when this object goes
    // out of scope, so it has to live until the base SendFax has returned.
    QTemporaryDir folder(temp + QStringLiteral("KalmoraFax-XXXXXX"));
    if (!FAttachedFiles.isEmpty() && (temp.isEmpty() || !folder.isValid())) {
        ErrMsg = QStringLiteral("The fax attachments could not be written.");
        return;
    }
    // A practice that archives its faxes keeps the stored files with the
    // fax's own pages in its archive folder.
    QString base = folder.path() + u'/';
    // The archive folder is used only if it exists or can be created; otherwise the files go to
    // the temporary folder.
    if (fax->ArchiveFiles && !fax->ExportPath().isEmpty() && QDir().mkpath(fax->ExportPath()))
        base = QDir(fax->ExportPath()).absolutePath() + u'/';
    // Backward again, so that removeAt does not disturb the entries still to come and prepend
    // restores the original order.
    for (qsizetype i = FAttachedFiles.size() - 1; i >= 0; --i) {
        bool failed = false;
        const QString path = WriteStoredFile(FAttachedFiles[i], base, failed);
        if (failed)
            return;
        if (path.isEmpty())
            FAttachedFiles.removeAt(i);
        else
            fax->AttachedFiles().prepend(path);
    }
    // Tested after the loop, since entries with nothing to send have been dropped by then.
    // Printable documents alone are enough for a fax.
    if (fax->AttachedFiles().isEmpty() && FDocuments.isEmpty()) {
        ErrCode = -2;
        ErrMsg = QStringLiteral("There are no fax attachments! No fax will be sent.");
        return;
    }
    fax->PageNumbers.clear();
    TKalmoraReportOptionDialogModuleForm::SendFax(ErrCode, ErrMsg);
    fax->AttachedFiles().clear();
}
