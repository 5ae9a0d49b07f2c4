// Every record screen the program registers, against the development server
// with its demo data: opened on a demo record, "New" pressed, a name typed and
// saved. The save adds the new record's rows, each holding the defaults of its
// source (the practice's table defaults among them) for every field the user
// did not type, and the record that was open keeps its rows byte for byte.
// A record screen without a row below fails: a new screen brings its case.
#include "../../Support/ClientEndToEnd.h"
#include "RecordScreenCases.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdit.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Images/OrbelDBImage.h"
#include "ListControls/OrbelComboBox.h"
#include "Kalmora.Resources.Core.h"
#include "MemTable.h"
#include "Modules/OrbelCustomModule.h"
#include "Shell/KalmoraDetailModule.h"
#include "StringList.h"
#include "Variants.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMap>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <iostream>

namespace RecordScreensEndToEndTestLocal {

using RecordScreenCases::Cases;
using RecordScreenCases::TRecordCase;

// A source of the record: a change-tracking source over one table keyed by ID.
struct TRecordSource
{
    TKDataSource *Source = nullptr;
    QString Table;
    int OpenID = 0;
    QString OpenRows;
};

class RecordScreensEndToEnd : public TClientEndToEnd
{
protected:
    // The default values checked in new rows, over all screens.
    int Defaults = 0;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        // The practice's settings and defaults, as the program loads them after signing in.
        Res->LoadSettings();
        // Offices are added only where the practice keeps several.
        Res->GlobalSettings()->SetAllowMultipleSites(true);
    }

    QList<TRecordSource> RecordSources(TKalmoraDetailModuleForm *AForm)
    {
        QList<TRecordSource> out;
        for (TKDataSource *s : AForm->findChildren<TKDataSource *>()) {
            auto *table = dynamic_cast<TMemTable *>(s->DataSet());
            if (!table || table->TableName.contains(u';') || table->TableName.isEmpty()
                || table->KeyFields.compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0 || table->IsEmpty())
                continue;
            TRecordSource r;
            r.Source = s;
            r.Table = table->TableName.trimmed().toUpper();
            r.OpenID = table->FieldByName(QStringLiteral("ID"))->AsInteger();
            r.OpenRows = RowsText(r.Table, QStringLiteral("ID = ?"), {r.OpenID});
            out << r;
        }
        return out;
    }

    // What the new row must hold: the source's defaults over the practice's
    // table defaults, for the fields the dataset and the table both have.
    QHash<QString, QString> Expected(const TRecordSource &ARecord, const QSet<QString> &ATyped)
    {
        QHash<QString, QString> want;
        QSet<QString> columns;
        Server.Run([&](QSqlDatabase &db) {
            const QSqlRecord r = db.record(ARecord.Table);
            for (int c = 0; c < r.count(); ++c)
                columns << r.fieldName(c).toUpper();
        });
        const auto add = [&](const TStringList &AList) {
            for (int i = 0; i < AList.Count(); ++i) {
                const QString field = AList.Names(i).toUpper();
                if (field.isEmpty() || field == QLatin1String("ID") || ATyped.contains(field)
                    || !ARecord.Source->DataSet()->FindField(field) || !columns.contains(field))
                    continue;
                QString value = AList.ValueFromIndex(i);
                if (value.compare(ARecord.Source->NullString(), Qt::CaseInsensitive) == 0)
                    value.clear();
                want.insert(field, value);
            }
        };
        if (const TStringList *table = Res->GetDBDefaultValues(ARecord.Table))
            add(*table);
        add(ARecord.Source->DefaultValues());
        return want;
    }

