/*
 * Builds the settings dialog in which the e-mail templates are edited per office and the
 * practice's mail account is edited once. The template pages share one data set through two
 * sources: one feeds the location grids, the other the edit controls, so the row selected in a
 * grid decides which office the controls show. The account has its own data set, opened by the
 * page-change handler when its page is reached. The account test works from what the controls
 * hold, not from saved data, and compares it with a copy taken at loading to decide which mail
 * client signs in.
 */
#include "KalmoraCustomEmailDialogModule.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Editors/OrbelSpinEdit.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Catalogue/KalmoraSecretColumns.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraServerMail.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>

namespace KalmoraCustomEmailDialogModuleLocal {
// The object's constructor runs during static initialization, which hands over the module's class
// before anyone asks for the dialog.
const TKalmoraModuleRegistrar<TKalmoraCustomEmailDialogModule> Registrar;
// The names the two data sets are added under; they must differ, because templates and account are
// opened at different times and kept apart.
const QString EmailSet = QStringLiteral("Settings.Email");
const QString SMTPSet = QStringLiteral("Settings.SMTP");
} // namespace KalmoraCustomEmailDialogModuleLocal

TKalmoraCustomEmailDialogModuleForm::TKalmoraCustomEmailDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCustomEmailDialogModuleForm"));
    setWindowTitle(QStringLiteral("Customize Email Appointment/Invoice Notification"));
    // The two sources differ by one letter in their names and later point at the same data set:
    // this one serves the grids, dsEmailSetting the controls beside them.
    dsEmailSettings = new TDataSource(this);
    dsEmailSettings->setObjectName(QStringLiteral("dsEmailSettings"));
    dsEmailSetting = new TKDataSource(this);
    dsEmailSetting->setObjectName(QStringLiteral("dsEmailSetting"));
    // every edit goes into the selected office's row at once, so OK sends
    // the edits of all offices
    dsEmailSetting->SetAutoCommit(true);
    dsSMTP = new TKDataSource(this);
    dsSMTP->setObjectName(QStringLiteral("dsSMTP"));

    // The pages are built before the handlers are attached. Adding pages therefore cannot start
    // the account query, and tshAppointment and tshAccount are set by the time a handler reads
    // them.
    AddTemplatePages();
    BuildAccountPage();
    pgcPages->OnChange = [this](QObject *) { pgcSettingsChange(); };
    // Each showing starts on the appointment page again. The first entry of FLocationGrids is that
    // page's grid because AddTemplatePages adds the appointments first.
    OnShow = [this](QObject *) {
        pgcPages->SetActivePage(tshAppointment);
        if (!FLocationGrids.isEmpty() && FLocationGrids.first()->isVisible())
            FLocationGrids.first()->setFocus();
    };
    resize(760, 560);
}

// One template page a kind of message: appointments, the waiting list,
// invoices, receipts and statements.
void TKalmoraCustomEmailDialogModuleForm::AddTemplatePages()
{
    // This call has to stay first: AddTemplatePage treats the page made while FLocationGrids is
    // empty as the first one, and OnShow focuses the first grid in that list.
    AddTemplatePage(QStringLiteral("Appointment Email Settings"), "FROM_ADDRESS", "FROM_FULLNAME",
                    "EMAIL_USECLIENTNAME", QStringLiteral("Use Client Name"), "EMAIL_SUBJECT", "EMAIL_HEADER",
                    "EMAIL_FOOTER", true);
    AddTemplatePage(QStringLiteral("Waiting List Email Settings"), "WAITINGLIST_FROM_ADDRESS",
                    "WAITINGLIST_FROM_FULLNAME", "WAITINGLIST_EMAIL_USECLIENTNAME", QStringLiteral("Use Client Name"),
                    "WAITINGLIST_EMAIL_SUBJECT", "WAITINGLIST_EMAIL_HEADER", "WAITINGLIST_EMAIL_FOOTER", false);
    // The three kinds name their fields by one pattern, so the names are put together here:
    // INVOICE gives INVOICE_EMAIL_FROMADDRESS, INVOICE_EMAIL_FULLNAME and so on. A new kind fits
    // this loop only if its fields follow the same pattern.
    for (const char *kind : {"INVOICE", "RECEIPT", "STATEMENT"}) {
        const QString k = QString::fromLatin1(kind);
        // The byte arrays are named locals because AddTemplatePage receives bare pointers into
        // them; they have to live until that call returns.
        const QByteArray from = (k + QStringLiteral("_EMAIL_FROMADDRESS")).toLatin1();
        const QByteArray name = (k + QStringLiteral("_EMAIL_FULLNAME")).toLatin1();
        const QByteArray use = (k + QStringLiteral("_EMAIL_USENAME")).toLatin1();
        const QByteArray subject = (k + QStringLiteral("_EMAIL_SUBJECT")).toLatin1();
        const QByteArray header = (k + QStringLiteral("_EMAIL_HEADER")).toLatin1();
        const QByteArray footer = (k + QStringLiteral("_EMAIL_FOOTER")).toLatin1();
        // The caption keeps the first letter and lowers the rest, so RECEIPT becomes "Receipt
        // Email Settings".
        AddTemplatePage(k.left(1) + k.mid(1).toLower() + QStringLiteral(" Email Settings"), from.constData(),
                        name.constData(), use.constData(), QStringLiteral("Use Client/Payor Name"), subject.constData(),
                        header.constData(), footer.constData(), false);
    }
}

