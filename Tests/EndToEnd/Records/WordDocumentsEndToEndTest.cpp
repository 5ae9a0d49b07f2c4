// Word templates as a user meets them: "Import Word Template ..." maps a
// document's bookmarks, the Documents menu then lists it, and choosing it on
// a client's record fills it for the client's incident; the document opened
// is read back by another reader.
#include "ClientRecordEndToEnd.h"

#include "Clinical/KalmoraWordImportWizardDialogModule.h"
#include "Clinical/KalmoraWordIntegration.h"
#include "Clinical/KalmoraWordIntegrationDialogModule.h"
#include "DemoWordTemplate.h"
#include "DocxReadBack.h"
#include "Finally.h"
#include "KalmoraClasses.h"
#include "KalmoraUtils.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Shell/KalmoraModuleMenus.h"
#include "Wizard/OrbelWizard.h"

#include <QComboBox>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace WordDocumentsEndToEndLocal {

// The screens' units register them; referenced so that they are linked in.
[[maybe_unused]] const QMetaObject *const Screens[] = {&TKalmoraWordImportModule::staticMetaObject,
                                                        &TKalmoraMSWordIntegrationModule::staticMetaObject};

// Fixture that drives modal dialogs without a user. A test stores a callback in DialogStep and
// then triggers the action that shows the dialog; the OnShowModule hook runs the callback on the
// dialog's form and passes the form's ModalResult back to the manager. Both tests call
// ImportTemplate first, because the Documents menu and the M_X_6 dialog work from the descriptor
// the import leaves behind.
class WordDocumentsEndToEnd : public TClientRecordEndToEnd
{
protected:
    void SetUp() override
    {
        Template = Demo.File();
        ASSERT_FALSE(Template.isEmpty());
        TClientRecordEndToEnd::SetUp();
        // As the main window runs a dialog screen: the step stands in for the
        // user, then the dialog's own result is the answer.
        Manager->OnShowModule = [this](TKModuleManager *, TKCustomModule *AModule, TModalResult &AResult) {
            // A screen that is not a dialog, or a dialog shown with no step waiting, leaves
            // AResult as the manager passed it.
            if (!qobject_cast<TKalmoraCustomDialogModule *>(AModule) || !DialogStep)
                return;
            // The step is taken out before it runs, so it answers one dialog and a second one
            // opened meanwhile cannot run it again. The tests also rely on this: a DialogStep that
            // is still set afterwards means no dialog came up.
            const auto step = std::exchange(DialogStep, nullptr);
            step(AModule->Form());
            AResult = TModalResult(AModule->Form()->property("ModalResult").toInt());
        };
    }
    // Runs "Import Word Template ..." and maps the bookmarks in the wizard.
    void ImportTemplate()
    {
        // The chooser is shared by the whole process, so the previous one is copied and put back
        // on every way out, including an early return from a failed ASSERT.
        const TKalmoraDocumentFileChooser saved = KalmoraDocumentFileChooser();
        const TFinally restore([saved] { KalmoraDocumentFileChooser() = saved; });
        KalmoraDocumentFileChooser() = [this](QWidget *, const QString &, const QString &) { return Template; };
        // An ASSERT in this callback leaves the callback alone; ImportTemplate carries on with
        // whatever ModalResult the form then has.
        DialogStep = [](QWidget *AForm) {
            auto *AWizard = qobject_cast<TKalmoraWordImportWizardDialogModuleForm *>(AForm);
            ASSERT_TRUE(AWizard);
            AWizard->edtFileName->ButtonClick();
            QTest::keyClicks(AWizard->edtMenuCaption, QStringLiteral("Work Note"));
            AWizard->Wizard->ButtonClick(TKWizardButtonKind::bkNext);
            EXPECT_EQ(AWizard->Wizard->ActivePage(), AWizard->tshFields);
            // The mapping below addresses bookmarks by row number, so their order is checked
            // first: row 4 has to be Diagnosis before a diagnosis field is put there.
            const QStringList bookmarks{QStringLiteral("Today"),     QStringLiteral("ClientName"), QStringLiteral("BirthDate"),
                                        QStringLiteral("Street"),    QStringLiteral("Diagnosis"),  QStringLiteral("Provider"),
                                        QStringLiteral("Goal"),      QStringLiteral("Signature")};
            QStringList shown;
            for (int row = 0; row < AWizard->grdBookmarks->rowCount(); ++row)
                shown << AWizard->grdBookmarks->item(row, 0)->text();
            EXPECT_EQ(shown, bookmarks);
            // Row, function, field. Rows 3 (Street) and 7 (Signature) are left out on purpose, so
            // that the filled document also shows what happens to unmapped bookmarks. Row 2 pairs
            // @MMDDYYYY with the birth date, which is read back later as 04/17/2011.
            const std::tuple<int, const char *, const char *> rows[] = {
                {0, "", "CurrentDate"},
                {1, "", "INCIDENT.DISPLAY_NAME"},
                {2, "@MMDDYYYY", "INCIDENT.BIRTH_DATE"},
                {4, "@UpperCase", "INCIDENT_DIAGNOSIS.DESCRIPTION(1)"},
                {5, "", "INCIDENT.PROVIDER_DISPLAYNAME"},
                {6, "", "INCIDENT_GOALS.DESCRIPTION(1)"},
            };
            for (const auto &[row, func, field] : rows)
                AWizard->SetRow(row, QLatin1String(func), QLatin1String(field));
            SaveShot(AWizard, "word-template-import", QSize(640, 460));
            AWizard->Wizard->ButtonClick(TKWizardButtonKind::bkFinish);
        };
        ASSERT_TRUE(MainMenus()->CanImportWordTemplate());
        ASSERT_TRUE(TKModuleManager::ModuleByName(QStringLiteral("M_X_5")));
        MainMenus()->ImportWordTemplate();
    }

