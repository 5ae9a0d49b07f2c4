// The base of the screens that show one server query as a grid in the main
// window (code tables, contact lists, the client list, activity lists). The
// whole query is loaded at once; flagged rows are kept by row ID so they
// survive scrolling and reloading; hits of a server-side search are shown in
// the loaded list and walked with wrap-around; the current row is kept in
// the module's context so the list finds it again when shown; new rows,
// edits and deletes follow the user's rights; the status line counts rows.
//
// Every list dataset has an integer field "ID", the row key throughout.
#pragma once

#include "Colors.h"
#include "Grid/OrbelColumns.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QPointer>
#include <functional>
#include <memory>

class QLineEdit;
class QWidget;
class TDataSource;
class TKDBGrid;
class TKDBImageColumn;
class TStringList;

class TKalmoraListModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    // Unit word of the status text ("salutation(s)"); empty means "item(s)".
    Q_PROPERTY(QString MUnit MEMBER FUnitName)
    // ID of the current row; launchers set it so the list re-locates that row.
    Q_PROPERTY(int ContextID MEMBER FContextID)
    // Kind of the screen's last search (0 none) and its text.
    Q_PROPERTY(int SearchBy MEMBER FSearchBy)
    Q_PROPERTY(QString SearchContext MEMBER FSearchContext)

public:
    explicit TKalmoraListModule(QObject *AOwner = nullptr);

    QString FUnitName;
    int FContextID = -1;
    int FSearchBy = 0;
    QString FSearchContext;
};

class TKalmoraListModuleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraListModuleForm() override;

    // ---- components ---------------------------------------------------------
    QWidget *Panel1 = nullptr;
    TKDBGrid *grdList = nullptr;
    TKDBImageColumn *colFlags = nullptr;
    TKDBImageColumn *colStatus = nullptr;
    TDataSource *dsGrid = nullptr;
    TCustomAction *actNewRecord = nullptr;
    TCustomAction *actDeleteRecords = nullptr;
    TCustomAction *actSep1 = nullptr;
    TCustomAction *actSelectCurrent = nullptr;
    TCustomAction *actDeselectCurrent = nullptr;
    TCustomAction *actSelectAll = nullptr;
    TCustomAction *actDeselectAll = nullptr;
    TCustomAction *actSep2 = nullptr;
    TCustomAction *actPrint = nullptr;

    // ---- operations ------------------------------------------------------------
    // Shows a dataset in the grid under a name; AClear drops flags and hits.
    // A dataset that fails to open is freed, the form turns read-only and
    // the error goes on; the previous list stays.
    void OpenList(const QString &ADataSetName, TDataSet *ADataSet, bool AClear);
    // Grid captions and lengths from the service catalogue.
    void InitColumns(const QString &AServiceName, const QString &AFunc);
    void UpdateStatusText();
    // Goes to the row of the module's ContextID (the first row for 0 or
    // below or an ID no longer listed); false without module or rows.
    bool LocateContextID(const QString &AKeyField);
    bool SearchFirst();
    bool SearchLast();
    bool SearchNext();
    bool SearchPrevious();
    // Shows hit N; Jump makes it the first visible row.
    bool LocateSearchResult(int N, bool Jump);
    // Two rows (by ID) exchange every value but AKeptField, so each
    // position keeps its own (an order the server has just swapped); the
    // row of AID stays current. False when either is not listed.
    bool SwapRowValues(int AID, int AOtherID, const QString &AKeptField);

    // The status text for a count, a unit word (empty: "item(s)") and the
    // number of flagged rows.
    static QString StatusText(int ACount, const QString &AUnit, int AFlagged);

    // ---- new virtual operations --------------------------------------------------
    virtual int GetSelectedCount();
    // Archives the rows of a comma list of IDs; true when something was deleted.
    virtual bool DeleteRecords(const QString &AIDs);
    virtual void RestorePosition();
    virtual void FocusFirstControl();
    // The grid took the focus; screens extend it (notes of the row, ...).
    virtual void grdListEnter();
    virtual void ClearSelections();
    virtual void ClearSearchResults();
    virtual void GetSelectionKey(int ARow, QObject *&AObject, QString &AKey);

    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;
    void AfterApply(const QString &ADataSetName, bool AAllowed) override;

    // Flagged row keys, search hits in the server's order, and the current hit.
    TStringList *Selections() const { return FSelections.get(); }
    TStringList *SearchResults() const { return FSearchResults.get(); }
    int SearchIndex() const { return FSearchIndex; }
    // Whether a row's ID is among the search hits (as the rows are painted).
    bool IsSearchHit(int ARow) const;

    // ---- handlers (bound in the constructor) --------------------------------------
    void actNewRecordExecute(TCustomAction *Sender);
    void actNewRecordUpdate(TCustomAction *Sender);
    void actDeleteRecordsExecute(TCustomAction *Sender);
    void actDeleteRecordsUpdate(TCustomAction *Sender);
    void actSelectCurrentExecute(TCustomAction *Sender);
    void actDeselectCurrentExecute(TCustomAction *Sender);
    void actSelectCurrentUpdate(TCustomAction *Sender);
    void actSelectAllExecute(TCustomAction *Sender);
    void actDeselectAllExecute(TCustomAction *Sender);
    void actSelectAllUpdate(TCustomAction *Sender);
    void grdListGetSelected(QObject *Sender, int Index, bool &Selected);
    void grdListSetSelected(QObject *Sender, int Index, bool Selected);
    void grdListSelectingRow(QObject *Sender, int AIndex, bool Selected, bool &Allow);
    void grdListCellClick(QObject *Sender, int ACol, int ARow);
    void grdListBeforeAddRow(QObject *Sender, int &Count, QObject *&RowData, bool &Allow);
    void grdListBeforeEdit(QObject *Sender, int ACol, int ARow, bool &Accept);
    void grdListAfterChangeRow(QObject *Sender, int OldRow);
    void grdListCellColoring(QObject *Sender, int ACol, int ARow, TColor &CellColor, TColor &GridColor,
                             TKCellState CellState);
    void grdListCellFormatting(QObject *Sender, int ACol, int ARow, QString &AText, TColor &TextColor,
                               QFont &FontStyle, TKCellState CellState);
    void colFlagsCellFormatting(TKCustomColumn *Sender, int ARow, QString &AText, TColor &TextColor, QFont &FontStyle,
                                TKCellState CellState);

