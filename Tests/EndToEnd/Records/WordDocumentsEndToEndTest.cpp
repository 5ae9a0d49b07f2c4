// Word templates as a user meets them: "Import Word Template ..." maps a
// document's bookmarks, the Documents menu then lists it, and choosing it on
// a client's record fills it for the client's incident; the document opened
// is read back by another reader.
#include "ClientRecordEndToEnd.h"

#include "Clinical/KalmoraWordImportWizardDialogModule.h"
#include "Clinical/KalmoraWordIntegration.h"
#include "Clinical/KalmoraWordIntegrationDialogModule.h"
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
#include <QTemporaryDir>
#include <QTest>

namespace WordDocumentsEndToEndLocal {

// The screens' units register them; referenced so that they are linked in.
[[maybe_unused]] const QMetaObject *const Screens[] = {&TKalmoraWordImportModule::staticMetaObject,
                                                        &TKalmoraMSWordIntegrationModule::staticMetaObject};

const QString Body = QStringLiteral(
    "<w:p><w:r><w:t xml:space=\"preserve\">Client: </w:t></w:r><w:bookmarkStart w:id=\"1\" w:name=\"ClientName\"/>"
    "<w:r><w:t>[client]</w:t></w:r><w:bookmarkEnd w:id=\"1\"/></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">Diagnosis: </w:t></w:r><w:bookmarkStart w:id=\"2\" w:name=\"Diagnosis\"/>"
    "<w:r><w:t>[diagnosis]</w:t></w:r><w:bookmarkEnd w:id=\"2\"/></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">Provider: </w:t></w:r><w:bookmarkStart w:id=\"3\" w:name=\"Provider\"/>"
    "<w:r><w:t>[provider]</w:t></w:r><w:bookmarkEnd w:id=\"3\"/></w:p>"
    "<w:p><w:r><w:t xml:space=\"preserve\">Signature: </w:t></w:r><w:bookmarkStart w:id=\"4\" w:name=\"Signature\"/>"
    "<w:bookmarkEnd w:id=\"4\"/></w:p>");

class WordDocumentsEndToEnd : public TClientRecordEndToEnd
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        SetProgramFolderOverride(Dir.path() + QLatin1Char('/'));
        QDir().mkpath(GetTemplatesFolder());
        Template = GetTemplatesFolder() + QStringLiteral("Work Note.docx");
        ASSERT_TRUE(DocxReadBack::MakeDocx(Template, Body));
        TClientRecordEndToEnd::SetUp();
        // As the main window runs a dialog screen: the step stands in for the
        // user, then the dialog's own result is the answer.
        Manager->OnShowModule = [this](TKModuleManager *, TKCustomModule *AModule, TModalResult &AResult) {
            if (!qobject_cast<TKalmoraCustomDialogModule *>(AModule) || !DialogStep)
                return;
            const auto step = std::exchange(DialogStep, nullptr);
            step(AModule->Form());
            AResult = TModalResult(AModule->Form()->property("ModalResult").toInt());
        };
    }
    void TearDown() override
    {
        SetProgramFolderOverride(QString());
        TClientRecordEndToEnd::TearDown();
    }

    // Runs "Import Word Template ..." and maps the bookmarks in the wizard.
    void ImportTemplate()
    {
        const TKalmoraDocumentFileChooser saved = KalmoraDocumentFileChooser();
        const TFinally restore([saved] { KalmoraDocumentFileChooser() = saved; });
        KalmoraDocumentFileChooser() = [this](QWidget *, const QString &, const QString &) { return Template; };
        DialogStep = [](QWidget *AForm) {
            auto *AWizard = qobject_cast<TKalmoraWordImportWizardDialogModuleForm *>(AForm);
            ASSERT_TRUE(AWizard);
            AWizard->edtFileName->ButtonClick();
            QTest::keyClicks(AWizard->edtMenuCaption, QStringLiteral("Work Note"));
            AWizard->Wizard->ButtonClick(TKWizardButtonKind::bkNext);
            EXPECT_EQ(AWizard->Wizard->ActivePage(), AWizard->tshFields);
            EXPECT_EQ(AWizard->grdBookmarks->rowCount(), 4);
            AWizard->SetRow(0, QString(), QStringLiteral("INCIDENT.DISPLAY_NAME"));
            AWizard->SetRow(1, QStringLiteral("@UpperCase"), QStringLiteral("INCIDENT_DIAGNOSIS.DESCRIPTION(1)"));
            AWizard->SetRow(2, QString(), QStringLiteral("INCIDENT.PROVIDER_DISPLAYNAME"));
            AWizard->Wizard->ButtonClick(TKWizardButtonKind::bkFinish);
        };
        ASSERT_TRUE(MainMenus()->CanImportWordTemplate());
        ASSERT_TRUE(TKModuleManager::ModuleByName(QStringLiteral("M_X_5")));
        MainMenus()->ImportWordTemplate();
    }

    QTemporaryDir Dir;
    QString Template;
    std::function<void(QWidget *)> DialogStep;
};

