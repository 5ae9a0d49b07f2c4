/*
 * Runs the modal editor for one library paragraph: description, target category, text, privacy and
 * associated fees. Execute loads the controls through service queries while FUpdating holds back
 * the category handlers, shows the form, and on OK lets Store save the paragraph first and its fee
 * rows second, because those rows need the paragraph's ID. The fee grid is the working copy: FFees
 * keeps the rows as they were read and is brought into line with the grid only when storing.
 * CheckInput guards the OK button, so Store runs on input that has passed it.
 */
#include "Clinical/KalmoraParagraphDialog.h"

#include "DB.h"
#include "Finally.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "RichTextConvert.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraSpellingDialog.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QComboBox>
#include <QHash>
#include <QHeaderView>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraParagraphDialogLocal {
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
} // namespace KalmoraParagraphDialogLocal

TKalmoraParagraphDialogForm::TKalmoraParagraphDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraParagraphDialogForm"));
    setWindowTitle(QStringLiteral("New Paragraph/Category"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(6);
    AddDialogTitleStrip(this, root, QStringLiteral("New Paragraph/Category"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 0, 16, 0);
    root->addLayout(body, 1);

    auto *row = new QHBoxLayout;
    edtDescription = new QLineEdit(this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    edtDescription->setMaxLength(128);
    auto *caption = new QLabel(QStringLiteral("Description"), this);
    caption->setBuddy(edtDescription);
    row->addWidget(caption);
    row->addWidget(edtDescription, 1);
    body->addLayout(row);

    BuildCategoryGroup(body);

    edtParagraph = new QTextEdit(this);
    edtParagraph->setObjectName(QStringLiteral("edtParagraph"));
    edtParagraph->setAcceptRichText(true);
    auto *textCaption = new QLabel(QStringLiteral("Paragraph Text:"), this);
    textCaption->setBuddy(edtParagraph);
    body->addWidget(textCaption);
    body->addWidget(edtParagraph, 1);
    chkParagraphPrivate = new QCheckBox(QStringLiteral("This paragraph is available to this therapist only "), this);
    chkParagraphPrivate->setObjectName(QStringLiteral("chkParagraphPrivate"));
    body->addWidget(chkParagraphPrivate);
    BuildFees(body);

    auto *buttonRow = new QHBoxLayout;
    root->addLayout(buttonRow);
    btnSpellCheck = new QPushButton(QStringLiteral("Spell Check"), this);
    btnSpellCheck->setObjectName(QStringLiteral("btnSpellCheck"));
    // Starts hidden; Execute hands the button to the spelling scope for the time the dialog is
    // shown.
    btnSpellCheck->setVisible(false);
    buttonRow->addSpacing(16);
    buttonRow->addWidget(btnSpellCheck);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, buttonRow, QMargins(16, 0, 16, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(560, 520);

    // Connected last, because the handlers use the controls built above.
    ConnectChoices();
}

// Defined here, where DB.h is included, because the header only forward-declares TDataSet and the
// unique_ptr in FFees needs the complete type to delete it.
TKalmoraParagraphDialogForm::~TKalmoraParagraphDialogForm() = default;

// Where the paragraph goes: an existing category or a new one, and whether
// the category is the therapist's own.
void TKalmoraParagraphDialogForm::BuildCategoryGroup(QVBoxLayout *ABody)
{
    grpCategory = new QGroupBox(QStringLiteral("Category"), this);
    grpCategory->setObjectName(QStringLiteral("grpCategory"));
    auto *grid = new QGridLayout(grpCategory);
    rbExistingCategory = new QRadioButton(QStringLiteral("Place in an existing category"), grpCategory);
    rbExistingCategory->setObjectName(QStringLiteral("rbExistingCategory"));
    rbNewCategory = new QRadioButton(QStringLiteral("Place in a new category"), grpCategory);
    rbNewCategory->setObjectName(QStringLiteral("rbNewCategory"));
    cbxCategory = new TKComboBox(grpCategory);
    cbxCategory->setObjectName(QStringLiteral("cbxCategory"));
    cbxCategory->SetStyle(kbsDropdownList);
    cbxCategory->setMinimumWidth(220);
    edtNewCategory = new QLineEdit(grpCategory);
    edtNewCategory->setObjectName(QStringLiteral("edtNewCategory"));
    edtNewCategory->setMaxLength(128);
    chkCategoryPrivate = new QCheckBox(QStringLiteral("This category is available to this therapist only"), grpCategory);
    chkCategoryPrivate->setObjectName(QStringLiteral("chkCategoryPrivate"));
    grid->addWidget(rbExistingCategory, 0, 0);
    grid->addWidget(cbxCategory, 0, 1);
    grid->addWidget(rbNewCategory, 1, 0);
    grid->addWidget(edtNewCategory, 1, 1);
    grid->addWidget(chkCategoryPrivate, 2, 1);
    grid->setColumnStretch(1, 1);
    ABody->addWidget(grpCategory);
}

// OK checks before closing; a private category makes its paragraph private;
// each category choice enables its own box.
void TKalmoraParagraphDialogForm::ConnectChoices()
{
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (CheckInput())
            SetModalResult(mrOk);
    });
    // This works in one direction only: unticking the category leaves the paragraph's own box as
    // it is. The handler does not look at FUpdating, so it also runs while a paragraph is being
    // loaded.
    connect(chkCategoryPrivate, &QCheckBox::toggled, this, [this](bool AChecked) {
        if (AChecked)
            chkParagraphPrivate->setChecked(true);
    });
    // While FUpdating is set only the enabling happens. The reset in ExistingCategoryChosen is for
    // a choice made by the user and would wipe values that are just being loaded.
    connect(rbExistingCategory, &QRadioButton::toggled, this, [this](bool AChecked) {
        if (AChecked && !FUpdating)
            ExistingCategoryChosen();
        cbxCategory->setEnabled(AChecked);
    });
    connect(rbNewCategory, &QRadioButton::toggled, this, [this](bool AChecked) {
        if (AChecked && !FUpdating)
            NewCategoryChosen();
        edtNewCategory->setEnabled(AChecked);
    });
    // A warning shown by CheckInput at the category box is out of date once another item is
    // picked.
    cbxCategory->OnListItemChange = [this](QObject *, const QString &) { HideHint(); };
}

void TKalmoraParagraphDialogForm::BuildFees(QVBoxLayout *ABody)
{
    lblFees = new QLabel(QStringLiteral("Associated fees:"), this);
    pnlFees = new QWidget(this);
    pnlFees->setObjectName(QStringLiteral("pnlFees"));
    auto *layout = new QVBoxLayout(pnlFees);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    btnAddFee = new QToolButton(pnlFees);
    btnAddFee->setObjectName(QStringLiteral("btnAddFee"));
    btnAddFee->setText(QStringLiteral("+"));
    btnAddFee->setToolTip(QStringLiteral("Add fee"));
    btnDeleteFee = new QToolButton(pnlFees);
    btnDeleteFee->setObjectName(QStringLiteral("btnDeleteFee"));
    btnDeleteFee->setText(QStringLiteral("-"));
    btnDeleteFee->setToolTip(QStringLiteral("Delete fee"));
    bar->addWidget(btnAddFee);
    bar->addWidget(btnDeleteFee);
    bar->addStretch(1);
    layout->addLayout(bar);
    grdFees = new QTableWidget(0, 3, pnlFees);
    grdFees->setObjectName(QStringLiteral("grdFees"));
    grdFees->setHorizontalHeaderLabels({QStringLiteral("Fee Code"), QStringLiteral("Description"), QStringLiteral("Units")});
    grdFees->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grdFees->setMinimumHeight(110);
    lblFees->setBuddy(grdFees);
    layout->addWidget(grdFees);
    ABody->addWidget(lblFees);
    ABody->addWidget(pnlFees);
    connect(btnAddFee, &QToolButton::clicked, this, [this] {
        // The row gets its ID from the sequence when it is added, not when it is saved, so
        // StoreFees can tell new rows from stored ones by ID alone. Cancelling the dialog simply
        // leaves that number unused.
        const int id = VarToInt(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                         {QStringLiteral("SEQ_PARAGRAPHFEE"), 1}));
        AddFeeRow(id, 0, 1, QString());
        grdFees->setCurrentCell(grdFees->rowCount() - 1, 0);
        UpdateFeeButtons();
    });
    connect(btnDeleteFee, &QToolButton::clicked, this, [this] {
        if (grdFees->currentRow() >= 0)
            grdFees->removeRow(grdFees->currentRow());
        UpdateFeeButtons();
    });
}

// Must run after each change to the number of rows, because deleting is allowed only while the
// grid has a row. Without the fee setting the grid and both buttons stay disabled, though the rows
// are still shown.
void TKalmoraParagraphDialogForm::UpdateFeeButtons()
{
    grdFees->setEnabled(FEnableAssciateFee);
    btnAddFee->setEnabled(FEnableAssciateFee);
    btnDeleteFee->setEnabled(FEnableAssciateFee && grdFees->rowCount() > 0);
}

// Appends one grid row made of live widgets: the combo holds the fee ID as item data and the row
// ID as a property, and the spin box holds the units. StoreFees reads these widgets back, so the
// column order 0, 1, 2 must match there.
void TKalmoraParagraphDialogForm::AddFeeRow(int AID, int AFeeID, int AUnits, const QString &ADescription)
{
    const int row = grdFees->rowCount();
    grdFees->insertRow(row);
    auto *fee = new QComboBox(grdFees);
    const QStringList lines = VarToLines(LookUpFees(-1, true));
    // The blank first entry carries fee ID 0, which StoreFees takes as no fee chosen.
    fee->addItem(QString(), 0);
    for (const QString &line : lines) {
        // The ID follows the last equals sign, so a name may contain one itself: "Visit=long=42"
        // gives the text "Visit=long" and the ID 42.
        const qsizetype eq = line.lastIndexOf(u'=');
        fee->addItem(line.left(eq), VarToInt(line.mid(eq + 1)));
    }
    // findData returns -1 for an ID that is not in the list; max turns that into 0, the blank
    // entry.
    fee->setCurrentIndex(std::max(0, fee->findData(AFeeID)));
    fee->setProperty("RowID", AID);
    grdFees->setCellWidget(row, 0, fee);
    auto *description = new QTableWidgetItem(ADescription);
    // The description follows from the chosen fee, so it cannot be typed over.
    description->setFlags(description->flags() & ~Qt::ItemIsEditable);
    grdFees->setItem(row, 1, description);
    auto *units = new QSpinBox(grdFees);
    // The spin box clamps to this range, so a value of 1200 would show as 999.
    units->setRange(0, 999);
    units->setValue(AUnits);
    grdFees->setCellWidget(row, 2, units);
    // Connected after setCurrentIndex, so filling a row from the database does not start a detail
    // query. The row is searched for by its combo when the signal comes, because a row number
    // captured here would be wrong once an earlier row had been deleted.
    connect(fee, &QComboBox::currentIndexChanged, this, [this, fee] {
        for (int r = 0; r < grdFees->rowCount(); ++r)
            if (grdFees->cellWidget(r, 0) == fee)
                FeeChosen(r);
    });
}

// Refreshes the description beside a newly chosen fee. The blank entry, or a query that brings no
// row, empties it. The item in column 1 must exist, which AddFeeRow ensures before it connects the
// combo.
void TKalmoraParagraphDialogForm::FeeChosen(int ARow)
{
    auto *fee = qobject_cast<QComboBox *>(grdFees->cellWidget(ARow, 0));
    const int id = fee ? fee->currentData().toInt() : 0;
    QString description;
    std::unique_ptr<TDataSet> detail(id > 0 ? OpenQuery(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("FEE_DETAIL"),
                                                        {QStringLiteral("FeeID")}, {id})
                                            : nullptr);
    if (detail && !detail->IsEmpty())
        description = detail->FieldByName(QStringLiteral("DESCRIPTION"))->AsString();
    grdFees->item(ARow, 1)->setText(description);
}

// Replaces the grid's content with the stored fee rows and keeps their data set in FFees for
// StoreFees. FEnableAssciateFee must be set before the call, as UpdateFeeButtons reads it at the
// end.
void TKalmoraParagraphDialogForm::LoadFees(int AParagraphID)
{
    using namespace KalmoraParagraphDialogLocal;
    grdFees->setRowCount(0);
    // A new paragraph queries with -1 instead of skipping the query, because StoreFees needs an
    // open data set to append to.
    FFees.reset(OpenQuery(Documentation, QStringLiteral("PARAGRAPH_FEE"), {QStringLiteral("ParagraphID")},
                          {AParagraphID > 0 ? AParagraphID : -1}));
    if (FFees)
        for (FFees->First(); !FFees->Eof(); FFees->Next())
            AddFeeRow(FFees->FieldByName(QStringLiteral("ID"))->AsInteger(),
                      FFees->FieldByName(QStringLiteral("FEE_ID"))->AsInteger(),
                      FFees->FieldByName(QStringLiteral("UNITS"))->AsInteger(),
                      FFees->FieldByName(QStringLiteral("DESCRIPTION"))->AsString());
    UpdateFeeButtons();
}

// The rows as shown become the paragraph's fee rows: removed ones go, the
// others are written with the paragraph's ID; rows without a fee are left out.
void TKalmoraParagraphDialogForm::StoreFees(int AParagraphID)
{
    using namespace KalmoraParagraphDialogLocal;
    if (!FFees)
        return;
    // Keyed by row ID so that each stored row can be matched to its grid row whatever the order.
    QHash<int, std::pair<int, int>> rows; // row ID: fee, units
    for (int r = 0; r < grdFees->rowCount(); ++r) {
        auto *fee = qobject_cast<QComboBox *>(grdFees->cellWidget(r, 0));
        auto *units = qobject_cast<QSpinBox *>(grdFees->cellWidget(r, 2));
        if (fee && units && fee->currentData().toInt() > 0)
            rows.insert(fee->property("RowID").toInt(), {fee->currentData().toInt(), units->value()});
    }
    // First pass over the stored rows. With 11 and 12 stored and 12 and 30 in the grid, 11 is
    // deleted, 12 is updated and taken out of the hash, and 30 is left for the second pass.
    FFees->First();
    while (!FFees->Eof()) {
        const int id = FFees->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (!rows.contains(id)) {
            // The loop relies on Delete leaving the cursor on the following row; calling Next here
            // as well would skip that row.
            FFees->Delete();
            continue;
        }
        // take removes the entry, so what remains after the loop is exactly the set of rows not
        // stored yet.
        const auto [fee, units] = rows.take(id);
        FFees->Edit();
        FFees->FieldByName(QStringLiteral("PARAGRAPH_ID"))->SetAsInteger(AParagraphID);
        FFees->FieldByName(QStringLiteral("FEE_ID"))->SetAsInteger(fee);
        FFees->FieldByName(QStringLiteral("UNITS"))->SetAsInteger(units);
        FFees->Post();
        FFees->Next();
    }
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        FFees->Append();
        FFees->FieldByName(QStringLiteral("ID"))->SetAsInteger(it.key());
        FFees->FieldByName(QStringLiteral("PARAGRAPH_ID"))->SetAsInteger(AParagraphID);
        FFees->FieldByName(QStringLiteral("FEE_ID"))->SetAsInteger(it.value().first);
        FFees->FieldByName(QStringLiteral("UNITS"))->SetAsInteger(it.value().second);
        FFees->Post();
    }
    // Until here only the data set in memory has changed; this call hands the deletions, updates
    // and additions to the service together.
    ApplyChange(Documentation, QStringLiteral("PARAGRAPH_FEE"), FFees.get());
}

