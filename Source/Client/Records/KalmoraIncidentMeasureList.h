// The list of an incident's outcome measures, shared by the client record's
// "Statistics" page and the incident measure dialog: the list's seven
// actions, the measures offered ("DESCRIPTION=GROUP_ID" lines of the
// "Measures" lookup) and the measures no longer used, which stay on the rows
// that have them but cannot be chosen.
#pragma once

#include "Colors.h"

#include <QSet>
#include <QStringList>
#include <array>
#include <utility>

class TCustomAction;
class TCustomActionList;
class TDataSet;
class TKDBComboBoxColumn;

namespace KalmoraIncidentMeasureList {

// The seven actions in their toolbar order (new, flag current, unflag
// current, flag all, unflag all, import, delete), each into its place with
// its object name.
using TActionPlace = std::pair<TCustomAction **, const char *>;
void AddActions(TCustomActionList *AList, const std::array<TActionPlace, 7> &APlaces);

// The measures of a "Measures" answer as list lines; ARetired becomes the
// measures no longer used.
QStringList ReadChoices(TDataSet *AList, QSet<QString> &ARetired);

// How a screen draws the drop-down's lines: whether a retired measure under
// the cursor is highlighted, its text colour, and a dotted frame around the
// line under the cursor.
struct TLook
{
    bool HighlightRetired = false;
    TColor RetiredText = clBtnShadow;
    bool FocusFrame = false;
};

// The drop-down refuses the measures of ARetired (the caller's set, read
// whenever the list opens) and draws them dimmed.
void WireChoiceColumn(TKDBComboBoxColumn *AColumn, const QSet<QString> *ARetired, const TLook &ALook);

} // namespace KalmoraIncidentMeasureList
