/*
 * Runs the options dialog for one document, through two entry points that the installer at the end
 * registers as seams. Toggle opens the document's storage row and, going by its STORAGE_ID,
 * continues into Publish or Withdraw. Lock renders the document to a packed PDF, stores it under
 * the document's own ID and then calls LockDocument. Both go through OpenStorage first, because it
 * fills FDocumentID and FDocNameID, from which the report options are built. An FDocNameID of 0
 * marks a stored file: it is published without the dialog or a PDF, and cannot be previewed or
 * locked.
 */
#include "Portal/ClientPortal.Document.h"

#include "Clinical/KalmoraDocumentModule.h"
#include "Portal/ClientPortal.Publishing.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Kit/KalmoraReportResources.h"
#include "Modules/Clinical/Report.Document.h"
#include "Seams.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ClientPortalDocumentLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString DocumentStorage = QStringLiteral("DOCUMENT_STORAGE");
const QString PortalTitle = QStringLiteral("Client Portal");

// Does nothing without the resources object, so callers need no check of their own. Both callers
// pair it with an EndWait held by a TFinally.
void BeginWait(const QString &AText)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(AText);
}

void EndWait()
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->EndWait();
}

} // namespace ClientPortalDocumentLocal

// Stacks the title strip, the Details group and the button row in that order. The button row has
// to stay the last item of the root layout, because BecomeLockDialog looks for it there.
TKalmoraClientPortalDocumentDialogForm::TKalmoraClientPortalDocumentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
    , FTitleFormat(QStringLiteral("Export Document (%1) to Client Portal"))
{
    namespace L = ClientPortalDocumentLocal;
    setObjectName(QStringLiteral("KalmoraClientPortalDocumentDialogForm"));
    setWindowTitle(QStringLiteral("Document Options"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root, FTitleFormat.arg(QString()));
    auto *details = new QGroupBox(QStringLiteral("Details "), this);
    AddDetailBoxes(details, new QVBoxLayout(details));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 4);
    body->addWidget(details);
    root->addLayout(body);
    // The provider footer carries the physician's signature line.
    connect(chkNoProviderFooter, &QCheckBox::toggled, this,
            [this](bool AChecked) { chkIncludePhysicianSignature->setEnabled(!AChecked); });

    const KalmoraClientPortal::TExportButtons buttons =
        KalmoraClientPortal::AddExportButtonRow(*this, root, [this] { btnPreviewClick(); });
    btnExport = buttons.Export;
    btnCancel = buttons.Cancel;
    btnPreview = buttons.Preview;
}

// Adds one "document ID=document name ID" entry: document 120 with name ID 7 becomes "120=7".
// OpenStorage must have run before, or both numbers are still 0.
void TKalmoraClientPortalDocumentDialogForm::ApplyOptions(TKalmoraCustomDocumentReport &AReport) const
{
    AReport.Documents << QString::number(FDocumentID) + QLatin1Char('=') + QString::number(FDocNameID);
    CopyDetails(AReport);
}

void TKalmoraClientPortalDocumentDialogForm::btnPreviewClick()
{
    // FDocNameID is 0 until OpenStorage has found a row, and stays 0 for a stored file; in both
    // cases there is no report to show.
    if (FDocNameID == 0)
        return;
    // Declared before the report so that it is destroyed after it; the report is handed a raw
    // pointer and does not own it.
    const auto resources = KalmoraClientPortal::NewReportResources(*this);
    TKalmoraDocumentReport report;
    report.SetResources(resources.get());
    ApplyOptions(report);
    report.Preview();
}

// Serves Lock, which needs the bytes themselves. Publish hands its report to
// KalmoraClientPortal::Publish instead, which does the packing.
bool TKalmoraClientPortalDocumentDialogForm::ProducePdf(QByteArray &APacked) const
{
    const auto resources = KalmoraClientPortal::NewReportResources(*this);
    TKalmoraDocumentReport report;
    report.SetResources(resources.get());
    ApplyOptions(report);
    return KalmoraClientPortal::PackedPdf(report, APacked);
}

