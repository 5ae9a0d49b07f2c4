// Base of the central data module and of the report resource modules: the
// request API every business class reaches the server through, the session,
// the country and the settings.
//
// The central data module itself (TKalmoraGlobalResources) lives with the
// screens because its messages and wait box are task dialogs and windows.
// Core classes below the screens still need to ask the user a question or
// show an error, so the message operations they use are virtual here and
// the central data module overrides them; without it they answer as if the
// user had dismissed the dialog.
#pragma once

#include "SOAClasses.h"
#include "SOAGlobals.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <memory>

class TDataSet;
class TKalmoraAppTransportClient;
class QBuffer;

// Kinds of the standard messages.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

class TKalmoraCustomResources : public QObject
{
public:
    explicit TKalmoraCustomResources(QObject *parent = nullptr);
    ~TKalmoraCustomResources() override;

    virtual void LoadSettings() {}

    // The request API; the central data module implements it with the
    // liveness check and the retry loop. Datasets returned are owned by the
    // transport client; the caller frees them when done.
    virtual QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) = 0;
    // The function's value and its result stream (nullptr when none); the
    // caller owns the stream.
    virtual QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                              std::unique_ptr<QBuffer> &AStream) = 0;
    virtual TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                                const QVariantList &Args) = 0;
    virtual TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args) = 0;
    virtual QVariant OpenQuery(const QString &AServiceName, const QString &AFunc, const QVariantList &Args,
                               TDataSet *&ds) = 0;
    virtual TDataSet *CreateQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                                  const QVariantList &Args) = 0;

    // Standard messages (overridden by the central data module).
    virtual int ShowMessage(TMsgDlgType DlgType, const QString &Title, const QString &Instruction,
                            const QString &Content);
    virtual bool ShowConfirmation(const QString &ATitle, const QString &AContent, const QString &AInstruction,
                                  bool AContinue = false);
    bool ShowConfirmation(const QString &AContent, bool AContinue = false)
    {
        return ShowConfirmation(QStringLiteral("Confirmation"), AContent, QStringLiteral("Confirmation"), AContinue);
    }
    virtual bool ShowValidation(const QString &Instruction, const QString &Content);
    virtual void BeginWait(const QString &Prompt, int Min = 0, int Max = 0, bool ShowProgress = false,
                           bool ShowProgressLabel = false);
    virtual void EndWait(bool ForceTerminate = false);
    virtual void WaitForNext();

    // The server link; the central data module owns it, other resources
    // objects (report modules, tests) have none.
    virtual TKalmoraAppTransportClient *TransportClient() const { return nullptr; }

    TSOALocalSQL *LocalSQL() const { return FLocalSQL.get(); }
    int CountryID() const { return FCountryID; }
    void SetCountryID(int value) { FCountryID = value; }
    TSOASession &Session() { return FSession; }
    const TSOASession &Session() const { return FSession; }

protected:
    int FCountryID = 2;
    std::unique_ptr<TSOALocalSQL> FLocalSQL;
    TSOASession FSession;
};

// The program-wide reference to the central data module (or, in a report
// resource module's tests, to any resources object); set by the constructor
// of the first resources object and cleared when that one goes.
extern TKalmoraCustomResources *KalmoraCustomResources;
