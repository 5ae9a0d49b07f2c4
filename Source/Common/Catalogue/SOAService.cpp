/*
 * Keeps a process-wide catalogue of services, their field sets and the functions bound to them,
 * and turns a function's declaration into the fields of a data set. Declarations come in through
 * registration and Declare; FetchDefinitions later finds a function by name, clears the caller's
 * data set and rebuilds its fields from the bound set and the sets that one inherits. Lookups
 * ignore case because keys are lower-cased on the way in and on the way out. The registry owns the
 * services, and each service owns its field sets and data sets, so the pointers handed out are
 * borrowed.
 */
#include "SOAService.h"

#include "Exceptions.h"
#include "MemTable.h"
#include "SOADataStream.h"

#include <map>
#include <mutex>

// Registers the twelve declaration classes of the client (KalmoraServices).
void RegisterKalmoraServices();

namespace {

// Services owns the objects, while Order holds plain pointers to the same objects in registration
// order, which the map, sorted by key, can't give.
struct TSOARegistry
{
    std::map<QString, std::unique_ptr<TSOACustomService>> Services; // by lower-cased name
    std::vector<TSOACustomService *> Order;
};

// A function-local static is built on first use, so a registration that runs during static
// initialisation still finds a constructed registry.
TSOARegistry &Registry()
{
    static TSOARegistry Instance;
    return Instance;
}

// The client's own services are registered once, before the registry is first
// read, whichever thread reads it first; afterwards it is only read.
thread_local bool LoadingCatalogue = false;

// Runs the client's registration once. A registration made from inside RegisterKalmoraServices
// comes back here on the same thread, and entering call_once again on a flag still in progress
// would deadlock; the thread-local flag lets that inner call pass. Other threads don't see the
// flag and wait in call_once until loading ends.
void EnsureCatalogue()
{
    static std::once_flag Once;
    if (LoadingCatalogue)
        return;
    std::call_once(Once, [] {
        LoadingCatalogue = true;
        try {
            RegisterKalmoraServices();
        } catch (...) {
            // call_once doesn't count a call that throws as done, so a later caller runs the
            // lambda again. Were the flag left set, this thread would return early from then on
            // and take the catalogue as loaded.
            LoadingCatalogue = false;
            throw;
        }
        LoadingCatalogue = false;
    });
}

// Answers null for a null class and throws when the name, compared without case, is taken. The
// check comes before Create, so a refused duplicate never builds a service.
TSOACustomService *DoRegister(const TSOAServiceClass *AClass)
{
    if (!AClass)
        return nullptr;
    const QString Name = AClass->PrefServiceName();
    const QString Key = Name.toLower();
    TSOARegistry &R = Registry();
    if (R.Services.count(Key))
        throw Exception(QStringLiteral("Duplicated SOA Service <%1>.").arg(Name));
    std::unique_ptr<TSOACustomService> Service(AClass->Create());
    // The plain pointer is taken before the move below empties the unique_ptr.
    TSOACustomService *Result = Service.get();
    R.Services.emplace(Key, std::move(Service));
    R.Order.push_back(Result);
    return Result;
}

} // namespace

TSOACustomService *RegisterSOAService(const TSOAServiceClass *AClass)
{
    EnsureCatalogue();
    return DoRegister(AClass);
}

// Returns a copy of the list, in registration order; the services themselves stay with the
// registry.
std::vector<TSOACustomService *> RegisteredSOAServices()
{
    EnsureCatalogue();
    return Registry().Order;
}

// ---------------------------------------------------------------------------

TSOAFields::TSOAFields(TSOACustomService *AService, const QString &AName)
    : FService(AService), FName(AName)
{
}

// FFields and FOrder hold the same pointers, so deleting through one of them frees each field
// once.
TSOAFields::~TSOAFields()
{
    for (TSOAField *Field : FOrder)
        delete Field;
}

// An empty name is derived from the origin: "CONTACT.ID" gives "ID", and a bare "ID" stays as it
// is. A field with neither name nor origin is skipped without an error, while a name already in
// this set throws. Inherited sets aren't checked here, so a set may redeclare an inherited field,
// and its own then wins.
void TSOAFields::Add(const QString &FieldName, const QString &FieldOrigin, TFieldType FieldType,
                     int FieldSize, const QString &ACaption)
{
    QString Name = FieldName;
    if (Name.isEmpty()) {
        Name = FieldOrigin;
        const qsizetype Dot = Name.indexOf(QLatin1Char('.'));
        if (Dot >= 0)
            Name = Name.mid(Dot + 1).trimmed();
    }
    if (Name.isEmpty())
        return;
    const QString Key = Name.toLower();
    if (FFields.contains(Key))
        throw Exception(QStringLiteral("Duplicated Field <%1> in fields set <%2.%3>!")
                            .arg(Name, FService->ServiceName(), FName));
    auto *Field = new TSOAField;
    Field->Name = Name;
    Field->Origin = FieldOrigin;
    Field->DataType = FieldType;
    Field->Size = FieldSize;
    Field->Caption = ACaption;
    FFields.insert(Key, Field);
    FOrder.push_back(Field);
}

