/*
 * Tests a caption bar that shows a title, may carry an identifier after "=" and opens a list from
 * which another record can be picked. The fixture supplies the list rows from Source through a
 * handler and counts openings and closings. A test sets a caption, presses on the title to open
 * the list, sends keys to the bar itself and then compares the caption, the selected row and the
 * counters. The list object exists only while it is open, so List() is null before and after.
 */
#include "TitleBar/OrbelTitleBar.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

class CaptionBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Bar = std::make_unique<TKCaptionBar>();
        Bar->resize(500, 30);
        Bar->OnListSource = [this](QObject *, const QString &, const QString &, TStrings *Items) {
            // Cleared first so that the rows equal Source, whatever the list held from an earlier
            // opening.
            Items->Clear();
            for (const QString &Line : Source)
                Items->Add(Line);
        };
        Bar->OnDropdown = [this](QObject *) { ++Dropdowns; };
        Bar->OnCloseUp = [this](QObject *) { ++CloseUps; };
    }
    // Sends just the press, straight to the bar, at the middle of the title as laid out for the
    // current caption. The same press opens a closed list and closes an open one.
    void ClickTitle()
    {
        const QPoint P = Bar->TitleRect().center();
        QMouseEvent Press(QEvent::MouseButtonPress, QPointF(P), QPointF(Bar->mapToGlobal(P)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Bar.get(), &Press);
    }
    // Needs an open list, as it reads the rows through List().
    QStringList Rows() const
    {
        QStringList Result;
        for (int I = 0; I < Bar->List()->Items()->Count(); ++I)
            Result << Bar->List()->Items()->Strings(I);
        return Result;
    }

    std::unique_ptr<TKCaptionBar> Bar;
    QStringList Source{QStringLiteral("Adams=5"), QStringLiteral("Baker=123"), QStringLiteral("Carter=9")};
    int Dropdowns = 0;
    int CloseUps = 0;
};

} // namespace

TEST_F(CaptionBarTest, CaptionPartsAndShownTitle)
{
    struct Case
    {
        const char *Caption;
        const char *Format;
        bool Arrow;
        const char *Shown;
    };
    // The title ends at "|" or at a real "=", and only a real "=" brings an identifier and with it
    // the arrow. The token <equal>, in either case, stands for a literal "=", so "Cost <EQUAL>
    // 5|x=7" shows "Cost = 5" and still has an identifier. The format wraps the title at %s.
    const Case Cases[] = {
        {"Client=123", "", true, "Client"},
        {"A<equal>B|hidden", "", false, "A=B"},
        {"Cost <EQUAL> 5|x=7", "", true, "Cost = 5"},
        {"Client=123", "<b>%s</b> record", true, "<b>Client</b> record"},
        {"Plain", "", false, "Plain"},
    };
    for (const Case &C : Cases) {
        Bar->SetDisplayFormat(QString::fromUtf8(C.Format));
        Bar->SetCaption(QString::fromUtf8(C.Caption));
        EXPECT_EQ(Bar->HasTitleID(), C.Arrow) << C.Caption;
        EXPECT_EQ(Bar->DisplayTitle(), QString::fromUtf8(C.Shown)) << C.Caption;
    }
    Bar->SetDisplayFormat(QString());
    // The arrow's room widens the clickable title.
    Bar->SetCaption(QStringLiteral("Client"));
    const int Plain = Bar->TitleRect().width();
    Bar->SetCaption(QStringLiteral("Client=123"));
    // Both captions show the same text, "Client", so the difference of 22 is due to the arrow
    // alone.
    EXPECT_EQ(Bar->TitleRect().width(), Plain + 6 + 16);
}

