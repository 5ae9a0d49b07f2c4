/*
 * Shows a payor's payments for one year and type as a tree, on top of the client's payment form,
 * whose option bar and actions are changed in the constructor. The module's contexts hold the
 * payor, year, payment type and opened rows; the choosers write to them and RefreshPayments reads
 * them back. FLoad fetches the payment list and hands it to BuildPayments, while the lines below a
 * payment are fetched by LoadDetails. A change of filter stores the context first, forgets opened
 * rows and flags, then reloads. Several overrides call the form two levels up, passing over the
 * client form's own version.
 */
#include "Accounts/KalmoraPayorActivityByPaymentModule.h"

#include "DB.h"
#include "Finally.h"
#include "Grid/OrbelColumns.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraClasses.User.h"
#include "Messages.h"
#include "SOATransportClient.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include <utility>

namespace KalmoraPayorActivityByPaymentModuleLocal {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
constexpr int FirstYear = 1995;
// Kinds of transaction as found in TransType. FillRow uses them to tell a payment's own row from
// the lines that name a client.
enum TKind { kPayment = 6, kOverpaymentHeader = 7, kOverpayment = 8, kReversal = 11, kPaymentTransfer = 12 };

void Hide(QWidget *AWidget)
{
    if (AWidget)
        AWidget->setVisible(false);
}

} // namespace KalmoraPayorActivityByPaymentModuleLocal

// The option bar is adapted before FLoad is made, because the load's OnChoosers handler uses
// cbxYears, which AdaptOptionBar creates.
TKalmoraPayorActivityByPaymentModuleForm::TKalmoraPayorActivityByPaymentModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraClientActivityByPaymentModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraPayorActivityByPaymentModuleForm"));
    setWindowTitle(QStringLiteral("Payor Activity By Payment"));
    FClientName.clear();
    FReversalsNeedUnapply = true;
    colChargedTo->Header()->SetCaption(QStringLiteral("Client name"));
    AdaptOptionBar();
    AdaptActions();
    FLoad = new TKalmoraAccountTreeLoad(this);
    FLoad->OnChoosers = [this](bool AEnabled) {
        cbxOptions->setEnabled(AEnabled);
        cbxYears->setEnabled(AEnabled);
    };
    FLoad->OnLoad = [this](TDataSet *ds) { BuildPayments(ds); };
    FLoad->OnEnded = [this] { LoadEnded(); };
    // Shown again (Back, Next, the history): the payments are read anew, as
    // others may have entered or deleted some meanwhile.
    OnViewShowing = [this](QObject *, TKCustomModule *) {
        // The flag is used up by one showing: the first one after initialization skips the reload,
        // and later ones read the payments again.
        if (std::exchange(FJustLoaded, false))
            return;
        RefreshPayments();
    };
    // Every payment shows its box: its details are read when it is opened.
    colTreeNode->OnCheckVisibility = [this](QObject *, int ARow, bool &Allow) {
        const TKalmoraTransaction *t = TransactionOf(ARow);
        Allow = t && !t->Parent();
    };
}

// The client's filters give way to the payment type and the year.
void TKalmoraPayorActivityByPaymentModuleForm::AdaptOptionBar()
{
    namespace L = KalmoraPayorActivityByPaymentModuleLocal;
    auto *bar = static_cast<QHBoxLayout *>(gbxOptionBar->layout());
    // Labels are recognised by the box they are buddy to, so this has to run while both client
    // boxes still exist.
    for (QLabel *label : gbxOptionBar->findChildren<QLabel *>()) {
        if (label->buddy() == cbxIncidents)
            L::Hide(label);
        else if (label->buddy() == cbxOptions)
            label->setText(QStringLiteral("TYPE:"));
    }
    L::Hide(cbxIncidents);
    // The client's choices are replaced. The second value of each item is what goes into the
    // PaymentType context; RefreshPayments turns "*" into an empty type.
    cbxOptions->clear();
    cbxOptions->addItem(QStringLiteral("Payments"), QStringLiteral("P"));
    cbxOptions->addItem(QStringLiteral("Adjustments"), QStringLiteral("A"));
    cbxOptions->addItem(QStringLiteral("ALL"), QStringLiteral("*"));
    cbxYears = new QComboBox(gbxOptionBar);
    cbxYears->setObjectName(QStringLiteral("cbxYears"));
    const int year = QDate::currentDate().year();
    // The plus sign marks an open end: for the current year no end date is sent, so later-dated
    // payments are not cut off. The item's data is still the plain year.
    cbxYears->addItem(QString::number(year) + QLatin1Char('+'), year);
    for (int y = year - 1; y >= L::FirstYear; --y)
        cbxYears->addItem(QString::number(y), y);
    auto *caption = new QLabel(QStringLiteral("YEAR:"), gbxOptionBar);
    QFont f = caption->font();
    f.setBold(true);
    caption->setFont(f);
    caption->setStyleSheet(QStringLiteral("color: black;"));
    caption->setBuddy(cbxYears);
    // Each insertion shifts what follows, so the positions rise by one. With cbxOptions at 3, the
    // space goes to 4, the caption to 5 and the year box to 6.
    const int at = bar->indexOf(cbxOptions) + 1;
    bar->insertSpacing(at, 12);
    bar->insertWidget(at + 1, caption);
    bar->insertWidget(at + 2, cbxYears);
    // The activated signal comes only from a choice by the user, so setting the index in code does
    // not start a reload.
    connect(cbxYears, &QComboBox::activated, this, [this](int) { FilterChanged(true); });
}

