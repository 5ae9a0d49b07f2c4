#include "Modules/Clinical/Report.DocumentDetails.h"

#include "Modules/Clinical/Report.Document.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace ReportDocumentDetailsLocal {

using B = TKalmoraDocumentDetailBoxes;
using R = TKalmoraCustomDocumentReport;

const B::TRow Rows[] = {
    {&B::chkIncludePayorID, "chkIncludePayorID", " Include payor ID info", false, "includepayorid", &R::IncludePayorID},
    {&B::chkShowServicesPerformed, "chkShowServicesPerformed", " Show services performed", false,
     "showservicesperformed", &R::ShowServicesPerformed},
    {&B::chkIncludeSignatureDate, "chkIncludeSignatureDate", " Include date of signature", true,
     "includesignaturedate", &R::IncludeSignatureDate},
    {&B::chkIncludePhysicianSignature, "chkIncludePhysicianSignature", " Include Physician Signature line", true,
     "includephysiciansignature", &R::IncludePhysicianSignature},
    {&B::chkShowTimeInOut, "chkShowTimeInOut", " Show appointment time in/time out", false, "showtimeinout",
     &R::ShowTimeInOut},
    {&B::chkTodayGoalsOnly, "chkTodayGoalsOnly", " Only show goals worked on today", false, "todaygoalsonly",
     &R::TodayGoalsOnly},
    {&B::chkNoProviderFooter, "chkNoProviderFooter", " Exclude provider footer", false, "noproviderfooter",
     &R::NoProviderFooter},
    {&B::chkIncludeFileNumberInHeader, "chkIncludeFileNumberInHeader", " Include File# in header", true,
     "includefilenumberinheader", &R::IncludeFileNumberInHeader},
    {&B::chkIncludeFileNumberInFooter, "chkIncludeFileNumberInFooter", " Include File # in footer", false,
     "includefilenumberinfooter", &R::IncludeFileNumberInFooter},
    {&B::chkIncludeClientSignature, "chkIncludeClientSignature", " Include Client/Authorized Signature", false,
     "includeclientsignature", &R::IncludeClientSignature},
    {&B::chkIncludeProviderNameInFooter, "chkIncludeProviderNameInFooter", " Include Provider Name in footer", false,
     "includeprovidernameinfooter", &R::IncludeProviderNameInFooter},
};

} // namespace ReportDocumentDetailsLocal

std::span<const TKalmoraDocumentDetailBoxes::TRow> TKalmoraDocumentDetailBoxes::DetailRows()
{
    return ReportDocumentDetailsLocal::Rows;
}

void TKalmoraDocumentDetailBoxes::AddDetailBoxes(QWidget *AParent, QVBoxLayout *ARows)
{
    for (const TRow &row : DetailRows()) {
        auto *box = new QCheckBox(QString::fromLatin1(row.Caption), AParent);
        box->setObjectName(QLatin1String(row.Name));
        box->setChecked(row.Checked);
        ARows->addWidget(box);
        this->*row.Field = box;
    }
}

QList<QCheckBox *> TKalmoraDocumentDetailBoxes::DetailBoxes() const
{
    QList<QCheckBox *> boxes;
    for (const TRow &row : DetailRows())
        boxes << this->*row.Field;
    return boxes;
}

void TKalmoraDocumentDetailBoxes::CopyDetails(TKalmoraCustomDocumentReport &AReport) const
{
    for (const TRow &row : DetailRows()) {
        const QCheckBox *box = this->*row.Field;
        const bool whileEnabled = box == chkIncludeSignatureDate || box == chkIncludePhysicianSignature;
        AReport.*row.ReportField = box->isChecked() && (!whileEnabled || box->isEnabled());
    }
}
