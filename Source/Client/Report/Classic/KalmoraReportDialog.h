// The classic report dialogs: one modal form per report with its own option
// pages and a "Printer" page; the template is loaded by name from the server
// per batch, gets the dialog's parameters and datasets, and the batches are
// joined into one printout or preview. A dialog supplies the template name
// and its data; the base runs print, preview, export, e-mail and cancel.
#pragma once

#include "Kit/KalmoraCustomReport.h"
#include "Shell/KalmoraDialogModule.h"
#include "Kit/KalmoraReportOptionDialog.h"
#include "LocalSQL.h"
#include "Kit/Report.ModuleRows.h"
#include "ReportPrint.h"

#include <QDateTime>
#include <QList>
#include <QComboBox>
#include <QMutex>
#include <QPointer>

#include <functional>

class TKReportDesigner;
#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDomDocument;
class QDomElement;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QVBoxLayout;
class TKReport;
class TKReportPreview;
class TKPreparedPages;

class TKalmoraReportDialog;

// Replaceable behaviours of the classic report dialogs (tests put their own in).
namespace KalmoraReportSeams {
// The template store by name; "SERVICE_REPORT" "LoadReport" when unset.
constexpr TSeam<QByteArray(const QString &AName)> TemplateSource{"Report.TemplateSource"};
// The output of a run (1 print, 2 preview); the printer and preview window when unset.
constexpr TSeam<void(TKalmoraReportDialog *ADialog, int AMode)> Output{"Report.Output"};
// The developer's switch; the program's -debug state when unset.
constexpr TSeam<bool()> DebugState{"Report.DebugState"};
// Whether report runs are logged; the global "RECORD_VIEWLOG" switch when unset.
constexpr TSeam<bool()> RecordViewLog{"Report.RecordViewLog"};
// The printers offered; the system's when unset.
constexpr TSeam<QStringList()> PrinterNames{"Report.PrinterNames"};
// Shows a report e-mail's failure (title, instruction, content); a message box when unset.
constexpr TSeam<void(const QString &, const QString &, const QString &)> EmailErrorShown{"Report.EmailErrorShown"};
// The designer window.
constexpr TSeam<void(TKalmoraReportDialog *)> Designer{"Report.Designer"};
// The pause in ms before a fax cover's pages are counted; 300 when unset.
constexpr TSeam<int()> FaxCoverDelay{"Report.FaxCoverDelay"};
} // namespace KalmoraReportSeams

enum TReportState { irsNone, irsPrinting, irsPreviewing, irsDesigning };

enum TPrintStyle { psPrint, psPostAndPrint, psEmail, psPostAndEmail, psFax, psPostAndFax, psPrepareFile,
                   psPrepareAndSend, psExportFile, psSend };

// The caption of the Print button for a style; "???" for anything else.
QString PrintStyleCaption(int AStyle);

struct TEmailEntity
{
    QString FromAddress, FromName, ToAddress, CCAddress, Hello, Subject, Header, Footer, BodyText, AttachFiles,
        PartyName;
    bool IsForEmail = false;
};

struct TFaxEntity
{
    int RecipientIndex = -1;
    QString RecipientName, RecipientFax, Comment, Footer;
    bool AddToContactLog = true;
    int ContactID = -1;
    int ContactLogCategoryID = 0;
    int ResponsiblePartyID = 0;
    QDateTime FollowupDate;
    bool CreateReminder = false;
    bool Completed = false;
    QString FaxID, ArchivePath, CoverFile;
    int ReportPages = 0;
    bool Verified = false;
    bool IsFaxed = false;
    bool ArchiveFaxes = false;
    QString FaxDestinationDomain, FromAddress, FromName;
};

struct TEmailAccountSettings
{
    QString SMTPHost;
    int SMTPPort = 25;
    QString SslType, AccountName, Password;
    bool IsValid = false;
};

// An option list that says when it first drops down (payors and clients are
// fetched only then).
class TKalmoraDropDownComboBox : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    std::function<void()> OnDropDown;
    void showPopup() override;
};

class TKalmoraReportOptionDialogModule : public TKalmoraDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int IncidentID MEMBER FIncidentID)
public:
    using TKalmoraDialogModule::TKalmoraDialogModule;
    static int SmallImageIndex() { return 24; }
    int FIncidentID = 0;
};

