/*
 * Reads schedule rows into appointments and turns the scheduling records into JSON. A row goes
 * through a field cache, which finds each column by name once and then hands the same pointers to
 * row after row. Loading runs in steps that depend on each other: the status and contact type must
 * be in place before a default colour can be chosen. Treatment plans own their weekly slots and
 * stamp each one with a parent and a plan number as it is added. The JSON methods only read their
 * record, and a plan nests the JSON of its slots inside its own.
 */
#include "KalmoraClasses.Schedule.h"
#include "DateUtils.h"

#include "DB.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraGlobals.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>

namespace {

QString Str(TKalmoraAppointmentFields &ds, const char *Name) { return ds.Field(Name)->AsString(); }
int Int(TKalmoraAppointmentFields &ds, const char *Name) { return ds.Field(Name)->AsInteger(); }
bool YN(TKalmoraAppointmentFields &ds, const char *Name) { return YNToBool(Str(ds, Name)); }
// A null column becomes an invalid QDate, so "no date" stays distinct from a real day. Stamp does
// the same for date and time.
QDate Day(TKalmoraAppointmentFields &ds, const char *Name)
{
    TField *f = ds.Field(Name);
    return f->IsNull() ? QDate() : f->AsDate();
}
QDateTime Stamp(TKalmoraAppointmentFields &ds, const char *Name)
{
    TField *f = ds.Field(Name);
    return f->IsNull() ? QDateTime() : f->AsDateTime();
}

// Writes left, top, right and bottom with the last two exclusive. QRect's right() is left + width
// - 1, hence the + 1: a QRect(10, 20, 30, 40) has right() 39 and bottom() 59 and goes out as [10,
// 20, 40, 60]. A default QRect, whose right() and bottom() are -1, gives [0, 0, 0, 0].
QJsonArray RectJson(const QRect &r) { return QJsonArray{r.left(), r.top(), r.right() + 1, r.bottom() + 1}; }

// A colour that draws as black (or was never set) gets the default.
bool DrawsBlack(TKalmoraColor c) { return c >= 0 && (c & 0x00FFFFFF) == 0; }

} // namespace

// ---------------------------------------------------------------------------
// TKalmoraAppointment

QDateTime KalmoraBookStamp(const QDateTime &AStored)
{
    if (!AStored.isValid())
        return QDateTime();
    // The stored date and time are taken as they stand and labelled as universal time, whatever
    // zone the incoming value claims. Converting the value directly would shift it from the wrong
    // zone. On a machine five hours behind UTC, a stored 14:00 comes out as 09:00.
    return QDateTime(AStored.date(), AStored.time(), QTimeZone::utc()).toLocalTime();
}

int TKalmoraAppointment::StatusImageOf(const QString &AStatus)
{
    // Only a single upper-case letter can match: "p", "PA" and an empty text all give -1. The size
    // test also has to precede at(0), which needs at least one character.
    if (AStatus.size() != 1)
        return -1;
    switch (AStatus.at(0).unicode()) {
    case 'P': return 3;
    case 'A': return 4;
    case 'C': return 5;
    case 'X': return 6;
    case 'L': return 7;
    case 'N': return 8;
    case 'H': return 24;
    case 'R': return 25;
    case 'T': return 34;
    default: return -1; // "B" (a block) has no status image either
    }
}

// Status and image index change together here, which is why both are private. Writing FStatus
// alone would leave the image of the previous status.
void TKalmoraAppointment::SetStatus(const QString &Value)
{
    FStatus = Value;
    FStatusImageIndex = StatusImageOf(Value);
}

