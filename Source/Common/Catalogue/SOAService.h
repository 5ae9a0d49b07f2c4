// Service declarations: for each server service, the shape of the result set
// of each of its remote functions (fields with type, size, origin column and
// caption), the tables the rows come from and their key and index fields.
// Queries take their fields from here before they open, CreateTable builds
// empty tables from it, and screens take labels and input lengths from it.
#pragma once

#include "DB.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <span>
#include <vector>

class TSOACustomService;
class TSOADataSet;

// One declared field. Origin is kept exactly as declared: empty, a bare
// column ("DESCRIPTION") or qualified ("CONTACT.ID").
class TSOAField
{
public:
    QString Name;
    QString Origin;
    TFieldType DataType = ftUnknown;
    int Size = 0;
    QString Caption;
};

// A named field set: the shape of one result set.
class TSOAFields
{
public:
    TSOAFields(TSOACustomService *AService, const QString &AName);
    ~TSOAFields();
    TSOAFields(const TSOAFields &) = delete;
    TSOAFields &operator=(const TSOAFields &) = delete;

    const QString &Name() const { return FName; }
    TSOACustomService *Service() const { return FService; }

    // Declares a field. An empty name is taken from the origin (the text
    // after its first "."); with neither, nothing is declared.
    void Add(const QString &FieldName, const QString &FieldOrigin, TFieldType FieldType,
             int FieldSize = 0, const QString &ACaption = QString());
    // "SET" or "SERVICE.SET"; resolved at each use, so it may name a set
    // declared later or nothing at all.
    void Inherit(const QString &AFieldSetName);
    // Binds a remote function of the same service to this set; an empty
    // function name binds the set's own name.
    void AddDataSet(const QString &AFunc, const QString &ATableNames = QString(),
                    const QString &AKeys = QString(), const QString &AIndexes = QString());

    // The field of this set or, failing that, of the first inherited set
    // that exists (and only that one).
    TSOAField *FindField(const QString &AFieldName) const;

    // Own fields in declaration order.
    const std::vector<TSOAField *> &Fields() const { return FOrder; }
    // Inherited references, lower-cased and sorted.
    const QStringList &References() const { return FReferences; }
    // The set a reference names, or nullptr when it names nothing (yet).
    TSOAFields *ResolveReference(const QString &AReference) const;

    // The result fields a dataset gets: own fields, then those of every
    // resolvable inherited set in reference order, the first of a name
    // winning; cycles are walked once.
    std::vector<const TSOAField *> AllFields() const;

private:
    TSOAField *FindField(const QString &ALowerName, std::vector<const TSOAFields *> &APath) const;
    void CollectFields(std::vector<const TSOAField *> &AOut, QHash<QString, bool> &ANames,
                       std::vector<const TSOAFields *> &AVisited) const;

    TSOACustomService *FService;
    QString FName;
    QHash<QString, TSOAField *> FFields; // by lower-cased name; owns through FOrder
    std::vector<TSOAField *> FOrder;
    QStringList FReferences;
};

// The binding of one remote function to a field set.
class TSOADataSet
{
public:
    TSOADataSet(TSOACustomService *AService, const QString &AName)
        : FService(AService), Name(AName) {}

    TSOACustomService *Service() const { return FService; }
    TSOAField *FieldByName(const QString &AFieldName) const;

private:
    TSOACustomService *FService;

public:
    QString Name;                  // lower-cased
    TSOAFields *Fields = nullptr;  // owned by the service
    QString TableNames;            // ";"-separated, as declared
    QString Keys;
    QString Indexes;
};

// Compact forms of the declarations, so that a service lists its field sets
// and functions as tables rather than as thousands of calls.
struct TSOAFieldDecl
{
    const char *Name;
    TFieldType DataType;
    int Size = 0;
    const char *Caption = "";
    const char *Origin = "";
};

struct TSOAFieldSetDecl
{
    const char *Name;
    std::span<const TSOAFieldDecl> Fields;
    const char *Inherits = ""; // ";"-separated
};

