// A code-table list and a record screen as the program's screens are built
// on the bases: salutations, served by the development server from the
// service catalogue.
#pragma once

#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelLabel.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraDetailModule.h"
#include "Shell/KalmoraListModule.h"
#include "Pages/OrbelPageControl.h"
#include "Variants.h"

// Builds two screens over one salutation table: a grid of all rows and a form for a single record.
// Each module class supplies an ID, a name and its form class, and the form loads its data when
// its view is initialised. Both forms ask the same service function, the record form narrowing it
// by the ID kept in its module's contexts. The record form also asks for an edit lock on opening
// and gives it back on deactivation, with the LockedBy context carrying the outcome from one step
// to the other.
const QString HouseKeeping = QStringLiteral("SERVICE_HOUSEKEEPING");
const QString SalutationFunc = QStringLiteral("SALUTATION");

class TSalutationListForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TSalutationListForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraListModuleForm(AOwner, AParent)
    {
        colDescription = grdList->AddColumn<TKDBTextColumn>();
        colDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
        // The name has to match the one given to OpenList below, since IsModified is asked about
        // the list by that name after a cell is edited.
        grdList->OnAfterEdit = [this](QObject *, int, int, const QString &) {
            MarkChanged(QStringLiteral("List.Salutation"));
        };
    }

    bool DeleteRecords(const QString &AIDs) override
    {
        // AIDs goes to the server as one string in a single call, however many rows were flagged.
        CallFunc(HouseKeeping, QStringLiteral("ArchiveRecord"), {QStringLiteral("TBL_SALUTATION"), AIDs});
        return true;
    }

    TKDBTextColumn *colDescription = nullptr;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override
    {
        TKalmoraListModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
        InitColumns(HouseKeeping, SalutationFunc);
        BeginUpdate();
        OpenList(QStringLiteral("List.Salutation"), OpenQuery(HouseKeeping, SalutationFunc, QStringList(), {}), false);
        EndUpdate();
    }
};

class TSalutationListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TSalutationListModule(QObject *AOwner = nullptr)
        : TKalmoraListModule(AOwner)
    {
        // Forms the end of the status text, as in "4 salutation(s) (2 flagged)".
        FUnitName = QStringLiteral("salutation(s)");
    }
    static int ID() { return 90401; }
    static QString ModuleName() { return QStringLiteral("M_T_SALUTATIONS"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TSalutationListForm>(); }
};

class TSalutationDetailForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TSalutationDetailForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraDetailModuleForm(AOwner, AParent)
    {
        dsDetail = new TKDataSource(this);
        edtDescription = new TKTextEdit(tshGeneral);
        edtDescription->setObjectName(QStringLiteral("edtDescription"));
        edtDescription->SetDataSource(dsDetail);
        edtDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
        lblDescription = new TKControlLabel(tshGeneral);
        lblDescription->SetFocusControl(edtDescription);
    }

    TKDataSource *dsDetail = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKControlLabel *lblDescription = nullptr;

protected:
    // Read from the contexts on each call rather than cached, so the form follows its module to
    // another record. A missing or non-numeric value gives 0.
    int RecordID() const { return Module()->GetContexts(QStringLiteral("SalutationID")).toInt(); }

    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override
    {
        TKalmoraDetailModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
        BeginUpdate();
        AddDataSource(QStringLiteral("Salutation.Detail"), dsDetail,
                      OpenQuery(HouseKeeping, SalutationFunc, {QStringLiteral("ID")}, {RecordID()}));
        EndUpdate();
        InitLabels(HouseKeeping, SalutationFunc, dsDetail, true);
        // The same form is initialised again on a later Update, so a read-only state left by an
        // earlier lock must be cleared before the rights check and the lock decide anew.
        SetReadOnly(false);
        CheckEditRights(-1);
        // Someone else editing the record: look, but do not touch.
        const QString holder = LockProcess(Module()->ClassType()->ID(), RecordID());
        // Stored even when empty, because empty is what tells the deactivate handler that the lock
        // is this form's own.
        Module()->SetContexts(QStringLiteral("LockedBy"), holder);
        if (!holder.isEmpty())
            SetReadOnly(true);
    }
    void KCustomModuleFormViewDeactivate(QObject *Sender, TKCustomModule *AModule) override
    {
        TKalmoraDetailModuleForm::KCustomModuleFormViewDeactivate(Sender, AModule);
        // With "olga" in LockedBy the lock is hers, so no unlock is sent. Only an empty value,
        // meaning no other holder was reported on opening, leads to the release.
        if (Module()->GetContexts(QStringLiteral("LockedBy")).toString().isEmpty())
            UnlockProcess(Module()->ClassType()->ID(), RecordID());
    }
};

// The property name SalutationID is the key that RecordID() reads and that callers pass when
// showing the module, so the three have to stay the same.
class TSalutationDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int SalutationID MEMBER FSalutationID)
public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return 90402; }
    static QString ModuleName() { return QStringLiteral("M_T_SALUTATION"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TSalutationDetailForm>(); }
    int FSalutationID = 0;
};
