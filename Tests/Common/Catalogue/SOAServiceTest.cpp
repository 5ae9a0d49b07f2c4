// The declaration mechanism: registry, field sets, inheritance walks, origins
// and how a binding turns into the fields of a dataset.
#include "Catalogue/KalmoraServices.h"

#include "MemTable.h"
#include "SOADataStream.h"
#include "SOATransportClient.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives the message back as text so that a test can compare its exact wording. An action that
// raises nothing yields a text that differs from the expected messages, so the comparison fails;
// an exception of another type passes through to the test framework.
QString RaisedMessage(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (const Exception &E) {
        return E.Message();
    }
    return QStringLiteral("(nothing raised)");
}

// The names come in the order of the dataset's fields, so a comparison with a list checks the
// order and the absence of extra fields too.
QStringList FieldNames(const TDataSet &ds)
{
    QStringList Names;
    for (const TField *Field : ds.Fields())
        Names << Field->FieldName();
    return Names;
}

// A small service of its own for the mechanism's cases.
class TTestService : public TSOACustomService
{
public:
    // The name comes from a static method because the base class needs it before this object is
    // built.
    TTestService() : TSOACustomService(PrefServiceName())
    {
        TSOAFields *Base = RegisterData(QStringLiteral("Base"));
        Base->Add(QStringLiteral("ID"), QStringLiteral("ID"), ftInteger);
        Base->Add(QStringLiteral("NAME"), QStringLiteral("NAME"), ftString, 32, QStringLiteral("Name"));

        // Inherits two sets, named in reverse order.
        TSOAFields *Child = RegisterData(QStringLiteral("Child"));
        // Child refers to sets that are registered further down. References are held as names and
        // looked up at use, so the order of declaration does not matter.
        Child->Add(QStringLiteral("OWN"), QString(), ftInteger);
        Child->Inherit(QStringLiteral("Zeta"));
        Child->Inherit(QStringLiteral("Alpha"));
        // The same set in another case is no second reference; the list of references holds
        // "alpha" once.
        Child->Inherit(QStringLiteral("ALPHA"));
        Child->Inherit(QStringLiteral("Missing")); // dangling: ignored at use
        // With an empty name the binding takes the name of its field set, which is how the tests
        // reach it as "Child".
        Child->AddDataSet(QString());

        TSOAFields *Alpha = RegisterData(QStringLiteral("Alpha"));
        // SHARED is declared in Alpha and in Zeta with different types and captions, so a test can
        // tell which of the two answered.
        Alpha->Add(QStringLiteral("SHARED"), QString(), ftInteger, 0, QStringLiteral("From alpha"));
        Alpha->Add(QStringLiteral("ONLY_ALPHA"), QString(), ftDate);
        TSOAFields *Zeta = RegisterData(QStringLiteral("Zeta"));
        Zeta->Add(QStringLiteral("SHARED"), QString(), ftString, 10, QStringLiteral("From zeta"));
        Zeta->Add(QStringLiteral("ONLY_ZETA"), QString(), ftCurrency);

        // Origins over one table, several tables and none.
        TSOAFields *Origins = RegisterData(QStringLiteral("Origins"));
        // The four fields cover the forms of an origin: a bare column, a column with a leading
        // dot, a column with its table, and none.
        Origins->Add(QStringLiteral("ID"), QStringLiteral("ID"), ftInteger);
        Origins->Add(QStringLiteral("DOT_ID"), QStringLiteral(".ID"), ftInteger);
        Origins->Add(QStringLiteral("CONTACT_ID"), QStringLiteral("CONTACT.ID"), ftInteger);
        Origins->Add(QStringLiteral("PLAIN"), QString(), ftString, 8);
        Origins->AddDataSet(QStringLiteral("OneTable"), QStringLiteral("DOC_STORAGE"), QStringLiteral("ID"));
        Origins->AddDataSet(QStringLiteral("TwoTables"), QStringLiteral("CONTACT;PAYOR_ADJUSTER"),
                            QStringLiteral("ID;ADJUSTER_ID"));
        Origins->AddDataSet(QStringLiteral("NoTable"));

        // Every type word, and one without a result field.
        TSOAFields *Types = RegisterData(QStringLiteral("Types"));
        // Sixteen types are declared here and fifteen give a result field, which is the field
        // count the test of the types expects.
        const TFieldType Words[] = {ftString, ftWideString, ftInteger, ftByte,     ftLargeint, ftBoolean,
                                    ftFloat,  ftCurrency,   ftDate,    ftTime,     ftDateTime, ftMemo,
                                    ftWideMemo, ftBlob,     ftGraphic, ftVariant};
        // The field is named after its type, so ftWideString becomes F_WIDESTRING. Only the memo
        // gets a size, to show that a size reaches the result field.
        for (TFieldType Word : Words)
            Types->Add(QStringLiteral("F_") + FieldTypeName(Word).toUpper(), QString(), Word, Word == ftMemo ? 128 : 0);
        // The fourth argument names the index field; a query that fetches this definition has it
        // in IndexFields.
        Types->AddDataSet(QStringLiteral("Types"), QStringLiteral("T"), QStringLiteral("F_INTEGER"),
                          QStringLiteral("F_STRING"));

        RegisterData(QStringLiteral("Empty"))->AddDataSet(QString());

        // A cycle of references must not hang either walk.
        TSOAFields *Loop1 = RegisterData(QStringLiteral("Loop1"));
        // Loop1 refers to Loop2, and Loop2 to Loop1 and to itself, so a walk that did not remember
        // the sets it has visited would go round for ever.
        Loop1->Add(QStringLiteral("A"), QString(), ftInteger);
        Loop1->Inherit(QStringLiteral("Loop2"));
        Loop1->AddDataSet(QString());
        TSOAFields *Loop2 = RegisterData(QStringLiteral("Loop2"));
        Loop2->Add(QStringLiteral("B"), QString(), ftInteger);
        Loop2->Inherit(QStringLiteral("Loop1"));
        Loop2->Inherit(QStringLiteral("Loop2"));

        // Bound twice: the later binding holds.
        Base->AddDataSet(QStringLiteral("Twice"), QStringLiteral("FIRST"), QStringLiteral("ID"));
        Origins->AddDataSet(QStringLiteral("TWICE"), QStringLiteral("SECOND"));

        // A set of another service.
        TSOAFields *Foreign = RegisterData(QStringLiteral("Foreign"));
        // The blanks and the mixed case are intended: the reference must still resolve after the
        // parts on both sides of the dot are trimmed.
        Foreign->Inherit(QStringLiteral(" SERVICE_SEQUENCE . GetValue "));
        Foreign->AddDataSet(QString());
    }
    static QString PrefServiceName() { return QStringLiteral("SERVICE_MECHANISM_TEST"); }
};

