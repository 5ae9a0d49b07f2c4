// The settings dialogs' rules: rights, what loads when, the controls that hang
// on a check box, the notes-bar limits and what OK asks of the main window.
#include "KalmoraUtils.h"
#include "../ScreenBases/ScreenFixtures.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Graphics/OrbelGradient.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraSettingsDialogs.h"
#include "Shell/KalmoraSettingsPreferences.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDir>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds an in-memory table holding one posted row. An int value makes an integer field and
// anything else a string field of 64 characters, so "Y" and "N" flags become strings. The table
// comes back as a bare pointer with its cursor on the row.
TMemTable *OneRow(std::initializer_list<std::pair<const char *, QVariant>> AValues)
{
    auto *t = new TMemTable;
    // ID is defined whether or not the caller names it, and the loop below skips it so that it is
    // not defined twice. A value given for ID is still written to the row.
    t->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    for (const auto &v : AValues)
        if (QString::fromLatin1(v.first) != QLatin1String("ID"))
            t->FieldDefs().Add(QString::fromLatin1(v.first), v.second.typeId() == QMetaType::Int ? ftInteger : ftString,
                               v.second.typeId() == QMetaType::Int ? 0 : 64);
    t->CreateDataSet();
    t->Append();
    for (const auto &v : AValues)
        t->FieldByName(QString::fromLatin1(v.first))->SetValue(v.second);
    // The row has to be posted before First can settle the cursor on it.
    t->Post();
    t->First();
    return t;
}

// Gives two offices with IDs 1 and 2 and a LOCATION text. The field named by the caller is defined
// but never filled, as for offices that have nothing set up yet.
TMemTable *Offices(const char *AField)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add(QStringLiteral("ID"), ftInteger);
    t->FieldDefs().Add(QString::fromLatin1(AField), ftString, 64);
    t->FieldDefs().Add(QStringLiteral("LOCATION"), ftString, 128);
    t->CreateDataSet();
    for (int id : {1, 2}) {
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
        t->FieldByName(QStringLiteral("LOCATION"))->SetAsString(QStringLiteral("Office %1").arg(id));
        t->Post();
    }
    t->First();
    return t;
}

// Opens a dialog module as the main window does: its view initialises once.
template <class TForm>
TForm *OpenDialog(TScreenHost &AHost, const QString &AName)
{
    // The queries run while the module opens, so rights and answers must be in the host before
    // this call. The result is null when no module became active or its form is not a TForm, which
    // is why callers assert it. TForm may be the dialogs' common base class.
    AHost.Manager->ShowModule(AName, {}, {});
    TKCustomModule *module = AHost.Manager->ActiveModule();
    return module ? qobject_cast<TForm *>(module->Form()) : nullptr;
}

// Answers for every query the preferences make on opening.
void AnswerPreferences(TFakeScreenResources &ARes, bool AArchiveFaxes = false, bool ABookedText = false)
{
    // Two flags can be varied by the caller; the cancelled-appointment flag stays "N" in every
    // case.
    ARes.Answer("GLOBAL_SETTING", QVariant(),
                OneRow({{"ID", 1}, {"PW_MIN_LENGTH", 6}, {"WC_TEXT_CLIENT_APPT_BOOKED", ABookedText ? "Y" : "N"},
                        {"WC_TEXT_CLIENT_APPT_CANCELLED", "N"}}));
    ARes.Answer("USER_SETTING", QVariant(),
                OneRow({{"ID", 7}, {"ARCHIVE_FAXES", AArchiveFaxes ? "Y" : "N"}, {"FAX_DIRECTORY", ""}}));
    ARes.Answer("WEB_SETTINGS", QVariant(), OneRow({{"ID", 1}, {"APIKEY", "k"}}));
}

} // namespace

