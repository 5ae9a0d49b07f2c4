// The timesheet grid's own rules: what a new fee or client/incident does to
// the rest of its entry, the colours of values still missing, the row flags
// with copy, paste and clear, and the client/incident information balloon.
#include "Schedule/KalmoraTimeSheetModule.h"

#include "DB.h"
#include "FieldFormat.h"
#include "Finally.h"
#include "FormControls/OrbelBalloonHint.h"
#include "Grid/OrbelDBColumns.h"
#include "Grid/OrbelDBGrid.h"
#include "Kalmora.Resources.Core.h"
#include "Calendar/OrbelCalendars.h"
#include "KalmoraGlobals.h"
#include "Schedule/KalmoraScheduleActions.h"
#include "Schedule/KalmoraTimeSheetActivitiesAndGoalsDialog.h"
#include "Shell/KalmoraResources.h"
#include "Variants.h"
#include "Catalogue/KalmoraServiceNames.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QPainter>
#include <QMenu>
#include <memory>

namespace KalmoraTimeSheetModuleGridLocal {

// LoadTimeSheet registers the grid's rows under this same text, and MarkChanged must name them the
// same way. KalmoraTimeSheetModule.cpp keeps a constant of its own, so the two have to be changed
// together.
const QString DataSetName = QStringLiteral("Schedule.Timesheet");
// MissingValueColor answers 0 for a cell that needs no mark, and the coloring handler tests the
// answer as true or false, so this colour must stay other than 0.
constexpr TColor MissingColor = 14540287;
constexpr TColor ActivitiesColor = 15780518;
constexpr TColor SelectedItemColor = 11305310;
// Statuses whose block needs a comment unless it continues the fee above.
const QString CommentStates = QStringLiteral("XZCENLW");

// What a fee asks of the blocks that charge it.
struct TFeeRules
{
    // "D" is what the rest of the code takes for mileage: FeeChanged keeps the readings for it,
    // the mile columns open for editing on it, and ValidateRow asks for both readings.
    QString Category;
    // The defaults are what a row gets when its fee is taken away: no client and no comment asked
    // for, no category or productivity type, and -1 as the form type.
    QString ClientRequired = QStringLiteral("N");
    QString CommentRequired = QStringLiteral("N");
    QString ProductivityType;
    int FormType = -1;
};

// A missing field reads as empty text and so as no. Y, T and 1 must match exactly, while the word
// true may come in any letter case: "True" is yes, "y" is no.
bool Yes(TField *AField)
{
    const QString v = AField ? AField->AsString() : QString();
    return v == QLatin1String("Y") || v == QLatin1String("T") || v == QLatin1String("1")
           || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// The paste and clear fields: copied ones come from the clipboard entry.
struct TEntryField
{
    const char *Field;
    // A pointer to the clipboard member that holds this field's text, so copy and paste can both
    // run through the one table below.
    QString TKalmoraTimeSheetClipBoard::*Copied;
};
// Copy, paste and clear walk this table, so a line added here takes part in all three. FORM_TYPE
// is not in it: the clipboard holds that one as a number, and copy and paste handle it separately.
const TEntryField EntryFields[] = {{"STATUS", &TKalmoraTimeSheetClipBoard::FStatus},
                                   {"FEE_ID", &TKalmoraTimeSheetClipBoard::FFeeID},
                                   {"INCIDENT_ID", &TKalmoraTimeSheetClipBoard::FIncidentID},
                                   {"COMMENT", &TKalmoraTimeSheetClipBoard::FComments},
                                   {"FEE_CATEGORY", &TKalmoraTimeSheetClipBoard::FFeeCategory},
                                   {"CLIENT_REQUIRED", &TKalmoraTimeSheetClipBoard::FClientRequired},
                                   {"COMMENT_REQUIRED", &TKalmoraTimeSheetClipBoard::FCommentRequired},
                                   {"PRODUCTIVITY_TYPE", &TKalmoraTimeSheetClipBoard::FTimesheetType}};
// Cleared besides them; FORM_TYPE stays.
const char *const ClearedFields[] = {"START_MILE", "STOP_MILE", "MILEAGE_COMMENT"};

} // namespace KalmoraTimeSheetModuleGridLocal

// ---------------------------------------------------------------------------
// Building

void TKalmoraTimesheetModuleForm::BuildGridRules()
{
    using namespace KalmoraTimeSheetModuleGridLocal;
    // BuildGrid calls this after the columns are made, because the handlers below are hung on
    // them. The handlers themselves run later and read the grid and FSelections as they are at
    // that moment.
    BalloonHint = new TKBalloonHint(this);
    BalloonHint->MaxWidth = 280;
    // The balloon leaves its shadow on the cells it covered.
    BalloonHint->OnClose = [this](QObject *) { grdTimeSheet->update(); };
    colFlag->SetWidth(21);
    // This replaces the options Column gave the flag column, leaving it clickable and nothing
    // else.
    colFlag->SetOptions({kcoCanClick});
    if (KalmoraGlobalResources)
        static_cast<TKDBImageColumn *>(colFlag)->SetImages(KalmoraGlobalResources->imgToolBars);
    static_cast<TKDBImageColumn *>(colFlag)->ScaleImages = false;
    // The flag column is bound to no field, so its text is made here from FSelections: "2" for a
    // flagged row, "-1" for the others.
    colFlag->OnCellFormatting = [this](TKCustomColumn *, int ARow, QString &AText, TColor &, QFont &, TKCellState) {
        AText = FSelections.contains(ARow) ? QStringLiteral("2") : QStringLiteral("-1");
    };
    colActualFeeCode->OnAfterEdit = [this](TKCustomColumn *, int ARow, const QString &AValue) { FeeChanged(ARow, AValue); };
    // The accept flag is left as it came: IncidentEditAccept may ask what to do with older
    // activities, but the answer does not turn the new client/incident down.
    colIncident->OnEditAccept = [this](TKCustomColumn *, int ARow, QString &AValue, bool &) {
        IncidentEditAccept(ARow, AValue);
    };
    colIncident->OnAcceptListItem = [this](QObject *, int AIndex, bool &AAccept) { AAccept = IncidentItemAccepted(AIndex); };
    // Kept for DrawIncidentItem, which places the description column to the right of this width.
    colIncident->OnMeasureDropdownWidth = [this](QObject *, int AWidth1, int, int &) {
        FIncidentDropdownFirstColumnWidth = AWidth1;
    };
    colIncident->OnDrawListItem = [this](QObject *, QPainter &ACanvas, int AIndex, bool ASelected, QRect &ARect, int &,
                                         bool &AHandled) {
        DrawIncidentItem(ACanvas, AIndex, ASelected, ARect);
        AHandled = true;
    };
    colIncident->OnAfterEdit = [this](TKCustomColumn *, int ARow, const QString &AValue) { IncidentChanged(ARow, AValue); };
    // The flags live in FSelections as row numbers; the grid asks for them here and reports its
    // changes to the handler below. Row numbers mean nothing after a reload, which is why
    // LoadTimeSheet empties the list.
    grdTimeSheet->OnGetSelected = [this](QObject *, int AIndex, bool &ASelected) { ASelected = FSelections.contains(AIndex); };
    grdTimeSheet->OnSetSelected = [this](QObject *, int AIndex, bool) {
        // removeOne tells whether the row was in the list, so one test flips the flag: from {2,
        // 5}, row 5 leaves {2}, while row 7 gives {2, 5, 7}.
        if (!FSelections.removeOne(AIndex))
            FSelections << AIndex;
    };
    grdTimeSheet->OnCellClick = [this](QObject *, int ACol, int ARow) { FlagCellClick(ACol, ARow); };
    grdTimeSheet->OnCellColoring = [this](QObject *, int ACol, int ARow, TColor &ACellColor, TColor &, TKCellState AState) {
        // Empty cells are left alone, and so is the current row while the grid has the focus, so
        // that the missing-value colour does not cover the mark of where the user is.
        if (AState.Contains(kcsEmpty) || (ARow == grdTimeSheet->CurrentRow() && grdTimeSheet->hasFocus()))
            return;
        if (const TColor missing = MissingValueColor(ACol, ARow))
            ACellColor = missing;
    };
    grdTimeSheet->OnCellFormatting = [this](QObject *, int ACol, int ARow, QString &AText, TColor &ATextColor, QFont &AFont,
                                            TKCellState AState) {
        TKDBCustomColumn *c = grdTimeSheet->Columns()->Items(ACol);
        // The cell holds minutes after midnight; text that is no number converts to 0 and is shown
        // as minute 0.
        if (c == colStartTime)
            AText = FieldFormat::DisplayMinuteOfDay(AText.toInt());
        // A block that repeats the fee of the row above is greyed as its continuation. Highlighted
        // cells keep their own text colour.
        if (ContinuationRow(ARow) && !AState.Contains(kcsHighlighted))
            ATextColor = clBtnShadow;
        if (c && c->FieldName() == QLatin1String("APPOINTMENT_CLIENTNAME"))
            AFont.setStrikeOut(!Cell("ORIGINAL_DISCHARGEDATE", ARow).isEmpty());
        // IncidentChanged writes "N" to DISCHARGED, so choosing a new client/incident lifts this
        // line through the text.
        if (c == colIncident)
            AFont.setStrikeOut(Cell("DISCHARGED", ARow) == QLatin1String("Y"));
    };
    // The time cell of a block with activities and goals is tinted.
    colStartTime->OnCellColoring = [this](TKCustomColumn *, int ARow, TColor &ACellColor, TColor &, TKCellState AState) {
        if (!AState.Contains(kcsEmpty) && Cell("TIMESHEETACTIVITY_HEADERID", ARow).toInt() > 0)
            ACellColor = ActivitiesColor;
    };
    // The balloon points at a cell's place on screen, which scrolling moves. The warning message
    // is taken down as well, but just for vertical scrolling.
    grdTimeSheet->OnAfterScroll = [this](QObject *, TKScrollBarKind AKind) {
        CancelBalloon();
        if (AKind == kskVertical && KalmoraGlobalResources)
            KalmoraGlobalResources->HideMessage();
    };
    // The ID of the entered row is kept in the module's ContextID, from which
    // KCustomModuleFormViewActivate finds the row again after a reload. Row moves made during an
    // update are not recorded, or filling the grid could overwrite the row to return to.
    grdTimeSheet->OnSelectCell = [this](QObject *, int, int ARow) {
        CancelBalloon();
        if (!IsUpdating() && Module() && ARow >= 0 && ARow < grdTimeSheet->RowCount())
            Module()->SetContexts(QStringLiteral("ContextID"), Cell("ID", ARow).toInt());
    };
    grdTimeSheet->OnKeyDown = [this](QObject *, int &, TKShiftState) { CancelBalloon(); };
    grdTimeSheet->OnMouseDown = [this](QObject *, Qt::MouseButton, TKShiftState, int, int) { CancelBalloon(); };
}

void TKalmoraTimesheetModuleForm::BuildSelectActions()
{
    const auto flagged = [this](TCustomAction *A) { A->SetEnabled(grdTimeSheet->RowCount() > 0); };
    actSelectCurrent = AddAction(actPublics, "actSelectCurrent", "Select current line", "Select current line",
                                 [this] { grdTimeSheet->SetSelected(grdTimeSheet->CurrentRow(), true); });
    actDeselectCurrent = AddAction(actPublics, "actDeselectCurrent", "Deselect current line", "Deselect current line",
                                   [this] { grdTimeSheet->SetSelected(grdTimeSheet->CurrentRow(), false); });
    actSelectAll = AddAction(actPublics, "actSelectAll", "Select all", "Select all", [this] {
        // The flags are emptied first because OnSetSelected flips a row: one still in the list
        // would be taken out instead of kept.
        FSelections.clear();
        grdTimeSheet->SelectAll();
        grdTimeSheet->update();
    });
    actDeselectAll = AddAction(actPublics, "actDeselectAll", "Deselect all", "Deselect all", [this] {
        FSelections.clear();
        grdTimeSheet->NoSelection();
        grdTimeSheet->update();
    });
    // The four actions share one rule: they are enabled while the grid has rows, read-only or not,
    // since flagging changes no entry.
    for (TCustomAction *a : {actSelectCurrent, actDeselectCurrent, actSelectAll, actDeselectAll})
        a->OnUpdate = flagged;
}

void TKalmoraTimesheetModuleForm::BuildPrivateActions()
{
    // These actions form a list of their own, apart from actPublics; Change adds them to the
    // grid's popup menu.
    actPrivate = new TCustomActionList(this);
    // Copied into the handlers below, because this local is gone by the time they run. Copy asks
    // for an editable grid too, although it changes nothing in the rows.
    const auto editable = [this] { return grdTimeSheet->RowCount() > 0 && !grdTimeSheet->ReadOnly; };
    actGroupAttendance = AddAction(actPrivate, "actGroupAttendance", "Group attendance...", "Group attendance",
                                   [this] { actGroupAttendanceExecute(); });
    // Read-only is not tested here: the attendance of a closed day can still be opened, and the
    // dialog is told that the grid is read-only.
    actGroupAttendance->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(grdTimeSheet->RowCount() > 0 && FTimeSheetHeaderID > 0
                      && Cell("INCIDENT_ID", grdTimeSheet->CurrentRow()).toInt() > 0);
    };
    actCopy = AddAction(actPrivate, "actCopy", "Copy", nullptr, [this] { actCopyExecute(); });
    actCopy->OnUpdate = [editable](TCustomAction *A) { A->SetEnabled(editable()); };
    actPaste = AddAction(actPrivate, "actPaste", "Paste", nullptr, [this] { actPasteExecute(); });
    // Paste also needs something copied. LoadTimeSheet drops the clipboard, so the action goes
    // grey again after each load.
    actPaste->OnUpdate = [this, editable](TCustomAction *A) { A->SetEnabled(editable() && FClipBoard); };
    actClear = AddAction(actPrivate, "actClear", "Clear current entries", nullptr, [this] { actClearExecute(); });
    actClear->OnUpdate = [editable](TCustomAction *A) { A->SetEnabled(editable()); };
    actClientIncidentInfo = AddAction(actPrivate, "actClientIncidentInfo", "Client/Incident info",
                                      "Client/Incident information", [this] { actClientIncidentInfoExecute(); });
    actClientIncidentInfo->setShortcut(QKeySequence(Qt::Key_F4));
    // A Qt shortcut works through the widget its action is added to, hence addAction below. With
    // this context F4 is caught while the focus is on the form or one of its children, such as the
    // grid.
    actClientIncidentInfo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(actClientIncidentInfo);
    actClientIncidentInfo->OnUpdate = [this](TCustomAction *A) {
        A->SetEnabled(grdTimeSheet->RowCount() > 0 && Cell("INCIDENT_ID", grdTimeSheet->CurrentRow()).toInt() > 0);
    };
}

