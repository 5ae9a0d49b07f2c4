/*
 * Books an appointment or a blocking for a list of available times, using one dialog with two
 * pages of which one is shown. AddAppointment and AddAppointmentByProvider gather the locations,
 * fill the grid and go on to OpenAppointment, which loads client, incident and fee in that order
 * because each depends on the one before. AddBlocking fills the other page by itself. While code
 * fills the combos, FUpdating keeps the client and incident handlers quiet; it must be down again
 * before the dialog runs, or the user's choices would have no effect. Nothing is saved here: the
 * choices go back through the reference parameters.
 */
#include "KalmoraNewScheduleDialog.h"

#include "Shell/KalmoraFormText.h"

#include "DB.h"
#include "DateUtils.h"
#include "FieldValue.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "LocaleFormat.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace KalmoraNewScheduleDialogLocal {

const QString Contact = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
constexpr int MaxNotes = 1024;

// The values are used as column indexes of the grid, so their order must match both the header
// labels in BuildAvailableTimesGrid and the list of cells in FillGrid.
enum TColumn { colAvailableDate, colAvailableTime, colAvailableResource, colLocation };

// A memo keeps at most its length: text pasted beyond it is cut.
void LimitLength(QPlainTextEdit *AMemo, int AMax)
{
    // With a limit of 1024, pasting up to 1030 characters drops the last 6. Typing in the middle
    // of a full memo likewise pushes out its last character.
    QObject::connect(AMemo, &QPlainTextEdit::textChanged, AMemo, [AMemo, AMax] {
        const QString text = AMemo->toPlainText();
        if (text.size() > AMax) {
            // Setting the text would signal another change and enter this handler again. It also
            // puts the cursor at the start, so the cursor is moved to the end afterwards.
            const QSignalBlocker block(AMemo);
            AMemo->setPlainText(text.left(AMax));
            QTextCursor c = AMemo->textCursor();
            c.movePosition(QTextCursor::End);
            AMemo->setTextCursor(c);
        }
    });
}

// The incident, fee type and fee of the first row of ds; false without a row.
bool ReadIncidentFee(TDataSet *ds, int &IncidentID, int &AFeeType, int &FeeID)
{
    // When there is no row the three values stay as the caller set them. OpenAppointment relies on
    // this: its fee type stays -1 and an incident or fee it was given is kept.
    if (!ds)
        return false;
    ds->First();
    if (ds->Eof())
        return false;
    IncidentID = FieldValue::Integer(ds, "INCIDENT_ID");
    AFeeType = FieldValue::Integer(ds, "FEE_TYPEID");
    FeeID = FieldValue::Integer(ds, "FEE_ID");
    return true;
}

} // namespace KalmoraNewScheduleDialogLocal


TKalmoraNewScheduleDialogForm::TKalmoraNewScheduleDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    using namespace KalmoraNewScheduleDialogLocal;
    setObjectName(QStringLiteral("KalmoraNewScheduleDialogForm"));
    setWindowTitle(QStringLiteral("New Appointments"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 10);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("New Appointment"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    root->addLayout(body, 1);

    BuildAvailableTimesGrid();
    body->addWidget(grdAvailableTimes, 1);

    pgcSchedule = new QTabWidget(this);
    pgcSchedule->setObjectName(QStringLiteral("pgcSchedule"));
    BuildAppointmentPage();
    pgcSchedule->addTab(tshAppointment, QStringLiteral("Appointment"));
    BuildBlockingPage();
    pgcSchedule->addTab(tshBlocking, QStringLiteral("Blocking"));
    body->addWidget(pgcSchedule);

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(10, 8, 10, 0), QStringLiteral("Book"));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    // These signals also come when code changes the choice, not just the user. The client and
    // incident handlers therefore check FUpdating first; the blocking fee handler has no such
    // check and is kept quiet by the signal block in FillCombo.
    connect(cbxClients, &QComboBox::currentIndexChanged, this, [this] { cbxClientsListItemChange(); });
    connect(cbxIncidents, &QComboBox::currentIndexChanged, this, [this] { cbxIncidentsListItemChange(); });
    connect(cbxBlockingFeeCodes, &QComboBox::currentIndexChanged, this, [this] { cbxBlockingFeeCodesListItemChange(); });
    connect(edtDescription, &QLineEdit::textChanged, this, [this] { HideHint(); });
    resize(640, 560);
}

