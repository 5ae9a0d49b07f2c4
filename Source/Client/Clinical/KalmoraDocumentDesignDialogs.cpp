#include "KalmoraDocumentDesignDialogs.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Records/KalmoraIncidentListGrid.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraDocumentDesignDialogsLocal {

constexpr int DesignModule = 10032;
const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");

const TKalmoraDesignLinks DocumentSections{
    "DOCUMENT_SECTIONS", "DocumentNameID", "SEQ_DOCUMENT_SECTION", "DOCUMENTNAME_ID", "SECTION", "SECTION_ID",
    {{"Available Section(s):", "DocumentSections", "<<-  Add", "SECTION_ID", ""}},
    {"Delete selected section(s)", "Select current row", "Deselect current row", "Select all rows",
     "Deselect all rows", "Move current row up", "Move current row down"},
    false};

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
    BuildActions(left);

    dsLinks = new TDataSource(this);
    grdLinks = new TKDBGrid(this);
    grdLinks->setObjectName(QStringLiteral("grdLinks"));
    grdLinks->SetOptions({kgoMultiSelect, kgoSelectRow});
    grdLinks->AutoAppendAtEof = false;
    grdLinks->SetDBOptions({kdoBufferRecords});
    auto *flag = grdLinks->AddColumn<TKDBImageColumn>();
    flag->setObjectName(QStringLiteral("colFlag"));
    flag->SetFieldName(QStringLiteral("ID"));
    flag->SetWidth(24);
    if (KalmoraGlobalResources)
        flag->SetImages(KalmoraGlobalResources->imgToolBars);
    flag->OnDrawImage = [this](QObject *, int, int ARow, QPainter &, const QRect &, const QList<QImage> &, int &AIndex,
                               bool &) { AIndex = TKalmoraIncidentListGrid::RowFlagImage(grdLinks, FSelections.get(), ARow); };
    AddGridColumn(grdLinks->AddColumn<TKDBTextColumn>(), ALinks.Number, QStringLiteral("#"), 46);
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
    grdLinks->OnCellClick = [this](QObject *, int ACol, int ARow) {
        if (ACol == 0 && ARow >= 0 && !grdLinks->MultiSelecting())
            TKalmoraIncidentListGrid::ToggleRowFlag(grdLinks, FSelections.get(), ARow);
    };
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
    grdLinks->SetDataSource(nullptr);
}

