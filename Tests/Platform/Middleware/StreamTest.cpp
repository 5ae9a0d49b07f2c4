// Wire values, dataset streams and change streams: exact round trips and
// refusal of malformed input.
#include "SOABinary.h"
#include "SOADataStream.h"
#include "SOAProtocol.h"

#include "Currency.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The column order must match the value order in SampleRow, because AddRow is given its values by
// position. Only ID has an origin and both closing flags set; the table test reads these back as
// Origin, pfInKey and Required.
QList<TSOAFieldInfo> AllKinds()
{
    return {
        {QStringLiteral("ID"), ftInteger, 0, QStringLiteral("T.ID"), true, true},
        {QStringLiteral("BIG"), ftLargeint, 0, QString(), false, false},
        {QStringLiteral("FLAG"), ftBoolean, 0, QString(), false, false},
        {QStringLiteral("RATE"), ftFloat, 0, QString(), false, false},
        {QStringLiteral("AMOUNT"), ftCurrency, 0, QString(), false, false},
        {QStringLiteral("DAY"), ftDate, 0, QString(), false, false},
        {QStringLiteral("AT"), ftTime, 0, QString(), false, false},
        {QStringLiteral("STAMP"), ftDateTime, 0, QString(), false, false},
        {QStringLiteral("NAME"), ftString, 32, QString(), false, false},
        {QStringLiteral("NOTES"), ftMemo, 0, QString(), false, false},
        {QStringLiteral("DATA"), ftBlob, 0, QString(), false, false},
    };
}

// Values chosen so that a lossy step shows. 9007199254740993 is 2^53 + 1, which a double would
// round to ...992; 0.1 has no exact binary form, so all its bits must survive; 29 December 1899
// lies one day before the zero day of Delphi-style day numbers; 23:59:59.999 is the last
// millisecond of a day. The explicit length 4 keeps the leading zero byte, at which a plain C
// string would end.
QVariantList SampleRow()
{
    return {42,
            qlonglong(9007199254740993LL),
            true,
            0.1,
            QVariant::fromValue(Currency::FromRaw(-123456789)),
            QDate(1899, 12, 29),
            QTime(23, 59, 59, 999),
            QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 123)),
            QStringLiteral("Zoë – ümlaut"),
            QString(2000, QLatin1Char('x')),
            QByteArray("\0\1\2\xff", 4)};
}

} // namespace

// All values go into one buffer back to back, so a kind that reads more or fewer bytes than it
// wrote also upsets the values after it.
TEST(SOAWire, EveryVariantKindRoundTripsExactly)
{
    // -5000000000 does not fit in 32 bits, so it shows whether a qlonglong keeps its full width.
    // The date-time one millisecond after midnight shows whether milliseconds survive.
    const QVariantList values = {QVariant(), true, 7, qlonglong(-5000000000LL), 3.25,
                                 QVariant::fromValue(Currency::FromRaw(12345)),
                                 QDateTime(QDate(1970, 1, 1), QTime(0, 0, 0, 1)), QDate(2000, 1, 1), QTime(1, 2, 3, 4),
                                 QStringLiteral(""), QStringLiteral("ĀB"), QByteArray("bytes")};
    TSOAWriter w;
    for (const QVariant &v : values)
        w.WriteVariant(v);
    const QByteArray bytes = w.Take();
    TSOAReader r(bytes);
    for (const QVariant &v : values) {
        const QVariant back = r.ReadVariant();
        // The type needs a check of its own: QVariant compares numbers by value across types, so
        // an int 7 that came back as a qlonglong 7 would still pass the comparison below.
        EXPECT_EQ(back.typeId(), v.typeId()) << v.typeName();
        if (v.metaType() == QMetaType::fromType<Currency>())
            EXPECT_EQ(back.value<Currency>(), v.value<Currency>());
        else
            EXPECT_EQ(back, v);
    }
    // Nothing may be left over: bytes still unread here would mean that some kind writes more than
    // it reads.
    EXPECT_TRUE(r.AtEnd());
    // An empty text stays a text; Null stays Null.
    TSOAReader again(bytes);
    // The list starts with the invalid QVariant, so the first read of a fresh reader has to return
    // it.
    EXPECT_FALSE(again.ReadVariant().isValid());
}

