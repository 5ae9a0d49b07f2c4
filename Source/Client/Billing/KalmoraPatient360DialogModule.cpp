// "Submit MIPS to Patient 360...": the dialog, the submission loop and its log.
#include "Billing/KalmoraPatient360DialogModule.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "FieldValue.h"
#include "Finally.h"
#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelGradient.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraOutsideCall.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSessionEvents.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStringEncoder>
#include <QVBoxLayout>

namespace KalmoraPatient360DialogModuleLocal {

// Nothing below refers to this object by name; it exists for what its constructor does while the
// program loads.
const TKalmoraModuleRegistrar<TKalmoraPatient360Module> Registrar;
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Title = QStringLiteral("Patient 360 submission");

// Without KalmoraCustomResources the message is dropped silently, so callers must not rely on the
// user having seen it.
void Show(TMsgDlgType AType, const QString &AInstruction, const QString &AContent,
          const QString &ATitle = Title)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, AContent);
}

QString Text(TDataSet *ARow, const char *AField)
{
    return ARow->FieldByName(QString::fromLatin1(AField))->AsString();
}

// Copies the dataset's current row into a plain structure, so that the checks and the request text
// work on values that stay the same when SetStatus later edits that row.
TKalmoraPatient360Encounter Encounter(TDataSet *ARow)
{
    TKalmoraPatient360Encounter e;
    e.Email = Text(ARow, "PATIENT360_EMAIL");
    // Only whether the account has a password: the server never tells which.
    e.Password = Text(ARow, "PATIENT360_PASSWORD");
    e.MeasureNumber = Text(ARow, "MEASURE_NUMBER");
    e.NPI = Text(ARow, "NPI");
    e.TIN = Text(ARow, "TIN");
    e.ClientID = ARow->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger();
    e.BirthDate = ARow->FieldByName(QStringLiteral("BIRTH_DATE"))->AsDate();
    e.ServiceDate = ARow->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate();
    e.Payor = Text(ARow, "PAYOR");
    e.Encounter = Text(ARow, "ENCOUNTER");
    e.Numerator = Text(ARow, "NUMERATOR");
    e.DiagCode = Text(ARow, "DIAG_CODE");
    // The columns count from one and the array from zero: i = 0 reads MODIFIER1 and i = 3 reads
    // MODIFIER4.
    for (int i = 0; i < 4; ++i)
        e.Modifiers[i] = ARow->FieldByName(QStringLiteral("MODIFIER%1").arg(i + 1))->AsString();
    return e;
}

// Why a row cannot be sent at all; empty when it can.
QString MissingAccountData(const TKalmoraPatient360Encounter &AEncounter)
{
    // The checks run in this order and the first gap found is the one reported. Values are
    // trimmed, so a field holding only blanks counts as missing.
    if (AEncounter.Email.trimmed().isEmpty() || AEncounter.Password.trimmed().isEmpty())
        return QStringLiteral("Invalid Patient 360 Email/Password");
    if (AEncounter.NPI.trimmed().isEmpty())
        return QStringLiteral("NPI# is missing");
    if (AEncounter.TIN.trimmed().isEmpty())
        return QStringLiteral("TIN# is missing");
    // 30 December 1899 is day zero of the TDateTime calendar, so an unset date may arrive as that
    // day instead of as an invalid QDate. Both count as missing, and so does anything earlier.
    if (!AEncounter.BirthDate.isValid() || AEncounter.BirthDate <= QDate(1899, 12, 30))
        return QStringLiteral("Birth date is missing");
    return QString();
}

} // namespace KalmoraPatient360DialogModuleLocal

