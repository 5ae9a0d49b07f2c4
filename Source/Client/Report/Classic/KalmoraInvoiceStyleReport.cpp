/*
 * Posts, reprints, prints, files and e-mails invoices, held as lines of a number, "=" and a style.
 * DoViewPrepare passes the module's context to Setup, and ProcessInvoiceBatch then merges the
 * lines of grouped styles into batches. For unposted invoices BeginPrinting holds back claims that
 * cannot be sent, posts the rest and regroups the server's answers, after which PrepareData
 * renders one line per batch index. FInvoices is the working list and gets rebuilt freely;
 * FOriginalInvoices keeps the lines as opened, less the claims held back. FInvalidInvoices holds
 * the unposted, negative numbers, which are removed from the server when the dialog is cancelled
 * or hidden.
 */
#include "Classic/KalmoraInvoiceStyleReport.h"

#include "Billing/KalmoraInvoiceStyle.h"
#include "Billing/KalmoraInvoiceStylesUS.h"
#include "DB.h"
#include "Finally.h"
#include "Graphics/OrbelGradient.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraSMTPClient.h"
#include "KalmoraUtils.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <map>

namespace KalmoraInvoiceStyleReportLocal {
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Invoice = QLatin1String(KalmoraServiceNames::Invoice);

// Styles whose invoices go out together, one batch per style.
bool Grouped(int AStyle)
{
    // Style 0 is listed although it has no document, so that ProcessInvoiceBatch gets past its
    // Grouped test and reaches the silent branch.
    static const QList<int> grouped{0, 4, 7, 8, 9, 11, 12, 13, 14, 17, 19, 20, 21};
    return grouped.contains(AStyle);
}

// Styles that can be e-mailed as PDF.
bool Mailable(int AStyle)
{
    // None of these styles is grouped, so a mailable line carries a single invoice number and can
    // be used directly as the InvoiceNo of a query.
    return AStyle == 1 || AStyle == 2 || AStyle == 15 || AStyle == 18;
}

int StyleOf(const TStrings &AList, int AIndex)
{
    // Text that is not a number gives 0, the same value as a silent invoice.
    return AList.ValueFromIndex(AIndex).trimmed().toInt();
}

// These lists also fix the order of the batches. Together with styles 12 and 14 they cover each
// non-zero style in Grouped; a style added there but not here would have its lines deleted by
// ProcessInvoiceBatch and never put back.
const QList<int> EarlyBatches{11, 7, 19};
const QList<int> FileBatches{4, 13, 8, 9, 17, 20, 21};
const QList<int> FileStyles{8, 9, 17, 20};
// The claim-file styles, whose claims are checked before they are posted.
const QList<int> ClaimStyles{9, 17};
} // namespace KalmoraInvoiceStyleReportLocal

TKalmoraInvoiceStyleReportDialog::TKalmoraInvoiceStyleReportDialog(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraInvoiceStyleReportDialog"));
    setWindowTitle(QStringLiteral("Invoice Options"));
    setWindowFlags((windowFlags() & ~Qt::WindowCloseButtonHint) | Qt::WindowMinMaxButtonsHint);
    FOriginalInvoices.SetSorted(true);
    FInvalidInvoices.SetSorted(true);
    // Post Only left of Preview, Email beside Print.
    QHBoxLayout *row = nullptr;
    // The base's button row has no name here, so it is found as the horizontal layout that
    // contains the Preview button. If none matches, row stays null and the insertions are skipped.
    for (QObject *child : layout()->children())
        if (auto *h = qobject_cast<QHBoxLayout *>(child); h && h->indexOf(btnPreview) >= 0)
            row = h;
    actPostOnly = new QAction(QStringLiteral("Post Only"), this);
    actPostOnly->setObjectName(QStringLiteral("actPostOnly"));
    btnPostOnly = new QPushButton(actPostOnly->text(), this);
    btnPostOnly->setObjectName(QStringLiteral("btnPostOnly"));
    btnEmail = new QPushButton(actEmail->text(), this);
    btnEmail->setObjectName(QStringLiteral("btnEmail"));
    if (row) {
        row->insertWidget(row->indexOf(btnPreview), btnPostOnly);
        row->insertWidget(row->indexOf(btnPrint) + 1, btnEmail);
    }
    // The button follows the action's enabled state, so the rest of the code switches the action
    // and leaves the button alone.
    connect(actPostOnly, &QAction::changed, btnPostOnly, [this] { btnPostOnly->setEnabled(actPostOnly->isEnabled()); });
    connect(btnPostOnly, &QPushButton::clicked, actPostOnly, &QAction::trigger);
    connect(actPostOnly, &QAction::triggered, this, [this] { PostOnly(); });
    connect(actEmail, &QAction::changed, btnEmail, [this] {
        btnEmail->setEnabled(actEmail->isEnabled());
        // Setup changes the action's text between "Email" and "Post && Email", and the button has
        // to follow.
        btnEmail->setText(actEmail->text());
    });
    connect(btnEmail, &QPushButton::clicked, actEmail, &QAction::trigger);
    // The null slot removes every connection from this signal to the dialog. Without it the base's
    // handler would run beside EmailInvoices, which calls EmailAction itself once posting is done.
    disconnect(actEmail, &QAction::triggered, this, nullptr);
    connect(actEmail, &QAction::triggered, this, [this] { EmailInvoices(); });
    BuildReprintPage();
}

