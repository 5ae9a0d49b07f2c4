// Module classes for the tests: one module type with a few contexts, made
// into as many registered classes as a test needs through a configurable
// class reference.
#pragma once

#include "Modules/OrbelCustomModule.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <memory>

class TTestModule : public TKCustomModule
{
    Q_OBJECT
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(QString ClientName MEMBER FClientName)
    Q_PROPERTY(Kind Mode MEMBER FMode)

public:
    enum Kind { kNormal, kUrgent };
    Q_ENUM(Kind)

    explicit TTestModule(QObject *AOwner = nullptr)
        : TKCustomModule(AOwner)
    {
        ++Constructed;
    }
    ~TTestModule() override { ++Destroyed; }

    TModalResult Execute() override
    {
        ++Executed;
        if (ExecuteThrows)
            throw Exception(QStringLiteral("execute failed"));
        return mrOk;
    }

    Q_INVOKABLE void PrintList() {}

    int FClientID = 0;
    QString FClientName;
    Kind FMode = kNormal;

    static inline int Constructed = 0;
    static inline int Destroyed = 0;
    static inline int Executed = 0;
    static inline bool ExecuteThrows = false;
};

class TTestForm : public TKCustomModuleForm
{
    Q_OBJECT
public:
    explicit TTestForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKCustomModuleForm(AOwner, AParent)
    {
    }

    Q_INVOKABLE void ExportList() {}
};

// A class reference whose class-level answers are data.
class TFakeModuleClass final : public TKCustomModuleClassInfo
{
public:
    QString Name;
    int Id = -1;
    int Group = 0;
    QString Cat;
    QString Key;
    TKCustomModuleFormClass Forms = ModuleFormClassOf<TTestForm>();

    int ID() const override { return Id; }
    int GroupIndex() const override { return Group; }
    QString Category() const override { return Cat; }
    QString Caption() const override { return Name; }
    QString HotKey() const override { return Key; }
    int GroupID() const override { return -1; }
    QString Func() const override { return QString(); }
    TKCustomModuleFormClass FormClass() const override { return Forms; }
    QString ModuleName() const override { return Name; }
    const QMetaObject *MetaObject() const override { return &TTestModule::staticMetaObject; }
    TKCustomModule *Create(QObject *AOwner) const override
    {
        auto *module = new TTestModule(AOwner);
        SetClassOf(module, this);
        return module;
    }
};

inline std::unique_ptr<TFakeModuleClass> MakeClass(const QString &name, int id = -1, int group = 0,
                                                   const QString &category = QString())
{
    auto cls = std::make_unique<TFakeModuleClass>();
    cls->Name = name;
    cls->Id = id;
    cls->Group = group;
    cls->Cat = category;
    return cls;
}

// Keeps a class registered for the length of a test.
class TRegistered
{
public:
    explicit TRegistered(TKCustomModuleClass cls)
        : FClass(cls)
    {
        RegisterModuleClass(cls);
    }
    ~TRegistered() { UnregisterModuleClass(FClass); }
    TRegistered(const TRegistered &) = delete;
    TRegistered &operator=(const TRegistered &) = delete;

private:
    TKCustomModuleClass FClass;
};

// View activation needs the application to be the active one: an offscreen
// window that is shown makes it so.
inline void MakeApplicationActive()
{
    static QWidget *anchor = nullptr;
    if (!anchor) {
        anchor = new QWidget;
        anchor->resize(10, 10);
        anchor->show();
    }
    QElapsedTimer timer;
    timer.start();
    while (QGuiApplication::applicationState() != Qt::ApplicationActive && timer.elapsed() < 2000)
        QCoreApplication::processEvents();
}

// Runs what was posted, and what that posted in turn, including deferred deletes.
inline void ProcessPostedEvents()
{
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}
