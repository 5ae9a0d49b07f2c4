// Every note and document editor the program registers, each on a demo record
// of its kind: a value typed into each text control of the record survives
// every step that switches or reloads the view (each page shown in turn, the
// documentation settings closing with OK, another screen and back) and is
// what the save stores, as the screen shows when it loads the record again.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"

#include "Clinical/KalmoraCustomDocumentDialogModule.h"
#include "Clinical/KalmoraDocumentModule.h"
#include "Clinical/KalmoraProgressNoteModule.h"
#include "Editors/OrbelEdits.h"
#include "Modules/OrbelCustomModule.h"
#include "Variants.h"
#include "../Clinical/EditorEndToEnd.h"
#include "../../Support/UserTyping.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <iostream>
#include <memory>

namespace EditorsKeepTypedValuesEndToEndTest {

constexpr int DemoClient = 101;
constexpr int DemoProvider = 221;
constexpr int DemoNote = 902;

// An editor of the registry and the record it is tried on.
struct TEditorCase
{
    QString ModuleName, Key;
    int Record = -1;
    bool Note = false;
};

// A text control of the record: a section of the note, a bound edit or memo
// of the document, a value of a customized document.
bool IsRecordText(QWidget *AControl, QWidget *ARecordArea)
{
    if (!ARecordArea->isAncestorOf(AControl) || !AControl->isVisible() || !AControl->isEnabled())
        return false;
    if (auto *text = qobject_cast<QTextEdit *>(AControl))
        return !text->isReadOnly();
    auto *edit = qobject_cast<TKCustomEdit *>(AControl);
    const QString kind = QString::fromLatin1(AControl->metaObject()->className());
    return edit && !edit->ReadOnly() && (kind == QLatin1String("TKTextEdit") || kind == QLatin1String("TKMemo"));
}

// What the control shows.
QString Shown(QWidget *AControl)
{
    if (auto *text = qobject_cast<QTextEdit *>(AControl))
        return text->toPlainText();
    return static_cast<TKCustomEdit *>(AControl)->AsValue();
}

// Replaces the control's text by typing, as the user does.
void TypeInto(QWidget *AControl, const QString &AText)
{
    QWidget *window = AControl;
    if (auto *edit = qobject_cast<TKCustomEdit *>(AControl); edit && edit->EditWindow())
        window = edit->EditWindow();
    AControl->setFocus();
    window->setFocus();
    QMetaObject::invokeMethod(window, "selectAll");
    QTest::keyClicks(window, AText);
}

// Replaces the control's text by pasting, as the user does: a line through
// its right-click menu, a text of several lines by Ctrl+V.
void PasteInto(QWidget *AControl, const QString &AText)
{
    QWidget *window = AControl;
    if (auto *edit = qobject_cast<TKCustomEdit *>(AControl); edit && edit->EditWindow())
        window = edit->EditWindow();
    QApplication::clipboard()->setText(AText);
    AControl->setFocus();
    window->setFocus();
    QMetaObject::invokeMethod(window, "selectAll");
    if (qobject_cast<QLineEdit *>(window)) {
        EXPECT_TRUE(ChooseFromEditMenu(window, QStringLiteral("edit-paste")));
        return;
    }
    // The key as the keyboard sends it: its text the control character.
    QTest::sendKeyEvent(QTest::Press, window, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
    QTest::sendKeyEvent(QTest::Release, window, Qt::Key_V, QString(QChar(0x16)), Qt::ControlModifier);
}

class EditorsKeepTypedValuesEndToEnd : public TEditorEndToEnd
{
protected:
    void SetUp() override
    {
        StartAsEditor();
        Server.SetPrivilege(FAdmin, 1, 10016, 0x8000 | 7);
        AdminIsProvider(DemoProvider);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Rights({10016, 10017, 21500, 21502, 21503, 22600, 22601});
    }

    // The editors of the registry: every screen whose form edits a note or a document.
    QList<TEditorCase> Editors()
    {
        QList<TEditorCase> editors;
        for (TKCustomModuleClass c : RegisteredModuleClasses()) {
            TKCustomModuleFormClass fc = c->FormClass();
            if (!fc)
                continue;
            std::unique_ptr<QWidget> form(fc->Create(nullptr, nullptr));
            TEditorCase e;
            e.ModuleName = c->ModuleName();
            e.Note = qobject_cast<TKalmoraProgressNoteModuleForm *>(form.get()) != nullptr;
            if (!e.Note && !qobject_cast<TKalmoraDocumentModuleForm *>(form.get()))
                continue;
            e.Record = e.Note ? DemoNote : DemoDocumentOf(e.ModuleName);
            editors << e;
        }
        return editors;
    }

    // A document of the demo client in the editor's kind (a built-in form's
    // own kind, else a customized one), made editable.
    int DemoDocumentOf(const QString &AModuleName)
    {
        const int kind = TKalmoraDocumentModuleForm::PrintCodeOf(AModuleName);
        const int id = VarToInt(Server.Scalar(
            kind != 0 ? QStringLiteral("SELECT MIN(ID) FROM DOCUMENT WHERE CONTACT_ID = ? AND DOCUMENTNAME_ID = ?")
                      : QStringLiteral("SELECT MIN(ID) FROM DOCUMENT WHERE CONTACT_ID = ? AND DOCUMENTNAME_ID > ?"),
            {DemoClient, kind}));
        if (id > 0)
            Server.Exec(QStringLiteral("UPDATE DOCUMENT SET STATUS = 'X', STATUS_PRIMARY = 'X', LOCKED = 'N', "
                                       "SIGN_STAMP = NULL WHERE ID = ?"),
                        {id});
        return id;
    }

    TKalmoraEmbeddedModuleForm *Open(const TEditorCase &AEditor)
    {
        if (AEditor.Note)
            return OpenLoadedEditor<TKalmoraProgressNoteModuleForm>(
                *Manager, AEditor.ModuleName,
                {QStringLiteral("ProgressNoteID"), QStringLiteral("ClientID"), QStringLiteral("Chargeable")},
                {AEditor.Record, DemoClient, true},
                [&](TKalmoraProgressNoteModuleForm *AForm) { return AForm->LoadedNoteID() == AEditor.Record; });
        return OpenLoadedEditor<TKalmoraDocumentModuleForm>(
            *Manager, AEditor.ModuleName,
            {QStringLiteral("DocumentID"), QStringLiteral("NewDoc"), QStringLiteral("ClientID")},
            {AEditor.Record, false, DemoClient},
            [&](TKalmoraDocumentModuleForm *AForm) { return AForm->LoadedDocumentID() == AEditor.Record; });
    }

    // Where the record's controls sit.
    static QWidget *RecordArea(TKalmoraEmbeddedModuleForm *AForm)
    {
        if (auto *note = qobject_cast<TKalmoraProgressNoteModuleForm *>(AForm))
            return note->pgcSOAP;
        return static_cast<TKalmoraDocumentModuleForm *>(AForm)->pnlPage;
    }

    // Each page of the form's tab boxes in turn, the last first, then the
    // page that was shown; AStep runs on each (once on a form without pages).
    static void WalkPages(TKalmoraEmbeddedModuleForm *AForm, const std::function<void()> &AStep)
    {
        const QList<QTabWidget *> boxes = AForm->findChildren<QTabWidget *>();
        if (boxes.isEmpty())
            AStep();
        const auto show = [](QTabWidget *ABox, int APage) {
            QTest::mouseClick(ABox->tabBar(), Qt::LeftButton, {}, ABox->tabBar()->tabRect(APage).center());
            EXPECT_EQ(ABox->currentIndex(), APage) << ABox->objectName().toStdString();
        };
        for (QTabWidget *box : boxes) {
            const int shown = box->currentIndex();
            for (int page = box->count() - 1; page >= 0; --page) {
                show(box, page);
                AStep();
            }
            show(box, shown);
        }
    }

    // The record's text controls shown now, by a key that names the same
    // control once the record loaded again (a note's two views of a section
    // share one key: they are one value).
    static QMap<QString, QWidget *> TextControls(TKalmoraEmbeddedModuleForm *AForm)
    {
        QMap<QString, QWidget *> controls;
        QWidget *area = RecordArea(AForm);
        int index = 0;
        for (QWidget *w : area->findChildren<QWidget *>()) {
            if (!qobject_cast<QTextEdit *>(w) && !qobject_cast<TKCustomEdit *>(w))
                continue;
            QString key = w->objectName();
            if (key.endsWith(QLatin1Char('2')))
                key.chop(1);
            if (key.isEmpty())
                key = QStringLiteral("#%1").arg(index);
            ++index;
            if (IsRecordText(w, area))
                controls.insert(key, w);
        }
        return controls;
    }

    // Every editor of the registry, a value entered by AEnter into each text
    // control, through every view change and the save.
    void CheckEveryEditor(const std::function<void(QWidget *, const QString &)> &AEnter, const char *AWay);

    // What each typed control must show; failures name the editor and control.
    void ExpectShown(TKalmoraEmbeddedModuleForm *AForm, const QMap<QString, QString> &ATyped, const QString &AWhen,
                     const QString &AEditor)
    {
        const QMap<QString, QWidget *> shown = TextControls(AForm);
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            if (ATyped.contains(it.key()))
                EXPECT_EQ(Shown(it.value()), ATyped.value(it.key()))
                    << AEditor.toStdString() << ' ' << it.key().toStdString() << ' ' << AWhen.toStdString();
    }
};

TEST_F(EditorsKeepTypedValuesEndToEnd, EveryEditorKeepsAndSavesWhatIsTypedThroughEveryViewChange)
{
    CheckEveryEditor(TypeInto, "typed");
}

TEST_F(EditorsKeepTypedValuesEndToEnd, EveryEditorKeepsAndSavesWhatIsPastedThroughEveryViewChange)
{
    CheckEveryEditor(PasteInto, "pasted");
}

void EditorsKeepTypedValuesEndToEnd::CheckEveryEditor(const std::function<void(QWidget *, const QString &)> &AEnter,
                                                      const char *AWay)
{
    const QList<TEditorCase> editors = Editors();
    ASSERT_FALSE(editors.isEmpty());
    int controls = 0;
    for (const TEditorCase &e : editors) {
        SCOPED_TRACE(e.ModuleName.toStdString());
        ASSERT_GT(e.Record, 0) << "no demo record for " << e.ModuleName.toStdString();
        TKalmoraEmbeddedModuleForm *form = Open(e);
        ASSERT_TRUE(form);
        form->resize(1200, 900);
        QApplication::processEvents();
        // Typed on each page in turn, the last first: a note's single pages follow one another.
        QMap<QString, QString> typed;
        WalkPages(form, [&] {
            const QMap<QString, QWidget *> shown = TextControls(form);
            for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
                if (typed.contains(it.key()))
                    continue;
                AEnter(it.value(), QStringLiteral("%1").arg(7100 + controls + int(typed.size())));
                typed.insert(it.key(), Shown(it.value()));
            }
            RecordArea(form)->setFocus();
        });
        ASSERT_FALSE(typed.isEmpty()) << "nothing to type into";
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
        WalkPages(form, [&] { ExpectShown(form, typed, QStringLiteral("after the pages"), e.ModuleName); });

        // As the main window tells the screen when the settings closed with OK.
        form->EventOccurred(TKalmoraCustomDocumentDialogModule::ID(), 1);
        QApplication::processEvents();
        WalkPages(form, [&] { ExpectShown(form, typed, QStringLiteral("after the settings"), e.ModuleName); });

        // Away to the client's record and back.
        Manager->ShowModule(QStringLiteral("M_0_1"), {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                            {DemoClient, 1});
        QApplication::processEvents();
        form = Open(e);
        ASSERT_TRUE(form);
        WalkPages(form, [&] { ExpectShown(form, typed, QStringLiteral("back from another screen"), e.ModuleName); });

        form->ApplyChanges();
        EXPECT_FALSE(form->IsModified());
        form->Module()->Update();
        QApplication::processEvents();
        WalkPages(form, [&] { ExpectShown(form, typed, QStringLiteral("loaded again"), e.ModuleName); });
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        Res->Shown.clear();
        controls += int(typed.size());
        form->Module()->Close();
        QApplication::processEvents();
    }
    std::cout << "editors keeping " << AWay << " values: " << editors.size() << " screens, " << controls
              << " text controls\n";
}

} // namespace EditorsKeepTypedValuesEndToEndTest
