// The scanner dialog on SANE's own test backend (a configuration of this
// test's own that lists the "test" backend with the devices asked for) and,
// for a listing that fails, on a fake scanner.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "../../Support/ModalSteps.h"
#include "../../Support/SaneTestBackend.h"
#include "Clinical/KalmoraSaneScanner.h"
#include "Clinical/KalmoraScannerDialog.h"
#include "Exceptions.h"
#include "ListControls/OrbelComboBox.h"
#include "Seams.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sane/sane.h>

namespace ScannerDialogTestLocal {

// The dialog with the user's steps taken while it shows.
class TScannerDialog : public TKalmoraScannerDialogForm
{
public:
    // Runs inside ShowModal, in place of the user. Locals captured by reference must live until
    // Execute returns.
    std::function<void(TScannerDialog &)> Steps;
    // No modal loop runs here: the steps are carried out and the dialog's result is read at once.
    // Whatever they leave other than mrOk counts as a cancel, so a dialog left open by its steps
    // still comes back from Execute.
    TModalResult ShowModal() override
    {
        if (Steps)
            Steps(*this);
        return ModalResult() == mrOk ? mrOk : mrCancel;
    }
};

class TFailingScanner : public TKalmoraScanner
{
public:
    // The exception's text is expected again as the last part of the message shown to the user.
    QStringList Sources() override { throw Exception(QStringLiteral("Access to the scanner was denied.")); }
    int DefaultSource() override { return -1; }
    void SetDefaultSource(int) override {}
    TScanResult Scan(int, QImage &, QString &, const std::function<bool()> &) override { return TScanResult::Failed; }
};

// The SANE scanner, keeping what each scan answered and what the dialog told
// it between the parts of the page.
class TWatchedSaneScanner : public TKalmoraSaneScanner
{
public:
    QList<TScanResult> Results;
    QList<bool> KeepGoing;
    // Passes the scan on unchanged but wraps AKeepGoing, so that the answer given to SANE is also
    // recorded. The dialog's function is called once per question. The result is added after the
    // scan has returned, so Results follows the order of the scans.
    TScanResult Scan(int ASource, QImage &AImage, QString &AError, const std::function<bool()> &AKeepGoing) override
    {
        const TScanResult r = TKalmoraSaneScanner::Scan(ASource, AImage, AError, [this, AKeepGoing] {
            KeepGoing << AKeepGoing();
            return KeepGoing.last();
        });
        Results << r;
        return r;
    }
};

} // namespace ScannerDialogTestLocal

using namespace ScannerDialogTestLocal;

TEST(ScannerDialog, TheOneSaneDeviceIsChosenAtOnceAndScansInTheChosenFormat)
{
    TFakeScreenResources resources;
    // Set up before the dialogs, so that the one test device is there when they list their
    // sources.
    TSaneTestBackend sane(1);
    const QSize frame = TSaneTestBackend::FrameSize();
    ASSERT_GT(frame.width(), 0);
    const struct
    {
        // The default case runs after the BMP one, so it also shows that a new dialog starts at
        // JPEG again whatever the last one used.
        const char *Choice; // "" leaves the default
        const char *Format, *Reader;
    } cases[] = {{"BMP", "BMP", "BMP"}, {"", "JPEG", "JPEG"}};
    for (const auto &c : cases) {
        TScannerDialog dialog;
        dialog.Steps = [&c](TScannerDialog &D) {
            EXPECT_EQ(D.cbxScannerSource->Items()->Count(), 1);
            EXPECT_EQ(D.cbxScannerSource->AsValue(), QStringLiteral("0")) << "chosen at once";
            EXPECT_TRUE(D.btnLaunch->isEnabled());
            EXPECT_EQ(D.cbxFormat->AsValue(), QStringLiteral("JPEG"));
            if (*c.Choice)
                D.cbxFormat->SetAsValue(QString::fromLatin1(c.Choice));
            D.btnLaunch->click();
        };
        // Both start with other contents, to prove that a successful Execute replaces them.
        QByteArray image("left as it was");
        QString format = QStringLiteral("stale");
        ASSERT_TRUE(dialog.Execute(image, format)) << c.Format;
        EXPECT_EQ(format, QString::fromLatin1(c.Format));
        QImage read;
        // Naming the reader ties the bytes to the format: a picture stored in another format than
        // the one reported would not load.
        ASSERT_TRUE(read.loadFromData(image, c.Reader)) << c.Format;
        EXPECT_EQ(read.size(), frame) << c.Format;
    }
    EXPECT_TRUE(resources.Messages.isEmpty());
}

