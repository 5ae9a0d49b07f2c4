// The client list's second half: server-side searches, flagging clients
// (by hand, all, or by criteria) for work on many at once, and what the list
// does for the current or the flagged clients, with the rights each needs
// and where. Actions on flagged clients take them in name order.
#include "Records/KalmoraClientListModule.h"

#include "Records/KalmoraRecordsParts.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Finally.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Connectors.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraResources.h"
#include "Records/KalmoraClientDialogs.h"
#include "Records/KalmoraICD9ToICD10Dialog.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QEvent>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>

namespace KalmoraClientListModuleActions {
const QString Contact = QStringLiteral("SERVICE_CONTACT");
const QString ClientRecord = QStringLiteral("M_0_1");
constexpr int ClientRecordID = 10011;
constexpr int AddRight = 1;
constexpr int DeleteRight = 4;
constexpr int AccessRight = 0x8000;
constexpr int InvoicingScreen = 20020;

// Entering a search box starts a new search.
class TSearchBoxEnter : public QObject
{
public:
    TSearchBoxEnter(TKalmoraClientListModuleForm *AForm) : QObject(AForm), Form(AForm) {}
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override
    {
        if (AEvent->type() == QEvent::FocusIn)
            Form->edtNameEnter();
        return QObject::eventFilter(AWatched, AEvent);
    }
    TKalmoraClientListModuleForm *Form;
};

// -1 as the first argument asks whether the action may run; anything else runs it.
QVariant RunOrAsk(TCustomAction *AAction, const QVariantList &Args)
{
    if (!Args.isEmpty() && VarToInt(Args.first()) == -1) {
        AAction->Update();
        return AAction->Enabled();
    }
    return AAction->Execute();
}

using KalmoraRecordsParts::Lines;
} // namespace KalmoraClientListModuleActions

