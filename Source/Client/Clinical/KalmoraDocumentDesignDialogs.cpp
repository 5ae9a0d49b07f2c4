/*
 * Provides the modal dialogs that design documents: one links sections to a document, one links
 * fields and tables to a section, and one lays out the rows and columns of a table. The first two
 * share a base form driven by a TKalmoraDesignLinks description; it edits a buffered dataset and
 * sends it in one piece after OK. The table dialog has no dataset behind its grid, so it keeps row
 * IDs, flags and field columns in lists beside it and sends rows and columns one by one in Save.
 * Callers enter through Execute. In these dialogs OK is disabled on opening and enabled by
 * Changed, and Cancel drops the edits.
 */
#include "KalmoraDocumentDesignDialogs.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "Records/KalmoraIncidentListGrid.h"
#include "Shell/KalmoraWarningHint.h"
#include "Shell/KalmoraGridFlags.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelGridTypes.h"
#include "Grid/OrbelRenders.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraGlobals.Colors.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <cmath>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraDocumentDesignDialogsLocal {

// The permission checks in these dialogs are asked for this one module, so its rights govern
// sections, fields and tables alike.
constexpr int DesignModule = KalmoraScreens::DocumentNames;
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);

// The seven captions are matched by position with the action names in BuildActions: delete, four
// for flagging, then up and down. Reordering them here would put the wrong text on a button.
const TKalmoraDesignLinks DocumentSections{
    "DOCUMENT_SECTIONS", "DocumentNameID", "SEQ_DOCUMENT_SECTION", "DOCUMENTNAME_ID", "SECTION", "SECTION_ID",
    {{"Available Section(s):", "DocumentSections", "<<-  Add", "SECTION_ID", ""}},
    {"Delete selected section(s)", "Select current row", "Deselect current row", "Select all rows",
     "Deselect all rows", "Move current row up", "Move current row down"},
    false};

// Two lists feed one grid. Picking item 7 from the fields stores 7 in FIELD_ID, while picking item
// 7 from the tables stores it in TABLE_ID and adds " (Table)" to the name; the shown number,
// FLD_ID, is 7 in both cases.
const TKalmoraDesignLinks SectionMembers{
    "SECTION_FIELDS", "SectionID", "SEQ_SECTION_FIELD", "SECTION_ID", "FIELD_NAME", "FLD_ID",
    {{"Available Field(s):", "SectionFields", "<<- Add Field", "FIELD_ID", ""},
     {"Available Table(s):", "SectionTables", "<<- Add Table", "TABLE_ID", " (Table)"}},
    {"Delete selected Field/Table(s)", "Select current field/tabe", "Deselect current field/table",
     "Select all fields/tables", "Deselect all fields/tables", "Move current field/table up",
     "Move current field/table down"},
    true};

TKDBCustomColumn *AddGridColumn(TKDBCustomColumn *AColumn, const char *AField, const QString &ACaption, int AWidth)
{
    AColumn->setObjectName(QStringLiteral("col") + QLatin1String(AField));
    AColumn->SetFieldName(QLatin1String(AField));
    AColumn->Header()->SetCaption(ACaption);
    AColumn->SetWidth(AWidth);
    // Columns start out read-only and unsortable. A caller that wants one edited adds kcoCanEdit
    // back on the returned column. Sorting stays off because the order of the rows is itself what
    // the user arranges.
    AColumn->SetOptions(AColumn->Options() - kcoCanEdit - kcoCanSort);
    return AColumn;
}

} // namespace KalmoraDocumentDesignDialogsLocal

// ---------------------------------------------------------------------------

TKalmoraDesignLinkDialogForm::TKalmoraDesignLinkDialogForm(QObject *AOwner, QWidget *AParent,
                                                           const TKalmoraDesignLinks &ALinks)
    : TKalmoraDialogForm(AOwner, AParent), FLinks(ALinks), FSelections(std::make_unique<TStringList>())
{
    using namespace KalmoraDocumentDesignDialogsLocal;
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddDialogTitleStrip(this, root);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    auto *left = new QVBoxLayout;
    // The toolbar stands above the grid and so is built before it. Its handlers look up grdLinks
    // when they run, not now, so they must not be triggered until the constructor has made the
    // grid.
    BuildActions(left);

    dsLinks = new TDataSource(this);
    grdLinks = new TKDBGrid(this);
    grdLinks->setObjectName(QStringLiteral("grdLinks"));
    grdLinks->SetOptions({kgoGrid, kgoHeader, kgoMultiSelect, kgoSelectRow});
    // Rows enter through AddItem, which fills in their keys. This setting and the refusal in
    // OnBeforeAddRow keep the grid from starting a row of its own without them.
    grdLinks->AutoAppendAtEof = false;
    grdLinks->SetDBOptions({kdoBufferRecords});
    auto *flag = grdLinks->AddColumn<TKDBImageColumn>();
    flag->setObjectName(QStringLiteral("colFlag"));
    // The column is bound to ID but shows a picture: the draw handler picks the image from
    // FSelections for the row at hand.
    flag->SetFieldName(QStringLiteral("ID"));
    flag->Header()->SetCaption(QString());
    flag->SetWidth(24);
    if (KalmoraGlobalResources)
        flag->SetImages(KalmoraGlobalResources->imgToolBars);
    flag->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &, int &AIndex,
                               bool &) { AIndex = TKalmoraIncidentListGrid::RowFlagImage(grdLinks, FSelections.get(), ARow); };
    AddGridColumn(grdLinks->AddColumn<TKDBTextColumn>(), ALinks.Number, QStringLiteral("#"), 46);
    // Index 2 is the column being added by this same statement, after the flag column (0) and the
    // number (1). That works because C++17 evaluates the object before the arguments of the call;
    // splitting the statement must keep that order.
    AddGridColumn(grdLinks->AddColumn<TKDBTextColumn>(), ALinks.Name,
                  ALinks.SameLine ? QStringLiteral("Field/Table Name") : QStringLiteral("Section"), 220)
        ->SetOptions(grdLinks->Columns()->GetItem(2)->Options() + kcoAutoSize);
    if (ALinks.SameLine) {
        TKDBCustomColumn *same = AddGridColumn(grdLinks->AddColumn<TKDBCheckBoxColumn>(), "SAMELINE_AS_PREVIOUS",
                                               QStringLiteral("Same line as previous"), 130);
        same->SetOptions(same->Options() + kcoCanEdit);
        same->OnAfterEdit = [this](TKCustomColumn *, int, const QString &) { Changed(); };
    }
    grdLinks->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // A click on the flag column toggles the row's flag, except while several rows are being
    // selected, when the same click belongs to the selection.
    grdLinks->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol == 0 && ARow >= 0 && !grdLinks->MultiSelecting())
            TKalmoraIncidentListGrid::ToggleRowFlag(grdLinks, FSelections.get(), ARow);
    };
    // The flag pictures are worked out from FSelections while painting, so a change of the flags
    // needs a repaint to be seen.
    BindSelectionToIDFlags(grdLinks, FSelections.get(), [this] { grdLinks->update(); });
    // A swap exchanges the two rows field by field, and this keeps ID and ORDINAL out of it. Rows
    // (ID 10, ORDINAL 1, A) and (ID 11, ORDINAL 2, B) become (10, 1, B) and (11, 2, A): the
    // content moves while keys and order numbers stay in place.
    grdLinks->OnSwappingRows = [](QObject *, int, int, const QString &AFieldName, QString &, bool &AAllow) {
        AAllow = AFieldName.compare(QLatin1String("ID"), Qt::CaseInsensitive) != 0
                 && AFieldName.compare(QLatin1String("ORDINAL"), Qt::CaseInsensitive) != 0;
    };
    TKalmoraIncidentListGrid::StrikeOutArchived(grdLinks, 1);
    left->addWidget(grdLinks, 1);
    row->addLayout(left, 3);
    BuildLists(row);
    root->addLayout(row, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 0, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    resize(720, 420);
}

