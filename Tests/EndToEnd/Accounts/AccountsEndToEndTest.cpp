// The documents of a contact and the new-contact dialog against the
// development server with its demo data, as a user would go: open the demo
// doctor's documents through the module manager, look at the stored files,
// import a new one, save it, see it listed, delete it; add a doctor.
#include "OpenerEndToEnd.h"
#include "ModalSteps.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelGrid.h"
#include "Shell/KalmoraBillingDialogs.h"
#include "KalmoraGlobals.h"
#include "Accounts/KalmoraAccountsDialogRunners.h"
#include "Accounts/KalmoraNewContactDialog.h"
#include "Accounts/KalmoraProduceIncidentInvoiceDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Practice/KalmoraContactActivityByDocumentModule.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Practice/KalmoraContactStorageDialog.h"
#include "Variants.h"

#include <QApplication>
#include <QPixmap>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

namespace AccountsEndToEndTestLocal {

// The demo contact that starts with two stored documents; the row counts below build on that.
constexpr int DemoDoctor = 9301;


// A file that cannot be opened gives empty bytes, so the checks on its first bytes fail instead of
// stopping the run.
QByteArray ReadAll(const QString &AFile)
{
    QFile f(AFile);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace AccountsEndToEndTestLocal

using namespace AccountsEndToEndTestLocal;

// Adds to the base fixture the one step of opening the demo doctor's documents through the module
// manager, as a user would reach them.
class AccountsEndToEnd : public TOpenerEndToEnd
{
protected:
    // Returns null when no module became active or its form is of another type, so callers must
    // check before using it.
    TKalmoraContactActivityByDocumentModuleForm *OpenDoctorDocuments()
    {
        Manager->ShowModule(QStringLiteral("M_X_8"), {QStringLiteral("ContactID")}, {DemoDoctor});
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraContactActivityByDocumentModuleForm *>(module->Form()) : nullptr;
    }
};

// Walks one document through its whole life, and each step needs the one before: two demo rows,
// three after the import, two again after the delete. The ID read after the import ties the grid
// row, the DOCUMENT record and the stored bytes together.
TEST_F(AccountsEndToEnd, ADoctorsDocumentsAreListedViewedImportedAndDeleted)
{
    TKalmoraContactActivityByDocumentModuleForm *form = OpenDoctorDocuments();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ContactType(), QStringLiteral("DR"));
    EXPECT_EQ(form->ContactName(), QStringLiteral("Hartley, Miriam"));
    ASSERT_EQ(form->grdDocuments->RowCount(), 2) << "the demo's PDF and JPEG";
    form->resize(1000, 420);
    SaveShot(form, "21-doctor-documents");

    // The packed PDF and the plain picture both come out as they went in.
    for (int row = 0; row < 2; ++row) {
        // ViewDocument works on the current row, so the row is chosen first; each view adds one
        // path to Opened.
        form->grdDocuments->SetCurrentRow(row);
        form->ViewDocument();
    }
    ASSERT_EQ(Opened.size(), 2);
    // The extension decides which signature to expect: "%PDF" for the PDF, FF D8, the start of a
    // JPEG, for the other. Bytes still packed would match neither.
    for (const QString &file : Opened) {
        const QByteArray bytes = ReadAll(file);
        if (file.endsWith(QStringLiteral(".PDF")))
            EXPECT_TRUE(bytes.startsWith("%PDF")) << file.toStdString();
        else
            EXPECT_TRUE(bytes.startsWith("\xFF\xD8")) << file.toStdString();
    }

    // A new document imported from a file and saved.
    QTemporaryDir dir;
    // The mixed-case extension is deliberate: the record is expected to hold it as TXT.
    const QString path = dir.filePath(QStringLiteral("Discharge summary.Txt"));
    QByteArray text;
    // Repeated text packs well; 400 sentences of 51 characters make 20400 bytes, and the document
    // is expected to be stored compressed.
    for (int i = 0; i < 400; ++i)
        text += "Range of motion improved; continue home exercises. ";
    {
        // The inner scope closes the file, so all bytes are on disk before the dialog imports it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Set up before NewDocument, which returns only after the dialog is done; nothing after that
    // call could still operate it. OK is disabled until a file is imported, so the import has to
    // come before the click.
    WhenShown<TKalmoraContactStorageDialogForm>([path](TKalmoraContactStorageDialogForm *D) {
        EXPECT_FALSE(D->btnOK->isEnabled());
        EXPECT_TRUE(D->ImportFile(path));
        SaveShot(D, "22-storage-dialog");
        D->btnOK->click();
    });
    form->NewDocument();
    ASSERT_EQ(form->grdDocuments->RowCount(), 3) << "listed after the reload";
    // The new document has the highest ID among this contact's documents.
    const int id = Server.Scalar(QStringLiteral("SELECT MAX(ID) FROM DOCUMENT WHERE CONTACT_ID = ?"), {DemoDoctor}).toInt();
    EXPECT_EQ(form->DocumentID(form->grdDocuments->CurrentRow()), id) << "the new document is the current row";
    // Joins two columns to check them at once: type TXT and compressed Y.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT FILE_TYPE || COMPRESSED FROM DOCUMENT WHERE ID = ?"), {id}).toString(),
              QStringLiteral("TXTY"));
    QByteArray stored = Server.Scalar(QStringLiteral("SELECT STORAGE_CONTENT FROM DOC_STORAGE WHERE ID = ?"), {id}).toByteArray();
    // Unpacks in place, so stored holds the original text afterwards and can be compared byte for
    // byte.
    DecompressStream(stored);
    EXPECT_EQ(stored, text);

    // Deleted again: one call, the list reloads without it.
    for (int row = 0; row < form->grdDocuments->RowCount(); ++row)
        if (form->DocumentID(row) == id)
            form->SetFlag(row, true);
    // Brings the action's enabled state up to date with the flag just set, before it is checked
    // and run.
    form->actDeleteDocuments->Update();
    ASSERT_TRUE(form->actDeleteDocuments->isEnabled());
    form->actDeleteDocuments->Execute();
    EXPECT_EQ(form->grdDocuments->RowCount(), 2);
    // Deleting only marks the record: it stays in the table with DELETED set to Y while the grid
    // no longer lists it.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM DOCUMENT WHERE ID = ?"), {id}).toString(), QStringLiteral("Y"));
}

// Fills in the dialog as a user would, then follows the returned ID into the CONTACT record and
// the server's list of doctors.
TEST_F(AccountsEndToEnd, ANewDoctorIsSavedWithItsDisplayName)
{
    // Makes the accounts dialogs available through KalmoraBillingDialogs(), so it comes before the
    // call to NewContact.
    RegisterAccountsDialogRunners();
    WhenShown<TKalmoraNewContactDialogForm>([](TKalmoraNewContactDialogForm *D) {
        D->edtLastName->ChangeValue(QStringLiteral("Vance"));
        D->edtFirstName->ChangeValue(QStringLiteral("Ada"));
        D->edtWorkPhone->ChangeValue(QStringLiteral("2175550199"));
        ASSERT_TRUE(D->btnOK->isEnabled());
        D->btnOK->click();
    });
    // NewContact takes these by reference, so they must be variables; this test looks only at the
    // returned ID.
    QString phone, fax, license;
    int category = -1;
    const int id = KalmoraBillingDialogs().NewContact(nullptr, -1, QStringLiteral("New Family Doctor"), QStringLiteral("DR"),
                                                      {}, phone, fax, license, category);
    ASSERT_GT(id, 0);
    // The display name is put together from the two name fields as "Last, First", and the type
    // comes from the "DR" passed in the call.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CONTACT_TYPE || ':' || DISPLAY_NAME FROM CONTACT WHERE ID = ?"), {id})
                  .toString(),
              QStringLiteral("DR:Vance, Ada"));
    // The step above enters no country, so the 2 is a default filled in on the way.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNTRY_ID FROM CONTACT WHERE ID = ?"), {id}).toInt(), 2);
    // Lookup lists hold "caption=ID" lines, so finding the name with this ID shows that the new
    // doctor can be picked at once.
    EXPECT_TRUE(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Doctors"), {}).toString().contains(
        QStringLiteral("Vance, Ada=%1").arg(id)));
}

