// The provider version of the compensation options, for users without the
// full report's right: the same screen with the provider-version and
// individual-provider boxes hidden; it always asks for the provider's layout.
#pragma once

#include "Modules/Operations/Report.UI.Compensation.h"

class TKalmoraCompensationProviderVersionReportModuleForm : public TKalmoraCompensationReportModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraCompensationProviderVersionReportModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
};

class TKalmoraCompensationProviderVersionReportModule
    : public TKalmoraTableReportModule<"M_407_2", TKalmoraCompensationProviderVersionReportModuleForm>
{
    Q_OBJECT
public:
    using TKalmoraTableReportModule::TKalmoraTableReportModule;
};
