#include "Shell/KalmoraFlowLayout.h"

#include <QWidget>

TKalmoraFlowLayout::TKalmoraFlowLayout(QWidget *AParent, int ASpacing)
    : QLayout(AParent)
    , FSpacing(ASpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

TKalmoraFlowLayout::~TKalmoraFlowLayout()
{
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
    int x = area.x(), y = area.y(), rowHeight = 0;
    for (QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += rowHeight + FSpacing;
            rowHeight = 0;
        }
        if (!AMeasureOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + FSpacing;
        rowHeight = qMax(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    return y + rowHeight - ARect.y() + m.bottom();
}
