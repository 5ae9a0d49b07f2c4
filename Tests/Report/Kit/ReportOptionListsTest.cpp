// The report kit's shared lists: each kind made under its name beside its
// caption, filled from its lookup with its All entry on top and chosen, and
// an emptied list stopping the run with its own message at it.
#include "Kit/KalmoraReportOptionDialog.h"
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "../ReportScreenSupport.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace ReportOptionListsTestLocal {

// A screen holding the sixteen list kinds of the table below and one list of its own, so a single
// form can test them together.
class TEveryListForm : public TKalmoraReportOptionDialogModuleForm
{
    Q_OBJECT
public:
    explicit TEveryListForm(QObject *AOwner = nullptr, QWidget *AParent = nullptr)
        : TKalmoraReportOptionDialogModuleForm(AOwner, AParent)
    {
        using enum TOptionList;
        // Made before the group is built, because the Provider entry below passes the pointer by
        // value and would otherwise hand over null.
        chkUnder = new QCheckBox(QStringLiteral(" Individually"));
        chkUnder->setObjectName(QStringLiteral("chkUnder"));
        TKCustomPage *page = pgcOptions->AddPage(false);
        page->SetPageIndex(0);
        auto *rows = new QVBoxLayout(page);
        // The box paired with Provider goes under that list. OwnList is given the address of
        // cbxOwn, so the pointer can be set when the box is made.
        rows->addWidget(OptionListGroup({{Provider, chkUnder}, {Division}, {Location}, {Zone}, {Payor}, {Client},
                                         {User}, {Network}, {PayorBillingKind}, {Adjuster}, {CollectionStatus},
                                         {CollectionRep}, {ContactLogCategory}, {LedgerAccount}, {PaymentMethod},
                                         {FeeType},
                                         OwnList(&cbxOwn, "cbxOwn", "  Own")}));
        pgcOptions->SetActivePageIndex(0);
    }

    QCheckBox *chkUnder = nullptr;
    TKComboBox *cbxOwn = nullptr;

    // Opens the list check to the tests. The text passed is the message for an office the user has
    // no right to, not for a missing value.
    bool Check() { return CheckOptionLists(QStringLiteral("Not at this office.")); }

protected:
    void KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule) override
    {
        // The base class sets the view up first. The lists are filled here and not in the
        // constructor, so scripted answers must be in place before the form is shown.
        TKalmoraReportOptionDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
        FillOptionLists();
    }
};

class TEveryListModule : public TKalmoraCustomReportModule
{
    Q_OBJECT
public:
    using TKalmoraCustomReportModule::TKalmoraCustomReportModule;
    // An ID no real screen has: the screen manager opens modules by ID.
    static int ID() { return 30031; }
    static QString ModuleName() { return QStringLiteral("M_T_EVERY_LIST"); }
    static QString Caption() { return QStringLiteral("Operations\\Every List..."); }
    static TKCustomModuleFormClass FormClass() { return ModuleFormClassOf<TEveryListForm>(); }
};

// A namespace-level object: its constructor runs at program start, before a test opens the module
// by name.
const TKalmoraModuleRegistrar<TEveryListModule> Registrar;

