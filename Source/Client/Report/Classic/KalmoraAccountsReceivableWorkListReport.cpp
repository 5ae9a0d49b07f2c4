/*
 * Runs the options page of the accounts receivable worklist and turns its choices into report
 * parameters and one query. The constructor builds the edits and combos, DialogShow fills them and
 * sets their start values, UpdatePrintStyle opens or greys the contact dates and the print button,
 * and PrepareData reads the page when the report runs. The combos hold ids as item data, where 0
 * stands for "<NONE>" in the two contact-log categories. Parameters carry the text as typed, while
 * the query gets real dates and numbers.
 */
#include "Classic/KalmoraAccountsReceivableWorkListReport.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Classic/Report.ClassicOptions.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

TKalmoraAccountsReceivableWorkListReportForm::TKalmoraAccountsReceivableWorkListReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraPlaceReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    setObjectName(QStringLiteral("KalmoraAccountsReceivableWorkListReportForm"));
    setWindowTitle(QStringLiteral("Accounts Receivable Worklist Options"));
    SetModuleID(ReportID);
    auto *range = new QGroupBox(QStringLiteral("Report Date Range "), tabGeneral);
    auto *rangeGrid = new QGridLayout(range);
    edtAsOfDate = AddDateEdit(rangeGrid, QStringLiteral("  As of Date"), "edtAsOfDate");
    edtOverDueDays = AddDateEdit(rangeGrid, QStringLiteral("  Overdue Days"), "edtOverDueDays");
    // The row comes from the date helper but holds a number of days, so the placeholder is emptied
    // and the input limited to a count.
    edtOverDueDays->setPlaceholderText(QString());
    AcceptCountOnly(edtOverDueDays, 5);
    cbxContactLogCategory1 = AddCombo(rangeGrid, QStringLiteral("  Last Contact Log Category #1"), "cbxContactLogCategory1");
    edtContactLogDate1 = AddDateEdit(rangeGrid, QStringLiteral("  Last contact before"), "edtContactLogDate1");
    cbxContactLogCategory2 = AddCombo(rangeGrid, QStringLiteral("  Last Contact Log Category #2"), "cbxContactLogCategory2");
    edtContactLogDate2 = AddDateEdit(rangeGrid, QStringLiteral("  Last contact before"), "edtContactLogDate2");
    GeneralLayout->addWidget(range);

    AddPlaces();
    GeneralLayout->addStretch();
    // The pointers are passed by value here, so the edits and combos must exist before this call;
    // a control created further down would go in as null.
    UpdateOnChange(this, {edtAsOfDate, edtOverDueDays, edtContactLogDate1, edtContactLogDate2}, {cbxContactLogCategory1, cbxContactLogCategory2, cbxDivision, cbxLocation, cbxPayor, cbxZone});
}

void TKalmoraAccountsReceivableWorkListReportForm::DialogShow()
{
    using namespace KalmoraClassicOptions;
    // Filling a combo changes its index and would fire change signals halfway. The blockers last
    // to the end of the method, which is why UpdatePrintStyle is called by hand below.
    const QSignalBlocker quiet1(cbxContactLogCategory1), quiet2(cbxContactLogCategory2);
    const QString today = DateText(QDate::currentDate());
    for (QLineEdit *e : {edtAsOfDate, edtContactLogDate1, edtContactLogDate2})
        e->setText(today);
    edtOverDueDays->setText(QStringLiteral("0"));
    const QVariant categories = CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("CommentCategory"), {});
    for (QComboBox *c : {cbxContactLogCategory1, cbxContactLogCategory2}) {
        FillOptionList(c, categories);
        c->insertItem(0, QStringLiteral("<NONE>"), 0);
        AddItemAllToOptionList(c, QStringLiteral("All Categories"), false);
        // "<NONE>" is found by its value 0 and not by its position, because the "All Categories"
        // entry is added after it and may shift it.
        c->setCurrentIndex(c->findData(0));
    }
    FillPlaces();
    UpdatePrintStyle();
}

