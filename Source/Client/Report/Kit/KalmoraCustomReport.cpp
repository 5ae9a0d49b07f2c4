/*
 * Turns report templates and datasets into prepared pages and prints, previews or exports them.
 * Print, Preview and the file exports go through PrepareReports, which makes the sub-reports
 * first, then the job's own batches, and last copies the sub-reports' pages behind its own. For
 * each batch PrepareReportTemplate drops the old datasets and parameters, lets PrepareDatasets
 * supply new ones, loads the template and publishes the parameters. Datasets belong to the job and
 * are found by upper-case name, as are parameters and cached templates. Resources must be set
 * before anything can be prepared, and FRunning keeps one run from starting inside another.
 */
#include "Kit/KalmoraCustomReport.h"

#include "DB.h"
#include "DateUtils.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "Kit/KalmoraReportRights.h"
#include "Variants.h"
#include "Kit/Report.ModuleRows.h"
#include "KalmoraUtils.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "MemTable.h"
#include "ReportError.h"
#include "ReportFunctions.h"
#include "ReportPages.h"
#include "ReportPreview.h"
#include "ReportTemplate.h"
#include "StringList.h"
#include "LocaleFormat.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QBuffer>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace KalmoraCustomReportLocal {

// What a preview window is called: the report's own caption from the module
// table, else its template's name in words ("EDI835Remittance" reads
// "EDI835 Remittance"), never the bare template name.
QString PreviewCaption(const QString &ATemplate)
{
    // Only the first template of a row is compared, with letter case. A report's second or later
    // template therefore finds no row and gets its caption from the word split below.
    for (const TKalmoraReportModuleRow &row : KalmoraReportModuleRows()) {
        if (KalmoraReportModuleTemplates(row).value(0) != ATemplate)
            continue;
        QString caption = QString::fromLatin1(row.OptionsCaption);
        // The 8 is the length of " Options" with its blank: "Aging Options" becomes "Aging". A
        // caption without that ending is passed over in favour of the menu entry.
        if (caption.endsWith(QLatin1String(" Options")))
            return caption.chopped(8);
        caption = QString::fromLatin1(row.MenuEntry);
        if (caption.endsWith(QLatin1String("...")))
            caption.chop(3);
        // A row with neither text does not end the search, as a later row may name the same
        // template.
        if (!caption.isEmpty())
            return caption;
    }
    QString words;
    for (qsizetype i = 0; i < ATemplate.size(); ++i) {
        const QChar c = ATemplate.at(i);
        // A blank goes in only where a capital follows a small letter or a digit. "FeeListing"
        // becomes "Fee Listing", while "PDFReport" stays whole because its R follows another
        // capital.
        if (i > 0 && c.isUpper() && (ATemplate.at(i - 1).isLower() || ATemplate.at(i - 1).isDigit()))
            words += QLatin1Char(' ');
        words += c;
    }
    return words;
}

const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

// One function a template can call. The declaration only announces it: the work is done by the
// branch with the same name in CallTemplateFunction or ResourcesFunction, so a new function needs
// both an entry and a branch.
struct TTemplateFunction
{
    const char *Declaration, *Category, *Description;
};

// As the designer lists them.
const TTemplateFunction TemplateFunctions[] = {
    {"function FormatCurrency(Amount: Currency): String", "ctFormat",
     "The FormatCurrency function returns formatted currency amount"},
    {"function FormatPhoneNumber(PhoneNumber: String): String", "ctFormat",
     "The FormatPhoneNumber function returns formatted phone number"},
    {"function FormatPostalCode(PostalCode: String): String;", "ctFormat",
     "The FormatPostalCode function returns formatted postal code"},
    {"function FormatPostalCodeByCountry(PostalCode: String; CountryID: Integer): String;", "ctFormat",
     "The FormatPostalCodeByCountry function returns formatted postal code by given country"},
    {"function FormatPostalCodeByFormat(PostalCode: String; PostalCodeFormat: String): String;", "ctFormat",
     "The FormatPostalCodeByFormat function returns formatted postal code by given format"},
    {"function FormatSSN(SSN: String): String;", "ctFormat", "The FormatSSN function returns formatted SSN"},
    {"function RichTextToPlainText(const ARichText: String): String;", "ctFormat",
     "The RichTextToPlainText function returns plain text from a blob field containing rich text"},
    {"function LongDateFormat: String", "ctFormat", "Return system defined long date format"},
    {"function ShortDateFormat: String", "ctFormat", "Return system defined short date format"},
    {"function StringReplace(const ATargetString, AOldPattern, ANewPattern: string): String", "ctString",
     "Replace substring with a new string in a string"},
    {"function DataField(DataSetName: String; RecNo: Integer; FieldName: string): Variant;", "ctOther",
     "The DataField function returns the field value of given dataset"},
    {"function GetInvoiceStyle(InvoiceStyleID: Integer): Variant;", "ctOther",
     "The InvoiceStyle function returns the invoice style description"},
    {"function ValidHealthNumber(HealthNumber: string): Boolean;", "ctOther",
     "The ValidHealthNumber function returns if the health number is valid"},
    {"function GetVersionCode(HealthNumber: string): string;", "ctOther",
     "The GetVersionCode function returns the health number version code"},
    {"function ColorTooDark(AColor: TColor): Boolean;", "ctOther", "Detect if a color is too dark"},
    {"function GetFieldHeight(const AText, AFontName: string; AFontSize: Integer; AFieldWidth: Extended): Integer;",
     "ctOther", "The GetFieldHeight function returns the field height"},
    {"function GetReportHeaderAddress(const AStreet, ACity, ARegion, APostalCode: string; const ACountryID: Integer; "
     "const APhoneNo, AFaxNo, AEmail, AWebSite: string; const APhoneFaxAtALine: Boolean = False; const ATotalLines: "
     "Integer = 6): string;",
     "ctFormat", "The GetReportHeaderAddress function returns the report address"},
    {"function GetAddress(const AStreet, ACity, ARegion, APostalCode: string; const ACountryID, ALines: Integer): "
     "string;",
     "ctOther", "The GetAddress function returns the formatted address"},
};

// Missing, invalid and null arguments all read as empty text, so the dispatcher can ask for any
// position without counting the arguments first.
QString Text(const QVariantList &Args, int i)
{
    return i < Args.size() && Args[i].isValid() && !Args[i].isNull() ? Args[i].toString() : QString();
}

