// Inventory adjustments: stock of a product moved in or out at one office on
// a date, with a type and comments. The list shows the adjustments of an
// office (or of all); a new adjustment is asked for in a small dialog and
// recorded by the server, which moves the stock.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraListModule.h"
#include "Shell/KalmoraWarningHint.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>

class QPushButton;
class TKCalendarEdit;
class TKComboBox;
class TKMemo;
class TKNumericEdit;
class TKTextEdit;
class TKDBCustomColumn;

// The answer of the adjustment dialog.
class TKalmoraInventory : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int FeeID MEMBER FFeeID)
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(QDateTime AdjustmentDate MEMBER FAdjustmentDate)
    Q_PROPERTY(int Stock MEMBER FStock)
    Q_PROPERTY(int CategoryID MEMBER FCategoryID)
    Q_PROPERTY(int Quantity MEMBER FQuantity)
    Q_PROPERTY(QString Comments MEMBER FComments)

public:
    using QObject::QObject;

    int FFeeID = 0;
    int FLocationID = 0;
    QDateTime FAdjustmentDate;
    int FStock = 1;     // 1 in, -1 out
    int FCategoryID = -1;
    int FQuantity = 0;
    QString FComments;
};

class TKalmoraInventoryAdjustmentDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraInventoryAdjustmentDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKComboBox *cbxLocation = nullptr;
    TKCalendarEdit *edtDate = nullptr;
    TKComboBox *cbxProduct = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKComboBox *cbxStock = nullptr;
    TKComboBox *cbxType = nullptr;
    TKNumericEdit *edtQuantity = nullptr;
    TKMemo *memComments = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // Shows the dialog; on OK fills AInventory and answers true.
    bool Execute(TKalmoraInventory *AInventory);
    // The checks of OK in their order; the first failure shows its balloon.
    bool Validate();
    void btnOKClick();
    // The last balloon: its text and control (tests).
    QString LastHint() const { return FHint.Text(); }
    QWidget *LastHintControl() const { return FHint.Control(); }

private:
    TKalmoraWarningHint FHint{TKalmoraWarningHint::TStyle::OwnBalloon};
};

class TKalmoraInventoryAdjustmentListModule : public TKalmoraListModule
{
    Q_OBJECT
    // The office listed; 0 for all.
    Q_PROPERTY(int LocationID MEMBER FLocationID)

public:
    explicit TKalmoraInventoryAdjustmentListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::InventoryAdjustment; }
    static QString ModuleName() { return QStringLiteral("M_B_Y"); }
    static QString Category() { return QStringLiteral("ACTIONS"); }
    static QString Caption() { return QStringLiteral("Inventory Adjustment"); }
    static TKCustomModuleFormClass FormClass();

    int FLocationID = 0;
};

class TKalmoraInventoryAdjustmentListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraInventoryAdjustmentListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QWidget *gbxOptions = nullptr;
    TKComboBox *cbxLocations = nullptr;
    TKDBCustomColumn *colLocation = nullptr;

    void LoadList();
    void ChooseLocation(int ALocationID);
    // Asks for a new adjustment and records it.
    void NewAdjustment();
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;

    // Makes the dialog (tests put a scripted one in its place).
    std::function<TKalmoraInventoryAdjustmentDialogForm *(QObject *AOwner)> DialogFactory;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};
