// The detail dialogs' lists on the demo server: a payment's unapplied
// amount, the submission codes of one setting, the delivery methods, the
// default measures, and the incident measure and attachment rows read with
// their archived ones and written back as a delta.
#include "KalmoraAppTransportClient.h"
#include "KalmoraServer.h"
#include "DemoServerTest.h"
#include "Catalogue/KalmoraServices.h"
#include "Currency.h"
#include "DB.h"
#include "Variants.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <memory>

namespace MeasuresServerTestLocal {

// Reads the small lists behind the detail dialogs through the client and compares them with the
// demo data, column by column. The first test covers read-only lists and one payment whose amount
// changes once it is applied. The second goes the whole way round: open a set, edit or append
// rows, send them with ApplyChange, then open the set again to see what the server stored. Server
// is used for direct SQL, to find IDs or to change a row behind the client.
const QString MeasuresOperation = QStringLiteral("SERVICE_OPERATION");
const QString MeasuresLookup = QStringLiteral("SERVICE_LOOKUP");

class MeasuresServer : public TDemoServerTest
{
protected:
    // Rewinds first, so it can be called repeatedly on one dataset, and leaves the dataset at its
    // end. Values are compared as text in row order, so a wrong order fails as well as a wrong
    // value.
    QStringList Column(TDataSet *ds, const char *AField)
    {
        QStringList out;
        for (ds->First(); !ds->Eof(); ds->Next())
            out << ds->FieldByName(QString::fromLatin1(AField))->AsString();
        return out;
    }
};

} // namespace MeasuresServerTestLocal

using namespace MeasuresServerTestLocal;

TEST_F(MeasuresServer, PaymentSubmissionCodesDeliveryMethodsAndDefaultMeasures)
{
    // The payment is found by its header's description, which spares the test a fixed ID. If the
    // demo row were gone, toInt would give 0 and the check for an empty set below would stop the
    // test.
    const int payment = Server.Scalar(QStringLiteral("SELECT P.ID FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = "
                                                     "P.PAYMENTHEADER_ID WHERE H.DESCRIPTION = 'Overpaid co-payment'")).toInt();
    std::unique_ptr<TDataSet> p(Client->OpenQuery(MeasuresOperation, QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {payment}));
    ASSERT_TRUE(p && !p->IsEmpty());
    EXPECT_EQ(p->FieldByName(QStringLiteral("CLIENT_ID"))->AsInteger(), 104);
    EXPECT_EQ(p->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(), 304);
    EXPECT_FALSE(p->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString().isEmpty());
    EXPECT_EQ(p->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), Currency::Parse(QStringLiteral("35.50")));
    // Once applied, nothing is left to transfer.
    Server.Exec(QStringLiteral("UPDATE PAYMENT SET TRANSACTIONFEE_ID = 6403 WHERE ID = ?"), {payment});
    // The update went straight to the table, so the set has to be opened anew to show it.
    p.reset(Client->OpenQuery(MeasuresOperation, QStringLiteral("PAYMENT"), {QStringLiteral("PaymentID")}, {payment}));
    EXPECT_EQ(p->FieldByName(QStringLiteral("AMOUNT"))->AsCurrency(), Currency());

    std::unique_ptr<TDataSet> codes(
        Client->OpenQuery(MeasuresLookup, QStringLiteral("SUBMISSION_CODE"), {QStringLiteral("SettingID")}, {1}));
    // The two lists match by position: code 1 needs no note, codes 7 and 8 do.
    EXPECT_EQ(Column(codes.get(), "CODE"), (QStringList{"1", "7", "8"}));
    EXPECT_EQ(Column(codes.get(), "NOTE_REQUIRED"), (QStringList{"N", "Y", "Y"}));
    // A setting without codes gives an empty list, not an error.
    codes.reset(Client->OpenQuery(MeasuresLookup, QStringLiteral("SUBMISSION_CODE"), {QStringLiteral("SettingID")}, {99}));
    EXPECT_TRUE(codes->IsEmpty());
    // A misspelt parameter name, Setting for SettingID, must raise an error and not return an
    // unfiltered list.
    EXPECT_THROW(Client->OpenQuery(MeasuresLookup, QStringLiteral("SUBMISSION_CODE"), {QStringLiteral("Setting")}, {1}),
                 Exception);

    const QString methods = VarToStr(Client->CallFunc(MeasuresLookup, QStringLiteral("EDI837DeliveryMethod"), {}));
    // The methods arrive as one text of lines ended by CR LF, each a caption, an equals sign and
    // the method's ID. The first check also fixes which line leads the list.
    EXPECT_TRUE(methods.startsWith(QStringLiteral("AA - Available on Request at Provider Site=1\r\n")));
    EXPECT_TRUE(methods.contains(QStringLiteral("FX - By Fax=6")));

    std::unique_ptr<TDataSet> defaults(
        Client->OpenQuery(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("DEFAULT_MEASURES"), {}, {}));
    EXPECT_EQ(Column(defaults.get(), "GROUP_ID"), (QStringList{"1", "2"})) << "the retired default stays out";

    std::unique_ptr<TDataSet> bundle(Client->OpenQuery(MeasuresLookup, QStringLiteral("BUNDLE_3288F"), {}, {}));
    // Codes and modifiers match by position, so both 97161 and 97530 carry GP.
    EXPECT_EQ(Column(bundle.get(), "CODE"), (QStringList{"97161", "97530"}));
    EXPECT_EQ(Column(bundle.get(), "MODIFIER"), (QStringList{"GP", "GP"}));
}

