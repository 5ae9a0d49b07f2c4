/*
 * Builds and runs the option dialog of the report on the status of documents and progress notes.
 * The constructor assembles the page from three group builders, the initialise handler fills the
 * lists and adds their all entries, and ApplyOptions validates everything before copying it into
 * the report. The box for including documents governs the document type list: when it is off, the
 * list is disabled, its check is skipped and the report gets a fixed "no type" value. That enabled
 * state is thus what the validation and the copying share.
 */
#include "Modules/Clinical/Report.UI.DocumentProgressNoteStatus.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Clinical/Report.DocumentProgressNoteStatus.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIDocumentProgressNoteStatusLocal {

const TKalmoraModuleRegistrar<TKalmoraDocumentProgressNoteStatusReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIDocumentProgressNoteStatusLocal

TKalmoraDocumentProgressNoteStatusReportModuleForm::TKalmoraDocumentProgressNoteStatusReportModuleForm(QObject *AOwner,
                                                                                                       QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    // The key M_431 is also the module's template argument in the header and has to stay equal to
    // it.
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_431").OptionsCaption));
    tshGeneral = KalmoraReportControls::AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildDetailsGroup()},
                                                       {BuildShowGroup()});
    actExport->setVisible(false);
}

TKalmoraReportClass TKalmoraDocumentProgressNoteStatusReportModuleForm::KalmoraReportClass() const
{
    // The report class is spelt with a single s in "Progres"; ApplyOptions uses the same name to
    // find the report it fills.
    return &KalmoraReportClassOf<TKalmoraDocumentProgresNoteStatusReport>;
}

QWidget *TKalmoraDocumentProgressNoteStatusReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIDocumentProgressNoteStatusLocal;
    QGroupBox *group = DateRangeGroup(&edtStartDate, &edtEndDate, QStringLiteral("  Note/Document date from"),
                                      {{&rbxByServices, "rbxByServices", " Based on Services entered"},
                                       {&rbxByScheduler, "rbxByScheduler", " Based on Attended/Completed visits"}});
    // Services is the starting choice, which reaches the report as DateType 1.
    rbxByServices->setChecked(true);
    return group;
}

QWidget *TKalmoraDocumentProgressNoteStatusReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIDocumentProgressNoteStatusLocal;
    QGroupBox *group = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "), {{&chkIncludeDocuments, "chkIncludeDocuments", " Include documents"},
                                     {&chkIncludeProgressNotes, "chkIncludeProgressNotes", " Include progress notes"}});
    chkIncludeDocuments->setChecked(true);
    chkIncludeProgressNotes->setChecked(true);
    // Only the documents box needs a handler, because the type list has no bearing on progress
    // notes.
    connect(chkIncludeDocuments, &QAbstractButton::clicked, this, [this] { chkIncludeDocumentsClick(); });
    return group;
}

QWidget *TKalmoraDocumentProgressNoteStatusReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIDocumentProgressNoteStatusLocal;
    using enum TOptionList;
    // Provider, division and location are shared lists with inherited pointers; status and
    // document type are this form's own and are filled by its initialise handler.
    return OptionListGroup({{Provider}, {Division}, {ScreenLocation},
                            OwnList(&cbxStatus, "cbxStatus", "  Status"),
                            OwnList(&cbxDocumentType, "cbxDocumentType", "  Document Type")});
}

void TKalmoraDocumentProgressNoteStatusReportModuleForm::chkIncludeDocumentsClick()
{
    // CheckOptions and ApplyOptions read this enabled state instead of the tick, so the list must
    // not be disabled for another reason without looking at both.
    cbxDocumentType->setEnabled(chkIncludeDocuments->isChecked());
}

void TKalmoraDocumentProgressNoteStatusReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                         TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    SetPeriodToToday(edtStartDate, edtEndDate);
    // Each item is the shown text, an equals sign and the status code that ApplyOptions passes on
    // as StatusCode.
    cbxStatus->SetItems({QStringLiteral("Complete Signed=C"), QStringLiteral("Incomplete=X"),
                         QStringLiteral("Complete Unsigned=U"), QStringLiteral("NOT Completed/Signed=N"),
                         QStringLiteral("\"Client/Authorized Signature\" missing=S"), QStringLiteral("Missing=!")});
    cbxDocumentType->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("StorageTypes")));
    // Fills the shared lists first, so that the location box is enabled below after any state this
    // call may leave it in.
    FillOptionLists();
    // This screen offers the locations whatever the site setting; the report applies it.
    cbxLocation->setEnabled(true);
    const std::pair<TKComboBox *, const char *> alls[] = {
        {cbxStatus, "All Status"}, {cbxDocumentType, "All Document Types"}};
    // Added once the lists are filled; ApplyOptions counts on the all entry of the status list
    // standing at index 0.
    for (const auto &[combo, label] : alls)
        AddItemAllToOptionList(combo, QLatin1String(label), true);
    // Brings the type list into line with the box, since the ticks set in code emit no clicked
    // signal.
    chkIncludeDocumentsClick();
}

