/*
 * Builds the filters of a notification dialog (dates, location, resource, division, client, new
 * clients only) and turns the choices into arguments for a service call or a report.
 * DialogInitialize loads the lists; after that a new location reloads clients and resources, and
 * the client choice decides whether the new-clients box can be used. The combos keep ids as item
 * data, with -1 for all, except that all clients is 0. FFilling is set while lists are rebuilt, so
 * that the change handlers ignore the signals this causes.
 */
#include "KalmoraNotificationDialogBase.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraNotificationDialogBaseLocal {

// "caption=value" lines into a combo, the value after the last "=".
void Fill(QComboBox *ACombo, const QString &ALines)
{
    // Accepts each of the three line ending styles and drops empty lines.
    for (const QString &line : ALines.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts)) {
        // Splitting at the last "=" lets a caption contain one: "A=B Clinic=12" becomes "A=B
        // Clinic" with id 12. A line without "=", or with nothing before it, is skipped, and a
        // value that isn't a number becomes 0.
        const int eq = line.lastIndexOf(QLatin1Char('='));
        if (eq > 0)
            ACombo->addItem(line.left(eq), line.mid(eq + 1).trimmed().toInt());
    }
}

} // namespace KalmoraNotificationDialogBaseLocal

TKalmoraNotificationDialogForm::TKalmoraNotificationDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(8, 59 + 8, 8, 8);
    auto *range = new QGroupBox(QStringLiteral("Date Range "), this);
    auto *rangeLayout = new QHBoxLayout(range);
    edtStartDate = new TKCalendarEdit(range);
    edtStartDate->setObjectName(QStringLiteral("edtStartDate"));
    edtEndDate = new TKCalendarEdit(range);
    edtEndDate->setObjectName(QStringLiteral("edtEndDate"));
    edtStartDate->SetAsDate(QDate::currentDate().addDays(1));
    edtEndDate->SetAsDate(QDate::currentDate().addDays(1));
    KalmoraAddCaptioned(rangeLayout, QStringLiteral(" Appointment from"), edtStartDate);
    KalmoraAddCaptioned(rangeLayout, QStringLiteral("to"), edtEndDate);
    main->addWidget(range);

    FFilters = new QGridLayout;
    // Adds a captioned combo to the given filter row. ACaption is optional and hands back the
    // label, which is kept for the resource row alone.
    auto combo = [this](const char *AName, const QString &ALabel, int ARow, QLabel **ACaption = nullptr) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(AName));
        QLabel *caption = KalmoraAddCaptionedRow(FFilters, ARow, 0, ALabel, c);
        if (ACaption)
            *ACaption = caption;
        return c;
    };
    cbxLocation = combo("cbxLocation", QStringLiteral("  Location"), 0);
    cbxResources = combo("cbxResources", QStringLiteral("  Resource"), 1, &lblResources);
    cbxDivision = combo("cbxDivision", QStringLiteral("  Division"), 2);
    cbxClients = combo("cbxClients", QStringLiteral("  Client"), 3);
    chkNewClientOnly = new QCheckBox(QStringLiteral("New clients only"), this);
    chkNewClientOnly->setObjectName(QStringLiteral("chkNewClientOnly"));
    FFilters->addWidget(chkNewClientOnly, 4, 1);
    main->addLayout(FFilters);
    main->addStretch(1);

    auto *buttons = new QHBoxLayout;
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setVisible(false);
    buttons->addWidget(btnPrint);
    buttons->addStretch(1);
    btnAction = new QPushButton(this);
    btnAction->setObjectName(QStringLiteral("btnAction"));
    btnCancel = new QPushButton(QStringLiteral("Done"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnAction);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);
    // Done hides the dialog instead of destroying it, and stores the result first so that it is
    // already there when the dialog disappears.
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        setProperty("ModalResult", mrCancel);
        hide();
    });
    // Clearing a combo, adding its first item and selecting an entry all emit this signal. Without
    // the guard, each refill of the locations would reload clients and resources halfway through.
    connect(cbxLocation, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            LocationChange();
    });
    connect(cbxClients, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            ClientChange();
    });
    resize(460, 330);
}