// The practice's mail account and its test.
void TKalmoraCustomEmailDialogModuleForm::BuildAccountPage()
{
    // The controls below are bound to dsSMTP while it has no data set yet; they get their values
    // when pgcSettingsChange opens it.
    tshAccount = pgcPages->AddPage(false);
    tshAccount->SetCaption(QStringLiteral("Email Account Settings"));
    auto *account = new QVBoxLayout(tshAccount);
    auto *form = new QFormLayout;
    edtSMTPHost = new TKTextEdit(tshAccount);
    edtSMTPHost->setObjectName(QStringLiteral("edtSMTPHost"));
    edtSMTPHost->SetMaxLength(128);
    edtSMTPHost->SetDataSource(dsSMTP);
    edtSMTPHost->SetFieldName(QStringLiteral("SMTP_HOST"));
    edtSMTPPort = new TKSpinEdit(tshAccount);
    edtSMTPPort->setObjectName(QStringLiteral("edtSMTPPort"));
    // The range covers the TCP port numbers. Zero can be entered and stored, but the account test
    // reads it as port 25, see TypedAccount.
    edtSMTPPort->SetMin(0);
    edtSMTPPort->SetMax(65535);
    edtSMTPPort->SetDataSource(dsSMTP);
    edtSMTPPort->SetFieldName(QStringLiteral("SMTP_PORT"));
    edtSMTPUserName = new TKTextEdit(tshAccount);
    edtSMTPUserName->setObjectName(QStringLiteral("edtSMTPUserName"));
    edtSMTPUserName->SetMaxLength(128);
    edtSMTPUserName->SetDataSource(dsSMTP);
    edtSMTPUserName->SetFieldName(QStringLiteral("SMTP_USERNAME"));
    edtSMTPPassword = new TKPasswordEdit(tshAccount);
    edtSMTPPassword->setObjectName(QStringLiteral("edtSMTPPassword"));
    edtSMTPPassword->SetMaxLength(64);
    edtSMTPPassword->SetDataSource(dsSMTP);
    edtSMTPPassword->SetFieldName(QStringLiteral("SMTP_PASSWORD"));
    cbxSSLType = new TKComboBox(tshAccount);
    cbxSSLType->setObjectName(QStringLiteral("cbxSSLType"));
    // Each item is a caption and, after the equals sign, the value that goes with it, so the field
    // works with I, E or N and a caption can be reworded without touching stored settings.
    cbxSSLType->SetItems(QStringList{QStringLiteral("Implicit SSL/TLS=I"), QStringLiteral("Explicit SSL/TLS=E"),
                                     QStringLiteral("None=N")});
    cbxSSLType->SetDataSource(dsSMTP);
    cbxSSLType->SetFieldName(QStringLiteral("SMTP_SSL_TYPE"));
    form->addRow(QStringLiteral(" Outgoing Email Server"), edtSMTPHost);
    form->addRow(QStringLiteral(" Outgoing Server Port"), edtSMTPPort);
    form->addRow(QStringLiteral(" Account Name"), edtSMTPUserName);
    form->addRow(QStringLiteral(" Password"), edtSMTPPassword);
    form->addRow(QStringLiteral("This server requires a secure connection (SSL/TLS)"), cbxSSLType);
    account->addLayout(form);
    auto *note = new QLabel(QStringLiteral("Note: You may leave the account name and password fields empty if your "
                                           "outgoing email server doesn't require authentication."),
                            tshAccount);
    note->setWordWrap(true);
    account->addWidget(note);
    btnTestAccount = new QPushButton(QStringLiteral("Test Account"), tshAccount);
    btnTestAccount->setObjectName(QStringLiteral("btnTestAccount"));
    account->addWidget(btnTestAccount, 0, Qt::AlignLeft);
    memTestLog = new QPlainTextEdit(tshAccount);
    memTestLog->setObjectName(QStringLiteral("memTestLog"));
    account->addWidget(KalmoraCaptionFor(memTestLog, QStringLiteral("Test log")));
    memTestLog->setReadOnly(true);
    // Without wrapping, a log line stays on one row however long it is, and the lines of the mail
    // dialogue can be told apart.
    memTestLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    account->addWidget(memTestLog, 1);
    connect(btnTestAccount, &QPushButton::clicked, this, [this] { btnTestAccountClick(); });
}

