/*
 * Shows one timesheet activity record for editing: tick lists of activities and goals, a comment,
 * and a library of stock paragraphs to write the comment with. The constructor builds all
 * controls, Execute then stores the record's ID, calls Load to fill them from the server and shows
 * the dialog. On OK the ticks are gathered into comma texts and sent with the comment in one call;
 * any other ending asks the server to roll the record back. The paragraph actions share one
 * refresh method, which runs whenever the focus, tree row or comment changes.
 */
#include "KalmoraTimeSheetActivitiesAndGoalsDialog.h"
#include "Catalogue/KalmoraActionRights.h"

#include "Clinical/KalmoraParagraphDialog.h"
#include "Clinical/KalmoraParagraphTree.h"
#include "DB.h"
#include "Finally.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"
#include "FieldFormat.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFlowLayout.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTextCursor>
#include <QTreeWidget>
#include <functional>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraTimeSheetActivitiesAndGoalsDialogLocal {

const QString Schedule = QLatin1String(KalmoraServiceNames::Schedule);
// Adding and editing, and deleting, stock paragraphs and categories.
constexpr int ParagraphEditRight = KalmoraActionRights::EditParagraphs;
constexpr int ParagraphDeleteRight = KalmoraActionRights::DeleteParagraphs;

// The IDs in one column of a dataset.
QSet<int> Ids(TDataSet &ARows, const QString &AField)
{
    // Reads from the first row whatever the cursor's position and leaves the dataset at its end.
    // Repeated IDs collapse into one, and an empty dataset gives an empty set.
    QSet<int> ids;
    for (ARows.First(); !ARows.Eof(); ARows.Next())
        ids << ARows.FieldByName(AField)->AsInteger();
    return ids;
}

