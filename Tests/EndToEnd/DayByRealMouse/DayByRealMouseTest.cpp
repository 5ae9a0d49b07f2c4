// A clinic's day on the real programs, as a user's hands do it: `kalmora` on
// a virtual X display (Xvfb, the xcb platform) against `kalmora-server` on
// fresh demo data, every click, wheel turn and key a real X event. Sign in;
// a new client with an incident and a billing rule picked from its
// drop-down; an appointment whose fee code and room are picked from the
// dialog's drop-downs; completed; a service; a payment; the four account
// views; Appointment Detail; a report's options screen with a date picked
// from its calendar, its preview zoomed and closed with Escape; an invoice
// run. The server's database is read after each step, every screen is saved
// as a picture, and every window must lie on the screen. At 1920x1080 and
// 1366x768. The pictures go to the build folder's day-by-real-mouse/<size>
// (KALMORA_SCREENSHOT_DIR elsewhere); the test prints where.
#include "FieldFormat.h"
#include "RealDesktop.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

namespace DayByRealMouseTestLocal {

using RealDesktop::TPlace;
using RealDesktop::TRealDesktop;
using RealDesktop::WaitUntil;

QJsonObject Named(const char *AName) { return {{QStringLiteral("name"), QString::fromLatin1(AName)}}; }
QJsonObject Captioned(const QString &AText, const QString &AWindow = {})
{
    QJsonObject q{{QStringLiteral("text"), AText}};
    if (!AWindow.isEmpty())
        q.insert(QStringLiteral("window"), AWindow);
    return q;
}

const QString ClientLast = QStringLiteral("Novak");
const QString ClientFirst = QStringLiteral("Ivo");
const QString ClientName = ClientLast + QStringLiteral(", ") + ClientFirst;

class DayByRealMouse : public ::testing::TestWithParam<QSize>
{
protected:
    std::unique_ptr<QTemporaryDir> FWork;
    std::unique_ptr<TRealDesktop> D;
    QString FShots;
    int FStep = 0;
    int FClient = 0, FIncident = 0, FAppointment = 0;
    QDate FToday;
    // What each screen of the day showed: (screen, text).
    QList<std::pair<QString, QString>> FTexts;

    void SetUp() override
    {
        // The programs the build made beside this test program.
        const QDir here(QCoreApplication::applicationDirPath());
        if (qEnvironmentVariableIsEmpty("KALMORA_PROGRAM"))
            qputenv("KALMORA_PROGRAM", here.absoluteFilePath(QStringLiteral(KALMORA_PROGRAM)).toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("KALMORA_SERVER_PROGRAM"))
            qputenv("KALMORA_SERVER_PROGRAM", here.absoluteFilePath(QStringLiteral(KALMORA_SERVER_PROGRAM)).toLocal8Bit());
        const QSize size = GetParam();
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const QString shots = qEnvironmentVariable("KALMORA_SCREENSHOT_DIR");
        FShots = QDir(shots.isEmpty() ? here.absoluteFilePath(QStringLiteral("day-by-real-mouse")) : shots)
                     .absoluteFilePath(sizeName);
        QDir(FShots).removeRecursively();
        std::cout << "DayByRealMouse: the day's screens at " << sizeName.toStdString() << " go to "
                  << FShots.toStdString() << std::endl;
        FWork = std::make_unique<QTemporaryDir>();
        D = std::make_unique<TRealDesktop>(size, FWork->path());
        FToday = QDate::currentDate();
    }

    void TearDown() override
    {
        if (HasFailure() && D) {
            Shot(QStringLiteral("at-failure"), false);
            std::cout << "Windows at the failure:\n" << D->WindowList().toStdString() << "\nThe program's log:\n"
                      << D->ProgramLog().toStdString() << std::endl;
        }
        D.reset();
    }

    // ---- what every step uses

    // The screen as a picture; every shown window lies on the screen. The
    // texts it shows are kept for the styles of their values.
    void Shot(const QString &AName, bool ACheck = true)
    {
        D->Shot(FShots, QStringLiteral("%1-%2").arg(++FStep, 2, 10, QLatin1Char('0')).arg(AName));
        for (const QJsonValue &v : D->Ask({{QStringLiteral("cmd"), QStringLiteral("texts")}}))
            FTexts.append({AName, v.toString()});
        if (!ACheck)
            return;
        const QRect screen(QPoint(0, 0), D->Screen());
        for (const QJsonValue &v : D->Windows()) {
            const QJsonObject w = v.toObject();
            const QRect r(w.value(QStringLiteral("x")).toInt(), w.value(QStringLiteral("y")).toInt(),
                          w.value(QStringLiteral("w")).toInt(), w.value(QStringLiteral("h")).toInt());
            EXPECT_TRUE(screen.contains(r)) << AName.toStdString() << ": the window "
                                            << w.value(QStringLiteral("class")).toString().toStdString() << " '"
                                            << w.value(QStringLiteral("text")).toString().toStdString()
                                            << "' runs off the screen: " << r.x() << "," << r.y() << " " << r.width()
                                            << "x" << r.height();
        }
    }

