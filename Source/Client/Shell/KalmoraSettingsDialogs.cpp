/*
 * Provides the common frame of the settings dialogs and two dialogs built on it: one for a user's
 * note display, one for the short forms of fees on invoices. A dialog builds its pages and binds
 * its controls in the constructor; its data arrives later, when the view is initialized and the
 * rights have been applied. OK moves the grids' edits into their data sets, applies the changes,
 * reloads the settings where the dialog wants that, and only then closes. A failed save leaves the
 * dialog open. Closing hides the form and leaves its result in a property.
 */
#include "Shell/KalmoraSettingsDialogs.h"

#include "DataSource/OrbelDBVersionControl.h"
#include "DB.h"
#include "Editors/OrbelSpinEdit.h"
#include "Exceptions.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Pages/OrbelPageControl.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString ServiceLookup = QLatin1String(KalmoraServiceNames::Lookup);

TKCheckBox *AddCheck(QWidget *AParent, QLayout *ALayout, const char *AName, const QString &ACaption,
                     TKDataSource *ASource, const char *AField)
{
    TKCheckBox *check = KalmoraBoundCheckBox(AParent, QString::fromLatin1(AName), ACaption, ASource, AField);
    ALayout->addWidget(check);
    return check;
}
} // namespace

// The minimum width is the caption's width in the current font plus 28 pixels, and the height is
// at least 20: a font 18 pixels high gives 24, one 12 pixels high gives 20. The size is measured
// once, so a caption or font changed afterwards needs another call.
void KalmoraSizeCheckBox(TKCheckBox *ACheck)
{
    const QFontMetrics metrics(ACheck->font());
    ACheck->setMinimumSize(metrics.horizontalAdvance(ACheck->Caption()) + 28, std::max(20, metrics.height() + 6));
}

TKCheckBox *KalmoraBoundCheckBox(QWidget *AParent, const QString &AName, const QString &ACaption, TKDataSource *ASource,
                                 const char *AField)
{
    auto *check = new TKCheckBox(AParent);
    check->setObjectName(AName);
    check->SetCaption(ACaption);
    check->SetDataSource(ASource);
    check->SetFieldName(QString::fromLatin1(AField));
    // Sizing measures the caption, so it has to come after SetCaption.
    KalmoraSizeCheckBox(check);
    return check;
}

TKCheckBox *KalmoraSettingsCheckBox(QWidget *AParent, TKDataSource *ASource, const char *AField, const QString &ACaption)
{
    // The object name is built from the field: "SHOW_LASTUPDATES" gives "chkSHOW_LASTUPDATES". Two
    // boxes for the same field would therefore share a name.
    return KalmoraBoundCheckBox(AParent, QStringLiteral("chk") + QString::fromLatin1(AField), ACaption, ASource, AField);
}

