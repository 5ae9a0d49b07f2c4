// The base of the record screens (client, payor, provider, location, fee,
// security user ...): pages whose choice the module remembers, field labels
// and input lengths from the service catalogue, and the read-only state of
// a user who may not edit at the record's location.
#pragma once

#include "Shell/KalmoraEmbeddedModule.h"

class QWidget;
class TKCustomPage;
class TKDataSource;
class TKPageControl;

class TKalmoraDetailModule : public TKalmoraEmbeddedModule
{
    Q_OBJECT
    // The 1-based index of the page shown.
    Q_PROPERTY(int ActivePage MEMBER FActivePage)

public:
    using TKalmoraEmbeddedModule::TKalmoraEmbeddedModule;

    int FActivePage = 0;
};

class TKalmoraDetailModuleForm : public TKalmoraEmbeddedModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDetailModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraDetailModuleForm() override;

    QWidget *Panel1 = nullptr;
    TKPageControl *pgcDetails = nullptr;
    // The first page; screens add theirs after it.
    TKCustomPage *tshGeneral = nullptr;

    // Labels (a blank and the declared caption, with SetLabelCaption) and
    // maximum lengths of the library edits bound to dsource whose fields the
    // function declares.
    void InitLabels(const QString &AServiceName, const QString &AFunc, TKDataSource *dsource, bool SetLabelCaption);
    // Read-only when the user lacks the edit right on the module at the location.
    virtual void CheckEditRights(int ALocationID);
    QString GetCountryRegions(int CountryID);

    // Remembers the page shown in the module's ActivePage.
    void pgcDetailsChange(QObject *Sender);
    // A further page, named for tests and the layout check.
    TKCustomPage *AddDetailPage(const char *AName, const QString &ACaption);
    // A named source of one of the record's rows, with the record screens'
    // text for Null.
    TKDataSource *AddRecordSource(const char *AName);

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
    void KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule) override;
};
