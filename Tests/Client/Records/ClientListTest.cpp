// The client list: which listing it asks for, how answers merge into the
// cached active-clients listing, how notices of changed clients reload it,
// and what the status column marks. The request is answered by the test.
#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "Grid/OrbelDBGrid.h"
#include "KalmoraCaches.h"
#include "Records/KalmoraClientListModule.h"
#include "StringList.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Stands in for the real form so that no listing request leaves the process. The using
// declarations take over the base constructors and make the grid's key handler callable from the
// tests.
class TClientListTestForm : public TKalmoraClientListModuleForm
{
    Q_OBJECT
public:
    using TKalmoraClientListModuleForm::TKalmoraClientListModuleForm;
    using TKalmoraClientListModuleForm::grdListKeyDown;
    // One entry per request, oldest first: the listing option, the office (-1 for all locations)
    // and the revision already held (-1 asks for the full listing). {1, 3, 40} is option 1 at
    // office 3, changes since revision 40.
    std::vector<QVariantList> Requests;

protected:
    // The base method is not called, so nothing answers by itself. The form stays in its loading
    // state until a test hands rows to MergeClientListing.
    void StartListingRequest(const QVariantList &AArgs) override { Requests.push_back(AArgs); }
};

// Gives the test form a module name and ID of its own, which lets Open reach it through the same
// lookup by name that other modules use.
class TClientListTestModule : public TKalmoraClientListModule
{
    Q_OBJECT
public:
    using TKalmoraClientListModule::TKalmoraClientListModule;
    static QString ModuleName() { return QStringLiteral("T_CLIENTLIST"); }
    static int ID() { return 99010; }
    // The module creates its form from this class. The cast in Open depends on it.
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TClientListTestForm>(); }
};
// Constructed before main runs, so the module is known by the time the first test opens it.
TKalmoraModuleRegistrar<TClientListTestModule> ClientListTestRegistrar;

// The defaults describe a row with nothing to mark: not deleted, approved, no numbers. A test
// spells out only the leading members up to the one it is about, so the order of the members
// matters to every brace list below.
struct TRow
{
    int ID;
    QString Name;
    QString Deleted = QStringLiteral("N");
    QString Phone = QString();
    QString Fax = QString();
    QString Postal = QString();
    QString Approved = QStringLiteral("Y");
};

// Builds an answer as an in-memory table in the order of ARows, which is the order the form first
// shows. Tests pass the raw pointer straight on to Answer.
TMemTable *Listing(const std::vector<TRow> &ARows)
{
    auto *t = new TMemTable;
    t->FieldDefs().Add("ID", ftInteger);
    t->FieldDefs().Add("DISPLAY_NAME", ftString, 128);
    t->FieldDefs().Add("HOME_PHONE", ftString, 32);
    t->FieldDefs().Add("WORK_PHONE", ftString, 32);
    t->FieldDefs().Add("OTHER_PHONE", ftString, 32);
    t->FieldDefs().Add("FAX", ftString, 32);
    t->FieldDefs().Add("POSTAL_CODE", ftString, 16);
    t->FieldDefs().Add("COUNTRY_ID", ftInteger);
    t->FieldDefs().Add("LOCATION_ID", ftInteger);
    t->FieldDefs().Add("WEB_APPROVED", ftString, 1);
    t->FieldDefs().Add("DELETED", ftString, 1);
    // The field definitions have to be complete here, since this call builds the table from them.
    t->CreateDataSet();
    for (const TRow &r : ARows) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(r.ID);
        t->FieldByName("DISPLAY_NAME")->SetAsString(r.Name);
        t->FieldByName("HOME_PHONE")->SetAsString(r.Phone);
        t->FieldByName("FAX")->SetAsString(r.Fax);
        t->FieldByName("POSTAL_CODE")->SetAsString(r.Postal);
        // Country 2 is the one Open registers a postal code format for, so the codes in the rows
        // are held against that mask.
        t->FieldByName("COUNTRY_ID")->SetAsInteger(2);
        // Office 3, the one Open signs in at.
        t->FieldByName("LOCATION_ID")->SetAsInteger(3);
        t->FieldByName("WEB_APPROVED")->SetAsString(r.Approved);
        t->FieldByName("DELETED")->SetAsString(r.Deleted);
        t->Post();
    }
    // Filling leaves the cursor on the last row; the receiver starts at the first.
    t->First();
    return t;
}