void TKalmoraTimesheetModuleForm::Change(TKCustomModule *AModule)
{
    // The base class goes first, so the private actions land below whatever popMenu holds by then.
    TKalmoraEmbeddedModuleForm::Change(AModule);
    popMenu->addSeparator();
    BuildActionMenu(popMenu, actPrivate);
}

// ---------------------------------------------------------------------------
// Entries

// What a fee asks goes to its row and the rest of the entry; readings stay
// only on mileage.
void TKalmoraTimesheetModuleForm::FeeChanged(int ARow, const QString &AFeeID)
{
    using namespace KalmoraTimeSheetModuleGridLocal;
    TFeeRules rules;
    // Empty, "0" and "-1" stand for no fee: the query is skipped and the defaults of TFeeRules are
    // written, which also blanks the mileage fields.
    if (!AFeeID.isEmpty() && AFeeID != QLatin1String("0") && AFeeID != QLatin1String("-1")) {
        std::unique_ptr<TDataSet> fee(OpenQuery(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("FEE_DETAIL"),
                                                {QStringLiteral("FeeID")}, {AFeeID.toInt()}));
        // A fee that can't be read leaves the row's former rules as they are, and the change is
        // not marked here.
        if (!fee || fee->IsEmpty())
            return;
        // The mileage flag outranks the fee's own category, so that "D" is the single value the
        // other methods have to test.
        rules.Category = Yes(fee->FieldByName(QStringLiteral("MILEAGE_CODE")))
                             ? QStringLiteral("D")
                             : fee->FieldByName(QStringLiteral("CATEGORY"))->AsString();
        rules.ClientRequired = fee->FieldByName(QStringLiteral("CLIENT_REQUIRED_ON_TIMESHEET"))->AsString();
        rules.CommentRequired = fee->FieldByName(QStringLiteral("TIMESHEET_COMMENT_REQUIRED"))->AsString();
        // A fee that needs a client gets an empty productivity type, which also wipes one left by
        // the former fee.
        if (rules.ClientRequired != QLatin1String("Y"))
            rules.ProductivityType = fee->FieldByName(QStringLiteral("PRODUCTIVITY_TYPE"))->AsString();
        // The first yes decides: a fee with both flags gets 2, one with just IEP_REQUIRED gets 1,
        // and one with neither gets -1.
        rules.FormType = Yes(fee->FieldByName(QStringLiteral("IEP_FORM_REQUIRED"))) ? 2
                         : Yes(fee->FieldByName(QStringLiteral("IEP_REQUIRED")))    ? 1
                                                                                    : -1;
    }
    // The inner block makes EndUpdate run before MarkChanged, and also when a write throws.
    BeginUpdate();
    {
        TFinally end{[this] { EndUpdate(); }};
        // The list is built once, before the first write. It starts with the edited row, whose
        // FEE_ID the edit has already set, so the fee is written just to the rows after it.
        for (int r : QList<int>{ARow} + EntryFollowingRows(ARow)) {
            if (r != ARow)
                WriteCell("FEE_ID", r, AFeeID);
            WriteCell("FEE_CATEGORY", r, rules.Category);
            WriteCell("CLIENT_REQUIRED", r, rules.ClientRequired);
            WriteCell("COMMENT_REQUIRED", r, rules.CommentRequired);
            WriteCell("PRODUCTIVITY_TYPE", r, rules.ProductivityType);
            WriteCell("FORM_TYPE", r, QString::number(rules.FormType));
            // Going from a mileage fee to another category blanks readings that could no longer be
            // edited, since the mile columns accept edits on "D" alone.
            for (const char *f : ClearedFields)
                if (rules.Category != QLatin1String("D"))
                    WriteCell(f, r, QString());
        }
    }
    MarkChanged(DataSetName);
}

