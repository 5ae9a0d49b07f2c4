// Small parts the report options screens build their pages from.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace KalmoraReportUIParts {

// A control with the name tests and saved options find it by.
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

} // namespace KalmoraReportUIParts
