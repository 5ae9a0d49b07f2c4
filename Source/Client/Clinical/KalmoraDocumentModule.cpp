/*
 * Edits one clinical document: a bar with providers, statuses and incident above a scrolling page
 * with title, date, category and doctor, plus the actions that work on the record. Opening a
 * module fills the lookup lists, fetches the record from the documentation service and hands it to
 * dsDocument, which feeds the bound controls and holds their pending edits. A status pick is
 * confirmed and sent to the server in AcceptStatus before the box takes it; StatusChanged then
 * refreshes the controls, locks and prints. FAutoPrint and FCommittedStatus carry the outcome from
 * the first to the second. SendChanges has to succeed before signing, locking, publishing or
 * printing, so the server works on what the page shows.
 */
#include "Clinical/KalmoraDocumentModule.h"
#include "LocaleFormat.h"
#include "Clinical/KalmoraClinicalControls.h"
#include "Clinical/KalmoraSignatureDialog.h"

#include "Clinical/KalmoraProgressNoteModule.h"

#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "DataSource/OrbelDBVersionControl.h"
#include "Editors/OrbelEdits.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "Grid/OrbelCustomGridControl.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "KalmoraProvidersRecords.h"
#include "ListControls/OrbelComboBox.h"
#include "MemTable.h"
#include "KalmoraClasses.Schedule.h"
#include "Records/KalmoraBodyMapDialog.h"
#include "Records/KalmoraRecordsParts.h"
#include "Shell/KalmoraActionRows.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace KalmoraDocumentModuleLocal {

// The key under which the record is registered with AddDataSource and marked or forgotten as
// changed; those calls have to use the same string or a change would be booked against another
// set.
const QString DocumentSet = QStringLiteral("Document.Base");
const QString Lookup = QLatin1String(KalmoraServiceNames::Lookup);
const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
constexpr int ModuleID = KalmoraScreens::DocumentEditor;
constexpr int SignedChoiceRight = KalmoraActionRights::SignDocuments;
constexpr int SignForAnyRight = KalmoraActionRights::SignDocumentsForOthers;
constexpr int OtherProvidersRight = KalmoraActionRights::OtherProvidersDocuments;
constexpr int PortalRight = KalmoraActionRights::ClientPortalAvailability;
constexpr int PrintRight = KalmoraScreens::DocumentsReport;
constexpr int TransferRight = KalmoraActionRights::TransferDocuments;
constexpr int DocumentationSettings = KalmoraScreens::CustomizeDocumentationSettings;
constexpr int NewTreatmentModule = KalmoraActionRights::QuickServicesOfDocuments;
constexpr int DocumentsRight = KalmoraScreens::ClientDocuments;
constexpr int BodyMapRight = KalmoraScreens::DocumentBodyMap;
constexpr int PhysiotecRight = KalmoraActionRights::HomeExercisePlatform;
// The attestation's "Yes && Print".
constexpr int YesAndPrint = 100;
// These codes are what the status fields hold. StatusChoices and TodaysGoalsMissing spell the same
// letters out as literals, so a changed code has to be changed there too.
const QString Signed = QStringLiteral("C");
const QString Unsigned = QStringLiteral("U");
const QString Incomplete = QStringLiteral("X");
const QString CompleteTitle = QStringLiteral("Complete document...");

// The ring round the field paragraphs go to: border 2, thickness 3,
// radius 12, colour 11305310 at half opacity.
class TFocusRing : public QWidget
{
public:
    using QWidget::QWidget;
    // ShowFocusRing adds Border and Thickness to get the margin round the editor, 2 + 3 = 5 pixels
    // a side.
    static constexpr int Border = 2, Thickness = 3, Radius = 12;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor colour(0x5E, 0x80, 0xAC);
        colour.setAlpha(127);
        p.setPen(QPen(colour, Thickness));
        // A pen draws half its width on either side of the path, so the path is moved in by 1.5
        // pixels; on the bare rectangle the outer half of the line would be cut off.
        const qreal inset = Thickness / 2.0;
        p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), Radius, Radius);
    }
};

// The built-in forms' module names and the kinds they print as.
struct TPrintCode
{
    // Compared letter for letter with the name of the module's class.
    const char *ModuleName;
    int Code;
};
// The codes are negative, which leaves 0 free for PrintCodeOf to mean that a module is not in this
// table.
constexpr TPrintCode PrintCodes[] = {
    {"M_0_P", -1}, {"M_0_Q", -2}, {"M_0_R", -3}, {"M_0_S", -4}, {"M_0_T", -5},
};

// A status box never cuts its longest choice ("Complete Unsigned"): the bar
// shares its width among the boxes and would squeeze it below that.
void KeepChoicesWhole(TKComboBox *ABox)
{
    int widest = 0;
    // Items read "text=code", and the part before the first "=" is what gets measured.
    for (int i = 0; i < ABox->Items()->Count(); ++i)
        widest = qMax(widest, ABox->fontMetrics().horizontalAdvance(ABox->Items()->Strings(i).section(u'=', 0, 0)));
    // Room for the drop-down button (as wide as the box is high) and the borders.
    ABox->setMinimumWidth(qMax(150, widest + ABox->sizeHint().height() + 16));
}

} // namespace KalmoraDocumentModuleLocal

// ---------------------------------------------------------------------------
// Building

