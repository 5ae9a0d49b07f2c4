// How the practice's client web portal behaves: what clients may do online,
// its texts and policies, colours, the order of the fee codes and offices
// offered online, the payment link and the card gateway account of each
// office. The pages' lists load when first visited; OK saves them together.
#pragma once

#include "Shell/KalmoraSettingsDialogs.h"
#include "Catalogue/KalmoraModules.h"

#include <functional>
#include <memory>

class QColor;
class TKComboBox;
class TKDBColorColumn;
class TKDBButtonColumn;
class TKDBComboBoxColumn;
class TStringList;
class TCustomAction;

class TKalmoraCustomWebClientPortalDialogModuleForm : public TKalmoraSettingsDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCustomWebClientPortalDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraCustomWebClientPortalDialogModuleForm() override;

    TKDataSource *dsClientPortal = nullptr;
    TDataSource *dsColors = nullptr;
    TDataSource *dsPolicies = nullptr;
    TDataSource *dsFeeCodes = nullptr;
    TDataSource *dsGateways = nullptr;
    TDataSource *dsLocations = nullptr;
    TKCustomPage *tshGeneral = nullptr;
    TKCustomPage *tshColors = nullptr;
    TKCustomPage *tshPolicies = nullptr;
    TKCustomPage *tshFeeCodes = nullptr;
    TKCustomPage *tshPaymentLink = nullptr;
    TKCustomPage *tshOpenEdge = nullptr;
    TKCustomPage *tshPatientPolicies = nullptr;
    TKCustomPage *tshLocations = nullptr;
    TKCustomPage *tshPostRegistration = nullptr;
    TKComboBox *cbxCanBook = nullptr;
    TKComboBox *cbxFinancialOption = nullptr;
    TKComboBox *cbxMaxWeeks = nullptr;
    TKComboBox *cbxGlobalPayments = nullptr;
    TKCheckBox *chkCanChangeContact = nullptr;
    TKDBGrid *grdColors = nullptr;
    TKDBGrid *grdPolicies = nullptr;
    TKDBGrid *grdFeeCodes = nullptr;
    TKDBGrid *grdGateways = nullptr;
    TKDBGrid *grdLocations = nullptr;
    TKDBColorColumn *colColor = nullptr;
    TKDBButtonColumn *colWording = nullptr;
    TKDBComboBoxColumn *colPaymentMethod = nullptr;
    TKDBComboBoxColumn *colWebUser = nullptr;
    TCustomAction *actNewPolicy = nullptr;
    TCustomAction *actFlagPolicy = nullptr;
    TCustomAction *actUnflagPolicy = nullptr;
    TCustomAction *actFlagAllPolicies = nullptr;
    TCustomAction *actUnflagAllPolicies = nullptr;
    TCustomAction *actDeletePolicies = nullptr;
    TCustomAction *actFeeUp = nullptr;
    TCustomAction *actFeeDown = nullptr;
    TCustomAction *actLocationUp = nullptr;
    TCustomAction *actLocationDown = nullptr;

    // The page shown: clears the flags and loads the page's list on its first visit.
    void PageChanged();
    void ShowPage(TKCustomPage *APage);
    void DeleteFlaggedPolicies();
    void SetPolicyFlag(bool AFlagged, bool AAll);
    // Swaps the current row of an order list with its neighbour (-1 up, 1 down).
    void MoveRow(TDataSource *ASource, const QString &ADataSetName, int ADelta);
    void EditColor();
    void EditWording();

    TStringList *PolicySelections() const { return FPolicySelections.get(); }
    bool EditGranted() const;

    // Seams of the colour dialog and the comment editor (tests).
    std::function<bool(QColor &AColor)> PickColor;
    std::function<bool(const QString &ATitle, QString &AText)> EditText;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void PostEdits() override;

private:
    void BuildGeneralPage();
    void BuildColorsPage();
    void BuildPoliciesPage();
    void BuildOrderPages();
    void BuildPaymentLinkPage();
    void BuildOpenEdgePage();
    void BuildMemoPages();
    bool LoadList(const QString &ADataSetName, const QString &AFunc, TDataSource *ASource,
                  const QStringList &AParams = {}, const QVariantList &AArgs = {});

    std::unique_ptr<TStringList> FPolicySelections;
};

class TKalmoraCustomWebClientDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int ID() { return KalmoraScreens::CustomizeClientPortalSettings; }
    static QString ModuleName() { return QStringLiteral("M_Z_9"); }
    static QString Category() { return QStringLiteral("SETTINGS"); }
    static QString Caption() { return QStringLiteral("Customize Client Portal..."); }
    static int SmallImageIndex() { return 31; }
    static TKCustomModuleFormClass FormClass()
    {
        return ModuleFormClassOf<TKalmoraCustomWebClientPortalDialogModuleForm>();
    }
};
