/*
 * Builds the option rows that receivable screens have in common and turns their state into report
 * values. The free functions create controls, return them through pointer arguments and give back
 * a group or layout for the caller to place. The form class adds a check of required lists and the
 * copying of the contact log category, both of which go by whether a list is enabled.
 */
#include "Modules/Finances/Report.UI.ReceivableOptions.h"

#include "Calendar/OrbelCalendars.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "Kit/Report.UI.Controls.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "Variants.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <tuple>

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

// The fourth button needs no argument: 4 is the result whenever none of the first three is
// checked, so it also stands for a group with no choice made.
int KalmoraReceivableOptions::ReportType(const QRadioButton *AAllByClient, const QRadioButton *AClientOnly,
                                         const QRadioButton *AAllByPayor)
{
    return AAllByClient->isChecked() ? 1 : AClientOnly->isChecked() ? 2 : AAllByPayor->isChecked() ? 3 : 4;
}

// The edit belongs to AParent, but the returned layout and the label after the edit have no parent
// until the caller installs the layout in a widget.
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

void KalmoraReceivableOptions::CloseAttendanceSpan(QDate &AFrom, const QDate &ATo)
{
    // An end of 31 March without a start gives a start of 1 April, so no day fits. Without an end
    // the start is cleared too, even if it was filled in.
    if (!AFrom.isValid() || !ATo.isValid())
        AFrom = ATo.isValid() ? ATo.addDays(1) : QDate();
}

bool TKalmoraReceivableOptionsFormW::RequiredLists(std::initializer_list<std::pair<TKComboBox *, const char *>> ALists)
{
    // The order of the lists is the order of the messages, because the first failure ends the
    // check. Disabled lists may stay empty.
    for (const auto &[combo, message] : ALists)
        if (combo->isEnabled() && !CheckRequired(combo, combo->AsValue(), QLatin1String(message)))
            return false;
    return true;
}

void TKalmoraReceivableOptionsFormW::CopyContactLogCategory(int &AID, QString &AName) const
{
    if (cbxContactLogCategory->isEnabled())
        CopyShownChoices({{cbxContactLogCategory, &AID, &AName}});
    else
        std::tie(AID, AName) = std::pair(-2, QString());
}