// Looks a column up through a cache that compares the address of the name, not its letters. Pass
// literals only: a reused buffer would keep its address while its text changed. The cache holds
// plain field pointers, so it must not be used after the data set has dropped its fields.
TField *TKalmoraAppointmentFields::Field(const char *AName)
{
    // The reader asks in the same order for every row: the next entry is
    // almost always the one asked for.
    if (FNext < FFields.size() && FFields[FNext].first == AName)
        return FFields[FNext++].second;
    // This scan runs when the guess fails, notably at the start of each later row. After the first
    // row FNext equals the number of entries, so the first "ID" of row two misses, is found at
    // index 0 and sets FNext to 1. From there each request hits the guess again.
    for (size_t i = 0; i < FFields.size(); ++i)
        if (FFields[i].first == AName) {
            FNext = i + 1;
            return FFields[i].second;
        }
    // If the column is missing, this raises before anything is stored, so the cache never holds an
    // entry without its field.
    TField *f = FDataSet->FieldByName(QLatin1String(AName));
    FFields.emplace_back(AName, f);
    FNext = FFields.size();
    return f;
}

// Builds a cache for this one call, so every column is searched by name again each time. Loops
// over many rows should make one TKalmoraAppointmentFields and use the other overload.
void TKalmoraAppointment::Load(TDataSet *ds)
{
    TKalmoraAppointmentFields fields(ds);
    Load(fields);
}

// Overwrites the fields that have a column and leaves the others, such as EndDate and ClientRect,
// at whatever they held. An object reused for another row therefore keeps those from before.
void TKalmoraAppointment::Load(TKalmoraAppointmentFields &ds)
{
    // The steps read the columns in the row's order, which the field cache expects.
    LoadVisit(ds);
    Color = Int(ds, "COLOR");
    // Only the low 24 bits decide: 0 and 0x01000000 both take the default. A negative value has
    // its top bit set and is kept, even when its low bits are zero. DefaultColor reads the status
    // and contact type, so LoadVisit must have run by now.
    if (DrawsBlack(Color))
        Color = DefaultColor();
    LoadNotesAndRecurrence(ds);
    LoadResourcesAndProgress(ds);
}

void TKalmoraAppointment::LoadVisit(TKalmoraAppointmentFields &ds)
{
    ID = Int(ds, "ID");
    // Goes through the setter so that the image index follows the status of this row.
    SetStatus(Str(ds, "STATUS"));
    IncidentID = Int(ds, "INCIDENT_ID");
    ClientID = Int(ds, "CLIENT_ID");
    ContactType = Str(ds, "CONTACT_TYPE");
    ClientFirstName = Str(ds, "FIRST_NAME");
    ClientHomeEmail = Str(ds, "HOME_EMAIL");
    ClientWorkEmail = Str(ds, "WORK_EMAIL");
    WiredClientID = Int(ds, "WC_ID");
    WiredClient = YN(ds, "WC");
    Description = Str(ds, "DESCRIPTION");
    StartDate = Day(ds, "APPOINTMENT_DATE");
    StartTime = Int(ds, "START_TIME");
    Duration = Int(ds, "DURATION");
    EndTime = Int(ds, "END_TIME");
    ProviderID = Int(ds, "PROVIDER_ID");
    WiredStaffID = Int(ds, "PROVIDER_WCID");
    ProviderFirstName = Str(ds, "PROVIDER_FIRSTNAME");
    ProviderLastName = Str(ds, "PROVIDER_LASTNAME");
}

// Chooses by FStatus and ContactType, with the block test first: a row with status "B" and contact
// type "GP" takes the blocking colour. Without global settings the result is 0, and the row stays
// black.
int TKalmoraAppointment::DefaultColor() const
{
    const TKalmoraGlobalSettings *g = KalmoraCustomResources ? KalmoraCustomResources->GlobalSettings() : nullptr;
    if (!g)
        return 0;
    if (IsBlock())
        return g->DefaultBlockingColor();
    if (ContactType == QLatin1String("GP"))
        return g->DefaultGroupColor();
    return g->DefaultAppointmentColor();
}