// A client/incident other than the one the block's activities and goals
// were kept for may take them away; the new one is taken either way.
void TKalmoraTimesheetModuleForm::IncidentEditAccept(int ARow, const QString &AIncidentID)
{
    const int activities = Cell("TIMESHEETACTIVITY_HEADERID", ARow).toInt();
    // Clearing the client/incident asks nothing, nor does a row without activities; an empty
    // header ID converts to 0 and stops here as well.
    if (AIncidentID.isEmpty() || activities <= 0 || !KalmoraCustomResources)
        return;
    std::unique_ptr<TDataSet> header(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("TIMESHEET_ACTIVITY_HEADER"),
                                               {QStringLiteral("TimeSheetActivityHeaderID"), QStringLiteral("Token")},
                                               {activities, KalmoraCustomResources->Token()}));
    const int kept = header && !header->IsEmpty() ? header->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger() : 0;
    // 0 means the header or its incident was not found. Choosing again the incident the activities
    // belong to is no change, so no question follows.
    if (kept <= 0 || kept == AIncidentID.toInt())
        return;
    if (KalmoraCustomResources->ShowConfirmation(
            QStringLiteral("Timesheet"),
            QStringLiteral("You have already entered Activities and Goals for the client that you have just changed. "
                           "Would you like to delete these activities and goals?\n\nNOTE: If you have entered "
                           "Activities and Goals for this client on another service for today, they will also be "
                           "removed!\nShould the Activities and Goals be deleted?"),
            QString()))
        CallFunc(QLatin1String(KalmoraServiceNames::Housekeeping), QStringLiteral("ArchiveRecord"),
                 {QStringLiteral("TBL_TIMESHEET_ACTIVITYHEADER"), activities});
}