TKalmoraDocumentModuleForm::TKalmoraDocumentModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraEmbeddedModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraDocumentModuleForm"));
    // Created before the bars, because the controls built in BuildOptionBar and BuildPage are
    // bound to it as they are made.
    dsDocument = new TKDataSource(this);
    dsDocument->setObjectName(QStringLiteral("dsDocument"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    BuildOptionBar(root);
    auto *body = new QHBoxLayout;
    root->addLayout(body, 1);
    auto *pageRoot = new QVBoxLayout;
    body->addLayout(pageRoot, 1);
    BuildPage(pageRoot);
    BuildParagraphPane(body);
    BuildActions();
    // Changes that arrive between BeginUpdate and EndUpdate come from loading, not from the user,
    // and must not mark the document as changed.
    dsDocument->OnChange = [this](QObject *) {
        if (!IsUpdating())
            UpdateChangeMark();
    };
}

TKalmoraDocumentModuleForm::~TKalmoraDocumentModuleForm() = default;

void TKalmoraDocumentModuleForm::BuildOptionBar(QVBoxLayout *ARoot)
{
    using namespace KalmoraDocumentModuleLocal;
    using KalmoraRecordsParts::Bound;
    pnlOptions = new QFrame(this);
    pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    pnlOptions->setFixedHeight(54);
    pnlOptions->setFrameShape(QFrame::NoFrame);
    pnlOptions->setAutoFillBackground(true);
    QPalette bar = pnlOptions->palette();
    bar.setColor(QPalette::Window, QColor(0xEC, 0xEE, 0xF4)); // 16052204
    bar.setColor(QPalette::WindowText, Qt::black);
    pnlOptions->setPalette(bar);
    ARoot->addWidget(pnlOptions);
    auto *row = new QHBoxLayout(pnlOptions);
    // Field names tie these boxes to the record. The incident box below is created unbound:
    // LoadDocument sets its value by hand and disables it.
    cbxPrimaryProviders = Bound<TKComboBox>(pnlOptions, dsDocument, "cbxPrimaryProviders", "PROVIDER_ID");
    cbxCoProviders = Bound<TKComboBox>(pnlOptions, dsDocument, "cbxCoProviders", "CO_PROVIDERID");
    cbxPrimaryStatus = Bound<TKComboBox>(pnlOptions, dsDocument, "cbxPrimaryStatus", "STATUS_PRIMARY");
    cbxSecondaryStatus = Bound<TKComboBox>(pnlOptions, dsDocument, "cbxSecondaryStatus", "STATUS_SECONDARY");
    cbxIncidents = new TKComboBox(pnlOptions);
    cbxIncidents->setObjectName(QStringLiteral("cbxIncidents"));
    const std::pair<const char *, TKComboBox *> combos[] = {{"PROVIDER:", cbxPrimaryProviders},
                                                            {"CO PROVIDER:", cbxCoProviders},
                                                            {"STATUS:", cbxPrimaryStatus},
                                                            {"STATUS:", cbxSecondaryStatus},
                                                            {"INCIDENT:", cbxIncidents}};
    for (const auto &[caption, box] : combos) {
        // The second status combo shares the caption of the first.
        row->addWidget(KalmoraCaptionFor(box, box == cbxSecondaryStatus ? QString() : QString::fromLatin1(caption)));
        // The incident box gets twice the stretch of the others when the row shares out its width.
        row->addWidget(box, box == cbxIncidents ? 2 : 1);
        box->SetStyle(kbsDropdownList);
    }
    // With no caption of its own on screen, the second status box still needs a name for assistive
    // technology.
    cbxSecondaryStatus->setAccessibleName(QStringLiteral("STATUS:"));
    cbxSecondaryStatus->setToolTip(QStringLiteral("Not applicable"));
    BindStatusCombo(cbxPrimaryStatus, true);
    BindStatusCombo(cbxSecondaryStatus, false);
    // Runs for a pick by the user. During a load the record already brings its own co-provider
    // status, which CoProviderChanged could otherwise overwrite.
    cbxCoProviders->OnListItemChange = [this](QObject *, const QString &) {
        if (!IsUpdating())
            CoProviderChanged();
    };
    // Another primary provider can change who may edit, so the read-only state and the status
    // boxes are worked out again at once.
    cbxPrimaryProviders->OnListItemChange = [this](QObject *, const QString &) {
        if (!IsUpdating())
            UpdateStatusControls();
    };
}

// Wires one status box, the primary provider's when AProvider is true and the co-provider's when
// false. The three handlers share the work: the first builds the list, the second may veto the
// pick after asking the user and the server, and the third acts on a pick that went through.
void TKalmoraDocumentModuleForm::BindStatusCombo(TKComboBox *ABox, bool AProvider)
{
    ABox->setMinimumWidth(150);
    // The list is built afresh on request because the signed choice depends on the provider
    // currently chosen beside it.
    ABox->OnListSource = [this, AProvider](QObject *, TStrings *AList) {
        AList->Clear();
        for (const QString &line : StatusChoices(AProvider))
            AList->Add(line);
    };
    // The row picked is one of the list just shown, which the providers
    // chosen since the document loaded decide; the items follow that list,
    // so that the pick is found among them afterwards.
    ABox->OnAcceptListItem = [this, ABox, AProvider](QObject *, int AIndex, bool &AAccept) {
        const QStringList shown = StatusChoices(AProvider);
        ABox->SetItems(shown);
        // An index outside the list yields an empty code, which AcceptStatus neither confirms nor
        // sends to the server.
        const QString code =
            AIndex >= 0 && AIndex < shown.size() ? TKCustomComboBox::ValuePart(shown.at(AIndex)) : QString();
        // Picking the status the document already has is refused first, and the short circuit then
        // skips AcceptStatus, so no question is asked and nothing is signed twice.
        AAccept = code != VarToStr(DocumentValue(ABox->FieldName())) && AcceptStatus(AProvider, code);
    };
    ABox->OnListItemChange = [this](QObject *, const QString &) {
        if (!IsUpdating())
            StatusChanged();
    };
}

void TKalmoraDocumentModuleForm::BuildPage(QVBoxLayout *ARoot)
{
    using namespace KalmoraDocumentModuleLocal;
    using KalmoraRecordsParts::Bound;
    sbxPage = new QScrollArea(this);
    sbxPage->setObjectName(QStringLiteral("sbxPage"));
    // The page keeps the size its layout asks for instead of being stretched to the viewport,
    // which is what makes centring and scrolling work.
    sbxPage->setWidgetResizable(false);
    // The page stays centred while it is narrower than the box.
    sbxPage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    sbxPage->verticalScrollBar()->setSingleStep(39);
    ARoot->addWidget(sbxPage, 1);
    pnlPage = new QWidget;
    pnlPage->setObjectName(QStringLiteral("pnlPage"));
    pnlPage->setAutoFillBackground(true);
    QPalette white = pnlPage->palette();
    white.setColor(QPalette::Window, Qt::white);
    pnlPage->setPalette(white);
    pnlPage->setMinimumWidth(760);
    FPageLayout = new QVBoxLayout(pnlPage);
    // Ties the page's size limits to its layout, so the page grows as paragraphs are added to it
    // and the scroll range follows.
    FPageLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    edtDescription = Bound<TKTextEdit>(pnlPage, dsDocument, "edtDescription", "DESCRIPTION");
    edtDescription->SetAlignment(taCenter);
    edtDescription->SetMaxLength(128);
    QFont bold = edtDescription->font();
    bold.setBold(true);
    edtDescription->setFont(bold);
    FPageLayout->addWidget(KalmoraCaptionFor(edtDescription, QStringLiteral("Title:")));
    FPageLayout->addWidget(edtDescription);
    auto *grid = new QGridLayout;
    FPageLayout->addLayout(grid);
    edtDocDate = Bound<TKCalendarEdit>(pnlPage, dsDocument, "edtDocDate", "DOC_DATE");
    cbxCategory = Bound<TKComboBox>(pnlPage, dsDocument, "cbxCategory", "DOCTYPE_ID");
    cbxDoctors = Bound<TKComboBox>(pnlPage, dsDocument, "cbxDoctors", "DOCTOR_ID");
    cbxDoctors->SetDropdownCount(20);
    for (TKComboBox *box : {cbxCategory, cbxDoctors})
        box->SetStyle(kbsDropdownList);
    lblDocDate = KalmoraCaptionFor(edtDocDate, QStringLiteral("Document Date:"));
    grid->addWidget(lblDocDate, 0, 0);
    grid->addWidget(edtDocDate, 0, 1);
    grid->addWidget(KalmoraCaptionFor(cbxCategory, QStringLiteral("Category:")), 0, 2);
    grid->addWidget(cbxCategory, 0, 3);
    grid->addWidget(KalmoraCaptionFor(cbxDoctors, QStringLiteral("Doctor:")), 0, 4);
    grid->addWidget(cbxDoctors, 0, 5);
    sbxPage->setWidget(pnlPage);
    // A child of the page but not in its layout: it floats over the editors, and ShowFocusRing
    // sets its geometry. As a child it also scrolls along with the page.
    FFocusRing = new TFocusRing(pnlPage);
    FFocusRing->setObjectName(QStringLiteral("FocusRing"));
    // The ring's rectangle covers the whole editor, so without this it would swallow the clicks
    // meant for the text beneath it.
    FFocusRing->setAttribute(Qt::WA_TransparentForMouseEvents);
    FFocusRing->hide();
    // Lets the box take the focus, which the event filter gives it when the bare page is pressed.
    sbxPage->setFocusPolicy(Qt::StrongFocus);
    // Both are watched because the viewport shows beside and below the page wherever the page does
    // not fill it.
    for (QObject *watched : {static_cast<QObject *>(pnlPage), static_cast<QObject *>(sbxPage->viewport())})
        watched->installEventFilter(this);
}

bool TKalmoraDocumentModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == pnlPage || AWatched == sbxPage->viewport()) {
        if (AEvent->type() == QEvent::Wheel) {
            QScrollBar *bar = sbxPage->verticalScrollBar();
            // Rolling up gives a positive delta and has to lower the scroll value, hence the
            // minus. A standard wheel notch is 120 units, so it moves the page by 120 pixels.
            bar->setValue(bar->value() - static_cast<QWheelEvent *>(AEvent)->angleDelta().y());
            // Reported as handled, or the scroll area would act on the same wheel event and scroll
            // a second time.
            return true;
        }
        // Only a press on the page's own ground: one a control on it let
        // through (a grid's, on a check box) stays that control's, which
        // would lose the click with the focus.
        if (AEvent->type() == QEvent::MouseButtonPress
            && !static_cast<QWidget *>(AWatched)->childAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint()))
            sbxPage->setFocus(Qt::MouseFocusReason);
    }
    // A press is passed on after the focus has moved, so normal handling still takes place.
    return TKalmoraEmbeddedModuleForm::eventFilter(AWatched, AEvent);
}

