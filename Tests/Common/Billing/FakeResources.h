// A resources object that answers the request API from a script and records
// every call and every message, for the business classes' tests.
#pragma once

#include "Exceptions.h"
#include "Kalmora.Resources.Core.h"
#include "MemTable.h"

#include <QBuffer>
#include <functional>
#include <map>
#include <vector>

// One request as the business class made it. Params stays empty for the calls that pass values
// without names.
struct TFakeCall
{
    QString Service, Func;
    QStringList Params;
    QVariantList Args;
};

struct TFakeMessage
{
    int Kind; // TMsgDlgType, or -1 for a confirmation
    QString Title, Instruction, Content;
};

// Stands in for the server and the user. Each request is first logged in Calls and then answered
// from the script under its function name; the service name is logged but plays no part in the
// lookup.
class TFakeResources : public TKalmoraCustomResources
{
public:
    using TValueScript = std::function<QVariant(const QVariantList &)>;
    // Builds the result set of a query (opened or not); nullptr for none.
    using TQueryScript = std::function<TDataSet *(const QStringList &, const QVariantList &)>;

    // A function without an entry makes CallFunc throw, as if the server did not offer it.
    std::map<QString, TValueScript> Values;  // by function name
    // A query without an entry gives nullptr and no exception.
    std::map<QString, TQueryScript> Queries; // by function name
    std::vector<TFakeCall> Calls;
    std::vector<TFakeMessage> Messages;
    bool ConfirmAnswer = true;

    // Returns copies in call order, so a result stays usable after Calls grows or is cleared.
    std::vector<TFakeCall> CallsOf(const QString &func) const
    {
        std::vector<TFakeCall> out;
        for (const TFakeCall &c : Calls)
            if (c.Func == func)
                out.push_back(c);
        return out;
    }

    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override
    {
        // Logged before the lookup, so that a call whose script is absent or throws can still be
        // counted.
        Calls.push_back({AServiceName, AFunc, {}, Args});
        auto it = Values.find(AFunc);
        if (it == Values.end())
            throw Exception(QStringLiteral("function not available on this server: ") + AFunc);
        return it->second(Args);
    }
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                      std::unique_ptr<QBuffer> &AStream) override
    {
        // No script can supply a stream, so the caller's is emptied.
        AStream.reset();
        return CallFunc(AServiceName, AFunc, Args);
    }
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args) override
    {
        // Goes through CreateQuery, which does the logging, so a query is counted once whether it
        // is asked for open or closed.
        TDataSet *ds = CreateQuery(AServiceName, AFunc, Params, Args);
        if (ds)
            ds->Open();
        return ds;
    }
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) override
    {
        return OpenQuery(AServiceName, AFunc, {}, Args);
    }
    QVariant OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                       TDataSet *&ds) override
    {
        ds = OpenQuery(AServiceName, AFunc, {}, Args);
        return QVariant();
    }
    TDataSet *CreateQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                          const QVariantList &Args) override
    {
        Calls.push_back({AServiceName, AFunc, Params, Args});
        auto it = Queries.find(AFunc);
        return it == Queries.end() ? nullptr : it->second(Params, Args);
    }

    int ShowMessage(TMsgDlgType DlgType, const QString &Title, const QString &Instruction,
                    const QString &Content) override
    {
        Messages.push_back({int(DlgType), Title, Instruction, Content});
        return 1;
    }
    bool ShowConfirmation(const QString &ATitle, const QString &AContent, const QString &AInstruction,
                          bool AContinue) override
    {
        // Content comes before instruction in these parameters but after it in TFakeMessage, hence
        // the changed order.
        Messages.push_back({-1, ATitle, AInstruction, AContent});
        return ConfirmAnswer;
    }
    using TKalmoraCustomResources::ShowConfirmation;
};

// A closed table whose rows appear when it is opened, as a query made with
// CreateQuery behaves.
inline TMemTable *PendingTable(const std::vector<std::pair<QString, TFieldType>> &fields,
                               const std::vector<QVariantList> &rows)
{
    // The caller owns the table.
    auto *t = new TMemTable();
    for (const auto &f : fields)
        t->FieldDefs().Add(f.first, f.second, f.second == ftString ? 128 : 0);
    // The rows are captured by value because the table is opened later, when the caller's list may
    // be gone.
    t->AfterOpen = [rows](TDataSet &d) {
        auto &m = static_cast<TMemTable &>(d);
        for (const QVariantList &r : rows)
            m.AppendRecord(r);
        // Appending leaves the cursor on the last row; a reader expects to start at the first.
        m.First();
    };
    return t;
}
