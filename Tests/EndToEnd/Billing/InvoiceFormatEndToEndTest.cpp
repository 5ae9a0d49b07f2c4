// "Customize Invoice Format..." against the demo server: the seven formats
// by tab, the controls each tab offers, the letterhead margins and the
// provider-info choice saved by OK.
#include "ClientEndToEnd.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelRadioGroup.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Practice/KalmoraCustomInvoiceFormat.h"

#include <QLabel>
#include <QGroupBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace InvoiceFormatEndToEndTestLocal {

// Opens the format dialog as an administrator on a new in-memory server for each test. Changing
// the page moves the data set behind the form to another format and changes which boxes are shown,
// so the tests switch pages and then look at the current record, the hidden state of the controls
// and, after OK, the stored row.
class InvoiceFormatEndToEnd : public TClientEndToEnd
{
protected:
    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
    }
    // Opens the module by its ID instead of through a menu. Answers null when no module became
    // active or when the active one has another kind of form.
    TKalmoraCustomInvoiceFormatDialogModuleForm *Open()
    {
        Manager->ShowModule(QStringLiteral("M_Z_2"));
        TKCustomModule *module = Manager->ActiveModule();
        return module ? qobject_cast<TKalmoraCustomInvoiceFormatDialogModuleForm *>(module->Form()) : nullptr;
    }
};

} // namespace InvoiceFormatEndToEndTestLocal

using InvoiceFormatEndToEndTestLocal::InvoiceFormatEndToEnd;

// The format's ID is the same number as its page index, so one value per case serves to choose the
// page and to check the record.
TEST_F(InvoiceFormatEndToEnd, EachTabShowsItsFormatAndItsOwnControls)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Customize Invoice format settings"));
    EXPECT_EQ(form->lblTitle->text(), QStringLiteral("Customize Invoice Format Settings"));
    ASSERT_EQ(form->pgcPages->PageCount(), 7);
    EXPECT_EQ(form->dsFormats->DataSet()->FieldByName(QStringLiteral("ID"))->AsInteger(), 0);
    const struct
    {
        // The page index comes first, then whether each control is expected to show. Page 5, for
        // example, shows neither the invoice box nor the receipt box.
        int Tab;
        bool Invoice, Receipt, Condensed, TreatingProvider, PayorPhone;
    } cases[] = {
        {0, true, false, false, false, false}, {3, true, false, false, false, true},
        {4, false, true, false, false, false}, {5, false, false, false, false, false},
        {6, true, false, true, true, false},
    };
    for (const auto &c : cases) {
        form->pgcPages->SetActivePageIndex(c.Tab);
        EXPECT_EQ(form->dsFormats->DataSet()->FieldByName(QStringLiteral("ID"))->AsInteger(), c.Tab);
        // Asks isHidden and not isVisible, because a child of a window that is not on screen
        // counts as invisible even when nobody hid it.
        EXPECT_EQ(!form->gbxInvoicePreference->isHidden(), c.Invoice) << c.Tab;
        EXPECT_EQ(!form->gbxReceiptPreference->isHidden(), c.Receipt) << c.Tab;
        EXPECT_EQ(!form->chkCondensed->isHidden(), c.Condensed) << c.Tab;
        EXPECT_EQ(!form->InvoiceCheck(QStringLiteral("SHOW_TREATING_PROVIDER"))->isHidden(), c.TreatingProvider) << c.Tab;
        EXPECT_EQ(!form->InvoiceCheck(QStringLiteral("SHOW_PHONE_FAX"))->isHidden(), c.PayorPhone) << c.Tab;
    }
}

// Compares the full list of boxes in order, so a gap, a wrong order or a box left over from the
// page before makes it fail.
TEST_F(InvoiceFormatEndToEnd, BoxesThatNeverShowTogetherShareTheirPlace)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    // The second column of "Invoice Preference", top to bottom.
    const QStringList top{"Show client portion only", "Show duration"};
    const struct
    {
        int Tab;
        QStringList Below; // what follows the first two boxes
    } cases[] = {
        {1,
         {"Show applied payments", "Do not show payor charges", "Show client file#", "Show managing provider signature",
          "Show quantity", "Show modifiers", "Include fee split providers", "Show balance information"}},
        {2,
         {"Include treatment office name", "Show client file#", "Show managing provider signature", "Show quantity",
          "Show modifiers", "Include fee split providers", "Show payor phone/fax #", "Show balance information"}},
        {6,
         {"Show treating provider", "Show client file#", "Show quantity", "Show modifiers",
          "Include fee split providers", "Show client SSN"}},
        {1,
         {"Show applied payments", "Do not show payor charges", "Show client file#", "Show managing provider signature",
          "Show quantity", "Show modifiers", "Include fee split providers", "Show balance information"}},
    };
    // Page 1 comes first and again last. The second visit follows page 6, which has fewer boxes,
    // and must give the same list as the first, so the arrangement may not depend on the page
    // shown before.
    for (const auto &c : cases) {
        form->pgcPages->SetActivePageIndex(c.Tab);
        const QList<QStringList> shown = form->ShownInvoiceChecks();
        ASSERT_EQ(shown.size(), 2);
        // The two fixed boxes come before the page's own, so page 6 has 2 + 6 = 8 entries and page
        // 1 has 2 + 8 = 10.
        EXPECT_EQ(shown[1], top + c.Below) << c.Tab << ": " << shown[1].join(" | ").toStdString();
    }
}

// Margins can be typed when choice 1 is set and are locked again by choice 0, while the stored
// values remain.
TEST_F(InvoiceFormatEndToEnd, LetterheadMarginsAndTheProviderInfoChoiceAreSaved)
{
    auto *form = Open();
    ASSERT_TRUE(form);
    TDataSet *formats = form->dsFormats->DataSet();
    EXPECT_FALSE(form->edtTopMargin->isEnabled()) << "the logo is printed";
    form->rgpPrintOption->SetItemIndex(1);
    EXPECT_TRUE(form->edtTopMargin->isEnabled());
    EXPECT_TRUE(form->edtBottomMargin->isEnabled());
    form->rgpPrintOption->SetItemIndex(0);
    EXPECT_FALSE(form->edtTopMargin->isEnabled());
    EXPECT_FALSE(form->edtBottomMargin->isEnabled());
    // Switching back and forth must not clear the margin. Comparing as Currency avoids rounding of
    // a binary fraction.
    EXPECT_EQ(formats->FieldByName(QStringLiteral("TOP_MARGIN"))->AsCurrency(), Currency::Parse(QStringLiteral("0.5")))
        << "the margins keep their values";

    ASSERT_EQ(form->cbxProviderInfo->Items()->Count(), 3);
    EXPECT_EQ(form->cbxProviderInfo->Items()->Strings(2), QStringLiteral("Don't show provider NPI#=Y"));
    // The list holds entries of the form text=value, so ValueFromIndex(2) gives the "Y" after the
    // equals sign, and that is what the box takes and the table later holds.
    form->cbxProviderInfo->ChangeValue(form->cbxProviderInfo->Items()->ValueFromIndex(2));
    form->btnOK->click();
    // Row 0 is the format of the first page, which has been the current one since the dialog
    // opened.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT NO_PROVIDERLICENSE FROM INVOICE_FORMAT WHERE ID = 0")).toString(),
              QStringLiteral("Y"));
}