// Gives 0 for a missing or null argument and also for text that is no number, so a caller cannot
// tell these from a real 0.
int Int(const QVariantList &Args, int i)
{
    return i < Args.size() && Args[i].isValid() && !Args[i].isNull() ? Args[i].toInt() : 0;
}

// Every occurrence, letter case ignored.
QString ReplaceAll(const QString &ATarget, const QString &AOld, const QString &ANew)
{
    // Qt would insert the new text around every character if asked to replace an empty pattern.
    if (AOld.isEmpty())
        return ATarget;
    QString out = ATarget;
    // The text put in is not searched again, so replacing "a" by "aa" in "aba" gives "aabaa" and
    // ends there.
    return out.replace(AOld, ANew, Qt::CaseInsensitive);
}

// A string parameter reaches the template as a quoted expression.
QString QuotedExpression(const QString &AText)
{
    QString t = AText;
    // Quotes inside the text are doubled so that they do not end the expression early: O'Hare
    // becomes 'O''Hare', and empty text becomes ''.
    t.replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

} // namespace KalmoraCustomReportLocal

TKalmoraCustomReport::TKalmoraCustomReport(QObject *AOwner)
    : QObject(AOwner), FReport(std::make_unique<TKReport>()), FExportPath(DefaultExportPath())
{
    RegisterFunctions();
    // The engine's events are wrapped once here, and the job's own handlers are looked up when an
    // event arrives. They can therefore be assigned or changed after construction.
    FReport->OnBeginDoc = [this] {
        if (OnBeginDoc)
            OnBeginDoc();
    };
    FReport->OnEndDoc = [this] {
        if (OnEndDoc)
            OnEndDoc();
    };
    FReport->OnProgress = [this](TKReportProgress Kind, int Value) {
        // One engine event is split over three handlers: Start and Stop have their own, and every
        // other kind goes to OnProgress.
        const auto &handler = Kind == TKReportProgress::Start ? OnProgressStart
                              : Kind == TKReportProgress::Stop ? OnProgressStop
                                                                : OnProgress;
        if (handler)
            handler(FReport.get(), Kind, Value);
    };
}

TKalmoraCustomReport::~TKalmoraCustomReport()
{
    // The preview goes first because it points at the pages held by FReport. The datasets are
    // freed next, while the engine they are registered with still exists.
    ClosePreview();
    ClearDataSets();
    ClearParams();
}

void TKalmoraCustomReport::RegisterFunctions()
{
    RegisterTemplateFunctions(FReport->Functions());
    // The engine calls back with a name and its arguments. The job can be captured bare because it
    // owns the engine and so outlives this handler.
    FReport->Functions().OnCall = [this](const QString &Name, const QVariantList &Args) {
        return CallTemplateFunction(Name, Args);
    };
}

// Needs nothing from a particular job, so any function table can be filled with the same list.
void TKalmoraCustomReport::RegisterTemplateFunctions(TKReportFunctions &AFunctions)
{
    for (const auto &f : KalmoraCustomReportLocal::TemplateFunctions)
        AFunctions.Register(QString::fromUtf8(f.Declaration), QString::fromUtf8(f.Category),
                            QString::fromUtf8(f.Description));
}

QString TKalmoraCustomReport::RichTextToPlainText(const QVariant &ARichText)
{
    // Wrapped as the classic dialogs wrap it.
    return TKalmoraModuleForm::RtfToText(ARichText.toString(), 856);
}

QVariant TKalmoraCustomReport::CallTemplateFunction(const QString &AName, const QVariantList &Args)
{
    using namespace KalmoraCustomReportLocal;
    // Without resources every function gives an empty value, even DataField, which would not need
    // them.
    if (!FResources)
        return QVariant();
    // DataField reads the datasets registered with this job, so it is answered here.
    // ResourcesFunction has only the resources to work with.
    if (AName.compare(QLatin1String("DataField"), Qt::CaseInsensitive) == 0)
        return DataField(Text(Args, 0), Int(Args, 1), Text(Args, 2));
    if (AName.compare(QLatin1String("RichTextToPlainText"), Qt::CaseInsensitive) == 0)
        return RichTextToPlainText(Args.value(0));
    // The flag is not passed on: to a template, an unknown function and a known one without a
    // result both look like an empty value.
    bool known = false;
    return ResourcesFunction(*FResources, AName, Args, known);
}

QVariant TKalmoraCustomReport::ResourcesFunction(TKalmoraCustomReportResources &r, const QString &AName,
                                                 const QVariantList &Args, bool &AKnown)
{
    using namespace KalmoraCustomReportLocal;
    // Set before the branches and taken back only after the last of them. A known function that
    // returns an empty value thus still reports itself as known.
    AKnown = true;
    // Names match in any letter case, so a template may write formatcurrency as well as
    // FormatCurrency.
    auto is = [&](const char *Name) { return AName.compare(QLatin1String(Name), Qt::CaseInsensitive) == 0; };
    if (is("FormatCurrency"))
        return r.FormatCurrency(Args.value(0));
    if (is("FormatPhoneNumber"))
        return r.FormatPhoneNumber(Text(Args, 0));
    if (is("FormatPostalCode"))
        return r.FormatPostalCode(Text(Args, 0));
    if (is("FormatPostalCodeByCountry"))
        return r.FormatPostalCode(Text(Args, 0), Int(Args, 1));
    if (is("FormatPostalCodeByFormat"))
        return r.FormatPostalCodeByFormat(Text(Args, 0), Text(Args, 1));
    if (is("FormatSSN"))
        return r.FormatSSN(Text(Args, 0));
    // In the letters of the templates' FormatDateTime: the program's settings.
    if (is("LongDateFormat"))
        return FormatSettings().LongDateFormat;
    if (is("ShortDateFormat"))
        return FormatSettings().ShortDateFormat;
    if (is("StringReplace"))
        return ReplaceAll(Text(Args, 0), Text(Args, 1), Text(Args, 2));
    if (is("GetInvoiceStyle")) {
        // Checked here and not read through Int, which would turn a missing style into style 0 and
        // look up a name for it.
        if (Args.isEmpty() || !Args[0].isValid() || Args[0].isNull())
            return QVariant();
        return GetInvoiceStyleName(Args[0].toInt());
    }
    if (is("ValidHealthNumber"))
        return r.ValidHealthNumber(Text(Args, 0));
    if (is("GetVersionCode"))
        return r.GetVersionCode(Text(Args, 0));
    // Read as 64 bits and then cut to 32, so a colour stored as a negative number keeps its bit
    // pattern: -1 becomes 4294967295.
    if (is("ColorTooDark"))
        return r.ColorTooDark(quint32(Args.value(0).toLongLong()));
    if (is("GetFieldHeight"))
        return r.GetFieldHeight(Text(Args, 0), Text(Args, 1), Int(Args, 2), Args.value(3).toDouble());
    // The two optional arguments get their declared defaults here, false and 6, when the template
    // leaves them out. A line count that is passed but null reads as 0 and not as 6.
    if (is("GetReportHeaderAddress"))
        return r.GetReportHeaderAddress(Text(Args, 0), Text(Args, 1), Text(Args, 2), Text(Args, 3), Int(Args, 4),
                                        Text(Args, 5), Text(Args, 6), Text(Args, 7), Text(Args, 8),
                                        Args.size() > 9 && Args[9].toBool(), Args.size() > 10 ? Int(Args, 10) : 6);
    if (is("GetAddress"))
        return r.GetAddress(Text(Args, 0), Text(Args, 1), Text(Args, 2), Text(Args, 3), Int(Args, 4), Int(Args, 5));
    AKnown = false;
    return QVariant();
}

