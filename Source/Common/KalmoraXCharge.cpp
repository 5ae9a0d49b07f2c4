/*
 * Charges or refunds a card for a payment and writes the answer back into that payment. Process
 * finds out whether the payment method takes cards, draws a receipt number and then goes one of
 * two ways: the web service when it is available, otherwise an external terminal program that gets
 * switches and leaves a result file. Both ways turn their answer into the same reply structure, so
 * TakeReply need not know the source. One TCardRun carries settings, request and answer through
 * these steps. An approval without a readable amount is reported for settling by hand and not
 * returned as a success.
 */
#include "KalmoraXCharge.h"

#include "DB.h"
#include "Encoding.h"
#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.User.h"
#include "KalmoraUtils.h"
#include "LocaleFormat.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>
#include <optional>

namespace {

const QString CardTitle = QStringLiteral("Kalmora Debit/Credit Card Purchase");
const QString NotCompleted = QStringLiteral("Transaction not completed");
const QString DebitCard = QStringLiteral("XCDebitCard");

// The program's own exceptions carry their message as a QString, which is taken as it is; other
// standard exceptions offer only bytes, read here as UTF-8.
QString CardErrorText(const std::exception &E)
{
    if (auto *e = dynamic_cast<const Exception *>(&E))
        return e->Message();
    return QString::fromUtf8(E.what());
}

// name=value lines; names in any case, the first line of a name wins.
QString ValueOf(const QStringList &Lines, const QString &Name)
{
    for (const QString &line : Lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        // A line without "=" or starting with it is skipped. Only the first "=" separates, so
        // "DESCRIPTION=a=b" gives "a=b".
        if (eq > 0 && line.left(eq).compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    // An absent name and a name with an empty value look the same to the caller.
    return QString();
}

QStringList TextLines(const QString &Text)
{
    // Splitting at LF and dropping one trailing CR accepts both kinds of line end. A CR left in
    // place would become part of the value and make the comparison with SUCCESS fail.
    QStringList lines = Text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

// An amount written with the given decimal separator; 0 when unreadable.
// An approved amount as the processors write it: a currency sign, blanks or
// group separators around the figure are no reason to lose it. Empty when
// no amount is there.
std::optional<Currency> AmountOf(QString Text, QChar DecimalSeparator)
{
    // The comma is the grouping mark when the dot is the decimal separator, otherwise the dot is.
    // With a dot as separator "$1,234.50" becomes "1234.50", and with a comma "1.234,50" gives the
    // same figure.
    const QChar group = DecimalSeparator == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.');
    QString figure;
    // A letter or other foreign mark makes the whole text unreadable instead of being skipped, so
    // "12.50 USD" yields no amount rather than a guess.
    for (const QChar c : Text)
        if (c.isDigit() || c == QLatin1Char('-'))
            figure += c;
        else if (c == DecimalSeparator)
            figure += QLatin1Char('.');
        else if (c != group && !c.isSpace() && c.category() != QChar::Symbol_Currency)
            return std::nullopt;
    Currency value;
    if (figure.isEmpty() || !Currency::TryParse(figure, value))
        return std::nullopt;
    return value;
}

// The web service's replies arrive one character per byte through the ANSI
// code page; back to those bytes, the JSON reader decodes them as UTF-8. A
// text built elsewhere may hold letters no code page byte stands for.
QByteArray ReplyBytes(const QString &Text)
{
    const TEncoding *ansi = TEncoding::ANSI();
    return ansi->CanEncode(Text) ? ansi->GetBytes(Text) : Text.toUtf8();
}

QString JsonText(const QJsonValue &Value)
{
    if (Value.isString())
        return Value.toString();
    // Seventeen significant digits are enough to bring a double back exactly; a whole number such
    // as 5 still reads "5".
    if (Value.isDouble())
        return QString::number(Value.toDouble(), 'g', 17);
    if (Value.isBool())
        return Value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, a missing key, an array and an object all become empty text, which the callers take as
    // no value.
    return QString();
}

// Numbers and flags may come as JSON numbers or as texts.
int JsonInt(const QJsonValue &Value)
{
    if (Value.isDouble())
        return Value.toInt();
    if (Value.isString())
        return Value.toString().trimmed().toInt();
    if (Value.isBool())
        return Value.toBool() ? 1 : 0;
    return 0;
}

bool JsonBool(const QJsonValue &Value)
{
    if (Value.isBool())
        return Value.toBool();
    // Among texts only the word true counts as set, in any case and with blanks around it; "1"
    // does not. A missing flag falls through to false, so a reply without IsSuccessful is treated
    // as failed.
    if (Value.isString())
        return Value.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    if (Value.isDouble())
        return Value.toDouble() != 0;
    return false;
}

std::optional<Currency> JsonAmount(const QJsonValue &Value)
{
    if (Value.isDouble())
        return Currency::FromDouble(Value.toDouble());
    // Amounts sent as text use the dot whatever the workstation's settings are. Null or a missing
    // key turns into empty text here and so into no amount, which keeps an unknown amount apart
    // from an approved 0.
    return AmountOf(Value.toString(), QLatin1Char('.'));
}

QJsonObject ReadJsonObject(const QByteArray &Bytes, bool &Ok)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Bytes.trimmed(), &error);
    // An array at the top level parses without an error but is still not ok; the object returned
    // is then empty.
    Ok = error.error == QJsonParseError::NoError && doc.isObject();
    return doc.object();
}

// Steps every reading of a reply shares: the checks down to the approved
// RESPONSE object. Readable is false when the reply is no JSON object.
bool CheckReply(const QString &GPResult, bool &Readable, QString &Error, QJsonObject &Response)
{
    bool ok = false;
    const QJsonObject reply = ReadJsonObject(ReplyBytes(GPResult), ok);
    // Readable speaks of the outer reply alone and stays true for the later failures. Callers can
    // thus tell a broken reply, for which Error is not filled, from a refusal that comes with its
    // own text.
    Readable = ok;
    if (!ok)
        return false;
    if (!JsonBool(reply.value(QLatin1String("IsSuccessful")))) {
        Error = QStringLiteral("Oops! Something went wrong: ") + JsonText(reply.value(QLatin1String("Description")));
        return false;
    }
    // The card's answer is JSON held as a text inside the JSON reply, so it is taken as a string
    // here and parsed a second time below. An object in its place would read as empty and end
    // here.
    const QString rcm = JsonText(reply.value(QLatin1String("RcmResponse")));
    if (rcm.isEmpty()) {
        Error = QStringLiteral("Oops! Nothing we can get from RCM Response.");
        return false;
    }
    // Already decoded text, unlike the reply itself.
    const QJsonObject inner = ReadJsonObject(rcm.toUtf8(), ok);
    if (!ok) {
        Error = QStringLiteral("Invalid RCM Response Format.");
        return false;
    }
    const QJsonValue emv = inner.value(QLatin1String("XLinkEMVResult"));
    // This part is optional and checked only when it is an object. Its nonzero RESULT ends the
    // reading before RESPONSE is looked at, so that its own message is the one reported.
    if (emv.isObject() && JsonInt(emv.toObject().value(QLatin1String("RESULT"))) != 0) {
        Error = JsonText(emv.toObject().value(QLatin1String("RESULTMSG")));
        return false;
    }
    const QJsonValue response = inner.value(QLatin1String("RESPONSE"));
    if (!response.isObject()) {
        Error = QStringLiteral("Opps, Nothing in RCM Response");
        return false;
    }
    Response = response.toObject();
    // The code may come as the number 5 or the text "5"; with the message Declined, either gives
    // "Error(5): Declined".
    const int result = JsonInt(Response.value(QLatin1String("RESULT")));
    if (result != 0) {
        Error = QStringLiteral("Error(%1): %2").arg(result).arg(JsonText(Response.value(QLatin1String("RESULTMSG"))));
        return false;
    }
    return true;
}

const QString UnreadableReply = QStringLiteral("The card-payment service sent a reply that cannot be read.");

// Receipt times come in the service's own text form.
QDateTime ReadDateTime(const QString &Text)
{
    const QString t = Text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODate);
    if (dt.isValid())
        return dt;
    // The first format that fits wins. The slashed forms all put the month first, and the last one
    // has no time of day, so it gives the start of that day.
    for (const char *format : {"MM/dd/yyyy hh:mm:ss AP", "M/d/yyyy h:mm:ss AP", "MM/dd/yyyy HH:mm:ss",
                               "M/d/yyyy H:mm:ss", "yyyy-MM-dd HH:mm:ss", "MM/dd/yyyy hh:mm AP", "MM/dd/yyyy"}) {
        dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    // An invalid value tells Parse to leave the time field alone.
    return QDateTime();
}

} // namespace

// ---- amounts ------------------------------------------------------------------

QString XChargeAmountText(Currency Amount)
{
    // ToString writes a dot, which is exchanged for the workstation's decimal separator: with a
    // comma set, 12.5 goes out as "12,5". CheckResult of the terminal client reads the approved
    // amount with the same setting, so both directions must change together.
    QString text = Amount.ToString();
    const QChar separator = FormatSettings().DecimalSeparator;
    if (separator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), separator);
    return text;
}