    QString Stored(const QString &ATable, const QString &AField, int AID)
    {
        const QVariant v = Server.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(AField, ATable), {AID});
        return v.isNull() ? QString() : v.toString();
    }

    // Opens the screen on its demo record, makes a new record and checks it;
    // failures name the screen.
    void Check(const TRecordCase &ACase, TKCustomModuleClass AClass)
    {
        const QString module = QString::fromLatin1(ACase.Module);
        SCOPED_TRACE(ACase.Module);
        const int open = Server.Scalar(QString::fromLatin1(ACase.OpenSql)).toInt();
        ASSERT_GT(open, 0) << "no demo record";
        QStringList params{QString::fromLatin1(ACase.IDContext)};
        QVariantList args{open};
        // At the main office where the screen keeps one.
        if (AClass->MetaObject()->indexOfProperty("LocationID") >= 0
            && qstrcmp(ACase.IDContext, "LocationID") != 0) {
            params << QStringLiteral("LocationID");
            args << 1;
        }
        Manager->ShowModule(module, params, args);
        TKCustomModule *m = Manager->ActiveModule();
        auto *form = m ? qobject_cast<TKalmoraDetailModuleForm *>(m->Form()) : nullptr;
        ASSERT_TRUE(form);
        form->show();
        QApplication::setActiveWindow(form->window());
        QCoreApplication::processEvents();
        const QList<TRecordSource> sources = RecordSources(form);
        ASSERT_FALSE(sources.isEmpty()) << "no source shows the record";
        QHash<QString, int> counts;
        for (const TRecordSource &s : sources)
            counts[s.Table] = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(s.Table)).toInt();

        auto *action = form->findChild<TCustomAction *>(QString::fromLatin1(ACase.NewAction));
        ASSERT_TRUE(action) << ACase.NewAction;
        action->Update();
        ASSERT_TRUE(action->Enabled()) << ACase.NewAction;
        action->Execute();
        ASSERT_LE(m->GetContexts(QString::fromLatin1(ACase.IDContext)).toInt(), 0) << "\"New\" kept the open record";
        QSet<QString> typed;
        for (const QString &entry : QString::fromLatin1(ACase.Typed).split(u';', Qt::SkipEmptyParts)) {
            auto *edit = form->findChild<TKCustomEdit *>(entry.section(u'=', 0, 0));
            ASSERT_TRUE(edit) << entry.toStdString();
            edit->ChangeValue(entry.section(u'=', 1));
            typed << edit->FieldName().toUpper();
        }
        ASSERT_TRUE(form->ApplyChanges());
        EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
        Res->Shown.clear();

        // The sources that show the new record now: their rows were added.
        QHash<QString, int> added;
        QList<QPair<const TRecordSource *, int>> made;
        for (const TRecordSource &s : sources) {
            SCOPED_TRACE(s.Table.toStdString());
            EXPECT_EQ(RowsText(s.Table, QStringLiteral("ID = ?"), {s.OpenID}).toStdString(), s.OpenRows.toStdString())
                << "the open record's row changed";
            TDataSet *ds = s.Source->DataSet();
            ASSERT_TRUE(ds);
            const int id = ds->IsEmpty() ? 0 : ds->FieldByName(QStringLiteral("ID"))->AsInteger();
            if (id > 0 && id != s.OpenID) {
                made << qMakePair(&s, id);
                ++added[s.Table];
            }
        }
        ASSERT_FALSE(made.isEmpty()) << "no source shows a new record";
        for (auto it = added.cbegin(); it != added.cend(); ++it)
            EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(it.key())).toInt(),
                      counts[it.key()] + it.value())
                << it.key().toStdString() << ": one row added per new row shown";
        for (const auto &[s, id] : std::as_const(made)) {
            SCOPED_TRACE(s->Table.toStdString());
            const QHash<QString, QString> want = Expected(*s, typed);
            for (auto it = want.cbegin(); it != want.cend(); ++it)
                EXPECT_EQ(Stored(s->Table, it.key(), id).toStdString(), it.value().toStdString()) << it.key().toStdString();
            Defaults += int(want.size());
        }
        m->Close();
        QCoreApplication::processEvents();
    }
};

// What a record screen shows of a record besides its edits: each picture
// (empty or not), each named label's text, each enabled action.
struct TShownRecord
{
    QMap<QString, QString> Shown;

    static TShownRecord Of(QWidget *AForm)
    {
        TShownRecord r;
        for (TKDBImage *image : AForm->findChildren<TKDBImage *>())
            r.Shown.insert(QStringLiteral("picture ") + image->objectName(),
                           image->Picture().Empty() ? QStringLiteral("none") : QStringLiteral("a picture"));
        for (QLabel *label : AForm->findChildren<QLabel *>())
            if (!label->objectName().isEmpty() && label->isVisibleTo(AForm))
                r.Shown.insert(QStringLiteral("label ") + label->objectName(), label->text());
        for (TCustomAction *action : AForm->findChildren<TCustomAction *>()) {
            if (action->objectName().isEmpty())
                continue;
            action->Update();
            r.Shown.insert(QStringLiteral("action ") + action->objectName(),
                           QStringLiteral("%1%2").arg(action->Visible() ? "shown" : "hidden",
                                                      action->Enabled() ? " enabled" : ""));
        }
        return r;
    }
};

