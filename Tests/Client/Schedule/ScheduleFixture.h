// The appointment book under test without a server: a signed-in user at
// office 1, and the answers of the book's start (locations, the office's
// day, the resource list, the columns and the appointments) built from
// small descriptions.
#pragma once

#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "DateUtils.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.User.h"
#include "Schedule/KalmoraScheduleModule.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace ScheduleTest {

// A Monday, the first day of the week the book shows without the practice's
// setting, so that the week holds the days the tests use.
inline const QDate Monday(2026, 3, 2);

// One resource's column on one day. Start and End are minutes after midnight, so the defaults 480
// and 1020 mean 8:00 to 17:00. ResourceID and Date have no default and must be given.
struct TColumnRow
{
    int ResourceID;
    QDate Date;
    int Start = 480, End = 1020;
    int LocationID = 1;
    QString Note = QString();
    QString LocationName = QStringLiteral("Main");
};

// One appointment as a test describes it. Start is in minutes after midnight and Duration in
// minutes. The end is not stored here, because ApptRows works it out.
struct TApptRow
{
    int ID;
    int ResourceID;
    QDate Date;
    int Start, Duration;
    QString Status = QStringLiteral("P");
    int ClientID = 100;
    int LocationID = 1;
    bool Confirmed = false;
    QString Notes = QString();
};

// The caller owns the returned table until it is handed on as a prepared answer.
inline TMemTable *ColumnRows(const QList<TColumnRow> &ARows)
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("GetScheduledResources"));
    for (const TColumnRow &r : ARows) {
        t->Append();
        t->FieldByName("RESOURCE_ID")->SetAsInteger(r.ResourceID);
        t->FieldByName("RESOURCE_DATE")->SetAsDateTime(r.Date.startOfDay());
        // Qt counts Monday as 1 to Sunday as 7, and the remainder turns Sunday into 0 while the
        // other days keep their number. The fixture's Monday gives 1 % 7 = 1.
        t->FieldByName("WEEK")->SetAsInteger(r.Date.dayOfWeek() % 7);
        t->FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Resource %1").arg(r.ResourceID));
        t->FieldByName("START_TIME")->SetAsInteger(r.Start);
        t->FieldByName("END_TIME")->SetAsInteger(r.End);
        t->FieldByName("LOCATION_ID")->SetAsInteger(r.LocationID);
        t->FieldByName("LOCATION_NAME")->SetAsString(r.LocationName);
        // Without a note both note fields stay unset, so a column with an empty note is the same
        // as one without a note. With a note the ID follows from the resource: resource 11 gets
        // note 911.
        if (!r.Note.isEmpty()) {
            t->FieldByName("SCHEDULINGNOTE_ID")->SetAsInteger(900 + r.ResourceID);
            t->FieldByName("SCHEDULINGNOTE")->SetAsString(r.Note);
        }
        t->Post();
    }
    // Appending leaves the cursor on the last row, so it goes back for a reader that walks from
    // the current row to the end.
    t->First();
    return t;
}

// The declared appointment fields and the flags the appointment record
// reads besides.
inline TMemTable *ApptRows(const QList<TApptRow> &ARows)
{
    // This table only lends its field definitions and is freed on return. The rows go into a
    // second table, because that one needs more fields than the declared ones.
    std::unique_ptr<TMemTable> declared(
        TFakeResources::Table(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("GetAppointments")));
    auto *t = new TMemTable;
    for (TField *f : declared->Fields())
        t->FieldDefs().Add(f->FieldName(), f->DataType(), f->Size());
    // The extra flags are added only where the declaration lacks them, so a flag declared later
    // does not end up defined twice.
    for (const char *n : {"WC", "WEB_BYCLIENT", "TELEHEALTH", "TELEHEALTH_URL"})
        if (!declared->FindField(QLatin1String(n)))
            t->FieldDefs().Add(QLatin1String(n), ftString, 1024);
    // The definitions must be complete before this call, since the data set is built from them.
    t->CreateDataSet();
    for (const TApptRow &a : ARows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(a.ID);
        t->FieldByName("RESOURCE_ID")->SetAsInteger(a.ResourceID);
        t->FieldByName("GROUP_ID")->SetAsInteger(0);
        t->FieldByName("APPOINTMENT_DATE")->SetAsDateTime(a.Date.startOfDay());
        t->FieldByName("START_TIME")->SetAsInteger(a.Start);
        t->FieldByName("DURATION")->SetAsInteger(a.Duration);
        // The end is derived so that it cannot disagree with the start: Start 540 and Duration 30
        // give 570, which is 9:30.
        t->FieldByName("END_TIME")->SetAsInteger(a.Start + a.Duration);
        t->FieldByName("STATUS")->SetAsString(a.Status);
        t->FieldByName("CLIENT_ID")->SetAsInteger(a.ClientID);
        t->FieldByName("LOCATION_ID")->SetAsInteger(a.LocationID);
        t->FieldByName("COLOR")->SetAsInteger(0x80FFFF);
        t->FieldByName("DESCRIPTION")->SetAsString(QStringLiteral("Appt %1").arg(a.ID));
        t->FieldByName("CONFIRMED")->SetAsString(a.Confirmed ? QStringLiteral("Y") : QStringLiteral("N"));
        t->FieldByName("NOTES")->SetAsString(a.Notes);
        t->Post();
    }
    t->First();
    return t;
}

