/*
 * Edits the incident, provider and descriptive fields of a client's stored file on top of the
 * shared storage dialog. Both entry points follow one order: remember the client, fill the lists,
 * open the records, settle incident and provider, take in the content, show the window, and save
 * on OK. While the code itself fills the choosers, FUpdating is set, so that IncidentChanged
 * reacts to the user's choice and not to the set-up. A result of -1 covers both a cancelled window
 * and a failed query.
 */
#include "Clinical/KalmoraStorageDialog.h"
#include "Records/KalmoraRecordsParts.h"
#include "Clinical/KalmoraClinicalControls.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace KalmoraStorageDialogLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
} // namespace KalmoraStorageDialogLocal

TKalmoraStorageDialogForm::TKalmoraStorageDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomStorageDialogForm(AOwner, AParent, QStringLiteral("KalmoraStorageDialogForm"),
                                      QStringLiteral("Import Document"))
{
    setWindowTitle(QStringLiteral("Import Document"));
    using KalmoraRecordsParts::Bound;
    // Bound ties a control to dsDocument and one of its fields, so the field names here must match
    // the document's columns.
    cbxIncidents = Bound<TKComboBox>(this, dsDocument, "cbxIncidents", "INCIDENT_ID");
    cbxProviders = Bound<TKComboBox>(this, dsDocument, "cbxProviders", "PROVIDER_ID");
    edtComment = Bound<TKMemo>(this, dsDocument, "edtComment", "COMMENTS");
    edtComment->SetMaxLength(1024);
    edtComment->setFixedHeight(44);
    KalmoraClinicalControls::AddCaptionRows(FGrid,
                                            {{" Incident", cbxIncidents},
                                             {" Provider", cbxProviders},
                                             {" Document Date", edtDocDate},
                                             {" Document Type", cbxDocType},
                                             {" Original File Location", edtLocation},
                                             {" Description", edtDescription},
                                             {" Comment", edtComment}});
    FGrid->addWidget(imgFileType, 2, 2, 2, 1);
    FGrid->setColumnStretch(1, 1);
    cbxIncidents->OnChange = [this](QObject *) { IncidentChanged(); };
    // CheckOK hangs its hints on the date and the provider; changing either one takes the hint
    // away.
    edtDocDate->OnChange = [this](QObject *) { HideFieldHint(); };
    cbxProviders->OnChange = [this](QObject *) { HideFieldHint(); };
    resize(560, 420);
    setMinimumWidth(500);
}

// cbxIncidents is the one captioned editor left out of this list.
QList<QWidget *> TKalmoraStorageDialogForm::PropertyControls() const
{
    return {edtDocDate, cbxDocType, cbxProviders, edtLocation, edtDescription, edtComment};
}

// With nothing usable chosen the conversion gives 0, which is why callers test for a value above
// 0.
int TKalmoraStorageDialogForm::IncidentValue() const
{
    return cbxIncidents->AsValue().toInt();
}

int TKalmoraStorageDialogForm::ProviderValue() const
{
    return cbxProviders->AsValue().toInt();
}

// Copies the two choices into the document. A chooser without a positive ID leaves its field as it
// was, so no 0 is written as a reference.
void TKalmoraStorageDialogForm::NewDocumentFields(TDataSet *ADocument)
{
    if (IncidentValue() > 0)
        ADocument->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(IncidentValue());
    if (ProviderValue() > 0)
        ADocument->FieldByName(QStringLiteral("PROVIDER_ID"))->SetAsInteger(ProviderValue());
}

// Adds two tags to those of the base; DefaultValue must answer to exactly these names.
QStringList TKalmoraStorageDialogForm::DefaultFields() const
{
    return TKalmoraCustomStorageDialogForm::DefaultFields() << QStringLiteral("INCIDENT_ID")
                                                           << QStringLiteral("PROVIDER_ID");
}

// AValue stays untouched for other tags and for a chooser with no positive ID.
void TKalmoraStorageDialogForm::DefaultValue(const QString &ATag, QString &AValue)
{
    if (ATag == QLatin1String("INCIDENT_ID") && IncidentValue() > 0)
        AValue = QString::number(IncidentValue());
    else if (ATag == QLatin1String("PROVIDER_ID") && ProviderValue() > 0)
        AValue = QString::number(ProviderValue());
}

// Needs FContactID, since the incident list is asked for by client; both entry points set it
// first. The provider list is asked for by the logged-in user's ID, or -1 when there is no user.
void TKalmoraStorageDialogForm::FillLists()
{
    using namespace KalmoraStorageDialogLocal;
    // Filling a combo may raise its change event, and IncidentChanged would then query and alter
    // the provider.
    TFlagScope muted(FUpdating);
    cbxProviders->SetItems(
        VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {LoginUser() ? LoginUser()->ID() : -1})));
    KalmoraClinicalControls::FillIncidentCombo(
        cbxIncidents,
        CallFunc(Lookup, QStringLiteral("ClientIncidents"), {FContactID, -1, -1, FormatSettings().ShortDateFormat}));
}

