/*
 * Lists the log entries of one contact, the ContactID in the module's contexts, and edits them in
 * a modal dialog. Initialization reads the contact's name and type, shows the contact actions for
 * that type and loads the rows by the Status and OrderBy contexts, which the SHOW box and header
 * clicks change before loading again. The dialog leaves its values as pending changes of a data
 * source, and EditContactLog applies them. A new entry starts with ContextID -1, gets its row and
 * ID in ApplyDataSet, and has its reminder created last.
 */
#include "KalmoraContactLogListModule.h"
#include "Calendar/OrbelCalendars.h"
#include "Catalogue/KalmoraScreenActions.h"

#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "DateUtils.h"
#include "FieldFormat.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraCaches.h"
#include "KalmoraClasses.User.h"
#include "KalmoraCodeTableLists.h"
#include "KalmoraGlobals.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraModule.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellCheck.h"
#include "SOATransportClient.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraContactLogListModuleLocal {

using namespace KalmoraScreenActions;

const QString ContactService = QLatin1String(KalmoraServiceNames::Contact);
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
// The entry's data set is registered under this name, and ApplyDataSet recognises it by the name;
// the grid's rows go under ListName.
const QString DetailName = QStringLiteral("Detail.ContactLog");
const QString ListName = QStringLiteral("List.ContactLogs");
// The follow-up date box shows this date as "no date".
const QDate NoDate(1900, 1, 1);

// An invalid date becomes empty text, which is how Store clears a date.
QString DateText(const QDate &ADate)
{
    return ADate.isValid() ? FieldFormat::DisplayDate(ADate)
                           : QString();
}

// The contact actions: caption, shortcut, the declared action (its name and
// right), the types that show the action and the types it is enabled for.
struct TContactAction
{
    const char *Caption;
    // 0 means no shortcut.
    int Key;
    const TKalmoraScreenAction *Action;
    // Both lists hold type codes separated by commas without blanks, because HasType compares the
    // parts as they stand.
    const char *Shown;
    const char *Enabled;
};

// Shown types nullptr: the action is shown for every contact and only
// enabled by type.
const TContactAction ContactActionTable[] = {
    {"New Treatment", Qt::Key_F10, &ContactLogNewTreatment, "PT", "PT,GP"},
    {"Produce invoice", Qt::Key_F11, &ContactLogProduceInvoice, "PA,PT", "PA,PT,GP"},
    {"Payment", Qt::Key_F12, &ContactLogPayment, "PT", "PT,GP"},
    {"Activity by service", Qt::Key_F5, &ContactLogActivityByService, "PA,PT", "PT,GP,PA"},
    {"Activity by invoice", Qt::Key_F6, &ContactLogActivityByInvoice, "PA,PT", "PT,GP,PA"},
    {"Activity by payment", 0, &ContactLogActivityByPayment, nullptr, "PT,GP"},
    {"Activity by progress note", Qt::Key_F7, &ContactLogActivityByNote, "PT", "PT,GP"},
    {"Activity by document", Qt::Key_F8, &ContactLogActivityByDocument, "PT", "PT,GP"},
    {"Activity by goal", 0, &ContactLogActivityByGoal, nullptr, "PT,GP"},
    {"Schedule", 0, &ContactLogSchedule, "PT", "PT,GP"},
    {"Search appointments", 0, &ContactLogSearchAppointments, "PT", "PT,GP"},
    {"Account summary", 0, &ContactLogAccountSummary, "PT", "PT,GP"},
    {"Discharge incident", 0, &ContactLogDischarge, "PT", "PT,GP"},
    {"Print Account Statements", 0, &ContactLogAccountStatements, "PA,PT", "PA,PT"},
    {"Print Client Statements", 0, &ContactLogClientStatements, nullptr, "PT"},
    {"Print client label", 0, &ContactLogClientLabel, nullptr, "PT,GU,DR,PA,AJ,PR,LO,TL,XX"},
    {"Launch Physiotec", 0, &ContactLogHomeExercise, nullptr, "PT"},
};

// Compares whole codes, so "P" is not found in "PA,PT". An empty type matches nothing, which keeps
// the contact actions disabled while no contact has been read.
bool HasType(const char *ATypes, const QString &AType)
{
    return !AType.isEmpty() && QString::fromLatin1(ATypes).split(QLatin1Char(',')).contains(AType);
}

// Visibility and enabling are judged apart. For a GP contact New Treatment is hidden, since its
// list is "PT", while Activity by goal, without a list, is shown.
bool Shown(const TContactAction &AAction, const QString &AType)
{
    return !AAction.Shown || HasType(AAction.Shown, AType);
}

} // namespace KalmoraContactLogListModuleLocal

// ---------------------------------------------------------------------------
// The entry dialog.

TKalmoraContactLogDialogForm::TKalmoraContactLogDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraContactLogDialogForm"));
    setWindowTitle(QStringLiteral("Contact Log"));
    resize(560, 440);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("Contact Log"));
    auto *form = new QFormLayout;
    form->setContentsMargins(12, 8, 12, 8);
    root->addLayout(form, 1);
    cbxCommentCategory = new QComboBox(this);
    cbxCommentCategory->setObjectName(QStringLiteral("cbxCommentCategory"));
    cbxResponsibleParty = new QComboBox(this);
    cbxResponsibleParty->setObjectName(QStringLiteral("cbxResponsibleParty"));
    edtContactDate = new QDateEdit(this);
    edtContactDate->setObjectName(QStringLiteral("edtContactDate"));
    edtContactDate->setCalendarPopup(true);
    edtContactDate->setDisplayFormat(DateEditDisplayFormat());
    edtFollowupDate = new QDateEdit(this);
    edtFollowupDate->setObjectName(QStringLiteral("edtFollowupDate"));
    edtFollowupDate->setCalendarPopup(true);
    edtFollowupDate->setDisplayFormat(DateEditDisplayFormat());
    // QDateEdit shows its special text while the date equals the minimum, so the minimum has to be
    // NoDate. The text is a blank because an empty one turns the feature off.
    edtFollowupDate->setMinimumDate(KalmoraContactLogListModuleLocal::NoDate);
    edtFollowupDate->setSpecialValueText(QStringLiteral(" "));
    memComment = new QPlainTextEdit(this);
    memComment->setObjectName(QStringLiteral("memComment"));
    chkCompleted = new QCheckBox(QStringLiteral("Completed"), this);
    chkCompleted->setObjectName(QStringLiteral("chkCompleted"));
    chkCreateReminder = new QCheckBox(QStringLiteral("Create Reminder"), this);
    chkCreateReminder->setObjectName(QStringLiteral("chkCreateReminder"));
    form->addRow(QStringLiteral("Category"), cbxCommentCategory);
    form->addRow(QStringLiteral("Contact Date"), edtContactDate);
    form->addRow(QStringLiteral("Follow up Date"), edtFollowupDate);
    form->addRow(QStringLiteral("Responsible Party"), cbxResponsibleParty);
    form->addRow(QStringLiteral("Comment"), memComment);
    form->addRow(QString(), chkCompleted);
    form->addRow(QString(), chkCreateReminder);
    // OK goes through OKClicked, which sets mrOk after InputFault has found nothing to complain
    // about.
    btnOK = AddDialogFootButtons(this, root, [this] { OKClicked(); }).OK;
}

