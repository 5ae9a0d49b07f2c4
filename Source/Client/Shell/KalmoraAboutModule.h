// The about box: logo, version, the workstation's address, the copyright and
// the maker's contact links, in a window whose body drags it.
#pragma once

#include "Shell/KalmoraDialogModule.h"

class QLabel;
class QPushButton;
class TKVersionInfo;

// The first IPv4 address of this computer (one off the loopback when there is
// one); empty without any.
QString KalmoraLocalIPv4Address();

class TKalmoraAboutModuleForm : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraAboutModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    // The version line for a file version and a comment.
    static QString VersionText(const QString &AFileVersion, const QString &AComment);
    static QString IPAddressText(const QString &AAddress);

    QWidget *Shape1 = nullptr;
    QLabel *imgKalmoraLogo = nullptr;
    QLabel *lblCopyright = nullptr;
    QLabel *lblVersionInfo = nullptr;
    QLabel *lblIPAddress = nullptr;
    QLabel *lblWebPage = nullptr;
    QLabel *lblSupport = nullptr;
    QLabel *lblSales = nullptr;
    QLabel *lblUniversity = nullptr;
    QLabel *lblWebPageURL = nullptr;
    QLabel *lblSupportEmail = nullptr;
    QLabel *lblSalesEmail = nullptr;
    QLabel *lblUniversityUrl = nullptr;
    QLabel *lblSupportPHone = nullptr;
    QLabel *lblSalesPhone = nullptr;
    QLabel *lblSupportFax = nullptr;
    QLabel *lblSalesFax = nullptr;
    QPushButton *btnOK = nullptr;
    TKVersionInfo *VersionInfo = nullptr;

    // The address a link label opens ("https://", "mailto:" or as it stands).
    QString LinkTarget(QLabel *ALabel) const;
    // Whether a press at a point of the form drags the window.
    bool DragsAt(const QPoint &APos) const;
    // The edges a press at a point of the form sizes the window at (none: it does not).
    Qt::Edges ResizeEdgesAt(const QPoint &APos) const;

protected:
    void KCustomModuleFormShow();
    void KCustomModuleFormAfterMonitorDpiChanged(QObject *Sender) override;
    void btnOKClick();
    void LinkClick(QLabel *ALabel);

    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Close is both the default and the cancel button.
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void CreateHeadingLabels();
    void CreateContactLabels();
    void LayOutLabels();
    // The inner top margin: one pixel more while the top line shows.
    void UpdateTopMargin();
    void CenterLogo();
    bool ShowsTopLine() const;
};

class TKalmoraAboutModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static QString ModuleName() { return QStringLiteral("M_ABOUT"); }
    static QString Caption() { return QStringLiteral("About..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraAboutModuleForm>(); }
};
