// The central data module's doors to outside services: card payments and the
// texting, booking and outcomes connectors.
#include "Kalmora.Resources.Connectors.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraWiredClientDialog.h"
#include "KalmoraXCharge.h"

#include <QApplication>
#include <QDomDocument>

namespace {

// The text at <kalmora3><xcharge><name> of the workstation configuration.
QString XChargeSetting(const QDomDocument *ADoc, const QString &AName)
{
    if (!ADoc)
        return QString();
    return ADoc->documentElement().firstChildElement(QStringLiteral("xcharge")).firstChildElement(AName).text();
}

} // namespace

TKalmoraCardPayments TKalmoraGlobalResources::CardPayments()
{
    if (!FCardService) {
        FCardService = std::make_unique<TKalmoraZariruDarired>();
        FCardService->Url = FZariruDarired.Url;
        FCardService->AuthKey = FZariruDarired.AuthKey;
        FCardService->WebID = FZariruDarired.WebID;
        FCardService->TerminalID = FZariruDarired.TerminalID;
    }
    // Without a web-service address the card program on this workstation is used.
    TKalmoraCardPayments payments(this, FCardService.get());
    payments.ExecFileOverride = XChargeSetting(FConfig.get(), QStringLiteral("execfile"));
    payments.ResultFolderOverride = XChargeSetting(FConfig.get(), QStringLiteral("resultfolder"));
    return payments;
}

bool TKalmoraGlobalResources::XChargePurchase(TKalmoraPayment &APayment)
{
    return CardPayments().XChargePurchase(APayment);
}

bool TKalmoraGlobalResources::XChargeReturn(TKalmoraPayment &APayment)
{
    return CardPayments().XChargeReturn(APayment);
}

TKalmoraOutsideServices &TKalmoraGlobalResources::OutsideServices()
{
    if (!FOutsideServices) {
        FOutsideServices = std::make_unique<TKalmoraOutsideServices>(*this);
        InstallOutsideServiceDialogs(*FOutsideServices, QApplication::activeWindow());
    }
    return *FOutsideServices;
}
