// The booking, rate and incident requests of the screen base: the JSON texts
// the server reads member by member, and the rate query's parameters.
#include "Currency.h"
#include "DateUtils.h"
#include "Shell/KalmoraModule.h"
#include "MemTable.h"
#include "Variants.h"

#include "ServerlessResources.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace ModuleFormBookingTestLocal {

// Checks what a bare TKalmoraModuleForm hands to the server, without a server. Each test puts a
// recording resources object in place, calls one request method of the form, then reads the
// recorded service name and arguments back. Function calls are answered from Answer and queries
// from RateRow, so a test sets these before the call they are meant for. LastArgs and LastParams
// hold only the latest request, while Calls keeps growing. The booking tests compare the JSON as
// raw text, because a parsed QJsonObject no longer shows the order in which members were written.
class TBookingResources : public TServerlessResources
{
public:
    QVariant CallFunc(const QString &S, const QString &F, const QVariantList &Args) override
    {
        Calls << S + QLatin1Char('.') + F;
        LastArgs = Args;
        return Answer;
    }
    // Hands out the table made by the test and lets go of it. After that RateRow is null, so a
    // further query gets a null dataset unless the test fills RateRow again.
    TDataSet *OpenQuery(const QString &S, const QString &F, const QStringList &Params,
                        const QVariantList &Args) override
    {
        Calls << S + QLatin1Char('.') + F;
        LastParams = Params;
        LastArgs = Args;
        return RateRow.release();
    }

    QStringList Calls, LastParams;
    QVariantList LastArgs;
    QVariant Answer = QStringLiteral("{\"id\":12}");
    std::unique_ptr<TMemTable> RateRow;
};

// The member names of a JSON object text, in the order written.
QStringList KeysInOrder(const QString &AJson)
{
    // A name counts only directly after a brace or comma and only in lower-case letters. In
    // {"id":12,"notes":"n"} this finds id and notes. A blank after the comma, a digit or a capital
    // would make the name drop out and the order check fail.
    QStringList keys;
    static const QRegularExpression key(QStringLiteral("[{,]\"([a-z]+)\":"));
    for (auto it = key.globalMatch(AJson); it.hasNext();)
        keys << it.next().captured(1);
    return keys;
}

} // namespace ModuleFormBookingTestLocal

using namespace ModuleFormBookingTestLocal;

TEST(ModuleFormBooking, BlockingIsOneUnindentedObjectInTheServersOrder)
{
    // Nothing passes res to the form, yet the form's requests land in it. It is declared first so
    // that it is there before the form and is destroyed after it.
    TBookingResources res;
    TKalmoraModuleForm form;
    // Day 45657 plus 8/24, about 45657.333. The end, half a day later, is about 45657.833, so
    // rounding instead of dropping the time would move it to 45658.
    const double start = DateTimeToDayNumber(QDateTime(QDate(2024, 12, 31), QTime(8, 0)));
    const QString answer = form.AddBlocking(3, 480, start, start + 0.5, 60, QStringLiteral("Caf\u00e9"), 5, 0,
                                            QStringLiteral("n"), 7, 8, 9, QStringLiteral("W"), 1, 2, true, false,
                                            true, false, false, false, false, 4, QStringLiteral("O"), 0.0,
                                            QStringLiteral("B"), true, false);
    EXPECT_EQ(answer, QStringLiteral("{\"id\":12}"));
    ASSERT_EQ(res.Calls, QStringList{QStringLiteral("SERVICE_SCHEDULE.AddBlocking")});
    ASSERT_EQ(res.LastArgs.size(), 1);
    const QString json = res.LastArgs.first().toString();
    EXPECT_FALSE(json.contains(QLatin1Char('\n')));
    EXPECT_FALSE(json.contains(QLatin1String(": ")));
    // The comma right after the number matters: a date written with its time, such as 45657.333,
    // would not match.
    EXPECT_TRUE(json.contains(QLatin1String("\"startdate\":45657,"))) << json.toStdString();
    EXPECT_TRUE(json.contains(QLatin1String("\"enddate\":45657,"))) << json.toStdString();
    // The doubled backslash makes this look for the six characters of the escape itself, so the
    // accented letter has to leave the form as plain ASCII.
    EXPECT_TRUE(json.contains(QLatin1String("\"description\":\"Caf\\u00e9\""))) << json.toStdString();
    EXPECT_TRUE(json.contains(QLatin1String("\"monday\":true,\"tuesday\":false")));
    // The order is not that of the method's arguments: 480, the start in minutes (8 * 60), is
    // passed second but starttime is the fourth member.
    EXPECT_EQ(KeysInOrder(json),
              (QStringList{"locationid", "startdate", "enddate", "starttime", "duration", "expirydate", "endperiod",
                           "endduration", "description", "colorid", "feeid", "notes", "presourceid", "rresourceid",
                           "eresourceid", "recurrencetype", "recurrenceday", "recurrenceweek", "monday", "tuesday",
                           "wednesday", "thursday", "friday", "saturday", "sunday", "bookoption",
                           "donotcountasavailabletime", "copynotes"}));
    // The escape is only a way of writing: a JSON parser has to give the accented letter back.
    EXPECT_EQ(QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("description")).toString(),
              QStringLiteral("Caf\u00e9"));
}

