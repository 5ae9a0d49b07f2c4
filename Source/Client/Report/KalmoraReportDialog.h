// The single-form report dialogs (listings and recaps reached from their
// screens): one options page, the report's parameters and datasets, and the
// print and preview buttons. A dialog prepares its data; running the
// template (preview, print, export, e-mail, fax) is the report framework's,
// reached through RunTemplate.
#pragma once

#include "KalmoraCustomReport.h"
#include "KalmoraDialogModule.h"

#include <QList>

class QComboBox;
class QPushButton;
class QTabWidget;
class QVBoxLayout;

class TKalmoraReportOptionDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
};

class TKalmoraReportDialog : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraReportDialog(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraReportDialog() override;

    QTabWidget *pgcOptions = nullptr;
    QWidget *tabGeneral = nullptr;
    QVBoxLayout *GeneralLayout = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnCancel = nullptr;

    // AMode 1 print, 2 preview; false cancels the run.
    virtual bool PrepareData(int AMode);
    // The print style from the export and fax choices; enables the buttons.
    virtual void UpdatePrintStyle();
    // The template of a batch.
    virtual QString ReportName(int ABatchIndex) = 0;
    // Lines of a recipient name, "=" and a fax number.
    virtual QString GetFaxRecipientList() { return QString(); }

    // A report parameter (names compared without case), replaced when given again.
    void AddParam(const QString &AParamName, TKalmoraReportParamType AKind, const QVariant &AValue);
    const TKalmoraReportParam *FindParam(const QString &AParamName) const;
    // Inserts "<description>=-1" on top of the combo, selects it when asked
    // and disables a combo that has no other item.
    static void AddItemAllToOptionList(QComboBox *AOptionComboBox, const QString &ADescription, bool ADefaultByAll);
    // Fax recipients of a record from "SERVICE_REPORT" "FaxRecipientList".
    QString GetFaxRecipients(int AID, int AKind);

    bool PrintEnabled() const { return FPrintEnabled; }
    void SetPrintEnabled(bool Value);
    // Runs the dialog's preparation and, when it agrees, the template.
    bool Run(int AMode);

protected:
    void KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule) override;
    // Called once when the dialog is shown, after the base's handling.
    virtual void DialogShow() {}
    // Runs the template on the registered datasets and parameters; the report
    // framework fills this in.
    virtual bool RunTemplate(int AMode);

private:
    QList<TKalmoraReportParam> FParams;
    bool FPrintEnabled = true;
};
