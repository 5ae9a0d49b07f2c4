/*
 * Tests the data source that sits between a dataset and its bound controls. SetUp makes a table
 * with one posted record, a source with logging handlers and three fake controls; a test calls
 * Link when it wants the record loaded. A typed value goes from the control to the source, which
 * keeps it as a pending change beside the loaded value and passes it on to the other controls.
 * ApplyChanges then writes the pending values to the dataset and makes them the loaded ones, while
 * CancelChanges drops them.
 */
#include "DataSource/OrbelDBVersionControl.h"

#include "DB.h"
#include "MemTable.h"

#include <QEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A bound control as the library's edits behave: it takes values for its
// field without reporting them, and reports what the "user" types.
class TFakeControl : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly MEMBER FReadOnly)

public:
    // Registration comes last, when the field name and the log are already in place for any
    // message the source may send. The source is not owned.
    TFakeControl(TKCustomDataSource *Source, const QString &FieldName)
        : FSource(Source), FFieldName(FieldName)
    {
        Source->RegisterControl(this);
    }
    // Stores the value before reporting it, as the source does not send a change back to the
    // control it came from.
    void Type(const QString &Value)
    {
        FValue = Value;
        FSource->NotifyChange(this, FFieldName, Value);
    }
    // The start text differs from an empty value, so a test can tell a control that got no message
    // from one that was emptied.
    QString FValue = QStringLiteral("untouched");
    QStringList FLog;
    // Set from outside through the ReadOnly property, which writes this member directly without a
    // setter.
    bool FReadOnly = false;

protected:
    bool event(QEvent *Event) override
    {
        QString tag, value;
        if (ReadDataSourceMessage(Event, tag, value)) {
            // Each data source message is logged, also those for other fields; the prefix keeps
            // loaded values apart from changes made by another control.
            FLog << (int(Event->type()) == CM_DATASOURCEVALUE ? QStringLiteral("value:") : QStringLiteral("change:"))
                        + tag + u'=' + value;
            // Only a message for the control's own field changes its value.
            if (DataSourceTagMatches(tag, FFieldName))
                FValue = value;
            return true;
        }
        return QWidget::event(Event);
    }

private:
    TKCustomDataSource *FSource;
    QString FFieldName;
};

class DataSourceTest : public ::testing::Test
{
protected:
    // AMOUNT is never set, so the posted record holds a null there, which the tests for null and
    // empty values rely on. The dataset is not linked yet, so a test can still change the table or
    // add defaults first.
    void SetUp() override
    {
        FTable = std::make_unique<TMemTable>();
        FTable->FieldDefs().Add(QStringLiteral("NAME"), ftString, 40);
        FTable->FieldDefs().Add(QStringLiteral("AGE"), ftInteger);
        FTable->FieldDefs().Add(QStringLiteral("AMOUNT"), ftCurrency);
        FTable->CreateDataSet();
        FTable->Append();
        FTable->FieldByName(QStringLiteral("NAME"))->SetAsString(QStringLiteral("Ann"));
        FTable->FieldByName(QStringLiteral("AGE"))->SetAsInteger(30);
        FTable->Post();

        FSource = std::make_unique<TKDataSource>();
        FSource->OnChange = [this](QObject *) { ++FChanges; };
        FSource->OnPrepare = [this](QObject *) { FEvents << QStringLiteral("prepare"); };
        // Logs the number of pending changes at the moment of the call, which shows whether the
        // list was cleared before or after the event.
        FSource->OnApplyChanges = [this](QObject *) {
            FEvents << QStringLiteral("apply:%1").arg(FSource->ChangeCount());
        };
        FName = std::make_unique<TFakeControl>(FSource.get(), QStringLiteral("NAME"));
        FAge = std::make_unique<TFakeControl>(FSource.get(), QStringLiteral("AGE"));
        FAmount = std::make_unique<TFakeControl>(FSource.get(), QStringLiteral("AMOUNT"));
    }

    void Link() { FSource->SetDataSet(FTable.get()); }
    TField *Field(const char *Name) { return FTable->FieldByName(QString::fromLatin1(Name)); }