// The ring goes round FCurrentEditor, as the page holds it.
void TKalmoraDocumentModuleForm::ShowFocusRing(bool AShow)
{
    using KalmoraDocumentModuleLocal::TFocusRing;
    // mapTo below needs the page to be an ancestor of the editor, so an editor that sits elsewhere
    // hides the ring just as a missing one does.
    if (!AShow || !FCurrentEditor || !pnlPage->isAncestorOf(FCurrentEditor)) {
        FFocusRing->hide();
        return;
    }
    const int margin = TFocusRing::Border + TFocusRing::Thickness;
    const QRect where(FCurrentEditor->mapTo(pnlPage, QPoint(0, 0)), FCurrentEditor->size());
    // An editor at 20,100 sized 400 by 60 gets a ring at 15,95 sized 410 by 70, which leaves a gap
    // between the text and the line.
    FFocusRing->setGeometry(where.adjusted(-margin, -margin, margin, margin));
    // Controls added to the page after the ring would lie above it, so it is brought to the front
    // each time it is shown.
    FFocusRing->raise();
    FFocusRing->show();
}

// Gives 0 for a module that is not one of the listed forms; PrintDocument then prints nothing.
int TKalmoraDocumentModuleForm::PrintCodeOf(const QString &AModuleName)
{
    for (const auto &row : KalmoraDocumentModuleLocal::PrintCodes)
        if (AModuleName == QLatin1String(row.ModuleName))
            return row.Code;
    return 0;
}

void TKalmoraDocumentModuleForm::PrintDocument()
{
    // The module's registered class supplies the name that PrintCodeOf looks up. Without a module
    // the code stays 0.
    const TKCustomModuleClass kind = Module() ? FindModuleClass(Module()->metaObject()) : nullptr;
    const int code = kind ? PrintCodeOf(kind->ModuleName()) : 0;
    // A refused save prints nothing: the print would be of the stored text.
    if (!SendChanges())
        return;
    // The document is passed as "id=code": document 812 edited in M_0_R goes out as "812=-3". A
    // document without an id above 0 is not printed.
    if (code != 0 && DocumentID() > 0)
        PrintDocuments(QStringLiteral("%1=%2").arg(DocumentID()).arg(code), KalmoraComboAsValue(cbxIncidents),
                       ClientID());
}

