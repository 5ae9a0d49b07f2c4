// Small builders the report options screens share: named controls, captions
// bound to their inputs, and groups of check boxes or radio buttons built
// from rows of data.
#pragma once

#include <QGroupBox>
#include <QLabel>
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

// A check box or radio button, one a line: the field it fills, its name and its caption.
template <class TButton>
struct TButtonRow
{
    TButton **Field;
    const char *Name, *Caption;
};

template <class TButton>
void AddButtons(QVBoxLayout *ARows, std::initializer_list<TButtonRow<TButton>> AButtons)
{
    for (const TButtonRow<TButton> &row : AButtons) {
        *row.Field = Named(new TButton(QLatin1String(row.Caption)), row.Name);
        ARows->addWidget(*row.Field);
    }
}

// A captioned group of such buttons.
template <class TButton>
QGroupBox *ButtonGroup(const QString &ACaption, std::initializer_list<TButtonRow<TButton>> ARows)
{
    auto *group = new QGroupBox(ACaption);
    AddButtons<TButton>(new QVBoxLayout(group), ARows);
    return group;
}

} // namespace KalmoraReportControls