// Each dialog is opened with 0x8000 alone, which is enough to open it, and then with 2 added,
// which makes it editable. Cancel must work in both cases.
TEST(SettingsDialogsTest, WithoutTheEditRightEverythingIsReadOnlyButCancel)
{
    struct
    {
        const char *Module;
        int ID;
    } dialogs[] = {{"M_Z_8", TKalmoraCustomPreferenceDialogModule::ID()},
                   {"M_Z_3", TKalmoraCustomNotesDialogModule::ID()},
                   {"M_Z_A", TKalmoraGenericMultipleClientInvoiceSettingModule::ID()}};
    for (const auto &d : dialogs)
        for (bool edit : {false, true}) {
            // A new host for each pass keeps the rights and answers of one dialog from reaching
            // the next.
            TScreenHost host;
            host.Resources.SignInWith({{d.ID, edit ? 0x8000 | 2 : 0x8000}});
            if (QString::fromLatin1(d.Module) == QLatin1String("M_Z_8"))
                AnswerPreferences(host.Resources);
            // The common base class is enough here, since the controls are found by type and not
            // by name.
            auto *form = OpenDialog<TKalmoraSettingsDialogModuleForm>(host, QString::fromLatin1(d.Module));
            ASSERT_TRUE(form) << d.Module;
            EXPECT_TRUE(form->btnCancel->isEnabled()) << d.Module;
            EXPECT_EQ(form->btnOK->isEnabled(), edit) << d.Module;
            // ReadOnly must match the right both ways, but the enabled state is tested only
            // without it. With the right, an edit may still be disabled because the check box it
            // hangs on is not ticked.
            for (TKCustomEdit *e : form->findChildren<TKCustomEdit *>()) {
                EXPECT_EQ(e->ReadOnly(), !edit) << d.Module << " " << e->objectName().toStdString();
                // What may only be read looks so: greyed, as OK is.
                if (!edit)
                    EXPECT_FALSE(e->isEnabled()) << d.Module << " " << e->objectName().toStdString();
            }
            // Check boxes are tested in one direction only: without the right none may be enabled,
            // and nothing is claimed about them with it.
            for (TKCheckControl *c : form->findChildren<TKCheckControl *>())
                if (!edit)
                    EXPECT_FALSE(c->isEnabled()) << d.Module << " " << c->objectName().toStdString();
            for (TKDBGrid *grid : form->findChildren<TKDBGrid *>())
                EXPECT_EQ(grid->ReadOnly, !edit) << d.Module;
        }
}

// Loading is a chain: the personal and web settings are asked for only once the global ones have
// arrived. The first block breaks the chain at its start and the second lets it run through.
TEST(SettingsDialogsTest, PreferencesLoadPersonalAndWebSettingsOnlyAfterTheGlobalOnes)
{
    {
        // No answers are set up in this block. The global query is made once and brings no
        // dataset, so the other two must not be made at all.
        TScreenHost host;
        host.Resources.SignInWith({{40140, 0x8000 | 2}});
        auto *form = OpenDialog<TKalmoraCustomPreferenceDialogModuleForm>(host, "M_Z_8");
        ASSERT_TRUE(form);
        EXPECT_EQ(host.Resources.CallCount("GLOBAL_SETTING"), 1);
        EXPECT_EQ(host.Resources.CallCount("USER_SETTING"), 0);
        EXPECT_EQ(host.Resources.CallCount("WEB_SETTINGS"), 0);
        EXPECT_EQ(form->DataSetByName("Settings.Global"), nullptr);
    }
    TScreenHost host;
    host.Resources.SignInWith({{40140, 0x8000 | 2}});
    // The answers have to be in place before the dialog opens, because all three queries run on
    // opening.
    AnswerPreferences(host.Resources);
    auto *form = OpenDialog<TKalmoraCustomPreferenceDialogModuleForm>(host, "M_Z_8");
    ASSERT_TRUE(form);
    const TScreenCall *user = host.Resources.LastCall("USER_SETTING");
    // The assertion stops the test here if the query was never made, since the pointer is used in
    // the next lines.
    ASSERT_TRUE(user);
    EXPECT_EQ(user->Params, QStringList{"UserID"});
    // The personal settings are asked for with a single parameter, the user's ID, which is 7 for
    // the signed-in user of the fixture.
    EXPECT_EQ(user->Args, QVariantList{7});
    for (const char *name : {"Settings.Global", "Settings.User", "Settings.Web"})
        EXPECT_NE(form->DataSetByName(name), nullptr) << name;
    EXPECT_EQ(form->edtPwMinLength->AsValue(), QStringLiteral("6"));
    EXPECT_EQ(form->edtAPIKey->AsValue(), QStringLiteral("k"));
    // The pending-tasks screen is one of the start-up choices.
    EXPECT_EQ(form->cbxStartupScreen->Items()->Count(), 3);
    // Opening on the general page matters to the grid pages, which load only when they are first
    // shown.
    EXPECT_EQ(form->pgcPages->ActivePage(), form->tshGeneral);
}

