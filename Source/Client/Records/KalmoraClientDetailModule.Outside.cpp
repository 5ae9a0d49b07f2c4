// The client record's links to the outside services: registering the client
// with the home-exercise platform and opening it, the outcomes registry, and
// the client-messaging service (send, message, disconnect, resend after a
// discharge).
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraRecordsParts.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Finally.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "Kalmora3rdPartyClients.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QCursor>
#include <memory>

namespace KalmoraClientDetailModuleOutside {
// Action rights tested through Granted in this code. Most of those checks pass -1 as the location;
// only the test in UpdatePhysiotecActions and the availability answer of DisconnectWiredClient
// pass the current LocationID.
constexpr int PhysiotecRight = KalmoraActionRights::HomeExercisePlatform;
constexpr int FotoRight = KalmoraActionRights::OutcomeSurvey;
constexpr int WiredClientRight = KalmoraActionRights::MessagingServiceRegistration;
constexpr int MessagingRight = KalmoraActionRights::SendMessages;
constexpr int DisconnectRight = KalmoraActionRights::DisconnectWiredClient;
// Name under which the client's own contact row is marked as changed after WC_ID has been written
// straight into its dataset.
const QString ClientContact = QStringLiteral("Client.Contact");

// Shows nothing when the shared resources are not there, so callers need no check of their own and
// must not rely on the message having been seen.
void Show(TMsgDlgType AType, const QString &ATitle, const QString &AInstruction, const QString &AContent = QString())
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(AType, ATitle, AInstruction, AContent);
}
} // namespace KalmoraClientDetailModuleOutside

// Wires the actions to their handlers. Enabling is decided again at each OnUpdate from the client
// ID, the active tab and the rights, so nothing here has to be refreshed when another client is
// loaded.
void TKalmoraClientDetailModuleForm::BuildOutsideServiceActions()
{
    using namespace KalmoraClientDetailModuleOutside;
    actLaunchPhysiotec->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(GetClientID() > 0 && Granted(PhysiotecRight, KALMORA_PERMISSION_ACCESS, -1));
    };
    actLaunchPhysiotec->OnExecute = [this](TCustomAction *) { LaunchPhysiotec(); };
    for (const auto &item : {std::pair{actRegisterPhysiotecClient, &KalmoraScreenActions::ClientRegisterPhysiotec},
                             std::pair{actShowPhysiotecClientInfo, &KalmoraScreenActions::ClientShowPhysiotec}}) {
        // Both actions start hidden; UpdatePhysiotecActions shows them once it finds the right and
        // a complete configuration for the location.
        item.first->SetVisible(false);
        // The entry pointer is copied into the lambda because the loop variable is gone by the
        // time OnUpdate runs.
        item.first->OnUpdate = [this, entry = item.second](TCustomAction *A) {
            A->SetEnabled(pgcDetails->ActivePage() == tshIncidents && Offers(*entry, Context("LocationID")));
        };
    }
    actRegisterPhysiotecClient->OnExecute = [this](TCustomAction *) { RegisterPhysiotecClient(); };
    actShowPhysiotecClientInfo->OnExecute = [this](TCustomAction *) { ShowPhysiotecClientInfo(); };
    actWiredClient->SetHint(QStringLiteral("Send client data to The Ziraz Avuvev"));
    actWiredClient->OnUpdate = [this](TCustomAction *A) {
        // A new client has no ID yet but may be modified. The action is enabled for it too,
        // because SendWiredClient saves first and tests the ID afterwards.
        A->SetEnabled((GetClientID() > 0 || IsModified()) && Granted(WiredClientRight, KALMORA_PERMISSION_ACCESS, -1));
    };
    actWiredClient->OnExecute = [this](TCustomAction *) { SendWiredClient(); };
    actMessaging->SetHint(QStringLiteral("Send messages to the client"));
    actMessaging->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(MessagingRight, KALMORA_PERMISSION_ACCESS, -1)); };
    actMessaging->OnExecute = [this](TCustomAction *) { SendMessages(); };
}

