// A central data module whose dialogs, pauses and deadlock settings tests
// control: every task dialog is recorded and answered from a queue.
#pragma once

#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QStringList>
#include <deque>
#include <vector>

// Keeps what a test needs to know of a task dialog once it is gone. The runner that TTestResources
// installs copies the dialog in here, adds it to Shown and then answers from the front of Answers,
// so tests fill Answers before the call and read Shown after it.
struct TShownDialog
{
    QString Title, Instruction, Content;
    TKTaskDialogIcon Icon = tiBlank;
    QStringList CustomButtons;
    TTaskDialogCommonButtons CommonButtons;
    int DefaultButton = 0;
    int MinFormWidth = 0;
    // Taken while the dialog is up, so it tells which waits were still open at that moment.
    int WaitCountWhenShown = 0;
};

class TTestResources : public TKalmoraGlobalResources
{
public:
    explicit TTestResources(const QStringList &AArguments = {})
        : TKalmoraGlobalResources(AArguments)
    {
        TaskDialogRunner = [this](TKTaskDialog &d) {
            TShownDialog s;
            s.Title = d.Title();
            s.Instruction = d.Instruction();
            s.Content = d.Content();
            s.Icon = d.Icon();
            for (int i = 0; i < d.CustomButtons()->Count(); ++i)
                s.CustomButtons << d.CustomButtons()->Strings(i);
            s.CommonButtons = d.CommonButtons();
            s.DefaultButton = d.DefaultButton();
            s.MinFormWidth = d.MinFormWidth();
            s.WaitCountWhenShown = WaitCount();
            Shown.push_back(s);
            // A question nobody planned for is cancelled, so a retry loop ends instead of asking
            // for ever.
            if (Answers.empty())
                return mrCancel;
            const int a = Answers.front();
            Answers.pop_front();
            return a;
        };
        // Pauses are noted, not waited for.
        Pause = [this](int ms) { Pauses.push_back(ms); };
        ApplicationActive = [this] { return Active; };
    }

    int RetryCount = 5;
    double RetryInterval = 1.0;
    bool Active = true;
    std::vector<TShownDialog> Shown;
    std::deque<int> Answers;
    std::vector<int> Pauses;

protected:
    // Read from the field at each call, so a test may change it after construction.
    int DeadlockRetryCount() const override { return RetryCount; }
    double DeadlockRetryInterval() const override { return RetryInterval; }
};
