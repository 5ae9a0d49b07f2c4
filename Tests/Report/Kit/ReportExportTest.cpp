// Export cells stay one cell whatever they hold: quoted cells double their
// quotes, bare cells that hold a separator are quoted, and a value that
// brings its own quotes is written as given.
#include "Kit/Report.Export.h"

#include <gtest/gtest.h>

TEST(ReportExport, EveryCellStaysOneCell)
{
    using Q = TKalmoraExportQuoting;
    const struct
    {
        const char *Text;
        Q Quoting;
        const char *Written;
    } cases[] = {
        {"Oak", Q::Bare, "Oak"},
        {"Oak", Q::Quoted, "\"Oak\""},
        {"", Q::Quoted, "\"\""},
        {"12 Oak Street, Unit 4", Q::Bare, "\"12 Oak Street, Unit 4\""},
        {"12 Oak Street, Unit 4", Q::Quoted, "\"12 Oak Street, Unit 4\""},
        {"Anna \"Nan\"", Q::Quoted, "\"Anna \"\"Nan\"\"\""},
        {"Anna \"Nan\"", Q::Bare, "\"Anna \"\"Nan\"\"\""},
        {"two\nlines", Q::Bare, "\"two\nlines\""},
        {"=\"07030\"", Q::AsGiven, "=\"07030\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KalmoraExportCell(QString::fromUtf8(c.Text), c.Quoting), QString::fromUtf8(c.Written)) << c.Text;
    const TKalmoraExportColumn columns[] = {{QStringLiteral("Street"), Q::Bare, Q::Quoted},
                                            {QStringLiteral("Zip, Code"), Q::Bare, Q::AsGiven}};
    EXPECT_EQ(KalmoraExportHeader(columns), QStringLiteral("Street,\"Zip, Code\""));
    EXPECT_EQ(KalmoraExportLine(columns, {QStringLiteral("9 Elm")}), QStringLiteral("\"9 Elm\","));
}