// The web service gets the form with the dot, whatever separator the workstation uses.
QString ZariruDariredAmountText(Currency Amount) { return Amount.ToString(); }

// ---- the card-terminal program --------------------------------------------------

TKalmoraXChargeClient::TKalmoraXChargeClient(const QString &XCUserName, const QString &XCPassword,
                                             const QString &AClerkName)
    : FXCUserName(XCUserName), FXCPassword(XCPassword), FClerkName(AClerkName)
{
}

QStringList TKalmoraXChargeClient::PurchaseSwitches(bool DR, const QString &XCAccountID, Currency Amount)
{
    const QString amount = QStringLiteral("/AMOUNT:") + XChargeAmountText(Amount);
    // Debit is decided first, so an account ID passed along with a debit purchase is not sent.
    if (DR)
        return {QStringLiteral("/TRANSACTIONTYPE:DebitPurchase"), QStringLiteral("/LOCKTRANTYPE"), amount,
                QStringLiteral("/LOCKAMOUNT"), QStringLiteral("/LOCKCASHBACK"), QStringLiteral("/STAYONTOP"),
                QStringLiteral("/SMARTAUTOPROCESS"), QStringLiteral("/AUTOCLOSE"), QStringLiteral("/HIDEMAINMENU"),
                QStringLiteral("/HIDETOOLBAR"), QStringLiteral("/SMALLWINDOW"),
                QStringLiteral("/TITLE:Kalmora Debit Card Purchase"), QStringLiteral("/NORESULTDIALOG")};
    // A known account ID is sent with the request. Without one, the list after this asks for an ID
    // through /GETXCACCOUNTID; CheckResult reads it from the XCACCOUNTID line and TakeReply puts
    // it into the payment.
    if (!XCAccountID.isEmpty())
        return {QStringLiteral("/TRANSACTIONTYPE:Purchase"), QStringLiteral("/LOCKTRANTYPE"), amount,
                QStringLiteral("/LOCKAMOUNT"), QStringLiteral("/XCACCOUNTID:") + XCAccountID,
                QStringLiteral("/STAYONTOP"), QStringLiteral("/AUTOPROCESS"), QStringLiteral("/SMARTAUTOPROCESS"),
                QStringLiteral("/AUTOCLOSE"), QStringLiteral("/HIDEMAINMENU"), QStringLiteral("/HIDETOOLBAR"),
                QStringLiteral("/RECURRING"), QStringLiteral("/SMALLWINDOW"), QStringLiteral("/NORESULTDIALOG"),
                QStringLiteral("/TITLE:Kalmora Credit Card Purchase")};
    return {QStringLiteral("/TRANSACTIONTYPE:Purchase"), QStringLiteral("/LOCKTRANTYPE"), amount,
            QStringLiteral("/LOCKAMOUNT"), QStringLiteral("/GETXCACCOUNTID"), QStringLiteral("/STAYONTOP"),
            QStringLiteral("/SMARTAUTOPROCESS"), QStringLiteral("/AUTOCLOSE"), QStringLiteral("/HIDEMAINMENU"),
            QStringLiteral("/HIDETOOLBAR"), QStringLiteral("/SMALLWINDOW"),
            QStringLiteral("/TITLE:Kalmora Credit Card Purchase"), QStringLiteral("/NORESULTDIALOG")};
}