void TSOAFields::Inherit(const QString &AFieldSetName)
{
    const QString Key = AFieldSetName.toLower();
    if (FReferences.contains(Key))
        return;
    // References are kept sorted by lower-cased name, not in the order declared: inheriting "Zeta"
    // and then "Alpha" searches "alpha" first. This order decides which set FindField follows and
    // which of two inherited fields with one name wins.
    const auto Pos = std::lower_bound(FReferences.begin(), FReferences.end(), Key);
    FReferences.insert(Pos, Key);
}

void TSOAFields::AddDataSet(const QString &AFunc, const QString &ATableNames, const QString &AKeys,
                            const QString &AIndexes)
{
    FService->DeclareDataSet(this, AFunc.isEmpty() ? FName : AFunc, ATableNames, AKeys, AIndexes);
}

// "Set" is looked up in this set's own service, "Service.Set" in the named one. References are
// stored as text and resolved at each use, so a set may be inherited before it is registered;
// until then the answer is null and the callers pass over it.
TSOAFields *TSOAFields::ResolveReference(const QString &AReference) const
{
    TSOACustomService *Service = FService;
    QString SetName = AReference;
    const qsizetype Dot = AReference.indexOf(QLatin1Char('.'));
    if (Dot >= 0) {
        Service = TSOACustomService::GetService(AReference.left(Dot).trimmed());
        SetName = AReference.mid(Dot + 1).trimmed();
    }
    return Service ? Service->GetFieldSet(SetName) : nullptr;
}

TSOAField *TSOAFields::FindField(const QString &AFieldName) const
{
    std::vector<const TSOAFields *> Path;
    return FindField(AFieldName.toLower(), Path);
}

// Follows a single chain: own fields first, then the first reference that resolves, and so on from
// there. If that chain lacks the field, the remaining references aren't tried, whereas AllFields
// and CreateFields walk all of them and so can list a field that this lookup doesn't find.
TSOAField *TSOAFields::FindField(const QString &ALowerName, std::vector<const TSOAFields *> &APath) const
{
    if (TSOAField *Field = FFields.value(ALowerName))
        return Field;
    // Only the first reference that names an existing set is searched.
    APath.push_back(this);
    for (const QString &Reference : FReferences) {
        const TSOAFields *Set = ResolveReference(Reference);
        if (!Set)
            continue;
        if (std::find(APath.begin(), APath.end(), Set) != APath.end())
            return nullptr; // a cycle: the set was already searched on this path
        return Set->FindField(ALowerName, APath);
    }
    return nullptr;
}

std::vector<const TSOAField *> TSOAFields::AllFields() const
{
    std::vector<const TSOAField *> Result;
    QHash<QString, bool> Names;
    std::vector<const TSOAFields *> Visited;
    CollectFields(Result, Names, Visited);
    return Result;
}

// Walks depth first, own fields before inherited ones, and the first field seen under a name hides
// later ones. AVisited is shared by all branches, which ends cycles and keeps a set reached by two
// paths from being walked twice.
void TSOAFields::CollectFields(std::vector<const TSOAField *> &AOut, QHash<QString, bool> &ANames,
                               std::vector<const TSOAFields *> &AVisited) const
{
    if (std::find(AVisited.begin(), AVisited.end(), this) != AVisited.end())
        return;
    AVisited.push_back(this);
    for (const TSOAField *Field : FOrder) {
        const QString Key = Field->Name.toLower();
        if (ANames.contains(Key))
            continue;
        ANames.insert(Key, true);
        AOut.push_back(Field);
    }
    for (const QString &Reference : FReferences)
        if (const TSOAFields *Set = ResolveReference(Reference))
            Set->CollectFields(AOut, ANames, AVisited);
}

TSOAField *TSOADataSet::FieldByName(const QString &AFieldName) const
{
    return Fields ? Fields->FindField(AFieldName) : nullptr;
}

// ---------------------------------------------------------------------------

TSOACustomService::TSOACustomService(const QString &APrefServiceName)
    : FServiceName(APrefServiceName)
{
}

TSOACustomService::~TSOACustomService()
{
    // Data sets point to field sets without owning them, so they are deleted first.
    for (TSOADataSet *DataSet : FDataSetOrder)
        delete DataSet;
    for (TSOAFields *Fields : FFieldSetOrder)
        delete Fields;
}

QString TSOACustomService::GetSqlStatement(const QString &)
{
    return QString();
}