void TKalmoraDocumentModuleForm::BuildActions()
{
    using namespace KalmoraDocumentModuleLocal;
    const auto granted = [this](int ARight, int APermission) { return Granted(ARight, APermission); };
    // In a row, the first function decides whether the action is enabled and the second carries it
    // out. A null rule leaves the action without a condition, and "-" makes a separator.
    AddActionRows(actPublics, {
        {&actSave, "actSave", "Save", nullptr, 49, [this] { return IsModified(); }, [this] { ApplyChanges(); }},
        {nullptr, "actSep1", "-", nullptr, -1, nullptr, nullptr},
        {&actNewTreatment, "actNewTreatment", "New Treatment", nullptr, 12,
         [=, this] { return !ChargesAndNotesExclusive() && granted(NewTreatmentModule, KALMORA_PERMISSION_ACCESS); },
         [this] { NewTreatment(); }, QKeySequence(Qt::Key_F10)},
        {nullptr, "actSep2", "-", nullptr, -1, nullptr, nullptr},
        // A built-in form prints as its kind; other editors bind their own.
        {&actPrint, "actPrint", "Print document", nullptr, 6, [=] { return granted(PrintRight, KALMORA_PERMISSION_ACCESS); },
         [this] { PrintDocument(); }},
    });
    BuildLauncherActions();
    // The separator after the portal and the spelling check show only with dictionaries.
    TCustomAction *spellingSeparator = nullptr;
    AddActionRows(actPublics, {
        {&actPortal, "actPortal", "Change portal availability", nullptr, 108,
         [=, this] {
             // A document can be published or withdrawn only while its overall status is signed.
             // DocumentValue is used so that a status just answered by the server counts at once.
             return granted(PortalRight, KALMORA_PERMISSION_ACCESS)
                    && VarToStr(DocumentValue(QStringLiteral("STATUS"))) == Signed;
         },
         [this] { TogglePortal(); }},
        {&spellingSeparator, "actSep3", "-", nullptr, -1, nullptr, nullptr},
        {&actComments, "actComments", "Comments", nullptr, 65,
         [=] { return granted(ModuleID, KALMORA_PERMISSION_ADD) || granted(ModuleID, KALMORA_PERMISSION_EDIT); },
         [this] { EditComment(); }},
        {nullptr, "actSepSpelling", "-", nullptr, -1, nullptr, nullptr},
        {&actSpellCheck, "actSpellCheck", "Spelling check", nullptr, 51, nullptr, [this] { CheckSpelling(); }},
        {nullptr, "actSepExercises", "-", nullptr, -1, nullptr, nullptr},
        {&actLaunchPhysiotec, "actLaunchPhysiotec", "Launch Physiotec", nullptr, 68,
         [this] { return LauncherAllowed(PhysiotecRight); }, [this] { LaunchExercises(); }},
        {&actBodyMap, "actBodyMap", "Body Map", nullptr, 80, [=] { return granted(BodyMapRight, KALMORA_PERMISSION_ACCESS); },
         [this] { ShowBodyMap(); }},
        {nullptr, "actSepSignature", "-", nullptr, -1, nullptr, nullptr},
        // No enabling rule: the client signs whatever the rights and the lock.
        {&actClientSignature, "actClientSignature", "Client signature", nullptr, 98, nullptr,
         [this] { EditClientSignature(); }},
        {nullptr, "actSep4", "-", nullptr, -1, nullptr, nullptr},
        {&actDeleteDocument, "actDeleteDocument", "Delete document", nullptr, 1,
         [=] { return granted(DocumentsRight, KALMORA_PERMISSION_DELETE); }, [this] { DeleteDocument(); }},
    });
    // The separator goes together with the action, so that no empty group is left between two
    // lines.
    for (TCustomAction *a : {spellingSeparator, actSpellCheck})
        a->SetVisible(SpellingInstalled());
}

// ---------------------------------------------------------------------------
// Contexts and values

int TKalmoraDocumentModuleForm::DocumentID() const
{
    // Gives -1 without a module; callers test for an id above 0 before they use it.
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("DocumentID"))) : -1;
}

int TKalmoraDocumentModuleForm::ClientID() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("ClientID"))) : -1;
}

bool TKalmoraDocumentModuleForm::NewDoc() const
{
    return Module() && Module()->GetContexts(QStringLiteral("NewDoc")).toBool();
}

// A pending edit, else the record (which holds what the server answered
// since the load).
QVariant TKalmoraDocumentModuleForm::DocumentValue(const QString &AField) const
{
    // The pending edit has to come first, as the record does not show it yet and rules based on
    // the record alone would lag behind the page.
    if (dsDocument->Modified(AField))
        return dsDocument->ValueByName(AField);
    TDataSet *document = dsDocument->DataSet();
    TField *field = document && !document->IsEmpty() ? document->FindField(AField) : nullptr;
    // A missing record, an unknown field and a null value all end in an invalid QVariant, so
    // callers need not tell them apart.
    return field && !field->IsNull() ? field->Value() : QVariant();
}

int TKalmoraDocumentModuleForm::UserProviderID() const
{
    // 0 stands for a user who is no provider. Comparisons with a chosen provider therefore also
    // test for a value above 0 where two zeros must not count as a match.
    return LoginUser() ? LoginUser()->ProviderID() : 0;
}

// ---------------------------------------------------------------------------
// Loading

void TKalmoraDocumentModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraDocumentModuleLocal;
    TKalmoraEmbeddedModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    // Cleared before loading, so the ring and the paragraph functions cannot reach an editor of
    // the module shown before.
    FCurrentEditor = nullptr;
    FLoadedDocumentID = -1;
    BeginUpdate();
    // Ends the update on the early return below too; otherwise the change handlers would stay
    // silent for as long as the form lives.
    TFinally done{[this] { EndUpdate(); }};
    const QStringList providers = VarToLines(CallFunc(Lookup, QStringLiteral("Providers"), {-1}));
    // The provider lists go in before LoadDocument attaches the record, so the boxes have names
    // ready for the ids it brings.
    cbxPrimaryProviders->SetItems(providers);
    cbxCoProviders->SetItems(providers);
    if (!LoadDocument())
        return;
    // Set after a successful load; when the load fails it keeps the -1 given above.
    FLoadedDocumentID = DocumentID();
    LoadParagraphs();
    UpdateStatusControls();
}

