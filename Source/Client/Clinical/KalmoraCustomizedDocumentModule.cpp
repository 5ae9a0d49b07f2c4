/*
 * Builds the editable body of a customized document from its detail records and sends changed
 * values back to the server one at a time. BuildBody walks the records in order and turns them
 * into headings, tables and plain inputs, while a cursor carries the next free position and the
 * table being filled. Each control has a record in FFields, and its change handler puts that
 * record in FModified. The document record is saved first; AfterApply then sends the marked values
 * and re-marks the screen if some remain. FLocked must be set before controls are built, since it
 * decides whether they can be edited.
 */
#include "Clinical/KalmoraCustomizedDocumentModule.h"

#include "Calendar/OrbelCalendars.h"
#include "Clinical/KalmoraNoteAssistant.h"
#include "DB.h"
#include "DateUtils.h"
#include "Editors/OrbelEdits.h"
#include "Exceptions.h"
#include "FieldFormat.h"
#include "FieldValue.h"
#include "Finally.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelRenders.h"
#include "KalmoraGlobals.Colors.h"
#include "Grid/OrbelVirtualColumn.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "KalmoraGlobals.h"
#include "MemTable.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraFormText.h"
#include "Shell/KalmoraResources.h"
#include "Shell/KalmoraScale.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace KalmoraCustomizedDocumentModuleLocal {

const QString Documentation = QLatin1String(KalmoraServiceNames::Documentation);
// What marks the body's values as changed among the screen's data sets.
const QString FieldsSet = QStringLiteral("CustomDocument.Fields");
constexpr int ModuleID = KalmoraScreens::DocumentEditor;
constexpr int OtherProvidersRight = KalmoraActionRights::OtherProvidersDocuments;
constexpr int PrintRight = KalmoraScreens::DocumentsReport;
constexpr int MicImage = 114;
constexpr int TranscriptsImage = 113;
constexpr int RichTextWidth = 856;
// Default widths of the controls at 96 dots per inch.
constexpr int EditWidth = 121, MemoWidth = 185, ComboWidth = 145, CheckWidth = 128;
constexpr int EditHeight = 21, CheckHeight = 17, LineHeight = 13;
// The lists' and calendars' highlight and border, and a table's focused cell.
constexpr TColor ListColour = 11305310;
constexpr TColor FocusedCellColour = 6968908;
// Room the notes panel keeps beside the document, and the margins around the page.
constexpr int NotesRoom = 168, AreaLeft = 32, AreaRight = 41;
// Compared with the screen's width as it is, unlike the layout sizes, which go through Scaled
// first.
constexpr int WideScreen = 1024;

// A flag counts as set when it starts with "Y" or "T", in either case.
bool Flag(const QString &AValue)
{
    // Only the first character after trimming counts: " yes" and "True" are set, while "1", "N"
    // and an empty text are not.
    const QString v = AValue.trimmed().left(1).toUpper();
    return v == QLatin1String("Y") || v == QLatin1String("T");
}

// A stored date: a whole day number, else a short date text; anything else
// is no date.
QDate StoredDate(const QString &AValue)
{
    // "45000" is read as a day number. "45000.5" fails the whole-number test and is tried as a
    // date text instead. Both forms have to stay readable, because SendField writes plain date
    // fields as day numbers and table cells as displayed dates.
    const QString text = AValue.trimmed();
    bool whole = false;
    const qlonglong day = text.toLongLong(&whole);
    if (whole)
        return DayNumberInRange(double(day)) ? DayNumberToDate(double(day)) : QDate();
    QDate date;
    return !text.isEmpty() && FieldFormat::ParseDate(text, date) ? date : QDate();
}

QString OneLine(QString AText)
{
    // The pair "\r\n" has to be replaced before the single characters, so that "a\r\nb" becomes "a
    // b" with one space and not two.
    return AText.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '));
}

QStringList DropDownItems(const QString &AText)
{
    // Splits at commas, trims and drops empty parts, then puts the same text on both sides of "=":
    // "Yes, No,,Maybe" gives "Yes=Yes", "No=No" and "Maybe=Maybe".
    QStringList items;
    for (const QString &part : AText.split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        if (!item.isEmpty())
            items << item + QLatin1Char('=') + item;
    }
    return items;
}

void Style(QFont &AFont, const QString &ABold, const QString &AUnderline, const QString &AItalic)
{
    // Styles are only added. A base font that is already bold stays bold even when the record's
    // flag is "N" or empty.
    AFont.setBold(AFont.bold() || Flag(ABold));
    AFont.setUnderline(AFont.underline() || Flag(AUnderline));
    AFont.setItalic(AFont.italic() || Flag(AItalic));
}

} // namespace KalmoraCustomizedDocumentModuleLocal

// One detail record as the layout reads it; a column the result set lacks
// reads as empty.
struct TKalmoraCustomizedDocumentModuleForm::TRecord
{
    // Copies everything the layout needs out of the dataset's current row, so nothing built from a
    // record depends on where the dataset stands afterwards.
    explicit TRecord(TDataSet *ADetail)
    {
        const auto text = [ADetail](const char *AName) { return FieldValue::Text(ADetail, AName); };
        const auto number = [ADetail](const char *AName) { return FieldValue::Integer(ADetail, AName); };
        SectionID = number("SECTION_ID");
        SectionLabel = text("SECTION_LABEL");
        TableID = number("TABLE_ID");
        TableCaption = text("TABLE_CAPTION");
        TableBold = text("TABLE_BOLD");
        TableUnderline = text("TABLE_UNDERLINE");
        TableItalic = text("TABLE_ITALIC");
        FieldID = number("FIELD_ID");
        RowID = number("ROW_ID");
        FieldLabel = text("FIELD_LABEL");
        // Trimmed and upper-cased once here, because the later code compares the type exactly: "
        // rv" must arrive as "RV" to be treated as rich text.
        FieldType = text("FIELD_TYPE").trimmed().toUpper();
        DropDownText = text("DROPDOWN_TEXT");
        FieldWidth = number("FIELD_WIDTH");
        FieldValue = text("FIELD_VALUE");
        SameLine = KalmoraCustomizedDocumentModuleLocal::Flag(text("SAMELINE_AS_PREVIOUS"));
        MinLines = number("MIN_LINES");
        SectionBold = text("SECTION_BOLD");
        SectionUnderline = text("SECTION_UNDERLINE");
        SectionItalic = text("SECTION_ITALIC");
        FieldBold = text("FIELD_BOLD");
        FieldUnderline = text("FIELD_UNDERLINE");
        FieldItalic = text("FIELD_ITALIC");
        ReadOnly = KalmoraCustomizedDocumentModuleLocal::Flag(text("READ_ONLY"));
    }
    int SectionID, TableID, FieldID, RowID, FieldWidth, MinLines;
    QString SectionLabel, TableCaption, TableBold, TableUnderline, TableItalic, FieldLabel, FieldType, DropDownText,
        FieldValue, SectionBold, SectionUnderline, SectionItalic, FieldBold, FieldUnderline, FieldItalic;
    bool SameLine, ReadOnly;
};