TSOACustomService *TSOACustomService::GetService(const QString &AServiceName)
{
    EnsureCatalogue();
    const TSOARegistry &R = Registry();
    const auto It = R.Services.find(AServiceName.toLower());
    return It == R.Services.end() ? nullptr : It->second.get();
}

TSOAFields *TSOACustomService::RegisterData(const QString &AName)
{
    const QString Key = AName.toLower();
    if (FFieldsList.contains(Key))
        throw Exception(QStringLiteral("Duplicated SOA Field set <%1.%2>").arg(FServiceName, AName));
    auto *Fields = new TSOAFields(this, AName);
    FFieldsList.insert(Key, Fields);
    FFieldSetOrder.push_back(Fields);
    return Fields;
}

// An empty function name falls back to the name of the set. Declaring a function again reuses its
// TSOADataSet, so pointers already handed out stay valid and show the new values, and its place in
// FDataSetOrder doesn't change.
void TSOACustomService::DeclareDataSet(TSOAFields *AFields, const QString &AFunc, const QString &ATableNames,
                                       const QString &AKeys, const QString &AIndexes)
{
    const QString Key = (AFunc.isEmpty() && AFields ? AFields->Name() : AFunc).toLower();
    TSOADataSet *DataSet = FDatasets.value(Key);
    if (!DataSet) {
        DataSet = new TSOADataSet(this, Key);
        FDatasets.insert(Key, DataSet);
        FDataSetOrder.push_back(DataSet);
    }
    // A function declared again takes the set and tables of its last declaration.
    DataSet->Fields = AFields;
    DataSet->TableNames = ATableNames;
    DataSet->Keys = AKeys;
    DataSet->Indexes = AIndexes;
    // Counts declarations, not data sets: a function declared twice adds two here but one entry to
    // FDatasets.
    ++FDeclarationCount;
}

