// The quality-registry submission from the Actions menu against the demo
// server and a loopback registry: the encounters of the range posted one by
// one, the registry's IDs and statuses saved back, the UTF-16LE log; a
// transport error keeps what was accepted before it; a biller submits with
// the clinic's password, which only the server holds.
#include "Billing/KalmoraPatient360DialogModule.h"
#include "ClientEndToEnd.h"
#include "../../Support/TestHttpsServer.h"

#include "Calendar/OrbelCalendars.h"
#include "Core/KalmoraServerDB.h"
#include "DB.h"
#include "KalmoraHTTPS.h"
#include "SOAProtocol.h"
#include "KalmoraUtils.h"
#include "ListControls/OrbelComboBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace Patient360EndToEndLocal {

// Runs the submission dialog against two servers in the test: the demo server with its database
// and a loopback HTTPS registry. The registry's handler records each request and answers it by its
// running number, so a test picks the request that goes wrong before it clicks Submit. The
// services seeded in SetUp make four encounters, and their posting order decides which registry ID
// each one gets. Results are then checked from several sides: the recorded requests, the columns
// stored on the services, the log file and the messages shown.
class Patient360EndToEnd : public TClientEndToEnd
{
protected:
    QTemporaryDir Dir;
    std::unique_ptr<TTestHttpsServer> Registry;
    // Bodies and Targets grow together, one entry a request, so index 1 in either list is the
    // second request.
    QList<QByteArray> Bodies;
    QStringList Targets;
    // Counted from 1. The default 0 matches no request, because the handler has already stored the
    // current body when it compares.
    int FailingRequest = 0;
    int RefusedRequest = 0; // answered with a refusal longer than the status column

