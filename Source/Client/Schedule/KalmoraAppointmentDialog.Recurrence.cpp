// The editor's recurrence page (how a new appointment or blocking repeats and
// ends, and how the series treats conflicts), its other-resources page and
// the entry point that turns a booked appointment into a series.
#include "KalmoraAppointmentDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelSpinEdit.h"
#include "Finally.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "SOAGlobals.h"
#include "Shell/KalmoraFormText.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <memory>

namespace KalmoraAppointmentDialogRecurrenceLocal {

// The last two digits are tested before the last one, because 11, 12 and 13 keep "th" although
// they end in 1, 2 and 3. So 12 skips the switch and gives "12th", while 22 enters it with 22 % 10
// = 2 and gives "22nd".
QString Ordinal(int N)
{
    const int tens = N % 100;
    const char *suffix = "th";
    if (tens < 11 || tens > 13) {
        switch (N % 10) {
        case 1: suffix = "st"; break;
        case 2: suffix = "nd"; break;
        case 3: suffix = "rd"; break;
        default: break;
        }
    }
    return QString::number(N) + QLatin1String(suffix);
}

// Lets a loop over days 0 to 6, Monday first, read or write the seven separate flags of an
// appointment. The pointer array is local but the flags belong to A, so the reference holds as
// long as A does. ADay is not checked and has to be within 0 to 6.
bool &DayOf(TKalmoraAppointment &A, int ADay)
{
    bool *days[7] = {&A.Monday, &A.Tuesday, &A.Wednesday, &A.Thursday, &A.Friday, &A.Saturday, &A.Sunday};
    return *days[ADay];
}

// A count of one or more.
TKSpinEdit *MakeCount(QWidget *AParent, const char *AName)
{
    auto *e = Named(new TKSpinEdit(AParent), AName);
    e->SetMin(1);
    e->SetStep(1);
    return e;
}

// "This appointment occurs ..." with its choice and the words after it.
void AddOccursRow(QVBoxLayout *APage, QWidget *AParent, QRadioButton *AChoice, QWidget *AValue, const QString &AAfter)
{
    // Qt's auto-exclusion works among radio buttons with the same parent widget, not the same
    // layout. The choices have the page as parent, so giving them rows of their own still leaves
    // them one group.
    auto *row = new QHBoxLayout;
    row->addWidget(AChoice);
    row->addWidget(AValue);
    row->addWidget(new QLabel(AAfter, AParent));
    row->addStretch(1);
    APage->addLayout(row);
}

} // namespace KalmoraAppointmentDialogRecurrenceLocal

QWidget *TKalmoraAppointmentDialogForm::CreateRecurrencePage()
{
    using namespace KalmoraAppointmentDialogRecurrenceLocal;
    auto *page = new QWidget(this);
    page->setObjectName(QStringLiteral("tshRecurrence"));
    auto *v = new QVBoxLayout(page);
    rbxRecurrOnlyOnce = Named(new QRadioButton(QStringLiteral("This appointment only occurs once"),
                                               page), "rbxRecurrOnlyOnce");
    rbxRecurrOnlyOnce->setChecked(true);
    rbxRecurrDayOfWeek = Named(new QRadioButton(QStringLiteral("This appointment occurs on these days of week:"),
                                                page), "rbxRecurrDayOfWeek");
    v->addWidget(rbxRecurrOnlyOnce);
    v->addWidget(rbxRecurrDayOfWeek);
    AddWeekdayChecks(page, v);
    AddPeriodRows(page, v);
    AddOccursGroup(page, v);
    chkAllowOverbooking = Named(new QCheckBox(QStringLiteral("Allow overbooking"), page), "chkAllowOverbooking");
    chkStopWhenError = Named(new QCheckBox(QStringLiteral("Do not book any appointments if any conflicts exist"),
                                           page), "chkStopWhenError");
    chkCopyNotes = Named(new QCheckBox(QStringLiteral("Copy appointment note to recurring appointments"),
                                       page), "chkCopyNotes");
    v->addWidget(chkAllowOverbooking);
    v->addWidget(chkStopWhenError);
    v->addWidget(chkCopyNotes);
    v->addStretch(1);

    // The handlers are wired last, because connecting needs the radio buttons, check boxes and
    // editors of the page to exist already.
    ConnectRecurrence();
    return page;
}