    TPlace Must(const TPlace &APlace, const QString &AWhat)
    {
        if (!APlace.Found)
            ADD_FAILURE() << AWhat.toStdString() << " is not shown; windows:\n" << D->WindowList().toStdString();
        return APlace;
    }
    bool Click(const QJsonObject &AQuery, const QString &AWhat, int ACount = 1)
    {
        const TPlace p = Must(D->Find(AQuery), AWhat);
        if (p.Found)
            D->Click(p.Center(), 1, ACount);
        return p.Found;
    }
    bool ClickItem(const QJsonObject &AQuery, const QString &AWhat, int ACount = 1, int AButton = 1)
    {
        const TPlace p = Must(D->Item(AQuery), AWhat);
        if (p.Found && !p.Hidden)
            D->Click(p.Center(), AButton, ACount);
        return p.Found && !p.Hidden;
    }
    // A field clicked into, emptied and typed into.
    void TypeInto(const QJsonObject &AField, const QString &AText)
    {
        if (!Click(AField, AField.value(QStringLiteral("name")).toString()))
            return;
        D->Key({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        D->Type(AText);
    }
    bool WaitWindow(const QString &ATitle)
    {
        if (D->WaitWindow(ATitle))
            return true;
        ADD_FAILURE() << "no window titled /" << ATitle.toStdString() << "/ appeared; windows:\n"
                      << D->WindowList().toStdString();
        return false;
    }
    bool WindowGone(const QString &ATitle)
    {
        if (WaitUntil([&] { return !D->WindowShown(ATitle); }, 10000))
            return true;
        ADD_FAILURE() << "the window /" << ATitle.toStdString() << "/ stays open";
        // The day goes on without it.
        Shot(QStringLiteral("stays-open"), false);
        D->Key({QStringLiteral("Escape")});
        if (!WaitUntil([&] { return !D->WindowShown(ATitle); }, 2000))
            Click(Captioned(QStringLiteral("Cancel"), ATitle.mid(1).chopped(1)), QStringLiteral("Cancel"));
        return false;
    }
    // A message nobody expected: its texts fail the step, Enter closes it.
    void NoMessage(const QString &AStep)
    {
        const QJsonObject query{{QStringLiteral("class"), QStringLiteral("TKTaskDialogCustomForm")}};
        if (!D->Find(query, 300).Found)
            return;
        QStringList texts;
        for (const QJsonValue &v : D->Ask({{QStringLiteral("cmd"), QStringLiteral("find")},
                                           {QStringLiteral("window"), QStringLiteral("TKTaskDialogCustomForm")},
                                           {QStringLiteral("class"), QStringLiteral("QLabel")}}))
            texts << v.toObject().value(QStringLiteral("text")).toString();
        Shot(AStep + QStringLiteral("-message"), false);
        ADD_FAILURE() << AStep.toStdString() << ": a message came up: " << texts.join(QStringLiteral(" | ")).toStdString();
        D->Key({QStringLiteral("Return")});
    }

    // Picks AItem from the drop-down of ACombo with the mouse: its button,
    // the wheel over the list until the entry shows, a click on the entry.
    bool Pick(const QJsonObject &ACombo, const QString &AItem)
    {
        const QString name = ACombo.value(QStringLiteral("name")).toString();
        const TPlace combo = Must(D->Find(ACombo), name);
        if (!combo.Found)
            return false;
        const QRect button = combo.Button();
        D->Click(button.isEmpty() ? QPoint(combo.Rect.right() - 8, combo.Rect.center().y()) : button.center());
        return PickFromList(AItem, [&] { return D->Find(ACombo, 0).Text(); }, name);
    }
    // The shown drop-down list's entry AItem clicked; AShown answers what
    // the control shows afterwards.
    bool PickFromList(const QString &AItem, const std::function<QString()> &AShown, const QString &AName)
    {
        const QJsonObject list{{QStringLiteral("class"), QStringLiteral("TKComboBoxDropDownList")}};
        const TPlace shownList = Must(D->Find(list, 5000), QStringLiteral("the drop-down of ") + AName);
        if (!shownList.Found)
            return false;
        QJsonObject entry = list;
        entry.insert(QStringLiteral("text"), AItem);
        TPlace item = D->Item(entry, 3000);
        for (int turn = 0; item.Hidden && turn < 60; ++turn) {
            D->Wheel(shownList.Center(), 1);
            item = D->Item(entry, 1000);
        }
        if (!item.Found || item.Hidden) {
            ADD_FAILURE() << "\"" << AItem.toStdString() << "\" is not in the drop-down of " << AName.toStdString()
                          << ": " << D->Items(list).join(QStringLiteral(" / ")).toStdString();
            D->Key({QStringLiteral("Escape")});
            return false;
        }
        D->Click(item.Center());
        if (WaitUntil([&] { return AShown().contains(AItem); }, 3000)) {
            WaitUntil([&] { return !D->Find(list, 0).Found; }, 2000);
            return true;
        }
        ADD_FAILURE() << "a click on \"" << AItem.toStdString() << "\" in the drop-down of " << AName.toStdString()
                      << " did not choose it (it shows \"" << AShown().toStdString() << "\")";
        if (D->Find(list, 0).Found)
            D->Key({QStringLiteral("Escape")});
        return false;
    }

    QVariant Sql(const QString &ASql, const QVariantList &AArgs = {}) { return D->Scalar(ASql, AArgs); }
    // Waits up to AMs for the database to answer AExpected.
    bool Expect(const QString &ASql, const QVariantList &AArgs, const QString &AExpected, const QString &AWhy,
                int AMs = 10000)
    {
        QString seen;
        if (WaitUntil([&] { return (seen = Sql(ASql, AArgs).toString()) == AExpected; }, AMs))
            return true;
        ADD_FAILURE() << AWhy.toStdString() << ": the database has \"" << seen.toStdString() << "\", not \""
                      << AExpected.toStdString() << "\"";
        return false;
    }
    // The main window's side bar shortcut ACaption.
    bool Shortcut(const QString &ACaption)
    {
        return ClickItem({{QStringLiteral("class"), QStringLiteral("TKCustomWinXPBar")}, {QStringLiteral("text"), ACaption}},
                         QStringLiteral("the shortcut ") + ACaption);
    }
    // A tool bar button of the screen shown, or the same entry behind the
    // tool bar's extension arrow when the screen is too narrow for it.
    bool ToolButton(const QString &ACaption)
    {
        const QJsonObject button{{QStringLiteral("text"), ACaption}, {QStringLiteral("class"), QStringLiteral("QToolButton")}};
        if (const TPlace p = D->Find(button, 2000); p.Found) {
            D->Click(p.Center());
            return true;
        }
        if (!Click({{QStringLiteral("class"), QStringLiteral("QToolBarExtension")}}, QStringLiteral("the tool bar's arrow")))
            return false;
        return ClickItem({{QStringLiteral("class"), QStringLiteral("QMenu")}, {QStringLiteral("text"), ACaption}},
                         QStringLiteral("the tool bar entry ") + ACaption);
    }
    // A menu bar menu, its sub-menus and the entry, each clicked in turn.
    bool MenuPath(const QStringList &APath)
    {
        if (!ClickItem({{QStringLiteral("class"), QStringLiteral("QMenuBar")}, {QStringLiteral("text"), APath.first()}},
                       QStringLiteral("the menu ") + APath.first()))
            return false;
        for (const QString &entry : APath.mid(1))
            if (!ClickItem({{QStringLiteral("class"), QStringLiteral("QMenu")}, {QStringLiteral("text"), entry}},
                           QStringLiteral("the menu entry ") + entry))
                return false;
        return true;
    }
    // The text of a shown widget.
    QString TextOf(const QJsonObject &AQuery) { return D->Find(AQuery, 3000).Text(); }

    // ---- the day's steps

    void SignIn();
    void NewClientWithIncidentAndBillingRule();
    void BookWithFeeCodeAndRoom();
    void CompleteTheAppointment();
    void OpenTheRecord();
    void EnterAService();
    void TakeAPayment();
    void OpenTheFourAccountViews();
    void OpenAppointmentDetail();
    void ReportWithPickedDatePreviewZoomAndEscape();
    void ProduceAnInvoiceRun();
    void OneStylePerKindOfValue();

    // The free quarter hour of Dr. Alice Moreno's today (her column in the
    // book), in minutes of the day.
    int FreeSlot();
    QString TodayGroup() const;
};

void DayByRealMouse::SignIn()
{
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Login$")));
    Shot(QStringLiteral("sign-in"));
    TypeInto(Named("edtUserName"), QStringLiteral("admin"));
    TypeInto(Named("edtPassword"), QStringLiteral("admin"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Login"), QStringLiteral("Login")), QStringLiteral("Login")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("Current User: admin")));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT COUNT(*) FROM KALMORA_SESSIONS S JOIN KALMORA_USERS U ON U.ID = S.USER_ID WHERE "
                                      "U.NAME = 'admin' AND S.LOGOFF_STAMP IS NULL"),
                       {}, QStringLiteral("1"), QStringLiteral("one session of the administrator")));
    Shot(QStringLiteral("main-window"));
}

void DayByRealMouse::NewClientWithIncidentAndBillingRule()
{
    ASSERT_TRUE(Shortcut(QStringLiteral("Clients")));
    ASSERT_TRUE(Must(D->Find(Named("grdList")), QStringLiteral("the client list")).Found);
    Shot(QStringLiteral("client-list"));
    ASSERT_TRUE(ToolButton(QStringLiteral("New client")));
    ASSERT_TRUE(Must(D->Find(Named("edtFirstName")), QStringLiteral("the new client's record")).Found);
    TypeInto(Named("edtFirstName"), ClientFirst);
    TypeInto(Named("edtLastName"), ClientLast);
    TypeInto(Named("edtHomePhone"), QStringLiteral("2175553003"));
    // Left, the phone reads as phones do everywhere.
    D->Key({QStringLiteral("Tab")});
    Shot(QStringLiteral("new-client"));
    // The Incidents tab saves the client first.
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("pgcDetails")}, {QStringLiteral("text"), QStringLiteral("Incidents")}},
                          QStringLiteral("the Incidents tab")));
    ASSERT_TRUE(WaitUntil([&] { return (FClient = Sql(QStringLiteral("SELECT ID FROM CONTACT WHERE CONTACT_TYPE = 'PT' AND LAST_NAME = ? "
                                                                     "AND FIRST_NAME = ? AND HOME_PHONE = '2175553003'"),
                                                      {ClientLast, ClientFirst})
                                                      .toInt()) > 0; },
                          10000))
        << "the new client is saved with her phone";
    ASSERT_TRUE(Click(Captioned(QStringLiteral("New incident")), QStringLiteral("New incident")));
    ASSERT_TRUE(Pick(Named("cbxPrimaryProvider"), QStringLiteral("Adams, Claire")));
    Shot(QStringLiteral("new-incident"));
    // The billing rules of the incident: a new rule, its party from the
    // drop-down of its Name cell.
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Billing Rules")), QStringLiteral("Billing Rules")));
    ASSERT_TRUE(WaitUntil([&] { return (FIncident = Sql(QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ? AND "
                                                                       "PRIMARY_PROVIDERID = 221"),
                                                        {FClient})
                                                        .toInt()) > 0; },
                          10000))
        << "the incident is saved with its provider";
    ASSERT_TRUE(ToolButton(QStringLiteral("New billing rule")));
    const QJsonObject party{{QStringLiteral("name"), QStringLiteral("grdBillingRules")}, {QStringLiteral("row"), 0},
                            {QStringLiteral("column"), QStringLiteral("colParty")}};
    // The arrow at the right end of the cell opens its editor with the
    // parties dropped down.
    const TPlace cell = Must(D->Item(party), QStringLiteral("the new rule's Name cell"));
    ASSERT_TRUE(cell.Found && !cell.Hidden);
    D->Click(QPoint(cell.Rect.right() - cell.Rect.height() / 2, cell.Rect.center().y()));
    const QJsonObject editor{{QStringLiteral("within"), QStringLiteral("grdBillingRules")},
                             {QStringLiteral("class"), QStringLiteral("TKCustomEdit")}};
    EXPECT_TRUE(D->Find(editor, 3000).Found) << "a click on the Name cell's arrow opens no editor";
    PickFromList(ClientName, [&] { return D->Item(party, 0).Text() + D->Find(editor, 0).Text(); },
                 QStringLiteral("the rule's Name cell"));
    Shot(QStringLiteral("billing-rule"));
    // Another page of the incident keeps the rule.
    ClickItem({{QStringLiteral("name"), QStringLiteral("pgcDetails")}, {QStringLiteral("text"), QStringLiteral("Client")}},
              QStringLiteral("the Client tab"));
    NoMessage(QStringLiteral("billing rule"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT GROUP_CONCAT(PARTY_ID) FROM INCIDENT_BILLINGRULE WHERE INCIDENT_ID = ? AND "
                                      "COALESCE(DELETED, 'N') <> 'Y'"),
                       {FIncident}, QString::number(FClient), QStringLiteral("the client pays for her incident")));
}