TEST(SOAWire, TruncatedOrHostileInputIsRefused)
{
    TSOAWriter w;
    w.WriteString(QStringLiteral("hello"));
    QByteArray bytes = w.Take();
    // The text now lacks its last byte; the read must throw, not hand back a shortened text.
    bytes.chop(1);
    TSOAReader r(bytes);
    EXPECT_THROW(r.ReadString(), ESOAStreamError);

    // With all four bytes 0xff the byte order does not matter: as an unsigned 32-bit number the
    // length is 4,294,967,295, and no data follows it.
    QByteArray huge(4, '\xff'); // a length far beyond the buffer
    TSOAReader h(huge);
    EXPECT_THROW(h.ReadBytes(), ESOAStreamError);

    // A variant starts with a tag telling its kind. An unknown tag must throw and not pass for
    // Null, or the reader would go on at the wrong place.
    QByteArray badTag(1, char(99));
    TSOAReader t(badTag);
    EXPECT_THROW(t.ReadVariant(), ESOAStreamError);
}

TEST(SOAProtocol, RequestAndReplyRoundTrip)
{
    TSOARequest q;
    q.Kind = TSOARequest::rkQuery;
    q.Options = TSOARequest::roDefinitionsOnly;
    q.Service = QStringLiteral("SERVICE_SECURITY");
    q.Func = QStringLiteral("UserPermissions");
    q.Token = QStringLiteral("tok");
    q.Location = QStringLiteral("00-11-22-33-44-55");
    q.CallData = QStringLiteral("a\nb");
    q.Statement = QStringLiteral("@UserPermissions");
    // The second parameter has neither a known type nor a value, the barest form a parameter can
    // take; it must still arrive, so that the count stays 2.
    q.Params = {{QStringLiteral("Token"), ftString, QStringLiteral("x")}, {QStringLiteral("Empty"), ftUnknown, QVariant()}};
    const TSOARequest back = TSOARequest::Decode(q.Encode());
    EXPECT_EQ(back.Kind, q.Kind);
    EXPECT_EQ(back.Options, q.Options);
    EXPECT_EQ(back.Service, q.Service);
    EXPECT_EQ(back.Token, q.Token);
    EXPECT_EQ(back.Location, q.Location);
    EXPECT_EQ(back.Statement, q.Statement);
    ASSERT_EQ(back.Params.size(), 2);
    EXPECT_EQ(back.Params[0].Value, QVariant(QStringLiteral("x")));
    EXPECT_FALSE(back.Params[1].Value.isValid()); // a null parameter travels as null

    // The new token is set on an error reply on purpose: a failed call must still be able to bring
    // the caller its next token.
    TSOAReply a = TSOAReply::Error(QStringLiteral("gone"), -1);
    a.NewToken = QStringLiteral("new");
    const TSOAReply ab = TSOAReply::Decode(a.Encode());
    EXPECT_FALSE(ab.Ok);
    EXPECT_EQ(ab.ErrorCode, -1);
    EXPECT_EQ(ab.ErrorText, QStringLiteral("gone"));
    EXPECT_EQ(ab.NewToken, QStringLiteral("new"));

    // One byte is overwritten and the length stays the same, so the refusal has to come from
    // checking the content and not from running out of bytes.
    QByteArray garbage = q.Encode();
    garbage[1] = 9;
    EXPECT_THROW(TSOARequest::Decode(garbage), ESOAStreamError);
}