// The IDs 3, 7 and 12 become "3,7,12"; an empty list becomes an empty text.
QString Joined(const QList<int> &AIds)
{
    QStringList parts;
    for (int id : AIds)
        parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace KalmoraTimeSheetActivitiesAndGoalsDialogLocal

TKalmoraTimeSheetActivitiesGoalsDialogForm::TKalmoraTimeSheetActivitiesGoalsDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraTimeSheetActivitiesGoalsDialogForm"));
    setWindowTitle(QStringLiteral("TimeSheet Activities & Goals"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root);
    // The record's groups at the left, the paragraph library at the right.
    auto *body = new QHBoxLayout;
    body->setContentsMargins(12, 6, 12, 12);
    root->addLayout(body, 1);
    auto *column = new QVBoxLayout;
    body->addLayout(column, 3);
    // The IEP dates and the log's caption are not shown: the comment group
    // takes their place.
    const auto hiddenLabel = [&](const QString &AText, const char *AName) {
        // The label gets this form as its parent but is put in no layout, so hiding it leaves no
        // gap among the visible groups.
        auto *label = new QLabel(AText, this);
        label->setObjectName(QString::fromLatin1(AName));
        label->hide();
        return label;
    };
    lblIEPExpiryDate = hiddenLabel(QStringLiteral("IEP Expiry Date:  %s "), "lblIEPExpiryDate");
    lblTriennialDueDate = hiddenLabel(QStringLiteral("Triennial Due Date:  %s "), "lblTriennialDueDate");
    lblActivitiesLog = hiddenLabel(QStringLiteral("  Activities & Goals Log"), "lblActivitiesLog");
    const auto group = [&](const QString &ACaption, const char *AName, QWidget *AContent) {
        auto *box = new QGroupBox(ACaption, this);
        box->setObjectName(QString::fromLatin1(AName));
        auto *inner = new QVBoxLayout(box);
        inner->addWidget(AContent);
        // Each group is added with the same stretch of 1, so activities, goals and comment share
        // the column's spare height evenly.
        column->addWidget(box, 1);
    };
    cklActivities = new QListWidget(this);
    cklActivities->setObjectName(QStringLiteral("cklActivities"));
    group(QStringLiteral("Activities"), "gbxActivities", cklActivities);
    grdIncidentGoals = new QTableWidget(0, 2, this);
    grdIncidentGoals->setObjectName(QStringLiteral("grdIncidentGoals"));
    grdIncidentGoals->setHorizontalHeaderLabels({QString(), QStringLiteral("Goal")});
    grdIncidentGoals->horizontalHeader()->setStretchLastSection(true);
    grdIncidentGoals->verticalHeader()->hide();
    // Switches off in-place editing of the goal texts. The tick boxes still react, because a
    // checkable item does not depend on the edit triggers.
    grdIncidentGoals->setEditTriggers(QAbstractItemView::NoEditTriggers);
    group(QStringLiteral("Goals"), "gbxGoals", grdIncidentGoals);
    edtComments = new QPlainTextEdit(this);
    edtComments->setObjectName(QStringLiteral("edtComments"));
    group(QStringLiteral("Comment"), "gbxComment", edtComments);
    auto *clear = new QHBoxLayout;
    btnClearAll = new QPushButton(QStringLiteral("Clear All"), this);
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    btnSpellCheck = new QPushButton(QStringLiteral("Spell Check"), this);
    btnSpellCheck->setObjectName(QStringLiteral("btnSpellCheck"));
    // Starts hidden; Execute hands it to the spell-check scope when the record may be edited.
    btnSpellCheck->hide();
    btnSignNote = new QPushButton(QStringLiteral("Sign Note"), this);
    btnSignNote->setObjectName(QStringLiteral("btnSignNote"));
    btnSignNote->hide();
    clear->addWidget(btnSpellCheck);
    clear->addWidget(btnSignNote);
    clear->addWidget(btnClearAll);
    clear->addStretch(1);
    column->addLayout(clear);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, column, QMargins());
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // Cancel gives back what was opened unsaved.
    disconnect(btnCancel, nullptr, this, nullptr);
    // The disconnect before this removes the connections already made from the button to this
    // form, so a click is not answered twice. Closing then takes the same path as the dialog's
    // other unsaved endings.
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { btnClearAllClick(); });
    // The panel has to be built after edtComments: it connects to that editor's signals, and the
    // first refresh of the actions already reads its focus and text.
    body->addWidget(BuildParagraphPanel(), 2);
    resize(900, 600);
}

// Wraps the paragraph tree and its preview in a group box. The tree object creates both widgets;
// grdCategory and memParagraphs are just second pointers to them, so they are valid only once
// FParagraphs exists.
QWidget *TKalmoraTimeSheetActivitiesGoalsDialogForm::BuildParagraphPanel()
{
    // A group box title takes a single ampersand as a shortcut mark, so it is doubled to show one.
    auto *panel = new QGroupBox(QStringLiteral("Activities && Goals Log"), this);
    panel->setObjectName(QStringLiteral("pnlActivitiesLog"));
    auto *layout = new QVBoxLayout(panel);
    TKalmoraParagraphTree::THost host = TKalmoraParagraphTree::THost::Of(this);
    FParagraphs = new TKalmoraParagraphTree(panel, std::move(host));
    grdCategory = FParagraphs->Tree;
    memParagraphs = FParagraphs->Preview;
    memParagraphs->setObjectName(QStringLiteral("memParagraphs"));
    // Needs the panel's vertical layout to be in place, as it appends the tool buttons to it. The
    // tree and preview are added afterwards and so stand below the buttons.
    BuildParagraphActions(panel);
    layout->addWidget(grdCategory, 1);
    layout->addWidget(memParagraphs);
    connect(FParagraphs, &TKalmoraParagraphTree::InsertRequested, this, [this] {
        // The enabled state may be out of date when the tree asks for an insert, so it is
        // refreshed before being tested. Going through the action keeps the request under the same
        // conditions as the button.
        UpdateParagraphActions();
        if (actInsertParagraph->isEnabled())
            actInsertParagraph->trigger();
    });
    connect(grdCategory, &QTreeWidget::currentItemChanged, this, [this] { UpdateParagraphActions(); });
    connect(edtComments, &QPlainTextEdit::selectionChanged, this, [this] { UpdateParagraphActions(); });
    connect(edtComments, &QPlainTextEdit::textChanged, this, [this] { UpdateParagraphActions(); });
    return panel;
}

