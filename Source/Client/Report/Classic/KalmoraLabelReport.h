// Mailing labels of chosen contacts and a client's appointment label, on
// sheets of 30 or 20 labels or on the label printer. The sheet's miniature
// shows its labels; a click picks the first free one of a partly used sheet.
#pragma once

#include "Classic/KalmoraReportDialog.h"

#include <QList>

class QFrame;
class QRadioButton;
class QSpinBox;
class QWidget;

class TKalmoraLabelReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraLabelReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraLabelReportForm() override;

    static constexpr int SheetLabels = 30;

    QRadioButton *rbxAvery51608160 = nullptr;
    QRadioButton *rbxAvery51618161 = nullptr;
    QRadioButton *rbxDymoLabels = nullptr;
    QSpinBox *edtNumberOfCopies = nullptr;
    QGroupBox *gbxStartingLabel = nullptr;
    QWidget *LabelPanel = nullptr;

    QString ReportName(int) override { return QStringLiteral("LabelListing"); }
    bool PrepareData(int AMode) override;
    void DialogShow() override;
    void AfterPrint() override;
    void AfterPreview() override;

    // 30, 20 or -1 (the label printer) as the radio buttons say.
    int LabelType() const;
    // The number of the marked label, 0 without one.
    int SelectedLabel() const;
    // The label shape of a number (1 to 30).
    QFrame *LabelShape(int ANumber) const;
    // Marks a label as a left click does.
    void SelectLabel(int ANumber);
    // Lays the miniature out for the checked label type.
    void LayoutLabels();

private:
    void BuildLabelTypeGroup();
    void PaintShape(QFrame *AShape, bool AMarked);
    // The attendants' queues made for runs, ended once the run has read them.
    void EndAttendantQueues();
    QVariant Context(const char *AName) const;
    QList<QFrame *> FLabelList; // index 0 stays empty
    QFrame *FSelectedLabel = nullptr;
    int FQueueID = 0;
    QString FLabelKind;
    QList<int> FAttnQueues;
};

class TKalmoraLabelReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int QueueID MEMBER FQueueID)
    Q_PROPERTY(QString Attns MEMBER FAttns)
    Q_PROPERTY(QString LabelKind MEMBER FLabelKind)
    Q_PROPERTY(QString IsClientContact MEMBER FIsClientContact)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static QString ModuleName() { return QStringLiteral("LabelListing"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraLabelReportForm>(); }
    int FQueueID = 0;
    QString FAttns, FLabelKind, FIsClientContact;
};
