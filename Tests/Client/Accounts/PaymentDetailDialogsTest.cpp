// The payment detail dialogs and the two list editors of the account view
// against scripted server answers: the submission note's style captions,
// empty code list and note rule; the transfer's limits and its own-incident
// refusal; the invalidation warning's answer; the attachment counter, the
// measure import and toggled deletes, and Cancel sending nothing.
#include "../Shell/ScreenBases/FakeScreenResources.h"
#include "Accounts/Kalmora3088FBundleDialog.h"
#include "Accounts/KalmoraChangePaymentDialog.h"
#include "Accounts/KalmoraEDI837AttachmentDialog.h"
#include "Accounts/KalmoraIncidentMeasureDialog.h"
#include "Accounts/KalmoraInvalidateDialog.h"
#include "Accounts/KalmoraSubmissionNoteDialog.h"
#include "Accounts/KalmoraTransferCommentDialog.h"
#include "Accounts/KalmoraTransferPaymentDialog.h"
#include "Billing/KalmoraInvoiceStyle.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBColumns.h"
#include "Shell/KalmoraEmbeddedModule.h"
#include "ListControls/OrbelComboBox.h"
#include "LocaleFormat.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QLabel>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace PaymentDetailDialogsTestLocal {

// Runs the user's steps instead of the modal loop, records the deltas sent.
template <class TForm>
class TScriptedDetail : public TForm
{
public:
    using TForm::TForm;
    std::function<void(TScriptedDetail &)> Steps;
    // Which button is pressed once the steps are done. Steps therefore leave the dialog in the
    // state the final press should meet.
    bool PressOK = true;
    // The names of the changes the form wanted to send, as "service.function"; an empty list means
    // that nothing would have gone to the server.
    QStringList Sent;
    TModalResult ShowModal() override
    {
        // Tests without steps go straight to the button, which checks the dialog exactly as it
        // opens.
        if (Steps)
            Steps(*this);
        if (PressOK)
            this->btnOK->click();
        else
            this->btnCancel->click();
        return this->ModalResult() == mrOk ? mrOk : mrCancel;
    }
    // Replaces the sending: the name is built by the form's own ApplyChangeName and recorded, and
    // the data set is left alone.
    void ApplyChange(const QString &AServiceName, const QString &AFunc, TDataSet *) override
    {
        Sent << TForm::ApplyChangeName(AServiceName, AFunc);
    }
};

TMemTable *DetailRows(const QString &AService, const QString &AFunc, const QList<QList<QPair<QString, QVariant>>> &ARows)
{
    return TFakeResources::Table(AService, AFunc, ARows);
}

class TDetailClaimStyle : public TKalmoraInvoiceStyle
{
public:
    using TKalmoraInvoiceStyle::TKalmoraInvoiceStyle;
    static int InvoiceSetting() { return 1; }
};

TMemTable *DetailSubmissionCodes()
{
    const QString lookup = QStringLiteral("SERVICE_LOOKUP");
    // Code 7 is flagged as needing a note and code 1 is not; the tests use the pair for the
    // refused and the accepted empty note.
    return DetailRows(lookup, QStringLiteral("SUBMISSION_CODE"),
                {{{"CODE", "1"}, {"DESCRIPTION", "Original claim"}, {"NOTE_REQUIRED", "N"}},
                 {{"CODE", "7"}, {"DESCRIPTION", "Replacement of prior claim"}, {"NOTE_REQUIRED", "Y"}}});
}

} // namespace PaymentDetailDialogsTestLocal

using namespace PaymentDetailDialogsTestLocal;

TEST(SubmissionNoteDialog, NoCodesAnswersTrueAtOnceWithEverythingEmptied)
{
    TFakeScreenResources resources;
    // Makes style 17 known to the dialog. Style 5, used at the end, is left unregistered on
    // purpose.
    TKalmoraInvoiceStyleRegistrar<TDetailClaimStyle> style(17);
    resources.Answer("SUBMISSION_CODE", QVariant(),
                     TFakeResources::Table(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("SUBMISSION_CODE")));
    TScriptedDetail<TKalmoraSubmissionNoteDialogForm> dialog;
    bool shown = false;
    dialog.Steps = [&shown](auto &) { shown = true; };
    // Filled beforehand, so that finding them empty afterwards shows that Execute cleared them and
    // did not merely leave them.
    QString code = QStringLiteral("7"), reference = QStringLiteral("R-1"), note = QStringLiteral("old");
    EXPECT_TRUE(dialog.Execute(QString(), 17, code, reference, note));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(code.isEmpty() && reference.isEmpty() && note.isEmpty());
    const TFakeCall *call = resources.LastCall(QStringLiteral("SUBMISSION_CODE"));
    ASSERT_TRUE(call);
    EXPECT_EQ(call->Params, QStringList{QStringLiteral("SettingID")});
    EXPECT_EQ(call->Args, QVariantList{1}) << "the style class's invoice setting";
    // A style nobody registered shows nothing and asks nothing.
    EXPECT_FALSE(dialog.Execute(QString(), 5, code, reference, note));
    EXPECT_EQ(resources.CallCount(QStringLiteral("SUBMISSION_CODE")), 1);
}