// The record screens as a front-desk user holding each of their rights and
// the client record's "New Treatment", nothing else.
class NewFromAnOpenRecord : public RecordScreensEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int user = Server.AddUser(QStringLiteral("rita"), QStringLiteral("rita-pw1!"), QStringLiteral("Rita"), 1);
        for (TKCustomModuleClass c : RegisteredModuleClasses())
            if (TKCustomModuleFormClass f = c->FormClass();
                f && f->MetaObject()->inherits(&TKalmoraDetailModuleForm::staticMetaObject) && c->ID() > 0)
                Server.SetPrivilege(user, 1, c->ID(), 0x8000 | 7);
        // Entering services from the client record ("New Treatment").
        Server.SetPrivilege(user, 1, 20010, 0x8000);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("rita"), QStringLiteral("rita-pw1!"), 1, true));
        Res->LoadSettings();
        Res->GlobalSettings()->SetAllowMultipleSites(true);
    }

    TKalmoraDetailModuleForm *Open(const TRecordCase &ACase, TKCustomModuleClass AClass, int AID)
    {
        return RecordScreenCases::ShowRecordScreen(*Manager, ACase.Module, ACase.IDContext, AClass, AID);
    }

    // "New" pressed on AForm; what it shows then.
    static TShownRecord New(TKalmoraDetailModuleForm *AForm, const TRecordCase &ACase)
    {
        auto *action = AForm->findChild<TCustomAction *>(QString::fromLatin1(ACase.NewAction));
        EXPECT_TRUE(action) << ACase.NewAction;
        if (action) {
            action->Update();
            action->Execute();
        }
        QCoreApplication::processEvents();
        return TShownRecord::Of(AForm);
    }
};

} // namespace RecordScreensEndToEndTestLocal

using namespace RecordScreensEndToEndTestLocal;

TEST_F(RecordScreensEndToEnd, EveryRecordScreensNewAddsARowWithItsDefaultsAndLeavesTheOpenRecordAlone)
{
    QStringList screens;
    for (TKCustomModuleClass c : RegisteredModuleClasses())
        if (TKCustomModuleFormClass f = c->FormClass();
            f && f->MetaObject()->inherits(&TKalmoraDetailModuleForm::staticMetaObject))
            screens << c->ModuleName();
    ASSERT_FALSE(screens.isEmpty());
    QStringList covered;
    for (const TRecordCase &c : Cases) {
        const QString name = QString::fromLatin1(c.Module);
        TKCustomModuleClass found = nullptr;
        for (TKCustomModuleClass m : RegisteredModuleClasses())
            if (m->ModuleName() == name)
                found = m;
        ASSERT_TRUE(found && screens.contains(name)) << c.Module << " is no record screen of the program";
        Check(c, found);
        covered << name;
    }
    for (const QString &name : std::as_const(screens))
        EXPECT_TRUE(covered.contains(name)) << name.toStdString() << ": a record screen without its case";
    std::cout << "new records: " << covered.size() << " of " << screens.size() << " record screens covered, " << Defaults
              << " default values checked in their new rows\n";
}

