// What the report options screens build their controls with: a control named
// as the screen's code finds it, and a caption bound to its input.
#pragma once

#include <QLabel>
#include <QString>

template <class T>
T *KalmoraReportNamed(T *AControl, const char *AName)
{
    AControl->setObjectName(QLatin1String(AName));
    return AControl;
}

inline QLabel *KalmoraReportCaption(QWidget *AInput, const QString &ACaption)
{
    auto *label = new QLabel(ACaption);
    label->setBuddy(AInput);
    return label;
}
