// The rows of the report modules' registry (Report.Modules.h) and how a
// class names its module's row at compile time.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstddef>
#include <span>

struct TKalmoraReportModuleRow
{
    const char *ModuleName;
    int ID;             // also the report's ID, its rights ID and its saved-options key
    int GroupIndex;     // 0 none; the note modules share one ID under 1 and 2
    const char *Category; // "" for a module reached by name only
    const char *MenuGroup; // with its closing "\"; "" for no menu entry
    const char *MenuEntry;
    int GroupID;        // the menu's switch (-1 none)
    const char *OptionsCaption;
    const char *Templates; // comma-separated; the first serves a report of one template
};

// Every report module, in menu order of the program.
std::span<const TKalmoraReportModuleRow> KalmoraReportModuleRows();
// The row of a module name (any case); nullptr when none.
const TKalmoraReportModuleRow *FindKalmoraReportModuleRow(QStringView AModuleName);
// The row of a module name that must be in the table (a missing one is a fault of the program).
const TKalmoraReportModuleRow &KalmoraReportModuleRow(QStringView AModuleName);
// The class functions of a row, as a module class answers them.
QString KalmoraReportModuleCategory(const TKalmoraReportModuleRow &ARow);
QString KalmoraReportModuleCaption(const TKalmoraReportModuleRow &ARow);
QStringList KalmoraReportModuleTemplates(const TKalmoraReportModuleRow &ARow);

// A module name (or caption) as a template argument.
template <std::size_t N>
struct TKalmoraReportModuleName
{
    char Text[N];
    constexpr TKalmoraReportModuleName(const char (&AText)[N]) { std::copy_n(AText, N, Text); }
};
