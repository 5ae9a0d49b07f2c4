// What the Front Desk user reads when the server refuses a request: what was
// refused and why in plain words, never a table, column or function name,
// and no "Retry" that could only bring the same refusal back (a request that
// never reached the server still offers it: RequestRulesTest).
#include "Catalogue/KalmoraServices.h"
#include "Core/KalmoraServer.h"
#include "KalmoraGlobals.Errors.h"
#include "SignInResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QDate>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace RefusalMessagesEndToEndLocal {

struct TDialog
{
    QString Instruction, Content;
    QStringList Buttons;
    bool Ok = false;
};

// Keeps every task dialog whole; a question is answered "Abort".
class TRefusalResources : public TSignInResources
{
public:
    TRefusalResources()
    {
        TaskDialogRunner = [this](TKTaskDialog &d) {
            TDialog shown{d.Instruction(), d.Content(), {}, d.CommonButtons().Contains(tcbOk)};
            for (int i = 0; i < d.CustomButtons()->Count(); ++i)
                shown.Buttons << d.CustomButtons()->Strings(i);
            Dialogs.push_back(shown);
            return mrCancel;
        };
    }
    std::vector<TDialog> Dialogs;
};

class RefusalMessages : public ::testing::Test
{
protected:
    TKalmoraServer Server;
    std::unique_ptr<TRefusalResources> Res;

    void SetUp() override
    {
        InstallKalmoraServiceRegistry();
        Server.Start(QStringLiteral(":memory:"), 0, true);
        Res = std::make_unique<TRefusalResources>();
        ASSERT_NO_FATAL_FAILURE(Res->Connect(Server.Port(), QStringLiteral("127.0.0.1"), QStringLiteral("Dev")));
        ASSERT_GT(Res->SignIn(QStringLiteral("maria"), QStringLiteral("Maria#2026"), 1), 0);
    }
    void TearDown() override { Res.reset(); }

    // The names a refusal must not show: every table and column of the
    // database, and the function asked.
    QStringList InternalNames()
    {
        QStringList names;
        for (const QString &table :
             Server
                 .Scalar(QStringLiteral("SELECT GROUP_CONCAT(name) FROM sqlite_master WHERE type = 'table' AND "
                                        "name NOT LIKE 'sqlite%'"))
                 .toString()
                 .split(u','))
            names << table;
        for (const QString &column :
             Server
                 .Scalar(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT P.name) FROM sqlite_master M, "
                                        "pragma_table_info(M.name) P WHERE M.type = 'table' AND P.name LIKE '%\\_%' "
                                        "ESCAPE '\\'"))
                 .toString()
                 .split(u','))
            names << column;
        return names;
    }
};

} // namespace RefusalMessagesEndToEndLocal

using RefusalMessagesEndToEndLocal::RefusalMessages;
using RefusalMessagesEndToEndLocal::TDialog;

TEST_F(RefusalMessages, ARefusalSaysWhatAndWhyInPlainWordsAndOffersNoRetry)
{
    const int appointment = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM APPOINTMENT")).toInt();
    const int rate = Server.Scalar(QStringLiteral("SELECT MIN(ID) FROM PAYOR_RATE")).toInt();
    ASSERT_GT(appointment, 0);
    const QString schedule = QStringLiteral("SERVICE_SCHEDULE");
    const struct
    {
        const char *What, *Func;
        std::function<void()> Request;
    } cases[] = {
        {"a set-up record she may not delete", "ArchiveRecord",
         [&] {
             Res->CallFunc(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("ArchiveRecord"),
                           {QStringLiteral("TBL_PAYORRATE"), rate});
         }},
        {"a report she is not given", "RevenueByClient",
         [&] {
             Res->OpenQuery(QStringLiteral("SERVICE_REPORT"), QStringLiteral("RevenueByClient"),
                            {QStringLiteral("LocationID")}, {1});
         }},
        {"an appointment's note she may not change", "ChangeAppointmentNotes",
         [&] {
             Res->CallFunc(schedule, QStringLiteral("ChangeAppointmentNotes"),
                           {appointment, QStringLiteral("Call back"), QVariant()});
         }},
        {"a day no calendar of the practice holds", "ChangeSchedulingNotes",
         [&] {
             Res->CallFunc(schedule, QStringLiteral("ChangeSchedulingNotes"),
                           {-1, 1, QDate(1800, 1, 1), QStringLiteral("Closed")});
         }},
        {"an office that is not", "ChangeSchedulingNotes",
         [&] {
             Res->CallFunc(schedule, QStringLiteral("ChangeSchedulingNotes"),
                           {-1, 987654, QDate::currentDate(), QStringLiteral("Closed")});
         }},
    };
    const QStringList internal = InternalNames();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        Res->Dialogs.clear();
        // Refused: the user reads why, and the screen's step stops there as it always did.
        EXPECT_THROW(c.Request(), EAbort);
        ASSERT_EQ(Res->Dialogs.size(), 1u);
        const TDialog &shown = Res->Dialogs[0];
        EXPECT_EQ(shown.Instruction, QStringLiteral("The request could not be completed."));
        EXPECT_TRUE(shown.Ok);
        EXPECT_TRUE(shown.Buttons.isEmpty()) << shown.Buttons.join(u',').toStdString();
        const QString said = shown.Content.trimmed();
        EXPECT_FALSE(said.isEmpty());
        EXPECT_FALSE(said.contains(QRegularExpression(QStringLiteral("<[A-Z_]+>")))) << said.toStdString();
        EXPECT_FALSE(said.contains(QLatin1String(c.Func), Qt::CaseInsensitive)) << said.toStdString();
        for (const QString &name : internal)
            EXPECT_FALSE(
                said.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)))))
                << name.toStdString() << ": " << said.toStdString();
    }
    // The same words reach the user when a save is refused.
    Res->Dialogs.clear();
    bool retry = true;
    Res->DataResolveQueryError(nullptr, QStringLiteral("You have no right to delete records of \"Payors\"."), retry);
    EXPECT_FALSE(retry);
    ASSERT_EQ(Res->Dialogs.size(), 1u);
    EXPECT_EQ(Res->Dialogs[0].Instruction, QStringLiteral("The request could not be completed."));
}
