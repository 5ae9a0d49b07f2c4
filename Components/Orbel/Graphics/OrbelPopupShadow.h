// The soft drop shadow under the library's pop-up windows (combo lists, the
// drop-down calendar, the calendar's month list): a see-through window below
// and to the right of the pop-up that follows it while it shows, moves,
// resizes and hides. It never takes the mouse and never covers the pop-up.
#pragma once

#include <QPointer>
#include <QWidget>

class TKPopupShadow : public QWidget
{
    Q_OBJECT
public:
    // The shadow belongs to Popup and goes with it.
    explicit TKPopupShadow(QWidget *Popup);

    // Width of the shadow band at 96 dots per inch.
    static constexpr int ShadowSize = 4;
    // The band's width at the pop-up's display scale.
    int Size() const;
    // Where the shadow goes for the pop-up's current bounds.
    QRect ShadowGeometry() const;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    void Follow();

    QPointer<QWidget> FPopup;
};
