#pragma once

#include <span>

// One right a screen asks that the role and user editors list beside the
// Actions menu's (KalmoraGrantableRights): its ID, its category ("D" a data
// screen, "S" a settings screen, "F" a function, "R" a report), its name
// there and the boxes the editors show for it (1 add, 2 edit, 4 delete,
// 8 view/allow; a right with the last box alone is a function).
struct TKalmoraScreenRight
{
    int ID;
    const char *Category;
    const char *Description;
    int Boxes;
};

// The screens' own rights and the rights their actions ask, each once, so
// that every right a screen checks can be granted.
std::span<const TKalmoraScreenRight> KalmoraScreenRights();
