/*
 * Shows two read-only grids, one of submissions and one of remittances, for a single transaction
 * fee. Two constant tables describe the columns, and AddGrid turns each table into a grid bound to
 * its own data source. When the view is initialized, the form takes TransactionFeeID from its
 * module and LoadHistory runs one query per grid. The form owns both datasets, while grids and
 * data sources merely point at them, so these have to be detached before a dataset is freed.
 */
#include "Billing/KalmoraSubmissionRemittanceHistoryDialogModule.h"

#include "DB.h"
#include "FieldFormat.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "LocaleFormat.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraSubmissionRemittanceHistoryDialogModuleLocal {

const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Title = QStringLiteral("Submission & Remittance History");

const TKalmoraModuleRegistrar<TKalmoraSubmissionRemittanceHistoryDialogModule> Registrar;

// The kinds of column the two grids show.
enum class TKind { Text, Money, Stamp, Day, Check };

// Describes one grid column. The pointers refer to string literals, which live as long as the
// program, so rows can be copied or kept freely.
struct TColumnRow
{
    const char *Name, *Field, *Caption;
    TKind Kind;
    int Width;
};

// The columns are added in the order of these rows. REFERENCE_NO and AMOUNT occur in both tables,
// so the object names are what tells the columns of the two grids apart.
const TColumnRow SubmissionColumns[] = {
    {"colSubmissionReference", "REFERENCE_NO", "Unique ID", TKind::Text, 150},
    {"colSubmitAmount", "AMOUNT", "Submit Amt", TKind::Money, 90},
    {"colSubmissionStamp", "SUBMISSION_STAMP", "Submission Stamp", TKind::Stamp, 140},
    {"colPayeeNumber", "PAYEE_NUMBER", "Payor ID", TKind::Text, 90},
    {"colPractitionerNumber", "PRACTITIONER_NUMBER", "Member ID", TKind::Text, 120},
    {"colClaimNumber", "CLAIM_NUMBER", "Claim #", TKind::Text, 120},
};

const TColumnRow RemittanceColumns[] = {
    {"colRemittanceReference", "REFERENCE_NO", "Unique ID", TKind::Text, 150},
    {"colPaymentAmount", "AMOUNT", "Payment Amt", TKind::Money, 90},
    {"colRemittanceStamp", "REMITTANCE_STAMP", "Remittance Stamp", TKind::Stamp, 140},
    {"colCode", "CODE", "Code", TKind::Text, 60},
    {"colExplanatoryCode", "EXPLANATORY_CODE", "Explanatory", TKind::Text, 80},
    {"colApplied", "APPLIED", "Applied", TKind::Check, 60},
    {"colPaymentDate", "PAYMENT_DATE", "Payment Date", TKind::Day, 100},
};

// Creates the column class that suits the kind, then applies the settings common to all kinds
// through the base pointer.
TKDBCustomColumn *AddColumn(TKDBGrid *AGrid, const TColumnRow &ARow)
{
    TKDBCustomColumn *column = nullptr;
    switch (ARow.Kind) {
    case TKind::Money: {
        auto *money = AGrid->AddColumn<TKDBNumberColumn>();
        money->FormatMask = LocaleFormat::MoneyMask();
        money->Precision = 2;
        money->AllowNegative = true;
        column = money;
        break;
    }
    case TKind::Stamp:
    case TKind::Day: {
        auto *stamp = AGrid->AddColumn<TKDBDateColumn>();
        // Both kinds use a date column and differ only in the mask: a day shows the short date, a
        // stamp adds a blank and the short time. The masks are read when the column is built.
        stamp->DisplayFormat = ARow.Kind == TKind::Day ? FormatSettings().ShortDateFormat
                                                       : FormatSettings().ShortDateFormat + QLatin1Char(' ') + FormatSettings().ShortTimeFormat;
        column = stamp;
        break;
    }
    case TKind::Check:
        column = AGrid->AddColumn<TKDBCheckBoxColumn>();
        break;
    case TKind::Text:
        column = AGrid->AddColumn<TKDBTextColumn>();
        break;
    }
    // Every kind needs a case above: a new one without it would arrive here with a null column.
    column->setObjectName(QLatin1String(ARow.Name));
    column->SetFieldName(QLatin1String(ARow.Field));
    column->Header()->SetCaption(QLatin1String(ARow.Caption));
    column->SetWidth(ARow.Width);
    column->SetOptions({kcoCanClick, kcoCanSort, kcoCanMove});
    return column;
}

