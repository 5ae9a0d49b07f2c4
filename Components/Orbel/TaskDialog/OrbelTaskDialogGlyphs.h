// The pictures of the task dialog, drawn in code: the main and footer icons,
// the command-link arrows and the round expand/collapse buttons.
#pragma once

#include "TaskDialog/OrbelTaskDialog.h"

#include <QPixmap>
#include <QString>

// The main icon at Size pixels: a white square for tiBlank, null for tiNotUsed.
QPixmap TaskDialogIconPixmap(TKTaskDialogIcon Icon, int Size = 32);
// The footer icon at Size pixels; null for tfiBlank.
QPixmap TaskDialogFooterIconPixmap(TKTaskDialogFooterIcon Icon, int Size = 16);
// A picture by its name: "TD_ARW", "TD_ARWHOT", "TD_ARWDOWN", "TD_ARWDIS"
// (16 by 16 arrows), "TD_COLP", "TD_COLPHOT", "TD_COLPDOWN", "TD_EXP",
// "TD_EXPHOT", "TD_EXPDOWN" (19 by 19 buttons), "TD_SHIELD" (32 by 32).
// Null for any other name.
QPixmap TaskDialogBitmap(const QString &Name);
