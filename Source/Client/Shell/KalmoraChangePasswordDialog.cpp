/*
 * Asks for a user name, the old password and a new one typed twice, and hands them back to the
 * caller; the change itself is not made here. Execute fills the boxes and runs the dialog, DoShow
 * sets the focus, and btnOKClick checks the input while the dialog stays open. Only when the
 * checks pass does it set mrOk, on which Execute copies the boxes into the caller's strings. A
 * failed check shows a hint at the box concerned and leaves the dialog running.
 */
#include "Shell/KalmoraChangePasswordDialog.h"

#include "DB.h"
#include "FieldValue.h"
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace {

// Gives the old, new and confirm boxes the same limit of 32, so that a new password that fits can
// also be repeated in full.
TKPasswordEdit *NewPasswordEdit(QWidget *AParent, const char *AName)
{
    auto *edit = new TKPasswordEdit(AParent);
    edit->setObjectName(QLatin1String(AName));
    edit->SetMaxLength(32);
    return edit;
}

} // namespace

TKalmoraChangePasswordDialogForm::TKalmoraChangePasswordDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraChangePasswordDialogForm"));
    setWindowTitle(QStringLiteral("Reset Password"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(8);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Reset Password"));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 4, 16, 0);
    Label1 = new QLabel(QStringLiteral("The new password will be effective when you sign on the system next time. "
                                       "It is unsafe to use blank password."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    body->addWidget(Label1);

    auto *fields = new QFormLayout;
    edtUserName = new TKTextEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtOldPassword = NewPasswordEdit(this, "edtOldPassword");
    edtNewPassword = NewPasswordEdit(this, "edtNewPassword");
    edtConfirmPassword = NewPasswordEdit(this, "edtConfirmPassword");
    fields->addRow(QStringLiteral(" User Name"), edtUserName);
    fields->addRow(QStringLiteral(" Old Password"), edtOldPassword);
    fields->addRow(QStringLiteral(" New Password"), edtNewPassword);
    fields->addRow(QStringLiteral(" Confirm Password"), edtConfirmPassword);
    body->addLayout(fields);

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, body, {});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    root->addLayout(body);
    resize(420, 330);

    connect(btnOK, &QPushButton::clicked, this, &TKalmoraChangePasswordDialogForm::btnOKClick);
    for (TKPasswordEdit *edit : {edtOldPassword, edtNewPassword, edtConfirmPassword}) {
        // A hint refers to the text as it was when OK was pressed, so it goes away as soon as one
        // of the password boxes changes.
        edit->OnChange = [this](QObject *) { HideFieldHint(); };
        edit->OnKeyDown = [this](QObject *, int &Key, Qt::KeyboardModifiers) {
            if (Key == Qt::Key_Escape) {
                Key = 0;
                SetModalResult(mrCancel);
            }
        };
    }
}

TKalmoraChangePasswordDialogForm::~TKalmoraChangePasswordDialogForm() = default;

// Returns true only on OK. On cancel the user name and old password keep the caller's values,
// while the new password comes back empty because it is cleared first. A name or old password
// supplied by the caller is shown read-only; one that is empty or only blanks can be typed in.
bool TKalmoraChangePasswordDialogForm::Execute(QString &AUserName, QString &AOldPassword, QString &ANewPassword)
{
    ANewPassword.clear();
    edtUserName->SetAsValue(AUserName);
    edtUserName->SetReadOnly(!AUserName.trimmed().isEmpty());
    // The trimmed text decides both the read-only state and the focus, so an old password of three
    // blanks counts as not given and its box starts empty.
    const QString oldPassword = AOldPassword.trimmed();
    edtOldPassword->SetAsValue(oldPassword);
    edtOldPassword->SetReadOnly(!oldPassword.isEmpty());
    FFocusNewPassword = !oldPassword.isEmpty();
    if (ShowModal() != mrOk)
        return false;
    AUserName = edtUserName->AsValue();
    AOldPassword = edtOldPassword->AsValue();
    ANewPassword = edtNewPassword->AsValue();
    return true;
}

void TKalmoraChangePasswordDialogForm::DoShow()
{
    TKalmoraDialogForm::DoShow();
    // With the old password already filled in, typing can begin at the new one. The zero timer
    // delays the focus change until the event loop runs again, after the showing has finished; the
    // edit as context object drops the call if it is destroyed before then.
    if (FFocusNewPassword)
        QTimer::singleShot(0, edtNewPassword, [this] { edtNewPassword->setFocus(); });
}

// The checks run in a fixed order and stop at the first failure, so one hint is shown at a time.
// With old "abc", new "abc" and confirm "abd", the mismatch is reported first, and the reuse of
// the old password only once both new entries agree. Only the user name is trimmed for its check;
// blanks in the passwords count as characters.
void TKalmoraChangePasswordDialogForm::btnOKClick()
{
    HideFieldHint();
    const QString newPassword = edtNewPassword->AsValue();
    const QString oldPassword = edtOldPassword->AsValue();
    if (edtUserName->AsValue().trimmed().isEmpty()) {
        ShowFieldHint(edtUserName, QStringLiteral("User name is required."));
        return;
    }
    if (oldPassword.isEmpty()) {
        ShowFieldHint(edtOldPassword, QStringLiteral("Original password is required."));
        return;
    }
    if (newPassword != edtConfirmPassword->AsValue()) {
        ShowFieldHint(edtConfirmPassword, QStringLiteral(" Passwords is not match."));
        return;
    }
    if (newPassword == oldPassword) {
        ShowFieldHint(edtNewPassword, QStringLiteral("New password can't be the same as the old password."));
        return;
    }
    TKalmoraPasswordRules rules;
    if (ReadPasswordRules(rules)) {
        const QString violation = PasswordRuleViolation(newPassword, rules);
        if (!violation.isEmpty()) {
            ShowFieldHint(edtNewPassword, violation);
            return;
        }
    }
    SetModalResult(mrOk);
}

// Reads the password settings from the GlobalSettings lookup. False means that the query gave no
// data set, and ARules is then left as it was. When the minimum length field is missing, MinLength
// keeps the value it came in with. The data set is owned here and freed on return.
bool TKalmoraChangePasswordDialogForm::ReadPasswordRules(TKalmoraPasswordRules &ARules)
{
    std::unique_ptr<TDataSet> ds(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GlobalSettings"), {}, {}));
    if (!ds)
        return false;
    if (TField *f = ds->FindField(QStringLiteral("PW_MIN_LENGTH")))
        ARules.MinLength = f->AsInteger();
    ARules.NumRequired = FieldValue::Yes(ds.get(), "PW_NUM_REQUIRED");
    ARules.SpecialCharRequired = FieldValue::Yes(ds.get(), "PW_SPECIAL_CHAR_REQUIRED");
    ARules.UpperCharRequired = FieldValue::Yes(ds.get(), "PW_UPPER_CHAR_REQUIRED");
    return true;
}

void TKalmoraChangePasswordDialogForm::ShowFieldHint(QWidget *AControl, const QString &AMessage)
{
    // Without the global resources no hint appears, but the caller still returns early, so the
    // dialog stays open all the same.
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, AMessage, QString());
}

void TKalmoraChangePasswordDialogForm::HideFieldHint()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}
