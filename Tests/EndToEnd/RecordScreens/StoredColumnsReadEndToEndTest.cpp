// What a screen stores, something else reads: every registered screen and
// dialog, opened as the main window opens it (the record screens on a demo
// record), is walked for its data-aware controls and grid columns bound to a
// dataset that saves into a table; each column of the server's table they
// write must be named by some source other than the screen's own files and
// the service catalogue (a server handler's SQL, another screen, the
// settings the program loads), or be listed below with why nothing reads it
// and named in the README's list of what the system does not do.
// A switch saved under one name and read under another (the book's
// "show treatment location") fails here.
#include "../../Support/ClientEndToEnd.h"
#include "RecordScreenCases.h"
#include "SourceRoot.h"
#include "DB.h"
#include "Editors/OrbelEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelRadioGroup.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "MemTable.h"
#include "Modules/OrbelCustomModule.h"
#include "Variants.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <iostream>

namespace StoredColumnsReadEndToEndTestLocal {

// The program's sources, where the defaults of new rows name columns
// without reading them.
const QHash<QString, QString> &Sources()
{
    // Built once, on the first call, and then shared, so the reference stays valid for the whole
    // run. Both the file matching in WritersOf and the search at the end of the test go over this
    // same map of path to text.
    static const QHash<QString, QString> sources = [] {
        QHash<QString, QString> out = ProgramSources();
        // Two shapes of text are cut out: a brace, a quoted column name and "c.", as in {"CITY",
        // c.City}, and a SetDefaultValue call on l. Left in, such a line would count as a reader
        // of CITY although it only fills a new row.
        static const QRegularExpression defaults(
            QStringLiteral("\\{\"[A-Z0-9_]+\",\\s*c\\.|SetDefaultValue\\(l, QStringLiteral\\(\"[A-Z0-9_]+\"\\)"));
        auto core = out.find(QStringLiteral("Source/Common/Kalmora.Resources.Core.cpp"));
        // The map is a private copy at this point, so the cut changes only what this test
        // searches, never the file on disk.
        if (core != out.end())
            core->remove(defaults);
        return out;
    }();
    return sources;
}

// Files that name every column without reading any: the catalogue.
bool Declares(const QString &APath)
{
    // The paths in Sources() are relative to the source root and use forward slashes, so a plain
    // prefix is enough to tell a catalogue file.
    return APath.startsWith(QLatin1String("Source/Common/Catalogue/"));
}

// Stored by a screen, read by nothing else, and why. A new column that
// nothing reads fails until it is read or listed; a listed one that comes to
// be read fails until it leaves the list.
const char *const Kept = "a record's own data, read back on the screen that keeps it; no other screen, report or "
                         "claim shows it";
const char *const Open = "open: a setting stored and applied nowhere yet; what applying it means is still to be decided";
const char *const ForThePortal = "stored for the client web portal, a separate program; nothing in this system reads it";
const char *const PortalSignIn = "the client's sign-in at the web portal, a separate program; nothing in this system reads "
                                 "it";
const char *const InsigAuthorizeOnly = "the provider's password at the virtual-care service, used once by its own "
                                       "screen's Authorize to fetch the API token; nothing else reads it";
const char *const PatientLinkUnsaid = "the provider's standing visit link for clients; nothing says where the program "
                                      "gives it to them (the book launches the provider's own link, the e-mails carry "
                                      "each appointment's)";
const char *const SelfBookingPortal = "stored for the client web portal's self-booking, a separate program; nothing in "
                                      "this system reads it";
const char *const BookingPortalOnly =
    "stored for the web booking portal, a separate program; nothing in this system books on the web or reads it";
const char *const StoredBookIcons =
    "the book's note/document and treatment icons show the appointment's own stored flags; nothing says how a note or "
    "a charge sets them, so there is no match to base on the date alone";
const char *const NoteBillingProviderUnclear =
    "unclear: the caption names neither the billing provider a daily note is forced to nor where it applies (the note, "
    "its services or their claims), and nothing else says";
const char *const InitialObjectiveUnclear =
    "unclear: an initial evaluation keeps no one \"objective & functional status\" (its findings are grids of range, "
    "strength and tests), and nothing says what the re-evaluation report's last findings take from it";
const char *const OpenGoalsOnlyAlready =
    "the goal sheet a note or document opens already offers only the goals still open, neither met nor ended, "
    "whatever this says; nothing names another goal list of note entry that it would thin";
// The keys are "TABLE.COLUMN" in upper case, spelled exactly as Note builds them, because the test
// looks them up without folding case. The README has to carry the same spelling between backticks.
// The value is the reason printed in the run's report.
const QHash<QString, const char *> &ReadOnlyWhereStored()
{
    static const QHash<QString, const char *> list{
        {"CLIENT.CARD2_ACCOUNTNO", Kept},
        {"CLIENT.CARD2_BILLINGADDRESS", Kept},
        {"CLIENT.CARD2_IS_PRIMARY", Kept},
        {"CLIENT.CARD2_MONTH", Kept},
        {"CLIENT.CARD2_NAME", Kept},
        {"CLIENT.CARD2_SECURITYCODE", Kept},
        {"CLIENT.CARD2_TYPEID", Kept},
        {"CLIENT.CARD2_YEAR", Kept},
        {"CLIENT.PAYMENTINFO_NOTE", Kept},
        {"CLIENT.PREFERRED_PRONOUN", Kept},
        {"CLIENT.WEB_USERNAME", PortalSignIn},
        {"FEE.PAYROLLTYPE_ID", "nothing says what it does: the payroll report and export give one row per provider under one pay statement type"},
        {"FEE.POST_TREATMENT_DESCRIPTION", "nothing says what it does: nothing books, charges or prints time after a treatment"},
        {"FEE.POST_TREATMENT_DURATION", "nothing says what it does: nothing books, charges or prints time after a treatment"},
        {"FEE.PRODUCTIVITY_DURATION", "nothing says what it does: no report or timesheet counts productivity minutes per fee"},
        {"FEE.TELETHERAPY", "nothing says what it does: an appointment is a teletherapy visit by its own flag, whatever its fee"},
        {"FEE.WEB_LONG_DESCRIPTION", SelfBookingPortal},
        {"FEE.WEB_OPTIONS", SelfBookingPortal},
        {"FEE.WEB_SHORT_DESCRIPTION", SelfBookingPortal},
        {"FEE.WEB_START_INTERVAL", SelfBookingPortal},
        {"KALMORA.APPOINTMENT_AUTOCHANGESTATUS", "nothing says which status an appointment takes after how much elapsed time"},
        {"KALMORA.DAILYNOTE_FORCE_BILLINGPROVIDER", NoteBillingProviderUnclear},
        {"KALMORA.FORWARD_INITOBJ_ON_REVAL_REPORT", InitialObjectiveUnclear},
        {"KALMORA.SCHEDULE_GROUPCHARGE_ONEPERDAY", "nothing says which of a group's charges of one day the timesheet posting keeps or what becomes of the others"},
        {"KALMORA.SCHEDULE_PNOTE_BASEONDATEONLY", StoredBookIcons},
        {"KALMORA.SCHEDULE_TREATMENT_DATEONLY", StoredBookIcons},
        {"KALMORA_USERS.SHOW_ACTIVE_GOALS_ONLY", OpenGoalsOnlyAlready},
        {"KALMORA_WEB.CAN_ENTER_INSURANCE_INFO", ForThePortal},
        {"KALMORA_WEB.CAN_REVIEW_TERMS_CONDITIONS", ForThePortal},
        {"KALMORA_WEB.PATIENT_CANCELLATION_POLICY", ForThePortal},
        {"KALMORA_WEB.PATIENT_POSTREG_POLICY", ForThePortal},
        {"KALMORA_WEB.PAYMENT_WEBSITE", ForThePortal},
        {"KALMORA_WEB.PAYMENT_WORDING", ForThePortal},
        {"KALMORA_WEB.POST_BOOKING_LANDING_PAGE", ForThePortal},
        {"LOCATION.PORTAL_DESCRIPTION", ForThePortal},
        {"PAYOR.DO_NOT_SHOW_PROVIDERINFO", "nothing to hide: the invoices print no provider"},
        {"PAYOR.EDI_EXCLUDE_ADJUSTMENT", "nothing to leave out: the claim file sends no claim-level adjustment"},
        {"PAYOR.HCFA_SEND_FLR", "unclear: the caption says neither which code is the assessment code nor which functional-limitation codes it always sends"},
        {"PAYOR.SHOW_PRIMARYID_IN_BOX9A", "the caption does not say whose ID box 9a then shows"},
        {"PAYOR.USE_SSN_IN_BOX25", "the caption does not say whose SSN box 25 takes; an office keeps none"},
        {"PAYOR.USE_TREATMENTPLAN_AUTHINFO", "unclear: nothing says which claim field takes a treatment plan's authorisation nor which plan a line takes"},
        {"PROVIDER.DEFAULT_TIMESHEET_CLIENTID", "nothing says what it does: the timesheet posting charges only entries that name a client's incident, and nothing says which incident of a group an entry without one would take"},
        {"PROVIDER.INSIG_PASSWORD", InsigAuthorizeOnly},
        {"PROVIDER.LICENSING_NAME", Kept},
        {"PROVIDER.OUTOFPOSSIBLE_HOURS", "nothing says how holiday pay uses the hours worked out of the possible hours; the payroll report works its hours out of the timesheets"},
        {"PROVIDER.SUPERVISING_PROVIDERID", "nothing says what it does: a claim's supervising provider is the incident's managing provider, as the payor asks"},
        {"PROVIDER.VIRTUAL_TREATMENT_LINK", PatientLinkUnsaid},
        {"PROVIDER.WEB_INFORMATION", ForThePortal},
        {"RESOURCE.LEAD_TIME", BookingPortalOnly},
        {"RESOURCE.MAX_APPT_SEPARATION_MINS", BookingPortalOnly},
    };
    return list;
}

// One stored column as gathered over all walks. Several screens may store the same column: the
// first one walked gives the name shown in a failure, while the files of all of them are collected
// as writers.
struct TStored
{
    QString Screen;
    QStringList Writers; // the screen's own files
};

// Holds the signed-in client and what the walks gather. Walk finds the bound controls of an open
// form, DataSetOf and Note turn each binding into a table and column, and Stored keeps the result
// until the test compares it with the sources.
class StoredColumnsReadEndToEnd : public TClientEndToEnd
{
protected:
    QMap<QString, TStored> Stored; // "TABLE.COLUMN" -> who stores it
    // Controls counts bindings, not columns: two edits on one column add two here but leave one
    // entry in Stored.
    int Screens = 0, Controls = 0;

