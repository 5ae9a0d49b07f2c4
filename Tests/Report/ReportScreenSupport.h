// The fixture of the report options screen tests: a screen host whose
// report jobs get scripted resources (the screen's kept in Report) and one
// printer, and a tester signed in with the rights a test gives.
#pragma once

#include "../Client/Shell/ScreenBases/ScreenFixtures.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "ReportJobSupport.h"

#include <QJsonObject>
#include <gtest/gtest.h>

class TReportScreenTest : public ::testing::Test
{
protected:
    TScreenHost Host;
    bool MultipleSites = true;
    ReportJobSupport::TScriptedResources *Report = nullptr; // the screen's, made by the seam
    // A test's own answers, given to each new screen's resources.
    std::function<void(ReportJobSupport::TScriptedResources &)> PrepareResources;
    TSeamOverride Factory{KalmoraReportSeams::ResourcesFactory,
                          std::function([this]() -> TKalmoraCustomReportResources * {
                              Report = new ReportJobSupport::TScriptedResources;
                              Report->Session().UserID = 7;
                              Report->SetTitleLocationID(1);
                              Report->GlobalSettings()->SetAllowMultipleSites(MultipleSites);
                              if (PrepareResources)
                                  PrepareResources(*Report);
                              return Report;
                          })};
    TSeamOverride Printers{KalmoraReportSeams::PrinterSource, std::function([] {
                               TKalmoraPrinterInfo p;
                               p.Name = QStringLiteral("Front Desk");
                               p.IsDefault = true;
                               return QList<TKalmoraPrinterInfo>{p};
                           })};

    // Signs in the tester (user 7 at login location 2, seeing everyone's
    // book) with AUser's members over those, holding the access right of
    // each "location.report ID" key.
    void SignIn(const QJsonObject &AUser, const QStringList &ARights)
    {
        Host.Resources.GlobalSettings()->SetAllowMultipleSites(MultipleSites);
        QJsonObject user{{"userid", 7}, {"name", "tester"}, {"loginlocationid", 2}, {"viewtype", "A"}};
        for (auto it = AUser.begin(); it != AUser.end(); ++it)
            user.insert(it.key(), it.value());
        Host.Resources.User()->Signin(QStringLiteral("S1"), user);
        TMemTable t;
        t.FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t.FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t.CreateDataSet();
        for (const QString &key : ARights)
            t.AppendRecord({key, 0x8000});
        t.First();
        Host.Resources.User()->LoadPermissions(&t);
    }
    // Chooses a list's value as the user does: the list's change handler runs.
    static void Choose(TKComboBox *ACombo, const QString &AValue)
    {
        ACombo->SetAsValue(AValue);
        if (ACombo->OnChange)
            ACombo->OnChange(ACombo);
    }
    // Shows a module; its options screen as TForm, nullptr for another.
    template <class TForm>
    TForm *Show(const QString &AModule)
    {
        Host.Manager->ShowModule(AModule);
        TKCustomModule *module = Host.Manager->ActiveModule();
        return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
    }
};
