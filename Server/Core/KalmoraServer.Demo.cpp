// The settings tables the client reads at sign-in, and the demo data set: one
// office, an administrator with every right there, and the settings rows.
#include "Core/KalmoraServer.h"

#include "Catalogue/KalmoraTableRights.h"
#include "Core/KalmoraServerArea.h"
#include "Core/KalmoraServerCatalogue.h"
#include "Core/KalmoraServerDB.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QHash>

namespace {
// The rights the client tests: screen module numbers and action numbers.
const int DemoActionIDs[] = {
        KalmoraScreens::ClientList, KalmoraScreens::ClientRecord, KalmoraScreens::ClientInvoices, KalmoraScreens::ClientServices, KalmoraScreens::ClientDocuments, KalmoraScreens::ClientNotes, KalmoraScreens::NoteEditor, KalmoraScreens::DocumentEditor, KalmoraScreens::ContactLogs, KalmoraScreens::ContactLogEntry, KalmoraScreens::PayorList, KalmoraScreens::PayorRecord, KalmoraScreens::PayorInvoices, KalmoraScreens::PayorServices, KalmoraScreens::ClientAccountSummary,
        KalmoraScreens::ClientPayments, KalmoraScreens::PayorPayments, KalmoraScreens::ClientPaymentInfo, KalmoraScreens::ClientBodyMap, KalmoraScreens::ProgressNoteBodyMap, KalmoraScreens::Schedule, KalmoraScreens::ClientPolicies, KalmoraScreens::DocumentNames, KalmoraScreens::ClientBillingRules, KalmoraScreens::DocumentBodyMap, KalmoraScreens::DoctorList, KalmoraScreens::DoctorRecord, KalmoraScreens::OtherContactList, KalmoraScreens::OtherContactRecord, KalmoraScreens::Reminders,
        KalmoraScreens::DeletedItems, KalmoraScreens::Notes,
        KalmoraScreens::WaitingList, KalmoraScreens::WaitingListEntry, KalmoraScreens::WaitingListTypes, KalmoraScreens::GroupList, KalmoraScreens::GroupRecord, KalmoraScreens::RecurringCharge, KalmoraScreens::DoctorActivityByDocument, KalmoraScreens::ProviderActivityByDocument, KalmoraScreens::PayorActivityByDocument, KalmoraScreens::OtherContactActivityByDocument, KalmoraScreens::GoalSheets, KalmoraScreens::WebAppointments, KalmoraScreens::WebPayments, KalmoraScreens::InventoryAdjustmentTypes, KalmoraScreens::BodyParts,
        KalmoraScreens::DiagnosticCodes, KalmoraScreens::DiagnosisList, KalmoraScreens::ICD9ToICD10ConversionTable, KalmoraScreens::DischargeStatus, KalmoraScreens::Injuries, KalmoraScreens::CollectionStatus, KalmoraScreens::FeeCodes, KalmoraScreens::FeeDetail, KalmoraScreens::InventoryAdjustment, KalmoraScreens::FeeTypes, KalmoraScreens::LedgerAccounts, KalmoraScreens::Modifiers, KalmoraScreens::Measures, KalmoraScreens::PaymentAdjustmentMethods, KalmoraScreens::LocationCodes,
        KalmoraScreens::ContactCategories, KalmoraScreens::Divisions, KalmoraScreens::Offices, KalmoraScreens::OfficeDetail, KalmoraScreens::Providers, KalmoraScreens::ProviderDetail, KalmoraScreens::ScheduledEquipment, KalmoraScreens::ResourceDetail, KalmoraScreens::Salutations, KalmoraScreens::ContactLogCategories, KalmoraScreens::SecurityUsers, KalmoraScreens::SecurityUserDetail, KalmoraScreens::SecurityRoles, KalmoraScreens::SecurityRoleDetail, KalmoraScreens::FunctionalTests,
        KalmoraScreens::FunctionalityLevels, KalmoraScreens::Areas, KalmoraScreens::Goals, KalmoraScreens::Surveys, KalmoraScreens::Tasks, KalmoraScreens::GroupTypes, KalmoraScreens::Networks, KalmoraScreens::DocumentTypes, KalmoraScreens::Holidays, KalmoraScreens::Zones, KalmoraScreens::IncidentDescriptions, KalmoraScreens::CCIEditListing, KalmoraScreens::EDI835Payors, KalmoraScreens::EDI835ClaimCodes, KalmoraScreens::OfficeInterestSettings,
        KalmoraScreens::Race, KalmoraScreens::ProviderTypes, KalmoraScreens::ProviderTypeActivities, KalmoraScreens::TreatmentLocations, KalmoraScreens::TreatmentLocationDetail, KalmoraScreens::CancelRebookNoShowReasons, KalmoraActionRights::NewTreatment, KalmoraActionRights::DeleteServices, KalmoraActionRights::EditServices, KalmoraActionRights::DeleteInvoices, KalmoraActionRights::DeleteOverpayments, KalmoraActionRights::DeletePayments, KalmoraActionRights::ClientInvoicing, KalmoraActionRights::PayorInvoicing, KalmoraActionRights::Payments,
        KalmoraActionRights::ReversePayments, KalmoraActionRights::TransferUnappliedPayments, KalmoraActionRights::ApplyOverpayments, KalmoraActionRights::ReproduceInvoices, KalmoraActionRights::ProduceReceipts, KalmoraActionRights::TransferBalance, KalmoraActionRights::QuickServicesOfProgressNotes, KalmoraActionRights::QuickServicesOfDocuments, KalmoraActionRights::RestoreDeletedItems, KalmoraActionRights::ChangeInvoiceStyle, KalmoraActionRights::EmailAppointmentNotification, KalmoraActionRights::HomeExerciseSetup, KalmoraActionRights::HomeExercisePlatform, KalmoraActionRights::PhoneCallAppointmentNotification, KalmoraActionRights::EditPayments,
        KalmoraActionRights::ImportEDI835Remittance, KalmoraActionRights::ClaimAcknowledgments, KalmoraActionRights::OutcomeSurvey, KalmoraActionRights::SubmitMIPSToPatient360, KalmoraActionRights::BookAppointments, KalmoraActionRights::AppointmentNotes, KalmoraActionRights::DeleteAppointments, KalmoraActionRights::BookBlockings, KalmoraActionRights::DeleteBlockings, KalmoraActionRights::UndeleteAppointments, KalmoraActionRights::FindAppointments, KalmoraActionRights::TagForResubmission, KalmoraActionRights::SubmissionNotes, KalmoraActionRights::CopyProviderSchedules, KalmoraActionRights::ResourceOrder,
        KalmoraActionRights::DischargeIncident, KalmoraActionRights::ImportWordTemplate, KalmoraActionRights::RemoveWordTemplate, KalmoraScreens::Timesheets, KalmoraActionRights::ChangeFinalizedTimesheets, KalmoraActionRights::FinalizeTimesheets, KalmoraActionRights::PostTimesheet, KalmoraActionRights::TransferProgressNotes, KalmoraActionRights::ProcessRecurringCharges, KalmoraActionRights::EditParagraphs, KalmoraActionRights::DeleteParagraphs, KalmoraActionRights::SignNotesForOthers, KalmoraActionRights::SignDocumentsForOthers, KalmoraActionRights::OtherProvidersNotes, KalmoraActionRights::OtherProvidersDocuments, KalmoraActionRights::TransferDocuments,
        KalmoraActionRights::AddToWaitingList, KalmoraActionRights::SeeAmounts, KalmoraActionRights::ChangeAmounts, KalmoraActionRights::BookWebAppointments, KalmoraActionRights::ApplyWebPayments, KalmoraActionRights::ClientPortalAvailability, KalmoraActionRights::SendMessages, KalmoraActionRights::ChangePaymentLocation, KalmoraActionRights::NewIncidents, KalmoraActionRights::CopyIncident, KalmoraActionRights::DeleteIncident, KalmoraActionRights::IncidentStatus, KalmoraActionRights::ChangeAppointmentStatus, KalmoraActionRights::SignProgressNotes, KalmoraActionRights::SignDocuments,
        KalmoraActionRights::ApplyInterest, KalmoraActionRights::CopyPolicyToInvoices, KalmoraActionRights::ConvertICD9ToICD10, KalmoraActionRights::UnlockUserAccounts, KalmoraActionRights::ProviderCompensation, KalmoraActionRights::PostForOtherProviders, KalmoraActionRights::MessagingServiceRegistration, KalmoraActionRights::UnlockProgressNotes, KalmoraActionRights::UnlockTimesheets, KalmoraActionRights::DisconnectWiredClient, KalmoraActionRights::ImportPendingForms, KalmoraActionRights::ShowClientPortalPasswords, KalmoraScreens::AccountsReceivableByInvoiceReport, KalmoraScreens::AccountsReceivableLagReport, KalmoraScreens::AccountsReceivableWorklistReport,
        KalmoraScreens::UnpaidServicesReport, KalmoraScreens::ClientListingReport, KalmoraScreens::InvoiceJournalReport, KalmoraScreens::InvoiceSummaryReport, KalmoraScreens::PaymentJournalReport, KalmoraScreens::PaymentApplicationReport, KalmoraScreens::RevenueReport, KalmoraScreens::CompensationByProviderReport, KalmoraScreens::CompensationByFeeTypeReport, KalmoraScreens::UnbilledServicesReport, KalmoraScreens::ReferralReport, KalmoraScreens::PhysicianAppointmentTrackingReport, KalmoraScreens::GeneralLedgerPostingAndAuditTrailReport, KalmoraScreens::FundingReport, KalmoraScreens::RevenueTrendReport, KalmoraScreens::ReferralTrendReport, KalmoraScreens::TreatmentStatisticsReport,
        KalmoraScreens::OperationsSummaryReport, KalmoraScreens::ProgressNoteStatusReport, KalmoraScreens::ProgressNoteReport, KalmoraScreens::PatientFallOffReport, KalmoraScreens::BillingSheetsReport, KalmoraScreens::OfficeDayAtAGlanceReport, KalmoraScreens::ResourceDaySheetsReport, KalmoraScreens::ResourceDayAtAGlanceReport, KalmoraScreens::ResourceWeekAtAGlanceReport, KalmoraScreens::PayorRevenueTrendReport, KalmoraScreens::DailyReconciliationReport, KalmoraScreens::ClientAttendanceReport, KalmoraScreens::ProviderPerformanceSummaryReport, KalmoraScreens::DocumentsOnFileReport, KalmoraScreens::TimesheetStatusReport,
        KalmoraScreens::TimesheetReport, KalmoraScreens::TimesheetRecapReport, KalmoraScreens::PayrollReport, KalmoraScreens::GroupAttendanceReport, KalmoraScreens::GroupSchedulingWorksheetReport, KalmoraScreens::InventoryListingReport, KalmoraScreens::ClientMissingFieldsReport, KalmoraScreens::InventoryAdjustmentReport, KalmoraScreens::TestResultAnalysisReport, KalmoraScreens::TaskStatusReport, KalmoraScreens::PatientCalendarReport, KalmoraScreens::GoalAnalysisReport, KalmoraScreens::ProviderCalendarReport, KalmoraScreens::AccountStatementsReport, KalmoraScreens::ClientStatementsReport,
        KalmoraScreens::ClientProfileReport, KalmoraScreens::WaitingListReport, KalmoraScreens::ReprintEDI835RemittanceReport, KalmoraScreens::BodyPartsReport, KalmoraScreens::DiagnosticCodesReport, KalmoraScreens::DischargeCategoriesReport, KalmoraScreens::InjuriesReport, KalmoraScreens::CollectionStatusReport, KalmoraScreens::FeeListingReport, KalmoraScreens::LedgerAccountsReport, KalmoraScreens::ModifiersReport, KalmoraScreens::PaymentMethodsReport, KalmoraScreens::ServiceLocationsReport, KalmoraScreens::ContactCategoriesReport, KalmoraScreens::DivisionsReport,
        KalmoraScreens::ProviderListingReport, KalmoraScreens::PayorListingReport, KalmoraScreens::PhysicianListingReport, KalmoraScreens::OtherContactlistingReport, KalmoraScreens::DocumentsReport, KalmoraScreens::ReminderListReport, KalmoraScreens::ContactLogRecapReport, KalmoraScreens::ContactLogFollowupReport, KalmoraScreens::AppointmentReminderListReport, KalmoraScreens::ClientAccountSummaryReport, KalmoraScreens::DistrictsReport, KalmoraScreens::GoalListingReport, KalmoraScreens::FunctionalityLevelsReport, KalmoraScreens::SatisfactionsReport, KalmoraScreens::TasksReport,
        KalmoraScreens::LocationsReport, KalmoraScreens::GroupCodesListingReport, KalmoraScreens::ComplianceReport, KalmoraScreens::InsuranceEligibilityReport, KalmoraScreens::UserActivitiesReport, KalmoraScreens::UserLoginLogoffReport, KalmoraScreens::ClientLabelsReport, KalmoraScreens::PayorLabelsReport, KalmoraScreens::PhysicianLabelsReport, KalmoraScreens::OtherContactLabelsReport, KalmoraScreens::CustomizeAccountingSettings, KalmoraScreens::CustomizeDocumentationSettings, KalmoraScreens::CustomizeInvoiceFormatSettings, KalmoraScreens::CustomizeNotesSettings, KalmoraScreens::CustomizeScheduleSettings, KalmoraScreens::HCFAInvoiceSettings, KalmoraScreens::EDI837InvoiceSettings,
        KalmoraScreens::OtherSettings, KalmoraScreens::CustomizeEmailNotificationSettings, KalmoraScreens::CustomizePhoneNotificationSettings, KalmoraScreens::GenericInvoiceSettings, KalmoraScreens::CustomizeClientPortalSettings, KalmoraScreens::WordIntegration, KalmoraScreens::PendingForms, KalmoraActionRights::ProduceInvoices, KalmoraActionRights::TransferNotesAndDocuments, KalmoraActionRights::FindClientByInvoice, KalmoraActionRights::FindClientByPolicyClaim, KalmoraActionRights::FindClientByEmail, KalmoraActionRights::FindClientByGuardian, KalmoraActionRights::FindClientBySIN, KalmoraActionRights::StorageExport, KalmoraActionRights::ProgressNoteExport,
        KalmoraScreens::EmailReport, KalmoraActionRights::PendingTasks,
};

// The settings tables take their columns from the catalogue's names: the
// practice's one row of global settings lives in KALMORA, the table the
// catalogue binds "GLOBAL_SETTING" to, and the pick list "GlobalSettings"
// reads the same row, so a setting written through one reads back through the
// other. Each user's settings row lives in USER_SETTINGS, read by the pick
// list "UserSettings" and by "USER_SETTING".
const QString GlobalTable = QStringLiteral("KALMORA");
const QString UserTable = QStringLiteral("USER_SETTINGS");

// Declared ahead of its body because TSettingColumns::Declared calls it.
const QStringList &OnFromTheStart();

// Gathers the columns of one settings table from several catalogue sources before any SQL is
// written. Add merges names that occur more than once, and CreateSettingsTable then uses the
// result either to create the table or to find what an existing one lacks.
struct TSettingColumns
{
    // In the order the columns were first added, which becomes their order in a new table. The key
    // column is not among them.
    QStringList Names;
    // Keyed by the upper case name; each entry of Names has exactly one type here.
    QHash<QString, QString> Types;

