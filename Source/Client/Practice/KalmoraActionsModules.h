// The entries of the main window's Actions menu: modules without a form,
// each naming a function the active screen publishes. The main window asks
// the screen whether the function can run now (enabling the entry) and runs
// it when the entry is chosen; a caption ending in a backslash is a submenu the
// active screen fills.
#pragma once

#include "Catalogue/KalmoraActionRights.h"
#include "Shell/KalmoraModule.h"

// What an entry says about itself; the module class answers from it.
struct TKalmoraActionModuleRow
{
    // Taken from KalmoraActionRights, so the number that identifies an entry is also the right it
    // is tied to. It need not be unique: both receipt entries use ProduceReceipts.
    int ID;
    const char *ModuleName;
    const char *Caption;
    // The name by which the active screen is asked for the function. It must match what the screen
    // publishes exactly, whereas the caption can be reworded freely.
    const char *Func;
    // From here on the members have defaults, so a row can stop early. The values are positional,
    // though: to set a later one, all those before it must be written out.
    int SmallImageIndex = -1;
    bool MenuSeparator = false;
    const char *HotKey = "";
    // Two entries of one ID are told apart by group.
    int GroupIndex = 0;
};

// The entries in menu order: right (KalmoraGrantableRights), name, caption, function, picture, separator before, key, group.
namespace KalmoraActionModuleRows {
// Inline constexpr gives each row one address across the whole program. The template below takes a
// row by reference, so every file including this header gets the same module type for it.
inline constexpr TKalmoraActionModuleRow NewTreatment{
    KalmoraActionRights::NewTreatment, "M_B_1", "New Treatment...", "NewTreatment", 27, false, "F10"};
inline constexpr TKalmoraActionModuleRow ProduceInvoice{
    KalmoraActionRights::ProduceInvoices, "M_B_2", "Produce Invoices...", "ProduceInvoices", 28, false, "F11"};
inline constexpr TKalmoraActionModuleRow ProducePayment{
    KalmoraActionRights::Payments, "M_B_3", "Payments...", "ProducePayments", 29, false, "F12"};
// Stops after the picture, so it has no separator and no hot key, and its group is 0.
inline constexpr TKalmoraActionModuleRow ReversePayment{
    KalmoraActionRights::ReversePayments, "M_B_4", "Reverse Payment(s)...", "ReversePayments", 49};
inline constexpr TKalmoraActionModuleRow TransferPayment{
    KalmoraActionRights::TransferUnappliedPayments, "M_B_5", "Transfer Unapplied Payment(s)...", "TransferPayment", 30};
inline constexpr TKalmoraActionModuleRow ApplyOverpayment{
    KalmoraActionRights::ApplyOverpayments, "M_B_6", "Apply Overpayments...", "ApplyOverpayments", 48};
// The true puts a separator before this entry, which starts a new block of the menu.
inline constexpr TKalmoraActionModuleRow ReproduceInvoice{
    KalmoraActionRights::ReproduceInvoices, "M_B_7", "Reproduce Invoices...", "ReproduceInvoices", 26, true};
// Shares its right with the next entry, so groups 1 and 2 tell them apart. The empty hot key is
// written out only to reach the group value.
inline constexpr TKalmoraActionModuleRow ProduceReceipt{
    KalmoraActionRights::ProduceReceipts, "M_B_8", "Produce Receipts...", "ProduceReceipts", 26, false, "", 1};
inline constexpr TKalmoraActionModuleRow ProducePaymentReceipt{
    KalmoraActionRights::ProduceReceipts, "M_B_9", "Produce Receipts with Details...", "ProducePaymentReceipts", 26, false, "", 2};
// The caption ends in one real backslash, written as two in the literal. That makes the entry a
// submenu, so dropping it would change how the entry behaves and not just its text.
inline constexpr TKalmoraActionModuleRow TransferBalance{
    KalmoraActionRights::TransferBalance, "M_B_A", "Transfer Balance...\\", "TransferBalance", 30, true};
inline constexpr TKalmoraActionModuleRow TransferProgressNoteDocument{
    KalmoraActionRights::TransferNotesAndDocuments, "M_B_C", "Transfer Progress notes/Document(s)...\\", "TransferProgressNoteOrDocuments", 30};
// The -1 repeats the default for no picture, because the separator flag comes after it.
inline constexpr TKalmoraActionModuleRow FindClientByPolicyClaim{
    KalmoraActionRights::FindClientByPolicyClaim, "M_B_F", "Find client by claim/policy/ID #...", "FindClientByPolicyClaim", -1, true};
inline constexpr TKalmoraActionModuleRow FindClientByInvoice{
    KalmoraActionRights::FindClientByInvoice, "M_B_G", "Find client by invoice #...", "FindClientByInvoice"};
inline constexpr TKalmoraActionModuleRow FindClientByEmail{
    KalmoraActionRights::FindClientByEmail, "M_B_H", "Find client by email...", "FindClientByEmail"};
inline constexpr TKalmoraActionModuleRow FindClientByGuardian{
    KalmoraActionRights::FindClientByGuardian, "M_B_I", "Find client by guardian...", "FindClientByGuardian"};
// The module name does not follow the M_B_ sequence of its neighbours. The place in the menu comes
// from the order of the rows, not from this name.
inline constexpr TKalmoraActionModuleRow DisconnectWiredClient{
    KalmoraActionRights::DisconnectWiredClient, "M_C_D", "Disconnect client(s) from Ziraz Avuvev", "DisconnectWiredClient", -1, true};
// Caption and function name use different abbreviations. Only the function name is used to find
// the screen's function, so they need not agree.
inline constexpr TKalmoraActionModuleRow FindClientBySIN{
    KalmoraActionRights::FindClientBySIN, "M_B_J", "Find client by SSN...", "FindClientBySIN"};
inline constexpr TKalmoraActionModuleRow TagForResubmission{
    KalmoraActionRights::TagForResubmission, "M_B_V", "Tag for Resubmission...", "TagForResubmission", -1, true};
} // namespace KalmoraActionModuleRows