void TKalmoraTimesheetModuleForm::IncidentChanged(int ARow, const QString &AIncidentID)
{
    BeginUpdate();
    {
        TFinally end{[this] { EndUpdate(); }};
        // The list refuses discharged incidents (see IncidentItemAccepted), so a freshly chosen
        // one is written as not discharged.
        WriteCell("DISCHARGED", ARow, QStringLiteral("N"));
        // Without an end time the extent of the entry is unknown: EntryFollowingRows would return
        // nothing, and the activities link is left as it was.
        if (Cell("END_TIME", ARow).toInt() > 0) {
            // The server is asked whether the new client already has activities with this provider
            // on this day. The answer goes to the whole entry as its header ID, which tints the
            // time cell when above 0; no client gives an empty one.
            const QString activities =
                AIncidentID.isEmpty()
                    ? QString()
                    : VarToStr(CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("TimeSheetHasActivityGoals"),
                                        {QVariant(edtScheduleDate->AsDate().startOfDay()), AIncidentID.toInt(),
                                         ProviderID()}));
            WriteCell("TIMESHEETACTIVITY_HEADERID", ARow, activities);
            for (int r : EntryFollowingRows(ARow)) {
                WriteCell("INCIDENT_ID", r, AIncidentID);
                WriteCell("TIMESHEETACTIVITY_HEADERID", r, activities);
                WriteCell("DISCHARGED", r, QStringLiteral("N"));
            }
        }
    }
    MarkChanged(KalmoraTimeSheetModuleGridLocal::DataSetName);
    // Strike-outs, tints and missing colours depend on the fields just written, in rows besides
    // the edited one.
    grdTimeSheet->update();
}

