/*
 * Lets the user choose a label type, the number of copies and the first label to use, then
 * prepares the label data. DialogShow reads the queue and label kind from the module, and
 * LayoutLabels arranges the clickable miniature for the checked type. SelectLabel keeps the marked
 * shape in FSelectedLabel, which PrepareData turns into the start position. Attendants' queues
 * begun for a run are collected in FAttnQueues and ended after printing, after a preview or, at
 * the latest, in the destructor.
 */
#include "Classic/KalmoraLabelReport.h"

#include "DB.h"
#include "KalmoraGlobals.h"
#include "Modules/OrbelCustomModule.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace KalmoraLabelReportLocal {
const QString ServiceReport = QLatin1String(KalmoraServiceNames::Report);

// One label of the sheet miniature; a left click alone picks it.
class TLabelShape : public QFrame
{
public:
    // AOnClick must hold a callable, since a click invokes it without a check.
    TLabelShape(int ANumber, QWidget *AParent, std::function<void(int)> AOnClick)
        : QFrame(AParent)
        , FOnClick(std::move(AOnClick))
        , FNumber(ANumber)
    {
        setObjectName(QStringLiteral("InternalLabel%1").arg(ANumber));
        setFrameShape(QFrame::Box);
        auto *caption = new QLabel(QString::number(ANumber), this);
        caption->setAlignment(Qt::AlignCenter);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(caption);
        // Without this the background colour that PaintShape sets for a marked label would not be
        // drawn.
        setAutoFillBackground(true);
    }

protected:
    void mousePressEvent(QMouseEvent *AEvent) override
    {
        if (AEvent->button() == Qt::LeftButton && AEvent->modifiers() == Qt::NoModifier)
            FOnClick(FNumber);
    }

private:
    std::function<void(int)> FOnClick;
    int FNumber;
};
} // namespace KalmoraLabelReportLocal

TKalmoraLabelReportForm::TKalmoraLabelReportForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraReportDialog(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraLabelReportForm"));
    setWindowTitle(QStringLiteral("Label Options"));
    BuildLabelTypeGroup();
    gbxStartingLabel = new QGroupBox(QStringLiteral("Starting Label "), tabGeneral);
    auto *startLayout = new QVBoxLayout(gbxStartingLabel);
    LabelPanel = new QWidget(gbxStartingLabel);
    LabelPanel->setObjectName(QStringLiteral("LabelPanel"));
    // LayoutLabels computes each shape's place from this size and no layout manages the panel, so
    // the size has to be fixed.
    LabelPanel->setFixedSize(386, 267);
    startLayout->addWidget(LabelPanel);
    GeneralLayout->addWidget(gbxStartingLabel);
    GeneralLayout->addStretch();
    // The empty entry at index 0 makes a label's number equal to its list index; SelectedLabel and
    // LabelShape rely on that.
    FLabelList << nullptr;
    // All 30 shapes are made once; a sheet of 20 simply leaves the last ten hidden.
    for (int i = 1; i <= SheetLabels; ++i)
        FLabelList << new KalmoraLabelReportLocal::TLabelShape(i, LabelPanel, [this](int ANumber) { SelectLabel(ANumber); });
}

TKalmoraLabelReportForm::~TKalmoraLabelReportForm()
{
    // Catches queues whose run never reached AfterPrint or AfterPreview. Below, kind S is excepted
    // because FQueueID then holds a client's ID, not a queue.
    EndAttendantQueues();
    // The contacts' queue was made for this dialog by its caller.
    if (FQueueID > 0 && FLabelKind != QLatin1String("S"))
        EndQueue(FQueueID);
}