    TDemoWordTemplate Demo;
    QString Template;
    // Empty unless a dialog is expected; set it just before the action that opens one.
    std::function<void(QWidget *)> DialogStep;
};

TEST_F(WordDocumentsEndToEnd, ImportedTemplateIsFilledFromTheClientsRecord)
{
    ImportTemplate();
    // A failed ASSERT inside ImportTemplate ends that helper but not the test, so this check stops
    // the test when no descriptor was written.
    ASSERT_TRUE(QFileInfo::exists(TemplateDescriptorFileName(Template)));
    QMenu documents;
    MainMenus()->DocumentsMenuPopup(&documents);
    ASSERT_EQ(documents.actions().size(), 1);
    QAction *item = documents.actions().first();
    EXPECT_EQ(item->text(), QStringLiteral("Work Note"));

    // Emily Dawson's record: her ankle incident is filled in.
    TKalmoraClientDetailModuleForm *record = OpenRecord(104, false);
    ASSERT_TRUE(record);
    MainMenus()->DocumentsMenuPopup(&documents);
    // The menu has been filled again for the open record, so the action is fetched anew instead of
    // reusing the earlier pointer. Unlike first(), value(0) gives null on an empty list, which the
    // next line catches.
    item = documents.actions().value(0);
    ASSERT_TRUE(item && item->isEnabled());
    QString opened;
    const TKalmoraDocumentOpener saved = KalmoraDocumentOpener();
    // Declared after opened, so it is destroyed earlier: the opener holding a reference to opened
    // is gone before that string is.
    const TFinally restore([saved] { KalmoraDocumentOpener() = saved; });
    KalmoraDocumentOpener() = [&](QWidget *, const QString &AFile) { opened = AFile; };
    QString incident;
    DialogStep = [&](QWidget *AForm) {
        auto *ADialog = qobject_cast<TKalmoraWordIntegrationDialogModuleForm *>(AForm);
        ASSERT_TRUE(ADialog);
        incident = ADialog->cbxIncident->currentText();
        EXPECT_EQ(ADialog->cbxIncident->currentData().toInt(), 304);
        SaveShot(ADialog, "word-document-dialog");
        ADialog->btnGenerate->click();
        EXPECT_EQ(ADialog->property("ModalResult").toInt(), 1);
    };
    // The dialog step and the opener both have to run inside this call, as the checks below read
    // their results without waiting.
    item->trigger();
    EXPECT_FALSE(DialogStep) << "the dialog was not shown";
    EXPECT_FALSE(incident.isEmpty());
    // The name is the menu caption followed by the client's name in brackets. This is an ASSERT
    // because the reads below need the file.
    ASSERT_EQ(opened, GetDocumentsFolder() + QStringLiteral("Work Note (Dawson, Emily).docx"));
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(DocxReadBack::MainPartWellFormed(opened));
    const QJsonObject texts = DocxReadBack::Read(opened).value(QStringLiteral("texts")).toObject();
    EXPECT_EQ(texts.value(QStringLiteral("ClientName")).toString(), QStringLiteral("Dawson, Emily"));
    // The capitals come from the @UpperCase function mapped to row 4.
    EXPECT_EQ(texts.value(QStringLiteral("Diagnosis")).toString(),
              QStringLiteral("SPRAIN OF UNSPECIFIED LIGAMENT OF RIGHT ANKLE"));
    EXPECT_EQ(texts.value(QStringLiteral("Provider")).toString(), QStringLiteral("Adams, Claire"));
    EXPECT_EQ(texts.value(QStringLiteral("Today")).toString(), TKalmoraWord::CurrentDate());
    EXPECT_EQ(texts.value(QStringLiteral("BirthDate")).toString(), QStringLiteral("04/17/2011"));
    EXPECT_EQ(texts.value(QStringLiteral("Goal")).toString(), QStringLiteral("Full ankle range of motion"));
    // Bookmarks left unmapped keep what the template holds.
    EXPECT_EQ(texts.value(QStringLiteral("Street")).toString(), QStringLiteral("[street]"));
    EXPECT_EQ(texts.value(QStringLiteral("Signature")).toString(), QString());
}