// ---------------------------------------------------------------- state

void TKalmoraCustomReport::SetJobID(const QString &Value)
{
    // An unchanged ID ends the call before the sub-reports are visited. AddReport does not hand
    // the ID over, so a sub-report added later gets it only with the next different value.
    if (Value == FJobID)
        return;
    FJobID = Value;
    for (const auto &sub : std::as_const(FReports))
        if (sub)
            sub->SetJobID(Value);
}

bool TKalmoraCustomReport::Terminated() const
{
    // The lock lets the flag be set from one thread while the run reads it in another.
    std::lock_guard<std::mutex> lock(FTerminatedLock);
    return FTerminated;
}

// BeforePrepare leaves this flag alone, so after Cancel the next run stops at its first check
// unless the flag is set back to false.
void TKalmoraCustomReport::SetTerminated(bool Value)
{
    std::lock_guard<std::mutex> lock(FTerminatedLock);
    FTerminated = Value;
}

QString TKalmoraCustomReport::CurrentPageNumber() const
{
    // The preview deletes itself when the user closes it, so FPreview has to be tested on each
    // use.
    return FPreview ? FPreview->CurrentPageNumber() : QString();
}

TKReportPreview *TKalmoraCustomReport::PreviewForm() const
{
    return FPreview.data();
}

TKalmoraCustomReport *TKalmoraCustomReport::Reports(int i) const
{
    // Null for an index out of range, and an entry in the list may be null too, so callers have to
    // test the result.
    return i >= 0 && i < FReports.size() ? FReports[i].data() : nullptr;
}

// ---------------------------------------------------------------- datasets and parameters

void TKalmoraCustomReport::AddDataSet(const QString &ADataSetName, TDataSet *ds)
{
    // The job takes over the dataset and frees it later. Names are matched in upper case, so
    // adding "linedata" replaces "LineData", while the engine is told each name as it was spelled.
    const QString key = ADataSetName.toUpper();
    auto it = FDataSets.find(key);
    if (it != FDataSets.end()) {
        // Copied before the erase, because the iterator is no use afterwards and the old name and
        // dataset are still needed.
        TDataSetEntry old = it->second;
        FDataSets.erase(it);
        FReport->RemoveDataSet(old.Name);
        // Disconnected before the delete below, or the dying dataset would call DropDataSet in the
        // middle of the replacement.
        QObject::disconnect(old.Watch);
        // Registering the same dataset again under its name must not free it, since it goes
        // straight back in.
        if (old.DataSet != ds)
            delete old.DataSet;
    }
    // A null dataset, as OpenQuery gives without resources, removes the old entry and leaves the
    // name unregistered.
    if (!ds)
        return;
    TDataSetEntry entry;
    entry.Name = ADataSetName;
    entry.DataSet = ds;
    // Freed by another owner: the entry goes with it.
    entry.Watch = QObject::connect(ds, &QObject::destroyed, this, [this, ds] { DropDataSet(ds); });
    FDataSets.emplace(key, entry);
    // Not closed by the engine at the end of a run: closing an in-memory
    // table drops its rows, and later batches, TotalPages' second pass and
    // DataField still read them. The job frees them instead.
    FReport->AddDataSet(ADataSetName, ds, false);
}

void TKalmoraCustomReport::DropDataSet(TDataSet *ADataSet)
{
    // Runs while the dataset is being destroyed, so the pointer is only compared, never followed,
    // and nothing is deleted here.
    for (auto it = FDataSets.begin(); it != FDataSets.end(); ++it)
        if (it->second.DataSet == ADataSet) {
            FReport->RemoveDataSet(it->second.Name);
            FDataSets.erase(it);
            return;
        }
}

void TKalmoraCustomReport::ClearDataSets()
{
    // The entries are moved out first, so anything set off by a delete finds the map already
    // empty. The clear that follows is there because a moved-from map is not guaranteed to be
    // empty.
    auto sets = std::move(FDataSets);
    FDataSets.clear();
    for (auto &[key, entry] : sets) {
        // The order matters: the watch is cut so that DropDataSet is not called, the engine
        // forgets the dataset, and only then is it freed. The engine is never left with a pointer
        // to a freed dataset.
        QObject::disconnect(entry.Watch);
        FReport->RemoveDataSet(entry.Name);
        delete entry.DataSet;
    }
}

TDataSet *TKalmoraCustomReport::DataSetByName(const QString &AName) const
{
    auto it = FDataSets.find(AName.toUpper());
    return it == FDataSets.end() ? nullptr : it->second.DataSet;
}

