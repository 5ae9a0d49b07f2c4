// The warning a dialog shows at the field that stops its OK: the hint
// window of the resources when there is one; the last text and field stay
// readable for the dialog's callers and tests.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QRect;
class TKCustomGridControl;

class TKalmoraWarningHint
{
public:
    // How a hint treats the field and balloons it did not show itself.
    enum class TStyle {
        // The field takes the focus even where no hint window shows, and a
        // change closes whatever balloon is up (the account dialogs).
        FocusAlways,
        // The hint window's own step moves the focus, and a change closes
        // the balloon only when this hint showed one.
        OwnBalloon,
    };

    explicit TKalmoraWarningHint(TStyle AStyle = TStyle::FocusAlways) : FStyle(AStyle) {}

    // ACell, when given, is the spot within the control the balloon points
    // at (a grid's cell).
    void Show(QWidget *AControl, const QString &AText, const QRect *ACell = nullptr);
    // At the current cell of a grid, in its column ACol.
    void ShowAtCell(TKCustomGridControl *AGrid, int ACol, const QString &AText);
    // The balloon closed once the user changes what it complained about.
    void Hide();
    const QString &Text() const { return FText; }
    QWidget *Control() const { return FControl; }

private:
    TStyle FStyle;
    QString FText;
    QPointer<QWidget> FControl;
};
