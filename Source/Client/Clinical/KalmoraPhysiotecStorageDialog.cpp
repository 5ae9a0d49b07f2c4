/*
 * Attaches a home-exercise program, fetched as a PDF from an online platform, to a client's
 * documents. Execute prepares everything in a fixed order: the records, the incident, the platform
 * account of the incident's location and the client's programs, each step needing what the one
 * before it found. It shows the dialog only if all of them succeed. ReImport then downloads the
 * chosen program into the document and storage records, which ViewDocument reads and Save stores.
 * The IDs and the account data are kept in members between these steps.
 */
#include "Clinical/KalmoraPhysiotecStorageDialog.h"
#include "Records/KalmoraRecordsParts.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Encoding.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "Kalmora3rdPartyClients.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace KalmoraPhysiotecStorageDialogLocal {

// Serves the provider list, the account settings and the client's number on the platform.
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

// What a practice without the platform set up for the office reads.
const QString NotSetUp = QStringLiteral(
    "Home-exercise programs from Wibbi can be kept with the client's documents. The Wibbi account of this office "
    "is not set up yet: please contact support to have it set up.");

void Message(TMsgDlgType AType, const QString &AInstruction, const QString &AContent = QString())
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, QStringLiteral("Wibbi"), AInstruction, AContent);
}

// Shows the wait cursor for the length of a scope. Qt stacks override cursors, so each one set
// needs its own restore; the destructor sees to that on early returns as well.
class THourglass
{
public:
    THourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~THourglass() { QApplication::restoreOverrideCursor(); }
};

} // namespace KalmoraPhysiotecStorageDialogLocal

TKalmoraPhysiotecStorageDialogForm::TKalmoraPhysiotecStorageDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomStorageDialogForm(AOwner, AParent, QStringLiteral("KalmoraPhysiotecStorageDialogForm"),
                                      QStringLiteral("Wibbi PDF Importing"))
{
    setWindowTitle(QStringLiteral("Wibbi PDF Importing"));
    using KalmoraRecordsParts::Bound;
    // The controls are tied to fields of dsDocument, so what the user picks lands in the document
    // record without code to copy it.
    cbxPrograms = Bound<TKComboBox>(this, dsDocument, "cbxPrograms", "PHYSIOTEC_PROGRAMID");
    cbxProviders = Bound<TKComboBox>(this, dsDocument, "cbxProviders", "PROVIDER_ID");
    edtComment = Bound<TKMemo>(this, dsDocument, "edtComment", "COMMENTS");
    edtComment->SetMaxLength(1024);
    edtComment->setFixedHeight(44);
    KalmoraClinicalControls::AddCaptionRows(FGrid,
                                            {{" Program", cbxPrograms},
                                             {" Provider", cbxProviders},
                                             {" Document Date", edtDocDate},
                                             {" Document Type", cbxDocType},
                                             {" Description", edtDescription},
                                             {" Comment", edtComment}});
    // Spans rows 2 and 3 in the third column. Column 1 has the only stretch set here and so takes
    // the spare width.
    FGrid->addWidget(imgFileType, 2, 2, 2, 1);
    FGrid->setColumnStretch(1, 1);
    // No file on disk and no scanner here: the content comes from the platform.
    edtLocation->hide();
    btnScan->hide();
    btnReImport->setText(QStringLiteral("Import/Re-Import"));
    // The date and the program are the two fields this dialog can complain about, in CheckOK and
    // ReImport, so a change to either takes the hint away.
    edtDocDate->OnChange = [this](QObject *) { HideFieldHint(); };
    cbxPrograms->OnChange = [this](QObject *) { HideFieldHint(); };
    resize(560, 380);
    setMinimumWidth(500);
}

QList<QWidget *> TKalmoraPhysiotecStorageDialogForm::PropertyControls() const
{
    return {cbxPrograms, edtDocDate, cbxDocType, cbxProviders, edtDescription, edtComment};
}

// Copies only positive IDs; for the others the field is left untouched. FIncidentID and
// FProviderID are set by OpenIncident, which therefore has to run before a document is created.
void TKalmoraPhysiotecStorageDialogForm::NewDocumentFields(TDataSet *ADocument)
{
    if (FIncidentID > 0)
        ADocument->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(FIncidentID);
    if (FProviderID > 0)
        ADocument->FieldByName(QStringLiteral("PROVIDER_ID"))->SetAsInteger(FProviderID);
    if (cbxPrograms->AsValue().toInt() > 0)
        ADocument->FieldByName(QStringLiteral("PHYSIOTEC_PROGRAMID"))->SetAsInteger(cbxPrograms->AsValue().toInt());
}

