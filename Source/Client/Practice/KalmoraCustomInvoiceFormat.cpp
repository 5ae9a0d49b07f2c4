/*
 * Edits the invoice format records, one per tab, through a single set of controls bound to
 * dsFormats. The tab index ties it all together: it is the ID of the record to locate and the
 * number the rule functions test. The constructor builds the controls before any record is open;
 * initializing the module opens the records and shows tab 0. On each later tab change the pending
 * edits are posted first, then ShowFormat moves the panel to the new page, locates its record and
 * applies the rules for what is visible and enabled.
 */
#include "KalmoraCustomInvoiceFormat.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "FormControls/OrbelRadioGroup.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "StringList.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace KalmoraCustomInvoiceFormatLocal {

const TKalmoraModuleRegistrar<TKalmoraCustomInvoiceFormatDialogModule> Registrar;

// The position in this list is the page's index, the ID ShowFormat locates and the number the
// rules compare with: 0 and 1 are the client tabs, 2 and 3 the payor tabs, 4 the receipt, 5 the
// statement, 6 multiple clients. Reordering the captions would pair pages with other records and
// rules.
const char *const Tabs[] = {"Client Invoice Format",          "Client Invoice/Receipt Format",
                            "Payor Invoice Format",           "Payor Invoice/Receipt Format",
                            "Receipt Only",                   "Statement Only",
                            "Generic Invoice (Multiple Clients)"};

// The invoice preference boxes, in screen order.
const char *const InvoiceChecks[][2] = {
    {"SHOW_BIRTHDATE", "Show birthdate"},
    {"SHOW_PHYSICIAN", "Show physician"},
    {"SHOW_REFERRALDATE", "Show referral date"},
    {"SHOW_INCIDENT", "Show incident description"},
    {"SHOW_DIAGCODES", "Show diagnostic codes"},
    {"SHOW_POLICYINFO", "Show policy/group #"},
    {"SHOW_CLAIMINFO", "Show claim #"},
    {"SHOW_INJURYDATE", "Show injury date"},
    {"SHOW_CPT", "Show fee code"},
    {"SHOW_UNAPPLIEDPAYMENT", "Show unapplied payments"},
    {"SHOW_FOOTER", "Show footer at bottom of invoice"},
    {"SHOW_TEAROFF", "Print tear off reply section"},
    {"FIT_WINDOW_ENVELOPE", "Fit window envelope"},
    {"SHOW_BODYPARTS", "Show body parts"},
    {"SHOW_ASSESSMENTDATE", "Show assessment date"},
    {"SHOW_CLIENTPORTION_ONLY", "Show client portion only"},
    {"SHOW_DURATION", "Show duration"},
    {"SHOW_TREATING_PROVIDER", "Show treating provider"},
    {"DONOTSHOW_PAYORCHARGES", "Do not show payor charges"},
    {"SHOW_FILENUMBER", "Show client file#"},
    {"SHOW_PROVIDERSIGNATURE", "Show managing provider signature"},
    {"SHOW_SIN", "Show client SSN"},
    {"SHOW_QUANTITY", "Show quantity"},
    {"SHOW_MODIFIER", "Show modifiers"},
    {"SHOW_FEESPLIT_PROVIDERS", "Include fee split providers"},
    {"SHOW_PHONE_FAX", "Show payor phone/fax #"},
    {"SHOW_HEALTHNUMBER", "Include Health #"},
    {"SHOW_BALANCE", "Show balance information"},
    {"INCLUDE_TREATMENTOFFICE_NAME", "Include treatment office name"},
    {"SHOW_APPLIEDPAYMENTS", "Show applied payments"},
};

using TTabRule = bool (*)(int);
// The rules take a tab index. Plain functions and lambdas without captures both fit TTabRule, so
// the table below can mix them.
bool Always(int) { return true; }
bool NotReceipt(int n) { return n != 4; }
bool NotReceiptOrStatement(int n) { return n != 4 && n != 5; }
bool NotMultiple(int n) { return n != 6; }
bool ClientTabs(int n) { return n == 0 || n == 1; }
bool Multiple(int n) { return n == 6; }
bool PayorTabs(int n) { return n == 2 || n == 3; }