    void SetUp() override
    {
        // The database lives in memory, so each run starts afresh and nothing a screen saves while
        // it is opened outlasts the test.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        Res->LoadSettings();
        Res->GlobalSettings()->SetAllowMultipleSites(true);
    }

    bool HasColumn(const QString &ATable, const QString &AColumn)
    {
        return Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info(?) WHERE UPPER(name) = UPPER(?)"),
                             {ATable, AColumn})
                   .toInt()
               > 0;
    }

    // The files of the screen's form class: its name without "T" and "Form".
    static QStringList WritersOf(QWidget *AForm)
    {
        // The class name comes from the running object, so a derived form gives its own name.
        // "TClientForm" becomes "Client".
        QString stem = QString::fromLatin1(AForm->metaObject()->className());
        if (stem.startsWith(u'T'))
            stem.remove(0, 1);
        if (stem.endsWith(QLatin1String("Form")))
            stem.chop(4);
        QStringList files;
        // The match is on the start of the file name, without its folder, so with the stem
        // "Client" both Client.h and Client.cpp are the form's own, and so is a longer name such
        // as ClientNotes.cpp.
        for (auto it = Sources().begin(); it != Sources().end(); ++it)
            if (QFileInfo(it.key()).fileName().startsWith(stem))
                files << it.key();
        return files;
    }

