/*
 * Puts rendered reports on the client portal and takes them off again, and holds the base of the
 * note dialogs. Publish packs a report's PDF, saves it under a new storage ID and then marks the
 * record with that ID and today's date; Withdraw clears the mark and then deletes the file.
 * STORAGE_ID on the record links the two sides, and Toggle reads it to choose the direction. The
 * note dialog base gathers the options, while a derived class adds boxes and supplies the report
 * through NewReport.
 */
#include "Portal/ClientPortal.Publishing.h"

#include "DB.h"
#include "Finally.h"
#include "FieldFormat.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Modules/Clinical/Report.ProgressNote.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraClasses.User.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ClientPortalPublishingLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
const QString ClientStorage = QLatin1String(KalmoraServiceNames::ClientStorage);
const QString NoteStorage = QStringLiteral("PROGRESSNOTE_STORAGE");
const QString PortalTitle = QStringLiteral("Client Portal");

} // namespace ClientPortalPublishingLocal

// A missing global object or user gives 0 for the IDs taken from it instead of failing. The caller
// owns the result and must keep it alive as long as the report that uses it.
std::unique_ptr<TKalmoraClientReportResources> KalmoraClientPortal::NewReportResources(const TKalmoraDialogForm &AForm)
{
    TKalmoraUser *user = AForm.LoginUser();
    TKalmoraGlobalResources *global = GlobalResources();
    return std::unique_ptr<TKalmoraClientReportResources>(CreateClientReportResources(
        global ? global->CountryID() : 0, user ? user->ID() : 0, user ? user->LoginLocationID() : 0));
}

// APacked is cleared first, so old content cannot pass for a result. On true it holds the
// compressed PDF, not the plain one.
bool KalmoraClientPortal::PackedPdf(TKalmoraCustomReport &AReport, QByteArray &APacked)
{
    APacked.clear();
    QBuffer stream(&APacked);
    stream.open(QIODevice::WriteOnly);
    if (!AReport.ExportPDFStream(&stream, true))
        return false;
    stream.close();
    // An empty export is a failed one: storing it would publish a blank file.
    if (APacked.isEmpty())
        return false;
    // Compresses in place, after the emptiness test, so that test judges the PDF itself and not
    // the compressor's output.
    CompressStream(APacked, 3);
    return true;
}

// Changes the dataset but does not send it; the caller follows with ApplyChange. An empty dataset
// gets a new row with AStorageID, otherwise the current row is edited and keeps its ID.
bool KalmoraClientPortal::WriteStorageRow(TDataSet &AStorage, int AStorageID, const QByteArray &AContent)
{
    try {
        if (AStorage.IsEmpty()) {
            AStorage.Append();
            AStorage.FieldByName(QStringLiteral("ID"))->SetAsInteger(AStorageID);
            // Not each storage table need have this column, so it is looked up with FindField and
            // skipped when null. An existing row keeps its date.
            if (TField *date = AStorage.FindField(QStringLiteral("DOC_DATE")))
                date->SetAsDateTime(QDate::currentDate().startOfDay());
        } else {
            AStorage.Edit();
        }
        TField *content = AStorage.FieldByName(QStringLiteral("STORAGE_CONTENT"));
        // Empty content is stored as a cleared field, not as zero bytes.
        if (AContent.size() > 0)
            content->SetAsBytes(AContent);
        else
            content->Clear();
        AStorage.Post();
        return true;
    } catch (const std::exception &) {
        // Drops the half-made edit so the dataset does not stay in edit or insert mode; the caller
        // learns of the failure through false.
        AStorage.Cancel();
        return false;
    }
}

namespace ClientPortalPublishingLocal {

// Sets or clears the date and the storage ID together, so that a row never gets one without the
// other here. An ID above 0 marks the row, 0 or less unmarks it; the caller sends the change.
void SetMark(TDataSet &ARow, int AStorageID)
{
    ARow.Edit();
    TField *date = ARow.FieldByName(QStringLiteral("CLIENTPORTAL_DATE"));
    TField *storage = ARow.FieldByName(QStringLiteral("STORAGE_ID"));
    if (AStorageID > 0) {
        date->SetAsDateTime(QDate::currentDate().startOfDay());
        storage->SetAsInteger(AStorageID);
    } else {
        date->Clear();
        storage->Clear();
    }
    ARow.Post();
}

} // namespace ClientPortalPublishingLocal