// Reads the names in the order the table currently has, so a comparison checks sorting as well as
// content. A null table gives an empty list. The cursor is left at the end.
QStringList Names(TDataSet *ds)
{
    QStringList names;
    if (!ds)
        return names;
    for (ds->First(); !ds->Eof(); ds->Next())
        names << ds->FieldByName("DISPLAY_NAME")->AsString();
    return names;
}

class ClientListTest : public ::testing::Test
{
protected:
    TScreenHost Host;
    // Null until Open has succeeded.
    TClientListTestForm *Form = nullptr;

    // Signs in at office 3 of two and opens the list; the listing request
    // stays open for the test to answer.
    void Open(int AOption = 1, bool AAllLocations = false)
    {
        Host.Resources.SignInWith({{10011, 0x8000}}, 3);
        // These settings must be in place before Host.Open, because the form sends its first
        // request while it opens.
        Host.Resources.User()->Settings()->SetClientListingDefaultToAllLocations(AAllLocations);
        Host.Resources.User()->SetClientListingOption(AOption);
        Host.Resources.GlobalSettings()->SetPostalCodeFormat(QStringLiteral("99999{-9999}"));
        // The format for country 2. The part in braces may be missing: "62701" passes and "1234"
        // does not.
        Host.Resources.PostalCodeFormats()->Add(QStringLiteral("2=99999{-9999}"));
        // Two offices, which with "All Locations" make the three entries the first test counts.
        for (int i = 0; i < 4; ++i)
            Host.Resources.Answer("UserLocations", QStringLiteral("North=3\r\nSouth=4"));
        TKCustomModule *module = Host.Open("T_CLIENTLIST");
        // A failed assertion leaves only this helper, not the test. That is why the tests wrap the
        // call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(module);
        Form = qobject_cast<TClientListTestForm *>(module->Form());
        ASSERT_TRUE(Form);
    }

    // Answers the running request.
    void Answer(int ARev, TDataSet *ARows)
    {
        // Guards against answering when nothing was asked, which would let a test pass without the
        // request it believes in.
        ASSERT_TRUE(Form->Loading());
        Form->MergeClientListing(ARev, ARows);
        ASSERT_FALSE(Form->Loading());
    }

    void Reload()
    {
        // Asks again for the listing on show. For a cached listing the held revision goes along,
        // for others -1.
        Form->LoadClientListing();
        ASSERT_TRUE(Form->Loading());
    }

    // Looks into the shared cache without adding to it: with false as second argument a missing
    // key yields null. Keys are office and option joined by a dot, so "3.1" is office 3 with
    // option 1.
    TKalmoraDataSetCache *Entry(const QString &AKey)
    {
        TKalmoraKeyDataSetCache *set = Host.Resources.Caches()->Clientlisting();
        TKalmoraDataSetCache *entry = set->Lock(AKey, false);
        set->Unlock();
        return entry;
    }
};

} // namespace

