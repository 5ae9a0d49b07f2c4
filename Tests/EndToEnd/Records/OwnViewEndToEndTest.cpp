// The demo clinician, whose view is his own clients and schedule ("View
// Self Clients", "View Self Schedules"), signed in to the development
// server: the client list shows his clients only (his incidents' and those
// booked in his column), at every office, and the
// appointment book his own column with his clients' appointments.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Schedule.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientListModule.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "Variants.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Signs a provider limited to his own clients and schedule in to a server on an in-memory
// database, then compares what the client list and the appointment book show with what SQL finds
// in the same database. The set-up looks up the provider's ID, and the later queries for expected
// clients take it as their parameter. Both tests open a module through the manager, let its events
// run and read the form's own data. The second test also writes an appointment straight to the
// database and reloads the book to see it.
class OwnViewEndToEnd : public TClientEndToEnd
{
protected:
    int Provider = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The view rights are part of the condition, so if the demo user lost one of them the
        // query would find no row and the set-up would not get as far as signing in.
        Provider = VarToInt(Server.Scalar(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE NAME = 'cadams' AND "
                                                         "VIEW_TYPE = 'S' AND VIEW_SELF_CLIENTS = 'Y' AND "
                                                         "VIEW_SELF_SCHEDULES = 'Y'")));
        ASSERT_GT(Provider, 0);
        // A fatal assertion inside SignIn only returns from SignIn; the wrapper ends the set-up as
        // well.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1, true));
    }

    QSet<QString> Expected(const QString &ASql)
    {
        // The query must have one placeholder, for the provider, and return one text joined with
        // '|': "A|B" becomes the set {A, B}. GROUP_CONCAT over no rows gives NULL, and skipping
        // empty parts turns that into an empty set instead of a set holding an empty string.
        const QString names = VarToStr(Server.Scalar(ASql, {Provider}));
        const QStringList list = names.split(u'|', Qt::SkipEmptyParts);
        return QSet<QString>(list.begin(), list.end());
    }
};

} // namespace

