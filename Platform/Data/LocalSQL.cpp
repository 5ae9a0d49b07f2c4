/*
 * Copies registered datasets into tables of an in-memory SQLite database, runs a SELECT over them
 * and turns the answer into a TMemTable with typed fields. Query drives the work: RefreshTables
 * brings the copies up to date, money literals are scaled, the statement is prepared, ColumnsOf
 * settles the column kinds, ReadRows fetches the rows and ResultTable builds the answer. A field's
 * type travels through SQLite inside the declared column type (DeclaredType writes it,
 * ParseDeclared reads it back); computed columns have none, so their kind is inferred from the
 * text of the select list. BindField and SetResultField are the two ends of one value format and
 * have to change together.
 */
#include "LocalSQL.h"

#include <sqlite3.h>

#include "DateUtils.h"
#include "Finally.h"
#include "Variants.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace {

// Stored days count from a zero day of their own; adding ZeroJulianDay() gives the Julian day
// QDate expects.
QString DateText(qint64 days)
{
    return QDate::fromJulianDay(days + ZeroJulianDay()).toString(Qt::ISODate);
}

// Uses just the milliseconds within the day, the range QTime accepts: 34200000 becomes
// "09:30:00.000". The fixed width makes text order equal to time order.
QString TimeText(qint64 ms)
{
    return QTime::fromMSecsSinceStartOfDay(int(SplitDaysAndMSecs(ms).MSecs)).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString DateTimeText(qint64 raw)
{
    const TDaysAndMSecs split = SplitDaysAndMSecs(raw);
    return DateText(split.Days) + QLatin1Char(' ') + TimeText(split.MSecs);
}

// The declared type of a column: SQLite's affinity word first (so values are
// kept as given), then the field type and its size, read back for results.
QString DeclaredType(const TField *f)
{
    // SQLite looks for its affinity words anywhere in a declared type and tests for INT first, so
    // a field type name holding those letters would decide over the word put in front. The name
    // must hold no underscore either, because ParseDeclared splits on it and expects three parts.
    QString affinity;
    switch (f->DataType()) {
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        affinity = QStringLiteral("TEXT");
        break;
    default:
        switch (f->StorageKind()) {
        case TStorageKind::Integer: affinity = QStringLiteral("INT"); break;
        case TStorageKind::Float: affinity = QStringLiteral("REAL"); break;
        case TStorageKind::String: affinity = QStringLiteral("TEXT"); break;
        default: affinity = QStringLiteral("BLOB"); break;
        }
    }
    return affinity + QLatin1Char('_') + FieldTypeName(f->DataType()) + QLatin1Char('_') + QString::number(f->Size());
}

// The inverse of FieldTypeName, found by trying the enumeration from ftUnknown to ftWideMemo. A
// type placed after ftWideMemo would not be found and would read back as ftUnknown.
TFieldType TypeFromName(const QString &name)
{
    for (int t = ftUnknown; t <= ftWideMemo; ++t)
        if (FieldTypeName(TFieldType(t)).compare(name, Qt::CaseInsensitive) == 0)
            return TFieldType(t);
    return ftUnknown;
}

// Takes apart what DeclaredType wrote. SQLite gives a null declaration for an expression, and the
// false answer then sends ColumnsOf to InferType; type and size mean something only when the
// result is true.
bool ParseDeclared(const char *decl, TFieldType &type, int &size)
{
    if (!decl)
        return false;
    const QStringList parts = QString::fromUtf8(decl).split(QLatin1Char('_'));
    if (parts.size() != 3)
        return false;
    type = TypeFromName(parts[1]);
    size = parts[2].toInt();
    return type != ftUnknown;
}

// Makes an SQL identifier of a name with spaces, keywords or quotes in it: a"b becomes "a""b".
QString Quoted(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

// if(condition, a, b): the classic conditional of report statements.
void IfFunction(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 3) {
        sqlite3_result_error(ctx, "if() takes a condition and two values", -1);
        return;
    }
    // Stays false for NULL and for blobs, so those conditions choose the third argument.
    bool truth = false;
    switch (sqlite3_value_type(argv[0])) {
    case SQLITE_INTEGER: truth = sqlite3_value_int64(argv[0]) != 0; break;
    case SQLITE_FLOAT: truth = sqlite3_value_double(argv[0]) != 0; break;
    case SQLITE_TEXT: {
        const QString s = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))).trimmed();
        truth = s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("Y")
            || s.toDouble() != 0;
        break;
    }
    default: break;
    }
    sqlite3_result_value(ctx, argv[truth ? 1 : 2]);
}

