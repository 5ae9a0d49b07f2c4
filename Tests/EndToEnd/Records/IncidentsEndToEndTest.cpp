// The client record's Incidents tab against the development server with its
// demo data: a demo client's incidents listed, a new incident saved and in
// the selector after reopening, the active incident moved, a refused delete.
#include "ClientRecordEndToEnd.h"
#include "DB.h"
#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "FormControls/OrbelCheckBox.h"
#include "Grid/OrbelDBGrid.h"
#include <QImage>
#include "ListControls/OrbelComboBox.h"
#include "Pages/OrbelPageControl.h"
#include "Records/KalmoraClientDetailModule.h"
#include "Records/KalmoraReferralSourceDialog.h"
#include "Grid/OrbelDBColumns.h"
#include "StringList.h"
#include "Variants.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace IncidentsEndToEndTestLocal {

// Exercises the incident list, its selector, flags and lookups through the same form a user works
// with, partly by direct calls and partly by real clicks and key strokes. Each step is checked
// twice where it matters: in the record's boxes and rows, and in the server's tables. Activating
// and deleting incidents write at once, other edits wait for the record's ApplyChanges. Messages
// are collected in Res->Shown, so a test that expects one counts it and clears the list before the
// next step. After a module is closed its record pointer is replaced by opening the record again.
class IncidentsEndToEnd : public TClientRecordEndToEnd
{
protected:
    // The selector's lines read "caption=number". The part before the first equals sign is kept,
    // in the order of the list.
    static QStringList Captions(TKComboBox *ABox)
    {
        QStringList out;
        for (int i = 0; i < ABox->Items()->Count(); ++i)
            out << ABox->Items()->Strings(i).section(QLatin1Char('='), 0, 0);
        return out;
    }
    // Paul Anderson's record with the Statistics page opened by its button
    // (null when it did not open).
    TKalmoraClientDetailModuleForm *OpenOnStatistics()
    {
        TKalmoraClientDetailModuleForm *record = OpenRecord(101);
        // A record that did not open gives a null button too, so one test below covers both
        // failures.
        QPushButton *statistics = record ? record->IncidentPageButton(2) : nullptr;
        if (!statistics)
            return nullptr;
        statistics->click();
        // Null is returned when another page is showing, so the callers need only a single
        // assertion before they rely on the statistics page.
        return record->pgcIncidents->currentWidget() == record->tshStatistics ? record : nullptr;
    }
};

} // namespace IncidentsEndToEndTestLocal

using namespace IncidentsEndToEndTestLocal;

TEST_F(IncidentsEndToEnd, ADemoClientsIncidentsAreListedAndANewOneIsSavedAndSelectable)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    // Paul Anderson: his current back pain and an older, discharged neck pain.
    const QStringList captions = Captions(record->cbxIncidents);
    ASSERT_EQ(captions.size(), 2) << captions.join(QLatin1Char(',')).toStdString();
    // The order matters as well as the content: the current incident comes first, and it is the
    // one the record opens on.
    EXPECT_TRUE(captions[0].contains(QLatin1String("Low back pain")));
    EXPECT_TRUE(captions[1].contains(QLatin1String("Neck pain")));
    EXPECT_EQ(record->GetIncidentID(), 301);
    TDataSet *rows = record->dsIncidents->DataSet();
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->RecordCount(), 2);
    // The looked-up names came with the rows.
    ASSERT_TRUE(rows->Locate(QStringLiteral("ID"), 301));
    // The referral source's name is no input of this test; it has to arrive with the incident's
    // row, and the edit box must show it without a further lookup.
    EXPECT_FALSE(rows->FieldByName(QStringLiteral("REFERRAL_SOURCE"))->AsString().isEmpty());
    EXPECT_EQ(rows->FieldByName(QStringLiteral("REFERRAL_TYPE"))->AsString(), QStringLiteral("DR"));
    EXPECT_FALSE(record->edtReferralSource->AsValue().isEmpty());

    // A new incident with a description is saved with the record.
    record->NewIncident();
    // The new incident has its number before it is saved, so the row can be found by it on the
    // server afterwards.
    const int id = record->GetIncidentID();
    ASSERT_GT(id, 310);
    record->cbxIncidentDescription->ChangeValue(QStringLiteral("Rotator cuff repair"));
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION FROM INCIDENT WHERE ID = ?"), {id}).toString(),
              QStringLiteral("Rotator cuff repair"));
    // Neither the client nor the service location is entered by the test, so the record has to
    // fill in both.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT CLIENT_ID FROM INCIDENT WHERE ID = ?"), {id}).toInt(), 101);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SERVICELOCATION_ID FROM INCIDENT WHERE ID = ?"), {id}).toInt(), 1);

    // Reopened, the selector offers it.
    Manager->ActiveModule()->Close();
    // The former form went with its module; only the newly opened record may be used from here.
    record = OpenRecord(101);
    ASSERT_TRUE(record);
    EXPECT_TRUE(Captions(record->cbxIncidents).join(QLatin1Char('|')).contains(QLatin1String("Rotator cuff repair")));
}

