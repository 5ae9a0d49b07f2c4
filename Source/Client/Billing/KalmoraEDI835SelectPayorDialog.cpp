/*
 * Shows the payor named in a remittance beside the practice's payor contacts and lets the user
 * check the contacts it stands for. The constructor builds the widgets once; Execute refills them
 * on each call, runs the dialog modally and copies the checked IDs back only on OK. btnOKClick
 * stands between the button and that answer and keeps the dialog open until a contact is checked.
 * The check states in clbPayors are the one record of the choice: CheckedPayors reads them both
 * for that test and for the result.
 */
#include "Billing/KalmoraEDI835SelectPayorDialog.h"

#include "DB.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace KalmoraEDI835SelectPayorDialogLocal {

// A payor contact's list text: its name and, unless the name already holds
// one, its address in brackets.
QString PayorText(const QString &AName, QString AStreet, const QString &ACity)
{
    // A street may hold several lines; joined by spaces it fits one list row. replace() changes
    // the string in place, so AStreet is taken by value.
    QString address = AStreet.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).trimmed();
    if (!ACity.isEmpty() && !AName.contains(QLatin1Char('(')))
        address += QStringLiteral(", ") + ACity;
    return AName + QStringLiteral(" (") + address.trimmed() + QLatin1Char(')');
}

} // namespace KalmoraEDI835SelectPayorDialogLocal

TKalmoraEDI835SelectPayorDialogForm::TKalmoraEDI835SelectPayorDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraEDI835SelectPayorDialogForm"));
    setWindowTitle(QStringLiteral("EDI835 Payor"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    AddDialogTitleStrip(this, root, QStringLiteral("Select Kalmora Payor"));
    auto *era = new QGroupBox(QStringLiteral("EDI835 Payor"), this);
    auto *eraRows = new QVBoxLayout(era);
    for (QLineEdit **edit : {&edtPayorName, &edtPayorStreet, &edtPayorCityStateZip}) {
        *edit = new QLineEdit(era);
        (*edit)->setReadOnly(true);
        eraRows->addWidget(*edit);
    }
    edtPayorName->setObjectName(QStringLiteral("edtPayorName"));
    edtPayorStreet->setObjectName(QStringLiteral("edtPayorStreet"));
    edtPayorCityStateZip->setObjectName(QStringLiteral("edtPayorCityStateZip"));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 8, 12, 4);
    body->addWidget(era);
    clbPayors = new QListWidget(this);
    clbPayors->setObjectName(QStringLiteral("clbPayors"));
    clbPayors->setAccessibleName(QStringLiteral("Kalmora payors"));
    body->addWidget(clbPayors, 1);
    root->addLayout(body, 1);
    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, QMargins(12, 6, 12, 10));
    btnOK = buttons.OK;
    // The row's Cancel button serves as Ignore. Execute treats whatever is not mrOk as a refusal,
    // so closing the window counts as Ignore too.
    btnIgnore = buttons.Cancel;
    btnIgnore->setText(QStringLiteral("Ignore"));
    btnIgnore->setObjectName(QStringLiteral("btnIgnore"));
    connect(btnOK, &QPushButton::clicked, this, &TKalmoraEDI835SelectPayorDialogForm::btnOKClick);
    // Checking or unchecking a contact answers the warning of btnOKClick, so its text and its hint
    // go together.
    connect(clbPayors, &QListWidget::itemChanged, this, [this] {
        LastWarning.clear();
        if (KalmoraGlobalResources)
            KalmoraGlobalResources->HideMessage();
    });
    resize(520, 460);
}

bool TKalmoraEDI835SelectPayorDialogForm::Execute(const QString &APayorName, const QString &APayorStreet,
                                                  const QString &APayorCityStateZip, QStringList &APayors)
{
    QStringList payors = APayors;
    payors.sort();
    edtPayorName->setText(APayorName);
    edtPayorStreet->setText(APayorStreet);
    edtPayorCityStateZip->setText(APayorCityStateZip);
    std::unique_ptr<TDataSet> rows(
        OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ClientPayors"), {QStringLiteral("ClientID")}, {-1}));
    if (!rows)
        return false;
    // Building an item changes its data, flags and check state, and each change would emit
    // itemChanged and run the handler that clears the warning. Only the widget's own signals are
    // blocked; its model still tells the view of the new rows.
    clbPayors->blockSignals(true);
    clbPayors->clear();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString id = rows->FieldByName(QStringLiteral("ID"))->AsString();
        auto *item = new QListWidgetItem(KalmoraEDI835SelectPayorDialogLocal::PayorText(
                                             rows->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString(),
                                             rows->FieldByName(QStringLiteral("STREET"))->AsString(),
                                             rows->FieldByName(QStringLiteral("CITY"))->AsString()),
                                         clbPayors);
        item->setData(Qt::UserRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool checked = payors.contains(id);
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        // The first checked contact becomes current; later ones find a current item already set
        // and leave it.
        if (checked && !clbPayors->currentItem())
            clbPayors->setCurrentItem(item);
    }
    clbPayors->blockSignals(false);
    LastWarning.clear();
    if (ShowModal() != mrOk)
        return false;
    // The answer is rebuilt from the list, so an ID passed in that has no row among the contacts
    // is dropped on OK.
    APayors = CheckedPayors();
    return true;
}

QStringList TKalmoraEDI835SelectPayorDialogForm::CheckedPayors() const
{
    QStringList ids;
    for (int i = 0; i < clbPayors->count(); ++i)
        if (clbPayors->item(i)->checkState() == Qt::Checked)
            ids << clbPayors->item(i)->data(Qt::UserRole).toString();
    // Text order, not number order: 9, 10 and 101 come out as "10", "101", "9".
    ids.sort();
    return ids;
}

void TKalmoraEDI835SelectPayorDialogForm::btnOKClick()
{
    if (CheckedPayors().isEmpty()) {
        LastWarning = QStringLiteral("Please select at least one payor.");
        // The hint needs the dialog on screen, but LastWarning is set either way, so a caller can
        // read the refusal without a visible window.
        if (KalmoraGlobalResources && isVisible())
            KalmoraGlobalResources->ShowHintAt(mtWarning, clbPayors, nullptr, LastWarning, QString());
        // Leaving without a modal result is what keeps the dialog open.
        return;
    }
    SetModalResult(mrOk);
}