// Each kind as the table gives it: name, caption, All entry, the lookup it
// asks (the client groups through the caches, of every office) and the
// message when it has no value (none: the location's rights check).
struct TKindCase
{
    const char *Name, *Caption, *All, *Call, *Missing;
};
// The order is part of the test: the calls are joined from top to bottom and compared with the
// lookups in the order they were made. It matches the order of the group in the form's
// constructor, so add a new kind at the same place in both. The 30031 in the location's call is
// the module's ID().
const TKindCase Kinds[] = {
    {"cbxProvider", "  Provider", "<All Providers>", "Providers()", "Provider is missing."},
    {"cbxDivision", "  Division", "<All Divisions>", "Description(DIVISION,-1)", "Division is missing."},
    {"cbxLocation", "  Location", "<All Locations>", "UserLocations(30031,7)", nullptr},
    {"cbxZone", "  Zone", "<All Zones>", "Description(ZONE)", "Zone is missing."},
    {"cbxPayor", "  Payor", "<All Payors>", "Contact(PA)", "Payor is missing."},
    {"cbxClient", "  Client", "<All Clients>", "ClientGroupNames(CG,-1)", "Client is missing."},
    {"cbxUser", "  User", "<All Users>", "Users()", "User is missing"},
    {"cbxNetwork", "  Network", "<All Networks>", "Description(NETWORK,-1)", "Network is missing."},
    {"cbxPayorBillingKind", "  Payor Billing Kind", "<All Billing Kinds>", "PayorBillingKind(0)",
     "Payor billing kind is missing."},
    {"cbxAdjuster", "  Adjuster", "<All Adjusters>", "Contact(AJ)", "Adjuster is missing."},
    {"cbxCollectionStatus", "  Collection Status", "<All Collection Status>", "Description(COLLECTION_STATUS,-1)",
     "Collection status is missing."},
    {"cbxCollectionRep", "  Collection Representative", "<All Collection Representatives>", "Providers(-1)",
     "Collection representative is missing."},
    {"cbxContactLogCategory", "  Contact Log Category", "<All Categories>", "CommentCategory()",
     "Contact log category is missing."},
    {"cbxLedgerAccount", "  Ledger Account", "<All Ledger Accounts>", "LedgerAccountList()",
     "Ledger account must NOT be blank!"},
    {"cbxPaymentMethod", "  Payment Method", "<All Payment Methods>", "PaymentTypes(,7,2,0)",
     "Payment method is missing."},
    {"cbxFeeType", "  Fee Type", "<All Fee Types>", "FeeType()", "Service type is missing."},
};

class ReportOptionLists : public TReportScreenTest
{
protected:
    // Signs in, queues the answers and only then shows the form, since showing it is what asks the
    // lookups. Fields in AUser alter the signed-in user.
    TEveryListForm *Open(const QJsonObject &AUser = {})
    {
        // The one right granted, for module 30031 and, as the tests bear out, office 2: the login
        // office passes the check while office 5 is refused.
        SignIn(AUser, {QStringLiteral("2.30031")});
        // Providers for the provider and collection representative lists.
        for (int i = 0; i < 2; ++i)
            Host.Resources.Answer(QStringLiteral("Providers"), QStringLiteral("Adams, Claire=221"));
        // Office 5 is in the list though the user has no right there, so a test can choose it and
        // see the refusal come from the check and not from a missing entry.
        Host.Resources.Answer(QStringLiteral("UserLocations"), QStringLiteral("Main=1\r\nRiverside=2\r\nHarbour=5"));
        return Show<TEveryListForm>(TEveryListModule::ModuleName());
    }
    // The lookups the screen asked, as "Func(arg,arg)", in order.
    QStringList Lookups() const
    {
        // Builds text to compare with the table's Call column: Description with DIVISION and -1
        // becomes "Description(DIVISION,-1)", and a call without arguments ends in "()". An empty
        // argument keeps its place, as in "PaymentTypes(,7,2,0)". The screen's ReportOptions
        // request is left out, as it fills no list.
        QStringList out;
        for (const auto &c : Host.Resources.Calls)
            if (c.Func != QLatin1String("ReportOptions"))
                out << c.Func + u'(' + [&] {
                    QStringList args;
                    for (const QVariant &a : c.Args)
                        args << a.toString();
                    return args.join(u',');
                }() + u')';
        return out;
    }
};

} // namespace ReportOptionListsTestLocal

using namespace ReportOptionListsTestLocal;

