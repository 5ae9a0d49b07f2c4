// The provider record against the development server on the demo data, with
// a local HTTPS peer for the home-exercise platform: the photo limit, a new
// provider saved before his photo and found again by the list, compensation
// (one basis, the rate's text, USER_ID only on a real change), the platform's
// hints and refusals, and the messaging service's staff ID.
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelButtonEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Core/KalmoraServer.h"
#include "Pages/OrbelPageControl.h"
#include "Practice/KalmoraProviderDetailModule.h"
#include "Practice/KalmoraProviderListModule.h"
#include "../../Support/TestHttpsServer.h"

#include "ClientEndToEnd.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ProviderEndToEndLocal {

// Wraps a body as a JSON reply; the other fields of the reply keep their defaults.
TTestHttpsReply Json(const QByteArray &ABody)
{
    TTestHttpsReply r;
    r.ContentType = "application/json";
    r.Body = ABody;
    return r;
}

// Joins the demo server with a local HTTPS peer whose answers a test can switch while it runs.
class ProviderEndToEnd : public TClientEndToEnd
{
protected:
    // Runs before the first fixture object is built, which matters because the Platform member is
    // constructed from Cert. The early return keeps a repeated run from making a second
    // certificate and adding it to the trusted ones again.
    static void SetUpTestSuite()
    {
        if (!Cert.Certificate.isNull())
            return;
        Cert = MakeTestCertificate();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // No public authority vouches for the test certificate, so it is added to the process-wide
        // default, which later connections start from.
        tls.addCaCertificates({Cert.Certificate});
        QSslConfiguration::setDefaultConfiguration(tls);
    }

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        // Location 1 may already have a row from the demo data; OR REPLACE lets the insert succeed
        // either way.
        Server.Exec(QStringLiteral("INSERT OR REPLACE INTO PHYSIOTEC (LOCATION_ID, USER_NAME, PW, FACILITY_NUMBER) "
                                   "VALUES (1, 'clinic', 'secret', 'F-88')"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1, true));
        TKalmoraConnectorSettings s;
        // Points the connector at the local peer, so the platform's requests stay on this machine.
        s.WibbiUrl = Platform.Url(QStringLiteral("/wibbi"));
        s.WibbiEntity = QStringLiteral("KAL-01");
        Res->OutsideServices().SetSettings(s);
        // Every request is noted before it is answered. The handler captures this and reads Refuse
        // and Known at the time of each request, so a changed flag takes effect from the next one.
        Platform.Handler = [this](const QString &, const QString &ATarget, const QByteArray &) {
            Requests << ATarget;
            // An empty token is how the peer turns a login down.
            if (ATarget.endsWith(QLatin1String("/login")))
                return Json(Refuse ? QByteArray(R"({"token":""})") : QByteArray(R"({"token":"tok"})"));
            // With Known false the reply carries no user_id, which stands for a provider the
            // platform has not registered.
            if (ATarget.contains(QLatin1String("action=GetUser")))
                return Json(Known ? QByteArray(R"({"user_id":77})") : QByteArray("{}"));
            return Json(R"({"error":""})");
        };
    }

    // Opens the record on a given page and returns null if the form is of another class. The
    // view's activation is called by hand before the form is handed out.
    TKalmoraProviderDetailModuleForm *OpenProvider(int AID, int APage = 1)
    {
        Manager->ShowModule(QStringLiteral("M_0_C"), {QStringLiteral("ProviderID"), QStringLiteral("ActivePage")},
                            {AID, APage});
        auto *form = qobject_cast<TKalmoraProviderDetailModuleForm *>(Manager->ActiveModule()->Form());
        if (form)
            form->DoViewActivate();
        return form;
    }

    // A picture file of exactly ASize bytes (a PNG padded at its end).
    QString Picture(qint64 ASize)
    {
        // A tiny picture is encoded first and then filled up with zero bytes after the PNG's own
        // end, where a reader no longer looks. ASize must therefore be at least the encoded size.
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        bytes.append(QByteArray(ASize - bytes.size(), '\0'));
        // The size is part of the name, so two pictures of different sizes in one test do not
        // overwrite each other.
        const QString name = Dir.filePath(QStringLiteral("photo%1.png").arg(ASize));
        QFile f(name);
        // The file is closed by its destructor on return, so the bytes are written out before the
        // caller opens it.
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return name;
    }

    // Shared by all tests of the suite, while the server below is built anew from it for each
    // test.
    static inline TTestCertificate Cert;
    TTestHttpsServer Platform{Cert};
    QStringList Requests;
    bool Known = false;
    bool Refuse = false;
    QTemporaryDir Dir;
};

} // namespace ProviderEndToEndLocal

using namespace ProviderEndToEndLocal;

