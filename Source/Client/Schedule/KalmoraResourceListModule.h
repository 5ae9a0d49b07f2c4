// The Housekeeping lists of the appointment book's resources, one per type
// (providers, rooms, equipment, groups) at one location. The order of a list
// is the order of the book's columns: rows move one place at a time or the
// whole list is sorted alphabetically. Deleting archives the flagged
// resources that have no future appointments.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

class QComboBox;
class QLabel;
class TKDBGrid;
class TKDBTextColumn;

class TKalmoraResourceListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraResourceListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QWidget *gbxOptionBar = nullptr;
    QLabel *lblLocation = nullptr;
    QComboBox *cbxLocations = nullptr;
    TKDBTextColumn *colDescription = nullptr;
    TKDBTextColumn *colLocationCode = nullptr;
    TKDBTextColumn *colLocation = nullptr;
    TCustomAction *actMoveUp = nullptr;
    TCustomAction *actMoveDown = nullptr;
    TCustomAction *actSortAscending = nullptr;

    // Group index 1..4 of the list's module: "P", "R", "E", "G".
    static QString ResourceTypeOf(int AGroupIndex);
    int ListGroupIndex() const { return FGroupIndex; }
    int LocationID() const;

    void LoadList(int ALocationID, int AGroupIndex);
    void OpenCurrentResource();
    void OpenResourceDetail(int AResourceID, const QString &AResourceType, int ALocationID);
    // Moves the current resource one place up (-1) or down (1).
    void MoveResource(int AStep);
    void SortResources();

    // The caption bar names this list and switches to the other three.
    bool ModuleOptions(int OptionID, QString &AOption, int &AImageIndex) override;
    bool DeleteRecords(const QString &AIDs) override;
    void BeforeApply(const QString &ADataSetName, bool &AAllow) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool OrderGranted() const;
    int FGroupIndex = 1;
};

class TKalmoraResourceListModule : public TKalmoraListModule
{
    Q_OBJECT
    Q_PROPERTY(int LocationID MEMBER FLocationID)
public:
    explicit TKalmoraResourceListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::ScheduledEquipment; }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraResourceListModuleForm>(); }

    int FLocationID = -1;
};

class TKalmoraScheduledRoomListModule : public TKalmoraResourceListModule
{
    Q_OBJECT
public:
    using TKalmoraResourceListModule::TKalmoraResourceListModule;
    static QString ModuleName() { return QStringLiteral("M_7_6"); }
    static int GroupIndex() { return 2; }
    static QString Caption() { return QStringLiteral("Scheduler\\Scheduled Rooms"); }
    static int LargeImageIndex() { return 17; }
    static int SmallImageIndex() { return 15; }
};

class TKalmoraScheduledEquipmentListModule : public TKalmoraResourceListModule
{
    Q_OBJECT
public:
    using TKalmoraResourceListModule::TKalmoraResourceListModule;
    static QString ModuleName() { return QStringLiteral("M_7_3"); }
    static int GroupIndex() { return 3; }
    static QString Caption() { return QStringLiteral("Scheduler\\Scheduled Equipment"); }
    static int LargeImageIndex() { return 15; }
    static int SmallImageIndex() { return 33; }
};

class TKalmoraScheduledProviderListModule : public TKalmoraResourceListModule
{
    Q_OBJECT
public:
    using TKalmoraResourceListModule::TKalmoraResourceListModule;
    static QString ModuleName() { return QStringLiteral("M_7_5"); }
    static int GroupIndex() { return 1; }
    static QString Caption() { return QStringLiteral("Scheduler\\Scheduled Providers"); }
    static int LargeImageIndex() { return 7; }
    static int SmallImageIndex() { return 12; }
};

class TKalmoraScheduledGroupListModule : public TKalmoraResourceListModule
{
    Q_OBJECT
public:
    using TKalmoraResourceListModule::TKalmoraResourceListModule;
    static QString ModuleName() { return QStringLiteral("M_7_4"); }
    static int GroupIndex() { return 4; }
    static QString Caption() { return QStringLiteral("Scheduler\\Scheduled Groups"); }
    static int LargeImageIndex() { return 7; }
    static int SmallImageIndex() { return 12; }
};