QString DayByRealMouse::TodayGroup() const
{
    // The book heads each day as "Tuesday[Dec 15, 2026]".
    return QLocale::c().dayName(FToday.dayOfWeek()) + QLatin1Char('[')
           + QLocale::c().toString(FToday, QStringLiteral("MMM d, yyyy")) + QLatin1Char(']');
}

int DayByRealMouse::FreeSlot()
{
    // Her hours of the weekday (0 Sunday), then the first half hour from an
    // hour after she starts that nobody has.
    const int week = FToday.dayOfWeek() % 7;
    const int start = Sql(QStringLiteral("SELECT START_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = 1 AND WEEK = ?"), {week}).toInt();
    const int end = Sql(QStringLiteral("SELECT END_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = 1 AND WEEK = ?"), {week}).toInt();
    for (int at = start + 60; at + 30 <= end; at += 15)
        if (Sql(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE RESOURCE_ID = 1 AND APPOINTMENT_DATE = ? AND "
                               "COALESCE(DELETED, 'N') <> 'Y' AND START_TIME < ? AND START_TIME + DURATION > ?"),
                {FToday.toString(Qt::ISODate), at + 30, at})
                .toInt()
            == 0)
            return at;
    return -1;
}

void DayByRealMouse::BookWithFeeCodeAndRoom()
{
    ASSERT_TRUE(Shortcut(QStringLiteral("Schedule")));
    const int slot = FreeSlot();
    ASSERT_GT(slot, 0) << "Dr. Alice Moreno has a free half hour today";
    const QJsonObject cell{{QStringLiteral("name"), QStringLiteral("grdSchedules")},
                           {QStringLiteral("text"), FieldFormat::DisplayMinuteOfDay(slot)},
                           {QStringLiteral("column"), TodayGroup() + QStringLiteral("|Dr. Alice Moreno")}};
    TPlace at = D->Item(cell);
    for (int turn = 0; at.Hidden && turn < 40; ++turn) {
        D->Wheel(D->Find(Named("grdSchedules")).Center(), 1);
        at = D->Item(cell);
    }
    ASSERT_TRUE(at.Found && !at.Hidden) << "today's column of Dr. Alice Moreno in the book";
    Shot(QStringLiteral("book"));
    D->Click(at.Center(), 1, 2);
    ASSERT_TRUE(WaitWindow(QStringLiteral("^New Appointment$")));
    const QString dialog = QStringLiteral("New Appointment");
    EXPECT_TRUE(TextOf(Named("cbxClients")).contains(ClientName)) << "booked for the client shown";
    const QJsonObject fee{{QStringLiteral("name"), QStringLiteral("cbxFeeCodes")}, {QStringLiteral("window"), dialog}};
    const QJsonObject room{{QStringLiteral("name"), QStringLiteral("cbxRooms")}, {QStringLiteral("window"), dialog}};
    Pick(fee, QStringLiteral("97140 - Manual therapy"));
    Pick(room, QStringLiteral("Treatment Room 1"));
    Shot(QStringLiteral("new-appointment"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), dialog), QStringLiteral("OK")));
    WindowGone(QStringLiteral("^New Appointment$"));
    NoMessage(QStringLiteral("booking"));
    ASSERT_TRUE(WaitUntil([&] { return (FAppointment = Sql(QStringLiteral("SELECT ID FROM APPOINTMENT WHERE CLIENT_ID = ? AND "
                                                                          "APPOINTMENT_DATE = ? AND START_TIME = ?"),
                                                           {FClient, FToday.toString(Qt::ISODate), slot})
                                                           .toInt()) > 0; },
                          10000))
        << "the appointment is booked";
    EXPECT_TRUE(Expect(QStringLiteral("SELECT RESOURCE_ID || '/' || COALESCE(ROOM_RESOURCEID, '') || '/' || COALESCE(FEE_ID, '') || "
                                      "'/' || STATUS FROM APPOINTMENT WHERE ID = ?"),
                       {FAppointment}, QStringLiteral("1/4/8/P"),
                       QStringLiteral("booked with Dr. Alice Moreno, Treatment Room 1 and fee 97140, pending")));
    Shot(QStringLiteral("booked"));
}

