// The client record's two billing actions that reach beyond the screen:
// the real-time eligibility request of the policy/claim page and the
// published "Reproduce Invoices" operation.
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraEligibility.h"

#include "DB.h"
#include "KalmoraOutsideCall.h"
#include "Shell/KalmoraInvoiceReprint.h"
#include "Shell/KalmoraResources.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.Errors.h"
#include "ListControls/OrbelComboBox.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

namespace KalmoraClientDetailModuleEligibility {

// The post's outcome.
struct TPostResult
{
    // At most one of the two is filled. Both stay empty when there is no KalmoraCustomResources or
    // when the server's answer is empty, and InsuranceEligibility then stops without a message.
    QString Answer;
    QString Error;
};

// The server posts the request with the clinic's clearing-house account,
// which stays there; the call waits off the window's thread, as the post may
// take minutes.
TPostResult Post(int AClearingHouseID, const QString &AData)
{
    // Does not let a std::exception out: a failed call comes back as text in Error. The caller
    // depends on this to reach its EndWait.
    TPostResult r;
    if (!KalmoraCustomResources)
        return r;
    try {
        r.Answer = VarToStr(KalmoraCallActingOnce(*KalmoraCustomResources, QLatin1String(KalmoraServiceNames::Report),
                                                  QStringLiteral("PostEligibility"), {AClearingHouseID, AData}));
    } catch (const std::exception &E) {
        r.Error = ExceptionMessage(E);
        // An exception without a text would leave Error empty, and the caller would take the
        // failure for an empty answer and say nothing. The fixed sentence prevents that.
        if (r.Error.isEmpty())
            r.Error = QStringLiteral("The clearing house could not be reached.");
    }
    return r;
}

} // namespace KalmoraClientDetailModuleEligibility