void TKalmoraClientListModuleForm::BuildClientActions()
{
    using namespace KalmoraClientListModuleActions;
    TCustomActionList *list = actPublics;
    const auto add = [list](const char *AName, const char *ACaption, int AKey = 0) {
        TCustomAction *a = list->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        a->SetHint(QString::fromLatin1(ACaption));
        if (AKey)
            a->setShortcut(QKeySequence(AKey));
        return a;
    };
    const auto separator = [list] { list->Add(QString(), QStringLiteral("-")); };
    const auto focused = [this] { return !IsUpdating() && !grdList->IsEmpty() && grdList->hasFocus(); };
    const auto row = [this] { return grdList->IsEmpty() ? -1 : RowInt(QStringLiteral("LOCATION_ID"), grdList->CurrentRow()); };
    const auto boxLocation = [this] { return BoxLocationID(); };
    const auto flagged = [this] {
        QStringList locations;
        for (int i = 0; i < FSelectedLocations->Count(); ++i)
            locations << FSelectedLocations->Strings(i);
        return locations;
    };

    actNewRecord->SetVisible(true);
    actNewRecord->SetCaption(QStringLiteral("New client"));
    actNewRecord->SetHint(QStringLiteral("New client"));
    actNewRecord->setShortcut(QKeySequence(Qt::Key_F9));
    actNewRecord->OnUpdate = [this, boxLocation](TCustomAction *A) {
        const int at = boxLocation();
        A->SetEnabled(!IsUpdating() && Granted(ClientRecordID, AddRight, at > 0 ? at : -1));
    };
    actNewRecord->OnExecute = [this, boxLocation](TCustomAction *) {
        const int at = boxLocation();
        OpenClient(-1, at > 0 ? at : (LoginUser() ? LoginUser()->LoginLocationID() : -1));
    };
    actSelectCurrent->SetCaption(QStringLiteral("Flag current client"));
    actDeselectCurrent->SetCaption(QStringLiteral("Unflag current client"));
    actSelectAll->SetCaption(QStringLiteral("Flag all clients"));
    actDeselectAll->SetCaption(QStringLiteral("Unflag all clients"));
    actDeleteRecords->SetCaption(QStringLiteral("Delete client(s)"));
    actDeleteRecords->SetHint(QStringLiteral("Delete client(s)"));
    actDeleteRecords->OnUpdate = [this, flagged](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Granted(ClientRecordID, DeleteRight, flagged()));
    };
    actPrint->SetCaption(QStringLiteral("Print client listing"));
    actPrint->setProperty("Tag", 30030);
    actPrint->OnUpdate = [this, boxLocation](TCustomAction *A) {
        const bool flags = Selections()->Count() > 0;
        A->SetHint(flags ? QStringLiteral("Print client profile(s)") : QStringLiteral("Print client listing"));
        A->SetEnabled(!IsUpdating() && Granted(flags ? 31020 : 30030, AccessRight, boxLocation()));
    };
    actPrint->OnExecute = [this](TCustomAction *) {
        TKCustomModule *module = Module();
        if (!module)
            return;
        module->Suspend();
        TFinally resume{[module] { module->Resume(); }};
        if (Selections()->Count() > 0)
            LaunchModule(QStringLiteral("ClientProfile"), {QStringLiteral("ClientID")}, {FlaggedIDs()});
        else
            LaunchModule(QStringLiteral("M_415"), {QStringLiteral("ClientListOption"), QStringLiteral("LocationID")},
                         {ListingOption(), ListingLocationID()});
    };

    separator();
    actSelectByFilter = add("actSelectByFilter", "Select client by criteria");
    actSelectByFilter->OnUpdate = [this](TCustomAction *A) { actSelectAllUpdate(A); };
    actSelectByFilter->OnExecute = [this](TCustomAction *) { actSelectByFilterExecute(); };
    const auto suspended = [this](const std::function<void()> &ARun) {
        TKCustomModule *module = Module();
        if (module)
            module->Suspend();
        TFinally resume{[module] {
            if (module)
                module->Resume();
        }};
        ARun();
    };
    actPrintAccountStatements = add("actPrintAccountStatements", "Print Account Statements");
    actPrintAccountStatements->OnUpdate = [this, flagged](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Granted(31010, AccessRight, flagged()));
    };
    actPrintAccountStatements->OnExecute = [this, suspended](TCustomAction *) {
        suspended([this] { PrintAccountStatements(QString(), FlaggedIDs(), 0, -1); });
    };
    actPrintClientStatements = add("actPrintClientStatements", "Print Client Statements");
    actPrintClientStatements->OnUpdate = [this, flagged](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Granted(31015, AccessRight, flagged()));
    };
    actPrintClientStatements->OnExecute = [this, suspended, boxLocation](TCustomAction *) {
        suspended([this, boxLocation] { PrintClientStatements(FlaggedIDs(), -1, boxLocation()); });
    };
    actPrintLabels = add("actPrintLabels", "Print labels for selected client(s)");
    actPrintLabels->OnUpdate = [this, flagged](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && Selections()->Count() > 0 && Granted(33010, AccessRight, flagged()));
    };
    actPrintLabels->OnExecute = [this, suspended](TCustomAction *) {
        suspended([this] { PrintLabels(FlaggedIDs(), QString(), QStringLiteral("N")); });
    };

    separator();
    const auto exclusive = [this] { return UserSettings() && UserSettings()->ScheduleChargesAndDailyNotesExclusive(); };
    actNewTreatment = add("actNewTreatment", "New Treatment", Qt::Key_F10);
    actNewTreatment->setProperty("Tag", 20010);
    actNewTreatment->OnUpdate = [this, focused, exclusive, row](TCustomAction *A) {
        A->SetEnabled(focused() && !exclusive() && Granted(20010, AccessRight, row()));
    };
    actNewTreatment->OnExecute = [this](TCustomAction *) {
        const int r = grdList->CurrentRow();
        const int client = RowInt(QStringLiteral("ID"), r);
        const int incident = RowInt(QStringLiteral("INCIDENT_ID"), r);
        TKCustomModule *module = Module();
        if (module)
            module->Suspend();
        TFinally resume{[this, module] {
            if (module)
                module->Resume();
            ShowClientNotes();
        }};
        if (AddTreatments(-1, -1, client, incident, -1) > 0)
            FDataChanged = true;
    };
    actProduceInvoice = add("actProduceInvoice", "Invoicing", Qt::Key_F11);
    actProduceInvoice->setProperty("Tag", InvoicingScreen);
    actProduceInvoice->OnUpdate = [this, focused, flagged](TCustomAction *A) {
        A->SetEnabled(focused() && Selections()->Count() > 0 && Granted(InvoicingScreen, AccessRight, flagged()));
    };
    actProduceInvoice->OnExecute = [this](TCustomAction *) { actProduceInvoiceExecute(); };
    actMakePayment = add("actMakePayment", "Payments", Qt::Key_F12);
    actMakePayment->setProperty("Tag", 20030);
    // Exactly one flag, and it is the current row.
    const auto singleCurrent = [this] {
        return Selections()->Count() == 1 && !grdList->IsEmpty()
               && Selections()->Strings(0) == RowID(grdList->CurrentRow());
    };
    actMakePayment->OnUpdate = [this, focused, singleCurrent, row](TCustomAction *A) {
        A->SetEnabled(focused() && singleCurrent() && Granted(20030, AccessRight, row()));
    };
    actMakePayment->OnExecute = [this](TCustomAction *) {
        const int client = Selections()->Count() == 1 ? Selections()->Strings(0).toInt() : -1;
        if (client <= 0)
            return;
        TKCustomModule *module = Module();
        if (module)
            module->Suspend();
        TFinally resume{[this, module] {
            if (module)
                module->Resume();
            ShowClientNotes();
        }};
        int incident = RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow());
        if (ProduceIncidentPayment(client, true, incident, nullptr))
            FDataChanged = true;
    };

    separator();
    actSearch = add("actSearch", "Search", Qt::Key_F3);
    actSearch->SetVisible(false);
    actSearch->OnExecute = [this](TCustomAction *) {
        if (edtName->isVisible() && edtName->isEnabled())
            edtName->setFocus();
    };
    const auto launcher = [&](const char *AName, const char *ACaption, int AKey, int ARight,
                              std::function<void(int AClient, int AIncident)> ARun) {
        TCustomAction *a = add(AName, ACaption, AKey);
        a->OnUpdate = [this, focused, row, ARight](TCustomAction *A) {
            A->SetEnabled(focused() && Granted(ARight, AccessRight, row()));
        };
        a->OnExecute = [this, ARun](TCustomAction *) {
            const int r = grdList->CurrentRow();
            const int client = RowInt(QStringLiteral("ID"), r);
            if (client > 0)
                ARun(client, RowInt(QStringLiteral("INCIDENT_ID"), r));
        };
        return a;
    };
    actActivityByService = launcher("actActivityByService", "Services", Qt::Key_F5, 10013,
                                    [this](int C, int I) { OpenClientServices(C, I); });
    actActivityByInvoice = launcher("actActivityByInvoice", "Invoices", Qt::Key_F6, 10012,
                                    [this](int C, int I) { OpenClientInvoices(C, I); });
    actActivityByPayment = launcher("actActivityByPayment", "Payments", 0, 10025,
                                    [this](int C, int I) { OpenClientPayments(C, I); });
    const bool emr = GlobalSettings() && GlobalSettings()->EMR();
    actActivityByProgressNote = launcher("actActivityByProgressNote", "Progress notes", Qt::Key_F7, 10015,
                                         [this](int C, int I) { OpenClientProgressNotes(C, I, QString()); });
    actNewProgressNote = add("actNewProgressNote", "New client progress note");
    actNewProgressNote->OnUpdate = [this, focused, exclusive, row](TCustomAction *A) {
        const int r = grdList->IsEmpty() ? -1 : grdList->CurrentRow();
        A->SetEnabled(focused() && row() > 0 && RowInt(QStringLiteral("INCIDENT_ID"), r) > 0 && !exclusive()
                      && Granted(10016, AddRight, row()));
    };
    actNewProgressNote->OnExecute = [this](TCustomAction *) { actNewProgressNoteExecute(); };
    actActivityByDocument = launcher("actActivityByDocument", "Documents", Qt::Key_F8, 10014,
                                     [this](int C, int I) { OpenClientDocuments(C, I); });
    for (TCustomAction *a : {actActivityByProgressNote, actNewProgressNote, actActivityByDocument})
        a->SetVisible(emr);
    actClientContactLogs = launcher("actClientContactLogs", "Contact logs", 0, 10018,
                                    [this](int C, int) { OpenContactLogs(C); });
    actActivityByGoal = launcher("actActivityByGoal", "Goals", 0, 10700, [this](int C, int I) { OpenClientGoals(C, I); });
    separator();
    actClientSchedule = launcher("actClientSchedule", "Client schedule", 0, 10030, [this, boxLocation](int C, int I) {
        const int at = boxLocation();
        OpenSchedule(C, at < 0 ? 0 : at, I, -1, double(QDate(1899, 12, 30).daysTo(QDate::currentDate())));
    });
    actSearchAppointment = launcher("actSearchAppointment", "Search appointment(s)", 0, 21070,
                                    [this, boxLocation](int C, int) { FindAppointment(C, boxLocation(), -1, -1, -1, false); });
    actClientAccountSummary = launcher("actClientAccountSummary", "Client Account Summary", 0, 10024,
                                       [this](int C, int) { OpenClientAccountSummary(C); });
    actDischargeClient = add("actDischargeClient", "Discharge client incident");
    actDischargeClient->OnUpdate = [this, singleCurrent, row](TCustomAction *A) {
        A->SetEnabled(!IsUpdating() && singleCurrent() && Granted(21140, AccessRight, row()));
    };
    actDischargeClient->OnExecute = [this](TCustomAction *) { actDischargeClientExecute(); };
    separator();
    actLaunchPhysiotec = add("actLaunchPhysiotec", "Launch Wibbi");
    actLaunchPhysiotec->OnUpdate = [this, row](TCustomAction *A) {
        A->SetEnabled(grdList->IsDataSetAvailable() && grdList->hasFocus() && Granted(20180, AccessRight, row()));
    };
    actLaunchPhysiotec->OnExecute = [this](TCustomAction *) {
        const int r = grdList->CurrentRow();
        if (RowInt(QStringLiteral("ID"), r) > 0)
            LaunchWibbi(RowInt(QStringLiteral("ID"), r), RowInt(QStringLiteral("INCIDENT_ID"), r), -1);
    };
    const auto withIncident = [this, focused] {
        return focused() && RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow()) > 0;
    };
    actFOTO = add("actFOTO", "Register FOTO Patient");
    actFOTO->OnUpdate = [this, withIncident](TCustomAction *A) { A->SetEnabled(withIncident() && Granted(20500, AccessRight, -1)); };
    actFOTO->OnExecute = [this](TCustomAction *) {
        const int incident = RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow());
        if (incident > 0 && KalmoraGlobalResources)
            KalmoraGlobalResources->OutsideServices().RegisterFotoPatient(incident);
    };
    actICD9ToICD10 = add("actICD9ToICD10", "ICD9 to ICD10 Conversion");
    actICD9ToICD10->OnUpdate = [this, withIncident](TCustomAction *A) {
        A->SetEnabled(withIncident() && Granted(22900, AccessRight, -1));
    };
    actICD9ToICD10->OnExecute = [this](TCustomAction *) {
        const int incident = RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow());
        if (incident <= 0)
            return;
        if (OnICD9ToICD10Dialog) {
            OnICD9ToICD10Dialog(incident);
            return;
        }
        TKalmoraICD9ToICD10DialogForm dialog(this, this);
        dialog.Execute(incident);
    };

    // The search dialogs.
    actPrivate = new TCustomActionList(this);
    const auto finder = [this](const char *AName, const char *ATitle, const char *ALabel, int AMode) {
        TCustomAction *a = actPrivate->Add(QString::fromLatin1(AName), QString::fromLatin1(ATitle));
        a->OnExecute = [this, ATitle, ALabel, AMode](TCustomAction *) {
            QString text;
            const QString title = QString::fromLatin1(ATitle), label = QString::fromLatin1(ALabel);
            bool ok = false;
            if (OnSearchDialog) {
                ok = OnSearchDialog(title, label, text);
            } else {
                TKalmoraSearchClientDialogForm dialog(this, this);
                ok = dialog.Execute(title, label, text);
            }
            if (!ok || text.trimmed().isEmpty())
                return;
            if (AMode == 5) {
                bool number = false;
                if (text.trimmed().toInt(&number) <= 0 || !number)
                    return;
            }
            SearchBy(AMode, AMode == 6 ? text.toUpper() : text);
        };
        return a;
    };
    actFindClientByPolicyClaim = finder("actFindClientByPolicyClaim", "Find Client by Policy/Claim/ID #", "Policy/Claim/ID #", 4);
    actFindClientByInvoice = finder("actFindClientByInvoice", "Find Client by Invoice #", "Invoice #", 5);
    actFindClientByHealthNumber = finder("actFindClientByHealthNumber", "Find Client by Health #", "Health #", 6);
    actFindClientByEmail = finder("actFindClientByEmail", "Find Client by Email", "Email", 8);
    actFindClientByGuardian = finder("actFindClientByGuardian", "Find Client by Guardian", "Guardian", 9);
    actFindClientBySIN = finder("actFindClientBySIN", "Find client by SSN", "SSN", 10);

    // The client submenu.
    actClients = new TCustomActionList(this);
    const auto page = [this](const char *AName, const char *ACaption, int AActivePage, int ASubActivePage) {
        TCustomAction *a = actClients->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        a->OnExecute = [this, AActivePage, ASubActivePage](TCustomAction *) { OpenClientPage(AActivePage, ASubActivePage); };
        return a;
    };
    actClientGeneral = actClients->Add(QStringLiteral("actClientGeneral"), QStringLiteral("General"));
    actClientGeneral->OnExecute = [this](TCustomAction *) { OpenCurrentClient(); };
    page("actDemographics", "Demographics", 2, 0);
    page("actPaymentInfo", "Payment Information", 3, 0);
    page("actGuardian", "Guardian", 4, 0);
    page("actContacts", "Contacts", 5, 0);
    page("actIncidents", "Incidents", 6, 0);
    actClients->Add(QStringLiteral("actSep"), QStringLiteral("-"));
    page("actActiveStatistics", "Current statistics", 6, 2);
    page("actIntake", "Current Intake", 6, 8);
    page("actActiveTreatmentPlans", "Current treatment plans", 6, 3);
    page("actActiveBilingRules", "Current billing rules", 6, 4);
    page("actActivePolicyClaims", "Current policy claims", 6, 5);
    page("actActiveTasks", "Current tasks", 6, 7);
    page("actDischarge", "Current discharge", 6, 6);
    actCloneClient = actClients->Add(QStringLiteral("actCloneClient"), QStringLiteral("Copy && paste"));
    actCloneClient->OnUpdate = [this, focused, row](TCustomAction *A) {
        A->SetEnabled(focused() && Granted(ClientRecordID, AddRight, row()));
    };
    actCloneClient->OnExecute = [this](TCustomAction *) { actCloneClientExecute(); };
    mnuClientInfo = new QMenu(QStringLiteral("Client"), this);
    mnuClientInfo->setObjectName(QStringLiteral("mnuClientInfo"));
    connect(popMenu, &QMenu::aboutToShow, this, [this] { popMenuPopup(); });

    // The search boxes.
    auto *enter = new TSearchBoxEnter(this);
    for (QLineEdit *e : {edtName, edtBirthDate, edtFileNumber, edtHomePhone}) {
        e->installEventFilter(enter);
        connect(e, &QLineEdit::editingFinished, this, [this, e] { SearchBox(e); });
    }
}

