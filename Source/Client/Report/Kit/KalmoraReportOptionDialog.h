// The base of every report option screen: a modal screen that owns the
// report job, a fax job and an e-mail job, shows the "Printer" page (printer,
// pages, order, duplex, print mode, paper, tray, copies and the built-in
// fax), keeps the user's last options and runs Print, Preview, Fax, Email,
// Export, Designer and Cancel. A report screen adds its own pages ahead of
// "Printer", checks them and copies them into its report in ApplyOptions.
#pragma once

#include "Shell/KalmoraModule.h"
#include "Kit/KalmoraReportOptions.h"
#include "Seams.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>
#include <initializer_list>

class QAction;
class QPixmap;
class QDateTime;
class QPrinter;
class QCheckBox;
class QDomDocument;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QSpinBox;
class TKCalendarEdit;
class TKComboBox;
class TKSpinEdit;
class TKCustomPage;
class TKPageControl;
class TKReport;
class TKalmoraCustomReport;
class TKalmoraCustomReportResources;
class TKalmoraCustomEmailReport;
class TKalmoraEmailReport;
class TKalmoraFaxRecipientPanel;
class TKalmoraFaxReport;
class TStrings;

// A report definition class as the screens name it: makes a new job.
using TKalmoraReportClass = TKalmoraCustomReport *(*)(QObject *AOwner);

template <class T>
TKalmoraCustomReport *KalmoraReportClassOf(QObject *AOwner)
{
    return new T(AOwner);
}

// A printer as the "Printer" page lists it.
struct TKalmoraPrinterInfo
{
    QString Name;
    QString Port;
    QStringList Papers;              // paper names, without the custom size
    QList<QPair<QString, int>> Bins; // name, bin number
    int CurrentBin = -1;
    int DefaultBin = -1;
    bool IsDefault = false;
};

// Replaceable behaviours of the report screens (tests put their own in).
namespace KalmoraReportSeams {
// Where the printers come from; the system's printers when unset.
constexpr TSeam<QList<TKalmoraPrinterInfo>()> PrinterSource{"Report.PrinterSource"};
// The printer's properties dialog: the printer to show it for and the duplex
// mode it leaves (a QPrinter::DuplexMode); false when cancelled.
constexpr TSeam<bool(QPrinter &APrinter, int &ADuplexMode)> PrinterPropertiesDialog{"Report.PrinterPropertiesDialog"};
// How a screen makes its resources (the caller owns them); the report
// resources over the central connection when unset.
constexpr TSeam<TKalmoraCustomReportResources *()> ResourcesFactory{"Report.ResourcesFactory"};
// The export file writer (the caller owns it) with its dialogs.
constexpr TSeam<TKalmoraExportFileWriter *()> ExportWriterFactory{"Report.ExportWriterFactory"};
// The clock of job IDs and fax file names.
constexpr TSeam<QDateTime()> Clock{"Report.Clock"};
// The preview's export file question (kind 0 PDF, 1 Excel).
constexpr TSeam<bool(int AKind, QString &FileName, bool &Open, bool &NewStyle)> ExportFileChooser{
    "Report.ExportFileChooser"};
} // namespace KalmoraReportSeams

