/*
 * Runs the modal editor that adds or changes one appointment or one blocking of time. An entry
 * point loads a page from the caller's record while FUpdating holds off most change handlers, runs
 * the window, and writes the controls back only after OK, so a cancel or a failed load leaves the
 * record as it was. The location's schedule has to load before fees and durations, because its
 * slot length, FInterval, sets the time lists, the duration steps and the rounding of fee
 * durations. OK checks the visible pages in turn, and the appointment page ends with a server
 * query whose findings the user may accept. A new entry also gets a series and other resources
 * from two further pages.
 */
#include "KalmoraAppointmentDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "FieldValue.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "Finally.h"
#include "Grid/OrbelGridTypes.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "KalmoraGlobals.Colors.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "SOAGlobals.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "LocaleFormat.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace KalmoraAppointmentDialogLocal {

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
constexpr int NotesRight = KalmoraActionRights::AppointmentNotes;

// The month name is English whatever the system's locale is, followed by a comma, the day and the
// year.
QString LongDate(const QDate &ADate)
{
    // "mmmm, d yyyy"
    return QLocale(QLocale::English).toString(ADate, QStringLiteral("MMMM, d yyyy"));
}

TKComboBox *MakeCombo(QWidget *AParent, const char *AName, bool AResetNotInList = false, int ADropdownCount = 8)
{
    auto *c = new TKComboBox(AParent);
    c->setObjectName(QLatin1String(AName));
    c->SetResetValueWhenNotInList(AResetNotInList);
    c->SetDropdownCount(ADropdownCount);
    return c;
}

// The minimum equals the step, so the smallest duration is one whole slot. The step given here
// lasts until LoadLocationSchedule puts the location's interval in its place.
TKSpinEdit *MakeSpin(QWidget *AParent, const char *AName, int AStep)
{
    auto *s = new TKSpinEdit(AParent);
    s->setObjectName(QLatin1String(AName));
    s->SetStep(AStep);
    s->SetMin(AStep);
    return s;
}

// Rows of two captioned controls side by side, from the row given on.
void AddFieldRows(QGridLayout *AGrid, QWidget *APage, int &ARow,
                  const std::vector<std::pair<std::pair<QString, QWidget *>, std::pair<QString, QWidget *>>> &ARows)
{
    // A captioned control takes two columns, 0 and 1 on the left, 2 and 3 on the right. ARow is
    // moved on by reference, so the caller continues below the last row; a null right control
    // leaves columns 2 and 3 free.
    for (const auto &[left, right] : ARows) {
        KalmoraAddCaptionedRow(AGrid, ARow, 0, left.first, left.second);
        if (right.second)
            KalmoraAddCaptionedRow(AGrid, ARow, 2, right.first, right.second);
        ++ARow;
    }
}

TKMemo *MakeNote(QWidget *AParent, const char *AName)
{
    auto *m = new TKMemo(AParent);
    m->setObjectName(QLatin1String(AName));
    m->SetMaxLength(1024);
    m->SetScrollBars(TScrollStyle::ssVertical);
    return m;
}

// A page's note: under all its rows, taking the spare height.
void AddNoteRow(QGridLayout *AGrid, int ARow, TKMemo *ANote)
{
    AGrid->addWidget(KalmoraCaptionFor(ANote, QStringLiteral(" Note")), ARow, 0, Qt::AlignTop);
    AGrid->addWidget(ANote, ARow, 1, 1, 3);
    AGrid->setRowStretch(ARow, 1);
}

// The colour goes beside the last of the field rows.
void AddColourBesideLastRow(QGridLayout *AGrid, int ARow, QLabel *ACaption, TKComboBox *AColours)
{
    // ARow is the first row after the fields, hence the - 1. This works because both pages end
    // their rows with a null right control, which leaves the place free.
    ACaption->setBuddy(AColours);
    AGrid->addWidget(ACaption, ARow - 1, 2);
    AGrid->addWidget(AColours, ARow - 1, 3);
}

// Whether a choice of a list and a stored ID name the same thing: a stored
// Null reads 0 and an empty list -1, and both are "none".
bool SameChoice(int AChosen, int AStored)
{
    // Chosen -1 against stored 0 compares 0 with 0 and is the same; chosen -1 against stored 7
    // compares 0 with 7 and is a difference.
    return std::max(AChosen, 0) == std::max(AStored, 0);
}

// A pick list of the editor and the appointment's value it shows.
using TChoiceField = int TKalmoraAppointment::*;
// The member pointer lets ShownChoices and KeepChoicesLeftAlone treat the fields of either page in
// one loop. Shown is what the list answered when the page opened, the mark by which a list left
// alone is recognised later.
struct TChoice
{
    TKComboBox *Combo;
    TChoiceField Field;
    int Shown = -1;
};

} // namespace KalmoraAppointmentDialogLocal

// What the editor's pick lists show as it opens on a stored appointment. A
// list may be unable to show the stored value (a colour scheme or fee since
// deleted, a resource no longer offered): a list the user leaves alone then
// sends back the stored value, not an empty choice.
std::vector<KalmoraAppointmentDialogLocal::TChoice> TKalmoraAppointmentDialogForm::ShownChoices(
    bool ABlocking, const TKalmoraAppointment &A) const
{
    using namespace KalmoraAppointmentDialogLocal;
    using TAppt = TKalmoraAppointment;
    std::vector<TChoice> choices =
        ABlocking ? std::vector<TChoice>{{cbxBlockingFeeCodes, &TAppt::FeeID},
                                         {cbxBlockProviders, &TAppt::ProviderResourceID},
                                         {cbxBlockRooms, &TAppt::RoomResourceID},
                                         {cbxBlockEquipment, &TAppt::EquipmentResourceID},
                                         {cbxBlockColors, &TAppt::ColorID}}
                  : std::vector<TChoice>{
                      {cbxFeeCodes, &TAppt::FeeID},       {cbxProviders, &TAppt::ProviderResourceID},
                      {cbxRooms, &TAppt::RoomResourceID}, {cbxEquipment, &TAppt::EquipmentResourceID},
                      {cbxColors, &TAppt::ColorID},       {cbxTreatmentLocations, &TAppt::TreatmentLocationID}};
    // Run this after the page is loaded and before the modal run, because Shown has to be the
    // list's answer before the user touches it.
    for (TChoice &c : choices)
        c.Shown = c.Combo ? ComboInt(c.Combo) : A.*c.Field;
    return choices;
}

void TKalmoraAppointmentDialogForm::KeepChoicesLeftAlone(
    const std::vector<KalmoraAppointmentDialogLocal::TChoice> &AShown, const TKalmoraAppointment &AStored,
    TKalmoraAppointment &A) const
{
    using namespace KalmoraAppointmentDialogLocal;
    // Say the stored ColorID is 7 and its line is gone: the list reads -1 at opening and again
    // after OK, which differs from 7, so 7 is put back. If the list showed 7 and the user emptied
    // it, -1 is not the shown value and the empty choice stands. A list changed and then set back
    // counts as left alone.
    for (const TChoice &c : AShown)
        if (c.Combo && ComboInt(c.Combo) == c.Shown && !SameChoice(c.Shown, AStored.*c.Field))
            A.*c.Field = AStored.*c.Field;
}

namespace KalmoraAppointmentDialogLocal {

} // namespace KalmoraAppointmentDialogLocal

// Moves the start on by the whole count: 3 with "W" from 10 June adds 21 days and gives 1 July,
// and 1 with "M" from 31 January gives the last day of February. An unknown or empty period
// returns the start, and an invalid start comes back as it is.
QDate KalmoraSeriesEndDate(const QDate &AStart, int ACount, const QString &APeriod)
{
    if (!AStart.isValid())
        return AStart;
    if (APeriod == QLatin1String("D"))
        return AStart.addDays(ACount);
    // The multiplication is done in 64 bits, because 7 times a large count would overflow an int.
    if (APeriod == QLatin1String("W"))
        return AStart.addDays(7 * qint64(ACount));
    if (APeriod == QLatin1String("M"))
        return AStart.addMonths(ACount); // clips to the month's last day
    return AStart;
}