TEST_F(ClientListTest, LoginOfficeIsChosenAndTheActiveListingIsCachedByRevision)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // "All Locations" plus the two offices.
    EXPECT_EQ(Form->cbxLocations->count(), 3);
    EXPECT_EQ(Form->cbxLocations->itemText(0), QStringLiteral("All Locations"));
    EXPECT_EQ(Form->cbxLocations->currentData().toInt(), 3);
    // With a single office chosen the location column is hidden; the all-locations test sees it
    // shown.
    EXPECT_FALSE(Form->colLocation->Visible());
    ASSERT_EQ(Form->Requests.size(), 1u);
    // Nothing is cached yet, so the revision is -1.
    EXPECT_EQ(Form->Requests.back(), (QVariantList{1, 3, -1}));
    EXPECT_FALSE(Form->edtName->isEnabled()) << "search boxes wait for the listing";

    ASSERT_NO_FATAL_FAILURE(Answer(40, Listing({{11, "Brown, Al"}, {12, "Adams, Bo"}, {13, "Cole, Cy"}})));
    ASSERT_TRUE(Entry("3.1"));
    EXPECT_EQ(Entry("3.1")->Rev, 40);
    EXPECT_TRUE(Form->ListingCached());
    EXPECT_TRUE(Form->edtName->isEnabled());
    // The first answer is adopted as it came.
    EXPECT_EQ(Names(Form->ClientListing()), (QStringList{"Brown, Al", "Adams, Bo", "Cole, Cy"}));

    // Flags and hits survive an answer without changes; the revision moves on.
    Form->grdList->SetSelected(0, true);
    // Hits are kept as client IDs in text form; 12 is Adams, while the selected row 0 is Brown.
    Form->SearchResults()->Add(QStringLiteral("12"));
    ASSERT_NO_FATAL_FAILURE(Reload());
    EXPECT_EQ(Form->Requests.back(), (QVariantList{1, 3, 40}));
    // No rows means nothing changed since revision 40. The three cached rows must stay and only
    // the revision moves to 41.
    ASSERT_NO_FATAL_FAILURE(Answer(41, Listing({})));
    EXPECT_EQ(Entry("3.1")->Rev, 41);
    EXPECT_EQ(Form->Selections()->Count(), 1);
    EXPECT_EQ(Form->SearchResults()->Count(), 1);
    EXPECT_EQ(Form->ClientListing()->RecordCount(), 3);

    // A case-only rename keeps the order; a removal of an unknown row does nothing.
    ASSERT_NO_FATAL_FAILURE(Reload());
    // Client 11 is replaced in place. Had the listing been sorted, Adams would come first, so the
    // unchanged order shows that a change of case alone triggers no sort.
    ASSERT_NO_FATAL_FAILURE(Answer(42, Listing({{11, "BROWN, AL"}, {99, "Gone, Guy", "Y"}})));
    EXPECT_EQ(Names(Form->ClientListing()), (QStringList{"BROWN, AL", "Adams, Bo", "Cole, Cy"}));
    EXPECT_EQ(Form->Selections()->Count(), 0) << "an answer with rows clears the flags";

    // A new row sorts the listing; a removed one leaves it.
    ASSERT_NO_FATAL_FAILURE(Reload());
    ASSERT_NO_FATAL_FAILURE(Answer(43, Listing({{14, "Baker, Di"}, {13, "Cole, Cy", "Y"}})));
    // The order ignores case. Compared by character code, "BROWN" would precede "Baker", because a
    // capital R sorts before a small a.
    EXPECT_EQ(Names(Form->ClientListing()), (QStringList{"Adams, Bo", "Baker, Di", "BROWN, AL"}));
    EXPECT_EQ(Entry("3.1")->Rev, 43);

    // The removal flag reads as every cache reads it: "T" or "Y" in either case.
    ASSERT_NO_FATAL_FAILURE(Reload());
    ASSERT_NO_FATAL_FAILURE(Answer(44, Listing({{12, "Adams, Bo", "t"}})));
    EXPECT_EQ(Names(Form->ClientListing()), (QStringList{"Baker, Di", "BROWN, AL"}));
}