// Which tabs show and enable an invoice preference box.
struct TCheckRule
{
    // Must be a field name registered in FInvoiceChecks; ApplyTabRules skips a rule whose name
    // finds no box there.
    const char *Field;
    // Two separate answers: SHOW_PHYSICIAN on tab 6 is visible but disabled, so the user sees the
    // option without being able to change it there.
    TTabRule Visible, Enabled;
};
// A box without a rule, such as SHOW_FOOTER or SHOW_QUANTITY, looks the same on every tab that
// shows the group. SHOW_TEAROFF shows how the two rules combine: on tab 2 it is visible but
// disabled, on tab 6 visible and enabled, on tab 4 hidden. SHOW_HEALTHNUMBER is hidden on all
// tabs, though its box stays bound to the field.
const TCheckRule CheckRules[] = {
    {"SHOW_BIRTHDATE", NotReceipt, Always},
    {"SHOW_PHYSICIAN", NotReceipt, NotMultiple},
    {"SHOW_REFERRALDATE", NotReceipt, NotMultiple},
    {"SHOW_INCIDENT", NotReceipt, Always},
    {"SHOW_DIAGCODES", NotReceipt, NotMultiple},
    {"SHOW_POLICYINFO", NotReceipt, Always},
    {"SHOW_CLAIMINFO", NotReceipt, Always},
    {"SHOW_INJURYDATE", NotReceipt, NotMultiple},
    {"SHOW_CPT", NotReceipt, Always},
    {"SHOW_DURATION", NotReceipt, Always},
    {"SHOW_UNAPPLIEDPAYMENT", NotReceipt, NotMultiple},
    {"FIT_WINDOW_ENVELOPE", NotReceipt, Always},
    {"SHOW_BODYPARTS", NotReceipt, NotMultiple},
    {"SHOW_ASSESSMENTDATE", NotReceipt, NotMultiple},
    {"SHOW_FILENUMBER", NotReceipt, Always},
    {"DONOTSHOW_PAYORCHARGES", ClientTabs, Always},
    {"SHOW_APPLIEDPAYMENTS", [](int n) { return n == 1; }, Always},
    {"SHOW_TEAROFF", NotReceipt, [](int n) { return n == 0 || n == 1 || n == 6; }},
    {"SHOW_CLIENTPORTION_ONLY", NotReceipt, ClientTabs},
    {"SHOW_ONELINE_PERDAY", [](int n) { return n != 4 && n != 6; }, Always},
    {"SHOW_TREATING_PROVIDER", Multiple, Always},
    {"SHOW_PROVIDERSIGNATURE", [](int n) { return n < 4; }, Always},
    {"SHOW_PHONE_FAX", PayorTabs, Always},
    {"SHOW_SIN", Multiple, Always},
    {"SHOW_BALANCE", NotMultiple, Always},
    {"INCLUDE_TREATMENTOFFICE_NAME", PayorTabs, Always},
    {"SHOW_HEALTHNUMBER", [](int) { return false; }, Always},
};

// Builds "text=value" items whose two halves are equal: "M/D/YY" becomes "M/D/YY=M/D/YY", so the
// format the user picks is also the value for the field.
QStringList SameValue(std::initializer_list<const char *> AItems)
{
    QStringList items;
    for (const char *item : AItems)
        items << QString::fromLatin1(item) + QLatin1Char('=') + QString::fromLatin1(item);
    return items;
}
} // namespace KalmoraCustomInvoiceFormatLocal