TEST(ScannerDialog, CancelDuringTheScanKeepsTheDialogAndASecondLaunchWorks)
{
    TFakeScreenResources resources;
    TSaneTestBackend sane(1);
    TScannerDialog dialog;
    dialog.Steps = [](TScannerDialog &D) {
        // The user presses Cancel while the page comes in.
        QTimer::singleShot(0, &D, [&D] {
            EXPECT_TRUE(D.Scanning());
            D.btnCancel->click();
        });
        D.btnLaunch->click();
        EXPECT_FALSE(D.Scanning());
        // A cancelled scan must not set a result, or the dialog would close and the second launch
        // would have nothing to run in.
        EXPECT_EQ(D.ModalResult(), mrNone) << "the dialog stays open";
        EXPECT_TRUE(D.btnLaunch->isEnabled());
        D.btnLaunch->click();
    };
    QByteArray image;
    QString format;
    EXPECT_TRUE(dialog.Execute(image, format));
    EXPECT_TRUE(resources.Messages.isEmpty()) << resources.Messages.join(u'/').toStdString();
    EXPECT_EQ(format, QStringLiteral("JPEG"));
    EXPECT_FALSE(image.isEmpty());

    // Cancel outside a scan closes the dialog and leaves the picture alone.
    TScannerDialog closed;
    closed.Steps = [](TScannerDialog &D) { D.btnCancel->click(); };
    QByteArray untouched("as it was");
    // The two outputs behave differently on cancel: the picture keeps its bytes, while the format,
    // still "JPEG" from the scan above, is emptied.
    EXPECT_FALSE(closed.Execute(untouched, format));
    EXPECT_EQ(untouched, QByteArray("as it was"));
    EXPECT_TRUE(format.isEmpty());
}

TEST(ScannerDialog, WithoutADeviceLaunchStaysDisabledAndAFailedListingIsShown)
{
    TFakeScreenResources resources;
    {
        // Lives in a block of its own, so the empty SANE setup is gone before the failing scanner
        // takes its place.
        TSaneTestBackend sane(0);
        TScannerDialog dialog;
        dialog.Steps = [](TScannerDialog &D) {
            EXPECT_EQ(D.cbxScannerSource->Items()->Count(), 0);
            EXPECT_FALSE(D.btnLaunch->isEnabled());
            // Called directly, since a click on the disabled button would not get this far. The
            // call must check for a source by itself and answer with a hint.
            D.LaunchScanner();
            EXPECT_EQ(D.LastHint(), QStringLiteral("Please select a scanner source."));
        };
        QByteArray image;
        QString format;
        EXPECT_FALSE(dialog.Execute(image, format));
        EXPECT_TRUE(resources.Messages.isEmpty());
    }
    // From here on a dialog gets a scanner whose Sources() throws, which stands for a listing that
    // fails rather than one that is empty.
    TSeamOverride fake(KalmoraScannerSeam, std::function<std::shared_ptr<TKalmoraScanner>()>(
                                               [] { return std::make_shared<TFailingScanner>(); }));
    TScannerDialog dialog;
    dialog.Steps = [](TScannerDialog &D) { EXPECT_FALSE(D.btnLaunch->isEnabled()); };
    QByteArray image;
    QString format;
    EXPECT_FALSE(dialog.Execute(image, format));
    // An empty list shows no message, as checked above; a failed one shows exactly one, with the
    // exception's text at its end.
    EXPECT_EQ(resources.Messages,
              QStringList{QStringLiteral("Scanner|Unable to detect scanner(s).|Access to the scanner was denied.")});
}