// "New" from an open record shows what "New" shows on a screen opened for no
// record: no picture, label or enabled action of the record that was open.
TEST_F(NewFromAnOpenRecord, EveryRecordScreensNewShowsNothingOfTheOpenRecord)
{
    // The open client shows his photo and has an incident to enter services for.
    QImage photo(8, 8, QImage::Format_RGB32);
    photo.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");
    Server.Exec(QStringLiteral("UPDATE CLIENT SET PHOTO = ? WHERE ID = 101"), {png});
    Res->GlobalSettings()->SetEMR(false);
    int compared = 0, screens = 0;
    for (const TRecordCase &c : Cases) {
        SCOPED_TRACE(c.Module);
        TKCustomModuleClass found = nullptr;
        for (TKCustomModuleClass m : RegisteredModuleClasses())
            if (m->ModuleName() == QLatin1String(c.Module))
                found = m;
        ASSERT_TRUE(found);
        int open = Server.Scalar(QString::fromLatin1(c.OpenSql)).toInt();
        ASSERT_GT(open, 0);
        if (qstrcmp(c.Module, "M_0_1") == 0)
            open = 101;
        TKalmoraDetailModuleForm *form = Open(c, found, -1);
        ASSERT_TRUE(form);
        const TShownRecord fresh = New(form, c);
        form->Module()->Close();
        QCoreApplication::processEvents();
        form = Open(c, found, open);
        ASSERT_TRUE(form);
        const TShownRecord opened = TShownRecord::Of(form);
        const TShownRecord fromOpen = New(form, c);
        if (qstrcmp(c.Module, "M_0_1") == 0) {
            EXPECT_EQ(opened.Shown.value(QStringLiteral("picture imgPhoto")), QStringLiteral("a picture"));
            EXPECT_EQ(opened.Shown.value(QStringLiteral("action actNewTreatment")), QStringLiteral("shown enabled"));
            // Without the practice's notes and documents their actions show nowhere.
            for (const char *emrOnly : {"actActivityByProgressNote", "actNewProgressNote", "actActivityByDocument"})
                EXPECT_TRUE(fromOpen.Shown.value(QStringLiteral("action ") + QLatin1String(emrOnly)).startsWith(u"hidden"))
                    << emrOnly;
        }
        for (auto it = fresh.Shown.cbegin(); it != fresh.Shown.cend(); ++it)
            EXPECT_EQ(fromOpen.Shown.value(it.key()).toStdString(), it.value().toStdString()) << it.key().toStdString();
        compared += int(fresh.Shown.size());
        ++screens;
        form->ClearChanges();
        form->Module()->Close();
        QCoreApplication::processEvents();
        Res->Shown.clear();
    }
    std::cout << "new from an open record: " << screens << " record screens, " << compared
              << " pictures, labels and actions compared with a screen opened for no record\n";
}

