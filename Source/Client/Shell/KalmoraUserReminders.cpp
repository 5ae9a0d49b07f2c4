#include "Shell/KalmoraUserReminders.h"
#include "FieldFormat.h"

#include "Calendar/OrbelCalendars.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "DB.h"
#include "DateUtils.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraServerOrder.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "SOATransportClient.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
constexpr int ReminderModuleID = KalmoraScreens::Reminders;
const QString RemindersLookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString RemindersOperation = QLatin1String(KalmoraServiceNames::Operation);
const QString ReportModuleName = QStringLiteral("ReminderList");
const QString TimeColumnFormat = QStringLiteral("dddd, mmmm dd, yyyy hh:nn am/pm");
const char *const DayFields[7] = {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"};
const char *const DayCaptions[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// The value of a date-time for the server: a day number, 0 for none.
QVariant DayNumberArg(const QDateTime &AValue)
{
    return AValue.isValid() ? DateTimeToDayNumber(AValue) : 0.0;
}

QStringList ReminderLines(const QString &AText)
{
    return AText.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
}

QStringList NumberItems(int AFirst, int ALast)
{
    QStringList items;
    for (int i = AFirst; i <= ALast; ++i)
        items << QStringLiteral("%1=%1").arg(i);
    return items;
}

// The combo's value as a number; AFallback when it holds none.
int ComboNumber(const TKComboBox *ACombo, int AFallback)
{
    bool ok = false;
    const int v = ACombo->AsValue().toInt(&ok);
    return ok ? v : AFallback;
}

TKComboBox *NewCombo(QWidget *AParent, const char *AName)
{
    auto *combo = new TKComboBox(AParent);
    combo->setObjectName(QLatin1String(AName));
    combo->SetStyle(kbsDropdownList);
    combo->SetResetValueWhenNotInList(true);
    return combo;
}

} // namespace

// ---------------------------------------------------------------------------

QDateTime ProposedReminderTime(const QDateTime &ANow)
{
    const QDateTime next = ANow.addSecs(60 * 60);
    return QDateTime(next.date(), QTime(next.time().hour(), 0));
}

QDateTime ReminderTriggerTime(const TKalmoraReminderValues &AValues, const QDateTime &ANow)
{
    if (AValues.Recurrence == QLatin1String("1"))
        return AValues.ReminderDateTime;
    const QDateTime expiry = AValues.ExpiryDate.isValid() ? AValues.ExpiryDate.startOfDay() : QDateTime();
    const auto &d = AValues.Days;
    const QDateTime next = NextReminderRun(AValues.ReminderDateTime, AValues.Recurrence, d[0], d[1], d[2], d[3], d[4],
                                           d[5], d[6], AValues.Month, AValues.Day, 0, expiry, ANow);
    // A recurrence that has ended stays ended, whatever the reminder time.
    if (!next.isValid())
        return QDateTime();
    return AValues.ReminderDateTime.isValid() && AValues.ReminderDateTime < next ? AValues.ReminderDateTime : next;
}

void ReminderReportRange(const QDate &AStart, const QDate &AEnd, QDateTime &AFrom, QDateTime &ATo)
{
    AFrom = QDateTime(AStart, QTime(0, 0));
    ATo = QDateTime(AEnd, QTime(23, 59, 59, 999));
}

// ---------------------------------------------------------------------------
// The reminder dialog.

TKalmoraReminderDialogForm::TKalmoraReminderDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraReminderDialogForm"));
    setWindowTitle(QStringLiteral("Reminder"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(8);
    lblTitle = AddDialogTitleStrip(this, root);
    BuildPages(root);
    BuildGeneralPage();
    BuildAdvancedPage();

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(12, 0, 12, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    ConnectHandlers();
    resize(660, 520);

    TKalmoraReminderDialogForm::KFormCreate();
}

void TKalmoraReminderDialogForm::BuildPages(QVBoxLayout *ARoot)
{
    pgcReminder = new TKPageControl(this);
    pgcReminder->setObjectName(QStringLiteral("pgcReminder"));
    tshGeneral = pgcReminder->AddPage(true);
    tshGeneral->setObjectName(QStringLiteral("tshGeneral"));
    tshGeneral->SetCaption(QStringLiteral("General"));
    tshAdvanced = pgcReminder->AddPage(false);
    tshAdvanced->setObjectName(QStringLiteral("tshAdvanced"));
    tshAdvanced->SetCaption(QStringLiteral("Advanced"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 0, 12, 0);
    body->addWidget(pgcReminder, 1);
    ARoot->addLayout(body, 1);
}

// The reminder's time, its notes and whom it reminds.
void TKalmoraReminderDialogForm::BuildGeneralPage()
{
    auto *general = new QVBoxLayout(tshGeneral);
    auto *grpTime = new QGroupBox(QStringLiteral("Reminder time"), tshGeneral);
    auto *timeRow = new QHBoxLayout(grpTime);
    edtDate = new TKCalendarEdit(grpTime);
    edtDate->setObjectName(QStringLiteral("edtDate"));
    cbxTimes = NewCombo(grpTime, "cbxTimes");
    cbxTimes->SetDropdownCount(12);
    edtDate->setFixedSize(120, 22);
    cbxTimes->setFixedSize(110, 22);
    timeRow->addWidget(new QLabel(QStringLiteral(" Date"), grpTime));
    timeRow->addWidget(edtDate);
    timeRow->addSpacing(16);
    timeRow->addWidget(new QLabel(QStringLiteral(" Time"), grpTime));
    timeRow->addWidget(cbxTimes);
    timeRow->addStretch(1);
    general->addWidget(grpTime);

    memNotes = new TKMemo(tshGeneral);
    memNotes->setObjectName(QStringLiteral("memNotes"));
    memNotes->SetMaxLength(1024);
    memNotes->SetScrollBars(TScrollStyle::ssVertical);
    memNotes->setMinimumHeight(90);
    general->addWidget(KalmoraCaptionFor(memNotes, QStringLiteral(" Notes")));
    general->addWidget(memNotes, 1);
    general->addWidget(BuildRemindToGroup());
}

QGroupBox *TKalmoraReminderDialogForm::BuildRemindToGroup()
{
    auto *grpRemindTo = new QGroupBox(QStringLiteral("Remind To"), tshGeneral);
    auto *to = new QGridLayout(grpRemindTo);
    rbxUser = Named(new QRadioButton(QStringLiteral(" Specific user(s)"), grpRemindTo), "rbxUser");
    cblUsers = new QListWidget(grpRemindTo);
    cblUsers->setObjectName(QStringLiteral("cblUsers"));
    // Two columns of users.
    cblUsers->setFlow(QListView::TopToBottom);
    cblUsers->setWrapping(true);
    cblUsers->setResizeMode(QListView::Adjust);
    cblUsers->setMinimumHeight(100);
    cblUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    cblUsers->viewport()->installEventFilter(this);
    popUsers = new QMenu(this);
    popUsers->setObjectName(QStringLiteral("popUsers"));
    popSelectAll = popUsers->addAction(QStringLiteral("Select all"));
    popDeselectAll = popUsers->addAction(QStringLiteral("Deselect all"));
    connect(cblUsers, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { popUsers->popup(cblUsers->viewport()->mapToGlobal(APos)); });
    connect(popSelectAll, &QAction::triggered, this, [this] { popSelectAllClick(); });
    connect(popDeselectAll, &QAction::triggered, this, [this] { popDeselectAllClick(); });
    cbxUsers = NewCombo(grpRemindTo, "cbxUsers");
    cbxUsers->setVisible(false);
    rbxLocation = Named(new QRadioButton(QStringLiteral(" All users at"), grpRemindTo), "rbxLocation");
    cbxLocations = NewCombo(grpRemindTo, "cbxLocations");
    to->addWidget(rbxUser, 0, 0, Qt::AlignTop);
    to->addWidget(cblUsers, 0, 1);
    // Only one of the two user controls shows: the list when adding, the
    // combo when editing.
    to->addWidget(cbxUsers, 0, 1, Qt::AlignTop);
    to->addWidget(rbxLocation, 1, 0);
    to->addWidget(cbxLocations, 1, 1);
    to->setColumnStretch(1, 1);
    return grpRemindTo;
}

// How the reminder recurs: once, on days of the week, on a day of each
// month or on one day of the year, until its expiry date.
void TKalmoraReminderDialogForm::BuildAdvancedPage()
{
    auto *advanced = new QVBoxLayout(tshAdvanced);
    auto *grpRecurrence = new QGroupBox(QStringLiteral("Recurrence"), tshAdvanced);
    auto *rec = new QVBoxLayout(grpRecurrence);
    rbxOnceOnly = Named(new QRadioButton(QStringLiteral("Only remind once"), grpRecurrence), "rbxOnceOnly");
    rec->addWidget(rbxOnceOnly);
    rbxWeeks = Named(new QRadioButton(QStringLiteral("Remind on these days of the week:"), grpRecurrence), "rbxWeeks");
    rec->addWidget(rbxWeeks);
    rec->addLayout(BuildDayBoxes(grpRecurrence));
    auto *dayRow = new QHBoxLayout;
    rbxDays = Named(new QRadioButton(QStringLiteral("Remind on day"), grpRecurrence), "rbxDays");
    cbxDays = NewCombo(grpRecurrence, "cbxDays");
    cbxDays->SetItems(NumberItems(1, 31));
    cbxDays->setFixedWidth(60);
    dayRow->addWidget(rbxDays);
    dayRow->addWidget(cbxDays);
    dayRow->addWidget(new QLabel(QStringLiteral("of each month"), grpRecurrence));
    dayRow->addStretch(1);
    rec->addLayout(dayRow);
    auto *monthRow = new QHBoxLayout;
    rbxMonthDay = Named(new QRadioButton(QStringLiteral("Remind every"), grpRecurrence), "rbxMonthDay");
    cbxMonths = NewCombo(grpRecurrence, "cbxMonths");
    cbxDaysOfMonth = NewCombo(grpRecurrence, "cbxDaysOfMonth");
    cbxDaysOfMonth->SetItems(NumberItems(1, 31));
    cbxMonths->setFixedWidth(120);
    cbxDaysOfMonth->setFixedWidth(60);
    monthRow->addWidget(rbxMonthDay);
    monthRow->addWidget(cbxMonths);
    monthRow->addWidget(cbxDaysOfMonth);
    monthRow->addStretch(1);
    rec->addLayout(monthRow);
    auto *expiryRow = new QHBoxLayout;
    edtExpiryDate = new TKCalendarEdit(grpRecurrence);
    edtExpiryDate->setObjectName(QStringLiteral("edtExpiryDate"));
    edtExpiryDate->setFixedWidth(120);
    expiryRow->addWidget(new QLabel(QStringLiteral("Expiry date"), grpRecurrence));
    expiryRow->addWidget(edtExpiryDate);
    expiryRow->addStretch(1);
    rec->addLayout(expiryRow);
    advanced->addWidget(grpRecurrence);
    advanced->addStretch(1);
}

QHBoxLayout *TKalmoraReminderDialogForm::BuildDayBoxes(QGroupBox *AGroup)
{
    auto *days = new QHBoxLayout;
    days->setContentsMargins(20, 0, 0, 0);
    // Shown from Sunday, kept Monday first.
    for (int shown : {6, 0, 1, 2, 3, 4, 5}) {
        auto *check = new TKCheckBox(AGroup);
        check->setObjectName(QStringLiteral("chk") + QLatin1String(DayCaptions[shown]));
        check->SetCaption(QLatin1String(DayCaptions[shown]));
        // The box sizes itself to its caption, which the layout cannot ask.
        check->setMinimumSize(check->fontMetrics().horizontalAdvance(check->Caption()) + 26, 20);
        chkDays[shown] = check;
        days->addWidget(check);
    }
    days->addStretch(1);
    return days;
}

void TKalmoraReminderDialogForm::ConnectHandlers()
{
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(rbxOnceOnly, &QRadioButton::clicked, this, [this] { rbxOnceOnlyClick(); });
    connect(rbxWeeks, &QRadioButton::clicked, this, [this] { rbxWeeksClick(); });
    connect(rbxDays, &QRadioButton::clicked, this, [this] { rbxDaysClick(); });
    connect(rbxMonthDay, &QRadioButton::clicked, this, [this] { rbxMonthDayClick(); });
    connect(rbxUser, &QRadioButton::clicked, this, [this] { rbxUserClick(); });
    connect(rbxLocation, &QRadioButton::clicked, this, [this] { rbxLocationClick(); });
    const auto hide = [this](QObject *) { edtDateChange(); };
    for (TKCustomEdit *e : std::initializer_list<TKCustomEdit *>{edtDate, cbxTimes, memNotes, cbxLocations, cbxDays,
                                                                 cbxMonths, cbxDaysOfMonth})
        e->OnChange = hide;
}

void TKalmoraReminderDialogForm::KFormCreate()
{
    TKalmoraDialogForm::KFormCreate();
    if (cbxTimes) {
        cbxTimes->SetItems(ReminderLines(BuildTimeSlotList(QStringLiteral("12:00 AM"), 24, 5)));
        cbxTimes->SetRefusedKeyHint(SInvalidTime);
    }
}

bool TKalmoraReminderDialogForm::Add(int AUserID, TKalmoraReminderValues &AValues, QList<int> &AUsers)
{
    FEditMode = false;
    return RunReminderDialog(-1, AUserID, AValues, AUsers);
}

bool TKalmoraReminderDialogForm::Edit(int AReminderID, int AUserID, TKalmoraReminderValues &AValues,
                                      QList<int> &AUsers)
{
    FEditMode = true;
    return RunReminderDialog(AReminderID, AUserID, AValues, AUsers);
}

bool TKalmoraReminderDialogForm::FillUsers(int AUserID)
{
    if (!FEditMode) {
        cblUsers->setVisible(true);
        cbxUsers->setVisible(false);
        cblUsers->clear();
        std::unique_ptr<TDataSet> ds(OpenQuery(RemindersLookup, QStringLiteral("Users"), {}, {}));
        if (!ds || ds->IsEmpty())
            return false;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString name = ds->FieldByName(QStringLiteral("NAME"))->AsString();
            const QString display = ds->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
            const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
            auto *item = new QListWidgetItem(display.isEmpty() ? name : display + QStringLiteral(" (") + name +
                                                                            QLatin1Char(')'),
                                             cblUsers);
            item->setData(Qt::UserRole, id);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(id == AUserID ? Qt::Checked : Qt::Unchecked);
        }
        return true;
    }
    cblUsers->setVisible(false);
    cbxUsers->setVisible(true);
    cbxUsers->SetItems(ReminderLines(VarToStr(CallFunc(RemindersLookup, QStringLiteral("Users")))));
    cbxUsers->SetAsInteger(AUserID);
    cbxUsers->setEnabled(true);
    return true;
}

void TKalmoraReminderDialogForm::FillLocations()
{
    const QStringList items = ReminderLines(VarToStr(CallFunc(RemindersLookup, QStringLiteral("UserLocations"), {ReminderModuleID})));
    cbxLocations->SetItems(items);
    cbxLocations->ClearValue();
    if (items.size() == 1) {
        cbxLocations->SetItemIndex(0);
        cbxLocations->setVisible(false);
        rbxLocation->setText(QStringLiteral("All Users"));
    }
    cbxLocations->setEnabled(false);
}

void TKalmoraReminderDialogForm::SetDayBoxes(bool AEnabled, bool AUntick)
{
    for (TKCheckBox *check : chkDays) {
        if (AUntick)
            check->SetChecked(false);
        check->setEnabled(AEnabled);
    }
}

void TKalmoraReminderDialogForm::ApplyRecurrence(const TKalmoraReminderValues &AValues)
{
    const QString &r = AValues.Recurrence;
    const bool weekly = r == QLatin1String("W"), daily = r == QLatin1String("D"), yearly = r == QLatin1String("M");
    rbxOnceOnly->setChecked(!weekly && !daily && !yearly);
    rbxWeeks->setChecked(weekly);
    rbxDays->setChecked(daily);
    rbxMonthDay->setChecked(yearly);
    cbxMonths->SetItems(KalmoraMonthItems());
    for (int i = 0; i < 7; ++i) {
        chkDays[i]->SetChecked(AValues.Days[i] == QLatin1String("Y"));
        chkDays[i]->setEnabled(weekly);
    }
    cbxDays->ClearValue();
    cbxMonths->ClearValue();
    cbxDaysOfMonth->ClearValue();
    cbxDays->setEnabled(daily);
    cbxMonths->setEnabled(yearly);
    cbxDaysOfMonth->setEnabled(yearly);
    if (AValues.Day > 0) {
        if (daily)
            cbxDays->SetAsInteger(AValues.Day);
        else if (yearly)
            cbxDaysOfMonth->SetAsInteger(AValues.Day);
    }
    if (AValues.Month > 0 && yearly)
        cbxMonths->SetAsInteger(AValues.Month);
    edtExpiryDate->setEnabled(!rbxOnceOnly->isChecked());
    edtExpiryDate->SetAsDate(AValues.ExpiryDate.isValid() ? AValues.ExpiryDate : QDate());
}

void TKalmoraReminderDialogForm::MakeReadOnly()
{
    FReadOnly = true;
    for (TKCustomEdit *e : findChildren<TKCustomEdit *>())
        e->SetReadOnly(true);
    for (TKCheckBox *c : findChildren<TKCheckBox *>())
        c->SetReadOnly(true);
    for (QRadioButton *r : findChildren<QRadioButton *>())
        r->setEnabled(false);
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setEnabled(b == btnCancel);
    popSelectAll->setEnabled(false);
    popDeselectAll->setEnabled(false);
}

bool TKalmoraReminderDialogForm::RunReminderDialog(int AReminderID, int AUserID, TKalmoraReminderValues &AValues,
                                                   QList<int> &AUsers)
{
    if (!FillUsers(AUserID))
        return false;
    FReminderID = AReminderID;
    if (!Granted(ReminderModuleID, KALMORA_PERMISSION_EDIT, -1))
        MakeReadOnly();
    pgcReminder->SetActivePage(tshGeneral);
    lblTitle->setText(FReminderID > 0 ? QStringLiteral("Edit Reminder") : QStringLiteral("Add Reminder"));

    edtDate->SetAsDate(AValues.ReminderDateTime.date());
    const QTime t = AValues.ReminderDateTime.time();
    cbxTimes->SetAsInteger(int(std::lround((t.msecsSinceStartOfDay() / 1000.0) / 60.0)));
    memNotes->SetText(AValues.Notes);
    rbxUser->setChecked(true);
    FillLocations();
    ApplyRecurrence(AValues);

    HideValidationHint();
    if (ShowModal() != mrOk)
        return false;
    ReadBack(AValues, AUsers);
    return true;
}

void TKalmoraReminderDialogForm::ReadBack(TKalmoraReminderValues &AValues, QList<int> &AUsers) const
{
    AValues.ReminderDateTime =
        QDateTime(edtDate->AsDate(), QTime(0, 0)).addSecs(qint64(ComboNumber(cbxTimes, 0)) * 60);
    AValues.Notes = memNotes->Text();
    AValues.LocationID = rbxLocation->isChecked() ? ComboNumber(cbxLocations, -1) : -1;
    const QDate expiry = edtExpiryDate->AsDate();
    AValues.Month = 0;
    AValues.Day = 0;
    for (QString &d : AValues.Days)
        d = QStringLiteral("N");
    AValues.ExpiryDate = expiry;
    if (rbxWeeks->isChecked()) {
        AValues.Recurrence = QStringLiteral("W");
        for (int i = 0; i < 7; ++i)
            AValues.Days[i] = BoolToYN(chkDays[i]->Checked());
    } else if (rbxDays->isChecked()) {
        AValues.Recurrence = QStringLiteral("D");
        AValues.Day = ComboNumber(cbxDays, 1);
    } else if (rbxMonthDay->isChecked()) {
        AValues.Recurrence = QStringLiteral("M");
        AValues.Month = ComboNumber(cbxMonths, QDate::currentDate().month());
        AValues.Day = ComboNumber(cbxDaysOfMonth, 1);
    } else {
        AValues.Recurrence = QStringLiteral("1");
        AValues.ExpiryDate = QDate();
    }

    AUsers.clear();
    if (rbxLocation->isChecked())
        AUsers << -1;
    else if (!FEditMode) {
        for (int i = 0; i < cblUsers->count(); ++i)
            if (cblUsers->item(i)->checkState() == Qt::Checked)
                AUsers << cblUsers->item(i)->data(Qt::UserRole).toInt();
    } else
        AUsers << ComboNumber(cbxUsers, -1);
}

void TKalmoraReminderDialogForm::btnOKClick()
{
    if (FReadOnly)
        return;
    const auto fail = [this](QWidget *AControl, TKCustomPage *APage, const char *AMessage) {
        ShowValidationHint(AControl, APage, QString::fromLatin1(AMessage));
    };
    if (!edtDate->AsDate().isValid())
        return fail(edtDate, tshGeneral, "Reminder date is missing.");
    if (!cbxTimes->ValueExists())
        return fail(cbxTimes, tshGeneral, "Reminder time is missing.");
    if (memNotes->Text().trimmed().isEmpty())
        return fail(memNotes, tshGeneral, "Reminder description is missing.");
    if (rbxUser->isChecked()) {
        if (!FEditMode) {
            bool any = false;
            for (int i = 0; i < cblUsers->count() && !any; ++i)
                any = cblUsers->item(i)->checkState() == Qt::Checked;
            if (!any)
                return fail(cblUsers, tshGeneral, "User is missing");
        } else if (!cbxUsers->ValueExists())
            return fail(cbxUsers, tshGeneral, "User is missing");
    }
    if (rbxLocation->isChecked() && !cbxLocations->ValueExists())
        return fail(cbxLocations, tshGeneral, "Location is missing.");
    if (rbxWeeks->isChecked() &&
        std::none_of(chkDays.begin(), chkDays.end(), [](TKCheckBox *c) { return c->Checked(); }))
        return fail(rbxWeeks, tshAdvanced, "Please select at least one reminder week.");
    if (rbxDays->isChecked() && !cbxDays->ValueExists())
        return fail(cbxDays, tshAdvanced, "Reminder day is missing.");
    if (rbxMonthDay->isChecked() && !cbxMonths->ValueExists())
        return fail(cbxMonths, tshAdvanced, "Reminder month is missing.");
    if (rbxMonthDay->isChecked() && !cbxDaysOfMonth->ValueExists())
        return fail(cbxDaysOfMonth, tshAdvanced, "Reminder date of month is missing.");
    HideValidationHint();
    SetModalResult(mrOk);
}

void TKalmoraReminderDialogForm::ShowValidationHint(QWidget *AControl, TKCustomPage *APage, const QString &AMessage)
{
    pgcReminder->SetActivePage(APage);
    FValidationMessage = AMessage;
    FValidationControl = AControl;
    if (KalmoraGlobalResources && isVisible())
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
}

void TKalmoraReminderDialogForm::HideValidationHint()
{
    const bool shown = !FValidationMessage.isEmpty();
    FValidationMessage.clear();
    FValidationControl = nullptr;
    if (shown && KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}

void TKalmoraReminderDialogForm::edtDateChange()
{
    HideValidationHint();
}

void TKalmoraReminderDialogForm::rbxOnceOnlyClick()
{
    SetDayBoxes(false, true);
    for (TKComboBox *c : {cbxDays, cbxMonths, cbxDaysOfMonth}) {
        c->ClearValue();
        c->setEnabled(false);
    }
    edtExpiryDate->SetAsDate(QDate());
    edtExpiryDate->setEnabled(false);
    HideValidationHint();
}

void TKalmoraReminderDialogForm::rbxWeeksClick()
{
    SetDayBoxes(true, false);
    for (TKComboBox *c : {cbxDays, cbxMonths, cbxDaysOfMonth}) {
        c->ClearValue();
        c->setEnabled(false);
    }
    edtExpiryDate->SetAsDate(QDate());
    edtExpiryDate->setEnabled(true);
    HideValidationHint();
}

void TKalmoraReminderDialogForm::rbxDaysClick()
{
    SetDayBoxes(false, true);
    cbxDays->SetAsInteger(QDate::currentDate().day());
    cbxDays->setEnabled(true);
    for (TKComboBox *c : {cbxMonths, cbxDaysOfMonth}) {
        c->ClearValue();
        c->setEnabled(false);
    }
    edtExpiryDate->SetAsDate(QDate());
    edtExpiryDate->setEnabled(true);
    if (cbxDays->isVisible())
        cbxDays->setFocus();
    HideValidationHint();
}

void TKalmoraReminderDialogForm::rbxMonthDayClick()
{
    SetDayBoxes(false, true);
    cbxDays->ClearValue();
    cbxDays->setEnabled(false);
    const QDate today = QDate::currentDate();
    cbxMonths->SetAsInteger(today.month());
    cbxDaysOfMonth->SetAsInteger(today.day());
    cbxMonths->setEnabled(true);
    cbxDaysOfMonth->setEnabled(true);
    edtExpiryDate->SetAsDate(QDate());
    edtExpiryDate->setEnabled(true);
    if (cbxMonths->isVisible())
        cbxMonths->setFocus();
    HideValidationHint();
}

void TKalmoraReminderDialogForm::rbxUserClick()
{
    cbxLocations->ClearValue();
    cbxLocations->setEnabled(false);
    popSelectAll->setEnabled(true);
    popDeselectAll->setEnabled(true);
    cblUsers->setEnabled(true);
    popDeselectAllClick();
    if (cblUsers->isVisible())
        cblUsers->setFocus();
}

void TKalmoraReminderDialogForm::rbxLocationClick()
{
    popDeselectAllClick();
    cblUsers->setEnabled(false);
    popSelectAll->setEnabled(false);
    popDeselectAll->setEnabled(false);
    cbxLocations->setEnabled(true);
    if (!cbxLocations->ValueExists()) {
        const int login = LoginUser() ? LoginUser()->LoginLocationID() : 0;
        if (login > 0)
            cbxLocations->SetAsInteger(login);
        if (!cbxLocations->ValueExists())
            cbxLocations->SetItemIndex(0);
    }
    if (cbxLocations->isVisible())
        cbxLocations->setFocus();
}

void TKalmoraReminderDialogForm::popSelectAllClick()
{
    for (int i = 0; i < cblUsers->count(); ++i)
        cblUsers->item(i)->setCheckState(Qt::Checked);
}

void TKalmoraReminderDialogForm::popDeselectAllClick()
{
    for (int i = 0; i < cblUsers->count(); ++i)
        cblUsers->item(i)->setCheckState(Qt::Unchecked);
}

bool TKalmoraReminderDialogForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A read-only dialog lets nobody tick users.
    if (FReadOnly && cblUsers && AWatched == cblUsers->viewport() &&
        (AEvent->type() == QEvent::MouseButtonPress || AEvent->type() == QEvent::MouseButtonDblClick ||
         AEvent->type() == QEvent::MouseButtonRelease))
        return true;
    if (FReadOnly && cblUsers && AWatched == cblUsers->viewport() && AEvent->type() == QEvent::KeyPress)
        return true;
    return TKalmoraDialogForm::eventFilter(AWatched, AEvent);
}

// ---------------------------------------------------------------------------
// The reminder list.

TKalmoraReminderListModule::TKalmoraReminderListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("reminder(s)");
}

TKalmoraReminderListModuleForm::TKalmoraReminderListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraReminderListModuleForm"));
    setWindowTitle(QStringLiteral("Pending Reminder"));
    FViewOptions = {QStringLiteral("Pending Reminders=0"), QStringLiteral("Completed Reminders=1")};

    const auto text = [this](const char *AName, const char *AField, const char *ACaption) {
        auto *c = grdList->AddColumn<TKDBTextColumn>();
        c->SetName(QLatin1String(AName));
        c->SetFieldName(QLatin1String(AField));
        c->Header()->SetCaption(QLatin1String(ACaption));
        return c;
    };
    const auto time = [this](const char *AName, const char *AField, const char *ACaption) {
        auto *c = grdList->AddColumn<TKDBDateColumn>();
        c->SetName(QLatin1String(AName));
        c->SetFieldName(QLatin1String(AField));
        c->Header()->SetCaption(QLatin1String(ACaption));
        c->DisplayFormat = FieldFormat::WithSettingsClock(TimeColumnFormat);
        c->SetWidth(230);
        return c;
    };
    colReminderMessage = text("colReminderMessage", "NOTES", "Reminder Message");
    colReminderMessage->SetOptions(colReminderMessage->Options() + kcoAutoSize);
    colReminderMessage->OnCellFormatting = [](TKCustomColumn *, int, QString &AText, TColor &, QFont &, TKCellState) {
        AText.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    };
    colNextReminderTime = time("colNextReminderTime", "TRIGGER_TIME", "Next Reminder Time");
    colRecurrence = text("colRecurrence", "RECURRENCE_STRING", "Recurrence");
    colEnteredBy = text("colEnteredBy", "ENTERED_BY", "Entered by");
    colActiveTime = time("colActiveTime", "CREATE_STAMP", "Time created");
    KeepServerOrder(grdList);

    actNewRecord->SetCaption(QStringLiteral("New reminder"));
    actSelectCurrent->SetCaption(QStringLiteral("Select current reminder"));
    actDeselectCurrent->SetCaption(QStringLiteral("Deselect current reminder"));
    actSelectAll->SetCaption(QStringLiteral("Select all reminders"));
    actDeselectAll->SetCaption(QStringLiteral("Deselect all reminders"));
    actPrint->SetCaption(QStringLiteral("Print reminders"));
    actDeleteRecords->SetCaption(QStringLiteral("Delete selected reminder(s)"));
    actNewRecord->OnExecute = [this](TCustomAction *A) { actNewRecordExecute(A); };
    actNewRecord->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Module() && Offers(KalmoraScreenActions::RemindersNew));
    };
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Module()
                      && Offers(KalmoraScreenActions::RemindersDelete));
    };
    actPrint->OnUpdate = [this](TCustomAction *A) { actPrintUpdate(A); };
    actPrint->OnExecute = [this](TCustomAction *A) { actPrintExecute(A); };
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // Mouse events reach the grid's viewport, keys the grid itself.
    grdList->installEventFilter(this);
    grdList->viewport()->installEventFilter(this);
    actPrint->Update();
}

