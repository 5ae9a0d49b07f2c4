// Small builders the report options screens share: a named control, a
// caption bound to its input, and a captioned group of check boxes or radio
// buttons, one a line.
#pragma once

#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QVBoxLayout>

#include <initializer_list>

namespace KalmoraReportControls {

template <class T>
T *Named(T *AControl, const char *AName)
{
    AControl->setObjectName(QLatin1String(AName));
    return AControl;
}

// A caption bound to its input.
inline QLabel *CaptionFor(QWidget *AInput, const QString &ACaption)
{
    auto *label = new QLabel(ACaption);
    label->setBuddy(AInput);
    return label;
}

// One line of a button group: the field it fills, its name and its caption.
template <class TButton>
struct TButtonRow
{
    TButton **Field;
    const char *Name, *Caption;
};

// Buttons added one a line to a column that holds other controls too.
template <class TButton>
void AddButtons(QVBoxLayout *ARows, std::initializer_list<TButtonRow<TButton>> AButtons)
{
    for (const TButtonRow<TButton> &row : AButtons) {
        *row.Field = Named(new TButton(QLatin1String(row.Caption)), row.Name);
        ARows->addWidget(*row.Field);
    }
}

template <class TButton>
QGroupBox *ButtonGroup(const QString &ACaption, std::initializer_list<TButtonRow<TButton>> ARows)
{
    auto *group = new QGroupBox(ACaption);
    AddButtons(new QVBoxLayout(group), ARows);
    return group;
}

} // namespace KalmoraReportControls
