/*
 * Turns practice records into requests to outside web services and turns their replies into plain
 * text or true/false answers. The connectors inherit sending from one HTTPS base class and share
 * the helpers at the top, which join addresses, parse replies and flatten JSON members to text.
 * For the home-exercise platform, control runs from a public method through Action, which sets the
 * headers and builds the address, and then into the reply reader. Login there only returns the
 * token, so the caller must pass it to SetToken before other actions can carry it. Failure
 * handling differs by method: some let exceptions through, others turn them into text, false or an
 * empty string.
 */
#include "Kalmora3rdPartyClients.h"

#include "Encoding.h"
#include "Exceptions.h"

#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace {

// Shared by the posts with a JSON body and by most platform actions; the registry post names its
// own type, and the PDF action passes an empty one.
const QString JsonType = QStringLiteral("application/json");

// APath must bring its own leading slash, because none is added. Every trailing slash of the base
// goes first, so a base ending in two slashes joined with "/api" still gives one slash between
// them. An empty base leaves the path alone.
QString Joined(const QString &ABase, const QString &APath)
{
    QString base = ABase.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + APath;
}

// The reply as a JSON object; replies are read one character per byte, so
// the bytes go back through the same code page before the UTF-8 reading.
QJsonObject ReadObject(const QByteArray &ABytes)
{
    // Empty input counts as a parse error too, so a blank reply raises here instead of passing for
    // an empty object.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(ABytes, &error);
    if (error.error != QJsonParseError::NoError)
        throw Exception(QStringLiteral("Invalid reply: %1").arg(error.errorString()));
    // Valid JSON with an array at the top is refused as well, since callers look members up by
    // name.
    if (!doc.isObject())
        throw Exception(QStringLiteral("Invalid reply: not a JSON object"));
    return doc.object();
}

// For replies already held as text. Where the raw bytes are at hand, callers use the other
// overload and skip this conversion.
QJsonObject ReadObject(const QString &AReply)
{
    return ReadObject(TEncoding::ANSI()->GetBytes(AReply));
}

// A member as text whatever its JSON kind (IDs come as numbers or texts).
QString MemberText(const QJsonObject &AObject, const QString &AName)
{
    // A missing member comes back as an undefined value, fails each kind test below and ends as
    // "". Null, arrays and objects end the same way, so callers cannot tell them from an empty
    // text.
    const QJsonValue v = AObject.value(AName);
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        // JSON numbers arrive as doubles, and QString::number on a double keeps six significant
        // digits: 1234567 would read "1.23457e+06". Whole values therefore go through qint64 and
        // stay "1234567", while 2.5 takes the double route and reads "2.5".
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d);
    }
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return QString();
}

} // namespace

// ------------------------------------------------------------ settings

TKalmoraConnectorSettings TKalmoraConnectorSettings::FromText(const QString &AText)
{
    TKalmoraConnectorSettings s;
    // Splitting on runs of CR and LF accepts either line ending and drops blank lines.
    const QStringList lines = AText.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Only the first "=" divides the line, so a value may contain more of them: "wibbi_entity
        // = a=b" gives the name WIBBI_ENTITY and the value "a=b". A line with no "=" or with
        // nothing before it is skipped.
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        // Upper-casing makes the names case-insensitive, so the names compared below must be
        // written in capitals. Unknown names are ignored, a repeated name keeps its last value,
        // and a name that never appears leaves its field empty.
        const QString name = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed();
        if (name == QLatin1String("WIREDCLIENT_URL"))
            s.WiredClientUrl = value;
        else if (name == QLatin1String("WIREDCLIENT_SUPPORT_EMAIL"))
            s.WiredClientSupportEmail = value;
        else if (name == QLatin1String("INSIG_URL"))
            s.InsigUrl = value;
        else if (name == QLatin1String("WIBBI_URL"))
            s.WibbiUrl = value;
        else if (name == QLatin1String("WIBBI_ENTITY"))
            s.WibbiEntity = value;
        else if (name == QLatin1String("PHONECALL_URL"))
            s.PhoneCallUrl = value;
        else if (name == QLatin1String("PHONECALL_SIGNUP_URL"))
            s.PhoneCallSignupUrl = value;
        else if (name == QLatin1String("SCRIVO_URL"))
            s.ScrivoUrl = value;
        else if (name == QLatin1String("PATIENT360_URL"))
            s.Patient360Url = value;
    }
    return s;
}

