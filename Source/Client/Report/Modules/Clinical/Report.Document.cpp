#include "Modules/Clinical/Report.Document.h"

#include "DB.h"
#include "KalmoraGlobals.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDomElement>
#include <QFont>
#include <QTextLayout>
#include <memory>

namespace ReportDocumentLocal {

constexpr int DefaultWidth = 121;
constexpr int Columns = 24;
constexpr qsizetype MaxIDText = 4096;
// The built-in forms' templates and datasets, kinds -1 to -5.
const char *const BuiltInForms[] = {"InitialEvaluation", "CervicalEvaluation", "LumbarEvaluation", "ReEvaluation",
                                    "DischargeSummary"};

// Long texts wrap alike on every workstation: a font the program installs
// with itself, at a size in pixels.
QFont WrapFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

int WidthOf(const QString &AWidth)
{
    bool ok = false;
    const int width = AWidth.trimmed().toInt(&ok);
    return std::abs(ok ? width : DefaultWidth);
}

// The display lines of AValue in a column of AWidth pixels: each with the
// offset where the next one starts.
QList<std::pair<QString, qsizetype>> DisplayLines(const QString &AValue, int AWidth)
{
    QList<std::pair<QString, qsizetype>> lines;
    const QFont font = WrapFont();
    qsizetype start = 0;
    while (start <= AValue.size()) {
        qsizetype end = AValue.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = AValue.size();
        const QString paragraph = AValue.mid(start, end - start).remove(QLatin1Char('\r'));
        QTextLayout layout(paragraph, font);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(AWidth);
            const qsizetype next = start + line.textStart() + line.textLength();
            lines.append({paragraph.mid(line.textStart(), line.textLength()), next});
        }
        layout.endLayout();
        if (paragraph.isEmpty())
            lines.append({QString(), end});
        // The last line of a paragraph goes on after its line break.
        lines.last().second = end + 1;
        start = end + 1;
    }
    return lines;
}

QString CellName(int AColumn)
{
    return QStringLiteral("COL%1").arg(AColumn, 2, 10, QLatin1Char('0'));
}

// The column number of a "COLnn" field, 0 for any other field.
int ColumnOf(const QString &AFieldName)
{
    return AFieldName.startsWith(QLatin1String("COL")) ? AFieldName.mid(3, 2).toInt() : 0;
}

} // namespace ReportDocumentLocal

const QString TKalmoraCustomDocumentReport::LongTextMarker = QStringLiteral("<$TYPE=L$>");

void TKalmoraCustomDocumentReport::ExtractPath(const QString &APath, int &ADocumentID, int &ADocNameID,
                                               QString &AFileType)
{
    ADocumentID = -1;
    ADocNameID = 0;
    AFileType.clear();
    const qsizetype equals = APath.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return;
    bool ok = false;
    const int id = APath.left(equals).trimmed().toInt(&ok);
    ADocumentID = ok ? id : -1;
    const QString rest = APath.mid(equals + 1).trimmed();
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    const int kind = (dot < 0 ? rest : rest.left(dot)).trimmed().toInt(&ok);
    ADocNameID = ok ? kind : 0;
    if (dot >= 0)
        AFileType = rest.mid(dot + 1).trimmed().toUpper();
}

QString TKalmoraCustomDocumentReport::CellOption(const QString &AText, const QString &AName)
{
    for (const QString &pair : AText.split(QLatin1Char(','))) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals >= 0 && pair.left(equals) == AName)
            return pair.mid(equals + 1);
    }
    return QString();
}

bool TKalmoraCustomDocumentReport::NoPendingText(const QString &AText)
{
    if (AText.trimmed().isEmpty())
        return true;
    for (const QString &line : AText.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed != LongTextMarker)
            return false;
    }
    return true;
}

QString TKalmoraCustomDocumentReport::WrapFirstLine(const QString &AValue, const QString &AWidth)
{
    const auto lines = ReportDocumentLocal::DisplayLines(AValue, ReportDocumentLocal::WidthOf(AWidth));
    return lines.isEmpty() ? QString() : lines.first().first.trimmed();
}

