// New Document on the client documents screen against the development server,
// chosen from the screen's pop-up menu as a user does: Paul Anderson's low
// back pain incident 301 already holds one built-in form of each kind
// (801-805) and bills Blue Peak Health alone; the demo design "Knee
// Assessment" and the demo Word template, mapped here to the payors' names.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/DemoWordTemplate.h"
#include "../../Support/DocxReadBack.h"
#include "../../Support/EventLoopWait.h"

#include "Clinical/KalmoraClientActivityByDocumentModule.h"
#include "Clinical/KalmoraCustomizedDocumentModule.h"
#include "Clinical/KalmoraDischargeSummaryModule.h"
#include "Clinical/KalmoraGenericIntegrationDialog.h"
#include "Clinical/KalmoraStorageDialog.h"
#include "Clinical/KalmoraWordIntegration.h"
#include "Editors/OrbelButtonEdit.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraUtils.h"
#include "Shell/KalmoraImageTable.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace NewDocumentEndToEndLocal {

// The screens New Document opens; referenced so that their units are linked in.
[[maybe_unused]] const QMetaObject *const Screens[] = {&TKalmoraCustomizedDocumentModule::staticMetaObject,
                                                        &TKalmoraDischargeModule::staticMetaObject};

using TForm = TKalmoraClientActivityByDocumentModuleForm;
constexpr int Client = 101;
constexpr int Incident = 301;
constexpr int Provider = 221;
constexpr int Payor = 251;
// A party that only the "two" case of the Word template test adds to the incident.
constexpr int SecondPayor = 252;
// An incident of Paul's without documents, and one without a provider.
constexpr int FreshIncident = 61001;
// Its provider is NULL, which lets a test reach the refusal for a missing provider.
constexpr int NoProviderIncident = 61002;
// The design's number, stored as the document's kind in DOCUMENTNAME_ID. The built-in forms use
// negative kinds there, such as -2 and -5 in the tests below.
constexpr int KneeAssessment = 60300;

// Answers every window of type T that shows while it lives with the step.
template <class T>
class TDialogWatch
{
public:
    // The step runs from a timer, so it is reached even while a modal dialog keeps the test
    // waiting inside the call that opened it. The watch must therefore be created before that call
    // and stay in scope until it returns.
    explicit TDialogWatch(std::function<void(T *)> AStep)
        : FStep(std::move(AStep))
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *form = qobject_cast<T *>(w); form && form->isVisible() && !FSeen.contains(form)) {
                    // Noted as seen before the step runs. The step may click buttons that process
                    // events, and the timer could then come round again and handle the same window
                    // twice.
                    FSeen << form;
                    ++Count;
                    FStep(form);
                }
        });
        FTimer.start();
    }
    int Count = 0;

private:
    std::function<void(T *)> FStep;
    QList<QWidget *> FSeen;
    // Declared last and so destroyed first: the timer, and with it the connection that uses this
    // object, is gone before the step and the list it works on.
    QTimer FTimer;
};

