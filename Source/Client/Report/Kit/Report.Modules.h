// The registry of the report modules: one row per report options screen
// (module name, ID, group index, category, menu group and entry, menu
// switch, options caption, templates). A report module class answers its
// class functions from its row through TKalmoraTableReportModule, so names,
// IDs and captions are written once, here.
#pragma once

#include "Kit/KalmoraReportOptionDialog.h"
#include "Kit/Report.ModuleRows.h"

#include <QStringList>

// The module class of a report options screen, answering from its row:
//   class TKalmoraXReportModule : public TKalmoraTableReportModule<"M_4xx", TKalmoraXReportModuleForm>
//   { Q_OBJECT public: using TKalmoraTableReportModule::TKalmoraTableReportModule; };
// A module with contexts of its own derives from them through TBase.
template <TKalmoraReportModuleName AName, class TForm, class TBase = TKalmoraCustomReportModule>
class TKalmoraTableReportModule : public TBase
{
public:
    using TBase::TBase;
    static const TKalmoraReportModuleRow &Row() { return KalmoraReportModuleRow(QString::fromLatin1(AName.Text)); }
    static QString ModuleName() { return QLatin1String(AName.Text); }
    static int ID() { return Row().ID; }
    static int GroupIndex() { return Row().GroupIndex; }
    static QString Category() { return KalmoraReportModuleCategory(Row()); }
    static QString Caption() { return KalmoraReportModuleCaption(Row()); }
    static int GroupID() { return Row().GroupID; }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TForm>(); }
};