void DayByRealMouse::CompleteTheAppointment()
{
    // The status picture at the top right of the appointment opens its
    // statuses.
    const int slot = Sql(QStringLiteral("SELECT START_TIME FROM APPOINTMENT WHERE ID = ?"), {FAppointment}).toInt();
    const TPlace at = Must(D->Item({{QStringLiteral("name"), QStringLiteral("grdSchedules")},
                                    {QStringLiteral("text"), FieldFormat::DisplayMinuteOfDay(slot)},
                                    {QStringLiteral("column"), TodayGroup() + QStringLiteral("|Dr. Alice Moreno")}}),
                           QStringLiteral("the appointment"));
    ASSERT_TRUE(at.Found && !at.Hidden);
    D->Click(at.Center());
    D->Click(QPoint(at.Rect.right() - 10, at.Rect.top() + 8));
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("popAppointmentStatus")}, {QStringLiteral("text"), QStringLiteral("Complete")}},
                          QStringLiteral("the status Complete")));
    NoMessage(QStringLiteral("completing"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT STATUS FROM APPOINTMENT WHERE ID = ?"), {FAppointment}, QStringLiteral("C"),
                       QStringLiteral("the appointment is complete")));
    Shot(QStringLiteral("completed"));
}

void DayByRealMouse::OpenTheRecord()
{
    ASSERT_TRUE(Shortcut(QStringLiteral("Clients")));
    TypeInto(Named("edtName"), ClientLast);
    D->Key({QStringLiteral("Return")});
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("grdList")}, {QStringLiteral("text"), ClientName}},
                          QStringLiteral("the client in the list"), 2));
    ASSERT_TRUE(Must(D->Find(Named("edtFirstName")), QStringLiteral("the client's record")).Found);
}

