// The group codes listing: the groups that meet on the ticked weekdays, with
// their providers, schedule and, when asked, their members; filtered by
// provider, service location and group.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;

class TKalmoraGroupCodesReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraGroupCodesReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QGroupBox *gbxDays = nullptr;
    // Sunday first, as the weekday bits run.
    QList<QCheckBox *> chkDays;
    QCheckBox *chkSunday = nullptr;
    QCheckBox *chkMonday = nullptr;
    QCheckBox *chkTuesday = nullptr;
    QCheckBox *chkWednesday = nullptr;
    QCheckBox *chkThursday = nullptr;
    QCheckBox *chkFriday = nullptr;
    QCheckBox *chkSaturday = nullptr;
    QMenu *popDays = nullptr;
    QComboBox *cbxProvider = nullptr;
    QComboBox *cbxLocation = nullptr;
    QComboBox *cbxGroupCode = nullptr;
    QCheckBox *chkShowGroupClients = nullptr;

    // The ticked weekdays: Sunday 1, Monday 2 ... Saturday 64.
    int FDayOfWeeks = 0;
    int DayOfWeeks() const { return FDayOfWeeks; }
    void ToggleDay(int ABit, bool AChecked);
    void miSelectAllClick();
    void miReverseSelectionClick();
    void miClearAllClick();

    QString ReportName(int) override { return QStringLiteral("GroupCodesListing"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;
};

class TKalmoraGroupCodesReportModule
    : public TKalmoraClassicReportModule<KalmoraScreens::GroupCodesListingReport, "M_429", "Scheduling\\Group Codes Listing...",
                                         TKalmoraGroupCodesReportForm>
{
    Q_OBJECT
public:
    using TKalmoraClassicReportModule::TKalmoraClassicReportModule;
    static int GroupID() { return 2; }
};