TEST(SubmissionNoteDialog, CaptionsByStyleAndTheFlaggedCodeNeedsANoteOnOneLine)
{
    const struct
    {
        int Style;
        const char *Caption;
        bool Reference;
    } styles[] = {{7, "HCFA(Legacy) Submission Note", true}, {9, "EDI837 Submission Note", true},
                  {12, "MSP Submission Note", false},         {14, "OHIP Submission Note", false},
                  {20, "EHCFA(2014) Submission Note", true},  {2, "Submission Note", true}};
    // Both functions are static and depend on the style number alone, so they are checked before a
    // dialog or scripted answers exist. Style 2 stands for the plain caption.
    for (const auto &s : styles) {
        EXPECT_EQ(TKalmoraSubmissionNoteDialogForm::StyleCaption(s.Style), QString::fromLatin1(s.Caption));
        EXPECT_EQ(TKalmoraSubmissionNoteDialogForm::StyleShowsReference(s.Style), s.Reference) << s.Style;
    }

    TFakeScreenResources resources;
    TKalmoraInvoiceStyleRegistrar<TDetailClaimStyle> ohip(14);
    resources.Answer("SUBMISSION_CODE", QVariant(), DetailSubmissionCodes());
    TScriptedDetail<TKalmoraSubmissionNoteDialogForm> dialog;
    int presses = 0;
    dialog.Steps = [&presses](auto &D) {
        // The dialog is never really shown, so isVisible would be false in any case; isVisibleTo
        // asks whether the field would appear with its dialog.
        EXPECT_FALSE(D.edtReferenceNo->isVisibleTo(&D)) << "style 14 hides the reference number";
        EXPECT_EQ(D.cbxSubmissionCode->AsValue(), QStringLiteral("7"));
        // Only spaces: the note rule has to look at the trimmed text, or this would pass.
        D.memNote->SetText(QStringLiteral("   "));
        // This press is refused; the one that succeeds comes from ShowModal after the steps.
        D.btnOK->click();
        ++presses;
        EXPECT_EQ(D.ModalResult(), 0) << "a blank note keeps the dialog open";
        EXPECT_EQ(D.HintText(), QStringLiteral("Note is required for the submission"));
        // The break between the two lines comes back as a space, so the note handed to the caller
        // is a single line.
        D.memNote->SetText(QStringLiteral("Corrected units\nsee chart"));
    };
    QString code = QStringLiteral("7"), reference, note;
    ASSERT_TRUE(dialog.Execute(QStringLiteral("Invoice #1042"), 14, code, reference, note));
    // Shows that the steps ran once and to their end; had the dialog not opened, the checks inside
    // them would have been passed over silently.
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("OHIP Submission Note (Invoice #1042)"));
    EXPECT_EQ(code, QStringLiteral("7"));
    EXPECT_EQ(note, QStringLiteral("Corrected units see chart"));

    // An unflagged code takes an empty note.
    resources.Answer("SUBMISSION_CODE", QVariant(), DetailSubmissionCodes());
    TScriptedDetail<TKalmoraSubmissionNoteDialogForm> plain;
    plain.Steps = [](auto &D) { D.cbxSubmissionCode->SetAsValue(QStringLiteral("1")); };
    code.clear();
    note.clear();
    EXPECT_TRUE(plain.Execute(QString(), 14, code, reference, note));
    EXPECT_EQ(code, QStringLiteral("1"));
    EXPECT_TRUE(note.isEmpty());
}