void DayByRealMouse::EnterAService()
{
    ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
    const QString services = QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ? AND FEE_ID = 7");
    const int before = Sql(services, {FIncident}).toInt();
    ASSERT_TRUE(ToolButton(QStringLiteral("New Treatment")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^New Treatments$")));
    Pick(Named("cbxFeeCodes"), QStringLiteral("97110 - Therapeutic exercise"));
    Shot(QStringLiteral("new-treatment"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), QStringLiteral("New Treatments")), QStringLiteral("OK")));
    WindowGone(QStringLiteral("^New Treatments$"));
    NoMessage(QStringLiteral("service"));
    EXPECT_TRUE(Expect(services, {FIncident}, QString::number(before + 1), QStringLiteral("the service is posted")));
}

void DayByRealMouse::TakeAPayment()
{
    ASSERT_TRUE(ToolButton(QStringLiteral("Payments")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^New Payment$")));
    const QJsonObject method{{QStringLiteral("name"), QStringLiteral("cbxMethods")},
                             {QStringLiteral("class"), QStringLiteral("TKCustomEdit")}};
    Pick(method, QStringLiteral("Cash"));
    TypeInto(Named("edtAmount"), QStringLiteral("50"));
    D->Key({QStringLiteral("Tab")});
    Shot(QStringLiteral("payment"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), QStringLiteral("New Payment")), QStringLiteral("OK")));
    WindowGone(QStringLiteral("^New Payment$"));
    NoMessage(QStringLiteral("payment"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT PAYMENTMETHOD_ID || '/' || AMOUNT FROM PAYMENT_HEADER WHERE INCIDENT_ID = ?"), {FIncident},
                       QStringLiteral("6/50"), QStringLiteral("fifty in cash for the incident")));
}