// Each test gets its own server, a sign-in and a mapped Word template. Tests choose items through
// ChooseItem as a user would, then look at the stored rows, the hint or the active screen to see
// what the choice did.
class NewDocumentEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Template = Demo.File();
        ASSERT_FALSE(Template.isEmpty());
        // The template's field names are only labels here: "Diagnosis" is filled with the first
        // payor's name and "Street" with the second's, which the last test reads back under these
        // names.
        WriteTemplateDescriptor(Template, QStringLiteral("Work Note"),
                                {QStringLiteral("ClientName=INCIDENT.DISPLAY_NAME"),
                                 QStringLiteral("Diagnosis=INCIDENT.PRIMARY_INSURER_NAME"),
                                 QStringLiteral("Street=INCIDENT.SECONDRY_INSURER_NAME")});
        // The database lives in memory, so what a test inserts or deletes needs no cleaning up.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The five values fill the placeholders in order: three for the first incident, two for
        // the second, whose provider is a literal NULL.
        Server.Exec(QStringLiteral("INSERT INTO INCIDENT (ID, CLIENT_ID, DESCRIPTION, PRIMARY_PROVIDERID) VALUES (?, ?, "
                                   "'Right shoulder', ?), (?, ?, 'Left wrist', NULL)"),
                    {FreshIncident, Client, Provider, NoProviderIncident, Client});
        Admin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // The list hangs on a global object and can outlast a test. It is emptied so that the menu
        // takes up the template described above instead of an earlier entry; the checks cover a
        // run in which the global is not there.
        if (KalmoraGlobalResources && KalmoraGlobalResources->WordDocuments())
            KalmoraGlobalResources->WordDocuments()->Clear();
    }
    TForm *OpenList(int AIncident)
    {
        // The two lists run in parallel: the client is always 101, and the incident is the
        // caller's.
        return ShowScreen<TForm>(QStringLiteral("M_0_O"), {QStringLiteral("ClientID"), QStringLiteral("IncidentID")},
                                 {Client, AIncident});
    }

    // The "New Document" sub-menu of the screen's pop-up menu.
    static QMenu *NewDocumentMenu(TForm *AForm)
    {
        // Brings the actions up to date before the menu is read, so a setting changed after the
        // screen opened shows in the next call. The result is null when the pop-up has no such
        // sub-menu.
        AForm->Change(AForm->Module());
        for (QAction *a : AForm->popMenu->actions())
            if (a->menu() && a->text() == QLatin1String("New Document"))
                return a->menu();
        return nullptr;
    }

    // The visible items of the sub-menu, separators as "-".
    static QStringList Offered(TForm *AForm)
    {
        // Stays empty when there is no sub-menu, so a comparison fails with a readable list
        // instead of a crash.
        QStringList items;
        if (QMenu *menu = NewDocumentMenu(AForm))
            for (QAction *a : menu->actions())
                if (a->isVisible())
                    items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return items;
    }

    // Chooses an item of the sub-menu; false when it is not offered or disabled.
    static bool ChooseItem(TForm *AForm, const QString &AItem)
    {
        // A missing menu becomes an empty list, so the loop is skipped and the answer is false.
        QMenu *menu = NewDocumentMenu(AForm);
        for (QAction *a : menu ? menu->actions() : QList<QAction *>())
            if (a->isVisible() && a->text() == AItem && a->isEnabled()) {
                // Runs the command to its end, any modal dialogs included, before returning. The
                // loop is left straight away, as the command may have changed the menu.
                a->trigger();
                return true;
            }
        return false;
    }

    QString ActiveScreen() const
    {
        // Gives an empty name when no module is active, which no expected screen matches.
        return Manager->ActiveModule() ? Manager->ActiveModule()->ClassType()->ModuleName() : QString();
    }
    QVariant Stored(const QString &ASql, const QVariantList &ABinds = {}) { return Server.Scalar(ASql, ABinds); }
    // Counts by incident and kind whatever the status, so the demo's own documents are included.
    int Documents(int AIncident, int AKind)
    {
        return Stored(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE INCIDENT_ID = ? AND DOCUMENTNAME_ID = ?"),
                      {AIncident, AKind})
            .toInt();
    }
    // Relies on rising numbers. It serves two purposes: finding the document just created, and
    // showing by an unchanged value that none was.
    int Newest() { return Stored(QStringLiteral("SELECT MAX(ID) FROM DOCUMENT")).toInt(); }
    int Logged(int ADocument)
    {
        // Gives -1 when nothing was logged. The tests expect 1 for created and 0 for opened; as
        // the highest action is taken, a result of 0 also shows that no created entry exists.
        return Stored(QStringLiteral("SELECT COALESCE(MAX(ACTION), -1) FROM DOCUMENT_VIEW_LOG WHERE DOCUMENT_ID = ? AND "
                                     "PROGRESSNOTE_ID = -1"),
                      {ADocument})
            .toInt();
    }
    QString Hint() const { return Res->BalloonHint()->Hint(); }
    QString PayorName(int AID)
    {
        // An empty company name is turned into NULL first, so that COALESCE moves on to the
        // display name.
        return Stored(QStringLiteral("SELECT COALESCE(NULLIF(COMPANY_NAME, ''), DISPLAY_NAME) FROM CONTACT WHERE ID = ?"), {AID})
            .toString();
    }

    TDemoWordTemplate Demo;
    QString Template;
    int Admin = 0;
};