    void SetUp() override
    {
        // The registry's certificate is made for the test, so it is also written out as the HTTPS
        // client's CA file. Closing the file first flushes it, so the client is given a complete
        // one.
        const TTestCertificate cert = MakeTestCertificate();
        QFile ca(Dir.filePath(QStringLiteral("ca.pem")));
        ASSERT_TRUE(ca.open(QIODevice::WriteOnly));
        ca.write(cert.Certificate.toPem());
        ca.close();
        ASSERT_TRUE(TKalmoraHTTPSClient::SetDeploymentCAFile(ca.fileName()));
        Registry = std::make_unique<TTestHttpsServer>(cert);
        // The handler writes to this object's lists, so the registry must not outlive the fixture;
        // TearDown drops it.
        Registry->Handler = [this](const QString &, const QString &ATarget, const QByteArray &ABody) {
            Targets << ATarget;
            Bodies << ABody;
            TTestHttpsReply r;
            r.ContentType = "application/json";
            if (Bodies.size() == RefusedRequest) {
                // The 1500 characters alone exceed the 1024 that the stored status may hold. The
                // HTTP status is left as it is, so this is a refusal by the registry and not a
                // transport error.
                r.Body = R"({"success": false, "message": ")" + QByteArray(1500, 'x') + "\"}";
            } else if (Bodies.size() == FailingRequest) {
                // An error status with an HTML body stands for a gateway failing in front of the
                // registry, with no JSON to read.
                r.Status = 502;
                r.Body = "<html>Bad Gateway</html>";
            } else {
                // The ID is 7000 plus the request's number, so the first request gets 7001. A
                // refused request uses up its number too: if the second is refused, the third
                // still gets 7003.
                r.Body = QByteArray(R"({"success": true, "encounter": {"id": )") + QByteArray::number(7000 + Bodies.size()) +
                         "}}";
            }
            return r;
        };
        SetProgramFolderOverride(Dir.filePath(QStringLiteral("program/")));
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // The address is known only once the registry exists, so it is written into the settings
        // here. Its path returns as the start of each recorded target.
        Server.Exec(QStringLiteral("INSERT OR REPLACE INTO CONNECTOR_SETTINGS (NAME, VALUE) VALUES ('PATIENT360_URL', ?)"),
                    {Registry->Url(QStringLiteral("/api/v1/"))});
        // Visits of two demo clients, each a treatment and its quality data
        // code on one day (BMI, tobacco with 1P, falls), and a BMI code of 2023.
        const struct
        {
            // Seven services make four encounters: 5690 alone in 2023, then 5602, 5604 and 5606,
            // each sharing its client and day with a treatment row. Only these four quality codes
            // receive an ID and a status.
            int ID, Incident;
            const char *Date, *Code, *Modifier3;
        } services[] = {{5601, 305, "2026-11-16", "97110", ""}, {5602, 305, "2026-11-16", "G8420", ""},
                        {5603, 306, "2026-11-18", "97140", ""}, {5604, 306, "2026-11-18", "4004F", "1P"},
                        {5605, 306, "2026-11-25", "97110", ""}, {5606, 306, "2026-11-25", "1100F", ""},
                        {5690, 305, "2023-06-05", "G8420", ""}};
        // The fee is looked up by its code, and LIMIT 1 keeps a code listed twice from inserting
        // the service twice. A code without a fee would insert nothing and raise no error. NULLIF
        // stores an empty modifier as NULL.
        for (const auto &s : services)
            Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, PROVIDER_ID, "
                                       "MODIFIER3) SELECT ?, ?, ?, ID, 221, NULLIF(?, '') FROM FEE WHERE CODE = ? ORDER BY "
                                       "ID LIMIT 1"),
                        {s.ID, s.Incident, QString::fromLatin1(s.Date), QString::fromLatin1(s.Modifier3),
                         QString::fromLatin1(s.Code)});
        // A fatal failure inside SignIn returns only from SignIn; the macro makes SetUp stop as
        // well.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
    void TearDown() override
    {
        // The base class is torn down while the registry still exists. The folder override is
        // cleared last, so that it does not carry over into the next test.
        TClientEndToEnd::TearDown();
        Registry.reset();
        SetProgramFolderOverride(QString());
    }
    TKalmoraPatient360DialogModuleForm *Open()
    {
        auto *form = OpenFromMenu<TKalmoraPatient360DialogModuleForm>("M_C_C", "ACTIONS", nullptr,
                                                                       "Submit MIPS to Patient 360...");
        if (form) {
            // The range takes in the 2023 code as well as the visits of 2026. When the form did
            // not open, null goes back to the test, which asserts it.
            form->edtStartDate->SetAsDate(QDate(2023, 1, 1));
            form->edtEndDate->SetAsDate(QDate(2026, 12, 31));
        }
        return form;
    }
    // The log's entries: a status may hold line breaks of its own.
    QStringList LogLines() const
    {
        QFile f(TKalmoraPatient360DialogModuleForm::LogFileName());
        // A missing log reads as no entries, so the tests' size checks fail on it.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        EXPECT_FALSE(bytes.startsWith("\xff\xfe")) << "no byte-order mark";
        // The length is given in 16-bit units, half the byte count, because the file's bytes carry
        // no terminator.
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
        EXPECT_TRUE(text.endsWith(QLatin1String("\r\n")));
        // A line break ends an entry only before "[" or at the end of the text. Thus
        // "[a\r\nb\r\n[c\r\n" gives two entries, the first with its inner break kept; the empty
        // piece after the last break is dropped.
        return text.split(QRegularExpression(QStringLiteral("\r\n(?=\\[|$)")), Qt::SkipEmptyParts);
    }
    QJsonObject Denominator(int ARequest) const
    {
        // ARequest counts from 0. A request that was never made yields an empty object, so a
        // comparison fails instead of reading past the list.
        return QJsonDocument::fromJson(Bodies.value(ARequest))
            .object()
            .value(QStringLiteral("encounter"))
            .toObject()
            .value(QStringLiteral("denominator"))
            .toObject();
    }
    QVariant Stored(int AService, const char *AColumn)
    {
        // A placeholder cannot stand for a column name, so the name is put into the SQL text and
        // only the ID is bound.
        return Server.Scalar(QStringLiteral("SELECT %1 FROM SERVICE_TRANSACTION WHERE ID = ?").arg(QLatin1String(AColumn)),
                             {AService});
    }
};

} // namespace Patient360EndToEndLocal