TEST_F(CaptionBarTest, ClickOpensTheListWithTheCurrentIdentifierSelected)
{
    Bar->SetCaption(QStringLiteral("Client=123"));
    ClickTitle();
    ASSERT_NE(Bar->List(), nullptr);
    EXPECT_EQ(Dropdowns, 1);
    EXPECT_EQ(Rows(), Source);
    // The row is found by identifier and not by title: 123 belongs to Baker at index 1, though the
    // caption says Client.
    EXPECT_EQ(Bar->List()->ItemIndex(), 1);
    EXPECT_FALSE(Bar->List()->isHidden());
    // A second click closes it.
    ClickTitle();
    EXPECT_EQ(Bar->List(), nullptr);
    EXPECT_EQ(CloseUps, 1);

    // Picking another row takes its title and identifier.
    ClickTitle();
    // Moves from Baker at 1 to Carter at 2; Return then closes the list and takes that row.
    QTest::keyClick(Bar.get(), Qt::Key_Down);
    QTest::keyClick(Bar.get(), Qt::Key_Return);
    EXPECT_EQ(Bar->List(), nullptr);
    EXPECT_EQ(Bar->Caption(), QStringLiteral("Carter=9"));
    EXPECT_EQ(CloseUps, 2);
}

TEST_F(CaptionBarTest, MissingIdentifierIsInsertedOnTopAndEnterKeepsTheCaption)
{
    Source = QStringList{QStringLiteral("Adams=5")};
    Bar->SetCaption(QStringLiteral("Client=123"));
    ClickTitle();
    ASSERT_NE(Bar->List(), nullptr);
    // No row carries 123, so the current caption is put on top and selected. Without it the list
    // would have no row for the present record.
    EXPECT_EQ(Rows(), (QStringList{QStringLiteral("Client=123"), QStringLiteral("Adams=5")}));
    EXPECT_EQ(Bar->List()->ItemIndex(), 0);
    QString Accepted;
    Bar->OnAcceptCaption = [&](QObject *, const QString &Title, const QString &ID, bool &) { Accepted = Title + "/" + ID; };
    QTest::keyClick(Bar.get(), Qt::Key_Enter);
    // The handler gets title and identifier separately, and it is asked even when the chosen row
    // equals the current caption.
    EXPECT_EQ(Accepted, QStringLiteral("Client/123"));
    EXPECT_EQ(Bar->Caption(), QStringLiteral("Client=123"));
    // The host's list is not changed by the insertion.
    EXPECT_EQ(Bar->Items()->Count(), 1);
}

TEST_F(CaptionBarTest, RefusedOrRewrittenCaption)
{
    Bar->SetCaption(QStringLiteral("Client=123"));
    Bar->OnAcceptCaption = [](QObject *, const QString &, const QString &, bool &Accept) { Accept = false; };
    ClickTitle();
    QTest::keyClick(Bar.get(), Qt::Key_Down);
    QTest::keyClick(Bar.get(), Qt::Key_Return);
    EXPECT_EQ(Bar->Caption(), QStringLiteral("Client=123"));
    // A refusal keeps the old caption, but the list closes all the same.
    EXPECT_EQ(CloseUps, 1);

    Bar->OnAcceptCaption = nullptr;
    Bar->OnCaptionChange = [](QObject *, QString &Title, QString &ID) {
        Title = Title.toUpper();
        ID.clear();
    };
    ClickTitle();
    // The caption is still Client=123, so the list opens on Baker and Up reaches Adams=5. The
    // handler turns that into "ADAMS" and clears the identifier, so no "=" is added.
    QTest::keyClick(Bar.get(), Qt::Key_Up);
    QTest::keyClick(Bar.get(), Qt::Key_Return);
    EXPECT_EQ(Bar->Caption(), QStringLiteral("ADAMS"));
    EXPECT_FALSE(Bar->HasTitleID());

    // Escape closes without a change.
    Bar->SetCaption(QStringLiteral("Client=123"));
    ClickTitle();
    QTest::keyClick(Bar.get(), Qt::Key_Escape);
    EXPECT_EQ(Bar->List(), nullptr);
    EXPECT_EQ(Bar->Caption(), QStringLiteral("Client=123"));
}