TKalmoraCustomInvoiceFormatDialogModuleForm::TKalmoraCustomInvoiceFormatDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    using namespace KalmoraCustomInvoiceFormatLocal;
    setObjectName(QStringLiteral("KalmoraCustomInvoiceFormatDialogModuleForm"));
    setWindowTitle(QStringLiteral("Customize Invoice format settings"));
    lblTitle->setText(QStringLiteral("Customize Invoice Format Settings"));
    // Created before the groups are built, because their controls are bound to it as they are
    // made.
    dsFormats = new TKDataSource(this);
    dsFormats->setObjectName(QStringLiteral("dsFormats"));
    for (const char *caption : Tabs) {
        TKCustomPage *page = pgcPages->AddPage(FTabs.isEmpty());
        page->SetCaption(QString::fromLatin1(caption));
        // Each page needs a layout of its own: ShowFormat adds the panel through the page's
        // layout() without checking for null.
        new QVBoxLayout(page);
        FTabs << page;
    }
    // One set of controls serves every tab: it moves into the page shown.
    pnlFormat = new QWidget(FTabs.first());
    pnlFormat->setObjectName(QStringLiteral("pnlFormat"));
    // The panel already exists here, since the Build methods use it as the parent of their groups.
    auto *columns = new QHBoxLayout(pnlFormat);
    auto *left = new QVBoxLayout;
    left->addWidget(BuildLayoutGroup());
    left->addWidget(BuildFormatsGroup());
    left->addStretch(1);
    columns->addLayout(left, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(BuildInvoicePreference());
    right->addWidget(BuildReceiptPreference());
    right->addStretch(1);
    columns->addLayout(right, 1);
    FTabs.first()->layout()->addWidget(pnlFormat);

    pgcPages->OnChanging = [this](QObject *, TKCustomPage *, TKCustomPage *&AToPage) {
        // Leaving a tab keeps its edits; the tab entered shows its format.
        dsFormats->ApplyChanges();
        // A row still in edit or insert state after ApplyChanges is posted now, before ShowFormat
        // moves the cursor to the record of another tab.
        if (TDataSet *ds = dsFormats->DataSet(); ds && (ds->State() == dsEdit || ds->State() == dsInsert))
            ds->Post();
        // A page that is not in FTabs gives index -1, which ShowFormat ignores.
        if (AToPage)
            ShowFormat(FTabs.indexOf(AToPage));
    };
    resize(1100, 680);
}

QWidget *TKalmoraCustomInvoiceFormatDialogModuleForm::BuildLayoutGroup()
{
    auto *box = new QWidget(pnlFormat);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    rgpPrintOption = new TKRadioGroup(box);
    rgpPrintOption->setObjectName(QStringLiteral("rgpPrintOption"));
    rgpPrintOption->SetCaption(QStringLiteral("Headers && Footers"));
    // Each item is a caption and the value for PRINT_OPTION. The order matters too: UpdateMargins
    // recognizes the letterhead choice by its index 1, not by the value L.
    rgpPrintOption->SetItems(TStringList(QStringList{
        QStringLiteral("Print the clinic logo and address at the top of each invoice/receipt=P"),
        QStringLiteral("I use letterhead. Don't print the address and logo, but leave these margins:=L")}));
    rgpPrintOption->SetDataSource(dsFormats);
    rgpPrintOption->SetFieldName(QStringLiteral("PRINT_OPTION"));
    rgpPrintOption->setMinimumHeight(72);
    rgpPrintOption->setMinimumWidth(520);
    rgpPrintOption->Loaded();
    // Assigned after Loaded, so that a change raised while loading cannot reach UpdateMargins,
    // whose two edits are only made further down.
    rgpPrintOption->OnChange = [this](QObject *) { UpdateMargins(); };
    layout->addWidget(rgpPrintOption);
    auto *margins = new QGridLayout;
    int row = 0;
    // The tuples carry the addresses of the member pointers, so the loop body sets edtTopMargin
    // and edtBottomMargin themselves. The object names come from the fields, as in
    // "edtTOP_MARGIN".
    for (auto [edit, field, caption] : {std::tuple{&edtTopMargin, "TOP_MARGIN", " Top Margin"},
                                        std::tuple{&edtBottomMargin, "BOTTOM_MARGIN", " Bottom Margin"}}) {
        *edit = new TKTextEdit(box);
        (*edit)->setObjectName(QStringLiteral("edt") + QString::fromLatin1(field));
        (*edit)->SetDataSource(dsFormats);
        (*edit)->SetFieldName(QString::fromLatin1(field));
        auto *label = new QLabel(QString::fromLatin1(caption), box);
        label->setBuddy(*edit);
        margins->addWidget(label, row, 0);
        margins->addWidget(*edit, row++, 1);
    }
    layout->addLayout(margins);
    gbxMessages = new QGroupBox(QStringLiteral("Messages"), box);
    auto *messages = new QVBoxLayout(gbxMessages);
    lblMessage = new QLabel(QStringLiteral("Print this message at the bottom of each invoice/receipt:"), gbxMessages);
    memBottomMessage = new TKMemo(gbxMessages);
    memBottomMessage->setObjectName(QStringLiteral("memBOTTOM_MESSAGE"));
    memBottomMessage->SetMaxLength(256);
    memBottomMessage->SetDataSource(dsFormats);
    memBottomMessage->SetFieldName(QStringLiteral("BOTTOM_MESSAGE"));
    lblMessage->setBuddy(memBottomMessage);
    messages->addWidget(lblMessage);
    messages->addWidget(memBottomMessage);
    layout->addWidget(gbxMessages);
    return box;
}