using Patient360EndToEnd = Patient360EndToEndLocal::Patient360EndToEnd;

TEST_F(Patient360EndToEnd, EveryEncounterIsPostedAndTheRegistrysIDsAreSaved)
{
    TKalmoraPatient360DialogModuleForm *form = Open();
    ASSERT_TRUE(form);
    // The demo's user works at two offices: all of them come first.
    EXPECT_EQ(form->cbxBillingLocations->Items()->Strings(0), QStringLiteral("<All Locations>=-1"));
    EXPECT_EQ(form->cbxBillingLocations->AsInteger(), -1);
    EXPECT_TRUE(form->cbxBillingLocations->isEnabled());
    // With the date emptied, the click must stop at the hint, before anything reaches the
    // registry.
    form->edtEndDate->SetAsDate(QDate());
    form->btnSubmit->click();
    EXPECT_EQ(form->LastHint(), QStringLiteral("End date is missing."));
    EXPECT_TRUE(Bodies.isEmpty());
    form->edtEndDate->SetAsDate(QDate(2026, 12, 31));

    form->btnSubmit->click();
    ASSERT_EQ(Res->Shown.size(), 1) << Res->Shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Res->Shown.first().trimmed().toStdString(),
              QStringLiteral("The submission to Patient 360 has been completed.|Results can be found in the %1 file.")
                  .arg(QDir::toNativeSeparators(TKalmoraPatient360DialogModuleForm::LogFileName()))
                  .toStdString());
    // Seven services give four requests, since treatment rows are not posted on their own. They go
    // in order of date, and the year of service is part of the path.
    ASSERT_EQ(Targets.size(), 4);
    EXPECT_EQ(Targets.first(), QStringLiteral("/api/v1/2023/encounters/"));
    EXPECT_EQ(Targets.last(), QStringLiteral("/api/v1/2026/encounters/"));
    // Index 1 is the visit of 16 November, index 2 that of 18 November and index 3 that of 25
    // November.
    EXPECT_EQ(Denominator(1).value(QStringLiteral("bmi_outside")), false) << "G8420";
    EXPECT_EQ(Denominator(2).value(QStringLiteral("reporting_criteria")), 3) << "4004F with 1P";
    EXPECT_EQ(Denominator(2).value(QStringLiteral("tobacco")), false);
    EXPECT_EQ(Denominator(3).value(QStringLiteral("cpt1100f")), true);
    EXPECT_EQ(Denominator(1).value(QStringLiteral("encounter")), QStringLiteral("97110"));
    EXPECT_EQ(QJsonDocument::fromJson(Bodies.first()).object().value(QStringLiteral("tin")), QStringLiteral("987654321"));
    // The treating provider's NPI, from her provider records, not the contact row.
    EXPECT_EQ(QJsonDocument::fromJson(Bodies.first()).object().value(QStringLiteral("npi")), QStringLiteral("1234567893"));
    // The pairs follow the posting order: 5690 is the oldest service, so it was posted first and
    // holds 7001.
    for (const auto &[service, id] : {std::pair{5690, 7001}, std::pair{5602, 7002}, std::pair{5604, 7003},
                                      std::pair{5606, 7004}}) {
        EXPECT_EQ(Stored(service, "PATIENT360_ID").toInt(), id) << service;
        EXPECT_EQ(Stored(service, "PATIENT360_STATUS").toString(), QStringLiteral("Sent")) << service;
    }
    const QStringList log = LogLines();
    ASSERT_EQ(log.size(), 4);
    EXPECT_TRUE(log.at(1).endsWith(QLatin1String(", Evans, Harold, G8420, 97110, Status: Sent"))) << log.at(1).toStdString();

    // Encounters the registry holds are not offered again.
    Res->Shown.clear();
    // All four services now carry an ID, so the same range finds nothing, and the count of targets
    // stays at 4.
    form->btnSubmit->click();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first().trimmed().toStdString(), "The submission to Patient 360 has been incompleted.|Not found any MIPS "
                                                "records that meet the criteria.");
    Res->Shown.clear();
    EXPECT_EQ(Targets.size(), 4);
    EXPECT_TRUE(form->btnSubmit->isEnabled());
    EXPECT_FALSE(form->lblWaiting->isVisible());
}