// The sub-page lies inside the Incidents tab, so it is the press on the tab that has to bring back
// the list.
TEST_F(IncidentsEndToEnd, APressOnTheIncidentsTabReturnsFromASubPageToTheList)
{
    TKalmoraClientDetailModuleForm *record = OpenOnStatistics();
    ASSERT_TRUE(record);
    QPushButton *statistics = record->IncidentPageButton(2);
    // An empty rectangle would put the click on the wrong spot, so it is checked before its centre
    // is used.
    const QRect tab = record->pgcDetails->GetTabRect(record->tshIncidents);
    ASSERT_FALSE(tab.isEmpty());
    QTest::mouseClick(record->pgcDetails, Qt::LeftButton, {}, tab.center());
    EXPECT_EQ(record->pgcIncidents->currentWidget(), record->tshIncidentList);
    // The module's context must follow the page shown, with 1 for the list, or a later reload
    // would return to the statistics.
    EXPECT_EQ(Manager->ActiveModule()->GetContexts(QStringLiteral("SubActivePage")).toInt(), 1);
    EXPECT_FALSE(statistics->isChecked());
}

// The statistics page is worked from its injury date: opened by its button,
// and standing in for the intake of a practice without intakes.
TEST_F(IncidentsEndToEnd, TheStatisticsPageOpensAtTheInjuryDate)
{
    TKalmoraClientDetailModuleForm *record = OpenOnStatistics();
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->edtInjuryDate->hasFocus());

    // Another page comes in between, so that the focus below is set anew and not just left over
    // from the first opening.
    record->IncidentPageButton(3)->click();
    ASSERT_NE(record->pgcIncidents->currentWidget(), record->tshStatistics);
    Res->GlobalSettings()->SetShowClientIntake(false);
    // With intakes switched off this call ends on the statistics page and must set the focus just
    // as the button does.
    record->ShowIncidentIntake();
    ASSERT_EQ(record->pgcIncidents->currentWidget(), record->tshStatistics);
    EXPECT_TRUE(record->edtInjuryDate->hasFocus());
}

// A reload without a page asked for keeps the page the user is on.
TEST_F(IncidentsEndToEnd, AReloadWithoutASubPageKeepsThePageShown)
{
    TKalmoraClientDetailModuleForm *record = OpenOnStatistics();
    ASSERT_TRUE(record);
    // Both 0 and -1 have to count as no page asked for; neither may lead away from the page shown.
    for (int page : {0, -1}) {
        Manager->ActiveModule()->SetContexts(QStringLiteral("SubActivePage"), page);
        record->LoadIncidents();
        EXPECT_EQ(record->pgcIncidents->currentWidget(), record->tshStatistics) << page;
    }
}