void TKalmoraAppointmentDialogForm::AddWeekdayChecks(QWidget *APage, QVBoxLayout *APageLayout)
{
    auto *days = new QHBoxLayout;
    days->setContentsMargins(20, 0, 0, 0);
    static const char *const dayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                            "Friday", "Saturday", "Sunday"};
    static const char *const dayFields[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                             "FRIDAY", "SATURDAY", "SUNDAY"};
    QCheckBox *shown[7] = {};
    for (int d = 0; d < 7; ++d) {
        // The index d counts from Monday, as DayOf and FValidDayOfWeek do, while the row starts
        // with Sunday. Monday, d = 0, lands in place 1 and Sunday, d = 6, in place (6 + 1) % 7 =
        // 0. The layout order changes, not the index the handler gets.
        chkWeekdays[d] = new QCheckBox(QLatin1String(dayNames[d]), APage);
        chkWeekdays[d]->setObjectName(QStringLiteral("chk") + QLatin1String(dayNames[d]));
        chkWeekdays[d]->setProperty("FieldName", QLatin1String(dayFields[d]));
        // Stays shut until the weekday option is chosen, and is then opened only for a day set in
        // FValidDayOfWeek.
        chkWeekdays[d]->setEnabled(false);
        connect(chkWeekdays[d], &QCheckBox::clicked, this, [this, d] { WeekdayClick(d); });
        // shown from Sunday to Saturday
        shown[(d + 1) % 7] = chkWeekdays[d];
    }
    for (QCheckBox *c : shown)
        days->addWidget(c);
    days->addStretch(1);
    APageLayout->addLayout(days);
}

// A day of each month, every few weeks, a week of each month.
void TKalmoraAppointmentDialogForm::AddPeriodRows(QWidget *APage, QVBoxLayout *APageLayout)
{
    using namespace KalmoraAppointmentDialogRecurrenceLocal;
    rbxRecurrDay = Named(new QRadioButton(QStringLiteral("This appointment occurs on"), APage), "rbxRecurrDay");
    cbxRecurrenceDay = Named(new TKComboBox(APage), "cbxRecurrenceDay");
    QStringList dayLines;
    // Each line is a text, an equals sign and a value: the box shows "3rd" while ComboInt reads 3,
    // the number that goes into RecurrenceDay.
    for (int i = 1; i <= 31; ++i)
        dayLines << Ordinal(i) + QLatin1Char('=') + QString::number(i);
    cbxRecurrenceDay->SetItems(dayLines);
    AddOccursRow(APageLayout, APage, rbxRecurrDay, cbxRecurrenceDay, QStringLiteral("day of each month"));

    rbxEveryWeek = Named(new QRadioButton(QStringLiteral("This appointment occurs every"), APage), "rbxEveryWeek");
    edtRecurrenceWeek = MakeCount(APage, "edtRecurrenceWeek");
    AddOccursRow(APageLayout, APage, rbxEveryWeek, edtRecurrenceWeek, QStringLiteral("week(s)"));

    rbxRecurrWeek = Named(new QRadioButton(QStringLiteral("This appointment occurs on"), APage), "rbxRecurrWeek");
    cbxRecurrenceWeek = Named(new TKComboBox(APage), "cbxRecurrenceWeek");
    cbxRecurrenceWeek->SetItems(QStringList{QStringLiteral("1st=1"), QStringLiteral("2nd=2"), QStringLiteral("3rd=3"),
                                            QStringLiteral("4th=4")});
    AddOccursRow(APageLayout, APage, rbxRecurrWeek, cbxRecurrenceWeek, QStringLiteral("week of each month"));
}

