#include "Clinical/KalmoraParagraphDialog.h"

#include "DB.h"
#include "Finally.h"
#include "KalmoraClasses.User.h"
#include "ListControls/OrbelComboBox.h"
#include "RichTextConvert.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

namespace KalmoraParagraphDialogLocal {
const QString Documentation = QStringLiteral("SERVICE_DOCUMENTATION");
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
    body->addWidget(grpCategory);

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

    auto *buttonRow = new QHBoxLayout;
    root->addLayout(buttonRow);
    btnSpellCheck = new QPushButton(QStringLiteral("Spell Check"), this);
    btnSpellCheck->setObjectName(QStringLiteral("btnSpellCheck"));
    btnSpellCheck->setVisible(false);
    buttonRow->addSpacing(16);
    buttonRow->addWidget(btnSpellCheck);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, buttonRow, QMargins(16, 0, 16, 0));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    resize(560, 520);

    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (CheckInput())
            SetModalResult(mrOk);
    });
    connect(chkCategoryPrivate, &QCheckBox::toggled, this, [this](bool AChecked) {
        if (AChecked)
            chkParagraphPrivate->setChecked(true);
    });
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
    cbxCategory->OnListItemChange = [this](QObject *, const QString &) { HideHint(); };
}

int TKalmoraParagraphDialogForm::UserProviderID() const
{
    return LoginUser() ? LoginUser()->ProviderID() : -1;
}

bool TKalmoraParagraphDialogForm::OnlyOwn() const
{
    return UserSettings() && UserSettings()->ParagraphEditingOption() == QLatin1String("S");
}

void TKalmoraParagraphDialogForm::HideHint()
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->HideMessage();
}

int TKalmoraParagraphDialogForm::Execute(int AParagraphID, const QString &AParagraphText, bool AShowFees)
{
    Q_UNUSED(AShowFees)
    const QString title = AParagraphID <= 0 ? QStringLiteral("New Paragraph/Category")
                                            : QStringLiteral("Edit Paragraph/Category");
    setWindowTitle(title);
    if (auto *strip = findChild<QLabel *>(QStringLiteral("lblTitle")))
        strip->setText(title);
    FEnableAssciateFee = UserSettings() && UserSettings()->FeeAssociatedEnabled();
    int category = -1;
    {
        const TFlagScope updating(FUpdating);
        HideHint();
        if (!LoadParagraph(AParagraphID, category))
            return -1;
        if (AParagraphID <= 0)
            edtParagraph->setPlainText(AParagraphText);
        LoadCategories(category);
    }
    edtDescription->setFocus();
    if (ShowModal() != mrOk)
        return -1;
    return Store(AParagraphID);
}

bool TKalmoraParagraphDialogForm::LoadParagraph(int AParagraphID, int &ACategoryID)
{
    using namespace KalmoraParagraphDialogLocal;
    const int provider = UserProviderID();
    if (AParagraphID <= 0) {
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
    chkCategoryPrivate->setChecked(detail->FieldByName(QStringLiteral("CATEGORY_PROVIDERID"))->AsInteger() > 0);
    chkParagraphPrivate->setChecked(detail->FieldByName(QStringLiteral("PARAGRAPH_PROVIDERID"))->AsInteger() > 0);
    ACategoryID = detail->FieldByName(QStringLiteral("CATEGORY_ID"))->AsInteger();
    edtDescription->setText(detail->FieldByName(QStringLiteral("DESCRIPTION"))->AsString());
    const QString text = detail->FieldByName(QStringLiteral("PARAGRAPH_TEXT"))->AsString();
    if (text.startsWith(QLatin1String("{\\rtf")))
        RichText::ReadRTF(text.toUtf8(), *edtParagraph->document());
    else
        edtParagraph->setPlainText(text);
    chkParagraphPrivate->setEnabled(provider > 0 && !(chkParagraphPrivate->isChecked() && OnlyOwn()));
    return true;
}

void TKalmoraParagraphDialogForm::LoadCategories(int ACategoryID)
{
    using namespace KalmoraParagraphDialogLocal;
    const QStringList categories =
        VarToLines(CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("ParagraphCategory"), {UserProviderID()}));
    cbxCategory->SetItems(categories);
    if (categories.isEmpty()) {
        rbNewCategory->setChecked(true);
        chkCategoryPrivate->setEnabled(UserProviderID() > 0);
    } else {
        if (categories.size() == 1)
            cbxCategory->SetItemIndex(0);
        rbExistingCategory->setChecked(true);
        chkCategoryPrivate->setEnabled(false);
    }
    cbxCategory->setEnabled(rbExistingCategory->isChecked());
    edtNewCategory->setEnabled(rbNewCategory->isChecked());
    if (ACategoryID > 0)
        cbxCategory->SetAsInteger(ACategoryID);
}

bool TKalmoraParagraphDialogForm::CheckInput()
{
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

int TKalmoraParagraphDialogForm::Store(int AParagraphID)
{
    using namespace KalmoraParagraphDialogLocal;
    const int provider = UserProviderID();
    const int categoryProvider = chkCategoryPrivate->isChecked() ? provider : -1;
    const int paragraphProvider = chkParagraphPrivate->isChecked() ? provider : -1;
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
    const QVariantList values{categoryProvider, paragraphProvider, category, categoryText, edtDescription->text(),
                              edtParagraph->toPlainText()};
    const QVariant answer =
        AParagraphID > 0
            ? CallFunc(Documentation, QStringLiteral("UpdateParagraph"), QVariantList{AParagraphID} + values)
            : CallFunc(Documentation, QStringLiteral("CreateParagraph"), values);
    return VarToInt(answer);
}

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

void TKalmoraParagraphDialogForm::NewCategoryChosen()
{
    HideHint();
    const bool onlyOwn = OnlyOwn();
    chkCategoryPrivate->setChecked(onlyOwn && UserProviderID() > 0);
    chkCategoryPrivate->setEnabled(!onlyOwn && UserProviderID() > 0);
    cbxCategory->ClearValue();
    edtNewCategory->setFocus();
}