// The client has two incidents, 300 and 301. The mark goes from 301 to 300 and back by a click,
// then 300 is given an appointment and both are put up for deletion.
TEST_F(IncidentsEndToEnd, ActivatingAnotherIncidentMovesTheMarkAndADeleteKeepsTheBookedOne)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    TDataSet *rows = record->dsIncidents->DataSet();
    ASSERT_TRUE(rows && rows->RecordCount() == 2);
    // The row is looked up by its number, so the grid's order does not matter. If incident 300 is
    // not there, -1 stays and the assertion stops the test.
    int older = -1;
    for (int row = 0; row < 2; ++row)
        if (record->grdIncidents->FieldByName(QStringLiteral("ID"), row) == QLatin1String("300"))
            older = row;
    ASSERT_GE(older, 0);
    // An image number of -1 means no picture in the cell; 54 is the mark of the active incident.
    EXPECT_EQ(record->IncidentActiveImage(older), -1);
    record->ActivateIncident(older);
    EXPECT_EQ(record->IncidentActiveImage(older), 54);
    // With two rows, 1 minus the row gives the other one: for row 1 it is 0, for row 0 it is 1.
    EXPECT_EQ(record->IncidentActiveImage(1 - older), -1);
    // The mark is drawn in the active column's cell, not only known.
    {
        record->grdIncidents->show();
        const int col = record->colIncidentActive->Index();
        const QImage shot = record->grdIncidents->grab().toImage();
        // Compares each pixel of the cell with the one in its top left corner, and one that
        // differs counts as a drawing. The cell is first made smaller by 2 pixels on each side to
        // keep its borders out of the comparison.
        const auto inked = [&](int ARow) {
            const QRect cell = record->grdIncidents->GetCellRect(col, ARow).adjusted(2, 2, -2, -2);
            const QRgb background = shot.pixel(cell.topLeft());
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    if (shot.pixel(x, y) != background)
                        return true;
            return false;
        };
        EXPECT_TRUE(inked(older));
        // The other cell must be blank, which also shows that the comparison does not report ink
        // everywhere.
        EXPECT_FALSE(inked(1 - older));
    }
    // The record has not been saved, so activating the incident must have stored the choice
    // itself.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ACTIVE_INCIDENTID FROM CLIENT WHERE ID = 101")).toInt(), 300);
    // A click on the other row's active column moves the mark back.
    {
        const QRect cell = record->grdIncidents->GetCellRect(record->colIncidentActive->Index(), 1 - older);
        // The click goes to the viewport because a Qt scroll area receives the mouse events for
        // its content there, and the cell's rectangle is used as a position inside it.
        QTest::mouseClick(record->grdIncidents->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(record->IncidentActiveImage(1 - older), 54);
        EXPECT_EQ(record->IncidentActiveImage(older), -1);
        EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ACTIVE_INCIDENTID FROM CLIENT WHERE ID = 101")).toInt(), 301);
    }

    // An appointment booked on the older incident keeps it.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT (ID, LOCATION_ID, RESOURCE_ID, CLIENT_ID, INCIDENT_ID, "
                               "APPOINTMENT_DATE, START_TIME, DURATION) VALUES (9001, 1, 1, 101, 300, '2026-12-20', "
                               "540, 30)"));
    // Both flagged: the server takes the other one only.
    record->IncidentSelection()->Add(QStringLiteral("300"));
    // Incident 301 is the active one again after the click, and it is free of appointments.
    record->IncidentSelection()->Add(QStringLiteral("301"));
    record->DeleteIncidents();
    // One message for the whole delete, not one for each incident. The text before the bar is its
    // heading, the rest its explanation.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QLatin1String("Failed to Delete Incident(s)!|Possible Reason(s):")));
    EXPECT_TRUE(Res->Shown.first().contains(QLatin1String("4) Incident(s) has appointment(s) booked.")));
    Res->Shown.clear();
    // The refusal holds for the booked incident alone; the other one of the same request is still
    // archived.
    EXPECT_NE(Server.Scalar(QStringLiteral("SELECT DELETED FROM INCIDENT WHERE ID = 300")).toString(), QStringLiteral("Y"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DELETED FROM INCIDENT WHERE ID = 301")).toString(), QStringLiteral("Y"));
    // The flag of the refused incident is dropped too, so a second press does not repeat the
    // request unnoticed.
    EXPECT_EQ(record->IncidentSelection()->Count(), 0);
    // The tab was refreshed: only the booked incident is listed.
    ASSERT_TRUE(record->dsIncidents->DataSet());
    EXPECT_EQ(record->dsIncidents->DataSet()->RecordCount(), 1);
}

// A doctor entered elsewhere while the record is open must be offered without reopening it, in
// each of the two boxes.
TEST_F(IncidentsEndToEnd, ADoctorAddedAfterTheRecordOpenedIsPickedFromTheReopenedList)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    // Each case pairs a box with its new doctor and the column it is saved in: one belongs to the
    // client, the other to the incident.
    const struct {
        TKComboBox *Box;
        int DoctorID;
        const char *Stored;
    } cases[] = {
        {record->cbxFamilyDoctor, 9401, "SELECT FAMILY_DOCTORID FROM CLIENT WHERE ID = 101"},
        {record->cbxIncidentDoctor, 9402, "SELECT INCIDENT_DOCTORID FROM INCIDENT WHERE ID = 301"},
    };
    for (const auto &c : cases) {
        // Adds the box's name to any failure inside the loop, since both rounds run the same
        // lines.
        SCOPED_TRACE(c.Box->objectName().toStdString());
        // The number is put in at both places of the text, so doctor 9401 is displayed as
        // "Lindqvist, Ada 9401" and the two doctors do not share a name.
        Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, DELETED) "
                                   "VALUES (%1, 'DR', 'Lindqvist', 'Ada', 'Lindqvist, Ada %1', 'N')")
                        .arg(c.DoctorID));
        // The doctor is inserted first, so opening the list has to read the contacts afresh.
        c.Box->DropDown();
        ASSERT_TRUE(c.Box->DropDownList());
        const TStrings *shown = c.Box->DropDownList()->Items();
        // Searching for the ending "=9401" compares the whole number; without the equals sign
        // 19401 would match as well.
        const QString tail = QLatin1Char('=') + QString::number(c.DoctorID);
        int row = 0;
        // The loop ends at the count when nothing matches, and the assertion below then stops
        // before that index is used.
        while (row < shown->Count() && !shown->Strings(row).endsWith(tail))
            ++row;
        ASSERT_LT(row, shown->Count()) << "the new doctor is offered: " << shown->Text().toStdString();
        c.Box->DropDownList()->SetItemIndex(row);
        // Setting the index only points at the line; accepting it is what gives the box its value,
        // as a user's choice would.
        c.Box->AcceptListSelection();
        EXPECT_EQ(c.Box->AsInteger(), c.DoctorID);
        EXPECT_TRUE(c.Box->AsText().startsWith(QLatin1String("Lindqvist"))) << c.Box->AsText().toStdString();
        // Saved within each round, so the second box is tried on a record that has already been
        // saved once.
        ASSERT_TRUE(record->ApplyChanges());
        EXPECT_EQ(Server.Scalar(QString::fromLatin1(c.Stored)).toInt(), c.DoctorID);
    }
}