void TKalmoraNewScheduleDialogForm::BuildAvailableTimesGrid()
{
    using namespace KalmoraNewScheduleDialogLocal;
    grdAvailableTimes = new QTableWidget(0, 4, this);
    grdAvailableTimes->setObjectName(QStringLiteral("grdAvailableTimes"));
    grdAvailableTimes->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Time"),
                                                  QStringLiteral("Resource(s)"), QStringLiteral("Location")});
    grdAvailableTimes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAvailableTimes->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAvailableTimes->setShowGrid(true);
    grdAvailableTimes->verticalHeader()->hide();
    grdAvailableTimes->horizontalHeader()->setMinimumHeight(24);
    grdAvailableTimes->setStyleSheet(QStringLiteral("QTableWidget { background: #F2F2F2; }"));
    grdAvailableTimes->setColumnWidth(colAvailableDate, 173);
    grdAvailableTimes->setColumnWidth(colAvailableTime, 60);
    grdAvailableTimes->setColumnWidth(colAvailableResource, 90);
    grdAvailableTimes->setColumnWidth(colLocation, 192);
    grdAvailableTimes->horizontalHeader()->setStretchLastSection(true);
}

void TKalmoraNewScheduleDialogForm::BuildAppointmentPage()
{
    using namespace KalmoraNewScheduleDialogLocal;
    // Made without a parent: addTab in the constructor takes the page over, and the form layout
    // gives the controls below to the page.
    tshAppointment = new QWidget;
    tshAppointment->setObjectName(QStringLiteral("tshAppointment"));
    auto *appt = new QFormLayout(tshAppointment);
    cbxClients = new QComboBox;
    cbxClients->setObjectName(QStringLiteral("cbxClients"));
    cbxIncidents = new QComboBox;
    cbxIncidents->setObjectName(QStringLiteral("cbxIncidents"));
    edtDuration = new QLineEdit;
    edtDuration->setObjectName(QStringLiteral("edtDuration"));
    // Display only. OpenAppointment writes the caller's duration here and it is not read back
    // after OK.
    edtDuration->setReadOnly(true);
    edtDuration->setEnabled(false);
    memApptNotes = new QPlainTextEdit;
    memApptNotes->setObjectName(QStringLiteral("memApptNotes"));
    LimitLength(memApptNotes, MaxNotes);
    cbxFeeCodes = new QComboBox;
    cbxFeeCodes->setObjectName(QStringLiteral("cbxFeeCodes"));
    cbxFeeCodes->setMaxVisibleItems(20);
    // Widens the drop-down list alone, so long fee lines can be read while the combo keeps its
    // place in the form.
    cbxFeeCodes->view()->setMinimumWidth(420);
    appt->addRow(QStringLiteral(" Patient"), cbxClients);
    appt->addRow(QStringLiteral(" Incident"), cbxIncidents);
    appt->addRow(QStringLiteral(" Duration"), edtDuration);
    appt->addRow(QStringLiteral(" Note"), memApptNotes);
    appt->addRow(QStringLiteral(" Fee Code"), cbxFeeCodes);
}

