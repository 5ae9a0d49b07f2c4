/*
 * Prints what the appointment finder found, or a client's pending appointments, and exports the
 * former as CSV. The module carries the finder's criteria and the mode; the form reads both
 * through Choices, and IsPending decides which option group, query and parameters apply.
 * DialogShow applies the mode before the page is used. PrepareData then fetches the rows, adds
 * office headers in pending mode, and runs local SQL over the same rows for the reason and colour
 * summaries. GetExportList goes its own way: it queries again and builds the lines without
 * touching the report's data sets.
 */
#include "Classic/KalmoraApptSearchResultReport.h"

#include "FieldValue.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Kit/KalmoraReportResources.h"
#include "MemTable.h"
#include "Classic/Report.ClassicOptions.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace KalmoraApptSearchResultReportLocal {

const TKalmoraModuleRegistrar<TKalmoraApptSearchResultReportModule> Registrar;

const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);
// Each of these names serves twice: as the mode, compared with FSearchModule in IsPending, and as
// the function name sent to the report service. Changing one changes both.
const QString PendingModule = QStringLiteral("PendingAppointments");
const QString SearchModule = QStringLiteral("ApptSearchResult");

// The day of a context date; today when the finder gave none.
QDate DayOf(const QDateTime &AValue)
{
    return AValue.isValid() ? AValue.date() : QDate::currentDate();
}

} // namespace KalmoraApptSearchResultReportLocal

TKalmoraApptSearchResultReportForm::TKalmoraApptSearchResultReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    using namespace KalmoraClassicOptions;
    using namespace KalmoraApptSearchResultReportLocal;
    setObjectName(QStringLiteral("KalmoraApptSearchResultReportForm"));
    setWindowTitle(QStringLiteral("Appointment Search Results Options"));
    SetModuleID(TKalmoraApptSearchResultReportModule::ID());

    gbxDetails = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    gbxDetails->setObjectName(QStringLiteral("gbxDetails"));
    auto *details = new QVBoxLayout(gbxDetails);
    chkShowLastStatusChangeDetails =
        AddCheck(details, QStringLiteral(" Show last status change details"), "chkShowLastStatusChangeDetails", false);
    chkShowFindingDuration = AddCheck(details, QStringLiteral(" Show duration"), "chkShowFindingDuration", true);
    chkSuppressNotes = AddCheck(details, QStringLiteral(" Suppress appointment notes"), "chkSuppressNotes", false);
    chkShowFeeCode = AddCheck(details, QStringLiteral(" Show fee code"), "chkShowFeeCode", false);
    chkSummaryByReasons =
        AddCheck(details, QStringLiteral(" Summarize Cancel, No-Show, Rebook reasons"), "chkSummaryByReasons", false);
    chkShowSignature = AddCheck(details, QStringLiteral(" Show client signature"), "chkShowSignature", false);
    GeneralLayout->addWidget(gbxDetails);

    gbxPendingDetails = new QGroupBox(QStringLiteral("Details "), tabGeneral);
    gbxPendingDetails->setObjectName(QStringLiteral("gbxPendingDetails"));
    auto *pending = new QVBoxLayout(gbxPendingDetails);
    chkSuppressLocation =
        AddCheck(pending, QStringLiteral(" Suppress location printing"), "chkSuppressLocation", false);
    chkShowPendingDuration = AddCheck(pending, QStringLiteral(" Show duration"), "chkShowPendingDuration", false);
    chkSupressProviderInfo =
        AddCheck(pending, QStringLiteral(" Suppress provider info"), "chkSupressProviderInfo", false);
    chkShowJobTitle = AddCheck(pending, QStringLiteral(" Show Job Title"), "chkShowJobTitle", false);
    chkIncludeApptNotes =
        AddCheck(pending, QStringLiteral(" Include appointment notes"), "chkIncludeApptNotes", false);
    pending->addWidget(new QLabel(QStringLiteral("Comment to print on report:"), gbxPendingDetails));
    memPendingComment = new QPlainTextEdit(gbxPendingDetails);
    memPendingComment->setObjectName(QStringLiteral("memPendingComment"));
    memPendingComment->setMaximumHeight(80);
    pending->addWidget(memPendingComment);
    GeneralLayout->addWidget(gbxPendingDetails);
    GeneralLayout->addStretch();
    // The page starts in search mode. ApplySearchModule swaps the two groups later, when the
    // module's mode can be read.
    gbxPendingDetails->setVisible(false);
    SetAllowExport(true);

    // The clicked signal comes from the user's action and not from setChecked, so code that
    // changes this box must call UpdatePrintStyle itself. The box is watched because it decides
    // whether the job title can be chosen.
    connect(chkSupressProviderInfo, &QCheckBox::clicked, this, [this] { UpdatePrintStyle(); });
}