QString TKalmoraCustomDocumentReport::WrapRemainder(const QString &AValue, const QString &AWidth)
{
    const auto lines = ReportDocumentLocal::DisplayLines(AValue, ReportDocumentLocal::WidthOf(AWidth));
    return lines.size() < 2 ? QString() : AValue.mid(lines.first().second);
}

void TKalmoraCustomDocumentReport::RewriteCustomizedRows(TDataSet &ARows)
{
    using namespace ReportDocumentLocal;
    QStringList pending(Columns + 1), widths(Columns + 1);
    int section = -1;
    ARows.First();
    while (!ARows.Eof()) {
        const QString type = ARows.FieldByName(QStringLiteral("LINE_TYPE"))->AsString();
        if (type == QLatin1String("W")) {
            section = ARows.FieldByName(QStringLiteral("SECTION_ID"))->AsInteger();
            pending = widths = QStringList(Columns + 1);
            for (TField *f : ARows.Fields())
                if (const int n = ColumnOf(f->FieldName()); n >= 1 && n <= Columns && !f->IsNull()
                                                             && CellOption(f->AsString(), QStringLiteral("T")) == QLatin1String("L")) {
                    widths[n] = CellOption(f->AsString(), QStringLiteral("W"));
                    pending[n] = LongTextMarker;
                }
        } else if (type == QLatin1String("H")) {
            for (TField *f : ARows.Fields())
                if (const int n = ColumnOf(f->FieldName()); n >= 1 && n <= Columns && !f->IsNull()
                                                             && pending[n] == LongTextMarker) {
                    const QString text = f->AsString();
                    ARows.Edit();
                    f->SetAsString(WrapFirstLine(text, widths[n]));
                    ARows.Post();
                    pending[n] = WrapRemainder(text, widths[n]);
                }
        } else if (type != QLatin1String("C") && type != QLatin1String("T") && type != QLatin1String("R")) {
            // Each continuation row goes in before this row, after the ones
            // inserted before it, so the lines keep their order.
            while (!NoPendingText(pending.join(QLatin1Char('\n')))) {
                ARows.Insert();
                ARows.FieldByName(QStringLiteral("SECTION_ID"))->SetAsInteger(section);
                ARows.FieldByName(QStringLiteral("ENTITY_COUNT"))->SetAsInteger(-1);
                ARows.FieldByName(QStringLiteral("LINE_TYPE"))->SetAsString(QStringLiteral("R"));
                for (int n = 1; n <= Columns; ++n) {
                    if (pending[n] == LongTextMarker)
                        pending[n].clear();
                    if (pending[n].trimmed().isEmpty())
                        continue;
                    ARows.FieldByName(CellName(n))->SetAsString(WrapFirstLine(pending[n], widths[n]));
                    pending[n] = WrapRemainder(pending[n], widths[n]);
                }
                ARows.Post();
                ARows.Next();
            }
        }
        ARows.Next();
    }
}

bool TKalmoraCustomDocumentReport::IsLockedDocument(int ADocumentID) const
{
    return FLockedDocuments.contains(QString::number(ADocumentID));
}

QString TKalmoraCustomDocumentReport::ReportName(int BatchIndex)
{
    if (BatchIndex == -1)
        return QStringLiteral("DocumentList");
    int document = -1, kind = 0;
    QString type;
    ExtractPath(Documents.value(BatchIndex), document, kind, type);
    if (IsLockedDocument(document))
        return QStringLiteral("DocLockedPDF");
    if (kind > 0)
        return QStringLiteral("CustomizedDocument");
    return kind <= -1 && kind >= -5 ? QString::fromLatin1(ReportDocumentLocal::BuiltInForms[-kind - 1]) : QString();
}