// The walk's state: the three layout cursors (document coordinates) and
// the section, table and row being filled.
struct TKalmoraCustomizedDocumentModuleForm::TCursor
{
    // -1 means nothing has been placed yet, and Placement accepts only values above 0. Section,
    // Table and Row hold the IDs of the last record handled, so the first record differs from them
    // and opens its own section. RowIndex counts the rows of the current table from 0.
    int TopY = -1, RightX = -1, BottomY = -1;
    int Section = -1, Table = -1, Row = -1, RowIndex = -1;
    TKGrid *Grid = nullptr;
    TKalmoraCustomDocumentField *TableField = nullptr;
};

TKalmoraCustomizedDocumentModuleForm::TKalmoraCustomizedDocumentModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraDocumentModuleForm(AOwner, AParent)
{
    setObjectName(QStringLiteral("KalmoraCustomizedDocumentModuleForm"));
    pnlBody = new QWidget(pnlPage);
    pnlBody->setObjectName(QStringLiteral("pnlBody"));
    PageLayout()->addWidget(pnlBody);
    PageLayout()->addStretch(1);
    const QMargins margins = PageLayout()->contentsMargins();
    // FPanel is measured in document coordinates, from the top of the page, so an empty body
    // already has the height BodyOrigin(). pnlBody itself is that much shorter and starts at
    // height 0.
    FPanel = QSize(pnlPage->minimumWidth() - margins.left() - margins.right(), BodyOrigin());
    pnlBody->setFixedSize(FPanel.width(), 0);
    // The tables' look: white with black lines, the focused cell dark.
    gstTables = new TKFlatStyleRender(this);
    gstTables->setObjectName(QStringLiteral("gstTables"));
    gstTables->SetFocusedCellColor(KalmoraCustomizedDocumentModuleLocal::FocusedCellColour);
    gstTables->SetFocusedCellTextColor(clHighlightText);
    gstTables->SetGridColor(clWhite);
    gstTables->SetGridLineColor(clBlack);
    gstTables->SetBorderColor(clBlack);
    // The notes panel may narrow to what the document leaves it.
    if (auto *notes = findChild<QWidget *>(QStringLiteral("grpParagraphs")))
        notes->setMinimumWidth(Scaled(KalmoraCustomizedDocumentModuleLocal::NotesRoom));
    BuildActions();
}

TKalmoraCustomizedDocumentModuleForm::~TKalmoraCustomizedDocumentModuleForm()
{
    // The records go before the base takes the controls they point at.
    FModified.clear();
    // FModified holds plain pointers into these records, so it is emptied before them.
    FFields.clear();
}

void TKalmoraCustomizedDocumentModuleForm::BuildActions()
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    // Asked again at each update rather than once here, so the actions follow the user settings in
    // force and stay disabled without any.
    const auto aiEnabled = [this] {
        const TKalmoraUserSettings *u = UserSettings();
        return u && u->AIEnabled();
    };
    const auto add = [this](const char *AName, const char *ACaption, int AImage) {
        TCustomAction *a = actPublics->Add(QString::fromLatin1(AName), QString::fromLatin1(ACaption));
        a->setObjectName(QString::fromLatin1(AName));
        a->SetImageIndex(AImage);
        a->SetVisible(true);
        return a;
    };
    actScrivoMic = add("actScrivoMic", "Scrivo AI Mic", MicImage);
    actScrivoMic->OnUpdate = [this, aiEnabled](TCustomAction *A) { A->SetEnabled(aiEnabled() && AssistantAllowed()); };
    actScrivoMic->OnExecute = [this](TCustomAction *) { DictateDocument(); };
    actTranscripts = add("actTranscripts", "Transcripts", TranscriptsImage);
    // Showing transcripts needs only a stored document. Dictating also asks AssistantAllowed, so
    // on a locked document the transcripts can still be opened while the microphone is disabled.
    actTranscripts->OnUpdate = [this, aiEnabled](TCustomAction *A) { A->SetEnabled(aiEnabled() && DocumentID() > 0); };
    actTranscripts->OnExecute = [this](TCustomAction *) {
        if (DocumentID() > 0 && KalmoraCustomResources)
            TKalmoraNoteAssistant(*KalmoraCustomResources).ShowTranscripts(TKalmoraNoteAssistant::Document, DocumentID());
    };
    actPrint->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(Granted(PrintRight, KALMORA_PERMISSION_ACCESS)); };
    actPrint->OnExecute = [this](TCustomAction *) { PrintCustomDocument(); };
    // FModified is tested as well as IsModified, so Save stays available while a field value still
    // waits to be sent.
    actSave->OnUpdate = [this](TCustomAction *A) { A->SetEnabled(IsModified() || !FModified.isEmpty()); };
}

// ---------------------------------------------------------------------------
// Geometry

double TKalmoraCustomizedDocumentModuleForm::ScaleFactor() const
{
    return KalmoraScale::FormScale(this);
}

int TKalmoraCustomizedDocumentModuleForm::Scaled(int APixels) const
{
    // Rounds to the nearest pixel: at a factor of 1.5, 23 becomes 34.5 and then 35. Sums of scaled
    // parts can therefore differ by a pixel from a scaled sum, so positions should be composed the
    // same way everywhere.
    return qRound(APixels * ScaleFactor());
}

// The body starts just above where the first heading goes; the page's own
// header sits above it in the page's layout.
int TKalmoraCustomizedDocumentModuleForm::BodyOrigin() const
{
    // At a factor of 1 this is 76, which puts the first heading, at document position 86, 10
    // pixels below the top of pnlBody.
    return Scaled(86) - Scaled(10);
}

QRect TKalmoraCustomizedDocumentModuleForm::DocumentRect(const QWidget *AWidget) const
{
    // Turns a position within pnlBody into document coordinates; Place does the reverse. The
    // layout code works in document coordinates throughout, so a widget's own geometry must not be
    // mixed with the cursor without this step. No widget gives an empty rectangle.
    return AWidget ? AWidget->geometry().translated(0, BodyOrigin()) : QRect();
}

void TKalmoraCustomizedDocumentModuleForm::Place(QWidget *AWidget, const QRect &ADocumentRect)
{
    AWidget->setGeometry(ADocumentRect.translated(0, -BodyOrigin()));
}