// How long the series runs: a count of days, weeks or months, or a last date.
void TKalmoraAppointmentDialogForm::AddOccursGroup(QWidget *APage, QVBoxLayout *APageLayout)
{
    using namespace KalmoraAppointmentDialogRecurrenceLocal;
    gbxOccurs = Named(new QGroupBox(APage), "gbxOccurs");
    // Opened by LoadRecurrence or ChooseSeriesOption once a series option is in force; an entry
    // that occurs once has no end to set.
    gbxOccurs->setEnabled(false);
    auto *g = new QGridLayout(gbxOccurs);
    lblOccurs = Named(new QLabel(QStringLiteral("from "), gbxOccurs), "lblOccurs");
    rbxEnd = Named(new QRadioButton(QStringLiteral("This appointment occurs for"), gbxOccurs), "rbxEnd");
    edtEndDuration = MakeCount(gbxOccurs, "edtEndDuration");
    cbxEndPeriod = Named(new TKComboBox(gbxOccurs), "cbxEndPeriod");
    cbxEndPeriod->SetItems(
        QStringList{QStringLiteral("Day(s)=D"), QStringLiteral("Week(s)=W"), QStringLiteral("Month(s)=M")});
    rbxExpiryDate = Named(new QRadioButton(QStringLiteral("This appointment occurs until"),
                                           gbxOccurs), "rbxExpiryDate");
    edtExpiryDate = Named(new TKCalendarEdit(gbxOccurs), "edtExpiryDate");
    // the end options are a group of their own
    rbxEnd->setAutoExclusive(false);
    // Qt refuses to uncheck the checked button of an exclusive group, and rbxRecurrOnlyOnceClick
    // has to uncheck both. In return, a handler that checks one of the two must uncheck the other
    // itself, as ChooseSeriesEnd, SwitchToCountEnd and edtExpiryDateChange do.
    rbxExpiryDate->setAutoExclusive(false);
    g->addWidget(lblOccurs, 0, 0, 1, 3);
    g->addWidget(rbxEnd, 1, 0);
    g->addWidget(edtEndDuration, 1, 1);
    g->addWidget(cbxEndPeriod, 1, 2);
    g->addWidget(rbxExpiryDate, 2, 0);
    g->addWidget(edtExpiryDate, 2, 1, 1, 2);
    APageLayout->addWidget(gbxOccurs);
}

// Radio buttons and check boxes are wired to clicked, which Qt emits for a click but not for
// setChecked, so a choice set by code does not run its handler. The handlers of the end count,
// period and date test FUpdating instead, which the code holds while it writes into those editors.
void TKalmoraAppointmentDialogForm::ConnectRecurrence()
{
    connect(rbxRecurrOnlyOnce, &QRadioButton::clicked, this, [this] { rbxRecurrOnlyOnceClick(); });
    connect(rbxRecurrDayOfWeek, &QRadioButton::clicked, this, [this] { rbxRecurrDayOfWeekClick(); });
    connect(rbxRecurrDay, &QRadioButton::clicked, this, [this] { rbxRecurrDayClick(); });
    connect(rbxEveryWeek, &QRadioButton::clicked, this, [this] { rbxEveryWeekClick(); });
    connect(rbxRecurrWeek, &QRadioButton::clicked, this, [this] { rbxRecurrWeekClick(); });
    connect(rbxEnd, &QRadioButton::clicked, this, [this] { rbxEndClick(); });
    connect(rbxExpiryDate, &QRadioButton::clicked, this, [this] { rbxExpiryDateClick(); });
    connect(chkAllowOverbooking, &QCheckBox::clicked, this, [this] { chkAllowOverbookingClick(); });
    edtEndDuration->OnButtonClick = [this](QObject *) { edtEndDurationButtonClick(); };
    edtEndDuration->OnChange = [this](QObject *) { edtEndDurationButtonClick(); };
    cbxEndPeriod->OnListItemChange = [this](QObject *, const QString &) {
        cbxEndPeriodChange();
        HideHint();
    };
    edtExpiryDate->OnChange = [this](QObject *) { edtExpiryDateChange(); };
    cbxRecurrenceDay->OnListItemChange = [this](QObject *, const QString &) { HideHint(); };
    cbxRecurrenceWeek->OnListItemChange = [this](QObject *, const QString &) { HideHint(); };
}

// ---------------------------------------------------------------------------
// Loading and storing

