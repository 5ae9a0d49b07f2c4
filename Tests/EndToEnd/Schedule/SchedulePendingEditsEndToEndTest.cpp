// Every action of the scheduling records (the group, the waiting-list entry,
// the resource), run by the front desk with a typed value whose save the
// server refuses: whatever the action does next - delete, discharge, open
// another screen on the record, invoice, book, start a new record - it stops
// at the refused save. No row changes, the screen stays, and the typed value
// stays on it, still waiting to be saved.
#include "../../Support/PendingEditsSupport.h"
#include "../../Server/ServerFixture.h"
#include "../../Support/ClientEndToEnd.h"
#include "../RecordScreens/RecordScreenCases.h"

#include "Editors/OrbelEdit.h"
#include "Exceptions.h"
#include "MemTable.h"
#include "Shell/KalmoraDetailModule.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <iostream>

namespace SchedulePendingEditsEndToEndTestLocal {

// A scheduling record screen and the field typed into.
struct TScheduleCase
{
    // Matched by exact text against the Module of RecordScreenCases::Cases, then given to
    // ShowModule.
    const char *Module;
    // Object name of the edit, as findChild looks it up on the opened form.
    const char *Edit;
    // The delete of the record itself: it runs last, as it takes the record away.
    const char *DeleteRecord;
};

// Each Module here needs an entry in RecordScreenCases::Cases: without one, Open shows nothing new
// and returns whatever form is already active.
const TScheduleCase ScheduleCases[] = {
    {"M_X_4", "edtName", "actDeleteGroup"},
    {"M_X_3", "edtComments", "actDeleteWaitingList"},
    {"M_0_G", "edtDescription", "actDeleteResource"},
};

// The front desk's rights: the scheduling records and the screens and
// steps their actions lead to (accounts, invoicing, payments, the book).
const QList<QPair<int, int>> FrontDeskRights = {
    {10101, 0x8000 | 7}, {10091, 0x8000 | 7}, {11161, 0x8000 | 7}, {10030, 0x8000 | 7}, {21070, 0x8000},
    {20010, 0x8000 | 7}, {20020, 0x8000},     {20021, 0x8000},     {20030, 0x8000},     {21140, 0x8000},
    {10011, 0x8000},     {10012, 0x8000},     {10013, 0x8000},     {10024, 0x8000},     {10025, 0x8000},
    {10018, 0x8000},     {20101, 0x8000},
};

using TCloseWindows = PendingEditsSupport::TCloseFrontWindows;

// Signs in a limited user against a server whose saves can be refused table by table, and opens
// and closes record screens for the test.
class SchedulePendingEdits : public TClientEndToEnd
{
protected:
    // Upper-case table names. Handed over once in SetUp, filled just before an action runs and
    // emptied right after, so opening and closing screens happens with nothing refused.
    QSet<QString> Refused;
    // The confirmations answered with yes. The test empties it before each action, so an entry
    // afterwards means that this action asked first.
    QStringList Questions;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        PendingEditsSupport::RefuseSavesOfTablesIn(Server, Refused);
        const int user = Server.AddUser(QStringLiteral("fran"), QStringLiteral("fran-pw1!"), QStringLiteral("Fran"), 1);
        // The rights are in place before the sign-in below, so the session starts with them.
        for (const auto &[module, mask] : FrontDeskRights)
            Server.SetPrivilege(user, 1, module, mask);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("fran"), QStringLiteral("fran-pw1!"), 1));
        Res->LoadSettings();
        PendingEditsSupport::AnswerConfirmationsYes(*Res, Questions);
    }

    // The tables the edit typed into AEdit is saved to.
    static QSet<QString> TablesOf(TKCustomEdit *AEdit)
    {
        // Stays empty when the edit has no TKDataSource or its data set is no TMemTable; the
        // action would then run with no table refused.
        QSet<QString> out;
        auto *source = qobject_cast<TKDataSource *>(AEdit->DataSource());
        // TableName may hold several names split by semicolons: "client; address" gives CLIENT and
        // ADDRESS.
        if (auto *table = source ? dynamic_cast<TMemTable *>(source->DataSet()) : nullptr)
            for (const QString &name : table->TableName.split(u';', Qt::SkipEmptyParts))
                out << name.trimmed().toUpper();
        return out;
    }

    // Shows the module on the demo record its case's OpenSql finds, and returns the detail form,
    // or null when the active module has none. Callers assert on the result before using it.
    TKalmoraDetailModuleForm *Open(const char *AModule)
    {
        for (const RecordScreenCases::TRecordCase &r : RecordScreenCases::Cases)
            if (qstrcmp(r.Module, AModule) == 0) {
                const int id = Server.Scalar(QString::fromLatin1(r.OpenSql)).toInt();
                EXPECT_GT(id, 0) << AModule << ": no demo record";
                QStringList params{QString::fromLatin1(r.IDContext)};
                QVariantList args{id};
                // LocationID is passed just to modules that have such a property. params and args
                // pair up by position, so both must grow together.
                for (TKCustomModuleClass k : RegisteredModuleClasses())
                    if (k->ModuleName() == QLatin1String(AModule) && k->MetaObject()->indexOfProperty("LocationID") >= 0) {
                        params << QStringLiteral("LocationID");
                        args << 1;
                    }
                Manager->ShowModule(QString::fromLatin1(AModule), params, args);
                break;
            }
        TKCustomModule *m = Manager->ActiveModule();
        auto *form = m ? qobject_cast<TKalmoraDetailModuleForm *>(m->Form()) : nullptr;
        if (form) {
            form->show();
            QApplication::setActiveWindow(form->window());
            QCoreApplication::processEvents();
        }
        return form;
    }

    // Drops pending edits before closing, so the typed value of one action neither holds the
    // screen open nor reaches the next one. The limit of 10 rounds ends the loop even if a module
    // stays active.
    void CloseScreens()
    {
        for (int i = 0; i < 10 && Manager->ActiveModule(); ++i) {
            if (auto *f = qobject_cast<TKalmoraModuleForm *>(Manager->ActiveModule()->Form()))
                f->ClearChanges();
            Manager->ActiveModule()->Close();
            QCoreApplication::processEvents();
        }
        Res->Shown.clear();
    }
};

