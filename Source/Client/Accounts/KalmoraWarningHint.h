// The warning a dialog shows at the field that stops its OK: the hint
// window of the resources when there is one, the focus on the field always;
// the last text stays readable for the dialog's callers and tests.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class TKalmoraWarningHint
{
public:
    void Show(QWidget *AControl, const QString &AText);
    // The balloon closed once the user changes what it complained about.
    void Hide();
    const QString &Text() const { return FText; }
    QWidget *Control() const { return FControl; }

private:
    QString FText;
    QPointer<QWidget> FControl;
};