// Maps the free-text preferred language to one of two locale codes. The text is lowered and must
// then equal a listed word: "FR" becomes "fr" and gives fr-CA, while an empty or unlisted text
// gives en-US.
QString TKalmoraClientDetailModuleForm::PhysiotecLocale(const QString &APreferLanguage)
{
    static const QStringList french{QStringLiteral("french"), QStringLiteral("francais"), QStringLiteral("fr"),
                                    QStringLiteral("fran\u00e7ais")};
    return french.contains(APreferLanguage.toLower()) ? QStringLiteral("fr-CA") : QStringLiteral("en-US");
}

// Decides whether the two platform actions of the incident page are visible. It only reads the
// configuration; signing in is left to OpenPhysiotec when an action runs.
void TKalmoraClientDetailModuleForm::UpdatePhysiotecActions()
{
    using namespace KalmoraClientDetailModuleOutside;
    // The location falls back in steps: the one in context, then the user's service location, then
    // the login location. With -1 in context, a service location of 0 and a login location of 7,
    // the configuration of 7 is read.
    int location = Context("LocationID");
    if (location <= 0 && LoginUser())
        location = LoginUser()->ServiceLocationID() > 0 ? LoginUser()->ServiceLocationID()
                                                        : LoginUser()->LoginLocationID();
    bool shown = false;
    if (Granted(PhysiotecRight, KALMORA_PERMISSION_ACCESS, Context("LocationID"))) {
        // The query result is owned here and freed at the end of the block; only the shown flag
        // outlives it.
        std::unique_ptr<TDataSet> config(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("PHYSIOTEC_CONFIG"),
                                                   {QStringLiteral("LocationID")}, {location}));
        // User name, password and facility number must all be filled, since OpenPhysiotec passes
        // all three to the login. The empty test comes first so that no field is read from a
        // result without rows.
        shown = config && !config->IsEmpty() && !config->FieldByName(QStringLiteral("USER_NAME"))->AsString().isEmpty()
                && !config->FieldByName(QStringLiteral("PW"))->AsString().isEmpty()
                && !config->FieldByName(QStringLiteral("FACILITY_NUMBER"))->AsString().isEmpty();
    }
    actRegisterPhysiotecClient->SetVisible(shown);
    actShowPhysiotecClientInfo->SetVisible(shown);
}