// Goes from the list to a new record, through a refused and an accepted photo, and back to the
// list.
TEST_F(ProviderEndToEnd, ANewProviderIsSavedBeforeHisPhotoAndTheListFindsHim)
{
    Manager->ShowModule(QStringLiteral("M_2_7"), {}, {});
    auto *list = qobject_cast<TKalmoraProviderListModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(list);
    list->actNewRecord->Update();
    ASSERT_TRUE(list->actNewRecord->Execute());
    auto *provider = qobject_cast<TKalmoraProviderDetailModuleForm *>(Manager->ActiveModule()->Form());
    ASSERT_TRUE(provider);
    // Until the record is saved this text fills in for the name; the same call gives "Quill" at
    // the end.
    EXPECT_EQ(provider->DisplayName(), QStringLiteral("New Provider"));
    EXPECT_TRUE(provider->chkAIEnabled->ReadOnly());
    provider->edtLastName->ChangeValue(QStringLiteral("Quill"));

    // One byte over the limit: refused, nothing created.
    EXPECT_FALSE(provider->LoadPhotoFile(Picture(102401)));
    // Messages to the user are collected in Shown instead of waiting for a click; the text before
    // the bar is the heading. The list is cleared after each check so that the next count starts
    // from zero.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(
        QLatin1String("Photo is too large.|The photo file size can not exceed 100 Kilobytes (102400 Bytes).")))
        << Res->Shown.first().toStdString();
    Res->Shown.clear();
    // A record not yet saved has no positive ID, so the refused photo has not caused a save.
    EXPECT_LE(provider->RecordID(), 0);

    // Exactly 100 * 1024 bytes, so this also shows that the limit itself is still allowed.
    const QString photo = Picture(102400);
    // Makes sure the padded file still decodes; otherwise a refusal below could be due to a broken
    // picture and not to its size.
    ASSERT_FALSE(QImage(photo).isNull());
    ASSERT_TRUE(provider->LoadPhotoFile(photo));
    // Loading the photo has saved the new record on the way: the ID is there although ApplyChanges
    // has not been called yet.
    const int id = provider->RecordID();
    ASSERT_GE(id, 1000);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CONTACT_TYPE || '/' || LAST_NAME FROM CONTACT WHERE ID = ?"), {id})
                  .toString(),
              QStringLiteral("PR/Quill"));
    // A provider is a pair of rows under one ID, one in CONTACT and one in PROVIDER, and both must
    // exist.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM PROVIDER WHERE ID = ?"), {id}).toInt(), 1);
    ASSERT_TRUE(provider->ApplyChanges());
    // The stored length equals the file's, so the padding has been kept and the picture was not
    // encoded again.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT LENGTH(PHOTO) FROM PROVIDER WHERE ID = ?"), {id}).toInt(), 102400);
    EXPECT_EQ(provider->DisplayName(), QStringLiteral("Quill"));

    Manager->ActiveModule()->Close();
    ASSERT_EQ(Manager->ActiveModule()->Form(), list);
    // The list is activated by hand after the close, and its current row must then be the new
    // provider.
    list->DoViewActivate();
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("ID"), list->grdList->CurrentRow()).toInt(), id);
}

// Works on one compensation row of a demo provider, calling the grid's handlers directly, and
// checks the row in the database at the end.
TEST_F(ProviderEndToEnd, CompensationKeepsOneBasisAndStampsOnlyRealChanges)
{
    // The flag chooses between a leading dollar sign and a trailing percent sign. Trailing zeros
    // go, so 12.5000 becomes $12.5, and an empty rate stays empty without a sign.
    EXPECT_EQ(TKalmoraProviderDetailModuleForm::RateText(QStringLiteral("7.25"), false), QStringLiteral("$7.25"));
    EXPECT_EQ(TKalmoraProviderDetailModuleForm::RateText(QStringLiteral("7.25"), true), QStringLiteral("7.25%"));
    EXPECT_EQ(TKalmoraProviderDetailModuleForm::RateText(QStringLiteral("12.5000"), false), QStringLiteral("$12.5"));
    EXPECT_EQ(TKalmoraProviderDetailModuleForm::RateText(QString(), false), QString());

    TKalmoraProviderDetailModuleForm *provider = OpenProvider(5101, 4);
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->pgcDetails->ActivePage(), provider->tshCompensation);
    TDataSet *rows = provider->dsCompensation->DataSet();
    ASSERT_TRUE(rows);
    ASSERT_GT(rows->RecordCount(), 0);
    rows->First();
    // The fee identifies the row together with the provider, and the query at the end finds it
    // again by both.
    const int fee = rows->FieldByName(QStringLiteral("FEE_ID"))->AsInteger();
    // The second tick must take back the first, leaving BY_PERCENTAGE at Y and BY_VISIT at N.
    provider->BasisTicked(QStringLiteral("BY_VISIT"));
    provider->BasisTicked(QStringLiteral("BY_PERCENTAGE"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("BY_VISIT"))->AsString(), QStringLiteral("N"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("BY_PERCENTAGE"))->AsString(), QStringLiteral("Y"));
    provider->CompensationEdited(QStringLiteral("BY_PERCENTAGE"), QStringLiteral("N"), QStringLiteral("Y"));
    rows->Edit();
    // Wipes any stamp left by the change of basis, so that a stamp seen later can only come from
    // the rate edits.
    rows->FieldByName(QStringLiteral("USER_ID"))->Clear();
    rows->Post();

    // Typing 10 over 10.00 is no change; 12 is.
    EXPECT_FALSE(TKalmoraProviderDetailModuleForm::CompensationChanged(QStringLiteral("RATE"), QStringLiteral("10.00"),
                                                                       QStringLiteral("10")));
    provider->CompensationEdited(QStringLiteral("RATE"), QStringLiteral("10.00"), QStringLiteral("10"));
    // 10.00 and 10 are the same number, so the field stays null.
    EXPECT_TRUE(rows->FieldByName(QStringLiteral("USER_ID"))->IsNull());
    // The new rate is posted to the row first; the handler is then told the old and new text and
    // adds the stamp.
    rows->Edit();
    rows->FieldByName(QStringLiteral("RATE"))->SetAsString(QStringLiteral("12"));
    rows->Post();
    provider->CompensationEdited(QStringLiteral("RATE"), QStringLiteral("10.00"), QStringLiteral("12"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("USER_ID"))->AsInteger(), Res->User()->ID());
    ASSERT_TRUE(provider->ApplyChanges());
    // The fields are joined into one text: Y for percentage, N for visit, the rate 12 and the
    // user's ID.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT BY_PERCENTAGE || BY_VISIT || '/' || RATE || '/' || USER_ID FROM "
                                           "COMPENSATION WHERE PROVIDER_ID = 5101 AND FEE_ID = ?"),
                            {fee})
                  .toString(),
              QStringLiteral("YN/12/%1").arg(Res->User()->ID()));
}

