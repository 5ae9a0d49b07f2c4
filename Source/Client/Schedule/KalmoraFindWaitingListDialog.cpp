/*
 * Offers a free appointment slot to clients on the waiting list. Execute runs the search, fills
 * the grid and shows the dialog, then returns the entry to book, or -1. FRows holds the answer for
 * the whole of that call, and its current record is the shared state: a row change in the grid
 * moves it, and the notes, the message buttons, the messages and the booking result are read from
 * it. Email and text share one composed message, built from the slot that Execute stored and the
 * settings of its location.
 */
#include "KalmoraFindWaitingListDialog.h"

#include "FieldValue.h"
#include "KalmoraAppointmentNotification.h"

#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraNoteImage.h"
#include "Shell/KalmoraResources.h"
#include "KalmoraServerMail.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraFindWaitingListDialogLocal {

const QString EmailTitle = KalmoraEmailNotificationTitle;
const QString EmailFailed = KalmoraEmailNotificationFailed;
// The right LoadNotes asks for before it reads any notes.
constexpr int NotesRight = KalmoraScreens::Notes;
constexpr int CommentImage = 5; // "has a comment" of the status pictures
// The offered time as the list and its title show it.
const QString TimeFormat = QStringLiteral("hh:nn AM/PM");
// The phone columns, the ones a header click sorts.
constexpr int FirstPhoneColumn = 7;
// These positions follow the header labels in the constructor and the cells array in FillGrid:
// counting from 0, Home Phone is 7, Work Phone 8 and Other Phone 9. A column added or moved there
// means changing these too, as well as the column count of 10 and the item at column 1 that
// carries the record number.
constexpr int LastPhoneColumn = 9;

// Chooses which of the two shared picture lists SetPicture takes its image from.
enum class Pictures { Status, Notes };

// Shows picture AIndex of the list in the cell; the index stays readable
// under Qt::UserRole.
void SetPicture(QTableWidgetItem *AItem, Pictures AList, int AIndex)
{
    // Stored before the list is looked up, so the index can be read back even where no picture
    // could be set.
    AItem->setData(Qt::UserRole, AIndex);
    const TKalmoraGlobalResources *g = KalmoraGlobalResources;
    // Without the global resources there is no list, and the cell simply goes without an icon.
    const QList<QImage> *list = !g ? nullptr : AList == Pictures::Status ? &g->imgStatus : &g->imgNotes;
    // An index outside the list leaves the cell without an icon too, so a note type that has no
    // picture still gets its row.
    if (list && AIndex >= 0 && AIndex < list->size())
        AItem->setIcon(QIcon(QPixmap::fromImage(list->at(AIndex))));
}

} // namespace KalmoraFindWaitingListDialogLocal