// A colour added after the record opened is offered, and shows its colour.
TEST_F(IncidentsEndToEnd, AnAppointmentColourAddedMeanwhileIsOfferedWithItsColour)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    // The colour's number 9404 and its colour value 255 differ on purpose: the box keeps the first
    // as its value and needs the second to show it.
    Server.Exec(QStringLiteral("INSERT INTO APPOINTMENT_COLOR (ID, COLOR, DESCRIPTION, DELETED) "
                               "VALUES (9404, 255, 'Zz fresh red', 'N')"));
    TKComboBox *box = record->cbxAppointmentColor;
    box->DropDown();
    ASSERT_TRUE(box->DropDownList());
    const TStrings *shown = box->DropDownList()->Items();
    int row = 0;
    // The line is found by its number at the end, whatever place the description takes in the
    // order of the list.
    while (row < shown->Count() && !shown->Strings(row).endsWith(QLatin1String("=9404")))
        ++row;
    ASSERT_LT(row, shown->Count()) << shown->Text().toStdString();
    box->DropDownList()->SetItemIndex(row);
    box->AcceptListSelection();
    EXPECT_EQ(box->AsInteger(), 9404);
    // The colour travels as a property of the box, beside its value. It must be the 255 of the
    // chosen row, which the record could not have read when it opened.
    EXPECT_EQ(box->property("KalmoraColor").value<quint32>(), quint32(255));
}

// A grid column has no drop-down of its own to open here, so its list event is called directly.
TEST_F(IncidentsEndToEnd, TheContactGridsNameListOffersAContactAddedMeanwhile)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->pgcDetails->SetActivePage(record->tshContacts);
    Server.Exec(QStringLiteral("INSERT INTO CONTACT (ID, CONTACT_TYPE, LAST_NAME, FIRST_NAME, DISPLAY_NAME, DELETED) "
                               "VALUES (9403, 'XX', 'Brandt', 'Nora', 'Brandt, Nora', 'N')"));
    // Shows that the column does not know the contact yet; otherwise the lookup at the end would
    // prove nothing.
    EXPECT_TRUE(record->colContactName->LookupText(QStringLiteral("9403")).isEmpty());
    ASSERT_TRUE(record->colContactName->OnListSource);
    TStringList shown;
    // The handler fills the list it is given, as it would for a cell being edited.
    record->colContactName->OnListSource(record->colContactName, &shown);
    EXPECT_TRUE(shown.ToQStringList().contains(QStringLiteral("Brandt, Nora=9403")));
    // The event must renew the column's own lookup too, or a chosen contact would leave its cell
    // without a name.
    EXPECT_EQ(record->colContactName->LookupText(QStringLiteral("9403")), QStringLiteral("Brandt, Nora"));
}

// The selector's line is put together in two ways, once when the incidents are loaded and once by
// the record itself. Both must give the same text, or the caption would jump at the first edit.
TEST_F(IncidentsEndToEnd, TheIncidentBoxReadsTheSameFromTheServerAsAfterAnEdit)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    // Nothing selected would be -1, which is no valid index for the line read next.
    ASSERT_GE(record->cbxIncidents->ItemIndex(), 0);
    const QString loaded = record->cbxIncidents->Items()->Strings(record->cbxIncidents->ItemIndex());
    // Two spaces in a row would show that an empty part was joined in with its separators.
    EXPECT_FALSE(loaded.contains(QStringLiteral("  "))) << loaded.toStdString();
    // The line the record writes itself when the date or description changes.
    record->RefreshIncidentSelectorItem();
    EXPECT_EQ(record->cbxIncidents->Items()->Strings(record->cbxIncidents->ItemIndex()), loaded);
}