// Execute detaches the comment box after the modal run. Doing it here as well covers an Execute
// left by an exception, so that the spell checker does not keep an edit that is being destroyed.
TKalmoraContactLogDialogForm::~TKalmoraContactLogDialogForm()
{
    if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
        KalmoraGlobalResources->SpellCheck()->DetachEdit(memComment);
}

QDate TKalmoraContactLogDialogForm::FollowupDate() const
{
    return edtFollowupDate->date() == KalmoraContactLogListModuleLocal::NoDate ? QDate() : edtFollowupDate->date();
}

void TKalmoraContactLogDialogForm::SetFollowupDate(const QDate &ADate)
{
    edtFollowupDate->setDate(ADate.isValid() ? ADate : KalmoraContactLogListModuleLocal::NoDate);
}

// A reminder is created for the follow-up date, and EditContactLog skips it without a valid one;
// the dialog therefore asks for the date first.
QString TKalmoraContactLogDialogForm::InputFault() const
{
    if (chkCreateReminder->isChecked() && !FollowupDate().isValid())
        return QStringLiteral("Follow up date is missing.");
    return QString();
}

void TKalmoraContactLogDialogForm::OKClicked()
{
    const QString fault = InputFault();
    if (!fault.isEmpty()) {
        // The hint points at the follow-up box because that is the one field InputFault judges.
        // The dialog stays open.
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->ShowHintAt(mtWarning, edtFollowupDate, nullptr, QString(), fault);
        return;
    }
    SetModalResult(mrOk);
}

// Fills the controls from the current row of FSource. Without a row the values are all invalid and
// the dialog shows a new entry: blank category and party, today as contact date, no follow-up
// date.
void TKalmoraContactLogDialogForm::Load()
{
    using namespace KalmoraContactLogListModuleLocal;
    TDataSet *ds = FSource ? FSource->DataSet() : nullptr;
    const bool row = ds && ds->Active() && !ds->IsEmpty();
    // A missing row, a missing field and Null all come back as an invalid QVariant, so the lines
    // below have one case to handle.
    const auto value = [ds, row](const char *AField) -> QVariant {
        TField *f = row ? ds->FindField(QString::fromLatin1(AField)) : nullptr;
        return f && !f->IsNull() ? f->Value() : QVariant();
    };
    KalmoraFillCombo(cbxCommentCategory, VarToLines(CallFunc(Lookup, QStringLiteral("CommentCategory"))));
    KalmoraFillCombo(cbxResponsibleParty, VarToLines(CallFunc(Lookup, QStringLiteral("Users"))));
    // The blank entries go in after the fill and so stand at index 0. Their data is invalid, which
    // Store turns into empty text.
    cbxCommentCategory->insertItem(0, QString(), QVariant());
    cbxResponsibleParty->insertItem(0, QString(), QVariant());
    const QVariant category = value("COMMENTCATEGORY_ID"), responsible = value("RESPONSIBLE_PARTY");
    // findData answers -1 for an ID that is not in the list, and max raises that to 0, the blank
    // entry.
    cbxCommentCategory->setCurrentIndex(category.isValid() ? std::max(0, cbxCommentCategory->findData(category.toInt())) : 0);
    cbxResponsibleParty->setCurrentIndex(responsible.isValid() ? std::max(0, cbxResponsibleParty->findData(responsible.toInt()))
                                                               : 0);
    const QDate contactDate = VarToDateTime(value("CONTACT_DATE")).date();
    edtContactDate->setDate(contactDate.isValid() ? contactDate : QDate::currentDate());
    SetFollowupDate(VarToDateTime(value("FOLLOWUP_DATE")).date());
    memComment->setPlainText(VarToStr(value("COMMENT")));
    chkCompleted->setChecked(VarToStr(value("COMPLETED")) == QLatin1String("Y"));
    // The row's own name comes first; ContactName, set by RunDialog, stands in when the row is
    // missing or has no name.
    const QString name = VarToStr(value("DISPLAY_FULLNAME"));
    const QString title = QStringLiteral("Contact Log for %1").arg(name.isEmpty() ? ContactName : name);
    lblTitle->setText(title);
}

// What the user changed becomes the data source's pending values.
void TKalmoraContactLogDialogForm::Store()
{
    using namespace KalmoraContactLogListModuleLocal;
    TDataSet *ds = FSource->DataSet();
    const bool row = ds && ds->Active() && !ds->IsEmpty();
    // Compares as text and records a change where the texts differ. The texts passed in must have
    // the form AsString gives, or an untouched value would count as changed.
    const auto set = [this, ds, row](const char *AField, const QString &AText) {
        const QString field = QString::fromLatin1(AField);
        TField *f = row ? ds->FindField(field) : nullptr;
        const QString current = f && !f->IsNull() ? f->AsString() : QString();
        // Without a row there is nothing to compare with, so each value passed in is recorded,
        // blank ones included.
        if (!row || current != AText)
            FSource->SetChange(field, AText, true);
    };
    const QVariant category = cbxCommentCategory->currentData(), responsible = cbxResponsibleParty->currentData();
    set("COMMENTCATEGORY_ID", category.isValid() ? QString::number(category.toInt()) : QString());
    set("RESPONSIBLE_PARTY", responsible.isValid() ? QString::number(responsible.toInt()) : QString());
    set("CONTACT_DATE", DateText(edtContactDate->date()));
    set("FOLLOWUP_DATE", DateText(FollowupDate()));
    set("COMMENT", memComment->toPlainText());
    set("COMPLETED", BoolToYN(chkCompleted->isChecked()));
}