// Builds the controls and wires them up; the locations and dates are filled in later by
// ViewInitialize. Both progress labels are created hidden and take part in the layout only while a
// submission runs.
TKalmoraPatient360DialogModuleForm::TKalmoraPatient360DialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraPatient360DialogModuleForm"));
    setWindowTitle(QStringLiteral("Patient 360 Submission"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddTitleStrip(root, QStringLiteral("Submit MIPS to Patient 360"));

    auto *group = new QGroupBox(QStringLiteral("Date Range/Billing Location"), this);
    auto *grid = new QGridLayout(group);
    // Puts the label in AColumn and its control in the column after it; ASpan widens the control
    // only. The end date at column 2 has its label in 2 and its edit in 3, while the location box
    // with a span of 3 covers columns 1 to 3 under both dates.
    const auto add = [&](const QString &ACaption, QWidget *AControl, int ARow, int AColumn, int ASpan = 1) {
        auto *l = new TKControlLabel(group);
        l->SetCaption(ACaption);
        l->SetFocusControl(AControl);
        grid->addWidget(l, ARow, AColumn);
        grid->addWidget(AControl, ARow, AColumn + 1, 1, ASpan);
    };
    edtStartDate = new TKCalendarEdit(group);
    edtStartDate->setObjectName(QStringLiteral("edtStartDate"));
    add(QStringLiteral(" Start from"), edtStartDate, 0, 0);
    edtEndDate = new TKCalendarEdit(group);
    edtEndDate->setObjectName(QStringLiteral("edtEndDate"));
    add(QStringLiteral("to"), edtEndDate, 0, 2);
    cbxBillingLocations = new TKComboBox(group);
    cbxBillingLocations->setObjectName(QStringLiteral("cbxBillingLocations"));
    cbxBillingLocations->SetStyle(kbsDropdownList);
    add(QStringLiteral("  Billing Location"), cbxBillingLocations, 1, 0, 3);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    body->addWidget(group);
    lblWaiting = new QLabel(QStringLiteral("Please wait while submitting MIPS to Patient 360..."), this);
    lblWaiting->setObjectName(QStringLiteral("lblWaiting"));
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setAlignment(Qt::AlignCenter);
    for (QLabel *l : {lblWaiting, lblProgress}) {
        l->setVisible(false);
        body->addWidget(l);
    }
    body->addStretch(1);
    root->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch(1);
    btnSubmit = new QPushButton(QStringLiteral("Submit"), this);
    btnSubmit->setObjectName(QStringLiteral("btnSubmit"));
    btnCancel = new QPushButton(QStringLiteral("Done"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnSubmit);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);

    connect(btnSubmit, &QPushButton::clicked, this, [this] { btnSubmitClick(); });
    // The result is stored before the dialog is hidden, so code that reacts to the hiding already
    // finds it.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        setProperty("ModalResult", mrCancel);
        hide();
    });
    edtStartDate->OnChange = [this](QObject *) { HideHint(); };
    edtEndDate->OnChange = [this](QObject *) { HideHint(); };
    cbxBillingLocations->OnListItemChange = [this](QObject *, const QString &) { HideHint(); };
    // Entering an input hides the hint; the focus the hint itself gives its
    // control does not.
    for (TKCustomEdit *input : std::initializer_list<TKCustomEdit *>{edtStartDate, edtEndDate, cbxBillingLocations})
        input->OnEnter = [this](QObject *) {
            if (!FShowingHint)
                HideHint();
        };
    // Neither argument is used, because this dialog takes no context from its module.
    OnViewInitialize = [this](QObject *, TKCustomModule *) { ViewInitialize(); };
    resize(460, 240);
}

QString TKalmoraPatient360DialogModuleForm::LogFileName()
{
    // The name is appended directly, so GetLogsFolder has to end with a separator.
    return GetLogsFolder() + QStringLiteral("Patient360.log");
}

// Sets the dialog to today's date at both ends and to the first location, then clears a hint left
// from earlier use.
void TKalmoraPatient360DialogModuleForm::ViewInitialize()
{
    QStringList locations =
        VarToLines(CallFunc(KalmoraPatient360DialogModuleLocal::Lookup, QStringLiteral("UserLocations_CodeName"), {-1}));
    // The entry for all locations is added only when there is a choice. Three locations give four
    // entries with the new one first, so it becomes the preselected one; a single location stays
    // alone in the list.
    if (locations.size() > 1)
        locations.prepend(QStringLiteral("<All Locations>=-1"));
    cbxBillingLocations->SetItems(locations);
    if (!locations.isEmpty())
        cbxBillingLocations->SetItemIndex(0);
    // Tests the list after the possible insertion: two locations have become three entries and
    // leave the box enabled, while one location leaves nothing to choose and disables it. An empty
    // list keeps it enabled with nothing selected.
    cbxBillingLocations->setEnabled(locations.size() != 1);
    edtStartDate->SetAsDate(QDate::currentDate());
    edtEndDate->SetAsDate(QDate::currentDate());
    HideHint();
}

void TKalmoraPatient360DialogModuleForm::Hint(QWidget *AControl, const QString &AText)
{
    // The text is stored before the hint is shown, because HideHint takes a non-empty FLastHint as
    // the sign that this dialog has a hint up.
    FLastHint = AText;
    // Holds the flag for the length of this call, so that the OnEnter handlers ignore focus moved
    // by showing the hint.
    TFlagScope showing(FShowingHint);
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AText, QString());
}