TKalmoraDesignLinkDialogForm::~TKalmoraDesignLinkDialogForm()
{
    // The members, FRows among them, are destroyed before the base class deletes the child
    // widgets. Without this the grid could still be attached to a dataset that is already gone.
    grdLinks->SetDataSource(nullptr);
}

void TKalmoraDesignLinkDialogForm::BuildActions(QVBoxLayout *ALeft)
{
    using namespace KalmoraDocumentDesignDialogsLocal;
    actLinks = new TCustomActionList(this);
    const char *const names[] = {"actDelete", "actSelectCurrent", "actDeselectCurrent", "actSelectAll",
                                 "actDeselectAll", "actMoveUp", "actMoveDown"};
    QList<TCustomAction *> actions;
    // Seven names must go with seven captions. A caption missing from the description comes out
    // empty, since value() does not fail on an index past the end.
    for (int i = 0; i < 7; ++i)
        actions << actLinks->Add(QLatin1String(names[i]), FLinks.Captions.value(i));
    actDelete = actions[0];
    actMoveUp = actions[5];
    actMoveDown = actions[6];
    const auto rows = [this] { return FRows && !FRows->IsEmpty(); };
    // Deleting works on the flagged rows, not on the current one, so it needs at least one flag
    // besides the right to delete.
    actDelete->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FSelections->Count() > 0 && Granted(DesignModule, KALMORA_PERMISSION_DELETE, -1));
    };
    actDelete->OnExecute = [this](TCustomAction *) { DeleteFlagged(); };
    for (int i = 1; i <= 4; ++i) {
        actions[i]->OnUpdate = [rows](TCustomAction *A) { A->SetEnabled(rows()); };
        // The index is decoded into two switches: 1 flags the current row, 2 clears it, 3 flags
        // all rows and 4 clears all rows.
        const bool flag = i == 1 || i == 3, all = i >= 3;
        actions[i]->OnExecute = [this, flag, all](TCustomAction *) {
            TKalmoraIncidentListGrid::FlagRows(grdLinks, FSelections.get(), flag, all);
        };
    }
    for (const bool down : {false, true}) {
        TCustomAction *move = down ? actMoveDown : actMoveUp;
        move->OnUpdate = [this, down](TCustomAction *A) {
            // Moving needs the focus in the grid. Clicking a tool button does not take it away,
            // because a QToolButton accepts focus by the Tab key and not by the mouse.
            A->SetEnabled(grdLinks->hasFocus() && CanMove(down) && Granted(DesignModule, KALMORA_PERMISSION_EDIT, -1));
        };
        move->OnExecute = [this, down](TCustomAction *) { Move(down); };
    }
    auto *bar = new QHBoxLayout;
    for (TCustomAction *a : actions) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolTip(a->Caption());
        bar->addWidget(b);
    }
    bar->addStretch();
    ALeft->addLayout(bar);
}