// ACreateReminder works both ways: it comes in telling whether the entry already has a reminder
// and goes out telling whether one is wanted. The first parameter is not used. AContactLog stays
// the caller's and has to live through the modal run.
bool TKalmoraContactLogDialogForm::Execute(int, TKDataSource *AContactLog, bool &ACreateReminder)
{
    FSource = AContactLog;
    if (!FSource)
        return false;
    FUpdating = true;
    Load();
    chkCreateReminder->setChecked(ACreateReminder);
    chkCreateReminder->setText(ACreateReminder ? QStringLiteral("Update Reminder") : QStringLiteral("Create Reminder"));
    FUpdating = false;
    if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
        KalmoraGlobalResources->SpellCheck()->AttachEdit(memComment);
    const bool ok = ShowModal() == mrOk;
    if (KalmoraGlobalResources && KalmoraGlobalResources->SpellCheck())
        KalmoraGlobalResources->SpellCheck()->DetachEdit(memComment);
    // On cancel neither the data source nor ACreateReminder has been touched.
    if (!ok)
        return false;
    Store();
    ACreateReminder = chkCreateReminder->isChecked();
    return true;
}

// ---------------------------------------------------------------------------
// The list.

TKalmoraContactLogListModule::TKalmoraContactLogListModule(QObject *AOwner)
    : TKalmoraListModule(AOwner)
{
    FUnitName = QStringLiteral("log(s)");
}

TKalmoraContactLogListModuleForm::TKalmoraContactLogListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraListModuleForm(AOwner, AParent)
{
    using namespace KalmoraContactLogListModuleLocal;
    setObjectName(QStringLiteral("KalmoraContactLogListModuleForm"));

    BuildOptionBar();
    dsContactLog = new TKDataSource(this);
    dsContactLog->setObjectName(QStringLiteral("dsContactLog"));
    dsContactLog->SetNullString(QStringLiteral("<Null>"));
    // Answers for three tags; for others AValue stays as it came in. The contact is read at the
    // time of the request, so a contact chosen later is respected.
    dsContactLog->OnRequestDefaultValue = [this](QObject *, const QString &ATag, QString &AValue) {
        if (ATag == QLatin1String("CONTACT_ID"))
            AValue = QString::number(ContactID());
        else if (ATag == QLatin1String("CONTACT_DATE"))
            AValue = DateText(QDate::currentDate());
        else if (ATag == QLatin1String("COMPLETED"))
            AValue = QStringLiteral("N");
    };

    BuildColumns();
    BuildListActions();
    // Comes last so that the separator and the contact actions follow the edit and search actions
    // in actPublics.
    BuildContactActions();
}

// Category search and the completed filter above the list.
void TKalmoraContactLogListModuleForm::BuildOptionBar()
{
    gbxOptionBar = KalmoraCodeTables::NewOptionBar(Panel1, QStringLiteral("gbxOptionBar"));
    // The cast is unchecked and relies on NewOptionBar giving the bar a QHBoxLayout.
    auto *bar = static_cast<QHBoxLayout *>(gbxOptionBar->layout());
    cbxCategory = new QComboBox(gbxOptionBar);
    bar->addWidget(KalmoraCaptionFor(cbxCategory, QStringLiteral("Category:")));
    cbxCategory->setObjectName(QStringLiteral("cbxCategory"));
    cbxCategory->setMinimumWidth(200);
    // The filter sees the combo's focus changes: entering starts a new search, leaving runs a
    // choice not yet searched.
    cbxCategory->installEventFilter(this);
    bar->addWidget(cbxCategory);
    bar->addStretch();
    cbxOption = new QComboBox(gbxOptionBar);
    bar->addWidget(KalmoraCaptionFor(cbxOption, QStringLiteral("SHOW:")));
    cbxOption->setObjectName(QStringLiteral("cbxOption"));
    // The data codes A, Y and N are what the Status context holds and what the query gets as
    // Completed.
    cbxOption->addItem(QStringLiteral("All"), QStringLiteral("A"));
    cbxOption->addItem(QStringLiteral("Complete"), QStringLiteral("Y"));
    cbxOption->addItem(QStringLiteral("Incomplete"), QStringLiteral("N"));
    bar->addWidget(cbxOption);
    connect(cbxOption, &QComboBox::activated, this, [this](int) { OptionChanged(); });
    connect(cbxCategory, &QComboBox::activated, this, [this](int) {
        // Remembered before the search, so that CategoryLeft does not search the same category
        // again when the focus moves on.
        FSearchedCategory = cbxCategory->currentText();
        if (!SearchByCategory(FSearchedCategory))
            cbxCategory->setFocus();
    });
}

// Searches the category left standing in the box. It does nothing during an update, with no
// category chosen, or when the text equals the one searched last.
void TKalmoraContactLogListModuleForm::CategoryLeft()
{
    const QString category = cbxCategory->currentIndex() >= 0 ? cbxCategory->currentText() : QString();
    if (IsUpdating() || category.isEmpty() || category == FSearchedCategory)
        return;
    FSearchedCategory = category;
    // Without a hit the focus goes back to the box, and eventFilter then empties it for a new
    // choice.
    if (!SearchByCategory(category))
        cbxCategory->setFocus();
}