    static TDataSet *DataSetOf(TKCustomDataSource *ASource)
    {
        // qobject_cast gives null for a null source as well as for one of another class, so an
        // unbound control ends up as a null dataset, which Note passes over.
        auto *source = qobject_cast<TKDataSource *>(ASource);
        return source ? source->DataSet() : nullptr;
    }

    // Records that a screen stores a field, or returns without a trace when the binding does not
    // lead to a real column of a server table. Callers may therefore pass any control they find,
    // bound or not.
    void Note(const QString &AScreen, const QStringList &AWriters, TDataSet *ADataSet, const QString &AField)
    {
        // A null dataset also fails this cast, and the tests are joined with || so that TableName
        // is read only once the table is known to exist.
        auto *table = dynamic_cast<TMemTable *>(ADataSet);
        if (!table || table->TableName.trimmed().isEmpty() || table->TableName.contains(u';') || AField.isEmpty())
            return;
        QString tableName = table->TableName.trimmed().toUpper(), column = AField.toUpper();
        // A field that names its origin is credited to that table instead of the dataset's own.
        // With TableName "CLIENT" and the origin "payor.name", the entry becomes PAYOR.NAME.
        // Everything after the first dot is taken as the column.
        if (TField *f = table->FindField(AField); f && f->Origin().contains(u'.')) {
            tableName = f->Origin().section(u'.', 0, 0).toUpper();
            column = f->Origin().section(u'.', 1).toUpper();
        }
        // Fields the dataset has but the server's table lacks are dropped here, as nothing can be
        // stored under them. The key ID is left out by name.
        if (column == QLatin1String("ID") || !HasColumn(tableName, column))
            return;
        ++Controls;
        // operator[] creates an empty entry the first time a column is met, which is why the
        // screen's name can be tested for emptiness just below.
        TStored &s = Stored[tableName + u'.' + column];
        if (s.Screen.isEmpty())
            s.Screen = AScreen;
        // Writers add up over the screens. If two screens both store a column, the files of both
        // are ruled out as its readers, so a third source must name it.
        for (const QString &w : AWriters)
            if (!s.Writers.contains(w))
                s.Writers << w;
    }

