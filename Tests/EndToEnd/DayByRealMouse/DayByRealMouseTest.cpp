// A clinic's day on the real programs, as a user's hands do it: `kalmora` on
// a virtual X display (Xvfb, the xcb platform) against `kalmora-server` on
// fresh demo data, every click, wheel turn and key a real X event. A new
// client goes from her first call to a paid claim, each step done by the demo
// user whose job it is:
// - Front Desk adds her with her address, opens an incident with a diagnosis
//   entered on its Statistics page and a billing rule whose payor is picked
//   from the cell's drop-down followed by a click on another field (the payor
//   at 80 % with a daily co-pay of 20), books her with a fee code and a room
//   picked from the dialog's drop-downs and takes her co-pay before the
//   charge; she cancels another of today's visits from the finder (its note
//   kept) and picks an ICD-10 code for an old ICD-9 one in the conversion
//   dialog;
// - the clinician completes the visit, writes its note from his pending
//   tasks, opens it again from them by double click and by Enter, and signs
//   it;
// - the administrator gives the billing role the payment application in the
//   role editor (a box ticked by a click at the main office);
// - the biller posts the charge with a second diagnosis entered in New
//   Treatment's diagnosis dialog (the client's share is her co-pay and the
//   fifth the payor leaves, and her co-pay pays it), runs the payor's claims
//   refusing the clearing house's unknown key, so the upload is refused,
//   sends the claim again with "Reproduce Invoices..." trusting the key (the
//   file is read by an independent X12 reader), imports the payor's
//   remittance twice, takes the 3 the client pays at the desk unapplied,
//   applies it from the account by service's panel to her oldest line,
//   transfers the 2 she still owes to the payor ("Transfer Balance"), reverses
//   the desk payment in the account by payment, finds the reversal run again
//   refused with its reason and the reversed payment closed to Edit Payment,
//   previews her A/R by invoice, the invoice journal and
//   the payment application she was given, whose rows are read; the claim
//   run's listing meets no printer, which is said and keeps its options open;
// - the biller of the main office only finds its clients alone in her list and
//   its office alone offered by a report;
// - the administrator looks over the four account views, Appointment Detail
//   and a report's preview (a date picked from its calendar, zoomed to the
//   page's width, closed with Escape).
// The server's database is read after each step, every screen is saved as a
// picture, and every window must lie on the screen. At 1920x1080 and
// 1366x768. The pictures go to the build folder's day-by-real-mouse/<size>
// (KALMORA_SCREENSHOT_DIR elsewhere); the test prints where.
#include "Currency.h"
#include "DemoPayorRemittance.h"
#include "FieldFormat.h"
#include "RealDesktop.h"
#include "X12ThirdPartyReader.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>
#include <QTime>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

namespace DayByRealMouseTestLocal {

using RealDesktop::TPlace;
using RealDesktop::TRealDesktop;
using RealDesktop::WaitUntil;

QJsonObject Named(const char *AName) { return {{QStringLiteral("name"), QString::fromLatin1(AName)}}; }
QJsonObject Captioned(const QString &AText, const QString &AWindow = {})
{
    QJsonObject q{{QStringLiteral("text"), AText}};
    if (!AWindow.isEmpty())
        q.insert(QStringLiteral("window"), AWindow);
    return q;
}

// The demo's users, one for each job (the administrator looks over the day).
struct TRole
{
    const char *Job, *User, *Password;
    // Set while the demo's role cannot do the job: the administrator takes
    // its steps and the day ends skipped, naming why.
    const char *Missing = nullptr;
};
const TRole FrontDesk{"Front Desk", "maria", "Maria#2026"};
const TRole Clinician{"Clinician", "cadams", "Claire#2026"};
const TRole Biller{"Billing", "jpatel", "Jay#2026"};
const TRole OfficeBiller{"Billing (Main Office)", "lchen", "Lena#2026"};
const TRole Owner{"administrator", "admin", "admin"};

// The financial report the administrator gives the billers during the day.
constexpr int PaymentApplication = 30060;
// What the clinic lets its front desk do beyond the demo's role: find
// appointments, convert a client's ICD-9 codes.
constexpr int FindAppointments = 21070, ConvertICD9 = 22900;
// ... and its billers: move a balance to another payer.
constexpr int TransferBalances = 20080;
const QString CancelledNote = QStringLiteral("Bring the MRI report.");
// The demo's incident that still has an ICD-9 code (722.10), and the ICD-10
// code the conversion offers for it.
constexpr int ICD9Incident = 306;
// The demo's back school group's incident.
constexpr int BackSchool = 311;
const QString ICD10Pick = QStringLiteral("M51.26");

// The demo's payor that takes 5010 claim files, and the codes the day enters.
constexpr int Summit = 275;
const QString SummitName = QStringLiteral("Summit Ridge Health");
const QString FirstDiagnosis = QStringLiteral("M54.2"), SecondDiagnosis = QStringLiteral("M75.41");

const QString ClientLast = QStringLiteral("Novak");
const QString ClientFirst = QStringLiteral("Ivo");
const QString ClientName = ClientLast + QStringLiteral(", ") + ClientFirst;

class DayByRealMouse : public ::testing::TestWithParam<QSize>
{
protected:
    std::unique_ptr<QTemporaryDir> FWork;
    std::unique_ptr<TRealDesktop> D;
    QString FShots;
    int FStep = 0;
    int FClient = 0, FIncident = 0, FAppointment = 0, FService = 0, FInvoice = 0;
    // The biller's payment at the desk (its header) and her charge line of the service.
    int FDeskPayment = 0, FHerLine = 0;
    // Today's visit with a note the front desk cancels from the finder.
    int FCancelled = 0;
    // Today's visit in the clinician's column of a client of another provider.
    int FVisitor = 0;
    // Today's session of the demo's back school group, in the clinician's column.
    int FGroupVisit = 0;
    // The clinician's provider, his column in the book and its resource.
    int FProvider = 0, FResource = 0;
    QString FProviderName, FColumn;
    // The claim file of the biller's run, as the independent reader reads it.
    QString FClaimFile;
    TX12ReadInterchange FClaims;
    QDate FToday;
    // What each screen of the day showed: (screen, text).
    QList<std::pair<QString, QString>> FTexts;
    // What a step found its user could not do yet, told when the day ends.
    QStringList FLeftOut;

    void SetUp() override
    {
        // The programs the build made beside this test program.
        const QDir here(QCoreApplication::applicationDirPath());
        if (qEnvironmentVariableIsEmpty("KALMORA_PROGRAM"))
            qputenv("KALMORA_PROGRAM", here.absoluteFilePath(QStringLiteral(KALMORA_PROGRAM)).toLocal8Bit());
        if (qEnvironmentVariableIsEmpty("KALMORA_SERVER_PROGRAM"))
            qputenv("KALMORA_SERVER_PROGRAM", here.absoluteFilePath(QStringLiteral(KALMORA_SERVER_PROGRAM)).toLocal8Bit());
        const QSize size = GetParam();
        const QString sizeName = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        const QString shots = qEnvironmentVariable("KALMORA_SCREENSHOT_DIR");
        FShots = QDir(shots.isEmpty() ? here.absoluteFilePath(QStringLiteral("day-by-real-mouse")) : shots)
                     .absoluteFilePath(sizeName);
        QDir(FShots).removeRecursively();
        std::cout << "DayByRealMouse: the day's screens at " << sizeName.toStdString() << " go to "
                  << FShots.toStdString() << std::endl;
        FWork = std::make_unique<QTemporaryDir>();
        D = std::make_unique<TRealDesktop>(size, FWork->path());
        FToday = QDate::currentDate();
    }

    void TearDown() override
    {
        if (HasFailure() && D) {
            Shot(QStringLiteral("at-failure"), false);
            std::cout << "Windows at the failure:\n" << D->WindowList().toStdString() << "\nThe program's log:\n"
                      << D->ProgramLog().toStdString() << std::endl;
        }
        D.reset();
    }

    // ---- what every step uses

    // The screen as a picture; every shown window lies on the screen. The
    // texts it shows are kept for the styles of their values.
    void Shot(const QString &AName, bool ACheck = true)
    {
        D->Shot(FShots, QStringLiteral("%1-%2").arg(++FStep, 2, 10, QLatin1Char('0')).arg(AName));
        for (const QJsonValue &v : D->Ask({{QStringLiteral("cmd"), QStringLiteral("texts")}}))
            FTexts.append({AName, v.toString()});
        if (!ACheck)
            return;
        const QRect screen(QPoint(0, 0), D->Screen());
        for (const QJsonValue &v : D->Windows()) {
            const QJsonObject w = v.toObject();
            const QRect r(w.value(QStringLiteral("x")).toInt(), w.value(QStringLiteral("y")).toInt(),
                          w.value(QStringLiteral("w")).toInt(), w.value(QStringLiteral("h")).toInt());
            EXPECT_TRUE(screen.contains(r)) << AName.toStdString() << ": the window "
                                            << w.value(QStringLiteral("class")).toString().toStdString() << " '"
                                            << w.value(QStringLiteral("text")).toString().toStdString()
                                            << "' runs off the screen: " << r.x() << "," << r.y() << " " << r.width()
                                            << "x" << r.height();
        }
    }