TEST(ModuleFormBooking, AppointmentWritesItsMembersInTheTablesOrder)
{
    TBookingResources res;
    TKalmoraModuleForm form;
    // Day 45719 plus 14.5/24, about 45719.604. The same time is passed again below as 870 minutes,
    // 14 * 60 + 30.
    const double start = DateTimeToDayNumber(QDateTime(QDate(2025, 3, 3), QTime(14, 30)));
    form.AddAppointment(3, 44, start, start, 870, 30, true, 2, 6, 0, 0, QStringLiteral("P"), QStringLiteral("x"), 7,
                        0, 0, QStringLiteral(""), 0, 0, false, false, false, false, false, false, false, 0,
                        QStringLiteral(""), start + 30.5, QStringLiteral("S"), false, 11, true, false);
    ASSERT_EQ(res.Calls, QStringList{QStringLiteral("SERVICE_SCHEDULE.AddAppointment")});
    const QString json = res.LastArgs.first().toString();
    EXPECT_EQ(KeysInOrder(json),
              (QStringList{"incidentid", "locationid", "startdate", "enddate", "starttime", "duration", "expirydate",
                           "endperiod", "endduration", "confirmed", "colorid", "feeid", "treatmentplanscheduleid",
                           "waitinglistid", "status", "notes", "presourceid", "rresourceid", "eresourceid",
                           "recurrencetype", "recurrenceday", "recurrenceweek", "monday", "tuesday", "wednesday",
                           "thursday", "friday", "saturday", "sunday", "bookoption", "copynotes",
                           "treatmentlocationid", "athome", "telehealth"}));
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    // toInt gives 0 for a number with a fraction, so this also proves that the time of day was
    // dropped.
    EXPECT_EQ(o.value(QStringLiteral("startdate")).toInt(), 45719);
    // The expiry passed is start + 30.5, about 45750.104: the half day carries past midnight, so
    // the whole day is 31 after the start, not 30.
    EXPECT_EQ(o.value(QStringLiteral("expirydate")).toInt(), 45750);
    EXPECT_TRUE(o.value(QStringLiteral("confirmed")).isBool());
    EXPECT_TRUE(o.value(QStringLiteral("athome")).toBool());
    EXPECT_EQ(o.value(QStringLiteral("status")).toString(), QStringLiteral("P"));
}