TSOACustomService *TestService()
{
    // The static local registers the service on the first call and hands out the same object
    // afterwards. Registering on every call would raise the duplicate error from the second test
    // on.
    static TSOACustomService *Service = RegisterSOAService(SOAServiceClass<TTestService>());
    return Service;
}

// This service is built on the stack and not registered, so each test starts without field sets
// and leaves nothing behind. Its mixed-case name shows that the messages keep the spelling of the
// declaration.
class TDuplicateSetService : public TSOACustomService
{
public:
    TDuplicateSetService() : TSOACustomService(PrefServiceName()) {}
    static QString PrefServiceName() { return QStringLiteral("Service_Duplicates"); }
};

TEST(SOARegistry, FindsServicesWithoutRegardToCase)
{
    TSOACustomService *Service = TestService();
    ASSERT_NE(Service, nullptr);
    EXPECT_EQ(TSOACustomService::GetService(QStringLiteral("SERVICE_MECHANISM_TEST")), Service);
    EXPECT_EQ(TSOACustomService::GetService(QStringLiteral("service_mechanism_test")), Service);
    EXPECT_EQ(TSOACustomService::GetService(QStringLiteral("SERVICE_NOWHERE")), nullptr);
    EXPECT_EQ(TSOACustomService::GetService(QStringLiteral("SERVICE_SECURITY")),
              TSOACustomService::GetService(QStringLiteral("service_security")));
    // Without a service class there is nothing to register, and the answer is null, not an
    // exception.
    EXPECT_EQ(RegisterSOAService(nullptr), nullptr);
}

