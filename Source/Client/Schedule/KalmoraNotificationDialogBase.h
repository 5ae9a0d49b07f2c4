// What the batch notification dialogs (e-mail and reminder call) share: the
// date range, the location, resource, division and client choices with their
// all-items, and the contexts their list report is opened with.
#pragma once

#include "Shell/KalmoraDialogModule.h"

#include <QDate>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class TKCalendarEdit;

class TKalmoraNotificationDialogForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraNotificationDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCalendarEdit *edtStartDate = nullptr;
    TKCalendarEdit *edtEndDate = nullptr;
    QComboBox *cbxResources = nullptr;
    QLabel *lblResources = nullptr; // the phone calls name it "  Provider"
    QComboBox *cbxDivision = nullptr;
    QComboBox *cbxLocation = nullptr;
    QComboBox *cbxClients = nullptr;
    QCheckBox *chkNewClientOnly = nullptr;
    QPushButton *btnAction = nullptr; // "Email" or "Call"
    QPushButton *btnCancel = nullptr;
    QPushButton *btnPrint = nullptr;

    // The start box's date, tomorrow when it is empty; the end box's, null
    // when it is empty.
    QDate StartDate() const;
    QDate EndDate() const;
    static int Value(const QComboBox *ACombo);
    int LocationValue() const { return Value(cbxLocation); }
    void LocationChange();
    void ClientChange();
    // The descriptions of the report's choices: the shown text of an
    // all-item, else "<label>: " and the shown text.
    static QString Description(const QComboBox *ACombo, const QString &ALabel);
    // The query's parameter names and values of the current choices.
    QStringList FilterParams() const;
    QVariantList FilterArgs() const;
    // Opens the list report with the choices.
    void OpenReport(const QString &AModuleName);

protected:
    virtual int DialogModuleID() const = 0;
    // The "Resources" type argument ("" every kind, "P" providers).
    virtual QString ResourceTypeArg() const = 0;
    virtual bool KeepResource(int AID, int AType) const = 0;
    virtual QString AllResourcesText() const = 0;
    virtual QString ResourceLabel() const = 0;
    void FillResources(int ALocationID);
    void FillClients(int ALocationID);
    void DialogInitialize();
    QGridLayout *FFilters = nullptr;
    bool FFilling = false;
};