// Registers the client with the platform, or updates him when he is known there. The order
// matters: save, check the names, check the provider, sign in, check that the platform knows the
// provider, and only then send the client.
void TKalmoraClientDetailModuleForm::RegisterPhysiotecClient()
{
    using namespace KalmoraClientDetailModuleOutside;
    if (!Module())
        return;
    // Both saves come before the client ID and the incident's PRIMARY_PROVIDERID are read below,
    // so a client just typed in can get his ID first.
    dsIncident->ApplyChanges();
    ApplyChanges();
    for (const auto &[edit, text] : {std::pair<TKTextEdit *, const char *>{edtFirstName, "First name is missing."},
                                     std::pair<TKTextEdit *, const char *>{edtLastName, "Last name is missing."}}) {
        // A name of blanks only counts as missing. The General tab is opened before the hint
        // because the name fields are on it and the action is started from the incidents tab.
        if (edit->AsValue().trimmed().isEmpty()) {
            pgcDetails->SetActivePage(tshGeneral);
            ShowFieldHint(edit, QString(), QString::fromLatin1(text));
            return;
        }
    }
    // Still no ID after the save means there is no stored client to send, so the method ends here.
    if (GetClientID() <= 0)
        return;
    // The platform knows clients and providers under the numbers PhysiotecID returns, not under
    // the record's own IDs. Both numbers have to go through it before any platform call.
    const int client = PhysiotecID(GetClientID());
    const int provider = VarToInt(dsIncident->ValueByName(QStringLiteral("PRIMARY_PROVIDERID")));
    if (provider <= 0) {
        ShowFieldHint(cbxPrimaryProvider, QString(), QStringLiteral("Provider is missing."));
        return;
    }
    const int providerID = PhysiotecID(provider);
    std::unique_ptr<TKalmoraWibbiClient> platform;
    // The wait cursor starts only after the field checks, and the guard on the next line takes it
    // back on every way out, the early returns included.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFinally cursor{[] { QApplication::restoreOverrideCursor(); }};
    if (!OpenPhysiotec(platform))
        return;
    // The platform must already know the provider, because both the update and the registration
    // below name him by this ID.
    if (platform->ExtractProvider(providerID).isEmpty()) {
        Show(mtError, QStringLiteral("Wibbi"), QStringLiteral("Physio has not been registered."));
        return;
    }
    const QString locale = PhysiotecLocale(edtPreferLanguage->AsValue());
    // The home address is preferred and the work address is used only when the home one is empty.
    // If both are empty, an empty email is sent.
    QString email = edtHomeEmail->AsValue();
    if (email.isEmpty())
        email = edtWorkEmail->AsValue();
    const QString phone = edtHomePhone->AsValue();
    const QString last = edtLastName->AsValue(), first = edtFirstName->AsValue();
    // A non-empty answer means the platform already has this client, so his data is updated there
    // instead of being registered a second time.
    if (!platform->ExtractPatient(client).isEmpty()) {
        // The answer is the error text itself: empty means success, anything else is shown as the
        // detail of the message. RegisterPatient below answers in the same way.
        const QString error = platform->UpdatePatient(providerID, client, last, first, email, phone, locale);
        if (!error.isEmpty())
            Show(mtError, QStringLiteral("Wibbi"), QStringLiteral("Failed to update patient."), error);
        else
            Show(mtInformation, QStringLiteral("Wibbi"), QStringLiteral("Patient has been updated successfully."));
        return;
    }
    const QString error = platform->RegisterPatient(providerID, client, last, first, email, phone, locale);
    if (!error.isEmpty())
        Show(mtError, QStringLiteral("Wibbi"), QStringLiteral("Failed to register patient."), error);
    else
        Show(mtInformation, QStringLiteral("Wibbi"), QStringLiteral("Patient has been registered successfully."));
}

// The platform for the current incident's service location (else the user's,
// else the login location), signed in. False without a configuration row or
// when the login is refused (which the login reports).
bool TKalmoraClientDetailModuleForm::OpenPhysiotec(std::unique_ptr<TKalmoraWibbiClient> &APlatform)
{
    // The location is taken from the incident row here, whereas UpdatePhysiotecActions starts from
    // the context. The fallback steps after that are the same in both.
    int location = VarToInt(dsIncident->ValueByName(QStringLiteral("SERVICELOCATION_ID")));
    if (location <= 0 && LoginUser())
        location = LoginUser()->ServiceLocationID() > 0 ? LoginUser()->ServiceLocationID()
                                                        : LoginUser()->LoginLocationID();
    std::unique_ptr<TDataSet> config(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("PHYSIOTEC_CONFIG"),
                                               {QStringLiteral("LocationID")}, {location}));
    if (!config)
        return false;
    // For a result without rows this gives an empty string for each name, so the login is still
    // tried with three empty values and its answer decides. Only a null query result ends the
    // method earlier.
    const auto value = [&config](const char *AName) {
        return config->IsEmpty() ? QString() : config->FieldByName(QString::fromLatin1(AName))->AsString();
    };
    // The caller owns the signed-in client through its own pointer. The return value is true
    // exactly when that pointer is set.
    APlatform = WibbiLogin(value("FACILITY_NUMBER"), value("USER_NAME"), value("PW"));
    return bool(APlatform);
}

