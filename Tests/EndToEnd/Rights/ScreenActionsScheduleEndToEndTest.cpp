// The appointment book offers its status changes and the confirmation
// exactly where the server takes them: as each demo role, a desk holding
// exactly their rights at the book's office and one holding them at another
// office only, on a pending demo appointment. An offered action runs through
// its own widget; one not offered is sent as the book would send it, under
// its name. Either way the appointment's row says whether it was taken.
#include "ClientEndToEnd.h"

#include "Catalogue/KalmoraScreenActions.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.User.h"
#include "Schedule/KalmoraScheduleModule.h"
#include "SOATransportClient.h"
#include "Variants.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <iostream>

namespace ScreenActionsScheduleEndToEndLocal {

using namespace KalmoraScreenActions;

const std::pair<const char *, const char *> DemoRoles[] = {
    {"maria", "Maria#2026"}, {"cadams", "Claire#2026"}, {"jpatel", "Jay#2026"}, {"lchen", "Lena#2026"}};
const QString Password = QStringLiteral("Secret#2026");

// The book's writes tried: the request each sends and the row's value once taken.
struct TBookStep
{
    const TKalmoraScreenAction *Action;
    const char *Function;
    QVariantList (*Args)(int AAppt, int AOffice);
    const char *Column;
    const char *Taken;
};

QVariantList StatusArgs(int AAppt, const char *ALetter)
{
    return {AAppt, QLatin1String(ALetter), 0, QString(), QStringLiteral("N"), QString()};
}

#define KALMORA_STATUS_STEP(ACTION, LETTER)                                                                            \
    TBookStep                                                                                                          \
    {                                                                                                                  \
        &ACTION, KalmoraFunctionNames::ChangeAppointmentStatus,                                                        \
            [](int AAppt, int) { return StatusArgs(AAppt, LETTER); }, "STATUS", LETTER                                 \
    }
const TBookStep Steps[] = {
    KALMORA_STATUS_STEP(BookArrived, "A"),
    KALMORA_STATUS_STEP(BookComplete, "C"),
    KALMORA_STATUS_STEP(BookLate, "L"),
    KALMORA_STATUS_STEP(BookNoShow, "N"),
    KALMORA_STATUS_STEP(BookHold, "H"),
    KALMORA_STATUS_STEP(BookRebook, "R"),
    KALMORA_STATUS_STEP(BookTherapistCancelled, "T"),
    KALMORA_STATUS_STEP(BookPending, "P"),
    KALMORA_STATUS_STEP(BookClientCancelled, "X"),
    {&BookConfirm, KalmoraFunctionNames::ConfirmAppointment,
     [](int AAppt, int AOffice) {
         return QVariantList{QStringLiteral("Y"), AAppt, AOffice};
     },
     "CONFIRMED", "Y"},
};
#undef KALMORA_STATUS_STEP

class ScreenActionsSchedule : public TClientEndToEnd
{
protected:
    int Office = 0, Other = 0, Appt = 0;

    void SetUp() override
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Office = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        Other = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        Server.AddLocation(QStringLiteral("Harbour Point"), QStringLiteral("HBP"));
        // A pending appointment of a provider's column in today's book.
        Appt = Server
                   .Scalar(QStringLiteral(
                               "SELECT MIN(A.ID) FROM APPOINTMENT A JOIN RESOURCE R ON R.ID = A.RESOURCE_ID "
                               "WHERE A.LOCATION_ID = ? AND A.APPOINTMENT_DATE = ? AND A.STATUS = 'P' AND "
                               "A.INCIDENT_ID > 0 AND R.RESOURCE_TYPE = 'P' AND COALESCE(A.DELETED, 'N') <> 'Y'"),
                           {Office, QDate::currentDate()})
                   .toInt();
        // The book and its status and booking rights, at the book's office
        // or at the other only; the book open to both at both.
        for (const auto &[name, at] : {std::pair{"desk", Office}, std::pair{"elsewhere", Other}}) {
            const int user = Server.AddUser(QLatin1String(name), Password, QString(), Office);
            for (const int office : {Office, Other})
                Server.SetPrivilege(user, office, KalmoraScreens::Schedule, KALMORA_PERMISSION_ACCESS);
            for (const int right :
                 {KalmoraActionRights::ChangeAppointmentStatus, KalmoraActionRights::BookAppointments})
                Server.SetPrivilege(user, at, right, KALMORA_PERMISSION_ACCESS);
        }
    }