void TKalmoraDesignLinkDialogForm::BuildActions(QVBoxLayout *ALeft)
{
    using namespace KalmoraDocumentDesignDialogsLocal;
    actLinks = new TCustomActionList(this);
    const char *const names[] = {"actDelete", "actSelectCurrent", "actDeselectCurrent", "actSelectAll",
                                 "actDeselectAll", "actMoveUp", "actMoveDown"};
    QList<TCustomAction *> actions;
    for (int i = 0; i < 7; ++i)
        actions << actLinks->Add(QLatin1String(names[i]), FLinks.Captions.value(i));
    actDelete = actions[0];
    actMoveUp = actions[5];
    actMoveDown = actions[6];
    const auto rows = [this] { return FRows && !FRows->IsEmpty(); };
    actDelete->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FSelections->Count() > 0 && Granted(DesignModule, KALMORA_PERMISSION_DELETE, -1));
    };
    actDelete->OnExecute = [this](TCustomAction *) { DeleteFlagged(); };
    for (int i = 1; i <= 4; ++i) {
        actions[i]->OnUpdate = [rows](TCustomAction *A) { A->SetEnabled(rows()); };
        const bool flag = i == 1 || i == 3, all = i >= 3;
        actions[i]->OnExecute = [this, flag, all](TCustomAction *) {
            TKalmoraIncidentListGrid::FlagRows(grdLinks, FSelections.get(), flag, all);
        };
    }
    for (const bool down : {false, true}) {
        TCustomAction *move = down ? actMoveDown : actMoveUp;
        move->OnUpdate = [this, down](TCustomAction *A) {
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
        // An add button works while its list has items and the user may add.
        const auto update = [this, add, list] {
            add->setEnabled(list->count() > 0 && Granted(KalmoraDocumentDesignDialogsLocal::DesignModule,
                                                         KALMORA_PERMISSION_ADD, -1));
        };
        connect(list->model(), &QAbstractItemModel::rowsRemoved, this, update);
        connect(list->model(), &QAbstractItemModel::rowsInserted, this, update);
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

void TKalmoraDesignLinkDialogForm::FillLists()
{
    for (int i = 0; i < FLinks.Lists.size(); ++i) {
        QListWidget *list = lstAvailable[i];
        list->clear();
        const QString text = VarToStr(CallFunc(QStringLiteral("SERVICE_LOOKUP"), QLatin1String(FLinks.Lists[i].Lookup),
                                               {FOwnerID}));
        for (const QString &line : VarToLines(text)) {
            const int at = line.lastIndexOf(QLatin1Char('='));
            const QString description = at < 0 ? line : line.left(at);
            auto *item = new QListWidgetItem(QStringLiteral("%1 %2").arg(line.mid(at + 1), description), list);
            item->setData(Qt::UserRole, at < 0 ? -1 : line.mid(at + 1).toInt());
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
    if (!item || !FRows || item->data(Qt::UserRole).toInt() <= 0
        || !Granted(KalmoraDocumentDesignDialogsLocal::DesignModule, KALMORA_PERMISSION_ADD, -1))
        return;
    const TKalmoraDesignItemList &l = FLinks.Lists[AIndex];
    const int id = item->data(Qt::UserRole).toInt();
    const auto next = [this](const char *ASequence) {
        return VarToInt(CallFunc(QStringLiteral("SERVICE_SEQUENCE"), QStringLiteral("GetValue"),
                                 {QLatin1String(ASequence), 1}));
    };
    grdLinks->ApplyChanges();
    FRows->Append();
    FRows->FieldByName(QStringLiteral("ID"))->SetAsInteger(next(FLinks.Sequence));
    FRows->FieldByName(QLatin1String(FLinks.Owner))->SetAsInteger(FOwnerID);
    FRows->FieldByName(QLatin1String(l.Member))->SetAsInteger(id);
    FRows->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
    FRows->FieldByName(QLatin1String(FLinks.Name))
        ->SetAsString(item->data(Qt::UserRole + 1).toString() + QLatin1String(l.Suffix));
    if (TField *number = FRows->FindField(QStringLiteral("FLD_ID")))
        number->SetAsInteger(id);
    FRows->FieldByName(QStringLiteral("ORDINAL"))->SetAsInteger(next("SEQ_ORDINAL"));
    if (FLinks.SameLine)
        FRows->FieldByName(QStringLiteral("SAMELINE_AS_PREVIOUS"))->SetAsString(QStringLiteral("N"));
    FRows->Post();
    delete item;
    Changed();
    if (list->count() == 0)
        grdLinks->setFocus();
}

void TKalmoraDesignLinkDialogForm::DeleteFlagged()
{
    grdLinks->ApplyChanges();
    if (!FRows)
        return;
    const int user = LoginUser() ? LoginUser()->ID() : -1;
    const int keep = FRows->RecNo();
    for (int i = 0; i < FSelections->Count(); ++i)
        if (FRows->Locate(QStringLiteral("ID"), FSelections->Strings(i).toInt()))
            TKalmoraIncidentListGrid::ToggleDeleted(FRows.get(), user);
    if (keep >= 1 && keep <= FRows->RecordCount())
        FRows->SetRecNo(keep);
    Changed();
    FSelections->Clear();
    grdLinks->update();
}

bool TKalmoraDesignLinkDialogForm::CanMove(bool ADown) const
{
    if (!FRows || FRows->IsEmpty())
        return false;
    const int row = FRows->RecNo() - 1;
    return ADown ? row < FRows->RecordCount() - 1 : row >= 1;
}

void TKalmoraDesignLinkDialogForm::Move(bool ADown)
{
    if (!CanMove(ADown))
        return;
    grdLinks->ApplyChanges();
    const int row = FRows->RecNo() - 1;
    const int to = ADown ? row + 1 : row - 1;
    grdLinks->SwapRows(row, to);
    FRows->SetRecNo(to + 1);
    grdLinks->setFocus();
    Changed();
}

bool TKalmoraDesignLinkDialogForm::Run(int AOwnerID, const QString &ATitle)
{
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
        grdLinks->ApplyChanges();
        ApplyChange(KalmoraDocumentDesignDialogsLocal::Documentation, QLatin1String(FLinks.Function), FRows.get());
        sent = true;
    }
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

TKalmoraTableFieldDialgForm::TKalmoraTableFieldDialgForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
}

bool TKalmoraTableFieldDialgForm::Execute(int, const QString &, const QString &, int &, int &, int &)
{
    return false;
}