// The server orders the batch and marks the locked documents with "-"; an
// answer that does not fit the batch leaves it as given.
bool TKalmoraCustomDocumentReport::BeforePrepare()
{
    using namespace ReportDocumentLocal;
    if (!Documents.isEmpty() && Resources()) {
        FLockedDocuments.clear();
        QStringList ids;
        QHash<QString, QString> kinds;
        for (const QString &entry : Documents) {
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            const QString id = equals < 0 ? entry : entry.left(equals);
            ids << id;
            kinds.insert(id, equals < 0 ? QString() : entry.mid(equals + 1));
        }
        const QString text = ids.join(QLatin1Char(','));
        std::unique_ptr<TDataSet> order;
        if (text.size() <= MaxIDText)
            order.reset(OpenQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("DocumentsInOrder"),
                                  {QStringLiteral("DocumentIDs")}, {text}));
        const QStringList answer = order && order->RecordCount() == 1
                                       ? order->FieldByName(QStringLiteral("RESULT"))->AsString().split(QLatin1Char(','))
                                       : QStringList();
        if (answer.size() == Documents.size()) {
            QStringList ordered;
            for (QString id : answer) {
                id = id.trimmed();
                if (id.startsWith(QLatin1Char('-'))) {
                    while (id.startsWith(QLatin1Char('-')))
                        id.remove(0, 1);
                    FLockedDocuments << id;
                }
                ordered << id + QLatin1Char('=') + kinds.value(id);
            }
            Documents = ordered;
        }
    }
    SetBatchCount(int(Documents.size()));
    return TKalmoraCustomReport::BeforePrepare();
}

// A locked document prints as the PDF stored when it was locked; a stored
// file that is not locked prints nothing.
bool TKalmoraCustomDocumentReport::PrepareDatasets(int ABatchIndex)
{
    if (!TKalmoraCustomReport::PrepareDatasets(ABatchIndex) || !Resources() || ABatchIndex < 0
        || ABatchIndex >= Documents.size())
        return false;
    int document = -1, kind = 0;
    QString type;
    ExtractPath(Documents.at(ABatchIndex), document, kind, type);
    if (IsLockedDocument(document)) {
        TDataSet *copy = OpenQuery(QLatin1String(KalmoraServiceNames::Storage), QStringLiteral("STORAGE_DETAIL"),
                                   {QStringLiteral("StorageID")}, {document});
        if (!copy)
            return false;
        AddDataSet(QStringLiteral("LockedPDF"), copy);
        if (!copy->IsEmpty()) {
            TField *content = copy->FieldByName(QStringLiteral("STORAGE_CONTENT"));
            QByteArray pdf = content->AsBytes();
            DecompressStream(pdf);
            copy->Edit();
            content->SetAsBytes(pdf);
            copy->Post();
        }
        return true;
    }
    if (kind == 0)
        return false;
    AddFormData(document, kind);
    return true;
}

// What every printed form or customized document reads besides its own
// record: the options, its office, goals, diagnoses, body chart and services.
void TKalmoraCustomDocumentReport::AddFormData(int ADocumentID, int AKind)
{
    const QString report = QLatin1String(KalmoraServiceNames::Report);
    const QStringList byID{QStringLiteral("DocumentID")};
    const std::pair<const char *, bool> flags[] = {
        {"IncludeSignatureDate", IncludeSignatureDate},
        {"ShowTimeInOut", ShowTimeInOut},
        {"IncludePayorID", IncludePayorID},
        {"IncludePhysicianSignature", IncludePhysicianSignature},
        {"IncludeFileNumberInHeader", IncludeFileNumberInHeader},
        {"IncludeFileNumberInFooter", IncludeFileNumberInFooter},
        {"NoProviderFooter", NoProviderFooter},
        {"IncludeProviderNameInFooter", IncludeProviderNameInFooter},
    };
    for (const auto &[name, value] : flags)
        AddParam(QLatin1String(name), rptBoolean, value);
    AddDataSet(QStringLiteral("LocationInfoData"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("DocReportTitleInfo"),
                           {QStringLiteral("DocumentID"), QStringLiteral("UserID")},
                           {ADocumentID, Resources()->Session().UserID}));
    AddOwnRecord(ADocumentID, AKind);
    const auto add = [&](const char *AFunction, const QStringList &ANames, const QVariantList &AValues,
                         const char *AName = nullptr) {
        AddDataSet(QLatin1String(AName ? AName : AFunction), CreateQuery(report, QLatin1String(AFunction), ANames, AValues));
    };
    const QStringList byKind{QStringLiteral("DocumentID"), QStringLiteral("Kind")};
    if (AKind == -5)
        add("DocumentGoals", byKind, {ADocumentID, -1}, "Goals");
    else {
        add("DocumentGoals", byKind, {ADocumentID, 0}, "ShortTermGoals");
        add("DocumentGoals", byKind, {ADocumentID, 1}, "LongTermGoals");
    }
    add("DocumentDiagnosis", byID, {ADocumentID});
    add("StatisticsGoals", {QStringLiteral("DocumentID"), QStringLiteral("TodayGoalsOnly")},
        {ADocumentID, BoolToYN(TodayGoalsOnly)});
    add("DocumentBodyChart", byID, {ADocumentID}, "BodyChart");
    if (TDataSet *map = OpenQuery(report, QStringLiteral("DocumentBodyMap"), byID, {ADocumentID})) {
        AddParam(QStringLiteral("ShowBodyChart"), rptBoolean,
                 !map->IsEmpty() && !map->FieldByName(QStringLiteral("BODY_MAP"))->IsNull());
        AddDataSet(QStringLiteral("BodyMap"), map);
    }
    add("DocumentServices", byID, {ShowServicesPerformed ? ADocumentID : -1}, "PerformedServices");
}