void TKalmoraAppointment::LoadNotesAndRecurrence(TKalmoraAppointmentFields &ds)
{
    ColorID = Int(ds, "COLOR_ID");
    Notes = Str(ds, "NOTES");
    // The only stamp among these columns, and it is moved to local time here. Converting NoteDate
    // again later would shift it twice.
    NoteDate = KalmoraBookStamp(Stamp(ds, "NOTE_DATE"));
    NoteUserName = Str(ds, "NOTE_USERNAME");
    Confirmed = YN(ds, "CONFIRMED");
    RecurrenceID = Int(ds, "RECURRENCE_ID");
    ClientBillingRuleExists = YN(ds, "CLIENT_IN_BILLINGRULE");
    RecurrenceType = Str(ds, "RECURRENCE");
    RecurrenceDay = Int(ds, "RECURRENCE_DAY");
    RecurrenceWeek = Int(ds, "RECURRENCE_WEEK");
    Monday = YN(ds, "MONDAY");
    Tuesday = YN(ds, "TUESDAY");
    Wednesday = YN(ds, "WEDNESDAY");
    Thursday = YN(ds, "THURSDAY");
    Friday = YN(ds, "FRIDAY");
    Saturday = YN(ds, "SATURDAY");
    Sunday = YN(ds, "SUNDAY");
    EndDuration = Int(ds, "END_DURATION");
    EndPeriod = Str(ds, "END_PERIOD");
    // The END_DATE column belongs to ExpiryDate, not to the EndDate member, which Load does not
    // fill.
    ExpiryDate = Day(ds, "END_DATE");
}

void TKalmoraAppointment::LoadResourcesAndProgress(TKalmoraAppointmentFields &ds)
{
    ProviderResourceID = Int(ds, "PROVIDER_RESOURCEID");
    RoomResourceID = Int(ds, "ROOM_RESOURCEID");
    EquipmentResourceID = Int(ds, "EQUIPMENT_RESOURCEID");
    CheckInTime = Int(ds, "CHECKIN_TIME");
    CheckOutTime = Int(ds, "CHECKOUT_TIME");
    ClientIsDeleted = YN(ds, "CLIENT_IS_DELETED");
    ClientIsOnHold = YN(ds, "ON_HOLD");
    ClientPaymentExists = YN(ds, "CLIENTPAYMENT_DONE");
    ProgressNoteStatus = Str(ds, "PROGRESSNOTE_DONE");
    DocumentExists = YN(ds, "DOCUMENT_DONE");
    // Kept as text, like PROGRESSNOTE_DONE, although the neighbouring columns become flags.
    // Compare it with a text, not as a boolean.
    ServiceExists = Str(ds, "SERVICE_DONE");
    Emailed = YN(ds, "EMAILED");
    PhoneCalled = YN(ds, "PHONE_CALLED");
    FeeID = Int(ds, "FEE_ID");
    FutureAppointmentExists = YN(ds, "FUTURE_APPOINTMENTS");
    // Works the other way round from the Y/N flags: exactly "X" switches it off, and any other
    // text, even an empty one, leaves it on. That agrees with the member's initial value of true.
    AutoCall = Str(ds, "AUTO_CALL") != QLatin1String("X");
    LocationID = Int(ds, "LOCATION_ID");
    LocationName = Str(ds, "LOCATION_NAME");
    DoNotCountAsAvailableTime = YN(ds, "DO_NOT_COUNT_AS_AVAILABLE");
    Discharged = YN(ds, "DISCHARGED");
    TreatmentLocation = Str(ds, "TREATMENT_LOCATION");
    TreatmentLocationID = Int(ds, "TREATMENTLOCATION_ID");
    AtHome = YN(ds, "AT_HOME");
    Gender = Str(ds, "GENDER");
    BookedByClient = YN(ds, "WEB_BYCLIENT");
    TeleHealthURL = Str(ds, "TELEHEALTH_URL");
    TeleHealth = YN(ds, "TELEHEALTH");
    GroupID = Int(ds, "GROUP_ID");
    ResourceID = Int(ds, "RESOURCE_ID");
}

// Saves the four members that must survive, copies the whole object and puts them back. A member
// added to the class is thus copied without further work; one that should stay with the target
// needs a line both before and after the copy.
void TKalmoraAppointment::Assign(const TKalmoraAppointment *ASource)
{
    if (!ASource || ASource == this)
        return;
    const QDateTime noteDate = NoteDate;
    const QString noteUserName = NoteUserName;
    const bool discharged = Discharged;
    const QRect clientRect = ClientRect;
    *this = *ASource;
    NoteDate = noteDate;
    NoteUserName = noteUserName;
    Discharged = discharged;
    ClientRect = clientRect;
}

