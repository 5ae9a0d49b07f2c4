// The client's notes and documents lists against their declarations: each
// list's deletion as each demo role, a user holding the editor's delete right
// where he signed in, one holding it at another office only and one who may
// only open the list is offered exactly when the server takes it: the
// offered one run through its action, the other through the screen's own
// step, as the screen would send it.
#include "ClientEndToEnd.h"
#include "ScreenUsersEndToEnd.h"
#include "EventLoopWait.h"

#include "Catalogue/KalmoraModules.h"
#include "Catalogue/KalmoraScreenActions.h"
#include "Clinical/KalmoraClientActivityByDocumentModule.h"
#include "Clinical/KalmoraClientActivityByProgressNoteModule.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace ScreenActionsClinicalEndToEndTest {

const std::pair<const char *, const char *> DemoRoles[] = {
    {"maria", "Maria#2026"}, {"cadams", "Claire#2026"}, {"jpatel", "Jay#2026"}, {"lchen", "Lena#2026"}};
const QString Password = QStringLiteral("Secret#2026");
// Both the query for live rows and the opened list use this client, so the demo data must hold
// live notes and documents for him.
constexpr int Client = 104;

// One list's deletion: the list's screen and access right, the editor whose
// delete right deletes, its table, and how the screen flags every row and
// deletes them.
struct TListDeletion
{
    const char *What;
    // Held by reference, so the declaration must outlive the list. Expect reads three things from
    // it: the screen to open, the action to find on it and the module whose delete right Users
    // hands out.
    const TKalmoraScreenAction &Action;
    int ListRight;
    const char *Table;
    // Flags every row shown; answers whether there was one.
    std::function<bool(QWidget *)> FlagAll;
    // The screen's own step for the flagged rows, run when not offered.
    std::function<void(QWidget *)> Delete;
};

class ScreenActionsClinical : public TScreenUsersEndToEnd
{
protected:
    int Office = 0, Other = 0;

    void SetUp() override
    {
        Server.LastVisitStoreSeconds = 1 << 30;
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Office = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
        Other = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        // The id is dropped because Users grants nothing at this third office.
        Server.AddLocation(QStringLiteral("Harbour Point"), QStringLiteral("HBP"));
    }

    // The demo roles and three added users: the editor's delete right where
    // he signed in, at the other office only, and none; each may open the list.
    QList<std::tuple<QString, QString, int>> Users(const TListDeletion &AList)
    {
        const int deletes = KALMORA_PERMISSION_ACCESS | KALMORA_PERMISSION_DELETE;
        // Each entry is the login, the editor rights at Office and the editor rights at Other. The
        // away user holds delete at Other but signs in at Office, so a check that accepted the
        // right from whichever office would show up as a mismatch.
        const QList<std::tuple<QString, int, int>> added = {
            {QStringLiteral("keeper_%1").arg(AList.ListRight), deletes, KALMORA_PERMISSION_ACCESS},
            {QStringLiteral("away_%1").arg(AList.ListRight), KALMORA_PERMISSION_ACCESS, deletes},
            {QStringLiteral("viewer_%1").arg(AList.ListRight), KALMORA_PERMISSION_ACCESS, KALMORA_PERMISSION_ACCESS}};
        QList<std::tuple<QString, QString, int>> users;
        for (const auto &[user, password] : DemoRoles)
            users.append({QLatin1String(user), QLatin1String(password), Office});
        for (const auto &[name, here, there] : added) {
            const int user = Server.AddUser(name, Password, QString(), Office);
            for (const int at : {Office, Other}) {
                Server.SetPrivilege(user, at, KalmoraScreens::ClientRecord, KALMORA_PERMISSION_ACCESS);
                Server.SetPrivilege(user, at, AList.ListRight, KALMORA_PERMISSION_ACCESS);
            }
            Server.SetPrivilege(user, Office, AList.Action.Module, here);
            Server.SetPrivilege(user, Other, AList.Action.Module, there);
            users.append({name, Password, Office});
        }
        return users;
    }

