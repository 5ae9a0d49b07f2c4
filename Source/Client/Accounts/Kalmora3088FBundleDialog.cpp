/*
 * Lists the rows of a looked-up bundle in a grid where the user picks a modifier for each, and
 * hands the IDs and modifiers of the first two rows back to the caller. Execute loads the rows
 * into FRows, shows them through dsBundles only when modifiers are required, and reads the results
 * from the same dataset once the window has closed. The OK button goes through CheckOK, which
 * walks those rows too, so the grid, the check and the result share one dataset and its current
 * row.
 */
#include "Accounts/Kalmora3088FBundleDialog.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Shell/KalmoraDialogParts.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TKalmora3088FBundleDialogForm::TKalmora3088FBundleDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("Kalmora3088FBundleDialogForm"));
    setWindowTitle(QStringLiteral("3088F Bundle"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    lblTitle = AddDialogTitleStrip(this, root, QStringLiteral("3088F Bundle"));
    auto *group = new QGroupBox(QStringLiteral("Bundle"), this);
    auto *groupLayout = new QVBoxLayout(group);
    auto *margin = new QHBoxLayout;
    margin->setContentsMargins(12, 0, 12, 0);
    margin->addWidget(group);
    root->addLayout(margin, 1);
    dsBundles = new TDataSource(this);
    grdBundles = new TKDBGrid(group);
    grdBundles->setObjectName(QStringLiteral("grdBundles"));
    grdBundles->SetOptions({kgoHeader, kgoGrid});
    grdBundles->AutoAppendAtEof = false;
    // The bundle is what the server lists: no rows are added here.
    grdBundles->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &AAllow) { AAllow = false; };
    colCode = grdBundles->AddColumn<TKDBTextColumn>();
    colCode->SetFieldName(QStringLiteral("CODE"));
    colCode->Header()->SetCaption(QStringLiteral("Code"));
    colCode->SetWidth(80);
    // Refusing the edit keeps the code and the description read-only, which leaves the modifier as
    // the one column the user can change.
    colCode->OnBeforeEdit = [](QObject *, int, bool &AAccept) { AAccept = false; };
    colFeeDescription = grdBundles->AddColumn<TKDBTextColumn>();
    colFeeDescription->SetFieldName(QStringLiteral("DESCRIPTION"));
    colFeeDescription->Header()->SetCaption(QStringLiteral("Description"));
    colFeeDescription->SetWidth(260);
    colFeeDescription->OnBeforeEdit = [](QObject *, int, bool &AAccept) { AAccept = false; };
    colModifier = grdBundles->AddColumn<TKDBComboBoxColumn>();
    colModifier->SetFieldName(QStringLiteral("MODIFIER"));
    colModifier->Header()->SetCaption(QStringLiteral("Modifier"));
    colModifier->Style = TKDBComboStyle::kbsDropdownList;
    colModifier->DropDownCount = 20;
    colModifier->DropDownWidth = 372;
    colModifier->SetWidth(90);
    grdBundles->SetDataSource(dsBundles);
    groupLayout->addWidget(grdBundles);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {12, 0, 12, 0});
    btnOK = buttons.OK;
    // The bundle's modifiers are part of the measure: there is nothing to cancel.
    buttons.Cancel->hide();
    // A failed check sets no modal result, so the dialog stays open on the row that needs a
    // modifier.
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (CheckOK())
            SetModalResult(mrOk);
    });
    resize(480, 220);
}

TKalmora3088FBundleDialogForm::~TKalmora3088FBundleDialogForm()
{
    // The body runs before FRows and the child widgets are destroyed, so the grid lets go of its
    // data while everything it points to still exists.
    grdBundles->SetDataSource(nullptr);
}

bool TKalmora3088FBundleDialogForm::CheckOK()
{
    grdBundles->ApplyChanges();
    if (!FRows)
        return true;
    // Stops at the first row whose modifier is blank, spaces included. When all rows pass, the
    // dataset is left at its end.
    for (FRows->First(); !FRows->Eof(); FRows->Next())
        if (FRows->FieldByName(QStringLiteral("MODIFIER"))->AsString().trimmed().isEmpty()) {
            // The row stays current for the user to fill.
            FHint.ShowAtCell(grdBundles, colModifier->Index(), QStringLiteral("A modifier is required."));
            return false;
        }
    return true;
}

void TKalmora3088FBundleDialogForm::Execute(const QString &Measure, bool ModifierRequired, int &BundleID1,
                                            int &BundleID2, QString &Modifier1, QString &Modifier2)
{
    // Set before any return, so a lookup without rows leaves the caller with -1 for both IDs and
    // empty modifiers.
    BundleID1 = -1;
    BundleID2 = -1;
    Modifier1.clear();
    Modifier2.clear();
    lblTitle->setText(QStringLiteral("3088F Bundle for %1").arg(Measure));
    FModifierRequired = ModifierRequired;
    FRows.reset(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("BUNDLE_3288F"), {}, {}));
    if (!FRows || FRows->IsEmpty())
        return;
    // Without required modifiers no window appears: only the IDs are filled in.
    if (ModifierRequired) {
        TStringList lines;
        lines.SetText(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ModifierCodes"))));
        colModifier->Items = lines.ToQStringList();
        dsBundles->SetDataSet(FRows.get());
        // However the dialog ends, the rows' modifiers are taken.
        ShowModal();
        // Has to come before the dataset is detached, while the grid still has rows to write to.
        grdBundles->ApplyChanges();
        dsBundles->SetDataSet(nullptr);
    }
    // The check or the user may have left the dataset on another row, so reading starts over from
    // the first.
    FRows->First();
    BundleID1 = FRows->FieldByName(QStringLiteral("ID"))->AsInteger();
    if (ModifierRequired)
        Modifier1 = FRows->FieldByName(QStringLiteral("MODIFIER"))->AsString();
    FRows->Next();
    // A bundle of one row with ID 7 gives BundleID1 = 7 and leaves BundleID2 at -1; rows after the
    // second are not read.
    if (!FRows->Eof()) {
        BundleID2 = FRows->FieldByName(QStringLiteral("ID"))->AsInteger();
        if (ModifierRequired)
            Modifier2 = FRows->FieldByName(QStringLiteral("MODIFIER"))->AsString();
    }
}
