/*
 * Shows the attachment rows of one transaction fee in a grid and sends the edited rows back when
 * the user presses OK. The constructor builds the controls and sets handlers that read FRows,
 * FRecordCount and FTransactionFeeID when they fire, so these fields matter from the moment
 * Execute fills them. Execute loads the rows, hooks the counting handlers, binds the grid through
 * dsAttachments, runs the dialog modally and unbinds again before it frees the rows. FRecordCount
 * is the shared state: the data set handlers and DeleteOrRestoreCurrent move it, and the checks
 * against MaxAttachments read it.
 */
#include "Accounts/KalmoraEDI837AttachmentDialog.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "Records/KalmoraIncidentListGrid.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace KalmoraEDI837AttachmentDialogLocal {
const QString Operation = QLatin1String(KalmoraServiceNames::Operation);
const QString Function = QStringLiteral("EDI837_ATTACHMENTS");
} // namespace KalmoraEDI837AttachmentDialogLocal

TKalmoraEDI837AttachmentDialogForm::TKalmoraEDI837AttachmentDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraEDI837AttachmentDialogForm"));
    setWindowTitle(QStringLiteral("EDI837 Attachment(s)"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddDialogTitleStrip(this, root, QStringLiteral("EDI837 Attachment(s)"));

    actAttachments = new TCustomActionList(this);
    actNewAttachment = actAttachments->Add(QStringLiteral("actNewAttachment"), QStringLiteral("New Attachment"));
    actDeleteAttachment =
        actAttachments->Add(QStringLiteral("actDeleteAttachment"), QStringLiteral("Delete/Restore current attachment"));
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 12, 0);
    for (TCustomAction *a : actAttachments->List()) {
        auto *b = new QToolButton(this);
        // The button takes its text and enabled state from its default action, so the OnUpdate
        // handlers below govern the buttons too. The tooltip is set afterwards because
        // setDefaultAction overwrites it.
        b->setDefaultAction(a);
        b->setToolTip(a->Caption());
        bar->addWidget(b);
    }
    bar->addStretch();
    root->addLayout(bar);

    dsAttachments = new TDataSource(this);
    grdAttachments = new TKDBGrid(this);
    grdAttachments->setObjectName(QStringLiteral("grdAttachments"));
    grdAttachments->SetOptions({kgoHeader, kgoGrid, kgoSelectRow, kgoUseDefaultValues});
    grdAttachments->AutoAppendAtEof = false;
    grdAttachments->SetDBOptions({kdoBufferRecords});
    colCode = grdAttachments->AddColumn<TKDBComboBoxColumn>();
    colCode->setObjectName(QStringLiteral("colCode"));
    colCode->SetFieldName(QStringLiteral("DELIVERYMETHOD_ID"));
    colCode->Header()->SetCaption(QStringLiteral("Code"));
    colCode->Style = TKDBComboStyle::kbsDropdownList;
    colCode->DropDownCount = 20;
    colCode->DropDownWidth = 400;
    colCode->SetWidth(220);
    colFileName = grdAttachments->AddColumn<TKDBTextColumn>();
    colFileName->setObjectName(QStringLiteral("colFileName"));
    colFileName->SetFieldName(QStringLiteral("FILE_NAME"));
    colFileName->Header()->SetCaption(QStringLiteral("File name"));
    colFileName->SetMaxLength(50);
    colFileName->SetWidth(240);
    // An archived row stays in the list so that it can be restored, hence it needs a visible mark.
    TKalmoraIncidentListGrid::StrikeOutArchived(grdAttachments, 0);
    // Rows are added only while fewer than ten are counted.
    grdAttachments->OnBeforeAddRow = [this](QObject *, int &, QObject *&, bool &AAllow) {
        // A refusal already in AAllow is kept. With nine counted a row may still be added, with
        // ten it may not.
        AAllow = AAllow && FRecordCount < MaxAttachments;
    };
    grdAttachments->OnDefaultValue = [this](QObject *, const QString &AFieldName, QString &AValue) {
        const QString f = AFieldName.toUpper();
        // The key comes from a server sequence while the defaults are filled, so a new row has its
        // ID before anything is saved. Fields not named here keep the value passed in.
        if (f == QLatin1String("ID"))
            AValue = VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Sequence), QStringLiteral("GetValue"),
                                       {QStringLiteral("SEQ_EDI837_ATTACHMENT"), 1}));
        else if (f == QLatin1String("TRANSACTIONFEE_ID"))
            AValue = QString::number(FTransactionFeeID);
        else if (f == QLatin1String("DELETED"))
            AValue = QStringLiteral("N");
    };
    auto *grid = new QHBoxLayout;
    grid->setContentsMargins(12, 0, 12, 0);
    grid->addWidget(grdAttachments);
    root->addLayout(grid, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 0, 12, 0});
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;
    // Execute saves when ShowModal gives mrOk; nothing is sent from this click itself.
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    resize(560, 320);

    // FRows is null outside Execute, which keeps the action disabled then.
    actNewAttachment->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(FRows && FRecordCount < MaxAttachments); };
    actNewAttachment->OnExecute = [this](TCustomAction *) {
        if (FRows)
            grdAttachments->AddRow(1, nullptr, true);
    };
    // The command works on the grid's current row, so the grid must have the focus.
    // FTransactionFeeID starts at -1, which also keeps the action off.
    actDeleteAttachment->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(FTransactionFeeID > 0 && FRows && !FRows->IsEmpty() && grdAttachments->hasFocus());
    };
    actDeleteAttachment->OnExecute = [this](TCustomAction *) { DeleteOrRestoreCurrent(); };
}

