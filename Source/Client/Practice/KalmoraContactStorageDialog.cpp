/*
 * Lays out the dialog for one document of a contact and runs it from opening the records to
 * saving. Both entry points take the same path: open the records, fill the content from a file or
 * a scan, show the dialog modally and save only on OK. The result stays -1 unless Save sets it.
 */
#include "Practice/KalmoraContactStorageDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "ListControls/OrbelComboBox.h"
#include "Shell/KalmoraFormText.h"
#include "TaskDialog/OrbelTaskDialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

TKalmoraContactStorageDialogForm::TKalmoraContactStorageDialogForm(QObject *AOwner, QWidget *AParent)
    : TKalmoraCustomStorageDialogForm(AOwner, AParent, QStringLiteral("KalmoraContactStorageDialogForm"),
                                      QStringLiteral("Scan/Import Document"))
{
    // The contact's documents are stored packed even when empty.
    FPackEmptyContent = true;
    KalmoraAddCaptionedRow(FGrid, 0, 0, QStringLiteral(" Description"), edtDescription, 2);
    KalmoraAddCaptionedRow(FGrid, 1, 0, QStringLiteral(" Original File Location"), edtLocation, 2);
    KalmoraAddCaptionedRow(FGrid, 2, 0, QStringLiteral(" Document Date"), edtDocDate);
    KalmoraAddCaptionedRow(FGrid, 3, 0, QStringLiteral(" Document Type"), cbxDocType);
    // The picture spans rows 2 and 3, beside the date and the type.
    FGrid->addWidget(imgFileType, 2, 2, 2, 1);
    resize(520, 300);
    setMinimumWidth(480);
}

int TKalmoraContactStorageDialogForm::Execute(int ContactID, int DocumentID, const QString &AFileName)
{
    int result = -1;
    if (OpenRecords(ContactID, DocumentID)) {
        if (!AFileName.isEmpty())
            ImportFile(AFileName);
        // Set after the import, so that the button and the picture reflect the file just taken in.
        btnView->setEnabled(HasContent());
        UpdateFileTypeImage();
        LogOpened(DocumentID);
        if (ShowModal() == mrOk)
            result = Save();
    }
    // Runs on each path, also after a failed open or a cancelled dialog.
    Finish();
    return result;
}

int TKalmoraContactStorageDialogForm::AddImageByScanner(int ContactID, const QByteArray &AImage, const QString &AFormat)
{
    int result = -1;
    // A scan starts a new document, hence the fixed -1.
    if (OpenRecords(ContactID, -1)) {
        TakeScannedImage(AImage, AFormat);
        if (ShowModal() == mrOk)
            result = Save();
    }
    Finish();
    return result;
}
