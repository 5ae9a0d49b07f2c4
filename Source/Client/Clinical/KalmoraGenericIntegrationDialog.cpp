/*
 * Asks for an incident and two payors before a document is generated. Execute fills the lists for
 * one client, shows the dialog and copies the choices back to the caller's variables. The payor
 * lists depend on the chosen incident, so LoadPayors runs once during the filling and again
 * whenever the user picks another incident. FMuted keeps the change signal quiet while Execute
 * fills the incident list. btnGenerateClick lets the dialog close with mrOk only when an incident
 * is chosen.
 */
#include "Clinical/KalmoraGenericIntegrationDialog.h"
#include "LocaleFormat.h"

#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "FormControls/OrbelLabel.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

QComboBox *AddIntegrationChoice(QWidget *AForm, QGridLayout *AGrid, const char *AName, const QString &ACaption)
{
    auto *box = new QComboBox(AForm);
    box->setObjectName(QLatin1String(AName));
    box->setMinimumWidth(260);
    auto *label = new TKControlLabel(AForm);
    label->SetCaption(ACaption);
    label->SetFocusControl(box);
    // The row is read once, before anything is added: after the label is in, rowCount() would be
    // one higher and the box would land below its caption. An empty QGridLayout counts one row, so
    // the dialog's three choices take rows 1, 2 and 3.
    const int row = AGrid->rowCount();
    AGrid->addWidget(label, row, 0);
    AGrid->addWidget(box, row, 1);
    return box;
}

void FillIntegrationPayors(QComboBox *APrimary, QComboBox *ASecondary, const QStringList &AParties)
{
    KalmoraFillCombo(APrimary, AParties);
    KalmoraFillCombo(ASecondary, AParties);
    // With no parties there is nothing to select, hence -1. The secondary payor starts unselected
    // even when the list has entries, so it is given only by a deliberate choice.
    APrimary->setCurrentIndex(APrimary->count() > 0 ? 0 : -1);
    ASecondary->setCurrentIndex(-1);
}

TKalmoraGenericIntegrationDialogForm::TKalmoraGenericIntegrationDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraGenericIntegrationDialogForm"));
    setWindowTitle(QStringLiteral("Kalmora Integration"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Doc For"));
    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 8, 16, 8);
    cbxIncidents = AddIntegrationChoice(this, grid, "cbxIncidents", QStringLiteral(" Incident"));
    cbxPayors = AddIntegrationChoice(this, grid, "cbxPayors", QStringLiteral(" Primary Payor"));
    cbxSeconaryPayors = AddIntegrationChoice(this, grid, "cbxSeconaryPayors", QStringLiteral(" Secondary Payor"));
    root->addLayout(grid, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(16, 0, 16, 0), QStringLiteral("Generate"));
    btnGenerate = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnGenerate, &QPushButton::clicked, this, [this] { btnGenerateClick(); });
    // An index of -1, sent when the list is cleared or deselected, names no incident and is
    // ignored.
    connect(cbxIncidents, &QComboBox::currentIndexChanged, this, [this](int AIndex) {
        if (!FMuted && AIndex >= 0)
            LoadPayors();
    });
    resize(460, 220);
}

bool TKalmoraGenericIntegrationDialogForm::Execute(int ClientID, int &IncidentID, int &PayorID, int &Payor2ID)
{
    {
        // Filling the list and setting its index both emit currentIndexChanged, which would query
        // the payors in between. The guard resets the flag on the early return and on an exception
        // too, and the block closes before ShowModal so that the user's own changes do load
        // payors.
        FMuted = true;
        const TFinally unmute([this] { FMuted = false; });
        std::unique_ptr<TDataSet> active(OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                   {QStringLiteral("ClientID")}, {ClientID}));
        if (!active)
            return false;
        // A missing result has ended the method above, but an empty one still opens the dialog,
        // with the title and IncidentID left as they were.
        if (!active->IsEmpty()) {
            if (IncidentID <= 0)
                IncidentID = active->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger();
            lblTitle->setText(QStringLiteral("Document for %1").arg(active->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString()));
        }
        KalmoraFillMarkedCombo(cbxIncidents, CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ClientIncidents"),
                                                      {ClientID, -1, -1, FormatSettings().ShortDateFormat}));
        // findData gives -1 for an incident that is not in the list, which leaves the box without
        // a selection; LoadPayors then sees no incident.
        cbxIncidents->setCurrentIndex(cbxIncidents->findData(IncidentID));
        LoadPayors();
    }
    if (ShowModal() != mrOk)
        return false;
    IncidentID = KalmoraComboData(cbxIncidents);
    PayorID = KalmoraComboData(cbxPayors);
    Payor2ID = KalmoraComboData(cbxSeconaryPayors);
    return true;
}

void TKalmoraGenericIntegrationDialogForm::LoadPayors()
{
    // Without an incident above 0 the server is not asked, and both lists are filled from an empty
    // one.
    const int incident = KalmoraComboData(cbxIncidents);
    FillIntegrationPayors(cbxPayors, cbxSeconaryPayors,
                          incident > 0 ? VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("IncidentBillingParty"),
                                                             {incident, QStringLiteral("N"), QStringLiteral("Y")}))
                                       : QStringList());
}

void TKalmoraGenericIntegrationDialogForm::btnGenerateClick()
{
    // Only the incident is required; payors may stay unselected. Returning before SetModalResult
    // keeps the dialog open with the hint at the box.
    if (KalmoraComboData(cbxIncidents) <= 0) {
        FHint.Show(cbxIncidents, QStringLiteral("Incident is missing."));
        return;
    }
    SetModalResult(mrOk);
}
