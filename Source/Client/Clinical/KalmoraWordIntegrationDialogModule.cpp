/*
 * Lets the user pick an incident and its payors, then has a Word template filled for them. The
 * module's contexts arrive through LoadView, which fills the incident list, selects an incident
 * and fills the payor lists from it. A later change of incident refills the payors, while
 * FUpdating mutes that reaction during loading. Generate hands the current choices and the
 * template name kept in FItdFile to GenerateWordDocument, and the dialog closes only once a
 * document exists.
 */
#include "Clinical/KalmoraWordIntegrationDialogModule.h"
#include "LocaleFormat.h"

#include "Clinical/KalmoraGenericIntegrationDialog.h"
#include "Clinical/KalmoraWordIntegration.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "FormControls/OrbelLabel.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.Errors.h"
#include "KalmoraUtils.h"
#include "Practice/KalmoraContactDocuments.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace KalmoraWordIntegrationDialogModuleLocal {

// No code here names this object; it matters for its construction during static initialisation, so
// it must stay even though it looks unreferenced.
const TKalmoraModuleRegistrar<TKalmoraMSWordIntegrationModule> Registrar;
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);

} // namespace KalmoraWordIntegrationDialogModuleLocal

TKalmoraWordIntegrationDialogModuleForm::TKalmoraWordIntegrationDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    using namespace KalmoraWordIntegrationDialogModuleLocal;
    setObjectName(QStringLiteral("KalmoraWordIntegrationDialogModuleForm"));
    setWindowTitle(QStringLiteral("Word Integration"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddTitleStrip(root, QStringLiteral("Doc For"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 8, 16, 8);
    cbxIncident = AddIntegrationChoice(this, grid, "cbxIncident", QStringLiteral(" Incident"));
    cbxPrimaryPayor = AddIntegrationChoice(this, grid, "cbxPrimaryPayor", QStringLiteral(" Primary Payor"));
    cbxSecondaryPayor = AddIntegrationChoice(this, grid, "cbxSecondaryPayor", QStringLiteral(" Secondary Payor"));
    root->addLayout(grid, 1);
    AddModuleButtonRow(this, root, {{&btnGenerate, "btnGenerate", "Generate"}, {&btnCancel, "btnCancel", "Cancel"}});
    btnGenerate->setDefault(true);
    connect(btnGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CloseWith(mrCancel); });
    // The signal also fires when the list is cleared or loses its selection, with index -1. Such
    // changes, and those LoadView makes itself, must not fetch payors.
    connect(cbxIncident, &QComboBox::currentIndexChanged, this, [this] {
        if (!FUpdating && cbxIncident->currentIndex() >= 0)
            FillPayors();
    });
    OnViewInitialize = [this](QObject *, TKCustomModule *AModule) { LoadView(AModule); };
    resize(460, 220);
}

// The result is stored before hiding, so code that reacts to the hide already finds it. The form
// is only hidden here, not deleted.
void TKalmoraWordIntegrationDialogModuleForm::CloseWith(int AResult)
{
    setProperty("ModalResult", AResult);
    hide();
}

void TKalmoraWordIntegrationDialogModuleForm::LoadView(TKCustomModule *AModule)
{
    using namespace KalmoraWordIntegrationDialogModuleLocal;
    if (!AModule)
        return;
    FUpdating = true;
    // Resets the flag on each way out, including the early return below and an exception from a
    // server call; otherwise the incident combo would stop refilling the payors.
    const TFinally done([this] { FUpdating = false; });
    setWindowTitle(AModule->GetContexts(QStringLiteral("Title")).toString());
    FItdFile = AModule->GetContexts(QStringLiteral("itdFile")).toString();
    const int client = AModule->GetContexts(QStringLiteral("ClientID")).toInt();
    int incident = AModule->GetContexts(QStringLiteral("IncidentID")).toInt();
    // A missing or non-numeric IncidentID context turns into 0 and lands here too; the client's
    // last incident then takes its place.
    if (incident <= 0) {
        std::unique_ptr<TDataSet> active(OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                   {QStringLiteral("ClientID")}, {client}));
        if (!active)
            return;
        if (!active->IsEmpty()) {
            incident = active->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
            lblTitle->setText(QStringLiteral("Document for %1").arg(active->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString()));
        }
        // Keeps the module's context in step with the incident shown. When the query found no row,
        // the value written back is still zero or negative.
        AModule->SetContexts(QStringLiteral("IncidentID"), incident);
    }
    KalmoraFillMarkedCombo(cbxIncident,
                           CallFunc(Lookup, QStringLiteral("ClientIncidents"), {client, -1, -1, FormatSettings().ShortDateFormat}));
    // An incident that is not in the list gives -1 from findData, which leaves the combo without a
    // selection.
    cbxIncident->setCurrentIndex(cbxIncident->findData(incident));
    // Needed explicitly, because the combo's change handler is muted while FUpdating is set.
    FillPayors();
}

// Without a positive incident the server is not asked, and both payor lists are filled from an
// empty list.
void TKalmoraWordIntegrationDialogModuleForm::FillPayors()
{
    using namespace KalmoraWordIntegrationDialogModuleLocal;
    const int incident = KalmoraComboData(cbxIncident);
    FillIntegrationPayors(cbxPrimaryPayor, cbxSecondaryPayor,
                          incident > 0 ? VarToLines(CallFunc(Lookup, QStringLiteral("IncidentBillingParty"),
                                                             {incident, QStringLiteral("N"), QStringLiteral("Y")}))
                                       : QStringList());
}

QString TKalmoraWordIntegrationDialogModuleForm::btnGenerateClick()
{
    using namespace KalmoraWordIntegrationDialogModuleLocal;
    // A template is filled for one incident; without one there is nothing to fill it from.
    const int incident = KalmoraComboData(cbxIncident);
    if (incident <= 0) {
        FHint.Show(cbxIncident, QStringLiteral("Incident is missing."));
        return QString();
    }
    // Both buttons stay off while the document is made, so a click handled meanwhile can neither
    // start a second run nor close the dialog. The guard turns them on again on each return.
    btnGenerate->setEnabled(false);
    btnCancel->setEnabled(false);
    const TFinally enable([this] {
        btnGenerate->setEnabled(true);
        btnCancel->setEnabled(true);
    });
    const QString output = GenerateWordDocument(this, incident, KalmoraComboData(cbxPrimaryPayor),
                                                KalmoraComboData(cbxSecondaryPayor), FItdFile);
    // A failure has already been shown by GenerateWordDocument, so nothing is reported here. The
    // dialog stays open with its choices, and the user can try again.
    if (output.isEmpty() || !QFileInfo::exists(output))
        return QString();
    OpenDocumentFile(this, output);
    CloseWith(mrOk);
    return output;
}
