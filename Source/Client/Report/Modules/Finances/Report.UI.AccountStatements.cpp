/*
 * Builds the options screen for account statements, greys out what the chosen statement type rules
 * out, and hands the answers to the report. The constructor has the shared statements form lay out
 * the pages, and the overrides here supply the extra groups and rows. On opening, the client,
 * payor and incident IDs are read from the module first, because they decide whether the payor
 * list, the overdue row and the e-mail action are offered. UpdateControls derives the enabled
 * states from the ticked boxes and does nothing while FUpdating is set. ApplyOptions checks before
 * it writes anything to the report.
 */
#include "Modules/Finances/Report.UI.AccountStatements.h"

#include "Editors/OrbelSpinEdit.h"
#include "Kit/KalmoraReportResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Modules/Finances/Report.AccountStatements.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraModule.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QDomDocument>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ReportUIAccountStatementsLocal {

const TKalmoraModuleRegistrar<TKalmoraAccountStatementsReportModule> Registrar;

} // namespace ReportUIAccountStatementsLocal

TKalmoraAccountStatementsReportModuleForm::TKalmoraAccountStatementsReportModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraStatementsReportModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"AccountStatements").OptionsCaption));
    // Has to run in this constructor and before the lines below: it reaches the virtual
    // AddTopGroups and AddDetails, which create the controls used next, and a call from the base
    // constructor would not reach these overrides.
    BuildPages(QStringLiteral("chkNotZeroStatements"), QStringLiteral("  Location"));
    // No second check box is made: both pointers name the same one, so a change through either
    // shows in both.
    chkNotZeroStatements = FZeroCredit;
    // Only the word in the caption changes, giving " Suppress provider's NPI#". The match is
    // case-sensitive, so a caption spelled otherwise would stay as it is.
    chkSuppressProviderLicense->setText(chkSuppressProviderLicense->text().replace(QStringLiteral("license"),
                                                                                  QStringLiteral("NPI")));
    // The clicked signal follows user clicks but not setChecked, so a type restored by LoadOptions
    // does not refresh the controls through this connection.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{rbxServiceBased, rbxInvoiceBased})
        connect(b, &QAbstractButton::clicked, this, [this] { rbxServiceBasedClick(); });
}

// ApplyOptions copies its options only into a report of this same class, so the two must change
// together.
TKalmoraReportClass TKalmoraAccountStatementsReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraAccountStatementsReport>;
}

void TKalmoraAccountStatementsReportModuleForm::AddTopGroups(QVBoxLayout *ARows)
{
    using namespace KalmoraReportControls;
    ARows->addWidget(ButtonGroup<QRadioButton>(QStringLiteral("Statement Type "),
                                               {{&rbxServiceBased, "rbxServiceBased", " Service-based"},
                                                {&rbxInvoiceBased, "rbxInvoiceBased", " Invoice-based"}}));
    // One type is ticked from the start, because later code tests this button alone and takes
    // anything else as invoice-based.
    rbxServiceBased->setChecked(true);
}

void TKalmoraAccountStatementsReportModuleForm::AddDetails(QVBoxLayout *ARows)
{
    using namespace KalmoraReportControls;
    AddButtons<QCheckBox>(
        ARows, {{&chkShowInvoicedServicesOnly, "chkShowInvoicedServicesOnly", " Show invoiced services only"},
                {&chkShowFullSplitInformation, "chkShowFullSplitInformation", " Show full split information "},
                {&chkShowYourPortionOnly, "chkShowYourPortionOnly", " Show Your Portion only"},
                {&chkShowFeeDetails, "chkShowFeeDetails", " Show fee details "},
                {&chkNotShowPayments, "chkNotShowPayments", " Do not include payments"},
                {&chkNotShowAdjustments, "chkNotShowAdjustments", " Do not include adjustments"},
                {&chkSuppressProviderLicense, "chkSuppressProviderLicense", " Suppress provider's license#"}});
}

// ARow is the caller's counter: the caption and the list share one grid row, and the increment
// leaves the next free row for whatever is added after them.
void TKalmoraAccountStatementsReportModuleForm::AddShowRows(QGridLayout *AGrid, int &ARow)
{
    using namespace KalmoraReportControls;
    cbxPayor = Named(new TKComboBox, "cbxPayor");
    lblPayor = Named(CaptionFor(cbxPayor, QStringLiteral("  Payor")), "lblPayor");
    AGrid->addWidget(lblPayor, ARow, 0);
    AGrid->addWidget(cbxPayor, ARow++, 1);
}

