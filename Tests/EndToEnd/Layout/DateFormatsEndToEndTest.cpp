// Dates and times on every screen of the registry follow the program's format
// settings. Under a day-first, 24-hour setting every list screen opened on the
// demo, every record screen opened on its demo record, and every registered
// form and dialog as built, shows each date or time in a label, edit, button,
// box, grid cell, list or caption in that setting's form: two-digit day, then
// month, never a fixed month-first or ISO date, nor a time with AM or PM.
// Beside it a check over the sources: no fixed display format of a date or time
// where the settings' one applies, except the fixed forms of what goes into
// files, claims, server keys and messages, each named below with its reason.
#include "ClientEndToEnd.h"
#include "SourceRoot.h"
#include "DisplayFormatCases.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelCustomGrid.h"
#include "LayoutDialogs.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraDetailModule.h"
#include "Shell/KalmoraListModule.h"
#include "../RecordScreens/RecordScreenCases.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>

namespace DateFormatsEndToEndTestLocal {

// What a date or a time in AText shows otherwise than "dd/mm/yyyy" and
// "hh:nn" write it: each such piece.
QStringList WrongDateTimes(const QString &AText)
{
    static const QRegularExpression slashed(QStringLiteral("(?<![\\d/])(\\d{1,4})/(\\d{1,2})/(\\d{2,4})(?![\\d/])"));
    static const QRegularExpression iso(QStringLiteral("(?<![\\d-])\\d{4}-\\d{2}-\\d{2}(?![\\d-])"));
    static const QRegularExpression twelveHour(
        QStringLiteral("(?<![\\d:])\\d{1,2}:\\d{2}(:\\d{2})?\\s?[AaPp]\\.?[Mm]\\b"));
    QStringList wrong;
    for (auto it = slashed.globalMatch(AText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const bool dayFirst = m.captured(1).size() == 2 && m.captured(2).size() == 2 && m.captured(3).size() == 4 &&
                              QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt()).isValid();
        if (!dayFirst)
            wrong << m.captured(0);
    }
    for (const QRegularExpression *re : {&iso, &twelveHour})
        for (auto it = re->globalMatch(AText); it.hasNext();)
            wrong << it.next().captured(0);
    return wrong;
}

// Whether AText holds a date or a time at all.
bool HasDateOrTime(const QString &AText)
{
    static const QRegularExpression any(
        QStringLiteral("\\d{1,4}/\\d{1,2}/\\d{2,4}|\\d{4}-\\d{2}-\\d{2}|(?<![\\d:])\\d{1,2}:\\d{2}(?![\\d])"));
    return any.match(AText).hasMatch();
}

// Every text AForm shows, each with the widget that shows it.
QList<QPair<QString, QString>> ShownTexts(QWidget *AForm)
{
    QList<QPair<QString, QString>> texts;
    const auto add = [&](QObject *AWhere, const QString &AText) {
        if (!AText.isEmpty())
            texts << qMakePair(AWhere->objectName().isEmpty() ? QString::fromLatin1(AWhere->metaObject()->className())
                                                              : AWhere->objectName(),
                               AText);
    };
    add(AForm, AForm->windowTitle());
    for (QLabel *l : AForm->findChildren<QLabel *>())
        add(l, l->text());
    for (QLineEdit *e : AForm->findChildren<QLineEdit *>())
        if (e->echoMode() == QLineEdit::Normal)
            add(e->parentWidget() && e->objectName().isEmpty() ? e->parentWidget() : e, e->text());
    for (QAbstractButton *b : AForm->findChildren<QAbstractButton *>())
        add(b, b->text());
    for (QComboBox *c : AForm->findChildren<QComboBox *>())
        for (int i = 0; i < qMin(c->count(), 200); ++i)
            add(c, c->itemText(i));
    for (TKCustomLabel *l : AForm->findChildren<TKCustomLabel *>())
        add(l, l->Caption());
    for (TKCustomControlLabel *l : AForm->findChildren<TKCustomControlLabel *>())
        add(l, l->DisplayText());
    for (TKCustomGrid *g : AForm->findChildren<TKCustomGrid *>())
        for (int r = 0; r < qMin(g->RowCount(), 200); ++r)
            for (int c = 0; c < g->Columns()->Count(); ++c)
                add(g, g->GetCellDisplayText(c, r));
    for (QAbstractItemView *v : AForm->findChildren<QAbstractItemView *>())
        if (QAbstractItemModel *m = v->model())
            for (int r = 0; r < qMin(m->rowCount(), 200); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    add(v, m->data(m->index(r, c)).toString());
    return texts;
}

class DateFormatsEndToEnd : public TClientEndToEnd
{
protected:
    int Screens = 0, Texts = 0;
    QStringList Wrong;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Res->LoadSettings();
    }

    void Check(QWidget *AForm, const QString &AName)
    {
        ++Screens;
        for (const auto &[where, text] : ShownTexts(AForm)) {
            if (!HasDateOrTime(text))
                continue;
            ++Texts;
            for (const QString &w : WrongDateTimes(text))
                Wrong << QStringLiteral("%1 %2: \"%3\" in \"%4\"").arg(AName, where, w, text.left(120));
        }
    }

    void CloseScreens()
    {
        for (int i = 0; i < 8 && Manager->ActiveModule(); ++i) {
            Manager->ActiveModule()->Close();
            QCoreApplication::processEvents();
        }
    }
};

TEST_F(DateFormatsEndToEnd, EveryScreenShowsDatesAndTimesInTheProgramsFormat)
{
    DisplayFormatCases::TDisplaySettingsScope settings(DisplayFormatCases::DayFirst24Hour());
    int lists = 0, records = 0, built = 0;
    // The list screens, on the demo's rows.
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        TKCustomModuleFormClass fc = c->FormClass();
        if (!fc)
            continue;
        {
            std::unique_ptr<QWidget> probe(fc->Create(nullptr, nullptr));
            if (!qobject_cast<TKalmoraListModuleForm *>(probe.get()))
                continue;
        }
        Manager->ShowModule(c->ModuleName(), {}, {});
        TKCustomModule *module = Manager->ActiveModule();
        if (QWidget *form = module ? module->Form() : nullptr) {
            form->resize(1200, 700);
            form->show();
            QCoreApplication::processEvents();
            Check(form, c->ModuleName());
            ++lists;
        }
        CloseScreens();
    }
    // The record screens, on a demo record each.
    for (const RecordScreenCases::TRecordCase &r : RecordScreenCases::Cases) {
        TKCustomModuleClass cls = nullptr;
        for (TKCustomModuleClass c : RegisteredModuleClasses())
            if (c->ModuleName() == QLatin1String(r.Module))
                cls = c;
        ASSERT_TRUE(cls) << r.Module;
        QStringList params{QString::fromLatin1(r.IDContext)};
        QVariantList args{Server.Scalar(QString::fromLatin1(r.OpenSql)).toInt()};
        if (cls->MetaObject()->indexOfProperty("LocationID") >= 0 && qstrcmp(r.IDContext, "LocationID") != 0) {
            params << QStringLiteral("LocationID");
            args << 1;
        }
        Manager->ShowModule(QString::fromLatin1(r.Module), params, args);
        TKCustomModule *module = Manager->ActiveModule();
        if (QWidget *form = module ? module->Form() : nullptr) {
            form->show();
            QCoreApplication::processEvents();
            Check(form, QString::fromLatin1(r.Module));
            ++records;
        }
        CloseScreens();
    }
    // Every registered form and every dialog form as built: what they show before any record.
    const auto check = [&](QWidget *AForm, const QString &AName) {
        QPointer<QWidget> form(AForm);
        form->show();
        QCoreApplication::processEvents();
        if (form)
            Check(form, AName);
        ++built;
        delete form.data();
    };
    for (TKCustomModuleClass c : RegisteredModuleClasses())
        if (TKCustomModuleFormClass fc = c->FormClass())
            check(fc->Create(nullptr, nullptr), fc->ClassName());
    for (const TLayoutDialogEntry &d : LayoutDialogs())
        check(d.Create(), QString::fromLatin1(d.Name));
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
    std::cout << "dates and times under day-first, 24-hour settings: " << Texts << " texts with a date or time on "
              << Screens << " screens (" << lists << " lists, " << records << " records, " << built
              << " forms and dialogs as built), " << Wrong.size() << " in another form\n";
    EXPECT_GT(Texts, 0);
    EXPECT_TRUE(Wrong.isEmpty()) << Wrong.join(u'\n').toStdString();
}