TKalmoraInvoiceStyleReportDialog::~TKalmoraInvoiceStyleReportDialog() = default;

void TKalmoraInvoiceStyleReportDialog::BuildReprintPage()
{
    tsReprintOptions = new QWidget(pgcOptions);
    tsReprintOptions->setObjectName(QStringLiteral("tsReprintOptions"));
    auto *page = new QVBoxLayout(tsReprintOptions);
    auto *box = new QGroupBox(QStringLiteral("Reprint Options"), tsReprintOptions);
    auto *boxLayout = new QVBoxLayout(box);
    auto *caption = new QLabel(QStringLiteral("Reprinting invoice(s) using following invoice style:"), box);
    cbxInvoiceStyles = new QComboBox(box);
    cbxInvoiceStyles->setObjectName(QStringLiteral("cbxInvoiceStyles"));
    caption->setBuddy(cbxInvoiceStyles);
    boxLayout->addWidget(caption);
    boxLayout->addWidget(cbxInvoiceStyles);
    page->addWidget(box);
    page->addStretch();
    // removeTab takes a page out of the tab widget without deleting it, so Setup can later remove
    // and reinsert this page.
    pgcOptions->insertTab(0, tsReprintOptions, QStringLiteral("Reprint Options"));
    // The general page holds nothing for invoices.
    pgcOptions->removeTab(pgcOptions->indexOf(tabGeneral));
    // The activated signal comes from the user's choice alone, so refilling the combo or resetting
    // its index in code does not start a regrouping.
    connect(cbxInvoiceStyles, &QComboBox::activated, this, [this](int) { ReprintStyleChosen(); });
}

void TKalmoraInvoiceStyleReportDialog::Setup(const QString &AInvoices, int ABatchID, int ALocationID, bool AReproducing)
{
    FInvoices.Clear();
    FInvoices.AddStrings(VarToLines(AInvoices));
    FBatchID = ABatchID;
    FLocationID = ALocationID;
    FReproducing = AReproducing;
    // A reproduction counts as posted until a negative number turns up: one line such as "-12=17"
    // makes the whole set unposted.
    FPosted = AReproducing;
    FOriginalInvoices.Clear();
    FInvalidInvoices.Clear();
    QString common;
    for (int i = 0; i < FInvoices.Count(); ++i) {
        if (FInvoices.Names(i).trimmed().toInt() < 0) {
            FPosted = false;
            FInvalidInvoices.Add(FInvoices.Names(i).trimmed());
        }
        FOriginalInvoices.Add(FInvoices.Strings(i));
        // Finds the style shared by all lines. Values 15, 15 leave "15"; values 1, 1, 2 end empty,
        // and an empty text then differs from any later style, so it stays empty.
        if (i == 0)
            common = FInvoices.ValueFromIndex(0).trimmed();
        else if (FInvoices.ValueFromIndex(i).trimmed() != common)
            common.clear();
    }
    // Reproducing is not enough: if one invoice is still unposted, the dialog offers posting with
    // printing.
    const bool reprint = FReproducing && FPosted;
    FInvoicePrintStyle = reprint ? psPrint : psPostAndPrint;
    actEmail->setText(reprint ? QStringLiteral("Email") : QStringLiteral("Post && Email"));
    btnPostOnly->setVisible(!FPosted);
    // The reprint page comes first, and only for reprints (the page shown
    // first is the first one).
    const int reprintTab = pgcOptions->indexOf(tsReprintOptions);
    if (!FReproducing && reprintTab >= 0)
        pgcOptions->removeTab(reprintTab);
    else if (FReproducing && reprintTab < 0)
        pgcOptions->insertTab(0, tsReprintOptions, QStringLiteral("Reprint Options"));
    tsReprintOptions->setVisible(FReproducing);
    pgcOptions->setCurrentIndex(0);
    FillReprintStyles(common);
    UpdatePrintStyle();
}