TEST(SettingsDialogsTest, GridPagesLoadOnceWhenFirstShown)
{
    TScreenHost host;
    host.Resources.SignInWith({{40140, 0x8000 | 2}});
    AnswerPreferences(host.Resources);
    auto *form = OpenDialog<TKalmoraCustomPreferenceDialogModuleForm>(host, "M_Z_8");
    ASSERT_TRUE(form);
    // The fax answers can be set after opening because nothing asks for them until the page is
    // shown. Two are given though one load is expected, so it is the call count below that
    // decides, not a lack of data.
    host.Resources.Answer("FAX", QVariant(), Offices("FAX_USERNAME"));
    host.Resources.Answer("FAX", QVariant(), Offices("FAX_USERNAME"));
    form->show();
    // Showing the dialog brings up the general page only, so the fax query must still be waiting.
    EXPECT_EQ(host.Resources.CallCount("FAX"), 0);
    // Leaving the page and coming back must reuse the dataset of the first visit. Loading again
    // would cost a query and could drop edits not yet saved.
    form->pgcPages->SetActivePage(form->tshFax);
    form->pgcPages->SetActivePage(form->tshGeneral);
    form->pgcPages->SetActivePage(form->tshFax);
    EXPECT_EQ(host.Resources.CallCount("FAX"), 1);
    ASSERT_NE(form->DataSetByName("Settings.Fax"), nullptr);
    EXPECT_EQ(form->DataSetByName("Settings.Fax")->RecordCount(), 2);
    // Each office has its row: the grid adds none.
    EXPECT_FALSE(form->grdFax->AddRow(1, nullptr, false));
    // The refused AddRow must not leave a started row behind either, so the count is taken again.
    EXPECT_EQ(form->DataSetByName("Settings.Fax")->RecordCount(), 2);
}

// Both starting states are run, so each control is seen going from disabled to enabled and back
// the other way.
TEST(SettingsDialogsTest, ControlsThatHangOnACheckBoxFollowIt)
{
    for (bool on : {false, true}) {
        TScreenHost host;
        host.Resources.SignInWith({{40140, 0x8000 | 2}});
        // One value drives both flags: with on false, the fax folder and the booked message start
        // disabled and the clicks below enable them.
        AnswerPreferences(host.Resources, on, on);
        auto *form = OpenDialog<TKalmoraCustomPreferenceDialogModuleForm>(host, "M_Z_8");
        ASSERT_TRUE(form);
        EXPECT_EQ(form->edtFaxDirectory->isEnabled(), on);
        EXPECT_EQ(form->memApptBookedMessage->isEnabled(), on);
        // Disabled in both passes: the two flags varied here do not reach this memo.
        EXPECT_FALSE(form->memApptCancelFollowupComment->isEnabled());
        // The folder is put into the platform's own separators before comparing, so on Windows the
        // expected text has backslashes.
        EXPECT_EQ(form->edtFaxDirectory->EmptyString(), QDir::toNativeSeparators(GetFaxFolder())) << "the folder faxes are archived in";
        // Ticking or unticking takes effect at once.
        form->chkArchiveFaxes->Click();
        form->chkWCTextClientApptBooked->Click();
        EXPECT_EQ(form->edtFaxDirectory->isEnabled(), !on);
        EXPECT_EQ(form->memApptBookedMessage->isEnabled(), !on);
        // The click also reaches the data: the row behind the fax check box counts as changed
        // without the test posting anything.
        EXPECT_TRUE(form->IsModified("Settings.User"));
    }
}