// Flags are meant for the incident on screen; kept after a change they would let a delete act on
// rows chosen in another context.
TEST_F(IncidentsEndToEnd, ChoosingAnotherIncidentDropsEveryFlag)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->cbxIncidents->Items()->Count(), 2);
    record->actSelectAllIncidents->Execute();
    ASSERT_EQ(record->IncidentSelection()->Count(), 2);
    EXPECT_EQ(record->IncidentFlagImage(0), 2);
    // A second, separate selection is filled by hand. The number need not belong to a row, as only
    // the count is looked at afterwards.
    record->Selection()->Add(QStringLiteral("7"));
    // The selector holds two lines, so 1 minus the current index is the other incident.
    const int other = 1 - record->cbxIncidents->ItemIndex();
    ASSERT_TRUE(record->ChooseIncident(other));
    EXPECT_EQ(record->IncidentSelection()->Count(), 0);
    EXPECT_EQ(record->Selection()->Count(), 0);
    // An empty selection is not enough: the pictures in both rows must be gone as well.
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(record->IncidentFlagImage(row), -1) << row;
}

// Goes through a new client's first steps in a user's order: names, the Incidents tab, typing with
// no incident, then typing with one.
TEST_F(IncidentsEndToEnd, ANewClientsDetailsTakeNoTypingBeforeAnIncidentAndKeepWhatIsTypedAfterNewIncident)
{
    // The practice's defaults of new records, as the signed-in program has them.
    Res->LoadSettings();
    // A new client typed in and saved by going to the Incidents tab, as a user does.
    TKalmoraClientDetailModuleForm *record = OpenRecord(-1, false);
    ASSERT_TRUE(record);
    record->edtFirstName->ChangeValue(QStringLiteral("Ivo"));
    record->edtLastName->ChangeValue(QStringLiteral("Novak"));
    const QRect tab = record->pgcDetails->GetTabRect(record->tshIncidents);
    ASSERT_FALSE(tab.isEmpty());
    QTest::mouseClick(record->pgcDetails, Qt::LeftButton, {}, tab.center());
    ASSERT_EQ(record->pgcDetails->ActivePage(), record->tshIncidents);
    // The record was opened with -1 for a new client, so a positive number means that the server
    // has given it one.
    const int client = record->GetClientID();
    ASSERT_GT(client, 0) << "the Incidents tab saved the client";
    // GROUP_CONCAT over no rows gives null, which COALESCE turns into an empty text. With several
    // incidents the descriptions would be joined by a bar, so an exact match below also proves
    // that there is just one.
    const QString incidents = QStringLiteral("SELECT COALESCE(GROUP_CONCAT(DESCRIPTION, '|'), '') FROM INCIDENT WHERE CLIENT_ID = ?");
    ASSERT_EQ(Server.Scalar(incidents, {client}).toString(), QString());

    // No incident yet: nothing poses as one and typing changes nothing.
    EXPECT_EQ(record->cbxIncidentDescription->Text(), QString());
    // Real key strokes go to the line edit inside the box, because the point is what typing does;
    // setting a value by call would pass over that.
    const auto type = [record](TKCustomEdit *AEdit, const QString &AText) {
        QLineEdit *line = AEdit->findChild<QLineEdit *>();
        // An assertion inside the lambda leaves only the lambda, not the test around it.
        ASSERT_TRUE(line);
        AEdit->setFocus();
        // Selecting the old text first makes the keys replace it; otherwise "Knee pain" would be
        // added to the caption "New Incident".
        line->selectAll();
        QTest::keyClicks(line, AText);
        // Leaving the box hands the text on.
        record->grdIncidents->setFocus();
        // Lets pending events run, so that whatever follows from leaving the box is done before
        // the test looks at it.
        QCoreApplication::processEvents();
    };
    type(record->cbxIncidentDescription, QStringLiteral("Knee pain"));
    type(record->edtUsualDuration, QStringLiteral("45"));
    // The boxes must be empty again after they are left, and the incident's data set untouched:
    // text that stayed visible would look saved although no row holds it.
    EXPECT_EQ(record->cbxIncidentDescription->Text(), QString());
    EXPECT_EQ(record->edtUsualDuration->Text(), QString());
    EXPECT_FALSE(record->dsIncident->Modified());
    record->actAddIncidentDoctor->Update();
    EXPECT_FALSE(record->actAddIncidentDoctor->Enabled()) << "a new doctor would belong to no incident";

    // "New incident" makes one; what is typed now is the incident's and is saved.
    record->actNewIncident->Update();
    ASSERT_TRUE(record->actNewIncident->Enabled());
    // The same two entries are typed again below, so the only difference from the first attempt is
    // that an incident now exists.
    record->actNewIncident->Execute();
    ASSERT_GT(record->GetIncidentID(), 0);
    EXPECT_EQ(record->cbxIncidentDescription->Text(), QStringLiteral("New Incident"));
    type(record->cbxIncidentDescription, QStringLiteral("Knee pain"));
    type(record->edtUsualDuration, QStringLiteral("45"));
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(incidents, {client}).toString(), QStringLiteral("Knee pain"));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DURATION FROM INCIDENT WHERE ID = ?"), {record->GetIncidentID()}).toInt(), 45);
    // It starts from the practice's defaults of a new incident.
    const TStringList *defaults = Res->GetDBDefaultValues(QStringLiteral("INCIDENT"));
    ASSERT_TRUE(defaults);
    // An empty default would match an empty column and prove nothing, so the default is required
    // to have a value first.
    ASSERT_FALSE(defaults->Values(QStringLiteral("DO_NOT_INVOICE")).isEmpty());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DO_NOT_INVOICE FROM INCIDENT WHERE ID = ?"), {record->GetIncidentID()}).toString(),
              defaults->Values(QStringLiteral("DO_NOT_INVOICE")));
}

