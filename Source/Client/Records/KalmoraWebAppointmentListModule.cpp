/*
 * Shows the appointment requests made on the web and lets staff book or delete the pending ones,
 * mailing the clients about the outcome. LoadList fetches the rows; a change of location or sort
 * order clears the selection and calls it again. Booking takes a process lock, connects to the
 * mail server and then lets BookFlagged work through the selected IDs one by one, while deleting
 * sends the IDs in one call and mails afterwards. The text functions build mails and messages from
 * the row the server returned. The remembered client and incident keep the side panels from being
 * loaded twice.
 */
#include "Records/KalmoraWebAppointmentListModule.h"

#include "FieldValue.h"
#include "Kalmora.Resources.Core.h"
#include "Colors.h"
#include "DB.h"
#include "DateUtils.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraServerMail.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace KalmoraWebAppointmentListModuleLocal {

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString ListFunc = QStringLiteral("WEB_APPOINTMENT");
const QString Title = QStringLiteral("Web appointments");
const QString ScheduleUpdate = QStringLiteral("MSG.KALMORA.CLIENT.SCHEDULE.UPDATE");
// Booking has an action right of its own, apart from the module permission that guards deleting,
// so a user may hold one without the other.
constexpr int BookRight = KalmoraActionRights::BookWebAppointments;
constexpr int ProcessID = KalmoraScreens::WebAppointments;

} // namespace KalmoraWebAppointmentListModuleLocal

TKalmoraWebAppointmentModule::TKalmoraWebAppointmentModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("appointment(s)");
}

// The list options are written as caption=number. The number comes back through Context("Option"):
// 0 is the pending list, the one where booking and deleting are enabled, and 1 the completed list,
// where the status column shows.
TKalmoraWebAppointmentListModuleForm::TKalmoraWebAppointmentListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraWebListModuleForm({QStringLiteral("Pending Appointments=0"), QStringLiteral("Completed Appointments=1")},
                                AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraWebAppointmentListModuleForm"));
    setWindowTitle(QStringLiteral("Kalmora Web Appointments"));
    connect(cbxLocations, &QComboBox::activated, this, [this](int) { cbxLocationsChange(); });
    BuildColumns();
    BuildActions();
    HookListRows();
}

// The list's grid columns in the order shown.
void TKalmoraWebAppointmentListModuleForm::BuildColumns()
{
    colID = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colID", "ID", "Ref. #");
    colClientName = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colClientName", "CLIENT_NAME", "Client Name");
    colAppointmentDate = KalmoraAddListColumn<TKDBDateColumn>(grdList, "colAppointmentDate", "APPOINTMENT_DATE", "Schedule Date");
    colStartTime = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colStartTime", "START_TIME", "Start Time");
    // The field holds minutes since midnight; text that is not a number converts to 0 and so shows
    // as blank.
    colStartTime->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        AText = StartTimeText(AText.toInt());
    };
    colDuration = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colDuration", "DURATION", "Duration");
    colDuration->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        // A stored 30 shows as "30 mins"; a row without a duration stays blank instead of showing
        // the bare unit.
        if (!AText.isEmpty())
            AText += QStringLiteral(" mins");
    };
    colIncident = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colIncident", "DESCRIPTION", "Incident");
    colNotes = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colNotes", "NOTES", "Note");
    colProvider = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colProvider", "PROVIDER_NAME", "Provider");
    colStatusText = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colStatusText", "STATUS", "Status");
    colStatusText->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &,
                                             TKCellState) {
        // The wording of a pending row depends on whether it has a provider, so the name is read
        // from the same grid row. Without a data set the name is empty and a P would read as
        // Missing.
        const QString provider =
            grdList->IsDataSetAvailable() ? grdList->FieldByName(QStringLiteral("PROVIDER_NAME"), ARow) : QString();
        AText = StatusText(AText, provider);
    };
    colLocation = KalmoraAddListColumn<TKDBTextColumn>(grdList, "colLocation", "LOCATION", "Location");
    // The warning mark: the request has no address to mail the client at.
    if (KalmoraGlobalResources)
        colStatus->SetImages(KalmoraGlobalResources->imgStatus);
    colStatus->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText.clear();
        if (!grdList->IsDataSetAvailable() || ARow < 0 || ARow >= grdList->RowCount())
            return;
        QString to, cc;
        // This is the same MailAddresses test that booking and deleting use, so the mark agrees
        // with what they will do. A work address alone is enough to leave the cell blank; the
        // addresses themselves are not used here.
        if (!MailAddresses(grdList->FieldByName(QStringLiteral("HOME_EMAIL"), ARow),
                           grdList->FieldByName(QStringLiteral("WORK_EMAIL"), ARow), to, cc))
            AText = QStringLiteral("1");
    };
}