// Pairs the boxes made in AddDetails with their option keys. The statement type is not among them,
// since LoadOptions reads it separately, and neither is the payor.
std::vector<std::pair<const char *, QWidget *>> TKalmoraAccountStatementsReportModuleForm::OwnOptions() const
{
    return {{"showinvoicedserviceonly", chkShowInvoicedServicesOnly},
            {"showfeedetails", chkShowFeeDetails},
            {"showyourportiononly", chkShowYourPortionOnly},
            {"notshowadjustments", chkNotShowAdjustments},
            {"notshowpayments", chkNotShowPayments},
            {"showfullsplitinof", chkShowFullSplitInformation},
            {"suppressproviderlicense", chkSuppressProviderLicense}};
}

void TKalmoraAccountStatementsReportModuleForm::ReadContexts()
{
    const auto *m = qobject_cast<const TKalmoraAccountStatementsReportModule *>(Module());
    // With a module of another type the IDs keep their earlier values.
    if (!m)
        return;
    FClientIDs = KalmoraReportControls::ContextIDs(m->FClientIDs);
    FPayorIDs = KalmoraReportControls::ContextIDs(m->FPayorIDs);
    FIncidentID = m->FIncidentID;
}

void TKalmoraAccountStatementsReportModuleForm::FillPayors(int ADefaultPayorID)
{
    // The payor row is offered for at most one client, so the first ID is enough; -1 goes to the
    // lookup when there is none.
    const int client = FClientIDs.isEmpty() ? -1 : FClientIDs.first().toInt();
    cbxPayor->SetItems(ListLines(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("StatementsPayorList"),
                                 {client, FIncidentID}));
    AddItemAllToOptionList(cbxPayor, QStringLiteral("All Payors"), true);
    const QString payor = QString::number(ADefaultPayorID);
    // A default of 42 selects payor 42 when the list has it and the first entry when it does not.
    // A default of 0 or less leaves the selection alone.
    if (ADefaultPayorID > 0 && cbxPayor->ItemExists(payor))
        cbxPayor->SetAsValue(payor);
    else if (ADefaultPayorID > 0)
        cbxPayor->SetItemIndex(0);
}

void TKalmoraAccountStatementsReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraStatementsReportModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Keeps UpdateControls from running on half-filled controls until the flag is cleared below.
    FUpdating = true;
    ReadContexts();
    actEmail->setVisible(FPayorIDs.isEmpty());
    FIsEmailAllowed = CheckEmailAllowed(FClientIDs, !FClientIDs.isEmpty() || !FPayorIDs.isEmpty(), -1, -1);
    // One client with incident -1 gets the payor row; two clients, incident 0 or payors given by
    // the module hide it.
    const bool payorRow = FPayorIDs.isEmpty() && FClientIDs.size() <= 1 && FIncidentID != 0;
    lblPayor->setVisible(payorRow);
    cbxPayor->setVisible(payorRow);
    for (QWidget *w : std::initializer_list<QWidget *>{lblShowStatements, edtOverDueDaysFrom, lblDueDays, edtOverDueDaysTo})
        w->setVisible(FClientIDs.size() > 1);
    InitializeShared();
    const auto *m = qobject_cast<const TKalmoraAccountStatementsReportModule *>(Module());
    if (payorRow)
        FillPayors(m ? m->FDefaultPayorID : -1);
    FUpdating = false;
    UpdateEmailAction();
}