void TKalmoraContactLogListModuleForm::BuildColumns()
{
    using namespace KalmoraContactLogListModuleLocal;
    const auto text = [this](const char *AName, const char *AField, const char *ACaption) {
        auto *c = grdList->AddColumn<TKDBTextColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        // Sorting in the grid is off because HeaderClicked has the server sort; editing is off
        // because entries are changed in the dialog.
        c->SetOptions(c->Options() - kcoCanSort - kcoCanEdit);
        return c;
    };
    const auto date = [this](const char *AName, const char *AField, const char *ACaption) {
        auto *c = grdList->AddColumn<TKDBDateColumn>();
        c->setObjectName(QString::fromLatin1(AName));
        c->SetFieldName(QString::fromLatin1(AField));
        c->Header()->SetCaption(QString::fromLatin1(ACaption));
        c->SetOptions(c->Options() - kcoCanSort - kcoCanEdit);
        return c;
    };
    colContactDate = date("colContactDate", "CONTACT_DATE", "Contact Date");
    colComment = text("colComment", "COMMENT", "Comment");
    colComment->SetOptions(colComment->Options() + kcoAutoSize);
    colCategory = text("colCategory", "CATEGORY", "Category");
    colFollowupDate = date("colFollowupDate", "FOLLOWUP_DATE", "Follow up Date");
    colCompleted = grdList->AddColumn<TKDBCheckBoxColumn>();
    colCompleted->setObjectName(QStringLiteral("colCompleted"));
    colCompleted->SetFieldName(QStringLiteral("COMPLETED"));
    colCompleted->Header()->SetCaption(QStringLiteral("Completed"));
    // Unlike the text and date columns, this one may be edited, so an entry can be ticked as
    // completed in the list itself.
    colCompleted->SetOptions(colCompleted->Options() - kcoCanSort + kcoCanEdit);
    colUserName = text("colUserName", "USER_NAME", "User name");
    colResponsible = text("colResponsible", "RESPONSIBLE_USER", "Responsible Party");

    grdList->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    // Combined with the incoming Accept, so a refusal made before this handler stands even if the
    // user has the right.
    grdList->OnBeforeEdit = [this](QObject *, int, int, bool &Accept) {
        Accept = Accept && Offers(KalmoraScreenActions::ContactLogEdit);
    };
    // A tick just marks the list as changed. It is sent by the next ApplyChanges, such as the one
    // at the start of LoadContactLogs or EditContactLog.
    grdList->OnEditAccept = [this](QObject *, int ACol, int, QString &, bool &Accept) {
        if (Accept && ACol >= 0 && grdList->Columns()->GetItem(ACol) == colCompleted)
            MarkChanged(ListName);
    };
    grdList->OnHeaderClick = [this](QObject *, int ACol) { HeaderClicked(ACol); };
    // The delete action has no shortcut, so the key works while the grid receives it. Setting Key
    // to 0 marks it as used.
    grdList->OnKeyDown = [this](QObject *, int &Key, TKShiftState) {
        if (Key == Qt::Key_Delete) {
            actDeleteRecords->Execute();
            Key = 0;
        }
    };
}

void TKalmoraContactLogListModuleForm::BuildListActions()
{
    using namespace KalmoraContactLogListModuleLocal;
    actNewRecord->SetHint(QStringLiteral("New contact log"));
    actNewRecord->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && ContactID() > 0 && Offers(KalmoraScreenActions::ContactLogNew));
    };
    actNewRecord->OnExecute = [this](TCustomAction *) { EditContactLog(-1); };
    actEditRecord = actPublics->Add(QStringLiteral("actEditRecord"), QStringLiteral("Edit"));
    actEditRecord->SetHint(QStringLiteral("Edit current contact log"));
    actEditRecord->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && !grdList->IsEmpty() && Offers(KalmoraScreenActions::ContactLogEdit));
    };
    // The entry comes from the ContextID context, and an ID that is not above 0 makes
    // EditContactLog start a new entry; the test for an empty grid in OnUpdate guards against
    // that.
    actEditRecord->OnExecute = [this](TCustomAction *) { EditContactLog(ContextInt("ContextID")); };
    actDeleteRecords->SetHint(QStringLiteral("Delete contact log(s)"));
    actDeleteRecords->setShortcut(QKeySequence());
    actDeleteRecords->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Offers(KalmoraScreenActions::ContactLogDelete));
    };
    actPrint->SetHint(QStringLiteral("Print contact log(s)"));
    actPrint->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && ContactID() > 0 && Offers(KalmoraScreenActions::ContactLogPrint));
    };
    // The recap is asked for by contact; the flagged rows are not among its parameters.
    actPrint->OnExecute = [this](TCustomAction *) {
        Launch(QStringLiteral("ContactLogRecap"), {QStringLiteral("ContactID")}, {ContactID()});
    };
    actSearch = actPublics->Add(QLatin1String(KalmoraScreenActions::ContactLogSearch.Action), QStringLiteral("Search"));
    actSearch->setShortcut(QKeySequence(Qt::Key_F3));
    actSearch->SetVisible(false);
    // Focusing the box is enough to start over, since eventFilter clears the old hits and the old
    // choice on the way in.
    actSearch->OnExecute = [this](TCustomAction *) { cbxCategory->setFocus(); };
}

// dsContactLog is a child of the form and is destroyed after this body has run; detaching here
// means it no longer points to the entry's data set by then.
TKalmoraContactLogListModuleForm::~TKalmoraContactLogListModuleForm()
{
    dsContactLog->SetDataSet(nullptr);
}

// Answers -1 without a module or without such a context. A context that exists but holds no number
// reads as 0, which is why callers test IDs for being above 0.
int TKalmoraContactLogListModuleForm::ContextInt(const char *AName) const
{
    TKCustomModule *module = Module();
    const QString name = QString::fromLatin1(AName);
    return module && module->ContextExists(name) ? module->GetContexts(name).toInt() : -1;
}

int TKalmoraContactLogListModuleForm::ContactID() const
{
    return ContextInt("ContactID");
}

// ---- contact actions -------------------------------------------------------------

