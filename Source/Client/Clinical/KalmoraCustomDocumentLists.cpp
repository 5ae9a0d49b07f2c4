/*
 * Runs four editable lists from which custom documents are composed: document names, sections,
 * tables and fields. Each list is described by a TKalmoraCodeTable that is built once and handed
 * to its form. The shared base form asks before deleting and can add one extra action, which saves
 * pending edits before it opens a layout dialog on the current row. The field list also keeps its
 * sort order and search in the module's contexts, so LoadList, HeaderClicked and Search all work
 * from the same state. SetupFields and EditCaption write straight to the data set and then call
 * MarkChanged, so that the edit is saved.
 */
#include "KalmoraCustomDocumentLists.h"

#include "KalmoraDocumentDesignDialogs.h"

#include "DB.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "KalmoraClasses.User.h"
#include "Shell/KalmoraCommentDialog.h"
#include "Shell/KalmoraModule.h"
#include "StringList.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"
#include "Catalogue/KalmoraModules.h"

#include <QEvent>
#include <QLineEdit>

namespace KalmoraCustomDocumentListsLocal {

using K = TKalmoraCodeColumnKind;

constexpr int DesignModule = KalmoraScreens::DocumentNames;
const char *const Documentation = KalmoraServiceNames::Documentation;

const TKalmoraCodeTableColumn IDColumn{"ID", "#", K::ReadOnly};
const TKalmoraCodeTableColumn DescriptionColumn{"DESCRIPTION", "Description", K::Text, 128};
// Appended to the section, table and field lists. Document names go without them, so code that
// styles these columns has to cope with their absence.
const QList<TKalmoraCodeTableColumn> StyleColumns{
    {"BOLD", "B", K::Check}, {"UNDER_LINE", "U", K::Check}, {"ITALIC", "I", K::Check}};
// "FIELD=value" lines for new rows, one for each entry of StyleColumns; the two lists have to be
// kept in step.
const QStringList StyleDefaults{QStringLiteral("BOLD=N"), QStringLiteral("UNDER_LINE=N"), QStringLiteral("ITALIC=N")};

// Fills in what the four lists have in common, such as the Documentation service, the hidden print
// action and deletion by shortcut. A caller supplies only the query, the data set, the table and
// sequence names, the columns and the defaults.
TKalmoraCodeTable DesignTable(const char *AQuery, const char *ADataSet, const char *ATag, const char *ASequence,
                              QList<TKalmoraCodeTableColumn> AColumns, QStringList ADefaults)
{
    return TKalmoraCodeTable{Documentation, AQuery, false, ADataSet, ATag, ASequence, "", "", 0,
                             TKalmoraCodePrint::Hidden, TKalmoraCodeDeleteKey::Shortcut, std::move(AColumns),
                             std::move(ADefaults), {}};
}

// The input kinds first, then the codes the server fills from the record,
// in the order the Type column offers them.
const char *const FieldTypes[][2] = {
    {"D", "Type: Drop down"}, {"S", "Type: Single line text"}, {"L", "Type: Multiple lines text"},
    {"A", "Type: Label"}, {"X", "Type: Check box"}, {"M", "Type: Date"}, {"T", "Type: Signature line"},
    {"CF", "Client: \"First name\""}, {"CL", "Client: \"Last name\""}, {"B", "Client: \"Birth date\""},
    {"E", "Client: \"Gender\""}, {"G", "Client: \"Age\""}, {"Z", "Client: \"Address\""},
    {"H", "Client: \"Home phone#\""}, {"W", "Client: \"Work phone#\""}, {"O", "Client: \"Other phone#\""},
    {"HE", "Client: \"Home email\""}, {"U", "Client: \"Marital status\""}, {"F", "Client: \"File#\""},
    {"N", "Client: \"Health#\""}, {"K", "Client: \"Occupation\""}, {"LN", "Client: \"Language\""},
    {"EL", "Client: \"Emergency contact last name\""}, {"EF", "Client: \"Emergency contact first name\""},
    {"EP", "Client: \"Emergency contact phone\""}, {"Y", "Client: \"Date of Injury\""},
    {"J", "Client: \"Date of Assessment\""}, {"Q", "Client: \"Date of Discharge\""},
    {"I", "Client: \"Family physician name\""}, {"FC", "Client: \"Family physician company name\""},
    {"FP", "Client: \"Family physician phone\""}, {"F3", "Client: \"Family physician fax#\""},
    {"P", "Client: \"Incident physician name\""}, {"C", "Client: \"Incident physician fax#\""},
    {"R", "Client: \"Incident physician company name\""}, {"V", "Client: \"Incident managing provider name\""},
    {"DD", "Client: \"Incident next evaluation due date\""}, {"CV", "Client: \"# of visits\""},
    {"RS", "Client: \"Referral source\""}, {"CC", "Clinic: \"Company  name\""},
    {"CT", "Clinic: \"Tax ID/Business#\""}, {"CN", "Clinic: \"NPI/Group#\""}, {"GF", "Guardian: \"First name\""},
    {"GL", "Guardian: \"Last name\""}, {"P1", "Payor#1: \"Name\""}, {"P3", "Payor#1: \"Phone\""},
    {"P4", "Payor#1: \"Fax\""}, {"I1", "Payor#1: \"ID#\""}, {"N1", "Payor#1: \"Policy#\""},
    {"G1", "Payor#1: \"Group#\""}, {"C1", "Payor#1: \"Claim#\""}, {"A1", "Payor#1: \"Adjuster Name\""},
    {"F1", "Payor#1: \"Adjuster Fax\""}, {"P2", "Payor#2: \"Name\""}, {"P5", "Payor#2: \"Phone\""},
    {"P6", "Payor#2: \"Fax\""}, {"I2", "Payor#2: \"ID#\""}, {"N2", "Payor#2: \"Policy#\""},
    {"G2", "Payor#2: \"Group#\""}, {"C2", "Payor#2: \"Claim#\""}, {"A2", "Payor#2: \"Adjuster Name\""},
    {"F2", "Payor#2: \"Adjuster Fax\""}, {"R0", "Initial Subjective"}, {"R1", "Initial Objective"},
    {"R2", "Initial Assessment"}, {"R3", "Initial Plan"}, {"R4", "Most recent Subjective"},
    {"R5", "Most recent Objective"}, {"R6", "Most recent Assessment"}, {"R7", "Most recent Plan"},
};

// "entry=code" lines of the Type column.
QString FieldTypeItems()
{
    // Gives "Type: Drop down=D|Type: Single line text=S|..." in the order of FieldTypes. Since "="
    // and "|" are the separators, neither character may occur in a label or a code.
    QStringList lines;
    for (const auto &type : FieldTypes)
        lines << QString::fromUtf8(type[1]) + QLatin1Char('=') + QLatin1String(type[0]);
    return lines.join(QLatin1Char('|'));
}

// Built once at startup from FieldTypes; Fields() later turns it into the items of its Type
// column.
const QString FieldTypeItemText = FieldTypeItems();

const TKalmoraCodeTable &DocumentNames()
{
    // Built on the first call and kept until the program ends, so the reference handed to the form
    // stays valid. The Document Type combo has no entries here because they come from the server
    // in BeforeLoad.
    static const TKalmoraCodeTable t =
        DesignTable("DOCUMENT_NAMES", "List.DocumentNames", "TBL_DOCUMENTNAME", "SEQ_DOCUMENTNAME",
                    {IDColumn, DescriptionColumn, {"DOCTYPE_ID", "Document Type", K::Combo}}, {});
    return t;
}

const TKalmoraCodeTable &Sections()
{
    // The shared style columns are appended last, after the display caption, and the defaults
    // switch all three off for a new section.
    static const TKalmoraCodeTable t =
        DesignTable("SECTIONS", "List.Sections", "TBL_SECTION", "SEQ_SECTION",
                    QList<TKalmoraCodeTableColumn>{IDColumn, DescriptionColumn,
                                                   {"CAPTION", "Display Caption", K::Text, 128}}
                        << StyleColumns,
                    StyleDefaults);
    return t;
}

const TKalmoraCodeTable &Tables()
{
    // The letter after "=" is what the record stores. A new table starts as X, "User defined", the
    // one type for which the form enables its setup action, so a change of that letter has to be
    // made there as well.
    static const TKalmoraCodeTable t = DesignTable(
        "TABLES", "List.Tables", "TBL_TABLES", "SEQ_TABLE",
        QList<TKalmoraCodeTableColumn>{
            IDColumn,
            DescriptionColumn,
            {"TABLE_TYPE", "Type", K::Combo, 0,
             "User defined=X|Incident goals with all goals=G|Incident goals without previously met goals=O|Incident "
             "diagnostic codes=C|Incident test result=T"},
            {"DESCRIPTION_HEADING", "First Column Heading", K::Text, 128},
            {"TABLE_LABEL", "Label", K::Text, 128},
            {"SHOW_BLANKS", "Show Blank\nRows", K::Check}}
            << StyleColumns,
        QStringList{QStringLiteral("TABLE_TYPE=X"), QStringLiteral("SHOW_BLANKS=Y")} << StyleDefaults);
    return t;
}

const TKalmoraCodeTable &Fields()
{
    // Static and declared before the table because the Type column is given a pointer into these
    // bytes; a local buffer would be gone after the first call.
    static const QByteArray types = FieldTypeItemText.toUtf8();
    // New fields start as single line text (S) that prints even when blank. The CAPTION column is
    // a button column of up to 4096 characters; the form connects its button to EditCaption, which
    // uses the same limit.
    static const TKalmoraCodeTable t = DesignTable(
        "FIELDS", "List.Fields", "TBL_FIELDS", "SEQ_FIELD",
        QList<TKalmoraCodeTableColumn>{IDColumn,
                                       DescriptionColumn,
                                       {"CAPTION", "Caption", K::Button, 4096},
                                       {"FIELD_TYPE", "Type", K::Combo, 0, types.constData()},
                                       {"DROPDOWN_TEXT", "Dropdown Texts", K::Text, 1024},
                                       {"DEFAULT_TEXT", "Default\nValue", K::Text, 4096},
                                       {"CARRY_FORWARD", "Carry\nForward", K::Combo, 0,
                                        "None=N|Last use any document=A|Last use this document=D"},
                                       {"DO_NOT_PRINT_IFBLANK", "No Printing\nIf Blank", K::Check},
                                       {"WIDTH", "Width\n(Pixels)", K::Number},
                                       {"MIN_VISIBLE_ROWS", "Memo field\nVisible lines", K::Number}}
            << StyleColumns,
        QStringList{QStringLiteral("FIELD_TYPE=S"), QStringLiteral("DO_NOT_PRINT_IFBLANK=N")} << StyleDefaults);
    return t;
}

} // namespace KalmoraCustomDocumentListsLocal