// The list's own actions renamed for appointments, then booking and the hidden client detail.
void TKalmoraWebAppointmentListModuleForm::BuildActions()
{
    actNewRecord->SetVisible(false);
    actPrint->SetVisible(false);
    actSelectCurrent->SetCaption(QStringLiteral("Select current appointment"));
    actDeselectCurrent->SetCaption(QStringLiteral("Deselect current appointment"));
    actSelectAll->SetCaption(QStringLiteral("Select all appointments"));
    actDeselectAll->SetCaption(QStringLiteral("Deselect all appointments"));
    actDeleteRecords->SetCaption(QStringLiteral("Delete selected appointment(s)"));
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Context("Option") == 0
                      && Granted(TKalmoraWebAppointmentModule::ID(), KALMORA_PERMISSION_DELETE, -1));
    };
    actBookAppointments =
        actPublics->Add(QStringLiteral("actBookAppointments"), QStringLiteral("Book selected appointment(s)"));
    actBookAppointments->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(Selections()->Count() > 0 && Context("Option") == 0
                      && Granted(KalmoraWebAppointmentListModuleLocal::BookRight, KALMORA_PERMISSION_ACCESS, -1));
    };
    actBookAppointments->OnExecute = [this](TCustomAction *A) { actBookAppointmentsExecute(A); };
    actClientDetail = actPublics->Add(QStringLiteral("actClientDetail"), QStringLiteral("Client Details"));
    // Kept out of sight but still executable: eventFilter runs it on a double click and hands it
    // to ListKeyAction for the keyboard.
    actClientDetail->SetVisible(false);
    actClientDetail->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(dsGrid->DataSet() && dsGrid->DataSet()->Active() && !dsGrid->DataSet()->IsEmpty());
    };
    actClientDetail->OnExecute = [this](TCustomAction *A) { actClientDetailExecute(A); };
}

// A click on the date's header turns the sort; a new row shows its client's panels.
void TKalmoraWebAppointmentListModuleForm::HookListRows()
{
    // Only the date header sorts, switching SortBy between 0 and 1; clicks on other headers are
    // ignored. The selection is dropped before the reload.
    grdList->OnHeaderClick = [this](QObject *, int ACol) {
        if (grdList->Columns()->GetPositionItem(ACol) != colAppointmentDate)
            return;
        SetContext("SortBy", Context("SortBy") == 0 ? 1 : 0);
        ClearSelections();
        LoadList();
    };
    // The handler already set on the grid is copied and called first, since assigning a new one
    // would otherwise drop it. The copy is captured by value because the local variable is gone
    // when the grid calls back.
    auto changed = grdList->OnAfterChangeRow;
    grdList->OnAfterChangeRow = [this, changed](QObject *S, int Old) {
        if (changed)
            changed(S, Old);
        ShowClientPanels(RowValue("CLIENT_ID"), RowValue("INCIDENT_ID"));
    };
}

TKalmoraWebAppointmentListModuleForm::~TKalmoraWebAppointmentListModuleForm() = default;

// ---- texts ----------------------------------------------------------------------

QString TKalmoraWebAppointmentListModuleForm::FormatStartTime(const QString &AFormat, int AMinutes)
{
    // Minutes become a fraction of a day: 570 / 1440.0 is about 0.396, which is half past nine in
    // the morning. The divisor must be a floating-point number, as 570 / 1440 in integers would be
    // 0.
    return FieldFormat::FormatDateTime(AFormat, DayNumberToDateTime(AMinutes / 1440.0));
}

QString TKalmoraWebAppointmentListModuleForm::StartTimeText(int AMinutes)
{
    // Zero or less means that there is no start time and shows as blank; 570 is passed on for
    // display.
    return AMinutes > 0 ? FieldFormat::DisplayMinuteOfDay(AMinutes) : QString();
}