// ---- searches ---------------------------------------------------------------------------

bool TKalmoraClientListModuleForm::SearchBy(int SearchMode, const QString &SearchContext)
{
    TKCustomModule *module = Module();
    if (!module || SearchMode == 0)
        return false;
    module->SetContexts(QStringLiteral("SearchBy"), SearchMode);
    module->SetContexts(QStringLiteral("SearchContext"), SearchContext);
    ClearSearchResults();
    QVariant answer;
    if (SearchMode == 7) {
        const QString format = QLocale().dateFormat(QLocale::ShortFormat);
        QDate date = QLocale().toDate(SearchContext.trimmed(), format);
        if (!date.isValid() && !TextToDate(SearchContext.trimmed(), date, 50))
            date = QDate();
        if (!date.isValid()) {
            ShowDateHint(QStringLiteral("'%1' is not a valid date").arg(SearchContext),
                         QStringLiteral("Enter the date as %1.").arg(format));
            return false;
        }
        answer = CallFunc(KalmoraClientListModuleActions::Contact, QStringLiteral("SearchClientByBirthDate"),
                          {date, ListingOption(), ListingLocationID()});
    } else {
        answer = CallFunc(KalmoraClientListModuleActions::Contact, QStringLiteral("SearchClient"),
                          {SearchMode, SearchContext, ListingOption(), ListingLocationID()});
    }
    const QStringList hits = KalmoraClientListModuleActions::Lines(answer);
    for (const QString &id : hits)
        SearchResults()->Add(id.trimmed());
    if (!hits.isEmpty()) {
        lblFoundClients->setText(hits.size() == 1 ? QStringLiteral("There is 1 client found.")
                                                  : QStringLiteral("There are %1 clients found.").arg(hits.size()));
        lblFoundClients->show();
    }
    return SearchFirst();
}

