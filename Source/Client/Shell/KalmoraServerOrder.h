// Grids whose rows come in the order the server sorts them: a click on a
// header must not reorder the rows on the screen, whatever the columns'
// default options say (every new column may sort on a click). A screen
// that sorts reloads from the server in its header-click handler instead.
#pragma once

#include "Grid/OrbelColumns.h"
#include "Grid/OrbelCustomGridControl.h"

inline void KeepServerOrder(TKCustomGridControl *AGrid)
{
    for (int i = 0; i < AGrid->Columns()->Count(); ++i)
        if (TKCustomColumn *c = AGrid->Columns()->GetItem(i); c && c->Options().Contains(kcoCanSort)) {
            TKColumnOptions o = c->Options();
            o.Exclude(kcoCanSort);
            c->SetOptions(o);
        }
}