void TKalmoraInvoiceStyleReportDialog::FillReprintStyles(const QString &ACommonStyle)
{
    cbxInvoiceStyles->clear();
    cbxInvoiceStyles->addItem(QStringLiteral("<Original>"), -1);
    // When all the invoices have style 15, <Original> is the single choice, in line with
    // ReprintStyleChosen, which never changes that style.
    if (ACommonStyle != QLatin1String("15")) {
        TStringList styles;
        GetInvoiceStyleList(&styles);
        for (int i = 0; i < styles.Count(); ++i)
            cbxInvoiceStyles->addItem(styles.Names(i), styles.ValueFromIndex(i).toInt());
    }
    cbxInvoiceStyles->setCurrentIndex(0);
}

void TKalmoraInvoiceStyleReportDialog::DoViewPrepare(TKCustomModule *AModule, bool &Prepared)
{
    // The base runs first and sets Prepared; without a module its answer stands.
    TKalmoraReportDialog::DoViewPrepare(AModule, Prepared);
    if (!AModule)
        return;
    auto context = [AModule](const char *AName) { return AModule->GetContexts(QLatin1String(AName)); };
    Setup(context("Invoices").toString(), context("BatchID").toInt(), context("LocationID").toInt(),
          context("IsReproducing").toBool());
    // False here means that no document is left to show, for example after silent invoices were
    // posted on the way.
    Prepared = ProcessInvoiceBatch();
}

bool TKalmoraInvoiceStyleReportDialog::ProcessInvoiceBatch()
{
    using namespace KalmoraInvoiceStyleReportLocal;
    if (FInvoices.Count() == 0)
        return false;
    std::map<int, QStringList> lists;
    // Runs from the end because lines are deleted on the way. The merged numbers therefore come
    // out reversed: "-3=11" and "-5=11" become "-5,-3=11".
    for (int i = FInvoices.Count() - 1; i >= 0; --i) {
        const QString number = FInvoices.Names(i).trimmed();
        bool ok = false;
        int style = FInvoices.ValueFromIndex(i).trimmed().toInt(&ok);
        // A missing or negative style is looked up on the server and written back, so later steps
        // can read it from the line.
        if (!ok || style < 0) {
            style = VarToInt(CallFunc(Lookup, QStringLiteral("InvoiceStyle"), {number}));
            FInvoices.SetStrings(i, number + QLatin1Char('=') + QString::number(style));
        }
        if (!Grouped(style))
            continue;
        // A negative number means not yet posted. Once committed it must leave FInvalidInvoices,
        // or closing the dialog would ask the server to remove a posted invoice.
        if (style == 0 && number.toInt() < 0) {
            // Silent invoices are posted without any document.
            CallFunc(Operation, QStringLiteral("CommitInvoice"), {number, PostingLocation()});
            if (const int at = FInvalidInvoices.IndexOf(number); at >= 0)
                FInvalidInvoices.Delete(at);
        } else if (style != 0) {
            lists[style] << number;
        }
        // Lines of grouped styles are taken out here and return as joined lines from
        // AppendGroupedBatches. Style 0 lines stay when reproducing.
        if (!(style == 0 && FReproducing))
            FInvoices.Delete(i);
    }
    // Both tests are needed, since merged invoices have already left FInvoices and exist just in
    // the map at this point.
    if (FInvoices.Count() == 0 && lists.empty()) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtInformation, QStringLiteral("Billing"), QStringLiteral("Billing Complete!"),
                                                QString());
        return false;
    }
    AppendGroupedBatches(lists);
    UpdatePrintStyle();
    return FInvoices.Count() > 0;
}

