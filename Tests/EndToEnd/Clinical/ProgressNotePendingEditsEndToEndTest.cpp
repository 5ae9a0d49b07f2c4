// Every action of the progress note, run by the clinician who writes it
// (Claire Adams, on her note still in progress) while the server refuses to
// save the note: whatever the action would do - open another screen, move the
// note, step to another one, read it anew, change the paragraph library - it
// sends the typed text first, tells the refusal and stops there: no row
// changes, the screen stays, and the typed text stays on it, still waiting.
#include "../../Support/PendingEditsSupport.h"
#include "../../Server/ServerFixture.h"
#include "EditorEndToEnd.h"

#include "Clinical/KalmoraParagraphTree.h"
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Exceptions.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSqlQuery>
#include <QSet>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <iostream>

namespace ProgressNotePendingEditsEndToEndTestLocal {

// Paul Anderson's (client 101) note still in progress, of Claire Adams's
// (provider 221).
constexpr int Note = 903;
const QString Typed = QStringLiteral(" Typed while the server refuses.");

// Rights beyond the clinician role that the note's actions ask (the
// screens they open, transfer, the portal, unlocking, the library's edit and
// delete, goals), so that each of them can be run by her.
const QList<QPair<int, int>> ActionRights = {
    {21200, 0x8000},     {21400, 0x8000}, {21401, 0x8000}, {23130, 0x8000}, {22012, 0x8000},
    {10700, 0x8000 | 7}, {10013, 0x8000}, {10012, 0x8000}, {10025, 0x8000}, {10024, 0x8000},
    {10018, 0x8000},     {21070, 0x8000}, {20020, 0x8000}, {20030, 0x8000}, {33010, 0x8000},
    {31010, 0x8000},     {31015, 0x8000}, {20180, 0x8000}, {22014, 0x8000}, {30181, 0x8000},
    {20100, 0x8000},     {10029, 0x8000}, {10016, 0x8000 | 7},
};

// Actions that go on while the note cannot be saved, for they act on the
// typed text itself (formatting, spelling, a paragraph or a recent note put
// in), on the client alone (a label) or open a dialog of their own that
// saves nothing of the note (the signature, the incident's measure, the
// transcripts, a library paragraph's own dialog). They must still neither
// change a row of the note nor lose the text.
bool GoesOn(const QString &AName)
{
    static const QSet<QString> names = {
        QStringLiteral("actInsertParagraph"), QStringLiteral("actRecentNotes"),    QStringLiteral("actSpellCheck"),
        QStringLiteral("actPrintLabel"),      QStringLiteral("actEditParagraph"),  QStringLiteral("actClientSignature"),
        QStringLiteral("actIncidentMeasure"), QStringLiteral("actTranscripts"),    QStringLiteral("actBold"),
        QStringLiteral("actItalic"),          QStringLiteral("actUnderline"),      QStringLiteral("actStrikeOut"),
        QStringLiteral("actAlignLeft"),       QStringLiteral("actAlignCenter"),    QStringLiteral("actAlignRight"),
        QStringLiteral("actNumbering"),
    };
    return names.contains(AName);
}

// What the client-only actions may write: a label printed is queued.
const QStringList ClientOnlyTables = {QStringLiteral("ID_QUEUES"), QStringLiteral("LOOKUP_COUNTERS")};

// The tables whose rows differ between two moments, to name what an action changed.
QStringList TablesChanged(TKalmoraServer &AServer, const QHash<QString, QByteArray> &ABefore)
{
    QStringList changed;
    for (auto it = ABefore.cbegin(); it != ABefore.cend(); ++it) {
        QStringList others;
        for (const QString &t : ABefore.keys())
            if (t != it.key())
                others << t;
        if (DatabaseHash(AServer, others) != it.value())
            changed << it.key();
    }
    return changed;
}

QHash<QString, QByteArray> TableHashes(TKalmoraServer &AServer)
{
    QStringList tables;
    AServer.Run([&tables](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
        while (q.next())
            tables << q.value(0).toString();
    });
    QHash<QString, QByteArray> hashes;
    for (const QString &t : std::as_const(tables)) {
        QStringList others = tables;
        others.removeAll(t);
        hashes[t] = DatabaseHash(AServer, others);
    }
    return hashes;
}

using TCloseWindows = PendingEditsSupport::TCloseFrontWindows;

class ProgressNotePendingEdits : public TEditorEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Server.AddSaveCheck(QStringLiteral("PROGRESS_NOTE"), [this](const TSOAChangeSet &) {
            if (Refusing)
                throw Exception(QStringLiteral("Refused for the test."));
        });
        const int user = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'cadams'")));
        ASSERT_GT(user, 0);
        for (const auto &[module, mask] : ActionRights)
            Server.SetPrivilege(user, 1, module, mask);
        // She dictates her notes through the assistant.
        Server.Exec(QStringLiteral("INSERT OR IGNORE INTO USER_SETTINGS (USERID) VALUES (?)"), {user});
        Server.Exec(QStringLiteral("UPDATE USER_SETTINGS SET AI_ENABLED = 'Y' WHERE USERID = ?"), {user});
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("cadams"), QStringLiteral("Claire#2026"), 1, true));
        Res->LoadSettings();
        // Leaving a screen asks it first, as the main window's manager does.
        Manager->OnChanging = [](TKModuleManager *, TKCustomModule *ASource, TKCustomModule *ADest, bool &AAllow) {
            if (!qobject_cast<TKalmoraEmbeddedModule *>(ASource))
                return;
            if (auto *form = qobject_cast<TKalmoraEmbeddedModuleForm *>(ASource->Form()))
                AAllow = form->Changing(ASource, ADest);
        };
        PendingEditsSupport::AnswerConfirmationsYes(*Res, Questions);
    }

    TKalmoraProgressNoteModuleForm *Open()
    {
        return OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
            *Manager, QStringLiteral("M_0_J"),
            {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID"), QStringLiteral("Chargeable")},
            {Note, 101, true}, [](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == Note; });
    }

    // The note's subjective text with Typed added by keys, waiting to be saved.
    static QString TypeInto(TKalmoraProgressNoteModuleForm *AForm)
    {
        QTextEdit *editor = AForm->Sections[0].Soap;
        QApplication::setActiveWindow(AForm->window());
        editor->setFocus();
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, Typed);
        return editor->toPlainText();
    }

    // The action made runnable where it needs a choice: text selected for a
    // paragraph made of it, a paragraph of the library chosen for its
    // delete or move. False when nothing makes it enabled.
    static bool Enable(TKalmoraProgressNoteModuleForm *AForm, TCustomAction *AAction)
    {
        const QString name = AAction->objectName();
        if (name == QLatin1String("actNewParagraph")) {
            QTextEdit *editor = AForm->Sections[0].Soap;
            QApplication::setActiveWindow(AForm->window());
            editor->setFocus();
            QTextCursor c = editor->textCursor();
            c.movePosition(QTextCursor::Start);
            c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
            editor->setTextCursor(c);
        } else if (name.contains(QLatin1String("Paragraph"))) {
            QTreeWidget *tree = AForm->grdCategory;
            QApplication::setActiveWindow(AForm->window());
            // A paragraph goes into the section last entered.
            AForm->Sections[0].Soap->setFocus();
            tree->setFocus();
            QList<QTreeWidgetItem *> rows;
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                rows << *it;
            // A paragraph before a category.
            std::stable_partition(rows.begin(), rows.end(), [](QTreeWidgetItem *AItem) {
                return TKalmoraParagraphTree::RowTag(AItem) == TKalmoraParagraphTree::ParagraphTag;
            });
            for (QTreeWidgetItem *row : std::as_const(rows)) {
                tree->setCurrentItem(row);
                AAction->Update();
                if (AAction->Enabled())
                    return true;
            }
            return false;
        }
        AAction->Update();
        return AAction->Enabled();
    }

    void CloseActive()
    {
        if (TKCustomModule *m = Manager->ActiveModule()) {
            if (auto *f = qobject_cast<TKalmoraModuleForm *>(m->Form()))
                f->ClearChanges();
            m->Close();
        }
        QCoreApplication::processEvents();
    }

    bool Refusing = false;
    QStringList Questions;
};