void DayByRealMouse::OpenTheFourAccountViews()
{
    const struct
    {
        const char *Button, *Grid, *Shot;
    } views[] = {{"Activity by services", "grdTransactions", "account-by-service"},
                 {"Activity by invoices", "grdInvoices", "account-by-invoice"},
                 {"Activity by payment", "grdPayments", "account-by-payment"},
                 {"Client Account Summary", "grdAccountSummary", "account-summary"}};
    for (const auto &view : views) {
        SCOPED_TRACE(view.Button);
        ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
        ASSERT_TRUE(ToolButton(QString::fromLatin1(view.Button)));
        // Each view loads its figures before it shows: its grid shown, they are there.
        EXPECT_TRUE(Must(D->Find(Named(view.Grid)), QString::fromLatin1(view.Grid)).Found);
        NoMessage(QString::fromLatin1(view.Shot));
        Shot(QString::fromLatin1(view.Shot));
    }
}

void DayByRealMouse::OpenAppointmentDetail()
{
    ASSERT_TRUE(Shortcut(QStringLiteral("Schedule")));
    const int slot = Sql(QStringLiteral("SELECT START_TIME FROM APPOINTMENT WHERE ID = ?"), {FAppointment}).toInt();
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("grdSchedules")},
                           {QStringLiteral("text"), FieldFormat::DisplayMinuteOfDay(slot)},
                           {QStringLiteral("column"), TodayGroup() + QStringLiteral("|Dr. Alice Moreno")}},
                          QStringLiteral("the appointment")));
    const int before = D->Windows().size();
    ASSERT_TRUE(ToolButton(QStringLiteral("Appointment Detail")));
    EXPECT_TRUE(WaitUntil([&] { return D->Windows().size() > before; }, 5000)) << "Appointment Detail shows";
    Shot(QStringLiteral("appointment-detail"));
    D->Key({QStringLiteral("Escape")});
    EXPECT_TRUE(WaitUntil([&] { return D->Windows().size() == before; }, 5000)) << "Escape closes Appointment Detail";
}