// Returns false when the PDF or the storage row could not be made, with ARow untouched. Server
// errors from the calls below come out as exceptions.
bool KalmoraClientPortal::Publish(TKalmoraDialogForm &AForm, TDataSet &ARow, const QString &AService,
                                  const QString &AFunc, TKalmoraCustomReport &AReport)
{
    namespace L = ClientPortalPublishingLocal;
    QByteArray packed;
    if (!PackedPdf(AReport, packed))
        return false;
    // The ID is drawn before the row exists because the same number goes into both the storage row
    // and the record's STORAGE_ID.
    const int storageID = VarToInt(
        AForm.CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {QStringLiteral("SEQ_STORAGE"), 1}));
    std::unique_ptr<TDataSet> storage(
        AForm.OpenQuery(L::ClientStorage, QStringLiteral("CLIENT_STORAGE"), {QStringLiteral("StorageID")}, {storageID}));
    if (!storage || !WriteStorageRow(*storage, storageID, packed))
        return false;
    // The file goes first: a note marked without it would point at nothing.
    AForm.ApplyChange(L::ClientStorage, QStringLiteral("CLIENT_STORAGE"), storage.get());
    L::SetMark(ARow, storageID);
    try {
        AForm.ApplyChange(AService, AFunc, &ARow);
    } catch (...) {
        // The record stays unpublished; its file would be kept for nothing.
        try {
            // A failure of this clean-up is swallowed so that it cannot replace the error that
            // matters to the caller.
            AForm.CallFunc(L::ClientStorage, QStringLiteral("DeleteStorage"), {storageID});
        } catch (...) {
        }
        // The inner handler has finished by now, so this rethrows the error from ApplyChange, not
        // one from DeleteStorage.
        throw;
    }
    return true;
}

// Works in the reverse order of Publish: the mark goes first, the file last. If sending the mark
// fails, the exception leaves before the delete, and the record still points at an existing file.
void KalmoraClientPortal::Withdraw(TKalmoraDialogForm &AForm, TDataSet &ARow, const QString &AService,
                                   const QString &AFunc)
{
    namespace L = ClientPortalPublishingLocal;
    // Must be read before SetMark, which clears the field.
    const int storageID = ARow.FieldByName(QStringLiteral("STORAGE_ID"))->AsInteger();
    L::SetMark(ARow, 0);
    AForm.ApplyChange(AService, AFunc, &ARow);
    AForm.CallFunc(L::ClientStorage, QStringLiteral("DeleteStorage"), {storageID});
}

// Leaves the row as the last item of ARoot and returns the three buttons for the caller to keep.
// The callback must stay valid as long as the form; both callers capture the form itself.
KalmoraClientPortal::TExportButtons KalmoraClientPortal::AddExportButtonRow(TKalmoraDialogForm &AForm, QVBoxLayout *ARoot,
                                                                         std::function<void()> APreview)
{
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(&AForm, ARoot, QMargins(12, 6, 12, 10), QStringLiteral("Export"));
    TExportButtons result{buttons.OK, buttons.Cancel, new QPushButton(QStringLiteral("Preview"), &AForm)};
    result.Preview->setObjectName(QStringLiteral("btnPreview"));
    // Preview stands apart at the left of the row.
    if (auto *buttonRow = qobject_cast<QBoxLayout *>(ARoot->itemAt(ARoot->count() - 1)->layout()))
        buttonRow->insertWidget(0, result.Preview);
    TKalmoraDialogForm *form = &AForm;
    // The callers of ShowModal compare its result with mrOk, and Export is what sets it. The form
    // is the context object, so the connection ends with it.
    QObject::connect(result.Export, &QPushButton::clicked, form, [form] { form->SetModalResult(mrOk); });
    QObject::connect(result.Preview, &QPushButton::clicked, form, std::move(APreview));
    return result;
}

// ---- the note dialogs' base --------------------------------------------------------------------

TKalmoraClientPortalNoteDialogForm::TKalmoraClientPortalNoteDialogForm(const QString &ANoteWord,
                                                                       const QString &ACaption,
                                                                       const QString &ATitleFormat, QObject *AOwner,
                                                                       QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
    , FNoteWord(ANoteWord)
    , FTitleFormat(ATitleFormat)
{
    setWindowTitle(ACaption);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // The date is not known yet, so the placeholder is filled with nothing; Toggle sets the full
    // title.
    lblTitle = AddDialogTitleStrip(this, root, FTitleFormat.arg(QString()));
    FBody = new QVBoxLayout;
    FBody->setContentsMargins(12, 8, 12, 4);
    root->addLayout(FBody);
    QGroupBox *show = AddGroup(QStringLiteral("Show Options "));
    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral(" Include Services"), show);
    cbxServiceType = new QComboBox(show);
    cbxServiceType->setObjectName(QStringLiteral("cbxServiceType"));
    caption->setBuddy(cbxServiceType);
    cbxServiceType->addItem(QStringLiteral("Don't include services"), QStringLiteral("N"));
    cbxServiceType->addItem(QStringLiteral("Include all services"), QStringLiteral("Y"));
    cbxServiceType->addItem(QStringLiteral("Include services only from this provider"), QStringLiteral("P"));
    row->addWidget(caption);
    row->addWidget(cbxServiceType, 1);
    qobject_cast<QVBoxLayout *>(show->layout())->addLayout(row);
    // Connected after the items are added, since adding the first one changes the index and would
    // already send the signal.
    connect(cbxServiceType, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabling(); });

    const KalmoraClientPortal::TExportButtons buttons =
        KalmoraClientPortal::AddExportButtonRow(*this, root, [this] { btnPreviewClick(); });
    btnExport = buttons.Export;
    btnCancel = buttons.Cancel;
    btnPreview = buttons.Preview;
}