TEST(TransferPaymentDialog, NothingUnappliedShowsNoDialogAndTheLimitsAreCheckedInOrder)
{
    TFakeScreenResources resources;
    const QString op = QStringLiteral("SERVICE_OPERATION");
    resources.Answer("PAYMENT", QVariant(), DetailRows(op, QStringLiteral("PAYMENT"), {{{"CLIENT_ID", 104}, {"INCIDENT_ID", 304}, {"AMOUNT", "0"}}}));
    TScriptedDetail<TKalmoraTransferPaymentDialogForm> none;
    bool shown = false;
    none.Steps = [&shown](auto &) { shown = true; };
    // Starts with values Execute must overwrite: with nothing to transfer, the incident becomes -1
    // and the amount zero.
    int incident = 5;
    Currency amount = Currency::Parse(QStringLiteral("3"));
    EXPECT_FALSE(none.Execute(88, incident, amount));
    EXPECT_FALSE(shown);
    EXPECT_EQ(incident, -1);
    EXPECT_EQ(amount, Currency());

    const auto payment = [&] {
        resources.Answer("PAYMENT", QVariant(),
                         DetailRows(op, QStringLiteral("PAYMENT"),
                              {{{"CLIENT_ID", 104}, {"INCIDENT_ID", 304}, {"DISPLAY_NAME", "Kim, Lee"}, {"AMOUNT", "35.50"}}}));
    };
    // Scripts what choosing a client loads: the incident list, and the latest incident, which the
    // dialog preselects.
    const auto clientIncidents = [&](int ALast) {
        resources.Answer("ClientActiveIncidents", QStringLiteral("Ankle sprain=304\r\nNeck pain=306"));
        resources.Answer("CLIENT_ACTIVEINCIDENT", QVariant(),
                         DetailRows(op, QStringLiteral("CLIENT_ACTIVEINCIDENT"), {{{"LAST_INCIDENTID", ALast}}}));
    };
    payment();
    clientIncidents(306);
    TScriptedDetail<TKalmoraTransferPaymentDialogForm> dialog;
    QStringList hints;
    dialog.Steps = [&hints](auto &D) {
        EXPECT_EQ(D.lblTitle->text(), QStringLiteral("Transfer unapplied amount from Kim, Lee"));
        EXPECT_EQ(D.lblAmount->text(),
                  QStringLiteral(" Amount (max. %1)").arg(LocaleFormat::FormatMoney(Currency::Parse(QStringLiteral("35.50")), 2)));
        // With Cancel as the default button, Enter alone does not move money.
        EXPECT_TRUE(D.btnCancel->isDefault());
        EXPECT_FALSE(D.cbxClients->ValueExists()) << "no client is preselected";
        D.btnOK->click();
        hints << D.HintText();
        // The client list is filled by hand because no search for clients is scripted here.
        D.cbxClients->SetItems(QStringList{QStringLiteral("Kim, Lee=104"), QStringLiteral("Ng, Ada=107")});
        // Changing the value loads the client's incidents. 306 is selected below although 304 is
        // listed first, so the choice follows LAST_INCIDENTID and not the order.
        D.cbxClients->ChangeValue(QStringLiteral("104"));
        EXPECT_EQ(D.cbxIncidents->AsInteger(), 306) << "the client's latest incident";
        // 40 is above the 35.50 still unapplied; the zero amount below then trips the check that
        // an amount is there at all.
        D.edtAmount->SetAsCurrency(Currency::Parse(QStringLiteral("40")));
        D.btnOK->click();
        hints << D.HintText();
        D.edtAmount->SetAsCurrency(Currency());
        D.btnOK->click();
        hints << D.HintText();
        // Within the limit, and left for the final OK from ShowModal.
        D.edtAmount->SetAsCurrency(Currency::Parse(QStringLiteral("20.25")));
    };
    ASSERT_TRUE(dialog.Execute(88, incident, amount));
    EXPECT_EQ(hints, (QStringList{QStringLiteral("A client is required."),
                                  QStringLiteral("Transfer amount can not exceed %1")
                                      .arg(LocaleFormat::FormatMoney(Currency::Parse(QStringLiteral("35.50")), 2)),
                                  QStringLiteral("Transfer amount is required.")}));
    // The expected hint above is built with the same formatter the dialog may use, so the written
    // amount is also pinned as plain text.
    EXPECT_TRUE(hints[1].endsWith(QStringLiteral("$35.50")));
    EXPECT_EQ(incident, 306);
    EXPECT_EQ(amount, Currency::Parse(QStringLiteral("20.25")));
    const TFakeCall *incidents = resources.LastCall(QStringLiteral("ClientActiveIncidents"));
    ASSERT_TRUE(incidents);
    // Only the first three arguments are compared: the client chosen, "N" and -1.
    EXPECT_EQ(incidents->Args.mid(0, 3), (QVariantList{104, QStringLiteral("N"), -1}));

    // The payment's own client and incident: OK, and still no transfer.
    payment();
    // The latest incident is now the payment's own, 304, so choosing client 104 preselects the
    // very place the money already is.
    clientIncidents(304);
    TScriptedDetail<TKalmoraTransferPaymentDialogForm> own;
    own.Steps = [](auto &D) {
        D.cbxClients->SetItems(QStringList{QStringLiteral("Kim, Lee=104")});
        D.cbxClients->ChangeValue(QStringLiteral("104"));
    };
    // The dialog itself closes with OK, without an amount being typed; it is Execute that turns a
    // transfer onto itself into false and resets the incident to -1.
    EXPECT_FALSE(own.Execute(88, incident, amount));
    EXPECT_EQ(own.ModalResult(), mrOk);
    EXPECT_EQ(incident, -1);
}