TEST_F(NewDocumentEndToEnd, TheMenuOffersTheBuiltInFormsOnlyWhenThePracticeShowsThem)
{
    Res->GlobalSettings()->SetShowCannedDocuments(false);
    // Added before the screen opens, because the designs are read once for it. The name contains
    // an equals sign to test how the lines are split.
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT_NAMES (ID, DESCRIPTION) VALUES (61011, 'Reach = range test')"));
    TForm *form = OpenList(Incident);
    ASSERT_TRUE(form);
    const QStringList designs = VarToLines(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("DocumentNames"), {}));
    ASSERT_FALSE(designs.isEmpty());
    // With the built-in forms hidden the menu starts at the import; the designs follow the second
    // separator in the service's order.
    QStringList expected{QStringLiteral("Import Document..."), QStringLiteral("-"), QStringLiteral("Work Note"),
                         QStringLiteral("-")};
    // Lines have the form name=number and are cut at the last equals sign: "Reach = range
    // test=61011" gives "Reach = range test", where the first sign would leave only "Reach ".
    for (const QString &line : designs)
        expected << line.left(line.lastIndexOf(QLatin1Char('=')));
    EXPECT_EQ(Offered(form), expected);

    // Each item names its template or design and has a picture of its own kind.
    const QList<QImage> pictures = KalmoraBuildImageList(TKalmoraImageList::ToolBars, 16);
    for (TCustomAction *a : form->actNewDocuments->List()) {
        if (a->isSeparator())
            continue;
        // Checked with ASSERT because the index is used on the picture list in the next statement.
        ASSERT_LT(a->ImageIndex(), pictures.size()) << a->text().toStdString();
        EXPECT_TRUE(KalmoraHasPicture(pictures.at(a->ImageIndex()))) << a->text().toStdString();
    }
    const QList<TCustomAction *> &items = form->actNewDocuments->List();
    // Finds an action by its caption and gives null when there is none, so each caption is
    // asserted before its action is used.
    const auto item = [&items](const QString &ACaption) -> TCustomAction * {
        for (TCustomAction *a : items)
            if (a->text() == ACaption)
                return a;
        return nullptr;
    };
    ASSERT_TRUE(item(QStringLiteral("Work Note")) && item(QStringLiteral("Knee Assessment")));
    // The hint carries the key of the item: the descriptor's file name for a template, the
    // design's number for a design.
    EXPECT_EQ(item(QStringLiteral("Work Note"))->Hint(), TemplateDescriptorFileName(Template));
    EXPECT_EQ(item(QStringLiteral("Knee Assessment"))->Hint(), QString::number(KneeAssessment));
    ASSERT_TRUE(item(QStringLiteral("Reach = range test")));
    EXPECT_EQ(item(QStringLiteral("Reach = range test"))->Hint(), QStringLiteral("61011")) << "a name may hold \"=\"";

    // The built-in forms follow the setting; the added items are built once.
    Res->GlobalSettings()->SetShowCannedDocuments(true);
    // Inserted while the screen is already open; it must not turn up in the list read next.
    Server.Exec(QStringLiteral("INSERT INTO DOCUMENT_NAMES (ID, DESCRIPTION) VALUES (61010, 'Hip Assessment')"));
    const QStringList shown = Offered(form);
    // The first six entries are the five built-in forms and the import. What follows must equal
    // the earlier menu without its first entry, which was the import.
    EXPECT_EQ(shown.mid(0, 6), (QStringList{QStringLiteral("Physical/Occupational Therapy Evaluation"),
                                            QStringLiteral("Cervical Evaluation"), QStringLiteral("Lumbar Evaluation"),
                                            QStringLiteral("Re-Evaluation"), QStringLiteral("Discharge Summary"),
                                            QStringLiteral("Import Document...")}));
    EXPECT_EQ(shown.mid(6), expected.mid(1)) << "a design added later waits for a new screen";

    // Templates follow the Word integration's right, the rest adding documents.
    const struct
    {
        QList<int> Rights;
        bool Forms, Template, Design;
    } rights[] = {{{10014, 10017}, true, false, true}, {{10014, 50020}, false, true, false}};
    // The second number decides: 10017 enables the forms, the import and the design but not the
    // template, while 50020 does the reverse. It is also what a failure message shows.
    for (const auto &r : rights) {
        Rights(r.Rights);
        // Applies the changed rights to the actions of the open screen, which would otherwise keep
        // their former state.
        form->NewDocumentActions();
        EXPECT_EQ(form->actNewCervicalEvaluation->isEnabled(), r.Forms) << r.Rights.last();
        EXPECT_EQ(form->actNewStorage->isEnabled(), r.Forms) << r.Rights.last();
        EXPECT_EQ(item(QStringLiteral("Work Note"))->isEnabled(), r.Template) << r.Rights.last();
        EXPECT_EQ(item(QStringLiteral("Knee Assessment"))->isEnabled(), r.Design) << r.Rights.last();
    }
}