void TKalmoraInvoiceStyleReportDialog::AppendGroupedBatches(std::map<int, QStringList> &ALists)
{
    using namespace KalmoraInvoiceStyleReportLocal;
    // The count test comes first because indexing a map with a missing key would insert an empty
    // entry.
    auto add = [this, &ALists](int AStyle) {
        if (ALists.count(AStyle))
            FInvoices.Add(ALists[AStyle].join(QLatin1Char(',')) + QLatin1Char('=') + QString::number(AStyle));
    };
    for (int style : EarlyBatches)
        add(style);
    bool files = false, fileStyle = false;
    for (int style : FileBatches) {
        files = files || ALists.count(style);
        fileStyle = fileStyle || (ALists.count(style) && FileStyles.contains(style));
    }
    if (files) {
        // Decided before the file batches are added: the print style changes only if no individual
        // invoice or early batch is waiting. A single style from FileStyles is enough to choose
        // preparing a file over sending.
        if (FInvoices.Count() == 0)
            FInvoicePrintStyle = fileStyle ? psPrepareFile : psSend;
        for (int style : FileBatches)
            add(style);
    }
    for (int style : {12, 14}) {
        if (!ALists.count(style))
            continue;
        if (FInvoices.Count() == 0)
            FInvoicePrintStyle = psPrepareFile;
        // Without a batch ID the server splits the invoices into batches and each returned line
        // gets the style. With one, the line names the batch itself: batch 52 with style 12 gives
        // "52=12", so the name is no invoice number here.
        if (FBatchID < 1) {
            for (const QString &line : VarToLines(CallFunc(Lookup, QStringLiteral("InvoiceBatchs"), {ALists[style].join(QLatin1Char(','))})))
                FInvoices.Add(line + QLatin1Char('=') + QString::number(style));
        } else {
            FInvoices.Add(QString::asprintf("%d=%d", FBatchID, style));
        }
    }
    if (ALists.count(17))
        OfferClearingHouse(ALists[17]);
}

void TKalmoraInvoiceStyleReportDialog::OfferClearingHouse(const QStringList &AClaims)
{
    // One claim-file batch whose queue has exactly one clearing house: the
    // file is sent as well.
    if (!IsSFTPLibraryAvailable() || FInvoices.Count() != 1 || KalmoraInvoiceStyleReportLocal::StyleOf(FInvoices, 0) != 17)
        return;
    // The clearing houses are looked up by a queue number, so the claims have to be put in a queue
    // before the query.
    const int queue = BeginQueue(AClaims.join(QLatin1Char(',')));
    std::unique_ptr<TDataSet> houses(OpenQuery(KalmoraInvoiceStyleReportLocal::Invoice, QStringLiteral("I837PClearingHouse"),
                                               {QStringLiteral("InvoiceQueueID"), QStringLiteral("BatchID")}, {queue, FBatchID}));
    if (!houses || !houses->Active() || houses->RecordCount() != 1)
        return;
    houses->First();
    if (houses->FieldByName(QStringLiteral("CLEARINGHOUSE_ID"))->AsInteger() > 0)
        FInvoicePrintStyle = psPrepareAndSend;
}

void TKalmoraInvoiceStyleReportDialog::ReprintStyleChosen()
{
    // Each choice starts again from the original lines, because the working list has been merged
    // and may carry an earlier choice.
    FInvoices.Assign(FOriginalInvoices);
    const QVariant chosen = cbxInvoiceStyles->currentData();
    if (chosen.isValid() && chosen.toInt() != -1) {
        // Invoices of style 15 keep it; the others take the chosen style and are regrouped below
        // by that new style.
        for (int i = 0; i < FInvoices.Count(); ++i)
            if (KalmoraInvoiceStyleReportLocal::StyleOf(FInvoices, i) != 15)
                FInvoices.SetStrings(i, FInvoices.Names(i) + QLatin1Char('=') + QString::number(chosen.toInt()));
        FInvoicePrintStyle = psPrint;
    }
    ProcessInvoiceBatch();
}

