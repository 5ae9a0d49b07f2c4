/*
 * Prints whole-table listings and an office listing that can be narrowed to one district. The
 * three plain listings differ only in the caption, report name and query name that their
 * constructors pass to a shared form. The office dialog instead fills a combo box in DialogShow
 * and reads the choice back in PrepareData. Both PrepareData methods add their rows under one
 * dataset name and then hand over to the base class.
 */
#include "Classic/KalmoraListingReports.h"

#include "DB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace KalmoraListingReportsLocal {
// Used by both PrepareData methods, so plain listings and the office listing deliver their rows
// under the same name.
const QString MaintenanceData = QStringLiteral("MaintenanceData");
} // namespace KalmoraListingReportsLocal

TKalmoraTableListingReportForm::TKalmoraTableListingReportForm(QObject *AOwner, QWidget *AParent,
                                                               const QString &ACaption, const QString &AReport,
                                                               const QString &AQuery)
    : TKalmoraReportDialog(AOwner, AParent)
    , FReport(AReport)
    , FQuery(AQuery)
{
    setWindowTitle(ACaption);
    GeneralLayout->addStretch();
}

bool TKalmoraTableListingReportForm::PrepareData(int AMode)
{
    // The two empty lists mean that no parameters go with the query, so FQuery alone decides which
    // rows arrive. The dataset is added before the base class takes over.
    AddDataSet(KalmoraListingReportsLocal::MaintenanceData,
               CreateQuery(QLatin1String(KalmoraServiceNames::Housekeeping), FQuery, {}, {}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

TKalmoraDistrictsReportForm::TKalmoraDistrictsReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTableListingReportForm(AOwner, AParent, QStringLiteral("District Listing Report"),
                                     QStringLiteral("Districts"), QStringLiteral("DISTRICT"))
{
}

TKalmoraSatisfactionsReportForm::TKalmoraSatisfactionsReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTableListingReportForm(AOwner, AParent, QStringLiteral("Survey Listing Report"),
                                     QStringLiteral("Satisfactions"), QStringLiteral("SATISFACTION"))
{
}

TKalmoraTasksReportForm::TKalmoraTasksReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraTableListingReportForm(AOwner, AParent, QStringLiteral("Task Listing Report"), QStringLiteral("Tasks"),
                                     QStringLiteral("TASK"))
{
}

TKalmoraLocationReportForm::TKalmoraLocationReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setWindowTitle(QStringLiteral("Office Listing Options"));
    auto *show = new QGroupBox(QStringLiteral("Show Options "), tabGeneral);
    auto *form = new QFormLayout(show);
    cbxDistrict = new QComboBox(show);
    cbxDistrict->setObjectName(QStringLiteral("cbxDistrict"));
    form->addRow(QStringLiteral("  District"), cbxDistrict);
    GeneralLayout->addWidget(show);
    GeneralLayout->addStretch();
}

void TKalmoraLocationReportForm::DialogShow()
{
    cbxDistrict->clear();
    // The lookup answers with one text holding a district per line. The pattern accepts line ends
    // with or without a carriage return, and blank lines, such as one after a final break, are
    // dropped.
    const QStringList lines = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("OfficeDistricts")))
                                  .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Cutting at the last equals sign lets a name contain one: "A=B=7" becomes the text "A=B"
        // with the number 7. Lines without a sign (-1) or without a name (0) are skipped, and a
        // number that cannot be read becomes 0.
        const int eq = line.lastIndexOf(QLatin1Char('='));
        if (eq > 0)
            cbxDistrict->addItem(line.left(eq), line.mid(eq + 1).trimmed().toInt());
    }
    AddItemAllToOptionList(cbxDistrict, QStringLiteral("All Districts"), true);
}

bool TKalmoraLocationReportForm::PrepareData(int AMode)
{
    // -1 stands for all districts. It is also the result when the current entry has no data or
    // nothing is selected, as in a list that was never filled.
    const int district = cbxDistrict->currentData().isValid() ? cbxDistrict->currentData().toInt() : -1;
    AddParam(QStringLiteral("DistrictDesc"), rptString,
             district == -1 ? QStringLiteral("All Districts") : QStringLiteral("District: ") + cbxDistrict->currentText());
    // The query gets the same number that chose the description above, so heading and rows
    // describe the same selection.
    AddDataSet(KalmoraListingReportsLocal::MaintenanceData,
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("Offices"), {QStringLiteral("DistrictID")},
                           {district}));
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraListingReportsLocal {
// Nothing in this file refers to these four constants. They are constructed during static
// initialisation, one for each module class, and that construction is the reason they exist.
const TKalmoraModuleRegistrar<TKalmoraDistrictsReportModule> DistrictsRegistrar;
const TKalmoraModuleRegistrar<TKalmoraSatisfactionsReportModule> SatisfactionsRegistrar;
const TKalmoraModuleRegistrar<TKalmoraTasksReportModule> TasksRegistrar;
const TKalmoraModuleRegistrar<TKalmoraLocationReportModule> LocationRegistrar;
} // namespace KalmoraListingReportsLocal
