/*
 * Turns clicks and keys in a grid cell into actions of the bound column. The handlers work from
 * state held in their base class (FColumn, Row, Text, ClientRect) and take cell-relative
 * coordinates, so that state has to be set before an event arrives. A check box changes Text and
 * reports it through DoChange, a tree cell asks for expansion through DoExpand, and combo box,
 * date and button cells open the grid's editor when the left button goes down in the arrow square.
 */
#include "Grid/OrbelColumnHandlers.h"

#include "Calendar/OrbelCalendars.h"
#include "DisplayScale.h"
#include "Graphics/OrbelUtils.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelVirtualColumn.h"
#include "ListControls/OrbelComboBox.h"

// A cell of 100 by 20 gives a square of 22 by 22 at (79, -1), so clicks from x 79 to 100 hit it.
QRect ColumnHandlerArrowRect(const QRect &CellRect)
{
    // The cell at (0, 0) grown by one pixel on every side, squared off at its right end.
    const QRect R(-1, -1, CellRect.width() + 2, CellRect.height() + 2);
    return QRect(R.x() + R.width() - R.height(), R.y(), R.height(), R.height());
}

namespace {
// What the check-box handler needs of either check-box column kind.
struct TCheckBoxLook
{
    bool Known = false;
    int CheckBoxSize = 0;
    const QList<QImage> *Images = nullptr;
    bool ScaleImages = true;
};

// Images points at the column's own list, so the result must not outlive the column. For a column
// of another kind Known stays false.
TCheckBoxLook CheckBoxLookOf(TKCustomColumn *C)
{
    TCheckBoxLook L;
    if (auto *D = dynamic_cast<TKDBCheckBoxColumn *>(C)) {
        L = {true, D->CheckBoxSize, &D->Images(), D->ScaleImages};
    } else if (auto *G = dynamic_cast<TKCheckBoxColumn *>(C)) {
        L = {true, G->CheckBoxSize, &G->Images(), G->ScaleImages};
    }
    return L;
}

// The editor of the grid's current cell, opened when it is not open yet.
TKCustomEdit *OpenCurrentEditor(TKCustomColumn *C)
{
    TKCustomGridControl *G = C ? C->Grid() : nullptr;
    if (!G)
        return nullptr;
    // Opens the grid's current cell, not the handler's Row, so the clicked cell must already be
    // the current one.
    G->EditCell(G->CurrentColumn(), G->CurrentRow(), true);
    return G->InplaceEdit();
}
} // namespace

// ---- Check box -----------------------------------------------------------------------------

bool TKCheckBoxColumnHandler::BoxVisible() const
{
    if (auto *D = dynamic_cast<TKDBCheckBoxColumn *>(FColumn))
        return D->CheckVisibility(Row);
    if (auto *G = dynamic_cast<TKCheckBoxColumn *>(FColumn))
        return G->CheckVisibility(Row);
    return false;
}

// CheckBoxSize decides first, then the first image, then a default of 13. With CheckBoxSize 0, a
// 16 by 16 image and a factor of 1.5 the box is 24 by 24, or 16 by 16 when ScaleImages is off. A
// column of another kind gives an empty rectangle, which no click hits.
QRect TKCheckBoxColumnHandler::BoxRect() const
{
    const TCheckBoxLook L = CheckBoxLookOf(FColumn);
    if (!L.Known)
        return QRect();
    const QRect R(-1, -1, ClientRect.width() + 2, ClientRect.height() + 2);
    int W = ScaleByFactor(L.CheckBoxSize, ScaleFactor), H = W;
    if (W <= 0 && L.Images && !L.Images->isEmpty()) {
        const QSize Z = L.Images->first().size();
        W = L.ScaleImages ? ScaleByFactor(Z.width(), ScaleFactor) : Z.width();
        H = L.ScaleImages ? ScaleByFactor(Z.height(), ScaleFactor) : Z.height();
    }
    if (W <= 0 || H <= 0)
        W = H = ScaleByFactor(13, ScaleFactor);
    const QPoint P = AlignBoxInRect(W, H, 1, R, FColumn->Alignment(), FColumn->VerticalAlignment());
    return QRect(P, QSize(W, H));
}

