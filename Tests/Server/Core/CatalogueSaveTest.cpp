// A save through a catalogue function answers OK only when its rows are
// stored: a new row saved as the administrator is there afterwards, or the
// save is refused with a message; a user without the right changes nothing.
#include "../ServerFixture.h"

#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "SOADataStream.h"
#include "SOAPool.h"

#include <QDateTime>

namespace CatalogueSaveTestLocal {

class CatalogueSave : public TDemoSignedInTest
{
protected:
    QList<std::pair<QString, QString>> Users() const override
    {
        return {{QStringLiteral("admin"), QStringLiteral("admin")}, {QStringLiteral("nobody"), QStringLiteral("Nobody#2026")}};
    }

    // The fields a function answers, as the client gets them before a save.
    QList<TSOAFieldInfo> Fields(const TCatalogueFunction &AFn)
    {
        TSOARequest r;
        r.Kind = TSOARequest::rkQuery;
        r.Service = AFn.Service;
        r.Func = AFn.Func;
        r.Statement = QLatin1Char('@') + AFn.Func;
        r.Options |= TSOARequest::roDefinitionsOnly;
        r.Token = Tokens.value(QStringLiteral("admin"));
        const TSOAReply reply = Pool.Call(r);
        if (!reply.Ok || reply.ResultStream.isEmpty())
            return AFn.Fields;
        return TSOADataStreamReader(reply.ResultStream).Fields();
    }

    TSOAReply Save(const QString &AUser, const TCatalogueFunction &AFn, const TSOAChangeSet &ASet)
    {
        TSOARequest r;
        r.Kind = TSOARequest::rkResolve;
        r.Service = AFn.Service;
        r.Func = AFn.Func;
        r.Token = Tokens.value(AUser);
        r.Changes = SOAEncodeChanges(ASet);
        return Pool.Call(r);
    }
};

// A new row of the function's table: a fresh number in an integer key, a
// short text in a text key, nothing else. As an edit it is a row the client
// holds unchanged (a new record sent as an edit): the server has nothing to
// write but must still find the row.
TSOAChangeSet NewRow(const TCatalogueFunction &AFn, const QList<TSOAFieldInfo> &AFields, int AID,
                     TUpdateStatus AKind = usInserted)
{
    TSOAChangeSet set;
    set.TableName = AFn.Table;
    set.KeyFields = AFn.Keys;
    set.Fields = AFields;
    TSOAChange c;
    c.Kind = AKind;
    for (const TSOAFieldInfo &f : AFields) {
        if (f.DataType == ftInteger || f.DataType == ftSmallint || f.DataType == ftLargeint)
            c.Values << (f.Key ? QVariant(AID) : QVariant());
        else if (f.DataType == ftString && f.Key)
            c.Values << QStringLiteral("K%1").arg(AID);
        else
            c.Values << QVariant();
    }
    if (AKind == usModified)
        c.OriginalValues = c.Values;
    set.Changes.push_back(c);
    return set;
}

const TCatalogueFunction &Function(const char *AFunc)
{
    for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions)
        if (fn.Func.compare(QLatin1String(AFunc), Qt::CaseInsensitive) == 0)
            return fn;
    throw Exception(QStringLiteral("no %1").arg(QLatin1String(AFunc)));
}

} // namespace CatalogueSaveTestLocal

using namespace CatalogueSaveTestLocal;

TEST_F(CatalogueSave, ANewOfficeIsStoredForTheAdministratorAndRefusedWithoutTheRight)
{
    const TCatalogueFunction &fn = Function("LOCATION_DETAIL");
    const QList<TSOAFieldInfo> fields = Fields(fn);
    const auto stored = [&](int AID) {
        const QString sql = QStringLiteral("SELECT COUNT(*) || ' ' || COALESCE(MAX(CODE), '') FROM LOCATION WHERE ID = %1");
        return Server.Scalar(sql.arg(AID)).toString();
    };
    TSOAChangeSet office = NewRow(fn, fields, 9101);
    for (qsizetype f = 0; f < fields.size(); ++f)
        if (fields[f].Name.toUpper() == QLatin1String("CODE"))
            office.Changes[0].Values[f] = QStringLiteral("NORTH");

    QByteArray before = DatabaseHash(Server);
    TSOAReply reply = Save(QStringLiteral("nobody"), fn, office);
    EXPECT_FALSE(reply.Ok);
    EXPECT_TRUE(reply.ErrorText.contains(QLatin1String("no right"))) << reply.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server), before);

    reply = Save(QStringLiteral("admin"), fn, office);
    EXPECT_TRUE(reply.Ok) << reply.ErrorText.toStdString();
    EXPECT_EQ(stored(9101), QStringLiteral("1 NORTH"));

    // The same office sent unchanged as an edit of a row never stored.
    before = DatabaseHash(Server);
    reply = Save(QStringLiteral("admin"), fn, NewRow(fn, fields, 9102, usModified));
    EXPECT_FALSE(reply.Ok);
    EXPECT_TRUE(reply.ErrorText.contains(QLatin1String("gone"))) << reply.ErrorText.toStdString();
    EXPECT_EQ(DatabaseHash(Server), before);
}

// Every table a catalogue function saves, the same two ways: OK means the
// row is there.
TEST_F(CatalogueSave, ANewRowSavedAsTheAdministratorIsStoredOrRefusedWithAMessage)
{
    int id = 900001;
    QSet<QString> tried;
    for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions) {
        if (fn.Table.isEmpty() || fn.Keys.isEmpty() || tried.contains(fn.Table))
            continue;
        tried.insert(fn.Table);
        const QList<TSOAFieldInfo> fields = Fields(fn);
        for (const TUpdateStatus kind : {usInserted, usModified}) {
            SCOPED_TRACE((fn.Func + QLatin1Char(' ') + fn.Table
                          + (kind == usInserted ? QStringLiteral(" insert") : QStringLiteral(" edit")))
                             .toStdString());
            const TSOAChangeSet set = NewRow(fn, fields, ++id, kind);
            const TSOAReply reply = Save(QStringLiteral("admin"), fn, set);
            if (!reply.Ok) {
                EXPECT_FALSE(reply.ErrorText.trimmed().isEmpty());
                continue;
            }
            QStringList where;
            QVariantList binds;
            const QStringList keys = SplitFieldNames(fn.Keys.toUpper());
            for (qsizetype f = 0; f < set.Fields.size(); ++f)
                if (keys.contains(set.Fields[f].Name.toUpper())) {
                    const QString column = set.Fields[f].Origin.section(QLatin1Char('.'), 1);
                    where << Quoted(column.isEmpty() ? set.Fields[f].Name.toUpper() : column) + QStringLiteral(" = ?");
                    binds << set.Changes[0].Values.value(f);
                }
            // The function that serves the rows says where they are kept.
            QString table = fn.Table;
            for (const TSOAFieldInfo &f : set.Fields)
                if (f.Name.toUpper() == keys.value(0) && f.Origin.contains(QLatin1Char('.')))
                    table = f.Origin.section(QLatin1Char('.'), 0, 0).toUpper();
            QVariant stored;
            Server.Run([&](QSqlDatabase &db) {
                stored = SQLScalar(db,
                                   QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                       .arg(Quoted(table), where.join(QStringLiteral(" AND "))),
                                   binds);
            });
            EXPECT_EQ(stored.toInt(), 1) << "answered OK, stored nothing";
        }
    }
}
