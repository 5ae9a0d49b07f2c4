// A resources module without a server for the screen bases: the recording
// fake of the resources tests (every request recorded and answered from a
// queue of prepared answers per function, rows handed over where they
// stand), plus the questions asked and a signed-in user.
#pragma once

#include "../../../Common/Resources/FakeResources.h"
#include "KalmoraClasses.User.h"

#include <QJsonObject>

using TScreenCall = TFakeCall;

class TFakeScreenResources : public TFakeResources
{
public:
    // The questions asked, and the answer every one gets (no, as without a user).
    QStringList Questions;
    bool ConfirmAnswer = false;

    TFakeScreenResources() { RewindRows = false; }

    // The wait box as a screen drives it: "begin <prompt> <min>-<max>", "next", "end".
    QStringList Waits;
    void BeginWait(const QString &APrompt, int AMin, int AMax, bool, bool) override
    {
        Waits << QStringLiteral("begin %1 %2-%3").arg(APrompt).arg(AMin).arg(AMax);
    }
    void WaitForNext() override { Waits << QStringLiteral("next"); }
    void EndWait(bool) override { Waits << QStringLiteral("end"); }

    std::vector<TScreenCall> CallsOf(const QString &AFunc) const
    {
        std::vector<TScreenCall> out;
        for (const TScreenCall &c : Calls)
            if (c.Func == AFunc)
                out.push_back(c);
        return out;
    }

    // Signs a user in at a location with rights given as (module ID, mask).
    void SignInWith(const QList<QPair<int, int>> &ARights, int ALocation = 1)
    {
        QJsonObject u{{"userid", 7}, {"name", "tester"}, {"loginlocationid", ALocation}};
        User()->Signin(QStringLiteral("S1"), u);
        auto *t = new TMemTable;
        t->FieldDefs().Add(QStringLiteral("SECURITY_ID"), ftString, 32);
        t->FieldDefs().Add(QStringLiteral("PRIVILEGE"), ftInteger);
        t->CreateDataSet();
        for (const auto &r : ARights) {
            t->Append();
            t->FieldByName(QStringLiteral("SECURITY_ID"))->SetAsString(QStringLiteral("%1.%2").arg(ALocation).arg(r.first));
            t->FieldByName(QStringLiteral("PRIVILEGE"))->SetAsInteger(r.second);
            t->Post();
        }
        t->First();
        User()->LoadPermissions(t);
        delete t;
    }

    // The messages shown, as "title|instruction|content", and their kinds.
    QStringList Messages;
    QList<TMsgDlgType> MessageTypes;
    int ShowMessage(TMsgDlgType ADlgType, const QString &ATitle, const QString &AInstruction,
                    const QString &AContent) override
    {
        Messages << ATitle + QLatin1Char('|') + AInstruction + QLatin1Char('|') + AContent;
        MessageTypes << ADlgType;
        return TFakeResources::ShowMessage(ADlgType, ATitle, AInstruction, AContent);
    }
    bool ShowConfirmation(const QString &, const QString &AContent, const QString &, bool) override
    {
        Questions << AContent;
        return ConfirmAnswer;
    }
};
