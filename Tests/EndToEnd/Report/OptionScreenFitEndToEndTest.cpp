// Report option screens on a screen lower than their pages: the window stays
// on the screen with Print, Preview and Cancel in reach (the pages scroll),
// and the date boxes are wide enough to show a date, not only their buttons.
#include "ClientEndToEnd.h"
#include "ReportEndToEndSupport.h"
#include "Calendar/OrbelCalendars.h"
#include "FieldFormat.h"
#include "Kit/KalmoraReportOptionDialog.h"

#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace OptionScreenFitEndToEndTestLocal {

class OptionScreenFitEndToEnd : public TReportEndToEnd
{
protected:
    void SetUp() override
    {
        TReportEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }
};

} // namespace OptionScreenFitEndToEndTestLocal

using namespace OptionScreenFitEndToEndTestLocal;

TEST_F(OptionScreenFitEndToEnd, OptionScreensStayOnTheScreenWithTheirButtonsAndWholeDates)
{
    const QDate day(2026, 12, 31);
    int dates = 0;
    // Unbilled services, revenue, payment journal, invoice journal.
    for (const char *name : {"M_406", "M_412", "M_405", "M_403"}) {
        SCOPED_TRACE(name);
        auto *form = ShowScreen<TKalmoraReportOptionDialogModuleForm>(QString::fromLatin1(name));
        ASSERT_TRUE(form);
        const QRect screen = form->screen()->availableGeometry();
        EXPECT_LE(form->height(), screen.height()) << form->width() << 'x' << form->height();
        for (QPushButton *b : {form->btnPrint, form->btnPreview, form->btnCancel}) {
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
            EXPECT_TRUE(form->rect().contains(QRect(b->mapTo(form, QPoint()), b->size()))) << b->text().toStdString();
        }
        if (form->pgcOptions->sizeHint().height() > form->scbOptions->viewport()->height()) {
            EXPECT_GT(form->scbOptions->verticalScrollBar()->maximum(), 0) << "the pages scroll";
        }
        for (TKCalendarEdit *e : form->pgcOptions->findChildren<TKCalendarEdit *>()) {
            if (!e->isVisibleTo(form) || !e->EditWindow())
                continue;
            e->SetAsDate(day);
            ++dates;
            const QWidget *text = e->EditWindow();
            EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(FieldFormat::DisplayDate(day)))
                << e->objectName().toStdString() << " is " << e->width() << " wide";
        }
        form->actCancel->trigger();
    }
    EXPECT_GE(dates, 4) << "the journals' periods";
}
