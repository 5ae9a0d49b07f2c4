/*
 * Builds the window that starts the server's interest run and shows the dates of the last runs.
 * Each opening goes through ViewInitialize, which resets the inputs and reads the two stamps;
 * Apply then checks the inputs, asks for confirmation and makes the server call. Both buttons end
 * by setting the ModalResult property and hiding the form, so the same form object can be shown
 * again.
 */
#include "Accounts/KalmoraApplyInterestDialogModule.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "FieldFormat.h"
#include "Graphics/OrbelGradient.h"
#include "Finally.h"
#include "Kalmora.Resources.Core.h"
#include "Shell/KalmoraDialogParts.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace KalmoraApplyInterestDialogModuleLocal {
// Registers the module class while the program loads, as a side effect of constructing this
// object.
const TKalmoraModuleRegistrar<TKalmoraApplyInterestModule> Registrar;
} // namespace KalmoraApplyInterestDialogModuleLocal

TKalmoraApplyInterestDialogModuleForm::TKalmoraApplyInterestDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraApplyInterestDialogModuleForm"));
    setWindowTitle(QStringLiteral("Apply Interest"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    AddTitleStrip(root, QStringLiteral("Apply Interest"));

    auto *form = new QFormLayout;
    form->setContentsMargins(16, 8, 16, 8);
    lblLastPayorDate = new QLabel(this);
    lblLastPayorDate->setObjectName(QStringLiteral("lblLastPayorDate"));
    lblLastClientDate = new QLabel(this);
    lblLastClientDate->setObjectName(QStringLiteral("lblLastClientDate"));
    form->addRow(QStringLiteral("Last date payor interest was applied:"), lblLastPayorDate);
    form->addRow(QStringLiteral("Last date client interest was applied:"), lblLastClientDate);
    cbxOptions = new QComboBox(this);
    cbxOptions->setObjectName(QStringLiteral("cbxOptions"));
    // The second argument is the code btnApplyClick reads back, so the captions can change freely.
    // The "*" is used only inside this form and is sent to the server as an empty text.
    cbxOptions->addItem(QStringLiteral("Apply Payor Interest"), QStringLiteral("PA"));
    cbxOptions->addItem(QStringLiteral("Apply Client Interest"), QStringLiteral("PT"));
    cbxOptions->addItem(QStringLiteral("Apply Payor & Client Interest"), QStringLiteral("*"));
    // A QComboBox selects its first entry once items are added, which would preset payor interest;
    // the user has to choose deliberately.
    cbxOptions->setCurrentIndex(-1);
    form->addRow(QStringLiteral(" Option"), cbxOptions);
    edtEffectiveDate = new TKCalendarEdit(this);
    edtEffectiveDate->setObjectName(QStringLiteral("edtEffectiveDate"));
    form->addRow(QStringLiteral(" Effective date"), edtEffectiveDate);
    root->addLayout(form, 1);

    // Creates the buttons and stores them in the two members, so it has to run before the connects
    // below.
    AddModuleButtonRow(this, root, {{&btnApply, "btnApply", "Apply"}, {&btnClose, "btnClose", "Close"}});
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] {
        setProperty("ModalResult", mrCancel);
        hide();
    });
    OnViewInitialize = [this](QObject *, TKCustomModule *) { ViewInitialize(); };
    resize(420, 220);
}

// Runs through the OnViewInitialize hook on each opening. The labels are emptied first so that
// dates from an earlier opening do not stay when no settings come back.
void TKalmoraApplyInterestDialogModuleForm::ViewInitialize()
{
    lblLastPayorDate->clear();
    lblLastClientDate->clear();
    // Each opening starts with no option chosen, however the form was left.
    cbxOptions->setCurrentIndex(-1);
    edtEffectiveDate->SetAsDate(QDate::currentDate());
    const int country = KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0;
    std::unique_ptr<TDataSet> settings(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("GlobalSettings"),
                                                 {QStringLiteral("CountryID")}, {country}));
    if (!settings)
        return;
    const auto show = [&settings](QLabel *ALabel, const char *AStamp) {
        // Without a settings row the stamp stays invalid. An invalid stamp and the zero date of 30
        // December 1899 both show as not yet applied; a stamp of 5 March 2024 shows as that date.
        const QDateTime stamp = settings->IsEmpty() ? QDateTime()
                                                    : settings->FieldByName(QLatin1String(AStamp))->AsDateTime();
        ALabel->setText(stamp.isValid() && stamp.date() > QDate(1899, 12, 30) ? FieldFormat::DisplayDate(stamp.date())
                                                                               : QStringLiteral("<Not yet applied>"));
    };
    show(lblLastPayorDate, "LAST_PAYOR_INTEREST_STAMP");
    show(lblLastClientDate, "LAST_CLIENT_INTEREST_STAMP");
}

// The checks run from the cheapest to the confirmation, and each early return leaves the form open
// with its inputs unchanged.
void TKalmoraApplyInterestDialogModuleForm::btnApplyClick()
{
    if (!edtEffectiveDate->AsDate().isValid()) {
        FHint.Show(edtEffectiveDate, QStringLiteral("Effective date is missing."));
        return;
    }
    if (cbxOptions->currentIndex() < 0) {
        FHint.Show(cbxOptions, QStringLiteral("Apply option is missing"));
        return;
    }
    TKalmoraCustomResources *res = KalmoraCustomResources;
    if (!res || !res->ShowConfirmation(QStringLiteral("Are you sure you want to proceed and apply interest?")))
        return;
    res->BeginWait(QStringLiteral("Please wait while applying interest..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Declared before the server call so that cursor and wait message are also taken back when the
    // call throws. In that case the lines that set mrOk and hide the form are skipped, and the
    // form stays open.
    const TFinally restore([res] {
        QApplication::restoreOverrideCursor();
        res->EndWait();
    });
    // Payor and client interest together go as no option.
    const QString option = cbxOptions->currentData().toString();
    // The date goes as midnight at the start of the chosen day, together with "PA", "PT" or an
    // empty text for both kinds.
    CallFunc(QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("ApplyInterests"),
             {edtEffectiveDate->AsDate().startOfDay(), option == QLatin1String("*") ? QString() : option});
    setProperty("ModalResult", mrOk);
    hide();
}
