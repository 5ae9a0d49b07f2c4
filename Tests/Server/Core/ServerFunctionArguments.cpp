/*
 * Works out demo arguments for the server's functions, sends calls with them and checks how a
 * query treats its parameters. DemoFunctionValues reads the demo database once into a map of
 * values by upper-case name; FunctionArguments joins that map with the tables below into the
 * arguments for one "SERVICE.FUNCTION" key; FunctionRequest and SendFunction turn those into a
 * request and send it. ParameterFaults makes two such calls per query, and TParameterFindings
 * gathers what they report without repeats. The lookup tables are function-local statics, built on
 * first use and constant afterwards, with keys in upper case because the lookups that use them
 * convert the key first.
 */
#include "ServerFunctionArguments.h"

#include "SOAPool.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>

#include <cstdio>

namespace ServerFunctionArgumentsLocal {

// The named parameters of the queries, as the screens and reports send them
// (by query name, whatever the service); every other function gets a row of
// demo IDs as its arguments. A name may carry its value ("ResourceType=P")
// where the demo values have none that fits.
struct TQueryParameters
{
    // Upper case and without the service: FunctionArguments cuts off the service and upper-cases
    // the rest before it looks here, so a row in mixed case would not be found.
    const char *Query;
    // The spelling is sent as it stands, while values are looked up by the upper-case form. A
    // value after "=" cannot contain a space, since the text is split at spaces first.
    const char *Names; // separated by spaces
};
// The daily reconciliation's queries check the report's right at the office.
#define KALMORA_RECONCILIATION "StartDate EndDate LocationID ActionID=30260"
// The revenue report's queries: services entered in the period, of a span
// of their own, and the report's right; no revenue queue.
#define KALMORA_REVENUE "StartDate EndDate DateType=2 StartFrom EndTo ActionID=30070"
// The macros rely on the compiler joining adjacent literals, so whatever follows one must begin
// with a space. Without it, "ActionID=30070" and "ShowDeletedItems" would merge into one entry
// whose value is "30070ShowDeletedItems". A query name should appear once, because a later row
// replaces an earlier one when the hash is built.
const TQueryParameters QueryParameterRows[] = {
    {"REVENUEBYCLIENT", KALMORA_REVENUE " ShowDeletedItems QueueID=-1"},
    {"REVENUEBYENTRYDATE", KALMORA_REVENUE " ShowDeletedItems QueueID=-1"},
    {"REVENUEPROVIDERSBYCLIENT", KALMORA_REVENUE " ShowDeletedItems LocationKind=T QueueID=-1"},
    {"REVENUEPROVIDERSBYENTRYDATE", KALMORA_REVENUE " ShowDeletedItems ProviderKind=B QueueID=-1"},
    {"REVENUEPROVIDERS", KALMORA_REVENUE " ShowDeletedItems"},
    {"REVENUEPAYORS", KALMORA_REVENUE " ShowDeletedItems"},
    {"REVENUEFEESUMMARY", KALMORA_REVENUE " QueueID=-1"},
    {"REVENUESUMMARYBYDIAGNOSIS", KALMORA_REVENUE " DiagIndex=3 QueueID=-1"},
    {"REVENUEEXP", KALMORA_REVENUE " ShowDeletedItems BillingStatusID=2 ReferralSourceID=-2 QueueID=-1"},
#undef KALMORA_REVENUE
// The payment journal's queries: payments entered in the period, of a span
// of their own; a summary has no deleted payments' stamps to show.
#define KALMORA_PAYMENT_JOURNAL "StartDate EndDate DateType=2 StartFrom EndTo"
    {"PAYMENTJOURNAL", KALMORA_PAYMENT_JOURNAL " ShowUserAndStamp"},
    {"PAYMENTJOURNALSUMMARYBYAGE", KALMORA_PAYMENT_JOURNAL},
    {"PAYMENTJOURNALSUMMARYBYLEDGERACCOUNT", KALMORA_PAYMENT_JOURNAL " ShowUserAndStamp=N"},
    {"PAYMENTJOURNALSUMMARYBYPAYMENTDESCRIPTION", KALMORA_PAYMENT_JOURNAL " ShowUserAndStamp=N"},
    {"PAYMENTJOURNALSUMMARYBYPROVIDER", KALMORA_PAYMENT_JOURNAL " ShowUserAndStamp=N"},
#undef KALMORA_PAYMENT_JOURNAL
// The compensation report's queries: services paid in the period.
#define KALMORA_COMPENSATION "StartDate EndDate DateType=3 ServiceFrom ServiceTo IncludeAdjustments"
    {"COMPENSATIONREPORT", KALMORA_COMPENSATION},
    {"COMPENSATIONEXPREPORT", KALMORA_COMPENSATION},
    {"COMPENSATIONPROVIDERS", KALMORA_COMPENSATION},
    {"COMPENSATIONREPORTFEETYPE", KALMORA_COMPENSATION},
#undef KALMORA_COMPENSATION
    {"ACTIVITYDETAIL", KALMORA_RECONCILIATION},
    {"BILLINGRECONCILIATION", KALMORA_RECONCILIATION},
    {"CLIENTSWITHBALANCE", KALMORA_RECONCILIATION},
    {"PAYMENTJOURNALSUMMARYBYMETHOD", KALMORA_RECONCILIATION " DateType=2 StartFrom EndTo ShowUserAndStamp=N"},
    {"PROVIDERATTNSUMMARY", KALMORA_RECONCILIATION},
    {"REVENUESUMMARY", KALMORA_RECONCILIATION},
    {"TIMEDISCREPANCIES", KALMORA_RECONCILIATION},
    {"REFERRALTREND", "StartDate EndDate DateType ActionID=30150"},
    {"CLIENTATTENDANCE", "StartDate EndDate FutureStartDate FutureEndDate LocationID ActionID=30270"},
    {"CLIENTATTENDANCEEXP", "StartDate EndDate FutureStartDate FutureEndDate LocationID ActionID=30270"},
    {"OFFICEDAYATAGLANCE", "ProduceDate ResourceType=P LocationID"},
    {"PATIENTFALLOFFBYCLIENTNAME",
     "SinceDate LastVisitDate ShowClientNotes ShowIncidentPhysician ShowDiagnosisInfo ShowFinancials ActionID=30190"},
    {"PATIENTFALLOFFBYLASTATTENDED",
     "SinceDate LastVisitDate ShowClientNotes ShowIncidentPhysician ShowDiagnosisInfo ShowFinancials ActionID=30190"},
    {"PATIENTFALLOFFEXP", "SinceDate LastVisitDate ShowFinancials ActionID=30190"},
    {"FUNDING", "AsOfDate ApprovalStatusCode=** PayorID ShowAdjusterInfo ShowFundingAmount FundingFromAmount=0 "
                "FundingToAmount=1000 ShowRemainingVisits RemainingVisits=5 ShowRemainingUnits RemainingUnits=5 "
                "ShowEndingDate EndingDateFrom EndingDateTo ShowRenewingDate RenewingDateFrom RenewingDateTo "
                "ApplyApptDates ApptDateFrom ApptDateTo ShowDeductibleAmount DeductibleAmount=10 "
                "ShowIncidentPhysician ShowDiagnosisInfo ShowFinancials ProviderID DivisionID LocationID "
                "ActionID=30130 UserID"},
    {"FUNDINGEXP", "AsOfDate ApprovalStatusCode=OK PayorID ShowFundingAmount FundingFromAmount=0 FundingToAmount=1000 "
                   "ShowEndingDate EndingDateFrom EndingDateTo ShowFinancials LocationID ActionID=30130 UserID"},
    {"FEELISTINGCREDITCARD", "ExpireFrom=202001 ExpireTo=203012"},
#define KALMORA_REFERRAL "StartDate EndDate DateType=1 DateFields=3 DataType=2 ShowFinancials CategoryType=-1 " \
                         "PhysicianTypeID=2 ReferralID=-1 ClientKind=1 DivisionID LocationID ZoneID ActionID=30100 UserID"
    {"REFERRAL", KALMORA_REFERRAL " ShowAddress AdditionalInfo=3"},
    {"REFERRALSUMMARY", KALMORA_REFERRAL " ShowAddress AdditionalInfo=3"},
    {"REFERRALEXP", KALMORA_REFERRAL},
#define KALMORA_LISTING "ClientsRange=1 DateFrom DateTo ClientWithoutTRPlan IncludeAllIncidents BirthMonthFrom=1 " \
                        "BirthMonthTo=12 BirthDayFrom=1 BirthDayTo=31 AgeFrom=0 AgeTo=120 AssessStartDate AssessEndDate " \
                        "AssessDateFlag=3 ContactType ContactID ApptRange=1 ApptCountFrom=0 ApptCountTo=9 PayorID " \
                        "ProviderID DivisionID LocationID ActionID=30030 UserID"
    {"CLIENTLISTING", KALMORA_LISTING " IncludeDiag IncludePayor IncludeAppt IncludePhysician IncludeEmp "
                      "IncludeReferralSource PostalDigits=3"},
    {"CLIENTLISTINGSUMMARYBYGENDER", KALMORA_LISTING " ShowGenderAgeAnalysis PostalDigits=3"},
    {"CLIENTLISTINGSUMMARYBYPOSTAL", KALMORA_LISTING " PostalDigits=3"},
    {"CLIENTLISTINGEXP", KALMORA_LISTING " IncludeReferralSource"},
    {"PAYROLL", "StartDate EndDate HoursInPayPeriod=80 ProviderID"},
    {"PAYROLLEXP", "StartDate EndDate HoursInPayPeriod=80 ProviderID"},
    {"UNBILLEDSERVICESBATCHES", "QueueID AsOfDate UpUntilDate PriorToDate"},
    {"ALLEGIES_NOTE", "ClientID"},
    {"APPOINTMENTDETAIL", "ApptID"},
    {"APPOINTMENT_CHARGE", "ApptID CheckModifiers"},
    {"APPOINTMENT_DETAIL", "ApptID"},
    {"APPOINTMENT_PHONECALL", "ApptID"},
    {"BILLINGRULE_PARTY", "IncidentID"},
    {"BILLING_RULES", "Duration FeeID FeePackageID IncidentID Quantity ServiceDate TransactionID Units Visits"},
    {"BILLING_RULES_TIMESHEET",
     "Duration FeeID FeePackageID IncidentID Quantity ServiceDate TransactionID Units Visits"},
    {"BOOK_WEB_APPOINTMENT", "Token WebID"},
    {"CCI_CHECKING", "CheckOption CountryID FeeID IncidentID PayorID ServiceDate TransactionID"},
    {"CHANGEAPPOINTMENTSTATUS", "AddNoteToContactLog ApptID CheckInTime ContactLogTitle Note Status UserID"},
    {"CHECKAPPOINTMENT", "ApptDate ApptID ApptTime IncidentID ResourceID"},
    {"CHECKINCIDENTPQRSFUNC", "BatchID ForcePQRSFUNC IncidentID ProviderID"},
    {"CHECKTIMESHEET", "ProviderID ScheduleDate"},
    {"CLEINTCONTACT_DETAIL", "ContactID"},
    {"CLIENT_ACTIVEINCIDENT", "ClientID"},
    {"CLIENT_CONTACT", "ClientID"},
    {"CLIENT_DETAIL", "ClientID"},
    {"CLIENT_GUARDIAN", "GuardianID"},
    {"COMPENSATION", "CountryID ProviderID"},
    {"CONTACT", "ContactType"},
    {"CONTACTBYNAME", "ContactType Name"},
    {"CONTACTBYPHONE", "ContactType Phone"},
    {"CONTACTKEYINFORMATION", "ContactID IncidentID UserID"},
    {"CONTACTLOG",
     "ActionID=32190 AssignedByID CategoryID ContactID ContactType DateType DisplayOrder EndDate IncludeNoFollowUpDate "
     "IncludePhoneNumber LocationID ResponsiblePartyID SecurityUserID StartDate"},
    {"CONTACTLOGS", "Completed ContactID OrderBy UserID"},
    {"CONTACTLOG_DETAIL", "LogID"},
    {"CONTACT_DETAIL", "ContactID"},
    {"CONTACT_DOCUMENTS", "ContactID DocTypeID SortByCreateDate"},
    {"CONTACT_LABEL", "ContactID"},
    {"CONTACT_NOTE", "NoteID"},
    {"DELETEWEBAPPOINTMENT", "Token WebAppts"},
    {"DETAILPHRASE", "GroupTypeID"},
    {"DETECTXCHARGE", "PartyID PaymentMethodID UserID"},
    {"DIAGNOSISRECURRENCE", "DiagnosisID"},
    {"DISCHARGE_PQRSFUNC_FEECODES", "IncidentID"},
    {"DISPLAYNAME", "ContactID"},
    {"DOCREPORTTITLEINFO", "DocumentID UserID"},
    {"DOCTOR_BILLINGNO", "DoctorID"},
    {"DOCTOR_LABEL", "DoctorID"},
    {"DOCUMENTSINORDER", "DocumentIDs"},
    {"DOCUMENT_BODYMAP", "DocumentID"},
    {"DOCUMENT_DERMATOMES", "DocumentID Kind"},
    {"DOCUMENT_DETAIL", "DocumentID"},
    {"DOCUMENT_FUNCTIONALTEST", "DocumentID"},
    {"DOCUMENT_MOYOTOMES", "DocumentID Kind"},
    {"DOCUMENT_PALPATION", "DocumentID"},
    {"DOCUMENT_POSTURE", "DocumentID"},
    {"DOCUMENT_ROM", "DocumentID Kind"},
    {"DOCUMENT_SPECIALTEST", "DocumentID"},
    {"DOCUMENT_STORAGE", "DocumentID"},
    {"DOCUMENT_STRENGTH", "DocumentID Kind"},
    {"EDI837P", "BatchID InvoiceQueueID InvoiceStyleID"},
    {"EMAILINFO", "InvoiceNo"},
    {"EMAIL_APPOINTMENTS", "ClientID DivisionID EndDate IgnoreEmailed LocationID NewClientOnly ResourceID StartDate"},
    {"FAXRECIPIENTLIST", "ID IDType"},
    {"FAXSETTINGS", "LoginLocationID UserID"},
    {"FEE", "CountryID LocationID"},
    {"FEETYPE_DETAIL", "FeeTypeID"},
    {"FEE_DETAIL", "FeeID"},
    {"FEE_PACKAGE", "CountryID"},
    {"FEE_XCODE", "CountryID SettingID"},
    {"FINALIZETIMESHEET", "TimeSheetHeaderID UserID"},
    {"GENERICINVOICEMULTIPLECLIENTSFLATRATE", "INVOICE_NO IsVelmara UsingInvoiceStyleID"},
    {"GLOBALSETTINGS", "CountryID"},
    {"GROUP", "Options"},
    {"GROUPATTENDEES", "GroupAttendance INVOICENUMBER InvoiceNumber"},
    {"GROUPCODESLISTING", "ActionID=32290 DayOfWeeks GroupCodeID LocationID ProviderID ShowGroupClients UserID"},
    {"GROUPMEMBERS", "TreatmentPayor UserID"},
    {"GROUP_ATTENDANCE", "ApptDate IncidentID"},
    {"GROUP_CLIENT", "GroupID"},
    {"GROUP_INCIDENT", "GroupID"},
    {"GROUP_MEMBER", "GroupID"},
    {"GROUP_PROVIDER", "GroupID"},
    {"HCFASETTINGS", "UserID"},
    {"I837PCLEARINGHOUSE", "BatchID InvoiceQueueID"},
    {"INCIDENT", "ClientID"},
    {"INCIDENTDETAILS", "IncidentID"},
    {"INCIDENTINVOICES", "Actived IncidentID UserID"},
    {"INCIDENTTRANSACTIONS", "Actived IncidentID UserID"},
    {"INCIDENTTREATMENTPLANS", "IncidentID"},
    {"INCIDENT_BILLINGRULE", "IncidentID"},
    {"INCIDENT_BODYMAP", "IncidentID"},
    {"INCIDENT_CLIENT", "IncidentID"},
    {"INCIDENT_DETAIL", "IncidentID"},
    {"INCIDENT_DIAGNOSIS", "IncidentID"},
    {"INCIDENT_GOAL_HEADER", "IEPExpiryDate IncidentID ServiceDate TriannualDueDate"},
    {"INCIDENT_ICD9TOICD10", "IncidentID"},
    {"INCIDENT_PARTY", "PartyID"},
    {"INCIDENT_POLICYCLAIM", "IncidentID PayorID"},
    {"INCIDENT_PQRS_MEASURES", "IncidentID Option"},
    {"INCIDENT_RATE", "Duration FeeID FeePackageID IncidentID PayorID Quantity Rate Units Visits"},
    {"INCIDENT_TAXES", "Amount FeeID IncidentID"},
    {"INCIDENT_TESTS", "IncidentTestHeaderID"},
    {"INCIDENT_TEST_HEADER", "IncidentID ServiceDate"},
    {"INSURANCEELIGIBILITY", "IncidentID PayorID"},
    {"INVENTORY_ADJUSTMENT", "LocationID"},
    {"INVOICE837IPSETTINGS", "UserID"},
    {"INVOICEPAYOR", "INVOICE_NO"},
    {"INVOICE_DETAIL", "IncidentID InvoiceHeaderID"},
    {"LASTTRANSACTION", "ApptID CheckModifiers ClientID IncidentID ProgressNoteID UserID"},
    {"LISTONLYINVOICE", "InvoiceQueueID"},
    {"LOCATION_DETAIL", "LocationID"},
    {"LOCATION_RESOURCES", "Locations ResType"},
    {"LOCATION_SCHEDULE", "LocationID"},
    {"LOCATION_TAX", "CountryID LocationID"},
    {"NOTES", "Bold ContactID IncidentID Red UserID"},
    {"OFFICES", "DistrictID"},
    {"PACKATE_ITEMS", "CountryID PackageID"},
    {"PARAGRAPH", "ProviderID"},
    {"PARAGRAPH_CATEGORY", "CategoryID"},
    {"PARAGRAPH_DETAIL", "ParagraphID"},
    {"PARAGRAPH_FEE", "ParagraphID"},
    {"PARTY_INVOICESTYLE", "PartyID"},
    {"PARTY_XCACCOUNTS", "PartyID PaymentMethodID"},
    {"PATIENT360", "BillingLocationID EndDate StartDate"},
    {"PAYMENT", "PaymentID"},
    {"PAYMENTAMOUNT", "Payments"},
    {"PAYMENT_HEADER", "PaymentHeaderID"},
    {"PAYMENT_METHOD", "PaymentMethodID"},
    {"PAYOR", "ZoneID"},
    {"PAYOR_ADJUSTER", "PayorID"},
    {"PAYOR_DETAIL", "PayorID"},
    {"PAYOR_GROUPNUMBER", "PayorID"},
    {"PHYSIOTEC_CONFIG", "LocationID"},
    {"PQRSFUNC_FEECODES", "IncidentID Option PQRSFunc"},
    {"PROGRESSNOTE_DETAIL", "ID"},
    {"PROVIDER_BILLINGNO", "ProviderID"},
    {"PROVIDER_DETAIL", "ProviderID"},
    {"PROVIDER_TIMESHEETSTATUS", "ProviderID"},
    {"RECURRINGCHARGE", "CheckModifiers RecurringChargeID"},
    {"RECURRINGCHARGES", "BillingLocationID"},
    {"RECYCLEBIN", "CountryID SearchContext SortBy"},
    {"REMINDER", "UserID ViewOption"},
    {"REMINDERLIST", "EndDate StartDate UserID"},
    {"REMINDER_DETAIL", "ReminderID"},
    {"REPORTTITLEINFO", "LocationID UseForcedBillingLocation"},
    {"RESOURCE", "LocationID ResourceType"},
    {"RESOURCE_AUTHORIZED", "IncidentID ResourceID"},
    {"RESOURCE_DETAIL", "ResourceID"},
    {"RESOURCE_GROUP", "GroupID"},
    {"RESOURCE_SCHEDULE", "LocationID ResourceID ResourceType"},
    {"RESOURCE_SHIFT", "LocationID ResourceID"},
    {"ROLE_DETAIL", "RoleID"},
    {"SEARCHCLIENTBYCRITERIA", "ClientOption DivisionID EmailOption ProviderID ServiceLocationID"},
    {"SEARCHPAYORBYINVOICESTYLEKIND", "ClearingHouseID InvoiceStyleID Kind Network"},
    {"SEARCH_WAITINGLIST", "ClientID EndTime ExactMatch LocationID ResourceID StartDate StartTime UserID"},
    {"SERVICE_CHARGE", "CheckModifiers FeeID IncidentID ServiceDate TransactionID"},
    {"SERVICE_SPLITINFO", "TransactionID"},
    {"SETGROUPINCIDENT",
     "ColorID Description DischargeCategoryID DischargeComment DischargeDate DischargeProviderID Duration "
     "ExpiryDate FeeID FeeTypeID Freq FunctionLevelID GroupID LocationID PayorID TreatmentLocationID"},
    {"SETRESOURCESHIFT",
     "ApplyToOtherLocations DayOff EndTime ReplaceExisting ResourceID ShiftEndDate ShiftID ShiftStartDate "
     "StartTime"},
    {"STORAGE_DETAIL", "StorageID"},
    {"SUBMISSION_CODE", "SettingID"},
    {"TIMESHEETINCIDENTS", "ShowDischarged"},
    {"TIMESHEET_ACTIVITY_HEADER", "TimeSheetActivityHeaderID Token"},
    {"TIMESHEET_CHARGE", "CheckModifiers ProviderID UpToDate"},
    {"TIMESHEET_DETAIL", "TimeSheetID"},
    {"TIMESHEET_HEADER", "TimeSheetHeaderID"},
    {"TIMESHEET_INCIDENTGOALS", "ShowOnly"},
    {"TIME_SHEET", "ProviderID ScheduleDate StartTime StopTime UserID"},
    {"TRANSACTION", "TransactionID"},
    {"TRANSACTION_DETAIL", "TransactionFeeID"},
    {"TRANSACTION_FEE", "TransactionID"},
    {"TRANSACTION_STATISTICS", "IncidentID IncludeDelisted TransactionID"},
    {"TREATMENTPLANSCHEDULE_DETAIL", "TreatmentPlanScheduleID"},
    {"TREATMENTPLAN_SCHEDULE", "TreatmentPlanID"},
    {"UNBILLEDSERVICESUNLOAD", "QueueID"},
    {"USERSETTINGS", "UserID"},
    {"USER_INVOICESETTING", "SettingID UserID"},
    {"VALIDATE_TRANSACTION", "ShowInvoices ShowPayments TransactionID"},
    {"WAITINGLIST",
     "ActionID=31070 ClientRange DayOfWeeks ExcludeDischargedPatients LocationID ProviderID TimeOfDay UserID "
     "WaitingListTypeID"},
    {"WAITINGLIST_EMAILSETTINGS", "LocationID"},
    {"WAITINGLIST_SCHEDULE", "WaitingListID"},
    {"WAITING_LIST", "ActiveList LocationID UserID"},
    {"WAITLISTING_DETAIL", "WaitingListID"},
    {"WIREDCLIENTACCOUNT", "ContactID IncidentID LocationID"},
};

#undef KALMORA_RECONCILIATION

// Gives the rows above as a hash from query name to its list of entries, still in "Name" or
// "Name=Value" form; FunctionArguments takes the entries apart. The reference stays valid for the
// whole run.
const QHash<QString, QStringList> &QueryParameters()
{
    // The lambda runs once, on the first call; later calls only return the finished table.
    static const QHash<QString, QStringList> table = [] {
        QHash<QString, QStringList> t;
        // Splitting "DocumentID Kind" gives two entries. Empty parts are dropped, so a doubled
        // space between joined literals does not create a parameter without a name.
        for (const TQueryParameters &row : QueryParameterRows)
            t.insert(QString::fromLatin1(row.Query), QString::fromLatin1(row.Names).split(u' ', Qt::SkipEmptyParts));
        return t;
    }();
    return table;
}

// The demo rows an ID parameter names where the name alone does not say
// it ("IncidentID" finds INCIDENT by itself): table and condition.
struct TIDSource
{
    // Table is null when the stem itself is to be used as the table's name. Where is pasted into
    // the SQL as written, so it must be a complete condition; "1" accepts every row.
    const char *Table, *Where;
};
// Keys are parameter names in upper case with the final "ID" removed, which is the form
// ValueByName passes to DemoID.
const QHash<QString, TIDSource> &IDSources()
{
    // Several stems share a table and differ only in the condition. "PayorID" becomes PAYOR and
    // yields the smallest CONTACT ID whose type is not PT, GU or DR, while "DoctorID" becomes
    // DOCTOR and yields the smallest one of type DR.
    static const QHash<QString, TIDSource> sources = {
        {QStringLiteral("APPT"), {"APPOINTMENT", "CLIENT_ID > 0"}},
        {QStringLiteral("CLIENT"), {"CONTACT", "CONTACT_TYPE = 'PT'"}},
        {QStringLiteral("CONTACT"), {"CONTACT", "CONTACT_TYPE = 'PT'"}},
        {QStringLiteral("PARTY"), {"CONTACT", "CONTACT_TYPE = 'PT'"}},
        {QStringLiteral("RESPONSIBLEPARTY"), {"CONTACT", "CONTACT_TYPE = 'PT'"}},
        {QStringLiteral("GUARDIAN"), {"CONTACT", "CONTACT_TYPE = 'GU'"}},
        {QStringLiteral("DOCTOR"), {"CONTACT", "CONTACT_TYPE = 'DR'"}},
        {QStringLiteral("GROUP"), {"CONTACT", "CONTACT_TYPE = 'GP'"}},
        {QStringLiteral("PAYOR"), {"CONTACT", "CONTACT_TYPE NOT IN ('PT', 'GU', 'DR')"}},
        {QStringLiteral("TRANSACTIONFEE"), {"TRANSACTION_FEE", "1"}},
        {QStringLiteral("INVOICEHEADER"), {"INVOICE", "1"}},
        {QStringLiteral("TIMESHEET"), {"TIME_SHEET", "1"}},
        {QStringLiteral("USER"), {"KALMORA_USERS", "1"}},
        {QStringLiteral("SECURITYUSER"), {"KALMORA_USERS", "1"}},
        {QStringLiteral("ASSIGNEDBY"), {"KALMORA_USERS", "1"}},
        {QStringLiteral("LOCATION"), {"LOCATIONS", "1"}},
        {QStringLiteral("LOGINLOCATION"), {"LOCATIONS", "1"}},
        {QStringLiteral("BILLINGLOCATION"), {"LOCATIONS", "1"}},
        {QStringLiteral("SERVICELOCATION"), {"LOCATIONS", "1"}},
        {QStringLiteral("TREATMENTLOCATION"), {"LOCATIONS", "1"}},
        {QStringLiteral("DISCHARGEPROVIDER"), {"PROVIDER", "1"}},
    };
    return sources;
}

// The smallest ID of a demo table, found by its name without underscores
// when no source names it; 1 when there is no such table.
QVariant DemoID(TKalmoraServer &AServer, const QString &AStem)
{
    // A stem without a source falls back to a null table and the condition "1", so the stem is
    // matched against the table names and no row is filtered out.
    const TIDSource source = IDSources().value(AStem, TIDSource{nullptr, "1"});
    // Asks the schema for the table's real spelling instead of using the stem directly: FEEPACKAGE
    // finds a table called FEE_PACKAGE. This also keeps a stem without a table from causing an SQL
    // error below, as the result is then empty.
    const QString table =
        AServer
            .Scalar(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND REPLACE(UPPER(name), '_', '') "
                                   "= REPLACE(UPPER(?), '_', '')"),
                    {source.Table ? QString::fromLatin1(source.Table) : AStem})
            .toString();
    // A table name cannot be a bound value in SQL, so the name just read from the schema is put
    // into the text. MIN over no rows gives NULL, so a table that is empty or has no row meeting
    // the condition also ends in the fallback of 1.
    const QVariant id =
        table.isEmpty() ? QVariant()
                        : AServer.Scalar(QStringLiteral("SELECT MIN(ID) FROM %1 WHERE %2").arg(table, QLatin1String(source.Where)));
    return id.isNull() ? QVariant(1) : id;
}

