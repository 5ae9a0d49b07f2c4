/*
 * Builds a modal sign-in dialog in code and runs it in one of two ways. The constructor stacks the
 * panels and connects the handlers last, because these use widgets the build steps create. One
 * Execute fetches the locations from the server and hands the chosen one back; the other asks for
 * a name and password under the caller's own captions. Both return true only for an OK result,
 * after which the caller reads the entries through UserName() and Password(), since they stay in
 * the edits. The status label is shared: Execute fills it, and a change of the user name clears
 * it.
 */
#include "Shell/KalmoraLoginDialog.h"

#include "Colors.h"
#include "Editors/OrbelEdits.h"
#include "Graphics/OrbelGradient.h"
#include "Shell/KalmoraDialogParts.h"
#include "Shell/KalmoraResources.h"
#include "ListControls/OrbelComboBox.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr TColor PanelColor = 16052204;
constexpr TColor StatusColor = 6971839;

void Fill(QWidget *AWidget, TColor AColor)
{
    // Without auto-fill a child widget lets its parent's background show through, and the palette
    // colour set below would not be painted.
    AWidget->setAutoFillBackground(true);
    QPalette p = AWidget->palette();
    p.setColor(QPalette::Window, ColorToQColor(AColor));
    AWidget->setPalette(p);
}

