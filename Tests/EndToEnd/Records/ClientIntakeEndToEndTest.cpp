// Records tried as a new user would, against the development server and its
// demo data: a name typed in the client list finds the client, criteria flag
// a provider's clients, the quick new-client dialog makes a client with an
// incident, a body-map mark saved on a demo incident is there when the chart
// reopens, and a client joins a group.
#include "../../Support/EventLoopWait.h"
#include "ClientRecordEndToEnd.h"
#include "Calendar/OrbelCalendars.h"
#include "DB.h"
#include "Editors/OrbelEdits.h"
#include "Grid/OrbelDBGrid.h"
#include "Images/OrbelImage.h"
#include "KalmoraClasses.Schedule.h"
#include "Records/KalmoraBodyMapDialog.h"
#include "Records/KalmoraClientListModule.h"
#include "Records/KalmoraNewClientDialog.h"
#include "StringList.h"
#include "TaskDialog/OrbelTaskDialog.h"
#include "Variants.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QDir>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Works the client list, the new-client dialog, the body map and the groups as a user would, then
// reads the server's rows to see what was kept. Dialogs that would wait for a user are answered by
// callbacks such as OnShowModal or OnBodyMapDialog, which fill in the input and accept or cancel
// by their return value, so each must be set before its action runs. Later steps in a test build
// on what earlier ones saved: the chart reopens with the mark just added, and the second group
// dialog lacks the group just joined.
class ClientIntakeEndToEnd : public TClientRecordEndToEnd
{
protected:
    TKalmoraClientListModuleForm *OpenList()
    {
        // The list is opened through the Manager by its module name. The cast gives null if
        // another form comes up, and the caller's assertion then ends the test.
        Manager->ShowModule(QStringLiteral("M_A_1"));
        TKCustomModule *module = Manager->ActiveModule();
        auto *form = module ? qobject_cast<TKalmoraClientListModuleForm *>(module->Form()) : nullptr;
        if (form) {
            form->show();
            QCoreApplication::processEvents();
            // Searching needs the listing itself, so waiting only for Loading() to be false would
            // not be enough.
            WaitFor([form] { return !form->Loading() && form->ClientListing(); });
        }
        return form;
    }
};

} // namespace

TEST_F(ClientIntakeEndToEnd, TheListFindsByNameAndFlagsAProvidersClients)
{
    TKalmoraClientListModuleForm *list = OpenList();
    ASSERT_TRUE(list);
    // Part of the name in small letters is enough to find Anderson. The search is then started by
    // hand, with the edit box as its argument.
    list->edtName->setText(QStringLiteral("ander"));
    list->SearchBox(list->edtName);
    EXPECT_EQ(list->lblFoundClients->text(), QStringLiteral("There is 1 client found."));
    EXPECT_EQ(list->grdList->FieldByName(QStringLiteral("ID"), list->grdList->CurrentRow()).toInt(), 101);
    // A health number and a birth date find the demo clients too.
    EXPECT_TRUE(list->SearchBy(6, QStringLiteral("HN44120871")));
    // Text() closes the list with a line break, which trimmed() takes off before the comparison.
    EXPECT_EQ(list->SearchResults()->Text().trimmed(), QStringLiteral("102"));
    // The date is read month first: 2/11/1968 is 11 February.
    EXPECT_TRUE(list->SearchBy(7, QStringLiteral("2/11/1968")));
    EXPECT_EQ(list->SearchResults()->Text().trimmed(), QStringLiteral("101"));

    // Claire Adams's active clients, flagged by criteria.
    list->OnCriteriaDialog = [](int &AProvider, int &, int &, int &) {
        AProvider = 221;
        return true;
    };
    list->actSelectByFilterExecute();
    QStringList flagged;
    for (int i = 0; i < list->Selections()->Count(); ++i)
        flagged << list->Selections()->Strings(i);
    // Sorting makes the comparison independent of the order of flagging. The IDs are sorted as
    // text, which agrees with their numeric order because all have three digits.
    flagged.sort();
    const int location = list->cbxLocations->currentData().toInt();
    // The result depends on the office the list is showing: client 109 is expected only when that
    // is not office 1. The office is printed on failure to tell the two cases apart.
    EXPECT_EQ(flagged, location == 1 ? (QStringList{"101", "103", "104", "107"})
                                     : (QStringList{"101", "103", "104", "107", "109"}))
        << location;
    EXPECT_EQ(list->FlaggedInNameOrder().first(), QStringLiteral("101"));
}

