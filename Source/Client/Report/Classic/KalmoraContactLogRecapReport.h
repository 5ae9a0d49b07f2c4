// The contact log recap: one contact's log for a date range, by the date
// noted or the follow-up date, filtered by category, author and responsible
// user.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;

class TKalmoraContactLogRecapReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraContactLogRecapReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QComboBox *cbxCategory = nullptr;
    QComboBox *cbxAssignedBy = nullptr;
    QComboBox *cbxResponsibleParty = nullptr;
    QLineEdit *edtStartDate = nullptr;
    QLineEdit *edtEndDate = nullptr;
    QRadioButton *rbxByNoteDate = nullptr;
    QRadioButton *rbxByFollowupDate = nullptr;
    QCheckBox *chkIncludeResponsibleParty = nullptr;

    static constexpr int ReportID = KalmoraScreens::ContactLogRecapReport;

    bool PrepareData(int AMode) override;
    void UpdatePrintStyle() override;
    QString ReportName(int) override { return QStringLiteral("ContactLogRecap"); }
    QString GetFaxRecipientList() override;
    // The contact reported (the module's "ContactID"; -1 without module).
    int ContactID() const;
    // Fills the combos and dates as the dialog shows.
    void DialogShow() override;
    // The date the locale writes and reads ("M/d/yyyy").
};

class TKalmoraContactLogRecapReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int ContactID MEMBER FContactID)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return KalmoraScreens::ContactLogRecapReport; }
    static QString ModuleName() { return QStringLiteral("ContactLogRecap"); }
    static QString Category() { return QStringLiteral("REPORTS"); }
    static QString Caption() { return QStringLiteral("Contact Log Recap Options"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraContactLogRecapReportForm>(); }

    int FContactID = -1;
};