// Gives -1 for a null combo or one with nothing selected, the same value that the "all" entries
// for locations, resources and divisions carry.
int TKalmoraNotificationDialogForm::Value(const QComboBox *ACombo)
{
    const QVariant v = ACombo ? ACombo->currentData() : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

// Never returns an invalid date: an empty or unreadable start falls back to tomorrow. EndDate has
// no such fallback, so its callers must test for an invalid date, which means an open end.
QDate TKalmoraNotificationDialogForm::StartDate() const
{
    const QDate d = edtStartDate->AsDate();
    return d.isValid() ? d : QDate::currentDate().addDays(1);
}

QDate TKalmoraNotificationDialogForm::EndDate() const
{
    return edtEndDate->AsDate();
}

// The signals are ignored from here until FFilling is reset, so the steps that depend on the
// selection are run by hand, ending with ClientChange.
void TKalmoraNotificationDialogForm::DialogInitialize()
{
    using namespace KalmoraNotificationDialogBaseLocal;
    FFilling = true;
    const int login = LoginUser() ? LoginUser()->LoginLocationID() : 0;
    cbxLocation->clear();
    Fill(cbxLocation, VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"),
                                        {DialogModuleID()})));
    // The "all" entry is worth offering only when there is a choice; a single location stays alone
    // and the combo is disabled below.
    if (cbxLocation->count() > 1)
        cbxLocation->insertItem(0, QStringLiteral("<All Locations>"), -1);
    // With locations 5 and 7 the data is -1, 5, 7. Login location 7 selects index 2, while login
    // location 9 isn't found and selects index 0, all locations.
    const int at = cbxLocation->findData(login);
    cbxLocation->setCurrentIndex(at >= 0 ? at : 0);
    cbxLocation->setEnabled(cbxLocation->count() > 1);
    cbxDivision->clear();
    Fill(cbxDivision, VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"),
                                        {QStringLiteral("DIVISION"), -1})));
    cbxDivision->insertItem(0, QStringLiteral("<All Divisions>"), -1);
    cbxDivision->setCurrentIndex(0);
    FillClients(login);
    // Carries 0 here, not -1; LocationChange searches for this 0 to select the entry again.
    cbxClients->insertItem(0, QStringLiteral("<All Clients>"), 0);
    cbxClients->setCurrentIndex(0);
    FillResources(login);
    FFilling = false;
    ClientChange();
}

// Leaves the list empty when there are no caches. It adds no "<All Clients>" entry; the callers
// insert that afterwards.
void TKalmoraNotificationDialogForm::FillClients(int ALocationID)
{
    cbxClients->clear();
    if (Caches())
        KalmoraNotificationDialogBaseLocal::Fill(cbxClients, Caches()->LookupClientGroupNames(ALocationID, QStringLiteral("PT")));
}

// The "all" entry goes in first and is selected, so the filter reads -1 even when the list is then
// disabled. That happens for a location below 1, which covers both all locations (-1) and no
// logged-in user (0).
void TKalmoraNotificationDialogForm::FillResources(int ALocationID)
{
    cbxResources->clear();
    cbxResources->addItem(AllResourcesText(), -1);
    cbxResources->setCurrentIndex(0);
    if (ALocationID < 1) {
        cbxResources->setEnabled(false);
        return;
    }
    const QString json = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Resources"),
                                           {ALocationID, ResourceTypeArg(), QStringLiteral("N"),
                                            LoginUser() ? LoginUser()->ID() : 0}));
    // A reply that isn't a JSON array gives an empty one, which leaves just the "all" entry.
    // KeepResource can reject a resource by its id and type.
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QStringLiteral("id")).toInt();
        const int type = o.value(QStringLiteral("resourcetype")).toInt();
        if (KeepResource(id, type))
            cbxResources->addItem(o.value(QStringLiteral("description")).toString(), id);
    }
    // Needed because an earlier call without a specific location may have disabled the combo.
    cbxResources->setEnabled(true);
}