// The provider ID of the logged-in user, or -1 when nobody is logged in. The callers treat values
// of 0 and below as having no provider, which rules out ticking a privacy box by hand.
int TKalmoraParagraphDialogForm::UserProviderID() const
{
    return LoginUser() ? LoginUser()->ProviderID() : -1;
}

// True when the user's editing option is "S"; the privacy boxes are then preset or locked. Missing
// settings count as no restriction.
bool TKalmoraParagraphDialogForm::OnlyOwn() const
{
    return UserSettings() && UserSettings()->ParagraphEditingOption() == QLatin1String("S");
}

void TKalmoraParagraphDialogForm::HideHint()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}

// Loads, shows and stores in one call. AParagraphText is used for a new paragraph only; an
// existing one shows its stored text. After OK the result is whatever Store returns, so a caller
// should compare it with the expected ID and not just with -1.
int TKalmoraParagraphDialogForm::Execute(int AParagraphID, const QString &AParagraphText, bool AShowFees)
{
    lblFees->setVisible(AShowFees);
    pnlFees->setVisible(AShowFees);
    const QString title = AParagraphID <= 0 ? QStringLiteral("New Paragraph/Category")
                                            : QStringLiteral("Edit Paragraph/Category");
    setWindowTitle(title);
    if (auto *strip = findChild<QLabel *>(QStringLiteral("lblTitle")))
        strip->setText(title);
    // Read before LoadFees, which sets the state of the fee buttons from it.
    FEnableAssciateFee = UserSettings() && UserSettings()->FeeAssociatedEnabled();
    int category = -1;
    {
        // Covers loading only and ends before the dialog is shown, so that the user's own choices
        // reach the handlers. Without it, LoadCategories selecting the existing-category button
        // would run ExistingCategoryChosen and untick the category privacy that LoadParagraph has
        // just set.
        const TFlagScope updating(FUpdating);
        HideHint();
        if (!LoadParagraph(AParagraphID, category))
            return -1;
        if (AParagraphID <= 0)
            edtParagraph->setPlainText(AParagraphText);
        LoadCategories(category);
        LoadFees(AParagraphID);
    }
    // With dictionaries the text is checked as it is typed and on request.
    const TKalmoraSpellCheckScope spelling(btnSpellCheck, {edtParagraph});
    edtDescription->setFocus();
    if (ShowModal() != mrOk)
        return -1;
    return Store(AParagraphID);
}

