// The waiting-list offer: the entries the server matches to time freed in
// the appointment book, the notes of the selected client, an e-mail or a
// text to tell the client, and the entry the user picks to book.
#pragma once

#include "Shell/KalmoraDialog.h"
#include "Seams.h"

#include <QDateTime>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class TDataSet;

// The lines of a waiting-list offer message: greeting, the location's
// header, the offer line and the footer.
struct TKalmoraWaitingListMessage
{
    QString Subject;
    QStringList Body;
};

class TKalmoraFindWaitingListDialogForm : public TKalmoraDialogForm
{
    Q_OBJECT
public:
    explicit TKalmoraFindWaitingListDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraFindWaitingListDialogForm() override;

    // The WAITINGLIST_ID chosen with "Book" (its START_TIME in
    // WaitingListStartTime), else -1; no window when nothing matches.
    int Execute(int LocationID, const QString &LocationName, int ClientID, const QDateTime &StartDate, int StartTime,
                int EndTime, int ResourceID, const QString &ResourceName, bool ExactMatch, int &WaitingListStartTime);

    // The message for the current row from the location's settings row.
    TKalmoraWaitingListMessage ComposeMessage(TDataSet *ASettings) const;
    // The notes grid's text for one note row.
    static QString NoteText(int ANoteType, const QString &ANote, const QString &AUserName, const QDate &ANoteDate);
    void LoadNotes();
    void actEmailExecute();
    void actTextExecute();
    bool EmailEnabled() const;
    bool TextEnabled() const;
    bool ListFocused() const;
    void UpdateMessageButtons();
    int CurrentRow() const;
    void SetCurrentRow(int ARow);

    TModalResult ShowModal() override;

    QLabel *lblTitle = nullptr;
    QTableWidget *grdWaitingList = nullptr;
    QTableWidget *grdNotes = nullptr;
    QToolButton *btnText = nullptr;
    QToolButton *btnEmail = nullptr;
    QPushButton *btnBook = nullptr;
    QPushButton *btnClose = nullptr;

private:
    void FillGrid();
    QString RowString(const char *AField) const;
    int RowInt(const char *AField) const;
    void EmailError(const QString &AInstruction, const QString &AContent);
    // The location's waiting list message settings (the caller owns them).
    TDataSet *OpenMessageSettings();

    int FLocationID = 0;
    QDateTime FApptDate;
    int FApptTime = 0;
    QString FApptLocation;
    QString FApptResName;
    std::unique_ptr<TDataSet> FRows;
};

namespace KalmoraScheduleSeams {
// The waiting list finder's modal run; tests answer it in place of a user.
constexpr TSeam<TModalResult(TKalmoraFindWaitingListDialogForm &)> FindWaitingListDialogModal{
    "Schedule.FindWaitingListDialog.Modal"};
// The text to a client about a free time; unset, nobody is messaged.
constexpr TSeam<int(int AClientID, int AIncidentID, int ALocationID, const QString &AText, bool ASilentMode)>
    FindWaitingListMessaging{"Schedule.FindWaitingListDialog.Messaging"};
} // namespace KalmoraScheduleSeams