int TKalmoraInvoiceStyleReportDialog::PostingLocation() const
{
    // A location below 1 means none was given, and the user's login location is used instead.
    if (FLocationID >= 1)
        return FLocationID;
    TKalmoraUser *user = LoginUser();
    return user ? user->LoginLocationID() : 0;
}

// Must run before PostInvoices, while the claims are still unposted and can be removed. It asks
// each claim-file batch which claims cannot be sent and takes those out of the coming posting.
void TKalmoraInvoiceStyleReportDialog::HoldBackClaims()
{
    using namespace KalmoraInvoiceStyleReportLocal;
    FHeldBack.clear();
    for (int i = 0; i < FInvoices.Count(); ++i) {
        const int style = StyleOf(FInvoices, i);
        const QString invoices = FInvoices.Names(i).trimmed();
        if (!ClaimStyles.contains(style))
            continue;
        std::unique_ptr<TKalmoraInvoiceStyle> output = CreateInvoiceStyle(style, FBatchID, invoices);
        auto *claims = dynamic_cast<TKalmora837PInvoiceStyle *>(output.get());
        if (!claims)
            continue;
        // With a batch ID the style already knows its claims; otherwise it needs a queue built
        // from the numbers.
        if (FBatchID <= 0)
            claims->SetInvoiceQueueID(BeginQueue(invoices));
        for (const TKalmoraHeldBackClaim &claim : claims->UnsendableClaims()) {
            // Only what this screen produced and has not posted is held back.
            const QString number = QString::number(claim.Invoice);
            const int unposted = FInvalidInvoices.IndexOf(number);
            if (claim.Invoice >= 0 || unposted < 0)
                continue;
            // The claim leaves the server and both lists: FInvalidInvoices so that it is not
            // removed a second time on closing, FOriginalInvoices so that PostInvoices does not
            // commit it.
            CallFunc(Operation, QStringLiteral("RemoveInvoice"), {number});
            FInvalidInvoices.Delete(unposted);
            if (const int at = FOriginalInvoices.IndexOfName(number); at >= 0)
                FOriginalInvoices.Delete(at);
            // Kept by style, because PrepareData hands these claims to the matching output and
            // TellClaimsHeldBackAlone reports the styles left without one.
            FHeldBack[style] << claim;
        }
    }
}

void TKalmoraInvoiceStyleReportDialog::TellClaimsHeldBackAlone()
{
    // A style whose claims were all held back has no batch left to say so.
    for (const auto &[style, held] : FHeldBack) {
        bool batch = false;
        for (int i = 0; i < FInvoices.Count() && !batch; ++i)
            batch = KalmoraInvoiceStyleReportLocal::StyleOf(FInvoices, i) == style;
        // With a batch left the pointer stays null, the cast yields null and nothing is told here,
        // since PrepareData passes the held claims to that batch's output.
        std::unique_ptr<TKalmoraInvoiceStyle> output = batch ? nullptr : CreateInvoiceStyle(style, FBatchID, QString());
        if (auto *claims = dynamic_cast<TKalmora837PInvoiceStyle *>(output.get()))
            claims->TellHeldBack(held);
    }
}

