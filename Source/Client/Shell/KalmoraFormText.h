// The small text and combo helpers every form shares: the lines of a lookup
// answer, combos filled from "caption=value" lines and the value chosen in
// them. Put a helper here (or next to Currency and FieldFormat for money and
// dates) instead of a file-local copy.
#pragma once

#include <QStringList>
#include <QVariant>

class QComboBox;
class TKComboBox;

// The lines of an answer whose text is not blank (blank lines and lines of
// spaces dropped; the others kept as sent).
QStringList KalmoraLookupLines(const QVariant &AAnswer);
// The value of the selected line, -1 when none is selected or it is no number.
int KalmoraComboValue(const TKComboBox *ABox);
// The combo's value text as a number whatever its item index (a pick from the
// list reports the change before the combo moves its index), ANone when the
// text is no number.
int KalmoraComboAsValue(const TKComboBox *ABox, int ANone = -1);
// Fills a plain combo from "caption=number" lines (split at the last "="), the
// number as each item's data; lines without a caption are skipped.
void KalmoraFillCombo(QComboBox *ACombo, const QStringList &ALines);
// Fills a plain combo from a lookup answer of "caption=number" lines whose
// marked items (StripItemMarkers: closed incidents ...) show grey.
void KalmoraFillMarkedCombo(QComboBox *ACombo, const QVariant &AAnswer);
// The data of a plain combo's current item as a number, -1 when none.
int KalmoraComboData(const QComboBox *ACombo);