void TKalmoraPatient360DialogModuleForm::HideHint()
{
    // With no hint of its own the dialog leaves HideMessage alone, so typing in an input does not
    // make that call each time.
    if (FLastHint.isEmpty())
        return;
    // Cleared before the call below, so a nested HideHint returns at once.
    FLastHint.clear();
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}

// Hints at the first gap only, in the order start date, end date, location; the next one shows up
// on the following attempt.
bool TKalmoraPatient360DialogModuleForm::CheckEntries()
{
    if (!edtStartDate->AsDate().isValid())
        Hint(edtStartDate, QStringLiteral("Start date is missing."));
    else if (!edtEndDate->AsDate().isValid())
        Hint(edtEndDate, QStringLiteral("End date is missing."));
    else if (!cbxBillingLocations->ValueExists())
        Hint(cbxBillingLocations, QStringLiteral("Location is missing."));
    else
        return true;
    return false;
}

// Runs the whole submission: check the entries, query the encounters, send them through
// SubmitRows, apply the changed rows and tell the result. It works synchronously, so the dialog
// handles no other input until it is done.
void TKalmoraPatient360DialogModuleForm::btnSubmitClick()
{
    using namespace KalmoraPatient360DialogModuleLocal;
    if (!CheckEntries())
        return;
    // The query is opened before the button and cursor are changed, so an exception from it leaves
    // nothing to restore.
    std::unique_ptr<TDataSet> rows(OpenQuery(
        Lookup, QStringLiteral("Patient360"),
        {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("BillingLocationID")},
        {edtStartDate->AsDate(), edtEndDate->AsDate(), cbxBillingLocations->AsInteger()}));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnSubmit->setEnabled(false);
    lblWaiting->setVisible(true);
    // Runs on each way out from here, the early returns included. It is declared after rows and
    // therefore destroyed before it, which is why it can still release the dataset through the
    // reference.
    const TFinally idle([&] {
        rows.reset();
        btnSubmit->setEnabled(true);
        lblWaiting->setVisible(false);
        lblProgress->setVisible(false);
        QApplication::restoreOverrideCursor();
    });
    if (!rows || rows->IsEmpty()) {
        Show(mtWarning, QStringLiteral("The submission to Patient 360 has been incompleted."),
             QStringLiteral("Not found any MIPS records that meet the criteria."));
        return;
    }
    try {
        // SetStatus has only posted to the dataset so far. The changes are applied in one call
        // after the loop, and only when at least one row was accepted.
        if (SubmitRows(rows.get()))
            ApplyChange(rows.get());
    } catch (const std::exception &e) {
        // The exception ends here because it must not pass through Qt's signal delivery. Returning
        // skips the message about completion.
        KalmoraHandleApplicationException(e);
        return;
    }
    Show(mtInformation, QStringLiteral("The submission to Patient 360 has been completed."),
         QStringLiteral("Results can be found in the %1 file.").arg(QDir::toNativeSeparators(LogFileName())));
}

// Sends the rows one after another and stops at the first exception, leaving the rows after it
// untried. A row refused without an exception does not stop the loop.
bool TKalmoraPatient360DialogModuleForm::SubmitRows(TDataSet *ARows)
{
    const int count = ARows->RecordCount();
    // A counter reading "1 of 1" would tell nothing, so a single row shows none.
    lblProgress->setVisible(count > 1);
    bool sent = false;
    int number = 0;
    try {
        for (ARows->First(); !ARows->Eof(); ARows->Next()) {
            lblProgress->setText(QStringLiteral("%1 of %2").arg(++number).arg(count));
            // The loop does not return to the event loop, so an ordinary update would not be
            // painted in time; repaint draws at once.
            lblProgress->repaint();
            // SubmitRow must stay on the left of the "or": with sent first, short-circuit
            // evaluation would skip the call for every row after the first accepted one.
            sent = SubmitRow(ARows) || sent;
        }
    } catch (...) {
        // What the registry already accepted is recorded before the error is told.
        if (sent)
            ApplyChange(ARows);
        // Passed on to btnSubmitClick, which reports it.
        throw;
    }
    return sent;
}

