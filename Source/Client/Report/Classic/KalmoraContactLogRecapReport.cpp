/*
 * Runs an options dialog that turns three filters and a date range into the parameters and the
 * query of a printed contact log. DialogShow fills the widgets the constructor built,
 * UpdatePrintStyle allows or blocks printing as the dates change, and PrepareData reads the
 * widgets back. The contact is not chosen here but comes from the dialog's module through
 * ContactID. The choice between noted and follow-up date decides how strict the dates are: noted
 * dates need a complete range before printing, follow-up dates may leave either end open.
 */
#include "Classic/KalmoraContactLogRecapReport.h"

#include "DB.h"
#include "KalmoraClasses.User.h"
#include "Modules/OrbelCustomModule.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

TKalmoraContactLogRecapReportForm::TKalmoraContactLogRecapReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraContactLogRecapReportForm"));
    setWindowTitle(QStringLiteral("Contact Log Recap Options"));
    auto *show = new QGroupBox(QStringLiteral("Show Options"), tabGeneral);
    auto *showForm = new QFormLayout(show);
    cbxCategory = new QComboBox(show);
    cbxCategory->setObjectName(QStringLiteral("cbxCategory"));
    cbxAssignedBy = new QComboBox(show);
    cbxAssignedBy->setObjectName(QStringLiteral("cbxAssignedBy"));
    cbxResponsibleParty = new QComboBox(show);
    cbxResponsibleParty->setObjectName(QStringLiteral("cbxResponsibleParty"));
    showForm->addRow(QStringLiteral("  Contact Log Category"), cbxCategory);
    showForm->addRow(QStringLiteral("  Assigned by"), cbxAssignedBy);
    showForm->addRow(QStringLiteral("  Responsible Party"), cbxResponsibleParty);
    GeneralLayout->addWidget(show);

    auto *range = new QGroupBox(QStringLiteral("Report Date Range"), tabGeneral);
    auto *rangeForm = new QFormLayout(range);
    edtStartDate = new QLineEdit(range);
    edtStartDate->setObjectName(QStringLiteral("edtStartDate"));
    edtEndDate = new QLineEdit(range);
    edtEndDate->setObjectName(QStringLiteral("edtEndDate"));
    rangeForm->addRow(QStringLiteral("  Show contact log from"), edtStartDate);
    rangeForm->addRow(QStringLiteral("to"), edtEndDate);
    rbxByNoteDate = new QRadioButton(QStringLiteral(" Show all log entries with a noted dated during this period"), range);
    rbxByNoteDate->setObjectName(QStringLiteral("rbxByNoteDate"));
    // Checked before the signals are connected below, so this first change runs no handler.
    rbxByNoteDate->setChecked(true);
    rbxByFollowupDate =
        new QRadioButton(QStringLiteral(" Show all log entries with a follow-up dated during this period"), range);
    rbxByFollowupDate->setObjectName(QStringLiteral("rbxByFollowupDate"));
    rangeForm->addRow(rbxByNoteDate);
    rangeForm->addRow(rbxByFollowupDate);
    GeneralLayout->addWidget(range);

    auto *details = new QGroupBox(QStringLiteral("Details"), tabGeneral);
    auto *detailsLayout = new QVBoxLayout(details);
    chkIncludeResponsibleParty = new QCheckBox(QStringLiteral(" Include responsible party"), details);
    chkIncludeResponsibleParty->setObjectName(QStringLiteral("chkIncludeResponsibleParty"));
    detailsLayout->addWidget(chkIncludeResponsibleParty);
    GeneralLayout->addWidget(details);
    GeneralLayout->addStretch();

    connect(edtStartDate, &QLineEdit::textChanged, this, [this] { UpdatePrintStyle(); });
    connect(edtEndDate, &QLineEdit::textChanged, this, [this] { UpdatePrintStyle(); });
    // One connection serves both buttons: they share a parent and so exclude each other, and
    // choosing either one toggles this one.
    connect(rbxByNoteDate, &QRadioButton::toggled, this, [this] { UpdatePrintStyle(); });
}

int TKalmoraContactLogRecapReportForm::ContactID() const
{
    TKCustomModule *module = Module();
    // A context that is no number comes back from toInt as 0, so only a value above 0 names a
    // contact; GetFaxRecipientList tests for just that.
    return module && module->ContextExists(QStringLiteral("ContactID"))
               ? module->GetContexts(QStringLiteral("ContactID")).toInt()
               : -1;
}

void TKalmoraContactLogRecapReportForm::DialogShow()
{
    // Written in the same format that UpdatePrintStyle and PrepareData parse with; a different
    // format here would leave the dialog with dates it cannot read back.
    const QString today = QDate::currentDate().toString(ReportDateFormat());
    // On a first showing this runs UpdatePrintStyle while the end is still blank, which blocks
    // printing; the next line completes the range and allows it again.
    edtStartDate->setText(today);
    edtEndDate->setText(today);
    FillOptionList(cbxCategory, CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Description"),
                               {QStringLiteral("COMMENT_CATEGORY"), -1}));
    // Fetched once because both user combos offer the same list.
    const QVariant users = CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Users"));
    FillOptionList(cbxAssignedBy, users);
    FillOptionList(cbxResponsibleParty, users);
    AddItemAllToOptionList(cbxCategory, QStringLiteral("All Categories"), true);
    AddItemAllToOptionList(cbxAssignedBy, QStringLiteral("All Users"), true);
    AddItemAllToOptionList(cbxResponsibleParty, QStringLiteral("All Responsible Parties"), true);
    // A user who sees only his own entries and is no provider reports his own.
    if (TKalmoraUser *user = LoginUser(); user && user->ViewType() == QLatin1String("S") && user->ProviderID() <= 0) {
        // The row is looked up by the user's ID kept as item data, since the added all-entry means
        // row numbers do not follow the user list; -1 means the user is not in it.
        const int at = cbxAssignedBy->findData(user->ID());
        if (at >= 0)
            cbxAssignedBy->setCurrentIndex(at);
        cbxAssignedBy->setEnabled(false);
    }
}