TEST(PaymentDetailDialogs, InvalidateChangePaymentAndTransferComment)
{
    TFakeScreenResources resources;
    // Built by hand: the field definitions must be complete before CreateDataSet, and the rows can
    // be added only after it.
    auto *items = new TMemTable;
    items->FieldDefs().Add(QStringLiteral("GROUPINDEX"), ftInteger);
    items->FieldDefs().Add(QStringLiteral("TRANSACTION_NO"), ftString, 16);
    items->FieldDefs().Add(QStringLiteral("DESCRIPTION"), ftString, 64);
    items->FieldDefs().Add(QStringLiteral("TRANSACTION_DATE"), ftDateTime);
    items->FieldDefs().Add(QStringLiteral("AMOUNT"), ftCurrency);
    items->CreateDataSet();
    // Takes ownership of the table; Execute gets the plain pointer, and both dialogs below use the
    // same table.
    std::unique_ptr<TMemTable> guard(items);
    items->AppendRecord({0, QStringLiteral("1042"), QStringLiteral("Invoice"), QDateTime(QDate(2026, 11, 2), QTime()), 80});
    TScriptedDetail<TKalmoraInvalidateDialogForm> invalidate;
    // For this dialog the Cancel button is the "No", so the first run answers no and the second,
    // without steps, answers yes.
    invalidate.PressOK = false;
    invalidate.Steps = [](auto &D) {
        EXPECT_TRUE(D.btnCancel->isDefault());
        EXPECT_EQ(D.btnCancel->text(), QStringLiteral("No"));
        // The window is never shown and so cannot hold the real focus; the proxy tells where the
        // focus would go.
        EXPECT_EQ(D.focusProxy(), D.btnCancel) << "\"No\" has the focus";
        EXPECT_EQ(D.colTransactionNo->GetDisplayText(0, QStringLiteral("1042")), QStringLiteral("#1042"));
        // An empty number stays empty instead of showing a lone "#".
        EXPECT_EQ(D.colTransactionNo->GetDisplayText(0, QString()), QString());
    };
    EXPECT_FALSE(invalidate.Execute(items));
    EXPECT_EQ(invalidate.windowTitle(), QStringLiteral("Invalidate Invoices/Payments"));
    TScriptedDetail<TKalmoraInvalidateDialogForm> yes;
    EXPECT_TRUE(yes.Execute(items));

    TStringList methods;
    methods.SetText(QStringLiteral("Cash=1\r\nCheque=2"));
    TScriptedDetail<TKalmoraChangePaymentDialogForm> change;
    // Only the description is touched, so the method in the result has to be the one passed in.
    change.Steps = [](auto &D) { D.edtDescription->SetText(QStringLiteral("Cheque #881")); };
    int method = 2;
    QString description = QStringLiteral("Cheque");
    ASSERT_TRUE(change.Execute(&methods, method, description));
    EXPECT_EQ(method, 2) << "the caller's method stays when only the description changed";
    EXPECT_EQ(description, QStringLiteral("Cheque #881"));
    TScriptedDetail<TKalmoraChangePaymentDialogForm> missing;
    missing.PressOK = false;
    missing.Steps = [](auto &D) {
        D.cbxMethods->ClearValue();
        // Pressed inside the steps to see the refusal; PressOK is false, so the run then ends with
        // Cancel.
        D.btnOK->click();
        EXPECT_EQ(D.ModalResult(), 0);
        EXPECT_EQ(D.HintText(), QStringLiteral("Payment method is missing."));
    };
    EXPECT_FALSE(missing.Execute(&methods, method, description));

    TScriptedDetail<TKalmoraTransferCommentDialogForm> comment;
    comment.Steps = [](auto &D) {
        EXPECT_EQ(D.edtDate->AsDate(), QDate::currentDate());
        D.memComment->SetText(QStringLiteral("Moved to\nthe neck incident"));
    };
    QDateTime when;
    // Old text that must not survive: the dialog's comment replaces it.
    QString text = QStringLiteral("stale");
    ASSERT_TRUE(comment.Execute(when, text));
    EXPECT_EQ(when.date(), QDate::currentDate());
    EXPECT_TRUE(text.contains(QLatin1Char('\n'))) << "line breaks kept";
}

