// The client list's two small dialogs: the search needs a text, the
// criteria need a provider, division or location (the e-mail choice alone
// flags nobody), and an e-mail choice left empty means either.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "ListControls/OrbelComboBox.h"
#include "Records/KalmoraClientDialogs.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the user's steps instead of the modal loop, then OK when it is enabled.
template <class TForm>
class TScriptedDialog : public TForm
{
public:
    using TForm::TForm;
    std::function<void(TScriptedDialog &)> Steps;
    bool OKEnabledAtShow = false;
    TModalResult ShowModal() override
    {
        OKEnabledAtShow = this->btnOK->isEnabled();
        if (Steps)
            Steps(*this);
        return this->btnOK->isEnabled() ? mrOk : mrCancel;
    }
};

} // namespace

TEST(ClientDialogs, SearchOKNeedsText)
{
    TScriptedDialog<TKalmoraSearchClientDialogForm> dialog;
    QString found = QStringLiteral("kept");
    dialog.Steps = [](auto &D) {
        D.edtSearchContext->setText(QStringLiteral("x"));
        EXPECT_TRUE(D.btnOK->isEnabled());
        D.edtSearchContext->clear();
    };
    EXPECT_FALSE(dialog.Execute(QStringLiteral("Find Client by Policy/Claim/ID #"), QStringLiteral("Policy/Claim/ID #"), found));
    EXPECT_FALSE(dialog.OKEnabledAtShow);
    EXPECT_EQ(found, QStringLiteral("kept"));
    EXPECT_EQ(dialog.lblSearchContext->text(), QStringLiteral(" Policy/Claim/ID #"));
    EXPECT_EQ(dialog.edtSearchContext->maxLength(), 64);

    dialog.Steps = [](auto &D) { D.edtSearchContext->setText(QStringLiteral("PC-1042")); };
    EXPECT_TRUE(dialog.Execute(QStringLiteral("Find"), QStringLiteral("Claim #"), found));
    EXPECT_EQ(found, QStringLiteral("PC-1042"));
}

TEST(ClientDialogs, CriteriaOKComesWithAProviderDivisionOrLocationNotWithTheEmailChoiceAlone)
{
    TFakeScreenResources resources;
    const auto answer = [&] {
        resources.Answer("Providers", QStringLiteral("Adams, Claire=221"));
        resources.Answer("Description", QStringLiteral("Orthopaedics=1"));
        resources.Answer("UserLocations", QStringLiteral("Main=1\r\nNorth=2"));
    };
    TScriptedDialog<TKalmoraClientCriteriaDialogForm> dialog;
    int provider = 0, division = 0, location = -1, email = 5;

    // All locations shown: the e-mail choice alone leaves OK disabled.
    answer();
    dialog.Steps = [](auto &D) { D.cbxEmailOptions->ChangeValue(QStringLiteral("1")); };
    EXPECT_FALSE(dialog.Execute(10010, provider, division, location, email));
    EXPECT_FALSE(dialog.OKEnabledAtShow);
    EXPECT_EQ(provider, -1);
    EXPECT_EQ(division, -1);
    EXPECT_EQ(email, 0);

    answer();
    dialog.Steps = [](auto &D) {
        D.cbxEmailOptions->ChangeValue(QStringLiteral("-1"));
        D.cbxDivisions->ChangeValue(QStringLiteral("1"));
    };
    EXPECT_TRUE(dialog.Execute(10010, provider, division, location, email));
    EXPECT_EQ(division, 1);
    EXPECT_EQ(provider, -1);
    EXPECT_EQ(location, -1);
    EXPECT_EQ(email, -1) << "absent";

    // One location shown: it is fixed and OK is enabled at once; no e-mail choice means either.
    TScriptedDialog<TKalmoraClientCriteriaDialogForm> fixed;
    answer();
    location = 2;
    EXPECT_TRUE(fixed.Execute(10010, provider, division, location, email));
    EXPECT_TRUE(fixed.OKEnabledAtShow);
    EXPECT_FALSE(fixed.cbxLocations->isEnabled());
    EXPECT_EQ(location, 2);
    EXPECT_EQ(email, 0);
}
