/*
 * Drives the options screen for the resource day report: one date, a set of switches, a location
 * and a resource. The resource list depends on the location, so it is reloaded when the location
 * changes and once at the end of view initialisation. Its lines are caption=value text, where a
 * negative value marks a heading that is drawn specially. Loading and applying the switches both
 * walk the report's flag table and find check boxes by object name. The signed-in user decides the
 * starting location and how free the resource choice is.
 */
#include "Report.UI.ResourceDayAtAGlance.h"

#include "Calendar/OrbelCalendars.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Report.ResourceDayAtAGlance.h"
#include "Report.UI.Controls.h"
#include "SOAGlobals.h"
#include "Shell/KalmoraModule.h"
#include "Variants.h"

#include <QCheckBox>
#include <QDate>
#include <QDomDocument>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QScopeGuard>

namespace ReportUIResourceDayAtAGlanceLocal {

const TKalmoraModuleRegistrar<TKalmoraResourceDayAtAGlanceReportModule> Registrar;

// A heading of the resource list (a negative value): bold over a rule across
// the entry, still selectable.
void DrawHeading(QPainter &ACanvas, const QRect &ARect, const QString &AName, bool ASelected)
{
    ACanvas.fillRect(ARect, ASelected ? QPalette().color(QPalette::Highlight) : QColor(Qt::white));
    const QColor ink = ASelected ? QColor(Qt::white) : QColor(Qt::black);
    ACanvas.setPen(ink);
    // With top 40 and height 20 the rule lies at 50, and a caption box 14 high then starts at 43,
    // centred on it.
    const int middle = ARect.top() + ARect.height() / 2;
    ACanvas.drawLine(ARect.left(), middle, ARect.right(), middle);
    QFont bold = ACanvas.font();
    bold.setBold(true);
    ACanvas.setFont(bold);
    const QString text = u' ' + AName + u' ';
    // The rectangle from the font metrics is relative to the text baseline, so it is moved into
    // the entry before use. The spaces around the name keep the rule clear of the letters.
    QRect box = ACanvas.fontMetrics().boundingRect(text);
    box.moveTo(ARect.left() + 4, middle - box.height() / 2);
    // Paints out the rule behind the caption in the row's own background, so it must come after
    // the line and before the text.
    ACanvas.fillRect(box, ASelected ? QPalette().color(QPalette::Highlight) : QColor(Qt::white));
    ACanvas.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    if (ASelected) {
        ACanvas.setPen(QPen(ink, 1, Qt::DotLine));
        ACanvas.drawRect(ARect.adjusted(0, 0, -1, -1));
    }
}

} // namespace ReportUIResourceDayAtAGlanceLocal

TKalmoraResourceDayAtAGlanceReportModuleForm::TKalmoraResourceDayAtAGlanceReportModuleForm(QObject *AOwner,
                                                                                           QWidget *AParent)
    : TKalmoraResourceDayAtAGlanceReportModuleForm(AOwner, AParent, u"M_423", QStringLiteral("Resource Day at-a-Glance"))
{
}

TKalmoraResourceDayAtAGlanceReportModuleForm::TKalmoraResourceDayAtAGlanceReportModuleForm(QObject *AOwner,
                                                                                           QWidget *AParent,
                                                                                           const char16_t *AModuleName,
                                                                                           const QString &AReportTitle)
    : TKalmoraReportOptionDialogModuleForm(AOwner, AParent), FReportTitle(AReportTitle)
{
    setWindowTitle(QString::fromLatin1(KalmoraReportModuleRow(AModuleName).OptionsCaption));
    // Creates both combos, so it must come before the site switch and the handlers that use them.
    BuildGeneralPage();
    ApplySiteSwitch(cbxLocation);
    cbxLocation->OnChange = [this](QObject *) { LoadResources(cbxLocation->AsInteger()); };
    // Takes over drawing for headings only. A line valued -2 is a heading; 0, 7 or text that is
    // not a number returns early with AHandled unchanged, which leaves the entry to the list's own
    // drawing.
    cbxResource->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int AIndex, bool ASelected, QRect &ARect, int &,
                                         bool &AHandled) {
        const QString line = cbxResource->Items()->Strings(AIndex);
        bool number = false;
        const int id = TKCustomComboBox::ValuePart(line).toInt(&number);
        if (!number || id >= 0)
            return;
        ReportUIResourceDayAtAGlanceLocal::DrawHeading(ACanvas, ARect, cbxResource->DisplayCaption(line.section(u'=', 0, 0)),
                                                       ASelected);
        AHandled = true;
    };
}