// Ignores case, so it serves for a name as the tables spell it as well as for one in upper case.
bool Ends(const QString &AName, const char *AEnd)
{
    return AName.endsWith(QLatin1String(AEnd), Qt::CaseInsensitive);
}

// A representative value for a parameter the demo values do not name: IDs
// from their table, dates around today, times of the working day, flags on.
QVariant ValueByName(TKalmoraServer &AServer, const QString &AName)
{
    // The tests below run from specific to general and the first match decides, so their order
    // matters. "UserID" begins with USE, one of the flag prefixes, and would become "Y" if the ID
    // rule did not come first.
    const QString upper = AName.toUpper();
    // The length test keeps a parameter called just "ID" from being looked up with an empty stem;
    // it falls through to the final 1.
    if (upper.endsWith(QLatin1String("ID")) && upper.size() > 2)
        return DemoID(AServer, upper.chopped(2));
    // Names that open a period reach back a year and names that close one reach a year ahead, so
    // StartDate to EndDate spans two years around today. Only the beginning of the name counts:
    // ShiftStartDate is a year ago, but ShiftEndDate starts with neither END nor UPTO and is
    // today, which still leaves the shift's dates in order.
    if (upper.contains(QLatin1String("DATE")))
        return upper.startsWith(QLatin1String("START")) || upper.startsWith(QLatin1String("SHIFTSTART"))
                   ? QDate::currentDate().addYears(-1)
                   : upper.startsWith(QLatin1String("END")) || upper.startsWith(QLatin1String("UPTO"))
                         ? QDate::currentDate().addYears(1)
                         : QDate::currentDate();
    // End and stop times get the larger number, so a pair is in order: StartTime is 540 and
    // EndTime or StopTime is 1020. TimeOfDay is named separately because it does not end in
    // "Time".
    if (Ends(AName, "Time") || upper == QLatin1String("TIMEOFDAY"))
        return upper.startsWith(QLatin1String("END")) || upper.startsWith(QLatin1String("STOP")) ? 1020 : 540;
    // These are prefixes, not whole names: ACTIVE covers both "ActiveList" and "Actived", and USE
    // covers "UseForcedBillingLocation". Before adding a short prefix, check which other parameter
    // names begin with it, as they would turn into "Y" too.
    for (const char *flag : {"INCLUDE", "SHOW", "EXCLUDE", "USE", "IS", "IGNORE", "NEWCLIENT", "EXACT", "REPLACE",
                             "APPLY", "ADDNOTE", "ACTIVE", "COMPLETED", "CHECKMODIFIERS", "DAYOFF", "RED", "BOLD",
                             "GROUPATTENDANCE"})
        if (upper.startsWith(QLatin1String(flag)))
            return QStringLiteral("Y");
    // Whatever no rule recognises, such as Quantity or Units, gets the number 1.
    return 1;
}