// Builds the widgets and wires them, but loads no data: the grid stays empty until Execute fills
// it. The handlers therefore have to cope with FRows being null.
TKalmoraFindWaitingListDialogForm::TKalmoraFindWaitingListDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraFindWaitingListDialogForm"));
    setWindowTitle(QStringLiteral("Waiting List"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 10);
    lblTitle = AddDialogTitleStrip(this, root);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    grdWaitingList = new QTableWidget(this);
    grdWaitingList->setObjectName(QStringLiteral("grdWaitingList"));
    grdWaitingList->setColumnCount(10);
    grdWaitingList->setHorizontalHeaderLabels({QStringLiteral("!"), QStringLiteral("Client Name"),
                                               QStringLiteral("Incident"), QStringLiteral("Appt Time"),
                                               QStringLiteral("Duration"), QStringLiteral("Type"),
                                               QStringLiteral("Birth date"), QStringLiteral("Home Phone"),
                                               QStringLiteral("Work Phone"), QStringLiteral("Other Phone")});
    grdWaitingList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at a time, because the notes, Text, Email and Book all work on a single current
    // entry.
    grdWaitingList->setSelectionMode(QAbstractItemView::SingleSelection);
    grdWaitingList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdWaitingList->horizontalHeader()->setMinimumHeight(32);
    grdWaitingList->horizontalHeader()->setSectionsMovable(true);
    // Has to stay off: with automatic sorting, a row could move as soon as its sorted cell is set,
    // and the rest of FillGrid's cells would land in another row. The header handler below sorts
    // on demand instead.
    grdWaitingList->setSortingEnabled(false);
    // Only the phone columns sort; a row keeps its entry's place in the
    // answer (column 1's data) so the current entry follows the row.
    grdWaitingList->horizontalHeader()->setSortIndicatorShown(false);
    connect(grdWaitingList->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int ALogical) {
        using namespace KalmoraFindWaitingListDialogLocal;
        // ALogical is the logical index, which stays the same when the user drags a column
        // elsewhere, so the test still finds the phone columns after a move.
        if (ALogical < FirstPhoneColumn || ALogical > LastPhoneColumn)
            return;
        QHeaderView *header = grdWaitingList->horizontalHeader();
        // The first click on a column sorts ascending, a second one on the same column descending,
        // a third ascending again. A click on another phone column starts over with ascending. The
        // numbers are compared as text.
        const Qt::SortOrder order = header->isSortIndicatorShown() && header->sortIndicatorSection() == ALogical &&
                                            header->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        header->setSortIndicatorShown(true);
        header->setSortIndicator(ALogical, order);
        grdWaitingList->sortItems(ALogical, order);
    });
    grdWaitingList->verticalHeader()->hide();
    // clMoneyGreen with white text
    grdWaitingList->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: #C0DCC0; color: white; }"));
    auto *tools = new QHBoxLayout;
    // Tool buttons take the focus by Tab but not by a click, so clicking one leaves the list
    // focused and ListFocused still holds when the click arrives. A push button could take the
    // focus on the click and so disable itself.
    btnText = new QToolButton(this);
    btnText->setText(QStringLiteral("Text"));
    btnText->setToolTip(QStringLiteral("Text client about the waiting list appointment"));
    btnEmail = new QToolButton(this);
    btnEmail->setText(QStringLiteral("Email"));
    btnEmail->setToolTip(QStringLiteral("Email client about the waiting list appointment"));
    tools->addWidget(btnText);
    tools->addWidget(btnEmail);
    tools->addStretch(1);
    grdNotes = new QTableWidget(this);
    grdNotes->setObjectName(QStringLiteral("grdNotes"));
    grdNotes->setColumnCount(2);
    grdNotes->horizontalHeader()->hide();
    grdNotes->verticalHeader()->hide();
    grdNotes->verticalHeader()->setDefaultSectionSize(16);
    grdNotes->setShowGrid(false);
    grdNotes->horizontalHeader()->setStretchLastSection(true);
    grdNotes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNotes->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background: #4C566A; }"));
    body->addWidget(grdWaitingList, 3);
    body->addLayout(tools);
    body->addWidget(grdNotes, 1);
    root->addLayout(body, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {10, 0, 10, 0}, QStringLiteral("Book"));
    btnBook = buttons.OK;
    btnClose = buttons.Cancel;
    btnClose->setText(QStringLiteral("Close"));
    // Execute treats mrOk as the choice to book; any other result counts as closed without
    // booking.
    connect(btnBook, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    // The condition is tested again at the click instead of relying on the button's state.
    connect(btnText, &QToolButton::clicked, this, [this] {
        if (TextEnabled())
            actTextExecute();
    });
    // This test also guards the address: actEmailExecute does not look for an empty EMAIL or a
    // missing record itself.
    connect(btnEmail, &QToolButton::clicked, this, [this] {
        if (EmailEnabled())
            actEmailExecute();
    });
    // Moves FRows to the entry of the new row before the notes and buttons are refreshed, as both
    // read the current record. The record number comes from the item and not from ARow, since
    // sorting changes a row's position. ARow is -1 when no cell is current, and FRows is null
    // outside Execute; the record then stays where it is.
    connect(grdWaitingList, &QTableWidget::currentCellChanged, this, [this](int ARow, int, int, int) {
        const QTableWidgetItem *entry = ARow >= 0 ? grdWaitingList->item(ARow, 1) : nullptr;
        if (FRows && entry)
            FRows->SetRecNo(entry->data(Qt::UserRole).toInt());
        LoadNotes();
        UpdateMessageButtons();
    });
    // Text and Email act on the list's current entry: only while it has the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *) { UpdateMessageButtons(); });
    resize(820, 480);
}

TKalmoraFindWaitingListDialogForm::~TKalmoraFindWaitingListDialogForm() = default;

// A registered seam stands in for the modal loop. Execute calls this after the grid is filled, so
// the seam gets the form with its data open and its return value decides whether an entry is
// booked.
TModalResult TKalmoraFindWaitingListDialogForm::ShowModal()
{
    if (const auto modal = Seams::Find(KalmoraScheduleSeams::FindWaitingListDialogModal)) {
        // Clears the result of an earlier showing, so that the seam starts from a neutral state.
        SetModalResult(mrNone);
        return modal(*this);
    }
    return TKalmoraDialogForm::ShowModal();
}

