// The note editor's paragraph library: the tree of categories and paragraphs
// at the right, its preview, inserting a paragraph into the current section,
// a paragraph made from selected note text, and editing, deleting and
// reordering the library.
#include "Clinical/KalmoraProgressNoteModule.h"

#include "Clinical/KalmoraParagraphCategoryDialog.h"
#include "Clinical/KalmoraParagraphDialog.h"
#include "DB.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraProgressNoteParagraphs {

const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
constexpr int ModuleID = 10016;
constexpr int EditRight = 21400;
constexpr int DeleteRight = 21401;
// Tree rows: the row's ID and whether it is a category (0) or a paragraph (1).
constexpr int IDRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;
constexpr int TextRole = Qt::UserRole + 2;
constexpr int CategoryTag = 0;
constexpr int ParagraphTag = 1;

int RowID(const QTreeWidgetItem *AItem)
{
    return AItem ? AItem->data(0, IDRole).toInt() : 0;
}

int RowTag(const QTreeWidgetItem *AItem)
{
    return AItem ? AItem->data(0, TagRole).toInt() : -1;
}

// Runs AStep with the module suspended, so that push messages wait.
template <class F>
void Suspended(TKCustomModule *AModule, F AStep)
{
    if (AModule)
        AModule->Suspend();
    TFinally resume{[AModule] {
        if (AModule)
            AModule->Resume();
    }};
    AStep();
}

} // namespace KalmoraProgressNoteParagraphs

void TKalmoraProgressNoteModuleForm::BuildParagraphPane(QWidget *AParent, QHBoxLayout *ABody)
{
    auto *pane = new QGroupBox(QStringLiteral("Paragraphs"), AParent);
    pane->setObjectName(QStringLiteral("grpParagraphs"));
    auto *layout = new QVBoxLayout(pane);
    grdCategory = new QTreeWidget(pane);
    grdCategory->setObjectName(QStringLiteral("grdCategory"));
    grdCategory->setColumnCount(1);
    grdCategory->setHeaderLabels({QStringLiteral("Description")});
    grdCategory->header()->setStretchLastSection(true);
    memPreview = new QPlainTextEdit(pane);
    memPreview->setObjectName(QStringLiteral("memPreview"));
    memPreview->setReadOnly(true);
    memPreview->setMaximumHeight(120);
    layout->addWidget(grdCategory, 1);
    layout->addWidget(memPreview);
    pane->setMinimumWidth(220);
    pane->setMaximumWidth(320);
    ABody->addWidget(pane);
    using namespace KalmoraProgressNoteParagraphs;
    connect(grdCategory, &QTreeWidget::currentItemChanged, this, [this] { ShowParagraphPreview(); });
    // Enter or a double click.
    connect(grdCategory, &QTreeWidget::itemActivated, this, [this] { actInsertParagraph->Execute(); });
    // The expanded categories are kept by ID, so a reload shows them so again.
    connect(grdCategory, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *AItem) {
        const QString id = QString::number(RowID(AItem));
        if (!FExpandCategories.contains(id))
            FExpandCategories << id;
    });
    connect(grdCategory, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *AItem) { FExpandCategories.removeAll(QString::number(RowID(AItem))); });
}