bool TKalmoraDocumentModuleForm::LoadDocument()
{
    using namespace KalmoraDocumentModuleLocal;
    TDataSet *document = OpenQuery(Documentation, QStringLiteral("DOCUMENT_DETAIL"), {QStringLiteral("DocumentID")},
                                   {DocumentID()});
    if (!document || document->IsEmpty()) {
        // Until AddDataSource takes it, the data set belongs to this method and must be freed on
        // failure. FieldByName below relies on there being a row.
        delete document;
        return false;
    }
    const auto text = [document](const char *AField) {
        return document->FieldByName(QLatin1String(AField))->AsString();
    };
    // Image 66 shows that a comment exists and 65 that there is none; EditComment switches between
    // the same pair. The signature uses 98 and 99 and the portal 108 and 109 in the same way.
    actComments->SetImageIndex(text("COMMENTS").isEmpty() ? 65 : 66);
    actClientSignature->SetImageIndex(document->FieldByName(QStringLiteral("SIGNATURE"))->IsNull() ? 98 : 99);
    actPortal->SetImageIndex(text("CLIENT_PORTAL") == QLatin1String("Y") ? 109 : 108);
    // The client is taken from the record and set before LoadIncidents, which asks for the
    // incidents of ClientID(). In another order the box would list those of whatever client the
    // context held before.
    Module()->SetContexts(QStringLiteral("ClientID"), document->FieldByName(QStringLiteral("CONTACT_ID"))->AsInteger());
    ShowCaption(-1, text("CONTACT_NAME") + QStringLiteral(" (") + text("DESCRIPTION") + QLatin1Char(')'), -1);
    cbxCategory->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("StorageTypes"))));
    cbxDoctors->SetItems(VarToLines(CallFunc(Lookup, QStringLiteral("Doctors"))));
    LoadIncidents();
    const int incident = document->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger();
    // Set after the list is filled, so that the incident is found among the items.
    cbxIncidents->SetAsInteger(incident);
    FOldStyle = text("OLD_STYLE") == QLatin1String("Y");
    AddDataSource(DocumentSet, dsDocument, document);
    // Comes after the record is attached, because StatusChoices reads the provider boxes and they
    // must already show this document's providers.
    FillStatusLists();
    cbxIncidents->setEnabled(false);
    // A document without an incident has an id of 0 here, and there are no incident notes to show.
    if (incident > 0) {
        ShowNotes(ClientID(), QStringLiteral("PT"), incident);
        ShowKeyInformation(ClientID(), incident);
    }
    return true;
}

void TKalmoraDocumentModuleForm::LoadIncidents()
{
    using namespace KalmoraDocumentModuleLocal;
    // Discharged incidents come marked: the combo shows them by name, greyed.
    KalmoraClinicalControls::FillIncidentCombo(
        cbxIncidents,
        CallFunc(Lookup, QStringLiteral("ClientIncidents"), {ClientID(), -1, -1, FormatSettings().ShortDateFormat}));
}

void TKalmoraDocumentModuleForm::FillStatusLists()
{
    using namespace KalmoraDocumentModuleLocal;
    cbxPrimaryStatus->SetItems(StatusChoices(true));
    cbxSecondaryStatus->SetItems(StatusChoices(false));
    // Measured once the items are in, as the width is taken from the list itself.
    KeepChoicesWhole(cbxPrimaryStatus);
    KeepChoicesWhole(cbxSecondaryStatus);
}

// ---------------------------------------------------------------------------
// Statuses

QStringList TKalmoraDocumentModuleForm::StatusChoices(bool AProvider) const
{
    using namespace KalmoraDocumentModuleLocal;
    // These two choices are open to whoever may change the status; what follows decides about the
    // signed one.
    QStringList choices{QStringLiteral("Complete Unsigned=U"), QStringLiteral("Incomplete=X")};
    if (!Granted(SignedChoiceRight, KALMORA_PERMISSION_ACCESS))
        return choices;
    const int own = UserProviderID();
    const int provider = KalmoraComboAsValue(AProvider ? cbxPrimaryProviders : cbxCoProviders);
    // Without the right to sign for others, a user who is provider 7 is offered the signed choice
    // in the primary box only when 7 is chosen there, and in the co-provider box when 7 or nobody
    // is chosen. With nobody chosen, ConfirmSignature still turns the pick down.
    const bool allowed = Granted(SignForAnyRight, KALMORA_PERMISSION_ACCESS)
                         || (AProvider ? own > 0 && provider == own : provider < 1 || provider == own);
    if (allowed)
        choices.prepend(QStringLiteral("Complete Signed=C"));
    return choices;
}

bool TKalmoraDocumentModuleForm::ConfirmSignature(bool AProvider)
{
    using namespace KalmoraDocumentModuleLocal;
    TKComboBox *provider = AProvider ? cbxPrimaryProviders : cbxCoProviders;
    // A signature needs somebody to sign, so an empty provider refuses the pick with a message
    // naming the box that is missing.
    if (KalmoraComboAsValue(provider) < 1) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(
                mtError, CompleteTitle,
                AProvider ? QStringLiteral("Missing provider, must be entered in order to complete and sign the document.")
                          : QStringLiteral("Missing Co-provider, must be entered in order to complete and sign the "
                                           "document."),
                QString());
        return false;
    }
    const int own = UserProviderID();
    if (!Granted(SignForAnyRight, KALMORA_PERMISSION_ACCESS) && !(own > 0 && KalmoraComboAsValue(provider) == own))
        return true;
    TKTaskDialog dlg;
    dlg.SetTitle(QStringLiteral("Confirmation"));
    dlg.SetInstruction(QStringLiteral("Confirmation"));
    dlg.SetIcon(tiQuestion);
    dlg.SetContent(QStringLiteral("I, %1, certify that the information given in this document is, to the best of my "
                                  "knowledge, correct and complete.\r\n")
                       .arg(KalmoraSignerName(provider->AsText())));
    dlg.SetMinFormWidth(450);
    dlg.SetDefaultButton(1);
    dlg.SetCommonButtons({tcbYes, tcbNo});
    // Refreshes the enabled state first, since the next line reads it and it may date from before
    // the last change of rights or document.
    actPrint->Update();
    if (actPrint->Enabled())
        dlg.SetCustomButtons(QStringList{QStringLiteral("Yes && Print")});
    // Without the global resources no dialog can be shown, and the answer counts as No, so nothing
    // is signed unasked.
    const int answer = KalmoraGlobalResources ? KalmoraGlobalResources->RunTaskDialog(dlg) : int(mrNo);
    // Kept for StatusChanged: at this point the document is not signed yet, and printing now would
    // give the unsigned version.
    FAutoPrint = answer == YesAndPrint;
    return answer == mrYes || answer == YesAndPrint;
}