// The panel grows around every visible control and never shrinks while
// the body is built.
void TKalmoraCustomizedDocumentModuleForm::Grow(const QWidget *AWidget)
{
    // isHidden rather than isVisible: the body may be built before the screen is shown, when a
    // control that was told to show is not visible yet but must still count. An empty section's
    // hidden heading takes no room.
    if (!AWidget || AWidget->isHidden())
        return;
    const QRect r = DocumentRect(AWidget);
    const int margin = Scaled(21);
    // A heading starts at 21 and is 42 narrower than the panel, so with the margin of 21 it ends
    // exactly at the panel's width and never widens it. Wider fields and tables do.
    if (r.x() + r.width() + margin > FPanel.width())
        FPanel.setWidth(r.x() + r.width() + margin);
    if (r.y() + r.height() + margin > FPanel.height())
        FPanel.setHeight(r.y() + r.height() + margin);
    pnlBody->setFixedSize(FPanel.width(), FPanel.height() - BodyOrigin());
}

// Headings span the panel as it ended up.
void TKalmoraCustomizedDocumentModuleForm::SizeBody()
{
    // A heading is created with the width the panel has at that moment, and a later table may
    // widen the panel. Once all records are placed, a panel 900 wide gives headings of 858 at a
    // factor of 1.
    for (const auto &f : FFields)
        if (f->Kind == TKalmoraCustomDocumentField::TKind::Section && f->Control)
            f->Control->resize(FPanel.width() - Scaled(42), f->Control->height());
    pnlBody->setFixedSize(FPanel.width(), std::max(0, FPanel.height() - BodyOrigin()));
}

// On a wide screen the document area asks for the page's whole width, so the
// page needs no sideways scrolling, as long as that leaves the notes panel
// its room; once the screen is shown in a window narrower than that, the
// area gives way to the notes panel.
void TKalmoraCustomizedDocumentModuleForm::FitDocumentArea(int AScreenWidth, int AParentWidth)
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    // A screen of 1024 or less, or none at all (0), leaves the area's minimum width as it was.
    if (AScreenWidth <= WideScreen)
        return;
    const int wanted = Scaled(AreaLeft) + pnlPage->sizeHint().width() + Scaled(AreaRight);
    const auto *notes = findChild<QWidget *>(QStringLiteral("grpParagraphs"));
    int width = wanted - (notes ? notes->minimumWidth() : 0) < AScreenWidth ? wanted : 0;
    // At a factor of 1, a page 820 wide asks for 32 + 820 + 41 = 893. In a parent 1000 wide that
    // leaves 107, less than the 168 kept for the notes, so the minimum becomes 1000 - 168 = 832. A
    // parent width of -1 skips this step.
    if (AParentWidth > 0 && AParentWidth - wanted < Scaled(NotesRoom))
        width = std::max(0, AParentWidth - Scaled(NotesRoom));
    sbxPage->setMinimumWidth(width);
}

void TKalmoraCustomizedDocumentModuleForm::FitDocumentArea()
{
    const QScreen *shownOn = screen();
    const QWidget *parent = parentWidget();
    // Until the screen is visible its parent's width says nothing useful, so -1 is passed and only
    // the screen's width decides. showEvent repeats the call once the real width counts.
    FitDocumentArea(shownOn ? shownOn->geometry().width() : 0,
                    isVisible() ? (parent ? parent->width() : width()) : -1);
}

void TKalmoraCustomizedDocumentModuleForm::showEvent(QShowEvent *AEvent)
{
    TKalmoraDocumentModuleForm::showEvent(AEvent);
    FitDocumentArea();
}

QPoint TKalmoraCustomizedDocumentModuleForm::Placement(bool ASameLine, const TCursor &ACursor) const
{
    // A same-line field goes to the right of the previous one, at that one's top. Without a
    // previous position, as directly after a visible heading, where both values are 0, it starts
    // at the left margin like any other, below the lowest control so far or at 86 when nothing has
    // been placed.
    if (ACursor.RightX > 0 && ACursor.TopY > 0 && ASameLine)
        return {ACursor.RightX, ACursor.TopY};
    return {Scaled(21), ACursor.BottomY > 0 ? ACursor.BottomY : Scaled(86)};
}

// ---------------------------------------------------------------------------
// Building

void TKalmoraCustomizedDocumentModuleForm::KCustomModuleFormViewInitialize(QObject *Sender, TKCustomModule *AModule)
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    // The base goes first, because the checks below read the document it has loaded.
    TKalmoraDocumentModuleForm::KCustomModuleFormViewInitialize(Sender, AModule);
    if (edtDescription->isEnabled() && edtDescription->focusPolicy() != Qt::NoFocus)
        edtDescription->setFocus();
    // Cleared before the early return, so a document without a stored ID or a document name does
    // not keep the previous one's fields on screen.
    ClearBody();
    if (LoadedDocumentID() <= 0 || VarToInt(DocumentValue(QStringLiteral("DOCUMENTNAME_ID"))) <= 0)
        return;
    // The dataset is released when this method ends. That works because the controls are filled
    // with copies of its values. Without a dataset the body stays empty.
    std::unique_ptr<TDataSet> detail(OpenQuery(Documentation, QStringLiteral("CUSTOM_DOCUMENTDETAIL"),
                                               {QStringLiteral("DocumentID"), QStringLiteral("CountryID")},
                                               {DocumentID(), 2}));
    if (detail)
        BuildBody(detail.get());
}

void TKalmoraCustomizedDocumentModuleForm::ClearBody()
{
    // The marks go first since they point into FFields, and the controls go before their records
    // because their change handlers hold plain pointers to them.
    FModified.clear();
    for (const auto &f : FFields) {
        delete f->Control.data();
        delete f->Caption.data();
    }
    FFields.clear();
    // What the body built besides its records' controls (the underlines).
    for (QWidget *child : pnlBody->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        delete child;
    ForgetChange(KalmoraCustomizedDocumentModuleLocal::FieldsSet);
    const QMargins margins = PageLayout()->contentsMargins();
    // Grow only ever enlarges the panel, so its size must be set back here or a small document
    // would inherit the extent of a large one.
    FPanel = QSize(pnlPage->minimumWidth() - margins.left() - margins.right(), BodyOrigin());
    pnlBody->setFixedSize(FPanel.width(), 0);
}

void TKalmoraCustomizedDocumentModuleForm::BuildBody(TDataSet *ADetail)
{
    pnlBody->setUpdatesEnabled(false);
    // While this is set, MarkModified ignores the change events that filling the controls may
    // raise, and SetDocumentReadOnly leaves the half-built fields alone.
    FBuilding = true;
    // Runs on every way out, including an exception from a record, so the body cannot stay frozen
    // or stuck in the building state. A freshly loaded body starts without changes.
    const TFinally done{[this] {
        FBuilding = false;
        FModified.clear();
        ForgetChange(KalmoraCustomizedDocumentModuleLocal::FieldsSet);
        pnlBody->setUpdatesEnabled(true);
    }};
    ClearBody();
    // Must come before the records: FinishGrid and AddPlainField read FLocked when they decide
    // whether a control can be edited.
    FLocked = ComputeLock();
    TCursor cursor;
    if (ADetail && ADetail->Active()) {
        for (ADetail->First(); !ADetail->Eof(); ADetail->Next())
            AddRecord(TRecord(ADetail), cursor);
    }
    // A table is normally finished by whatever follows it. The last one has no successor, so it is
    // sized and shown here, before SizeBody takes the final panel size.
    FinishGrid(cursor);
    SizeBody();
    FitDocumentArea();
}

// Locked: either side complete and signed; an old document without the edit
// right; another provider's document without the right to work on it. The
// provider is the stored one: a provider picked and not yet saved locks
// nothing, so the page keeps what is typed and the pick can be taken back
// (a new document's save refuses another provider).
bool TKalmoraCustomizedDocumentModuleForm::ComputeLock() const
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    // The status shown in the two boxes counts here, not the stored one, so a "C" on either side
    // locks the page.
    if (cbxPrimaryStatus->AsValue() == QLatin1String("C") || cbxSecondaryStatus->AsValue() == QLatin1String("C"))
        return true;
    if (!NewDoc() && !Granted(ModuleID, KALMORA_PERMISSION_EDIT))
        return true;
    TDataSet *document = dsDocument->DataSet();
    TField *stored = document && !document->IsEmpty() ? document->FindField(QStringLiteral("PROVIDER_ID")) : nullptr;
    // An empty or missing provider counts as 0 and does not lock. With 7 stored and a user whose
    // provider is 9, the page is locked unless that user holds the right to other providers'
    // documents. A user without a provider has 0 and is treated the same way.
    const int provider = stored && !stored->IsNull() ? stored->AsInteger() : 0;
    const int own = LoginUser() ? LoginUser()->ProviderID() : 0;
    return provider >= 1 && provider != own && !Granted(OtherProvidersRight, KALMORA_PERMISSION_ACCESS);
}