void TKalmoraContactLogListModuleForm::BuildContactActions()
{
    using namespace KalmoraContactLogListModuleLocal;
    actPublics->Add(QStringLiteral("actSep3"), QStringLiteral("-"));
    for (const TContactAction &t : ContactActionTable) {
        // The caption is also the key of ContactActions. BindContactActions,
        // UpdateActionVisibility and the tests in ContactActionEnabled look actions up by it, so a
        // caption changed in the table has to be changed there too.
        const QString caption = QString::fromLatin1(t.Caption);
        TCustomAction *a = actPublics->Add(QLatin1String(t.Action->Action), caption);
        a->SetHint(caption);
        if (t.Key)
            a->setShortcut(QKeySequence(t.Key));
        // The lambda runs long after this loop. It copies the pointers, whose targets last for the
        // whole run, and holds its own copy of the caption.
        const TKalmoraScreenAction *declared = t.Action;
        const char *enabled = t.Enabled;
        a->OnUpdate = [this, declared, enabled, caption](TCustomAction *A) {
            A->SetEnabled(ContactActionEnabled(caption, *declared, enabled));
        };
        ContactActions.insert(caption, a);
    }
    // Has to follow the loop, because binding finds the actions in the map filled there.
    BindContactActions();
}

// An action needs an idle form, a contact type in ATypes and an action the user is offered.
// Payment is off for a PA contact, for example, because "PT,GP" does not name that type. A few
// captions add a condition of their own.
bool TKalmoraContactLogListModuleForm::ContactActionEnabled(const QString &ACaption,
                                                            const TKalmoraScreenAction &AAction, const char *ATypes)
{
    using namespace KalmoraContactLogListModuleLocal;
    bool on = !IsUpdating() && HasType(ATypes, FContactType) && Offers(AAction);
    if (ACaption == QLatin1String("New Treatment"))
        on = on && !ChargesAndNotesExclusive();
    if (ACaption == QLatin1String("Account summary") || ACaption == QLatin1String("Discharge incident")
        || ACaption == QLatin1String("Launch Physiotec"))
        on = on && ContactID() > 0;
    return on;
}

// Each action of the table runs for the contact the log is filtered on.
void TKalmoraContactLogListModuleForm::BindContactActions()
{
    const auto bind = [this](const char *ACaption, std::function<void(int)> AEffect) {
        // ACaption must be one of the table's captions: value() answers null for an unknown key
        // and the next line uses the pointer.
        TCustomAction *a = ContactActions.value(QString::fromLatin1(ACaption));
        // The contact is read when the action runs, so the binding stays right after another
        // contact has been chosen.
        a->OnExecute = [this, AEffect](TCustomAction *) { AEffect(ContactID()); };
    };
    const auto refresh = [this] {
        if (Module())
            Module()->Update();
    };
    // The list is reloaded when AddTreatments answers more than 0, and left as it is otherwise.
    bind("New Treatment", [this, refresh](int AContact) {
        if (AddTreatments(-1, -1, AContact, -1, -1) > 0)
            refresh();
    });
    bind("Produce invoice", [this](int AContact) {
        if (FContactType == QLatin1String("PT")) {
            ProduceClientInvoice(AContact);
        } else if (FContactType == QLatin1String("PA")) {
            ProducePayorInvoice(AContact, -1);
        } else {
            return;
        }
        // Notes and key information are shown anew even when the invoice dialog was cancelled,
        // because ProduceClientInvoice reports nothing back. Types other than PT and PA have
        // already returned.
        ShowNotes(AContact, FContactType, -1);
        ShowKeyInformation(AContact, -1);
    });
    bind("Payment", [this](int AContact) {
        int incident = -1;
        ProduceIncidentPayment(AContact, true, incident, nullptr);
    });
    // PA contacts go to the payor's view and the other enabled types, PT and GP, to the client's;
    // the invoice action below divides them the same way.
    bind("Activity by service", [this](int AContact) {
        if (FContactType == QLatin1String("PA"))
            OpenPayorServices(AContact, QString());
        else
            OpenClientServices(AContact, -1);
    });
    bind("Activity by invoice", [this](int AContact) {
        if (FContactType == QLatin1String("PA"))
            OpenPayorInvoices(AContact, QString());
        else
            OpenClientInvoices(AContact, -1);
    });
    bind("Activity by payment", [this](int AContact) { OpenClientPayments(AContact, -1); });
    bind("Activity by progress note", [this](int AContact) { OpenClientProgressNotes(AContact, -1, QString()); });
    bind("Activity by document", [this](int AContact) { OpenClientDocuments(AContact, -1); });
    bind("Activity by goal", [this](int AContact) { OpenClientGoals(AContact, -1); });
    bind("Schedule", [this](int AContact) { OpenSchedule(AContact, -1, -1, -1, DateToDayNumber(QDate::currentDate())); });
    bind("Search appointments", [this](int AContact) { FindAppointment(AContact, -1, -1, -1, -1, false); });
    bind("Account summary", [this](int AContact) { OpenClientAccountSummary(AContact); });
    bind("Discharge incident", [this](int AContact) { DischargeIncident(AContact, -1); });
    // The contact's place in the call depends on its type: a payor's ID goes into the first and
    // the last argument, a client's into the second. The places left over get an empty text or -1.
    bind("Print Account Statements", [this, refresh](int AContact) {
        if (FContactType == QLatin1String("PA"))
            PrintAccountStatements(QString::number(AContact), QString(), -1, AContact);
        else
            PrintAccountStatements(QString(), QString::number(AContact), -1, -1);
        refresh();
    });
    bind("Print Client Statements", [this, refresh](int AContact) {
        PrintClientStatements(QString::number(AContact), -1, -1);
        refresh();
    });
    bind("Print client label", [this](int AContact) { PrintContactLabel(AContact, -1); });
    bind("Launch Physiotec", [this](int AContact) { LaunchWibbi(AContact, -1, -1); });
}

