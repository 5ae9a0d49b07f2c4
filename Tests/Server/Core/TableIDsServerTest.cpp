// One source of IDs per table. Every counter the screens draw new IDs from
// numbers tables of the schema; each table a screen saves (its owners in the
// catalogue) that a counter numbers takes its IDs from that one counter,
// whether the server makes the row or a screen does: a row the server makes
// before a screen draws, and a row the server makes after a screen drew but
// before it saved, both leave the screen's ID free. The front desk's roads:
// the book's move to the waiting list, then a new entry on the waiting list
// screen, and the reverse; the same for a contact-log entry.
#include "DemoServerTest.h"
#include "Catalogue/KalmoraTableRights.h"
#include "Core/KalmoraServerArea.h"
#include "DB.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"

#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace TableIDsServerTestLocal {

class TableIDsServer : public TDemoServerTest
{
protected:
    bool HasColumn(const QString &ATable, const QString &AColumn)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE UPPER(name) = ?"),
                             {ATable, AColumn})
                   .toInt()
               > 0;
    }
    int Draw(const QString &ASequence)
    {
        return VarToInt(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"), {ASequence, 1}));
    }
    // A row the server makes in ATable, numbered as its handlers number
    // theirs: a copy of one of its rows (its links, so that the table's
    // triggers find what they look up), a required text made unique.
    int ServerRow(const QString &ATable)
    {
        int id = 0;
        Server.Run([&](QSqlDatabase &db) {
            id = KalmoraServerSecuritySequences::NextTableID(db, ATable);
            QStringList columns{QStringLiteral("ID")}, values{QStringLiteral("?")};
            QSqlQuery q = SQLExec(db, QStringLiteral("SELECT name, \"notnull\" = 1 AND dflt_value IS NULL AND UPPER(type) "
                                                     "LIKE '%CHAR%' FROM pragma_table_info(?) WHERE UPPER(name) <> 'ID'"),
                                  {ATable});
            while (q.next()) {
                columns << q.value(0).toString();
                values << (q.value(1).toBool() ? QStringLiteral("'r%1'").arg(id) : q.value(0).toString());
            }
            const QString insert = QStringLiteral("INSERT INTO %1 (%2) ").arg(ATable, columns.join(u','));
            if (SQLScalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(ATable)).toInt() > 0)
                SQLExec(db, insert + QStringLiteral("SELECT %1 FROM %2 WHERE ID = (SELECT MIN(ID) FROM %2)")
                                         .arg(values.join(u','), ATable),
                        {id});
            else
                SQLExec(db, QStringLiteral("INSERT INTO %1 (ID) VALUES (?)").arg(ATable), {id});
        });
        return id;
    }
    bool Taken(const QString &ATable, int AID)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(ATable), {AID}).toInt() > 0;
    }
};

} // namespace TableIDsServerTestLocal

using TableIDsServerTestLocal::TableIDsServer;

