// Asks for another date and provider when the provider already has a note
// of the incident on the chosen day.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QDateTime>

class QComboBox;
class QLabel;
class QPushButton;
class TKCalendarEdit;
class TStringList;

class TKalmoraProgressNoteDateDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraProgressNoteDateDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // Providers: "name=ID" lines. Shows ServiceDate (today when invalid) and
    // the provider; true on OK with the chosen date and provider.
    bool Execute(const TStringList &Providers, QDateTime &ServiceDate, int &ProviderID);

    QLabel *lblTitle = nullptr;
    TKCalendarEdit *edtServiceDate = nullptr;
    QComboBox *cbxProviders = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // The last warning shown at a control (tests read it).
    QString LastWarning;
    void btnOKClick();

private:
    void Warn(QWidget *AControl, const QString &AText);
};
