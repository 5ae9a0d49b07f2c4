// Appointment rows, treatment plans, body-map marks, transaction trees and
// payments.
#include "FakeResources.h"
#include "KalmoraClasses.Charges.h"
#include "KalmoraClasses.Schedule.h"
#include "Finally.h"
#include "MemTable.h"

#include <ctime>
#include <gtest/gtest.h>

#include <map>

namespace {

// AppointmentRow defines each of these columns, so Load finds them even when a test gives them no
// value. A column that Load starts to read has to be added here or to the text columns.
const char *const IntColumns[] = {
    "ID", "INCIDENT_ID", "CLIENT_ID", "WC_ID", "START_TIME", "DURATION", "END_TIME", "PROVIDER_ID", "PROVIDER_WCID",
    "COLOR", "COLOR_ID", "RECURRENCE_ID", "RECURRENCE_DAY", "RECURRENCE_WEEK", "END_DURATION",
    "PROVIDER_RESOURCEID", "ROOM_RESOURCEID", "EQUIPMENT_RESOURCEID", "CHECKIN_TIME", "CHECKOUT_TIME", "FEE_ID",
    "LOCATION_ID", "TREATMENTLOCATION_ID", "GROUP_ID", "RESOURCE_ID"};
const char *const TextColumns[] = {
    "STATUS", "CONTACT_TYPE", "FIRST_NAME", "HOME_EMAIL", "WORK_EMAIL", "WC", "DESCRIPTION", "PROVIDER_FIRSTNAME",
    "PROVIDER_LASTNAME", "NOTES", "NOTE_USERNAME", "CONFIRMED", "CLIENT_IN_BILLINGRULE", "RECURRENCE", "MONDAY",
    "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY", "END_PERIOD", "CLIENT_IS_DELETED", "ON_HOLD",
    "CLIENTPAYMENT_DONE", "PROGRESSNOTE_DONE", "DOCUMENT_DONE", "SERVICE_DONE", "EMAILED", "PHONE_CALLED",
    "FUTURE_APPOINTMENTS", "AUTO_CALL", "LOCATION_NAME", "DO_NOT_COUNT_AS_AVAILABLE", "DISCHARGED",
    "TREATMENT_LOCATION", "AT_HOME", "GENDER", "WEB_BYCLIENT", "TELEHEALTH_URL", "TELEHEALTH"};

// One schedule row with the given values; every other column is Null.
std::unique_ptr<TMemTable> AppointmentRow(const std::map<QString, QVariant> &values)
{
    auto t = std::make_unique<TMemTable>();
    for (const char *n : IntColumns)
        t->FieldDefs().Add(QLatin1String(n), ftInteger);
    for (const char *n : TextColumns)
        t->FieldDefs().Add(QLatin1String(n), ftString, 1024);
    t->FieldDefs().Add("APPOINTMENT_DATE", ftDateTime);
    t->FieldDefs().Add("END_DATE", ftDate);
    t->FieldDefs().Add("NOTE_DATE", ftDateTime);
    t->CreateDataSet();
    t->Append();
    // Filled between Append and Post, so that a column not named in the map stays Null in the
    // stored row.
    for (const auto &[name, value] : values)
        t->FieldByName(name)->SetValue(value);
    t->Post();
    t->First();
    return t;
}

// The table is freed on return, so the tests see only what Load has copied into the appointment.
TKalmoraAppointment Loaded(const std::map<QString, QVariant> &values)
{
    auto t = AppointmentRow(values);
    TKalmoraAppointment a;
    a.Load(t.get());
    return a;
}

// The global settings' default colours: appointments red, blocks green,
// group sessions blue.
struct TColourSettings : TFakeResources
{
    // The colour values are in blue, green, red order, which makes 0x0000FF red and 0xFF0000 blue.
    // An instance has to exist before Load runs for these defaults to apply.
    TColourSettings()
    {
        GlobalSettings()->SetDefaultAppointmentColor(0x0000FF);
        GlobalSettings()->SetDefaultBlockingColor(0x00FF00);
        GlobalSettings()->SetDefaultGroupColor(0xFF0000);
    }
};

TEST(KalmoraAppointment, StatusImages)
{
    struct Case
    {
        const char *Status;
        int Image;
        bool Block;
    };
    // B is the one status that marks a block, and it has no image. An unknown or empty status also
    // gives -1 but is no block.
    for (const Case &k : {Case{"P", 3, false}, Case{"A", 4, false}, Case{"C", 5, false}, Case{"X", 6, false},
                          Case{"L", 7, false}, Case{"N", 8, false}, Case{"H", 24, false}, Case{"R", 25, false},
                          Case{"T", 34, false}, Case{"B", -1, true}, Case{"Z", -1, false}, Case{"", -1, false}}) {
        const TKalmoraAppointment a = Loaded({{"STATUS", QString::fromLatin1(k.Status)}});
        EXPECT_EQ(a.StatusImageIndex(), k.Image) << k.Status;
        EXPECT_EQ(a.IsBlock(), k.Block) << k.Status;
    }
    // Setting the status directly must pick the image just as loading a row does.
    TKalmoraAppointment a;
    a.SetStatus(QStringLiteral("T"));
    EXPECT_EQ(a.StatusImageIndex(), 34);
}

TEST(KalmoraAppointment, LoadReadsTheRow)
{
    TColourSettings settings;
    const TKalmoraAppointment a = Loaded({{"ID", 7},
                                          {"STATUS", "A"},
                                          {"AUTO_CALL", "X"},
                                          {"APPOINTMENT_DATE", QDateTime(QDate(2025, 3, 10), QTime(14, 30))},
                                          {"END_DATE", QDate(2025, 6, 30)},
                                          {"START_TIME", 600},
                                          {"DURATION", 45},
                                          {"END_TIME", 645},
                                          {"CONFIRMED", "Y"},
                                          {"MONDAY", "Y"},
                                          {"TUESDAY", "N"},
                                          {"COLOR", 0x123456},
                                          {"PROGRESSNOTE_DONE", "S"},
                                          {"WC", "y"}});
    EXPECT_EQ(a.ID, 7);
    // AutoCall differs from the other flags when its column is empty: it then reads true, while X
    // reads false.
    EXPECT_FALSE(a.AutoCall);
    EXPECT_EQ(a.StartDate, QDate(2025, 3, 10)); // the time of day is dropped
    // The END_DATE column fills ExpiryDate; EndDate stays invalid even though the row has an end
    // date.
    EXPECT_EQ(a.ExpiryDate, QDate(2025, 6, 30));
    EXPECT_FALSE(a.EndDate.isValid());
    EXPECT_EQ(a.EndTime, 645);
    EXPECT_TRUE(a.Confirmed);
    EXPECT_TRUE(a.Monday);
    EXPECT_FALSE(a.Tuesday);
    EXPECT_FALSE(a.WiredClient); // flags count only exactly "Y"
    EXPECT_EQ(a.Color, 0x123456); // a colour of its own stays
    EXPECT_EQ(a.ProgressNoteStatus, QStringLiteral("S"));

    EXPECT_TRUE(Loaded({}).AutoCall); // empty reads true
}

// The server keeps a note's stamp in universal time, as the book's other
// stamps: a clinic fourteen hours east of Greenwich sees a note written at
// 23:30 universal time dated the next day, its own.
TEST(KalmoraAppointment, ANotesDateIsTheClinicsOwn)
{
    // Kept so that the zone can be put back; the variable belongs to the whole process and would
    // shift the dates in later tests.
    const QByteArray zone = qgetenv("TZ");
    // The sign in a TZ string is reversed, so -14 means fourteen hours ahead of universal time.
    qputenv("TZ", "KIR-14");
    // Makes the C library read the changed variable.
    tzset();
    // Runs when the scope is left, also after an exception. An empty saved value is restored by
    // removing the variable.
    TFinally restore{[zone] {
        if (zone.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", zone);
        tzset();
    }};
    const TKalmoraAppointment a = Loaded({{"NOTE_DATE", QDateTime(QDate(2026, 3, 2), QTime(23, 30))}});
    EXPECT_EQ(a.NoteDate.date(), QDate(2026, 3, 3));
    // 23:30 plus 14 hours is 37:30, which is 13:30 on the next day.
    EXPECT_EQ(a.NoteDate.time(), QTime(13, 30));
    // A Null stamp stays invalid and is not shifted into some date.
    EXPECT_FALSE(Loaded({}).NoteDate.isValid());
}

TEST(KalmoraAppointment, DefaultColours)
{
    TColourSettings settings;
    struct Case
    {
        const char *Status, *ContactType;
        QVariant Color;
        int Expected;
    };
    // A colour of 0 or Null means the row has none of its own. Being a block is decided before the
    // contact type, so B with GP gets the blocking colour; a colour of its own wins over all
    // defaults.
    for (const Case &k : {Case{"P", "CL", 0, 0x0000FF}, Case{"P", "GP", 0, 0xFF0000},
                          Case{"B", "GP", 0, 0x00FF00}, Case{"P", "CL", QVariant(), 0x0000FF},
                          Case{"P", "GP", 0x00AA00, 0x00AA00}}) {
        const TKalmoraAppointment a = Loaded({{"STATUS", QString::fromLatin1(k.Status)},
                                              {"CONTACT_TYPE", QString::fromLatin1(k.ContactType)},
                                              {"COLOR", k.Color}});
        EXPECT_EQ(a.Color, k.Expected) << k.Status << " " << k.ContactType;
    }
}

TEST(KalmoraAppointment, AssignKeepsNotesAuthorDischargeAndPlace)
{
    TKalmoraAppointment source;
    source.ID = 5;
    source.SetStatus(QStringLiteral("H"));
    source.Notes = QStringLiteral("bring x-rays");
    source.NoteDate = QDateTime(QDate(2025, 1, 2), QTime(9, 0));
    source.NoteUserName = QStringLiteral("ada");
    source.Discharged = true;
    source.ClientRect = QRect(1, 2, 3, 4);

    TKalmoraAppointment target;
    // The target gets values of its own, different from the source's, so that a kept field can be
    // told from a copied one.
    target.NoteDate = QDateTime(QDate(2024, 5, 6), QTime(8, 0));
    target.NoteUserName = QStringLiteral("carl");
    target.ClientRect = QRect(9, 9, 9, 9);
    target.Assign(&source);
    EXPECT_EQ(target.ID, 5);
    EXPECT_EQ(target.Notes, source.Notes);
    EXPECT_EQ(target.Status(), QStringLiteral("H"));
    // The image follows the copied status: H gives 24.
    EXPECT_EQ(target.StatusImageIndex(), 24);
    EXPECT_EQ(target.NoteDate, QDateTime(QDate(2024, 5, 6), QTime(8, 0)));
    EXPECT_EQ(target.NoteUserName, QStringLiteral("carl"));
    // The source is discharged, but that mark is not carried over.
    EXPECT_FALSE(target.Discharged);
    EXPECT_EQ(target.ClientRect, QRect(9, 9, 9, 9));

    // Assigning null changes nothing, so the ID of 5 stays.
    target.Assign(nullptr);
    EXPECT_EQ(target.ID, 5);
}

TEST(KalmoraTreatmentPlan, OwnsAndParentsItsSchedules)
{
    TKalmoraTreatmentPlan plan;
    EXPECT_TRUE(plan.Actived);
    EXPECT_FALSE(plan.IEP);
    // Set before a schedule is added, as AddSchedule writes the plan's ID into it.
    plan.ID = 42;
    // A null schedule is ignored and does not count.
    plan.AddSchedule(static_cast<TKalmoraTreatmentPlanSchedule *>(nullptr));
    EXPECT_EQ(plan.ScheduleCount(), 0);
    auto *s = new TKalmoraTreatmentPlanSchedule;
    // The plan takes the schedule over, so the test does not delete it.
    plan.AddSchedule(s);
    EXPECT_EQ(plan.ScheduleCount(), 1);
    EXPECT_EQ(s->Parent(), &plan);
    EXPECT_EQ(s->TreatmentPlanID, 42);
    EXPECT_EQ(plan.GetSchedules(0), s);
    // An index past the end or below zero gives nullptr.
    EXPECT_EQ(plan.GetSchedules(1), nullptr);
    EXPECT_EQ(plan.GetSchedules(-1), nullptr);
    plan.Clear();
    EXPECT_EQ(plan.ScheduleCount(), 0);
}

TEST(KalmoraBodyMap, ClearUnplacesButKeepsTheRest)
{
    TKalmoraBodyMap m;
    // -1 stands for a mark that has not been placed, since 0 would be a usable ratio.
    EXPECT_EQ(m.XRatio, -1.0);
    EXPECT_EQ(m.PainLevel, -1);
    m.XRatio = 0.5;
    m.PainLevel = 7;
    m.HowOften = 3;
    m.SymptomNumb = true;
    m.Description = QStringLiteral("left knee");
    // Resets the position, the pain level and how often it hurts, but leaves symptom and
    // description alone. Code that reuses a mark must reset those itself.
    m.Clear();
    EXPECT_EQ(m.XRatio, -1.0);
    EXPECT_EQ(m.YRatio, -1.0);
    EXPECT_EQ(m.PainLevel, -1);
    EXPECT_EQ(m.HowOften, 0);
    EXPECT_TRUE(m.SymptomNumb);
    EXPECT_EQ(m.Description, QStringLiteral("left knee"));
}

TEST(KalmoraTransaction, TreeTotalsAndWarningMark)
{
    TKalmoraTransaction root;
    EXPECT_EQ(root.ColorIndex, -1);
    EXPECT_EQ(root.ChildCount(), 0);
    EXPECT_EQ(root.GetChild(0), nullptr);
    // Passing the parent to the constructor is enough to enter the child in its list, in order of
    // construction. root is declared first and so outlives both children.
    TKalmoraTransaction a(&root), b(&root);
    EXPECT_EQ(root.ChildCount(), 2);
    EXPECT_EQ(root.GetChild(1), &b);
    EXPECT_EQ(a.Parent(), &root);

    root.Paid = Currency(30);
    root.Adjustments = Currency(5);
    // Large enough to show if a child's payments were added: the total is root's own 30 + 5 = 35.
    a.Paid = Currency(1000);
    EXPECT_EQ(root.TotalPaid(), Currency(35));

    // Starts at a value that neither outcome produces, which proves that HasWarning writes the
    // colour.
    int color = 123;
    root.RemittanceCode = QStringLiteral("XX");
    EXPECT_TRUE(root.HasWarning(color));
    EXPECT_EQ(color, 0);
    // XX gives a warning and X does not; the colour is written in both cases, so a caller's
    // earlier colour is lost either way.
    root.RemittanceCode = QStringLiteral("X");
    EXPECT_FALSE(root.HasWarning(color));
    EXPECT_EQ(color, 0x1FFFFFFF);
}

TEST(KalmoraPayment, ClearKeepsPayerReceiptAndCard)
{
    TKalmoraPayment p;
    // A new payment is dated today, and Clear goes back to today as well, not to an empty date.
    EXPECT_EQ(p.Date, QDate::currentDate());
    EXPECT_EQ(p.TypeID, -1);
    p.PartyID = 9;
    p.TypeID = 2;
    p.Date = QDate(2020, 1, 1);
    p.Amount = Currency(50);
    p.Description = QStringLiteral("cash");
    // All four are set so that the single check after Clear covers each of them.
    p.UnapplyPayment = p.ProduceSimpleReceipt = p.ProduceReceiptDetails = p.ProduceInvoiceReceipt = true;
    p.ReceiptID = 77;
    p.XCResult = QStringLiteral("APPROVED");
    p.Clear();
    EXPECT_EQ(p.Date, QDate::currentDate());
    EXPECT_EQ(p.TypeID, -1);
    EXPECT_EQ(p.Amount, Currency());
    EXPECT_TRUE(p.Description.isEmpty());
    EXPECT_FALSE(p.UnapplyPayment || p.ProduceSimpleReceipt || p.ProduceReceiptDetails || p.ProduceInvoiceReceipt);
    // The payer, the receipt and the card result outlast Clear, so a payment reused for another
    // payer needs them set anew.
    EXPECT_EQ(p.PartyID, 9);
    EXPECT_EQ(p.ReceiptID, 77);
    EXPECT_EQ(p.XCResult, QStringLiteral("APPROVED"));
}

} // namespace