// The action a request is for travels with it, whatever its kind; a request
// naming none reads back as naming none, its options as they were.
TEST(SOAProtocol, ARequestCarriesTheActionItIsForAndOneNamingNoneStaysAsItWas)
{
    for (const QString &action : {QStringLiteral("M_0_1.actDeleteIncidentDiagnosis"), QString()}) {
        SCOPED_TRACE(action.toStdString());
        TSOARequest call;
        call.Service = QStringLiteral("SERVICE_HOUSEKEEPING");
        call.Func = QStringLiteral("ArchiveRecord");
        call.Action = action;
        call.Args = {QStringLiteral("TBL_INCIDENTDIAGNOSIS"), QStringLiteral("7,8")};
        // The query starts as a copy of the call and so keeps its action, then swaps arguments for
        // parameters. It also sets roParts, to show that an option already present survives next
        // to the action.
        TSOARequest query = call;
        query.Kind = TSOARequest::rkQuery;
        query.Options = TSOARequest::roParts;
        query.Args.clear();
        query.Params = {{QStringLiteral("ClientID"), ftInteger, 104}};
        for (const TSOARequest &q : {call, query}) {
            const TSOARequest back = TSOARequest::Decode(q.Encode());
            EXPECT_EQ(back.Action, action);
            // Encode sets roAction by itself, and the request it was called on never has the bit.
            // It is masked out here so that the remaining options can be compared with what the
            // caller set.
            EXPECT_EQ(back.Options & ~TSOARequest::roAction, q.Options);
            // The bit is set exactly when an action is named. For the empty action the options of
            // the query come back as plain roParts.
            EXPECT_EQ(bool(back.Options & TSOARequest::roAction), !action.isEmpty());
            EXPECT_EQ(back.Args, q.Args);
            ASSERT_EQ(back.Params.size(), q.Params.size());
        }
    }
}

TEST(SOADataStream, EveryFieldKindLoadsExactlyIntoATable)
{
    TSOADataStreamWriter w(AllKinds());
    const QVariantList row = SampleRow();
    w.AddRow(row);
    // A list built from a size alone holds that many invalid variants, here one for each of the
    // eleven columns, which AddRow writes as a row of Nulls.
    QVariantList nulls(row.size());
    w.AddRow(nulls);
    const QByteArray bytes = w.Finish();

    TSOAStreamTable t;
    t.LoadFromStream(bytes);
    ASSERT_EQ(t.RecordCount(), 2);
    ASSERT_EQ(t.FieldCount(), row.size());
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->Origin(), QStringLiteral("T.ID"));
    EXPECT_TRUE(t.FieldByName(QStringLiteral("ID"))->ProviderFlags() & pfInKey);
    EXPECT_TRUE(t.FieldByName(QStringLiteral("ID"))->Required());
    EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->Size(), 32);

    t.First();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 42);
    EXPECT_EQ(t.FieldByName(QStringLiteral("BIG"))->AsLargeInt(), 9007199254740993LL);
    EXPECT_TRUE(t.FieldByName(QStringLiteral("FLAG"))->AsBoolean());
    EXPECT_EQ(t.FieldByName(QStringLiteral("RATE"))->AsFloat(), 0.1);
    EXPECT_EQ(t.FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), Currency::FromRaw(-123456789));
    // Date and time fields are both read through AsDateTime, so only the half that the field
    // stores is compared.
    EXPECT_EQ(t.FieldByName(QStringLiteral("DAY"))->AsDateTime().date(), QDate(1899, 12, 29));
    EXPECT_EQ(t.FieldByName(QStringLiteral("AT"))->AsDateTime().time(), QTime(23, 59, 59, 999));
    EXPECT_EQ(t.FieldByName(QStringLiteral("STAMP"))->AsDateTime(), QDateTime(QDate(2024, 2, 29), QTime(13, 45, 7, 123)));
    EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Zoë – ümlaut"));
    EXPECT_EQ(t.FieldByName(QStringLiteral("NOTES"))->AsString().size(), 2000);
    EXPECT_EQ(t.FieldByName(QStringLiteral("DATA"))->AsBytes(), QByteArray("\0\1\2\xff", 4));
    t.Next();
    for (TField *f : t.Fields())
        EXPECT_TRUE(f->IsNull()) << f->FieldName().toStdString();
    EXPECT_FALSE(t.UpdatesPending()); // loaded rows are not changes

    // Back to a stream and in again: nothing changes.
    TSOAStreamTable again;
    // The second stream is made from the table, not from a writer, so this also covers the field
    // definitions and values that SOADataSetToStream collects from a data set.
    again.LoadFromStream(SOADataSetToStream(&t));
    EXPECT_EQ(again.RecordCount(), 2);
    // The walk above left this table on the row of Nulls. The new table needs no such call, as a
    // load leaves it on its first row.
    t.First();
    EXPECT_EQ(again.FieldByName(QStringLiteral("STAMP"))->AsDateTime(), t.FieldByName(QStringLiteral("STAMP"))->AsDateTime());
    EXPECT_EQ(again.FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), Currency::FromRaw(-123456789));
}

