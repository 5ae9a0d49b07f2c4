/*
 * Passes clients, staff, messages, appointments and patients to outside services and reports the
 * outcome to the user. The data comes from the application's own server through FResources, mostly
 * as JSON text; it is checked for an account number or key, sent through a connector, and the
 * reply is turned into an identifier, a log entry or a message box. Text messages are the
 * exception, since the server sends those itself. The connector settings are fetched on first use
 * and then kept. Small guard objects end the wait box and the hourglass on every way out,
 * including exceptions.
 */
#include "Kalmora.Resources.Connectors.h"

#include "DB.h"
#include "Encoding.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraOutsideCall.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDir>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <memory>

namespace {

const QString WiredTitle = QStringLiteral("The WiredClient");
const QString ClientFailed = QStringLiteral("Failed to send client data to the Ziraz Avuvev.");
const QString StaffFailed = QStringLiteral("Failed to send provider data to the Ziraz Avuvev.");
const QString MessagingFailed = QStringLiteral("Failed to send messages");
// Clients are tied to a branch number and staff to a business number, so the two texts follow the
// kind of contact and are not interchangeable.
const QString UnknownBranch = QStringLiteral("Unknown WiredClient branch account number!");
const QString UnknownBusiness = QStringLiteral("Unknown WiredClient business account number!");
const QString LogFailed = QStringLiteral("Failed to write WiredClient log");
const QString InsigTitle = QStringLiteral("Insig Health");
const QString FotoTitle = QStringLiteral("Foto");
const QString FotoRegistered = QStringLiteral("The patient has been registered to the FOTO Website.");
// The log file is opened without text translation, so line ends have to be written out in full.
const QString CRLF = QStringLiteral("\r\n");

// Throws on malformed text, and empty text counts as malformed, so callers test for an empty
// answer before they come here.
QJsonObject ParseObject(const QString &AText)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(AText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw Exception(QStringLiteral("Invalid reply: %1").arg(error.errorString()));
    // A valid document may still be an array such as [1], whose object() would be empty and would
    // look like a record with no fields.
    if (!doc.isObject())
        throw Exception(QStringLiteral("Invalid reply: not a JSON object"));
    return doc.object();
}

// Replies of the outside services are read one character per byte.
QJsonObject ParseReply(const QString &AReply)
{
    // An é sent as UTF-8 arrives as two characters. GetBytes turns them back into the two bytes C3
    // A9, and fromUtf8 joins those into one letter.
    return ParseObject(QString::fromUtf8(TEncoding::ANSI()->GetBytes(AReply)));
}

// Reads a field whatever JSON type the sender chose. A missing field, a null and an array all give
// an empty string.
QString Text(const QJsonObject &AObject, const QString &AName)
{
    const QJsonValue v = AObject.value(AName);
    if (v.isString())
        return v.toString();
    // Going through a whole number keeps long numbers intact: 1234567 formatted directly as a
    // double would become 1.23457e+06. A fraction is cut off, so 12.7 gives "12".
    if (v.isDouble())
        return QString::number(qint64(v.toDouble()));
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A nested object comes back as compact JSON, so a field such as foto_text can be passed on
    // whether it arrives as text or as an object.
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    return QString();
}

// Accepts 42 and " 42 " alike. Missing or unreadable values give 0, which is why callers treat an
// id of 0 or less as no id.
int Int(const QJsonObject &AObject, const QString &AName)
{
    const QJsonValue v = AObject.value(AName);
    // toInt gives 0 for a number with a fraction, so 12.5 becomes 0 and not 12.
    if (v.isDouble())
        return v.toInt();
    return v.toString().trimmed().toInt();
}

// Numbers are true when not zero, and text is true when it starts with T or Y in either case. The
// number 1 is therefore true but the text "1" is false, as is a missing field.
bool Truth(const QJsonValue &AValue)
{
    if (AValue.isBool())
        return AValue.toBool();
    if (AValue.isDouble())
        return AValue.toDouble() != 0;
    const QString s = AValue.toString().trimmed().toUpper();
    return s.startsWith(QLatin1Char('T')) || s.startsWith(QLatin1Char('Y'));
}

// The workstation's short date and a 24-hour time with seconds.
QString LogTime(const QDateTime &ATime)
{
    // Minutes are written nn in this format language, because mm stands for the month.
    return FieldFormat::FormatDateTime(FormatSettings().ShortDateFormat + QStringLiteral(" hh:nn:ss"), ATime);
}

// The library's own exceptions hold their message as a QString, so it is taken from there. Other
// exceptions offer bytes in the local encoding, which need decoding.
QString ErrorText(const std::exception &E)
{
    if (const auto *k = dynamic_cast<const Exception *>(&E))
        return k->Message();
    return QString::fromLocal8Bit(E.what());
}

// The wait box of one send, closed once whichever way the send ends.
class TWaitBox
{
public:
    explicit TWaitBox(TKalmoraCustomResources &ARes) : FRes(ARes) {}
    // Covers early returns and exceptions; after an explicit Close it does nothing.
    ~TWaitBox() { Close(); }
    void Open(const QString &APrompt)
    {
        // FOpen is set after BeginWait succeeds, so a failed start is not answered with an
        // EndWait.
        FRes.BeginWait(APrompt);
        FOpen = true;
    }
    // May be called repeatedly, and also when the box was never opened. The senders call it before
    // showing a message so that the wait box is gone by then.
    void Close()
    {
        if (FOpen) {
            FOpen = false;
            FRes.EndWait();
        }
    }

private:
    TKalmoraCustomResources &FRes;
    bool FOpen = false;
};

// Turns the hourglass on when created and off when destroyed, so the two calls stay paired on
// every exit from the enclosing block.
class THourGlass
{
public:
    explicit THourGlass(std::function<void(bool)> ASet) : FSet(std::move(ASet)) { FSet(true); }
    ~THourGlass() { FSet(false); }

private:
    std::function<void(bool)> FSet;
};

} // namespace

