// The record screen of one resource of the appointment book (a provider,
// room, equipment or group): its basic data and, for all but groups, its
// weekly hours at one location. A new resource takes its ID from
// "SEQ_RESOURCE" when its record is saved, which happens before its weekly
// rows are sent, so every row carries that ID.
#pragma once

#include "KalmoraDetailModule.h"

class QLabel;
class QPushButton;
class TDataSource;
class TKCheckBox;
class TKControlLabel;
class TKDBComboBoxColumn;
class TKDBGrid;
class TKDataSource;
class TKTextEdit;

class TKalmoraResourceDetailModuleForm : public TKalmoraDetailModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraResourceDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraResourceDetailModuleForm() override;

    TKDataSource *dsResource = nullptr;
    TDataSource *dsSchedule = nullptr;
    TKControlLabel *lblDescription = nullptr;
    TKTextEdit *edtDescription = nullptr;
    TKCheckBox *chkAlwaysAvailable = nullptr;
    TKDBGrid *grdSchedules = nullptr;
    QPushButton *btnCopySchedule = nullptr;
    TKDBComboBoxColumn *colStartTime = nullptr;
    TKDBComboBoxColumn *colEndTime = nullptr;

    // The lines of the start and end drop-downs for a location's day: from
    // its start to its end plus one slot; a day whose start is not before
    // its end runs to midnight (written as 0). An interval below 1 is 15.
    static QStringList ScheduleTimeList(int AStart, int AEnd, int AInterval);
    // Whether a time may be chosen in the start (AStartColumn) or end column
    // of a row: a start before the row's end, an end after its start; a time
    // of 0 limits nothing.
    static bool TimeChoosable(bool AStartColumn, int AMinute, int ARowStart, int ARowEnd);

    // The module's contexts (-1 / empty without a module).
    int ResourceID() const;
    QString ResourceType() const;
    int LocationID() const;
    bool AlwaysAvailable() const;

    // The weekly rows of the resource at the location, registered as
    // "Resource.Schedule"; the rows offered to a new resource are kept as
    // new rows, so that saving inserts them.
    void LoadSchedules(int AResourceID);
    // Marks the weekly rows changed; a resource not saved yet is saved with them.
    void ScheduleEdited();

    // True when the screen may go on: a saved resource needs a description
    // (providers: a provider); a duplicate at the location asks "Fix NOW"
    // (false, back to the field) or "Fix LATER" (true).
    bool CheckDataIntegrity();
    // Archives the resource after the question; a refusal keeps the screen
    // and what is pending.
    void DeleteResource();

    // Saves, then copies a provider's weekly rows to his resources at the
    // other locations and tells how it went.
    void CopySchedule();

    TCustomAction *actDeleteResource = nullptr;

    void ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    void AssignNewResourceID();
    void dsResourceChange();
};

class TKalmoraResourceDetailModule : public TKalmoraDetailModule
{
    Q_OBJECT
    Q_PROPERTY(int ResourceID MEMBER FResourceID)
    Q_PROPERTY(QString ResourceType MEMBER FResourceType)
    Q_PROPERTY(int LocationID MEMBER FLocationID)

public:
    using TKalmoraDetailModule::TKalmoraDetailModule;
    static int ID() { return 11161; }
    static QString ModuleName() { return QStringLiteral("M_0_G"); }
    static int LargeImageIndex() { return 17; }
    static int SmallImageIndex() { return 15; }
    static QString DisplayFormat() { return QStringLiteral("%s (Detail)"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraResourceDetailModuleForm>(); }

    int FResourceID = -1;
    QString FResourceType = QStringLiteral("P");
    int FLocationID = -1;
};