// The fixed forms a source may write: "file|piece of the line|why". Everything
// else a screen shows takes the program's format settings (FieldFormat's
// DisplayDate, DisplayTime, DisplayDateTime, WithSettingsClock, FormatSettings(),
// the date edits); a day spelled out with its month's name and no 12-hour
// clock reads the same under every setting and needs no entry.
const char *const FixedDateForms[] = {
    "Components/Orbel/Calendar/OrbelCalendars.h|M/d/yyyy|the value form dates travel in between edits, grids and datasets",
    "Components/Orbel/Calendar/OrbelCalendars.cpp|m/d/yyyy|the program's default short date the edit rules start from",
    "Components/Orbel/Grid/OrbelCells.cpp|FieldFormat::|a grid cell's value text, which its column shows in the settings' form",
    "Source/Common/Kalmora.Resources.Core.cpp|FieldFormat::ShortDateFormat|a default value in the dataset's text form",
    "Source/Common/Kalmora.Resources.Core.cpp|mm/dd/yyyy|the claim form's box 19 default, a payor setting",
    "Source/Client/Practice/KalmoraPayorDetailModule.cpp|=mm/dd/yy|the claim date forms a payor may choose",
    "Source/Client/Billing/KalmoraInvoiceStylesUS.EBill.cpp|mm/dd/yy|the electronic bill's fixed record layout",
    "Source/Common/KalmoraXCharge.cpp|MM/dd/yyyy|the card terminal's answer file, read in each form it writes",
    "Source/Common/KalmoraXCharge.cpp|M/d/yyyy|the card terminal's answer file, read in each form it writes",
    "Source/Common/KalmoraUtils.cpp|h:mm AP|typed times read in either clock",
    "Source/Common/KalmoraSMTPClient.cpp|RFC2822Date|the mail header's date",
    "Source/Common/KalmoraClasses.Schedule.cpp|ISODate|a date sent to the server",
    "Source/Client/Practice/KalmoraCustomStorageDialog.cpp|ISODate|a stored value's text",
    "Source/Client/Schedule/KalmoraWaitingListDetailModule.cpp|ISODate|a stored value's text",
    "Source/Client/Schedule/KalmoraFindAppointmentDialogModule.cpp|ISODate|a date sent to the server",
    "Source/Client/Schedule/KalmoraFindAppointmentDialogModule.cpp|M/d/yyyy|a date edit's value text, read back",
    "Source/Client/Schedule/KalmoraAppointmentNotification.cpp||reminders sent to clients by mail and text, in their fixed wording",
    "Source/Client/Schedule/KalmoraFindWaitingListDialog.cpp|hh:nn AM/PM|the offer sent to a client by mail and text, in its fixed wording",
    "Source/Client/Records/KalmoraWebPaymentListModule.h|hh:nn am/pm|the stamps' spelled-out form, shown through WithSettingsClock",
    "Source/Client/Shell/KalmoraUserReminders.cpp|hh:nn am/pm|the reminder times' spelled-out form, shown through WithSettingsClock",
    "Source/Client/Schedule/KalmoraScheduleModule.Booking.cpp||the conflict lines' own fixed wording",
    "Source/Client/Schedule/KalmoraAvailableTimesPage.Booking.cpp||the conflict lines' own fixed wording",
};

