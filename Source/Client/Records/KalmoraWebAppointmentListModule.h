// Appointments clients asked for through the web portal. Front-desk staff
// review the pending requests, book the flagged ones into the appointment
// book (one user at a time, under the server's process lock), which mails
// and texts the client and the provider and tells every appointment book
// of the offices concerned; or delete them, which mails the client a
// cancellation.
#pragma once

#include "Records/KalmoraOptionListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class TDataSet;
class TKDBDateColumn;
class TKDBTextColumn;
class TKalmoraSMTPClient;
class TStringList;

class TKalmoraWebAppointmentListModuleForm : public TKalmoraWebListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraWebAppointmentListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraWebAppointmentListModuleForm() override;

    TKDBTextColumn *colID = nullptr;
    TKDBTextColumn *colClientName = nullptr;
    TKDBDateColumn *colAppointmentDate = nullptr;
    TKDBTextColumn *colStartTime = nullptr;
    TKDBTextColumn *colDuration = nullptr;
    TKDBTextColumn *colIncident = nullptr;
    TKDBTextColumn *colNotes = nullptr;
    TKDBTextColumn *colProvider = nullptr;
    TKDBTextColumn *colStatusText = nullptr;
    TKDBTextColumn *colLocation = nullptr;
    TCustomAction *actBookAppointments = nullptr;
    TCustomAction *actClientDetail = nullptr;

    // ---- the texts of the notices (pure; tested apart) -----------------------
    // A start time in minutes after midnight in a date-time pattern.
    static QString FormatStartTime(const QString &AFormat, int AMinutes);
    // The "Start Time" cell: "hh:nn AM/PM", empty for 0 or less.
    static QString StartTimeText(int AMinutes);
    static QString StatusText(const QString &AStatus, const QString &AProviderName);
    // The addressees of a request's mail: the home address, else the work
    // address alone; false when it has neither.
    static bool MailAddresses(const QString &AHome, const QString &AWork, QString &ATo, QString &ACc);
    static QString Greeting(const QString &AFirstName);
    // The body of the confirmation mail of a booked request (a row of
    // "BOOK_WEB_APPOINTMENT") and of the cancellation of a deleted one (a
    // row of "DeleteWebAppointment").
    static QString ConfirmationText(TDataSet *ARow);
    static QString CancellationText(TDataSet *ARow);
    static QString ProviderText(TDataSet *ARow);
    static QString ClientText(TDataSet *ARow, const QString &ABookedMessage);

    bool DeleteRecords(const QString &AIDs) override;

    void LoadList() override;
    void actBookAppointmentsExecute(TCustomAction *Sender);
    void actClientDetailExecute(TCustomAction *Sender);
    void cbxLocationsChange();
    void ShowClientPanels(int AClientID, int AIncidentID);

    // Tells the appointment books that a location's schedule changed; unset,
    // the push message goes out on the messaging connection.
    std::function<void(int ALocationID)> OnAnnounceLocation;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void BuildColumns();
    void BuildActions();
    void HookListRows();
    struct TMailAccount
    {
        QString Host, Port, SslType, UserName, Password;
    };
    // The practice's mail account, read afresh; false without settings.
    bool ReadMailAccount(TMailAccount &AAccount);
    std::unique_ptr<TKalmoraSMTPClient> NewMailClient(const TMailAccount &AAccount, bool ADeleting) const;
    void AnnounceLocation(int ALocationID);
    void BookFlagged(TKalmoraSMTPClient &AMail, QList<int> &ALocations, int &ABooked, bool &AStopped);
    int RowValue(const char *AField) const;

    int FNoteClientID = -1;
    int FNoteIncidentID = -1;
};

class TKalmoraWebAppointmentModule : public TKalmoraListModule
{
    Q_OBJECT
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(int Option MEMBER FOption)
    Q_PROPERTY(int SortBy MEMBER FSortBy)
public:
    explicit TKalmoraWebAppointmentModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::WebAppointments; }
    static QString ModuleName() { return QStringLiteral("M_B_W"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Web Appointment(s)"); }
    static int LargeImageIndex() { return 34; }
    static int SmallImageIndex() { return 47; }
    static bool MenuSeparator() { return true; }
    static bool QuickAccess() { return true; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraWebAppointmentListModuleForm>(); }

    int FLocationID = 0;
    int FOption = 0;
    int FSortBy = 0;
};