// Stays long: the request's fields are set in the order the interchange takes them.
void TKalmoraClientDetailModuleForm::InsuranceEligibility()
{
    using namespace KalmoraClientDetailModuleEligibility;
    if (!Module())
        return;
    // Pending edits are applied before the query, so that the request is built from what the
    // screen shows.
    ApplyChanges();
    std::unique_ptr<TDataSet> row(OpenQuery(QLatin1String(KalmoraServiceNames::Report), QStringLiteral("InsuranceEligibility"),
                                            {QStringLiteral("IncidentID"), QStringLiteral("PayorID")},
                                            {cbxIncidents->AsInteger(), cbxParty->AsInteger()}));
    // The request builder is looked up at run time. Without one, or when the query gives no row or
    // more than one, the action ends silently, since a request can describe just one incident and
    // payor.
    const auto new270 = Seams::Find(TKalmoraEligibilityX12::New270);
    if (!row || row->RecordCount() != 1 || !new270)
        return;
    row->First();
    // This reader and the three after it hold row by reference and must not be called once row has
    // been reset further down.
    const auto text = [&](const char *AName) { return row->FieldByName(QString::fromLatin1(AName))->AsString(); };
    const auto integer = [&](const char *AName) { return row->FieldByName(QString::fromLatin1(AName))->AsInteger(); };
    const auto date = [&](const char *AName) { return row->FieldByName(QString::fromLatin1(AName))->AsDate(); };
    const auto stamp = [&](const char *AName) { return row->FieldByName(QString::fromLatin1(AName))->AsDateTime(); };
    std::unique_ptr<TKalmoraEligibility270> request = new270();
    if (!request)
        return;
    request->SetHeader(integer("INTERCHANGE_CONTROLNUMBER"), integer("GROUP_CONTROLNUMBER"),
                       integer("TRANSACTION_CONTROL_NUMBER"), integer("CLEARINGHOUSE_ID"), text("RUNNING_MODE"),
                       text("SECURITY_INFO_QUALIFIER"), text("SECURITY_INFO"), text("SENDER_CODE"),
                       text("SENDER_QUALIFIER"), text("SENDER_DUNS"), text("RECEIVER_CODE"), text("RECEIVER_QUALIFIER"),
                       text("RECEIVER_DUNS"), text("SUBMITTER_ID"), text("RECEIVER_ID"), stamp("SUBMISSION_STAMP"));
    request->SetPayor(text("PAYOR_NAME").trimmed(), text("PAYOR_IDENTIFIER").trimmed());
    request->SetProvider(text("PROVIDER_ENTITY"), text("PROVIDER_LASTNAME"), text("PROVIDER_FIRSTNAME"),
                         text("PROVIDER_NPI"));
    request->SetInsured(text("INSURED_LASTNAME"), text("INSURED_FIRSTNAME"), text("INSURED_MIDDLENAME"),
                        date("INSURED_BIRTHDATE"), text("INSURED_GENDER"), text("INSURED_IDNUMBER"),
                        text("INSURED_RELATIONCODE"));
    request->SetCoverageDates(text("COVERAGE_DATETYPE"), stamp("COVERAGE_DATEFROM"), stamp("COVERAGE_DATETO"));
    request->SetPatient(text("CLIENT_LASTNAME"), text("CLIENT_FIRSTNAME"), text("CLIENT_MIDDLENAME"),
                        date("CLIENT_BIRTHDATE"), text("CLIENT_GENDER"));
    // CheckDataAvailability fills this with the text for the warning when it refuses the request;
    // nothing has been posted by then.
    QString missing;
    if (!request->CheckDataAvailability(missing)) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("EDI270 Warning"), missing, QString());
        return;
    }
    const int clearingHouse = integer("CLEARINGHOUSE_ID");
    const QString data = request->GetDataLine();
    // Nine values in the order of the first nine parameter names given to Launch below; the answer
    // is appended as the tenth. The provider's first name comes before the last name here, the
    // reverse of SetProvider, so the order must not be copied from there.
    const QVariantList contexts{integer("INTERCHANGE_CONTROLNUMBER"), integer("GROUP_CONTROLNUMBER"),
                                integer("TRANSACTION_CONTROL_NUMBER"), text("PAYOR_IDENTIFIER").trimmed(),
                                text("PAYOR_NAME").trimmed(), text("PROVIDER_FIRSTNAME"), text("PROVIDER_LASTNAME"),
                                text("PROVIDER_ENTITY"), text("PROVIDER_NPI")};
    // Everything needed later has been copied out by now, so the dataset is let go before the long
    // wait.
    row.reset();
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while retreiving data..."));
    // BeginWait and EndWait enclose just this call, so the wait display is gone before any message
    // is shown.
    const TPostResult result = Post(clearingHouse, data);
    if (KalmoraCustomResources)
        KalmoraCustomResources->EndWait();
    if (!result.Error.isEmpty()) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("EDI270 Error"), result.Error, QString());
        return;
    }
    if (result.Answer.isEmpty())
        return;
    QString message;
    const auto isValid271 = Seams::Find(TKalmoraEligibilityX12::IsValid271);
    // Without a validator the answer is refused as well; the error box then has an empty text,
    // because nothing has written to message.
    if (!isValid271 || !isValid271(result.Answer, message)) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("EDI271 Error"), message, QString());
        return;
    }
    QVariantList values = contexts;
    values << result.Answer;
    Launch(QStringLiteral("InsuranceEligibility"),
           {QStringLiteral("InterchangeControlNumber"), QStringLiteral("GroupControlNumber"),
            QStringLiteral("TransactionControlNumber"), QStringLiteral("PayerID"), QStringLiteral("PayerName"),
            QStringLiteral("ProviderFirstName"), QStringLiteral("ProviderLastName"), QStringLiteral("ProviderEntity"),
            QStringLiteral("ProviderNPI"), QStringLiteral("EDI271Response")},
           values);
}

// Serves two calls. With -1 as its first argument it does nothing but tell whether the operation
// may run: a saved client and the right are needed. With no arguments or another first value it
// applies pending changes and reproduces the invoices of the client shown.
QVariant TKalmoraClientDetailModuleForm::ReproduceInvoices(const QVariantList &Args)
{
    constexpr int ReproduceModule = KalmoraActionRights::ReproduceInvoices;
    if (!Args.isEmpty() && VarToInt(Args.first()) == -1)
        return GetClientID() >= 1 && Granted(ReproduceModule, 0x8000, -1);
    ApplyChanges();
    // Without a saved client the result is false and ReproduceContactInvoices is not called.
    return GetClientID() > 0 && ReproduceContactInvoices(*this, {GetClientID()}, false);
}