// Holds a reference and not a copy, so the resources object must outlive this one.
TKalmoraOutsideServices::TKalmoraOutsideServices(TKalmoraCustomResources &AResources) : FResources(AResources) {}

// The first call asks the server, and later calls return the stored settings without asking again.
// If the fetch or the parsing throws, nothing is stored and the next call tries afresh.
const TKalmoraConnectorSettings &TKalmoraOutsideServices::Settings()
{
    if (!FSettings)
        FSettings = TKalmoraConnectorSettings::FromText(
            VarToStr(FResources.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ConnectorSettings"), {})));
    return *FSettings;
}

QString TKalmoraOutsideServices::LogFileName()
{
    // The name is joined without a separator, so the folder text has to end with one.
    return GetLogsFolder() + QStringLiteral("WiredClient.log");
}

// A LogEnabled callback overrides the user's setting. Without the callback, a missing user or
// missing settings means no logging.
bool TKalmoraOutsideServices::Logging() const
{
    if (LogEnabled)
        return LogEnabled();
    const TKalmoraUser *user = FResources.User();
    return user && user->Settings() && user->Settings()->LogWiredClient();
}

QDateTime TKalmoraOutsideServices::CurrentTime() const
{
    return Now ? Now() : QDateTime::currentDateTime();
}

// A HourGlass callback takes over completely. Otherwise the cursor calls are made just when a GUI
// application is running, because override cursors need one.
void TKalmoraOutsideServices::SetHourGlass(bool AOn) const
{
    if (HourGlass) {
        HourGlass(AOn);
        return;
    }
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Qt keeps override cursors on a stack, so each call with true needs exactly one with false,
    // or the hourglass stays on.
    if (AOn)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void TKalmoraOutsideServices::ShowInformationDialog()
{
    if (!ShowWiredClientInformation)
        return;
    QString email;
    // The address comes from the settings, and fetching them can fail. An EAbort passes on to the
    // caller, while other failures leave the address empty and the dialog still opens.
    try {
        email = Settings().WiredClientSupportEmail;
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        // The dialog still explains the service without the address.
    }
    ShowWiredClientInformation(email);
}

// Reports failure through the return value and AError instead of throwing, so the caller decides
// whether a lost log entry matters.
bool TKalmoraOutsideServices::AppendLog(const QString &AEntry, QString &AError)
{
    const QString folder = GetLogsFolder();
    // The empty folder is ruled out first, because LogFileName would then give a bare file name in
    // the current directory. mkpath also succeeds when the folder already exists.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        AError = QStringLiteral("Cannot create the folder %1").arg(folder);
        return false;
    }
    QFile file(LogFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        AError = file.errorString();
        return false;
    }
    // UTF-16 without a byte-order mark, as earlier entries were written.
    QStringEncoder encoder(QStringConverter::Utf16LE);
    // The type is spelled out because encode returns a proxy that does its work on conversion;
    // with auto there would be no byte count to compare.
    const QByteArray bytes = encoder.encode(AEntry);
    // A partial write counts as failure too, since anything but the full byte count is rejected.
    if (file.write(bytes) != bytes.size()) {
        AError = file.errorString();
        return false;
    }
    return true;
}

// ------------------------------------------------------------ texting service

int TKalmoraOutsideServices::RegisterWiredClient(int ClientID, int LocationID)
{
    // The -1 fills the place of the service's own identifier, which a client being registered is
    // not looked up by.
    return SendWiredClient(-1, ClientID, true, LocationID);
}

int TKalmoraOutsideServices::UpdateWiredClient(int WCID, int LocationID)
{
    // The reverse of registering: the client is found by WCID, and ClientID is the one left at -1.
    return SendWiredClient(WCID, -1, false, LocationID);
}

// Registers or updates one client. The result stays -1 when nothing is sent or no reply comes
// back; otherwise it is the id in the reply, or 0 if the reply holds none.
int TKalmoraOutsideServices::SendWiredClient(int WCID, int ClientID, bool Register, int LocationID)
{
    int result = -1;
    const QTime now = CurrentTime().time();
    // Rounds to the nearest minute of the day: 09:14:29 gives 554, while 09:14:30 gives (33270000
    // + 30000) / 60000 = 555. From 23:59:30 onward the value is 1440.
    const int minute = (now.msecsSinceStartOfDay() + 30000) / 60000;
    const QString answer = VarToStr(FResources.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("WiredClient"),
                                                        {WCID, ClientID, LocationID, minute}));
    if (answer.isEmpty())
        return result;

    const QJsonObject record = ParseObject(answer);
    // A registration waits for the reply because the caller needs the new id. An update waits when
    // the server's record asks for it through api_sync.
    const bool sync = Register || Truth(record.value(QStringLiteral("api_sync")));
    const QJsonObject client = record.value(QStringLiteral("client")).toObject();
    const QString text = CompactJson(client);
    const int id = Int(client, QStringLiteral("id"));
    if (id <= 0 && !Register)
        return result; // an update of a client the service does not know

    THourGlass hourGlass([this](bool on) { SetHourGlass(on); });
    const QString account = Text(client, QStringLiteral("account_number"));
    if (account.size() != WiredClientAccountLength) {
        // A known id or a number of the wrong length points to a faulty setup and is reported as
        // an error. With neither an id nor a number the service appears not to be set up, so its
        // description is shown.
        if (id > 0 || !account.isEmpty())
            FResources.ShowMessage(mtError, WiredTitle, ClientFailed, UnknownBranch);
        else
            ShowInformationDialog();
        return result;
    }

    const bool logging = Logging();
    TWaitBox wait(FResources);
    if (sync)
        wait.Open(QStringLiteral("Please wait while sending client data to The WiredClient..."));
    // The settings are read before the connector is created, so a failed fetch leaves no connector
    // behind.
    const QString baseUrl = Settings().WiredClientUrl;
    const QDateTime start = CurrentTime();
    QString reply;
    int status = -1;
    QString statusText;
    {
        // An asynchronous connector deletes itself when its post ends.
        std::unique_ptr<TKalmoraWiredClient> owned;
        TKalmoraWiredClient *connector = new TKalmoraWiredClient(baseUrl);
        // When waiting, the pointer owns the connector and deletes it at the end of the block,
        // also on an exception. Owning an asynchronous one as well would delete it twice.
        if (sync)
            owned.reset(connector);
        connector->SetTimeout(180);
        try {
            reply = connector->SendClient(text, !sync);
        } catch (const std::exception &e) {
            // Closed before the exception travels on, so a message shown further up does not meet
            // an open wait box.
            wait.Close();
            if (logging) {
                // A failure to write the log is dropped here, because the sending error being
                // rethrown matters more.
                QString error;
                AppendLog(QStringLiteral("[Client] ") + LogTime(start) + QStringLiteral(" - ") + LogTime(CurrentTime())
                              + QStringLiteral(": (") + ErrorText(e) + QStringLiteral(")") + CRLF + text + CRLF + CRLF,
                          error);
            }
            throw;
        }
    }
    // With an empty reply the status stays -1 and the status text stays empty, so the log shows
    // (-1) and no error box follows.
    if (!reply.isEmpty()) {
        const QJsonObject answered = ParseReply(reply);
        result = Int(answered, QStringLiteral("id"));
        status = Int(answered, QStringLiteral("status"));
        statusText = TKalmoraWiredClient::GetStatusMessage(status, Text(answered, QStringLiteral("message")));
    }
    if (logging) {
        // An empty status text leaves a space after the bracket, which trimmed removes: "(0) "
        // becomes "(0)".
        const QString head = (QStringLiteral("[Client] ") + LogTime(start) + QStringLiteral(" - ")
                              + LogTime(CurrentTime()) + QStringLiteral(": (") + QString::number(status)
                              + QStringLiteral(") ") + statusText)
                                 .trimmed();
        QString error;
        // A failed log entry is shown to the user but does not change the result of the send.
        if (!AppendLog(head + CRLF + text + CRLF + CRLF, error)) {
            wait.Close();
            FResources.ShowMessage(mtError, WiredTitle, LogFailed, error);
        }
    }
    // The text decides whether an error is shown, not the status number. The id from the reply is
    // returned even then.
    if (!statusText.isEmpty()) {
        wait.Close();
        FResources.ShowMessage(mtError, WiredTitle, ClientFailed, statusText);
    }
    return result;
}

// Works like a client registration but waits for the reply every time, so the connector can be a
// plain local object. Exceptions go to the caller without a log entry.
int TKalmoraOutsideServices::RegisterWiredStaff(int ProviderID)
{
    int result = -1;
    const QString answer =
        VarToStr(FResources.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("WiredStaff"), {ProviderID}));
    if (answer.isEmpty())
        return result;
    const QJsonObject staff = ParseObject(answer).value(QStringLiteral("staff")).toObject();
    const QString text = CompactJson(staff);
    THourGlass hourGlass([this](bool on) { SetHourGlass(on); });
    const QString account = Text(staff, QStringLiteral("account_number"));
    if (account.size() == WiredClientAccountLength) {
        TWaitBox wait(FResources);
        wait.Open(QStringLiteral("Please wait while registering to wired client..."));
        TKalmoraWiredClient connector(Settings().WiredClientUrl);
        const QString reply = connector.SendStaff(text);
        if (!reply.isEmpty()) {
            const QJsonObject answered = ParseReply(reply);
            result = Int(answered, QStringLiteral("id"));
            const int status = Int(answered, QStringLiteral("status"));
            const QString statusText =
                TKalmoraWiredClient::GetStatusMessage(status, Text(answered, QStringLiteral("message")));
            // Both a status other than 0 and a text are needed before this counts as a failure,
            // and the log entry is written in that case alone. SendWiredClient goes by the text
            // alone and also logs successes.
            if (status != 0 && !statusText.isEmpty()) {
                wait.Close();
                FResources.ShowMessage(mtError, WiredTitle, StaffFailed, statusText);
                if (Logging()) {
                    QString error;
                    if (!AppendLog(QStringLiteral("[Staff] ") + LogTime(CurrentTime()) + QStringLiteral(": (")
                                       + QString::number(status) + QStringLiteral(")") + statusText + CRLF + text
                                       + CRLF + CRLF,
                                   error))
                        FResources.ShowMessage(mtError, WiredTitle, LogFailed, error);
                }
            }
        }
    } else if (!account.isEmpty()) {
        FResources.ShowMessage(mtError, WiredTitle, StaffFailed, UnknownBusiness);
    } else {
        ShowInformationDialog();
    }
    return result;
}

