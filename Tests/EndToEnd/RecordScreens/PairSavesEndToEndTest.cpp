// Every record screen whose record is kept in two or more tables, as a front
// desk user holding the screens' rights: one side of the record edited, then
// the other (a value typed into a side's edit, or a picture loaded into it),
// in each order, on a stored record and on a new one, then saved. Both
// sides reach the server whichever was edited first, and a new record gets
// a row in each of its tables (a new client's office and file number with
// his photo).
#include "../../Support/ClientEndToEnd.h"
#include "RecordScreenCases.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Images/OrbelDBImage.h"
#include "MemTable.h"
#include "Modules/OrbelCustomModule.h"
#include "Seams.h"
#include "Shell/KalmoraDetailModule.h"
#include "Shell/KalmoraPictureFile.h"

#include <QApplication>
#include <algorithm>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

namespace PairSavesEndToEndTestLocal {

using RecordScreenCases::Cases;
using RecordScreenCases::TRecordCase;

// One side of a record: what the user changes in one of its tables.
struct TSide
{
    // The dataset the side's table is saved through, and what is changed.
    QString Set;
    QString Name;
    QPointer<TKDataSource> Source;
    QString Table;
    QString Column;
    // A value typed here, or else a picture loaded by this action.
    QPointer<TKCustomEdit> Edit;
    QPointer<TCustomAction> LoadPicture;
};

class PairSaves : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    QString PictureFile;
    QByteArray Picture;
    int Walked = 0;
    // New records of screens that offer a picture only once the record is saved.
    int SavedFirst = 0;
    QStringList Screens;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int user = Server.AddUser(QStringLiteral("rita"), QStringLiteral("rita-pw1!"), QStringLiteral("Rita"), 1);
        for (TKCustomModuleClass c : RegisteredModuleClasses())
            if (TKCustomModuleFormClass f = c->FormClass();
                f && f->MetaObject()->inherits(&TKalmoraDetailModuleForm::staticMetaObject) && c->ID() > 0)
                Server.SetPrivilege(user, 1, c->ID(), 0x8000 | 7);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("rita"), QStringLiteral("rita-pw1!"), 1, true));
        Res->LoadSettings();
        Res->GlobalSettings()->SetAllowMultipleSites(true);
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QBuffer buffer(&Picture);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPG");
        PictureFile = Dir.filePath(QStringLiteral("face.jpg"));
        QFile f(PictureFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Picture);
    }

    TKalmoraDetailModuleForm *Open(const TRecordCase &ACase, TKCustomModuleClass AClass, int AID)
    {
        return RecordScreenCases::ShowRecordScreen(*Manager, ACase.Module, ACase.IDContext, AClass, AID);
    }

    QSet<QString> Columns(const QString &ATable)
    {
        QSet<QString> out;
        Server.Run([&](QSqlDatabase &db) {
            const QSqlRecord r = db.record(ATable);
            for (int c = 0; c < r.count(); ++c)
                out << r.fieldName(c).toUpper();
        });
        return out;
    }

    // The sides of the open record: each source over one table keyed by ID
    // that shows a row, with a plain text edit of a stored column the new
    // record's name leaves alone, and each picture of such a table.
    QList<TSide> Sides(TKalmoraDetailModuleForm *AForm, const TRecordCase &ACase)
    {
        static const QRegularExpression checked(
            QStringLiteral("PHONE|MAIL|POSTAL|ZIP|SSN|FAX|CODE|NUMBER|_NO$|LICENSE|USER|PASSWORD|NAME|NPI|DATE"));
        QSet<QString> typed;
        for (const QString &entry : QString::fromLatin1(ACase.Typed).split(u';', Qt::SkipEmptyParts))
            if (auto *edit = AForm->findChild<TKCustomEdit *>(entry.section(u'=', 0, 0)))
                typed << edit->FieldName().toUpper();
        QList<TSide> out;
        for (TKDataSource *s : AForm->findChildren<TKDataSource *>()) {
            auto *table = dynamic_cast<TMemTable *>(s->DataSet());
            if (s->DataSetName().isEmpty() || !table || table->TableName.contains(u';') || table->TableName.isEmpty()
                || table->KeyFields.compare(QStringLiteral("ID"), Qt::CaseInsensitive) != 0 || table->IsEmpty())
                continue;
            const QString name = table->TableName.trimmed().toUpper();
            const QSet<QString> stored = Columns(name);
            for (TKCustomEdit *edit : AForm->findChildren<TKCustomEdit *>()) {
                const QString field = edit->FieldName().toUpper();
                const TField *f = table->FindField(field);
                if (edit->DataSource() != s || qstrcmp(edit->metaObject()->className(), "TKTextEdit") != 0
                    || !edit->isEnabled() || !f || (f->DataType() != ftString && f->DataType() != ftWideString) || f->Size() < 8 || !stored.contains(field)
                    || typed.contains(field) || checked.match(field).hasMatch())
                    continue;
                out << TSide{s->DataSetName(), s->DataSetName() + QLatin1Char('.') + field, s, name, field, edit, nullptr};
                break;
            }
            for (TKDBImage *image : AForm->findChildren<TKDBImage *>()) {
                const QString field = image->DataField().toUpper();
                if (!image->DataSource() || image->DataSource()->DataSet() != table || !stored.contains(field))
                    continue;
                TCustomAction *load = nullptr;
                for (TCustomAction *a : AForm->findChildren<TCustomAction *>())
                    if (a->objectName().compare(QStringLiteral("actLoad") + field, Qt::CaseInsensitive) == 0)
                        load = a;
                if (load)
                    out << TSide{s->DataSetName(), s->DataSetName() + QLatin1Char('.') + field, s, name, field, nullptr, load};
            }
        }
        return out;
    }

    // Makes the side's change; the value typed, empty for a picture.
    QString Change(const TSide &ASide, int ANumber)
    {
        if (ASide.Edit) {
            const QString value = QStringLiteral("Pq%1").arg(ANumber);
            ASide.Edit->ChangeValue(value);
            return value;
        }
        ASide.LoadPicture->Update();
        EXPECT_TRUE(ASide.LoadPicture->Enabled()) << ASide.Name.toStdString();
        ASide.LoadPicture->Execute();
        return QString();
    }

    void ExpectStored(const TSide &ASide, int AID, const QString &AValue)
    {
        SCOPED_TRACE(ASide.Name.toStdString());
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(ASide.Column, ASide.Table);
        if (AValue.isEmpty())
            EXPECT_EQ(Server.Scalar(sql, {AID}).toByteArray(), Picture) << "the picture is not stored";
        else
            EXPECT_EQ(Server.Scalar(sql, {AID}).toString().trimmed().toLower().toStdString(), AValue.toLower().toStdString());
    }

    static int RecordID(const TSide &ASide)
    {
        TDataSet *ds = ASide.Source ? ASide.Source->DataSet() : nullptr;
        return ds && !ds->IsEmpty() ? ds->FieldByName(QStringLiteral("ID"))->AsInteger() : 0;
    }

    // One order of two sides, on the stored record and on a new one.
    void Walk(const TRecordCase &ACase, TKCustomModuleClass AClass, int AOpen, int AFirst, int ASecond, int &ANumber)
    {
        for (const bool fresh : {false, true}) {
            TKalmoraDetailModuleForm *form = Open(ACase, AClass, AOpen);
            ASSERT_TRUE(form);
            const QList<TSide> sides = Sides(form, ACase);
            ASSERT_GT(sides.size(), std::max(AFirst, ASecond));
            const TSide &first = sides.at(AFirst);
            const TSide &second = sides.at(ASecond);
            SCOPED_TRACE((first.Name + QStringLiteral(" then ") + second.Name
                          + (fresh ? QStringLiteral(", new record") : QStringLiteral(", stored record")))
                             .toStdString());
            if (fresh) {
                auto *action = form->findChild<TCustomAction *>(QString::fromLatin1(ACase.NewAction));
                ASSERT_TRUE(action);
                action->Update();
                action->Execute();
            }
            // A screen that saves a new record before taking a picture
            // offers the picture only once the record is saved: nothing of a
            // pair can be lost there.
            const auto offered = [](const TSide &ASide) {
                if (ASide.LoadPicture)
                    ASide.LoadPicture->Update();
                return !ASide.LoadPicture || ASide.LoadPicture->Enabled();
            };
            const auto typeName = [&] {
                for (const QString &entry : QString::fromLatin1(ACase.Typed).split(u';', Qt::SkipEmptyParts))
                    if (auto *edit = form->findChild<TKCustomEdit *>(entry.section(u'=', 0, 0)))
                        edit->ChangeValue(entry.section(u'=', 1));
            };
            // A screen that saves a new record before it takes a picture
            // offers no picture on a new record: left to its own tests.
            if (fresh && !(offered(first) && offered(second))) {
                ++SavedFirst;
                Manager->ActiveModule()->Close();
                QCoreApplication::processEvents();
                continue;
            }
            // A new record's name comes first, but where a picture is taken
            // before anything is typed (a new client's photo).
            if (fresh && !first.LoadPicture)
                typeName();
            const QString a = Change(first, ++ANumber);
            const QString b = Change(second, ++ANumber);
            if (fresh)
                typeName();
            ASSERT_TRUE(form->ApplyChanges());
            EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
            Res->Shown.clear();
            const int id = RecordID(first);
            ASSERT_GT(id, 0);
            if (fresh) {
                EXPECT_NE(id, AOpen) << "no new record";
                // Both tables of the new record hold its row.
                for (const TSide &s : {first, second})
                    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(s.Table),
                                            {RecordID(s)})
                                  .toInt(),
                              1)
                        << s.Table.toStdString() << " of the new record";
            }
            ExpectStored(first, id, a);
            ExpectStored(second, RecordID(second), b);
            ++Walked;
            Manager->ActiveModule()->Close();
            QCoreApplication::processEvents();
        }
    }
};

} // namespace PairSavesEndToEndTestLocal