QString TKalmoraWebAppointmentListModuleForm::StatusText(const QString &AStatus, const QString &AProviderName)
{
    // A pending request splits in two: without a provider it reads Missing, with one it reads Not
    // scheduled.
    if (AStatus == QLatin1String("P"))
        return AProviderName.isEmpty() ? QStringLiteral("Missing") : QStringLiteral("Not scheduled");
    if (AStatus == QLatin1String("U"))
        return QStringLiteral("Unavailable");
    if (AStatus == QLatin1String("B"))
        return QStringLiteral("Booked");
    if (AStatus == QLatin1String("X"))
        return QStringLiteral("Deleted");
    // A code other than P, U, B and X is shown as it came, so an unknown one stays visible in the
    // list.
    return AStatus;
}

bool TKalmoraWebAppointmentListModuleForm::MailAddresses(const QString &AHome, const QString &AWork, QString &ATo,
                                                         QString &ACc)
{
    // Home is the main recipient and work gets the copy. When home is blank the work address moves
    // to ATo and ACc is emptied, so the same address is not used twice in one mail. False means
    // that both were blank, and the callers then send nothing.
    ATo = AHome.trimmed();
    ACc = AWork.trimmed();
    if (ATo.isEmpty()) {
        ATo = ACc;
        ACc.clear();
    }
    return !ATo.isEmpty();
}

QString TKalmoraWebAppointmentListModuleForm::Greeting(const QString &AFirstName)
{
    // The name is trimmed before the test, so a field of spaces gives "Hello!" rather than a
    // "Dear" without a name.
    const QString name = AFirstName.trimmed();
    return name.isEmpty() ? QStringLiteral("Hello!") : QStringLiteral("Dear %1,").arg(name);
}

QString TKalmoraWebAppointmentListModuleForm::ConfirmationText(TDataSet *ARow)
{
    namespace L = KalmoraWebAppointmentListModuleLocal;
    const QString time = FormatStartTime(QStringLiteral("h:nnampm"), FieldValue::Integer(ARow, "START_TIME"));
    const QString date = FieldFormat::FormatDateTime(QStringLiteral("dddd mmmm d, yyyy"), FieldValue::DateTime(ARow, "APPOINTMENT_DATE"));
    const QString resource = FieldValue::Text(ARow, "RESOURCE_NAME").trimmed();
    QStringList lines{Greeting(FieldValue::Text(ARow, "CLIENT_FIRSTNAME")), QString(), QString(),
                      QStringLiteral("This is a confirmation that your appointment at our clinic is as follows:") +
                          QLatin1Char(' '),
                      QString(), QString()};
    // The resource is named only when the row has one. A start of 570 with the resource "Room 2"
    // gives the 9:30 time, the date and "with Room 2"; a blank resource drops that last part.
    lines << (resource.isEmpty() ? QStringLiteral("%1 on %2, has been reviewed and booked.").arg(time, date)
                                 : QStringLiteral("%1 on %2 with %3, has been reviewed and booked.").arg(time, date, resource));
    const QString link = FieldValue::Text(ARow, "VIRTUAL_LINK").trimmed();
    // The link line is added only for a row that has a link; a field of spaces counts as none.
    if (!link.isEmpty())
        lines << QStringLiteral("Appointment Link") + QStringLiteral(": ") + FieldValue::Text(ARow, "VIRTUAL_LINK");
    lines << QString() << QString() << FieldValue::Text(ARow, "EMAIL_FOOTER");
    return lines.join(QStringLiteral("\r\n"));
}

QString TKalmoraWebAppointmentListModuleForm::CancellationText(TDataSet *ARow)
{
    namespace L = KalmoraWebAppointmentListModuleLocal;
    const QString time = FormatStartTime(QStringLiteral("h:nnampm"), FieldValue::Integer(ARow, "START_TIME"));
    const QString date = FieldFormat::FormatDateTime(QStringLiteral("dddd mmmm d, yyyy"), FieldValue::DateTime(ARow, "APPOINTMENT_DATE"));
    const QStringList lines{
        Greeting(FieldValue::Text(ARow, "CLIENT_FIRSTNAME")), QString(), QString(),
        QStringLiteral("I'm sorry, your appointment request for %1 on %2 could not be confirmed. Please either contact "
                       "the clinic for more information or select another appointment date.")
            .arg(time, date),
        QString(), QString(), FieldValue::Text(ARow, "EMAIL_FOOTER")};
    return lines.join(QStringLiteral("\r\n"));
}