    TKalmoraScheduleModuleForm *OpenBook(const QString &AUser, const QString &APassword)
    {
        Manager.reset();
        Res.reset();
        Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = 'P', CONFIRMED = 'N' WHERE ID = ?"), {Appt});
        SignIn(AUser, APassword, Office, true);
        if (!Res)
            return nullptr;
        // Nothing the statuses may bring besides the change: no charge, no
        // note asked, no waiting list offered.
        Res->User()->Settings()->SetAutoChargeUpon(QString());
        Res->User()->Settings()->SetTriggerWaitingList(false);
        Res->GlobalSettings()->SetNeedCommentForAppointmentCancellation(false);
        Res->GlobalSettings()->SetNeedCommentForAppointmentNoShow(false);
        // A role without the book is told so and opens nothing.
        TKalmoraScheduleModuleForm *book = nullptr;
        try {
            book = ShowScreen<TKalmoraScheduleModuleForm>(TKalmoraScheduleModule::ModuleName());
        } catch (const std::exception &) {
        }
        Res->Shown.clear();
        if (!book)
            return nullptr;
        book->resize(1600, 2600);
        QApplication::setActiveWindow(book->window());
        QCoreApplication::processEvents();
        return book;
    }

    static bool Select(TKalmoraScheduleModuleForm *ABook, int AAppt)
    {
        for (int c = 1; c < ABook->grdSchedules->Columns()->Count(); ++c)
            for (int r = 0; r < ABook->grdSchedules->RowCount(); ++r)
                if (const TKalmoraAppointment *a = ABook->AppointmentAt(c, r); a && a->ID == AAppt) {
                    ABook->grdSchedules->SetCurrentColumn(c);
                    ABook->grdSchedules->SetCurrentRow(r);
                    return true;
                }
        return false;
    }

    QString Stored(const char *AColumn)
    {
        return VarToStr(Server.Scalar(
            QStringLiteral("SELECT %1 FROM APPOINTMENT WHERE ID = ?").arg(QLatin1String(AColumn)), {Appt}));
    }
};

struct TTally
{
    QStringList Failures;
    int Offered = 0, Refused = 0;
};

TEST_F(ScreenActionsSchedule, TheBookOffersItsStatusChangesExactlyWhereTheServerTakesThem)
{
    ASSERT_GT(Appt, 0) << "no pending demo appointment of a provider today";
    QList<std::pair<QString, QString>> users;
    for (const auto &[user, password] : DemoRoles)
        users.append({QLatin1String(user), QLatin1String(password)});
    users.append({QStringLiteral("desk"), Password});
    users.append({QStringLiteral("elsewhere"), Password});
    TTally tally;
    QStringList unshown;
    for (const auto &[user, password] : std::as_const(users)) {
        SCOPED_TRACE(user.toStdString());
        TKalmoraScheduleModuleForm *book = OpenBook(user, password);
        if (!book) {
            unshown << user;
            continue;
        }
        for (const TBookStep &step : Steps) {
            SCOPED_TRACE(step.Action->Name().toStdString());
            // Each step starts from a status that holds the time (pending,
            // or arrived for the pending one), unconfirmed, as the book shows it.
            Server.Exec(QStringLiteral("UPDATE APPOINTMENT SET STATUS = ?, CONFIRMED = 'N' WHERE ID = ?"),
                        {step.Action == &BookPending ? QStringLiteral("A") : QStringLiteral("P"), Appt});
            book->RefreshSchedule();
            QCoreApplication::processEvents();
            // The book of a user who sees the appointment's column.
            if (!Select(book, Appt)) {
                unshown << user;
                break;
            }
            TCustomAction *run = book->Action(QLatin1String(step.Action->Action));
            ASSERT_TRUE(run);
            run->Update();
            const bool offered = run->Enabled();
            const QString before = Stored(step.Column);
            if (offered) {
                try {
                    run->Execute();
                } catch (const std::exception &) {
                }
                QCoreApplication::processEvents();
            } else {
                TSOAActionScope named(step.Action->Name());
                try {
                    Res->CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QLatin1String(step.Function),
                                  step.Args(Appt, Office));
                } catch (const std::exception &) {
                }
            }
            const bool taken = Stored(step.Column) == QLatin1String(step.Taken) && before != QLatin1String(step.Taken);
            offered ? ++tally.Offered : ++tally.Refused;
            if (offered != taken)
                tally.Failures << QStringLiteral("%1 as %2: %3 but the server %4 it")
                                      .arg(step.Action->Name(), user,
                                           offered ? QStringLiteral("offered") : QStringLiteral("not offered"),
                                           taken ? QStringLiteral("takes") : QStringLiteral("refuses"));
            // A refusal sent by hand is told.
            Res->Shown.clear();
        }
        Manager->Close();
        QCoreApplication::processEvents();
    }
    std::cout << "the book's status changes: offered and taken " << tally.Offered << " times, not offered and refused "
              << tally.Refused << " times; appointment not shown to "
              << unshown.join(QStringLiteral(", ")).toStdString() << '\n';
    EXPECT_GT(tally.Offered, 0);
    EXPECT_GT(tally.Refused, 0);
    EXPECT_FALSE(unshown.contains(QStringLiteral("desk")));
    EXPECT_TRUE(tally.Failures.isEmpty()) << tally.Failures.join(u'\n').toStdString();
}

} // namespace ScreenActionsScheduleEndToEndLocal
