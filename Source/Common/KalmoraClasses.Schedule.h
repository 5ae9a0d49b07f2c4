// Plain records the scheduling screens and the client record pass around: an
// appointment or time block read from a schedule row, one column and one row
// of the appointment book, one free time found, an incident's treatment plan
// with its weekly slots and one mark on a body map.
//
// Times of day are whole minutes after midnight; an appointment ends at its
// start plus its duration.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QRect>
#include <QString>
#include <memory>
#include <vector>

class QJsonObject;
class TDataSet;
class TField;

// Windows colour value (0x00BBGGRR).
using TKalmoraColor = int;

// The fields of one result set as the appointment reads them, each looked up
// by name once for all the set's rows (a book loads thousands of rows).
class TKalmoraAppointmentFields
{
public:
    explicit TKalmoraAppointmentFields(TDataSet *ADataSet) : FDataSet(ADataSet) {}
    // Raises, as FieldByName does, for a field the set lacks.
    TField *Field(const char *AName);

private:
    TDataSet *FDataSet;
    // keyed by the name's address: the reader's names are literals
    std::vector<std::pair<const char *, TField *>> FFields;
    size_t FNext = 0;
};

// A stamp of the book as the server keeps it (universal time, written
// without a zone) in local time; invalid for none.
QDateTime KalmoraBookStamp(const QDateTime &AStored);

class TKalmoraAppointment
{
public:
    // Image of a status letter in the schedule image list; -1 for a block
    // and for letters it has no image for.
    static int StatusImageOf(const QString &AStatus);

    // Fills the fields from the current row of a schedule query. A row
    // without a colour of its own takes the global settings' default colour
    // of blocks, group sessions or appointments.
    void Load(TDataSet *ds);
    // The same for row after row of one set.
    void Load(TKalmoraAppointmentFields &ds);
    // Copies everything but who wrote the notes and when, the discharge flag
    // and where the book drew it; nothing for nullptr.
    void Assign(const TKalmoraAppointment *ASource);
    QJsonObject ToJson() const;

    QString Status() const { return FStatus; }
    void SetStatus(const QString &Value);
    int StatusImageIndex() const { return FStatusImageIndex; }
    bool IsBlock() const { return FStatus == QLatin1String("B"); }

    int ID = 0;
    int IncidentID = 0;
    int ClientID = 0;
    QString ContactType;
    QString ClientFirstName;
    QString ClientHomeEmail;
    QString ClientWorkEmail;
    int WiredClientID = 0;
    bool WiredClient = false;
    QString Description;
    QDate StartDate;
    int StartTime = 0;
    int Duration = 0;
    int EndTime = 0;
    QDate EndDate;
    int ProviderID = 0;
    int WiredStaffID = 0;
    QString ProviderFirstName;
    QString ProviderLastName;
    TKalmoraColor Color = 0;
    int ColorID = 0;
    QString Notes;
    QDateTime NoteDate;
    QString NoteUserName;
    bool Confirmed = false;
    int RecurrenceID = 0;
    bool ClientBillingRuleExists = false;
    QString RecurrenceType;
    int RecurrenceDay = 0;
    int RecurrenceWeek = 0;
    bool Monday = false;
    bool Tuesday = false;
    bool Wednesday = false;
    bool Thursday = false;
    bool Friday = false;
    bool Saturday = false;
    bool Sunday = false;
    int EndDuration = 0;
    QString EndPeriod;
    QDate ExpiryDate;
    int ProviderResourceID = 0;
    int RoomResourceID = 0;
    int EquipmentResourceID = 0;
    int CheckInTime = 0;
    int CheckOutTime = 0;
    bool ClientIsDeleted = false;
    bool ClientIsOnHold = false;
    bool ClientPaymentExists = false;
    QString ProgressNoteStatus;
    bool DocumentExists = false;
    QString ServiceExists;
    bool Emailed = false;
    bool PhoneCalled = false;
    int FeeID = 0;
    bool FutureAppointmentExists = false;
    bool AutoCall = true;
    int LocationID = 0;
    QString LocationName;
    bool DoNotCountAsAvailableTime = false;
    bool Discharged = false;
    QString TreatmentLocation;
    int TreatmentLocationID = 0;
    bool AtHome = false;
    QString Gender;
    bool BookedByClient = false;
    QString TeleHealthURL;
    bool TeleHealth = false;
    int GroupID = 0;
    int ResourceID = 0;
    QRect ClientRect;

private:
    // Steps of Load.
    void LoadVisit(TKalmoraAppointmentFields &ds);
    int DefaultColor() const;
    void LoadNotesAndRecurrence(TKalmoraAppointmentFields &ds);
    void LoadResourcesAndProgress(TKalmoraAppointmentFields &ds);

    QString FStatus;
    int FStatusImageIndex = -1;
};

// One row of the appointment book.
class TKalmoraTimeSlot
{
public:
    QJsonObject ToJson() const;

