// The two set-up lists that steer the 835 remittance import: the insurers as
// remittance files name them (ERA payors), re-linked to the practice's payor
// contacts, and the claim adjustment codes mapped to payment types.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

// The columns are held here by pointer, so naming their classes is enough; code that reaches into
// a column needs its full header.
class TKDBComboBoxColumn;
class TKDBTextColumn;

// Both list forms in this header add their own columns and set-up to the common list form. This
// one also has an action of its own, with an Execute and an Update handler.
class TKalmoraEDI835PayorListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraEDI835PayorListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    void actMatchPayorsExecute();
    void actMatchPayorsUpdate();

    // The pointers start as null, so nothing may go through them before the form has filled them.
    TCustomAction *actMatchPayors = nullptr;
    TKDBTextColumn *colName = nullptr;
    TKDBTextColumn *colStreet = nullptr;
    TKDBTextColumn *colCity = nullptr;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

// The functions below are static, so the screen's ID, name, category, caption and form class can
// be read without creating the module.
class TKalmoraEDI835PayorListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraEDI835PayorListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::EDI835Payors; }
    static QString ModuleName() { return QStringLiteral("M_5_4"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    // The doubled backslash is one character at run time: the caption reads Financial\EDI835
    // Payors.
    static QString Caption() { return QStringLiteral("Financial\\EDI835 Payors"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEDI835PayorListModuleForm>(); }
};

class TKalmoraEDI835ClaimCodeListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraEDI835ClaimCodeListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Flagged codes are archived in one call.
    bool DeleteRecords(const QString &AIDs) override;

    // Group code and payment type are combo box columns, while the reason code is a plain text
    // column.
    TKDBComboBoxColumn *colClaimCode = nullptr;
    TKDBTextColumn *colReasonCode = nullptr;
    TKDBComboBoxColumn *colPaymentTypes = nullptr;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    // Unlike the payor list, this form also overrides the activate step, which is separate from
    // the initialize step above.
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
};

class TKalmoraEDI835ClaimCodeListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraEDI835ClaimCodeListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::EDI835ClaimCodes; }
    static QString ModuleName() { return QStringLiteral("M_5_3"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Financial\\EDI835 Claim Codes"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraEDI835ClaimCodeListModuleForm>(); }
};