TKalmoraEDI837AttachmentDialogForm::~TKalmoraEDI837AttachmentDialogForm()
{
    // FRows is destroyed right after this body, while the grid and its data source live on until
    // the base class deletes its children. Detaching here keeps the grid from reaching a freed
    // data set.
    grdAttachments->SetDataSource(nullptr);
}

void TKalmoraEDI837AttachmentDialogForm::DeleteOrRestoreCurrent()
{
    // Counted before ApplyChanges, which can drop a blank new row. With five rows of which the
    // last is blank, five is kept here, four remain afterwards, and the method stops.
    const int rows = FRows ? FRows->RecordCount() : 0;
    grdAttachments->ApplyChanges();
    // A blank new row the grid took away was the one meant: no other row is
    // archived in its place.
    if (!FRows || FRows->IsEmpty() || FRows->RecordCount() < rows)
        return;
    // Tells what the toggle is about to do, not the present state: true when the row is not yet
    // marked "Y" and will be archived.
    const bool archived = FRows->FieldByName(QStringLiteral("DELETED"))->AsString() != QLatin1String("Y");
    // A restore would make an eleventh.
    if (!archived && FRecordCount >= MaxAttachments)
        return;
    TKalmoraIncidentListGrid::ToggleDeleted(FRows.get(), LoginUser() ? LoginUser()->ID() : -1);
    // Archiving one of ten gives nine and frees a place. If a new row then takes it, the count is
    // ten again and restoring the archived row is refused above.
    FRecordCount += archived ? -1 : 1;
    grdAttachments->update();
}

bool TKalmoraEDI837AttachmentDialogForm::Execute(int TransactionFeeID)
{
    using namespace KalmoraEDI837AttachmentDialogLocal;
    // Set before the rows are shown, since the default values of a new row and the delete action
    // read it.
    FTransactionFeeID = TransactionFeeID;
    TStringList methods;
    methods.SetText(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("EDI837DeliveryMethod"))));
    colCode->Items = methods.ToQStringList();
    // Without a result set the dialog is not shown, and the caller gets the same false as after
    // Cancel.
    FRows.reset(OpenQuery(Operation, Function, {QStringLiteral("TransactionFeeID")}, {TransactionFeeID}));
    if (!FRows)
        return false;
    // The starting count is taken from the opened query; from here on the handlers below and
    // DeleteOrRestoreCurrent keep it up to date.
    FRecordCount = FRows->RecordCount();
    // A row added counts as well, or New would add past the ten a claim carries.
    FRows->AfterInsert = [this](TDataSet &) { ++FRecordCount; };
    // Only a cancelled insert takes back the one added by AfterInsert. Cancelling an edit of an
    // existing row leaves the count alone.
    FRows->BeforeCancel = [this](TDataSet &ADataSet) {
        if (ADataSet.State() == dsInsert)
            --FRecordCount;
    };
    // A blank new row the grid takes away again (left unfilled) counts no
    // more; a row archived here was already taken off.
    FRows->BeforeDelete = [this](TDataSet &ADataSet) {
        if (ADataSet.FieldByName(QStringLiteral("DELETED"))->AsString() != QLatin1String("Y"))
            --FRecordCount;
    };
    dsAttachments->SetDataSet(FRows.get());
    grdAttachments->SetDataSource(dsAttachments);
    const bool ok = ShowModal() == mrOk;
    if (ok) {
        // Brings an edit still open in the grid into the data set first, so that it is part of
        // what is sent.
        grdAttachments->ApplyChanges();
        ApplyChange(Operation, Function, FRows.get());
    }
    // Unbound from the grid inwards, and the rows are freed last. After this Rows() returns null,
    // while RecordCount() keeps its last value.
    grdAttachments->SetDataSource(nullptr);
    dsAttachments->SetDataSet(nullptr);
    FRows.reset();
    return ok;
}
