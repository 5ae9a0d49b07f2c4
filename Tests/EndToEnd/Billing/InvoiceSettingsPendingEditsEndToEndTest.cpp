// The invoice settings dialogs, run by a billing clerk with an external fee
// code typed while the server refuses its save: OK and every action of the
// dialog leave the code typed and waiting, store nothing and keep the dialog
// open.
#include "../../Support/PendingEditsSupport.h"
#include "../../Server/ServerFixture.h"
#include "../../Support/ClientEndToEnd.h"

#include "Billing/KalmoraEDI837InvoiceSettings.h"
#include "Billing/KalmoraHCFAInvoiceSettings.h"
#include "Exceptions.h"
#include "Pages/OrbelPageControl.h"
#include "Shell/KalmoraEmbeddedModule.h"

#include <QApplication>
#include <QDialog>
#include <algorithm>
#include <iostream>

namespace InvoiceSettingsPendingEditsEndToEndTestLocal {

struct TSettingsCase
{
    const char *Module;
    int Right;
};

const TSettingsCase SettingsCases[] = {
    {"M_Z_I", 40120},
    {"M_Z_J", 40130},
};

using TCloseWindows = PendingEditsSupport::TCloseFrontWindows;

class InvoiceSettingsPendingEdits : public TClientEndToEnd
{
protected:
    bool Refusing = false;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Server.AddSaveCheck(QStringLiteral("FEE_XCODE"), [this](const TSOAChangeSet &) {
            if (Refusing)
                throw Exception(QStringLiteral("Refused for the test."));
        });
        const int clerk = Server.AddUser(QStringLiteral("bill"), QStringLiteral("bill-pass-1"), QStringLiteral("Bill"), 1);
        for (const TSettingsCase &c : SettingsCases)
            Server.SetPrivilege(clerk, 1, c.Right, 0x8000 | 7);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("bill"), QStringLiteral("bill-pass-1"), 1, true));
    }
};

TEST_F(InvoiceSettingsPendingEdits, EveryActionAndOKWithARefusedCodeKeepTheCodeTypedAndTheDialogOpen)
{
    TCloseWindows closer;
    QStringList failures, run;
    for (const TSettingsCase &c : SettingsCases) {
        SCOPED_TRACE(c.Module);
        Manager->ShowModule(QString::fromLatin1(c.Module), {}, {});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraHCFAInvoiceSettingModuleForm *>(module->Form()) : nullptr;
        ASSERT_TRUE(form);
        form->show();
        QCoreApplication::processEvents();
        // Every page opened, so that every grid's actions may run; what the
        // dialog filled in itself (the save location) saved first, so that
        // only the typed code waits.
        for (int page = form->pgcPages->PageCount() - 1; page >= 1; --page)
            form->pgcPages->SetActivePageIndex(page);
        ASSERT_TRUE(form->ApplyChanges());
        TDataSet *codes = form->DataSetByName(QStringLiteral("XCode.Fees"));
        ASSERT_TRUE(codes);
        ASSERT_GT(codes->RecordCount(), 0);
        codes->First();
        const QVariant fee = codes->FieldByName(QStringLiteral("FEE_ID"))->AsVariant();
        codes->Edit();
        codes->FieldByName(QStringLiteral("EXTERNAL_CODE"))->SetAsString(QStringLiteral("97110Q"));
        codes->Post();
        ASSERT_TRUE(form->IsModified(QStringLiteral("XCode.Fees")));
        // A new row's number drawn from its sequence is no stored change.
        const QStringList numbers{QStringLiteral("SEQUENCES")};
        const QByteArray before = DatabaseHash(Server, numbers);
        const auto check = [&](const QString &AWhat) {
            if (DatabaseHash(Server, numbers) != before)
                failures << AWhat + QStringLiteral(": went on to change the server");
            if (form->property("ModalResult").toInt() == int(mrOk))
                failures << AWhat + QStringLiteral(": the dialog closed");
            if (!codes->Locate(QStringLiteral("FEE_ID"), fee)
                || codes->FieldByName(QStringLiteral("EXTERNAL_CODE"))->AsString() != QLatin1String("97110Q"))
                failures << AWhat + QStringLiteral(": the typed code is gone");
            else if (!form->IsModified(QStringLiteral("XCode.Fees")))
                failures << AWhat + QStringLiteral(": the typed code no longer waits to be saved");
            run << AWhat;
        };
        Refusing = true;
        // OK first, with nothing but the code waiting; then every action.
        form->btnOK->click();
        QCoreApplication::processEvents();
        check(QStringLiteral("%1 OK").arg(QLatin1String(c.Module)));
        // The deletes of flagged rows last, every row of their grid flagged.
        QList<TCustomAction *> actions = form->findChildren<TCustomAction *>();
        std::stable_partition(actions.begin(), actions.end(), [](TCustomAction *A) {
            return !A->objectName().startsWith(QLatin1String("actDelete"));
        });
        for (TCustomAction *a : std::as_const(actions)) {
            if (a->objectName().startsWith(QLatin1String("actDelete")))
                for (TCustomAction *all : actions)
                    if (all->objectName().startsWith(QLatin1String("actFlagAll")))
                        all->Execute();
            a->Update();
            if (!a->OnExecute || !a->Enabled())
                continue;
            const QString what = QStringLiteral("%1 %2").arg(QLatin1String(c.Module), a->objectName());
            try {
                a->Execute();
            } catch (const std::exception &e) {
                failures << what + QStringLiteral(" threw: ") + QString::fromUtf8(e.what());
            }
            QCoreApplication::processEvents();
            check(what);
        }
        Refusing = false;
        Res->Shown.clear();
        form->ClearChanges();
        form->btnCancel->click();
        QCoreApplication::processEvents();
    }
    std::cout << "InvoiceSettingsPendingEdits: " << run.size() << " steps run by the billing clerk with a refused code: "
              << run.join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_TRUE(failures.isEmpty()) << failures.join(u'\n').toStdString();
}

} // namespace InvoiceSettingsPendingEditsEndToEndTestLocal