// The module class of a classic report dialog reached by its name: its ID,
// module name and form.
//   class TKalmoraXReportModule : public TKalmoraNamedReportModule<32060, "X", TKalmoraXReportForm>
//   { Q_OBJECT public: using TKalmoraNamedReportModule::TKalmoraNamedReportModule; };
template <int AID, TKalmoraReportModuleName AName, class TForm>
class TKalmoraNamedReportModule : public TKalmoraReportOptionDialogModule
{
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return AID; }
    static QString ModuleName() { return QString::fromLatin1(AName.Text); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TForm>(); }
};

// The same, also in the menus under "REPORTS" with its caption.
template <int AID, TKalmoraReportModuleName AName, TKalmoraReportModuleName ACaption, class TForm>
class TKalmoraClassicReportModule : public TKalmoraNamedReportModule<AID, AName, TForm>
{
public:
    using TKalmoraNamedReportModule<AID, AName, TForm>::TKalmoraNamedReportModule;
    static QString Category() { return QStringLiteral("REPORTS"); }
    static QString Caption() { return QString::fromUtf8(ACaption.Text); }
};

class TKalmoraReportDialog : public TKalmoraDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraReportDialog(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraReportDialog() override;

    static inline const QString FaxEntry = QStringLiteral("Kalmora Fax=@QVFAX");

    // The title strip's text: the report's title, which follows the caption.
    QLabel *lblTitle = nullptr;
    QTabWidget *pgcOptions = nullptr;
    QWidget *tabGeneral = nullptr;
    QVBoxLayout *GeneralLayout = nullptr;
    QWidget *tshPrinter = nullptr;
    QComboBox *cbxPrinters = nullptr;
    // The rest of the "Printer" page.
    QLabel *lblWhere = nullptr;
    QLabel *lblPort = nullptr;
    QPushButton *btnConfig = nullptr;
    QGroupBox *gbxPages = nullptr;
    QRadioButton *rbxAllPages = nullptr;
    QRadioButton *rbxCurrentPage = nullptr;
    QRadioButton *rbxPageNumber = nullptr;
    QLineEdit *edtPageNumbers = nullptr;
    QGroupBox *gbxPrintOptions = nullptr;
    QSpinBox *edtCopies = nullptr;
    QCheckBox *chkCollate = nullptr;
    QLabel *imgCollate = nullptr;
    QComboBox *cbxPrintPages = nullptr;
    QComboBox *cbxOrder = nullptr;
    QComboBox *cbxDuplex = nullptr;
    QGroupBox *gbxPrintMode = nullptr;
    QComboBox *cbxPrintMode = nullptr;
    QComboBox *cbxPageSize = nullptr;
    QGroupBox *gbxTraySelection = nullptr;
    QComboBox *cbxPaperSources = nullptr;
    QCheckBox *chkExport = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnDesigner = nullptr;
    QAction *actPrint = nullptr;
    QAction *actPreview = nullptr;
    QAction *actCancel = nullptr;
    QAction *actDesigner = nullptr;
    QAction *actConfig = nullptr;
    QAction *actEmail = nullptr;

    // AMode 1 print, 2 preview, 3 design. A dialog adds its parameters and
    // datasets, then calls the base, which loads the template; false skips
    // the batch.
    virtual bool PrepareData(int AMode);
    // The print style from the export and fax choices; dialogs validate their
    // options, set PrintEnabled and call the base.
    virtual void UpdatePrintStyle();
    // The template of a batch; -1 the report's own name, 0 the file name.
    virtual QString ReportName(int ABatchIndex) = 0;
    virtual int BatchCount() { return 1; }
    virtual int BatchCopies() { return 1; }
    virtual bool EmailAllowed() { return false; }
    // Export rows (the caller owns them); null when the dialog has none.
    virtual QStringList *GetExportList() { return nullptr; }
    // Lines of a recipient name, "=" and a fax number.
    virtual QString GetFaxRecipientList() { return QString(); }

    // The printer page's handlers.
    void cbxPrintersChange();
    void actConfigExecute();
    void cbxPrintModeClick();
    void edtCopiesChange();
    void LoadPaperSources();
    // The page's choices as the next print takes them (set before each batch).
    const TKPrintOptions &PrintOptions() const { return FPrintOptions; }
    void ApplyPrintOptions();

    // The template functions; the public ones are also the dialogs' own.
    QVariant CallTemplateFunction(const QString &AName, const QVariantList &Args);
    QString FormatPhoneNumber(const QString &APhoneNumber);
    QString FormatPostalCode(const QString &APostalCode);
    QString FormatPostalCodeByCountry(const QString &APostalCode, int ACountryID);
    QString FormatPostalCodeByFormat(const QString &APostalCode, const QString &AFormat);
    QString GetAddress(const QString &AStreet, const QString &ACity, const QString &ARegion, const QString &APostalCode,
                       int ACountryID, int ALines);
    QString GetReportHeaderAddress(const QString &AStreet, const QString &ACity, const QString &ARegion,
                                   const QString &APostalCode, int ACountryID, const QString &APhoneNo,
                                   const QString &AFaxNo, const QString &AEmail, const QString &AWebSite,
                                   bool APhoneFaxAtALine = false, int ATotalLines = 6);
    int GetFieldHeight(const QString &AText, const QString &AFontName, int AFontSize, double AFieldWidth);
    // The report resources the formatting comes from (made on first use).
    TKalmoraCustomReportResources *Resources();

    // The preview window over the prepared pages; its PDF, XLS and XLSX
    // entries go through the export dialogs.
    void ShowPreview();
    // The output step's failure: told to the user, and the run is not taken
    // as done (the dialog stays open, nothing saved or logged).
    void OutputFailed(const QString &ATitle, const QString &AInstruction, const QString &AContent);
    // A file run (claims, print images) on a workstation without any printer:
    // its file is its output, and its listing has no printer to go to.
    bool FileRunWithoutPrinter() const;
    TKReportPreview *PreviewWindow() const;

    // The fax run.
    void LoadFaxSettings();
    bool ShowFaxSettings();
    QString GetFaxArchiveFolder() const { return FFaxEntity.ArchivePath; }
    QString GetFaxDetailFileName();
    // Pages of all attachments; -1 when there are none.
    int CountAttachmentPages() const;
    // Pages of the cover file, waiting up to AWaitMs for it without blocking the window.
    int WaitForCoverPage(int AWaitMs);
    void SendFax();
    void DeleteFaxFiles();
    void CreateFaxLog(const QString &AFaxID, const QString &AFaxNumber, const QString &AFaxComment, int AIncidentID,
                      int AModuleID, bool AContactLogRequired, int AContactID, int ACategoryID,
                      const QDateTime &AContactDate, const QString &ARecipientName, int AResponsiblePartyID,
                      const QDateTime &AFollowupDate, bool ACompleted, const QVariant &ARemindTime);
    QStringList AttachedFiles() const { return FAttchedFiles; }
    QString PseudoPrintFile() const { return FPseudoPrintFile; }
    void SetPseudoPrintFile(const QString &Value) { FPseudoPrintFile = Value; }
    bool ProcessingFaxCover() const { return FIsFaxCover || (FReportState == irsDesigning && IsFaxing()); }
    QString TagStr() const { return FTagStr; }
    void SetTagStr(const QString &Value) { FTagStr = Value; }

    // Option lists filled when they first drop down: the payors
    // ("SERVICE_LOOKUP" "Contact" "PA") and the clients and groups of the
    // caches after the one line a list holds.
    void SetPayorList(QComboBox *AComboBox, QStringList &AItems);
    void SetClientList(QComboBox *AComboBox, QStringList &AItems);
    // "name=value" lines into a combo: the name shown, the value (a number
    // when it reads as one) kept; the chosen value stays chosen.
    static void FillOptionList(QComboBox *ACombo, const QStringList &ALines);
    static void FillOptionList(QComboBox *ACombo, const QVariant &AAnswer);
    // The value of an option list; -1 ("all") without a choice.
    static int OptionValue(const QComboBox *ACombo);
    // The dates of the option pages as typed and read: the workstation's short
    // date, with four-digit years.
    static QString ReportDateFormat();

    // The hooks around the runs.
    virtual void LoadOptions();
    virtual void SaveOptions();
    virtual void StopReport();
    virtual void BeforePrint();
    virtual void AfterPrint();
    virtual void BeforePreview() {}
    virtual void AfterPreview();
    virtual void BeforeCancel();
    virtual void AfterCancel();
    virtual void DisableControls();
    virtual void EnableControls();
    virtual void BeginPrinting(bool &Continue);
    virtual void EndPrinting();
    virtual void BeginPreviewing(bool &Continue);
    virtual void EndPreviewing();
    virtual void PrintBatch(int ACopyIndex);
    virtual void PreviewBatch(int ACopyIndex);
    virtual void CancelReport();

    // The action update: style, caption, enabled actions and the fax entry.
    void UpdateActions();
    void PrintAction();
    void PreviewAction();
    void EmailAction();
    // Debug state only: the template of batch 0 (or the fax cover) in the designer.
    void DesignAction();
    virtual void BeforeDesign();
    virtual void AfterDesign();
    virtual void DesignReport();
    // The designer's save: "SERVICE_REPORT" "SaveReport" with name and bytes.
    bool ReportDesignerSaveReport(const QByteArray &ATemplate);
    // The designer over the loaded template: A4, portrait and Arial for what
    // is added, every object kind offered, saving through the server.
    TKReportDesigner *CreateDesigner(QWidget *AParent);
    void CancelAction();
    // False when a print, mail or fax of the run failed (each said why).
    bool PrintReport();
    void PreviewReport();
    // The report data is cleared and the standard parameters and
    // "LocationInfoData" registered, before every batch.
    void AddStandardParams();
    bool LoadReportData(int AMode);
    void ClearReportData();
    void AddDataSet(const QString &ADataSetName, TDataSet *ADataSet) override;
    TDataSet *DataSetByName(const QString &ADataSetName) const override;

    // The saved options of the report.
    QDomDocument *Options() const { return FOptions.get(); }
    void LoadOptionValue(const QString &AName, QWidget *AControl);
    static void WriteOptionFlag(QDomElement ANode, const QString &AName, bool AValue);
    static void WriteOptionText(QDomElement ANode, const QString &AName, const QString &AText);
    QDomElement OptionsRoot() const;
    // 0 print or preview, 3 export, 4 e-mail, 5 fax.
    void LogAccess(int AMode);
    // The export rows into a file (save dialog, then opened); closes with OK
    // when written.
    void ExportToFile();
    bool SaveExportFile(const QString &AFileName, const QStringList &ALines, bool AShowSaveDialog,
                        bool AOpenExportFile);

    bool IsFaxing() const;
    QString IsUSEdition() const { return QStringLiteral("Y"); }
    QString IsVelmara() const { return QStringLiteral("N"); }
    QString GetItemAllDescription(const QString &ADescription) const { return ADescription.mid(1, ADescription.size() - 2); }
    static QDate GetFarBackDate() { return QDate(1900, 1, 1); }
    void AllowPrint(bool Allow);
    void AllowPreview(bool Allow);
    void CreateContactLog(int AContactID, int ACategoryID, const QDateTime &AContactDate, const QString &AComment,
                          int AResponsiblePartyID, const QDateTime &AFollowupDate, bool ACompleted, int AUserID);
    void SetEmailInfo(const QString &AHello, const QString &AToFullName, const QString &AToAddress,
                      const QString &ACCAddress, const QString &AFromAddress, const QString &AFromName,
                      const QString &ASubject, const QString &AHeader, const QString &AFooter,
                      const QString &AAttachFiles);

    // The module ID the options and the access log are kept under.
    int ModuleID() const { return FModuleID; }
    void SetModuleID(int Value) { FModuleID = Value; }
    // The mail account: the practice's ("SERVICE_LOOKUP" "GlobalSettings")
    // with AUseGlobal, else the user's fax account ("SERVICE_REPORT" "FaxSettings").
    TEmailAccountSettings GetEmailAccountSettings(bool AUseGlobal);
    // Sends the entity; AErrorCode -9000 account, -9001 connect, -9002 recipient,
    // attachment or sending.
    void SendEmail(const TEmailEntity &AEntity, int &AErrorCode, QString &AErrorMessage);

    // Whether the PDF of an e-mailed batch may be PDF/A (claim forms are not).
    void SetAllowPdfA(bool Value) { FAllowPdfA = Value; }
    TPrintStyle PrintStyle() const { return FPrintStyle; }
    void SetPrintStyle(TPrintStyle Value) { FPrintStyle = Value; }
    TReportState ReportState() const { return FReportState; }
    int CurrentBatchIndex() const { return FCurrentBatchIndex; }
    bool Terminated() const;
    bool FaxOnly() const { return FFaxOnly; }
    void SetFaxOnly(bool Value) { FFaxOnly = Value; }
    bool IsEmailing() const { return FIsEmailing; }
    bool ExportExtra() const { return FExportExtra; }
    void SetExportExtra(bool Value) { FExportExtra = Value; }
    bool ExportWithoutPrint() const { return FExportWithoutPrint; }
    void SetExportWithoutPrint(bool Value) { FExportWithoutPrint = Value; }
    bool AllowExport() const;
    void SetAllowExport(bool Value);
    QString ExportFileName() const { return FExportFile; }
    void SetExportFileName(const QString &Value) { FExportFile = Value; }
    QString FaxKey() const { return FFaxKey; }
    void SetFaxKey(const QString &Value) { FFaxKey = Value.trimmed(); }
    TFaxEntity &FaxEntity() { return FFaxEntity; }
    TEmailEntity &EmailEntity() { return FEmailEntity; }
    TKReport *Report() const { return FReport.get(); }
    // The prepared pages of all batches of the last run.
    TKPreparedPages &PreparedPages() const;

    // A report parameter (names compared without case), replaced when given
    // again. "All Locations" of a location description names the offices the
    // rows cover when the user's report right holds at some offices only.
    void AddParam(const QString &AParamName, TKalmoraReportParamType AKind, const QVariant &AValue);
    const TKalmoraReportParam *FindParam(const QString &AParamName) const;
    // Inserts "<description>=-1" on top of the combo, selects it when asked
    // and disables a combo that has no other item.
    static void AddItemAllToOptionList(QComboBox *AOptionComboBox, const QString &ADescription, bool ADefaultByAll);
    // Fax recipients of a record from "SERVICE_REPORT" "FaxRecipientList".
    QString GetFaxRecipients(int AID, int AKind);

    bool PrintEnabled() const { return FPrintEnabled; }
    void SetPrintEnabled(bool Value);
    // The Print (1) or Preview (2) action; true when a batch was prepared.
    bool Run(int AMode);

    // The developer's switch ("Report.DebugState", else the program's -debug
    // state): the designer is offered.
    static bool DebugState();
    // Shows a report e-mail's failure (title, instruction, content).
    static void ShowEmailError(const QString &ATitle, const QString &AInstruction, const QString &AContent);

protected:
    // For dialogs that query the datasets they hold in memory.
    TLocalSQL FLocalSQL;

    void KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule) override;
    // Called once when the dialog is shown, after the base's handling.
    virtual void DialogShow() {}
    // Loads the batch's template and hands it the parameters; false when the
    // server has none.
    virtual bool RunTemplate(int AMode);
    void closeEvent(QCloseEvent *AEvent) override;