QWidget *TKalmoraCustomInvoiceFormatDialogModuleForm::BuildFormatsGroup()
{
    using namespace KalmoraCustomInvoiceFormatLocal;
    auto *box = new QGroupBox(QStringLiteral("Formats"), pnlFormat);
    auto *grid = new QGridLayout(box);
    cbxDateFormat = AddCombo(box, "cbxDATE_FORMAT", "DATE_FORMAT",
                             SameValue({"M/D/YY", "D/M/YY", "MM/DD/YY", "DD/MM/YY", "M/D/YYYY", "D/M/YYYY", "MM/DD/YYYY",
                                        "DD/MM/YYYY", "MMM DD, YYYY", "MMMM DD, YYYY"}));
    int row = 0;
    // Takes row by reference and advances it, so each call fills the next grid row: date 0, header
    // 1, footer 2.
    auto addRow = [&](const char *ACaption, QWidget *AControl) {
        auto *label = new QLabel(QString::fromLatin1(ACaption), box);
        label->setBuddy(AControl);
        grid->addWidget(label, row, 0);
        grid->addWidget(AControl, row++, 1);
    };
    addRow(" Date", cbxDateFormat);
    for (auto [memo, field, caption] : {std::tuple{&memHeader, "HEADER", " Header"}, std::tuple{&memFooter, "FOOTER", " Footer"}}) {
        *memo = new TKMemo(box);
        (*memo)->setObjectName(QStringLiteral("mem") + QString::fromLatin1(field));
        (*memo)->SetDataSource(dsFormats);
        (*memo)->SetFieldName(QString::fromLatin1(field));
        addRow(caption, *memo);
    }
    // AddCheck adds through the QLayout interface, which cannot name a grid cell. The box
    // therefore gets a small layout, placed in row 3 under the other controls.
    auto *condensed = new QVBoxLayout;
    chkCondensed = AddCheck(box, condensed, "CONDENSED", "Condensed");
    grid->addLayout(condensed, row, 1);
    return box;
}