TEST(SOARegistry, RefusesRepeatedNamesWithTheExactMessages)
{
    ASSERT_NE(TestService(), nullptr); // registered once, whichever test runs first
    EXPECT_EQ(RaisedMessage([] { RegisterSOAService(SOAServiceClass<TTestService>()); }),
              QStringLiteral("Duplicated SOA Service <SERVICE_MECHANISM_TEST>."));

    TDuplicateSetService Service;
    // The set is registered as "Users" and repeated as "USERS". The message on the repeated set
    // quotes the new spelling, while the field messages below quote the set as it was first
    // registered.
    TSOAFields *Set = Service.RegisterData(QStringLiteral("Users"));
    EXPECT_EQ(RaisedMessage([&] { Service.RegisterData(QStringLiteral("USERS")); }),
              QStringLiteral("Duplicated SOA Field set <Service_Duplicates.USERS>"));

    Set->Add(QStringLiteral("ID"), QStringLiteral("ID"), ftInteger);
    // The differing type and size do not make it another field; the name alone decides, and the
    // next check shows that its case does not count either.
    EXPECT_EQ(RaisedMessage([&] { Set->Add(QStringLiteral("ID"), QString(), ftString, 5); }),
              QStringLiteral("Duplicated Field <ID> in fields set <Service_Duplicates.Users>!"));
    EXPECT_EQ(RaisedMessage([&] { Set->Add(QStringLiteral("id"), QString(), ftInteger); }),
              QStringLiteral("Duplicated Field <id> in fields set <Service_Duplicates.Users>!"));
    // A name taken from the origin is a repeat as well.
    EXPECT_EQ(RaisedMessage([&] { Set->Add(QString(), QStringLiteral("USERS. ID"), ftInteger); }),
              QStringLiteral("Duplicated Field <ID> in fields set <Service_Duplicates.Users>!"));
    // Each refused call must leave the set as it was, so only the first ID remains. The last one
    // had no name of its own: "USERS. ID" gave ID, the trimmed part behind the dot.
    EXPECT_EQ(Set->Fields().size(), 1u);
}

TEST(SOAFields, TakesTheNameFromTheOriginWhenItHasNone)
{
    TDuplicateSetService Service;
    TSOAFields *Set = Service.RegisterData(QStringLiteral("Names"));
    // The name is the part behind the dot, ID, while the origin keeps its table. An origin without
    // a dot, such as CODE below, serves as the name unchanged.
    Set->Add(QString(), QStringLiteral("MEASURE.ID"), ftInteger);
    Set->Add(QString(), QStringLiteral("CODE"), ftString, 16);
    Set->Add(QStringLiteral("DESCRIPTION"), QString(), ftString, 128);
    Set->Add(QString(), QString(), ftInteger); // neither: nothing, silently
    // Four calls give three fields, as the one with neither name nor origin adds nothing. The size
    // is asserted because the checks below index into the list.
    ASSERT_EQ(Set->Fields().size(), 3u);
    EXPECT_EQ(Set->Fields()[0]->Name, QStringLiteral("ID"));
    EXPECT_EQ(Set->Fields()[0]->Origin, QStringLiteral("MEASURE.ID"));
    EXPECT_EQ(Set->Fields()[1]->Name, QStringLiteral("CODE"));
    EXPECT_EQ(Set->Fields()[1]->Origin, QStringLiteral("CODE"));
    EXPECT_TRUE(Set->Fields()[2]->Origin.isEmpty());
}

TEST(SOAFields, KeepsReferencesSortedWhateverTheInheritOrder)
{
    const TSOAFields *Child = TestService()->GetFieldSet(QStringLiteral("child"));
    ASSERT_NE(Child, nullptr);
    // Zeta was inherited first, but the names are lowered and sorted, and the repeated Alpha falls
    // away. The reference to the missing set stays in the list, since it is only resolved at use.
    EXPECT_EQ(Child->References(), (QStringList{"alpha", "missing", "zeta"}));
}