// Turns one row into the static functions a module class is expected to offer. The row is a
// template argument, so each row yields a distinct type and the answers need no instance. Qt's
// meta-object compiler does not support Q_OBJECT in class templates, which is why every entry also
// has a small concrete class below.
template <const TKalmoraActionModuleRow &ARow>
class TKalmoraActionModule : public TKalmoraModule
{
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return ARow.ID; }
    static int GroupIndex() { return ARow.GroupIndex; }
    // Module, function and hot key names are read as Latin-1, so they should stay plain ASCII.
    // Only the caption is decoded as UTF-8 and may hold other characters.
    static QString ModuleName() { return QLatin1String(ARow.ModuleName); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QString::fromUtf8(ARow.Caption); }
    static QString Func() { return QLatin1String(ARow.Func); }
    static QString HotKey() { return QLatin1String(ARow.HotKey); }
    static bool MenuSeparator() { return ARow.MenuSeparator; }
    static int SmallImageIndex() { return ARow.SmallImageIndex; }
};

// The pattern for all the classes that follow: the base supplies the behaviour from its row,
// Q_OBJECT gives the class its own meta-object, and the using line inherits the constructors. A
// new entry needs both a row and a class like this one.
class TKalmoraNewTreatmentModule : public TKalmoraActionModule<KalmoraActionModuleRows::NewTreatment>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraProduceInvoiceModule : public TKalmoraActionModule<KalmoraActionModuleRows::ProduceInvoice>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraProducePaymentModule : public TKalmoraActionModule<KalmoraActionModuleRows::ProducePayment>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraReversePaymentModule : public TKalmoraActionModule<KalmoraActionModuleRows::ReversePayment>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraTransferPaymentModule : public TKalmoraActionModule<KalmoraActionModuleRows::TransferPayment>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraApplyOverpaymentModule : public TKalmoraActionModule<KalmoraActionModuleRows::ApplyOverpayment>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraReproduceInvoiceModule : public TKalmoraActionModule<KalmoraActionModuleRows::ReproduceInvoice>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraProduceReceiptModule : public TKalmoraActionModule<KalmoraActionModuleRows::ProduceReceipt>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

// Has the same ID as TKalmoraProduceReceiptModule, so a lookup by ID alone cannot separate the
// two; GroupIndex() must be compared as well.
class TKalmoraProducePaymentReceiptModule : public TKalmoraActionModule<KalmoraActionModuleRows::ProducePaymentReceipt>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraTransferBalanceModule : public TKalmoraActionModule<KalmoraActionModuleRows::TransferBalance>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

// Its Caption() ends in a backslash, as does that of the balance transfer above, so the active
// screen fills both as submenus.
class TKalmoraTransferProgressNoteDocumentModule
    : public TKalmoraActionModule<KalmoraActionModuleRows::TransferProgressNoteDocument>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraFindClientByPolicyClaim : public TKalmoraActionModule<KalmoraActionModuleRows::FindClientByPolicyClaim>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraFindClientByInvoice : public TKalmoraActionModule<KalmoraActionModuleRows::FindClientByInvoice>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraFindClientByEmail : public TKalmoraActionModule<KalmoraActionModuleRows::FindClientByEmail>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraFindClientByGuardian : public TKalmoraActionModule<KalmoraActionModuleRows::FindClientByGuardian>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

// Like the other entries it contains no action code: choosing it runs the function that the active
// screen publishes under the row's name.
class TKalmoraDisconnectWiredClient : public TKalmoraActionModule<KalmoraActionModuleRows::DisconnectWiredClient>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

class TKalmoraFindClientBySIN : public TKalmoraActionModule<KalmoraActionModuleRows::FindClientBySIN>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};

// Its row sets the separator flag, so the entry is set off from the client searches before it.
class TKalmoraTagForResubmissionModule : public TKalmoraActionModule<KalmoraActionModuleRows::TagForResubmission>
{
    Q_OBJECT
public:
    using TKalmoraActionModule::TKalmoraActionModule;
};
