// "Submit MIPS to Patient 360...": the clinic's quality-measure encounters
// sent to the outside registry, one JSON request per encounter.
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Seams.h"

#include <QDate>
#include <QJsonObject>
#include <QByteArray>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class TDataSet;
class TKCalendarEdit;
class TKComboBox;

// One encounter row as the registry request needs it.
struct TKalmoraPatient360Encounter
{
    QString Email, Password;
    QString MeasureNumber;
    QString NPI, TIN;
    int ClientID = 0;
    QDate BirthDate, ServiceDate;
    QString Payor, Encounter, Numerator, DiagCode;
    QString Modifiers[4];
};

namespace KalmoraPatient360 {
// The request of AEncounter by its measure number; an empty object for a
// measure the registry is not sent. The numerator is sent trimmed and in
// upper case, whatever the row holds.
QJsonObject RequestBody(const TKalmoraPatient360Encounter &AEncounter);
// The registry's path below its base URL for a year: "<year>/encounters/".
QString EncountersPath(const QDate &AServiceDate);
// The body as posted: indented JSON, characters beyond ASCII escaped.
QByteArray RequestText(const QJsonObject &ABody);

// What the registry's reply means for the encounter's row.
struct TReplyOutcome
{
    bool Sent = false;
    int EncounterID = 0;   // the registry's ID; 0 when the reply gave none
    bool HasStatus = false; // a reply that explains nothing leaves the status alone
    QString Status;
};
// AReply is the reply's bytes (UTF-8); AYear and ARequest go into the
// status of a refused request. A reply that is no JSON object is never "Sent".
TReplyOutcome ReadReply(const QByteArray &AReply, int AYear, const QByteArray &ARequest);
} // namespace KalmoraPatient360

// The registry's HTTP side: one JSON post, its reply's bytes. An error status
// or a failed connection raises, with the reason as the message.
class TKalmoraPatient360Transport
{
public:
    virtual ~TKalmoraPatient360Transport() = default;
    virtual QByteArray PostJson(const QString &AUrl, const QByteArray &ABody) = 0;
};

class TKalmoraPatient360DialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    // Makes the transport for one post (the HTTPS client unless replaced).
    static constexpr TSeam<std::unique_ptr<TKalmoraPatient360Transport>()> NewTransport{
        "Billing.Patient360.NewTransport"};

    explicit TKalmoraPatient360DialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    void btnSubmitClick();
    // The log file the submission appends to.
    static QString LogFileName();
    // The last hint shown at a control (empty once an input changed).
    QString LastHint() const { return FLastHint; }

    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    TKComboBox *cbxBillingLocations = nullptr;
    QLabel *lblWaiting = nullptr;
    QLabel *lblProgress = nullptr;
    QPushButton *btnSubmit = nullptr;
    QPushButton *btnCancel = nullptr;

private:
    void ViewInitialize();
    bool CheckEntries();
    void Hint(QWidget *AControl, const QString &AText);
    void HideHint();
    // Sends every row; true when at least one was accepted.
    bool SubmitRows(TDataSet *ARows);
    // Sends the current row; true when the registry accepted it.
    bool SubmitRow(TDataSet *ARow, const QString &ABaseUrl);
    void SetStatus(TDataSet *ARow, const QString &AStatus, int ARegistryID);
    void WriteLog(TDataSet *ARow);

    QString FLastHint;
};

class TKalmoraPatient360Module : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_C_C"); }
    static int ID() { return 20600; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Submit MIPS to Patient 360..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraPatient360DialogModuleForm>(); }
};