    int Time = 0;
    TKalmoraColor Color = 0;
    TKalmoraColor ApptColor = 0;
};

// One column of the appointment book: a resource on a date.
class TKalmoraResourceSchedule
{
public:
    QJsonObject ToJson() const;

    int ResourceID = 0;
    QString ResourceName;
    int ProviderID = 0;
    QDate ScheduleDate;
    int StartTime = 0;
    int EndTime = 0;
    int LocationID = 0;
    int TimeSheetID = 0;
    int SchedulingNoteID = 0;
    QString SchedulingNote;
    QRect SchedulingNoteRect; // empty until the note is drawn
    QString Group;
    int GroupID = 0;
    int WiredClientStaffID = 0;
    QString InsigApiToken;
    QString VirtualLink;
    QString FirstName;
    QString LastName;
};

// One free time found by the free-time search.
class TKalmoraAvailableSchedule
{
public:
    QJsonObject ToJson() const;

    int ResourceID = 0;
    QString ResourceName;
    QDate AvailableDate;
    int DayOfWeek = 0;
    int AvailableTime = 0;
    int LocationID = 0;
    QString LocationName;
    QString ResourceType;
    int Duration = 0;
    int Ordinal = 0;
    QDate StartDate;
    QDate EndDate;
};

class TKalmoraTreatmentPlan;

// One weekly slot of a treatment plan.
class TKalmoraTreatmentPlanSchedule
{
public:
    QJsonObject ToJson() const;
    TKalmoraTreatmentPlan *Parent() const { return FParent; }

    int ID = 0;
    int TreatmentPlanID = 0;
    int IncidentID = 0;
    int ClientID = 0;
    QDate ExpiryDate;
    int FeeID = 0;
    QString FeeDescription;
    int FeeTypeID = 0;
    int DayOfWeek = 0;
    int TimeOfDay = 0;
    int Duration = 0;
    int ProviderID = 0;
    QString ProviderName;
    int ServiceLocationID = 0;
    int TreatmentLocationID = 0;
    QString LocationName;
    QString LocationArea;
    QString LocationStreet;
    QString LocationPhone;
    int PayorID = 0;
    QString PayorName;
    bool Scheduled = false;
    QString ContactType;
    QString ClientName;
    bool Deleted = false;
    QString GroupType;
    bool AtHome = false;
    bool Pending = false;

private:
    friend class TKalmoraTreatmentPlan;
    TKalmoraTreatmentPlan *FParent = nullptr;
};

// An incident's treatment plan; owns its schedules.
class TKalmoraTreatmentPlan
{
public:
    TKalmoraTreatmentPlan();
    ~TKalmoraTreatmentPlan();
    TKalmoraTreatmentPlan(const TKalmoraTreatmentPlan &) = delete;
    TKalmoraTreatmentPlan &operator=(const TKalmoraTreatmentPlan &) = delete;

    // Takes ownership; nothing for nullptr.
    void AddSchedule(TKalmoraTreatmentPlanSchedule *ATreatmentPlanSchedule);
    void AddSchedule(std::unique_ptr<TKalmoraTreatmentPlanSchedule> ATreatmentPlanSchedule);
    // nullptr outside 0..ScheduleCount-1.
    TKalmoraTreatmentPlanSchedule *GetSchedules(int AIndex) const;
    int ScheduleCount() const { return int(FSchedules.size()); }
    void Clear();
    QJsonObject ToJson() const;

    int ID = 0;
    int IncidentID = 0;
    int ClientID = 0;
    QString ContactType;
    int Duration = 0;
    QString DurationPeriod;
    int PayorID = 0;
    QString PayorName;
    QDate StartDate;
    QDate ExpiryDate;
    int FeeTypeID = 0;
    QString FeeTypeDescription;
    bool Actived = true;
    bool Scheduled = false;
    bool IEP = false;
    QDate EffectiveDate;
    bool Deleted = false;
    int FeeID = 0;
    QString FeeCode;
    QString ReferenceNo;
    QString Comments;
    QDate ContractStartDate;
    QDate ContractEndDate;
    int Visits = 0;
    int UsedVisits = 0;
    int Units = 0;
    int UsedUnits = 0;
    int LocationID = 0;

private:
    std::vector<std::unique_ptr<TKalmoraTreatmentPlanSchedule>> FSchedules;
};

// One mark on a body drawing.
class TKalmoraBodyMap
{
public:
    TKalmoraBodyMap() { Clear(); }
    // Not placed, no pain level, no frequency; the rest stays.
    void Clear();
    QJsonObject ToJson() const;

    int ID = 0;
    double XRatio = -1.0; // fraction of the picture's width
    double YRatio = -1.0; // fraction of the picture's height
    int PainLevel = -1;
    bool SymptomSharp = false;
    bool SymptomDullAche = false;
    bool SymptomNumb = false;
    bool SymptomShooting = false;
    bool SymptomBurning = false;
    bool SymptomTingling = false;
    int HowOften = 0;
    QString Description;
};