// ---------------------------------------------------------------------------

TKalmoraCustomDocumentListForm::TKalmoraCustomDocumentListForm(QObject *AOwner, QWidget *AParent,
                                                               const TKalmoraCodeTable &ATable, const QString &AUnit)
    : TKalmoraCodeTableListModuleForm(AOwner, AParent, ATable), FUnit(AUnit)
{
    if (TKDBCustomColumn *id = ColumnOf(QStringLiteral("ID")))
        id->SetWidth(46);
    // The check for null matters here: the document names have no style columns, so ColumnOf finds
    // nothing for them.
    for (const char *flag : {"BOLD", "UNDER_LINE", "ITALIC"})
        if (TKDBCustomColumn *c = ColumnOf(QLatin1String(flag)))
            c->SetWidth(24);
    // Every row exists on the server as soon as it is added: the grid never removes one.
    actDeleteRecords->SetHint(QStringLiteral("Delete selected %1").arg(AUnit));
}

// Sets the widths of the named columns and passes over a name the list has no column for, so a
// column can be dropped from a table description without breaking its form.
void TKalmoraCustomDocumentListForm::SetWidths(std::initializer_list<std::pair<const char *, int>> AWidths)
{
    for (const auto &[field, width] : AWidths)
        if (TKDBCustomColumn *c = ColumnOf(QLatin1String(field)))
            c->SetWidth(width);
}

