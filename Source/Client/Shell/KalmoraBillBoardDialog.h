// The message board: one longer text shown modally with an OK button.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TKalmoraBillBoardDialogForm : public QDialog
{
    Q_OBJECT
public:
    explicit TKalmoraBillBoardDialogForm(QWidget *AParent = nullptr);

    // Prepares the text and the position without showing (tests, callers
    // that show it themselves).
    void Prepare(const QString &AText);
    void Execute(const QString &AText);

    QLabel *Label1 = nullptr;
    QPushButton *btnOK = nullptr;
};