// Walks both lists in step with one index. With sets A, B and functions bound to A, A, B, Next
// goes from 0 to 2 after A and to 3 after B. With functions bound to B, A, set A matches nothing,
// B takes the first, and the loop at the end binds the other one by lookup.
void TSOACustomService::Declare(std::span<const TSOAFieldSetDecl> ASets, std::span<const TSOAFunctionDecl> AFunctions)
{
    size_t Next = 0;
    for (const TSOAFieldSetDecl &SetDecl : ASets) {
        TSOAFields *Fields = RegisterData(QLatin1String(SetDecl.Name));
        for (const TSOAFieldDecl &F : SetDecl.Fields)
            Fields->Add(QLatin1String(F.Name), QLatin1String(F.Origin), F.DataType, F.Size, QLatin1String(F.Caption));
        // Inherits is a list separated by semicolons. The parts aren't trimmed, so a plain set
        // name is written without blanks around it.
        for (const QString &Reference : QString::fromLatin1(SetDecl.Inherits).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            Fields->Inherit(Reference);
        // The functions bound to this set follow it.
        for (; Next < AFunctions.size() && qstricmp(AFunctions[Next].FieldSet, SetDecl.Name) == 0; ++Next) {
            const TSOAFunctionDecl &F = AFunctions[Next];
            Fields->AddDataSet(QLatin1String(F.Func), QLatin1String(F.TableNames), QLatin1String(F.Keys),
                               QLatin1String(F.Indexes));
        }
    }
    // A function listed away from its set still binds to it.
    for (; Next < AFunctions.size(); ++Next) {
        const TSOAFunctionDecl &F = AFunctions[Next];
        TSOAFields *Fields = GetFieldSet(QLatin1String(F.FieldSet));
        // Only sets of this service are looked up. What was declared before the throw stays
        // registered.
        if (!Fields)
            throw Exception(QStringLiteral("Unknown SOA Field set <%1.%2>").arg(FServiceName, QLatin1String(F.FieldSet)));
        Fields->AddDataSet(QLatin1String(F.Func), QLatin1String(F.TableNames), QLatin1String(F.Keys),
                           QLatin1String(F.Indexes));
    }
}

TSOADataSet *TSOACustomService::GetDataSet(const QString &AName) const
{
    return FDatasets.value(AName.toLower());
}

TSOAFields *TSOACustomService::GetFieldSet(const QString &AName) const
{
    return FFieldsList.value(AName.toLower());
}

// ---------------------------------------------------------------------------
// From declarations to result fields

TFieldType SOAResultFieldType(TFieldType ADeclaredType)
{
    switch (ADeclaredType) {
    case ftString:
    case ftWideString:
        return ftWideString;
    case ftInteger:
    case ftByte:
        return ftInteger;
    case ftLargeint:
        return ftLargeint;
    case ftBoolean:
        return ftBoolean;
    case ftFloat:
        return ftFloat;
    case ftCurrency:
        return ftCurrency;
    case ftDate:
        return ftDate;
    case ftTime:
        return ftTime;
    case ftDateTime:
        return ftDateTime;
    case ftMemo: // memos are always wide
    case ftWideMemo:
        return ftWideMemo;
    case ftBlob:
        return ftBlob;
    case ftGraphic:
        return ftGraphic;
    default:
        return ftUnknown;
    }
}

// With the table "CONTACT", both "ID" and ".ID" become "CONTACT.ID". The dot is searched from the
// second character, so a leading dot doesn't count as qualified. Any semicolon in the table names,
// even a trailing one, counts as several tables and gives an empty origin for a bare column.
QString SOAFieldOrigin(const QString &ADeclaredOrigin, const QString &ATableNames)
{
    if (ADeclaredOrigin.isEmpty())
        return QString();
    // Already qualified ("CONTACT.ID"): whatever the tables, it stays.
    if (ADeclaredOrigin.indexOf(QLatin1Char('.'), 1) > 0)
        return ADeclaredOrigin;
    // A bare column needs the one table; over several tables it is dropped.
    const QString Table = ATableNames.contains(QLatin1Char(';')) ? QString() : ATableNames.trimmed();
    if (Table.isEmpty())
        return QString();
    QString Column = ADeclaredOrigin.trimmed();
    if (!Column.startsWith(QLatin1Char('.')))
        Column.prepend(QLatin1Char('.'));
    return Table + Column;
}

namespace {

void CreateFields(const TSOAFields *AFields, TDataSet *ds, const QString &ATableNames,
                  std::vector<const TSOAFields *> &AVisited)
{
    // A set reached twice (a cycle, or two paths to it) adds nothing new.
    if (std::find(AVisited.begin(), AVisited.end(), AFields) != AVisited.end())
        return;
    AVisited.push_back(AFields);
    for (const TSOAField *Declared : AFields->Fields()) {
        if (ds->FindField(Declared->Name))
            continue; // the set's own field, or an earlier reference's, wins
        const TFieldType Type = SOAResultFieldType(Declared->DataType);
        // A field left out here doesn't reserve its name, so an inherited field of that name can
        // still be created.
        if (Type == ftUnknown)
            continue;
        TField *Field = ds->CreateField(Declared->Name, Type, Declared->Size, fkData);
        Field->SetOrigin(SOAFieldOrigin(Declared->Origin, ATableNames));
    }
    for (const QString &Reference : AFields->References())
        if (const TSOAFields *Inherited = AFields->ResolveReference(Reference))
            CreateFields(Inherited, ds, ATableNames, AVisited);
}

} // namespace

// Adds to the fields the data set already has and clears nothing; ApplyDataSetDefinition empties
// it first.
void CreateFieldsFromFieldSet(const TSOAFields *AFields, TDataSet *ds, const QString &ATableNames)
{
    if (!AFields || !ds)
        return;
    std::vector<const TSOAFields *> Visited;
    CreateFields(AFields, ds, ATableNames, Visited);
}

// Leaves the data set closed, with its old fields gone. ADataSet and ds must not be null;
// FetchDefinitions checks both. Table names, keys and indexes are set only when ATableInfo is true
// and ds is a TMemTable.
void TSOACustomService::ApplyDataSetDefinition(const TSOADataSet *ADataSet, TDataSet *ds, bool ATableInfo)
{
    if (ds->Active())
        ds->Close();
    auto *Table = ATableInfo ? qobject_cast<TMemTable *>(ds) : nullptr;
    if (Table) {
        Table->TableName = ADataSet->TableNames;
        Table->KeyFields = ADataSet->Keys;
        Table->IndexFields = ADataSet->Indexes;
    }
    // Old fields must go before the new ones are made, since CreateFields skips any name the data
    // set already has and would keep the stale field.
    ds->DestroyFields();
    ds->FieldDefs().Clear();
    CreateFieldsFromFieldSet(ADataSet->Fields, ds, ADataSet->TableNames);
    // Set last, once the fields that the index names refer to exist.
    if (Table && !ADataSet->Indexes.isEmpty())
        ds->SetIndexFieldNames(ADataSet->Indexes);
}

// Answers whether the function is declared. With a null ds it is a plain existence test and
// changes nothing.
bool TSOACustomService::FetchDefinitions(const QString &AFunc, TDataSet *ds, bool ATableInfo) const
{
    const TSOADataSet *DataSet = GetDataSet(AFunc);
    if (!DataSet || !ds)
        return DataSet != nullptr;
    ApplyDataSetDefinition(DataSet, ds, ATableInfo);
    return true;
}

bool TSOACustomService::FetchDefinitions(const QString &AFunc, TDataSet *ds) const
{
    // Only the tables the transport loads from server streams are queries.
    return FetchDefinitions(AFunc, ds, qobject_cast<TSOAStreamTable *>(ds) != nullptr);
}