// Only MONDAY is switched on, and the other weekday fields stay unset. That fits the date Open
// uses by default; a test on another weekday has to set that day's field itself.
inline TMemTable *LocationRow(int AStart, int AEnd, int AInterval)
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("LOCATION_SCHEDULE"));
    t->Append();
    t->FieldByName("START_TIME")->SetAsInteger(AStart);
    t->FieldByName("END_TIME")->SetAsInteger(AEnd);
    t->FieldByName("APPOINTMENT_LABEL_INTERVAL")->SetAsInteger(AInterval);
    t->FieldByName("MONDAY")->SetAsString(QStringLiteral("Y"));
    t->Post();
    t->First();
    return t;
}

// Each pair is (ID, type), and the list order is kept. The pair (11, 0) becomes an object with id
// 11, resourcetype 0 and description "R11".
inline QString ResourcesJson(const QList<std::pair<int, int>> &AIDsAndTypes)
{
    QJsonArray a;
    for (const auto &[id, type] : AIDsAndTypes)
        a.append(QJsonObject{{"resourcetype", type}, {"description", QStringLiteral("R%1").arg(id)}, {"id", id}});
    return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
}

// A test first queues the answers with AnswerStart or OpenBook and then opens the module, because
// showing it sends the requests at once. GoogleTest builds a new fixture object for each test, so
// no answers carry over.
class ScheduleBook : public ::testing::Test
{
protected:
    TScreenHost Host;
    static constexpr int Session = 55;

    void SetUp() override
    {
        SignIn({{10030, 0x8007}, {21010, 0x8007}, {21013, 0x8007}}, {1});
    }

    // Writes one permission row for each right at each location, so two locations and three rights
    // give six rows. The login location stays 1 whatever ALocations holds.
    void SignIn(const QList<QPair<int, int>> &ARights, const QList<int> &ALocations)
    {
        TKalmoraUser *u = Host.Resources.User();
        u->Signin(QStringLiteral("S1"), QJsonObject{{"userid", 7}, {"name", "tester"}, {"loginlocationid", 1},
                                                    {"servicelocationid", 1}, {"sessionid", Session}});
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        for (int location : ALocations)
            for (const auto &r : ARights) {
                t->Append();
                // The key joins location and module: right 10030 at location 1 is stored as
                // "1.10030".
                t->FieldByName("SECURITY_ID")->SetAsString(QStringLiteral("%1.%2").arg(location).arg(r.first));
                t->FieldByName("PRIVILEGE")->SetAsInteger(r.second);
                t->Post();
            }
        t->First();
        u->LoadPermissions(t);
        delete t;
    }

    // The answers of one start of the book.
    void AnswerStart(const QString &ALocations, TMemTable *ALocationRow, const QString &AResources, TMemTable *AColumns,
                     TMemTable *AAppointments)
    {
        Host.Resources.Answer(QStringLiteral("UserLocations"), ALocations);
        Host.Resources.Answer(QStringLiteral("LOCATION_SCHEDULE"), QVariant(), ALocationRow);
        Host.Resources.Answer(QStringLiteral("Resources"), AResources);
        AnswerLoad(AColumns, AAppointments);
    }
    // Queues what a load of the grid asks for, apart from the start's other answers, so a test can
    // also use it for a later reload.
    void AnswerLoad(TMemTable *AColumns, TMemTable *AAppointments)
    {
        Host.Resources.Answer(QStringLiteral("GetScheduledResources"), QVariant(), AColumns);
        // A null table queues nothing, which leaves the appointment request without a prepared
        // answer from this call.
        if (AAppointments)
            Host.Resources.Answer(QStringLiteral("GetAppointments"), QVariant(), AAppointments);
    }

    // Returns null when no module became active or its form is of another class, so a test should
    // check the result before using it.
    TKalmoraScheduleModuleForm *Open(const QStringList &AParams = {}, const QVariantList &AArgs = {})
    {
        QStringList params = AParams;
        QVariantList args = AArgs;
        // Names and values are parallel lists, so both grow together and the date's value keeps
        // the position of its name. A CurrentDate given by the caller wins over the default
        // Monday.
        if (!params.contains(QStringLiteral("CurrentDate"))) {
            params << QStringLiteral("CurrentDate");
            args << QVariant(Monday.startOfDay());
        }
        // Showing the module runs the view's start once.
        Host.Manager->ShowModule(QStringLiteral("M_A_3"), params, args);
        TKCustomModule *m = Host.Manager->ActiveModule();
        Pump();
        return m ? qobject_cast<TKalmoraScheduleModuleForm *>(m->Form()) : nullptr;
    }

    // A book of office 1 (8:00 to 17:00 in 15 minutes) with these columns
    // and appointments.
    TKalmoraScheduleModuleForm *OpenBook(const QList<TColumnRow> &AColumns, const QList<TApptRow> &AAppts)
    {
        // The hours 480 to 1020 at 15 minutes make 36 intervals. The columns should use resource
        // 11, the one listed here beside -1.
        AnswerStart(QStringLiteral("Main=1"), LocationRow(480, 1020, 15), ResourcesJson({{-1, 0}, {11, 0}}),
                    ColumnRows(AColumns), ApptRows(AAppts));
        return Open();
    }

    static void Pump()
    {
        // Handling one event can queue another, so several rounds are run. The number is fixed, so
        // work that waits for a timer may still be pending afterwards.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

} // namespace ScheduleTest