QStringList TKalmoraXChargeClient::ReturnSwitches(bool DR, const QString &XCAccountID, Currency Amount)
{
    const QString amount = QStringLiteral("/AMOUNT:") + XChargeAmountText(Amount);
    if (DR)
        return {QStringLiteral("/TRANSACTIONTYPE:DebitReturn"), QStringLiteral("/LOCKTRANTYPE"), amount,
                QStringLiteral("/LOCKAMOUNT"), QStringLiteral("/LOCKRECEIPT"), QStringLiteral("/LOCKCLERK"),
                QStringLiteral("/STAYONTOP"), QStringLiteral("/SMARTAUTOPROCESS"), QStringLiteral("/AUTOCLOSE"),
                QStringLiteral("/HIDEMAINMENU"), QStringLiteral("/HIDECLERKFIELD"), QStringLiteral("/HIDERECEIPTFIELD"),
                QStringLiteral("/SMALLWINDOW"), QStringLiteral("/TITLE:Kalmora Debit Card Return"),
                QStringLiteral("/NORESULTDIALOG")};
    // One list serves both credit cases here: the account ID is put in when known, and unlike a
    // purchase no new one is asked for when it is not.
    QStringList s{QStringLiteral("/TRANSACTIONTYPE:Return"), QStringLiteral("/LOCKTRANTYPE"), amount,
                  QStringLiteral("/LOCKAMOUNT")};
    if (!XCAccountID.isEmpty())
        s << QStringLiteral("/XCACCOUNTID:") + XCAccountID;
    s << QStringLiteral("/STAYONTOP") << QStringLiteral("/AUTOPROCESS") << QStringLiteral("/AUTOCLOSE")
      << QStringLiteral("/HIDEMAINMENU") << QStringLiteral("/HIDETOOLBAR") << QStringLiteral("/SMALLWINDOW")
      << QStringLiteral("/TITLE:Kalmora Credit Card Return") << QStringLiteral("/NORESULTDIALOG");
    return s;
}

// Gives back the raw result text, which CheckResult then reads. Throws when the program cannot be
// started or runs past its time limit.
QString TKalmoraXChargeClient::Purchase(bool DR, const QString &XCAccountID, Currency Amount)
{
    return RunTerminal(PurchaseSwitches(DR, XCAccountID, Amount));
}

QString TKalmoraXChargeClient::Return(bool DR, const QString &XCAccountID, Currency Amount)
{
    return RunTerminal(ReturnSwitches(DR, XCAccountID, Amount));
}

QString TKalmoraXChargeClient::ResultFileName() const
{
    QString folder = FResultFileFolder.isEmpty() ? GetXChargeFolder() : FResultFileFolder;
    // Either slash counts as an ending, because a configured folder may be written with the
    // platform's own separator.
    if (!folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QDir::separator()))
        folder += QLatin1Char('/');
    // Receipt 1234 gives "XCResult1234.txt". The receipt ID and folder must therefore be set
    // before the name is asked for; changing them later points to another file.
    return folder + QStringLiteral("XCResult%1.txt").arg(FReceiptID);
}