TEST(ModuleFormBooking, IncidentRateSendsItsParametersAndReadsTheRow)
{
    TBookingResources res;
    TKalmoraModuleForm form;
    Currency rate4, units, hourly;
    // The two start values differ from what the method must leave behind, so an output it failed
    // to reset would show.
    bool special = true;
    int extension = 5;
    // No row: every output at its start value.
    EXPECT_EQ(form.GetIncidentRate(4, 0, 9, 30, 1, 1, Currency::Parse(QStringLiteral("1.5")), 2, QVariant(), rate4,
                                   units, hourly, special, extension),
              Currency());
    EXPECT_FALSE(special);
    EXPECT_EQ(extension, -1);
    // The query's order differs from the method's: the rate is the last input of the call but the
    // fourth parameter here, which moves the units to position 7 and the payor to position 8.
    EXPECT_EQ(res.LastParams, (QStringList{"IncidentID", "FeePackageID", "FeeID", "Rate", "Duration", "Visits",
                                           "Quantity", "Units", "PayorID"}));
    EXPECT_FALSE(res.LastArgs.at(3).isValid()); // the caller had no rate
    EXPECT_EQ(VarToCurrency(res.LastArgs.at(7)), Currency::Parse(QStringLiteral("1.5")));

    // The first call ran with RateRow empty and so got no dataset. This one gets a single row, in
    // which RATE_4 and RATE_UNITS stay null.
    res.RateRow = std::make_unique<TMemTable>();
    for (const char *name : {"RATE", "RATE_4", "RATE_UNITS", "HOURLY_RATE"})
        res.RateRow->FieldDefs().Add(QString::fromLatin1(name), ftCurrency);
    res.RateRow->FieldDefs().Add(QStringLiteral("SPECIAL"), ftString, 1);
    res.RateRow->FieldDefs().Add(QStringLiteral("EXTENSIONTYPE_ID"), ftInteger);
    res.RateRow->CreateDataSet();
    res.RateRow->Append();
    res.RateRow->FieldByName(QStringLiteral("RATE"))->SetAsCurrency(Currency::Parse(QStringLiteral("85.25")));
    res.RateRow->FieldByName(QStringLiteral("HOURLY_RATE"))->SetAsCurrency(Currency::Parse(QStringLiteral("120")));
    res.RateRow->FieldByName(QStringLiteral("SPECIAL"))->SetAsString(QStringLiteral("Y"));
    res.RateRow->FieldByName(QStringLiteral("EXTENSIONTYPE_ID"))->SetAsInteger(3);
    // Append only opens a new record; Post stores it, so the row is complete before the query
    // hands the table over.
    res.RateRow->Post();
    // The caller now offers a rate of 10, but the result has to be the row's 85.25.
    EXPECT_EQ(form.GetIncidentRate(4, 0, 9, 30, 1, 1, Currency(), 2, QVariant(10), rate4, units, hourly, special,
                                   extension),
              Currency::Parse(QStringLiteral("85.25")));
    EXPECT_EQ(hourly, Currency::Parse(QStringLiteral("120")));
    // The text Y in the row becomes true, and the extension type replaces the -1 that stands for
    // no row.
    EXPECT_TRUE(special);
    EXPECT_EQ(extension, 3);
}

TEST(ModuleFormBooking, ClientIncidentsAskWithTheDischargedFlag)
{
    TBookingResources res;
    TKalmoraModuleForm form;
    res.Answer = QStringLiteral("Back pain (01/02/2025)=4");
    EXPECT_EQ(form.ClientActiveIncidents(-1, 17, false), QStringLiteral("Back pain (01/02/2025)=4"));
    ASSERT_EQ(res.LastArgs.size(), 4);
    // The request puts the client first and moves the method's first argument, -1, to third place.
    // The flag travels as Y or N, not as a boolean.
    EXPECT_EQ(res.LastArgs.at(0).toInt(), 17);
    EXPECT_EQ(res.LastArgs.at(1).toString(), QStringLiteral("N"));
    EXPECT_EQ(res.LastArgs.at(2).toInt(), -1);
    form.ClientActiveIncidents(3, 17, true);
    EXPECT_EQ(res.LastArgs.at(1).toString(), QStringLiteral("Y"));
}
