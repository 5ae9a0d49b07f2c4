// The booking, rate and incident requests every screen shares.
#include "Shell/KalmoraModule.h"

#include "DB.h"
#include "FieldValue.h"
#include "KalmoraClasses.User.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"
#include "Modules/OrbelCustomModule.h"
#include "OrderedJson.h"
#include "Variants.h"
#include "LocaleFormat.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <cmath>
#include <memory>

namespace KalmoraModuleBookingLocal {

// The server counts whole days; the time of day is dropped, not rounded.
qint64 WholeDays(double ADate)
{
    // Truncation goes towards zero, so 45000.75 becomes 45000 and -1.5 becomes -1. NaN and the
    // infinities have no whole part to convert and become 0.
    return std::isfinite(ADate) ? qint64(std::trunc(ADate)) : 0;
}

// The flags are ordered Monday first, so ADays[0] becomes "monday" and ADays[6] becomes "sunday".
// Taking the array by reference fixes its size at 7, so a shorter list of variables cannot be
// passed in its place by pointer.
void AddWeekdays(TOrderedJsonObject &AObject, const bool (&ADays)[7])
{
    static const char *const names[7] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
    for (int i = 0; i < 7; ++i)
        AObject.Add(QString::fromLatin1(names[i]), ADays[i]);
}

// When a booking starts, how long it lasts and when its series ends.
void AddTimes(TOrderedJsonObject &AObject, double AStartDate, double AEndDate, int AStartTime, int ADuration,
              double AExpiryDate, const QString &AEndPeriod, int AEndDuration)
{
    // The three dates pass through WholeDays, while the start time and the duration go out exactly
    // as the caller gave them. A start date of 45000.75 with AStartTime 540 therefore sends 45000
    // and 540: the fraction of the date never turns into a time.
    AObject.Add(QStringLiteral("startdate"), WholeDays(AStartDate))
        .Add(QStringLiteral("enddate"), WholeDays(AEndDate))
        .Add(QStringLiteral("starttime"), AStartTime)
        .Add(QStringLiteral("duration"), ADuration)
        .Add(QStringLiteral("expirydate"), WholeDays(AExpiryDate))
        .Add(QStringLiteral("endperiod"), AEndPeriod)
        .Add(QStringLiteral("endduration"), AEndDuration);
}

// The provider, room and equipment booked, and how the booking repeats.
void AddResourcesAndRecurrence(TOrderedJsonObject &AObject, int APResourceID, int ARResourceID, int AEResourceID,
                               const QString &ARecurrenceType, int ARecurrenceDay, int ARecurrenceWeek,
                               const bool (&ADays)[7])
{
    // The three resource numbers are sent even when a booking uses only some of them. Nothing is
    // checked or left out here, so whatever value the screen uses for an absent room or device
    // reaches the service unchanged.
    AObject.Add(QStringLiteral("presourceid"), APResourceID)
        .Add(QStringLiteral("rresourceid"), ARResourceID)
        .Add(QStringLiteral("eresourceid"), AEResourceID)
        .Add(QStringLiteral("recurrencetype"), ARecurrenceType)
        .Add(QStringLiteral("recurrenceday"), ARecurrenceDay)
        .Add(QStringLiteral("recurrenceweek"), ARecurrenceWeek);
    // The weekday flags are written for each recurrence type, not only for weekly series, so the
    // request has the same set of keys every time.
    AddWeekdays(AObject, ADays);
}

} // namespace KalmoraModuleBookingLocal