QGroupBox *TKalmoraCustomInvoiceFormatDialogModuleForm::BuildInvoicePreference()
{
    using namespace KalmoraCustomInvoiceFormatLocal;
    gbxInvoicePreference = new QGroupBox(QStringLiteral("Invoice Preference"), pnlFormat);
    auto *grid = new QGridLayout(gbxInvoicePreference);
    cbxNextAppointment = AddCombo(gbxInvoicePreference, "cbxSHOW_NEXTAPPOINTMENT", "SHOW_NEXTAPPOINTMENT",
                                  {QStringLiteral("Show next appointment including provider=Y"),
                                   QStringLiteral("Show next appointment excluding provider=Z"),
                                   QStringLiteral("Don't show next appointment=N")});
    grid->addWidget(cbxNextAppointment, 0, 0, 1, 2);
    // Rounds up, so an odd number of boxes gives the first column one more. With the 30 entries
    // here half is 15: SHOW_BIRTHDATE to SHOW_ASSESSMENTDATE go left, SHOW_CLIENTPORTION_ONLY and
    // what follows go right.
    const int half = int(std::size(InvoiceChecks) + 1) / 2;
    auto *first = new QVBoxLayout, *second = new QVBoxLayout;
    for (int i = 0; i < int(std::size(InvoiceChecks)); ++i)
        FInvoiceChecks << qMakePair(QString::fromLatin1(InvoiceChecks[i][0]),
                                    AddCheck(gbxInvoicePreference, i < half ? first : second, InvoiceChecks[i][0],
                                             InvoiceChecks[i][1]));
    auto *phrase = new QHBoxLayout;
    // This box sits in the phrase row, outside FColumns. Being listed in FInvoiceChecks, it still
    // follows the tab rules, but PlaceAt cannot move it and ShownInvoiceChecks does not report it.
    chkOneLinePerDay = AddCheck(gbxInvoicePreference, phrase, "SHOW_ONELINE_PERDAY", "Show one line per day with phrase");
    FInvoiceChecks << qMakePair(QStringLiteral("SHOW_ONELINE_PERDAY"), chkOneLinePerDay);
    edtPhrase = new TKTextEdit(gbxInvoicePreference);
    edtPhrase->setObjectName(QStringLiteral("edtPHRASE"));
    edtPhrase->setAccessibleName(QStringLiteral("Phrase"));
    edtPhrase->SetMaxLength(1024);
    edtPhrase->SetDataSource(dsFormats);
    edtPhrase->SetFieldName(QStringLiteral("PHRASE"));
    phrase->addWidget(edtPhrase, 1);
    chkOneLinePerDay->OnClick = [this](QObject *) { UpdatePhrase(); };
    grid->addLayout(first, 1, 0);
    grid->addLayout(second, 1, 1);
    // Left column first; ShownInvoiceChecks returns its lists in this order.
    FColumns = {first, second};
    grid->addLayout(phrase, 2, 0, 1, 2);
    // The field takes three letters rather than yes or no: X hides all provider info, Y only the
    // NPI number.
    cbxProviderInfo = AddCombo(gbxInvoicePreference, "cbxNO_PROVIDERLICENSE", "NO_PROVIDERLICENSE",
                               {QStringLiteral("Show all provider info=N"), QStringLiteral("Don't show provider info=X"),
                                QStringLiteral("Don't show provider NPI#=Y")});
    grid->addWidget(cbxProviderInfo, 3, 0, 1, 2);
    return gbxInvoicePreference;
}

// These controls are bound to fields that the invoice group edits as well, so both groups work on
// the same columns of the current record. The boxes are not added to FInvoiceChecks: the tab rules
// leave them alone, and only the group as a whole is shown or hidden.
QGroupBox *TKalmoraCustomInvoiceFormatDialogModuleForm::BuildReceiptPreference()
{
    gbxReceiptPreference = new QGroupBox(QStringLiteral("Receipt Preference"), pnlFormat);
    auto *layout = new QVBoxLayout(gbxReceiptPreference);
    AddCheck(gbxReceiptPreference, layout, "SHOW_FOOTER", "Show footer at bottom of invoice");
    AddCheck(gbxReceiptPreference, layout, "SHOW_FILENUMBER", "Show client file#");
    cbxReceiptNextAppointment = AddCombo(gbxReceiptPreference, "cbxReceiptSHOW_NEXTAPPOINTMENT", "SHOW_NEXTAPPOINTMENT",
                                         {QStringLiteral("Show next appointment including provider=Y"),
                                          QStringLiteral("Show next appointment excluding provider=Z"),
                                          QStringLiteral("Don't show next appointment=N")});
    layout->addWidget(cbxReceiptNextAppointment);
    AddCheck(gbxReceiptPreference, layout, "SHOW_FEESPLIT_PROVIDERS", "Include fee split providers");
    AddCheck(gbxReceiptPreference, layout, "SHOW_INCIDENT", "Include incident description");
    return gbxReceiptPreference;
}