// A thin line along the top edge of a panel.
QFrame *TopBorder(QWidget *AParent)
{
    auto *line = new QFrame(AParent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

const QString TKalmoraLoginDialogForm::NewsAddress = QStringLiteral("https://www.quorvane.com/blog/");

TKalmoraLoginDialogForm::TKalmoraLoginDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraLoginDialogForm"));
    setWindowTitle(QStringLiteral("Login"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    BuildLogoStrip(root);

    // Kept as a member because the Execute with captions replaces this text with its own
    // description.
    lblTitle = new QLabel(QStringLiteral("To sign on the system, you must enter your username and password."), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setWordWrap(true);
    lblTitle->setContentsMargins(16, 10, 16, 8);
    root->addWidget(lblTitle);

    root->addWidget(TopBorder(this));
    root->addWidget(BuildLoginPanel());

    const TKalmoraDialogButtons buttons = AddDialogButtonRow(this, root, {16, 10, 16, 10}, QStringLiteral("Login"));
    btnOK = buttons.OK;
    btnCancel = buttons.Cancel;

    root->addWidget(TopBorder(this));
    root->addWidget(BuildNewsPanel());
    root->addWidget(BuildStatusBar());
    // The layout raises the height of 0 to the least its contents need, so only the starting width
    // is really chosen here.
    resize(400, 0);
    ConnectHandlers();
}

void TKalmoraLoginDialogForm::BuildLogoStrip(QVBoxLayout *ARoot)
{
    // The title strip carries the logo, centred: the logo is the strip's own
    // child, so nothing is drawn over a sibling.
    AddDialogGradientStrip(this, ARoot);
    auto *strip = new QHBoxLayout(Gradient);
    imgKalmoraLogo = new QLabel(QStringLiteral("Kalmora"), Gradient);
    imgKalmoraLogo->setObjectName(QStringLiteral("imgKalmoraLogo"));
    QFont logoFont = imgKalmoraLogo->font();
    logoFont.setPixelSize(26);
    logoFont.setBold(true);
    imgKalmoraLogo->setFont(logoFont);
    QPalette lp = imgKalmoraLogo->palette();
    lp.setColor(QPalette::WindowText, Qt::white);
    imgKalmoraLogo->setPalette(lp);
    strip->addWidget(imgKalmoraLogo, 0, Qt::AlignCenter);
}

// The sign-in picture beside the location, user name and password.
QWidget *TKalmoraLoginDialogForm::BuildLoginPanel()
{
    pnlLogin = new QWidget(this);
    pnlLogin->setObjectName(QStringLiteral("pnlLogin"));
    Fill(pnlLogin, PanelColor);
    auto *login = new QHBoxLayout(pnlLogin);
    login->setContentsMargins(16, 12, 16, 12);
    imgLogin = new QLabel(pnlLogin);
    imgLogin->setObjectName(QStringLiteral("imgLogin"));
    // The fixed square holds its place even when no picture is set, so the fields beside it do not
    // shift.
    imgLogin->setFixedSize(36, 36);
    imgLogin->setAlignment(Qt::AlignCenter);
    // The sign-in picture of the large screen pictures.
    if (KalmoraGlobalResources && KalmoraGlobalResources->imgModules32.size() > 36)
        imgLogin->setPixmap(QPixmap::fromImage(KalmoraGlobalResources->imgModules32.at(36)));
    login->addWidget(imgLogin, 0, Qt::AlignTop);
    // Created without a parent; addLayout below hands it to the panel's layout. It is a member
    // because SetRowLabel and SetLocationsVisible address its rows later.
    FFields = new QFormLayout;
    cbxLoginLocations = new TKComboBox(pnlLogin);
    cbxLoginLocations->setObjectName(QStringLiteral("cbxLoginLocations"));
    cbxLoginLocations->SetResetValueWhenNotInList(true);
    edtUserName = new TKTextEdit(pnlLogin);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtUserName->SetMaxLength(32);
    edtPassword = new TKPasswordEdit(pnlLogin);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    // Enter is not in this set; the key handler in ConnectHandlers uses it to sign in.
    edtPassword->SetBrowseKeys(TKEditBrowseKeySet{bkUp, bkDown});
    FFields->addRow(QStringLiteral(" Login Location"), cbxLoginLocations);
    FFields->addRow(QStringLiteral(" User name"), edtUserName);
    FFields->addRow(QStringLiteral(" Password"), edtPassword);
    login->addLayout(FFields, 1);
    return pnlLogin;
}

QWidget *TKalmoraLoginDialogForm::BuildNewsPanel()
{
    pnlUrl = new QWidget(this);
    pnlUrl->setObjectName(QStringLiteral("pnlUrl"));
    Fill(pnlUrl, PanelColor);
    auto *news = new QHBoxLayout(pnlUrl);
    news->setContentsMargins(16, 6, 16, 6);
    url = new QLabel(pnlUrl);
    url->setObjectName(QStringLiteral("url"));
    url->setTextFormat(Qt::RichText);
    // The label does not open the link itself: QLabel emits linkActivated by default, and
    // ConnectHandlers passes that on to OpenLink.
    url->setText(QStringLiteral("Click <a style=\"color:#0000ff\" href=\"%1\">here</a> for up-to-date Kalmora news!")
                     .arg(NewsAddress));
    url->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    news->addWidget(url, 0, Qt::AlignHCenter);
    return pnlUrl;
}

QLabel *TKalmoraLoginDialogForm::BuildStatusBar()
{
    StatusBar = new QLabel(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setContentsMargins(8, 3, 8, 3);
    QPalette sp = StatusBar->palette();
    sp.setColor(QPalette::WindowText, ColorToQColor(StatusColor));
    StatusBar->setPalette(sp);
    return StatusBar;
}

// OK signs in; Escape in either field cancels, Enter in the password signs in.
void TKalmoraLoginDialogForm::ConnectHandlers()
{
    connect(btnOK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
    connect(url, &QLabel::linkActivated, this, [this](const QString &href) { OpenLink(href); });
    edtUserName->OnChange = [this](QObject *) { StatusBar->clear(); };
    edtUserName->OnKeyDown = [this](QObject *, int &Key, Qt::KeyboardModifiers) {
        if (Key == Qt::Key_Escape) {
            // Key is a reference, so code that looks at it after this handler no longer sees the
            // Escape.
            Key = 0;
            SetModalResult(mrCancel);
        }
    };
    edtPassword->OnKeyDown = [this](QObject *, int &Key, Qt::KeyboardModifiers) {
        if (Key == Qt::Key_Escape) {
            Key = 0;
            SetModalResult(mrCancel);
        } else if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            // Qt reports the main key as Key_Return and the keypad one as Key_Enter, hence the
            // test for both.
            Key = 0;
            SetModalResult(mrOk);
        }
    };
}

TKalmoraLoginDialogForm::~TKalmoraLoginDialogForm() = default;

QString TKalmoraLoginDialogForm::UserName() const
{
    return edtUserName->AsValue();
}

void TKalmoraLoginDialogForm::SetUserName(const QString &Value)
{
    edtUserName->SetAsValue(Value);
}

QString TKalmoraLoginDialogForm::Password() const
{
    return edtPassword->AsValue();
}

// The form layout made these labels itself from the text given to addRow, so they are looked up by
// their field. A field without a label gives null and nothing changes.
void TKalmoraLoginDialogForm::SetRowLabel(QWidget *AField, const QString &ACaption)
{
    if (auto *label = qobject_cast<QLabel *>(FFields->labelForField(AField)))
        label->setText(ACaption);
}

void TKalmoraLoginDialogForm::SetLocationsVisible(bool AVisible)
{
    // Without the office row the fields move up and the dialog shrinks.
    FFields->setRowVisible(cbxLoginLocations, AVisible);
    adjustSize();
}

// LocationID goes both ways: a value above 0 preselects that location, and OK overwrites it with
// the chosen one. On cancel it keeps the caller's value.
bool TKalmoraLoginDialogForm::Execute(const QString &AUserName, const QString &APassword, const QString &AMsg,
                                      int &LocationID)
{
    SetUserName(AUserName);
    edtPassword->SetAsValue(APassword);
    // Set after the user name, so that an OnChange raised by filling that field could not wipe the
    // new message.
    StatusBar->setText(AMsg);

    TStringList lines;
    lines.SetText(VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Security), QStringLiteral("Locations"), {})));
    // Blank lines are dropped because the count decides whether the row is shown: one office
    // followed by an empty line must count as 1, not 2.
    TStringList items;
    for (int i = 0; i < lines.Count(); ++i)
        if (!lines[i].trimmed().isEmpty())
            items.Add(lines[i]);
    cbxLoginLocations->SetItems(items);
    // Every office's whole name fits the box (the dialog widens with it).
    const QFontMetrics metrics(cbxLoginLocations->font());
    int widest = 0;
    for (int i = 0; i < items.Count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(items.Names(i)));
    // The box's own height plus 12 is added as room beside the text: a widest name of 150 pixels
    // and a height of 24 give a minimum of 186.
    cbxLoginLocations->setMinimumWidth(widest + cbxLoginLocations->sizeHint().height() + 12);
    if (LocationID > 0)
        cbxLoginLocations->SetAsValue(QString::number(LocationID));
    // Falls back to the first office when none was asked for or the one asked for is not listed.
    // This also selects a sole office, whose row is hidden below.
    if (cbxLoginLocations->ItemIndex() < 0 && items.Count() > 0)
        cbxLoginLocations->SetItemIndex(0);
    // Comes after the filling and the minimum width, so that the resizing inside it works with the
    // final contents. Hiding the row keeps the box and its value, which is still read after OK.
    SetLocationsVisible(items.Count() > 1);

    if (ShowModal() != mrOk)
        return false;
    bool ok = false;
    const int id = cbxLoginLocations->AsValue().toInt(&ok);
    // A value that is not a whole number, such as an empty one, is reported as -1.
    LocationID = ok ? id : -1;
    return true;
}

// Leaves the name and password as they are, so a caller can preset the name with SetUserName. The
// captions, title and hidden news panel stay with this instance; the other Execute does not set
// them back.
bool TKalmoraLoginDialogForm::Execute(const QString &UserNameDescrip, const QString &PasswordDescrip,
                                      const QString &Msg, const QString &Title, const QString &Description)
{
    SetRowLabel(edtUserName, UserNameDescrip);
    SetRowLabel(edtPassword, PasswordDescrip);
    StatusBar->setText(Msg);
    setWindowTitle(Title);
    lblTitle->setText(Description);
    // Hidden before the location row, because SetLocationsVisible ends with adjustSize and so
    // shrinks the dialog for both.
    pnlUrl->setVisible(false);
    SetLocationsVisible(false);
    return ShowModal() == mrOk;
}

void TKalmoraLoginDialogForm::DoShow()
{
    TKalmoraDialogForm::DoShow();
    // The zero timer runs once control is back in the event loop, after the current show handling,
    // so that handling cannot move the focus away again. With the edit as context object, the call
    // is dropped if the edit is destroyed first.
    QTimer::singleShot(0, edtUserName, [this] {
        if (edtUserName->isEnabled() && edtUserName->isVisible())
            edtUserName->setFocus();
    });
}

void TKalmoraLoginDialogForm::OpenLink(const QString &AHref)
{
    // A web address goes to the browser; the file opener would look for it on disk.
    const QUrl address(AHref);
    // An "https:" address has a scheme and is not local, so it goes to the browser. A bare
    // "notes.txt" or a "file:" address goes to OpenFile, or nowhere while the global resources do
    // not exist.
    if (!address.scheme().isEmpty() && !address.isLocalFile())
        QDesktopServices::openUrl(address);
    else if (KalmoraGlobalResources)
        KalmoraGlobalResources->OpenFile(this, AHref);
}