void TKalmoraAppointmentDialogForm::LoadRecurrence(const TKalmoraAppointment &A, bool ARecur)
{
    // The stored code picks the option, and "2" to "4" are taken only when ARecur is set: they
    // show as weekdays, with the code kept in FRecurTag so that StoreRecurrence can give it back.
    // A code that matches no branch leaves every option unchecked, which CheckRecurrence accepts
    // and StoreRecurrence stores as "1".
    const QString code = A.RecurrenceType;
    FRecurTag = 0;
    for (QRadioButton *r : {rbxRecurrOnlyOnce, rbxRecurrDayOfWeek, rbxRecurrDay, rbxEveryWeek, rbxRecurrWeek}) {
        // The checked button of an exclusive group ignores setChecked(false), so exclusion is off
        // while the choice of the last opening is wiped. It goes back on below, once the new
        // choice is set.
        r->setAutoExclusive(false);
        r->setChecked(false);
    }
    if (code == QLatin1String("1"))
        rbxRecurrOnlyOnce->setChecked(true);
    else if (code == QLatin1String("W"))
        rbxRecurrDayOfWeek->setChecked(true);
    else if (ARecur && (code == QLatin1String("2") || code == QLatin1String("3") || code == QLatin1String("4"))) {
        rbxRecurrDayOfWeek->setChecked(true);
        FRecurTag = code.toInt();
    } else if (code == QLatin1String("D"))
        rbxRecurrDay->setChecked(true);
    else if (code == QLatin1String("P"))
        rbxEveryWeek->setChecked(true);
    else if (code == QLatin1String("X"))
        rbxRecurrWeek->setChecked(true);
    for (QRadioButton *r : {rbxRecurrOnlyOnce, rbxRecurrDayOfWeek, rbxRecurrDay, rbxEveryWeek, rbxRecurrWeek})
        r->setAutoExclusive(true);
    // DayOf hands out a writable reference and A is const, so the day flags are read through a
    // copy.
    TKalmoraAppointment copy;
    copy.Assign(&A);
    for (int d = 0; d < 7; ++d) {
        // A day needs both the weekday option and the location's schedule, so a stored day that
        // the schedule does not allow comes up unchecked and disabled. FValidDayOfWeek must be
        // filled before this runs, by LoadLocationSchedule for a new entry or by RecurAppointment
        // itself.
        const bool enabled = FValidDayOfWeek.test(size_t(d)) && rbxRecurrDayOfWeek->isChecked();
        chkWeekdays[d]->setEnabled(enabled);
        chkWeekdays[d]->setChecked(enabled && KalmoraAppointmentDialogRecurrenceLocal::DayOf(copy, d));
    }
    if (rbxRecurrDay->isChecked())
        cbxRecurrenceDay->SetAsInteger(A.RecurrenceDay);
    if (rbxEveryWeek->isChecked())
        edtRecurrenceWeek->SetAsValue(QString::number(A.RecurrenceWeek));
    if (rbxRecurrWeek->isChecked())
        cbxRecurrenceWeek->SetAsInteger(A.RecurrenceWeek);
    gbxOccurs->setEnabled(rbxRecurrDayOfWeek->isChecked() || rbxRecurrDay->isChecked() || rbxEveryWeek->isChecked() ||
                          rbxRecurrWeek->isChecked());
    // An end by count needs both halves: a number without a period does not check rbxEnd.
    if (A.EndDuration > 0 && !A.EndPeriod.isEmpty()) {
        rbxEnd->setChecked(true);
        edtEndDuration->SetAsValue(QString::number(A.EndDuration));
        cbxEndPeriod->SetAsValue(A.EndPeriod);
    }
    if (A.ExpiryDate.isValid()) {
        rbxExpiryDate->setChecked(true);
        edtExpiryDate->SetAsDate(A.ExpiryDate);
    }
}

// Finds the chosen kind of series in a table, then checks that its value is given and that the
// series has a usable end. The first failure goes to Fail, which shows the message at the control
// and returns false, so btnOKClick keeps the window open.
bool TKalmoraAppointmentDialogForm::CheckRecurrence()
{
    QWidget *page = tshRecurrence;
    const bool ending = rbxEnd->isChecked() || rbxExpiryDate->isChecked();
    const QString expiration = QStringLiteral("Please select an expiration option.");
    // Each kind of series: its choice, whether its value is given, and where
    // and what to say when it is not.
    const struct
    {
        QRadioButton *Choice;
        bool Given;
        QWidget *At;
        const char *Missing;
    } kinds[] = {
        {rbxRecurrDayOfWeek, std::any_of(std::begin(chkWeekdays), std::end(chkWeekdays),
                                         [](QCheckBox *c) { return c->isChecked(); }),
         rbxRecurrDayOfWeek, "Please select at least one recurrance week."},
        {rbxRecurrDay, cbxRecurrenceDay->ValueExists(), cbxRecurrenceDay, "Please select a recurrance day."},
        {rbxEveryWeek, !edtRecurrenceWeek->AsValue().trimmed().isEmpty(), edtRecurrenceWeek,
         "Please select at least one recurrance week."},
        {rbxRecurrWeek, cbxRecurrenceWeek->ValueExists(), cbxRecurrenceWeek, "Please select at least one recurrance week."},
    };
    // The radio buttons exclude each other, so at most one row matches. The Given values of all
    // rows are worked out before this, whichever option is chosen.
    const auto *kind = std::find_if(std::begin(kinds), std::end(kinds), [](const auto &k) { return k.Choice->isChecked(); });
    if (kind == std::end(kinds))
        return true; // once: no series to check
    if (!kind->Given)
        return Fail(page, kind->At, QString::fromLatin1(kind->Missing));
    // No focus is set here, because the hint points at the whole group rather than at one editor.
    if (!ending)
        return Fail(page, gbxOccurs, expiration, false);
    if (rbxExpiryDate->isChecked() && !edtExpiryDate->AsDate().isValid())
        return Fail(page, edtExpiryDate, QStringLiteral("The expiration date is missing."));
    if (rbxEnd->isChecked()) {
        bool ok = false;
        // An empty or non-numeric text clears ok and "0" fails the second test, so the three share
        // one message.
        const int count = edtEndDuration->AsValue().trimmed().toInt(&ok);
        if (!ok || count <= 0)
            return Fail(page, edtEndDuration, QStringLiteral("The expiration days is missing."));
        if (!cbxEndPeriod->ValueExists())
            return Fail(page, cbxEndPeriod, expiration);
    }
    return true;
}