private:
    // The designer, export, preview, print and cancel buttons under the pages.
    void BuildButtonRow(QVBoxLayout *ARoot);
    // The actions behind the buttons, which mirror them.
    void BuildActions();
    void BuildPrinterPage();
    // The "Other", "Print mode" and "Tray selection" groups of the printer page.
    void BuildPrinterGroups(QGridLayout *AGrid);
    void FillPrinters();
    void FillPageSizes();
    const TKalmoraPrinterInfo *ChosenPrinter() const;
    void FaxRun();
    void ShowWarning(const QString &ATitle, const QString &AInstruction, const QString &AContent);
    void BeginOwnWait(const QString &APrompt, int AMax);
    void EndOwnWait();
    void HookPreview(TKReportPreview *APreview);
    void ExportPreview(int AKind);
    QString FaxStamp() const;
    // Each batch: parameters, data and template, then AOutput when prepared.
    void RunBatches(int AMode, const std::function<void()> &AOutput);
    void Finish(int AResult);
    QList<TKalmoraPrinterInfo> FPrinters;
    QString FLastPaper;
    TKPrintOptions FPrintOptions;
    std::unique_ptr<TKalmoraCustomReportResources> FResources;
    QStringList FAttchedFiles;
    QString FPseudoPrintFile;
    QString FTagStr;
    int FWaitLevels = 0;
    QPointer<TKReportPreview> FPreview;
    QList<TKalmoraReportParam> FParams;
    // The offices a run for all of them shows, as a header names them; asked
    // of the server once, when the right holds at some offices only.
    std::optional<QString> FOfficesOfAllLocations;
    QString OfficesOfAllLocations();
    QStringList FReportDataSets; // upper-cased names registered for the template
    std::unique_ptr<TKReport> FReport;
    std::unique_ptr<QDomDocument> FOptions;
    TEmailEntity FEmailEntity;
    TFaxEntity FFaxEntity;
    QString FExportFile;
    QString FFaxKey;
    mutable QMutex FLock;
    TPrintStyle FPrintStyle = psPrint;
    TReportState FReportState = irsNone;
    int FCurrentBatchIndex = -1;
    int FModuleID = 0;
    int FPrepared = 0;
    bool FPrintEnabled = true;
    bool FOutputFailed = false;
    bool FFaxOnly = false;
    bool FAllowPdfA = true;
    bool FIsEmailing = false;
    bool FIsFaxCover = false;
    bool FExportExtra = true;
    bool FExportWithoutPrint = false;
    bool FTerminated = false;
    bool FTemplateLoaded = false;
    bool FUpdatingActions = false; // the list it edits reports its own changes
    bool FRunning = false;
};