// Gives null when the form has no module or one of another class, as qobject_cast does for both.
// Callers therefore test the result or fall back on a default module.
TKalmoraApptSearchResultReportModule *TKalmoraApptSearchResultReportForm::Choices() const
{
    return qobject_cast<TKalmoraApptSearchResultReportModule *>(Module());
}

bool TKalmoraApptSearchResultReportForm::IsPending() const
{
    const TKalmoraApptSearchResultReportModule *m = Choices();
    // The comparison is exact and case-sensitive. An empty or unknown mode, or no module, counts
    // as the search result.
    return m && m->FSearchModule == KalmoraApptSearchResultReportLocal::PendingModule;
}

void TKalmoraApptSearchResultReportForm::ApplySearchModule()
{
    const bool pending = IsPending();
    // The one group shown sits at the top of the page.
    gbxDetails->setHidden(pending);
    gbxPendingDetails->setVisible(pending);
    SetAllowExport(!pending);
    // A tick left from search mode would otherwise stay set behind the disallowed export, so it is
    // cleared.
    if (pending)
        chkExport->setChecked(false);
    // Comes last because it reads which group is hidden and whether the export box is ticked, both
    // settled just above.
    UpdatePrintStyle();
}

void TKalmoraApptSearchResultReportForm::DialogShow()
{
    // The mode is read at show time and not in the constructor, because SearchModule is a property
    // that can be set after the form is built.
    ApplySearchModule();
}

void TKalmoraApptSearchResultReportForm::UpdatePrintStyle()
{
    chkShowJobTitle->setEnabled(!chkSupressProviderInfo->isChecked());
    // isHidden reports only the box's own state, not that of a parent, so the test also works
    // while the page is not yet on screen. isVisible would be false then.
    const bool exporting = !chkExport->isHidden() && chkExport->isChecked();
    // The export asks for no reason summary, so the choice is greyed while an export is ticked and
    // available. If the export box itself is disabled, its tick doesn't count here and the summary
    // stays open.
    chkSummaryByReasons->setEnabled(!(exporting && chkExport->isEnabled()));
    // The base class runs before the signature box is set, so the state given below is the one
    // that stays.
    TKalmoraReportDialog::UpdatePrintStyle();
    // A signature has no place in the export file.
    if (!gbxDetails->isHidden())
        chkShowSignature->setEnabled(!exporting);
}

QString TKalmoraApptSearchResultReportForm::GetFaxRecipientList()
{
    const TKalmoraApptSearchResultReportModule *m = Choices();
    if (!m)
        return QString();
    // An incident goes before a client, and ids of 0 or less count as not given. With incident 0
    // and client 7 the recipients of client 7 are asked for; with both at 0 the list is empty.
    if (m->FIncidentID > 0)
        return GetFaxRecipients(m->FIncidentID, 1);
    return m->FClientID > 0 ? GetFaxRecipients(m->FClientID, 2) : QString();
}

