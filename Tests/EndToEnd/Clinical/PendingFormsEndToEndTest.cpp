// Pending forms against the development server with its demo data, as staff
// would go: Operations > Pending Form(s) lists the two waiting forms, a form
// is viewed, corrected, attached to the demo client, and the rest purged.
#include "OpenerEndToEnd.h"
#include "ModalSteps.h"
#include "Shell/KalmoraSpellCheck.h"
#include "Calendar/OrbelCalendars.h"
#include "Clinical/KalmoraPendingDocumentListModule.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBGrid.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraContactDocuments.h"
#include "StringList.h"
#include "Variants.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace PendingFormsEndToEndTestLocal {

constexpr int Intake = 60901;      // assigned to nobody
constexpr int Consent = 60902;     // assigned to user 1
constexpr int PaulAnderson = 101;

// OK, and Cancel after a failure when the dialog refused to close.
void Accept(TKalmoraImportFormDialogForm *D)
{
    D->btnOK->click();
    if (!D->FLastHint.isEmpty()) {
        ADD_FAILURE() << D->FLastHint.toStdString();
        D->btnCancel->click();
    }
}

} // namespace PendingFormsEndToEndTestLocal

using namespace PendingFormsEndToEndTestLocal;

class PendingFormsEndToEnd : public TOpenerEndToEnd
{
protected:
    TKalmoraPendingDocumentListingModuleForm *OpenList()
    {
        auto *form = OpenFromMenu<TKalmoraPendingDocumentListingModuleForm>("M_A_B", "OPERATIONS", nullptr,
                                                                             "Pending Form(s)");
        if (form) {
            form->resize(1000, 420);
            form->show();
            QApplication::setActiveWindow(form->window());
            form->grdList->setFocus();
        }
        return form;
    }
    int RowOf(TKalmoraPendingDocumentListingModuleForm *AForm, int AID)
    {
        for (int row = 0; row < AForm->grdList->RowCount(); ++row)
            if (VarToInt(AForm->grdList->FieldByName(QStringLiteral("ID"), row)) == AID)
                return row;
        return -1;
    }
    QVariant Column(const char *AColumn, int AID)
    {
        return Server.Scalar(QStringLiteral("SELECT %1 FROM DOCUMENT WHERE ID = ?").arg(QLatin1String(AColumn)), {AID});
    }
};

TEST_F(PendingFormsEndToEnd, FormsAreListedViewedAndTheRowActionsFollowTheFlags)
{
    TKalmoraPendingDocumentListingModuleForm *form = OpenList();
    ASSERT_TRUE(form);
    ASSERT_GE(RowOf(form, Intake), 0);
    ASSERT_GE(RowOf(form, Consent), 0);
    EXPECT_EQ(form->cbxCategory->AsValue(), QStringLiteral("0"));
    SaveShot(form, "pending-forms");

    // Viewed twice from the list: two copies of their own, inflated, in the
    // owner-only folder.
    form->grdList->SetCurrentRow(RowOf(form, Intake));
    form->grdList->setFocus();
    for (TCustomAction *a : {form->actEdit, form->actView, form->actImport}) {
        a->Update();
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
    }
    const QString first = form->ViewForm();
    const QString second = form->ViewForm();
    ASSERT_EQ(Opened, (QStringList{first, second}));
    EXPECT_NE(first, second);
    const QString stamp = Column("strftime('%Y%m%d%H%M%S', CREATE_DATE)", Intake).toString() + QStringLiteral("000_");
    for (const QString &file : Opened) {
        EXPECT_TRUE(file.startsWith(ViewedDocumentsFolder() + QStringLiteral("Form") + stamp)) << file.toStdString();
        EXPECT_TRUE(file.endsWith(QStringLiteral(".PDF")));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith("%PDF"));
    }
    EXPECT_EQ(QFileInfo(ViewedDocumentsFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);

    // A flagged row disables the row actions though a row is current.
    form->actSelectCurrent->Execute();
    for (TCustomAction *a : {form->actEdit, form->actView, form->actImport}) {
        a->Update();
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    }

    // The category drop-down lists only its own forms.
    const int other = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM STORAGE_TYPE WHERE ID <> 1")).toInt();
    ASSERT_GT(other, 0);
    form->actDeselectAll->Execute();
    PickFromList(form->cbxCategory, QString::number(other));
    EXPECT_EQ(form->grdList->RowCount(), 0);
    PickFromList(form->cbxCategory, QStringLiteral("1"));
    EXPECT_GE(RowOf(form, Intake), 0);
}