// Two kinds of missing fields are told apart: those the practice's settings require give a warning
// and let the user go on, a missing service location does not.
TEST_F(IncidentsEndToEnd, RequiredFieldsAreListedAndFixLaterGoesOnWhileAMissingServiceLocationBlocks)
{
    Res->GlobalSettings()->SetDivisionRequired(true);
    Res->GlobalSettings()->SetReferralDateRequired(true);
    TKalmoraClientDetailModuleForm *record = OpenRecord(103);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->GetIncidentID(), 303);
    // True means that the user may leave the incident, even though the message below lists a
    // missing field.
    EXPECT_TRUE(record->ValidateIncident()) << "no division and no referral date: Fix LATER goes on";
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first(), QStringLiteral("The following field(s) are required:|1) Referral Date\r\n"));
    Res->Shown.clear();
    // Clearing the division adds a line before the referral date, which moves from number 1 to
    // number 2: the numbers count the missing fields, they are not fixed to them.
    record->cbxDivision->ChangeValue(QString());
    EXPECT_TRUE(record->ValidateIncident());
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_EQ(Res->Shown.first(),
              QStringLiteral("The following field(s) are required:|1) Incident Division\r\n2) Referral Date\r\n"));
    Res->Shown.clear();

    // No service location: the user stays on the incident.
    Res->GlobalSettings()->SetDivisionRequired(false);
    // With both requirements off, the service location is the only thing left to object to.
    Res->GlobalSettings()->SetReferralDateRequired(false);
    record->cbxServiceLocation->ChangeValue(QString());
    // Another tab is shown first, so that the return to the incident list can be seen as an effect
    // of the check.
    record->pgcDetails->SetActivePage(record->pgcDetails->Pages(0));
    EXPECT_FALSE(record->ValidateIncident());
    EXPECT_EQ(record->pgcDetails->ActivePage(), record->tshIncidents);
    EXPECT_EQ(record->pgcIncidents->currentWidget(), record->tshIncidentList);
    // The record's general check must pass the refusal on, or a caller that uses only this one
    // would go ahead.
    EXPECT_FALSE(record->CheckDataIntegrity());
}

// Covers two refusals of different kinds: one shown beforehand by a disabled action, the other by
// a message after the attempt.
TEST_F(IncidentsEndToEnd, DeleteNeedsASecondIncidentAndANoteOfAnotherProviderIsRefused)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(102);
    ASSERT_TRUE(record);
    record->actSelectIncident->Execute();
    // The only incident is flagged, so the action is not off for want of a flag.
    ASSERT_EQ(record->IncidentSelection()->Count(), 1);
    record->actDeleteIncidents->Update();
    EXPECT_FALSE(record->actDeleteIncidents->Enabled()) << "a client keeps one incident";
    Manager->ActiveModule()->Close();

    record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->actSelectAllIncidents->Execute();
    EXPECT_EQ(record->IncidentSelection()->Count(), 2);
    // With a second client the flags are set in the same way and the action is on, though here all
    // of the client's incidents are flagged.
    record->actDeleteIncidents->Update();
    EXPECT_TRUE(record->actDeleteIncidents->Enabled());

    // The signed-in user is another provider than the incident's, without
    // the right to other providers' notes.
    Server.Exec(QStringLiteral("UPDATE KALMORA_USERS SET PROVIDER_ID = 222 WHERE NAME = 'admin'"));
    // The user's provider and this right are changed on the server while the record is open, after
    // the earlier checks are done.
    Server.Exec(QStringLiteral("UPDATE KALMORA_PRIVILEGES SET ACCESS_PRIVILEGE = 'N' WHERE ACTION_ID = 21502"));
    record->NewProgressNote();
    // Exactly one message is expected, so the refusal must end the attempt without a second
    // complaint following it.
    ASSERT_EQ(Res->Shown.size(), 1);
    EXPECT_TRUE(Res->Shown.first().startsWith(QStringLiteral("Failed to create progress note.|You are not allow to "
                                                             "create/modify daily notes for other providers.")))
        << Res->Shown.first().toStdString();
    Res->Shown.clear();
}