void TKalmoraCustomReport::AddParam(const QString &ParamName, TKalmoraReportParamType Kind, const QVariant &Value)
{
    // Creates an empty slot for a new name. For a known one the object is reused and keeps its
    // first spelling, so a pointer from FindParam stays good until ClearParams.
    auto &param = FParams[ParamName.toUpper()];
    if (!param) {
        param = std::make_unique<TKalmoraReportParam>();
        param->Name = ParamName;
    }
    param->Kind = Kind;
    // Text values may be rewritten for the report header; other kinds are stored as given. The
    // list of offices is passed as a function, so it is not fetched before something asks for it.
    param->Value = Kind == rptString
                       ? KalmoraReportHeaderValue(ParamName, Value, [this] { return OfficesOfAllLocations(); })
                       : Value;
}

QString TKalmoraCustomReport::OfficesOfAllLocations()
{
    // Kept for the life of the job, even when the result is empty, so batches do not repeat the
    // lookup. ClearParams does not reset it.
    if (!FOfficesOfAllLocations) {
        // The report's resources carry its session, not the user's rights:
        // those are the signed-in program's.
        const TKalmoraGlobalResources *global = GlobalResources();
        // The signed-in user counts only if he is also the user of the report's session. Otherwise
        // no user is passed on and another person's rights are not applied.
        const TKalmoraUser *user = global && FResources && global->User()->ID() == FResources->Session().UserID
                                       ? global->User()
                                       : nullptr;
        // The function passed here uses the user and the resources without a test, so it may be
        // called only when there is a user.
        FOfficesOfAllLocations = KalmoraOfficesOfAllLocations(user, ReportID(), [&] {
            return VarToLines(FResources->CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("UserLocations"),
                                                   {ReportID(), user->ID()}));
        });
    }
    return *FOfficesOfAllLocations;
}

void TKalmoraCustomReport::ClearParams()
{
    FParams.clear();
}

TKalmoraReportParam *TKalmoraCustomReport::FindParam(const QString &ParamName) const
{
    auto it = FParams.find(ParamName.toUpper());
    return it == FParams.end() ? nullptr : it->second.get();
}

void TKalmoraCustomReport::PublishParams()
{
    // Emptied first, so a parameter that only the previous batch had does not reach this one.
    FReport->ClearVariables();
    // The group is entered first, with a leading blank and no value; the parameters below then
    // name it without the blank.
    FReport->SetVariable(QString(), QStringLiteral(" Parameters"), QVariant());
    for (const auto &[key, p] : FParams) {
        // Only text is quoted. Numbers, dates and booleans are passed as values and keep their
        // type.
        if (p->Kind == rptString)
            FReport->SetVariable(QStringLiteral("Parameters"), p->Name,
                                 KalmoraCustomReportLocal::QuotedExpression(p->Value.toString()));
        else
            FReport->SetVariable(QStringLiteral("Parameters"), p->Name, p->Value);
    }
}

// ---------------------------------------------------------------- sub-reports

void TKalmoraCustomReport::AddReport(TKalmoraCustomReport *AReport)
{
    // A report listed in itself would make PrepareReports call itself without end, and one listed
    // twice would have its pages copied twice.
    if (!AReport || AReport == this || FReports.contains(AReport))
        return;
    FReports.append(AReport);
    // Resources are lent only to a sub-report that has none. The sub-report itself is not owned:
    // dropping it from the list does not free it.
    if (!AReport->Resources())
        AReport->SetResources(FResources);
}

void TKalmoraCustomReport::RemoveReport(TKalmoraCustomReport *AReport)
{
    if (!AReport)
        return;
    FReports.removeAll(AReport);
    // Takes the resources back only if they are the job's; a sub-report that works with others
    // keeps them.
    if (AReport->Resources() == FResources)
        AReport->SetResources(nullptr);
}

// Only forgets the sub-reports. Unlike RemoveReport it leaves them the resources they were lent.
void TKalmoraCustomReport::ClearReports()
{
    FReports.clear();
}

// ---------------------------------------------------------------- forwarders

QVariant TKalmoraCustomReport::CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args)
{
    // This and the forwarders below give an empty or null result when there are no resources, so
    // callers need no test before the call. AddDataSet accepts the null.
    return FResources ? FResources->CallFunc(AServiceName, AFunc, Args) : QVariant();
}

TDataSet *TKalmoraCustomReport::OpenQuery(const QString &AServiceName, const QString &AFunc,
                                          const QStringList &Params, const QVariantList &Args)
{
    return FResources ? FResources->OpenQuery(AServiceName, AFunc, Params, Args) : nullptr;
}

TDataSet *TKalmoraCustomReport::OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args)
{
    return FResources ? FResources->OpenQuery(AServiceName, AFunc, Args) : nullptr;
}

TDataSet *TKalmoraCustomReport::CreateQuery(const QString &AServiceName, const QString &AFunc,
                                            const QStringList &Params, const QVariantList &Args)
{
    return FResources ? FResources->CreateQuery(AServiceName, AFunc, Params, Args) : nullptr;
}

TDataSet *TKalmoraCustomReport::CreateTable(const QString &AServiceName, const QString &AFunc)
{
    return FResources ? static_cast<TDataSet *>(FResources->CreateTable(AServiceName, AFunc)) : nullptr;
}

// ---------------------------------------------------------------- hooks

void TKalmoraCustomReport::StopReport()
{
    // Stops only this job's engine. Cancel also sets the flag that keeps the next batch from
    // starting and passes the stop on to the sub-reports.
    FReport->Cancel();
}

bool TKalmoraCustomReport::PrepareDatasets(int)
{
    // True even without resources: false would mean that the batch has no data and is to be
    // skipped.
    if (!FResources)
        return true;
    const TKalmoraGlobalSettings *settings = FResources->GlobalSettings();
    // These are added again for each batch, because PrepareReportTemplate clears all parameters
    // before it calls this. An override that leaves out the base call loses them, and the title
    // dataset too.
    AddParam(QStringLiteral("IsUSEdition"), rptBoolean, FResources->CountryID() == 2);
    AddParam(QStringLiteral("IsVelmara"), rptBoolean, settings && settings->Edition() == 1);
    AddParam(QStringLiteral("IsFaxing"), rptBoolean, FFaxing);
    AddParam(QStringLiteral("IsDeveloppingMode"), rptBoolean, false);
    AddParam(QStringLiteral("UseRVU"), rptBoolean, settings && settings->UseRVU());
    AddDataSet(QStringLiteral("LocationInfoData"),
               OpenQuery(KalmoraCustomReportLocal::ServiceLookup, QStringLiteral("ReportTitleInfo"), {QStringLiteral("LocationID")},
                         {FResources->TitleLocationID()}));
    return true;
}