// ---- the select list, for the kinds of computed columns --------------------

// Splits at top-level commas (outside brackets and quotes).
QStringList SplitTopLevel(const QString &text, QChar sep = QLatin1Char(','))
{
    // The text "a, if(b, 'x,y', c), d" gives three items. A doubled quote inside a literal closes
    // and reopens it at once, so no separator is seen between the two. Empty text gives one empty
    // item, not an empty list.
    QStringList out;
    int depth = 0;
    QChar quote;
    int start = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == sep && depth == 0) {
            out << text.mid(start, i - start).trimmed();
            start = i + 1;
        }
    }
    out << text.mid(start).trimmed();
    return out;
}

// Position of a keyword at top level, -1 when absent.
int FindTopLevelWord(const QString &text, const QString &word, int from = 0)
{
    // Brackets and quotes are skipped so that the FROM of a subquery, or the AS inside CAST(x AS
    // INT), is not taken for one of the outer statement.
    int depth = 0;
    QChar quote;
    for (int i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && QStringView(text).mid(i).startsWith(word, Qt::CaseInsensitive)) {
            // The neighbours on both sides must not be part of a name, or "as" would be found
            // inside "BASE" and "from" inside "FROM_DATE".
            const bool before = i == 0 || !(text.at(i - 1).isLetterOrNumber() || text.at(i - 1) == QLatin1Char('_'));
            const int end = i + word.size();
            const bool after = end >= text.size() || !(text.at(end).isLetterOrNumber() || text.at(end) == QLatin1Char('_'));
            if (before && after)
                return i;
        }
    }
    return -1;
}

// Alias (upper case) -> expression, for the items of the first select list.
QHash<QString, QString> SelectItems(const QString &sql)
{
    // For "select ID, sum(FEE) as TOTAL from T" this holds ID -> ID and TOTAL -> sum(FEE).
    // ColumnsOf looks up the names SQLite reports here, in upper case.
    QHash<QString, QString> items;
    const int select = FindTopLevelWord(sql, QStringLiteral("select"));
    if (select < 0)
        return items;
    int start = select + 6;
    // Without a FROM, as in "select 1 as N", the list runs to the end of the text.
    const int from = FindTopLevelWord(sql, QStringLiteral("from"), start);
    const QString list = sql.mid(start, (from < 0 ? sql.size() : from) - start);
    for (QString item : SplitTopLevel(list)) {
        if (item.startsWith(QLatin1String("distinct "), Qt::CaseInsensitive))
            item = item.mid(9).trimmed();
        const int as = FindTopLevelWord(item, QStringLiteral("as"));
        // Zero is excluded too: with nothing in front of the word there is no expression to name.
        if (as > 0) {
            QString alias = item.mid(as + 2).trimmed();
            alias.remove(QLatin1Char('"'));
            items.insert(alias.toUpper(), item.left(as).trimmed());
        } else {
            // An item without an alias is filed under its own text, the name SQLite normally gives
            // such a column.
            items.insert(item.toUpper(), item);
        }
    }
    return items;
}

// Takes off brackets as long as one pair encloses the whole expression: "((a))" becomes "a".
// InferType also uses it to test whether a function's first bracket is closed by the last one.
QString StripOuterParens(QString e)
{
    for (;;) {
        e = e.trimmed();
        if (!e.startsWith(QLatin1Char('(')) || !e.endsWith(QLatin1Char(')')))
            return e;
        // Depth falling to zero before the last character means the first bracket closes early, so
        // the outer two are not a pair.
        int depth = 0;
        for (int i = 0; i < e.size(); ++i) {
            if (e.at(i) == QLatin1Char('('))
                ++depth;
            else if (e.at(i) == QLatin1Char(')') && --depth == 0 && i != e.size() - 1)
                return e; // "(a) + (b)"
        }
        e = e.mid(1, e.size() - 2);
    }
}

// What the ISO text of a date, time or date-time column stands for.
QVariant IsoValue(TFieldType type, const QString &text)
{
    const QString s = text.trimmed();
    // "09:30:00" has eight characters and gets ".000" to fit the format; a longer text is taken to
    // carry its milliseconds already.
    if (type == ftTime)
        return QTime::fromString(s.size() > 8 ? s : s + QStringLiteral(".000"), QStringLiteral("HH:mm:ss.zzz"));
    const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    // Text without a readable date gives a null value for dates and date-times alike.
    if (type == ftDate || !d.isValid())
        return d.isValid() ? QVariant(d) : QVariant();
    QTime t(0, 0);
    // The date fills ten characters and the separator one, so the time begins at index 11. A
    // missing or unreadable time becomes midnight.
    if (s.size() > 11) {
        const QString ts = s.mid(11);
        t = QTime::fromString(ts.size() > 8 ? ts : ts + QStringLiteral(".000"), QStringLiteral("HH:mm:ss.zzz"));
    }
    return QDateTime(d, t.isValid() ? t : QTime(0, 0));
}