// The controls have to exist before KFormCreate runs, since it writes to the two colour labels.
TKalmoraAppointmentDialogForm::TKalmoraAppointmentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraAppointmentDialogForm"));
    setWindowTitle(QStringLiteral("Appointment"));
    CreateComponents();
    KFormCreate();
}

TKalmoraAppointmentDialogForm::~TKalmoraAppointmentDialogForm() = default;

void TKalmoraAppointmentDialogForm::KFormCreate()
{
    TKalmoraDialogForm::KFormCreate();
    lblApptColor->setText(QStringLiteral("Color"));
    lblBlockingColor->setText(QStringLiteral("Color"));
}

// When a function is registered under the AppointmentDialogModal seam it runs in place of the
// modal loop and its answer is the result. The modal result is reset first, so that the outcome of
// an earlier run cannot be taken for this one.
TModalResult TKalmoraAppointmentDialogForm::ShowModal()
{
    if (const auto modal = Seams::Find(KalmoraScheduleSeams::AppointmentDialogModal)) {
        SetModalResult(mrNone);
        return modal(*this);
    }
    return TKalmoraDialogForm::ShowModal();
}

// ---------------------------------------------------------------------------
// Layout

void TKalmoraAppointmentDialogForm::CreateComponents()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 10);
    root->setSpacing(6);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Appointment Details for"));
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    pgcAppointment = new QTabWidget(this);
    pgcAppointment->setObjectName(QStringLiteral("pgcAppointment"));
    // The order of the first two matters: CreateBlockingPage also installs the drawing handler of
    // cbxColors, which the appointment page creates.
    tshAppointment = CreateAppointmentPage();
    tshBlocking = CreateBlockingPage();
    tshRecurrence = CreateRecurrencePage();
    tsResources = CreateResourcesPage();
    pgcAppointment->addTab(tshAppointment, QStringLiteral("Appointment"));
    pgcAppointment->addTab(tshBlocking, QStringLiteral("Blocking"));
    pgcAppointment->addTab(tshRecurrence, QStringLiteral("Recurrence"));
    pgcAppointment->addTab(tsResources, QStringLiteral("Book for other resources"));
    auto *pages = new QHBoxLayout;
    pages->setContentsMargins(10, 0, 10, 0);
    pages->addWidget(pgcAppointment);
    root->addLayout(pages, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {10, 0, 10, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // The button does not close the window by itself here; btnOKClick sets mrOk once the visible
    // pages pass.
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    resize(620, 470);
}

QWidget *TKalmoraAppointmentDialogForm::CreateAppointmentPage()
{
    using namespace KalmoraAppointmentDialogLocal;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tshAppointment"));
    auto *g = new QGridLayout(page);
    cbxClients = MakeCombo(page, "cbxClients", true);
    cbxIncidents = MakeCombo(page, "cbxIncidents", true);
    cbxProviders = MakeCombo(page, "cbxProviders");
    cbxRooms = MakeCombo(page, "cbxRooms");
    cbxEquipment = MakeCombo(page, "cbxEquipment");
    edtDate = new TKCalendarEdit(page);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    cbxStartTime = MakeCombo(page, "cbxStartTime");
    cbxStartTime->SetRefusedKeyHint(SInvalidTime);
    edtDuration = MakeSpin(page, "edtDuration", 5);
    cbxEndTime = MakeCombo(page, "cbxEndTime");
    // The end time is shown, not entered: ShowDuration and StartOrDurationChange work it out from
    // the start and the duration.
    cbxEndTime->setEnabled(false);
    memApptNotes = MakeNote(page, "memApptNotes");
    cbxColors = MakeCombo(page, "cbxColors");
    cbxFeeCodes = MakeCombo(page, "cbxFeeCodes", true, 20);
    cbxTreatmentLocations = MakeCombo(page, "cbxTreatmentLocations", true, 20);
    cbxTreatmentLocations->SetDropdownWidth(420);
    chkAtHome = new QCheckBox(QStringLiteral("At Home"), page);
    chkConfirmed = new QCheckBox(QStringLiteral("Confirmed?"), page);
    chkTelehealth = new QCheckBox(QStringLiteral("TeleHealth"), page);
    lblApptColor = new QLabel(QStringLiteral(" Colour"), page);
    int row = 0;
    AddFieldRows(g, page, row,
                 {{{QStringLiteral(" Patient"), cbxClients}, {QStringLiteral(" Incident"), cbxIncidents}},
                  {{QStringLiteral(" Provider"), cbxProviders}, {QStringLiteral(" Date"), edtDate}},
                  {{QStringLiteral(" Room"), cbxRooms}, {QStringLiteral(" Start Time"), cbxStartTime}},
                  {{QStringLiteral(" Equipment"), cbxEquipment}, {QStringLiteral(" Duration"), edtDuration}},
                  {{QStringLiteral(" Fee Code"), cbxFeeCodes}, {QStringLiteral(" End Time"), cbxEndTime}},
                  {{QStringLiteral(" Treatment Location"), cbxTreatmentLocations}, {QString(), nullptr}}});
    // After six field rows row is 6, so the colour goes into row 5 beside the treatment location,
    // the check boxes into row 6 and the note into row 7.
    AddColourBesideLastRow(g, row, lblApptColor, cbxColors);
    auto *checks = new QHBoxLayout;
    checks->addWidget(chkAtHome);
    checks->addWidget(chkConfirmed);
    checks->addWidget(chkTelehealth);
    checks->addStretch(1);
    g->addLayout(checks, row, 1, 1, 3);
    ++row;
    AddNoteRow(g, row, memApptNotes);

    // The handlers are set after the controls have been created, as they reach into several of
    // them. The false given to the shared ones stands for this page; the blocking page passes
    // true.
    cbxClients->OnListItemChange = [this](QObject *, const QString &) { cbxClientsListItemChange(); };
    cbxIncidents->OnListItemChange = [this](QObject *, const QString &) { cbxIncidentsListItemChange(); };
    cbxIncidents->OnDrawListItem = [this](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect, int &,
                                          bool &Handled) {
        DrawMarkedListItem(*cbxIncidents->Items(), Canvas, ARect, Selected, Index);
        Handled = true;
    };
    cbxFeeCodes->OnListItemChange = [this](QObject *, const QString &) { cbxFeeCodesListItemChange(); };
    cbxColors->OnListItemChange = [this](QObject *, const QString &) { cbxColorsListItemChange(false); };
    cbxStartTime->OnListItemChange = [this](QObject *, const QString &) { StartOrDurationChange(false); };
    edtDuration->OnChange = [this](QObject *) { StartOrDurationChange(false); };
    HookResourceCombos(cbxProviders, cbxRooms, cbxEquipment);
    edtDate->OnChange = [this](QObject *) { DateChange(false); };
    cbxColors->OnMeasureDropdownWidth = [](QObject *, int AWidth1, int AWidth2, int &AWidth) {
        AWidth = std::max(AWidth1, AWidth2) + 16;
    };
    return page;
}

QWidget *TKalmoraAppointmentDialogForm::CreateBlockingPage()
{
    using namespace KalmoraAppointmentDialogLocal;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tshBlocking"));
    auto *g = new QGridLayout(page);
    edtDescription = new TKTextEdit(page);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->SetMaxLength(128);
    edtBlockDate = new TKCalendarEdit(page);
    edtBlockDate->setObjectName(QStringLiteral("edtBlockDate"));
    cbxBlockStartTime = MakeCombo(page, "cbxBlockStartTime");
    cbxBlockStartTime->SetRefusedKeyHint(SInvalidTime);
    edtBlockDuration = MakeSpin(page, "edtBlockDuration", 5);
    cbxBlockEndTime = MakeCombo(page, "cbxBlockEndTime");
    // Worked out from start and duration, as on the appointment page.
    cbxBlockEndTime->setEnabled(false);
    cbxBlockColors = MakeCombo(page, "cbxBlockColors");
    cbxBlockProviders = MakeCombo(page, "cbxBlockProviders");
    cbxBlockRooms = MakeCombo(page, "cbxBlockRooms");
    cbxBlockEquipment = MakeCombo(page, "cbxBlockEquipment");
    memBlockingNotes = MakeNote(page, "memBlockingNotes");
    cbxBlockingFeeCodes = MakeCombo(page, "cbxBlockingFeeCodes", false, 20);
    cbxBlockingFeeCodes->SetDropdownWidth(420);
    chkDoNotCountAsAvailableTime = new QCheckBox(QStringLiteral("Do not count as available time"), page);
    chkDoNotCountAsAvailableTime->setChecked(true);
    lblBlockingColor = new QLabel(QStringLiteral(" Colour"), page);
    int row = 0;
    AddFieldRows(g, page, row,
                 {{{QStringLiteral(" Description"), edtDescription}, {QStringLiteral(" Date"), edtBlockDate}},
                  {{QStringLiteral(" Provider"), cbxBlockProviders}, {QStringLiteral(" Start Time"), cbxBlockStartTime}},
                  {{QStringLiteral(" Room"), cbxBlockRooms}, {QStringLiteral(" Duration"), edtBlockDuration}},
                  {{QStringLiteral(" Equipment"), cbxBlockEquipment}, {QStringLiteral(" End Time"), cbxBlockEndTime}},
                  {{QStringLiteral(" Fee Code"), cbxBlockingFeeCodes}, {QString(), nullptr}}});
    // Five field rows leave row at 5, so the colour shares row 4 with the fee code.
    AddColourBesideLastRow(g, row, lblBlockingColor, cbxBlockColors);
    g->addWidget(chkDoNotCountAsAvailableTime, row, 1, 1, 3);
    ++row;
    AddNoteRow(g, row, memBlockingNotes);

    edtDescription->OnChange = [this](QObject *) { HideHint(); };
    cbxBlockingFeeCodes->OnListItemChange = [this](QObject *, const QString &) {
        cbxBlockingFeeCodesListItemChange();
    };
    cbxBlockColors->OnListItemChange = [this](QObject *, const QString &) { cbxColorsListItemChange(true); };
    cbxBlockStartTime->OnListItemChange = [this](QObject *, const QString &) { StartOrDurationChange(true); };
    edtBlockDuration->OnChange = [this](QObject *) { StartOrDurationChange(true); };
    HookResourceCombos(cbxBlockProviders, cbxBlockRooms, cbxBlockEquipment);
    edtBlockDate->OnChange = [this](QObject *) { DateChange(true); };
    // Both pages' colour lists get their drawing here. The lambda copies the pointer c, which
    // changes with each turn of the loop, but reads FDefaultColor when it draws, so it follows the
    // value BeginOpen sets for each opening.
    for (TKComboBox *c : {cbxColors, cbxBlockColors})
        c->OnDrawListItem = [this, c](QObject *, QPainter &Canvas, int Index, bool Selected, QRect &ARect, int &,
                                      bool &Handled) {
            DrawColorListItem(*c->Items(), Canvas, ARect, FDefaultColor, float(ScaleFactor()), Selected, Index);
            Handled = true;
        };
    return page;
}

void TKalmoraAppointmentDialogForm::HookResourceCombos(TKComboBox *AProviders, TKComboBox *ARooms, TKComboBox *AEquipment)
{
    const std::pair<TKComboBox *, const char *> combos[] = {{AProviders, "P"}, {ARooms, "R"}, {AEquipment, "E"}};
    // The list and its type letter are copied into the lambda, because the local array is gone by
    // the time a choice is made. The letter reaches LoadOtherResources, which compares it with the
    // dialog's own type.
    for (const auto &[combo, type] : combos)
        combo->OnListItemChange = [this, combo = combo, type = type](QObject *, const QString &) {
            ResourceListItemChange(combo, QString::fromLatin1(type));
        };
}

QWidget *TKalmoraAppointmentDialogForm::CreateResourcesPage()
{
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tsResources"));
    auto *v = new QVBoxLayout(page);
    chklstResources = new QListWidget(page);
    chklstResources->setObjectName(QStringLiteral("chklstResources"));
    // three columns of fixed lines
    chklstResources->setFlow(QListView::TopToBottom);
    chklstResources->setWrapping(true);
    chklstResources->setResizeMode(QListView::Adjust);
    chklstResources->setUniformItemSizes(true);
    chklstResources->setGridSize(QSize(190, 20));
    btnSelectAll = new QPushButton(QStringLiteral("Select All"), page);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    v->addWidget(chklstResources, 1);
    auto *h = new QHBoxLayout;
    h->addWidget(btnSelectAll);
    h->addStretch(1);
    v->addLayout(h);
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    return page;
}

// ---------------------------------------------------------------------------
// Shared steps of the entry points

void TKalmoraAppointmentDialogForm::ShowPages(bool AAppointment, bool ABlocking, bool ARecurrence, bool AResources,
                                              QWidget *AActive)
{
    // Tabs are hidden rather than removed, so the pages stay in the tab control and indexOf goes
    // on finding them. The visibility set here is also what PageShown reports, and through it
    // decides which pages btnOKClick checks and whether LoadOtherResources does anything.
    const QWidget *pages[] = {tshAppointment, tshBlocking, tshRecurrence, tsResources};
    const bool shown[] = {AAppointment, ABlocking, ARecurrence, AResources};
    for (int i = 0; i < 4; ++i)
        pgcAppointment->setTabVisible(pgcAppointment->indexOf(const_cast<QWidget *>(pages[i])), shown[i]);
    pgcAppointment->setCurrentWidget(AActive);
}

bool TKalmoraAppointmentDialogForm::PageShown(QWidget *APage) const
{
    // True for a page the user can reach, whether or not it is the current one.
    return pgcAppointment->isTabVisible(pgcAppointment->indexOf(APage));
}

// The number behind the chosen line. ADefault stands in both when nothing is chosen and when the
// value is not a number, so a caller that must tell the two apart has to ask ValueExists.
int TKalmoraAppointmentDialogForm::ComboInt(TKComboBox *ACombo, int ADefault) const
{
    if (!ACombo->ValueExists())
        return ADefault;
    bool ok = false;
    const int v = ACombo->GetAsValue().toInt(&ok);
    return ok ? v : ADefault;
}

// Forgets the message and control that Fail recorded and takes the hint off the screen. Change
// handlers call it so that a complaint does not outlive the user's next entry.
void TKalmoraAppointmentDialogForm::HideHint()
{
    FLastHint.clear();
    FLastHintControl = nullptr;
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}

void TKalmoraAppointmentDialogForm::SetOccursLabel(const QDate &ADate)
{
    lblOccurs->setText(QStringLiteral("from %1").arg(KalmoraAppointmentDialogLocal::LongDate(ADate)));
}

// Sets FInterval, the duration's step and minimum, and the start and end lists of one page, for
// the location in FLocationID. BeginOpen must have set that before. False means the schedule could
// not be read, and the page is then not opened.
bool TKalmoraAppointmentDialogForm::LoadLocationSchedule(bool ABlocking, bool AReadDays)
{
    using namespace KalmoraAppointmentDialogLocal;
    std::unique_ptr<TDataSet> ds(
        OpenQuery(Schedule, QStringLiteral("LOCATION_SCHEDULE"), {QStringLiteral("LocationID")}, {FLocationID}));
    if (!ds)
        return false;
    FInterval = FieldValue::Integer(ds.get(), "APPOINTMENT_LABEL_INTERVAL");
    // FInterval is a divisor below, in CheckDuration and in the fee rounding, so a missing or zero
    // interval is replaced before anything uses it.
    if (FInterval < 1)
        FInterval = 15;
    TKSpinEdit *duration = ABlocking ? edtBlockDuration : edtDuration;
    duration->SetStep(FInterval);
    duration->SetMin(FInterval);
    const int start = FieldValue::Integer(ds.get(), "START_TIME");
    int end = FieldValue::Integer(ds.get(), "END_TIME");
    // Wanted for a new entry only, the one case where these pages come with the recurrence page.
    // LoadRecurrence relies on the flags, so it has to run later.
    if (AReadDays) {
        FValidDayOfWeek.reset();
        static const char *const days[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                            "FRIDAY", "SATURDAY", "SUNDAY"};
        for (int d = 0; d < 7; ++d)
            FValidDayOfWeek.set(size_t(d), FieldValue::Yes(ds.get(), days[d]));
    }
    QString lines;
    // Times are minutes after midnight, and an end of 0 means none is set. An end at or before the
    // start runs to the end of the day instead, cut to whole slots: an interval of 25 gives 1440 /
    // 25 = 57 slots and an end of 1425, one of 15 gives the full 1440.
    if (end != 0) {
        if (start >= end)
            end = (1440 / FInterval) * FInterval;
        lines = BuildTimeSlotList(start, end, FInterval);
    } else {
        // twelve hours from the first minute, whatever the interval (a
        // count of slots per hour would lose the rest of an hour's division)
        lines = BuildTimeSlotList(start, start + 12 * 60, FInterval);
    }
    const QStringList items = VarToLines(lines);
    (ABlocking ? cbxBlockStartTime : cbxStartTime)->SetItems(items);
    (ABlocking ? cbxBlockEndTime : cbxEndTime)->SetItems(items);
    return true;
}

void TKalmoraAppointmentDialogForm::LoadColors()
{
    using namespace KalmoraAppointmentDialogLocal;
    // One result fills both lists, so each pass starts again with First; without it the second
    // list would stay empty.
    std::unique_ptr<TDataSet> ds(OpenQuery(Lookup, QStringLiteral("APPOINTMENT_COLOR"), {}, {}));
    for (TKComboBox *c : {cbxColors, cbxBlockColors}) {
        // Emptied even when the query gives nothing, so that no colours of an earlier opening are
        // left.
        c->Items()->Clear();
        if (!ds)
            continue;
        // The colour number itself is kept in the line's object slot. It is not an address, so it
        // must not be followed or freed; ColorOfLine casts it back.
        for (ds->First(); !ds->Eof(); ds->Next())
            c->Items()->AddObject(ds->FieldByName(QStringLiteral("DESCRIPTION"))->AsString() + QLatin1Char('=') +
                                      ds->FieldByName(QStringLiteral("ID"))->AsString(),
                                  reinterpret_cast<void *>(qintptr(ds->FieldByName(QStringLiteral("COLOR"))->AsInteger())));
    }
}

QString TKalmoraAppointmentDialogForm::LookUpFees(int ALocationID)
{
    return TKalmoraDialogForm::LookUpFees(ALocationID, true);
}

TColor TKalmoraAppointmentDialogForm::ColorOfLine(TKComboBox *ACombo) const
{
    // No chosen line gives 0, which SetShownColor takes as "use the default".
    const int i = ACombo->ItemIndex();
    if (i < 0 || i >= ACombo->Items()->Count())
        return 0;
    return TColor(qintptr(ACombo->Items()->Objects(i)));
}

void TKalmoraAppointmentDialogForm::SetShownColor(bool ABlocking, TColor AColor)
{
    // 0 stands for no colour: the dialog's default takes its place, and white if there is no
    // default either. The shown colour is therefore not 0 after this, and it is the value
    // WriteAppointment or WriteBlocking stores.
    TColor c = AColor;
    if (c == 0)
        c = FDefaultColor;
    if (c == 0)
        c = 0xFFFFFF;
    TKComboBox *combo = ABlocking ? cbxBlockColors : cbxColors;
    (ABlocking ? FBlockShownColor : FShownColor) = c;
    // The enabled and focus colours are set along with the plain one, so the box keeps the colour
    // as the focus comes and goes. The text turns white or black, whichever ContrastTextColor
    // picks for that background.
    combo->SetColor(c);
    combo->SetEnabledColor(c);
    combo->SetFocusColor(c);
    TKFont f = combo->Font();
    f.Color = ContrastTextColor(quint32(c)) ? TColor(0xFFFFFF) : TColor(0);
    combo->SetFont(f);
    combo->SetEnabledFont(f);
}

// The fee's minimum length, rounded up to whole slots because CheckDuration refuses anything else.
// With slots of 15, a fee of 50 gives (50 + 14) / 15 = 4 slots, so 60, while 45 gives 59 / 15 = 3
// and stays 45. An unknown fee or one without a duration gives 0, which asks for nothing.
// FInterval must be loaded first.
int TKalmoraAppointmentDialogForm::FeeDurationOf(int AFeeID)
{
    std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("FEE_DETAIL"),
                                           {QStringLiteral("FeeID")}, {AFeeID}));
    if (!ds || ds->IsEmpty())
        return 0;
    const int d = FieldValue::Integer(ds.get(), "DURATION");
    // rounded up to whole slots
    return d > 0 ? ((d + FInterval - 1) / FInterval) * FInterval : 0;
}