// Calls that read the table their first argument names: one call for each
// table they know, with the smallest demo ID.
const QHash<QString, QStringList> &TableCalls()
{
    // Keys are the whole "SERVICE.FUNCTION" in upper case, unlike QueryParameters, whose keys
    // leave out the service. FunctionArguments makes one row of arguments from each table name
    // listed.
    static const QHash<QString, QStringList> calls = {
        {QStringLiteral("SERVICE_LOOKUP.DESCRIPTION"),
         {QStringLiteral("RACE"), QStringLiteral("DIVISION"), QStringLiteral("COLLECTION_STATUS"),
          QStringLiteral("DISCHARGE_CATEGORY"), QStringLiteral("COMMENT_CATEGORY"), QStringLiteral("CONTACT_CATEGORY"),
          QStringLiteral("ZONE"), QStringLiteral("LEDGERACCOUNT"), QStringLiteral("SERVICE_LOCATION"),
          QStringLiteral("WAITINGLIST_TYPE"), QStringLiteral("NETWORK")}},
        {QStringLiteral("SERVICE_LOOKUP.CODEBYID"),
         {QStringLiteral("DIAGNOSIS"), QStringLiteral("BODYPART"), QStringLiteral("INJURY"), QStringLiteral("FEE"),
          QStringLiteral("MODIFIER"), QStringLiteral("DIVISION")}},
        {QStringLiteral("SERVICE_LOOKUP.DESCRIPTIONBYID"),
         {QStringLiteral("GOAL"), QStringLiteral("FUNCTIONALTEST"), QStringLiteral("FEE")}},
        {QStringLiteral("SERVICE_SEQUENCE.GETVALUE"), {QStringLiteral("SEQ_BATCH"), QStringLiteral("SEQ_GROUPINDEX")}},
    };
    return calls;
}