// Returns the WAITINGLIST_ID of the chosen entry and puts its START_TIME in WaitingListStartTime.
// Both are -1 when nothing matches, in which case the dialog is not shown at all, or when it is
// closed without Book. Times are minutes of the day, so a StartTime of 570 is 9:30 in the morning.
int TKalmoraFindWaitingListDialogForm::Execute(int LocationID, const QString &LocationName, int ClientID,
                                               const QDateTime &StartDate, int StartTime, int EndTime, int ResourceID,
                                               const QString &ResourceName, bool ExactMatch,
                                               int &WaitingListStartTime)
{
    using namespace KalmoraFindWaitingListDialogLocal;
    int result = -1;
    WaitingListStartTime = -1;
    // The slot is kept in fields because the messages are composed later, from the button
    // handlers. They offer this slot, not the start time stored with the waiting list entry.
    FApptDate = StartDate;
    FApptTime = StartTime;
    FApptLocation = LocationName;
    FLocationID = LocationID;
    FApptResName = ResourceName;
    // The three values go in with a single arg call, so a "%1" inside a location name is left as
    // it is and not filled in again.
    QString title = QStringLiteral("Waiting List on %1 at %2 at %3")
                        .arg(FieldFormat::DisplayDate(StartDate.date()),
                             FieldFormat::FormatMinuteOfDay(KalmoraFindWaitingListDialogLocal::TimeFormat, StartTime),
                             LocationName);
    if (!FApptResName.isEmpty())
        title += QStringLiteral(" with ") + FApptResName;
    lblTitle->setText(title);
    const int user = LoginUser() ? LoginUser()->ID() : 0;
    // The values are matched to the names by position, so both lists must keep the same order and
    // length.
    FRows.reset(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("SEARCH_WAITINGLIST"),
                          {QStringLiteral("LocationID"), QStringLiteral("ClientID"), QStringLiteral("StartDate"),
                           QStringLiteral("StartTime"), QStringLiteral("EndTime"), QStringLiteral("ResourceID"),
                           QStringLiteral("ExactMatch"), QStringLiteral("UserID")},
                          {LocationID, ClientID, StartDate, StartTime, EndTime, ResourceID,
                           BoolToYN(ExactMatch), user}));
    // Releases the answer on each way out, exceptions included. The result has to be read from
    // FRows before the return; afterwards the handlers see null and do nothing with it.
    TFinally free{[this] { FRows.reset(); }};
    if (!FRows || FRows->IsEmpty())
        return -1;
    FillGrid();
    btnBook->setEnabled(true);
    // The current record is by now the one selected in the grid, kept in step by the row change
    // handler, so RowInt reads the chosen entry even after a sort.
    if (ShowModal() == mrOk && FRows && !FRows->IsEmpty()) {
        result = RowInt("WAITINGLIST_ID");
        WaitingListStartTime = RowInt("START_TIME");
    }
    return result;
}