QString TKalmoraWebAppointmentListModuleForm::ProviderText(TDataSet *ARow)
{
    namespace L = KalmoraWebAppointmentListModuleLocal;
    // The five values go into one arg call, which fills the places in a single pass, so a "%1"
    // inside a client's name is left as text. Chained calls would replace it.
    return QStringLiteral("Dear %1. Your client, %2 has booked an appointment with you on %3 at %4 for %5 minutes.")
        .arg(FieldValue::Text(ARow, "PROVIDER"), FieldValue::Text(ARow, "CLIENT_NAME").trimmed(),
             FieldFormat::FormatDateTime(QStringLiteral("dddd, mmmm dd, yyyy"), FieldValue::DateTime(ARow, "APPOINTMENT_DATE")),
             FormatStartTime(QStringLiteral("hh:nnampm"), FieldValue::Integer(ARow, "START_TIME")),
             QString::number(FieldValue::Integer(ARow, "APPT_DURATION")));
}

QString TKalmoraWebAppointmentListModuleForm::ClientText(TDataSet *ARow, const QString &ABookedMessage)
{
    namespace L = KalmoraWebAppointmentListModuleLocal;
    const QString appt =
        QStringLiteral("%1, %2, %3 with %4 for %5 minutes.")
            .arg(FieldValue::Text(ARow, "LOCATION_NAME"),
                 FieldFormat::FormatDateTime(QStringLiteral("dddd, mmmm dd, yyyy"), FieldValue::DateTime(ARow, "APPOINTMENT_DATE")),
                 FormatStartTime(QStringLiteral("hh:nnampm"), FieldValue::Integer(ARow, "START_TIME")),
                 FieldValue::Text(ARow, "PROVIDER_FULLNAME").trimmed(), QString::number(FieldValue::Integer(ARow, "APPT_DURATION")));
    // Trimming the whole text removes the line break that a blank ABookedMessage would leave at
    // the front; otherwise the message stands above the appointment line.
    return (ABookedMessage + QStringLiteral("\r\n") + appt).trimmed();
}

// ---- the screen -------------------------------------------------------------------

int TKalmoraWebAppointmentListModuleForm::RowValue(const char *AField) const
{
    // Answers 0 when there is no row, which callers rely on: ShowClientPanels and
    // actClientDetailExecute treat a client number of 0 as no client.
    TDataSet *ds = dsGrid->DataSet();
    if (!ds || !ds->Active() || ds->IsEmpty())
        return 0;
    return FieldValue::Integer(ds, AField);
}

void TKalmoraWebAppointmentListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraWebListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    InitColumns(KalmoraWebAppointmentListModuleLocal::Schedule, KalmoraWebAppointmentListModuleLocal::ListFunc);
    colAppointmentDate->SetSorted(true);
    BeginUpdate();
    {
        const QSignalBlocker block(cbxLocations);
        cbxLocations->clear();
        for (const QString &line : UserLocations(TKalmoraWebAppointmentModule::ID())) {
            QString name, value;
            ParseOption(line, name, value);
            cbxLocations->addItem(name, value.toInt());
        }
        // With a single location there is nothing to choose: it is selected and no All entry is
        // added. With none the combo stays empty and LoadList falls back to the stored LocationID.
        if (cbxLocations->count() == 1) {
            cbxLocations->setCurrentIndex(0);
            SetContext("LocationID", cbxLocations->itemData(0).toInt());
        } else if (cbxLocations->count() > 1) {
            // An earlier choice is kept, the -1 of All Locations included; only 0 is replaced by
            // the login location.
            if (Context("LocationID") == 0 && LoginUser())
                SetContext("LocationID", LoginUser()->LoginLocationID());
            cbxLocations->insertItem(0, QStringLiteral("<All Locations>"), -1);
            // findData gives -1 for a location that is not among the user's; max turns that into
            // index 0, the All Locations entry just inserted. LoadList then reads -1 from the
            // combo, so the query agrees with what the combo shows.
            cbxLocations->setCurrentIndex(std::max(0, cbxLocations->findData(Context("LocationID"))));
        }
    }
    EndUpdate();
    LoadList();
}

void TKalmoraWebAppointmentListModuleForm::LoadList()
{
    const int location = cbxLocations->currentIndex() >= 0 ? cbxLocations->currentData().toInt() : Context("LocationID");
    const int option = Context("Option");
    // The status column shows only for completed requests, the location column only while no
    // single location is chosen: with -1 it appears, with a location such as 7 it is hidden.
    colStatusText->SetVisible(option == 1);
    colLocation->SetVisible(location <= 0);
    TDataSet *rows = OpenQuery(KalmoraWebAppointmentListModuleLocal::Schedule, KalmoraWebAppointmentListModuleLocal::ListFunc,
                               {QStringLiteral("LocationID"), QStringLiteral("Option"), QStringLiteral("UserID")},
                               {location, option, LoginUser() ? LoginUser()->ID() : 0, Context("SortBy")});
    // The old rows are detached only when new ones have come. OpenList is called either way, with
    // null after a failed query.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QStringLiteral("List.WebAppointment"), rows, true);
}

void TKalmoraWebAppointmentListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraWebListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    // RowValue answers 0 for a missing row, so -1 stands for nothing shown yet and the next
    // ShowClientPanels call loads the panels even for the same row. The reset must come before
    // setFocus, as gaining focus makes eventFilter call ShowClientPanels.
    FNoteClientID = -1;
    FNoteIncidentID = -1;
    if (grdList->isVisible())
        grdList->setFocus();
}

bool TKalmoraWebAppointmentListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == grdList) {
        // A double click is consumed here, so the base class never sees it; other events are first
        // offered to ListKeyAction, which answers true when it has used one.
        if (AEvent->type() == QEvent::MouseButtonDblClick) {
            actClientDetail->Execute();
            return true;
        }
        if (ListKeyAction(AEvent, actClientDetail))
            return true;
    }
    const bool result = TKalmoraWebListModuleForm::eventFilter(AWatched, AEvent);
    if (AWatched == grdList && AEvent->type() == QEvent::FocusIn)
        ShowClientPanels(RowValue("CLIENT_ID"), RowValue("INCIDENT_ID"));
    return result;
}

void TKalmoraWebAppointmentListModuleForm::ShowClientPanels(int AClientID, int AIncidentID)
{
    TDataSet *ds = dsGrid->DataSet();
    // An unchanged client and incident pair ends here, so moving between rows of the same client
    // and incident does not load the panels again.
    if (!ds || !ds->Active() || ds->IsEmpty() || (AClientID == FNoteClientID && AIncidentID == FNoteIncidentID))
        return;
    if (AClientID > 0 && LoginUser()) {
        LoginUser()->SetScheduleLastClientID(AClientID);
        LoginUser()->SetScheduleLastLocationID(0);
    }
    FNoteClientID = AClientID;
    FNoteIncidentID = AIncidentID;
    if (UserSettings() && UserSettings()->ShowNotesInListView())
        ShowNotes(AClientID, QStringLiteral("PT"), AIncidentID);
    ShowKeyInformation(AClientID, AIncidentID);
}

void TKalmoraWebAppointmentListModuleForm::cbxLocationsChange()
{
    if (IsUpdating() || cbxLocations->currentIndex() < 0)
        return;
    SetContext("LocationID", cbxLocations->currentData().toInt());
    ClearSelections();
    LoadList();
}

void TKalmoraWebAppointmentListModuleForm::actClientDetailExecute(TCustomAction *)
{
    const int client = RowValue("CLIENT_ID");
    if (client > 0)
        OpenClient(client, -1);
}

// ---- mail -----------------------------------------------------------------------