// QJsonObject keeps its keys sorted, so the order in this list has no effect on the output. Each
// key must be unique, as a repeated one would replace the earlier value. NoteDate is local time
// after Load, and Qt's ISO form of local time carries no offset; an invalid stamp goes out as an
// empty text.
QJsonObject TKalmoraAppointment::ToJson() const
{
    return QJsonObject{
        {"ID", ID}, {"Status", FStatus}, {"IncidentID", IncidentID}, {"ClientID", ClientID},
        {"ContactType", ContactType}, {"ClientFirstName", ClientFirstName}, {"ClientHomeEmail", ClientHomeEmail},
        {"ClientWorkEmail", ClientWorkEmail}, {"WiredClientID", WiredClientID}, {"WiredClient", WiredClient},
        {"Description", Description}, {"StartDate", IsoDateText(StartDate)}, {"StartTime", StartTime},
        {"Duration", Duration}, {"EndTime", EndTime}, {"EndDate", IsoDateText(EndDate)}, {"ProviderID", ProviderID},
        {"WiredStaffID", WiredStaffID}, {"ProviderFirstName", ProviderFirstName},
        {"ProviderLastName", ProviderLastName}, {"Color", Color}, {"ColorID", ColorID}, {"Notes", Notes},
        {"NoteDate", NoteDate.isValid() ? NoteDate.toString(Qt::ISODate) : QString()},
        {"NoteUserName", NoteUserName}, {"Confirmed", Confirmed}, {"RecurrenceID", RecurrenceID},
        {"ClientBillingRuleExists", ClientBillingRuleExists}, {"RecurrenceType", RecurrenceType},
        {"RecurrenceDay", RecurrenceDay}, {"RecurrenceWeek", RecurrenceWeek}, {"Monday", Monday},
        {"Tuesday", Tuesday}, {"Wednesday", Wednesday}, {"Thursday", Thursday}, {"Friday", Friday},
        {"Saturday", Saturday}, {"Sunday", Sunday}, {"EndDuration", EndDuration}, {"EndPeriod", EndPeriod},
        {"ExpiryDate", IsoDateText(ExpiryDate)}, {"ProviderResourceID", ProviderResourceID},
        {"RoomResourceID", RoomResourceID}, {"EquipmentResourceID", EquipmentResourceID},
        {"CheckInTime", CheckInTime}, {"CheckOutTime", CheckOutTime}, {"ClientIsDeleted", ClientIsDeleted},
        {"ClientIsOnHold", ClientIsOnHold}, {"ClientPaymentExists", ClientPaymentExists},
        {"ProgressNoteStatus", ProgressNoteStatus}, {"DocumentExists", DocumentExists},
        {"ServiceExists", ServiceExists}, {"Emailed", Emailed}, {"PhoneCalled", PhoneCalled}, {"FeeID", FeeID},
        {"FutureAppointmentExists", FutureAppointmentExists}, {"AutoCall", AutoCall}, {"LocationID", LocationID},
        {"LocationName", LocationName}, {"DoNotCountAsAvailableTime", DoNotCountAsAvailableTime},
        {"Discharged", Discharged}, {"TreatmentLocation", TreatmentLocation},
        {"TreatmentLocationID", TreatmentLocationID}, {"AtHome", AtHome}, {"Gender", Gender},
        {"BookedByClient", BookedByClient}, {"TeleHealthURL", TeleHealthURL}, {"TeleHealth", TeleHealth},
        {"GroupID", GroupID}, {"ResourceID", ResourceID}, {"ClientRect", RectJson(ClientRect)},
        {"StatusImageIndex", FStatusImageIndex}};
}

// ---------------------------------------------------------------------------
// Book columns and rows, free times