// Creates the six actions from a table, so that each is set up, connected, put on the tree and
// stored in its field by the same steps. The panel must already have a QVBoxLayout, because the
// cast at the end does not check the type.
void TKalmoraTimeSheetActivitiesGoalsDialogForm::BuildParagraphActions(QWidget *APanel)
{
    struct TRow
    {
        // A pointer to a member: it names which action field of the form the row fills, and the
        // loop assigns through it.
        QAction *TKalmoraTimeSheetActivitiesGoalsDialogForm::*Field;
        const char *Name, *Caption, *Hint;
        std::function<void()> Run;
    };
    const TRow rows[] = {
        {&TKalmoraTimeSheetActivitiesGoalsDialogForm::actInsertParagraph, "actInsertParagraph", "Insert Paragraph",
         "Insert paragraph into the current text position", [this] { InsertParagraph(); }},
        {&TKalmoraTimeSheetActivitiesGoalsDialogForm::actAddParagraph, "actAddParagraph", "Paragraph",
         "New paragraph for the selected text", [this] { AddParagraph(); }},
        {&TKalmoraTimeSheetActivitiesGoalsDialogForm::actEditParagraph, "actEditParagraph", "Edit paragraph/category", "",
         [this] { FParagraphs->EditCurrent(); }},
        {&TKalmoraTimeSheetActivitiesGoalsDialogForm::actDeleteParagraph, "actDeleteParagraph",
         "Delete Paragraph/Category", "", [this] { FParagraphs->DeleteCurrent(); }},
        {&TKalmoraTimeSheetActivitiesGoalsDialogForm::actMoveParagraphUp, "actMoveParagraphUp",
         "Move category/paragraph up", "Move category up", [this] { FParagraphs->MoveCurrent(-1); }},
        {&TKalmoraTimeSheetActivitiesGoalsDialogForm::actMoveParagraphDown, "actMoveParagraphDown",
         "Move category/paragraph down", "Move category down", [this] { FParagraphs->MoveCurrent(1); }},
    };
    QList<QAction *> toolbar;
    for (const TRow &row : rows) {
        auto *action = new QAction(QLatin1String(row.Caption), this);
        action->setObjectName(QLatin1String(row.Name));
        // A row with an empty hint shows its caption as the tooltip instead.
        action->setToolTip(QLatin1String(*row.Hint ? row.Hint : row.Caption));
        // The function is copied into the connection because the table is local and gone when the
        // action is triggered. The refresh afterwards is needed since a move or deletion can
        // change which neighbours the current row has.
        connect(action, &QAction::triggered, this, [this, run = row.Run] {
            run();
            UpdateParagraphActions();
        });
        toolbar << action;
        grdCategory->addAction(action);
        this->*row.Field = action;
    }
    // The tree's pop-up menu holds the same actions.
    grdCategory->setContextMenuPolicy(Qt::ActionsContextMenu);
    // The pane is narrow: the buttons wrap rather than hide behind an arrow.
    static_cast<QVBoxLayout *>(APanel->layout())->addLayout(KalmoraFlowToolButtons(APanel, toolbar));
    // Sets the first enabled state. It must follow the loop, since the refresh uses all six action
    // pointers without testing them.
    UpdateParagraphActions();
}