// A stream cut inside a row: the load fails, and the table keeps the rows
// that arrived whole (their texts intact) and no half or empty row.
TEST(SOADataStream, CutStreamKeepsOnlyWholeRows)
{
    const QList<TSOAFieldInfo> fields{{QStringLiteral("ID"), ftInteger, 0, {}, true, false},
                                      {QStringLiteral("NAME"), ftString, 40, {}, false, false}};
    TSOADataStreamWriter w(fields);
    for (int i = 1; i <= 3; ++i)
        w.AddRow(QVariantList{i, QStringLiteral("Client name %1").arg(i)});
    QByteArray bytes = w.Finish();
    // The last text, "Client name 3", has 13 bytes, so cutting 5 leaves row 3 with a whole ID and
    // a broken name.
    bytes.chop(5); // into the last row's text

    TSOAStreamTable t;
    // The exception does not undo the load: rows 1 and 2 were already complete and must stay
    // readable after it.
    EXPECT_THROW(t.LoadFromStream(bytes), ESOAError);
    ASSERT_EQ(t.RecordCount(), 2);
    t.First();
    for (int i = 1; i <= 2; ++i, t.Next()) {
        EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), i);
        EXPECT_EQ(t.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("Client name %1").arg(i));
    }
    // The loop has stepped past row 2; reaching the end here proves that no partial third row
    // follows.
    EXPECT_TRUE(t.Eof());
}

// A result set in many parts of uneven size: every row in order with its
// Nulls, and the table takes edits afterwards (its row vectors were grown
// ahead by the parts and trimmed at the end).
TEST(SOADataStream, ManyPartsLoadInOrderAndTheTableStaysEditable)
{
    const QList<TSOAFieldInfo> fields{{QStringLiteral("ID"), ftInteger, 0, {}, true, false},
                                      {QStringLiteral("NAME"), ftString, 40, {}, false, false}};
    int rows = 0;
    TSOAStreamTable t;
    t.LoadFromStreamParts(
        [&](const TSOAPartSink &sink) {
            // The part sizes run 1, 38, 75, 112, 149, 36 and so on: never zero, and without a
            // steady pattern that could hide a fault in growing the row vectors.
            for (int p = 0; p < 60; ++p) {
                TSOADataStreamWriter w(fields);
                // The counter runs on across the parts, so the IDs rise without a gap from 1.
                // While a row is written the counter is its ID less one, which makes the names of
                // IDs 1, 4, 7 and so on Null.
                for (int i = 0; i < 1 + (p * 37) % 150; ++i, ++rows)
                    w.AddRow(QVariantList{rows + 1, rows % 3 ? QVariant(QStringLiteral("N%1").arg(rows + 1)) : QVariant()});
                // Each part is a complete stream with its own field definitions; the flag is true
                // for the first one only.
                sink(w.Finish(), p == 0);
            }
        },
        true);
    ASSERT_EQ(t.RecordCount(), rows);
    int expected = 1;
    for (t.First(); !t.Eof(); t.Next(), ++expected) {
        ASSERT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), expected);
        ASSERT_EQ(t.FieldByName(QStringLiteral("NAME"))->IsNull(), (expected - 1) % 3 == 0) << expected;
    }
    // Edits at both ends of the table: the row with the highest ID goes, -1 is added at the end
    // and 0 before the first row. The order becomes 0, 1, ... rows - 1, -1, which is one row more
    // than was loaded.
    t.Last();
    t.Delete();
    t.Append();
    t.FieldByName(QStringLiteral("ID"))->SetAsInteger(-1);
    t.Post();
    t.First();
    t.Insert();
    t.FieldByName(QStringLiteral("ID"))->SetAsInteger(0);
    t.Post();
    ASSERT_EQ(t.RecordCount(), rows + 1);
    t.First();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    t.Next();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), 1);
    t.Last();
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), -1);
    EXPECT_TRUE(t.FieldByName(QStringLiteral("NAME"))->IsNull());
    t.Prior();
    // The row before -1 has ID rows - 1 because the row with ID rows was deleted.
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsInteger(), rows - 1);
}

