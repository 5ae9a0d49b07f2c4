// Picks the 7th letter (the ICD-10 seventh character) of a diagnostic code
// from the code's entries. The class name is spelled as the program has
// always spelled it.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <memory>

class QLabel;
class QPushButton;
class TDataSet;
class TDataSource;
class TKDBGrid;

class TKalmoraDialognosisRecurrenceDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraDialognosisRecurrenceDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraDialognosisRecurrenceDialogForm() override;

    // Gives back the chosen entry's ID and letter; ID -1 when the code has no
    // entries, ID unchanged when no code is given. A code with entries always
    // leaves with one chosen (the one of AID, else the first).
    void Execute(int ADiagnosisID, int &AID, QString &ALetter7th);

    TKDBGrid *grdRecurrences = nullptr;
    TDataSource *dsRecurrences = nullptr;
    QPushButton *btnOK = nullptr;
    QLabel *lblTitle = nullptr; // "7th Letter Codes for" the code

protected:
    void DoClose(TCloseAction &Action) override;

private:
    std::unique_ptr<TDataSet> FRows;
};

// Stores a chosen entry on the edited diagnosis row of ADataSet (LETTER_7TH,
// DIAGNOSISRECURRENCE_ID; both cleared when AID is not above 0) and posts it.
void KalmoraStoreRecurrence(TDataSet *ADataSet, int AID, const QString &ALetter7th);