void TKalmoraClientListModuleForm::ShowDateHint(const QString &AHeader, const QString &AMessage)
{
    if (KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtError, edtBirthDate, nullptr, AHeader, AMessage);
}

void TKalmoraClientListModuleForm::edtNameEnter()
{
    ClearSearch();
    SelectClient(-1);
    if (!grdList->IsEmpty()) {
        grdList->SetCurrentRow(0);
        grdList->ScrollToRow(0);
    }
}

void TKalmoraClientListModuleForm::SearchBox(QLineEdit *AEdit)
{
    if (!AEdit || AEdit->text().trimmed().isEmpty() || IsUpdating())
        return;
    const int mode = AEdit == edtName ? 1 : AEdit == edtFileNumber ? 2 : AEdit == edtHomePhone ? 3 : 7;
    if (!SearchBy(mode, AEdit->text()) && AEdit->isVisible())
        AEdit->setFocus();
}

// ---- flags --------------------------------------------------------------------------------

void TKalmoraClientListModuleForm::SelectionChanged(int AIndex, int ARow, bool ASelected, const QString &AKey)
{
    TKalmoraListModuleForm::SelectionChanged(AIndex, ARow, ASelected, AKey);
    const QString location = QString::number(RowInt(QStringLiteral("LOCATION_ID"), ARow));
    const int at = FSelectedLocations->IndexOf(location);
    if (ASelected) {
        const QString entry = (RowText(QStringLiteral("DISPLAY_NAME"), ARow) + AKey).toUpper();
        FSelectedClients->InsertObject(std::min(std::max(AIndex, 0), FSelectedClients->Count()), entry,
                                       reinterpret_cast<void *>(qintptr(AKey.toInt())));
        if (at < 0)
            FSelectedLocations->AddObject(location, reinterpret_cast<void *>(qintptr(1)));
        else
            FSelectedLocations->SetObjects(at, reinterpret_cast<void *>(reinterpret_cast<qintptr>(FSelectedLocations->Objects(at)) + 1));
        return;
    }
    const qintptr id = AKey.toInt();
    for (int i = 0; i < FSelectedClients->Count(); ++i)
        if (reinterpret_cast<qintptr>(FSelectedClients->Objects(i)) == id) {
            FSelectedClients->Delete(i);
            break;
        }
    if (at >= 0) {
        const qintptr count = reinterpret_cast<qintptr>(FSelectedLocations->Objects(at)) - 1;
        if (count <= 0)
            FSelectedLocations->Delete(at);
        else
            FSelectedLocations->SetObjects(at, reinterpret_cast<void *>(count));
    }
}