namespace PaymentDetailDialogsTestLocal {

// Builds the rows with IDs from 1 and archives the first ADeleted of them: (10, 1) gives row 1
// archived and rows 2 to 10 in use.
TMemTable *DetailAttachments(int ACount, int ADeleted = 0)
{
    QList<QList<QPair<QString, QVariant>>> rows;
    for (int i = 1; i <= ACount; ++i)
        rows.append({{"ID", i}, {"TRANSACTIONFEE_ID", 55}, {"DELIVERYMETHOD_ID", 2},
                     {"FILE_NAME", QStringLiteral("page%1.pdf").arg(i)}, {"DELETED", i <= ADeleted ? "Y" : "N"}});
    return DetailRows(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("EDI837_ATTACHMENTS"), rows);
}

} // namespace PaymentDetailDialogsTestLocal

// The limit is ten counted rows. The count is 10 on opening, 9 after row 2 is archived, and 10
// again once row 1 is restored in its place.
TEST(AttachmentDialog, TenCountedRowsBlockNewAndRestoreAndCancelSendsNothing)
{
    TFakeScreenResources resources;
    resources.Answer("EDI837DeliveryMethod", QStringLiteral("BM - By Mail=2\r\nFX - By Fax=6"));
    resources.Answer("EDI837_ATTACHMENTS", QVariant(), DetailAttachments(10, 1));
    TScriptedDetail<TKalmoraEDI837AttachmentDialogForm> dialog;
    bool shown = false;
    dialog.Steps = [&shown](auto &D) {
        shown = true;
        EXPECT_EQ(D.colCode->Items, (QStringList{QStringLiteral("BM - By Mail=2"), QStringLiteral("FX - By Fax=6")}));
        EXPECT_EQ(D.RecordCount(), 10) << "the archived row loaded counts too";
        // No event loop runs here to refresh the actions, so their enabled state is brought up to
        // date by hand before it is read.
        D.actAttachments->UpdateActions();
        EXPECT_FALSE(D.actNewAttachment->Enabled());
        TDataSet *ds = D.Rows();
        ds->First(); // the archived one
        // Row 1 is archived, so this call would restore it; with the count at ten it does nothing,
        // and the flag stays "Y".
        D.DeleteOrRestoreCurrent();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("Y")) << "no eleventh";
        EXPECT_EQ(D.RecordCount(), 10);
        ds->Next();
        // Row 2 is in use, so the same call archives it, sets the stamp and frees one place.
        D.DeleteOrRestoreCurrent();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("Y"));
        EXPECT_FALSE(ds->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
        EXPECT_EQ(D.RecordCount(), 9);
        D.actAttachments->UpdateActions();
        EXPECT_TRUE(D.actNewAttachment->Enabled());
        ds->First();
        // With the count at 9 the restore goes through and clears the stamp together with the
        // flag.
        D.DeleteOrRestoreCurrent();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N")) << "restored";
        EXPECT_TRUE(ds->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
        EXPECT_EQ(D.RecordCount(), 10);
    };
    dialog.PressOK = false;
    EXPECT_FALSE(dialog.Execute(55));
    // Without this, a dialog that never opened would pass, as the checks in the steps would not
    // have run.
    EXPECT_TRUE(shown);
    EXPECT_TRUE(dialog.Sent.isEmpty());

    // An empty list of delivery methods must not keep the dialog from opening or from closing with
    // OK.
    resources.Answer("EDI837DeliveryMethod", QString());
    resources.Answer("EDI837_ATTACHMENTS", QVariant(), DetailAttachments(2));
    TScriptedDetail<TKalmoraEDI837AttachmentDialogForm> ok;
    EXPECT_TRUE(ok.Execute(55));
    // OK hands over the attachments' change once, even though no row was edited in this run.
    EXPECT_EQ(ok.Sent, QStringList{QStringLiteral("SERVICE_OPERATION.EDI837_ATTACHMENTS")});
    const TFakeCall *query = resources.LastCall(QStringLiteral("EDI837_ATTACHMENTS"));
    EXPECT_EQ(query->Params, QStringList{QStringLiteral("TransactionFeeID")});
}