TEST_F(WordDocumentsEndToEnd, GenerateNeedsAnIncident)
{
    ImportTemplate();
    DialogStep = [](QWidget *AForm) {
        auto *ADialog = qobject_cast<TKalmoraWordIntegrationDialogModuleForm *>(AForm);
        ASSERT_TRUE(ADialog);
        EXPECT_EQ(ADialog->windowTitle(), QStringLiteral("Work Note"));
        // Clears the choice, so that Generate meets no incident although 304 is passed in below.
        ADialog->cbxIncident->setCurrentIndex(-1);
        // Called directly instead of through click() to get its return value, which is empty when
        // generating is refused.
        EXPECT_EQ(ADialog->btnGenerateClick(), QString());
        EXPECT_EQ(ADialog->Hint().Text(), QStringLiteral("Incident is missing."));
        ADialog->btnCancel->click();
    };
    // Names and values pair up by position, for example ClientID with 104 and IncidentID with 304.
    // This route goes past the Documents menu, so no client record has to be open.
    Manager->ShowModule(QStringLiteral("M_X_6"),
                        {QStringLiteral("Title"), QStringLiteral("itdFile"), QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                        {QStringLiteral("Work Note"), TemplateDescriptorFileName(Template), 104, 304});
    EXPECT_FALSE(DialogStep) << "the dialog was not shown";
    // The same name the other test finds after a successful run, so its absence shows that the
    // refusal wrote no document there.
    EXPECT_FALSE(QFileInfo::exists(GetDocumentsFolder() + QStringLiteral("Work Note (Dawson, Emily).docx")));
}

} // namespace WordDocumentsEndToEndLocal