QJsonObject TKalmoraTimeSlot::ToJson() const
{
    // Time goes out as minutes after midnight, 570 for half past nine, and both colours as plain
    // integers.
    return QJsonObject{{"Time", Time}, {"Color", Color}, {"ApptColor", ApptColor}};
}

QJsonObject TKalmoraResourceSchedule::ToJson() const
{
    // A note that has not been drawn yet has an empty rectangle and is written as [0, 0, 0, 0].
    return QJsonObject{{"ResourceID", ResourceID}, {"ResourceName", ResourceName}, {"ProviderID", ProviderID},
                       {"ScheduleDate", IsoDateText(ScheduleDate)}, {"StartTime", StartTime}, {"EndTime", EndTime},
                       {"LocationID", LocationID}, {"TimeSheetID", TimeSheetID},
                       {"SchedulingNoteID", SchedulingNoteID}, {"SchedulingNote", SchedulingNote},
                       {"SchedulingNoteRect", RectJson(SchedulingNoteRect)}, {"Group", Group},
                       {"GroupID", GroupID}, {"WiredClientStaffID", WiredClientStaffID},
                       {"InsigApiToken", InsigApiToken}, {"VirtualLink", VirtualLink}, {"FirstName", FirstName},
                       {"LastName", LastName}};
}

QJsonObject TKalmoraAvailableSchedule::ToJson() const
{
    return QJsonObject{{"ResourceID", ResourceID}, {"ResourceName", ResourceName},
                       {"AvailableDate", IsoDateText(AvailableDate)}, {"DayOfWeek", DayOfWeek},
                       {"AvailableTime", AvailableTime}, {"LocationID", LocationID}, {"LocationName", LocationName},
                       {"ResourceType", ResourceType}, {"Duration", Duration}, {"Ordinal", Ordinal},
                       {"StartDate", IsoDateText(StartDate)}, {"EndDate", IsoDateText(EndDate)}};
}

// ---------------------------------------------------------------------------
// Treatment plans

QJsonObject TKalmoraTreatmentPlanSchedule::ToJson() const
{
    // The parent pointer is left out: the plan's own JSON already contains its slots, and
    // following the pointer back would never end. TreatmentPlanID carries the link instead.
    return QJsonObject{{"ID", ID}, {"TreatmentPlanID", TreatmentPlanID}, {"IncidentID", IncidentID},
                       {"ClientID", ClientID}, {"ExpiryDate", IsoDateText(ExpiryDate)}, {"FeeID", FeeID},
                       {"FeeDescription", FeeDescription}, {"FeeTypeID", FeeTypeID}, {"DayOfWeek", DayOfWeek},
                       {"TimeOfDay", TimeOfDay}, {"Duration", Duration}, {"ProviderID", ProviderID},
                       {"ProviderName", ProviderName}, {"ServiceLocationID", ServiceLocationID},
                       {"TreatmentLocationID", TreatmentLocationID}, {"LocationName", LocationName},
                       {"LocationArea", LocationArea}, {"LocationStreet", LocationStreet},
                       {"LocationPhone", LocationPhone}, {"PayorID", PayorID}, {"PayorName", PayorName},
                       {"Scheduled", Scheduled}, {"ContactType", ContactType}, {"ClientName", ClientName},
                       {"Deleted", Deleted}, {"GroupType", GroupType}, {"AtHome", AtHome}, {"Pending", Pending}};
}

TKalmoraTreatmentPlan::TKalmoraTreatmentPlan() = default;
// The slots die with the plan, so pointers taken from GetSchedules must not be used after it.
TKalmoraTreatmentPlan::~TKalmoraTreatmentPlan() { Clear(); }

void TKalmoraTreatmentPlan::AddSchedule(TKalmoraTreatmentPlanSchedule *ATreatmentPlanSchedule)
{
    // Ownership passes at this point. The caller must not delete the slot afterwards or add the
    // same pointer twice, since two owners would each delete it.
    AddSchedule(std::unique_ptr<TKalmoraTreatmentPlanSchedule>(ATreatmentPlanSchedule));
}