void TKalmoraLabelReportForm::BuildLabelTypeGroup()
{
    auto *group = new QGroupBox(QStringLiteral("Label Type "), tabGeneral);
    auto *grid = new QGridLayout(group);
    rbxAvery51608160 = new QRadioButton(QStringLiteral(" Avery 5160/8160 (30 Labels, 2.63\" x 1\")"), group);
    rbxAvery51608160->setObjectName(QStringLiteral("rbxAvery51608160"));
    rbxAvery51608160->setChecked(true);
    rbxAvery51618161 = new QRadioButton(QStringLiteral(" Avery 5161/8161 (20 Labels, 4\" x 1\")"), group);
    rbxAvery51618161->setObjectName(QStringLiteral("rbxAvery51618161"));
    rbxDymoLabels = new QRadioButton(QStringLiteral(" DYMO Labels (28mm x 89mm)"), group);
    rbxDymoLabels->setObjectName(QStringLiteral("rbxDymoLabels"));
    int row = 0;
    for (QRadioButton *b : {rbxAvery51608160, rbxAvery51618161, rbxDymoLabels}) {
        grid->addWidget(b, row++, 0, 1, 2);
        // The clicked signal comes from the user's click and not from setChecked, so code that
        // switches the type itself must call LayoutLabels afterwards.
        connect(b, &QRadioButton::clicked, this, [this] { LayoutLabels(); });
    }
    auto *caption = new QLabel(QStringLiteral("  Number of copies for each label"), group);
    edtNumberOfCopies = new QSpinBox(group);
    edtNumberOfCopies->setObjectName(QStringLiteral("edtNumberOfCopies"));
    // Zero can be entered here, but PrepareData then refuses the run.
    edtNumberOfCopies->setRange(0, 99);
    edtNumberOfCopies->setValue(1);
    caption->setBuddy(edtNumberOfCopies);
    grid->addWidget(caption, row, 0);
    grid->addWidget(edtNumberOfCopies, row, 1);
    GeneralLayout->addWidget(group);
}

// A context that is not given yields an empty QVariant, which reads as 0 or an empty string; a
// missing QueueID therefore ends in PrepareData returning false.
QVariant TKalmoraLabelReportForm::Context(const char *AName) const
{
    TKCustomModule *module = Module();
    try {
        return module ? module->GetContexts(QLatin1String(AName)) : QVariant();
    } catch (const ECustomModuleException &) {
        return QVariant(); // a caller that did not give it
    }
}

void TKalmoraLabelReportForm::DialogShow()
{
    FQueueID = Context("QueueID").toInt();
    FLabelKind = Context("LabelKind").toString();
    LayoutLabels();
}

int TKalmoraLabelReportForm::LabelType() const
{
    // The -1 lets callers tell the label printer from a sheet by testing for a value above 0.
    return rbxAvery51608160->isChecked() ? 30 : rbxAvery51618161->isChecked() ? 20 : -1;
}

int TKalmoraLabelReportForm::SelectedLabel() const
{
    return FSelectedLabel ? int(FLabelList.indexOf(FSelectedLabel)) : 0;
}

QFrame *TKalmoraLabelReportForm::LabelShape(int ANumber) const
{
    // The list has 31 entries, so 1 to 30 pass and 0 or 31 give null.
    return ANumber >= 1 && ANumber < FLabelList.size() ? FLabelList.at(ANumber) : nullptr;
}

