/*
 * Asks the user to confirm an irreversible rewrite of earlier invoices and reports the answer as a
 * bool; the form changes no invoices itself, so acting on true is left to the caller.
 */
#include "Records/KalmoraCopyPolicyClaimDialog.h"

#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TKalmoraCopyPolicyClaimDialogForm::TKalmoraCopyPolicyClaimDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCopyPolicyClaimDialogForm"));
    setWindowTitle(QStringLiteral("Copy Policy/Group/ID/Claim numbers"));
    auto *root = new QVBoxLayout(this);
    // No side margins here, so the title strip can span the full width; the text and button rows
    // bring their own 16 pixels.
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(8);
    AddDialogTitleStrip(this, root, QStringLiteral("Copy Policy/Group/ID/Claim numbers"));
    lblText = new QLabel(QStringLiteral("You have requested that all previous invoices be updated with the current ID, "
                                        "Policy, Group and Claim information. Once changed, this cannot be undone."),
                         this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    auto *text = new QHBoxLayout;
    text->setContentsMargins(16, 0, 16, 0);
    text->addWidget(lblText);
    root->addLayout(text, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {16, 0, 16, 0}, QStringLiteral("Process"));
    btnProcess = buttons.OK;
    btnCancel = buttons.Cancel;
    // Nothing is rewritten by a stray Enter: Cancel is the default.
    btnProcess->setDefault(false);
    // An auto-default button becomes the default when it takes focus, so without this, tabbing to
    // Process and pressing Enter would confirm.
    btnProcess->setAutoDefault(false);
    btnCancel->setDefault(true);
    resize(420, 200);
    connect(btnProcess, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
}

TKalmoraCopyPolicyClaimDialogForm::~TKalmoraCopyPolicyClaimDialogForm() = default;

// Any result other than mrOk, which Process sets, counts as a refusal.
bool TKalmoraCopyPolicyClaimDialogForm::Execute()
{
    return ShowModal() == mrOk;
}
