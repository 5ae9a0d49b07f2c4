// The workstation's list of application servers, kept in its configuration
// XML: pick the server to connect to, add, modify and delete entries. The
// program start asks it for a server before it connects; the main window
// offers it as "Available servers..." and "Connect to server...".
#pragma once

#include "Shell/KalmoraDialog.h"

#include <memory>
#include <vector>

class QDomDocument;
class QLabel;
class QPushButton;
class TKListBox;

// One entry of the list.
struct TKalmoraServerSettings
{
    QString Description;
    QString Host;
    QString Port;
};

class TKalmoraAvailableServersDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    static const QString DefaultServerName; // "Default Server"
    static const QString DefaultHost;       // "127.0.0.1"
    static constexpr int DefaultPort = 8099;

    explicit TKalmoraAvailableServersDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraAvailableServersDialogForm() override;

    // True when a server was chosen. AllowConnect shows the Connect button;
    // AutoConnect chooses without showing the dialog when the list holds
    // exactly one entry. A chosen server becomes the file's current one.
    bool Execute(bool AutoConnect, bool AllowConnect, QString &AServerName, QString &AHost, int &APort);
    // Writes the list into the document and saves the file.
    void SaveServerList();

    // The list as shown (sorted by description) while the dialog runs.
    int ServerCount() const;
    const TKalmoraServerSettings *Servers(int AIndex) const;
    const TKalmoraServerSettings *Selected() const;
    void SelectServer(int AIndex);

    // Buttons.
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    // Double click and Enter: Connect, when an entry is selected and the
    // button can be pressed.
    void ConnectSelectedServer();

    // The configuration and the file it is saved to; taken from the central
    // data module when the dialog is made.
    QDomDocument *Config = nullptr;
    QString ConfigFile;

    QLabel *lblTitle = nullptr;
    TKListBox *lbxServers = nullptr;
    QLabel *lblServer = nullptr;
    QLabel *lblHostPort = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnDelete = nullptr;
    QPushButton *btnModify = nullptr;
    QPushButton *btnConnect = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    // Runs the server-information dialog.
    virtual bool EditServer(const QString &ATitle, QString &Description, QString &Host, QString &Port);
    virtual void ShowWarning(const QString &ATitle, const QString &AInstruction, const QString &AContent = QString());
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    // The list's entries from the document; false with the warning shown.
    bool LoadServerList();
    void AddEntry(std::unique_ptr<TKalmoraServerSettings> AEntry, bool ASelect);
    void ClearEntries();
    void UpdateDetails();
    void UpdateButtons();
    // A stored port as a number: 8099 for 0 or below, and with a warning
    // for a text that is no port number.
    int PortOf(const TKalmoraServerSettings &AEntry);
    void SaveDocument();

    QString FTopHost;
    QString FTopPort;
    std::vector<std::unique_ptr<TKalmoraServerSettings>> FEntries;
};