bool TKalmoraDocumentModuleForm::AcceptStatus(bool AProvider, const QString &ACode)
{
    using namespace KalmoraDocumentModuleLocal;
    // Both belong to one pick. Left over from an earlier, refused one, they would make the next
    // status change print or book a status that was never sent.
    FAutoPrint = false;
    FCommittedStatus = {};
    const bool locked = VarToStr(DocumentValue(QStringLiteral("LOCKED"))) == QLatin1String("Y");
    // Moving a locked document away from signed needs a confirmation. If it cannot be asked, the
    // pick is refused, so a lock is not lifted silently.
    if (locked && ACode != Signed
        && !(KalmoraCustomResources
             && KalmoraCustomResources->ShowConfirmation(
                 QStringLiteral("Unsigning this document could potentially change the format and contents if Document "
                                "changes have been made to this document type. Proceed?"))))
        return false;
    if (ACode == Signed && !ConfirmSignature(AProvider))
        return false;
    // The last step, since it writes to the server; the questions above can still stop the pick
    // with nothing changed. If it fails, the wish to print is dropped as well.
    if (!ACode.isEmpty() && !CommitStatus(AProvider, ACode, locked)) {
        FAutoPrint = false;
        return false;
    }
    return true;
}

bool TKalmoraDocumentModuleForm::TodaysGoalsMissing(const QString &ACode)
{
    using namespace KalmoraDocumentModuleLocal;
    const TKalmoraGlobalSettings *settings = KalmoraCustomResources ? KalmoraCustomResources->GlobalSettings() : nullptr;
    // The tests run from cheap to costly, so the server is asked only for the two complete
    // statuses and only when the setting demands goals. An answer of 0 or more passes, while -1
    // leads to the warning. Settings being present also proves that KalmoraCustomResources is not
    // null for the message below.
    if ((ACode != QLatin1String("C") && ACode != QLatin1String("U")) || !settings || !settings->RequiredTodayGoals()
        || VarToInt(CallFunc(Documentation, QStringLiteral("CheckTodayGoals"),
                             {KalmoraComboAsValue(cbxIncidents), edtDocDate->AsDate()}))
               >= 0)
        return false;
    KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Complete document..."),
                                        QStringLiteral("Today's goal(s) must be entered in order to complete the "
                                                       "document."),
                                        QString());
    return true;
}

// What the page shows is saved before the status, never after it: a signed
// document takes no more changes, so a save that fails signs nothing.
bool TKalmoraDocumentModuleForm::CommitStatus(bool AProvider, const QString &ACode, bool ALocked)
{
    using namespace KalmoraDocumentModuleLocal;
    if (!SendChanges())
        return false;
    // The side that is not signing is sent as -1, so one call changes one provider's status. The
    // answer is the status of the document as a whole, which can differ from ACode when there are
    // two providers.
    const QString answer = VarToStr(CallFunc(
        Documentation, QStringLiteral("SignDocument"),
        {DocumentID(), AProvider ? KalmoraComboAsValue(cbxPrimaryProviders) : -1,
         AProvider ? -1 : KalmoraComboAsValue(cbxCoProviders), KalmoraComboAsValue(cbxDoctors), ACode,
         QDateTime::currentDateTime()}));
    // Without an answer the pick is accepted, but the record's STATUS stays as it was and
    // FCommittedStatus stays empty.
    if (answer.isEmpty())
        return true;
    // Once the document as a whole is no longer signed, the lock must go as well. It is lifted on
    // the server first and then in the record, where LOCKED and COMPRESSED change together just as
    // LockDocument sets them.
    if (ALocked && answer != Signed) {
        CallFunc(Documentation, QStringLiteral("UnlockDocument"), {DocumentID()});
        WriteLocal(QStringLiteral("LOCKED"), QStringLiteral("N"));
        WriteLocal(QStringLiteral("COMPRESSED"), QStringLiteral("N"));
    }
    WriteLocal(QStringLiteral("STATUS"), answer);
    // Tells StatusChanged which field the server already holds and with which code.
    FCommittedStatus = {AProvider ? QStringLiteral("STATUS_PRIMARY") : QStringLiteral("STATUS_SECONDARY"), ACode};
    return true;
}

// The server already holds what it answered: the record takes it without
// marking anything for saving.
void TKalmoraDocumentModuleForm::WriteLocal(const QString &AField, const QString &AValue)
{
    KalmoraClinicalControls::WriteServerValue(dsDocument->DataSet(), AField, AValue);
}

void TKalmoraDocumentModuleForm::StatusChanged()
{
    // Done before the rest, so that the calls to SendChanges that follow start from a record in
    // which the sent status is settled.
    KalmoraClinicalControls::TakeServerStatus(dsDocument, FCommittedStatus);
    UpdateStatusControls();
    const TKalmoraGlobalSettings *g = GlobalSettings();
    // Locking comes before printing, so the print is made from the document in its final state.
    if (g && g->EnableDocumentLock())
        LockDocument();
    if (FAutoPrint) {
        // Cleared before the print starts: printing saves first, and a status change raised on the
        // way must not start a second print.
        FAutoPrint = false;
        actPrint->Execute();
    }
}

// A document that just reached "Complete Signed" is offered for locking; it
// counts as locked only when the lock reached the server.
void TKalmoraDocumentModuleForm::LockDocument()
{
    using namespace KalmoraDocumentModuleLocal;
    // A locked document takes no change: what waits unsent goes first, and
    // a refused save locks nothing.
    if (!SendChanges())
        return;
    // Checked after the save, against the values now in force. With two providers, one signature
    // may leave the document short of signed, and then there is nothing to lock; a document
    // already locked is not offered again.
    if (VarToStr(DocumentValue(QStringLiteral("STATUS"))) != Signed
        || VarToStr(DocumentValue(QStringLiteral("LOCKED"))) == QLatin1String("Y"))
        return;
    const int id = DocumentID();
    if (!Seams::Call(KalmoraDocumentSeams::Lock, [](int) { return false; }, id))
        return;
    WriteLocal(QStringLiteral("LOCKED"), QStringLiteral("Y"));
    WriteLocal(QStringLiteral("COMPRESSED"), QStringLiteral("Y"));
}

