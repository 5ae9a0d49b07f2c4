// The record screen of an other contact (lawyer, employer, case manager,
// supplier ...): its contact row and its own row with the category, the web
// site and the "no further contact" mark.
#pragma once

#include "KalmoraContactRecordModule.h"
#include "Catalogue/KalmoraModules.h"

class TKCheckBox;
class TKMemo;

class TKalmoraOtherContactDetailModuleForm : public TKalmoraContactRecordForm
{
    Q_OBJECT
public:
    explicit TKalmoraOtherContactDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKTextEdit *edtMiddleName = nullptr;
    TKCheckBox *chkMiddlePreferred = nullptr;
    TKTextEdit *edtCompanyName = nullptr;
    TKCheckBox *chkNoFurtherContact = nullptr;
    TKCustomEdit *edtWorkPhone = nullptr;
    TKCustomEdit *edtFax = nullptr;
    TKCustomEdit *edtOtherPhone = nullptr;
    TKButtonEdit *edtHomeEmail = nullptr;
    TKButtonEdit *edtWorkEmail = nullptr;
    TKButtonEdit *edtWebSite = nullptr;
    TKComboBox *cbxCategory = nullptr;

    TCustomAction *actNewContact = nullptr;
    TCustomAction *actPrintLabel = nullptr;
    TCustomAction *actContactLogs = nullptr;
    TCustomAction *actDocuments = nullptr;
    TCustomAction *actDeleteContact = nullptr;

    // Last, First and, when the middle name is the one the person goes by,
    // "Middle" in double quotation marks.
    QString DisplayName() const override;

protected:
    void DetailOpened(TDataSet *ADetail) override;
    void RecordLoaded() override;

private:
    void BuildActions();
};

class TKalmoraOtherContactDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int ContactID MEMBER FContactID)
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return KalmoraScreens::OtherContactRecord; }
    static QString ModuleName() { return QStringLiteral("M_0_A"); }
    static int LargeImageIndex() { return 2; }
    static int SmallImageIndex() { return 10; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraOtherContactDetailModuleForm>(); }
    int FContactID = -1;
};
