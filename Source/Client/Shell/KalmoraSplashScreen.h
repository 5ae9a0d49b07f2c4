// The start-up splash: the logo, the step start-up is at, the version and
// the copyright notice, in a window without caption that the user can still
// drag by its top strip.
#pragma once

#include "Shell/KalmoraResources.h"

#include <QWidget>

class QLabel;
class TKShape;
class TKVersionInfo;

class TKalmoraSplashForm : public QWidget, public IKalmoraSplash
{
    Q_OBJECT
public:
    // Made without owner; the caller shows it and frees it when done.
    explicit TKalmoraSplashForm(QWidget *AParent = nullptr);
    ~TKalmoraSplashForm() override;

    // The step text, painted at once: the caller blocks while it connects.
    void ShowProgress(const QString &AText) override;
    // Shows the version of another build (the program's own is read at creation).
    void SetVersion(const QString &AFileVersion, const QString &AComment);

    // "Version 3.0.0.7", with " (beta)" after it when the build has a comment.
    static QString VersionText(const QString &AFileVersion, const QString &AComment);
    // The two copyright lines for a year.
    static QString CopyrightText(int AYear);
    // The picture of the product logo.
    static QImage LogoImage();

    TKShape *Background = nullptr;
    QLabel *imgKalmoraLogo = nullptr;
    QLabel *lblInitialization = nullptr;
    QLabel *lblVersionInfo = nullptr;
    QLabel *lblCopyright = nullptr;
    TKVersionInfo *VersionInfo = nullptr;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    // Height of the strip along the top edge that drags the window.
    int DragStripHeight() const;

    QPoint FDragOffset;
    bool FDragging = false;
};