    // Members are destroyed in reverse order: the controls go first, then the source they point
    // to, then the table.
    std::unique_ptr<TMemTable> FTable;
    std::unique_ptr<TKDataSource> FSource;
    std::unique_ptr<TFakeControl> FName, FAge, FAmount;
    int FChanges = 0;
    QStringList FEvents;
};

// A null shows as empty text in the control and in OldValues, and only the text list spells it out
// as <Null>. Tags are found in any case, as "age" shows.
TEST_F(DataSourceTest, LinkingLoadsTheRecordIntoTheControls)
{
    Link();
    EXPECT_EQ(FName->FValue, "Ann");
    EXPECT_EQ(FAge->FValue, "30");
    EXPECT_EQ(FAmount->FValue, "");
    EXPECT_EQ(FSource->OldValues("age"), "30");
    EXPECT_EQ(FSource->OldValues("AMOUNT"), "");
    EXPECT_TRUE(FSource->OldValueText().contains("AMOUNT=<Null>"));
    EXPECT_EQ(FSource->ChangeCount(), 0);
}

// A pending change exists only while the value differs from the loaded one: Bob makes the count 1,
// Ann brings it back to 0. OnChange still fires for both, hence 2.
TEST_F(DataSourceTest, TypingTheLoadedValueBackLeavesNothingPendingButEachTypingIsAChange)
{
    Link();
    FName->Type("Bob");
    EXPECT_EQ(FSource->ChangeCount(), 1);
    EXPECT_TRUE(FSource->Modified("name"));
    EXPECT_EQ(FSource->TagNames(0), "NAME");
    EXPECT_EQ(FSource->NewValues(0), "Bob");
    FName->Type("Ann");
    EXPECT_EQ(FSource->ChangeCount(), 0);
    EXPECT_FALSE(FSource->Modified());
    EXPECT_EQ(FChanges, 2);

    // The comparison is exact: another case is another value.
    FName->Type("ann");
    EXPECT_TRUE(FSource->Modified("NAME"));
}

// Null and empty text compare as equal here, so no change is recorded although OnChange fires.
TEST_F(DataSourceTest, AnEmptyReportForANullValueIsNoChange)
{
    Link();
    FAmount->Type("");
    EXPECT_EQ(FSource->ChangeCount(), 0);
    EXPECT_EQ(FChanges, 1);

    // Nor for a tag that was never loaded.
    TFakeControl extra(FSource.get(), QStringLiteral("EXTRA"));
    extra.Type("x");
    // The "x" was pending; emptying it again matches the missing loaded value and removes the
    // entry.
    extra.Type("");
    EXPECT_EQ(FSource->ChangeCount(), 0);
}

TEST_F(DataSourceTest, AChangeReachesTheOtherControlsOfTheFieldButNotTheSender)
{
    Link();
    TFakeControl second(FSource.get(), QStringLiteral("name"));
    // Linking has already logged the loaded values, so the log is cleared to show that the sender
    // hears nothing of its own change.
    FName->FLog.clear();
    FName->Type("Bob");
    EXPECT_EQ(second.FValue, "Bob");
    EXPECT_TRUE(FName->FLog.isEmpty());
    // The tag keeps the sender's spelling and still matches this control, which is bound to
    // "name". The single entry also shows that registering after the link logged no load message.
    EXPECT_EQ(second.FLog, QStringList{"change:NAME=Bob"});
    // Other fields hear of it but keep their values.
    EXPECT_EQ(FAge->FValue, "30");
    EXPECT_EQ(FAge->FLog.last(), "change:NAME=Bob");
}

// With nothing pending even OnPrepare stays silent. The force option runs both events with a count
// of 0.
TEST_F(DataSourceTest, ApplyChangesRunsOnlyWithPendingChangesOrWhenForced)
{
    Link();
    FSource->ApplyChanges();
    EXPECT_TRUE(FEvents.isEmpty());
    FSource->SetOptions(FSource->Options() | kvcoForceApplyChanges);
    FSource->ApplyChanges();
    EXPECT_EQ(FEvents, (QStringList{"prepare", "apply:0"}));
}