void TKalmoraCustomizedDocumentModuleForm::AddRecord(const TRecord &ARecord, TCursor &ACursor)
{
    // Sections, tables and rows are recognised by a change of ID from the record before, so the
    // records must come grouped. A section that returned after another one would get a second
    // heading. A table ID of 0 means a plain field.
    if (ARecord.SectionID != ACursor.Section)
        AddSection(ARecord, ACursor);
    if (ARecord.TableID != 0)
        AddTableCell(ARecord, ACursor);
    else
        AddPlainField(ARecord, ACursor);
}

std::unique_ptr<TKalmoraCustomDocumentField>
TKalmoraCustomizedDocumentModuleForm::NewField(TKalmoraCustomDocumentField::TKind AKind, int AID, int ASection,
                                               bool AReadOnly) const
{
    auto field = std::make_unique<TKalmoraCustomDocumentField>();
    field->Kind = AKind;
    field->ID = AID;
    // The document ID is fixed when the body is built, and SendField sends to that ID rather than
    // to whatever DocumentID() answers at that time.
    field->DocumentID = DocumentID();
    field->SectionID = ASection;
    field->ReadOnly = AReadOnly;
    return field;
}

void TKalmoraCustomizedDocumentModuleForm::AddSection(const TRecord &ARecord, TCursor &ACursor)
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    // A table still open from the section before must be sized first, as its height sets the
    // BottomY this heading is placed under.
    FinishGrid(ACursor);
    ACursor.Section = ARecord.SectionID;
    // Forgetting the table makes a table with the same ID in the new section open a grid of its
    // own.
    ACursor.Table = ACursor.Row = -1;
    auto field = NewField(TKalmoraCustomDocumentField::TKind::Section, ARecord.SectionID, -1, true);
    auto *heading = new QLabel(ARecord.SectionLabel, pnlBody);
    heading->setObjectName(QStringLiteral("pnlSection%1").arg(ARecord.SectionID));
    heading->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    heading->setFrameShape(QFrame::Box);
    heading->setAutoFillBackground(true);
    QPalette face = heading->palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    face.setColor(QPalette::WindowText, Qt::black);
    heading->setPalette(face);
    QFont font = KalmoraGlobalResources ? KalmoraGlobalResources->SystemFont() : this->font();
    Style(font, ARecord.SectionBold, ARecord.SectionUnderline, ARecord.SectionItalic);
    heading->setFont(font);
    const int top = ACursor.BottomY > 0 ? ACursor.BottomY : Scaled(86);
    Place(heading, QRect(Scaled(21), top, FPanel.width() - Scaled(42), Scaled(23)));
    field->Control = heading;
    FFields.push_back(std::move(field));
    // A section without a label keeps its record but shows no heading and leaves the cursor alone,
    // so its fields continue right where the previous section stopped, even on the same line.
    if (ARecord.SectionLabel.trimmed().isEmpty()) {
        heading->hide();
        return;
    }
    heading->show();
    // Zero fails the test in Placement, so the first field under a heading starts at the left
    // margin even when it is marked as same-line. For a first heading at 86 with height 23, the
    // next position is 86 + 23 + 10 = 119.
    ACursor.TopY = ACursor.RightX = 0;
    ACursor.BottomY = DocumentRect(heading).bottom() + 1 + Scaled(10);
    Grow(heading);
}

QLabel *TKalmoraCustomizedDocumentModuleForm::CreateCaption(const QString &AText, const QString &ABold,
                                                            const QString &AUnderline, const QString &AItalic,
                                                            bool ASameLine, TCursor &ACursor)
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    auto *label = new QLabel(AText, pnlBody);
    QFont font = KalmoraGlobalResources ? KalmoraGlobalResources->SystemFont() : this->font();
    Style(font, ABold, AUnderline, AItalic);
    label->setFont(font);
    label->adjustSize();
    const QPoint at = Placement(ASameLine, ACursor);
    Place(label, QRect(at, label->size()));
    label->show();
    // Remembers the caption's top, not the control's, so that a same-line neighbour lines up
    // caption with caption.
    ACursor.TopY = at.y();
    return label;
}

