/*
 * Collects the recipient and contact-log choices of a fax and copies them to and from a fax job.
 * Picking a list entry fills the name and number edits, which stay editable; SaveTo reads those
 * edits, so a manual correction wins over the list. SetRecipients belongs before LoadFrom, which
 * accepts a recipient index only within the current list. Changes to the recipient details, the
 * log check box and the responsible party run through Changed to the OnChange callback.
 */
#include "Kit/KalmoraFaxRecipientPanel.h"
#include "Calendar/OrbelCalendars.h"

#include "Kit/KalmoraFaxReport.h"
#include "ListControls/OrbelComboBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TKalmoraFaxRecipientPanel::TKalmoraFaxRecipientPanel(QWidget *AParent)
    : QWidget(AParent)
{
    setObjectName(QStringLiteral("pnlFax"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    grpRecipientInfo = new QGroupBox(QStringLiteral(" Recipient Info "), this);
    grpRecipientInfo->setObjectName(QStringLiteral("grpRecipientInfo"));
    auto *info = new QGridLayout(grpRecipientInfo);
    cbxRecipient = new QComboBox(grpRecipientInfo);
    cbxRecipient->setObjectName(QStringLiteral("cbxRecipient"));
    edtRecipientName = new QLineEdit(grpRecipientInfo);
    edtRecipientName->setObjectName(QStringLiteral("edtRecipientName"));
    edtRecipientName->setMaxLength(MaxNameLength);
    // The edit gets no validator or length limit, so that ChooseRecipient can show an overlong
    // stored number whole.
    edtFaxNumber = new QLineEdit(grpRecipientInfo);
    edtFaxNumber->setObjectName(QStringLiteral("edtFaxNumber"));
    lblFaxNote = new QLabel(QStringLiteral("(Must be exactly 10 digits)"), grpRecipientInfo);
    memComment = new QPlainTextEdit(grpRecipientInfo);
    memComment->setObjectName(QStringLiteral("memComment"));
    memComment->setMinimumHeight(60);
    info->addWidget(new QLabel(QStringLiteral(" Fax Recipient"), grpRecipientInfo), 0, 0);
    info->addWidget(cbxRecipient, 0, 1, 1, 2);
    info->addWidget(new QLabel(QStringLiteral(" Recipient Name"), grpRecipientInfo), 1, 0);
    info->addWidget(edtRecipientName, 1, 1, 1, 2);
    info->addWidget(new QLabel(QStringLiteral(" Recipient Fax #"), grpRecipientInfo), 2, 0);
    info->addWidget(edtFaxNumber, 2, 1);
    info->addWidget(lblFaxNote, 2, 2);
    info->addWidget(new QLabel(QStringLiteral("Fax Comment"), grpRecipientInfo), 3, 0, Qt::AlignTop);
    info->addWidget(memComment, 3, 1, 1, 2);
    info->setColumnStretch(1, 1);
    root->addWidget(grpRecipientInfo);

    chkAddToContactLog = new QCheckBox(QStringLiteral(" Add to Contact Log"), this);
    chkAddToContactLog->setObjectName(QStringLiteral("chkAddToContactLog"));
    root->addWidget(chkAddToContactLog);

    grpContactLog = new QGroupBox(QStringLiteral(" Contact Log Info "), this);
    grpContactLog->setObjectName(QStringLiteral("grpContactLog"));
    auto *log = new QGridLayout(grpContactLog);
    cbxCategory = new TKComboBox(grpContactLog);
    cbxCategory->setObjectName(QStringLiteral("cbxCategory"));
    cbxCategory->SetStyle(kbsDropdownList);
    cbxResponsibleParty = new TKComboBox(grpContactLog);
    cbxResponsibleParty->setObjectName(QStringLiteral("cbxResponsibleParty"));
    cbxResponsibleParty->SetStyle(kbsDropdownList);
    edtFollowupDate = new QDateEdit(grpContactLog);
    edtFollowupDate->setObjectName(QStringLiteral("edtFollowupDate"));
    edtFollowupDate->setCalendarPopup(true);
    edtFollowupDate->setDisplayFormat(DateEditDisplayFormat());
    chkCreateReminder = new QCheckBox(QStringLiteral(" Create reminder"), grpContactLog);
    chkCreateReminder->setObjectName(QStringLiteral("chkCreateReminder"));
    chkCompleted = new QCheckBox(QStringLiteral(" Completed"), grpContactLog);
    chkCompleted->setObjectName(QStringLiteral("chkCompleted"));
    log->addWidget(new QLabel(QStringLiteral(" Category"), grpContactLog), 0, 0);
    // The library's combos keep the width they were given.
    cbxCategory->setFixedSize(240, 22);
    cbxResponsibleParty->setFixedSize(240, 22);
    log->addWidget(cbxCategory, 0, 1, 1, 2, Qt::AlignLeft);
    log->addWidget(new QLabel(QStringLiteral(" Responsible Party"), grpContactLog), 1, 0);
    log->addWidget(cbxResponsibleParty, 1, 1, 1, 2, Qt::AlignLeft);
    log->addWidget(new QLabel(QStringLiteral(" Follow-up Date"), grpContactLog), 2, 0);
    log->addWidget(edtFollowupDate, 2, 1);
    log->addWidget(chkCreateReminder, 3, 1);
    log->addWidget(chkCompleted, 3, 2);
    log->setColumnStretch(2, 1);
    root->addWidget(grpContactLog);
    root->addStretch(1);

    // activated fires for a user's choice only, not for setCurrentIndex. LoadFrom can therefore
    // select an entry without the list overwriting the job's own name and number, and
    // ChooseRecipient does not call itself again.
    connect(cbxRecipient, qOverload<int>(&QComboBox::activated), this, [this](int i) { ChooseRecipient(i); });
    connect(edtRecipientName, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(edtFaxNumber, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(memComment, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
    // toggled also fires when code changes the state, so ShowContactLog can reach OnChange through
    // here.
    connect(chkAddToContactLog, &QCheckBox::toggled, this, [this](bool on) {
        grpContactLog->setEnabled(on);
        Changed();
    });
    cbxResponsibleParty->OnChangeValue = [this](QObject *, const QString &, const QString &) { Changed(); };
}

void TKalmoraFaxRecipientPanel::Changed()
{
    // Calling an empty std::function throws, and a panel without a listener is allowed. Setting
    // the edits from code emits textChanged too, so the callback can run while LoadFrom has filled
    // only part of the panel.
    if (OnChange)
        OnChange();
}

void TKalmoraFaxRecipientPanel::SetRecipients(const QStringList &ALines, bool AExtraItem)
{
    cbxRecipient->clear();
    for (const QString &line : ALines) {
        // Splits at the first "=": "Clinic=2175550142" shows "Clinic" and keeps "2175550142" as
        // item data. A line without "=" becomes an entry with an empty number. The extra item goes
        // last, so an item's index equals its line's index.
        const int eq = line.indexOf(u'=');
        cbxRecipient->addItem(eq < 0 ? line : line.left(eq), eq < 0 ? QString() : line.mid(eq + 1));
    }
    if (AExtraItem)
        cbxRecipient->addItem(ALines.isEmpty() ? QStringLiteral("<Please specify a recipient>")
                                               : QStringLiteral("<Please specify a different recipient>"),
                              QString());
    // Without a list of its own the combo only says what to do.
    cbxRecipient->setPlaceholderText(ALines.isEmpty() ? QStringLiteral("<Please specify a recipient>")
                                                      : QStringLiteral("<Please specify a different recipient>"));
    // Adding items to an empty combo can select the first one. Resetting to -1 leaves nobody
    // chosen and lets the placeholder show.
    cbxRecipient->setCurrentIndex(-1);
    cbxRecipient->setEnabled(!ALines.isEmpty());
    QPalette p = cbxRecipient->palette();
    // An empty list gets a pale yellow field. Otherwise the colour comes from the panel's own
    // palette, which undoes the yellow when the list is filled later.
    p.setColor(QPalette::Base, ALines.isEmpty() ? QColor(0xff, 0xff, 0xe1) : palette().color(QPalette::Base));
    cbxRecipient->setPalette(p);
}

QString TKalmoraFaxRecipientPanel::RecipientValue(int AIndex) const
{
    return cbxRecipient->itemData(AIndex).toString();
}

int TKalmoraFaxRecipientPanel::RecipientCount() const
{
    // Includes the extra item: three lines with AExtraItem count as four.
    return cbxRecipient->count();
}

void TKalmoraFaxRecipientPanel::ChooseRecipient(int AIndex)
{
    if (AIndex < 0 || AIndex >= cbxRecipient->count())
        return;
    // After a user's choice the index is already current; this line serves calls made from code.
    if (cbxRecipient->currentIndex() != AIndex)
        cbxRecipient->setCurrentIndex(AIndex);
    const QString value = RecipientValue(AIndex);
    // An empty value alone does not mark the extra item, because a listed recipient may lack a
    // number. Only an empty value together with a text starting with "<" leaves the name empty.
    QString name;
    // The extra item stands for nobody yet: it clears the name.
    if (!value.isEmpty() || !cbxRecipient->itemText(AIndex).startsWith(u'<')) {
        name = cbxRecipient->itemText(AIndex);
        // Drops a prefix up to the first colon: "Pharmacy: Main Street" becomes " Main Street",
        // and the loop below removes the leading space before the length is cut.
        const int colon = name.indexOf(u':');
        if (colon >= 0)
            name = name.mid(colon + 1);
        while (!name.isEmpty() && name.front().isSpace())
            name.remove(0, 1);
    }
    edtRecipientName->setText(name.left(MaxNameLength).trimmed());
    // The edit takes the ten digits the gateway is sent after its "1": a
    // stored number with that leading 1 loses it; any other longer number is
    // shown whole (never cut to another number) and must be corrected.
    QString digits = TKalmoraCustomFaxReport::FaxDigits(value);
    // "1 (217) 555-0142" gives the eleven digits "12175550142" and is shown as "2175550142". The
    // extra item has no digits, so it clears the number.
    if (digits.size() == 11 && digits.startsWith(u'1'))
        digits.remove(0, 1);
    edtFaxNumber->setText(digits);
    // setText emits nothing when the text stays the same, so this call makes sure a choice is
    // reported. One choice can therefore run OnChange several times.
    Changed();
}

void TKalmoraFaxRecipientPanel::ShowContactLog(bool AVisible, bool AChecked)
{
    chkAddToContactLog->setVisible(AVisible);
    grpContactLog->setVisible(AVisible);
    chkAddToContactLog->setChecked(AChecked);
    // Set directly because setChecked emits no toggled when the state does not change, which would
    // leave the group's enabled state out of step.
    grpContactLog->setEnabled(AChecked);
}

bool TKalmoraFaxRecipientPanel::ContactLogEnabled() const
{
    // isHidden() looks at the group's own flag, so the answer holds even before the panel is on
    // screen, when isVisible() would still be false. isEnabled() also turns false when a parent is
    // disabled.
    return !grpContactLog->isHidden() && grpContactLog->isEnabled();
}

void TKalmoraFaxRecipientPanel::SetCategories(const QStringList &ALines, int ASelected)
{
    cbxCategory->SetItems(ALines);
    // Zero and negative IDs mean no selection, which covers the -1 that CategoryID returns for
    // none.
    if (ASelected > 0)
        cbxCategory->SetAsInteger(ASelected);
}

void TKalmoraFaxRecipientPanel::SetResponsibleParties(const QStringList &ALines, int ASelected)
{
    cbxResponsibleParty->SetItems(ALines);
    if (ASelected > 0)
        cbxResponsibleParty->SetAsInteger(ASelected);
}

int TKalmoraFaxRecipientPanel::CategoryID() const
{
    bool ok = false;
    const int id = cbxCategory->AsValue().toInt(&ok);
    // The value counts only if it is a number and ValueExists() confirms it. None is -1 here but 0
    // in ResponsiblePartyID; LoadFrom's tests for IDs above zero skip both.
    return ok && cbxCategory->ValueExists() ? id : -1;
}

int TKalmoraFaxRecipientPanel::ResponsiblePartyID() const
{
    bool ok = false;
    const int id = cbxResponsibleParty->AsValue().toInt(&ok);
    return ok && cbxResponsibleParty->ValueExists() ? id : 0;
}

// Puts the job's own name and number into the edits instead of deriving them from the selected
// entry. AddToContactLog is not read here; ShowContactLog sets that check box.
void TKalmoraFaxRecipientPanel::LoadFrom(const TKalmoraCustomFaxReport &AJob)
{
    // An index outside the list, such as the job's default -1, leaves the current selection alone.
    if (AJob.RecipientIndex >= 0 && AJob.RecipientIndex < cbxRecipient->count())
        cbxRecipient->setCurrentIndex(AJob.RecipientIndex);
    edtRecipientName->setText(AJob.RecipientName);
    edtFaxNumber->setText(AJob.RecipientFax);
    // "<N/A>" is what an empty comment was sent as, not something the user typed.
    memComment->setPlainText(AJob.Comment == QLatin1String("<N/A>") ? QString() : AJob.Comment);
    if (AJob.ContactLogCategoryID > 0)
        cbxCategory->SetAsInteger(AJob.ContactLogCategoryID);
    if (AJob.ResponsiblePartyID > 0)
        cbxResponsibleParty->SetAsInteger(AJob.ResponsiblePartyID);
    edtFollowupDate->setDate(AJob.FollowupDate.isValid() ? AJob.FollowupDate : QDate::currentDate());
    chkCreateReminder->setChecked(AJob.CreateReminder);
    chkCompleted->setChecked(AJob.Completed);
}

void TKalmoraFaxRecipientPanel::SaveTo(TKalmoraCustomFaxReport &AJob) const
{
    AJob.RecipientIndex = cbxRecipient->currentIndex();
    AJob.RecipientName = edtRecipientName->text().trimmed();
    // Stored as typed apart from outer spaces; punctuation stays in.
    AJob.RecipientFax = edtFaxNumber->text().trimmed();
    // A comment of blanks only is stored as "<N/A>", which LoadFrom turns back into an empty edit.
    // Any other comment keeps its spaces and line breaks.
    AJob.Comment = memComment->toPlainText().trimmed().isEmpty() ? QStringLiteral("<N/A>") : memComment->toPlainText();
    // A ticked box does not count while the group is hidden. The category, party, date and
    // reminder below are saved regardless, so readers of the job should look at this flag first.
    AJob.AddToContactLog = ContactLogEnabled() && chkAddToContactLog->isChecked();
    AJob.ContactLogCategoryID = CategoryID();
    AJob.ResponsiblePartyID = ResponsiblePartyID();
    AJob.FollowupDate = edtFollowupDate->date();
    AJob.CreateReminder = chkCreateReminder->isChecked();
    AJob.Completed = chkCompleted->isChecked();
}