// The form's own record and item lists, or a customized document's rows
// with their long texts wrapped.
void TKalmoraCustomDocumentReport::AddOwnRecord(int ADocumentID, int AKind)
{
    const QString report = QLatin1String(KalmoraServiceNames::Report);
    const QStringList byID{QStringLiteral("DocumentID")};
    const int country = Resources()->CountryID();
    const QStringList names{QStringLiteral("DocumentID"), QStringLiteral("IncludePayorID"),
                            QStringLiteral("IncludeClientSignature"), QStringLiteral("IsUSEdition")};
    const QVariantList values{ADocumentID, BoolToYN(IncludePayorID), BoolToYN(IncludeClientSignature),
                              BoolToYN(country == 2)};
    if (AKind > 0) {
        AddDataSet(QStringLiteral("Header"), CreateQuery(report, QStringLiteral("CustomizedDocumentHeader"), names, values));
        TDataSet *rows = OpenQuery(report, QStringLiteral("CustomizedDocument"),
                                   {QStringLiteral("DocumentID"), QStringLiteral("CountryID"), QStringLiteral("TodayGoalsOnly")},
                                   {ADocumentID, country, BoolToYN(TodayGoalsOnly)});
        if (rows)
            RewriteCustomizedRows(*rows);
        AddDataSet(QStringLiteral("CustomizedDocument"), rows);
        return;
    }
    if (AKind < -5)
        return;
    const QString own = QString::fromLatin1(ReportDocumentLocal::BuiltInForms[-AKind - 1]);
    AddDataSet(own, CreateQuery(report, own, names, values));
    QStringList lists;
    if (AKind == -1)
        lists << QStringLiteral("DocumentROM") << QStringLiteral("DocumentStrength");
    if (AKind == -3)
        lists << QStringLiteral("DocumentPalpation") << QStringLiteral("DocumentSpecialTests");
    if (AKind >= -3)
        lists << QStringLiteral("DocFunctionalTest");
    if (AKind == -2 || AKind == -3)
        lists << QStringLiteral("DocumentAROM") << QStringLiteral("DocumentDermatomes") << QStringLiteral("DocumentMyotomes")
              << QStringLiteral("DocumentPosture");
    for (const QString &list : lists)
        AddDataSet(list, CreateQuery(report, list, byID, {ADocumentID}));
}

bool TKalmoraCustomDocumentReport::WriteOptions(QDomElement &Node)
{
    TKalmoraCustomReport::WriteOptions(Node);
    const std::pair<const char *, bool> options[] = {
        {"showservicesperformed", ShowServicesPerformed},
        {"includesignaturedate", IncludeSignatureDate},
        {"showtimeinout", ShowTimeInOut},
        {"includepayorid", IncludePayorID},
        {"todaygoalsonly", TodayGoalsOnly},
        {"includefilenumberinheader", IncludeFileNumberInHeader},
        {"includephysiciansignature", IncludePhysicianSignature},
        {"includefilenumberinfooter", IncludeFileNumberInFooter},
        {"includeclientsignature", IncludeClientSignature},
        {"noproviderfooter", NoProviderFooter},
        {"includeprovidernameinfooter", IncludeProviderNameInFooter},
    };
    for (const auto &[name, value] : options)
        WriteOption(&Node, QString::fromLatin1(name), value);
    return true;
}