// ------------------------------------------------------------ client messaging

TKalmoraWiredClient::TKalmoraWiredClient(const QString &ABaseUrl, QObject *Owner)
    : TKalmoraHTTPSClient(Owner), FBaseUrl(ABaseUrl)
{
}

// Common path of the four public senders, which differ only in the endpoint they pass. The text is
// posted as given, without a check that it is JSON.
QString TKalmoraWiredClient::Send(const QString &APath, const QString &AText, bool Async)
{
    if (AText.isEmpty())
        return QString();
    const QString url = Joined(FBaseUrl, APath);
    // Nothing may follow this call that uses the connector, since it deletes itself after an
    // asynchronous post; returning directly keeps to that.
    if (Async)
        return PostAsync(url, JsonType, AText);
    return Post(url, JsonType, AText);
}

QString TKalmoraWiredClient::SendClient(const QString &ClientInfo, bool Async)
{
    return Send(QStringLiteral("/api/v1/client"), ClientInfo, Async);
}

QString TKalmoraWiredClient::SendClientMsg(const QString &ClientMsg, bool Async)
{
    return Send(QStringLiteral("/api/v1/clientsms"), ClientMsg, Async);
}

QString TKalmoraWiredClient::SendStaff(const QString &StaffInfo, bool Async)
{
    return Send(QStringLiteral("/api/v1/staff"), StaffInfo, Async);
}

QString TKalmoraWiredClient::SendStaffMsg(const QString &StaffMsg, bool Async)
{
    return Send(QStringLiteral("/api/v1/staffsms"), StaffMsg, Async);
}

// SysMsg is used only by the staff-related codes, where it fills the brackets, and by unlisted
// codes.
QString TKalmoraWiredClient::GetStatusMessage(int Status, const QString &SysMsg)
{
    switch (Status) {
    case 0:
        return QString();
    case 1001:
        return QStringLiteral("Invalid Business Number.");
    case 1002:
        return QStringLiteral("Invalid Branch Number.");
    case 1003:
        return QStringLiteral("Staff (%1) not found, might be deleted in WiredClient site.").arg(SysMsg);
    case 1004:
        return QStringLiteral("Appointment staff (%1) not found, might be deleted in WiredClient site.").arg(SysMsg);
    case 1005:
        return QStringLiteral("The mobile phone is in use already");
    case 2001:
        return QStringLiteral("Invalid staff (%1)").arg(SysMsg);
    case 2002:
        return QStringLiteral("Invalid appointment staff (%1)").arg(SysMsg);
    // An unlisted status keeps its number so that it can be traced: 3000 with an empty SysMsg
    // reads "3000: Internal Error.", and with "Busy" it reads "3000: Busy".
    default:
        return QString::number(Status) + QStringLiteral(": ")
               + (SysMsg.isEmpty() ? QStringLiteral("Internal Error.") : SysMsg);
    }
}

// ------------------------------------------------------- virtual-care booking

TKalmoraInsigClient::TKalmoraInsigClient(const QString &ABaseUrl, QObject *Owner)
    : TKalmoraHTTPSClient(Owner), FBaseUrl(ABaseUrl)
{
}

// Building the body as a JSON object escapes quotes and backslashes in the password. The text
// returned by Post is dropped and the raw bytes are parsed instead, so they must be read right
// after the Post. An object without "apiToken" gives "" rather than an exception.
QString TKalmoraInsigClient::CreateApiToken(const QString &Email, const QString &Password)
{
    QJsonObject body;
    body.insert(QStringLiteral("email"), Email);
    body.insert(QStringLiteral("password"), Password);
    Post(Joined(FBaseUrl, QStringLiteral("/auth/createApiToken")), JsonType, CompactJson(body));
    return MemberText(ReadObject(ResponseBytes()), QStringLiteral("apiToken"));
}

// The reply is handed back unparsed, so the caller has to judge whether it is usable.
QString TKalmoraInsigClient::BookAppointment(const QString &Appt)
{
    return Post(Joined(FBaseUrl, QStringLiteral("/book-appointment/manualBookingEMR")), JsonType, Appt);
}

// ---------------------------------------------------- patient-outcomes registry

TKalmoraFOTOClient::TKalmoraFOTOClient(QObject *Owner) : TKalmoraHTTPSClient(Owner) {}

