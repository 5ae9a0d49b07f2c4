// The plain modal dialogs that screens create directly (search, comment,
// note, payment, new client, sign-in ...): the program's dialog look with
// its title gradient, the request forwarders and a modal run with a result.
// They have no module, no named datasets and reach no host function.
#pragma once

#include "Modules/OrbelForms.h"

#include <QSize>
#include <QStringList>
#include <QVariant>

class QEventLoop;
class QLayout;
class QLayoutItem;
class QPushButton;
class TDataSet;
class TKGradient;
class TKCustomColumn;
class TKCustomGridControl;
class TKalmoraGlobalSettings;
class TKalmoraLocalCaches;
class TKalmoraUser;
class TKalmoraUserSettings;

class TKalmoraDialogForm : public TCustomForm
{
    Q_OBJECT
public:
    // The owner frees the dialog; screens pass themselves.
    explicit TKalmoraDialogForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraDialogForm() override;

    // ---- request forwarders (straight to the central data module) --------
    // A server function only: host functions are not reachable from here.
    QVariant CallFunc(const QString &AServiceName, const QString &AFunc, const QVariantList &Args = {});
    // An open dataset owned by the caller; nullptr when none came back.
    TDataSet *OpenQuery(const QString &AServiceName, const QString &AFunc, const QStringList &Params,
                        const QVariantList &Args);
    // An empty in-memory table with the declared layout of the function.
    TDataSet *CreateTable(const QString &AServiceName, const QString &AFunc);
    // Resolves the dataset's pending changes on the server under the name
    // ApplyChangeName gives.
    virtual void ApplyChange(const QString &AServiceName, const QString &AFunc, TDataSet *ds);
    // "SERVICE.FUNC"; with one part empty, the other part alone.
    static QString ApplyChangeName(const QString &AServiceName, const QString &AFunc);
    bool Granted(int AModuleID, int APermission, int ALocationID) const;
    QString GetCountryRegions(int ACountryID) const;
    QString PostalCodeFormat(int ACountryID) const;
    QString LookUpFees(int ALocationID, bool AIncludePackages) const;

    // The signed-in user and settings held by the central data module
    // (nullptr without one).
    TKalmoraUser *LoginUser() const;
    TKalmoraGlobalSettings *GlobalSettings() const;
    TKalmoraUserSettings *UserSettings() const;
    TKalmoraLocalCaches *Caches() const;

    // ---- modal run ----------------------------------------------------------
    // Shows the dialog application-modal, centred on the main window, and
    // waits until a modal result is set or the window is closed (mrCancel).
    virtual TModalResult ShowModal();
    TModalResult ModalResult() const { return FModalResult; }
    // A result other than mrNone closes a dialog that runs modally; a close
    // refused by CloseQuery leaves it open with mrNone.
    void SetModalResult(TModalResult Value);
    bool IsModal() const { return FModalLoop != nullptr; }
    // The Cancel button Escape and the window's close button press, so a
    // dialog ends the one way whatever its user does: the shown, enabled
    // "btnCancel" of AWindow itself; nullptr when it has none.
    static QPushButton *CancelButton(QWidget *AWindow);

    // Redrawing off before a change of the display's scale, and on again
    // after it with images rescaled and controls realigned.
    void FormBeforeMonitorDpiChanged();
    void FormAfterMonitorDpiChanged();
    // Sizes the dialog as it opens: the larger of the size it asked for and
    // its content's size hint, no larger than the screen.
    void FitToContent();
    static QSize FittedSize(QWidget *AWindow);
    // FittedSize applied to a window; content that cannot shrink to the
    // screen is put in a scroll area first (ScrollContent), so every control,
    // OK and Cancel too, can be reached on a small screen.
    static void FitToScreen(QWidget *AWindow);
    static void ScrollContent(QWidget *AWindow);
    // The room the screen of AWindow gives a window's content, its frame
    // taken off.
    static QSize ScreenRoom(QWidget *AWindow);
    // The width a grid's column needs for its first rows whole, as the
    // grid's content fitting measures keys, amounts and descriptions.
    static int ColumnContentNeed(TKCustomGridControl *AGrid, TKCustomColumn *AColumn);
    // What the window, AWidth wide, lacks of showing its grids' columns whole.
    static int GridsWidthLack(QWidget *AWindow, int AWidth);
    // Whether AWidget sits in ALayout or one of its nested layouts.
    static bool InLayout(QLayout *ALayout, QWidget *AWidget);
    // Whether the layout item is a row of push buttons only (spacers aside).
    static bool IsButtonRow(QLayoutItem *AItem);
    // Moves the window AWindow centred on AHost (a shown window; without
    // one, the primary screen) and wholly into the work area of that
    // screen where it fits.
    static void CenterOn(QWidget *AWindow, QWidget *AHost);

    // The form's scale against 96 dots per inch.
    double ScaleFactor() const;

    TKGradient *Gradient = nullptr;

protected:
    // OnCreate of the base: title strip colour, theme, form colour.
    virtual void KFormCreate();
    void DoClose(TCloseAction &Action) override;
    void DoHide() override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    // For derived dialogs while they fill their controls; unused here.
    bool FUpdating = false;

private:
    void CenterOnMainForm();
    // Escape and the close button: the Cancel button's click, or a plain
    // cancel where the dialog has none.
    void PressCancel();

    TModalResult FModalResult = 0;
    QEventLoop *FModalLoop = nullptr;
    // While the Cancel button runs for Escape or the close button, a close
    // it asks for itself is its own.
    bool FCancelling = false;
};