void TKalmoraDocumentModuleForm::UpdateStatusControls()
{
    using namespace KalmoraDocumentModuleLocal;
    const TKalmoraGlobalSettings *g = GlobalSettings();
    const bool disableSigned = g && g->DisableDocumentWhenCompleteSigned();
    const int p = KalmoraComboAsValue(cbxPrimaryProviders), q = KalmoraComboAsValue(cbxCoProviders);
    const int me = UserProviderID();
    const bool mayEdit = NewDoc() || Granted(ModuleID, KALMORA_PERMISSION_EDIT);
    const bool others = Granted(OtherProvidersRight, KALMORA_PERMISSION_ACCESS);
    const QString first = cbxPrimaryStatus->AsValue(), second = cbxSecondaryStatus->AsValue();
    // A primary box with nobody chosen is not another provider's, so such a document stays open to
    // the user.
    const bool otherProvider = p > 0 && p != me;
    // For user 7 with primary 3 and co-provider 7 this is false and the second status box stays
    // usable, while otherProvider closes the first. With co-provider 5 both boxes are closed,
    // unless the user holds the right to other providers' documents.
    const bool bothOthers = otherProvider && q > 0 && q != me;
    // One signature of the two is enough to freeze the contents, even while the document as a
    // whole is still incomplete.
    bool readOnly = first == Signed || second == Signed || !mayEdit;
    if (!readOnly)
        readOnly = !KalmoraMayEditProvidersRecord(p, q, me, others);
    SetDocumentReadOnly(readOnly);
    // The status boxes follow their own rule rather than the read-only state: a signed document is
    // read-only, yet its status box stays usable so the signature can be taken back, unless the
    // setting disables it.
    const auto enable = [&](TKComboBox *ABox, const QString &ACode, bool AOther) {
        if ((ACode == Signed && disableSigned) || !mayEdit)
            ABox->setEnabled(false);
        else
            ABox->setEnabled(!AOther || others);
    };
    enable(cbxPrimaryStatus, first, otherProvider);
    enable(cbxSecondaryStatus, second, bothOthers);
}

void TKalmoraDocumentModuleForm::CoProviderChanged()
{
    using namespace KalmoraDocumentModuleLocal;
    // Keeps the co-provider's status in step with the box: a chosen co-provider has one, an empty
    // box has none.
    const bool chosen = KalmoraComboAsValue(cbxCoProviders) > 0;
    QString status = VarToStr(DocumentValue(QStringLiteral("STATUS")));
    // A new co-provider has signed nothing, so the status starts at X and takes the whole document
    // to X, even when the primary provider had already signed. A co-provider status that exists is
    // kept when one co-provider replaces another.
    if (chosen && VarToStr(DocumentValue(QStringLiteral("STATUS_SECONDARY"))).isEmpty()) {
        cbxSecondaryStatus->SetAsValue(Incomplete);
        dsDocument->NotifyChange(cbxSecondaryStatus, QStringLiteral("STATUS_SECONDARY"), Incomplete);
        status = Incomplete;
    } else if (!chosen) {
        cbxSecondaryStatus->SetAsValue(QString());
        // The data source is told explicitly, so that the emptied status becomes a pending edit
        // and is saved.
        dsDocument->NotifyChange(cbxSecondaryStatus, QStringLiteral("STATUS_SECONDARY"), QString());
        // Without a co-provider the primary status alone counts: with a primary status of C, a
        // document that went to X when a co-provider was added returns to C.
        status = cbxPrimaryStatus->AsValue();
    }
    if (cbxCoProviders->isEnabled())
        WriteLocal(QStringLiteral("STATUS"), status);
    UpdateStatusControls();
}

// ---------------------------------------------------------------------------
// Read-only rules

void TKalmoraDocumentModuleForm::SetDocumentReadOnly(bool Value)
{
    // The status boxes are left out on purpose of this rule; UpdateStatusControls sets them right
    // after this call.
    cbxPrimaryProviders->setEnabled(!Value);
    cbxCoProviders->setEnabled(!Value);
    // Goes through the direct children of the page, so paragraph editors placed there are covered
    // without a list of them. Labels and other kinds match no branch and stay as they are; a new
    // kind of editor needs a branch here to become read-only.
    for (QObject *child : pnlPage->children()) {
        if (auto *edit = qobject_cast<TKCustomEdit *>(child))
            edit->SetReadOnly(Value);
        else if (auto *box = qobject_cast<QCheckBox *>(child))
            box->setEnabled(!Value);
        else if (auto *grid = qobject_cast<TKCustomGridControl *>(child))
            grid->ReadOnly = Value;
        else if (child->inherits("QAbstractItemView"))
            child->setProperty("ReadOnly", Value);
    }
}

void TKalmoraDocumentModuleForm::Change(TKCustomModule *AModule)
{
    // The inherited part runs first, so the restriction below has the last word.
    TKalmoraEmbeddedModuleForm::Change(AModule);
    if (!NewDoc() && !Granted(KalmoraDocumentModuleLocal::ModuleID, KALMORA_PERMISSION_EDIT)) {
        SetReadOnly(true);
        // Reading the library stays possible on a document one may not edit.
        grdCategory->setEnabled(true);
    }
}

bool TKalmoraDocumentModuleForm::RefusedForOtherProvider(bool AShow)
{
    using namespace KalmoraDocumentModuleLocal;
    // The rule concerns new documents that have an id. Existing ones are governed by
    // UpdateStatusControls and the edit right instead.
    if (DocumentID() <= 0 || !NewDoc() || Granted(OtherProvidersRight, KALMORA_PERMISSION_ACCESS))
        return false;
    // User 7 may save a new document whose primary provider is 7, while one made out to 3 is
    // refused. The co-provider does not count here.
    if (KalmoraComboAsValue(cbxPrimaryProviders) == UserProviderID())
        return false;
    if (AShow && KalmoraGlobalResources)
        KalmoraGlobalResources->ShowHintAt(mtWarning, cbxPrimaryProviders, nullptr, QString(),
                                           QStringLiteral("You are not allow to create/modify documents for other "
                                                          "providers."));
    return true;
}

bool TKalmoraDocumentModuleForm::CheckDataIntegrity()
{
    return !RefusedForOtherProvider(true);
}

// A new document of another provider is refused before anything is saved;
// the embedded form would otherwise save it first and ask afterwards.
void TKalmoraDocumentModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    TKalmoraEmbeddedModuleForm::BeforeApply(ADataSetName, AAllow);
    // Acts on the call without a data set name, so the calls that name a set do not repeat the
    // hint. A refusal by the inherited form stands and is not asked about again.
    if (ADataSetName.isEmpty() && AAllow && RefusedForOtherProvider(true))
        AAllow = false;
}

void TKalmoraDocumentModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled)
{
    TKalmoraEmbeddedModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
}

// ---------------------------------------------------------------------------
// Comment, portal, events