TEST(ScannerDialog, SetDefaultSourceOffersTheListAndRemembersTheChoice)
{
    TFakeScreenResources resources;
    TSaneTestBackend sane(2);
    QStringList offered;
    // Answers the question for a default source without showing it: the list offered is kept for
    // the checks below, and 1 picks the second device.
    TSeamOverride choice(KalmoraScannerSourceChoiceSeam,
                         std::function<int(QWidget *, const QStringList &, int)>(
                             [&offered](QWidget *, const QStringList &ASources, int) {
                                 offered = ASources;
                                 return 1;
                             }));
    // Kept outside the scanner because the factory makes a new one at every call; the choice has
    // to outlast them. -1 means nothing chosen yet.
    int remembered = -1;
    class TRemembering : public TKalmoraSaneScanner
    {
    public:
        explicit TRemembering(int &AChosen) : FChosen(AChosen) {}
        // Until a choice is made the SANE scanner's own default applies. After the click FChosen
        // is 1, which is what the second dialog starts with.
        int DefaultSource() override { return FChosen >= 0 ? FChosen : TKalmoraSaneScanner::DefaultSource(); }
        void SetDefaultSource(int AIndex) override { FChosen = AIndex; }

    private:
        // A reference to the test's variable, which must therefore outlive the scanners made by
        // the factory.
        int &FChosen;
    };
    TSeamOverride scanner(KalmoraScannerSeam, std::function<std::shared_ptr<TKalmoraScanner>()>([&remembered] {
                              return std::make_shared<TRemembering>(remembered);
                          }));
    TScannerDialog dialog;
    dialog.Steps = [](TScannerDialog &D) {
        D.btnSetDefaultSource->click();
        EXPECT_EQ(D.cbxScannerSource->AsValue(), QStringLiteral("1"));
    };
    QByteArray image;
    QString format;
    // The result is not checked: the steps scan nothing, and the test is about the source alone.
    dialog.Execute(image, format);
    EXPECT_TRUE(resources.Messages.isEmpty()) << resources.Messages.join(u'/').toStdString();
    EXPECT_EQ(offered.size(), 2);
    EXPECT_EQ(remembered, 1);
    TScannerDialog again;
    again.Steps = [](TScannerDialog &D) { EXPECT_EQ(D.cbxScannerSource->AsValue(), QStringLiteral("1")); };
    again.Execute(image, format);
}

TEST(ScannerDialog, ClosingTheWindowDuringTheScanStopsTheScannerAndReturnsNoPicture)
{
    TFakeScreenResources resources;
    TSaneTestBackend sane(1);
    // One shared scanner serves both dialogs below, so its lists hold the cancelled scan first and
    // the completed one last.
    auto watched = std::make_shared<TWatchedSaneScanner>();
    TSeamOverride scanner(KalmoraScannerSeam,
                          std::function<std::shared_ptr<TKalmoraScanner>()>([watched] { return watched; }));
    // The dialog's own modal run, as the program shows it.
    TKalmoraScannerDialogForm dialog;
    bool scanningWhenClosed = false;
    // Registered before Execute, which blocks in the modal loop until the dialog is closed.
    WhenShown<TKalmoraScannerDialogForm>([&scanningWhenClosed](TKalmoraScannerDialogForm *D) {
        // The window's close button while the page comes in.
        QTimer::singleShot(0, D, [D, &scanningWhenClosed] {
            scanningWhenClosed = D->Scanning();
            D->close();
        });
        D->btnLaunch->click();
    });
    QByteArray image("as it was");
    QString format;
    EXPECT_FALSE(dialog.Execute(image, format));
    EXPECT_TRUE(scanningWhenClosed);
    EXPECT_EQ(image, QByteArray("as it was"));
    EXPECT_TRUE(format.isEmpty());
    EXPECT_FALSE(dialog.isVisible());
    // Execute may return only after the scan has ended, not while SANE is still delivering parts
    // of the page to a closed dialog.
    EXPECT_FALSE(dialog.Scanning());
    ASSERT_EQ(watched->Results.size(), 1);
    EXPECT_EQ(watched->Results.first(), TKalmoraScanner::TScanResult::Cancelled);
    ASSERT_FALSE(watched->KeepGoing.isEmpty());
    EXPECT_FALSE(watched->KeepGoing.last()) << "SANE was told to cancel";
    // With the last answer false and just one false in the list, no question can have followed the
    // refusal.
    EXPECT_EQ(watched->KeepGoing.count(false), 1) << "and asked nothing after";

    // SANE was left as it should be: the next dialog scans a page.
    TKalmoraScannerDialogForm again;
    WhenShown<TKalmoraScannerDialogForm>([](TKalmoraScannerDialogForm *D) { D->btnLaunch->click(); });
    EXPECT_TRUE(again.Execute(image, format));
    // Acquired on the same scanner shows that the cancelled scan left no device open or half-read.
    EXPECT_EQ(watched->Results.last(), TKalmoraScanner::TScanResult::Acquired);
    EXPECT_EQ(format, QStringLiteral("JPEG"));
    EXPECT_TRUE(resources.Messages.isEmpty()) << resources.Messages.join(u'/').toStdString();
}
