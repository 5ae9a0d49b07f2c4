/*
 * Gives report jobs their delivery settings, stored templates, PDF export metadata and text
 * formatting. The base class builds each server request as a service name, a function name and
 * arguments, and sends it through virtual CallFunc and OpenQuery. The client class overrides these
 * to pass the request to its transport client, and answers with an empty value or a null dataset
 * when it has none. Settings load in layers: inherited ones, the fax account, the mail server that
 * may borrow from it, then the client's archive folder. The client, user, country and location
 * must therefore be set before LoadSettings, the order CreateClientReportResources follows.
 */
#include "Kit/KalmoraReportResources.h"

#include "FieldValue.h"
#include "ReportTemplate.h"

#include "DB.h"
#include "EditMask.h"
#include "Graphics/OrbelUtils.h"
#include "KalmoraAppTransportClient.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraUtils.h"
#include "ReportDesigner.h"
#include "ReportEngine.h"
#include "ReportExpression.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "StringList.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QBuffer>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFontMetrics>
#include <QVBoxLayout>

namespace KalmoraReportResourcesLocal {

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
// Address blocks are joined with CR LF whatever the platform, so code that splits them again must
// expect both characters.
const QString LineBreak = QStringLiteral("\r\n");

// The name=value line of a format list named by the country.
QString FormatOf(const TStringList *AList, int ACountryID)
{
    // A null list gives an empty string, which Masked reads as "no mask", so a country without
    // formats needs no special case in the callers.
    return AList ? AList->Values(QString::number(ACountryID)) : QString();
}

// Postal codes and SSNs both pass through here. With an empty mask the value comes back exactly as
// it was given.
QString Masked(const QString &AValue, const QString &AMask)
{
    if (AMask.isEmpty())
        return AValue;
    return ::FormatPostalCode(AValue, AMask);
}

// Blanks, "-" and "." taken out of a health card number.
QString HealthDigits(const QString &AValue)
{
    // Only the three separators go; letters stay, because GetVersionCode needs the ones that
    // follow the ten digits. "9876-543-217-AB" becomes "9876543217AB".
    QString out;
    for (QChar c : AValue)
        if (c != u' ' && c != u'-' && c != u'.')
            out += c;
    return out;
}

} // namespace KalmoraReportResourcesLocal

// ------------------------------------------------------------ fax settings

void TKalmoraFaxSettings::Assign(const TKalmoraFaxSettings *ASource)
{
    if (ASource && ASource != this)
        *this = *ASource;
}

void TKalmoraFaxSettings::Load(TDataSet *ds)
{
    using namespace KalmoraReportResourcesLocal;
    if (!ds || ds->IsEmpty())
        return;
    // Only the first row is read, so any further rows have no effect.
    ds->First();
    FKey = FieldValue::Text(ds, "FROM_ADDRESS").trimmed();
    FDestinationDomain = FieldValue::Text(ds, "FAX_DESTINATION_DOMAIN").trimmed();
    // The stored domain has a leading "@" whether or not the column has one: "fax.example.com" and
    // "@fax.example.com" give the same result. A blank column gives a lone "@", so an emptiness
    // test on DestinationDomain does not detect a missing domain after a load.
    if (!FDestinationDomain.startsWith(u'@'))
        FDestinationDomain.prepend(u'@');
    // One column serves as both the account key and the sender address.
    FFromAddress = FKey;
    FFromName = QStringLiteral("Quorvane");
    FArchive = YNToBool(FieldValue::Text(ds, "ARCHIVE_FAXES"));
    FArchivePath = FieldValue::Text(ds, "FAX_DIRECTORY").trimmed();
    FFooter = FieldValue::Text(ds, "FAX_FOOTER");
    FSMTPHost = FieldValue::Text(ds, "SMTP_HOST").trimmed();
    FSMTPPort = FieldValue::Integer(ds, "SMTP_PORT");
    // A missing, zero or negative port falls back to 25, the standard SMTP port and the same
    // default the class starts with.
    if (FSMTPPort < 1)
        FSMTPPort = 25;
    FSSLType = FieldValue::Text(ds, "SMTP_SSL_TYPE");
    // Account and password are kept as stored, unlike the trimmed host and paths, since a blank
    // can be a real part of a password.
    FAccount = FieldValue::Text(ds, "SMTP_USERNAME");
    FPassword = FieldValue::Text(ds, "SMTP_PASSWORD");
}