void TKalmoraNewScheduleDialogForm::BuildBlockingPage()
{
    using namespace KalmoraNewScheduleDialogLocal;
    tshBlocking = new QWidget;
    tshBlocking->setObjectName(QStringLiteral("tshBlocking"));
    auto *block = new QFormLayout(tshBlocking);
    edtDescription = new QLineEdit;
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    // The limit also holds for text set by code, so a longer fee line copied in by
    // cbxBlockingFeeCodesListItemChange is cut to 128 characters.
    edtDescription->setMaxLength(128);
    edtBlockDuration = new QLineEdit;
    edtBlockDuration->setObjectName(QStringLiteral("edtBlockDuration"));
    edtBlockDuration->setReadOnly(true);
    edtBlockDuration->setEnabled(false);
    memBlockingNotes = new QPlainTextEdit;
    memBlockingNotes->setObjectName(QStringLiteral("memBlockingNotes"));
    LimitLength(memBlockingNotes, MaxNotes);
    cbxBlockingFeeCodes = new QComboBox;
    cbxBlockingFeeCodes->setObjectName(QStringLiteral("cbxBlockingFeeCodes"));
    cbxBlockingFeeCodes->setMaxVisibleItems(20);
    cbxBlockingFeeCodes->view()->setMinimumWidth(420);
    chkDoNotCountAsAvailableTime = new QCheckBox(QStringLiteral("Do not count as available time"));
    chkDoNotCountAsAvailableTime->setObjectName(QStringLiteral("chkDoNotCountAsAvailableTime"));
    chkDoNotCountAsAvailableTime->setChecked(true);
    block->addRow(QStringLiteral(" Description"), edtDescription);
    block->addRow(QStringLiteral(" Duration"), edtBlockDuration);
    block->addRow(QStringLiteral(" Note"), memBlockingNotes);
    block->addRow(QStringLiteral(" Fee Code"), cbxBlockingFeeCodes);
    block->addRow(QString(), chkDoNotCountAsAvailableTime);
}

TKalmoraNewScheduleDialogForm::~TKalmoraNewScheduleDialogForm() = default;

TModalResult TKalmoraNewScheduleDialogForm::ShowModal()
{
    if (const auto modal = Seams::Find(KalmoraScheduleSeams::NewScheduleDialogModal)) {
        // The result of an earlier run is cleared, so whatever a callback finds there after
        // pressing buttons comes from this run.
        SetModalResult(mrNone);
        return modal(*this);
    }
    return TKalmoraDialogForm::ShowModal();
}

// ---------------------------------------------------------------------------
// Helpers

void TKalmoraNewScheduleDialogForm::FillCombo(QComboBox *ACombo, const QString &ALines)
{
    // Clearing and filling change the current index, which would start the change handlers for a
    // choice nobody made.
    const QSignalBlocker block(ACombo);
    ACombo->clear();
    // A line has the form "text=ID" and is split at its last equals sign, so the text may hold
    // others: "Group A=B=12" gives the text "Group A=B" and the ID 12. An ID that is not a number
    // becomes 0. Blank lines are skipped.
    for (const QString &line : ALines.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts))
        ACombo->addItem(line.section(QLatin1Char('='), 0, -2), line.section(QLatin1Char('='), -1).toInt());
    // A combo selects the first line added to it when it was empty. This takes the choice back, so
    // an entry is chosen only by SelectValue or by the user.
    ACombo->setCurrentIndex(-1);
}

void TKalmoraNewScheduleDialogForm::SelectValue(QComboBox *ACombo, int AValue)
{
    // An ID that is not in the list gives index -1 and so clears the choice. Unlike FillCombo this
    // does signal the change, so callers that do not want the handlers to run raise FUpdating
    // first.
    ACombo->setCurrentIndex(ACombo->findData(AValue));
}

void TKalmoraNewScheduleDialogForm::LoadFees(QComboBox *ACombo, int AServiceLocationID)
{
    // The list depends on FFeeTypeID as well as on the location passed in, so OpenAppointment has
    // to set that field before fees are loaded. The country is 0 when the resources object does
    // not exist.
    const int country = KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0;
    FillCombo(ACombo, VarToStr(CallFunc(KalmoraNewScheduleDialogLocal::Lookup, QStringLiteral("FeesByType"),
                                        {country, AServiceLocationID, FFeeTypeID})));
}

// The client's incident lines; false when the client's latest incident
// cannot be read.
bool TKalmoraNewScheduleDialogForm::LoadIncidents(int AClientID)
{
    using namespace KalmoraNewScheduleDialogLocal;
    FillCombo(cbxIncidents, VarToStr(CallFunc(Lookup, QStringLiteral("ClientActiveIncidents"),
                                              {AClientID, QStringLiteral("N"), FLocationID, FormatSettings().ShortDateFormat})));
    return true;
}