// Runs on each edit of a date and each switch of the date choice. With noted dates, 3/1/2024 to
// 2/1/2024 blocks printing because the start lies after the end, while the same day at both ends
// is allowed. With follow-up dates the typed text is not checked at all.
void TKalmoraContactLogRecapReportForm::UpdatePrintStyle()
{
    bool enabled = true;
    if (rbxByNoteDate->isChecked()) {
        const QDate start = QDate::fromString(edtStartDate->text().trimmed(), ReportDateFormat());
        const QDate end = QDate::fromString(edtEndDate->text().trimmed(), ReportDateFormat());
        // Both ends are needed, as in every other classic dialog.
        enabled = start.isValid() && end.isValid() && start <= end;
    }
    SetPrintEnabled(enabled);
    TKalmoraReportDialog::UpdatePrintStyle();
}

QString TKalmoraContactLogRecapReportForm::GetFaxRecipientList()
{
    // Without a contact the list is empty and no recipients are looked up.
    return ContactID() > 0 ? GetFaxRecipients(ContactID(), 2) : QString();
}

// Collects the choices in two forms: readable text as report parameters, and IDs and dates as
// query arguments. The base class runs last, when both have been added.
bool TKalmoraContactLogRecapReportForm::PrepareData(int AMode)
{
    const QString startText = edtStartDate->text().trimmed(), endText = edtEndDate->text().trimmed();
    const QDate start = QDate::fromString(startText, ReportDateFormat()), end = QDate::fromString(endText, ReportDateFormat());
    int dateType;
    QVariant startDate, endDate;
    if (rbxByNoteDate->isChecked()) {
        // -1 marks a search by noted date, apart from the 0 to 3 used for follow-up dates. An
        // unreadable end falls back to today, so this search is always bounded on both sides.
        dateType = -1;
        startDate = start.isValid() ? start : QDate::currentDate();
        endDate = end.isValid() ? end : QDate::currentDate();
    } else {
        // A missing end is sent as the number 0 instead of a date. Both branches are wrapped in
        // QVariant because a QDate and an int have no common type.
        startDate = start.isValid() ? QVariant(start) : QVariant(0);
        endDate = end.isValid() ? QVariant(end) : QVariant(0);
        // Tells the query which ends count: 3 for both, 2 for the end only, 1 for the start only,
        // 0 for neither. A start of 3/1/2024 with a blank end gives type 1, that start date and 0
        // as the end.
        dateType = start.isValid() && end.isValid() ? 3 : end.isValid() ? 2 : start.isValid() ? 1 : 0;
    }
    // -1 stands for the all-entry in each combo; the descriptions below test for it, and the query
    // receives it unchanged.
    const int category = OptionValue(cbxCategory), author = OptionValue(cbxAssignedBy), responsible = OptionValue(cbxResponsibleParty);
    AddParam(QStringLiteral("DateType"), rptInteger, dateType);
    // The report gets the dates as typed, while the query further down gets the parsed values.
    AddParam(QStringLiteral("StartDate"), rptString, startText);
    AddParam(QStringLiteral("EndDate"), rptString, endText);
    AddParam(QStringLiteral("IncludeResponsibleParty"), rptBoolean, chkIncludeResponsibleParty->isChecked());
    AddParam(QStringLiteral("CategoryDesc"), rptString,
             category == -1 ? QStringLiteral("All Categories") : QStringLiteral("Category: ") + cbxCategory->currentText());
    AddParam(QStringLiteral("AssignedbyDesc"), rptString,
             author == -1 ? QStringLiteral("All Users") : QStringLiteral("Assigned by: ") + cbxAssignedBy->currentText());
    AddParam(QStringLiteral("ResponsiblePartyDesc"), rptString,
             responsible == -1 ? QStringLiteral("All Responsible Parties")
                               : QStringLiteral("Responsible Party: ") + cbxResponsibleParty->currentText());
    // Names and values pair up by position, 14 of each, so an argument must be added or removed in
    // both lists at the same place. The bare 0 after the dates is DisplayOrder, for instance, and
    // the -1 before ReportID is LocationID.
    TDataSet *query = CreateQuery(
        QLatin1String(KalmoraServiceNames::Report), QStringLiteral("ContactLog"),
        {QStringLiteral("ContactID"), QStringLiteral("ContactType"), QStringLiteral("DateType"),
         QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("DisplayOrder"),
         QStringLiteral("CategoryID"), QStringLiteral("IncludeNoFollowUpDate"), QStringLiteral("IncludePhoneNumber"),
         QStringLiteral("LocationID"), QStringLiteral("ActionID"), QStringLiteral("SecurityUserID"),
         QStringLiteral("AssignedByID"), QStringLiteral("ResponsiblePartyID")},
        {ContactID(), QStringLiteral("**"), dateType, startDate, endDate, 0, category, QStringLiteral("Y"),
         QStringLiteral("N"), -1, ReportID, LoginUser() ? LoginUser()->ID() : -1, author, responsible});
    AddDataSet(QStringLiteral("ContactLogRecap"), query);
    return TKalmoraReportDialog::PrepareData(AMode);
}

namespace KalmoraContactLogRecapReportLocal {
// Constructed with the program's static objects, not by a call. Being const it has internal
// linkage, so in a header it would exist once for each source file including it.
const TKalmoraModuleRegistrar<TKalmoraContactLogRecapReportModule> Registrar;
} // namespace KalmoraContactLogRecapReportLocal