QStringList TKalmoraClientListModuleForm::FlaggedInNameOrder() const
{
    QList<QPair<QString, int>> entries;
    for (int i = 0; i < FSelectedClients->Count(); ++i)
        entries << qMakePair(FSelectedClients->Strings(i), int(reinterpret_cast<qintptr>(FSelectedClients->Objects(i))));
    std::stable_sort(entries.begin(), entries.end(), [](const auto &A, const auto &B) { return A.first < B.first; });
    QStringList ids;
    for (const auto &e : entries)
        ids << QString::number(e.second);
    return ids;
}

QString TKalmoraClientListModuleForm::FlaggedIDs() const
{
    return FlaggedInNameOrder().join(QLatin1Char(','));
}

void TKalmoraClientListModuleForm::actSelectByFilterExecute()
{
    int provider = -1, division = -1, email = 0;
    const int boxLocation = BoxLocationID();
    int location = boxLocation;
    bool ok = false;
    if (OnCriteriaDialog) {
        ok = OnCriteriaDialog(provider, division, location, email);
    } else {
        DoViewDeactivate();
        TFinally back{[this] { DoViewActivate(); }};
        TKalmoraClientCriteriaDialogForm dialog(this, this);
        ok = dialog.Execute(TKalmoraClientListModule::ID(), provider, division, location, email);
    }
    if (!ok)
        return;
    ClearSelections();
    ClearSearchResults();
    if (location < 1)
        location = boxLocation;
    std::unique_ptr<TDataSet> rows(OpenQuery(KalmoraClientListModuleActions::Contact, QStringLiteral("SearchClientByCriteria"),
                                             {QStringLiteral("ProviderID"), QStringLiteral("DivisionID"),
                                              QStringLiteral("ServiceLocationID"), QStringLiteral("EmailOption"),
                                              QStringLiteral("ClientOption")},
                                             {provider, division, location, email, ListingOption()}));
    if (rows) {
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString id = rows->FieldByName(QStringLiteral("ID"))->AsString();
            if (id.isEmpty() || Selections()->IndexOf(id) >= 0)
                continue;
            Selections()->Add(id);
            FSelectedClients->AddObject((rows->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString() + id).toUpper(),
                                        reinterpret_cast<void *>(qintptr(id.toInt())));
            const QString at = rows->FieldByName(QStringLiteral("LOCATION_ID"))->AsString();
            const int i = FSelectedLocations->IndexOf(at);
            if (i < 0)
                FSelectedLocations->AddObject(at, reinterpret_cast<void *>(qintptr(1)));
            else
                FSelectedLocations->SetObjects(i, reinterpret_cast<void *>(reinterpret_cast<qintptr>(FSelectedLocations->Objects(i)) + 1));
        }
    }
    rows.reset();
    grdList->update();
    const QStringList order = FlaggedInNameOrder();
    if (!order.isEmpty() && grdList->isEnabled() && dsClientListing) {
        const int first = order.first().toInt();
        for (int r = 0; r < grdList->RowCount(); ++r)
            if (RowInt(QStringLiteral("ID"), r) == first) {
                grdList->SetCurrentRow(r);
                grdList->ScrollToRow(r);
                SelectClient(first);
                if (grdList->isVisible())
                    grdList->setFocus();
                break;
            }
    }
    UpdateStatusText();
}

