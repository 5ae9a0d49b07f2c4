// The clinical document editor base against the development server and its
// demo documents of Paul Anderson (client 101, incident 301, Claire Adams):
// loading, the status lists, signing and unsigning, locking and the
// read-only rules. The evaluation forms give the base its screens; here a
// small form of the test's own stands in for them.
#include "../../Support/ClientEndToEnd.h"
#include "../../Support/EventLoopWait.h"

#include "Clinical/KalmoraDocumentModule.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelBalloonHint.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Seams.h"
#include "Variants.h"

#include <QApplication>

namespace {

// Demo documents: 801 complete unsigned, 802 incomplete, 804 signed and locked.
constexpr int UnsignedDocument = 801;
constexpr int IncompleteDocument = 802;
constexpr int LockedDocument = 804;
constexpr int DemoProvider = 221;
constexpr int OtherProvider = 222;

class TTestDocumentForm : public TKalmoraDocumentModuleForm
{
    Q_OBJECT
public:
    explicit TTestDocumentForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraDocumentModuleForm(AOwner, AParent)
    {
        actPrint->OnExecute = [this](TCustomAction *) { ++Printed; };
    }
    int Printed = 0;
};

class TTestDocumentModule : public TKalmoraDocumentModule
{
    Q_OBJECT
public:
    using TKalmoraDocumentModule::TKalmoraDocumentModule;
    static QString ModuleName() { return QStringLiteral("T_DOCUMENT"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TTestDocumentForm>(); }
};
TKalmoraModuleRegistrar<TTestDocumentModule> TestDocumentRegistrar;

// Picks the line of that code from the open list, as the user does.
void Pick(TKComboBox *ABox, const QString &ACode)
{
    ABox->DropDown();
    TKComboBoxDropDownList *list = ABox->DropDownList();
    ASSERT_TRUE(list);
    for (int i = 0; i < list->Items()->Count(); ++i)
        if (TKCustomComboBox::ValuePart(list->Items()->Strings(i)) == ACode)
            list->SetItemIndex(i);
    ABox->AcceptListSelection();
}

class DocumentEditorEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        FAdmin = VarToInt(Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")));
        Server.SetPrivilege(FAdmin, 1, 10017, 0x8000 | 7);
    }

    // Signs in as the admin with this provider of his own and exactly these
    // rights besides the editor's.
    void UserIs(int AProvider, QList<int> ARights)
    {
        Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = ? WHERE ID = ?"),
                    {AProvider > 0 ? QVariant(AProvider) : QVariant(), FAdmin});
        if (Res) {
            Manager.reset();
            Res->SignOut();
            // The resources module is a global: the old one goes before the new one comes.
            Res.reset();
        }
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
        Res->TaskDialogRunner = [this](TKTaskDialog &d) {
            Asked << d.Title() + QLatin1Char('|') + d.Instruction() + QLatin1Char('|') + d.Content().trimmed();
            return Answer;
        };
        ARights << 10017;
        Rights(ARights);
    }

    TTestDocumentForm *Open(int ADocument, bool ANew = false)
    {
        Manager->ShowModule(TTestDocumentModule::ModuleName(),
                            {QStringLiteral("DocumentID"), QStringLiteral("ClientID"), QStringLiteral("NewDoc")},
                            {ADocument, -1, ANew});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TTestDocumentForm *>(module->Form()) : nullptr;
        if (!form)
            return nullptr;
        form->show();
        QApplication::setActiveWindow(form->window());
        EXPECT_TRUE(WaitFor([&] { return form->LoadedDocumentID() == ADocument; })) << ADocument;
        return form;
    }

    QVariant Column(int ADocument, const char *AColumn)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM DOCUMENT WHERE ID = ?").arg(QLatin1String(AColumn)),
                             {ADocument});
    }

    int FAdmin = 0;
    QStringList Asked;
    int Answer = mrYes;
};

TEST_F(DocumentEditorEndToEnd, LoadingShowsTheDocumentWithItsClientIncidentAndProviders)
{
    UserIs(DemoProvider, {});
    TTestDocumentForm *form = Open(UnsignedDocument);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ClientID(), 101);
    EXPECT_EQ(form->cbxIncidents->AsValue(), QStringLiteral("301"));
    EXPECT_FALSE(form->cbxIncidents->isEnabled());
    EXPECT_EQ(form->cbxPrimaryProviders->AsValue(), QString::number(DemoProvider));
    EXPECT_EQ(form->edtDescription->AsValue(), QStringLiteral("Initial Evaluation"));
    EXPECT_EQ(form->cbxPrimaryStatus->AsValue(), QStringLiteral("U"));
    EXPECT_EQ(VarToInt(form->DocumentValue(QStringLiteral("DOCUMENTNAME_ID"))), -1);
    EXPECT_FALSE(form->IsModified());

    // A title edited on the page is saved under "Document.Base".
    form->edtDescription->setFocus();
    form->edtDescription->SetAsValue(QStringLiteral("Initial Evaluation - lumbar"));
    form->dsDocument->NotifyChange(form->edtDescription, QStringLiteral("DESCRIPTION"),
                                   QStringLiteral("Initial Evaluation - lumbar"));
    EXPECT_TRUE(form->IsModified(QStringLiteral("Document.Base")));
    ASSERT_TRUE(form->ApplyChanges());
    EXPECT_EQ(Column(UnsignedDocument, "DESCRIPTION").toString(), QStringLiteral("Initial Evaluation - lumbar"));

    // No record: the screen stays empty.
    Manager->ShowModule(TTestDocumentModule::ModuleName(), {QStringLiteral("DocumentID")}, {99999});
    auto *empty = qobject_cast<TTestDocumentForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(empty);
    QCoreApplication::processEvents();
    EXPECT_EQ(empty->LoadedDocumentID(), -1);
}