// Fills the controls from the stored paragraph and passes its category back through ACategoryID
// for LoadCategories. A new paragraph only gets its privacy box prepared, leaves ACategoryID alone
// and succeeds; false means that the stored paragraph could not be read.
bool TKalmoraParagraphDialogForm::LoadParagraph(int AParagraphID, int &ACategoryID)
{
    using namespace KalmoraParagraphDialogLocal;
    const int provider = UserProviderID();
    if (AParagraphID <= 0) {
        // Under the "S" option a new paragraph is private from the start and the box is locked.
        // Otherwise the user may choose, provided there is a provider to own it.
        if (OnlyOwn()) {
            chkParagraphPrivate->setChecked(provider > 0);
            chkParagraphPrivate->setEnabled(false);
        } else
            chkParagraphPrivate->setEnabled(provider > 0);
        return true;
    }
    std::unique_ptr<TDataSet> detail(OpenQuery(Documentation, QStringLiteral("PARAGRAPH_DETAIL"),
                                               {QStringLiteral("ParagraphID")}, {AParagraphID}));
    if (!detail || detail->IsEmpty())
        return false;
    // The category box has to be set first: ticking it also ticks the paragraph box through its
    // handler, and the next statement then puts the paragraph's own stored value in place.
    chkCategoryPrivate->setChecked(detail->FieldByName(QStringLiteral("CATEGORY_PROVIDERID"))->AsInteger() > 0);
    chkParagraphPrivate->setChecked(detail->FieldByName(QStringLiteral("PARAGRAPH_PROVIDERID"))->AsInteger() > 0);
    ACategoryID = detail->FieldByName(QStringLiteral("CATEGORY_ID"))->AsInteger();
    edtDescription->setText(detail->FieldByName(QStringLiteral("DESCRIPTION"))->AsString());
    const QString text = detail->FieldByName(QStringLiteral("PARAGRAPH_TEXT"))->AsString();
    // Stored text may be RTF or plain; the RTF opening decides which way it is read.
    if (text.startsWith(QLatin1String("{\\rtf")))
        RichText::ReadRTF(text.toUtf8(), *edtParagraph->document());
    else
        edtParagraph->setPlainText(text);
    // A private paragraph cannot be made shared under the "S" option, while a shared one may still
    // be made private.
    chkParagraphPrivate->setEnabled(provider > 0 && !(chkParagraphPrivate->isChecked() && OnlyOwn()));
    return true;
}

