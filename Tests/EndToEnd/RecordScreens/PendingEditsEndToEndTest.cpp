// Every action of the record screens that deletes, moves, transfers or reads
// the screen anew, run with a typed edit of the open record waiting while the
// server refuses every save: the action sends (or asks about) the edit first
// and, the send refused, stops there. Nothing reaches the server and the
// typed value stays on the screen, still waiting to be saved.
#include "../../Support/PendingEditsSupport.h"
#include "../../Support/ClientEndToEnd.h"
#include "RecordScreenCases.h"
#include "../../Server/ServerFixture.h"
#include "Editors/OrbelEdit.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Exceptions.h"
#include "MemTable.h"
#include "Modules/OrbelCustomModule.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Shell/KalmoraDetailModule.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>

namespace PendingEditsEndToEndTestLocal {

// A record screen, the demo record it opens on and the edit typed into it.
struct TPendingCase
{
    const char *Module;
    const char *IDContext;
    const char *OpenSql;
    const char *Edit;
};

const TPendingCase PendingCases[] = {
    {"M_0_1", "ClientID", "SELECT 101", "edtLastName"},
    {"M_0_B", "PayorID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'PA' AND COALESCE(DELETED, 'N') <> 'Y'",
     "edtCompanyName"},
    {"M_0_C", "ProviderID", "SELECT MIN(ID) FROM PROVIDER", "edtLastName"},
    {"M_0_5", "DoctorID", "SELECT MIN(ID) FROM DOCTOR", "edtLastName"},
    {"M_0_A", "ContactID", "SELECT MIN(ID) FROM OTHER", "edtLastName"},
    {"M_0_9", "LocationID", "SELECT MIN(ID) FROM CONTACT WHERE CONTACT_TYPE = 'LO' AND COALESCE(DELETED, 'N') <> 'Y'",
     "edtCompanyName"},
    {"M_0_7", "FeeID", "SELECT MIN(ID) FROM FEE WHERE COALESCE(IS_PACKAGE, 'N') <> 'Y'", "edtDescription"},
    {"M_0_8", "FeeID", "SELECT MIN(ID) FROM FEE WHERE IS_PACKAGE = 'Y'", "edtDescription"},
    {"M_0_G", "ResourceID", "SELECT MIN(ID) FROM RESOURCE", "edtDescription"},
    {"M_X_3", "WaitingListID", "SELECT MIN(ID) FROM WAITING_LIST", "edtComments"},
    {"M_0_V", "RoleID", "SELECT MIN(ID) FROM KALMORA_ROLES", "edtRoleName"},
};

// Actions that throw away or move what the screen shows.
bool Destructive(const QString &AName)
{
    static const QRegularExpression words(QStringLiteral("Delete|Remove|Transfer|Move|Refresh|Reload|Archive"));
    return words.match(AName).hasMatch();
}

using TCloseWindows = PendingEditsSupport::TCloseShownWindows;

class PendingEdits : public TClientEndToEnd
{
protected:
    // The tables whose saves the server refuses now.
    QSet<QString> Refused;
    // The tables the edit typed into AEdit is saved to.
    static QSet<QString> TablesOf(TKCustomEdit *AEdit)
    {
        QSet<QString> out;
        auto *source = qobject_cast<TKDataSource *>(AEdit->DataSource());
        if (auto *table = source ? dynamic_cast<TMemTable *>(source->DataSet()) : nullptr)
            for (const QString &name : table->TableName.split(u';', Qt::SkipEmptyParts))
                out << name.trimmed().toUpper();
        return out;
    }

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // Every save is refused while an action runs.
        PendingEditsSupport::RefuseSavesOfTablesIn(Server, Refused);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        Res->LoadSettings();
        PendingEditsSupport::AnswerConfirmationsYes(*Res, Questions);
    }
    QStringList Questions;

    // The places of a record screen an action may act on: each page of its
    // tabs and, on the client record, each page of the incident.
    static int Stations(TKalmoraDetailModuleForm *AForm)
    {
        int n = AForm->pgcDetails ? AForm->pgcDetails->PageCount() : 1;
        if (qobject_cast<TKalmoraClientDetailModuleForm *>(AForm))
            n += 10;
        return std::max(n, 1);
    }
    static void Visit(TKalmoraDetailModuleForm *AForm, int AStation)
    {
        TKPageControl *tabs = AForm->pgcDetails;
        const int pages = tabs ? tabs->PageCount() : 0;
        if (AStation < pages) {
            tabs->SetActivePageIndex(AStation);
        } else if (auto *client = qobject_cast<TKalmoraClientDetailModuleForm *>(AForm)) {
            tabs->SetActivePage(client->tshIncidents);
            client->IncidentPageButtonClick(AStation - pages + 1);
        }
        QCoreApplication::processEvents();
    }

    TKalmoraDetailModuleForm *Open(const TPendingCase &ACase, TKCustomModuleClass AClass)
    {
        const int id = Server.Scalar(QString::fromLatin1(ACase.OpenSql)).toInt();
        EXPECT_GT(id, 0) << ACase.Module << ": no demo record";
        return RecordScreenCases::ShowRecordScreen(*Manager, ACase.Module, ACase.IDContext, AClass, id);
    }
};