// Returns null when the query gives no dataset or no row; FDocumentID is already changed by then,
// while FDocNameID keeps its former value. The caller owns the dataset and edits its current row
// later, so it must outlive Publish or Withdraw.
std::unique_ptr<TDataSet> TKalmoraClientPortalDocumentDialogForm::OpenStorage(int ADocumentID)
{
    namespace L = ClientPortalDocumentLocal;
    FDocumentID = ADocumentID;
    std::unique_ptr<TDataSet> document(
        OpenQuery(L::Documentation, L::DocumentStorage, {QStringLiteral("DocumentID")}, {ADocumentID}));
    if (!document || document->IsEmpty())
        return nullptr;
    FDocNameID = document->FieldByName(QStringLiteral("DOCUMENTNAME_ID"))->AsInteger();
    return document;
}

bool TKalmoraClientPortalDocumentDialogForm::Toggle(int ADocumentID)
{
    namespace L = ClientPortalDocumentLocal;
    const std::unique_ptr<TDataSet> document = OpenStorage(ADocumentID);
    if (!document)
        return false;
    // The status rule applies to rendered documents; a stored file, with FDocNameID 0, passes
    // whatever its STATUS.
    if (FDocNameID != 0 && document->FieldByName(QStringLiteral("STATUS"))->AsString() != QLatin1String("C")) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, L::PortalTitle,
                                                QStringLiteral("Only completed and signed documents can be uploaded to "
                                                               "client portal."),
                                                QString());
        return false;
    }
    lblTitle->setText(FTitleFormat.arg(
        FieldFormat::DisplayDate(document->FieldByName(QStringLiteral("DOC_DATE"))->AsDateTime().date())));
    // STORAGE_ID holds the published state: 0 leads to Publish, 55 to Withdraw.
    return document->FieldByName(QStringLiteral("STORAGE_ID"))->AsInteger() < 1 ? Publish(*document)
                                                                                 : Withdraw(*document);
}

bool TKalmoraClientPortalDocumentDialogForm::Publish(TDataSet &ADocument)
{
    namespace L = ClientPortalDocumentLocal;
    if (FDocNameID == 0) {
        // A stored file is its own portal copy.
        ADocument.Edit();
        ADocument.FieldByName(QStringLiteral("CLIENTPORTAL_DATE"))->SetAsDateTime(QDate::currentDate().startOfDay());
        // Document 120 gets STORAGE_ID 120, so the next Toggle finds a value above 0 and withdraws
        // it.
        ADocument.FieldByName(QStringLiteral("STORAGE_ID"))->SetAsInteger(FDocumentID);
        ADocument.Post();
        ApplyChange(L::Documentation, L::DocumentStorage, &ADocument);
        return true;
    }
    // The report is built after the dialog closes, so it takes the boxes as the user left them.
    if (ShowModal() != mrOk)
        return false;
    L::BeginWait(QStringLiteral("Please wait while exporting data..."));
    // Ends the wait on each way out, including an exception. As the first of these locals it is
    // destroyed last, after the report and its resources.
    const TFinally done{[] { ClientPortalDocumentLocal::EndWait(); }};
    const auto resources = KalmoraClientPortal::NewReportResources(*this);
    TKalmoraDocumentReport report;
    report.SetResources(resources.get());
    ApplyOptions(report);
    // Nothing stored or marked answers false, so the caller's flag stays.
    return KalmoraClientPortal::Publish(*this, ADocument, L::Documentation, L::DocumentStorage, report);
}

bool TKalmoraClientPortalDocumentDialogForm::Withdraw(TDataSet &ADocument)
{
    namespace L = ClientPortalDocumentLocal;
    // Without the resources object the question cannot be asked, and an unasked question counts as
    // a no.
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(
            L::PortalTitle, QString(), QStringLiteral("Are you sure you want to remove this document from client portal?")))
        return false;
    // A rendered document has a storage row made just for the portal, so the shared Withdraw
    // deletes that row along with the mark.
    if (FDocNameID != 0) {
        KalmoraClientPortal::Withdraw(*this, ADocument, L::Documentation, L::DocumentStorage);
        return true;
    }
    // A stored file keeps its storage: it is the document itself.
    ADocument.Edit();
    ADocument.FieldByName(QStringLiteral("CLIENTPORTAL_DATE"))->Clear();
    ADocument.FieldByName(QStringLiteral("STORAGE_ID"))->Clear();
    ADocument.Post();
    ApplyChange(L::Documentation, L::DocumentStorage, &ADocument);
    return true;
}