void TKalmoraTimeSheetActivitiesGoalsDialogForm::UpdateParagraphActions()
{
    // Signals can arrive before the tree is built; until then there is no current row to judge and
    // the actions may not exist.
    if (!FParagraphs)
        return;
    const bool active = FParagraphs->Active();
    const bool onParagraph = FParagraphs->CurrentTag() == TKalmoraParagraphTree::ParagraphTag;
    // The rights are asked for on each refresh rather than kept, so the actions follow what
    // Granted answers at that moment.
    const bool edit = Granted(KalmoraTimeSheetActivitiesAndGoalsDialogLocal::ParagraphEditRight, KALMORA_PERMISSION_ACCESS, -1);
    const bool erase = Granted(KalmoraTimeSheetActivitiesAndGoalsDialogLocal::ParagraphDeleteRight, KALMORA_PERMISSION_ACCESS, -1);
    actInsertParagraph->setEnabled(active && onParagraph && !FReadOnly);
    // A new paragraph takes its text from the comment, so this action depends on the comment
    // having the focus and some text, not on the tree being active.
    actAddParagraph->setEnabled(edtComments->hasFocus() && !edtComments->toPlainText().isEmpty() && edit);
    actEditParagraph->setEnabled(active && edit);
    actDeleteParagraph->setEnabled(active && erase);
    // Sibling is asked for the neighbour above with -1 and below with 1, the same steps
    // MoveCurrent gets, so a row at the end of its run cannot be moved further.
    actMoveParagraphUp->setEnabled(active && FParagraphs->Sibling(-1));
    actMoveParagraphDown->setEnabled(active && FParagraphs->Sibling(1));
}

void TKalmoraTimeSheetActivitiesGoalsDialogForm::InsertParagraph()
{
    // Repeats the action's main conditions, so a direct call cannot change a read-only comment or
    // insert a category.
    if (FReadOnly || FParagraphs->CurrentTag() != TKalmoraParagraphTree::ParagraphTag)
        return;
    // The server formats the paragraph for this particular client, so without a client ID no text
    // is inserted.
    if (FClientID > 0) {
        const QString text = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Documentation),
                                               QStringLiteral("GetFormattedParagraph"), {FParagraphs->CurrentID(), FClientID}));
        // textCursor() returns a copy, but inserting through it edits the document itself.
        // Selected text is replaced, otherwise the paragraph goes in at the caret.
        edtComments->textCursor().insertText(text);
    }
    edtComments->setFocus();
}

void TKalmoraTimeSheetActivitiesGoalsDialogForm::AddParagraph()
{
    // Offers the selected text, or the whole comment when nothing is selected. Qt separates the
    // lines of a selection with the paragraph separator character instead of a newline, so a
    // selection over two lines would otherwise reach the dialog without an ordinary line break.
    const QTextCursor cursor = edtComments->textCursor();
    const QString text = cursor.hasSelection() ? cursor.selectedText().replace(QChar::ParagraphSeparator, u'\n')
                                               : edtComments->toPlainText();
    TKalmoraParagraphDialogForm dialog;
    // The tree is read again only for a positive result; otherwise it keeps its rows and its
    // current position.
    if (dialog.Execute(-1, text, false) > 0)
        FParagraphs->Reload();
}

