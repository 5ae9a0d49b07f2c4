// The incident's body map (the public action "Body map") and joining the
// client to therapy groups from the treatment-plans page.
#include "Records/KalmoraClientDetailModule.h"

#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "KalmoraClasses.Schedule.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraBodyMapDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QBuffer>
#include <QToolBar>

namespace KalmoraClientDetailModuleBodyMap {
// One right serves twice: its access permission enables the action, and its privileges are handed
// to the dialog.
constexpr int BodyMapRight = KalmoraScreens::ClientBodyMap;
const QString ClientIncident = QStringLiteral("Client.Incident");
} // namespace KalmoraClientDetailModuleBodyMap

void TKalmoraClientDetailModuleForm::BuildBodyMapAction()
{
    using namespace KalmoraClientDetailModuleBodyMap;
    actBodyMap->SetHint(QStringLiteral("Incident body chart"));
    // The client ID must be above 0, so a client without an ID yet gets no chart, and the action
    // is also disabled on every page but the incidents one.
    actBodyMap->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(pgcDetails->ActivePage() == tshIncidents && GetClientID() > 0
                      && Granted(BodyMapRight, KALMORA_PERMISSION_ACCESS, -1));
    };
    actBodyMap->OnExecute = [this](TCustomAction *) { ShowBodyMap(); };
}

// Reads the incident's marks, lets the dialog change them, sends each mark in its own call, then
// stores the drawn chart in the incident row.
void TKalmoraClientDetailModuleForm::ShowBodyMap()
{
    using namespace KalmoraClientDetailModuleBodyMap;
    // Taken once, so that reading, sending and locating the row all use the same incident whatever
    // happens while the dialog is open.
    const int incident = GetIncidentID();
    std::unique_ptr<TDataSet> rows(
        OpenQuery(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("INCIDENT_BODYMAP"), {QStringLiteral("IncidentID")},
                  {incident}));
    if (!rows)
        return;
    TKalmoraBodyMapDialogForm::TBodyMaps marks = TKalmoraBodyMapDialogForm::ReadMarks(rows.get());
    rows.reset();
    // The combo box may not exist; a missing or blank description gives the plain title, while "
    // Knee " gives "Body Map for Knee".
    const QString description = cbxIncidentDescription ? cbxIncidentDescription->AsText().trimmed() : QString();
    const QString caption = description.isEmpty() ? QStringLiteral("Body Map") : QStringLiteral("Body Map for %1").arg(description);
    // With no user logged in, the dialog gets 0, meaning no privileges at all.
    const int permission = LoginUser() ? LoginUser()->Privileges(BodyMapRight, -1) : 0;
    QBuffer chart;
    chart.open(QIODevice::ReadWrite);
    // Leaving here on a refusal keeps both the marks and the stored picture as they were.
    if (!TKalmoraBodyMapDialogForm::Ask(this, OnBodyMapDialog, caption, marks, permission, &chart))
        return;
    for (const auto &m : marks)
        CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("SetIncidentBodyMap"),
                 TKalmoraBodyMapDialogForm::MarkValues(*m, incident));
    TDataSet *ds = dsIncidents ? dsIncidents->DataSet() : nullptr;
    TField *picture = ds ? ds->FindField(QStringLiteral("BODY_MAP")) : nullptr;
    // Locate also makes the incident's row the current one, which the Edit below relies on. The
    // marks have already been sent if this returns.
    if (!picture || !ds->Locate(QStringLiteral("ID"), incident))
        return;
    ds->Edit();
    const QByteArray png = chart.data();
    // Bytes that do not decode as PNG give an image of width 0. With those, or with no marks left,
    // the column is cleared, so no outdated picture stays behind.
    if (!marks.empty() && !png.isEmpty() && QImage::fromData(png, "PNG").width() > 0)
        picture->SetAsBytes(png);
    else
        picture->Clear();
    ds->Post();
    if (GetClientID() > 0) {
        // The changed row is marked before ApplyChanges, so the picture does not wait for a later
        // save.
        MarkChanged(ClientIncident);
        ApplyChanges();
    }
}

// The action joins the actTreatmentPlans list, which must exist by now; without a toolbar it is
// still created, only with no button.
void TKalmoraClientDetailModuleForm::BuildJoinGroupsAction(QToolBar *AToolBar)
{
    actJoinGroups = actTreatmentPlans->Add(QStringLiteral("actJoinGroups"), QStringLiteral("Join Group(s)"));
    actJoinGroups->SetHint(QStringLiteral("Join the client to therapy group(s)"));
    actJoinGroups->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetClientID() > 0 && Offers(KalmoraScreenActions::ClientJoinGroups));
    };
    actJoinGroups->OnExecute = [this](TCustomAction *) { actJoinGroupsExecute(); };
    if (AToolBar) {
        AToolBar->addSeparator();
        AToolBar->addAction(actJoinGroups);
    }
}

void TKalmoraClientDetailModuleForm::actJoinGroupsExecute()
{
    const QStringList groups = VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("JoinGroupList"),
                                                 {GetClientID()}));
    // With no group to offer, the dialog is not opened.
    if (groups.isEmpty())
        return;
    QString chosen;
    bool ok = false;
    // A handler, when set, replaces the dialog; either one fills in the choice and tells whether
    // it was accepted.
    if (OnJoinGroupDialog) {
        ok = OnJoinGroupDialog(groups, chosen);
    } else {
        TKalmoraJoinGroupDialogForm dialog(this, this);
        ok = dialog.Execute(groups, chosen);
    }
    // Accepting without choosing a group counts as cancelling.
    if (!ok || chosen.isEmpty())
        return;
    // The plans go to the incident shown, whose plans are reloaded below.
    CallAction(KalmoraScreenActions::ClientJoinGroups, QLatin1String(KalmoraServiceNames::Contact),
               QLatin1String(KalmoraFunctionNames::JoinGroups), {GetClientID(), chosen, GetIncidentID()});
    // Remembered before the reload, because the grid is filled again.
    const int row = grdTreatmentPlan->CurrentRow();
    LoadTreatmentPlans(GetIncidentID());
    // The row is restored by position, not by plan. If row 4 was current and only rows 0 to 3
    // remain, nothing is restored.
    if (row >= 0 && row < grdTreatmentPlan->RowCount()) {
        grdTreatmentPlan->SetCurrentRow(row);
        grdTreatmentPlan->ScrollToRow(row);
    }
}