void TKalmoraDocumentModuleForm::EditComment()
{
    using namespace KalmoraDocumentModuleLocal;
    TDataSet *document = dsDocument->DataSet();
    if (!document || document->IsEmpty())
        return;
    // Kept for the comparison after the dialog, since text is changed in place.
    const QString old = document->FieldByName(QStringLiteral("COMMENTS"))->AsString();
    QString text = old;
    bool attachment = false;
    TKalmoraCommentDialogForm dialog(this);
    if (!dialog.Execute(QStringLiteral("Comments"), false, text, attachment, 1024))
        return;
    // Written straight into the record, past the pending edits of dsDocument, which is why the
    // change has to be marked by hand below.
    document->Edit();
    // A comment of nothing but blanks is stored as null, and the image test at the end trims in
    // the same way, so record and icon agree.
    if (text.trimmed().isEmpty())
        document->FieldByName(QStringLiteral("COMMENTS"))->Clear();
    else
        document->FieldByName(QStringLiteral("COMMENTS"))->SetAsString(text);
    document->Post();
    if (text != old)
        MarkChanged(DocumentSet);
    actComments->SetImageIndex(text.trimmed().isEmpty() ? 65 : 66);
}

void TKalmoraDocumentModuleForm::EditClientSignature()
{
    using namespace KalmoraDocumentModuleLocal;
    // The data set is passed as a function, so it is looked up when needed instead of being held
    // as a pointer while the dialog is open.
    if (!EditRecordSignature(this, [this] { return dsDocument->DataSet(); }))
        return;
    actClientSignature->SetImageIndex(dsDocument->DataSet()->FieldByName(QStringLiteral("SIGNATURE"))->IsNull() ? 98
                                                                                                                : 99);
    MarkChanged(DocumentSet);
    // The signature is saved at once and does not wait for the user to press Save.
    ApplyChanges();
}

// The marks are saved one by one; the picture of the marked chart goes into
// the record, which then counts as changed and is saved too.
void TKalmoraDocumentModuleForm::ShowBodyMap()
{
    using namespace KalmoraDocumentModuleLocal;
    std::unique_ptr<TDataSet> rows(OpenQuery(Documentation, QStringLiteral("DOCUMENT_BODYMAP"),
                                             {QStringLiteral("DocumentID")}, {DocumentID()}));
    if (!rows)
        return;
    TKalmoraBodyMapDialogForm::TBodyMaps marks = TKalmoraBodyMapDialogForm::ReadMarks(rows.get());
    // The marks have been read out, so the rows are freed before the dialog opens, which may stay
    // open for long.
    rows.reset();
    const QString caption = QStringLiteral("Document Body Map");
    const int permission = LoginUser() ? LoginUser()->Privileges(BodyMapRight, -1) : 0;
    QBuffer chart;
    // Open for both directions: the dialog writes the picture of the chart into it, and the bytes
    // are read back below.
    chart.open(QIODevice::ReadWrite);
    if (!TKalmoraBodyMapDialogForm::Ask(this, OnBodyMapDialog, caption, marks, permission, &chart))
        return;
    // Runs before the picture is looked at, so the marks reach the server even when the record has
    // no BODY_MAP field.
    for (const auto &m : marks)
        CallFunc(Documentation, QStringLiteral("SetDocumentBodyMap"), TKalmoraBodyMapDialogForm::MarkValues(*m, DocumentID()));
    TDataSet *document = dsDocument->DataSet();
    TField *picture = document && !document->IsEmpty() ? document->FindField(QStringLiteral("BODY_MAP")) : nullptr;
    if (!picture)
        return;
    bool placed = false;
    // A mark counts as placed when both ratios are 0 or more: 0.4 and 0.2 is on the chart, -1 and
    // -1 is not.
    for (const auto &m : marks)
        placed = placed || (m->XRatio >= 0 && m->YRatio >= 0);
    document->Edit();
    const QByteArray png = chart.data();
    // An unreadable image has a width of 0. In that case, or with no mark placed, the field is
    // emptied, so a chart without marks does not stay in the document.
    if (placed && QImage::fromData(png, "PNG").width() > 0)
        picture->SetAsBytes(png);
    else
        picture->Clear();
    document->Post();
    // The picture went into the record directly and is not a pending edit. Without this flag
    // UpdateChangeMark would find nothing modified and forget the change.
    FBodyChartChanged = true;
    MarkChanged(DocumentSet);
    ApplyChanges();
}

void TKalmoraDocumentModuleForm::TogglePortal()
{
    // The portal shows the document as saved: a refused save publishes nothing.
    if (!SendChanges())
        return;
    if (!Seams::Call(KalmoraDocumentSeams::PortalToggle, [](int) { return false; }, DocumentID()))
        return;
    // Read before the write below, as both the new value and the image are derived from the old
    // state: a document at Y becomes N and gets image 108.
    const bool published = VarToStr(DocumentValue(QStringLiteral("CLIENT_PORTAL"))) == QLatin1String("Y");
    WriteLocal(QStringLiteral("CLIENT_PORTAL"), BoolToYN(!published));
    actPortal->SetImageIndex(published ? 108 : 109);
}

void TKalmoraDocumentModuleForm::UpdateChangeMark()
{
    using namespace KalmoraDocumentModuleLocal;
    // When the last pending edit is gone and no chart waits, the mark is taken off again, so the
    // document does not ask to be saved for nothing.
    if (dsDocument->Modified() || FBodyChartChanged)
        MarkChanged(DocumentSet);
    else
        ForgetChange(DocumentSet);
}

void TKalmoraDocumentModuleForm::EventOccurred(int AEventID, int AEventResult)
{
    TKalmoraEmbeddedModuleForm::EventOccurred(AEventID, AEventResult);
    // A result of 1 from the documentation settings screen means the layout may differ now, so the
    // document is loaded anew; other results leave the page alone.
    if (AEventID == KalmoraDocumentModuleLocal::DocumentationSettings && AEventResult == 1)
        ReloadAfterSave();
}

QVariant TKalmoraDocumentModuleForm::TransferProgressNoteOrDocuments(const QVariantList &Args)
{
    using namespace KalmoraDocumentModuleLocal;
    // A first argument of -1 asks whether a transfer is possible and is answered with true or
    // false. Other calls get an invalid QVariant, so callers must not read that as a refusal.
    if (!Args.isEmpty() && VarToInt(Args.first()) == -1)
        return DocumentID() > 0 && Granted(TransferRight, KALMORA_PERMISSION_ACCESS);
    return QVariant();
}
