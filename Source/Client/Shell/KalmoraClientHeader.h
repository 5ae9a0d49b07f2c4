// What a client's views read of the client when they open ("CLIENT_ACTIVEINCIDENT"):
// the name, whether a client or a group, and the incident the view starts on.
#pragma once

#include <QString>

class TKalmoraModuleForm;

struct TKalmoraClientHeader
{
    // "Unknown" while the client is not found.
    QString Name = QStringLiteral("Unknown");
    QString ContactType;
    int LastIncidentID = 0;
    // The last incident's service location; -1 when not known.
    int LocationID = -1;
    bool Found = false;

    // False when the request failed; a client not found is no failure.
    bool Read(TKalmoraModuleForm &AForm, int AClientID);
    // The name into AName; the kind into AContactType only for a client found.
    void Assign(QString &AName, QString &AContactType) const;
};

// The incident an account view of the client opens on and its service
// location, which decides whether amounts show: AIncidentID when above 0,
// else the client's last incident (TookLast then set).
struct TKalmoraClientAccountStart
{
    TKalmoraClientHeader Client;
    int IncidentID = 0;
    int LocationID = -1;
    bool TookLast = false;

    // False when a request failed.
    bool Read(TKalmoraModuleForm &AForm, int AClientID, int AIncidentID);
};