// The client's schedule, incident and record actions have no payor
// counterpart; the views and labels go to the payor's.
void TKalmoraPayorActivityByPaymentModuleForm::AdaptActions()
{
    for (TCustomAction *a : {actActivityByProgressNote, actActivityByDocument, actActivityByGoal,
                             actClientSchedule, actSearchAppointment, actClientAccountSummary,
                             actDischargeClient, actLaunchPhysiotec}) {
        a->SetVisible(false);
        // The update handler is replaced as well, so that the client's own rule cannot enable the
        // action again.
        a->OnUpdate = [](TCustomAction *A) { A->SetEnabled(false); };
    }
    // Replaces both handlers of an action. The functions are captured by copy because they run
    // long after this method has returned.
    const auto route = [](TCustomAction *A, std::function<bool()> AEnabled, std::function<void()> ARun) {
        A->OnUpdate = [AEnabled](TCustomAction *B) { B->SetEnabled(AEnabled()); };
        A->OnExecute = [ARun](TCustomAction *) { ARun(); };
    };
    // Reads the name when the action runs, not when it is set up, so it follows the module's
    // current context.
    const auto clientName = [this] {
        return Module() ? VarToStr(Module()->GetContexts(QStringLiteral("ClientName"))) : QString();
    };
    // Enter on the grid runs the hidden detail action: here it opens the payor's record.
    actClientDetail->SetVisible(false);
    route(actClientDetail, [] { return true; }, [this] { OpenPayor(PayorID()); });
    route(actPrintLabels, [this] { return Access(KalmoraScreens::PayorLabelsReport); }, [this] { PrintContactLabel(PayorID(), -1); });
    route(actActivityByService, [this] { return Access(KalmoraScreens::PayorServices); },
          [=, this] { OpenPayorServices(PayorID(), clientName()); });
    route(actActivityByInvoice, [this] { return Access(KalmoraScreens::PayorInvoices); },
          [=, this] { OpenPayorInvoices(PayorID(), clientName()); });
    // The client's contact-log jump becomes the payor's: it sits right after
    // "Activity by invoice", where the payor's list of actions wants it.
    actContactLogs = actClientContactLogs;
    actContactLogs->setObjectName(QStringLiteral("actContactLogs"));
    actContactLogs->SetCaption(QStringLiteral("Payor contact logs"));
    actContactLogs->SetHint(QStringLiteral("Payor contact logs"));
    actContactLogs->SetImageIndex(45);
    route(actContactLogs, [this] { return PayorID() > 0 && Access(KalmoraScreens::ContactLogs); }, [this] { OpenContactLogs(PayorID()); });
}

int TKalmoraPayorActivityByPaymentModuleForm::PayorID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("PayorID"))) : 0;
}

// The current year is worked out at each call and not stored, so a StartYear of 0 moves on with
// the calendar.
int TKalmoraPayorActivityByPaymentModuleForm::Year() const
{
    const int year = Module() ? VarToInt(Module()->GetContexts(QStringLiteral("StartYear"))) : 0;
    return year > 0 ? year : QDate::currentDate().year();
}

void TKalmoraPayorActivityByPaymentModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomActivitiesModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!Module())
        return;
    {
        // FLoading makes FilterChanged return at once, and the blockers silence the boxes, while
        // the contexts are copied into them.
        const TFlagScope updating(FLoading);
        const QSignalBlocker years(cbxYears);
        const QSignalBlocker options(cbxOptions);
        // findData gives -1 for a value that is not listed; max turns that into 0, the first
        // entry.
        cbxYears->setCurrentIndex(std::max(0, cbxYears->findData(Year())));
        cbxOptions->setCurrentIndex(
            std::max(0, cbxOptions->findData(VarToStr(Module()->GetContexts(QStringLiteral("PaymentType"))))));
        SetAmountColumnsVisible(-1);
        std::unique_ptr<TDataSet> payor(OpenQuery(QLatin1String(KalmoraServiceNames::Contact), QStringLiteral("CONTACT_DETAIL"),
                                                  {QStringLiteral("ContactID")}, {PayorID()}));
        // The opened rows are restored before RefreshPayments starts the load, since ReadOpenRows
        // looks them up in FExpandLevel0. Without a payor record, both the name and that list stay
        // as they were.
        if (payor) {
            FPayorName = payor->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString();
            FExpandLevel0.Load(Module());
        }
    }
    RefreshPayments();
    // The showing that follows the opening or a refresh finds the rows fresh.
    FJustLoaded = true;
}

void TKalmoraPayorActivityByPaymentModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomActivitiesModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    if (grdPayments->isVisible() && grdPayments->isEnabled())
        grdPayments->setFocus();
}

// The year runs from 1 January; only a past year has an end.
void TKalmoraPayorActivityByPaymentModuleForm::RefreshPayments()
{
    // A request made while a load is running is dropped, not queued.
    if (!Module() || FLoad->Loading())
        return;
    // Once 2019 is past, choosing it asks for 1 January to 31 December 2019. The current year
    // sends an empty variant as its end.
    const int year = Year();
    const QVariant end = year < QDate::currentDate().year() ? QVariant(QDate(year, 12, 31)) : QVariant();
    QString type = VarToStr(Module()->GetContexts(QStringLiteral("PaymentType")));
    if (type == QLatin1String("*"))
        type.clear();
    // The values are matched to the names by position, so both lists must keep the same order.
    FLoad->Start(KalmoraPayorActivityByPaymentModuleLocal::Operation, QStringLiteral("PAYOR_PAYMENTS"),
                 {QStringLiteral("PayorID"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
                  QStringLiteral("PaymentType")},
                 {PayorID(), QDate(year, 1, 1), end, type});
}

// Payments left open are read again at once, with their lines' flags.
void TKalmoraPayorActivityByPaymentModuleForm::ReadOpenRows()
{
    // RowCount is asked again on each pass because LoadDetails adds rows. The added lines have a
    // parent and are therefore passed over.
    for (int row = 0; row < grdPayments->RowCount(); ++row) {
        const TKalmoraTransaction *t = TransactionOf(row);
        if (t && !t->Parent() && FExpandLevel0.Contains(t->ID) && !grdPayments->HasChildren(row)) {
            LoadDetails(row);
            grdPayments->SetExpanded(row, true);
        }
    }
}

void TKalmoraPayorActivityByPaymentModuleForm::LoadEnded()
{
    ShowPayorViewPanels(*this, PayorID(), grdPayments);
}

// FLoad gets each event first, and the client form sees only what it does not take. The null test
// matters because events can arrive during construction, before FLoad is set.
bool TKalmoraPayorActivityByPaymentModuleForm::event(QEvent *AEvent)
{
    return (FLoad && FLoad->ResultEvent(AEvent)) || TKalmoraClientActivityByPaymentModuleForm::event(AEvent);
}

// Does nothing for a row without a transaction, a line below a payment, or a payment that already
// has lines, so repeated calls add no duplicates. A payment whose query returned no lines is asked
// for again next time.
void TKalmoraPayorActivityByPaymentModuleForm::LoadDetails(int ARow)
{
    TKalmoraTransaction *payment = TransactionOf(ARow);
    if (!payment || payment->Parent() || grdPayments->HasChildren(ARow))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on every way out, including the early return when the query gives no
    // data set.
    const TFinally restore([] { QApplication::restoreOverrideCursor(); });
    std::unique_ptr<TDataSet> ds(OpenQuery(KalmoraPayorActivityByPaymentModuleLocal::Operation,
                                           QStringLiteral("PAYMENT_DETAILS"),
                                           {QStringLiteral("PaymentHeaderID"), QStringLiteral("UserID")},
                                           {payment->ID, LoginUser() ? LoginUser()->ID() : -1}));
    if (!ds)
        return;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // FPayments owns the row data. Each element is allocated on its own, so the pointer taken
        // next stays valid when the vector grows.
        FPayments.push_back(std::make_unique<TKalmoraPaymentRowData>(payment));
        TKalmoraTransaction *t = &FPayments.back()->Transaction;
        ReadAccountTransaction(*t, ds.get());
        // These fields are set after ReadAccountTransaction, so the values read here are the ones
        // that remain.
        t->Charged = VarToCurrency(ds->FieldByName(QStringLiteral("CHARGED"))->Value());
        t->OtherPaid = VarToCurrency(ds->FieldByName(QStringLiteral("OTHER_PAID"))->Value());
        t->LocationID = ds->FieldByName(QStringLiteral("LOCATION_ID"))->AsInteger();
        AddChildRow(ARow, t, FPayments.back().get());
    }
}