void TKalmoraAccountStatementsReportModuleForm::UpdateControls()
{
    using KalmoraReportControls::Ticked;
    if (FUpdating)
        return;
    const bool service = rbxServiceBased->isChecked();
    const bool history = chkPrintVisitHistoryOnly->isChecked();
    chkPrintVisitHistoryOnly->setEnabled(service);
    // Comes before the loops, so where both set the same control the state chosen below stands.
    UpdateShared({});
    // The history box counts only for service-based statements. It can stay ticked after a switch
    // to invoice-based, and these controls are then enabled again.
    for (QWidget *w : std::initializer_list<QWidget *>{chkNotShowAdjustments, chkNotShowPayments, chkPrintTearOffSection,
                                                       lblNote, memStatementNote, chkNotZeroStatements, chkNoAging})
        w->setEnabled(!service || !history);
    for (QWidget *w : std::initializer_list<QWidget *>{chkShowInvoicedServicesOnly, chkShowFeeDetails,
                                                       chkShowDiagnosticDetails, chkShowDayTotalsOnly,
                                                       chkShowYourPortionOnly, chkShowFullSplitInformation})
        w->setEnabled(service && !history);
    edtDayVisitPhrase->setEnabled(service && chkShowDayTotalsOnly->isChecked() && !history);
    chkIncludeModifiers->setEnabled(service && !Ticked(chkShowDayTotalsOnly));
    chkSuppressProviderLicense->setEnabled(service);
    chkNotFullPaidItems->setText(service ? QStringLiteral(" Do not show fully paid services")
                                         : QStringLiteral(" Do not show fully paid invoices"));
    // Tests isHidden rather than isVisible, which would also be false while the window itself is
    // not yet shown.
    if (!cbxPayor->isHidden())
        cbxPayor->setEnabled(!history);
}

bool TKalmoraAccountStatementsReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState)
{
    using KalmoraReportControls::Ticked;
    const bool service = rbxServiceBased->isChecked();
    // Passed on as a function so that CheckShared can place it among its own checks; a hidden list
    // passes, as the user could not fill it.
    const auto payor = [this] {
        return cbxPayor->isHidden() ||
               CheckRequired(cbxPayor, cbxPayor->AsValue(), QStringLiteral("Payor is missing."));
    };
    if (!CheckShared(!edtOverDueDaysTo->isHidden() && service, payor,
                     QStringLiteral("You are not allowed to access Account Statements report at this location.")))
        return false;
    if (auto *r = ReportOfClass<TKalmoraAccountStatementsReport>(AReport)) {
        ApplyShared(*r, AState);
        const bool history = Ticked(chkPrintVisitHistoryOnly);
        const auto *m = qobject_cast<const TKalmoraAccountStatementsReportModule *>(Module());
        // The report takes 1 and 2, while LoadOptions reads the same two types as "0" and "1".
        r->StatementType = service ? 1 : 2;
        r->NotShowAdjustments = chkNotShowAdjustments->isChecked();
        r->NotShowPayments = chkNotShowPayments->isChecked();
        // A hidden list passes on the module's payor IDs as text, a negative choice becomes an
        // empty string, and payor 42 goes through as its own value.
        r->PayorIDs = cbxPayor->isHidden() ? (m ? m->FPayorIDs : QString())
                      : cbxPayor->AsInteger() < 0 ? QString()
                                                  : cbxPayor->AsValue();
        r->ShowFeeDetails = Ticked(chkShowFeeDetails);
        r->OnlyYourPortion = Ticked(chkShowYourPortionOnly);
        r->ShowFullSplitInfo = Ticked(chkShowFullSplitInformation);
        r->NotZeroStatements = Ticked(chkNotZeroStatements);
        r->NoProviderLicense = Ticked(chkSuppressProviderLicense);
        // Invoice-based statements set this whatever the box says.
        r->OnlyInvoicedServices = !service || Ticked(chkShowInvoicedServicesOnly);
        r->DayVisitPhrase = !history && Ticked(chkShowDayTotalsOnly) ? edtDayVisitPhrase->text() : QString();
    }
    // Names the dialog class and so bypasses the direct base; the shared statement options were
    // already handled by CheckShared and ApplyShared.
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}

void TKalmoraAccountStatementsReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    // Accepts the report element either as the root or as a child of it.
    const QDomElement report = AXml.documentElement().tagName() == QLatin1String("report")
                                   ? AXml.documentElement()
                                   : AXml.documentElement().firstChildElement(QStringLiteral("report"));
    const QDomElement type = report.firstChildElement(QStringLiteral("reporttype"));
    // A missing element, or a text other than "0" and "1", leaves the current type ticked.
    if (!type.isNull()) {
        if (type.text() == QLatin1String("0"))
            rbxServiceBased->setChecked(true);
        else if (type.text() == QLatin1String("1"))
            rbxInvoiceBased->setChecked(true);
    }
    // Follows the type, so whatever this call does already sees the restored buttons.
    TKalmoraStatementsReportModuleForm::LoadOptions(AXml);
}
