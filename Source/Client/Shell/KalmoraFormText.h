// The small text and combo helpers every form shares: the lines of a lookup
// answer, combos filled from "caption=value" lines and the value chosen in
// them, a control named where it is made. Put a helper here (or next to
// Currency and FieldFormat for money and dates) instead of a file-local copy.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QBoxLayout;
class QComboBox;
class QGridLayout;
class QLabel;
class QString;
class QWidget;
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
// A pick list that follows another's choice takes the lines the new choice
// offers; a value of the old choice that the new lines lack goes, from the
// bound field too, so it is never stored under the new one.
void KalmoraOfferDependentLines(TKComboBox *ABox, const QStringList &ALines);
// Fills a plain combo from "caption=number" lines (split at the last "="), the
// number as each item's data; lines without a caption are skipped.
void KalmoraFillCombo(QComboBox *ACombo, const QStringList &ALines);
// Fills a plain combo from a lookup answer of "caption=number" lines whose
// marked items (StripItemMarkers: closed incidents ...) show grey.
void KalmoraFillMarkedCombo(QComboBox *ACombo, const QVariant &AAnswer);
// The data of a plain combo's current item as a number, -1 when none.
int KalmoraComboData(const QComboBox *ACombo);

// A caption bound to the input it names: a click or its mnemonic gives the
// input the focus, and assistive tools read it as the input's name.
QLabel *KalmoraCaptionFor(QWidget *AInput, const QString &ACaption);
// A captioned input in a row of a box layout: the bound caption, then the
// input. Answers the caption.
QLabel *KalmoraAddCaptioned(QBoxLayout *ARow, const QString &ACaption, QWidget *AInput);
// A captioned row of a grid: the bound caption at (ARow, ACol), the input to
// its right across AInputSpan columns. Answers the caption.
QLabel *KalmoraAddCaptionedRow(QGridLayout *AGrid, int ARow, int ACol, const QString &ACaption, QWidget *AInput,
                               int AInputSpan = 1);
// At least wide enough that ASample, the longest text the input commonly
// holds, shows whole beside AExtra pixels of the input's own buttons.
void KalmoraFitSample(QWidget *AInput, const QString &ASample, int AExtra = 0);
// An e-mail box wide enough for a common whole address (first and last name
// at a domain) beside AExtra pixels of its own buttons.
void KalmoraFitEmail(QWidget *AInput, int AExtra = 0);
// The number of a "caption=number" line of a combo (its value part), ANone
// when that is no number.
int KalmoraLineValue(const QString &ALine, int ANone = -1);
// A status line that counts rows: "N unit", with " (M flagged)" when any
// are. The rows' variant is blank without rows (the account and documents
// views), where a list shows "0 item(s)".
QString KalmoraCountStatusText(int ACount, const QString &AUnit, int AFlagged);
QString KalmoraRowsStatusText(int ATotal, const QString &AUnit, int AFlagged);

// AControl with the object name AName, so a form names a control in the
// expression that makes it.
template <class T> T *Named(T *AControl, const char *AName)
{
    AControl->setObjectName(QLatin1String(AName));
    return AControl;
}