// Turns the recurrence page into the fields of A and the two booking answers. Fields that belong
// to options not chosen are emptied, so nothing of an earlier series stays in A. It reads
// A.StartDate for the end date, so the start must be in A before the call.
void TKalmoraAppointmentDialogForm::StoreRecurrence(TKalmoraAppointment &A, QString &BookOption, bool &CopyNotes,
                                                    bool ARecur)
{
    QString code = QStringLiteral("1");
    // The tag kept by LoadRecurrence comes back as its code, 3 as "3", only when a booked
    // appointment is being repeated; a new entry stores "W" for the same option.
    if (rbxRecurrDayOfWeek->isChecked())
        code = ARecur && FRecurTag >= 2 && FRecurTag <= 4 ? QString::number(FRecurTag) : QStringLiteral("W");
    else if (rbxRecurrDay->isChecked())
        code = QStringLiteral("D");
    else if (rbxEveryWeek->isChecked())
        code = QStringLiteral("P");
    else if (rbxRecurrWeek->isChecked())
        code = QStringLiteral("X");
    A.RecurrenceType = code;
    const bool weekly = code == QLatin1String("W") || code == QLatin1String("2") || code == QLatin1String("3") ||
                        code == QLatin1String("4");
    for (int d = 0; d < 7; ++d)
        KalmoraAppointmentDialogRecurrenceLocal::DayOf(A, d) = weekly && chkWeekdays[d]->isChecked();
    A.RecurrenceDay = code == QLatin1String("D") ? ComboInt(cbxRecurrenceDay) : 0;
    // RecurrenceWeek has two meanings, told apart by the code: with "P" it is the number of weeks
    // between occurrences, with "X" the week within the month. A "P" value that is not a number
    // falls back to every week.
    if (code == QLatin1String("P")) {
        bool ok = false;
        const int n = edtRecurrenceWeek->AsValue().trimmed().toInt(&ok);
        A.RecurrenceWeek = ok ? n : 1;
    } else if (code == QLatin1String("X")) {
        A.RecurrenceWeek = ComboInt(cbxRecurrenceWeek);
    } else {
        A.RecurrenceWeek = 0;
    }
    // The end starts as a single day and is moved only if a count or a date is chosen below, so an
    // entry that occurs once ends on its start date.
    A.EndDate = A.StartDate;
    // "1" allows overbooking, "2" books nothing if there is a conflict, "0" is neither.
    // Overbooking is tested first, and chkAllowOverbookingClick unchecks the other box when it is
    // chosen.
    BookOption = chkAllowOverbooking->isChecked() ? QStringLiteral("1")
                 : chkStopWhenError->isChecked()  ? QStringLiteral("2")
                                                  : QStringLiteral("0");
    CopyNotes = chkCopyNotes->isChecked();
    A.EndDuration = 0;
    A.EndPeriod.clear();
    A.ExpiryDate = QDate();
    if (rbxEnd->isChecked()) {
        A.EndDuration = edtEndDuration->AsValue().trimmed().toInt();
        A.EndPeriod = cbxEndPeriod->ValueExists() ? cbxEndPeriod->GetAsValue() : QString();
        // Count and period become a date here: 2 with "W" puts the end 14 days after the start.
        A.EndDate = KalmoraSeriesEndDate(A.StartDate, A.EndDuration, A.EndPeriod);
    }
    if (rbxExpiryDate->isChecked()) {
        A.ExpiryDate = edtExpiryDate->AsDate();
        A.EndDate = A.ExpiryDate;
    }
}