bool TKalmoraClientListModuleForm::DeleteRecords(const QString &AIDs)
{
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete the client(s)?"), false))
        return false;
    const int archived = VarToInt(CallFunc(KalmoraClientListModuleActions::Contact, QStringLiteral("ArchivePartyRecord"), {AIDs}));
    const int flagged = AIDs.split(QLatin1Char(','), Qt::SkipEmptyParts).size();
    if (archived < flagged)
        KalmoraCustomResources->ShowMessage(
            mtWarning, QStringLiteral("Delete Client(s)"), QStringLiteral("Failed to Delete Client(s)!"),
            QStringList{QStringLiteral("Possible Reason(s):"), QString(),
                        QStringLiteral("1) Client(s) has unbilled service(s), or"),
                        QStringLiteral("2) Client(s) has unpaid invoice(s), or"),
                        QStringLiteral("3) Client(s) has overpayments, or"),
                        QStringLiteral("4) Client(s) has appointment(s) booked.")}
                .join(QStringLiteral("\r\n")));
    return true;
}

// ---- actions ------------------------------------------------------------------------------

void TKalmoraClientListModuleForm::ShowClientNotes()
{
    const int keep = FNoteClientID;
    FNoteClientID = -1;
    SelectClient(keep > 0 ? keep : (grdList->IsEmpty() ? -1 : RowInt(QStringLiteral("ID"), grdList->CurrentRow())));
}