namespace RecordScreensEndToEndTestLocal {

// The characters a text column of the database stores (VARCHAR(n)); 0 for
// any other column (a number, a date, a note of any length).
int ColumnWidth(TKalmoraServer &AServer, const QString &ATable, const QString &AColumn)
{
    const QString type = VarToStr(AServer.Scalar(
        QStringLiteral("SELECT type FROM pragma_table_info(?) WHERE UPPER(name) = UPPER(?)"), {ATable, AColumn}));
    static const QRegularExpression sized(QStringLiteral("^\\s*(?:VAR)?CHAR\\s*\\(\\s*(\\d+)\\s*\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = sized.match(type);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

// What a screen lets the user type into its text columns, walked over its
// bound edits and the text columns of its data-aware grids.
struct TTextWalk
{
    int Edits = 0;
    int Columns = 0;
    QStringList TooLong;

    // The longest text the control takes, against the column it stores into.
    void Check(const QString &AScreen, const QString &AControl, const QString &ATable, const QString &AField,
               int AWidth, int AMaxLength)
    {
        if (AMaxLength <= 0 || AMaxLength > AWidth)
            TooLong << QStringLiteral("%1 %2 (%3.%4, %5 characters): takes %6")
                           .arg(AScreen, AControl, ATable, AField)
                           .arg(AWidth)
                           .arg(AMaxLength <= 0 ? QStringLiteral("any length") : QString::number(AMaxLength));
    }

    // The source's table when it is one the screen saves into.
    static QString SavedTable(TDataSet *ADataSet)
    {
        auto *table = dynamic_cast<TMemTable *>(ADataSet);
        if (!table || table->TableName.isEmpty() || table->TableName.contains(u';'))
            return QString();
        return table->TableName.trimmed();
    }

    void Walk(TKalmoraServer &AServer, QWidget *AForm, const QString &AScreen)
    {
        for (TKCustomEdit *edit : AForm->findChildren<TKCustomEdit *>()) {
            // A combo box stores the code of the item picked, never typed text;
            // a grid's own cell editors are walked with their columns.
            auto *combo = qobject_cast<TKCustomComboBox *>(edit);
            if ((combo && combo->Style() != kbsText) || edit->InplaceEdit() || edit->ReadOnly() || !edit->DataSource()
                || edit->FieldName().isEmpty())
                continue;
            auto *source = qobject_cast<TKDataSource *>(edit->DataSource());
            const QString table = source ? SavedTable(source->DataSet()) : QString();
            if (table.isEmpty())
                continue;
            const int width = ColumnWidth(AServer, table, edit->FieldName());
            if (width <= 0)
                continue;
            ++Edits;
            Check(AScreen, edit->objectName(), table, edit->FieldName(), width, edit->MaxLength());
        }
        for (TKDBGrid *grid : AForm->findChildren<TKDBGrid *>()) {
            const QString table = SavedTable(grid->DataLink()->DataSet());
            if (table.isEmpty() || grid->ReadOnly)
                continue;
            for (int i = 0; i < grid->Columns()->Count(); ++i) {
                // Dates are picked, numbers and check marks are no text.
                auto *column = dynamic_cast<TKDBTextColumn *>(grid->Columns()->GetItem(i));
                if (!column || dynamic_cast<TKDBDateColumn *>(column) || !column->Options().Contains(kcoCanEdit)
                    || !column->Field() || !column->IsFieldEditable())
                    continue;
                auto *combo = dynamic_cast<TKDBComboBoxColumn *>(column);
                if (combo && combo->Style != TKDBComboStyle::kbsText)
                    continue;
                const int width = ColumnWidth(AServer, table, column->FieldName());
                if (width <= 0)
                    continue;
                // The cell editor as a click on the cell opens it.
                column->BeginEditing();
                TKCustomEdit *editor = column->Editor();
                if (!editor)
                    continue;
                ++Columns;
                Check(AScreen, grid->objectName() + u'.' + column->objectName(), table, column->FieldName(), width,
                      editor->MaxLength());
            }
        }
    }
};

} // namespace RecordScreensEndToEndTestLocal

// Every edit of every record screen, opened on its demo record, that stores
// what the user types into a text column takes no more characters than the
// column stores, and so does every cell editor of its data-aware grids: a
// longer text is stopped at the screen, not cut or refused by the server
// after the user typed it.
TEST_F(RecordScreensEndToEnd, NoEditOfARecordScreenTakesMoreTextThanItsColumnStores)
{
    TTextWalk walk;
    for (const TRecordCase &c : Cases) {
        SCOPED_TRACE(c.Module);
        const int open = Server.Scalar(QString::fromLatin1(c.OpenSql)).toInt();
        ASSERT_GT(open, 0) << "no demo record";
        Manager->ShowModule(QString::fromLatin1(c.Module), {QString::fromLatin1(c.IDContext)}, {open});
        TKCustomModule *m = Manager->ActiveModule();
        auto *form = m ? qobject_cast<TKalmoraDetailModuleForm *>(m->Form()) : nullptr;
        ASSERT_TRUE(form);
        form->show();
        QCoreApplication::processEvents();
        walk.Walk(Server, form, QString::fromLatin1(c.Module));
        m->Close();
        QCoreApplication::processEvents();
    }
    std::cout << "record screens' text controls of text columns checked: " << walk.Edits << " edits, " << walk.Columns
              << " grid columns\n";
    EXPECT_GT(walk.Edits, 0);
    EXPECT_TRUE(walk.TooLong.isEmpty()) << walk.TooLong.join(u'\n').toStdString();
}

// The same for every other screen and dialog the program registers (lists,
// settings and record dialogs), each opened as the main window opens it.
TEST_F(RecordScreensEndToEnd, NoEditOfAnyOtherScreenOrDialogTakesMoreTextThanItsColumnStores)
{
    QSet<QString> recordScreens;
    for (const TRecordCase &c : Cases)
        recordScreens << QString::fromLatin1(c.Module);
    TTextWalk walk;
    int screens = 0, walked = 0;
    for (TKCustomModuleClass c : RegisteredModuleClasses()) {
        const QString name = c->ModuleName();
        if (!c->FormClass() || recordScreens.contains(name))
            continue;
        ++screens;
        SCOPED_TRACE(name.toStdString());
        Manager->ShowModule(name, {}, {});
        TKCustomModule *m = Manager->ActiveModule();
        if (!m || !m->Form() || m->ClassType() != c)
            continue;
        ++walked;
        QWidget *form = m->Form();
        form->show();
        QCoreApplication::processEvents();
        walk.Walk(Server, form, name);
        m->Close();
        QCoreApplication::processEvents();
        Res->Shown.clear();
    }
    std::cout << "other screens and dialogs: " << walked << " of " << screens << " opened; text controls of text columns "
              << "checked: " << walk.Edits << " edits, " << walk.Columns << " grid columns\n";
    EXPECT_GT(walk.Edits + walk.Columns, 0);
    EXPECT_TRUE(walk.TooLong.isEmpty()) << walk.TooLong.join(u'\n').toStdString();
}
