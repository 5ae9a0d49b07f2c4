// The diagnosis list's greying and its 7th-letter dialog, and the divisions'
// required-fields dialog: marks toggled locally and sent only on OK, OK only
// while something changed.
#include "../Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include "Practice/KalmoraDiagnosisListModule.h"
#include "Practice/KalmoraDivisionListModule.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace DiagnosisAndDivisionTestLocal {

// Runs the diagnosis letters and the divisions' required-fields dialogs, and the diagnosis list,
// against canned server answers. The template replaces a dialog's modal loop with a script, so a
// test acts on the open dialog and then picks the result that Execute sees. The builder functions
// make the in-memory tables that are queued under a server function's name before a dialog or
// screen opens and reads them. Captured titles, marks and the count of sends are then compared
// after Execute returns.
template <class TDialog>
class TScriptedDialog : public TDialog
{
public:
    using TDialog::TDialog;
    // Gets the dialog itself, and its return value becomes the modal result. Left empty, ShowModal
    // answers mrCancel, so Execute cannot wait for a user.
    std::function<TModalResult(TScriptedDialog *)> OnShow;
    // Not reset between runs: a test that runs Cancel and then OK on one dialog expects 0 and then
    // 1.
    int Sent = 0;
    TModalResult ShowModal() override { return OnShow ? OnShow(this) : mrCancel; }

protected:
    // Does not call the inherited method, so a send is counted here and the rows go nowhere.
    void SendChanges(TDataSet *) override { ++Sent; }
};

// One live and one deleted row, so that a single delete command shows the swap in both directions.
TDataSet *Letters()
{
    // The name is also the key for Answer and LastCall in the tests, so its spelling has to change
    // in all those places together.
    TMemTable *t = TFakeResources::Table("SERVICE_HOUSEKEEPING", "DAIGNOSIS_RECURRENCE");
    const struct
    {
        int ID;
        const char *Letter;
        bool Deleted;
    } rows[] = {{1, "A", false}, {2, "D", true}};
    for (const auto &r : rows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(r.ID);
        t->FieldByName("DIAGNOSIS_CODE")->SetAsString("S83.511");
        t->FieldByName("LETTER_7TH")->SetAsString(QString::fromLatin1(r.Letter));
        t->FieldByName("DELETED")->SetAsString(r.Deleted ? "Y" : "N");
        // The live row keeps a null stamp and user, which the mark strings in the test rely on.
        if (r.Deleted) {
            t->FieldByName("DELETE_STAMP")->SetAsDateTime(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
            t->FieldByName("DELETED_BY")->SetAsInteger(3);
        }
        t->Post();
    }
    // Posting leaves the cursor on the last row; the dialog gets the table from its start.
    t->First();
    return t;
}

TDataSet *RequiredFieldsRow()
{
    TMemTable *t = TFakeResources::Table("SERVICE_HOUSEKEEPING", "DIVISION_REQUIREDFIELDS");
    t->Append();
    t->FieldByName("ID")->SetAsInteger(5);
    // Every field but the key starts as "N", so "Y" is a change to any box and "N" a return to the
    // loaded value.
    for (TField *f : t->Fields())
        if (f->FieldName() != QLatin1String("ID"))
            f->SetAsString("N");
    t->Post();
    t->First();
    return t;
}

} // namespace DiagnosisAndDivisionTestLocal

using DiagnosisAndDivisionTestLocal::Letters;
using DiagnosisAndDivisionTestLocal::RequiredFieldsRow;
using TScriptedLetters = DiagnosisAndDivisionTestLocal::TScriptedDialog<TKalmoraDiagnosisRecurrenceListDialogForm>;
using TScriptedFields = DiagnosisAndDivisionTestLocal::TScriptedDialog<TKalmoraDivisionRequiredFieldsDialogForm>;