TEST_F(DocumentEditorEndToEnd, CompleteSignedIsOfferedOnlyWithTheSigningRights)
{
    const struct
    {
        int Provider;
        QList<int> Rights;
        bool First, Second;
    } cases[] = {
        {DemoProvider, {}, false, false},
        {DemoProvider, {22601}, true, true},
        {OtherProvider, {22601}, false, true},
        {OtherProvider, {22601, 21501}, true, true},
    };
    for (const auto &c : cases) {
        UserIs(c.Provider, c.Rights);
        TTestDocumentForm *form = Open(UnsignedDocument);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->StatusChoices(true).contains(QStringLiteral("Complete Signed=C")), c.First) << c.Provider;
        EXPECT_EQ(form->StatusChoices(false).contains(QStringLiteral("Complete Signed=C")), c.Second) << c.Provider;
        EXPECT_EQ(form->StatusChoices(true).mid(form->StatusChoices(true).size() - 2),
                  (QStringList{QStringLiteral("Complete Unsigned=U"), QStringLiteral("Incomplete=X")}));
    }

    // Signing the co-provider's side without a co-provider is refused.
    UserIs(DemoProvider, {22601});
    TTestDocumentForm *form = Open(UnsignedDocument);
    ASSERT_TRUE(form);
    Pick(form->cbxSecondaryStatus, QStringLiteral("C"));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked.first(), QStringLiteral("Complete document...|Missing Co-provider, must be entered in order to "
                                            "complete and sign the document.|"));
    EXPECT_TRUE(form->cbxSecondaryStatus->AsValue().isEmpty());
    EXPECT_TRUE(Column(UnsignedDocument, "STATUS_SECONDARY").isNull());
}

TEST_F(DocumentEditorEndToEnd, SigningAttestsByNameAndYesAndPrintPrintsOnce)
{
    UserIs(DemoProvider, {22601, 32170});
    const struct
    {
        int Document, Answer, Printed;
    } cases[] = {{UnsignedDocument, 100, 1}, {IncompleteDocument, mrYes, 0}};
    for (const auto &c : cases) {
        TTestDocumentForm *form = Open(c.Document);
        ASSERT_TRUE(form);
        Asked.clear();
        Answer = c.Answer;
        Pick(form->cbxPrimaryStatus, QStringLiteral("C"));
        ASSERT_EQ(Asked.size(), 1);
        EXPECT_EQ(Asked.first(), QStringLiteral("Confirmation|Confirmation|I, Claire Adams, certify that the information "
                                                "given in this document is, to the best of my knowledge, correct and "
                                                "complete."));
        EXPECT_EQ(Column(c.Document, "STATUS_PRIMARY").toString(), QStringLiteral("C"));
        EXPECT_EQ(Column(c.Document, "STATUS").toString(), QStringLiteral("C"));
        EXPECT_FALSE(Column(c.Document, "SIGN_STAMP").isNull());
        EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("STATUS"))), QStringLiteral("C"));
        EXPECT_EQ(form->Printed, c.Printed) << c.Document;
        EXPECT_TRUE(form->edtDescription->ReadOnly()) << "a signed document is read-only";
    }

    // Declining the attestation changes nothing.
    TTestDocumentForm *form = Open(LockedDocument - 1);
    ASSERT_TRUE(form);
    Answer = mrNo;
    Pick(form->cbxPrimaryStatus, QStringLiteral("C"));
    EXPECT_EQ(form->cbxPrimaryStatus->AsValue(), QStringLiteral("X"));
    EXPECT_EQ(Column(LockedDocument - 1, "STATUS_PRIMARY").toString(), QStringLiteral("X"));
}

