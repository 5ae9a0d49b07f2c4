/*
 * Keeps a list of document templates as "caption=path" strings, one for each XML descriptor
 * accepted from a folder. Build fills the list and then sorts it; GetNames and GetFiles cut the
 * string at an index into its two halves, so the same index gives the caption and file of one
 * template. An index holds only until the list is cleared and built again.
 */
#include "KalmoraClasses.h"

#include "KalmoraUtils.h"
#include "StringList.h"

#include <QDomDocument>
#include <QFile>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWordDocuments, "kalmora.worddocuments")

TKalmoraWordDocuments::TKalmoraWordDocuments() : FDocuments(std::make_unique<TStringList>()) {}

TKalmoraWordDocuments::~TKalmoraWordDocuments() = default;

int TKalmoraWordDocuments::Count() const { return FDocuments->Count(); }

void TKalmoraWordDocuments::Clear() { FDocuments->Clear(); }

void TKalmoraWordDocuments::Build() { Build(GetTemplatesFolder()); }

void TKalmoraWordDocuments::Build(const QString &Folder)
{
    // A list with entries is kept as it is, so Clear must come first to pick up changed
    // descriptors; a scan that found none is repeated on the next call.
    if (FDocuments->Count() > 0)
        return;
    TStringList files;
    if (!Folder.isEmpty())
        ListFiles(Folder, QLatin1String(TemplateDescriptorExtension), true, files);
    for (int i = 0; i < files.Count(); ++i) {
        const QString path = files.Strings(i);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcWordDocuments).noquote() << "Template descriptor skipped:" << path << file.errorString();
            continue;
        }
        QDomDocument doc;
        QString error;
        int line = 0, column = 0;
        if (!doc.setContent(&file, &error, &line, &column)) {
            // One damaged descriptor must not cost the user every other template.
            qCWarning(lcWordDocuments).noquote()
                << QStringLiteral("Template descriptor skipped: %1 (line %2, column %3): %4")
                       .arg(path)
                       .arg(line)
                       .arg(column)
                       .arg(error);
            continue;
        }
        const QDomElement root = doc.documentElement();
        // Well-formed XML with another root element is passed over without a warning.
        if (root.isNull() || root.tagName() != QLatin1String("Document"))
            continue;
        // A missing Caption is stored as "=path": the name reads as empty, but the file can still
        // be fetched.
        FDocuments->Add(root.attribute(QStringLiteral("Caption")) + QLatin1Char('=') + path);
    }
    // Sorted by the user's locale, without regard to case: caption, then path.
    FDocuments->SetCaseSensitive(false);
    FDocuments->SetDuplicates(dupAccept);
    FDocuments->SetSorted(true);
}

QString TKalmoraWordDocuments::GetNames(int Index) const
{
    if (Index < 0 || Index >= FDocuments->Count())
        return QString();
    const QString entry = FDocuments->Strings(Index);
    const auto eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? entry : entry.left(eq);
}

QString TKalmoraWordDocuments::GetFiles(int Index) const
{
    if (Index < 0 || Index >= FDocuments->Count())
        return QString();
    const QString entry = FDocuments->Strings(Index);
    const auto eq = entry.indexOf(QLatin1Char('='));
    // Only the first '=' splits, so a path may hold others: "Intake=/t/a=b.xml" gives
    // "/t/a=b.xml".
    return eq < 0 ? QString() : entry.mid(eq + 1);
}