TEST_F(DataSourceTest, ApplyChangesWritesPostsAndMakesTheValuesTheNewBaseline)
{
    Link();
    FName->Type("Bob");
    FAge->Type("");
    FAmount->Type("12.50");
    // The handler can replace a value on its way to the field: 12.50 was typed, but 13.75 is
    // written.
    FSource->OnApplyFieldValue = [](QObject *, const QString &Field, const QString &Old, QString &New, bool &) {
        if (Field == "AMOUNT")
            New = "13.75";
    };
    FSource->ApplyChanges();
    // OnApplyChanges sees the pending list still filled.
    EXPECT_EQ(FEvents, (QStringList{"prepare", "apply:3"}));
    EXPECT_EQ(FTable->State(), dsBrowse);
    EXPECT_EQ(Field("NAME")->AsString(), "Bob");
    EXPECT_TRUE(Field("AGE")->IsNull());
    // Currency holds ten-thousandths, so 13.75 is 137500 raw.
    EXPECT_EQ(Field("AMOUNT")->AsCurrency(), Currency::FromRaw(137500));
    EXPECT_EQ(FSource->ChangeCount(), 0);
    EXPECT_EQ(FSource->OldValues("NAME"), "Bob");
    EXPECT_EQ(FSource->OldValues("AGE"), "");
}

TEST_F(DataSourceTest, EmptyValuesAreWrittenAsEmptyTextWithoutNullWhenEmpty)
{
    Link();
    // Dropping the default options makes an empty value go in as text; with them, the emptied AGE
    // in the test above became null.
    FSource->SetOptions({});
    FName->Type("");
    FSource->ApplyChanges();
    EXPECT_FALSE(Field("NAME")->IsNull());
    EXPECT_EQ(Field("NAME")->AsString(), "");
}

// The exception reaches the caller after the edit is cancelled. OnApplyChanges is not called, and
// the pending value and the old baseline both stay, so the changes can be applied again.
TEST_F(DataSourceTest, AFailingPostCancelsTheEditAndKeepsEverythingPending)
{
    Link();
    FTable->BeforePost = [](TDataSet &) { throw EDatabaseError(QStringLiteral("refused")); };
    FName->Type("Bob");
    EXPECT_THROW(FSource->ApplyChanges(), EDatabaseError);
    EXPECT_EQ(FTable->State(), dsBrowse);
    EXPECT_EQ(Field("NAME")->AsString(), "Ann");
    EXPECT_EQ(FSource->ChangeCount(), 1);
    EXPECT_EQ(FSource->OldValues("NAME"), "Ann");
    EXPECT_EQ(FEvents, QStringList{"prepare"});
}

TEST_F(DataSourceTest, AutoCommitWritesAndPostsEachChangeBeforeOnChange)
{
    Link();
    FSource->SetAutoCommit(true);
    QStringList seen;
    // Records field text, dataset state and pending count inside the event. "Bob", dsBrowse and 0
    // together show that the post was finished before OnChange ran.
    FSource->OnChange = [&](QObject *) {
        seen << QStringLiteral("%1/%2/%3").arg(Field("NAME")->AsString()).arg(FTable->State()).arg(FSource->ChangeCount());
    };
    FName->Type("Bob");
    FName->Type("Carl");
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Bob/%1/0").arg(dsBrowse), QStringLiteral("Carl/%1/0").arg(dsBrowse)}));
    EXPECT_EQ(FSource->OldValues("NAME"), "Carl");
}

TEST_F(DataSourceTest, CancelChangesPutsTheLoadedValuesBackQuietly)
{
    Link();
    FName->Type("Bob");
    FAge->Type("31");
    // Two typings have counted up by now; cancelling must add nothing to this number.
    const int changes = FChanges;
    int refreshes = 0;
    FSource->OnRefresh = [&](QObject *) { ++refreshes; };
    FSource->CancelChanges();
    EXPECT_EQ(FName->FValue, "Ann");
    EXPECT_EQ(FAge->FValue, "30");
    EXPECT_EQ(FSource->ChangeCount(), 0);
    EXPECT_EQ(FChanges, changes);
    EXPECT_EQ(refreshes, 0);
}