// Writes the duration and the end time it leads to as a pair: a start of 540 with 45 minutes gives
// an end of 585, or 9:45. Setting one without the other would leave the page contradicting itself
// while FUpdating holds the change handler off.
void TKalmoraAppointmentDialogForm::ShowDuration(bool ABlocking, int AStart, int ADuration)
{
    (ABlocking ? edtBlockDuration : edtDuration)->SetAsValue(QString::number(ADuration));
    (ABlocking ? cbxBlockEndTime : cbxEndTime)->SetAsInteger(AStart + ADuration);
}

void TKalmoraAppointmentDialogForm::LoadResources(TKComboBox *AProviders, TKComboBox *ARooms, TKComboBox *AEquipment,
                                                  const TKalmoraAppointment *A)
{
    using namespace KalmoraAppointmentDialogLocal;
    // User 0 is sent when nobody is logged in.
    const int user = LoginUser() ? LoginUser()->ID() : 0;
    const QString text = VarToStr(CallFunc(Lookup, QStringLiteral("Resources"),
                                           {FLocationID, QString(), QStringLiteral("Y"), user}));
    QStringList lists[3];
    for (const QJsonValue &v : ParseJSONValue(text).toArray()) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QStringLiteral("id")).toInt();
        const int type = o.value(QStringLiteral("resourcetype")).toInt();
        // The type is used as an index into the three lists, 0 for providers, 1 for rooms and 2
        // for equipment, so anything outside that range has to be dropped here.
        if (id > 0 && type >= 0 && type <= 2)
            lists[type] << o.value(QStringLiteral("description")).toString() + QLatin1Char('=') + QString::number(id);
    }
    AProviders->SetItems(lists[0]);
    ARooms->SetItems(lists[1]);
    AEquipment->SetItems(lists[2]);
    AProviders->SetAsInteger(A->ProviderResourceID);
    ARooms->SetAsInteger(A->RoomResourceID);
    AEquipment->SetAsInteger(A->EquipmentResourceID);
}