TEST_F(AccountsEndToEnd, LookupsOfTheInvoiceDialogsAndAnUnknownParameter)
{
    const QString types = VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("StorageTypes"), {}));
    EXPECT_TRUE(types.contains(QStringLiteral("Referral=2"))) << types.toStdString();
    EXPECT_FALSE(VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("FeeType"), {})).isEmpty());
    EXPECT_FALSE(VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Description"),
                                        {QStringLiteral("CONTACT_CATEGORY"), -1}))
                     .isEmpty());
    // The caller owns the data set that OpenQuery returns; the unique_ptr frees it at the end of
    // the test.
    std::unique_ptr<TDataSet> style(Res->OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PARTY_INVOICESTYLE"),
                                                   {QStringLiteral("PartyID")}, {9501}));
    ASSERT_TRUE(style);
    EXPECT_EQ(style->FieldByName(QStringLiteral("PARTY_NAME"))->AsString(), QStringLiteral("Northwind Mutual Insurance"));
    // ContactID alone would name the contact; the extra Kind is not known to the query, and the
    // call has to throw rather than ignore it. The unique_ptr frees the data set should one come
    // back.
    EXPECT_THROW(std::unique_ptr<TDataSet>(Res->OpenQuery(QStringLiteral("SERVICE_DOCUMENTATION"),
                                                          QStringLiteral("CONTACT_DOCUMENTS"),
                                                          {QStringLiteral("ContactID"), QStringLiteral("Kind")},
                                                          {DemoDoctor, 1})),
                 std::exception);
    Res->Shown.clear();
}

