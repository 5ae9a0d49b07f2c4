// Shared helpers of the report engine tests: in-memory datasets, page text,
// and the PDF tools run as separate programs.
#pragma once

#include "MemTable.h"
#include "ReportPages.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace ReportTestSupport {

// Where the engine tests write their files: one folder per run, so two runs
// of the program at once never read each other's output. KALMORA_REPORT_TEST_DIR
// keeps the files (page pictures) to look at.
inline QString OutputDir()
{
    static QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("KALMORA_REPORT_TEST_DIR");
    return kept.isEmpty() ? temporary.path() : kept;
}

// Text of a prepared page, one line per text line, top to bottom.
inline QStringList PageLines(const TKPreparedPage &page)
{
    struct L { double y, x; QString t; };
    std::vector<L> lines;
    for (const auto &o : page.Objects)
        for (const auto &l : o.Lines) {
            QString t;
            for (const auto &r : l.Runs)
                t += (t.isEmpty() ? QString() : QStringLiteral(" ")) + r.Text;
            lines.push_back({o.Rect.y() + l.Baseline, o.Rect.x(), t});
        }
    std::stable_sort(lines.begin(), lines.end(), [](const L &a, const L &b) {
        return a.y < b.y - 0.01 || (std::abs(a.y - b.y) <= 0.01 && a.x < b.x);
    });
    QStringList out;
    for (const auto &l : lines)
        out << l.t;
    return out;
}

inline QString AllText(const TKPreparedPages &pages)
{
    QStringList out;
    for (const auto &p : pages.Pages)
        out << PageLines(p).join(u'\n');
    return out.join(QStringLiteral("\n\f\n"));
}

// Runs a tool and answers its standard output; empty on failure.
inline QString Run(const QString &program, const QStringList &args, int *exitCode = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        if (exitCode)
            *exitCode = -1;
        return QString();
    }
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline int PdfPageCount(const QString &file)
{
    const QString info = Run(QStringLiteral("pdfinfo"), {file});
    for (const QString &line : info.split(u'\n'))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// pdftotext pages (form feeds split them), in reading order.
inline QStringList PdfPages(const QString &file, bool layout = false)
{
    QStringList args;
    if (layout)
        args << QStringLiteral("-layout");
    args << file << QStringLiteral("-");
    QStringList pages = Run(QStringLiteral("pdftotext"), args).split(u'\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

} // namespace ReportTestSupport