int TKalmoraOutsideServices::WiredClientMessaging(int ClientID, int IncidentID, int LocationID, const QString &AText,
                                                  bool SilentMode)
{
    return WiredMessaging(false, ClientID, IncidentID, LocationID, AText, SilentMode);
}

int TKalmoraOutsideServices::WiredStaffMessaging(int ContactID, const QString &AText, bool SilentMode)
{
    // Staff messages belong to no incident or location, so both are passed as 0.
    return WiredMessaging(true, ContactID, 0, 0, AText, SilentMode);
}

// Returns the id from the service's reply, or -1 when nothing was sent, the call was cancelled or
// the message needs no confirmation. SilentMode holds back the messages about missing
// registration, not those about the outcome of a send.
int TKalmoraOutsideServices::WiredMessaging(bool AStaff, int ContactID, int IncidentID, int LocationID,
                                            const QString &AText, bool SilentMode)
{
    int result = -1;
    THourGlass hourGlass([this](bool on) { SetHourGlass(on); });
    std::unique_ptr<TDataSet> ds(FResources.OpenQuery(
        QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("WiredClientAccount"),
        {QStringLiteral("ContactID"), QStringLiteral("IncidentID"), QStringLiteral("LocationID")},
        {ContactID, IncidentID, LocationID}));
    if (!ds || !ds->Active() || ds->IsEmpty())
        return result;

    const QString account =
        ds->FieldByName(AStaff ? QStringLiteral("WC_BUSINESS_NUMBER") : QStringLiteral("WC_BRANCH_NUMBER"))
            ->AsString()
            .trimmed();
    const int wcid = ds->FieldByName(QStringLiteral("WC_ID"))->AsInteger();
    const QString confirm = ds->FieldByName(QStringLiteral("WC_CONFIRM_IS_REQUIRED"))->AsString().trimmed().toUpper();
    // Decides whether the user waits for the outcome; it follows the same T or Y rule as Truth.
    const bool sync = confirm.startsWith(QLatin1Char('T')) || confirm.startsWith(QLatin1Char('Y'));

    if (wcid > 0 && account.size() == WiredClientAccountLength) {
        QString message = AText;
        // Blank text means the user is asked for it, with 320 passed along to the prompt.
        // Cancelling, entering only spaces or having no prompt ends the call with -1. Text
        // supplied by the caller is sent untrimmed.
        if (message.trimmed().isEmpty()) {
            message.clear();
            if (!AskText || !AskText(QStringLiteral("Messaging"), 320, message))
                return result;
            message = message.trimmed();
            if (message.isEmpty())
                return result;
        }
        TWaitBox wait(FResources);
        if (sync)
            wait.Open(AStaff ? QStringLiteral("Please wait while sending message to the provider...")
                             : QStringLiteral("Please wait while sending message to the client..."));
        // The server sends it with the service's access keys, which no client
        // reads; the service's reply comes back as it came.
        QString reply;
        try {
            reply = VarToStr(KalmoraCallActingOnce(FResources, QLatin1String(KalmoraServiceNames::Contact),
                                                   QStringLiteral("WiredMessaging"),
                                                   {AStaff, ContactID, IncidentID, LocationID, message}));
        } catch (const EAbort &) {
            throw;
        } catch (const std::exception &) {
            // A confirmed message passes its failure to the caller.
            if (sync)
                throw;
            // Nobody waited for an unconfirmed message's answer, nor for its failure.
        }
        // Dropping the reply keeps an unconfirmed message quiet even when it succeeded, so the
        // result is -1 and no box appears.
        if (!sync)
            reply.clear();
        if (!reply.isEmpty()) {
            const QJsonObject answered = ParseReply(reply);
            result = Int(answered, QStringLiteral("id"));
            const QString statusText = TKalmoraWiredClient::GetStatusMessage(Int(answered, QStringLiteral("status")),
                                                                             Text(answered, QStringLiteral("message")));
            wait.Close();
            if (!statusText.isEmpty())
                FResources.ShowMessage(mtError, WiredTitle, MessagingFailed, statusText);
            else
                FResources.ShowMessage(mtInformation, WiredTitle,
                                       AStaff ? QStringLiteral("The message has been sent to the provider.")
                                              : QStringLiteral("The message has been sent to the client."),
                                       QString());
        }
    } else if (wcid > 0) {
        // The contact is registered but the account number has the wrong length.
        if (!SilentMode)
            FResources.ShowMessage(mtError, WiredTitle, MessagingFailed, AStaff ? UnknownBusiness : UnknownBranch);
    } else if (!SilentMode) {
        // With an account number present, just the contact's registration is lacking and the user
        // is told so. Without one, the service itself is described.
        if (!account.isEmpty())
            FResources.ShowMessage(
                mtError, WiredTitle, MessagingFailed,
                AStaff ? QStringLiteral("Providers need to be registered with WiredClient first before messaging them.")
                       : QStringLiteral("Clients need to be registered with WiredClient first before messaging them."));
        else
            ShowInformationDialog();
    }
    return result;
}