    void Add(const QString &AName, TFieldType AType, int ASize)
    {
        // Names are kept in upper case because the later comparisons, with the columns a table has
        // and with the switches of OnFromTheStart, are exact. Two spellings of one setting also
        // become one column this way.
        const QString name = AName.toUpper();
        // Must come before the insert into Types below, which would make each name look known
        // already and leave Names empty.
        if (!Types.contains(name))
            Names << name;
        // Declared by both functions: the wider text wins.
        const QString type = CatalogueColumnType(AType, ASize);
        const QString had = Types.value(name);
        // "VARCHAR(" is 8 characters, so mid(8) of "VARCHAR(32)" is "32)" and chopped(1) leaves
        // 32: a size of 64 replaces the type, while 16 or 32 does not. When either type is not
        // text, the one declared first stays.
        if (had.isEmpty() || (had.startsWith(QLatin1String("VARCHAR")) && type.startsWith(QLatin1String("VARCHAR"))
                              && ASize > had.mid(8).chopped(1).toInt()))
            Types.insert(name, type);
    }
    // Adds the fields of one catalogue function. ASkip is the field that stands for the table's
    // key: Declarations writes the key itself, and a second column of the same name would make the
    // CREATE TABLE fail.
    void AddFunction(const QString &AFunc, const QString &ASkip)
    {
        // Only functions of the lookup service count, so a function of the same name under another
        // service adds nothing. The loop does not stop at the first match; if there are several,
        // their fields are merged by Add.
        for (const TCatalogueFunction &fn : ServerCataloguePlan().Functions)
            if (fn.Func.compare(AFunc, Qt::CaseInsensitive) == 0
                && fn.Service.compare(QLatin1String(KalmoraServiceNames::Lookup), Qt::CaseInsensitive) == 0)
                for (const TSOAFieldInfo &f : fn.Fields)
                    if (f.Name.compare(ASkip, Qt::CaseInsensitive) != 0)
                        Add(f.Name, f.DataType, f.Size);
    }
    QString Declarations(const QString &AKey) const
    {
        // The key always comes first and is the primary key, so a settings table holds at most one
        // row for each key value: one for each user in USER_SETTINGS.
        QStringList defs{QLatin1Char('"') + AKey + QStringLiteral("\" INTEGER PRIMARY KEY")};
        // Column names come from the catalogue and are quoted, so one that is also an SQL keyword
        // still works.
        for (const QString &n : Names)
            defs << QLatin1Char('"') + n + QStringLiteral("\" ") + Declared(n);
        return defs.join(QStringLiteral(", "));
    }
    // The type, and for a switch that starts on, its default.
    QString Declared(const QString &AName) const
    {
        // The default matters for rows inserted without naming the switch, such as the first
        // KALMORA row, which is inserted with its ID alone: they start with 'Y'. Both CREATE TABLE
        // and ADD COLUMN take their text from here, so new and older databases declare a column
        // alike.
        return Types.value(AName) + (OnFromTheStart().contains(AName) ? QStringLiteral(" DEFAULT 'Y'") : QString());
    }
};

// Switches of the book that start on: what they switch on is what the book
// did for every user before they could be turned off, so a new practice, a
// new user and a row from before the switch keep it until someone unticks it.
const QStringList &OnFromTheStart()
{
    // One list for both settings tables; a name that a table does not have is passed over there.
    // The names must be in upper case, as they are compared exactly with those TSettingColumns
    // keeps.
    static const QStringList on{QStringLiteral("APPOINTMENT_INCIDENTPROVIDER"), QStringLiteral("EMAIL_APPT_FOR_ROOM_EQP"),
                                QStringLiteral("SCHEDULE_SHOW_CANCEL_ON_SCREEN"),
                                QStringLiteral("SCHEDULE_SHOW_CANCEL_ON_REPORT"), QStringLiteral("SCHEDULE_SETEMAILFLAGS"),
                                QStringLiteral("SCHEDULE_SHOW_WIREDCLIENT")};
    return on;
}

// The union of the catalogue's own KALMORA table and the fields of the pick list "GlobalSettings".
// Both read the same row, so a field known to only one of them still needs its column here.
TSettingColumns GlobalColumns()
{
    TSettingColumns c;
    // The key is left out, as Declarations adds it. If the catalogue has no such table, the
    // columns come from the pick list alone.
    if (const TCatalogueTable *t = ServerCataloguePlan().FindTable(GlobalTable))
        for (const TCatalogueColumn &col : t->Columns)
            if (col.Name != QLatin1String("ID"))
                c.Add(col.Name, col.DataType, col.Size);
    c.AddFunction(QStringLiteral("GlobalSettings"), QStringLiteral("ID"));
    return c;
}

// The same union for the users' rows, except that its two sources give the key different names, so
// each call skips its own.
TSettingColumns UserColumns()
{
    TSettingColumns c;
    // Fields added here come first, so they lead the column order, and their types stand unless
    // the second function declares a wider text.
    c.AddFunction(QStringLiteral("UserSettings"), QStringLiteral("USERID"));
    // The catalogue's ID of "USER_SETTING" is the user's ID: USERID here.
    c.AddFunction(QStringLiteral("USER_SETTING"), QStringLiteral("ID"));
    return c;
}

// Creates the table with every column in one statement, or gives a table of
// an older database the columns it lacks.
void CreateSettingsTable(QSqlDatabase &db, const QString &ATable, const QString &AKey, const TSettingColumns &AColumns)
{
    // An empty answer is taken to mean that the table does not exist yet; it decides between
    // creating the table and extending it.
    const QStringList have = TKalmoraServer::TableColumns(db, ATable);
    if (have.isEmpty()) {
        SQLExec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(ATable, AColumns.Declarations(AKey)));
        // A new table has no rows to fix, and its column defaults already turn on the switches
        // that start on.
        return;
    }
    // Only adds what is missing. A column that exists keeps its type even if the catalogue now
    // declares a wider text, and one the catalogue no longer names stays with its data.
    for (const QString &n : AColumns.Names)
        if (!have.contains(n))
            SQLExec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN \"%2\" %3").arg(ATable, n, AColumns.Declared(n)));
    // A switch that starts on and was never set is on; the screens write
    // "Y" or "N", never null.
    for (const QString &n : OnFromTheStart())
        if (AColumns.Types.contains(n))
            SQLExec(db, QStringLiteral("UPDATE %1 SET \"%2\" = 'Y' WHERE \"%2\" IS NULL").arg(ATable, n));
}

