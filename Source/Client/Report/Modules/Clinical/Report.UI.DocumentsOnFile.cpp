/*
 * Builds the option screen of report M_433, checks the choices and copies them into a
 * TKalmoraDocumentsOnFileReport. The constructor creates the controls,
 * KCustomModuleFormViewInitialize later fills the lists and sets the period, and ApplyOptions
 * writes nothing to the report until CheckOptions has passed. The three document kind boxes decide
 * whether the type and status lists are enabled, and both the check and the copy depend on that
 * enabled state. Code that changes a box with setChecked therefore has to call UpdateControls
 * itself, because only a click does so on its own.
 */
#include "Modules/Clinical/Report.UI.DocumentsOnFile.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Clinical/Report.DocumentsOnFile.h"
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

namespace ReportUIDocumentsOnFileLocal {

// Nothing refers to this object by name: it is there for the work of its constructor, which runs
// during static initialization.
const TKalmoraModuleRegistrar<TKalmoraDocumentsOnFileReportModule> Registrar;

using namespace KalmoraReportControls;

} // namespace ReportUIDocumentsOnFileLocal

TKalmoraDocumentsOnFileReportModuleForm::TKalmoraDocumentsOnFileReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"M_433").OptionsCaption));
    // The builders run as arguments of this call and create the controls, so whatever uses a list,
    // such as ApplySiteSwitch below, has to come after it.
    tshGeneral = KalmoraReportControls::AddGeneralPage(pgcOptions, {BuildDateGroup(), BuildDetailsGroup()},
                                                       {BuildShowGroup()});
    actExport->setVisible(true);
    ApplySiteSwitch(cbxLocation);
}

TKalmoraReportClass TKalmoraDocumentsOnFileReportModuleForm::KalmoraReportClass() const
{
    // ApplyOptions tests for this same class. Change the two together, or the options would no
    // longer reach the report.
    return &KalmoraReportClassOf<TKalmoraDocumentsOnFileReport>;
}

QWidget *TKalmoraDocumentsOnFileReportModuleForm::BuildDateGroup()
{
    using namespace ReportUIDocumentsOnFileLocal;
    QGroupBox *group = DateRangeGroup(&edtStartDate, &edtEndDate, QStringLiteral("  Document period from"),
                                      {{&rbxByDocumentDate, "rbxByDocumentDate", " Show documents on document date"},
                                       {&rbxByCreateDate, "rbxByCreateDate", " Show documents on create date"}});
    // ApplyOptions reads only this button and takes unchecked to mean the create date, so one of
    // the pair has to start out checked.
    rbxByDocumentDate->setChecked(true);
    return group;
}

QWidget *TKalmoraDocumentsOnFileReportModuleForm::BuildDetailsGroup()
{
    using namespace ReportUIDocumentsOnFileLocal;
    QGroupBox *group = ButtonGroup<QCheckBox>(
        QStringLiteral("Details "),
        {{&chkShowScannedDocuments, "chkShowScannedDocuments", " Show scanned/imported documents"},
         {&chkShowNonScannedDocuments, "chkShowNonScannedDocuments", " Show non-scanned/imported documents"},
         {&chkShowClientUploadedDocuments, "chkShowClientUploadedDocuments", " Show client uploaded documents"}});
    for (QCheckBox *box : {chkShowScannedDocuments, chkShowNonScannedDocuments, chkShowClientUploadedDocuments}) {
        box->setChecked(true);
        // The clicked signal does not come from setChecked, so the slot does not run while the
        // lists it switches are still being created.
        connect(box, &QAbstractButton::clicked, this, [this] { chkShowNonScannedDocumentsClick(); });
    }
    return group;
}

QWidget *TKalmoraDocumentsOnFileReportModuleForm::BuildShowGroup()
{
    using namespace ReportUIDocumentsOnFileLocal;
    using enum TOptionList;
    return OptionListGroup({{Provider}, {Location},
                            OwnList(&cbxDocumentType, "cbxDocumentType", "  Document Type"),
                            OwnList(&cbxDocumentStatus, "cbxDocumentStatus", "  Document Status")});
}

void TKalmoraDocumentsOnFileReportModuleForm::chkShowNonScannedDocumentsClick()
{
    UpdateControls();
}

