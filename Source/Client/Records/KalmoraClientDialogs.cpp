/*
 * Three modal forms of the client screens, each built in its constructor and run by an Execute
 * that turns the modal result into a plain answer for the caller. The search and criteria forms
 * start with OK disabled and re-evaluate it on every edit, and Execute repeats that evaluation
 * before showing, because text or a preset office may be there without any edit. Their input is
 * read back after an OK. The duplicate form has no input and only maps its three buttons to a
 * number.
 */
#include "Records/KalmoraClientDialogs.h"

#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------

TKalmoraDuplicateClientDialogForm::TKalmoraDuplicateClientDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraDuplicateClientDialogForm"));
    setWindowTitle(QStringLiteral("Validation"));
    auto *column = NewDialogStripColumn(this);
    lblMessage = new QLabel(QStringLiteral("Duplicated client(s) found!"), this);
    QFont bold = lblMessage->font();
    bold.setBold(true);
    lblMessage->setFont(bold);
    lblQuestion = new QLabel(QStringLiteral("Do you want to fix it now or later or delete?"), this);
    column->addWidget(lblMessage);
    column->addWidget(lblQuestion);
    auto *row = new QHBoxLayout;
    btnFixNow = Named(new QPushButton(QStringLiteral("Fix NOW"), this), "btnFixNow");
    btnFixLater = Named(new QPushButton(QStringLiteral("Fix LATER"), this), "btnFixLater");
    btnDelete = Named(new QPushButton(QStringLiteral("Delete"), this), "btnDelete");
    row->addStretch();
    row->addWidget(btnFixNow);
    row->addWidget(btnFixLater);
    row->addWidget(btnDelete);
    column->addLayout(row);
    // The buttons carry their answer only as a modal result. Execute translates it, so a new
    // button needs both a distinct result here and a case there.
    connect(btnFixNow, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(btnFixLater, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { SetModalResult(DeleteResult); });
}

int TKalmoraDuplicateClientDialogForm::Execute()
{
    switch (ShowModal()) {
    case mrOk:
        return 0;
    case DeleteResult:
        return -1;
    // "Fix LATER" has no case of its own: mrCancel lands here with any other result, so leaving
    // without a choice never counts as fixing or deleting.
    default:
        return 1;
    }
}

// ---------------------------------------------------------------------------

TKalmoraSearchClientDialogForm::TKalmoraSearchClientDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraSearchClientDialogForm"));
    auto *column = NewDialogStripColumn(this, &lblTitle, QStringLiteral("Find Client by Policy/Claim/ID #"));
    lblSearchContext = new QLabel(QStringLiteral(" Policy/Claim/ID #"), this);
    lblSearchContext->setObjectName(QStringLiteral("lblSearchContext"));
    edtSearchContext = new QLineEdit(this);
    edtSearchContext->setObjectName(QStringLiteral("edtSearchContext"));
    edtSearchContext->setMaxLength(64);
    lblSearchContext->setBuddy(edtSearchContext);
    column->addWidget(lblSearchContext);
    column->addWidget(edtSearchContext);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, column, {});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // The edit starts empty, so OK starts disabled; textChanged enables it from then on.
    btnOK->setEnabled(false);
    connect(edtSearchContext, &QLineEdit::textChanged, this, [this] { edtSearchContextChange(); });
    CloseOnOK(this, btnOK);
}

void TKalmoraSearchClientDialogForm::edtSearchContextChange()
{
    // The text is not trimmed here, so a single blank enables OK. A caller that needs real content
    // has to test for it, as SearchByDialog does.
    btnOK->setEnabled(!edtSearchContext->text().isEmpty());
}

bool TKalmoraSearchClientDialogForm::Execute(const QString &ACaption, const QString &ALabel, QString &SearchContext)
{
    setWindowTitle(ACaption);
    lblTitle->setText(ACaption);
    lblSearchContext->setText(QLatin1Char(' ') + ALabel);
    // Called directly because textChanged does not fire when the text is merely left over from an
    // earlier run of the same form.
    edtSearchContextChange();
    edtSearchContext->setFocus();
    // An OK with empty text counts as a cancel. SearchContext is assigned only after this test, so
    // the caller's string survives both ways out.
    if (ShowModal() != mrOk || edtSearchContext->text().isEmpty())
        return false;
    SearchContext = edtSearchContext->text();
    return true;
}

// ---------------------------------------------------------------------------