// Asks first and leaves the deletion itself to the inherited method. Without
// KalmoraCustomResources no question can be put, and the rows are then kept. FUnit completes the
// question, as in "selected section(s)".
bool TKalmoraCustomDocumentListForm::DeleteRecords(const QString &AIDs)
{
    if (!KalmoraCustomResources
        || !KalmoraCustomResources->ShowConfirmation(QStringLiteral("Are you sure you want to delete selected %1?").arg(FUnit)))
        return false;
    return TKalmoraCodeTableListModuleForm::DeleteRecords(AIDs);
}

int TKalmoraCustomDocumentListForm::CurrentID() const
{
    return VarToInt(CurrentField(QStringLiteral("ID")));
}

// Reads from the grid's current row and gives an empty string when there is no data set or no row,
// so callers can compare the result without checking first.
QString TKalmoraCustomDocumentListForm::CurrentField(const QString &AField) const
{
    if (!grdList->IsDataSetAvailable() || grdList->IsEmpty())
        return QString();
    return grdList->FieldByName(AField, grdList->CurrentRow());
}

// Adds the form's own action, which runs ARun on the current row. AEnabled is asked again at each
// update of the action, so it can depend on the current row or the focus. The member actExtra
// holds one action; a second call would point it at the newer one.
void TKalmoraCustomDocumentListForm::AddExtraAction(const QString &AName, const QString &ACaption,
                                                    std::function<bool()> AEnabled, std::function<void()> ARun)
{
    actExtra = actPublics->Add(AName, ACaption);
    actExtra->SetCaption(ACaption);
    actExtra->SetHint(ACaption);
    // IsUpdating is tested first, so AEnabled does not look at the rows while they are being
    // updated.
    actExtra->OnUpdate = [this, AEnabled](TCustomAction *A) { A->SetEnabled(!IsUpdating() && AEnabled()); };
    // The dialogs read the current row as saved: a refused save opens none.
    actExtra->OnExecute = [this, ARun](TCustomAction *) {
        if (SendChanges())
            ARun();
    };
}