bool IsNumericType(TFieldType t)
{
    // Dates and times are integers in storage but not numbers to calculate with. Kinds with float
    // storage are not counted here; InferArithmeticType tests ftFloat and ftBCD before it asks.
    return StorageKindOf(t) == TStorageKind::Integer && t != ftDate && t != ftTime && t != ftDateTime;
}

// Money columns hold ten-thousandths: a number compared with one ("FEE > 5",
// "5 <= FEE") is written in the same units, so it compares as money.
QString ScaleMoneyLiterals(const QString &sql, const QSet<QString> &money)
{
    if (money.isEmpty())
        return sql;
    // Each expression below has three groups: column, operator, number in columnFirst and number,
    // operator, column in numberFirst. That is why the two passes are given the group pairs 1, 3
    // and 3, 1. A table prefix before the column is matched but not captured.
    static const QString column = QStringLiteral(R"re((?:"?\w+"?\.)?"?(\w+)"?)re");
    static const QString op = QStringLiteral(R"re(\s*(<>|!=|<=|>=|==|=|<|>)\s*)re");
    // The lookahead rejects a number that runs on into a word or another dot, so the digits of
    // "5x" are not scaled.
    static const QString number = QStringLiteral(R"re((-?(?:\d+(?:\.\d*)?|\.\d+))(?![\w.]))re");
    static const QRegularExpression columnFirst(column + op + number);
    // The lookbehinds keep a match from starting inside a name or a number: the 1 of "COL1 = FEE"
    // is no literal.
    static const QRegularExpression numberFirst(QStringLiteral(R"re((?<![\w."])(?<!\.))re") + number + op + column);
    // With FEE a money column, "FEE > 7.25" becomes "FEE > 72500". A number Currency cannot parse
    // is left as written.
    const auto scaled = [](const QString &ANumber) {
        Currency c;
        return Currency::TryParse(ANumber, c) ? QString::number(c.Raw()) : ANumber;
    };
    // Parts outside quoted texts only.
    const QStringList parts = sql.split(QLatin1Char('\''));
    QStringList out;
    // Scales the number of every match whose column is a money column.
    const auto scaleMatches = [&](const QString &AText, const QRegularExpression &AExpr, int AColumn, int ANumber) {
        QString result;
        qsizetype from = 0;
        for (auto it = AExpr.globalMatch(AText); it.hasNext();) {
            const auto m = it.next();
            // Skipping leaves `from` where it was, so the unmatched text is still copied by a
            // later step or by the final return.
            if (!money.contains(m.captured(AColumn).toUpper()))
                continue;
            result += AText.mid(from, m.capturedStart(ANumber) - from) + scaled(m.captured(ANumber));
            from = m.capturedEnd(ANumber);
        }
        return result + AText.mid(from);
    };
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        // Splitting at the apostrophes leaves the parts with an even index outside quotes. A
        // doubled apostrophe adds an empty part and so keeps the alternation.
        if (i % 2 == 0)
            part = scaleMatches(scaleMatches(part, columnFirst, 1, 3), numberFirst, 3, 1);
        out << part;
    }
    return out.join(QLatin1Char('\''));
}

} // namespace

// ---------------------------------------------------------------------------

TLocalSQL::TLocalSQL()
{
    // NOMUTEX leaves out SQLite's own locking, so one object must not be used from two threads at
    // the same time.
    if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK) {
        // The message belongs to the connection and has to be copied before it is closed. The
        // close is needed here because the destructor does not run when a constructor throws.
        const QString msg = QString::fromUtf8(sqlite3_errmsg(FDb));
        sqlite3_close(FDb);
        FDb = nullptr;
        throw EDatabaseError(msg);
    }
    sqlite3_create_function_v2(FDb, "if", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, IfFunction, nullptr,
                               nullptr, nullptr);
}

TLocalSQL::~TLocalSQL()
{
    // sqlite3_close refuses while statements are unfinalized, which is why those who call Prepare
    // finalize through TFinally.
    if (FDb)
        sqlite3_close(FDb);
}

// Reports the latest error of the connection, so it must be called before any other SQLite call
// replaces the message.
void TLocalSQL::Fail() const
{
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(FDb)));
}