TEST(SOADataStream, ExistingFieldsTakeColumnsByNameAndConvert)
{
    QList<TSOAFieldInfo> fields = {{QStringLiteral("ID"), ftInteger, 0, QString(), false, false},
                                   {QStringLiteral("EXTRA"), ftString, 10, QString(), false, false},
                                   {QStringLiteral("AMOUNT"), ftFloat, 0, QString(), false, false}};
    TSOADataStreamWriter w(fields);
    w.AddRow(QVariantList{1, QStringLiteral("dropped"), 2.5});
    TSOAStreamTable t;
    // Fields that exist before the load decide the layout. "amount" must find the column AMOUNT
    // despite its case, ID takes an integer column as text, and MISSING has no column at all.
    t.CreateField(QStringLiteral("amount"), ftCurrency);
    t.CreateField(QStringLiteral("ID"), ftString, 8);
    t.CreateField(QStringLiteral("MISSING"), ftInteger);
    t.LoadFromStream(w.Finish());
    // The count stays 3: the column EXTRA has no field to go to and is dropped, not added.
    ASSERT_EQ(t.FieldCount(), 3);
    // A raw Currency counts ten-thousandths, so the float 2.5 becomes 25000.
    EXPECT_EQ(t.FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), Currency::FromRaw(25000));
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID"))->AsString(), QStringLiteral("1"));
    EXPECT_TRUE(t.FieldByName(QStringLiteral("MISSING"))->IsNull());
}

TEST(SOADataStream, MalformedStreamsRaise)
{
    // The reader checks the head in its constructor, so creating it is enough to raise.
    EXPECT_THROW(TSOADataStreamReader(QByteArray("nope")), ESOAError);
    TSOADataStreamWriter w(AllKinds());
    w.AddRow(SampleRow());
    QByteArray bytes = w.Finish();
    bytes.chop(3);
    TSOAStreamTable t;
    EXPECT_THROW(t.LoadFromStream(bytes), ESOAError);
    // A row count that the bytes cannot hold is refused before any allocation.
    QByteArray lie = TSOADataStreamWriter(AllKinds()).Finish();
    // A stream without rows ends with its row count. Changing the last byte claims at least 127
    // rows with no bytes behind them.
    lie[lie.size() - 1] = char(0x7f);
    // The braces matter: with parentheses the statement would declare a new variable named lie
    // instead of passing the bytes to the constructor.
    EXPECT_THROW(TSOADataStreamReader{lie}, ESOAError);
}