TEST_F(DocumentEditorEndToEnd, UnsigningALockedDocumentAsksFirstAndUnlocksIt)
{
    UserIs(DemoProvider, {22601});
    TTestDocumentForm *form = Open(LockedDocument);
    ASSERT_TRUE(form);
    EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("LOCKED"))), QStringLiteral("Y"));
    const QString question = QStringLiteral("Confirmation|Confirmation|Unsigning this document could potentially change "
                                            "the format and contents if Document changes have been made to this "
                                            "document type. Proceed?");
    Answer = mrNo;
    Pick(form->cbxPrimaryStatus, QStringLiteral("U"));
    EXPECT_EQ(Asked, QStringList{question});
    EXPECT_EQ(form->cbxPrimaryStatus->AsValue(), QStringLiteral("C"));
    EXPECT_EQ(Column(LockedDocument, "LOCKED").toString(), QStringLiteral("Y"));

    Asked.clear();
    Answer = mrYes;
    Pick(form->cbxPrimaryStatus, QStringLiteral("U"));
    EXPECT_EQ(Asked, QStringList{question});
    EXPECT_EQ(Column(LockedDocument, "STATUS").toString(), QStringLiteral("U"));
    EXPECT_EQ(Column(LockedDocument, "LOCKED").toString(), QStringLiteral("N"));
    EXPECT_EQ(Column(LockedDocument, "COMPRESSED").toString(), QStringLiteral("N"));
    EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("LOCKED"))), QStringLiteral("N"));
    EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("COMPRESSED"))), QStringLiteral("N"));
    EXPECT_FALSE(form->edtDescription->ReadOnly());
}

TEST_F(DocumentEditorEndToEnd, ReachingCompleteSignedLocksOnlyWhenTheLockReachedTheServer)
{
    UserIs(DemoProvider, {22601});
    Res->GlobalSettings()->SetEnableDocumentLock(true);
    for (const bool stored : {false, true}) {
        const int document = stored ? UnsignedDocument : IncompleteDocument;
        QList<int> offered;
        TSeamOverride lock(KalmoraDocumentSeams::Lock, std::function<bool(int)>([&](int ADocument) {
                               offered << ADocument;
                               if (!stored)
                                   return false;
                               // What the document report does: the packed PDF under the document's ID, then the lock.
                               Server.Exec(QStringLiteral("INSERT OR REPLACE INTO DOC_STORAGE (ID, STORAGE_CONTENT) "
                                                          "VALUES (?, X'789C')"),
                                           {ADocument});
                               Res->CallFunc(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("LockDocument"),
                                             {ADocument});
                               return true;
                           }));
        TTestDocumentForm *form = Open(document);
        ASSERT_TRUE(form);
        Pick(form->cbxPrimaryStatus, QStringLiteral("C"));
        EXPECT_EQ(offered, QList<int>{document});
        const QString locked = stored ? QStringLiteral("Y") : QStringLiteral("N");
        EXPECT_EQ(Column(document, "LOCKED").toString(), locked);
        EXPECT_EQ(VarToStr(form->DocumentValue(QStringLiteral("LOCKED"))), locked);
    }
    Res->GlobalSettings()->SetEnableDocumentLock(false);

    // The server locks nothing whose copy is missing.
    EXPECT_ANY_THROW(Res->CallFunc(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("LockDocument"),
                                   {IncompleteDocument}));
    EXPECT_EQ(Column(IncompleteDocument, "LOCKED").toString(), QStringLiteral("N"));
}

TEST_F(DocumentEditorEndToEnd, OtherProvidersDocumentsAreReadOnlyOnlyWhenBothSidesAreOthers)
{
    const struct
    {
        QVariant CoProvider;
        bool OthersRight, ReadOnly;
    } cases[] = {
        {OtherProvider, false, true},
        {QVariant(), false, false},
        {OtherProvider, true, false},
    };
    for (const auto &c : cases) {
        Server.Exec(QStringLiteral("UPDATE DOCUMENT SET CO_PROVIDERID = ?, STATUS_SECONDARY = ? WHERE ID = ?"),
                    {c.CoProvider, c.CoProvider.isValid() ? QVariant(QStringLiteral("X")) : QVariant(), IncompleteDocument});
        // The user is neither the provider nor the co-provider.
        UserIs(0, c.OthersRight ? QList<int>{21503} : QList<int>{});
        TTestDocumentForm *form = Open(IncompleteDocument);
        ASSERT_TRUE(form);
        EXPECT_EQ(form->edtDescription->ReadOnly(), c.ReadOnly) << c.CoProvider.toInt() << c.OthersRight;
        EXPECT_EQ(form->cbxPrimaryProviders->isEnabled(), !c.ReadOnly);
    }
}

TEST_F(DocumentEditorEndToEnd, ANewDocumentOfAnotherProviderIsRefusedBeforeItIsSaved)
{
    UserIs(OtherProvider, {});
    TTestDocumentForm *form = Open(IncompleteDocument, true);
    ASSERT_TRUE(form);
    form->dsDocument->NotifyChange(form->edtDescription, QStringLiteral("DESCRIPTION"), QStringLiteral("Mine now"));
    ASSERT_TRUE(form->IsModified());
    form->ApplyChanges();
    EXPECT_EQ(Res->BalloonHint()->Hint(),
              QStringLiteral("You are not allow to create/modify documents for other providers."));
    EXPECT_EQ(Column(IncompleteDocument, "DESCRIPTION").toString(), QStringLiteral("Cervical Evaluation"));
    EXPECT_FALSE(form->CheckDataIntegrity());

    // Reopened as an existing document, the rule no longer applies.
    form = Open(IncompleteDocument, false);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->CheckDataIntegrity());
}

} // namespace

#include "DocumentEditorEndToEndTest.moc"