TKCheckBox *TKalmoraCustomInvoiceFormatDialogModuleForm::AddCheck(QWidget *AParent, QLayout *ALayout, const char *AField,
                                                                 const char *ACaption)
{
    // The suffix keeps object names distinct where both groups have a box for one field:
    // "chkSHOW_FOOTER" and "chkSHOW_FOOTERReceipt". It relies on gbxReceiptPreference being set
    // before the receipt boxes are added.
    TKCheckBox *c = KalmoraBoundCheckBox(AParent,
                                         QStringLiteral("chk") + QString::fromLatin1(AField) +
                                             (AParent == gbxReceiptPreference ? QStringLiteral("Receipt") : QString()),
                                         QString::fromLatin1(ACaption), dsFormats, AField);
    ALayout->addWidget(c);
    return c;
}

TKComboBox *TKalmoraCustomInvoiceFormatDialogModuleForm::AddCombo(QWidget *AParent, const char *AName, const char *AField,
                                                                  const QStringList &AItems)
{
    auto *c = new TKComboBox(AParent);
    c->setObjectName(QString::fromLatin1(AName));
    // The combo has no caption label of its own in the preference groups, so the first item's text
    // before "=" names it, as in "Show all provider info".
    c->setAccessibleName(AItems.value(0).section(QLatin1Char('='), 0, 0));
    c->SetItems(AItems);
    c->SetDataSource(dsFormats);
    c->SetFieldName(QString::fromLatin1(AField));
    return c;
}

// Finds a box of the invoice group by field name. Returns null for an unknown field, and for one
// that only the receipt group would hold, so callers have to check.
TKCheckBox *TKalmoraCustomInvoiceFormatDialogModuleForm::InvoiceCheck(const QString &AField) const
{
    for (const auto &[field, check] : FInvoiceChecks)
        if (field == AField)
            return check;
    return nullptr;
}

void TKalmoraCustomInvoiceFormatDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // The records have to be open before ShowFormat runs, as it locates only in an active data set
    // with rows.
    OpenSettings(QStringLiteral("Invoice.Formats"), QStringLiteral("INVOICE_FORMAT"), dsFormats);
    pgcPages->SetActivePageIndex(0);
    // Called directly, so that the first record and its rules are in place even if setting the
    // page index raises no OnChanging.
    ShowFormat(0);
}

void TKalmoraCustomInvoiceFormatDialogModuleForm::ShowFormat(int ATab)
{
    if (ATab < 0 || ATab >= FTabs.size())
        return;
    // Adding the panel to another page's layout also makes that page its parent, which takes it
    // off the page it was on.
    FTabs[ATab]->layout()->addWidget(pnlFormat);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    pnlFormat->show();
    // A tab without its record keeps the record shown before.
    if (TDataSet *ds = dsFormats->DataSet(); ds && ds->Active() && !ds->IsEmpty())
        if (ds->Locate(QStringLiteral("ID"), ATab))
            dsFormats->Refresh();
    // Comes after the refresh because the rules end by reading the one-line box and the print
    // option, which should already hold the located record's values. It also runs when no record
    // was found, so the layout always fits the tab.
    ApplyTabRules(ATab);
}

