// Edit masks of postal codes, phone numbers and other fixed layouts, shared
// by the runtime core and the edits.
#pragma once

#include <QString>

// Mask characters: "9" digit, "X" letter stored upper-case, "x" letter stored
// lower-case, "{" ... "}" an optional tail, anything else a literal.
QString ApplyEditMask(const QString &Mask, const QString &Text, bool &Valid, QChar FillChar);
// 1-based position (in the text without spaces) of the first character that
// breaks the mask, 0 when the text matches.
int MatchEditMask(const QString &Mask, const QString &Text);