TEST_F(NewDocumentEndToEnd, ABuiltInFormIsCreatedLoggedAsCreatedAndOpened)
{
    Res->GlobalSettings()->SetShowCannedDocuments(true);
    Res->GlobalSettings()->SetRecordViewLog(true);
    // The fresh incident is needed because 301 already holds a form of this kind, and a second one
    // would be refused.
    TForm *form = OpenList(FreshIncident);
    ASSERT_TRUE(form);
    ASSERT_TRUE(ChooseItem(form, QStringLiteral("Cervical Evaluation")));
    ASSERT_EQ(Documents(FreshIncident, -2), 1);
    const int created = Newest();
    // No provider was chosen on the screen, so it comes from the incident's PRIMARY_PROVIDERID.
    EXPECT_EQ(Stored(QStringLiteral("SELECT PROVIDER_ID FROM DOCUMENT WHERE ID = ?"), {created}).toInt(), Provider);
    EXPECT_EQ(Logged(created), 1) << "logged as created";
    EXPECT_EQ(ActiveScreen(), QStringLiteral("M_0_Q"));
    EXPECT_EQ(form->DocumentModule()->FContextID, created);
}

TEST_F(NewDocumentEndToEnd, ASecondFormOfAKindIsRefusedButASecondDischargeSummaryIsAsked)
{
    Res->GlobalSettings()->SetShowCannedDocuments(true);
    TForm *form = OpenList(Incident);
    ASSERT_TRUE(form);
    // The highest number before any attempt; it must be the same after the refusal and after
    // Cancel.
    const int before = Newest();
    ASSERT_TRUE(ChooseItem(form, QStringLiteral("Physical/Occupational Therapy Evaluation")));
    ASSERT_EQ(Res->Shown.size(), 1);
    // Takes the message off the list while comparing it.
    EXPECT_EQ(Res->Shown.takeFirst().trimmed(),
              QStringLiteral("Failed to Create Documentation!|Possible Reason(s):\r\n\r\nA same kind of documentation of "
                             "this incident has been created already."));
    EXPECT_EQ(Newest(), before);

    QStringList asked;
    int answer = int(mrCancel);
    // Stands in for the task dialog and records title, instruction and button captions. The answer
    // is captured by reference, so the test can change it between two choices without installing a
    // new runner.
    Res->TaskDialogRunner = [&](TKTaskDialog &d) {
        asked << d.Title() + QLatin1Char('|') + d.Instruction() + QLatin1Char('|') + d.CustomButtons()->CommaText();
        return answer;
    };
    ASSERT_TRUE(ChooseItem(form, QStringLiteral("Discharge Summary")));
    EXPECT_EQ(asked, QStringList{QStringLiteral("Create Documentation|Failed to Create Documentation!|Continue")});
    EXPECT_EQ(Newest(), before) << "Cancel creates nothing";
    answer = TaskDialogFirstButtonID;
    ASSERT_TRUE(ChooseItem(form, QStringLiteral("Discharge Summary")));
    // The demo's summary and the new one. The kind is refused to no one here, only confirmed,
    // unlike the evaluation above.
    EXPECT_EQ(Documents(Incident, -5), 2) << "Continue made a second one";
    EXPECT_EQ(ActiveScreen(), QStringLiteral("M_0_T"));
}