void TKalmoraContactLogListModuleForm::ProduceClientInvoice(int AClientID)
{
    if (AClientID <= 0)
        return;
    // These locals are the dialog's starting values and also receive the user's choices; -1 stands
    // for nothing chosen.
    int division = -1, incident = -1, location = -1, provider = -1, dateOption = 0, feeType = -1;
    QDateTime start, end, invoiceDate;
    QString note;
    if (!ExecuteClientInvoiceDialog(AClientID, division, incident, location, provider, dateOption, start, end,
                                    invoiceDate, note, feeType))
        return;
    // The order differs from the dialog's: location comes after the invoice date here and before
    // the provider there. The IDs are plain ints, so the compiler would not notice two that were
    // swapped.
    ProduceClientInvoices({AClientID}, division, provider, dateOption, start, end, invoiceDate, location, note, feeType,
                          {});
}

// Called once the type has been read, and also when no contact was found. The type is then empty,
// so actions with a list of types are hidden and those without one stay.
void TKalmoraContactLogListModuleForm::UpdateActionVisibility()
{
    using namespace KalmoraContactLogListModuleLocal;
    for (const TContactAction &t : ContactActionTable)
        if (TCustomAction *a = ContactActions.value(QString::fromLatin1(t.Caption)))
            a->SetVisible(Shown(t, FContactType));
}

// ---- view ---------------------------------------------------------------------------

void TKalmoraContactLogListModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraContactLogListModuleLocal;
    TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (!AModule)
        return;
    InitColumns(ContactService, QStringLiteral("ContactLogs"));
    // Reset before the query, so that a contact that cannot be read does not appear under the name
    // and type of the one before.
    FContactName = QStringLiteral("Unknown");
    FContactType.clear();
    // The data set belongs to this function and is freed on return, so what is needed later is
    // copied into the fields.
    std::unique_ptr<TDataSet> contact(
        OpenQuery(ContactService, QStringLiteral("CONTACT_DETAIL"), {QStringLiteral("ContactID")}, {ContactID()}));
    // Without a contact neither the boxes nor the log are filled; the actions are still adjusted
    // to the empty type.
    if (!contact || contact->IsEmpty()) {
        UpdateActionVisibility();
        return;
    }
    // Takes the first name that is not empty, the full name before the short one; "Unknown" stays
    // if both are missing or blank.
    for (const char *name : {"DISPLAY_FULLNAME", "DISPLAY_NAME"})
        if (TField *f = contact->FindField(QString::fromLatin1(name)); f && !f->AsString().isEmpty()) {
            FContactName = f->AsString();
            break;
        }
    // Trimmed and raised to capitals because the codes are compared exactly: " pt " has to become
    // "PT" to match the table.
    if (TField *f = contact->FindField(QStringLiteral("CONTACT_TYPE")))
        FContactType = f->AsString().trimmed().toUpper();
    UpdateActionVisibility();
    {
        const QSignalBlocker blockOption(cbxOption), blockCategory(cbxCategory);
        const QString status = AModule->GetContexts(QStringLiteral("Status")).toString();
        // An empty Status is looked up as "A" and gives index 0, "N" gives 2, and an unknown code
        // gives -1, which the next line turns into 0.
        const int at = cbxOption->findData(status.isEmpty() ? QStringLiteral("A") : status);
        cbxOption->setCurrentIndex(at >= 0 ? at : 0);
        KalmoraFillCombo(cbxCategory, VarToLines(CallFunc(Lookup, QStringLiteral("CommentCategory"))));
        // Index -1 shows no category, and CategoryLeft takes it as nothing to search.
        cbxCategory->setCurrentIndex(-1);
    }
    LoadContactLogs();
}

void TKalmoraContactLogListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraListModuleForm::KCustomModuleFormViewActivate(Sender, AModule);
    // Without a contact the caption, notes and key information are left as they are.
    if (!AModule || ContactID() <= 0)
        return;
    ShowCaption(ContactID(), FContactName + QStringLiteral(" (Contact Logs)"), -1);
    ShowNotes(ContactID(), FContactType, -1);
    ShowKeyInformation(ContactID(), -1);
}

void TKalmoraContactLogListModuleForm::LoadContactLogs()
{
    TKCustomModule *module = Module();
    if (!module)
        return;
    // Ticks made in the grid are pending changes of the rows about to be replaced, so they are
    // sent first.
    ApplyChanges();
    QString status = module->GetContexts(QStringLiteral("Status")).toString();
    if (status.isEmpty())
        status = QStringLiteral("A");
    // OrderBy counts 0 and 1 for the contact date ascending and descending, 2 and 3 for the
    // category. A missing context gives -1, and neither header shows a sort mark.
    const int order = ContextInt("OrderBy");
    colContactDate->SetSorted(order == 0 || order == 1);
    colContactDate->SetSortKind(order == 1 ? kskDescending : kskAscending);
    colCategory->SetSorted(order == 2 || order == 3);
    colCategory->SetSortKind(order == 3 ? kskDescending : kskAscending);
    // The order travels as a parameter of its own, so the server sorts by it.
    TDataSet *rows = OpenQuery(KalmoraContactLogListModuleLocal::ContactService, QStringLiteral("ContactLogs"),
                               {QStringLiteral("ContactID"), QStringLiteral("Completed"), QStringLiteral("UserID"),
                                QStringLiteral("OrderBy")},
                               {ContactID(), status, LoginUser() ? LoginUser()->ID() : -1, order});
    // The grid lets go of the old rows before OpenList puts the new set in their place; if the
    // query gave no data set, the binding is not touched here.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(KalmoraContactLogListModuleLocal::ListName, rows, true);
}

void TKalmoraContactLogListModuleForm::ClearSearchResults()
{
    TKalmoraListModuleForm::ClearSearchResults();
}

void TKalmoraContactLogListModuleForm::HeaderClicked(int ACol)
{
    TKCustomModule *module = Module();
    if (!module || ACol < 0 || ACol >= grdList->Columns()->Count())
        return;
    TKCustomColumn *column = grdList->Columns()->GetItem(ACol);
    const int order = ContextInt("OrderBy");
    int next;
    // Each of the two headers toggles between its own pair of orders and starts ascending when the
    // other was in force: from 2, clicks on the date give 0, then 1, then 0 again. Other headers
    // return before anything is cleared.
    if (column == colContactDate)
        next = order == 0 ? 1 : 0;
    else if (column == colCategory)
        next = order == 2 ? 3 : 2;
    else
        return;
    ClearSearchResults();
    cbxCategory->setCurrentIndex(-1);
    // Set before loading, because LoadContactLogs takes both the query's order and the sort marks
    // from this context.
    module->SetContexts(QStringLiteral("OrderBy"), next);
    LoadContactLogs();
}