TKalmoraClientCriteriaDialogForm::TKalmoraClientCriteriaDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraClientCriteriaDialogForm"));
    setWindowTitle(QStringLiteral("Flag Client(s) by Provider/Division/Service Location"));
    auto *column = NewDialogStripColumn(
        this, &lblTitle, QStringLiteral("Find Client(s) by Managing Provider/Division/Service Location"));
    auto *grid = new QGridLayout;
    int line = 0;
    // Each call takes the next grid row through the shared counter, so the order of the calls
    // below is the order on screen. The OnChange handler captures only the form, as the locals
    // captured by reference here end with the constructor.
    const auto box = [&](const char *AName, const char *ACaption) {
        auto *b = new TKComboBox(this);
        b->setObjectName(QString::fromLatin1(AName));
        KalmoraAddCaptionedRow(grid, line++, 0, QString::fromLatin1(ACaption), b);
        b->OnChange = [this](QObject *) { cbxProvidersChange(); };
        return b;
    };
    cbxProviders = box("cbxProviders", "Flag clients with managing/treating provider");
    cbxDivisions = box("cbxDivisions", "Flag clients with division");
    cbxLocations = box("cbxLocations", "Flag clients with service location");
    cbxEmailOptions = box("cbxEmailOptions", "Flag clients with email addresses");
    // The value after the equals sign is what ChosenValue parses, so these two numbers must match
    // the EmailOption values that Execute accepts.
    cbxEmailOptions->SetItems(QStringList{QStringLiteral("Absent=-1"), QStringLiteral("Present=1")});
    column->addLayout(grid);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, column, {});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    btnOK->setEnabled(false);
    CloseOnOK(this, btnOK);
}

// Text that is empty or not an integer gives -1: "12" gives 12, "abc" gives -1. A genuine "-1"
// gives the same result, so a box that holds -1 as an item needs a separate test for emptiness.
int TKalmoraClientCriteriaDialogForm::ChosenValue(const TKComboBox *ABox)
{
    const QString value = ABox->AsValue();
    bool ok = false;
    const int v = value.toInt(&ok);
    return ok && !value.isEmpty() ? v : -1;
}

void TKalmoraClientCriteriaDialogForm::cbxProvidersChange()
{
    // The e-mail choice alone flags nobody.
    btnOK->setEnabled(ChosenValue(cbxProviders) > 0 || ChosenValue(cbxDivisions) > 0 || ChosenValue(cbxLocations) > 0);
}

// ServiceLocationID is both input and output: a positive value on entry fixes the office, and on
// Cancel it keeps what the caller passed, while the other three are already reset.
bool TKalmoraClientCriteriaDialogForm::Execute(int AModuleID, int &ProviderID, int &DivisionID,
                                               int &ServiceLocationID, int &EmailOption)
{
    ProviderID = -1;
    DivisionID = -1;
    EmailOption = 0;
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    // The lists are fetched on each run, the providers for the logged-in user, or with -1 when
    // nobody is logged in.
    cbxProviders->SetItems(VarToLines(
        CallFunc(lookup, QStringLiteral("Providers"), {LoginUser() ? LoginUser()->ID() : -1})));
    cbxDivisions->SetItems(
        VarToLines(CallFunc(lookup, QStringLiteral("Description"), {QStringLiteral("DIVISION"), -1})));
    cbxLocations->SetItems(VarToLines(CallFunc(lookup, QStringLiteral("UserLocations"), {AModuleID})));
    // With a given office the box is preset and locked, so the user can narrow by provider or
    // division but cannot move to another office.
    if (ServiceLocationID > 0) {
        cbxLocations->SetAsInteger(ServiceLocationID);
        cbxLocations->setEnabled(false);
    }
    // Must follow the preset: a fixed office is enough by itself to enable OK.
    cbxProvidersChange();
    if (ShowModal() != mrOk)
        return false;
    ProviderID = ChosenValue(cbxProviders);
    DivisionID = ChosenValue(cbxDivisions);
    ServiceLocationID = ChosenValue(cbxLocations);
    // "Absent" is -1 too: only a chosen item counts.
    const int email = cbxEmailOptions->AsValue().isEmpty() ? 0 : ChosenValue(cbxEmailOptions);
    // Values other than -1 and 1 become 0, which leaves the e-mail address out of the criteria.
    EmailOption = email == -1 || email == 1 ? email : 0;
    return true;
}