void TKalmoraCustomInvoiceFormatDialogModuleForm::ApplyTabRules(int ATab)
{
    using namespace KalmoraCustomInvoiceFormatLocal;
    // The receipt tab swaps this group for the receipt group; the statement tab shows neither.
    gbxInvoicePreference->setVisible(NotReceiptOrStatement(ATab));
    gbxReceiptPreference->setVisible(ATab == 4);
    // The statement tab uses the same memo and the same BOTTOM_MESSAGE field as the others; only
    // the wording around it changes.
    const bool statement = ATab == 5;
    gbxMessages->setTitle(statement ? QStringLiteral("Default Phrase") : QStringLiteral("Messages"));
    lblMessage->setText(statement ? QStringLiteral("Phrase")
                                  : QStringLiteral("Print this message at the bottom of each invoice/receipt:"));
    // Header and footer stay visible but disabled outside the multiple-client tab, while the
    // condensed box disappears there.
    memHeader->setEnabled(Multiple(ATab));
    memFooter->setEnabled(Multiple(ATab));
    chkCondensed->setVisible(Multiple(ATab));
    for (const TCheckRule &rule : CheckRules)
        if (TKCheckBox *check = InvoiceCheck(QString::fromLatin1(rule.Field))) {
            // Sets the box's own flag even while the whole group is hidden; UpdatePhrase and
            // ShownInvoiceChecks read that flag.
            check->setVisible(rule.Visible(ATab));
            check->setEnabled(rule.Enabled(ATab));
        }
    cbxProviderInfo->setVisible(NotReceipt(ATab));
    cbxNextAppointment->setEnabled(NotMultiple(ATab));
    // The treating provider's place shows the office name on the payor tabs,
    // else the applied payments; the payor phone's place shows the SSN on
    // the multiple-client tab.
    PlaceAt(PayorTabs(ATab) ? QStringLiteral("INCLUDE_TREATMENTOFFICE_NAME") : QStringLiteral("SHOW_APPLIEDPAYMENTS"),
            QStringLiteral("SHOW_TREATING_PROVIDER"));
    // SHOW_SIN is not moved back on other tabs. It needs no return, since its rule hides it there,
    // and SHOW_PHONE_FAX shows only on the payor tabs, so the two are never visible together.
    if (Multiple(ATab))
        PlaceAt(QStringLiteral("SHOW_SIN"), QStringLiteral("SHOW_PHONE_FAX"));
    // Has to follow the loop over the rules, as it copies the visibility they gave the one-line
    // box.
    UpdatePhrase();
    UpdateMargins();
}

QBoxLayout *TKalmoraCustomInvoiceFormatDialogModuleForm::ColumnOf(QWidget *ABox) const
{
    for (QBoxLayout *column : FColumns)
        if (column->indexOf(ABox) >= 0)
            return column;
    return nullptr;
}

// Moves a box directly below another one, into that one's column if they differ. Nothing happens
// when either is outside the two columns or both are the same box. Repeating a call leaves the
// order as it is.
void TKalmoraCustomInvoiceFormatDialogModuleForm::PlaceAt(const QString &AField, const QString &AAtField)
{
    TKCheckBox *box = InvoiceCheck(AField);
    TKCheckBox *at = InvoiceCheck(AAtField);
    QBoxLayout *from = ColumnOf(box);
    QBoxLayout *to = ColumnOf(at);
    if (!from || !to || box == at)
        return;
    // Removing first matters when both share a column, because the target's index is read
    // afterwards. Going from tab 0 straight to tab 6, SHOW_SIN is at 7 and SHOW_PHONE_FAX at 11;
    // the removal shifts the latter to 10, and SHOW_SIN goes in at 11.
    from->removeWidget(box);
    to->insertWidget(to->indexOf(at) + 1, box);
}

// Captions of the boxes the rules leave shown, one list per column from top to bottom, so moves by
// PlaceAt are reflected. It tests isHidden rather than isVisible, which would also be false for
// each box while the form or the group is not on screen.
QList<QStringList> TKalmoraCustomInvoiceFormatDialogModuleForm::ShownInvoiceChecks() const
{
    QList<QStringList> columns;
    for (QBoxLayout *column : FColumns) {
        QStringList shown;
        for (int i = 0; i < column->count(); ++i)
            if (auto *box = qobject_cast<TKCheckBox *>(column->itemAt(i)->widget()); box && !box->isHidden())
                shown << box->Caption();
        columns << shown;
    }
    return columns;
}

void TKalmoraCustomInvoiceFormatDialogModuleForm::UpdatePhrase()
{
    // The phrase can be edited only while the box is checked, and it disappears with the box on
    // tabs 4 and 6. Neither step clears the text.
    edtPhrase->setEnabled(chkOneLinePerDay->Checked());
    edtPhrase->setVisible(!chkOneLinePerDay->isHidden());
}

void TKalmoraCustomInvoiceFormatDialogModuleForm::UpdateMargins()
{
    // Index 1 is the letterhead item. With the other item, or none, chosen both margins are
    // disabled but stay bound to their fields.
    const bool letterhead = rgpPrintOption->ItemIndex() == 1;
    edtTopMargin->setEnabled(letterhead);
    edtBottomMargin->setEnabled(letterhead);
}