TEST_F(Patient360EndToEnd, EnteringAnotherInputHidesTheMissingEntryHint)
{
    TKalmoraPatient360DialogModuleForm *form = Open();
    ASSERT_TRUE(form);
    // Qt gives keyboard focus only within the active window; without this the focus change below
    // might not reach the form.
    QApplication::setActiveWindow(form->window());
    form->edtStartDate->SetAsDate(QDate());
    form->btnSubmit->click();
    // The hint focuses its own control and stays.
    EXPECT_EQ(form->LastHint(), QStringLiteral("Start date is missing."));
    // Only the focus moves and no value changes, so the hint must be cleared by entering the
    // control.
    form->cbxBillingLocations->setFocus();
    EXPECT_TRUE(form->LastHint().isEmpty()) << "entering the location list, nothing changed";
    EXPECT_TRUE(Bodies.isEmpty());
}

TEST_F(Patient360EndToEnd, ATransportErrorKeepsTheEncountersSentBeforeIt)
{
    // A measure the registry does not take is skipped without a trace.
    Server.Exec(QStringLiteral("INSERT INTO PATIENT360_MEASURE (FEE_CODE, MEASURE_NUMBER) VALUES ('3288F', '999')"));
    // Dated 17 November, this service lies between 5602 and 5604. Were it posted, it would be the
    // third request, and the failure below would hit it instead of 5604.
    Server.Exec(QStringLiteral("INSERT INTO SERVICE_TRANSACTION (ID, INCIDENT_ID, SERVICE_DATE, FEE_ID, PROVIDER_ID) "
                               "SELECT 5691, 306, '2026-11-17', ID, 221 FROM FEE WHERE CODE = '3288F' LIMIT 1"));
    TKalmoraPatient360DialogModuleForm *form = Open();
    ASSERT_TRUE(form);
    form->cbxBillingLocations->SetAsInteger(1);
    // The third request is that of 5604, after 5690 and 5602 were accepted.
    FailingRequest = 3;
    form->btnSubmit->click();
    ASSERT_EQ(Targets.size(), 3) << "the submission ends at the error";
    EXPECT_EQ(Stored(5690, "PATIENT360_ID").toInt(), 7001);
    EXPECT_EQ(Stored(5602, "PATIENT360_ID").toInt(), 7002);
    // The failing row keeps its explanation; nothing after it was sent.
    EXPECT_EQ(Stored(5604, "PATIENT360_ID").toInt(), 0);
    // The ID above reads as 0 because a NULL converts to 0, while the status does hold the HTTP
    // error.
    EXPECT_TRUE(Stored(5604, "PATIENT360_STATUS").toString().startsWith(QLatin1String("502")))
        << Stored(5604, "PATIENT360_STATUS").toString().toStdString();
    // 5606 comes after the error and 5691 was passed over before it; neither may carry an ID or a
    // status.
    for (const int service : {5606, 5691}) {
        EXPECT_EQ(Stored(service, "PATIENT360_ID").toInt(), 0) << service;
        EXPECT_TRUE(Stored(service, "PATIENT360_STATUS").toString().isEmpty()) << service;
    }
    const QStringList log = LogLines();
    // Two accepted encounters and the failing one are logged; the skipped measure has no entry.
    ASSERT_EQ(log.size(), 3) << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.at(2).contains(QLatin1String(", Gallagher, Sean, 4004F, 97140, Status: "))) << log.at(2).toStdString();
    EXPECT_TRUE(log.at(2).contains(QLatin1String(" (2026): "))) << log.at(2).toStdString();
    ASSERT_EQ(Res->Shown.size(), 1) << "the error, and no completion";
    EXPECT_TRUE(Res->Shown.first().contains(QLatin1String("502"))) << Res->Shown.first().toStdString();
    Res->Shown.clear();
}