void TLocalSQL::Exec(const char *sql)
{
    if (sqlite3_exec(FDb, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Fail();
}

void TLocalSQL::Clear()
{
    // The tables are dropped while their names are still known; clearing the maps first would
    // leave them in the database.
    for (const QString &key : FOrder)
        if (FTables.value(key).Loaded)
            DropTable(FTables.value(key).Name);
    FTables.clear();
    FOrder.clear();
}

void TLocalSQL::DropTable(const QString &name)
{
    const QByteArray sql = QStringLiteral("DROP TABLE IF EXISTS %1").arg(Quoted(name)).toUtf8();
    // The result is ignored, so dropping does not raise.
    sqlite3_exec(FDb, sql.constData(), nullptr, nullptr, nullptr);
}

void TLocalSQL::AddDataset(const QString &name, TDataSet *dataSet)
{
    if (!dataSet || name.trimmed().isEmpty())
        return;
    // Lower case makes names match as SQLite matches table names, without regard to case;
    // Table::Name keeps the spelling given.
    const QString key = name.trimmed().toLower();
    if (FTables.contains(key)) {
        // The QPointer turns null when the dataset is destroyed, which tells a dead entry from a
        // taken name.
        if (FTables.value(key).DataSet)
            return;
        // Its dataset was freed: the name is free again.
        Forget(key);
    }
    // Opened before the entry is made, so a dataset that fails to open is not registered. The rows
    // are copied later, by RefreshTables.
    if (!dataSet->Active())
        dataSet->Open();
    Table t;
    t.Name = name.trimmed();
    t.DataSet = dataSet;
    FTables.insert(key, t);
    FOrder << key;
}

bool TLocalSQL::HasDataset(const QString &name) const
{
    const auto it = FTables.find(name.trimmed().toLower());
    // An entry whose dataset was destroyed answers false, although it stays in the map until the
    // next refresh.
    return it != FTables.end() && it->DataSet;
}

void TLocalSQL::Forget(const QString &key)
{
    // The SQLite table goes first, since its name is held by the entry removed next.
    if (FTables.value(key).Loaded)
        DropTable(FTables.value(key).Name);
    FTables.remove(key);
    FOrder.removeAll(key);
}

namespace LocalSQLLocal {

// A field's value as the table keeps it: dates and times as ISO text, money as ten-thousandths.
void BindField(sqlite3_stmt *stmt, int p, TField *f)
{
    const QVariant raw = f->RawValue();
    // An invalid variant is the field's null. An empty string passes this test and is stored as
    // empty text, so IS NULL tells the two apart.
    if (!raw.isValid()) {
        sqlite3_bind_null(stmt, p);
        return;
    }
    switch (f->DataType()) {
    case ftDate: {
        const QByteArray t = DateText(raw.toLongLong()).toUtf8();
        // SQLITE_TRANSIENT makes SQLite take its own copy; the byte array is gone before the
        // statement is stepped.
        sqlite3_bind_text(stmt, p, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case ftTime: {
        const QByteArray t = TimeText(raw.toLongLong()).toUtf8();
        sqlite3_bind_text(stmt, p, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    case ftDateTime: case ftTimeStamp: {
        const QByteArray t = DateTimeText(raw.toLongLong()).toUtf8();
        sqlite3_bind_text(stmt, p, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        return;
    }
    default:
        break;
    }
    switch (f->StorageKind()) {
    case TStorageKind::Integer:
        sqlite3_bind_int64(stmt, p, raw.toLongLong()); // money as ten-thousandths
        break;
    case TStorageKind::Float:
        sqlite3_bind_double(stmt, p, raw.toDouble());
        break;
    case TStorageKind::String: {
        const QString s = raw.toString();
        // The length is in bytes, two for each UTF-16 unit.
        sqlite3_bind_text16(stmt, p, s.utf16(), int(s.size() * 2), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray b = raw.toByteArray();
        sqlite3_bind_blob(stmt, p, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

} // namespace LocalSQLLocal

sqlite3_stmt *TLocalSQL::Prepare(const QByteArray &sql) const
{
    sqlite3_stmt *stmt = nullptr;
    // Without a tail pointer, only the first statement in the text is compiled. Text that holds no
    // statement succeeds with a null result, which Query checks for. The caller must finalize what
    // it gets.
    if (sqlite3_prepare_v2(FDb, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        Fail();
    return stmt;
}

// Every row of the dataset through its own cursor (what a filter shows), from the first.
void TLocalSQL::InsertRows(sqlite3_stmt *stmt, TDataSet *ds, const std::vector<TField *> &fields)
{
    // Moves the dataset's cursor and leaves it at the end; Load puts it back.
    ds->First();
    while (!ds->Eof()) {
        // SQLite numbers its parameters from 1. A reset keeps the old bindings, so a null has to
        // be bound like any other value, as BindField does.
        for (size_t i = 0; i < fields.size(); ++i)
            LocalSQLLocal::BindField(stmt, int(i) + 1, fields[i]);
        if (sqlite3_step(stmt) != SQLITE_DONE)
            Fail();
        sqlite3_reset(stmt);
        ds->Next();
    }
}

void TLocalSQL::Load(Table &table)
{
    TDataSet *ds = table.DataSet;
    if (table.Loaded)
        DropTable(table.Name);
    // Cleared before the new table is made, so that a failing CREATE leaves the entry to be loaded
    // again at the next refresh.
    table.Loaded = false;
    table.Columns.clear();
    // A closed dataset ends up with no table at all, and a statement that names it fails when
    // prepared.
    if (!ds || !ds->Active())
        return;

    std::vector<TField *> fields;
    QStringList columns;
    for (TField *f : ds->Fields()) {
        // Fields without storage have no value to copy. Leaving them out here keeps the columns,
        // the parameters and `fields` in the same order, on which the INSERT without a column list
        // depends.
        if (f->StorageKind() == TStorageKind::None)
            continue;
        fields.push_back(f);
        columns << Quoted(f->FieldName()) + QLatin1Char(' ') + DeclaredType(f);
        table.Columns.insert(f->FieldName().toUpper(), f->DataType());
    }
    const QByteArray create = QStringLiteral("CREATE TABLE %1 (%2)").arg(Quoted(table.Name), columns.join(", ")).toUtf8();
    Exec(create.constData());
    table.Loaded = true;
    // Taken before the rows are read, so a change of the stamp during the copying shows as a
    // difference at the next refresh.
    table.Stamp = ds->ChangeStamp();
    if (fields.empty())
        return;

    QStringList marks;
    for (size_t i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    const QByteArray insert = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(Quoted(table.Name), marks.join(',')).toUtf8();
    sqlite3_stmt *stmt = Prepare(insert);
    const TFinally finalize{[stmt] { sqlite3_finalize(stmt); }};

    // One transaction for every row; the dataset is put back where it was.
    Exec("BEGIN");
    // The restoring step enables the controls again, so it has to run on both the normal and the
    // failing path.
    ds->DisableControls();
    const TBookmark mark = ds->GetBookmark();
    auto restore = [&] {
        if (ds->BookmarkValid(mark))
            ds->GotoBookmark(mark);
        ds->EnableControls();
    };
    try {
        InsertRows(stmt, ds, fields);
        Exec("COMMIT");
    } catch (...) {
        // Called directly and not through Exec, which could raise a second error in place of the
        // one being passed on.
        sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
        restore();
        throw;
    }
    restore();
}

TFieldType TLocalSQL::ColumnType(const QString &column) const
{
    QString name = column.trimmed();
    name.remove(QLatin1Char('"'));
    name.remove(QLatin1Char('['));
    name.remove(QLatin1Char(']'));
    // A prefix is dropped and not used for the search: T.FEE is looked up as FEE, and the first
    // registered table with such a column decides.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name = name.mid(dot + 1);
    name = name.toUpper();
    for (const QString &key : FOrder) {
        const auto &cols = FTables[key].Columns;
        auto it = cols.find(name);
        if (it != cols.end())
            return it.value();
    }
    return ftUnknown;
}

// The kind a function call answers: aggregates keep the kind of what they aggregate, count is an
// integer, if() takes its values' kind.
TFieldType TLocalSQL::InferCallType(const QString &fn, const QStringList &args) const
{
    if (fn == QLatin1String("count") || fn == QLatin1String("length"))
        return ftInteger;
    // SQLite's total() answers a real number even over integers.
    if (fn == QLatin1String("total"))
        return ftFloat;
    if (fn == QLatin1String("avg")) {
        // An average of ten-thousandths is still in ten-thousandths, so money stays money;
        // SetResultField rounds the fraction. A missing argument reads as empty text and gives
        // ftUnknown.
        const TFieldType t = InferType(args.value(0));
        return t == ftCurrency ? ftCurrency : ftFloat;
    }
    if (fn == QLatin1String("sum") || fn == QLatin1String("min") || fn == QLatin1String("max")
        || fn == QLatin1String("abs") || fn == QLatin1String("coalesce") || fn == QLatin1String("ifnull")
        || fn == QLatin1String("nullif")) {
        // The first argument with a known kind decides: in coalesce(null, FEE) the word null
        // normally matches no column, so FEE gives the kind.
        for (const QString &a : args) {
            const TFieldType t = InferType(a);
            if (t != ftUnknown)
                return t;
        }
        return ftUnknown;
    }
    if (fn == QLatin1String("if") || fn == QLatin1String("iif")) {
        const TFieldType a = InferType(args.value(1));
        const TFieldType b = InferType(args.value(2));
        if (a == ftUnknown)
            return b;
        // With an integer column N, if(ACTIVE = 1, N, FEE) is money although its first value is
        // not. Other mixed pairs take the kind of the first value.
        if (a != b && IsNumericType(a) && IsNumericType(b) && (a == ftCurrency || b == ftCurrency))
            return ftCurrency;
        return a;
    }
    if (fn == QLatin1String("round"))
        return args.size() > 1 ? ftFloat : ftLargeint;
    if (fn == QLatin1String("upper") || fn == QLatin1String("lower") || fn == QLatin1String("trim")
        || fn == QLatin1String("substr") || fn == QLatin1String("replace") || fn == QLatin1String("ltrim")
        || fn == QLatin1String("rtrim"))
        return ftWideString;
    return ftUnknown;
}

namespace LocalSQLLocal {

// The operands of + - * / % outside quotes and brackets.
QStringList ArithmeticOperands(const QString &e)
{
    QStringList operands;
    QString current;
    int depth = 0;
    QChar quote;
    for (QChar c : e) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        if (c == QLatin1Char('('))
            ++depth;
        if (c == QLatin1Char(')'))
            --depth;
        // The text "sum(FEE) * 100" gives "sum(FEE)" and "100"; signs inside the brackets stay
        // with their operand. A leading sign has nothing before it and adds no operand.
        if (depth == 0 && QStringLiteral("+-*/%").contains(c)) {
            if (!current.trimmed().isEmpty())
                operands << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        operands << current.trimmed();
    return operands;
}

} // namespace LocalSQLLocal

// Arithmetic: text joins make text; otherwise the widest numeric kind.
TFieldType TLocalSQL::InferArithmeticType(const QString &e) const
{
    if (e.contains(QLatin1String("||")))
        return ftWideString;
    const QStringList operands = LocalSQLLocal::ArithmeticOperands(e);
    // A single operand may be the whole expression again, and passing it back to InferType would
    // recurse without end.
    if (operands.size() < 2)
        return ftUnknown;
    bool anyFloat = false, anyCurrency = false, anyLarge = false;
    for (const QString &o : operands) {
        const TFieldType t = InferType(o);
        if (t == ftFloat || t == ftBCD)
            anyFloat = true;
        else if (t == ftCurrency)
            anyCurrency = true;
        else if (t == ftLargeint)
            anyLarge = true;
        else if (!IsNumericType(t))
            return ftUnknown;
    }
    // Money wins over float, so FEE * 1.5 stays money; float wins over large integers, and those
    // over plain ones.
    if (anyCurrency)
        return ftCurrency;
    if (anyFloat)
        return ftFloat;
    return anyLarge ? ftLargeint : ftInteger;
}

// The kind of a computed column from its expression.
TFieldType TLocalSQL::InferType(const QString &expression) const
{
    // The tests below run from the narrowest form to the widest: literals, names, calls, CASE,
    // then arithmetic. A form not recognised gives ftUnknown, and ReadRows then looks at the
    // values.
    const QString e = StripOuterParens(expression);
    if (e.isEmpty())
        return ftUnknown;
    static const QRegularExpression call(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s*\\((.*)\\)$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression ident(QStringLiteral("^(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*)(\\.(\"[^\"]+\"|[A-Za-z_][A-Za-z0-9_]*))?$"));
    static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
    static const QRegularExpression real(QStringLiteral("^-?\\d*\\.\\d+$"));

    if (integer.match(e).hasMatch())
        return ftInteger;
    if (real.match(e).hasMatch())
        return ftFloat;
    if (e.startsWith(QLatin1Char('\'')) && e.endsWith(QLatin1Char('\'')) && SplitTopLevel(e, QLatin1Char('+')).size() == 1)
        return ftWideString;
    if (ident.match(e).hasMatch())
        return ColumnType(e);

    const auto m = call.match(e);
    // The pattern also fits "sum(a) + sum(b)", capturing "a) + sum(b". Put back in brackets, that
    // text cannot be stripped, which shows the first bracket closes early, so the expression goes
    // on to arithmetic.
    if (m.hasMatch() && StripOuterParens(QLatin1Char('(') + m.captured(2) + QLatin1Char(')')) != QLatin1Char('(') + m.captured(2) + QLatin1Char(')')) {
        QString argText = m.captured(2).trimmed();
        if (argText.startsWith(QLatin1String("distinct "), Qt::CaseInsensitive))
            argText = argText.mid(9);
        return InferCallType(m.captured(1).toLower(), SplitTopLevel(argText));
    }

    // CASE ... THEN x ...: the kind of the first result.
    const int then = FindTopLevelWord(e, QStringLiteral("then"));
    // In "case when X = 1 then FEE else 0 end" the text between THEN and the nearest WHEN, ELSE or
    // END is FEE, which is inferred in turn.
    if (e.startsWith(QLatin1String("case"), Qt::CaseInsensitive) && then > 0) {
        int end = e.size();
        for (const char *w : {"when", "else", "end"}) {
            const int p = FindTopLevelWord(e, QLatin1String(w), then + 4);
            if (p > 0)
                end = qMin(end, p);
        }
        return InferType(e.mid(then + 4, end - then - 4));
    }
    return InferArithmeticType(e);
}

std::unique_ptr<TMemTable> TLocalSQL::ExecSQL(const QString &sourceName, TDataSet *source, const QString &sql)
{
    // If a living dataset already holds the name, `source` is ignored and the statement reads the
    // registered one. The registration remains after the call.
    AddDataset(sourceName, source);
    return Query(sql);
}

// Tables whose dataset went are dropped; those whose dataset changed are read again.
void TLocalSQL::RefreshTables()
{
    // Walks a copy of the list because Forget removes entries from FOrder. After Forget the
    // reference t no longer refers to an entry.
    for (const QString &key : QStringList(FOrder)) {
        Table &t = FTables[key];
        if (!t.DataSet)
            Forget(key); // freed since it was registered
        else if (!t.Loaded || t.DataSet->ChangeStamp() != t.Stamp || !t.DataSet->Active())
            Load(t);
    }
}

QSet<QString> TLocalSQL::MoneyColumns() const
{
    // Reads the columns Load noted, so it has to follow RefreshTables. The names are upper case
    // and carry no table.
    QSet<QString> money;
    for (const Table &t : std::as_const(FTables))
        for (auto c = t.Columns.cbegin(); c != t.Columns.cend(); ++c)
            if (c.value() == ftCurrency)
                money.insert(c.key());
    return money;
}

// Names and kinds of the answer's columns: declared by the statement, or told by the
// expression; a column still unknown takes the kind of its first value (ReadRows).
TLocalSQL::ResultColumns TLocalSQL::ColumnsOf(sqlite3_stmt *stmt, const QString &sql) const
{
    const int columns = sqlite3_column_count(stmt);
    ResultColumns r;
    r.Types.assign(size_t(columns), ftUnknown);
    r.Sizes.assign(size_t(columns), 0);
    const QHash<QString, QString> items = SelectItems(sql);
    for (int c = 0; c < columns; ++c) {
        r.Names << QString::fromUtf8(sqlite3_column_name(stmt, c));
        TFieldType type;
        int size;
        // SQLite passes the declared type along for a plain column, also through a subquery, so
        // such columns get back their exact type and size.
        if (ParseDeclared(sqlite3_column_decltype(stmt, c), type, size)) {
            r.Types[size_t(c)] = type;
            r.Sizes[size_t(c)] = size;
        } else {
            const QString upper = r.Names.last().toUpper();
            // A name missing from the select items is itself inferred as an expression. Computed
            // columns keep size 0.
            r.Types[size_t(c)] = InferType(items.value(upper, r.Names.last()));
        }
    }
    return r;
}

namespace LocalSQLLocal {

QVariant ColumnValue(sqlite3_stmt *stmt, int c)
{
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, c));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, c);
    case SQLITE_TEXT:
        // The count is in bytes, while fromUtf16 wants units of two bytes.
        return QString::fromUtf16(static_cast<const char16_t *>(sqlite3_column_text16(stmt, c)),
                                  sqlite3_column_bytes16(stmt, c) / 2);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, c)), sqlite3_column_bytes(stmt, c));
    default:
        return QVariant();
    }
}

TFieldType KindOfColumnValue(sqlite3_stmt *stmt, int c)
{
    // Asked by ReadRows for values that are not null, so the default case means a blob.
    switch (sqlite3_column_type(stmt, c)) {
    case SQLITE_INTEGER: return ftLargeint;
    case SQLITE_FLOAT: return ftFloat;
    case SQLITE_TEXT: return ftWideString;
    default: return ftBlob;
    }
}

void SetResultField(TField *f, const QVariant &v)
{
    // An average of 10000.5 ten-thousandths is rounded to 10001 and stored as 1.0001. Nulls do not
    // come here; ResultTable leaves those fields unset.
    switch (f->DataType()) {
    case ftCurrency:
        // Ten-thousandths; an average or a scaled sum may come back
        // as a real number of them.
        f->SetAsCurrency(Currency::FromRaw(v.metaType().id() == QMetaType::Double
                                               ? qint64(std::llround(v.toDouble()))
                                               : v.toLongLong()));
        break;
    case ftBoolean:
        f->SetAsBoolean(VarToBool(v));
        break;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
        // Dates leave SQLite as text; a value of another kind is handed to the field unchanged.
        f->SetValue(v.metaType().id() == QMetaType::QString ? IsoValue(f->DataType(), v.toString()) : v);
        break;
    default:
        f->SetValue(v);
        break;
    }
}

} // namespace LocalSQLLocal

// Rows first: a column whose kind the statement does not tell takes the kind of its first value.
std::vector<std::vector<QVariant>> TLocalSQL::ReadRows(sqlite3_stmt *stmt, std::vector<TFieldType> &types) const
{
    // All rows are held in memory because the fields must have their kinds before the result table
    // is created, and a kind may be settled only by a late row.
    const int columns = int(types.size());
    std::vector<std::vector<QVariant>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<QVariant> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c) {
            row[size_t(c)] = LocalSQLLocal::ColumnValue(stmt, c);
            if (types[size_t(c)] == ftUnknown && row[size_t(c)].isValid())
                types[size_t(c)] = LocalSQLLocal::KindOfColumnValue(stmt, c);
        }
        rows.push_back(std::move(row));
    }
    // The loop also ends on an error, and the rows read so far are then discarded.
    if (rc != SQLITE_DONE)
        Fail();
    return rows;
}

std::unique_ptr<TMemTable> TLocalSQL::ResultTable(const ResultColumns &cols, const std::vector<std::vector<QVariant>> &rows)
{
    const int columns = int(cols.Names.size());
    auto result = std::make_unique<TMemTable>();
    QSet<QString> used;
    for (int c = 0; c < columns; ++c) {
        // Still unknown here means that no row had a value in this column; text serves for it.
        TFieldType t = cols.Types[size_t(c)] == ftUnknown ? ftWideString : cols.Types[size_t(c)];
        // Names are compared without regard to case: ID, id, ID become ID, id_1, ID_2.
        QString name = cols.Names[c];
        // Repeated column names ("select a.ID, b.ID") get a number.
        for (int n = 1; used.contains(name.toUpper()); ++n)
            name = cols.Names[c] + QLatin1Char('_') + QString::number(n);
        used.insert(name.toUpper());
        result->CreateField(name, t, cols.Sizes[size_t(c)]);
    }
    result->CreateDataSet();
    // Change logging is off just while the answer is filled and back on before the caller gets it.
    result->SetLogChanges(false);
    result->DisableControls();
    for (const auto &row : rows) {
        result->Append();
        for (int c = 0; c < columns; ++c) {
            const QVariant &v = row[size_t(c)];
            // Fields were created in the order of the select list, so the column index serves for
            // both the row and the field.
            if (v.isValid())
                LocalSQLLocal::SetResultField(result->Fields()[c], v);
        }
        result->Post();
    }
    result->SetLogChanges(true);
    result->First();
    result->EnableControls();
    return result;
}

std::unique_ptr<TMemTable> TLocalSQL::Query(const QString &sql)
{
    // Comes first because preparing needs the tables to exist, and scaling needs the column kinds
    // that loading collects.
    RefreshTables();
    const QByteArray text = ScaleMoneyLiterals(sql, MoneyColumns()).toUtf8();
    sqlite3_stmt *stmt = Prepare(text);
    const TFinally finalize{[stmt] { sqlite3_finalize(stmt); }};
    // Empty text or a lone comment compiles to no statement. Finalizing the null pointer does
    // nothing.
    if (!stmt)
        throw EDatabaseError(QStringLiteral("No statement to run"));
    ResultColumns cols = ColumnsOf(stmt, sql);
    // ReadRows fills in the kinds still open in cols.Types, so the table must not be built before
    // it has run.
    const std::vector<std::vector<QVariant>> rows = ReadRows(stmt, cols.Types);
    return ResultTable(cols, rows);
}