// False means that the query gave no dataset at all. An empty dataset answers true and leaves
// AProviderID as the caller passed it, so callers set a starting value and test the result for
// being above 0.
bool TKalmoraStorageDialogForm::IncidentProvider(int AIncidentID, int &AProviderID)
{
    std::unique_ptr<TDataSet> incident(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("INCIDENT_DETAIL"),
                                                 {QStringLiteral("IncidentID")}, {AIncidentID}));
    if (!incident)
        return false;
    if (!incident->IsEmpty())
        AProviderID = VarToInt(incident->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->Value());
    return true;
}

// Works like IncidentProvider: false without a dataset, true with both arguments unchanged when
// the dataset is empty.
bool TKalmoraStorageDialogForm::ActiveIncident(int &AIncidentID, int &AProviderID)
{
    std::unique_ptr<TDataSet> active(OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                               {QStringLiteral("ClientID")}, {FContactID}));
    if (!active)
        return false;
    if (!active->IsEmpty()) {
        AIncidentID = VarToInt(active->FieldByName(QStringLiteral("LAST_INCIDENTID"))->Value());
        AProviderID = VarToInt(active->FieldByName(QStringLiteral("PRIMARY_PROVIDERID"))->Value());
    }
    return true;
}

void TKalmoraStorageDialogForm::IncidentChanged()
{
    if (FUpdating || IncidentValue() <= 0)
        return;
    // Starting from -1 means that an incident without a primary provider leaves the present choice
    // alone.
    int provider = -1;
    if (IncidentProvider(IncidentValue(), provider) && provider > 0)
        cbxProviders->ChangeValue(QString::number(provider));
}

// Stops at the first missing value, date before provider, so one hint shows at a time. An incident
// is not required.
bool TKalmoraStorageDialogForm::CheckOK()
{
    if (edtDocDate->IsEmpty()) {
        ShowFieldHint(edtDocDate, QStringLiteral("Document date is missing."));
        return false;
    }
    if (ProviderValue() <= 0) {
        ShowFieldHint(cbxProviders, QStringLiteral("Provider is missing."));
        return false;
    }
    HideFieldHint();
    return true;
}

int TKalmoraStorageDialogForm::Execute(int ClientID, int IncidentID, int ProviderID, int DocumentID,
                                       const QString &AFileName)
{
    // Set up before the first return, so Finish runs on each way out, including a failed query or
    // an exception.
    TFinally done([this] { Finish(); });
    FContactID = ClientID;
    FillLists();
    if (!OpenRecords(ClientID, DocumentID))
        return -1;
    // For an existing document the incident stored in the record replaces the one passed in.
    int incident = IncidentID, provider = ProviderID;
    if (DocumentID > 0 && !DocumentRecord()->IsEmpty())
        incident = VarToInt(DocumentRecord()->FieldByName(QStringLiteral("INCIDENT_ID"))->Value());
    {
        TFlagScope muted(FUpdating);
        // A new document without an incident takes the client's active one. If IncidentID is -1
        // and the active incident is 57, the chooser gets 57.
        if (DocumentRecord()->IsEmpty() && incident < 1) {
            // The provider that comes with the active incident is dropped, because the block below
            // asks IncidentProvider for it whenever the caller gave none.
            int unused = -1;
            if (!ActiveIncident(incident, unused))
                return -1;
        }
        cbxIncidents->SetAsInteger(incident);
        // An existing document skips this, so its stored provider is not replaced by the
        // incident's primary one.
        if (DocumentRecord()->IsEmpty() && incident > 0) {
            if (provider < 1 && !IncidentProvider(incident, provider))
                return -1;
            if (provider > 0)
                cbxProviders->SetAsInteger(provider);
        }
    }
    // Both buttons are switched off before the import, so a change that ImportFile makes to them
    // is kept.
    btnReImport->setEnabled(false);
    btnOK->setEnabled(false);
    if (!AFileName.isEmpty())
        ImportFile(AFileName);
    // Asked after the import, which may have been what supplied the content.
    btnView->setEnabled(HasContent());
    UpdateFileTypeImage();
    LogOpened(DocumentID);
    return ShowSpellChecked({edtDescription, edtComment}) == mrOk ? Save() : -1;
}

// Differs from Execute in that the record is always a new one and the content is an image held in
// memory.
int TKalmoraStorageDialogForm::AddImageByScanner(int ClientID, int IncidentID, int ProviderID, const QByteArray &AImage,
                                                 const QString &AFormat)
{
    TFinally done([this] { Finish(); });
    FContactID = ClientID;
    FillLists();
    if (!OpenRecords(ClientID, -1))
        return -1;
    int incident = IncidentID, provider = ProviderID;
    {
        TFlagScope muted(FUpdating);
        // If the caller gives neither ID and the active incident is 57 with provider 9, the form
        // gets 57 and 9 from this one query. A provider passed in, say 4, is kept.
        if (incident < 1) {
            int primary = -1;
            if (!ActiveIncident(incident, primary))
                return -1;
            if (provider < 1)
                provider = primary;
        }
        // Reached with no provider when the caller named an incident but no provider, or when the
        // active incident has no primary one.
        if (provider < 1 && incident > 0 && !IncidentProvider(incident, provider))
            return -1;
        cbxIncidents->SetAsInteger(incident);
        if (provider > 0)
            cbxProviders->SetAsInteger(provider);
        TakeScannedImage(AImage, AFormat);
    }
    return ShowSpellChecked({edtDescription, edtComment}) == mrOk ? Save() : -1;
}