// ---------------------------------------------------------------------------
// Drawing

bool TKalmoraTimesheetModuleForm::ContinuationRow(int ARow) const
{
    // The fees are compared as text: with 12, 12, 15 the second row continues and the third does
    // not. Two neighbouring rows without a fee count as continuing too; the first row never does.
    return ARow > 0 && Cell("FEE_ID", ARow) == Cell("FEE_ID", ARow - 1);
}

// The checks finalizing makes, shown before it: only a missing fee is
// marked wherever it is below 1.
TColor TKalmoraTimesheetModuleForm::MissingValueColor(int ACol, int ARow) const
{
    using namespace KalmoraTimeSheetModuleGridLocal;
    TKDBCustomColumn *c = grdTimeSheet->Columns()->Items(ACol);
    const int status = grdTimeSheet->Columns()->IndexOf(colStatus);
    // Columns left of Status show what was booked and get no mark; 0 stands for no colour here and
    // at the end.
    if (!c || ACol < status || !c->Visible() || ARow < 0 || ARow >= grdTimeSheet->RowCount())
        return 0;
    const QString state = Cell("STATUS", ARow);
    const auto empty = [&](const char *AField) { return Cell(AField, ARow).isEmpty(); };
    // In a run of blocks with one mileage fee, the first block alone has to carry the readings.
    const bool mileage = Cell("FEE_CATEGORY", ARow) == QLatin1String("D") && (ARow == 0 || !ContinuationRow(ARow));
    // An empty status marks the row from Status rightwards, whatever the other cells hold. The
    // length test in the comment rule matters because contains looks for a substring: "XZ" or an
    // empty text would be found in CommentStates as well.
    const bool missing =
        state.isEmpty() || (c == colActualFeeCode && Cell("FEE_ID", ARow).toInt() < 1)
        || (c == colIncident && empty("INCIDENT_ID") && Cell("CLIENT_REQUIRED", ARow) == QLatin1String("Y"))
        || (c == colComment && empty("COMMENT") && !ContinuationRow(ARow) && state.size() == 1 && CommentStates.contains(state))
        || (c == colStartMile && empty("START_MILE") && mileage) || (c == colStopMile && empty("STOP_MILE") && mileage)
        || (c == colMileageComment && empty("MILEAGE_COMMENT") && (!empty("START_MILE") || !empty("STOP_MILE")));
    return missing ? MissingColor : 0;
}