// Leads one provider through the missing fields, a refused login, an unknown provider and a
// successful registration, then through the messaging service.
TEST_F(ProviderEndToEnd, OutsideServicesAskForWhatTheyNeedAndTakeTheStaffID)
{
    TKalmoraProviderDetailModuleForm *provider = OpenProvider(5102);
    ASSERT_TRUE(provider);
    EXPECT_TRUE(provider->actPhysiotecRegisterProvider->isVisible());

    // The hints in their order: first name, last name, e-mail.
    provider->edtFirstName->ChangeValue(QString());
    // The checks stop at the first missing field, so each step below fills one gap to bring up the
    // next hint.
    provider->RegisterPhysiotecProvider();
    EXPECT_EQ(provider->FLastHint, QStringLiteral("First name is missing."));
    provider->edtFirstName->ChangeValue(QStringLiteral("Daniel"));
    provider->edtLastName->ChangeValue(QString());
    provider->RegisterPhysiotecProvider();
    EXPECT_EQ(provider->FLastHint, QStringLiteral("Last name is missing."));
    provider->edtLastName->ChangeValue(QStringLiteral("Okafor"));
    provider->RegisterPhysiotecProvider();
    EXPECT_EQ(provider->FLastHint, QStringLiteral("Email is required."));
    // All three hints came before any contact with the platform: the peer has seen no request.
    EXPECT_TRUE(Requests.isEmpty());

    provider->edtWorkEmail->ChangeValue(QStringLiteral("d.okafor@example.org"));
    // The fields are complete now, so the call gets as far as the login, which the peer answers
    // with an empty token.
    Refuse = true;
    provider->RegisterPhysiotecProvider();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Login credentials are unauthorized."))) << Res->Shown.first().toStdString();
    Res->Shown.clear();
    Refuse = false;
    // The login works again but Known is still false, so the lookup finds no user and activation
    // is turned down.
    provider->ActivatePhysiotecProvider(true);
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Physio has not been registered.")));
    Res->Shown.clear();
    // The same missing user is no obstacle here, since registering is what creates him.
    provider->RegisterPhysiotecProvider();
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Physio has been registered successfully.")));
    Res->Shown.clear();

    // Messaging: the e-mail is needed on the Provider page; a staff ID is saved at once.
    int asked = 0;
    // Takes the place of the messaging service: the comma expression counts the call and then
    // returns 7001 as the staff ID.
    provider->OnRegisterWiredStaff = [&asked](int) { return ++asked, 7001; };
    // Starts from another page on purpose, so that the jump back to the general page can be seen.
    provider->pgcDetails->SetActivePage(provider->tshInsig);
    provider->edtWorkEmail->ChangeValue(QString());
    provider->SendToWiredClient();
    EXPECT_EQ(provider->FLastHint, QStringLiteral("Provider email is required for sending data to the wired client."));
    EXPECT_EQ(provider->pgcDetails->ActivePage(), provider->tshGeneral);
    // Without an e-mail the service is not asked at all.
    EXPECT_EQ(asked, 0);
    provider->edtWorkEmail->ChangeValue(QStringLiteral("d.okafor@example.org"));
    provider->SendToWiredClient();
    EXPECT_EQ(asked, 1);
    // The staff ID is in the database although the test has not called ApplyChanges.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT WC_ID FROM CONTACT WHERE ID = 5102")).toInt(), 7001);
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Provider data has been sent to the wired client successfully!")));
    Res->Shown.clear();
}
