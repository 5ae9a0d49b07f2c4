/*
 * Supplies shared pieces for receivable report screens: builders for option controls, the mapping
 * from report type buttons to a number, and the filling and checking of lists. Builders hand
 * controls back through pointer arguments, and the caller keeps those pointers for later calls.
 * List filling accepts null for a list a screen lacks, whereas the required check uses the
 * pointers it is given directly, so its caller must pass real lists.
 */
#include "Report.UI.ReceivableOptions.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Report.UI.Controls.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

using namespace KalmoraReportControls;

QGroupBox *KalmoraReceivableOptions::ReportTypeGroup(QRadioButton **AAllByClient, QRadioButton **AClientOnly,
                                                     QRadioButton **AAllByPayor, QRadioButton **APayorOnly)
{
    return ButtonGroup<QRadioButton>(
        QStringLiteral("Report Type "),
        {{AAllByClient, "rbxShowAllByClient", " Show client and payor A/R by client"},
         {AClientOnly, "rbxShowClientOnly", " Show client A/R only"},
         {AAllByPayor, "rbxShowAllByPayor", " Show client and payor A/R by payor"},
         {APayorOnly, "rbxShowPayorOnly", " Show payor A/R only"}});
}

// The fourth button is not passed because 4 is the result when none of the other three is checked.
// The codes follow the button order in ReportTypeGroup.
int KalmoraReceivableOptions::ReportType(const QRadioButton *AAllByClient, const QRadioButton *AClientOnly,
                                         const QRadioButton *AAllByPayor)
{
    return AAllByClient->isChecked() ? 1 : AClientOnly->isChecked() ? 2 : AAllByPayor->isChecked() ? 3 : 4;
}

// The returned line has no parent layout, so the caller must add it to one, which also gives its
// labels a parent. Days run from 0 to 99999.
QHBoxLayout *KalmoraReceivableOptions::OverDueLine(QWidget *AParent, QSpinBox **AEdit, const QString &ACaption,
                                                   const QString &AAfter)
{
    *AEdit = Named(new QSpinBox(AParent), "edtOverDueDays");
    (*AEdit)->setRange(0, 99999);
    auto *line = new QHBoxLayout;
    line->addWidget(CaptionFor(*AEdit, ACaption));
    line->addWidget(*AEdit);
    line->addWidget(new QLabel(AAfter));
    return line;
}

QHBoxLayout *KalmoraReceivableOptions::AttendanceLine(QWidget *AParent, TKCalendarEdit **AFrom, TKCalendarEdit **ATo)
{
    *AFrom = Named(new TKCalendarEdit(AParent), "edtScheduleFrom");
    *ATo = Named(new TKCalendarEdit(AParent), "edtScheduleTo");
    return SpanLine(*AFrom, QStringLiteral("  Only show clients attending between"), *ATo, QStringLiteral("  and"));
}

// Leaves two valid dates alone. With only an end date, say 10 March, the start becomes 11 March, a
// span that holds no day. With no end date the start is cleared, so a lone start is dropped.
void KalmoraReceivableOptions::CloseAttendanceSpan(QDate &AFrom, const QDate &ATo)
{
    if (!AFrom.isValid() || !ATo.isValid())
        AFrom = ATo.isValid() ? ATo.addDays(1) : QDate();
}

void TKalmoraReceivableOptionsFormW::FillReceivableLists(const TReceivableLists &ALists)
{
    const QString lookup = QStringLiteral("SERVICE_LOOKUP");
    const TKalmoraUser *user = LoginUser();
    const TKalmoraGlobalResources *global = GlobalResources();
    // The filler runs before the All entry is added, because SetItems replaces the list and would
    // wipe that entry out.
    const auto fill = [&](TKComboBox *ACombo, const char *AAll, const auto &AFiller) {
        if (!ACombo)
            return;
        AFiller(ACombo);
        if (AAll)
            AddItemAllToOptionList(ACombo, QLatin1String(AAll), true);
    };
    const auto lookupList = [&](const char *AFunc, const QVariantList &AArgs = {}, const char *ANone = nullptr) {
        // Captures by copy, since the returned filler runs after this call's own arguments have
        // gone.
        return [=, this](TKComboBox *ACombo) {
            ACombo->SetItems(ListLines(lookup, QLatin1String(AFunc), AArgs));
            // Inserted after SetItems, which would otherwise replace it; the =0 part of the line
            // makes its value 0.
            if (ANone)
                ACombo->Items()->Insert(0, QLatin1String(ANone));
        };
    };
    const auto division = [this](const QVariantList &AArgs) {
        return [=, this](TKComboBox *ACombo) { FillDivisionList(ACombo, AArgs, false); };
    };
    fill(ALists.Payor, "All Payors", lookupList("Contact", {QStringLiteral("PA")}));
    // Without caches the list gets empty text, and without a user the lookup is made for location
    // 0.
    fill(ALists.Client, "All Clients", [&](TKComboBox *ACombo) {
        ACombo->SetItems(VarToLines(Caches() ? Caches()->LookupClientGroupNames(user ? user->LoginLocationID() : 0,
                                                                                QStringLiteral("CG"))
                                             : QString()));
    });
    fill(ALists.PayorBillingKind, "All Billing Kinds", lookupList("PayorBillingKind", {global ? global->CountryID() : 0}));
    // A null All caption means nothing is added here beyond what the provider filler puts in.
    fill(ALists.Provider, nullptr, [this](TKComboBox *ACombo) { FillProviderList(ACombo); });
    fill(ALists.Adjuster, "All Adjusters", lookupList("Contact", {QStringLiteral("AJ")}));
    fill(ALists.CollectionStatus, "All Collection Status",
         lookupList("Description", {QStringLiteral("COLLECTION_STATUS"), -1}, "<NO COLLECTION STATUS>=0"));
    fill(ALists.CollectionRep, "All Collection Representatives", lookupList("Providers", {-1}));
    fill(ALists.ContactLogCategory, "All Categories", lookupList("CommentCategory", {}, "<NONE>=0"));
    fill(ALists.Division, "All Divisions", division({QStringLiteral("DIVISION"), -1}));
    fill(ALists.Network, "All Networks", division({QStringLiteral("NETWORK"), -1}));
    fill(ALists.Location, nullptr,
         [&](TKComboBox *ACombo) { FillLocationList(ACombo, {ReportModuleID(), user ? user->ID() : 0}); });
    fill(ALists.Zone, "All Zones", division({QStringLiteral("ZONE")}));
}

// Stops at the first enabled list without a value, so the order given decides which message the
// user meets first. Disabled lists are skipped.
bool TKalmoraReceivableOptionsFormW::RequiredLists(std::initializer_list<std::pair<TKComboBox *, const char *>> ALists)
{
    for (const auto &[combo, message] : ALists)
        if (combo->isEnabled() && !CheckRequired(combo, combo->AsValue(), QLatin1String(message)))
            return false;
    return true;
}