// Makes one add button and one list widget for each entry of FLinks.Lists. The index is shared:
// lstAvailable[i], btnAdd[i] and FLinks.Lists[i] belong together, and AddItem and FillLists rely
// on that.
void TKalmoraDesignLinkDialogForm::BuildLists(QHBoxLayout *ARow)
{
    auto *buttons = new QVBoxLayout;
    auto *lists = new QVBoxLayout;
    for (int i = 0; i < FLinks.Lists.size(); ++i) {
        const TKalmoraDesignItemList &l = FLinks.Lists[i];
        auto *add = new QPushButton(QString::fromLatin1(l.Button), this);
        add->setObjectName(QStringLiteral("btnAdd%1").arg(i));
        connect(add, &QPushButton::clicked, this, [this, i] { AddItem(i); });
        buttons->addStretch();
        buttons->addWidget(add);
        auto *caption = new QLabel(QString::fromLatin1(l.Caption), this);
        auto *list = new QListWidget(this);
        list->setObjectName(QStringLiteral("lstAvailable%1").arg(i));
        caption->setBuddy(list);
        connect(list, &QListWidget::itemDoubleClicked, this, [this, i] { AddItem(i); });
        // An add button works for its own list: while that list has items and
        // the focus, and the user may add. It takes no focus itself, or a
        // click would disable it before it lands.
        add->setFocusPolicy(Qt::NoFocus);
        const auto update = [this, add, list] {
            add->setEnabled(list->count() > 0 && list->hasFocus()
                            && Granted(KalmoraDocumentDesignDialogsLocal::DesignModule, KALMORA_PERMISSION_ADD, -1));
        };
        // Both signals come after the model has changed, so the count read in the update is the
        // new one. They cover the filling of the list and the removal of an item by AddItem.
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, update);
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, update);
        // The application outlives the dialog, so the button is given as context: the connection
        // ends when the button is destroyed.
        connect(qApp, &QApplication::focusChanged, add, update);
        lists->addWidget(caption);
        lists->addWidget(list, 1);
        lstAvailable << list;
        btnAdd << add;
        update();
    }
    buttons->addStretch();
    ARow->addLayout(buttons);
    ARow->addLayout(lists, 2);
}

// Refills the lists for the owner in FOwnerID, which Run must set beforehand because it is the
// argument of the lookup.
void TKalmoraDesignLinkDialogForm::FillLists()
{
    for (int i = 0; i < FLinks.Lists.size(); ++i) {
        QListWidget *list = lstAvailable[i];
        list->clear();
        const QString text = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QLatin1String(FLinks.Lists[i].Lookup),
                                               {FOwnerID}));
        for (const QString &line : VarToLines(text)) {
            // Lines read "description=ID". The split is at the last equals sign, so a description
            // may hold one itself: "Pain=Scale=12" gives "Pain=Scale" and 12, shown as "12
            // Pain=Scale". A line without the sign gets the ID -1, which AddItem turns down.
            const int at = line.lastIndexOf(QLatin1Char('='));
            const QString description = at < 0 ? line : line.left(at);
            auto *item = new QListWidgetItem(QStringLiteral("%1 %2").arg(line.mid(at + 1), description), list);
            item->setData(Qt::UserRole, at < 0 ? -1 : line.mid(at + 1).toInt());
            // The plain description is kept beside the ID because the visible text has the number
            // in front, and AddItem needs the name without it.
            item->setData(Qt::UserRole + 1, description);
        }
    }
}

void TKalmoraDesignLinkDialogForm::Changed()
{
    btnOK->setEnabled(true);
}

void TKalmoraDesignLinkDialogForm::AddItem(int AIndex)
{
    QListWidget *list = lstAvailable.value(AIndex);
    QListWidgetItem *item = list ? list->currentItem() : nullptr;
    // A double-click reaches this method without passing through the button, so the conditions are
    // tested again here, the right to add included.
    if (!item || !FRows || item->data(Qt::UserRole).toInt() <= 0
        || !Granted(KalmoraDocumentDesignDialogsLocal::DesignModule, KALMORA_PERMISSION_ADD, -1))
        return;
    const TKalmoraDesignItemList &l = FLinks.Lists[AIndex];
    const int id = item->data(Qt::UserRole).toInt();
    const auto next = [this](const char *ASequence) {
        return VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                 {QLatin1String(ASequence), 1}));
    };
    // An edit still open in the grid is finished before the dataset moves on to a new row.
    grdLinks->ApplyChanges();
    FRows->Append();
    // The key is drawn from the server's sequence while the row is being made, so the row has its
    // ID before the dataset is sent.
    FRows->FieldByName(QStringLiteral("ID"))->SetAsInteger(next(FLinks.Sequence));
    FRows->FieldByName(QLatin1String(FLinks.Owner))->SetAsInteger(FOwnerID);
    FRows->FieldByName(QLatin1String(l.Member))->SetAsInteger(id);
    FRows->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
    FRows->FieldByName(QLatin1String(FLinks.Name))
        ->SetAsString(item->data(Qt::UserRole + 1).toString() + QLatin1String(l.Suffix));
    // FindField is used because the column is optional: a dataset without FLD_ID simply skips the
    // assignment.
    if (TField *number = FRows->FindField(QStringLiteral("FLD_ID")))
        number->SetAsInteger(id);
    FRows->FieldByName(QStringLiteral("ORDINAL"))->SetAsInteger(next("SEQ_ORDINAL"));
    if (FLinks.SameLine)
        FRows->FieldByName(QStringLiteral("SAMELINE_AS_PREVIOUS"))->SetAsString(QStringLiteral("N"));
    FRows->Post();
    // Deleting the item also takes it out of its list widget, so it cannot be picked twice in this
    // run. It has to come after the last read of its data above.
    delete item;
    Changed();
    // With nothing left to add, the focus goes to the grid, where the move actions need it.
    if (list->count() == 0)
        grdLinks->setFocus();
}

void TKalmoraDesignLinkDialogForm::DeleteFlagged()
{
    grdLinks->ApplyChanges();
    if (!FRows)
        return;
    // Deleting changes a mark on the flagged rows and leaves them in the dataset, so the server
    // hears of it when Run sends the whole set. The user's ID goes along, or -1 when nobody is
    // logged in.
    TKalmoraIncidentListGrid::ToggleFlaggedDeleted(FRows.get(), FSelections.get(), LoginUser() ? LoginUser()->ID() : -1);
    Changed();
    grdLinks->update();
}

