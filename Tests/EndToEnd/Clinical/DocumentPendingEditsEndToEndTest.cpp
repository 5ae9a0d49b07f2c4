// Every action of the clinical document screens, run by a clinician whose
// typed title cannot be saved: a new document still naming another provider,
// which the screen's own check refuses (she lacks the right to other
// providers' documents). Whatever the action would do with the document -
// print it, publish it, move it, open another screen on it, read it anew -
// it stops at the refused save: no row changes, the screen stays, and the
// typed title stays on it, still waiting to be saved.
#include "../../Support/PendingEditsSupport.h"
#include "../../Server/ServerFixture.h"
#include "EditorEndToEnd.h"

#include "Clinical/KalmoraCustomizedDocumentModule.h"
#include "Clinical/KalmoraDischargeSummaryModule.h"
#include "Clinical/KalmoraDocumentModule.h"
#include "Clinical/KalmoraGeneralEvaluationModule.h"
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Editors/OrbelEdit.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QApplication>
#include <algorithm>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QTreeWidget>
#include <iostream>

namespace DocumentPendingEditsEndToEndTestLocal {

constexpr int DemoProvider = 221;
constexpr int OtherProvider = 222;

// A document screen and the demo document it opens (Claire Adams's, of
// client 101) as a new one.
struct TDocumentCase
{
    const char *Module;
    int Document;
};

const TDocumentCase DocumentCases[] = {
    {"M_0_P", 801}, {"M_0_Q", 802}, {"M_0_R", 803}, {"M_0_S", 804}, {"M_0_T", 805}, {"M_X_E", 60400},
};

// The rights of a clinician who may use every action of the screens; not
// the right to other providers' documents (21503) nor to their services.
const QList<QPair<int, int>> ClinicianRights = {
    {10017, 0x8000 | 7}, {22601, 0x8000}, {32170, 0x8000}, {21600, 0x8000}, {20010, 0x8000 | 7},
    {10700, 0x8000 | 7}, {20180, 0x8000}, {22900, 0x8000}, {10013, 0x8000}, {10012, 0x8000},
    {10025, 0x8000},     {10015, 0x8000}, {10014, 0x8000}, {10018, 0x8000}, {10030, 0x8000},
    {10024, 0x8000},     {21140, 0x8000}, {31010, 0x8000}, {33010, 0x8000}, {20020, 0x8000},
    {20021, 0x8000},     {20030, 0x8000}, {21070, 0x8000}, {21400, 0x8000}, {21401, 0x8000},
    {10016, 0x8000 | 7}, {20200, 0x8000},     {20101, 0x8000}, {22012, 0x8000}, {10014, 0x8000 | 7},
    {10034, 0x8000},
};

// Actions on the client alone, not on the document: they may go on (their
// screen opens over the document, which keeps its title waiting).
const QSet<QString> ClientOnly = {QStringLiteral("actPrintLabel"), QStringLiteral("actContactLogs")};

using TCloseWindows = PendingEditsSupport::TCloseFrontWindows;

class DocumentPendingEdits : public TEditorEndToEnd
{
protected:
    void SetUp() override
    {
        StartAsEditor();
        // The re-evaluation is signed and locked in the demo: it opens as
        // one still being written.
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET LOCKED = 'N', COMPRESSED = 'N', STATUS = 'X', "
                                   "STATUS_PRIMARY = 'X' WHERE ID = 804"));
        ASSERT_NO_FATAL_FAILURE(SignInAsClinician(ClinicianRights, OtherProvider));
        Res->LoadSettings();
        PendingEditsSupport::AnswerConfirmationsYes(*Res, Questions);
    }

    TKalmoraDocumentModuleForm *Open(const TDocumentCase &ACase)
    {
        return OpenLoadedEditor<TKalmoraDocumentModuleForm>(
            *Manager, QString::fromLatin1(ACase.Module),
            {QStringLiteral("DocumentID"), QStringLiteral("NewDoc"), QStringLiteral("ClientID")},
            {ACase.Document, true, 101},
            [&](TKalmoraDocumentModuleForm *AForm) { return AForm->LoadedDocumentID() == ACase.Document; });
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

    QStringList Questions;
};

