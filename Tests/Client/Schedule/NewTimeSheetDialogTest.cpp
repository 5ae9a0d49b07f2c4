// The hours of a new timesheet: a new day may start at or before the
// proposed start and end at or after the proposed stop, adjusting offers the
// whole day, a missing time keeps the dialog open, and the appointment
// book's question reaches the dialog.
#include "Editors/OrbelEdit.h"
#include "ListControls/OrbelComboBox.h"
#include "Schedule/KalmoraNewTimeSheetDialog.h"
#include "Schedule/KalmoraScheduleActions.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QLabel>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace NewTimeSheetDialogTestLocal {

class TScriptedDialog : public TKalmoraNewTimeSheetDialogForm
{
public:
    std::function<void(TScriptedDialog &)> Steps;
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        return ModalResult();
    }
};

// The minutes of a "time=minutes" line of the list.
int ValueAt(TKComboBox *ABox, int AIndex) { return ABox->Items()->Strings(AIndex).section(QLatin1Char('='), -1).toInt(); }
int FirstValue(TKComboBox *ABox) { return ValueAt(ABox, 0); }
int LastValue(TKComboBox *ABox) { return ValueAt(ABox, ABox->Items()->Count() - 1); }

TEST(NewTimeSheetDialog, TheListsBoundTheProposedHours)
{
    struct
    {
        bool Adjust;
        int FirstStart, LastStart, FirstStop, LastStop;
    } const cases[] = {{false, 0, 480, 960, 1425}, {true, 0, 1425, 0, 1425}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Adjust);
        TScriptedDialog dialog;
        dialog.Steps = [&](TScriptedDialog &d) {
            EXPECT_EQ(FirstValue(d.cbxStartTime), c.FirstStart);
            EXPECT_EQ(LastValue(d.cbxStartTime), c.LastStart);
            EXPECT_EQ(FirstValue(d.cbxStopTime), c.FirstStop);
            EXPECT_EQ(LastValue(d.cbxStopTime), c.LastStop);
            d.cbxStartTime->SetAsInteger(450);
            d.btnContinueClick();
        };
        int start = 480, stop = 960;
        const bool ok = c.Adjust ? dialog.Adjust(QStringLiteral("Hours"), 15, start, stop)
                                 : dialog.Execute(QStringLiteral("Hours"), 15, start, stop);
        EXPECT_TRUE(ok);
        EXPECT_EQ(start, 450);
        EXPECT_EQ(stop, 960);
        EXPECT_EQ(dialog.lblTitle->text(), QStringLiteral("Hours"));
    }
}

TEST(NewTimeSheetDialog, AMissingTimeKeepsTheDialogOpen)
{
    TScriptedDialog dialog;
    dialog.Steps = [](TScriptedDialog &d) {
        d.cbxStopTime->ClearValue();
        d.btnContinueClick();
        EXPECT_NE(d.ModalResult(), mrOk);
        d.btnCancel->click();
    };
    int start = 480, stop = 960;
    EXPECT_FALSE(dialog.Execute(QStringLiteral("Hours"), 15, start, stop));
    EXPECT_EQ(stop, 960);
}

TEST(NewTimeSheetDialog, TheBookAsksThroughTheDialog)
{
    EXPECT_TRUE(Seams::Find(KalmoraScheduleSeams::NewTimeSheet));
}

} // namespace NewTimeSheetDialogTestLocal