// Rebuilds the list from FRows, which must be open and not empty, and makes the first entry
// current.
void TKalmoraFindWaitingListDialogForm::FillGrid()
{
    using namespace KalmoraFindWaitingListDialogLocal;
    // The row change handler would move FRows while the loop below is walking it. Because the
    // signals stay blocked to the end of the method, the notes and buttons are refreshed by hand
    // at the end.
    QSignalBlocker block(grdWaitingList);
    grdWaitingList->setRowCount(0);
    int row = 0;
    for (FRows->First(); !FRows->Eof(); FRows->Next(), ++row) {
        grdWaitingList->insertRow(row);
        const QString comments = RowString("COMMENTS");
        // A client with a discharge date is still listed, but struck through in all cells of the
        // row.
        const bool discharged = !FRows->FieldByName(QStringLiteral("DISCHARGE_DATE"))->IsNull();
        const QDate birth = FRows->FieldByName(QStringLiteral("BIRTH_DATE"))->AsDate();
        const QString cells[] = {
            QString(), // a picture
            RowString("CLIENT_NAME"),
            RowString("DESCRIPTION"),
            FieldFormat::FormatMinuteOfDay(TimeFormat, RowInt("START_TIME")),
            QString::number(RowInt("DURATION")) + QStringLiteral("min(s)"),
            RowString("WAITLIST_TYPE"),
            FRows->FieldByName(QStringLiteral("BIRTH_DATE"))->IsNull()
                ? QString()
                : FieldFormat::DisplayDate(birth),
            RowString("HOME_PHONE"),
            RowString("WORK_PHONE"),
            RowString("OTHER_PHONE")};
        for (int c = 0; c < 10; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            // The first column has no text: a picture marks an entry with comments, and the
            // comments themselves are the tooltip.
            if (c == 0 && !comments.isEmpty()) {
                item->setToolTip(comments);
                KalmoraFindWaitingListDialogLocal::SetPicture(item, KalmoraFindWaitingListDialogLocal::Pictures::Status,
                                                              KalmoraFindWaitingListDialogLocal::CommentImage);
            }
            if (discharged) {
                QFont f = item->font();
                f.setStrikeOut(true);
                item->setFont(f);
            }
            // Record numbers start at 1 and grid rows at 0, so the third row stores 3. The row
            // change handler passes this value to SetRecNo.
            if (c == 1)
                item->setData(Qt::UserRole, row + 1);
            grdWaitingList->setItem(row, c, item);
        }
    }
    // The loop leaves FRows past its last record. It has to stand on the first one again to agree
    // with the current cell set next and to give LoadNotes a client.
    FRows->First();
    grdWaitingList->setCurrentCell(0, 1);
    // Text and Email are off unless the list has the focus, so without this they would start out
    // disabled.
    grdWaitingList->setFocus();
    LoadNotes();
    UpdateMessageButtons();
}

// Run after a fill, a row change and a focus change, the events that can alter either condition.
void TKalmoraFindWaitingListDialogForm::UpdateMessageButtons()
{
    btnText->setEnabled(TextEnabled());
    btnEmail->setEnabled(EmailEnabled());
}

// As focusWidget remembers the child within this window, the answer does not change when another
// window becomes active.
bool TKalmoraFindWaitingListDialogForm::ListFocused() const
{
    // The dialog's focus child, so the test holds before the window shows.
    return focusWidget() == grdWaitingList;
}

// The zero-based place of the entry in the answer, or -1 without one. It is not the grid row once
// a phone column has been sorted.
int TKalmoraFindWaitingListDialogForm::CurrentRow() const
{
    return FRows && !FRows->IsEmpty() ? FRows->RecNo() - 1 : -1;
}

// Goes through the grid so that the row change handler moves FRows and reloads the notes. ARow is
// a grid row; choosing the cell that is already current triggers nothing.
void TKalmoraFindWaitingListDialogForm::SetCurrentRow(int ARow)
{
    grdWaitingList->setCurrentCell(ARow, 1);
}

QString TKalmoraFindWaitingListDialogForm::RowString(const char *AField) const
{
    return FieldValue::Text(FRows.get(), AField);
}

int TKalmoraFindWaitingListDialogForm::RowInt(const char *AField) const
{
    return FieldValue::Integer(FRows.get(), AField);
}

bool TKalmoraFindWaitingListDialogForm::EmailEnabled() const
{
    // The record is checked first, so the address is read only when there is one. An address of
    // nothing but spaces counts as missing.
    return FRows && !FRows->IsEmpty() && ListFocused() && !RowString("EMAIL").trimmed().isEmpty();
}

bool TKalmoraFindWaitingListDialogForm::TextEnabled() const
{
    // Texting needs a positive WC_ID on the entry; zero or a negative value keeps the button off.
    return FRows && !FRows->IsEmpty() && ListFocused() && RowInt("WC_ID") > 0;
}

// ---------------------------------------------------------------------------
// Notes

QString TKalmoraFindWaitingListDialogForm::NoteText(int ANoteType, const QString &ANote, const QString &AUserName,
                                                    const QDate &ANoteDate)
{
    // Builds the one-line form of a note. A note "Called" of type 0 by user Ann becomes the date,
    // then ", (Ann) Called"; a note "Seen %s" of another type becomes "(Ann) Seen " followed by
    // the date.
    QString text = ANote;
    // Puts the note on one line for the 16 pixel rows of the grid. Only CR LF pairs are replaced,
    // a lone line feed stays.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    // Done before the date is added, so that the date of a type 0 note comes first.
    if (!AUserName.isEmpty())
        text = QLatin1Char('(') + AUserName + QStringLiteral(") ") + text;
    // 30 December 1899 is day zero of the TDateTime and OLE date count, so a stored zero reads as
    // that day. It is treated as no date.
    if (ANoteDate.isValid() && ANoteDate > QDate(1899, 12, 30)) {
        const QString date = FieldFormat::DisplayDate(ANoteDate);
        if (ANoteType == 0)
            text = date + QStringLiteral(", ") + text;
        else
            // The note is the server's text, never a format: only its "%s"
            // takes the date, and a "%" of its own stays as it is.
            text.replace(QStringLiteral("%s"), date);
    }
    return text;
}

