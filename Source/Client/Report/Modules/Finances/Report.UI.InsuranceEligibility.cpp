/*
 * Passes an eligibility answer and its request details from the module's context to the report.
 * The form adds no input widgets of its own, so ApplyOptions does nearly all the work: it checks
 * access at the user's login location, reads the values by name, trims the answer and then hands
 * over to the base dialog.
 */
#include "Modules/Finances/Report.UI.InsuranceEligibility.h"

#include "KalmoraClasses.User.h"
#include "Modules/OrbelCustomModule.h"
#include "Pages/OrbelPageControl.h"
#include "Modules/Finances/Report.InsuranceEligibility.h"
#include "Shell/KalmoraModule.h"

#include <QAction>

namespace ReportUIInsuranceEligibilityLocal {

// Constructed during static initialization, so it takes effect without being referred to anywhere.
const TKalmoraModuleRegistrar<TKalmoraInsuranceEligibilityReportModule> Registrar;

} // namespace ReportUIInsuranceEligibilityLocal

TKalmoraInsuranceEligibilityReportModuleForm::TKalmoraInsuranceEligibilityReportModuleForm(QObject *AOwner,
                                                                                           QWidget *AParent)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(u"InsuranceEligibility").OptionsCaption));
    actExport->setVisible(false);
}

TKalmoraReportClass TKalmoraInsuranceEligibilityReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraInsuranceEligibilityReport>;
}

bool TKalmoraInsuranceEligibilityReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                                TKalmoraReportState AState)
{
    const TKalmoraUser *user = LoginUser();
    // With no login user the location becomes -1 and the permission is still asked for, not
    // skipped.
    if (!Granted(ReportModuleID(), KALMORA_PERMISSION_ACCESS, user ? user->LoginLocationID() : -1)) {
        ShowFaultAt(pgcOptions, QStringLiteral("You are not allowed to access Insurance Eligibility report at this location."),
                    0);
        return false;
    }
    // Both are needed: the report to write to and the module to read the context from.
    if (auto *r = ReportOfClass<TKalmoraInsuranceEligibilityReport>(AReport); r && Module()) {
        const auto text = [this](const char *AName) { return Module()->GetContexts(QLatin1String(AName)).toString(); };
        // toInt gives 0 for text that is not a number, which is also the module's default for the
        // three control numbers.
        r->InterchangeControlNumber = text("InterchangeControlNumber").toInt();
        r->GroupControlNumber = text("GroupControlNumber").toInt();
        r->TransactionControlNumber = text("TransactionControlNumber").toInt();
        r->PayerID = text("PayerID");
        r->PayerName = text("PayerName");
        r->ProviderFirstName = text("ProviderFirstName");
        r->ProviderLastName = text("ProviderLastName");
        r->ProviderEntity = text("ProviderEntity");
        r->ProviderNPI = text("ProviderNPI");
        // Blanks, line breaks and other control characters around the answer are no part of it.
        QString response = text("EDI271Response");
        // The kept text is the range from "from" up to but not including "to". For a blank, CR,
        // LF, seven characters and a final LF, the size is 11, from stops at 3 and to at 10, so
        // mid(3, 7) is taken. Unlike QString::trimmed, this also drops control characters such as
        // NUL and keeps a non-breaking space.
        qsizetype from = 0, to = response.size();
        while (from < to && response.at(from).unicode() <= u' ')
            ++from;
        // An answer of blanks only has moved from to the end already, so this loop does not run
        // and the result is empty.
        while (to > from && response.at(to - 1).unicode() <= u' ')
            --to;
        r->EDI271Response = response.mid(from, to - from);
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