bool TKalmoraDesignLinkDialogForm::CanMove(bool ADown) const
{
    if (!FRows || FRows->IsEmpty())
        return false;
    // RecNo counts from 1 and the grid rows from 0. With three records and RecNo 3 the row is 2:
    // down is refused because 2 < 2 fails, and up is allowed.
    const int row = FRows->RecNo() - 1;
    return ADown ? row < FRows->RecordCount() - 1 : row >= 1;
}

void TKalmoraDesignLinkDialogForm::Move(bool ADown)
{
    // The check is repeated although the action is disabled at the ends, so a direct call cannot
    // swap with a row that does not exist.
    if (!CanMove(ADown))
        return;
    grdLinks->ApplyChanges();
    const int row = FRows->RecNo() - 1;
    const int to = ADown ? row + 1 : row - 1;
    grdLinks->SwapRows(row, to);
    // The cursor follows the moved content: from row 2 up to row 1 it is set to record 2, so
    // pressing the button again moves the same entry further.
    FRows->SetRecNo(to + 1);
    grdLinks->setFocus();
    Changed();
}

// Runs one editing session for an owner and returns true when the user confirmed with OK. False
// stands for Cancel and also for a query that gave no dataset, in which case the dialog is not
// shown.
bool TKalmoraDesignLinkDialogForm::Run(int AOwnerID, const QString &ATitle)
{
    // Set first, because FillLists and later AddItem read the owner from the field.
    FOwnerID = AOwnerID;
    if (!ATitle.isEmpty())
        lblTitle->setText(ATitle);
    FillLists();
    FRows.reset(OpenQuery(KalmoraDocumentDesignDialogsLocal::Documentation, QLatin1String(FLinks.Function),
                          {QLatin1String(FLinks.Param)}, {AOwnerID}));
    if (!FRows)
        return false;
    dsLinks->SetDataSet(FRows.get());
    grdLinks->SetDataSource(dsLinks);
    btnOK->setEnabled(false);
    bool sent = false;
    if (ShowModal() == mrOk) {
        // The open cell edit has to reach the dataset before it is sent, or the last tick would be
        // missing.
        grdLinks->ApplyChanges();
        ApplyChange(KalmoraDocumentDesignDialogsLocal::Documentation, QLatin1String(FLinks.Function), FRows.get());
        sent = true;
    }
    // The release runs from the outside in: the grid lets go of the source, the source of the
    // dataset, and then the dataset is freed. After Cancel this is what discards the buffered
    // edits.
    grdLinks->SetDataSource(nullptr);
    dsLinks->SetDataSet(nullptr);
    FRows.reset();
    return sent;
}

// ---------------------------------------------------------------------------

TKalmoraDocumentSectionDialogForm::TKalmoraDocumentSectionDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDesignLinkDialogForm(AOwner, AParent, KalmoraDocumentDesignDialogsLocal::DocumentSections)
{
    setObjectName(QStringLiteral("KalmoraDocumentSectionDialogForm"));
    setWindowTitle(QStringLiteral("Document Sections"));
    lblTitle->setText(QStringLiteral("Setup sections for document"));
}

bool TKalmoraDocumentSectionDialogForm::Execute(int ADocumentNameID, const QString &AName)
{
    // Without a name an empty title is passed, and Run then keeps the general title set in the
    // constructor.
    return Run(ADocumentNameID, AName.isEmpty() ? QString() : QStringLiteral("Setup sections for document %1").arg(AName));
}

TKalmoraSectionFieldTableDialogForm::TKalmoraSectionFieldTableDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDesignLinkDialogForm(AOwner, AParent, KalmoraDocumentDesignDialogsLocal::SectionMembers)
{
    setObjectName(QStringLiteral("KalmoraSectionFieldTableDialogForm"));
    setWindowTitle(QStringLiteral("Section Fields/Tables"));
    lblTitle->setText(QStringLiteral("Setup fields or tables for section"));
}

bool TKalmoraSectionFieldTableDialogForm::Execute(int ASectionID, const QString &AName)
{
    return Run(ASectionID, AName.isEmpty() ? QString() : QStringLiteral("Setup fields or tables for section ") + AName);
}

// ---------------------------------------------------------------------------