void TKalmoraAppointmentDialogForm::LoadIncidents(int AClientID)
{
    // With the setting to show all clients, -1 goes out in place of the location. That setting and
    // the one for discharged clients are members, which OpenAppointment fills from the user's
    // settings before it calls this.
    const QString text = VarToStr(CallFunc(
        KalmoraAppointmentDialogLocal::Lookup, QStringLiteral("ClientActiveIncidents"),
        {AClientID, FShowDischargedClients, FShowAllClients ? -1 : FLocationID, FormatSettings().ShortDateFormat}));
    TStringList lines;
    lines.SetText(text);
    StripItemMarkers(lines);
    cbxIncidents->SetItems(lines);
}

// Returns false in every case, so OpenAppointment can refuse and explain in one statement. The
// reason is inferred from the user's settings, not looked up: if discharged clients are hidden and
// the view type is not "S", discharge is given as the cause, otherwise missing access.
bool TKalmoraAppointmentDialogForm::ClientNotListed(const QString &ATitle, const QString &AInstruction)
{
    const QString view = LoginUser() ? LoginUser()->ViewType() : QString();
    const QString reason = FShowDischargedClients != QLatin1String("Y") && view != QLatin1String("S")
                               ? QStringLiteral("The client was discharged.")
                               : QStringLiteral("Access not allowed to this client.");
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtWarning, ATitle, AInstruction, reason);
    return false;
}

