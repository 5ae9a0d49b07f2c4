/*
 * Edits one server connection: description, host and port. Execute loads the caller's values, runs
 * the dialog modally and writes the values back only after OK. While the user types, each change
 * passes through UpdateButtons, which allows OK only when the three fields have content;
 * btnOKClick then checks the port's range before it lets the dialog close.
 */
#include "KalmoraServerInfoDialog.h"

#include "Editors/OrbelEdits.h"
#include "Graphics/OrbelGradient.h"
#include "KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Surrounding blanks are ignored, so " 8099 " passes. Empty text, "80a" or a number too big for an
// int fail in toInt, while "0" and "70000" parse but fall outside the range.
bool IsValidServerPort(const QString &APort)
{
    bool ok = false;
    const int port = APort.trimmed().toInt(&ok);
    return ok && port >= 1 && port <= 65535;
}

TKalmoraServerInfoDialogForm::TKalmoraServerInfoDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraServerInfoDialogForm"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(8);

    auto *strip = new QGridLayout;
    strip->setContentsMargins(0, 0, 0, 0);
    strip->addWidget(Gradient, 0, 0);
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setPixelSize(17);
    lblTitle->setFont(f);
    QPalette p = lblTitle->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    lblTitle->setPalette(p);
    lblTitle->setContentsMargins(16, 0, 16, 0);
    strip->addWidget(lblTitle, 0, 0);
    root->addLayout(strip);

    auto *fields = new QFormLayout;
    fields->setContentsMargins(16, 4, 16, 0);
    edtDescription = new TKTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtHost = new TKTextEdit(this);
    edtHost->setObjectName(QStringLiteral("edtHost"));
    edtPort = new TKNumericEdit(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    // These settings only shape what can be entered; the upper limit of 65535 is enforced in
    // btnOKClick.
    edtPort->SetPrecision(0);
    edtPort->SetAllowNegative(false);
    fields->addRow(QStringLiteral(" Description"), edtDescription);
    fields->addRow(QStringLiteral(" Host"), edtHost);
    fields->addRow(QStringLiteral(" Port"), edtPort);
    root->addLayout(fields);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    // Only the width is chosen here; with a height of 0 the layout's minimum height decides.
    resize(380, 0);

    connect(btnOK, &QPushButton::clicked, this, &TKalmoraServerInfoDialogForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    // The casts give the braced list one common element type, which the loop needs because the
    // edits are of different classes.
    for (TKCustomEdit *edit : {static_cast<TKCustomEdit *>(edtDescription), static_cast<TKCustomEdit *>(edtHost),
                               static_cast<TKCustomEdit *>(edtPort)})
        edit->OnChange = [this](QObject *) { UpdateButtons(); };
}

TKalmoraServerInfoDialogForm::~TKalmoraServerInfoDialogForm() = default;

void TKalmoraServerInfoDialogForm::UpdateButtons()
{
    btnOK->setEnabled(!edtDescription->AsValue().isEmpty() && !edtHost->AsValue().isEmpty()
                      && !edtPort->AsValue().isEmpty());
}

// The three strings are both input and output. On cancel they stay as they were, so the caller can
// pass its live values.
bool TKalmoraServerInfoDialogForm::Execute(const QString &ATitle, QString &Description, QString &Host, QString &Port)
{
    setWindowTitle(Description.isEmpty() ? QStringLiteral("Quorvane Connection") : Description);
    lblTitle->setText(ATitle);
    edtDescription->SetAsValue(Description);
    edtHost->SetAsValue(Host);
    edtPort->SetAsValue(Port);
    // Sets the OK button for the starting values, without relying on SetAsValue to fire OnChange.
    UpdateButtons();
    if (ShowModal() != mrOk)
        return false;
    Description = edtDescription->AsValue();
    // Host and port lose surrounding blanks, matching the port check, which trims as well; the
    // description is kept as typed.
    Host = edtHost->AsValue().trimmed();
    Port = edtPort->AsValue().trimmed();
    if (Port.isEmpty())
        Port = QStringLiteral("8099");
    return true;
}

void TKalmoraServerInfoDialogForm::btnOKClick()
{
    // A disabled button sends no click, so this matters when the method is called directly.
    if (!btnOK->isEnabled())
        return;
    // A port the connection could never use is refused here, not at start-up.
    if (!IsValidServerPort(edtPort->AsValue())) {
        // Returning without a modal result keeps the dialog open, with the entries intact for
        // correction.
        ShowFieldHint(edtPort, QStringLiteral("The port must be a whole number from 1 to 65535."));
        return;
    }
    SetModalResult(mrOk);
}

// Without the global resources object no hint appears, but btnOKClick still refuses the port.
void TKalmoraServerInfoDialogForm::ShowFieldHint(QWidget *AControl, const QString &AMessage)
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
}