// A database from before the two tables became one: its global settings row
// moves into KALMORA once.
void MoveOldGlobalSettings(QSqlDatabase &db, const TSettingColumns &AColumns)
{
    // The old table's presence is the only sign that the move is still to be done, and its columns
    // also decide which settings can be copied.
    const QStringList old = TKalmoraServer::TableColumns(db, QStringLiteral("GLOBAL_SETTINGS"));
    if (old.isEmpty())
        return;
    QStringList sets;
    // Copies only columns that both tables have, as naming a missing one would fail the whole
    // statement. The comparison COUNTRYID = 2 gives 1 or 0, so sorting it downwards puts country 2
    // first and then the lowest number: of countries 1, 2 and 3 the row of 2 is taken, of 1 and 3
    // the row of 1.
    for (const QString &n : AColumns.Names)
        if (old.contains(n))
            sets << QStringLiteral("\"%1\" = (SELECT \"%1\" FROM GLOBAL_SETTINGS ORDER BY COUNTRYID = 2 DESC, "
                                   "COUNTRYID LIMIT 1)")
                        .arg(n);
    // With no column in common the SET list would be empty and the statement invalid. It is an
    // UPDATE, so the row in KALMORA must exist beforehand.
    if (!sets.isEmpty())
        SQLExec(db, QStringLiteral("UPDATE KALMORA SET %1 WHERE ID = (SELECT MIN(ID) FROM KALMORA)")
                        .arg(sets.join(QStringLiteral(", "))));
    // Dropped only after its values are copied. This is what makes the move happen once: the next
    // call finds no columns and returns at the top, so settings changed since then are not
    // overwritten.
    SQLExec(db, QStringLiteral("DROP TABLE GLOBAL_SETTINGS"));
}
} // namespace