TEST(SOAChangeStream, CarriesInsertedModifiedWithOriginalsAndDeletedRows)
{
    TMemTable t;
    t.CreateField(QStringLiteral("ID"), ftInteger);
    t.CreateField(QStringLiteral("NAME"), ftString, 20);
    t.CreateDataSet();
    // Logging is off while rows 1 and 2 are added, so they count as stored rows. With it on they
    // would be reported as inserted, and the edit and the delete below would have no original to
    // refer to.
    t.SetLogChanges(false);
    t.AppendRecord({1, QStringLiteral("one")});
    t.AppendRecord({2, QStringLiteral("two")});
    t.SetLogChanges(true);
    t.TableName = QStringLiteral("TBL_TEST");
    t.KeyFields = QStringLiteral("ID");

    t.First();
    t.Edit();
    t.FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("uno"));
    t.Post();
    t.Next();
    t.Delete();
    t.AppendRecord({3, QVariant()});

    const TSOAChangeSet set = SOADecodeChanges(SOAEncodeChanges(&t));
    EXPECT_EQ(set.TableName, QStringLiteral("TBL_TEST"));
    EXPECT_EQ(set.KeyFields, QStringLiteral("ID"));
    ASSERT_EQ(set.Fields.size(), 2);
    // The fields were created without any key mark, so this one has to come from KeyFields.
    EXPECT_TRUE(set.Fields[0].Key);
    ASSERT_EQ(set.Changes.size(), 3u);
    EXPECT_EQ(set.Changes[0].Kind, usModified);
    EXPECT_EQ(set.Changes[0].Values[1].toString(), QStringLiteral("uno"));
    EXPECT_EQ(set.Changes[0].OriginalValues[1].toString(), QStringLiteral("one"));
    // A deleted row is identified by its original values; an inserted one has only new values.
    EXPECT_EQ(set.Changes[1].Kind, usDeleted);
    EXPECT_EQ(set.Changes[1].OriginalValues[0].toInt(), 2);
    EXPECT_EQ(set.Changes[2].Kind, usInserted);
    EXPECT_EQ(set.Changes[2].Values[0].toInt(), 3);
    EXPECT_FALSE(set.Changes[2].Values[1].isValid());

    // Encoding does not use up the logged changes: the same table is encoded several times from
    // here on and still yields three.
    QByteArray bad = SOAEncodeChanges(&t);
    bad.chop(2);
    EXPECT_THROW(SOADecodeChanges(bad), ESOAError);

    // A save's request ID travels ahead of the rest and is read without it;
    // a stream without one reads as before.
    const QByteArray named = SOAEncodeChanges(&t, QStringLiteral("save-7"));
    EXPECT_EQ(SOAChangesRequestID(named), QStringLiteral("save-7"));
    const TSOAChangeSet again = SOADecodeChanges(named);
    EXPECT_EQ(again.RequestID, QStringLiteral("save-7"));
    EXPECT_EQ(again.Changes.size(), 3u);
    EXPECT_TRUE(SOAChangesRequestID(SOAEncodeChanges(&t)).isEmpty());
    EXPECT_TRUE(SOADecodeChanges(SOAEncodeChanges(&t)).RequestID.isEmpty());
    // Six bytes cannot hold a head and the six-character ID. This quick read answers with an empty
    // ID where a full decode of a cut stream throws.
    EXPECT_TRUE(SOAChangesRequestID(named.left(6)).isEmpty());
}

// The sizes a save writes into one field, read without decoding it: what
// added rows hold and changed rows change (texts by their UTF-8 bytes);
// nulls, unchanged values, deleted rows and the other fields count nothing.
TEST(SOAChangeStream, TheSizesASaveWritesAreReadWithoutDecodingIt)
{
    TSOAChangeSet set;
    set.TableName = QStringLiteral("DOC_STORAGE");
    set.KeyFields = QStringLiteral("ID");
    set.Fields = {{QStringLiteral("ID"), ftInteger, 0, QString(), true, false},
                  {QStringLiteral("NOTE"), ftString, 0, QString(), false, false},
                  {QStringLiteral("STAMP"), ftDateTime, 0, QString(), false, false},
                  {QStringLiteral("CONTENT"), ftBlob, 0, QString(), false, false}};
    const QDateTime stamp(QDate(2026, 12, 1), QTime(9, 30));
    // The original values default to an empty list, which suits added rows; a deleted row passes
    // an empty list for its new values instead.
    const auto change = [](TUpdateStatus AKind, const QVariantList &ANow, const QVariantList &AWas = {}) {
        TSOAChange c;
        c.Kind = AKind;
        c.Values = ANow;
        c.OriginalValues = AWas;
        return c;
    };
    // Equal length but different content: a change from one to the other must be noticed by
    // comparing bytes, not sizes.
    const QByteArray a(300, 'a'), b(300, 'b');
    set.Changes = {
        change(usInserted, {1, QStringLiteral("né"), stamp, QByteArray(5000, 'x')}),
        change(usInserted, {2, QVariant(), QVariant(), QVariant()}),
        change(usModified, {3, QStringLiteral("same"), stamp, a}, {3, QStringLiteral("same"), stamp, a}),
        change(usModified, {4, QStringLiteral("new"), stamp, b}, {4, QStringLiteral("old"), stamp, a}),
        change(usModified, {5, QString(), stamp, QByteArray(7, 'y')}, {5, QString(), stamp, QVariant()}),
        change(usDeleted, {}, {6, QStringLiteral("gone"), stamp, QByteArray(9000, 'z')}),
    };
    const QByteArray encoded = SOAEncodeChanges(set);
    // Field 3 is CONTENT. Row 1 adds 5000 bytes, row 4 replaces 300 by another 300, and row 5 goes
    // from Null to 7. Row 2 is Null, row 3 is unchanged and row 6 is deleted, so none of them
    // appears.
    EXPECT_EQ(SOAChangesWrittenSizes(encoded, 3), (QList<qsizetype>{5000, 300, 7}));
    // "né" takes 3 bytes in UTF-8 and "new" also 3; the other rows add or change no text.
    EXPECT_EQ(SOAChangesWrittenSizes(encoded, 1), (QList<qsizetype>{3, 3}));
    // An integer counts 4 bytes. Only the two added rows write their ID, as the changed rows keep
    // theirs.
    EXPECT_EQ(SOAChangesWrittenSizes(encoded, 0), (QList<qsizetype>{4, 4}));
    // A field index past the last column gives an empty list and no exception.
    EXPECT_TRUE(SOAChangesWrittenSizes(encoded, 9).isEmpty());
    // A value that runs past the end is a malformed stream.
    EXPECT_THROW(SOAChangesWrittenSizes(encoded.left(encoded.size() - 100), 3), ESOAError);
}