void TKalmoraNewScheduleDialogForm::FillGrid(TStrings *ASchedules, const QDate &AStartDate, const QDate &AEndDate,
                                             bool AShowLocation)
{
    using namespace KalmoraNewScheduleDialogLocal;
    // The range is added to the header only when both dates are valid and have a day number above
    // 0; otherwise the header is plain "Date".
    grdAvailableTimes->horizontalHeaderItem(colAvailableDate)
        ->setText(AStartDate.isValid() && AEndDate.isValid() && DateToDayNumber(AStartDate) > 0 &&
                          DateToDayNumber(AEndDate) > 0
                      ? QStringLiteral("Date (%1 - %2)").arg(FieldFormat::DisplayDate(AStartDate), FieldFormat::DisplayDate(AEndDate))
                      : QStringLiteral("Date"));
    grdAvailableTimes->setUpdatesEnabled(false);
    grdAvailableTimes->setRowCount(ASchedules ? ASchedules->Count() : 0);
    static const char *const every[6] = {"Every Monday", "Every Tuesday", "Every Wednesday",
                                         "Every Thursday", "Every Friday", "Every Saturday"};
    for (int row = 0; ASchedules && row < ASchedules->Count(); ++row) {
        const auto *s = static_cast<const TKalmoraAvailableSchedule *>(ASchedules->Objects(row));
        // The number of rows was set from the list before the loop, so an entry without an object
        // keeps its row and the entries after it stay at their own index.
        if (!s)
            continue;
        QString day;
        // A value from 1 to 6 is a weekly day from Monday to Saturday: 3 takes every[2], "Every
        // Wednesday". A negative value means a single date, written out with its weekday from
        // AvailableDate. What remains, 0 among it, is shown as Sunday.
        if (s->DayOfWeek >= 1 && s->DayOfWeek <= 6)
            day = QLatin1String(every[s->DayOfWeek - 1]);
        else if (s->DayOfWeek < 0)
            day = FieldFormat::FormatDateTime(QStringLiteral("dddd, mmmm d, yyyy"), s->AvailableDate.startOfDay());
        else
            day = QStringLiteral("Every Sunday");
        const QStringList cells{day, FieldFormat::DisplayMinuteOfDay(s->AvailableTime),
                                s->ResourceName, AShowLocation ? s->LocationName : QString()};
        for (int c = 0; c < cells.size(); ++c)
            grdAvailableTimes->setItem(row, c, new QTableWidgetItem(cells[c]));
    }
    grdAvailableTimes->setUpdatesEnabled(true);
    // The last column normally takes the spare width. When that column is hidden, the date column
    // is stretched in its place.
    grdAvailableTimes->setColumnHidden(colLocation, !AShowLocation);
    if (!AShowLocation)
        grdAvailableTimes->horizontalHeader()->setSectionResizeMode(colAvailableDate, QHeaderView::Stretch);
}

void TKalmoraNewScheduleDialogForm::ShowPage(QWidget *APage)
{
    // Which tab is visible also tells the dialog's mode: btnOKClick looks at the blocking tab to
    // decide which fields to check. Showing both pages would make it check the blocking fields
    // only.
    pgcSchedule->setTabVisible(pgcSchedule->indexOf(tshAppointment), APage == tshAppointment);
    pgcSchedule->setTabVisible(pgcSchedule->indexOf(tshBlocking), APage == tshBlocking);
    pgcSchedule->setCurrentWidget(APage);
}

void TKalmoraNewScheduleDialogForm::ShowHint(QWidget *APage, QWidget *AControl, const QString &AMessage)
{
    // The page comes first, because a control on a page that is not current cannot take the focus.
    pgcSchedule->setCurrentWidget(APage);
    // The message is kept before it is shown, so it can be read even when there is no resources
    // object to display it.
    FLastHint = AMessage;
    AControl->setFocus();
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
}

void TKalmoraNewScheduleDialogForm::HideHint()
{
    FLastHint.clear();
}

// ---------------------------------------------------------------------------
// Entry points

