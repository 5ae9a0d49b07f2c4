/*
 * Turns lookup answers into combo lines and reads the chosen value back as a number.
 */
#include "Accounts/KalmoraLookupLines.h"

#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "Variants.h"

QStringList KalmoraLookupLines(const QVariant &AAnswer)
{
    TStringList lines;
    lines.SetText(VarToStr(AAnswer));
    QStringList out;
    // Blank lines are dropped, but kept lines are not trimmed.
    for (int i = 0; i < lines.Count(); ++i)
        if (!lines.Strings(i).trimmed().isEmpty())
            out << lines.Strings(i);
    return out;
}

int KalmoraComboValue(const TKComboBox *ABox)
{
    if (!ABox || !ABox->ValueExists())
        return -1;
    // Text that is no number gives -1, not 0.
    bool ok = false;
    const int v = ABox->AsValue().toInt(&ok);
    return ok ? v : -1;
}