QString TKalmoraXChargeClient::RunTerminal(QStringList Switches)
{
    // CheckResult does not find SUCCESS in an empty text, so a client without a program reports
    // the card as not charged.
    if (FXChargeExecutable.isEmpty())
        return QString();
    const QString resultFile = ResultFileName();
    // An answer left behind under the same receipt number must not be taken for the answer to this
    // run.
    QFile::remove(resultFile);

    if (!FReceiptID.isEmpty())
        Switches << QStringLiteral("/RECEIPT:") + FReceiptID;
    Switches << QStringLiteral("/CLERK:") + FClerkName << QStringLiteral("/USERID:") + FXCUserName;
    // The password's place is remembered because the error text masks that entry by position. An
    // entry put in front of it later would shift the password out from under the mask.
    const int passwordAt = Switches.size();
    Switches << QStringLiteral("/PASSWORD:") + FXCPassword << QStringLiteral("/RESULTFILE:") + resultFile
             << QStringLiteral("/HIDECLERKFIELD") << QStringLiteral("/HIDERECEIPTFIELD")
             << QStringLiteral("/HIDEZIPFIELD") << QStringLiteral("/HIDEADDRESSFIELD");
    // The switches as an error shows them: the password stays off the screen.
    const auto shown = [&] {
        QStringList s = Switches;
        s[passwordAt] = QStringLiteral("/PASSWORD:***");
        return s.join(QLatin1Char(' '));
    };

    // Each switch is one argument, so blanks in paths, the title or the
    // clerk's name never split it and no shell reads any of it.
    QProcess process;
    process.setProgram(FXChargeExecutable);
    process.setArguments(Switches);
    // With the null device on all three channels the program cannot wait for console input or
    // stall on output that nobody collects.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    // A program that does not start within 30 seconds counts as failed. The error code is read
    // before the kill, so it tells why the start failed.
    if (!process.waitForStarted(30000)) {
        const int code = int(process.error());
        process.kill();
        throw Exception(QStringLiteral("Can't execute %1 %2 %3").arg(FXChargeExecutable).arg(code).arg(shown()));
    }
    // A limit of 0 or less waits without end; otherwise seconds become milliseconds, 300 giving
    // 300000. The calling thread is blocked meanwhile.
    if (!process.waitForFinished(FTimeout > 0 ? FTimeout * 1000 : -1)) {
        // The wait also returns false for a process that had already ended, so the state decides
        // whether time really ran out. When the program has ended, its result file is still read
        // below.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            // The kill needs a moment to take effect. Waiting for it before the file is removed
            // lowers the chance that the program still holds the file or writes it again.
            process.waitForFinished(5000);
            QFile::remove(resultFile);
            throw Exception(QStringLiteral("OpenEdge did not finish within %1 seconds and was stopped: %2")
                                .arg(FTimeout)
                                .arg(FXChargeExecutable));
        }
    }

    // The file alone tells the result; the exit code is not looked at. A file that is missing or
    // cannot be opened becomes a FAILED text in the same name=value form, so CheckResult needs no
    // case of its own for it.
    QFile file(resultFile);
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        const QString text = QString::fromLocal8Bit(file.readAll());
        file.close();
        // The file goes once it is read, since it holds the account and the cardholder's name; the
        // text lives on in the caller's hands.
        file.remove();
        return text;
    }
    // Two lines with the workstation's line break, as the program itself writes them.
    return QStringLiteral("RESULT=FAILED\r\nDESCRIPTION=Can't find result file: ") + resultFile;
}

bool TKalmoraXChargeClient::CheckResult(const QString &XChargeResult, TKalmoraCardReply &AReply)
{
    // Starting from an empty reply keeps values of an earlier answer out. After a failure only
    // Error is filled.
    AReply = TKalmoraCardReply();
    const QStringList lines = TextLines(XChargeResult);
    if (ValueOf(lines, QStringLiteral("RESULT")).toUpper() != QLatin1String("SUCCESS")) {
        AReply.Error = ValueOf(lines, QStringLiteral("DESCRIPTION"));
        return false;
    }
    AReply.AccountType = ValueOf(lines, QStringLiteral("ACCOUNTTYPE"));
    AReply.AccountNo = ValueOf(lines, QStringLiteral("ACCOUNT"));
    AReply.AccountName = ValueOf(lines, QStringLiteral("NAME"));
    AReply.Expiration = ValueOf(lines, QStringLiteral("EXPIRATION"));
    AReply.XCAccountID = ValueOf(lines, QStringLiteral("XCACCOUNTID"));
    // A success whose amount cannot be read is still a success. Amount is then 0, and AmountKnown
    // tells it apart from a real 0; Process relies on that to avoid returning such a charge as
    // settled.
    const std::optional<Currency> amount =
        AmountOf(ValueOf(lines, QStringLiteral("APPROVEDAMOUNT")), FormatSettings().DecimalSeparator);
    AReply.AmountKnown = amount.has_value();
    AReply.Amount = amount.value_or(Currency());
    return true;
}

// ---- the card-payment web service ---------------------------------------------------

TKalmoraZariruDarired::TKalmoraZariruDarired(QObject *Owner) : TKalmoraHTTPSClient(Owner)
{
    SetTimeout(900);
}

bool TKalmoraZariruDarired::IsAvailable() const
{
    // One missing setting is enough to make Process use the terminal program instead, and
    // SendRequest applies the same test before it sends anything.
    return !Url.isEmpty() && !AuthKey.isEmpty() && !WebID.isEmpty() && !TerminalID.isEmpty();
}