// One record is taken through the ways a referral source changes, then through a division that
// decides the billing location.
TEST_F(IncidentsEndToEnd, ReferralSourceChosenClearedAndCopiedAndTheDivisionsBillingLocation)
{
    // A practice of several sites: only there is the billing location a choice.
    Res->GlobalSettings()->SetAllowMultipleSites(true);
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    TDataSet *row = record->dsIncidents->DataSet();
    ASSERT_TRUE(row);
    // The handler stands in for the dialog, so nothing waits for a user. It fills the five values
    // through its references, and true means that a choice was made.
    record->OnReferralSourceDialog = [](int &AID, QString &AType, QString &AName, QString &APhone, QString &AFax) {
        AID = 213;
        AType = QStringLiteral("XX");
        AName = QStringLiteral("Dr A | Clinic");
        APhone = QStringLiteral("2175550221");
        AFax = QStringLiteral("2175550222");
        return true;
    };
    record->ChooseReferralSource();
    // Only the part before the bar is shown, without the space: "Dr A | Clinic" becomes "Dr A".
    EXPECT_EQ(record->edtReferralSource->AsValue(), QStringLiteral("Dr A"));
    EXPECT_EQ(row->FieldByName(QStringLiteral("REFERRALSOURCE_ID"))->AsInteger(), 213);
    EXPECT_EQ(row->FieldByName(QStringLiteral("REFERRAL_TYPE"))->AsString(), QStringLiteral("XX"));
    // Saved here so that the stored number 213 can be checked before the next steps clear the
    // referral again in the record.
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT REFERRALSOURCE_ID FROM INCIDENT WHERE ID = 301")).toInt(), 213);

    // Backspace clears the referral; typed letters change nothing.
    QChar letter('x');
    // The handler may change the character it is given. Setting it to null swallows the key, so
    // letters do not get into a box that is filled by choosing.
    record->edtReferralSource->OnKeyPress(record->edtReferralSource, letter);
    EXPECT_TRUE(letter.isNull());
    // The key is a variable because the handler takes it by reference.
    int key = Qt::Key_Backspace;
    record->edtReferralSource->OnKeyDown(record->edtReferralSource, key, Qt::NoModifier);
    EXPECT_TRUE(record->edtReferralSource->AsValue().isEmpty());
    // The number must become null and not 0, since 0 would still be a reference to a contact.
    EXPECT_TRUE(row->FieldByName(QStringLiteral("REFERRALSOURCE_ID"))->IsNull());
    EXPECT_TRUE(row->FieldByName(QStringLiteral("REFERRAL_TYPE"))->AsString().isEmpty());

    // "Same as Family Physician" without a family physician clears but marks a doctor.
    record->chkReferralSameAsDoctor->SetChecked(false);
    record->cbxFamilyDoctor->ChangeValue(QString());
    // The box was unticked first, so this click ticks it and runs its handler. The family doctor
    // is empty, so there is no number to copy and only the type "DR" is set.
    record->chkReferralSameAsDoctor->Click();
    EXPECT_TRUE(row->FieldByName(QStringLiteral("REFERRALSOURCE_ID"))->IsNull());
    EXPECT_EQ(row->FieldByName(QStringLiteral("REFERRAL_TYPE"))->AsString(), QStringLiteral("DR"));

    // Neurology bills through the second office and locks the choice.
    record->cbxDivision->ChangeValue(QStringLiteral("3"));
    // Division 3 brings billing location 2 with it; the box shows it but no longer takes a choice.
    EXPECT_EQ(record->cbxBillingLocation->AsInteger(), 2);
    EXPECT_FALSE(record->cbxBillingLocation->isEnabled());
    // The incident's row carries the location as well, not only the box.
    EXPECT_EQ(row->FieldByName(QStringLiteral("DIVISION_BILLINGLOCATIONID"))->AsInteger(), 2);
    // Division 1 sets no such location, so the lock must be lifted again and not stay from the
    // division before.
    record->cbxDivision->ChangeValue(QStringLiteral("1"));
    EXPECT_TRUE(record->cbxBillingLocation->isEnabled());
}