void TKalmoraClientListModuleForm::actProduceInvoiceExecute()
{
    using namespace KalmoraClientListModuleActions;
    TKCustomModule *module = Module();
    if (!module)
        return;
    module->Suspend();
    TFinally resume{[module] { module->Resume(); }};
    const int client = Selections()->Count() == 1 ? Selections()->Strings(0).toInt() : -1;
    int location = BoxLocationID();
    int division = -1, provider = -1, feeType = -1, dateOption = 0, incident = -1;
    QDate start, end, invoiceDate;
    QString note;
    if (!ExecuteClientInvoiceDialog(client, division, incident, location, provider, dateOption, start, end, invoiceDate,
                                    note, feeType))
        return;
    const QStringList flagged = FlaggedInNameOrder();
    QList<int> clients;
    for (const QString &id : flagged)
        clients << (flagged.size() == 1 && client > 0 ? client : id.toInt());
    ProduceClientInvoices(clients, division, provider, dateOption, start, end, invoiceDate, location, note, feeType,
                          [this] { ShowClientNotes(); });
}

void TKalmoraClientListModuleForm::actNewProgressNoteExecute()
{
    const int r = grdList->CurrentRow();
    const int client = RowInt(QStringLiteral("ID"), r);
    const int note = VarToInt(CallFunc(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("CreateProgressNote"),
                                       {RowInt(QStringLiteral("INCIDENT_ID"), r), -1, -1, QDate::currentDate(),
                                        QStringLiteral("N"), 0, -1}));
    const QString title = QStringLiteral("Create new progress note");
    const QString failed = QStringLiteral("Failed to create progress note.");
    if (note == -1 || note == -3) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(
                mtWarning, title, failed,
                note == -1 ? QStringLiteral("Progress note provider is missing.")
                           : QStringLiteral("You are not allow to create/modify daily notes for other providers."));
        return;
    }
    if (note <= 0 || !Granted(10016, KalmoraClientListModuleActions::AccessRight, -1))
        return;
    if (GlobalSettings() && GlobalSettings()->RecordViewLog())
        CallFunc(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("LogDocument"),
                 {note, -1, QDateTime::currentDateTime(), 1, 0});
    OpenProgressNote(note, client, !(UserSettings() && UserSettings()->ScheduleChargesAndDailyNotesExclusive()));
}

void TKalmoraClientListModuleForm::actCloneClientExecute()
{
    const int r = grdList->CurrentRow();
    const int id = RowInt(QStringLiteral("ID"), r);
    const int location = RowInt(QStringLiteral("LOCATION_ID"), r);
    if (id <= 0)
        return;
    const int copy = VarToInt(CallFunc(KalmoraClientListModuleActions::Contact, QStringLiteral("CloneContact"), {id}));
    if (copy > 0 && Granted(KalmoraClientListModuleActions::ClientRecordID, KalmoraClientListModuleActions::AccessRight, location))
        LaunchModule(KalmoraClientListModuleActions::ClientRecord, {QStringLiteral("ClientID"), QStringLiteral("LocationID")},
                     {copy, location});
}

void TKalmoraClientListModuleForm::actDischargeClientExecute()
{
    if (Selections()->Count() != 1)
        return;
    const int client = Selections()->Strings(0).toInt();
    DischargeIncident(client, RowInt(QStringLiteral("INCIDENT_ID"), grdList->CurrentRow()));
    ClearSelections();
    ClearSearch();
    if (Module())
        Module()->Update();
}

void TKalmoraClientListModuleForm::OpenClientPage(int AActivePage, int ASubActivePage)
{
    if (grdList->IsEmpty())
        return;
    const int r = grdList->CurrentRow();
    const int id = RowInt(QStringLiteral("ID"), r);
    if (id <= 0)
        return;
    QStringList params{QStringLiteral("ClientID"), QStringLiteral("LocationID")};
    QVariantList args{id, RowInt(QStringLiteral("LOCATION_ID"), r)};
    if (AActivePage == 6) {
        params << QStringLiteral("IncidentID");
        args << RowInt(QStringLiteral("INCIDENT_ID"), r);
    }
    params << QStringLiteral("ActivePage");
    args << AActivePage;
    if (ASubActivePage > 0) {
        params << QStringLiteral("SubActivePage");
        args << ASubActivePage;
    }
    LaunchModule(KalmoraClientListModuleActions::ClientRecord, params, args);
}

void TKalmoraClientListModuleForm::LaunchModule(const QString &AModuleName, const QStringList &Params,
                                                const QVariantList &Args)
{
    Launch(AModuleName, Params, Args);
}

void TKalmoraClientListModuleForm::popMenuPopup()
{
    mnuClientInfo->clear();
    BuildActionMenu(mnuClientInfo, actClients);
    const int r = grdList->IsEmpty() ? -1 : grdList->CurrentRow();
    mnuClientInfo->setEnabled(r >= 0
                              && Granted(KalmoraClientListModuleActions::ClientRecordID,
                                         KalmoraClientListModuleActions::AccessRight, RowInt(QStringLiteral("LOCATION_ID"), r)));
    const QString name = RowText(QStringLiteral("DISPLAY_NAME"), r).trimmed();
    mnuClientInfo->setTitle(name.isEmpty() ? QStringLiteral("Client") : QStringLiteral("%1's Account").arg(name));
    const QString gender = RowText(QStringLiteral("GENDER"), r);
    const int image = gender == QLatin1String("M") ? 52 : gender == QLatin1String("F") ? 53 : -1;
    mnuClientInfo->setProperty("ImageIndex", image);
    QIcon icon;
    if (image >= 0 && KalmoraGlobalResources && image < KalmoraGlobalResources->imgToolBars.size())
        icon = QIcon(QPixmap::fromImage(KalmoraGlobalResources->imgToolBars.at(image)));
    mnuClientInfo->setIcon(icon);
    QList<QAction *> actions = popMenu->actions();
    if (actions.isEmpty() || actions.first() != mnuClientInfo->menuAction())
        popMenu->insertMenu(actions.isEmpty() ? nullptr : actions.first(), mnuClientInfo);
}

