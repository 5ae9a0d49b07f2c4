/*
 * Shows the paragraph library as a two-level tree, categories with their paragraphs below, beside
 * a read-only preview, and lets the user edit, delete and reorder its rows. Each item carries its
 * ID, its kind and, for a paragraph, its text as item data, so the preview needs no query. Queries
 * and service calls made here go through the functions in FHost, while the paragraph dialog does
 * its own. Successful changes end in Reload, which rebuilds the items, so item pointers must not
 * be used after it; IDs are kept to find the row again.
 */
#include "Clinical/KalmoraParagraphTree.h"

#include "Clinical/KalmoraParagraphCategoryDialog.h"
#include "Clinical/KalmoraParagraphDialog.h"
#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QBoxLayout>
#include <QVBoxLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace KalmoraParagraphTreeLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
constexpr int IDRole = Qt::UserRole;
constexpr int TagRole = Qt::UserRole + 1;
constexpr int TextRole = Qt::UserRole + 2;

} // namespace KalmoraParagraphTreeLocal

// The tree, the preview and this object are all children of AParent and go with it. The caller
// still has to place the two widgets in a layout, as AddPane does.
TKalmoraParagraphTree::TKalmoraParagraphTree(QWidget *AParent, THost AHost)
    : QObject(AParent)
    , FHost(std::move(AHost))
{
    Tree = new QTreeWidget(AParent);
    Tree->setObjectName(QStringLiteral("grdCategory"));
    Tree->setColumnCount(1);
    Tree->setHeaderLabels({QStringLiteral("Description")});
    Tree->header()->setStretchLastSection(true);
    Preview = new QPlainTextEdit(AParent);
    Preview->setReadOnly(true);
    Preview->setMaximumHeight(120);
    connect(Tree, &QTreeWidget::currentItemChanged, this, [this] { ShowPreview(); });
    // Entering the tree shows its row's text; leaving the tree for anything
    // but the preview, or leaving the preview, empties it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *AOld, QWidget *ANow) {
        // The focus may sit in a child of the tree, so its descendants count as the tree too.
        // Moving from the tree to the preview keeps the text there to be read.
        const auto inTree = [this](QWidget *AWidget) { return AWidget && (AWidget == Tree || Tree->isAncestorOf(AWidget)); };
        if (inTree(ANow) && !inTree(AOld))
            ShowPreview();
        else if ((inTree(AOld) && ANow != Preview) || (AOld == Preview && !inTree(ANow)))
            Preview->clear();
    });
    connect(Tree, &QTreeWidget::itemActivated, this, [this] { emit InsertRequested(); });
    // Expanded categories are remembered by ID, not by item, because Load destroys the items. The
    // check keeps an ID from being listed twice.
    connect(Tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *AItem) {
        const QString id = QString::number(RowID(AItem));
        if (!ExpandCategories.contains(id))
            ExpandCategories << id;
    });
    connect(Tree, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem *AItem) { ExpandCategories.removeAll(QString::number(RowID(AItem))); });
}

// Builds the complete pane and adds it to ABody. The pane owns the returned tree object, so the
// caller must not delete it.
TKalmoraParagraphTree *TKalmoraParagraphTree::AddPane(QWidget *AParent, QBoxLayout *ABody, THost AHost,
                                                      const std::function<void(QGroupBox *APane)> &ADecorate)
{
    auto *pane = new QGroupBox(QStringLiteral("Paragraphs"), AParent);
    pane->setObjectName(QStringLiteral("grpParagraphs"));
    auto *layout = new QVBoxLayout(pane);
    auto *tree = new TKalmoraParagraphTree(pane, std::move(AHost));
    tree->Preview->setObjectName(QStringLiteral("memPreview"));
    // Called while the pane's layout is still empty, so widgets that ADecorate adds to it stand
    // above the tree.
    if (ADecorate)
        ADecorate(pane);
    layout->addWidget(tree->Tree, 1);
    layout->addWidget(tree->Preview);
    pane->setMinimumWidth(220);
    pane->setMaximumWidth(320);
    ABody->addWidget(pane);
    return tree;
}

int TKalmoraParagraphTree::RowID(const QTreeWidgetItem *AItem)
{
    return AItem ? AItem->data(0, KalmoraParagraphTreeLocal::IDRole).toInt() : 0;
}

// A missing item gives -1, whereas RowID gives 0 for it.
int TKalmoraParagraphTree::RowTag(const QTreeWidgetItem *AItem)
{
    return AItem ? AItem->data(0, KalmoraParagraphTreeLocal::TagRole).toInt() : -1;
}

