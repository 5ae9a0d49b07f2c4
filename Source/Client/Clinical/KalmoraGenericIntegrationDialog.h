// "Kalmora Integration": the incident and billing parties a Word template is
// filled for when it is started from a client's documents. The incident and
// payor choices are the same as the Documents menu's "Word Integration"
// screen asks for; both build them with the helpers below.
#pragma once

#include "Shell/KalmoraWarningHint.h"
#include "Shell/KalmoraDialog.h"

#include <QStringList>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;

// One labelled choice list of an integration dialog, a row of AGrid.
QComboBox *AddIntegrationChoice(QWidget *AForm, QGridLayout *AGrid, const char *AName, const QString &ACaption);
// Both payor lists get the billing parties ("name=ID" lines); the primary
// payor is the first of them, the secondary none.
void FillIntegrationPayors(QComboBox *APrimary, QComboBox *ASecondary, const QStringList &AParties);

class TKalmoraGenericIntegrationDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraGenericIntegrationDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    QComboBox *cbxIncidents = nullptr;
    QComboBox *cbxPayors = nullptr;
    QComboBox *cbxSeconaryPayors = nullptr;
    QPushButton *btnGenerate = nullptr;
    QPushButton *btnCancel = nullptr;

    // True when "Generate" was pressed; the incident (its last one when
    // IncidentID is not above 0) and the payors chosen (-1 for none) then
    // come back in the three variables.
    bool Execute(int ClientID, int &IncidentID, int &PayorID, int &Payor2ID);
    void LoadPayors();
    void btnGenerateClick();
    const TKalmoraWarningHint &Hint() const { return FHint; }

private:
    TKalmoraWarningHint FHint;
    bool FMuted = false;
};
