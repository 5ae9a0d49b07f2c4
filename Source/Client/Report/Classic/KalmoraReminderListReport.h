// The reminder report: the signed-in user's pending reminders whose next
// occurrence falls within a range of days.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QLineEdit;

// Adds only the two date fields and their checks; printing, previewing and faxing come from the
// base dialog, which calls these overrides while showing and running.
class TKalmoraReminderListReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraReminderListReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Both fields are created in the constructor with the group box as their Qt parent, which
    // deletes them.
    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;

    // The same name answers for every batch index, including the -1 the base dialog passes when it
    // stores options.
    QString ReportName(int) override { return QStringLiteral("ReminderList"); }
    void UpdatePrintStyle() override;
    bool PrepareData(int AMode) override;
    void DialogShow() override;
};

class TKalmoraReminderListReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return KalmoraScreens::ReminderListReport; }
    static QString ModuleName() { return QStringLiteral("ReminderList"); }
    static QString Caption() { return QStringLiteral("Reminder Options"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraReminderListReportForm>(); }
};
