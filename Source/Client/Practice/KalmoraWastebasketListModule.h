// Deleted items: the archived records of every kind, narrowed by description
// and sorted on the server. Flags are kept per basket (the archive a record
// lies in), since keys repeat across tables; restoring sends each basket's
// flagged keys back to it.
#pragma once

#include "Shell/KalmoraListModule.h"
#include "Catalogue/KalmoraModules.h"

#include <QList>
#include <QMap>

class QLineEdit;
class TKDBTextColumn;
class TKDBComboBoxColumn;
class TKDBDateColumn;

class TKalmoraWastebasketListModuleForm : public TKalmoraListModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraWastebasketListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QLineEdit *edtSearch = nullptr;
    TKDBComboBoxColumn *colKind = nullptr;
    TKDBTextColumn *colDescription = nullptr;
    TKDBDateColumn *colDeletedOn = nullptr;
    TKDBTextColumn *colDeletedBy = nullptr;
    TCustomAction *actShowAll = nullptr;

    // The name of a kind by its index ("" for one the screen does not name).
    static QString KindName(int AKindIndex);

    void DoSearch();
    // The search box's text becomes the filter.
    void ApplyFilter(const QString &AText);
    void ShowAll();
    void HeaderClicked(int ACol);
    // Restores the flagged records after the question; false when nothing was sent.
    bool RecoverRecords();

    // Flagged keys per basket, and their total.
    const QMap<QString, QList<int>> &Baskets() const { return FBaskets; }
    int FlaggedCount() const;
    bool IsFlagged(int ARow) const;
    void SetFlag(int ARow, bool AFlagged);

    void ClearSelections() override;
    int GetSelectedCount() override { return FlaggedCount(); }

protected:
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;

private:
    void RefreshStatus();
    QMap<QString, QList<int>> FBaskets;
};

class TKalmoraWastebasketListModule : public TKalmoraListModule
{
    Q_OBJECT
    Q_PROPERTY(int SortBy MEMBER FSortBy)
public:
    using TKalmoraListModule::TKalmoraListModule;
    static int ID() { return KalmoraScreens::DeletedItems; }
    static QString ModuleName() { return QStringLiteral("M_A_9"); }
    static QString Category() { return QStringLiteral("OPERATIONS"); }
    static QString Caption() { return QStringLiteral("Deleted Items"); }
    static int LargeImageIndex() { return 5; }
    static int SmallImageIndex() { return 23; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraWastebasketListModuleForm>(); }

    int FSortBy = 0;
};