void TKalmoraCustomReport::UseChosenTitleLocation(int ALocationID, bool AOpenNow)
{
    // Nothing to do for "all" (-1), for no location (0) or for the one PrepareDatasets has already
    // queried. This has to be called after the base PrepareDatasets, which would otherwise replace
    // the chosen location again.
    if (!FResources || ALocationID <= 0 || ALocationID == FResources->TitleLocationID())
        return;
    const QString func = QStringLiteral("ReportTitleInfo");
    const QStringList names{QStringLiteral("LocationID")};
    // The new dataset takes the name of the old one, which AddDataSet frees. When it is not opened
    // now, only the query is created.
    AddDataSet(QStringLiteral("LocationInfoData"),
               AOpenNow ? OpenQuery(KalmoraCustomReportLocal::ServiceLookup, func, names, {ALocationID})
                        : CreateQuery(KalmoraCustomReportLocal::ServiceLookup, func, names, {ALocationID}));
}

bool TKalmoraCustomReport::MultipleSites() const
{
    return FResources && FResources->GlobalSettings() && FResources->GlobalSettings()->AllowMultipleSites();
}

void TKalmoraCustomReport::AddHeaderPeriod(const QDate &AStart, const QDate &AEnd)
{
    // The dates are passed as finished text and not as date values, so the template prints them as
    // they are and an open end shows as nothing.
    AddParam(QStringLiteral("StartDate"), rptString, HeaderDate(AStart));
    AddParam(QStringLiteral("EndDate"), rptString, HeaderDate(AEnd));
}

QString TKalmoraCustomReport::HeaderDate(const QDate &ADate)
{
    // An invalid date and one whose day number is 0 or less both count as no date and give empty
    // text.
    return ADate.isValid() && DateToDayNumber(ADate) > 0 ? FieldFormat::DisplayDate(ADate) : QString();
}

QString TKalmoraCustomReport::FilterText(int AID, const QString &AAll, const QString &APrefix, const QString &AName)
{
    // Only -1 means all. With the prefix "Provider: " and the name "North", ID 7 gives "Provider:
    // North", and so does ID 0.
    return AID == -1 ? AAll : APrefix + AName;
}

std::pair<int, QString> TKalmoraCustomReport::BatchProviderOf(const TStringList *APerProvider, int ABatchIndex,
                                                              int AProviderID, const QString &AProviderName)
{
    int id = AProviderID;
    QString name = AProviderName;
    // With a list there is one batch per line, and the provider passed in is ignored. The line
    // "North=12" gives 12 and "Provider: North"; a value that is no number gives 0, and -1 gives
    // "All Providers" whatever the name. The index must be that of an existing line.
    if (APerProvider) {
        bool ok = false;
        id = APerProvider->ValueFromIndex(ABatchIndex).toInt(&ok);
        id = ok ? id : 0;
        name = APerProvider->Names(ABatchIndex);
    }
    return {id, FilterText(id, QStringLiteral("All Providers"), QStringLiteral("Provider: "), name)};
}

bool TKalmoraCustomReport::BeforePrint()
{
    // An override that returns false stops the printing before anything is prepared.
    ClosePreview();
    return true;
}

void TKalmoraCustomReport::AfterPrint()
{
    // Print calls this even when nothing was printed or an error is on its way out, so the log
    // records the attempt and not the result.
    if (FResources && FResources->GlobalSettings() && FResources->GlobalSettings()->RecordViewLog())
        Log(0);
}

bool TKalmoraCustomReport::BeforePreview()
{
    // Leaves an open preview alone; BeforePrepare closes it once the new run really starts.
    return true;
}

void TKalmoraCustomReport::AfterPreview()
{
    if (FResources && FResources->GlobalSettings() && FResources->GlobalSettings()->RecordViewLog())
        Log(0);
}

bool TKalmoraCustomReport::WriteOptions(QDomElement &)
{
    // False means there are no options, and SaveOptions then stores nothing. An override has to
    // return true for what it wrote to be kept.
    return false;
}

void TKalmoraCustomReport::AddReportPages(TKalmoraCustomReport *AReport)
{
    if (!AReport || AReport == this)
        return;
    // Only the sub-report's own batches: the pages its own PrepareReports
    // appended from its sub-reports come through the recursion below, once.
    const TKPreparedPages &from = AReport->FReport->PreparedPages();
    // A negative count means no count has been taken, and then all pages are used. The smaller
    // number is taken so that the loop cannot run past the pages present.
    const int own = AReport->FOwnPageCount < 0 ? from.Count() : std::min(AReport->FOwnPageCount, from.Count());
    TKPreparedPages &to = FReport->PreparedPages();
    // Taken before any page is added. With 3 pages already here, an outline entry for page 1 of
    // the sub-report moves to page 4.
    const int offset = to.Count();
    for (int i = 0; i < own; ++i)
        to.Pages.push_back(from.Pages[size_t(i)]);
    // Entries for pages beyond the sub-report's own are left out, since they belong to its
    // sub-reports and come with the recursion.
    for (const TKOutlineItem &item : from.Outline)
        if (item.Page < own) {
            TKOutlineItem moved = item;
            moved.Page += offset;
            to.Outline.push_back(moved);
        }
    // Adds to this job's pages at every depth, so the whole tree ends up in one list: each
    // report's own pages, then those of its sub-reports in list order. A null entry is turned away
    // at the top.
    for (const auto &sub : std::as_const(AReport->FReports))
        AddReportPages(sub);
}

bool TKalmoraCustomReport::BeforePrepare()
{
    // False ends the run before anything is cleared, so the pages of the last run are still there.
    if (!FResources)
        return false;
    // An open preview shows the pages about to be cleared.
    ClosePreview();
    // Everything of the last run goes except the cached templates, which later runs use again.
    ClearDataSets();
    ClearParams();
    FReport->ClearVariables();
    FReport->PreparedPages().Clear();
    FOwnPageCount = 0;
    return true;
}

void TKalmoraCustomReport::AfterPrepare() {}