QString TKalmoraParagraphTree::RowText(const QTreeWidgetItem *AItem)
{
    return AItem ? AItem->data(0, KalmoraParagraphTreeLocal::TextRole).toString() : QString();
}

int TKalmoraParagraphTree::CurrentTag() const
{
    return RowTag(Tree->currentItem());
}

int TKalmoraParagraphTree::CurrentID() const
{
    return RowID(Tree->currentItem());
}

// Runs the step through the host's Quiet when there is one, otherwise directly. The steps passed
// here capture local variables by reference, so Quiet has to run them before it returns.
void TKalmoraParagraphTree::Quietly(const std::function<void()> &AStep)
{
    if (FHost.Quiet)
        FHost.Quiet(AStep);
    else
        AStep();
}

// Without settings the preview is hidden and the categories are not all expanded.
void TKalmoraParagraphTree::Load(int AProviderID, const TKalmoraUserSettings *ASettings)
{
    if (Preview)
        Preview->setVisible(ASettings && ASettings->ShowParagraphPreviews());
    Load(AProviderID, ASettings && ASettings->AutoExpandPhrases());
}

// Rebuilds the tree from one flat query in which each row names its category. The expansion state
// carries over, but the current row does not, so callers that need it use Select afterwards.
void TKalmoraParagraphTree::Load(int AProviderID, bool AExpandAll)
{
    using namespace KalmoraParagraphTreeLocal;
    FProviderID = AProviderID;
    FExpandAll = AExpandAll;
    std::unique_ptr<TDataSet> rows(
        FHost.OpenQuery(Documentation, QStringLiteral("PARAGRAPH"), {QStringLiteral("ProviderID")}, {AProviderID}));
    // Without an answer the library shown stays as it was.
    if (!rows)
        return;
    const QStringList expanded = ExpandCategories;
    // With the tree's signals blocked, clearing and expanding neither trigger the preview nor
    // alter ExpandCategories. Categories opened by AExpandAll are therefore not recorded as the
    // user's choice.
    const QSignalBlocker block(Tree);
    Tree->clear();
    QList<QTreeWidgetItem *> categories;
    QTreeWidgetItem *category = nullptr;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const int categoryID = rows->FieldByName(QStringLiteral("CATEGORY_ID"))->AsInteger();
        // A new category starts whenever the ID differs from the row before, so the rows must come
        // grouped by category. IDs 4, 4, 9 make two categories; 4, 9, 4 would make three, with 4
        // shown twice.
        if (!category || RowID(category) != categoryID) {
            category = new QTreeWidgetItem(Tree, {rows->FieldByName(QStringLiteral("CATEGORY"))->AsString()});
            category->setData(0, IDRole, categoryID);
            category->setData(0, TagRole, CategoryTag);
            categories << category;
        }
        const int id = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
        // A row without a paragraph ID stands for an empty category: its heading is shown with
        // nothing below it.
        if (id <= 0)
            continue;
        auto *paragraph = new QTreeWidgetItem(category, {rows->FieldByName(QStringLiteral("DESCRIPTION"))->AsString()});
        paragraph->setData(0, IDRole, id);
        paragraph->setData(0, TagRole, ParagraphTag);
        paragraph->setData(0, TextRole, rows->FieldByName(QStringLiteral("PARAGRAPH_TEXT"))->AsString());
    }
    for (QTreeWidgetItem *c : categories)
        c->setExpanded(AExpandAll || expanded.contains(QString::number(RowID(c))));
    ExpandCategories = expanded;
    // Cleared by hand, because the blocked signals did not report that the current row is gone.
    Preview->clear();
}

bool TKalmoraParagraphTree::Active() const
{
    return Tree->topLevelItemCount() > 0 && Tree->hasFocus() && Tree->currentItem();
}

// The neighbour under the same parent, so a paragraph never crosses into another category. In a
// category of three, index 2 with direction 1 gives 3, which is out of range and returns null.
QTreeWidgetItem *TKalmoraParagraphTree::Sibling(int ADirection) const
{
    QTreeWidgetItem *item = Tree->currentItem();
    if (!item)
        return nullptr;
    QTreeWidgetItem *parent = item->parent();
    const int index = parent ? parent->indexOfChild(item) : Tree->indexOfTopLevelItem(item);
    const int other = index + ADirection;
    const int count = parent ? parent->childCount() : Tree->topLevelItemCount();
    if (other < 0 || other >= count)
        return nullptr;
    return parent ? parent->child(other) : Tree->topLevelItem(other);
}