struct TSOAFunctionDecl
{
    const char *Func; // empty: the set's own name
    const char *FieldSet;
    const char *TableNames = "";
    const char *Keys = "";
    const char *Indexes = "";
};

class TSOACustomService
{
public:
    explicit TSOACustomService(const QString &APrefServiceName);
    virtual ~TSOACustomService();
    TSOACustomService(const TSOACustomService &) = delete;
    TSOACustomService &operator=(const TSOACustomService &) = delete;

    // The server's service name; every declaration class hides this with its own.
    static QString PrefServiceName() { return QString(); }
    const QString &ServiceName() const { return FServiceName; }
    virtual QString GetSqlStatement(const QString &AName);

    // The registered service of that name (any case), or nullptr.
    static TSOACustomService *GetService(const QString &AServiceName);

    TSOAFields *RegisterData(const QString &AName);
    void DeclareDataSet(TSOAFields *AFields, const QString &AFunc, const QString &ATableNames,
                        const QString &AKeys, const QString &AIndexes);
    // Registers the sets in order, each followed by the functions bound to it.
    void Declare(std::span<const TSOAFieldSetDecl> ASets, std::span<const TSOAFunctionDecl> AFunctions);

    TSOADataSet *GetDataSet(const QString &AName) const;
    TSOAFields *GetFieldSet(const QString &AName) const;

    // Gives a dataset the declared fields of a function (closing it first),
    // and a query (a table that loads server streams) also its table names,
    // key fields and index fields. False, dataset untouched, when the
    // function is not declared.
    bool FetchDefinitions(const QString &AFunc, TDataSet *ds) const;
    // The same with the table names, key fields and index fields applied to
    // any in-memory table (ATableInfo) or to none.
    bool FetchDefinitions(const QString &AFunc, TDataSet *ds, bool ATableInfo) const;

    // What the service declares, in declaration order.
    const std::vector<TSOAFields *> &FieldSets() const { return FFieldSetOrder; }
    const std::vector<TSOADataSet *> &DataSets() const { return FDataSetOrder; }
    // Every binding made, a function bound twice counting twice.
    int FunctionDeclarationCount() const { return FDeclarationCount; }

private:
    static void ApplyDataSetDefinition(const TSOADataSet *ADataSet, TDataSet *ds, bool ATableInfo);

    QString FServiceName;
    QHash<QString, TSOAFields *> FFieldsList; // by lower-cased name
    QHash<QString, TSOADataSet *> FDatasets;  // by lower-cased name
    std::vector<TSOAFields *> FFieldSetOrder; // owns
    std::vector<TSOADataSet *> FDataSetOrder; // owns
    int FDeclarationCount = 0;
};

// A class reference: what the registry needs to know of a declaration class.
struct TSOAServiceClass
{
    QString (*PrefServiceName)();
    TSOACustomService *(*Create)();
};

template <class T>
const TSOAServiceClass *SOAServiceClass()
{
    static const TSOAServiceClass Class{&T::PrefServiceName, []() -> TSOACustomService * { return new T(); }};
    return &Class;
}

// Registers a declaration class and answers its one instance (nullptr for a
// null class). A name registered twice raises "Duplicated SOA Service <...>.".
TSOACustomService *RegisterSOAService(const TSOAServiceClass *AClass);

// Every service of the registry, in registration order.
std::vector<TSOACustomService *> RegisteredSOAServices();

// The field's origin as a result set gets it, given the function's table text.
QString SOAFieldOrigin(const QString &ADeclaredOrigin, const QString &ATableNames);
// The type of the result field a declared type gives, ftUnknown for none.
TFieldType SOAResultFieldType(TFieldType ADeclaredType);
// Adds the result fields of a set (own fields, then inherited ones) to a
// closed dataset, skipping names it already has.
void CreateFieldsFromFieldSet(const TSOAFields *AFields, TDataSet *ds, const QString &ATableNames);
