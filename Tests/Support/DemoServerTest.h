// Server tests against the development server on an in-memory database with
// its demo rows, driven through the real transport by the demo administrator
// signed in at office 1.
#pragma once

#include "Core/KalmoraServer.h"
#include "DB.h"
#include "TransportSignIn.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <utility>

// A report call's named parameters, in the order sent.
using TDemoReportParams = QList<std::pair<const char *, QVariant>>;

class TDemoServerTest : public ::testing::Test
{
protected:
    // The report service most server tests call; a test's own file-level
    // constant of the same name would clash with another's in a unity batch.
    static inline const QString Report = QStringLiteral("SERVICE_REPORT");
    TKalmoraServer Server;
    std::unique_ptr<TKalmoraAppTransportClient> Client;

    // The Monday of the demo's appointment week, the week that holds today.
    static QDate DemoMonday()
    {
        const QDate today = QDate::currentDate();
        return today.addDays(1 - today.dayOfWeek());
    }
    // The demo dates Okafor's two invoiced services back from today (45 and 130 days); a test of
    // fixed periods pins them to fixed days, so she stays out of November whatever the day.
    void PinOkaforsServices()
    {
        Server.Exec(QStringLiteral("UPDATE SERVICE_TRANSACTION SET SERVICE_DATE = CASE ID WHEN 5242 THEN '2026-10-30' "
                                   "ELSE '2026-08-06' END WHERE ID IN (5242, 5243)"));
    }

    // The demo area named ("North", "South", "Downtown"), its ID above 0.
    int DemoArea(const char *AName)
    {
        return Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM DISTRICT WHERE DESCRIPTION = ?"), {QString::fromLatin1(AName)})
            .toInt();
    }
    // Puts the demo office (ID 1) in the area; its location row keeps it.
    void PutTheOfficeInArea(int AArea)
    {
        Server.Exec(QStringLiteral("INSERT OR IGNORE INTO LOCATION (ID) VALUES (1)"));
        Server.Exec(QStringLiteral("UPDATE LOCATION SET DISTRICT_ID = ? WHERE ID = 1"), {AArea});
    }

    using TParams = TDemoReportParams;
    // What a null field reads as in Rows.
    QString NullText;

    // The rows of a report function, one text a row: the fields asked joined by "|".
    QStringList Rows(const char *AFunction, const TParams &AParams, const QStringList &AFields)
    {
        QStringList names;
        QVariantList values;
        for (const auto &[name, value] : AParams) {
            names << QLatin1String(name);
            values << value;
        }
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(Report, QLatin1String(AFunction), names, values));
        if (!ds)
            return {QStringLiteral("<no answer>")};
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const QString &f : AFields)
                row << (ds->FieldByName(f)->IsNull() ? NullText : ds->FieldByName(f)->AsString());
            out << row.join(u'|');
        }
        return out;
    }

    // The server's refusal of a report call, empty when it answered.
    QString Refusal(const char *AFunction, const TParams &AParams)
    {
        try {
            Rows(AFunction, AParams, {});
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // A new user holding only ARights (each at every office), signed in at
    // office 1 as Client in place of the administrator; answers his ID.
    int SignInHolding(const QString &AName, std::initializer_list<int> ARights)
    {
        const QString password = AName + QStringLiteral("#2026!");
        const int user = Server.AddUser(AName, password, AName, 1);
        const QStringList offices = Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM LOCATIONS")).toString().split(u',');
        for (const int right : ARights)
            for (const QString &office : offices)
                Server.SetPrivilege(user, office.toInt(), right, 0x8000 | 7);
        SignInTransport(Client, Server.Port(), AName, password, 1);
        return user;
    }

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(
            SignInTransport(Client, Server.Port(), QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};