bool TKalmoraNewScheduleDialogForm::AddAppointment(TStrings *ASchedules, int TreatmentPlanScheduleID, int ClientID,
                                                   const QDate &StartDate, const QDate &EndDate, int Duration,
                                                   int &IncidentID, int &FeeID, int &TreatmentLocationID,
                                                   QString &ClientName, QString &Notes)
{
    // Each location is taken once and the list is sorted: times at locations 7, 3 and 7 give 3 and
    // 7. Dropping the repeats matters, since OpenAppointment treats a list of exactly one location
    // differently.
    QList<int> locations;
    for (int i = 0; ASchedules && i < ASchedules->Count(); ++i)
        if (const auto *s = static_cast<const TKalmoraAvailableSchedule *>(ASchedules->Objects(i));
            s && !locations.contains(s->LocationID))
            locations << s->LocationID;
    std::sort(locations.begin(), locations.end());
    // Stays -1 unless OpenAppointment reads a treatment plan schedule that has a row; it is not
    // taken from the location shown in the grid.
    TreatmentLocationID = -1;
    FillGrid(ASchedules, StartDate, EndDate, true);
    return OpenAppointment(locations, ASchedules, TreatmentPlanScheduleID, ClientID, StartDate, EndDate, Duration,
                           IncidentID, FeeID, TreatmentLocationID, ClientName, Notes);
}

bool TKalmoraNewScheduleDialogForm::AddAppointmentByProvider(TStrings *ALocations, TStrings *ASchedules,
                                                             int TreatmentPlanScheduleID, int ClientID,
                                                             const QDate &StartDate, const QDate &EndDate, int Duration,
                                                             int &IncidentID, int &FeeID, int &TreatmentLocationID,
                                                             QString &ClientName, QString &Notes)
{
    // Here the caller names the locations, and they keep their order and repeats. A line that is
    // not a number becomes -1 instead of being dropped: "12" and "x" give 12 and -1, which still
    // counts as two locations.
    QList<int> locations;
    for (int i = 0; ALocations && i < ALocations->Count(); ++i) {
        bool ok = false;
        const int id = ALocations->Strings(i).trimmed().toInt(&ok);
        locations << (ok ? id : -1);
    }
    TreatmentLocationID = -1;
    FillGrid(ASchedules, StartDate, EndDate, false);
    return OpenAppointment(locations, ASchedules, TreatmentPlanScheduleID, ClientID, StartDate, EndDate, Duration,
                           IncidentID, FeeID, TreatmentLocationID, ClientName, Notes);
}

