#include "Records/KalmoraWebPaymentListModule.h"

#include "Colors.h"
#include "DB.h"
#include "Exceptions.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraModule.h"
#include "StringList.h"
#include "Variants.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace KalmoraWebPaymentListModuleLocal {

const QString Operation = QStringLiteral("SERVICE_OPERATION");
const QString ListFunc = QStringLiteral("WEB_PAYMENT");
constexpr int ApplyRight = 22001;
constexpr TColor OptionBarColor = 16052204;

template <class T>
T *AddColumn(TKDBGrid *AGrid, const char *AName, const char *AField, const char *ACaption)
{
    auto *column = AGrid->AddColumn<T>();
    column->SetName(QString::fromLatin1(AName));
    column->SetFieldName(QString::fromLatin1(AField));
    column->Header()->SetCaption(QString::fromLatin1(ACaption));
    return column;
}

} // namespace KalmoraWebPaymentListModuleLocal

TKalmoraWebPaymentModule::TKalmoraWebPaymentModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("payment(s)");
}

TKalmoraWebPaymentListModuleForm::TKalmoraWebPaymentListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent), FOptions(std::make_unique<TStringList>())
{
    namespace L = KalmoraWebPaymentListModuleLocal;
    setObjectName(QStringLiteral("KalmoraWebPaymentListModuleForm"));
    setWindowTitle(QStringLiteral("Kalmora Online Payments"));
    FOptions->Add(QStringLiteral("Pending Payments=0"));
    FOptions->Add(QStringLiteral("Completed Payments=1"));

    gbxOptionBar = new QWidget(Panel1);
    gbxOptionBar->setObjectName(QStringLiteral("gbxOptionBar"));
    gbxOptionBar->setAutoFillBackground(true);
    QPalette bar = gbxOptionBar->palette();
    bar.setColor(QPalette::Window, ColorToQColor(L::OptionBarColor));
    bar.setColor(QPalette::WindowText, Qt::black);
    gbxOptionBar->setPalette(bar);
    auto *row = new QHBoxLayout(gbxOptionBar);
    row->setContentsMargins(6, 3, 6, 3);
    lblLocation = new QLabel(QStringLiteral("LOCATION:"), gbxOptionBar);
    cbxLocations = new QComboBox(gbxOptionBar);
    cbxLocations->setObjectName(QStringLiteral("cbxLocations"));
    cbxLocations->setMinimumWidth(220);
    row->addStretch();
    row->addWidget(lblLocation);
    row->addWidget(cbxLocations);
    if (auto *panel = qobject_cast<QVBoxLayout *>(Panel1->layout()))
        panel->insertWidget(0, gbxOptionBar);
    connect(cbxLocations, &QComboBox::activated, this, [this](int) { cbxLocationsChange(); });

    colClientName = L::AddColumn<TKDBTextColumn>(grdList, "colClientName", "DISPLAY_NAME", "Client Name");
    colCreateStamp = L::AddColumn<TKDBDateColumn>(grdList, "colCreateStamp", "CREATE_STAMP", "Payment Date/Time");
    colCreateStamp->DisplayFormat = StampFormat();
    colApprovedAmount = L::AddColumn<TKDBNumberColumn>(grdList, "colApprovedAmount", "APPROVED_AMOUNT", "Approved Amount");
    colApprovedAmount->Precision = 2;
    colSaleID = L::AddColumn<TKDBTextColumn>(grdList, "colSaleID", "SALE_ID", "Sale ID");
    colApprovalCode = L::AddColumn<TKDBTextColumn>(grdList, "colApprovalCode", "APPROVAL_CODE", "Approval Code");
    colPostStamp = L::AddColumn<TKDBDateColumn>(grdList, "colPostStamp", "POST_STAMP", "Post Time");
    colPostStamp->DisplayFormat = StampFormat();
    colUserName = L::AddColumn<TKDBTextColumn>(grdList, "colUserName", "USER_NAME", "User");
    colLocation = L::AddColumn<TKDBTextColumn>(grdList, "colLocation", "LOCATION", "Location");

    actNewRecord->SetVisible(false);
    actDeleteRecords->SetVisible(false);
    actPrint->SetVisible(false);
    actSelectCurrent->SetCaption(QStringLiteral("Select current payment"));
    actDeselectCurrent->SetCaption(QStringLiteral("Deselect current payment"));
    actSelectAll->SetCaption(QStringLiteral("Select all payments"));
    actDeselectAll->SetCaption(QStringLiteral("Deselect all payments"));
    actApplyPayments = actPublics->Add(QStringLiteral("actApplyPayments"), QStringLiteral("Apply selected payment(s)"));
    actApplyPayments->OnExecute = [this](TCustomAction *A) { actApplyPaymentsExecute(A); };
    actApplyPayments->OnUpdate = [this](TCustomAction *A) { actApplyPaymentsUpdate(A); };
    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
}

TKalmoraWebPaymentListModuleForm::~TKalmoraWebPaymentListModuleForm() = default;