// Answers with the IDs that LoadOtherResources put behind the checked lines, as decimal text. The
// caller's list is emptied first, so it holds this run's choices alone; a caller without a list
// passes null.
void TKalmoraAppointmentDialogForm::StoreOtherResources(TStrings *OtherResources)
{
    if (!OtherResources)
        return;
    OtherResources->Clear();
    for (int i = 0; i < chklstResources->count(); ++i) {
        const QListWidgetItem *item = chklstResources->item(i);
        if (item->checkState() == Qt::Checked)
            OtherResources->Add(QString::number(item->data(Qt::UserRole).toInt()));
    }
}

// Shows the recurrence page alone for an appointment that exists already. A null appointment, a
// schedule that cannot be read or a cancel returns false before anything is written to
// Appointment, BookOption or CopyNotes.
bool TKalmoraAppointmentDialogForm::RecurAppointment(int LocationID, QString &BookOption, bool &CopyNotes,
                                                     TKalmoraAppointment *Appointment)
{
    if (!Appointment)
        return false;
    TKalmoraAppointment &A = *Appointment;
    FLocationID = LocationID;
    // The visible tabs also decide what OK validates, so CheckRecurrence is the one page check
    // that runs.
    ShowPages(false, false, true, false, tshRecurrence);
    SetOccursLabel(A.StartDate);
    {
        // The flag is held for loading only. The block ends before ShowModal, because handlers
        // that still saw FUpdating set would ignore the user's clicks.
        FUpdating = true;
        TFinally clear{[this] { FUpdating = false; }};
        FValidDayOfWeek.reset();
        std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("LOCATION_SCHEDULE"),
                                               {QStringLiteral("LocationID")}, {LocationID}));
        if (!ds)
            return false;
        static const char *const days[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY",
                                            "FRIDAY", "SATURDAY", "SUNDAY"};
        for (int d = 0; d < 7; ++d) {
            TField *f = ds->FindField(QLatin1String(days[d]));
            // A field that is absent or holds anything but a "Y", in either case and with spaces
            // around it, counts as a day that cannot be chosen.
            FValidDayOfWeek.set(size_t(d), f && f->AsString().trimmed().toUpper() == QLatin1String("Y"));
        }
        lblTitle->setText((A.Status() != QLatin1String("B") ? QStringLiteral("Recurr appointment for %1")
                                                              : QStringLiteral("Recurr blocking for %1"))
                              .arg(A.Description));
        LoadRecurrence(A, true);
    }
    if (ShowModal() != mrOk)
        return false;
    StoreRecurrence(A, BookOption, CopyNotes, true);
    return true;
}

// ---------------------------------------------------------------------------
// Option handlers

void TKalmoraAppointmentDialogForm::SetWeekdaysEnabled(bool AEnabled)
{
    // Opening the boxes checks none of them, and days outside the schedule stay shut. Closing also
    // unchecks, so no hidden choice is left for StoreRecurrence.
    for (int d = 0; d < 7; ++d) {
        chkWeekdays[d]->setEnabled(AEnabled && FValidDayOfWeek.test(size_t(d)));
        if (!AEnabled)
            chkWeekdays[d]->setChecked(false);
    }
}

void TKalmoraAppointmentDialogForm::ClearRecurrenceChoices(bool AKeepWeekdays)
{
    if (!AKeepWeekdays)
        SetWeekdaysEnabled(false);
    cbxRecurrenceDay->ClearValue();
    cbxRecurrenceDay->setEnabled(false);
    edtRecurrenceWeek->SetAsValue(QString());
    edtRecurrenceWeek->setEnabled(false);
    cbxRecurrenceWeek->ClearValue();
    cbxRecurrenceWeek->setEnabled(false);
}

// Returns the page to an entry without a series: weekdays, values and both kinds of end are
// emptied. FUpdating is held so that emptying the end editors is not taken for the user's choice
// of an end.
void TKalmoraAppointmentDialogForm::rbxRecurrOnlyOnceClick()
{
    if (FUpdating)
        return;
    {
        FUpdating = true;
        TFinally clear{[this] { FUpdating = false; }};
        ClearRecurrenceChoices(false);
        gbxOccurs->setEnabled(false);
        rbxEnd->setChecked(false);
        rbxExpiryDate->setChecked(false);
        edtEndDuration->SetAsValue(QString());
        cbxEndPeriod->ClearValue();
        edtExpiryDate->SetAsValue(QString());
    }
    HideHint();
}