// The title strip names the dialog, as the window title does, and follows it.
TEST(SettingsDialogsTest, TheTitleStripShowsTheWindowTitle)
{
    // The form is made directly, without a host or module, since the title needs neither rights
    // nor data.
    TKalmoraCustomNotesDialogModuleForm form;
    ASSERT_TRUE(form.lblTitle);
    EXPECT_EQ(form.lblTitle->text(), QStringLiteral("Customize Notes"));
    form.setWindowTitle(QStringLiteral("Ledger Accounts"));
    // No events are processed between the two lines, so the strip must follow the title at once.
    EXPECT_EQ(form.lblTitle->text(), QStringLiteral("Ledger Accounts"));
    form.resize(500, 400);
    form.show();
    QApplication::processEvents();
    // The positions mean something only after the layout has run. The two rectangles can be
    // compared because geometry() is relative to the parent, which the label and the bar have to
    // share.
    EXPECT_TRUE(form.TitleBar->geometry().contains(form.lblTitle->geometry())) << "laid over the title bar";
    // bottom() is the last row inside the bar, so a strictly smaller value means that the bar and
    // the pages do not overlap by even one row.
    EXPECT_LT(form.TitleBar->geometry().bottom(), form.pgcPages->geometry().top()) << "the pages below it";
}

// The limits are inclusive: 3 and 8 are kept, 2 is raised to 3 and 12 is lowered to 8. The value
// is read straight after the change, so the limit applies then and not only on saving.
TEST(SettingsDialogsTest, NotesBarLineCountStaysBetweenThreeAndEight)
{
    TKalmoraCustomNotesDialogModuleForm form;
    struct
    {
        const char *Typed, *Kept;
    } cases[] = {{"2", "3"}, {"3", "3"}, {"6", "6"}, {"8", "8"}, {"12", "8"}};
    for (const auto &c : cases) {
        form.edtNotesMaxLines->ChangeValue(QString::fromLatin1(c.Typed));
        EXPECT_EQ(form.edtNotesMaxLines->AsValue(), QString::fromLatin1(c.Kept)) << c.Typed;
    }
}

TEST(SettingsDialogsTest, OkSavesClosesAndReloadsTheSettingsWhereTheDialogAsks)
{
    // Reloads tells whether OK should ask the main window for UpdateSettings. The third dialog
    // saves and closes without asking.
    struct
    {
        const char *Module;
        int ID;
        bool Reloads;
    } dialogs[] = {{"M_Z_8", 40140, true}, {"M_Z_3", 40040, true}, {"M_Z_A", 40170, false}};
    for (const auto &d : dialogs) {
        TScreenHost host;
        host.Resources.SignInWith({{d.ID, 0x8000 | 2}});
        if (QString::fromLatin1(d.Module) == QLatin1String("M_Z_8"))
            AnswerPreferences(host.Resources);
        auto *form = OpenDialog<TKalmoraSettingsDialogModuleForm>(host, QString::fromLatin1(d.Module));
        ASSERT_TRUE(form) << d.Module;
        // The form has to be visible first, or the check that OK hides it would prove nothing.
        form->show();
        form->btnOK->click();
        EXPECT_FALSE(form->isVisible()) << d.Module;
        EXPECT_EQ(form->property("ModalResult").toInt(), int(mrOk)) << d.Module;
        // The list is searched for one call and not compared as a whole, so other calls to the
        // main window do not break the test.
        const bool reloaded = std::any_of(host.HostCalls.begin(), host.HostCalls.end(),
                                          [](const THostCall &c) { return c.Func == QLatin1String("UpdateSettings"); });
        EXPECT_EQ(reloaded, d.Reloads) << d.Module;
    }
    // Cancel and Escape close without a save or a reload.
    TScreenHost host;
    host.Resources.SignInWith({{40040, 0x8000 | 2}});
    auto *form = OpenDialog<TKalmoraSettingsDialogModuleForm>(host, "M_Z_3");
    ASSERT_TRUE(form);
    for (bool escape : {false, true}) {
        // One form serves both passes. It is shown again and its result cleared, so Escape cannot
        // pass on what the Cancel button left behind.
        form->show();
        form->setProperty("ModalResult", QVariant());
        if (escape)
            QTest::keyClick(form, Qt::Key_Escape);
        else
            form->btnCancel->click();
        EXPECT_FALSE(form->isVisible()) << escape;
        EXPECT_EQ(form->property("ModalResult").toInt(), int(mrCancel)) << escape;
    }
    // The list covers the host's whole life, so opening, showing and cancelling twice must all
    // leave the main window alone.
    EXPECT_TRUE(host.HostCalls.empty());
}
