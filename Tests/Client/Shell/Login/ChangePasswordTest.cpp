// The password reset: the order of its checks, the practice's password rules
// and what Execute shows and returns.
#include "Editors/OrbelEdits.h"
#include "Shell/KalmoraChangePasswordDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The cases sit at the edges of the ASCII runs: '@' is the code just before 'A', '[' the one just
// after 'Z', and '`' the one just before 'a', so a range that is off by one fails here. '}' is
// expected to count as special while its neighbour '~' is not.
TEST(PasswordRules, CharacterClasses)
{
    const struct
    {
        char16_t Char;
        TKalmoraPasswordCharClass Class;
    } cases[] = {
        {u'0', TKalmoraPasswordCharClass::Digit},      {u'9', TKalmoraPasswordCharClass::Digit},
        {u'A', TKalmoraPasswordCharClass::Upper},      {u'Z', TKalmoraPasswordCharClass::Upper},
        {u'a', TKalmoraPasswordCharClass::NotCounted}, {u' ', TKalmoraPasswordCharClass::NotCounted},
        {u'~', TKalmoraPasswordCharClass::NotCounted}, {u'\u00e9', TKalmoraPasswordCharClass::NotCounted},
        {u'!', TKalmoraPasswordCharClass::Special},    {u'@', TKalmoraPasswordCharClass::Special},
        {u'[', TKalmoraPasswordCharClass::Special},    {u'`', TKalmoraPasswordCharClass::Special},
        {u'}', TKalmoraPasswordCharClass::Special},
    };
    // The cast to char is for the failure message; the comparison itself uses the full 16-bit
    // character.
    for (const auto &c : cases)
        EXPECT_EQ(PasswordCharClass(QChar(c.Char)), c.Class) << char(c.Char);
}