// Collects the whole booking in one JSON object and passes it to the schedule service as a single
// argument, then returns the answer as text. The parts shared with AddBlocking come from AddTimes
// and AddResourcesAndRecurrence, so a key added there changes both requests. The argument list is
// long and its types convert into each other silently; a swapped pair of numbers or flags still
// compiles, so check calls position by position.
QString TKalmoraModuleForm::AddAppointment(
    int LocationID, int IncidentID, double StartDate, double EndDate, int StartTime, int Duration, bool Confirmed,
    int ColorID, int FeeID, int TreatmentPlanScheduleID, int WaitingListID, const QString &Status, const QString &Notes,
    int PResourceID, int RResourceID, int EResourceID, const QString &RecurrenceType, int RecurrenceDay,
    int RecurrenceWeek, bool Monday, bool Tuesday, bool Wednesday, bool Thursday, bool Friday, bool Saturday,
    bool Sunday, int EndDuration, const QString &EndPeriod, double ExpiryDate, const QString &BookOption,
    bool CopyNotes, int TreatmentLocationID, bool AtHome, bool Telehealth)
{
    using namespace KalmoraModuleBookingLocal;
    TOrderedJsonObject o;
    o.Add(QStringLiteral("incidentid"), IncidentID).Add(QStringLiteral("locationid"), LocationID);
    AddTimes(o, StartDate, EndDate, StartTime, Duration, ExpiryDate, EndPeriod, EndDuration);
    o.Add(QStringLiteral("confirmed"), Confirmed)
        .Add(QStringLiteral("colorid"), ColorID)
        .Add(QStringLiteral("feeid"), FeeID)
        .Add(QStringLiteral("treatmentplanscheduleid"), TreatmentPlanScheduleID)
        .Add(QStringLiteral("waitinglistid"), WaitingListID)
        .Add(QStringLiteral("status"), Status)
        .Add(QStringLiteral("notes"), Notes);
    // The braces must list the days from Monday to Sunday, since AddWeekdays names them by
    // position alone.
    AddResourcesAndRecurrence(o, PResourceID, RResourceID, EResourceID, RecurrenceType, RecurrenceDay, RecurrenceWeek,
                              {Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday});
    o.Add(QStringLiteral("bookoption"), BookOption)
        .Add(QStringLiteral("copynotes"), CopyNotes)
        .Add(QStringLiteral("treatmentlocationid"), TreatmentLocationID)
        .Add(QStringLiteral("athome"), AtHome)
        .Add(QStringLiteral("telehealth"), Telehealth);
    return VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("AddAppointment"), {o.ToJson()}));
}

// Works like AddAppointment but books time without an incident, so it sends a description in place
// of the incident, the status and the confirmation. StartTime stands before StartDate here,
// whereas AddAppointment takes both dates first; a call copied from one to the other compiles with
// the values mixed up.
QString TKalmoraModuleForm::AddBlocking(int LocationID, int StartTime, double StartDate, double EndDate, int Duration,
                                        const QString &Description, int ColorID, int FeeID, const QString &Notes,
                                        int PResourceID, int RResourceID, int EResourceID,
                                        const QString &RecurrenceType, int RecurrenceDay, int RecurrenceWeek,
                                        bool Monday, bool Tuesday, bool Wednesday, bool Thursday, bool Friday,
                                        bool Saturday, bool Sunday, int EndDuration, const QString &EndPeriod,
                                        double ExpiryDate, const QString &BookOption, bool DoNotCountAsAvailableTime,
                                        bool CopyNotes)
{
    using namespace KalmoraModuleBookingLocal;
    TOrderedJsonObject o;
    o.Add(QStringLiteral("locationid"), LocationID);
    AddTimes(o, StartDate, EndDate, StartTime, Duration, ExpiryDate, EndPeriod, EndDuration);
    o.Add(QStringLiteral("description"), Description)
        .Add(QStringLiteral("colorid"), ColorID)
        .Add(QStringLiteral("feeid"), FeeID)
        .Add(QStringLiteral("notes"), Notes);
    AddResourcesAndRecurrence(o, PResourceID, RResourceID, EResourceID, RecurrenceType, RecurrenceDay, RecurrenceWeek,
                              {Monday, Tuesday, Wednesday, Thursday, Friday, Saturday, Sunday});
    o.Add(QStringLiteral("bookoption"), BookOption)
        .Add(QStringLiteral("donotcountasavailabletime"), DoNotCountAsAvailableTime)
        .Add(QStringLiteral("copynotes"), CopyNotes);
    return VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("AddBlocking"), {o.ToJson()}));
}

