// The form the main window derives from: a main window with dock areas for
// the menu bar and toolbars, in the product's font.
#pragma once

#include <QMainWindow>

class TKalmoraApplicationForm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TKalmoraApplicationForm(QWidget *AParent = nullptr);

protected:
    // The creation handler; descendants call it first from their own.
    virtual void FormCreate() {}
};