// No std::exception leaves this method: transport and parsing errors both end as false with their
// text in FotoResult, so callers need only test the result.
bool TKalmoraFOTOClient::RegisterPatient(const QString &Url, const QString &PatientInfo, QString &FotoResult)
{
    try {
        // The return value is ignored because the leading character has to be judged on the raw
        // bytes.
        Post(Url, QStringLiteral("text/json"), PatientInfo);
        QByteArray bytes = ResponseBytes();
        // The registry puts one character before its JSON text; a reply that
        // already starts with the object (or with a byte-order mark) is read
        // as it is rather than cut into an unreadable one.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        else if (!bytes.isEmpty() && bytes.at(0) != '{')
            bytes.remove(0, 1);
        const QJsonObject reply = ReadObject(bytes);
        // Only a JSON true counts as success; toBool gives false for a missing member, the text
        // "true" or the number 1.
        if (reply.value(QStringLiteral("Success")).toBool()) {
            // The two parts may be numbers or texts: organization 12 and patient "A7" give
            // "12.A7". A missing part leaves its side of the dot empty.
            FotoResult = MemberText(reply, QStringLiteral("OrganizationID")) + QLatin1Char('.')
                         + MemberText(reply, QStringLiteral("PatientExternalID"));
            return true;
        }
        FotoResult = MemberText(reply, QStringLiteral("Text"));
        return false;
    } catch (const std::exception &e) {
        // The application's own exception carries its message as a QString; any other standard
        // exception offers only what(), read in the local 8-bit encoding.
        const auto *k = dynamic_cast<const Exception *>(&e);
        FotoResult = k ? k->Message() : QString::fromLocal8Bit(e.what());
        return false;
    }
}

// -------------------------------------------------------- home-exercise platform

TKalmoraWibbiClient::TKalmoraWibbiClient(const QString &ABaseUrl, const QString &AEntity, QObject *Owner)
    : TKalmoraHTTPSClient(Owner), FBaseUrl(ABaseUrl), FEntity(AEntity)
{
}

// Neither the token nor the account details are stored in the object. A reply object without
// "token" returns "", so an empty result means that the login gave no session.
QString TKalmoraWibbiClient::Login(const QString &Username, const QString &Password)
{
    QJsonObject body;
    body.insert(QStringLiteral("username"), Username);
    body.insert(QStringLiteral("password"), Password);
    body.insert(QStringLiteral("context"), QStringLiteral("v3"));
    body.insert(QStringLiteral("region"), QStringLiteral("Americas"));
    Post(Joined(FBaseUrl, QStringLiteral("/api/v4/authentication/login")), JsonType, CompactJson(body));
    return MemberText(ReadObject(ResponseBytes()), QStringLiteral("token"));
}

// The action, entity and clm_id pairs lead and the caller's pairs follow. Values are passed raw,
// because BuildUrl does the encoding; encoding them beforehand would encode them twice. SetClmID
// must come first if the address is to carry that value.
QUrl TKalmoraWibbiClient::ActionUrl(const QString &AAction, const TKalmoraQuery &AQuery) const
{
    TKalmoraQuery query{{QStringLiteral("action"), AAction},
                        {QStringLiteral("entity"), FEntity},
                        {QStringLiteral("clm_id"), FClmID}};
    query += AQuery;
    return BuildUrl(Joined(FBaseUrl, QStringLiteral("/api/v3/")), query);
}

QString TKalmoraWibbiClient::Action(const QString &AAction, const TKalmoraQuery &AQuery, const QString &AContentType)
{
    // The platform takes its session token as a bearer header on every call.
    SetRequestHeader("Authorization", FToken.isEmpty() ? QByteArray() : "Bearer " + FToken.toUtf8());
    // Both headers are set anew for each action, before the Get, so a changed token or content
    // type takes effect on the next call.
    SetRequestHeader("Content-Type", AContentType.toUtf8());
    const QUrl url = ActionUrl(AAction, AQuery);
    // Stops a malformed base address here, before anything is sent.
    if (!url.isValid())
        throw Exception(QStringLiteral("Invalid address: %1").arg(url.toString()));
    // The fully encoded form keeps the percent-encoding of the query values; a more readable form
    // could decode some of it.
    return Get(url.toString(QUrl::FullyEncoded), QString(), QString());
}

