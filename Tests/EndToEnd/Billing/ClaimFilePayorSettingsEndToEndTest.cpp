// The claim file a biller makes from the demo server's rows, for a payor
// with each of its claim-file settings off and on: the segment the setting's
// caption names appears (or goes) and the file stays one an independent X12
// reader takes.
#include "Billing/KalmoraInvoiceStylesUS.h"
#include "DemoClaimForPayorSettings.h"
#include "DemoServerTest.h"
#include "KalmoraAppTransportClient.h"
#include "Variants.h"
#include "X12ThirdPartyReader.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace ClaimFilePayorSettingsEndToEndTestLocal {

// A biller holding only the invoice run's right, which writes claim files.
class ClaimFilePayorSettingsEndToEnd : public TDemoServerTest
{
protected:
    void SetUp() override
    {
        TDemoServerTest::SetUp();
        SetUpDemoClaimForPayorSettings(Server);
        SignInHolding(QStringLiteral("biller"), {20020});
    }

    // The segments of invoice 3000's claim file as the reader saw them, or
    // the reader's error.
    QStringList Segments()
    {
        const int queue = VarToInt(Client->CallFunc(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("BeginQueue"),
                                                    {QStringLiteral("3000")}));
        std::unique_ptr<TDataSet> rows(Client->OpenQuery(QStringLiteral("SERVICE_INVOICE"), QStringLiteral("I837P5010"),
                                                         {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")}, {queue, -1}));
        if (!rows || !rows->Active())
            return {QStringLiteral("<no rows>")};
        const TKalmora837P5010InvoiceStyle style(1, QStringLiteral("3000"));
        int sets = 0;
        const TX12ReadInterchange read = ReadX12ThirdParty(style.BuildFile(rows.get(), sets));
        if (!read.Error.isEmpty() || read.Groups.size() != 1 || read.Groups.front().Sets.size() != 1)
            return {QStringLiteral("<unreadable> ") + read.Error};
        QStringList out;
        for (const TX12ReadSegment &s : read.Groups.front().Sets.front().Segments)
            out << (QStringList{s.Tag} + s.Elements).join(u'*');
        return out;
    }
};

} // namespace ClaimFilePayorSettingsEndToEndTestLocal

using ClaimFilePayorSettingsEndToEndTestLocal::ClaimFilePayorSettingsEndToEnd;

TEST_F(ClaimFilePayorSettingsEndToEnd, EachSettingWritesWhatItsCaptionSaysAndTheFileStaysReadable)
{
    const QString payor = QStringLiteral("(SELECT PARTY_ID FROM INVOICE WHERE INVOICE_NO = 3000)");
    // Per setting: its value when on, a segment only the setting writes, and
    // one it takes away (none when it only adds).
    const struct {
        const char *Setting, *On, *Added, *Removed;
    } cases[] = {
        {"INCLUDE_SERVICEDATE_RANGE", "Y", R"(^DTP\*472\*RD8\*(\d{8})-\1$)", R"(^DTP\*472\*D8\*\d{8}$)"},
        {"EDI837_CLIENTPAIDAMT_ONLOOP2300", "Y", R"(^AMT\*F5\*15$)", nullptr},
        {"DIAGNOSTIC_CODING_SYSTEM", "09", R"(^HI\*BK:M545$)", R"(^HI\*ABK:M545$)"},
        {"NOT_SHOW_SERVICEOFFICE_NPI", "Y", R"(^NM1\*77\*2\*KALMORA NORTH CLINIC$)",
         R"(^NM1\*77\*2\*KALMORA NORTH CLINIC\*\*\*\*\*XX\*1669420386$)"},
        {"EDI837_SUPERVISINGPROVIDER", "Y", R"(^NM1\*DQ\*1\*ADAMS\*CLAIRE\*\*\*\*XX\*1234567893$)", nullptr},
        {"SEND_BOTH_DN_DK", "Y", R"(^NM1\*DK\*1\*OKAFOR\*GRACE\*\*\*\*XX\*1932847563$)", nullptr},
        {"EDI_LOOP2010AA", "SL", R"(^NM1\*85\*2\*KALMORA NORTH CLINIC\*\*\*\*\*XX\*1669420386$)",
         R"(^NM1\*85\*2\*KALMORA DEMO CLINIC\*)"},
        {"EDI_LOOP2010AA", "SL", R"(^NM1\*85\*2\*KALMORA NORTH CLINIC\*)", R"(^NM1\*77\*2\*KALMORA NORTH CLINIC\*)"},
        {"EDI_LOOP2010AA", "BP", R"(^NM1\*85\*1\*ADAMS\*CLAIRE\*\*\*\*XX\*1234567893$)", R"(^NM1\*85\*2\*)"},
        {"BILLED_UNDER_MANAGINGPROVIDER", "Y", R"(^NM1\*82\*1\*ADAMS\*CLAIRE\*\*\*\*XX\*1234567893$)",
         R"(^NM1\*82\*1\*BROOKS\*MARTIN\*\*\*\*XX\*1992753883$)"},
        {"EXCLUDE_MIPS_IN_CLAIMS", "Y", R"(^CLM\*\w+\*45\*)", R"(^SV1\*HC:3288F)"},
    };
    const auto has = [](const QStringList &ASegments, const char *APattern) {
        return !ASegments.filter(QRegularExpression(QLatin1String(APattern))).isEmpty();
    };
    for (const auto &c : cases) {
        for (const bool on : {false, true}) {
            Server.Exec(QStringLiteral("UPDATE PAYOR SET %1 = ? WHERE ID = %2").arg(QLatin1String(c.Setting), payor),
                        {on ? QVariant(QLatin1String(c.On)) : QVariant()});
            const QStringList segments = Segments();
            ASSERT_FALSE(segments.value(0).startsWith(u'<')) << segments.value(0).toStdString();
            EXPECT_EQ(has(segments, c.Added), on) << c.Setting << "=" << c.On << " " << on << "\n"
                                                  << segments.join(u'~').toStdString();
            if (c.Removed)
                EXPECT_EQ(has(segments, c.Removed), !on) << c.Setting << "=" << c.On << " " << on;
        }
        Server.Exec(QStringLiteral("UPDATE PAYOR SET %1 = NULL WHERE ID = %2").arg(QLatin1String(c.Setting), payor));
    }
}

// A claim names the incident's physician by her NPI, and a claim whose NPI
// fails its check digit is held back: every demo physician's NPI passes.
TEST_F(ClaimFilePayorSettingsEndToEnd, EveryDemoPhysiciansNpiPassesTheClaimsCheck)
{
    const QStringList npis =
        Server.Scalar(QStringLiteral("SELECT GROUP_CONCAT(C.ID || '=' || COALESCE(NULLIF(TRIM(D.LICENSE), ''), TRIM(C.LICENSE)), "
                                     "',') FROM CONTACT C LEFT JOIN DOCTOR D ON D.ID = C.ID WHERE C.CONTACT_TYPE = 'DR' AND "
                                     "COALESCE(NULLIF(TRIM(D.LICENSE), ''), TRIM(C.LICENSE), '') <> ''"))
            .toString()
            .split(u',', Qt::SkipEmptyParts);
    std::cout << "[ coverage ] " << npis.size() << " demo physicians with an NPI\n";
    EXPECT_GE(npis.size(), 3);
    for (const QString &npi : npis)
        EXPECT_TRUE(TKalmora837PInvoiceStyle::IsValidNPI(npi.section(u'=', 1))) << npi.toStdString();
}