// Opens all five datasets before touching a control, so a failed query returns false with the
// lists still unfilled. Only the header must have a row; a record without activities or goals is
// valid. Rows are appended, so the lists are expected to be as empty as the constructor left them.
bool TKalmoraTimeSheetActivitiesGoalsDialogForm::Load()
{
    using namespace KalmoraTimeSheetActivitiesAndGoalsDialogLocal;
    const QStringList key{QStringLiteral("TimeSheetActivityHeaderID")};
    const QVariantList id{FTimeSheetActivityHeaderID};
    std::unique_ptr<TDataSet> chosen(OpenQuery(Schedule, QStringLiteral("TIMESHEET_ACTIVITY_DETAIL"), key, id));
    std::unique_ptr<TDataSet> goals(OpenQuery(Schedule, QStringLiteral("TIMESHEET_ACTIVITY_GOALS"), key, id));
    std::unique_ptr<TDataSet> activities(OpenQuery(Schedule, QStringLiteral("TIMESHEET_ACTIVITIES"), key, id));
    std::unique_ptr<TDataSet> incidentGoals(OpenQuery(Schedule, QStringLiteral("TIMESHEET_INCIDENTGOALS"),
                                                      {key.first(), QStringLiteral("ShowOnly")}, {id.first(), QStringLiteral("N")}));
    std::unique_ptr<TDataSet> header(OpenQuery(Schedule, QStringLiteral("TIMESHEET_ACTIVITY_HEADER"),
                                               {key.first(), QStringLiteral("Token")},
                                               {id.first(), KalmoraCustomResources ? KalmoraCustomResources->Token() : QString()}));
    if (!chosen || !goals || !activities || !incidentGoals || !header || header->IsEmpty())
        return false;
    // The IDs ticked earlier are collected first, so each row below needs one look-up instead of
    // another pass over a dataset.
    const QSet<int> chosenActivities = Ids(*chosen, QStringLiteral("TIMESHEETACTIVITY_ID"));
    const QSet<int> chosenGoals = Ids(*goals, QStringLiteral("INCIDENTGOAL_ID"));
    for (activities->First(); !activities->Eof(); activities->Next()) {
        auto *item = new QListWidgetItem(activities->FieldByName(QStringLiteral("DESCRIPTION"))->AsString(), cklActivities);
        const int activity = activities->FieldByName(QStringLiteral("ID"))->AsInteger();
        // The ID travels with the item under UserRole; ChosenActivities reads it back from there,
        // so both must use the same role.
        item->setData(Qt::UserRole, activity);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(chosenActivities.contains(activity) ? Qt::Checked : Qt::Unchecked);
    }
    for (incidentGoals->First(); !incidentGoals->Eof(); incidentGoals->Next()) {
        const int goal = incidentGoals->FieldByName(QStringLiteral("ID"))->AsInteger();
        // Rows whose ID is zero or negative are left out, so they can never be ticked and sent
        // back as goals.
        if (goal <= 0)
            continue;
        const int row = grdIncidentGoals->rowCount();
        grdIncidentGoals->insertRow(row);
        auto *check = new QTableWidgetItem;
        check->setData(Qt::UserRole, goal);
        // Setting the flags outright leaves out selectable and editable: the cell can only be
        // ticked.
        check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        check->setCheckState(chosenGoals.contains(goal) ? Qt::Checked : Qt::Unchecked);
        grdIncidentGoals->setItem(row, 0, check);
        grdIncidentGoals->setItem(row, 1, new QTableWidgetItem(incidentGoals->FieldByName(QStringLiteral("DESCRIPTION"))->AsString()));
    }
    FIncidentID = header->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger();
    // InsertParagraph needs this ID later to have a paragraph formatted for the client.
    FClientID = header->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger();
    lblTitle->setText(QStringLiteral("Timesheet Activities & Goals for %1 on %2")
                          .arg(header->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(),
                               FieldFormat::DisplayDate(header->FieldByName(QStringLiteral("TIMESHEET_DATE"))->AsDate())));
    // This raises textChanged and so refreshes the paragraph actions while loading is still under
    // way.
    edtComments->setPlainText(header->FieldByName(QStringLiteral("COMMENTS"))->AsString());
    const TKalmoraUserSettings *settings = UserSettings();
    // With no user logged in the tree is loaded for provider 0, and without settings the phrases
    // are not expanded automatically.
    FParagraphs->Load(LoginUser() ? LoginUser()->ProviderID() : 0, settings && settings->AutoExpandPhrases());
    return true;
}