void TKalmoraCustomDocumentListForm::GroupLabelStyles()
{
    // Tall enough for the group title over its columns and for headers of two lines.
    grdList->SetHeaderSize(48);
    for (const char *flag : {"BOLD", "UNDER_LINE", "ITALIC"})
        if (TKDBCustomColumn *c = ColumnOf(QLatin1String(flag))) {
            c->Header()->SetGroupID(1);
            c->Header()->SetGroupTitle(QStringLiteral("Label"));
        }
}

// The grid itself must have the keyboard focus, so the action is disabled while another control of
// the form is in use. Access permission is enough here; the edit permission is not asked for.
bool TKalmoraCustomDocumentListForm::MayCompose() const
{
    return grdList->IsDataSetAvailable() && !grdList->IsEmpty() && grdList->hasFocus()
           && ModuleGranted(KALMORA_PERMISSION_ACCESS);
}

// ---- document names ----------------------------------------------------------

TKalmoraDocumentNameListModuleForm::TKalmoraDocumentNameListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomDocumentListForm(AOwner, AParent, KalmoraCustomDocumentListsLocal::DocumentNames(),
                                     QStringLiteral("document(s)"))
{
    setObjectName(QStringLiteral("KalmoraDocumentNameListModuleForm"));
    AddExtraAction(QStringLiteral("actDocumentSections"), QStringLiteral("Document Section(s)"),
                   [this] { return MayCompose(); },
                   [this] {
                       // The ID and description are read when the action runs, after the pending
                       // edits were sent, so the dialog gets the row as it was saved.
                       TKalmoraDocumentSectionDialogForm dialog(this);
                       dialog.Execute(CurrentID(), CurrentField(QStringLiteral("DESCRIPTION")));
                   });
}