TEST_F(ProgressNotePendingEdits, EveryActionOfANoteWhoseSaveIsRefusedStopsToldWithTheTypedTextKept)
{
    TCloseWindows closer;
    QStringList failures, run, notRun;
    QStringList names;
    TKalmoraProgressNoteModuleForm *form = Open();
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Editable()) << "her note in progress is hers to write";
    // The transfer's actions, one per incident of the client.
    form->ModuleActions(90001, nullptr);
    for (TCustomAction *a : form->findChildren<TCustomAction *>())
        if (!names.contains(a->objectName()) && !a->objectName().isEmpty() && !a->objectName().startsWith(QLatin1String("actSep")))
            names << a->objectName();
    // Leaving the note for the client's record, as the shell does.
    names << QStringLiteral("leave");
    // Deleting the note goes last: it takes the note away.
    names.removeAll(QStringLiteral("actDelete"));
    names << QStringLiteral("actDelete");
    for (const QString &name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        if (!form || Manager->ActiveModule() == nullptr || Manager->ActiveModule()->Form() != form) {
            CloseActive();
            form = Open();
            ASSERT_TRUE(form);
        }
        // The same note stays open: its text is put back as saved, then typed again.
        form->ClearChanges();
        form->Sections[0].Soap->setPlainText(form->Sections[0].Soap->toPlainText().remove(Typed));
        form->ClearChanges();
        form->ModuleActions(90001, nullptr);
        const QString typed = TypeInto(form);
        ASSERT_TRUE(form->IsModified()) << "typing into the note leaves it waiting to be saved";
        std::function<void()> execute;
        const bool leave = name == QLatin1String("leave");
        if (leave) {
            execute = [this] {
                Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                                    {101, 1});
            };
        } else {
            auto *action = form->findChild<TCustomAction *>(name);
            if (!action || !Enable(form, action)) {
                notRun << name;
                continue;
            }
            QPointer<TCustomAction> a(action);
            execute = [a] {
                if (a)
                    a->Execute();
            };
        }
        Questions.clear();
        Res->Shown.clear();
        closer.Opened.clear();
        TKCustomModule *shown = Manager->ActiveModule();
        QPointer<TKalmoraProgressNoteModuleForm> keep(form);
        const QStringList except = name == QLatin1String("actPrintLabel") ? ClientOnlyTables : QStringList();
        const QByteArray before = DatabaseHash(Server, except);
        const QHash<QString, QByteArray> tables = TableHashes(Server);
        Refusing = true;
        try {
            execute();
        } catch (const std::exception &e) {
            failures << name + QStringLiteral(" threw: ") + QString::fromUtf8(e.what());
        }
        QCoreApplication::processEvents();
        Refusing = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const bool left = Manager->ActiveModule() != shown;
        const bool goesOn = GoesOn(name);
        const bool deleted = !keep && name == QLatin1String("actDelete") && !Questions.isEmpty();
        if (DatabaseHash(Server, except) != before && !deleted && name != QLatin1String("actInsertParagraph"))
            failures << name + QStringLiteral(": went on to change the server (%1)").arg(TablesChanged(Server, tables).join(u','));
        if (left && keep && !goesOn)
            failures << name + QStringLiteral(": another screen took over");
        const bool told = Res->Shown.join(u'\n').contains(QLatin1String("Refused for the test."));
        if (!keep) {
            if (!deleted)
                failures << name + QStringLiteral(": the note closed with the typed text unsaved, unasked");
        } else {
            if (name != QLatin1String("actInsertParagraph") && keep->Sections[0].Soap->toPlainText() != typed)
                failures << name + QStringLiteral(": the typed text is gone from the screen");
            else if (!keep->IsModified())
                failures << name + QStringLiteral(": the typed text no longer waits to be saved");
            if (!goesOn && !told)
                failures << name + QStringLiteral(": stopped without telling the refusal");
        }
        run << name + (closer.Opened.isEmpty() ? QString() : QLatin1Char('[') + closer.Opened.join(u',') + QLatin1Char(']'));
        if (left && Manager->ActiveModule() && Manager->ActiveModule()->Form() != form)
            CloseActive();
    }
    if (form && Manager->ActiveModule() && Manager->ActiveModule()->Form() == form)
        CloseActive();
    Res->Shown.clear();
    EXPECT_FALSE(Server.Scalar(QStringLiteral("SELECT SUBJECTIVE_TEXT FROM PROGRESS_NOTE WHERE ID = ?"), {Note})
                     .toString()
                     .contains(Typed.trimmed()))
        << "nothing typed reached the note";
    std::cout << "ProgressNotePendingEdits: " << run.size() << " actions run with a refused save: "
              << run.join(QStringLiteral(", ")).toStdString() << "\nnot enabled for her on this note: "
              << notRun.join(QStringLiteral(", ")).toStdString() << std::endl;
    for (const char *must : {"actSave", "actNext", "actPrevious", "actToday", "actGoals", "actAnnotation",
                             "actNewParagraph", "actDeleteParagraph", "actMoveParagraphDown", "leave"})
        EXPECT_TRUE(run.contains(QLatin1String(must)) || std::any_of(run.cbegin(), run.cend(), [must](const QString &r) {
                        return r.startsWith(QLatin1String(must) + QLatin1Char('['));
                    }))
            << must << " was not run";
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace ProgressNotePendingEditsEndToEndTestLocal