// Calls whose arguments a row of demo IDs does not fit.
const QHash<QString, QVariantList> &PositionalCalls()
{
    // Each list holds the arguments in the order they are sent and replaces the row of demo IDs
    // entirely. The date is taken when the table is first built, so it does not move on if a run
    // passes midnight.
    static const QHash<QString, QVariantList> calls = {
        // A report the administrator may run, its name and its options.
        {QStringLiteral("SERVICE_REPORT.UPDATEREPORTOPTIONS"),
         {30090, QStringLiteral("UnbilledServices"), QStringLiteral("<report/>")}},
        // A note of the first incident, today, of its own provider.
        {QStringLiteral("SERVICE_DOCUMENTATION.CREATEPROGRESSNOTE"),
         {1, -1, -1, QDate::currentDate(), QStringLiteral("N"), 0, -1}},
    };
    return calls;
}

} // namespace ServerFunctionArgumentsLocal

// Builds the map that FunctionArguments reads, from upper-case parameter name to value. Making it
// once and passing it to many calls saves repeating the database lookups, and it gives a parameter
// the same value in each query that names it without a value of its own.
TServerFunctionValues DemoFunctionValues(TKalmoraServer &AServer)
{
    // The fixed values go in first, because the loop below leaves a name alone once the map has
    // it.
    TServerFunctionValues v;
    v.insert(QStringLiteral("ID"), 1);
    // Without this entry the loop would look up the smallest ID of a demo table for TransactionID,
    // and the calls would refer to an existing row instead.
    v.insert(QStringLiteral("TRANSACTIONID"), -1); // a new service's charge
    v.insert(QStringLiteral("PQRSFUNC"), QStringLiteral("P")); // the reporting kind the service entry asks for
    // Collects the bare names of all queries. Entries such as "DateType=2" are passed over, since
    // their value belongs to that one query and must not spread to others. The hash has no fixed
    // order, but that does not affect the result: spellings that differ only in case share one
    // key, and ValueByName gives the same value for either.
    for (const QStringList &names : ServerFunctionArgumentsLocal::QueryParameters())
        for (const QString &name : names)
            if (!name.contains(u'=') && !v.contains(name.toUpper()))
                v.insert(name.toUpper(), ServerFunctionArgumentsLocal::ValueByName(AServer, name));
    // A note of the incident the other parameters name.
    const QVariant note =
        AServer.Scalar(QStringLiteral("SELECT MIN(ID) FROM PROGRESS_NOTE WHERE INCIDENT_ID = ?"), {v.value(QStringLiteral("INCIDENTID"))});
    // Has to come after the loop, which supplies INCIDENTID for the query above and has already
    // stored a general value for ProgressNoteID that this one replaces. With that, the note and
    // the incident sent together belong together; an incident without notes gives -1.
    v.insert(QStringLiteral("PROGRESSNOTEID"), note.isNull() ? QVariant(-1) : note);
    return v;
}