void TKalmoraCustomizedDocumentModuleForm::OpenTable(const TRecord &ARecord, TCursor &ACursor)
{
    FinishGrid(ACursor);
    ACursor.Table = ARecord.TableID;
    ACursor.Row = ACursor.RowIndex = -1;
    auto field = NewField(TKalmoraCustomDocumentField::TKind::Table, ARecord.TableID, ACursor.Section, ARecord.ReadOnly);
    QLabel *caption = CreateCaption(ARecord.TableCaption, ARecord.TableBold, ARecord.TableUnderline, ARecord.TableItalic,
                                    ARecord.SameLine, ACursor);
    auto *grid = new TKGrid(pnlBody);
    grid->setObjectName(QStringLiteral("grdTable%1").arg(ARecord.TableID));
    grid->SetOptions({kgoGrid, kgoHeader, kgoUseDefaultValues});
    grid->SetStyle(gstTables);
    grid->SetHeaderSize(Scaled(23));
    grid->SetRowHeight(Scaled(23));
    grid->TrueString = QStringLiteral("Y");
    grid->FalseString = QStringLiteral("N");
    if (KalmoraGlobalResources)
        grid->setFont(KalmoraGlobalResources->SystemFont());
    // Stays open while the records fill the grid; the matching EndUpdate is in FinishGrid, so each
    // opened table has to pass through there.
    grid->BeginUpdate();
    const QRect label = DocumentRect(caption);
    // Only the left and top of this rectangle last. FinishGrid replaces the size once the columns
    // and rows are known.
    Place(grid, QRect(label.left(), label.top() + Scaled(15), Scaled(92), Scaled(23)));
    auto *description = grid->AddColumn<TKTextColumn>();
    description->Header()->SetCaption(ARecord.FieldLabel);
    description->SetWidth(ARecord.FieldWidth >= 1 ? Scaled(ARecord.FieldWidth) : Scaled(92));
    description->SetOptions({kcoCanClick, kcoShowTextFitHint});
    grid->SetFixedCols(1);
    caption->setBuddy(grid);
    field->Control = grid;
    field->Caption = caption;
    // The 0 stands for the description column, so that an index in ColumnFields equals the column
    // number in the grid. Both lists must keep growing together.
    field->ColumnFields << 0;
    // The record lives on the heap, so this pointer stays valid after ownership moves into
    // FFields. An edit in any cell marks the whole table, and SendField then sends all its value
    // cells.
    TKalmoraCustomDocumentField *record = field.get();
    grid->OnAfterEdit = [this, record](QObject *, int, int, const QString &) { MarkModified(record); };
    FFields.push_back(std::move(field));
    ACursor.Grid = grid;
    ACursor.TableField = record;
}

void TKalmoraCustomizedDocumentModuleForm::AddTableColumn(const TRecord &ARecord, TKGrid *AGrid)
{
    TKCustomColumn *column = nullptr;
    // "D" gives a drop-down list, "X" a check box and "M" a date; every other type becomes a text
    // column.
    if (ARecord.FieldType == QLatin1String("D")) {
        using namespace KalmoraCustomizedDocumentModuleLocal;
        auto *combo = AGrid->AddColumn<TKComboBoxColumn>();
        combo->SetItems(DropDownItems(ARecord.DropDownText));
        combo->SetItemHeight(Scaled(18));
        combo->DropDownHighlightColor = ListColour;
        combo->DropDownBorderColor = ListColour;
        combo->DropdownColor = ThemeWindowColor;
        column = combo;
    } else if (ARecord.FieldType == QLatin1String("X")) {
        auto *check = AGrid->AddColumn<TKCheckBoxColumn>();
        if (KalmoraGlobalResources)
            check->SetImages(KalmoraGlobalResources->imgCheckBoxes);
        check->CheckImageIndex = 2;
        check->SetAlignment(taCenter);
        check->Header()->SetAlignment(taCenter);
        column = check;
    } else if (ARecord.FieldType == QLatin1String("M")) {
        column = AGrid->AddColumn<TKDateColumn>();
    } else {
        // A cell's text is stored in a value of at most 4000 characters, as a field's is.
        column = AGrid->AddColumn<TKTextColumn>();
        column->SetMaxLength(4000);
    }
    column->SetWidth(ARecord.FieldWidth >= 1 ? Scaled(ARecord.FieldWidth) : Scaled(column->DefaultWidth()));
    // Whether a column can be edited comes from its own record in the table's first row. The grid
    // as a whole can still be read-only, which FinishGrid decides from the table's first record,
    // the lock and the user's right.
    TKColumnOptions options{kcoCanClick, kcoShowTextFitHint};
    if (!ARecord.ReadOnly)
        options.Include(kcoCanEdit);
    column->SetOptions(options);
    column->Header()->SetCaption(ARecord.FieldLabel);
}

void TKalmoraCustomizedDocumentModuleForm::AddTableCell(const TRecord &ARecord, TCursor &ACursor)
{
    if (ARecord.TableID != ACursor.Table)
        OpenTable(ARecord, ACursor);
    TKGrid *grid = ACursor.Grid;
    TKalmoraCustomDocumentField *table = ACursor.TableField;
    if (!grid || !table)
        return;
    // A new row ID starts a grid row, and the record that starts it also supplies the text of the
    // description column. RowIDs grows with the grid, so row n of the grid always belongs to
    // RowIDs[n].
    if (ARecord.RowID != ACursor.Row) {
        ACursor.Row = ARecord.RowID;
        ++ACursor.RowIndex;
        grid->AddRow(1, nullptr, false);
        table->RowIDs << ARecord.RowID;
        grid->SetCells(0, grid->RowCount() - 1, ARecord.FieldValue);
    }
    // Such a record carries only the row's description and has no cell of its own.
    if (ARecord.FieldID <= 0)
        return;
    // Only the first row names the columns.
    if (ACursor.RowIndex < 1) {
        AddTableColumn(ARecord, grid);
        table->ColumnFields << ARecord.FieldID;
    }
    // The search starts at 1 to skip the 0 of the description column. A field that did not appear
    // in the first row has no column, so its value in later rows is not shown.
    const int col = table->ColumnFields.indexOf(ARecord.FieldID, 1);
    if (col < 1)
        return;
    QString value = ARecord.FieldValue;
    // A stored day number would otherwise appear in the cell as a bare number. A value that is no
    // date leaves the cell empty.
    if (dynamic_cast<TKDateColumn *>(grid->Columns()->GetItem(col))) {
        const QDate date = KalmoraCustomizedDocumentModuleLocal::StoredDate(value);
        value = date.isValid() ? FieldFormat::DisplayDate(date) : QString();
    }
    grid->SetCells(col, grid->RowCount() - 1, value);
}

void TKalmoraCustomizedDocumentModuleForm::FinishGrid(TCursor &ACursor)
{
    TKGrid *grid = ACursor.Grid;
    if (!grid)
        return;
    TKalmoraCustomDocumentField *table = ACursor.TableField;
    // Cleared at once, so a second call does nothing. Callers can therefore finish the grid
    // without knowing whether one is open.
    ACursor.Grid = nullptr;
    ACursor.TableField = nullptr;
    grid->ReadOnly = !(Granted(KalmoraCustomizedDocumentModuleLocal::ModuleID, KALMORA_PERMISSION_EDIT) && table
                       && !table->ReadOnly && !FLocked);
    const int rows = grid->RowCount();
    int width = 0;
    for (int i = 0; i < grid->Columns()->Count(); ++i)
        width += grid->Columns()->GetItem(i)->Width() + 2;
    const QRect at = DocumentRect(grid);
    // Each column takes its width plus 2. The height is the header, the rows, one pixel per row
    // and 2 more: three rows at a factor of 1 give 69 + 23 + 3 + 2 = 97, so the table shows all
    // rows without scrolling.
    Place(grid, QRect(at.left(), at.top(), width, rows * Scaled(23) + Scaled(23) + rows + 2));
    if (TKCustomColumn *first = grid->Columns()->GetItem(0))
        first->SetOptions(first->Options() + kcoAutoSize);
    grid->show();
    const QRect placed = DocumentRect(grid);
    ACursor.RightX = placed.right() + 1 + Scaled(10);
    // The maximum keeps the bottom below the tallest control of a line. A short edit placed beside
    // a tall table must not pull the next line up into that table.
    ACursor.BottomY = std::max(ACursor.BottomY, placed.bottom() + 1 + Scaled(10));
    grid->EndUpdate();
    Grow(grid);
}

