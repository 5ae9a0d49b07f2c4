#include "Accounts/KalmoraCustomActivitiesModule.h"

#include "KalmoraClasses.Charges.h"
#include "StringList.h"

TKalmoraCustomActivitiesModuleForm::TKalmoraCustomActivitiesModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
}

TKalmoraCustomActivitiesModuleForm::~TKalmoraCustomActivitiesModuleForm() = default;

bool TKalmoraCustomActivitiesModuleForm::RecordIncidentPayment(int, int, TStrings *) { return false; }
bool TKalmoraCustomActivitiesModuleForm::RecordPayorPayment(int, TStrings *) { return false; }
int TKalmoraCustomActivitiesModuleForm::PostIncidentPayment(int, int, int, TKalmoraPayment &, TStrings *) { return 0; }
int TKalmoraCustomActivitiesModuleForm::PostWriteOffPayment(int, int, int, TKalmoraPayment &, TStrings *) { return 0; }
bool TKalmoraCustomActivitiesModuleForm::ApplyOverpaymentToService(TKalmoraTransaction *, TStrings *) { return false; }
bool TKalmoraCustomActivitiesModuleForm::EditPaymentMethod(int, int) { return false; }
void TKalmoraCustomActivitiesModuleForm::ReversePaymentList(TStrings *) {}
int TKalmoraCustomActivitiesModuleForm::ResubmitService(const QString &, int, int) { return 0; }
bool TKalmoraCustomActivitiesModuleForm::AskSubmissionNote(const QString &, int, QString &, QString &, QString &)
{
    return false;
}
bool TKalmoraCustomActivitiesModuleForm::AskTransferComment(QDateTime &, QString &) { return false; }
bool TKalmoraCustomActivitiesModuleForm::ValidateInvoiceEdit(const QString &) { return true; }
bool TKalmoraCustomActivitiesModuleForm::ValidateTransactionsDelete(const QString &, bool, bool) { return true; }
bool TKalmoraCustomActivitiesModuleForm::ShowInvalidateDialog(TDataSet *) { return true; }
void TKalmoraCustomActivitiesModuleForm::PrintGenericReceipt(const QString &) {}
void TKalmoraCustomActivitiesModuleForm::ShowServiceHistory(int) {}