namespace KalmoraDocumentDesignDialogsLocal {

// A drop-down column's items: split at commas only, each trimmed, "item=item".
QStringList DropDownItems(const QString &AText)
{
    QStringList items;
    // Two filters are needed: SkipEmptyParts drops the gap in "A,,B", and the test after trimming
    // drops the blank part in "A, ,B". Both texts give "A=A" and "B=B".
    for (const QString &part : AText.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (const QString item = part.trimmed(); !item.isEmpty())
            items << item + QLatin1Char('=') + item;
    return items;
}

} // namespace KalmoraDocumentDesignDialogsLocal

TKalmoraTableFieldDialgForm::TKalmoraTableFieldDialgForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent), FHint(std::make_unique<TKalmoraWarningHint>())
{
    setObjectName(QStringLiteral("KalmoraTableFieldDialgForm"));
    setWindowTitle(QStringLiteral("Table"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Setup fields for table"));
    BuildSentence(root);
    BuildActions(root);
    BuildGrid(root);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 0, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    resize(760, 440);
}

// Defined here, where TKalmoraWarningHint is a complete type, as the unique_ptr to it needs for
// deleting.
TKalmoraTableFieldDialgForm::~TKalmoraTableFieldDialgForm() = default;

void TKalmoraTableFieldDialgForm::BuildSentence(QVBoxLayout *ARoot)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    auto *please = new QLabel(QStringLiteral("Please select a field "), this);
    cmbField = new QComboBox(this);
    cmbField->setObjectName(QStringLiteral("cmbField"));
    cmbField->setMinimumWidth(200);
    please->setBuddy(cmbField);
    // Choosing another field withdraws the warning that CreateColumn shows when nothing was
    // selected.
    connect(cmbField, &QComboBox::currentIndexChanged, this, [this] { FHint->Hide(); });
    btnCreate = new QPushButton(QStringLiteral("create"), this);
    btnCreate->setObjectName(QStringLiteral("btnCreate"));
    connect(btnCreate, &QPushButton::clicked, this, [this] { CreateColumn(); });
    row->addWidget(please);
    row->addWidget(cmbField);
    row->addWidget(new QLabel(QStringLiteral("to"), this));
    row->addWidget(btnCreate);
    row->addWidget(new QLabel(QStringLiteral("a new column for the table."), this));
    row->addStretch();
    ARoot->addLayout(row);
}

void TKalmoraTableFieldDialgForm::BuildActions(QVBoxLayout *ARoot)
{
    actRows = new TCustomActionList(this);
    actNewRow = actRows->Add(QStringLiteral("actNewRow"), QStringLiteral("New row description"));
    actDeleteRows = actRows->Add(QStringLiteral("actDeleteRows"), QStringLiteral("Delete selected row(s)"));
    TCustomAction *select = actRows->Add(QStringLiteral("actSelectCurrent"), QStringLiteral("Select current row"));
    TCustomAction *deselect = actRows->Add(QStringLiteral("actDeselectCurrent"), QStringLiteral("Deselect current row"));
    TCustomAction *all = actRows->Add(QStringLiteral("actSelectAll"), QStringLiteral("Select all rows"));
    TCustomAction *none = actRows->Add(QStringLiteral("actDeselectAll"), QStringLiteral("Deselect all rows"));
    actMoveUp = actRows->Add(QStringLiteral("actMoveUp"), QStringLiteral("Move current row description up"));
    actMoveDown = actRows->Add(QStringLiteral("actMoveDown"), QStringLiteral("Move current row down"));
    actNewRow->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Editable()); };
    actNewRow->OnExecute = [this](TCustomAction *) { NewRow(); };
    actDeleteRows->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(!FFlagged.isEmpty() && Editable()); };
    actDeleteRows->OnExecute = [this](TCustomAction *) { DeleteFlaggedRows(); };
    // Flags are kept as row IDs in FFlagged. The ID is taken out before it is put in, so flagging
    // a flagged row leaves one entry, and clearing it is the same step without the second half.
    const auto flag = [this](bool AFlag, bool AAll) {
        for (int r = 0; r < FRowIDs.size(); ++r)
            if (AAll || r == grdTable->CurrentRow()) {
                FFlagged.removeAll(FRowIDs[r]);
                if (AFlag)
                    FFlagged << FRowIDs[r];
            }
        grdTable->update();
    };
    const QList<QPair<TCustomAction *, QPair<bool, bool>>> flags{
        {select, {true, false}}, {deselect, {false, false}}, {all, {true, true}}, {none, {false, true}}};
    for (const auto &[action, how] : flags) {
        action->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(!FRowIDs.isEmpty()); };
        // The "how = how" copy is needed because a structured binding cannot be captured directly
        // in C++17. The flag lambda is copied as well, since the local one ends with this method.
        action->OnExecute = [flag, how = how](TCustomAction *) { flag(how.first, how.second); };
    }
    for (const bool down : {false, true}) {
        TCustomAction *move = down ? actMoveDown : actMoveUp;
        move->OnUpdate = [this, down](TCustomAction *A) {
            const int r = grdTable->CurrentRow();
            // The limits are those of the rows from 0 to RowCount - 1: row 0 cannot go up and the
            // last row cannot go down. A current row of -1 disables both.
            A->SetEnabled(Editable() && r >= 0 && (down ? r < grdTable->RowCount() - 1 : r > 0));
        };
        move->OnExecute = [this, down](TCustomAction *) { MoveRow(down); };
    }
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 12, 0);
    for (TCustomAction *a : actRows->List()) {
        auto *b = new QToolButton(this);
        b->setDefaultAction(a);
        b->setToolTip(a->Caption());
        bar->addWidget(b);
    }
    bar->addStretch();
    ARoot->addLayout(bar);
}