bool TKalmoraWebAppointmentListModuleForm::ReadMailAccount(TMailAccount &AAccount)
{
    // False means only that the settings could not be read. A missing host still answers true, so
    // the callers test Host themselves before connecting.
    std::unique_ptr<TDataSet> settings(
        OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GlobalSettings"), QStringList{}, QVariantList{}));
    if (!settings)
        return false;
    namespace L = KalmoraWebAppointmentListModuleLocal;
    AAccount.Host = FieldValue::Text(settings.get(), "SMTP_HOST").trimmed();
    AAccount.Port = FieldValue::Text(settings.get(), "SMTP_PORT").trimmed();
    AAccount.SslType = FieldValue::Text(settings.get(), "SMTP_SSL_TYPE").trimmed().toUpper();
    AAccount.UserName = FieldValue::Text(settings.get(), "SMTP_USERNAME");
    AAccount.Password = FieldValue::Text(settings.get(), "SMTP_PASSWORD");
    // A blank port or "0" becomes 25, the standard SMTP port.
    if (AAccount.Port.isEmpty() || AAccount.Port == QLatin1String("0"))
        AAccount.Port = QStringLiteral("25");
    return true;
}

std::unique_ptr<TKalmoraSMTPClient> TKalmoraWebAppointmentListModuleForm::NewMailClient(const TMailAccount &AAccount,
                                                                                     bool ADeleting) const
{
    // The server sends through the practice's account, whose password it keeps.
    auto mail = std::make_unique<TKalmoraServerMailClient>(KalmoraCustomResources, TKalmoraMailAccountKind::Practice);
    mail->Host = AAccount.Host;
    mail->Port = AAccount.Port;
    // Deleting leaves an unknown TLS mode at the client's first value.
    if (ADeleting)
        mail->SslType = sslImplicit;
    if (AAccount.SslType == QLatin1String("I"))
        mail->SslType = sslImplicit;
    else if (AAccount.SslType == QLatin1String("E"))
        mail->SslType = sslExplicity;
    else if (AAccount.SslType == QLatin1String("N") || !ADeleting)
        mail->SslType = sslNone;
    return mail;
}

void TKalmoraWebAppointmentListModuleForm::AnnounceLocation(int ALocationID)
{
    if (OnAnnounceLocation) {
        OnAnnounceLocation(ALocationID);
        return;
    }
    if (KalmoraCustomResources && KalmoraCustomResources->TransportClient())
        KalmoraCustomResources->TransportClient()->SendMessage(
            KalmoraWebAppointmentListModuleLocal::ScheduleUpdate,
            {ALocationID, LoginUser() ? LoginUser()->SessionID() : -1});
}

// ---- booking ----------------------------------------------------------------------

void TKalmoraWebAppointmentListModuleForm::BookFlagged(TKalmoraSMTPClient &AMail, QList<int> &ALocations, int &ABooked,
                                                       bool &AStopped)
{
    namespace L = KalmoraWebAppointmentListModuleLocal;
    TKalmoraCustomResources *res = KalmoraCustomResources;
    const QStringList ids = Selections()->ToQStringList();
    for (const QString &text : ids) {
        bool ok = false;
        const int id = text.toInt(&ok);
        if (!ok || id <= 0)
            continue;
        std::unique_ptr<TDataSet> row(OpenQuery(L::Schedule, QStringLiteral("BOOK_WEB_APPOINTMENT"),
                                                {QStringLiteral("WebID"), QStringLiteral("Token")},
                                                {id, res->Token()}));
        // A null answer stops the whole run, leaving the remaining IDs unsent; an empty one skips
        // only its own ID and is not counted as booked.
        if (!row) {
            AStopped = true;
            return;
        }
        if (row->IsEmpty())
            continue;
        ++ABooked;
        QString to, cc;
        if (MailAddresses(FieldValue::Text(row.get(), "HOME_EMAIL"), FieldValue::Text(row.get(), "WORK_EMAIL"), to, cc)) {
            // The mail client is shared by the whole run, so the sender is set anew from each row.
            AMail.EmailFrom = FieldValue::Text(row.get(), "FROM_ADDRESS");
            AMail.EmailFromFullName = FieldValue::Text(row.get(), "FROM_FULLNAME");
            // Mail trouble is reported but does not stop the loop: MailSync may return an error
            // text or throw, and both paths carry on with the announcement, as the request is
            // booked by now.
            try {
                const QString error =
                    AMail.MailSync(to, cc, QStringLiteral("Appointment Confirmation, Ref.# %1").arg(text),
                                   ConfirmationText(row.get()), {});
                if (!error.isEmpty()) {
                    res->EndWait();
                    res->ShowMessage(mtError, QStringLiteral("Email Appointment Notification"),
                                     QStringLiteral("Failed to email appointment notification(s)!"), error);
                }
            } catch (const std::exception &E) {
                res->EndWait();
                res->ShowMessage(mtError, QStringLiteral("Email Appointment Notification"),
                                 QStringLiteral("Failed to email appointment notification(s) to %1")
                                     .arg(FieldValue::Text(row.get(), "DISPLAY_NAME")),
                                 QString::fromUtf8(E.what()));
            }
        }
        // Every booked request announces its office, mailed or not: the
        // appointment is in the book either way.
        const int location = FieldValue::Integer(row.get(), "LOCATION_ID");
        // Requests at locations 4, 7 and 4 leave 4 and 7 in the list, so the caller announces each
        // office once.
        if (!ALocations.contains(location))
            ALocations << location;
        // The outside services are used only for a row with an ID above 0. Provider and client are
        // then handled apart: each needs its own WCID above 0, so a provider without one gets no
        // message while the client may still get one.
        if (FieldValue::Integer(row.get(), "ID") > 0 && KalmoraGlobalResources) {
            TKalmoraOutsideServices &outside = KalmoraGlobalResources->OutsideServices();
            if (FieldValue::Integer(row.get(), "PROVIDER_WCID") > 0)
                outside.WiredStaffMessaging(FieldValue::Integer(row.get(), "PROVIDER_ID"), ProviderText(row.get()), true);
            if (FieldValue::Integer(row.get(), "CLIENT_WCID") > 0) {
                outside.UpdateWiredClient(FieldValue::Integer(row.get(), "CLIENT_WCID"), location);
                // The text to the client needs a client WCID, the global setting and a provider.
                // With PROVIDER_ID 0 the wired client is still updated but no text goes out.
                if (GlobalSettings() && GlobalSettings()->TextClientUponApptBooked()
                    && FieldValue::Integer(row.get(), "PROVIDER_ID") > 0)
                    outside.WiredClientMessaging(FieldValue::Integer(row.get(), "CLIENT_ID"), FieldValue::Integer(row.get(), "INCIDENT_ID"),
                                                 location, ClientText(row.get(), GlobalSettings()->ApptBookedMessage()),
                                                 true);
            }
        }
    }
}

void TKalmoraWebAppointmentListModuleForm::actBookAppointmentsExecute(TCustomAction *)
{
    namespace L = KalmoraWebAppointmentListModuleLocal;
    TKalmoraCustomResources *res = KalmoraCustomResources;
    if (!res || Selections()->Count() == 0)
        return;
    if (!res->ShowConfirmation(QStringLiteral("Confirmation"),
                               QStringLiteral("Are you sure you want to book selected appointment(s)?"),
                               QStringLiteral("Confirmation")))
        return;
    // The account is read and its host checked before the lock is taken, so giving up here needs
    // no unlocking.
    TMailAccount account;
    if (!ReadMailAccount(account))
        return;
    if (account.Host.isEmpty()) {
        res->ShowMessage(mtError, L::Title, QStringLiteral("Failed to process selected web appointment(s)"),
                         QStringLiteral("Email Account was not setup properly"));
        return;
    }
    // LockProcess answers with the name of whoever holds the lock; an empty answer means that it
    // is now ours.
    const QString holder = LockProcess(L::ProcessID, 0);
    if (!holder.isEmpty()) {
        res->ShowMessage(mtWarning, L::Title, QStringLiteral("Failed to process selected web appointment(s)"),
                         QStringLiteral("%1 is processing the appointment(s). Only one person can book appointment(s) "
                                        "at same time.")
                             .arg(holder));
        return;
    }
    // From here every way out releases the lock and shows the list afresh.
    const TFinally cleanUp{[this] {
        // A failing unlock is swallowed, so that the selection is still cleared and the list still
        // reloaded.
        try {
            UnlockProcess(KalmoraWebAppointmentListModuleLocal::ProcessID, 0);
        } catch (...) {
        }
        ClearSelections();
        LoadList();
    }};
    QList<int> locations;
    int booked = 0;
    bool stopped = false;
    std::unique_ptr<TKalmoraSMTPClient> mail = NewMailClient(account, false);
    res->BeginWait(QStringLiteral("Please wait while booking appointment(s)..."));
    // The connection is made before the first request is booked: if it fails, nothing has been
    // booked and the method can simply return.
    try {
        if (!mail->Connect(account.UserName, account.Password)) {
            res->EndWait();
            res->ShowMessage(mtError, L::Title, QStringLiteral("Failed to email appointment notification(s)!"),
                             QStringLiteral("Rq=") + mail->RequestCode() + QStringLiteral(" Error: ") +
                                 mail->ErrorMessage());
            return;
        }
    } catch (const std::exception &E) {
        res->EndWait();
        res->ShowMessage(mtError, L::Title, QStringLiteral("Failed to process selected web appointment(s)"),
                         QString::fromUtf8(E.what()));
        return;
    }
    // Whatever BookFlagged throws, for example out of the outside services, goes on to the caller
    // once the wait display is closed; cleanUp still runs as the stack unwinds.
    try {
        BookFlagged(*mail, locations, booked, stopped);
    } catch (...) {
        res->EndWait();
        throw;
    }
    mail->Disconnect();
    res->EndWait();
    if (stopped)
        return;
    for (int location : locations)
        AnnounceLocation(location);
    if (booked > 0)
        CallFunc(L::Schedule, QStringLiteral("CheckWebAppointment"), {});
}

// ---- deleting ----------------------------------------------------------------------

bool TKalmoraWebAppointmentListModuleForm::DeleteRecords(const QString &AIDs)
{
    namespace L = KalmoraWebAppointmentListModuleLocal;
    TKalmoraCustomResources *res = KalmoraCustomResources;
    if (!res || !res->ShowConfirmation(QStringLiteral("Are you sure you want to delete the web appointment(s)?")))
        return false;
    TMailAccount account;
    if (!ReadMailAccount(account))
        return false;
    // Without a mail account the requests stay: deleting them would leave
    // their clients without a word.
    if (account.Host.isEmpty()) {
        res->ShowMessage(mtError, L::Title, QStringLiteral("Failed to email appointment cancellation(s)"),
                         QStringLiteral("Email Account was not setup properly"));
        return false;
    }
    // The IDs go to the server in one call, unlike booking, which sends them one at a time. The
    // rows that come back supply the addresses, dates and locations for everything below.
    std::unique_ptr<TDataSet> rows(OpenQuery(L::Schedule, QStringLiteral("DeleteWebAppointment"),
                                             {QStringLiteral("WebAppts"), QStringLiteral("Token")},
                                             {AIDs, res->Token()}));
    if (!rows)
        return false;
    // The server has deleted them: whatever happens to the mails, the list
    // shows that (the caller reloads on true).
    std::unique_ptr<TKalmoraSMTPClient> mail = NewMailClient(account, true);
    res->BeginWait(QStringLiteral("Please wait while deleting web appointment(s)..."));
    bool connected = false;
    // A failed connection does not end the method: the requests are already deleted, and the
    // outside services below still have to be updated. If Connect throws, connected stays false
    // and the mails are skipped.
    try {
        connected = mail->Connect(account.UserName, account.Password);
        if (!connected && !mail->ErrorMessage().isEmpty()) {
            res->EndWait();
            res->ShowMessage(mtError, L::Title, QStringLiteral("Failed to email appointment cancellation(s)"),
                             QStringLiteral("Rq=") + mail->RequestCode() + QStringLiteral(" Error: ") +
                                 mail->ErrorMessage());
        }
    } catch (const std::exception &E) {
        res->EndWait();
        res->ShowMessage(mtError, L::Title, QStringLiteral("Failed to email appointment cancellation(s)"),
                         QString::fromUtf8(E.what()));
    }
    TStringList entries;
    // Holds pairs of WC_ID and LOCATION_ID as text. Two rows with 12 and 3 give one entry "12=3",
    // because IndexOf finds the first; a row with 12 and 5 adds a second. Each pair is thus
    // updated once.
    entries.SetSorted(true);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        QString to, cc;
        if (connected && MailAddresses(FieldValue::Text(rows.get(), "HOME_EMAIL"), FieldValue::Text(rows.get(), "WORK_EMAIL"), to, cc)) {
            mail->EmailFrom = FieldValue::Text(rows.get(), "FROM_ADDRESS");
            mail->EmailFromFullName = FieldValue::Text(rows.get(), "FROM_FULLNAME");
            try {
                // An exception from one mail is dropped, so that the remaining clients still get
                // theirs.
                mail->MailSync(to, cc, QStringLiteral("Appointment cancellation"), CancellationText(rows.get()), {});
            } catch (...) {
            }
        }
        const int wc = FieldValue::Integer(rows.get(), "WC_ID");
        const QString entry = QStringLiteral("%1=%2").arg(wc).arg(FieldValue::Integer(rows.get(), "LOCATION_ID"));
        if (wc > 0 && entries.IndexOf(entry) < 0)
            entries.Add(entry);
    }
    if (connected)
        mail->Disconnect();
    for (int i = 0; i < entries.Count() && KalmoraGlobalResources; ++i) {
        const QString entry = entries.Strings(i);
        // The pair is split again at the equals sign: "12=3" gives 12 and 3, while "12=0" is
        // skipped because the location must be above 0.
        bool okWC = false, okLocation = false;
        const int wc = entry.section(QLatin1Char('='), 0, 0).toInt(&okWC);
        const int location = entry.section(QLatin1Char('='), 1).toInt(&okLocation);
        if (!okWC || !okLocation || wc <= 0 || location <= 0)
            continue;
        try {
            KalmoraGlobalResources->OutsideServices().UpdateWiredClient(wc, location);
        } catch (...) {
        }
    }
    res->EndWait();
    return true;
}

namespace KalmoraWebAppointmentListModuleLocal {
// A namespace-scope object, so its constructor runs as the program starts up. It stands after the
// constants above, which are therefore constructed first.
const TKalmoraModuleRegistrar<TKalmoraWebAppointmentModule> Registrar;
} // namespace KalmoraWebAppointmentListModuleLocal