    void Walk(QWidget *AForm, const QString &AScreen)
    {
        // findChildren goes down through the whole widget tree, so controls on pages that are not
        // showing are found too.
        ++Screens;
        const QStringList writers = WritersOf(AForm);
        // Edits that report themselves as in-place are skipped, as are read-only ones, since a
        // user cannot store a value through them.
        for (TKCustomEdit *edit : AForm->findChildren<TKCustomEdit *>())
            if (!edit->InplaceEdit() && !edit->ReadOnly())
                Note(AScreen, writers, DataSetOf(edit->DataSource()), edit->FieldName());
        for (TKCheckBox *check : AForm->findChildren<TKCheckBox *>())
            Note(AScreen, writers, DataSetOf(check->DataSource()), check->FieldName());
        for (TKRadioGroup *group : AForm->findChildren<TKRadioGroup *>())
            Note(AScreen, writers, DataSetOf(group->DataSource()), group->FieldName());
        for (TKDBGrid *grid : AForm->findChildren<TKDBGrid *>()) {
            if (grid->ReadOnly)
                continue;
            // Grid columns are not found as child controls, so they are taken from the grid's own
            // collection. A column counts only if it allows editing, has a field and that field
            // can be edited; the field is tested for null before it is asked about.
            for (int i = 0; i < grid->Columns()->Count(); ++i) {
                auto *column = dynamic_cast<TKDBCustomColumn *>(grid->Columns()->GetItem(i));
                if (column && column->Options().Contains(kcoCanEdit) && column->Field() && column->IsFieldEditable())
                    Note(AScreen, writers, grid->DataLink()->DataSet(), column->FieldName());
            }
        }
    }