void TKalmoraDocumentNameListModuleForm::BeforeLoad()
{
    // Fetched from the lookup service at each load rather than fixed in DocumentNames(), so the
    // combo offers the types the server knows at that time.
    SetComboItems(QStringLiteral("DOCTYPE_ID"),
                  VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("StorageTypes"))));
}

// ---- sections --------------------------------------------------------------------

TKalmoraSectionListModuleForm::TKalmoraSectionListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomDocumentListForm(AOwner, AParent, KalmoraCustomDocumentListsLocal::Sections(),
                                     QStringLiteral("section(s)"))
{
    setObjectName(QStringLiteral("KalmoraSectionListModuleForm"));
    SetWidths({{"CAPTION", 160}});
    // Works as the action of the document names does, one level down: it lays out the fields and
    // tables of the current section.
    AddExtraAction(QStringLiteral("actSectionFields"), QStringLiteral("Section Fields/Tables"),
                   [this] { return MayCompose(); },
                   [this] {
                       TKalmoraSectionFieldTableDialogForm dialog(this);
                       dialog.Execute(CurrentID(), CurrentField(QStringLiteral("DESCRIPTION")));
                   });
}

// ---- tables ------------------------------------------------------------------------

TKalmoraTableListModuleForm::TKalmoraTableListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomDocumentListForm(AOwner, AParent, KalmoraCustomDocumentListsLocal::Tables(),
                                     QStringLiteral("table(s)"))
{
    setObjectName(QStringLiteral("KalmoraTableListModuleForm"));
    SetWidths({{"TABLE_TYPE", 260}, {"DESCRIPTION_HEADING", 150}, {"TABLE_LABEL", 160}});
    GroupLabelStyles();
    // Goal, diagnosis and test tables are filled by the server: nothing to lay out.
    AddExtraAction(QStringLiteral("actSetupFields"), QStringLiteral("Setup fields to current table"),
                   [this] {
                       // Depends on the row and not on focus or permission as MayCompose does: the
                       // row's type must be X.
                       return grdList->IsDataSetAvailable() && !grdList->IsEmpty()
                              && CurrentField(QStringLiteral("TABLE_TYPE")) == QLatin1String("X");
                   },
                   [this] { SetupFields(); });
}

// Lets the dialog lay out the current table and then stores the resulting size in the table's own
// row. The dialog hands back the three numbers through its reference arguments; when it returns
// false, the row is not touched.
void TKalmoraTableListModuleForm::SetupFields()
{
    int labelWidth = 0, rows = 0, columns = 0;
    TKalmoraTableFieldDialgForm dialog(this);
    if (!dialog.Execute(CurrentID(), CurrentField(QStringLiteral("DESCRIPTION")),
                        CurrentField(QStringLiteral("DESCRIPTION_HEADING")).trimmed(), labelWidth, rows, columns))
        return;
    // The data set is looked at again after the dialog, since CurrentField checked the grid only
    // before it opened.
    TDataSet *ds = dsGrid->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    ds->Edit();
    // A width of zero or less is stored as null, not as a number. With width 0, 3 rows and 4
    // columns, LABEL_WIDTH is cleared while TABLE_ROWS becomes 3 and TABLE_COLUMNS 4.
    if (labelWidth > 0)
        ds->FieldByName(QStringLiteral("LABEL_WIDTH"))->SetAsInteger(labelWidth);
    else
        ds->FieldByName(QStringLiteral("LABEL_WIDTH"))->Clear();
    ds->FieldByName(QStringLiteral("TABLE_ROWS"))->SetAsInteger(rows);
    ds->FieldByName(QStringLiteral("TABLE_COLUMNS"))->SetAsInteger(columns);
    ds->Post();
    // These fields have no column in the grid, so no grid edit reports the change and it has to be
    // marked here.
    MarkChanged(QString::fromLatin1(Table().DataSet));
}