// The order of the steps counts: KALMORA gets its columns, then its one row, and only then the old
// settings, which are written into that row by an UPDATE. Each step checks what is already there,
// so the whole can run again on a database that has been set up.
void TKalmoraServer::CreateSettingsSchema()
{
    // Built once per process: the catalogue does not change while it runs.
    static const TSettingColumns global = GlobalColumns();
    // Gathered by a walk through the whole catalogue plan, which is why the result is kept. The
    // lambda below only reads it.
    static const TSettingColumns user = UserColumns();
    Run([&](QSqlDatabase &db) {
        CreateSettingsTable(db, GlobalTable, QStringLiteral("ID"), global);
        // The practice has one settings row from the start.
        SQLExec(db, QStringLiteral("INSERT INTO KALMORA (ID) SELECT 1 WHERE NOT EXISTS (SELECT 1 FROM KALMORA)"));
        // Needs the row inserted just above; on an empty KALMORA the UPDATE would match nothing
        // and the old table would still be dropped.
        MoveOldGlobalSettings(db, global);
        CreateSettingsTable(db, UserTable, QStringLiteral("USERID"), user);
        // Created empty here; LoadDemo is what fills the two format tables with their first rows.
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS POSTALCODE_FORMATS (ID INTEGER PRIMARY KEY, "
                                   "POSTALCODE_FORMAT VARCHAR(32))"));
        SQLExec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS SSN_FORMATS (ID INTEGER PRIMARY KEY, SSN_FORMAT "
                                   "VARCHAR(32))"));
    });
}