// Commits the invoices one by one, or in one call when there is a batch ID, and rebuilds FInvoices
// from the answers. FPosted turns true at the very end, so callers can tell a broken-off run from
// a finished one.
void TKalmoraInvoiceStyleReportDialog::PostInvoices()
{
    using namespace KalmoraInvoiceStyleReportLocal;
    FInvoices.Clear();
    const int location = PostingLocation();
    TKalmoraCustomResources *resources = KalmoraCustomResources;
    const int count = FOriginalInvoices.Count();
    if (FBatchID <= 0) {
        const bool progress = count > 1;
        if (resources && progress)
            resources->BeginWait(QStringLiteral("Please wait while posting invoices..."), 0, count, true);
        // Closes the wait display on the early return as well as at the normal end.
        TFinally close{[resources, progress] {
            if (resources && progress)
                resources->EndWait();
        }};
        for (int i = 0; i < count; ++i) {
            // Lets pending events run between commits, without which Terminated could not change
            // during the loop.
            QCoreApplication::processEvents();
            if (Terminated())
                return; // unposted: what was not committed goes on closing
            const QString number = FOriginalInvoices.Names(i).trimmed();
            const QString answer = VarToStr(CallFunc(Operation, QStringLiteral("CommitInvoice"), {number, location}));
            // The answer is the posted invoice's new line. Its old number leaves FInvalidInvoices
            // at once, so that breaking off later does not remove an invoice already committed.
            if (!answer.isEmpty()) {
                FInvoices.Add(answer);
                if (const int at = FInvalidInvoices.IndexOf(number); at >= 0)
                    FInvalidInvoices.Delete(at);
            }
            if (resources && progress)
                resources->WaitForNext();
        }
    } else {
        if (resources)
            resources->BeginWait(QStringLiteral("Please wait while posting invoices..."));
        TFinally close{[resources] {
            if (resources)
                resources->EndWait();
        }};
        FInvoices.AddStrings(VarToLines(CallFunc(Operation, QStringLiteral("CommitInvoices"), {FBatchID, location})));
    }
    // Style 0 has no document to print, so its lines are dropped; going backwards keeps the
    // remaining indexes right.
    for (int i = FInvoices.Count() - 1; i >= 0; --i)
        if (StyleOf(FInvoices, i) == 0)
            FInvoices.Delete(i);
    FInvalidInvoices.Clear();
    FPosted = true;
}

void TKalmoraInvoiceStyleReportDialog::BeginPrinting(bool &Continue)
{
    TKalmoraReportDialog::BeginPrinting(Continue);
    if (FPosted)
        return;
    // Posting processes events, so an enabled Cancel could reach AfterCancel and remove invoices
    // in the middle of the run.
    actCancel->setEnabled(false);
    {
        TFinally enable{[this] { actCancel->setEnabled(true); }};
        HoldBackClaims();
        PostInvoices();
    }
    // Posting replaced the lines, so they have to be merged again. A broken-off run leaves FPosted
    // false and stops the printing here.
    Continue = FPosted && ProcessInvoiceBatch();
    // Comes after the regrouping because it searches FInvoices for the batches that are left.
    TellClaimsHeldBackAlone();
}

void TKalmoraInvoiceStyleReportDialog::DisableControls()
{
    actPostOnly->setEnabled(false);
    TKalmoraReportDialog::DisableControls();
}

void TKalmoraInvoiceStyleReportDialog::EnableControls()
{
    actPostOnly->setEnabled(true);
    TKalmoraReportDialog::EnableControls();
}

void TKalmoraInvoiceStyleReportDialog::UpdatePrintStyle()
{
    SetPrintStyle(FInvoicePrintStyle);
    UpdateActions();
}

