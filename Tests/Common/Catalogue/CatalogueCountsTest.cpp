// The twelve declarations against the numbers of their listings, and spot
// checks of bindings that are easy to get wrong.
#include "Catalogue/KalmoraServices.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

namespace {

// The numbers one service must declare. Fields counts what the sets declare themselves; fields
// reached through a reference to another set are not included.
struct TExpectedCounts
{
    const char *Service;
    int FieldSets;
    int Fields;
    // Counts repeated declarations of a name as well, so it can exceed the number of distinct
    // names.
    int FunctionDeclarations;
    int Functions; // distinct names
};

// Adding or removing a declaration means changing its row here and the totals in the first test.
// The schedule and operation services each declare one name twice, 95 against 94 and 156 against
// 155, which explains the totals of 1024 and 1022.
const TExpectedCounts Expected[] = {
    {"SERVICE_SECURITY", 22, 147, 40, 40}, // the user record declares no password: it is write-only
    {"SERVICE_SEQUENCE", 1, 1, 1, 1},
    {"SERVICE_STORAGE", 1, 2, 1, 1},
    {"SERVICE_CLIENTSTORAGE", 1, 3, 1, 1},
    {"SERVICE_HOUSEKEEPING", 38, 304, 69, 69},
    {"SERVICE_LOOKUP", 109, 1122, 193, 193},
    {"SERVICE_CONTACT", 53, 832, 88, 88},
    {"SERVICE_INVOICE", 36, 1090, 46, 46},
    {"SERVICE_SCHEDULE", 59, 703, 95, 94},
    // The payment and its header also answer READ_ONLY: a reversed or voided payment cannot change.
    {"SERVICE_OPERATION", 77, 881, 156, 155},
    {"SERVICE_DOCUMENTATION", 87, 1250, 115, 115},
    {"SERVICE_REPORT", 189, 3009, 219, 219},
};

// Counts the registered services directly and compares them row by row, then as a whole. The row
// checks do not stop the test, so one run reports all the numbers that differ.
TEST(Catalogue, EveryServiceDeclaresWhatItsListingHolds)
{
    int Sets = 0, Fields = 0, Declarations = 0, Functions = 0, Inherits = 0;
    for (const TExpectedCounts &E : Expected) {
        SCOPED_TRACE(E.Service);
        const TSOACustomService *Service = TSOACustomService::GetService(QLatin1String(E.Service));
        // Stops the test before a missing service is used through a null pointer.
        ASSERT_NE(Service, nullptr);
        int ServiceFields = 0;
        for (const TSOAFields *Set : Service->FieldSets()) {
            ServiceFields += int(Set->Fields().size());
            Inherits += int(Set->References().size());
        }
        EXPECT_EQ(int(Service->FieldSets().size()), E.FieldSets);
        EXPECT_EQ(ServiceFields, E.Fields);
        EXPECT_EQ(Service->FunctionDeclarationCount(), E.FunctionDeclarations);
        EXPECT_EQ(int(Service->DataSets().size()), E.Functions);
        Sets += int(Service->FieldSets().size());
        Fields += ServiceFields;
        Declarations += Service->FunctionDeclarationCount();
        Functions += int(Service->DataSets().size());
    }
    // Written as literals and not summed from the table, so a row edited to fit a changed
    // declaration still fails here until the total is changed too.
    EXPECT_EQ(Sets, 673);
    EXPECT_EQ(Fields, 9344);
    EXPECT_EQ(Declarations, 1024);
    EXPECT_EQ(Functions, 1022);
    // References between sets have no column in the table. This total is the one check on their
    // number.
    EXPECT_EQ(Inherits, 29);
}

TEST(Catalogue, EveryBindingAndReferenceResolves)
{
    for (const TExpectedCounts &E : Expected) {
        const TSOACustomService *Service = TSOACustomService::GetService(QLatin1String(E.Service));
        ASSERT_NE(Service, nullptr);
        // A function whose set was not found would have a null Fields pointer. The tests below go
        // through that pointer without checking it.
        for (const TSOADataSet *DataSet : Service->DataSets())
            EXPECT_NE(DataSet->Fields, nullptr) << E.Service << "." << DataSet->Name.toStdString();
        for (const TSOAFields *Set : Service->FieldSets())
            for (const QString &Reference : Set->References())
                EXPECT_NE(Set->ResolveReference(Reference), nullptr)
                    << E.Service << "." << Set->Name().toStdString() << " -> " << Reference.toStdString();
    }
}

// The second declaration of a name replaces the first instead of adding to it: one function
// remains, bound to the later set with its single date field.
TEST(Catalogue, FunctionDeclaredTwiceKeepsItsLastBinding)
{
    const TSOACustomService *Schedule = TSOACustomService::GetService(QStringLiteral("SERVICE_SCHEDULE"));
    ASSERT_NE(Schedule, nullptr);
    const TSOADataSet *Shift = Schedule->GetDataSet(QStringLiteral("SetResourceShift"));
    ASSERT_NE(Shift, nullptr);
    EXPECT_EQ(Shift->Fields->Name(), QStringLiteral("SetResourceShift"));
    // Must hold before the first element is read.
    ASSERT_EQ(Shift->Fields->Fields().size(), 1u);
    EXPECT_EQ(Shift->Fields->Fields()[0]->Name, QStringLiteral("SHIFT_DATE"));
    EXPECT_EQ(Shift->Fields->Fields()[0]->DataType, ftDate);
}

TEST(Catalogue, BindingsCarryTablesAndKeysAsDeclared)
{
    struct TCase
    {
        // Func is the name looked up and Set the field set it must be bound to, which can have
        // quite another name. Tables and Keys are lists parted by semicolons, empty where the
        // function declares none.
        const char *Service, *Func, *Set, *Tables, *Keys;
    };
    // Several bindings look like slips but are asserted as declared: FEE_PACKAGE uses the set
    // BODYPART, and DAIGNOSIS_RECURRENCE names the table DIAGNOSIS_RECURRENCE. Tidying a name in
    // the declarations fails here.
    const TCase Cases[] = {
        {"SERVICE_SCHEDULE", "RESOURCE_SCHEDULE", "RESOURCE_SCHEDULE", "RESOURCE_SCHEDULE", "LOCATION_ID;RESOURCE_ID;WEEK"},
        {"SERVICE_SECURITY", "report_permissions", "KALMORA_PRIVILEGES", "KALMORA_PRIVILEGES", "USER_ID;LOCATION_ID;ACTION_ID"},
        {"SERVICE_SECURITY", "Logout", "Logout", "", ""},
        {"SERVICE_CONTACT", "PAYOR_ADJUSTER", "PAYOR_ADJUSTER", "CONTACT;PAYOR_ADJUSTER", "ID;ADJUSTER_ID"},
        {"SERVICE_HOUSEKEEPING", "DAIGNOSIS_RECURRENCE", "DAIGNOSIS_RECURRENCE", "DIAGNOSIS_RECURRENCE", "ID"},
        {"SERVICE_HOUSEKEEPING", "PACKATE_ITEMS", "PACKATE_ITEMS", "FEE_PACKAGE", "ID"},
        {"SERVICE_HOUSEKEEPING", "FEE_PACKAGE", "BODYPART", "", ""},
        {"SERVICE_DOCUMENTATION", "OCF23_PREAPPROVAL_GOODS", "OCF23_PREAPPROVAL_GOODS", "OCF23_PREAPPROVED_SERVICES", "ID"},
        {"SERVICE_OPERATION", "CreateTransactionStatistics", "SearchInvoiceByClientName", "", ""},
        {"SERVICE_REPORT", "OtherContactListing", "PhysicianListing", "", ""},
        {"SERVICE_INVOICE", "HCFAeBill2", "HCFAeBill", "", ""},
    };
    for (const TCase &C : Cases) {
        SCOPED_TRACE(C.Func);
        const TSOACustomService *Service = TSOACustomService::GetService(QLatin1String(C.Service));
        ASSERT_NE(Service, nullptr);
        const TSOADataSet *DataSet = Service->GetDataSet(QLatin1String(C.Func));
        ASSERT_NE(DataSet, nullptr);
        // The function name is stored in lower case and found whatever the case of the request:
        // HCFAeBill2 is kept as hcfaebill2. The name of the field set keeps its capitals.
        EXPECT_EQ(DataSet->Name, QString::fromLatin1(C.Func).toLower());
        EXPECT_EQ(DataSet->Fields->Name(), QLatin1String(C.Set));
        EXPECT_EQ(DataSet->TableNames, QLatin1String(C.Tables));
        EXPECT_EQ(DataSet->Keys, QLatin1String(C.Keys));
        EXPECT_TRUE(DataSet->Indexes.isEmpty());
    }
}

// These names are lookup keys, so a corrected spelling in the declarations would no longer be
// found under the name used here.
TEST(Catalogue, SpellingsStandAsTheServerKnowsThem)
{
    const TSOACustomService *Contact = TSOACustomService::GetService(QStringLiteral("SERVICE_CONTACT"));
    const TSOACustomService *Lookup = TSOACustomService::GetService(QStringLiteral("SERVICE_LOOKUP"));
    const TSOACustomService *Document = TSOACustomService::GetService(QStringLiteral("SERVICE_DOCUMENTATION"));
    ASSERT_TRUE(Contact && Lookup && Document);
    EXPECT_NE(Contact->GetDataSet(QStringLiteral("CLEINTCONTACT_DETAIL")), nullptr);
    EXPECT_NE(Lookup->GetDataSet(QStringLiteral("LevelOfFunactionality")), nullptr);
    EXPECT_NE(Lookup->GetDataSet(QStringLiteral("ALLEGIES_NOTE")), nullptr);
    EXPECT_NE(Document->GetDataSet(QStringLiteral("TALBE_FIELDS")), nullptr);
    EXPECT_NE(Document->GetFieldSet(QStringLiteral("DOCUMENT_MOYOTOMES")), nullptr);
}

TEST(Catalogue, CaptionsAndSizesComeFromTheFunctionsOwnSet)
{
    // The service name is given in lower case on purpose: services, like functions and fields, are
    // found without regard to case.
    const TSOACustomService *Security = TSOACustomService::GetService(QStringLiteral("service_security"));
    ASSERT_NE(Security, nullptr);
    // VIEW_TYPE exists in both sets with different sizes, 1 and 64. Each function must answer from
    // the set it is bound to, so a lookup shared by field name across the service would fail one
    // of the two checks.
    const TSOAField *RoleViewType = Security->GetDataSet(QStringLiteral("ROLE_DETAIL"))->FieldByName(QStringLiteral("VIEW_TYPE"));
    const TSOAField *UsersViewType = Security->GetDataSet(QStringLiteral("KALMORA_USERS"))->FieldByName(QStringLiteral("view_type"));
    ASSERT_TRUE(RoleViewType && UsersViewType);
    EXPECT_EQ(RoleViewType->Size, 1);
    EXPECT_EQ(RoleViewType->Caption, QStringLiteral("View type"));
    EXPECT_EQ(UsersViewType->Size, 64);

    const TSOACustomService *Contact = TSOACustomService::GetService(QStringLiteral("SERVICE_CONTACT"));
    const TSOAField *Company = Contact->GetDataSet(QStringLiteral("INCIDENT_CLIENT"))->FieldByName(QStringLiteral("COMPANY_NAME"));
    ASSERT_NE(Company, nullptr);
    EXPECT_EQ(Company->Caption, QStringLiteral("Company Name"));
}

} // namespace