    TPlace Must(const TPlace &APlace, const QString &AWhat)
    {
        if (!APlace.Found)
            ADD_FAILURE() << AWhat.toStdString() << " is not shown; windows:\n" << D->WindowList().toStdString();
        return APlace;
    }
    bool Click(const QJsonObject &AQuery, const QString &AWhat, int ACount = 1)
    {
        TPlace p = Must(D->Find(AQuery), AWhat);
        if (!p.Found)
            return false;
        // A dialog taller than the screen scrolls: the wheel brings the
        // control into the window's view first.
        const QRect shown = WindowRect(p.Answer.value(QStringLiteral("window")).toString());
        for (int turn = 0; p.Found && !shown.isEmpty() && !shown.contains(p.Center()) && turn < 15; ++turn) {
            D->Wheel(shown.center(), p.Center().y() > shown.bottom() ? 3 : -3);
            p = D->Find(AQuery, 1000);
        }
        if (p.Found)
            D->Click(p.Center(), 1, ACount);
        return p.Found;
    }
    // Where the shown window titled ATitle lies.
    QRect WindowRect(const QString &ATitle)
    {
        for (const QJsonValue &v : D->Windows())
            if (const QJsonObject w = v.toObject(); w.value(QStringLiteral("text")).toString() == ATitle)
                return QRect(w.value(QStringLiteral("x")).toInt(), w.value(QStringLiteral("y")).toInt(),
                             w.value(QStringLiteral("w")).toInt(), w.value(QStringLiteral("h")).toInt());
        return {};
    }
    bool ClickItem(const QJsonObject &AQuery, const QString &AWhat, int ACount = 1, int AButton = 1)
    {
        const TPlace p = Must(D->Item(AQuery), AWhat);
        if (p.Found && !p.Hidden)
            D->Click(p.Center(), AButton, ACount);
        return p.Found && !p.Hidden;
    }
    // A grid's row (AGrid's "name" in ARow) rolled into view by the wheel, then clicked.
    bool ClickRow(const QJsonObject &ARow, const QString &AWhat, int ACount = 1)
    {
        TPlace p = D->Item(ARow);
        for (int turn = 0; p.Found && p.Hidden && turn < 30; ++turn) {
            D->Wheel(D->Find(QJsonObject{{QStringLiteral("name"), ARow.value(QStringLiteral("name"))}}).Center(), 3);
            p = D->Item(ARow, 1000);
        }
        return ClickItem(ARow, AWhat, ACount);
    }
    // A field clicked into, emptied and typed into.
    void TypeInto(const QJsonObject &AField, const QString &AText)
    {
        if (!Click(AField, AField.value(QStringLiteral("name")).toString()))
            return;
        D->Key({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
        D->Type(AText);
    }
    bool WaitWindow(const QString &ATitle)
    {
        if (D->WaitWindow(ATitle))
            return true;
        ADD_FAILURE() << "no window titled /" << ATitle.toStdString() << "/ appeared; windows:\n"
                      << D->WindowList().toStdString();
        return false;
    }
    bool WindowGone(const QString &ATitle)
    {
        if (WaitUntil([&] { return !D->WindowShown(ATitle); }, 10000))
            return true;
        ADD_FAILURE() << "the window /" << ATitle.toStdString() << "/ stays open";
        // The day goes on without it.
        Shot(QStringLiteral("stays-open"), false);
        D->Key({QStringLiteral("Escape")});
        if (!WaitUntil([&] { return !D->WindowShown(ATitle); }, 2000))
            Click(Captioned(QStringLiteral("Cancel"), ATitle.mid(1).chopped(1)), QStringLiteral("Cancel"));
        return false;
    }
    // A message nobody expected: its texts fail the step, Enter closes it.
    void NoMessage(const QString &AStep)
    {
        const QJsonObject query{{QStringLiteral("class"), QStringLiteral("TKTaskDialogCustomForm")}};
        if (!D->Find(query, 300).Found)
            return;
        const QString texts = MessageTexts();
        Shot(AStep + QStringLiteral("-message"), false);
        ADD_FAILURE() << AStep.toStdString() << ": a message came up: " << texts.toStdString();
        D->Key({QStringLiteral("Return")});
    }

    // Picks AItem from the drop-down of ACombo with the mouse: its button,
    // the wheel over the list until the entry shows, a click on the entry.
    bool Pick(const QJsonObject &ACombo, const QString &AItem)
    {
        const QString name = ACombo.value(QStringLiteral("name")).toString();
        const TPlace combo = Must(D->Find(ACombo), name);
        if (!combo.Found)
            return false;
        const QRect button = combo.Button();
        const QPoint at = button.isEmpty() ? QPoint(combo.Rect.right() - 8, combo.Rect.center().y()) : button.center();
        D->Click(at);
        // A click that only brought the window back to the front (a loaded
        // machine) opens nothing: the user clicks again.
        if (!D->Find(QJsonObject{{QStringLiteral("class"), QStringLiteral("TKComboBoxDropDownList")}}, 5000).Found)
            D->Click(at);
        return PickFromList(AItem, [&] { return D->Find(ACombo, 0).Text(); }, name);
    }
    // The shown drop-down list's entry AItem clicked; AShown answers what
    // the control shows afterwards.
    bool PickFromList(const QString &AItem, const std::function<QString()> &AShown, const QString &AName)
    {
        const QJsonObject list{{QStringLiteral("class"), QStringLiteral("TKComboBoxDropDownList")}};
        const TPlace shownList = Must(D->Find(list, 5000), QStringLiteral("the drop-down of ") + AName);
        if (!shownList.Found)
            return false;
        QJsonObject entry = list;
        entry.insert(QStringLiteral("text"), AItem);
        TPlace item = D->Item(entry, 3000);
        for (int turn = 0; item.Hidden && turn < 60; ++turn) {
            D->Wheel(shownList.Center(), 1);
            item = D->Item(entry, 1000);
        }
        if (!item.Found || item.Hidden) {
            ADD_FAILURE() << "\"" << AItem.toStdString() << "\" is not in the drop-down of " << AName.toStdString()
                          << ": " << D->Items(list).join(QStringLiteral(" / ")).toStdString();
            D->Key({QStringLiteral("Escape")});
            return false;
        }
        D->Click(item.Center());
        if (WaitUntil([&] { return AShown().contains(AItem); }, 3000)) {
            WaitUntil([&] { return !D->Find(list, 0).Found; }, 2000);
            return true;
        }
        ADD_FAILURE() << "a click on \"" << AItem.toStdString() << "\" in the drop-down of " << AName.toStdString()
                      << " did not choose it (it shows \"" << AShown().toStdString() << "\")";
        if (D->Find(list, 0).Found)
            D->Key({QStringLiteral("Escape")});
        return false;
    }

    QVariant Sql(const QString &ASql, const QVariantList &AArgs = {}) { return D->Scalar(ASql, AArgs); }
    // The fatal failures of the test so far.
    static int FatalFailures()
    {
        const ::testing::TestResult *result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        int count = 0;
        for (int i = 0; i < result->total_part_count(); ++i)
            count += result->GetTestPartResult(i).fatally_failed() ? 1 : 0;
        return count;
    }
    // Waits up to AMs for the database to answer AExpected.
    bool Expect(const QString &ASql, const QVariantList &AArgs, const QString &AExpected, const QString &AWhy,
                int AMs = 10000)
    {
        QString seen;
        if (WaitUntil([&] { return (seen = Sql(ASql, AArgs).toString()) == AExpected; }, AMs))
            return true;
        ADD_FAILURE() << AWhy.toStdString() << ": the database has \"" << seen.toStdString() << "\", not \""
                      << AExpected.toStdString() << "\"";
        return false;
    }
    // The main window's side bar shortcut ACaption.
    bool Shortcut(const QString &ACaption)
    {
        return ClickItem({{QStringLiteral("class"), QStringLiteral("TKCustomWinXPBar")}, {QStringLiteral("text"), ACaption}},
                         QStringLiteral("the shortcut ") + ACaption);
    }
    // A tool bar button of the screen shown, or the same entry behind the
    // tool bar's extension arrow when the screen is too narrow for it.
    bool ToolButton(const QString &ACaption)
    {
        const QJsonObject button{{QStringLiteral("text"), ACaption}, {QStringLiteral("class"), QStringLiteral("QToolButton")}};
        if (const TPlace p = D->Find(button, 2000); p.Found) {
            D->Click(p.Center());
            return true;
        }
        if (!Click({{QStringLiteral("class"), QStringLiteral("QToolBarExtension")}}, QStringLiteral("the tool bar's arrow")))
            return false;
        return ClickItem({{QStringLiteral("class"), QStringLiteral("QMenu")}, {QStringLiteral("text"), ACaption}},
                         QStringLiteral("the tool bar entry ") + ACaption);
    }
    // A menu bar menu, its sub-menus and the entry, each clicked in turn.
    bool MenuPath(const QStringList &APath)
    {
        if (!ClickItem({{QStringLiteral("class"), QStringLiteral("QMenuBar")}, {QStringLiteral("text"), APath.first()}},
                       QStringLiteral("the menu ") + APath.first()))
            return false;
        for (const QString &entry : APath.mid(1))
            if (!ClickItem({{QStringLiteral("class"), QStringLiteral("QMenu")}, {QStringLiteral("text"), entry}},
                           QStringLiteral("the menu entry ") + entry))
                return false;
        return true;
    }
    // The text of a shown widget.
    QString TextOf(const QJsonObject &AQuery) { return D->Find(AQuery, 3000).Text(); }
    // A check box set to AChecked by a click on its box (a click beside its
    // text does nothing); a click that only brought the window forward is
    // made again.
    void Tick(const QJsonObject &ABox, bool AChecked)
    {
        const QString name = ABox.value(QStringLiteral("name")).toString();
        const auto checked = [&] { return D->Find(ABox, 0).Answer.value(QStringLiteral("checked")).toBool(); };
        const TPlace box = Must(D->Find(ABox), name);
        for (int click = 0; box.Found && click < 2 && checked() != AChecked; ++click) {
            D->Click(QPoint(box.Rect.left() + 8, box.Rect.center().y()));
            WaitUntil([&] { return checked() == AChecked; }, 3000);
        }
        EXPECT_EQ(checked(), AChecked) << name.toStdString() << " takes no click";
    }

        // The texts of the message shown (empty when none came within AMs),
    // which is then closed with AButton, or Enter.
    QString TakeMessage(int AMs, const QString &AButton = {})
    {
        const QJsonObject query{{QStringLiteral("class"), QStringLiteral("TKTaskDialogCustomForm")}};
        if (!D->Find(query, AMs).Found)
            return {};
        const QString texts = MessageTexts();
        Shot(QStringLiteral("message"), false);
        if (AButton.isEmpty() || !Click(Captioned(AButton, QStringLiteral("TKTaskDialogCustomForm")), AButton))
            D->Key({QStringLiteral("Return")});
        WaitUntil([&] { return !D->Find(query, 0).Found; }, 3000);
        return texts;
    }
    // What the message shown says: its title, instruction, content and buttons.
    QString MessageTexts()
    {
        QStringList texts;
        for (const QJsonValue &v : D->Ask({{QStringLiteral("cmd"), QStringLiteral("texts")},
                                           {QStringLiteral("window"), QStringLiteral("TKTaskDialogCustomForm")}}))
            texts << v.toString();
        return texts.join(QStringLiteral(" | "));
    }
    // A grid cell's drop-down opened by the arrow at its right end and
    // AItem picked from it; the cell or its editor then shows it.
    bool PickInCell(const QJsonObject &ACell, const QString &AItem, const QString &AWhat)
    {
        const TPlace cell = Must(D->Item(ACell), AWhat);
        if (!cell.Found || cell.Hidden)
            return false;
        D->Click(QPoint(cell.Rect.right() - cell.Rect.height() / 2, cell.Rect.center().y()));
        const QJsonObject editor{{QStringLiteral("within"), ACell.value(QStringLiteral("name"))},
                                 {QStringLiteral("class"), QStringLiteral("TKCustomEdit")}};
        return PickFromList(AItem, [&] { return D->Item(ACell, 0).Text() + D->Find(editor, 0).Text(); }, AWhat);
    }
    // A grid cell's text: the row showing ARow in any column, the column by
    // name or caption.
    QString CellText(const char *AGrid, const QString &ARow, const QString &AColumn)
    {
        return D->Item({{QStringLiteral("name"), QString::fromLatin1(AGrid)}, {QStringLiteral("text"), ARow},
                        {QStringLiteral("column"), AColumn}},
                       3000)
            .Text();
    }
    // A shown amount, as stored: "$1,045.50", "1045.5" and "1045.50" read alike.
    static QString Amount(QString AText)
    {
        AText.remove(QLatin1Char('$')).remove(QLatin1Char(','));
        return AText.trimmed().isEmpty() ? QString() : Currency::Parse(AText.trimmed()).ToString();
    }

    // ---- the users of the day

    // Signs the user in with the sign-in dialog, signing out first whoever is in.
    void SignIn(const TRole &ARole);
    void SignOut();
    // The clinician's provider, his name and his column in the book.
    void FindTheCliniciansProvider();

public:
    // ---- the day's steps (the test walks a table of them)

    void NewClientWithAddressAndDemographics();
    void NewIncidentOfTheCliniciansProvider();
    void DiagnosisOnTheStatisticsPage();
    void BillingRulePickedByMouseThenAClickElsewhere();
    void PolicyMemberIDTyped();
    void BookWithFeeCodeAndRoom();
    void TakeAPayment();
    void CompleteTheAppointment();
    void WriteTheNote();
    void CancelAnAppointmentFromTheFinderKeepingItsNote();
    void FindHerInTheClientListByF3();
    void AGroupsAttendanceInTheAllLocationsViewStaysAsStored();
    void FindThePayorInThePayorListByF3();
    // In the list of the side bar's AShortcut, a row clicked, then F3: the
    // search box takes the keys, and AText typed and Enter find ARow.
    void SearchByF3(const QString &AShortcut, const QString &AText, const QString &ARow);
    void PickAnICD10CodeInTheConversionDialog();
    void OpenTheNoteFromPendingTasksByDoubleClickAndEnter();
    void SignTheNote();
    void TheSignedNoteRefusesEveryKey();
    void SeeAnotherProvidersClientInHisOwnColumn();
    void GiveTheBillerAReportInTheRoleEditor();
    void OpenTheRecord();
    void ChargeWithADiagnosisFromNewTreatment();
    void RunThePayorsClaims();
    void SendTheRefusedClaimAgain();
    void HerClaimIsInTheFile();
    void ImportTheRemittanceTwice();
    void TakeHerBalanceUnapplied();
    void ApplyItToHerOldestLine();
    void TransferWhatSheStillOwesToThePayor();
    void ReverseHerPaymentOnceOnly();
    void TheReversedPaymentStaysAsPosted();
    void HerReceivablesByServiceAsStored();
    void PreviewTheReceivablesAndTheJournal();
    void SeeOnlyHerOfficesClientsAndReports();
    void OpenTheFourAccountViews();
    void OpenAppointmentDetail();
    void ReportWithPickedDatePreviewZoomAndEscape();
    void ExpectThePreviewMaximised();
    void ExpectTheJournalsCashAsStored(const QDate &AFrom);
    QStringList PreviewPages();
    void OneStylePerKindOfValue();

    // The first free half hour of the clinician's column today, in minutes of the day.
    int FreeSlot();
    QString TodayGroup() const;
    QJsonObject BookCell(int AMinute) const;
    // That cell of the book scrolled into view: from the day's start down.
    TPlace ShownBookCell(int AMinute);
    void AloneInItsSlot(int AAppointment);
    // A visit of a client of another provider, moved to a free half hour of
    // the clinician's column today.
    void BookAnotherProvidersClientInHisColumn();
    // A session of the back school group in a free half hour of the
    // clinician's column today, its first member's attendance kept.
    void BookTheGroupsSession();
    // The remittance the payor sends for the client's claim in the file:
    // each line paid at 80%, the rest written off.
    QString Remittance(const TX12ReadInterchange &AClaims);
    QString PrepareAndSend(const QString &AFile, const QString &AHostAnswer);
};

void DayByRealMouse::SignIn(const TRole &ARole)
{
    const QString user = QString::fromLatin1(ARole.User);
    SCOPED_TRACE(ARole.Job);
    // At the start the program asks by itself, once it has shown its window.
    WaitUntil([&] { return D->WindowShown(QStringLiteral("^Login$")) || D->WindowShown(QStringLiteral("Current User:")); }, 30000);
    if (!D->WindowShown(QStringLiteral("^Login$"))) {
        if (D->WindowShown(QStringLiteral("Current User:")))
            SignOut();
        ASSERT_TRUE(MenuPath({QStringLiteral("File"), QStringLiteral("Sign in")}));
    }
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Login$")));
    TypeInto(Named("edtUserName"), user);
    TypeInto(Named("edtPassword"), QString::fromLatin1(ARole.Password));
    Shot(QStringLiteral("sign-in-") + user);
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Login"), QStringLiteral("Login")), QStringLiteral("Login")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("Current User: ") + user + QLatin1Char('$')));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT COUNT(*) FROM KALMORA_SESSIONS S JOIN KALMORA_USERS U ON U.ID = S.USER_ID WHERE "
                                      "U.NAME = ? AND S.LOGOFF_STAMP IS NULL"),
                       {user}, QStringLiteral("1"), QStringLiteral("one session of ") + user));
}

void DayByRealMouse::SignOut()
{
    ASSERT_TRUE(MenuPath({QStringLiteral("File"), QStringLiteral("Sign out")}));
    ASSERT_TRUE(WaitUntil([&] { return !D->WindowShown(QStringLiteral("Current User:")); }, 10000)) << "signed out";
}

void DayByRealMouse::FindTheCliniciansProvider()
{
    FProvider = Sql(QStringLiteral("SELECT PROVIDER_ID FROM KALMORA_USERS WHERE NAME = ?"), {QString::fromLatin1(Clinician.User)})
                    .toInt();
    if (!Clinician.Missing) {
        EXPECT_GT(FProvider, 0) << "the demo clinician " << Clinician.User << " is linked to his provider";
    }
    // The day goes on with the provider of the demo's book to show what else holds.
    if (FProvider <= 0)
        FProvider = 221;
    FProviderName = Sql(QStringLiteral("SELECT LAST_NAME || ', ' || FIRST_NAME FROM CONTACT WHERE ID = ?"), {FProvider}).toString();
    FResource = Sql(QStringLiteral("SELECT MIN(ID) FROM RESOURCE WHERE PROVIDER_ID = ? AND RESOURCE_TYPE = 'P' AND "
                                   "COALESCE(DELETED, 'N') <> 'Y'"),
                    {FProvider})
                    .toInt();
    FColumn = Sql(QStringLiteral("SELECT DESCRIPTION FROM RESOURCE WHERE ID = ?"), {FResource}).toString();
    ASSERT_GT(FResource, 0) << "provider " << FProvider << " has a column in the book";
}

// ---- Front Desk

void DayByRealMouse::NewClientWithAddressAndDemographics()
{
    ASSERT_TRUE(Shortcut(QStringLiteral("Clients")));
    ASSERT_TRUE(Must(D->Find(Named("grdList")), QStringLiteral("the client list")).Found);
    Shot(QStringLiteral("client-list"));
    ASSERT_TRUE(ToolButton(QStringLiteral("New client")));
    ASSERT_TRUE(Must(D->Find(Named("edtFirstName")), QStringLiteral("the new client's record")).Found);
    TypeInto(Named("edtFirstName"), ClientFirst);
    TypeInto(Named("edtLastName"), ClientLast);
    TypeInto(Named("edtHomePhone"), QStringLiteral("2175553003"));
    // Left, the phone reads as phones do everywhere.
    D->Key({QStringLiteral("Tab")});
    // A claim names where the client lives.
    TypeInto(Named("edtStreet"), QStringLiteral("12 Elm Street"));
    TypeInto(Named("edtCity"), QStringLiteral("Springfield"));
    TypeInto(Named("edtPostalCode"), QStringLiteral("62704"));
    Pick(Named("cbxRegion"), QStringLiteral("Illinois"));
    Shot(QStringLiteral("new-client"));
    // ... her birthday and gender.
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("pgcDetails")}, {QStringLiteral("text"), QStringLiteral("Demographics")}},
                          QStringLiteral("the Demographics tab")));
    TypeInto(Named("edtBirthDate"), FieldFormat::DisplayDate(QDate(1980, 3, 14)));
    D->Key({QStringLiteral("Tab")});
    Pick(Named("cbxGender"), QStringLiteral("Male"));
    Shot(QStringLiteral("new-client-demographics"));
    // The Incidents tab saves the client first.
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("pgcDetails")}, {QStringLiteral("text"), QStringLiteral("Incidents")}},
                          QStringLiteral("the Incidents tab")));
    ASSERT_TRUE(WaitUntil([&] { return (FClient = Sql(QStringLiteral("SELECT ID FROM CONTACT WHERE CONTACT_TYPE = 'PT' AND LAST_NAME = ? "
                                                                     "AND FIRST_NAME = ? AND HOME_PHONE = '2175553003'"),
                                                      {ClientLast, ClientFirst})
                                                      .toInt()) > 0; },
                          10000))
        << "the new client is saved with her phone";
    EXPECT_TRUE(Expect(QStringLiteral("SELECT C.STREET || '/' || C.CITY || '/' || R.CODE || '/' || C.POSTAL_CODE || '/' || "
                                      "SUBSTR(C.BIRTH_DATE, 1, 10) || '/' || C.GENDER FROM CONTACT C LEFT JOIN REGIONS R ON R.ID = "
                                      "C.REGION_ID WHERE C.ID = ?"),
                       {FClient}, QStringLiteral("12 Elm Street/Springfield/IL/62704/1980-03-14/M"),
                       QStringLiteral("her address, birthday and gender are saved")));
}

void DayByRealMouse::NewIncidentOfTheCliniciansProvider()
{
    ASSERT_TRUE(Click(Captioned(QStringLiteral("New incident")), QStringLiteral("New incident")));
    ASSERT_TRUE(Pick(Named("cbxPrimaryProvider"), FProviderName));
    Shot(QStringLiteral("new-incident"));
    // Another page of the incident saves it.
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Statistics")), QStringLiteral("Statistics")));
    ASSERT_TRUE(WaitUntil([&] { return (FIncident = Sql(QStringLiteral("SELECT ID FROM INCIDENT WHERE CLIENT_ID = ? AND "
                                                                       "PRIMARY_PROVIDERID = ?"),
                                                        {FClient, FProvider})
                                                        .toInt()) > 0; },
                          10000))
        << "the incident is saved with the clinician's provider";
}

void DayByRealMouse::DiagnosisOnTheStatisticsPage()
{
    // The first diagnosis, from the drop-down of the new row's code cell,
    // then a click on a date beside the grid.
    ASSERT_TRUE(Click({{QStringLiteral("text"), QStringLiteral("New incident diagnosis")},
                       {QStringLiteral("class"), QStringLiteral("QToolButton")}},
                      QStringLiteral("New incident diagnosis")));
    const QJsonObject code{{QStringLiteral("name"), QStringLiteral("grdDiagnoses")}, {QStringLiteral("row"), 0},
                           {QStringLiteral("column"), QStringLiteral("colDiagnosis")}};
    ASSERT_TRUE(Must(D->Item(code, 5000), QStringLiteral("the row \"New incident diagnosis\" adds")).Found)
        << "New incident diagnosis adds no row";
    PickInCell(code, FirstDiagnosis, QStringLiteral("the new diagnosis's code cell"));
    Click(Named("edtAssessmentDate"), QStringLiteral("the assessment date"));
    Shot(QStringLiteral("statistics-diagnosis"));
    NoMessage(QStringLiteral("diagnosis"));
}

void DayByRealMouse::BillingRulePickedByMouseThenAClickElsewhere()
{
    // Leaving the Statistics page keeps its diagnosis.
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Billing Rules")), QStringLiteral("Billing Rules")));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT GROUP_CONCAT(D.CODE) FROM INCIDENT_DIAGNOSIS R JOIN DIAGNOSIS D ON D.ID = "
                                      "R.DIAGNOSIS_ID WHERE R.INCIDENT_ID = ? AND COALESCE(R.DELETED, 'N') <> 'Y'"),
                       {FIncident}, FirstDiagnosis, QStringLiteral("the diagnosis picked on the Statistics page is saved")));
    ASSERT_TRUE(ToolButton(QStringLiteral("New billing rule")));
    // The payor from the drop-down of the new rule's Name cell, then a click
    // on the percentage beside the grid, as a user fills the rule.
    const QJsonObject party{{QStringLiteral("name"), QStringLiteral("grdBillingRules")}, {QStringLiteral("row"), 0},
                            {QStringLiteral("column"), QStringLiteral("colParty")}};
    ASSERT_TRUE(PickInCell(party, SummitName, QStringLiteral("the new rule's Name cell")));
    TypeInto(Named("edtPercentage"), QStringLiteral("80"));
    TypeInto(Named("edtCoPay"), QStringLiteral("20"));
    Shot(QStringLiteral("billing-rule"));
    // The cell shows the payor, or its number while it has the focus.
    const QString kept = D->Item(party, 0).Text();
    EXPECT_TRUE(kept.contains(SummitName) || kept == QString::number(Summit))
        << "the rule's payor is kept once the percentage is clicked: the cell shows \"" << kept.toStdString()
        << "\"";
    // Another page of the record keeps the rule.
    ClickItem({{QStringLiteral("name"), QStringLiteral("pgcDetails")}, {QStringLiteral("text"), QStringLiteral("Client")}},
              QStringLiteral("the Client tab"));
    NoMessage(QStringLiteral("billing rule"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT GROUP_CONCAT(COALESCE(PARTY_ID, '') || '/' || COALESCE(PERCENTAGE, '') || '/' || "
                                      "COALESCE(CO_PAY, '')) FROM INCIDENT_BILLINGRULE WHERE INCIDENT_ID = ? AND "
                                      "COALESCE(DELETED, 'N') <> 'Y'"),
                       {FIncident}, QStringLiteral("%1/80/20").arg(Summit),
                       QStringLiteral("Summit Ridge Health pays 80 % of her incident after her daily co-pay of 20")));
}