bool TKalmoraInvoiceStyleReportDialog::PrepareData(int AMode)
{
    using namespace KalmoraInvoiceStyleReportLocal;
    // The fax cover is the base's own page: the batches' styles have run.
    if (ProcessingFaxCover())
        return TKalmoraReportDialog::PrepareData(AMode);
    // The batch index may be negative; the first line is used then.
    const int index = std::max(CurrentBatchIndex(), 0);
    if (index >= FInvoices.Count())
        return false;
    const QString invoices = FInvoices.Names(index).trimmed();
    const int style = StyleOf(FInvoices, index);
    // A batch's claim or print-image file is written by its first print
    // only: again, it would repeat the file and its control numbers.
    const bool written = FileStyles.contains(style) && FWrittenBatches.contains(FInvoices.Strings(index));
    // The whole line is the key, so the same invoices under another style count as a different
    // batch. Mode 1 is printing; previews do not mark a batch as written.
    if (AMode == 1 && FileStyles.contains(style))
        FWrittenBatches.insert(FInvoices.Strings(index));
    FReportName.clear();
    if (IsEmailing()) {
        std::unique_ptr<TDataSet> info(OpenQuery(Invoice, QStringLiteral("EmailInfo"), {QStringLiteral("InvoiceNo")}, {invoices}));
        if (!info || !info->Active() || info->Eof())
            return false;
        auto text = [&info](const char *AName) { return info->FieldByName(QLatin1String(AName))->AsString(); };
        // The attachment is written there first: the folder may not exist yet.
        QDir().mkpath(GetInvoiceFolder());
        SetEmailInfo(text("HELLO_NAME"), text("TO_FULLNAME"), text("TO_ADDRESS"), text("CC_ADDRESS"), text("FROM_ADDRESS"),
                     text("FROM_FULLNAME"), text("EMAIL_SUBJECT"), text("EMAIL_HEADER"), text("EMAIL_FOOTER"),
                     GetInvoiceFolder() + QStringLiteral("Invoice") + invoices + QStringLiteral(".pdf"));
    }
    if (style <= 0)
        return false;
    std::unique_ptr<TKalmoraInvoiceStyle> output = CreateInvoiceStyle(style, FBatchID, invoices);
    if (!output)
        return false;
    // These styles are excluded from PDF/A output; the rest allow it.
    SetAllowPdfA(!QList<int>{7, 8, 19, 20}.contains(style));
    FReportName = FindInvoiceStyleClass(style)->ReportName();
    static const TKalmoraOperationMode modes[] = {TKalmoraOperationMode::imExporting, TKalmoraOperationMode::imPrinting,
                                                  TKalmoraOperationMode::imPreviewing, TKalmoraOperationMode::imDesigning};
    // The mode is the index into the table: 1 prints, 2 previews, 3 designs, and anything else
    // exports. Printing an already written file batch again also falls back to exporting, so its
    // file is not repeated.
    output->SetOperationMode(AMode >= 1 && AMode <= 3 && !(AMode == 1 && written) ? modes[AMode]
                                                                                  : TKalmoraOperationMode::imExporting);
    output->SetReprinting(FReproducing);
    output->SetUsingInvoiceStyleID(style);
    if (auto *claims = dynamic_cast<TKalmora837PInvoiceStyle *>(output.get()); claims && FHeldBack.count(style))
        claims->SetHeldBeforePosting(FHeldBack.at(style));
    // Styles 9 and 17 need a queue only without a batch ID; the listed styles take one in either
    // case.
    if (QList<int>{4, 7, 8, 11, 13, 19, 20, 21}.contains(style) || ((style == 9 || style == 17) && FBatchID <= 0))
        output->SetInvoiceQueueID(BeginQueue(invoices));
    TStringList datasets, params;
    output->Process(&datasets, &params);
    if (datasets.Count() == 0)
        return false;
    // Each entry pairs a name with its dataset. The cast is unchecked, so an output style may put
    // nothing but TDataSet objects in this list.
    for (int i = 0; i < datasets.Count(); ++i)
        AddDataSet(datasets.Strings(i), static_cast<TDataSet *>(datasets.Objects(i)));
    for (int i = 0; i < params.Count(); ++i) {
        // The text "<NULL>", in upper or lower case, stands for a missing value and becomes a null
        // string in the report.
        const QString value = params.ValueFromIndex(i);
        AddParam(params.Names(i), rptString,
                 value.compare(QLatin1String("<NULL>"), Qt::CaseInsensitive) == 0 ? QString() : value);
    }
    // Checked for printing alone: a preview or design goes on even if the output does not report
    // itself prepared.
    if (AMode == 1 && !output->Prepared())
        return false;
    return TKalmoraReportDialog::PrepareData(AMode);
}

// E-mailing is all or nothing: one line with another style, no address record or an implausible
// address turns it off. Each line costs a query, so long lists take longer.
bool TKalmoraInvoiceStyleReportDialog::EmailAllowed()
{
    using namespace KalmoraInvoiceStyleReportLocal;
    if (!GetEmailAccountSettings(true).IsValid)
        return false;
    for (int i = 0; i < FInvoices.Count(); ++i) {
        if (!Mailable(StyleOf(FInvoices, i)))
            return false;
        std::unique_ptr<TDataSet> info(OpenQuery(Invoice, QStringLiteral("EmailInfo"), {QStringLiteral("InvoiceNo")},
                                                 {FInvoices.Names(i).trimmed()}));
        if (!info || !info->Active() || info->Eof() ||
            !IsPlausibleEmailAddress(info->FieldByName(QStringLiteral("TO_ADDRESS"))->AsString()))
            return false;
    }
    return true;
}

