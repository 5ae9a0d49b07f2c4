/*
 * Shows a block of text in a modal window that the OK button closes. The constructor builds the
 * controls once, so one instance can be used for several texts: Execute passes each text to
 * Prepare, which fills the label and places the window, and then blocks in exec until the window
 * is closed.
 */
#include "Shell/KalmoraBillBoardDialog.h"

#include "Colors.h"
#include "Shell/KalmoraResources.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TKalmoraBillBoardDialogForm::TKalmoraBillBoardDialogForm(QWidget *AParent)
    : QDialog(AParent)
{
    setWindowTitle(QStringLiteral("Kalmora"));
    auto *root = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setFixedSize(461, 178);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    root->addWidget(Label1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    buttons->addWidget(btnOK);
    root->addLayout(buttons);
    // OK is both the default and the cancel button.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    // The look of the program's dialogs: the light form colour, themed controls.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(0xF4EFEC));
    setPalette(pal);
    ApplyKalmoraTheme(this, 1.0);
}

void TKalmoraBillBoardDialogForm::Prepare(const QString &AText)
{
    Label1->setText(AText);
    // The size must be settled before the move below, which centres by the dialog's own rectangle.
    adjustSize();
    // Centred on the main window once it is up, else on the screen.
    QWidget *main = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("KalmoraMainForm") && w->isVisible())
            main = w;
    const QRect area = main ? main->frameGeometry()
                            : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                             : QRect(0, 0, width(), height()));
    // Subtracting the two centres gives the top left corner: a 1000 by 800 area at 0,0 has its
    // centre at 499,399, a 480 by 240 dialog at 239,119, so it moves to 260,280.
    move(area.center() - rect().center());
}

void TKalmoraBillBoardDialogForm::Execute(const QString &AText)
{
    Prepare(AText);
    exec();
}