// A refusal with the request it answers is longer than the status column:
// the status is cut with a mark, and the registry's IDs of the encounters it
// accepted are kept beside it, so the next submission sends them no more. The
// biller holds only the submission's right and the services' edit right.
TEST_F(Patient360EndToEnd, ALongRefusalKeepsTheAcceptedEncountersIDs)
{
    const int biller = Server.AddUser(QStringLiteral("biller"), QStringLiteral("b1ller-pw"), QStringLiteral("Bea Biller"), 1);
    Server.SetPrivilege(biller, 1, 20600, 0x8000);
    Server.SetPrivilege(biller, 1, 10012, 0x8000 | 2);
    // The rights are set before this sign-in and the form is opened after it, so the submission
    // runs as the biller and not as the administrator from SetUp.
    ASSERT_GT(Res->SignIn(QStringLiteral("biller"), QStringLiteral("b1ller-pw"), 1), 0);
    TKalmoraPatient360DialogModuleForm *form = Open();
    ASSERT_TRUE(form);
    // The second request is that of 5602. Unlike a transport error, a refusal does not end the
    // run, so all four encounters are still posted.
    RefusedRequest = 2;
    form->btnSubmit->click();
    Res->Shown.clear();
    ASSERT_EQ(Targets.size(), 4);
    // 7002 is absent because the refused request used up that number.
    for (const auto &[service, id] : {std::pair{5690, 7001}, std::pair{5604, 7003}, std::pair{5606, 7004}})
        EXPECT_EQ(Stored(service, "PATIENT360_ID").toInt(), id) << service;
    const QString status = Stored(5602, "PATIENT360_STATUS").toString();
    // The limit includes the mark: 1023 characters of text and the ellipsis make 1024.
    EXPECT_EQ(status.size(), 1024);
    EXPECT_TRUE(status.startsWith(QLatin1String("xxx")) && status.endsWith(QChar(0x2026))) << status.toStdString();

    form->btnSubmit->click();
    Res->Shown.clear();
    // This is request 5, which no longer matches RefusedRequest, so it is accepted. Its body must
    // equal that of the refused request.
    ASSERT_EQ(Targets.size(), 5) << "only the refused encounter is sent again";
    EXPECT_EQ(Bodies.at(4), Bodies.at(1));
}