bool TKalmoraTimeSheetActivitiesGoalsDialogForm::Execute(int ATimeSheetActivityHeaderID, bool AReadOnly)
{
    // Both values are set before Load: the queries use the ID, and filling the comment triggers a
    // refresh that reads FReadOnly.
    FTimeSheetActivityHeaderID = ATimeSheetActivityHeaderID;
    FReadOnly = AReadOnly;
    btnClearAll->setEnabled(!AReadOnly);
    btnOK->setEnabled(!AReadOnly);
    if (!Load())
        return false;
    // Read-only: nothing can be ticked or typed.
    cklActivities->setEnabled(!AReadOnly);
    grdIncidentGoals->setEnabled(!AReadOnly);
    // Read-only instead of disabled, so a long comment can still be scrolled and its text
    // selected.
    edtComments->setReadOnly(AReadOnly);
    // The comment is checked as it is typed and on request while the dialog shows.
    const TKalmoraSpellCheckScope spelling(AReadOnly ? nullptr : btnSpellCheck, {edtComments});
    // The paragraph actions follow the focus while the dialog shows.
    const QMetaObject::Connection focus =
        connect(qApp, &QApplication::focusChanged, this, [this] { UpdateParagraphActions(); });
    // Ends the focus connection on both ways out below. It belongs to the application object, so
    // it would otherwise go on refreshing the actions after the dialog has closed.
    const TFinally unfollow{[focus] { disconnect(focus); }};
    if (ShowModal() != mrOk) {
        // Cancel, Escape or the window's close button alike: the record
        // opened for the dialog must not stay behind unsaved.
        RollBack();
        return FSigned;
    }
    // Sends the full state, not the changes: an activity or goal that was unticked is simply
    // absent from its text, and an empty text means none is ticked.
    CallFunc(KalmoraTimeSheetActivitiesAndGoalsDialogLocal::Schedule, QStringLiteral("UpdateTimeSheetactivitiesAndGoals"),
             {FTimeSheetActivityHeaderID, edtComments->toPlainText(), ChosenActivities(), ChosenGoals()});
    return true;
}

void TKalmoraTimeSheetActivitiesGoalsDialogForm::btnCancelClick()
{
    // Execute gives the record back for every way the dialog ends unsaved.
    SetModalResult(mrCancel);
}

// Does nothing for an ID of zero or less, as there is then no record to give back.
void TKalmoraTimeSheetActivitiesGoalsDialogForm::RollBack()
{
    if (FTimeSheetActivityHeaderID > 0)
        CallFunc(KalmoraTimeSheetActivitiesAndGoalsDialogLocal::Schedule, QStringLiteral("RollbackTimeSheetActivities"),
                 {FTimeSheetActivityHeaderID});
}

// Changes only the controls. The server's record stays as it was until OK sends the emptied state,
// and Cancel still discards the clearing.
void TKalmoraTimeSheetActivitiesGoalsDialogForm::btnClearAllClick()
{
    for (int i = 0; i < cklActivities->count(); ++i)
        cklActivities->item(i)->setCheckState(Qt::Unchecked);
    for (int r = 0; r < grdIncidentGoals->rowCount(); ++r)
        grdIncidentGoals->item(r, 0)->setCheckState(Qt::Unchecked);
    edtComments->clear();
}

// Follows the order of the list, not of ticking: with 5, 8 and 9 listed and 9 ticked before 5, the
// text is "5,9".
QString TKalmoraTimeSheetActivitiesGoalsDialogForm::ChosenActivities() const
{
    QList<int> ids;
    for (int i = 0; i < cklActivities->count(); ++i)
        if (cklActivities->item(i)->checkState() == Qt::Checked)
            ids << cklActivities->item(i)->data(Qt::UserRole).toInt();
    return KalmoraTimeSheetActivitiesAndGoalsDialogLocal::Joined(ids);
}

QString TKalmoraTimeSheetActivitiesGoalsDialogForm::ChosenGoals() const
{
    QList<int> ids;
    // Only column 0 carries the tick and the ID. Load puts an item there for each row it inserts,
    // so the item is used without a null test.
    for (int r = 0; r < grdIncidentGoals->rowCount(); ++r)
        if (grdIncidentGoals->item(r, 0)->checkState() == Qt::Checked)
            ids << grdIncidentGoals->item(r, 0)->data(Qt::UserRole).toInt();
    return KalmoraTimeSheetActivitiesAndGoalsDialogLocal::Joined(ids);
}