class TKalmoraReportOptionDialogModuleForm : public TKalmoraCustomDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraReportOptionDialogModuleForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    ~TKalmoraReportOptionDialogModuleForm() override;

    // The jobs are made on first use, so a descendant's own report class is known.
    TKalmoraCustomReport *MainReport();
    TKalmoraFaxReport *FaxReport();
    TKalmoraEmailReport *EmailReport();
    TKalmoraCustomReportResources *Resources() const { return FResources.get(); }
    TKalmoraReportState State() const { return FState; }

    // ---- controls ---------------------------------------------------------
    TKPageControl *pgcOptions = nullptr;
    // The pages scroll where the screen is lower (or narrower) than they are.
    QScrollArea *scbOptions = nullptr;
    TKCustomPage *tshPrinter = nullptr;
    QWidget *pnlPrint = nullptr; // the printer's groups, in the fax panel's place
    TKComboBox *cbxPrinter = nullptr;
    QPushButton *btnProperties = nullptr;
    QLabel *lblWhere = nullptr;
    QLabel *lblPort = nullptr;
    QGroupBox *grpPages = nullptr;
    QRadioButton *rbtAll = nullptr;
    QRadioButton *rbtCurrentPage = nullptr;
    QRadioButton *rbtPages = nullptr;
    QLineEdit *edtPages = nullptr;
    QGroupBox *grpOther = nullptr;
    TKComboBox *cbxPrintPages = nullptr;
    TKComboBox *cbxOrder = nullptr;
    TKComboBox *cbxDuplex = nullptr;
    QGroupBox *grpPrintMode = nullptr;
    TKComboBox *cbxPrintMode = nullptr;
    TKComboBox *cbxPaper = nullptr;
    QGroupBox *grpTray = nullptr;
    TKComboBox *cbxTray = nullptr;
    QGroupBox *grpCopies = nullptr;
    QSpinBox *speCopies = nullptr;
    QCheckBox *chkCollate = nullptr;
    QLabel *imgCollate = nullptr;
    TKalmoraFaxRecipientPanel *pnlFax = nullptr;
    QPushButton *btnDesigner = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnPreview = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnFax = nullptr;

    // The lists many screens share (TOptionList): made by the kit when a
    // screen shows them, else nullptr.
    TKComboBox *cbxProvider = nullptr;
    TKComboBox *cbxDivision = nullptr;
    TKComboBox *cbxLocation = nullptr;
    TKComboBox *cbxZone = nullptr;
    TKComboBox *cbxPayor = nullptr;
    TKComboBox *cbxClient = nullptr;
    TKComboBox *cbxUser = nullptr;
    TKComboBox *cbxNetwork = nullptr;
    TKComboBox *cbxPayorBillingKind = nullptr;
    TKComboBox *cbxAdjuster = nullptr;
    TKComboBox *cbxCollectionStatus = nullptr;
    TKComboBox *cbxCollectionRep = nullptr;
    TKComboBox *cbxContactLogCategory = nullptr;
    TKComboBox *cbxLedgerAccount = nullptr;
    TKComboBox *cbxPaymentMethod = nullptr;
    TKComboBox *cbxFeeType = nullptr;
    TKComboBox *cbxInvoiceStyle = nullptr;

    QAction *actPrint = nullptr;
    QAction *actPreview = nullptr;
    QAction *actCancel = nullptr;
    QAction *actDesigner = nullptr;
    QAction *actProperties = nullptr;
    QAction *actEmail = nullptr;
    QAction *actExport = nullptr;
    QAction *actFax = nullptr;

    // ---- the screen's operations -----------------------------------------
    // Copies the "Printer" page into AReport; for the fax job also checks and
    // copies the fax panel. Descendants check their own pages first.
    virtual bool ApplyOptions(TKalmoraCustomReport *AReport, TKalmoraReportState AState);
    // "name=fax" lines of the fax recipients; the default contact (0: none).
    virtual int GetFaxRecipients(TStrings *AList);
    virtual QString GetJobID();
    virtual void SendFax(int &ErrCode, QString &ErrMsg);
    // The e-mail job goes as one PDF of the report to the recipients the
    // screen set; statement and receipt screens send their own here.
    virtual void SendEmail(int &ErrCode, QString &ErrMsg);
    virtual void BeginReport(TKalmoraReportState AState);
    virtual void EndReport();
    // After the printer choice changed (the fax entry hides Print): screens
    // that enable their own actions by it follow here.
    virtual void PrinterSwitched() {}
    virtual void LoadOptions(const QDomDocument &AXml);
    // The report definition the screen runs; none in the base.
    virtual TKalmoraReportClass KalmoraReportClass() const { return nullptr; }

    // The report, then its sub-reports depth first; the first refusal stops.
    bool ApplyOptionsToTree(TKalmoraCustomReport *AReport, TKalmoraReportState AState);

    // The actions.
    void Print();
    void Preview();
    void Cancel();
    void Designer();
    void Email();
    void Fax();
    void Export();
    void Properties();

    // The printer combo's choice changed.
    void PrinterChanged();
    // The print mode's choice changed: papers only for a mode of its own.
    void PrintModeChanged();
    bool FaxChosen() const;
    // Fills the fax panel from the fax job and the server's lists.
    void FillFaxPanel();
    // The stored options ("SERVICE_REPORT" "ReportOptions") into LoadOptions.
    void LoadStoredOptions();

    // The "<label>=-1" item on top of an option list; the list is enabled
    // when its Tag is 1 or it has another item.
    static void AddItemAllToOptionList(TKComboBox *ACombo, const QString &ALabel, bool ASelect);
    // A stored option into a check box, edit or memo.
    static void LoadOptionValue(const QDomDocument &AXml, const QString &AName, QWidget *AControl);
    // Each stored option of the table into its control, in order.
    struct TStoredOption
    {
        const char *Name;
        QWidget *Control;
    };
    static void LoadOptionValues(const QDomDocument &AXml, std::initializer_list<TStoredOption> AOptions);
    bool SaveExportFile(const QString &AFileName, const QStringList &ALines, bool AOpen, bool AAsk);
    // The program that opens files of the extension, "" when the desktop has none.
    static QString GetAssociatedProgram(const QString &AExtension);
    // The digits of a fax number; ten not starting with 1 get the leading 1.
    static QString NormalizeFaxNumber(const QString &ANumber);

    // The last warning hint shown, and the control it pointed at.
    QString LastHint() const { return FLastHint; }
    QWidget *LastHintControl() const { return FLastHintControl; }

    // The printers of the "Report.PrinterSource" seam, else the system's.
    static QList<TKalmoraPrinterInfo> Printers();
    // The printer's own properties dialog; false when cancelled. ADuplex
    // comes back as the "Duplex" list's position (1 vertical, 2 horizontal,
    // 3 simplex; -1 unknown), APrinter as the printer the dialog ended on.
    static bool ShowPrinterProperties(QWidget *AParent, QString &APrinter, int &ADuplex);
    // The " Pages " group of a "Printer" page: All, Current page (disabled),
    // Pages: with its edit and hint; the controls get the names given.
    static QGroupBox *BuildPagesGroup(QWidget *AParent, const QStringList &ANames, QRadioButton *&AAll,
                                      QRadioButton *&ACurrent, QRadioButton *&APages, QLineEdit *&AEdit);
    // The pictures of the copies and print-mode lists.
    static QPixmap CollatePicture(bool ACollated);
    static QPixmap PrintModePicture(int AMode);
    // The writer of export files ("Report.ExportWriterFactory", else the real dialogs).
    static std::unique_ptr<TKalmoraExportFileWriter> NewExportWriter();
    // The time of job IDs and fax file names ("Report.Clock", else now).
    static QDateTime Now();
    // The preview's export file question (kind 0 PDF, 1 Excel): the
    // "Report.ExportFileChooser" seam, else the export dialogs.
    static bool ChooseExportFile(QWidget *AParent, int AKind, QString &AFileName, bool &AOpen, bool &ANewStyle);

    // A list entry as a report keeps it: -1 all, 0 none where offered, above 0 a record.
    struct TListChoice
    {
        int ID = -1;
        QString Name;
    };

    // A list many screens show. Each kind is one row of the kit's table
    // (KalmoraReportOptionDialog.Lists.cpp): the field above it fills, the
    // list's name and caption, how it is filled, its All entry and the message
    // when it has no value. Location is filled for the screen and the
    // signed-in user, ScreenLocation for the screen alone (both cbxLocation).
    enum class TOptionList {
        Provider,
        Division,
        Location,
        ScreenLocation,
        Zone,
        Payor,
        Client,
        User,
        Network,
        PayorBillingKind,
        Adjuster,
        CollectionStatus,
        CollectionRep,
        ContactLogCategory,
        LedgerAccount,
        PaymentMethod,
        FeeType,
        InvoiceStyle,
        Own, // the screen's own list: named, captioned, filled and checked by the screen
    };
    // A list a screen shows, by its kind; Under (a check box, say) takes the
    // row under it. An own list gives its field, name and caption (OwnList).
    struct TOptionListBox
    {
        TOptionList Kind;
        QWidget *Under = nullptr;
        TKComboBox **Field = nullptr;
        const char *Name = nullptr;
        const char *Caption = nullptr;
    };
    static TOptionListBox OwnList(TKComboBox **AField, const char *AName, const char *ACaption, QWidget *AUnder = nullptr)
    {
        return {TOptionList::Own, AUnder, AField, AName, ACaption};
    }