// Lock takes Preview's place at the left, Preview Cancel's.
void TKalmoraClientPortalDocumentDialogForm::BecomeLockDialog()
{
    btnExport->setText(QStringLiteral("Lock"));
    btnCancel->hide();
    // Gives null if the last root item is not a box layout; the buttons then keep their places,
    // though the new caption and the hidden Cancel remain.
    auto *row = qobject_cast<QBoxLayout *>(layout()->itemAt(layout()->count() - 1)->layout());
    if (!row)
        return;
    // Both buttons are taken out first so that the indexes below count the remaining items.
    // Preview goes in at Cancel's index, which puts it directly before the hidden button.
    row->removeWidget(btnExport);
    row->removeWidget(btnPreview);
    row->insertWidget(0, btnExport);
    row->insertWidget(row->indexOf(btnCancel), btnPreview);
}

// Refuses without a message when the row is missing, the document is a stored file or STATUS is
// not "C". A false answer also covers a closed dialog, a failed export and a failed write.
bool TKalmoraClientPortalDocumentDialogForm::Lock(int ADocumentID)
{
    BecomeLockDialog();
    const std::unique_ptr<TDataSet> document = OpenStorage(ADocumentID);
    if (!document || FDocNameID == 0 || document->FieldByName(QStringLiteral("STATUS"))->AsString() != QLatin1String("C"))
        return false;
    lblTitle->setText(QStringLiteral("Lock completed and signed document"));
    if (ShowModal() != mrOk)
        return false;
    ClientPortalDocumentLocal::BeginWait(QStringLiteral("Please wait while producing the document..."));
    TFinally done{[] { ClientPortalDocumentLocal::EndWait(); }};
    QByteArray packed;
    if (!ProducePdf(packed))
        return false;
    const QString storage = QLatin1String(KalmoraServiceNames::Storage), detail = QStringLiteral("STORAGE_DETAIL");
    // The document's ID doubles as the storage ID here, so no sequence number is drawn. If a row
    // with that ID exists, WriteStorageRow replaces its content instead of adding a second one.
    const std::unique_ptr<TDataSet> copy(OpenQuery(storage, detail, {QStringLiteral("StorageID")}, {ADocumentID}));
    if (!copy || !KalmoraClientPortal::WriteStorageRow(*copy, ADocumentID, packed))
        return false;
    // The PDF is sent before the lock: if this call throws, LockDocument is not reached and no
    // lock is requested without its copy.
    ApplyChange(storage, detail, copy.get());
    CallFunc(ClientPortalDocumentLocal::Documentation, QStringLiteral("LockDocument"), {ADocumentID});
    return true;
}

namespace ClientPortalDocumentLocal {

// The document editor locks and publishes through the dialog.
struct TInstaller
{
    // Each call gets a fresh dialog on the stack, so no document ID or box state carries over from
    // one document to the next.
    TInstaller()
    {
        Seams::Set(KalmoraDocumentSeams::Lock, std::function<bool(int)>([](int ADocumentID) {
                       TKalmoraClientPortalDocumentDialogForm dialog;
                       return dialog.Lock(ADocumentID);
                   }));
        Seams::Set(KalmoraDocumentSeams::PortalToggle, std::function<bool(int)>([](int ADocumentID) {
                       TKalmoraClientPortalDocumentDialogForm dialog;
                       return dialog.Toggle(ADocumentID);
                   }));
    }
};
// Constructed during static initialisation, which registers both seams without an explicit call.
const TInstaller Installer;

} // namespace ClientPortalDocumentLocal