void TKalmoraAppointmentDialogForm::AttachSpellCheck(QWidget *AMemo)
{
    if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
        KalmoraGlobalResources->SpellCheck()->AttachEdit(AMemo);
}

void TKalmoraAppointmentDialogForm::DetachSpellCheck(QWidget *AMemo)
{
    if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
        KalmoraGlobalResources->SpellCheck()->DetachEdit(AMemo);
}

// Reads FResourceType, so AddEntry sets that before the page is opened. "G" is worded as
// providers, and whatever is not a provider or room type falls to equipment.
void TKalmoraAppointmentDialogForm::SetResourcesCaption()
{
    QString caption = QStringLiteral("Book for other equipment(s)");
    if (FResourceType == QLatin1String("P") || FResourceType == QLatin1String("G"))
        caption = QStringLiteral("Book for other provider(s)");
    else if (FResourceType == QLatin1String("R"))
        caption = QStringLiteral("Book for other room(s)");
    pgcAppointment->setTabText(pgcAppointment->indexOf(tsResources), caption);
}

// ---------------------------------------------------------------------------
// Entry points

// The resource of the dialog's type: the provider's for "P" and "G", the
// room's for "R", the equipment's otherwise.
int TKalmoraAppointmentDialogForm::ResourceOfType(const TKalmoraAppointment &A) const
{
    if (FResourceType == QLatin1String("R"))
        return A.RoomResourceID;
    if (FResourceType == QLatin1String("P") || FResourceType == QLatin1String("G"))
        return A.ProviderResourceID;
    return A.EquipmentResourceID;
}

void TKalmoraAppointmentDialogForm::LoadFees(TKComboBox *ACombo, int AFeeID)
{
    ACombo->SetItems(VarToLines(LookUpFees(FLocationID)));
    // Starts from 0 so that the minimum of the last opening does not carry over. It stays 0
    // without a fee or when minimum durations are not enforced. FeeDurationOf divides by
    // FInterval, so the schedule must be loaded by now.
    FFeeDuration = 0;
    if (AFeeID > 0) {
        ACombo->SetAsInteger(AFeeID);
        if (GlobalSettings() && GlobalSettings()->EnforceMinimumDuration())
            FFeeDuration = FeeDurationOf(AFeeID);
    }
}

// What opening either page starts with: the screen's state, the pages
// shown (a new one with the recurrence and other-resources pages) and the
// colours.
void TKalmoraAppointmentDialogForm::BeginOpen(int LocationID, const TKalmoraAppointment &A, bool AAdd, bool ABlocking)
{
    FLocationID = LocationID;
    // 0 marks an entry that is not stored yet; ServerCheck sends this number along with its query.
    FAppointmentID = AAdd ? 0 : A.ID;
    // Without settings the default is 0, and the page checks then insist that the user picks a
    // colour.
    FDefaultColor = !GlobalSettings() ? 0
                    : ABlocking      ? GlobalSettings()->DefaultBlockingColor()
                                     : GlobalSettings()->DefaultAppointmentColor();
    ShowPages(!ABlocking, ABlocking, AAdd, AAdd, ABlocking ? tshBlocking : tshAppointment);
    if (AAdd) {
        SetResourcesCaption();
        SetOccursLabel(A.StartDate);
    }
    LoadColors();
}

// The page's fee and resources (a new one's other resources too).
void TKalmoraAppointmentDialogForm::LoadFeeAndResources(const TKalmoraAppointment &A, bool AAdd, bool ABlocking)
{
    // Fees come first because they set FFeeDuration, which ShowOpenedDuration needs afterwards.
    LoadFees(ABlocking ? cbxBlockingFeeCodes : cbxFeeCodes, A.FeeID);
    if (ABlocking)
        LoadResources(cbxBlockProviders, cbxBlockRooms, cbxBlockEquipment, &A);
    else
        LoadResources(cbxProviders, cbxRooms, cbxEquipment, &A);
    // The entry's own resource is passed so that it is left out of the list of others.
    if (AAdd)
        LoadOtherResources(ResourceOfType(A), FResourceType);
}

// The page's duration: a new one opens at least as long as its fee asks.
void TKalmoraAppointmentDialogForm::ShowOpenedDuration(const TKalmoraAppointment &A, bool AAdd, bool ABlocking)
{
    // With a fee of 45 minutes, a new entry of 30 opens at 45. An edited one still shows its
    // stored 30, and CheckDuration asks for more when the user presses OK.
    const bool raise = AAdd && GlobalSettings() && GlobalSettings()->EnforceMinimumDuration() && A.Duration < FFeeDuration;
    ShowDuration(ABlocking, A.StartTime, raise ? FFeeDuration : A.Duration);
}

void TKalmoraAppointmentDialogForm::ShowNoteAndColour(const TKalmoraAppointment &A, bool ABlocking)
{
    (ABlocking ? memBlockingNotes : memApptNotes)->SetAsValue(A.Notes);
    (ABlocking ? cbxBlockColors : cbxColors)->SetAsInteger(A.ColorID);
    // The colour comes from the entry itself, not from the chosen line, so an entry whose ID is no
    // longer listed still opens in its stored colour.
    SetShownColor(ABlocking, A.Color);
}

// The appointment page from the appointment: new (AAdd) or changed. False
// when it is not to be shown.
bool TKalmoraAppointmentDialogForm::OpenAppointment(int LocationID, TKalmoraAppointment &A, bool AAdd)
{
    using namespace KalmoraAppointmentDialogLocal;
    FWiredClientID = A.WiredClientID;
    if (UserSettings()) {
        FShowAllClients = UserSettings()->ScheduleShowAllClients();
        FShowDischargedClients = UserSettings()->ScheduleShowDischargedClients();
    }
    BeginOpen(LocationID, A, AAdd, false);
    // Held until the method returns, by whichever path, so that filling the controls does not set
    // off handlers which would load the incident's defaults over the stored values.
    FUpdating = true;
    TFinally clear{[this] { FUpdating = false; }};
    // Comes before the fees and durations, since those need FInterval.
    if (!LoadLocationSchedule(false, AAdd))
        return false;
    cbxClients->SetItems(
        VarToLines(Caches() ? Caches()->LookupClientGroupNames(FLocationID, QStringLiteral("CG")) : QString()));
    if (A.ClientID > 0)
        cbxClients->SetAsInteger(A.ClientID);
    // The client has an ID but no line in the list, so the page is refused rather than opened with
    // an empty patient. An ID of 0 is a new entry without a client yet and passes.
    if (A.ClientID >= 1 && !cbxClients->ValueExists())
        return AAdd ? ClientNotListed(QStringLiteral("Add Appointment"), QStringLiteral("Failed to add appointment!"))
                    : ClientNotListed(QStringLiteral("Edit Appointment"),
                                      QStringLiteral("Failed to change appointment!"));
    // The name as the box shows it, without the birth date its list adds.
    lblTitle->setText(QStringLiteral("Appointment Details for %1")
                          .arg(cbxClients->ValueExists() ? cbxClients->Text() : QString()));
    LoadIncidents(A.ClientID);
    if (A.IncidentID > 0)
        cbxIncidents->SetAsInteger(A.IncidentID);
    LoadFeeAndResources(A, AAdd, false);
    edtDate->SetAsDate(A.StartDate);
    cbxStartTime->SetAsInteger(A.StartTime);
    ShowOpenedDuration(A, AAdd, false);
    cbxTreatmentLocations->SetItems(VarToLines(VarToStr(CallFunc(Lookup, QStringLiteral("TreatmentLocations"), {}))));
    // A stored appointment shows its own treatment location and flags. A new one takes location
    // and at-home from its incident if it has one, and a failed query for that incident stops the
    // opening.
    if (!AAdd) {
        cbxTreatmentLocations->SetAsInteger(A.TreatmentLocationID);
        chkAtHome->setChecked(A.AtHome);
        chkTelehealth->setChecked(A.TeleHealth);
    } else if (ComboInt(cbxIncidents) > 0) {
        std::unique_ptr<TDataSet> ds(OpenQuery(Schedule, QStringLiteral("INCIDENT_DETAIL"),
                                               {QStringLiteral("IncidentID")}, {ComboInt(cbxIncidents)}));
        if (!ds)
            return false;
        if (!ds->IsEmpty()) {
            cbxTreatmentLocations->SetAsInteger(FieldValue::Integer(ds.get(), "TREATMENTLOCATION_ID"));
            chkAtHome->setChecked(FieldValue::Yes(ds.get(), "AT_HOME"));
        }
    }
    ShowNoteAndColour(A, false);
    chkConfirmed->setChecked(A.Confirmed);
    // Needs the weekday flags that LoadLocationSchedule read for a new entry, so it cannot move
    // above that call.
    if (AAdd)
        LoadRecurrence(A, false);
    return true;
}

