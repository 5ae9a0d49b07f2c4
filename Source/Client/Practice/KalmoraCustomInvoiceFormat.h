// "Customize Invoice Format...": how the generic invoices, receipts and
// statements look, one format record per tab (letterhead or logo, margins,
// the bottom message and the show/hide options). The records are only
// stored; the server prepares the reports from them.
#pragma once

#include "Shell/KalmoraDialogModule.h"
#include "Shell/KalmoraSettingsDialogs.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>

class QBoxLayout;
class QGroupBox;
class QLabel;
class TKCheckBox;
class TKComboBox;
class TKMemo;
class TKRadioGroup;
class TKTextEdit;

class TKalmoraCustomInvoiceFormatDialogModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomInvoiceFormatDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKDataSource *dsFormats = nullptr;
    QWidget *pnlFormat = nullptr;
    TKRadioGroup *rgpPrintOption = nullptr;
    TKTextEdit *edtTopMargin = nullptr;
    TKTextEdit *edtBottomMargin = nullptr;
    QGroupBox *gbxMessages = nullptr;
    QLabel *lblMessage = nullptr;
    TKMemo *memBottomMessage = nullptr;
    TKComboBox *cbxDateFormat = nullptr;
    TKMemo *memHeader = nullptr;
    TKMemo *memFooter = nullptr;
    TKCheckBox *chkCondensed = nullptr;
    QGroupBox *gbxInvoicePreference = nullptr;
    QGroupBox *gbxReceiptPreference = nullptr;
    TKComboBox *cbxProviderInfo = nullptr;
    TKComboBox *cbxNextAppointment = nullptr;
    TKComboBox *cbxReceiptNextAppointment = nullptr;
    TKCheckBox *chkOneLinePerDay = nullptr;
    TKTextEdit *edtPhrase = nullptr;

    // The invoice preference box of a field ("SHOW_CPT"); null when none.
    TKCheckBox *InvoiceCheck(const QString &AField) const;
    // The captions of the invoice preference boxes a tab shows, column by
    // column, top to bottom.
    QList<QStringList> ShownInvoiceChecks() const;
    // Shows the format of a tab (0 to 6) and the controls it offers.
    void ShowFormat(int ATab);
    void UpdatePhrase();
    void UpdateMargins();

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    QWidget *BuildLayoutGroup();
    QWidget *BuildFormatsGroup();
    QGroupBox *BuildInvoicePreference();
    QGroupBox *BuildReceiptPreference();
    TKCheckBox *AddCheck(QWidget *AParent, QLayout *ALayout, const char *AField, const char *ACaption);
    TKComboBox *AddCombo(QWidget *AParent, const char *AName, const char *AField, const QStringList &AItems);
    void ApplyTabRules(int ATab);
    // Boxes that never show on the same tab share a place: the box moves
    // into the column just below the other one, which is hidden there.
    void PlaceAt(const QString &AField, const QString &AAtField);
    QBoxLayout *ColumnOf(QWidget *ABox) const;

    QList<TKCustomPage *> FTabs;
    QList<QPair<QString, TKCheckBox *>> FInvoiceChecks;
    QList<QBoxLayout *> FColumns;
};

class TKalmoraCustomInvoiceFormatDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraScreens::CustomizeInvoiceFormatSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_2"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Customize Invoice Format..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraCustomInvoiceFormatDialogModuleForm>(); }
};