QString TKalmoraInvoiceStyleReportDialog::GetFaxRecipientList()
{
    if (FInvoices.Count() == 0)
        return QString();
    bool ok = false;
    // Uses the first line alone. A merged name such as "12,15" is not a number, so such a batch
    // gets no recipients.
    const int number = FInvoices.Names(0).trimmed().toInt(&ok);
    return ok ? GetFaxRecipients(number, 3) : QString();
}

void TKalmoraInvoiceStyleReportDialog::EmailInvoices()
{
    using namespace KalmoraInvoiceStyleReportLocal;
    actPostOnly->setEnabled(false);
    {
        SuspendAutoLogout();
        TFinally resume{[this] { ResumeAutoLogout(); }};
        // Posting comes first because it replaces the working lines, and the mails have to carry
        // the posted numbers.
        if (!FPosted)
            PostInvoices();
        for (int i = FInvoices.Count() - 1; i >= 0; --i) {
            bool ok = false;
            int style = FInvoices.ValueFromIndex(i).trimmed().toInt(&ok);
            if (!ok || style < 0) {
                style = VarToInt(CallFunc(Lookup, QStringLiteral("InvoiceStyle"), {FInvoices.Names(i).trimmed()}));
                FInvoices.SetStrings(i, FInvoices.Names(i) + QLatin1Char('=') + QString::number(style));
            }
            // What cannot be mailed is dropped from the working list, so the batches that
            // EmailAction goes through are mailable ones.
            if (!Mailable(style))
                FInvoices.Delete(i);
        }
    }
    EmailAction();
}

void TKalmoraInvoiceStyleReportDialog::PostOnly()
{
    SetPrintEnabled(false);
    actPostOnly->setEnabled(false);
    SuspendAutoLogout();
    // Runs after PostInvoices, also when that returns early. The order matters: hiding triggers
    // hideEvent, which removes whatever is still listed as unposted.
    TFinally done{[this] {
        ResumeAutoLogout();
        setProperty("ModalResult", 1);
        hide();
    }};
    PostInvoices();
}

// Clears the list at the end, so the second call, when hiding follows a cancel, finds nothing and
// asks the server for nothing.
void TKalmoraInvoiceStyleReportDialog::RemoveUnposted()
{
    if (FInvalidInvoices.Count() == 0)
        return;
    if (FBatchID <= 0) {
        for (int i = 0; i < FInvalidInvoices.Count(); ++i)
            CallFunc(KalmoraInvoiceStyleReportLocal::Operation, QStringLiteral("RemoveInvoice"), {FInvalidInvoices.Strings(i)});
    } else {
        CallFunc(KalmoraInvoiceStyleReportLocal::Operation, QStringLiteral("RemoveInvoices"), {FBatchID});
    }
    FInvalidInvoices.Clear();
}

void TKalmoraInvoiceStyleReportDialog::AfterCancel()
{
    RemoveUnposted();
    TKalmoraReportDialog::AfterCancel();
}

// Spontaneous hide events come from the window system, for instance on minimising. The user has
// not left the dialog then, and the invoices must stay.
void TKalmoraInvoiceStyleReportDialog::hideEvent(QHideEvent *AEvent)
{
    // Leaving without posting removes what was produced for this screen.
    if (!AEvent->spontaneous())
        RemoveUnposted();
    TKalmoraReportDialog::hideEvent(AEvent);
}

namespace KalmoraInvoiceStyleReportLocal {
// Its construction at program start registers the invoice module, so it has to stay although
// nothing here uses the name.
const TKalmoraModuleRegistrar<TKalmoraInvoiceStyleModule> Registrar;
} // namespace KalmoraInvoiceStyleReportLocal