TEST_F(NewDocumentEndToEnd, RefusedProvidersAndAMissingIncidentAreShownAtTheFilters)
{
    Res->GlobalSettings()->SetShowCannedDocuments(true);
    // Set before the screen opens, together with the user's own provider 222. The incident belongs
    // to provider 221, so a document for it would be one for somebody else.
    Server.SetPrivilege(Admin, 1, 21503, 0);
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 222 WHERE ID = ?"), {Admin});
    const int before = Newest();
    TForm *form = OpenList(FreshIncident);
    ASSERT_TRUE(form);
    // A built-in form and a design are both tried, as each must be held to the same rule.
    Choose(form->cbxProviders, Provider);
    for (const char *item : {"Lumbar Evaluation", "Knee Assessment"}) {
        ASSERT_TRUE(ChooseItem(form, QLatin1String(item))) << item;
        EXPECT_EQ(Hint(), QStringLiteral("You are not allow to create/modify documents for other providers.")) << item;
    }
    // With the provider filter cleared the incident would have to supply one, and the incident
    // chosen next has none.
    Choose(form->cbxProviders, 0);
    Choose(form->cbxIncidents, NoProviderIncident);
    for (const char *item : {"Lumbar Evaluation", "Knee Assessment"}) {
        ASSERT_TRUE(ChooseItem(form, QLatin1String(item))) << item;
        EXPECT_EQ(Hint(), QStringLiteral("Document provider is missing.")) << item;
    }
    // All incidents: every kind of item asks for one, a Word template too.
    Choose(form->cbxIncidents, 0);
    for (const char *item : {"Lumbar Evaluation", "Knee Assessment", "Work Note"}) {
        // Puts a dash in place of the last hint. The three items expect the same text, so one that
        // gave no hint would otherwise pass on the message of the item before it.
        Res->ShowHintAt(mtInformation, form->grdDocuments, nullptr, QString(), QStringLiteral("-"));
        ASSERT_TRUE(ChooseItem(form, QLatin1String(item))) << item;
        EXPECT_EQ(Hint(), QStringLiteral("Incident is missing.")) << item;
    }
    // None of the seven choices above may have left a document behind.
    EXPECT_EQ(Newest(), before);
    EXPECT_TRUE(QDir(GetDocumentsFolder()).entryList({QStringLiteral("*.docx")}, QDir::Files).isEmpty()) << "no Word document";
    EXPECT_EQ(ActiveScreen(), QStringLiteral("M_0_O"));
}

TEST_F(NewDocumentEndToEnd, NewDocumentCreatesACustomizedDocumentLoggedAsOpened)
{
    Res->GlobalSettings()->SetRecordViewLog(true);
    TForm *form = OpenList(Incident);
    ASSERT_TRUE(form);
    ASSERT_TRUE(ChooseItem(form, QStringLiteral("Knee Assessment")));
    // A design may be used again for the same incident without a question, unlike a built-in
    // evaluation.
    ASSERT_EQ(Documents(Incident, KneeAssessment), 2) << "the demo's and the new one";
    const int created = Newest();
    // Client, provider and status in one value; a NULL in any of them would make the result NULL
    // and fail the comparison.
    EXPECT_EQ(Stored(QStringLiteral("SELECT CONTACT_ID || '|' || PROVIDER_ID || '|' || STATUS FROM DOCUMENT WHERE ID = ?"),
                     {created})
                  .toString(),
              QStringLiteral("101|221|X"));
    EXPECT_EQ(Logged(created), 0) << "logged as opened";
    ASSERT_EQ(ActiveScreen(), QStringLiteral("M_X_E"));
    auto *editor = qobject_cast<TKalmoraCustomizedDocumentModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(editor);
    // The screen is active before its document has arrived, so the load is waited for instead of
    // being checked at once.
    EXPECT_TRUE(WaitFor([&] { return editor->LoadedDocumentID() == created; }));
}

