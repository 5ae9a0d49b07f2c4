/*
 * Places items from left to right and starts a new row when the next one does not fit. Qt asks for
 * the minimum, the natural size and the height for a width, then hands a rectangle to setGeometry;
 * the height and the placement both come from Arrange, so the two agree. FItems holds the items in
 * row order, and empty ones, such as hidden widgets, take no room. FFillRows switches Arrange from
 * natural widths to rows that share out their spare width.
 */
#include "Shell/KalmoraFlowLayout.h"

#include <QStyle>
#include <QToolButton>
#include <QWidget>

TKalmoraFlowLayout::TKalmoraFlowLayout(QWidget *AParent, int ASpacing)
    : QLayout(AParent)
    , FSpacing(ASpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

TKalmoraFlowLayout::~TKalmoraFlowLayout()
{
    // The layout owns its items, and takeAt answers null once the list is empty, which ends the
    // loop. The widgets themselves belong to their parent widget.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void TKalmoraFlowLayout::addItem(QLayoutItem *AItem)
{
    FItems << AItem;
}

int TKalmoraFlowLayout::count() const
{
    return int(FItems.size());
}

QLayoutItem *TKalmoraFlowLayout::itemAt(int AIndex) const
{
    // QList::value answers null outside the range, which Qt relies on when it walks a layout until
    // no item is left.
    return FItems.value(AIndex, nullptr);
}

QLayoutItem *TKalmoraFlowLayout::takeAt(int AIndex)
{
    return AIndex >= 0 && AIndex < FItems.size() ? FItems.takeAt(AIndex) : nullptr;
}

Qt::Orientations TKalmoraFlowLayout::expandingDirections() const
{
    return {};
}

bool TKalmoraFlowLayout::hasHeightForWidth() const
{
    return true;
}

int TKalmoraFlowLayout::heightForWidth(int AWidth) const
{
    // A height of zero will do, as Arrange reads only the position and the width.
    return Arrange(QRect(0, 0, AWidth, 0), true);
}

// As narrow as the widest item: the rest wraps.
QSize TKalmoraFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : FItems)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// Everything on one row when there is room.
QSize TKalmoraFlowLayout::sizeHint() const
{
    int width = 0, height = 0, shown = 0;
    for (const QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The gap goes before each item but the first: widths of 20, 30 and 40 with a spacing of 6
        // give 102.
        width += hint.width() + (shown++ ? FSpacing : 0);
        height = qMax(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void TKalmoraFlowLayout::setGeometry(const QRect &ARect)
{
    QLayout::setGeometry(ARect);
    Arrange(ARect, false);
}

int TKalmoraFlowLayout::Arrange(const QRect &ARect, bool AMeasureOnly) const
{
    const QRect area = ARect.marginsRemoved(contentsMargins());
    QList<QLayoutItem *> shown;
    for (QLayoutItem *item : FItems)
        if (!item->isEmpty())
            shown << item;
    int y = area.y();
    for (qsizetype first = 0; first < shown.size();) {
        // A row takes items while their natural widths fit (always one).
        qsizetype end = first + 1;
        int used = shown[first]->sizeHint().width();
        // With 100 pixels, a spacing of 6 and items 40 wide, the second fits (86) and the third
        // does not (132).
        while (end < shown.size() && used + FSpacing + shown[end]->sizeHint().width() <= area.width()) {
            used += FSpacing + shown[end]->sizeHint().width();
            ++end;
        }
        // Filled rows share what is left, within each item's maximum width.
        const int spare = FFillRows ? qMax(0, area.width() - used) : 0;
        int x = area.x(), rowHeight = 0;
        for (qsizetype i = first; i < end; ++i) {
            QLayoutItem *item = shown[i];
            const QSize hint = item->sizeHint();
            // The remainder of the division goes to the last item: 11 spare pixels over three
            // items give 3, 3 and 5.
            const int share = spare / int(end - first) + (i == end - 1 ? spare % int(end - first) : 0);
            int width = qMin(hint.width() + share, item->maximumSize().width());
            // A form's column alone on a row narrower than it asks comes down to its minimum.
            if (FFillRows)
                width = qMax(item->minimumSize().width(), qMin(width, area.width()));
            const int height = FFillRows && item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
            if (!AMeasureOnly)
                item->setGeometry(QRect(x, y, width, height));
            x += width + FSpacing;
            rowHeight = qMax(rowHeight, height);
        }
        y += rowHeight + (end < shown.size() ? FSpacing : 0);
        first = end;
    }
    const QMargins m = contentsMargins();
    // y started below the top margin, so only the bottom one is still to be added.
    return y - ARect.y() + m.bottom();
}

TKalmoraFlowLayout *KalmoraFlowToolButtons(QWidget *AParent, const QList<QAction *> &AActions, Qt::ToolButtonStyle AStyle)
{
    auto *row = new TKalmoraFlowLayout(nullptr, AParent->style()->pixelMetric(QStyle::PM_ToolBarItemSpacing));
    for (QAction *a : AActions) {
        auto *b = new QToolButton(AParent);
        b->setDefaultAction(a);
        b->setAutoRaise(true);
        b->setToolButtonStyle(AStyle);
        // As on a toolbar: the buttons stay out of the tab order.
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
    }
    return row;
}
