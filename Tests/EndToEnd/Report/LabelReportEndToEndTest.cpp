// The label dialog against the development server: the sheet miniature and
// its start label, the label printer's choices, copies, the two label kinds
// with the other dataset empty, and the server's queues after a run.
#include "DB.h"
#include "Classic/KalmoraLabelReport.h"
#include "ReportEndToEndSupport.h"

#include <QFrame>
#include <QGroupBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace LabelReportEndToEndTestLocal {

// Tests open the dialog through the module manager with parameters, as a caller in the program
// would, then run it and look at its parameters, its datasets and the text of PreviewPdf.
class LabelReport : public TReportPreviewEndToEnd
{
protected:
    void SetUp() override
    {
        TReportPreviewEndToEnd::SetUp();
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("admin"), QStringLiteral("admin"), 1));
    }

    // Names and values are matched by position. The result is null when no module became active or
    // when its form is of another class, so callers assert it first.
    TKalmoraLabelReportForm *Open(const QStringList &ANames, const QVariantList &AValues)
    {
        Manager->ShowModule(QStringLiteral("LabelListing"), ANames, AValues);
        TKCustomModule *module = Manager->ActiveModule();
        if (!module)
            return nullptr;
        module->Update();
        return qobject_cast<TKalmoraLabelReportForm *>(module->Form());
    }

    // The contact IDs, comma separated, are first put into a server queue, and the dialog gets
    // only the queue's number. That queue belongs to the caller; the last test counts on it
    // outliving the run.
    TKalmoraLabelReportForm *OpenContacts(const QString &AIDs, const QString &AAttns)
    {
        const int queue = Res->BeginQueue(AIDs);
        return Open({QStringLiteral("QueueID"), QStringLiteral("Attns"), QStringLiteral("LabelKind"),
                     QStringLiteral("IsClientContact")},
                    {queue, AAttns, QStringLiteral("A"), QStringLiteral("N")});
    }

    // Gives -1 for a dataset the form does not have and 0 for one that is there but empty, so the
    // checks for 0 also prove that it exists.
    int Rows(TKalmoraLabelReportForm *AForm, const char *ADataSet)
    {
        TDataSet *ds = AForm->DataSetByName(QLatin1String(ADataSet));
        if (!ds)
            return -1;
        if (!ds->Active())
            ds->Open();
        return ds->RecordCount();
    }

    // A queue holds a row for each ID, so distinct numbers are counted, not rows.
    int OpenQueues() { return Server.Scalar(QStringLiteral("SELECT COUNT(DISTINCT QUEUE_ID) FROM ID_QUEUES")).toInt(); }
};

} // namespace LabelReportEndToEndTestLocal

using namespace LabelReportEndToEndTestLocal;

TEST_F(LabelReport, TheSheetMiniatureSetsTheStartLabel)
{
    auto *form = OpenContacts(QStringLiteral("101,211"), QString());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->SelectedLabel(), 1);
    // Label 14: the second column's fourth place on the 30-label sheet.
    QFrame *label14 = form->LabelShape(14);
    // With ten labels to a column, label 14 is 14 - 10 = 4th in the second column: level with
    // label 4 and to the right of it.
    ASSERT_TRUE(label14 && label14->isVisibleTo(form));
    EXPECT_GT(label14->x(), form->LabelShape(4)->x());
    EXPECT_EQ(label14->y(), form->LabelShape(4)->y());
    QTest::mouseClick(label14, Qt::LeftButton);
    EXPECT_EQ(form->SelectedLabel(), 14);
    QTest::mouseClick(form->LabelShape(15), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(form->SelectedLabel(), 14) << "only a plain left click picks";
    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(form->FindParam(QStringLiteral("StartFrom"))->Value.toInt(), 14);
    EXPECT_EQ(form->FindParam(QStringLiteral("LabelType"))->Value.toInt(), 30);
    EXPECT_EQ(Rows(form, "LabelData"), 2);
    EXPECT_EQ(Rows(form, "SchedulerData"), 0) << "present but empty";
    EXPECT_TRUE(ReportPdfText(PreviewPdf).contains(QStringLiteral("Anderson, Paul")));

    // Twenty labels: two columns, label 1 again.
    form->rbxAvery51618161->click();
    // Changing the sheet drops the earlier choice of 14 and starts at label 1 again.
    EXPECT_EQ(form->SelectedLabel(), 1);
    EXPECT_FALSE(form->LabelShape(21)->isVisibleTo(form));
    EXPECT_TRUE(form->LabelShape(20)->isVisibleTo(form));
    // Twenty labels in two columns make ten each, so label 11 heads the second column beside label
    // 1.
    EXPECT_EQ(form->LabelShape(11)->y(), form->LabelShape(1)->y());
    EXPECT_GT(form->LabelShape(11)->x(), form->LabelShape(1)->x() + form->LabelShape(1)->width() / 2);

    // The label printer: no sheet, no print-option groups, label 1.
    form->rbxDymoLabels->click();
    EXPECT_FALSE(form->gbxStartingLabel->isVisibleTo(form));
    for (QGroupBox *g : {form->gbxPrintOptions, form->gbxPages, form->gbxPrintMode, form->gbxTraySelection})
        EXPECT_FALSE(g->isEnabled()) << g->title().toStdString();
    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(form->FindParam(QStringLiteral("StartFrom"))->Value.toInt(), 1);

    // No copies, nothing to print.
    form->edtNumberOfCopies->setValue(0);
    // Run reports false when there is nothing to print, instead of making an empty document.
    EXPECT_FALSE(form->Run(2));
}

TEST_F(LabelReport, AnAppointmentLabelFillsOnlyTheSchedulerData)
{
    // Here the number goes in directly, without BeginQueue, and kind S sends the data to the other
    // dataset.
    auto *form = Open({QStringLiteral("QueueID"), QStringLiteral("LabelKind")}, {101, QStringLiteral("S")});
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(2));
    EXPECT_EQ(Rows(form, "SchedulerData"), 1);
    EXPECT_EQ(Rows(form, "LabelData"), 0);
    // The unused dataset has no rows but must keep its fields.
    EXPECT_TRUE(form->DataSetByName(QStringLiteral("LabelData"))->FindField(QStringLiteral("DISPLAY_NAME")));
    EXPECT_TRUE(ReportPdfText(PreviewPdf).contains(QStringLiteral("Anderson, Paul")));
}

TEST_F(LabelReport, ARunEndsTheAttendantsQueueItMade)
{
    // Counted before the dialog opens, so queues already on the server do not disturb the
    // comparison.
    const int before = OpenQueues();
    auto *form = OpenContacts(QStringLiteral("101"), QStringLiteral("102"));
    ASSERT_TRUE(form);
    ASSERT_TRUE(form->Run(2));
    const QString text = ReportPdfText(PreviewPdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Attn: ") + Server.Scalar(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = 102")).toString()))
        << text.toStdString();
    // OpenContacts makes one queue and the attendant needs a second during the run. A count of
    // before + 2 would mean that the second one was left behind.
    EXPECT_EQ(OpenQueues(), before + 1) << "only the contacts' queue the caller made stays while the dialog is open";
}