// One dialog runs twice: first a script that edits and cancels, then one that edits nothing and
// presses OK.
TEST(DiagnosisLettersTest, DeleteSwapsBothMarksAndCancelSendsNothing)
{
    TScreenHost host;
    host.Resources.SignInWith({{11021, 1 | 2 | 4 | 0x8000}});
    // One pair of answers per Execute. Letters() is called anew for the second, which therefore
    // does not start with the marks swapped by the first.
    for (int i = 0; i < 2; ++i) {
        host.Resources.Answer("CodeByID", "S83.511");
        host.Resources.Answer("DAIGNOSIS_RECURRENCE", QVariant(), Letters());
    }
    TScriptedLetters dialog;
    QString title, caption;
    QStringList marks;
    dialog.OnShow = [&](TScriptedLetters *d) {
        title = d->findChild<QLabel *>(QStringLiteral("lblTitle"))->text();
        caption = d->windowTitle();
        d->SetFlag(0, true);
        d->SetFlag(1, true);
        d->actDelete->Execute();
        TDataSet *ds = d->Letters();
        ds->First();
        while (!ds->Eof()) {
            // Packs a row into one string: the mark, "+" or "-" for a set or null stamp, and the
            // user. Row 1 goes from "N" to "Y+7", row 2 from "Y" with user 3 to "N-" with no user.
            marks << ds->FieldByName("DELETED")->AsString() + (ds->FieldByName("DELETE_STAMP")->IsNull() ? "-" : "+")
                         + ds->FieldByName("DELETED_BY")->AsString();
            ds->Next();
        }
        // The command also drops the flags, so a second delete would not swap the same rows back.
        EXPECT_TRUE(d->Flags().isEmpty());
        return TModalResult(mrCancel);
    };
    EXPECT_FALSE(dialog.Execute(44));
    // The key 44 is turned into a code first, and that code, not the key, is the parameter for the
    // letters.
    EXPECT_EQ(host.Resources.LastCall("CodeByID")->Args, (QVariantList{"DIAGNOSIS", 44}));
    EXPECT_EQ(host.Resources.LastCall("DAIGNOSIS_RECURRENCE")->Params, QStringList{"Code"});
    EXPECT_EQ(host.Resources.LastCall("DAIGNOSIS_RECURRENCE")->Args, QVariantList{"S83.511"});
    EXPECT_EQ(title, "7th Letter Codes for S83.511");
    EXPECT_EQ(caption, "Diagnostic Recurrence Codes");
    EXPECT_EQ(marks, (QStringList{"Y+7", "N-"}));
    EXPECT_EQ(dialog.Sent, 0);

    // Sent rises to 1 although this script edits nothing: for this dialog OK alone leads to the
    // send.
    dialog.OnShow = [](TScriptedLetters *) { return TModalResult(mrOk); };
    EXPECT_TRUE(dialog.Execute(44));
    EXPECT_EQ(dialog.Sent, 1);
}

TEST(DiagnosisLettersTest, WithoutAddOrEditRightTheLettersAreReadOnly)
{
    TScreenHost host;
    host.Resources.SignInWith({{11021, 0x8000}});
    host.Resources.Answer("CodeByID", "S83.511");
    host.Resources.Answer("DAIGNOSIS_RECURRENCE", QVariant(), Letters());
    TScriptedLetters dialog;
    dialog.OnShow = [](TScriptedLetters *d) {
        EXPECT_TRUE(d->grdList->ReadOnly);
        // Update recomputes the enabled state; without it the check would read whatever the action
        // held before.
        d->actNew->Update();
        EXPECT_FALSE(d->actNew->isEnabled());
        // Goes past the disabled action straight to the grid, which must refuse the row by itself
        // and leave the two loaded ones.
        d->grdList->AddRow(1, nullptr, false);
        EXPECT_EQ(d->Letters()->RecordCount(), 2);
        return TModalResult(mrCancel);
    };
    dialog.Execute(44);
}