// Builds an incident with one open service and one invoiced service, asks the server which parties
// can still be invoiced, and then checks that the dialog offers the same ones.
TEST_F(AccountsEndToEnd, TheIncidentInvoiceDialogOffersTheIncidentsOpenParties)
{
    const int incident = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM INCIDENT")).toInt();
    const int client = Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {incident}).toInt();
    ASSERT_GT(incident, 0);
    // Two services: one charged to the payor and the client, one already invoiced.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, AMOUNT) VALUES (7001, ?, "
                               "'2025-01-10', 80), (7002, ?, '2025-01-11', 80)"),
                {incident, incident});
    Server.Exec(QStringLiteral("INSERT INTO TRANSACTION_FEE (ID, TRANSACTION_ID, PARTY_ID, AMOUNT) VALUES (8001, 7001, 9501, "
                               "60), (8002, 7001, ?, 20), (8003, 7002, 9501, 80)"),
                {client});
    Server.Exec(QStringLiteral("INSERT INTO INVOICE (ID, INVOICE_NO, PARTY_ID, INCIDENT_ID) VALUES (9901, 9901, 9501, ?)"),
                {incident});
    // This line ties fee 8003 to the invoice, which takes it out of what is still open; 8001 and
    // 8002 remain.
    Server.Exec(QStringLiteral("INSERT INTO INVOICE_LINE (INVOICE_ID, TRANSACTION_ID, TRANSACTIONFEE_ID) VALUES (9901, "
                               "7002, 8003)"));
    // The billing rule names 9501 as a party of the incident; the IncidentBillingParty lookup
    // below is expected to return it.
    Server.Exec(QStringLiteral("INSERT INTO INCIDENT_BILLINGRULE (INCIDENT_ID, PARTY_ID) VALUES (?, 9501)"),
                {incident});
    // The empty second value sets no limit to certain fee lines, so both open lines count: the
    // payor through 8001 and the client through 8002.
    const QString parties =
        VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicingPayors"), {incident, QString()}));
    EXPECT_TRUE(parties.startsWith(QStringLiteral("Northwind Mutual Insurance=9501\r\n"))) << parties.toStdString();
    EXPECT_TRUE(parties.endsWith(QStringLiteral("=%1").arg(client))) << "the client last";
    EXPECT_EQ(VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicingPayors"),
                                     {incident, QStringLiteral("8003")})),
              QString()) << "an invoiced fee line has no party left";
    EXPECT_EQ(VarToStr(Res->CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("IncidentBillingParty"),
                                     {incident, QStringLiteral("N"), QStringLiteral("N")})),
              QStringLiteral("Northwind Mutual Insurance=9501"));

    RegisterAccountsDialogRunners();
    QStringList offered;
    // The step fills offered by reference; that holds because the dialog runs inside
    // ProduceIncidentInvoice, while the list is still alive. The parties are read before the click
    // on OK, as the dialog may be gone afterwards.
    WhenShown<TKalmoraProduceIncidentInvoiceDialogForm>([&offered](TKalmoraProduceIncidentInvoiceDialogForm *D) {
        for (int i = 0; i < D->cbxParties->Items()->Count(); ++i)
            offered << D->cbxParties->Items()->Strings(i);
        D->btnOK->click();
    });
    // Only the incident goes in with a value; the others start at zero or empty, so what they hold
    // afterwards was set by the dialog.
    int incidentID = incident, division = 0, party = 0, location = 0, provider = 0, option = 0, feeType = 0;
    QDateTime start, end, invoiceDate;
    QString note;
    ASSERT_TRUE(KalmoraBillingDialogs().ProduceIncidentInvoice(nullptr, QString(), incidentID, division, party, location,
                                                               provider, option, start, end, invoiceDate, note, feeType));
    EXPECT_EQ(offered.size(), 2);
    // The step clicks OK without choosing a party, so the payor must have been selected
    // beforehand.
    EXPECT_EQ(party, 9501);
    // The invoice date is today at midnight, with no time of day.
    EXPECT_EQ(invoiceDate, QDateTime(QDate::currentDate(), QTime(0, 0)));
}