// A series option chosen: its own control (the weekday boxes when there is
// none) enabled and focused, the other options' values emptied, and the end
// group open with a count of 1.
void TKalmoraAppointmentDialogForm::ChooseSeriesOption(QWidget *AChoice)
{
    if (FUpdating)
        return;
    {
        FUpdating = true;
        TFinally clear{[this] { FUpdating = false; }};
        // A null AChoice stands for the weekday option, whose controls are the seven boxes; their
        // check marks are left as they are.
        if (!AChoice)
            for (int d = 0; d < 7; ++d)
                chkWeekdays[d]->setEnabled(FValidDayOfWeek.test(size_t(d)));
        // Has to come before AChoice is enabled, because it empties and disables all three value
        // controls, the chosen one included.
        ClearRecurrenceChoices(!AChoice);
        // The week count starts at a usable 1, while the two lists start empty and CheckRecurrence
        // asks for a choice.
        if (AChoice == edtRecurrenceWeek)
            edtRecurrenceWeek->SetAsValue(QStringLiteral("1"));
        if (AChoice) {
            AChoice->setEnabled(true);
            AChoice->setFocus();
        }
        gbxOccurs->setEnabled(true);
        // The count is filled but rbxEnd is not checked here. Choosing a period then completes the
        // end, because cbxEndPeriodChange switches to the end by count.
        edtEndDuration->SetAsValue(QStringLiteral("1"));
        cbxEndPeriod->ClearValue();
        edtExpiryDate->SetAsValue(QString());
    }
    HideHint();
}

void TKalmoraAppointmentDialogForm::rbxRecurrDayOfWeekClick()
{
    ChooseSeriesOption(nullptr);
}

void TKalmoraAppointmentDialogForm::rbxRecurrDayClick()
{
    ChooseSeriesOption(cbxRecurrenceDay);
}

void TKalmoraAppointmentDialogForm::rbxEveryWeekClick()
{
    ChooseSeriesOption(edtRecurrenceWeek);
}

void TKalmoraAppointmentDialogForm::rbxRecurrWeekClick()
{
    ChooseSeriesOption(cbxRecurrenceWeek);
}

void TKalmoraAppointmentDialogForm::rbxEndClick()
{
    ChooseSeriesEnd(true);
}

void TKalmoraAppointmentDialogForm::rbxExpiryDateClick()
{
    ChooseSeriesEnd(false);
}

// A series ends after a count (one to start with) or on a date: the other
// choice and both values start over, the focus goes to the one chosen.
void TKalmoraAppointmentDialogForm::ChooseSeriesEnd(bool AByCount)
{
    if (FUpdating)
        return;
    FUpdating = true;
    TFinally clear{[this] { FUpdating = false; }};
    (AByCount ? rbxEnd : rbxExpiryDate)->setChecked(true);
    (AByCount ? rbxExpiryDate : rbxEnd)->setChecked(false);
    edtEndDuration->SetAsValue(AByCount ? QStringLiteral("1") : QString());
    if (AByCount)
        edtEndDuration->setFocus();
    cbxEndPeriod->ClearValue();
    edtExpiryDate->SetAsValue(QString());
    if (!AByCount)
        edtExpiryDate->setFocus();
}

// Emptying the count does not choose it as the end, and nothing is left to do once rbxEnd is
// checked.
void TKalmoraAppointmentDialogForm::edtEndDurationButtonClick()
{
    if (FUpdating)
        return;
    if (!rbxEnd->isChecked() && !edtEndDuration->AsValue().trimmed().isEmpty())
        SwitchToCountEnd();
}

void TKalmoraAppointmentDialogForm::cbxEndPeriodChange()
{
    if (FUpdating)
        return;
    if (!rbxEnd->isChecked() && cbxEndPeriod->ValueExists())
        SwitchToCountEnd();
}

// Typing or spinning a count, or choosing a period, ends the series by count.
void TKalmoraAppointmentDialogForm::SwitchToCountEnd()
{
    // The count and period stay, since one of them is what the user has just entered. That is the
    // difference from ChooseSeriesEnd, which starts both over.
    FUpdating = true;
    TFinally clear{[this] { FUpdating = false; }};
    rbxEnd->setChecked(true);
    rbxExpiryDate->setChecked(false);
    edtExpiryDate->SetAsValue(QString());
}