TEST_F(ReportOptionLists, EachKindIsNamedCaptionedAndFilledWithItsAllEntryOnTop)
{
    TEveryListForm *form = Open();
    ASSERT_TRUE(form);
    QStringList expectedCalls;
    for (const TKindCase &k : Kinds) {
        auto *list = form->findChild<TKComboBox *>(QLatin1String(k.Name));
        ASSERT_TRUE(list) << k.Name;
        QLabel *caption = nullptr;
        // The caption is found through its buddy link and not by position, which also proves that
        // the label belongs to this list.
        for (QLabel *label : form->findChildren<QLabel *>())
            if (label->buddy() == list)
                caption = label;
        ASSERT_TRUE(caption) << k.Name;
        EXPECT_EQ(caption->text(), QLatin1String(k.Caption)) << k.Name;
        ASSERT_GT(list->Items()->Count(), 0) << k.Name;
        // Items are "name=value" pairs, so Names(0) is the visible part of the top entry. Its
        // value is the -1 expected below for the lists that start on their All entry.
        EXPECT_EQ(list->Items()->Names(0), QLatin1String(k.All)) << k.Name;
        // The location list keeps the login office chosen.
        EXPECT_EQ(list->AsValue(), list == form->cbxLocation ? QStringLiteral("2") : QStringLiteral("-1")) << k.Name;
        expectedCalls << QLatin1String(k.Call);
    }
    // Compared as one string, so a missing, extra or misplaced lookup fails the test and both
    // sequences are printed whole.
    EXPECT_EQ(Lookups().join(u' ').toStdString(), expectedCalls.join(u' ').toStdString());
    // The box under the provider list takes the row under it; the own list is the screen's.
    auto *grid = qobject_cast<QGridLayout *>(form->cbxProvider->parentWidget()->layout());
    ASSERT_TRUE(grid);
    // Provider is the first list and takes grid row 0. The box belongs to row 1, in column 1, and
    // a new list must not claim that row.
    int row = 0, column = 0, rows = 0, columns = 0;
    grid->getItemPosition(grid->indexOf(form->chkUnder), &row, &column, &rows, &columns);
    EXPECT_EQ(std::pair(row, column), std::pair(1, 1));
    ASSERT_TRUE(form->cbxOwn);
    EXPECT_EQ(form->cbxOwn->objectName(), QStringLiteral("cbxOwn"));
    // FillOptionLists leaves the screen's own list empty; filling it is up to the screen.
    EXPECT_EQ(form->cbxOwn->Items()->Count(), 0);
}

TEST_F(ReportOptionLists, AnEmptiedListStopsTheRunWithItsMessageAtIt)
{
    for (const TKindCase &k : Kinds) {
        // The location has no message of its own, because its check is about rights; the next test
        // covers it.
        if (!k.Missing)
            continue;
        TEveryListForm *form = Open();
        ASSERT_TRUE(form);
        // Passing first shows that the other lists have values, so the failure below comes from
        // the one list that is cleared.
        EXPECT_TRUE(form->Check()) << k.Name;
        auto *list = form->findChild<TKComboBox *>(QLatin1String(k.Name));
        ASSERT_TRUE(list) << k.Name;
        // Takes the choice away and leaves the items: a list counts as missing when nothing is
        // chosen, even though it has entries.
        list->SetItemIndex(-1);
        EXPECT_FALSE(form->Check()) << k.Name;
        EXPECT_EQ(form->LastHint(), QLatin1String(k.Missing)) << k.Name;
        EXPECT_EQ(form->LastHintControl(), list) << k.Name;
        // Closed so that the next round opens a new form with its choices reset, instead of one
        // that still has a cleared list.
        Host.Manager->CloseModule(TEveryListModule::ModuleName());
    }
}

// With self reports the provider list is disabled, and a disabled list without a choice must not
// stop the run.
TEST_F(ReportOptionLists, SelfReportsLeaveTheProviderListUncheckedAndAnOfficeNeedsTheRight)
{
    TEveryListForm *form = Open({{"viewselfreports", true}});
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->cbxProvider->isEnabled());
    form->cbxProvider->SetItemIndex(-1);
    EXPECT_TRUE(form->Check());
    // 5 is a valid entry but outside the granted right, so the hint is the text handed in by
    // Check() and it points at the location list.
    form->cbxLocation->SetAsInteger(5);
    EXPECT_FALSE(form->Check());
    EXPECT_EQ(form->LastHint(), QStringLiteral("Not at this office."));
    EXPECT_EQ(form->LastHintControl(), form->cbxLocation);
}

#include "ReportOptionListsTest.moc"
