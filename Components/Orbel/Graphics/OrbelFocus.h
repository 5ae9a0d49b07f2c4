#pragma once

#include <Qt>

class QWidget;

// Focuses the first control inside ARoot, in tab order, that takes the focus by Tab and is
// shown and enabled; false when there is none. The whole focus chain is walked: a page made
// before its contents has other pages' controls between itself and its own.
bool FocusFirstChild(QWidget *ARoot, Qt::FocusReason AReason = Qt::TabFocusReason);