// The blocking page from the blocking: new (AAdd) or changed.
bool TKalmoraAppointmentDialogForm::OpenBlocking(int LocationID, TKalmoraAppointment &A, bool AAdd)
{
    // Follows the order of OpenAppointment for the same reasons: shared state first, then the
    // schedule with its slot length, then the fee, then the duration that depends on both. There
    // is no client or incident to load, so the schedule is the one step that can refuse the
    // opening.
    BeginOpen(LocationID, A, AAdd, true);
    FUpdating = true;
    TFinally clear{[this] { FUpdating = false; }};
    if (!LoadLocationSchedule(true, AAdd))
        return false;
    lblTitle->setText(QStringLiteral("Blocking Details"));
    LoadFeeAndResources(A, AAdd, true);
    edtDescription->SetAsValue(A.Description);
    edtBlockDate->SetAsDate(A.StartDate);
    cbxBlockStartTime->SetAsInteger(A.StartTime);
    ShowOpenedDuration(A, AAdd, true);
    ShowNoteAndColour(A, true);
    if (AAdd)
        LoadRecurrence(A, false);
    chkDoNotCountAsAvailableTime->setChecked(A.DoNotCountAsAvailableTime);
    return true;
}

// The modal run with the page's notes on the spell checker (taken off again
// whatever the outcome), the notes open to the notes right only.
bool TKalmoraAppointmentDialogForm::RunWithNotes(TKMemo *ANotes)
{
    // The right is asked for the location in FLocationID, so the page must have been opened before
    // this runs. Without it the memo is shown but cannot be changed, and the note is written back
    // as it was loaded.
    ANotes->setEnabled(Granted(KalmoraAppointmentDialogLocal::NotesRight, 0x8000, FLocationID));
    AttachSpellCheck(ANotes);
    TFinally detach{[this, ANotes] { DetachSpellCheck(ANotes); }};
    return ShowModal() == mrOk;
}

bool TKalmoraAppointmentDialogForm::AddAppointment(int LocationID, const QString &ResType, QString &BookOption,
                                                   bool &CopyNotes, TStrings *OtherResources,
                                                   TKalmoraAppointment *Appointment)
{
    return AddEntry(false, LocationID, ResType, BookOption, CopyNotes, OtherResources, Appointment);
}

// A new appointment or blocking: the page opened on it, the user's entries
// and series taken when he confirms.
bool TKalmoraAppointmentDialogForm::AddEntry(bool ABlocking, int LocationID, const QString &AResourceType,
                                             QString &BookOption, bool &CopyNotes, TStrings *OtherResources,
                                             TKalmoraAppointment *AEntry)
{
    if (!AEntry)
        return false;
    // Set before the page opens, because the caption of the resources page, ResourceOfType and
    // LoadOtherResources all read it.
    FResourceType = AResourceType;
    const bool opened = ABlocking ? OpenBlocking(LocationID, *AEntry, true) : OpenAppointment(LocationID, *AEntry, true);
    if (!opened || !RunWithNotes(ABlocking ? memBlockingNotes : memApptNotes))
        return false;
    if (ABlocking)
        WriteBlocking(*AEntry);
    else
        WriteAppointment(*AEntry);
    // Has to follow the write: it works out the end of the series from the start date just stored,
    // and the write itself sets EndDate back to a single day.
    StoreRecurrence(*AEntry, BookOption, CopyNotes, false);
    StoreOtherResources(OtherResources);
    return true;
}

// Opens the stored appointment, lets the user change it and writes it back. UpdateRecurrence is
// cleared at once, so every early return leaves it false; it becomes true only if the user agrees
// to copy the changes to the whole series.
bool TKalmoraAppointmentDialogForm::EditAppointment(int LocationID, bool &UpdateRecurrence,
                                                    TKalmoraAppointment *Appointment)
{
    UpdateRecurrence = false;
    if (!Appointment)
        return false;
    TKalmoraAppointment &A = *Appointment;
    if (!OpenAppointment(LocationID, A, false))
        return false;
    // Both snapshots are taken between opening and running: stored keeps the record before
    // WriteAppointment changes it through the same reference, and shown keeps what the lists
    // answered before the user could change them.
    const TKalmoraAppointment stored = A;
    const auto shown = ShownChoices(false, A);
    if (!RunWithNotes(memApptNotes))
        return false;
    WriteAppointment(A);
    KeepChoicesLeftAlone(shown, stored, A);
    using KalmoraAppointmentDialogLocal::SameChoice;
    // Compared after KeepChoicesLeftAlone, so a fee or colour that its list could not show does
    // not look like a change and raise the question. Only an appointment that belongs to a series
    // is asked about, and only for fee, colour or note; a new time or room alone does not ask.
    if (A.RecurrenceID > 0
        && (!SameChoice(A.FeeID, stored.FeeID) || !SameChoice(A.ColorID, stored.ColorID) || A.Notes != stored.Notes)
        && KalmoraCustomResources)
        UpdateRecurrence = KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Do you want to copy these changes (Fee code/Color/Note) to all recurring appointments?"));
    A.EndDate = A.StartDate;
    return true;
}

bool TKalmoraAppointmentDialogForm::AddBlocking(int LocationID, const QString &ResourceType, QString &BookOption,
                                                bool &CopyNotes, TStrings *OtherResources,
                                                TKalmoraAppointment *Blocking)
{
    return AddEntry(true, LocationID, ResourceType, BookOption, CopyNotes, OtherResources, Blocking);
}

// The null test comes first, as the opening dereferences Blocking. The steps are those of
// EditAppointment, with the snapshots again taken before the run, but without a question about the
// rest of a series.
bool TKalmoraAppointmentDialogForm::EditBlocking(int LocationID, TKalmoraAppointment *Blocking)
{
    if (!Blocking || !OpenBlocking(LocationID, *Blocking, false))
        return false;
    const TKalmoraAppointment stored = *Blocking;
    const auto shown = ShownChoices(true, *Blocking);
    if (!RunWithNotes(memBlockingNotes))
        return false;
    WriteBlocking(*Blocking);
    KeepChoicesLeftAlone(shown, stored, *Blocking);
    Blocking->EndDate = Blocking->StartDate;
    return true;
}

// ---------------------------------------------------------------------------
// Results

void TKalmoraAppointmentDialogForm::WriteAppointment(TKalmoraAppointment &A)
{
    A.ClientID = ComboInt(cbxClients);
    // Not a control of the page: it comes from the stored appointment and is replaced when another
    // client is chosen.
    A.WiredClientID = FWiredClientID;
    // An appointment is described by its client's name, where a blocking has a text of its own.
    A.Description = cbxClients->ValueExists() ? cbxClients->Text() : QString();
    A.IncidentID = ComboInt(cbxIncidents);
    A.FeeID = ComboInt(cbxFeeCodes);
    A.ProviderResourceID = ComboInt(cbxProviders);
    A.RoomResourceID = ComboInt(cbxRooms);
    A.EquipmentResourceID = ComboInt(cbxEquipment);
    A.StartDate = edtDate->AsDate();
    // The page check asks for a start time, so the 0, midnight, is only a fallback.
    A.StartTime = ComboInt(cbxStartTime, 0);
    A.Duration = edtDuration->AsValue().toInt();
    A.Notes = memApptNotes->AsValue();
    A.ColorID = ComboInt(cbxColors);
    // The colour on screen is stored beside the ID, so an entry without a chosen line still
    // carries the default or the colour of its incident.
    A.Color = FShownColor;
    A.Confirmed = chkConfirmed->isChecked();
    A.TreatmentLocationID = ComboInt(cbxTreatmentLocations);
    A.AtHome = chkAtHome->isChecked();
    A.TeleHealth = chkTelehealth->isChecked();
    // A single day for now; for a new entry StoreRecurrence moves it when there is a series.
    A.EndDate = A.StartDate;
}