// Makes one page with an office grid on the left and a form on the right. The field names are
// turned into strings during the call, so the caller's pointers need not stay valid afterwards.
// All pages bind to the same two sources and differ only in the fields they show.
void TKalmoraCustomEmailDialogModuleForm::AddTemplatePage(const QString &ACaption, const char *AFrom,
                                                          const char *AFullName, const char *AUseName,
                                                          const QString &AUseNameCaption, const char *ASubject,
                                                          const char *AHeader, const char *AFooter, bool AAppointment)
{
    TKCustomPage *page = pgcPages->AddPage(FLocationGrids.isEmpty());
    page->SetCaption(ACaption);
    if (AAppointment)
        tshAppointment = page;
    auto *layout = new QHBoxLayout(page);
    // The number comes from the list's size before this grid is added, so the first page has
    // grdLocations0 and the fifth, for statements, grdLocations4.
    TKDBGrid *grid = AddSettingsGrid(page, (QByteArrayLiteral("grdLocations") + QByteArray::number(FLocationGrids.size())).constData(),
                                     dsEmailSettings, {{"LOCATION", "Location", 128, false}});
    grid->SetHeaderSize(28);
    grid->setMaximumWidth(220);
    // the controls show the office whose row is selected
    grid->OnSelectCell = [this](QObject *, int, int) { dsEmailSetting->Refresh(); };
    FLocationGrids << grid;
    layout->addWidget(grid);
    auto *form = new QFormLayout;
    // The helpers capture by reference, which is fine while they are used inside this call alone;
    // do not store them in a handler. The object name is a prefix plus the field, such as
    // edtFROM_ADDRESS, and so stays distinct as long as no two pages show the same field.
    auto text = [&](const char *AField, int ALength) {
        auto *e = new TKTextEdit(page);
        e->setObjectName(QStringLiteral("edt") + QString::fromLatin1(AField));
        e->SetMaxLength(ALength);
        e->SetDataSource(dsEmailSetting);
        e->SetFieldName(QString::fromLatin1(AField));
        return e;
    };
    auto memo = [&](const char *AField) {
        auto *e = new TKMemo(page);
        e->setObjectName(QStringLiteral("mem") + QString::fromLatin1(AField));
        e->SetDataSource(dsEmailSetting);
        e->SetFieldName(QString::fromLatin1(AField));
        e->setMinimumHeight(60);
        return e;
    };
    auto check = [&](const char *AField, const QString &ACaptionText) {
        return KalmoraSettingsCheckBox(page, dsEmailSetting, AField, ACaptionText);
    };
    form->addRow(QStringLiteral(" From Email Address"), text(AFrom, 64));
    form->addRow(QStringLiteral(" From Full Name"), text(AFullName, 1024));
    form->addRow(QString(), check(AUseName, AUseNameCaption));
    form->addRow(QStringLiteral("Subject"), text(ASubject, 1024));
    form->addRow(QStringLiteral("Header"), memo(AHeader));
    form->addRow(AAppointment ? QStringLiteral("Footer for confirmed appointments") : QStringLiteral("Footer"),
                 memo(AFooter));
    // These fields are written out here instead of passed in because only appointments have them.
    // The footer above then serves confirmed appointments and the first one here the declined
    // ones.
    if (AAppointment) {
        form->addRow(QStringLiteral("Footer for declined appointments"), memo("EMAIL_FOOTER_DECLINED"));
        form->addRow(QString(), check("EMAIL_INCLUDERESOURCENAME", QStringLiteral("Include provider in email")));
        form->addRow(QString(), check("EMAIL_INCLUDEVIRTUALLINK", QStringLiteral("Include virtual appointment link")));
    }
    layout->addLayout(form, 1);
}

void TKalmoraCustomEmailDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraCustomEmailDialogModuleLocal;
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // When the query gives no data set, both sources are left as they are and the pages show no
    // office. Otherwise the same data set goes to both sources; giving them separate ones would
    // break the link between the selected row and the controls.
    if (TDataSet *ds = OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("EMAIL_SETTING"), QStringList(),
                                 QVariantList())) {
        AddDataSource(EmailSet, dsEmailSetting, ds);
        dsEmailSettings->SetDataSet(ds);
    }
}

