// The small dialogs of the client screens: what to do with a record that
// looks like a duplicate, the search for one client by a number or text,
// and the criteria by which the client list flags clients.
#pragma once

#include "Shell/KalmoraDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TKComboBox;

class TKalmoraDuplicateClientDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraDuplicateClientDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblMessage = nullptr;
    QLabel *lblQuestion = nullptr;
    QPushButton *btnFixNow = nullptr;
    QPushButton *btnFixLater = nullptr;
    QPushButton *btnDelete = nullptr;

    // 0 "Fix NOW", -1 "Delete", 1 "Fix LATER" and every other way out.
    int Execute();
    // The modal result of "Delete" (the ignore result of the dialogs).
    static constexpr int DeleteResult = 5;
};

class TKalmoraSearchClientDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraSearchClientDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    QLabel *lblSearchContext = nullptr;
    QLineEdit *edtSearchContext = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // True on OK, with the text typed; SearchContext is kept on Cancel.
    bool Execute(const QString &ACaption, const QString &ALabel, QString &SearchContext);
    void edtSearchContextChange();
};

class TKalmoraClientCriteriaDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraClientCriteriaDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLabel *lblTitle = nullptr;
    TKComboBox *cbxProviders = nullptr;
    TKComboBox *cbxDivisions = nullptr;
    TKComboBox *cbxLocations = nullptr;
    TKComboBox *cbxEmailOptions = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

    // Every ID -1 when not chosen; EmailOption -1 absent, 1 present, 0 either.
    bool Execute(int AModuleID, int &ProviderID, int &DivisionID, int &ServiceLocationID, int &EmailOption);
    void cbxProvidersChange();
    // The integer value of a box, -1 when nothing is chosen.
    static int ChosenValue(const TKComboBox *ABox);
};
