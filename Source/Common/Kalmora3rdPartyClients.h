// Connectors to the outside web services the practice sends records to: the
// client-messaging (texting) service, the virtual-care booking service, the
// patient-outcomes registry, the home-exercise platform and the clearing
// house's real-time eligibility. Each is one HTTPS client used for one task;
// base addresses, accounts and access credentials come from the deployment's
// settings on the server, never from the program.
#pragma once

#include "KalmoraHTTPS.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// The deployment's addresses of the outside services, read from
// "SERVICE_LOOKUP" "ConnectorSettings" (lines of name=value). The texting
// service's access keys ("WIREDCLIENT_API_KEY", "WIREDCLIENT_API_PASSWORD")
// stay on the server, which sends the messages ("WiredMessaging").
struct TKalmoraConnectorSettings
{
    QString WiredClientUrl;         // "WIREDCLIENT_URL"
    QString WiredClientSupportEmail; // "WIREDCLIENT_SUPPORT_EMAIL"
    QString InsigUrl;               // "INSIG_URL"
    QString WibbiUrl;               // "WIBBI_URL"
    QString WibbiEntity;            // "WIBBI_ENTITY": the account the platform gave the practice software
    QString PhoneCallUrl;           // "PHONECALL_URL": scheme and host of the reminder-call service
    QString PhoneCallSignupUrl;     // "PHONECALL_SIGNUP_URL": its sign-up page
    QString ScrivoUrl;              // "SCRIVO_URL": scheme and host of the note assistant
    QString Patient360Url;          // "PATIENT360_URL": the quality registry's API base, ending "/api/v1/"

    static TKalmoraConnectorSettings FromText(const QString &AText);
};

// ------------------------------------------------------------ client messaging

class TKalmoraWiredClient : public TKalmoraHTTPSClient
{
    Q_OBJECT
public:
    // A valid account number at the service is exactly this long; an empty
    // one means the practice has no account there.
    static constexpr int AccountLength = 32;

    explicit TKalmoraWiredClient(const QString &ABaseUrl, QObject *Owner = nullptr);

    // Each posts its JSON text and answers the service's reply; "" without a
    // text (nothing is sent) or when Async (fire-and-forget: the connector
    // then deletes itself and must not be touched again).
    QString SendClient(const QString &ClientInfo, bool Async = false);
    QString SendClientMsg(const QString &ClientMsg, bool Async = false);
    QString SendStaff(const QString &StaffInfo, bool Async = false);
    QString SendStaffMsg(const QString &StaffMsg, bool Async = false);

    // The text of a status the service answered; "" for 0 (success).
    static QString GetStatusMessage(int Status, const QString &SysMsg);

    const QString &BaseUrl() const { return FBaseUrl; }

private:
    QString Send(const QString &APath, const QString &AText, bool Async);
    QString FBaseUrl;
};

// ------------------------------------------------------- virtual-care booking

class TKalmoraInsigClient : public TKalmoraHTTPSClient
{
    Q_OBJECT
public:
    explicit TKalmoraInsigClient(const QString &ABaseUrl, QObject *Owner = nullptr);

    // The reply's "apiToken"; raises on a transport failure or a reply that
    // is not a JSON object.
    QString CreateApiToken(const QString &Email, const QString &Password);
    // Posts the server's booking text unchanged; the reply is the visit address.
    QString BookAppointment(const QString &Appt);

private:
    QString FBaseUrl;
};

// ---------------------------------------------------- patient-outcomes registry

class TKalmoraFOTOClient : public TKalmoraHTTPSClient
{
    Q_OBJECT
public:
    explicit TKalmoraFOTOClient(QObject *Owner = nullptr);

    // Posts the registration text to the address the server gave. True with
    // FotoResult "<OrganizationID>.<PatientExternalID>" when the registry
    // took the client; otherwise False with the registry's text or the error.
    bool RegisterPatient(const QString &Url, const QString &PatientInfo, QString &FotoResult);
};

// -------------------------------------------------------- home-exercise platform

class TKalmoraWibbiClient : public TKalmoraHTTPSClient
{
    Q_OBJECT
public:
    TKalmoraWibbiClient(const QString &ABaseUrl, const QString &AEntity, QObject *Owner = nullptr);

    const QString &Token() const { return FToken; }
    void SetToken(const QString &Value) { FToken = Value; }
    const QString &ClmID() const { return FClmID; }
    void SetClmID(const QString &Value) { FClmID = Value; }

    // The reply's "token"; raises when the reply is not a JSON object.
    QString Login(const QString &Username, const QString &Password);

    // "" on success, else the platform's "error" (or why the reply could not be read).
    QString ActivateProvider(int ProviderID);
    QString DeactivateProvider(int ProviderID);
    QString RegisterPatient(int ProviderID, int ClientID, const QString &LastName, const QString &FirstName,
                            const QString &Email, const QString &Phone, const QString &Locale);
    QString UpdatePatient(int ProviderID, int ClientID, const QString &LastName, const QString &FirstName,
                          const QString &Email, const QString &Phone, const QString &Locale);
    QString RegisterProvider(int ProviderID, const QString &LastName, const QString &FirstName, const QString &Email);
    QString UpdateProvider(int ProviderID, const QString &LastName, const QString &FirstName, const QString &Email);

    // The client's user name at the platform; "" when it does not know him.
    QString ExtractPatient(int ClientID);
    // The provider's user ID at the platform; "" when it does not know him.
    QString ExtractProvider(int ProviderID);
    // Lines "<title> (<start>-<end>)=<program ID>" (or "<title>=<ID>" without
    // dates), each ended by CR LF; a missing or zero date reads "?".
    QString GetPatientPrograms(int ClientID);
    // PDFData gets the reply one character per byte (the error text on
    // failure); True when it is a PDF.
    bool GetPatientProgramPDF(int ProgramID, QString &PDFData);
    // The address that opens the platform for the client; "" on any failure.
    QString Launch(int ProviderID, int ClientID);

    // The address of an action with its own query values, each encoded on its own.
    QUrl ActionUrl(const QString &AAction, const TKalmoraQuery &AQuery) const;

private:
    // GET of an action; carries the bearer token when there is one.
    QString Action(const QString &AAction, const TKalmoraQuery &AQuery, const QString &AContentType);
    // GET of an action, then the reply's "error" member ("" when none).
    QString ActionError(const QString &AAction, const TKalmoraQuery &AQuery);
    QString SendPatient(const QString &AAction, int ProviderID, int ClientID, const QString &LastName,
                        const QString &FirstName, const QString &Email, const QString &Phone, const QString &Locale);
    QString SendProvider(const QString &AAction, int ProviderID, const QString &LastName, const QString &FirstName,
                         const QString &Email);

    QString FBaseUrl;
    QString FEntity;
    QString FToken;
    QString FClmID;
};

// ------------------------------------------------ real-time eligibility

// The form-encoded body of the clearing house's real-time eligibility post:
// the field names and their order stay; each value is percent-encoded, so a
// password with "&" or "=" arrives whole.
QString EligibilityPostBody(const QString &AUserID, const QString &APassword, const QString &AData);