// ------------------------------------------------------------ resources base

TKalmoraCustomReportResources::TKalmoraCustomReportResources(QObject *AOwner)
    : TKalmoraCustomResources(AOwner), FFaxSettings(std::make_unique<TKalmoraFaxSettings>()),
      FEmailSettings(std::make_unique<TKalmoraEmailSettings>())
{
    // Every PDF the system writes carries the practice program's names.
    FPDFExport.Outline = true;
    FPDFExport.Background = true;
    FPDFExport.PdfA = true;
    FPDFExport.Author = QStringLiteral("Quorvane");
    FPDFExport.Subject = QStringLiteral("PDF Export");
    FPDFExport.Creator = QStringLiteral("Quorvane EMR & Vuvoziduze Software");
    FPDFExport.Producer = QStringLiteral("Kalmora Practice Vuvoziduze");
    // This is a copy taken after Creator is set. Changing PDFExport().Creator later does not
    // change the name written to RTF files.
    FRTFCreator = FPDFExport.Creator;
}

TKalmoraCustomReportResources::~TKalmoraCustomReportResources() = default;

void TKalmoraCustomReportResources::LoadSettings()
{
    using namespace KalmoraReportResourcesLocal;
    TKalmoraCustomResources::LoadSettings();
    {
        // OpenQuery hands back a raw pointer, and the unique_ptr deletes it when this block ends.
        // A null or inactive dataset skips the load, so the fax settings keep their earlier
        // values.
        std::unique_ptr<TDataSet> ds(OpenQuery(ServiceReport, QStringLiteral("FaxSettings"),
                                               {QStringLiteral("UserID"), QStringLiteral("LoginLocationID")},
                                               {Session().UserID, FTitleLocationID}));
        if (ds && ds->Active())
            FFaxSettings->Load(ds.get());
    }
    std::unique_ptr<TDataSet> ds(OpenQuery(KalmoraReportResourcesLocal::ServiceLookup, QStringLiteral("GlobalSettings"), QStringList(),
                                           QVariantList()));
    // The fax account has to be loaded by this point, because the fallback at the end copies from
    // it.
    TKalmoraEmailSettings &mail = *FEmailSettings;
    if (ds && ds->Active() && !ds->IsEmpty()) {
        ds->First();
        // The host alone decides which server is used. With a host, all five values come from this
        // row; with a blank one, the row's port, account and password are ignored too, so the two
        // accounts are never mixed.
        if (!FieldValue::Text(ds.get(), "SMTP_HOST").trimmed().isEmpty()) {
            mail.SMTPHost = FieldValue::Text(ds.get(), "SMTP_HOST").trimmed();
            mail.SMTPPort = FieldValue::Integer(ds.get(), "SMTP_PORT");
            if (mail.SMTPPort < 1)
                mail.SMTPPort = 25;
            mail.SSLType = FieldValue::Text(ds.get(), "SMTP_SSL_TYPE");
            mail.AccountName = FieldValue::Text(ds.get(), "SMTP_USERNAME");
            mail.Password = FieldValue::Text(ds.get(), "SMTP_PASSWORD");
            return;
        }
    }
    // No mail server of the practice's own: report e-mails go out through the fax account's.
    mail.SMTPHost = FFaxSettings->SMTPHost();
    mail.SMTPPort = FFaxSettings->SMTPPort();
    mail.SSLType = FFaxSettings->SSLType();
    mail.AccountName = FFaxSettings->Account();
    mail.Password = FFaxSettings->Password();
}

void TKalmoraCustomReportResources::SaveReport(const QString &, QIODevice &) {}

void TKalmoraCustomReportResources::SaveOptions(int, const QString &, const QString &) {}

// False tells the caller that no designer was opened; TKalmoraClientReportResources overrides this
// with a real one.
bool TKalmoraCustomReportResources::DesignReport(TKReport &, const TKPrintOptions &)
{
    return false;
}

std::unique_ptr<QBuffer> TKalmoraCustomReportResources::LoadReport(const QString &AReportName)
{
    std::unique_ptr<QBuffer> stream;
    CallFunc(KalmoraReportResourcesLocal::ServiceReport, QStringLiteral("LoadReport"), {AReportName}, stream);
    // The buffer is rewound so that the caller reads the template from its first byte, wherever
    // the transfer left the position.
    if (stream)
        stream->seek(0);
    return stream;
}