void TKalmoraParagraphTree::Select(int ATag, int AID)
{
    // Kind and ID are compared together, since a category and a paragraph may carry the same
    // number. When nothing matches, the selection stays as it is.
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
        if (RowTag(*it) == ATag && RowID(*it) == AID) {
            Tree->setCurrentItem(*it);
            return;
        }
}

void TKalmoraParagraphTree::ShowPreview()
{
    QTreeWidgetItem *item = Tree->currentItem();
    if (RowTag(item) == ParagraphTag)
        Preview->setPlainText(RowText(item));
    else
        Preview->clear();
}

// Opens the dialog that fits the current row, and reloads and reselects only after a successful
// save. The ID and the kind are copied first because Reload destroys the item.
void TKalmoraParagraphTree::EditCurrent()
{
    using namespace KalmoraParagraphTreeLocal;
    QTreeWidgetItem *item = Tree->currentItem();
    if (!item)
        return;
    const int id = RowID(item);
    const bool paragraph = RowTag(item) == ParagraphTag;
    Quietly([&] {
        if (paragraph) {
            TKalmoraParagraphDialogForm dialog;
            // Execute returns the same ID after a successful update, so a cancelled or failed edit
            // skips the reload.
            if (dialog.Execute(id, QString(), FHost.ShowFees) == id) {
                Reload();
                Select(ParagraphTag, id);
            }
            return;
        }
        std::unique_ptr<TDataSet> category(
            FHost.OpenQuery(Documentation, QStringLiteral("PARAGRAPH_CATEGORY"), {QStringLiteral("CategoryID")}, {id}));
        // The category is read afresh before editing; if it cannot be found, no dialog appears.
        if (!category || category->IsEmpty())
            return;
        QString description = category->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
        int provider = category->FieldByName(QStringLiteral("PROVIDER_ID"))->AsInteger();
        TKalmoraParagraphCategoryDialogForm dialog;
        if (!dialog.Edit(description, provider))
            return;
        if (VarToInt(FHost.CallFunc(Documentation, QStringLiteral("UpdateParagraphCategory"), {id, description, provider}))
            > 0) {
            Reload();
            Select(CategoryTag, id);
        }
    });
}

void TKalmoraParagraphTree::DeleteCurrent()
{
    QTreeWidgetItem *item = Tree->currentItem();
    if (!item || !KalmoraCustomResources)
        return;
    // A host may supply Settle to finish its own pending work first; false from it stops the
    // deletion before the user is asked.
    if (FHost.Settle && !FHost.Settle())
        return;
    const bool paragraph = RowTag(item) == ParagraphTag;
    const QString question = paragraph ? QStringLiteral("Are you sure you want to delete this paragraph: %1?")
                                       : QStringLiteral("Are you sure you want to delete this category: %1?");
    if (!KalmoraCustomResources->ShowConfirmation(question.arg(item->text(0))))
        return;
    // The record is archived by table name and ID, so the table has to match the kind of row. The
    // tree is reloaded whatever the answer.
    FHost.CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
                   {paragraph ? QStringLiteral("TBL_PARAGRAPH_DETAIL") : QStringLiteral("TBL_PARAGRAPH_CATEGORY"),
                    RowID(item)});
    Reload();
}

// Swaps the current row with its neighbour, -1 for up and 1 for down. At either end there is no
// sibling, so nothing happens and the host is not asked to settle.
void TKalmoraParagraphTree::MoveCurrent(int ADirection)
{
    QTreeWidgetItem *item = Tree->currentItem();
    QTreeWidgetItem *sibling = Sibling(ADirection);
    if (!item || !sibling || (FHost.Settle && !FHost.Settle()))
        return;
    // Taken before the reload, which destroys both items.
    const int tag = RowTag(item), id = RowID(item);
    const QString func = tag == ParagraphTag ? QStringLiteral("SwitchParagraphPosition")
                                             : QStringLiteral("SwitchCategoryPosition");
    const QVariant answer = FHost.CallFunc(KalmoraParagraphTreeLocal::Documentation, func, {id, RowID(sibling)});
    // Here 0 means success, unlike the category update, where a positive answer does. An invalid
    // or blank answer is ruled out first so that it cannot pass for 0.
    if (!answer.isValid() || VarToStr(answer).isEmpty() || VarToInt(answer) != 0)
        return;
    // The moved row now stands where its sibling stood.
    Reload();
    Select(tag, id);
}
