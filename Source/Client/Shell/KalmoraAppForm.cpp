#include "Shell/KalmoraAppForm.h"

TKalmoraApplicationForm::TKalmoraApplicationForm(QWidget *AParent) : QMainWindow(AParent)
{
    // Segoe UI at 9 points: a text height of 15 pixels at 96 dots per inch.
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    setFont(f);
}