void DayByRealMouse::ReportWithPickedDatePreviewZoomAndEscape()
{
    ASSERT_TRUE(MenuPath({QStringLiteral("Reports"), QStringLiteral("Finances"), QStringLiteral("Payment Journal...")}));
    const QString options = QStringLiteral("Payment Journal Options");
    ASSERT_TRUE(WaitWindow(QStringLiteral("^") + options));
    Shot(QStringLiteral("report-options"));
    // The period starts on the first of the month, picked from the calendar.
    const QJsonObject start{{QStringLiteral("name"), QStringLiteral("edtStartDate")}, {QStringLiteral("window"), options}};
    const TPlace box = Must(D->Find(start), QStringLiteral("the period's start"));
    ASSERT_TRUE(box.Found);
    D->Click(box.Button().isEmpty() ? QPoint(box.Rect.right() - 8, box.Rect.center().y()) : box.Button().center());
    const QDate first(FToday.year(), FToday.month(), 1);
    const QJsonObject day{{QStringLiteral("class"), QStringLiteral("TKCustomDropdownCalendar")},
                          {QStringLiteral("text"), first.toString(Qt::ISODate)}};
    Shot(QStringLiteral("report-calendar"));
    if (ClickItem(day, QStringLiteral("the calendar's first of the month"))) {
        EXPECT_TRUE(WaitUntil([&] { return TextOf(start) == FieldFormat::DisplayDate(first); }, 3000))
            << "a click on the calendar's day picks it: the box shows " << TextOf(start).toStdString();
    }
    if (D->Find({{QStringLiteral("class"), QStringLiteral("TKCustomDropdownCalendar")}}, 0).Found)
        D->Key({QStringLiteral("Escape")});
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Preview"), options), QStringLiteral("Preview")));
    // The preview is titled with the report's template name.
    const QString Preview = QStringLiteral("^Payment ?Journal$");
    ASSERT_TRUE(WaitWindow(Preview));
    const QJsonObject zoomIn = Captioned(QStringLiteral("Zoom in"), QStringLiteral("TKReportPreview"));
    const TPlace zoom = Must(D->Find(zoomIn), QStringLiteral("Zoom in"));
    if (zoom.Found) {
        D->Click(zoom.Center());
        D->Click(zoom.Center());
    }
    Shot(QStringLiteral("report-preview"));
    D->Key({QStringLiteral("Escape")});
    EXPECT_TRUE(WindowGone(Preview)) << "Escape closes the preview";
    EXPECT_TRUE(D->WindowShown(QStringLiteral("^") + options)) << "the options screen stays";
    D->Key({QStringLiteral("Escape")});
    EXPECT_TRUE(WindowGone(QStringLiteral("^") + options)) << "Escape closes the options screen";
    if (D->WindowShown(QStringLiteral("^") + options))
        Click(Captioned(QStringLiteral("Cancel"), options), QStringLiteral("Cancel"));
}

void DayByRealMouse::ProduceAnInvoiceRun()
{
    ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
    ASSERT_TRUE(ToolButton(QStringLiteral("Invoicing")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Produce Client Invoices$")));
    Shot(QStringLiteral("produce-invoices"));
    Click(Named("rbxInvoiceDateToday"), QStringLiteral("today's date"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), QStringLiteral("Produce Client Invoices")), QStringLiteral("OK")));
    NoMessage(QStringLiteral("invoice run"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INCIDENT_ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                       {FIncident}, QStringLiteral("1"), QStringLiteral("the run invoices the incident")));
    Shot(QStringLiteral("invoice-output"));
}