// Fills the category list and picks the starting choice: a new category when the list is empty,
// otherwise an existing one. Privacy can be set for a new category only, so its box is locked in
// the second case.
void TKalmoraParagraphDialogForm::LoadCategories(int ACategoryID)
{
    using namespace KalmoraParagraphDialogLocal;
    const QStringList categories =
        VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ParagraphCategory"), {UserProviderID()}));
    cbxCategory->SetItems(categories);
    if (categories.isEmpty()) {
        rbNewCategory->setChecked(true);
        chkCategoryPrivate->setEnabled(UserProviderID() > 0);
    } else {
        // A single category leaves nothing to choose, so it is preselected.
        if (categories.size() == 1)
            cbxCategory->SetItemIndex(0);
        rbExistingCategory->setChecked(true);
        chkCategoryPrivate->setEnabled(false);
    }
    // Set directly because toggled fires only on a change. When the form first opens with
    // categories, the new-category button stays unchecked, its handler never runs and its edit box
    // would remain enabled.
    cbxCategory->setEnabled(rbExistingCategory->isChecked());
    edtNewCategory->setEnabled(rbNewCategory->isChecked());
    // Comes after SetItems so that the paragraph's own category is looked up in the fresh list.
    // For a new paragraph the ID is -1 and the selection above stands.
    if (ACategoryID > 0)
        cbxCategory->SetAsInteger(ACategoryID);
}