// Sends the finder's criteria to the report service under the function name given. The result is a
// raw pointer the caller must take over: GetExportList puts it in a unique_ptr, PrepareData hands
// it to AddDataSet. AShowSignature is text and not a bool because pending mode sends "X", a third
// value beside yes and no.
TDataSet *TKalmoraApptSearchResultReportForm::QueryAppointments(const QString &AFunc, const QString &AShowSignature,
                                                                bool ASummaryByReasons)
{
    using namespace KalmoraApptSearchResultReportLocal;
    // Without a module, a fresh one supplies the defaults: -1 for location, resource and division,
    // 0 for client and colour, and today for both days.
    TKalmoraApptSearchResultReportModule fallback;
    const TKalmoraApptSearchResultReportModule *m = Choices() ? Choices() : &fallback;
    TKalmoraUser *user = LoginUser();
    // Seventeen names and seventeen values are matched by position, so the two lists must change
    // together. Both dates lose their time of day: an end at 16:30 goes out as the start of that
    // same day.
    return OpenQuery(
        ServiceReport, AFunc,
        {QStringLiteral("LocationID"), QStringLiteral("ResourceID"), QStringLiteral("ClientID"),
         QStringLiteral("IncidentID"), QStringLiteral("DivisionID"), QStringLiteral("StatusOption"),
         QStringLiteral("Status"), QStringLiteral("ColorID"), QStringLiteral("StartDate"), QStringLiteral("EndDate"),
         QStringLiteral("NewAppointments"), QStringLiteral("IncludeDeletedAppointments"),
         QStringLiteral("IncludeDeletedResources"), QStringLiteral("UserID"), QStringLiteral("WebApptOnly"),
         QStringLiteral("ShowSignature"), QStringLiteral("SummaryByReasons")},
        {m->FLocationID, m->FResourceID, m->FClientID, m->FIncidentID, m->FDivisionID, m->FStatusOption, m->FStatus,
         m->FColorID, DayOf(m->FStartDate).startOfDay(), DayOf(m->FEndDate).startOfDay(), BoolToYN(m->FNewAppointments),
         BoolToYN(m->FShowDeletedAppointments), BoolToYN(m->FShowDeletedResources), user ? user->ID() : 0,
         BoolToYN(m->FShowWebApptOnly), AShowSignature, BoolToYN(ASummaryByReasons)});
}

QString TKalmoraApptSearchResultReportForm::ColorSummary(TDataSet *AColors)
{
    // An empty and a missing description are one "<N/A>" group; the rows
    // come sorted, so such groups lie side by side.
    QList<QPair<QString, int>> groups;
    // Rows with an empty description and 2 items, a missing one with 1, and "Blue" with 3 give the
    // groups "<N/A>" 3 and "Blue" 3, and so the text "<N/A> - 3, Blue - 3". No rows give an empty
    // text.
    for (AColors->First(); !AColors->Eof(); AColors->Next()) {
        QString name = FieldValue::Text(AColors, "COLOR_DESCRIPTION").trimmed();
        if (name.isEmpty())
            name = QStringLiteral("<N/A>");
        const int count = FieldValue::Integer(AColors, "COLOR_ITEMS");
        // Only the last group is compared, which is enough for sorted rows. In unsorted rows the
        // same name could appear twice in the text.
        if (!groups.isEmpty() && groups.last().first == name)
            groups.last().second += count;
        else
            groups.append({name, count});
    }
    QStringList pieces;
    for (const auto &g : groups)
        pieces << QStringLiteral("%1 - %2").arg(g.first).arg(g.second);
    return pieces.join(QStringLiteral(", "));
}

