/*
 * Prints the remittance report of one batch, given by the opener or found from a remittance file
 * the user picks. For a picked file, LoadFile takes the interchange number out of the file, looks
 * up the batches posted under it and lists them; choosing a row stores its ID in the module.
 * PrepareData reads the batch and the file name from the module, not from the widgets, so both
 * ways of opening end in the same query. Printing stays blocked until there is a batch.
 */
#include "Classic/KalmoraEDI835RemittanceReport.h"

#include "Billing/KalmoraEDI835RemittanceDialogModule.h"
#include "Editors/OrbelButtonEdit.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"
#include "Shell/KalmoraDialogParts.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace KalmoraEDI835RemittanceReportLocal {

const TKalmoraModuleRegistrar<TKalmoraEDI835RemittanceReportModule> Registrar;

// The invoice style whose reason-code legend the report prints.
constexpr int ReasonCodeStyle = 9;
// The claim setting the remittance folder is kept under.
constexpr int ClaimSetting = 8;

} // namespace KalmoraEDI835RemittanceReportLocal

TKalmoraEDI835RemittanceReportForm::TKalmoraEDI835RemittanceReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraEDI835RemittanceReportForm"));
    setWindowTitle(QStringLiteral("EDI835 Remittance Report"));
    BuildGeneralPage();
}

void TKalmoraEDI835RemittanceReportForm::BuildGeneralPage()
{
    edtRemittanceFile = new TKButtonEdit(tabGeneral);
    edtRemittanceFile->setObjectName(QStringLiteral("edtRemittanceFile"));
    ShowEllipsisButton(edtRemittanceFile);
    auto *fileCaption = new QLabel(QStringLiteral(" Remittance File"), tabGeneral);
    fileCaption->setBuddy(edtRemittanceFile);
    lbxBatches = new QListWidget(tabGeneral);
    lbxBatches->setObjectName(QStringLiteral("lbxBatches"));
    lblProcessedOn = new QLabel(QStringLiteral("Processed On"), tabGeneral);
    lblProcessedOn->setBuddy(lbxBatches);
    lblBatches = new QLabel(QStringLiteral(" THE REMITTANCE FILE HAS NOT BEEN PROCESSED YET "), tabGeneral);
    lblBatches->setObjectName(QStringLiteral("lblBatches"));
    lblBatches->setStyleSheet(QStringLiteral("QLabel { color: white; background: red; font-weight: bold; }"));
    lblBatches->setAlignment(Qt::AlignCenter);
    for (QWidget *w : std::initializer_list<QWidget *>{fileCaption, edtRemittanceFile, lblProcessedOn, lbxBatches, lblBatches})
        GeneralLayout->addWidget(w);
    GeneralLayout->addStretch();
    ShowBatches(false);
    // A callback member of the edit, not a Qt signal, so it holds one handler and a later
    // assignment replaces this one.
    edtRemittanceFile->OnButtonClick = [this](QObject *) { edtRemittanceFileButtonClick(); };
    connect(lbxBatches, &QListWidget::currentRowChanged, this, [this](int) { lbxBatchesChange(); });
}

// The batch list with its caption and the red notice exclude each other, so the page shows either
// the batches or the statement that there are none.
void TKalmoraEDI835RemittanceReportForm::ShowBatches(bool AAny)
{
    lblProcessedOn->setVisible(AAny);
    lbxBatches->setVisible(AAny);
    lblBatches->setVisible(!AAny);
}

void TKalmoraEDI835RemittanceReportForm::edtRemittanceFileButtonClick()
{
    using namespace KalmoraEDI835RemittanceReportLocal;
    // -1 when nobody is logged in; the folder is looked up for the user's billing location.
    const int location = LoginUser() ? LoginUser()->BillingLocationID() : -1;
    const QString folder = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("LastRemittanceDirectory"),
                                             {ClaimSetting, location}));
    const QString file = Seams::Call(ChooseFile, &TKalmoraEDI835RemittanceDialogModuleForm::OpenFileDialog, this, folder,
                                     edtRemittanceFile->AsValue());
    // An empty name means the choice was cancelled; the file and batches already shown then stay
    // as they are.
    if (!file.isEmpty())
        LoadFile(file);
}

void TKalmoraEDI835RemittanceReportForm::FileFailed(const QString &AReason)
{
    // Without the resources object the failure goes unreported, and the caller still stops on its
    // own.
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("EDI835 Remittance"),
                                            QStringLiteral("Failed to import remittance file."),
                                            QStringLiteral("Possible Reason(s):\n\n") + AReason);
}

