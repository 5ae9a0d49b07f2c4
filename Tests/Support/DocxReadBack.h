// Small DOCX packages built in a test, and the generated ones read back by
// another reader: Python's docx package lists paragraph texts, bookmark names
// and the text each bookmark holds; xmllint checks the main part is
// well-formed.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <zip.h>

namespace DocxReadBack {

// A package with the parts a reader needs and the given body of word/document.xml.
inline bool MakeDocx(const QString &AFileName, const QString &ABody)
{
    QFile::remove(AFileName);
    static const QByteArray types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>";
    static const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>";
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
        + ABody.toUtf8() + "<w:sectPr/></w:body></w:document>";
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    const std::pair<const char *, const QByteArray *> parts[] = {
        {"[Content_Types].xml", &types}, {"_rels/.rels", &rels}, {"word/document.xml", &document}};
    for (const auto &[name, data] : parts) {
        zip_source_t *source = zip_source_buffer(zip, data->constData(), zip_uint64_t(data->size()), 0);
        if (!source || zip_file_add(zip, name, source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// {"paragraphs": [...], "names": [...], "texts": {name: text}} as the other
// reader sees the document; an empty object when it cannot read it.
inline QJsonObject Read(const QString &AFileName)
{
    static const QString script = QStringLiteral(R"(
import sys, json, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
names, texts, open_ = [], {}, {}
for el in d.element.body.iter():
    if el.tag == qn('w:bookmarkStart'):
        n = el.get(qn('w:name')); names.append(n); texts[n] = ''; open_[el.get(qn('w:id'))] = n
    elif el.tag == qn('w:bookmarkEnd'):
        open_.pop(el.get(qn('w:id')), None)
    elif el.tag == qn('w:t'):
        for n in open_.values(): texts[n] += el.text or ''
    elif el.tag == qn('w:br'):
        for n in open_.values(): texts[n] += '\n'
print(json.dumps({'paragraphs': [p.text for p in d.paragraphs], 'names': names, 'texts': texts}))
)");
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, AFileName});
    if (!python.waitForFinished(60000) || python.exitCode() != 0)
        return QJsonObject{{QStringLiteral("error"), QString::fromUtf8(python.readAllStandardError())}};
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// True when the package's main part is well-formed XML to xmllint.
inline bool MainPartWellFormed(const QString &AFileName)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("unzip -p \"$1\" word/document.xml | xmllint --noout -"),
                 QStringLiteral("sh"), AFileName});
    return shell.waitForFinished(60000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

inline QStringList Strings(const QJsonObject &AObject, const QString &AKey)
{
    QStringList list;
    for (const auto &v : AObject.value(AKey).toArray())
        list << v.toString();
    return list;
}

} // namespace DocxReadBack