TEST_F(OwnViewEndToEnd, TheClinicianSeesHisOwnClientsAndBookColumnOnly)
{
    // The client list, every office.
    Manager->ShowModule(QStringLiteral("M_A_1"));
    auto *list = qobject_cast<TKalmoraClientListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(list);
    list->show();
    QCoreApplication::processEvents();
    // The first load has to end before the office changes, or the wait after the change could not
    // tell the two loads apart.
    WaitFor([list] { return !list->Loading(); });
    list->cbxLocations->setCurrentIndex(list->cbxLocations->findData(-1));
    // Qt emits activated only when a user picks an entry, not when the index is set from code, so
    // the test emits it to start the reload.
    emit list->cbxLocations->activated(list->cbxLocations->currentIndex());
    WaitFor([list] { return !list->Loading(); });
    QSet<QString> listed;
    TDataSet *ds = list->ClientListing();
    ASSERT_TRUE(ds);
    for (ds->First(); !ds->Eof(); ds->Next())
        listed.insert(ds->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString());
    // The one-row table V gives the single bound ID the name P, so both EXISTS tests can use it. A
    // client counts as his through an incident with him as primary provider, or through an
    // undeleted appointment in a provider column of his.
    const QSet<QString> own = Expected(
        QStringLiteral("SELECT GROUP_CONCAT(C.DISPLAY_NAME, '|') FROM CONTACT C WHERE C.CONTACT_TYPE = 'PT' AND "
                       "COALESCE(C.DELETED, 'N') <> 'Y' AND EXISTS (SELECT 1 FROM (SELECT ? AS P) V WHERE EXISTS "
                       "(SELECT 1 FROM INCIDENT I WHERE I.CLIENT_ID = "
                       "C.ID AND I.PRIMARY_PROVIDERID = V.P) OR EXISTS (SELECT 1 FROM APPOINTMENT A JOIN RESOURCE R ON "
                       "R.ID = A.RESOURCE_ID WHERE A.CLIENT_ID = C.ID AND COALESCE(A.DELETED, 'N') <> 'Y' AND "
                       "R.RESOURCE_TYPE = 'P' AND R.PROVIDER_ID = V.P))"));
    ASSERT_FALSE(listed.isEmpty());
    // Containment asks that each listed name is one of his. An empty listing would meet that too,
    // hence the check for emptiness before it.
    EXPECT_TRUE(own.contains(listed)) << "listed: " << QStringList(listed.begin(), listed.end()).join(u',').toStdString();
    EXPECT_LT(listed.size(), Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT WHERE CONTACT_TYPE = 'PT'")).toInt());

    // The appointment book: his column, read-only, and his clients.
    Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
    auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(book);
    book->show();
    QApplication::setActiveWindow(book->window());
    QCoreApplication::processEvents();
    // Column 0 is left out of the count; schedules are asked for from column 1 on.
    const int columns = book->grdSchedules->Columns()->Count() - 1;
    ASSERT_GT(columns, 0);
    QSet<int> resources;
    for (int c = 1; c <= columns; ++c)
        if (const TKalmoraResourceSchedule *rs = book->ScheduleOf(c))
            resources.insert(rs->ProviderID);
    // Several columns may carry the same provider and count once in the set. Equality with a
    // one-element set means no column with a schedule belongs to anyone else, and at least one is
    // his.
    EXPECT_EQ(resources, QSet<int>{Provider});
    EXPECT_TRUE(book->cbxResources->ReadOnly());
    // This set holds client IDs as text, to match the appointments' ClientID, and does not leave
    // out deleted clients as the query for the list does.
    const QSet<QString> mine = Expected(
        QStringLiteral("SELECT GROUP_CONCAT(ID, '|') FROM CONTACT C WHERE C.CONTACT_TYPE = 'PT' AND EXISTS (SELECT 1 "
                       "FROM (SELECT ? AS P) V WHERE EXISTS (SELECT 1 FROM INCIDENT I WHERE I.CLIENT_ID = "
                       "C.ID AND I.PRIMARY_PROVIDERID = V.P) OR EXISTS (SELECT 1 FROM APPOINTMENT A JOIN RESOURCE R ON "
                       "R.ID = A.RESOURCE_ID WHERE A.CLIENT_ID = C.ID AND COALESCE(A.DELETED, 'N') <> 'Y' AND "
                       "R.RESOURCE_TYPE = 'P' AND R.PROVIDER_ID = V.P))"));
    int shown = 0;
    for (int c = 1; c <= columns; ++c)
        for (int r = 0; r < book->grdSchedules->RowCount(); ++r)
            if (const TKalmoraAppointment *a = book->AppointmentAt(c, r); a && a->ClientID > 0) {
                ++shown;
                EXPECT_TRUE(mine.contains(QString::number(a->ClientID))) << a->ID << " of client " << a->ClientID;
            }
    // Without a count the loop would pass on a book with no client appointments at all.
    EXPECT_GT(shown, 0);
}

// Another provider's client booked in her column this week shows in her book
// as her own clients do: his visit, by his name, with him to open from it.
TEST_F(OwnViewEndToEnd, AnotherProvidersClientInHerColumnShowsByNameInHerBook)
{
    Manager->ShowModule(TKalmoraScheduleModule::ModuleName());
    auto *book = qobject_cast<TKalmoraScheduleModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(book);
    book->show();
    QApplication::setActiveWindow(book->window());
    QCoreApplication::processEvents();
    // Keyed by appointment ID, so an appointment met in several cells appears once. The values are
    // pointers obtained from the book, which is why the map is built again after the reload.
    const auto shown = [&] {
        QHash<int, const TKalmoraAppointment *> out;
        for (int c = 1; c < book->grdSchedules->Columns()->Count(); ++c)
            for (int r = 0; r < book->grdSchedules->RowCount(); ++r)
                if (const TKalmoraAppointment *a = book->AppointmentAt(c, r))
                    out.insert(a->ID, a);
        return out;
    };
    // One of her own appointments the book shows.
    int own = 0;
    // QHash has no fixed order; taking the lowest ID makes the choice repeatable.
    for (const TKalmoraAppointment *a : shown())
        if (a->ClientID > 0 && !a->IsBlock() && (own == 0 || a->ID < own))
            own = a->ID;
    ASSERT_GT(own, 0);
    // The join requires at least one incident, which the copied appointment needs for its
    // INCIDENT_ID; NOT EXISTS rules out clients who have any incident with her as primary
    // provider.
    const int stranger = VarToInt(Server.Scalar(
        QStringLiteral("SELECT MIN(C.ID) FROM CONTACT C JOIN INCIDENT I ON I.CLIENT_ID = C.ID WHERE C.CONTACT_TYPE = 'PT' "
                       "AND NOT EXISTS (SELECT 1 FROM INCIDENT X WHERE X.CLIENT_ID = C.ID AND X.PRIMARY_PROVIDERID = ?)"),
        {Provider}));
    ASSERT_GT(stranger, 0);
    const QString name = VarToStr(Server.Scalar(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = ?"), {stranger}));
    // His appointment right after hers, in her column.
    Server.Run([&](QSqlDatabase &db) {
        QSqlQuery q(db);
        // Copying the whole row through a temporary table keeps the resource and the other columns
        // as they are, so that only the listed ones differ. An appointment starting at S and
        // lasting D gets a copy starting at S + D, just behind it.
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TEMP TABLE HELD AS SELECT * FROM APPOINTMENT WHERE ID = %1").arg(own)));
        ASSERT_TRUE(q.exec(QStringLiteral("UPDATE HELD SET ID = (SELECT MAX(ID) + 1 FROM APPOINTMENT), CLIENT_ID = %1, "
                                          "INCIDENT_ID = (SELECT MAX(ID) FROM INCIDENT WHERE CLIENT_ID = %1), DESCRIPTION = "
                                          "NULL, NOTES = NULL, START_TIME = START_TIME + DURATION, RECURRENCE_ID = NULL")
                               .arg(stranger)));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO APPOINTMENT SELECT * FROM HELD")));
        q.exec(QStringLiteral("DROP TABLE HELD"));
    });
    // The copy was given the highest ID plus one, so the highest ID is now its own.
    const int other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM APPOINTMENT")).toInt();

    // The row went in behind the form's back; the book has to load again to show it.
    book->LoadSchedule();
    QCoreApplication::processEvents();
    const auto again = shown();
    ASSERT_TRUE(again.contains(own));
    ASSERT_TRUE(again.contains(other)) << "the time he takes in her column looks free";
    EXPECT_EQ(again.value(other)->ClientID, stranger);
    // The copy's stored description was set to NULL, so the name found here has to come from the
    // client's record.
    EXPECT_TRUE(again.value(other)->Description.contains(name)) << again.value(other)->Description.toStdString();
    EXPECT_GT(again.value(other)->IncidentID, 0);
}