TEST(SOAFields, FieldByNameStopsAtTheFirstSetThatExists)
{
    const TSOADataSet *Child = TestService()->GetDataSet(QStringLiteral("CHILD"));
    ASSERT_NE(Child, nullptr);
    ASSERT_NE(Child->FieldByName(QStringLiteral("own")), nullptr);
    // Both inherited sets declare SHARED. Alpha answers because it sorts first, although Child
    // inherits Zeta before it.
    const TSOAField *Shared = Child->FieldByName(QStringLiteral("SHARED"));
    ASSERT_NE(Shared, nullptr);
    EXPECT_EQ(Shared->Caption, QStringLiteral("From alpha"));
    EXPECT_NE(Child->FieldByName(QStringLiteral("ONLY_ALPHA")), nullptr);
    // Zeta is never searched: Alpha came first and answered.
    EXPECT_EQ(Child->FieldByName(QStringLiteral("ONLY_ZETA")), nullptr);
    EXPECT_EQ(Child->FieldByName(QStringLiteral("NOWHERE")), nullptr);

    // ...while the result set gets the fields of every inherited set.
    TMemTable Table;
    ASSERT_TRUE(TestService()->FetchDefinitions(QStringLiteral("Child"), &Table));
    // The set's own field comes first, then the inherited sets in sorted order. The missing set is
    // passed over, and Zeta's SHARED is dropped because Alpha has already given a field of that
    // name.
    EXPECT_EQ(FieldNames(Table), (QStringList{"OWN", "SHARED", "ONLY_ALPHA", "ONLY_ZETA"}));
    // The integer is Alpha's declaration; a string here would mean that Zeta's had replaced it.
    EXPECT_EQ(Table.FieldByName(QStringLiteral("SHARED"))->DataType(), ftInteger);
}

TEST(SOAFields, CyclesOfReferencesEndBothWalks)
{
    const TSOADataSet *Loop = TestService()->GetDataSet(QStringLiteral("Loop1"));
    ASSERT_NE(Loop, nullptr);
    // B is found one reference away. C is declared nowhere in the cycle, so that search has to end
    // by itself and answer null.
    EXPECT_NE(Loop->FieldByName(QStringLiteral("B")), nullptr);
    EXPECT_EQ(Loop->FieldByName(QStringLiteral("C")), nullptr);
    TMemTable Table;
    ASSERT_TRUE(TestService()->FetchDefinitions(QStringLiteral("Loop1"), &Table));
    // Each set contributes once, even though Loop2 leads back to Loop1 and to itself.
    EXPECT_EQ(FieldNames(Table), (QStringList{"A", "B"}));
}

TEST(SOAFields, ReferencesMayNameASetOfAnotherService)
{
    TMemTable Table;
    // Foreign declares no field of its own, so the ID in the result can only come from the set of
    // the other service.
    ASSERT_TRUE(TestService()->FetchDefinitions(QStringLiteral("Foreign"), &Table));
    EXPECT_EQ(FieldNames(Table), (QStringList{"ID"}));
}

TEST(SOADataSet, ALaterDeclarationReplacesTheBinding)
{
    const TSOADataSet *Twice = TestService()->GetDataSet(QStringLiteral("twice"));
    ASSERT_NE(Twice, nullptr);
    EXPECT_EQ(Twice->Fields->Name(), QStringLiteral("Origins"));
    EXPECT_EQ(Twice->TableNames, QStringLiteral("SECOND"));
    // The binding is replaced as a whole: the key ID of the first declaration is not carried over
    // to the second, which names none.
    EXPECT_TRUE(Twice->Keys.isEmpty());
    // A binding's name is stored in lower case, here taken from the set "Empty".
    EXPECT_EQ(TestService()->GetDataSet(QStringLiteral("Empty"))->Name, QStringLiteral("empty"));
}

TEST(SOAOrigins, FollowTheTablesOfTheFunction)
{
    struct TCase
    {
        const char *Func;
        QStringList Origins; // ID, DOT_ID, CONTACT_ID, PLAIN
    };
    // Only a single table can complete an origin: with DOC_STORAGE both ID and .ID become
    // DOC_STORAGE.ID. With two tables or none it is open which one is meant, so the origin stays
    // empty. An origin that names its table is kept in all three cases.
    const TCase Cases[] = {
        {"OneTable", {"DOC_STORAGE.ID", "DOC_STORAGE.ID", "CONTACT.ID", ""}},
        {"TwoTables", {"", "", "CONTACT.ID", ""}},
        {"NoTable", {"", "", "CONTACT.ID", ""}},
    };
    for (const TCase &C : Cases) {
        // Adds the function's name to a failure, as the assertions are the same for each case.
        SCOPED_TRACE(C.Func);
        TMemTable Table;
        ASSERT_TRUE(TestService()->FetchDefinitions(QLatin1String(C.Func), &Table));
        QStringList Origins;
        for (const TField *Field : Table.Fields())
            Origins << Field->Origin();
        EXPECT_EQ(Origins, C.Origins);
    }
    // Both the column and the table are trimmed before they are joined.
    EXPECT_EQ(SOAFieldOrigin(QStringLiteral(" ID "), QStringLiteral(" TBL_MODIFIER ")), QStringLiteral("TBL_MODIFIER.ID"));
}