// Action stands outside the try, so an exception from the request itself reaches the caller. Only
// a reply that cannot be read becomes returned text. An object without "error" gives "", which
// callers take as success.
QString TKalmoraWibbiClient::ActionError(const QString &AAction, const TKalmoraQuery &AQuery)
{
    const QString reply = Action(AAction, AQuery, JsonType);
    try {
        return MemberText(ReadObject(reply), QStringLiteral("error"));
    } catch (const Exception &e) {
        return e.Message();
    }
}

QString TKalmoraWibbiClient::ActivateProvider(int ProviderID)
{
    return ActionError(QStringLiteral("ActivateUser"), {{QStringLiteral("user_id"), QString::number(ProviderID)},
                                                        {QStringLiteral("output_format"), QString()}});
}

QString TKalmoraWibbiClient::DeactivateProvider(int ProviderID)
{
    return ActionError(QStringLiteral("DeactivateUser"), {{QStringLiteral("user_id"), QString::number(ProviderID)},
                                                          {QStringLiteral("output_format"), QString()}});
}

// Shared by registering and updating, which differ only in the action name. An update therefore
// passes the whole set of fields, not just the changed ones. ClientID is the practice's own number
// and is what later lookups send.
QString TKalmoraWibbiClient::SendPatient(const QString &AAction, int ProviderID, int ClientID, const QString &LastName,
                                         const QString &FirstName, const QString &Email, const QString &Phone,
                                         const QString &Locale)
{
    // An empty Locale falls back to en-US; SendProvider has no such parameter and fixes that
    // value.
    return ActionError(AAction, {{QStringLiteral("user_id"), QString::number(ProviderID)},
                                 {QStringLiteral("client_id"), QString::number(ClientID)},
                                 {QStringLiteral("lastname"), LastName},
                                 {QStringLiteral("firstname"), FirstName},
                                 {QStringLiteral("email"), Email},
                                 {QStringLiteral("locale"), Locale.isEmpty() ? QStringLiteral("en-US") : Locale},
                                 {QStringLiteral("phone"), Phone}});
}

QString TKalmoraWibbiClient::RegisterPatient(int ProviderID, int ClientID, const QString &LastName,
                                             const QString &FirstName, const QString &Email, const QString &Phone,
                                             const QString &Locale)
{
    return SendPatient(QStringLiteral("AddClient"), ProviderID, ClientID, LastName, FirstName, Email, Phone, Locale);
}

QString TKalmoraWibbiClient::UpdatePatient(int ProviderID, int ClientID, const QString &LastName,
                                           const QString &FirstName, const QString &Email, const QString &Phone,
                                           const QString &Locale)
{
    return SendPatient(QStringLiteral("ModifyClient"), ProviderID, ClientID, LastName, FirstName, Email, Phone,
                       Locale);
}

QString TKalmoraWibbiClient::SendProvider(const QString &AAction, int ProviderID, const QString &LastName,
                                          const QString &FirstName, const QString &Email)
{
    return ActionError(AAction, {{QStringLiteral("user_id"), QString::number(ProviderID)},
                                 {QStringLiteral("lastname"), LastName},
                                 {QStringLiteral("email"), Email},
                                 {QStringLiteral("locale"), QStringLiteral("en-US")},
                                 {QStringLiteral("firstname"), FirstName}});
}

QString TKalmoraWibbiClient::RegisterProvider(int ProviderID, const QString &LastName, const QString &FirstName,
                                              const QString &Email)
{
    return SendProvider(QStringLiteral("AddUser"), ProviderID, LastName, FirstName, Email);
}

QString TKalmoraWibbiClient::UpdateProvider(int ProviderID, const QString &LastName, const QString &FirstName,
                                            const QString &Email)
{
    return SendProvider(QStringLiteral("ModifyUser"), ProviderID, LastName, FirstName, Email);
}

// The user name sits one level down, inside "client". If that member is missing or not an object,
// toObject gives an empty one and the result is "". An unreadable reply raises instead.
QString TKalmoraWibbiClient::ExtractPatient(int ClientID)
{
    const QString reply = Action(QStringLiteral("GetClient"), {{QStringLiteral("client_id"), QString::number(ClientID)},
                                                               {QStringLiteral("output_format"), QString()}},
                                 JsonType);
    return MemberText(ReadObject(reply).value(QStringLiteral("client")).toObject(), QStringLiteral("username"));
}