void DayByRealMouse::PolicyMemberIDTyped()
{
    // The payor's policy names her member ID: her claim names her by it.
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("pgcDetails")}, {QStringLiteral("text"), QStringLiteral("Incidents")}},
                          QStringLiteral("the Incidents tab")));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Policy/Claim")), QStringLiteral("Policy/Claim")));
    TypeInto(Named("edtIDNumber"), QStringLiteral("SRH7700412"));
    Shot(QStringLiteral("policy-claim"));
    ClickItem({{QStringLiteral("name"), QStringLiteral("pgcDetails")}, {QStringLiteral("text"), QStringLiteral("Client")}},
              QStringLiteral("the Client tab"));
    NoMessage(QStringLiteral("policy"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT GROUP_CONCAT(ID_NUMBER) FROM INCIDENT_POLICYCLAIM WHERE INCIDENT_ID = ? AND "
                                      "PAYOR_ID = ?"),
                       {FIncident, Summit}, QStringLiteral("SRH7700412"), QStringLiteral("the policy keeps her member ID")));
}

QString DayByRealMouse::TodayGroup() const
{
    // The book heads each day as "Tuesday[Dec 15, 2026]".
    return QLocale::c().dayName(FToday.dayOfWeek()) + QLatin1Char('[')
           + QLocale::c().toString(FToday, QStringLiteral("MMM d, yyyy")) + QLatin1Char(']');
}

QJsonObject DayByRealMouse::BookCell(int AMinute) const
{
    return {{QStringLiteral("name"), QStringLiteral("grdSchedules")},
            {QStringLiteral("text"), FieldFormat::DisplayMinuteOfDay(AMinute)},
            {QStringLiteral("column"), TodayGroup() + QLatin1Char('|') + FColumn}};
}

TPlace DayByRealMouse::ShownBookCell(int AMinute)
{
    TPlace at = D->Item(BookCell(AMinute));
    if (at.Hidden)
        D->Wheel(D->Find(Named("grdSchedules")).Center(), -60);
    at = D->Item(BookCell(AMinute));
    for (int turn = 0; at.Hidden && turn < 40; ++turn) {
        D->Wheel(D->Find(Named("grdSchedules")).Center(), 1);
        at = D->Item(BookCell(AMinute));
    }
    return at;
}

// The visit the front desk clicks in the book must be the only one of its
// rows: on some weekdays the demo books two side by side, and a click on the
// row's middle would pick the other. It moves, before the day begins, to the
// latest time of the column's hours where it overlaps nobody.
void DayByRealMouse::AloneInItsSlot(int AAppointment)
{
    const QString day = FToday.toString(Qt::ISODate);
    const QString overlapping = QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE RESOURCE_ID = ? AND APPOINTMENT_DATE = ? AND "
                                               "COALESCE(DELETED, 'N') <> 'Y' AND ID <> ? AND START_TIME < ? AND START_TIME + DURATION > ?");
    const int start = Sql(QStringLiteral("SELECT START_TIME FROM APPOINTMENT WHERE ID = ?"), {AAppointment}).toInt();
    const int length = std::max(Sql(QStringLiteral("SELECT DURATION FROM APPOINTMENT WHERE ID = ?"), {AAppointment}).toInt(), 15);
    if (Sql(overlapping, {FResource, day, AAppointment, start + length, start}).toInt() == 0)
        return;
    const int week = FToday.dayOfWeek() % 7;
    const int open =
        Sql(QStringLiteral("SELECT START_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND WEEK = ?"), {FResource, week}).toInt();
    const int close =
        Sql(QStringLiteral("SELECT END_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND WEEK = ?"), {FResource, week}).toInt();
    for (int at = close - length; at >= open; at -= 15)
        if (Sql(overlapping, {FResource, day, AAppointment, at + length, at}).toInt() == 0) {
            ASSERT_TRUE(D->SetUp(QStringLiteral("UPDATE APPOINTMENT SET START_TIME = ? WHERE ID = ?"), {at, AAppointment}));
            return;
        }
    FCancelled = 0;
}

void DayByRealMouse::BookAnotherProvidersClientInHisColumn()
{
    const QString day = FToday.toString(Qt::ISODate);
    // A pending visit of days to come of a client none of whose incidents is
    // the clinician's, at an office of his column.
    FVisitor = Sql(QStringLiteral(
                       "SELECT A.ID FROM APPOINTMENT A JOIN CONTACT C ON C.ID = A.CLIENT_ID AND C.CONTACT_TYPE = 'PT' "
                       "WHERE A.APPOINTMENT_DATE > ? AND A.STATUS = 'P' AND COALESCE(A.DELETED, 'N') <> 'Y' AND "
                       "A.RECURRENCE_ID IS NULL AND A.LOCATION_ID = (SELECT LOCATION_ID FROM APPOINTMENT WHERE "
                       "RESOURCE_ID = ? AND LOCATION_ID > 0 LIMIT 1) AND NOT EXISTS (SELECT 1 FROM INCIDENT I WHERE "
                       "I.CLIENT_ID = C.ID AND I.PRIMARY_PROVIDERID = ?) AND EXISTS (SELECT 1 FROM INCIDENT I WHERE "
                       "I.ID = A.INCIDENT_ID AND I.PRIMARY_PROVIDERID > 0) ORDER BY A.ID LIMIT 1"),
                   {day, FResource, FProvider})
                   .toInt();
    const int slot = FreeSlot();
    if (FVisitor <= 0 || slot < 0) {
        FVisitor = 0;
        return;
    }
    ASSERT_TRUE(D->SetUp(
        QStringLiteral("UPDATE APPOINTMENT SET RESOURCE_ID = ?, APPOINTMENT_DATE = ?, START_TIME = ?, DURATION = 30 "
                       "WHERE ID = ?"),
        {FResource, day, slot, FVisitor}));
}

void DayByRealMouse::BookTheGroupsSession()
{
    const QString day = FToday.toString(Qt::ISODate);
    const int slot = FreeSlot();
    if (slot < 0)
        return;
    ASSERT_TRUE(D->SetUp(
        QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                       "APPOINTMENT_DATE, START_TIME, DURATION, STATUS) SELECT (SELECT MAX(ID) + 1 FROM "
                       "APPOINTMENT), (SELECT LOCATION_ID FROM APPOINTMENT WHERE RESOURCE_ID = ? AND LOCATION_ID > 0 "
                       "LIMIT 1), ?, CLIENT_ID, ID, ?, ?, 30, 'P' FROM INCIDENT WHERE ID = ?"),
        {FResource, FResource, day, slot, BackSchool}));
    ASSERT_TRUE(D->SetUp(
        QStringLiteral("INSERT OR REPLACE INTO GROUP_ATTENDANCE (INCIDENT_ID, ATTENDANCE_DATE, MEMBERS) SELECT ?, ?, "
                       "MIN(M.ID) FROM GROUP_MEMBER M JOIN INCIDENT I ON I.CLIENT_ID = M.GROUP_ID WHERE I.ID = ?"),
        {BackSchool, day, BackSchool}));
    FGroupVisit =
        Sql(QStringLiteral(
                "SELECT ID FROM APPOINTMENT WHERE INCIDENT_ID = ? AND APPOINTMENT_DATE = ? AND START_TIME = ?"),
            {BackSchool, day, slot})
            .toInt();
}

int DayByRealMouse::FreeSlot()
{
    // The column's hours of the weekday (0 Sunday), then the first half
    // hour from an hour after they start that nobody has.
    const int week = FToday.dayOfWeek() % 7;
    const int start =
        Sql(QStringLiteral("SELECT START_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND WEEK = ?"), {FResource, week}).toInt();
    const int end =
        Sql(QStringLiteral("SELECT END_TIME FROM RESOURCE_SCHEDULE WHERE RESOURCE_ID = ? AND WEEK = ?"), {FResource, week}).toInt();
    for (int at = start + 60; at + 30 <= end; at += 15)
        if (Sql(QStringLiteral("SELECT COUNT(*) FROM APPOINTMENT WHERE RESOURCE_ID = ? AND APPOINTMENT_DATE = ? AND "
                               "COALESCE(DELETED, 'N') <> 'Y' AND START_TIME < ? AND START_TIME + DURATION > ?"),
                {FResource, FToday.toString(Qt::ISODate), at + 30, at})
                .toInt()
            == 0)
            return at;
    return -1;
}

void DayByRealMouse::BookWithFeeCodeAndRoom()
{
    ASSERT_TRUE(Shortcut(QStringLiteral("Schedule")));
    const int slot = FreeSlot();
    ASSERT_GT(slot, 0) << FColumn.toStdString() << " has a free half hour today";
    const QJsonObject cell = BookCell(slot);
    TPlace at = D->Item(cell);
    for (int turn = 0; at.Hidden && turn < 40; ++turn) {
        D->Wheel(D->Find(Named("grdSchedules")).Center(), 1);
        at = D->Item(cell);
    }
    ASSERT_TRUE(at.Found && !at.Hidden) << "today's column of " << FColumn.toStdString() << " in the book";
    Shot(QStringLiteral("book"));
    D->Click(at.Center(), 1, 2);
    ASSERT_TRUE(WaitWindow(QStringLiteral("^New Appointment$")));
    const QString dialog = QStringLiteral("New Appointment");
    EXPECT_TRUE(TextOf(Named("cbxClients")).contains(ClientName)) << "booked for the client shown";
    const QJsonObject fee{{QStringLiteral("name"), QStringLiteral("cbxFeeCodes")}, {QStringLiteral("window"), dialog}};
    const QJsonObject room{{QStringLiteral("name"), QStringLiteral("cbxRooms")}, {QStringLiteral("window"), dialog}};
    Pick(fee, QStringLiteral("97140 - Manual therapy"));
    Pick(room, QStringLiteral("Treatment Room 1"));
    Shot(QStringLiteral("new-appointment"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), dialog), QStringLiteral("OK")));
    WindowGone(QStringLiteral("^New Appointment$"));
    NoMessage(QStringLiteral("booking"));
    ASSERT_TRUE(WaitUntil([&] { return (FAppointment = Sql(QStringLiteral("SELECT ID FROM APPOINTMENT WHERE CLIENT_ID = ? AND "
                                                                          "APPOINTMENT_DATE = ? AND START_TIME = ?"),
                                                           {FClient, FToday.toString(Qt::ISODate), slot})
                                                           .toInt()) > 0; },
                          10000))
        << "the appointment is booked";
    EXPECT_TRUE(Expect(QStringLiteral("SELECT RESOURCE_ID || '/' || COALESCE(ROOM_RESOURCEID, '') || '/' || COALESCE(FEE_ID, '') || "
                                      "'/' || STATUS FROM APPOINTMENT WHERE ID = ?"),
                       {FAppointment}, QStringLiteral("%1/4/8/P").arg(FResource),
                       QStringLiteral("booked in the clinician's column with Treatment Room 1 and fee 97140, pending")));
    Shot(QStringLiteral("booked"));
}

void DayByRealMouse::OpenTheRecord()
{
    ASSERT_TRUE(Shortcut(QStringLiteral("Clients")));
    TypeInto(Named("edtName"), ClientLast);
    D->Key({QStringLiteral("Return")});
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("grdList")}, {QStringLiteral("text"), ClientName}},
                          QStringLiteral("the client in the list"), 2));
    ASSERT_TRUE(Must(D->Find(Named("edtFirstName")), QStringLiteral("the client's record")).Found);
}

void DayByRealMouse::TakeAPayment()
{
    ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
    ASSERT_TRUE(ToolButton(QStringLiteral("Payments")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^New Payment$")));
    const QJsonObject method{{QStringLiteral("name"), QStringLiteral("cbxMethods")},
                             {QStringLiteral("class"), QStringLiteral("TKCustomEdit")}};
    Pick(method, QStringLiteral("Cash"));
    TypeInto(Named("edtAmount"), QStringLiteral("20"));
    D->Key({QStringLiteral("Tab")});
    Shot(QStringLiteral("payment"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), QStringLiteral("New Payment")), QStringLiteral("OK")));
    WindowGone(QStringLiteral("^New Payment$"));
    NoMessage(QStringLiteral("payment"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT PAYMENTMETHOD_ID || '/' || AMOUNT FROM PAYMENT_HEADER WHERE INCIDENT_ID = ?"), {FIncident},
                       QStringLiteral("6/20"), QStringLiteral("her co-pay of twenty in cash for the incident")));
}

// One of today's visits, cancelled from the finder opened on it in the book:
// it is cancelled and keeps the note it had.
void DayByRealMouse::CancelAnAppointmentFromTheFinderKeepingItsNote()
{
    if (FCancelled <= 0) {
        FLeftOut << QStringLiteral("Front Desk: no visit of today in the clinician's column to cancel from the finder");
        return;
    }
    ASSERT_TRUE(Shortcut(QStringLiteral("Schedule")));
    const int start = Sql(QStringLiteral("SELECT START_TIME FROM APPOINTMENT WHERE ID = ?"), {FCancelled}).toInt();
    const int length = Sql(QStringLiteral("SELECT DURATION FROM APPOINTMENT WHERE ID = ?"), {FCancelled}).toInt();
    // The book's rows are quarter hours: a row the visit covers whole.
    const int slot = start % 15 == 0 || length < 15 + (15 - start % 15) ? start - start % 15 : start - start % 15 + 15;
    // The book shows the afternoon booked last: from the day's start down.
    TPlace at = D->Item(BookCell(slot));
    if (at.Hidden)
        D->Wheel(D->Find(Named("grdSchedules")).Center(), -60);
    at = D->Item(BookCell(slot));
    for (int turn = 0; at.Hidden && turn < 40; ++turn) {
        D->Wheel(D->Find(Named("grdSchedules")).Center(), 1);
        at = D->Item(BookCell(slot));
    }
    ASSERT_TRUE(at.Found && !at.Hidden) << "the visit to cancel in the book";
    D->Click(at.Center());
    ASSERT_TRUE(ToolButton(QStringLiteral("Find appointments")));
    const QString finder = QStringLiteral("Find Appointments");
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Find Appointments$")));
    const QJsonObject row{{QStringLiteral("name"), QStringLiteral("grdAppointments")},
                          {QStringLiteral("text"), FieldFormat::DisplayMinuteOfDay(start)},
                          {QStringLiteral("column"), QStringLiteral("Time")}};
    // It opens on the days ahead: "Today's" lists today's.
    ASSERT_TRUE(Click({{QStringLiteral("name"), QStringLiteral("btnToday")}, {QStringLiteral("window"), finder}}, QStringLiteral("Today's")));
    Shot(QStringLiteral("finder"));
    if (ClickItem(row, QStringLiteral("the visit in the finder"))) {
        ASSERT_TRUE(Click({{QStringLiteral("class"), QStringLiteral("QToolButton")}, {QStringLiteral("text"), QStringLiteral("Select")},
                           {QStringLiteral("window"), finder}},
                          QStringLiteral("Select")));
        ASSERT_TRUE(Click({{QStringLiteral("class"), QStringLiteral("QToolButton")}, {QStringLiteral("text"), QStringLiteral("Cancel")},
                           {QStringLiteral("window"), finder}},
                          QStringLiteral("Cancel selected appointment(s)")));
        const QString asked = TakeMessage(5000, QStringLiteral("Yes"));
        EXPECT_TRUE(asked.contains(QStringLiteral("cancel selected appointment"))) << asked.toStdString();
        NoMessage(QStringLiteral("finder cancel"));
        EXPECT_TRUE(Expect(QStringLiteral("SELECT STATUS || '/' || COALESCE(NOTES, '') FROM APPOINTMENT WHERE ID = ?"), {FCancelled},
                           QStringLiteral("X/") + CancelledNote, QStringLiteral("the visit is cancelled and keeps its note")));
        Shot(QStringLiteral("finder-cancelled"));
    }
    Click({{QStringLiteral("name"), QStringLiteral("btnClose")}, {QStringLiteral("window"), finder}}, QStringLiteral("Close"));
    WindowGone(QStringLiteral("^Find Appointments$"));
}