void TKalmoraApptSearchResultReportForm::AddOfficeHeaders(TDataSet *AAppointments)
{
    using namespace KalmoraApptSearchResultReportLocal;
    // One lookup serves the whole loop; each appointment then finds its office in it by id, which
    // saves a call to the service per row.
    std::unique_ptr<TDataSet> offices(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ReportTitleInfo"),
                                                {QStringLiteral("LocationID")}, {-1}));
    // If the lookup fails, the rows stay as the query returned them and the report still runs.
    if (!offices || !offices->Active())
        return;
    for (AAppointments->First(); !AAppointments->Eof(); AAppointments->Next()) {
        // A row whose office isn't in the lookup is left untouched, before Edit has been called on
        // it.
        if (!offices->Locate(QStringLiteral("ID"), FieldValue::Integer(AAppointments, "LOCATION_ID")))
            continue;
        AAppointments->Edit();
        const QString included = FieldValue::Text(offices.get(), "NAME_INCLUDED_IN_LOGO");
        // The company name is replaced only on an explicit "N". With another value, even an empty
        // one, the row keeps the name it came with.
        if (included == QLatin1String("N"))
            AAppointments->FieldByName(QStringLiteral("COMPANY_NAME"))->SetAsString(FieldValue::Text(offices.get(), "COMPANY_NAME"));
        AAppointments->FieldByName(QStringLiteral("LOCATION_ADDRESS"))
            ->SetAsString(GetReportHeaderAddress(FieldValue::Text(offices.get(), "STREET"), FieldValue::Text(offices.get(), "CITY"),
                                                 FieldValue::Text(offices.get(), "REGION"),
                                                 FieldValue::Text(offices.get(), "POSTAL_CODE"),
                                                 FieldValue::Integer(offices.get(), "COUNTRY_ID"),
                                                 FieldValue::Text(offices.get(), "WORK_PHONE"), FieldValue::Text(offices.get(), "FAX"),
                                                 FieldValue::Text(offices.get(), "EMAIL"), FieldValue::Text(offices.get(), "WEBSITE"),
                                                 true, 6));
        const QString hasLogo = FieldValue::Text(offices.get(), "HAS_LOGO");
        AAppointments->FieldByName(QStringLiteral("HAS_LOGO"))->SetAsString(hasLogo);
        AAppointments->FieldByName(QStringLiteral("NAME_INCLUDED_IN_LOGO"))->SetAsString(included);
        // The logo bytes are copied only when the office says it has one; HAS_LOGO is written
        // either way, so the two agree for the report.
        if (hasLogo == QLatin1String("Y"))
            AAppointments->FieldByName(QStringLiteral("LOGO"))
                ->SetAsBytes(offices->FieldByName(QStringLiteral("LOGO"))->AsBytes());
        AAppointments->Post();
    }
    // The loop leaves the cursor past the last row, so it is put back for whoever reads the rows
    // next.
    AAppointments->First();
}