// Reads the number from the first segment of the file and, on the way, stores the bare file name
// in the module for the report. An empty result tells LoadFile to stop.
QString TKalmoraEDI835RemittanceReportForm::InterchangeNumber(const QString &AFileName)
{
    QFile file(AFileName);
    // Line breaks between segments are dropped so that each segment starts with its tag. A file
    // that cannot be opened leaves the text empty and ends in the same message as an empty one.
    const QString text =
        file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).remove(QStringLiteral("\r\n")) : QString();
    const QStringList segments = text.split(QLatin1Char('~'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) {
        FileFailed(QStringLiteral("The file is empty."));
        return QString();
    }
    // Only an upper-case "ISA" with its separator starts an interchange here.
    const QString first = segments.first();
    // The character after the tag is taken as the separator for the whole segment: "ISA*00*..." is
    // split at the asterisks. The null QChar stands for no match.
    const QChar separator = first.startsWith(QLatin1String("ISA|"))   ? QLatin1Char('|')
                            : first.startsWith(QLatin1String("ISA*")) ? QLatin1Char('*')
                                                                      : QChar();
    if (separator.isNull()) {
        FileFailed(QStringLiteral("Invalid EDI835 File."));
        return QString();
    }
    if (auto *m = Choices())
        m->FFileName = QFileInfo(AFileName).fileName();
    const QStringList elements = first.split(separator);
    // The tag itself is element 0, so index 13 is the thirteenth data element, the interchange
    // control number. It needs at least 14 parts, and the padding around it is trimmed.
    return elements.size() > 13 ? elements.at(13).trimmed() : QString();
}

void TKalmoraEDI835RemittanceReportForm::LoadFile(const QString &AFileName)
{
    // Results of the previous file go first, so that a failure further down cannot leave its
    // batches beside the new file name.
    lbxBatches->clear();
    ShowBatches(false);
    edtRemittanceFile->ChangeValue(AFileName);
    // Set up before the first return, so the cancel action is enabled again on every way out.
    const TFinally cancelable([this] { actCancel->setEnabled(true); });
    if (!QFileInfo::exists(AFileName)) {
        FileFailed(QStringLiteral("The file \"%1\" does not exist!").arg(AFileName));
        return;
    }
    SetPrintEnabled(false);
    const QString interchange = InterchangeNumber(AFileName);
    if (interchange.isEmpty())
        return;
    const std::unique_ptr<TDataSet> batches(OpenQuery(
        QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("EDI835_REMITTANCE_BATCH"), {QStringLiteral("ReferenceNo")}, {interchange}));
    // A missing result set is treated like an empty one: the loop body is skipped and the notice
    // stays.
    for (batches ? batches->First() : void(); batches && !batches->Eof(); batches->Next()) {
        auto *item = new QListWidgetItem(FieldFormat::FormatDateTime(
            FieldFormat::WithSettingsClock(QStringLiteral("mmmm dd, yyyy hh:nn ampm")), batches->FieldByName(QStringLiteral("BATCH_STAMP"))->AsDateTime()));
        // The ID travels with the row as item data, where lbxBatchesChange picks it up; the
        // visible text is only the time stamp.
        item->setData(Qt::UserRole, batches->FieldByName(QStringLiteral("BATCH_ID"))->AsInteger());
        lbxBatches->addItem(item);
    }
    ShowBatches(lbxBatches->count() > 0);
    if (lbxBatches->count() > 0) {
        lbxBatches->setCurrentRow(0);
        lbxBatches->setFocus();
    }
    // Called directly as well, because an empty list changes no row and sends no signal, yet
    // printing must still be set.
    lbxBatchesChange();
}

void TKalmoraEDI835RemittanceReportForm::lbxBatchesChange()
{
    QListWidgetItem *item = lbxBatches->currentItem();
    // Without a current row the module keeps its last batch ID, and printing is blocked instead.
    if (item && Choices())
        Choices()->FBatchID = item->data(Qt::UserRole).toInt();
    SetPrintEnabled(item != nullptr);
}

TKalmoraEDI835RemittanceReportModule *TKalmoraEDI835RemittanceReportForm::Choices() const
{
    // Null when there is no module or it is of another class, so each caller checks the result.
    return qobject_cast<TKalmoraEDI835RemittanceReportModule *>(Module());
}

void TKalmoraEDI835RemittanceReportForm::KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportDialog::KCustomModuleFormViewShowing(Sender, AModule);
    // Opened by the import with its batch, the printer page is all there is
    // to choose; as a reprint nothing can be printed before a batch is.
    if (!FSetUp) {
        FSetUp = true;
        const TKalmoraEDI835RemittanceReportModule *m = Choices();
        // Decided once, at the first showing, because lbxBatchesChange later writes to the same
        // field. A reprint opens with 0; after the user picks batch 57 the field holds 57, and
        // testing it again would take the reprint for an import.
        FWithBatch = m && m->FBatchID > 0;
        if (FWithBatch)
            pgcOptions->removeTab(pgcOptions->indexOf(tabGeneral));
        pgcOptions->setCurrentIndex(0);
    }
    SetPrintEnabled(FWithBatch || lbxBatches->currentItem());
}

bool TKalmoraEDI835RemittanceReportForm::PrepareData(int AMode)
{
    const TKalmoraEDI835RemittanceReportModule *m = Choices();
    // Batch 0 is asked for when there is no module; otherwise it is the batch given at opening or
    // the row last chosen.
    AddDataSet(QStringLiteral("Remittance"), CreateQuery(QLatin1String(KalmoraServiceNames::Operation),
                                                         QStringLiteral("EDI835RemittanceReport"), {QStringLiteral("BatchID")},
                                                         {m ? m->FBatchID : 0}));
    AddParam(QStringLiteral("FileName"), rptString, m ? m->FFileName : QString());
    AddParam(QStringLiteral("ReasonCodes"), rptString,
             VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("RemittanceReasonCodes"),
                               {KalmoraEDI835RemittanceReportLocal::ReasonCodeStyle})));
    return TKalmoraReportDialog::PrepareData(AMode);
}