void TKalmoraDocumentsOnFileReportModuleForm::UpdateControls()
{
    // With only the non-scanned box checked, the type list is off and the status list is on; with
    // only the scanned box checked it is the other way round. A list that is off keeps its
    // selection but is not asked for.
    cbxDocumentType->setEnabled(chkShowScannedDocuments->isChecked() || chkShowClientUploadedDocuments->isChecked());
    cbxDocumentStatus->setEnabled(chkShowNonScannedDocuments->isChecked());
}

void TKalmoraDocumentsOnFileReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    SetPeriodToToday(edtStartDate, edtEndDate);
    QStringList types = ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("StorageTypes"));
    // Entries are written as caption=value, so this one stands for -2. It goes in ahead of the
    // looked-up types, before the entry for all types is added.
    types.prepend(QStringLiteral("<No Category>=-2"));
    cbxDocumentType->SetItems(types);
    AddItemAllToOptionList(cbxDocumentType, QStringLiteral("All Document Types"), true);
    cbxDocumentStatus->SetItems({QStringLiteral("%1=%2").arg(QStringLiteral("Complete Signed"), QStringLiteral("C")),
                                 QStringLiteral("%1=%2").arg(QStringLiteral("Incomplete"), QStringLiteral("X")),
                                 QStringLiteral("%1=%2").arg(QStringLiteral("Complete Unsigned"), QStringLiteral("U"))});
    AddItemAllToOptionList(cbxDocumentStatus, QStringLiteral("All Status"), true);
    FillOptionLists();
    // No box has been clicked yet, so the lists are matched to the initial check marks here, once
    // they are filled.
    UpdateControls();
}

bool TKalmoraDocumentsOnFileReportModuleForm::CheckOptions()
{
    if (!CheckDateSpan(edtStartDate, edtEndDate, QStringLiteral("The ending date cannot be earlier than starting date.")))
        return false;
    // With all three boxes off there is nothing to report on and DocumentKind would be 0. A box
    // has no text to test, so an empty value is handed to CheckRequired together with the message.
    if (!chkShowScannedDocuments->isChecked() && !chkShowNonScannedDocuments->isChecked() &&
        !chkShowClientUploadedDocuments->isChecked())
        return CheckRequired(chkShowNonScannedDocuments, QString(),
                             QStringLiteral("At least one document kind must be chosen."));
    const std::pair<TKComboBox *, const char *> lists[] = {{cbxDocumentType, "Document type is missing."},
                                                           {cbxDocumentStatus, "Document status is missing."}};
    // A disabled list is skipped, since the user could not correct it. The first missing choice
    // ends the check, so only one message appears at a time.
    for (const auto &[list, message] : lists)
        if (list->isEnabled() && !CheckRequired(list, list->AsValue(), QLatin1String(message)))
            return false;
    return CheckOptionLists(QStringLiteral("You are not allowed to access Documents On File report at this location."));
}

bool TKalmoraDocumentsOnFileReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    if (!CheckOptions())
        return false;
    // A report of another class leaves this block unentered, but the inherited ApplyOptions below
    // still runs for it.
    if (auto *r = ReportOfClass<TKalmoraDocumentsOnFileReport>(AReport)) {
        r->StartDate = edtStartDate->AsDate();
        r->EndDate = edtEndDate->AsDate();
        r->DateType = rbxByDocumentDate->isChecked() ? 1 : 2;
        // Each kind has its own bit: 1 non-scanned, 2 scanned, 4 client uploaded. Scanned and
        // uploaded together give 2 + 4 = 6, all three give 7, and 0 cannot occur after
        // CheckOptions.
        r->DocumentKind = (chkShowNonScannedDocuments->isChecked() ? 1 : 0) +
                          (chkShowScannedDocuments->isChecked() ? 2 : 0) +
                          (chkShowClientUploadedDocuments->isChecked() ? 4 : 0);
        CopyEnabledChoices({{cbxDocumentType, &r->DocTypeID, &r->DocTypeName}});
        // When the status list is off, the code is -1 and the name is empty, so a selection left
        // over from before the box was cleared does not reach the report.
        r->StatusCode = cbxDocumentStatus->isEnabled() ? cbxDocumentStatus->AsValue() : QStringLiteral("-1");
        r->StatusName = cbxDocumentStatus->isEnabled() ? cbxDocumentStatus->AsText() : QString();
        const TListChoice provider = ShownTextChoice(cbxProvider);
        r->ProviderID = provider.ID;
        r->ProviderName = provider.Name;
        CopyEnabledChoices({{cbxLocation, &r->LocationID, &r->LocationName}});
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