TEST_F(WordDocumentsEndToEnd, ImportedTemplateIsFilledFromTheClientsRecord)
{
    ImportTemplate();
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
    item = documents.actions().value(0);
    ASSERT_TRUE(item && item->isEnabled());
    QString opened;
    const TKalmoraDocumentOpener saved = KalmoraDocumentOpener();
    const TFinally restore([saved] { KalmoraDocumentOpener() = saved; });
    KalmoraDocumentOpener() = [&](QWidget *, const QString &AFile) { opened = AFile; };
    QString incident;
    DialogStep = [&](QWidget *AForm) {
        auto *ADialog = qobject_cast<TKalmoraWordIntegrationDialogModuleForm *>(AForm);
        ASSERT_TRUE(ADialog);
        incident = ADialog->cbxIncident->currentText();
        EXPECT_EQ(ADialog->cbxIncident->currentData().toInt(), 304);
        ADialog->btnGenerate->click();
        EXPECT_EQ(ADialog->property("ModalResult").toInt(), 1);
    };
    item->trigger();
    EXPECT_FALSE(DialogStep) << "the dialog was not shown";
    EXPECT_FALSE(incident.isEmpty());
    ASSERT_EQ(opened, GetDocumentsFolder() + QStringLiteral("Work Note (Dawson, Emily).docx"));
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(DocxReadBack::MainPartWellFormed(opened));
    const QJsonObject texts = DocxReadBack::Read(opened).value(QStringLiteral("texts")).toObject();
    EXPECT_EQ(texts.value(QStringLiteral("ClientName")).toString(), QStringLiteral("Dawson, Emily"));
    EXPECT_EQ(texts.value(QStringLiteral("Diagnosis")).toString(),
              QStringLiteral("SPRAIN OF UNSPECIFIED LIGAMENT OF RIGHT ANKLE"));
    EXPECT_EQ(texts.value(QStringLiteral("Provider")).toString(), QStringLiteral("Adams, Claire"));
    EXPECT_EQ(texts.value(QStringLiteral("Signature")).toString(), QString());
}

TEST_F(WordDocumentsEndToEnd, GenerateNeedsAnIncident)
{
    ImportTemplate();
    DialogStep = [](QWidget *AForm) {
        auto *ADialog = qobject_cast<TKalmoraWordIntegrationDialogModuleForm *>(AForm);
        ASSERT_TRUE(ADialog);
        EXPECT_EQ(ADialog->windowTitle(), QStringLiteral("Work Note"));
        ADialog->cbxIncident->setCurrentIndex(-1);
        EXPECT_EQ(ADialog->btnGenerateClick(), QString());
        EXPECT_EQ(ADialog->Hint().Text(), QStringLiteral("Incident is missing."));
        ADialog->btnCancel->click();
    };
    Manager->ShowModule(QStringLiteral("M_X_6"),
                        {QStringLiteral("Title"), QStringLiteral("itdFile"), QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                        {QStringLiteral("Work Note"), TemplateDescriptorFileName(Template), 104, 304});
    EXPECT_FALSE(DialogStep) << "the dialog was not shown";
    EXPECT_FALSE(QFileInfo::exists(GetDocumentsFolder() + QStringLiteral("Work Note (Dawson, Emily).docx")));
}

} // namespace WordDocumentsEndToEndLocal
