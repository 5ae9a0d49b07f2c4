// The documents view of a contact, opened through the module manager against
// scripted answers: its rows and file-type pictures, flags and deletion, the
// two date sorts, the type filter, viewing a stored file, the caption bar
// and the payor screen's activity actions.
#include "../Shell/ScreenBases/ScreenFixtures.h"
#include "../../Support/GridClicks.h"
#include "DB.h"
#include "Grid/OrbelGrid.h"
#include "Grid/OrbelVirtualColumn.h"
#include "KalmoraGlobals.h"
#include "ListControls/OrbelComboBox.h"
#include "Practice/KalmoraContactActivityByDocumentModule.h"
#include "Practice/KalmoraContactDocuments.h"
#include "StringList.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace ContactDocumentsViewTestLocal {

// Plain literals are enough here, because Documents() copies each value into a table field. The ID
// does double duty: it identifies the row and also sets its date.
struct TDocRow
{
    int ID;
    const char *FileType;
    const char *Description;
};

// Builds the scripted CONTACT_DOCUMENTS answer, one posted record for each row. An empty vector
// gives a table with no records, which is how the deletion test scripts an emptied list.
TDataSet *Documents(const std::vector<TDocRow> &ARows)
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("CONTACT_DOCUMENTS"));
    for (const TDocRow &r : ARows) {
        t->Append();
        t->FieldByName(QStringLiteral("ID"))->SetAsInteger(r.ID);
        t->FieldByName(QStringLiteral("FILE_TYPE"))->SetAsString(QString::fromLatin1(r.FileType));
        t->FieldByName(QStringLiteral("DESCRIPTION"))->SetAsString(QString::fromLatin1(r.Description));
        // The remainder keeps the day between 1 and 28, so the date is valid for any positive ID.
        // ID 11 gives 12 January 2025, and ID 21 gives 22 January.
        t->FieldByName(QStringLiteral("DOC_DATE"))->SetValue(QDate(2025, 1, r.ID % 28 + 1));
        // Type 2 is the "Reports" entry of the StorageTypes answer scripted in AnswerOpen.
        t->FieldByName(QStringLiteral("DOCTYPE_ID"))->SetAsInteger(2);
        t->Post();
    }
    // Moves back to the first record, since appending leaves the table on the last one.
    t->First();
    return t;
}

TDataSet *Contact(const QString &AType)
{
    TMemTable *t = TFakeResources::Table(QStringLiteral("SERVICE_CONTACT"), QStringLiteral("CONTACT_DETAIL"));
    t->Append();
    // The same 30 is passed as ContactID wherever a test opens the module. The caption bar test
    // later finds it again in "Osler, William=30".
    t->FieldByName(QStringLiteral("ID"))->SetAsInteger(30);
    t->FieldByName(QStringLiteral("CONTACT_TYPE"))->SetAsString(AType);
    t->FieldByName(QStringLiteral("DISPLAY_FULLNAME"))->SetAsString(QStringLiteral("Osler, William"));
    t->Post();
    t->First();
    return t;
}

const std::vector<TDocRow> ThreeDocs = {{11, "PDF", "Referral"}, {12, "tif", "Old scan"}, {13, "JPEG", "Photo"}};

// Answers for opening (and refreshing) the view: the contact, the types and the documents.
void AnswerOpen(TFakeScreenResources &R, const QString &AType, const std::vector<TDocRow> &ARows, int ATimes = 2)
{
    // One pass scripts a full load: contact, types and documents. ATimes is therefore the number
    // of loads a test prepares for, and a test that reloads more often has to raise it.
    for (int i = 0; i < ATimes; ++i) {
        R.Answer("CONTACT_DETAIL", QVariant(), Contact(AType));
        R.Answer("StorageTypes", QStringLiteral("Letters=1\r\nReports=2"));
        R.Answer("CONTACT_DOCUMENTS", QVariant(), Documents(ARows));
    }
}