TEST(SOAFetchDefinitions, GivesEachTypeWordItsResultField)
{
    TMemTable Table;
    ASSERT_TRUE(TestService()->FetchDefinitions(QStringLiteral("Types"), &Table));
    struct TCase
    {
        const char *Field;
        TFieldType Type;
    };
    // Most types map to themselves. The exceptions are the plain string and memo, which become
    // their wide forms, and the byte, which becomes an integer.
    const TCase Cases[] = {
        {"F_STRING", ftWideString}, {"F_WIDESTRING", ftWideString}, {"F_INTEGER", ftInteger},
        {"F_BYTE", ftInteger},
        {"F_LARGEINT", ftLargeint}, {"F_BOOLEAN", ftBoolean},      {"F_FLOAT", ftFloat},
        {"F_CURRENCY", ftCurrency}, {"F_DATE", ftDate},            {"F_TIME", ftTime},
        {"F_DATETIME", ftDateTime}, {"F_MEMO", ftWideMemo},        {"F_WIDEMEMO", ftWideMemo},
        {"F_BLOB", ftBlob},         {"F_GRAPHIC", ftGraphic},
    };
    for (const TCase &C : Cases) {
        const TField *Field = Table.FindField(QLatin1String(C.Field));
        ASSERT_NE(Field, nullptr) << C.Field;
        EXPECT_EQ(Field->DataType(), C.Type) << C.Field;
    }
    EXPECT_EQ(Table.FieldCount(), 15);
    EXPECT_EQ(Table.FieldByName(QStringLiteral("F_MEMO"))->Size(), 128);
    // The type without a result field is declared all the same.
    EXPECT_EQ(Table.FindField(QStringLiteral("F_VARIANT")), nullptr);
    // The lookup in the declaration and the fields of the result are separate: a caller that finds
    // a declared field must not assume the dataset has it.
    EXPECT_NE(TestService()->GetDataSet(QStringLiteral("Types"))->FieldByName(QStringLiteral("F_VARIANT")), nullptr);
    // A plain table is no query: no table names or keys.
    EXPECT_TRUE(Table.TableName.isEmpty());
    EXPECT_TRUE(Table.KeyFields.isEmpty());
}

TEST(SOAFetchDefinitions, GivesAQueryItsTablesAndKeys)
{
    // The same call that leaves these properties empty on a plain TMemTable fills them on this
    // class, so the kind of dataset passed in decides whether tables and keys are set.
    TSOAStreamTable Query;
    ASSERT_TRUE(TestService()->FetchDefinitions(QStringLiteral("TwoTables"), &Query));
    EXPECT_EQ(Query.TableName, QStringLiteral("CONTACT;PAYOR_ADJUSTER"));
    EXPECT_EQ(Query.KeyFields, QStringLiteral("ID;ADJUSTER_ID"));
    EXPECT_TRUE(Query.IndexFields.isEmpty());

    // The same query is used again, so its earlier tables, keys and fields have to give way to
    // those of the new function.
    ASSERT_TRUE(TestService()->FetchDefinitions(QStringLiteral("Types"), &Query));
    EXPECT_EQ(Query.IndexFields, QStringLiteral("F_STRING"));
    // The declared index field is put into effect as the sort order as well, not only recorded.
    EXPECT_EQ(Query.IndexFieldNames(), QStringLiteral("F_STRING"));
}