// Rows added count toward the ten as well; a blank new row taken away again
// (deleted, or left for another row) counts no more, and deleting it
// archives no other row.
TEST(AttachmentDialog, AddedRowsCountTowardTheTen)
{
    TFakeScreenResources resources;
    resources.Answer("EDI837DeliveryMethod", QStringLiteral("BM - By Mail=2"));
    resources.Answer("EDI837_ATTACHMENTS", QVariant(), DetailAttachments(9));
    resources.Answer("GetValue", 77);
    TScriptedDetail<TKalmoraEDI837AttachmentDialogForm> dialog;
    dialog.Steps = [](auto &D) {
        D.actAttachments->UpdateActions();
        ASSERT_TRUE(D.actNewAttachment->Enabled());
        D.actNewAttachment->Execute();
        EXPECT_EQ(D.RecordCount(), 10);
        D.actAttachments->UpdateActions();
        EXPECT_FALSE(D.actNewAttachment->Enabled()) << "an eleventh attachment";
        // The current row is the blank one just added. It is removed from the data set rather than
        // flagged, so both the dialog's count and the data set's drop to 9.
        D.DeleteOrRestoreCurrent();
        EXPECT_EQ(D.RecordCount(), 9);
        EXPECT_EQ(D.Rows()->RecordCount(), 9);
        // Walks through the remaining rows, since deleting the blank one moves the cursor and a
        // wrong row could have been archived instead.
        for (D.Rows()->First(); !D.Rows()->Eof(); D.Rows()->Next())
            EXPECT_EQ(D.Rows()->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
        D.actNewAttachment->Execute();
        ASSERT_EQ(D.RecordCount(), 10);
        // Leaving the blank row for another one drops it as well, without a delete.
        D.grdAttachments->SelectCell(1, 0, {}); // a click on the first row
        EXPECT_EQ(D.Rows()->RecordCount(), 9) << "the blank row is gone";
        EXPECT_EQ(D.RecordCount(), 9);
        D.actAttachments->UpdateActions();
        EXPECT_TRUE(D.actNewAttachment->Enabled());
    };
    dialog.PressOK = false;
    EXPECT_FALSE(dialog.Execute(55));
}

// The first run opens on an empty list and imports into it; the second opens on two rows and is
// cancelled after deletes, a restore and an added row.
TEST(IncidentMeasureDialog, ImportOnlyIntoAnEmptyListDeleteTogglesAndRetiredMeasuresAreNotChoosable)
{
    TFakeScreenResources resources;
    const QString lookup = QStringLiteral("SERVICE_LOOKUP"), op = QStringLiteral("SERVICE_OPERATION");
    // Queued again before the second run, which loads the measures anew.
    const auto measures = [&] {
        resources.Answer("Measures", QVariant(),
                         DetailRows(lookup, QStringLiteral("Measures"),
                              {{{"GROUP_ID", 1}, {"DESCRIPTION", "Mobility"}, {"NO_LONGER_USED", "N"}},
                               {{"GROUP_ID", 4}, {"DESCRIPTION", "Self Care"}, {"NO_LONGER_USED", "Y"}}}));
    };
    measures();
    resources.Answer("UPDATE_INCIDENTMEASURES", QVariant(), TFakeResources::Table(op, QStringLiteral("UPDATE_INCIDENTMEASURES")));
    // Two default measures, which the import turns into two rows of incident 303.
    resources.Answer("DEFAULT_MEASURES", QVariant(),
                     DetailRows(QStringLiteral("SERVICE_HOUSEKEEPING"), QStringLiteral("DEFAULT_MEASURES"),
                          {{{"GROUP_ID", 1}}, {{"GROUP_ID", 2}}}));
    TScriptedDetail<TKalmoraIncidentMeasureDialogForm> empty;
    empty.Steps = [](auto &D) {
        // The retired measure stays among the items, so a row that already has it, like 401 in the
        // second run, can still show its text; the accept handler is what keeps it from being
        // chosen.
        EXPECT_EQ(D.colMeasure->Items, (QStringList{QStringLiteral("Mobility=1"), QStringLiteral("Self Care=4")}));
        // The drop-down takes the measure in use and refuses the retired one.
        const auto accepted = [&D](int ALine, bool AStart) {
            bool accept = AStart;
            D.colMeasure->OnAcceptListItem(nullptr, ALine, accept);
            return accept;
        };
        EXPECT_TRUE(accepted(0, false));
        EXPECT_FALSE(accepted(1, true)) << "no longer used";
        D.actMeasures->UpdateActions();
        EXPECT_TRUE(D.actImportMeasures->Enabled());
        D.actImportMeasures->Execute();
        TDataSet *ds = D.Rows();
        ASSERT_EQ(ds->RecordCount(), 2);
        ds->First();
        EXPECT_EQ(ds->FieldByName(QStringLiteral("INCIDENT_ID"))->AsInteger(), 303);
        EXPECT_EQ(ds->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N"));
        EXPECT_TRUE(ds->FieldByName(QStringLiteral("ID"))->IsNull()) << "the server gives imported rows their IDs";
        D.actMeasures->UpdateActions();
        EXPECT_FALSE(D.actImportMeasures->Enabled()) << "only into an empty list";
    };
    EXPECT_TRUE(empty.Execute(303));
    EXPECT_EQ(empty.Sent, QStringList{QStringLiteral("SERVICE_OPERATION.UPDATE_INCIDENTMEASURES")});

    measures();
    // Row 401 carries the retired group 4 and row 402 group 1; neither is deleted at the start.
    resources.Answer("UPDATE_INCIDENTMEASURES", QVariant(),
                     DetailRows(op, QStringLiteral("UPDATE_INCIDENTMEASURES"),
                          {{{"ID", 401}, {"INCIDENT_ID", 301}, {"MEASURE_GROUPID", 4}, {"DELETED", "N"}},
                           {{"ID", 402}, {"INCIDENT_ID", 301}, {"MEASURE_GROUPID", 1}, {"DELETED", "N"}}}));
    TScriptedDetail<TKalmoraIncidentMeasureDialogForm> listed;
    listed.PressOK = false;
    bool shown = false;
    listed.Steps = [&shown](auto &D) {
        shown = true;
        D.actMeasures->UpdateActions();
        EXPECT_FALSE(D.actImportMeasures->Enabled());
        EXPECT_FALSE(D.actDeleteMeasures->Enabled()) << "nothing flagged";
        TDataSet *ds = D.Rows();
        ds->First();
        // Delete works on the flagged rows, not on the current one, so the row is flagged first
        // and the action becomes enabled.
        D.actSelectCurrent->Execute();
        D.actMeasures->UpdateActions();
        ASSERT_TRUE(D.actDeleteMeasures->Enabled());
        D.actDeleteMeasures->Execute();
        // The cursor may have moved during the delete, so the row is found again by its ID before
        // its fields are read; the same goes for the later lookups.
        ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 401));
        EXPECT_EQ(ds->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("Y"));
        EXPECT_EQ(ds->FieldByName(QStringLiteral("DELETED_BY"))->AsInteger(), 7);
        EXPECT_EQ(D.Selections()->Count(), 0) << "flags cleared";
        // The flags were cleared by the first delete, so row 401 is flagged again, and the second
        // delete takes back the deletion with its stamp and user.
        D.actSelectCurrent->Execute();
        D.actDeleteMeasures->Execute();
        ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 401));
        EXPECT_EQ(ds->FieldByName(QStringLiteral("DELETED"))->AsString(), QStringLiteral("N")) << "deleted twice: restored";
        EXPECT_TRUE(ds->FieldByName(QStringLiteral("DELETE_STAMP"))->IsNull());
        EXPECT_TRUE(ds->FieldByName(QStringLiteral("DELETED_BY"))->IsNull());

        // A measure still in the open cell editor goes in before the new row.
        D.grdMeasures->SetCurrentRow(0);
        D.grdMeasures->EditCell(D.colMeasure->Index(), 0, false);
        ASSERT_TRUE(D.grdMeasures->InplaceEdit());
        // The value is in the editor only and has not reached the row. The new-measure action must
        // write it first, or 401 would keep group 4.
        D.grdMeasures->InplaceEdit()->SetAsValue(QStringLiteral("1")); // Mobility
        D.actNewMeasure->Execute();
        // Two rows were loaded and one was added; the edited value went into the existing row, not
        // into the new one.
        EXPECT_EQ(ds->RecordCount(), 3);
        ASSERT_TRUE(ds->Locate(QStringLiteral("ID"), 401));
        EXPECT_EQ(ds->FieldByName(QStringLiteral("MEASURE_GROUPID"))->AsInteger(), 1);
    };
    // Signed in without rights: the steps above do not depend on one.
    resources.SignInWith({});
    EXPECT_FALSE(listed.Execute(301));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(listed.Sent.isEmpty()) << "Cancel sends nothing";
}

