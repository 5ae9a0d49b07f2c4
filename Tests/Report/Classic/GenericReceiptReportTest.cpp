// The generic receipt opened as the account views open it: one batch per
// invoice number of InvoiceIDs, each heading with its invoice's own settings,
// and the receipt settings read once, empty when the server has none.
#include "../../Client/Shell/ScreenBases/ScreenFixtures.h"

#include "DB.h"
#include "Classic/KalmoraGenericReceiptReport.h"
#include "Seams.h"

#include <gtest/gtest.h>

namespace GenericReceiptReportTestLocal {

// Opens the receipt through the module manager with the template and output steps replaced, so a
// run goes through without template files or a printer. The tests then read the recorded server
// calls and the report's parameters.
class GenericReceiptReportTest : public ::testing::Test
{
protected:
    TScreenHost Host;
    // The mode of each output step, in order. It is declared above the Output override that writes
    // to it, so it is constructed before that override and destroyed after it.
    QList<int> Runs;
    QStringList Headings; // the LocationInfoData dataset of each batch, "" when none was registered
    // Answers any template name with the same small one-page layout, carrying the requested name,
    // so the report has something valid to lay out whichever template it asks for.
    TSeamOverride Templates{KalmoraReportSeams::TemplateSource, std::function([](const QString &AName) {
                                return QStringLiteral("<report version=\"1\" name=\"%1\"><page paper=\"Letter\"><data "
                                                      "name=\"D\" height=\"10\"><text left=\"0\" top=\"0\" width=\"180\" "
                                                      "height=\"8\">x</text></data></page></report>")
                                    .arg(AName)
                                    .toUtf8();
                            })};
    // Notes the mode instead of printing. The lambda captures the fixture, so it must not be
    // called once the fixture is gone.
    TSeamOverride Output{KalmoraReportSeams::Output,
                         std::function([this](TKalmoraReportDialog *, int AMode) { Runs << AMode; })};

    void SetUp() override { Host.Resources.SignInWith({}); }

    // Passes the invoice numbers as the InvoiceIDs context, one per line. Gives null when the
    // module doesn't open or its form is of another type, so callers assert on it before use.
    TKalmoraGenericReceiptReportForm *Open(const QString &AInvoiceIDs)
    {
        TKCustomModule *module = Host.Open(QStringLiteral("GenericReceipt"), {QStringLiteral("InvoiceIDs")}, {AInvoiceIDs});
        return module ? qobject_cast<TKalmoraGenericReceiptReportForm *>(module->Form()) : nullptr;
    }
    // The (name, value) pairs of every call of AFunc, in order.
    QStringList CallsOf(const char *AFunc) const
    {
        // One text per call, its pairs joined by commas, such as
        // "INVOICE_NO=1041,UsingInvoiceStyleID=-1". A parameter without an argument gives an empty
        // value, because value(i) doesn't fail past the end of the list.
        QStringList out;
        for (const TFakeCall &c : Host.Resources.Calls)
            if (c.Func == QLatin1String(AFunc)) {
                QStringList pairs;
                for (int i = 0; i < c.Params.size(); ++i)
                    pairs << c.Params[i] + u'=' + c.Args.value(i).toString();
                out << pairs.join(u',');
            }
        return out;
    }
};

} // namespace GenericReceiptReportTestLocal

using GenericReceiptReportTest = GenericReceiptReportTestLocal::GenericReceiptReportTest;

// Follows two invoice numbers from the context through the batches to the calls made for each, and
// the settings row into the report's parameters.
TEST_F(GenericReceiptReportTest, EachInvoiceNumberIsABatchHeadedByItsOwnInvoiceSettings)
{
    // Has to be registered before Open, since the settings are read when the dialog shows. The
    // margin is stored as a Currency, the type it is read back as below.
    Host.Resources.Answer(
        "GenericReceiptSettings", QVariant(),
        TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("GenericReceiptSettings"),
                              {{{QStringLiteral("SHOW_NEXTAPPOINTMENT"), QStringLiteral("Y")},
                                {QStringLiteral("SHOW_CPT"), QStringLiteral("N")},
                                {QStringLiteral("BOTTOM_MESSAGE"), QStringLiteral("Thank you")},
                                {QStringLiteral("TOP_MARGIN"), QVariant::fromValue(Currency::Parse(QStringLiteral("1.25")))}}}));
    // Registered once for each of the two invoices. The tables have no rows, as the test looks at
    // the calls made and not at the receipt's contents.
    for (int i = 0; i < 2; ++i) {
        Host.Resources.Answer("InvoiceStyleSettings", QVariant(),
                              TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoiceStyleSettings"), {}));
        Host.Resources.Answer("GenericReceipt", QVariant(),
                              TFakeResources::Table(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("GenericReceipt"), {}));
    }
    // Lines are split at a bare line feed here and at a carriage return with line feed in the next
    // test; both must work.
    TKalmoraGenericReceiptReportForm *form = Open(QStringLiteral("1041\n1042"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->InvoiceList(), (QStringList{"1041", "1042"}));
    EXPECT_EQ(form->BatchCount(), 2);
    ASSERT_TRUE(form->Run(2));
    // One output step for the whole run, although it holds two batches.
    EXPECT_EQ(Runs, (QList<int>{2}));
    // Each batch asks for its own invoice's settings, in the order of the list, with -1 as the
    // style.
    EXPECT_EQ(CallsOf("InvoiceStyleSettings"), (QStringList{"INVOICE_NO=1041,UsingInvoiceStyleID=-1",
                                                            "INVOICE_NO=1042,UsingInvoiceStyleID=-1"}));
    EXPECT_EQ(CallsOf("GenericReceipt"), (QStringList{"InvoiceNo=1041", "InvoiceNo=1042"}));
    EXPECT_TRUE(form->DataSetByName(QStringLiteral("LocationInfoData")));
    EXPECT_EQ(form->FindParam(QStringLiteral("Show_NextAppointment"))->Value.toString(), QStringLiteral("Y"));
    EXPECT_EQ(form->FindParam(QStringLiteral("Bottom_Message"))->Value.toString(), QStringLiteral("Thank you"));
    EXPECT_EQ(form->FindParam(QStringLiteral("Top_Margin"))->Value.value<Currency>(), Currency::Parse(QStringLiteral("1.25")));
    // Settings are read once, when the dialog shows.
    EXPECT_EQ(CallsOf("GenericReceiptSettings").size(), 1);
}

// Registers no answers at all, so the parameters show what the form falls back on.
TEST_F(GenericReceiptReportTest, WithoutSettingsTheReceiptRunsWithEmptyTextsAndZeroMargins)
{
    TKalmoraGenericReceiptReportForm *form = Open(QStringLiteral("1041\r\nx"));
    ASSERT_TRUE(form);
    form->Run(2);
    // A line that is no number asks for invoice 0.
    EXPECT_EQ(CallsOf("GenericReceipt"), (QStringList{"InvoiceNo=1041", "InvoiceNo=0"}));
    // The parameters must exist even without settings, because FindParam's result is used
    // directly. In Qt a null text equals an empty one, so either passes.
    for (const char *name : {"Show_NextAppointment", "Show_CPT", "Bottom_Message"})
        EXPECT_EQ(form->FindParam(QLatin1String(name))->Value.toString(), QString()) << name;
    for (const char *name : {"Top_Margin", "Bottom_Margin"})
        EXPECT_EQ(form->FindParam(QLatin1String(name))->Value.value<Currency>(), Currency()) << name;
}