bool TKalmoraTimesheetModuleForm::IncidentItemAccepted(int AIndex) const
{
    // LoadIncidents fills this list in step with the column's items, so one index serves both. An
    // index outside it is refused.
    return AIndex >= 0 && AIndex < FIncidentDischarged.size() && !FIncidentDischarged.at(AIndex);
}

// A line of the client/incident list: the name, then the description in
// its own column; a discharged incident greyed.
void TKalmoraTimesheetModuleForm::DrawIncidentItem(QPainter &ACanvas, int AIndex, bool ASelected, const QRect &ARect) const
{
    using namespace KalmoraTimeSheetModuleGridLocal;
    if (AIndex < 0 || AIndex >= colIncident->Items.size())
        return;
    QString text = colIncident->Items.at(AIndex);
    // A line is a caption, "=" and the ID. Cutting at the last "=" keeps one inside the caption:
    // "Name | Plan=B=42" becomes "Name | Plan=B". The first bar then separates the name from the
    // description.
    text.truncate(text.lastIndexOf(QLatin1Char('=')) < 0 ? text.size() : text.lastIndexOf(QLatin1Char('=')));
    const int bar = text.indexOf(QLatin1Char('|'));
    const QString name = (bar < 0 ? text : text.left(bar)).trimmed();
    const QString description = bar < 0 ? QString() : text.mid(bar + 1).trimmed();
    ACanvas.save();
    ACanvas.fillRect(ARect, ASelected ? ColorToQColor(SelectedItemColor) : palette().base().color());
    // The selected colour is tested first, so a discharged line under the selection is white, not
    // grey.
    ACanvas.setPen(ASelected ? QColor(Qt::white)
                   : AIndex < FIncidentDischarged.size() && FIncidentDischarged.at(AIndex) ? ColorToQColor(clBtnShadow)
                                                                                          : palette().text().color());
    const QFontMetrics fm(ACanvas.font());
    // With a left edge of 0 and a measured width of 120 the description starts at 0 + 2 + 120 + 16
    // = 138, and the name gets 138 - 0 - 2 = 136. Without a description the name may run to the
    // right edge.
    const int split = ARect.left() + 2 + FIncidentDropdownFirstColumnWidth + 16;
    const QRect first(ARect.left() + 2, ARect.top(), (description.isEmpty() ? ARect.right() : split) - ARect.left() - 2,
                      ARect.height());
    ACanvas.drawText(first, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     fm.elidedText(name, Qt::ElideRight, first.width()));
    if (!description.isEmpty()) {
        const QRect second(split, ARect.top(), ARect.right() - split, ARect.height());
        ACanvas.drawText(second, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         fm.elidedText(description, Qt::ElideRight, second.width()));
    }
    if (ASelected) {
        ACanvas.setPen(QPen(Qt::white, 1, Qt::DotLine));
        // With a pen one pixel wide, Qt draws a rectangle one pixel past its right and bottom;
        // shrinking it by one keeps the dots inside the line.
        ACanvas.drawRect(ARect.adjusted(0, 0, -1, -1));
    }
    ACanvas.restore();
}