namespace PaymentDetailDialogsTestLocal {

// Runs the bundle dialog's steps in place of its modal loop; it has no Cancel.
class TScriptedBundle : public TKalmora3088FBundleDialogForm
{
public:
    using TKalmora3088FBundleDialogForm::TKalmora3088FBundleDialogForm;
    std::function<void(TScriptedBundle &)> Steps;
    // A count, not a flag, so the tests can tell one opening from none and from a second.
    int Shown = 0;
    TModalResult ShowModal() override
    {
        ++Shown;
        if (Steps)
            Steps(*this);
        // Returned as it is, with no turning into Cancel: a run closed without OK gives 0, like
        // the close box the test plays.
        return ModalResult();
    }
};

// The first row has GP; the second row's modifier is the test's choice, and an empty one makes the
// modifier check fail.
TMemTable *BundleRows(const char *AModifier2)
{
    return DetailRows(QStringLiteral("SERVICE_LOOKUP"), QStringLiteral("BUNDLE_3288F"),
                      {{{"ID", 61}, {"CODE", "G8730"}, {"DESCRIPTION", "Pain documented"}, {"MODIFIER", "GP"}},
                       {{"ID", 62}, {"CODE", "G8731"}, {"DESCRIPTION", "Follow-up plan"}, {"MODIFIER", AModifier2}}});
}

} // namespace PaymentDetailDialogsTestLocal