QString TKalmoraZariruDarired::Purchase(bool DR, const QString &Alias, Currency Amount)
{
    const QString amount = ZariruDariredAmountText(Amount);
    if (DR)
        return SendRequest({{QStringLiteral("TRANSACTIONTYPE"), QStringLiteral("DEBITSALE")},
                            {QStringLiteral("AMOUNT"), amount}});
    TPairs pairs{{QStringLiteral("TRANSACTIONTYPE"), QStringLiteral("CREDITSALE")}};
    // A known alias is sent along; without one the service is asked to create it. CheckResult
    // hands the alias of the answer on as XCAccountID, so a later purchase can pass it in here.
    if (!Alias.isEmpty())
        pairs.append({QStringLiteral("ALIAS"), Alias});
    else
        pairs.append({QStringLiteral("CREATEALIAS"), QStringLiteral("True")});
    pairs.append({QStringLiteral("AMOUNT"), amount});
    return SendRequest(pairs);
}

QString TKalmoraZariruDarired::Return(bool DR, Currency Amount)
{
    Q_UNUSED(DR);
    return SendRequest({{QStringLiteral("TRANSACTIONTYPE"), QStringLiteral("CREDITRETURN")},
                        {QStringLiteral("AMOUNT"), ZariruDariredAmountText(Amount)}});
}

QString TKalmoraZariruDarired::RequestParameters(const TPairs &Pairs) const
{
    // Escaping the value keeps a clerk's name with "&" or an angle bracket from breaking the XML.
    // Name and value go in through one arg call, so a value that contains "%1" is not filled in a
    // second time. Names are not escaped and must be valid element names.
    const auto element = [](const QString &Name, const QString &Value) {
        return QStringLiteral("<%1>%2</%1>").arg(Name, Value.toHtmlEscaped());
    };
    QString text = element(QStringLiteral("XWEBID"), WebID) + element(QStringLiteral("XWEBTERMINALID"), TerminalID) +
                   element(QStringLiteral("XWEBAUTHKEY"), AuthKey) +
                   QStringLiteral("<ALLOWDUPLICATES>True</ALLOWDUPLICATES><SUPPRESSUI>True</SUPPRESSUI>"
                                  "<RECEIPTFORMAT>TEXT_AND_XML</RECEIPTFORMAT>");
    if (!ReceiptID.isEmpty())
        text += element(QStringLiteral("ORDERID"), ReceiptID);
    if (!ClerkName.isEmpty())
        text += element(QStringLiteral("CLERK"), ClerkName);
    for (const auto &pair : Pairs)
        text += element(pair.first, pair.second.trimmed());
    return text;
}

QString TKalmoraZariruDarired::SendRequest(const TPairs &Pairs)
{
    // No request is made in this case. The empty text is no JSON, so CheckResult throws on it
    // rather than taking it for a refusal.
    if (!IsAvailable() || Pairs.isEmpty())
        return QString();
    QString base = Url.trimmed();
    // An address set with or without slashes at its end gives exactly one before the service path.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // The whole <REQUEST> travels as one query value, percent-encoded on its own.
    return Get(base + QStringLiteral("/rcmservice.svc/Initialize"), QStringLiteral("application/json"), QString(),
               {{QStringLiteral("xl2Parameters"),
                 QStringLiteral("<REQUEST>") + RequestParameters(Pairs) + QStringLiteral("</REQUEST>")}});
}

bool TKalmoraZariruDarired::CheckResult(const QString &GPResult, TKalmoraCardReply &AReply) const
{
    AReply = TKalmoraCardReply();
    bool readable = false;
    QJsonObject r;
    if (!CheckReply(GPResult, readable, AReply.Error, r)) {
        // An unreadable reply says neither yes nor no, so it is thrown instead of being returned
        // as a refusal. Parse hands the same text back as its result.
        if (!readable)
            throw Exception(UnreadableReply);
        return false;
    }
    const auto text = [&](const char *name) { return JsonText(r.value(QLatin1String(name))); };
    AReply.AccountType = text("CARDBRAND");
    AReply.AccountNo = text("ACCOUNT");
    AReply.AccountName = text("CARDHOLDERNAME");
    // Month and year are joined as texts, "04" and "27" giving "0427".
    AReply.Expiration = text("EXPMONTH") + text("EXPYEAR");
    AReply.XCAccountID = text("ALIAS");
    const std::optional<Currency> amount = JsonAmount(r.value(QLatin1String("APPROVEDAMOUNT")));
    AReply.AmountKnown = amount.has_value();
    AReply.Amount = amount.value_or(Currency());
    return true;
}