// The template filled for the incident's billing parties: none (payor -1),
// one (no question) or two (the integration dialog asks), then imported as
// the client's stored file.
TEST_F(NewDocumentEndToEnd, AWordTemplateIsFilledForTheBillingPartiesAndImported)
{
    const struct
    {
        const char *Parties;
        int Dialogs;
        int Primary, Secondary;
    } cases[] = {{"none", 0, -1, 0}, {"one", 0, Payor, 0}, {"two", 1, Payor, SecondPayor}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Parties);
        // Keeps only a rule for the client, who does not count as a payor. It also removes the
        // rows of the pass before, so the fixed numbers 61020 and 61021 can be used again.
        Server.Exec(QStringLiteral("DELETE FROM INCIDENT_BILLINGRULE WHERE INCIDENT_ID = ? AND PARTY_ID <> ?"), {Incident, Client});
        // Values of 0 and -1 both mean that no party is added. "one" inserts 251 only, "two"
        // inserts 251 and then 252 with a higher ordinal, which makes 251 the first party.
        if (c.Primary > 0)
            Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (ID, INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, DELETED) "
                                       "VALUES (61020, ?, ?, ?, 1, 'N')"),
                        {Incident, Client, Payor});
        if (c.Secondary > 0)
            Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (ID, INCIDENT_ID, CLIENT_ID, PARTY_ID, ORDINAL, DELETED) "
                                       "VALUES (61021, ?, ?, ?, 3, 'N')"),
                        {Incident, Client, SecondPayor});
        TForm *form = OpenList(Incident);
        ASSERT_TRUE(form);
        QString title;
        // Both watches are set up before the item is chosen and end with the pass, so each count
        // starts at zero.
        TDialogWatch<TKalmoraGenericIntegrationDialogForm> integration([&](TKalmoraGenericIntegrationDialogForm *D) {
            title = D->lblTitle->text();
            EXPECT_EQ(D->cbxIncidents->currentData().toInt(), Incident);
            EXPECT_EQ(D->cbxPayors->currentData().toInt(), Payor) << "the first party";
            EXPECT_EQ(D->cbxSeconaryPayors->currentIndex(), -1) << "no second payor";
            // Generate asks for an incident first.
            D->cbxIncidents->setCurrentIndex(-1);
            // With no incident selected the dialog must stay open and show a hint. The incident is
            // then put back, the second payor added, and the next click on Generate goes through.
            D->btnGenerate->click();
            EXPECT_EQ(D->Hint().Text(), QStringLiteral("Incident is missing."));
            EXPECT_TRUE(D->isVisible());
            D->cbxIncidents->setCurrentIndex(D->cbxIncidents->findData(Incident));
            D->cbxSeconaryPayors->setCurrentIndex(D->cbxSeconaryPayors->findData(SecondPayor));
            SaveShot(D, "kalmora-integration-dialog");
            D->btnGenerate->click();
        });
        QString imported;
        // Keeps the offered path before confirming, as the dialog may be gone once ChooseItem
        // returns.
        TDialogWatch<TKalmoraStorageDialogForm> storage([&](TKalmoraStorageDialogForm *D) {
            imported = D->edtLocation->AsValue();
            EXPECT_EQ(D->cbxIncidents->AsValue().toInt(), Incident);
            D->btnOK->click();
        });
        ASSERT_TRUE(ChooseItem(form, QStringLiteral("Work Note")));
        EXPECT_EQ(integration.Count, c.Dialogs);
        // The title is only filled when the dialog came up, which happens in the "two" case.
        if (c.Dialogs > 0) {
            EXPECT_EQ(title, QStringLiteral("Document for %1")
                                 .arg(Stored(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = ?"), {Client}).toString()));
        }
        // The name is made of the template's title and the client's display name, so it is the
        // same in each pass.
        const QString file = GetDocumentsFolder() + QStringLiteral("Work Note (Anderson, Paul).docx");
        ASSERT_EQ(storage.Count, 1);
        EXPECT_EQ(imported, file);
        // The screen's module holds the number of the imported document, which leads to the stored
        // row.
        const int stored = form->DocumentModule()->FContextID;
        EXPECT_EQ(Stored(QStringLiteral("SELECT INCIDENT_ID || '|' || FILE_TYPE || '|' || LOCATION FROM DOCUMENT WHERE ID = ?"),
                         {stored})
                      .toString(),
                  QStringLiteral("301|DOCX|") + file);
        EXPECT_TRUE(DocxReadBack::MainPartWellFormed(file));
        const QJsonObject texts = DocxReadBack::Read(file).value(QStringLiteral("texts")).toObject();
        EXPECT_EQ(texts.value(QStringLiteral("ClientName")).toString(), QStringLiteral("Anderson, Paul"));
        // A field that is absent and one that is blank both read as an empty string, which is what
        // "none" expects here and what "none" and "one" expect of Street.
        EXPECT_EQ(texts.value(QStringLiteral("Diagnosis")).toString(), c.Primary > 0 ? PayorName(c.Primary) : QString());
        EXPECT_EQ(texts.value(QStringLiteral("Street")).toString(), c.Secondary > 0 ? PayorName(c.Secondary) : QString());
        // The next pass writes to the same path, so a leftover could pass for its result. Another
        // test also expects the documents folder to hold no .docx file.
        QFile::remove(file);
    }
}

} // namespace NewDocumentEndToEndLocal