TEST_F(PendingFormsEndToEnd, AFormIsEditedAndAttachedToTheDemoClient)
{
    TKalmoraPendingDocumentListingModuleForm *form = OpenList();
    ASSERT_TRUE(form);
    const int user = Res->User()->ID();

    // Edit: OK follows the changes; the description is saved.
    form->grdList->SetCurrentRow(RowOf(form, Consent));
    // The description is spell-checked while the dialog shows.
    TKalmoraSpellChecker *spelling = Res->SpellCheck();
    ASSERT_TRUE(spelling && Res->DictionariesInstalled());
    QList<QWidget *> checked;
    WhenShown<TKalmoraPendingFormEditDialogForm>([&checked, spelling](TKalmoraPendingFormEditDialogForm *D) {
        EXPECT_TRUE(spelling->Attached(D->memDescription));
        checked << D->memDescription;
        EXPECT_FALSE(D->btnOK->isEnabled());
        EXPECT_TRUE(D->btnCancel->isDefault());
        D->memDescription->ChangeValue(QStringLiteral("Consent to treatment (signed)"));
        EXPECT_TRUE(D->btnOK->isEnabled());
        D->btnOK->click();
    });
    form->EditForm();
    ASSERT_EQ(checked.size(), 1);
    EXPECT_FALSE(spelling->Attached(checked.takeFirst())) << "detached when the dialog ends";
    EXPECT_EQ(Column("DESCRIPTION", Consent).toString(), QStringLiteral("Consent to treatment (signed)"));

    // Import: the checks in order, then the form joins the client's record.
    form->grdList->SetCurrentRow(RowOf(form, Intake));
    QStringList hints;
    QString viewed;
    WhenShown<TKalmoraImportFormDialogForm>([&hints, &viewed, &checked, spelling](TKalmoraImportFormDialogForm *D) {
        EXPECT_TRUE(spelling->Attached(D->memDescription));
        checked << D->memDescription;
        D->edtDate->SetAsValue(QString());
        D->btnOK->click();
        hints << D->FLastHint;
        D->cbxClients->ChangeValue(QString::number(PaulAnderson));
        EXPECT_GT(D->cbxIncidents->AsInteger(), 0) << "the client's last incident";
        EXPECT_GT(D->cbxProviders->AsInteger(), 0) << "its primary provider";
        const QString incident = D->cbxIncidents->AsValue(), provider = D->cbxProviders->AsValue();
        D->cbxIncidents->ChangeValue(QString());
        D->btnOK->click();
        hints << D->FLastHint;
        D->cbxIncidents->ChangeValue(incident);
        D->btnOK->click();
        hints << D->FLastHint;
        D->edtDate->SetAsDate(QDate::currentDate());
        D->cbxProviders->ChangeValue(QString());
        D->btnOK->click();
        hints << D->FLastHint;
        D->cbxProviders->ChangeValue(provider);
        D->btnView->click();
        D->btnView->click();
        viewed = D->FileName();
        SaveShot(D, "pending-form-import");
        Accept(D);
    });
    form->ImportForm();
    QCoreApplication::sendPostedEvents(); // the module's refresh
    ASSERT_EQ(checked.size(), 1);
    EXPECT_FALSE(spelling->Attached(checked.takeFirst()));
    EXPECT_EQ(hints, (QStringList{QStringLiteral("Client is missing."), QStringLiteral("Client incident is missing"),
                                  QStringLiteral("Document date is missing."), QStringLiteral("Provider is missing.")}));
    EXPECT_EQ(Opened, (QStringList{viewed, viewed})) << "a dialog opens its one copy again";
    EXPECT_EQ(Column("CONTACT_ID", Intake).toInt(), PaulAnderson);
    EXPECT_GT(Column("INCIDENT_ID", Intake).toInt(), 0);
    EXPECT_EQ(Column("STATUS_PRIMARY || COMPRESSED || FILE_TYPE", Intake).toString(), QStringLiteral("CYPDF"));
    EXPECT_EQ(Column("WEB", Intake).toString(), QStringLiteral("Y")) << "attached, it still came in over the web";
    EXPECT_EQ(Column("USER_ID", Intake).toInt(), user) << "a form assigned to nobody gets the importer";
    EXPECT_EQ(RowOf(form, Intake), -1) << "no longer pending";

    // The form is now the client's stored file.
    std::unique_ptr<TDataSet> documents(Res->OpenQuery(QStringLiteral("SERVICE_DOCUMENTATION"),
                                                       QStringLiteral("CONTACT_DOCUMENTS"),
                                                       {QStringLiteral("ContactID"), QStringLiteral("DocTypeID"),
                                                        QStringLiteral("SortByCreateDate")},
                                                       {PaulAnderson, 0, QStringLiteral("N")}));
    ASSERT_TRUE(documents);
    EXPECT_TRUE(documents->Locate(QStringLiteral("ID"), Intake, {}));

    // Importing a form that has its user keeps that user.
    form->grdList->SetCurrentRow(RowOf(form, Consent));
    WhenShown<TKalmoraImportFormDialogForm>([](TKalmoraImportFormDialogForm *D) {
        D->cbxClients->ChangeValue(QString::number(PaulAnderson));
        Accept(D);
    });
    form->ImportForm();
    EXPECT_EQ(Column("USER_ID", Consent).toInt(), 1);
    EXPECT_EQ(Column("CONTACT_ID", Consent).toInt(), PaulAnderson);
}

