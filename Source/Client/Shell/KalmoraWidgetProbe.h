// Where the shown widgets are, for a test that drives the real program on a
// virtual X display with real mouse and key events. The program starts the
// probe only when the environment names a local socket
// (KALMORA_WIDGET_PROBE=<path>); the test asks over it, one JSON object a
// line, and clicks and types through the X server itself. The probe only
// reads: it never moves, clicks or changes a widget, so every step the test
// takes still goes through the window system as a user's hands do.
//
// Requests (all rectangles in screen pixels: x, y, w, h):
//   {"cmd":"windows"}  the shown top-level windows: title, class, name,
//                      rectangle, modal, active
//   {"cmd":"find", "name"|"text"|"class":..., "window":..., "within":...}
//                      the shown widgets of that object name, caption or
//                      class, in windows whose title, object name or class
//                      holds "window", below a widget named "within"; the
//                      active modal window's first. Each with its class,
//                      name, window title, rectangle, enabled, focus, text,
//                      checked and, for a drop-down, its button's rectangle.
//   {"cmd":"item", <widget as for find>, "text":..., "column":...}
//                      the rectangle of the entry showing "text" in that
//                      widget: a menu's or menu bar's entry, a list's or
//                      drop-down list's row, a page's tab, a side bar's item,
//                      or a grid's cell in "column" (object name or header
//                      caption) of the row that shows "text" in any column;
//                      "row" (a number) in place of "text" names the row.
//                      "hidden" when the entry exists but is scrolled away.
//                      A list's "part" (true) takes the first row whose text
//                      holds "text"; a calendar's "text" is an ISO date; a
//                      grid's "column" may be "group title|caption" (the
//                      book's day over its resource). A check list's
//                      entry also answers "checked".
//   {"cmd":"items", <widget as for find>}
//                      the texts of a list's or menu's entries.
//   {"cmd":"focus"}    the widget with the keyboard focus, as find answers.
//   {"cmd":"shot", "file":...}
//                      the whole screen saved as a PNG picture; true once saved.
//   {"cmd":"texts", "window":...}
//                      every text the shown windows (or those matching
//                      "window") show: titles, captions, values, list
//                      entries, the cells of grid rows in view and a
//                      balloon hint's header and text.
#pragma once

#include <QString>

// Starts listening on the local socket AName (removed first when left over).
void KalmoraStartWidgetProbe(const QString &AName);