// The name column names the client of the row; a transfer shows as an
// applied line.
void TKalmoraPayorActivityByPaymentModuleForm::FillRow(int ARow)
{
    namespace L = KalmoraPayorActivityByPaymentModuleLocal;
    // The client form fills the row first; the cells set below then replace its text.
    TKalmoraClientActivityByPaymentModuleForm::FillRow(ARow);
    const TKalmoraTransaction *t = TransactionOf(ARow);
    if (!t)
        return;
    // Kinds 6, 7 and 11 leave the name empty. A transfer, kind 12, shows its client and goes on to
    // the amount cells, while other kinds stop after the name.
    const bool top = t->TransType == L::kPayment || t->TransType == L::kOverpaymentHeader || t->TransType == L::kReversal;
    grdPayments->SetCells(colChargedTo->Index(), ARow, top ? QString() : t->ClientName);
    if (t->TransType != L::kPaymentTransfer)
        return;
    grdPayments->SetCells(colQuantity->Index(), ARow, t->Quantity);
    grdPayments->SetCells(colProvider->Index(), ARow, t->Provider);
    grdPayments->SetCells(colCharged->Index(), ARow, t->Charged.ToString());
    grdPayments->SetCells(colBilled->Index(), ARow, t->Billed.ToString());
    grdPayments->SetCells(colOtherPaid->Index(), ARow, t->OtherPaid.ToString());
}

void TKalmoraPayorActivityByPaymentModuleForm::FilterChanged(bool AYear)
{
    TKCustomModule *m = Module();
    QComboBox *box = AYear ? cbxYears : cbxOptions;
    // Ignores changes while the module is suspended, the boxes are being set or a load is running,
    // and when nothing is chosen.
    if (!m || m->Suspended() || FLoading || FLoad->Loading() || box->currentIndex() < 0)
        return;
    // The context must be written before the refresh, which reads it back: choosing 2018 stores
    // StartYear 2018, and Year() then returns it. Opened rows and flags belong to the former list
    // and are dropped in between.
    m->SetContexts(AYear ? QStringLiteral("StartYear") : QStringLiteral("PaymentType"), box->currentData());
    FExpandLevel0.Clear(m);
    FFlags.Clear();
    RefreshPayments();
}

void TKalmoraPayorActivityByPaymentModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraCustomActivitiesModuleForm::GetHotKeys(AText);
    AText += QStringLiteral("  <b>Ctrl+Down/Up Arrow</b> [Next/Prev Match]");
}

bool TKalmoraPayorActivityByPaymentModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    const bool result = TKalmoraCustomActivitiesModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    // The callback clears the flags, so rows flagged for one payor are not carried over to
    // another. The result returned is still the base form's.
    PayorChooserOption(*this, OptionID, AOption, FPayorName, [this] { FFlags.Clear(); });
    return result;
}

namespace KalmoraPayorActivityByPaymentModuleLocal {
// A namespace-scope object, so its constructor runs during static initialization without any call
// from here.
const TKalmoraModuleRegistrar<TKalmoraPayorActivityByPaymentModule> Registrar;
} // namespace KalmoraPayorActivityByPaymentModuleLocal
