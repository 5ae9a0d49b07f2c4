/*
 * Assembles the common pieces of dialogs: title strips, button rows, a log view and a button
 * glyph. New buttons and labels are children of the form passed in, which deletes them, while
 * their layouts join the caller's layout. A title lies over its gradient because both occupy cell
 * (0, 0) of one grid. The OK and Cancel helpers end the dialog through SetModalResult, whereas the
 * module button row connects nothing and leaves that to its caller.
 */
#include "Shell/KalmoraDialogParts.h"

#include "Editors/OrbelButtonEdit.h"
#include "Graphics/OrbelGradient.h"
#include "Shell/KalmoraDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

QGridLayout *AddDialogGradientStrip(TKalmoraDialogForm *AForm, QVBoxLayout *ARoot)
{
    auto *strip = new QGridLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(AForm->Gradient, 0, 0);
    ARoot->addLayout(strip);
    return strip;
}

QLabel *AddDialogTitleStrip(TKalmoraDialogForm *AForm, QVBoxLayout *ARoot, const QString &ATitle)
{
    QGridLayout *strip = AddDialogGradientStrip(AForm, ARoot);
    // Newer siblings stack above older ones, and the gradient already exists here, so the label is
    // drawn over it.
    auto *title = new QLabel(ATitle, AForm);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont f = title->font();
    f.setPixelSize(17);
    title->setFont(f);
    QPalette p = title->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    title->setPalette(p);
    title->setContentsMargins(16, 0, 16, 0);
    strip->addWidget(title, 0, 0);
    return title;
}

QVBoxLayout *NewDialogStripColumn(TKalmoraDialogForm *AForm, QLabel **ATitle, const QString &ATitleText)
{
    // This installs root as the form's layout, so the form must not have one yet; Qt refuses a
    // second.
    auto *root = new QVBoxLayout(AForm);
    root->setContentsMargins(0, 0, 0, 0);
    if (ATitle)
        *ATitle = AddDialogTitleStrip(AForm, root, ATitleText);
    else
        AddDialogGradientStrip(AForm, root);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(11, 8, 11, 11);
    // The stretch of 1 gives spare height to the content column, not to the strip.
    root->addLayout(column, 1);
    return column;
}

QLabel *AddModuleTitleStrip(QWidget *AForm, QWidget *ATitleBar, QVBoxLayout *ARoot, const QString &ATitle)
{
    auto *strip = new QGridLayout;
    strip->addWidget(ATitleBar, 0, 0);
    auto *title = new QLabel(ATitle, AForm);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; padding-left: 16px"));
    strip->addWidget(title, 0, 0);
    ARoot->addLayout(strip);
    return title;
}

void AddModuleButtonRow(QWidget *AForm, QVBoxLayout *ARoot, std::initializer_list<TKalmoraNamedButton> AButtons)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 0, 16, 0);
    row->addStretch(1);
    // Each Field must point to a live pointer variable, which receives the new button. Buttons are
    // added in list order, and names and captions are read as Latin-1.
    for (const TKalmoraNamedButton &button : AButtons) {
        *button.Field = new QPushButton(QLatin1String(button.Caption), AForm);
        (*button.Field)->setObjectName(QLatin1String(button.Name));
        row->addWidget(*button.Field);
    }
    ARoot->addLayout(row);
}

TKalmoraDialogButtons AddDialogButtonRow(TKalmoraDialogForm *AForm, QBoxLayout *AParent, const QMargins &AMargins,
                                         const QString &AOKCaption)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(AMargins);
    row->addStretch();
    TKalmoraDialogButtons buttons;
    buttons.OK = new QPushButton(AOKCaption, AForm);
    buttons.OK->setObjectName(QStringLiteral("btnOK"));
    buttons.OK->setDefault(true);
    buttons.Cancel = new QPushButton(QStringLiteral("Cancel"), AForm);
    // CancelButton finds the button by this name, so Escape and the window's close button depend
    // on it.
    buttons.Cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(buttons.OK);
    row->addWidget(buttons.Cancel);
    AParent->addLayout(row);
    QObject::connect(buttons.Cancel, &QPushButton::clicked, AForm, [AForm] { AForm->SetModalResult(mrCancel); });
    return buttons;
}

QPlainTextEdit *NewFixedPitchLog(QWidget *AParent, const QString &AName, const QString &AAccessibleName)
{
    auto *log = new QPlainTextEdit(AParent);
    log->setObjectName(AName);
    log->setReadOnly(true);
    log->setAccessibleName(AAccessibleName);
    log->setLineWrapMode(QPlainTextEdit::NoWrap);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font(QStringLiteral("Courier New"));
    // Where Courier New is not installed, the hint steers Qt to another typewriter face, so
    // columns still line up.
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    log->setFont(font);
    return log;
}

void ShowEllipsisButton(TKButtonEdit *AEdit)
{
    // Three 2 by 2 dots start at x = 1, 5 and 9, covering columns 1-2, 5-6 and 9-10. That leaves
    // gaps of two pixels and one free column at either side.
    QImage image(12, 12, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    // With a pen, drawRect would add an outline and make each dot 3 pixels wide.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    for (int x : {1, 5, 9})
        p.drawRect(x, 8, 2, 2);
    p.end();
    AEdit->SetGlyph(image);
}

void CloseOnOK(TKalmoraDialogForm *AForm, QPushButton *AOK)
{
    // Slots run in the order they were connected, so a handler connected earlier to the same click
    // can disable AOK and thereby keep the dialog open.
    QObject::connect(AOK, &QPushButton::clicked, AForm, [AForm, AOK] {
        if (AOK->isEnabled())
            AForm->SetModalResult(mrOk);
    });
}

// AOnOK replaces the default closing, so it must set the modal result itself if OK is to end the
// dialog.
TKalmoraDialogButtons AddDialogFootButtons(TKalmoraDialogForm *AForm, QBoxLayout *ARoot, std::function<void()> AOnOK)
{
    auto *foot = new QHBoxLayout;
    ARoot->addLayout(foot);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(AForm, foot, QMargins(8, 4, 8, 8));
    // An empty std::function tests false; calling one on a click would throw.
    if (AOnOK)
        QObject::connect(buttons.OK, &QPushButton::clicked, AForm, std::move(AOnOK));
    else
        QObject::connect(buttons.OK, &QPushButton::clicked, AForm, [AForm] { AForm->SetModalResult(mrOk); });
    return buttons;
}