// Adds one record for an approved reply and returns empty text. Any other reply returns its error
// text before the dataset is touched. The dataset must be open and have the fields named below.
QString TKalmoraZariruDarired::Parse(const QString &GPResult, TDataSet *ds) const
{
    bool readable = false;
    QString error;
    QJsonObject r;
    if (!CheckReply(GPResult, readable, error, r))
        return readable ? error : UnreadableReply;
    const auto text = [&](const char *name) { return JsonText(r.value(QLatin1String(name))); };
    const auto set = [&](const char *field, const QString &value) {
        ds->FieldByName(QLatin1String(field))->SetAsString(value);
    };
    ds->Append();
    set("ACCOUNT_TYPE", text("CARDBRAND"));
    set("ACCOUNT_TYPE_SHORT", text("CARDBRANDSHORT"));
    set("ACCOUNT", text("ACCOUNT"));
    set("CARD_NUMBER", text("RECEIPT_CARDNUMBER"));
    set("ACCOUNT_NAME", text("CARDHOLDERNAME"));
    set("EXPMONTH", text("EXPMONTH") + text("EXPYEAR"));
    set("TRN_ID", text("TRANSACTIONID"));
    set("TRN_TYPE", text("RECEIPT_TRANSACTIONTYPE"));
    const QDateTime when = ReadDateTime(text("RECEIPT_TRANSACTIONDATETIME"));
    // A time that cannot be read leaves the field as Append made it.
    if (when.isValid())
        ds->FieldByName(QStringLiteral("TRN_DATETIME"))->SetAsDateTime(when);
    set("TRN_COUNT", text("RECEIPT_APPLICATIONTRANSACTIONCOUNTER"));
    set("TRN_REF", text("RECEIPT_TRANSACTIONREFERENCENUMBER"));
    set("TRN_CURRENCY", text("RECEIPT_TOTALAMOUNT").left(3));
    set("APPROVAL_CODE", text("APPROVALCODE"));
    set("ALIAS", text("ALIAS"));
    // An amount that cannot be read is stored as 0 here; the difference between unknown and 0
    // exists only in the reply that CheckResult fills.
    ds->FieldByName(QStringLiteral("APPROVED_AMOUNT"))->SetAsCurrency(
        JsonAmount(r.value(QLatin1String("APPROVEDAMOUNT"))).value_or(Currency()));
    set("PAYMENT_TYPE", text("CARDTYPE"));
    set("AID", text("RECEIPT_APPLICATIONIDENTIFIER"));
    set("AIDNAME", text("RECEIPT_APPLICATIONPREFERREDNAME"));
    set("AC", text("RECEIPT_APPLICATIONCRYPTOGRAM"));
    set("ENTRY_MODE", text("RECEIPT_ENTRYMETHOD"));
    set("ENTRY_LEGEND", text("RECEIPT_ENTRYLEGEND"));
    set("SIGNATURE_TEXT", text("RECEIPT_SIGNATURETEXT"));
    set("TVR", text("RECEIPT_TERMINALVERIFICATIONRESULTS"));
    set("RSP_CODE", text("RECEIPT_AUTHORIZATIONRESPONSECODE"));
    set("ORDER_ID", text("RECEIPT_ORDERID"));
    set("CLERK", text("RECEIPT_CLERK"));
    ds->Post();
    return QString();
}

// ---- purchase and refund ------------------------------------------------------------

TKalmoraCardPayments::TKalmoraCardPayments(TKalmoraCustomResources *AResources, TKalmoraZariruDarired *AZariruDarired)
    : FResources(AResources ? AResources : KalmoraCustomResources), FZariruDarired(AZariruDarired)
{
}

// The result is also true when no card was involved, so true does not prove a charge.
bool TKalmoraCardPayments::XChargePurchase(TKalmoraPayment &APayment) { return Process(APayment, false); }

bool TKalmoraCardPayments::XChargeReturn(TKalmoraPayment &APayment) { return Process(APayment, true); }

int TKalmoraCardPayments::PaymentMethodOf(bool DR, const QString &AccountType)
{
    const QString mappings =
        FResources->CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("XChargeMappings"), {FResources->CountryID()})
            .toString();
    // A debit card is looked up under the fixed name XCDebitCard, any other under the account type
    // of the answer. With a mapping line "VISA=5" the account type Visa gives 5.
    const QString key = DR ? DebitCard.toUpper() : AccountType.toUpper();
    if (key.isEmpty())
        return -1;
    bool ok = false;
    const int id = ValueOf(TextLines(mappings), key).trimmed().toInt(&ok);
    // A mapping that is missing or no number gives -1, and TakeReply changes the method only for
    // ids above 0.
    return ok ? id : -1;
}

// One card charge under way: the terminal's settings, what is asked of it
// and what it answered.
struct TKalmoraCardPayments::TCardRun {
    QString Executable;
    QString UserName;
    QString Password;
    QString ResultFolder;
    // Kept as text because it becomes part of the result file's name; TakeReply turns it into a
    // number for the payment.
    QString Receipt;
    bool Debit = false;
    bool Negative = false;
    // The amount asked, without its sign; Negative remembers the sign.
    Currency Amount;
    // The raw answer, kept next to the parsed reply because it is stored in the payment as
    // XCResult.
    QString Answer;
    TKalmoraCardReply Reply;
};

// Runs the same query as Process with a run that is thrown away, so both agree on which methods
// take cards. No receipt number is drawn.
bool TKalmoraCardPayments::TakesCard(const TKalmoraPayment &APayment)
{
    TCardRun run;
    return ReadCardSetup(APayment, run);
}