TKalmoraContactActivityByDocumentModuleForm *FormOf(TKCustomModule *AModule)
{
    // A module that did not open and a form of another class both end as nullptr, so the
    // ASSERT_TRUE(form) in each test covers both cases. The cast also accepts derived forms, such
    // as the payor one.
    return AModule ? qobject_cast<TKalmoraContactActivityByDocumentModuleForm *>(AModule->Form()) : nullptr;
}

} // namespace ContactDocumentsViewTestLocal

using namespace ContactDocumentsViewTestLocal;

TEST(ContactDocumentsView, ListsTheDocumentsWithTheirPicturesAndDeletesTheFlaggedOnesInOneCall)
{
    TScreenHost host;
    host.Resources.SignInWith({{10300, 0x8000 | 1 | 2 | 4}, {33030, 0x8000}});
    AnswerOpen(host.Resources, QStringLiteral("DR"), ThreeDocs);
    TKalmoraContactActivityByDocumentModuleForm *form =
        FormOf(host.Open(QStringLiteral("M_X_8"), {QStringLiteral("ContactID")}, {30}));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Doctor Activity By Document"));
    ASSERT_EQ(form->grdDocuments->RowCount(), 3);
    EXPECT_EQ(form->ContactName(), QStringLiteral("Osler, William"));
    // Cells takes the column first and the row second, so these three checks walk down picture
    // column 1. The file type is matched by case: "tif" finds no picture and gives -1.
    EXPECT_EQ(form->grdDocuments->Cells(1, 0), QStringLiteral("1")) << "PDF";
    EXPECT_EQ(form->grdDocuments->Cells(1, 1), QStringLiteral("-1")) << "lower-case tif has no picture";
    EXPECT_EQ(form->grdDocuments->Cells(1, 2), QStringLiteral("4"));
    EXPECT_EQ(form->grdDocuments->Cells(4, 0), QStringLiteral("Referral"));
    // The "all" entry comes ahead of the server's types and carries the value 0, the same 0 the
    // load below sends as DocTypeID.
    EXPECT_EQ(form->cbxDocTypes->Items()->Strings(0), QStringLiteral("All Documents=0"));
    EXPECT_EQ(host.LastStatus(), QStringLiteral("3 document(s)"));
    const TFakeCall *load = host.Resources.LastCall(QStringLiteral("CONTACT_DOCUMENTS"));
    ASSERT_TRUE(load);
    // Params and Args run in parallel: ContactID is 30, DocTypeID is 0 and SortByCreateDate is
    // "N", so the first load asks for the document date order.
    EXPECT_EQ(load->Params, (QStringList{QStringLiteral("ContactID"), QStringLiteral("DocTypeID"),
                                         QStringLiteral("SortByCreateDate")}));
    EXPECT_EQ(load->Args, (QVariantList{30, 0, QStringLiteral("N")}));

    // Update is called by hand so that the enabled state is worked out from the present flags
    // before it is read.
    form->actDeleteDocuments->Update();
    EXPECT_FALSE(form->actDeleteDocuments->isEnabled()) << "nothing flagged";
    // Calls the grid's click handler directly with column 0 and rows 0 to 2, so the form need not
    // be visible. Each click flags one document.
    form->grdDocuments->OnCellClick(form->grdDocuments, 0, 0);
    form->grdDocuments->OnCellClick(form->grdDocuments, 0, 1);
    form->grdDocuments->OnCellClick(form->grdDocuments, 0, 2);
    EXPECT_EQ(host.LastStatus(), QStringLiteral("3 document(s) (3 flagged)"));
    // Selections holds one "ID=file type" line for each flagged document. The IDs on the left are
    // what the delete call sends.
    EXPECT_EQ(form->Selections()->Text(), QStringLiteral("11=PDF\r\n12=tif\r\n13=JPEG\r\n"));
    form->actDeleteDocuments->Update();
    ASSERT_TRUE(form->actDeleteDocuments->isEnabled());

    host.Resources.ConfirmAnswer = true;
    // Scripted before Execute because the deletion reloads the view at once. The empty row list is
    // what makes the count of 0 below proof of a reload.
    AnswerOpen(host.Resources, QStringLiteral("DR"), {}, 2);
    form->actDeleteDocuments->Execute();
    EXPECT_EQ(host.Resources.Questions, QStringList{QStringLiteral("Are you sure you want to delete selected document(s)?")});
    EXPECT_EQ(host.Resources.CallCount(QStringLiteral("DeleteDocuments")), 1);
    // All flagged IDs travel as one comma-separated string, so three documents cost one server
    // call instead of three.
    EXPECT_EQ(host.Resources.LastCall(QStringLiteral("DeleteDocuments"))->Args, QVariantList{QStringLiteral("11,12,13")});
    EXPECT_EQ(form->grdDocuments->RowCount(), 0) << "reloaded";
    // The flags have to go with the rows, or a later deletion would still name the IDs 11, 12 and
    // 13.
    EXPECT_EQ(form->Selections()->Count(), 0);
}