protected:
    // The first time the screen shows: as large as its pages ask, at least the
    // size it asked for, no larger than its screen (the pages then scroll).
    void DoShow() override;
    // ---- steps the report screens share -----------------------------------
    // The screen's module ID (rights and the location list ask for it); -1 without a module.
    int ReportModuleID() const;
    // The location list is usable only where the practice runs several sites.
    // Filling a list (AddItemAllToOptionList) sets Enabled, so the list
    // fillers below apply this again.
    void ApplySiteSwitch(TKComboBox *ALocation);
    // The "caption=value" lines of a list function.
    QStringList ListLines(const QString &AService, const QString &AFunc, const QVariantList &Args = {});
    // "SERVICE_REPORT" "Providers": usable only without the user's self-reports
    // switch; then "<All Providers>" on top and chosen, else the first provider.
    // Answers whether the list is usable.
    bool FillProviderList(TKComboBox *AProvider);
    // "SERVICE_LOOKUP" "Description" with the screen's arguments; the All
    // entry on top and chosen when AWithAll (a screen may add it later).
    void FillDivisionList(TKComboBox *ADivision, const QVariantList &Args, bool AWithAll = true);
    // "SERVICE_LOOKUP" "UserLocations" with the screen's arguments: "<All
    // Locations>" on top, chosen when the user reports on all locations by
    // default, else the login location (the All entry when it is not listed).
    void FillLocationList(TKComboBox *ALocation, const QVariantList &Args);
    // The office AID of a filled location list, the first entry when it is not
    // listed; the list stays on "<All Locations>" for a user who reports on all
    // locations by default.
    void PresetLocation(TKComboBox *ALocation, int AID);
    // An empty value: page 0, the message as a warning hint at the control; false.
    bool CheckRequired(QWidget *AControl, const QString &AValue, const QString &AMessage);
    // A period's dates: both required ("Start date is missing.", "End date is
    // missing."), the end not before the start (AOrderMessage at the end date).
    bool CheckDateSpan(TKCalendarEdit *AStart, TKCalendarEdit *AEnd, const QString &AOrderMessage);
    // The period a screen opens at: today to today.
    static void SetPeriodToToday(TKCalendarEdit *AStart, TKCalendarEdit *AEnd);
    // The whole part of the number typed into a spin edit, 0 when it is none.
    static int WholeNumber(const TKSpinEdit *AEdit);
    // Only while the location list is enabled: a value is required ("Location
    // is missing."), and a chosen location needs the access right of the
    // screen's module there, "all" the right at some office (the message
    // shown otherwise).
    bool CheckLocationRights(TKComboBox *ALocation, const QString &AMessage);
    // The report a screen copies its options into, nullptr for any other job
    // (the e-mail and fax jobs, sub-reports of another class).
    template <class TReport>
    static TReport *ReportOfClass(TKalmoraCustomReport *AReport)
    {
        return dynamic_cast<TReport *>(AReport);
    }
    // The All-name copy: the ID, and AAllName in place of the shown text for
    // the All entry (below 0) or, with AAllUpToZero, for 0 as well.
    static TListChoice AllNameChoice(const TKComboBox *ACombo, const QString &AAllName, bool AAllUpToZero);
    // The shown-text copy: the ID and the shown text, an All entry's brackets included.
    static TListChoice ShownTextChoice(const TKComboBox *ACombo);
    // The location by the All-name copy; -1 and no name while the list is disabled.
    TListChoice LocationChoice(const TKComboBox *ALocation, const QString &AAllName) const;
    // For "All Locations" of a user whose report right holds at some offices
    // only: their names, as the header shows which offices the rows cover;
    // "" when it holds at every office.
    QString OfficesOfAllLocations(const TKComboBox *ALocation) const;
    // The shown-text copy of a list that may be disabled: -1 and no name then.
    static TListChoice EnabledShownChoice(const TKComboBox *ACombo);
    // The shown-text copy of each list into its report's ID and name fields.
    struct TChoiceTarget
    {
        const TKComboBox *Combo;
        int *ID;
        QString *Name;
    };
    static void CopyShownChoices(std::initializer_list<TChoiceTarget> ATargets);
    // The same for lists that may be disabled: -1 and no name for each one that is.
    static void CopyEnabledChoices(std::initializer_list<TChoiceTarget> ATargets);

    // ---- the lists many screens share --------------------------------------
    // The list of that kind, made, named and remembered for the fill and the check.
    TKComboBox *NewOptionList(const TOptionListBox &ABox, QWidget *AParent = nullptr);
    // The lists made into AGrid's rows from ARow on, each beside its caption;
    // answers the row after them.
    int AddOptionListRows(QGridLayout *AGrid, int ARow, std::initializer_list<TOptionListBox> ABoxes);
    // A captioned group of the lists, one a row beside its caption.
    QGroupBox *OptionListGroup(std::initializer_list<TOptionListBox> ABoxes,
                               const QString &ACaption = QStringLiteral("Show Options "));
    // Fills the lists in this order (without one: all, in the order made),
    // each as its row says, with its All entry on top and chosen.
    void FillOptionLists(std::initializer_list<TKComboBox *> ALists);
    void FillOptionLists();
    // Each list in this order (without one: all, in the order made) needs a
    // value (its row's message at it otherwise), the provider list only while
    // it is enabled; a location list needs the screen's right there instead
    // (CheckLocationRights with ALocationMessage).
    bool CheckOptionLists(std::initializer_list<TKComboBox *> ALists, const QString &ALocationMessage = QString());
    bool CheckOptionLists(const QString &ALocationMessage = QString());

    // Shows a warning hint at a control on its page and focuses it.
    void ShowFaultAt(QWidget *AControl, const QString &AMessage, int APageIndex = -1);
    // A check of the options in its order: whether it fails, its message and control.
    struct TOptionCheck
    {
        bool Fault;
        const char *Message;
        QWidget *Control;
    };
    // The first failing check shown at its control on the general page; true when none fails.
    bool PassesChecks(std::initializer_list<TOptionCheck> AChecks);
    void ShowError(const QString &ATitle, const QString &AInstruction, const QString &AContent);
    void ShowInformation(const QString &ATitle, const QString &AInstruction);
    void CloseWith(int AResult);
    // Wait window.
    void BeginWait(const QString &APrompt, int AMax);
    void EndWait(bool AForce = false);
    // The caption without "Options", trimmed.
    QString TitleWithoutOptions() const;
    void SetActionsEnabled(bool AEnabled);
    void FillTrays();
    void FillPapers(const TKalmoraPrinterInfo *APrinter);
    const TKalmoraPrinterInfo *ChosenPrinter() const;
    void UpdateFaxPanelState();
    // The preview's export entries go through the export dialogs.
    void HookPreview(TKalmoraCustomReport *AReport);
    void ExportPreview(TKalmoraCustomReport *AReport, int AKind);
    void ProgressStart(TKReport *AReport, int AKind);
    void ProgressStop();

    // Descendants fill their lists here after calling the inherited one. It
    // runs once, when the screen opens: a later view update keeps what the
    // user has chosen.
    virtual void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule);
    void KCustomModuleFormViewShowing(QObject *Sender, TKCustomModule *AModule) override;
    void closeEvent(QCloseEvent *event) override;
    // Entering the page-range edit chooses "Pages:".
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    TKalmoraReportState FState = rsNone;
    QList<TKalmoraPrinterInfo> FPrinters;