namespace StreamTestNulls {

// A change stream of ARows inserted rows of AFields integer fields, all null:
// one bit a field on the wire. Built from one encoded row so that the test
// itself never holds the decoded rows.
QByteArray NullRows(int AFields, quint32 ARows, const QString &ARequestID = {})
{
    TSOAChangeSet set;
    set.RequestID = ARequestID;
    set.TableName = QStringLiteral("TBL_WIDE");
    set.KeyFields = QStringLiteral("F0");
    for (int i = 0; i < AFields; ++i)
        set.Fields.append({QStringLiteral("F%1").arg(i), ftInteger, 0, QString(), i == 0, false});
    TSOAChange c;
    c.Kind = usInserted;
    c.Values = QVariantList(AFields);
    set.Changes.push_back(c);
    const QByteArray one = SOAEncodeChanges(set);
    // One byte for the kind of change and one bit a field, rounded up to whole bytes: 2000 fields
    // give 1 + 250 = 251, and 100 fields give 1 + 13 = 14.
    const qsizetype rowBytes = 1 + (AFields + 7) / 8;
    TSOAWriter w;
    w.WriteU32(ARows);
    // The encoded sample ends with a four-byte row count and its single row. Both are cut off and
    // the wanted count is put in their place, so this helper depends on that layout and must
    // follow any change to it.
    QByteArray out = one.left(one.size() - rowBytes - 4) + w.Take();
    const QByteArray row = one.right(rowBytes);
    out.reserve(out.size() + rowBytes * qsizetype(ARows));
    for (quint32 i = 0; i < ARows; ++i)
        out += row;
    return out;
}

} // namespace StreamTestNulls

TEST(SOAChangeStream, DecodedRowsStayWithinASmallMultipleOfTheBytesReceived)
{
    using StreamTestNulls::NullRows;
    // 2,000 null fields a row take 251 bytes and would decode to 64 KB: 40,000
    // rows (10 MB) would need 2.5 GB.
    const QByteArray hostile = NullRows(2000, 40000);
    // The head can be read on its own, without touching the rows, so it succeeds even for a stream
    // whose rows will be refused.
    EXPECT_EQ(SOADecodeChangesHead(hostile).TableName, QStringLiteral("TBL_WIDE"));
    try {
        SOADecodeChanges(hostile);
        ADD_FAILURE() << "decoded";
    } catch (const ESOAError &e) {
        // The message is checked because any other malformed-stream error would also be an
        // ESOAError and would hide that the memory limit never took effect.
        EXPECT_TRUE(e.Message().contains(QLatin1String("beyond its size"))) << e.Message().toStdString();
    }
    // What a screen saves, a thousand sparse rows of a wide table, still decodes.
    EXPECT_EQ(SOADecodeChanges(NullRows(100, 1000)).Changes.size(), 1000u);
    // A request ID names a save; it is never a place to store megabytes.
    EXPECT_EQ(SOADecodeChanges(NullRows(2, 1, QString(SOAMaxRequestIDLength, QLatin1Char('x')))).Changes.size(), 1u);
    // The limit is inclusive: an ID of exactly the maximum length passed above, and one character
    // more is refused.
    EXPECT_THROW(SOADecodeChanges(NullRows(2, 1, QString(SOAMaxRequestIDLength + 1, QLatin1Char('x')))), ESOAError);
    // The head-only read must apply the same limit, since it meets the ID without ever reaching
    // the rows.
    EXPECT_THROW(SOADecodeChangesHead(NullRows(2, 1, QString(8 << 20, QLatin1Char('x')))), ESOAError);
}