// Sets up the grid with its two standing columns, 0 for the flag and 1 for the row description;
// AddFieldColumn appends the field columns behind them. Several handlers and Save address the
// description by the index 1, so nothing may be inserted before it.
void TKalmoraTableFieldDialgForm::BuildGrid(QVBoxLayout *ARoot)
{
    grdTable = new TKGrid(this);
    grdTable->SetFitContentOnShow(false);
    grdTable->setObjectName(QStringLiteral("grdTable"));
    grdTable->SetOptions({kgoGrid, kgoHeader, kgoMultiSelect, kgoColumnMoving, kgoColumnResizing});
    grdTable->SetHeaderSize(32);
    // The field columns' own header colour shows, not the desktop's header.
    grdTable->SetEnableVisualStyles(false);
    auto *flags = grdTable->AddColumn<TKImageColumn>();
    flags->setObjectName(QStringLiteral("colFlags"));
    flags->SetWidth(24);
    if (KalmoraGlobalResources)
        flags->SetImages(KalmoraGlobalResources->imgToolBars);
    // The bounds test matters while a row is being added: AddRowLine creates the grid row first
    // and appends its ID afterwards, so a paint in between meets a row without an ID.
    flags->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &, int &AIndex,
                                bool &) { AIndex = ARow < FRowIDs.size() && FFlagged.contains(FRowIDs[ARow]) ? 2 : -1; };
    auto *description = grdTable->AddColumn<TKTextColumn>();
    description->setObjectName(QStringLiteral("colDescription"));
    description->SetOptions(description->Options() + kcoCanEdit);
    description->SetMaxLength(128); // the stored row description's width: the server refuses a longer one
    description->SetWidth(Scaled(description->DefaultWidth()));
    grdTable->SetFixedCols(2);
    // Only the descriptions are typed in: the field columns preview the table.
    grdTable->OnBeforeEdit = [this](QObject *, int ACol, int, bool &Accept) { Accept = ACol == 1 && Editable(); };
    grdTable->OnEditAccept = [this](QObject *, int, int, QString &, bool &Accept) {
        if (Accept)
            Changed();
    };
    grdTable->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol != 0 || ARow < 0 || ARow >= FRowIDs.size() || grdTable->MultiSelecting())
            return;
        const int id = FRowIDs[ARow];
        // removeAll returns how many entries it took out, so a result of 0 means the row was not
        // flagged and is flagged now.
        if (!FFlagged.removeAll(id))
            FFlagged << id;
        grdTable->update();
    };
    // Loading adds columns and sets widths, which can raise the same events as the user's mouse.
    // FFilling keeps those from counting as changes.
    grdTable->OnColumnMove = [this](QObject *, int, int, int) {
        if (!FFilling && Editable())
            Changed();
    };
    grdTable->OnColumnResize = [this](QObject *, int) {
        if (!FFilling && Editable())
            Changed();
    };
    grdTable->OnHeaderMouseDown = [this](QObject *, Qt::MouseButton AButton, TKShiftState, int X, int Y, int ACol) {
        TKCustomColumn *column = grdTable->Columns()->GetItem(ACol);
        // ColumnField gives -1 for the flag and description columns, so the close square is looked
        // for just in the headers of field columns.
        if (AButton == Qt::LeftButton && ColumnField(column) > 0
            && InCloseSquare(column->GetMemberRect(kckHeader), X, Y))
            HideColumn(column);
    };
    // A field column's caption stops short of its close square.
    grdTable->ActiveStyle()->OnDrawColumnHeader = [this](QObject *, TKCustomColumn *AColumn, QPainter &, QRect &ARect,
                                                         const QString &, bool AGroup, bool &) {
        if (!AGroup && ColumnField(AColumn) > 0)
            ARect.setRight(ARect.right() - 16);
    };
    // The close square of every field column's header.
    grdTable->OnDrawColumnHeader = [this](QObject *, QPainter &ACanvas, TKCustomColumn *AColumn, const QRect &ARect) {
        if (ColumnField(AColumn) <= 0)
            return;
        // For a header with right() 99 and top 0 the square covers x 84 to 95 and y 4 to 15, which
        // leaves 4 pixels to the right edge. The caption gives up the same 16 pixels, and
        // InCloseSquare repeats the offsets, so the three places must change together.
        const QRect square(ARect.right() + 1 - 16, ARect.top() + 4, 12, 12);
        ACanvas.save();
        ACanvas.setPen(QColor(128, 128, 128));
        ACanvas.setBrush(Qt::white);
        // An outline drawn with a one-pixel pen comes out one pixel wider and higher than its
        // rectangle, hence the shrinking by one.
        ACanvas.drawRect(square.adjusted(0, 0, -1, -1));
        ACanvas.drawLine(square.topLeft() + QPoint(3, 3), square.bottomRight() - QPoint(3, 3));
        ACanvas.drawLine(QPoint(square.right() - 3, square.top() + 3), QPoint(square.left() + 3, square.bottom() - 3));
        ACanvas.restore();
    };
    auto *row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(grdTable);
    ARoot->addLayout(row, 1);
}

bool TKalmoraTableFieldDialgForm::InCloseSquare(const QRect &AHeader, int X, int Y)
{
    const int right = AHeader.right() + 1;
    // The clickable area is a little larger than the drawn square: with right() 99 and top 0 it
    // takes x 84 to 100 and y 4 to 16, so the margin beside the square counts too.
    return X >= right - 16 && X <= right && Y >= AHeader.top() + 4 && Y <= AHeader.top() + 16;
}

bool TKalmoraTableFieldDialgForm::Editable() const
{
    // Either right is enough, to add or to edit. It is asked anew on each call, so nothing here
    // holds an outdated answer.
    return Granted(KalmoraDocumentDesignDialogsLocal::DesignModule, KALMORA_PERMISSION_ADD, -1)
           || Granted(KalmoraDocumentDesignDialogsLocal::DesignModule, KALMORA_PERMISSION_EDIT, -1);
}

int TKalmoraTableFieldDialgForm::Scaled(int AWidth) const
{
    return int(std::lround(AWidth * ScaleFactor()));
}

int TKalmoraTableFieldDialgForm::WidthAt96(int AShown, double AScale)
{
    return KMulDiv(AShown, 100, int(std::lround(AScale * 100)));
}

int TKalmoraTableFieldDialgForm::Unscaled(int AWidth) const
{
    return WidthAt96(AWidth, ScaleFactor());
}

void TKalmoraTableFieldDialgForm::Changed()
{
    btnOK->setEnabled(true);
}

TKCustomColumn *TKalmoraTableFieldDialgForm::FieldColumn(int AFieldID) const
{
    // Hidden columns are found as well, since hiding leaves the entry in the list. CreateColumn
    // depends on this to bring a column back without adding a second one for the same field.
    for (const auto &[column, field] : FFieldColumns)
        if (field == AFieldID)
            return column;
    return nullptr;
}

int TKalmoraTableFieldDialgForm::ColumnField(TKCustomColumn *AColumn) const
{
    for (const auto &[column, field] : FFieldColumns)
        if (column == AColumn)
            return field;
    return -1;
}