// IncidentID and FeeID work both ways: they bring in a preset and may be replaced by what the plan
// or the group's incident holds. That happens before the dialog is shown, so after a false result
// they need not have their old values. ClientName and Notes are written only after OK.
bool TKalmoraNewScheduleDialogForm::OpenAppointment(const QList<int> &ALocations, TStrings *, int TreatmentPlanScheduleID,
                                                    int ClientID, const QDate &, const QDate &, int Duration,
                                                    int &IncidentID, int &FeeID, int &TreatmentLocationID,
                                                    QString &ClientName, QString &Notes)
{
    using namespace KalmoraNewScheduleDialogLocal;
    setWindowTitle(QStringLiteral("New Appointment"));
    lblTitle->setText(QStringLiteral("New Appointment"));
    FUpdating = true;
    // Lowers the flag on the early returns too; without it, a failed load would leave the handlers
    // switched off for as long as the dialog exists.
    TFinally updating{[this] { FUpdating = false; }};
    FLocationID = -1;
    ShowPage(tshAppointment);

    std::unique_ptr<TDataSet> contact(
        OpenQuery(Contact, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {ClientID}));
    if (!contact)
        return false;
    contact->First();
    int feeType = -1;
    if (FieldValue::Text(contact.get(), "CONTACT_TYPE") == QLatin1String("GP")) {
        // A group is booked as its own client, so the combo gets a single line, put together in
        // the "text=ID" form that FillCombo takes apart.
        FillCombo(cbxClients, FieldValue::Text(contact.get(), "DISPLAY_NAME") + QLatin1Char('=') +
                                  QString::number(FieldValue::Integer(contact.get(), "ID")));
        // An ID below 1 means that no treatment plan schedule is being booked, so the incident and
        // fee come from the group itself. With an ID such as 5 they come from that schedule. The
        // three combos are fixed in both cases.
        if (TreatmentPlanScheduleID < 1)
            ReadGroupIncident(ClientID, IncidentID, feeType, FeeID);
        else
            ReadPlan(TreatmentPlanScheduleID, IncidentID, feeType, FeeID, TreatmentLocationID);
        cbxClients->setEnabled(false);
        cbxIncidents->setEnabled(false);
        cbxFeeCodes->setEnabled(false);
    } else {
        if (TreatmentPlanScheduleID > 0)
            ReadPlan(TreatmentPlanScheduleID, IncidentID, feeType, FeeID, TreatmentLocationID);
        // An ordinary client can be changed only when no plan schedule is given; a plan schedule
        // already settles whose appointment it is and for which incident.
        cbxClients->setEnabled(TreatmentPlanScheduleID < 1);
        cbxIncidents->setEnabled(TreatmentPlanScheduleID < 1);
        FillScheduleClients(ALocations);
    }
    // A client who is not among the lines offered leaves the combo empty, and btnOKClick then asks
    // for the patient.
    SelectValue(cbxClients, ClientID);
    // LoadIncidents passes this location on, now and whenever the user picks another client. With
    // no location or several it stays -1.
    if (ALocations.size() == 1)
        FLocationID = ALocations.first();
    // Has to be set before the call below, which loads the fees by this type. It is -1 when
    // neither a plan schedule nor a group incident gave one.
    FFeeTypeID = feeType;
    if (!ChooseIncidentAndFee(ClientID, IncidentID, FeeID))
        return false;
    if (Duration > 0)
        edtDuration->setText(QString::number(Duration) + QStringLiteral(" min(s)"));
    pgcSchedule->setCurrentWidget(tshAppointment);
    // Lowered by hand because the dialog runs inside this same scope; the guard above would do it
    // only after the dialog had closed.
    FUpdating = false;
    if (ShowModal() != mrOk)
        return false;
    ClientName = cbxClients->currentText();
    IncidentID = KalmoraComboData(cbxIncidents);
    FeeID = KalmoraComboData(cbxFeeCodes);
    Notes = memApptNotes->toPlainText();
    return true;
}

// The incident, fee type, fee and treatment location of the treatment plan's
// schedule, when it has a row.
void TKalmoraNewScheduleDialogForm::ReadPlan(int ATreatmentPlanScheduleID, int &IncidentID, int &AFeeType, int &FeeID,
                                             int &TreatmentLocationID)
{
    using namespace KalmoraNewScheduleDialogLocal;
    std::unique_ptr<TDataSet> plan(OpenQuery(Schedule, QStringLiteral("TREATMENTPLANSCHEDULE_DETAIL"),
                                             {QStringLiteral("TreatmentPlanScheduleID")}, {ATreatmentPlanScheduleID}));
    // A schedule without a row leaves all four values alone, so the treatment location stays at
    // the -1 set by the entry points.
    if (ReadIncidentFee(plan.get(), IncidentID, AFeeType, FeeID))
        TreatmentLocationID = FieldValue::Integer(plan.get(), "TREATMENTLOCATION_ID");
}

// The group's incident, fee type and fee, when it has one.
void TKalmoraNewScheduleDialogForm::ReadGroupIncident(int AGroupID, int &IncidentID, int &AFeeType, int &FeeID)
{
    using namespace KalmoraNewScheduleDialogLocal;
    std::unique_ptr<TDataSet> incident(
        OpenQuery(Contact, QStringLiteral("GROUP_INCIDENT"), {QStringLiteral("GroupID")}, {AGroupID}));
    // The result is not needed: if the group has no incident, IncidentID keeps its value, and
    // ChooseIncidentAndFee looks for the last active one when that is below 1.
    ReadIncidentFee(incident.get(), IncidentID, AFeeType, FeeID);
}