// Unlike typing, this makes the loaded value empty too and still lists the tag as pending, so
// Modified is true although old and new are both empty.
TEST_F(DataSourceTest, ClearTagEmptiesTheFieldAndCountsItAsChanged)
{
    Link();
    FSource->ClearTag("NAME");
    EXPECT_EQ(FName->FValue, "");
    EXPECT_EQ(FAge->FValue, "30");
    EXPECT_TRUE(FSource->Modified("NAME"));
    EXPECT_EQ(FSource->OldValues("NAME"), "");
    EXPECT_EQ(FSource->NewValues(0), "");
}

// Defaults come from the list (AGE) and from the event (AMOUNT) and become loaded values, not
// changes. The pending Bob stays counted although its control is now empty.
TEST_F(DataSourceTest, ClearEmptiesEveryControlLoadsTheDefaultsAndKeepsPendingChanges)
{
    Link();
    TFakeControl unbound(FSource.get(), QStringLiteral("NOT_IN_DATASET"));
    unbound.FValue = "something";
    FName->Type("Bob");
    FSource->DefaultValues().Add("AGE=18");
    FSource->OnRequestDefaultValue = [](QObject *, const QString &Tag, QString &Value) {
        if (Tag == "AMOUNT")
            Value = "5";
    };
    int refreshes = 0;
    FSource->OnRefresh = [&](QObject *) { ++refreshes; };
    FSource->Clear();
    EXPECT_EQ(unbound.FValue, "");
    EXPECT_EQ(FName->FValue, "");
    EXPECT_EQ(FAge->FValue, "18");
    EXPECT_EQ(FAmount->FValue, "5");
    EXPECT_EQ(FSource->OldValues("AGE"), "18");
    EXPECT_EQ(FSource->OldValues("NAME"), "");
    EXPECT_EQ(FSource->ChangeCount(), 1);
    EXPECT_EQ(refreshes, 1);
}

// A pending value wins over the loaded one. An empty value reads as an invalid QVariant under the
// default options and as valid empty text without them.
TEST_F(DataSourceTest, ValueByNamePrefersPendingOverLoadedAndReadsEmptyAsNullWhenAsked)
{
    Link();
    EXPECT_EQ(FSource->ValueByName("AGE").toString(), "30");
    EXPECT_FALSE(FSource->ValueByName("AMOUNT").isValid());
    FAge->Type("31");
    EXPECT_EQ(FSource->ValueByName("AGE").toString(), "31");

    FName->Type("");
    EXPECT_FALSE(FSource->ValueByName("NAME").isValid());
    FSource->SetOptions({});
    const QVariant empty = FSource->ValueByName("NAME");
    ASSERT_TRUE(empty.isValid());
    EXPECT_EQ(empty.toString(), "");

    TKDataSource unlinked;
    EXPECT_FALSE(unlinked.ValueByName("NAME").isValid());
}

TEST_F(DataSourceTest, RefreshWithoutADataSetLeavesTheControlsAlone)
{
    TKDataSource unlinked;
    TFakeControl control(&unlinked, QStringLiteral("NAME"));
    unlinked.Refresh();
    EXPECT_EQ(control.FValue, "untouched");
    EXPECT_TRUE(control.FLog.isEmpty());
}

TEST_F(DataSourceTest, AnEmptyDataSetShowsTheDefaultsAndAppliesOnlyOnceARecordExists)
{
    // Emptied before linking, so the source finds no record and shows the default instead.
    FTable->EmptyTable();
    FSource->DefaultValues().Add("NAME=New client");
    Link();
    EXPECT_EQ(FName->FValue, "New client");
    EXPECT_EQ(FAge->FValue, "");
    FAge->Type("40");

    // With no record to write to, the change is kept rather than lost.
    FSource->ApplyChanges();
    EXPECT_TRUE(FTable->IsEmpty());
    EXPECT_EQ(FSource->ChangeCount(), 1);

    // The handler gets the chance to add a record during the apply. NAME then comes from the
    // default the new record takes, and AGE from the pending change.
    FSource->OnDataSetEmpty = [this](QObject *, TDataSet *) { FSource->Append(); };
    FSource->ApplyChanges();
    ASSERT_EQ(FTable->RecordCount(), 1);
    EXPECT_EQ(Field("NAME")->AsString(), "New client");
    EXPECT_EQ(Field("AGE")->AsInteger(), 40);
    EXPECT_EQ(FSource->ChangeCount(), 0);
}

