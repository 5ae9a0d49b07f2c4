#include "Practice/KalmoraContactStorageDialog.h"

#include "Calendar/OrbelCalendars.h"
#include "Editors/OrbelButtonEdit.h"
#include "Editors/OrbelEdits.h"
#include "ListControls/OrbelComboBox.h"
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
    FGrid->addWidget(new QLabel(QStringLiteral(" Description"), this), 0, 0);
    FGrid->addWidget(edtDescription, 0, 1, 1, 2);
    FGrid->addWidget(new QLabel(QStringLiteral(" Original File Location"), this), 1, 0);
    FGrid->addWidget(edtLocation, 1, 1, 1, 2);
    FGrid->addWidget(new QLabel(QStringLiteral(" Document Date"), this), 2, 0);
    FGrid->addWidget(edtDocDate, 2, 1);
    FGrid->addWidget(new QLabel(QStringLiteral(" Document Type"), this), 3, 0);
    FGrid->addWidget(cbxDocType, 3, 1);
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
        btnView->setEnabled(HasContent());
        UpdateFileTypeImage();
        LogOpened(DocumentID);
        if (ShowModal() == mrOk)
            result = Save();
    }
    Finish();
    return result;
}

int TKalmoraContactStorageDialogForm::AddImageByScanner(int ContactID, const QByteArray &AImage, const QString &AFormat)
{
    int result = -1;
    if (OpenRecords(ContactID, -1)) {
        TakeScannedImage(AImage, AFormat);
        if (ShowModal() == mrOk)
            result = Save();
    }
    Finish();
    return result;
}