// ---- published functions -----------------------------------------------------------------

QVariant TKalmoraClientListModuleForm::NewTreatment(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actNewTreatment, Args);
}

QVariant TKalmoraClientListModuleForm::ProduceInvoices(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actProduceInvoice, Args);
}

QVariant TKalmoraClientListModuleForm::ProducePayments(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actMakePayment, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientByEmail(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientByEmail, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientByGuardian(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientByGuardian, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientByInvoice(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientByInvoice, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientByPolicyClaim(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientByPolicyClaim, Args);
}

QVariant TKalmoraClientListModuleForm::FindClientBySIN(const QVariantList &Args)
{
    return KalmoraClientListModuleActions::RunOrAsk(actFindClientBySIN, Args);
}

QVariant TKalmoraClientListModuleForm::ReproduceInvoices(const QVariantList &Args)
{
    using namespace KalmoraClientListModuleActions;
    const int box = BoxLocationID();
    const bool available = Selections()->Count() > 0 && Granted(20060, AccessRight, box);
    if (Args.isEmpty() || VarToInt(Args.first()) == -1)
        return available;
    if (Selections()->Count() == 0)
        return false;
    int mode = 0, division = -1, location = box;
    QDate start, end;
    QString from, to;
    bool byNumber = false;
    if (!ExecuteInvoiceReprintDialog(mode, start, end, from, to, division, location, byNumber))
        return false;
    QStringList lines;
    if (KalmoraCustomResources)
        KalmoraCustomResources->BeginWait(QStringLiteral("Please wait while gathering the data..."));
    {
        TFinally done{[] {
            if (KalmoraCustomResources)
                KalmoraCustomResources->EndWait();
        }};
        for (const QString &id : FlaggedInNameOrder())
            lines << Lines(mode == 0 ? CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicesByDate"),
                                                {id.toInt(), start, end, division, location, -1})
                                     : CallFunc(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("InvoicesByNumber"),
                                                {id.toInt(), from, to, division, location, -1}));
    }
    if (lines.isEmpty()) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Reproduce Invoice(s)"),
                                                QStringLiteral("Failed to reproduce Invoice(s)!"),
                                                QStringLiteral("Can not find any invoice."));
        return false;
    }
    if (byNumber)
        lines.sort();
    PrintInvoices(-1, location, lines.join(QStringLiteral("\r\n")), true);
    return true;
}

QVariant TKalmoraClientListModuleForm::DisconnectWiredClient(const QVariantList &Args)
{
    using namespace KalmoraClientListModuleActions;
    const int box = BoxLocationID();
    const bool available = Selections()->Count() > 0 && Granted(23150, AccessRight, box);
    if (Args.isEmpty() || VarToInt(Args.first()) == -1)
        return available;
    QStringList ids;
    for (int i = 0; i < FSelectedClients->Count(); ++i)
        ids << QString::number(reinterpret_cast<qintptr>(FSelectedClients->Objects(i)));
    if (ids.isEmpty())
        return false;
    CallFunc(Contact, QStringLiteral("DisconnectWiredClient"), {ids.join(QLatin1Char(','))});
    if (KalmoraCustomResources)
        KalmoraCustomResources->ShowMessage(
            mtInformation, QStringLiteral("The WiredClient"),
            QStringLiteral("The selected client(s) have been disconnected from Ziraz Avuvev successfully."), QString());
    return true;
}

QVariant TKalmoraClientListModuleForm::ShowWordDocument(const QVariantList &Args)
{
    using namespace KalmoraClientListModuleActions;
    const bool available = !grdList->IsEmpty() && grdList->hasFocus()
                           && Granted(50020, AccessRight, RowInt(QStringLiteral("LOCATION_ID"), grdList->CurrentRow()));
    if (Args.isEmpty() || VarToInt(Args.first()) == -1)
        return available;
    if (!available)
        return false;
    OpenWordDocument(VarToStr(Args.value(1)), VarToStr(Args.value(2)), RowInt(QStringLiteral("ID"), grdList->CurrentRow()), -1);
    return true;
}

int TKalmoraClientListModuleForm::BoxLocationID() const
{
    return cbxLocations->currentIndex() >= 0 ? cbxLocations->currentData().toInt() : ListingLocationID();
}
