// The editor of one short contact note of the notes strip.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QPlainTextEdit;

class TKalmoraNotesDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKalmoraNotesDialogForm(QWidget *AParent = nullptr);

    // Edits note NoteID (above 0) or writes a new one for the contact; true
    // when a note was saved. The incident is not used by the save.
    bool Execute(int NoteID, int ContactID, int IncidentID);

    QLabel *lblTitle = nullptr;
    QPlainTextEdit *memNotes = nullptr;
    static constexpr int MaxNoteLength = 1024;

    // Runs the dialog modally; true for OK. Tests replace it.
    std::function<bool(TKalmoraNotesDialogForm &)> RunModal;
};