// A client whose incident still has an ICD-9 code: the conversion's ICD 10
// cell opened by a click, a code picked from its list, OK adds it.
void DayByRealMouse::PickAnICD10CodeInTheConversionDialog()
{
    const int client = Sql(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {ICD9Incident}).toInt();
    const QString last = Sql(QStringLiteral("SELECT LAST_NAME FROM CONTACT WHERE ID = ?"), {client}).toString();
    const QString name = Sql(QStringLiteral("SELECT LAST_NAME || ', ' || FIRST_NAME FROM CONTACT WHERE ID = ?"), {client}).toString();
    ASSERT_FALSE(last.isEmpty()) << "the demo's incident with an ICD-9 code";
    ASSERT_TRUE(Shortcut(QStringLiteral("Clients")));
    TypeInto(Named("edtName"), last);
    D->Key({QStringLiteral("Return")});
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("grdList")}, {QStringLiteral("text"), name}},
                          QStringLiteral("the client in the list")));
    if (!ToolButton(QStringLiteral("ICD9 to ICD10 Conversion")))
        return;
    const QString dialog = QStringLiteral("Existing Diagnostic Codes");
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Existing Diagnostic Codes$")));
    const QJsonObject cell{{QStringLiteral("name"), QStringLiteral("grdDiagnosis")}, {QStringLiteral("text"), QStringLiteral("722.10")},
                           {QStringLiteral("column"), QStringLiteral("ICD 10")}};
    Shot(QStringLiteral("icd-conversion"));
    const TPlace at = Must(D->Item(cell), QStringLiteral("the ICD 10 cell of the code 722.10"));
    ASSERT_TRUE(at.Found && !at.Hidden);
    D->Click(at.Center());
    if (!D->Find({{QStringLiteral("class"), QStringLiteral("TKComboBoxDropDownList")}}, 2000).Found)
        D->Click(QPoint(at.Rect.right() - at.Rect.height() / 2, at.Rect.center().y()));
    const QJsonObject list{{QStringLiteral("class"), QStringLiteral("TKComboBoxDropDownList")}};
    const TPlace shown = Must(D->Find(list, 5000), QStringLiteral("the ICD 10 cell's list"));
    ASSERT_TRUE(shown.Found);
    const QStringList offered = D->Items(list);
    QString entry;
    for (const QString &o : offered)
        if (o.startsWith(ICD10Pick + QLatin1Char(' ')))
            entry = o;
    ASSERT_FALSE(entry.isEmpty()) << "the list offers " << ICD10Pick.toStdString() << ": " << offered.join(QStringLiteral(" / ")).toStdString();
    PickFromList(entry, [&] { return D->Item(cell, 0).Text() + D->Find({{QStringLiteral("within"), QStringLiteral("grdDiagnosis")},
                                                                        {QStringLiteral("class"), QStringLiteral("TKCustomEdit")}}, 0).Text(); },
                 QStringLiteral("the ICD 10 cell"));
    Shot(QStringLiteral("icd-picked"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK to add"), dialog), QStringLiteral("OK to add")));
    TakeMessage(2000);
    WindowGone(QStringLiteral("^Existing Diagnostic Codes$"));
    NoMessage(QStringLiteral("icd conversion"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_DIAGNOSIS R JOIN DIAGNOSIS D ON D.ID = R.DIAGNOSIS_ID WHERE "
                                      "R.INCIDENT_ID = ? AND D.CODE = ? AND COALESCE(R.DELETED, 'N') <> 'Y'"),
                       {ICD9Incident, ICD10Pick}, QStringLiteral("1"), QStringLiteral("the picked ICD-10 code is added to the incident")));
}

void DayByRealMouse::SearchByF3(const QString &AShortcut, const QString &AText, const QString &ARow)
{
    ASSERT_TRUE(Shortcut(AShortcut));
    const QJsonObject list = Named("grdList");
    const TPlace grid = Must(D->Find(list), QStringLiteral("the list"));
    ASSERT_TRUE(grid.Found);
    // A row of the list clicked: the keys go to the list.
    D->Click(QPoint(grid.Rect.center().x(), grid.Rect.top() + 40));
    D->Key({QStringLiteral("F3")});
    const auto focused = [&] {
        const QJsonArray f = D->Ask({{QStringLiteral("cmd"), QStringLiteral("focus")}});
        return f.isEmpty() ? QString() : f.first().toObject().value(QStringLiteral("name")).toString();
    };
    QString at;
    EXPECT_TRUE(WaitUntil([&] { return (at = focused()) == QLatin1String("edtName"); }, 5000))
        << "F3 puts the keys in the list's search box; they are in \"" << at.toStdString() << "\"";
    if (at != QLatin1String("edtName"))
        return;
    D->Key({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    D->Type(AText);
    D->Key({QStringLiteral("Return")});
    EXPECT_TRUE(Must(D->Item({{QStringLiteral("name"), QStringLiteral("grdList")}, {QStringLiteral("text"), ARow}}),
                     QStringLiteral("the row found by F3"))
                    .Found);
    Shot(QStringLiteral("f3-") + AShortcut.toLower());
}

// In the book's view of all offices, which only shows, the attendance list
// of a group's session is read-only: neither a click on a member's box nor
// Space moves a tick, and nothing is saved.
void DayByRealMouse::AGroupsAttendanceInTheAllLocationsViewStaysAsStored()
{
    if (FGroupVisit <= 0) {
        FLeftOut << QStringLiteral("Front Desk: no free time in the clinician's column for the group's session");
        return;
    }
    const QString day = FToday.toString(Qt::ISODate);
    const QString stored =
        QStringLiteral("SELECT MEMBERS FROM GROUP_ATTENDANCE WHERE INCIDENT_ID = ? AND ATTENDANCE_DATE = ?");
    const QString kept = Sql(stored, {BackSchool, day}).toString();
    const QString office =
        Sql(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = (SELECT LOCATION_ID FROM APPOINTMENT "
                           "WHERE ID = ?)"),
            {FGroupVisit})
            .toString();
    ASSERT_TRUE(Shortcut(QStringLiteral("Schedule")));
    ASSERT_TRUE(Pick(Named("cbxLocations"), QStringLiteral("<All Locations, View Only>")));
    const int start = Sql(QStringLiteral("SELECT START_TIME FROM APPOINTMENT WHERE ID = ?"), {FGroupVisit}).toInt();
    const TPlace at = ShownBookCell(start);
    if (at.Found && !at.Hidden) {
        D->Click(at.Center());
        D->Click(at.Center(), 3);
        if (ClickItem({{QStringLiteral("class"), QStringLiteral("QMenu")},
                       {QStringLiteral("text"), QStringLiteral("Group Attendance...")}},
                      QStringLiteral("Group Attendance... in the visit's menu"))
            && WaitWindow(QStringLiteral("^Group Attendance$"))) {
            // The members' ticks as stored, then after a click on each box and Space.
            const QStringList members =
                Sql(QStringLiteral(
                        "SELECT GROUP_CONCAT(C.DISPLAY_NAME, '|') FROM GROUP_MEMBER M JOIN INCIDENT I ON I.CLIENT_ID = "
                        "M.GROUP_ID JOIN CONTACT C ON C.ID = M.CLIENT_ID WHERE I.ID = ? AND COALESCE(M.DELETED, 'N') "
                        "<> 'Y'"),
                    {BackSchool})
                    .toString()
                    .split(QLatin1Char('|'), Qt::SkipEmptyParts);
            const auto ticks = [&] {
                QStringList t;
                for (const QString &m : members) {
                    const TPlace row = D->Item(
                        {{QStringLiteral("name"), QStringLiteral("lstGroupMembers")}, {QStringLiteral("text"), m}},
                        2000);
                    t << m + QLatin1Char('=')
                             + (!row.Found                                             ? QStringLiteral("missing")
                                : row.Answer.value(QStringLiteral("checked")).toBool() ? QStringLiteral("ticked")
                                                                                       : QStringLiteral("not ticked"));
                }
                return t.join(QStringLiteral(", "));
            };
            const QString before = ticks();
            EXPECT_TRUE(before.contains(QStringLiteral("=ticked")) && !before.contains(QStringLiteral("missing")))
                << before.toStdString();
            for (const QString &m : members) {
                const TPlace row = D->Item(
                    {{QStringLiteral("name"), QStringLiteral("lstGroupMembers")}, {QStringLiteral("text"), m}}, 2000);
                if (row.Found && !row.Hidden)
                    D->Click(QPoint(row.Rect.left() + row.Rect.height() / 2, row.Rect.center().y()));
            }
            EXPECT_EQ(ticks().toStdString(), before.toStdString()) << "a click on a member's box";
            D->Key({QStringLiteral("space")});
            EXPECT_EQ(ticks().toStdString(), before.toStdString()) << "Space";
            Shot(QStringLiteral("group-attendance-read-only"));
            Click(Captioned(QStringLiteral("OK"), QStringLiteral("Group Attendance")), QStringLiteral("OK"));
            if (D->WindowShown(QStringLiteral("^Group Attendance$")))
                Click(Captioned(QStringLiteral("Cancel"), QStringLiteral("Group Attendance")),
                      QStringLiteral("Cancel"));
            WindowGone(QStringLiteral("^Group Attendance$"));
        }
    } else {
        ADD_FAILURE() << "the group's session in the book of all offices";
    }
    NoMessage(QStringLiteral("group attendance"));
    EXPECT_TRUE(Expect(stored, {BackSchool, day}, kept, QStringLiteral("the group's attendance stays as stored")));
    // The book goes back to the office.
    Pick(Named("cbxLocations"), office);
}

void DayByRealMouse::FindHerInTheClientListByF3() { SearchByF3(QStringLiteral("Clients"), ClientLast, ClientName); }

void DayByRealMouse::FindThePayorInThePayorListByF3() { SearchByF3(QStringLiteral("Payors"), QStringLiteral("Summit"), SummitName); }

// ---- the clinician

void DayByRealMouse::CompleteTheAppointment()
{
    // The status picture at the top right of the appointment opens its
    // statuses.
    ASSERT_TRUE(Shortcut(QStringLiteral("Schedule")));
    const int slot = Sql(QStringLiteral("SELECT START_TIME FROM APPOINTMENT WHERE ID = ?"), {FAppointment}).toInt();
    const TPlace at = Must(D->Item(BookCell(slot)), QStringLiteral("the appointment in the clinician's book"));
    ASSERT_TRUE(at.Found && !at.Hidden);
    D->Click(at.Center());
    D->Click(QPoint(at.Rect.right() - 10, at.Rect.top() + 8));
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("popAppointmentStatus")}, {QStringLiteral("text"), QStringLiteral("Complete")}},
                          QStringLiteral("the status Complete")));
    NoMessage(QStringLiteral("completing"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT STATUS FROM APPOINTMENT WHERE ID = ?"), {FAppointment}, QStringLiteral("C"),
                       QStringLiteral("the appointment is complete")));
    Shot(QStringLiteral("completed"));
}

void DayByRealMouse::WriteTheNote()
{
    // Today's visit waits for its note among the clinician's pending tasks.
    ASSERT_TRUE(Shortcut(QStringLiteral("Pending Task(s)")));
    ASSERT_TRUE(ClickRow({{QStringLiteral("name"), QStringLiteral("grdList")},
                          {QStringLiteral("text"), ClientName},
                          {QStringLiteral("column"), QStringLiteral("Description")}},
                         QStringLiteral("her visit among the pending tasks")));
    Shot(QStringLiteral("pending-tasks"));
    ASSERT_TRUE(ToolButton(QStringLiteral("Add Progress Note")));
    ASSERT_TRUE(Must(D->Find(Named("edtSubjective")), QStringLiteral("the new progress note")).Found)
        << "Add Progress Note opens no note";
    NoMessage(QStringLiteral("new note"));
    const struct
    {
        const char *Section, *Text;
    } sections[] = {{"edtSubjective", "Neck stiff since Monday."},
                    {"edtObjective", "Turns 60 degrees either way."},
                    {"edtAssessment", "Improving."},
                    {"edtPlan", "Exercises twice a day."}};
    for (const auto &s : sections)
        if (Click(Named(s.Section), QString::fromLatin1(s.Section)))
            D->Type(QString::fromLatin1(s.Text));
    ASSERT_TRUE(ToolButton(QStringLiteral("Save")));
    NoMessage(QStringLiteral("note saved"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT PROVIDER_ID || '/' || SUBJECTIVE_TEXT || '/' || OBJECTIVE_TEXT || '/' || ASSESSMENT_TEXT "
                                      "|| '/' || PLAN_TEXT FROM PROGRESS_NOTE WHERE INCIDENT_ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                       {FIncident},
                       QStringLiteral("%1/Neck stiff since Monday./Turns 60 degrees either way./Improving./Exercises twice a day.")
                           .arg(FProvider),
                       QStringLiteral("the note of the clinician's provider is saved with its four sections")));
    Shot(QStringLiteral("note-written"));
}

// The written note waits among his pending tasks until it is signed: a
// double click on its row opens it, and so does Enter on the row.
void DayByRealMouse::OpenTheNoteFromPendingTasksByDoubleClickAndEnter()
{
    const QJsonObject row{{QStringLiteral("name"), QStringLiteral("grdList")}, {QStringLiteral("text"), ClientName},
                          {QStringLiteral("column"), QStringLiteral("Description")}};
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Enter" : "double click");
        ASSERT_TRUE(Shortcut(QStringLiteral("Pending Task(s)")));
        ASSERT_TRUE(Must(D->Find(Named("grdList")), QStringLiteral("the pending tasks")).Found);
        // The note editor left behind is no longer shown.
        ASSERT_TRUE(WaitUntil([&] { return !D->Find(Named("edtSubjective"), 0).Found; }, 5000));
        if (byKey) {
            ASSERT_TRUE(ClickRow(row, QStringLiteral("her note among the pending tasks")));
            D->Key({QStringLiteral("Return")});
        } else {
            ASSERT_TRUE(ClickRow(row, QStringLiteral("her note among the pending tasks"), 2));
        }
        const TPlace subjective = D->Find(Named("edtSubjective"));
        if (!subjective.Found)
            Shot(byKey ? QStringLiteral("pending-task-enter") : QStringLiteral("pending-task-double-click"), false);
        ASSERT_TRUE(subjective.Found) << "her note does not open";
        // Hers: the note's client panel shows her birthday.
        const QString born = FieldFormat::DisplayDate(QDate(1980, 3, 14));
        QString shown;
        EXPECT_TRUE(WaitUntil(
            [&] {
                shown.clear();
                for (const QJsonValue &v : D->Ask({{QStringLiteral("cmd"), QStringLiteral("texts")}}))
                    shown += v.toString() + QStringLiteral(" | ");
                return shown.contains(born);
            },
            5000))
            << "the note opened is not hers: " << shown.toStdString();
        NoMessage(QStringLiteral("note opened"));
    }
    Shot(QStringLiteral("note-from-pending-tasks"));
}

void DayByRealMouse::SignTheNote()
{
    // Signed by choosing the status, then confirming the certificate; the
    // drop-down opens from its text, which no caption covers at any size.
    const TPlace status = Must(D->Find(Named("cbxPrimaryStatus")), QStringLiteral("the provider status"));
    ASSERT_TRUE(status.Found);
    D->Click(QPoint(status.Rect.left() + 20, status.Rect.center().y()));
    const QJsonObject list{{QStringLiteral("class"), QStringLiteral("TKComboBoxDropDownList")}};
    ASSERT_TRUE(Must(D->Find(list, 5000), QStringLiteral("the provider status's drop-down")).Found);
    const QStringList offered = D->Items(list);
    if (!offered.contains(QStringLiteral("Complete Signed"))) {
        D->Key({QStringLiteral("Escape")});
        FAIL() << "the clinician may not sign his own note: the provider status offers only "
               << offered.join(QStringLiteral(", ")).toStdString();
    }
    // The choice holds once the certificate is confirmed.
    ASSERT_TRUE(ClickItem({{QStringLiteral("class"), QStringLiteral("TKComboBoxDropDownList")},
                           {QStringLiteral("text"), QStringLiteral("Complete Signed")}},
                          QStringLiteral("Complete Signed in the provider status")));
    Shot(QStringLiteral("note-signing"));
    const QString certificate = TakeMessage(5000, QStringLiteral("Yes"));
    EXPECT_TRUE(certificate.contains(QStringLiteral("certify"))) << "signing asks to certify the note: " << certificate.toStdString();
    EXPECT_TRUE(Expect(QStringLiteral("SELECT PROVIDER_ID || '/' || STATUS_PRIMARY || '/' || SUBJECTIVE_TEXT || '/' || PLAN_TEXT || "
                                      "'/' || (SIGN_TIMESTAMP IS NOT NULL) FROM PROGRESS_NOTE WHERE INCIDENT_ID = ? AND "
                                      "COALESCE(DELETED, 'N') <> 'Y'"),
                       {FIncident},
                       QStringLiteral("%1/C/Neck stiff since Monday./Exercises twice a day./1").arg(FProvider),
                       QStringLiteral("the note is signed by the clinician's provider")));
    Shot(QStringLiteral("note-signed"));
}