void TKCheckBoxColumnHandler::Toggle()
{
    const QString True = FColumn ? FColumn->CheckedText() : QStringLiteral("True");
    const QString False = FColumn ? FColumn->UncheckedText() : QStringLiteral("False");
    // Case is ignored, so TRUE also counts as the true string True. DoChange passes no value
    // along, so Text has to be final before the call.
    Text = Text.compare(True, Qt::CaseInsensitive) == 0 ? False : True;
    DoChange();
}

void TKCheckBoxColumnHandler::KeyPress(QChar &Key)
{
    if (Key == QLatin1Char(' ') && BoxVisible())
        Toggle();
}

bool TKCheckBoxColumnHandler::MouseUp(Qt::MouseButton, TKShiftState, int X, int Y)
{
    if (BoxVisible() && BoxRect().contains(X, Y))
        Toggle();
    // A click beside the box only selects the cell: there is no editor to open.
    return true;
}

// ---- Combo box -----------------------------------------------------------------------------

void TKComboBoxColumnHandler::MouseDown(Qt::MouseButton Button, TKShiftState, int X, int Y)
{
    if (Button != Qt::LeftButton || !ColumnHandlerArrowRect(ClientRect).contains(X, Y))
        return;
    if (auto *Combo = dynamic_cast<TKComboBox *>(OpenCurrentEditor(FColumn)))
        Combo->DropDown();
}

// ---- Date ----------------------------------------------------------------------------------

void TKDateColumnHandler::MouseDown(Qt::MouseButton Button, TKShiftState, int X, int Y)
{
    if (Button != Qt::LeftButton || !ColumnHandlerArrowRect(ClientRect).contains(X, Y))
        return;
    DoChange();
    if (auto *Calendar = dynamic_cast<TKCalendarEdit *>(OpenCurrentEditor(FColumn)))
        Calendar->DropDown();
}

// ---- Button --------------------------------------------------------------------------------

void TKDBButtonColumnHandler::MouseDown(Qt::MouseButton Button, TKShiftState, int X, int Y)
{
    if (Button != Qt::LeftButton || !ColumnHandlerArrowRect(ClientRect).contains(X, Y))
        return;
    DoChange();
    OpenCurrentEditor(FColumn);
    if (auto *B = dynamic_cast<TKDBButtonColumn *>(FColumn))
        B->ButtonClick(Text);
}

// ---- Tree ----------------------------------------------------------------------------------

QRect TKTreeColumnHandler::GetButtonRect(const QRect &ARect, int ALevel) const
{
    // The box is laid out in a cell at (0, 0) to match the mouse coordinates; ARect is merely the
    // answer for a column that is no tree.
    if (auto *T = dynamic_cast<TKTreeColumn *>(FColumn))
        return T->GetTreeBoxRect(QRect(0, 0, ClientRect.width(), ClientRect.height()), ALevel);
    return ARect;
}

void TKTreeColumnHandler::KeyPress(QChar &Key)
{
    auto *T = dynamic_cast<TKTreeColumn *>(FColumn);
    if (Key == QLatin1Char(' ') && T && T->AllowExpand(Row))
        DoExpand();
}

// False comes back just for a click on the box of a row that cannot expand. A click beside the box
// does nothing and answers true.
bool TKTreeColumnHandler::MouseUp(Qt::MouseButton, TKShiftState, int X, int Y)
{
    if (!GetButtonRect(ClientRect, Level).contains(X, Y))
        return true;
    auto *T = dynamic_cast<TKTreeColumn *>(FColumn);
    if (T && T->AllowExpand(Row)) {
        DoExpand();
        return true;
    }
    return false;
}