TEST_F(ClientIntakeEndToEnd, ANewClientGetsItsRowsIncidentAndNote)
{
    TKalmoraNewClientDialogForm dialog;
    // Runs in place of the modal loop: it fills the fields, presses OK and returns the result that
    // the click left in the dialog.
    dialog.OnShowModal = [](TKalmoraNewClientDialogForm *D) {
        D->edtLastName->ChangeValue(QStringLiteral("Garcia"));
        D->edtFirstName->ChangeValue(QStringLiteral("Maria"));
        D->edtBirthDate->SetAsDate(QDate(1988, 3, 21));
        D->edtBirthDate->ChangeValue(D->edtBirthDate->AsValue());
        D->edtHomePhone->ChangeValue(QStringLiteral("2175553003"));
        D->edtIncidentDescription->SetAsValue(QStringLiteral("Shoulder pain"));
        D->edtClientNotes->SetAsValue(QStringLiteral("Prefers mornings"));
        D->btnOKClick();
        return D->ModalResult();
    };
    int client = 0;
    // The new client's ID comes back in client, and 221 must turn up below as the incident's
    // primary provider.
    ASSERT_TRUE(dialog.Execute(1, client, 221));
    ASSERT_GT(client, 0);
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DISPLAY_NAME FROM CONTACT WHERE ID = ? AND CONTACT_TYPE = 'PT'"), {client})
                  .toString(),
              QStringLiteral("Garcia, Maria"));
    // Only the first ten characters are compared, so a time stored after the date does not matter.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT SUBSTR(BIRTH_DATE, 1, 10) FROM CLIENT WHERE ID = ?"), {client}).toString(),
              QStringLiteral("1988-03-21"));
    // Both columns are joined into one value. In SQL a null on either side makes the whole null,
    // so a missing description or provider fails as surely as a wrong one.
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT DESCRIPTION || '/' || PRIMARY_PROVIDERID FROM INCIDENT WHERE CLIENT_ID = ?"),
                            {client})
                  .toString(),
              QStringLiteral("Shoulder pain/221"));
    EXPECT_GT(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM CONTACT_NOTES WHERE CONTACT_ID = ?"), {client}).toInt(), 0);
}

