/*
 * Builds a one-page settings dialog with a grid of offices, in which the calling service's user
 * name and password and the calling window are edited in place. The constructor lays out the grid
 * before there is any data; the view initialization then opens the data set and attaches it to the
 * grid's source. A button below the grid opens the service's sign-up page, whose address comes
 * from the global settings.
 */
#include "KalmoraCustomPhoneCallingDialogModule.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora3rdPartyClients.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraCustomPhoneCallingDialogModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraCustomPhoneCallingDialogModule> Registrar;
} // namespace KalmoraCustomPhoneCallingDialogModuleLocal

TKalmoraCustomPhoneCallingDialogModuleForm::TKalmoraCustomPhoneCallingDialogModuleForm(QObject *AOwner,
                                                                                       QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCustomPhoneCallingDialogModuleForm"));
    setWindowTitle(QStringLiteral("Kalmora Phone Calling Settings"));
    FReloadSettings = false;
    // The source is made before the grid because AddSettingsGrid binds to it; it has no data set
    // until the view is initialized.
    dsLocationSettings = new TDataSource(this);
    dsLocationSettings->setObjectName(QStringLiteral("dsLocationSettings"));
    // 8:00 AM up to, not including, midnight in half hours: 32 times
    TimeSlots = BuildTimeSlotList(480, 1440, 30).split(QRegularExpression(QStringLiteral("\r\n")), Qt::SkipEmptyParts);
    TKCustomPage *page = pgcPages->AddPage(true);
    page->SetCaption(QStringLiteral("Facility Numbers"));
    auto *layout = new QVBoxLayout(page);
    grdFacilityNumbers = AddSettingsGrid(page, "grdFacilityNumbers", dsLocationSettings,
                                         {{"DISPLAY_NAME", "Location", 128, false},
                                          {"USER_NAME", "User Name", 32, true},
                                          // in clear: users without the security right read the server's mask
                                          {"PASS_WORD", "Password", 32, true}});
    // Adds to the options AddSettingsGrid has chosen instead of replacing them.
    grdFacilityNumbers->SetOptions(grdFacilityNumbers->Options() + kgoMultiSelect + kgoSelectRow);
    // room for the calling time's group title over its two-line captions
    grdFacilityNumbers->SetHeaderSize(64);
    // The two time columns are added by hand because they need a drop-down list, which the plain
    // column descriptions above have no place for. The field gives the column its name, as in
    // colCALLTIME_FROM.
    for (const auto &[field, caption] : {std::pair{"CALLTIME_FROM", "From\n(Your local time)"},
                                         std::pair{"CALLTIME_TO", "To\n(Your local time)"}}) {
        auto *column = grdFacilityNumbers->AddColumn<TKDBComboBoxColumn>();
        column->SetName(QStringLiteral("col") + QString::fromLatin1(field));
        column->SetFieldName(QString::fromLatin1(field));
        column->Header()->SetCaption(QString::fromLatin1(caption));
        // Both columns carry group 1 and the same title, which puts them under one heading; a
        // different number would split them.
        column->Header()->SetGroupID(1);
        column->Header()->SetGroupTitle(QStringLiteral("Default Preferred Calling Time"));
        // Both lists offer the same half hours, from 480 (8:00 AM) to 1410 (11:30 PM), and nothing
        // here compares From with To.
        column->Items = TimeSlots;
        column->Style = TKDBComboStyle::kbsDropdownList;
        column->SetWidth(130);
    }
    layout->addWidget(grdFacilityNumbers, 1);
    auto *buttons = new QHBoxLayout;
    btnSetupService = new QPushButton(QStringLiteral("Setup Service"), page);
    btnSetupService->setObjectName(QStringLiteral("btnSetupService"));
    buttons->addWidget(btnSetupService);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(btnSetupService, &QPushButton::clicked, this, [this] { btnSetupServiceClick(); });
    resize(720, 360);
}

// Without a data set from the query the grid simply stays empty.
void TKalmoraCustomPhoneCallingDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (TDataSet *ds = OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("PHONE_CALLING"), QStringList(), QVariantList()))
        AddDataSource(QStringLiteral("Settings.Facilities"), dsLocationSettings, ds);
}

// Does nothing, and says nothing, when the global resources are missing or no sign-up address is
// set. The address is read at each click, so a changed setting counts from the next click on.
void TKalmoraCustomPhoneCallingDialogModuleForm::btnSetupServiceClick()
{
    if (!KalmoraGlobalResources)
        return;
    const QString page = KalmoraGlobalResources->OutsideServices().Settings().PhoneCallSignupUrl;
    if (!page.isEmpty())
        KalmoraGlobalResources->OpenFile(this, page);
}