TKalmoraReportClass TKalmoraResourceDayAtAGlanceReportModuleForm::KalmoraReportClass() const
{
    return &KalmoraReportClassOf<TKalmoraResourceDayAtAGlanceReport>;
}

void TKalmoraResourceDayAtAGlanceReportModuleForm::BuildGeneralPage()
{
    using namespace KalmoraReportControls;
    auto *date = new QGroupBox(QStringLiteral("Report Date "));
    auto *row = new QHBoxLayout(date);
    edtProduceDate = Named(new TKCalendarEdit(date), "edtProduceDate");
    row->addWidget(CaptionFor(edtProduceDate, QStringLiteral("  Produce for")));
    row->addWidget(edtProduceDate, 1);
    // Each quoted name has to match a Check name in Flags(), because LoadOptions and ApplyOptions
    // look the boxes up by that name and not through these members.
    QGroupBox *incident = ButtonGroup<QCheckBox>(
        QStringLiteral("Incident Information "),
        {{&chkSuppressIncidentInfo, "chkSuppressIncidentInfo", " Suppress incident info"},
         {&chkIncludeBalances, "chkIncludeBalances", " Include outstanding patient balances"},
         {&chkIncludeFundingLimits, "chkIncludeFundingLimits", " Include funding limits"},
         {&chkSuppressPhoneNumber, "chkSuppressPhoneNumber", " Suppress phone #s"},
         {&chkShowDivisionInfo, "chkShowDivisionInfo", " Show division info"},
         {&chkShowClientAddress, "chkShowClientAddress", " Show client address info"},
         {&chkShowClientNotes, "chkShowClientNotes", " Show client notes"},
         {&chkIncludeReferringPhysician, "chkIncludeReferringPhysician", " Include referring physician"},
         {&chkShowColorScheme, "chkShowColorScheme", " Show color scheme"},
         {&chkShowFeeCode, "chkShowFeeCode", " Show fee code"},
         {&chkIncludeFutureAppts, "chkIncludeFutureAppts", " Include # of future appointments booked"},
         {&chkShowDiagnosisInfo, "chkShowDiagnosisInfo", " Show injury-related info"},
         {&chkShowOverdueEval, "chkShowOverdueEval", " Only show overdue evaluations"},
         {&chkIncludeEmails, "chkIncludeEmails", " Include client Email addresses"},
         {&chkIncludeBirthdate, "chkIncludeBirthdate", " Include client's birthdate"}});
    chkIncludeFundingLimits->setChecked(true);
    chkShowDivisionInfo->setChecked(true);
    tshGeneral = AddGeneralPage(pgcOptions, {date, incident, BuildShowGroup()});
}

QWidget *TKalmoraResourceDayAtAGlanceReportModuleForm::BuildShowGroup()
{
    return KalmoraReportControls::ListGroup(QStringLiteral("Show Options "), {{&cbxLocation, "cbxLocation", "  Location"},
                                                                             {&cbxResource, "cbxResource", "  Resource"}});
}

// True only for a signed-in user with a provider of at least 1, self reports on and a view type
// other than A. The read-only rule in view initialisation does not ask about self reports, so a
// user can have a read-only list that still offers All Resources.
bool TKalmoraResourceDayAtAGlanceReportModuleForm::LimitedToOwnResources() const
{
    const TKalmoraUser *user = LoginUser();
    return user && user->ViewType() != u"A" && user->SelfReports() && user->ProviderID() >= 1;
}

void TKalmoraResourceDayAtAGlanceReportModuleForm::LoadResources(int ALocationID)
{
    if (ALocationID == -1) {
        cbxResource->SetItems(QStringList());
        return;
    }
    if (ReportModuleID() < 0)
        return;
    const TKalmoraUser *user = LoginUser();
    // A reply that is not a JSON array becomes an empty one, so the loop below adds nothing. A
    // missing user is sent as -1.
    const QJsonArray answer =
        ParseJSONValue(VarToStr(CallFunc(QStringLiteral("SERVICE_REPORT"), QStringLiteral("ReportResources"),
                                         {ALocationID, QString(), QStringLiteral("N"), user ? user->ID() : -1})))
            .toArray();
    QStringList lines;
    // Users limited to their own resources get no All entry, so their list starts with the first
    // resource returned.
    if (!LimitedToOwnResources())
        lines << QStringLiteral("<%1>=0").arg(QStringLiteral("All Resources"));
    for (const QJsonValue &element : answer) {
        if (!element.isObject() || element[QStringLiteral("resourcetype")].toInt() == 3)
            continue;
        // Description Room A with id 7 gives the line Room A=7. A negative id makes the line a
        // heading for the drawing handler.
        lines << element[QStringLiteral("description")].toString() + u'=' +
                     QString::number(element[QStringLiteral("id")].toInt());
    }
    cbxResource->SetItems(lines);
    // Keeps a selection that SetItems left in place; otherwise picks the first line, which is All
    // Resources when that entry was added.
    if (cbxResource->ItemIndex() < 0 && !lines.isEmpty())
        cbxResource->SetItemIndex(0);
    cbxResource->setEnabled(lines.size() > 1);
}

void TKalmoraResourceDayAtAGlanceReportModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                  TKCustomModule *AModule)
{
    TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    const TKalmoraUser *user = LoginUser();
    chkShowOverdueEval->setEnabled(user && user->Settings() && user->Settings()->ScheduleShowDatesOnReport());
    edtProduceDate->SetAsDate(QDate::currentDate());
    cbxLocation->SetItems(ListLines(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("UserLocations"),
                                    {ReportModuleID(), user ? user->ID() : -1}));
    if (cbxLocation->Items()->Count() > 0) {
        // Starts on the login location. If that is not among the listed locations the index stays
        // below 0 and the first one is taken instead.
        cbxLocation->SetAsValue(QString::number(user ? user->LoginLocationID() : 0));
        if (cbxLocation->ItemIndex() < 0)
            cbxLocation->SetItemIndex(0);
    }
    ApplySiteSwitch(cbxLocation);
    // A user tied to a provider and not seeing everyone's book keeps the list read-only.
    cbxResource->SetReadOnly(user && user->ViewType() != u"A" && user->ProviderID() > 0);
    // Called directly so the resources match the location even if setting it from code raised no
    // change event.
    LoadResources(cbxLocation->AsInteger());
}

void TKalmoraResourceDayAtAGlanceReportModuleForm::LoadOptions(const QDomDocument &AXml)
{
    TKalmoraReportOptionDialogModuleForm::LoadOptions(AXml);
    FUpdating = true;
    const auto done = qScopeGuard([this] { FUpdating = false; });
    // Driven by the table, so a new flag is restored without a change here, provided its box
    // carries the listed name.
    for (const auto &flag : TKalmoraCustomResourceDayAtAGlanceReport::Flags())
        LoadOptionValue(AXml, QLatin1String(flag.Node), findChild<QCheckBox *>(QLatin1String(flag.Check)));
}

bool TKalmoraResourceDayAtAGlanceReportModuleForm::ApplyOptions(TKalmoraCustomReport *AReport,
                                                                TKalmoraReportState AState)
{
    // An invalid date is passed on as empty text, so the required check treats it as missing. The
    // checks run in order, and the first failure ends them with the report untouched.
    if (!CheckRequired(edtProduceDate, edtProduceDate->AsDate().isValid() ? edtProduceDate->AsValue() : QString(),
                       QStringLiteral("Produce date is missing.")) ||
        !CheckLocationRights(cbxLocation,
                             QStringLiteral("You are not allowed to access %1 report at this location.").arg(FReportTitle)) ||
        !CheckRequired(cbxResource, cbxResource->AsValue(), QStringLiteral("Resource is missing.")))
        return false;
    if (auto *report = ReportOfClass<TKalmoraCustomResourceDayAtAGlanceReport>(AReport)) {
        report->ProduceDate = edtProduceDate->AsDate();
        // Field is a pointer to a report member. Each flag needs a box on this form, because the
        // lookup result is used directly. The overdue assignment has to follow the loop, or the
        // plain tick could overwrite its stricter value.
        for (const auto &flag : TKalmoraCustomResourceDayAtAGlanceReport::Flags())
            report->*flag.Field = findChild<QCheckBox *>(QLatin1String(flag.Check))->isChecked();
        // The overdue filter is the user setting's to allow: a box the setting
        // disabled sends "N" even when saved options ticked it.
        report->ShowOverdueEval = chkShowOverdueEval->isChecked() && chkShowOverdueEval->isEnabled();
        report->LocationID = cbxLocation->AsInteger();
        report->LocationName = cbxLocation->AsText();
        report->ResourceID = cbxResource->AsInteger();
        report->ResourceName = cbxResource->AsText();
    }
    return TKalmoraReportOptionDialogModuleForm::ApplyOptions(AReport, AState);
}