void TKalmoraFindWaitingListDialogForm::LoadNotes()
{
    // Cleared before the checks, so each early return leaves an empty list and not the notes of
    // the previous client.
    grdNotes->setRowCount(0);
    if (!FRows || FRows->IsEmpty() || !Granted(KalmoraFindWaitingListDialogLocal::NotesRight, 0x8000, -1))
        return;
    const int client = RowInt("CLIENT_ID");
    if (client <= 0)
        return;
    const int user = LoginUser() ? LoginUser()->ID() : 0;
    // The notes are asked for by both client and incident, so two entries of one client can show
    // different notes.
    std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("NOTES"),
                                           {QStringLiteral("ContactID"), QStringLiteral("IncidentID"),
                                            QStringLiteral("UserID"), QStringLiteral("Bold"), QStringLiteral("Red")},
                                           {client, RowInt("INCIDENT_ID"), user, QStringLiteral("Y"),
                                            QStringLiteral("Y")}));
    if (!ds)
        return;
    int row = 0;
    for (ds->First(); !ds->Eof(); ds->Next(), ++row) {
        const int type = ds->FieldByName(QStringLiteral("NOTE_TYPE"))->AsInteger();
        TField *date = ds->FieldByName(QStringLiteral("NOTE_DATE"));
        // A null date is passed as an invalid QDate, which NoteText leaves out of the text.
        const QString text = NoteText(type, ds->FieldByName(QStringLiteral("NOTE"))->AsString(),
                                      ds->FieldByName(QStringLiteral("USER_NAME"))->AsString(),
                                      date->IsNull() ? QDate() : date->AsDateTime().date());
        grdNotes->insertRow(row);
        auto *picture = new QTableWidgetItem;
        KalmoraFindWaitingListDialogLocal::SetPicture(picture, KalmoraFindWaitingListDialogLocal::Pictures::Notes,
                                                      KalmoraNoteImageIndex(type));
        grdNotes->setItem(row, 0, picture);
        grdNotes->setItem(row, 1, new QTableWidgetItem(text));
    }
}

// ---------------------------------------------------------------------------
// Telling the client

TKalmoraWaitingListMessage TKalmoraFindWaitingListDialogForm::ComposeMessage(TDataSet *ASettings) const
{
    using namespace KalmoraFindWaitingListDialogLocal;
    // Reads the client from the current record and the wording from ASettings. The email uses
    // subject and body, the text message the body alone.
    TKalmoraWaitingListMessage m;
    m.Subject = FieldValue::Text(ASettings, "WAITINGLIST_EMAIL_SUBJECT");
    const QString first = RowString("CLIENT_FIRSTNAME").trimmed();
    const bool useName = FieldValue::Yes(ASettings, "WAITINGLIST_EMAIL_USECLIENTNAME");
    // The first name is passed on only if the settings ask for it; otherwise the greeting is made
    // from an empty name.
    const QString greeting = KalmoraEmailGreeting(useName ? first : QString());
    // The English locale is set explicitly, so the day and month names do not follow the system
    // language: 5 March 2024 gives "Tuesday March 5, 2024".
    QString offer = FieldFormat::FormatMinuteOfDay(QStringLiteral("h:nnampm"), FApptTime) + QStringLiteral(" on ") +
                    QLocale(QLocale::English).toString(FApptDate.date(), QStringLiteral("dddd MMMM d, yyyy")) +
                    QStringLiteral(" at ") + FApptLocation;
    if (!FApptResName.isEmpty())
        offer += QStringLiteral(" with ") + FApptResName;
    // Kept as separate lines, the empty strings being blank lines between the parts. Both callers
    // join them with CR LF.
    m.Body = QStringList{greeting,
                         QString(),
                         QString(),
                         FieldValue::Text(ASettings, "WAITINGLIST_EMAIL_HEADER"),
                         QString(),
                         QString(),
                         offer,
                         QString(),
                         QString(),
                         FieldValue::Text(ASettings, "WAITINGLIST_EMAIL_FOOTER")};
    return m;
}