// Takes one row from check to log. Missing data or a refusal returns false and lets the loop go
// on, while a failed call is recorded on the row and then thrown again, which ends the loop.
bool TKalmoraPatient360DialogModuleForm::SubmitRow(TDataSet *ARow)
{
    using namespace KalmoraPatient360DialogModuleLocal;
    const TKalmoraPatient360Encounter encounter = Encounter(ARow);
    if (const QString missing = MissingAccountData(encounter); !missing.isEmpty()) {
        // The reason goes into the row first, because WriteLog reads the status back from there.
        SetStatus(ARow, missing, 0);
        WriteLog(ARow);
        return false;
    }
    const QJsonObject body = KalmoraPatient360::RequestBody(encounter);
    if (body.isEmpty())
        return false; // a measure the registry does not take
    const QByteArray request = KalmoraPatient360::RequestText(body);
    const int year = encounter.ServiceDate.year();
    QByteArray reply;
    try {
        // Thrown inside the try block so that it takes the same way as a failed call: status, log
        // line, rethrow.
        if (!KalmoraCustomResources)
            throw Exception(QStringLiteral("Patient 360 cannot be reached without the server."));
        // The server adds the clinic's account and posts it; a resend after a
        // lost reply answers as the first post did.
        reply = VarToStr(KalmoraCallActingOnce(*KalmoraCustomResources, QLatin1String(KalmoraServiceNames::Report),
                                               QStringLiteral("PostPatient360"),
                                               {ARow->FieldByName(QStringLiteral("ID"))->AsInteger(),
                                                QString::fromLatin1(request)}))
                    .toUtf8();
    } catch (const std::exception &e) {
        // The status joins the error, the service year and the request: an error "X" for 2024
        // gives "X (2024): ", a line break and the JSON text. The zero leaves a registry ID
        // already on the row untouched.
        SetStatus(ARow, ExceptionMessage(e) + QStringLiteral(" (%1): \r\n").arg(year) + QString::fromUtf8(request), 0);
        WriteLog(ARow);
        throw;
    }
    // An empty reply counts as not accepted; the row keeps its former status and gets no log line.
    if (reply.isEmpty())
        return false;
    const KalmoraPatient360::TReplyOutcome outcome = KalmoraPatient360::ReadReply(reply, year, request);
    // Without a status in the outcome the row stays unedited, and the log line below repeats the
    // status it already had.
    if (outcome.HasStatus)
        SetStatus(ARow, outcome.Status, outcome.EncounterID);
    WriteLog(ARow);
    return outcome.Sent;
}

void TKalmoraPatient360DialogModuleForm::SetStatus(TDataSet *ARow, const QString &AStatus, int ARegistryID)
{
    ARow->Edit();
    // Zero means there is no ID to store. Writing it regardless would wipe the ID of an earlier
    // accepted submission whenever a later one is refused.
    if (ARegistryID > 0)
        ARow->FieldByName(QStringLiteral("PATIENT360_ID"))->SetAsInteger(ARegistryID);
    // The refusal with the request it answers may be longer than the status
    // column: it is cut, never left to refuse the registry IDs saved beside it.
    FieldValue::SetComposed(ARow, "STATUS", AStatus);
    ARow->Post();
}

void TKalmoraPatient360DialogModuleForm::WriteLog(TDataSet *ARow)
{
    using namespace KalmoraPatient360DialogModuleLocal;
    // One entry reads "[now] service date, client, numerator, encounter, Status: text". The status
    // may itself hold line breaks, so an entry can span several lines of the file.
    const QString line = QLatin1Char('[') + FieldFormat::DisplayDateTime(QDateTime::currentDateTime()) +
                         QStringLiteral("] ") +
                         FieldFormat::DisplayDate(ARow->FieldByName(QStringLiteral("SERVICE_DATE"))->AsDate()) +
                         QStringLiteral(", ") + Text(ARow, "CLIENT_NAME") + QStringLiteral(", ") +
                         Text(ARow, "NUMERATOR") + QStringLiteral(", ") + Text(ARow, "ENCOUNTER") +
                         QStringLiteral(", Status: ") + Text(ARow, "STATUS") + QStringLiteral("\r\n");
    // Done for each entry; mkpath also succeeds when the folder is already there.
    QDir().mkpath(GetLogsFolder());
    QFile file(LogFileName());
    // UTF-16LE code units without a byte-order mark, appended.
    QStringEncoder encoder(QStringConverter::Utf16LE);
    const QByteArray bytes = encoder.encode(line);
    // The comparison is in bytes, two for each UTF-16 code unit, so a line of 50 units must write
    // 100. A failure is shown to the user but not thrown, and the submission goes on.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(bytes) != bytes.size())
        Show(mtError, QStringLiteral("Failed to write log"), file.errorString(), QStringLiteral("Patient 360 Log"));
}
