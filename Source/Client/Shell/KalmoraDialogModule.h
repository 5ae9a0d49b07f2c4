// The modal dialog screens registered as modules (settings dialogs,
// discharge, find appointment ...): the program's dialog look with a title
// bar that the screens put their title and image on.
#pragma once

#include "Shell/KalmoraModule.h"

class QLabel;
class QVBoxLayout;
class TKGradient;

class TKalmoraDialogModule : public TKalmoraCustomDialogModule
{
    Q_OBJECT
public:
    using TKalmoraCustomDialogModule::TKalmoraCustomDialogModule;
};

class TKalmoraDialogModuleForm : public TKalmoraCustomDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // The main window reloads the settings it caches (after a settings
    // dialog saved).
    void UpdateSettings();

    TKGradient *TitleBar = nullptr;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // The first time the dialog shows: the larger of the size it asked for
    // and its content's hint, no larger than the screen.
    void DoShow() override;
    // The title bar as the first row of ARoot with the white title label
    // "lblTitle" showing ATitle over it.
    QLabel *AddTitleStrip(QVBoxLayout *ARoot, const QString &ATitle);
    // The same strip showing the window title, as AText words it (the title
    // itself when null); it follows the title, which dialogs set after their
    // base is built.
    QLabel *AddCaptionStrip(QVBoxLayout *ARoot, QString (*AText)(const QString &) = nullptr);
    void changeEvent(QEvent *event) override;

private:
    QString CaptionStripText() const;
    bool FFitted = false;
    QLabel *FCaptionStrip = nullptr;
    QString (*FCaptionText)(const QString &) = nullptr;
};