// ---- fields ------------------------------------------------------------------------

TKalmoraFieldListModuleForm::TKalmoraFieldListModuleForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomDocumentListForm(AOwner, AParent, KalmoraCustomDocumentListsLocal::Fields(),
                                     QStringLiteral("field(s)"))
{
    setObjectName(QStringLiteral("KalmoraFieldListModuleForm"));
    GroupLabelStyles();
    if (TKDBCustomColumn *type = ColumnOf(QStringLiteral("FIELD_TYPE")))
        type->SetWidth(224);
    // The callback captures the form and reads edtID only when it runs, by which time the member
    // has been assigned.
    edtID = AddColumnSearchEdit(ColumnOf(QStringLiteral("ID")), QStringLiteral("edtID"), 10,
                                [this] { SearchBoxDone(edtID); });
    edtDescription = AddColumnSearchEdit(ColumnOf(QStringLiteral("DESCRIPTION")), QStringLiteral("edtDescription"),
                                         128, [this] { SearchBoxDone(edtDescription); });
    // The filter lets eventFilter clear the boxes when one is entered and start the search when it
    // is left.
    edtID->installEventFilter(this);
    edtDescription->installEventFilter(this);
    // The cast gives null if CAPTION is ever declared as another kind of column; the button is
    // then simply not connected.
    if (auto *caption = qobject_cast<TKDBButtonColumn *>(ColumnOf(QStringLiteral("CAPTION"))))
        caption->OnButtonClick = [this](QObject *, const QString &) { EditCaption(); };
    grdList->OnHeaderClick = [this](QObject *, int ACol) { HeaderClicked(ACol); };
    // F3 goes to the ID box.
    TCustomAction *search = actPublics->Add(QStringLiteral("actSearch"), QStringLiteral("Search"));
    search->setShortcut(QKeySequence(Qt::Key_F3));
    search->SetVisible(false);
    search->OnExecute = [this](TCustomAction *) { edtID->setFocus(); };
}

// The order is kept in the module's contexts and not in the form: 0 sorts by description, 1 by ID
// and 2 by caption. Without a module it is 0.
int TKalmoraFieldListModuleForm::OrderBy() const
{
    return Module() ? VarToInt(Module()->GetContexts(QStringLiteral("OrderBy"))) : 0;
}

// Reads the whole list again in the current order. Pending edits are sent first, and the method
// stops there if that fails, because new rows would replace them.
void TKalmoraFieldListModuleForm::LoadList()
{
    TKCustomModule *module = Module();
    // The rows are read anew: an edit the server refused stays on screen.
    if (!module || !SendChanges())
        return;
    // A full reload ends any search, so its criterion and text are reset together.
    module->SetContexts(QStringLiteral("SearchBy"), 0);
    module->SetContexts(QStringLiteral("SearchContext"), QString());
    const int order = OrderBy();
    const QString sorted = order == 1 ? QStringLiteral("ID") : order == 2 ? QStringLiteral("CAPTION")
                                                                           : QStringLiteral("DESCRIPTION");
    // Exactly one of the three headers is marked as sorted. ColumnOf is used without a check, so
    // Fields() must keep all three columns.
    for (const char *field : {"ID", "DESCRIPTION", "CAPTION"})
        ColumnOf(QLatin1String(field))->SetSorted(sorted == QLatin1String(field));
    // Read as the other design lists read theirs, so that the rows know the
    // table their edits are saved to.
    TDataSet *rows = CreateQuery(QString::fromLatin1(Table().Service), QString::fromLatin1(Table().Query), {}, {order});
    // The old rows are detached only once the query has returned new ones.
    if (rows)
        dsGrid->SetDataSet(nullptr);
    OpenList(QString::fromLatin1(Table().DataSet), rows, true);
}