TEST(ContactDocumentsView, DateSortsReloadOnlyWhenTheColumnChanges)
{
    TScreenHost host;
    host.Resources.SignInWith({{10500, 0x8000}, {10022, 0x8000}});
    AnswerOpen(host.Resources, QStringLiteral("PA"), ThreeDocs, 4);
    TKalmoraContactActivityByDocumentModuleForm *form =
        FormOf(host.Open(QStringLiteral("M_X_A"), {QStringLiteral("ContactID")}, {30}));
    ASSERT_TRUE(form);
    // Taken after opening, so the checks below count only the loads that the header clicks cause,
    // however many the opening needed.
    const int loads = host.Resources.CallCount(QStringLiteral("CONTACT_DOCUMENTS"));
    EXPECT_TRUE(form->colDocDate->Sorted());
    // Clicked as a user clicks: the grid does not sort the dates as text first.
    form->resize(1000, 500);
    // Showing the form and then running the event loop lets pending layout work finish before the
    // header is clicked.
    form->show();
    QCoreApplication::processEvents();
    ClickGridHeader(form->grdDocuments, 2); // "Doc date", already sorted
    EXPECT_EQ(host.Resources.CallCount(QStringLiteral("CONTACT_DOCUMENTS")), loads);
    ClickGridHeader(form->grdDocuments, 3); // "Create date"
    EXPECT_EQ(host.Resources.CallCount(QStringLiteral("CONTACT_DOCUMENTS")), loads + 1);
    // The third argument is SortByCreateDate, which turns from "N" to "Y". value(2) gives an empty
    // QVariant if the list is too short, so the check fails instead of reading past the end.
    EXPECT_EQ(host.Resources.LastCall(QStringLiteral("CONTACT_DOCUMENTS"))->Args.value(2), QVariant(QStringLiteral("Y")));
    EXPECT_TRUE(form->colCreateDate->Sorted());
    EXPECT_FALSE(form->colDocDate->Sorted());

    // The payor screen's activity actions follow their rights.
    auto *payor = qobject_cast<TKalmoraPayorActivityByDocumentModuleForm *>(form);
    // The PA module builds the payor form, a subclass of the common documents form. The extra
    // actions are reached through this cast.
    ASSERT_TRUE(payor);
    payor->actActivityByInvoice->Update();
    payor->actActivityByService->Update();
    EXPECT_TRUE(payor->actActivityByInvoice->isEnabled());
    EXPECT_FALSE(payor->actActivityByService->isEnabled());
    // The caption bar's list: contacts of the type, doctors only on the doctor screen.
    QString option;
    int image = -1;
    // Scripted just before option 1, which asks the server for the contact list and passes the
    // type "PA" as its filter.
    host.Resources.Answer("Contact", QStringLiteral("Acme Mutual=30"));
    form->ModuleOptions(1, option, image);
    EXPECT_EQ(host.Resources.LastCall(QStringLiteral("Contact"))->Args, QVariantList{QStringLiteral("PA")});
    // Emptied so that the text checked next can come only from the second call. Option 0 names the
    // current contact as "name=ID".
    option.clear();
    form->ModuleOptions(0, option, image);
    EXPECT_EQ(option, QStringLiteral("Osler, William=30"));
    QString hotKeys;
    form->GetHotKeys(hotKeys);
    // Only the end is compared, so hot keys listed before the payor entry do not affect this test.
    EXPECT_TRUE(hotKeys.endsWith(QStringLiteral("  <b>Enter</b> [Payor details]"))) << hotKeys.toStdString();
}