// Applies the naming rules to a single name without the map. The fixed values of
// DemoFunctionValues do not apply here: "TransactionID" gives the smallest demo ID, not -1, and an
// ID is read from the database on each call.
QVariant DemoValueByName(TKalmoraServer &AServer, const QString &AName)
{
    return ServerFunctionArgumentsLocal::ValueByName(AServer, AName);
}

// Fills the forms a call may need side by side: Args for a call by position, ArgRows for functions
// that are called once per table, and Params for a query. It does not know which kind of request
// will follow; FunctionRequest picks between Args and Params.
TServerFunctionArguments FunctionArguments(const QString &AKey, const TServerFunctionValues &AValues)
{
    TServerFunctionArguments a;
    // A function without a list of its own gets the "ID" value eight times over, so with the map
    // from DemoFunctionValues it is sent eight ones.
    a.Args = ServerFunctionArgumentsLocal::PositionalCalls().value(AKey.toUpper(),
                                                                 QVariantList(8, AValues.value(QStringLiteral("ID"))));
    // Stays empty unless the key is in TableCalls; SERVICE_LOOKUP.CODEBYID gets six rows, from
    // {DIAGNOSIS, 1} to {DIVISION, 1}. FunctionRequest does not read ArgRows, so a caller that
    // wants these calls has to put each row into Args itself.
    for (const QString &table : ServerFunctionArgumentsLocal::TableCalls().value(AKey.toUpper()))
        a.ArgRows << QVariantList{table, 1};
    // Cuts off the service, so a query has the same parameters whichever service offers it. For a
    // key without a dot, indexOf gives -1 and the cut starts at 0, which keeps the whole key.
    const QString query = AKey.mid(AKey.indexOf(u'.') + 1).toUpper();
    // Parameters keep the order of the table row. A query that has no row gets none at all.
    for (const QString &entry : ServerFunctionArgumentsLocal::QueryParameters().value(query)) {
        TSOAParam p;
        // The name is the part before the first "=", or the whole entry when there is none.
        p.Name = entry.section(u'=', 0, 0);
        // A value given in the table wins over the map and is sent as text: "RemainingVisits=5"
        // sends the string "5". Taking everything after the first "=" leaves any further "="
        // inside the value. A bare name missing from AValues is sent with an invalid QVariant.
        p.Value = entry.contains(u'=') ? QVariant(entry.section(u'=', 1)) : AValues.value(p.Name.toUpper());
        a.Params << p;
    }
    return a;
}