void TKalmoraCustomizedDocumentModuleForm::AddPlainField(const TRecord &ARecord, TCursor &ACursor)
{
    FinishGrid(ACursor);
    TRecord record = ARecord;
    // Rich text is edited and saved as plain text.
    if (record.FieldType == QLatin1String("RV")) {
        record.FieldValue = RtfToText(record.FieldValue, KalmoraCustomizedDocumentModuleLocal::RichTextWidth);
        record.FieldType = QStringLiteral("L");
    }
    QLabel *caption = nullptr;
    // Types "A" and "X" show their label themselves, so a separate caption would repeat it.
    if (record.FieldType != QLatin1String("A") && record.FieldType != QLatin1String("X"))
        caption = CreateCaption(KalmoraCustomizedDocumentModuleLocal::OneLine(record.FieldLabel), record.FieldBold,
                                record.FieldUnderline, record.FieldItalic, record.SameLine, ACursor);
    auto field = NewField(TKalmoraCustomDocumentField::TKind::Field, record.FieldID, ACursor.Section, record.ReadOnly);
    field->FieldType = record.FieldType;
    field->Caption = caption;
    TKalmoraCustomDocumentField *added = field.get();
    FFields.push_back(std::move(field));
    // The grid was closed above. If the table's ID were kept, a later record of the same table
    // would find no open grid and be dropped; with -1 it opens a new one.
    ACursor.Table = ACursor.Row = -1;
    QWidget *control = CreateInput(record, caption, ACursor, added);
    added->Control = control;
    if (caption)
        caption->setBuddy(control);
    // Applied before the control is shown, using the lock that BuildBody worked out beforehand.
    ApplyControlLock(*added, FLocked);
    control->show();
    const QRect placed = DocumentRect(control);
    ACursor.RightX = placed.right() + 1 + Scaled(10);
    ACursor.BottomY = std::max(ACursor.BottomY, placed.bottom() + 1 + Scaled(10));
    Grow(control);
}

// The control of a plain field, placed, filled and tracked.
QWidget *TKalmoraCustomizedDocumentModuleForm::CreateInput(const TRecord &ARecord, QLabel *ACaption, TCursor &ACursor,
                                                           TKalmoraCustomDocumentField *AField)
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    const QString &type = ARecord.FieldType;
    // A designed width of 1 or more is scaled here, while the default must be passed in already
    // scaled.
    const auto width = [&](int ADefault) { return ARecord.FieldWidth >= 1 ? Scaled(ARecord.FieldWidth) : ADefault; };
    const QRect below = ACaption ? DocumentRect(ACaption) : QRect();
    // Only types with a caption use this point; the check box and the design text have none and
    // return before it matters.
    const QPoint under(below.left(), below.top() + Scaled(15));
    const auto track = [this, AField] { MarkModified(AField); };
    QFont font = KalmoraGlobalResources ? KalmoraGlobalResources->SystemFont() : this->font();
    if (type == QLatin1String("X") || type == QLatin1String("A"))
        return CreateMark(ARecord, ACursor, font, track);
    if (type == QLatin1String("D"))
        return CreateDropDown(ARecord, under, font, track);
    if (type == QLatin1String("L")) {
        auto *memo = new TKMemo(pnlBody);
        memo->setFont(font);
        memo->SetScrollBars(TScrollStyle::ssVertical);
        memo->SetMaxLength(4000);
        memo->SetAsValue(ARecord.FieldValue);
        // Four minimum lines give 5 x 13 = 65 pixels at a factor of 1, one line being added as
        // reserve. Without a minimum the box gets 9 lines, or 117 pixels.
        const int lines = ARecord.MinLines > 0 ? ARecord.MinLines + 1 : 9;
        Place(memo, QRect(under, QSize(width(Scaled(MemoWidth)), lines * Scaled(LineHeight))));
        // Attached after the value is set, so filling the box is not taken for an edit.
        memo->OnChange = [track](QObject *) { track(); };
        return memo;
    }
    if (type == QLatin1String("M")) {
        auto *date = new TKCalendarEdit(pnlBody);
        date->setFont(font);
        date->CalendarColors().TitleBackColor = ListColour;
        date->CalendarColors().SelectedBackColor = ListColour;
        const QDate stored = StoredDate(ARecord.FieldValue);
        // A value that cannot be read as a date leaves the box empty instead of showing a wrong
        // day.
        if (stored.isValid())
            date->SetAsDate(stored);
        Place(date, QRect(under, QSize(width(Scaled(EditWidth)), Scaled(EditHeight))));
        date->OnChange = [track](QObject *) { track(); };
        return date;
    }
    auto *edit = new TKTextEdit(pnlBody);
    edit->setFont(font);
    edit->SetMaxLength(4000);
    edit->SetAsValue(ARecord.FieldValue);
    Place(edit, QRect(under, QSize(width(Scaled(EditWidth)), Scaled(EditHeight))));
    if (type == QLatin1String("T")) {
        // Only a line under the text.
        edit->SetBorderStyle(TKEditBorderStyle::bsNone);
        auto *line = new QFrame(pnlBody);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Plain);
        const QRect r = DocumentRect(edit);
        // bottom() is the last pixel row inside the edit, so the line overlaps it; being created
        // later, it lies on top. No record points at the line, which is why ClearBody also removes
        // the body's remaining children.
        Place(line, QRect(r.left(), r.bottom(), r.width(), 1));
        line->show();
    }
    edit->OnChange = [track](QObject *) { track(); };
    return edit;
}