TEST_F(PendingFormsEndToEnd, PurgingAsksFirstAndRemovesTheStoredFilesOnlyAfterTheDocuments)
{
    TKalmoraPendingDocumentListingModuleForm *form = OpenList();
    ASSERT_TRUE(form);
    const auto stored = [this](int AID) {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOC_STORAGE WHERE ID = ?"), {AID}).toInt();
    };
    const QString ids = QStringLiteral("%1,%2").arg(Intake).arg(Consent);

    // Declined: nothing goes.
    Res->AnswerQuestions = false;
    EXPECT_FALSE(form->DeleteRecords(ids));
    ASSERT_EQ(Res->Shown.size(), 1);
    Res->Shown.clear();
    Res->AnswerQuestions = true;
    EXPECT_EQ(stored(Intake) + stored(Consent), 2);

    // A client's document is no pending form: "PurgeDocuments" answers 0 and
    // its stored file stays.
    const int clientDocument = Server.Scalar(QStringLiteral("SELECT MIN(D.ID) FROM DOCUMENT D JOIN DOC_STORAGE S ON "
                                                            "S.ID = D.ID WHERE D.CONTACT_ID > 0")).toInt();
    ASSERT_GT(clientDocument, 0);
    EXPECT_FALSE(form->DeleteRecords(QString::number(clientDocument)));
    EXPECT_EQ(stored(clientDocument), 1);

    // Both flagged and deleted through the list's action.
    form->actSelectAll->Execute();
    form->actDeleteRecords->Update();
    ASSERT_TRUE(form->actDeleteRecords->isEnabled());
    form->actDeleteRecords->Execute();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT WHERE ID IN (60901, 60902)")).toInt(), 0);
    EXPECT_EQ(stored(Intake) + stored(Consent), 0);
    EXPECT_EQ(form->grdList->RowCount(), 0);
}

// The import saves before its dialog closes: a save the server refuses keeps
// the dialog open with what was chosen, and OK saves it once the right is back.
TEST_F(PendingFormsEndToEnd, AnImportTheServerRefusesKeepsTheDialogOpenWithWhatWasChosen)
{
    TKalmoraPendingDocumentListingModuleForm *form = OpenList();
    ASSERT_TRUE(form);
    form->grdList->SetCurrentRow(RowOf(form, Intake));
    const int admin = Server.Scalar(QStringLiteral("SELECT ID FROM KALMORA_USERS WHERE NAME = 'admin'")).toInt();
    // Every screen whose rights write a document.
    const QList<int> writers{10017, 10300, 10400, 10500, 10600, 50030, 23180};
    bool stayed = false;
    QStringList refusals;
    WhenShown<TKalmoraImportFormDialogForm>([&](TKalmoraImportFormDialogForm *D) {
        D->cbxClients->ChangeValue(QString::number(PaulAnderson));
        for (int module : writers)
            Server.SetPrivilege(admin, 1, module, 0);
        D->btnOK->click();
        stayed = D->isVisible() && D->FLastHint.isEmpty();
        refusals = Res->Shown;
        Res->Shown.clear();
        EXPECT_EQ(D->cbxClients->AsInteger(), PaulAnderson);
        for (int module : writers)
            Server.SetPrivilege(admin, 1, module, 0x8000 | 7);
        Accept(D);
    });
    form->ImportForm();
    EXPECT_TRUE(stayed);
    EXPECT_EQ(refusals.size(), 1) << refusals.join(u'\n').toStdString();
    EXPECT_EQ(Column("CONTACT_ID", Intake).toInt(), PaulAnderson);
}