void TKalmoraAccountsReceivableWorkListReportForm::UpdatePrintStyle()
{
    using namespace KalmoraClassicOptions;
    // A category of 0 is "<NONE>", which needs no date. Other values, "All Categories" among them,
    // open the date edit beside the combo.
    edtContactLogDate1->setEnabled(OptionValue(cbxContactLogCategory1) != 0);
    edtContactLogDate2->setEnabled(OptionValue(cbxContactLogCategory2) != 0);
    const bool enabled = DateOf(edtAsOfDate).isValid();
    // The overdue days don't hold up printing, since PrepareData reads an empty or unreadable
    // count as 0.
    SetPrintEnabled(enabled && PlacesChosen());
    TKalmoraReportDialog::UpdatePrintStyle();
}

bool TKalmoraAccountsReceivableWorkListReportForm::PrepareData(int AMode)
{
    using namespace KalmoraClassicOptions;
    const int location = UsePlaceLocation();
    bool number = false;
    // " 30 " gives 30; an empty text fails the conversion and goes out as 0.
    int overdue = edtOverDueDays->text().trimmed().toInt(&number);
    if (!number)
        overdue = 0;
    AddParam(QStringLiteral("AsOfDate"), rptString, edtAsOfDate->text());
    AddParam(QStringLiteral("OverdueDays"), rptInteger, overdue);
    AddParam(QStringLiteral("ContactLogCategoryID1"), rptInteger, OptionValue(cbxContactLogCategory1));
    AddParam(QStringLiteral("ContactLogCategory1"), rptString, cbxContactLogCategory1->currentText());
    AddParam(QStringLiteral("ContactLogDate1"), rptString, edtContactLogDate1->text());
    AddParam(QStringLiteral("ContactLogCategoryID2"), rptInteger, OptionValue(cbxContactLogCategory2));
    AddParam(QStringLiteral("ContactLogCategory2"), rptString, cbxContactLogCategory2->currentText());
    AddParam(QStringLiteral("ContactLogDate2"), rptString, edtContactLogDate2->text());
    AddPlaceDescriptions();
    TKalmoraUser *user = LoginUser();
    // The contact-log days go out whether their edits are enabled or not.
    auto day = [](const QLineEdit *AEdit) {
        const QDate d = DateOf(AEdit);
        return d.isValid() ? d : QDate::currentDate();
    };
    // Names and values are matched by position, twelve of each, so a new argument must go in at
    // the same place in both lists. With no logged-in user the id sent is 0.
    AddDataSet(QStringLiteral("ARWorklist"),
               CreateQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("AccountsReceivableWorklist"),
                           {QStringLiteral("AsOfDate"), QStringLiteral("OverdueDays"), QStringLiteral("PayorID"),
                            QStringLiteral("DivisionID"), QStringLiteral("LocationID"), QStringLiteral("ZoneID"),
                            QStringLiteral("ContactLogCategoryID1"), QStringLiteral("ContactLogDate1"),
                            QStringLiteral("ContactLogCategoryID2"), QStringLiteral("ContactLogDate2"),
                            QStringLiteral("ActionID"), QStringLiteral("UserID")},
                           {day(edtAsOfDate), overdue, OptionValue(cbxPayor), OptionValue(cbxDivision), location,
                            OptionValue(cbxZone), OptionValue(cbxContactLogCategory1), day(edtContactLogDate1),
                            OptionValue(cbxContactLogCategory2), day(edtContactLogDate2), ReportID,
                            user ? user->ID() : 0}));
    // The base step comes last, once the parameters and the data set are in place.
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraAccountsReceivableWorkListReportLocal {
const TKalmoraModuleRegistrar<TKalmoraAccountsReceivableWorkListReportModule> Registrar;
} // namespace KalmoraAccountsReceivableWorkListReportLocal