// Collects parameters first, then data. It returns false when the query yields nothing; by then
// the parameters have been added but no data set has.
bool TKalmoraApptSearchResultReportForm::PrepareData(int AMode)
{
    using namespace KalmoraApptSearchResultReportLocal;
    TKalmoraApptSearchResultReportModule fallback;
    const TKalmoraApptSearchResultReportModule *m = Choices() ? Choices() : &fallback;
    const bool pending = IsPending();
    TKalmoraGlobalSettings *global = GlobalSettings();
    const QString dateFormat = QStringLiteral("dddd, MMMM dd, yyyy");
    // A running report disables the whole options page: a box counts as
    // enabled by its own state and its group's.
    const auto enabled = [this](const QCheckBox *ABox) { return ABox->isEnabledTo(tabGeneral); };
    // A greyed box may still be ticked, so its tick counts only while it is enabled. Both choices
    // belong to the search group and are forced off in pending mode.
    const bool showSignature = !pending && enabled(chkShowSignature) && chkShowSignature->isChecked();
    const bool summary = !pending && enabled(chkSummaryByReasons) && chkSummaryByReasons->isChecked();

    AddParam(QStringLiteral("SearchModule"), rptString, pending ? QStringLiteral("P") : QStringLiteral("S"));
    AddParam(QStringLiteral("ShowDuration"), rptBoolean,
             pending ? chkShowPendingDuration->isChecked() : chkShowFindingDuration->isChecked());
    // The tick counts only while the general tab is visible, since the user can't see or change it
    // otherwise.
    AddParam(QStringLiteral("ShowLastStatus"), rptBoolean,
             pgcOptions->isTabVisible(pgcOptions->indexOf(tabGeneral)) && chkShowLastStatusChangeDetails->isChecked());
    AddParam(QStringLiteral("ApptRebook"), rptString, global ? global->ApptRebookLabel() : QString());
    AddParam(QStringLiteral("ApptHold"), rptString, global ? global->ApptHoldLabel() : QString());
    AddParam(QStringLiteral("StartDate"), rptString, DayOf(m->FStartDate).toString(dateFormat));
    AddParam(QStringLiteral("EndDate"), rptString, DayOf(m->FEndDate).toString(dateFormat));
    AddParam(QStringLiteral("PendingComment"), rptString,
             pending ? memPendingComment->toPlainText().trimmed() : QString());
    AddParam(QStringLiteral("SuppressLocation"), rptBoolean, chkSuppressLocation->isChecked());
    AddParam(QStringLiteral("SuppressNotes"), rptBoolean, chkSuppressNotes->isChecked());
    AddParam(QStringLiteral("SupressProviderInfo"), rptBoolean, chkSupressProviderInfo->isChecked());
    AddParam(QStringLiteral("ShowJobTitle"), rptBoolean, enabled(chkShowJobTitle) && chkShowJobTitle->isChecked());
    AddParam(QStringLiteral("ShowFeeCode"), rptBoolean, chkShowFeeCode->isChecked());
    AddParam(QStringLiteral("IncludeApptNotes"), rptBoolean, chkIncludeApptNotes->isChecked());
    AddParam(QStringLiteral("ShowSignature"), rptBoolean, showSignature);
    AddParam(QStringLiteral("SummaryByReasons"), rptBoolean, summary);

    // FLocalSQL is a member and outlives one run, so the tables of an earlier run are dropped
    // before the new "Appointment" table goes in.
    FLocalSQL.Clear();
    TDataSet *rows = QueryAppointments(pending ? PendingModule : SearchModule,
                                       pending ? QStringLiteral("X") : BoolToYN(showSignature), summary);
    if (!rows)
        return false;
    // The office headers go in before the rows are handed on, so the
    // report and the summaries see them.
    if (pending)
        AddOfficeHeaders(rows);
    AddDataSet(QStringLiteral("Appointment"), rows);
    // The same rows serve the report and the local SQL under one name. The two summary queries
    // below select from "Appointment", so this must come before them.
    FLocalSQL.AddDataset(QStringLiteral("Appointment"), rows);
    // Without the summary, "and 1 = 0" lets no row through. The query still runs and yields an
    // empty data set with the same columns, so the report finds "SummaryByReasons" either way.
    const QString reasons = QStringLiteral("select NOTES, count(*) as TOTAL_ITEMS, sum(DURATION) as DURATION from "
                                           "Appointment where IS_VALID_REASON ") +
                            (summary ? QString() : QStringLiteral("and 1 = 0 ")) +
                            QStringLiteral("group by NOTES order by NOTES");
    // release gives up the pointer here, so the data set passes to the report and must not be
    // freed in this method.
    AddDataSet(QStringLiteral("SummaryByReasons"), FLocalSQL.Query(reasons).release());

    QString colors;
    if (!pending) {
        // The "order by" is needed by ColorSummary, which merges only neighbouring rows. Pending
        // mode skips the query and sends an empty text.
        std::unique_ptr<TMemTable> byColor = FLocalSQL.Query(
            QStringLiteral("select COLOR_DESCRIPTION, count(ID) as COLOR_ITEMS from Appointment group by "
                           "COLOR_DESCRIPTION order by COLOR_DESCRIPTION"));
        colors = ColorSummary(byColor.get());
    }
    AddParam(QStringLiteral("ColorSummary"), rptString, colors);
    // Puts the cursor back on the first row, wherever the steps above left it.
    rows->First();
    return TKalmoraReportDialog::PrepareData(AMode);
}