TEST_F(ClientIntakeEndToEnd, ABodyMapMarkIsThereWhenTheChartReopensAndGroupsAreJoined)
{
    TKalmoraClientDetailModuleForm *record = OpenRecord(101);
    ASSERT_TRUE(record);
    record->actBodyMap->Update();
    ASSERT_TRUE(record->actBodyMap->Enabled());
    QImage chart;
    record->OnBodyMapDialog = [&](const QString &ACaption, std::vector<std::unique_ptr<TKalmoraBodyMap>> &AMarks,
                                  int APermission, QIODevice *AChart) {
        EXPECT_EQ(AMarks.size(), 2u) << "the demo marks";
        // Masks the permission to its low three bits, which must all be set; higher bits may hold
        // anything.
        EXPECT_EQ(APermission & 7, 7);
        TKalmoraBodyMapDialogForm dialog;
        dialog.OnShowModal = [&](TKalmoraBodyMapDialogForm *D) {
            D->show();
            // The click, in the body map's own coordinates, has to come first: it places the new
            // mark, and the pain level, symptom and description entered next belong to that mark.
            QTest::mouseClick(D->BodyMap, Qt::LeftButton, {}, QPoint(420, 120));
            D->grpPainLevel->button(8)->click();
            D->chkSharp->click();
            D->memDescription->setPlainText(QStringLiteral("Sharp pain in the right shoulder"));
            chart = D->grab().toImage();
            return mrOk;
        };
        // The real dialog works on the record's own marks and chart device, so what it adds is
        // there for the record to save when it returns true.
        return dialog.Execute(ACaption, AMarks, APermission, AChart);
    };
    record->actBodyMap->Execute();
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_BODYMAP WHERE INCIDENT_ID = 301")).toInt(), 3);
    EXPECT_GT(Server.Scalar(QStringLiteral("SELECT LENGTH(BODY_MAP) FROM INCIDENT WHERE ID = 301")).toInt(), 0);
    chart.save(QDir::temp().filePath(QStringLiteral("kalmora-bodymap.png")));

    bool reopened = false;
    record->OnBodyMapDialog = [&](const QString &, std::vector<std::unique_ptr<TKalmoraBodyMap>> &AMarks, int, QIODevice *) {
        reopened = true;
        EXPECT_EQ(AMarks.size(), 3u);
        bool found = false;
        // The new mark is found by its content, since its place in the list is not part of the
        // check.
        for (const auto &m : AMarks)
            found = found
                    || (m->PainLevel == 8 && m->SymptomSharp
                        && m->Description == QLatin1String("Sharp pain in the right shoulder"));
        EXPECT_TRUE(found);
        // Returning false cancels, so this second opening only looks and saves nothing.
        return false;
    };
    record->actBodyMap->Execute();
    // Without this check the test would pass even if the callback, and with it the checks inside,
    // had not run.
    EXPECT_TRUE(reopened);

    // Joining groups adds the groups' plans to the incident.
    const int plans = Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_TREATMENTPLAN WHERE INCIDENT_ID = 301")).toInt();
    QStringList offered;
    // Groups are offered as "name=ID", but the choice is handed back as the ID alone.
    record->OnJoinGroupDialog = [&](const QStringList &AGroups, QString &AChosen) {
        offered = AGroups;
        AChosen = QStringLiteral("251901");
        return true;
    };
    record->actJoinGroupsExecute();
    EXPECT_TRUE(offered.contains(QStringLiteral("Back School=251901")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Balance and Falls Prevention=251902")));
    EXPECT_EQ(Server.Scalar(QStringLiteral("SELECT COUNT(*) FROM INCIDENT_TREATMENTPLAN WHERE INCIDENT_ID = 301")).toInt(),
              plans + 1);
    // Emptied so that the checks below see only what the second call offers.
    offered.clear();
    record->actJoinGroupsExecute();
    EXPECT_FALSE(offered.contains(QStringLiteral("Back School=251901"))) << "joined already";
    EXPECT_TRUE(offered.contains(QStringLiteral("Balance and Falls Prevention=251902")));
}

TEST_F(ClientIntakeEndToEnd, SavingNoMarksClearsTheChartPicture)
{
    // The column is filled first; otherwise the null at the end could not show that saving cleared
    // it.
    Server.Exec(QStringLiteral("UPDATE INCIDENT SET BODY_MAP = X'89504E47' WHERE ID = 303"));
    TKalmoraClientDetailModuleForm *record = OpenRecord(103);
    ASSERT_TRUE(record);
    // Makes sure the record has opened on the very incident whose picture was set above.
    ASSERT_EQ(record->GetIncidentID(), 303);
    record->OnBodyMapDialog = [](const QString &ACaption, std::vector<std::unique_ptr<TKalmoraBodyMap>> &AMarks, int,
                                 QIODevice *) {
        EXPECT_EQ(ACaption, QStringLiteral("Body Map for Left ACL reconstruction"));
        EXPECT_TRUE(AMarks.empty());
        // Accepting with an empty list is the case under test: a cancel would leave the picture
        // alone.
        return true;
    };
    record->actBodyMap->Execute();
    EXPECT_TRUE(Server.Scalar(QStringLiteral("SELECT BODY_MAP FROM INCIDENT WHERE ID = 303")).isNull());
}
