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

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace KalmoraCustomPhoneCallingDialogModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraCustomPhoneCallingDialogModule> Registrar;

// The service's password is shown masked; the cell editor still takes it in clear.
class TMaskedTextColumn : public TKDBTextColumn
{
public:
    using TKDBTextColumn::TKDBTextColumn;
    QString GetDisplayText(int, const QString &Value) override { return QString(Value.size(), QChar(0x25CF)); }
};
} // namespace KalmoraCustomPhoneCallingDialogModuleLocal

TKalmoraCustomPhoneCallingDialogModuleForm::TKalmoraCustomPhoneCallingDialogModuleForm(QObject *AOwner,
                                                                                       QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCustomPhoneCallingDialogModuleForm"));
    setWindowTitle(QStringLiteral("Kalmora Phone Calling Settings"));
    FReloadSettings = false;
    dsLocationSettings = new TDataSource(this);
    dsLocationSettings->setObjectName(QStringLiteral("dsLocationSettings"));
    // 8:00 AM up to, not including, midnight in half hours: 32 times
    TimeSlots = BuildTimeSlotList(480, 1440, 30).split(QRegularExpression(QStringLiteral("\r\n")), Qt::SkipEmptyParts);
    TKCustomPage *page = pgcPages->AddPage(true);
    page->SetCaption(QStringLiteral("Facility Numbers"));
    auto *layout = new QVBoxLayout(page);
    grdFacilityNumbers = AddSettingsGrid(page, "grdFacilityNumbers", dsLocationSettings,
                                         {{"DISPLAY_NAME", "Location", 128, false},
                                          {"USER_NAME", "User Name", 32, true}});
    auto *password = grdFacilityNumbers->AddColumn<KalmoraCustomPhoneCallingDialogModuleLocal::TMaskedTextColumn>();
    password->SetName(QStringLiteral("colPassword"));
    password->SetFieldName(QStringLiteral("PASS_WORD"));
    password->Header()->SetCaption(QStringLiteral("Password"));
    password->SetMaxLength(32);
    password->SetWidth(150);
    for (const auto &[field, caption] : {std::pair{"CALLTIME_FROM", "From\n(Your local time)"},
                                         std::pair{"CALLTIME_TO", "To\n(Your local time)"}}) {
        auto *column = grdFacilityNumbers->AddColumn<TKDBComboBoxColumn>();
        column->SetName(QStringLiteral("col") + QString::fromLatin1(field));
        column->SetFieldName(QString::fromLatin1(field));
        column->Header()->SetCaption(QString::fromLatin1(caption));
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

void TKalmoraCustomPhoneCallingDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (TDataSet *ds = OpenQuery(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("PHONE_CALLING"), QStringList(), QVariantList()))
        AddDataSource(QStringLiteral("Settings.Facilities"), dsLocationSettings, ds);
}

void TKalmoraCustomPhoneCallingDialogModuleForm::btnSetupServiceClick()
{
    if (!KalmoraGlobalResources)
        return;
    const QString page = KalmoraGlobalResources->OutsideServices().Settings().PhoneCallSignupUrl;
    if (!page.isEmpty())
        KalmoraGlobalResources->OpenFile(this, page);
}