// ---------------------------------------------------------------------------
// Flags and the clipboard

void TKalmoraTimesheetModuleForm::FlagCellClick(int ACol, int ARow)
{
    // Clicks in other columns leave the flags alone, and so do clicks while the grid is in the
    // middle of a multiple selection.
    if (ACol == grdTimeSheet->Columns()->IndexOf(colFlag) && !grdTimeSheet->MultiSelecting())
        grdTimeSheet->SetSelected(ARow, !FSelections.contains(ARow));
}

QList<int> TKalmoraTimesheetModuleForm::TargetRows() const
{
    // Flagged rows come in the order they were flagged. With none flagged, the current row is the
    // target, so paste and clear work without flags.
    return FSelections.isEmpty() ? QList<int>{grdTimeSheet->CurrentRow()} : FSelections;
}

void TKalmoraTimesheetModuleForm::actCopyExecute()
{
    using namespace KalmoraTimeSheetModuleGridLocal;
    // A value still being typed is put into its cell first, otherwise the copy would take the old
    // one.
    grdTimeSheet->ApplyEditing();
    const int row = grdTimeSheet->CurrentRow();
    if (row < 0)
        return;
    if (!FClipBoard)
        FClipBoard = std::make_unique<TKalmoraTimeSheetClipBoard>();
    // The dot binds tighter than the pointer-to-member operator, so this reads f.Copied first and
    // then applies it to the clipboard.
    for (const TEntryField &f : EntryFields)
        (*FClipBoard).*f.Copied = Cell(f.Field, row);
    // An empty FORM_TYPE must become -1, as for a fee without a form; converting it straight to a
    // number would give 0.
    FClipBoard->FFormType = Cell("FORM_TYPE", row).isEmpty() ? -1 : Cell("FORM_TYPE", row).toInt();
}

void TKalmoraTimesheetModuleForm::actPasteExecute()
{
    using namespace KalmoraTimeSheetModuleGridLocal;
    if (!FClipBoard)
        return;
    BeginUpdate();
    {
        TFinally end{[this] { EndUpdate(); }};
        // The fee's rules are pasted along with the fee, so nothing has to be asked of the server.
        // Just the target rows are written: the rest of their entries does not follow as it does
        // in FeeChanged.
        for (int r : TargetRows()) {
            for (const TEntryField &f : EntryFields)
                WriteCell(f.Field, r, (*FClipBoard).*f.Copied);
            WriteCell("FORM_TYPE", r, QString::number(FClipBoard->FFormType));
        }
    }
    MarkChanged(DataSetName);
    // The flags are used up, so the next paste or clear goes to the current row unless rows are
    // flagged again.
    FSelections.clear();
    grdTimeSheet->update();
}

void TKalmoraTimesheetModuleForm::actClearExecute()
{
    using namespace KalmoraTimeSheetModuleGridLocal;
    BeginUpdate();
    {
        TFinally end{[this] { EndUpdate(); }};
        for (int r : TargetRows()) {
            for (const TEntryField &f : EntryFields)
                WriteCell(f.Field, r, QString());
            // The mileage fields go too, although copy and paste leave them out.
            for (const char *f : ClearedFields)
                WriteCell(f, r, QString());
        }
    }
    MarkChanged(DataSetName);
    FSelections.clear();
    grdTimeSheet->update();
}

// ---------------------------------------------------------------------------
// Group attendance

// Who of the row's group attended that day; a posted day is only shown.
void TKalmoraTimesheetModuleForm::actGroupAttendanceExecute()
{
    const int incident = Cell("INCIDENT_ID", grdTimeSheet->CurrentRow()).toInt();
    // The dialog is reached through a registered function; when none is registered the action does
    // nothing.
    const auto attendance = Seams::Find(KalmoraScheduleSeams::GroupAttendance);
    if (incident <= 0 || FTimeSheetHeaderID <= 0 || !Module() || !attendance)
        return;
    // While this is held the module is suspended, and ProcessUpdateMessage just notes a change
    // instead of reloading under the open dialog. It is released on each way out.
    const auto resume = SuspendModule();
    // The dialogs read the day as saved: a refused save opens none.
    if (!SendChanges())
        return;
    std::unique_ptr<TDataSet> details(OpenQuery(QLatin1String(KalmoraServiceNames::Lookup), QStringLiteral("IncidentDetails"),
                                                {QStringLiteral("IncidentID")}, {incident}));
    const QString group =
        details && !details->IsEmpty() ? details->FieldByName(QStringLiteral("DISPLAY_NAME"))->AsString() : QString();
    const QDate day = edtScheduleDate->AsDate();
    QString members;
    // A posted day passes -1 in place of the provider. The members text is filled by the dialog
    // and sent on if it answers true.
    if (attendance(incident, FStatus == QLatin1String("P") ? -1 : ProviderID(), group, day, grdTimeSheet->ReadOnly,
                   members))
        CallFunc(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("UpdateGroupAttendance"),
                 {incident, QVariant(day.startOfDay()), members});
}