void TKalmoraAppointmentDialogForm::WriteBlocking(TKalmoraAppointment &A)
{
    // Writes the fields the blocking page shows. Client, incident, treatment location and the
    // appointment's check boxes are not touched and keep what the record held.
    A.Description = edtDescription->AsValue();
    A.FeeID = ComboInt(cbxBlockingFeeCodes);
    A.StartDate = edtBlockDate->AsDate();
    A.StartTime = ComboInt(cbxBlockStartTime, 0);
    A.Duration = edtBlockDuration->AsValue().toInt();
    A.ProviderResourceID = ComboInt(cbxBlockProviders);
    A.RoomResourceID = ComboInt(cbxBlockRooms);
    A.EquipmentResourceID = ComboInt(cbxBlockEquipment);
    A.Notes = memBlockingNotes->AsValue();
    A.ColorID = ComboInt(cbxBlockColors);
    A.Color = FBlockShownColor;
    A.DoNotCountAsAvailableTime = chkDoNotCountAsAvailableTime->isChecked();
    A.EndDate = A.StartDate;
}

// ---------------------------------------------------------------------------
// Validation

bool TKalmoraAppointmentDialogForm::Fail(QWidget *APage, QWidget *AControl, const QString &AMessage, bool AFocus)
{
    // The page is brought forward before the focus is set, because a control on a hidden tab
    // cannot show it. The result is false in every case, so a check can end with "return
    // Fail(...)". Message and control are recorded even when there are no global resources to show
    // the hint.
    if (APage)
        pgcAppointment->setCurrentWidget(APage);
    FLastHint = AMessage;
    FLastHintControl = AControl;
    if (AFocus && AControl)
        AControl->setFocus();
    if (KalmoraGlobalResources && AControl)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
    return false;
}

// Checks 6 to 8 (14 to 16): a duration given, in whole slots, and as long
// as the chosen fee asks when that is enforced.
bool TKalmoraAppointmentDialogForm::CheckDuration(QWidget *APage, TKSpinEdit *AEdit, TKComboBox *AFee,
                                                  const QString &AKind)
{
    const QString text = AEdit->AsValue().trimmed();
    if (text.isEmpty())
        return Fail(APage, AEdit, QStringLiteral("Duration is missing."));
    // Text that is not a number reads as 0 and is refused with the rest. With slots of 15, 45
    // passes and 40 fails, since 40 % 15 is 10.
    const int duration = text.toInt();
    if (duration < 1 || duration % FInterval != 0)
        return Fail(APage, AEdit, QStringLiteral("Incorrect duration."));
    // FFeeDuration belongs to the fee last looked up, so it is compared only while a fee is
    // chosen.
    if (GlobalSettings() && GlobalSettings()->EnforceMinimumDuration() && ComboInt(AFee) > 0 &&
        duration < FFeeDuration)
        return Fail(APage, AEdit,
                    QStringLiteral("The %1 is required at least %2 min(s) long.").arg(AKind).arg(FFeeDuration));
    return true;
}

// Stops at the first thing missing, so the user sees one message at a time. The server is asked
// last, when the page is complete, as its query uses the incident, provider, date and time checked
// here.
bool TKalmoraAppointmentDialogForm::CheckAppointmentPage()
{
    QWidget *page = tshAppointment;
    if (!cbxClients->ValueExists())
        return Fail(page, cbxClients, QStringLiteral("Patient is missing."));
    if (!cbxIncidents->ValueExists())
        return Fail(page, cbxIncidents, QStringLiteral("Incident is missing."));
    // One resource of any kind is enough; the message names the provider, where the focus goes.
    if (!cbxProviders->ValueExists() && !cbxRooms->ValueExists() && !cbxEquipment->ValueExists())
        return Fail(page, cbxProviders, QStringLiteral("Provider is missing."));
    if (!edtDate->AsDate().isValid())
        return Fail(page, edtDate, QStringLiteral("Appointment date is missing."));
    if (!cbxStartTime->ValueExists())
        return Fail(page, cbxStartTime, QStringLiteral("Appointment time is missing."));
    if (!CheckDuration(page, edtDuration, cbxFeeCodes, QStringLiteral("appointment")))
        return false;
    // A colour must be picked only if there is no default to fall back on.
    if (!cbxColors->ValueExists() && FDefaultColor == 0)
        return Fail(page, cbxColors, QStringLiteral("Please select a color for the appointment."));
    return ServerCheck();
}

// Asks the schedule service about the booking and puts each finding to the user. Only a refused
// question stops the OK: no result set and a result without known codes both let it through.
bool TKalmoraAppointmentDialogForm::ServerCheck()
{
    QDate date = edtDate->AsDate();
    if (!date.isValid())
        date = QDate::currentDate();
    std::unique_ptr<TDataSet> ds(OpenQuery(
        KalmoraAppointmentDialogLocal::Schedule, QStringLiteral("CheckAppointment"),
        {QStringLiteral("IncidentID"), QStringLiteral("ResourceID"), QStringLiteral("ApptDate"),
         QStringLiteral("ApptTime"), QStringLiteral("ApptID")},
        {ComboInt(cbxIncidents), ComboInt(cbxProviders), date.startOfDay(), ComboInt(cbxStartTime, 0), FAppointmentID}));
    if (!ds)
        return true;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString question = KalmoraCheckAppointmentQuestion(ds->FieldByName(QStringLiteral("RESULT"))->AsInteger());
        // The first "no" ends the loop without asking the rest. Where there is no object to ask
        // with, a question counts as refused.
        if (!question.isEmpty() && !(KalmoraCustomResources && KalmoraCustomResources->ShowConfirmation(question, true)))
            return false;
    }
    return true;
}

// An empty text means there is nothing to ask, and ServerCheck skips it, so a code not listed here
// lets the booking go on. A new code has to be added to be noticed by the user.
QString KalmoraCheckAppointmentQuestion(int AResult)
{
    switch (AResult) {
    case -1:
        return QStringLiteral(
            "You are attempting to book an appointment for someone other than the managing provider. Continue?");
    case -2:
        return QStringLiteral("The patient has appointment(s) on the same date with the same provider or other "
                              "provider already, Continue?");
    case -3:
        return QStringLiteral("This appointment occurs beyond the end of at least one coverage. Continue?");
    case -4:
        return QStringLiteral("You have asked to book an appointment for a discharged incident,\nDo you want to "
                              "continue to process?");
    case -5:
        return QStringLiteral("The patient has appointment(s) on the same date at same time with the same provider "
                              "or other provider already, Continue?");
    case -6:
        return QStringLiteral("Warning: The client may not be covered for this visit.");
    default:
        return QString();
    }
}

// The counterpart of CheckAppointmentPage for a blocking. It needs neither a client nor a resource
// and asks the server nothing, but the rules for duration and colour are the same.
bool TKalmoraAppointmentDialogForm::CheckBlockingPage()
{
    QWidget *page = tshBlocking;
    if (edtDescription->AsValue().trimmed().isEmpty())
        return Fail(page, edtDescription, QStringLiteral("Block description is missing."));
    if (!edtBlockDate->AsDate().isValid())
        return Fail(page, edtBlockDate, QStringLiteral("Blocking date is missing."));
    if (!cbxBlockStartTime->ValueExists())
        return Fail(page, cbxBlockStartTime, QStringLiteral("Blocking time is missing."));
    if (!CheckDuration(page, edtBlockDuration, cbxBlockingFeeCodes, QStringLiteral("blocking")))
        return false;
    if (!cbxBlockColors->ValueExists() && FDefaultColor == 0)
        return Fail(page, cbxBlockColors, QStringLiteral("Please select a color for the blocking."));
    return true;
}