TKalmoraReminderListModuleForm::~TKalmoraReminderListModuleForm()
{
    if (grdList) {
        grdList->removeEventFilter(this);
        grdList->viewport()->removeEventFilter(this);
    }
}

int TKalmoraReminderListModuleForm::ViewOption() const
{
    TKCustomModule *module = Module();
    return module && module->ContextExists(QStringLiteral("ViewOption"))
               ? module->GetContexts(QStringLiteral("ViewOption")).toInt()
               : 0;
}

void TKalmoraReminderListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    InitColumns(RemindersLookup, QStringLiteral("REMINDER"));
    const int user = LoginUser() ? LoginUser()->ID() : 0;
    const int view = ViewOption();
    OpenList(QStringLiteral("Reminder.List"),
             OpenQuery(RemindersLookup, QStringLiteral("REMINDER"), {QStringLiteral("UserID"), QStringLiteral("ViewOption")},
                       {user, view}),
             true);
    colNextReminderTime->Header()->SetCaption(view == 1 ? QStringLiteral("Date/time completed")
                                                        : QStringLiteral("Next Reminder Time"));
}

bool TKalmoraReminderListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (grdList && AWatched == grdList->viewport() && AEvent->type() == QEvent::MouseButtonDblClick &&
        !grdList->IsEmpty()) {
        EditReminder();
        return true;
    }
    if (AWatched == grdList) {
        if (AEvent->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(AEvent)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !grdList->IsEmpty()) {
                EditReminder();
                return true;
            }
        }
    }
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