// Turns a click on a header into a new sort order. A position outside the columns, or a column
// other than the three sortable ones, gives -1 and is ignored.
void TKalmoraFieldListModuleForm::HeaderClicked(int ACol)
{
    auto *column = ACol >= 0 && ACol < grdList->Columns()->Count()
                       ? qobject_cast<TKDBCustomColumn *>(grdList->Columns()->GetItem(ACol))
                       : nullptr;
    const QString field = column ? column->FieldName() : QString();
    const int order = field == QLatin1String("ID") ? 1 : field == QLatin1String("DESCRIPTION") ? 0
                                                     : field == QLatin1String("CAPTION")       ? 2
                                                                                               : -1;
    // The cheap checks come first, so a click on the header already sorted by neither saves nor
    // reloads.
    if (order < 0 || order == OrderBy() || !Module() || !SendChanges())
        return;
    // Must be set before LoadList, which reads the order back through OrderBy. A click on the
    // caption header while sorted by description stores 2 and reloads by caption.
    Module()->SetContexts(QStringLiteral("OrderBy"), order);
    LoadList();
}

// Common part of both searches: it sends pending edits, notes the criterion in the contexts,
// replaces the earlier results with the IDs the server returns and goes to the first. False means
// that nothing was found or that the search could not start. The current sort order is sent along
// with the text.
bool TKalmoraFieldListModuleForm::Search(int ASearchBy, const QString &AFunc, const QString &AText)
{
    TKCustomModule *module = Module();
    if (!module || !SendChanges())
        return false;
    module->SetContexts(QStringLiteral("SearchBy"), ASearchBy);
    module->SetContexts(QStringLiteral("SearchContext"), AText);
    // The old hits go before the new ones are added, otherwise SearchFirst could land on a row of
    // the previous search.
    TKalmoraListModuleForm::ClearSearchResults();
    for (const QString &id : VarToLines(CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), AFunc, {AText, OrderBy()})))
        SearchResults()->Add(id.trimmed());
    return SearchFirst();
}

bool TKalmoraFieldListModuleForm::SearchByID(const QString &AText)
{
    return Search(2, QStringLiteral("SearchFieldsByID"), AText);
}

bool TKalmoraFieldListModuleForm::SearchByDescription(const QString &AText)
{
    // The text is sent in capitals, so "pain" and "Pain" make the same request; the search by ID
    // sends it as typed.
    return Search(1, QStringLiteral("SearchFieldsByDescription"), AText.toUpper());
}

// Ends an entry in either search box and is reached from the box's own callback as well as from
// the loss of focus. An empty box starts no search, so passing through it costs no request.
void TKalmoraFieldListModuleForm::SearchBoxDone(QLineEdit *ABox)
{
    if (ABox->text().isEmpty())
        return;
    const bool found = ABox == edtID ? SearchByID(ABox->text()) : SearchByDescription(ABox->text());
    // After a miss the focus goes back to the box for another try. If it had already left, the
    // FocusIn branch of eventFilter empties both boxes on its return. A hidden box is not given
    // the focus.
    if (!found && ABox->isVisible())
        ABox->setFocus();
}

bool TKalmoraFieldListModuleForm::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == edtID || AWatched == edtDescription) {
        auto *box = static_cast<QLineEdit *>(AWatched);
        // Entering either box clears both and drops the old results, so an ID and a description
        // are never searched for together.
        if (AEvent->type() == QEvent::FocusIn) {
            TKalmoraListModuleForm::ClearSearchResults();
            edtID->clear();
            edtDescription->clear();
        } else if (AEvent->type() == QEvent::FocusOut) {
            SearchBoxDone(box);
        }
    }
    // The event is passed on and not swallowed, so the edits still handle their focus changes
    // themselves.
    return TKalmoraCustomDocumentListForm::eventFilter(AWatched, AEvent);
}

