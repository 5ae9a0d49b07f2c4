// What was done with one client on a day (the activities) and which of the
// client's goals it served, with a comment; one record per client, provider
// and day, opened from the timesheet editor.
#pragma once

#include "Shell/KalmoraDialog.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;
class TKalmoraParagraphTree;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TKalmoraTimeSheetActivitiesGoalsDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraTimeSheetActivitiesGoalsDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // True when saved with OK; Cancel gives back a record never saved.
    // False without showing when the record cannot be read.
    bool Execute(int ATimeSheetActivityHeaderID, bool AReadOnly);
    void btnClearAllClick();
    // The ticked activities' and goals' IDs as comma texts.
    QString ChosenActivities() const;
    QString ChosenGoals() const;

    QLabel *lblTitle = nullptr;
    QListWidget *cklActivities = nullptr;
    QTableWidget *grdIncidentGoals = nullptr;
    QPlainTextEdit *edtComments = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnClearAll = nullptr;
    QPushButton *btnSpellCheck = nullptr;
    // Hidden: the activities of a timesheet are signed elsewhere.
    QPushButton *btnSignNote = nullptr;
    // Hidden with "Sign Note": the IEP dates and the log's caption.
    QLabel *lblIEPExpiryDate = nullptr;
    QLabel *lblTriennialDueDate = nullptr;
    QLabel *lblActivitiesLog = nullptr;
    // The "Activities && Goals Log" panel: the stock paragraphs to write the comment with.
    QTreeWidget *grdCategory = nullptr;
    QPlainTextEdit *memParagraphs = nullptr;
    QAction *actInsertParagraph = nullptr;
    QAction *actAddParagraph = nullptr;
    QAction *actEditParagraph = nullptr;
    QAction *actDeleteParagraph = nullptr;
    QAction *actMoveParagraphUp = nullptr;
    QAction *actMoveParagraphDown = nullptr;
    TKalmoraParagraphTree *Paragraphs() const { return FParagraphs; }
    // The actions follow the focus, the tree's row, the comment and the rights.
    void UpdateParagraphActions();

private:
    bool Load();
    QWidget *BuildParagraphPanel();
    void BuildParagraphActions(QWidget *APanel);
    void InsertParagraph();
    void AddParagraph();
    void btnCancelClick();
    // Discards what the server holds unsaved of the dialog's record.
    void RollBack();

    int FTimeSheetActivityHeaderID = 0;
    int FClientID = 0;
    int FIncidentID = 0;
    bool FReadOnly = false;
    // Never set here: the note is signed elsewhere.
    bool FSigned = false;
    TKalmoraParagraphTree *FParagraphs = nullptr;
};