using namespace PairSavesEndToEndTestLocal;

TEST_F(PairSaves, EachSideOfARecordIsSavedWhicheverWasEditedFirst)
{
    const TSeamOverride picture(PictureFileSeam,
                                std::function<QString(QWidget *, const QString &)>(
                                    [this](QWidget *, const QString &) { return PictureFile; }));
    int number = 0;
    for (const TRecordCase &c : Cases) {
        TKCustomModuleClass found = nullptr;
        for (TKCustomModuleClass m : RegisteredModuleClasses())
            if (m->ModuleName() == QLatin1String(c.Module))
                found = m;
        ASSERT_TRUE(found) << c.Module;
        SCOPED_TRACE(c.Module);
        const int open = Server.Scalar(QString::fromLatin1(c.OpenSql)).toInt();
        ASSERT_GT(open, 0);
        TKalmoraDetailModuleForm *form = Open(c, found, open);
        ASSERT_TRUE(form);
        const QList<TSide> sides = Sides(form, c);
        Manager->ActiveModule()->Close();
        QCoreApplication::processEvents();
        for (int i = 0; i < sides.size(); ++i)
            for (int j = 0; j < sides.size(); ++j)
                if (sides.at(i).Set != sides.at(j).Set)
                    ASSERT_NO_FATAL_FAILURE(Walk(c, found, open, i, j, number));
        if (sides.size() > 1)
            Screens << QString::fromLatin1(c.Module);
    }
    EXPECT_GE(Screens.size(), 2);
    std::cout << "pairs walked: " << Walked << " saves of two sides each, in each order, new and stored, over "
              << Screens.size() << " record screens (" << Screens.join(QStringLiteral(", ")).toStdString() << "), "
              << SavedFirst << " orders left out on new records whose picture waits for their first save\n";
}