TEST_F(SchedulePendingEdits, EveryActionOfASchedulingRecordWhoseSaveIsRefusedStopsWithTheTypedValueKept)
{
    TCloseWindows closer;
    QStringList failures, run;
    for (const TScheduleCase &c : ScheduleCases) {
        SCOPED_TRACE(c.Module);
        QStringList names;
        {
            // This first opening just collects names. Names are kept, not pointers, because the
            // actions go away with their form and each run below opens a new one.
            TKalmoraDetailModuleForm *form = Open(c.Module);
            ASSERT_TRUE(form);
            // Takes actions that have a handler and a name, each name once, since the name is how
            // the action is found again later.
            for (TCustomAction *a : form->findChildren<TCustomAction *>())
                if (a->OnExecute && !names.contains(a->objectName()) && !a->objectName().isEmpty())
                    names << a->objectName();
            CloseScreens();
        }
        // Moves the record's own delete to the end and keeps the order of the rest: A,
        // actDeleteGroup, B becomes A, B, actDeleteGroup.
        std::stable_partition(names.begin(), names.end(),
                              [&c](const QString &AName) { return AName != QLatin1String(c.DeleteRecord); });
        for (const QString &name : std::as_const(names)) {
            TKalmoraDetailModuleForm *form = Open(c.Module);
            ASSERT_TRUE(form);
            auto *edit = form->findChild<TKCustomEdit *>(QString::fromLatin1(c.Edit));
            ASSERT_TRUE(edit) << c.Edit;
            // The suffix makes the value differ from the stored one, so there is something to
            // save.
            const QString typed = edit->AsValue() + QStringLiteral(" Q");
            edit->ChangeValue(typed);
            auto *action = form->findChild<TCustomAction *>(name);
            ASSERT_TRUE(action);
            action->Update();
            if (!action->Enabled() && action->parent())
                // A delete of flagged rows: every row of its grid flagged.
                for (TCustomAction *a : action->parent()->findChildren<TCustomAction *>(Qt::FindDirectChildrenOnly))
                    if (a->objectName().startsWith(QLatin1String("actSelectAll"))
                        || (a->objectName().startsWith(QLatin1String("actFlag")) && a->objectName().endsWith(u'3')))
                        a->Execute();
            // Flagging rows may have enabled the action, so its state is worked out again before
            // it is read.
            action->Update();
            // A disabled action is skipped and does not appear in the printed list; an edit that
            // leaves the form unmodified counts as a failure.
            if (!form->IsModified() || !action->Enabled()) {
                if (!form->IsModified())
                    failures << QStringLiteral("%1: typing into %2 leaves nothing pending").arg(QLatin1String(c.Module), QLatin1String(c.Edit));
                CloseScreens();
                continue;
            }
            Questions.clear();
            closer.Opened.clear();
            TKCustomModule *shown = Manager->ActiveModule();
            QPointer<TKalmoraDetailModuleForm> keep(form);
            QPointer<TKCustomEdit> typedInto(edit);
            // Taken after typing and flagging, so a later difference comes from the action itself.
            const QByteArray before = DatabaseHash(Server);
            const QString what = QStringLiteral("%1 %2").arg(QLatin1String(c.Module), name);
            Refused = TablesOf(edit);
            // An exception is recorded as a failure and the loop goes on to the remaining actions.
            try {
                action->Execute();
            } catch (const std::exception &e) {
                failures << what + QStringLiteral(" threw: ") + QString::fromUtf8(e.what());
            }
            QCoreApplication::processEvents();
            // Deferred deletions are delivered here explicitly, so that the QPointers below are
            // already null for a form or edit the action has discarded.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            Refused.clear();
            const bool left = Manager->ActiveModule() != shown;
            // The screen counts as gone when its form is destroyed, or when it is hidden and no
            // module is active. A form hidden behind another active screen does not count.
            const bool gone = !keep || (left && !keep->isVisible() && !Manager->ActiveModule());
            // A changed database is accepted in one case: the screen is gone and a question was
            // answered, as when a confirmed delete removes the record.
            if (DatabaseHash(Server) != before && !(gone && !Questions.isEmpty()))
                failures << what + QStringLiteral(": went on to change the server");
            if (left && keep && Questions.isEmpty())
                failures << what + QStringLiteral(": another screen took over");
            // Null pointers are handled first, since the branches after this one read the edit and
            // the form.
            if (!keep || !typedInto) {
                // The record deleted after the user said yes takes its edit with it.
                if (Questions.isEmpty())
                    failures << what + QStringLiteral(": the screen closed with the typed value unsaved, unasked");
            } else if (typedInto->AsValue() != typed) {
                failures << what + QStringLiteral(": the typed value is gone from the screen");
            } else if (!keep->IsModified()) {
                failures << what + QStringLiteral(": the typed value no longer waits to be saved");
            }
            // Adds in brackets what the closer noted as opened during this action.
            run << what + (closer.Opened.isEmpty() ? QString() : QLatin1Char('[') + closer.Opened.join(u',') + QLatin1Char(']'));
            CloseScreens();
        }
    }
    std::cout << "SchedulePendingEdits: " << run.size() << " actions run by the front desk with a refused save: "
              << run.join(QStringLiteral(", ")).toStdString() << std::endl;
    // Failures are gathered and checked once at the end, so one run reports every action that went
    // wrong.
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace SchedulePendingEditsEndToEndTestLocal