// Binds the settings tables to their lookup functions by name, each with its key column and the
// rule on who may read it. "GlobalSettings" and "UserSettings" are the names whose catalogue
// fields the tables were built from, so a renamed function must be changed in both places.
void TKalmoraServer::RegisterSettings()
{
    using namespace KalmoraServerAreaHelpers;
    // The same service name that AddFunction selects by, so the columns are gathered from the
    // functions registered here.
    const QString lookup = QLatin1String(KalmoraServiceNames::Lookup);
    // One row for the practice: the country the client asks with filters
    // nothing, as the table has no country column.
    RegisterTableFunction(lookup, QStringLiteral("GlobalSettings"), GlobalTable, QStringLiteral("ID"),
                          SessionRead("the practice's settings, read at sign-in; secret columns stay masked"));
    // A user reads his own row at sign-in; anyone else's rows are the settings screens'.
    RegisterTableFunction(
        lookup, QStringLiteral("UserSettings"), UserTable, QStringLiteral("USERID"),
        ResolvedRight(
            TKalmoraFunctionKind::Read,
            [](TKalmoraServer &server, const TSOARequest &ARequest,
               const TKalmoraServerSession &ASession) -> std::optional<std::vector<TKalmoraRight>> {
                // A user ID of 0 or below names nobody's row: the answer is empty.
                const int user = ARequest.Params.size() == 1
                                         && ARequest.Params[0].Name.compare(QLatin1String("UserID"), Qt::CaseInsensitive) == 0
                                     ? VarToInt(ARequest.Params[0].Value)
                                     : ASession.UserID + 1;
                // For a session of user 7, asking for 7 or for 0 counts as his own and asking for
                // 9 does not. A request without exactly one parameter named UserID is given 8, the
                // session's ID plus one, so it never passes as a request for his own row.
                const bool own = user == ASession.UserID || user <= 0;
                // No list at all is the answer for the caller's own row; for another user's row
                // the answer is the list of rights built below.
                if (own)
                    return std::nullopt;
                std::vector<TKalmoraRight> rights;
                // The modules are asked from the server on each request rather than written out
                // here, so the rule follows whichever screens own USER_SETTINGS. Each one adds its
                // Access right, since this is a read.
                for (int module : server.TableModules(UserTable))
                    rights.push_back({module, KalmoraRightBits::Access});
                return rights;
            },
            "the caller's own settings row, read at sign-in"));
    RegisterTableFunction(lookup, QStringLiteral("PostalCodeFormat"), QStringLiteral("POSTALCODE_FORMATS"),
                          QStringLiteral("ID"), SessionRead("the postal code formats every address is typed in"));
    RegisterTableFunction(lookup, QStringLiteral("SSNFormat"), QStringLiteral("SSN_FORMATS"), QStringLiteral("ID"),
                          SessionRead("the formats a social security number is typed in"));
}