// Chooses the column class by the field's type code: D a drop-down, X a check box, M a date, and
// another code plain text. AWidth is the stored width; zero or less takes the default width of the
// column.
void TKalmoraTableFieldDialgForm::AddFieldColumn(int AFieldID, const QString &AType, const QString &ADropDown,
                                                 const QString &ACaption, int AWidth)
{
    TKCustomColumn *column = nullptr;
    if (AType == QLatin1String("D")) {
        auto *combo = grdTable->AddColumn<TKComboBoxColumn>();
        combo->SetItems(KalmoraDocumentDesignDialogsLocal::DropDownItems(ADropDown));
        column = combo;
    } else if (AType == QLatin1String("X")) {
        auto *check = grdTable->AddColumn<TKCheckBoxColumn>();
        if (KalmoraGlobalResources)
            check->SetImages(KalmoraGlobalResources->imgCheckBoxes);
        check->CheckImageIndex = 2;
        check->BoxColor = clWhite;
        // The theme's border darkened by 15 parts of black in 255.
        check->BorderColor = BlendColors(clBlack, ThemeBorderColor, 15);
        column = check;
        column->SetAlignment(taCenter);
        column->Header()->SetAlignment(taCenter);
    } else if (AType == QLatin1String("M")) {
        column = grdTable->AddColumn<TKDateColumn>();
    } else {
        column = grdTable->AddColumn<TKTextColumn>();
    }
    column->setObjectName(QStringLiteral("colField%1").arg(AFieldID));
    column->Header()->SetCaption(ACaption);
    column->SetColor(TColor(16052204));
    column->Header()->SetColor(TColor(15326936));
    column->SetOptions(column->Options() + kcoCanClick + kcoCanEdit + kcoCanMove);
    // The result is scaled for the screen in both cases: a stored 80 at a scale of 1.5 becomes
    // 120.
    column->SetWidth(Scaled(AWidth > 0 ? AWidth : column->DefaultWidth()));
    // From here on ColumnField recognizes the column, which is what gives it a close square and a
    // place in Save.
    FFieldColumns << qMakePair(column, AFieldID);
}

// Keeps the rule that FRowIDs[r] is the ID of grid row r. Code that adds or removes a grid row
// must do the same to this list.
void TKalmoraTableFieldDialgForm::AddRowLine(const QString &ADescription, int AID)
{
    grdTable->AddRow(1, nullptr, false);
    const int r = grdTable->RowCount() - 1;
    grdTable->SetCell(1, r, ADescription);
    FRowIDs << AID;
}

void TKalmoraTableFieldDialgForm::CreateColumn()
{
    if (cmbField->currentIndex() < 0 || cmbField->currentData().toInt() <= 0) {
        FHint->Show(cmbField, QStringLiteral("Please select a field for creating a new column."));
        return;
    }
    const int field = cmbField->currentData().toInt();
    // A field has at most one column. If it is there already, perhaps hidden, it is shown again
    // with its former width and scrolled into view.
    if (TKCustomColumn *column = FieldColumn(field)) {
        column->SetVisible(true);
        grdTable->SetCurrentColumn(column->Index());
        grdTable->ScrollToColumn(column);
    } else {
        std::unique_ptr<TDataSet> detail(OpenQuery(KalmoraDocumentDesignDialogsLocal::Documentation,
                                                   QStringLiteral("FIELD_DETAIL"), {QStringLiteral("FieldID")}, {field}));
        // When the field's details are missing, the dialog stays as it was: the selection remains
        // and OK is not enabled.
        if (!detail || detail->IsEmpty())
            return;
        AddFieldColumn(field, detail->FieldByName(QStringLiteral("FIELD_TYPE"))->AsString(),
                       detail->FieldByName(QStringLiteral("DROPDOWN_TEXT"))->AsString(),
                       detail->FieldByName(QStringLiteral("CAPTION"))->AsString(), 0);
    }
    // Clearing the choice makes the next column need a new selection.
    cmbField->setCurrentIndex(-1);
    FFlagged.clear();
    grdTable->update();
    grdTable->setFocus();
    Changed();
}

void TKalmoraTableFieldDialgForm::HideColumn(TKCustomColumn *AColumn)
{
    if (!Editable() || !KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Are you sure that you want to delete column %1?").arg(AColumn->Header()->Caption())))
        return;
    // The column is hidden and not removed. Save still finds it in the grid and sends it as not
    // visible, which is how the server learns of the deletion.
    AColumn->SetVisible(false);
    Changed();
}

void TKalmoraTableFieldDialgForm::NewRow()
{
    if (!Editable())
        return;
    // A new row gets its ID at once, so it can be flagged, deleted and saved in the same way as a
    // loaded one.
    const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                     {QStringLiteral("SEQ_TABLEROW"), 1}));
    AddRowLine(QString(), id);
    grdTable->SetCurrentRow(grdTable->RowCount() - 1);
    FFlagged.clear();
    grdTable->update();
    Changed();
}

void TKalmoraTableFieldDialgForm::DeleteFlaggedRows()
{
    grdTable->ApplyChanges();
    // Goes from the last row up, because a deletion shifts the rows below it. With rows 1 and 2
    // flagged, removing 1 first would move the other into its place and the loop would step over
    // it.
    for (int r = FRowIDs.size() - 1; r >= 0; --r)
        if (FFlagged.contains(FRowIDs[r])) {
            // The ID is noted for Save, which does the archiving; until OK nothing is deleted on
            // the server.
            FDeleted << FRowIDs[r];
            grdTable->DeleteRow(r);
            FRowIDs.removeAt(r);
        }
    FFlagged.clear();
    Changed();
    grdTable->setFocus();
}

void TKalmoraTableFieldDialgForm::MoveRow(bool ADown)
{
    if (!Editable())
        return;
    grdTable->ApplyChanges();
    const int r = grdTable->CurrentRow();
    const int to = ADown ? r + 1 : r - 1;
    if (r < 0 || to < 0 || to >= grdTable->RowCount())
        return;
    // Just the descriptions change places; the IDs stay with their positions. With 5 "Left" above
    // 6 "Right", moving the second up leaves 5 "Right" above 6 "Left", and Save writes the texts
    // under those IDs.
    const QString text = grdTable->Cells(1, r);
    grdTable->SetCell(1, r, grdTable->Cells(1, to));
    grdTable->SetCell(1, to, text);
    grdTable->SetCurrentRow(to);
    Changed();
}