bool TKalmoraCardPayments::Process(TKalmoraPayment &APayment, bool AReturn)
{
    // Nothing is to be charged, so this succeeds with the payment unchanged and without a query.
    if (APayment.Amount.IsZero())
        return true;
    TCardRun run;
    if (!ReadCardSetup(APayment, run))
        return true;
    // Drawn before the charge because the number goes out with the request and names the result
    // file. A declined charge therefore uses up a number too.
    run.Receipt =
        FResources->CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {QStringLiteral("SEQ_RECEIPT"), 1})
            .toString();
    // The card side is asked for a positive figure and the sign is put back afterwards: -20 is
    // asked as 20, and an approved 20 is recorded as -20.
    run.Negative = APayment.Amount < Currency();
    run.Amount = run.Negative ? -APayment.Amount : APayment.Amount;

    bool approved = false;
    try {
        // With the web service available the terminal program is not tried, not even after a
        // refusal or an error. The false of the other branch means that the user has already been
        // told why the terminal cannot run.
        if (FZariruDarired && FZariruDarired->IsAvailable())
            approved = ChargeOnDevice(APayment, AReturn, run);
        else if (!ChargeThroughClient(APayment, AReturn, run, approved))
            return false;
    } catch (const EAbort &) {
        // An abort passes on without a message. This handler must stay ahead of the general one,
        // which would show it as an error.
        throw;
    } catch (const std::exception &E) {
        FResources->ShowMessage(mtError, CardTitle, NotCompleted, CardErrorText(E));
        return false;
    }
    if (!approved) {
        if (!run.Reply.Error.isEmpty())
            FResources->ShowMessage(mtError, CardTitle, NotCompleted, run.Reply.Error);
        return false;
    }
    if (!run.Reply.AmountKnown) {
        // Charged by an amount the answer does not tell: what was asked is
        // named, nothing is recorded, and the user is told to settle it.
        TakeReply(APayment, AReturn, run);
        // TakeReply has just set the amount from the reply, which holds 0 when it is unknown. The
        // amount asked has to be put back after that call and before the report shows it.
        APayment.Amount = run.Negative ? -run.Amount : run.Amount;
        KalmoraReportUnpostedCardPayment(FResources, APayment,
                                         QStringLiteral("The card's answer gives no approved amount that can be read; "
                                                        "the amount shown is the one asked."));
        return false;
    }
    TakeReply(APayment, AReturn, run);
    return true;
}

// False when the payment's method takes no card processing.
bool TKalmoraCardPayments::ReadCardSetup(const TKalmoraPayment &APayment, TCardRun &Run)
{
    std::unique_ptr<TDataSet> ds(FResources->OpenQuery(
        QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("DetectXCharge"),
        {QStringLiteral("PaymentMethodID"), QStringLiteral("PartyID"), QStringLiteral("UserID")},
        {APayment.TypeID, APayment.PartyID, FResources->User()->ID()}));
    // No dataset, a closed one and one without rows all mean that the method takes no card.
    if (!ds || !ds->Active() || ds->IsEmpty())
        return false;
    const QString xcType = ds->FieldByName(QStringLiteral("XC_TYPE"))->AsString();
    if (xcType.trimmed().isEmpty())
        return false;
    Run.Executable = ds->FieldByName(QStringLiteral("XC_EXECUTABLE"))->AsString();
    Run.UserName = ds->FieldByName(QStringLiteral("XC_USERNAME"))->AsString();
    Run.Password = ds->FieldByName(QStringLiteral("XC_PASSWORD"))->AsString();
    Run.ResultFolder = ds->FieldByName(QStringLiteral("XC_RESULTFOLDER"))->AsString();
    // This one type is debit; every other type that is not blank is handled as credit.
    Run.Debit = xcType == DebitCard;
    return true;
}

bool TKalmoraCardPayments::ChargeOnDevice(const TKalmoraPayment &APayment, bool AReturn, TCardRun &Run)
{
    // Both are fields of a client object that outlives the charge, and RequestParameters reads
    // them while building the request. Left unset, they would carry the clerk and receipt of the
    // charge before.
    FZariruDarired->ClerkName = FResources->User()->Name();
    FZariruDarired->ReceiptID = Run.Receipt;
    FResources->BeginWait(AReturn ? QStringLiteral("Please wait while processing refund...")
                                  : QStringLiteral("Please wait while transaction in progress..."));
    // The wait notice has to end on both ways out; the exception itself goes on to Process, which
    // shows it.
    try {
        Run.Answer = AReturn ? FZariruDarired->Return(Run.Debit, Run.Amount)
                             : FZariruDarired->Purchase(Run.Debit, APayment.XCAccountID, Run.Amount);
    } catch (...) {
        FResources->EndWait();
        throw;
    }
    FResources->EndWait();
    // CheckResult may throw as well, and by now the notice is already gone.
    return FZariruDarired->CheckResult(Run.Answer, Run.Reply);
}