    // Runs the deletion once per user and compares two answers: whether the screen's action was
    // enabled, and whether the table changed. Mismatches are gathered, not asserted on the spot,
    // so one run reports them for all users it reaches.
    void Expect(const TListDeletion &AList)
    {
        const QString table = QLatin1String(AList.Table);
        // Gives the client's undeleted ids as one string, such as "12,15". The string serves both
        // as the value to compare and as the IN list that restores the rows, so it relies on
        // unchanged rows being listed in the same order each time.
        const auto live = [&] {
            return Server
                .Scalar(QStringLiteral("SELECT GROUP_CONCAT(R.ID) FROM %1 R JOIN INCIDENT I ON I.ID = R.INCIDENT_ID "
                                       "WHERE I.CLIENT_ID = ? AND COALESCE(R.DELETED, 'N') <> 'Y'")
                            .arg(table),
                        {Client})
                .toString();
        };
        const QString rows = live();
        // With no live rows there would be nothing to flag, and the IN list below would be empty.
        ASSERT_FALSE(rows.isEmpty());
        int offered = 0, refused = 0;
        QStringList failures;
        // Users adds its logins to the server as it builds the list, so it is called just once per
        // test.
        for (const auto &[user, password, office] : Users(AList)) {
            SCOPED_TRACE(user.toStdString());
            ASSERT_NO_FATAL_FAILURE(SignInAs(user, password, office));
            // A role that may not open the list has no deletion to judge and enters neither count.
            if (!Res->User()->Granted(AList.ListRight, KALMORA_PERMISSION_ACCESS, -1))
                continue;
            // Undoes what the previous user deleted. Without it, live() would still differ from
            // rows and a refused deletion would count as taken. It comes before the screen opens
            // so that the list loads the restored rows.
            Server.Exec(QStringLiteral("UPDATE %1 SET DELETED = 'N' WHERE ID IN (%2)").arg(table, rows));
            QWidget *form = nullptr;
            try {
                form = ShowScreen<QWidget>(QLatin1String(AList.Action.Screen), {QStringLiteral("ClientID")}, {Client});
            } catch (const std::exception &) {
            }
            if (!form || !AList.FlagAll(form))
                continue;
            auto *run = form->findChild<TCustomAction *>(QLatin1String(AList.Action.Action));
            ASSERT_TRUE(run);
            // Updated after the flagging, so that the enabled state read next answers for the
            // flagged rows.
            run->Update();
            const bool enabled = run->Enabled();
            // An exception here is not the verdict: the table decides below whether the server
            // took the deletion.
            try {
                if (enabled)
                    run->Execute();
                else
                    AList.Delete(form);
            } catch (const std::exception &) {
            }
            QCoreApplication::processEvents();
            // Any difference counts as taken, even if just one of several flagged rows was
            // deleted.
            const bool taken = live() != rows;
            // Counted by the offer alone; a server that disagrees is recorded in failures.
            enabled ? ++offered : ++refused;
            // For example, enabled true with an unchanged table gives "notes deleted as maria:
            // offered but the server refuses it".
            if (enabled != taken)
                failures << QStringLiteral("%1 as %2: %3 but the server %4 it")
                                .arg(QLatin1String(AList.What), user,
                                     enabled ? QStringLiteral("offered") : QStringLiteral("not offered"),
                                     taken ? QStringLiteral("takes") : QStringLiteral("refuses"));
            CloseScreens();
        }
        std::cout << AList.What << ": offered and taken " << offered << " times, not offered and refused " << refused
                  << " times\n";
        // Skipped users leave no failure behind, so an empty failure list proves nothing by
        // itself. At least one user must have been offered the deletion and one not.
        EXPECT_GT(offered, 0);
        EXPECT_GT(refused, 0);
        EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
    }
};

TEST_F(ScreenActionsClinical, DeletingTheClientsNotesIsOfferedExactlyWhereTheServerTakesIt)
{
    using F = TKalmoraClientActivityByProgressNoteModuleForm;
    Expect({"notes deleted", KalmoraScreenActions::NotesListDelete, KalmoraScreens::ClientNotes,
            KalmoraTableNames::ProgressNote,
            [](QWidget *AForm) {
                auto *form = qobject_cast<F *>(AForm);
                if (!form)
                    return false;
                // If no rows arrive in time, the checks below answer false and Expect skips this
                // user.
                WaitFor([form] { return form->dsGrid->DataSet() && form->dsGrid->DataSet()->RecordCount() > 0; }, 3000);
                form->actSelectAll->Update();
                if (!form->actSelectAll->Enabled())
                    return false;
                form->actSelectAll->Execute();
                return form->Selections()->Count() > 0;
            },
            [](QWidget *AForm) {
                // Expect calls this step only after FlagAll returned true, which already proved
                // the cast.
                auto *form = qobject_cast<F *>(AForm);
                form->DeleteRecords(form->Selections()->CommaText());
            }});
}

TEST_F(ScreenActionsClinical, DeletingTheClientsDocumentsIsOfferedExactlyWhereTheServerTakesIt)
{
    using F = TKalmoraClientActivityByDocumentModuleForm;
    // Differs from the notes in its last step: the form's deletion takes no ids, while the notes
    // form is handed its selection as comma text.
    Expect({"documents deleted", KalmoraScreenActions::DocumentsListDelete, KalmoraScreens::ClientDocuments,
            KalmoraTableNames::Document,
            [](QWidget *AForm) {
                auto *form = qobject_cast<F *>(AForm);
                if (!form)
                    return false;
                WaitFor([form] { return form->grdDocuments->RowCount() > 0; }, 3000);
                // Looked up by name, so a missing action makes Expect skip the user; if that
                // happened for all of them, the counts would fail the test.
                auto *all = form->findChild<TCustomAction *>(QStringLiteral("actSelectAll"));
                if (!all)
                    return false;
                all->Update();
                if (!all->Enabled())
                    return false;
                all->Execute();
                return form->Selections()->Count() > 0;
            },
            [](QWidget *AForm) { qobject_cast<F *>(AForm)->DeleteOrRestoreDocuments(); }});
}

} // namespace ScreenActionsClinicalEndToEndTest