// A record appended by the dataset itself (a screen's own Append, a grid)
// takes the defaults as one appended by the source; a default of a field the
// dataset does not carry (a table's default beyond the screen's fields) is
// left out.
TEST_F(DataSourceTest, EveryAppendedRecordTakesTheDefaultsAndADefaultForAMissingFieldIsLeftOut)
{
    Link();
    FSource->DefaultValues().Add("AGE=18");
    // The marker <Null> in a default gives a null field, not that text.
    FSource->DefaultValues().Add("NAME=<Null>");
    ASSERT_TRUE(FSource->Append());
    EXPECT_EQ(Field("AGE")->AsInteger(), 18);
    EXPECT_TRUE(Field("NAME")->IsNull());
    FTable->Cancel();

    FSource->DefaultValues().Add("NO_SUCH_FIELD=1");
    // Appended past the source, directly on the table, yet the defaults still arrive.
    FTable->Append();
    EXPECT_EQ(Field("AGE")->AsInteger(), 18);
    EXPECT_TRUE(Field("NAME")->IsNull());
    FTable->Cancel();
}

// The last argument allows a new entry; without it a change for a tag that is not pending is
// ignored and OnChange stays silent. The two calls that take effect make FChanges 2.
TEST_F(DataSourceTest, SetChangeReplacesOrCreatesOnRequestAndTellsNoControl)
{
    Link();
    FSource->SetChange("AGE", "50", false);
    EXPECT_EQ(FSource->ChangeCount(), 0);
    FSource->SetChange("AGE", "50", true);
    FSource->SetChange("AGE", "", false);
    EXPECT_EQ(FSource->ChangeCount(), 1);
    EXPECT_EQ(FSource->NewValueText(), "AGE=<Null>");
    EXPECT_EQ(FAge->FValue, "30");
    EXPECT_EQ(FChanges, 2);

    FName->Type("Bob Smith");
    TStringList values;
    FSource->NewVersionValues(&values);
    EXPECT_EQ(values.ToQStringList(), (QStringList{"AGE=", "NAME=Bob Smith"}));
    // An entry with a space is quoted in the text form, and an empty value reads <Null>, while the
    // list above keeps it as "AGE=".
    EXPECT_EQ(FSource->NewValueText(), "AGE=<Null>,\"NAME=Bob Smith\"");
    FSource->RemoveChange("AGE");
    EXPECT_EQ(FSource->ChangeCount(), 1);
}

TEST_F(DataSourceTest, DisabledSourceRecordsNothingAndPassesEnabledAndReadOnlyOn)
{
    Link();
    FSource->SetEnabled(false);
    EXPECT_FALSE(FName->isEnabled());
    // The fake control reports even while disabled, so it is the source that turns the change
    // away.
    FName->Type("Bob");
    EXPECT_EQ(FSource->ChangeCount(), 0);
    EXPECT_EQ(FChanges, 0);
    FSource->SetEnabled(true);
    EXPECT_TRUE(FName->isEnabled());
    FSource->SetReadOnly(true);
    EXPECT_TRUE(FName->FReadOnly);
}

TEST_F(DataSourceTest, FreedControlsAndDataSetsAreForgotten)
{
    Link();
    FAge.reset();
    EXPECT_EQ(FSource->Controls().size(), 2);
    FName->Type("Bob");
    FTable.reset();
    EXPECT_EQ(FSource->DataSet(), nullptr);
    // The lists survive the dataset.
    EXPECT_EQ(FSource->OldValues("NAME"), "Ann");
    // Without a dataset nothing can be written, but the pending value still becomes the loaded
    // one.
    FSource->ApplyChanges();
    EXPECT_EQ(FSource->OldValues("NAME"), "Bob");
}

} // namespace

#include "DataSourceTest.moc"
