// Every report screen of the module registry run for "All Locations" by a
// user whose report right holds at two offices of three: the header's
// location line names his two offices, as the rows cover those alone (the
// server's side of it, no row of the office where he holds no right, is
// ReportOfficeServerTest's).
#include "../Report/ReportEndToEndSupport.h"

#include "Modules/OrbelCustomModule.h"
#include "Seams.h"

#include <QComboBox>
#include <gtest/gtest.h>

namespace ReportHeaderOfficesEndToEndTestLocal {

class ReportHeaderOffices : public TReportPreviewEndToEnd
{
protected:
    int Third = 0;
    QString Offices;

    void SetUp() override
    {
        TReportPreviewEndToEnd::SetUp();
        ASSERT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS")).toInt(), 2);
        Third = Server.AddLocation(QStringLiteral("Lakeview Annex"), QStringLiteral("LVA"));
        const int user = Server.AddUser(QStringLiteral("someoffices"), QStringLiteral("SomeOffices#2026"), QString(), 1);
        for (TKCustomModuleClass c : ReportScreens())
            for (int office : {1, Third})
                Server.SetPrivilege(user, office, c->ID(), KALMORA_PERMISSION_ACCESS);
        Offices = QStringList{Server.Scalar(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = 1")).toString(),
                              QStringLiteral("Lakeview Annex")}
                      .join(QStringLiteral(", "));
        Server.Exec(QStringLiteral("UPDATE KALMORA SET MULTIPLE_SITE = 'Y'"));
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("someoffices"), QStringLiteral("SomeOffices#2026"), 1));
        Res->LoadSettings();
        ASSERT_TRUE(Res->GlobalSettings()->AllowMultipleSites());
    }

    // The registered screens that run a report: options screens and classic
    // report dialogs.
    static QList<TKCustomModuleClass> ReportScreens()
    {
        QList<TKCustomModuleClass> screens;
        for (TKCustomModuleClass c : RegisteredModuleClasses())
            if (const TKCustomModuleFormClass form = c->FormClass();
                form && c->ID() > 0
                && (form->MetaObject()->inherits(&TKalmoraReportOptionDialogModuleForm::staticMetaObject)
                    || form->MetaObject()->inherits(&TKalmoraReportDialog::staticMetaObject)))
                screens << c;
        return screens;
    }

    // Chooses the All entry of the screen's office list; false when the
    // screen has no enabled office list with one.
    static bool ChooseAllLocations(QWidget *AForm)
    {
        if (auto *kit = AForm->findChild<TKComboBox *>(QStringLiteral("cbxLocation"))) {
            if (!kit->isEnabled())
                return false;
            kit->SetAsInteger(-1);
            return kit->AsInteger() == -1;
        }
        auto *classic = AForm->findChild<QComboBox *>(QStringLiteral("cbxLocation"));
        if (!classic || !classic->isEnabled())
            return false;
        for (int i = 0; i < classic->count(); ++i)
            if (classic->itemData(i).toInt() == -1) {
                classic->setCurrentIndex(i);
                return true;
            }
        return false;
    }

    // The location lines of the run's header parameters, by name.
    static QMap<QString, QString> LocationLines(QWidget *AForm)
    {
        QMap<QString, QString> lines;
        for (const char *name : {"LocationDesc", "ServiceLocationDesc"}) {
            const TKalmoraReportParam *p = nullptr;
            if (auto *kit = qobject_cast<TKalmoraReportOptionDialogModuleForm *>(AForm))
                p = kit->MainReport() ? kit->MainReport()->FindParam(QLatin1String(name)) : nullptr;
            else if (auto *classic = qobject_cast<TKalmoraReportDialog *>(AForm))
                p = classic->FindParam(QLatin1String(name));
            if (p)
                lines.insert(QLatin1String(name), p->Value.toString());
        }
        return lines;
    }
};

} // namespace ReportHeaderOfficesEndToEndTestLocal

using namespace ReportHeaderOfficesEndToEndTestLocal;

TEST_F(ReportHeaderOffices, AllLocationsNamesTheOfficesWhereHisRightHolds)
{
    QStringList named, faults;
    for (TKCustomModuleClass c : ReportScreens()) {
        const QString running = c->ModuleName();
        Res->Shown.clear();
        try {
            Manager->ShowModule(running, {}, {});
        } catch (const EAbort &) {
            continue; // a screen opened on a record of another (a client's calendar)
        } catch (const std::exception &e) {
            faults << running + QStringLiteral(" does not open: ") + QString::fromUtf8(e.what());
            continue;
        }
        TKCustomModule *module = Manager->ActiveModule();
        QWidget *form = module ? module->Form() : nullptr;
        if (!form) {
            faults << running + QStringLiteral(" does not open");
            continue;
        }
        form->show();
        QCoreApplication::processEvents();
        if (ChooseAllLocations(form)) {
            if (auto *kit = qobject_cast<TKalmoraReportOptionDialogModuleForm *>(form))
                kit->actPreview->trigger();
            else if (auto *classic = qobject_cast<TKalmoraReportDialog *>(form))
                classic->actPreview->trigger();
            QCoreApplication::processEvents();
            Res->Shown.removeAll(QStringLiteral("There is nothing to print.|"));
            if (!Res->Shown.isEmpty())
                faults << running + QStringLiteral(" did not run: ") + Res->Shown.join(u' ');
            // A location line for all offices names his; another list's own
            // "All Service Locations" is a filter of its own.
            const QMap<QString, QString> lines = LocationLines(form);
            for (auto it = lines.begin(); it != lines.end(); ++it)
                if (it.value() == QLatin1String("All Locations") || (it.key() == QLatin1String("LocationDesc")
                                                                    && !it.value().isEmpty() && it.value() != Offices))
                    faults << QStringLiteral("%1 %2: \"%3\"").arg(running, it.key(), it.value());
            if (lines.values().contains(Offices))
                named << running;
        }
        for (int i = 0; i < 20 && Manager->ActiveModule(); ++i)
            Manager->Close();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    // The patient fall-off report names them through its own screen's step.
    EXPECT_TRUE(named.contains(QStringLiteral("M_422"))) << named.join(u' ').toStdString();
    std::printf("Headers naming his offices: %s\n", qPrintable(named.join(u' ')));
}
