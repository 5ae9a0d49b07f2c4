/*
 * Edits one server entry in a modal form. Execute loads the caller's three strings into the edits,
 * waits for the user and writes them back only after OK. While the user types, each change runs
 * UpdateButtons, which looks only for empty edits; the port range is checked later, in btnOKClick.
 * The dialog stores nothing itself, so keeping the entry is up to the caller.
 */
#include "Shell/KalmoraServerInfoDialog.h"

#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

bool IsValidServerPort(const QString &APort)
{
    // toInt clears ok for empty text, letters, fractions and numbers too big for an int, so these
    // fail before the range is looked at. " 8099 " passes after trimming, while "0" and "65536"
    // convert but fall outside the range.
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

    lblTitle = AddDialogTitleStrip(this, root);

    auto *fields = new QFormLayout;
    fields->setContentsMargins(16, 4, 16, 0);
    edtDescription = new TKTextEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtHost = new TKTextEdit(this);
    edtHost->setObjectName(QStringLiteral("edtHost"));
    edtPort = new TKNumericEdit(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    edtPort->SetPrecision(0);
    edtPort->SetAllowNegative(false);
    fields->addRow(QStringLiteral(" Description"), edtDescription);
    fields->addRow(QStringLiteral(" Host"), edtHost);
    fields->addRow(QStringLiteral(" Port"), edtPort);
    root->addLayout(fields);

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {16, 0, 16, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(380, 0);

    connect(btnOK, &QPushButton::clicked, this, &TKalmoraServerInfoDialogForm::btnOKClick);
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

bool TKalmoraServerInfoDialogForm::Execute(const QString &ATitle, QString &Description, QString &Host, QString &Port)
{
    setWindowTitle(Description.isEmpty() ? QStringLiteral("Kalmora Connection") : Description);
    lblTitle->setText(ATitle);
    edtDescription->SetAsValue(Description);
    edtHost->SetAsValue(Host);
    edtPort->SetAsValue(Port);
    // OK gets its state from the values just loaded, so a new entry with empty strings starts with
    // OK disabled.
    UpdateButtons();
    // Any result but mrOk returns before the assignments below, so the caller's strings keep their
    // old values.
    if (ShowModal() != mrOk)
        return false;
    Description = edtDescription->AsValue();
    Host = edtHost->AsValue().trimmed();
    Port = edtPort->AsValue().trimmed();
    if (Port.isEmpty())
        Port = QStringLiteral("8099");
    return true;
}

void TKalmoraServerInfoDialogForm::btnOKClick()
{
    if (!btnOK->isEnabled())
        return;
    // A port the connection could never use is refused here, not at start-up.
    if (!IsValidServerPort(edtPort->AsValue())) {
        // No modal result is set on this path, so the dialog stays open with the typed text.
        ShowFieldHint(edtPort, QStringLiteral("The port must be a whole number from 1 to 65535."));
        return;
    }
    SetModalResult(mrOk);
}

void TKalmoraServerInfoDialogForm::ShowFieldHint(QWidget *AControl, const QString &AMessage)
{
    // Without the global resources no hint appears, but btnOKClick still refuses the port.
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
}