// A check box ("X") or a text of the design ("A"), at the cursor or on the
// same line as the field before.
QWidget *TKalmoraCustomizedDocumentModuleForm::CreateMark(const TRecord &ARecord, TCursor &ACursor, const QFont &AFont,
                                                          const std::function<void()> &ATrack)
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    const QString &type = ARecord.FieldType;
    const auto width = [&](int ADefault) { return ARecord.FieldWidth >= 1 ? Scaled(ARecord.FieldWidth) : ADefault; };
    QFont font = AFont;
    Style(font, ARecord.FieldBold, ARecord.FieldUnderline, ARecord.FieldItalic);
    const QPoint at = Placement(ARecord.SameLine, ACursor);
    // A same-line field after this one goes to its top.
    ACursor.TopY = at.y();
    // The box shows its label on one line and is set before its signal is connected, so loading a
    // checked value marks nothing.
    if (type == QLatin1String("X")) {
        auto *box = new QCheckBox(OneLine(ARecord.FieldLabel), pnlBody);
        box->setFont(font);
        box->setChecked(Flag(ARecord.FieldValue));
        Place(box, QRect(at, QSize(width(Scaled(CheckWidth)), Scaled(CheckHeight))));
        connect(box, &QCheckBox::toggled, this, ATrack);
        return box;
    }
    auto *label = new QLabel(ARecord.FieldLabel, pnlBody);
    label->setFont(font);
    label->adjustSize();
    const int lines = int(ARecord.FieldLabel.split(QLatin1Char('\n')).size());
    // A text with line breaks gets one line of reserve: three lines give 13 x 4 = 52 pixels at a
    // factor of 1. A single line keeps its natural height. Wrapping is on only when the design
    // gives a width to wrap at.
    const QSize size(ARecord.FieldWidth > 0 ? Scaled(ARecord.FieldWidth) : label->width(),
                     lines > 1 ? Scaled(LineHeight) * (lines + 1) : label->height());
    label->setWordWrap(ARecord.FieldWidth > 0);
    Place(label, QRect(at, size));
    return label;
}

// A drop-down list of the design's choices under its caption.

QWidget *TKalmoraCustomizedDocumentModuleForm::CreateDropDown(const TRecord &ARecord, const QPoint &AUnder, const QFont &AFont,
                                                              const std::function<void()> &ATrack)
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    auto *combo = new TKComboBox(pnlBody);
    combo->setFont(AFont);
    combo->SetStyle(kbsDropdownList);
    combo->SetItems(DropDownItems(ARecord.DropDownText));
    combo->SetItemHeight(Scaled(18));
    combo->SetItemHighlightColor(ListColour);
    combo->SetDropdownBorderColor(ListColour);
    combo->SetDropdownColor(ThemeWindowColor);
    combo->SetDropdownWidth(0);
    combo->SetAsValue(ARecord.FieldValue);
    Place(combo, QRect(AUnder, QSize(ARecord.FieldWidth > 0 ? Scaled(ARecord.FieldWidth) : ComboWidth,
                                     Scaled(EditHeight))));
    // Both events are tracked. If one choice raises both, nothing is doubled, because MarkModified
    // lists a field once.
    combo->OnListItemChange = [ATrack](QObject *, const QString &) { ATrack(); };
    combo->OnChange = [ATrack](QObject *) { ATrack(); };
    return combo;
}

// ---------------------------------------------------------------------------
// Read-only rules

// A value the design marks read-only stays read-only whatever the page's
// lock does: it is never sent, so it must never look editable.
void TKalmoraCustomizedDocumentModuleForm::ApplyControlLock(TKalmoraCustomDocumentField &AField, bool ADocumentReadOnly)
{
    QWidget *control = AField.Control;
    if (!control || AField.Kind == TKalmoraCustomDocumentField::TKind::Section)
        return;
    // Any one of the three reasons is enough: the page's lock, the design's mark or a missing edit
    // right. Opening the page therefore never opens a field the design marks as read-only.
    const bool readOnly = ADocumentReadOnly || AField.ReadOnly
                          || !Granted(KalmoraCustomizedDocumentModuleLocal::ModuleID, KALMORA_PERMISSION_EDIT);
    if (auto *grid = qobject_cast<TKGrid *>(control))
        grid->ReadOnly = readOnly;
    else if (auto *edit = qobject_cast<TKCustomEdit *>(control))
        edit->SetReadOnly(readOnly);
    else if (auto *box = qobject_cast<QCheckBox *>(control))
        box->setEnabled(!readOnly);
}

void TKalmoraCustomizedDocumentModuleForm::SetDocumentReadOnly(bool Value)
{
    // A request to open the page cannot override the lock: with Value false, the page still stays
    // read-only while ComputeLock says so.
    const bool readOnly = Value || ComputeLock();
    TKalmoraDocumentModuleForm::SetDocumentReadOnly(readOnly);
    // The fields are only partly built at this point and take their state from FLocked, which
    // BuildBody has already set, so it must not be changed midway.
    if (FBuilding)
        return;
    FLocked = readOnly;
    for (const auto &f : FFields)
        ApplyControlLock(*f, readOnly);
}

bool TKalmoraCustomizedDocumentModuleForm::AcceptStatus(bool AProvider, const QString &ACode)
{
    // The base is asked only when the goals are not missing, so a refusal here ends the matter
    // without any step of the base.
    return !TodaysGoalsMissing(ACode) && TKalmoraDocumentModuleForm::AcceptStatus(AProvider, ACode);
}

// ---------------------------------------------------------------------------
// Saving

void TKalmoraCustomizedDocumentModuleForm::MarkModified(TKalmoraCustomDocumentField *AField)
{
    // Filling the controls and updating the form are not edits by the user.
    if (FBuilding || !AField || IsUpdating())
        return;
    // A field is listed once however often it changes, in the order of first edits. The value
    // itself is not kept here; SendField reads it from the control when it sends.
    if (!FModified.contains(AField))
        FModified << AField;
    // The values are no dataset of their own: an empty stand-in under their
    // name lets the form count them among its changes, so a save or a send
    // that fails to take them reports it and keeps them marked.
    if (!DataSetByName(KalmoraCustomizedDocumentModuleLocal::FieldsSet))
        AddDataSet(KalmoraCustomizedDocumentModuleLocal::FieldsSet, new TMemTable(this));
    MarkChanged(KalmoraCustomizedDocumentModuleLocal::FieldsSet);
}

void TKalmoraCustomizedDocumentModuleForm::BeforeApply(const QString &ADataSetName, bool &AAllow)
{
    // A cell being edited counts as entered.
    if (ADataSetName.isEmpty())
        for (const auto &f : FFields)
            if (auto *grid = qobject_cast<TKGrid *>(f->Control.data()); grid && !f->ReadOnly)
                grid->ApplyEditing();
    // Called after the open cells were taken over, so their changes are already marked when the
    // base looks at the save.
    TKalmoraDocumentModuleForm::BeforeApply(ADataSetName, AAllow);
}

void TKalmoraCustomizedDocumentModuleForm::ApplyDataSet(const QString &ADataSetName, TDataSet *ADataSet, bool &AHandled)
{
    // The values go one by one once the document record is saved.
    if (ADataSetName == KalmoraCustomizedDocumentModuleLocal::FieldsSet) {
        AHandled = true;
        return;
    }
    TKalmoraDocumentModuleForm::ApplyDataSet(ADataSetName, ADataSet, AHandled);
}