void TKalmoraLabelReportForm::PaintShape(QFrame *AShape, bool AMarked)
{
    // Only Window and WindowText are changed, so the Highlight and Text colours read from the
    // shape's own palette stay intact for the next repaint.
    QPalette palette = AShape->palette();
    palette.setColor(QPalette::Window, AMarked ? palette.color(QPalette::Highlight) : QColor(Qt::white));
    palette.setColor(QPalette::WindowText,
                     AMarked ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
    AShape->setPalette(palette);
    // Starts from the radio button's font rather than the shape's own, so the enlargement does not
    // add up: a 9 point font gives 12 each time a label is marked.
    QFont font = rbxAvery51608160->font();
    if (AMarked) {
        font.setBold(true);
        font.setPointSize(font.pointSize() + 3);
    }
    AShape->setFont(font);
}

void TKalmoraLabelReportForm::SelectLabel(int ANumber)
{
    // An unknown number leaves the present mark as it is.
    QFrame *shape = LabelShape(ANumber);
    if (!shape)
        return;
    if (FSelectedLabel)
        PaintShape(FSelectedLabel, false);
    FSelectedLabel = shape;
    PaintShape(shape, true);
}

void TKalmoraLabelReportForm::LayoutLabels()
{
    const int labels = LabelType();
    // The label printer has no sheet to start within, so the miniature is hidden and the printer
    // groups are disabled.
    gbxStartingLabel->setVisible(labels > 0);
    QList<QGroupBox *> printGroups{gbxPages, gbxPrintOptions, gbxPrintMode, gbxTraySelection};
    // This group is recognised by its title alone, so the spaces around the word have to match.
    for (QGroupBox *g : tshPrinter->findChildren<QGroupBox *>())
        if (g->title() == QLatin1String(" Other "))
            printGroups << g;
    for (QGroupBox *g : printGroups)
        if (g)
            g->setEnabled(labels > 0);
    if (labels <= 0)
        return;
    // Hides and unmarks every shape first, so that going from 30 labels to 20 leaves none of the
    // old ones showing.
    for (QFrame *shape : FLabelList)
        if (shape) {
            shape->hide();
            PaintShape(shape, false);
        }
    FSelectedLabel = nullptr;
    const int gap = 4;
    // With the 386 by 267 panel, a label is 191 wide on a sheet of 20 and 126 on one of 30. The
    // height is 24 and the step 27, so the tenth row starts at 243 and ends exactly at 267.
    const int width = labels == 20 ? (LabelPanel->width() - gap) / 2 : (LabelPanel->width() - 2 * gap) / 3;
    const int height = (LabelPanel->height() - 18) / 10;
    const int step = (LabelPanel->height() - 9 * gap) / 10 + gap;
    for (int n = 1; n <= labels; ++n) {
        // Numbers run down the columns, ten to each: label 25 falls in column 2, row 4, counted
        // from 0, at x 260 and y 108 on a sheet of 30.
        const int column = (n - 1) / 10, row = (n - 1) % 10;
        QFrame *shape = FLabelList.at(n);
        shape->setGeometry(column * (width + gap), row * step, width, height);
        shape->show();
    }
    SelectLabel(1);
}

bool TKalmoraLabelReportForm::PrepareData(int AMode)
{
    using KalmoraLabelReportLocal::ServiceReport;
    const int labelType = LabelType();
    // A label marked earlier may remain in FSelectedLabel while the label printer is chosen, so
    // the start is forced to 1 there.
    const int start = labelType > 0 ? SelectedLabel() : 1;
    const int copies = edtNumberOfCopies->value();
    // Refuses the run before any parameter is added or an attendants' queue begun.
    if (copies <= 0 || start <= 0 || FQueueID <= 0)
        return false;
    const QString kind = FLabelKind;
    AddParam(QStringLiteral("LabelType"), rptInteger, labelType);
    AddParam(QStringLiteral("LabelKind"), rptString, kind);
    // The sheet's template places the first label here.
    AddParam(QStringLiteral("StartFrom"), rptInteger, start);
    if (kind != QLatin1String("S")) {
        const QString attns = Context("Attns").toString().trimmed();
        // Blank attendants begin no queue, and the query gets -1 as AttnQueueID.
        const int attnQueue = attns.isEmpty() ? -1 : BeginQueue(attns);
        if (attnQueue > 0)
            FAttnQueues << attnQueue;
        AddDataSet(QStringLiteral("LabelData"),
                   CreateQuery(ServiceReport, QStringLiteral("LabelListing"),
                               {QStringLiteral("QueueID"), QStringLiteral("StartFrom"), QStringLiteral("NumberOfCopies"),
                                QStringLiteral("AttnQueueID"), QStringLiteral("IsClientContact")},
                               {FQueueID, start, copies, attnQueue,
                                BoolToYN(Context("IsClientContact").toString() == QLatin1String("Y"))}));
        // Both data set names are supplied for either kind; the one not needed is made by
        // CreateTable, without arguments.
        AddDataSet(QStringLiteral("SchedulerData"), CreateTable(ServiceReport, QStringLiteral("SchedulerLabel")));
    } else {
        // For kind S the roles are swapped: SchedulerData gets the query, and FQueueID goes out as
        // its ClientID.
        AddDataSet(QStringLiteral("LabelData"), CreateTable(ServiceReport, QStringLiteral("LabelListing")));
        AddDataSet(QStringLiteral("SchedulerData"),
                   CreateQuery(ServiceReport, QStringLiteral("SchedulerLabel"),
                               {QStringLiteral("ClientID"), QStringLiteral("StartFrom"), QStringLiteral("NumberOfCopies")},
                               {FQueueID, start, copies}));
    }
    return TKalmoraReportDialog::PrepareData(AMode);
}

void TKalmoraLabelReportForm::EndAttendantQueues()
{
    // The list is emptied before the loop runs, so a later call, such as the destructor's after
    // AfterPrint, does not end the same queue twice.
    for (int queue : std::exchange(FAttnQueues, {}))
        EndQueue(queue);
}

void TKalmoraLabelReportForm::AfterPrint()
{
    EndAttendantQueues();
    TKalmoraReportDialog::AfterPrint();
}

void TKalmoraLabelReportForm::AfterPreview()
{
    EndAttendantQueues();
    TKalmoraReportDialog::AfterPreview();
}

namespace KalmoraLabelReportLocal {
// Registers the module during static initialisation.
const TKalmoraModuleRegistrar<TKalmoraLabelReportModule> Registrar;
} // namespace KalmoraLabelReportLocal