// False when the terminal program cannot run (the user was told);
// Approved then says whether the card was charged.
bool TKalmoraCardPayments::ChargeThroughClient(const TKalmoraPayment &APayment, bool AReturn, TCardRun &Run,
                                               bool &Approved)
{
    TKalmoraXChargeClient client(Run.UserName, Run.Password, FResources->User()->Name());
    // An override that is not blank wins over the path from the payment method's setup, and the
    // same holds for the result folder.
    client.SetExecutable(ExecFileOverride.trimmed().isEmpty() ? Run.Executable : ExecFileOverride);
    client.SetResultFileFolder(ResultFolderOverride.trimmed().isEmpty() ? Run.ResultFolder : ResultFolderOverride);
    client.SetReceiptID(Run.Receipt);
    client.SetTimeout(TerminalTimeout);
    if (!QFileInfo(client.Executable()).isFile()) {
        FResources->ShowMessage(mtError, CardTitle, QStringLiteral("OpenEdge does not exist!"), client.Executable());
        return false;
    }
    // The folder the answer will be written to: the program folder's
    // "XCharge" when none is set.
    const QString folder = QFileInfo(client.ResultFileName()).path();
    // Without the folder the program could charge the card and have nowhere to leave its answer,
    // so nothing is started.
    if (!QFileInfo(folder).isDir()) {
        FResources->ShowMessage(mtError, CardTitle, QStringLiteral("OpenEdge result file folder does not exist!"),
                                folder);
        return false;
    }
    Run.Answer = AReturn ? client.Return(Run.Debit, APayment.XCAccountID, Run.Amount)
                         : client.Purchase(Run.Debit, APayment.XCAccountID, Run.Amount);
    // Approved is set only here; the early returns above leave it as the caller had it.
    Approved = TKalmoraXChargeClient::CheckResult(Run.Answer, Run.Reply);
    return true;
}

void TKalmoraCardPayments::TakeReply(TKalmoraPayment &APayment, bool AReturn, const TCardRun &Run)
{
    const TKalmoraCardReply &reply = Run.Reply;
    // The approved amount replaces the one asked, even when the two differ.
    APayment.Amount = Run.Negative ? -reply.Amount : reply.Amount;
    // The card has been charged: a mapping the server cannot give now must
    // not keep the payment from being recorded, so the method then stays.
    int method = -1;
    try {
        method = PaymentMethodOf(Run.Debit, reply.AccountType);
    } catch (const std::exception &) {
        method = -1;
    }
    if (method > 0)
        APayment.TypeID = method;
    APayment.Account = reply.AccountNo;
    APayment.AccountName = reply.AccountName;
    APayment.Expiration = reply.Expiration;
    // A receipt text that is no number becomes 0.
    APayment.ReceiptID = Run.Receipt.toInt();
    APayment.XCResult = Run.Answer;
    // Only a credit purchase keeps an account ID; a refund or a debit charge clears the one the
    // payment had.
    APayment.XCAccountID = (AReturn || Run.Debit) ? QString() : reply.XCAccountID;
}

Q_LOGGING_CATEGORY(KalmoraCardLog, "kalmora.payments")

namespace KalmoraXChargeLocal {

void ReportUnrecordedCard(TKalmoraCustomResources *AResources, const TKalmoraPayment &APayment, const QString &AReason,
                          bool ARefund)
{
    // The log entry comes before the message, so a trace exists even when no message can be shown.
    // The first arg call fills %1 and %2 together and each later one takes the lowest marker left,
    // so the calls must stay in the order of the text.
    qCWarning(KalmoraCardLog).noquote()
        << QStringLiteral("Card %1 but %2 not recorded: amount %3, receipt %4, party %5, method %6: %7")
               .arg(ARefund ? QStringLiteral("refunded") : QStringLiteral("approved"),
                    ARefund ? QStringLiteral("reversal") : QStringLiteral("payment"))
               .arg(APayment.Amount.ToString())
               .arg(APayment.ReceiptID)
               .arg(APayment.PartyID)
               .arg(APayment.TypeID)
               .arg(AReason);
    if (!AResources)
        return;
    if (ARefund)
        AResources->ShowMessage(
            mtError, QStringLiteral("Reverse Payment"), QStringLiteral("The card was refunded but the reversal was not recorded."),
            QStringLiteral("Refunded amount: %1\r\nReceipt number: %2\r\n\r\n%3\r\n\r\nPlease record the refund by hand "
                           "or void the card transaction.")
                .arg(LocaleFormat::FormatMoney(APayment.Amount, 2))
                .arg(APayment.ReceiptID)
                .arg(AReason));
    else
        AResources->ShowMessage(
            mtError, QStringLiteral("Payment"), QStringLiteral("The card was charged but the payment was not recorded."),
            QStringLiteral("Approved amount: %1\r\nReceipt number: %2\r\n\r\n%3\r\n\r\nPlease record the payment by hand "
                           "or void the card transaction.")
                .arg(LocaleFormat::FormatMoney(APayment.Amount, 2))
                .arg(APayment.ReceiptID)
                .arg(AReason));
}

} // namespace KalmoraXChargeLocal

// Logs and shows the case without changing the payment. The caller must put the amount to be
// settled into the payment first, as Process does when the approved amount is unknown.
void KalmoraReportUnpostedCardPayment(TKalmoraCustomResources *AResources, const TKalmoraPayment &APayment,
                                      const QString &AReason)
{
    KalmoraXChargeLocal::ReportUnrecordedCard(AResources, APayment, AReason, false);
}

// The counterpart for a refund that went through on the card while its reversal was not recorded;
// the payment's amount is shown as the refunded one.
void KalmoraReportUnrecordedCardRefund(TKalmoraCustomResources *AResources, const TKalmoraPayment &APayment,
                                       const QString &AReason)
{
    KalmoraXChargeLocal::ReportUnrecordedCard(AResources, APayment, AReason, true);
}
