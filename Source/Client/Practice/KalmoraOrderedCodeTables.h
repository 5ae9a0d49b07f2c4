// The code tables whose rows keep an order the user chooses (surveys and
// tasks): "Move Up" and "Move Down" ask the server to exchange the ordinals
// of two rows, then the list reloads in the new order and finds the moved
// row again.
#pragma once

#include "KalmoraCodeTableLists.h"
#include "Catalogue/KalmoraModules.h"

class TKalmoraOrderedListModuleForm : public TKalmoraCodeTableListModuleForm
{
    Q_OBJECT
public:
    TKalmoraOrderedListModuleForm(QObject *AOwner, QWidget *AParent, int AModuleID, const QString &AOrderFunc,
                                  const QString &AUpCaption, const QString &ADownCaption);

    TCustomAction *actMoveUp = nullptr;
    TCustomAction *actMoveDown = nullptr;

    // Whether the current row may move one place (-1 up, 1 down).
    bool CanMove(int AStep) const;
    // Moves the current row; true when the server changed the order.
    bool MoveCurrent(int AStep);

protected:
    // The two keys as the order call sends them (numbers or the cells' texts).
    virtual QVariantList OrderArgs(const QString &AMovedID, const QString &AOtherID) const = 0;

private:
    QString FOrderFunc;
};

class TKalmoraSatisfactionListModuleForm : public TKalmoraOrderedListModuleForm
{
    Q_OBJECT
public:
    TKalmoraSatisfactionListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    QVariantList OrderArgs(const QString &AMovedID, const QString &AOtherID) const override;
};

class TKalmoraTaskListModuleForm : public TKalmoraOrderedListModuleForm
{
    Q_OBJECT
public:
    TKalmoraTaskListModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

protected:
    QVariantList OrderArgs(const QString &AMovedID, const QString &AOtherID) const override;
};

class TKalmoraSatisfactionListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraSatisfactionListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::Surveys; }
    static QString ModuleName() { return QStringLiteral("M_4_2"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Discharge\\Surveys"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraSatisfactionListModuleForm>(); }
};

class TKalmoraTaskListModule : public TKalmoraListModule
{
    Q_OBJECT
public:
    explicit TKalmoraTaskListModule(QObject *AOwner = nullptr);
    static int ID() { return KalmoraScreens::Tasks; }
    static QString ModuleName() { return QStringLiteral("M_9_2"); }
    static QString Category() { return QStringLiteral("HOUSEKEEPING"); }
    static QString Caption() { return QStringLiteral("Tasks\\Tasks"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraTaskListModuleForm>(); }
};