void TKalmoraTreatmentPlan::AddSchedule(std::unique_ptr<TKalmoraTreatmentPlanSchedule> ATreatmentPlanSchedule)
{
    if (!ATreatmentPlanSchedule)
        return;
    ATreatmentPlanSchedule->FParent = this;
    // The number is copied once, at the moment of adding. Set the plan's ID first: if it is still
    // 0 here and becomes 12 later, the slot keeps 0. The parent pointer stays good because a plan
    // can be neither copied nor moved.
    ATreatmentPlanSchedule->TreatmentPlanID = ID;
    FSchedules.push_back(std::move(ATreatmentPlanSchedule));
}

// Returns a borrowed pointer, valid until Clear or the end of the plan. With three slots, 0 to 2
// are answered, while -1 and 3 give nullptr. The negative test must come before the cast to
// size_t, which would turn -1 into a huge index.
TKalmoraTreatmentPlanSchedule *TKalmoraTreatmentPlan::GetSchedules(int AIndex) const
{
    if (AIndex < 0 || AIndex >= ScheduleCount())
        return nullptr;
    return FSchedules[size_t(AIndex)].get();
}

// Destroys the slots only; the plan's own fields, its ID among them, stay as they are.
void TKalmoraTreatmentPlan::Clear() { FSchedules.clear(); }

QJsonObject TKalmoraTreatmentPlan::ToJson() const
{
    // Slots are written in the order they were added. A plan without slots still gets "Schedules",
    // as an empty array.
    QJsonArray schedules;
    for (const auto &s : FSchedules)
        schedules.append(s->ToJson());
    return QJsonObject{{"ID", ID}, {"IncidentID", IncidentID}, {"ClientID", ClientID}, {"ContactType", ContactType},
                       {"Duration", Duration}, {"DurationPeriod", DurationPeriod}, {"PayorID", PayorID},
                       {"PayorName", PayorName}, {"StartDate", IsoDateText(StartDate)},
                       {"ExpiryDate", IsoDateText(ExpiryDate)}, {"FeeTypeID", FeeTypeID},
                       {"FeeTypeDescription", FeeTypeDescription}, {"Actived", Actived}, {"Scheduled", Scheduled},
                       {"IEP", IEP}, {"EffectiveDate", IsoDateText(EffectiveDate)}, {"Deleted", Deleted},
                       {"FeeID", FeeID}, {"FeeCode", FeeCode}, {"ReferenceNo", ReferenceNo}, {"Comments", Comments},
                       {"ContractStartDate", IsoDateText(ContractStartDate)},
                       {"ContractEndDate", IsoDateText(ContractEndDate)}, {"Visits", Visits},
                       {"UsedVisits", UsedVisits}, {"Units", Units}, {"UsedUnits", UsedUnits},
                       {"LocationID", LocationID}, {"Schedules", schedules}};
}

// ---------------------------------------------------------------------------
// Body map

void TKalmoraBodyMap::Clear()
{
    // Zero would be a real position, the left or top edge of the picture, so -1 stands for "not
    // placed". The ID, symptoms and description are not reset: a mark that is reused for something
    // else needs those set by hand.
    XRatio = -1.0;
    YRatio = -1.0;
    PainLevel = -1;
    HowOften = 0;
}

QJsonObject TKalmoraBodyMap::ToJson() const
{
    // An unplaced mark is written with its -1 values rather than left out, so a reader has to test
    // for them before scaling to a picture.
    return QJsonObject{{"ID", ID},
                       {"XRatio", XRatio},
                       {"YRatio", YRatio},
                       {"PainLevel", PainLevel},
                       {"SymptomSharp", SymptomSharp},
                       {"SymptomDullAche", SymptomDullAche},
                       {"SymptomNumb", SymptomNumb},
                       {"SymptomShooting", SymptomShooting},
                       {"SymptomBurning", SymptomBurning},
                       {"SymptomTingling", SymptomTingling},
                       {"HowOften", HowOften},
                       {"Description", Description}};
}