void TKalmoraProgressNoteModuleForm::BuildParagraphActions()
{
    using namespace KalmoraProgressNoteParagraphs;
    struct TRow
    {
        TCustomAction *TKalmoraProgressNoteModuleForm::*Field;
        const char *Name, *Caption;
        void (TKalmoraProgressNoteModuleForm::*Run)();
    };
    const TRow rows[] = {
        {&TKalmoraProgressNoteModuleForm::actInsertParagraph, "actInsertParagraph", "Insert Paragraph",
         &TKalmoraProgressNoteModuleForm::InsertParagraph},
        {&TKalmoraProgressNoteModuleForm::actNewParagraph, "actNewParagraph", "Paragraph",
         &TKalmoraProgressNoteModuleForm::ParagraphFromSelection},
        {&TKalmoraProgressNoteModuleForm::actEditParagraph, "actEditParagraph", "Edit paragraph/category",
         &TKalmoraProgressNoteModuleForm::EditParagraph},
        {&TKalmoraProgressNoteModuleForm::actDeleteParagraph, "actDeleteParagraph", "Delete Paragraph/Category",
         &TKalmoraProgressNoteModuleForm::DeleteParagraph},
    };
    for (const TRow &row : rows) {
        TCustomAction *a = actPublics->Add(QString::fromLatin1(row.Name), QString::fromLatin1(row.Caption));
        a->setObjectName(QString::fromLatin1(row.Name));
        a->OnExecute = [this, run = row.Run](TCustomAction *) { (this->*run)(); };
        this->*row.Field = a;
    }
    actInsertParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FCurrentEditor && !FCurrentEditor->isReadOnly() && ParagraphTreeActive()
                      && RowTag(grdCategory->currentItem()) == ParagraphTag && Granted(ModuleID, KALMORA_PERMISSION_EDIT));
    };
    actNewParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FCurrentEditor && FCurrentEditor->textCursor().hasSelection()
                      && Granted(EditRight, KALMORA_PERMISSION_ACCESS));
    };
    actEditParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(ParagraphTreeActive() && Granted(EditRight, KALMORA_PERMISSION_ACCESS));
    };
    actDeleteParagraph->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(ParagraphTreeActive() && Granted(DeleteRight, KALMORA_PERMISSION_ACCESS));
    };
    actMoveParagraphUp = actPublics->Add(QStringLiteral("actMoveParagraphUp"), QStringLiteral("Move category/paragraph up"));
    actMoveParagraphDown =
        actPublics->Add(QStringLiteral("actMoveParagraphDown"), QStringLiteral("Move category/paragraph down"));
    for (const int direction : {-1, 1}) {
        TCustomAction *a = direction < 0 ? actMoveParagraphUp : actMoveParagraphDown;
        a->setObjectName(direction < 0 ? QStringLiteral("actMoveParagraphUp") : QStringLiteral("actMoveParagraphDown"));
        a->OnUpdate = [this, direction](TCustomAction *A) {
            A->SetEnabled(ParagraphTreeActive() && ParagraphSibling(direction));
        };
        a->OnExecute = [this, direction](TCustomAction *) { MoveParagraph(direction); };
    }
}

// The tree has rows and the focus: what its actions ask first.
bool TKalmoraProgressNoteModuleForm::ParagraphTreeActive() const
{
    return grdCategory->topLevelItemCount() > 0 && grdCategory->hasFocus() && grdCategory->currentItem();
}

QTreeWidgetItem *TKalmoraProgressNoteModuleForm::ParagraphSibling(int ADirection) const
{
    QTreeWidgetItem *item = grdCategory->currentItem();
    if (!item)
        return nullptr;
    QTreeWidgetItem *parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : grdCategory->indexOfTopLevelItem(item);
    const int other = index + ADirection;
    const int count = parent ? parent->childCount() : grdCategory->topLevelItemCount();
    if (other < 0 || other >= count)
        return nullptr;
    return parent ? parent->child(other) : grdCategory->topLevelItem(other);
}

void TKalmoraProgressNoteModuleForm::LoadParagraphs()
{
    using namespace KalmoraProgressNoteParagraphs;
    const TKalmoraUserSettings *u = UserSettings();
    const bool expandAll = u && u->AutoExpandPhrases();
    memPreview->setVisible(u && u->ShowParagraphPreviews());
    std::unique_ptr<TDataSet> rows(OpenQuery(Documentation, QStringLiteral("PARAGRAPH"), {QStringLiteral("ProviderID")},
                                             {UserProviderID()}));
    const QStringList expanded = FExpandCategories;
    const QSignalBlocker block(grdCategory);
    grdCategory->clear();
    QList<QTreeWidgetItem *> categories;
    QTreeWidgetItem *category = nullptr;
    if (rows)
        rows->First();
    for (; rows && !rows->Eof(); rows->Next()) {
        const int categoryID = rows->FieldByName(QStringLiteral("CATEGORY_ID"))->AsInteger();
        if (!category || RowID(category) != categoryID) {
            category = new QTreeWidgetItem(grdCategory, {rows->FieldByName(QStringLiteral("CATEGORY"))->AsString()});
            category->setData(0, IDRole, categoryID);
            category->setData(0, TagRole, CategoryTag);
            categories << category;
        }
        const int id = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (id <= 0)
            continue;
        auto *paragraph = new QTreeWidgetItem(category, {rows->FieldByName(QStringLiteral("DESCRIPTION"))->AsString()});
        paragraph->setData(0, IDRole, id);
        paragraph->setData(0, TagRole, ParagraphTag);
        paragraph->setData(0, TextRole, rows->FieldByName(QStringLiteral("PARAGRAPH_TEXT"))->AsString());
    }
    for (QTreeWidgetItem *c : categories)
        c->setExpanded(expandAll || expanded.contains(QString::number(RowID(c))));
    FExpandCategories = expanded;
    memPreview->clear();
}

void TKalmoraProgressNoteModuleForm::ShowParagraphPreview()
{
    using namespace KalmoraProgressNoteParagraphs;
    QTreeWidgetItem *item = grdCategory->currentItem();
    if (RowTag(item) == ParagraphTag)
        memPreview->setPlainText(item->data(0, TextRole).toString());
    else
        memPreview->clear();
}