TEST(SOAFetchDefinitions, ClearsFieldsOnlyForADeclaredFunction)
{
    TMemTable Table;
    Table.CreateField(QStringLiteral("KEEP"), ftInteger);
    // For an unknown function the answer is false and the dataset keeps its field, so a caller can
    // go on with the fields it had.
    EXPECT_FALSE(TestService()->FetchDefinitions(QStringLiteral("NotDeclared"), &Table));
    EXPECT_EQ(FieldNames(Table), (QStringList{"KEEP"}));
    // A function declared without fields is still a declared one: the answer is true and the old
    // field goes. Callers must tell this from false and not judge by the field count.
    EXPECT_TRUE(TestService()->FetchDefinitions(QStringLiteral("EMPTY"), &Table));
    EXPECT_EQ(Table.FieldCount(), 0);
}

TEST(CreateTable, BuildsAnEmptyTableWithTheDeclaredFields)
{
    // The caller owns the table that comes back, so it goes straight into a unique_ptr.
    std::unique_ptr<TMemTable> Table(CreateTable(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("HCFAeBill")));
    ASSERT_NE(Table, nullptr);
    EXPECT_TRUE(Table->Active());
    EXPECT_TRUE(Table->IsEmpty());
    EXPECT_EQ(Table->FieldCount(), 29);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("CHARGED_AMOUNT"))->DataType(), ftCurrency);
    EXPECT_EQ(Table->FieldByName(QStringLiteral("PAYOR_NAME"))->Size(), 256);
    EXPECT_TRUE(Table->TableName.isEmpty());

    // New rows can be filled at once.
    Table->Append();
    // The row counts only after Post. The comma within the name must not matter to the table.
    Table->FieldByName(QStringLiteral("CLIENT_NAME"))->SetAsString(QStringLiteral("Doe, Jane"));
    Table->Post();
    EXPECT_EQ(Table->RecordCount(), 1);

    std::unique_ptr<TMemTable> Form(CreateTable(QStringLiteral("service_invoice"), QStringLiteral("HCFARedForm2")));
    // The lower-case service name finds the same declaration; the total is 131 fields.
    EXPECT_EQ(Form->FieldCount(), 114 + 17);
    EXPECT_EQ(Form->FieldByName(QStringLiteral("DIAGNOSIS_POINTERS"))->DataType(), ftWideString);

    // The delete only matters should the call return a table after all; it keeps the failing test
    // from leaking it.
    EXPECT_EQ(RaisedMessage([] { delete CreateTable(QStringLiteral("SERVICE_NONE"), QStringLiteral("X")); }),
              QStringLiteral("Creating table but service <SERVICE_NONE> not found."));
}

TEST(PrepareServiceQuery, AppliesTheDeclarationBeforeTheQueryOpens)
{
    TSOAStreamTable Query;
    ASSERT_TRUE(PrepareServiceQuery(QStringLiteral("SERVICE_SCHEDULE"), QStringLiteral("resource_schedule"), &Query));
    // The function was asked for in lower case; the table name is taken from the declaration and
    // keeps its own spelling.
    EXPECT_EQ(Query.TableName, QStringLiteral("RESOURCE_SCHEDULE"));
    EXPECT_EQ(Query.KeyFields, QStringLiteral("LOCATION_ID;RESOURCE_ID;WEEK"));
    // The declaration has a single table, so it is put before the bare column. ID has no origin
    // and stays without one.
    EXPECT_EQ(Query.FieldByName(QStringLiteral("LOCATION_ID"))->Origin(), QStringLiteral("RESOURCE_SCHEDULE.LOCATION_ID"));
    EXPECT_TRUE(Query.FieldByName(QStringLiteral("ID"))->Origin().isEmpty());

    TSOAStreamTable Described;
    // A known service whose function has no declaration answers false without raising, while an
    // unknown service raises. Callers have to handle the two differently.
    EXPECT_FALSE(PrepareServiceQuery(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("ServerVersion"), &Described));
    EXPECT_EQ(RaisedMessage([&] { PrepareServiceQuery(QStringLiteral("SERVICE_NONE"), QStringLiteral("X"), &Described); }),
              QStringLiteral("Service <SERVICE_NONE> not found."));
}

