// The printout of the appointment finder: the appointments its criteria find
// ("ApptSearchResult", which can also be exported as CSV) or the pending
// appointments handed to a client ("PendingAppointments"), with a summary of
// colours and of cancel, no-show and rebook reasons.
#pragma once

#include "Classic/KalmoraReportDialog.h"
#include "Catalogue/KalmoraModules.h"

#include <QDateTime>

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class TKalmoraApptSearchResultReportModule;

class TKalmoraApptSearchResultReportForm : public TKalmoraReportDialog
{
    Q_OBJECT
public:
    explicit TKalmoraApptSearchResultReportForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr);

    QGroupBox *gbxDetails = nullptr;
    QCheckBox *chkShowLastStatusChangeDetails = nullptr;
    QCheckBox *chkShowFindingDuration = nullptr;
    QCheckBox *chkSuppressNotes = nullptr;
    QCheckBox *chkShowFeeCode = nullptr;
    QCheckBox *chkSummaryByReasons = nullptr;
    QCheckBox *chkShowSignature = nullptr;
    QGroupBox *gbxPendingDetails = nullptr;
    QCheckBox *chkSuppressLocation = nullptr;
    QCheckBox *chkShowPendingDuration = nullptr;
    QCheckBox *chkSupressProviderInfo = nullptr;
    QCheckBox *chkShowJobTitle = nullptr;
    QCheckBox *chkIncludeApptNotes = nullptr;
    QPlainTextEdit *memPendingComment = nullptr;

    QString ReportName(int) override { return QStringLiteral("ApptSearchResult"); }
    bool PrepareData(int AMode) override;
    void UpdatePrintStyle() override;
    QStringList *GetExportList() override;
    QString GetFaxRecipientList() override;

    // "PendingAppointments" prints the client's list; anything else the search result.
    bool IsPending() const;
    // Shows the group of the mode (the pending one in the other's place) and
    // allows export for the search result only.
    void ApplySearchModule();
    // The CSV text of one value: always quoted, inner quotes doubled, line
    // breaks kept.
    static QString CsvValue(const QString &AValue);
    // The export's status text of a status letter.
    QString StatusText(const QString &AStatus) const;
    // "Blue - 1, Red - 2" from the colour rows (empty descriptions count as "<N/A>").
    static QString ColorSummary(TDataSet *AColors);

protected:
    void DialogShow() override;

private:
    TKalmoraApptSearchResultReportModule *Choices() const;
    // "SERVICE_REPORT" AFunc with the finder's criteria; null when none came back.
    TDataSet *QueryAppointments(const QString &AFunc, const QString &AShowSignature, bool ASummaryByReasons);
    // Each pending row gets its office's name, address and logo.
    void AddOfficeHeaders(TDataSet *AAppointments);
};

class TKalmoraApptSearchResultReportModule : public TKalmoraReportOptionDialogModule
{
    Q_OBJECT
    Q_PROPERTY(int LocationID MEMBER FLocationID)
    Q_PROPERTY(int ResourceID MEMBER FResourceID)
    Q_PROPERTY(int ClientID MEMBER FClientID)
    Q_PROPERTY(int DivisionID MEMBER FDivisionID)
    Q_PROPERTY(int StatusOption MEMBER FStatusOption)
    Q_PROPERTY(QString Status MEMBER FStatus)
    Q_PROPERTY(int ColorID MEMBER FColorID)
    Q_PROPERTY(QDateTime StartDate MEMBER FStartDate)
    Q_PROPERTY(QDateTime EndDate MEMBER FEndDate)
    Q_PROPERTY(QString SearchModule MEMBER FSearchModule)
    Q_PROPERTY(bool NewAppointments MEMBER FNewAppointments)
    Q_PROPERTY(bool ShowDeletedAppointments MEMBER FShowDeletedAppointments)
    Q_PROPERTY(bool ShowDeletedResources MEMBER FShowDeletedResources)
    Q_PROPERTY(bool ShowWebApptOnly MEMBER FShowWebApptOnly)
public:
    using TKalmoraReportOptionDialogModule::TKalmoraReportOptionDialogModule;
    static int ID() { return KalmoraScreens::AppointmentSearchResultsReport; }
    static QString ModuleName() { return QStringLiteral("ApptSearchResult"); }
    static QString Category() { return QString(); }
    static QString Caption() { return QStringLiteral("Appointment Search Results Options"); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TKalmoraApptSearchResultReportForm>(); }

    int FLocationID = -1;
    int FResourceID = -1;
    int FClientID = 0;
    int FDivisionID = -1;
    int FStatusOption = 0;
    QString FStatus;
    int FColorID = 0;
    QDateTime FStartDate, FEndDate; // today when not given
    QString FSearchModule = QStringLiteral("ApptSearchResult");
    bool FNewAppointments = false;
    bool FShowDeletedAppointments = false;
    bool FShowDeletedResources = false;
    bool FShowWebApptOnly = false;
};