// The dialog is used without being shown. Its tab index decides which kind is listed, which phone
// column is read and whether a contact can be added.
TEST_F(IncidentsEndToEnd, TheReferralDialogListsEachKindAndMarksWhatASearchFinds)
{
    EXPECT_EQ(TKalmoraReferralSourceDialogForm::TabOfContactType(QStringLiteral("PT")), 4);
    // A type without a tab of its own falls to tab 1, so such contacts remain reachable.
    EXPECT_EQ(TKalmoraReferralSourceDialogForm::TabOfContactType(QStringLiteral("GU")), 1) << "others";
    EXPECT_EQ(TKalmoraReferralSourceDialogForm::GetContactType(2), QStringLiteral("AJ"));
    TKalmoraReferralSourceDialogForm dialog;
    // Tab 4 lists clients, who have a home phone and cannot be added as contacts from here; tab 1
    // below is the opposite in both.
    dialog.tabContacts->setCurrentIndex(4);
    EXPECT_EQ(dialog.colPhone->FieldName(), QStringLiteral("HOME_PHONE"));
    // Visibility is asked relative to the dialog, because isVisible would be false for each button
    // of a dialog not on screen.
    EXPECT_FALSE(dialog.btnNewContact->isVisibleTo(&dialog));
    ASSERT_TRUE(dialog.Contacts());
    EXPECT_GE(dialog.Contacts()->RecordCount(), 10) << "the demo clients";
    dialog.tabContacts->setCurrentIndex(1);
    EXPECT_EQ(dialog.colPhone->FieldName(), QStringLiteral("WORK_PHONE"));
    EXPECT_TRUE(dialog.btnNewContact->isVisibleTo(&dialog));
    dialog.edtName->setText(QStringLiteral("hart"));
    dialog.SearchByName();
    // The results are the numbers found, joined by commas; one hit gives just "214".
    EXPECT_EQ(dialog.SearchResults()->CommaText(), QStringLiteral("214"));
    // The search also moves the list to the contact it found, so the current row can be used
    // directly.
    EXPECT_EQ(dialog.Contacts()->FieldByName(QStringLiteral("ID"))->AsInteger(), 214);
}

namespace IncidentsEndToEndTestLocal {

// A clerk who may edit client records and make incidents, nothing else.
class NewIncidentEndToEnd : public TClientRecordEndToEnd
{
protected:
    // Replaces the fixture's usual start to sign in as a user with few rights. The server, the
    // user, the rights and the active incident must all be in place before SignIn, so that the
    // program starts with them.
    void SetUp() override
    {
        // The database lives in memory, so each test starts from fresh data and leaves nothing
        // behind.
        Server.Start(QStringLiteral(":memory:"), 0, true);
        const int clerk = Server.AddUser(QStringLiteral("nina"), QStringLiteral("Nina#2026pw"), QString(), 1);
        Server.SetPrivilege(clerk, 1, 10011, 0x8000 | 1 | 2); // the client record
        Server.SetPrivilege(clerk, 1, 22100, 0x8000);         // new incidents
        // Paul Anderson's older neck pain is the incident he works on.
        Server.Exec(QStringLiteral("UPDATE CLIENT SET ACTIVE_INCIDENTID = 300 WHERE ID = 101"));
        // A fatal failure inside SignIn would otherwise end only that call, and the test would go
        // on without a signed-in user.
        ASSERT_NO_FATAL_FAILURE(SignIn(QStringLiteral("nina"), QStringLiteral("Nina#2026pw"), 1, true));
    }
};

} // namespace IncidentsEndToEndTestLocal

// The new incident the record shows as active is stored as the client's active
// incident: reopened, and for every screen that asks for it, it is the one.
TEST_F(NewIncidentEndToEnd, ANewIncidentIsTheClientsActiveIncidentEverywhere)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    // The starting point is the older incident, so that a later match with the new number shows a
    // real change.
    ASSERT_EQ(record->LastIncidentID(), 300);
    record->actNewIncident->Update();
    ASSERT_TRUE(record->actNewIncident->Enabled());
    record->actNewIncident->Execute();
    const int id = record->GetIncidentID();
    ASSERT_GT(id, 310);
    // The record already treats the new incident as the active one before anything is saved; the
    // checks after the save compare the server with this.
    EXPECT_EQ(record->LastIncidentID(), id);
    ASSERT_TRUE(record->ApplyChanges());
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT ACTIVE_INCIDENTID FROM CLIENT WHERE ID = 101")).toInt(), id);
    // The second way to ask for the active incident, by a named query instead of the column. The
    // returned data set belongs to the caller, so it is held by a unique_ptr.
    std::unique_ptr<TDataSet> active(Res->OpenQuery(QStringLiteral("SERVICE_OPERATION"), QStringLiteral("CLIENT_ACTIVEINCIDENT"),
                                                    {QStringLiteral("ClientID")}, {101}));
    ASSERT_TRUE(active && !active->IsEmpty());
    EXPECT_EQ(active->FieldByName(QStringLiteral("LAST_INCIDENTID"))->AsInteger(), id);

    Manager->ActiveModule()->Close();
    record = OpenRecord(101);
    ASSERT_TRUE(record);
    // A freshly opened record has only the server to go by, so the number must have been stored
    // and not just kept in the first form.
    EXPECT_EQ(record->LastIncidentID(), id);
    // No message at all may have appeared: a clerk with just these two rights must not be refused
    // anywhere on the way.
    EXPECT_TRUE(Res->Shown.isEmpty()) << Res->Shown.join(u'\n').toStdString();
}
