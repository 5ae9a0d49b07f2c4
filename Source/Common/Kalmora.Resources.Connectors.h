// What the central data module does with the outside services: registering
// clients and staff with the texting service and texting them (with the
// optional "WiredClient.log"), booking virtual visits and registering
// clients with the outcomes registry. The records come from the server
// through the request API; messages and the wait box go through the
// resources object; the two dialogs that need windows are seams the shell
// fills in.
#pragma once

#include "Kalmora3rdPartyClients.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TKalmoraCustomResources;

class TKalmoraOutsideServices
{
public:
    // The account number a texting-service account must have.
    static constexpr int WiredClientAccountLength = TKalmoraWiredClient::AccountLength;

    explicit TKalmoraOutsideServices(TKalmoraCustomResources &AResources);

    // The client's ID at the texting service; -1 when nothing was registered
    // or no answer came. HTTPS failures pass to the caller (logged first).
    int RegisterWiredClient(int ClientID, int LocationID);
    int UpdateWiredClient(int WCID, int LocationID);
    // The provider's ID at the texting service; -1 when nothing was registered.
    int RegisterWiredStaff(int ProviderID);
    // The message's ID at the service; -1 when nothing was sent or no answer
    // came. An empty AText is asked for; SilentMode only hushes the account
    // and registration messages.
    int WiredClientMessaging(int ClientID, int IncidentID, int LocationID, const QString &AText, bool SilentMode);
    int WiredStaffMessaging(int ContactID, const QString &AText, bool SilentMode);

    // The booking service's API token; "" on failure (reported).
    QString CreateInsigApiToken(const QString &Email, const QString &Password);
    // The virtual-visit address; "" on failure (reported) or without a booking.
    QString BookInsigAppointment(int ApptID);
    // Registers the incident's client with the outcomes registry and reports.
    void RegisterFotoPatient(int IncidentID);

    // The deployment's addresses and credentials, read from the server once.
    const TKalmoraConnectorSettings &Settings();
    void SetSettings(const TKalmoraConnectorSettings &ASettings) { FSettings = ASettings; }

    static QString LogFileName();

    // ---- seams of the shell and of tests ----------------------------------
    // The comment dialog: true with the typed text, false when cancelled.
    std::function<bool(const QString &ATitle, int AMaxLen, QString &AText)> AskText;
    // The information dialog about the texting service (no account set up).
    std::function<void(const QString &ASupportEmail)> ShowWiredClientInformation;
    // The hourglass cursor on and off; unset, the application's override cursor.
    std::function<void(bool AOn)> HourGlass;
    // The workstation's clock, for the log and the server's minute of the day.
    std::function<QDateTime()> Now;
    // Whether the signed-in user keeps the texting log; unset, his setting.
    std::function<bool()> LogEnabled;

private:
    int SendWiredClient(int WCID, int ClientID, bool Register, int LocationID);
    int WiredMessaging(bool AStaff, int ContactID, int IncidentID, int LocationID, const QString &AText,
                       bool SilentMode);
    bool Logging() const;
    QDateTime CurrentTime() const;
    void SetHourGlass(bool AOn) const;
    void ShowInformationDialog();
    // Appends an entry; false with the reason when the file cannot be written.
    static bool AppendLog(const QString &AEntry, QString &AError);

    TKalmoraCustomResources &FResources;
    std::optional<TKalmoraConnectorSettings> FSettings;
};
