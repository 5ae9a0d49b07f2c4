// The personal settings the settings dialogs edit: "USER_SETTING" answers and
// accepts the same USER_SETTINGS row the client reloads its settings from, so
// what a dialog saves is what the next settings load sees.
#include "KalmoraServer.h"

#include "KalmoraServerDB.h"

#include <QSqlQuery>

namespace {

const QString Lookup = QStringLiteral("SERVICE_LOOKUP");
const QString Table = QStringLiteral("USER_SETTINGS");

// Personal settings of the dialogs that the built-in table lacks.
const char *const NoteColumns[] = {"NOTES_SHOWINLISTVIEWS", "NOTES_SHOWCOVERAGE", "NOTES_SHOWRECEIVABLES",
                                   "SHOW_LASTUPDATES",      "SHOW_ALLINCIDENTS_BALANCE", "NOTES_SHOWEXPIRED"};

void CreateSchema(TKalmoraServer &server)
{
    for (const char *column : NoteColumns)
        server.EnsureColumn(Table, QString::fromLatin1(column), QStringLiteral("VARCHAR(1) DEFAULT 'N'"));
}

TSOAReply UserSetting(TKalmoraServer &server, TKalmoraServer::TCall &call)
{
    // The signed-in user's row unless another user is asked for.
    const QVariant asked = call.Param(QStringLiteral("UserID"));
    const int userID = asked.isNull() ? call.Session.UserID : asked.toInt();
    TSOAReply reply;
    server.Run([&](QSqlDatabase &db) {
        // Every user has a row to edit: a dialog saves changes, not new records.
        if (userID > 0 && !call.DefinitionsOnly())
            SQLExec(db, QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {userID});
        reply.ResultStream = server.QueryStream(db, QStringLiteral("SELECT * FROM USER_SETTINGS WHERE USERID = ?"),
                                                {userID}, call.DefinitionsOnly(), Table, QStringLiteral("USERID"));
    });
    return reply;
}

void Register(TKalmoraServer &server)
{
    server.RegisterFunction(Lookup, QStringLiteral("USER_SETTING"), UserSetting);
    server.AllowChanges(Table);
}

const TKalmoraServerAreaRegistrar SettingsArea({"Settings", CreateSchema, Register, nullptr});

} // namespace