protected:
    // A screen whose own columns sort on a header click (set in its
    // constructor); every other list keeps the order of its query.
    bool FColumnsSortOnClick = false;
    // False for a screen that places "Delete selected ..." among its own
    // actions itself; every other list shows it last, behind a separator.
    bool FDeleteGoesLast = true;
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    // The rights of the module's ID at the login location.
    bool ModuleGranted(int APermission) const;
    // The row's "ID" as text ("" without a dataset or row).
    QString RowID(int ARow) const;
    void SetContextID(int AID);
    // A search box as the in-place control of a column: it sits in the grid's
    // input row over the column (the grid adds no rows there) and its button
    // runs AOnButton.
    QLineEdit *AddColumnSearchEdit(TKCustomColumn *AColumn, const QString &AName, int AMaxLength,
                                   std::function<void()> AOnButton);

private:
    // The steps of the constructor: the grid, its first two columns, the
    // public actions and the grid's events.
    void BuildListGrid();
    void BuildMarkColumns();
    void BuildFlagActions();
    // Delete goes after every action the screen added, behind a separator.
    void PlaceDeleteLast();
    void WireListGrid();

    // The dataset whose controls a save disabled, enabled again after it.
    QPointer<TDataSet> FDisabledDataSet;
    // The grid's update begun at view initialisation and not yet ended.
    bool FGridUpdating = false;
    void EndGridUpdate();
    void KeepQueryOrder();

    std::unique_ptr<TStringList> FSelections;
    std::unique_ptr<TStringList> FSearchResults;
    std::unique_ptr<TStringList> FSortedSearchResults;
    int FSearchIndex = -1;
    // Columns carrying a search box, placed again when the grid moves.
    QList<QPointer<TKCustomColumn>> FSearchColumns;
};