// Checks the visible pages from left to right and stops at the first that fails, which has then
// brought itself forward. The modal result is set only at the end, so a failure leaves the window
// open with the entries in place.
void TKalmoraAppointmentDialogForm::btnOKClick()
{
    if (PageShown(tshAppointment) && !CheckAppointmentPage())
        return;
    if (PageShown(tshBlocking) && !CheckBlockingPage())
        return;
    if (PageShown(tshRecurrence) && !CheckRecurrence())
        return;
    SetModalResult(mrOk);
}

// ---------------------------------------------------------------------------
// Change handlers

void TKalmoraAppointmentDialogForm::cbxClientsListItemChange()
{
    using namespace KalmoraAppointmentDialogLocal;
    if (FUpdating)
        return;
    const int client = ComboInt(cbxClients);
    if (client > 0) {
        // The incident handler returns at once while FUpdating is set, so it cannot be called
        // inside the block. The flag remembers to run it afterwards, when it brings in the
        // defaults of the client's last incident.
        bool runIncident = false;
        {
            FUpdating = true;
            TFinally clear{[this] { FUpdating = false; }};
            // The old client's incident is dropped before the new list arrives, so it cannot stay
            // chosen for a client it does not belong to.
            cbxIncidents->ClearValue();
            LoadIncidents(client);
            std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Operation),
                                                   QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                   {QStringLiteral("ClientID")}, {client}));
            if (ds && !ds->IsEmpty()) {
                lblTitle->setText(QStringLiteral("Appointment Details for %1")
                                      .arg(ds->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString()));
                FWiredClientID = FieldValue::Integer(ds.get(), "WC_ID");
                cbxIncidents->SetAsInteger(FieldValue::Integer(ds.get(), "LAST_INCIDENTID"));
                runIncident = true;
            }
        }
        if (runIncident)
            cbxIncidentsListItemChange();
    }
    HideHint();
}

// Choosing an incident replaces the colour, fee, treatment location and at-home flag with those of
// the incident, overwriting what was entered before. Without a chosen incident, or with no record
// for it, they stay as they are.
void TKalmoraAppointmentDialogForm::cbxIncidentsListItemChange()
{
    using namespace KalmoraAppointmentDialogLocal;
    if (FUpdating)
        return;
    const int incident = ComboInt(cbxIncidents);
    if (incident > 0) {
        FUpdating = true;
        TFinally clear{[this] { FUpdating = false; }};
        std::unique_ptr<TDataSet> ds(
            OpenQuery(Schedule, QStringLiteral("INCIDENT_DETAIL"), {QStringLiteral("IncidentID")}, {incident}));
        if (ds && !ds->IsEmpty()) {
            cbxColors->SetAsInteger(FieldValue::Integer(ds.get(), "APPOINTMENTCOLOR_ID"));
            const int fee = FieldValue::Integer(ds.get(), "FEE_ID");
            if (fee > 0)
                cbxFeeCodes->SetAsInteger(fee);
            else
                cbxFeeCodes->ClearValue();
            // Set directly, because cbxColorsListItemChange does nothing while FUpdating is held.
            // An incident without a colour gives 0 and so the default.
            SetShownColor(false, FieldValue::Integer(ds.get(), "COLOR"));
            cbxTreatmentLocations->SetAsInteger(FieldValue::Integer(ds.get(), "TREATMENTLOCATION_ID"));
            chkAtHome->setChecked(FieldValue::Yes(ds.get(), "AT_HOME"));
        }
    }
    HideHint();
}

void TKalmoraAppointmentDialogForm::cbxFeeCodesListItemChange()
{
    // Unlike most handlers here this one does not test FUpdating, so the flag does not hold it off
    // when code sets the fee.
    if (!GlobalSettings() || !GlobalSettings()->EnforceMinimumDuration())
        return;
    // Reset first, so that taking the fee away also lifts its minimum.
    FFeeDuration = 0;
    const int fee = ComboInt(cbxFeeCodes);
    if (fee > 0)
        FFeeDuration = FeeDurationOf(fee);
    // The duration is raised to the minimum but not cut: with slots of 15, a fee of 40 gives 45,
    // which replaces 30 but leaves 60 alone.
    if (edtDuration->AsValue().toInt() < FFeeDuration)
        ShowDuration(false, ComboInt(cbxStartTime, 0), FFeeDuration);
}

void TKalmoraAppointmentDialogForm::cbxBlockingFeeCodesListItemChange()
{
    using namespace KalmoraAppointmentDialogLocal;
    const int fee = ComboInt(cbxBlockingFeeCodes);
    TColor color = 0;
    if (fee > 0 || cbxBlockingFeeCodes->ValueExists()) {
        std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("FEE_DETAIL"),
                                               {QStringLiteral("FeeID")}, {fee}));
        // Without a record for the fee the blocking keeps its colour, duration and description.
        if (!ds || ds->IsEmpty())
            return;
        color = FieldValue::Integer(ds.get(), "COLOR");
        if (GlobalSettings() && GlobalSettings()->EnforceMinimumDuration()) {
            const int d = FieldValue::Integer(ds.get(), "DURATION");
            // The rounding of FeeDurationOf, done here on the record already read for its colour:
            // with slots of 15, 20 gives (20 + 14) / 15 = 2 slots, so 30.
            FFeeDuration = d > 0 ? ((d + FInterval - 1) / FInterval) * FInterval : 0;
            if (edtBlockDuration->AsValue().toInt() < FFeeDuration)
                ShowDuration(true, ComboInt(cbxBlockStartTime, 0), FFeeDuration);
        }
        // The fee's text replaces whatever description was typed.
        if (fee > 0)
            edtDescription->SetAsValue(cbxBlockingFeeCodes->AsText());
    }
    // With no fee chosen the colour is still 0, and the blocking goes back to the default.
    SetShownColor(true, color);
    cbxBlockColors->ClearValue();
}

void TKalmoraAppointmentDialogForm::cbxColorsListItemChange(bool ABlocking)
{
    if (FUpdating)
        return;
    TKComboBox *combo = ABlocking ? cbxBlockColors : cbxColors;
    // Emptying the list passes 0, so the box returns to the default colour.
    SetShownColor(ABlocking, combo->ValueExists() ? ColorOfLine(combo) : 0);
    HideHint();
}

// Keeps the end time equal to start plus duration: 600 with 45 gives 645. Without a valid start
// there is nothing to add to, and the end is emptied instead of keeping an old value.
void TKalmoraAppointmentDialogForm::StartOrDurationChange(bool ABlocking)
{
    if (FUpdating)
        return;
    TKComboBox *start = ABlocking ? cbxBlockStartTime : cbxStartTime;
    TKComboBox *end = ABlocking ? cbxBlockEndTime : cbxEndTime;
    bool ok = false;
    const int s = start->GetAsValue().toInt(&ok);
    if (!ok || !start->ValueExists())
        end->ClearValue();
    else
        end->SetAsInteger(s + (ABlocking ? edtBlockDuration : edtDuration)->AsValue().toInt());
    HideHint();
}

void TKalmoraAppointmentDialogForm::ResourceListItemChange(TKComboBox *ACombo, const QString &AType)
{
    if (FUpdating)
        return;
    // Rebuilds the list of other resources without the one just chosen. Emptying the choice leaves
    // the list as it is.
    if (ACombo->ValueExists())
        LoadOtherResources(ComboInt(ACombo), AType);
    HideHint();
}

void TKalmoraAppointmentDialogForm::DateChange(bool ABlocking)
{
    if (FUpdating)
        return;
    QDate d = (ABlocking ? edtBlockDate : edtDate)->AsDate();
    // Today is used for the "from" label alone. The date box stays as it is, and the page checks
    // still refuse an invalid date.
    if (!d.isValid())
        d = QDate::currentDate();
    SetOccursLabel(d);
    HideHint();
}