    void CloseScreens()
    {
        // Closing one module may bring another to the front, so this repeats until none is active.
        // The limit of 8 keeps a module that will not close from hanging the test.
        for (int i = 0; i < 8 && Manager->ActiveModule(); ++i) {
            Manager->ActiveModule()->Close();
            QCoreApplication::processEvents();
        }
        Res->Shown.clear();
    }
};

} // namespace StoredColumnsReadEndToEndTestLocal

using namespace StoredColumnsReadEndToEndTestLocal;

// Opens and walks all screens first, and only then judges the columns, because the writers of a
// column are complete only after the last screen. The final checks are EXPECTs, so one run reports
// all the lists that are wrong.
TEST_F(StoredColumnsReadEndToEnd, EveryColumnAScreenStoresIsReadElsewhereOrSaysWhyNot)
{
    ASSERT_FALSE(SourceRoot().isEmpty());
    // Remembers the modules opened on a record, so that the second loop does not open them again
    // without one.
    QSet<QString> recordScreens;
    for (const RecordScreenCases::TRecordCase &c : RecordScreenCases::Cases) {
        recordScreens << QString::fromLatin1(c.Module);
        TKCustomModuleClass cls = nullptr;
        for (TKCustomModuleClass k : RegisteredModuleClasses())
            if (k->ModuleName() == QLatin1String(c.Module))
                cls = k;
        // The class stays null when no registered module bears the case's name, and the test then
        // stops with that name.
        ASSERT_TRUE(cls) << c.Module;
        QStringList params{QString::fromLatin1(c.IDContext)};
        // The record's ID is looked up by the case's own query instead of being fixed here. params
        // and args run in parallel: the name at a position belongs to the value at the same
        // position.
        QVariantList args{Server.Scalar(QString::fromLatin1(c.OpenSql)).toInt()};
        // A module that has a LocationID property also gets site 1, unless LocationID is already
        // the case's own parameter, which would otherwise be passed twice.
        if (cls->MetaObject()->indexOfProperty("LocationID") >= 0 && qstrcmp(c.IDContext, "LocationID") != 0) {
            params << QStringLiteral("LocationID");
            args << 1;
        }
        Manager->ShowModule(QString::fromLatin1(c.Module), params, args);
        if (TKCustomModule *m = Manager->ActiveModule(); m && m->Form()) {
            m->Form()->show();
            // Lets events queued by opening and showing the form run before its controls are
            // walked.
            QCoreApplication::processEvents();
            Walk(m->Form(), QString::fromLatin1(c.Module));
        }
        CloseScreens();
    }
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        const QString name = c->ModuleName();
        // Modules without a form class have nothing to walk.
        if (!c->FormClass() || recordScreens.contains(name))
            continue;
        Manager->ShowModule(name, {}, {});
        TKCustomModule *m = Manager->ActiveModule();
        // The active module must be the very one asked for. Otherwise another module's form would
        // be walked and its columns noted under the wrong screen name.
        if (m && m->Form() && m->ClassType() == c) {
            m->Form()->show();
            QCoreApplication::processEvents();
            Walk(m->Form(), name);
        }
        CloseScreens();
    }

    QStringList unread, listedButRead;
    int read = 0;
    for (auto s = Stored.cbegin(); s != Stored.cend(); ++s) {
        // "CLIENT.CARD2_NAME" gives "CARD2_NAME". The sources are searched for the column name
        // alone, without its table.
        const QString column = s.key().section(u'.', 1);
        // A numbered column may be read under its stem and the number's
        // placeholder, as the user's eight launch programs are
        // ("INTEGRATION_NAME%1").
        static const QRegularExpression numbered(QStringLiteral("^(.*[^0-9])[0-9]+$"));
        // The character before the digits must not be a digit itself, so all trailing digits go:
        // "PHONE12" gives the stem "PHONE", not "PHONE1". "CARD2_NAME" does not end in a digit and
        // is sought only as it stands.
        const QRegularExpressionMatch stem = numbered.match(column);
        const QString name = QRegularExpression::escape(column);
        // For INTEGRATION_NAME3 the pattern accepts INTEGRATION_NAME3 itself or
        // INTEGRATION_NAME%1; the % before [0-9] is no placeholder of arg and stays a literal
        // character. An underscore is a word character, so \b keeps NAME from being found inside
        // LAST_NAME. The search respects case.
        const QRegularExpression word(
            stem.hasMatch()
                ? QStringLiteral("\\b(%1|%2%[0-9])\\b").arg(name, QRegularExpression::escape(stem.captured(1)))
                : QStringLiteral("\\b%1\\b").arg(name));
        bool found = false;
        // The first file that names the column ends the search. The writer and catalogue tests
        // come before the pattern, so excluded files are not searched at all.
        for (auto it = Sources().begin(); it != Sources().end() && !found; ++it)
            found = !s->Writers.contains(it.key()) && !Declares(it.key()) && it.value().contains(word);
        read += found;
        // The list is checked both ways: an unread column must be on it, and a column that is read
        // must not be.
        if (!found && !ReadOnlyWhereStored().contains(s.key()))
            unread << QStringLiteral("%1 (%2)").arg(s.key(), s->Screen);
        if (found && ReadOnlyWhereStored().contains(s.key()))
            listedButRead << s.key();
    }
    std::cout << "[ coverage ] " << Screens << " screens walked, " << Controls << " bound controls and columns; "
              << Stored.size() << " stored columns, " << read << " read elsewhere, " << ReadOnlyWhereStored().size()
              << " listed as read only where stored\n";
    QStringList why;
    int open = 0;
    for (auto it = ReadOnlyWhereStored().begin(); it != ReadOnlyWhereStored().end(); ++it) {
        why << it.key() + QStringLiteral(": ") + QLatin1String(it.value());
        // This compares pointers, not text. An entry counts as open only if it uses the constant
        // Open itself, not a literal with the same words.
        open += it.value() == Open;
    }
    // QHash has no fixed order, so the lines are sorted to keep the output comparable between
    // runs.
    why.sort();
    std::cout << "[ read by nothing else ] " << why.size() << ", of them " << open << " open settings:\n";
    for (const QString &w : std::as_const(why))
        std::cout << "  " << w.toStdString() << "\n";
    // What nothing reads is what the system does not do: the README's list
    // names each such column.
    QFile readme(SourceRoot() + QStringLiteral("/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype from = text.indexOf(QStringLiteral("\n## What it does not do"));
    // indexOf gives -1 for a missing heading, and the position is used for the cut below, so the
    // test stops here in that case.
    ASSERT_GE(from, 0);
    // The section runs up to the next second-level heading. The search starts one character
    // further on so that it does not find this heading again: with headings at 500 and 900, 400
    // characters are taken from 500. A "###" heading does not end the section.
    const QString doesNotDo = text.mid(from, text.indexOf(QStringLiteral("\n## "), from + 1) - from);
    QStringList unsaid;
    // The backticks are part of the search, so the whole key must stand between them and a longer
    // name that merely contains it does not count.
    for (auto it = ReadOnlyWhereStored().begin(); it != ReadOnlyWhereStored().end(); ++it)
        if (!doesNotDo.contains(u'`' + it.key() + u'`'))
            unsaid << it.key();
    unsaid.sort();
    // Guards against an empty pass: if the walks found no controls, the unread list would be empty
    // and its check below would succeed without having tested anything.
    EXPECT_GT(Stored.size(), 100);
    EXPECT_TRUE(unsaid.isEmpty()) << "read by nothing, and the README's \"What it does not do\" does not say so:\n"
                                  << unsaid.join(u'\n').toStdString();
    EXPECT_TRUE(unread.isEmpty()) << "stored, read by nothing else and not listed:\n" << unread.join(u'\n').toStdString();
    EXPECT_TRUE(listedButRead.isEmpty()) << "listed as unread but read: " << listedButRead.join(u',').toStdString();
}