TKalmoraSettingsDialogModuleForm::TKalmoraSettingsDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDialogModuleForm(AOwner, AParent)
{
    // The settings keep their flags as "Y" and "N"; the boxes must report those.
    CheckBoxTrueString = QStringLiteral("Y");
    CheckBoxFalseString = QStringLiteral("N");
    pgcPages = new TKPageControl(this);
    pgcPages->setObjectName(QStringLiteral("pgcPages"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The dialogs name themselves after this is built: the strip follows the window title.
    lblTitle = AddCaptionStrip(root);
    auto *main = new QVBoxLayout;
    main->setContentsMargins(8, 8, 8, 8);
    root->addLayout(main, 1);
    main->addWidget(pgcPages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    main->addLayout(buttons);

    // The call inside is virtual and runs only when the view is initialized, after construction,
    // so it reaches the override of the actual dialog. That override calls the base first, which
    // sets FReadOnlySettings through ApplyRights, and then opens its data. The greying below
    // relies on this order.
    OnViewInitialize = [this](QObject *Sender, TKCustomModule *AModule) {
        KCustomModuleFormViewInitialize(Sender, AModule);
        // Settings the user may only read are shown greyed, not as boxes that
        // seem to take a click while OK stays off (after the dialog's own
        // steps, which enable some edits from their check boxes).
        if (!FReadOnlySettings)
            return;
        // findChildren searches all levels below the page control, so edits inside group boxes are
        // found too. Controls placed outside pgcPages are not touched.
        for (TKCustomEdit *edit : pgcPages->findChildren<TKCustomEdit *>())
            edit->setEnabled(false);
        for (TKCheckControl *check : pgcPages->findChildren<TKCheckControl *>())
            check->setEnabled(false);
    };
    // CloseWith only hides the form, so the same form can be shown again; it then starts on its
    // first page, not on the one last used. The count is checked because this base class adds no
    // pages itself.
    OnShow = [this](QObject *) {
        if (pgcPages->PageCount() > 0)
            pgcPages->SetActivePageIndex(0);
    };
}

void TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(QObject *, TKCustomModule *)
{
    ApplyRights();
}

void TKalmoraSettingsDialogModuleForm::ApplyRights()
{
    // Without a module or module class the ID is -1. The right to edit is checked only for IDs
    // above 0; with any other ID the dialog stays editable.
    const int id = Module() && Module()->ClassType() ? Module()->ClassType()->ID() : -1;
    if (id > 0 && !Granted(id, KALMORA_PERMISSION_EDIT)) {
        SetReadOnly(true);
        FReadOnlySettings = true;
        // Cancel is enabled explicitly after SetReadOnly so that a read-only dialog can still be
        // left. Escape depends on it as well, since keyPressEvent acts only while this button is
        // enabled.
        btnCancel->setEnabled(true);
    }
}

// Opens a lookup query and attaches its data set to the source under the given name. When the
// query yields no data set, the answer is false and nothing is attached. Parameter names and
// values are given as two lists in the same order.
bool TKalmoraSettingsDialogModuleForm::OpenSettings(const QString &ADataSetName, const QString &AFunc,
                                                    TKDataSource *ASource, const QStringList &AParams,
                                                    const QVariantList &AArgs)
{
    TDataSet *ds = OpenQuery(ServiceLookup, AFunc, AParams, AArgs);
    if (!ds)
        return false;
    AddDataSource(ADataSetName, ASource, ds);
    return true;
}

// Builds a grid whose existing rows can be edited but whose set of rows is fixed. Check columns
// show and store "Y" and "N", like the check boxes of the form.
TKDBGrid *TKalmoraSettingsDialogModuleForm::AddSettingsGrid(QWidget *AParent, const char *AName, TDataSource *ASource,
                                                            std::initializer_list<TKalmoraSettingsGridColumn> AColumns)
{
    auto *grid = new TKDBGrid(AParent);
    grid->setObjectName(QString::fromLatin1(AName));
    grid->SetDBOptions(TKDBOptions{kdoBufferRecords});
    grid->SetOptions(TKGridOptions{kgoGrid, kgoHeader, kgoNavigateCell, kgoColumnMoving, kgoColumnResizing});
    grid->TrueString = QStringLiteral("Y");
    grid->FalseString = QStringLiteral("N");
    grid->AutoAppendAtEof = false;
    grid->setMinimumHeight(110);
    for (const TKalmoraSettingsGridColumn &c : AColumns) {
        TKDBCustomColumn *column = c.CheckBox ? static_cast<TKDBCustomColumn *>(grid->AddColumn<TKDBCheckBoxColumn>())
                                              : static_cast<TKDBCustomColumn *>(grid->AddColumn<TKDBTextColumn>());
        column->SetName(QStringLiteral("col") + QString::fromLatin1(c.Field));
        column->SetFieldName(QString::fromLatin1(c.Field));
        column->Header()->SetCaption(QString::fromLatin1(c.Caption));
        column->SetMaxLength(c.MaxLength);
        column->SetWidth(c.CheckBox ? 90 : 150);
        // Only the edit option is switched here; the column keeps its other default options.
        column->SetOptions(c.Editable ? column->Options() + kcoCanEdit : column->Options() - kcoCanEdit);
        column->SetVisible(c.Visible);
    }
    grid->SetDataSource(ASource);
    // The server decides which rows exist: one per office or per fee.
    grid->OnBeforeAddRow = [](QObject *, int &, QObject *&, bool &Allow) { Allow = false; };
    grid->OnBeforeDeleteRow = [](QObject *, int, bool &Allow) { Allow = false; };
    // PostEdits goes through this list, so a settings grid made without this method would not have
    // its edits posted before the save.
    FGrids << grid;
    return grid;
}

// The grids buffer their records (kdoBufferRecords), so a typed value may not have reached the
// data set yet. This has to run before ApplyChanges of the form, or such edits would be missing
// from the save. Grids without a data set are skipped.
void TKalmoraSettingsDialogModuleForm::PostEdits()
{
    for (TKDBGrid *grid : std::as_const(FGrids))
        if (grid->IsDataSetAvailable())
            grid->ApplyChanges();
}

// Answers true only when the changes were applied and the dialog has been closed with mrOk.
// LastError text from an earlier attempt is cleared first, so it cannot be taken for the result of
// this one.
bool TKalmoraSettingsDialogModuleForm::Save()
{
    PostEdits();
    FLastError.clear();
    try {
        // A plain false, without an exception, also keeps the dialog open, but leaves FLastError
        // empty and shows no message here.
        if (!ApplyChanges())
            return false;
    } catch (const std::exception &E) {
        // The edits stay on screen and stay marked, so OK can send them again.
        FLastError = QString::fromUtf8(E.what());
        // A refused save ends in a silent abort after the transport has shown
        // the server's message: one message is enough.
        if (KalmoraCustomResources && !dynamic_cast<const EAbort *>(&E))
            KalmoraCustomResources->ShowMessage(mtError, QStringLiteral("Error"),
                                                QStringLiteral("The settings could not be saved."), FLastError);
        return false;
    }
    // The reload comes after the successful save, so it can pick up the new values, and before the
    // dialog closes. Dialogs whose settings need no reload clear the flag in their constructor.
    if (FReloadSettings)
        UpdateSettings();
    CloseWith(mrOk);
    return true;
}

void TKalmoraSettingsDialogModuleForm::btnOKClick()
{
    Save();
}

void TKalmoraSettingsDialogModuleForm::btnCancelClick()
{
    // Neither PostEdits nor ApplyChanges is called on this path, so the edits are not sent.
    CloseWith(mrCancel);
}

void TKalmoraSettingsDialogModuleForm::keyPressEvent(QKeyEvent *event)
{
    // Escape counts as Cancel only without modifier keys and while Cancel is enabled; every other
    // key goes on to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && btnCancel->isEnabled()) {
        btnCancelClick();
        event->accept();
        return;
    }
    TKalmoraDialogModuleForm::keyPressEvent(event);
}

void TKalmoraSettingsDialogModuleForm::CloseWith(int AResult)
{
    // The result is set before the form is hidden, so code that reacts to the hiding already finds
    // it. The form is not deleted here.
    setProperty("ModalResult", AResult);
    hide();
}

// ---------------------------------------------------------------------------

TKalmoraCustomNotesDialogModuleForm::TKalmoraCustomNotesDialogModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCustomNotesDialogModuleForm"));
    setWindowTitle(QStringLiteral("Customize Notes"));
    dsUserSettings = new TKDataSource(this);
    dsUserSettings->setObjectName(QStringLiteral("dsUserSettings"));

    tshGeneral = pgcPages->AddPage(true);
    tshGeneral->SetCaption(QStringLiteral("General"));
    auto *page = new QVBoxLayout(tshGeneral);
    auto *group = new QGroupBox(QStringLiteral("Show Notes"), tshGeneral);
    page->addWidget(group);
    page->addStretch(1);
    auto *box = new QVBoxLayout(group);

    auto *lines = new QHBoxLayout;
    lines->addWidget(new QLabel(QStringLiteral(" Number of notes  showed on the top bar (up to 8)"), group));
    edtNotesMaxLines = new TKSpinEdit(group);
    edtNotesMaxLines->setObjectName(QStringLiteral("edtNotesMaxLines"));
    // The spin edit accepts 3 to 8 lines; the label names only the upper limit.
    edtNotesMaxLines->SetMin(3);
    edtNotesMaxLines->SetMax(8);
    edtNotesMaxLines->SetStep(1);
    edtNotesMaxLines->SetDataSource(dsUserSettings);
    edtNotesMaxLines->SetFieldName(QStringLiteral("NOTES_MAX_LINES"));
    lines->addWidget(edtNotesMaxLines);
    lines->addStretch(1);
    box->addLayout(lines);

    chkShowInListViews = AddCheck(group, box, "chkShowInListViews", QStringLiteral("Show notes in list views"),
                                  dsUserSettings, "NOTES_SHOWINLISTVIEWS");
    chkShowCoverage = AddCheck(group, box, "chkShowCoverage", QStringLiteral("Show coverage remaining notes"),
                               dsUserSettings, "NOTES_SHOWCOVERAGE");
    chkShowReceivables = AddCheck(group, box, "chkShowReceivables", QStringLiteral("Show receivables notes"),
                                  dsUserSettings, "NOTES_SHOWRECEIVABLES");
    chkShowLastUpdates = AddCheck(group, box, "chkShowLastUpdates", QStringLiteral("Show last updates"),
                                  dsUserSettings, "SHOW_LASTUPDATES");
    chkShowAllIncidentsBalance =
        AddCheck(group, box, "chkShowAllIncidentsBalance", QStringLiteral("Show client balances from all incidents"),
                 dsUserSettings, "SHOW_ALLINCIDENTS_BALANCE");
    chkShowExpired = AddCheck(group, box, "chkShowExpired", QStringLiteral("Show expired billing rules"),
                              dsUserSettings, "NOTES_SHOWEXPIRED");
    resize(420, 360);
}

void TKalmoraCustomNotesDialogModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    // The base call applies the rights before any data is opened. The controls were bound to
    // dsUserSettings in the constructor, so this one data set serves the spin edit and all the
    // check boxes. With nobody signed in, the query is asked for user 0.
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const int userID = LoginUser() ? LoginUser()->ID() : 0;
    OpenSettings(QStringLiteral("Settings.Note"), QStringLiteral("USER_SETTING"), dsUserSettings,
                 {QStringLiteral("UserID")}, {userID});
}