// Fills the list and picks the contact in one pass. Rows with the contacts 0, 17 and 23 give three
// lines and the result 17.
int TKalmoraCustomReportResources::GetFaxRecipients(int ID, int IDType, TStrings *AList)
{
    if (!AList || ID <= 0)
        return 0;
    // Cleared before the query runs, so a failed query leaves an empty list and not the recipients
    // of an earlier record.
    AList->Clear();
    std::unique_ptr<TDataSet> ds(OpenQuery(KalmoraReportResourcesLocal::ServiceReport,
                                           QStringLiteral("FaxRecipientList"),
                                           {QStringLiteral("ID"), QStringLiteral("IDType")}, {ID, IDType}));
    if (!ds || !ds->Active())
        return 0;
    int result = 0;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        AList->Add(FieldValue::Text(ds.get(), "RECIPIENT_NAME") + u'='
                   + FieldValue::Text(ds.get(), "FAX"));
        const int contact = FieldValue::Integer(ds.get(), "CONTACT_ID");
        // Only the first contact of 1 or above is kept. The loop still runs to the end, because
        // every row belongs in the list.
        if (result == 0 && contact >= 1)
            result = contact;
    }
    return result;
}

// ------------------------------------------------------------ helpers

QString TKalmoraCustomReportResources::FormatCurrency(const QVariant &Amount)
{
    return ReportValues::FormatValue(QStringLiteral("%m"), Amount);
}

QString TKalmoraCustomReportResources::FormatPhoneNumber(const QString &PhoneNumber)
{
    return FormatPhone(PhoneNumber);
}

// The overloads without a country use the one set on this object; pass a country when the address
// may belong to another.
QString TKalmoraCustomReportResources::FormatPostalCode(const QString &APostalCode) const
{
    return FormatPostalCode(APostalCode, CountryID());
}

QString TKalmoraCustomReportResources::FormatPostalCode(const QString &APostalCode, int ACountryID) const
{
    using namespace KalmoraReportResourcesLocal;
    return Masked(APostalCode, FormatOf(PostalCodeFormats(), ACountryID));
}

QString TKalmoraCustomReportResources::FormatPostalCodeByFormat(const QString &APostalCode, const QString &AFormat)
{
    return KalmoraReportResourcesLocal::Masked(APostalCode, AFormat);
}

QString TKalmoraCustomReportResources::FormatSSN(const QString &SSN) const
{
    return FormatSSN(SSN, CountryID());
}

QString TKalmoraCustomReportResources::FormatSSN(const QString &SSN, int ACountryID) const
{
    using namespace KalmoraReportResourcesLocal;
    return Masked(SSN, FormatOf(SSNFormats(), ACountryID));
}

// The result already carries its quotes, so an export must not quote it again. With no mask for
// the country, "02134" becomes ="02134", a formula that yields text, while "90210" becomes just
// "90210" in quotes. An empty code gives a pair of quotes.
QString TKalmoraCustomReportResources::FormatExportPostalCode(const QString &APostalCode, int ACountryID) const
{
    const QString code = FormatPostalCode(APostalCode, ACountryID);
    // Spreadsheets drop a leading zero of anything that reads as a number.
    const QString quoted = u'"' + code + u'"';
    return code.startsWith(u'0') ? u'=' + quoted : quoted;
}