TEST_F(MeasuresServer, MeasureAndAttachmentRowsKeepTheirArchivedOnesAndTakeADelta)
{
    std::unique_ptr<TDataSet> m(Client->OpenQuery(MeasuresOperation, QStringLiteral("UPDATE_INCIDENTMEASURES"),
                                                  {QStringLiteral("IncidentID")}, {301}));
    // The test builds on exactly one row: it edits the current one and later expects two.
    ASSERT_EQ(m->RecordCount(), 1);
    // Archiving is an ordinary edit: the row is flagged and stamped, not deleted from the set, so
    // it travels to the server as a changed row.
    m->Edit();
    m->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("Y"));
    m->FieldByName(QStringLiteral("DELETE_STAMP"))->SetValue(QDateTime::currentDateTime());
    m->Post();
    m->Append();
    // The new row's key is drawn from the server's sequence before posting, so the row arrives
    // with its final ID.
    m->FieldByName(QStringLiteral("ID"))->SetValue(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"),
                                                                    QStringLiteral("GetValue"),
                                                                    {QStringLiteral("SEQ_INCIDENT_MEASURE"), 1}));
    m->FieldByName(QStringLiteral("INCIDENT_ID"))->SetAsInteger(301);
    m->FieldByName(QStringLiteral("MEASURE_GROUPID"))->SetAsInteger(3);
    m->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
    m->Post();
    // The edited and the appended row go in a single call; the name joins the service and the set
    // with a dot.
    Client->ApplyChange(QStringLiteral("SERVICE_OPERATION.UPDATE_INCIDENTMEASURES"), m.get());
    m.reset(Client->OpenQuery(MeasuresOperation, QStringLiteral("UPDATE_INCIDENTMEASURES"), {QStringLiteral("IncidentID")}, {301}));
    EXPECT_EQ(Column(m.get(), "DELETED"), (QStringList{"Y", "N"})) << "the archived row is still listed";
    // The archived row comes first with the group 2 it had from the start, the new one second with
    // group 3.
    EXPECT_EQ(Column(m.get(), "MEASURE_GROUPID"), (QStringList{"2", "3"}));

    // Any fee with one attachment would do; the lowest ID is taken and the next check confirms
    // that it has one.
    const int fee = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM TRANSACTION_FEE")).toInt();
    std::unique_ptr<TDataSet> a(Client->OpenQuery(MeasuresOperation, QStringLiteral("EDI837_ATTACHMENTS"),
                                                  {QStringLiteral("TransactionFeeID")}, {fee}));
    ASSERT_EQ(a->RecordCount(), 1);
    a->Append();
    a->FieldByName(QStringLiteral("ID"))->SetValue(Client->CallFunc(QStringLiteral("SERVICE_SEQUENCE"),
                                                                    QStringLiteral("GetValue"),
                                                                    {QStringLiteral("SEQ_EDI837_ATTACHMENT"), 1}));
    a->FieldByName(QStringLiteral("TRANSACTIONFEE_ID"))->SetAsInteger(fee);
    a->FieldByName(QStringLiteral("DELIVERYMETHOD_ID"))->SetAsInteger(2);
    a->FieldByName(QStringLiteral("FILE_NAME"))->SetAsString(QStringLiteral("referral.pdf"));
    a->FieldByName(QStringLiteral("DELETED"))->SetAsString(QStringLiteral("N"));
    a->Post();
    Client->ApplyChange(QStringLiteral("SERVICE_OPERATION.EDI837_ATTACHMENTS"), a.get());
    // Opened again from the server, so the names prove what was stored and not what the local set
    // still holds.
    a.reset(Client->OpenQuery(MeasuresOperation, QStringLiteral("EDI837_ATTACHMENTS"), {QStringLiteral("TransactionFeeID")}, {fee}));
    // The existing attachment was not touched, so it must still be listed, ahead of the new one.
    EXPECT_EQ(Column(a.get(), "FILE_NAME"), (QStringList{"progress-report.pdf", "referral.pdf"}));
}