// The counterpart of SwitchToCountEnd: entering a date makes it the end of the series and empties
// the count and period, while an emptied date changes nothing.
void TKalmoraAppointmentDialogForm::edtExpiryDateChange()
{
    if (FUpdating)
        return;
    if (!rbxExpiryDate->isChecked() && !edtExpiryDate->AsValue().trimmed().isEmpty()) {
        FUpdating = true;
        TFinally clear{[this] { FUpdating = false; }};
        rbxExpiryDate->setChecked(true);
        rbxEnd->setChecked(false);
        edtEndDuration->SetAsValue(QString());
        cbxEndPeriod->ClearValue();
    }
}

void TKalmoraAppointmentDialogForm::WeekdayClick(int ADay)
{
    // With FRecurTag at 3 and Monday checked, clicking Thursday leaves Thursday alone. Unchecking
    // a box clears no others, and setChecked emits no clicked, so the loop does not come back in
    // here.
    if (FUpdating)
        return;
    // "2", "3" and "4" recur on one weekday only
    if (FRecurTag != 0 && chkWeekdays[ADay]->isChecked())
        for (int d = 0; d < 7; ++d)
            if (d != ADay)
                chkWeekdays[d]->setChecked(false);
    HideHint();
}

// The two answers to a conflict exclude each other. Allowing overbooking clears and shuts the
// other box; taking it back opens that box again without restoring its mark.
void TKalmoraAppointmentDialogForm::chkAllowOverbookingClick()
{
    const bool overbook = chkAllowOverbooking->isChecked();
    chkStopWhenError->setEnabled(!overbook);
    if (overbook)
        chkStopWhenError->setChecked(false);
}

// ---------------------------------------------------------------------------
// Other resources

void TKalmoraAppointmentDialogForm::LoadOtherResources(int ResourceID, const QString &ResourceType)
{
    // The list serves the type the dialog was opened for, so a change in a list of another type
    // leaves it and its check marks alone. It is not built when the page is hidden, as it is for
    // an edited entry.
    if (!PageShown(tsResources) || ResourceType != FResourceType)
        return;
    // "G" has no resources of its own here and lists the providers.
    const QString type = ResourceType == QLatin1String("G") ? QStringLiteral("P") : ResourceType;
    chklstResources->clearSelection();
    const int user = LoginUser() ? LoginUser()->ID() : 0;
    const QString text = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Resources"),
                                           {FLocationID, type, QStringLiteral("Y"), user}));
    QList<QPair<QString, int>> lines;
    for (const QJsonValue &v : ParseJSONValue(text).toArray()) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QStringLiteral("id")).toInt();
        // The entry's own resource is left out, so it cannot be booked a second time as an "other"
        // one.
        if (id > 0 && id != ResourceID && o.value(QStringLiteral("resourcetype")).toInt() != 3)
            lines.append({o.value(QStringLiteral("description")).toString(), id});
    }
    // By text as the program's lists sort, without regard to case.
    std::stable_sort(lines.begin(), lines.end(), [](const auto &a, const auto &b) {
        // Names that differ only in case compare as equal, and the stable sort keeps those in the
        // order the service gave.
        return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
    });
    chklstResources->clear();
    for (const auto &[text2, id] : lines) {
        // Giving the list as parent both adds the line and makes the list its owner, so the clear
        // above deletes the old lines. Rebuilding loses marks made by hand, which is why the
        // button is set back to "Select All" too.
        auto *item = new QListWidgetItem(text2, chklstResources);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, id);
    }
    btnSelectAll->setText(QStringLiteral("Select All"));
    FSelectAllTag = 0;
}

void TKalmoraAppointmentDialogForm::btnSelectAllClick()
{
    // "Select All" checks every line and "Deselect All" unchecks every line
    // (inverting each mark would undo the lines checked by hand).
    const bool select = FSelectAllTag == 0;
    for (int i = 0; i < chklstResources->count(); ++i)
        chklstResources->item(i)->setCheckState(select ? Qt::Checked : Qt::Unchecked);
    // 0 means the next press checks every line, 1 that it unchecks them. Tag and caption have to
    // change together, as the caption is never read back.
    FSelectAllTag = select ? 1 : 0;
    btnSelectAll->setText(select ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
}