// Functions a run must not call, each with the reason that PrintLeftOut prints. FunctionRequest
// and SendFunction do not consult this list, so a caller has to check it before sending.
const QHash<QString, QString> &SkippedFunctions()
{
    // PrintLeftOut looks these keys up without changing case, so they have to be spelled just as
    // the server's FunctionKeys gives them.
    static const QHash<QString, QString> skipped = {
        {QStringLiteral("SERVICE_SECURITY.LOGIN"), QStringLiteral("signs in; the run's own sign-in uses it")},
        {QStringLiteral("SERVICE_SECURITY.LOGOUT"), QStringLiteral("ends the session the run calls on")},
        {QStringLiteral("SERVICE_SECURITY.SETUSERPASSWORD"), QStringLiteral("would change the password the run signs in with")},
        {QStringLiteral("SERVICE_SECURITY.CHANGEPASSWORD"), QStringLiteral("would change the password the run signs in with")},
    };
    return skipped;
}

// Prints the functions of one kind that a run did not cover, in two groups: those skipped on
// purpose, with their reasons, and the rest. AWhy completes the phrase "that ..." for the second
// group, so it should begin with a verb.
void PrintLeftOut(TKalmoraServer &AServer, TKalmoraFunctionKind AKind, const QSet<QString> &ACovered, const char *AWhy)
{
    QStringList skipped, rest;
    for (const QString &key : AServer.FunctionKeys()) {
        const qsizetype dot = key.indexOf(u'.');
        // The kind comes from the server's own access entry for the function, not from its name.
        const TKalmoraFunctionKind kind = AServer.FunctionAccess(key.left(dot), key.mid(dot + 1)).Kind;
        // Asking for Read includes the reports as well, but asking for Report does not include the
        // other reads.
        const bool ofKind = kind == AKind || (AKind == TKalmoraFunctionKind::Read && kind == TKalmoraFunctionKind::Report);
        if (!ofKind || ACovered.contains(key))
            continue;
        // The covered test comes first, so a function in the skipped list that was called after
        // all is not printed as skipped.
        if (SkippedFunctions().contains(key))
            skipped << key + QStringLiteral(" (") + SkippedFunctions().value(key) + u')';
        else
            rest << key;
    }
    // Sorting makes the output independent of the order in which the server lists its functions,
    // so two runs can be compared line by line.
    skipped.sort();
    rest.sort();
    // Both lines are printed even when a group is empty, with a count of 0. The sizes are cast
    // because qsizetype may be wider than the int that %d expects.
    std::printf("left out: %d skipped: %s\n", int(skipped.size()), qPrintable(skipped.join(QStringLiteral("; "))));
    std::printf("left out: %d that %s: %s\n", int(rest.size()), AWhy, qPrintable(rest.join(QStringLiteral(", "))));
}

