// The quick service entry of a note, run by a billing clerk while the server
// refuses the save of the note's service rows: OK charges nothing and closes
// nothing, whether rows remain to be charged or every row was taken away; the
// rows as entered stay in the dialog, still waiting to be saved.
#include "../../Server/ServerFixture.h"
#include "../../Support/ClientEndToEnd.h"

#include "Accounts/KalmoraNewQuickServiceDialogModule.h"
#include "Exceptions.h"
#include "Grid/OrbelDBGrid.h"
#include "MemTable.h"

#include <QTest>
#include <QToolButton>
#include <iostream>

namespace QuickServicePendingEditsEndToEndTestLocal {

using TForm = TKalmoraNewQuickServiceDialogModuleForm;

class QuickServicePendingEdits : public TClientEndToEnd
{
protected:
    bool Refusing = false;

    void SetUp() override
    {
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Server.AddSaveCheck(QStringLiteral("PROGRESSNOTE_SERVICE"), [this](const TSOAChangeSet &) {
            if (Refusing)
                throw Exception(QStringLiteral("Refused for the test."));
        });
        // A billing clerk: posting, the client's account and the notes.
        const int clerk = Server.AddUser(QStringLiteral("bill"), QStringLiteral("bill-pass-1"), QStringLiteral("Bill"), 1);
        for (int right : {21800, 21900, 20010, 10000, 10012, 10080, 10016, 23110})
            Server.SetPrivilege(clerk, 1, right, 0x8000 | 7);
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("bill"), QStringLiteral("bill-pass-1"), 1, true));
    }

    // The entry of note 906 (client 107, incident 306, provider 221).
    TForm *Open()
    {
        Manager->ShowModule(20100, 0,
                            {QStringLiteral("ContextID"), QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
                             QStringLiteral("TreatingProviderID"), QStringLiteral("TimeIn"), QStringLiteral("TimeOut"),
                             QStringLiteral("ServiceDate")},
                            {906, 107, 306, 221, 600, 660, QDateTime(QDate(2026, 12, 10), QTime())});
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TForm *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            QCoreApplication::processEvents();
        }
        return form;
    }
};

TEST_F(QuickServicePendingEdits, OKWithARefusedSaveChargesNothingAndKeepsTheRowsAsEntered)
{
    const struct
    {
        const char *Name;
        // Every row taken away (nothing left to charge) or one row's units changed.
        bool TakeAllRows;
    } cases[] = {
        {"a row's units changed", false},
        {"every row taken away", true},
    };
    QStringList covered;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        Res->Shown.clear();
        TForm *form = Open();
        ASSERT_TRUE(form);
        TDataSet *rows = form->Services();
        ASSERT_TRUE(rows);
        ASSERT_GT(rows->RecordCount(), 0);
        if (c.TakeAllRows) {
            auto *remove = form->findChild<QToolButton *>(QStringLiteral("actDeleteService"));
            ASSERT_TRUE(remove);
            for (int n = rows->RecordCount(); n > 0; --n)
                QTest::mouseClick(remove, Qt::LeftButton);
            ASSERT_TRUE(rows->IsEmpty());
        } else {
            rows->First();
            rows->Edit();
            rows->FieldByName(QStringLiteral("UNITS"))->SetAsInteger(3);
            rows->Post();
            form->MarkChanged(form->DataSetNames().value(0));
        }
        ASSERT_TRUE(form->IsModified());
        const int shownRows = rows->RecordCount();
        const QByteArray before = DatabaseHash(Server);
        Refusing = true;
        QTest::mouseClick(form->btnOK, Qt::LeftButton);
        Refusing = false;
        EXPECT_EQ(DatabaseHash(Server), before) << "nothing charged, nothing stored";
        EXPECT_NE(form->property("ModalResult").toInt(), int(mrOk)) << "the entry stays open";
        EXPECT_FALSE(Res->Shown.isEmpty()) << "the refusal is told";
        Res->Shown.clear();
        EXPECT_EQ(rows->RecordCount(), shownRows);
        if (!c.TakeAllRows) {
            rows->First();
            EXPECT_EQ(rows->FieldByName(QStringLiteral("UNITS"))->AsInteger(), 3);
        }
        EXPECT_TRUE(form->IsModified()) << "the rows still wait to be saved";
        covered << QString::fromLatin1(c.Name);
        form->btnCancelClick();
        QCoreApplication::processEvents();
    }
    std::cout << "QuickServicePendingEdits: OK with a refused save: " << covered.join(QStringLiteral(", ")).toStdString()
              << std::endl;
}

} // namespace QuickServicePendingEditsEndToEndTestLocal