TEST_F(TableIDsServer, EveryCounterNumbersTablesOfTheSchemaAndEachTableHasOne)
{
    using namespace KalmoraServerSecuritySequences;
    // A new client's file number and a card transaction's receipt are texts
    // the practice or the card program may also make: those counters number
    // no table's rows.
    const QSet<QString> ofNoTable{QStringLiteral("SEQ_FILENUMBER"), QStringLiteral("SEQ_RECEIPT")};
    // Documents and the portal's stored files are numbered from one counter
    // under both names.
    const QSet<QString> sharedCounter{QStringLiteral("SEQ_STORAGE"), QStringLiteral("SEQ_DOCUMENT")};
    QHash<QString, QStringList> numberedBy; // "TABLE" -> the counters numbering its ID
    std::cout << "[ counters ]";
    for (const QString &name : KnownSequenceNames()) {
        const auto tables = SequenceTables(name);
        EXPECT_EQ(tables.isEmpty(), ofNoTable.contains(name)) << name.toStdString();
        QStringList shown;
        for (const auto &[table, column] : tables) {
            EXPECT_TRUE(HasColumn(table, column)) << name.toStdString() << " names " << table.toStdString() << "."
                                                  << column.toStdString() << ", which the schema does not hold";
            shown << table + u'.' + column;
            if (column == QLatin1String("ID") && !(sharedCounter.contains(name) && name != QLatin1String("SEQ_STORAGE")))
                numberedBy[table] << name;
        }
        std::cout << " " << name.toStdString() << "=" << (shown.isEmpty() ? "-" : shown.join(u'+').toStdString());
    }
    std::cout << "\n";
    for (auto it = numberedBy.cbegin(); it != numberedBy.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.key().toStdString() << " numbered by " << it.value().join(u',').toStdString();
}

// For every table a screen saves and a counter numbers: a row the server
// makes, then the screen's draw; the screen's draw, then a row the server
// makes before the screen saves; both screen rows save.
TEST_F(TableIDsServer, ARowTheServerMakesAndARowAScreenMakesNeverShareAnID)
{
    using namespace KalmoraServerSecuritySequences;
    QStringList walked;
    for (const QString &name : KnownSequenceNames()) {
        for (const auto &[table, column] : SequenceTables(name)) {
            if (column != QLatin1String("ID") || KalmoraTableModules(table).isEmpty() || walked.contains(table))
                continue;
            SCOPED_TRACE(table.toStdString());
            walked << table;
            const int serverFirst = ServerRow(table);
            const int drawn = Draw(name);
            EXPECT_FALSE(Taken(table, drawn)) << "drawn after the server's row " << serverFirst;
            const int serverMeanwhile = ServerRow(table);
            EXPECT_NE(serverMeanwhile, drawn) << "the server took the ID the screen holds";
            EXPECT_FALSE(Taken(table, drawn) && serverMeanwhile == drawn);
            const int drawnAgain = Draw(name);
            EXPECT_FALSE(Taken(table, drawnAgain)) << "drawn after the server's row " << serverMeanwhile;
        }
    }
    walked.sort();
    std::cout << "[ tables ] " << walked.size() << ": " << walked.join(u' ').toStdString() << "\n";
    EXPECT_TRUE(walked.contains(QStringLiteral("WAITING_LIST")) && walked.contains(QStringLiteral("CONTACT_LOG")));
}

// The front desk moves a client's appointment to the waiting list from the
// book and files a contact-log entry with it; then enters a new waiting-list
// entry and a new contact-log entry on their screens, each numbered from its
// counter as the screens do: both save, and the reverse (the screen draws,
// the book moves another appointment, the screen saves) too.
TEST_F(TableIDsServer, TheFrontDesksWaitingListAndContactLogEntriesSaveBesideTheBooksOwn)
{
    // The book's status changes, the waiting list and the contact log.
    SignInHolding(QStringLiteral("desk"), {22500, 10091, 10019, 10011});
    const QString appointments = QStringLiteral("SELECT ID, CLIENT_ID FROM APPOINTMENT WHERE CLIENT_ID > 0 AND STATUS NOT IN "
                                                "('X', 'R', 'T') AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY ID LIMIT 1 OFFSET %1");
    const int client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM (%1)").arg(appointments.arg(0))).toInt();
    ASSERT_GT(client, 0);
    const auto moveToWaitingList = [&](int AOffset) {
        const int appointment = Server.Scalar(appointments.arg(AOffset)).toInt();
        const int entry = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("MoveToWaitingList"),
                                                    {appointment, QStringLiteral("Called to cancel"), QStringLiteral("Y"),
                                                     QStringLiteral("Cancelled")}));
        EXPECT_GT(entry, 0);
        return entry;
    };
    // A screen's new entry: the ID it drew, saved through the screen's dataset.
    const auto saveWaitingListEntry = [&](int AID) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("WAITLISTING_DETAIL"),
                                                       {QStringLiteral("WaitingListID")}, {-1}));
        ds->Append();
        ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(AID);
        ds->FieldByName(QStringLiteral("CLIENT_ID"))->SetAsInteger(client);
        ds->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->SetAsInteger(1);
        ds->FieldByName(QStringLiteral("REQUEST_DATE"))->SetAsDateTime(QDate::currentDate().startOfDay());
        ds->Post();
        Client->ApplyChange(QStringLiteral("SERVICE_OPERATION.WAITLISTING_DETAIL"), ds.get());
    };
    const auto saveContactLogEntry = [&](int AID) {
        std::unique_ptr<TDataSet> ds(Client->OpenQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACTLOG_DETAIL"),
                                                       {QStringLiteral("LogID")}, {-1}));
        ds->Append();
        ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(AID);
        ds->FieldByName(QStringLiteral("CONTACT_ID"))->SetAsInteger(client);
        ds->FieldByName(QStringLiteral("CONTACT_DATE"))->SetAsDateTime(QDate::currentDate().startOfDay());
        ds->FieldByName(QStringLiteral("COMPLETED"))->SetAsString(QStringLiteral("N"));
        ds->Post();
        Client->ApplyChange(QStringLiteral("SERVICE_CONTACT.CONTACTLOG_DETAIL"), ds.get());
    };
    const auto clientOf = [&](const char *ATable, int AID) {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?")
                                 .arg(qstrcmp(ATable, "CONTACT_LOG") == 0 ? QStringLiteral("CONTACT_ID") : QStringLiteral("CLIENT_ID"),
                                      QLatin1String(ATable)),
                             {AID})
            .toInt();
    };

    // The book first, then the screens.
    const int booked = moveToWaitingList(0);
    const int bookedLogs = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM CONTACT_LOG")).toInt();
    const int entry = Draw(QStringLiteral("SEQ_WAITINGLIST")), log = Draw(QStringLiteral("SEQ_CONTACTLOG"));
    EXPECT_NO_THROW(saveWaitingListEntry(entry));
    EXPECT_NO_THROW(saveContactLogEntry(log));
    EXPECT_NE(entry, booked);
    EXPECT_NE(log, bookedLogs);
    EXPECT_EQ(clientOf("WAITING_LIST", entry), client);
    EXPECT_EQ(clientOf("CONTACT_LOG", log), client);

    // The screens draw, the book moves another appointment, the screens save.
    const int nextEntry = Draw(QStringLiteral("SEQ_WAITINGLIST")), nextLog = Draw(QStringLiteral("SEQ_CONTACTLOG"));
    const int bookedAgain = moveToWaitingList(1);
    EXPECT_NE(bookedAgain, nextEntry);
    EXPECT_NO_THROW(saveWaitingListEntry(nextEntry));
    EXPECT_NO_THROW(saveContactLogEntry(nextLog));
    EXPECT_EQ(clientOf("WAITING_LIST", nextEntry), client);
    EXPECT_EQ(clientOf("CONTACT_LOG", nextLog), client);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM WAITING_LIST WHERE ID IN (?, ?, ?, ?)"),
                            {booked, entry, bookedAgain, nextEntry})
                  .toInt(),
              4);
}