// The note just signed refuses every key: its sections keep their text
// whatever is typed, deleted, cut or pasted, on screen and in the database,
// and its times what they hold.
void DayByRealMouse::TheSignedNoteRefusesEveryKey()
{
    const struct
    {
        const char *Section, *Text;
    } sections[] = {{"edtSubjective", "Neck stiff since Monday."},
                    {"edtObjective", "Turns 60 degrees either way."},
                    {"edtAssessment", "Improving."},
                    {"edtPlan", "Exercises twice a day."}};
    for (const auto &s : sections) {
        SCOPED_TRACE(s.Section);
        if (!Click(Named(s.Section), QString::fromLatin1(s.Section)))
            continue;
        D->Key({QStringLiteral("End")});
        D->Type(QStringLiteral("x"));
        D->Key({QStringLiteral("Return"), QStringLiteral("BackSpace"), QStringLiteral("Home"), QStringLiteral("Delete"),
                QStringLiteral("ctrl+a"), QStringLiteral("ctrl+x"), QStringLiteral("ctrl+v"),
                QStringLiteral("Delete")});
        EXPECT_EQ(TextOf(Named(s.Section)).trimmed().toStdString(), s.Text) << "the signed section takes a key";
    }
    // Its times keep what they hold.
    for (const char *field : {"edtTimeIn", "edtTimeout", "edtTreatmentDuration"}) {
        SCOPED_TRACE(field);
        const QString held = TextOf(Named(field));
        if (!Click(Named(field), QString::fromLatin1(field)))
            continue;
        D->Type(QStringLiteral("0930"));
        D->Key({QStringLiteral("Tab")});
        EXPECT_EQ(TextOf(Named(field)).toStdString(), held.toStdString()) << "the signed note's time takes a key";
    }
    Shot(QStringLiteral("note-signed-keys"));
    NoMessage(QStringLiteral("signed note keys"));
    EXPECT_TRUE(Expect(
        QStringLiteral("SELECT SUBJECTIVE_TEXT || '/' || OBJECTIVE_TEXT || '/' || ASSESSMENT_TEXT || '/' || PLAN_TEXT "
                       "FROM PROGRESS_NOTE WHERE INCIDENT_ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
        {FIncident},
        QStringLiteral("Neck stiff since Monday./Turns 60 degrees either way./Improving./Exercises twice a day."),
        QStringLiteral("the signed note keeps its sections")));
}

// The clinician sees his own column only, and there a client of another
// provider booked with him as he sees his own: the visit's detail tells its
// time, and a double click on the visit opens her record.
void DayByRealMouse::SeeAnotherProvidersClientInHisOwnColumn()
{
    if (FVisitor <= 0) {
        FLeftOut << QStringLiteral("Clinician: no client of another provider to book in his column");
        return;
    }
    const int start = Sql(QStringLiteral("SELECT START_TIME FROM APPOINTMENT WHERE ID = ?"), {FVisitor}).toInt();
    const int client = Sql(QStringLiteral("SELECT CLIENT_ID FROM APPOINTMENT WHERE ID = ?"), {FVisitor}).toInt();
    const QString first = Sql(QStringLiteral("SELECT FIRST_NAME FROM CONTACT WHERE ID = ?"), {client}).toString();
    const QString name =
        Sql(QStringLiteral("SELECT LAST_NAME || ', ' || FIRST_NAME FROM CONTACT WHERE ID = ?"), {client}).toString();
    ASSERT_TRUE(Shortcut(QStringLiteral("Schedule")));
    TPlace at = ShownBookCell(start);
    ASSERT_TRUE(at.Found && !at.Hidden) << "the visit in his column";
    D->Click(at.Center());
    Shot(QStringLiteral("own-column-visitor"));
    const int before = D->Windows().size();
    ASSERT_TRUE(ToolButton(QStringLiteral("Appointment Detail")));
    EXPECT_TRUE(WaitUntil([&] { return D->Windows().size() > before; }, 5000)) << "Appointment Detail shows";
    // The detail tells the visit's time (the book paints her name, which the
    // record opened below shows).
    const QString time =
        QStringLiteral("Start time: ") + QTime(0, 0).addSecs(start * 60).toString(QStringLiteral("h:mm AP"));
    QString detail;
    WaitUntil(
        [&] {
            QStringList texts;
            for (const QJsonValue &v : D->Ask({{QStringLiteral("cmd"), QStringLiteral("texts")}}))
                texts << v.toString();
            detail = texts.join(QLatin1Char('\n'));
            return detail.contains(time);
        },
        5000);
    Shot(QStringLiteral("own-column-visitor-detail"));
    EXPECT_TRUE(detail.contains(time)) << "the visit's detail shows \"" << time.toStdString() << "\"";
    D->Key({QStringLiteral("Escape")});
    EXPECT_TRUE(WaitUntil([&] { return D->Windows().size() == before; }, 5000)) << "Escape closes Appointment Detail";
    // A double click on the visit's name opens her record.
    at = ShownBookCell(start);
    ASSERT_TRUE(at.Found && !at.Hidden);
    D->Click(QPoint(at.Rect.left() + 12, at.Rect.center().y()), 1, 2);
    EXPECT_TRUE(WaitUntil([&] { return D->Find(Named("edtFirstName"), 0).Text() == first; }, 10000))
        << "a double click on the visit opens her record: " << D->Find(Named("edtFirstName"), 0).Text().toStdString();
    EXPECT_EQ((TextOf(Named("edtLastName")) + QStringLiteral(", ") + TextOf(Named("edtFirstName"))).toStdString(),
              name.toStdString());
    NoMessage(QStringLiteral("visitor's record"));
    Shot(QStringLiteral("own-column-visitor-record"));
}

// ---- the administrator gives the billers a report

// The billing role's reports, at the main office where the biller signs in:
// the payment application's "View/Print" box ticked by a click, saved as the
// editor leaves the tab.
void DayByRealMouse::GiveTheBillerAReportInTheRoleEditor()
{
    const int office = Sql(QStringLiteral("SELECT MIN(ID) FROM LOCATIONS")).toInt();
    const QString main = Sql(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = ?"), {office}).toString();
    const int role = Sql(QStringLiteral("SELECT ID FROM KALMORA_ROLES WHERE DESCRIPTION = ?"), {QString::fromLatin1(Biller.Job)}).toInt();
    ASSERT_TRUE(MenuPath({QStringLiteral("Housekeeping"), QStringLiteral("Security"), QStringLiteral("Security Roles")}));
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("grdList")}, {QStringLiteral("text"), QString::fromLatin1(Biller.Job)}},
                          QStringLiteral("the billing role in the role list"), 2));
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("pgcDetails")},
                           {QStringLiteral("text"), QStringLiteral("Reports/Labels/Form/Word Documents")}},
                          QStringLiteral("the role's reports tab")));
    const QJsonObject offices = Named("cbxReportLocations");
    ASSERT_TRUE(Must(D->Find(offices), QStringLiteral("the reports tab's office")).Found);
    if (TextOf(offices) != main)
        ASSERT_TRUE(Pick(offices, main));
    const QJsonObject box{{QStringLiteral("name"), QStringLiteral("grdReportPrivileges")},
                          {QStringLiteral("text"), QStringLiteral("Payment Application Report")},
                          {QStringLiteral("column"), QStringLiteral("View/Print")}};
    TPlace at = D->Item(box);
    for (int turn = 0; at.Hidden && turn < 60; ++turn) {
        D->Wheel(D->Find(Named("grdReportPrivileges")).Center(), 1);
        at = D->Item(box);
    }
    ASSERT_TRUE(at.Found && !at.Hidden) << "the payment application in the role's reports";
    D->Click(at.Center());
    Shot(QStringLiteral("role-report-ticked"));
    // Another tab saves the one left.
    ASSERT_TRUE(ClickItem({{QStringLiteral("name"), QStringLiteral("pgcDetails")}, {QStringLiteral("text"), QStringLiteral("Functions")}},
                          QStringLiteral("the role's functions tab")));
    NoMessage(QStringLiteral("role saved"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT COALESCE(MAX(ACCESS_PRIVILEGE), 'none') FROM KALMORA_PRIVILEGES WHERE USER_ID = ? AND "
                                      "LOCATION_ID = ? AND ACTION_ID = ?"),
                       {role, office, PaymentApplication}, QStringLiteral("Y"),
                       QStringLiteral("the billing role may print the payment application at the main office")));
}

// ---- the biller

void DayByRealMouse::ChargeWithADiagnosisFromNewTreatment()
{
    ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
    ASSERT_TRUE(ToolButton(QStringLiteral("New Treatment")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^New Treatments$")));
    // A second diagnosis from the treatment's own diagnosis dialog: a new
    // row, its code picked, and OK clicked straight away.
    ASSERT_TRUE(Click(Named("btnNewIncidentStatistics"), QStringLiteral("New Incident Diagnosis, Injury, Body part Codes")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Incident Statistics$")));
    const QString dialog = QStringLiteral("Incident Statistics");
    ASSERT_TRUE(Click(Captioned(QStringLiteral("New incident diagnosis"), dialog), QStringLiteral("New incident diagnosis")));
    const QJsonObject code{{QStringLiteral("name"), QStringLiteral("grdDiagnoses")}, {QStringLiteral("window"), dialog},
                           {QStringLiteral("row"), 1}, {QStringLiteral("column"), QStringLiteral("colDiagnosis")}};
    PickInCell(code, SecondDiagnosis, QStringLiteral("the dialog's new code cell"));
    Shot(QStringLiteral("treatment-diagnosis"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), dialog), QStringLiteral("OK")));
    WindowGone(QStringLiteral("^Incident Statistics$"));
    NoMessage(QStringLiteral("treatment diagnosis"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT GROUP_CONCAT(CODE) FROM (SELECT D.CODE FROM INCIDENT_DIAGNOSIS R JOIN DIAGNOSIS D ON "
                                      "D.ID = R.DIAGNOSIS_ID WHERE R.INCIDENT_ID = ? AND COALESCE(R.DELETED, 'N') <> 'Y' ORDER BY "
                                      "COALESCE(R.ORDINAL, R.ID), R.ID)"),
                       {FIncident}, FirstDiagnosis + QLatin1Char(',') + SecondDiagnosis,
                       QStringLiteral("the diagnosis picked in New Treatment's dialog is saved after the first")));
    // The charge names the new diagnosis.
    const QJsonObject tick{{QStringLiteral("name"), QStringLiteral("grdStatistics")}, {QStringLiteral("text"), SecondDiagnosis},
                           {QStringLiteral("column"), QStringLiteral("colCheck")}};
    if (const TPlace t = Must(D->Item(tick), QStringLiteral("the new diagnosis in the treatment's statistics")); t.Found && t.Text() != "Y")
        D->Click(t.Center());
    Pick(Named("cbxFeeCodes"), QStringLiteral("97110 - Therapeutic exercise"));
    Shot(QStringLiteral("new-treatment"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), QStringLiteral("New Treatments")), QStringLiteral("OK")));
    WindowGone(QStringLiteral("^New Treatments$"));
    // Her co-pay, taken before the charge, pays her share of it.
    const QString asked = TakeMessage(5000, QStringLiteral("Yes"));
    EXPECT_TRUE(asked.contains(QStringLiteral("overpayments"))) << "the cash she paid is offered for the charge: " << asked.toStdString();
    NoMessage(QStringLiteral("service"));
    ASSERT_TRUE(WaitUntil([&] { return (FService = Sql(QStringLiteral("SELECT MAX(ID) FROM SERVICE_TRANSACTION WHERE INCIDENT_ID = ? "
                                                                      "AND FEE_ID = 7"),
                                                       {FIncident})
                                                       .toInt()) > 0; },
                          10000))
        << "the service is posted";
    EXPECT_TRUE(Expect(QStringLiteral("SELECT GROUP_CONCAT(W) FROM (SELECT PARTY_ID || '/' || AMOUNT || '/' || POSTED AS W FROM "
                                      "TRANSACTION_FEE WHERE TRANSACTION_ID = ? ORDER BY ID)"),
                       {FService}, QStringLiteral("%1/20/Y,%2/25/Y").arg(Summit).arg(FClient),
                       QStringLiteral("the payor takes 80 % of what her co-pay leaves, she her co-pay and the rest, posted")));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT COALESCE(SUM(P.AMOUNT), 0) FROM PAYMENT P JOIN TRANSACTION_FEE F ON F.ID = "
                                      "P.TRANSACTIONFEE_ID WHERE F.TRANSACTION_ID = ? AND F.PARTY_ID = ? AND COALESCE(P.DELETED, "
                                      "'N') <> 'Y'"),
                       {FService, FClient}, QStringLiteral("20"), QStringLiteral("her co-pay pays her share")));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT COUNT(*) FROM PAYMENT P JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID WHERE "
                                      "H.INCIDENT_ID = ? AND P.TRANSACTIONFEE_ID IS NULL AND COALESCE(P.DELETED, 'N') <> 'Y' "
                                      "AND CAST(P.AMOUNT AS REAL) <> 0"),
                       {FIncident}, QStringLiteral("0"), QStringLiteral("nothing of her co-pay stays unapplied")));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT COUNT(*) FROM TRANSACTION_STATISTIC S JOIN INCIDENT_DIAGNOSIS R ON R.ID = "
                                      "S.STATISTIC_ID JOIN DIAGNOSIS D ON D.ID = R.DIAGNOSIS_ID WHERE S.TRANSACTION_ID = ? "
                                      "AND D.CODE = ?"),
                       {FService, SecondDiagnosis}, QStringLiteral("1"), QStringLiteral("the charge names the new diagnosis")));
}

void DayByRealMouse::RunThePayorsClaims()
{
    // The payor flagged in the payor list, its claims produced and sent.
    ASSERT_TRUE(Shortcut(QStringLiteral("Payors")));
    const QJsonObject payor{{QStringLiteral("name"), QStringLiteral("grdList")}, {QStringLiteral("text"), SummitName},
                            {QStringLiteral("column"), QStringLiteral("Name")}};
    ASSERT_TRUE(ClickItem(payor, QStringLiteral("the payor in the list")));
    ASSERT_TRUE(ToolButton(QStringLiteral("Flag current payor")));
    ASSERT_TRUE(ClickItem(payor, QStringLiteral("the payor in the list")));
    D->Key({QStringLiteral("F11")});
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Produce Payor Invoices$")));
    Shot(QStringLiteral("produce-claims"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), QStringLiteral("Produce Payor Invoices")), QStringLiteral("OK")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Invoice Options$")));
    Shot(QStringLiteral("claim-options"));
    // The day's own relay is new to the server: the biller does not trust
    // its key yet, so the upload is refused and the claim waits.
    const QString told = PrepareAndSend(QStringLiteral("claims.TXT"), QStringLiteral("No"));
    EXPECT_TRUE(told.contains(QStringLiteral("prepared but not sent"))) << told.toStdString();
    EXPECT_EQ(QDir(D->ClaimInbox()).entryList(QDir::Files).size(), 0) << "nothing reached the clearing house";
    ASSERT_TRUE(WaitUntil([&] { return (FInvoice = Sql(QStringLiteral("SELECT INVOICE_NO FROM INVOICE WHERE INCIDENT_ID = ? AND "
                                                                      "PARTY_ID = ? AND COALESCE(DELETED, 'N') <> 'Y'"),
                                                       {FIncident, Summit})
                                                       .toInt()) != 0; },
                          10000))
        << "the run makes her claim: " << told.toStdString();
}

// The payor pays 80% of each of her lines and writes the rest off, naming
// her claim and lines as her claim in the file names them.
QString DayByRealMouse::Remittance(const TX12ReadInterchange &AClaims)
{
    const auto money = [](Currency AValue) { return AValue.FormatFloat(QStringLiteral("0.00")); };
    const QString day = FToday.toString(QStringLiteral("yyyyMMdd"));
    QString claim;
    Currency charged, paid;
    QStringList lines;
    for (const auto &group : AClaims.Groups)
        for (const auto &set : group.Sets) {
            bool hers = false;
            for (const TX12ReadSegment &s : set.Segments) {
                if (s.Tag == QLatin1String("NM1") && (s.Element(1) == QLatin1String("IL") || s.Element(1) == QLatin1String("QC")))
                    hers = s.Element(3).compare(ClientLast, Qt::CaseInsensitive) == 0;
                if (!hers)
                    continue;
                if (s.Tag == QLatin1String("CLM")) {
                    claim = s.Element(1);
                    charged = Currency::Parse(s.Element(2));
                } else if (s.Tag == QLatin1String("SV1")) {
                    const Currency amount = Currency::Parse(s.Element(2));
                    const Currency part = (amount * Currency(4) / Currency(5)).RoundToCents();
                    paid += part;
                    lines << QStringLiteral("SVC*%1*%2*%3").arg(s.Element(1), money(amount), money(part))
                          << QStringLiteral("DTM*472*") + day << QStringLiteral("CAS*CO*45*") + money(amount - part);
                } else if (s.Tag == QLatin1String("REF") && s.Element(1) == QLatin1String("6R")) {
                    lines << QStringLiteral("REF*6R*") + s.Element(2);
                }
            }
        }
    if (claim.isEmpty())
        return {};
    return DemoPayorRemittance(QStringList{QStringLiteral("BPR*I*%1*C*CHK************%2").arg(money(paid), day),
                                           QStringLiteral("TRN*1*CHK9001*1999999999"), QStringLiteral("N1*PR*SUMMIT RIDGE HEALTH"),
                                           QStringLiteral("N1*PE*KALMORA DEMO CLINIC*XX*1669420386"), QStringLiteral("LX*1"),
                                           QStringLiteral("CLP*%1*1*%2*%3**12*SRH9001").arg(claim, money(charged), money(paid)),
                                           QStringLiteral("NM1*QC*1*%1*%2****MI*%3").arg(ClientLast.toUpper(), ClientFirst.toUpper(), claim)}
                                   + lines,
                               QStringLiteral("9001"), QDateTime(FToday, QTime(12, 0)));
}

// Prepare & Send on the shown Invoice Options: the file named AFile in the
// save dialog (nothing else is asked, no fax), the relay's unknown key
// answered AHostAnswer; what the run then tells of its file comes back.
QString DayByRealMouse::PrepareAndSend(const QString &AFile, const QString &AHostAnswer)
{
    if (!Click({{QStringLiteral("name"), QStringLiteral("btnPrint")}, {QStringLiteral("window"), QStringLiteral("Invoice Options")}},
               QStringLiteral("Prepare & Send"))
        || !WaitWindow(QStringLiteral("^Save EDI837P Invoice")))
        return {};
    FClaimFile = QDir(FWork->path()).filePath(AFile);
    D->Type(FClaimFile);
    D->Key({QStringLiteral("Return")});
    const QString host = TakeMessage(30000, AHostAnswer);
    EXPECT_TRUE(host.contains(QStringLiteral("Unknown SFTP Host"))) << host.toStdString();
    const QString told = TakeMessage(30000);
    EXPECT_TRUE(told.contains(QStringLiteral("EDI837P5010A1"))) << "the run says what became of its file: " << told.toStdString();
    // The day's display has no printer: the file is the run's output, so no
    // failed print of the submission listing follows, and the options close,
    // her claims posted and filed.
    const QJsonObject message{{QStringLiteral("class"), QStringLiteral("TKTaskDialogCustomForm")}};
    WaitUntil([&] { return D->Find(message, 0).Found || !D->WindowShown(QStringLiteral("^Invoice Options$")); }, 15000);
    const QString printed = TakeMessage(0);
    EXPECT_FALSE(printed.contains(QStringLiteral("The report could not be printed.")))
        << "a claim run without a printer is done: " << printed.toStdString();
    EXPECT_TRUE(WindowGone(QStringLiteral("^Invoice Options$"))) << "the run closed the options";
    return told;
}