bool TKalmoraCustomReport::PrepareReportTemplate(int ABatchIndex)
{
    const QString name = ReportName(ABatchIndex);
    // No name means no such batch. It returns before the clearing below, so the datasets of the
    // batch before stay registered.
    if (name.isEmpty())
        return false;
    // The previous batch is freed only now, not when its pages are done. After the last batch its
    // datasets therefore stay readable until the next run.
    ClearDataSets();
    ClearParams();
    QByteArray text;
    bool loaded = false;
    // The data comes before the template, so a batch without data costs no template load.
    if (PrepareDatasets(ABatchIndex)) {
        const QString key = name.toUpper();
        auto cached = FTemplates.find(key);
        if (cached != FTemplates.end()) {
            text = cached->second;
            loaded = true;
        } else if (FResources) {
            // Only a template that was really loaded is cached; a failed load is tried again the
            // next time.
            if (std::unique_ptr<QBuffer> stream = FResources->LoadReport(name)) {
                text = stream->data();
                FTemplates[key] = text;
                loaded = true;
            }
        }
    }
    if (!loaded) {
        // PrepareDatasets may have registered some things before it gave up, and these are dropped
        // so that a skipped batch leaves nothing behind.
        ClearDataSets();
        ClearParams();
        return false;
    }
    FReport->SetTemplateName(name);
    FReport->LoadFromXml(text, name);
    // Published after the load because it clears all variables first: what the template sees are
    // this batch's values, not any left by loading.
    PublishParams();
    return true;
}

bool TKalmoraCustomReport::CheckTerminated()
{
    // Lets a click on Cancel come through between two steps. A job marked thread-safe does not
    // handle window messages and only reads the flag.
    if (!FThreadSafe)
        QCoreApplication::processEvents();
    return Terminated();
}

bool TKalmoraCustomReport::PrepareReport()
{
    if (!BeforePrepare())
        return false;
    for (int i = 0; i < FBatchCount; ++i) {
        // Checked before each batch. Once BeforePrepare has agreed, each return from here on calls
        // AfterPrepare first.
        if (CheckTerminated()) {
            StopReport();
            AfterPrepare();
            return false;
        }
        if (!PrepareReportTemplate(i))
            continue; // a batch without template or data is skipped
        // Later batches append their pages to the first's.
        if (!FReport->PrepareReport(i > 0)) {
            FOwnPageCount = FReport->PreparedPages().Count();
            AfterPrepare();
            return false;
        }
    }
    // Counted before PrepareReports appends other pages, so AddReportPages can later tell this
    // report's own pages from those of its sub-reports.
    FOwnPageCount = FReport->PreparedPages().Count();
    AfterPrepare();
    return true;
}

bool TKalmoraCustomReport::PrepareReports()
{
    // Each sub-report prepares its whole subtree, and the first failure or a cancel ends the run.
    // With sub-reports B and C under A, the order of work is B, C, A, but the pages come out as A,
    // B, C.
    for (const auto &sub : std::as_const(FReports)) {
        if (CheckTerminated()) {
            StopReport();
            return false;
        }
        if (sub && !sub->PrepareReports())
            return false;
    }
    // Has to come before the copying, because it clears the page list.
    if (!PrepareReport())
        return false;
    for (const auto &sub : std::as_const(FReports)) {
        if (CheckTerminated()) {
            StopReport();
            return false;
        }
        AddReportPages(sub);
    }
    return true;
}

// ---------------------------------------------------------------- output

TKPrintOptions TKalmoraCustomReport::PrintOptions() const
{
    TKPrintOptions o;
    o.PrinterName = PrinterName;
    o.Collate = Collate;
    o.Copies = Copies;
    o.PageNumbers = PageNumbers;
    // 1 prints odd pages, 2 even ones and any other value all of them.
    o.PrintPages = PrintPages == 1 ? TKPrintPages::Odd : PrintPages == 2 ? TKPrintPages::Even : TKPrintPages::All;
    o.Duplex = Duplex;
    o.Reverse = Reverse;
    // Kept within 0 to 3 before the cast, so a stored 9 becomes 3 and not a mode that does not
    // exist.
    o.Mode = TKPrintMode(std::clamp(PrintMode, 0, 3));
    o.PageSize = PageSize;
    o.Bin = -1;
    // Without a paper source or template pages the tray stays at -1. Otherwise " 4 " gives tray 4,
    // and a name such as "Tray 2" is no number and gives 7.
    if (!PaperSources.isEmpty() && !FReport->Template().Pages.empty()) {
        bool number = false;
        const int bin = PaperSources.trimmed().toInt(&number);
        o.Bin = number ? bin : 7; // 7: the printer picks the tray itself
    }
    return o;
}

bool TKalmoraCustomReport::PrintPreparedPages(const TKPrintOptions &AOptions)
{
    // The lambda does the real printing and is handed to the seam with its arguments, so the call
    // to the printer sits in one place.
    return Seams::Call(
        KalmoraReportSeams::PrintJob,
        [](const TKPreparedPages &APages, const TKPrintOptions &AOptions) { return PrintReport(APages, AOptions); },
        FReport->PreparedPages(), AOptions);
}

// False means only that the printing itself failed. A refused call, a failed preparation and a
// report without pages all return true, so the result does not prove that paper came out.
bool TKalmoraCustomReport::Print()
{
    // Preparing lets window messages through (for Cancel): a second click on
    // Print or Preview meanwhile is refused, not run inside the first.
    if (FRunning || !BeforePrint())
        return true;
    const TFlagScope running(FRunning);
    bool printed = true;
    try {
        // Without pages no print job is started.
        if (PrepareReports() && FReport->PreparedPages().Count() > 0)
            printed = PrintPreparedPages(PrintOptions());
    } catch (...) {
        // The same two steps as on the normal way out, so the log and the options are also written
        // when the run fails. The error then goes on to the caller.
        AfterPrint();
        SaveOptions();
        throw;
    }
    AfterPrint();
    SaveOptions();
    return printed;
}

void ShowReportPreviewWindow(TKReportPreview *APreview)
{
    // Read before the preview is shown, because the preview becomes the active window afterwards.
    QWidget *opener = QApplication::activeWindow();
    // While a modal dialog is open, a plain window would get no input. The modality has to be set
    // before the window is shown.
    if (QApplication::activeModalWidget())
        APreview->setWindowModality(Qt::ApplicationModal);
    auto *close = new QAction(APreview);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    // Escape works wherever the focus is in the preview. The action belongs to the window and goes
    // with it.
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, APreview, &QWidget::close);
    APreview->addAction(close);
    // The preview opens maximised on the screen of the window it comes
    // from; its own size is the one it returns to.
    QScreen *screen = opener ? opener->screen() : QGuiApplication::primaryScreen();
    if (screen)
        APreview->setGeometry(screen->availableGeometry());
    APreview->showMaximized();
    APreview->raise();
    APreview->activateWindow();
}