// The program isn't checked here: Execute starts with OK disabled, and ReImport, which insists on
// a program, enables it once a PDF has arrived.
bool TKalmoraPhysiotecStorageDialogForm::CheckOK()
{
    if (edtDocDate->IsEmpty()) {
        ShowFieldHint(edtDocDate, QStringLiteral("Document date is missing."));
        return false;
    }
    return true;
}

// Settles the incident in three steps: a stored document's own incident wins over the argument,
// and if the result is below 1 the client's last active incident is used. With argument 0, a new
// document and a last incident of 57, FIncidentID becomes 57. Returns false only when a query
// fails; an empty result counts as success and leaves -1 in the location and provider.
bool TKalmoraPhysiotecStorageDialogForm::OpenIncident(int AIncidentID, int ADocumentID, int &ALocationID)
{
    TDataSet *document = DocumentRecord();
    FIncidentID = AIncidentID;
    if (ADocumentID > 0 && !document->IsEmpty())
        FIncidentID = VarToInt(document->FieldByName(QStringLiteral("INCIDENT_ID"))->Value());
    if (FIncidentID < 1) {
        std::unique_ptr<TDataSet> active(OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                   {QStringLiteral("ClientID")}, {FContactID}));
        if (!active)
            return false;
        FIncidentID = active->IsEmpty() ? -1 : VarToInt(active->FieldByName(QStringLiteral("LAST_INCIDENTID"))->Value());
        // A stored document that had no incident is given the one just found and posted at once,
        // before the user has pressed OK.
        if (ADocumentID > 0 && !document->IsEmpty()) {
            document->Edit();
            document->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(FIncidentID);
            document->Post();
        }
    }
    btnReImport->setEnabled(Granted(DocumentEditing, 2, -1));
    std::unique_ptr<TDataSet> incident(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DETAIL"),
                                                 {QStringLiteral("IncidentID")}, {FIncidentID}));
    if (!incident)
        return false;
    ALocationID = incident->IsEmpty() ? -1 : VarToInt(incident->FieldByName(QStringLiteral("SERVICELOCATION_ID"))->Value());
    FProviderID = incident->IsEmpty() ? -1 : VarToInt(incident->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->Value());
    // Only a new document takes the incident's primary provider as its default; a stored one keeps
    // the provider it has.
    if (document->IsEmpty() && FProviderID > 0)
        cbxProviders->SetAsInteger(FProviderID);
    return true;
}

// A location without settings is no failure here: the three values become empty strings and the
// result is true. Execute then tells the user that the account isn't set up. False means that the
// query itself failed.
bool TKalmoraPhysiotecStorageDialogForm::ReadSettings(int ALocationID)
{
    std::unique_ptr<TDataSet> settings(OpenQuery(KalmoraPhysiotecStorageDialogLocal::Lookup, QStringLiteral("PHYSIOTEC_CONFIG"),
                                                 {QStringLiteral("LocationID")}, {ALocationID}));
    if (!settings)
        return false;
    const auto value = [&settings](const char *AField) {
        return settings->IsEmpty() ? QString() : settings->FieldByName(QString::fromLatin1(AField))->AsString();
    };
    FClmID = value("FACILITY_NUMBER");
    FUserName = value("USER_NAME");
    FPassword = value("PW");
    return true;
}

bool TKalmoraPhysiotecStorageDialogForm::FillPrograms()
{
    using namespace KalmoraPhysiotecStorageDialogLocal;
    const int own = VarToInt(CallFunc(Lookup, QStringLiteral("PhysiotecID"), {FContactID}));
    // The platform may know the client under a number of its own. For client 812, a lookup result
    // of 4051 is used as it is, while 0 or less falls back to 812.
    FPhysiotecClientID = own > 0 ? own : FContactID;
    QString lines;
    {
        // The block ends before the message below, so the user doesn't face it with a wait cursor.
        THourglass wait;
        if (std::unique_ptr<TKalmoraWibbiClient> platform = OpenWibbiClient(FClmID, FUserName, FPassword))
            lines = platform->GetPatientPrograms(FPhysiotecClientID);
    }
    const QStringList programs = VarToLines(lines);
    {
        // FUpdating is set while the list is filled, marking the change as made by code and not by
        // the user.
        TFlagScope muted(FUpdating);
        cbxPrograms->SetItems(programs);
    }
    if (programs.isEmpty()) {
        Message(mtInformation, QStringLiteral("Client doesn't have any Wibbi programs"));
        return false;
    }
    return true;
}