// Three ways through Execute: corrected and confirmed, closed without OK, and not shown at all
// because no modifier is required.
TEST(BundleDialog, RequiredModifiersAreCheckedAndTakenHoweverTheDialogCloses)
{
    TFakeScreenResources resources;
    resources.Answer("BUNDLE_3288F", QVariant(), BundleRows(""));
    resources.Answer("ModifierCodes", QStringLiteral("GP=GP\r\n59=59"));
    TScriptedBundle dialog;
    QStringList hints;
    dialog.Steps = [&hints](TScriptedBundle &D) {
        D.btnOK->click();
        hints << D.HintText();
        EXPECT_EQ(D.ModalResult(), 0);
        // The failed check moves to the faulty row, which lets the steps edit the current record
        // without searching for it.
        EXPECT_EQ(D.Rows()->FieldByName(QStringLiteral("ID"))->AsInteger(), 62) << "the row without a modifier is current";
        D.Rows()->Edit();
        D.Rows()->FieldByName(QStringLiteral("MODIFIER"))->SetAsString(QStringLiteral("59"));
        D.Rows()->Post();
        D.btnOK->click();
        EXPECT_EQ(D.ModalResult(), mrOk);
    };
    int id1 = 0, id2 = 0;
    // Holds a value the dialog must replace, so GP in the result comes from the first row.
    QString m1 = QStringLiteral("x"), m2;
    dialog.Execute(QStringLiteral("Pain Assessment"), true, id1, id2, m1, m2);
    EXPECT_EQ(dialog.lblTitle->text(), QStringLiteral("3088F Bundle for Pain Assessment"));
    EXPECT_EQ(hints, QStringList{QStringLiteral("A modifier is required.")});
    EXPECT_EQ((QList<int>{id1, id2}), (QList<int>{61, 62}));
    EXPECT_EQ((QStringList{m1, m2}), (QStringList{QStringLiteral("GP"), QStringLiteral("59")}));

    // Closed with the close box: the rows' values all the same.
    resources.Answer("BUNDLE_3288F", QVariant(), BundleRows("25"));
    resources.Answer("ModifierCodes", QString());
    TScriptedBundle closed;
    // No steps are set, so ShowModal returns without a press of OK; the modifiers GP and 25 must
    // still be handed over.
    closed.Execute(QStringLiteral("Pain"), true, id1, id2, m1, m2);
    EXPECT_EQ(closed.Shown, 1);
    EXPECT_EQ((QStringList{m1, m2}), (QStringList{QStringLiteral("GP"), QStringLiteral("25")}));

    // Not required: the IDs only, nothing shown.
    resources.Answer("BUNDLE_3288F", QVariant(), BundleRows("25"));
    TScriptedBundle quiet;
    // The modifiers still hold GP and 25 from the run before, so finding them empty afterwards
    // shows that Execute cleared them.
    quiet.Execute(QStringLiteral("Pain"), false, id1, id2, m1, m2);
    EXPECT_EQ(quiet.Shown, 0);
    EXPECT_EQ((QList<int>{id1, id2}), (QList<int>{61, 62}));
    EXPECT_TRUE(m1.isEmpty() && m2.isEmpty());
}