TEST_F(ClientListTest, OtherOptionsAlwaysLoadInFullAndAreNotCached)
{
    ASSERT_NO_FATAL_FAILURE(Open(0));
    // The opening request must be answered first, since the form accepts no option while one runs.
    ASSERT_NO_FATAL_FAILURE(Answer(40, Listing({{11, "Brown, Al"}})));
    for (int option : {0, 2, 3}) {
        // Only the number after the equals sign counts; the text before it can be anything.
        QString text = QStringLiteral("x=%1").arg(option);
        int image = -1;
        // The first argument selects the action: 1 lists the options, 2 tells whether a choice is
        // accepted now, 3 makes the choice.
        Form->ModuleOptions(3, text, image);
        EXPECT_EQ(Form->Requests.back(), (QVariantList{option, 3, -1})) << option;
        ASSERT_NO_FATAL_FAILURE(Answer(50 + option, Listing({{11, "Brown, Al"}, {12, "Adams, Bo"}})));
        EXPECT_FALSE(Form->ListingCached());
        EXPECT_EQ(Form->ClientListing()->RecordCount(), 2);
        EXPECT_EQ(Entry(QStringLiteral("3.%1").arg(option)), nullptr);
        ASSERT_NO_FATAL_FAILURE(Reload());
        // The answer just merged had revision 50 or more, yet the reload sends -1 again, because
        // without a cache entry there is nothing to build changes on.
        EXPECT_EQ(Form->Requests.back(), (QVariantList{option, 3, -1}));
        // Closes the open request so that the next option is accepted.
        ASSERT_NO_FATAL_FAILURE(Answer(60, Listing({})));
    }
}

TEST_F(ClientListTest, CaptionBarOptionsAndAllLocations)
{
    ASSERT_NO_FATAL_FAILURE(Open(1, true));
    // The first -1 stands for all locations, the second for no revision held.
    EXPECT_EQ(Form->Requests.back(), (QVariantList{1, -1, -1}));
    EXPECT_TRUE(Form->colLocation->Visible());
    QString option;
    int image = -1;
    // A request runs: no option is accepted and the current one stays.
    EXPECT_FALSE(Form->ModuleOptions(2, option, image));
    option = QStringLiteral("Discharged Client(s)=2");
    Form->ModuleOptions(3, option, image);
    // The refused choice is overwritten with the option still in force, so the caller's text
    // matches the listing.
    EXPECT_EQ(option, QStringLiteral("Active Clients=1"));
    EXPECT_EQ(Form->Requests.size(), 1u);
    ASSERT_NO_FATAL_FAILURE(Answer(5, Listing({})));
    EXPECT_TRUE(Form->ModuleOptions(2, option, image));
    option.clear();
    Form->ModuleOptions(1, option, image);
    // One line for each of the options 0 to 3.
    EXPECT_EQ(option.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts).size(), 4);
    option = QStringLiteral("Unapproved Clients=abc"); // not a number: active clients
    Form->ModuleOptions(3, option, image);
    // The 5 is the revision from the answer above: the active listing is cached for all locations
    // too, and "abc" falls back to option 1.
    EXPECT_EQ(Form->Requests.back(), (QVariantList{1, -1, 5}));
}

TEST_F(ClientListTest, NoticesOfChangedClients)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    // One during a request starts no second request; it marks a refresh.
    Form->ClientsChanged(3);
    EXPECT_EQ(Form->Requests.size(), 1u);
    EXPECT_TRUE(Form->DataChanged());
    // This load began before the notice, but its completion still clears the mark.
    ASSERT_NO_FATAL_FAILURE(Answer(1, Listing({{11, "Brown, Al"}})));
    EXPECT_FALSE(Form->DataChanged()) << "the completed load clears the mark";

    // Another office's notice is ignored.
    Form->ClientsChanged(4);
    EXPECT_FALSE(Form->DataChanged());

    // While suspended: exactly one refresh on resume.
    TKCustomModule *module = Form->Module();
    module->Suspend();
    Form->ClientsChanged(3);
    Form->ClientsChanged(3);
    EXPECT_TRUE(Form->DataChanged());
    EXPECT_EQ(Form->Requests.size(), 1u);
    module->Resume();
    // Lets a refresh waiting in the event loop run before the requests are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->Requests.size(), 2u);
    // The refresh asks only for changes since revision 1, the one answered before the suspension.
    EXPECT_EQ(Form->Requests.back(), (QVariantList{1, 3, 1}));
    ASSERT_NO_FATAL_FAILURE(Answer(2, Listing({})));
    // A second refresh left over from the second notice would show up here.
    QCoreApplication::processEvents();
    EXPECT_EQ(Form->Requests.size(), 2u);
}

