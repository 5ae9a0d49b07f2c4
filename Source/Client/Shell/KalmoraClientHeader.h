// What a client's views share about their client: what they read of it when
// they open ("CLIENT_ACTIVEINCIDENT"): the name, whether a client or a group,
// the incident the view starts on; and the client chooser of their caption bar.
#pragma once

#include <QString>
#include <functional>

class QWidget;
class TKalmoraEmbeddedModuleForm;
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
// location, which decides whether amounts show.
struct TKalmoraClientAccountStart
{
    TKalmoraClientHeader Client;
    int IncidentID = 0;
    int LocationID = -1;

    // For the form's module: the client of its "ClientID" context, named into
    // AName and AContactType (as Assign does); its "IncidentID" context, or
    // when that is not above 0 the client's last incident, which then becomes
    // the context. False when a request failed.
    bool Open(TKalmoraModuleForm &AForm, QString &AName, QString &AContactType);
};

// The client chooser of a client view's caption bar (ClientChooserOption of
// the form, for the module's "ClientID" context): a client newly chosen
// becomes that context, the "IncidentID" context goes to -1 and AChosen runs
// (the view's own steps: its flags cleared, reloaded).
void ClientViewChooserOption(TKalmoraEmbeddedModuleForm &AForm, int AOptionID, QString &AOption,
                             const QString &AClientName, const QString &AContactType,
                             const std::function<void()> &AChosen);

// A client's view becoming active: the client's notes and key information
// beside it for the module's "ClientID" and "IncidentID" contexts, then the
// focus into AFocus (null: none) when it shows and is enabled.
void ShowClientViewPanels(TKalmoraEmbeddedModuleForm &AForm, QWidget *AFocus = nullptr);