bool TKalmoraDocumentProgressNoteStatusReportModuleForm::CheckOptions()
{
    if (!CheckDateSpan(edtStartDate, edtEndDate, QStringLiteral("Ending date is invalid")))
        return false;
    // With both boxes off there is nothing to report. The empty value makes CheckRequired refuse
    // and show the message, so this branch ends in false.
    if (!chkIncludeDocuments->isChecked() && !chkIncludeProgressNotes->isChecked())
        return CheckRequired(chkIncludeProgressNotes, QString(),
                             QStringLiteral("Either progress notes or documents need to be included in order to run "
                                            "the report"));
    if (!CheckRequired(cbxStatus, cbxStatus->AsValue(), QStringLiteral("Document status is missing.")))
        return false;
    // A disabled type list is not asked for a value, so a run on progress notes alone is not held
    // up by it.
    if (cbxDocumentType->isEnabled() &&
        !CheckRequired(cbxDocumentType, cbxDocumentType->AsValue(), QStringLiteral("Document type is missing.")))
        return false;
    return CheckRequired(cbxProvider, cbxProvider->AsValue(), QStringLiteral("Provider is missing.")) &&
           CheckOptionLists({cbxDivision, cbxLocation}, QStringLiteral("You are not allowed to access Document & "
                                                                       "Progress Note Status report at this location."));
}

bool TKalmoraDocumentProgressNoteStatusReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                                      TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    if (auto *r = ReportOfClass<TKalmoraDocumentProgresNoteStatusReport>(AReport)) {
        r->StartDate = edtStartDate->AsDate();
        r->EndDate = edtEndDate->AsDate();
        // 1 dates the entries by services entered, 2 by attended or completed visits.
        r->DateType = rbxByServices->isChecked() ? 1 : 2;
        // Adds 1 for progress notes and 2 for documents, so both together give 3. CheckOptions has
        // already ruled out 0.
        r->DocKind = (chkIncludeProgressNotes->isChecked() ? 1 : 0) + (chkIncludeDocuments->isChecked() ? 2 : 0);
        // The all entry is recognised by its position, not by its value, and is sent as "*" with a
        // fixed name. Another item placed before it would be taken for all.
        const bool allStatus = cbxStatus->ItemIndex() == 0;
        r->StatusCode = allStatus ? QStringLiteral("*") : cbxStatus->AsValue();
        r->StatusName = allStatus ? QStringLiteral("All Status") : cbxStatus->AsText();
        // Without documents the report gets ID -1 and an empty name, whatever the disabled list
        // still shows.
        const TListChoice docType = cbxDocumentType->isEnabled()
                                        ? AllNameChoice(cbxDocumentType, QStringLiteral("All Document Types"), true)
                                        : TListChoice{-1, QString()};
        r->DocTypeID = docType.ID;
        r->DocTypeName = docType.Name;
        // Pairs each choice with the two report fields it fills, so the loop below can copy them
        // alike. Location has its own helper, while provider and division share the one used for
        // document types.
        const struct
        {
            TListChoice Choice;
            int *ID;
            QString *Name;
        } copies[] = {
            {AllNameChoice(cbxProvider, QStringLiteral("All Providers"), true), &r->ProviderID, &r->ProviderName},
            {AllNameChoice(cbxDivision, QStringLiteral("All Divisions"), true), &r->DivisionID, &r->DivisionName},
            {LocationChoice(cbxLocation, QStringLiteral("All Locations")), &r->LocationID, &r->LocationName},
        };
        for (const auto &c : copies) {
            *c.ID = c.Choice.ID;
            *c.Name = c.Choice.Name;
        }
    }
    // Runs even when the report is of another class and nothing was copied, so the base class can
    // still apply its own options.
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