// A positive ContextID means the list was opened with a context, and the grid gets the focus;
// otherwise the user starts in the ID box. The inherited activation runs first so that it does not
// override this choice.
void TKalmoraFieldListModuleForm::KCustomModuleFormViewActivate(QObject *Sender, TKCustomModule *AModule)
{
    TKalmoraCustomDocumentListForm::KCustomModuleFormViewActivate(Sender, AModule);
    const int context = Module() ? VarToInt(Module()->GetContexts(QStringLiteral("ContextID"))) : 0;
    if (context > 0)
        grdList->setFocus(Qt::OtherFocusReason);
    else
        edtID->setFocus(Qt::OtherFocusReason);
}

// Copies a newly entered description into the caption as long as that is empty: "Pain level" then
// becomes both, while an existing caption is kept. The inherited method runs first because it may
// refuse the value, in which case nothing is copied.
void TKalmoraFieldListModuleForm::grdListEditAccept(int ACol, int ARow, QString &AValue, bool &AAccept)
{
    TKalmoraCustomDocumentListForm::grdListEditAccept(ACol, ARow, AValue, AAccept);
    TDataSet *ds = dsGrid->DataSet();
    if (!AAccept || !ds || ACol != ColumnIndexOf(QStringLiteral("DESCRIPTION"))
        || !ds->FieldByName(QStringLiteral("CAPTION"))->AsString().isEmpty())
        return;
    // Edit is called only from the browse state; a row already being edited or inserted keeps its
    // state. There is no Post here, because the grid's own edit of the description is still under
    // way.
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(QStringLiteral("CAPTION"))->SetAsString(AValue);
}

// Opens the caption of the current field in a dialog for longer text. Only fields of type A, the
// labels, are accepted; for others a warning is shown and nothing changes.
void TKalmoraFieldListModuleForm::EditCaption()
{
    TDataSet *ds = dsGrid->DataSet();
    if (!ds || ds->IsEmpty())
        return;
    if (ds->FieldByName(QStringLiteral("FIELD_TYPE"))->AsString() != QLatin1String("A")) {
        if (KalmoraCustomResources)
            KalmoraCustomResources->ShowMessage(mtWarning, QStringLiteral("Document field"),
                                                QStringLiteral("Only Label type Fields support multiple lines."),
                                                QString());
        return;
    }
    // Without the edit permission the dialog still opens, but read-only, so that a long caption
    // can be read in full.
    const bool mayEdit = ModuleGranted(KALMORA_PERMISSION_EDIT);
    QString caption = ds->FieldByName(QStringLiteral("CAPTION"))->AsString();
    bool attachment = false;
    TKalmoraCommentDialogForm dialog(this);
    // The second test of mayEdit discards the result of a read-only dialog whatever it returns.
    // The limit of 4096 is that of the CAPTION column in Fields(), and the two must agree.
    if (!dialog.Execute(QStringLiteral("Label Field Caption"), false, caption, attachment, 4096, !mayEdit) || !mayEdit)
        return;
    if (ds->State() == dsBrowse)
        ds->Edit();
    ds->FieldByName(QStringLiteral("CAPTION"))->SetAsString(caption);
    ds->Post();
    // The caption was written past the grid's own editing, so the data set is marked here for the
    // next save.
    MarkChanged(QString::fromLatin1(Table().DataSet));
}

namespace KalmoraCustomDocumentListsLocal {
// The registrars stand at the end of the file on purpose of order: objects at namespace scope are
// initialised from top to bottom, so the column lists and FieldTypeItemText above are ready before
// a module is registered.
const TKalmoraModuleRegistrar<TKalmoraDocumentNameListModule> R1;
const TKalmoraModuleRegistrar<TKalmoraSectionListModule> R2;
const TKalmoraModuleRegistrar<TKalmoraTableListModule> R3;
const TKalmoraModuleRegistrar<TKalmoraFieldListModule> R4;
} // namespace KalmoraCustomDocumentListsLocal