// Splits a "SERVICE.FUNCTION" key at its first dot and builds the request without sending it, so a
// caller can still alter it. The key must contain the dot.
TSOARequest FunctionRequest(const QString &AKey, const QString &AToken, const TServerFunctionArguments &AArgs,
                            TSOARequest::TKind AKind)
{
    const qsizetype dot = AKey.indexOf(QLatin1Char('.'));
    TSOARequest r;
    r.Kind = AKind;
    r.Service = AKey.left(dot);
    r.Func = AKey.mid(dot + 1);
    r.Token = AToken;
    // A query names its function in the statement, as "@FUNDING" for FUNDING, and carries named
    // parameters; every other kind carries the arguments by position. The half of AArgs that does
    // not fit the kind is ignored.
    if (AKind == TSOARequest::rkQuery) {
        r.Statement = QLatin1Char('@') + r.Func;
        r.Params = AArgs.Params;
    } else {
        r.Args = AArgs.Args;
    }
    return r;
}

// Sends one request through the pool and hands back the reply as it is; judging an error is left
// to callers such as ParameterFaults and RightsRefusal.
TSOAReply SendFunction(TSOAConnectionPool &APool, const QString &AKey, const QString &AToken,
                       const TServerFunctionArguments &AArgs, TSOARequest::TKind AKind)
{
    return APool.Call(FunctionRequest(AKey, AToken, AArgs, AKind));
}