QString TKalmoraApptSearchResultReportForm::CsvValue(const QString &AValue)
{
    QString text = AValue;
    // Inner quotes are doubled before the outer pair is added, or the outer ones would be doubled
    // too. The text 5" brace becomes "5"" brace", and an empty value becomes a pair of quotes.
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString TKalmoraApptSearchResultReportForm::StatusText(const QString &AStatus) const
{
    TKalmoraGlobalSettings *global = GlobalSettings();
    // Hold and Rebook can be renamed in the global settings. An empty label, or no settings at
    // all, falls back on the built-in word.
    const auto label = [](const QString &AText, const char *AFallback) {
        return AText.isEmpty() ? QString::fromLatin1(AFallback) : AText;
    };
    // The status must be exactly one capital letter: "A" gives "Arrived", while "a", "AR" and an
    // empty text give "(Unknown)".
    if (AStatus.size() != 1)
        return QStringLiteral("(Unknown)");
    switch (AStatus.at(0).unicode()) {
    case 'A': return QStringLiteral("Arrived");
    case 'B': return QStringLiteral("Block");
    case 'C': return QStringLiteral("Complete");
    case 'H': return label(global ? global->ApptHoldLabel() : QString(), "Hold");
    case 'L': return QStringLiteral("Late");
    case 'N': return QStringLiteral("Did Not Attend");
    case 'P': return QStringLiteral("Pending");
    case 'R': return label(global ? global->ApptRebookLabel() : QString(), "Rebook");
    case 'T': return QStringLiteral("Therapist Cancelled");
    case 'X': return QStringLiteral("Client Cancelled");
    default: return QStringLiteral("(Unknown)");
    }
}

// Returns a new list that the caller must delete, or null when the query fails. A query that finds
// nothing still gives a list with the heading line. Signature and reason summary are switched off,
// whatever the page says.
QStringList *TKalmoraApptSearchResultReportForm::GetExportList()
{
    using namespace KalmoraApptSearchResultReportLocal;
    std::unique_ptr<TDataSet> rows(QueryAppointments(SearchModule, QStringLiteral("N"), false));
    if (!rows || !rows->Active())
        return nullptr;
    auto lines = std::make_unique<QStringList>();
    // The 23 headings stand in the same order as the values built in the loop below; a column must
    // be added or moved in both. They are already quoted where needed and don't pass through
    // CsvValue.
    lines->append(QStringLiteral(
        "\"Date of the Appointment\",\"Time of the Appointment\",Duration,Incident,\"Client/Description\",\"File "
        "Number\",\"Home Phone\",\"Work Phone\",\"Other Phone\",\"Billing Rule Payor #1\",\"Billing Rule Payor "
        "#2\",\"Provider First Name\",\"Provider Last Name\",\"Block Description\",\"Fee Code\",\"Appointment "
        "Status\",Colour,Comment,TELEHEALTH,\"At Home\",\"Home Email\",\"Work Email\",\"Added By\""));
    TDataSet *r = rows.get();
    // A column that is missing from the result, or null in a row, counts as false instead of
    // failing.
    const auto flag = [r](const char *AName) {
        TField *field = r->FindField(QString::fromLatin1(AName));
        return TKalmoraCustomReportResources::GetBoolString(field && !field->IsNull() && field->AsBoolean());
    };
    for (r->First(); !r->Eof(); r->Next()) {
        const QString status = FieldValue::Text(r, "STATUS");
        TField *date = r->FindField(QStringLiteral("SCHEDULE_DATE"));
        const int duration = FieldValue::Integer(r, "DURATION");
        // A duration of 45 is written as "45 mins" and 0 as an empty value. For a block, status
        // "B", the description fills both the client column and the block column; for other rows
        // the block column stays empty.
        const QStringList values{
            date && !date->IsNull() ? date->AsDateTime().date().toString(QStringLiteral("dddd, MMM dd, yyyy")) : QString(),
            TKalmoraCustomReportResources::GetTime(FieldValue::Integer(r, "START_TIME")),
            duration == 0 ? QString() : QString::number(duration) + QStringLiteral(" mins"),
            FieldValue::Text(r, "INCIDENT"),
            FieldValue::Text(r, "DESCRIPTION"),
            FieldValue::Text(r, "FILE_NUMBER"),
            FormatPhoneNumber(FieldValue::Text(r, "HOME_PHONE")),
            FormatPhoneNumber(FieldValue::Text(r, "WORK_PHONE")),
            FormatPhoneNumber(FieldValue::Text(r, "OTHER_PHONE")),
            FieldValue::Text(r, "PAYOR_1"),
            FieldValue::Text(r, "PAYOR_2"),
            FieldValue::Text(r, "FIRST_NAME"),
            FieldValue::Text(r, "LAST_NAME"),
            status == QLatin1String("B") ? FieldValue::Text(r, "DESCRIPTION") : QString(),
            FieldValue::Text(r, "FEE_CODE"),
            StatusText(status),
            FieldValue::Text(r, "COLOR_DESCRIPTION"),
            FieldValue::Text(r, "NOTES"),
            flag("WITH_TELEHEALTH"),
            flag("AT_HOME"),
            FieldValue::Text(r, "HOME_EMAIL"),
            FieldValue::Text(r, "WORK_EMAIL"),
            FieldValue::Text(r, "USER_NAME")};
        // Quoting each value keeps the columns apart, as the date itself contains commas and a
        // note may contain commas or line breaks.
        QStringList quoted;
        for (const QString &v : values)
            quoted << CsvValue(v);
        lines->append(quoted.join(QLatin1Char(',')));
    }
    return lines.release();
}