private:
    // The run actions: each reports its failure once the run has ended.
    void BuildActions();
    void BuildPrinterPage();
    // The printer's groups (pages, other, print mode, tray, copies) on pnlPrint.
    void BuildPrintPanel();
    // The buttons under the pages, bound to the actions.
    void BuildButtonRow();
    // The order, pages, duplex and print-mode lists and the printers (the
    // built-in fax when the fax account can send).
    void FillPrinterLists();
    void CreateJob(TKalmoraCustomReport *AJob);
    void RunGuarded(TKalmoraReportState AState, const std::function<void()> &ARun);
    // E-mail and fax: options applied to the tree and the job, the job set up
    // for its mail server (false: none), sent, and the result said.
    void Deliver(TKalmoraReportState AState, TKalmoraCustomEmailReport *AJob, const QString &AWait,
                 const QString &ATitle, const QString &AFailed, const QString &ASent,
                 const std::function<bool()> &ASetUp, const std::function<void(int &, QString &)> &ASend);

    std::unique_ptr<TKalmoraCustomReportResources> FResources;
    QPointer<TKalmoraCustomReport> FMainReport;
    QPointer<TKalmoraFaxReport> FFaxReport;
    QPointer<TKalmoraEmailReport> FEmailReport;
    QString FLastHint;
    QPointer<QWidget> FLastHintControl;
    QString FLastPaper;
    int FWaitLevels = 0;
    bool FOptionsLoaded = false;
    // The lists made by NewOptionList, in order, and their kinds.
    QList<TKComboBox *> FOptionListOrder;
    QHash<const TKComboBox *, TOptionList> FOptionLists;
    void FillOptionList(TKComboBox *AList);
    bool CheckOptionList(TKComboBox *AList, const QString &ALocationMessage);
    bool FViewInitialized = false;
    bool FFitted = false;
};

// The wide screen: a "General" page for the report's own options first.
class TKalmoraReportOptionDialogModuleFormW : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TKalmoraReportOptionDialogModuleFormW(QObject *AOwner = nullptr, QWidget *AParent = nullptr);
    TKCustomPage *tshGeneral = nullptr;
};

// The module class of the report screens: the report picture in the menus.
class TKalmoraCustomReportModule : public TKalmoraCustomDialogModule
{
    Q_OBJECT
public:
    using TKalmoraCustomDialogModule::TKalmoraCustomDialogModule;
    static int SmallImageIndex() { return 24; }
    static QString Category() { return QStringLiteral("REPORTS"); }
};