TEST_F(DocumentPendingEdits, EveryActionOfADocumentWhoseSaveIsRefusedStopsWithTheTypedTitleKept)
{
    TCloseWindows closer;
    QStringList failures, run;
    for (const TDocumentCase &c : DocumentCases) {
        SCOPED_TRACE(c.Module);
        QStringList names;
        {
            TKalmoraDocumentModuleForm *form = Open(c);
            ASSERT_TRUE(form);
            // The transfer's actions, one per incident of the client.
            form->ModuleActions(90001, nullptr);
            for (TCustomAction *a : form->findChildren<TCustomAction *>())
                if (!names.contains(a->objectName()) && !a->objectName().startsWith(QLatin1String("actSep")))
                    names << a->objectName();
            CloseActive();
        }
        // Deleting the document goes last: it takes the document away.
        std::stable_partition(names.begin(), names.end(),
                              [](const QString &AName) { return AName != QLatin1String("actDeleteDocument"); });
        for (const QString &name : std::as_const(names)) {
            TKalmoraDocumentModuleForm *form = Open(c);
            ASSERT_TRUE(form);
            form->ModuleActions(90001, nullptr);
            auto *action = form->findChild<TCustomAction *>(name);
            ASSERT_TRUE(action);
            const QString typed = form->edtDescription->AsValue() + QStringLiteral(" - mine");
            form->edtDescription->ChangeValue(typed);
            if (!form->IsModified()) {
                failures << QStringLiteral("%1: typing the title leaves nothing pending").arg(QLatin1String(c.Module));
                break;
            }
            action->Update();
            // The library's delete and move act on a row of it, chosen.
            if (name.contains(QLatin1String("Paragraph")) && !action->Enabled()) {
                QApplication::setActiveWindow(form->window());
                form->grdCategory->setFocus();
                for (QTreeWidgetItemIterator it(form->grdCategory); *it && !action->Enabled(); ++it) {
                    form->grdCategory->setCurrentItem(*it);
                    action->Update();
                }
            }
            if (!action->Enabled()) {
                CloseActive();
                continue;
            }
            Questions.clear();
            closer.Opened.clear();
            TKCustomModule *shown = Manager->ActiveModule();
            QPointer<TKalmoraDocumentModuleForm> keep(form);
            const QByteArray before = DatabaseHash(Server);
            const QString what = QStringLiteral("%1 %2").arg(QLatin1String(c.Module), name);
            try {
                action->Execute();
            } catch (const std::exception &e) {
                failures << what + QStringLiteral(" threw: ") + QString::fromUtf8(e.what());
            }
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const bool left = Manager->ActiveModule() != shown;
            const bool clientOnly = ClientOnly.contains(name);
            if (DatabaseHash(Server) != before && !clientOnly && !(!keep && !Questions.isEmpty()))
                failures << what + QStringLiteral(": went on to change the server");
            if (left && !clientOnly && keep)
                failures << what + QStringLiteral(": another screen took over");
            if (!keep) {
                // The document deleted after the user said yes takes its title with it.
                if (Questions.isEmpty())
                    failures << what + QStringLiteral(": the screen closed with the typed title unsaved, unasked");
            } else if (keep->edtDescription->AsValue() != typed) {
                failures << what + QStringLiteral(": the typed title is gone from the screen");
            } else if (!keep->IsModified()) {
                failures << what + QStringLiteral(": the typed title no longer waits to be saved");
            }
            run << what + (closer.Opened.isEmpty() ? QString() : QLatin1Char('[') + closer.Opened.join(u',') + QLatin1Char(']'));
            Res->Shown.clear();
            if (left && Manager->ActiveModule())
                CloseActive();
            CloseActive();
        }
    }
    std::cout << "DocumentPendingEdits: " << run.size() << " actions run with a refused save: "
              << run.join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace DocumentPendingEditsEndToEndTestLocal