// Each line of Source/ and Components/ that writes a date or time in a fixed
// display form: "file:line: text".
QStringList FixedDateLines(const QString &ARoot, QSet<QString> &AAllowedUsed)
{
    const QRegularExpression fixed(QStringLiteral(
        "\"[^\"\\n]*\\b(M/d/yy|MM/dd/yy|m/d/yy|mm/dd/yy|h:mm AP|hh:mm AP|h:mm ap|h:nn AM/PM|hh:nn AM/PM|h:mm AM/PM|"
        "hh:mm AM/PM|h:mm:ss AP|MMM d, yyyy|MMMM d, yyyy|mmmm d, yyyy|MMMM dd, yyyy|mmmm dd, yyyy|MMMM, d yyyy)"
        "[^\"\\n]*\"|FieldFormat::(ShortDateFormat|ShortTimeFormat|LongTimeFormat)\\b|toString\\(\\s*Qt::\\w*Date|"
        "QLocale\\([^;]*\\)\\.toString\\([^;]*(QDate|QTime|[Dd]ate|[Tt]ime)|QLocale::system\\(\\)\\.toString"));
    const QRegularExpression spelledOut(QStringLiteral("\"[^\"\\n]*(mmm|MMM)[^\"\\n]*\""));
    const QRegularExpression twelveHour(QStringLiteral("\"[^\"\\n]*(AM/PM|am/pm|ampm|AP\\b|ap\\b)[^\"\\n]*\""));
    QStringList found;
    const QDir root(ARoot);
    for (const char *folder : {"Source", "Components"}) {
        QDirIterator it(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = root.relativeFilePath(path);
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            int lineNo = 0;
            while (!file.atEnd()) {
                ++lineNo;
                QString line = QString::fromUtf8(file.readLine());
                // A comment may name a form.
                const qsizetype comment = line.indexOf(QStringLiteral("//"));
                if (comment >= 0 && line.left(comment).count(u'"') % 2 == 0)
                    line.truncate(comment);
                if (!fixed.match(line).hasMatch() || line.contains(QStringLiteral("WithSettingsClock(")))
                    continue;
                // A day spelled out with its month's name, without a 12-hour clock, reads the same everywhere.
                if (spelledOut.match(line).hasMatch() && !twelveHour.match(line).hasMatch())
                    continue;
                bool allowed = false;
                for (const char *entry : FixedDateForms) {
                    const QStringList e = QString::fromLatin1(entry).split(u'|');
                    if (e[0] == relative && line.contains(e[1])) {
                        allowed = true;
                        AAllowedUsed << QString::fromLatin1(entry);
                    }
                }
                if (!allowed)
                    found << QStringLiteral("%1:%2: %3").arg(relative).arg(lineNo).arg(line.trimmed());
            }
            // Qt's date edits show the desktop's format unless told the program's.
            file.seek(0);
            const QString text = QString::fromUtf8(file.readAll());
            if (text.contains(QRegularExpression(QStringLiteral("new QDate(Time)?Edit\\b")))
                && !text.contains(QStringLiteral("setDisplayFormat(DateEditDisplayFormat())")))
                found << relative + QStringLiteral(": a QDateEdit without setDisplayFormat(DateEditDisplayFormat())");
        }
    }
    return found;
}

TEST(DateFormatSources, NoScreenWritesADateOrTimeInAFixedForm)
{
    const QString root = SourceRoot();
    ASSERT_FALSE(root.isEmpty());
    QSet<QString> used;
    const QStringList found = FixedDateLines(root, used);
    std::cout << "fixed date and time forms: " << used.size() << " allowed (wire, files, messages, spelled-out days), "
              << found.size() << " others\n";
    for (const char *entry : FixedDateForms) {
        const QStringList e = QString::fromLatin1(entry).split(u'|');
        std::cout << "[ allowed ] " << e[0].toStdString() << " \"" << e[1].toStdString() << "\": " << e[2].toStdString()
                  << "\n";
    }
    for (const char *entry : FixedDateForms)
        EXPECT_TRUE(used.contains(QString::fromLatin1(entry))) << "an allowed form no source writes any more: " << entry;
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
}

} // namespace DateFormatsEndToEndTestLocal