TEST_F(CaptionBarTest, TypeAheadSearchesFromTheSelectionAndWraps)
{
    Source = QStringList{QStringLiteral("Alpha=1"), QStringLiteral("Bravo=2"), QStringLiteral("Brown=3"),
                         QStringLiteral("Bright=4"), QStringLiteral("Able=5")};
    Bar->SetCaption(QStringLiteral("Able=5"));
    ClickTitle();
    ASSERT_EQ(Bar->List()->ItemIndex(), 4);
    QTest::keyClicks(Bar.get(), QStringLiteral("bRi"));
    // Bright at 3 lies above the selection at 4, so the search has to wrap past the end to reach
    // it. Case does not matter.
    EXPECT_EQ(Bar->List()->ItemIndex(), 3);
    // Navigation keys start a new search.
    QTest::keyClick(Bar.get(), Qt::Key_Home);
    EXPECT_TRUE(Bar->List()->SearchString().isEmpty());
    // Had the old text been kept, the search would be for "bRibr" and match nothing. From the top,
    // "br" finds Bravo at 1 first.
    QTest::keyClicks(Bar.get(), QStringLiteral("br"));
    EXPECT_EQ(Bar->List()->ItemIndex(), 1);
}

TEST_F(CaptionBarTest, UpdateCounterNeverGoesBelowZero)
{
    // An unpaired EndUpdate leaves the counter at 0, so the next BeginUpdate still counts from
    // there.
    Bar->EndUpdate();
    EXPECT_EQ(Bar->UpdateCount(), 0);
    Bar->BeginUpdate();
    Bar->BeginUpdate();
    Bar->EndUpdate();
    EXPECT_EQ(Bar->UpdateCount(), 1);
    // One BeginUpdate is still open at this point; Clear drops it together with the caption.
    Bar->Clear();
    EXPECT_EQ(Bar->UpdateCount(), 0);
    EXPECT_TRUE(Bar->Caption().isEmpty());
}

// The open list goes with a click elsewhere that takes no focus (Back, a
// toolbar action) and with another screen's caption, so Enter never applies
// the old screen's row there.
TEST_F(CaptionBarTest, TheListClosesOnAClickElsewhereAndOnAnotherCaption)
{
    QWidget window;
    Bar->setParent(&window);
    auto *toolButton = new QWidget(&window);
    toolButton->setGeometry(0, 40, 60, 30);
    // Without a focus policy the click leaves the focus on the bar, so the list cannot be closing
    // because of lost focus.
    toolButton->setFocusPolicy(Qt::NoFocus);
    window.resize(520, 90);
    window.show();
    // A widget receives keyboard focus only in the active window, which the setFocus call below
    // depends on.
    QApplication::setActiveWindow(&window);
    const struct
    {
        const char *How;
        std::function<void()> Step;
    } ways[] = {
        {"a click that takes no focus", [&] { QTest::mouseClick(toolButton, Qt::LeftButton); }},
        {"another caption", [&] { Bar->SetCaption(QStringLiteral("Payors")); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.How);
        Bar->SetCaption(QStringLiteral("Adams=5"));
        Bar->setFocus();
        ClickTitle();
        ASSERT_TRUE(Bar->List());
        // CloseUps adds up over both rounds, so each round compares with its own starting value.
        const int closed = CloseUps;
        way.Step();
        QApplication::processEvents();
        EXPECT_FALSE(Bar->List());
        EXPECT_EQ(CloseUps, closed + 1);
        const QString shown = Bar->Caption();
        // With the list still open on Adams at 0, these two keys would pick Baker=123.
        QTest::keyClick(Bar.get(), Qt::Key_Down);
        QTest::keyClick(Bar.get(), Qt::Key_Return);
        EXPECT_EQ(Bar->Caption(), shown) << "Enter applied a row of the closed list";
    }
    // The window deletes its children when it is destroyed, and the fixture's unique_ptr also owns
    // the bar. Detaching it here prevents a second delete.
    Bar->setParent(nullptr);
}