// Stops at the first missing entry, in the order description, existing category, new category
// name. Blanks alone count as missing in the two text boxes. Empty paragraph text is accepted.
bool TKalmoraParagraphDialogForm::CheckInput()
{
    // Shows the warning at the control, moves the focus there and returns false, so each check can
    // return its result directly. Without the global resources the focus alone marks the place.
    const auto refuse = [](QWidget *AControl, const QString &AText) {
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->ShowHintAt(mtWarning, AControl, nullptr, QString(), AText);
        AControl->setFocus();
        return false;
    };
    if (edtDescription->text().trimmed().isEmpty())
        return refuse(edtDescription, QStringLiteral("Paragraph description is missing."));
    if (rbExistingCategory->isChecked() && cbxCategory->AsValue().isEmpty())
        return refuse(cbxCategory, QStringLiteral("Paragraph category is missing."));
    if (rbNewCategory->isChecked() && edtNewCategory->text().trimmed().isEmpty())
        return refuse(edtNewCategory, QStringLiteral("Category description is missing."));
    return true;
}

// Sends the controls' values to the service and returns its answer, the paragraph's ID when
// positive. Any other answer leaves the fee rows unwritten.
int TKalmoraParagraphDialogForm::Store(int AParagraphID)
{
    using namespace KalmoraParagraphDialogLocal;
    const int provider = UserProviderID();
    // Privacy is stored as an owner: the user's provider ID for private, -1 for shared. Provider 7
    // with only the paragraph box ticked sends -1 and 7.
    const int categoryProvider = chkCategoryPrivate->isChecked() ? provider : -1;
    const int paragraphProvider = chkParagraphPrivate->isChecked() ? provider : -1;
    // Stays -1 for a new category, which is then described by its text alone.
    int category = -1;
    QString categoryText;
    if (rbExistingCategory->isChecked()) {
        bool ok = false;
        category = cbxCategory->AsValue().trimmed().toInt(&ok);
        if (!ok)
            category = -1;
        categoryText = cbxCategory->AsText();
    } else
        categoryText = edtNewCategory->text();
    // Both service functions take these values in this order; UpdateParagraph expects the
    // paragraph's ID in front of them.
    const QVariantList values{categoryProvider, paragraphProvider, category, categoryText, edtDescription->text(),
                              edtParagraph->toPlainText()};
    const QVariant answer =
        AParagraphID > 0
            ? CallFunc(Documentation, QStringLiteral("UpdateParagraph"), QVariantList{AParagraphID} + values)
            : CallFunc(Documentation, QStringLiteral("CreateParagraph"), values);
    // A new paragraph's ID is known only from this answer, so its fee rows can be written no
    // earlier.
    if (VarToInt(answer) > 0)
        StoreFees(VarToInt(answer));
    return VarToInt(answer);
}

// Undoes what belongs to a new category: its name and its privacy. Unticking the category box does
// not untick the paragraph's, so a paragraph made private along the way stays private.
void TKalmoraParagraphDialogForm::ExistingCategoryChosen()
{
    HideHint();
    chkCategoryPrivate->setEnabled(false);
    chkCategoryPrivate->setChecked(false);
    edtNewCategory->clear();
    if (cbxCategory->Items()->Count() == 1)
        cbxCategory->SetItemIndex(0);
    cbxCategory->setFocus();
}

// Under the "S" option a new category is ticked private and locked, which makes the paragraph
// private too through the handler. Otherwise the box starts unticked and is free to use when the
// user has a provider. The existing selection is cleared so that only one category choice remains.
void TKalmoraParagraphDialogForm::NewCategoryChosen()
{
    HideHint();
    const bool onlyOwn = OnlyOwn();
    chkCategoryPrivate->setChecked(onlyOwn && UserProviderID() > 0);
    chkCategoryPrivate->setEnabled(!onlyOwn && UserProviderID() > 0);
    cbxCategory->ClearValue();
    edtNewCategory->setFocus();
}