// The layout created here becomes the group's own, and AddCheck depends on it: a group without a
// layout would give it a null pointer.
QGroupBox *TKalmoraClientPortalNoteDialogForm::AddGroup(const QString &ACaption, int APosition)
{
    auto *group = new QGroupBox(ACaption, this);
    new QVBoxLayout(group);
    FBody->insertWidget(APosition, group);
    return group;
}

QCheckBox *TKalmoraClientPortalNoteDialogForm::AddCheck(QGroupBox *AGroup, const char *AName, const QString &ACaption,
                                                        bool AChecked)
{
    // A doubled ampersand shows as one.
    auto *box = new QCheckBox(ACaption, AGroup);
    box->setObjectName(QLatin1String(AName));
    // Set before the signal is connected, so a box that starts ticked does not call UpdateEnabling
    // while the dialog is half built.
    box->setChecked(AChecked);
    AGroup->layout()->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this] { UpdateEnabling(); });
    return box;
}

// Kept apart from AddClosingChecks so that a dialog can put its own boxes between the two sets, as
// the progress note does with test results.
void TKalmoraClientPortalNoteDialogForm::AddVisitChecks(QGroupBox *ADetails)
{
    QGroupBox *d = ADetails;
    chkIncludeVisitCount = AddCheck(d, "chkIncludeVisitCount", QStringLiteral(" Include visit count"), true);
    chkIncludeInOutDuration =
        AddCheck(d, "chkIncludeInOutDuration", QStringLiteral(" Include check-in, check-out and duration"), true);
    chkIncludeRefAssessmentDates =
        AddCheck(d, "chkIncludeRefAssessmentDates", QStringLiteral(" Include referral && assessment dates"), true);
    chkIncludePayorID = AddCheck(d, "chkIncludePayorID", QStringLiteral(" Include payor ID info"));
    chkNoMetGoals = AddCheck(d, "chkNoMetGoals", QStringLiteral(" Exclude previously met goals"));
    chkIncludeDoctorSignature =
        AddCheck(d, "chkIncludeDoctorSignature", QStringLiteral(" Include Physician Signature line"));
    chkIncludeLocationCode = AddCheck(d, "chkIncludeLocationCode", QStringLiteral(" Include location code"));
}

void TKalmoraClientPortalNoteDialogForm::AddClosingChecks(QGroupBox *ADetails)
{
    QGroupBox *d = ADetails;
    chkTodayGoalsOnly = AddCheck(d, "chkTodayGoalsOnly", QStringLiteral(" Only show goals worked on today"));
    chkIncludeClientSignature =
        AddCheck(d, "chkIncludeClientSignature", QStringLiteral(" Include Client/Authorized Signature"));
    chkNoIncidentInfo = AddCheck(d, "chkNoIncidentInfo", QStringLiteral(" Do not include incident info"));
}

// Gives the code behind the selected line, "N", "Y" or "P"; with no selection the data is empty
// and "N" stands in.
QString TKalmoraClientPortalNoteDialogForm::ServiceType() const
{
    const QString value = cbxServiceType->currentData().toString();
    return value.isEmpty() ? QStringLiteral("N") : value;
}

void TKalmoraClientPortalNoteDialogForm::UpdateEnabling()
{
    // The box comes from AddVisitChecks, which a derived constructor calls, so it is null until
    // then.
    if (!chkIncludeLocationCode)
        return; // still being built
    const QString services = ServiceType();
    // A location code belongs to listed services: "N" greys the box, "Y" and "P" enable it.
    chkIncludeLocationCode->setEnabled(services == QLatin1String("Y") || services == QLatin1String("P"));
}