// The claim the clearing house never got goes again from her record:
// "Reproduce Invoices..." by its number, Prepare & Send, the key trusted.
void DayByRealMouse::SendTheRefusedClaimAgain()
{
    ASSERT_GT(FInvoice, 0) << "her claim was made";
    ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
    ASSERT_TRUE(MenuPath({QStringLiteral("Actions"), QStringLiteral("Reproduce Invoices...")}));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Invoice Reprint Option$")));
    TypeInto(Named("edtFromInvoice"), QString::number(FInvoice));
    TypeInto(Named("edtToInvoice"), QString::number(FInvoice));
    D->Key({QStringLiteral("Tab")});
    Shot(QStringLiteral("reprint-options"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), QStringLiteral("Invoice Reprint Option")), QStringLiteral("OK")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Invoice Options$")));
    Shot(QStringLiteral("claim-again-options"));
    const QString told = PrepareAndSend(QStringLiteral("claims-again.TXT"), QStringLiteral("Yes"));
    EXPECT_TRUE(told.contains(QStringLiteral("has been sent"))) << told.toStdString();
    EXPECT_EQ(QDir(D->ClaimInbox()).entryList(QDir::Files).size(), 1) << "the file reached the clearing house";
    EXPECT_TRUE(Expect(QStringLiteral("SELECT COUNT(*) FROM INVOICE WHERE INCIDENT_ID = ? AND PARTY_ID = ? AND COALESCE(DELETED, "
                                      "'N') <> 'Y'"),
                       {FIncident, Summit}, QStringLiteral("1"), QStringLiteral("sent again, her claim stays one claim")));
}

void DayByRealMouse::HerClaimIsInTheFile()
{
    QFile file(FClaimFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "the claim file " << FClaimFile.toStdString() << " is written";
    FClaims = ReadX12ThirdParty(QString::fromUtf8(file.readAll()));
    ASSERT_TRUE(FClaims.Error.isEmpty()) << FClaims.Error.toStdString();
    // Her claim: her name, the charge, both diagnoses in their order, and
    // the line's control number by which the payor's answer finds it.
    QStringList hers;
    for (const auto &group : FClaims.Groups)
        for (const auto &set : group.Sets) {
            bool in = false;
            for (const TX12ReadSegment &s : set.Segments) {
                const bool person =
                    s.Tag == QLatin1String("NM1") && (s.Element(1) == QLatin1String("IL") || s.Element(1) == QLatin1String("QC"));
                if (person)
                    in = s.Element(3).compare(ClientLast, Qt::CaseInsensitive) == 0;
                if (in && (person || s.Tag == QLatin1String("CLM") || s.Tag == QLatin1String("HI") || s.Tag == QLatin1String("SV1")))
                    hers << (QStringList{s.Tag} + s.Elements.mid(0, person ? 4 : 2)).join(QLatin1Char('*'));
            }
        }
    const QString dx = QStringLiteral("ABK:%1*ABF:%2").arg(QString(FirstDiagnosis).remove(QLatin1Char('.')),
                                                          QString(SecondDiagnosis).remove(QLatin1Char('.')));
    // A claim is posted as billed when it went, and only then.
    const QString posted = Sql(QStringLiteral("SELECT POSTED FROM INVOICE WHERE INCIDENT_ID = ? AND PARTY_ID = ? AND "
                                              "COALESCE(DELETED, 'N') <> 'Y'"),
                               {FIncident, Summit})
                               .toString();
    EXPECT_EQ(posted.toStdString(), hers.isEmpty() ? "N" : "Y")
        << (hers.isEmpty() ? "her claim, held back, is posted as billed" : "her claim, sent, is not posted");
    EXPECT_EQ(hers.join(QLatin1Char('\n')).toStdString(),
              QStringLiteral("NM1*IL*1*NOVAK*IVO\nCLM*%1*20\nHI*%2\nSV1*HC:97110*20").arg(FClient).arg(dx).toStdString())
        << "her claim in the file";
}

void DayByRealMouse::ImportTheRemittanceTwice()
{
    const QString text = Remittance(FClaims);
    if (text.isEmpty()) {
        ADD_FAILURE() << "no remittance without her claim in the file";
        return;
    }
    const QString path = QDir(FWork->path()).filePath(QStringLiteral("summit.835"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0);
    }
    const QString paid = QStringLiteral("SELECT GROUP_CONCAT(W) FROM (SELECT H.WRITE_OFF || '/' || P.AMOUNT AS W FROM PAYMENT P "
                                        "JOIN PAYMENT_HEADER H ON H.ID = P.PAYMENTHEADER_ID JOIN TRANSACTION_FEE F ON F.ID = "
                                        "P.TRANSACTIONFEE_ID WHERE F.TRANSACTION_ID = ? ORDER BY H.WRITE_OFF, P.ID)");
    const QString batches = QStringLiteral("SELECT COUNT(*) FROM REMITTANCE_BATCH WHERE REFERENCE_NO = '000009001'");
    ASSERT_TRUE(MenuPath({QStringLiteral("Actions"), QStringLiteral("Import EDI835 Remittance...")}));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^EDI835 Remittance$")));
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "the first import" : "the second import");
        TypeInto(Named("edtRemittanceFile"), path);
        D->Key({QStringLiteral("Tab")});
        ASSERT_TRUE(Click(Named("btnProcess"), QStringLiteral("Process")));
        // The second run says before it posts that the file was posted.
        const QString told = TakeMessage(run == 1 ? 1000 : 5000);
        if (run == 1)
            EXPECT_TRUE(told.isEmpty()) << "the first import posts without a word: " << told.toStdString();
        else
            EXPECT_FALSE(told.isEmpty()) << "importing the remittance again says nothing before it runs";
        // The remittance report offered after a posting is left.
        if (D->WaitWindow(QStringLiteral("^EDI835 Remittance Report$"), run == 1 ? 15000 : 3000)) {
            Shot(QStringLiteral("remittance-report"));
            Click(Captioned(QStringLiteral("Cancel"), QStringLiteral("EDI835 Remittance Report")), QStringLiteral("Cancel"));
            WindowGone(QStringLiteral("^EDI835 Remittance Report$"));
        }
        EXPECT_TRUE(Expect(paid, {FService}, QStringLiteral("N/20,N/16,Y/4"),
                           QStringLiteral("her co-pay, the payor's 80% paid once and the rest written off")));
        EXPECT_TRUE(Expect(batches, {}, QStringLiteral("1"), QStringLiteral("the remittance is recorded once")));
    }
    Shot(QStringLiteral("remittance"));
    Click(Captioned(QStringLiteral("Done"), QStringLiteral("EDI835 Remittance")), QStringLiteral("Done"));
    WindowGone(QStringLiteral("^EDI835 Remittance$"));
}

// ---- the biller takes what she still owes, moves some of it, reverses it

const QString DeskPayment = QStringLiteral("Balance paid at the desk");
const QString TransferNote = QStringLiteral("Payor covers the rest");

// Her part of the charge still owes 5: she pays 3 in cash at the desk,
// entered as not applied yet.
void DayByRealMouse::TakeHerBalanceUnapplied()
{
    FHerLine = Sql(QStringLiteral("SELECT ID FROM TRANSACTION_FEE WHERE TRANSACTION_ID = ? AND PARTY_ID = ?"),
                   {FService, FClient})
                   .toInt();
    ASSERT_GT(FHerLine, 0) << "her charge line of the service";
    ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
    ASSERT_TRUE(ToolButton(QStringLiteral("Payments")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^New Payment$")));
    const QString dialog = QStringLiteral("New Payment");
    Pick({{QStringLiteral("name"), QStringLiteral("cbxMethods")},
          {QStringLiteral("class"), QStringLiteral("TKCustomEdit")}},
         QStringLiteral("Cash"));
    TypeInto(Named("edtAmount"), QStringLiteral("3"));
    TypeInto(Named("edtDescription"), DeskPayment);
    Tick({{QStringLiteral("name"), QStringLiteral("chkUnappliedPayment")}, {QStringLiteral("window"), dialog}}, true);
    Shot(QStringLiteral("desk-payment"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), dialog), QStringLiteral("OK")));
    WindowGone(QStringLiteral("^New Payment$"));
    NoMessage(QStringLiteral("desk payment"));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return (FDeskPayment = Sql(QStringLiteral("SELECT ID FROM PAYMENT_HEADER WHERE INCIDENT_ID = ? "
                                                      "AND DESCRIPTION = ?"),
                                       {FIncident, DeskPayment})
                                       .toInt())
                   > 0;
        },
        10000))
        << "her payment at the desk is recorded";
    EXPECT_TRUE(Expect(
        QStringLiteral("SELECT H.PARTY_ID || '/' || H.PAYMENTMETHOD_ID || '/' || H.AMOUNT || '/' || GROUP_CONCAT("
                       "COALESCE(P.TRANSACTIONFEE_ID, 'unapplied') || ':' || P.AMOUNT) FROM PAYMENT_HEADER H JOIN "
                       "PAYMENT P ON P.PAYMENTHEADER_ID = H.ID AND COALESCE(P.DELETED, 'N') <> 'Y' WHERE H.ID = ?"),
        {FDeskPayment}, QStringLiteral("%1/6/3/unapplied:3").arg(FClient),
        QStringLiteral("her three in cash, not applied")));
}

// In her account by service the biller opens the panel of unapplied
// payments, flags the one of the desk and applies it to the oldest lines.
void DayByRealMouse::ApplyItToHerOldestLine()
{
    ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
    ASSERT_TRUE(ToolButton(QStringLiteral("Activity by services")));
    ASSERT_TRUE(Must(D->Find(Named("grdTransactions")), QStringLiteral("her account by service")).Found);
    ASSERT_TRUE(ToolButton(QStringLiteral("Apply overpayment(s)")));
    // The unapplied payments hang under a row of their own: flagged, it
    // flags the one payment beneath it.
    const QJsonObject payment{{QStringLiteral("name"), QStringLiteral("grdTransactions")},
                              {QStringLiteral("text"), QStringLiteral("Unapplied payments")},
                              {QStringLiteral("column"), QStringLiteral("colSelection")}};
    ASSERT_TRUE(ClickRow(payment, QStringLiteral("the unapplied payments' flag")));
    Shot(QStringLiteral("apply-flagged"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Auto Apply Oldest")), QStringLiteral("Auto Apply Oldest")));
    NoMessage(QStringLiteral("auto apply"));
    EXPECT_TRUE(Expect(
        QStringLiteral("SELECT GROUP_CONCAT(COALESCE(TRANSACTIONFEE_ID, 'unapplied') || ':' || AMOUNT) FROM PAYMENT "
                       "WHERE PAYMENTHEADER_ID = ? AND COALESCE(DELETED, 'N') <> 'Y' AND CAST(AMOUNT AS REAL) <> 0"),
        {FDeskPayment}, QStringLiteral("%1:3").arg(FHerLine),
        QStringLiteral("the desk payment pays her line, nothing left unapplied")));
    Shot(QStringLiteral("applied"));
}

// Her line still owes 2: flagged, it goes to the payor with a comment.
void DayByRealMouse::TransferWhatSheStillOwesToThePayor()
{
    ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
    ASSERT_TRUE(ToolButton(QStringLiteral("Activity by services")));
    // The service flagged flags its lines: the payor's owes nothing, hers
    // what is left.
    const QJsonObject service{{QStringLiteral("name"), QStringLiteral("grdTransactions")},
                              {QStringLiteral("text"), QStringLiteral("97110")},
                              {QStringLiteral("column"), QStringLiteral("colSelection")}};
    ASSERT_TRUE(ClickRow(service, QStringLiteral("the service's flag")));
    Shot(QStringLiteral("transfer-flagged"));
    ASSERT_TRUE(MenuPath({QStringLiteral("Actions"), QStringLiteral("Transfer Balance...")}));
    ASSERT_TRUE(ClickItem({{QStringLiteral("class"), QStringLiteral("QMenu")}, {QStringLiteral("text"), SummitName}},
                          QStringLiteral("the payor among the transfer's targets")));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^Transfer Date/Comment$")));
    if (Click(Named("memComment"), QStringLiteral("the transfer's comment")))
        D->Type(TransferNote);
    Shot(QStringLiteral("transfer-comment"));
    ASSERT_TRUE(Click(Captioned(QStringLiteral("OK"), QStringLiteral("Transfer Date/Comment")), QStringLiteral("OK")));
    WindowGone(QStringLiteral("^Transfer Date/Comment$"));
    NoMessage(QStringLiteral("transfer"));
    EXPECT_TRUE(Expect(
        QStringLiteral("SELECT GROUP_CONCAT(B.PARTY_ID || '/' || B.AMOUNT || '/' || COALESCE(B.COMMENTS, '') || '/' || "
                       "F.PARTY_ID || ':' || F.AMOUNT) FROM BALANCE_TRANSFER B JOIN TRANSACTION_FEE F ON F.ID = "
                       "B.TARGET_TRANSACTIONFEE_ID WHERE B.TRANSACTIONFEE_ID = ? AND COALESCE(B.DELETED, 'N') <> 'Y'"),
        {FHerLine}, QStringLiteral("%1/2/%2/%1:2").arg(Summit).arg(TransferNote),
        QStringLiteral("the two she still owed become the payor's, with the comment")));
    Shot(QStringLiteral("transferred"));
}

// In her account by payment the desk payment is flagged and reversed; run
// again on the lines still flagged, the reversal is refused and says why.
void DayByRealMouse::ReverseHerPaymentOnceOnly()
{
    ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
    ASSERT_TRUE(ToolButton(QStringLiteral("Activity by payment")));
    const QJsonObject flag{{QStringLiteral("name"), QStringLiteral("grdPayments")},
                           {QStringLiteral("text"), DeskPayment},
                           {QStringLiteral("column"), QStringLiteral("colSelection")}};
    ASSERT_TRUE(ClickRow(flag, QStringLiteral("the desk payment's flag")));
    Shot(QStringLiteral("reverse-flagged"));
    const QString reversals =
        QStringLiteral("SELECT COUNT(*) || '/' || COALESCE(SUM(H.AMOUNT), 0) || '/' || COALESCE(GROUP_CONCAT("
                       "P.TRANSACTIONFEE_ID || ':' || P.AMOUNT), '') FROM PAYMENT_HEADER H LEFT JOIN PAYMENT P "
                       "ON P.PAYMENTHEADER_ID = H.ID WHERE H.REVERSAL_OF = ?");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run == 1 ? "the reversal" : "the reversal run again");
        ASSERT_TRUE(ClickItem({{QStringLiteral("class"), QStringLiteral("QMenuBar")},
                               {QStringLiteral("text"), QStringLiteral("Actions")}},
                              QStringLiteral("the menu Actions")));
        const TPlace entry = Must(D->Item({{QStringLiteral("class"), QStringLiteral("QMenu")},
                                           {QStringLiteral("text"), QStringLiteral("Reverse Payment(s)...")}}),
                                  QStringLiteral("Reverse Payment(s)..."));
        ASSERT_TRUE(entry.Found);
        // Run again, the entry may also be unavailable: nothing is left to reverse.
        if (run == 2 && !entry.Answer.value(QStringLiteral("enabled")).toBool(true)) {
            D->Key({QStringLiteral("Escape")});
            EXPECT_TRUE(Expect(reversals, {FDeskPayment}, QStringLiteral("1/-3/%1:-3").arg(FHerLine),
                               QStringLiteral("her three are handed back from her line once")));
            continue;
        }
        EXPECT_TRUE(entry.Answer.value(QStringLiteral("enabled")).toBool(true))
            << "Reverse Payment(s)... is unavailable";
        D->Click(entry.Center());
        QString told;
        if (D->WaitWindow(QStringLiteral("^Reverse Payment$"), run == 1 ? 15000 : 5000)) {
            Shot(run == 1 ? QStringLiteral("reverse") : QStringLiteral("reverse-again"));
            ASSERT_TRUE(
                Click(Captioned(QStringLiteral("OK"), QStringLiteral("Reverse Payment")), QStringLiteral("OK")));
            WindowGone(QStringLiteral("^Reverse Payment$"));
            told = TakeMessage(run == 1 ? 1000 : 5000);
        } else {
            told = TakeMessage(3000);
            EXPECT_EQ(run, 2) << "Reverse Payment(s)... shows no dialog: " << told.toStdString();
        }
        if (run == 1)
            EXPECT_TRUE(told.isEmpty()) << "the reversal is recorded without a word: " << told.toStdString();
        else
            EXPECT_TRUE(told.contains(QStringLiteral("reversed already")))
                << "run again, the reversal says why it does nothing: \"" << told.toStdString() << "\"";
        EXPECT_TRUE(Expect(reversals, {FDeskPayment}, QStringLiteral("1/-3/%1:-3").arg(FHerLine),
                           QStringLiteral("her three are handed back from her line once")));
    }
    Shot(QStringLiteral("reversed"));
}

