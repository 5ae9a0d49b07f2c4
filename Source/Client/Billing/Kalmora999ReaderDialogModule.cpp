/*
 * Turns the acknowledgement files a user picks into one readable text log, which can then be
 * printed. The picked paths are held comma-joined in edt999File; Process splits them again and
 * passes each to ProcessFile, which detects the type and hands over to the logger for it.
 * DetectFileType leaves the separators and the trimmed segments in fields, and GetElement and
 * GetComponent split by those fields, so detection has to come before either. The loggers take no
 * arguments and rely on the same state, which belongs to one file at a time.
 */
#include "Billing/Kalmora999ReaderDialogModule.h"

#include "Editors/OrbelButtonEdit.h"
#include "Exceptions.h"
#include "Finally.h"
#include "FormControls/OrbelLabel.h"
#include "Graphics/OrbelGradient.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraUtils.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextStream>
#include <QVBoxLayout>

namespace Kalmora999ReaderDialogModuleLocal {

const TKalmoraModuleRegistrar<TKalmora999ReaderModule> Registrar;

// A cancelled dialog gives an empty list, and so does a pick whose files are all gone by the time
// they are checked.
QStringList ChooseFiles(QWidget *AParent, const QString &AFolder)
{
    QStringList files = QFileDialog::getOpenFileNames(AParent, QString(), AFolder);
    files.removeIf([](const QString &AFile) { return !QFileInfo::exists(AFile); });
    return files;
}

// Undoes the comma join made when files are picked. Blank parts are dropped and the rest trimmed,
// so "a.txt, ,b.txt" gives two names and an empty edit gives none.
QStringList FileNames(const QString &AText)
{
    QStringList names;
    for (const QString &name : AText.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            names << name.trimmed();
    return names;
}

} // namespace Kalmora999ReaderDialogModuleLocal

TKalmora999ReaderDialogModuleForm::TKalmora999ReaderDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("Kalmora999ReaderDialogModuleForm"));
    setWindowTitle(QStringLiteral("TA1/999/277 Acknowledgment"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddTitleStrip(root, QStringLiteral("TA1/999/277 Acknowledgment"));

    auto *files = new QGridLayout;
    files->setContentsMargins(16, 8, 16, 0);
    files->setColumnStretch(1, 1);
    edt999File = new TKButtonEdit(this);
    edt999File->setObjectName(QStringLiteral("edt999File"));
    edt999File->SetReadOnly(true);
    ShowEllipsisButton(edt999File);
    auto *caption = new TKControlLabel(this);
    caption->SetCaption(QStringLiteral(" TA1/999/277 Acknowledgement Files"));
    caption->SetFocusControl(edt999File);
    // Measured with one more trailing space than the caption shows, which leaves a small gap
    // before the edit.
    caption->setMinimumWidth(caption->fontMetrics().horizontalAdvance(QStringLiteral(" TA1/999/277 Acknowledgement Files ")));
    files->addWidget(caption, 0, 0);
    files->addWidget(edt999File, 0, 1);
    root->addLayout(files);

    memAcknowledgementLog = NewFixedPitchLog(this, QStringLiteral("memAcknowledgementLog"), QStringLiteral("TA1/999/277 Acknowledgment"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    body->addWidget(memAcknowledgementLog, 1);
    root->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch(1);
    btnProcess = new QPushButton(QStringLiteral("Process"), this);
    btnProcess->setObjectName(QStringLiteral("btnProcess"));
    btnPrint = new QPushButton(QStringLiteral("Print"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnClose = new QPushButton(QStringLiteral("Done"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnProcess, btnPrint, btnClose})
        buttons->addWidget(b);
    root->addLayout(buttons);
    // Both start disabled: Process waits for a value in the edit, Print for a run that leaves text
    // in the log.
    btnProcess->setEnabled(false);
    btnPrint->setEnabled(false);

    edt999File->OnButtonClick = [this](QObject *) { edt999FileButtonClick(); };
    edt999File->OnChange = [this](QObject *) { btnProcess->setEnabled(!edt999File->AsValue().isEmpty()); };
    connect(btnProcess, &QPushButton::clicked, this, [this] { btnProcessClick(); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        setProperty("ModalResult", mrCancel);
        hide();
    });
    resize(1000, 600);
}

void TKalmora999ReaderDialogModuleForm::edt999FileButtonClick()
{
    // The dialog reopens in the folder of the first file picked last time. value(0) gives an empty
    // string on an empty list, and the folder stays empty when that file no longer exists.
    const QString first = Kalmora999ReaderDialogModuleLocal::FileNames(edt999File->AsValue()).value(0);
    const QString folder = !first.isEmpty() && QFileInfo::exists(first) ? QFileInfo(first).absolutePath() : QString();
    const QStringList files = Seams::Call(ChooseFiles, &Kalmora999ReaderDialogModuleLocal::ChooseFiles, this, folder);
    // Cancelling keeps the earlier pick and its log as they were.
    if (files.isEmpty())
        return;
    edt999File->ChangeValue(files.join(QLatin1Char(',')));
    memAcknowledgementLog->clear();
}

// Rebuilds the log from nothing on each click. The try block encloses the whole loop, so the first
// file that cannot be opened ends the run: with three files and a bad second one, the first stays
// logged and the third is not read.
void TKalmora999ReaderDialogModuleForm::btnProcessClick()
{
    memAcknowledgementLog->clear();
    const QStringList names = Kalmora999ReaderDialogModuleLocal::FileNames(edt999File->AsValue());
    FFileList.clear();
    try {
        for (qsizetype i = 0; i < names.size(); ++i)
            ProcessFile(names.at(i), i == 0);
    } catch (const Exception &e) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, windowTitle(), e.Message(), QString());
    }
    // Text logged before an error can still be printed. If the very first file fails to open,
    // nothing has been logged and Print stays disabled.
    btnPrint->setEnabled(!memAcknowledgementLog->toPlainText().isEmpty());
}

// Passes the log to the report through a text file named by the current time down to milliseconds.
// A file that cannot be created throws before the report is launched.
void TKalmora999ReaderDialogModuleForm::btnPrintClick()
{
    const QString folder = GetInvoiceFolder();
    QDir().mkpath(folder);
    const QString name =
        folder + QStringLiteral("@999$") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")) +
        QStringLiteral(".txt");
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(file.errorString());
    // The file serves the report only: it goes whatever the report does.
    const TFinally remove([&name] { QFile::remove(name); });
    {
        // The inner block ends the stream's life before the file is closed; its destructor flushes
        // the buffered text, so the report finds the whole log on disk.
        QTextStream out(&file);
        out.setEncoding(QStringConverter::Utf8);
        out << memAcknowledgementLog->toPlainText() << "\r\n";
    }
    file.close();
    // Names and values pair up by position. The log file is removed when this method returns, so
    // the report must have read it before Launch comes back.
    Launch(QStringLiteral("Reader999"),
           {QStringLiteral("LogDataFile"), QStringLiteral("A999File"), QStringLiteral("A277CAFile")},
           {name, edt999File->AsValue(), QString()});
}

// Writes the heading of one file, then its explanation. The "\n\n" before later files splits into
// three empty strings in Log, so three blank lines part one file from the next.
void TKalmora999ReaderDialogModuleForm::ProcessFile(const QString &AFileName, bool AFirst)
{
    if (!AFirst)
        Log(QStringLiteral("\n\n"), TLogStyle::Plain);
    // Must come before the lines below, since it sets the separators they print and the segments
    // the loggers read.
    const QString type = DetectFileType(AFileName);
    FFileList << AFileName + QLatin1Char('=') + type;
    // Returns before the separators are printed, because a file rejected early leaves those of the
    // file before in the fields.
    if (type == QLatin1String("XXX")) {
        Log(QStringLiteral("Unsupport file: \"%1\"").arg(AFileName), TLogStyle::Plain);
        return;
    }
    Log(QStringLiteral("%1: \"%2\"").arg(type, AFileName), TLogStyle::Plain);
    Log(QStringLiteral("Element separator: \"%1\"; Component separator: \"%2\"; Segment separator: \"%3\"")
            .arg(FElementSeparator)
            .arg(FComponentSeparator)
            .arg(FSegmentSeparator),
        TLogStyle::Plain);
    if (type == QLatin1String("999"))
        Log999();
    else if (type == QLatin1String("277"))
        Log277();
    else if (type == QLatin1String("TA1"))
        LogTA1();
    else
        Log(QStringLiteral("The file type \"%1\" of \"%2\" is not supported!").arg(type, AFileName),
            TLogStyle::Indented);
}

// Works out the separators from the text itself, cuts it into segments and names the type from the
// second or third one. A file that cannot be opened throws; one that is readable but no
// interchange gives "XXX".
QString TKalmora999ReaderDialogModuleForm::DetectFileType(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
    QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    lines.removeIf([](const QString &ALine) { return ALine.trimmed().isEmpty(); });
    const QString text = lines.join(QLatin1Char('\n')).trimmed();
    // The length test also guards at(3) below.
    if (text.size() < 4 || !text.startsWith(QLatin1String("ISA")))
        return QStringLiteral("XXX");
    // The character right after "ISA" is the element separator: "ISA*00*" gives "*".
    FElementSeparator = text.at(3);
    const QChar last = text.back();
    const bool letterOrDigit = (last >= QLatin1Char('0') && last <= QLatin1Char('9')) ||
                               (last >= QLatin1Char('A') && last <= QLatin1Char('Z'));
    // A text ending in a digit or capital letter is taken to have no segment terminator, so "~" is
    // assumed. "IEA*1*000000001" ends in "1" and gives "~"; any other last character is the
    // terminator itself.
    FSegmentSeparator = letterOrDigit ? QLatin1Char('~') : last;
    // With line breaks, each line is one segment and keeps its terminator, which GetElement cuts
    // off later. A single-line text is split at the terminator instead.
    const QStringList segments = text.contains(QLatin1Char('\n')) ? text.split(QLatin1Char('\n'))
                                                                   : text.split(FSegmentSeparator);
    FAckSegments.clear();
    for (const QString &s : segments)
        if (!s.trimmed().isEmpty())
            FAckSegments << s.trimmed();
    // A file whose ISA lacks ISA16 keeps the separator of the file before.
    const QString isa16 = GetElement(FAckSegments.value(0), 16);
    if (!isa16.isEmpty())
        FComponentSeparator = isa16.at(0);
    // A TA1 right after the ISA decides the type whatever follows. After a GS the type is element
    // 1 of the third segment, so "ST*999*0001" gives "999".
    const QString second = GetElement(FAckSegments.value(1), 0);
    if (second == QLatin1String("TA1"))
        return QStringLiteral("TA1");
    if (second == QLatin1String("GS") && FAckSegments.size() > 2) {
        const QString st01 = GetElement(FAckSegments.at(2), 1);
        return st01.isEmpty() ? QStringLiteral("XXX") : st01;
    }
    return QStringLiteral("XXX");
}

// Negative indexes count from the end: with four elements, -1 becomes 3. The last element may
// still carry the segment terminator, which is cut off, so -1 on "TA1*000000001*A~" gives "A".
QString TKalmora999ReaderDialogModuleForm::GetElement(const QString &ASegment, int AIndex) const
{
    const QStringList elements = ASegment.split(FElementSeparator);
    const qsizetype index = AIndex < 0 ? elements.size() + AIndex : AIndex;
    QString element = index >= 0 && index < elements.size() ? elements.at(index) : QString();
    if (element.endsWith(FSegmentSeparator))
        element.chop(1);
    return element;
}

// Expects an element from GetElement, since no segment terminator is removed here. With ":" as
// separator, "A1:19:PR" gives "19" for 1 and "PR" for -1; an index out of range gives an empty
// string.
QString TKalmora999ReaderDialogModuleForm::GetComponent(const QString &AElement, int AIndex) const
{
    const QStringList parts = AElement.split(FComponentSeparator);
    const qsizetype index = AIndex < 0 ? parts.size() + AIndex : AIndex;
    return index >= 0 && index < parts.size() ? parts.at(index) : QString();
}

// Spaced puts a blank line before the text, Indented puts five spaces before it. The text is split
// first so that the indent reaches each of its lines, not just the first.
void TKalmora999ReaderDialogModuleForm::Log(const QString &AText, TLogStyle AStyle)
{
    if (AStyle == TLogStyle::Spaced)
        memAcknowledgementLog->appendPlainText(QString());
    const QString indent = AStyle == TLogStyle::Indented ? QStringLiteral("     ") : QString();
    for (const QString &line : AText.split(QLatin1Char('\n')))
        memAcknowledgementLog->appendPlainText(indent + line);
}

void TKalmora999ReaderDialogModuleForm::LogRule()
{
    Log(QString(168, QLatin1Char('-')), TLogStyle::Plain);
}