void TKalmoraContactLogListModuleForm::OptionChanged()
{
    TKCustomModule *module = Module();
    if (!module || IsUpdating())
        return;
    ClearSearchResults();
    cbxCategory->setCurrentIndex(-1);
    // Flags are dropped here, though not on a change of order: sorting keeps the same rows, while
    // the filter may remove flagged ones from view that a delete would still include.
    ClearSelections();
    module->SetContexts(QStringLiteral("Status"), cbxOption->currentData().toString());
    LoadContactLogs();
}

// Asks the server for the matching log IDs, makes them the search results and goes to the first.
// The answer tells the callers whether to give the focus back to the category box.
bool TKalmoraContactLogListModuleForm::SearchByCategory(const QString &ACategory)
{
    TKCustomModule *module = Module();
    if (!module || ACategory.isEmpty())
        return false;
    module->SetContexts(QStringLiteral("SearchBy"), 1);
    module->SetContexts(QStringLiteral("SearchContext"), ACategory);
    // Called with the class name, so the form's own virtual override is not used.
    TKalmoraListModuleForm::ClearSearchResults();
    // The search gets the same status filter as the list, with blank read as "A", so that its hits
    // are rows the list can show.
    QString status = module->GetContexts(QStringLiteral("Status")).toString();
    if (status.isEmpty())
        status = QStringLiteral("A");
    const QStringList ids = VarToLines(
        CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("SearchContactLogByCategory"),
                 {ContactID(), ACategory, status, ContextInt("OrderBy") == 0 ? 0 : 1}));
    for (const QString &id : ids)
        SearchResults()->Add(id.trimmed());
    return SearchFirst();
}

bool TKalmoraContactLogListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Opening and closing the drop-down moves the focus with PopupFocusReason. Without this test,
    // closing it would wipe the choice just made.
    if (AWatched == cbxCategory && AEvent->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(AEvent)->reason() != Qt::PopupFocusReason) {
        TKalmoraListModuleForm::ClearSearchResults();
        FSearchedCategory.clear();
        const QSignalBlocker block(cbxCategory);
        cbxCategory->setCurrentIndex(-1);
    }
    // The same test keeps the opening of the drop-down from counting as leaving the box and
    // starting a search.
    if (AWatched == cbxCategory && AEvent->type() == QEvent::FocusOut
        && static_cast<QFocusEvent *>(AEvent)->reason() != Qt::PopupFocusReason)
        CategoryLeft();
    if (AWatched == grdList && ListKeyStep(AEvent, [this] { OpenContact(); }))
        return true;
    return TKalmoraListModuleForm::eventFilter(AWatched, AEvent);
}

// ---- entries ---------------------------------------------------------------------------

bool TKalmoraContactLogListModuleForm::RunDialog(TKDataSource *AContactLog, bool &ACreateReminder)
{
    // A function registered for this seam takes the dialog's place, so EditContactLog can run
    // through without a window.
    if (const auto run = Seams::Find(KalmoraContactLogSeams::EntryDialog))
        return run(AContactLog, ACreateReminder);
    const auto dialog = std::make_unique<TKalmoraContactLogDialogForm>(this);
    // Gives the title a name when the entry has no row yet, as with a new one.
    dialog->ContactName = FContactName;
    return dialog->Execute(ContactID(), AContactLog, ACreateReminder);
}

// One path serves new and existing entries: open the entry's data set, run the dialog, apply the
// pending values, reload the list and then create the reminder. An ALogID of 0 or below means a
// new entry.
void TKalmoraContactLogListModuleForm::EditContactLog(int ALogID)
{
    using namespace KalmoraContactLogListModuleLocal;
    TKCustomModule *module = Module();
    if (!module || ContactID() <= 0)
        return;
    // Sends pending ticks from the list first, so the entry read next already contains them.
    ApplyChanges();
    TDataSet *entry = OpenQuery(ContactService, QStringLiteral("CONTACTLOG_DETAIL"), {QStringLiteral("LogID")},
                                {ALogID > 0 ? ALogID : -1});
    if (!entry)
        return;
    // Registering the set under DetailName is what lets ApplyChanges and ApplyDataSet deal with
    // it.
    AddDataSource(DetailName, dsContactLog, entry);
    bool reminder = false;
    // An entry that already has a reminder opens with the box ticked, and the dialog then words it
    // as an update.
    if (ALogID > 0 && !entry->IsEmpty())
        reminder = entry->FieldByName(QStringLiteral("REMINDED"))->AsString() == QLatin1String("Y");
    if (!RunDialog(dsContactLog, reminder)) {
        // Both go on cancel: the pending values in the data source and the change noted for the
        // set, so a later ApplyChanges has nothing to send for this entry.
        dsContactLog->CancelChanges();
        ForgetChange(DetailName);
        return;
    }
    // The entry's save, its new ID and its reminder go under the action.
    TSOAActionScope action(
        (ALogID > 0 ? KalmoraScreenActions::ContactLogEdit : KalmoraScreenActions::ContactLogNew).Name());
    // ApplyDataSet takes a ContextID below 1 as the sign of a new entry, so this has to come
    // before ApplyChanges. Without it the ID of the row last shown would still stand there, and no
    // new row would be made.
    if (ALogID <= 0)
        SetContextID(-1);
    // An entry confirmed without a change is not marked and so not saved, yet its reminder can
    // still be renewed below.
    if (dsContactLog->Modified())
        MarkChanged(DetailName);
    ApplyChanges();
    // Read after the save, when PrepareNewContactLog has put a new entry's ID into the context; an
    // existing entry still has its own ID there.
    const int logID = ContextInt("ContextID");
    QDate followup;
    // The date is taken from the applied data set, not from the dialog, and before Update reloads
    // the module.
    if (TDataSet *ds = DataSetByName(DetailName); ds && !ds->IsEmpty())
        followup = VarToDateTime(ds->FieldByName(QStringLiteral("FOLLOWUP_DATE"))->Value()).date();
    module->Update();
    // The reminder needs the user's wish, a valid date and the ID of an entry; if one is missing
    // the entry stays saved without it.
    if (reminder && followup.isValid() && logID > 0)
        CreateReminder(logID, followup);
}

