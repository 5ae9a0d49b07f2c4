// The practice's stock paragraphs as a tree of categories and paragraphs with
// a preview of the chosen paragraph's text, for the screens that write with
// them (the note editor, the timesheet activities dialog): loading with the
// expanded categories kept across reloads, and editing, deleting and
// reordering the library. Inserting is the screen's own (InsertRequested).
#pragma once

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <functional>

class QBoxLayout;
class QGroupBox;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TDataSet;
class TKalmoraUserSettings;

class TKalmoraParagraphTree : public QObject
{
    Q_OBJECT
public:
    // How the tree reaches the server: through the screen that holds it.
    struct THost
    {
        std::function<TDataSet *(const QString &AService, const QString &AFunc, const QStringList &AParams,
                                 const QVariantList &AArgs)>
            OpenQuery;
        std::function<QVariant(const QString &AService, const QString &AFunc, const QVariantList &AArgs)> CallFunc;
        // Runs a step that opens a dialog with the screen quiet; unset: runs it.
        std::function<void(const std::function<void()> &AStep)> Quiet;
        // Sends what waits on the screen before a delete or move of the
        // library changes it and reads it anew; false (the send refused,
        // told) stops there. Unset: nothing waits.
        std::function<bool()> Settle;
        // The paragraph dialog shows the paragraph's fees: only where
        // inserting a paragraph charges them (a progress note).
        bool ShowFees = true;

        // The requests of a screen with OpenQuery and CallFunc of its own.
        template <class TScreen>
        static THost Of(TScreen *AScreen)
        {
            THost host;
            host.OpenQuery = [AScreen](const QString &AService, const QString &AFunc, const QStringList &AParams,
                                       const QVariantList &AArgs) {
                return AScreen->OpenQuery(AService, AFunc, AParams, AArgs);
            };
            host.CallFunc = [AScreen](const QString &AService, const QString &AFunc, const QVariantList &AArgs) {
                return AScreen->CallFunc(AService, AFunc, AArgs);
            };
            return host;
        }
    };

    static constexpr int CategoryTag = 0;
    static constexpr int ParagraphTag = 1;

    TKalmoraParagraphTree(QWidget *AParent, THost AHost);

    // The "Paragraphs" group of an editing screen, 220 to 320 wide, added to
    // ABody: what ADecorate adds to the group's column (a tool bar) over the
    // tree over the preview.
    static TKalmoraParagraphTree *AddPane(QWidget *AParent, QBoxLayout *ABody, THost AHost,
                                          const std::function<void(QGroupBox *APane)> &ADecorate = nullptr);

    QTreeWidget *Tree = nullptr;
    QPlainTextEdit *Preview = nullptr;
    // IDs of the expanded categories, kept so that a reload shows them so again.
    QStringList ExpandCategories;

    static int RowID(const QTreeWidgetItem *AItem);
    static int RowTag(const QTreeWidgetItem *AItem);
    static QString RowText(const QTreeWidgetItem *AItem);
    int CurrentTag() const;
    int CurrentID() const;

    // "PARAGRAPH" of the provider; every category expanded with AExpandAll.
    void Load(int AProviderID, bool AExpandAll);
    // Load as the user's settings ask: the preview shown or not, every
    // category expanded or not (no settings: neither).
    void Load(int AProviderID, const TKalmoraUserSettings *ASettings);
    void Reload() { Load(FProviderID, FExpandAll); }
    // The tree has rows, the focus and a current row: what its actions ask first.
    bool Active() const;
    QTreeWidgetItem *Sibling(int ADirection) const;
    void Select(int ATag, int AID);
    void ShowPreview();
    // The paragraph dialog or the category dialog on the current row.
    void EditCurrent();
    // Asks, then archives the current paragraph or category.
    void DeleteCurrent();
    // Swaps the current row with its sibling above (-1) or below (1).
    void MoveCurrent(int ADirection);

signals:
    // Enter or a double click on a row.
    void InsertRequested();

private:
    void Quietly(const std::function<void()> &AStep);
    THost FHost;
    int FProviderID = 0;
    bool FExpandAll = false;
};
