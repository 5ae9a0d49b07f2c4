// What the option dialogs do with lookup answers: the non-empty
// "caption=value" lines of an answer, and the value of a combo's chosen line.
#pragma once

#include <QStringList>
#include <QVariant>

class TKComboBox;

QStringList KalmoraLookupLines(const QVariant &AAnswer);
// The value of the selected line, -1 when none is selected or it is no number.
int KalmoraComboValue(const TKComboBox *ABox);