void TKalmoraCustomEmailDialogModuleForm::pgcSettingsChange()
{
    using namespace KalmoraCustomEmailDialogModuleLocal;
    // the account is loaded on its first visit only: a dialog closed without
    // visiting it never reads or sends the practice's password
    if (pgcPages->ActivePage() != tshAccount || dsSMTP->DataSet())
        return;
    // If this query gives nothing, dsSMTP keeps no data set and the next visit to the page tries
    // again.
    if (TDataSet *ds = OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GLOBAL_SETTING"), QStringList(),
                                 QVariantList())) {
        AddDataSource(SMTPSet, dsSMTP, ds);
        // The copy is taken before the user can type, so IsStoredMaskedAccount compares against
        // the account as loaded and not as edited.
        FStoredAccount = KalmoraMailAccount(ds);
    }
}

// Runs the inherited step, then posts whatever is still being edited or inserted in either data
// set. The null check matters for dsSMTP, which has no data set until the account page has been
// visited.
void TKalmoraCustomEmailDialogModuleForm::PostEdits()
{
    TKalmoraSettingsDialogModuleForm::PostEdits();
    for (TKDataSource *s : {dsEmailSetting, dsSMTP})
        if (s->DataSet() && s->DataSet()->State() != dsBrowse)
            s->Post();
}

// Collects the account from the controls, so it can be tried before it is saved. Only the host and
// the port are trimmed; blanks in the account name or password are kept because they may belong to
// it.
TKalmoraMailAccount TKalmoraCustomEmailDialogModuleForm::TypedAccount() const
{
    TKalmoraMailAccount account;
    account.Host = edtSMTPHost->Text().trimmed();
    // Text that is no number converts to 0, and 0 falls back to port 25 below: an empty box gives
    // "25", while "587" stays "587".
    const int port = edtSMTPPort->Text().trimmed().toInt();
    account.Port = port > 0 ? QString::number(port) : QStringLiteral("25");
    account.SslType = KalmoraSslTypeOf(cbxSSLType->GetAsValue());
    account.UserName = edtSMTPUserName->Text();
    account.Password = edtSMTPPassword->Text();
    return account;
}

// All parts must equal the loaded account. Changing just the host, port, security type or account
// name makes this false, even with the mask still in the password box. An empty stored host also
// gives false, which covers an account that was never loaded.
bool TKalmoraCustomEmailDialogModuleForm::IsStoredMaskedAccount(const TKalmoraMailAccount &ATyped) const
{
    const TKalmoraMailAccount &s = FStoredAccount;
    return !s.Host.isEmpty() && s.Password == KalmoraSecretMask() && ATyped.Password == s.Password &&
           ATyped.Host == s.Host && ATyped.Port == s.Port && ATyped.SslType == s.SslType &&
           ATyped.UserName == s.UserName;
}

void TKalmoraCustomEmailDialogModuleForm::btnTestAccountClick()
{
    // Keeps a second click from starting another test while this one runs. Both ways out of the
    // method, the normal one and the exception, must enable the button again.
    btnTestAccount->setEnabled(false);
    memTestLog->clear();
    QStringList log;
    const TKalmoraMailAccount account = TypedAccount();
    // A user without the security right sees the stored password masked: the
    // server signs in to the stored account for him. A typed password (or a
    // changed account) is tried directly, as typed.
    std::unique_ptr<TKalmoraSMTPClient> smtp;
    if (IsStoredMaskedAccount(account))
        smtp = std::make_unique<TKalmoraServerMailClient>(KalmoraCustomResources, TKalmoraMailAccountKind::Practice);
    else
        smtp = std::make_unique<TKalmoraSMTPClient>();
    // Host, port and the rest are applied to whichever client was chosen, so the code from here on
    // is the same for both.
    KalmoraApplyMailAccount(*smtp, account);
    // The client writes into this local list through a pointer. The list is declared before the
    // client and so is destroyed after it.
    smtp->Log = &log;
    // no account name, no authentication, whatever the password box holds
    const bool auth = !account.UserName.isEmpty() && !account.Password.isEmpty();
    bool ok = false;
    try {
        // Name and password go together: if either is empty, two empty strings are passed, so a
        // name without a password also connects without authentication.
        ok = smtp->Connect(auth ? account.UserName : QString(), auth ? account.Password : QString());
        if (ok)
            smtp->Disconnect();
    } catch (...) {
        // The lines gathered up to the failure are shown before the same exception goes on to the
        // caller, since they tell how far the connection got.
        btnTestAccount->setEnabled(true);
        memTestLog->setPlainText(log.join(QLatin1Char('\n')));
        throw;
    }
    memTestLog->setPlainText(log.join(QLatin1Char('\n')));
    // The scroll range depends on the text, so this has to follow setPlainText; it brings the last
    // lines, and with them the outcome, into view.
    memTestLog->verticalScrollBar()->setValue(memTestLog->verticalScrollBar()->maximum());
    btnTestAccount->setEnabled(true);
}