int TKalmoraWebPaymentListModuleForm::Context(const char *AName) const
{
    TKCustomModule *module = Module();
    return module ? VarToInt(module->GetContexts(QString::fromLatin1(AName))) : 0;
}

void TKalmoraWebPaymentListModuleForm::SetContext(const char *AName, int AValue)
{
    if (TKCustomModule *module = Module())
        module->SetContexts(QString::fromLatin1(AName), AValue);
}

void TKalmoraWebPaymentListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    InitColumns(KalmoraWebPaymentListModuleLocal::Operation, KalmoraWebPaymentListModuleLocal::ListFunc);
    BeginUpdate();
    {
        const QSignalBlocker block(cbxLocations);
        cbxLocations->clear();
        cbxLocations->addItem(QStringLiteral("<All Locations>"), 0);
        const QString lines = VarToStr(CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("UserLocations"),
                                                {TKalmoraWebPaymentModule::ID()}));
        for (const QString &line : lines.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            QString name, value;
            ParseOption(line, name, value);
            cbxLocations->addItem(name, value.toInt());
        }
        const int at = cbxLocations->findData(Context("LocationID"));
        cbxLocations->setCurrentIndex(at < 0 ? 0 : at);
    }
    EndUpdate();
    LoadList();
}

void TKalmoraWebPaymentListModuleForm::LoadList()
{
    const int location = Context("LocationID");
    const int option = Context("Option");
    colLocation->SetVisible(location <= 0);
    TDataSet *rows = OpenQuery(KalmoraWebPaymentListModuleLocal::Operation, KalmoraWebPaymentListModuleLocal::ListFunc,
                               {QStringLiteral("Option"), QStringLiteral("LocationID")}, {option, location});
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QStringLiteral("List.WebPayment"), rows, true);
    colPostStamp->SetVisible(option != 0);
    colUserName->SetVisible(option != 0);
}

void TKalmoraWebPaymentListModuleForm::cbxLocationsChange()
{
    if (IsUpdating() || cbxLocations->currentIndex() < 0)
        return;
    SetContext("LocationID", cbxLocations->currentData().toInt());
    LoadList();
}

void TKalmoraWebPaymentListModuleForm::actApplyPaymentsUpdate(TCustomAction *Sender)
{
    const int location = cbxLocations->currentIndex() >= 0 ? cbxLocations->currentData().toInt() : 0;
    Sender->SetEnabled(Selections()->Count() > 0 && Context("Option") == 0
                       && Granted(KalmoraWebPaymentListModuleLocal::ApplyRight, KALMORA_PERMISSION_ACCESS, location));
}

void TKalmoraWebPaymentListModuleForm::actApplyPaymentsExecute(TCustomAction *)
{
    if (Selections()->Count() == 0 || Context("Option") != 0 || !KalmoraCustomResources)
        return;
    TKalmoraCustomResources *res = KalmoraCustomResources;
    const QStringList ids = Selections()->ToQStringList();
    int applied = 0;
    res->BeginWait(QStringLiteral("Please wait while applying pending payment(s)..."));
    try {
        for (const QString &id : ids) {
            const int answer = VarToInt(CallFunc(KalmoraWebPaymentListModuleLocal::Operation,
                                                 QStringLiteral("ApplyWebPendingPayment"), {id}));
            if (answer == -1) {
                res->EndWait();
                res->ShowMessage(mtError, QStringLiteral("Web payments"),
                                 QStringLiteral("Client Portal Payment Method is missing."), QString());
                break;
            }
            if (answer > 0)
                ++applied;
        }
    } catch (...) {
        res->EndWait();
        ClearSelections();
        if (applied > 0)
            LoadList();
        throw;
    }
    res->EndWait();
    ClearSelections();
    if (applied > 0)
        LoadList();
}

void TKalmoraWebPaymentListModuleForm::GetHotKeys(QString &AText)
{
    AText.clear();
}

bool TKalmoraWebPaymentListModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    bool result = TKalmoraListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    const int option = Context("Option");
    switch (OptionID) {
    case 0:
        for (int i = 0; i < FOptions->Count(); ++i) {
            QString name, value;
            ParseOption(FOptions->Strings(i), name, value);
            if (value.toInt() == option)
                AOption = name + QLatin1Char('=') + QString::number(option);
        }
        break;
    case 1:
        if (AOption.isEmpty())
            AOption = FOptions->Text();
        break;
    case 3: {
        QString name, value;
        const int chosen = ParseOption(AOption, name, value);
        if (chosen >= 0 && chosen != option) {
            ClearSelections();
            SetContext("Option", chosen);
            LoadList();
        }
        break;
    }
    default:
        break;
    }
    return result;
}

namespace KalmoraWebPaymentListModuleLocal {
const TKalmoraModuleRegistrar<TKalmoraWebPaymentModule> Registrar;
} // namespace KalmoraWebPaymentListModuleLocal