// What the platform knows of the client: his user name there and his
// exercise programs.
void TKalmoraClientDetailModuleForm::ShowPhysiotecClientInfo()
{
    using namespace KalmoraClientDetailModuleOutside;
    if (!Module())
        return;
    // Saved first so that a new client can get the ID tested on the next line.
    ApplyChanges();
    if (GetClientID() <= 0)
        return;
    const int client = PhysiotecID(GetClientID());
    std::unique_ptr<TKalmoraWibbiClient> platform;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TFinally cursor{[] { QApplication::restoreOverrideCursor(); }};
    if (!OpenPhysiotec(platform))
        return;
    // The user name also serves as the test for registration: an empty one leads to the hint on
    // how to register, and the programs are not asked for.
    const QString user = platform->ExtractPatient(client);
    if (user.isEmpty()) {
        Show(mtInformation, QStringLiteral("Wibbi"), QStringLiteral("The client is not registered at Wibbi."),
             QStringLiteral("Use \"Register/Update Wibbi client\" to register the client."));
        return;
    }
    QStringList programs;
    // The programs come as one text with a line for each, in the form name=value. Only the part
    // before the first equals sign is kept, so "Knee=12" is listed as "Knee", and empty lines are
    // dropped.
    for (const QString &line : platform->GetPatientPrograms(client).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        programs << line.section(QLatin1Char('='), 0, 0);
    Show(mtInformation, QStringLiteral("Wibbi"), QStringLiteral("Wibbi user name: %1").arg(user),
         programs.isEmpty() ? QStringLiteral("No exercise programs yet.")
                            : QStringLiteral("Exercise programs:\r\n") + programs.join(QStringLiteral("\r\n")));
}

// Opens the platform for the client. Unlike registering, this works from any tab, and the incident
// and provider are added only when the incidents tab is the active one.
void TKalmoraClientDetailModuleForm::LaunchPhysiotec()
{
    if (!Module())
        return;
    ApplyChanges();
    if (GetClientID() <= 0)
        return;
    // -1 stands for "none" in both values and is what LaunchWibbi gets when another tab is active.
    int incident = -1, provider = -1;
    if (pgcDetails->ActivePage() == tshIncidents) {
        // The combo box value is reduced to its value part before it is turned into a number; an
        // empty part keeps the -1.
        const QString value = TKCustomComboBox::ValuePart(cbxIncidents->AsValue());
        incident = value.isEmpty() ? -1 : value.toInt();
        provider = VarToInt(dsIncident->ValueByName(QStringLiteral("PRIMARY_PROVIDERID")));
    }
    LaunchWibbi(GetClientID(), incident, provider);
}

// Works on the current row of the incident list, dsIncidents, not on the detail row dsIncident.
// Without a list, a row or a positive ID it does nothing.
void TKalmoraClientDetailModuleForm::RegisterFotoPatient()
{
    TDataSet *ds = dsIncidents->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    const int id = ds->FieldByName(QStringLiteral("ID"))->AsInteger();
    if (id > 0 && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().RegisterFotoPatient(id);
}

// Sends the client to the messaging service and keeps the number the service returns in the
// client's contact row. That number, WC_ID, is what AfterApply later uses to tell the service of a
// discharge.
void TKalmoraClientDetailModuleForm::SendWiredClient()
{
    using namespace KalmoraClientDetailModuleOutside;
    ApplyChanges();
    if (GetClientID() <= 0)
        return;
    const QString nameHint = QStringLiteral("Client name is required for sending data to the wired client.");
    // The list type is spelled out so that both edits are handled as their common base class. The
    // last name is checked first, so when both are missing the hint appears at the last name.
    for (TKCustomEdit *edit : std::initializer_list<TKCustomEdit *>{edtLastName, edtFirstName}) {
        if (edit->AsValue().trimmed().isEmpty()) {
            pgcDetails->SetActivePage(tshGeneral);
            ShowFieldHint(edit, QString(), nameHint);
            return;
        }
    }
    // The mobile number is the one kept in the edtOtherPhone field; the home and work numbers are
    // not accepted in its place.
    if (edtOtherPhone->AsValue().trimmed().isEmpty()) {
        pgcDetails->SetActivePage(tshGeneral);
        ShowFieldHint(edtOtherPhone, QString(),
                      QStringLiteral("Client mobile phone# is required for sending data to the wired client."));
        return;
    }
    if (!KalmoraGlobalResources)
        return;
    // Zero or a negative number means the service gave no registration, and then neither the row
    // is changed nor the success message shown.
    const int wcID = KalmoraGlobalResources->OutsideServices().RegisterWiredClient(GetClientID(), -1);
    if (wcID <= 0)
        return;
    // The number is written straight into the dataset, past the edit controls, so the row is
    // marked as changed by hand and saved at once.
    if (TDataSet *contact = dsContact->DataSet(); contact && !contact->IsEmpty()) {
        contact->Edit();
        contact->FieldByName(QStringLiteral("WC_ID"))->SetAsInteger(wcID);
        contact->Post();
        MarkChanged(ClientContact);
        ApplyChanges();
    }
    Show(mtInformation, QStringLiteral("The WiredClient"),
         QStringLiteral("Client data has been sent to the wired client successfully!"));
}

// Saves first, so that a new client can get an ID before the messaging screen is opened for him;
// without an ID nothing opens.
void TKalmoraClientDetailModuleForm::SendMessages()
{
    ApplyChanges();
    if (GetClientID() > 0 && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().WiredClientMessaging(GetClientID(), 0, 0, QString(), false);
}

// Serves two kinds of call, told apart by the arguments. When only availability is asked, it
// answers from the client ID and the right and changes nothing; otherwise it disconnects the
// client and returns whether it did.
QVariant TKalmoraClientDetailModuleForm::DisconnectWiredClient(const QVariantList &Args)
{
    using namespace KalmoraClientDetailModuleOutside;
    if (KalmoraRecordsParts::AsksAvailability(Args))
        return GetClientID() > 0 && Granted(DisconnectRight, KALMORA_PERMISSION_ACCESS, Context("LocationID"));
    if (GetClientID() <= 0)
        return false;
    // The server disconnects first and the row on the screen follows. Without the second step the
    // row would keep the old WC_ID, and AfterApply would still take the client for a connected
    // one.
    CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("DisconnectWiredClient"), {GetClientID()});
    if (TDataSet *contact = dsContact->DataSet(); contact && !contact->IsEmpty()) {
        contact->Edit();
        contact->FieldByName(QStringLiteral("WC_ID"))->Clear();
        contact->Post();
        // The row is only marked here and is not saved in this method.
        MarkChanged(ClientContact);
    }
    KalmoraRecordsParts::ShowClientsDisconnected();
    return true;
}

// Runs after each dataset and, with an empty name, for the save as a whole. The first kind settles
// the active incident, the second the message about a discharge.
void TKalmoraClientDetailModuleForm::AfterApply(const QString &ADataSetName, bool AAllowed)
{
    TKalmoraDetailModuleForm::AfterApply(ADataSetName, AAllowed);
    // The client's active incident is the client's row, not the incident's:
    // a new incident the screen shows as active is stored as active once the
    // server holds it (it answers 0 while it does not, and the step waits for
    // the next save).
    if (ADataSetName == QLatin1String("Client.Incident") && AAllowed && FNewActiveIncident > 0 && GetClientID() > 0 &&
        VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("ActivateClientIncident"),
                          {GetClientID(), FNewActiveIncident})) == FNewActiveIncident)
        FNewActiveIncident = 0;
    // Only a save that reached the server tells the service: after a failed
    // one the changes keep their marks and the discharge waits for the next.
    if (!ADataSetName.isEmpty() || !AAllowed || !FClientDischarged || IsModified())
        return;
    // Cleared before the service is called, so one discharge is reported once. It is cleared as
    // well when the client has no WC_ID, since there is then nobody to tell.
    FClientDischarged = false;
    TDataSet *contact = dsContact->DataSet();
    // FindField is used here rather than FieldByName and its result is tested, so a contact row
    // without this column is simply treated as not connected.
    TField *wc = contact && !contact->IsEmpty() ? contact->FindField(QStringLiteral("WC_ID")) : nullptr;
    if (wc && wc->AsInteger() > 0 && KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().UpdateWiredClient(wc->AsInteger(), -1);
}