// The reversed payment keeps its method and text: Edit Payment says so and
// opens nothing to type in.
void DayByRealMouse::TheReversedPaymentStaysAsPosted()
{
    ASSERT_TRUE(ToolButton(QStringLiteral("Edit Payment")));
    const QString told = TakeMessage(5000);
    EXPECT_TRUE(told.contains(QStringLiteral("reversed or voided and cannot change"))) << told.toStdString();
    EXPECT_FALSE(D->WindowShown(QStringLiteral("^Change Payment$"))) << "the reversed payment opens to be changed";
    if (D->WindowShown(QStringLiteral("^Change Payment$")))
        Click(Captioned(QStringLiteral("Cancel"), QStringLiteral("Change Payment")), QStringLiteral("Cancel"));
    EXPECT_TRUE(Expect(QStringLiteral("SELECT PAYMENTMETHOD_ID || '/' || DESCRIPTION FROM PAYMENT_HEADER WHERE ID = ?"),
                       {FDeskPayment}, QStringLiteral("6/") + DeskPayment,
                       QStringLiteral("the reversed payment stays as posted")));
}

// The biller's own financial reports, from the Reports menu: each opens
// its options, previews under the report's caption and closes with Escape.
void DayByRealMouse::PreviewTheReceivablesAndTheJournal()
{
    const struct
    {
        const char *Entry, *Options, *Preview, *Shot;
        // Granted during the day: never left out, and its rows are read.
        bool Granted = false;
    } reports[] = {{"Accounts Receivable by Invoice...", "Accounts Receivable by Invoice Options",
                    "^Accounts Receivable by Invoice$", "receivables-preview"},
                   {"Invoice Journal...", "Invoice Journal Options", "^Invoice Journal$", "journal-preview"},
                   {"Payment Application Report...", "Payment Application Options", "^Payment Application$", "application-preview",
                    true}};
    for (const auto &r : reports) {
        SCOPED_TRACE(r.Entry);
        const QString options = QString::fromLatin1(r.Options), preview = QString::fromLatin1(r.Preview);
        ASSERT_TRUE(MenuPath({QStringLiteral("Reports"), QStringLiteral("Finances")}));
        const TPlace entry = Must(D->Item({{QStringLiteral("class"), QStringLiteral("QMenu")},
                                           {QStringLiteral("text"), QString::fromLatin1(r.Entry)}}),
                                  QStringLiteral("the menu entry ") + QString::fromLatin1(r.Entry));
        ASSERT_TRUE(entry.Found);
        // A report her role does not give her yet is told at the day's end.
        if (!entry.Answer.value(QStringLiteral("enabled")).toBool(true)) {
            D->Key({QStringLiteral("Escape"), QStringLiteral("Escape"), QStringLiteral("Escape")});
            EXPECT_FALSE(r.Granted) << "the report her role was given in the role editor stays disabled";
            FLeftOut << QStringLiteral("Billing (jpatel): \"%1\" is disabled for her role").arg(QString::fromLatin1(r.Entry));
            continue;
        }
        D->Click(entry.Center());
        ASSERT_TRUE(WaitWindow(QStringLiteral("^") + options));
        ASSERT_TRUE(Click(Captioned(QStringLiteral("Preview"), options), QStringLiteral("Preview")));
        NoMessage(QString::fromLatin1(r.Shot));
        // A refused preview leaves the options screen, which goes as below.
        if (WaitWindow(preview)) {
            ExpectThePreviewMaximised();
            Shot(QString::fromLatin1(r.Shot));
            if (r.Granted) {
                // The payor's remittance paid 16 of her line: the report shows it.
                QStringList texts;
                WaitUntil(
                    [&] {
                        texts.clear();
                        for (const QJsonValue &v : D->Ask({{QStringLiteral("cmd"), QStringLiteral("texts")},
                                                           {QStringLiteral("window"), QStringLiteral("TKReportPreview")}}))
                            texts << v.toString();
                        return texts.contains(SummitName) && texts.contains(QStringLiteral("$16.00"));
                    },
                    5000);
                EXPECT_TRUE(texts.contains(SummitName) && texts.contains(ClientName) && texts.contains(QStringLiteral("$16.00")))
                    << "the payment application shows the payor's 16 applied to her line: "
                    << texts.join(QStringLiteral(" | ")).toStdString();
            }
            D->Key({QStringLiteral("Escape")});
            EXPECT_TRUE(WindowGone(preview)) << "Escape closes the preview";
        }
        D->Key({QStringLiteral("Escape")});
        EXPECT_TRUE(WindowGone(QStringLiteral("^") + options)) << "Escape closes the options screen";
        if (D->WindowShown(QStringLiteral("^") + options))
            Click(Captioned(QStringLiteral("Cancel"), options), QStringLiteral("Cancel"));
    }
}

// The A/R by services lists what each party still owes of her service: the
// 3 her reversed payment gave back to her line, the 2 moved to the payor.
void DayByRealMouse::HerReceivablesByServiceAsStored()
{
    const QString options = QStringLiteral("Accounts Receivable by Services (Unpaid Services) Options");
    ASSERT_TRUE(MenuPath({QStringLiteral("Reports"), QStringLiteral("Finances"),
                          QStringLiteral("Accounts Receivable by Services (Unpaid Services)...")}));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^") + QRegularExpression::escape(options)));
    // Her lines are not invoiced: the report is asked for every unpaid service.
    Tick({{QStringLiteral("name"), QStringLiteral("chkShowInvoicedServicesOnly")}, {QStringLiteral("window"), options}},
         false);
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Preview"), options), QStringLiteral("Preview")));
    NoMessage(QStringLiteral("receivables by service"));
    const qulonglong preview = D->WaitWindow(QStringLiteral("^Accounts Receivable"), 20000);
    QStringList texts;
    if (preview) {
        WaitUntil(
            [&] { return D->Find(Captioned(QStringLiteral("Next"), QStringLiteral("TKReportPreview")), 0).Found; },
            10000);
        texts = PreviewPages();
        Shot(QStringLiteral("receivables-by-service"));
        // Her rows: each owing party, then the row's figures, its balance among them.
        const qsizetype hers = texts.indexOf(ClientName);
        const QStringList rows = hers < 0 ? QStringList() : texts.mid(hers, 24);
        const auto owes = [&](const QString &AParty, const QString &AAmount) {
            const qsizetype at = rows.indexOf(AParty);
            return at >= 0 && rows.mid(at + 1, 9).contains(AAmount);
        };
        EXPECT_TRUE(owes(QStringLiteral("Client"), QStringLiteral("$3.00"))
                    && owes(SummitName, QStringLiteral("$2.00")))
            << "the A/R by services shows her owing 3 and the payor 2: \""
            << rows.join(QStringLiteral(" | ")).toStdString() << "\"";
        D->Key({QStringLiteral("Escape")});
    } else {
        ADD_FAILURE() << "no preview: " << D->WindowList().toStdString();
    }
    D->Key({QStringLiteral("Escape")});
    WindowGone(QStringLiteral("^") + QRegularExpression::escape(options));
}

// The biller of the main office: her client list is her office's, which it
// names and no other, and a report offers her office and not the other.
void DayByRealMouse::SeeOnlyHerOfficesClientsAndReports()
{
    const QString main = Sql(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = (SELECT MIN(ID) FROM LOCATIONS)")).toString();
    const QString north = Sql(QStringLiteral("SELECT COMPANY_NAME FROM LOCATIONS WHERE ID = (SELECT MAX(ID) FROM LOCATIONS)")).toString();
    ASSERT_NE(main, north);
    ASSERT_TRUE(Shortcut(QStringLiteral("Clients")));
    const TPlace office = Must(D->Find(Named("cbxLocations")), QStringLiteral("the client list's office"));
    ASSERT_TRUE(office.Found);
    EXPECT_EQ(office.Text().toStdString(), main.toStdString()) << "the list shows her office's clients";
    EXPECT_FALSE(office.Answer.value(QStringLiteral("enabled")).toBool(true)) << "no other office is offered";
    TypeInto(Named("edtName"), ClientLast);
    D->Key({QStringLiteral("Return")});
    EXPECT_TRUE(Must(D->Item({{QStringLiteral("name"), QStringLiteral("grdList")}, {QStringLiteral("text"), ClientName}}),
                     QStringLiteral("the main office's new client in her list"))
                    .Found);
    Shot(QStringLiteral("one-office-clients"));

    const QString options = QStringLiteral("Accounts Receivable by Invoice Options");
    ASSERT_TRUE(MenuPath({QStringLiteral("Reports"), QStringLiteral("Finances"), QStringLiteral("Accounts Receivable by Invoice...")}));
    ASSERT_TRUE(WaitWindow(QStringLiteral("^") + options));
    const QJsonObject location{{QStringLiteral("name"), QStringLiteral("cbxLocation")}, {QStringLiteral("window"), options}};
    const TPlace box = Must(D->Find(location), QStringLiteral("the report's office"));
    // Her one office is shown and nothing else offered; a box that offers
    // more names no other office.
    if (box.Found && !box.Answer.value(QStringLiteral("enabled")).toBool(true)) {
        EXPECT_EQ(box.Text().toStdString(), main.toStdString());
    } else if (box.Found) {
        const QRect button = box.Button();
        D->Click(button.isEmpty() ? QPoint(box.Rect.right() - 8, box.Rect.center().y()) : button.center());
        const QJsonObject list{{QStringLiteral("class"), QStringLiteral("TKComboBoxDropDownList")}};
        if (Must(D->Find(list, 5000), QStringLiteral("the offices' drop-down")).Found) {
            const QStringList offered = D->Items(list);
            Shot(QStringLiteral("one-office-report-offices"));
            EXPECT_TRUE(offered.contains(main)) << offered.join(QStringLiteral(" / ")).toStdString();
            EXPECT_FALSE(offered.contains(north)) << offered.join(QStringLiteral(" / ")).toStdString();
            D->Key({QStringLiteral("Escape")});
        }
    }
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Preview"), options), QStringLiteral("Preview")));
    NoMessage(QStringLiteral("one-office-report"));
    if (WaitWindow(QStringLiteral("^Accounts Receivable by Invoice$"))) {
        Shot(QStringLiteral("one-office-report"));
        D->Key({QStringLiteral("Escape")});
        EXPECT_TRUE(WindowGone(QStringLiteral("^Accounts Receivable by Invoice$")));
    }
    D->Key({QStringLiteral("Escape")});
    EXPECT_TRUE(WindowGone(QStringLiteral("^") + options));
}

// ---- the administrator looks over the day

void DayByRealMouse::OpenTheFourAccountViews()
{
    // Each view's row of the day and what it shows: her charge, the payor's
    // part billed to it and paid by its remittance, her co-pay on her part.
    const QString invoice = QStringLiteral("Invoice #%1 (EDI837P (5010A1) Invoice)").arg(FInvoice);
    const struct
    {
        const char *Button, *Grid, *Shot;
        QString Row, Column, Value;
    } views[] = {{"Activity by services", "grdTransactions", "account-by-service", QStringLiteral("97110"),
                  QStringLiteral("Charged"), QStringLiteral("45")},
                 {"Activity by services", "grdTransactions", "account-by-service", QStringLiteral("97110"),
                  QStringLiteral("Paid"), QStringLiteral("36")},
                 // Her 3 reversed and her 2 moved to the payor leave 5 owed.
                 {"Activity by services", "grdTransactions", "account-by-service", QStringLiteral("97110"),
                  QStringLiteral("Due"), QStringLiteral("5")},
                 {"Activity by invoices", "grdInvoices", "account-by-invoice", invoice, QStringLiteral("Billed"),
                  QStringLiteral("20")},
                 {"Activity by payment", "grdPayments", "account-by-payment", QStringLiteral("CHK9001"),
                  QStringLiteral("Paid"), QStringLiteral("16")},
                 {"Client Account Summary", "grdAccountSummary", "account-summary", QStringLiteral("Total Paid"),
                  QStringLiteral("Insurance"), QStringLiteral("16")},
                 {"Client Account Summary", "grdAccountSummary", "account-summary", QStringLiteral("Total Paid"),
                  QStringLiteral("Client"), QStringLiteral("20")},
                 {"Client Account Summary", "grdAccountSummary", "account-summary", QStringLiteral("Balance"),
                  QStringLiteral("Client"), QStringLiteral("3")},
                 {"Client Account Summary", "grdAccountSummary", "account-summary", QStringLiteral("Balance"),
                  QStringLiteral("Insurance"), QStringLiteral("2")}};
    QString open;
    for (const auto &view : views) {
        SCOPED_TRACE(view.Button);
        if (open != QLatin1String(view.Button)) {
            open = QString::fromLatin1(view.Button);
            ASSERT_NO_FATAL_FAILURE(OpenTheRecord());
            ASSERT_TRUE(ToolButton(open));
            // Each view loads its figures before it shows: its grid shown, they are there.
            EXPECT_TRUE(Must(D->Find(Named(view.Grid)), QString::fromLatin1(view.Grid)).Found);
            NoMessage(QString::fromLatin1(view.Shot));
            Shot(QString::fromLatin1(view.Shot));
        }
        EXPECT_EQ(Amount(CellText(view.Grid, view.Row, view.Column)).toStdString(), view.Value.toStdString())
            << view.Column.toStdString() << " of the row " << view.Row.toStdString();
    }
}

void DayByRealMouse::OpenAppointmentDetail()
{
    ASSERT_TRUE(Shortcut(QStringLiteral("Schedule")));
    const int slot = Sql(QStringLiteral("SELECT START_TIME FROM APPOINTMENT WHERE ID = ?"), {FAppointment}).toInt();
    ASSERT_TRUE(ClickItem(BookCell(slot), QStringLiteral("the appointment")));
    const int before = D->Windows().size();
    ASSERT_TRUE(ToolButton(QStringLiteral("Appointment Detail")));
    EXPECT_TRUE(WaitUntil([&] { return D->Windows().size() > before; }, 5000)) << "Appointment Detail shows";
    Shot(QStringLiteral("appointment-detail"));
    // What it tells of the visit (its own fixed forms of times and names).
    const QString shown = [&] {
        QStringList texts;
        for (const QJsonValue &v : D->Ask({{QStringLiteral("cmd"), QStringLiteral("texts")}}))
            texts << v.toString();
        return texts.join(QLatin1Char('\n'));
    }();
    for (const QString &line : {ClientName, QStringLiteral("Start time: ") + QTime(0, 0).addSecs(slot * 60).toString(QStringLiteral("h:mm AP")),
                                QStringLiteral("Fee Code: 97140; Fee Description: Manual therapy"), QStringLiteral("Status: Complete"),
                                QStringLiteral("Created by: ") + QLatin1String(FrontDesk.User),
                                QStringLiteral("Provider/Room/Equip: ") + FColumn + QStringLiteral("/Treatment Room 1")})
        EXPECT_TRUE(shown.contains(line)) << "Appointment Detail shows \"" << line.toStdString() << "\"";
    D->Key({QStringLiteral("Escape")});
    EXPECT_TRUE(WaitUntil([&] { return D->Windows().size() == before; }, 5000)) << "Escape closes Appointment Detail";
}

void DayByRealMouse::ReportWithPickedDatePreviewZoomAndEscape()
{
    ASSERT_TRUE(MenuPath({QStringLiteral("Reports"), QStringLiteral("Finances"), QStringLiteral("Payment Journal...")}));
    const QString options = QStringLiteral("Payment Journal Options");
    ASSERT_TRUE(WaitWindow(QStringLiteral("^") + options));
    Shot(QStringLiteral("report-options"));
    // The period starts on the first of the month, picked from the calendar.
    const QJsonObject start{{QStringLiteral("name"), QStringLiteral("edtStartDate")}, {QStringLiteral("window"), options}};
    const TPlace box = Must(D->Find(start), QStringLiteral("the period's start"));
    ASSERT_TRUE(box.Found);
    D->Click(box.Button().isEmpty() ? QPoint(box.Rect.right() - 8, box.Rect.center().y()) : box.Button().center());
    const QDate first(FToday.year(), FToday.month(), 1);
    const QJsonObject day{{QStringLiteral("class"), QStringLiteral("TKCustomDropdownCalendar")},
                          {QStringLiteral("text"), first.toString(Qt::ISODate)}};
    Shot(QStringLiteral("report-calendar"));
    if (ClickItem(day, QStringLiteral("the calendar's first of the month"))) {
        EXPECT_TRUE(WaitUntil([&] { return TextOf(start) == FieldFormat::DisplayDate(first); }, 3000))
            << "a click on the calendar's day picks it: the box shows " << TextOf(start).toStdString();
    }
    if (D->Find({{QStringLiteral("class"), QStringLiteral("TKCustomDropdownCalendar")}}, 0).Found)
        D->Key({QStringLiteral("Escape")});
    ASSERT_TRUE(Click(Captioned(QStringLiteral("Preview"), options), QStringLiteral("Preview")));
    // The preview is titled with the report's caption.
    const QString Preview = QStringLiteral("^Payment ?Journal$");
    ASSERT_TRUE(WaitWindow(Preview));
    ExpectThePreviewMaximised();
    // Zoomed in past the window's width, then to the page's width: the page
    // fills the view's width without running past it.
    const QJsonObject zoomIn = Captioned(QStringLiteral("Zoom in"), QStringLiteral("TKReportPreview"));
    const TPlace zoom = Must(D->Find(zoomIn), QStringLiteral("Zoom in"));
    const QJsonObject page = Named("PageView"), view = Named("PageScroll");
    const auto wider = [&] { return D->Find(page, 0).Rect.width() > D->Find(view, 0).Rect.width(); };
    for (int click = 0; zoom.Found && click < 6 && !wider(); ++click) {
        D->Click(zoom.Center());
        WaitUntil(wider, 300);
    }
    EXPECT_TRUE(wider()) << "zoomed in, the page grows wider than the view";
    if (Click(Captioned(QStringLiteral("Page width"), QStringLiteral("TKReportPreview")), QStringLiteral("Page width"))) {
        int width = 0, room = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                width = D->Find(page, 0).Rect.width();
                room = D->Find(view, 0).Rect.width();
                return width <= room && width >= room - 60;
            },
            3000))
            << "at the page's width the page is " << width << " pixels wide in a view of " << room;
    }
    Shot(QStringLiteral("report-preview"));
    ExpectTheJournalsCashAsStored(first);
    D->Key({QStringLiteral("Escape")});
    EXPECT_TRUE(WindowGone(Preview)) << "Escape closes the preview";
    EXPECT_TRUE(D->WindowShown(QStringLiteral("^") + options)) << "the options screen stays";
    D->Key({QStringLiteral("Escape")});
    EXPECT_TRUE(WindowGone(QStringLiteral("^") + options)) << "Escape closes the options screen";
    if (D->WindowShown(QStringLiteral("^") + options))
        Click(Captioned(QStringLiteral("Cancel"), options), QStringLiteral("Cancel"));
}