// Fills an empty database with the demo practice. It updates the KALMORA row and inserts into the
// settings and format tables, so CreateSettingsSchema must have run before it.
void TKalmoraServer::LoadDemo()
{
    // The users table serves as the marker: a single user, whoever it is, means the database is in
    // use, and nothing below runs.
    FMakingDemo = Scalar(QStringLiteral("SELECT COUNT(*) FROM KALMORA_USERS")).toInt() == 0;
    if (!FMakingDemo)
        return; // a demo database that exists already keeps its data
    // The ID is fixed at 1 because the privilege rows below name location 1 outright.
    Exec(QStringLiteral("INSERT INTO LOCATIONS (ID, CODE, COMPANY_NAME, STREET, CITY, POSTAL_CODE, REGION) VALUES "
                        "(1, 'MAIN', 'Kalmora Demo Clinic', '100 Main Street', 'Springfield', '62701', 'IL')"));
    // The new user's ID is kept, as the privilege rows and the settings row below are written
    // under it.
    const int admin = AddUser(QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("Administrator"), 1);
    // Every right the client tests, and every screen that owns a table.
    QList<int> actions(std::begin(DemoActionIDs), std::end(DemoActionIDs));
    // Adds only the modules the list above does not have, so that a screen which comes to own a
    // table is granted without being added to the list by hand.
    for (int module : KalmoraTableOwnerModules())
        if (!actions.contains(module))
            actions << module;
    // Everything from here to the commit is one transaction: the privileges, the settings and the
    // formats become visible together, and the many single inserts do not each pay for a commit of
    // their own.
    Run([&](QSqlDatabase &db) {
        db.transaction();
        // One row for each action, with all four privileges set. OR REPLACE lets an action that
        // occurs twice overwrite its row where a plain INSERT would stop on the table's key.
        for (int action : actions)
            SQLExec(db,
                    QStringLiteral("INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                                   "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) "
                                   "VALUES (?, 1, ?, 'Y', 'Y', 'Y', 'Y', 'D')"),
                    {admin, action});
        // An UPDATE, because CreateSettingsSchema has already put row 1 there; an INSERT with that
        // ID would collide with it. The two formats are written out as text and not by ID, and
        // they match the second rows of the format tables filled below.
        SQLExec(db, QStringLiteral(
                        "UPDATE KALMORA SET EDITION = 0, POSTALCODE_CAPTION = 'Zip Code', "
                        "POSTALCODE_FORMAT = '99999{-9999}', REGION_CAPTION = 'State', SSN_CAPTION = 'SSN', "
                        "SSN_FORMAT = '999-99-9999', CURRENCY_CODE = 'USD', DEFAULTPAYOR_INVOICESTYLEID = 17, "
                        "FIRSTDAYOFWEEK = 2, MULTIPLE_SITE = 'Y', PAYMENT_INFO = 'Y', "
                        "DEADLOCK_RETRY_COUNT = 5, DEADLOCK_RETRY_INTERVAL = 1, SCHEDULE_NOTCHANGETIMESHEETAPPT = 'Y' "
                        "WHERE ID = 1"));
        // Names only a few columns. The others take their defaults, so the switches of
        // OnFromTheStart that this table has start as 'Y' for the administrator too.
        SQLExec(db, QStringLiteral("INSERT INTO USER_SETTINGS (USERID, NOTES_MAX_LINES, PROGRESSNOTE_FONT_NAME, "
                                   "PROGRESSNOTE_FONT_SIZE, STARTUP_SCREEN) VALUES (?, 3, 'DejaVu Sans', 10, '')"),
                {admin});
        // The second format is the text stored in KALMORA's POSTALCODE_FORMAT above; change the
        // two together, or the practice's format will no longer be among those offered.
        SQLExec(db, QStringLiteral("INSERT INTO POSTALCODE_FORMATS (ID, POSTALCODE_FORMAT) VALUES (1, 'X9X 9X9'), "
                                   "(2, '99999{-9999}')"));
        // Here too the second row repeats a setting, KALMORA's SSN_FORMAT.
        SQLExec(db, QStringLiteral("INSERT INTO SSN_FORMATS (ID, SSN_FORMAT) VALUES (1, '999 999 999'), (2, "
                                   "'999-99-9999')"));
        // Must stay the last step: rows written after it would fall outside the transaction.
        CommitTransaction(db);
    });
}
