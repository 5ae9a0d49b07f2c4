// The payor list: every payor of the practice (of one zone when a zone is
// chosen), a name search whose hits are walked with Ctrl+Down/Up, flags
// that remember each payor's invoice style and its output group, flagging
// by invoice style, kind, network or clearing house, and the work on the
// flagged payors: one invoice batch for all of them, reprints, statements,
// labels and deleting. The list itself never writes.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TKComboBox;
class TKDBComboBoxColumn;
class TKDBPhoneColumn;
class TKDBTextColumn;
class TStringList;

// The invoice style of one flagged payor and the output group it belongs to.
class TKalmoraPayor : public QObject
{
    Q_OBJECT
public:
    explicit TKalmoraPayor(QObject *AOwner = nullptr) : QObject(AOwner) {}
    // A style the registry knows keeps its number and gets its group; any
    // other becomes -1 with group 0.
    void SetStyle(int AInvoiceStyleID);
    int InvoiceStyleID() const { return FInvoiceStyleID; }
    int CompatibleMode() const { return FCompatibleMode; }

private:
    int FInvoiceStyleID = -1;
    int FCompatibleMode = 0;
};

class TKalmoraPayorCriteriaDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraPayorCriteriaDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Runs the dialog; on OK the four choices (-1 for none) and true.
    bool Execute(int &InvoiceStyleID, int &Kind, int &Network, int &ClearingHouseID);
    // Fills the combos (done by Execute before it shows the dialog).
    void LoadItems();
    void ComboChange();

    TKComboBox *cbxInvoiceStyle = nullptr;
    TKComboBox *cbxKind = nullptr;
    TKComboBox *cbxNetworks = nullptr;
    TKComboBox *cbxClearingHouses = nullptr;
    QLabel *lblClearingHouses = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};

class TKalmoraPayorListModule : public TKalmoraListModule
{
    Q_OBJECT
    // The zone shown; 0 or below every zone.
    Q_PROPERTY(int ZoneID MEMBER FZoneID)

public:
    explicit TKalmoraPayorListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::PayorList; }
    static QString ModuleName() { return QStringLiteral("M_A_2"); }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Payors"); }
    static int LargeImageIndex() { return 8; }
    static int SmallImageIndex() { return 11; }
    static TKCustomModuleFormClass FormClass();

    int FZoneID = 0;
};

class TKalmoraPayorListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraPayorListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraPayorListModuleForm() override;

    QWidget *gbxOptionBar = nullptr;
    QLabel *lblZone = nullptr;
    QComboBox *cbxZones = nullptr;
    QLineEdit *edtName = nullptr;
    TKDBTextColumn *colFullName = nullptr;
    TKDBTextColumn *colStreet = nullptr;
    TKDBTextColumn *colCity = nullptr;
    TKDBTextColumn *colRegion = nullptr;
    TKDBPhoneColumn *colWorkPhone = nullptr;
    TKDBPhoneColumn *colFax = nullptr;
    TKDBComboBoxColumn *colZone = nullptr;
    TCustomAction *actSelectByFilter = nullptr;
    TCustomAction *actPrintAccountStatements = nullptr;
    TCustomAction *actPrintLabels = nullptr;
    TCustomAction *actSearch = nullptr;
    TCustomAction *actProduceInvoice = nullptr;
    TCustomAction *actActivityByServices = nullptr;
    TCustomAction *actActivityByInvoices = nullptr;
    TCustomAction *actActivityByPayment = nullptr;
    TCustomAction *actPayorContactLogs = nullptr;
    TCustomAction *actDocuments = nullptr;

    // ---- Actions menu ----------------------------------------------------------
    Q_INVOKABLE QVariant ProduceInvoices(const QVariantList &Args);
    Q_INVOKABLE QVariant ReproduceInvoices(const QVariantList &Args);

    // ---- operations ------------------------------------------------------------
    void SearchAll();
    void SearchByPayor(const QString &AText);
    void SelectByCriteria();
    void ProduceFlaggedInvoices();
    void ReprintFlaggedInvoices();
    void OpenCurrentPayor();
    // The flagged payors in name order (upper-case display name, then ID),
    // the payor IDs as objects.
    QList<int> FlaggedPayorsInNameOrder() const;
    TStringList *SelectedPayors() const { return FSelectedPayors.get(); }
    // The payor object of a flagged ID; null when not flagged.
    TKalmoraPayor *FlaggedPayor(int APayorID) const;
    // Whether the row's address or phones need care (the status image).
    bool NeedsCare(int ARow) const;
    int NotePayorID() const { return FNotePayorID; }

    // ---- overrides -----------------------------------------------------------------
    void GetHotKeys(QString &AText) override;
    bool DeleteRecords(const QString &AIDs) override;
    void SelectionChanged(int AIndex, int ARow, bool ASelected, const QString &AKey) override;
    void ClearSelections() override;
    void GetSelectionKey(int ARow, QObject *&AObject, QString &AKey) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;

    // Runs in place of the criteria dialog when set (tests answer it themselves).
    std::function<bool(int &InvoiceStyleID, int &Kind, int &Network, int &ClearingHouseID)> CriteriaDialog;

protected:
    bool ExecuteCriteriaDialog(int &InvoiceStyleID, int &Kind, int &Network, int &ClearingHouseID);
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void grdListKeyDown(int AKey, Qt::KeyboardModifiers AModifiers, bool &AHandled);
    void cbxZonesChange();
    void CurrentRowChanged();

private:
    void BuildOptionBar();
    void BuildColumns();
    void BuildActions();
    int ZoneContext() const;
    void AddFlag(int AID, const QString &ADisplayName, int AStyle);
    int CurrentID() const;

    int FNotePayorID = -1;
    std::unique_ptr<TStringList> FSelectedPayors;
};