void TKalmoraCustomReport::Preview()
{
    if (FRunning || !BeforePreview())
        return;
    const TFlagScope running(FRunning);
    try {
        if (PrepareReports() && FReport->PreparedPages().Count() > 0) {
            // Any window still open is removed before FPreview is overwritten, as nothing would
            // point to it afterwards.
            ClosePreview();
            FPreview = new TKReportPreview;
            FPreview->setAttribute(Qt::WA_DeleteOnClose);
            FPreview->setWindowTitle(KalmoraCustomReportLocal::PreviewCaption(ReportName(0)));
            // The window gets a pointer to the job's pages. That is why every step that clears or
            // rebuilds them closes the preview first.
            FPreview->SetPages(&FReport->PreparedPages());
            FPreview->PrintOptions() = PrintOptions();
            // The user prints from the preview: the print dialog is his.
            FPreview->PrintOptions().ShowDialog = true;
            // Called later from the open window, when FRunning is normally free again and
            // ExportFile takes the pages as shown. The plain file name places the file in the
            // export folder.
            FPreview->OnExportPDF = [this] { ExportPDFFile(ReportName(0) + QStringLiteral(".pdf"), true); };
            FPreview->OnExportXLS = [this] { ExportXLSFile(ReportName(0) + QStringLiteral(".xls"), true); };
            FPreview->OnExportXLSX = [this] { ExportXLSXFile(ReportName(0) + QStringLiteral(".xlsx"), true); };
            FPreview->Refresh();
            ShowReportPreviewWindow(FPreview);
            // Called only when a window was opened, not when there were no pages.
            if (OnPreview)
                OnPreview();
        }
    } catch (...) {
        AfterPreview();
        SaveOptions();
        throw;
    }
    AfterPreview();
    SaveOptions();
}

void TKalmoraCustomReport::Design()
{
    if (FRunning)
        return;
    ClosePreview();
    if (!BeforePrepare())
        return;
    const TFlagScope running(FRunning);
    try {
        // Designs the first batch's template with its data registered. If that batch has no data
        // or no template, the designer does not open. Sub-reports are not prepared.
        if (PrepareReportTemplate(0) && FResources)
            FResources->DesignReport(*FReport, PrintOptions());
    } catch (...) {
        ClosePreview();
        AfterPrepare();
        throw;
    }
    ClosePreview();
    AfterPrepare();
}

bool TKalmoraCustomReport::OnSaveReport(TKReport *Report, bool)
{
    if (!FResources)
        return false;
    // Without a report from the caller, the job's own is saved.
    TKReport &report = Report ? *Report : *FReport;
    QByteArray text = report.Template().Source;
    QBuffer stream(&text);
    stream.open(QIODevice::ReadOnly);
    FResources->SaveReport(report.TemplateName(), stream);
    // Without this the next run would still use the old cached text. It comes after the save, so
    // an error thrown there leaves the cache as it was.
    FTemplates[report.TemplateName().toUpper()] = text;
    return true;
}

QString TKalmoraCustomReport::DefaultExportPath()
{
    // The user's own documents: the program's folder is read-only once installed.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    // The closing slash is needed because ExportFileName simply puts the file name behind this
    // path.
    return documents + QLatin1Char('/') + GetVendorFolderName() + QStringLiteral("Exports/");
}

QString TKalmoraCustomReport::ExportFileName(const QString &AFileName) const
{
    QString file = AFileName;
    // "Fees.pdf" goes to the export folder, while a full path is kept. Missing folders are
    // created, and if that fails it shows only when the file is written.
    if (QFileInfo(file).isRelative())
        file = FExportPath + file;
    QDir().mkpath(QFileInfo(file).absolutePath());
    return file;
}

bool TKalmoraCustomReport::ExportFile(const QString &AFileName, bool OpenAfterExport,
                                      const std::function<bool(const TKPreparedPages &, const QString &)> &AExport)
{
    // Refused while a run is going on, since the pages are then still being built.
    if (!FResources || FRunning)
        return false;
    const TFlagScope running(FRunning);
    // From the open preview as shown; otherwise the report is made first.
    if (!FPreview && !PrepareReports())
        return false;
    const QString file = ExportFileName(AFileName);
    const bool ok = AExport(FReport->PreparedPages(), file);
    // Opened only after a successful export, so an older file of that name is not shown as the new
    // one. Whether it could be opened does not change the result.
    if (ok && OpenAfterExport)
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
    return ok;
}

bool TKalmoraCustomReport::ExportPDFFile(const QString &AFileName, bool OpenAfterExport, const QString &APageNumbers)
{
    return ExportFile(AFileName, OpenAfterExport, [&](const TKPreparedPages &Pages, const QString &File) {
        // A copy, so the page numbers and title set here do not change the shared settings. The
        // resources need no test, because ExportFile calls this only after its own.
        TKPdfExportOptions o = FResources->PDFExport();
        o.PageNumbers = APageNumbers;
        o.Title = ReportName(0);
        return ExportReportPDF(Pages, File, o);
    });
}

bool TKalmoraCustomReport::ExportXLSFile(const QString &AFileName, bool OpenAfterExport, const QString &APageNumbers)
{
    return ExportFile(AFileName, OpenAfterExport, [&](const TKPreparedPages &Pages, const QString &File) {
        TKSheetExportOptions o = FResources->XLSExport();
        o.PageNumbers = APageNumbers;
        return ExportReportXLS(Pages, File, o);
    });
}

bool TKalmoraCustomReport::ExportXLSXFile(const QString &AFileName, bool OpenAfterExport, const QString &APageNumbers)
{
    return ExportFile(AFileName, OpenAfterExport, [&](const TKPreparedPages &Pages, const QString &File) {
        TKSheetExportOptions o = FResources->XLSXExport();
        o.PageNumbers = APageNumbers;
        // The time of this export, set anew for each file.
        o.CreationTime = QDateTime::currentDateTime();
        return ExportReportXLSX(Pages, File, o);
    });
}

