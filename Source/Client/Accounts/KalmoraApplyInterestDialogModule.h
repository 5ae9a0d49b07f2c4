// "Apply Interest...": shows when payor and client interest were last
// charged and starts the server's interest run for payors, clients or both
// from an effective date. How much is charged to whom is the server's.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Shell/KalmoraDialogModule.h"
#include "Catalogue/KalmoraModules.h"

class QComboBox;
class QLabel;
class QPushButton;
class TKCalendarEdit;

class TKalmoraApplyInterestDialogModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraApplyInterestDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblLastPayorDate = nullptr;
    QLabel *lblLastClientDate = nullptr;
    QComboBox *cbxOptions = nullptr;
    TKCalendarEdit *edtEffectiveDate = nullptr;
    QPushButton *btnApply = nullptr;
    QPushButton *btnClose = nullptr;

    void btnApplyClick();
    // The last warning shown at a field.
    const TKalmoraWarningHint &Hint() const { return FHint; }

private:
    void ViewInitialize();
    TKalmoraWarningHint FHint;
};

class TKalmoraApplyInterestModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_C_A"); }
    static int ID() { return KalmoraActionRights::ApplyInterest; }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Apply Interest..."); }
    static bool MenuSeparator() { return true; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraApplyInterestDialogModuleForm>(); }
};