TEST_F(PendingEdits, EveryActionThatDeletesMovesOrReloadsStopsWhenTheTypedEditCannotBeSaved)
{
    TCloseWindows closer;
    qApp->installEventFilter(&closer);
    QStringList failures;
    int screens = 0, actions = 0;
    QStringList run;
    for (const TPendingCase &c : PendingCases) {
        SCOPED_TRACE(c.Module);
        TKCustomModuleClass cls = nullptr;
        for (TKCustomModuleClass r : RegisteredModuleClasses())
            if (r->ModuleName() == QLatin1String(c.Module))
                cls = r;
        ASSERT_TRUE(cls);
        // The screen's actions, from a first opening.
        QStringList names;
        {
            TKalmoraDetailModuleForm *form = Open(c, cls);
            ASSERT_TRUE(form);
            for (TCustomAction *a : form->findChildren<TCustomAction *>())
                if (Destructive(a->objectName()) && !names.contains(a->objectName()))
                    names << a->objectName();
            Manager->ActiveModule()->Close();
            QCoreApplication::processEvents();
        }
        bool covered = false;
        for (const QString &name : std::as_const(names)) {
            // The first place of the screen where the action may run.
            TKalmoraDetailModuleForm *form = nullptr;
            TCustomAction *action = nullptr;
            TKCustomEdit *edit = nullptr;
            QString typed;
            for (int station = 0;; ++station) {
                form = Open(c, cls);
                ASSERT_TRUE(form);
                if (station >= Stations(form))
                    break;
                Visit(form, station);
                // Every row of the action's list flagged (by the "flag all"
                // beside it), so that a delete of flagged rows may run.
                if (auto *own = form->findChild<TCustomAction *>(name); own && own->parent())
                    for (TCustomAction *a : own->parent()->findChildren<TCustomAction *>(Qt::FindDirectChildrenOnly))
                        if (a->objectName().startsWith(QLatin1String("actSelectAll")) && (a->Update(), a->Enabled()))
                            a->Execute();
                // The edit waits on the record's first page.
                edit = form->findChild<TKCustomEdit *>(QString::fromLatin1(c.Edit));
                ASSERT_TRUE(edit) << c.Edit;
                typed = edit->AsValue() + QStringLiteral(" Q");
                edit->ChangeValue(typed);
                if (!form->IsModified()) {
                    failures << QStringLiteral("%1: typing into %2 leaves nothing pending").arg(QLatin1String(c.Module), QLatin1String(c.Edit));
                    break;
                }
                action = form->findChild<TCustomAction *>(name);
                action->Update();
                if (!action->Enabled()) {
                    // A list whose "flag all" sits in another toolbar.
                    for (TCustomAction *a : form->findChildren<TCustomAction *>())
                        if (a->objectName().startsWith(QLatin1String("actSelectAll")) && (a->Update(), a->Enabled()))
                            a->Execute();
                    action->Update();
                }
                if (action->Enabled())
                    break;
                action = nullptr;
                form->ClearChanges();
                Manager->ActiveModule()->Close();
                QCoreApplication::processEvents();
            }
            if (action) {
                Questions.clear();
                const QByteArray before = DatabaseHash(Server);
                // Only the typed edit's own saves are refused: whatever
                // else the action would change shows in the rows.
                Refused = TablesOf(edit);
                if (Refused.isEmpty())
                    failures << QStringLiteral("%1: %2 saves to no table").arg(QLatin1String(c.Module), QLatin1String(c.Edit));
                try {
                    action->Execute();
                } catch (const std::exception &e) {
                    failures << QStringLiteral("%1 %2 threw: %3").arg(QLatin1String(c.Module), name, QString::fromUtf8(e.what()));
                }
                QCoreApplication::processEvents();
                Refused.clear();
                const QString what = QStringLiteral("%1 %2").arg(QLatin1String(c.Module), name);
                const bool closed = !Manager->ActiveModule() || Manager->ActiveModule()->Form() != form;
                if (DatabaseHash(Server) != before && !(closed && !Questions.isEmpty()))
                    failures << what + QStringLiteral(": went on to change the server");
                if (!closed) {
                    if (edit->AsValue() != typed)
                        failures << what + QStringLiteral(": the typed value is gone from the screen");
                    else if (!form->IsModified())
                        failures << what + QStringLiteral(": the typed value no longer waits to be saved");
                } else if (Questions.isEmpty()) {
                    // The open record itself deleted after the user said yes
                    // takes its edit with it.
                    failures << what + QStringLiteral(": the screen closed with the typed value unsaved, unasked");
                }
                ++actions;
                run << what;
                covered = true;
            }
            Res->Shown.clear();
            if (Manager->ActiveModule()) {
                // Leaving drops the refused edit.
                if (auto *f = qobject_cast<TKalmoraModuleForm *>(Manager->ActiveModule()->Form()))
                    f->ClearChanges();
                Manager->ActiveModule()->Close();
            }
            QCoreApplication::processEvents();
        }
        screens += covered;
    }
    qApp->removeEventFilter(&closer);
    std::cout << "PendingEdits: " << actions << " actions of " << screens << " record screens run with a refused edit: "
              << run.join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace PendingEditsEndToEndTestLocal