TEST_F(ClientListTest, StatusColumnMarksDataThatNeedsCare)
{
    ASSERT_NO_FATAL_FAILURE(Open(1));
    ASSERT_NO_FATAL_FAILURE(Answer(1, Listing({
                                          {1, "a", "N", "5551234", "12345678"},       // 8-character fax
                                          {2, "b", "N", "", "", "1234"},              // postal code breaks the mask
                                          {3, "c", "N", "5551234", "5551234567"},     // 7 and 10 characters
                                          {4, "d", "N", "", "", "", "N"},             // unapproved, data fine
                                          {5, "e", "N", "555123456", "", "", "N"},    // unapproved, 9-digit phone
                                          {6, "f", "N", "55512345678", "", "62701"},  // 11 digits and a good code
                                      })));
    // 1 marks faulty data, 6 an unapproved client, -1 nothing. Phone and fax pass with 7, 10 or 11
    // digits and fail with 8 or 9. The fifth client has a 9-digit phone but is unapproved, and
    // outside the unapproved listing that comes first, hence 6.
    const int expected[] = {1, 1, -1, 6, 6, -1};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(Form->StatusImage(row), expected[row]) << row;
    // Under "Unapproved Clients" the data rule holds for unapproved clients too.
    QString option = QStringLiteral("Unapproved Clients=3");
    int image = -1;
    Form->ModuleOptions(3, option, image);
    ASSERT_NO_FATAL_FAILURE(Answer(1, Listing({{4, "d", "N", "", "", "", "N"}, {5, "e", "N", "555123456", "", "", "N"}})));
    // Being unapproved is no news in this listing, so 6 gives way: the client with good data gets
    // -1 and the one with the 9-digit phone gets 1.
    EXPECT_EQ(Form->StatusImage(0), -1);
    EXPECT_EQ(Form->StatusImage(1), 1);
}

TEST_F(ClientListTest, CtrlArrowsGoOnFromTheHitTheUserStandsOn)
{
    ASSERT_NO_FATAL_FAILURE(Open(1));
    ASSERT_NO_FATAL_FAILURE(Answer(1, Listing({{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}})));
    for (const char *id : {"1", "3", "4"})
        Form->SearchResults()->Add(QString::fromLatin1(id));
    // Makes client 1 the current hit, the starting point for the steps.
    ASSERT_TRUE(Form->SearchFirst());
    TDataSet *rows = Form->dsGrid->DataSet();
    auto currentID = [rows] { return rows->FieldByName("ID")->AsInteger(); };
    struct TStep
    {
        int StandOn;
        Qt::Key Key;
        int Expected;
    };
    // The user clicked another hit (or another row) before pressing Ctrl and an arrow.
    const TStep steps[] = {
        {3, Qt::Key_Down, 4}, // from the third client's hit, not from the first
        {1, Qt::Key_Down, 3},
        {4, Qt::Key_Up, 3},
        {1, Qt::Key_Up, 4},   // wraps
        {2, Qt::Key_Down, 1}, // no hit: on from the current hit (4)
    };
    // The steps share one form, and each starts with the hit the step before ended on. The last
    // one needs this: client 2 is no hit, so Down goes on from hit 4 and wraps to 1. Reordering
    // the steps changes what it expects.
    for (const TStep &s : steps) {
        // Moves the grid's row as a click would, without telling the search, so the key handler
        // has to find out for itself which hit the user stands on.
        ASSERT_TRUE(rows->Locate(QStringLiteral("ID"), s.StandOn));
        bool handled = false;
        Form->grdListKeyDown(s.Key, Qt::ControlModifier, handled);
        EXPECT_TRUE(handled);
        EXPECT_EQ(currentID(), s.Expected) << "from " << s.StandOn;
    }
}

#include "ClientListTest.moc"