// One budget per request: its arguments, its parameters and the rows of its
// change stream. Texts are charged before they are decoded, so a call of
// tens of megabytes of text is refused without doubling them in memory.
TEST(SOAProtocol, RequestsDecodeWithinOneBudget)
{
    // Returns false only for a refusal whose message speaks of the budget. An exception of another
    // type escapes and fails the test.
    auto decodes = [](const TSOARequest &ARequest) {
        try {
            TSOARequest::Decode(ARequest.Encode());
            return true;
        } catch (const ESOAStreamError &e) {
            EXPECT_TRUE(QByteArray(e.what()).contains("beyond")) << e.what();
            return false;
        }
    };
    // Halved because a QString keeps two bytes for each of these characters: a text of this length
    // alone fills the whole text budget once decoded.
    const qsizetype textLimit = qsizetype(SOAMaxRequestTextMemory / 2);
    TSOARequest call;
    call.Func = QStringLiteral("Any");
    // The 4096 characters held back leave room for the function name, the second argument and the
    // cost of the list itself.
    call.Args = {QString(textLimit - 4096, QLatin1Char('t')), 7};
    EXPECT_TRUE(decodes(call));
    // Each text is shorter than the one just accepted, so the refusal can come only from adding
    // them up.
    call.Args = {QString(textLimit / 2, QLatin1Char('t')), QString(textLimit / 2, QLatin1Char('u'))};
    EXPECT_FALSE(decodes(call)) << "two texts share the one budget";
    // Twice the text budget in bytes, yet accepted, because a byte array does not grow when it is
    // decoded.
    call.Args = {QByteArray(4 * textLimit, 'b')};
    EXPECT_TRUE(decodes(call)) << "bytes cost what they are";

    TSOARequest query;
    query.Kind = TSOARequest::rkQuery;
    query.Params = {{QStringLiteral("NAME"), ftString, QString(textLimit, QLatin1Char('q'))}};
    EXPECT_FALSE(decodes(query));

    // The change rows get what the request leaves them, not a budget of their own.
    TSOARequest save;
    save.Kind = TSOARequest::rkResolve;
    save.Changes = StreamTestNulls::NullRows(100, 1000);
    const TSOARequest decoded = TSOARequest::Decode(save.Encode());
    // Decode hands on what is left of the budget, and this must be more than the change stream's
    // own allowance per byte, or an ordinary save could fail for lack of memory.
    EXPECT_GT(decoded.DecodeBudget, SOAChangeMemoryPerByte * save.Changes.size());
    EXPECT_EQ(SOADecodeChanges(decoded.Changes, decoded.DecodeBudget).Changes.size(), 1000u);
    // The same rows fail with 1024 bytes, which shows that the budget passed in is the one
    // applied.
    EXPECT_THROW(SOADecodeChanges(decoded.Changes, 1024), ESOAError);

    // A message the decoder may keep becomes the change stream itself, its
    // head dropped: the same bytes and budget, nothing copied.
    QByteArray message = save.Encode();
    // as_const selects the decode that must leave the message intact, so that it can be decoded a
    // second time below.
    const TSOARequest held = TSOARequest::Decode(std::as_const(message));
    // Taken before the move, since the message may give up its buffer there.
    const char *start = message.constData();
    const TSOARequest kept = TSOARequest::Decode(std::move(message));
    EXPECT_EQ(kept.Changes, save.Changes);
    EXPECT_EQ(held.Changes, save.Changes);
    EXPECT_EQ(kept.DecodeBudget, held.DecodeBudget);
    // The change stream starts less than 64 bytes into the old buffer: past the head, but in the
    // same memory. A copy would lie elsewhere.
    EXPECT_TRUE(kept.Changes.constData() > start && kept.Changes.constData() < start + 64);
}
