// The product theme's colours and the owner drawing of colour lists.
#pragma once

#include "Colors.h"

class QPainter;
class QRect;
class TStrings;

// Computed from the workstation's colours by InitThemeColors; until then they
// hold the values for a white window colour.
extern TColor ThemeWindowColor; // combo boxes, the main window
extern TColor ThemeLightColor;  // the toolbar theme
extern TColor ThemeBorderColor; // flat borders of edits, check boxes and panels

// Recomputes the three theme colours; the program calls it once its
// application object (and so the system palette) exists.
void InitThemeColors();

// One line of an owner-drawn colour list: a swatch in the line's object taken
// as a colour (DefaultColor when the object is 0, white when both are black),
// then the line's name; selection colours as the marked lists draw them.
void DrawColorListItem(TStrings &Strings, QPainter &Canvas, const QRect &Rect, TColor DefaultColor, float Scale,
                       bool Selected, int Index);
