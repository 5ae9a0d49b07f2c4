// The invoice-style registry: every invoice output (generic invoices, claim
// forms, electronic claims) is a class registered under its style number.
// Screens list the enabled styles, ask a style's output group or settings
// number, and make an instance to produce or undo one batch's output.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>

class TStrings;
class TDataSet;
class TMemTable;

// What an invoice output is for.
enum class TKalmoraOperationMode : unsigned char { imExporting, imPrinting, imPreviewing, imDesigning };

class TKalmoraInvoiceStyle
{
public:
    TKalmoraInvoiceStyle(int ABatchID, const QString &AInvoiceNumber);
    virtual ~TKalmoraInvoiceStyle();

    // Class-level values a style redeclares: the output group (styles of a
    // group are produced together; 0 none), whether the style writes a
    // print-image file, the invoice settings number sent as "SettingID"
    // (-1 none), the style number, the report template it prints with and
    // whether the practice can use the style now.
    static int Group() { return 0; }
    static bool Electronic() { return false; }
    static int InvoiceSetting() { return -1; }
    static int InvoiceStyle() { return -1; }
    static QString ReportName() { return QString(); }
    static bool Enabled() { return true; }

    // Whether printed output is wanted for the batch (a file-writing style
    // has already written its file in Process).
    virtual bool Prepared() const;
    // Fills the report's datasets (name, with the dataset as object; the
    // caller takes them) and "name=value" parameters ("<NULL>" for an empty
    // value). Answers an empty text.
    virtual QString Process(TStrings *ADataSets, TStrings *AParameters);
    // Undoes the style's output for an invoice; true when done or when there
    // was nothing to undo.
    virtual bool Invalidate(const QString &AInvoiceNumber);

    int BatchID() const { return FBatchID; }
    const QString &InvoiceNumber() const { return FInvoiceNumber; }
    bool Reprinting() const { return FReprinting; }
    void SetReprinting(bool AValue) { FReprinting = AValue; }
    int UsingInvoiceStyleID() const { return FUsingInvoiceStyleID; }
    void SetUsingInvoiceStyleID(int AValue) { FUsingInvoiceStyleID = AValue; }
    int InvoiceQueueID() const { return FInvoiceQueueID; }
    void SetInvoiceQueueID(int AValue) { FInvoiceQueueID = AValue; }
    TKalmoraOperationMode OperationMode() const { return FOperationMode; }
    void SetOperationMode(TKalmoraOperationMode AValue) { FOperationMode = AValue; }

protected:
    // The request API as the styles use it: an empty table of a function's
    // fields, a query bound but not yet run (the report opens it), and a
    // query run now (null when no dataset comes back).
    static TMemTable *CreateTable(const QString &AService, const QString &AFunc);
    static TDataSet *CreateQuery(const QString &AService, const QString &AFunc, const QStringList &AParams,
                                 const QVariantList &AValues);
    static TDataSet *OpenQuery(const QString &AService, const QString &AFunc, const QStringList &AParams,
                               const QVariantList &AValues);

private:
    int FBatchID = 0;
    bool FReprinting = false;
    int FUsingInvoiceStyleID = -1;
    int FInvoiceQueueID = -1;
    TKalmoraOperationMode FOperationMode = TKalmoraOperationMode::imExporting;
    QString FInvoiceNumber;
};

// A registered style class: its number, its class-level values and its
// constructor. The display name comes from GetInvoiceStyleName.
struct TKalmoraInvoiceStyleClass
{
    int StyleID = 0;
    std::function<int()> Group;
    std::function<bool()> Electronic;
    std::function<int()> InvoiceSetting;
    std::function<QString()> ReportName;
    std::function<bool()> Enabled;
    std::function<std::unique_ptr<TKalmoraInvoiceStyle>(int ABatchID, const QString &AInvoiceNumber)> Create;
};

template <class T>
TKalmoraInvoiceStyleClass InvoiceStyleClassOf(int AStyleID = T::InvoiceStyle())
{
    return {AStyleID,
            [] { return T::Group(); },
            [] { return T::Electronic(); },
            [] { return T::InvoiceSetting(); },
            [] { return T::ReportName(); },
            [] { return T::Enabled(); },
            [](int ABatchID, const QString &AInvoiceNumber) -> std::unique_ptr<TKalmoraInvoiceStyle> {
                return std::make_unique<T>(ABatchID, AInvoiceNumber);
            }};
}

// The first class registered for a number keeps it; a later one is ignored.
void RegisterInvoiceStyle(const TKalmoraInvoiceStyleClass &AClass);

// One line per registered enabled style, "name=number", sorted by the whole
// line.
void GetInvoiceStyleList(TStrings *AList);
// The same lines as a list for an options list.
QStringList InvoiceStyleLines();
// The registered class of a style number; null when none.
const TKalmoraInvoiceStyleClass *FindInvoiceStyleClass(int AStyleID);
// An instance of the style; null when the number is unknown or the style is
// not enabled.
std::unique_ptr<TKalmoraInvoiceStyle> CreateInvoiceStyle(int AStyleID, int ABatchID, const QString &AInvoiceNumber);

// The styles of this program, registered once before the registry is first
// read (each family file registers its own).
void RegisterGenericInvoiceStyles();
void RegisterUSInvoiceStyles();

// Puts style class T in place of whatever holds the number, for the life of
// a scope (a test's stand-in); the displaced class comes back at its end.
class TKalmoraInvoiceStyleOverride
{
public:
    explicit TKalmoraInvoiceStyleOverride(const TKalmoraInvoiceStyleClass &AClass);
    ~TKalmoraInvoiceStyleOverride();
    TKalmoraInvoiceStyleOverride(const TKalmoraInvoiceStyleOverride &) = delete;
    TKalmoraInvoiceStyleOverride &operator=(const TKalmoraInvoiceStyleOverride &) = delete;

private:
    int FStyleID;
    std::unique_ptr<TKalmoraInvoiceStyleClass> FDisplaced;
};

template <class T>
class TKalmoraInvoiceStyleRegistrar : public TKalmoraInvoiceStyleOverride
{
public:
    explicit TKalmoraInvoiceStyleRegistrar(int AStyleID) : TKalmoraInvoiceStyleOverride(InvoiceStyleClassOf<T>(AStyleID)) {}
};
