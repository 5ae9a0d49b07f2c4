/*
 * Builds the dialog that explains the texting service and gives the outside-service operations
 * their dialogs. The constructor lays out a title strip, a rich-text paragraph with an optional
 * mail link, and an OK button, then applies the theme once all of them exist. A click on the link
 * reaches HtLabel1UrlClick, which passes it to the shell's opener or to Qt's.
 * InstallOutsideServiceDialogs stores two callbacks that each build a dialog on the stack when
 * called, so no dialog lives between calls.
 */
#include "Shell/KalmoraWiredClientDialog.h"

#include "Kalmora.Resources.Connectors.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Graphics/OrbelGradient.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Shell/KalmoraResources.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TKalmoraWiredClientDialogForm::TKalmoraWiredClientDialogForm(const QString &ASupportEmail, QWidget *AParent)
    : TKalmoraDialogForm(nullptr, AParent)
{
    setWindowTitle(QStringLiteral("Ziraz Avuvev"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);

    // The base's title strip with the white bold title on it.
    auto *strip = new QGridLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    // Gradient and the title share cell (0, 0). The label is created later, so it is stacked above
    // the gradient, and its own side margins indent the text while the gradient still fills the
    // full width.
    strip->addWidget(Gradient, 0, 0);
    lblTitle = new QLabel(QStringLiteral("What is Ziraz Avuvev?"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setPointSize(12);
    f.setBold(true);
    lblTitle->setFont(f);
    QPalette lp = lblTitle->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    lblTitle->setPalette(lp);
    strip->addWidget(lblTitle, 0, 0, Qt::AlignVCenter | Qt::AlignLeft);
    strip->setColumnMinimumWidth(0, 1);
    lblTitle->setContentsMargins(16, 0, 16, 0);
    root->addLayout(strip);

    const QString email = ASupportEmail.toHtmlEscaped();
    // The address is escaped before it goes into the markup, and one arg() fills both %1 marks,
    // the href and the visible text. The link carries its own leading space, so with an empty
    // address the sentence closes up to "or email for more information."
    const QString link = email.isEmpty()
                             ? QString()
                             : QStringLiteral(" <a href=\"mailto:%1\" style=\"color:#0000ff\">%1</a>").arg(email);
    HtLabel1 = new QLabel(this);
    HtLabel1->setObjectName(QStringLiteral("HtLabel1"));
    HtLabel1->setTextFormat(Qt::RichText);
    HtLabel1->setWordWrap(true);
    HtLabel1->setText(
        QStringLiteral("Ziraz Avuvev is a <b>fully-automated client relationship management tool.</b> It uses the "
                       "world\u2019s most<br>popular form of communication two-way text messaging to maintain a "
                       "relationship with your clients<br>while they\u2019re outside of the clinic.<br><br><br><br>"
                       "Please contact our support department or email%1 for more information.")
            .arg(link));
    // QLabel emits linkActivated only while its openExternalLinks is off, which is the default;
    // turning it on would bypass the handler.
    connect(HtLabel1, &QLabel::linkActivated, this, &TKalmoraWiredClientDialogForm::HtLabel1UrlClick);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 0);
    body->addWidget(HtLabel1);
    root->addLayout(body, 1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    root->addLayout(buttons);
    resize(520, 300);
    // The base themed the form before these controls existed.
    ApplyKalmoraTheme(this, ScaleFactor());
}

void TKalmoraWiredClientDialogForm::HtLabel1UrlClick(const QString &AHref)
{
    // Only the test trims; a link that is not blank is passed on exactly as it was clicked.
    if (AHref.trimmed().isEmpty())
        return;
    // A mail link is no file: the desktop hands it to the mail program.
    if (KalmoraGlobalResources && KalmoraGlobalResources->ShellOpen)
        KalmoraGlobalResources->ShellOpen(AHref);
    else
        QDesktopServices::openUrl(QUrl(AHref));
}

void InstallOutsideServiceDialogs(TKalmoraOutsideServices &AServices, QWidget *AParent)
{
    // The callbacks can be called long after this function returns, so they hold a QPointer by
    // value. If the parent widget is destroyed first, it reads as null and the dialog opens
    // without a parent instead of using a dangling pointer.
    QPointer<QWidget> parent(AParent);
    // Execute needs an attachment flag, but AskText has no way to return one, so the local is
    // dropped. The caller gets only Execute's result and whatever is left in AText.
    AServices.AskText = [parent](const QString &ATitle, int AMaxLen, QString &AText) {
        TKalmoraCommentDialogForm dialog(parent);
        bool attachment = false;
        return dialog.Execute(ATitle, false, AText, attachment, AMaxLen, false);
    };
    AServices.ShowWiredClientInformation = [parent](const QString &ASupportEmail) {
        TKalmoraWiredClientDialogForm dialog(ASupportEmail, parent);
        dialog.ShowModal();
    };
}