// Shows nothing when the shared resources do not exist; the caller has to end the action itself.
void TKalmoraFindWaitingListDialogForm::EmailError(const QString &AInstruction, const QString &AContent)
{
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtError, KalmoraFindWaitingListDialogLocal::EmailTitle, AInstruction,
                                            AContent);
}

// Sends the message to the current entry's client in one go: mail account, settings of the
// location, connection, sender, then the mail. Missing account or sender details and failed
// sending are reported; if either settings query gives no dataset, it ends without a message.
void TKalmoraFindWaitingListDialogForm::actEmailExecute()
{
    using namespace KalmoraFindWaitingListDialogLocal;
    std::unique_ptr<TDataSet> global(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GlobalSettings"), {}, {}));
    if (!global)
        return;
    const TKalmoraMailAccount account = KalmoraMailAccount(global.get());
    // Checked before the client is set up, so a missing account gets its own message and not a
    // connection error.
    if (account.Host.isEmpty()) {
        EmailError(EmailFailed, KalmoraEmailAccountMissing);
        return;
    }
    std::unique_ptr<TDataSet> settings(OpenMessageSettings());
    if (!settings)
        return;
    TKalmoraServerMailClient smtp(KalmoraCustomResources, TKalmoraMailAccountKind::Practice);
    KalmoraApplyMailAccount(smtp, account);
    if (!smtp.Connect(account.UserName, account.Password)) {
        EmailError(EmailFailed, KalmoraSMTPConnectError(smtp, account));
        return;
    }
    smtp.EmailFrom = FieldValue::Text(settings.get(), "WAITINGLIST_FROM_ADDRESS").trimmed();
    smtp.EmailFromFullName = FieldValue::Text(settings.get(), "WAITINGLIST_FROM_FULLNAME");
    if (smtp.EmailFrom.isEmpty()) {
        EmailError(EmailFailed, QStringLiteral("Email-from address is missing"));
        // The connection is already open here, so this early return has to close it.
        smtp.Disconnect();
        return;
    }
    const TKalmoraWaitingListMessage m = ComposeMessage(settings.get());
    QString error;
    // An exception is turned into error text, so it takes the same path as an error returned by
    // MailSync and the connection is still closed below.
    try {
        error = smtp.MailSync(RowString("EMAIL"), QString(), m.Subject, m.Body.join(QStringLiteral("\r\n")), {});
    } catch (const std::exception &E) {
        error = QString::fromLocal8Bit(E.what());
    }
    // Closed before any message is shown, so the connection is not held open while the user reads
    // it.
    smtp.Disconnect();
    // An empty string means the mail was sent; anything else is shown as the reason.
    if (!error.isEmpty()) {
        EmailError(QStringLiteral("Failed to email appointment notification(s) to %1").arg(RowString("CLIENT_NAME")),
                   error);
        return;
    }
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(mtInformation, EmailTitle,
                                            QStringLiteral("The email has been sent to the client."), QString());
}

// The caller owns the dataset and has to test it for null; both actions hold it in a unique_ptr.
TDataSet *TKalmoraFindWaitingListDialogForm::OpenMessageSettings()
{
    return OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("WAITINGLIST_EMAILSETTINGS"),
                     {QStringLiteral("LocationID")}, {FLocationID});
}

void TKalmoraFindWaitingListDialogForm::actTextExecute()
{
    if (!FRows || FRows->IsEmpty())
        return;
    std::unique_ptr<TDataSet> settings(OpenMessageSettings());
    if (!settings)
        return;
    const QString text = ComposeMessage(settings.get()).Body.join(QStringLiteral("\r\n"));
    // The seam takes precedence and gets the same arguments as the real service. With neither a
    // seam nor the global resources, nothing is sent and nothing is reported.
    if (const auto messaging = Seams::Find(KalmoraScheduleSeams::FindWaitingListMessaging))
        messaging(RowInt("CLIENT_ID"), RowInt("INCIDENT_ID"), FLocationID, text, false);
    else if (KalmoraGlobalResources)
        KalmoraGlobalResources->OutsideServices().WiredClientMessaging(RowInt("CLIENT_ID"), RowInt("INCIDENT_ID"),
                                                                       FLocationID, text, false);
}