// Dates, times, phones and the day's people each read one way on every
// screen of the day (a text's own fixed form, such as the appointment
// detail's next visit, is left out).
void DayByRealMouse::OneStylePerKindOfValue()
{
    struct TStyle
    {
        const char *Name;
        QRegularExpression Pattern;
    };
    struct TKind
    {
        const char *Name;
        std::vector<TStyle> Styles;
    };
    const auto re = [](const char *APattern) { return QRegularExpression(QString::fromLatin1(APattern)); };
    const std::vector<TKind> kinds = {
        {"date",
         {{"without leading zeros (6/3/2026)", re(R"((?<![\d/])(\d/\d{1,2}|\d{1,2}/\d)/\d{4}(?![\d/]))")},
          {"with leading zeros (06/03/2026)", re(R"((?<![\d/])(0\d/\d\d|\d\d/0\d)/\d{4}(?![\d/]))")},
          {"with a two-digit year (6/3/26)", re(R"((?<![\d/])\d{1,2}/\d{1,2}/\d\d(?![\d/]))")}}},
        {"time",
         {{"9:00 AM", re(R"((?<![\d:])[1-9]:\d\d AM|(?<![\d:])[1-9]:\d\d PM|(?<![\d:])1[0-2]:\d\d [AP]M)")},
          {"9:00 am", re(R"((?<![\d:])\d{1,2}:\d\d ?[ap]m\b)")},
          {"09:00 AM", re(R"((?<![\d:])0\d:\d\d ?[AP]M)")},
          {"9:00AM", re(R"((?<![\d:])\d{1,2}:\d\d[AP]M)")}}},
        {"phone",
         {{"(217) 555-1001", re(R"(\(\d{3}\) \d{3}-\d{4})")},
          {"2175551001", re(R"((?<![\d-])\d{3}555\d{4}(?!\d))")},
          {"217-555-1001", re(R"((?<![\d(])\d{3}-\d{3}-\d{4})")}}},
        {"the client's name",
         {{"<last>, <first>", re("Novak, Ivo")}, {"<first> <last>", re("Ivo Novak")}}},
        {"the provider's name",
         {{"<last>, <first>", re("Adams, Claire")}, {"<first> <last>", re("Claire Adams")}}},
    };
    for (const TKind &kind : kinds) {
        QStringList seen;
        for (const TStyle &style : kind.Styles)
            for (const auto &[screen, shown] : std::as_const(FTexts)) {
                QString text = shown;
                text.remove(QRegularExpression(QStringLiteral("Next Appointment Date: [^\n]*")));
                if (const QRegularExpressionMatch m = style.Pattern.match(text); m.hasMatch()) {
                    seen << QStringLiteral("%1 (\"%2\" on %3)").arg(QString::fromLatin1(style.Name), m.captured(0), screen);
                    break;
                }
            }
        EXPECT_LE(seen.size(), 1) << "the day shows the " << kind.Name << " in " << seen.size()
                                  << " styles: " << seen.join(QStringLiteral("; ")).toStdString();
    }
}

TEST_P(DayByRealMouse, TheDayThroughTheWindowSystem)
{
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(D->Start()) << D->Error().toStdString();
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(NewClientWithIncidentAndBillingRule());
    ASSERT_NO_FATAL_FAILURE(BookWithFeeCodeAndRoom());
    ASSERT_NO_FATAL_FAILURE(CompleteTheAppointment());
    ASSERT_NO_FATAL_FAILURE(EnterAService());
    ASSERT_NO_FATAL_FAILURE(TakeAPayment());
    ASSERT_NO_FATAL_FAILURE(OpenTheFourAccountViews());
    ASSERT_NO_FATAL_FAILURE(OpenAppointmentDetail());
    ASSERT_NO_FATAL_FAILURE(ReportWithPickedDatePreviewZoomAndEscape());
    ASSERT_NO_FATAL_FAILURE(ProduceAnInvoiceRun());
    OneStylePerKindOfValue();
    std::cout << "DayByRealMouse: the day at " << GetParam().width() << "x" << GetParam().height() << " took "
              << clock.elapsed() / 1000.0 << " s" << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Screens, DayByRealMouse, ::testing::Values(QSize(1920, 1080), QSize(1366, 768)),
                         [](const ::testing::TestParamInfo<QSize> &AInfo) {
                             return "At" + std::to_string(AInfo.param.width()) + "x" + std::to_string(AInfo.param.height());
                         });

} // namespace DayByRealMouseTestLocal