// Clients and resources depend on the location, so both lists are rebuilt and earlier choices in
// them are lost; the division is kept. ClientChange is called by hand because its signal was
// ignored during the refill.
void TKalmoraNotificationDialogForm::LocationChange()
{
    FFilling = true;
    const int location = LocationValue();
    FillClients(location);
    if (cbxClients->count() > 1)
        cbxClients->insertItem(0, QStringLiteral("<All Clients>"), 0);
    const int at = cbxClients->findData(0);
    cbxClients->setCurrentIndex(at);
    FillResources(location);
    FFilling = false;
    ClientChange();
}

// Any value below 1 counts as all clients. Choosing client 42 disables the box and also clears it,
// so a tick made earlier can't go on filtering unseen.
void TKalmoraNotificationDialogForm::ClientChange()
{
    const bool allClients = Value(cbxClients) < 1;
    chkNewClientOnly->setEnabled(allClients);
    if (!allClients)
        chkNewClientOnly->setChecked(false);
}

// Id 12 shown as "Main" under the label "Location" gives "Location: Main", while an entry with -1,
// such as "<All Locations>", is returned without a label.
QString TKalmoraNotificationDialogForm::Description(const QComboBox *ACombo, const QString &ALabel)
{
    return Value(ACombo) == -1 ? ACombo->currentText() : ALabel + QStringLiteral(": ") + ACombo->currentText();
}

// The names match FilterArgs by position, so an entry added, removed or moved here needs the same
// change there.
QStringList TKalmoraNotificationDialogForm::FilterParams() const
{
    return {QStringLiteral("StartDate"),  QStringLiteral("EndDate"),  QStringLiteral("LocationID"),
            QStringLiteral("ResourceID"), QStringLiteral("DivisionID"), QStringLiteral("ClientID"),
            QStringLiteral("NewClientOnly")};
}

// Dates go out as the start of their day. An open end is sent as an empty variant and the check
// box as the text from BoolToYN, unlike in OpenReport.
QVariantList TKalmoraNotificationDialogForm::FilterArgs() const
{
    const QDate end = EndDate();
    return {QVariant(StartDate().startOfDay()),
            end.isValid() ? QVariant(end.startOfDay()) : QVariant(),
            LocationValue(),
            Value(cbxResources),
            Value(cbxDivision),
            Value(cbxClients),
            BoolToYN(chkNewClientOnly->isChecked())};
}

// Names and values pair up by position, eleven of each. An open end is passed as 0.0 and the check
// box as a plain bool; the four descriptions put the chosen filters into readable text beside
// their ids.
void TKalmoraNotificationDialogForm::OpenReport(const QString &AModuleName)
{
    const QDate end = EndDate();
    Launch(AModuleName,
           {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("LocationID"),
            QStringLiteral("ResourceID"), QStringLiteral("DivisionID"), QStringLiteral("ClientID"),
            QStringLiteral("NewClientOnly"), QStringLiteral("LocationDesc"), QStringLiteral("ResourceDesc"),
            QStringLiteral("DivisionDesc"), QStringLiteral("ClientDesc")},
           {QVariant(StartDate().startOfDay()), end.isValid() ? QVariant(end.startOfDay()) : QVariant(0.0),
            LocationValue(), Value(cbxResources), Value(cbxDivision), Value(cbxClients), chkNewClientOnly->isChecked(),
            Description(cbxLocation, QStringLiteral("Location")), Description(cbxResources, ResourceLabel()),
            Description(cbxDivision, QStringLiteral("Division")), Description(cbxClients, QStringLiteral("Client"))});
}