void TKalmoraProgressNoteModuleForm::InsertParagraph()
{
    using namespace KalmoraProgressNoteParagraphs;
    QTextEdit *editor = FCurrentEditor;
    QTreeWidgetItem *item = grdCategory->currentItem();
    if (!editor || editor->isReadOnly() || RowTag(item) != ParagraphTag)
        return;
    Suspended(Module(), [&] {
        const QString text = VarToStr(CallFunc(Documentation, QStringLiteral("CreateNoteFee"),
                                                {ProgressNoteID(), RowID(item), QStringLiteral("Y")}));
        editor->textCursor().insertText(text);
        editor->setFocus();
    });
}

void TKalmoraProgressNoteModuleForm::ParagraphFromSelection()
{
    using namespace KalmoraProgressNoteParagraphs;
    QTextEdit *editor = FCurrentEditor;
    if (!editor || !editor->textCursor().hasSelection())
        return;
    Suspended(Module(), [&] {
        const QString selected = editor->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
        ApplyChanges();
        TKalmoraParagraphDialogForm dialog;
        const int id = dialog.Execute(-1, selected, true);
        if (id <= 0)
            return;
        if (NoteExists())
            CallFunc(Documentation, QStringLiteral("CreateNoteFee"), {ProgressNoteID(), id, QStringLiteral("Y")});
        LoadParagraphs();
    });
}

void TKalmoraProgressNoteModuleForm::EditParagraph()
{
    using namespace KalmoraProgressNoteParagraphs;
    QTreeWidgetItem *item = grdCategory->currentItem();
    if (!item)
        return;
    const int id = RowID(item);
    Suspended(Module(), [&] {
        if (RowTag(item) == ParagraphTag) {
            TKalmoraParagraphDialogForm dialog;
            if (dialog.Execute(id, QString(), true) == id) {
                LoadParagraphs();
                SelectParagraphRow(ParagraphTag, id);
            }
            return;
        }
        std::unique_ptr<TDataSet> category(OpenQuery(Documentation, QStringLiteral("PARAGRAPH_CATEGORY"),
                                                     {QStringLiteral("CategoryID")}, {id}));
        if (!category || category->IsEmpty())
            return;
        QString description = category->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
        int provider = category->FieldByName(QStringLiteral("PROVIDER_ID"))->AsInteger();
        TKalmoraParagraphCategoryDialogForm dialog;
        if (!dialog.Edit(description, provider))
            return;
        if (VarToInt(CallFunc(Documentation, QStringLiteral("UpdateParagraphCategory"), {id, description, provider})) > 0) {
            LoadParagraphs();
            SelectParagraphRow(CategoryTag, id);
        }
    });
}

void TKalmoraProgressNoteModuleForm::DeleteParagraph()
{
    using namespace KalmoraProgressNoteParagraphs;
    QTreeWidgetItem *item = grdCategory->currentItem();
    if (!item || !KalmoraCustomResources)
        return;
    const bool paragraph = RowTag(item) == ParagraphTag;
    const QString question = paragraph ? QStringLiteral("Are you sure you want to delete this paragraph: %1?")
                                       : QStringLiteral("Are you sure you want to delete this category: %1?");
    if (!KalmoraCustomResources->ShowConfirmation(question.arg(item->text(0))))
        return;
    CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ArchiveRecord"),
             {paragraph ? QStringLiteral("TBL_PARAGRAPH_DETAIL") : QStringLiteral("TBL_PARAGRAPH_CATEGORY"), RowID(item)});
    LoadParagraphs();
}

void TKalmoraProgressNoteModuleForm::MoveParagraph(int ADirection)
{
    using namespace KalmoraProgressNoteParagraphs;
    QTreeWidgetItem *item = grdCategory->currentItem();
    QTreeWidgetItem *sibling = ParagraphSibling(ADirection);
    if (!item || !sibling)
        return;
    const int tag = RowTag(item), id = RowID(item);
    const QString func = tag == ParagraphTag ? QStringLiteral("SwitchParagraphPosition")
                                             : QStringLiteral("SwitchCategoryPosition");
    const QVariant answer = CallFunc(Documentation, func, {id, RowID(sibling)});
    if (!answer.isValid() || VarToStr(answer).isEmpty() || VarToInt(answer) != 0)
        return;
    // The moved row now stands where its sibling stood.
    LoadParagraphs();
    SelectParagraphRow(tag, id);
}

void TKalmoraProgressNoteModuleForm::SelectParagraphRow(int ATag, int AID)
{
    using namespace KalmoraProgressNoteParagraphs;
    for (QTreeWidgetItemIterator it(grdCategory); *it; ++it)
        if (RowTag(*it) == ATag && RowID(*it) == AID) {
            grdCategory->setCurrentItem(*it);
            return;
        }
}