QString TKalmoraCustomReportResources::GetBoolString(bool Value)
{
    return Value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Only a capital "Y" counts as yes; "y", "1" and an empty value all give "No".
QString TKalmoraCustomReportResources::GetBoolString(const QString &Value)
{
    return GetBoolString(Value == QLatin1String("Y"));
}

// Zero minutes prints as blank, not as "0".
QString TKalmoraCustomReportResources::GetDuration(int AMinutes, bool)
{
    return AMinutes == 0 ? QString() : QString::number(AMinutes);
}

// Takes minutes after midnight and gives a 12-hour time: 810 is hour 13, minute 30, so "01:30 pm".
// Zero counts as "no time" and prints blank, while 1440 wraps to hour 0 and prints "12:00 am".
QString TKalmoraCustomReportResources::GetTime(int AMinutes)
{
    if (AMinutes <= 0)
        return QString();
    const int hour = (AMinutes / 60) % 24;
    const int minute = AMinutes % 60;
    // Hours 0 and 12 both leave remainder 0 and must show as 12.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour12, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'))
        .arg(hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QDate TKalmoraCustomReportResources::GetFarBackDate()
{
    return QDate(1900, 1, 1);
}

// The quotes are part of the result, as in FormatExportPostalCode. The prefix "MD" gives "MD NPI
// #", and a blank prefix leaves no leading space.
QString TKalmoraCustomReportResources::GetLicenseCaption(const QString &APrefix)
{
    const QString prefix = APrefix.trimmed();
    return u'"' + (prefix.isEmpty() ? QString() : prefix + u' ') + QStringLiteral("NPI #") + u'"';
}

// Also false when there are no global settings to read the edition from.
bool TKalmoraCustomReportResources::IsVelmara() const
{
    return GlobalSettings() && GlobalSettings()->Edition() == 1;
}

// ALines limits the street lines only; the line with city, region and postal code comes on top of
// it. A street of A, B and C with ALines 2 gives "A", then "B, C", then the place. With 1 the
// street becomes "A, B, C" above the place, and with 0 the whole address is a single line.
QString TKalmoraCustomReportResources::GetAddress(const QString &AStreet, const QString &ACity,
                                                  const QString &ARegion, const QString &APostalCode,
                                                  int ACountryID, int ALines) const
{
    using namespace KalmoraReportResourcesLocal;
    QString place = ACity.trimmed();
    if (place.isEmpty())
        place = ARegion;
    else if (!ARegion.isEmpty())
        place += QStringLiteral(", ") + ARegion;
    const QString code = FormatPostalCode(APostalCode, ACountryID);
    // The postal code is set off by two spaces, as in "Ottawa, ON  K1A 0B1", and stands alone when
    // city and region are both empty.
    if (!code.isEmpty())
        place = place.isEmpty() ? code : place + QStringLiteral("  ") + code;

    QString result = place;
    if (!AStreet.trimmed().isEmpty()) {
        QStringList lines;
        for (QString line : AStreet.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
            line = line.trimmed();
            // Blank street lines are dropped before counting, so they do not use up the allowance
            // in ALines.
            if (!line.isEmpty())
                lines << line;
        }
        QString street;
        if (ALines >= lines.size())
            street = lines.join(LineBreak);
        else if (ALines >= 2)
            // The last street line takes the overflow.
            street = lines.mid(0, ALines - 1).join(LineBreak) + LineBreak
                + lines.mid(ALines - 1).join(QStringLiteral(", "));
        else
            street = lines.join(QStringLiteral(", "));
        result = street + (ALines != 0 ? LineBreak : QStringLiteral(", ")) + place;
    }
    // Trimming removes the line break left at the end when there is a street but no place.
    return result.trimmed();
}

QString TKalmoraCustomReportResources::GetReportHeaderAddress(
    const QString &AStreet, const QString &ACity, const QString &ARegion, const QString &APostalCode, int ACountryID,
    const QString &APhoneNo, const QString &AFaxNo, const QString &AEmail, const QString &AWebSite,
    bool APhoneFaxAtALine, int ATotalLines) const
{
    using namespace KalmoraReportResourcesLocal;
    // Works out how many lines remain for the street. The floor of 6 matters: phone, fax, email,
    // web site and place take at most five, so at least one is left. GetAddress thus never
    // receives 0, which would pull street and place onto one line. When phone and fax share a line
    // only four are taken, which leaves two.
    int budget = std::max(ATotalLines, 6);
    auto given = [](const QString &s) { return !s.trimmed().isEmpty(); };
    if (given(APhoneNo))
        --budget;
    if (given(AFaxNo) && !APhoneFaxAtALine)
        --budget;
    if (given(AEmail))
        --budget;
    if (given(AWebSite))
        --budget;
    if (given(ACity) || given(ARegion) || given(APostalCode))
        --budget;
    QString result = GetAddress(AStreet, ACity, ARegion, APostalCode, ACountryID, budget);
    const QString phone = FormatPhoneNumber(APhoneNo);
    if (!phone.isEmpty())
        result += LineBreak + QStringLiteral("Phone: ") + phone;
    const QString fax = FormatPhoneNumber(AFaxNo);
    if (!fax.isEmpty())
        result += (APhoneFaxAtALine ? QStringLiteral("     ") : LineBreak) + QStringLiteral("Fax: ") + fax;
    if (!AEmail.isEmpty())
        result += LineBreak + QStringLiteral("Email: ") + AEmail;
    if (!AWebSite.isEmpty())
        result += LineBreak + AWebSite;
    return result;
}

// Measures wrapped text in the pixels of the font metrics, so AFieldWidth must be in that unit as
// well. Blank text gives 0, which lets a caller collapse the field.
int TKalmoraCustomReportResources::GetFieldHeight(const QString &AText, const QString &AFontName, int AFontSize,
                                                  double AFieldWidth)
{
    if (AText.trimmed().isEmpty())
        return 0;
    QFont font(AFontName);
    // Qt accepts only point sizes above zero; otherwise the font keeps its default size.
    if (AFontSize > 0)
        font.setPointSize(AFontSize);
    const QFontMetrics metrics(font);
    // The width is rounded and held to at least 1, and the height is practically unlimited, so the
    // box grows with the wrapped lines instead of being bounded by the field.
    const QRect box = metrics.boundingRect(QRect(0, 0, std::max(1, int(std::lround(AFieldWidth))), 1 << 24),
                                           Qt::TextWordWrap, AText);
    return box.height() + 1;
}

bool TKalmoraCustomReportResources::ColorTooDark(quint32 AColor)
{
    return ContrastTextColor(AColor);
}

// Checks the first ten characters with the Luhn formula and ignores a version code behind them.
// For 9876543217 the doubled digits 9, 7, 5, 3, 1 add 9+5+1+6+2 = 23 and the others 8+6+4+2 = 20.
// The sum 43 calls for the check digit 7, which matches.
bool TKalmoraCustomReportResources::ValidHealthNumber(const QString &HealthNumber)
{
    const QString digits = KalmoraReportResourcesLocal::HealthDigits(HealthNumber).left(10);
    if (digits.size() < 10)
        return false;
    int sum = 0;
    for (int i = 0; i < 9; ++i) {
        // isDigit also accepts digits of other scripts, and the second test keeps those out,
        // because the subtraction below only works for 0 to 9.
        if (!digits[i].isDigit() || digits[i].unicode() > '9')
            return false;
        const int d = digits[i].unicode() - '0';
        if (i % 2 == 0) { // positions 1, 3, 5, 7, 9
            // Adding the two digits of the doubled value keeps each share within 0 to 9: 7 doubles
            // to 14 and counts as 5.
            const int twice = d * 2;
            sum += twice / 10 + twice % 10;
        } else {
            sum += d;
        }
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of ten. The tenth
    // character needs no digit test, since anything but the expected digit fails the comparison.
    const int check = (10 - sum % 10) % 10;
    return digits[9] == QChar(u'0' + check);
}

// Returns whatever follows the tenth character once separators are gone, without checking the
// number itself: "9876-543-217-AB" gives "AB", and ten characters or fewer give an empty string.
QString TKalmoraCustomReportResources::GetVersionCode(const QString &HealthNumber)
{
    const QString digits = KalmoraReportResourcesLocal::HealthDigits(HealthNumber);
    return digits.size() <= 10 ? QString() : digits.mid(10);
}

// ------------------------------------------------------------ client class

TKalmoraClientReportResources::TKalmoraClientReportResources(QObject *AOwner)
    : TKalmoraCustomReportResources(AOwner)
{
}

TKalmoraClientReportResources::~TKalmoraClientReportResources() = default;

void TKalmoraClientReportResources::LoadSettings()
{
    TKalmoraCustomReportResources::LoadSettings();
    TKalmoraFaxSettings &fax = *FaxSettings();
    // The temp folder is the starting choice. It stays when archiving is off or when the archive
    // folder neither exists nor can be created.
    QString folder = GetTempFolder();
    if (fax.Archive()) {
        QString archive = fax.ArchivePath();
        if (archive.isEmpty())
            archive = GetFaxFolder();
        else if (!archive.endsWith(u'/') && !archive.endsWith(u'\\'))
            archive += u'/';
        if (QDir(archive).exists() || QDir().mkpath(archive))
            folder = archive;
    }
    // This replaces the configured path, so after loading ArchivePath names the folder to use even
    // when Archive is false. Check Archive to learn whether faxes are meant to be kept.
    fax.SetArchivePath(folder);
}

QVariant TKalmoraClientReportResources::CallFunc(const QString &AServiceName, const QString &AFunc,
                                                 const QVariantList &Args)
{
    if (!FClient)
        return QVariant();
    return FClient->CallFunc(AServiceName, AFunc, Args);
}

QVariant TKalmoraClientReportResources::CallFunc(const QString &AServiceName, const QString &AFunc,
                                                 const QVariantList &Args, std::unique_ptr<QBuffer> &AStream)
{
    // Reset first, so that a caller reusing its pointer never sees the buffer of an earlier call
    // when there is no client.
    AStream.reset();
    if (!FClient)
        return QVariant();
    QIODevice *stream = nullptr;
    const QVariant result = FClient->CallFunc(AServiceName, AFunc, Args, stream);
    AStream = AdoptMemoryStream(stream);
    return result;
}

TDataSet *TKalmoraClientReportResources::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                                   const QStringList &Params, const QVariantList &Args)
{
    return FClient ? FClient->OpenQuery(AServiceName, AFunc, Params, Args) : nullptr;
}

TDataSet *TKalmoraClientReportResources::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                                   const QVariantList &Args)
{
    return FClient ? FClient->OpenQuery(AServiceName, AFunc, Args) : nullptr;
}

QVariant TKalmoraClientReportResources::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                                  const QVariantList &Args, TDataSet *&ds)
{
    ds = nullptr;
    if (!FClient)
        return QVariant();
    // The client's out parameter is a reference to a TSOAClientQuery pointer, which a TDataSet
    // pointer cannot bind to. The local variable receives it and is then converted to the base
    // type.
    TSOAClientQuery *q = nullptr;
    const QVariant result = FClient->OpenQuery(AServiceName, AFunc, Args, q);
    ds = q;
    return result;
}

TDataSet *TKalmoraClientReportResources::CreateQuery(const QString &AServiceName, const QString &AFunc,
                                                     const QStringList &Params, const QVariantList &Args)
{
    return FClient ? FClient->BuildQuery(AServiceName, AFunc, Params, Args) : nullptr;
}

void TKalmoraClientReportResources::SaveReport(const QString &AFileName, QIODevice &AReportStream)
{
    if (!FClient)
        return;
    // The template travels as a variant array, because request arguments are variants and cannot
    // carry a QIODevice.
    QVariant bytes;
    StreamToVarArray(AReportStream, bytes);
    CallFunc(KalmoraReportResourcesLocal::ServiceReport, QStringLiteral("SaveReport"), {AFileName, bytes});
}

void TKalmoraClientReportResources::SaveOptions(int ReportID, const QString &ReportName, const QString &Options)
{
    // All three values are required. Empty options are not sent, so this call cannot be used to
    // clear stored ones.
    if (!FClient || ReportID <= 0 || ReportName.isEmpty() || Options.isEmpty())
        return;
    CallFunc(KalmoraReportResourcesLocal::ServiceReport, QStringLiteral("UpdateReportOptions"),
             {ReportID, ReportName, Options});
}

bool TKalmoraClientReportResources::DesignReport(TKReport &AReport, const TKPrintOptions &AOptions)
{
    // The dialog lives on the stack and is the parent of the layout and designer, so both are
    // deleted when it goes out of scope after exec returns.
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("ReportDesignerDialog"));
    dialog.setWindowTitle(QStringLiteral("Report Designer - %1").arg(AReport.TemplateName()));
    auto *layout = new QVBoxLayout(&dialog);
    auto *designer = new TKReportDesigner(&AReport, &dialog);
    layout->addWidget(designer);
    designer->SetTemplateText(AReport.Template().Source);
    designer->Preview()->PrintOptions() = AOptions;
    // Capturing the report by reference works because exec blocks until the dialog closes, and the
    // designer holding this function is destroyed before the method returns. The false argument
    // asks for a plain save, not a save-as.
    designer->OnSave = [this, &AReport](const QByteArray &) {
        return OnSaveReport ? OnSaveReport(&AReport, false) : false;
    };
    dialog.resize(1000, 700);
    dialog.exec();
    // True means the designer was shown; it does not say whether anything was saved.
    return true;
}

TKalmoraClientReportResources *CreateClientReportResources(int ACountryID, int AUserID, int ATitleLocationID)
{
    auto *resources = new TKalmoraClientReportResources;
    // Without global resources the client stays null, and the fax and mail queries below then
    // leave their default values in place.
    if (TKalmoraGlobalResources *global = GlobalResources())
        resources->SetClient(global->Client());
    resources->SetCountryID(ACountryID);
    // The fax settings query sends the user and the title location, so both must be set before
    // LoadSettings runs.
    resources->Session().UserID = AUserID;
    resources->SetTitleLocationID(ATitleLocationID);
    resources->LoadSettings();
    return resources;
}