// Makes no tests of its own: the caller passes an ID above 0 and a valid date.
void TKalmoraContactLogListModuleForm::CreateReminder(int ALogID, const QDate &AFollowupDate)
{
    CallFunc(KalmoraContactLogListModuleLocal::ContactService, QStringLiteral("CreateContactLogReminder"),
             {ALogID, NextFiveMinuteMark(AFollowupDate, Now())});
}

void TKalmoraContactLogListModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled)
{
    TKalmoraListModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
    // A new entry has no row for the pending values to go into, so one is added here. That sets
    // ContextID to the new ID, and a second pass does not add another row.
    if (ADataSetName == KalmoraContactLogListModuleLocal::DetailName && ADataSet && ContextInt("ContextID") < 1)
        PrepareNewContactLog(ADataSet);
}

// The ID is fetched from the sequence before the row is added, so the client knows the key without
// reading the row back. The other values are starting values, which the user's pending changes may
// replace.
void TKalmoraContactLogListModuleForm::PrepareNewContactLog(TDataSet *ADataSet)
{
    const int id = VarToInt(
        CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"), {QStringLiteral("SEQ_CONTACTLOG"), 1}));
    ADataSet->Append();
    ADataSet->FieldByName(QStringLiteral("ID"))->SetAsInteger(id);
    ADataSet->FieldByName(QStringLiteral("CONTACT_DATE"))->SetAsDateTime(QDateTime(QDate::currentDate(), QTime(0, 0)));
    ADataSet->FieldByName(QStringLiteral("CONTACT_ID"))->SetAsInteger(ContactID());
    // Without a logged-in user the entry is recorded under user 0.
    ADataSet->FieldByName(QStringLiteral("USER_ID"))->SetAsInteger(LoginUser() ? LoginUser()->ID() : 0);
    ADataSet->FieldByName(QStringLiteral("COMPLETED"))->SetAsString(QStringLiteral("N"));
    ADataSet->Post();
    // Set after Post; this is how the new ID gets back to EditContactLog.
    SetContextID(id);
}

// Archives the entries through an action call tied to the delete right. False means that the
// question was declined or could not be asked, and no call was made.
bool TKalmoraContactLogListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the log(s)?")))
        return false;
    CallAction(KalmoraScreenActions::ContactLogDelete, QLatin1String(KalmoraServiceNames::Housekeeping),
               QLatin1String(KalmoraFunctionNames::ArchiveRecord),
               {QLatin1String(KalmoraRecordTags::ContactLog), AIDs});
    return true;
}

// Opens the screen that belongs to the contact's type. Types without a branch, GU and LO for
// instance, open nothing.
void TKalmoraContactLogListModuleForm::OpenContact()
{
    const int contact = ContactID();
    if (contact <= 0)
        return;
    if (FContactType == QLatin1String("PT"))
        OpenClient(contact, -1);
    else if (FContactType == QLatin1String("PA"))
        OpenPayor(contact);
    else if (FContactType == QLatin1String("GP"))
        OpenGroup(contact);
    else if (FContactType == QLatin1String("DR"))
        OpenDoctor(contact);
    else if (FContactType == QLatin1String("PR"))
        OpenProvider(contact);
    else if (FContactType == QLatin1String("XX"))
        OpenOtherContact(contact);
}

void TKalmoraContactLogListModuleForm::GetHotKeys(QString &AText)
{
    TKalmoraListModuleForm::GetHotKeys(AText);
    if (FContactType == QLatin1String("PT"))
        AText += QStringLiteral("  <b>Enter</b> [Client details]");
    else if (FContactType == QLatin1String("PA"))
        AText += QStringLiteral("  <b>Enter</b> [Payor details]");
}

// OptionID picks the step: 0 names the current contact, 1 answers the contacts to choose from, 3
// takes the choice. Other numbers leave the base's answer as it is.
bool TKalmoraContactLogListModuleForm::ModuleOptions(int OptionID, QString &AOption, int &AImageIndex)
{
    bool result = TKalmoraListModuleForm::ModuleOptions(OptionID, AOption, AImageIndex);
    switch (OptionID) {
    case 0:
        // The form is name=ID, so a contact 12 whose name could not be read gives "Unknown=12".
        AOption = FContactName + QLatin1Char('=') + QString::number(ContactID());
        break;
    case 1:
        // The choices stay within the current contact's type: clients and groups come from the
        // cache, doctors and the other types from the lookup service.
        if (FContactType == QLatin1String("PT") || FContactType == QLatin1String("GP"))
            AOption = Caches() ? Caches()->LookupClientGroupNames(FContactType) : QString();
        else if (FContactType == QLatin1String("DR"))
            AOption = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Doctors")));
        else
            AOption = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("Contact"), {FContactType}));
        break;
    case 3: {
        QString name, value;
        const int chosen = ParseOption(AOption, name, value);
        // An option without a usable ID, or the contact already shown, causes no reload.
        if (chosen > 0 && chosen != ContactID() && Module()) {
            Module()->SetContexts(QStringLiteral("ContactID"), chosen);
            // For a client the user's schedule settings follow the choice, and the last location
            // goes back to 0.
            if (FContactType == QLatin1String("PT") && LoginUser()) {
                LoginUser()->SetScheduleLastClientID(chosen);
                LoginUser()->SetScheduleLastLocationID(0);
            }
            // Runs after the context is set, so the reload reads the new contact's name, type and
            // log.
            Module()->Update();
        }
        break;
    }
    default:
        break;
    }
    return result;
}

namespace KalmoraContactLogListModuleLocal {
// Constructed at program start for its effect of registering the module type; nothing refers to it
// by name, and removing it would leave the module unregistered.
const TKalmoraModuleRegistrar<TKalmoraContactLogListModule> Registrar;
} // namespace KalmoraContactLogListModuleLocal
