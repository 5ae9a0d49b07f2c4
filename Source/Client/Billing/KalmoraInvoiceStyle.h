// The invoice-style registry: every invoice output (generic invoices, claim
// forms, electronic claims) is a class registered under its style number.
// Screens list the enabled styles, ask a style's output group or settings
// number, and make an instance to produce or undo one invoice's output.
#pragma once

#include <QString>
#include <functional>
#include <memory>

class TStrings;

class TKalmoraInvoiceStyle
{
public:
    TKalmoraInvoiceStyle(int ABatchID, const QString &AInvoiceNumber);
    virtual ~TKalmoraInvoiceStyle();

    // Class-level values a style redeclares: the output group (styles of a
    // group are produced together; 0 none), the invoice settings number sent
    // as "SettingID", and whether the practice can use the style now.
    static int Group() { return 0; }
    static int InvoiceSetting() { return 0; }
    static bool Enabled() { return true; }

    // Undoes the style's output for an invoice; true when done.
    virtual bool Invalidate(const QString &AInvoiceNumber);
    // Whether the style's output is ready.
    virtual bool Prepared() const;

    int BatchID() const { return FBatchID; }
    const QString &InvoiceNumber() const { return FInvoiceNumber; }

private:
    int FBatchID = 0;
    QString FInvoiceNumber;
};

// A registered style class: its number and name, its class-level values and
// its constructor.
struct TKalmoraInvoiceStyleClass
{
    int StyleID = 0;
    QString Name;
    std::function<int()> Group;
    std::function<int()> InvoiceSetting;
    std::function<bool()> Enabled;
    std::function<std::unique_ptr<TKalmoraInvoiceStyle>(int ABatchID, const QString &AInvoiceNumber)> Create;
};

template <class T>
TKalmoraInvoiceStyleClass InvoiceStyleClassOf(int AStyleID, const QString &AName)
{
    return {AStyleID,
            AName,
            [] { return T::Group(); },
            [] { return T::InvoiceSetting(); },
            [] { return T::Enabled(); },
            [](int ABatchID, const QString &AInvoiceNumber) -> std::unique_ptr<TKalmoraInvoiceStyle> {
                return std::make_unique<T>(ABatchID, AInvoiceNumber);
            }};
}

// A class registered again under a number replaces the earlier one.
void RegisterInvoiceStyle(const TKalmoraInvoiceStyleClass &AClass);
void UnregisterInvoiceStyle(int AStyleID);

// One line per registered enabled style, "name=number", sorted.
void GetInvoiceStyleList(TStrings *AList);
// The registered class of a style number; null when none.
const TKalmoraInvoiceStyleClass *FindInvoiceStyleClass(int AStyleID);
// An instance of the style; null when the number is unknown or the style is
// not enabled.
std::unique_ptr<TKalmoraInvoiceStyle> CreateInvoiceStyle(int AStyleID, int ABatchID, const QString &AInvoiceNumber);

// Registers style class T for the life of the program (or of a test).
template <class T>
class TKalmoraInvoiceStyleRegistrar
{
public:
    TKalmoraInvoiceStyleRegistrar(int AStyleID, const QString &AName) : FStyleID(AStyleID)
    {
        RegisterInvoiceStyle(InvoiceStyleClassOf<T>(AStyleID, AName));
    }
    ~TKalmoraInvoiceStyleRegistrar() { UnregisterInvoiceStyle(FStyleID); }
    TKalmoraInvoiceStyleRegistrar(const TKalmoraInvoiceStyleRegistrar &) = delete;
    TKalmoraInvoiceStyleRegistrar &operator=(const TKalmoraInvoiceStyleRegistrar &) = delete;

private:
    int FStyleID;
};