// Asks for the rate of one fee and returns the "RATE" column, with the further amounts and flags
// in the reference arguments. Only the row the query opens on is read. When there is no dataset or
// no row, the result is a default Currency, which a caller cannot tell apart from a rate of that
// same value.
Currency TKalmoraModuleForm::GetIncidentRate(int IncidentID, int FeePackageID, int FeeID, int Duration, int Visits,
                                             int Quantity, Currency Units, int PayorID, const QVariant &Rate,
                                             Currency &Rate4, Currency &RateUnits, Currency &HourlyRate,
                                             bool &Special, int &ExtensionTypeID)
{
    // The outputs are set before the query runs, so a caller never sees values left from an
    // earlier call when the query brings nothing. -1 stands for no extension type.
    Rate4 = RateUnits = HourlyRate = Currency();
    Special = false;
    ExtensionTypeID = -1;
    Currency result;
    // Names and values are matched by position. The order is not that of this method's own
    // parameters: Rate is fourth in both lists although it comes after PayorID in the signature,
    // so a new parameter must go into the same place in both.
    std::unique_ptr<TDataSet> ds(OpenQuery(
        QLatin1String(KalmoraServiceNames::Operation), QStringLiteral("INCIDENT_RATE"),
        {QStringLiteral("IncidentID"), QStringLiteral("FeePackageID"), QStringLiteral("FeeID"), QStringLiteral("Rate"),
         QStringLiteral("Duration"), QStringLiteral("Visits"), QStringLiteral("Quantity"), QStringLiteral("Units"),
         QStringLiteral("PayorID")},
        {IncidentID, FeePackageID, FeeID, Rate, Duration, Visits, Quantity, CurrencyToVariant(Units), PayorID}));
    if (!ds || ds->IsEmpty())
        return result;
    result = FieldValue::Money(ds.get(), "RATE");
    Rate4 = FieldValue::Money(ds.get(), "RATE_4");
    RateUnits = FieldValue::Money(ds.get(), "RATE_UNITS");
    HourlyRate = FieldValue::Money(ds.get(), "HOURLY_RATE");
    // The flag is read as text and accepts "Y", "TRUE" and "1" in either case, with blanks around
    // it ignored: " y " gives true, "N" and an empty field give false. A result without the column
    // leaves it false.
    if (TField *f = ds->FindField(QStringLiteral("SPECIAL"))) {
        const QString text = f->AsString().trimmed().toUpper();
        Special = text == QLatin1String("Y") || text == QLatin1String("TRUE") || text == QLatin1String("1");
    }
    // The null check keeps -1 for a row without an extension type; reading the field regardless
    // could turn the missing value into a number.
    if (TField *f = ds->FindField(QStringLiteral("EXTENSIONTYPE_ID")); f && !f->IsNull())
        ExtensionTypeID = f->AsInteger();
    return result;
}

// Sends the discharged flag as Y/N text and adds this client's short date format to the arguments.
// The service gets the client before the location, the reverse of the order in this signature.
QString TKalmoraModuleForm::ClientActiveIncidents(int LocationID, int ClientID, bool ShowDischarged)
{
    return VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("ClientActiveIncidents"),
                             {ClientID, BoolToYN(ShowDischarged), LocationID,
                              FormatSettings().ShortDateFormat}));
}

// Opens the appointment finder with the search already filled in. It does nothing, and gives no
// message, when the user lacks access to the finder at the location.
void TKalmoraModuleForm::FindAppointment(int ClientID, int LocationID, int IncidentID, int TreatmentPlanScheduleID,
                                         int WaitingListID, bool NoAvailableTimes)
{
    constexpr int FinderModuleID = KalmoraActionRights::FindAppointments;
    // A location of 0 or below means the one the user signed in to. This must come before the
    // rights check, which is made for that location. Without a signed-in user it becomes -1, and
    // Granted then answers false, so the finder stays closed.
    if (LocationID <= 0)
        LocationID = LoginUser() ? LoginUser()->LoginLocationID() : -1;
    if (!Granted(FinderModuleID, KALMORA_PERMISSION_ACCESS, LocationID))
        return;
    // Each name belongs to the value at the same position in the second list, and the launched
    // module receives them as such pairs.
    Launch(FinderModuleID, 0,
           {QStringLiteral("LocationID"), QStringLiteral("ClientID"), QStringLiteral("IncidentID"),
            QStringLiteral("TreatmentPlanScheduleID"), QStringLiteral("WaitingListID"),
            QStringLiteral("NoAvailableTimes")},
           {LocationID, ClientID, IncidentID, TreatmentPlanScheduleID, WaitingListID, NoAvailableTimes});
}

void TKalmoraModuleForm::ShowConflictAppointments(const QString &ResourceName, const QString &ConflictAppts)
{
    Launch(QStringLiteral("ConflictAppts"), {QStringLiteral("ResourceName"), QStringLiteral("ConflictAppts")},
           {ResourceName, ConflictAppts});
}
