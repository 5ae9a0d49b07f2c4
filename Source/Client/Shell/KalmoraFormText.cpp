/*
 * Turns lookup answers into combo lines, reads a choice back as a number, and builds and sizes
 * captioned inputs. The functions that read a choice answer -1 or the caller's ANone when there is
 * no number, so that value must not be a real one in the list. Nothing is kept between calls; both
 * ways of adding a captioned input take their label from KalmoraCaptionFor.
 */
#include "Shell/KalmoraFormText.h"

#include "ListControls/OrbelComboBox.h"

#include <QBoxLayout>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>
#include "KalmoraUtils.h"
#include "StringList.h"
#include "Variants.h"

QStringList KalmoraLookupLines(const QVariant &AAnswer)
{
    TStringList lines;
    lines.SetText(VarToStr(AAnswer));
    QStringList out;
    for (int i = 0; i < lines.Count(); ++i)
        if (!lines.Strings(i).trimmed().isEmpty())
            out << lines.Strings(i);
    return out;
}

int KalmoraComboValue(const TKComboBox *ABox)
{
    if (!ABox || !ABox->ValueExists())
        return -1;
    bool ok = false;
    const int v = ABox->AsValue().toInt(&ok);
    return ok ? v : -1;
}

int KalmoraComboAsValue(const TKComboBox *ABox, int ANone)
{
    bool ok = false;
    // ValueExists is not asked here, and ABox must not be null, unlike in KalmoraComboValue.
    const int v = ABox->AsValue().trimmed().toInt(&ok);
    return ok ? v : ANone;
}

void KalmoraOfferDependentLines(TKComboBox *ABox, const QStringList &ALines)
{
    ABox->SetItems(ALines);
    // Read once the new lines are in; it stays only if the value part of some line equals it
    // exactly.
    const QString value = ABox->AsValue();
    if (value.isEmpty())
        return;
    for (const QString &line : ALines)
        if (TKCustomComboBox::ValuePart(line) == value)
            return;
    ABox->ChangeValue(QString());
}

void KalmoraFillCombo(QComboBox *ACombo, const QStringList &ALines)
{
    ACombo->clear();
    for (const QString &line : ALines) {
        const int eq = line.lastIndexOf(QLatin1Char('='));
        // "A=B=12" gives the caption "A=B" and the number 12. Text after the last "=" that is no
        // number is stored as 0.
        if (eq > 0)
            ACombo->addItem(line.left(eq), line.mid(eq + 1).trimmed().toInt());
    }
}

void KalmoraFillMarkedCombo(QComboBox *ACombo, const QVariant &AAnswer)
{
    TStringList items;
    items.SetText(VarToStr(AAnswer));
    // Has to come before the names are read, or the markers would show in the captions. Below, a
    // non-null Objects entry tells a marked line.
    StripItemMarkers(items);
    ACombo->clear();
    for (int i = 0; i < items.Count(); ++i) {
        ACombo->addItem(items.Names(i), items.ValueFromIndex(i).toInt());
        // Each line adds exactly one item to the cleared combo, so i is also the item's row.
        if (items.Objects(i))
            ACombo->setItemData(i, QColor(Qt::gray), Qt::ForegroundRole);
    }
}

int KalmoraComboData(const QComboBox *ACombo)
{
    if (!ACombo || ACombo->currentIndex() < 0)
        return -1;
    bool ok = false;
    const int v = ACombo->currentData().toInt(&ok);
    return ok ? v : -1;
}

QLabel *KalmoraCaptionFor(QWidget *AInput, const QString &ACaption)
{
    // Without an input the label has no parent, and the caller has to place or delete it.
    auto *label = new QLabel(ACaption, AInput ? AInput->parentWidget() : nullptr);
    label->setBuddy(AInput);
    return label;
}

QLabel *KalmoraAddCaptioned(QBoxLayout *ARow, const QString &ACaption, QWidget *AInput)
{
    QLabel *label = KalmoraCaptionFor(AInput, ACaption);
    ARow->addWidget(label);
    ARow->addWidget(AInput);
    return label;
}

QLabel *KalmoraAddCaptionedRow(QGridLayout *AGrid, int ARow, int ACol, const QString &ACaption, QWidget *AInput,
                               int AInputSpan)
{
    QLabel *label = KalmoraCaptionFor(AInput, ACaption);
    AGrid->addWidget(label, ARow, ACol);
    AGrid->addWidget(AInput, ARow, ACol + 1, 1, AInputSpan);
    return label;
}

void KalmoraFitSample(QWidget *AInput, const QString &ASample, int AExtra)
{
    // The frame and the text margins on both sides.
    constexpr int Chrome = 16;
    // Only raises the minimum, so after calls with several samples the widest one counts.
    AInput->setMinimumWidth(
        qMax(AInput->minimumWidth(), AInput->fontMetrics().horizontalAdvance(ASample) + Chrome + AExtra));
}

void KalmoraFitEmail(QWidget *AInput, int AExtra)
{
    KalmoraFitSample(AInput, QStringLiteral("firstname.lastname@example.com"), AExtra);
}

int KalmoraLineValue(const QString &ALine, int ANone)
{
    bool ok = false;
    const int v = TKCustomComboBox::ValuePart(ALine).trimmed().toInt(&ok);
    return ok ? v : ANone;
}

QString KalmoraCountStatusText(int ACount, const QString &AUnit, int AFlagged)
{
    if (AFlagged <= 0)
        return QStringLiteral("%1 %2").arg(ACount).arg(AUnit);
    return QStringLiteral("%1 %2 (%3 flagged)").arg(ACount).arg(AUnit).arg(AFlagged);
}

QString KalmoraRowsStatusText(int ATotal, const QString &AUnit, int AFlagged)
{
    return ATotal <= 0 ? QString() : KalmoraCountStatusText(ATotal, AUnit, AFlagged);
}