// ---------------------------------------------------------------------------

TKalmoraGenericMultipleClientInvoiceSettingModuleForm::TKalmoraGenericMultipleClientInvoiceSettingModuleForm(
    QObject *AOwner, QWidget *AParent)
    : TKalmoraSettingsDialogModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraGenericMultipleClientInvoiceSettingModuleForm"));
    setWindowTitle(QStringLiteral("Generic Invoice/Receipt (Multiple Clients) Invoice Settings"));
    // The short forms are read when invoices are made: nothing to reload.
    FReloadSettings = false;
    dsFeeXCodes = new TDataSource(this);
    dsFeeXCodes->setObjectName(QStringLiteral("dsFeeXCodes"));

    tshFees = pgcPages->AddPage(true);
    tshFees->SetCaption(QStringLiteral("Fees"));
    auto *page = new QVBoxLayout(tshFees);
    lblFees = new QLabel(QStringLiteral("You may enter a Short Form and/or select Standalone field for each service "
                                        "rendered."),
                         tshFees);
    lblFees->setObjectName(QStringLiteral("lblFees"));
    lblFees->setWordWrap(true);
    page->addWidget(lblFees);
    // Fee and Rate rely on the defaults of the column description, Short Form takes up to 16
    // characters, and Standalone is an editable check column.
    grdFeeXCodes = AddSettingsGrid(tshFees, "grdFeeXCodes", dsFeeXCodes,
                                   {{"CODE", "Fee"},
                                    {"RATE", "Rate"},
                                    {"EXTERNAL_CODE", "Short Form", 16, true},
                                    {"EXTERNAL_TAG_1", "Standalone", 0, true, true, true}});
    page->addWidget(grdFeeXCodes, 1);
    resize(620, 480);
}

void TKalmoraGenericMultipleClientInvoiceSettingModuleForm::KCustomModuleFormViewInitialize(QObject *Sender,
                                                                                          TKCustomModule *AModule)
{
    TKalmoraSettingsDialogModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    const int country = KalmoraCustomResources ? KalmoraCustomResources->CountryID() : 0;
    // The query is opened directly because OpenSettings takes a TKDataSource, while this grid
    // hangs on a TDataSource. Without the resources the country is sent as 0. When no data set
    // comes back, the source is left as it was.
    TDataSet *ds = OpenQuery(ServiceLookup, QStringLiteral("FEE_XCODE"),
                             {QStringLiteral("SettingID"), QStringLiteral("CountryID")}, {InvoiceSettingID, country});
    if (ds)
        AddDataSource(QStringLiteral("XCode.Fees"), dsFeeXCodes, ds);
}

namespace {
// These objects are constructed while the program loads, before main runs, so both modules are
// registered without a call from elsewhere.
TKalmoraModuleRegistrar<TKalmoraCustomNotesDialogModule> CustomNotesRegistrar;
TKalmoraModuleRegistrar<TKalmoraGenericMultipleClientInvoiceSettingModule> GenericInvoiceSettingRegistrar;
} // namespace