void TKalmoraReminderListModuleForm::actNewRecordExecute(TCustomAction *)
{
    if (Module() && Offers(KalmoraScreenActions::RemindersNew))
        NewReminder();
}

void TKalmoraReminderListModuleForm::NewReminder()
{
    TKalmoraReminderValues values;
    values.ReminderDateTime = ProposedReminderTime(QDateTime::currentDateTime());
    QList<int> users;
    std::unique_ptr<TKalmoraReminderDialogForm> dialog(new TKalmoraReminderDialogForm(this));
    const int user = LoginUser() ? LoginUser()->ID() : 0;
    if (dialog->Add(user, values, users)) {
        TSOAActionScope action(KalmoraScreenActions::RemindersNew.Name());
        SaveReminder(-1, values, users);
    }
}

void TKalmoraReminderListModuleForm::EditReminder()
{
    if (!Granted(ReminderModuleID, KALMORA_PERMISSION_EDIT, -1) || grdList->IsEmpty())
        return;
    TDataSet *list = dsGrid->DataSet();
    if (!list || list->IsEmpty())
        return;
    const int id = list->FieldByName(QStringLiteral("ID"))->AsInteger();
    TKalmoraReminderValues values;
    int remindTo = 0;
    {
        std::unique_ptr<TDataSet> ds(
            OpenQuery(RemindersOperation, QStringLiteral("REMINDER_DETAIL"), {QStringLiteral("ReminderID")}, {id}));
        // A reminder someone else deleted meanwhile has no row to edit.
        if (!ds || ds->IsEmpty())
            return;
        values.ReminderDateTime = ds->FieldByName(QStringLiteral("REMIND_TIME"))->AsDateTime();
        values.Notes = ds->FieldByName(QStringLiteral("NOTES"))->AsString();
        remindTo = ds->FieldByName(QStringLiteral("REMIND_TO"))->AsInteger();
        values.Recurrence = ds->FieldByName(QStringLiteral("RECURRENCE"))->AsString();
        values.Month = ds->FieldByName(QStringLiteral("REMIND_MONTH"))->AsInteger();
        values.Day = ds->FieldByName(QStringLiteral("REMIND_DAY"))->AsInteger();
        for (int i = 0; i < 7; ++i)
            values.Days[i] = ds->FieldByName(QLatin1String(DayFields[i]))->AsString();
        TField *expiry = ds->FieldByName(QStringLiteral("EXPIRY_DATE"));
        if (!expiry->IsNull() && expiry->AsFloat() > 0)
            values.ExpiryDate = expiry->AsDateTime().date();
    }
    values.LocationID = -1;
    QList<int> users;
    std::unique_ptr<TKalmoraReminderDialogForm> dialog(new TKalmoraReminderDialogForm(this));
    if (dialog->Edit(id, remindTo, values, users))
        SaveReminder(id, values, users);
}