// What was done with the row's client that day; an update follows a save
// unless a change notice came meanwhile (the resume reloads then).
void TKalmoraTimesheetModuleForm::actTimeSheetActivitiesGoalsExecute()
{
    const int incident = Cell("INCIDENT_ID", grdTimeSheet->CurrentRow()).toInt();
    if (incident <= 0 || FTimeSheetHeaderID <= 0 || !Module())
        return;
    // Declared outside the block so that the module is resumed before UpdateModule runs; Resumed
    // has then dealt with any noted change.
    bool saved = false;
    {
        const auto resume = SuspendModule();
        if (!SendChanges())
            return;
        // The last argument tells the server whether the sheet may be edited, "Y" for an editable
        // grid. An answer without a valid header ID ends here, before the dialog is made.
        std::unique_ptr<TDataSet> record(OpenQuery(
            QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("CreateTimeSheetActivities"),
            QVariantList{QVariant(edtScheduleDate->AsDate().startOfDay()), incident, ProviderID(),
             BoolToYN(!grdTimeSheet->ReadOnly)}));
        const int id = record && !record->IsEmpty() ? record->FieldByName(QStringLiteral("TIMESHEETACTIVITY_HEADERID"))->AsInteger() : 0;
        if (id <= 0)
            return;
        TKalmoraTimeSheetActivitiesGoalsDialogForm dialog;
        saved = dialog.Execute(id, grdTimeSheet->ReadOnly) && !FStatusChanged;
    }
    if (saved)
        UpdateModule();
}

// ---------------------------------------------------------------------------
// The information balloon

void TKalmoraTimesheetModuleForm::CancelBalloon()
{
    if (BalloonHint)
        BalloonHint->CancelHint();
}

void TKalmoraTimesheetModuleForm::actClientIncidentInfoExecute()
{
    const int row = grdTimeSheet->CurrentRow();
    // The details are read from the server by row ID, so typed changes have to be saved first; a
    // refused save shows no balloon.
    if (row < 0 || Cell("INCIDENT_ID", row).toInt() <= 0 || !SendChanges())
        return;
    std::unique_ptr<TDataSet> d(OpenQuery(QLatin1String(KalmoraServiceNames::Schedule), QStringLiteral("TIMESHEET_DETAIL"),
                                          {QStringLiteral("TimeSheetID")}, {Cell("ID", row).toInt()}));
    if (!d || d->IsEmpty())
        return;
    const auto text = [&](const char *AName) { return d->FieldByName(QLatin1String(AName))->AsString(); };
    const auto time = [&](const char *AName) {
        const int minutes = d->FieldByName(QLatin1String(AName))->AsInteger();
        // Zero and below are shown as no time, anything above as minutes after midnight.
        return minutes <= 0 ? QStringLiteral("<None>") : FieldFormat::DisplayMinuteOfDay(minutes);
    };
    QStringList lines{QString(), QStringLiteral("Client: ") + text("DISPLAY_NAME"),
                      QStringLiteral("Incident: ") + text("DESCRIPTION"), QString()};
    if (!text("FEE_CODE").isEmpty())
        lines << QStringLiteral("Fee Code: ") + text("FEE_CODE") << QStringLiteral("Fee Description: ") + text("FEE_DESCRIPTION");
    lines << QString() << QStringLiteral("Start time: ") + time("START_TIME") << QStringLiteral("End time: ") + time("END_TIME")
          << QStringLiteral("Duration: %1 min(s)").arg(text("DURATION"))
          << QStringLiteral("Bill Duration: %1 min(s)").arg(text("BILL_DURATION"));
    // The current cell's rectangle is where the balloon is anchored; CancelBalloon takes it down
    // on scrolling, a key, a mouse press or a move to another cell.
    const QRect cell = grdTimeSheet->GetCellRect(grdTimeSheet->CurrentColumn(), row);
    BalloonHint->ActivateHint(grdTimeSheet, &cell, lines.join(QLatin1Char('\n')), -1, QStringLiteral("Time sheet"), 30000);
}