// The values go once the document record reached the server: the end of a
// failed save is reported as allowed too, and the marks the failed dataset
// keeps tell it apart. Values not sent keep the screen marked as changed.
void TKalmoraCustomizedDocumentModuleForm::AfterApply(const QString &ADataSetName, bool AAllowed)
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    TKalmoraDocumentModuleForm::AfterApply(ADataSetName, AAllowed);
    // An empty name stands for the end of the whole save; the ends of single data sets need
    // nothing here.
    if (!ADataSetName.isEmpty())
        return;
    // Remaining marks mean that some data set was not stored, so the values wait. Whatever is
    // still listed afterwards, through a failure here or earlier, marks the screen as changed
    // again, so the next save tries once more.
    if (AAllowed && !IsModified())
        SendFieldValues();
    if (!FModified.isEmpty())
        MarkChanged(FieldsSet);
}

// Each changed value goes on its own. A failed call stops the walk: what
// was sent stays saved and the rest waits for the next save.
void TKalmoraCustomizedDocumentModuleForm::SendFieldValues()
{
    // A locked page takes no values, whatever reached its controls (signing
    // sends them first). What was typed while it was open goes with the save
    // that stored the document, also when that save gave it to another
    // provider.
    if (FLocked) {
        FModified.clear();
        return;
    }
    while (!FModified.isEmpty()) {
        TKalmoraCustomDocumentField *field = FModified.first();
        // A field that is read-only or whose control is gone is taken off the list without being
        // sent, or the loop would never get past it.
        if (field->Control && !field->ReadOnly) {
            try {
                SendField(*field);
            } catch (const std::exception &e) {
                TellFailure(e);
                return;
            }
        }
        // Removed only after a successful send. With A, B and C changed and a failure at B, A is
        // done while B and C stay listed, and the next save starts with B.
        FModified.removeFirst();
    }
}

void TKalmoraCustomizedDocumentModuleForm::SendField(const TKalmoraCustomDocumentField &AField)
{
    using namespace KalmoraCustomizedDocumentModuleLocal;
    const auto send = [&](int AFieldID, int ATableID, int ARowID, const QString &AValue) {
        // The answer is not used, but it must be taken and released. A failure reaches
        // SendFieldValues as an exception, which stops the walk.
        std::unique_ptr<TDataSet> answer(OpenQuery(
            Documentation, QStringLiteral("SetFieldValue"),
            {QStringLiteral("DocumentID"), QStringLiteral("SectionID"), QStringLiteral("FieldID"),
             QStringLiteral("TableID"), QStringLiteral("RowID"), QStringLiteral("Value")},
            {AField.DocumentID, AField.SectionID, AFieldID, ATableID, ARowID, AValue}));
    };
    QWidget *control = AField.Control;
    if (auto *grid = qobject_cast<TKGrid *>(control)) {
        // Each value cell goes in a call of its own: three rows with two value columns make 6
        // calls. If one fails, the table stays marked and all of its cells are sent again next
        // time. The bounds on RowIDs and ColumnFields keep a cell without a known row or field
        // from being sent; column 0, the description, is skipped.
        for (int row = 0; row < grid->RowCount() && row < AField.RowIDs.size(); ++row)
            for (int col = 1; col < grid->Columns()->Count() && col < AField.ColumnFields.size(); ++col) {
                TKCustomColumn *column = grid->Columns()->GetItem(col);
                QString value = grid->GetCells(col, row).trimmed();
                if (dynamic_cast<TKCheckBoxColumn *>(column)) {
                    // Only the grid's TrueString, "Y" in either case, counts as checked. An empty
                    // cell is sent as unchecked.
                    value = BoolToYN(value.compare(grid->TrueString, Qt::CaseInsensitive) == 0);
                } else if (dynamic_cast<TKDateColumn *>(column)) {
                    QDateTime when;
                    // A cell that is empty or cannot be read as a date is sent as an empty value,
                    // which clears the stored one.
                    value = !value.isEmpty() && TKDateColumn::ReadDateTime(value, when) && when.isValid()
                                ? FieldFormat::DisplayDate(when.date())
                                : QString();
                }
                send(AField.ColumnFields.at(col), AField.ID, AField.RowIDs.at(row), value);
            }
        return;
    }
    QString value;
    // Tested before the general edit, so that a date goes as a day number rather than as the text
    // shown. Rounding yields a whole number, the form StoredDate reads first; no date goes as an
    // empty value.
    if (auto *date = qobject_cast<TKCalendarEdit *>(control)) {
        const QDate day = date->AsDate();
        value = day.isValid() ? QString::number(qRound64(DateToDayNumber(day))) : QString();
    } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
        value = BoolToYN(box->isChecked());
    } else if (auto *edit = qobject_cast<TKCustomEdit *>(control)) {
        value = edit->AsValue().trimmed();
    } else {
        // A text of the design is a label and has no value to send.
        return;
    }
    // -1 for the table and the row tells the server call that the value belongs to a plain field.
    send(AField.ID, -1, -1, value);
}

// ---------------------------------------------------------------------------
// Printing and the note assistant

void TKalmoraCustomizedDocumentModuleForm::PrintCustomDocument()
{
    // A refused save prints nothing: the print would be of the stored values.
    if (!SendChanges())
        return;
    // The ID is read after the save. The list pairs the document with its document name, so
    // document 512 with name 7 is passed as "512=7".
    if (DocumentID() > 0)
        PrintDocuments(QStringLiteral("%1=%2").arg(DocumentID()).arg(VarToInt(DocumentValue(QStringLiteral("DOCUMENTNAME_ID")))),
                       KalmoraComboAsValue(cbxIncidents), ClientID());
}

// The assistant writes on the server and the screen reloads what it wrote:
// it runs only on a document this user may change, once what the screen
// holds has been saved.
bool TKalmoraCustomizedDocumentModuleForm::AssistantAllowed() const
{
    // FLocked covers the signed states, the rights and the provider as of the last build or lock
    // change. The document's own STATUS is checked in addition, since it can be "C" independently
    // of the two status boxes.
    return DocumentID() > 0 && !FLocked && VarToStr(DocumentValue(QStringLiteral("STATUS"))) != QLatin1String("C");
}

void TKalmoraCustomizedDocumentModuleForm::DictateDocument()
{
    // The order matters: the permission is checked first, so that a refused dictation saves
    // nothing, and the save comes before the dictation, because the reload afterwards would
    // otherwise discard what was typed.
    if (!AssistantAllowed() || !SendChanges())
        return;
    const int id = DocumentID();
    if (id <= 0 || !KalmoraCustomResources)
        return;
    TKalmoraNoteAssistant assistant(*KalmoraCustomResources);
    // The assistant wrote into the document on the server: show what it wrote.
    if (assistant.DictateInto(TKalmoraNoteAssistant::Document, id) && Module())
        Module()->Update();
}

namespace KalmoraCustomizedDocumentModuleLocal {
// A constant at namespace scope, so its constructor runs when the program starts and nothing has
// to call it.
const TKalmoraModuleRegistrar<TKalmoraCustomizedDocumentModule> Registrar;
} // namespace KalmoraCustomizedDocumentModuleLocal