// As staff holding just the pending forms' rights and the import: choosing
// one client and then another who has no incident drops the first one's
// incident (OK then asks for one); and a form imported already is never
// imported again, whatever a dialog opened on it sends: the server refuses,
// told, and the stored file stays with its client.
TEST_F(PendingFormsEndToEnd, AnotherClientDropsTheFirstOnesIncidentAndAnImportedFormStaysImported)
{
    constexpr int Nora = 990201;
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME) VALUES (?, 'PT', 'Quill', "
                               "'Nora')"),
                {Nora});
    Server.Exec(QStringLiteral("INSERT INTO CLIENT (ID, LOCATION_ID) VALUES (?, 1)"), {Nora});
    const int other = Server.Scalar(QStringLiteral("SELECT MIN(I.CLIENT_ID) FROM INCIDENT I WHERE I.CLIENT_ID <> ?"),
                                    {PaulAnderson})
                          .toInt();
    ASSERT_GT(other, 0);
    const int staff = Server.AddUser(QStringLiteral("nina"), QStringLiteral("Nina#2026"), QStringLiteral("Nina"), 1);
    Server.SetPrivilege(staff, 1, 50030, 0x8000 | 2);
    Server.SetPrivilege(staff, 1, 23180, 0x8000);
    Server.SetPrivilege(staff, 1, 10010, 0x8000);
    ASSERT_GT(Res->SignIn(QStringLiteral("nina"), QStringLiteral("Nina#2026"), 1), 0);
    TKalmoraPendingDocumentListingModuleForm *form = OpenList();
    ASSERT_TRUE(form);
    form->grdList->SetCurrentRow(RowOf(form, Intake));
    QString incidentAfter = QStringLiteral("not shown");
    QString hint;
    WhenShown<TKalmoraImportFormDialogForm>([&](TKalmoraImportFormDialogForm *D) {
        D->cbxClients->ChangeValue(QString::number(PaulAnderson));
        EXPECT_GT(D->cbxIncidents->AsInteger(), 0) << "Paul's last incident";
        D->cbxClients->ChangeValue(QString::number(Nora));
        incidentAfter = D->cbxIncidents->AsValue();
        D->btnOK->click();
        hint = D->FLastHint;
        D->btnCancel->click();
    });
    form->ImportForm();
    EXPECT_EQ(incidentAfter, QString()) << "Paul's incident stayed for Nora";
    EXPECT_EQ(hint, QStringLiteral("Client incident is missing"));
    EXPECT_TRUE(Column("CONTACT_ID", Intake).isNull());

    // Imported to Paul, then a dialog opened on the same form sends another client.
    WhenShown<TKalmoraImportFormDialogForm>([](TKalmoraImportFormDialogForm *D) {
        D->cbxClients->ChangeValue(QString::number(PaulAnderson));
        Accept(D);
    });
    form->ImportForm();
    ASSERT_EQ(Column("CONTACT_ID", Intake).toInt(), PaulAnderson);
    const QVariant incident = Column("INCIDENT_ID", Intake);
    Res->Shown.clear();
    bool stayed = false;
    WhenShown<TKalmoraImportFormDialogForm>([&](TKalmoraImportFormDialogForm *D) {
        D->cbxClients->ChangeValue(QString::number(other));
        D->btnOK->click();
        stayed = D->isVisible();
        D->btnCancel->click();
    });
    TKalmoraImportFormDialogForm again;
    EXPECT_FALSE(again.Execute(Intake));
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(Res->Shown.join(u'\n').contains(QStringLiteral("This form is no longer waiting")))
        << Res->Shown.join(u'\n').toStdString();
    Res->Shown.clear();
    EXPECT_EQ(Column("CONTACT_ID", Intake).toInt(), PaulAnderson);
    EXPECT_EQ(Column("INCIDENT_ID", Intake), incident);
}