// The texts the shown preview prints, its pages read one by one from the
// first: "Next" until the page stays.
QStringList DayByRealMouse::PreviewPages()
{
    const auto shown = [&] {
        QStringList page;
        for (const QJsonValue &v : D->Ask({{QStringLiteral("cmd"), QStringLiteral("texts")},
                                           {QStringLiteral("window"), QStringLiteral("TKReportPreview")}}))
            page << v.toString();
        return page;
    };
    Click(Captioned(QStringLiteral("First"), QStringLiteral("TKReportPreview")), QStringLiteral("First"));
    QStringList texts, page = shown();
    for (int turn = 0; turn < 20 && !page.isEmpty(); ++turn) {
        texts << page;
        Click(Captioned(QStringLiteral("Next"), QStringLiteral("TKReportPreview")), QStringLiteral("Next"));
        QStringList after;
        if (!WaitUntil([&] { return (after = shown()) != page; }, 2000))
            break;
        page = after;
    }
    return texts;
}

// The journal's summary by payment method, on its last page, gives the
// cash of the period as the payment rows hold it: the desk payment and its
// reversal net to nothing.
void DayByRealMouse::ExpectTheJournalsCashAsStored(const QDate &AFrom)
{
    const QString office = QStringLiteral("(SELECT LOCATION_ID FROM PAYMENT_HEADER WHERE ID = %1)")
                               .arg(FDeskPayment > 0 ? FDeskPayment : -1);
    const Currency stored = Currency::Parse(
        Sql(QStringLiteral(
                "SELECT COALESCE(SUM(H.AMOUNT), 0) FROM PAYMENT_HEADER H JOIN PAYMENTMETHOD M ON M.ID = "
                "H.PAYMENTMETHOD_ID WHERE M.DESCRIPTION = 'Cash' AND SUBSTR(H.PAYMENT_DATE, 1, 10) BETWEEN ? AND ? "
                "AND COALESCE(H.VOIDED, 'N') <> 'Y' AND COALESCE(H.COMMITTED, 'Y') <> 'N' AND H.LOCATION_ID = ")
                + office,
            {AFrom.toString(Qt::ISODate), FToday.toString(Qt::ISODate)})
            .toString());
    const QStringList texts = PreviewPages();
    Shot(QStringLiteral("report-methods"));
    // The cash row: its method, ledger account, count and amounts, its total last.
    const QString heading = QStringLiteral("Summary by Payment Method");
    const qsizetype cash = texts.indexOf(QStringLiteral("Cash"), texts.indexOf(heading));
    const QStringList row = cash < 0 ? QStringList() : texts.mid(cash, 8);
    EXPECT_TRUE(texts.indexOf(heading) >= 0 && cash > 0 && Amount(row.value(7)) == stored.ToString())
        << "the journal's cash is " << stored.ToString().toStdString() << " as stored: its row reads \""
        << row.join(QStringLiteral(" | ")).toStdString() << "\" on a page reading "
        << texts.join(QStringLiteral(" | ")).toStdString();
}

// The preview covers the screen's work area, as a maximised window does
// (Xvfb has no panel: the whole screen).
void DayByRealMouse::ExpectThePreviewMaximised()
{
    QRect at;
    for (const QJsonValue &v : D->Windows())
        if (const QJsonObject w = v.toObject(); w.value(QStringLiteral("class")).toString() == QLatin1String("TKReportPreview"))
            at = QRect(w.value(QStringLiteral("x")).toInt(), w.value(QStringLiteral("y")).toInt(), w.value(QStringLiteral("w")).toInt(),
                       w.value(QStringLiteral("h")).toInt());
    EXPECT_EQ(at, QRect(QPoint(0, 0), D->Screen())) << "the preview opens maximised: it lies at " << at.x() << "," << at.y() << " "
                                                  << at.width() << "x" << at.height();
}

// Dates, times, phones and the day's people each read one way on every
// screen of the day (a text's own fixed form, such as the appointment
// detail's next visit, the signature's certificate or the title the clinic
// gave a book column, is left out).
void DayByRealMouse::OneStylePerKindOfValue()
{
    struct TStyle
    {
        const char *Name;
        QRegularExpression Pattern;
    };
    struct TKind
    {
        const char *Name;
        std::vector<TStyle> Styles;
    };
    const auto re = [](const char *APattern) { return QRegularExpression(QString::fromLatin1(APattern)); };
    const std::vector<TKind> kinds = {
        {"date",
         {{"without leading zeros (6/3/2026)", re(R"((?<![\d/])(\d/\d{1,2}|\d{1,2}/\d)/\d{4}(?![\d/]))")},
          {"with leading zeros (06/03/2026)", re(R"((?<![\d/])(0\d/\d\d|\d\d/0\d)/\d{4}(?![\d/]))")},
          {"with a two-digit year (6/3/26)", re(R"((?<![\d/])\d{1,2}/\d{1,2}/\d\d(?![\d/]))")}}},
        {"time",
         {{"9:00 AM", re(R"((?<![\d:])[1-9]:\d\d AM|(?<![\d:])[1-9]:\d\d PM|(?<![\d:])1[0-2]:\d\d [AP]M)")},
          {"9:00 am", re(R"((?<![\d:])\d{1,2}:\d\d ?[ap]m\b)")},
          {"09:00 AM", re(R"((?<![\d:])0\d:\d\d ?[AP]M)")},
          {"9:00AM", re(R"((?<![\d:])\d{1,2}:\d\d[AP]M)")}}},
        {"phone",
         {{"(217) 555-1001", re(R"(\(\d{3}\) \d{3}-\d{4})")},
          {"2175551001", re(R"((?<![\d-])\d{3}555\d{4}(?!\d))")},
          {"217-555-1001", re(R"((?<![\d(])\d{3}-\d{3}-\d{4})")}}},
        {"the client's name",
         {{"<last>, <first>", re("Novak, Ivo")}, {"<first> <last>", re("Ivo Novak")}}},
        {"the provider's name",
         {{"<last>, <first>", re("Adams, Claire")}, {"<first> <last>", re("Claire Adams")}}},
    };
    for (const TKind &kind : kinds) {
        QStringList seen;
        for (const TStyle &style : kind.Styles)
            for (const auto &[screen, shown] : std::as_const(FTexts)) {
                QString text = shown;
                text.remove(QRegularExpression(QStringLiteral("Next Appointment Date: [^\n]*")));
                // The signature's certificate is a sentence: "I, Claire Adams, certify".
                text.remove(QRegularExpression(QStringLiteral("I, [^,]*, certify")));
                // A book column's title is the clinic's own text for it ("Dr. Claire Adams").
                if (!FColumn.isEmpty())
                    text.remove(FColumn);
                if (const QRegularExpressionMatch m = style.Pattern.match(text); m.hasMatch()) {
                    seen << QStringLiteral("%1 (\"%2\" on %3)").arg(QString::fromLatin1(style.Name), m.captured(0), screen);
                    break;
                }
            }
        EXPECT_LE(seen.size(), 1) << "the day shows the " << kind.Name << " in " << seen.size()
                                  << " styles: " << seen.join(QStringLiteral("; ")).toStdString();
    }
}

TEST_P(DayByRealMouse, ANewClientFromFirstCallToPaidClaimAsEachDemoUser)
{
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(D->Start()) << D->Error().toStdString();
    // The clinic has not given its billers the payment application yet: the
    // administrator does it during the day, in the role editor.
    ASSERT_TRUE(D->SetUp(QStringLiteral("DELETE FROM KALMORA_PRIVILEGES WHERE ACTION_ID = ? AND USER_ID = (SELECT ID FROM "
                                        "KALMORA_ROLES WHERE DESCRIPTION = ?)"),
                         {PaymentApplication, QString::fromLatin1(Biller.Job)}))
        << "the billing role held the payment application";
    ASSERT_NO_FATAL_FAILURE(FindTheCliniciansProvider());
    // The front desk also finds appointments and converts old diagnoses; one
    // of today's visits in the clinician's column carries a note.
    for (const int right : {FindAppointments, ConvertICD9})
        ASSERT_TRUE(D->SetUp(QStringLiteral("INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                                            "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) "
                                            "SELECT R.ID, L.ID, ?, 'Y', 'N', 'N', 'N', 'R' FROM KALMORA_ROLES R, LOCATIONS L "
                                            "WHERE R.DESCRIPTION = ?"),
                             {right, QString::fromLatin1(FrontDesk.Job)}));
    ASSERT_TRUE(
        D->SetUp(QStringLiteral("INSERT OR REPLACE INTO KALMORA_PRIVILEGES (USER_ID, LOCATION_ID, ACTION_ID, "
                                "ACCESS_PRIVILEGE, ADD_PRIVILEGE, EDIT_PRIVILEGE, DELETE_PRIVILEGE, PRIVILEGE_TYPE) "
                                "SELECT R.ID, L.ID, ?, 'Y', 'N', 'N', 'N', 'R' FROM KALMORA_ROLES R, LOCATIONS L "
                                "WHERE R.DESCRIPTION = ?"),
                 {TransferBalances, QString::fromLatin1(Biller.Job)}));
    FCancelled = Sql(QStringLiteral("SELECT ID FROM APPOINTMENT WHERE RESOURCE_ID = ? AND APPOINTMENT_DATE = ? AND STATUS = 'P' AND "
                                    "CLIENT_ID > 0 AND COALESCE(DELETED, 'N') <> 'Y' ORDER BY START_TIME, ID LIMIT 1"),
                     {FResource, FToday.toString(Qt::ISODate)})
                     .toInt();
    if (FCancelled > 0)
        ASSERT_NO_FATAL_FAILURE(AloneInItsSlot(FCancelled));
    if (FCancelled > 0)
        ASSERT_TRUE(D->SetUp(QStringLiteral("UPDATE APPOINTMENT SET NOTES = ? WHERE ID = ?"), {CancelledNote, FCancelled}));
    // A client of another provider is booked with the clinician today.
    ASSERT_NO_FATAL_FAILURE(BookAnotherProvidersClientInHisColumn());
    ASSERT_NO_FATAL_FAILURE(BookTheGroupsSession());
    // Each step names itself and the user taking it in its failures; the
    // day stops at a failed step that the later ones need.
    const struct
    {
        const TRole *User;
        const char *Name;
        void (DayByRealMouse::*Run)();
        bool Needed;
        // Set while the program lacks what the step needs: the step is left
        // out and the day ends skipped, naming it.
        const char *Missing = nullptr;
    } steps[] = {
        {&FrontDesk, "adds the client", &DayByRealMouse::NewClientWithAddressAndDemographics, true},
        {&FrontDesk, "opens an incident", &DayByRealMouse::NewIncidentOfTheCliniciansProvider, true},
        {&FrontDesk, "enters a diagnosis on the Statistics page", &DayByRealMouse::DiagnosisOnTheStatisticsPage, true},
        {&FrontDesk, "adds a billing rule", &DayByRealMouse::BillingRulePickedByMouseThenAClickElsewhere, true},
        {&FrontDesk, "enters the policy's member ID", &DayByRealMouse::PolicyMemberIDTyped, true},
        {&FrontDesk, "books", &DayByRealMouse::BookWithFeeCodeAndRoom, true},
        {&FrontDesk, "takes a payment", &DayByRealMouse::TakeAPayment, false},
        {&FrontDesk, "cancels an appointment from the finder, its note kept",
         &DayByRealMouse::CancelAnAppointmentFromTheFinderKeepingItsNote, false},
        {&FrontDesk, "picks an ICD-10 code in the ICD-9 conversion",
         &DayByRealMouse::PickAnICD10CodeInTheConversionDialog, false},
        {&FrontDesk, "finds her in the client list by F3", &DayByRealMouse::FindHerInTheClientListByF3, false},
        {&FrontDesk, "finds a group's attendance read-only in the book of all offices",
         &DayByRealMouse::AGroupsAttendanceInTheAllLocationsViewStaysAsStored, false},
        {&Clinician, "completes the visit", &DayByRealMouse::CompleteTheAppointment, false},
        {&Clinician, "writes the note", &DayByRealMouse::WriteTheNote, false},
        {&Clinician, "opens the note from his pending tasks by double click and by Enter",
         &DayByRealMouse::OpenTheNoteFromPendingTasksByDoubleClickAndEnter, false},
        {&Clinician, "signs the note", &DayByRealMouse::SignTheNote, false},
        {&Clinician, "finds the signed note refusing every key", &DayByRealMouse::TheSignedNoteRefusesEveryKey, false},
        {&Clinician, "opens another provider's client booked in his own column",
         &DayByRealMouse::SeeAnotherProvidersClientInHisOwnColumn, false},
        {&Owner, "gives the biller's role a financial report in the role editor",
         &DayByRealMouse::GiveTheBillerAReportInTheRoleEditor, false},
        {&Biller, "posts the charge with a diagnosis from New Treatment",
         &DayByRealMouse::ChargeWithADiagnosisFromNewTreatment, true},
        {&Biller, "finds the payor in the payor list by F3", &DayByRealMouse::FindThePayorInThePayorListByF3, false},
        {&Biller, "runs the payor's claims, the upload refused", &DayByRealMouse::RunThePayorsClaims, true},
        {&Biller, "sends the refused claim again", &DayByRealMouse::SendTheRefusedClaimAgain, true},
        {&Biller, "finds her claim in the file", &DayByRealMouse::HerClaimIsInTheFile, true},
        {&Biller, "imports the remittance twice", &DayByRealMouse::ImportTheRemittanceTwice, false},
        {&Biller, "takes her balance at the desk, not applied", &DayByRealMouse::TakeHerBalanceUnapplied, true},
        {&Biller, "applies it to her oldest line", &DayByRealMouse::ApplyItToHerOldestLine, false},
        {&Biller, "transfers what she still owes to the payor", &DayByRealMouse::TransferWhatSheStillOwesToThePayor,
         false},
        {&Biller, "reverses her payment, once only", &DayByRealMouse::ReverseHerPaymentOnceOnly, false},
        {&Biller, "finds the reversed payment as posted", &DayByRealMouse::TheReversedPaymentStaysAsPosted, false},
        {&Biller, "previews her A/R by invoice and the invoice journal",
         &DayByRealMouse::PreviewTheReceivablesAndTheJournal, false},
        {&Biller, "finds what she and the payor owe in the A/R by services",
         &DayByRealMouse::HerReceivablesByServiceAsStored, false},
        {&OfficeBiller, "sees her office's clients and reports only",
         &DayByRealMouse::SeeOnlyHerOfficesClientsAndReports, false},
        {&Owner, "opens the four account views", &DayByRealMouse::OpenTheFourAccountViews, false},
        {&Owner, "opens Appointment Detail", &DayByRealMouse::OpenAppointmentDetail, false},
        {&Owner, "previews a report", &DayByRealMouse::ReportWithPickedDatePreviewZoomAndEscape, false},
    };
    const TRole *signedIn = nullptr;
    QStringList leftOut;
    QList<const TRole *> standIns;
    for (const auto &step : steps) {
        const QString name = QStringLiteral("%1 (%2) %3").arg(QString::fromLatin1(step.User->Job), QString::fromLatin1(step.User->User),
                                                              QString::fromLatin1(step.Name));
        if (step.Missing) {
            leftOut << name + QStringLiteral(": ") + QString::fromLatin1(step.Missing);
            continue;
        }
        SCOPED_TRACE(name.toStdString());
        const TRole *user = step.User->Missing ? &Owner : step.User;
        if (step.User->Missing && !standIns.contains(step.User)) {
            standIns << step.User;
            leftOut << QString::fromLatin1(step.User->Job) + QStringLiteral("'s steps, taken by the administrator: ")
                           + QString::fromLatin1(step.User->Missing);
        }
        if (signedIn != user) {
            ASSERT_NO_FATAL_FAILURE(SignIn(*user));
            signedIn = user;
        }
        const int before = FatalFailures();
        (this->*step.Run)();
        if (step.Needed && FatalFailures() > before)
            return;
    }
    OneStylePerKindOfValue();
    leftOut << FLeftOut;
    std::cout << "DayByRealMouse: the day at " << GetParam().width() << "x" << GetParam().height() << " took "
              << clock.elapsed() / 1000.0 << " s" << std::endl;
    if (!leftOut.isEmpty())
        GTEST_SKIP() << "steps left out until the program can take them:\n" << leftOut.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Screens, DayByRealMouse, ::testing::Values(QSize(1920, 1080), QSize(1366, 768)),
                         [](const ::testing::TestParamInfo<QSize> &AInfo) {
                             return "At" + std::to_string(AInfo.param.width()) + "x" + std::to_string(AInfo.param.height());
                         });

} // namespace DayByRealMouseTestLocal
