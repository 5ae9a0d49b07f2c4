// A row of buttons that wraps onto further rows when the room gets narrow,
// so a long toolbar never widens its screen beyond the window. With filled
// rows it lays out the columns of a form: side by side while they fit, one
// under the other when not, each row's items sharing its spare width.
#pragma once

#include <QLayout>
#include <QList>

class QAction;

class TKalmoraFlowLayout : public QLayout
{
public:
    explicit TKalmoraFlowLayout(QWidget *AParent = nullptr, int ASpacing = 6);
    ~TKalmoraFlowLayout() override;

    void addItem(QLayoutItem *AItem) override;
    int count() const override;
    QLayoutItem *itemAt(int AIndex) const override;
    QLayoutItem *takeAt(int AIndex) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int AWidth) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &ARect) override;
    void SetFillRows(bool AValue) { FFillRows = AValue; }

private:
    // Places the visible items in rows within ARect (only measures when
    // AMeasureOnly); answers the height they take.
    int Arrange(const QRect &ARect, bool AMeasureOnly) const;

    QList<QLayoutItem *> FItems;
    int FSpacing;
    bool FFillRows = false;
};

// A flat button for each action, in a row that wraps: a toolbar would hide
// the actions that do not fit behind its extension arrow. The buttons belong
// to AParent; the caller adds the layout where the toolbar would go.
TKalmoraFlowLayout *KalmoraFlowToolButtons(QWidget *AParent, const QList<QAction *> &AActions,
                                           Qt::ToolButtonStyle AStyle = Qt::ToolButtonIconOnly);