TEST(ContactDocumentsView, ViewingWritesTheStoredFileInflatedOnlyWhenMarkedCompressed)
{
    TScreenHost host;
    host.Resources.SignInWith({{10400, 0x8000}});
    AnswerOpen(host.Resources, QStringLiteral("PR"), {{21, "TXT", "Packed"}});
    QStringList opened;
    // The hook is global and captures opened by reference, so it records paths instead of starting
    // a program. It is cleared below, before the checks, because opened lives only as long as this
    // test.
    KalmoraDocumentOpener() = [&opened](QWidget *, const QString &AFile) { opened << AFile; };
    TKalmoraContactActivityByDocumentModuleForm *form =
        FormOf(host.Open(QStringLiteral("M_X_9"), {QStringLiteral("ContactID")}, {30}));
    ASSERT_TRUE(form);
    // Scripts both answers one viewing needs, the stored bytes and the document row, under the
    // same ID 21 as the listed document. ACompressed goes into the COMPRESSED field and need not
    // agree with the bytes; the caller must pair them.
    const auto answerFile = [&](const QByteArray &AStored, const char *ACompressed) {
        TMemTable *s = TFakeResources::Table(QStringLiteral("SERVICE_STORAGE"), QStringLiteral("STORAGE_DETAIL"));
        s->Append();
        s->FieldByName(QStringLiteral("ID"))->SetAsInteger(21);
        s->FieldByName(QStringLiteral("STORAGE_CONTENT"))->SetAsBytes(AStored);
        s->Post();
        TMemTable *d = TFakeResources::Table(QStringLiteral("SERVICE_DOCUMENTATION"), QStringLiteral("DOCUMENT_DETAIL"));
        d->Append();
        d->FieldByName(QStringLiteral("ID"))->SetAsInteger(21);
        d->FieldByName(QStringLiteral("FILE_TYPE"))->SetAsString(QStringLiteral("TXT"));
        d->FieldByName(QStringLiteral("COMPRESSED"))->SetAsString(QString::fromLatin1(ACompressed));
        d->Post();
        host.Resources.Answer("STORAGE_DETAIL", QVariant(), s);
        host.Resources.Answer("DOCUMENT_DETAIL", QVariant(), d);
    };
    // A file that cannot be opened gives a marker text, so a failed check shows the difference
    // between a missing file and an empty one.
    const auto read = [](const QString &AFile) {
        QFile f(AFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    };
    QByteArray packed("notes of the visit");
    // Packs the array in place, so packed no longer holds readable text when it is handed to
    // answerFile.
    CompressStream(packed, 3);
    answerFile(packed, "Y");
    form->ViewDocument();
    // These bytes were never packed. They come out unchanged only if the viewer goes by the "N"
    // mark and does not try to inflate them.
    answerFile("plain bytes", "N");
    form->ViewDocument();
    KalmoraDocumentOpener() = nullptr;
    // Must stop the test on a wrong count, because the lines below index opened directly.
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(read(opened[0]), QByteArray("notes of the visit"));
    EXPECT_EQ(read(opened[1]), QByteArray("plain bytes"));
    EXPECT_TRUE(opened[0].startsWith(ViewedDocumentsFolder()));
    EXPECT_EQ(host.Resources.LastCall(QStringLiteral("STORAGE_DETAIL"))->Params, QStringList{QStringLiteral("StorageID")});
    // Run only after both files were read, since it deletes the written copies.
    RemoveViewedDocuments();
    EXPECT_FALSE(QFileInfo::exists(opened[0]));
}