void TKalmoraReminderListModuleForm::SaveReminder(int AReminderID, const TKalmoraReminderValues &AValues,
                                                  const QList<int> &AUsers)
{
    TKCustomModule *module = Module();
    const QDateTime trigger = ReminderTriggerTime(AValues);
    if (!module || !trigger.isValid())
        return;
    const QVariant expiry = AValues.ExpiryDate.isValid() ? QVariant(DateTimeToDayNumber(AValues.ExpiryDate.startOfDay()))
                                                         : QVariant(0.0);
    for (int user : AUsers) {
        QVariantList args{AReminderID,
                          AValues.LocationID,
                          user,
                          DayNumberArg(AValues.ReminderDateTime),
                          AValues.Notes,
                          AValues.Recurrence};
        for (const QString &d : AValues.Days)
            args << d;
        args << AValues.Month << AValues.Day << DayNumberArg(trigger) << expiry
             << DateTimeToDayNumber(QDateTime::currentDateTime());
        CallFunc(RemindersOperation, QStringLiteral("CreateUpdateReminder"), args);
    }
    module->Update();
}

bool TKalmoraReminderListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!Module())
        return TKalmoraListModuleForm::DeleteRecords(AIDs);
    if (!KalmoraCustomResources ||
        !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the reminder(s)?")))
        return false;
    CallAction(KalmoraScreenActions::RemindersDelete, RemindersOperation,
               QLatin1String(KalmoraFunctionNames::DeleteReminders), {AIDs});
    return true;
}

void TKalmoraReminderListModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraListModuleForm::BeforeApply(ADataSetName, AAllow);
    // The list only shows: reminders are saved through the dialog.
    AAllow = false;
    ClearChanges();
}

bool TKalmoraReminderListModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    switch (OptionID) {
    case 0: {
        const int view = ViewOption();
        QString name, value;
        ParseOption(FViewOptions.value(view, FViewOptions.first()), name, value);
        AOption = name + QLatin1Char('=') + QString::number(view);
        break;
    }
    case 1:
        if (AOption.isEmpty())
            AOption = FViewOptions.join(QStringLiteral("\r\n"));
        break;
    case 3:
        if (TKCustomModule *module = Module(); module && CheckDataIntegrity()) {
            QString name, value;
            const int index = ParseOption(AOption, name, value);
            if (index >= 0) {
                ClearSelections();
                module->SetContexts(QStringLiteral("ViewOption"), index);
                module->Update();
            }
        }
        break;
    default:
        break;
    }
    return TKalmoraListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
}

void TKalmoraReminderListModuleForm::actPrintUpdate(TCustomAction *Sender)
{
    // The report options screen comes with the report framework; until it
    // is registered there is nothing to print with.
    Sender->SetEnabled(IsModuleNameRegistered(ReportModuleName) && Offers(KalmoraScreenActions::RemindersPrint));
}

void TKalmoraReminderListModuleForm::actPrintExecute(TCustomAction *)
{
    if (IsModuleNameRegistered(ReportModuleName))
        Launch(ReportModuleName);
}

namespace {
TKalmoraModuleRegistrar<TKalmoraReminderListModule> ReminderListRegistrar;
} // namespace