TEST(DiagnosisListTest, DelistedCodesAreGreyWhetherHitsOrNot)
{
    TScreenHost host;
    host.Resources.SignInWith({{11020, 0x8000}});
    // A separate table per queued answer; in each, ID 1 is the delisted one.
    for (int i = 0; i < 2; ++i) {
        TMemTable *t = TFakeResources::Table("SERVICE_HOUSEKEEPING", "DIAGNOSIS");
        for (int id : {1, 2, 3}) {
            t->Append();
            t->FieldByName("ID")->SetAsInteger(id);
            t->FieldByName("CODE")->SetAsString(QStringLiteral("C%1").arg(id));
            t->FieldByName("DELISTED")->SetAsString(id == 1 ? "Y" : "N");
            t->Post();
        }
        t->First();
        host.Resources.Answer("DIAGNOSIS", QVariant(), t);
    }
    auto *form = qobject_cast<TKalmoraDiagnosisListModuleForm *>(host.Open("M_1_2")->Form());
    ASSERT_TRUE(form);
    EXPECT_EQ(host.Resources.LastCall("DIAGNOSIS")->Params, QStringList{"CountryID"});
    // The hits come as IDs separated by line breaks: row 0 is a delisted hit, row 1 a live hit and
    // row 2 no hit.
    host.Resources.Answer("SearchDiagnosisByDescription", "1\r\n2");
    EXPECT_TRUE(form->SearchByDescription("pain"));
    // The search text is put in upper case before it is sent.
    EXPECT_EQ(host.Resources.LastCall("SearchDiagnosisByDescription")->Args.value(0), "PAIN");
    EXPECT_EQ(host.Resources.LastCall("SearchDiagnosisByDescription")->Args.size(), 2);
    // Calls the grid's formatting handler directly instead of painting. The colour starts as
    // clWindowText, so that result means the handler left it alone.
    const auto color = [form](int ARow) {
        QString text;
        TColor c = clWindowText;
        QFont font;
        form->grdList->OnCellFormatting(form->grdList, 2, ARow, text, c, font, {});
        return c;
    };
    EXPECT_EQ(color(0), clGray);       // a delisted hit
    EXPECT_EQ(color(1), clWindowText); // a hit
    EXPECT_EQ(color(2), clWindowText); // no hit, not greyed here
}

TEST(DivisionFieldsTest, OkOnlyWhileSomethingChangedAndTitleWithoutDescription)
{
    TScreenHost host;
    host.Resources.SignInWith({{11130, 2 | 0x8000}});
    for (int i = 0; i < 2; ++i)
        host.Resources.Answer("DIVISION_REQUIREDFIELDS", QVariant(), RequiredFieldsRow());
    TScriptedFields dialog;
    // The boxes exist before Execute has loaded a row. Adding or removing a required field changes
    // this number.
    EXPECT_EQ(dialog.Boxes.size(), 33);
    QString title;
    dialog.OnShow = [&](TScriptedFields *d) {
        title = d->windowTitle();
        EXPECT_FALSE(d->btnOK->isEnabled());
        TKCheckBox *email = d->BoxOf("EMAIL");
        // Reports the edit as the box would. The state follows the comparison with the loaded "N":
        // "Y" enables OK, and going back to "N" disables it again.
        d->dsFields->NotifyChange(email, "EMAIL", "Y");
        EXPECT_TRUE(d->btnOK->isEnabled());
        d->dsFields->NotifyChange(email, "EMAIL", "N");
        EXPECT_FALSE(d->btnOK->isEnabled());
        return TModalResult(mrCancel);
    };
    // An empty description leaves out the " for ..." part of the title.
    EXPECT_FALSE(dialog.Execute(5, ""));
    EXPECT_EQ(title, "Required Fields");
    EXPECT_EQ(host.Resources.LastCall("DIVISION_REQUIREDFIELDS")->Params, QStringList{"DivisionID"});
    EXPECT_EQ(dialog.Sent, 0);

    dialog.OnShow = [&](TScriptedFields *d) {
        title = d->windowTitle();
        d->dsFields->NotifyChange(d->BoxOf("CLAIM_NUMBER"), "CLAIM_NUMBER", "Y");
        return TModalResult(mrOk);
    };
    EXPECT_TRUE(dialog.Execute(5, "Outpatient"));
    EXPECT_EQ(title, "Required Fields for Outpatient");
    EXPECT_EQ(dialog.Sent, 1);
}