// A read-only grid under its caption, added to ALayout.
template <size_t N>
TKDBGrid *AddGrid(QWidget *AForm, QVBoxLayout *ALayout, const char *AName, const QString &ACaption,
                  const TColumnRow (&AColumns)[N], TDataSource *ASource)
{
    // N is deduced from the table passed in, so a table can gain or lose rows without a count to
    // maintain.
    auto *caption = new QLabel(ACaption, AForm);
    auto *grid = new TKDBGrid(AForm);
    grid->setObjectName(QLatin1String(AName));
    grid->setAccessibleName(ACaption);
    grid->SetOptions({kgoHeader, kgoSelectRow, kgoColumnMoving, kgoColumnResizing});
    grid->AutoAppendAtEof = false;
    grid->ReadOnly = true;
    // "Applied" is stored as Y or N.
    grid->TrueString = QStringLiteral("Y");
    grid->FalseString = QStringLiteral("N");
    // Refuses every new row, in addition to the grid being read-only and not appending at its end.
    grid->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &AAllow) { AAllow = false; };
    for (const TColumnRow &row : AColumns)
        AddColumn(grid, row);
    // Connected after the columns exist, so the grid has its fields in place when data arrives.
    grid->SetDataSource(ASource);
    caption->setBuddy(grid);
    ALayout->addWidget(caption);
    // Both grids get the same stretch and share the spare height equally, while the captions keep
    // their own.
    ALayout->addWidget(grid, 1);
    return grid;
}

} // namespace KalmoraSubmissionRemittanceHistoryDialogModuleLocal

TKalmoraSubmissionRemittanceHistoryDialogModuleForm::TKalmoraSubmissionRemittanceHistoryDialogModuleForm(QObject *AOwner,
                                                                                                         QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    using namespace KalmoraSubmissionRemittanceHistoryDialogModuleLocal;
    setObjectName(QStringLiteral("KalmoraSubmissionRemittanceHistoryDialogModuleForm"));
    setWindowTitle(Title);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddTitleStrip(root, Title);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 8, 16, 8);
    // The form is the parent of both sources and deletes them. They must exist before the AddGrid
    // calls that bind to them.
    FSubmissionSource = new TDataSource(this);
    FRemittanceSource = new TDataSource(this);
    grdSubmission = AddGrid(this, body, "grdSubmission", QStringLiteral("Submission"), SubmissionColumns, FSubmissionSource);
    grdRemittance = AddGrid(this, body, "grdRemittance", QStringLiteral("Remittance"), RemittanceColumns, FRemittanceSource);
    root->addLayout(body, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->addStretch(1);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    connect(btnClose, &QPushButton::clicked, this, [this] {
        setProperty("ModalResult", mrCancel);
        hide();
    });
    // The fee is known only once the module is attached, so loading waits for this event instead
    // of happening in the constructor. Without a module the grids stay empty.
    OnViewInitialize = [this](QObject *, TKCustomModule *AModule) {
        if (AModule)
            LoadHistory(AModule->GetContexts(QStringLiteral("TransactionFeeID")).toInt());
    };
    resize(760, 480);
}

// The dataset members are destroyed right after this body, but the grids are child widgets and
// live until the base class destructor. Detaching them here keeps them from reacting to datasets
// that are going away.
TKalmoraSubmissionRemittanceHistoryDialogModuleForm::~TKalmoraSubmissionRemittanceHistoryDialogModuleForm()
{
    grdSubmission->SetDataSource(nullptr);
    grdRemittance->SetDataSource(nullptr);
}

// May be called again for another fee, since it first takes down what the previous call loaded.
void TKalmoraSubmissionRemittanceHistoryDialogModuleForm::LoadHistory(int ATransactionFeeID)
{
    using namespace KalmoraSubmissionRemittanceHistoryDialogModuleLocal;
    // Both sources let go before the resets below free the datasets they point at.
    FSubmissionSource->SetDataSet(nullptr);
    FRemittanceSource->SetDataSet(nullptr);
    // Released up front, so that the early return below cannot leave remittances of the previous
    // fee behind.
    FRemittances.reset();
    FSubmissions.reset(
        OpenQuery(Operation, QStringLiteral("SUBMISSION"), {QStringLiteral("TransactionFeeID")}, {ATransactionFeeID}));
    if (!FSubmissions)
        return;
    FSubmissionSource->SetDataSet(FSubmissions.get());
    // Reached only when the submissions could be opened; an empty but open submission dataset is
    // enough.
    FRemittances.reset(
        OpenQuery(Operation, QStringLiteral("REMITTANCE_HISTORY"), {QStringLiteral("TransactionFeeID")}, {ATransactionFeeID}));
    if (FRemittances)
        FRemittanceSource->SetDataSet(FRemittances.get());
}