TEST(PrepareServiceQuery, ServesTheTransportsLiveQueries)
{
    // The registry is global to the process, and the transport reaches the catalogue through it.
    // It has to be installed before it is asked for on the next line.
    InstallKalmoraServiceRegistry();
    ISOAServiceRegistry *Registry = SOAServiceRegistry();
    EXPECT_TRUE(Registry->HasService(QStringLiteral("Service_Lookup")));
    EXPECT_FALSE(Registry->HasService(QStringLiteral("SERVICE_NONE")));
    TSOAClientQuery Query(nullptr, QStringLiteral("SERVICE_SECURITY"));
    EXPECT_TRUE(Registry->FetchDefinitions(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("USER_DETAIL"), &Query));
    EXPECT_EQ(Query.TableName, QStringLiteral("KALMORA_USERS"));
    EXPECT_EQ(Query.KeyFields, QStringLiteral("ID"));
    EXPECT_EQ(Query.FieldByName(QStringLiteral("NAME"))->Origin(), QStringLiteral("KALMORA_USERS.NAME"));
    EXPECT_TRUE(Query.FieldByName(QStringLiteral("DISPLAY_NAME"))->Origin().isEmpty());
    // An undeclared function must leave the live query alone: the 19 fields counted next are still
    // those of USER_DETAIL.
    EXPECT_FALSE(Registry->FetchDefinitions(QStringLiteral("SERVICE_SECURITY"), QStringLiteral("Heartbeat"), &Query));
    EXPECT_EQ(Query.FieldCount(), 19);
    // Takes the global registry out again so that later tests do not find it installed. A failed
    // ASSERT would leave the test before this line, which is why the checks above are EXPECTs.
    SetSOAServiceRegistry(nullptr);
}

TEST(Catalogue, InheritedSetsAnswerTheirFieldsWithOrigins)
{
    TSOAStreamTable Query;
    ASSERT_TRUE(PrepareServiceQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("INCIDENT_CLIENT"), &Query));
    EXPECT_EQ(Query.FieldCount(), 2 + 31);
    EXPECT_EQ(Query.FieldByName(QStringLiteral("COMPANY_NAME"))->Origin(), QStringLiteral("CONTACT.COMPANY_NAME"));
    // These fields have no origin although the function names its table, so the table is only put
    // before a column that the declaration gives.
    for (const char *Bare : {"REGION", "DISPLAY_NAME", "DISPLAY_FULLNAME", "DIVISION_ID", "SERVICELOCATION_ID"})
        EXPECT_TRUE(Query.FieldByName(QLatin1String(Bare))->Origin().isEmpty()) << Bare;

    ASSERT_TRUE(PrepareServiceQuery(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("PAYOR_ADJUSTER"), &Query));
    // Two fields of one result come from columns called ID in different tables, so the origin and
    // not the field's name tells them apart.
    EXPECT_EQ(Query.FieldByName(QStringLiteral("ID"))->Origin(), QStringLiteral("CONTACT.ID"));
    EXPECT_EQ(Query.FieldByName(QStringLiteral("ADJUSTER_ID"))->Origin(), QStringLiteral("PAYOR_ADJUSTER.ID"));

    struct TCase
    {
        const char *Service, *Func;
        // A negative count marks a function without a declaration: the fetch must then answer
        // false, and no fields are counted.
        int Fields;
    };
    const TCase Cases[] = {
        {"SERVICE_INVOICE", "I837P5010", 36 + 176},  {"SERVICE_INVOICE", "TelusSubmission", 3 + 29},
        {"SERVICE_REPORT", "ReEvaluation", 8 + 28},  {"SERVICE_REPORT", "CustomizedDocumentHeader", 2 + 28},
        {"SERVICE_REPORT", "RevenueExp", 43 + 53},   {"SERVICE_REPORT", "PendingAppointments", 6 + 39},
        {"SERVICE_LOOKUP", "GetValue", -1},          {"SERVICE_DOCUMENTATION", "WORD_INCIDENT", 207},
    };
    for (const TCase &C : Cases) {
        TMemTable Table;
        const bool Declared = TSOACustomService::GetService(QLatin1String(C.Service))
                                  ->FetchDefinitions(QLatin1String(C.Func), &Table);
        EXPECT_EQ(Declared, C.Fields >= 0) << C.Func;
        if (Declared) {
            EXPECT_EQ(Table.FieldCount(), C.Fields) << C.Func;
        }
    }
}

} // namespace