// Sends the layout in three steps: archive the deleted rows, write the remaining ones, then write
// the field columns. The caller must have committed the open cell edit, as the texts are read from
// the grid. The three reference parameters return the label width and the counts of rows and
// visible columns.
void TKalmoraTableFieldDialgForm::Save(int ATableID, int &ALabelWidth, int &ARows, int &AColumns)
{
    const QString documentation = KalmoraDocumentDesignDialogsLocal::Documentation;
    ARows = grdTable->RowCount();
    if (!FDeleted.isEmpty()) {
        // The deleted IDs go out in one call as a comma-separated text, such as "4,9".
        QStringList ids;
        for (const int id : FDeleted)
            ids << QString::number(id);
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_TABLEROW"), ids.join(QLatin1Char(','))});
    }
    for (int r = 0; r < grdTable->RowCount(); ++r)
        CallFunc(documentation, QStringLiteral("SetTableRow"), {ATableID, FRowIDs.value(r, -1), grdTable->Cells(1, r)});
    // Widths are stored without the screen's scale, so a layout saved on one display opens in
    // proportion on another.
    ALabelWidth = Unscaled(grdTable->Columns()->GetItem(1)->Width());
    AColumns = 0;
    // Field columns in the order the grid shows them.
    int position = 0;
    for (int i = 0; i < grdTable->Columns()->Count(); ++i) {
        // Fetched by position and not by index, because moving a column changes where it stands
        // and the saved order must be the visible one.
        TKCustomColumn *column = grdTable->Columns()->GetPositionItem(i);
        const int field = ColumnField(column);
        if (field <= 0)
            continue;
        // Hidden columns take a number too but are not counted: three field columns with the
        // second hidden are sent as 1, 2 and 3, while AColumns becomes 2.
        ++position;
        const bool visible = column->Visible();
        AColumns += visible ? 1 : 0;
        CallFunc(documentation, QStringLiteral("SetupTableField"),
                 {ATableID, field, position, BoolToYN(visible),
                  Unscaled(column->Width())});
    }
}

// Loads a table's rows and columns, shows the dialog and saves after OK. Rows and columns are
// added to what the grid already holds, so a table needs a form of its own. When it returns false,
// the three reference parameters are unchanged.
bool TKalmoraTableFieldDialgForm::Execute(int ATableID, const QString &ATableName, const QString &ADescriptionHeading,
                                          int &ALabelWidth, int &ARows, int &AColumns)
{
    using namespace KalmoraDocumentDesignDialogsLocal;
    lblTitle->setText(QStringLiteral("Setup fields for table %1").arg(ATableName));
    FFilling = true;
    cmbField->clear();
    // The part after the last equals sign is the field's ID and the rest is the caption, so
    // "A=B=7" becomes "A=B" with 7.
    for (const QString &line : VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("TableFields"))))
        cmbField->addItem(line.section(QLatin1Char('='), 0, -2), line.section(QLatin1Char('='), -1).toInt());
    cmbField->setCurrentIndex(-1);
    std::unique_ptr<TDataSet> columns(
        OpenQuery(Documentation, QStringLiteral("TALBE_FIELDS"), {QStringLiteral("TableID")}, {ATableID}));
    if (!columns) {
        FFilling = false;
        return false;
    }
    for (const QString &line : VarToLines(CallFunc(Documentation, QStringLiteral("TableRows"), {ATableID}))) {
        bool ok = false;
        const int id = line.section(QLatin1Char('='), -1).toInt(&ok);
        // A description carries its own equals signs as "~~", which are turned back after the
        // split: "Flexion~~L=14" gives "Flexion=L" and 14. An ID that is not a number becomes -1.
        AddRowLine(line.section(QLatin1Char('='), 0, -2).replace(QStringLiteral("~~"), QStringLiteral("=")),
                   ok ? id : -1);
    }
    grdTable->Columns()->GetItem(1)->Header()->SetCaption(ADescriptionHeading.isEmpty() ? QStringLiteral("Description")
                                                                                         : ADescriptionHeading);
    columns->First();
    // The label width is read from the first column record. Without records, or with a width of
    // zero or less, the description keeps its default width.
    if (!columns->Eof() && columns->FieldByName(QStringLiteral("LABEL_WIDTH"))->AsInteger() > 0)
        grdTable->Columns()->GetItem(1)->SetWidth(Scaled(columns->FieldByName(QStringLiteral("LABEL_WIDTH"))->AsInteger()));
    // The cursor still stands on the first record after the width was read, so the loop starts
    // there and includes it.
    for (; !columns->Eof(); columns->Next())
        AddFieldColumn(columns->FieldByName(QStringLiteral("FIELD_ID"))->AsInteger(),
                       columns->FieldByName(QStringLiteral("FIELD_TYPE"))->AsString(),
                       columns->FieldByName(QStringLiteral("DROPDOWN_TEXT"))->AsString(),
                       columns->FieldByName(QStringLiteral("CAPTION"))->AsString(),
                       columns->FieldByName(QStringLiteral("WIDTH"))->AsInteger());
    cmbField->setEnabled(Editable());
    btnCreate->setEnabled(Editable());
    // Without the rights the layout is shown, not rearranged.
    if (!Editable())
        grdTable->SetOptions(grdTable->Options() - kgoColumnMoving - kgoColumnResizing);
    FFilling = false;
    btnOK->setEnabled(false);
    if (ShowModal() != mrOk)
        return false;
    // Commits the description still being typed, since Save reads the texts back from the grid
    // cells.
    grdTable->ApplyChanges();
    Save(ATableID, ALabelWidth, ARows, AColumns);
    return true;
}
