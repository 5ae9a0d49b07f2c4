// Publishing to the client portal: a printed PDF is stored, packed, under a
// new storage ID and the record is marked with the date and that ID; the
// same toggle withdraws it. The note dialogs share one base; the publishing
// steps themselves serve any record that carries the portal mark
// (CLIENTPORTAL_DATE, STORAGE_ID), documents too.
#pragma once

#include "Shell/KalmoraDialog.h"

#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TDataSet;
class TKalmoraClientReportResources;
class TKalmoraCustomNoteReport;
class TKalmoraCustomReport;

namespace KalmoraClientPortal {

// Report resources for the practice's country, the signed-in user and his
// login location.
std::unique_ptr<TKalmoraClientReportResources> NewReportResources(const TKalmoraDialogForm &AForm);
// AReport's PDF packed as stored files are kept (zlib, highest level); false
// when the export failed or came out empty.
bool PackedPdf(TKalmoraCustomReport &AReport, QByteArray &APacked);
// The storage row of AStorageID written locally (overwritten when it is
// there already); false, cancelled, when it could not be written.
bool WriteStorageRow(TDataSet &AStorage, int AStorageID, const QByteArray &AContent);

// Stores AReport's PDF first and marks ARow (one open row of AService/AFunc)
// after it, so a note is never shown published without its file. False when
// nothing reached the server (no PDF, no storage dataset, a row that could
// not be written); a failed send raises, and a failed mark removes the file
// it had stored before raising.
bool Publish(TKalmoraDialogForm &AForm, TDataSet &ARow, const QString &AService, const QString &AFunc,
             TKalmoraCustomReport &AReport);
// Clears ARow's mark on the server, then deletes the file it pointed at.
void Withdraw(TKalmoraDialogForm &AForm, TDataSet &ARow, const QString &AService, const QString &AFunc);

struct TExportButtons
{
    QPushButton *Export = nullptr;
    QPushButton *Cancel = nullptr;
    QPushButton *Preview = nullptr;
};
// The portal dialogs' foot row, added to ARoot: "btnPreview" apart at the
// left (it calls APreview), then "btnExport" (closes with OK) and "btnCancel".
TExportButtons AddExportButtonRow(TKalmoraDialogForm &AForm, QVBoxLayout *ARoot, std::function<void()> APreview);

} // namespace KalmoraClientPortal

// The options dialog of one note report style, made by its caller for one
// toggle.
class TKalmoraClientPortalNoteDialogForm : public TKalmoraDialogForm
{
public:
    // Publishes or withdraws the note; true when its portal state changed on
    // the server.
    bool Toggle(int AProgressNoteID);
    void btnPreviewClick();

    int ProgressNoteID() const { return FProgressNoteID; }
    int IncidentID() const { return FIncidentID; }
    // "N", "Y" or "P" ("N" when none is chosen).
    QString ServiceType() const;

    QLabel *lblTitle = nullptr;
    QComboBox *cbxServiceType = nullptr;
    // The boxes both note reports have; each dialog lays them out in its order.
    QCheckBox *chkIncludeLocationCode = nullptr;
    QCheckBox *chkIncludeESignature = nullptr;
    QCheckBox *chkIncludeVisitCount = nullptr;
    QCheckBox *chkIncludeInOutDuration = nullptr;
    QCheckBox *chkIncludeRefAssessmentDates = nullptr;
    QCheckBox *chkIncludePayorID = nullptr;
    QCheckBox *chkNoMetGoals = nullptr;
    QCheckBox *chkIncludeDoctorSignature = nullptr;
    QCheckBox *chkNoBlankSections = nullptr;
    QCheckBox *chkTodayGoalsOnly = nullptr;
    QCheckBox *chkIncludeClientSignature = nullptr;
    QCheckBox *chkNoIncidentInfo = nullptr;
    QPushButton *btnExport = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnPreview = nullptr;

protected:
    // ANoteWord: "progress" or "treatment", as the messages name the note.
    TKalmoraClientPortalNoteDialogForm(const QString &ANoteWord, const QString &ACaption, const QString &ATitleFormat,
                                       QObject *AOwner, QWidget *AParent);

    // The note report of the dialog's kind with the options copied.
    virtual std::unique_ptr<TKalmoraCustomNoteReport> NewReport() const = 0;
    virtual void UpdateEnabling();
    // The services box in a group of its own, then the dialog's details.
    QGroupBox *AddGroup(const QString &ACaption, int APosition = -1);
    QCheckBox *AddCheck(QGroupBox *AGroup, const char *AName, const QString &ACaption, bool AChecked = false);
    // The details both notes show, in their order: from the visit count to the
    // location code, and from today's goals to the incident info.
    void AddVisitChecks(QGroupBox *ADetails);
    void AddClosingChecks(QGroupBox *ADetails);
    // The options both reports share: the one note, incident, status,
    // services and the shared boxes.
    void CopyCommon(TKalmoraCustomNoteReport &AReport) const;
    QVBoxLayout *FBody = nullptr;

private:
    std::unique_ptr<TKalmoraClientReportResources> NewResources() const;
    bool Publish(TDataSet &ANote);
    bool Withdraw(TDataSet &ANote);

    QString FNoteWord, FTitleFormat;
    int FProgressNoteID = 0;
    int FIncidentID = 0;
};