// The registry takes the clinic's real password, though the biller never
// reads it: the server adds it to each encounter. The registry refuses the
// tobacco code and echoes what it got; the echo reaches the biller masked.
TEST_F(Patient360EndToEnd, ABillerSubmitsTheRegistryWithoutSeeingItsPassword)
{
    const QString password = QStringLiteral("demo360");
    const int biller = Server.AddUser(QStringLiteral("biller"), QStringLiteral("b1ller-pw"), QStringLiteral("Bea Biller"), 1);
    Server.SetPrivilege(biller, 1, 20600, 0x8000);
    Server.SetPrivilege(biller, 1, 10012, 0x8000 | 2); // the registry's IDs are saved on the services
    ASSERT_GT(Res->SignIn(QStringLiteral("biller"), QStringLiteral("b1ller-pw"), 1), 0);
    QStringList passwords;
    // This replaces the fixture's handler, so FailingRequest and RefusedRequest have no effect
    // here. It holds references to the test's local variables and may therefore run only while the
    // test body does.
    Registry->Handler = [&](const QString &, const QString &ATarget, const QByteArray &ABody) {
        Targets << ATarget;
        Bodies << ABody;
        passwords << QJsonDocument::fromJson(ABody)
                         .object()
                         .value(QStringLiteral("user"))
                         .toObject()
                         .value(QStringLiteral("password"))
                         .toString();
        TTestHttpsReply r;
        r.ContentType = "application/json";
        // A wrong or missing password is refused, so a "Sent" status below also shows that the
        // real one arrived.
        if (passwords.last() != password)
            r.Body = R"({"success": false, "message": "Invalid login"})";
        else if (ABody.contains("4004F"))
            r.Body = QJsonDocument(QJsonObject{{QStringLiteral("success"), false},
                                               {QStringLiteral("message"),
                                                QStringLiteral("Not accepted: ") + QString::fromUtf8(ABody)}})
                         .toJson();
        else
            r.Body = QByteArray(R"({"success": true, "encounter": {"id": )") + QByteArray::number(7000 + Bodies.size()) + "}}";
        return r;
    };
    TKalmoraPatient360DialogModuleForm *form = Open();
    ASSERT_TRUE(form);
    // The biller's own session asks for the same range and all locations, to see what password the
    // client is given.
    std::unique_ptr<TDataSet> seen(Res->OpenQuery(
        QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("Patient360"),
        {QStringLiteral("StartDate"), QStringLiteral("EndDate"), QStringLiteral("BillingLocationID")},
        {QDate(2023, 1, 1), QDate(2026, 12, 31), -1}));
    ASSERT_TRUE(seen && !seen->IsEmpty());
    EXPECT_EQ(seen->FieldByName(QStringLiteral("PATIENT360_PASSWORD"))->AsString(), QStringLiteral("******"));

    form->btnSubmit->click();
    ASSERT_EQ(passwords.size(), 4);
    EXPECT_EQ(passwords, QStringList(4, password)) << "every encounter went with the real password";
    // 5604 is left out because its tobacco code is refused. The others need only an ID above 7000,
    // whatever their order.
    for (const int service : {5690, 5602, 5606}) {
        EXPECT_GT(Stored(service, "PATIENT360_ID").toInt(), 7000) << service;
        EXPECT_EQ(Stored(service, "PATIENT360_STATUS").toString(), QStringLiteral("Sent")) << service;
    }
    const QString refused = Stored(5604, "PATIENT360_STATUS").toString();
    EXPECT_TRUE(refused.startsWith(QLatin1String("Not accepted: "))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(QLatin1String("\"password\": \"******\""))) << refused.toStdString();

    // No row, no reply the biller got and no log line holds the password.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM SERVICE_TRANSACTION WHERE PATIENT360_STATUS LIKE ?"),
                            {QLatin1Char('%') + password + QLatin1Char('%')})
                  .toInt(),
              0);
    QStringList replies;
    Server.Run([&](QSqlDatabase &db) {
        // The replies the server stored for the posting calls are picked by the prefix of their
        // request ID.
        QSqlQuery q = SQLExec(db, QStringLiteral("SELECT REPLY FROM KALMORA_REPLIES WHERE REQUEST_ID LIKE 'POSTPATIENT360:%'"));
        while (q.next()) {
            // Each reply is decoded before the search, so the password is looked for in plain
            // text. Value and error text are joined, because it could turn up in either.
            const TSOAReply r = TSOAReply::Decode(q.value(0).toByteArray());
            replies << r.Value.toString() + r.ErrorText;
        }
    });
    // Without this count the loop below would pass on an empty list and prove nothing.
    EXPECT_EQ(replies.size(), 4);
    for (const QString &r : replies)
        EXPECT_FALSE(r.contains(password)) << r.toStdString();
    const QStringList log = LogLines();
    ASSERT_EQ(log.size(), 4);
    EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(password));
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("The submission to Patient 360 has been completed.")));
    Res->Shown.clear();
}