bool TKalmoraCustomReport::ExportPDFStream(QIODevice *AStream, bool APrepare, const QString &APageNumbers)
{
    if (!AStream || !FResources)
        return false;
    // With APrepare false the pages already there are written, for a caller that has just made
    // them.
    if (APrepare && !PrepareReports())
        return false;
    // Opened for reading as well as writing because the caller reads the result back. A stream
    // that is already open keeps its mode.
    if (!AStream->isOpen())
        AStream->open(QIODevice::ReadWrite);
    TKPdfExportOptions o = FResources->PDFExport();
    o.PageNumbers = APageNumbers;
    o.Title = ReportName(0);
    const bool ok = ExportReportPDF(FReport->PreparedPages(), *AStream, o);
    // Back to the start, so the caller can read at once. The stream is left open.
    AStream->seek(0);
    return ok;
}

QString TKalmoraCustomReport::ExportData(TStrings &)
{
    // The base adds no lines to the list and answers with the first batch's report name.
    return ReportName(0);
}

void TKalmoraCustomReport::Cancel()
{
    ClosePreview();
    StopReport();
    // The engine's stop ends only the work in hand; this flag is what CheckTerminated finds before
    // the next batch or sub-report.
    SetTerminated(true);
    for (const auto &sub : std::as_const(FReports))
        if (sub)
            sub->Cancel();
}

void TKalmoraCustomReport::ClosePreview()
{
    // Deleted at once and not merely closed, because callers go on to clear the pages the window
    // is reading.
    if (FPreview)
        delete FPreview.data();
    FPreview = nullptr;
}

// ---------------------------------------------------------------- run log and options

void TKalmoraCustomReport::WriteLog(TKalmoraCustomReport *AReport, int AccessMode)
{
    // A report without a positive ID is not logged, though Log still goes on to its sub-reports.
    if (!AReport || AReport->ReportID() <= 0)
        return;
    CallFunc(KalmoraCustomReportLocal::ServiceReport, QStringLiteral("LogReport"),
             {AReport->ReportID(), QDateTime::currentDateTime(), AccessMode});
}

void TKalmoraCustomReport::Log(int AccessMode)
{
    // Each through this job's WriteLog, so an override covers the whole tree.
    std::function<void(TKalmoraCustomReport *)> walk = [&](TKalmoraCustomReport *AReport) {
        WriteLog(AReport, AccessMode);
        for (const auto &sub : std::as_const(AReport->FReports))
            if (sub && sub != AReport)
                walk(sub);
    };
    walk(this);
}

void TKalmoraCustomReport::SaveOptions()
{
    if (!FResources || ReportID() <= 0)
        return;
    // The -1 asks for the report's name outside any batch, so each ReportName has to cope with an
    // index that is no real batch.
    const QString name = ReportName(-1);
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"utf-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("report"));
    root.setAttribute(QStringLiteral("name"), name);
    doc.appendChild(root);
    if (!WriteOptions(root))
        return;
    // The -1 keeps Qt from adding indents and line breaks of its own.
    QString text = doc.toString(-1);
    // Only the break the declaration ends with goes: a line break inside an
    // option value (a comment, a list) is part of the value.
    if (const qsizetype end = text.indexOf(QLatin1String("?>")); end >= 0 && text.mid(end + 2, 1) == u"\n")
        text.remove(end + 2, 1);
    // Text of 4096 characters is still saved and one of 4097 is not saved at all, as a cut would
    // leave broken XML.
    if (text.size() <= 4096)
        FResources->SaveOptions(ReportID(), name, text);
}

void TKalmoraCustomReport::WriteOption(QDomElement *Node, const QString &Name, const QString &Value)
{
    if (!Node || Node->isNull())
        return;
    // An option written twice replaces its first value, so each name has one element.
    QDomElement child = Node->firstChildElement(Name);
    if (child.isNull()) {
        child = Node->ownerDocument().createElement(Name);
        Node->appendChild(child);
    }
    while (child.hasChildNodes())
        child.removeChild(child.firstChild());
    // Added as a text node, so characters such as < and & are escaped when the document is written
    // out.
    child.appendChild(Node->ownerDocument().createTextNode(Value));
}

// A bare string literal as the value would land here, because C++ prefers pointer to bool over a
// conversion to QString. Text values have to be passed as QString.
void TKalmoraCustomReport::WriteOption(QDomElement *Node, const QString &Name, bool Value)
{
    WriteOption(Node, Name, BoolToYN(Value));
}

// ---------------------------------------------------------------- data helpers

QVariant TKalmoraCustomReport::DataField(const QString &DataSetName, int RecNo, const QString &FieldName)
{
    // Records count from 1, and a lower number is turned away before the dataset is looked up.
    return RecNo < 1 ? QVariant() : DataFieldOf(DataSetByName(DataSetName), RecNo, FieldName);
}

QVariant TKalmoraCustomReport::DataFieldOf(TDataSet *ds, int RecNo, const QString &FieldName)
{
    if (RecNo < 1 || !ds)
        return QVariant();
    // A dataset that was only created is opened on first use.
    if (!ds->Active())
        ds->Open();
    TField *field = ds->FindField(FieldName);
    if (!field)
        return QVariant();
    ds->First();
    if (ds->IsEmpty() || RecNo > ds->RecordCount())
        return QVariant();
    // Record 3 is two steps from the first. The dataset stays on that record afterwards, so the
    // call moves the position for anyone else reading it.
    ds->MoveBy(RecNo - 1);
    return field->Value();
}

int TKalmoraCustomReport::SelectedPageCount(const QString &APageNumbers, int APageCount)
{
    // Empty or blank text selects every page.
    if (APageNumbers.trimmed().isEmpty())
        return APageCount;
    try {
        return int(ParsePageRanges(APageNumbers, APageCount).size());
    } catch (const EReportError &) {
        // Text that cannot be read as page ranges counts as no pages, so a caller can test what
        // was typed without catching an error.
        return 0;
    }
}

bool TKalmoraCustomReport::TemplateCached(const QString &AName) const
{
    // Only looks in the cache and loads nothing; false does not mean that there is no such
    // template.
    return FTemplates.count(AName.toUpper()) > 0;
}