// Compares the parameters a query declares with those it really handles, using two calls. The
// first adds a name that no query should accept and expects a refusal; the second sends every
// declared parameter, so the server can tell which of them were never read. An empty list means
// neither call found a fault.
QStringList ParameterFaults(TKalmoraServer &AServer, TSOAConnectionPool &APool, const QString &AKey,
                            const QString &AToken, const TServerFunctionArguments &AArgs)
{
    QStringList faults;
    TServerFunctionArguments args = AArgs;
    args.Params << TSOAParam{QStringLiteral("NoSuchParameter"), 0, 1};
    const TSOAReply stranger = SendFunction(APool, AKey, AToken, args, TSOARequest::rkQuery);
    // Only the refusal that names this parameter passes. A query that answers, or fails for some
    // other reason, is reported, because neither shows that unknown names are turned away.
    if (!stranger.ErrorText.contains(QLatin1String("Unknown parameter <NoSuchParameter>")))
        faults << AKey + QStringLiteral(" takes a parameter it does not declare: ") +
                      (stranger.Ok ? QStringLiteral("answered") : stranger.ErrorText);
    const qsizetype dot = AKey.indexOf(QLatin1Char('.'));
    // Starts again from the caller's arguments; otherwise the made-up parameter would have the
    // second call refused as well.
    args = AArgs;
    // Adds the declared parameters that the table row lacks and keeps those it has, so that values
    // chosen for the query are not replaced by general ones.
    for (const QString &name : AServer.DeclaredParameters(AKey.left(dot), AKey.mid(dot + 1))) {
        bool sent = false;
        // Compares without case because the tables write "LocationID" where a declared name may be
        // in upper case; an exact comparison would send such a parameter twice.
        for (const TSOAParam &p : std::as_const(args.Params))
            sent = sent || p.Name.compare(name, Qt::CaseInsensitive) == 0;
        if (sent)
            continue;
        // A report names its own action; any other is refused before it runs.
        const std::vector<int> actions = AServer.FunctionAccess(AKey.left(dot), AKey.mid(dot + 1)).Actions();
        // ACTIONID takes the first action the server lists for this function, since a value from
        // the naming rules could be some other action and be refused. A function without actions
        // falls back to those rules. Appending happens after the inner loop has ended, so the list
        // does not change while it is being walked.
        args.Params << TSOAParam{name, 0,
                                 name == QLatin1String("ACTIONID") && !actions.empty()
                                     ? QVariant(actions.front())
                                     : ServerFunctionArgumentsLocal::ValueByName(AServer, name)};
    }
    // Other errors in this reply are not reported here, for instance a failure over the demo
    // values themselves; only the texts below say something about the parameters.
    const TSOAReply all = SendFunction(APool, AKey, AToken, args, TSOARequest::rkQuery);
    // A call refused for naming another action or user never reached its
    // handler, so it could not show what the handler reads.
    if (all.ErrorText.contains(QLatin1String("never read")) || all.ErrorText.contains(QLatin1String("is not run as action"))
        || all.ErrorText.contains(QLatin1String("names another user")))
        faults << AKey + QStringLiteral(": ") + all.ErrorText;
    return faults;
}

// Takes one line from ParameterFaults. Lines about unread parameters are split up and merged by
// function, so several calls of one function end in a single line; all others are kept word for
// word.
void TParameterFindings::Add(const QString &AFault)
{
    // Tied to the wording of the server's message. From "S.FEE: FEE declares parameters it never
    // read: COUNTRYID, LOCATIONID." it captures the key S.FEE and the two names, without the final
    // full stop. If the message is reworded, nothing breaks visibly, but the lines land in Other
    // and are no longer merged.
    static const QRegularExpression unread(QStringLiteral("^(\\S+?): \\S+ declares parameters it never read: (.*)\\.$"));
    if (const QRegularExpressionMatch m = unread.match(AFault); m.hasMatch()) {
        // The names go into a set under the upper-case key, so a name reported by two calls is
        // held once.
        for (const QString &name : m.captured(2).split(QStringLiteral(", ")))
            Unread[m.captured(1).toUpper()].insert(name);
    } else {
        Other << AFault;
    }
}

// Puts the final list together from copies and leaves the findings unchanged, so it can be called
// at any point and again after more calls to Add.
QStringList TParameterFindings::Faults() const
{
    QStringList faults = Other;
    for (auto it = Unread.cbegin(); it != Unread.cend(); ++it) {
        QStringList names = it.value().values();
        // A set has no fixed order; sorting gives the same text for the same findings.
        names.sort();
        // A function with no names left in its set gets no line.
        if (!names.isEmpty())
            faults << it.key() + QStringLiteral(" declares parameters it never read: ") + names.join(QStringLiteral(", "));
    }
    // Other keeps each line it is given, so the same fault found by repeated calls is reduced to
    // one here.
    faults.removeDuplicates();
    return faults;
}

// Tells a refusal for lack of rights from other failures by the wording of the error, so a new
// phrase for such a refusal on the server has to be added here too. A successful reply never
// counts, whatever its text.
bool RightsRefusal(const TSOAReply &AReply)
{
    const QString text = AReply.ErrorText;
    return !AReply.Ok
           && (text.contains(QLatin1String("not allowed"), Qt::CaseInsensitive)
               || text.contains(QLatin1String("no right"), Qt::CaseInsensitive)
               || text.contains(QLatin1String("Access denied"), Qt::CaseInsensitive));
}
