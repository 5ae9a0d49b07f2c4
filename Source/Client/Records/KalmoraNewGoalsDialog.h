// Asks for the visit date and the incident of a new goal or test sheet.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QDateTime>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class TStringList;

class TKalmoraNewGoalsDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraNewGoalsDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Incidents: "caption=ID" lines. True on OK with the chosen incident and
    // date; both extra dates come back 0 (invalid).
    bool Execute(const TStringList &Incidents, int &IncidentID, QDateTime &ServiceDate, QDateTime &IEPExpiryDate,
                 QDateTime &TriannualDueDate);

    QLabel *lblTitle = nullptr;
    QDateEdit *edtServiceDate = nullptr;
    QComboBox *cbxIncident = nullptr;
    QDateEdit *edtIEPExpiryDate = nullptr;
    QDateEdit *edtTriannualDueDate = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The last warning shown at a control (tests read it).
    QString LastWarning;
    void btnOKClick();

private:
    void Warn(QWidget *AControl, const QString &AText);
};
