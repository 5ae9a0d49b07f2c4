// The waiting list report: the entries that fit chosen weekdays, a time of
// day, a provider, an office, a waiting-list type and an expiry status, each
// with its preferred times and the client's first, next and last visits.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;
class QComboBox;
class QGroupBox;

class TKalmoraWaitingListReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraWaitingListReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    static constexpr int ReportID = KalmoraScreens::WaitingListReport;

    QGroupBox *gbxWeekDays = nullptr;
    // Sunday to Saturday, in the order of their bits.
    QCheckBox *chkSunday = nullptr;
    QCheckBox *chkMonday = nullptr;
    QCheckBox *chkTuesday = nullptr;
    QCheckBox *chkWednesday = nullptr;
    QCheckBox *chkThursday = nullptr;
    QCheckBox *chkFriday = nullptr;
    QCheckBox *chkSaturday = nullptr;
    QComboBox *cbxProvider = nullptr;
    QComboBox *cbxLocation = nullptr;
    QComboBox *cbxTimeOfDay = nullptr;
    QComboBox *cbxClientRange = nullptr;
    QComboBox *cbxWaitingListType = nullptr;
    QCheckBox *chkExcludeDischargedPatients = nullptr;
    QAction *actSelectAll = nullptr;
    QAction *actReverseSelection = nullptr;
    QAction *actClearAll = nullptr;

    // The chosen weekdays: Sunday 1, Monday 2 ... Saturday 64.
    int DayOfWeeks() const { return FDayOfWeeks; }
    QList<QCheckBox *> WeekDayBoxes() const;
    void SelectAllDays();
    void ReverseDays();
    void ClearAllDays();

    void DialogShow() override;
    bool PrepareData(int AMode) override;
    void UpdatePrintStyle() override;
    QString ReportName(int) override { return QStringLiteral("WaitingList"); }

private:
    int FDayOfWeeks = 0;
};

class TKalmoraWaitingListReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::WaitingListReport, "M_427", "Scheduling\\Waiting List Report...",
                                         TKalmoraWaitingListReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
};