// The clients the user may book at the locations.
void TKalmoraNewScheduleDialogForm::FillScheduleClients(const QList<int> &ALocations)
{
    using namespace KalmoraNewScheduleDialogLocal;
    // The server takes the locations as one text, so 3 and 7 are sent as "3,7". Without a
    // logged-in user, -1 is sent as the user.
    QStringList locationText;
    for (int id : ALocations)
        locationText << QString::number(id);
    const int user = LoginUser() ? LoginUser()->ID() : -1;
    FillCombo(cbxClients, VarToStr(CallFunc(Lookup, QStringLiteral("ScheduleClients"),
                                            {locationText.join(QLatin1Char(',')), user, QStringLiteral("N"),
                                             QStringLiteral("N"), FormatSettings().ShortDateFormat, 0})));
}

// The client's incidents with IncidentID chosen (without one, the client's
// last active incident), and the fees of its service location with FeeID
// chosen and fixed; false when the server gave no answer.
bool TKalmoraNewScheduleDialogForm::ChooseIncidentAndFee(int AClientID, int &IncidentID, int FeeID)
{
    using namespace KalmoraNewScheduleDialogLocal;
    LoadIncidents(AClientID);
    // A preset incident is kept. Only when there is none is the client's last active incident
    // asked for, and the answer also goes back to the caller through the reference.
    if (IncidentID < 1) {
        std::unique_ptr<TDataSet> last(
            OpenQuery(Operation, QStringLiteral("CLIENT_ACTIVEINCIDENT"), {QStringLiteral("ClientID")}, {AClientID}));
        if (!last)
            return false;
        last->First();
        IncidentID = FieldValue::Integer(last.get(), "LAST_INCIDENTID");
    }
    // An incident that is not among the lines just loaded leaves the combo without a choice, and
    // OK is then refused until one is picked.
    SelectValue(cbxIncidents, IncidentID);
    std::unique_ptr<TDataSet> incident(
        OpenQuery(Contact, QStringLiteral("INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}, {IncidentID}));
    if (!incident)
        return false;
    incident->First();
    // The fees follow the incident's own service location, not FLocationID, which is set only when
    // a single location was given.
    LoadFees(cbxFeeCodes, FieldValue::Integer(incident.get(), "SERVICELOCATION_ID"));
    // A fee that is already settled is shown and locked. Otherwise the list stays open with
    // nothing chosen, and btnOKClick does not insist on a choice.
    if (FeeID > 0) {
        SelectValue(cbxFeeCodes, FeeID);
        cbxFeeCodes->setEnabled(false);
    }
    return true;
}

// The four output parameters are written only after OK, so a cancelled dialog leaves the caller's
// values as they were.
bool TKalmoraNewScheduleDialogForm::AddBlocking(TStrings *ASchedules, const QString &ResType, const QDate &StartDate,
                                                const QDate &EndDate, int Duration, int &FeeID, QString &Description,
                                                QString &Notes, bool &DoNotCountAsAvailableTime)
{
    setWindowTitle(QStringLiteral("New Blocking"));
    lblTitle->setText(QStringLiteral("New Blocking"));
    // Ticked again on each call, so a choice made in an earlier run of the same dialog does not
    // carry over.
    chkDoNotCountAsAvailableTime->setChecked(true);
    // The location column is left out for the resource types "P" and "G" and shown for any other.
    FillGrid(ASchedules, StartDate, EndDate, ResType != QLatin1String("P") && ResType != QLatin1String("G"));
    {
        // The flag covers only this block. The guard lowers it at the closing brace, before the
        // dialog is shown.
        FUpdating = true;
        TFinally updating{[this] { FUpdating = false; }};
        ShowPage(tshBlocking);
        FillCombo(cbxBlockingFeeCodes, LookUpFees(-1, true));
        if (Duration > 0)
            edtBlockDuration->setText(QString::number(Duration) + QStringLiteral(" min(s)"));
        pgcSchedule->setCurrentWidget(tshBlocking);
    }
    if (ShowModal() != mrOk)
        return false;
    Description = edtDescription->text();
    FeeID = KalmoraComboData(cbxBlockingFeeCodes);
    Notes = memBlockingNotes->toPlainText();
    DoNotCountAsAvailableTime = chkDoNotCountAsAvailableTime->isChecked();
    return true;
}

// ---------------------------------------------------------------------------
// Checks and change handlers

void TKalmoraNewScheduleDialogForm::btnOKClick()
{
    // Each failed check shows its message and returns without setting a modal result, which keeps
    // the dialog open. On the appointment page the patient is checked before the incident, as the
    // incident list depends on the patient.
    if (!pgcSchedule->isTabVisible(pgcSchedule->indexOf(tshBlocking))) {
        if (KalmoraComboData(cbxClients) <= 0)
            return ShowHint(tshAppointment, cbxClients, QStringLiteral("Patient is missing."));
        if (cbxIncidents->currentIndex() < 0)
            return ShowHint(tshAppointment, cbxIncidents, QStringLiteral("Incident is missing."));
    } else if (edtDescription->text().trimmed().isEmpty())
        return ShowHint(tshBlocking, edtDescription, QStringLiteral("Block description is missing."));
    SetModalResult(mrOk);
}

void TKalmoraNewScheduleDialogForm::cbxClientsListItemChange()
{
    using namespace KalmoraNewScheduleDialogLocal;
    if (FUpdating)
        return;
    const int client = KalmoraComboData(cbxClients);
    if (client > 0) {
        {
            // Choosing the incident below signals a change, and its handler would run in the
            // middle of this work. The flag holds it back until the list and the choice are both
            // in place.
            FUpdating = true;
            TFinally updating{[this] { FUpdating = false; }};
            LoadIncidents(client);
            std::unique_ptr<TDataSet> last(
                OpenQuery(Operation, QStringLiteral("CLIENT_ACTIVEINCIDENT"), {QStringLiteral("ClientID")}, {client}));
            // Without an answer the new incident list simply stays without a choice, as FillCombo
            // left it.
            if (last) {
                last->First();
                SelectValue(cbxIncidents, FieldValue::Integer(last.get(), "LAST_INCIDENTID"));
            }
        }
        // Called once by hand, since the signal was held back. It has to stand after the inner
        // block: with FUpdating still raised it would return at once and the fees of the previous
        // client would stay.
        cbxIncidentsListItemChange();
    }
    HideHint();
}

void TKalmoraNewScheduleDialogForm::cbxIncidentsListItemChange()
{
    using namespace KalmoraNewScheduleDialogLocal;
    if (FUpdating)
        return;
    const int incident = KalmoraComboData(cbxIncidents);
    if (incident > 0) {
        FUpdating = true;
        TFinally updating{[this] { FUpdating = false; }};
        std::unique_ptr<TDataSet> ds(
            OpenQuery(Schedule, QStringLiteral("INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}, {incident}));
        if (ds) {
            ds->First();
            // Another incident can belong to another service location, so the fee list is loaded
            // anew before the incident's own fee is chosen in it. The fee type stays the one found
            // when the dialog was opened.
            LoadFees(cbxFeeCodes, FieldValue::Integer(ds.get(), "SERVICELOCATION_ID"));
            // An incident without a fee leaves the combo empty. Unlike the preset fee in
            // ChooseIncidentAndFee, a fee chosen here is not locked, so the user may still change
            // it.
            const int fee = FieldValue::Integer(ds.get(), "FEE_ID");
            if (fee > 0)
                SelectValue(cbxFeeCodes, fee);
            else
                cbxFeeCodes->setCurrentIndex(-1);
        }
    }
    HideHint();
}

void TKalmoraNewScheduleDialogForm::cbxBlockingFeeCodesListItemChange()
{
    // A chosen fee supplies the description and locks it, so the two cannot differ. When the
    // choice is taken back the text stays and can be edited again. Setting the text also clears
    // the remembered hint through the description's change signal.
    const bool fee = KalmoraComboData(cbxBlockingFeeCodes) > 0;
    if (fee)
        edtDescription->setText(cbxBlockingFeeCodes->currentText());
    edtDescription->setEnabled(!fee);
}
