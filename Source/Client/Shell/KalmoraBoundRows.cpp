/*
 * Stacks controls into a grid from top to bottom. FRow is the next free row: each method that adds
 * something places it there and then moves FRow on by one, so the order of the calls is the order
 * on screen. Counting starts at 0, even in a grid handed in by the caller.
 */
#include "Shell/KalmoraBoundRows.h"

#include "FormControls/OrbelCheckBox.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraSettingsDialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

// The grid is made without a parent; adding it to the page's layout gives it its owner.
TKalmoraBoundRows::TKalmoraBoundRows(QWidget *APage) : FParent(APage), FGrid(new QGridLayout)
{
    auto *outer = new QVBoxLayout(APage);
    outer->addLayout(FGrid);
    outer->addStretch(1);
    FGrid->setColumnStretch(2, 1);
}

TKCheckBox *TKalmoraBoundRows::Check(const char *AName, const QString &ACaption, TKDataSource *ASource,
                                     const char *AField)
{
    TKCheckBox *check = KalmoraBoundCheckBox(FParent, QString::fromLatin1(AName), ACaption, ASource, AField);
    FGrid->addWidget(check, FRow++, 0, 1, 3);
    return check;
}

void TKalmoraBoundRows::Place(const QString &ACaption, QWidget *AControl, const QString &AAfter)
{
    KalmoraAddCaptionedRow(FGrid, FRow, 0, ACaption, AControl);
    // The text must go in before FRow advances, or it would land one row below its control.
    if (!AAfter.isEmpty())
        FGrid->addWidget(new QLabel(AAfter, FParent), FRow, 2);
    ++FRow;
}

void TKalmoraBoundRows::Row(const QString &ACaption, QWidget *AControl, QWidget *AAfter)
{
    KalmoraAddCaptionedRow(FGrid, FRow, 0, ACaption, AControl);
    FGrid->addWidget(AAfter, FRow, 2, Qt::AlignLeft);
    ++FRow;
}

void TKalmoraBoundRows::Widget(QWidget *AWidget, int AStretch)
{
    FGrid->addWidget(AWidget, FRow, 0, 1, 3);
    if (AStretch)
        FGrid->setRowStretch(FRow, AStretch);
    ++FRow;
}

void TKalmoraBoundRows::Note(const QString &AText)
{
    auto *label = new QLabel(AText, FParent);
    label->setWordWrap(true);
    Widget(label);
}