// ------------------------------------------------------ booking and registry

QString TKalmoraOutsideServices::CreateInsigApiToken(const QString &Email, const QString &Password)
{
    // Failures are shown here and turned into an empty string, so an empty result means there is
    // no token and the caller need not report it again. EAbort still passes through.
    try {
        TKalmoraInsigClient connector(Settings().InsigUrl);
        return connector.CreateApiToken(Email, Password);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        FResources.ShowMessage(mtError, InsigTitle, QStringLiteral("Failed to create API token."), ErrorText(e));
        return QString();
    }
}

QString TKalmoraOutsideServices::BookInsigAppointment(int ApptID)
{
    // Fetching the settings and the appointment also lies inside the try, so a failure of the
    // application's own server appears under the same title.
    try {
        TKalmoraInsigClient connector(Settings().InsigUrl);
        const QString appt = VarToStr(
            FResources.CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("GetInsigAppointment"), {ApptID}));
        // No appointment data means nothing to book; the empty result comes back without a
        // message, unlike a failure.
        if (appt.isEmpty())
            return QString();
        return connector.BookAppointment(appt);
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &e) {
        FResources.ShowMessage(mtError, InsigTitle, QStringLiteral("Failed to send appointment to Insig."),
                               ErrorText(e));
        return QString();
    }
}