// A screen draws a new row's ID and has not saved yet when the server adds
// rows of the same table: a resource's new shift from the shift dialog, an
// incident's default measures imported. The screen then saves its row under
// the ID it drew: the server's rows took other IDs, and both are kept. The
// practice's rows reach past where a new counter starts, as they do once a
// practice has worked for a while.
TEST_F(TableIDsServer, AShiftOrMeasureTheServerAddsLeavesTheIDAScreenDrewFree)
{
    // Client records (the incident's measures) and resource records.
    SignInHolding(QStringLiteral("front"), {10011, 11160, 11161});
    const int resource = Server
                             .Scalar(QStringLiteral("SELECT MIN(ID) FROM RESOURCE WHERE LOCATION_ID = 1 AND "
                                                    "COALESCE(DELETED, 'N') <> 'Y'"))
                             .toInt();
    const int incident = Server
                             .Scalar(QStringLiteral("SELECT MIN(I.ID) FROM INCIDENT I WHERE EXISTS (SELECT 1 FROM "
                                                    "MEASURE M WHERE M.DEFAULT_TO_IMPORT = 'Y' AND COALESCE("
                                                    "M.NO_LONGER_USED, 'N') <> 'Y' AND NOT EXISTS (SELECT 1 FROM "
                                                    "INCIDENT_MEASURE X WHERE X.INCIDENT_ID = I.ID AND "
                                                    "X.MEASURE_GROUPID = M.ID))"))
                             .toInt();
    ASSERT_GT(resource, 0);
    ASSERT_GT(incident, 0);
    const QDate day(2031, 5, 5);
    const struct
    {
        const char *Table, *Counter;
        std::function<void()> ServerAdds;
        std::function<void(int)> ScreenSaves;
    } cases[] = {
        {"RESOURCE_SHIFT", "SEQ_RESOURCE_SHIFT",
         [&] {
             std::unique_ptr<TSOAClientQuery> refused(
                 Client->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("SetResourceShift"),
                                   {-1, resource, day.startOfDay(), day.startOfDay(), 600, 700, "N", "N", "N"}));
         },
         [&](int AID) {
             std::unique_ptr<TDataSet> ds(
                 Client->OpenQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("RESOURCE_SHIFT"),
                                   {QStringLiteral("ResourceID"), QStringLiteral("LocationID")}, {resource, 1}));
             ds->Append();
             ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(AID);
             ds->FieldByName(QStringLiteral("LOCATION_ID"))->SetAsInteger(1);
             ds->FieldByName(QStringLiteral("RESOURCE_ID"))->SetAsInteger(resource);
             ds->FieldByName(QStringLiteral("SHIFT_DATE"))->SetAsDateTime(day.addDays(1).startOfDay());
             ds->FieldByName(QStringLiteral("SHIFT_STARTTIME"))->SetAsInteger(600);
             ds->FieldByName(QStringLiteral("SHIFT_ENDTIME"))->SetAsInteger(700);
             ds->FieldByName(QStringLiteral("DAY_OFF"))->SetAsString(QStringLiteral("N"));
             ds->Post();
             Client->ApplyChange(QStringLiteral("SERVICE_SCHEDULE.RESOURCE_SHIFT"), ds.get());
         }},
        {"INCIDENT_MEASURE", "SEQ_INCIDENT_MEASURE",
         [&] {
             EXPECT_GT(VarToInt(Client->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"),
                                                 QStringLiteral("ImportMeasures"), {incident})),
                       0);
         },
         [&](int AID) {
             std::unique_ptr<TDataSet> ds(Client->OpenQuery(QStringLiteral("SERVICE_OPERATION"),
                                                            QStringLiteral("UPDATE_INCIDENTMEASURES"),
                                                            {QStringLiteral("IncidentID")}, {incident}));
             ds->Append();
             ds->FieldByName(QStringLiteral("ID"))->SetAsInteger(AID);
             ds->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(incident);
             ds->FieldByName(QStringLiteral("MEASURE_GROUPID"))
                 ->SetAsInteger(Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM MEASURE")).toInt());
             ds->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
             ds->Post();
             Client->ApplyChange(QStringLiteral("SERVICE_OPERATION.UPDATE_INCIDENTMEASURES"), ds.get());
         }},
    };
    Server.Exec(QStringLiteral("INSERT INTO RESOURCE_SHIFT (ID, LOCATION_ID, RESOURCE_ID, SHIFT_DATE, SHIFT_STARTTIME, "
                               "SHIFT_ENDTIME, DAY_OFF) VALUES (5000, 1, ?, '2031-04-01', 600, 700, 'N')"),
                {resource});
    Server.Exec(
        QStringLiteral("INSERT INTO INCIDENT_MEASURE (ID, INCIDENT_ID, MEASURE_GROUPID, DELETED) SELECT 5000, ?, "
                       "MIN(ID), 'Y' FROM MEASURE"),
        {incident});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Table);
        const QString table = QLatin1String(c.Table);
        const int before = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
        const int drawn = Draw(QLatin1String(c.Counter));
        c.ServerAdds();
        const int added = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt() - before;
        EXPECT_GT(added, 0);
        EXPECT_FALSE(Taken(table, drawn)) << "the server's row took the ID the screen drew";
        EXPECT_NO_THROW(c.ScreenSaves(drawn));
        EXPECT_TRUE(Taken(table, drawn));
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), before + added + 1);
    }
}
