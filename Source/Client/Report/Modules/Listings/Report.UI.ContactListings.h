// The options screens of the contact listings the contact list screens
// print: other contacts and physicians by category and zone, providers by
// zone with or without compensation; each exports.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Modules/Listings/Report.ContactListings.h"
#include "Kit/Report.Modules.h"

class QCheckBox;

// A category and a zone, "All" on top of each and chosen.
class TKalmoraCategoryListingModuleForm : public TKalmoraReportOptionDialogModuleForm
{
public:
    // Holds what differs between the listings sharing this form. The derived constructors take
    // only an owner and a parent, so each has to supply its own layout to the base.
    struct TLayout
    {
        const char *Module;
        const char *CategoryCaption;
        const char *CategoryMissing;
        bool ZoneFirst;
    };
    TKalmoraCategoryListingModuleForm(QObject *AOwner, QWidget *AParent, const TLayout &ALayout);

    TKCustomPage *tshGeneral = nullptr;
    TKComboBox *cbxCategory = nullptr;

    // Neither derived form overrides this, so a change here reaches both the other contact and the
    // physician listing.
    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;

private:
    // Kept as a string of its own, because the layout comes in by reference and may be a temporary
    // that is gone once the constructor returns.
    QString FCategoryMissing;
};

class TTKalmoraOtherContactListingReportModuleForm : public TKalmoraCategoryListingModuleForm
{
    Q_OBJECT
public:
    explicit TTKalmoraOtherContactListingReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    TKalmoraReportClass KalmoraReportClass() const override;
};

class TTKalmoraPhysicianListingReportModuleForm : public TKalmoraCategoryListingModuleForm
{
    Q_OBJECT
public:
    explicit TTKalmoraPhysicianListingReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    TKalmoraReportClass KalmoraReportClass() const override;
};

// Derives straight from the option dialog, not from the category form, so it has its own page,
// option transfer and view set-up, and changes to the category form do not reach it.
class TTKalmoraProviderListingReportModuleForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TTKalmoraProviderListingReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    TKCustomPage *tshGeneral = nullptr;
    QCheckBox *chkShowCompensationInfo = nullptr;

    bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState) override;
    TKalmoraReportClass KalmoraReportClass() const override;

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override;
};

// The quoted name is a template argument and so part of the base type; its spelling, lower-case l
// included, must be kept. Q_OBJECT stands here because moc does not handle class templates, and
// the using line inherits the base constructors.
class TKalmoraOtherContactListingReportModule
    : public TKalmoraTableReportModule<"OtherContactlisting", TTKalmoraOtherContactListingReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};

class TKalmoraPhysicianListingReportModule
    : public TKalmoraTableReportModule<"PhysicianListing", TTKalmoraPhysicianListingReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};

class TKalmoraProviderListingReportModule
    : public TKalmoraTableReportModule<"ProviderListing", TTKalmoraProviderListingReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
