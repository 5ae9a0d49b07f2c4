// The entries of the main window's Actions menu: modules without a form,
// each naming a function the active screen publishes. The main window asks
// the screen whether the function can run now (enabling the entry) and runs
// it when the entry is chosen; a caption ending in a backslash is a submenu the
// active screen fills.
#pragma once

#include "Shell/KalmoraModule.h"

class TKalmoraNewTreatmentModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 20010; }
    static QString ModuleName() { return QStringLiteral("M_B_1"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("New Treatment..."); }
    static QString Func() { return QStringLiteral("NewTreatment"); }
    static QString HotKey() { return QStringLiteral("F10"); }
    static int SmallImageIndex() { return 27; }
};

class TKalmoraProduceInvoiceModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 90000; }
    static QString ModuleName() { return QStringLiteral("M_B_2"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Produce Invoices..."); }
    static QString Func() { return QStringLiteral("ProduceInvoices"); }
    static QString HotKey() { return QStringLiteral("F11"); }
    static int SmallImageIndex() { return 28; }
};

class TKalmoraProducePaymentModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 20030; }
    static QString ModuleName() { return QStringLiteral("M_B_3"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Payments..."); }
    static QString Func() { return QStringLiteral("ProducePayments"); }
    static QString HotKey() { return QStringLiteral("F12"); }
    static int SmallImageIndex() { return 29; }
};

class TKalmoraReversePaymentModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 20040; }
    static QString ModuleName() { return QStringLiteral("M_B_4"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Reverse Payment(s)..."); }
    static QString Func() { return QStringLiteral("ReversePayments"); }
    static int SmallImageIndex() { return 49; }
};

class TKalmoraTransferPaymentModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 20045; }
    static QString ModuleName() { return QStringLiteral("M_B_5"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Transfer Unapplied Payment(s)..."); }
    static QString Func() { return QStringLiteral("TransferPayment"); }
    static int SmallImageIndex() { return 30; }
};

class TKalmoraApplyOverpaymentModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 20050; }
    static QString ModuleName() { return QStringLiteral("M_B_6"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Apply Overpayments..."); }
    static QString Func() { return QStringLiteral("ApplyOverpayments"); }
    static int SmallImageIndex() { return 48; }
};

class TKalmoraReproduceInvoiceModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 20060; }
    static QString ModuleName() { return QStringLiteral("M_B_7"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Reproduce Invoices..."); }
    static QString Func() { return QStringLiteral("ReproduceInvoices"); }
    static bool MenuSeparator() { return true; }
    static int SmallImageIndex() { return 26; }
};

class TKalmoraProduceReceiptModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 20070; }
    static QString ModuleName() { return QStringLiteral("M_B_8"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Produce Receipts..."); }
    static QString Func() { return QStringLiteral("ProduceReceipts"); }
    static int GroupIndex() { return 1; }
    static int SmallImageIndex() { return 26; }
};

class TKalmoraProducePaymentReceiptModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 20070; }
    static QString ModuleName() { return QStringLiteral("M_B_9"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Produce Receipts with Details..."); }
    static QString Func() { return QStringLiteral("ProducePaymentReceipts"); }
    static int GroupIndex() { return 2; }
    static int SmallImageIndex() { return 26; }
};

class TKalmoraTransferBalanceModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 20080; }
    static QString ModuleName() { return QStringLiteral("M_B_A"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Transfer Balance...\\"); }
    static QString Func() { return QStringLiteral("TransferBalance"); }
    static bool MenuSeparator() { return true; }
    static int SmallImageIndex() { return 30; }
};

class TKalmoraTransferProgressNoteDocumentModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 90001; }
    static QString ModuleName() { return QStringLiteral("M_B_C"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Transfer Progress notes/Document(s)...\\"); }
    static QString Func() { return QStringLiteral("TransferProgressNoteOrDocuments"); }
    static int SmallImageIndex() { return 30; }
};

class TKalmoraFindClientByPolicyClaim : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 90003; }
    static QString ModuleName() { return QStringLiteral("M_B_F"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Find client by claim/policy/ID #..."); }
    static QString Func() { return QStringLiteral("FindClientByPolicyClaim"); }
    static bool MenuSeparator() { return true; }
};

class TKalmoraFindClientByInvoice : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 90002; }
    static QString ModuleName() { return QStringLiteral("M_B_G"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Find client by invoice #..."); }
    static QString Func() { return QStringLiteral("FindClientByInvoice"); }
};

class TKalmoraFindClientByEmail : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 90005; }
    static QString ModuleName() { return QStringLiteral("M_B_H"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Find client by email..."); }
    static QString Func() { return QStringLiteral("FindClientByEmail"); }
};

class TKalmoraFindClientByGuardian : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 90006; }
    static QString ModuleName() { return QStringLiteral("M_B_I"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Find client by guardian..."); }
    static QString Func() { return QStringLiteral("FindClientByGuardian"); }
};

class TKalmoraDisconnectWiredClient : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 23150; }
    static QString ModuleName() { return QStringLiteral("M_C_D"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Disconnect client(s) from Ziraz Avuvev"); }
    static QString Func() { return QStringLiteral("DisconnectWiredClient"); }
    static bool MenuSeparator() { return true; }
};

class TKalmoraFindClientBySIN : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 90007; }
    static QString ModuleName() { return QStringLiteral("M_B_J"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Find client by SSN..."); }
    static QString Func() { return QStringLiteral("FindClientBySIN"); }
};

class TKalmoraTagForResubmissionModule : public TKalmoraModule
{
    Q_OBJECT
public:
    using TKalmoraModule::TKalmoraModule;
    static int ID() { return 21090; }
    static QString ModuleName() { return QStringLiteral("M_B_V"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Tag for Resubmission..."); }
    static QString Func() { return QStringLiteral("TagForResubmission"); }
    static bool MenuSeparator() { return true; }
};