// Returns what Save gives after OK, and -1 for a cancelled dialog or any step that fails.
int TKalmoraPhysiotecStorageDialogForm::Execute(int ClientID, int IncidentID, int DocumentID)
{
    // Runs Finish on each way out, including the early returns, so a new return needs no clean-up
    // of its own.
    TFinally done([this] { Finish(); });
    FContactID = ClientID;
    {
        TFlagScope muted(FUpdating);
        cbxProviders->SetItems(VarToLines(CallFunc(KalmoraPhysiotecStorageDialogLocal::Lookup, QStringLiteral("Providers"),
                                                   {LoginUser() ? LoginUser()->ID() : -1})));
    }
    if (!OpenRecords(ClientID, DocumentID))
        return -1;
    int location = -1;
    if (!OpenIncident(IncidentID, DocumentID, location))
        return -1;
    // OK stays disabled until ReImport has fetched a PDF, while View is available at once if a
    // stored document already has content.
    btnOK->setEnabled(false);
    btnView->setEnabled(HasContent());
    UpdateFileTypeImage();
    if (!ReadSettings(location))
        return -1;
    // All three values are needed to sign in, so one missing value counts as not set up.
    if (FClmID.isEmpty() || FUserName.isEmpty() || FPassword.isEmpty()) {
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->ShowBillBoard(KalmoraPhysiotecStorageDialogLocal::NotSetUp);
        return -1;
    }
    if (!FillPrograms())
        return -1;
    // Logged only here, so an attempt that ended in one of the returns above leaves no entry.
    LogOpened(DocumentID);
    return ShowSpellChecked({edtDescription, edtComment}) == mrOk ? Save() : -1;
}

// The records are touched only after the download has succeeded, so a missing program, a refused
// sign-in or a failed download leaves the earlier content as it was.
void TKalmoraPhysiotecStorageDialogForm::ReImport()
{
    using namespace KalmoraPhysiotecStorageDialogLocal;
    const int program = cbxPrograms->AsValue().toInt();
    if (program <= 0) {
        ShowFieldHint(cbxPrograms, QStringLiteral("Program is missing."));
        return;
    }
    THourglass wait;
    std::unique_ptr<TKalmoraWibbiClient> platform = OpenWibbiClient(FClmID, FUserName, FPassword);
    if (!platform) {
        Message(mtError, QStringLiteral("Login credentials are unauthorized."));
        return;
    }
    QString answer;
    // The answer has two meanings: the PDF when the call returns true, and the platform's error
    // text when it returns false.
    if (platform->GetPatientProgramPDF(program, answer)) {
        if (!DocumentRecord())
            return;
        // The document has to exist before its type and content are set. The buttons and the file
        // picture are refreshed last, because they depend on that content.
        CreateDocument();
        // The platform client hands the PDF over one character per byte.
        const QByteArray pdf = TEncoding::ANSI()->GetBytes(answer);
        SetDocumentFields(QStringLiteral("PDF"), &pdf);
        FStorageChanged = true;
        btnOK->setEnabled(true);
        btnView->setEnabled(HasContent());
        UpdateFileTypeImage();
    } else if (!answer.isEmpty()) {
        Message(mtWarning, QStringLiteral("Failed to retrieve patient program pdf."), answer);
    }
}

void TKalmoraPhysiotecStorageDialogForm::ViewDocument()
{
    if (!HasContent())
        return;
    QString file;
    {
        KalmoraPhysiotecStorageDialogLocal::THourglass wait;
        // COMPRESSED tells whether the bytes must be unpacked before writing: "Y" means yes, and
        // anything else writes them as they are.
        file = WriteViewedDocument(StorageRecord()->FieldByName(QStringLiteral("STORAGE_CONTENT"))->AsBytes(),
                                   DocumentRecord()->FieldByName(QStringLiteral("COMPRESSED"))->AsString() == QLatin1String("Y"),
                                   QStringLiteral("PDF"), QStringLiteral("WIBBI"));
    }
    // The file may be missing even when a name came back, so it is looked for on disk before being
    // opened.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    btnReImport->setEnabled(Granted(DocumentEditing, 2, -1));
    OpenDocumentFile(this, file);
}
