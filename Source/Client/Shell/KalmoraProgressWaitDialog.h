// The wait box: a small stay-on-top window without caption bar that shows a
// prompt, an optional progress bar and an optional "n of m" counter while a
// long operation runs. The central data module opens and closes it through
// BeginWait / EndWait; the user can drag it by any point of its surface.
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

class TKalmoraProgressWaitDialogForm : public QWidget
{
    Q_OBJECT
public:
    explicit TKalmoraProgressWaitDialogForm(QWidget *AParent = nullptr, double AScale = 1.0);

    void Start(const QString &Prompt, int Min, int Max, bool ShowProgressBar, bool ShowProgress);
    void NextStep();
    // Moves the bar to APosition at once (a long run that counts in parts).
    void SetPosition(int APosition);
    // Kept for callers; closing is the data module's EndWait.
    void Stop() {}

    QLabel *ProgressLabel() const { return FProgressLabel; }
    QLabel *Progress() const { return FProgress; }
    QProgressBar *ProgressBar() const { return FProgressBar; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;

private:
    double FScale;
    QLabel *FImage;
    QLabel *FProgressLabel;
    QLabel *FProgress;
    QProgressBar *FProgressBar;
    QPoint FDragOffset;
};