// Here the ID is read from the top level of the reply, unlike the nested client record. It may
// arrive as a number, so 42 becomes "42".
QString TKalmoraWibbiClient::ExtractProvider(int ProviderID)
{
    const QString reply =
        Action(QStringLiteral("GetUser"), {{QStringLiteral("user_id"), QString::number(ProviderID)}}, JsonType);
    return MemberText(ReadObject(reply), QStringLiteral("user_id"));
}

QString TKalmoraWibbiClient::GetPatientPrograms(int ClientID)
{
    const QString reply = Action(QStringLiteral("GetClientPrograms"),
                                 {{QStringLiteral("client_id"), QString::number(ClientID)},
                                  {QStringLiteral("output_format"), QString()}},
                                 JsonType);
    // An empty reply means no programs; without this test ReadObject would raise on it. A
    // "program" member that is missing or not an array likewise yields no lines.
    if (reply.isEmpty())
        return QString();
    const QJsonArray programs = ReadObject(reply).value(QStringLiteral("program")).toArray();
    // Maps a missing, blank or all-zero date to "?", so the test below can compare both ends with
    // a single mark.
    auto dateText = [](const QJsonObject &p, const QString &name) {
        const QString d = MemberText(p, name).trimmed();
        return d.isEmpty() || d == QLatin1String("0000-00-00") ? QStringLiteral("?") : d;
    };
    QString lines;
    for (const QJsonValue &v : programs) {
        const QJsonObject p = v.toObject();
        const QString id = MemberText(p, QStringLiteral("idProgram"));
        // The ID is the part after "=" that identifies the program, so an entry without one is
        // left out.
        if (id.isEmpty())
            continue;
        const QString title = MemberText(p, QStringLiteral("title"));
        const QString start = dateText(p, QStringLiteral("start_date"));
        const QString end = dateText(p, QStringLiteral("end_date"));
        // The brackets go only when both dates are unknown: title Knee with ID 12 gives "Knee=12",
        // while a known start alone still gives a range ending in "?".
        if (start == QLatin1String("?") && end == QLatin1String("?"))
            lines += title + QLatin1Char('=') + id;
        else
            lines += title + QStringLiteral(" (") + start + QLatin1Char('-') + end + QStringLiteral(")=") + id;
        lines += QStringLiteral("\r\n");
    }
    return lines;
}

bool TKalmoraWibbiClient::GetPatientProgramPDF(int ProgramID, QString &PDFData)
{
    try {
        PDFData = Action(QStringLiteral("RetrievePDF"), {{QStringLiteral("program_id"), QString::number(ProgramID)}},
                         QString());
        // With one character per byte, this compares the first four bytes of the reply. On a
        // mismatch PDFData keeps the reply itself, so the caller must check the result before
        // treating it as a document.
        return PDFData.startsWith(QLatin1String("%PDF"));
    } catch (const Exception &e) {
        PDFData = e.Message();
        return false;
    }
}

// Request failures, unreadable replies and a missing "url" all give "", so the caller learns that
// no address is available but not why.
QString TKalmoraWibbiClient::Launch(int ProviderID, int ClientID)
{
    try {
        const QString reply = Action(QStringLiteral("LogUserLink"),
                                     {{QStringLiteral("user_id"), QString::number(ProviderID)},
                                      {QStringLiteral("page"), QStringLiteral("exercises")},
                                      {QStringLiteral("client_id"), QString::number(ClientID)}},
                                     JsonType);
        return MemberText(ReadObject(reply), QStringLiteral("url"));
    } catch (const std::exception &) {
        return QString();
    }
}

// ------------------------------------------------ real-time eligibility

QString EligibilityPostBody(const QString &AUserID, const QString &APassword, const QString &AData)
{
    // The three values go into one arg call on purpose. Encoded values contain sequences such as
    // "%20", and chained arg calls could take those for placeholders and put later values inside
    // earlier ones; a single call replaces only the markers of this template.
    return QStringLiteral("UserID=%1&Password=%2&ResponseType=271&DataFormat=X12&Data=%3")
        .arg(TKalmoraHTTPSClient::EncodeQueryValue(AUserID), TKalmoraHTTPSClient::EncodeQueryValue(APassword),
             TKalmoraHTTPSClient::EncodeQueryValue(AData));
}