// Registers the patient of an incident once, and stores the identifier it receives so that it can
// be found later.
void TKalmoraOutsideServices::RegisterFotoPatient(int IncidentID)
{
    const QString answer = VarToStr(FResources.CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("FotoClient"),
                                                        {IncidentID, FResources.CountryID()}));
    if (answer.isEmpty())
        return;
    const QJsonObject record = ParseObject(answer);
    if (Text(record, QStringLiteral("api_key")).trimmed().isEmpty()) {
        FResources.ShowMessage(mtWarning, FotoTitle,
                               QStringLiteral("Missing Foto API Key for location: ") + Text(record, QStringLiteral("location")),
                               QStringLiteral("Please setup using Settings/Other Settings/FOTO menu."));
        return;
    }
    // An identifier already on record ends the call before anything is sent, with the same message
    // as a fresh registration.
    if (!Text(record, QStringLiteral("foto_id")).trimmed().isEmpty()) {
        FResources.ShowMessage(mtInformation, FotoTitle, FotoRegistered, QString());
        return;
    }
    THourGlass hourGlass([this](bool on) { SetHourGlass(on); });
    TKalmoraFOTOClient connector;
    connector.SetTimeout(60);
    QString fotoResult;
    // fotoResult has two meanings: the identifier to store when the call returns true, and the
    // reason for the failure when it returns false.
    const bool registered = connector.RegisterPatient(Text(record, QStringLiteral("url")),
                                                      Text(record, QStringLiteral("foto_text")), fotoResult);
    if (fotoResult.isEmpty())
        return;
    if (registered) {
        // Stored before success is announced, so if this call throws, the user is not told that
        // the registration is complete.
        FResources.CallFunc(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("RegisterFotoPatient"),
                            {Int(record, QStringLiteral("clientid")), fotoResult});
        FResources.ShowMessage(mtInformation, FotoTitle, FotoRegistered, QString());
    } else {
        FResources.ShowMessage(mtWarning, FotoTitle, QStringLiteral("Failed to register patient to FOTO website"),
                               fotoResult);
    }
}