// Needs the boxes from AddVisitChecks and AddClosingChecks, and also chkIncludeESignature and
// chkNoBlankSections, which the derived constructor must create itself; several are dereferenced
// without a check. The note and incident IDs come from Toggle.
void TKalmoraClientPortalNoteDialogForm::CopyCommon(TKalmoraCustomNoteReport &AReport) const
{
    using KalmoraReportControls::Ticked;
    AReport.ProgressNotes = QStringList{QString::number(FProgressNoteID)};
    AReport.IncidentID = FIncidentID;
    AReport.StatusCode = QStringLiteral("*");
    AReport.ServiceType = ServiceType();
    AReport.IncludeLocationCode = Ticked(chkIncludeLocationCode);
    AReport.NoMetGoals = Ticked(chkNoMetGoals);
    AReport.TodayGoalsOnly = Ticked(chkTodayGoalsOnly);
    AReport.IncludePayorID = chkIncludePayorID->isChecked();
    AReport.IncludeDoctorSignature = chkIncludeDoctorSignature->isChecked();
    AReport.IncludeInOutDuration = chkIncludeInOutDuration->isChecked();
    AReport.IncludeVisitCount = chkIncludeVisitCount->isChecked();
    AReport.IncludeRefAssessmentDates = chkIncludeRefAssessmentDates->isChecked();
    AReport.IncludeESignature = chkIncludeESignature->isChecked();
    AReport.NoBlankSections = chkNoBlankSections->isChecked();
    AReport.NoIncidentInfo = chkNoIncidentInfo->isChecked();
    AReport.IncludeClientSignature = chkIncludeClientSignature->isChecked();
}

std::unique_ptr<TKalmoraClientReportResources> TKalmoraClientPortalNoteDialogForm::NewResources() const
{
    return KalmoraClientPortal::NewReportResources(*this);
}

void TKalmoraClientPortalNoteDialogForm::btnPreviewClick()
{
    // Held in a local before the report so that it outlives it; the report gets a raw pointer.
    const std::unique_ptr<TKalmoraClientReportResources> resources = NewResources();
    const std::unique_ptr<TKalmoraCustomNoteReport> report = NewReport();
    report->SetResources(resources.get());
    report->Preview();
}

// Publishes an unpublished note or withdraws a published one. False covers a missing row, a note
// that is not completed, a refusal by the user and a failed export, so the portal state is then
// unchanged.
bool TKalmoraClientPortalNoteDialogForm::Toggle(int AProgressNoteID)
{
    namespace L = ClientPortalPublishingLocal;
    FProgressNoteID = AProgressNoteID;
    cbxServiceType->setCurrentIndex(0);
    // Called directly because setCurrentIndex sends no signal when the index is already 0.
    // Construction is over, so the call reaches the derived override.
    UpdateEnabling();
    std::unique_ptr<TDataSet> note(OpenQuery(L::Documentation, L::NoteStorage, {QStringLiteral("ProgressNoteID")},
                                             {AProgressNoteID}));
    if (!note || note->IsEmpty())
        return false;
    if (note->FieldByName(QStringLiteral("STATUS"))->AsString() != QLatin1String("C")) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(
                mtWarning, L::PortalTitle,
                QStringLiteral("Only completed and signed %1 notes can be uploaded to client portal.").arg(FNoteWord),
                QString());
        return false;
    }
    // Has to be set before Publish opens the dialog, since both preview and export copy it into
    // the report.
    FIncidentID = note->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger();
    lblTitle->setText(
        FTitleFormat.arg(FieldFormat::DisplayDate(note->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDateTime().date())));
    // STORAGE_ID 0 goes to Publish, 31 to Withdraw.
    return note->FieldByName(QStringLiteral("STORAGE_ID"))->AsInteger() < 1 ? Publish(*note) : Withdraw(*note);
}

bool TKalmoraClientPortalNoteDialogForm::Publish(TDataSet &ANote)
{
    namespace L = ClientPortalPublishingLocal;
    if (ShowModal() != mrOk)
        return false;
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while exporting data..."));
    // Closes the wait on success, failure and exception alike; declared first, it runs after the
    // report and resources are gone.
    const TFinally done{[] {
        if (KalmoraCustomResources)
            KalmoraCustomResources->EndWait();
    }};
    const std::unique_ptr<TKalmoraClientReportResources> resources = NewResources();
    // Built after the dialog was accepted, so it carries the final ticks, not those of an earlier
    // preview.
    const std::unique_ptr<TKalmoraCustomNoteReport> report = NewReport();
    report->SetResources(resources.get());
    return KalmoraClientPortal::Publish(*this, ANote, L::Documentation, L::NoteStorage, *report);
}

bool TKalmoraClientPortalNoteDialogForm::Withdraw(TDataSet &ANote)
{
    namespace L = ClientPortalPublishingLocal;
    const QString question =
        QStringLiteral("Are you sure you want to remove this %1 note from client portal?").arg(FNoteWord);
    // Removal needs a yes: if there is no resources object to ask with, the note stays published.
    if (!KalmoraCustomResources || !KalmoraCustomResources->ShowConfirmation(L::PortalTitle, QString(), question))
        return false;
    KalmoraClientPortal::Withdraw(*this, ANote, L::Documentation, L::NoteStorage);
    return true;
}