TEST(PasswordRules, FirstBrokenRuleInTheOrderLengthNumberSpecialUpper)
{
    // The first value is the minimum length and the second asks for a number, as the single-rule
    // rows below show.
    const TKalmoraPasswordRules all{8, true, true, true};
    const QString length = QStringLiteral("The password must be at least 8 characters long.");
    const QString number = QStringLiteral("The password must include at least one number.");
    const QString special = QStringLiteral("The password must include at least one special character.");
    const QString upper = QStringLiteral("The password must include at least one character that is in uppercase.");
    const struct
    {
        const char *Password;
        TKalmoraPasswordRules Rules;
        // An empty string means that no rule is broken. QString compares null and empty as equal,
        // so the function may return either.
        QString Expected;
    } cases[] = {
        {"ab", all, length}, // every rule broken: only the first is told
        {"abcdefgh", all, number},
        {"abcdefg1", all, special},
        {"abcdef1~", all, special}, // a tilde is no special character
        {"abcdef1}", all, upper},   // a closing brace is one
        {"Abcdef1}", all, QString()},
        {"abcdefgh", {8, false, false, false}, QString()},
        {"abcdefgh", {0, true, false, false}, number},
        {"", {0, false, false, false}, QString()}, // no minimum: even blank passes
        {"a", {-1, false, false, false}, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PasswordRuleViolation(QString::fromLatin1(c.Password), c.Rules), c.Expected) << c.Password;
}

// Replaces the modal loop, the reading of the rules and the hint display, so that btnOKClick and
// Execute run without a window on screen and the tests can look at what was recorded.
class TPasswordDialog : public TKalmoraChangePasswordDialogForm
{
public:
    // What ReadPasswordRules returns; false plays the case in which the rules cannot be read.
    bool HasRules = true;
    TKalmoraPasswordRules Rules;
    QStringList Hints;
    int RulesRead = 0;
    std::function<TModalResult(TPasswordDialog &)> OnShow;
    // With no OnShow the dialog counts as cancelled.
    TModalResult ShowModal() override { return OnShow ? OnShow(*this) : mrCancel; }

    void Fill(const char *AUser, const char *AOld, const char *ANew, const char *AConfirm)
    {
        edtUserName->ChangeValue(QString::fromLatin1(AUser));
        edtOldPassword->ChangeValue(QString::fromLatin1(AOld));
        edtNewPassword->ChangeValue(QString::fromLatin1(ANew));
        edtConfirmPassword->ChangeValue(QString::fromLatin1(AConfirm));
    }

protected:
    // Fills ARules even when it returns false, so a caller that ignores the result would apply
    // rules it should not have.
    bool ReadPasswordRules(TKalmoraPasswordRules &ARules) override
    {
        ++RulesRead;
        ARules = Rules;
        return HasRules;
    }
    // Keeps the field's object name with the message, so a hint shown at the wrong field fails as
    // well as a wrong text.
    void ShowFieldHint(QWidget *AControl, const QString &AMessage) override
    {
        Hints << AControl->objectName() + QLatin1Char(':') + AMessage;
    }
    void HideFieldHint() override {}
};

// A row also breaks later checks, which proves the order. In the first, the user and the old
// password are blank and "a" differs from "b", yet the user hint alone is expected. In the fourth,
// "old" has no digit either, so the comparison with the old password comes before the rules.
TEST(ChangePasswordDialog, ChecksInOrderAndKeepsTheDialogOpen)
{
    const struct
    {
        const char *User, *Old, *New, *Confirm;
        const char *Hint;
    } cases[] = {
        {" ", "", "a", "b", "edtUserName:User name is required."},
        {"ann", "", "a", "b", "edtOldPassword:Original password is required."},
        {"ann", "old", "a", "b", "edtConfirmPassword: Passwords is not match."},
        {"ann", "old", "old", "old", "edtNewPassword:New password can't be the same as the old password."},
        {"ann", "old", "abcdefgh", "abcdefgh", "edtNewPassword:The password must include at least one number."},
    };
    for (const auto &c : cases) {
        // A new dialog for each row, so hints and modal result do not carry over.
        TPasswordDialog d;
        d.Rules = {0, true, false, false};
        d.Fill(c.User, c.Old, c.New, c.Confirm);
        d.btnOKClick();
        EXPECT_EQ(d.Hints, QStringList{QString::fromLatin1(c.Hint)});
        // mrNone is the value that leaves a modal dialog open.
        EXPECT_EQ(d.ModalResult(), mrNone) << c.Hint;
    }
}

TEST(ChangePasswordDialog, AcceptsWhenTheRulesAreKeptOrCannotBeRead)
{
    TPasswordDialog kept;
    // "Ab1}" has exactly the four characters asked for, with one digit, one special character and
    // one capital, so the minimum itself must be accepted.
    kept.Rules = {4, true, true, true};
    kept.Fill("ann", "old", "Ab1}", "Ab1}");
    kept.btnOKClick();
    EXPECT_TRUE(kept.Hints.isEmpty());
    EXPECT_EQ(kept.ModalResult(), mrOk);

    TPasswordDialog blank; // blank new password, no minimum: accepted
    blank.Fill("ann", "old", "", "");
    blank.btnOKClick();
    EXPECT_EQ(blank.ModalResult(), mrOk);

    TPasswordDialog unread;
    unread.HasRules = false;
    // "new" would break these rules, with 3 characters against 20 and no digit, so mrOk shows that
    // they were not applied.
    unread.Rules = {20, true, true, true};
    unread.Fill("ann", "old", "new", "new");
    unread.btnOKClick();
    EXPECT_EQ(unread.RulesRead, 1);
    EXPECT_EQ(unread.ModalResult(), mrOk);
}

TEST(ChangePasswordDialog, ExecuteLocksGivenValuesAndReturnsTheFields)
{
    TPasswordDialog d;
    // Runs inside ShowModal, after Execute has filled the fields and before it reads them back.
    d.OnShow = [](TPasswordDialog &s) {
        EXPECT_TRUE(s.edtUserName->ReadOnly());
        EXPECT_TRUE(s.edtOldPassword->ReadOnly());
        EXPECT_EQ(s.edtOldPassword->AsValue(), QStringLiteral("old"));
        EXPECT_EQ(s.windowTitle(), QStringLiteral("Reset Password"));
        s.edtNewPassword->ChangeValue(QStringLiteral("New1"));
        return mrOk;
    };
    // The old password has blanks around it and is expected trimmed, both in the field and on
    // return. "stale" must give way to what was typed.
    QString user = QStringLiteral("ann"), old = QStringLiteral(" old "), now = QStringLiteral("stale");
    ASSERT_TRUE(d.Execute(user, old, now));
    EXPECT_EQ(user, QStringLiteral("ann"));
    EXPECT_EQ(old, QStringLiteral("old"));
    EXPECT_EQ(now, QStringLiteral("New1"));

    TPasswordDialog open;
    open.OnShow = [](TPasswordDialog &s) {
        EXPECT_FALSE(s.edtUserName->ReadOnly());
        EXPECT_FALSE(s.edtOldPassword->ReadOnly());
        return mrCancel;
    };
    // A user name of blanks counts as not given, so its field stays open for typing. The output
    // starts filled to show that cancelling empties it.
    QString blankUser = QStringLiteral("  "), blankOld, out = QStringLiteral("x");
    EXPECT_FALSE(open.Execute(blankUser, blankOld, out));
    EXPECT_TRUE(out.isEmpty());
}

} // namespace
