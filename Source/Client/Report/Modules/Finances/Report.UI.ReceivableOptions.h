// The option steps the receivable screens share (accounts receivable, unpaid
// services, payment application): the report type by client or payor, the
// over-days and attendance lines and the check that each usable list has a
// value.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"

#include <initializer_list>
#include <utility>

class QDate;
class QGroupBox;
class QHBoxLayout;
class QRadioButton;
class QSpinBox;
class TKCalendarEdit;

namespace KalmoraReceivableOptions {

// The " Report Type " group: client and payor by client, client only, client
// and payor by payor, payor only.
QGroupBox *ReportTypeGroup(QRadioButton **AAllByClient, QRadioButton **AClientOnly, QRadioButton **AAllByPayor,
                           QRadioButton **APayorOnly);
// The chosen report type as the reports keep it: 1 to 4 in the group's order.
int ReportType(const QRadioButton *AAllByClient, const QRadioButton *AClientOnly, const QRadioButton *AAllByPayor);
// The over-days edit between its bound caption and the words after it.
QHBoxLayout *OverDueLine(QWidget *AParent, QSpinBox **AEdit, const QString &ACaption, const QString &AAfter);
// "Only show clients attending between ... and ...".
QHBoxLayout *AttendanceLine(QWidget *AParent, TKCalendarEdit **AFrom, TKCalendarEdit **ATo);
// Without both attendance dates the span is empty: it starts after its end.
void CloseAttendanceSpan(QDate &AFrom, const QDate &ATo);

} // namespace KalmoraReceivableOptions

class TKalmoraReceivableOptionsFormW : public TKalmoraReportOptionDialogModuleFormW
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModuleFormW::TKalmoraReportOptionDialogModuleFormW;

protected:
    // Each enabled list in turn needs a value (its message shown otherwise).
    bool RequiredLists(std::initializer_list<std::pair<TKComboBox *, const char *>> ALists);
    // The contact log category while its list is on, else none (-2).
    void CopyContactLogCategory(int &AID, QString &AName) const;
};
